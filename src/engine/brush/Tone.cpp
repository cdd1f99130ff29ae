/*
 * Turns a cell size, angle, pattern and percent into a repeating 8-bit tile, then answers ink for
 * pixels anywhere on the plane from it. buildTone drives the work in a fixed order:
 * computeGeometry snaps the lattice to whole pixels, buildValues ranks the tile's pixels by spot
 * value, and buildTile turns those ranks into bytes and smaller levels. Each step reads what the
 * one before left in the members. getTone folds a pixel into the tile through the same A, b and k,
 * and fill calls it for one period and copies the rest.
 */
#include "brush/Tone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <new>

#include "platform/Texts.h"

namespace zv {

namespace {

// Trunc, less 1 below zero: a negative whole number steps down too.
inline int32_t floorTone(float v) {
  const int32_t t = int32_t(v);
  return v < 0 ? t - 1 : t;
}
// Lies in 0..1 on both sides of zero: -0.25 gives -0.25 + 1 = 0.75. A negative whole number gives
// 1, not 0.
inline float fracTone(float v) {
  return v - float(floorTone(v));
}
// Distance to the nearest whole number, sign ignored: 2.9 gives 0.1.
inline float nearDist(float v) {
  const float f = std::fabs(v) - std::trunc(std::fabs(v));
  return f > 0.5f ? 1 - f : f;
}

// X and Y run from -1 to 1 across a cell. Higher results take ink first; only their order matters,
// since buildValues rescales them and picks thresholds by rank.
float spot(int32_t pat, float X, float Y) {
  const float ax = std::fabs(X), ay = std::fabs(Y);
  switch (pat) {
    case tptRound:
      return ax + ay > 1 ? (ax - 1) * (ax - 1) + (ay - 1) * (ay - 1) - 1 : 1 - X * X - Y * Y;
    case tptSimpleDot:
      return 1 - X * X - Y * Y;
    case tptCosDot:
      return float((std::cos(M_PI * X) + std::cos(M_PI * Y)) / 2);
    case tptLine:
      return -ay;
    case tptLineX:
      return X;
    case tptLineY:
      return Y;
    case tptSquare:
      return -std::max(ax, ay);
    case tptCross:
      return -std::min(ax, ay);
    case tptDiamond:
      if (ax + ay <= 0.75f) return 1 - X * X - Y * Y;
      if (ax + ay <= 1.23f) return 1 - (0.85f * ax + ay);
      return (ax - 1) * (ax - 1) + (ay - 1) * (ay - 1) - 1;
    default:  // tptRhomboid
      return (0.9f * ax + ay) / 2;
  }
}

// Each level shows the one before at half scale, tiled: four copies side by side
// reduced two by two.
void reduceLevel(const TChannel& src, TChannel& dst) {
  // dst must have src's size. The modulo makes the tiling: at width 10, x = 7 reads columns 14 and
  // 15, which wrap to 4 and 5.
  const int32_t W = src.m_dwWidth, H = src.m_dwHeight;
  auto at = [&](int32_t x, int32_t y) -> int32_t { return *src.byteAt(x % W, y % H); };
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = dst.byteAt(0, y);
    for (int32_t x = 0; x < W; ++x)
      row[x] = uint8_t(
          (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
  }
}

}  // namespace

void InitToneAttr(SToneAttr& a) {
  a = SToneAttr{};
}

const char* GetTonePatTypeName(int32_t pat) {
  static const char* const names[] = {"Circle (screen)", "Circle (simple)", "Circle (Cos)", "Line",   "Line (X)",
                                      "Line (Y)",  "Square",   "Cross",    "Block", "Diamond"};
  // Only the low seven bits select the name, so 0x82 reads entry 2, and a negative pat cannot give
  // a negative index.
  const int32_t i = pat & 0x7F;
  return i < tptMaxNum ? shownText(names[i]) : "???";
}

float toneCellSize(float dpi, float line) {
  if (!std::isfinite(dpi) || !std::isfinite(line) || !(dpi > 0) || !(line > 0)) return 0;
  const float d = dpi / line;
  return std::isfinite(d) ? d : 0;
}

CToneMaker::CToneMaker() = default;

bool CToneMaker::computeGeometry(float d0, float deg, SGeometry& g) {
  // A cell this far outside 3..128 pixels can never snap into that range; refusing it
  // first keeps the period search bounded and its integer conversions defined.
  if (!std::isfinite(d0) || !std::isfinite(deg) || d0 < 2.0f || d0 > 200.0f) return false;
  // A square lattice repeats every quarter turn: angles outside 0..90 fold into it.
  float th = deg;
  // -30 becomes 60 and 135 becomes 45, so sine and cosine, and with them A and b, are never
  // meaningfully negative.
  if (th < 0 || th > 90) {
    th = std::fmod(th, 90.0f);
    if (th < 0) th += 90;
  }
  g.d = d0;
  g.degree = deg;
  g.radian = float(th * 0.017453292519943295);
  g.sn = std::sin(g.radian);
  g.cn = std::cos(g.radian);
  g.fa = d0 * g.sn;
  g.fb = d0 * g.cn;
  // Bounds the search so that n cells span less than 512 pixels along either axis, which also
  // limits the tile's size.
  const int32_t N = int32_t(512.0f / std::max(g.fa, g.fb)) - 1;
  if (N < 1) {
    g.n = 1;
  } else {
    float best = 10;
    g.n = 0;
    // Looks for the fewest cells whose two offsets both land close to whole pixels; if none is
    // within 0.05, the closest one is kept. For d0 = 10 at 45 degrees, fa and fb are 7.071 and i =
    // 14 is the first to pass, at 98.995.
    for (int32_t i = 1; i <= N; ++i) {
      const float e = nearDist(float(i) * g.fa) + nearDist(float(i) * g.fb);
      if (e < 0.05f) {
        g.n = i;
        break;
      }
      if (e < best) {
        best = e;
        g.n = i;
      }
    }
  }
  if (g.n <= 0) return false;
  // The 0.15 lifts a product just short of a whole number before truncation: 98.995 becomes 99,
  // not 98.
  g.A = int32_t(float(g.n) * g.fa + 0.15f);
  g.b = int32_t(float(g.n) * g.fb + 0.15f);
  g.U = std::sqrt(float(g.A) * float(g.A) + float(g.b) * float(g.b));
  if (!(g.U > 0)) return false;
  // Angle and cell size are derived again from the whole numbers A and b, so the lattice closes
  // exactly on the tile. In the example above, d becomes about 10.0005. degree and radian keep the
  // requested angle.
  g.sn = float(g.A) / g.U;
  g.cn = float(g.b) / g.U;
  g.d = g.U / float(g.n);
  g.fa = float(g.A) / float(g.n);
  g.fb = float(g.b) / float(g.n);
  // Integer division keeps k whole, so getTone can subtract it as an integer. It is negative when
  // A exceeds b.
  g.k = float((g.b - g.A) / 2);
  if (!(g.d >= 3 && g.d <= 128)) return false;
  // The tile is (A + b) x max(A, b); both sides must be positive.
  return g.A >= 0 && g.b >= 0 && g.A + g.b > 0;
}

bool CToneMaker::buildTone(int32_t pat, float _d, float deg, float per, int32_t ba) {
  // FHasGeometry is needed because d and degree start at 0 and would match a request for 0. A NaN
  // compares unequal, so it reaches the refusal in computeGeometry.
  const bool regeo = !FHasGeometry || _d != d || deg != degree;
  if (regeo) {
    // Geometry and levels are made in locals and moved into the members only once all have
    // succeeded, so a refusal here leaves the old tile usable.
    SGeometry g;
    if (!computeGeometry(_d, deg, g)) return false;
    const int32_t W = g.A + g.b, H = std::max(g.A, g.b);
    std::array<std::unique_ptr<TChannel>, kToneLevels> levels;
    try {
      for (auto& l : levels) {
        l = std::make_unique<TChannel>(W, H);
        if (!l->isEnable()) return false;
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    d = g.d;
    degree = g.degree;
    radian = g.radian;
    sn = g.sn;
    cn = g.cn;
    fa = g.fa;
    fb = g.fb;
    U = g.U;
    A = g.A;
    b = g.b;
    n = g.n;
    k = g.k;
    FTileMipmaps = std::move(levels);
    FHasGeometry = true;
  }
  const int32_t p = std::clamp(pat, int32_t(0), int32_t(tptMaxNum - 1));
  // Spot values depend on geometry and pattern alone; when both stand, a new percent or band only
  // needs buildTile.
  const bool revalue = regeo || p != patType || valAry.empty();
  percent = std::isfinite(per) ? std::clamp(per, 0.0f, 100.0f) : 0.0f;
  patType = p;
  band = ba;
  if (revalue) buildValues();
  if (!valAry.empty()) buildTile();
  FBuilt = true;
  return true;
}

void CToneMaker::buildValues() {
  const int32_t W = A + b, H = std::max(A, b);
  try {
    valAry.assign(size_t(W) * size_t(H), 0.0f);
  } catch (const std::bad_alloc&) {
    valAry.clear();
    return;
  }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // The pixel centre, shifted down by k, is rotated into lattice axes and measured in cells;
      // the fractions then become -1..1 within a cell. The sign flip puts the pixels to be inked
      // first at the low end of the sort.
      const float px = float(x) + 0.5f, py = float(y) + k + 0.5f;
      const float u = (cn * px - sn * py) / d, v = (sn * px + cn * py) / d;
      const float X = 2 * fracTone(u) - 1, Y = 2 * fracTone(v) - 1;
      valAry[size_t(y) * size_t(W) + size_t(x)] = -spot(patType, X, Y);
    }
  float mx = 0, mn = 10000;
  for (float v : valAry) {
    if (v > mx)
      mx = v;
    else if (v < mn)
      mn = v;
  }
  const float span = mx - mn;
  for (float& v : valAry) v = span != 0 ? (v - mn) / span : 0.0f;

  std::vector<float> sorted(valAry);
  std::sort(sorted.begin(), sorted.end());
  const int64_t len = int64_t(sorted.size());
  for (int32_t i = 0; i <= 100; ++i) {
    // Entry i is the value at i percent of the sorted pixels: with 28 pixels, 25 reads index 7,
    // and 100 is held to 27, the last.
    const int64_t f = std::min<int64_t>(len * i / 100, len - 1);
    SThreshold& t = mapTbl[size_t(i)];
    t.index = i;
    t.value = sorted[size_t(f)];
    int32_t c = 1;
    for (int64_t j = f - 1; j >= 0 && sorted[size_t(j)] == t.value; --j) ++c;
    for (int64_t j = f + 1; j < len && sorted[size_t(j)] == t.value; ++j) ++c;
    t.count = c;
  }
  for (int32_t i = 0; i <= 100; ++i) {
    SThreshold& t = mapTbl[size_t(i)];
    // Counts neighbouring percents that share this threshold, so buildTile can step over a run of
    // ties.
    t.prevSame = t.nextSame = 0;
    for (int32_t j = i - 1; j >= 0 && mapTbl[size_t(j)].value == t.value; --j) ++t.prevSame;
    for (int32_t j = i + 1; j <= 100 && mapTbl[size_t(j)].value == t.value; ++j) ++t.nextSame;
  }
}

void CToneMaker::buildTile() {
  const int32_t idx = std::clamp(int32_t(percent), 0, 100);
  // The band widens the threshold into a soft edge, counted in percent steps and kept within
  // 0..100. At 50 with band 5 and no ties, the ramp runs from entry 45 to 55. If entries 40 to 60
  // are equal, both limits have the same value and the edge stays hard.
  const int32_t lo = idx - std::min(std::max(mapTbl[size_t(idx)].prevSame, band), idx);
  const int32_t hi = idx + std::min(std::max(mapTbl[size_t(idx)].nextSame, band), 100 - idx);
  limitL = mapTbl[size_t(lo)].value;
  limitR = mapTbl[size_t(hi)].value;
  range = limitR - limitL;
  TChannel& t0 = *FTileMipmaps[0];
  const int32_t W = t0.m_dwWidth, H = t0.m_dwHeight;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = t0.byteAt(0, y);
    const float* v = &valAry[size_t(y) * size_t(W)];
    for (int32_t x = 0; x < W; ++x) {
      // With equal limits one of the first two tests catches every value, so the division never
      // sees a zero range.
      if (v[x] <= limitL)
        row[x] = 0;
      else if (v[x] >= limitR)
        row[x] = 255;
      else
        row[x] = uint8_t(int32_t((v[x] - limitL) * 255 / range));
    }
  }
  for (int32_t i = 1; i < kToneLevels; ++i)
    reduceLevel(*FTileMipmaps[size_t(i) - 1], *FTileMipmaps[size_t(i)]);
}

uint8_t CToneMaker::getTone(int32_t x, int32_t y, int32_t AMipmapIndex) const {
  if (!FBuilt) return 0;
  // Coordinates are not scaled for smaller levels: every level has level 0's size and holds a
  // finer pattern.
  const TChannel& t =
      *FTileMipmaps[size_t(AMipmapIndex >= 0 && AMipmapIndex < kToneLevels ? AMipmapIndex : 0)];
  const float px = float(x) + 0.5f, py = float(y) + 0.5f;
  // Position in whole periods along the rotated axes; i and j name the period square, and ox, oy
  // is its corner on the pixel grid.
  const float s = (px * cn - py * sn) / U, tt = (px * sn + py * cn) / U;
  const int64_t i = floorTone(s), j = floorTone(tt);
  const int64_t ox = i * b + j * A, oy = -i * A + j * b;
  int64_t tx = int64_t(x) - ox;
  int64_t ty = int64_t(y) - oy - int64_t(k);
  // The rotated square sticks out of the upright tile. Each branch moves by a sum or difference of
  // the periods (b, -A) and (A, b), which leaves the tone unchanged. With A = 3, b = 4, k = 0,
  // pixel (3, -1) moves by (3, 4) to (6, 3), inside the 7 x 4 tile.
  if (ty >= 0) {
    if (tx >= A) {
      if (ty >= b) {
        tx -= A;
        ty -= b;
      }
    } else if (ty >= A) {
      tx += b;
      ty -= A;
    }
  } else if (tx < b) {
    if (b < -ty) {
      tx += A - b;
      ty += A + b;
    } else {
      tx += A;
      ty += b;
    }
  } else if (A < -ty) {
    tx += A - b;
    ty += A + b;
  } else {
    tx -= b;
    ty += A;
  }
  // Rounding in s and tt can pick the neighbouring square near an edge; the clamp keeps the read
  // inside the tile.
  tx = std::clamp<int64_t>(tx, 0, t.m_dwWidth - 1);
  ty = std::clamp<int64_t>(ty, 0, t.m_dwHeight - 1);
  // The tile stores 0 where ink goes, so it is inverted here.
  return uint8_t(255 - *t.byteAt(int32_t(tx), int32_t(ty)));
}

// dx, dy is the plane position of the channel's top left pixel, so adjoining channels filled with
// matching offsets join without a seam. Before a build the period is 0 and getTone fills the
// channel with 0.
bool CToneMaker::fill(TChannel& ch, int32_t dx, int32_t dy) const {
  const int32_t W = ch.m_dwWidth, H = ch.m_dwHeight;
  // The tone repeats by (b, -A) and (A, b), so along each axis every
  // (A^2 + b^2) / gcd(A, b) pixels: one period is computed, the rest copied.
  const int64_t g = std::gcd(int64_t(std::abs(A)), int64_t(std::abs(b)));
  // A = 3, b = 4 gives 25; A = 6, b = 8 gives 100 / 2 = 50.
  const int64_t period = FBuilt && g > 0 ? (int64_t(A) * A + int64_t(b) * b) / g : 0;
  const int32_t pw = period > 0 && period < W ? int32_t(period) : W;
  const int32_t ph = period > 0 && period < H ? int32_t(period) : H;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = ch.byteAt(0, y);
    if (y >= ph) {
      std::memcpy(row, ch.byteAt(0, y - ph), size_t(W));
      continue;
    }
    for (int32_t x = 0; x < pw; ++x) row[x] = getTone(dx + x, dy + y, 0);
    for (int32_t x = pw; x < W;) {
      // x stays a whole number of periods until the last, shorter copy.
      const int32_t n = std::min(x, W - x);
      std::memcpy(row + x, row, size_t(n));
      x += n;
    }
  }
  return true;
}

}  // namespace zv
