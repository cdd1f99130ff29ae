// Clouds and plasma: midpoint-displacement (diamond-square) value grids on a power-of-two
// size that wraps, so the texture tiles, drawn from the record's seed so a replay paints
// the same texture, and mixed into the layer through the blend mode the record names.
#include "filters/Plasma.h"

#include <algorithm>
#include <cmath>

#include "filters/FilterKernels.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/vtc.h"

namespace zv {

// The number of channels is fixed here, while the grids stay empty until Setup gives them a size;
// at and value check no bounds, so neither may be called before that.
TPlasma::TPlasma(int32_t channels) : FChannels(size_t(channels)) {}

uint8_t& TPlasma::at(int c, int32_t x, int32_t y) {
  return FChannels[size_t(c)][size_t(y) * size_t(FSize.x) + size_t(x)];
}

uint8_t TPlasma::value(int c, int32_t x, int32_t y) const {
  return FChannels[size_t(c)][size_t(y) * size_t(FSize.x) + size_t(x)];
}

// Rounds each side up to a power of two, fills the grids with 128 and sets four random starting
// values half a side apart. A width of 5 gives v = 4, which takes three shifts to reach 0, so s
// ends at 8; a width of 4 gives v = 3 and stays 4. Sides of zero or below count as 1.
void TPlasma::Setup(int32_t w, int32_t h, int32_t seed, float randValue) {
  const auto pow2 = [](int32_t n) {
    uint32_t v = uint32_t(std::max(n, 1) - 1), s = 1;
    while (v) v >>= 1, s <<= 1;
    return int32_t(s);
  };
  FSize = {pow2(w), pow2(h)};
  // With power-of-two sides, & FMask wraps a coordinate round the edge, negative ones included: on
  // a side of 8, 8 & 7 = 0 and -2 & 7 = 6.
  FMask = {FSize.x - 1, FSize.y - 1};
  FSkip = std::max(FSize.x, FSize.y);
  FHalf = FSkip >> 1;
  for (auto& ch : FChannels) ch.assign(size_t(FSize.x) * size_t(FSize.y), 128);
  FRandValue = int32_t(randValue + 0.5f);
  initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
  const TPoint seeds[4] = {{0, 0}, {FSize.x / 2, 0}, {0, FSize.y / 2}, {FSize.x / 2, FSize.y / 2}};
  for (const TPoint& s : seeds)
    for (size_t c = 0; c < FChannels.size(); ++c) at(int(c), s.x, s.y) = uint8_t(randNext(FRand) + 128);
}

// Sets one point to the mean of four others plus a random offset, held to 0..255. The + 2 rounds
// the mean to nearest: 100, 101, 101 and 101 sum to 403, and 405 >> 2 = 101. Each channel draws
// its own number, so changing the order of calls or channels changes what a seed paints.
void TPlasma::put(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                  int32_t dx, int32_t dy) {
  for (size_t c = 0; c < FChannels.size(); ++c) {
    const int k = int(c);
    const int32_t sum = value(k, ax, ay) + value(k, bx, by) + value(k, cx, cy) + value(k, dx, dy);
    at(k, x, y) = uint8_t(std::clamp(randNext(FRand) + ((sum + 2) >> 2), 0, 255));
  }
}

void TPlasma::DiamondStep() {
  const int32_t s = FSkip, hf = FHalf;
  for (int32_t i = 0; i < FSize.y / s; ++i)
    for (int32_t j = 0; j < FSize.x / s; ++j) {
      const int32_t x0 = j * s, y0 = i * s, x1 = (x0 + s) & FMask.x, y1 = (y0 + s) & FMask.y;
      put(x0 + hf, y0 + hf, x0, y0, x1, y0, x0, y1, x1, y1);
    }
}

// Fills the middle of each cell's top and left sides; the other two sides belong to the
// neighbours, reached through the wrap at the edge. Each point also reads the centre of a
// neighbouring cell, so DiamondStep must have finished the whole grid at this spacing first.
void TPlasma::SquareStep() {
  const int32_t s = FSkip, hf = FHalf;
  for (int32_t i = 0; i < FSize.y / s; ++i)
    for (int32_t j = 0; j < FSize.x / s; ++j) {
      const int32_t x0 = j * s, y0 = i * s, x1 = (x0 + s) & FMask.x, y1 = (y0 + s) & FMask.y;
      put(x0 + hf, y0, x0, y0, x1, y0, x0 + hf, y0 + hf, x0 + hf, (y0 - hf) & FMask.y);
      put(x0, y0 + hf, x0, y0, x0, y1, x0 + hf, y0 + hf, (x0 - hf) & FMask.x, y0 + hf);
    }
}

void TPlasma::Generate(int32_t w, int32_t h, int32_t seed, float randValue) {
  Setup(w, h, seed, randValue);
  // A grid of one pixel has no cell to split: its seeded value stands.
  while (FSkip > 2) {
    // Halved before the first pass because Setup's values already stand half a side apart. While
    // the spacing exceeds the shorter side of an oblong grid, the cell count divides to 0 and the
    // passes do nothing.
    FSkip >>= 1;
    FHalf >>= 1;
    // The offset shrinks with the spacing, so fine detail varies less than large shapes. At
    // spacing 64 and a randValue of 1 the diamond pass gets 45 (45.25 + 0.5, cut) and the square
    // pass 32 (31.8 + 0.5, cut). Both passes restart the generator from the same seed.
    FRandValue = int32_t(float(FSkip) * randValue / std::sqrt(2.0f) + 0.5f);
    initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
    DiamondStep();
    FRandValue = int32_t(float(FRandValue) / std::sqrt(2.0f) + 0.5f);
    initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
    SquareStep();
  }
}

namespace {

// The mix of each position of the blend-mode list, by transparency lock. Positions 9
// and 10 hold each other's subtraction, as recordings expect.
fptrPixelPut4core mixRoutine(bool locked, int32_t position) {
  static const fptrPixelPut4core modes[23] = {
      nullptr,     nullptr,       putLIGHT,      putSCR,         putDODGE,       mixAdd,       putDARK,  mixMultiply,
      putBURN,     mixSubtract,   putSUBNEG,     putOVLY,        putSOFTLIGHT,   putHARDLIGHT, putVIVIDLIGHT,
      putLINEARLIGHT, putPINLIGHT, putDIF,      putEXCLUSION,   putHUE,         putSATURATION, putCOLOR,
      putLUMINOSITY};
  if (position < 0 || position > 22) return nullptr;
  // Positions 0 and 1 are null in the table and must be answered before the lookup.
  if (position <= 1) return locked ? blendPixel : PutColorOnTransparentA;
  return modes[position];
}

bool paintGrid(sFlt4Params* p, fptrPixelPut4core mix, int32_t opacity,
               const std::function<uint32_t(int32_t, int32_t)>& colourAt) {
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}))) return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      const uint32_t w = mul255(uint32_t(std::max(m, 0)), uint32_t(opacity));
      if (w == 0) continue;
      // Colours are looked up from the corner of maskRect, so clipping to the layer does not shift
      // the texture. The grid lookup checks no bounds, so dstRect has to lie within maskRect.
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y))
        mix(q, colourAt(x - p->maskRect.x0, y - p->maskRect.y0), uint8_t(w));
    }
  return true;
}

}  // namespace

bool cloudsKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  const fptrPixelPut4core mix = mixRoutine(p->layerPrt, r.data3.b(2) & 127);
  // Positions past the list name no routine: refused instead of called.
  if (!mix) return false;
  const int32_t W = p->maskRect.x1 - p->maskRect.x0, H = p->maskRect.y1 - p->maskRect.y0;
  TPlasma g(1);
  // The roughness is stored in 256ths: 128 gives a randValue of 0.5.
  g.Generate(W, H, r.data2.all(), float(r.data3.w0()) / 256.0f);
  const sBGRA c1 = sBGRA::fromU32(uint32_t(r.data0.all()));
  const uint32_t c2 = uint32_t(r.data1.all());
  return paintGrid(p, mix, r.data3.b(3), [&](int32_t x, int32_t y) {
    sBGRA c = c1;
    blendPixel(&c, c2, g.value(0, x, y));
    return c.u32();
  });
}

bool plasmaKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  if (r.data1.b(0) != 0) {
    sFltObj4 c;
    c.data0.setAll(int32_t(0xFF000000u));
    c.data1.setAll(int32_t(0xFFFFFFFFu));
    c.data2 = r.data0;
    c.data3.setW0(r.data1.w1());
    c.data3.setB(2, r.data2.b(0));
    c.data3.setB(3, r.data2.b(1));
    // The grey plasma is the clouds of black and white; its position is checked whole.
    if (r.data2.b(0) > 22) return false;
    // The check above has to come first because cloudsKernel masks the position with 127: 130
    // would become 2 and paint instead of being refused.
    return cloudsKernel(p, &c, 16);
  }
  const fptrPixelPut4core mix = mixRoutine(p->layerPrt, r.data2.b(0));
  if (!mix) return false;
  const int32_t W = p->maskRect.x1 - p->maskRect.x0, H = p->maskRect.y1 - p->maskRect.y0;
  TPlasma3 g;
  g.Generate(W, H, r.data0.all(), float(r.data1.w1()) / 256.0f);
  return paintGrid(p, mix, r.data2.b(1), [&](int32_t x, int32_t y) {
    return sBGRA{g.value(0, x, y), g.value(1, x, y), g.value(2, x, y), 255}.u32();
  });
}

}  // namespace zv
