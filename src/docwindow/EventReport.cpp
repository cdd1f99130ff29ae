/*
 * Builds the summary dialog shown after a playback and the small pictures in it. makeIndexImage
 * shrinks a merged canvas into one thumbnail; eventReportIndexImage later lays ten such slots out
 * in two rows of five. ShowEventReport puts that sheet below the text lines and blocks until the
 * dialog is closed.
 */
#include "docwindow/EventReport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "pixels/channelResample.h"

namespace zv {

// Hours and minutes appear only when they are not zero: 3723004 ms gives "1 h 2 min 3 s 004", and
// 3600000 ms gives "1 h 0 s 000".
QString eventReportTimeText(uint32_t ms) {
  const uint32_t h = ms / 3600000u, m = ms / 60000u % 60u, s = ms / 1000u % 60u, r = ms % 1000u;
  QString t = QString::asprintf("%u s %3.3u", s, r);
  if (m) t = QString::asprintf("%u min ", m) + t;
  if (h) t = QString::asprintf("%u h ", h) + t;
  return t;
}

// Cells lie 102 pixels apart with the picture centred in its cell: a 96 by 48 thumbnail in column
// 1, row 0 lands at x = 0 + 102 + 4 = 106 and y = 24 + 4 = 28.
QPoint eventReportThumbPos(int32_t column, int32_t row, int32_t w, int32_t h) {
  return QPoint((97 - w) / 2 + 102 * column + 4, (97 - h) / 2 + 102 * row + 4);
}

QImage eventReportIndexImage(const std::array<TMTC, 10>* images) {
  QImage out(512, 206, QImage::Format_RGB32);
  out.fill(QColor(0xF0, 0xF0, 0xF0));
  if (!images) return out;
  QPainter p(&out);
  for (int32_t i = 0; i < 10; ++i) {
    const TMTC& m = (*images)[size_t(i)];
    if (!m.isEnable() || m.width() <= 0 || m.height() <= 0) continue;
    // This image borrows the thumbnail's pixels without copying them, so it must not outlive m.
    const QImage img(m.rowAddr(0), m.width(), m.height(), qsizetype(m.width()) * 4, QImage::Format_ARGB32);
    const QPoint at = eventReportThumbPos(i % 5, i / 5, m.width(), m.height());
    p.drawImage(at, img);
    p.setPen(QColor(0x80, 0x80, 0x80, 0x99));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the given size, so this frame runs just
    // outside the picture.
    p.drawRect(at.x() - 1, at.y() - 1, m.width() + 1, m.height() + 1);
  }
  return out;
}

bool makeIndexImage(TMTC& out, const TMTC& merged, bool canvasHidden, uint32_t canvasColor) {
  const int32_t w = merged.width(), h = merged.height();
  if (w <= 0 || h <= 0) return false;
  const int32_t longer = std::max(w, h);
  // The longer side becomes 96: 800 by 600 gives 96 by 72. The lower bound of 1 matters for thin
  // canvases, as 2000 by 10 would otherwise get a height of 0.
  const int32_t tw = std::max(1, w * 96 / longer), th = std::max(1, h * 96 / longer);
  if (!out.Resize(tw, th)) return false;
  if (!FilterSmallenHQ(merged, out)) return false;
  if (canvasHidden) out.convert32to24(canvasColor);
  return true;
}

bool ShowEventReport(const TEventReportParam& p, QWidget* owner) {
  QDialog dlg(owner);
  dlg.setWindowTitle(QStringLiteral("Playback result"));
  auto* lay = new QVBoxLayout(&dlg);
  const char* state = p.Reason == rrEnd    ? "The recording has played to its end."
                      : p.Reason == rrStop ? "The playback was interrupted."
                                           : "The playback stopped on an error.";
  lay->addWidget(new QLabel(QString::fromUtf8(state), &dlg));
  lay->addWidget(
      new QLabel(QStringLiteral("%1 : %2").arg(QString::fromStdString(p.FileName),
                                               p.Continue ? QStringLiteral("recording goes on")
                                                          : QStringLiteral("recording cannot go on")),
                 &dlg));
  lay->addWidget(new QLabel(QStringLiteral("Playing time: ") + eventReportTimeText(p.Time), &dlg));
  lay->addWidget(new QLabel(QStringLiteral("%1 steps").arg(p.Step), &dlg));
  auto* box = new QLabel(&dlg);
  box->setPixmap(QPixmap::fromImage(eventReportIndexImage(p.Image)));
  lay->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  lay->addWidget(buttons);
  dlg.exec();
  return true;
}

}  // namespace zv
