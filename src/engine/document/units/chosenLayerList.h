// Small steps the commands on a list of chosen layers share: whether an entry is listed,
// and the area their changed boxes cover together.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixels/exUtils.h"

namespace zv::chosenlist {

inline bool listed(const std::vector<int32_t>& l, int32_t i) {
  return std::find(l.begin(), l.end(), i) != l.end();
}

inline bool emptyArea(const sRect& r) {
  return r.x1 <= r.x0 || r.y1 <= r.y0;
}

// Grows acc by r; the first box that is not empty starts it.
inline void growArea(sRect& acc, bool& first, const sRect& r) {
  if (emptyArea(r)) return;
  if (first) {
    acc = r;
    first = false;
  } else {
    unionRect(acc, r);
  }
}

}  // namespace zv::chosenlist
