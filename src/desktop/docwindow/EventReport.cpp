/*
 * Builds the modal report on a finished playback and the thumbnails it shows. Small pictures are
 * made from the merged image by one function, and another lays ten of them out on a single sheet.
 * The dialog builder combines that sheet with the state, file, time and step rows, taking its
 * words from a text table passed in. The modal entry point picks the shown language's table,
 * builds the dialog and runs it.
 */
#include "docwindow/EventReport.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "pixels/channelResample.h"
#include "platform/Texts.h"
#include "ui/Appearance.h"
#include "ui/UIColor.h"

namespace zv {

namespace {

// Filled by position, so the order must follow the fields of TEventReportTexts.
const TEventReportTexts kOurs{
    "Playback result",
    "The recording has played to its end.",
    "The playback was interrupted.",
    "The playback stopped on an error.",
    "Playing time",
    "Steps",
    "recording goes on",
    "recording cannot go on",
    "h",
    "min",
    "s",
    "%d steps",
    "&Close",
};

QString u8(const char* s) {
  return QString::fromUtf8(s);
}

}  // namespace

const TEventReportTexts& eventReportTextsOurs() {
  return kOurs;
}

TEventReportTexts eventReportTexts() {
  const TEventReportTexts& t = kOurs;
  // Also by position: every field is a const char*, so two swapped entries would still compile and
  // show the wrong words.
  return {shownText(t.caption),     shownText(t.stateEnd),       shownText(t.stateStop),
          shownText(t.stateError),  shownText(t.staticTime),     shownText(t.staticStep),
          shownText(t.canContinue), shownText(t.cannotContinue), shownText(t.hours),
          shownText(t.minutes),     shownText(t.seconds),        shownText(t.stepsFormat),
          shownText(t.close)};
}

QString eventReportTimeText(uint32_t ms, const TEventReportTexts& t) {
  // 3723456 ms splits into 1 h, 2 min, 3 s and 456. A zero part is left out even between others:
  // 3600005 ms gives "1 h 0 s 005".
  const uint32_t h = ms / 3600000u, m = ms / 60000u % 60u, s = ms / 1000u % 60u, r = ms % 1000u;
  QString text = QString::asprintf("%u ", s) + u8(t.seconds) + QString::asprintf(" %3.3u", r);
  if (m) text = QString::asprintf("%u ", m) + u8(t.minutes) + QStringLiteral(" ") + text;
  if (h) text = QString::asprintf("%u ", h) + u8(t.hours) + QStringLiteral(" ") + text;
  return text;
}

QPoint eventReportThumbPos(int32_t column, int32_t row, int32_t w, int32_t h) {
  // Cells repeat every 102 pixels and the thumbnail is centred in its cell. A 96 x 48 one in
  // column 1, row 0 lands at x = 0 + 102 + 4 = 106 and y = 24 + 0 + 4 = 28.
  return QPoint((97 - w) / 2 + 102 * column + 4, (97 - h) / 2 + 102 * row + 4);
}

QImage eventReportIndexImage(const std::array<TMTC, 10>* images) {
  AppearanceManager();  // the theme colours exist once the manager does
  QImage out(512, 206, QImage::Format_RGB32);
  out.fill(QColorOf(WithAlpha(Theme3DFace, 255)));
  if (!images) return out;
  QPainter p(&out);
  for (int32_t i = 0; i < 10; ++i) {
    const TMTC& m = (*images)[size_t(i)];
    if (!m.isEnable() || m.width() <= 0 || m.height() <= 0) continue;
    // Wraps the channel's pixels without copying them, so the rows must lie back to back at four
    // bytes a pixel, and the channel must outlive this image.
    const QImage img(reinterpret_cast<const uchar*>(m.rowAddr(0)), m.width(), m.height(),
                     qsizetype(m.width()) * 4, QImage::Format_ARGB32);
    const QPoint at = eventReportThumbPos(i % 5, i / 5, m.width(), m.height());
    p.drawImage(at, img);  // blended by its alpha
    p.setPen(QColorOf(WithAlpha(Theme3DDkShadow, 0x99)));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen extends one pixel past the given size, so the frame
    // lies just outside the picture: 96 pixels from x = 4 to 99 get lines at 3 and 100.
    p.drawRect(at.x() - 1, at.y() - 1, m.width() + 1, m.height() + 1);
  }
  return out;
}

bool makeIndexImage(TMTC& out, const TMTC& merged, bool canvasHidden, uint32_t canvasColor) {
  const int32_t w = merged.width(), h = merged.height();
  if (w <= 0 || h <= 0) return false;
  const int32_t longer = std::max(w, h);
  // The longer side becomes 96: 1920 x 1080 gives 96 x 54. For 2000 x 10 the short side would
  // round down to 0, so it is held at 1.
  const int32_t tw = std::max(1, w * 96 / longer), th = std::max(1, h * 96 / longer);
  if (!out.Resize(tw, th)) return false;
  if (!FilterSmallenHQ(merged, out)) return false;
  // Flattening follows the shrinking, so it touches only the thumbnail and the merged picture
  // keeps its alpha.
  if (canvasHidden) out.convert32to24(canvasColor);
  return true;
}

std::unique_ptr<QDialog> makeEventReport(const TEventReportParam& p, const TEventReportTexts& t, QWidget* owner) {
  // The labels, grid and button belong to the dialog and go with it. The caller owns the dialog
  // and must release it before the owner widget is destroyed, since Qt deletes children with their
  // parent.
  auto dlg = std::make_unique<QDialog>(owner);
  dlg->setWindowTitle(u8(t.caption));
  auto* grid = new QGridLayout(dlg.get());
  const char* state = p.Reason == rrEnd ? t.stateEnd : p.Reason == rrStop ? t.stateStop : t.stateError;
  auto* lblState = new QLabel(u8(state), dlg.get());
  lblState->setObjectName(QStringLiteral("LblState"));
  grid->addWidget(lblState, 0, 0, 1, 2);
  // A failure names its cause; the rows below move down by one only then.
  int32_t row = 1;
  if (!p.Detail.empty()) {
    auto* lblDetail = new QLabel(QString::fromStdString(p.Detail), dlg.get());
    lblDetail->setObjectName(QStringLiteral("LblDetail"));
    lblDetail->setWordWrap(true);
    lblDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblDetail, row++, 0, 1, 2);
  }
  auto* lblFile = new QLabel(QStringLiteral("%1 : %2").arg(QString::fromStdString(p.FileName),
                                                           u8(p.Continue ? t.canContinue : t.cannotContinue)),
                             dlg.get());
  lblFile->setObjectName(QStringLiteral("LblFileName"));
  grid->addWidget(lblFile, row, 0, 1, 2);
  grid->addWidget(new QLabel(u8(t.staticTime), dlg.get()), row + 1, 0);
  auto* lblTime = new QLabel(eventReportTimeText(p.Time, t), dlg.get());
  lblTime->setObjectName(QStringLiteral("LblTime"));
  grid->addWidget(lblTime, row + 1, 1);
  grid->addWidget(new QLabel(u8(t.staticStep), dlg.get()), row + 2, 0);
  // The table's text is used as the format itself, so a translated form must keep the single %d
  // that takes this int.
  auto* lblStep = new QLabel(QString::asprintf(t.stepsFormat, int(p.Step)), dlg.get());
  lblStep->setObjectName(QStringLiteral("LblStep"));
  grid->addWidget(lblStep, row + 2, 1);
  auto* box = new QLabel(dlg.get());
  box->setObjectName(QStringLiteral("BoxIndex"));
  box->setFixedSize(512, 206);
  // The sheet is painted here and now, so the thumbnails behind p.Image need to live only until
  // this function returns.
  box->setPixmap(QPixmap::fromImage(eventReportIndexImage(p.Image)));
  grid->addWidget(box, row + 3, 0, 1, 2);
  auto* ok = new QPushButton(u8(t.close), dlg.get());
  ok->setObjectName(QStringLiteral("ButtonOK"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dlg.get(), &QDialog::accept);
  grid->addWidget(ok, row + 4, 1, Qt::AlignRight);
  return dlg;
}

bool ShowEventReport(const TEventReportParam& p, QWidget* owner) {
  std::unique_ptr<QDialog> dlg = makeEventReport(p, eventReportTexts(), owner);
  if (!dlg) return false;
  // Blocks until the user closes the dialog; how it was closed makes no difference to the result.
  dlg->exec();
  return true;
}

}  // namespace zv
