// The unaligned field readers and writers the file formats share: the order of the bytes,
// the width of what comes back (a 16-bit field never sign-extends into an int) and the
// bytes a writer leaves untouched.
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace zvt_platform_ByteOrder_test {

namespace {

TEST(ByteOrder, FieldsReadInTheirOrderAndWidth) {
  // One byte ahead of the fields: they lie unaligned.
  const uint8_t b[] = {0x00, 0xFE, 0x80, 0x01, 0xFF};
  static_assert(std::is_same_v<decltype(zv::getLE16(b)), uint16_t>);
  static_assert(std::is_same_v<decltype(zv::getBE16(b)), uint16_t>);
  static_assert(std::is_same_v<decltype(zv::getLE32(b)), uint32_t>);
  static_assert(std::is_same_v<decltype(zv::getBE32(b)), uint32_t>);
  EXPECT_EQ(zv::getLE16(b + 1), 0x80FEu);
  EXPECT_EQ(zv::getBE16(b + 1), 0xFE80u);
  EXPECT_EQ(zv::getLE32(b + 1), 0xFF0180FEu);
  EXPECT_EQ(zv::getBE32(b + 1), 0xFE8001FFu);
  EXPECT_EQ(int32_t(zv::getLE16(b + 3)), 0xFF01);  // no sign extension
}

TEST(ByteOrder, WritersPutExactlyTheirBytes) {
  uint8_t b[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  zv::putLE16(b + 1, 0x1234);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 6)), (std::vector<uint8_t>{0xAA, 0x34, 0x12, 0xAA, 0xAA, 0xAA}));
  zv::putBE16(b + 1, 0x1234);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 6)), (std::vector<uint8_t>{0xAA, 0x12, 0x34, 0xAA, 0xAA, 0xAA}));
  zv::putLE32(b + 1, 0x89ABCDEFu);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 6)), (std::vector<uint8_t>{0xAA, 0xEF, 0xCD, 0xAB, 0x89, 0xAA}));
  zv::putBE32(b + 1, 0x89ABCDEFu);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 6)), (std::vector<uint8_t>{0xAA, 0x89, 0xAB, 0xCD, 0xEF, 0xAA}));
  for (uint32_t n : {0u, 1u, 4u, 5u, 0xFFFFFFFCu}) EXPECT_EQ(zv::roundUp4(n), n % 4 ? n + 4 - n % 4 : n) << n;
}

}  // namespace

}  // namespace zvt_platform_ByteOrder_test
