/*
 * Each function rejects unusable images, then works row by row through rowOf. The box operations
 * first clip their box to the image, so the inner loops carry no destination bounds tests.
 * Reductions and rotation start from a destination pixel and compute which source pixels to read,
 * so every pixel of the clipped box gets a value. The in-place turns share templates over the
 * pixel type: sBGRA for colour images, uint8_t for channels.
 */
#include "pixels/channelResample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace zv {
namespace {

template <class T>
inline T* rowOf(const CDibCore& img, int32_t y) {
  // Table entries are byte offsets from m_pBuffer, so they are added to a byte pointer before the
  // cast to T.
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(img.m_pBuffer) + img.m_pTable[y]);
}
inline sBGRA* row32(const TMTC& img, int32_t y) {
  return rowOf<sBGRA>(img, y);
}

// The size test also protects the divisions by dest's width and height in smallenRatios.
inline bool usable(const CDibCore& img) {
  return img.m_pBuffer != nullptr && img.m_pTable != nullptr && img.m_dwWidth > 0 && img.m_dwHeight > 0;
}

// Box b clipped to the rectangle (x0, y0, x1, y1); false when nothing remains.
bool clipBoxTo(sBox& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  // The edges are computed in 64 bits because b.x + b.w can pass the 32-bit range. With x = -3 and
  // w = 10 on an image 5 wide, l is 0 and r is min(7, 5), giving x = 0 and w = 5. When false is
  // returned, b is unchanged.
  const int64_t l = std::max<int64_t>(b.x, x0), t = std::max<int64_t>(b.y, y0);
  const int64_t r = std::min<int64_t>(int64_t(b.x) + b.w, x1),
                btm = std::min<int64_t>(int64_t(b.y) + b.h, y1);
  if (l >= r || t >= btm) return false;
  b = sBox{int32_t(l), int32_t(t), int32_t(r - l), int32_t(btm - t)};
  return true;
}
bool clipBoxToImage(sBox& b, const CDibCore& img) {
  return clipBoxTo(b, 0, 0, img.m_dwWidth, img.m_dwHeight);
}

// Box average of the cell of destination pixel (x, y).
struct SmallenRatios {
  int64_t rx, ry, kx, ky;
};

// rx and ry are source pixels per destination pixel in 1/1024 units; kx and ky are the whole ratio
// plus one, so neighbouring cells overlap. From 10 to 4 columns, rx is 2560 and kx is 3: pixel 0
// averages columns 0 to 2 and pixel 1 starts at 2560 >> 10 = 2, averaging 2 to 4.
SmallenRatios smallenRatios(const TMTC& src, const TMTC& dest) {
  const int64_t sw = src.m_dwWidth, sh = src.m_dwHeight, dw = dest.m_dwWidth, dh = dest.m_dwHeight;
  return SmallenRatios{sw * 1024 / dw, sh * 1024 / dh, sw / dw + 1, sh / dh + 1};
}

void smallenRect(const TMTC& src, TMTC& dest, const SmallenRatios& q, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
  const int64_t sw = src.m_dwWidth, sh = src.m_dwHeight;
  // Repeated edge pixels are added to the sums as well, so the divisor is the same for every cell,
  // border cells included.
  const uint64_t n = static_cast<uint64_t>(q.kx * q.ky);
  std::vector<int32_t> cols(static_cast<size_t>(q.kx));
  for (int32_t y = y0; y < y1; ++y) {
    // The cell origin comes from the absolute destination row, not the offset within the box, so a
    // part drawn alone matches the same area of a full reduction.
    const int64_t cy = (q.ry * y) >> 10;
    sBGRA* d = row32(dest, y);
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t cx = (q.rx * x) >> 10;
      // Cells that run over the right or bottom edge repeat the edge pixels.
      for (int64_t k = 0; k < q.kx; ++k) cols[size_t(k)] = int32_t(std::min(cx + k, sw - 1));
      uint64_t sb = 0, sg = 0, sr = 0, sa = 0;
      for (int64_t j = 0; j < q.ky; ++j) {
        const sBGRA* s = row32(src, int32_t(std::min(cy + j, sh - 1)));
        for (int32_t c : cols) {
          sb += s[c].B;
          sg += s[c].G;
          sr += s[c].R;
          sa += s[c].A;
        }
      }
      d[x] = sBGRA{uint8_t(sb / n), uint8_t(sg / n), uint8_t(sr / n), uint8_t(sa / n)};
    }
  }
}

}  // namespace

bool FilterSmallenPart(const TMTC& src, TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  if (!usable(src) || !usable(dest)) return false;
  sBox b{dx, dy, dw, dh};
  if (dw <= 0 || dh <= 0 || !clipBoxToImage(b, dest)) return false;
  // The ratios come from the two whole images; the box selects only which pixels are written.
  smallenRect(src, dest, smallenRatios(src, dest), b.x, b.y, b.x + b.w, b.y + b.h);
  return true;
}

// Each destination pixel averages 16 samples taken at quarter steps of its cell, so the cost does
// not grow with the ratio. At a ratio of 10, rx is 10240 and a quarter is 2560, which samples
// offsets 0, 2, 5 and 7; source pixels between them are ignored.
bool FilterSmallenHQ(const TMTC& src, TMTC& dest) {
  if (!usable(src) || !usable(dest)) return false;
  const SmallenRatios q = smallenRatios(src, dest);
  const int64_t sw = src.m_dwWidth, sh = src.m_dwHeight;
  // The four sampled columns of each destination column are the same on every row.
  std::vector<int32_t> cols(size_t(dest.m_dwWidth) * 4);
  for (int32_t x = 0; x < dest.m_dwWidth; ++x)
    for (int j = 0; j < 4; ++j)
      cols[size_t(x) * 4 + size_t(j)] = int32_t(std::min((q.rx * x + (q.rx / 4) * j) >> 10, sw - 1));
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < dest.m_dwHeight; ++y) {
    const sBGRA* rows[4];
    for (int i = 0; i < 4; ++i)
      rows[i] = row32(src, int32_t(std::min((q.ry * y + (q.ry / 4) * i) >> 10, sh - 1)));
    sBGRA* d = row32(dest, y);
    for (int32_t x = 0; x < dest.m_dwWidth; ++x) {
      const int32_t* c = &cols[size_t(x) * 4];
      // Sixteen samples, channel by channel in 16-bit lanes (at most 16 * 255).
      __m128i acc = zero;
      for (const sBGRA* r : rows) {
        const __m128i px = _mm_set_epi32(int(r[c[3]].u32()), int(r[c[2]].u32()), int(r[c[1]].u32()),
                                         int(r[c[0]].u32()));
        // Widening with zero puts two pixels in each half, and adding the halves leaves two
        // partial sums per channel. After four rows a lane holds 8 samples, at most 2040.
        acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(px, zero), _mm_unpackhi_epi8(px, zero)));
      }
      // Folding the high half onto the low one completes the 16-sample sums, and the shift by 4
      // divides by 16, rounding down. The upper lanes still hold leftovers, but only the lowest
      // four packed bytes are stored.
      acc = _mm_srli_epi16(_mm_add_epi16(acc, _mm_srli_si128(acc, 8)), 4);
      d[x] = sBGRA::fromU32(uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(acc, zero))));
    }
  }
  return true;
}

namespace {

// v * 65536 rounded to nearest (ties to even), in 64 bits and limited to
// +-lim, so that a far-off centre or a huge zoom only lands outside: a row
// start within 2^61 plus 2^31 steps of at most 2^31 stays inside 64 bits.
int64_t toFix64Within(double v, double lim) {
  const double r = std::nearbyint(v * 65536.0);
  // This must come before the clamp: std::clamp would pass a NaN through, and converting that to
  // an integer is undefined.
  if (!(r == r)) return static_cast<int64_t>(lim);  // not a number: outside
  return static_cast<int64_t>(std::clamp(r, -lim, lim));
}
constexpr double kStartLimit = 2305843009213693952.0;  // 2^61
constexpr double kStepLimit = 2147483648.0;            // 2^31

}  // namespace

bool BltRotationPart(const TMTC& src, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom) {
  if (!usable(dest) || box.w <= 0 || box.h <= 0) return false;
  sBox b = box;
  if (!clipBoxToImage(b, dest)) return false;
  const double c = std::cos(static_cast<double>(rot)), s = std::sin(static_cast<double>(rot));
  const double z = zoom;
  // Moving one pixel right in dest moves (stepU, stepV) in src, in 1/65536 pixel. Zoom 2 without
  // rotation gives (131072, 0), so every second source column is shown.
  const int64_t stepU = toFix64Within(z * c, kStepLimit), stepV = toFix64Within(z * s, kStepLimit);
  const double cx = double(dest.m_dwWidth / 2) - 0.5, cy = double(dest.m_dwHeight / 2) - 0.5;
  // An unusable src is not an error here: its limits become 0, every lookup fails and the whole
  // box turns into the outside colour.
  const int64_t limU = int64_t(usable(src) ? src.m_dwWidth : 0) << 16;
  const int64_t limV = int64_t(usable(src) ? src.m_dwHeight : 0) << 16;
  const sBGRA outside = sBGRA::fromU32(0x00808080u);
  for (int32_t y = b.y; y < b.y + b.h; ++y) {
    const double dx = double(b.x) - cx, dy = double(y) - cy;
    // The start is computed afresh for each row, so the rounding error of the steps builds up
    // along one row at most. Using the clipped b.x keeps the picture in place when the box is cut
    // on the left.
    int64_t u = toFix64Within(double(cp.x) + 0.5 + z * (c * dx - s * dy), kStartLimit);
    int64_t v = toFix64Within(double(cp.y) + 0.5 + z * (s * dx + c * dy), kStartLimit);
    sBGRA* d = row32(dest, y);
    for (int32_t x = b.x; x < b.x + b.w; ++x, u += stepU, v += stepV) {
      // One unsigned comparison per axis rejects negatives as well.
      if (uint64_t(u) < uint64_t(limU) && uint64_t(v) < uint64_t(limV))
        d[x] = row32(src, int32_t(v >> 16))[u >> 16];
      else
        d[x] = outside;
    }
  }
  return true;
}

// ---- in place ------------------------------------------------------------------

namespace {

template <class T>
void flipRowsTB(const CDibCore& img, const sBox& b) {
  std::vector<T> tmp(static_cast<size_t>(b.w));
  const size_t bytes = size_t(b.w) * sizeof(T);
  // Stopping at half the height swaps each pair once; going on would undo the flip. With 5 rows, 0
  // swaps with 4 and 1 with 3, and row 2 stays.
  for (int32_t k = 0; k < b.h / 2; ++k) {
    T* top = rowOf<T>(img, b.y + k) + b.x;
    T* bottom = rowOf<T>(img, b.y + b.h - 1 - k) + b.x;
    std::memcpy(tmp.data(), top, bytes);
    std::memcpy(top, bottom, bytes);
    std::memcpy(bottom, tmp.data(), bytes);
  }
}

template <class T>
void flipRowsLR(const CDibCore& img, const sBox& b) {
  for (int32_t y = b.y; y < b.y + b.h; ++y) {
    T* r = rowOf<T>(img, y) + b.x;
    std::reverse(r, r + b.w);
  }
}

// A half turn exchanges pixel (i, k) with its point reflection in the box, so one pass over the
// upper half handles both mirror directions.
template <class T>
void turnHalf(const CDibCore& img, const sBox& b) {
  for (int32_t k = 0; k < b.h / 2; ++k) {
    T* top = rowOf<T>(img, b.y + k) + b.x;
    T* bottom = rowOf<T>(img, b.y + b.h - 1 - k) + b.x;
    for (int32_t i = 0; i < b.w; ++i) std::swap(top[i], bottom[b.w - 1 - i]);
  }
  // With an odd height the middle row is its own partner, so it is reversed within itself. In a 3
  // x 3 box this exchanges (0, 1) and (2, 1).
  if (b.h % 2 != 0) {
    T* mid = rowOf<T>(img, b.y + b.h / 2) + b.x;
    std::reverse(mid, mid + b.w);
  }
}

// The turn is made about the centre of the clipped box, not of the one passed in. A box with x =
// -2 and w = 6 becomes columns 0 to 3, so column 0 trades places with column 3.
bool clipInPlace(const CDibCore& img, sBox& box) {
  if (!usable(img) || box.w <= 0 || box.h <= 0) return false;
  return clipBoxToImage(box, img);
}

// A channel's rectangle clipped in place; the box of what remains.
bool clipRectInPlace(const CDibCore& img, sRect& r, sBox& b) {
  if (!usable(img)) return false;
  // x1 and y1 are exclusive. The rectangle is narrowed before the emptiness test, so r is changed
  // even when the result is false.
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, img.m_dwWidth);
  r.y1 = std::min(r.y1, img.m_dwHeight);
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  b = sBox{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
  return true;
}

}  // namespace

bool flipTB(TMTC& img, sBox& box) {
  if (!clipInPlace(img, box)) return false;
  flipRowsTB<sBGRA>(img, box);
  return true;
}
bool flipLR(TMTC& img, sBox& box) {
  if (!clipInPlace(img, box)) return false;
  flipRowsLR<sBGRA>(img, box);
  return true;
}
bool rot180(TMTC& img, sBox& box) {
  if (!clipInPlace(img, box)) return false;
  turnHalf<sBGRA>(img, box);
  return true;
}
bool flipTB(TMTC& img) {
  sBox b{0, 0, img.m_dwWidth, img.m_dwHeight};
  return flipTB(img, b);
}
bool flipLR(TMTC& img) {
  sBox b{0, 0, img.m_dwWidth, img.m_dwHeight};
  return flipLR(img, b);
}
bool rot180(TMTC& img) {
  sBox b{0, 0, img.m_dwWidth, img.m_dwHeight};
  return rot180(img, b);
}

bool flipLR(TChannel& ch, sRect& r) {
  sBox b;
  if (!clipRectInPlace(ch, r, b)) return false;
  flipRowsLR<uint8_t>(ch, b);
  return true;
}
bool flipTB(TChannel& ch, sRect& r) {
  sBox b;
  if (!clipRectInPlace(ch, r, b)) return false;
  flipRowsTB<uint8_t>(ch, b);
  return true;
}
bool rot180(TChannel& ch, sRect& r) {
  sBox b;
  if (!clipRectInPlace(ch, r, b)) return false;
  turnHalf<uint8_t>(ch, b);
  return true;
}
bool flipLR(TChannel& ch) {
  sRect r{0, 0, ch.m_dwWidth, ch.m_dwHeight};
  return flipLR(ch, r);
}
bool flipTB(TChannel& ch) {
  sRect r{0, 0, ch.m_dwWidth, ch.m_dwHeight};
  return flipTB(ch, r);
}
bool rot180(TChannel& ch) {
  sRect r{0, 0, ch.m_dwWidth, ch.m_dwHeight};
  return rot180(ch, r);
}

}  // namespace zv
