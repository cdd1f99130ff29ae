// Text on the off-screen surface through QPainter. The text is drawn onto an opaque
// copy of the rectangle (as a screen would: alpha takes no part) and the result goes
// back with alpha 255, so text never leaves half-transparent holes in a control.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"
#include "ui/QtDisplay.h"

namespace zv {

// With DT_CALCRECT only ARect.Right and ARect.Bottom change, set to the measured size from Left
// and Top, and no pixel is touched. AColor's own alpha is dropped, so a translucent colour paints
// solid.
bool TMemoryGraphic::DrawText(const std::u16string& Str, TRect& ARect, const QFont* AFont, TColor32 AColor,
                              uint32_t DTFormat) {
  if (!Prepared()) return false;
  const QFont& font = AFont ? *AFont : DefaultUIFont();
  const QString text = QString::fromStdU16String(Str);
  if (DTFormat & DT_CALCRECT) {
    const QSize sz = MeasureText(text, font, DTFormat);
    ARect.Right = ARect.Left + sz.width();
    ARect.Bottom = ARect.Top + sz.height();
    return true;
  }
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(ARect, DX, DY, DW, DH)) return false;
  // 32-bit rows carry no padding, so CopyTo can fill the patch as one DW by DH block.
  QImage patch(DW, DH, QImage::Format_RGB32);
  CopyTo(reinterpret_cast<TColor32*>(patch.bits()), 0, 0, DW, DH, DW, DH, DX, DY);
  {
    // The inner scope ends the painter before the patch's pixels are read back.
    QPainter p(&patch);
    // The box keeps ARect's full size in patch coordinates, so alignment follows the whole
    // rectangle: Left 10 with DX 12 puts it at x = -2.
    const QRect box(ARect.Left - DX, ARect.Top - DY, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    PaintText(p, text, box, font, QColorOf(WithAlpha(AColor, 255)), DTFormat);
  }
  for (int32_t j = 0; j < DH; ++j) {
    const auto* src = reinterpret_cast<const TColor32*>(patch.constScanLine(j));
    TColor32* dst = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i) dst[i] = src[i] | 0xFF000000u;
  }
  return true;
}

// When drawing, the tab is 18 rows high whatever ARect's height, and DTFormat counts only for
// DT_CALCRECT.
bool TMemoryGraphic::DrawTabImage(const std::u16string& Str, TRect& ARect, uint32_t DTFormat,
                                  TTabState Active) {
  if (DTFormat & DT_CALCRECT) {
    TRect r{0, 0, 1, 1};
    if (!DrawText(Str, r, nullptr, ThemeWindowText, uint32_t(DT_CALCRECT) | DT_SINGLELINE)) return false;
    // Text 40 wide gives a tab of 61: it starts at 11 and ends at 51, one pixel before the right
    // end piece at 52.
    ARect.Right = ARect.Left + (r.Right - r.Left) + 21;
    ARect.Bottom = ARect.Top + 18;
    return true;
  }
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(ARect, DX, DY, DW, DH)) return false;
  const int32_t right = DX + DW, top = DY;
  FillRectangle({DX + 9, top, right - 1, top + 1}, WithAlpha(ThemeWindowFrame, 255), BlendReplace,
                BlendReplace);
  FillRectangle({DX, top + 1, right, top + 2},
                WithAlpha(Active == tsActive ? Theme3DHighlight : Theme3DFace, 255), BlendReplace,
                BlendReplace);
  FillRectangle({DX, top + 2, right, top + 18}, WithAlpha(Theme3DFace, 255), BlendReplace, BlendReplace);
  TRect textRect{DX + 11, top, right, top + 18};
  DrawText(Str, textRect, nullptr, ThemeWindowText, uint32_t(DT_SINGLELINE) | DT_VCENTER);
  const TMemoryGraphic* tab = AppearanceManager().GetTabImage(Active);
  if (tab) {
    // The image's columns 0 to 8 cap the left end and 9 to 17 the right, painted over the fills
    // and text.
    Copy(DX, top, 9, 18, tab->Bits(), 0, 0, tab->Width(), tab->Height());
    Copy(right - 9, top, 9, 18, tab->Bits(), 9, 0, tab->Width(), tab->Height());
  }
  // Drawn last so that both bottom lines cross the end pieces too; an active tab goes without
  // them.
  if (Active != tsActive) {
    FillRectangle({DX, top + 17, right, top + 18}, WithAlpha(Theme3DHighlight, 255), BlendReplace,
                  BlendReplace);
    FillRectangle({DX, top + 16, right, top + 17}, WithAlpha(ThemeWindowFrame, 255), BlendReplace,
                  BlendReplace);
  }
  return true;
}

}  // namespace zv
