// The Gaussian blur. The current kernel (code 112) runs two separable passes weighted
// by alpha, rows then columns, in bands of output rows run by worker threads, each band
// streaming its row-pass lines through a small ring; the older kernel (code 67) replays
// with its own normalised tables and its own edge behaviour.
//
// Current kernel, one line of a pass: for a target t, with the 2a + 1 integer taps w
// (centre 2048, not normalised) and the sources s = t + k inside the pass's range,
//   A = sum alpha_s w_k,  C = sum alpha_s w_k c_s (each colour),  S = sum w_k,
// and the result is colour C / A and alpha A / S, all truncating. Transparent sources
// thus add to S but not to A: an opaque pixel beside transparent ones keeps its colour
// and loses alpha in proportion. C stays below 2^32 while 255 * 255 * sum w does, that
// is up to a radius of about 12.8; beyond that the sums are taken in 64 bits, which gives
// the same results wherever 32 bits would not have overflowed. The row pass's results are
// 8-bit pixels again before the column pass takes them.
//
// Where every source of a window is opaque, A = 255 S and C = 255 sum(w c): the result
// is floor(sum(w c) / S) with alpha 255, and S is the same for every full window. Lines
// and strips of output rows whose sources are all opaque take that form (no
// premultiplying, one divisor), which gives the same bytes; the others, and strips that
// mix both, take the general one.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/FilterKernels.h"
#include "filters/GaussBlur.h"
#include "filters/FilterUtil5.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

int32_t gaussReach(float sigma, int32_t maxSide) {
  if (!(sigma > 0)) return 0;
  const double a = std::floor(double(sigma) * 3.0 + 0.5);
  return int32_t(std::min<double>(a, double(std::max(maxSide, 0))));
}

// Sums over pairs of 16-bit sources (see below) and the quotients of their results.
void gaussPairSums32AVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                         int32_t count, uint32_t* const acc[4]);
void gaussPairSums64AVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                         int32_t count, uint64_t* const acc[4]);
void gaussPairSums32VNNI(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                         int32_t count, uint32_t* const acc[4]);
void gaussPairSums64VNNI(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                         int32_t count, uint64_t* const acc[4]);
void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has);
void gaussPutFullAVX2(uint32_t* q, const uint32_t* v, const uint8_t* has, int32_t n, bool keepAlpha);
void gaussFinish32AVX512(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has);
void gaussFinish64AVX2(const uint64_t* const acc[4], uint64_t S, int32_t count, uint32_t* out, uint8_t* has);
void gaussLinePairsAVX2(const uint32_t* px, int32_t count, int32_t* I, ptrdiff_t stride);
void gaussRingLineAVX2(const uint32_t* px, int32_t count, int32_t* low, int32_t* high, ptrdiff_t stride);
bool gaussAllOpaqueAVX2(const uint32_t* px, int32_t n);
void gaussOpaquePairsAVX2(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride);
void gaussOpaqueRowAVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t i0,
                        int32_t i1, uint32_t S, float r, bool exact, int32_t* low, int32_t* high, ptrdiff_t ps);
void gaussOpaqueColumnsAVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                            int32_t count, uint32_t S, float r, bool exact, uint32_t* out);
bool gaussAllOpaqueAVX512(const uint32_t* px, int32_t n);
void gaussOpaquePairsAVX512(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride);
void gaussOpaqueRowAVX512(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                          int32_t i0, int32_t i1, uint32_t S, float r, bool exact, int32_t* low, int32_t* high,
                          ptrdiff_t ps);
void gaussOpaqueColumnsAVX512(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                              int32_t count, uint32_t S, float r, bool exact, uint32_t* out);

namespace {

// floor(x / d) for a quotient known to lie in 0..255: a double reciprocal gives it to
// within one, and one integer step makes it exact (an integer division per channel
// and pixel would cost more than the whole convolution of a small radius).
template <class Sum>
inline uint8_t quotient(Sum x, Sum d, double rd) {
  uint64_t q = uint64_t(double(x) * rd);
  if (q * uint64_t(d) > uint64_t(x))
    --q;
  else if ((q + 1) * uint64_t(d) <= uint64_t(x))
    ++q;
  return uint8_t(q);
}

template <class Sum>
inline void finishPixel(Sum A, Sum R, Sum G, Sum B, Sum S, sBGRA& out, uint8_t& has) {
  has = A != 0;
  if (A == 0) {
    out = sBGRA{0, 0, 0, 0};
    return;
  }
  const double rA = 1.0 / double(A);
  out = sBGRA{quotient(B, A, rA), quotient(G, A, rA), quotient(R, A, rA),
              S ? quotient(A, S, 1.0 / double(S)) : uint8_t(0)};
}

// The sources of a pass are premultiplied 16-bit values in four planes: alpha as it is,
// and alpha x colour less 32768 (R, G, B), so that each fits a signed lane. They are
// kept in pairs, two neighbouring sources in one 32-bit word (the first in the low half),
// so that one multiply-add takes the products of both with no shuffling. The sums add
// 32768 x (the weights used) back.
constexpr int32_t kOffset = 32768;

inline uint32_t planeValue(sBGRA c, int plane) {
  switch (plane) {
    case 0: return c.A;
    case 1: return (uint32_t(c.A) * c.R) ^ 0x8000u;
    case 2: return (uint32_t(c.A) * c.G) ^ 0x8000u;
    default: return (uint32_t(c.A) * c.B) ^ 0x8000u;
  }
}

// I[c][x] = the pair (source x, source x + 1) of plane c, x in 0..count-1 (px holds count + 1).
inline void linePairs(const sBGRA* px, int32_t count, int32_t* I, ptrdiff_t stride) {
  for (int c = 0; c < 4; ++c)
    for (int32_t x = 0; x < count; ++x)
      I[c * stride + x] = int32_t(planeValue(px[x], c) | (planeValue(px[x + 1], c) << 16));
}

// A ring line: its values in the low halves of its own pairs, and in the high halves of
// the line before it (high: none for the first line).
inline void ringLine(const sBGRA* px, int32_t count, int32_t* low, int32_t* high, ptrdiff_t stride) {
  for (int c = 0; c < 4; ++c)
    for (int32_t x = 0; x < count; ++x) {
      const uint32_t v = planeValue(px[x], c);
      low[c * stride + x] = int32_t(v);
      if (high) high[c * stride + x] = int32_t((uint32_t(high[c * stride + x]) & 0xFFFFu) | (v << 16));
    }
}

// acc[c][i] = the weighted sum over the pairs p of plane c at i (weights wp[p]: the
// first source's in the low half), exact: in 32 bits only where the sums stay below 2^32
// (the caller's choice).
template <class Sum>
void sumsPlain(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t count,
               Sum* const acc[4]) {
  for (int c = 0; c < 4; ++c) std::fill_n(acc[c], count, Sum(0));
  for (int32_t p = 0; p < npairs; ++p) {
    const Sum w0 = Sum(uint32_t(wp[p]) & 0xFFFFu), w1 = Sum(uint32_t(wp[p]) >> 16);
    for (int c = 0; c < 4; ++c) {
      const int32_t* q = src[p] + c * stride;
      const int32_t off = c ? kOffset : 0;
      Sum* v = acc[c];
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t x = uint32_t(q[i]);
        v[i] += w0 * Sum(uint32_t(int32_t(int16_t(x & 0xFFFFu)) + off)) +
                w1 * Sum(uint32_t(int32_t(int16_t(x >> 16)) + off));
      }
    }
  }
}

// level: 0 the plain rows, 1 AVX2, 2 AVX2 with the dot-product instructions (and the
// AVX-512 quotients).
template <class Sum>
void sums(int32_t level, const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
          int32_t count, Sum* const acc[4]) {
  if constexpr (sizeof(Sum) == 4) {
    if (level >= 2) return gaussPairSums32VNNI(src, stride, wp, npairs, count, acc);
    if (level == 1) return gaussPairSums32AVX2(src, stride, wp, npairs, count, acc);
  } else {
    if (level >= 2) return gaussPairSums64VNNI(src, stride, wp, npairs, count, acc);
    if (level == 1) return gaussPairSums64AVX2(src, stride, wp, npairs, count, acc);
  }
  sumsPlain<Sum>(src, stride, wp, npairs, count, acc);
}

inline int32_t packPair(int32_t w0, int32_t w1) {
  return int32_t(uint32_t(w0) | (uint32_t(w1) << 16));
}

// Results i0..i1-1 from the sums at i (as finishPixel) over the sum of taps S.
template <class Sum>
void finish(int32_t level, Sum* const acc[4], Sum S, int32_t i0, int32_t i1, sBGRA* out, uint8_t* has) {
  int32_t i = i0;
  if (level >= 1 && i1 - i0 >= 4) {
    const int32_t m = (i1 - i0) & ~3;
    const Sum* const at[4] = {acc[0] + i0, acc[1] + i0, acc[2] + i0, acc[3] + i0};
    static_assert(sizeof(sBGRA) == 4);
    if constexpr (sizeof(Sum) == 4)
      (level >= 2 ? gaussFinish32AVX512 : gaussFinish32AVX2)(at, S, m, reinterpret_cast<uint32_t*>(out + i0),
                                                             has + i0);
    else
      gaussFinish64AVX2(at, S, m, reinterpret_cast<uint32_t*>(out + i0), has + i0);
    i += m;
  }
  for (; i < i1; ++i) finishPixel<Sum>(acc[0][i], acc[1][i], acc[2][i], acc[3][i], S, out[i], has[i]);
}

inline int32_t roundUp16(int32_t v) {
  return (v + 15) & ~15;
}

// Division by a sum of taps S of the sums of opaque colours (0 .. 255 S): a float
// reciprocal r with trunc(float(n) x r) = floor(n / S) for every such n, where one is
// found (proved). The product is monotone in n, so it is right everywhere once it is
// right on both sides of each multiple of S: q at q S and q - 1 at q S - 1; the sums
// must stay below 2^24 to become floats exactly. Otherwise r is an estimate within one
// that the rows put right.
struct SOpaqueDivisor {
  uint32_t S;
  float r;
  bool exact = false;
  SOpaqueDivisor(uint32_t s, bool prove) : S(s), r(s ? 1.0f / float(s) : 0.0f) {
    if (!prove || s == 0 || uint64_t(s) * 255 >= (uint64_t(1) << 24)) return;
    for (int tries = 0; tries < 4 && !exact; ++tries) {
      const auto f = [&](uint32_t n) { return uint32_t(float(n) * r); };
      exact = true;
      for (uint32_t q = 1; q <= 255 && exact; ++q) exact = f(q * s) == q && f(q * s - 1) == q - 1;
      if (!exact) r = std::nextafter(r, 1.0f);
    }
    if (!exact) r = 1.0f / float(s);
  }
};

// The opaque rows of one instruction set.
struct SOpaqueRows {
  bool (*allOpaque)(const uint32_t* px, int32_t n);
  void (*pairs)(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride);
  void (*row)(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t i0, int32_t i1,
              uint32_t S, float r, bool exact, int32_t* low, int32_t* high, ptrdiff_t ps);
  void (*columns)(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t count,
                  uint32_t S, float r, bool exact, uint32_t* out);
};
constexpr SOpaqueRows kOpaqueAVX2{gaussAllOpaqueAVX2, gaussOpaquePairsAVX2, gaussOpaqueRowAVX2,
                                  gaussOpaqueColumnsAVX2};
constexpr SOpaqueRows kOpaqueAVX512{gaussAllOpaqueAVX512, gaussOpaquePairsAVX512, gaussOpaqueRowAVX512,
                                    gaussOpaqueColumnsAVX512};

// A ring line kept as opaque colours put into the premultiplied form of the other
// lines: alpha 255, and 255 c less 32768. low: its own pairs; high: the halves it holds
// in the pairs of the line before (none where that line is not read with it).
void opaqueToPremultiplied(int32_t* low, int32_t* high, ptrdiff_t ps, int32_t wide) {
  const auto conv = [](uint32_t v, int c) { return c ? ((255u * v) & 0xFFFFu) ^ 0x8000u : 255u; };
  for (int c = 0; c < 4; ++c) {
    uint32_t* L = reinterpret_cast<uint32_t*>(low + c * ps);
    for (int32_t x = 0; x < wide; ++x) L[x] = (L[x] & 0xFFFF0000u) | conv(L[x] & 0xFFFFu, c);
    if (!high) continue;
    uint32_t* H = reinterpret_cast<uint32_t*>(high + c * ps);
    for (int32_t x = 0; x < wide; ++x) H[x] = (H[x] & 0xFFFFu) | (conv(H[x] >> 16, c) << 16);
  }
}

// n pixels from src to dst: whole 32-byte pieces inline (a block run is a few of them,
// too short to be worth a library call), then the rest.
inline void copyPixels(sBGRA* dst, const sBGRA* src, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(static_cast<void*>(dst + i), src + i, 32);
  for (; i < n; ++i) dst[i] = src[i];
}

// Rows x0..x1-1 of a block store, a block run at a time, the runs' addresses looked up
// once per row of blocks. Reading: a block not yet made reads as the colour it stands
// for, a place outside the grid as 0 (the store must not change meanwhile). Writing:
// each block is made on its first write, and a run whose block cannot be made is left
// out. A row's runs lie a block apart, more streams than the processor follows by
// itself, so the rows a few ahead are fetched early (for reading also across into the
// next row of blocks; a write never makes a block it is not writing).
class SStoreRows {
 public:
  SStoreRows(CBlockVMTC& s, int32_t x0, int32_t x1, bool write)
      : s_(s), x0_(x0), x1_(x1), unit_(std::max(s.BlockUnitSize(), 1)), write_(write) {
    for (int32_t x = x0; x < x1; x = (x / unit_ + 1) * unit_) ++runs_;
    base_.resize(size_t(runs_));
    next_.resize(size_t(runs_));
    colour_.resize(size_t(runs_));
  }
  void read(int32_t y, sBGRA* dst) {
    at(y);
    int32_t k = 0;
    for (int32_t x = x0_; x < x1_; ++k) {
      const int32_t e = std::min(x1_, (x / unit_ + 1) * unit_);
      fetchAhead(k, y, e - x);
      if (const sBGRA* q = base_[size_t(k)])
        copyPixels(dst + (x - x0_), q + ptrdiff_t(y - top_) * unit_, e - x);
      else
        std::fill(dst + (x - x0_), dst + (e - x0_), colour_[size_t(k)]);
      x = e;
    }
  }
  // Rows y0..y1-1, all in one row of blocks, into dst (a row each stride pixels), a
  // block at a time: each block's part is one stretch of memory.
  void readRows(int32_t y0, int32_t y1, sBGRA* dst, ptrdiff_t stride) {
    at(y0);
    int32_t k = 0;
    for (int32_t x = x0_; x < x1_; ++k) {
      const int32_t e = std::min(x1_, (x / unit_ + 1) * unit_);
      sBGRA* o = dst + (x - x0_);
      if (const sBGRA* q = base_[size_t(k)])
        for (int32_t y = y0; y < y1; ++y) copyPixels(o + (y - y0) * stride, q + ptrdiff_t(y - top_) * unit_, e - x);
      else
        for (int32_t y = y0; y < y1; ++y)
          std::fill(o + (y - y0) * stride, o + (y - y0) * stride + (e - x), colour_[size_t(k)]);
      x = e;
    }
  }
  // Rows y0..y1-1, all in one row of blocks, from src (a row each stride pixels), a block
  // at a time.
  // stream: past the caches (a large picture, read again only after all of it is
  // written); the caller ends the band with streamDone.
  void writeRows(int32_t y0, int32_t y1, const sBGRA* src, ptrdiff_t stride, bool stream) {
    at(y0);
    int32_t k = 0;
    for (int32_t x = x0_; x < x1_; ++k) {
      const int32_t e = std::min(x1_, (x / unit_ + 1) * unit_);
      if (sBGRA* q = base_[size_t(k)])
        for (int32_t y = y0; y < y1; ++y) {
          sBGRA* o = q + ptrdiff_t(y - top_) * unit_;
          const sBGRA* i = src + (y - y0) * stride + (x - x0_);
#if defined(__SSE2__)
          if (stream && (reinterpret_cast<uintptr_t>(o) & 15) == 0 && (e - x) % 4 == 0) {
            for (int32_t n = 0; n < e - x; n += 4)
              _mm_stream_si128(reinterpret_cast<__m128i*>(o + n),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + n)));
            continue;
          }
#endif
          copyPixels(o, i, e - x);
        }
      x = e;
    }
  }
  // Streamed writes are ordered before whatever follows (the band's end is signalled to
  // the thread that waits for it).
  static void streamDone() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
  }
  // The first row of the row of blocks after y's.
  int32_t nextTop(int32_t y) const { return y - (y % unit_ + unit_) % unit_ + unit_; }
  void write(int32_t y, const sBGRA* src) {
    at(y);
    int32_t k = 0;
    for (int32_t x = x0_; x < x1_; ++k) {
      const int32_t e = std::min(x1_, (x / unit_ + 1) * unit_);
      fetchAhead(k, y, e - x);
      if (sBGRA* q = base_[size_t(k)]) copyPixels(q + ptrdiff_t(y - top_) * unit_, src + (x - x0_), e - x);
      x = e;
    }
  }

 private:
  static constexpr int32_t kAhead = 6;
  void fetchAhead(int32_t k, int32_t y, int32_t n) const {
    const int32_t row = y - top_ + kAhead;
    const sBGRA* q = row < unit_ ? base_[size_t(k)] : next_[size_t(k)];
    if (!q) return;
    q += ptrdiff_t(row < unit_ ? row : row - unit_) * unit_;
    for (int32_t b = 0; b < n * int32_t(sizeof(sBGRA)); b += 64) {
      if (write_)
        __builtin_prefetch(reinterpret_cast<const char*>(q) + b, 1);
      else
        __builtin_prefetch(reinterpret_cast<const char*>(q) + b, 0);
    }
  }
  // The runs' addresses at the top row of y's row of blocks (and of the next row of
  // blocks, for reading).
  void at(int32_t y) {
    const int32_t top = y - (y % unit_ + unit_) % unit_;
    if (have_ && top == top_) return;
    have_ = true, top_ = top;
    int32_t k = 0;
    for (int32_t x = x0_; x < x1_; x = (x / unit_ + 1) * unit_, ++k) {
      base_[size_t(k)] = write_ ? s_.seekPixelNC(x, top) : static_cast<sBGRA*>(s_.seekPixelAddr(x, top, false));
      if (!base_[size_t(k)] && !write_) colour_[size_t(k)] = sBGRA::fromU32(s_.getColor(x, top));
      next_[size_t(k)] = write_ || top > INT32_MAX - unit_
                             ? nullptr
                             : static_cast<sBGRA*>(s_.seekPixelAddr(x, top + unit_, false));
    }
  }
  CBlockVMTC& s_;
  int32_t x0_, x1_, unit_;
  bool write_;
  bool have_ = false;
  int32_t top_ = 0, runs_ = 0;
  std::vector<sBGRA*> base_, next_;
  std::vector<sBGRA> colour_;
};

struct SGaussJob {
  sFlt4Params* p;
  const std::vector<int32_t>* taps;  // 2a + 1
  int32_t a;
  sRect reg;  // the extended region: the sources
  sRect dst;  // what is written: dstRect within the layer
  int32_t level;  // the rows: 0 plain, 1 AVX2, 2 AVX2 with dot products and AVX-512 quotients
};

// The output rows y0..y1-1 of the columns d.x0..d.x1-1 of dst. The row pass of each
// source line is taken once into a ring of lines (only over d's columns, which is all the
// column pass reads); the column pass then runs over strips of output rows, a tile of
// columns at a time, so that the lines of a tile stay in the cache for every row of the
// strip. Each band makes the row-pass lines it needs itself, so bands share nothing.
template <class Sum>
void gaussStripe(const SGaussJob& j, const sRect& d, int32_t y0, int32_t y1) {
  const int32_t level = j.level;
  const bool avx2 = level >= 1;
  const int32_t a = j.a;
  const int32_t* w = j.taps->data();
  const sRect& reg = j.reg;
  const int32_t nd = d.x1 - d.x0;
  const int32_t wide = roundUp16(nd);
  // ---- the row pass: sources d.x0 - a .. d.x1 + a - 1, those outside reg transparent ----
  const int32_t ntap = 2 * a + 1, npairs = (ntap + 1) / 2;  // the last pair's second weight may be 0
  std::vector<int32_t> hw(static_cast<size_t>(npairs));
  Sum Sall = 0;
  for (int32_t k = 0; k < ntap; ++k) Sall += Sum(w[k]);
  for (int32_t p = 0; p < npairs; ++p) hw[size_t(p)] = packPair(w[2 * p], 2 * p + 1 < ntap ? w[2 * p + 1] : 0);
  const int32_t hs = wide + 2 * npairs + 16;  // every source of the last group of targets inside
  std::vector<int32_t> hp(size_t(hs) * 4);
  // The source lines, read a few at a time a block at a time (rows of hs + 1 pixels, the
  // sources outside reg left transparent).
  const ptrdiff_t lineLen = hs + 1;
  const int32_t chunk = std::clamp(j.p->bkupTC->BlockUnitSize(), 1, 32);
  std::vector<sBGRA> lines(size_t(chunk) * size_t(lineLen), sBGRA{0, 0, 0, 0});
  int32_t linesTop = 0, linesEnd = 0;  // the rows they hold
  std::vector<const int32_t*> hsrc(static_cast<size_t>(npairs));
  for (int32_t p = 0; p < npairs; ++p) hsrc[size_t(p)] = hp.data() + 2 * p;
  const int32_t xs0 = d.x0 - a;
  // Targets whose window leaves reg use the taps inside it: their own S.
  const int32_t fullLo = std::clamp(reg.x0 + a - d.x0, 0, nd), fullHi = std::clamp(reg.x1 - a - d.x0, fullLo, nd);
  std::vector<Sum> accBuf(size_t(wide) * 4);
  Sum* const hacc[4] = {accBuf.data(), accBuf.data() + wide, accBuf.data() + 2 * wide, accBuf.data() + 3 * wide};
  std::vector<sBGRA> res(static_cast<size_t>(wide));
  std::vector<uint8_t> has(static_cast<size_t>(wide));

  // ---- the ring of row-pass results, each line paired with the next ----
  const int32_t strip = 16;
  const int32_t cap = 2 * a + strip;
  const ptrdiff_t ps = wide + 16;  // one plane of a ring line
  std::vector<int32_t> ring(size_t(cap) * size_t(ps) * 4, 0);
  const auto slot = [&](int32_t r) { return ring.data() + size_t(r % cap) * size_t(ps) * 4; };
  const int32_t rFirst = std::max(reg.y0, y0 - a);
  int32_t rNext = rFirst;
  // Lines whose sources all have alpha 255 are kept in the ring as their colours alone
  // (opaque[r % cap]); a strip whose lines are all such takes the opaque column pass, and
  // any other strip first puts its opaque lines into the premultiplied form.
  const bool opaqueRows = level >= 1 && sizeof(Sum) == 4;
  const SOpaqueRows& op = level >= 2 ? kOpaqueAVX512 : kOpaqueAVX2;
  std::vector<uint8_t> opaque(static_cast<size_t>(cap), 0);
  const SOpaqueDivisor allDiv(uint32_t(Sall), opaqueRows);
  const auto opaqueRowPass = [&](int32_t r, const sBGRA* line) {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(line);
    int32_t* low = slot(r);
    int32_t* high = r > rFirst ? slot(r - 1) : nullptr;
    // A stretch of targets at a time, its pairs made just before, so that they are read
    // from the nearest cache.
    for (int32_t c0 = fullLo; c0 < fullHi; c0 += 512) {
      const int32_t c1 = std::min(fullHi, c0 + 512);
      op.pairs(px + c0, std::min(hs - c0, roundUp16(c1 - c0) + 2 * npairs + 16), hp.data() + c0, hs);
      op.row(hsrc.data(), hs, hw.data(), npairs, c0, c1, allDiv.S, allDiv.r, allDiv.exact, low, high, ps);
    }
    const auto edge = [&](int32_t i) {
      const int32_t x = d.x0 + i, k0 = std::max(-a, reg.x0 - x), k1 = std::min(a, reg.x1 - 1 - x);
      uint32_t S = 0, sum[4] = {0, 0, 0, 0};
      for (int32_t k = k0; k <= k1; ++k) {
        const uint32_t wk = uint32_t(w[k + a]), c = px[i + a + k];
        S += wk;
        sum[1] += wk * ((c >> 16) & 0xFFu), sum[2] += wk * ((c >> 8) & 0xFFu), sum[3] += wk * (c & 0xFFu);
      }
      for (int c = 1; c < 4; ++c) {
        const uint16_t v = uint16_t(sum[c] / S);
        reinterpret_cast<uint16_t*>(low + c * ps + i)[0] = v;
        if (high) reinterpret_cast<uint16_t*>(high + c * ps + i)[1] = v;
      }
    };
    for (int32_t i = 0; i < fullLo; ++i) edge(i);
    for (int32_t i = fullHi; i < nd; ++i) edge(i);
  };
  const int32_t in0 = std::max(reg.x0, xs0), in1 = std::min(reg.x1, xs0 + hs + 1);
  SStoreRows source(*j.p->bkupTC, in0, in1, false);
  const int32_t rowLimit = std::min(reg.y1, y1 + a);  // the band's last source line + 1
  const auto rowPass = [&](int32_t r) {
    if (r >= linesEnd) {
      linesTop = r, linesEnd = std::min({rowLimit, r + chunk, source.nextTop(r)});
      if (in1 > in0) source.readRows(linesTop, linesEnd, lines.data() + (in0 - xs0), lineLen);
    }
    const sBGRA* line = lines.data() + (r - linesTop) * lineLen;
    opaque[size_t(r % cap)] =
        opaqueRows && in1 > in0 && op.allOpaque(reinterpret_cast<const uint32_t*>(line) + (in0 - xs0), in1 - in0);
    if (opaque[size_t(r % cap)]) return opaqueRowPass(r, line);
    if (avx2)
      gaussLinePairsAVX2(reinterpret_cast<const uint32_t*>(line), hs, hp.data(), hs);
    else
      linePairs(line, hs, hp.data(), hs);
    sums<Sum>(level, hsrc.data(), hs, hw.data(), npairs, wide, hacc);
    finish<Sum>(level, hacc, Sall, fullLo, fullHi, res.data(), has.data());
    const auto edge = [&](int32_t i) {
      const int32_t x = d.x0 + i;
      Sum S = 0;
      for (int32_t k = std::max(-a, reg.x0 - x); k <= std::min(a, reg.x1 - 1 - x); ++k) S += Sum(w[k + a]);
      finishPixel<Sum>(hacc[0][i], hacc[1][i], hacc[2][i], hacc[3][i], S, res[size_t(i)], has[size_t(i)]);
    };
    for (int32_t i = 0; i < fullLo; ++i) edge(i);
    for (int32_t i = fullHi; i < nd; ++i) edge(i);
    int32_t* high = r > rFirst ? slot(r - 1) : nullptr;
    if (avx2)
      gaussRingLineAVX2(reinterpret_cast<const uint32_t*>(res.data()), wide, slot(r), high, ps);
    else
      ringLine(res.data(), wide, slot(r), high, ps);
  };

  // ---- the column pass ----
  // A tile of columns whose lines in the ring fit about 256 KB.
  const int32_t tile = std::clamp(int32_t(262144 / (16 * int64_t(cap))) & ~15, 16, wide);
  std::vector<Sum> vaccBuf(size_t(tile) * 4);
  Sum* const vacc[4] = {vaccBuf.data(), vaccBuf.data() + tile, vaccBuf.data() + 2 * tile, vaccBuf.data() + 3 * tile};
  std::vector<sBGRA> out(size_t(strip) * size_t(wide)), back(static_cast<size_t>(nd));
  std::vector<uint8_t> outHas(size_t(strip) * size_t(wide));
  std::vector<const int32_t*> vsrc(static_cast<size_t>(npairs));
  std::vector<int32_t> vw(static_cast<size_t>(npairs));
  const fptrPixelPut4core put = j.p->layerPrt ? blendPixel : PutColorLerpAlpha;
  const bool full = j.p->fnEffectMask == effectMaskFull;
  SStoreRows backup(*j.p->bkupTC, d.x0, d.x1, false), target(*j.p->layerTC, d.x0, d.x1, true);
  // A band larger than the caches is written past them (it would only push out the ring).
  const bool stream = int64_t(nd) * (y1 - y0) * 4 >= (int64_t(8) << 20);

  for (int32_t ys = y0; ys < y1; ys += strip) {
    const int32_t ye = std::min(y1, ys + strip);
    const int32_t need = std::min(reg.y1, ye + a);
    for (; rNext < need; ++rNext) rowPass(rNext);
    const int32_t sr0 = std::max(reg.y0, ys - a);
    bool opaqueStrip = opaqueRows;
    for (int32_t r = sr0; r < need && opaqueStrip; ++r) opaqueStrip = opaque[size_t(r % cap)];
    if (!opaqueStrip)
      for (int32_t r = sr0; r < need; ++r)
        if (opaque[size_t(r % cap)]) {
          opaqueToPremultiplied(slot(r), r > sr0 ? slot(r - 1) : nullptr, ps, wide);
          opaque[size_t(r % cap)] = 0;
        }
    for (int32_t t0 = 0; t0 < wide; t0 += tile) {
      const int32_t t1 = std::min(wide, t0 + tile);
      for (int32_t y = ys; y < ye; ++y) {
        const int32_t r0 = std::max(reg.y0, y - a), r1 = std::min(reg.y1, y + a + 1);
        int32_t m = 0;
        Sum S = 0;
        for (int32_t r = r0; r < r1; r += 2) {
          const int32_t w0 = w[r - y + a], w1 = r + 1 < r1 ? w[r + 1 - y + a] : 0;
          vsrc[size_t(m)] = slot(r) + t0;
          vw[size_t(m)] = packPair(w0, w1);
          S += Sum(w0) + Sum(w1);
          ++m;
        }
        const size_t o = size_t(y - ys) * size_t(wide) + size_t(t0);
        if (opaqueStrip) {
          const SOpaqueDivisor div = S == Sall ? allDiv : SOpaqueDivisor(uint32_t(S), false);
          op.columns(vsrc.data(), ps, vw.data(), m, t1 - t0, div.S, div.r, div.exact,
                     reinterpret_cast<uint32_t*>(out.data() + o));
          std::fill_n(outHas.data() + o, std::min(t1, nd) - t0, uint8_t(1));
          continue;
        }
        sums<Sum>(level, vsrc.data(), ps, vw.data(), m, t1 - t0, vacc);
        finish<Sum>(level, vacc, S, 0, std::min(t1, nd) - t0, out.data() + o, outHas.data() + o);
      }
    }
    // Each result put on the backup's pixel, the layer's pixel set to what comes of it.
    for (int32_t y = ys; y < ye; ++y) {
      const sBGRA* v = out.data() + size_t(y - ys) * size_t(wide);
      const uint8_t* h = outHas.data() + size_t(y - ys) * size_t(wide);
      // Opaque results at full weight, alpha not locked: the results themselves.
      if (opaqueStrip && full && !j.p->layerPrt) {
        const int32_t e = std::min(ye, target.nextTop(y));
        target.writeRows(y, e, v, wide, stream);
        y = e - 1;
        continue;
      }
      backup.read(y, back.data());
      if (full && avx2) {
        gaussPutFullAVX2(reinterpret_cast<uint32_t*>(back.data()), reinterpret_cast<const uint32_t*>(v), h, nd,
                         j.p->layerPrt);
      } else {
        for (int32_t i = 0; i < nd; ++i) {
          if (!h[i]) continue;
          const int32_t x = d.x0 + i;
          const int32_t mk = full ? 255 : std::min(j.p->fnEffectMask(j.p->maskData, j.p->layerPos, x, y), 255);
          if (mk <= 0) continue;
          sBGRA& q = back[size_t(i)];
          // The puts at full weight written out: the alpha put takes the result's alpha,
          // and its colour where that alpha is not 0; the plain one the colour alone.
          if (mk == 255 && put == PutColorLerpAlpha)
            q = v[i].A ? v[i] : sBGRA{q.B, q.G, q.R, 0};
          else if (mk == 255 && put == blendPixel)
            q = sBGRA::fromU32((q.u32() & 0xFF000000u) | (v[i].u32() & 0x00FFFFFFu));
          else
            put(&q, v[i].u32(), uint8_t(mk));
        }
      }
      target.write(y, back.data());
    }
  }
  SStoreRows::streamDone();
}

// The output rows y0..y1-1 of dst, in stripes of columns narrow enough that the ring of
// a small radius stays in the processor's own cache between its row pass and its column
// pass (each stripe makes the row-pass lines of its columns again, 2a more than it
// writes, so wide radii keep whole rows). Stripes end on block edges.
template <class Sum>
void gaussBand(const SGaussJob& j, int32_t y0, int32_t y1) {
  const sRect& d = j.dst;
  const int32_t unit = std::max(j.p->layerTC->BlockUnitSize(), 1);
  const int32_t across = std::max((std::max(1024, 32 * j.a) + unit - 1) / unit * unit, unit);
  if (d.x1 - d.x0 <= across + across / 2) return gaussStripe<Sum>(j, d, y0, y1);
  for (int32_t x = d.x0; x < d.x1;) {
    int32_t e = (x + across) / unit * unit;
    if (d.x1 - e <= across / 2) e = d.x1;  // no thin stripe at the end
    gaussStripe<Sum>(j, sRect{x, d.y0, e, d.y1}, y0, y1);
    x = e;
  }
}

template <class Sum>
bool runBands(const SGaussJob& j) {
  // Each band holds a ring of 2a + 16 lines of 16 bytes a pixel: fewer bands where the
  // rings of all would pass 256 MB (a radius of hundreds over a wide picture).
  const int64_t ringBytes = int64_t(2 * j.a + 16) * (roundUp16(j.dst.x1 - j.dst.x0) + 16) * 16;
  const int64_t byMemory = std::max<int64_t>(1, (int64_t(256) << 20) / ringBytes);
  const int32_t n = int32_t(std::min<int64_t>({filterCPUCount(), std::max(1, (j.dst.y1 - j.dst.y0) / 16), byMemory}));
  if (n <= 1) {
    gaussBand<Sum>(j, j.dst.y0, j.dst.y1);
    return true;
  }
  // The bands write the layer from several threads, and a block made on its first write
  // grows the store's table of blocks: every block of dst (each is written by some band)
  // is made here first, in this thread.
  CBlockVMTC& layer = *j.p->layerTC;
  const int32_t unit = std::max(layer.BlockUnitSize(), 1);
  for (int32_t y = j.dst.y0; y < j.dst.y1; y = (y / unit + 1) * unit)
    for (int32_t x = j.dst.x0; x < j.dst.x1; x = (x / unit + 1) * unit)
      if (!layer.seekPixelNC(x, y)) return false;
  TFilterThreadManager m;
  const std::vector<int32_t> e = splitBands(j.dst.y0, j.dst.y1, n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t b0 = e[size_t(k)], b1 = e[size_t(k) + 1];
    if (!m.add([&j, b0, b1] { gaussBand<Sum>(j, b0, b1); })) return false;
  }
  return m.execute();
}

}  // namespace

bool gaussBlurRows(sFlt4Params* p, float sigma, int32_t level) {
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  const int32_t a = gaussReach(sigma, std::max(W, H));
  sRect d = p->dstRect;
  const bool some = a > 0 && intersectRect(d, rectOfSize({W, H}));
  // Every pixel of d is written from the backup and the results, never from the layer:
  // exchanged blocks need their old pixels only where nothing is written.
  if (p->exchanged) {
    if (some && d.x0 == 0 && d.y0 == 0 && d.x1 == W && d.y1 == H)
      p->exchanged->taken.store(true);
    else
      fillExchangedBlocks(p);
  }
  if (!some) return true;
  const sRect reg{std::max(0, d.x0 - a), std::max(0, d.y0 - a), std::min(W, d.x1 + a), std::min(H, d.y1 + a)};
  const std::vector<int32_t> taps = buildGaussTaps(a, sigma);
  // The source is the backup, so a preview never blurs its own result and the layer
  // outside dstRect is never touched (a preview frame's crop leaves the rest alone).
  int64_t sumTaps = 0;
  for (int32_t w : taps) sumTaps += w;
  static const int32_t best = !cpuHasAVX2() ? 0 : cpuHasAVX512VNNI() ? 2 : 1;
  const SGaussJob j{p, &taps, a, reg, d, std::clamp(level, 0, best)};
  // A failed band leaves the layer partly written; the filter core puts the backup back.
  return sumTaps * 255 * 255 >= (int64_t(1) << 32) ? runBands<uint64_t>(j) : runBands<uint32_t>(j);
}

float gaussOpaqueReciprocal(uint32_t S, bool& exact) {
  const SOpaqueDivisor d(S, true);
  exact = d.exact;
  return d.r;
}

bool gaussBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  return gaussBlurRows(p, static_cast<const sFltObj2*>(obj)->data0.asFloat(), 2);
}

// The older kernel. Its tables are normalised and centred at n / 2; the weights of a
// window are taken through a cursor that moves on only when a tap is used, so taps that
// fall outside the picture consume no weight: near the top (or left) edge the used taps
// take the entries from the window's far end onward, and the blur leans inward. The
// colour is weighted by alpha times the weight; the alpha is the plain mean of the alphas
// of the taps used.
bool gaussBlurKernelSingle(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const float sigma = static_cast<const sFltObj2*>(obj)->data0.asFloat();
  if (!(sigma > 0)) return true;
  CBlockVMTC& L = *p->layerTC;
  const int32_t W = L.Width(), H = L.Height();
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({W, H}))) return true;
  std::vector<int32_t> tx, ty;
  int32_t hr = 0, vr = 0;
  buildGaussTables(tx, ty, W, hr, vr, H, sigma);
  const int32_t o = std::max(0, d.x0 - hr), n = std::min(W, d.x1 + hr);
  TMTC inter(n - o, d.y1 - d.y0);
  if (!inter.isEnable()) return false;
  inter.fillAll(0);

  struct Sums {
    int64_t b = 0, g = 0, r = 0, q = 0, a = 0, count = 0;
    void add(sBGRA c, int32_t entry) {
      const int64_t w = int64_t(c.A) * (entry >> 5);
      b += w * c.B, g += w * c.G, r += w * c.R, q += w, a += c.A, ++count;
    }
    bool result(sBGRA& out) const {
      if (q == 0 || count == 0) return false;
      out = sBGRA{uint8_t(b / q), uint8_t(g / q), uint8_t(r / q), uint8_t(a / count)};
      return true;
    }
  };

  // Vertical pass: the layer's columns o..n into the intermediate.
  for (int32_t x = o; x < n; ++x)
    for (int32_t y = d.y0; y < d.y1; ++y) {
      Sums s;
      int32_t cursor = std::max(H / 2 - vr, 0);
      for (int32_t J = y - vr; J <= y + vr; ++J) {
        const int32_t i = H / 2 - vr + (J - y + vr);
        if (i < 0 || i >= H || J < 0 || J >= H || cursor >= H) continue;
        s.add(sBGRA::fromU32(L.getColor(x, J)), ty[size_t(cursor++)]);
      }
      sBGRA c;
      if (s.result(c)) *inter.pixel(x - o, y - d.y0) = c;
    }

  // Horizontal pass: the intermediate into the layer, weighted by the selection.
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      Sums s;
      int32_t cursor = std::max(W / 2 - hr, 0);
      for (int32_t Lx = x - hr; Lx <= x + hr; ++Lx) {
        const int32_t i = W / 2 - hr + (Lx - x + hr);
        if (i < 0 || i >= W || Lx < o || Lx >= n || cursor >= W) continue;
        s.add(*inter.pixel(Lx - o, y - d.y0), tx[size_t(cursor++)]);
      }
      sBGRA c;
      if (!s.result(c)) continue;
      if (sBGRA* q = L.seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  return true;
}

}  // namespace zv
