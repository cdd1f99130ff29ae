// A dab that changes how the stroke unit mixes colour puts the previous routine back
// when it ends, on every way out.
#pragma once
#include "pixels/pixelPut.h"

namespace zv {

template <typename T>
class TRestore {
 public:
  TRestore(T& slot, T v) : FSlot(slot), FOld(slot) { FSlot = v; }
  ~TRestore() { FSlot = FOld; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FSlot;
  T FOld;
};

class TRestorePut4 {
 public:
  TRestorePut4(SPutContext& k, fptrPixelPut4core fn) : FPut(k), FOld(k.put4) { k.put4 = fn ? fn : blendPixel; }
  ~TRestorePut4() { FPut.put4 = FOld; }
  TRestorePut4(const TRestorePut4&) = delete;
  TRestorePut4& operator=(const TRestorePut4&) = delete;

 private:
  SPutContext& FPut;
  fptrPixelPut4core FOld;
};

}  // namespace zv
