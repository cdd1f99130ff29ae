// The emboss's inner rows: away from the picture's edges each of its two samples is a
// one-pixel footprint at a fixed sub-pixel offset, that is a fixed list of up to four
// taps, and the row is a straight sum of them. The taps keep the averaging's own float
// weights and order, so the bytes equal those of the sampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/channel.h"

namespace zv {

struct SEmbossTaps {
  int32_t n = 0;
  int32_t dx[4] = {}, dy[4] = {};  // pixel offsets from the target
  float w[4] = {};
};

struct SEmbossRow {
  const sBGRA* const* rows;  // rows[y] of the source, for every row the taps reach
  SEmbossTaps taps[2];
  float k = 0;  // the depth
  int32_t h = 0;  // rows of the source
};

// The taps of a one-pixel footprint whose left/top edge lies `ox`/`oy` (16.16) from the
// target pixel's corner.
SEmbossTaps embossTaps(int32_t ox, int32_t oy);

// Results for targets x0..x1-1 of row y into out[0..]; every tap must fall inside the
// source. Alpha is 255. A pixel at a time, straight from the source bytes.
void embossRowScalar(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out);

// One row's sums over float planes: for sample i and tap t, at[i][t] is the blue plane
// at the column of the first target plus the tap's offset; green and red follow it at
// `stride` and 2 `stride` floats.
struct SEmbossPlan {
  // Left unset beyond the taps' counts (a row fills only what it uses).
  int32_t n[2];
  const float* at[2][4];
  float w[2][4];
  float k = 0;
  int32_t stride = 0;
  // Memory lines the row asks for as it goes, spread over its steps, so that what the
  // next row reads arrives while this one's sums run.
  const char* const* ahead = nullptr;
  int32_t nAhead = 0;
};

// The vector forms, chosen at run time; both want n >= 16.
void embossPlanesAVX2(const sBGRA* src, int32_t n, float* b, float* g, float* r);
void embossSumsAVX2(const SEmbossPlan& p, int32_t n, sBGRA* out);
void embossPlanesAVX512(const sBGRA* src, int32_t n, float* b, float* g, float* r);
void embossSumsAVX512(const SEmbossPlan& p, int32_t n, sBGRA* out);

// q[i] takes v[i]'s colour and keeps its own alpha, for i in 0..n-1.
void embossPutRun(sBGRA* q, const sBGRA* v, int32_t n);

// Memory lines to fetch ahead.
struct SLines {
  static constexpr int32_t kMax = 512;  // past this many the rest are not asked for
  const char* at[kMax];
  int32_t n = 0;
  // Adds the lines of `bytes` bytes at p.
  void add(const void* p, size_t bytes);
};

enum class EEmbossLevel { scalar, avx2, avx512 };
// The widest form this processor runs.
EEmbossLevel embossBestLevel();

// The rows of one column range, asked top to bottom (a row may be skipped). Each source
// row the taps reach is turned into float planes once and kept in a small ring while
// later rows still need it, so a target's eight taps are plain loads, products and sums.
class CEmbossRows {
 public:
  explicit CEmbossRows(const SEmbossRow& r, EEmbossLevel level = embossBestLevel());
  // Targets x0..x1-1 of rows whose taps all fall inside the source.
  CEmbossRows(const SEmbossRow& r, int32_t x0, int32_t x1, EEmbossLevel level = embossBestLevel());
  // Starts over on targets x0..x1-1 (rows again from any row down).
  void columns(int32_t x0, int32_t x1);
  // Targets x0..x1-1 of row y into out[0..]; alpha is 255. The lines in `lines` (with,
  // when `next` says row y + 1 follows, those of the source rows it reads first, added
  // here) are fetched meanwhile.
  void row(int32_t y, sBGRA* out, SLines* lines = nullptr, bool next = true);
  // Adds the lines of the source that row y reads for targets x0..x1-1.
  void sourceLines(int32_t y, int32_t x0, int32_t x1, SLines& out) const;

 private:
  bool holds(int64_t sy) const;
  // Source row sy's planes (at column x0 + dxMin), converted unless the ring holds them;
  // no slot holding a row that target row y reads is reused.
  const float* planes(int32_t sy, int32_t y);
  void convert(int32_t sy, int32_t slot);

  SEmbossRow r_;
  EEmbossLevel best_, level_ = EEmbossLevel::scalar;
  int32_t x0_ = 0, x1_ = 0;
  int32_t dxMin_ = 0, dxMax_ = 0;
  int32_t dy_[4] = {}, nDy_ = 0;  // the taps' distinct rows
  int32_t tapRow_[2][4] = {};     // each tap's index in dy_
  int32_t cols_ = 0;    // source columns x0 + dxMin .. on every plane
  int32_t stride_ = 0;  // floats between planes
  int32_t slots_ = 0;
  bool direct_ = false;  // slot = source row modulo slots_
  std::vector<int64_t> tag_;  // the source row each slot holds
  std::vector<float> ring_;
};

}  // namespace zv
