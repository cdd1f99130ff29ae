#include "pixels/dynArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixels/vclUtil.h"

namespace zvt_pixels_dynArray_test {

namespace {

using namespace zv;

std::vector<int32_t> ints(const SDynArray& a, int n) {
  const auto* p = static_cast<const int32_t*>(a.ptr);
  return std::vector<int32_t>(p, p + n);
}

void fillSequence(SDynArray& a) {
  auto* p = static_cast<int32_t*>(a.ptr);
  for (int i = 0; i < a.num; ++i) p[i] = 100 + i;
}

TEST(DynArray, SetLengthZeroCountAndElementSizeChange) {
  SDynArray a;
  initDynArray(a);
  EXPECT_FALSE(setDynArrayLength(a, 4, 0));
  EXPECT_FALSE(isDynArrayAllocated(a));

  ASSERT_TRUE(setDynArrayLength(a, 4, 6));
  EXPECT_EQ(int64_t(a.size) * a.num, 24);
  fillSequence(a);
  void* before = a.ptr;
  EXPECT_TRUE(setDynArrayLength(a, 4, 6));  // same count: unchanged
  EXPECT_EQ(a.ptr, before);
  EXPECT_EQ(ints(a, 6)[5], 105);

  ASSERT_TRUE(setDynArrayLength(a, 4, 8));  // grows, keeping what was there
  EXPECT_EQ(ints(a, 6), (std::vector<int32_t>{100, 101, 102, 103, 104, 105}));

  ASSERT_TRUE(setDynArrayLength(a, 2, 3));  // another element size starts over
  EXPECT_EQ(a.size, 2);
  EXPECT_EQ(a.num, 3);

  freeDynArray(a);
  EXPECT_EQ(a.ptr, nullptr);
  EXPECT_EQ(a.num, 0);
  EXPECT_EQ(a.size, 0);
  freeDynArray(a);  // a second free does nothing
}

TEST(DynArray, FailedGrowthKeepsTheOldMemoryAndNeverOverflows) {
  SDynArray a;
  initDynArray(a);
  ASSERT_TRUE(setDynArrayLength(a, 4, 4));
  fillSequence(a);
  EXPECT_FALSE(setDynArrayLength(a, 4, -1));
  EXPECT_EQ(ints(a, 4)[3], 103);
  // (2^31 - 1)^2 wraps to 1 in 32 bits; in 64 bits it is 2^62 bytes and refused.
  SDynArray b;
  initDynArray(b);
  EXPECT_FALSE(setDynArrayLength(b, 0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_FALSE(isDynArrayAllocated(b));
  freeDynArray(a);
}

TEST(DynStack, PushPopOverflowAndQueueUse) {
  CDynStack s(4, 2);
  ASSERT_TRUE(s.isOk());
  int32_t v = 0;
  EXPECT_FALSE(s.pop(&v));  // empty
  EXPECT_FALSE(s.unshift(&v));
  const int32_t a = 11, b = 22, c = 33;
  EXPECT_TRUE(s.push(&a));
  EXPECT_TRUE(s.push(&b));
  EXPECT_TRUE(s.isFull());
  EXPECT_FALSE(s.getOverflow());
  EXPECT_FALSE(s.push(&c));
  EXPECT_TRUE(s.getOverflow());
  EXPECT_EQ(s.getCount(), 2);

  ASSERT_TRUE(s.unshift(&v));  // the bottom comes out first
  EXPECT_EQ(v, 11);
  EXPECT_TRUE(s.push(&c));
  ASSERT_TRUE(s.pop(&v));
  EXPECT_EQ(v, 33);
  ASSERT_TRUE(s.pop(&v));
  EXPECT_EQ(v, 22);
  EXPECT_TRUE(s.isEmpty());

  EXPECT_TRUE(s.resetStack());
  EXPECT_FALSE(s.getOverflow());

  CDynStack none(4, 0);  // no memory: not ok, every push overflows
  EXPECT_FALSE(none.isOk());
  EXPECT_FALSE(none.push(&a));
  EXPECT_TRUE(none.getOverflow());
  EXPECT_FALSE(none.resetStack());
}

// The ring holds 4-byte values in these tests, so every entry is easy to name.
int32_t topOf(const CRingBufDWORD& r) {
  return static_cast<int32_t>(r.getTopValue());
}

TEST(RingBuf, HistoryIsCappedAndUndoRedoStepThroughIt) {
  CRingBufDWORD r(3, 2);
  ASSERT_TRUE(r.isValid());
  for (uint32_t v = 1; v <= 4; ++v) ASSERT_TRUE(r.addValue(v));
  EXPECT_EQ(r.getBackCnt(), 3);
  EXPECT_EQ(r.getForeCnt(), 0);
  EXPECT_EQ(topOf(r), 4);

  ASSERT_TRUE(r.last());
  ASSERT_TRUE(r.last());
  EXPECT_EQ(topOf(r), 2);
  EXPECT_EQ(r.getBackCnt(), 1);
  EXPECT_EQ(r.getForeCnt(), 2);
  uint32_t v = 0;
  ASSERT_TRUE(r.getValue(2, v));
  EXPECT_EQ(v, 4u);
  EXPECT_FALSE(r.getValue(3, v));
  EXPECT_FALSE(r.getValue(-1, v));  // only the top lies behind
  ASSERT_TRUE(r.next());
  EXPECT_EQ(topOf(r), 3);
  ASSERT_TRUE(r.last());

  ASSERT_TRUE(r.addValue(9));  // a new entry drops the redo side
  EXPECT_EQ(r.getForeCnt(), 0);
  EXPECT_FALSE(r.next());
  EXPECT_EQ(topOf(r), 9);
  ASSERT_TRUE(r.getValue(-1, v));
  EXPECT_EQ(v, 2u);
}

TEST(RingBuf, WrapsAroundManyTimesKeepingTheNewest) {
  CRingBufDWORD r(4, 1);  // five slots
  for (uint32_t v = 1; v <= 23; ++v) ASSERT_TRUE(r.addValue(v));
  uint32_t v = 0;
  for (int32_t back = 0; back < 4; ++back) {
    ASSERT_TRUE(r.getValue(-back, v)) << back;
    EXPECT_EQ(v, 23u - back);
  }
  EXPECT_FALSE(r.getValue(-4, v));
  // Undo all the way down, then redo across the seam of the buffer.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(r.last());
  EXPECT_FALSE(r.last());
  EXPECT_EQ(r.getForeCnt(), 4);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(r.next());
  EXPECT_EQ(topOf(r), 23);
  ASSERT_TRUE(r.delValue());
  EXPECT_EQ(topOf(r), 22);
  EXPECT_EQ(r.getBackCnt(), 3);
  EXPECT_EQ(r.getForeCnt(), 0);
}

TEST(RingBuf, SingleEntrySetValueAndRestart) {
  CRingBufDWORD r(2, 0);
  uint32_t v = 0;
  EXPECT_FALSE(r.getValue(0, v));  // empty
  ASSERT_TRUE(r.setValue(5));      // on an empty ring it makes the first entry
  EXPECT_EQ(r.getBackCnt(), 1);
  ASSERT_TRUE(r.getValue(0, v));
  EXPECT_EQ(v, 5u);
  EXPECT_FALSE(r.getValue(-1, v));
  ASSERT_TRUE(r.setValue(6));
  EXPECT_EQ(r.getBackCnt(), 1);
  EXPECT_EQ(topOf(r), 6);
  EXPECT_EQ(r.clearForeCnt(), 0);
  ASSERT_TRUE(r.restart());
  EXPECT_EQ(r.getBackCnt(), 0);
}

TEST(RingBuf, UnallocatedRingsRefuseEverything) {
  CRingBufDWORD r;
  uint32_t v = 0;
  EXPECT_FALSE(r.isValid());
  EXPECT_FALSE(r.addValue(1));
  EXPECT_FALSE(r.setValue(1));
  EXPECT_FALSE(r.last());
  EXPECT_FALSE(r.next());
  EXPECT_FALSE(r.delValue());
  EXPECT_FALSE(r.restart());
  EXPECT_FALSE(r.getValue(0, v));
  EXPECT_EQ(r.getTopValue(), 0u);
  EXPECT_FALSE(r.alloc(0, 5));
  EXPECT_FALSE(r.alloc(2, -1));               // a negative forward room is refused
  CRingBuf huge(1u << 31, 1 << 30, 1 << 30);  // 2^62 bytes: refused, no overflow
  EXPECT_FALSE(huge.isValid());
  huge.freeBuf();
  EXPECT_EQ(huge.getElmLen(), 0u);
}

TEST(RingBuf, ReallocKeepsNewestBehindAndFirstAhead) {
  CRingBufDWORD r(5, 0);
  for (uint32_t v = 1; v <= 3; ++v) r.addValue(v);
  ASSERT_TRUE(r.realloc(2, 0));
  EXPECT_EQ(r.getBackCnt(), 2);
  EXPECT_EQ(topOf(r), 3);
  uint32_t v = 0;
  ASSERT_TRUE(r.getValue(-1, v));
  EXPECT_EQ(v, 2u);
  r.addValue(4);
  r.addValue(5);
  EXPECT_EQ(topOf(r), 5);
  ASSERT_TRUE(r.getValue(-1, v));
  EXPECT_EQ(v, 4u);

  // With redo entries: 1..6 in a wide ring, two undone, then shrunk to (3, 1).
  CRingBufDWORD w(8, 4);
  for (uint32_t x = 1; x <= 6; ++x) w.addValue(x);
  w.last();
  w.last();  // top 4, ahead 5 and 6
  ASSERT_TRUE(w.realloc(3, 1));
  EXPECT_EQ(w.getBackCnt(), 3);
  EXPECT_EQ(w.getForeCnt(), 1);
  EXPECT_EQ(topOf(w), 4);
  ASSERT_TRUE(w.getValue(-2, v));
  EXPECT_EQ(v, 2u);
  ASSERT_TRUE(w.getValue(1, v));
  EXPECT_EQ(v, 5u);
  EXPECT_FALSE(w.getValue(2, v));
  EXPECT_TRUE(w.realloc(3, 1));  // unchanged capacities

  // Entries ahead but none kept behind: refused, nothing changes.
  CRingBufDWORD u(3, 3);
  u.addValue(1);
  u.last();
  EXPECT_FALSE(u.realloc(2, 2));
  EXPECT_EQ(u.getForeCnt(), 1);
  EXPECT_EQ(u.getBackMax(), 3);
  EXPECT_FALSE(u.realloc(0, 2));
}

TEST(ByteImage, AllocAndDetach) {
  SByteImage img;
  initByteImage(img);
  ASSERT_TRUE(allocByteImage(img, 7, 3));
  EXPECT_EQ(img.width * img.height, 21);
  uint8_t* before = img.data;
  EXPECT_TRUE(allocByteImage(img, 7, 3));  // same size: unchanged
  EXPECT_EQ(img.data, before);
  EXPECT_FALSE(allocByteImage(img, -1, 3));
  EXPECT_EQ(img.data, nullptr);
  EXPECT_FALSE(allocByteImage(img, 1 << 30, 1 << 30));  // 2^60 bytes: refused
  EXPECT_EQ(img.data, nullptr);

  ASSERT_TRUE(allocByteImage(img, 3, 2));
  EXPECT_EQ(freeByteImage(img), 0);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.data, nullptr);
}

}  // namespace

}  // namespace zvt_pixels_dynArray_test
