#include "filters/ConvolveRows.h"

#include <algorithm>

#include "pixels/BlendRows.h"

namespace zv {

void alphaConvolve3x3RowsPlain(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  int32_t ws = 0;
  for (int k = 0; k < 9; ++k) ws += w[k];
  for (int32_t i = 0; i < n; ++i) {
    int32_t aw = 0, sb = 0, sg = 0, sr = 0;
    for (int k = 0; k < 9; ++k) {
      if (w[k] == 0) continue;
      const sBGRA c = rows[k / 3][i + k % 3];
      const int32_t wa = w[k] * c.A;
      aw += wa, sb += wa * c.B, sg += wa * c.G, sr += wa * c.R;
    }
    if (aw != 0 && ws != 0)
      out[i] = sBGRA{uint8_t(std::clamp(sb / aw, 0, 255)), uint8_t(std::clamp(sg / aw, 0, 255)),
                     uint8_t(std::clamp(sr / aw, 0, 255)), uint8_t(std::clamp(aw / ws, 0, 255))};
    else
      out[i] = rows[1][i + 1];
  }
}

void alphaConvolve3x3Rows(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  static const bool avx2 = cpuHasAVX2();
  if (avx2)
    alphaConvolve3x3RowsAVX2(rows, w, n, out);
  else
    alphaConvolve3x3RowsPlain(rows, w, n, out);
}

}  // namespace zv
