/*
 * Draws the dabs of a brush stroke into a 32-bit image or an 8-bit channel, one call of Rendering
 * per sample. A computed tip is an ellipse in sheared form with 6 by 6 sub-samples at its edge; an
 * image tip is a prepared array of strengths. A fall-off map weakens both with distance from the
 * centre, pressure scales the result, and a put function writes the pixel. setupDab keeps the
 * current dab in FRenderParam, while water-colour mode carries colours in FWork between dabs. Call
 * updatePenColor and startRender before the first dab and endRender after the last.
 */
#include "brush/legacy/PenRender5.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brush/PutScope.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"

namespace zv {

namespace {

// Under the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4;
// std::lround would give 3 for the first.
int32_t roundToInt(float v) {
  return int32_t(std::nearbyint(v));
}

// The profile of each fall-off curve: how far out each of the 254 levels reaches.
std::array<double, 254> gradeProfile(uint8_t type) {
  // buildMap divides by v[253], so a curve must rise to a positive last value. Only its
  // proportions count, not its scale.
  std::array<double, 254> v{};
  // n must be at least 253 to keep the divisor positive. At k = 253 the summand is 100 for n = 253
  // but about 1.98 for n = 506, so GMAP_ROUNDTOP gives its weakest levels far more room than
  // GMAP_SQUARE.
  auto sumProfile = [&v](double n) {
    double sum = 0;
    v[0] = 1;
    for (int32_t k = 1; k < 254; ++k) {
      sum += 100.0 / (99.0 * (n - k) / n + 1.0);
      v[size_t(k)] = std::sqrt(1.0 + sum);
    }
  };
  switch (type & 0x7F) {
    case GMAP_CIRCLE:
      for (int32_t k = 0; k < 254; ++k) v[size_t(k)] = std::sqrt(254.0 * 254.0 - double(254 - k) * (254 - k));
      break;
    case GMAP_SQUARE:
      sumProfile(506.0);
      break;
    case GMAP_ROUNDTOP:
      sumProfile(253.0);
      break;
    case GMAP_LINEAR:
      for (int32_t k = 0; k < 254; ++k) v[size_t(k)] = k;
      break;
    case GMAP_PINTOP:
      for (int32_t k = 0; k < 254; ++k) v[size_t(k)] = std::pow(double(k + 1), 2.5);
      break;
    default:
      for (int32_t k = 0; k < 254; ++k)
        v[size_t(k)] = (std::sin(-(253.0 - k) * std::numbers::pi / 508.0) + 1.0) * 2.0;
      break;
  }
  return v;
}

// Carries what a put function needs through the raster's untyped ctx pointer. It holds a reference
// and a raw pointer, so it must not outlive the call it is built for.
struct SPut8 {
  const SPutContext& k;
  TChannel* ch;
  fptrSetPixelEx1 fn;
};
struct SPut32 {
  const SPutContext& k;
  TMTC* img;
  fptrSetPixelEx4 fn;
  uint32_t colour;
};

void put8(void* ctx, int32_t x, int32_t y, uint8_t c) {
  auto* p = static_cast<SPut8*>(ctx);
  p->fn(p->k, p->ch->byteAt(x, y), x, y, c, 255);
}
void putPenPixel(void* ctx, int32_t x, int32_t y, uint8_t c) {
  auto* p = static_cast<SPut32*>(ctx);
  p->fn(p->k, p->img->pixel(x, y), x, y, c, p->colour);
}

// The channel mixes of one dab: a pencil never lowers a byte, other pens blend.
void channelMax(uint8_t* p, uint8_t v, uint8_t c) {
  // Multiplying by 32897 and shifting by 23 divides by 255 exactly for products up to 255 * 255,
  // without overflowing 32 bits. With v = 255 the result is c itself.
  const uint8_t n = uint8_t((uint32_t(v) * c * 32897u) >> 23);
  if (n > *p) *p = n;
}
// The weights c and 255 - c add up to 255, so the sum stays where the shift division is exact.
// With v = 255, c = 51 and a stored 100 the result is (13005 + 20400) / 255 = 131.
void channelBlend(uint8_t* p, uint8_t v, uint8_t c) {
  *p = uint8_t(((uint32_t(v) * c + uint32_t(*p) * (255u - c)) * 32897u) >> 23);
}
void channelErase(uint8_t* p, uint8_t /*v*/, uint8_t c) {
  channelBlend(p, 0, c);
}

void EraseAlphaPut(sBGRA* p, uint32_t v, uint8_t c) {
  EraseAlphaCoverage(p, v, c);
}

}  // namespace

// A renderMode or shapeMode of 255 and a negative subRenderMode keep the current setting;
// renderType has no such value and is overwritten on each call. The result reports a real
// difference, not merely a call.
bool changePenRenderMode(SPenRenderAttr& attr, uint8_t renderMode, uint8_t shapeMode, uint8_t renderType,
                         int32_t subRenderMode) {
  const SPenRenderAttr old = attr;
  if (renderMode != 255) attr.renderMode = renderMode;
  if (subRenderMode >= 0) attr.subRenderMode = uint8_t(subRenderMode);
  attr.renderType = renderType;
  if (shapeMode != 255) attr.shapeMode = shapeMode;
  return old.renderMode != attr.renderMode || old.subRenderMode != attr.subRenderMode ||
         old.renderType != attr.renderType || old.shapeMode != attr.shapeMode;
}

bool changePenRenderAttr(SPenRenderAttr& attr, const SPenRenderAttr& a) {
  const bool mode = changePenRenderMode(attr, a.renderMode, a.shapeMode, a.renderType, a.subRenderMode);
  // Compared before the copies below and held apart from mode, so the parameters are taken over
  // even when the mode has already changed.
  const bool par = a.param1 != attr.param1 || a.param2 != attr.param2 || a.param3 != attr.param3;
  attr.param1 = a.param1;
  attr.param2 = a.param2;
  attr.param3 = a.param3;
  return mode || par;
}

void clearFlowMask(TChannel& mask, const sBox* box) {
  if (box) {
    sBox b = *box;
    mask.fillBox(b, 0);
  } else {
    mask.PixelFill(0);
  }
}

bool takeStrokeColours(SPenColor& colour, const TStroke* stroke) {
  if (!stroke) return false;
  colour.fgCol = sBGRA::fromU32(stroke->DrawColor());
  colour.bgCol = sBGRA::fromU32(stroke->BgCol());
  return true;
}

// ---- fall-off ----------------------------------------------------------------------------------

CGradeMapObj5::CGradeMapObj5(int32_t max) : FMapTable(size_t(std::max(max, 2)), 0), FMaxIndex(std::max(max, 2) - 1) {
  // At least two entries are allocated, so FMaxIndex is 1 or more and the table has both a centre
  // and a rim entry.
  buildMap();
}

bool CGradeMapObj5::setParam(const SGradeMapParam& prm) {
  if (prm.mapType == FMapParam.mapType && prm.flatRate == FMapParam.flatRate && prm.addRate == FMapParam.addRate)
    return false;
  FMapParam = prm;
  buildMap();
  return true;
}

void CGradeMapObj5::buildMap() {
  const int32_t n = FMaxIndex;
  // Both rates count in thousandths: c is the last index of the flat core, d the level the
  // fall-off nears at the rim. With FMaxIndex 200 and both rates 500, c is 100 and d is 127; the
  // levels below then run from 254 down to 128.
  const int32_t c = n * std::clamp(int32_t(FMapParam.flatRate), 0, 1000) / 1000;
  const int32_t d = 254 * std::clamp(int32_t(FMapParam.addRate), 0, 1000) / 1000;
  for (int32_t i = 0; i <= c; ++i) FMapTable[size_t(i)] = 255;
  const std::array<double, 254> v = gradeProfile(FMapParam.mapType);
  int32_t from = c + 1;
  for (int32_t k = 0; k < 254; ++k) {
    const int32_t e = std::min(n, int32_t(std::trunc(v[size_t(k)] / v[253] * double(n - c) + c)));
    const int32_t level = d + (255 - k) * (254 - d) / 254;
    for (int32_t i = std::max(from, 0); i <= e; ++i) FMapTable[size_t(i)] = level;
    // Starting the next level at e, not e + 1, lets it overwrite the shared entry, so where
    // several levels land on one index the weakest stays.
    from = e;
  }
}

int32_t CGradeMapObj5::getAlpha(float ratio) const {
  const int32_t i = roundToInt(float(FMaxIndex) * ratio);
  return FMapTable[size_t(std::clamp(i, 0, FMaxIndex))];
}

// ---- geometry ----------------------------------------------------------------------------------

STipGeometry5 tipGeometry5(const SPenParam& p, float r) {
  // flatRate counts tenths of a percent and degree tenths of a degree. A degree of 2700 becomes
  // 270 and is folded to -90.
  const int32_t a = p.flatRate / 10;
  int32_t b = p.degree / 10;
  if (b > 180) b -= 360;
  const float f = float(a) / 100.0f;
  STipGeometry5 g;
  // Scans by columns when the long axis lies within 45 degrees of horizontal. This keeps q below
  // at 0.5 or more, so the divisions by its square root stay bounded.
  g.columns = a < 100 && (std::abs(b) < 45 || std::abs(b) > 135);
  if (b % 90 == 0 || a == 100) {
    g.s = 0;
    if (b % 180 == 0) {
      g.X = r;
      g.Y = r * f;
    } else {
      g.X = r * f;
      g.Y = r;
    }
    return g;
  }
  const float rad = float(b) * float(std::numbers::pi) / 180.0f;
  const float sn = std::sin(rad), cs = std::cos(rad);
  // Turns the rotated ellipse into one with upright axes whose chords slide by s per pixel. X * Y
  // stays r * r * f, so the area is kept: r = 10, f = 0.5 and 30 degrees give q = 0.8125, X about
  // 9.01, Y about 5.55 and s about 0.40.
  if (g.columns) {
    const float q = cs * cs + f * f * sn * sn;
    g.X = r * std::sqrt(q);
    g.Y = r * f / std::sqrt(q);
    g.s = sn * cs * (1.0f - f * f) / q;
  } else {
    const float q = sn * sn + f * f * cs * cs;
    g.X = r * f / std::sqrt(q);
    g.Y = r * std::sqrt(q);
    g.s = sn * cs * (1.0f - f * f) / q;
  }
  return g;
}

// Both ends of the 512 steps are included, hence 513 entries per side. Entry (0, 512) is 1, and
// the corner (512, 512) is about 1.414.
CDistanceTable5::CDistanceTable5() : FTable(513 * 513) {
  for (int32_t i = 0; i <= 512; ++i)
    for (int32_t j = 0; j <= 512; ++j)
      FTable[size_t(i) * 513 + size_t(j)] = std::sqrt(float(i * i + j * j)) / 512.0f;
}

// ---- renderer ----------------------------------------------------------------------------------

CPenRender5::CPenRender5(TStroke* stroke, bool useStdOnly) : FStroke(stroke), FUseStdOnly(useStdOnly) {
  // Built once, on the first construction, and then shared, since the table takes about 1 MB and
  // is the same for every renderer.
  static const std::shared_ptr<const CDistanceTable5> table = std::make_shared<CDistanceTable5>();
  FDistanceTable = table;
  FRenderAttr.renderVersion = prVersion5;
}

// Hands back the previous stroke without deleting it. The pen colours stay as they were until
// updatePenColor is called.
TStroke* CPenRender5::setStroke(TStroke* s) {
  TStroke* old = FStroke;
  FStroke = s;
  return old;
}

bool CPenRender5::changePenParam(const SPenParam& p) {
  return changeIfDifferent(FPenParam, p);
}

bool CPenRender5::changePenAttr(const SPenAttr& a) {
  return changeIfDifferent(FPenAttr, a);
}

bool CPenRender5::changeGradeParam(const SGradeMapParam& g) {
  return FMapObj.setParam(g);
}

bool CPenRender5::changeRenderAttr(const SPenRenderAttr& a) {
  return changePenRenderAttr(FRenderAttr, a);
}

bool CPenRender5::changeMode(uint8_t renderMode, uint8_t shapeMode, uint8_t renderType, int32_t subRenderMode) {
  return changePenRenderMode(FRenderAttr, renderMode, shapeMode, renderType, subRenderMode);
}

bool CPenRender5::updatePenColor() {
  return takeStrokeColours(FPenColor, FStroke);
}

sSize CPenRender5::getRenderingSize() const {
  if (usesImageTip()) return {fxCeil(FBitmapShape.RotateRect().x), fxCeil(FBitmapShape.RotateRect().y)};
  return {int32_t(std::ceil(FRenderParam.size.x)), int32_t(std::ceil(FRenderParam.size.y))};
}

// u and v must already be positive, as the callers ensure with fabs. Each is scaled so that its
// semi-axis spans 512 steps: u = 5 with X = 10 and v = 0 reads row 256 and gives 0.5.
float CPenRender5::dist(float u, float v, float X, float Y) const {
  // Offsets past a semi-axis would read outside the table: they stay on its rim.
  const int32_t i = std::clamp(roundToInt(u * 512.0f / X), 0, 512);
  const int32_t j = std::clamp(roundToInt(v * 512.0f / Y), 0, 512);
  return FDistanceTable->at(i, j);
}

bool CPenRender5::setupDab(float x, float y, float p, float sx, float sy, uint32_t colour, int32_t W, int32_t H) {
  // Written as a negation so that a NaN pressure is refused too. FRenderParam then still holds the
  // previous dab.
  if (!(p > 0.0f)) return false;
  if (sx <= 0.1f) sx = 0.1f;
  if (sy <= 0.1f) sy = 0.1f;
  SPenRenderParam5& d = FRenderParam;
  d.pos = {x, y};
  d.pres = p;
  d.size = {sx, sy};
  const sRect full{int32_t(std::floor(x - sx)), int32_t(std::floor(y - sy)), int32_t(std::ceil(x + sx)),
                   int32_t(std::ceil(y + sy))};
  // The x1 and y1 bounds are exclusive. ofs tells how much was cut off at the left and top: x = 3
  // with sx = 5 would start at -2, so rect.x0 is 0 and the first offset is 2.
  d.rect = {std::max(full.x0, 0), std::max(full.y0, 0), std::min(full.x1, W), std::min(full.y1, H)};
  d.ofs = {d.rect.x0 - full.x0, d.rect.y0 - full.y0};
  d.color = sBGRA::fromU32(colour);
  return d.rect.x0 < d.rect.x1 && d.rect.y0 < d.rect.y1;
}

void CPenRender5::rasterSmall(const STipGeometry5& g, float cx, float cy, float p, int32_t W, int32_t H, PutFn put,
                              void* ctx) const {
  const float X = g.X, Y = g.Y, s = g.s;
  const int32_t x0 = std::max(0, int32_t(std::floor(cx - X - std::fabs(s * Y))));
  const int32_t x1 = std::min(W - 1, int32_t(std::ceil(cx + X + std::fabs(s * Y))));
  const int32_t y0 = std::max(0, int32_t(std::floor(cy - Y)));
  const int32_t y1 = std::min(H - 1, int32_t(std::ceil(cy + Y)));
  if (x0 > x1 || y0 > y1) return;
  const float iX2 = 1.0f / (X * X), iY2 = 1.0f / (Y * Y);
  for (int32_t y = y0; y <= y1; ++y) {
    const float xc = cx - s * (cy - float(y));
    for (int32_t x = x0; x <= x1; ++x) {
      int32_t I = 0;
      float dxmin = 1e30f, dxmax = -1e30f, dymin = 1e30f, dymax = -1e30f;
      for (int32_t j = 0; j < 6; ++j) {
        const float dy = float(y) + 1.0f / 12 + float(j) / 6 - cy;
        auto inside = [&](int32_t k) {
          const float dx = float(x) + 1.0f / 12 + float(k) / 6 - xc;
          return dx * dx * iX2 + dy * dy * iY2 <= 1.0f;
        };
        // An ellipse is convex, so the covered samples of a sub-row form one run, and its first
        // and last index give the count.
        int32_t first = 0, last = 5;
        while (first < 6 && !inside(first)) ++first;
        if (first == 6) continue;
        while (last > first && !inside(last)) --last;
        I += last - first + 1;
        dxmin = std::min(dxmin, float(x) + 1.0f / 12 + float(first) / 6 - xc);
        dxmax = std::max(dxmax, float(x) + 1.0f / 12 + float(last) / 6 - xc);
        dymin = std::min(dymin, dy);
        dymax = std::max(dymax, dy);
      }
      if (I == 0) continue;
      // J and K locate the middle of the covered part, so a partly covered pixel takes its
      // fall-off from where the tip lies in it.
      const float J = std::fabs(dxmin + dxmax) / 2, K = std::fabs(dymin + dymax) / 2;
      float ratio;
      if (J != 0.0f) {
        // Follows the ray from the centre through (J, K) to the rim point (L, M). With X = Y = 1,
        // J = 0.3 and K = 0.4 that point is (0.6, 0.8) and the ratio is 0.5. Dividing by the
        // larger coordinate avoids a tiny divisor.
        const float N = K / J, O = std::sqrt(Y * Y + X * X * N * N), L = X * Y / O, M = N * L;
        ratio = std::fabs(L) >= std::fabs(M) ? J / L : K / M;
      } else {
        ratio = K / Y;
      }
      // Scales the level by the covered share of 36 points: level 200 with 9 points gives 50. A
      // touched pixel gets at least 1 before pressure is applied, or 255 with antiOff.
      const int32_t alpha = FPenAttr.antiOff ? 255 : std::max(1, int32_t(std::ceil(float(grade(ratio) * I) / 36.0f)));
      const int32_t c = std::clamp(roundToInt(float(alpha) * p), 0, 255);
      put(ctx, x, y, uint8_t(c));
    }
  }
}

// Works edge pixels inwards from both ends of each row, then fills the middle. A pixel is put at
// most once per dab, which matters because a blending put applied twice would lay on too much.
void CPenRender5::rasterScan(const STipGeometry5& g, float cx, float cy, float p, int32_t W, int32_t H, PutFn put,
                             void* ctx) const {
  // The columns form is the rows form with x and y exchanged throughout.
  const bool cols = g.columns;
  const float A = cols ? g.Y : g.X;  // semi-axis along the chords
  const float B = cols ? g.X : g.Y;  // semi-axis across them
  const float s = g.s;
  const float ca = cols ? cy : cx, cb = cols ? cx : cy;
  const int32_t WA = cols ? H : W, WB = cols ? W : H;
  const float reach = A + std::fabs(s * B);
  const int32_t a0 = std::max(0, int32_t(std::floor(ca - reach)));
  const int32_t a1 = std::min(WA, int32_t(std::ceil(ca + reach)));
  const int32_t b0 = std::max(0, int32_t(std::floor(cb - B)));
  const int32_t b1 = std::min(WB - 1, int32_t(std::ceil(cb + B)));
  if (a0 >= a1 || b0 > b1) return;
  auto putAt = [&](int32_t a, int32_t b, int32_t alpha) {
    const int32_t c = std::clamp(roundToInt(float(alpha) * p), 0, 255);
    if (cols)
      put(ctx, b, a, uint8_t(c));
    else
      put(ctx, a, b, uint8_t(c));
  };
  // dist() takes the x offset first.
  auto distAB = [&](float u, float v) { return cols ? dist(v, u, g.X, g.Y) : dist(u, v, g.X, g.Y); };
  const bool hard = FPenAttr.antiOff != 0;
  const float vmax = float(int32_t(B)) + (B - float(int32_t(B))) / 2;
  for (int32_t b = b0; b <= b1; ++b) {
    const float xc = ca - s * (cb - float(b));
    float lft[6], rgt[6], dys[6];
    bool valid[6];
    int32_t first = INT32_MAX, last = INT32_MIN;
    for (int32_t i = 0; i < 6; ++i) {
      const float d = float(b) + 1.0f / 12 + float(i) / 6 - cb;
      dys[i] = d;
      valid[i] = false;
      // Sub-rows beyond the tip have no chord. Their lft and rgt stay unset, so later steps must
      // test valid first.
      if (!(B * B > d * d)) continue;
      // Half the chord at offset d: with A = B = 5 and d = 3 it is 4.
      const float h = std::sqrt(B * B - d * d) * A / B;
      lft[i] = std::max(float(a0), xc - h);
      rgt[i] = std::min(float(a1) - 1.0f / 6, xc + h);
      if (lft[i] > float(WA) - 1 - 1.0f / 6 || rgt[i] < 0 || lft[i] > rgt[i]) continue;
      valid[i] = true;
      first = std::min(first, int32_t(std::floor(lft[i])));
      last = std::max(last, int32_t(std::floor(rgt[i])));
    }
    if (first > last) continue;
    first = std::max(first, 0);
    last = std::min(last, WA - 1);
    // A rim pixel: its covered sub-samples and where the covered part lies.
    auto rim = [&](int32_t a, int32_t& alpha) {
      int32_t C = 0;
      float umin = 1e30f, umax = -1e30f, vmin = 1e30f, vmaxr = -1e30f;
      for (int32_t i = 0; i < 6; ++i) {
        if (!valid[i] || lft[i] > float(a + 1) || rgt[i] < float(a)) continue;
        const float l = std::max(lft[i], float(a)), r = std::min(rgt[i], float(a + 1));
        // Covered sixths of the pixel in this sub-row, rounded up. Six sub-rows of 6 make the 36
        // that counts as full.
        const int32_t ci = int32_t(std::ceil((r - l) * 6.0f));
        if (ci <= 0) continue;
        C += ci;
        umin = std::min(umin, l - xc);
        umax = std::max(umax, r - xc);
        vmin = std::min(vmin, dys[i]);
        vmaxr = std::max(vmaxr, dys[i]);
      }
      if (C >= 36) return true;
      alpha = 0;
      if (C == 0) return false;
      const float ratio = std::min(1.0f, distAB(std::fabs(umin + umax) / 2, std::fabs(vmin + vmaxr) / 2));
      alpha = hard ? 255 : std::max(1, int32_t(std::ceil(float(grade(ratio) * C) / 36.0f)));
      return false;
    };
    int32_t L = first;
    for (; L <= last; ++L) {
      int32_t alpha = 0;
      if (rim(L, alpha)) break;
      if (alpha) putAt(L, b, alpha);
    }
    if (L > last) continue;
    int32_t R = last;
    // Stops above L, so the full pixel found from the left isn't handled a second time.
    for (; R > L; --R) {
      int32_t alpha = 0;
      if (rim(R, alpha)) break;
      if (alpha) putAt(R, b, alpha);
    }
    // Fully covered pixels: one table lookup each until the fall-off reaches full strength.
    const float v = std::min(std::fabs(float(b) + 0.5f - cb), vmax);
    auto inner = [&](int32_t a) { return grade(distAB(std::fabs(float(a) + 0.5f - xc), v)); };
    int32_t l = L;
    for (; l <= R; ++l) {
      const int32_t alpha = inner(l);
      if (alpha >= 255 || hard) break;
      putAt(l, b, alpha);
    }
    int32_t r = R;
    for (; r > l; --r) {
      const int32_t alpha = inner(r);
      if (alpha >= 255 || hard) break;
      putAt(r, b, alpha);
    }
    // What remains between the two walks has full strength before pressure. If the left walk ran
    // past R, l exceeds r and nothing is drawn.
    for (int32_t a = l; a <= r; ++a) putAt(a, b, 255);
  }
}

// ---- image tips ----------------------------------------------------------------------------

int32_t calcRate5(int32_t m) {
  // Integer division makes steps: 4 to 6 give 5, 7 gives 4, 8 to 15 give 2, and 16 or more gives
  // 1.
  if (m <= 2) return 2;
  if (m == 3) return 3;
  if (m <= 7) return std::min(30 / m, 5);
  if (m <= 29) return std::min(30 / m, 2);
  return 1;
}

bool CPenBitmapShape5::buildImage(CPenShapeObj* obj, bool force) {
  if (!obj || !obj->isEnable() || !obj->hasImage()) {
    FEnable = false;
    return false;
  }
  const int32_t z = obj->getZoomRate(), f = nibFlatPercent(*obj), g = nibDegree(*obj);
  // Without force the array is reused only if the last build succeeded and object, ID, zoom,
  // flatness and angle all match. FDegree holds the negated angle, hence -g.
  if (!force && FEnable && FShapeObj == obj && FId == obj->ID() && FRadius == int32_t(int64_t(z) << 16) &&
      FFlatRate == f && FDegree == -g)
    return true;
  // Cleared before the work starts, so a failed resize leaves the shape disabled and setupImageDab
  // tries the build again.
  FEnable = false;
  FShapeObj = obj;
  FId = obj->ID();
  FRadius = int32_t(int64_t(z) << 16);
  FFlatRate = f;
  FDegree = -g;
  const float rad = float(FDegree) * float(std::numbers::pi) / 180.0f;
  FSin = roundEvenSat(std::sin(rad) * 65536.0f);
  FCos = roundEvenSat(std::cos(rad) * 65536.0f);
  const TChannel* pic = obj->Image();
  FFrame = makeTipFrame(pic->width() * 32768, pic->height() * 32768, true, FRadius, FSin, FCos, calcRate5);
  if (!FPenShapeArray.resize(FFrame.zsize.x, FFrame.zsize.y)) return false;
  FEnable = makeShape();
  return FEnable;
}

bool CPenBitmapShape5::makeShape() {
  if (!FShapeObj || !FMapObj || FPenShapeArray.v.empty()) return false;
  const float ws = float(FFrame.zsize.x), hs = float(FFrame.zsize.y);
  // The fall-off reaches its rim at half the diagonal, so the array's corners still lie inside it:
  // 30 by 40 cells give 25.
  const float half = std::sqrt(ws * ws + hs * hs) / 2.0f;
  return sampleImageTip(*FShapeObj, FFrame, FSin, FCos, [&](int32_t i, int32_t j, int32_t, int32_t, int32_t c) {
    const float tx = float(j) - ws / 2.0f + 0.5f, ty = float(i) - hs / 2.0f + 0.5f;
    const float t = std::sqrt(tx * tx + ty * ty);
    FPenShapeArray.at(j, i) = int32_t(int64_t(c) * FMapObj->getAlpha(t / half) / 255);
  });
}

// Takes 16.16 fixed-point offsets from the dab's centre. The shift rounds down, so a position just
// before the array gives -1 and is rejected, where a truncating division would land in cell 0.
int32_t CPenBitmapShape5::getCenterValue(int32_t dx, int32_t dy) const {
  const int64_t i = ((int64_t(dx) + FFrame.center.x) * FFrame.rate) >> 16;
  const int64_t j = ((int64_t(dy) + FFrame.center.y) * FFrame.rate) >> 16;
  if (i < 0 || j < 0 || i >= FFrame.zsize.x || j >= FFrame.zsize.y || FPenShapeArray.v.empty()) return 0;
  return FPenShapeArray.at(int32_t(i), int32_t(j));
}

// A shape without an image switches back to the computed tip but can still supply its parameters.
// The pointer is kept, so the shape must live as long as it is in use here.
bool CPenRender5::setPenShapeObj(CPenShapeObj* shape, bool takeGradeMap, bool takeParam, bool takeAttr) {
  if (shape && shape->hasImage()) {
    FShapeObj = shape;
    FUseBitmap = true;
    // The result can be ignored, because setupImageDab builds again if the shape is disabled. It
    // also reruns makeShape for each dab, after the grade map below has been taken.
    FBitmapShape.buildImage(shape, true);
  } else {
    FShapeObj = nullptr;
    FUseBitmap = false;
    FBitmapZoom = 0;
  }
  if (!shape) return true;
  if (takeGradeMap) changeGradeParam(shape->getGradeMap());
  if (takeParam) changePenParam(shape->getPenParam());
  if (takeAttr) changePenAttr(shape->getPenAttr());
  return true;
}

float CPenRender5::getMinRadius() const {
  if (!usesImageTip()) return float(FPenParam.radiusMin) / 1000.0f * getRadius();
  const int32_t lo = FShapeObj->ZoomRange().min;
  // radiusMin picks a point between the nib's smallest zoom and the stroke's starting zoom: 500
  // between 10 and 110 gives 60. startRender sets FBitmapZoom, so it must run first.
  return float(lo + (FPenParam.radiusMin / 10) * (FBitmapZoom - lo) / 100);
}

float CPenRender5::calcPenSpace(float space, float r) const {
  if (!usesImageTip()) return space * r;
  // Ignores r and uses the picture's size at the starting zoom: 0.25 with ImageR 40 and zoom 50
  // gives 5.
  return space * float(FShapeObj->ImageR()) * float(FBitmapZoom) / 100.0f;
}

// Undoes the zoom changes setupImageDab makes for each dab, using the value startRender saved.
void CPenRender5::endRender() {
  if (usesImageTip() && FBitmapZoom > 0) FShapeObj->changeZoom(FBitmapZoom);
}

bool CPenRender5::setupImageDab(const SStrokeData& s, float r, uint32_t colour, int32_t W, int32_t H) {
  // The nib's zoom follows the dab radius; the map keeps the size of its last layout.
  FShapeObj->changeZoom(int32_t(std::trunc(r + 0.5f)));
  if (!FBitmapShape.isEnable() && !FBitmapShape.buildImage(FShapeObj, true)) return false;
  if (!FBitmapShape.makeShape()) return false;
  const sSize h = FBitmapShape.RotateRect();
  return setupDab(s.x, s.y, s.p, float(h.x) / 65536.0f, float(h.y) / 65536.0f, colour, W, H);
}

void CPenRender5::imageLoop(int32_t pres, PutFn put, void* ctx) const {
  const SPenRenderParam5& d = FRenderParam;
  const int32_t px = roundToInt(d.pos.x * 65536.0f), py = roundToInt(d.pos.y * 65536.0f);
  for (int32_t y = d.rect.y0; y < d.rect.y1; ++y)
    for (int32_t x = d.rect.x0; x < d.rect.x1; ++x) {
      const int32_t v = FBitmapShape.getCenterValue(x * 65536 + 32768 - px, y * 65536 + 32768 - py);
      if (v == 0) continue;
      // Both v and pres count 65536 as full: v = 32768 at full pressure gives a coverage of 127.
      // With antiOff a cell that isn't 0 counts as full.
      const int64_t a = FPenAttr.antiOff ? int64_t(255) * 65536 : int64_t(v) * 255;
      const int64_t h = (a * pres) >> 16;
      if (h >= 65536) put(ctx, x, y, uint8_t(std::min<int64_t>(h >> 16, 255)));
    }
}

// Takes y before x, for the mask offset as well as the point; swapped arguments would compile
// without complaint.
void CPenRender5::startRender(TMTC* image, const CMaskData* maskData, uint32_t eraseColor, int32_t maskOffsetY,
                              int32_t maskOffsetX, float /*p*/, float y, float x) {
  FBitmapZoom = usesImageTip() ? FShapeObj->getZoomRate() : 0;
  FEraseColor = eraseColor;
  FMaskData = maskData;
  FMaskOffset = {maskOffsetX, maskOffsetY};
  if (FRenderAttr.renderMode != PRMODE_WC || !image || image->width() <= 0 || image->height() <= 0) return;
  const int32_t ix = int32_t(std::trunc(x)), iy = int32_t(std::trunc(y));
  uint32_t sb = 0, sg = 0, sr = 0;
  // Averages 11 by 11 pixels around the starting point, hence the division by 121.
  for (int32_t dy = -5; dy <= 5; ++dy)
    for (int32_t dx = -5; dx <= 5; ++dx) {
      const sBGRA c = pickUp(*image, ix + dx, iy + dy, FPenColor.fgCol);
      sb += c.B, sg += c.G, sr += c.R;
    }
  FWork.firstCol = FPenColor.fgCol;
  FWork.firstCol.B = uint8_t(sb / 121);
  FWork.firstCol.G = uint8_t(sg / 121);
  FWork.firstCol.R = uint8_t(sr / 121);
  FWork.penCol = {float(FWork.firstCol.R), float(FWork.firstCol.G), float(FWork.firstCol.B), 0};
  const int32_t e1 = int32_t(FRenderAttr.param1 & 0xFFFF);
  FWork.blendCol[0] = FWork.firstCol;
  // The blend amount falls as e1 rises: 0 gives 255, 40 gives 153 and 100 gives 0.
  blendPixelTable(&FWork.blendCol[0], FPenColor.fgCol.u32(),
                  uint8_t(std::clamp(255 - int32_t(std::trunc(float(e1) * 255.0f / 100.0f)), 0, 255)));
}

// Lays the pixel over base by its alpha, so a transparent pixel returns base and its stored colour
// has no effect. With alpha 51, base 100 and pixel 200 give (20400 + 10200) / 255 = 120. Points
// off the image use the nearest edge pixel.
sBGRA CPenRender5::pickUp(const TMTC& img, int32_t x, int32_t y, const sBGRA& base) const {
  x = std::clamp(x, 0, img.width() - 1);
  y = std::clamp(y, 0, img.height() - 1);
  const sBGRA px = *img.pixel(x, y);
  uint32_t a = px.A;
  if (FMaskData) a = FMaskData->effectMask(x + FMaskOffset.x, y + FMaskOffset.y, uint8_t(a));
  auto mix = [a](uint8_t b, uint8_t v) { return uint8_t(((255 - a) * b + a * v) / 255); };
  sBGRA r = base;
  r.B = mix(base.B, px.B);
  r.G = mix(base.G, px.G);
  r.R = mix(base.R, px.R);
  return r;
}

// Reads the position, size and colour that setupDab stored and replaces that colour, so it must
// run after setupDab and before the put context copies the colour.
void CPenRender5::mixWaterColor(const TMTC& img) {
  SPenRenderParam5& d = FRenderParam;
  const int32_t e2 = int32_t(FRenderAttr.param1 >> 16), e3 = int32_t(FRenderAttr.param2 & 0xFFFF);
  const float s = float(e3) * (float(FPenParam.radius) / 100.0f) * 2.0f;
  const float travelled = FStroke ? FStroke->PenProgress() : 0.0f;
  // t is the travelled share of the fade length: 50 of 200 gives 16384 and a blend amount of 63. A
  // length of 0 counts as fully travelled, which avoids dividing by zero.
  const int32_t t = s == 0.0f ? 65536 : std::min(65536, roundToInt(travelled / s * 65536.0f));
  sBGRA work = FWork.blendCol[0];
  blendPixelTable(&work, d.color.u32(), uint8_t((t * 255) >> 16));
  const int32_t px = roundToInt(d.pos.x), py = roundToInt(d.pos.y);
  const TPoint pts[4] = {{px, roundToInt(d.pos.y - d.size.y + 1)},
                         {px, roundToInt(d.pos.y + d.size.y + 1)},
                         {roundToInt(d.pos.x - d.size.x + 1), py},
                         {roundToInt(d.pos.x + d.size.x + 1), py}};
  uint32_t sb = 0, sg = 0, sr = 0;
  for (const TPoint& q : pts) {
    const sBGRA c = pickUp(img, q.x, q.y, work);
    sb += c.B, sg += c.G, sr += c.R;
  }
  const float avg[3] = {float(sr >> 2), float(sg >> 2), float(sb >> 2)};
  float* pc[3] = {&FWork.penCol.R, &FWork.penCol.G, &FWork.penCol.B};
  // Each component of the carried colour moves by at most e2 / 10 per dab and takes the average
  // once it is nearer than that, so it can't swing around its target.
  const float step = float(e2) / 10.0f;
  for (int32_t i = 0; i < 3; ++i) {
    const float diff = avg[i] - *pc[i];
    *pc[i] = std::fabs(diff) < step ? avg[i] : *pc[i] + (diff > 0 ? step : -step);
  }
  sBGRA pen = work;
  pen.R = uint8_t(std::clamp(int32_t(FWork.penCol.R), 0, 255));
  pen.G = uint8_t(std::clamp(int32_t(FWork.penCol.G), 0, 255));
  pen.B = uint8_t(std::clamp(int32_t(FWork.penCol.B), 0, 255));
  blendPixelTable(&work, pen.u32(), uint8_t(std::clamp(int32_t(std::trunc(float(e2) * 2.55f)), 0, 255)));
  FWork.blendCol[1] = work;
  d.color = work;
}

bool CPenRender5::render1chPen(TChannel* ch, const SStrokeData& s, float r) {
  if (!ch || ch->width() <= 0 || ch->height() <= 0) return false;
  if (usesImageTip()) {
    if (!setupImageDab(s, r, 0xFF, ch->width(), ch->height())) return false;
    const fptrChannelPut mix = (FRenderAttr.renderType & 1)             ? channelMax
                               : FRenderAttr.renderMode == PRMODE_Erase ? channelErase
                                                                        : channelBlend;
    // Must live until the loop ends, because the chosen mix function is meant to sit in the put
    // context only for this scope.
    TRestore<fptrChannelPut> keep(FPut.get().channelPut, mix);
    SPut8 ctx{FPut.get(), ch, FUseStdOnly ? SetPixel1ViaCallback : FPut.get().pixel1};
    imageLoop(roundToInt(FRenderParam.pres * 65536.0f), put8, &ctx);
    return true;
  }
  const STipGeometry5 g = tipGeometry5(FPenParam, r);
  // Chords slide along y in the columns form and along x otherwise, so that side of the box grows
  // by the slide at the farthest chord.
  const float hx = g.columns ? g.X : g.X + std::fabs(g.s) * g.Y;
  const float hy = g.columns ? g.Y + std::fabs(g.s) * g.X : g.Y;
  const float cx = s.x + 0.5f, cy = s.y + 0.5f;
  // The result isn't used, since the raster does its own clipping. A dab wholly off the channel
  // draws nothing yet returns true.
  setupDab(cx, cy, s.p, hx, hy, 0xFF, ch->width(), ch->height());
  if (!(s.p > 0.0f)) return false;
  const fptrChannelPut mix = (FRenderAttr.renderType & 1)           ? channelMax
                             : FRenderAttr.renderMode == PRMODE_Erase ? channelErase
                                                                      : channelBlend;
  TRestore<fptrChannelPut> keep(FPut.get().channelPut, mix);
  SPut8 ctx{FPut.get(), ch, FUseStdOnly ? SetPixel1ViaCallback : FPut.get().pixel1};
  if (r < 2.0f) {
    STipGeometry5 rows = g;
    rows.columns = false;
    rasterSmall(rows, cx, cy, s.p, ch->width(), ch->height(), put8, &ctx);
  } else {
    rasterScan(g, cx, cy, s.p, ch->width(), ch->height(), put8, &ctx);
  }
  return true;
}

bool CPenRender5::render4chPen(TMTC* img, const SStrokeData& s, uint32_t colour, float r) {
  if (!img || img->width() <= 0 || img->height() <= 0) return false;
  const uint8_t mode = FRenderAttr.renderMode;
  if (mode != PRMODE_Std && mode != PRMODE_WC && mode != PRMODE_Erase) return false;
  if (usesImageTip()) {
    if (!setupImageDab(s, r, mode == PRMODE_Erase ? FEraseColor : colour, img->width(), img->height())) return false;
    int32_t pres = roundToInt(FRenderParam.pres * 65536.0f);
    if (mode == PRMODE_WC) {
      mixWaterColor(*img);
      // The picked-up colour is laid on thinly: 0.35 of the pressure or the pen's opacity.
      const int32_t base = FStroke && FStroke->PenIfTrans()
                               ? pres
                               : roundToInt((FStroke ? FStroke->getOpaque() : 1.0f) * 65536.0f);
      // 22937 / 65536 is 0.35, so a full-strength cell with a base of 1.0 ends at coverage 89.
      pres = int32_t((int64_t(base) * 22937) >> 16);
    }
    // A stroke with a protected mask doesn't get the alpha-erasing put; it paints FEraseColor
    // through the normal one.
    const bool erase = mode == PRMODE_Erase && !(FStroke && FStroke->isMaskProtected());
    std::unique_ptr<TRestorePut4> keep;
    if (erase) keep = std::make_unique<TRestorePut4>(FPut.get(), EraseAlphaPut);
    SPut32 ctx{FPut.get(), img, FUseStdOnly ? SetPixel4ViaCallback : FPut.get().pixel4, FRenderParam.color.u32()};
    imageLoop(pres, putPenPixel, &ctx);
    return true;
  }
  const STipGeometry5 g = tipGeometry5(FPenParam, r);
  const float hx = g.columns ? g.X : g.X + std::fabs(g.s) * g.Y;
  const float hy = g.columns ? g.Y + std::fabs(g.s) * g.X : g.Y;
  const float cx = s.x + 0.5f, cy = s.y + 0.5f;
  if (!setupDab(cx, cy, s.p, hx, hy, mode == PRMODE_Erase ? FEraseColor : colour, img->width(), img->height()))
    return false;
  if (mode == PRMODE_WC) mixWaterColor(*img);
  const bool erase = mode == PRMODE_Erase && !(FStroke && FStroke->isMaskProtected());
  std::unique_ptr<TRestorePut4> keep;
  if (erase) keep = std::make_unique<TRestorePut4>(FPut.get(), EraseAlphaPut);
  SPut32 ctx{FPut.get(), img, FUseStdOnly ? SetPixel4ViaCallback : FPut.get().pixel4, FRenderParam.color.u32()};
  if (r < 1.0f) {
    STipGeometry5 rows = g;
    rows.columns = false;
    rasterSmall(rows, cx, cy, s.p, img->width(), img->height(), putPenPixel, &ctx);
  } else {
    rasterScan(g, cx, cy, s.p, img->width(), img->height(), putPenPixel, &ctx);
  }
  return true;
}

// The single-channel path ignores colour. A null target for the chosen path gives false.
bool CPenRender5::Rendering(TMTC* image32, TChannel* image8, uint32_t colour, float r, const SStrokeData& sample) {
  if (isEnbRender1()) return render1chPen(image8, sample, r);
  return render4chPen(image32, sample, colour, r);
}

}  // namespace zv
