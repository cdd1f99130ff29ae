/*
 * Draws a progress bar and a picture label, and builds a shared set of control images. The bar's
 * setters store their values and call Redraw, which renders frame, fill and text into FImage;
 * painting only copies that image to the widget. Its times come from Clock, read against a start
 * time the caller supplies. The label prepares an enabled and a disabled picture in SetImage and
 * picks one at paint time. The shared images are made once, on the first call of
 * SharedControlImages.
 */
#include "ui/zVUI.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/Trackbar.h"
#include "ui/zVGlyph.h"

namespace zv {

// The timer starts inside the static's initialiser, so the first reading is about 0. The 32-bit
// result wraps after some 49.7 days; a span taken by unsigned subtraction, as in PastTime, stays
// right across one wrap.
uint32_t steadyMilliseconds() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return uint32_t(timer.elapsed());
}

namespace {
// A zero maximum gives a large finite number instead of a division by zero, so the percent text
// clamps to 100 and the bar is drawn full, even at position 0.
float fractionOf(int32_t num, int32_t den) {
  return den == 0 ? 32767.0f : float(num) / float(den);
}
}  // namespace
uint32_t (*TGraphicProgressBar::Clock)() = steadyMilliseconds;

// It multiplies before dividing to keep precision: 3000 ms at 25 of 100 gives 3000 * 75 / 25 =
// 9000 ms. The product of a 32-bit time and a 31-bit remainder fits in 64 bits.
uint64_t ProgressRestTime(uint32_t pastMs, int32_t position, int32_t maximum) {
  if (position <= 0) return 0;
  const int64_t left = int64_t(maximum) - position;
  if (left <= 0) return 0;
  return uint64_t(pastMs) * uint64_t(left) / uint64_t(position);
}

QString ProgressBarText(TGraphicProgressBarType type, int32_t position, int32_t maximum, uint32_t pastMs,
                        uint64_t restMs) {
  // Hours are neither padded nor wrapped at 24: 3725042 ms reads 1:02:05.042.
  auto clock = [](const char* label, uint64_t ms) {
    return QStringLiteral("%1 %2:%3:%4.%5")
        .arg(QObject::tr(label))
        .arg(ms / 3600000)
        .arg(ms % 3600000 / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms % 60000 / 1000, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
  };
  switch (type) {
    case gpbPercent: {
      const float pct = std::clamp(fractionOf(position, maximum) * 100, 0.0f, 100.0f);
      return QString::fromStdString(FormatNumber("%1.2f%%", pct));
    }
    case gpbPosition:
      return QStringLiteral("%1 / %2").arg(position).arg(maximum);
    case gpbPastTime:
      return clock(QT_TR_NOOP("Elapsed"), pastMs);
    case gpbRestTime:
      return clock(QT_TR_NOOP("Remaining"), restMs);
  }
  return {};
}

TGraphicProgressBar::TGraphicProgressBar(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  FImage.SetColor(Theme3DFace);
  // Qt no longer erases the background with this attribute, so paintEvent has to cover the widget,
  // which it does with an image of the widget's size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(150, 17);
}

// An unchanged position returns before Redraw, so a shown elapsed or remaining time does not
// advance on such a call.
void TGraphicProgressBar::SetPosition(int32_t p) {
  if (p == FNumerator) return;
  FNumerator = p;
  Redraw();
}
void TGraphicProgressBar::SetTextType(TGraphicProgressBarType t) {
  if (t == FTextType) return;
  FTextType = t;
  Redraw();
}
// ATime must be a reading of Clock, because PastTime subtracts it from that clock. There is no
// early return here, so the time text is refreshed even when the values repeat.
void TGraphicProgressBar::SetPositions(int32_t APosition, int32_t AMax, uint32_t ATime) {
  FStartTime = ATime;
  FNumerator = APosition;
  FDenominator = AMax;
  Redraw();
}

QString TGraphicProgressBar::Text() const {
  return ProgressBarText(FTextType, FNumerator, FDenominator, PastTime(), RestTime());
}

void TGraphicProgressBar::Redraw() {
  // The image gets its size in resizeEvent, so a setter called before that only stores its value.
  // Below 4 pixels the two-pixel frame on each side would leave an inverted inner rectangle.
  if (!FImage.Prepared() || FImage.Width() < 4 || FImage.Height() < 4) return;
  const int W = FImage.Width(), H = FImage.Height();
  FImage.DrawRectangle({0, 0, W, H}, 1, WithAlpha(ThemeGrayText, 255), BlendReplace, BlendKeep);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, WithAlpha(ThemeWindow, 255), BlendReplace, BlendKeep);
  FImage.FillRectangle({2, 2, W - 2, H - 2}, WithAlpha(Theme3DFace, 255), BlendReplace, BlendKeep);
  const float f = fractionOf(FNumerator, FDenominator);
  // Half of the maximum at width 150 gives 2 + trunc(73.5) = 75. The limit to W is applied to
  // doubles because a huge position over a small maximum would not fit an int.
  const double right = 2.0 + std::trunc(double(f) * (W - 4) + 0.5);
  const int r = int(std::min(right, double(W)));
  FImage.FillRectangle({2, 2, r, H - 2}, ThemeHighlightHalf, BlendLinear, BlendKeep);
  TRect inner{2, 2, W - 2, H - 2};
  const QFont fnt = font();
  FImage.DrawText(Text().toStdU16String(), inner, &fnt, ThemeWindowText,
                  uint32_t(DT_RIGHT) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  update();
}

void TGraphicProgressBar::resizeEvent(QResizeEvent*) {
  if (FImage.Width() != width() || FImage.Height() != height()) {
    FImage.SetSize(std::max(width(), 4), std::max(height(), 4));
    Redraw();
  }
}

void TGraphicProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

// ---- picture label -----------------------------------------------------------------------

TGraphicLabel::TGraphicLabel(QWidget* parent) : TScrubLabel(parent) {
  AppearanceManager();
}

void TGraphicLabel::SetImage(const QImage& png) {
  if (png.isNull()) return;
  FImage = std::make_unique<TMemoryGraphic>(png.width(), png.height(), 0);
  CopyPngImage(*FImage, 0, 0, png.height(), png.width(), 0, 0, png);
  FImageDisabled = std::make_unique<TMemoryGraphic>(png.width(), png.height(), 0);
  // Dark parts become opaque grey, light parts transparent.
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      const TColor32 s = FImage->GetPixel(x, y);
      const float mean = float((s & 255) + (s >> 8 & 255) + (s >> 16 & 255)) / 3;
      // Opacity is darkness times the source's own alpha: opaque black gives 255, white gives 0,
      // and grey 128 at alpha 128 gives 63. The grey is taken from the theme now, so a later theme
      // colour shows only after another SetImage.
      const auto a = uint8_t((255 - mean) * float(s >> 24) / 255);
      FImageDisabled->SetPixel(x, y, WithAlpha(ThemeGrayText, a));
    }
}

void TGraphicLabel::paintEvent(QPaintEvent*) {
  const TMemoryGraphic* img = isEnabled() ? FImage.get() : FImageDisabled.get();
  if (!img) return;
  QPainter p(this);
  DrawGraphic(p, *img, (width() - img->Width()) / 2, (height() - img->Height()) / 2, true);
}

// ---- shared images -----------------------------------------------------------------------

TSharedControlImages::TSharedControlImages() {
  AppearanceManager();
  // Two sets of five colours: the normal handles use an index from the maps directly, the selected
  // ones add 5 to it. Both sets must keep the same order.
  const TColor32 palette[10] = {Theme3DFaceClear,
                                WithAlpha(ThemeGrayText, 170),
                                WithAlpha(Theme3DFace, 170),
                                WithAlpha(ThemeGrayText, 170),
                                WithAlpha(Theme3DFace, 170),
                                Theme3DFaceClear,
                                WithAlpha(ThemeWindowFrame, 255),
                                WithAlpha(ThemeHighlightText, 255),
                                WithAlpha(ThemeHighlight, 255),
                                WithAlpha(ThemeHighlightText, 255)};
  // The diamond: E edge, R ring, C centre; the joined handle has an edge down its middle.
  int map[15][15], joined[15][15];
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      // The distance is counted in steps along x and y from the centre (7, 7), which gives a
      // diamond: (7, 0) at 7 is edge, (7, 2) at 5 is ring, (7, 3) at 4 is centre and the corners
      // at 14 stay outside.
      const int d = std::abs(x - 7) + std::abs(y - 7);
      const int v = d > 7 ? 0 : (d == 7 ? 1 : (d >= 5 ? 2 : 3));
      map[y][x] = v;
      // Row 7 turns into 1 2 2 3 3 3 2 1 2 3 3 3 2 2 1: the middle column becomes edge and its
      // centre neighbours become ring, so that two halves appear.
      joined[y][x] = (v >= 2 && x == 7) ? 1 : ((v == 3 && std::abs(x - 7) == 1) ? 2 : v);
    }
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      GradientHandle.SetPixel(x, y, palette[map[y][x]]);
      GradientHandleSelected.SetPixel(x, y, palette[map[y][x] + 5]);
      GradientHandleJoined.SetPixel(x, y, palette[joined[y][x]]);
      GradientHandleJoinedSelected.SetPixel(x, y, palette[joined[y][x] + 5]);
    }
  // The position in this table is the index into both button arrays, so reordering the names
  // changes which picture a user of the arrays gets.
  const char* const names[4] = {"ZoomCancel", "ActualPixel", "FlipHorizon", "FlipHorizon_Press"};
  for (int i = 0; i < 4; ++i) {
    loadGlyphResource((std::string("Grabber_") + names[i] + "_normal").c_str(),
                      GrabberButtonNormal[size_t(i)]);
    loadGlyphResource((std::string("Grabber_") + names[i] + "_active").c_str(),
                      GrabberButtonActive[size_t(i)]);
  }
}

const TSharedControlImages& SharedControlImages() {
  static TSharedControlImages images;
  return images;
}

}  // namespace zv
