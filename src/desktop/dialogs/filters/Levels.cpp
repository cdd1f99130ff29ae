// The levels dialog: one channel's five values at a time, the histogram of the effect
// area and the two level track bars.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "document/Paper.h"
#include "dialogs/filters/FilterDialog.h"
#include "pixels/mask2.h"

namespace zv {

// ---- histogram ----

CHistogram::CHistogram(QWidget* parent) : QWidget(parent) {
  // 256 bins and 100 rows, with a frame one pixel wide on each side.
  setFixedSize(258, 102);
}

QImage CHistogram::Picture() const {
  QImage img(258, 102, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(palette().shadow().color());
  p.drawLine(0, 0, 257, 0);
  p.drawLine(0, 0, 0, 101);
  p.setPen(palette().light().color());
  p.drawLine(257, 1, 257, 101);
  p.drawLine(1, 101, 257, 101);
  p.end();
  // Bins taller than four times the mean non-empty bin are cut at the top.
  auto drawTable = [&](int t, QRgb colour, bool multiply) {
    if (m_h.levels[t] <= 0) return;
    // With a sum of 10000 over 200 filled bins the mean is 50 and the full height stands for 200,
    // or for the tallest bin if that is lower. A bin of 50 then gives e = 75 and fills rows 76 to
    // 100, a quarter of the height.
    const float c = std::min(m_h.sum * 4.0f / float(m_h.levels[t]), m_h.max[t]);
    if (c <= 0) return;
    for (int x = 1; x <= 256; ++x) {
      const int e = std::clamp(int(std::lround(100.0f - m_h.table[t][x - 1] * 100.0f / c)), 0, 100);
      for (int y = e + 1; y <= 100; ++y) {
        if (!multiply) {
          img.setPixel(x, y, colour);
          continue;
        }
        // Multiplying leaves the plain colour on white and darkens where channels overlap: red
        // 204, 85, 85 under green 85, 204, 85 gives 68, 68, 28. The order of the channels hardly
        // matters, and no channel hides another.
        const QRgb d = img.pixel(x, y);
        img.setPixel(x, y,
                     qRgb(qRed(d) * qRed(colour) / 255, qGreen(d) * qGreen(colour) / 255,
                          qBlue(d) * qBlue(colour) / 255));
      }
    }
  };
  switch (m_type) {
    case 0:
      drawTable(htRed, 0xFFCC5555u, true);
      drawTable(htGreen, 0xFF55CC55u, true);
      drawTable(htBlue, 0xFF5555CCu, true);
      break;
    case 1:
      drawTable(htRed, 0xFFCC5555u, true);
      break;
    case 2:
      drawTable(htGreen, 0xFF55CC55u, true);
      break;
    case 3:
      drawTable(htBlue, 0xFF5555CCu, true);
      break;
    default:
      drawTable(htLuma, 0xFF000000u, false);
      break;
  }
  return img;
}

void CHistogram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}

// ---- level track bars ----

TLevelsTrackbar::TLevelsTrackbar(QWidget* parent, bool input) : QWidget(parent), m_input(input) {
  setFixedHeight(input ? 18 : 22);
}

// The nearest handle wins. White takes a tie with black, and the middle takes a tie with either
// end. On a bar 258 wide with black 0, white 1 and middle 0.5, a press at 60 takes black (60
// against 69) and one at 65 takes the middle (64 against 65).
TLevelsTrackbar::Part TLevelsTrackbar::HitTest(int x) const {
  const int w = barWidth();
  auto at = [w](float f) { return fltRoundHalfAway(double(w) * f); };
  const int dMin = std::abs(x - at(black)), dMax = std::abs(x - at(white));
  Part part = dMax <= dMin ? ltpMax : ltpMin;
  if (m_input) {
    const int dMid = std::abs(x - at(black + (white - black) * middle));
    if (dMid <= std::min(dMin, dMax) || dMid <= (part == ltpMax ? dMax : dMin)) part = ltpMid;
  }
  return part;
}

void TLevelsTrackbar::SetFromPointer(Part p, int x) {
  // Dragging past either end of the bar holds the handle at that end.
  const float f = std::clamp(float(x) / float(barWidth()), 0.0f, 1.0f);
  switch (p) {
    case ltpMin:
      // On the input bar black and white stop at each other; on the output bar they may cross.
      black = m_input ? std::min(f, white) : f;
      break;
    case ltpMax:
      white = m_input ? std::max(f, black) : f;
      break;
    case ltpMid:
      // The middle is kept as a share of the span between black and white, so it travels with
      // them: a pointer at 0.25 with black 0 and white 0.5 gives 0.5. An empty span would divide
      // by zero, so the middle then stays as it was.
      if (white > black) middle = std::clamp((f - black) / (white - black), 0.0f, 1.0f);
      break;
    default:
      return;
  }
  update();
  // The fields are set before the call, because the dialog's handlers read them from the bar.
  if (OnChange) OnChange(p);
}

void TLevelsTrackbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The bar starts 3 pixels inside the widget, as paintEvent draws it, so pointer positions are
  // shifted by the same amount. A press moves the handle at once, without waiting for a drag.
  m_down = HitTest(e->pos().x() - 3);
  SetFromPointer(m_down, e->pos().x() - 3);
}

void TLevelsTrackbar::mouseMoveEvent(QMouseEvent* e) {
  // The handle taken at the press is kept for the whole drag, even when the pointer comes nearer
  // to another one.
  if (m_down != ltpNone) SetFromPointer(m_down, e->pos().x() - 3);
}

void TLevelsTrackbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = barWidth(), barH = m_input ? 3 : 8;
  if (m_input) {
    p.fillRect(3, 2, w, barH, palette().dark());
  } else {
    static const QColor ends[4] = {Qt::white, Qt::red, Qt::green, Qt::blue};
    QLinearGradient g(3, 0, 3 + w, 0);
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, ends[std::clamp(channel, 0, 3)]);
    p.fillRect(3, 2, w, barH, g);
  }
  auto handle = [&](float f, QColor c) {
    const int x = 3 + fltRoundHalfAway(double(w) * f);
    const QPointF tri[3] = {QPointF(x, 3 + barH), QPointF(x - 4, 10 + barH), QPointF(x + 4, 10 + barH)};
    p.setPen(Qt::black);
    p.setBrush(c);
    p.drawPolygon(tri, 3);
  };
  // White is drawn last and so lies on top where handles meet.
  handle(black, Qt::black);
  if (m_input) handle(black + (white - black) * middle, Qt::gray);
  handle(white, Qt::white);
}

// ---- the dialog ----

TFormLevels4::TFormLevels4(QWidget* parent) : TFormFilter(*findFilter("levels"), parent) {
  QWidget* b = m_body;
  m_channel = new QComboBox(b);
  m_channel->addItems({QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")});
  m_channel->setGeometry(60, 0, 80, 20);
  auto* cl = new QLabel(QObject::tr("Channel"), b);
  cl->setGeometry(0, 0, 58, 20);
  m_hist = new CHistogram(b);
  m_hist->move(0, 28);
  m_in = new TLevelsTrackbar(b, true);
  m_in->setGeometry(0, 132, 264, 18);
  m_out = new TLevelsTrackbar(b, false);
  m_out->setGeometry(0, 200, 264, 22);
  m_iMin.SetValues(0, 0, 255);
  // The limits match the record, which keeps the middle times 100 in one byte, from 1 to 199; 1.00
  // is neutral.
  m_iMid.SetValues(1.0f, 0.01f, 1.99f);
  m_iMid.SetValueDefault(1.0f);
  m_iMid.Amount = m_iMid.AmountLow = m_iMid.AmountHigh = 0.01f;
  m_iMax.SetValues(255, 0, 255);
  m_iMax.SetValueDefault(255);
  m_oMin.SetValues(0, 0, 255);
  m_oMax.SetValues(255, 0, 255);
  m_oMax.SetValueDefault(255);
  auto edit = [&](TNumMngr& n, int x, int y, const char* fmt) {
    auto* e = new TNumEdit(b);
    e->setGeometry(x, y, 48, 18);
    e->SetFormatString(fmt);
    e->SetAssociate(&n);
  };
  auto* il = new QLabel(QObject::tr("Input"), b);
  il->setGeometry(0, 154, 60, 18);
  edit(m_iMin, 60, 154, "%1.0f");
  edit(m_iMid, 112, 154, "%1.2f");
  edit(m_iMax, 164, 154, "%1.0f");
  auto* ol = new QLabel(QObject::tr("Output"), b);
  ol->setGeometry(0, 226, 60, 18);
  edit(m_oMin, 60, 226, "%1.0f");
  edit(m_oMax, 164, 226, "%1.0f");
  m_linear = new QCheckBox(QObject::tr("Linear"), b);
  m_linear->setGeometry(0, 252, 100, 20);
  b->resize(266, 276);

  const int w = b->x() + 266 + 8 + 96, h = b->y() + 276 + 8;
  resize(w, h);
  ButtonOK->setGeometry(w - 96, 8, 88, 22);
  ButtonCancel->setGeometry(w - 96, 36, 88, 22);
  auto* def = new QPushButton(QObject::tr("Default"), this);
  def->setGeometry(w - 96, 72, 88, 22);
  auto* autoB = new QPushButton(QObject::tr("Auto"), this);
  autoB->setGeometry(w - 96, 100, 88, 22);
  CheckBoxPreview->setGeometry(w - 96, 132, 90, 20);

  QObject::connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int c) { SelectChannel(c); });
  QObject::connect(m_linear, &QCheckBox::toggled, this, [this] { ValueChange(false); });
  QObject::connect(def, &QPushButton::clicked, this, [this] {
    // Every channel neutral, the linear box as the dialog opened it (the last-used flag).
    const bool linear = lastFilterValues(m_model.filter()).bytes[20] != 0;
    levelsNeutral(*reinterpret_cast<sFltObj6*>(m_model.CurParam().bytes), linear);
    // While the flag is set, the handlers of the numbers and bars return at once. Otherwise the
    // first number loaded would run fromModels and report a change with the rest still old. One
    // ValueChange follows when everything is in place.
    m_updateNow = true;
    LoadControls();
    m_updateNow = false;
    ValueChange(false);
  });
  QObject::connect(autoB, &QPushButton::clicked, this, [this] { AutoAdjust(); });
  // The argument tells which end of the input range gives way if the two meet.
  auto numChanged = [this](bool black) {
    if (m_updateNow) return;
    m_updateNow = true;
    keepBlackBelowWhite(black);
    fromModels();
    m_updateNow = false;
    ValueChange(false);
  };
  m_iMin.OnChange = [numChanged](TNumMngr*) { numChanged(true); };
  m_iMax.OnChange = [numChanged](TNumMngr*) { numChanged(false); };
  // These three cannot upset the order of input black and white, so the argument makes no
  // difference for them.
  for (TNumMngr* n : {&m_iMid, &m_oMin, &m_oMax}) n->OnChange = [numChanged](TNumMngr*) { numChanged(true); };
  m_in->OnChange = [this](TLevelsTrackbar::Part part) {
    if (m_updateNow) return;
    m_updateNow = true;
    // Bar positions become whole levels: 0.5 * 255 = 127.5 rounds to 128. The bar's ends would
    // give a middle of 0 or 2, so it is held to the number's range.
    m_iMin.SetValue(std::round(m_in->black * 255.0f));
    m_iMax.SetValue(std::round(m_in->white * 255.0f));
    m_iMid.SetValue(std::clamp(m_in->middle * 2.0f, 0.01f, 1.99f));
    keepBlackBelowWhite(part == TLevelsTrackbar::ltpMin);
    // Moves the handles to the rounded and corrected numbers, so the bar shows what will be
    // recorded.
    fromModels();
    m_updateNow = false;
    ValueChange(true);
  };
  m_out->OnChange = [this](TLevelsTrackbar::Part) {
    if (m_updateNow) return;
    m_updateNow = true;
    // No order is forced here: output black may be above output white.
    m_oMin.SetValue(std::round(m_out->black * 255.0f));
    m_oMax.SetValue(std::round(m_out->white * 255.0f));
    m_updateNow = false;
    ValueChange(true);
  };
}

// Input black stays below input white: the one that moved gives way by one level.
void TFormLevels4::keepBlackBelowWhite(bool blackMoved) {
  // With white at 180, black moved to 200 falls back to 179; with black at 100, white moved to 90
  // goes up to 101. If white's upper limit keeps it from rising above black, the last line lowers
  // black instead.
  if (m_iMin.Value() < m_iMax.Value()) return;
  if (blackMoved)
    m_iMin.SetValue(m_iMax.Value() - 1);
  else
    m_iMax.SetValue(m_iMin.Value() + 1);
  if (m_iMin.Value() >= m_iMax.Value()) m_iMin.SetValue(m_iMax.Value() - 1);
}

void TFormLevels4::fromModels() {
  // The bars' fields are set directly, which does not fire OnChange, so this cannot loop back into
  // the handlers. The middle is halved because 1.0 belongs at the centre of the span.
  m_in->black = m_iMin.Value() / 255.0f;
  m_in->white = m_iMax.Value() / 255.0f;
  m_in->middle = m_iMid.Value() / 2.0f;
  m_out->black = m_oMin.Value() / 255.0f;
  m_out->white = m_oMax.Value() / 255.0f;
  m_out->channel = m_chan;
  m_in->update();
  m_out->update();
}

bool TFormLevels4::Attach(CFlt4Core* core) {
  if (!core || !core->CheckParams()) return false;
  TMTC* flow = core->FlowImage() ? core->FlowImage()->Image() : nullptr;
  if (flow)
    m_hist->SetHistogram(
        countHistogram(*flow, core->LayerData()->ViewPos, core->maskRect(), core->maskData(),
                       CMaskData::hasMask(core->maskData()) ? effectMaskBySelection : effectMaskFull));
  return TFormFilter::Attach(core);
}

void TFormLevels4::SelectChannel(int c) {
  // The numbers on show must be stored under the old channel before m_chan changes; the other way
  // round they would overwrite the new channel's values. No ValueChange follows, as switching
  // alters no value.
  ReadControls();
  m_chan = std::clamp(c, 0, 3);
  m_updateNow = true;
  LoadControls();
  m_updateNow = false;
}

void TFormLevels4::LoadControls() {
  // Each of the five values has four bytes in a row, one per channel: input black from 0, middle
  // from 4, input white from 8, output black from 12 and output white from 16. Green, channel 2,
  // reads bytes 2, 6, 10, 14 and 18. Byte 20 is the linear flag, shared by the channels.
  const uint8_t* b = m_model.CurParam().bytes;
  const int c = m_chan;
  m_iMin.SetValue(b[c]);
  m_iMid.SetValue(float(b[4 + c]) / 100.0f);
  m_iMax.SetValue(b[8 + c]);
  m_oMin.SetValue(b[12 + c]);
  m_oMax.SetValue(b[16 + c]);
  m_linear->setChecked(b[20] != 0);
  // Changing the index comes back through SelectChannel. By then this channel's numbers are
  // loaded, so its ReadControls writes the same values, and the matching index ends the round.
  if (m_channel->currentIndex() != c) m_channel->setCurrentIndex(c);
  m_hist->SetType(c);
  fromModels();
}

void TFormLevels4::ReadControls() {
  // Writes only the channel on show and the linear flag; the other channels' bytes stay as they
  // are. A middle of 1.25 is recorded as 125, and the clamp keeps it from reaching 0.
  uint8_t* b = m_model.CurParam().bytes;
  const int c = m_chan;
  b[c] = uint8_t(fltRoundHalfAway(m_iMin.Value()));
  b[4 + c] = uint8_t(std::clamp(fltRoundHalfAway(m_iMid.Value() * 100.0), 1, 199));
  b[8 + c] = uint8_t(fltRoundHalfAway(m_iMax.Value()));
  b[12 + c] = uint8_t(fltRoundHalfAway(m_oMin.Value()));
  b[16 + c] = uint8_t(fltRoundHalfAway(m_oMax.Value()));
  b[20] = m_linear->isChecked() ? 1 : 0;
}

void TFormLevels4::AutoAdjust() {
  // Brings the record up to date first, so the linear box and the latest numbers are in it when
  // the adjustment works on it.
  ReadControls();
  levelsAutoAdjust(m_hist->Histogram(), *reinterpret_cast<sFltObj6*>(m_model.CurParam().bytes));
  m_updateNow = true;
  LoadControls();
  m_updateNow = false;
  ValueChange(false);
}

}  // namespace zv
