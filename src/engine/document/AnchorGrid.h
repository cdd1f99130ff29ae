// The anchor grid of canvas and layer resizing: where the old picture sits in the new one.
#pragma once
#include <cstdint>

namespace zv {

// Anchor positions of a 3 x 3 grid, column-major: index = column * 3 + row.
enum pgType : uint8_t { pgtTL, pgtL, pgtBL, pgtT, pgtC, pgtB, pgtTR, pgtR, pgtBR, pgtMaxNum };

// Converts between row-major (row * 3 + column, a button grid) and column-major
// (pgType) indices; its own inverse. pos outside 0..8 gives pos back unchanged.
int transposeGrid3(int pos);

}  // namespace zv
