// Small containers that live inside records and objects and are freed by their
// owners: counted arrays, a fixed-capacity stack, a history ring and a byte plane.
//
// Every sizing routine reports a failure as false and leaves a consistent record
// (the old memory or none). Byte counts are computed in 64 bits; a count whose
// bytes do not fit is refused like a failed allocation.
#pragma once
#include <cstdint>

#include "pixels/exUtils.h"

namespace zv {

// num elements of size bytes at ptr; allocated when ptr is set.
struct SDynArray {
  int32_t num;
  void* ptr;
  int32_t size;
};

// A width by height plane of bytes: byte (x, y) is at data + x + y * width.
struct SByteImage {
  int32_t width, height;
  uint8_t* data;
};

void initDynArray(SDynArray& a);
inline bool isDynArrayAllocated(const SDynArray& a) {
  return a.ptr != nullptr;
}
void freeDynArray(SDynArray& a);
bool setDynArrayLength(SDynArray& a, int32_t elemSize, int32_t count);

// A stack of a fixed capacity (element memory held in an SDynArray whose num is
// the capacity). A push onto a full stack is no error: it returns false and sets
// overflow, which the seed fills read to learn their stack was too small.
class CDynStack {
 public:
  CDynStack(int32_t sz, int32_t len);
  ~CDynStack();
  CDynStack(const CDynStack&) = delete;
  CDynStack& operator=(const CDynStack&) = delete;

  bool isOk() const { return isDynArrayAllocated(FDataAry); }
  bool isEmpty() const { return FCount < 1; }
  bool isFull() const { return FCount >= FDataAry.num; }
  bool resetStack();
  bool push(const void* item);
  bool pop(void* item);
  // Takes the bottom element, so the stack also serves as a queue.
  bool unshift(void* item);

  int32_t getCount() const { return FCount; }
  bool getOverflow() const { return FOverflow; }

 private:
  SDynArray FDataAry;
  bool FOverflow = false;
  uint8_t* FDataTop = nullptr;
  int32_t FCount = 0;
};

// A ring of entries: the top entry is the current one, entries behind it are
// history (at most backMax, the top included) and entries ahead of it can be
// stepped forward to again (redo).
class CRingBuf {
 public:
  explicit CRingBuf(uint32_t elm);
  CRingBuf(uint32_t elm, int32_t bk, int32_t fr);
  virtual ~CRingBuf();
  CRingBuf(const CRingBuf&) = delete;
  CRingBuf& operator=(const CRingBuf&) = delete;

  bool alloc(uint32_t elm, int32_t bk, int32_t fr);
  void freeBuf();
  bool isValid() const { return FBufPtr && FTopPtr && FBackMax > 0; }
  bool restart();
  bool addValue(const void* src);
  bool setValue(const void* src);
  bool delValue();
  bool last();
  bool next();
  int32_t clearForeCnt();
  bool getTopValue(void* dst) const;
  bool getValue(int32_t idx, void* dst) const;
  bool realloc(int32_t bk, int32_t fr);

  int32_t getBackCnt() const { return FBackCnt; }
  int32_t getForeCnt() const { return FForeCnt; }
  int32_t getBackMax() const { return FBackMax; }
  int32_t getForeMax() const { return FForeMax; }
  uint32_t getElmLen() const { return FElmLen; }

  // Where the ring stands: stepping forward (addValue, setValue) writes over the top
  // entry or the ones ahead of it, and putBack undoes that given what stood there.
  struct SPlace {
    int64_t top = 0;
    int32_t back = 0, fore = 0;
  };
  SPlace place() const { return {isValid() ? topIndex() : 0, FBackCnt, FForeCnt}; }
  // Copies the top entry and the fore entries ahead of it (fore + 1 entries) to out.
  void copyAhead(void* out) const;
  // Puts the ring back where place() found it, with the entries copyAhead gave.
  bool putBack(const SPlace& at, const void* entries);

 protected:
  uint8_t* entry(int64_t index) const;  // wraps around
  int64_t topIndex() const { return (FTopPtr - FBufPtr) / FElmLen; }
  int64_t entryCount() const { return int64_t(FBackMax) + FForeMax; }
  void stepTop(int64_t steps);

  uint64_t FBufLen = 0;
  uint8_t* FBufPtr = nullptr;
  uint32_t FElmLen = 0;
  int32_t FBackMax = 0;
  int32_t FForeMax = 0;
  int32_t FBackCnt = 0;
  int32_t FForeCnt = 0;
  uint8_t* FTopPtr = nullptr;
};

// The ring of 32-bit values (the event history).
class CRingBufDWORD : public CRingBuf {
 public:
  CRingBufDWORD() : CRingBuf(4) {}
  CRingBufDWORD(int32_t bk, int32_t fr) : CRingBuf(4, bk, fr) {}
  bool alloc(int32_t bk, int32_t fr) { return CRingBuf::alloc(4, bk, fr); }
  bool addValue(uint32_t v) { return CRingBuf::addValue(&v); }
  bool setValue(uint32_t v) { return CRingBuf::setValue(&v); }
  bool getValue(int32_t idx, uint32_t& v) const { return CRingBuf::getValue(idx, &v); }
  // The top value; the caller makes sure the ring holds one (0 when it has no buffer).
  uint32_t getTopValue() const;
};

void initByteImage(SByteImage& img);
int freeByteImage(SByteImage& img);
bool allocByteImage(SByteImage& img, int32_t w, int32_t h);

// The box at pos with the grid's width and height.
inline sBox boxAtByteImage(const TPoint& pos, const SByteImage& img) {
  return {pos.x, pos.y, img.width, img.height};
}

}  // namespace zv
