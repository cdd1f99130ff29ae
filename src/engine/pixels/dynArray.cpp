/*
 * These containers keep raw bytes and move elements with memcpy, so they suit only plain data
 * without constructors or owned resources. The array and byte plane are open records passed to
 * free functions, while the stack and ring guard their storage behind methods. The stack builds on
 * SDynArray and keeps a pointer to the next free slot. The ring treats one buffer as circular:
 * addValue, last and next move the top pointer, and two counts tell how many entries on either
 * side are valid.
 */
#include "pixels/dynArray.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pixels/PixelMemory.h"
#include "pixels/vclUtil.h"

namespace zv {
namespace {

// The bytes of count elements of elemSize, or -1 when either is negative or the
// product does not fit the address space.
int64_t byteCount(int64_t elemSize, int64_t count) {
  if (elemSize < 0 || count < 0) return -1;
  const int64_t bytes = elemSize * count;  // both below 2^31: cannot overflow 64 bits
  // Half the range of size_t is the ceiling: in a 32-bit process a 100000 x 30000 plane, 3 * 10^9
  // bytes, is refused, while a 64-bit one lets it through to the allocator.
  if (static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max() / 2) return -1;
  return bytes;
}

// realloc that keeps the old block when it fails; bytes 0 frees and gives null.
bool reallocBytes(void*& p, int64_t bytes) {
  if (bytes < 0) return false;
  if (bytes == 0) {
    std::free(p);
    p = nullptr;
    return true;
  }
  // Only growth can cut into the address space kept free for the rest of the process.
  const size_t had = p ? malloc_usable_size(p) : 0;
  if (uint64_t(bytes) > had && !pixmem::roomFor(uint64_t(bytes) - had)) return false;
  void* q = std::realloc(p, static_cast<size_t>(bytes));
  if (!q) return false;
  p = q;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- SDynArray

void initDynArray(SDynArray& a) {
  a.num = 0;
  a.size = 0;
  a.ptr = nullptr;
}

// Clearing the record after the release makes a second call harmless.
void freeDynArray(SDynArray& a) {
  if (!isDynArrayAllocated(a)) return;
  freeMem(a.ptr);
  initDynArray(a);
}

bool setDynArrayLength(SDynArray& a, int32_t elemSize, int32_t count) {
  // Old elements cannot be reinterpreted at another size, so they are dropped first; if the
  // allocation then fails, the record is empty. With an unchanged size, the elements that fit
  // survive the resize.
  if (a.size != elemSize) freeDynArray(a);
  if (isDynArrayAllocated(a) && a.num == count) return true;
  const int64_t bytes = byteCount(elemSize, count);
  if (bytes < 0 || !reallocBytes(a.ptr, bytes)) return false;  // the old memory stays
  a.num = count;
  a.size = elemSize;
  // A count of 0 frees the memory and resets the record, and the function then returns false,
  // although nothing failed.
  if (!a.ptr) initDynArray(a);
  return isDynArrayAllocated(a);
}

// ---------------------------------------------------------------- CDynStack

CDynStack::CDynStack(int32_t sz, int32_t len) {
  // The record has no initial values of its own, and setDynArrayLength reads its size and pointer,
  // so it must be cleared first. A failed allocation shows only through isOk.
  initDynArray(FDataAry);
  setDynArrayLength(FDataAry, sz, len);
  FDataTop = static_cast<uint8_t*>(FDataAry.ptr);
}

CDynStack::~CDynStack() {
  freeDynArray(FDataAry);
}

bool CDynStack::resetStack() {
  FOverflow = false;
  FCount = 0;
  FDataTop = static_cast<uint8_t*>(FDataAry.ptr);
  return isOk();
}

bool CDynStack::push(const void* item) {
  if (!isOk() || FCount >= FDataAry.num) {
    // The flag stays set through later pops and successful pushes until resetStack clears it.
    FOverflow = true;
    return false;
  }
  std::memcpy(FDataTop, item, static_cast<size_t>(FDataAry.size));
  FDataTop += FDataAry.size;
  ++FCount;
  return true;
}

bool CDynStack::pop(void* item) {
  if (isEmpty()) return false;
  // FDataTop points one past the newest element, so pop steps back before copying, while push
  // copies before stepping forward.
  FDataTop -= FDataAry.size;
  std::memcpy(item, FDataTop, static_cast<size_t>(FDataAry.size));
  --FCount;
  return true;
}

bool CDynStack::unshift(void* item) {
  if (isEmpty()) return false;
  auto* base = static_cast<uint8_t*>(FDataAry.ptr);
  const size_t sz = static_cast<size_t>(FDataAry.size);
  std::memcpy(item, base, sz);
  // The remaining FCount - 1 elements slide down one place. Source and target overlap, which needs
  // memmove, and the cost grows with the number of elements held.
  std::memmove(base, base + sz, sz * static_cast<size_t>(FCount - 1));
  FDataTop -= sz;
  --FCount;
  return true;
}

// ---------------------------------------------------------------- CRingBuf

CRingBuf::CRingBuf(uint32_t elm) : FElmLen(elm) {}

CRingBuf::CRingBuf(uint32_t elm, int32_t bk, int32_t fr) : FElmLen(elm) {
  alloc(elm, bk, fr);
}

CRingBuf::~CRingBuf() {
  freeBuf();
}

bool CRingBuf::alloc(uint32_t elm, int32_t bk, int32_t fr) {
  // A negative forward room would make the buffer smaller than the entries it keeps.
  if (bk < 1 || elm < 1 || fr < 0) return false;
  // Bad arguments are refused before this point and leave the ring as it was; from here on the old
  // entries are gone even if the allocation fails. freeBuf also zeroes FElmLen, so the new length
  // has to be set after it.
  freeBuf();
  FElmLen = elm;
  FBackMax = bk;
  FForeMax = fr;
  const uint64_t bytes = uint64_t(elm) * (uint64_t(bk) + uint64_t(fr));  // < 2^64: 2^32 * 2^32
  void* p = nullptr;
  if (bytes > uint64_t(std::numeric_limits<int64_t>::max()) || !safeGetMem(p, int64_t(bytes))) {
    FBackMax = FForeMax = 0;
    return false;
  }
  FBufLen = bytes;
  FBufPtr = static_cast<uint8_t*>(p);
  FTopPtr = FBufPtr;
  FBackCnt = FForeCnt = 0;
  return true;
}

void CRingBuf::freeBuf() {
  freeMem(FBufPtr);
  FBufPtr = FTopPtr = nullptr;
  FBufLen = 0;
  FElmLen = 0;
  FBackMax = FForeMax = FBackCnt = FForeCnt = 0;
}

uint8_t* CRingBuf::entry(int64_t index) const {
  const int64_t n = entryCount();
  // The remainder keeps the sign of index, so negative ones are lifted by n: with 8 slots, index
  // -1 becomes 7. n must not be 0, so callers check isValid first.
  index %= n;
  if (index < 0) index += n;
  return FBufPtr + index * FElmLen;
}

void CRingBuf::stepTop(int64_t steps) {
  FTopPtr = entry(topIndex() + steps);
}

bool CRingBuf::restart() {
  if (!isValid()) return false;
  FTopPtr = FBufPtr;
  FBackCnt = FForeCnt = 0;
  return true;
}

bool CRingBuf::addValue(const void* src) {
  if (!isValid()) return false;
  // The top moves before the write, so the first value after alloc lands in slot 1. Once FBackCnt
  // reaches FBackMax the count stays there and the oldest entry drops out of history. Entries
  // ahead are given up.
  stepTop(1);
  std::memcpy(FTopPtr, src, FElmLen);
  FBackCnt = std::min(FBackCnt + 1, FBackMax);
  FForeCnt = 0;
  return true;
}

bool CRingBuf::setValue(const void* src) {
  if (!isValid()) return false;
  std::memcpy(FTopPtr, src, FElmLen);
  // An empty ring gains its first entry here, without moving the top; otherwise the counts stay
  // and entries ahead remain reachable.
  if (FBackCnt == 0) FBackCnt = 1;
  return true;
}

// Unlike last, this forgets the top entry: the entries ahead are dropped too, so next cannot
// return to it.
bool CRingBuf::delValue() {
  if (!isValid() || FBackCnt <= 0) return false;
  stepTop(-1);
  --FBackCnt;
  FForeCnt = 0;
  return true;
}

bool CRingBuf::last() {
  if (!isValid() || FBackCnt <= 0) return false;
  // The entry stays in the buffer and passes from the back count to the fore count, so their sum
  // is unchanged and next can restore it. Stepping back from the only entry leaves a back count of
  // 0, and getTopValue then fails.
  stepTop(-1);
  --FBackCnt;
  ++FForeCnt;
  return true;
}

bool CRingBuf::next() {
  if (!isValid() || FForeCnt <= 0) return false;
  stepTop(1);
  ++FBackCnt;
  --FForeCnt;
  return true;
}

int32_t CRingBuf::clearForeCnt() {
  const int32_t old = FForeCnt;
  FForeCnt = 0;
  return old;
}

bool CRingBuf::getTopValue(void* dst) const {
  if (!isValid() || FBackCnt <= 0) return false;
  std::memcpy(dst, FTopPtr, FElmLen);
  return true;
}

bool CRingBuf::getValue(int32_t idx, void* dst) const {
  if (idx == 0) return getTopValue(dst);
  if (!isValid()) return false;
  // The top is part of FBackCnt, so with a count of 3 the valid history indexes are -1 and -2.
  // Negating in 64 bits keeps the lowest int32_t value defined.
  const bool ok = idx < 0 ? (-int64_t(idx) <= int64_t(FBackCnt) - 1) : (idx <= FForeCnt);
  if (!ok) return false;
  std::memcpy(dst, entry(topIndex() + idx), FElmLen);
  return true;
}

void CRingBuf::copyAhead(void* out) const {
  if (!isValid()) return;
  auto* o = static_cast<uint8_t*>(out);
  for (int64_t i = 0; i <= FForeCnt; ++i) std::memcpy(o + i * FElmLen, entry(topIndex() + i), FElmLen);
}

bool CRingBuf::putBack(const SPlace& at, const void* entries) {
  // The counts are checked against the present capacity before anything is changed, so a refused
  // place leaves the ring untouched.
  if (!isValid() || at.back < 0 || at.back > FBackMax || at.fore < 0 || at.fore > FForeMax) return false;
  FTopPtr = entry(at.top);
  FBackCnt = at.back;
  FForeCnt = at.fore;
  const auto* e = static_cast<const uint8_t*>(entries);
  for (int64_t i = 0; i <= at.fore; ++i) std::memcpy(entry(at.top + i), e + i * FElmLen, FElmLen);
  return true;
}

bool CRingBuf::realloc(int32_t bk, int32_t fr) {
  if (bk == FBackMax && fr == FForeMax) return true;
  if (bk < 1 || FElmLen == 0 || fr < 0) return false;
  const int32_t nb = std::min(FBackCnt, bk);
  const int32_t nf = std::min(FForeCnt, fr);
  // The top goes to index nb - 1, so with no back entry there would be no slot from which the
  // entries ahead could be counted.
  if (FForeCnt > 0 && nb == 0) return false;
  const uint64_t bytes = uint64_t(FElmLen) * (uint64_t(bk) + uint64_t(fr));
  void* p = nullptr;
  // The new buffer is obtained before the old one is released, so a failure leaves the ring
  // intact.
  if (bytes > uint64_t(std::numeric_limits<int64_t>::max()) || !safeGetMem(p, int64_t(bytes))) return false;
  auto* nbuf = static_cast<uint8_t*>(p);
  if (FBufPtr) {
    // Oldest kept entry first, so the copy of the top lands at index nb - 1.
    const int64_t top = topIndex();
    // The newest nb history entries and the nearest nf ahead are kept. Going from 5 back and 2
    // ahead to limits of 3 and 1 copies offsets -2, -1, 0 and 1 to slots 0 to 3, with the top at
    // slot 2.
    for (int32_t i = 0; i < nb + nf; ++i)
      std::memcpy(nbuf + int64_t(i) * FElmLen, entry(top - (nb - 1) + i), FElmLen);
  }
  freeMem(FBufPtr);
  FBufPtr = nbuf;
  FBufLen = bytes;
  FBackMax = bk;
  FForeMax = fr;
  FBackCnt = nb;
  FForeCnt = nf;
  FTopPtr = FBufPtr + (nb > 0 ? int64_t(nb - 1) * FElmLen : 0);
  return true;
}

uint32_t CRingBufDWORD::getTopValue() const {
  if (!FTopPtr) return 0;
  uint32_t v;
  std::memcpy(&v, FTopPtr, 4);
  return v;
}

// ---------------------------------------------------------------- SByteImage

void initByteImage(SByteImage& img) {
  img.width = 0;
  img.height = 0;
  img.data = nullptr;
}

int freeByteImage(SByteImage& img) {
  if (img.data) freeMem(img.data);
  initByteImage(img);
  return 0;
}

bool allocByteImage(SByteImage& img, int32_t w, int32_t h) {
  // Equal dimensions keep the plane and its contents. Any other shape, even of the same area,
  // releases it first, so a failure leaves an empty record, not the old plane.
  if (img.data && img.width == w && img.height == h) return true;
  freeByteImage(img);
  const int64_t bytes = byteCount(w, h);
  void* p = nullptr;
  // A width or height of 0 counts as a failure here, so true means that data is set.
  if (bytes <= 0 || !safeGetMem(p, bytes)) return false;
  img.width = w;
  img.height = h;
  img.data = static_cast<uint8_t*>(p);
  return true;
}

}  // namespace zv
