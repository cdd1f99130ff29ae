/*
 * Draws rectangles, frames, checkerboards, lines and images into a 32-bit pixel array held in
 * memory. SetSize must have succeeded first; without pixels the drawing calls return false. A call
 * clips its area with CalcDrawRect, or with clipCopy when a source image moves along, and then
 * changes the remaining pixels row by row. How a pixel changes is up to the caller, who passes one
 * blend function for the three colour bytes and another for alpha, each given the old byte, the
 * new byte and a rate.
 */
#include "ui/MemoryGraphic.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zv {

namespace {
constexpr float kInv255 = 1.0f / 255;
// Byte 3 is alpha and bytes 0 to 2 are the colours, with blue lowest.
inline uint8_t byteOf(TColor32 c, int i) {
  return uint8_t(c >> (8 * i));
}
// Clears the byte before setting it; the other three stay as they were.
inline TColor32 withByte(TColor32 c, int i, uint8_t v) {
  return (c & ~(0xFFu << (8 * i))) | uint32_t(v) << (8 * i);
}
}  // namespace

void TMemoryGraphic::PaintPixel(TColor32& px, TColor32 col, float c, TBlendProc BlendRGB, TBlendProc BlendA) {
  if (c <= 0) return;
  const uint8_t a = byteOf(col, 3);
  float rate = float(a) * kInv255;
  float alphaRate = 1;
  if (c < 1) {
    rate = c * rate;
    alphaRate = c;
  }
  TColor32 p = px;
  for (int i = 0; i < 3; ++i) p = withByte(p, i, BlendRGB(byteOf(p, i), byteOf(col, i), rate));
  px = withByte(p, 3, BlendA(byteOf(p, 3), a, alphaRate));
}

// Sizes below 1 become 1. Asking for the current size keeps the pixels, so a caller that wants a
// blank image must also call Clear; a new size starts filled with FColor.
bool TMemoryGraphic::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 1);
  AHeight = std::max(AHeight, 1);
  if (AWidth == FWidth && AHeight == FHeight && Prepared()) return true;
  FImage.clear();
  // Zeroed before allocating, so that after a failure the size agrees with the empty pixel array.
  // The old picture is gone by then.
  FWidth = FHeight = 0;
  try {
    FImage.assign(size_t(AWidth) * size_t(AHeight), FColor);
  } catch (const std::bad_alloc&) {
    FImage.clear();
    return false;
  }
  FWidth = AWidth;
  FHeight = AHeight;
  return true;
}

void TMemoryGraphic::Clear() {
  if (Prepared()) std::fill(FImage.begin(), FImage.end(), FColor);
}

TColor32 TMemoryGraphic::GetPixel(int32_t x, int32_t y) const {
  if (!Prepared()) return 0;
  // Reading outside the image repeats the nearest edge pixel: x = -3 reads column 0. SetPixel, in
  // contrast, drops such coordinates.
  x = std::clamp(x, 0, FWidth - 1);
  y = std::clamp(y, 0, FHeight - 1);
  return FImage[size_t(x) + size_t(y) * FWidth];
}

void TMemoryGraphic::SetPixel(int32_t x, int32_t y, TColor32 c) {
  if (Contains(x, y)) *Seek(x, y) = c;
}

// Cuts a rectangle to the image and returns false if nothing is left. In an image 5 wide, SX = -3
// with SW = 10 first becomes DX = 0 with DW = 7, then DW = 5. The outputs may have been written
// even when the result is false.
bool TMemoryGraphic::CalcDrawRect(int32_t SX, int32_t SY, int32_t SW, int32_t SH, int32_t& DX, int32_t& DY,
                                  int32_t& DW, int32_t& DH) const {
  if (!Prepared()) return false;
  DX = SX, DY = SY, DW = SW, DH = SH;
  if (DX < 0) DW += DX, DX = 0;
  if (DY < 0) DH += DY, DY = 0;
  DW = std::min(DW, FWidth - DX);
  DH = std::min(DH, FHeight - DY);
  return DW >= 1 && DH >= 1;
}

namespace {
// The clip shared by the copies: both rectangles move together.
bool clipCopy(int32_t& DX, int32_t& DY, int32_t& W, int32_t& H, int32_t& SX, int32_t& SY, int32_t DMaxW,
              int32_t DMaxH, int32_t SMaxW, int32_t SMaxH) {
  // A cut on one side moves the other by the same amount, so pixels keep their partners: DX = -2,
  // SX = 1, W = 5 becomes DX = 0, SX = 3, W = 3. The later source cuts only increase DX and DY, so
  // they can't undo the target cuts.
  if (DX < 0) SX -= DX, W += DX, DX = 0;
  if (DY < 0) SY -= DY, H += DY, DY = 0;
  if (SX < 0) DX -= SX, W += SX, SX = 0;
  if (SY < 0) DY -= SY, H += SY, SY = 0;
  // The size is limited last, when both starting points are final.
  W = std::min({W, DMaxW - DX, SMaxW - SX});
  H = std::min({H, DMaxH - DY, SMaxH - SY});
  return W > 0 && H > 0;
}
}  // namespace

bool TMemoryGraphic::Copy(int32_t DX, int32_t DY, int32_t W, int32_t H, const TColor32* Src, int32_t SX,
                          int32_t SY, int32_t SMaxW, int32_t SMaxH) {
  if (!Prepared() || !Src || !clipCopy(DX, DY, W, H, SX, SY, FWidth, FHeight, SMaxW, SMaxH)) return false;
  // SMaxW is also the row length of the source. The 64-bit product keeps the offset from
  // overflowing in large images.
  for (int32_t j = 0; j < H; ++j) std::copy_n(Src + SX + int64_t(SY + j) * SMaxW, W, Seek(DX, DY + j));
  return true;
}

// The reverse of Copy: this image is the source, so its own size goes in as the source limit and
// the caller's buffer is the target.
bool TMemoryGraphic::CopyTo(TColor32* Dst, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t DMaxW,
                            int32_t DMaxH, int32_t SX, int32_t SY) const {
  if (!Prepared() || !Dst || !clipCopy(DX, DY, W, H, SX, SY, DMaxW, DMaxH, FWidth, FHeight)) return false;
  for (int32_t j = 0; j < H; ++j)
    std::copy_n(FImage.data() + SX + int64_t(SY + j) * FWidth, W, Dst + DX + int64_t(DY + j) * DMaxW);
  return true;
}

bool TMemoryGraphic::BlendImage(int32_t DX, int32_t DY, int32_t W, int32_t H, const TMemoryGraphic& Src,
                                int32_t SX, int32_t SY, TBlendProc BlendRGB, TBlendProc BlendA) {
  if (!Src.Prepared()) return false;
  return BlendImage(DX, DY, W, H, Src.Bits(), SX, SY, Src.Width(), Src.Height(), BlendRGB, BlendA);
}

bool TMemoryGraphic::BlendImage(int32_t DX, int32_t DY, int32_t W, int32_t H, const TColor32* Src, int32_t SX,
                                int32_t SY, int32_t SMaxW, int32_t SMaxH, TBlendProc BlendRGB,
                                TBlendProc BlendA) {
  if (!Prepared() || !Src || !clipCopy(DX, DY, W, H, SX, SY, FWidth, FHeight, SMaxW, SMaxH)) return false;
  for (int32_t j = 0; j < H; ++j) {
    const TColor32* s = Src + SX + int64_t(SY + j) * SMaxW;
    TColor32* d = Seek(DX, DY + j);
    for (int32_t i = 0; i < W; ++i) {
      const TColor32 sc = s[i];
      // The source alpha sets the strength of the colour bytes, while the alpha byte is blended at
      // rate 1, the same as PaintPixel at full coverage.
      const float rate = float(byteOf(sc, 3)) * kInv255;
      TColor32 p = d[i];
      for (int k = 0; k < 3; ++k) p = withByte(p, k, BlendRGB(byteOf(p, k), byteOf(sc, k), rate));
      d[i] = withByte(p, 3, BlendA(byteOf(p, 3), byteOf(sc, 3), 1));
    }
  }
  return true;
}

// ---- rectangles --------------------------------------------------------------

bool TMemoryGraphic::fillRectangleClipped(int32_t DX, int32_t DY, int32_t DW, int32_t DH, TColor32 C,
                                          TBlendProc BlendRGB, TBlendProc BlendA) {
  for (int32_t j = 0; j < DH; ++j) {
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i) PaintPixel(p[i], C, 1, BlendRGB, BlendA);
  }
  return true;
}

bool TMemoryGraphic::FillRectangle(const TRect& R, TColor32 C, TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  return fillRectangleClipped(DX, DY, DW, DH, C, BlendRGB, BlendA);
}

bool TMemoryGraphic::FillRectangle(const TRect& R, TColor32 C0, TColor32 C1, TAppearanceDirection Dir,
                                   TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  const bool reverse = Dir == adRightLeft || Dir == adBottomTop;
  // The two reversed directions swap the colours, so the ramp itself is always built from left to
  // right or top to bottom.
  const TColor32 from = reverse ? C1 : C0, to = reverse ? C0 : C1;
  const bool horizontal = Dir == adLeftRight || Dir == adRightLeft;
  const int32_t n = horizontal ? DW : DH;
  // One colour per column or row is worked out in advance instead of one per pixel. The ramp spans
  // the clipped size, so both end colours appear even if part of R is outside. With n = 5, entry 2
  // lies at 2 / 4 = 0.5; a single entry takes the first colour, which avoids dividing by zero.
  std::vector<TColor32> ramp(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    ramp[size_t(i)] = LerpColor32(from, to, n == 1 ? 0 : float(i) / float(n - 1));
  for (int32_t j = 0; j < DH; ++j) {
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i) PaintPixel(p[i], ramp[size_t(horizontal ? i : j)], 1, BlendRGB, BlendA);
  }
  return true;
}

bool TMemoryGraphic::FillRectangle(const TRect& R, TColor32 C0, TColor32 C1, TColor32 C2, TColor32 C3,
                                   TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  for (int32_t j = 0; j < DH; ++j) {
    const float v = DH == 1 ? 0 : float(j) / float(DH - 1);
    // The corners run clockwise from the top left: C0, C1, C2, C3. Each row blends its left and
    // right end colours first and then goes across between them.
    const TColor32 left = LerpColor32(C0, C3, v), right = LerpColor32(C1, C2, v);
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i)
      PaintPixel(p[i], LerpColor32(left, right, DW == 1 ? 0 : float(i) / float(DW - 1)), 1, BlendRGB, BlendA);
  }
  return true;
}

bool TMemoryGraphic::FillCheckBoard(const TRect& R, TSize ASize, TColor32 ACol1, TColor32 ACol2,
                                    TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  // A cell size below 1 is refused, as it would make the remainders below divide by zero or by a
  // negative number.
  if (ASize.cx < 1 || ASize.cy < 1 || !CalcDrawRect(R, DX, DY, DW, DH)) return false;
  for (int32_t j = 0; j < DH; ++j) {
    // Cells are counted from the corner of the clipped area, which therefore starts with ACol1.
    // With cells 4 high, rows 0 to 3 of each 8 set the flag.
    const bool rowFlag = j % (2 * ASize.cy) < ASize.cy;
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i) {
      const bool colFlag = i % (2 * ASize.cx) < ASize.cx;
      PaintPixel(p[i], rowFlag == colFlag ? ACol1 : ACol2, 1, BlendRGB, BlendA);
    }
  }
  return true;
}

bool TMemoryGraphic::drawFrame(const TRect& R, int32_t EdgeWidth, int32_t minSide, TColor32 CLeft,
                               TColor32 CTop, TColor32 CRight, TColor32 CBottom, TBlendProc BlendRGB,
                               TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  // The minimum side is checked after clipping, and the frame goes round the clipped area. The
  // one-colour form passes EdgeWidth, since its opposite sides may overlap; the others pass twice
  // that so the differently coloured sides stay apart.
  if (EdgeWidth < 1 || !CalcDrawRect(R, DX, DY, DW, DH) || DW < minSide || DH < minSide) return false;
  // Each side is one pixel short at one end, so every corner is painted exactly once.
  fillRectangleClipped(DX, DY, DW - 1, EdgeWidth, CTop, BlendRGB, BlendA);
  // For a 4 x 4 frame of width 1 the top takes columns 0-2, the bottom 1-3, the left rows 1-3 and
  // the right rows 0-2.
  fillRectangleClipped(DX + 1, DY + DH - EdgeWidth, DW - 1, EdgeWidth, CBottom, BlendRGB, BlendA);
  fillRectangleClipped(DX, DY + 1, EdgeWidth, DH - 1, CLeft, BlendRGB, BlendA);
  fillRectangleClipped(DX + DW - EdgeWidth, DY, EdgeWidth, DH - 1, CRight, BlendRGB, BlendA);
  return true;
}

bool TMemoryGraphic::DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 C, TBlendProc BlendRGB,
                                   TBlendProc BlendA) {
  return drawFrame(R, EdgeWidth, EdgeWidth, C, C, C, C, BlendRGB, BlendA);
}
bool TMemoryGraphic::DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 CTopLeft,
                                   TColor32 CBottomRight, TBlendProc BlendRGB, TBlendProc BlendA) {
  return drawFrame(R, EdgeWidth, 2 * EdgeWidth, CTopLeft, CTopLeft, CBottomRight, CBottomRight, BlendRGB,
                   BlendA);
}
bool TMemoryGraphic::DrawRectangle(const TRect& R, int32_t EdgeWidth, TColor32 CLeft, TColor32 CTop,
                                   TColor32 CRight, TColor32 CBottom, TBlendProc BlendRGB,
                                   TBlendProc BlendA) {
  return drawFrame(R, EdgeWidth, 2 * EdgeWidth, CLeft, CTop, CRight, CBottom, BlendRGB, BlendA);
}

bool TMemoryGraphic::DrawRoundRectangle(const TRect& R, int32_t EdgeWidth, TColor32 C, TBlendProc BlendRGB,
                                        TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  // The straight edges stop two pixels short of each corner, so a side of 4 or less has none.
  // Limiting the edge to the size of the area keeps it inside the image.
  if (DW > 4) {
    fillRectangleClipped(DX + 2, DY, DW - 4, std::min(EdgeWidth, DH), C, BlendRGB, BlendA);
    fillRectangleClipped(DX + 2, DY + DH - std::min(EdgeWidth, DH), DW - 4, std::min(EdgeWidth, DH), C,
                         BlendRGB, BlendA);
  }
  if (DH > 4) {
    fillRectangleClipped(DX, DY + 2, std::min(EdgeWidth, DW), DH - 4, C, BlendRGB, BlendA);
    fillRectangleClipped(DX + DW - std::min(EdgeWidth, DW), DY + 2, std::min(EdgeWidth, DW), DH - 4, C,
                         BlendRGB, BlendA);
  }
  // The corner pixels below step one pixel inwards, which needs at least two in both directions.
  if (DW < 2 || DH < 2) return true;
  // The half-tone corners: colour at half strength whatever its alpha, alpha at full.
  auto half = [&](int32_t x, int32_t y) {
    TColor32& p = *Seek(x, y);
    TColor32 q = p;
    for (int k = 0; k < 3; ++k) q = withByte(q, k, BlendRGB(byteOf(q, k), byteOf(C, k), 0.5f));
    p = withByte(q, 3, BlendA(byteOf(q, 3), byteOf(C, 3), 1));
  };
  const int32_t x0 = DX, x1 = DX + DW - 1, y0 = DY, y1 = DY + DH - 1;
  const int32_t sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  const int32_t cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
  // The outermost pixel of each corner is left as it is, and its three neighbours get half
  // strength. At the top left these are (0,1), (1,0) and (1,1).
  for (int k = 0; k < 4; ++k) {
    half(cx[k], cy[k] + sy[k]);
    half(cx[k] + sx[k], cy[k]);
    half(cx[k] + sx[k], cy[k] + sy[k]);
  }
  return true;
}

// ---- lines -------------------------------------------------------------------

bool TMemoryGraphic::DrawLine(TPointSingle Pos0, TPointSingle Pos1, TColor32 C, TBlendProc BlendRGB,
                              TBlendProc BlendA) {
  if (!Prepared()) return false;
  const int32_t L = int32_t(std::floor(std::min(Pos0.x, Pos1.x))),
                T = int32_t(std::floor(std::min(Pos0.y, Pos1.y)));
  const int32_t R = int32_t(std::ceil(std::max(Pos0.x, Pos1.x))),
                B = int32_t(std::ceil(std::max(Pos0.y, Pos1.y)));
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(L, T, R - L, B - T, DX, DY, DW, DH)) {
    // A horizontal or vertical line has an empty box in one direction; it is still
    // drawn when it lies in the image and is longer than a pixel the other way.
    const bool flatX = R == L && B - T > 1, flatY = B == T && R - L > 1;
    if (!(flatX || flatY) || L < 0 || T < 0 || R > FWidth || B > FHeight) return false;
    DX = L, DY = T, DW = R - L, DH = B - T;
  }
  auto clampTo = [](float v, int32_t lo, int32_t len) { return std::clamp(v, float(lo), float(lo + len)); };
  TPointSingle p0{clampTo(Pos0.x, DX, DW), clampTo(Pos0.y, DY, DH)};
  TPointSingle p1{clampTo(Pos1.x, DX, DW), clampTo(Pos1.y, DY, DH)};
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  // Stepping along the longer direction leaves no gaps; on a tie the line steps in y.
  const bool majorX = std::fabs(dx) > std::fabs(dy);
  // Walk along the major axis from the smaller end; the minor coordinate in 16.16.
  auto major = [&](const TPointSingle& p) { return majorX ? p.x : p.y; };
  auto minor = [&](const TPointSingle& p) { return majorX ? p.y : p.x; };
  if (major(p1) < major(p0)) std::swap(p0, p1);
  const int32_t i0 = int32_t(major(p0) + 0.5f), i1 = int32_t(major(p1) + 0.5f);
  const float dMajor = major(p1) - major(p0);
  const float slope = dMajor == 0 ? 0 : (minor(p1) - minor(p0)) / dMajor;
  int64_t fix = int64_t(minor(p0) * 65536 + 0.5f);
  // How far the minor coordinate moves for each major step, in units of 1/65536: a slope of 0.5
  // gives 32768.
  const int64_t step = int64_t(slope * 65536 + 0.5f);
  const float alpha = float(byteOf(C, 3));
  auto put = [&](int32_t m, int32_t n, float w) {
    const int32_t x = majorX ? m : n, y = majorX ? n : m;
    // The second pixel of a pair can fall just past the last row or column, so each write is
    // checked.
    if (!Contains(x, y) || w <= 0) return;
    TColor32& p = *Seek(x, y);
    TColor32 q = p;
    for (int k = 0; k < 3; ++k) q = withByte(q, k, BlendRGB(byteOf(q, k), byteOf(C, k), w));
    p = withByte(q, 3, BlendA(byteOf(q, 3), byteOf(C, 3), w));
  };
  for (int32_t i = i0; i <= i1; ++i, fix += step) {
    const int32_t n = int32_t(fix >> 16);
    const int32_t f = int32_t(fix & 0xFFFF);
    // The fraction splits the strength between two neighbours. With f = 16384 the nearer pixel
    // gets 49151 and the next 16384, about three quarters and one quarter.
    int32_t w0 = 65535 - f, w1 = f;
    if (i == i1) w0 = (f >> 2) ^ 16383, w1 = f >> 2;  // the end point at about a quarter
    // 16711425 is 65535 * 255, which brings the weight and the colour's alpha into the range 0 to
    // 1 in one division.
    put(i, n, float(w0) * alpha / 16711425.0f);
    put(i, n + 1, float(w1) * alpha / 16711425.0f);
  }
  return true;
}

// Stops at the first segment that fails, leaving the earlier ones drawn. Null or fewer than two
// points gives false.
bool TMemoryGraphic::DrawPolyLine(const TPointSingle* Pos, int32_t Count, TColor32 C, TBlendProc BlendRGB,
                                  TBlendProc BlendA) {
  bool ok = false;
  for (int32_t i = 0; Pos && i + 1 < Count; ++i) {
    ok = DrawLine(Pos[i], Pos[i + 1], C, BlendRGB, BlendA);
    if (!ok) break;
  }
  return ok;
}

}  // namespace zv
