// The anti-aliased shapes and colour fields of TMemoryGraphic. Every shape computes a
// coverage per pixel from a distance or a linear edge function and paints through the
// common blending rule, so all edges fade over about one pixel.
#include <algorithm>
#include <cmath>

#include "ui/MemoryGraphic.h"

namespace zv {

namespace {
// Paints discs, rings, ellipses, triangles and hue, saturation or value gradients straight into
// the image's pixels. A method first has CalcDrawRect clip its bounding box, then walks the
// visible pixels and turns each position into a rate for the blend callbacks. Shapes given by
// centre and radius keep their geometry when partly outside, whereas those given by a rectangle or
// by position and diameter are fitted to the visible part. The gradient methods pack their inputs
// into a small struct on the stack and share fillField and fillFieldDisc, which call back for the
// colour at a position and blend the bytes themselves.
constexpr float kTwoPi = 6.28318530717958647692f;

float dist(float x, float y) {
  return std::sqrt(x * x + y * y);
}

// The square of the position-and-diameter discs: its clipped top-left and side.
struct DiscBox {
  int32_t DX, DY, s;
  float b;
};
}  // namespace

// The coverage is Radius + 1 minus the distance to the centre: 1 on the radius itself and 0 one
// pixel further out. With Radius 4, a pixel at distance 4.5 gets 0.5. Values below 0 and above 1
// are handed on as they are, so PaintPixel has to cope with both.
bool TMemoryGraphic::FillCircle(TPointSingle Center, float Radius, TColor32 C, TBlendProc BlendRGB,
                                TBlendProc BlendA) {
  // The two extra pixels leave room for the fade outside the radius and for the rounding down of
  // the start position.
  const int32_t side = int32_t(std::ceil(2 * Radius)) + 2;
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(int32_t(std::floor(Center.x - Radius - 0.5f)),
                    int32_t(std::floor(Center.y - Radius - 0.5f)), side, side, DX, DY, DW, DH))
    return false;
  for (int32_t y = DY; y < DY + DH; ++y) {
    TColor32* p = Seek(0, y);
    for (int32_t x = DX; x < DX + DW; ++x)
      PaintPixel(p[x], C, Radius - dist(float(x) - Center.x, float(y) - Center.y) + 1, BlendRGB, BlendA);
  }
  return true;
}

// Passing the diameter as edge width makes the inner radius in DrawCircle zero or negative, which
// selects its solid branch. For diameter 9 the outer radius is 4 and the inner one 4 - 9 = -5.
bool TMemoryGraphic::FillCircle(TPoint Pos, int32_t Diameter, TColor32 C, TBlendProc BlendRGB,
                                TBlendProc BlendA) {
  return DrawCircle(Pos, Diameter, Diameter, C, BlendRGB, BlendA);
}

// Draws a ring between outer radius b and inner radius q, both fading over one pixel. With side 21
// and EdgeWidth 2, b is 10 and q is 8: distance 8.5 gives 0.5 on the inner fade, 9.5 is fully
// covered, and 10.5 gives 0.5 on the outer fade.
bool TMemoryGraphic::DrawCircle(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, TColor32 C,
                                TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(Pos.x, Pos.y, Diameter, Diameter, DX, DY, DW, DH)) return false;
  // The side comes from the clipped box, so a circle that is partly outside the image becomes a
  // smaller whole circle instead of being cut.
  const int32_t s = std::min(DW, DH);
  // Pixel indices run from 0 to s - 1, so their middle is (s - 1) / 2: 4 for side 9, and 4.5,
  // between two pixels, for side 10.
  const float b = float(s - 1) / 2;
  const float q = b - float(EdgeWidth);
  for (int32_t j = 0; j < s; ++j) {
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < s; ++i) {
      const float d = dist(float(i) - b, float(j) - b);
      // Coverage by the outer edge alone: above 1 inside the radius, 1 on it, 0 one pixel beyond.
      const float o = b - d + 1;
      float c;
      if (q <= 0) {
        c = o;  // the ring is thicker than the radius: a disc
      } else if (d < q) {
        // The hollow inside: jump to the mirror column of this pixel about the centre.
        const int32_t mirror = int32_t(std::ceil(2 * b - float(i)));
        // The loop's own increment lands on the mirror column, hence the minus one. In the middle
        // row of side 21 with q 8, column 3 jumps to 17; the columns between are nearer the centre
        // and so also hollow. Without the test, the centre and right-hand columns would step back
        // and the loop would not end.
        if (mirror > i) i = mirror - 1;
        continue;
      } else if (d - q > 1) {
        c = o;
      } else if (o > 1) {
        // Still inside the outer radius but within one pixel of the inner one, so only the inner
        // fade counts.
        c = d - q;
      } else {
        // Both fades meet here, which takes a ring no thicker than one pixel. Their product keeps
        // such a pixel from being counted as covered by either edge alone.
        c = o >= 0 ? (d - q) * o : 0;
      }
      PaintPixel(p[i], C, c, BlendRGB, BlendA);
    }
  }
  return true;
}

namespace {
// The two foci of an ellipse whose long radius L lies along the angle.
struct Foci {
  float x1, y1, x2, y2, L, M;
  // The larger radius always lies along the angle, whichever of rx and ry it is: 5 and 3 give the
  // same ellipse as 3 and 5, with foci 4 from the centre. The short radius must be above zero
  // before coverage is called, because that divides by M.
  Foci(TPointSingle c, float rx, float ry, float radian) {
    L = std::max(rx, ry);
    M = std::min(rx, ry);
    const float f = std::sqrt(std::max(0.0f, L * L - M * M));
    const float ox = f * std::cos(radian), oy = f * std::sin(radian);
    x1 = c.x + ox, y1 = c.y + oy, x2 = c.x - ox, y2 = c.y - oy;
  }
  // At least 1 inside, falling to 0 about a pixel outside.
  float coverage(float x, float y) const {
    // On the outline the two focal distances add up to 2L, so the bracket is 0 there and the
    // coverage 1. The factor L / (2M) makes the fall one per pixel at the ends of the short axis;
    // at the ends of the long axis it is L / M times steeper.
    return (2 * L - dist(x - x1, y - y1) - dist(x - x2, y - y2)) * L / (2 * M) + 1;
  }
};
}  // namespace

bool TMemoryGraphic::FillEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C,
                                 TBlendProc BlendRGB, TBlendProc BlendA) {
  // Radii are raised to at least 1, which keeps the division by the short radius valid and lets a
  // zero radius still leave a small mark.
  const Foci e(Center, std::max(Radius.x, 1.0f), std::max(Radius.y, 1.0f), Radian);
  // The box is a square around the long radius, because a turned ellipse can reach that far in
  // either direction.
  const int32_t side = int32_t(std::ceil(2 * e.L + 2));
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(int32_t(std::floor(Center.x - e.L - 0.5f)), int32_t(std::floor(Center.y - e.L - 0.5f)),
                    side, side, DX, DY, DW, DH))
    return false;
  for (int32_t y = DY; y < DY + DH; ++y)
    for (int32_t x = DX; x < DX + DW; ++x)
      PaintPixel(*Seek(x, y), C, e.coverage(float(x), float(y)), BlendRGB, BlendA);
  return true;
}

// Fills an ellipse in ACol2 with a core in ACol1 whose radii are MinRad times the outer ones. The
// core has its own one-pixel fade, computed from a second pair of foci at the same angle.
bool TMemoryGraphic::FillEllipse(TPointSingle Center, TPointSingle Radius, float MinRad, float Radian,
                                 TColor32 ACol1, TColor32 ACol2, TBlendProc BlendRGB, TBlendProc BlendA) {
  if (MinRad >= 1) return FillEllipse(Center, Radius, Radian, ACol1, BlendRGB, BlendA);
  const float L = std::max(Radius.x, Radius.y), M = std::min(Radius.x, Radius.y);
  // A core this small would not show, and its short radius is a divisor in the inner coverage, so
  // the whole ellipse takes the outer colour.
  if (MinRad * M < 1.0f / 255) return FillEllipse(Center, Radius, Radian, ACol2, BlendRGB, BlendA);
  const Foci outer(Center, Radius.x, Radius.y, Radian);
  const Foci inner(Center, MinRad * L, MinRad * M, Radian);
  const int32_t side = int32_t(std::ceil(2 * L + 2));
  int32_t DX, DY, DW, DH;
  if (M <= 0 || !CalcDrawRect(int32_t(std::floor(Center.x - L - 0.5f)),
                              int32_t(std::floor(Center.y - L - 0.5f)), side, side, DX, DY, DW, DH))
    return false;
  for (int32_t y = DY; y < DY + DH; ++y)
    for (int32_t x = DX; x < DX + DW; ++x) {
      const float c = outer.coverage(float(x), float(y));
      if (c <= 0) continue;
      const float m = inner.coverage(float(x), float(y));
      TColor32 col = ACol2;
      if (m >= 1) {
        col = ACol1;
      } else if (m > 0) {
        col = 0;
        // On the rim of the core the caller's callbacks first mix ACol2 toward ACol1 at rate m,
        // and PaintPixel then applies them again to put the result on the image. They therefore
        // act twice on these pixels.
        for (int k = 0; k < 3; ++k)
          col |= uint32_t(BlendRGB(uint8_t(ACol2 >> (8 * k)), uint8_t(ACol1 >> (8 * k)), m)) << (8 * k);
        col |= uint32_t(BlendA(uint8_t(ACol2 >> 24), uint8_t(ACol1 >> 24), m)) << 24;
      }
      PaintPixel(*Seek(x, y), col, c, BlendRGB, BlendA);
    }
  return true;
}

// Fades linearly from full colour at the centre to nothing on the outline, so no separate edge
// smoothing is needed.
bool TMemoryGraphic::GradientEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C,
                                     TBlendProc BlendRGB, TBlendProc BlendA) {
  const float L = std::max(Radius.x, Radius.y), M = std::min(Radius.x, Radius.y);
  if (L <= 0 || M <= 0) return false;
  const int32_t side = int32_t(std::ceil(2 * L)) + 2;
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(int32_t(std::floor(Center.x - L - 0.5f)), int32_t(std::floor(Center.y - L - 0.5f)), side,
                    side, DX, DY, DW, DH))
    return false;
  const float cs = std::cos(-Radian), sn = std::sin(-Radian);
  for (int32_t y = DY; y < DY + DH; ++y)
    for (int32_t x = DX; x < DX + DW; ++x) {
      const float ox = Center.x - float(x), oy = Center.y - float(y);
      // Turns the offset back by the angle, so u runs along the long axis and w across it.
      // Stretching w by L / M makes the ellipse a circle of radius L: with radii 10 and 5, a pixel
      // 2.5 away on the short axis has w = 5 and gets rate 0.5.
      const float u = ox * cs - oy * sn, w = (ox * sn + oy * cs) * L / M;
      PaintPixel(*Seek(x, y), C, std::min(1.0f, (L - dist(u, w)) / L), BlendRGB, BlendA);
    }
  return true;
}

// Unlike the plain gradient, this one keeps a solid outline with its own edge fade and multiplies
// it by a density looked up in Map. The map's value on the outline need not be zero.
bool TMemoryGraphic::GradientEllipse(TPointSingle Center, TPointSingle Radius, float Radian, TColor32 C,
                                     TMapProc Map, float AFlat, float AAdd, TBlendProc BlendRGB,
                                     TBlendProc BlendA) {
  if (Radius.x <= 0 || Radius.y <= 0) return false;
  const Foci e(Center, Radius.x, Radius.y, Radian);
  const int32_t side = int32_t(std::ceil(2 * e.L + 2));
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(int32_t(std::floor(Center.x - e.L - 0.5f)), int32_t(std::floor(Center.y - e.L - 0.5f)),
                    side, side, DX, DY, DW, DH))
    return false;
  const float cs = std::cos(-Radian), sn = std::sin(-Radian);
  for (int32_t y = DY; y < DY + DH; ++y)
    for (int32_t x = DX; x < DX + DW; ++x) {
      const float edge = std::min(1.0f, e.coverage(float(x), float(y)));
      if (edge <= 0) continue;
      float c = edge;
      // Once either AFlat or AAdd reaches 1 the map is left out, and the ellipse is filled evenly
      // up to its edge.
      if (AFlat < 1 && AAdd < 1) {
        const float ox = float(x) - Center.x, oy = float(y) - Center.y;
        const float u = ox * cs - oy * sn, w = ox * sn + oy * cs;
        // The position is 0 at the centre and is measured against radii two pixels larger, so it
        // stays below 1 through to the outline. With L 10 and M 4, the long end gives 10 / 12 and
        // the short end 4 / 6.
        const float t = dist(u, w * (e.L + 2) / (e.M + 2)) / (e.L + 2);
        c = edge * AirMapDensity(Map, t, AFlat, AAdd);
      }
      PaintPixel(*Seek(x, y), C, c, BlendRGB, BlendA);
    }
  return true;
}

// The apex lies on the side the direction names last: right for adLeftRight, bottom for
// adTopBottom. In the loops, a counts pixels from the apex and s counts rows or columns inward
// from the nearer side, so one coverage serves both mirrored halves.
bool TMemoryGraphic::FillIsoscelesTriangle(const TRect& R, TColor32 C, TAppearanceDirection Direction,
                                           TBlendProc BlendRGB, TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  if (Direction == adLeftRight || Direction == adRightLeft) {
    const float h = float(DH) / 2;
    const int32_t g = DH / 2;
    auto row = [&](int32_t y, int32_t s) {
      for (int32_t a = DW - 1; a >= 0; --a) {
        // Coverage is 0.5 on the slanted edge, reaching 1 one pixel inside and 0 one pixel
        // outside. The distance is taken vertically for flat edges and horizontally for steep
        // ones, where it is closer to the true distance. For a 10 by 10 box the outermost row
        // gives 0.625, 0.375 and 0.125 from the base, then turns negative.
        const float c = g < DW
                            ? ((h / float(DW)) * float(2 * a + 1) + float(2 * s + 1) + 2 - float(DH)) / 4
                            : (float(2 * a + 1) + (float(DW) / h) * float(2 * s + 1) + 2 - 2 * float(DW)) / 4;
        // Coverage only falls toward the apex, so the rest of the row is empty.
        if (c <= 0) break;
        const int32_t x = Direction == adLeftRight ? DX + DW - 1 - a : DX + a;
        PaintPixel(*Seek(x, y), C, c, BlendRGB, BlendA);
      }
    };
    for (int32_t s = 0; s < g; ++s) {
      row(DY + s, s);
      row(DY + DH - 1 - s, s);
    }
    // The middle row of an odd height is its own mirror image; painting it once keeps a
    // translucent colour from being blended twice.
    if (DH % 2) row(DY + g, g);
  } else {
    const float h = float(DW) / 2;
    const int32_t g = DW / 2;
    for (int32_t a = 0; a < DH; ++a) {
      const int32_t y = Direction == adTopBottom ? DY + DH - 1 - a : DY + a;
      auto cov = [&](int32_t s) {
        return DH < g ? ((float(DH) / h) * float(2 * s + 1) + float(2 * a + 1) + 2 - 2 * float(DH)) / 4
                      : (float(2 * s + 1) + (h / float(DH)) * float(2 * a + 1) + 2 - float(DW)) / 4;
      };
      // The middle column is painted singly for the same reason, then the pairs go outward until
      // the coverage runs out.
      if (DW % 2) PaintPixel(*Seek(DX + g, y), C, cov(g), BlendRGB, BlendA);
      for (int32_t s = g - 1; s >= 0; --s) {
        const float c = cov(s);
        if (c <= 0) break;
        PaintPixel(*Seek(DX + s, y), C, c, BlendRGB, BlendA);
        PaintPixel(*Seek(DX + DW - 1 - s, y), C, c, BlendRGB, BlendA);
      }
    }
  }
  return true;
}

bool TMemoryGraphic::FillIsoscelesTriangle(const TRect& R, TColor32 C0, TColor32 C1, TColor32 C2,
                                           TAppearanceDirection Direction, TBlendProc BlendRGB,
                                           TBlendProc BlendA) {
  int32_t DX, DY, DW, DH;
  // Both sides must be at least 2, since the colour positions below divide by DW - 1 and DH - 1.
  if (!CalcDrawRect(R, DX, DY, DW, DH) || DW < 2 || DH < 2) return false;
  const TColor32 mid = LerpColor32(C0, C2, 0.5f);
  // Mixes from one colour toward another by a position, clamped at both ends.
  auto mix = [](TColor32 from, TColor32 to, float pos) {
    return pos <= 0 ? from : (pos >= 1 ? to : LerpColor32(from, to, pos));
  };
  if (Direction == adLeftRight || Direction == adRightLeft) {
    const float h = float(DH) / 2;
    const int32_t g = DH / 2;
    auto row = [&](int32_t y, int32_t s, TColor32 base, TColor32 edge, bool middle) {
      for (int32_t a = DW - 1; a >= 0; --a) {
        const float c = g < DW
                            ? ((h / float(DW)) * float(2 * a + 1) + float(2 * s + 1) + 2 - float(DH)) / 4
                            : (float(2 * a + 1) + (float(DW) / h) * float(2 * s + 1) + 2 - 2 * float(DW)) / 4;
        if (c <= 0) break;
        const int32_t k = DW - 1 - a;  // places from the base
        // A row at distance s from the side is about (DW - 1) * s / h long, and pos is the share
        // of that length already passed. For a 10 by 10 box and s = 2 the length is 3.6, so k = 3
        // gives 0.83 and later pixels clamp to the edge colour. Row 0 has no length and keeps its
        // base colour.
        const float pos =
            middle ? float(k) / float(DW - 1) : (s == 0 ? 0 : float(k) * h / (float(DW - 1) * float(s)));
        const int32_t x = Direction == adLeftRight ? DX + k : DX + DW - 1 - k;
        PaintPixel(*Seek(x, y), mix(base, edge, pos), c, BlendRGB, BlendA);
      }
    };
    for (int32_t s = 0; s < g; ++s) {
      const float u = float(2 * s) / float(DH - 1);
      // The first colour lies on the base, halfway to the other corner by the middle row; the
      // second lies on the slanted edge, on its way to the apex. The mirrored row swaps C0 and C2.
      row(DY + s, s, LerpColor32(C0, C2, u / 2), LerpColor32(C0, C1, u), false);
      row(DY + DH - 1 - s, s, LerpColor32(C2, C0, u / 2), LerpColor32(C2, C1, u), false);
    }
    if (DH % 2) row(DY + g, g, mid, C1, true);
    return true;
  }
  const float h = float(DW) / 2;
  const int32_t g = DW / 2;
  for (int32_t a = 0; a < DH; ++a) {
    const int32_t y = Direction == adTopBottom ? DY + DH - 1 - a : DY + a;
    const float u = float(a) / float(DH - 1);
    // Colours of this row at the left edge, right edge and axis; all three start from the apex
    // colour at a = 0.
    const TColor32 left = LerpColor32(C1, C0, u), right = LerpColor32(C1, C2, u),
                   axis = LerpColor32(C1, mid, u);
    auto cov = [&](int32_t s) {
      return DH < g ? ((float(DH) / h) * float(2 * s + 1) + float(2 * a + 1) + 2 - 2 * float(DH)) / 4
                    : (float(2 * s + 1) + (h / float(DH)) * float(2 * a + 1) + 2 - float(DW)) / 4;
    };
    if (DW % 2) PaintPixel(*Seek(DX + g, y), axis, cov(g), BlendRGB, BlendA);
    for (int32_t s = g - 1; s >= 0; --s) {
      const float c = cov(s);
      if (c <= 0) break;
      // Distance from the axis over the half-width of this row, h * a / DH. With DW and DH 10 and
      // a = 4 the half-width is 2, so s = 4 gives 0.5 and s = 3 gives 1. The apex row has no width
      // to divide by.
      const float pos = a == 0 ? 0 : (h - float(s)) * float(DH) / (h * float(a));
      PaintPixel(*Seek(DX + s, y), mix(axis, left, pos), c, BlendRGB, BlendA);
      PaintPixel(*Seek(DX + DW - 1 - s, y), mix(axis, right, pos), c, BlendRGB, BlendA);
    }
  }
  return true;
}

// ---- colour fields -------------------------------------------------------------

namespace {
// Inputs of fieldColour. A component that varies is overwritten there, so its value here does not
// matter; dirB is read only by the kinds that vary two components.
struct FieldArgs {
  float H, S, V;  // V is the lightness in the HLS model
  bool hsv;
  TAppearanceDirection dirA, dirB;
  int kind;  // which components vary, see fieldColour
};

// The HLS conversion takes lightness before saturation, so V and S change places between the two
// calls.
TColor32 colourOf(float H, float S, float V, bool hsv, uint8_t alpha) {
  uint8_t r, g, b;
  if (hsv)
    HSVToRGBBytes(H, S, V, r, g, b);
  else
    HLSToRGBBytes(H, V, S, r, g, b);
  return MakeColor32(b, g, r, alpha);
}
bool horizontal(TAppearanceDirection d) {
  return d == adLeftRight || d == adRightLeft;
}
bool reversed(TAppearanceDirection d) {
  return d == adRightLeft || d == adBottomTop;
}
// The pixel's index along a direction and the extent of the field that way.
void along(TAppearanceDirection d, int32_t i, int32_t j, int32_t DW, int32_t DH, int32_t& k, int32_t& n) {
  k = horizontal(d) ? i : j;
  n = horizontal(d) ? DW : DH;
}
float hueAlong(const FieldArgs& a, TAppearanceDirection d, int32_t i, int32_t j, int32_t DW, int32_t DH) {
  int32_t k, n;
  along(d, i, j, DW, DH, k, n);
  // Dividing by n rather than n - 1 leaves the last pixel one step short of a full turn, so the
  // starting hue is not repeated: 360 pixels run from 0 to 359 degrees past H. The sum is not
  // wrapped to one turn.
  const float step = kTwoPi / float(n);
  return a.H + float(k) * (reversed(d) ? -step : step);
}
float unitAlong(TAppearanceDirection d, int32_t i, int32_t j, int32_t DW, int32_t DH) {
  int32_t k, n;
  along(d, i, j, DW, DH, k, n);
  // A single pixel has no extent to divide by and takes the starting end of the range.
  if (n <= 1) return reversed(d) ? 1.0f : 0.0f;
  // Here both ends are reached: five pixels give 0, 0.25, 0.5, 0.75 and 1.
  const float t = float(k) / float(n - 1);
  return reversed(d) ? 1 - t : t;
}
TColor32 fieldColour(const void* ctx, int32_t i, int32_t j, int32_t DW, int32_t DH) {
  const FieldArgs& a = *static_cast<const FieldArgs*>(ctx);
  float H = a.H, S = a.S, V = a.V;
  switch (a.kind) {
    case 0:
      H = hueAlong(a, a.dirA, i, j, DW, DH);
      break;
    case 1:
      S = unitAlong(a.dirA, i, j, DW, DH);
      break;
    case 2:
      V = unitAlong(a.dirA, i, j, DW, DH);
      break;
    case 3:
      H = hueAlong(a, a.dirA, i, j, DW, DH), V = unitAlong(a.dirB, i, j, DW, DH);
      break;
    case 4:
      H = hueAlong(a, a.dirA, i, j, DW, DH), S = unitAlong(a.dirB, i, j, DW, DH);
      break;
    default:
      S = unitAlong(a.dirA, i, j, DW, DH), V = unitAlong(a.dirB, i, j, DW, DH);
      break;
  }
  return colourOf(H, S, V, a.hsv, 255);
}
struct DiscArgs {
  float H, S, V;
  bool hsv;
  int kind;  // 0 hue only, 1 saturation by radius, 2 value by radius
};
TColor32 discColour(const void* ctx, float angle, float radial) {
  const DiscArgs& a = *static_cast<const DiscArgs*>(ctx);
  const float H = a.H + angle;
  return colourOf(H, a.kind == 1 ? radial : a.S, a.kind == 2 ? radial : a.V, a.hsv, 255);
}
}  // namespace

// Fills the visible rectangle with the colours colourAt returns for positions relative to its
// corner. It receives the clipped size, so a gradient spans its full range even when part of R is
// outside. The ctx pointer is used only during the call, which lets callers pass a local struct.
bool TMemoryGraphic::fillField(const TRect& R, float D, TBlendProc BlendRGB, TBlendProc BlendA,
                               TColor32 (*colourAt)(const void*, int32_t, int32_t, int32_t, int32_t),
                               const void* ctx) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(R, DX, DY, DW, DH)) return false;
  // The density becomes the alpha byte, rounded to nearest: 0.5 gives 128. The alpha in the colour
  // from colourAt is dropped.
  const uint8_t alpha = uint8_t(std::clamp(D * 255 + 0.5f, 0.0f, 255.0f));
  const float rate = std::clamp(D, 0.0f, 1.0f);
  for (int32_t j = 0; j < DH; ++j) {
    TColor32* p = Seek(DX, DY + j);
    for (int32_t i = 0; i < DW; ++i) {
      const TColor32 col = colourAt(ctx, i, j, DW, DH);
      TColor32 q = p[i];
      TColor32 out = 0;
      for (int k = 0; k < 3; ++k)
        out |= uint32_t(BlendRGB(uint8_t(q >> (8 * k)), uint8_t(col >> (8 * k)), rate)) << (8 * k);
      // Density already sits in the alpha byte, so BlendA gets rate 1; using D again would count
      // it twice.
      p[i] = out | uint32_t(BlendA(uint8_t(q >> 24), alpha, 1)) << 24;
    }
  }
  return true;
}

// Disc or ring version of fillField, with the same edge fades as DrawCircle. EdgeWidth 0, or one
// at least as large as the radius, gives a full disc. A visible side below minSide draws nothing
// and returns false.
bool TMemoryGraphic::fillFieldDisc(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, int32_t minSide, float D,
                                   TBlendProc BlendRGB, TBlendProc BlendA,
                                   TColor32 (*colourAt)(const void*, float, float), const void* ctx) {
  int32_t DX, DY, DW, DH;
  if (!CalcDrawRect(Pos.x, Pos.y, Diameter, Diameter, DX, DY, DW, DH)) return false;
  const int32_t s = std::min(DW, DH);
  if (s < minSide) return false;
  const float b = float(s - 1) / 2;
  const float q = EdgeWidth > 0 ? b - float(EdgeWidth) : 0;
  const uint8_t alpha = uint8_t(std::clamp(D * 255 + 0.5f, 0.0f, 255.0f));
  const float density = std::clamp(D, 0.0f, 1.0f);
  for (int32_t j = 0; j < s; ++j)
    for (int32_t i = 0; i < s; ++i) {
      const float d = dist(float(i) - b, float(j) - b);
      const float o = b - d + 1;
      float c = o;
      if (q > 0) {
        if (d < q) continue;
        if (d - q <= 1) c = o > 1 ? d - q : (o >= 0 ? (d - q) * o : 0);
      }
      if (c <= 0) continue;
      // The angle is 0 straight up and grows clockwise, to a quarter turn at the right; the left
      // half is negative.
      const float angle = std::atan2(float(i) - float(s) / 2, float(s) / 2 - float(j));
      // Pixels in the outer fade lie beyond b, so the ratio is clamped to 1; a disc of one pixel
      // has b = 0 and takes 0.
      const float radial = b > 0 ? std::clamp(d / b, 0.0f, 1.0f) : 0;
      const TColor32 col = colourAt(ctx, angle, radial);
      // The density stands where the colour's alpha would.
      TColor32& px = *Seek(DX + i, DY + j);
      const float rate = c >= 1 ? density : c * density;
      TColor32 out = 0;
      for (int k = 0; k < 3; ++k)
        out |= uint32_t(BlendRGB(uint8_t(px >> (8 * k)), uint8_t(col >> (8 * k)), rate)) << (8 * k);
      // The colour bytes use coverage times density, while alpha moves toward the density byte by
      // coverage alone, so density enters each byte once.
      px = out | uint32_t(BlendA(uint8_t(px >> 24), alpha, std::min(c, 1.0f))) << 24;
    }
  return true;
}

bool TMemoryGraphic::FillHueRectangle(const TRect& R, float H, float S, float V, float D,
                                      TAppearanceDirection Dir, TBlendProc BlendRGB, TBlendProc BlendA,
                                      bool HSV) {
  // With one varying component the direction is passed twice to fill both members; the last number
  // picks the case in fieldColour.
  const FieldArgs a{H, S, V, HSV, Dir, Dir, 0};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillSaturationRectangle(const TRect& R, float H, float V, float D,
                                             TAppearanceDirection Dir, TBlendProc BlendRGB, TBlendProc BlendA,
                                             bool HSV) {
  const FieldArgs a{H, 0, V, HSV, Dir, Dir, 1};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillValueRectangle(const TRect& R, float H, float S, float D, TAppearanceDirection Dir,
                                        TBlendProc BlendRGB, TBlendProc BlendA, bool HSV) {
  const FieldArgs a{H, S, 0, HSV, Dir, Dir, 2};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillHueValueRectangle(const TRect& R, float H, float S, float D,
                                           TAppearanceDirection DirH, TAppearanceDirection DirV,
                                           TBlendProc BlendRGB, TBlendProc BlendA, bool HSV) {
  const FieldArgs a{H, S, 0, HSV, DirH, DirV, 3};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillHueSaturationRectangle(const TRect& R, float H, float V, float D,
                                                TAppearanceDirection DirH, TAppearanceDirection DirS,
                                                TBlendProc BlendRGB, TBlendProc BlendA, bool HSV) {
  const FieldArgs a{H, 0, V, HSV, DirH, DirS, 4};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillSaturationValueRectangle(const TRect& R, float H, float D, TAppearanceDirection DirS,
                                                  TAppearanceDirection DirV, TBlendProc BlendRGB,
                                                  TBlendProc BlendA, bool HSV) {
  // S and V are both replaced for each pixel, so only the hue comes from the caller.
  const FieldArgs a{H, 0, 0, HSV, DirS, DirV, 5};
  return fillField(R, D, BlendRGB, BlendA, fieldColour, &a);
}
bool TMemoryGraphic::FillHueCircle(TPoint Pos, int32_t Diameter, float H, float S, float V, float D,
                                   TBlendProc BlendRGB, TBlendProc BlendA, bool HSV) {
  const DiscArgs a{H, S, V, HSV, 0};
  // Edge width 0 asks fillFieldDisc for the full disc.
  return fillFieldDisc(Pos, Diameter, 0, 1, D, BlendRGB, BlendA, discColour, &a);
}
bool TMemoryGraphic::DrawHueCircle(TPoint Pos, int32_t Diameter, int32_t EdgeWidth, float H, float S, float V,
                                   float D, TBlendProc BlendRGB, TBlendProc BlendA, bool HSV) {
  const DiscArgs a{H, S, V, HSV, 0};
  // The edge width is raised to at least 1, because 0 would turn the ring into a full disc.
  return fillFieldDisc(Pos, Diameter, std::max(EdgeWidth, 1), 1, D, BlendRGB, BlendA, discColour, &a);
}

}  // namespace zv
