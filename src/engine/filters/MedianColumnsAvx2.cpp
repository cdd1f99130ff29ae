// The larger medians' rows by column histograms, in AVX2: each source column keeps the
// counts of its 2 rad + 1 pixels per channel (sixteen coarse bins of sixteen values and
// the 256 fine ones, 16 bits a count) as the rows go down, and the window's counts are
// those of its columns summed, so a step to the right adds one column's coarse bins and
// takes another's away, sixteen counts in one instruction. The window's fine counts of a
// coarse bin are brought up to date only when a rank search reaches that bin.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MedianRows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

// Channels by byte of the pixel: B, G, R, A.
constexpr int kAlpha = 3;

struct alignas(32) SColumnCounts {
  uint16_t coarse[4][16];
  uint16_t fine[4][256];
  uint16_t withAlpha;  // pixels whose alpha is not 0: the colour channels count only these
  uint16_t opaque;     // pixels of alpha 255
};

inline __m256i load16(const uint16_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store16(uint16_t* p, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

// Running sums of sixteen counts (a window holds at most 255^2 < 65536 pixels).
inline __m256i runningSums(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
  // The low half's total carried into every count of the high half.
  const __m256i last = _mm256_shuffle_epi8(x, _mm256_set1_epi16(0x0F0E));
  return _mm256_add_epi16(x, _mm256_permute2x128_si256(last, last, 0x08));
}

// The first of sixteen running sums that reaches t (t no more than the last one).
inline int32_t firstReaching(__m256i sums, uint32_t t) {
  const __m256i tv = _mm256_set1_epi16(int16_t(uint16_t(t)));
  const __m256i ge = _mm256_cmpeq_epi16(_mm256_max_epu16(sums, tv), sums);
  return int32_t(__builtin_ctz(uint32_t(_mm256_movemask_epi8(ge)))) >> 1;
}

inline uint32_t lane(__m256i v, int32_t i) {
  alignas(32) uint16_t a[16];
  store16(a, v);
  return a[i];
}

class CMedianColumns {
 public:
  CMedianColumns(const sBGRA* const* rows, int32_t w, int32_t h, int32_t rad)
      : rows_(rows), w_(w), h_(h), rad_(rad), side_(2 * rad + 1) {}

  // Columns x0..x1 of rows y0..y1.
  void run(int32_t x0, int32_t x1, int32_t y0, int32_t y1, const MedianRowDone& done) {
    cx0_ = clampX(x0 - rad_);
    const int32_t cx1 = clampX(x1 - 1 + rad_);
    const int32_t nc = cx1 - cx0_ + 1;
    cols_.reset(new SColumnCounts[size_t(nc)]);
    std::memset(static_cast<void*>(cols_.get()), 0, sizeof(SColumnCounts) * size_t(nc));
    for (int32_t j = -rad_; j <= rad_; ++j) addRow(clampY(y0 + j), nc, 1);
    out_.resize(size_t(x1 - x0));
    for (int32_t y = y0; y < y1; ++y) {
      if (y > y0) {
        const int32_t leaving = clampY(y - 1 - rad_), entering = clampY(y + rad_);
        if (leaving != entering) moveRow(leaving, entering, nc);
      }
      row(x0, x1);
      done(y, x0, x1 - x0, out_.data());
    }
  }

 private:
  int32_t clampX(int32_t x) const { return std::clamp(x, 0, w_ - 1); }
  int32_t clampY(int32_t y) const { return std::clamp(y, 0, h_ - 1); }
  const SColumnCounts& col(int32_t x) const { return cols_[size_t(clampX(x) - cx0_)]; }

  static void count(SColumnCounts& c, sBGRA v, uint16_t s) {
    c.fine[kAlpha][v.A] += s;
    c.coarse[kAlpha][v.A >> 4] += s;
    c.opaque += v.A == 255 ? s : 0;
    if (v.A == 0) return;
    c.fine[0][v.B] += s, c.coarse[0][v.B >> 4] += s;
    c.fine[1][v.G] += s, c.coarse[1][v.G >> 4] += s;
    c.fine[2][v.R] += s, c.coarse[2][v.R >> 4] += s;
    c.withAlpha += s;
  }

  void addRow(int32_t sy, int32_t nc, uint16_t s) {
    const sBGRA* r = rows_[sy] + cx0_;
    for (int32_t i = 0; i < nc; ++i) count(cols_[size_t(i)], r[i], s);
  }

  // One row out of every column and another in; a pixel that leaves and enters with the
  // same value changes nothing, which spares most of an opaque picture's alpha counts.
  void moveRow(int32_t out, int32_t in, int32_t nc) {
    const sBGRA* ro = rows_[out] + cx0_;
    const sBGRA* ri = rows_[in] + cx0_;
    for (int32_t i = 0; i < nc; ++i) {
      const sBGRA o = ro[i], n = ri[i];
      if (o.u32() == n.u32()) continue;
      SColumnCounts& c = cols_[size_t(i)];
      if (o.A != n.A || o.A == 0) {
        count(c, o, uint16_t(0xFFFF));
        count(c, n, 1);
        continue;
      }
      // Both with the same alpha: only the colours move.
      const uint8_t* ob = reinterpret_cast<const uint8_t*>(&o);
      const uint8_t* nb = reinterpret_cast<const uint8_t*>(&n);
      for (int ch = 0; ch < 3; ++ch) {
        if (ob[ch] == nb[ch]) continue;
        --c.fine[ch][ob[ch]], --c.coarse[ch][ob[ch] >> 4];
        ++c.fine[ch][nb[ch]], ++c.coarse[ch][nb[ch] >> 4];
      }
    }
  }

  // The window's fine counts of coarse bin b of channel ch as at column x.
  __m256i fineAt(int ch, int32_t b, int32_t x) {
    int32_t& at = fineX_[ch][b];
    uint16_t* f = fine_[ch] + 16 * b;
    if (at == x) return load16(f);
    __m256i v;
    // Stepping costs two columns a step, summing afresh one a column of the window.
    if (x - at <= rad_) {
      v = load16(f);
      for (int32_t s = at + 1; s <= x; ++s) {
        v = _mm256_add_epi16(v, load16(col(s + rad_).fine[ch] + 16 * b));
        v = _mm256_sub_epi16(v, load16(col(s - rad_ - 1).fine[ch] + 16 * b));
      }
    } else {
      v = _mm256_setzero_si256();
      for (int32_t i = -rad_; i <= rad_; ++i) v = _mm256_add_epi16(v, load16(col(x + i).fine[ch] + 16 * b));
    }
    store16(f, v);
    at = x;
    return v;
  }

  // The t-th smallest value of channel ch in the window at column x, with sums the
  // running sums of its coarse counts.
  int32_t rank(int ch, __m256i sums, uint32_t t, int32_t x) {
    const int32_t b = firstReaching(sums, t);
    const uint32_t below = b > 0 ? lane(sums, b - 1) : 0;
    return 16 * b + firstReaching(runningSums(fineAt(ch, b, x)), t - below);
  }

  // The median of a channel over count values, t = the count's upper half: of an odd
  // count the t-th smallest; of an even one the t-th smallest L or the t-th largest U,
  // L where L <= 255 - U (the end a search from both ends meets first).
  int32_t median(int ch, __m256i coarse, uint32_t t, uint32_t n, int32_t x) {
    const __m256i sums = runningSums(coarse);
    const int32_t lo = rank(ch, sums, t, x);
    if (n == 2 * t - 1) return lo;
    const int32_t hi = rank(ch, sums, t + 1, x);
    return lo <= 255 - hi ? lo : hi;
  }

  void row(int32_t x0, int32_t x1) {
    __m256i coarse[4];
    for (__m256i& c : coarse) c = _mm256_setzero_si256();
    uint32_t k = 0, opaque = 0;
    for (int32_t i = -rad_; i <= rad_; ++i) {
      const SColumnCounts& c = col(x0 + i);
      for (int ch = 0; ch < 4; ++ch) coarse[ch] = _mm256_add_epi16(coarse[ch], load16(c.coarse[ch]));
      k += c.withAlpha;
      opaque += c.opaque;
    }
    for (auto& f : fineX_)
      for (int32_t& at : f) at = INT_MIN / 2;
    const uint32_t cells = uint32_t(side_ * side_), tAlpha = cells / 2 + 1;
    for (int32_t x = x0; x < x1; ++x) {
      if (x > x0) {
        const SColumnCounts& in = col(x + rad_);
        const SColumnCounts& out = col(x - rad_ - 1);
        for (int ch = 0; ch < 4; ++ch)
          coarse[ch] = _mm256_sub_epi16(_mm256_add_epi16(coarse[ch], load16(in.coarse[ch])), load16(out.coarse[ch]));
        k += uint32_t(in.withAlpha) - uint32_t(out.withAlpha);
        opaque += uint32_t(in.opaque) - uint32_t(out.opaque);
      }
      // Where fewer than half the window are below 255, its middle alpha is 255: most
      // windows of most pictures skip the search.
      const uint32_t alpha = cells - opaque < tAlpha ? 255 : uint32_t(median(kAlpha, coarse[kAlpha], tAlpha, cells, x));
      sBGRA c{0, 0, 0, uint8_t(alpha)};
      if (k > 0) {
        const uint32_t t = k / 2 + k % 2;
        c.B = uint8_t(median(0, coarse[0], t, k, x));
        c.G = uint8_t(median(1, coarse[1], t, k, x));
        c.R = uint8_t(median(2, coarse[2], t, k, x));
      }
      out_[size_t(x - x0)] = c;
    }
  }

  const sBGRA* const* rows_;
  const int32_t w_, h_, rad_, side_;
  int32_t cx0_ = 0;
  std::unique_ptr<SColumnCounts[]> cols_;
  alignas(32) uint16_t fine_[4][256] = {};
  int32_t fineX_[4][16] = {};
  std::vector<sBGRA> out_;
};

}  // namespace

void medianColumnsAVX2(const sBGRA* const* rows, int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
                       int32_t y1, int32_t rad, const MedianRowDone& done) {
  if (x1 <= x0 || y1 <= y0 || w <= 0 || h <= 0 || rad < 1 || rad > kMedianColumnsMaxRadius) return;
  // Stripes of columns narrow enough that their counts stay in the cache as the rows go
  // down; the wider the window, the wider the stripe, so the columns counted twice at
  // the seams stay few.
  const int32_t stripe = std::max(128, 8 * rad);
  CMedianColumns m(rows, w, h, rad);
  for (int32_t s = x0; s < x1; s += stripe) m.run(s, std::min(x1, s + stripe), y0, y1, done);
}

}  // namespace zv

#include "platform/Avx2End.inc"
