#include "filters/EmbossRows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <emmintrin.h>

#include "pixels/BlendRows.h"

namespace zv {

SEmbossTaps embossTaps(int32_t ox, int32_t oy) {
  constexpr float kInv16 = 1.0f / 65536.0f;
  SEmbossTaps t;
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
  const float v = acc + 0.01f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

inline uint8_t depthByte(uint8_t a, uint8_t b, float k) {
  const float v = float(int32_t(a) - int32_t(b)) * k + 127.5f;
  return uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f));
}

// Below this many targets a row goes a pixel at a time (the vector forms step 16).
constexpr int32_t kVectorRow = 16;
// The most source rows the ring keeps.
constexpr int32_t kRingRows = 8;
// The tag of an empty slot.
constexpr int64_t kNoRow = std::numeric_limits<int64_t>::min();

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
    out[x - x0] = sBGRA{depthByte(s[0][0], s[1][0], r.k), depthByte(s[0][1], s[1][1], r.k),
                        depthByte(s[0][2], s[1][2], r.k), 255};
  }
}

void SLines::add(const void* p, size_t bytes) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  for (uintptr_t l = a & ~uintptr_t(63); l < a + bytes && n < kMax; l += 64) at[n++] = reinterpret_cast<const char*>(l);
}

void embossPutRun(sBGRA* q, const sBGRA* v, int32_t n) {
  // Bit select, four pixels a step (wider stores into the layer's blocks were slower).
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(q + i);
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), alpha), _mm_andnot_si128(alpha, c)));
  }
  for (; i < n; ++i) q[i] = sBGRA{v[i].B, v[i].G, v[i].R, q[i].A};
}

EEmbossLevel embossBestLevel() {
  static const EEmbossLevel level =
      cpuHasAVX512() ? EEmbossLevel::avx512 : cpuHasAVX2() ? EEmbossLevel::avx2 : EEmbossLevel::scalar;
  return level;
}

CEmbossRows::CEmbossRows(const SEmbossRow& r, EEmbossLevel level) : r_(r), best_(level) {
  int32_t dyMin = 0, dyMax = 0;
  bool first = true;
  for (int i = 0; i < 2; ++i) {
    const SEmbossTaps& t = r.taps[i];
    for (int32_t n = 0; n < t.n; ++n) {
      dxMin_ = first ? t.dx[n] : std::min(dxMin_, t.dx[n]);
      dxMax_ = first ? t.dx[n] : std::max(dxMax_, t.dx[n]);
      dyMin = first ? t.dy[n] : std::min(dyMin, t.dy[n]);
      dyMax = first ? t.dy[n] : std::max(dyMax, t.dy[n]);
      first = false;
      int32_t j = 0;
      while (j < nDy_ && dy_[j] != t.dy[n]) ++j;
      if (j == nDy_) dy_[nDy_++] = t.dy[n];
      tapRow_[i][n] = j;
    }
  }
  // Every row between the highest and the lowest tap while that span is short (each
  // source row is then converted once); else as many as the taps' distinct rows need
  // (at most four: two a sample).
  const int64_t span = int64_t(dyMax) - dyMin + 1;
  slots_ = int32_t(std::min<int64_t>(span, kRingRows));
  direct_ = span <= kRingRows;
}

CEmbossRows::CEmbossRows(const SEmbossRow& r, int32_t x0, int32_t x1, EEmbossLevel level) : CEmbossRows(r, level) {
  columns(x0, x1);
}

void CEmbossRows::columns(int32_t x0, int32_t x1) {
  x0_ = x0, x1_ = x1;
  level_ = x1 - x0 < kVectorRow ? EEmbossLevel::scalar : best_;
  tag_.assign(size_t(slots_), kNoRow);
  if (level_ == EEmbossLevel::scalar) return;
  cols_ = (x1 - x0) + (dxMax_ - dxMin_);
  stride_ = (cols_ + 15) & ~15;
  const size_t size = size_t(slots_) * 3 * size_t(stride_);
  if (ring_.size() < size) ring_.assign(size, 0.0f);
}

bool CEmbossRows::holds(int64_t sy) const {
  return std::find(tag_.begin(), tag_.end(), sy) != tag_.end();
}

const float* CEmbossRows::planes(int32_t sy, int32_t y) {
  int32_t slot = -1;
  if (direct_) {
    // The rows of one target row lie within `slots_` of each other: each has a slot of its own.
    slot = sy % slots_;
    if (tag_[size_t(slot)] != sy) convert(sy, slot);
    return ring_.data() + size_t(slot) * 3 * size_t(stride_);
  }
  for (int32_t s = 0; s < slots_ && slot < 0; ++s)
    if (tag_[size_t(s)] == sy) slot = s;
  if (slot < 0) {
    // Rows go top to bottom, so the highest row held is the one no later target needs
    // soonest; the rows target row y reads stay.
    for (int32_t s = 0; s < slots_; ++s) {
      const int64_t t = tag_[size_t(s)];
      if (t != kNoRow && std::find(dy_, dy_ + nDy_, t - y) != dy_ + nDy_) continue;
      if (slot < 0 || t < tag_[size_t(slot)]) slot = s;
    }
    convert(sy, slot);
  }
  return ring_.data() + size_t(slot) * 3 * size_t(stride_);
}

void CEmbossRows::convert(int32_t sy, int32_t slot) {
  float* b = ring_.data() + size_t(slot) * 3 * size_t(stride_);
  const sBGRA* src = r_.rows[sy] + (x0_ + dxMin_);
  if (level_ == EEmbossLevel::avx512)
    embossPlanesAVX512(src, cols_, b, b + stride_, b + 2 * size_t(stride_));
  else
    embossPlanesAVX2(src, cols_, b, b + stride_, b + 2 * size_t(stride_));
  tag_[size_t(slot)] = sy;
}

void CEmbossRows::row(int32_t y, sBGRA* out, SLines* lines, bool next) {
  if (level_ == EEmbossLevel::scalar) return embossRowScalar(r_, y, x0_, x1_, out);
  const float* base[4];
  for (int32_t j = 0; j < nDy_; ++j) base[j] = planes(y + dy_[j], y) - dxMin_;
  SEmbossPlan p;
  p.k = r_.k;
  p.stride = stride_;
  for (int i = 0; i < 2; ++i) {
    const SEmbossTaps& t = r_.taps[i];
    p.n[i] = t.n;
    for (int32_t n = 0; n < t.n; ++n) {
      p.at[i][n] = base[tapRow_[i][n]] + t.dx[n];
      p.w[i][n] = t.w[n];
    }
  }
  // Rows the next target row reads that the ring does not hold yet.
  if (lines && next)
    for (int32_t j = 0; j < nDy_; ++j) {
      const int64_t sy = int64_t(y) + dy_[j] + 1;
      if (sy < r_.h && !holds(sy)) lines->add(r_.rows[sy] + (x0_ + dxMin_), size_t(cols_) * 4);
    }
  p.ahead = lines ? lines->at : nullptr;
  p.nAhead = lines ? lines->n : 0;
  if (level_ == EEmbossLevel::avx512)
    embossSumsAVX512(p, x1_ - x0_, out);
  else
    embossSumsAVX2(p, x1_ - x0_, out);
}

void CEmbossRows::sourceLines(int32_t y, int32_t x0, int32_t x1, SLines& out) const {
  for (int32_t j = 0; j < nDy_; ++j) {
    const int64_t sy = int64_t(y) + dy_[j];
    if (sy >= 0 && sy < r_.h) out.add(r_.rows[sy] + (x0 + dxMin_), size_t(x1 - x0 + dxMax_ - dxMin_) * 4);
  }
}

}  // namespace zv
