// The midpoint-displacement value grids of the clouds and plasma filters: one channel
// (TPlasma) or three generated together (TPlasma3), on a power-of-two size that wraps.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/exUtils.h"

namespace zv {

class TPlasma {
 public:
  explicit TPlasma(int32_t channels = 1);
  virtual ~TPlasma() = default;
  // The grid of at least w by h for the seed and roughness; read it from (0, 0).
  void Generate(int32_t w, int32_t h, int32_t seed, float randValue);
  uint8_t value(int c, int32_t x, int32_t y) const;
  sSize size() const { return FSize; }

 protected:
  void Setup(int32_t w, int32_t h, int32_t seed, float randValue);
  void DiamondStep();
  void SquareStep();

 private:
  uint8_t& at(int c, int32_t x, int32_t y);
  // One new value per channel at (x, y) from four neighbours, one draw each.
  void put(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
           int32_t dy);

  std::vector<std::vector<uint8_t>> FChannels;
  SRand FRand{};
  int32_t FSkip = 0, FHalf = 0;
  TPoint FMask{0, 0};
  sSize FSize{0, 0};
  int32_t FRandValue = 0;
};

class TPlasma3 : public TPlasma {
 public:
  TPlasma3() : TPlasma(3) {}
};

}  // namespace zv
