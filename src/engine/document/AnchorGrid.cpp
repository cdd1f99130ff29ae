/*
 * Transposes a 3 x 3 grid index by table: 5 becomes 7.
 */
#include "document/AnchorGrid.h"

namespace zv {

int transposeGrid3(int pos) {
  static constexpr int kTable[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  if (pos < 0 || pos > 8) return pos;
  return kTable[pos];
}

}  // namespace zv
