#include "transform/transformPrims.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "pixels/BlendRows.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

int32_t roundOff(float x) {
  // Formed in double so that the half added is exact for every Single.
  const double v = x > 0 ? std::trunc(double(x) + 0.5) : std::trunc(double(x) - 0.5);
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (v > 2147483647.0) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

sRectF calcPointsRectF(const TPointF* p) {
  sRectF r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < 4; ++i) {
    r.x0 = std::min(r.x0, p[i].x);
    r.y0 = std::min(r.y0, p[i].y);
    r.x1 = std::max(r.x1, p[i].x);
    r.y1 = std::max(r.y1, p[i].y);
  }
  return r;
}

sRect calcPointsRect(const TPointF* p) {
  const sRectF f = calcPointsRectF(p);
  return {roundOff(f.x0), roundOff(f.y0), roundOff(f.x1), roundOff(f.y1)};
}

// ---- bicubic weights ------------------------------------------------------------

namespace {
TBicubicTable gBicubic;

void buildBicubic() {
  for (int i = 0; i < 64; ++i) {
    const float a = float(i / 64.0 + 5.0);
    const float b = std::floor(a - 0.5f);
    for (int j = 0; j < 4; ++j) gBicubic[i][j] = cubicKernel(std::fabs(b - 0.5f + float(j) - a));
  }
}
}  // namespace

void initBicubicTable() { (void)bicubicTable(); }

// A function's own static rather than call_once: the eight-lane sampler asks for the table
// every eight samples, and call_once reaches thread-local storage each time it is asked.
const TBicubicTable& bicubicTable() {
  static const bool built = (buildBicubic(), true);
  (void)built;
  return gBicubic;
}

// ---- samplers -------------------------------------------------------------------

namespace {
inline int32_t clampI(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline bool insideSize(int32_t x, int32_t y, int32_t w, int32_t h) {
  return x >= 0 && y >= 0 && x < w && y < h;
}
}  // namespace

void calcBilinearValue(uint8_t& ADst, CBlockVCH& S, int32_t px, int32_t py) {
  const int32_t w = S.Width(), h = S.Height();
  if (w <= 0 || h <= 0) return;
  const int32_t x0 = clampI((px - 32) >> 6, 0, w - 1), x1 = clampI(x0 + 1, 0, w - 1);
  const int32_t y0 = clampI((py - 32) >> 6, 0, h - 1), y1 = clampI(y0 + 1, 0, h - 1);
  const uint32_t fx = uint32_t(px - 32) & 63, fy = uint32_t(py - 32) & 63;
  const uint32_t v = (64 - fx) * (64 - fy) * S.getColor(x0, y0) + fx * (64 - fy) * S.getColor(x1, y0) +
                     (64 - fx) * fy * S.getColor(x0, y1) + fx * fy * S.getColor(x1, y1);
  ADst = uint8_t(v >> 12);
}

void calcBilinearColor(sBGRA& ADst, CBlockVMTC& S, TPoint p) {
  const int32_t w = S.Width(), h = S.Height();
  if (w <= 0 || h <= 0) return;
  const int32_t x0 = clampI((p.x - 32) >> 6, 0, w - 1), x1 = clampI(x0 + 1, 0, w - 1);
  const int32_t y0 = clampI((p.y - 32) >> 6, 0, h - 1), y1 = clampI(y0 + 1, 0, h - 1);
  const uint32_t fx = uint32_t(p.x - 32) & 63, fy = uint32_t(p.y - 32) & 63;
  const uint32_t w00 = (64 - fx) * (64 - fy), w10 = fx * (64 - fy), w01 = (64 - fx) * fy, w11 = fx * fy;
  const sBGRA c00 = sBGRA::fromU32(S.getColor(x0, y0)), c10 = sBGRA::fromU32(S.getColor(x1, y0));
  const sBGRA c01 = sBGRA::fromU32(S.getColor(x0, y1)), c11 = sBGRA::fromU32(S.getColor(x1, y1));
  auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint8_t((w00 * a + w10 * b + w01 * c + w11 * d) >> 12);
  };
  ADst.B = mix(c00.B, c10.B, c01.B, c11.B);
  ADst.G = mix(c00.G, c10.G, c01.G, c11.G);
  ADst.R = mix(c00.R, c10.R, c01.R, c11.R);
  ADst.A = mix(c00.A, c10.A, c01.A, c11.A);
}

void calcBilinearColorAlpha(sBGRA& ADst, CBlockVMTC& S, TPoint p) {
  const int32_t w = S.Width(), h = S.Height();
  const int32_t x0 = (p.x - 32) >> 6, y0 = (p.y - 32) >> 6;
  const uint32_t fx = uint32_t(p.x - 32) & 63, fy = uint32_t(p.y - 32) & 63;
  const uint32_t wt[4] = {(64 - fx) * (64 - fy), fx * (64 - fy), (64 - fx) * fy, fx * fy};
  const int32_t dx[4] = {0, 1, 0, 1}, dy[4] = {0, 0, 1, 1};
  uint32_t sa = 0, sb = 0, sg = 0, sr = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t x = x0 + dx[k], y = y0 + dy[k];
    if (!insideSize(x, y, w, h)) continue;  // outside counts as transparent
    const sBGRA c = sBGRA::fromU32(S.getColor(x, y));
    const uint32_t wa = wt[k] * c.A;
    sa += wa;
    sb += wa * c.B;
    sg += wa * c.G;
    sr += wa * c.R;
  }
  ADst.A = uint8_t(sa >> 12);
  // Below one whole alpha step the colour is not reliable: the old one stays.
  if (sa < 4096) return;
  ADst.B = uint8_t(sb / sa);
  ADst.G = uint8_t(sg / sa);
  ADst.R = uint8_t(sr / sa);
}

void calcBicubicValue(uint8_t& ADst, CBlockVCH& S, int32_t px, int32_t py, uint8_t AOutside) {
  const TBicubicTable& T = bicubicTable();
  const float* wx = T[std::abs(px) & 63];
  const float* wy = T[std::abs(py) & 63];
  const int32_t x0 = ((px - 32) >> 6) - 1, y0 = ((py - 32) >> 6) - 1;
  const int32_t w = S.Width(), h = S.Height();
  // The sixteen taps inside the image and inside one block (nearly always) are read with
  // one block lookup instead of one per tap.
  uint32_t tap[16];
  bool read = false;
  const int32_t m = S.BlockMask();
  if (x0 >= 0 && y0 >= 0 && x0 + 3 < w && y0 + 3 < h && (x0 & ~m) == ((x0 + 3) & ~m) &&
      (y0 & ~m) == ((y0 + 3) & ~m)) {
    if (const SBlockPack* pk = S.seekBlock(x0, y0, false)) {
      if (!pk->committed()) {
        std::fill(tap, tap + 16, pk->bgCol.u32());
      } else {
        const int32_t u = S.BlockUnitSize();
        const uint8_t* a = static_cast<const uint8_t*>(S.blockAddr(pk)) + int64_t(y0 & m) * u + (x0 & m);
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) tap[r * 4 + c] = a[int64_t(r) * u + c];
      }
      read = true;
    }
  }
  if (!read)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const int32_t x = x0 + c, y = y0 + r;
        tap[r * 4 + c] = insideSize(x, y, w, h) ? S.getColor(x, y) : AOutside;
      }
  uint32_t lo = 255, hi = 0;
  float sum = 0;
  for (int r = 0; r < 4; ++r) {
    float row = 0;
    for (int c = 0; c < 4; ++c) {
      const uint32_t v = tap[r * 4 + c];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      row += float(v) * wx[c] * wy[r];
    }
    sum += row;
  }
  const int32_t v = int32_t(std::floor(sum + 0.5f));
  ADst = uint8_t(clampI(v, int32_t(lo), int32_t(hi)));
}

namespace {
// The 32-bit bicubic sample at p of a w x h picture whose pixels a tap reader gives:
// taps.row(x0, y, out) the four pixels x0 .. x0 + 3 of row y at once where it can (all
// inside the picture), taps.at(x, y) one pixel inside it. Taps outside the picture are
// transparent. The arithmetic is one for every reader, so the same pixels give the same
// bytes however they are read.
template <class Taps>
void bicubicColorOf(sBGRA& ADst, int32_t w, int32_t h, Taps& taps, TPoint p) {
  const TBicubicTable& T = bicubicTable();
  const float* wx = T[std::abs(p.x) & 63];
  const float* wy = T[std::abs(p.y) & 63];
  const int32_t x0 = ((p.x - 32) >> 6) - 1, y0 = ((p.y - 32) >> 6) - 1;
  // The three colour sums run side by side in one vector (each lane the same single
  // products and sums, in the same order, as one channel alone); the floors and ceilings
  // of the four channels are bytewise minima and maxima of the packed pixels.
  __m128i loV = _mm_set1_epi32(-1), hiV = _mm_setzero_si128();
  __m128 sumV = _mm_setzero_ps();
  float sa = 0;
  const bool colsIn = x0 >= 0 && x0 + 3 < w;
  taps.begin(x0, y0);
  // All sixteen taps inside and read row by row (nearly every sample): the products of a
  // row at once, the sums tap by tap in the order below, the alpha sum riding in the fourth
  // lane (wa times 1 is wa), so that every sum is the one the loop below forms.
  if (colsIn && y0 >= 0 && y0 + 3 < h) {
    alignas(16) uint32_t rows[4][4];
    if (taps.row(x0, y0, rows[0]) && taps.row(x0, y0 + 1, rows[1]) && taps.row(x0, y0 + 2, rows[2]) &&
        taps.row(x0, y0 + 3, rows[3])) {
      const __m128i R0 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[0]));
      const __m128i R1 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[1]));
      const __m128i R2 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[2]));
      const __m128i R3 = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[3]));
      __m128i lo4 = _mm_min_epu8(_mm_min_epu8(R0, R1), _mm_min_epu8(R2, R3));
      __m128i hi4 = _mm_max_epu8(_mm_max_epu8(R0, R1), _mm_max_epu8(R2, R3));
      lo4 = _mm_min_epu8(lo4, _mm_shuffle_epi32(lo4, 0x4E));
      lo4 = _mm_min_epu8(lo4, _mm_shuffle_epi32(lo4, 0xB1));
      hi4 = _mm_max_epu8(hi4, _mm_shuffle_epi32(hi4, 0x4E));
      hi4 = _mm_max_epu8(hi4, _mm_shuffle_epi32(hi4, 0xB1));
      const __m128 wxv = _mm_loadu_ps(wx);
      const __m128 colour = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
      const __m128 oneA = _mm_set_ps(1.0f, 0, 0, 0);
      const __m128i zero = _mm_setzero_si128();
      const __m128i Rs[4] = {R0, R1, R2, R3};
      for (int r = 0; r < 4; ++r) {
        const __m128i R = Rs[r];
        const __m128 wa = _mm_mul_ps(_mm_mul_ps(wxv, _mm_set1_ps(wy[r])), _mm_cvtepi32_ps(_mm_srli_epi32(R, 24)));
        const __m128i l16 = _mm_unpacklo_epi8(R, zero), h16 = _mm_unpackhi_epi8(R, zero);
        const __m128 px[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(l16, zero)),
                              _mm_cvtepi32_ps(_mm_unpackhi_epi16(l16, zero)),
                              _mm_cvtepi32_ps(_mm_unpacklo_epi16(h16, zero)),
                              _mm_cvtepi32_ps(_mm_unpackhi_epi16(h16, zero))};
        auto tap = [&](__m128 w1, __m128 p) {
          sumV = _mm_add_ps(sumV, _mm_mul_ps(w1, _mm_or_ps(_mm_and_ps(p, colour), oneA)));
        };
        tap(_mm_shuffle_ps(wa, wa, 0x00), px[0]);
        tap(_mm_shuffle_ps(wa, wa, 0x55), px[1]);
        tap(_mm_shuffle_ps(wa, wa, 0xAA), px[2]);
        tap(_mm_shuffle_ps(wa, wa, 0xFF), px[3]);
      }
      loV = lo4;
      hiV = hi4;
      float all[4];
      _mm_storeu_ps(all, sumV);
      sa = all[3];
      sumV = _mm_and_ps(sumV, colour);
      goto finish;
    }
  }
  for (int r = 0; r < 4; ++r) {
    const int32_t y = y0 + r;
    uint32_t row[4];
    const bool rowRead = colsIn && y >= 0 && y < h && taps.row(x0, y, row);
    for (int c = 0; c < 4; ++c) {
      const int32_t x = x0 + c;
      if (!insideSize(x, y, w, h)) {
        loV = _mm_setzero_si128();  // transparent: every channel's floor drops to 0
        continue;
      }
      const uint32_t col = rowRead ? row[c] : taps.at(x, y);
      const __m128i px = _mm_cvtsi32_si128(int32_t(col));
      loV = _mm_min_epu8(loV, px);
      hiV = _mm_max_epu8(hiV, px);
      const float wa = wx[c] * wy[r] * float(col >> 24);
      sa += wa;
      const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(px, _mm_setzero_si128()), _mm_setzero_si128());
      sumV = _mm_add_ps(sumV, _mm_mul_ps(_mm_set1_ps(wa), _mm_cvtepi32_ps(lanes)));
    }
  }
finish:
  float sc[4];
  _mm_storeu_ps(sc, sumV);
  const uint32_t loP = uint32_t(_mm_cvtsi128_si32(loV)), hiP = uint32_t(_mm_cvtsi128_si32(hiV));
  int32_t lo[4], hi[4];
  for (int k = 0; k < 4; ++k) lo[k] = int32_t(loP >> (8 * k) & 0xFF), hi[k] = int32_t(hiP >> (8 * k) & 0xFF);
  if (sa <= 0) return;
  auto trunc = [](float v) {
    return v >= 2147483647.0f ? 2147483647 : (v <= -2147483648.0f ? INT32_MIN : int32_t(v));
  };
  ADst.A = uint8_t(clampI(trunc(sa + 0.5f), lo[3], hi[3]));
  ADst.B = uint8_t(clampI(trunc(sc[0] / sa + 0.5f), lo[0], hi[0]));
  ADst.G = uint8_t(clampI(trunc(sc[1] / sa + 0.5f), lo[1], hi[1]));
  ADst.R = uint8_t(clampI(trunc(sc[2] / sa + 0.5f), lo[2], hi[2]));
}

// Four pixels of a row of a block store in one lookup when they lie in one block; four
// rows in one block (most samples) share that lookup.
struct BlockTaps {
  CBlockVMTC& S;
  int32_t mask;
  psBlockPack shared = nullptr;
  bool sharedValid = false;
  void begin(int32_t x0, int32_t y0) {
    const int32_t w = S.Width(), h = S.Height();
    sharedValid = x0 >= 0 && x0 + 3 < w && (x0 & ~mask) == ((x0 + 3) & ~mask) && y0 >= 0 && y0 + 3 < h &&
                  (y0 & ~mask) == ((y0 + 3) & ~mask);
    shared = sharedValid ? S.seekBlock(x0, y0, false) : nullptr;
  }
  bool row(int32_t x0, int32_t y, uint32_t (&out)[4]) {
    if ((x0 & ~mask) != ((x0 + 3) & ~mask)) return false;
    psBlockPack pk = shared ? shared : S.seekBlock(x0, y, false);
    if (!pk) return false;
    if (!pk->committed()) {
      for (uint32_t& v : out) v = pk->bgCol.u32();
    } else {
      const sBGRA* px =
          static_cast<const sBGRA*>(S.blockAddr(pk)) + int64_t(y & mask) * S.BlockUnitSize() + (x0 & mask);
      for (int c = 0; c < 4; ++c) out[c] = px[c].u32();
    }
    return true;
  }
  // Four pixels of a row that crosses one block edge, from the two blocks (false where
  // getColor would read them otherwise: an untouched store, a missing block).
  bool rowAcross(int32_t x0, int32_t y, uint32_t (&out)[4]) {
    if (S.isUntouched()) return false;
    const int32_t xe = (x0 + 3) & ~mask;  // the second block's first column
    const psBlockPack a = S.seekBlock(x0, y, false), b = S.seekBlock(xe, y, false);
    if (!a || !b) return false;
    const int64_t at = int64_t(y & mask) * S.BlockUnitSize();
    for (int c = 0; c < 4; ++c) {
      const int32_t x = x0 + c;
      const psBlockPack pk = x < xe ? a : b;
      out[c] = pk->committed() ? static_cast<const sBGRA*>(S.blockAddr(pk))[at + (x & mask)].u32() : pk->bgCol.u32();
    }
    return true;
  }
  uint32_t at(int32_t x, int32_t y) { return S.getColor(x, y); }
};

// Area of store S seen at a place: picture pixel (x, y) inside `area` (picture
// coordinates) is S's pixel (x + dx, y + dy), every other one transparent white.
struct PlacedTaps {
  BlockTaps src;
  sRect area;
  int32_t dx, dy;
  void begin(int32_t x0, int32_t y0) { src.begin(x0 + dx, y0 + dy); }
  bool row(int32_t x0, int32_t y, uint32_t (&out)[4]) {
    if (y < area.y0 || y >= area.y1 || x0 < area.x0 || x0 + 3 >= area.x1) return false;
    return src.row(x0 + dx, y + dy, out);
  }
  bool rowAcross(int32_t x0, int32_t y, uint32_t (&out)[4]) {
    if (y < area.y0 || y >= area.y1 || x0 < area.x0 || x0 + 3 >= area.x1) return false;
    return src.rowAcross(x0 + dx, y + dy, out);
  }
  uint32_t at(int32_t x, int32_t y) {
    return x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1 ? src.at(x + dx, y + dy) : 0x00FFFFFFu;
  }
};

// The sixteen taps of the sample at p, row by row, where all lie inside the picture: a row
// at once where it lies in one block (as bicubicColorOf reads them), from its two blocks
// where it crosses an edge, else pixel by pixel. bicubicColorOf forms the same sums from
// the same pixels however they are read.
template <class Taps>
bool readTapsOf(int32_t w, int32_t h, Taps& taps, TPoint p, uint32_t (&out)[16]) {
  const int32_t x0 = ((p.x - 32) >> 6) - 1, y0 = ((p.y - 32) >> 6) - 1;
  if (x0 < 0 || x0 + 3 >= w || y0 < 0 || y0 + 3 >= h) return false;
  taps.begin(x0, y0);
  uint32_t row[4];
  for (int r = 0; r < 4; ++r) {
    if (taps.row(x0, y0 + r, row) || taps.rowAcross(x0, y0 + r, row))
      std::memcpy(out + 4 * r, row, sizeof row);
    else
      for (int c = 0; c < 4; ++c) out[4 * r + c] = taps.at(x0 + c, y0 + r);
  }
  return true;
}

PlacedTaps placedTaps(CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h) {
  // The area as it lands in the picture, clipped to the picture.
  const sRect placed{std::max(AAt.x, 0), std::max(AAt.y, 0),
                     int32_t(std::min<int64_t>(int64_t(AAt.x) + (AArea.x1 - AArea.x0), w)),
                     int32_t(std::min<int64_t>(int64_t(AAt.y) + (AArea.y1 - AArea.y0), h))};
  return PlacedTaps{{ASrc, ASrc.BlockMask()}, placed, AArea.x0 - AAt.x, AArea.y0 - AAt.y};
}
}  // namespace

bool readBicubicTaps(CBlockVMTC& S, TPoint p, uint32_t (&ATaps)[16]) {
  BlockTaps taps{S, S.BlockMask()};
  return readTapsOf(S.Width(), S.Height(), taps, p, ATaps);
}

bool readBicubicTapsPlaced(CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h, TPoint APos,
                           uint32_t (&ATaps)[16]) {
  PlacedTaps taps = placedTaps(ASrc, AArea, AAt, w, h);
  return readTapsOf(w, h, taps, APos, ATaps);
}

CBicubicTapReader::CBicubicTapReader(CBlockVMTC& ASrc)
    : FSrc(&ASrc),
      FSrcArea{0, 0, ASrc.Width(), ASrc.Height()},
      FArea{0, 0, ASrc.Width(), ASrc.Height()},
      FW(ASrc.Width()),
      FH(ASrc.Height()),
      FSw(ASrc.Width()),
      FSh(ASrc.Height()),
      FMask(ASrc.BlockMask()),
      FUnit(ASrc.BlockUnitSize()) {
  while ((1 << FShift) < FUnit) ++FShift;
  FCached = !ASrc.isUntouched() && FUnit == 1 << FShift;
}

CBicubicTapReader::CBicubicTapReader(CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h)
    : CBicubicTapReader(ASrc) {
  const PlacedTaps t = placedTaps(ASrc, AArea, AAt, w, h);
  FSrcArea = AArea, FAt = AAt, FPlaced = true;
  FArea = t.area, FW = w, FH = h, FDx = t.dx, FDy = t.dy;
}

bool CBicubicTapReader::plain(TPoint p, uint32_t (&ATaps)[16]) {
  return FPlaced ? readBicubicTapsPlaced(*FSrc, FSrcArea, FAt, FW, FH, p, ATaps)
                 : readBicubicTaps(*FSrc, p, ATaps);
}

[[gnu::always_inline]] inline const CBicubicTapReader::Slot* CBicubicTapReader::block(int32_t lx,
                                                                                      int32_t ly) {
  const int32_t bx = lx & ~FMask, by = ly & ~FMask;
  Slot& s = FSlots[slotOf(bx, by)];
  if (s.bx != bx || s.by != by) {
    const psBlockPack pk = FSrc->seekBlock(bx, by, false);
    s.bx = bx, s.by = by, s.found = pk != nullptr;
    s.base = pk && pk->committed() ? static_cast<const uint32_t*>(FSrc->blockAddr(pk)) : nullptr;
    s.bg = pk ? pk->bgCol.u32() : 0;
  }
  return s.found ? &s : nullptr;
}

bool CBicubicTapReader::readAny(TPoint p, uint32_t (&ATaps)[16]) {
  const int32_t x0 = ((p.x - 32) >> 6) - 1, y0 = ((p.y - 32) >> 6) - 1;
  if (x0 < 0 || x0 + 3 >= FW || y0 < 0 || y0 + 3 >= FH) return false;
  // The plain reader takes the taps reaching past the store's pixels in the picture.
  if (!FCached || x0 < FArea.x0 || x0 + 3 >= FArea.x1 || y0 < FArea.y0 || y0 + 3 >= FArea.y1)
    return plain(p, ATaps);
  const int32_t lx = x0 + FDx, ly = y0 + FDy;
  if (lx < 0 || lx + 3 >= FSw || ly < 0 || ly + 3 >= FSh) return plain(p, ATaps);
  // Up to two blocks across and two down; the columns before xe lie in the left ones.
  const int32_t xe = (lx + 3) & ~FMask, ye = (ly + 3) & ~FMask;
  const int32_t split = xe > lx ? xe - lx : 4;
  if (split == 4 && ye <= ly) {  // one block (most samples)
    const Slot* a = block(lx, ly);
    if (!a) return plain(p, ATaps);
    const int64_t at = int64_t(ly & FMask) * FUnit + (lx & FMask);
    if (a->base) {
      for (int r = 0; r < 4; ++r) std::memcpy(ATaps + 4 * r, a->base + at + int64_t(r) * FUnit, 16);
    } else {
      for (uint32_t& t : ATaps) t = a->bg;
    }
    return true;
  }
  const Slot* top[2] = {block(lx, ly), split < 4 ? block(lx + 3, ly) : nullptr};
  const Slot* bottom[2] = {top[0], top[1]};
  if (ye > ly) bottom[0] = block(lx, ly + 3), bottom[1] = split < 4 ? block(lx + 3, ly + 3) : nullptr;
  if (!top[0] || !bottom[0] || (split < 4 && (!top[1] || !bottom[1]))) return plain(p, ATaps);
  for (int r = 0; r < 4; ++r) {
    const int32_t y = ly + r;
    const Slot* const* row = y < ye || ye <= ly ? top : bottom;
    const int64_t at = int64_t(y & FMask) * FUnit;
    const Slot* a = row[0];
    if (split == 4 && a->base) {
      std::memcpy(ATaps + 4 * r, a->base + at + (lx & FMask), 16);
      continue;
    }
    // A row across a block edge: the run in each block copied at once.
    const Slot* b = row[1];
    uint32_t* out = ATaps + 4 * r;
    if (a->base)
      std::memcpy(out, a->base + at + (lx & FMask), size_t(split) * 4);
    else
      std::fill_n(out, split, a->bg);
    if (split < 4) {
      if (b->base)
        std::memcpy(out + split, b->base + at, size_t(4 - split) * 4);
      else
        std::fill_n(out + split, 4 - split, b->bg);
    }
  }
  return true;
}

void CBicubicTapReader::copyArea(const sRect& r, uint32_t* dst, int64_t stride) {
  const int32_t n = r.x1 - r.x0;
  // The columns of the store's pixels in the picture; the rest is transparent white, as the
  // placed reader gives it.
  const int32_t a0 = std::clamp(FArea.x0, r.x0, r.x1), a1 = std::clamp(FArea.x1, a0, r.x1);
  for (int32_t y = r.y0; y < r.y1; ++y, dst += stride) {
    if (y < FArea.y0 || y >= FArea.y1) {
      std::fill_n(dst, n, 0x00FFFFFFu);
      continue;
    }
    std::fill_n(dst, a0 - r.x0, 0x00FFFFFFu);
    std::fill_n(dst + (a1 - r.x0), r.x1 - a1, 0x00FFFFFFu);
    const int32_t ly = y + FDy;
    const bool rowIn = FCached && ly >= 0 && ly < FSh;
    for (int32_t x = a0; x < a1;) {
      const int32_t lx = x + FDx;
      uint32_t* out = dst + (x - r.x0);
      if (rowIn && lx >= 0 && lx < FSw) {
        // The run of this row inside one block, copied (or filled) at once.
        const int32_t run = std::min({a1 - x, FUnit - (lx & FMask), FSw - lx});
        if (const Slot* s = block(lx, ly)) {
          if (s->base)
            std::memcpy(out, s->base + int64_t(ly & FMask) * FUnit + (lx & FMask), size_t(run) * 4);
          else
            std::fill_n(out, run, s->bg);
          x += run;
          continue;
        }
      }
      // A missing block, an untouched store or a pixel past the store: as the plain reader
      // reads it, pixel by pixel.
      *out = FSrc->getColor(lx, ly);
      ++x;
    }
  }
}

void calcBicubicColor(sBGRA& ADst, CBlockVMTC& S, TPoint p) {
  BlockTaps taps{S, S.BlockMask()};
  bicubicColorOf(ADst, S.Width(), S.Height(), taps, p);
}

void calcBicubicColorPlaced(sBGRA& ADst, CBlockVMTC& ASrc, const sRect& AArea, TPoint AAt, int32_t w, int32_t h,
                            TPoint APos) {
  PlacedTaps taps = placedTaps(ASrc, AArea, AAt, w, h);
  bicubicColorOf(ADst, w, h, taps, APos);
}

namespace {
std::atomic<bool> gBicubicLanesAllowed{true};
}  // namespace

bool bicubicLanes() {
  static const bool has = cpuHasAVX2();
  return has && gBicubicLanesAllowed.load(std::memory_order_relaxed);
}

void allowBicubicLanes(bool on) { gBicubicLanesAllowed.store(on, std::memory_order_relaxed); }

sBGRA mixColorByWeight(sBGRA P, sBGRA Q, uint32_t wp, uint32_t wq) {
  auto one = [&](uint8_t p, uint8_t q) {
    const uint32_t s = uint16_t(p * wp + q * wq);
    return uint8_t(std::min<uint32_t>((s * 32897u) >> 23, 255));
  };
  return {one(P.B, Q.B), one(P.G, Q.G), one(P.R, Q.R), one(P.A, Q.A)};
}

// ---- solver ---------------------------------------------------------------------

bool invertMatrix8(float (&a)[8][8]) {
  int piv[8];
  for (int i = 0; i < 8; ++i) {
    int p = i;
    float big = std::fabs(a[i][i]);
    for (int r = i + 1; r < 8; ++r)
      if (std::fabs(a[r][i]) > big) {
        big = std::fabs(a[r][i]);
        p = r;
      }
    if (big == 0) return false;
    piv[i] = p;
    if (p != i)
      for (int c = 0; c < 8; ++c) std::swap(a[i][c], a[p][c]);
    const float inv = 1.0f / a[i][i];
    a[i][i] = 1;
    for (int c = 0; c < 8; ++c) a[i][c] *= inv;
    for (int j = 0; j < 8; ++j) {
      if (j == i) continue;
      const float f = a[j][i];
      a[j][i] = 0;
      for (int c = 0; c < 8; ++c) a[j][c] -= f * a[i][c];
    }
  }
  // Row swaps of the elimination become column swaps of the inverse, undone last first.
  for (int i = 7; i >= 0; --i)
    if (piv[i] != i)
      for (int r = 0; r < 8; ++r) std::swap(a[r][i], a[r][piv[i]]);
  return true;
}

bool calcHomography(const TPointF* X, const TPointF* U, int32_t ALevel, bool ARelative, float (&h)[8]) {
  const float s = std::ldexp(1.0f, ALevel);
  const TPointF o = ARelative ? X[0] : TPointF{0, 0};
  TPointF x[4], u[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = {(X[k].x - o.x) / s, (X[k].y - o.y) / s};
    u[k] = {(U[k].x - o.x) / s, (U[k].y - o.y) / s};
  }
  float M[8][8], t[8];
  for (int k = 0; k < 4; ++k) {
    const float r0[8] = {u[k].x, u[k].y, 1, 0, 0, 0, -x[k].x * u[k].x, -x[k].x * u[k].y};
    const float r1[8] = {0, 0, 0, u[k].x, u[k].y, 1, -x[k].y * u[k].x, -x[k].y * u[k].y};
    std::memcpy(M[2 * k], r0, sizeof r0);
    std::memcpy(M[2 * k + 1], r1, sizeof r1);
    t[2 * k] = x[k].x;
    t[2 * k + 1] = x[k].y;
  }
  if (!invertMatrix8(M)) return false;
  for (int i = 0; i < 8; ++i) {
    float v = 0;
    for (int j = 0; j < 8; ++j) v += M[i][j] * t[j];
    h[i] = v;
  }
  return true;
}

}  // namespace zv
