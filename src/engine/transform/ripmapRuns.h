// The apply's records taken eight at a time: the marking of the levels a tile reads and
// the samples of the records that read one level without a blend, each from its tile's
// flat copy of that level. A group of eight records that does not fit is left to the
// record-by-record path, which gives the same bytes.
#pragma once
#include <algorithm>
#include <cstdint>

#include "transform/transformPrims.h"
#include "transform/transformTypes.h"

namespace zv {

// The source each level's samples read in one tile: the box of their taps' corners (four
// taps right and down of each) and how many samples read it. Few levels are read in a
// tile (two at most per axis); a fifth is read without a copy.
struct STileLevels {
  static constexpr int kMax = 4;
  int n = 0;
  int32_t level[kMax];
  int32_t samples[kMax];
  sRect box[kMax];
  // count samples of level k whose taps' corners span (x0, y0) .. (x1, y1), inclusive.
  void addBox(int32_t k, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t count) {
    for (int j = 0; j < n; ++j)
      if (level[j] == k) {
        sRect& b = box[j];
        b.x0 = std::min(b.x0, x0), b.y0 = std::min(b.y0, y0);
        b.x1 = std::max(b.x1, x1 + 4), b.y1 = std::max(b.y1, y1 + 4);
        samples[j] += count;
        return;
      }
    if (n == kMax) return;
    level[n] = k, samples[n] = count, box[n] = {x0, y0, x1 + 4, y1 + 4};
    ++n;
  }
  void add(int32_t k, TPoint pos) {
    const int32_t x0 = ((pos.x - 32) >> 6) - 1, y0 = ((pos.y - 32) >> 6) - 1;
    addBox(k, x0, y0, x0, y0, 1);
  }
};

// A tile's flat copy of part of one level (v * XC + u): its box in the level's pixels and
// its first pixel, rows box width apart.
struct SFlatLevel {
  int32_t level;
  sRect box;
  const uint32_t* base;
};

// What the eight-record passes read: the grid's level counts, the source origin (1/64
// pixel of level 0), and for the marking the centres that lie in the source (lo..hi on
// each axis, inclusive), for the samples the tile's flat copies.
struct SRipmapGroups {
  int32_t XC, YC;
  TPoint O;
  int32_t loX, hiX, loY, hiY;
  const SFlatLevel* flats;
  int32_t flatCount;
};

// The marking pass over records r[0, n) of one tile's row, eight at a time while each
// group's records with a source all read one level without a blend: records whose centre
// lies outside the source lose it, the level is set in need and the tile's box grown, as
// record by record. Returns the records done (a multiple of 8); the group it stopped at is
// untouched.
int32_t ripmapMarkGroupsAVX2(TTransformInfo* r, int32_t n, const SRipmapGroups& p, uint8_t* need,
                             STileLevels& tile);
// The sampling pass over the same records: while each group's records with a source all
// read one level without a blend, with their taps inside the tile's flat copy of it, their
// pixels go straight to dst[i] (the others left as they are). Returns the records done (a
// multiple of 8).
int32_t ripmapSampleGroupsAVX2(const TTransformInfo* r, int32_t n, const SRipmapGroups& p, uint32_t* dst);

}  // namespace zv
