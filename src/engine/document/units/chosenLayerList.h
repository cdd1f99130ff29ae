// Whether an entry is on a list of chosen layers (the area their changed boxes cover
// together grows by growByRect, pixels/exUtils.h).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zv::chosenlist {

inline bool listed(const std::vector<int32_t>& l, int32_t i) {
  return std::find(l.begin(), l.end(), i) != l.end();
}

}  // namespace zv::chosenlist
