/*
 * Draws brush tips and their fall-off curves into memory images. A round tip is one ellipse,
 * graded by the air-map curve or filled. A soft image tip gets a graded ellipse first, which its
 * picture then cuts down, while a hard one is stamped solid without an ellipse. MakeNibIcons takes
 * a similar path for two images at once, starting from a nib object instead of a parameter record.
 * A false result from the tip routines can leave an image cleared or partly drawn.
 */
#include "ui/ShapeImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "brush/penObjects.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "ui/Angles.h"
#include "ui/Appearance.h"

namespace zv {

namespace {


// The three colour bytes of px toward those of c by a, through blend; alpha opaque.
void blendColourBytes(TColor32& px, TColor32 c, float a, TBlendProc blend) {
  TColor32 out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int s = 8 * k;
    out |= TColor32(blend(uint8_t(px >> s), uint8_t(c >> s), a)) << s;
  }
  px = out;
}

}  // namespace

bool DrawAirMapCurve(TMemoryGraphic& img, const TRect& R, TPaintAirMap map, float flat, float add,
                     TColor32 colour) {
  const int W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (!img.Prepared() || R.Left < 0 || R.Top < 0 || R.Right > img.Width() || R.Bottom > img.Height() ||
      W < 1 || H < 1)
    return false;
  const int sw = 4 * W, sh = 4 * H;
  // The filled height of every sample column, from the bottom.
  std::vector<int> filled;
  try {
    filled.resize(size_t(sw));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const TAirMapCurve curve = GetAirMapCurve(map);
  const float step = 1.0f / float(2 * W);
  for (int i = 0; i < sw; ++i) {
    // g counts samples in from the nearer edge, so t falls from 1 at the rim to 0 in the middle:
    // with W = 10, i = 0 gives 1, i = 20 gives 0 and i = 39 gives 1 again.
    const int g = i <= 2 * W ? i : std::max(sw - i - 1, 0);
    const float t = std::max(1 - float(g) * step, 0.0f);
    const float d = AirMapDensity(curve, t, flat, add);
    filled[size_t(i)] = int(float(sh) * d + 0.5f);
  }
  for (int y = 0; y < H; ++y) {  // y counts rows from the bottom
    TColor32* row = img.Seek(R.Left, R.Bottom - 1 - y);
    for (int x = 0; x < W; ++x) {
      int n = 0;
      // Row y spans samples 4y to 4y + 3, and n counts the filled ones out of 16. A height of 18
      // in all four columns gives row 4 two samples each, so n = 8 and the weight is 0.5.
      for (int i = 4 * x; i < 4 * x + 4; ++i) n += std::clamp(filled[size_t(i)] - 4 * y, 0, 4);
      blendColourBytes(row[x], colour, float(n) / 16, BlendLinear);
    }
  }
  return true;
}

bool DrawShapeImage(TMemoryGraphic& img, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight,
                    bool AGradient, float AScale) {
  if (!img.Prepared()) return false;
  img.Clear();
  const TBlendProc colourProc = p.Digitize ? BlendReplace : BlendLinear;
  const float a = p.Rotation * kPi / 180;
  // Pixel centres lie on whole numbers, so the middle of a 32-wide image is 15.5.
  const TPointSingle centre{float(img.Width()) / 2 - 0.5f, float(img.Height()) / 2 - 0.5f};
  const TAirMapCurve curve = GetAirMapCurve(p.AirMap);
  if (!p.UseShapeImage) {
    const float rx = AScale * p.Radius, ry = rx * p.Aspect;
    if (AGradient)
      return img.GradientEllipse(centre, {rx, ry}, a, AHeavy, curve, p.Flat, p.Add, colourProc, BlendKeep);
    return img.FillEllipse(centre, {rx, ry}, p.MinRadius, a, AHeavy, ALight, colourProc, BlendKeep);
  }
  const int sw = p.ShapeImageSize.cx, sh = p.ShapeImageSize.cy;
  if (!p.Digitize) {
    // Half-axes of root 2 times the half-sides put the picture's corners just on the ellipse (1/2
    // + 1/2 = 1), so the fall-off reaches under the whole picture.
    const float k = std::sqrt(2.0f) * AScale * p.ShapeImageScale;
    if (!img.GradientEllipse(centre, {k * float(sw) / 2, k * float(sh) / 2 * p.Aspect}, a, AHeavy, curve,
                             p.Flat, p.Add, BlendLinear, BlendKeep))
      return false;
  }
  if (!p.ShapeImage || sw <= 0 || sh <= 0) return false;
  const int W = img.Width(), H = img.Height();
  std::vector<uint8_t> buf;
  try {
    buf.resize(size_t(W) * size_t(H));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float s = AScale * p.ShapeImageScale;
  transformByteImage(buf.data(), p.ShapeImage, sSize{W, H}, sSize{sw, sh}, float(sw / 2), float(sh / 2), -a,
                     s, s * p.Aspect, 0);
  const TColor32 target = p.Digitize ? AHeavy : img.Color();
  for (int y = 0; y < H; ++y) {
    TColor32* row = img.Seek(0, y);
    const uint8_t* b = buf.data() + size_t(y) * size_t(W);
    for (int x = 0; x < W; ++x) {
      // A byte of 0 means no tip in both modes: a hard tip leaves the pixel alone, a soft one
      // wipes the ellipse there back to the background. The 0 passed to transformByteImage matches
      // this.
      const float w = p.Digitize ? float(b[x]) / 255 : float(255 - b[x]) / 255;
      if (w > 0) blendColourBytes(row[x], target, w, colourProc);
    }
  }
  return true;
}

bool DrawShape(const TPaintParam& set, TMemoryGraphic& img, TColor32 AHeavy, TColor32 ALight, bool AGradient,
               float AScale) {
  return DrawShapeImage(img, GetShapeImageParam(set), AHeavy, ALight, AGradient, AScale);
}

TNibIconColors ThemeNibIconColors() {
  return {WithAlpha(Theme3DFace, 255), WithAlpha(ThemeWindow, 255), WithAlpha(ThemeWindowText, 255)};
}

namespace {

// The smallest copy of the nib's ripmap that is still at least as large as a w x h icon.
const TChannel* iconSource(CPenShapeObj& nib, int32_t w, int32_t h) {
  const TChannel* src = nib.Image();
  if (!nib.HasRipmap() || !nib.ImageRipmap()) return src;
  const auto& cols = nib.ImageRipmap()->columns;
  const size_t m = std::min(cols.size(), cols.empty() ? 0 : cols[0].size());
  // The search stops at the first copy smaller than the icon both ways and keeps the one before:
  // with copies of 64, 32 and 16, a 32 x 32 icon takes 32. One side alone may fall short.
  for (size_t i = 1; i <= m; ++i) {
    if (i >= cols.size() || cols[i].size() < i) break;
    const TChannel* cand = cols[i][0].get();
    if (cand->width() < w && cand->height() < h) break;
    src = cand;
  }
  return src;
}

}  // namespace

bool MakeNibIcons(CPenShapeObj& nib, int32_t w, int32_t h, TMemoryGraphic& normal, TMemoryGraphic& selected,
                  const TNibIconColors& col) {
  normal.SetColor(col.face);
  selected.SetColor(col.window);
  if (!normal.SetSize(w, h) || !selected.SetSize(w, h)) return false;
  normal.Clear();
  selected.Clear();
  // Leaves a border of 1.5 pixels: r is 14.5 for a 32 x 32 icon. An icon under 5 pixels on its
  // shorter side gives r below 1 and fails, with both images already cleared.
  const float r = float(std::min(w, h)) / 2 - 1.5f;
  if (r < 1) return false;
  const float real = nib.RealRadius();
  // A tip is shrunk, never enlarged: a radius of 29 in a 32 x 32 icon gives k = 0.5, one of 10
  // keeps 1.
  const float k = real > r ? r / real : 1.0f;
  const SPenParam& pp = nib.getPenParam();
  const SGradeMapParam& g = nib.getGradeMap();
  // The angle is kept in tenths of a degree and the rates in thousandths: 450 is 45 degrees, a
  // flatRate of 500 an aspect of 0.5.
  const float a = float(pp.degree) / 10.0f * kPi / 180.0f;
  const float aspect = float(pp.flatRate) / 1000.0f;
  const TPointSingle c{float(w) / 2 - 0.5f, float(h) / 2 - 0.5f};
  const TAirMapCurve curve = GetAirMapCurve(GradeMapToPaintAirMap(g.mapType));
  const float flat = float(g.flatRate) / 1000.0f, add = float(g.addRate) / 1000.0f;
  auto ellipses = [&](TPointSingle radius) {
    return normal.GradientEllipse(c, radius, a, col.text, curve, flat, add, BlendLinear, BlendKeep) &&
           selected.GradientEllipse(c, radius, a, col.text, curve, flat, add, BlendLinear, BlendKeep);
  };
  if (!nib.hasImage()) return ellipses({real * k, real * k * aspect});
  const TChannel* pic = nib.Image();
  const float zoom = nib.getImageScale(), root2 = std::sqrt(2.0f);
  if (!nib.isAntiOff() && !ellipses({float(pic->width()) / 2 * zoom * k * root2,
                                     float(pic->height()) / 2 * zoom * k * aspect * root2}))
    return false;
  const TChannel* src = iconSource(nib, w, h);
  const int32_t sw = src->width(), sh = src->height();
  const float s = std::min({float(w - 3) / float(sw), float(h - 3) / float(sh), 1.0f});
  std::vector<uint8_t> raw, buf;
  try {
    raw.resize(size_t(sw) * size_t(sh));
    buf.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < sh; ++y)
    std::memcpy(raw.data() + size_t(y) * size_t(sw), src->byteAt(0, y), size_t(sw));
  transformByteImage(buf.data(), raw.data(), sSize{w, h}, sSize{sw, sh}, float(sw / 2), float(sh / 2), a, s,
                     s * aspect, 255);
  const bool hard = nib.isAntiOff();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* b = buf.data() + size_t(y) * size_t(w);
    TColor32* rows[2] = {normal.Seek(0, y), selected.Seek(0, y)};
    for (int32_t x = 0; x < w; ++x) {
      // Bytes run the other way from DrawShapeImage: 255 means no tip, hence the 255 passed above.
      // A hard nib inks any lower byte at full weight, so its edge has no half tones.
      const float wt = hard ? float(255 - b[x]) / 255.0f : float(b[x]) / 255.0f;
      if (wt <= 0) continue;
      for (TColor32* row : rows) {
        if (hard)
          blendColourBytes(row[x], col.text, 1.0f, BlendReplace);
        else
          blendColourBytes(row[x], col.face, wt, BlendLinear);
      }
    }
  }
  return true;
}

}  // namespace zv
