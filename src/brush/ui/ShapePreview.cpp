/*
 * Draws a brush's tip, its air map profile and its icons straight into TMemoryGraphic images that
 * the caller owns. A soft tip with a picture takes two passes: the image class paints a fall-off
 * ellipse, then the picture, transformed into a byte buffer of the target's size, decides per
 * pixel how much of it is blended away. A hard-edged one skips the ellipse and is stamped
 * directly. MakeNibIcons runs the same scheme for a nib, on two images at once. Failure is
 * reported as false, and the image may by then be cleared or partly drawn.
 */
#include "brush/ui/ShapePreview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "brush/penObjects.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "ui/Appearance.h"

namespace zv {
namespace brushui {

namespace {

constexpr float kPi = 3.14159265358979f;

// Leaves the destination byte as it is; the ellipse calls take it as their second blend, after the
// one for colour.
uint8_t BlendNothing(uint8_t BG, uint8_t, float) {
  return BG;
}

// Byte 0 is the lowest: for 0xFF112233, i = 0, 1 and 2 give 0x33, 0x22 and 0x11.
uint8_t byteOf(TColor32 c, int i) {
  return uint8_t(c >> (8 * i));
}

// Moves the three colour bytes of a pixel toward target by weight and makes it opaque.
void blendPixel(TColor32& px, TColor32 target, float weight, TBlendProc blend) {
  TColor32 out = 0xFF000000u;
  for (int i = 0; i < 3; ++i) out |= uint32_t(blend(byteOf(px, i), byteOf(target, i), weight)) << (8 * i);
  px = out;
}

}  // namespace

bool DrawAirMapCurve(TMemoryGraphic& image, const TRect& r, TPaintAirMap map, float flat, float add,
                     TColor32 colour) {
  if (!image.Prepared()) return false;
  const int32_t W = r.Right - r.Left, H = r.Bottom - r.Top;
  if (r.Left < 0 || r.Top < 0 || r.Right > image.Width() || r.Bottom > image.Height() || W < 1 || H < 1)
    return false;
  std::vector<uint8_t> heights;  // per sample column, how many of the 4H samples from the bottom are set
  try {
    heights.resize(size_t(4) * size_t(W));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const TAirMapCurve curve = GetAirMapCurve(map);
  const int32_t cols = 4 * W;
  std::vector<int32_t> filled(size_t(cols), 0);
  for (int32_t i = 0; i < cols; ++i) {
    // g counts sample columns from the nearer edge, so t is 1 at both edges and 0 in the middle.
    // With W = 2 there are 8 columns: i = 0 and i = 7 give t = 1, i = 4 gives t = 0.
    const int32_t g = i <= 2 * W ? i : std::max(0, cols - i - 1);
    const float t = std::max(0.0f, 1.0f - float(g) * (1.0f / float(2 * W)));
    const float d = AirMapDensity(curve, t, flat, add);
    // The height is in quarter pixels, rounded to the nearest: H = 10 and a density of 0.55 give
    // 22 of 40.
    filled[size_t(i)] = int32_t(std::trunc(float(4 * H) * d + 0.5f));
  }
  for (int32_t y = 0; y < H; ++y) {
    TColor32* row = image.Seek(r.Left, r.Bottom - 1 - y);  // rows count from the bottom
    for (int32_t x = 0; x < W; ++x) {
      // Counts the set samples among the pixel's 16. A column filled to 22 adds 4 in rows 0 to 4,
      // 2 in row 5 and 0 above; four such columns give row 5 a weight of 8 / 16 = 0.5.
      int32_t set = 0;
      for (int32_t sx = 4 * x; sx < 4 * x + 4; ++sx)
        set += std::clamp(filled[size_t(sx)] - 4 * y, 0, 4);
      blendPixel(row[x], colour, float(set) / 16.0f, BlendLinear);
    }
  }
  return true;
}

bool DrawShapeImage(TMemoryGraphic& image, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight,
                    bool AGradient, float AScale) {
  image.Clear();
  if (!image.Prepared()) return false;
  const TBlendProc colourProc = p.Digitize ? BlendReplace : BlendLinear;
  const float a = p.Rotation * kPi / 180.0f;
  // Pixel centres lie on whole numbers, hence the half taken off: a width of 9 gives 4, the middle
  // pixel, and a width of 8 gives 3.5, between pixels 3 and 4.
  const TPointSingle c{float(image.Width()) / 2 - 0.5f, float(image.Height()) / 2 - 0.5f};
  const TAirMapCurve curve = GetAirMapCurve(p.AirMap);
  if (!p.UseShapeImage) {
    const float rx = AScale * p.Radius, ry = rx * p.Aspect;
    // The gradient form uses neither ALight nor MinRadius; they count only for the filled ellipse
    // below.
    if (AGradient) return image.GradientEllipse(c, {rx, ry}, a, AHeavy, curve, p.Flat, p.Add, colourProc, BlendNothing);
    return image.FillEllipse(c, {rx, ry}, p.MinRadius, a, AHeavy, ALight, colourProc, BlendNothing);
  }
  const int32_t W = p.ShapeImageW, H = p.ShapeImageH;
  if (!p.Digitize) {
    // The root of 2 makes the ellipse pass through the corners of the scaled picture rectangle, so
    // the picture lies wholly inside it and no corner lacks colour to be cut from.
    const float k = std::sqrt(2.0f) * AScale * p.ShapeImageScale;
    if (!image.GradientEllipse(c, {k * float(W) / 2, k * float(H) / 2 * p.Aspect}, a, AHeavy, curve, p.Flat, p.Add,
                               BlendLinear, BlendNothing))
      return false;
  }
  if (!p.ShapeImage || W <= 0 || H <= 0) return false;
  const int32_t iw = image.Width(), ih = image.Height();
  std::vector<uint8_t> buf;
  try {
    buf.resize(size_t(iw) * size_t(ih));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float s = AScale * p.ShapeImageScale;
  transformByteImage(buf.data(), p.ShapeImage, sSize{iw, ih}, sSize{W, H}, float(W / 2), float(H / 2), -a, s,
                     s * p.Aspect, 0);
  const TColor32 target = p.Digitize ? AHeavy : image.Color();
  for (int32_t y = 0; y < ih; ++y) {
    TColor32* row = image.Seek(0, y);
    const uint8_t* b = buf.data() + size_t(y) * size_t(iw);
    for (int32_t x = 0; x < iw; ++x) {
      // High bytes are ink here. A hard tip weighs AHeavy by the byte, while a soft one weighs the
      // ground colour by its complement: 255 keeps the ellipse and 0 restores the ground.
      const float w = p.Digitize ? float(b[x]) / 255.0f : float(255 - b[x]) / 255.0f;
      // Pixels of weight 0 are left out, so the replacing blend of a hard tip touches only what
      // the picture covers.
      if (w > 0) blendPixel(row[x], target, w, colourProc);
    }
  }
  return true;
}

bool DrawShape(const TPaintParam& set, TMemoryGraphic& image, TColor32 AHeavy, TColor32 ALight, bool AGradient,
               float AScale) {
  return DrawShapeImage(image, GetShapeImageParam(set), AHeavy, ALight, AGradient, AScale);
}

bool DrawIcon(const TPaintParam& set, TMemoryGraphic& image, const TRect& rect) {
  const int32_t W = rect.Right - rect.Left, H = rect.Bottom - rect.Top;
  if (W < 1 || H < 1) return false;
  const TMTC* icon = set.IconImage();
  if (!icon) return false;
  TMTC tmp(W, H);
  if (!tmp.isEnable() || !fitImageInto(tmp, *icon, false, 0)) return false;
  // The fitted rows are packed without gaps, 4 bytes a pixel, which is the W x H source that Copy
  // is told to expect.
  std::vector<TColor32> px(size_t(W) * size_t(H));
  for (int32_t y = 0; y < H; ++y)
    std::memcpy(px.data() + size_t(y) * size_t(W), tmp.seek(0, y), size_t(W) * 4);
  const bool ok = image.Copy(rect.Left, rect.Top, W, H, px.data(), 0, 0, W, H);
  // This runs even when the copy failed; the result returned is the copy's alone.
  image.FillRectangle(rect, image.Color(), BlendKeep, BlendReplace);
  return ok;
}

TNibIconColors ThemeNibIconColors() {
  return {WithAlpha(Theme3DFace, 255), WithAlpha(ThemeWindow, 255), WithAlpha(ThemeWindowText, 255)};
}

bool MakeNibIcons(CPenShapeObj& nib, int32_t w, int32_t h, TMemoryGraphic& normal, TMemoryGraphic& selected,
                  const TNibIconColors& col) {
  normal.SetColor(col.face);
  selected.SetColor(col.window);
  if (!normal.SetSize(w, h) || !selected.SetSize(w, h)) return false;
  normal.Clear();
  selected.Clear();
  // Leaves a margin around the tip: a 32 x 32 icon gives 14.5. A shorter side of 4 gives 0.5 and
  // is refused, so 5 is the smallest that works.
  const float r = float(std::min(w, h)) / 2 - 1.5f;
  if (r < 1) return false;
  const float real = nib.RealRadius();
  // Large nibs shrink to the margin and small ones keep their real size: with r = 14.5, a radius
  // of 29 gives 0.5 and a radius of 10 gives 1.
  const float k = real > r ? r / real : 1.0f;
  const SPenParam& pp = nib.getPenParam();
  const SGradeMapParam& g = nib.getGradeMap();
  // The angle is stored in tenths of a degree and the rates in thousandths: 450 is 45 degrees, a
  // flatRate of 500 is 0.5.
  const float a = float(pp.degree) / 10.0f * kPi / 180.0f;
  const float aspect = float(pp.flatRate) / 1000.0f;
  const TPointSingle c{float(w) / 2 - 0.5f, float(h) / 2 - 0.5f};
  const TAirMapCurve curve = GetAirMapCurve(GradeMapToPaintAirMap(g.mapType));
  const float flat = float(g.flatRate) / 1000.0f, add = float(g.addRate) / 1000.0f;
  auto ellipses = [&](TPointSingle radius) {
    return normal.GradientEllipse(c, radius, a, col.text, curve, flat, add, BlendLinear, BlendNothing) &&
           selected.GradientEllipse(c, radius, a, col.text, curve, flat, add, BlendLinear, BlendNothing);
  };
  if (!nib.hasImage()) return ellipses({real * k, real * k * aspect});
  const TChannel* pic = nib.Image();
  const float zoom = nib.getImageScale(), root2 = std::sqrt(2.0f);
  if (!nib.isAntiOff() &&
      !ellipses({float(pic->width()) / 2 * zoom * k * root2, float(pic->height()) / 2 * zoom * k * aspect * root2}))
    return false;
  // The smallest copy of the ripmap that is still at least as large as the icon.
  const TChannel* src = pic;
  if (nib.HasRipmap() && nib.ImageRipmap()) {
    const auto& cols = nib.ImageRipmap()->columns;
    const size_t m = std::min(cols.size(), cols.empty() ? 0 : cols[0].size());
    for (size_t i = 1; i <= m; ++i) {
      if (i >= cols.size() || cols[i].size() < i) break;
      const TChannel* cand = cols[i][0].get();
      // The search ends only when both sides fall short. For a 32 x 32 icon a 40 x 20 copy is
      // still taken, a 20 x 20 one is not, and src stays at the last copy accepted, or at pic
      // itself.
      if (cand->width() < w && cand->height() < h) break;
      src = cand;
    }
  }
  const int32_t sw = src->width(), sh = src->height();
  // Fits the picture with 3 pixels to spare and never enlarges it: 58 x 58 in a 32 x 32 icon gives
  // 29 / 58 = 0.5.
  const float s = std::min({float(w - 3) / float(sw), float(h - 3) / float(sh), 1.0f});
  // transformByteImage is given a pointer and a size but no row stride, so the channel's rows are
  // first packed one after another.
  std::vector<uint8_t> raw(size_t(sw) * size_t(sh));
  for (int32_t y = 0; y < sh; ++y) std::memcpy(raw.data() + size_t(y) * size_t(sw), src->byteAt(0, y), size_t(sw));
  std::vector<uint8_t> buf(size_t(w) * size_t(h));
  transformByteImage(buf.data(), raw.data(), sSize{w, h}, sSize{sw, sh}, float(sw / 2), float(sh / 2), a, s,
                     s * aspect, 255);
  const bool hard = nib.isAntiOff();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* b = buf.data() + size_t(y) * size_t(w);
    TColor32* rows[2] = {normal.Seek(0, y), selected.Seek(0, y)};
    for (int32_t x = 0; x < w; ++x) {
      // The bytes count the other way round from DrawShapeImage: 0 is full ink and 255 none. A
      // hard nib turns any byte below 255 into solid text colour; a soft one has its ellipse
      // blended away by b / 255, so 51 takes off a fifth.
      const float wt = hard ? float(255 - b[x]) / 255.0f : float(b[x]) / 255.0f;
      if (wt <= 0) continue;
      for (TColor32* row : rows) {
        if (hard)
          blendPixel(row[x], col.text, 1.0f, BlendReplace);
        else
          blendPixel(row[x], col.face, wt, BlendLinear);
      }
    }
  }
  return true;
}

}  // namespace brushui
}  // namespace zv
