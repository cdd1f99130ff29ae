/*
 * Builds each emboss pixel from the difference of two weighted source samples, scaled by the depth
 * and centred on mid-grey. embossTaps turns a 16.16 offset into pixel offsets and weights; the row
 * functions sum those taps per channel, cut both sums to bytes and only then subtract. The scalar
 * row is the fallback and also finishes the pixels left over by the vector rows.
 */
#include "filters/EmbossRows.h"

#include <algorithm>
#include <cmath>

#include "pixels/BlendRows.h"

namespace zv {

SEmbossTaps embossTaps(int32_t ox, int32_t oy) {
  constexpr float kInv16 = 1.0f / 65536.0f;
  SEmbossTaps t;
  // The shift rounds down, so the fraction stays positive: an offset of -0x8000 gives pixel -1 and
  // fraction 0x8000, hence taps -1 and 0 at weight 0.5 each.
  const int32_t px = ox >> 16, py = oy >> 16, fx = ox & 0xFFFF, fy = oy & 0xFFFF;
  // Rows, then the pixels of a row, in the order the averaging adds them; a partial
  // row's weight multiplies each pixel's.
  const int32_t nr = fy ? 2 : 1, nc = fx ? 2 : 1;
  for (int32_t j = 0; j < nr; ++j) {
    const float wy = fy ? float(j ? fy : 65536 - fy) * kInv16 : 1.0f;
    for (int32_t i = 0; i < nc; ++i) {
      const float wx = fx ? float(i ? fx : 65536 - fx) * kInv16 : 1.0f;
      t.dx[t.n] = px + i;
      t.dy[t.n] = py + j;
      t.w[t.n] = wx * wy;
      ++t.n;
    }
  }
  return t;
}

namespace {

inline uint8_t storeByte(float acc) {
  // The bias keeps a sum that rounding left just short of a whole number, such as 99.9999, from
  // truncating to 99.
  const float v = acc + 0.01f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

inline uint8_t depthByte(uint8_t a, uint8_t b, float k) {
  // Equal samples give 127; 200 against 100 at depth 1 gives 227. Clamping precedes the cast
  // because an out-of-range float has no defined byte value.
  const float v = float(int32_t(a) - int32_t(b)) * k + 127.5f;
  return uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f));
}

}  // namespace

void embossRowScalar(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out) {
  for (int32_t x = x0; x < x1; ++x) {
    uint8_t s[2][3];
    for (int i = 0; i < 2; ++i) {
      const SEmbossTaps& t = r.taps[i];
      float acc[3] = {0, 0, 0};
      for (int32_t k = 0; k < t.n; ++k) {
        const sBGRA c = r.rows[y + t.dy[k]][x + t.dx[k]];
        acc[0] += t.w[k] * float(c.B);
        acc[1] += t.w[k] * float(c.G);
        acc[2] += t.w[k] * float(c.R);
      }
      for (int c = 0; c < 3; ++c) s[i][c] = storeByte(acc[c]);
    }
    // `out` is indexed from x0, so a caller resuming mid-row must advance it too.
    out[x - x0] = sBGRA{depthByte(s[0][0], s[1][0], r.k), depthByte(s[0][1], s[1][1], r.k),
                        depthByte(s[0][2], s[1][2], r.k), 255};
  }
}

void embossRow(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out) {
  static const bool avx512 = cpuHasAVX512(), avx2 = cpuHasAVX2();
  if (avx512)
    embossRowAVX512(r, y, x0, x1, out);
  else if (avx2)
    embossRowAVX2(r, y, x0, x1, out);
  else
    embossRowScalar(r, y, x0, x1, out);
}

}  // namespace zv
