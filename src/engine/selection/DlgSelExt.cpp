#include "selection/DlgSelExt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "pixels/PixelMemory.h"
#include "pixels/mask2.h"
#include "platform/DebugOut.h"

namespace zv {

std::vector<int32_t> MakeReachTable(int32_t n) {
  std::vector<int32_t> k(size_t(2 * n + 1));
  const int32_t b = (n + 1) / 2;
  for (int32_t d = -n; d <= n; ++d) {
    const int32_t a = d < 0 ? -d : d;
    k[size_t(d + n)] = a <= b ? n : n + b - a;
  }
  return k;
}

namespace {

struct MaxOp {
  static uint8_t ext(uint8_t a, uint8_t b) { return a > b ? a : b; }
  static __m128i ext(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
};
struct MinOp {
  static uint8_t ext(uint8_t a, uint8_t b) { return a < b ? a : b; }
  static __m128i ext(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
};

// dst[i] = ext(a[i], b[i]) over n bytes, sixteen at a time; dst may be a.
template <class Op>
void extRow(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Op::ext(va, vb));
  }
  for (; i < n; ++i) dst[i] = Op::ext(a[i], b[i]);
}

// Column histories H[k] (padded by n zero columns on both sides) hold, for every
// column, the extreme over rows y - k .. y + k; each output row is then the extreme
// over the neighbourhood's 2n + 1 column offsets d of H[K(d)] shifted by d. Every
// step is a whole-row operation on bytes, sixteen at a time.
template <class Op>
void growShrinkCore(const uint8_t* src, int32_t w, int32_t h, int32_t n, uint8_t* out) {
  const std::vector<int32_t> K = MakeReachTable(n);
  const size_t pw = size_t(w) + 2 * size_t(n);
  std::vector<uint8_t> H(pw * size_t(n + 1), 0);
  std::vector<uint8_t> zero(size_t(w), 0);
  std::vector<uint8_t> tmp(size_t(w), 0);
  auto Hk = [&](int32_t k) { return H.data() + size_t(k) * pw + size_t(n); };
  auto row = [&](int64_t y) -> const uint8_t* {
    return (y >= 0 && y < h) ? src + y * int64_t(w) : zero.data();
  };
  // The histories as they stand before row 0: rows above the top read as 0.
  for (int32_t k = 1; k <= n; ++k) extRow<Op>(Hk(k), Hk(k - 1), row(k - 1), size_t(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t k = n; k >= 1; --k) {
      // Rows past the bottom count as 0.
      extRow<Op>(tmp.data(), row(int64_t(y) + k - 1), row(int64_t(y) + k), size_t(w));
      extRow<Op>(Hk(k), Hk(k - 1), tmp.data(), size_t(w));
    }
    std::memcpy(Hk(0), row(y), size_t(w));
    uint8_t* o = out + size_t(y) * size_t(w);
    std::memcpy(o, Hk(K[0]) - n, size_t(w));
    for (int32_t d = -n + 1; d <= n; ++d) extRow<Op>(o, o, Hk(K[size_t(d + n)]) + d, size_t(w));
  }
}

}  // namespace

bool growShrinkRows(const uint8_t* src, int32_t w, int32_t h, int32_t n, bool grow, uint8_t* out) {
  if (w <= 0 || h <= 0 || n <= 0 || !src || !out) return false;
  try {
    grow ? growShrinkCore<MaxOp>(src, w, h, n, out) : growShrinkCore<MinOp>(src, w, h, n, out);
  } catch (const std::bad_alloc&) {
    pixmem::noteFlatShortfall();  // so that the command can tell why it failed
    return false;
  }
  return true;
}

namespace {

bool growOrShrink(TChannel& dest, CMaskData* mask, int32_t count, TPoint& viewPos, bool grow) {
  if (!CMaskData::hasMask(mask) || count <= 0) return false;
  CBlockVCH& img = *mask->Image();
  const int64_t iw = img.Width(), ih = img.Height();
  sRect r;
  if (!img.findRect(r)) r = {0, 0, int32_t(iw), int32_t(ih)};
  const int64_t n = grow ? count : 0;
  const int64_t bx = r.x0 - n, by = r.y0 - n, bw = int64_t(r.x1 - r.x0) + 2 * n,
                bh = int64_t(r.y1 - r.y0) + 2 * n;
  const int64_t dw = std::max(iw, bw), dh = std::max(ih, bh);
  if (bw <= 0 || bh <= 0 || dw > INT32_MAX || dh > INT32_MAX || bx < INT32_MIN || by < INT32_MIN)
    return false;
  if (!dest.Resize(int32_t(dw), int32_t(dh))) return false;
  std::vector<uint8_t> S, R;
  try {
    S.assign(size_t(bw) * size_t(bh), 0);
    R.assign(S.size(), 0);
  } catch (const std::bad_alloc&) {
    pixmem::noteFlatShortfall();
    return false;
  }
  // S: the mask's pixels of B, 0 where B leaves the image.
  for (int64_t y = 0; y < bh; ++y) {
    const int64_t my = by + y;
    if (my < 0 || my >= ih) continue;
    const int64_t x0 = std::max<int64_t>(bx, 0), x1 = std::min<int64_t>(bx + bw, iw);
    if (x1 > x0)
      img.readSpan(int32_t(x0), int32_t(my), int32_t(x1 - x0),
                   S.data() + size_t(y) * size_t(bw) + size_t(x0 - bx));
  }
  if (!growShrinkRows(S.data(), int32_t(bw), int32_t(bh), count, grow, R.data())) return false;
  // Keep B inside dest; the view position follows so the result stays in place on the paper.
  int64_t px = bx, py = by;
  if (px < 0) px = 0;
  if (px + bw > dw) px = dw - bw;
  if (py < 0) py = 0;
  if (py + bh > dh) py = dh - bh;
  const TPoint vp = mask->viewPosition();
  const int64_t vx = int64_t(vp.x) + (px - bx), vy = int64_t(vp.y) + (py - by);
  if (vx < INT32_MIN || vx > INT32_MAX || vy < INT32_MIN || vy > INT32_MAX) return false;
  viewPos = {int32_t(vx), int32_t(vy)};
  for (int64_t y = 0; y < bh; ++y)
    std::memcpy(dest.byteAt(int32_t(px), int32_t(py + y)), R.data() + size_t(y) * size_t(bw), size_t(bw));
  return true;
}

}  // namespace

bool calcSelectionGrow(TChannel& dest, CMaskData* mask, int32_t count, TPoint& viewPos,
                       int32_t /*reserved*/) {
  return growOrShrink(dest, mask, count, viewPos, true);
}

bool calcSelectionShrink(TChannel& dest, CMaskData* mask, int32_t count, TPoint& viewPos,
                         int32_t /*reserved*/) {
  return growOrShrink(dest, mask, count, viewPos, false);
}

}  // namespace zv
