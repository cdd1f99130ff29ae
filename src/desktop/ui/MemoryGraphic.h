// The off-screen 32-bit image in which every owner-drawn control composes its look
// before it is shown. Rows are top-down without gaps, 4 bytes a pixel in the order
// blue, green, red, alpha, so a QImage of Format_ARGB32 can wrap the memory as it is.
//
// Every primitive clips itself to the image, computes a per-pixel rate (a coverage
// times the colour's alpha) and hands each byte to the caller's blend callbacks:
// BlendRGB for blue, green and red, BlendA for alpha. Choosing the callbacks is how a
// caller paints over, replaces, keeps alpha or writes a coverage mask. Primitives never
// throw: they answer false when the image has no pixels or nothing is visible.
//
// This header stays free of Qt; text drawing is implemented over QPainter elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pixels/TTC.h"
#include "pixels/exUtils.h"
#include "ui/UIColor.h"

class QFont;

namespace zv {

// Layout flags of DrawText beyond those the display canvas defines.
enum : uint32_t {
  DT_LEFT = 0x0000,
  DT_TOP = 0x0000,
  DT_CENTER = 0x0001,
  DT_BOTTOM = 0x0008,
  DT_WORDBREAK = 0x0010,
  DT_CALCRECT = 0x0400,
  DT_NOPREFIX = 0x0800,
  DT_PATH_ELLIPSIS = 0x4000,
};

struct TPointSingle {
  float x, y;
};
struct TRectSingle {
  float Left, Top, Right, Bottom;
};

enum TAppearanceDirection : uint8_t { adTopBottom, adBottomTop, adLeftRight, adRightLeft };
enum TTabState : uint8_t { tsDeactive, tsActive };

class TMemoryGraphic {
 public:
  TMemoryGraphic() = default;
  explicit TMemoryGraphic(TColor32 AColor) : FColor(AColor) {}
  TMemoryGraphic(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }
  TMemoryGraphic(int32_t AWidth, int32_t AHeight, TColor32 AColor) : FColor(AColor) {
    SetSize(AWidth, AHeight);
  }
  TMemoryGraphic(const TMemoryGraphic&) = delete;
  TMemoryGraphic& operator=(const TMemoryGraphic&) = delete;

  // Sides below 1 become 1. The same size keeps the pixels; any other size clears to Color.
  bool SetSize(int32_t AWidth, int32_t AHeight);
  void Clear();

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TColor32 Color() const { return FColor; }
  void SetColor(TColor32 c) { FColor = c; }
  bool Prepared() const { return !FImage.empty() && FWidth > 0 && FHeight > 0; }
  bool Contains(int32_t x, int32_t y) const {
    return Prepared() && x >= 0 && y >= 0 && x < FWidth && y < FHeight;
  }
  TColor32* Bits() { return FImage.data(); }
  const TColor32* Bits() const { return FImage.data(); }
  TColor32* Seek(int32_t x, int32_t y) { return FImage.data() + x + int64_t(y) * FWidth; }
  // Outside points are clamped to the nearest edge pixel; 0 without pixels.
  TColor32 GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor32 c);

  // Clipping of every primitive: the visible part of a rectangle; false when empty.
  bool CalcDrawRect(int32_t SX, int32_t SY, int32_t SW, int32_t SH, int32_t& DX, int32_t& DY, int32_t& DW,
                    int32_t& DH) const;
  bool CalcDrawRect(const TRect& R, int32_t& DX, int32_t& DY, int32_t& DW, int32_t& DH) const {
    return CalcDrawRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, DX, DY, DW, DH);
  }

  // Copies without blending, from and to outside buffers of SMaxW x SMaxH pixels.
  bool Copy(int32_t DX, int32_t DY, int32_t W, int32_t H, const TColor32* Src, int32_t SX, int32_t SY,
            int32_t SMaxW, int32_t SMaxH);
  bool CopyTo(TColor32* Dst, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t DMaxW, int32_t DMaxH,
              int32_t SX, int32_t SY) const;
  // Blends a block: colour by the source alpha, alpha through BlendA at rate 1.
  bool BlendImage(int32_t DX, int32_t DY, int32_t W, int32_t H, const TMemoryGraphic& Src, int32_t SX,
                  int32_t SY, TBlendProc BlendRGB, TBlendProc BlendA);
  bool BlendImage(int32_t DX, int32_t DY, int32_t W, int32_t H, const TColor32* Src, int32_t SX, int32_t SY,
                  int32_t SMaxW, int32_t SMaxH, TBlendProc BlendRGB, TBlendProc BlendA);

  // ---- rectangles and lines --------------------------------------------------
  bool FillRectangle(const TRect& R, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA);
  bool FillRectangle(const TRect& R, TColor32 C0, TColor32 C1, TAppearanceDirection Dir, TBlendProc BlendRGB,
                     TBlendProc BlendA);
  bool FillRectangle(const TRect& R, TColor32 C0, TColor32 C1, TColor32 C2, TColor32 C3, TBlendProc BlendRGB,
                     TBlendProc BlendA);
  bool FillCheckBoard(const TRect& R, TSize ASize, TColor32 ACol1, TColor32 ACol2, TBlendProc BlendRGB,
                      TBlendProc BlendA);
  bool DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA);
  bool DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 CTopLeft, TColor32 CBottomRight,
                     TBlendProc BlendRGB, TBlendProc BlendA);
  bool DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 CLeft, TColor32 CTop, TColor32 CRight,
                     TColor32 CBottom, TBlendProc BlendRGB, TBlendProc BlendA);
  bool DrawRoundRectangle(const TRect& R, int32_t EdgeWidth, TColor32 C, TBlendProc BlendRGB,
                          TBlendProc BlendA);
  bool DrawLine(TPointSingle Pos0, TPointSingle Pos1, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA);
  bool DrawPolyLine(const TPointSingle* Pos, int32_t Count, TColor32 C, TBlendProc BlendRGB,
                    TBlendProc BlendA);

  // ---- text (QPainter with fontconfig faces) ---------------------------------
  // With DT_CALCRECT only measures, updating ARect. Otherwise draws and sets the alpha
  // of the whole rectangle to 255, since the text leaves it undefined. A null font is
  // the user-interface font.
  bool DrawText(const std::u16string& Str, TRect& ARect, const QFont* AFont, TColor32 AColor,
                uint32_t DTFormat);
  // One tab of a tab strip, 18 pixels high; with DT_CALCRECT measures it.
  bool DrawTabImage(const std::u16string& Str, TRect& ARect, uint32_t DTFormat, TTabState Active);

  // ---- anti-aliased shapes ----------------------------------------------------
  bool FillCircle(TPointSingle Center, float Radius, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA);
  bool FillCircle(TPoint Pos, int32_t Diameter, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA);
  bool DrawCircle(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, TColor32 C, TBlendProc BlendRGB,
                  TBlendProc BlendA);
  bool FillEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C, TBlendProc BlendRGB,
                   TBlendProc BlendA);
  bool FillEllipse(TPointSingle Center, TPointSingle Radius, float MinRad, float Radian, TColor32 ACol1,
                   TColor32 ACol2, TBlendProc BlendRGB, TBlendProc BlendA);
  bool GradientEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C,
                       TBlendProc BlendRGB, TBlendProc BlendA);
  bool GradientEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C, TMapProc Map,
                       float AFlat, float AAdd, TBlendProc BlendRGB, TBlendProc BlendA);
  bool FillIsoscelesTriangle(const TRect& R, TColor32 C, TAppearanceDirection Direction, TBlendProc BlendRGB,
                             TBlendProc BlendA);
  // Shaded: C0 the base corner at the top (or left), C2 the other, C1 the apex.
  bool FillIsoscelesTriangle(const TRect& R, TColor32 C0, TColor32 C1, TColor32 C2,
                             TAppearanceDirection Direction, TBlendProc BlendRGB, TBlendProc BlendA);

  // ---- colour fields (H in radians, D the density 0..1; HSV false = HLS) ----------
  bool FillHueRectangle(const TRect& R, float H, float S, float V, float D, TAppearanceDirection Dir,
                        TBlendProc BlendRGB, TBlendProc BlendA, bool HSV);
  bool FillSaturationRectangle(const TRect& R, float H, float V, float D, TAppearanceDirection Dir,
                               TBlendProc BlendRGB, TBlendProc BlendA, bool HSV);
  bool FillValueRectangle(const TRect& R, float H, float S, float D, TAppearanceDirection Dir,
                          TBlendProc BlendRGB, TBlendProc BlendA, bool HSV);
  bool FillHueValueRectangle(const TRect& R, float H, float S, float D, TAppearanceDirection DirH,
                             TAppearanceDirection DirV, TBlendProc BlendRGB, TBlendProc BlendA, bool HSV);
  bool FillHueSaturationRectangle(const TRect& R, float H, float V, float D, TAppearanceDirection DirH,
                                  TAppearanceDirection DirS, TBlendProc BlendRGB, TBlendProc BlendA,
                                  bool HSV);
  bool FillSaturationValueRectangle(const TRect& R, float H, float D, TAppearanceDirection DirS,
                                    TAppearanceDirection DirV, TBlendProc BlendRGB, TBlendProc BlendA,
                                    bool HSV);
  bool FillHueCircle(TPoint Pos, int32_t Diameter, float H, float S, float V, float D, TBlendProc BlendRGB,
                     TBlendProc BlendA, bool HSV);
  bool DrawHueCircle(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, float H, float S, float V, float D,
                     TBlendProc BlendRGB, TBlendProc BlendA, bool HSV);

  // The blending rule of every primitive, for one pixel at coverage c.
  static void PaintPixel(TColor32& px, TColor32 col, float c, TBlendProc BlendRGB, TBlendProc BlendA);

 private:
  bool fillRectangleClipped(int32_t DX, int32_t DY, int32_t DW, int32_t DH, TColor32 C, TBlendProc BlendRGB,
                            TBlendProc BlendA);
  bool drawFrame(const TRect& R, int32_t EdgeWidth, int32_t minSide, TColor32 CLeft, TColor32 CTop,
                 TColor32 CRight, TColor32 CBottom, TBlendProc BlendRGB, TBlendProc BlendA);
  bool fillField(const TRect& R, float D, TBlendProc BlendRGB, TBlendProc BlendA,
                 TColor32 (*colourAt)(const void* ctx, int32_t i, int32_t j, int32_t DW, int32_t DH),
                 const void* ctx);
  bool fillFieldDisc(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, int32_t minSide, float D,
                     TBlendProc BlendRGB, TBlendProc BlendA,
                     TColor32 (*colourAt)(const void* ctx, float angle, float radial), const void* ctx);

  int32_t FWidth = 0, FHeight = 0;
  TColor32 FColor = 0x00FFFFFFu;
  std::vector<TColor32> FImage;
};

}  // namespace zv
