#include "document/AnchorGrid.h"

#include <gtest/gtest.h>

namespace zvt_document_AnchorGrid_test {

namespace {

using namespace zv;

TEST(AnchorGrid, TransposeSwapsRowAndColumnAndIsItsOwnInverse) {
  // Row-major index row * 3 + column becomes column-major column * 3 + row.
  for (int row = 0; row < 3; row++) {
    for (int col = 0; col < 3; col++) {
      EXPECT_EQ(transposeGrid3(row * 3 + col), col * 3 + row);
      EXPECT_EQ(transposeGrid3(transposeGrid3(row * 3 + col)), row * 3 + col);
    }
  }
  EXPECT_EQ(transposeGrid3(1), pgtT);  // top row, middle column
  EXPECT_EQ(transposeGrid3(5), 7);
  EXPECT_EQ(pgtMaxNum, 9);
  // Outside the grid nothing is looked up.
  EXPECT_EQ(transposeGrid3(-1), -1);
  EXPECT_EQ(transposeGrid3(9), 9);
}

}  // namespace

}  // namespace zvt_document_AnchorGrid_test
