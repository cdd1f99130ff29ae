#include "pixels/penUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zv {

void CPenTC::clear() {
  iszR = {0, 0};
  fszR = {0, 0};
  center = {0, 0};
}

bool CPenTC::init(const TMTC& tc, float x, float y, float r) {
  // Beyond this the patch could not be addressed anyway; NaN fails here too.
  constexpr float kMaxCoord = 1073741824.0f;  // 2^30
  if (!(std::fabs(x) < kMaxCoord && std::fabs(y) < kMaxCoord && std::fabs(r) < kMaxCoord)) return false;
  const int64_t half = int64_t(std::ceil(r)) + 3;
  const int64_t side = 2 * half + 1;
  if (half < 0 || side > INT32_MAX) return false;
  fszR = {r, r};
  iszR = {int32_t(half), int32_t(half)};
  center = {x, y};
  const int64_t bx = int64_t(int32_t(x)) - half, by = int64_t(int32_t(y)) - half;
  if (bx < INT32_MIN || by < INT32_MIN) return false;
  imgBox = {int32_t(bx), int32_t(by), int32_t(side), int32_t(side)};
  fracOfs = {x - std::floor(x), y - std::floor(y)};
  return grabTip(tc);
}

bool CPenTC::grabTip(const TMTC& tc) {
  if (!tc.isEnable() || imgBox.w <= 0 || imgBox.h <= 0) return false;
  if (!Resize(imgBox.w, imgBox.h)) return false;
  const int64_t tw = tc.width(), th = tc.height();
  // Columns [left, right) of the patch lie over tc; those before repeat tc's first
  // column and those after its last. Rows clamp the same way.
  const int64_t left = std::min<int64_t>(std::max<int64_t>(-int64_t(imgBox.x), 0), imgBox.w);
  const int64_t right = std::max<int64_t>(std::min<int64_t>(tw - imgBox.x, imgBox.w), left);
  for (int32_t j = 0; j < imgBox.h; ++j) {
    const int32_t sy = int32_t(std::clamp<int64_t>(int64_t(imgBox.y) + j, 0, th - 1));
    sBGRA* dst = pixel(0, j);
    const sBGRA* src = tc.pixel(0, sy);
    const sBGRA first = src[0], last = src[tw - 1];
    for (int64_t i = 0; i < left; ++i) dst[i] = first;
    if (right > left) std::memcpy(dst + left, src + (imgBox.x + left), size_t(right - left) * 4);
    for (int64_t i = right; i < imgBox.w; ++i) dst[i] = last;
  }
  return true;
}

bool CPenTC::getOffset(sSize& ofs, float r) const {
  if (!(std::fabs(r) < 1073741824.0f)) return false;
  if (int64_t(std::ceil(r)) > iszR.x) return false;
  const int32_t c = iszR.x - int32_t(std::ceil(r - fracOfs.x));
  const int32_t v = c > 0 ? c : 0;
  ofs = {v, v};
  return true;
}

bool CPenTC::getOffset(sSize& ofs, const sFXSize& fsz) const {
  // 16.16 ceilings in 64 bits: the same values as the 32-bit forms over their
  // range, and no wrap-around for the extreme sizes.
  auto ceil16 = [](int64_t v) { return (v + 0xFFFF) >> 16; };
  if (iszR.x < ceil16(fsz.x) || iszR.y < ceil16(fsz.y)) return false;
  const int64_t cx = iszR.x - ceil16(int64_t(fsz.x) - floatToFix(fracOfs.x));
  const int64_t cy = iszR.y - ceil16(int64_t(fsz.y) - floatToFix(fracOfs.y));
  ofs = {int32_t(cx > 0 ? cx : 0), int32_t(cy > 0 ? cy : 0)};
  return true;
}

}  // namespace zv
