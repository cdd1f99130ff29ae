// Clouds and plasma: midpoint-displacement (diamond-square) value grids on a power-of-two
// size that wraps, so the texture tiles, drawn from the record's seed so a replay paints
// the same texture, and mixed into the layer through the blend mode the record names.
#include "filters/Plasma.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/FilterKernels.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/vtc.h"

namespace zv {

TPlasma::TPlasma(int32_t channels) : FChannels(size_t(channels)) {}

uint8_t& TPlasma::at(int c, int32_t x, int32_t y) {
  return FChannels[size_t(c)][size_t(y) * size_t(FSize.x) + size_t(x)];
}

// Coordinates are neither wrapped nor checked, so Generate must have run and x and y must lie
// inside size(). Callers wrap with FMask first where a neighbour may cross an edge.
uint8_t TPlasma::value(int c, int32_t x, int32_t y) const {
  return FChannels[size_t(c)][size_t(y) * size_t(FSize.x) + size_t(x)];
}

void TPlasma::Setup(int32_t w, int32_t h, int32_t seed, float randValue) {
  // Smallest power of two not below n, by counting the bits of n - 1: 5 gives 4, three shifts, 8,
  // while 8 gives 7, again three shifts, and stays 8. Zero and negative sizes become 1.
  const auto pow2 = [](int32_t n) {
    uint32_t v = uint32_t(std::max(n, 1) - 1), s = 1;
    while (v) v >>= 1, s <<= 1;
    return int32_t(s);
  };
  FSize = {pow2(w), pow2(h)};
  // With power-of-two sides, & with side - 1 is a wrap that also works for negative coordinates:
  // on 8 columns, 8 becomes 0 and -2 becomes 6.
  FMask = {FSize.x - 1, FSize.y - 1};
  FSkip = std::max(FSize.x, FSize.y);
  FHalf = FSkip >> 1;
  // The fill of 128 is read on uneven grids. At 16 by 4 the first pass that finds a whole cell has
  // a spacing of 4, but only columns 0 and 8 are seeded, so the corners at 4 and 12 still hold
  // 128.
  for (auto& ch : FChannels) ch.assign(size_t(FSize.x) * size_t(FSize.y), 128);
  FRandValue = int32_t(randValue + 0.5f);
  initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
  // The seeds lie half a side apart because Generate halves FSkip before its first pass. On an 8
  // by 8 grid that pass has a spacing of 4, and its wrapped corners are just these four points. On
  // a side of 1 the seeds coincide and the last draw stands.
  const TPoint seeds[4] = {{0, 0}, {FSize.x / 2, 0}, {0, FSize.y / 2}, {FSize.x / 2, FSize.y / 2}};
  for (const TPoint& s : seeds)
    for (size_t c = 0; c < FChannels.size(); ++c) at(int(c), s.x, s.y) = uint8_t(randNext(FRand) + 128);
}

// The new value is the neighbours' average, halves rounded up, plus a draw from the current range:
// 10, 10, 11 and 11 sum to 42, and (42 + 2) >> 2 is 11. The channels take their draws in turn from
// one generator, so the order of the put calls and of this loop is part of the texture a seed
// gives.
void TPlasma::put(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                  int32_t dx, int32_t dy) {
  for (size_t c = 0; c < FChannels.size(); ++c) {
    const int k = int(c);
    const int32_t sum = value(k, ax, ay) + value(k, bx, by) + value(k, cx, cy) + value(k, dx, dy);
    at(k, x, y) = uint8_t(std::clamp(randNext(FRand) + ((sum + 2) >> 2), 0, 255));
  }
}

// Sets the centre of each cell from its four corners. The right and bottom corners of the last
// cells wrap to column and row 0, which makes the tile seamless. A side shorter than the spacing
// has no cells, so the pass does nothing there.
void TPlasma::DiamondStep() {
  const int32_t s = FSkip, hf = FHalf;
  for (int32_t i = 0; i < FSize.y / s; ++i)
    for (int32_t j = 0; j < FSize.x / s; ++j) {
      const int32_t x0 = j * s, y0 = i * s, x1 = (x0 + s) & FMask.x, y1 = (y0 + s) & FMask.y;
      put(x0 + hf, y0 + hf, x0, y0, x1, y0, x0, y1, x1, y1);
    }
}

// Each cell sets only the middles of its top and left edges; its other two edges belong to the
// next cells, through the wrap. Each middle averages two corners and the centres on both sides of
// the edge, so DiamondStep must have finished the whole grid at this spacing first.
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
  // A grid of one pixel has no cell to split: its seeded value stands. Any larger grid
  // takes at least one pass, also one of side 2, whose cells are single pixels.
  if (FSkip < 2) return;
  do {
    FSkip >>= 1;
    FHalf >>= 1;
    // The range shrinks with the spacing, and the square step narrows the already rounded value
    // again. At a roughness of 8 and a spacing of 4, 22.6 rounds to 23 for the centres and 16.3 to
    // 16 for the edges; a spacing of 2 then gives 11 and 8. The generator restarts from the same
    // seed before each step, so a step's draws don't depend on how many came before.
    FRandValue = int32_t(float(FSkip) * randValue / std::sqrt(2.0f) + 0.5f);
    initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
    DiamondStep();
    FRandValue = int32_t(float(FRandValue) / std::sqrt(2.0f) + 0.5f);
    initRand(FRand, uint32_t(seed), -FRandValue, FRandValue);
    SquareStep();
  } while (FSkip > 2);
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
  // Positions 0 and 1 are settled here, so the two null entries at the head of the table are never
  // returned.
  if (position <= 1) return locked ? blendPixel : PutColorOnTransparentA;
  return modes[position];
}

// Paints the part of dstRect inside the layer; an empty overlap counts as success. Colours are
// looked up from the corner of maskRect, so painting only a part gives the same pixels as the full
// run. This needs dstRect to stay within maskRect, as the grid lookup has no bounds check.
bool paintGrid(sFlt4Params* p, fptrPixelPut4core mix, int32_t opacity,
               const std::function<uint32_t(int32_t, int32_t)>& colourAt) {
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()}))) return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      const uint32_t w = mul255(uint32_t(std::max(m, 0)), uint32_t(opacity));
      if (w == 0) continue;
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
  g.Generate(W, H, r.data2.all(), float(r.data3.w0()) / 256.0f);
  const sBGRA c1 = sBGRA::fromU32(uint32_t(r.data0.all()));
  const uint32_t c2 = uint32_t(r.data1.all());
  // The grid value is the weight of the second colour over the first: 0 leaves c1 and higher
  // values move towards c2. The roughness above is in 256ths, so a stored 384 means 1.5.
  return paintGrid(p, mix, r.data3.b(3), [&](int32_t x, int32_t y) {
    sBGRA c = c1;
    blendPixel(&c, c2, g.value(0, x, y));
    return c.u32();
  });
}

bool plasmaKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  // A nonzero byte selects the grey form, rebuilt as a clouds record with black first and white
  // second. The clouds kernel drops the top bit of the position, so 130 would pass there as 2; the
  // check before the call refuses it.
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

// ---- clouds and rock ----

namespace zv {

namespace {

// An easing curve from 0 at index 0 through 0.5 at 128 to just under 1 at 255. It is flat at both
// ends, so noise cells join without visible creases. The table is built once, on first use.
const float* raisedCosine() {
  static const auto t = [] {
    std::vector<float> v(256);
    for (int i = 0; i < 256; ++i) v[size_t(i)] = float((1.0 - std::cos(double(i) * std::numbers::pi / 256.0)) / 2.0);
    return v;
  }();
  return t.data();
}

// A byte plane, row by row.
struct SPlane {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> v;
  void resize(int32_t nw, int32_t nh, uint8_t fill) {
    w = nw, h = nh;
    v.assign(size_t(nw) * size_t(nh), fill);
  }
  uint8_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

void fillRandomChannel(SPlane& s, int32_t w, int32_t h, SRand& r) {
  s.resize(w, h, 0);
  for (uint8_t& b : s.v) b = uint8_t(randNext(r));
}

// Stretches the small noise plane s over W by H and adds its deviation from 128, scaled by x, to
// n. Noise of 200 at x = 0.5 lifts 128 to 164. Each call clamps to a byte, so once values saturate
// the order of the layers matters.
void addSmoothNoise(SPlane& n, SPlane& s, int32_t W, int32_t H, float x) {
  const float* T = raisedCosine();
  // Steps are 16.16 fixed point: the high part picks the noise cell, the top 8 fraction bits index
  // the curve. With 4 cells over 256 pixels the step is 1024, so pixel 64 starts cell 1. The far
  // neighbours wrap, keeping the tile seamless.
  const int64_t ux = int64_t(s.w) * 65536 / W, uy = int64_t(s.h) * 65536 / H;
  for (int32_t j = 0; j < H; ++j) {
    const int64_t ay = j * uy;
    const float fy = T[(ay & 65535) >> 8];
    const int32_t y0 = int32_t((ay >> 16) % s.h), y1 = (y0 + 1) % s.h;
    for (int32_t i = 0; i < W; ++i) {
      const int64_t ax = i * ux;
      const float fx = T[(ax & 65535) >> 8];
      const int32_t x0 = int32_t((ax >> 16) % s.w), x1 = (x0 + 1) % s.w;
      const float a = s.at(x0, y0), b = s.at(x1, y0), c = s.at(x0, y1), d = s.at(x1, y1);
      const float v = x * ((d + a - c - b) * fx * fy + fy * (c - a) + fx * (b - a) + a - 128.0f) + float(n.at(i, j)) + 0.5f;
      n.at(i, j) = uint8_t(std::clamp(int32_t(v), 0, 255));
    }
  }
}

// A circular blur weighting each value by itself (B / A of v w and v v w), seamless.
void blurChannelWeighted(SPlane& dst, SPlane& src, float sigma) {
  const int32_t w = std::min(dst.w, src.w), h = std::min(dst.h, src.h);
  std::vector<int32_t> tx, ty;
  int32_t rx = 0, ry = 0;
  buildGaussTables(tx, ty, w, rx, ry, h, sigma);
  SPlane tmp;
  tmp.resize(w, h, 0);
  const auto pass = [](int32_t len, int32_t reach, const std::vector<int32_t>& t, auto read, auto write) {
    const int32_t c = len / 2;
    for (int32_t o = 0; o < len; ++o) {
      uint64_t A = 0, B = 0;
      for (int32_t k = 0; k <= 2 * reach; ++k) {
        const uint64_t v = read(modWrap(o - reach + k, len));
        const uint64_t wt = uint64_t(t[size_t(modWrap(c - reach + k, len))]);
        A += v * wt, B += v * v * wt;
      }
      // Weighting by value favours bright pixels: 100 and 200 at equal weights give 50000 / 300 =
      // 166, not 150. A window of zeros has no sum to divide by and writes nothing, so the target
      // must already hold 0 there.
      if (A) write(o, uint8_t(std::min<uint64_t>(B / A, 255)));
    }
  };
  for (int32_t x = 0; x < w; ++x)
    pass(
        h, ry, ty, [&](int32_t y) { return src.at(x, y); }, [&](int32_t y, uint8_t v) { tmp.at(x, y) = v; });
  for (int32_t y = 0; y < h; ++y)
    pass(
        w, rx, tx, [&](int32_t x) { return tmp.at(x, y); }, [&](int32_t x, uint8_t v) { dst.at(x, y) = v; });
}

}  // namespace

// Builds one noise tile from six layers, blurs it and repeats it over the layer as the weight
// between two colours. A positive band halves the noise strength and turns the values into veins
// around 128.
bool cloudRockKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 24) return false;
  const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
  const int32_t k = r.data4.w0(), band = r.data4.w1();
  if (k <= 0) return false;
  const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
  const int32_t tw = std::min<int32_t>(r.data3.w0(), W), th = std::min<int32_t>(r.data3.w1(), H);
  // A recorded tile of no width or height would divide the tiling by 0.
  if (tw < 1 || th < 1) return false;
  const float f = band > 0 ? float(k) * 0.005f : float(k) * 0.01f;
  SRand rnd{};
  initRand(rnd, uint32_t(r.data2.all()), 0, 255);
  SPlane N, S;
  N.resize(tw, th, 128);
  static const int32_t div[6] = {64, 32, 16, 8, 3, 1}, amp[6] = {2, 3, 4, 8, 12, 8};
  for (int i = 0; i < 6; ++i) {
    // One generator runs on through all six layers, coarse to fine, so their order and sizes are
    // part of the result. On a tile 256 wide the planes are 4, 8, 16, 32, 85 and 256 wide. The
    // last layer adds grain at a fixed 1/8, whatever k is.
    fillRandomChannel(S, std::max(tw / div[i], 1), std::max(th / div[i], 1), rnd);
    addSmoothNoise(N, S, tw, th, i < 5 ? f / float(amp[i]) : 1.0f / 8.0f);
  }
  // S changes from noise scratch to blur target; the zero fill supplies the pixels the blur leaves
  // unwritten.
  S.resize(tw, th, 0);
  blurChannelWeighted(S, N, 1.5f);
  const sBGRA c1 = sBGRA::fromU32(uint32_t(r.data1.all()));
  const uint32_t c2 = uint32_t(r.data0.all());
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorOnTransparent;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({W, H}))) return true;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = p->fnEffectMask(p->maskData, p->layerPos, x, y) & 0xFF;
      if (m == 0) continue;
      // The tile is anchored at the layer's origin, not at the selection, so partial runs line up.
      // The intersection keeps x and y from being negative, which the remainder needs.
      const int32_t v = S.at(x % tw, y % th);
      int32_t o = v;
      if (band > 0) {
        const int32_t dd = std::abs(v - 128);
        // The distance from 128 is stretched so that half the band reaches 255. With a band of
        // 102, a value of 148 is 20 away and gives 100, while 51 or more away gives full c2; 128
        // itself stays c1.
        o = 2 * dd < band ? int32_t(float(dd) * (510.0f / float(band)) + 0.5f) : 255;
      }
      sBGRA c = c1;
      blendPixel(&c, c2, uint8_t(std::clamp(o, 0, 255)));
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  return true;
}

}  // namespace zv
