// The apply-time renderers: the transformed layer image, selection and layer mask written
// into a destination that the document then stores as the new layer, selection or mask.
//
// Two families: area integration over the corner map (each destination pixel averages the
// source under its footprint) and anisotropic sampling over ripmap grids (each destination
// pixel takes a bicubic sample of the level that matches its footprint per axis, blended
// with the next level). The maps are read by paper position, so a box that does not start
// at the map's corner still lines up.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "document/layers/Layer.h"
#include "filters/FilterUtil4.h"
#include "pixels/blocks.h"
#include "pixels/sampleTransformed.h"
#include "pixels/vchMask.h"
#include "pixels/vtcReduce.h"
#include "platform/Status.h"
#include "transform/ripmapRuns.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"
#include "transform/transformRenderCommon.h"

namespace zv {
using posmap::Rect64;
using posmap::destRect;

using namespace trender;

// ---- rectangles ------------------------------------------------------------------------

namespace {
// Frames are whole pixels; a corner past the integer range is held at its edge, not wrapped.
int32_t heldInt(float v) {
  if (!(v > float(INT32_MIN))) return INT32_MIN;
  if (!(v < float(INT32_MAX))) return INT32_MAX;
  return int32_t(v);
}
}  // namespace

void TSelectTransform::calcTransformRect(sRect& R) const {
  const sRectF f = calcPointsRectF(FViewPoints.p);
  R = {heldInt(std::floor(f.x0)), heldInt(std::floor(f.y0)), heldInt(std::ceil(f.x1)), heldInt(std::ceil(f.y1))};
}

void TSelectTransform::calcFirstRect(sRect& R) const {
  const TPointF a = FFirstPoints[mtTopLeft], b = FFirstPoints[mtBottomRight];
  R = {heldInt(std::floor(a.x)), heldInt(std::floor(a.y)), heldInt(std::ceil(b.x)), heldInt(std::ceil(b.y))};
}

// ---- grids -----------------------------------------------------------------------------

// A transform started for another method has no grids; the mask renderers sample them at
// every method, so they are made on first use.
bool TSelectTransform::ensureRipmapMaps() {
  const bool sel = FTransformTarget == ttSelection || FTransformTarget == ttLayerImageWithSelection ||
                   FTransformTarget == ttLayerMaskWithSelection;
  const bool img = FTransformTarget != ttSelection;
  if ((img && FRipmapMaskArray.empty()) || (sel && FRipmapSelectionArray.empty())) {
    if (allocateRipmaps() == ST_OK) return true;
    noteMemoryShortfall();  // the picture is not drawn: an apply must not keep it
    return false;
  }
  return FXRipmapCount > 0 && FYRipmapCount > 0;
}

// ---- grid fills ------------------------------------------------------------------------
// Each fills a grid up to level (U, V) from its source. The apply always refills; the
// display keeps a fill made for the same source, place and levels (the source does not
// change while a transform runs), so that a drag pays for it once rather than per strip.

bool TSelectTransform::SGridKey::covers(const SGridKey& k) const {
  return src == k.src && kind == k.kind && U >= k.U && V >= k.V && r.x0 == k.r.x0 && r.y0 == k.r.y0 &&
         r.x1 == k.r.x1 && r.y1 == k.r.y1 && a == k.a && b == k.b;
}

bool TSelectTransform::SGridKey::sameSource(const SGridKey& k) const {
  return src == k.src && kind == k.kind && U >= 0 && V >= 0 && r.x0 == k.r.x0 && r.y0 == k.r.y0 &&
         r.x1 == k.r.x1 && r.y1 == k.r.y1 && a == k.a && b == k.b;
}

namespace {
const auto kClear32 = [](CBlockVMTC& l) { l.FillAll(0x00FFFFFFu); };
const auto kReduceX32 = [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceX32(d, s, r); };
const auto kReduceY32 = [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceY32(d, s, r); };
const auto kReduceXY32 = [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceXY32(d, s, r); };
}  // namespace

// Level (0, 0) holds the layer's content, its pixel (0, 0) at the first rectangle's corner.
sRect TSelectTransform::imageLevel0Region(const CLayerData& S, const sRect& content) const {
  const TPoint vp = S.ViewPos;
  const TPoint p{content.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 content.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  return {p.x, p.y, p.x + content.x1 - content.x0, p.y + content.y1 - content.y0};
}

bool TSelectTransform::copyImageLevel0(CLayerData& S, const sRect& content) {
  const sRect r0 = imageLevel0Region(S, content);
  CBlockVMTC& L0 = *FRipmapArray[0];
  L0.FillAll(0x00FFFFFFu);
  return bandedRows(
      r0.y0, content.y1 - content.y0, L0.BlockUnitSize(), [this] { return stopAsked(); },
      [&](int32_t j, int32_t n) {
        sPos at{r0.x0, r0.y0 + j};
        sBox src{content.x0, content.y0 + j, content.x1 - content.x0, n};
        L0.copyArea(*S.imageTC, at, src);
      });
}

bool TSelectTransform::fillImageGrid(CLayerData& S, const sRect& content, int32_t U, int32_t V, bool keep) {
  const TPoint vp = S.ViewPos;
  SGridKey key{S.imageTC, 0, U, V, content, vp, {0, 0}};
  if (keep && FImageGridKey.covers(key)) return true;
  // A grid of the same source filled to fewer levels gains only the levels it lacks.
  const bool grow = keep && FImageGridKey.sameSource(key);
  const int32_t haveU = grow ? FImageGridKey.U : 0, haveV = grow ? FImageGridKey.V : 0;
  key.U = std::max(U, haveU), key.V = std::max(V, haveV);
  FImageGridKey = {};
  auto stop = [this] { return stopAsked(); };
  if (!grow && !copyImageLevel0(S, content)) return false;
  if (!reduceGrid(FRipmapArray, FXRipmapCount, key.U, key.V, imageLevel0Region(S, content), kClear32,
                  kReduceX32, kReduceY32, kReduceXY32, stop, haveU, haveV))
    return false;
  FImageGridKey = key;
  return true;
}

bool TSelectTransform::fillImageGridLevels(CLayerData& S, const sRect& content,
                                           const std::vector<uint8_t>& need, std::vector<uint8_t>& have) {
  FImageGridKey = {};
  if (have.empty()) {
    if (!copyImageLevel0(S, content)) return false;
    have.assign(need.size(), 0);
    have[0] = 1;
  }
  return reduceGridLevels(FRipmapArray, FXRipmapCount, need, have, imageLevel0Region(S, content), kClear32,
                          kReduceX32, kReduceY32, kReduceXY32, [this] { return stopAsked(); });
}

namespace {
auto fillWith(uint8_t v) {
  return [v](CBlockVCH& l) {
    sBox a{0, 0, l.Width(), l.Height()};
    l.fillArea(a, v);
  };
}
const auto kReduceX = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceX(d, s, r); };
const auto kReduceY = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceY(d, s, r); };
const auto kReduceXY = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceXY(d, s, r); };
}  // namespace

bool TSelectTransform::fillMaskGrid(CLayerData& S, const sRect& B, int32_t U, int32_t V, bool keep) {
  const TPoint vp = S.readMaskViewPos();
  const uint8_t def = S.readDefaultMaskValue();
  SGridKey key{S.GetFullLayerMask(), 1, U, V, B, vp, {def, 0}};
  if (keep && FMaskGridKey.covers(key)) return true;
  const bool grow = keep && FMaskGridKey.sameSource(key);
  const int32_t haveU = grow ? FMaskGridKey.U : 0, haveV = grow ? FMaskGridKey.V : 0;
  key.U = std::max(U, haveU), key.V = std::max(V, haveV);
  FMaskGridKey = {};
  auto stop = [this] { return stopAsked(); };
  const TPoint p{B.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 B.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  if (!grow) {
    CBlockVCH& L0 = *FRipmapMaskArray[0];
    fillWith(def)(L0);
    CBlockVCH& mask = *S.GetFullLayerMask();
    const bool copied = bandedRows(p.y, B.y1 - B.y0, L0.BlockUnitSize(), stop, [&](int32_t j, int32_t n) {
      L0.copyArea(mask, sPos{p.x, p.y + j}, sBox{B.x0, B.y0 + j, B.x1 - B.x0, n}, false);
    });
    if (!copied) return false;
  }
  const sRect r0{p.x, p.y, p.x + B.x1 - B.x0, p.y + B.y1 - B.y0};
  if (!reduceGrid(FRipmapMaskArray, FXRipmapCount, key.U, key.V, r0, fillWith(def), kReduceX, kReduceY, kReduceXY,
                  stop, haveU, haveV))
    return false;
  FMaskGridKey = key;
  return true;
}

bool TSelectTransform::fillImageWithSelectionGrid(CLayerData& S, int32_t U, int32_t V, bool keep) {
  CBlockVMTC& img = *S.imageTC;
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const TPoint vp = S.ViewPos, svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const SGridKey key{S.imageTC, 2, U, V, first, vp, svp};
  if (keep && FImageGridKey.covers(key)) return true;
  FImageGridKey = {};
  auto stop = [this] { return stopAsked(); };
  // Level (0, 0): the selected part of the layer under the first rectangle.
  CBlockVMTC& L0 = *FRipmapArray[0];
  L0.FillAll(0x00FFFFFFu);
  const int32_t gw = std::min(FFirstWidth, L0.Width()), gh = std::min(FFirstHeight, L0.Height());
  for (int32_t j = 0; j < gh; ++j) {
    if (stop()) return false;
    for (int32_t i = 0; i < gw; ++i) {
      const int32_t px = first.x0 + i, py = first.y0 + j;
      const uint32_t s = sel.pixelGet2(px + svp.x, py + svp.y, 0);
      if (!s) continue;
      sBGRA c = sBGRA::fromU32(img.getColor2(px + vp.x, py + vp.y));
      c.A = mulDiv255(uint32_t(c.A) * s);
      L0.setPixel(i, j, c.u32());
    }
  }
  if (!reduceGrid(
          FRipmapArray, FXRipmapCount, U, V, sRect{0, 0, gw, gh}, [](CBlockVMTC& l) { l.FillAll(0x00FFFFFFu); },
          [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceX32(d, s, r); },
          [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceY32(d, s, r); },
          [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceXY32(d, s, r); }, stop))
    return false;
  FImageGridKey = key;
  return true;
}

bool TSelectTransform::fillMaskWithSelectionGrids(CLayerData& S, int32_t U, int32_t V, bool keep) {
  CBlockVCH& mask = *S.GetFullLayerMask();
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint mvp = S.readMaskViewPos(), svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const SGridKey key{&mask, 3, U, V, first, mvp, {svp.x, svp.y * 256 + def}};
  if (keep && FMaskGridKey.covers(key) && FSelGridKey.covers(key)) return true;
  FMaskGridKey = FSelGridKey = {};
  auto stop = [this] { return stopAsked(); };
  // Level (0, 0) of both grids: the mask's selected part (the rest at the default value) and
  // the selection, under the first rectangle.
  CBlockVCH& M0 = *FRipmapMaskArray[0];
  CBlockVCH& S0 = *FRipmapSelectionArray[0];
  fillWith(def)(M0);
  fillWith(0)(S0);
  const int32_t gw = std::min(FFirstWidth, M0.Width()), gh = std::min(FFirstHeight, M0.Height());
  for (int32_t j = 0; j < gh; ++j) {
    if (stop()) return false;
    for (int32_t i = 0; i < gw; ++i) {
      const int32_t px = first.x0 + i, py = first.y0 + j;
      const uint32_t s = sel.pixelGet2(px + svp.x, py + svp.y, 0);
      const uint32_t k = mask.pixelGet2(px + mvp.x, py + mvp.y, def);
      if (s) S0.setPixel(i, j, s);
      M0.setPixel(i, j, mulDiv255(k * s + def * (255 - s)));
    }
  }
  const sRect r0{0, 0, gw, gh};
  if (!reduceGrid(FRipmapMaskArray, FXRipmapCount, U, V, r0, fillWith(def), kReduceX, kReduceY, kReduceXY, stop) ||
      !reduceGrid(FRipmapSelectionArray, FXRipmapCount, U, V, r0, fillWith(0), kReduceX, kReduceY, kReduceXY, stop))
    return false;
  FMaskGridKey = FSelGridKey = key;
  return true;
}

// ---- the anisotropic picture ---------------------------------------------------------------

namespace {
// Rows of records built at a time: a band's records are sampled while they are still in the
// cache (the whole map of a large frame cost more to size, clear and fetch again than to
// compute), and one band is one share of the work among the processors.
constexpr int64_t kRecordBandRows = 16;
// Columns of a band sampled together from flat copies of the source they read: at any
// angle a tile of 16 x 64 destination pixels reads a few thousand source pixels at most
// from each level, where a whole band turned 30 degrees reads a strip as tall as a
// quarter of the picture.
constexpr int64_t kTileCols = 64;
// At most this many pixels of a level copied for a tile (×0.5 reads about 4,600 of the
// layer in one, 30° about 3,300), and no more than 8 a sample: a tile whose source is
// large beside its samples reads it in place.
constexpr int64_t kFlatPixels = 8192;

// What the picture of a 32-bit and of an 8-bit grid differ in: the sampler, the blend of two
// levels and the destination pixel.
template <class Px>
struct RipmapPixels;
template <>
struct RipmapPixels<sBGRA> {
  using Grid = CBlockVMTC;
  using Dst = TMTC;
  static sBGRA sample(Grid& g, TPoint p, sBGRA) {
    sBGRA v = sBGRA::fromU32(0);
    calcBicubicColor(v, g, p);
    return v;
  }
  static sBGRA mix(sBGRA a, sBGRA b, uint32_t w) { return mixColor(a, b, w); }
  static sBGRA& at(Dst& d, int32_t x, int32_t y) { return *d.pixel(x, y); }
};
template <>
struct RipmapPixels<uint8_t> {
  using Grid = CBlockVCH;
  using Dst = TChannel;
  static uint8_t sample(Grid& g, TPoint p, uint8_t outside) {
    uint8_t v = outside;
    calcBicubicValue(v, g, p.x, p.y, outside);
    return v;
  }
  static uint8_t mix(uint8_t a, uint8_t b, uint32_t w) { return lerp255(a, b, w); }
  static uint8_t& at(Dst& d, int32_t x, int32_t y) { return *d.byteAt(x, y); }
};

// Where the picture's samples come from: grid G (XC x YC levels, level (0, 0)'s pixel (0, 0)
// at O in 1/64 pixel), read only for records whose centre (moved by vp whole pixels) lies in
// the source rectangle src (pixels), outside the grid's image as outside.
template <class Px>
struct RipmapSource {
  std::vector<std::unique_ptr<typename RipmapPixels<Px>::Grid>>& G;
  int32_t XC, YC;
  TPoint O, vp;
  sRect src;
  Px outside;
  Px sample(int32_t a, int32_t c, TPoint pos) const {
    return RipmapPixels<Px>::sample(*G[size_t(c) * size_t(XC) + size_t(a)], pos, outside);
  }
};

// The highest level of each axis among a set of levels.
inline void highestLevels(const LevelSet& need, int32_t XC, int32_t& U, int32_t& V) {
  U = V = 0;
  for (size_t k = 0; k < need.size(); ++k)
    if (need[k]) U = std::max(U, int32_t(k % size_t(XC))), V = std::max(V, int32_t(k / size_t(XC)));
}

// The grid filled up to the highest levels of a set, for the grids kept between pictures
// (their keys hold a rectangle of levels).
template <class Fill>
auto growToHighest(int32_t XC, Fill fill) {
  return [XC, fill](const LevelSet& need) mutable {
    int32_t U, V;
    highestLevels(need, XC, U, V);
    return fill(U, V);
  };
}

// The anisotropic picture of destination rows b of D (destination pixel (0, 0) at paper
// (sx, sy)), each band of rows building its records just before it samples them, the bands
// shared among the processors. sample(a, c, pos) reads level (a, c); grow(need) readies the
// grid's levels of the set need (at least those; (0, 0) comes ready): it is called by one
// band at a time, only when the band's samples read a level that is not ready yet, and a
// band samples only levels it has seen ready. shared: T's stop test may be asked on any thread
// (else the bands are drawn on the calling thread alone). readTaps(a, c, pos, taps), where
// given (32-bit pictures on processors with AVX2), finds the sixteen taps of sample(a, c,
// pos) when they lie inside its level (CBicubicTapReader::locate's answer, scratch its copy
// where they are not read in place): a row's samples are then taken eight at a time, the
// band tile by tile, readTaps.flatten(levels) told before each tile what each level's
// samples will read there.
// False when a stop, a concave frame or a lack of memory left the picture unfinished.
template <class Px, class Sample, class Grow, class ReadTaps = std::nullptr_t>
bool drawRipmapPicture(const TSelectTransform& T, typename RipmapPixels<Px>::Dst& D, const sRect& b, int32_t sx,
                       int32_t sy, const RipmapSource<Px>& S, bool shared, Sample sample, Grow grow,
                       ReadTaps readTaps = nullptr) {
  using P = RipmapPixels<Px>;
  constexpr bool kLanes = !std::is_same_v<ReadTaps, std::nullptr_t>;
  Rect64 R;
  if (!destRect(T.FSnapViewPoints, 0, false, T.FPaperSize, R)) return false;
  const Rect64 C = posmap::intersect(
      R, {int64_t(b.x0) + sx, int64_t(b.y0) + sy, int64_t(b.x1) + sx, int64_t(b.y1) + sy});
  if (C.empty()) return true;
  const int64_t w = C.x1 - C.x0, bands = (C.y1 - C.y0 + kRecordBandRows - 1) / kRecordBandRows;
  const int64_t ix0 = (int64_t(S.src.x0) + S.vp.x) * 64, iy0 = (int64_t(S.src.y0) + S.vp.y) * 64;
  const int64_t ix1 = (int64_t(S.src.x1) + S.vp.x) * 64, iy1 = (int64_t(S.src.y1) + S.vp.y) * 64;
  std::mutex lock;
  LevelSet ready;
  try {
    ready.assign(size_t(S.XC) * size_t(S.YC), 0);
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();
    return false;
  }
  ready[0] = 1;  // level (0, 0) comes filled
  std::atomic<int64_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      // Each thread reads taps through readers of its own.
      [[maybe_unused]] ReadTaps threadTaps = readTaps;
      std::vector<TTransformInfo, DefaultInitAllocator<TTransformInfo>> rec(size_t(w * kRecordBandRows));
      LevelSet need(ready.size());
      std::vector<float> rowSums;  // the record builder's room, kept from band to band
      // A row's samples, four a record, for the blend once the last eight are taken.
      std::vector<uint32_t> got(kLanes ? size_t(w) * 4 : 0);
      const int64_t tileCount = (w + kTileCols - 1) / kTileCols;
      std::vector<STileLevels> tiles(kLanes ? size_t(tileCount) : 0);
      // The lanes of the next step: each sample's taps where they lie (or copied out into
      // its scratch), its position, and where its result goes.
      alignas(32) uint32_t scratch[8][16] = {};
      STapRows8 laneRows;
      for (int k = 0; k < 8; ++k) laneRows.row[k] = scratch[k], laneRows.stride[k] = 4;
      alignas(32) TPoint lanePos[8] = {};
      alignas(32) uint32_t laneOut[8];
      uint8_t* laneSlot[8] = {};
      int laneCount = 0;
      auto flush = [&] {
        if (laneCount == 0) return;
        bicubicColors8AVX2(laneRows, lanePos, laneOut);
        // Eight neighbouring pixels of one row (a run of one-level samples) take one store.
        bool run = laneCount == 8;
        for (int k = 1; k < 8 && run; ++k) run = laneSlot[k] == laneSlot[0] + 4 * k;
        if (run)
          std::memcpy(laneSlot[0], laneOut, sizeof laneOut);
        else
          for (int k = 0; k < laneCount; ++k) std::memcpy(laneSlot[k], laneOut + k, 4);
        laneCount = 0;
      };
      // Sample (a, c, pos) into out: into the lanes where its taps can be read there, else
      // at once through the plain sampler.
      // Inline: it runs once a sample, and as a call it cost as much as the sample's reads.
      [[maybe_unused]] auto take = [&](int32_t a, int32_t c, TPoint pos, uint8_t * out)
          __attribute__((always_inline)) {
        if constexpr (kLanes) {
          int32_t stride = 4;
          if (const uint32_t* q = threadTaps(a, c, pos, stride, scratch[laneCount])) {
            laneRows.row[laneCount] = q, laneRows.stride[laneCount] = stride;
            lanePos[laneCount] = pos;
            laneSlot[laneCount] = out;
            if (++laneCount == 8) flush();
            return;
          }
          const uint32_t v = sample(a, c, pos).u32();
          std::memcpy(out, &v, 4);
        }
      };
      // What the eight-record passes read: the centres inside the source on each axis
      // (none where that range is empty), the tile's copies once made.
      [[maybe_unused]] SRipmapGroups groups{S.XC, S.YC, S.O, 0, 0, 0, 0, nullptr, 0};
      if constexpr (kLanes) {
        auto range = [](int64_t lo, int64_t hi, int32_t& l, int32_t& h) {
          if (lo > hi || lo > INT32_MAX || hi < INT32_MIN) {
            l = INT32_MAX, h = INT32_MIN;
            return;
          }
          l = int32_t(std::max<int64_t>(lo, INT32_MIN)), h = int32_t(std::min<int64_t>(hi, INT32_MAX));
        };
        range(ix0 - 64 * int64_t(S.vp.x), ix1 - 1 - 64 * int64_t(S.vp.x), groups.loX, groups.hiX);
        range(iy0 - 64 * int64_t(S.vp.y), iy1 - 1 - 64 * int64_t(S.vp.y), groups.loY, groups.hiY);
      }
      for (int64_t k; !failed.load(std::memory_order_relaxed) && (k = next.fetch_add(1)) < bands;) {
        const Rect64 part{C.x0, C.y0 + k * kRecordBandRows, C.x1, std::min(C.y1, C.y0 + (k + 1) * kRecordBandRows)};
        int32_t mu = 0, mv = 0;
        if (!T.CalcRipmapRows(part, rec.data(), size_t(w), mu, mv, &rowSums)) {
          failed = true;
          return;
        }
        // The records without a sample are marked, so that the drawing pass skips them at once.
        std::fill(need.begin(), need.end(), uint8_t(0));
        if constexpr (kLanes) std::fill(tiles.begin(), tiles.end(), STileLevels{});
        for (int64_t py = part.y0; py < part.y1; ++py) {
          TTransformInfo* r = rec.data() + size_t(py - part.y0) * size_t(w);
          auto markOne = [&](int64_t i) {
            TTransformInfo& t = r[i];
            if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) return;
            const int64_t cx = int64_t(t.tiTransformCenter.x) + 64 * int64_t(S.vp.x);
            const int64_t cy = int64_t(t.tiTransformCenter.y) + 64 * int64_t(S.vp.y);
            if (cx < ix0 || cx >= ix1 || cy < iy0 || cy >= iy1) {
              t.tiTransformCenter.x = kNoSource;
              return;
            }
            const RipmapPick pick = ripmapPick(t, S.O, S.XC, S.YC);
            pick.markLevels(need, S.XC);
            if constexpr (kLanes) {
              STileLevels& tile = tiles[size_t(i / kTileCols)];
              pick.forEachSample([&](int, int32_t a, int32_t c, TPoint pos) { tile.add(c * S.XC + a, pos); });
            }
          };
          if constexpr (kLanes) {
            // Eight records at a time where they read one level without a blend; a group
            // that does not goes record by record.
            for (int64_t i = 0; i < w;) {
              const int64_t end = std::min(w, (i / kTileCols + 1) * kTileCols);
              i += ripmapMarkGroupsAVX2(r + i, int32_t(end - i), groups, need.data(), tiles[size_t(i / kTileCols)]);
              for (const int64_t stop = std::min(end, i + 8); i < stop; ++i) markOne(i);
            }
          } else {
            for (int64_t i = 0; i < w; ++i) markOne(i);
          }
        }
        {
          std::lock_guard<std::mutex> g(lock);
          bool lacking = false;
          for (size_t i = 0; i < need.size() && !lacking; ++i) lacking = need[i] && !ready[i];
          if (lacking) {
            for (size_t i = 0; i < need.size(); ++i) need[i] |= ready[i];
            if (!grow(need)) {
              failed = true;
              return;
            }
            ready = need;
          }
        }
        if constexpr (kLanes) {
          for (int64_t tile = 0; tile < tileCount; ++tile) {
            if (tiles[size_t(tile)].n == 0) continue;
            const int64_t i0 = tile * kTileCols, i1 = std::min(w, i0 + kTileCols);
            threadTaps.flatten(tiles[size_t(tile)]);
            groups.flats = threadTaps.flatLevels(groups.flatCount);
            for (int64_t py = part.y0; py < part.y1; ++py) {
              const TTransformInfo* r = rec.data() + size_t(py - part.y0) * size_t(w);
              const int32_t y = int32_t(py - sy);
              // Samples whose taps lie inside their level go eight to a step, the others one
              // by one; each lands in its record's slot, and the blends follow once all are
              // in. A record of one sample (no blend) has the destination pixel for its slot.
              // The records blended here (one bit a column of the tile): those the groups
              // took are whole already.
              static_assert(kTileCols == 64, "a tile's columns are the bits of one word");
              uint64_t blended = 0;
              uint8_t* dstRow = reinterpret_cast<uint8_t*>(&P::at(D, int32_t(C.x0 - sx), y));
              for (int64_t i = i0; i < i1;) {
                // Groups of eight records that read the same levels from their copies go
                // straight to their pixels; the group where that stops goes record by record.
                if (groups.flatCount)
                  i += ripmapSampleGroupsAVX2(r + i, int32_t(i1 - i), groups,
                                              reinterpret_cast<uint32_t*>(dstRow) + i);
                for (const int64_t stop = std::min(i1, i + 8); i < stop; ++i) {
                  const TTransformInfo& t = r[i];
                  if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
                  const RipmapPick pick = ripmapPick(t, S.O, S.XC, S.YC);
                  if (!pick.bu && !pick.bv) {
                    take(pick.u, pick.v, TPoint{pick.dx >> pick.u, pick.dy >> pick.v}, dstRow + 4 * i);
                    continue;
                  }
                  blended |= uint64_t(1) << (i - i0);
                  uint8_t* slot = reinterpret_cast<uint8_t*>(got.data() + size_t(i) * 4);
                  pick.forEachSample(
                      [&](int k, int32_t a, int32_t c, TPoint pos) { take(a, c, pos, slot + 4 * k); });
                }
              }
              if (!blended) continue;  // the lanes run on into the next row
              flush();
              for (; blended; blended &= blended - 1) {
                const int64_t i = i0 + __builtin_ctzll(blended);
                const RipmapPick pick = ripmapPick(r[i], S.O, S.XC, S.YC);
                const uint32_t* slot = got.data() + size_t(i) * 4;
                const sBGRA s4[4] = {sBGRA::fromU32(slot[0]), sBGRA::fromU32(slot[1]), sBGRA::fromU32(slot[2]),
                                     sBGRA::fromU32(slot[3])};
                P::at(D, int32_t(C.x0 + i - sx), y) = pick.blend(s4, P::mix);
              }
            }
            flush();  // before the next tile's copies take the place of these
          }
        }
        for (int64_t py = part.y0; py < part.y1 && !kLanes; ++py) {
          const TTransformInfo* r = rec.data() + size_t(py - part.y0) * size_t(w);
          const int32_t y = int32_t(py - sy);
          for (int64_t px = C.x0; px < C.x1; ++px, ++r) {
            const TTransformInfo& t = *r;
            if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
            P::at(D, int32_t(px - sx), y) = ripmapSample<Px>(t, S.O, S.XC, S.YC, sample, P::mix);
          }
        }
        if (T.stopAsked()) failed = true;
      }
    } catch (...) {  // no memory for a band's records (or a grid level): nothing more is drawn
      noteMemoryShortfall();
      failed = true;
    }
  };
  // A resting picture drawn on the merge thread answers the pass's own test, asked on that
  // thread alone: it is drawn there, band after band.
  const int64_t n = shared ? std::clamp<int64_t>(filterCPUCount(), 1, bands) : 1;
  std::vector<std::thread> helpers;
  for (int64_t i = 1; i < n; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (...) {
      break;  // fewer hands: the bands are shared among those there are
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  return !failed;
}
}  // namespace

// ---- the layer image ---------------------------------------------------------------------

namespace {
// The apply fills its grids afresh. The renderer of a resting picture (it answers to its
// owner's stop flag) keeps them from one rest to the next while their key still holds: the
// layer does not change while its transform runs, and a frame that rests again mostly
// needs the same grids.
bool keepsGrids(const TSelectTransform* stopOwner) { return stopOwner != nullptr; }
}  // namespace

void TSelectTransform::CopyTransformImage(TMTC& D, CLayerData& S, const sBox* box, int32_t sx, int32_t sy,
                                          int32_t L) {
  if (!box || L != 0 || !S.imageTC) return;
  Rect64 R;
  if (!destRect(FViewPoints, L, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(box, D.width(), D.height(), R, sx, sy, b)) return;
  sRect content;
  // The scan of a large layer asks between its rows of blocks.
  if (!S.findRect(content, [this] { return stopAsked(); }) || stopAsked()) return;
  CBlockVMTC& img = *S.imageTC;
  const TPoint vp = S.ViewPos;
  if (FMappingType == mmIntegration) {
    if (!FBaseImage) return;
    if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != L)
      if (!CalcAllTransformPos(L)) return;
    const sRect& M = FMaps.FBoxRect;
    const int64_t mw = int64_t(M.x1) - M.x0 + 1;
    const int32_t cw = content.x1 - content.x0, ch = content.y1 - content.y0;
    if ((FBaseImage->width() != cw || FBaseImage->height() != ch || !FBaseImage->isEnable()) &&
        !FBaseImage->Resize(cw, ch)) {
      noteMemoryShortfall();  // nothing drawn: an apply must not keep it
      return;
    }
    FBaseImageKey = {};
    FBaseImage->fillAll(0);
    sPos at{0, 0};
    sBox src{content.x0, content.y0, cw, ch};
    img.CopyToEx(*FBaseImage, at, src);
    const float Sx0 = float(content.x0 - vp.x), Sy0 = float(content.y0 - vp.y);
    const float Sx1 = Sx0 + float(cw), Sy1 = Sy0 + float(ch);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      const int64_t py = int64_t(y) + sy - M.y0;
      if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
      for (int32_t x = b.x0; x < b.x1; ++x) {
        const int64_t px = int64_t(x) + sx - M.x0;
        if (px < 0 || px >= int64_t(M.x1) - M.x0) continue;
        const TPointF* c0 = &FMaps.FCalcPosArray[size_t(py * mw + px)];
        sRect fp;
        float part = 0, full = 0;
        if (!areaFootprint(c0, size_t(mw), Sx0, Sy0, Sx1, Sy1, fp, part, full)) continue;
        sBGRA col = sBGRA::fromU32(0);
        sampleTransformedImageHQ(&col, *FBaseImage, fp);
        col.A = partAlpha(col.A, part, full);
        *D.pixel(x, y) = col;
      }
      if (stopAsked()) return;
    }
    return;
  }
  if (FMappingType != mmAnisotropic || !ensureRipmapMaps() || FRipmapArray.empty()) return;
  if (!transformPointsIsConvex()) return;
  // Level (0, 0) holds the layer's content, its pixel (0, 0) at the first rectangle's corner:
  // its samples are read from the layer where the grid would hold them, and the grid is
  // filled only once a band reads a reduced level.
  const TPoint at{content.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                  content.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  CBlockVMTC& L0 = *FRipmapArray[0];
  const RipmapSource<sBGRA> src{FRipmapArray, FXRipmapCount, FYRipmapCount, sourceOrigin(FFirstPoints), vp, content,
                                sBGRA::fromU32(0)};
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    if (a || c) return src.sample(a, c, pos);
    sBGRA v = sBGRA::fromU32(0);
    calcBicubicColorPlaced(v, img, content, at, L0.Width(), L0.Height(), pos);
    return v;
  };
  // A resting picture keeps its grid for the next; the apply fills only the levels its
  // samples read.
  const bool keep = keepsGrids(FStopOwner);
  LevelSet have;
  auto grow = [&](const LevelSet& need) {
    if (!keep) return fillImageGridLevels(S, content, need, have);
    int32_t U, V;
    highestLevels(need, FXRipmapCount, U, V);
    return fillImageGrid(S, content, U, V, true);
  };
  if (bicubicLanes()) {
    // A reader for each level, made when the level is first read (it is filled by then).
    // Each copy (one per thread of the apply) keeps its own readers; a type rather than a
    // lambda, so that its call can be marked for inlining in a form every compiler reads.
    struct TapReaders {
      TSelectTransform* self;
      CBicubicTapReader level0;
      std::vector<CBicubicTapReader> readers;
      // The current tile's flat copies: the level each holds, its box (in the level's
      // pixels) and its first pixel; a thread's room for them, made on its first tile.
      SFlatLevel flats[STileLevels::kMax];
      int flatCount = 0;
      std::vector<uint32_t> room;
      CBicubicTapReader& reader(int32_t k) {
        if (k == 0) return level0;
        if (readers.empty()) readers.resize(size_t(self->FXRipmapCount) * size_t(self->FYRipmapCount));
        CBicubicTapReader& r = readers[size_t(k)];
        if (!r.made()) r = CBicubicTapReader(*self->FRipmapArray[size_t(k)]);
        return r;
      }
      void flatten(const STileLevels& t) {
        flatCount = 0;
        if (room.empty()) {
          try {
            room.resize(size_t(kFlatPixels) * STileLevels::kMax);
          } catch (const std::bad_alloc&) {
            return;  // no room: every sample reads its taps in place, as they give the same bytes
          }
        }
        for (int j = 0; j < t.n; ++j) {
          CBicubicTapReader& r = reader(t.level[j]);
          const sRect b{std::max(t.box[j].x0, 0), std::max(t.box[j].y0, 0), std::min(t.box[j].x1, r.width()),
                        std::min(t.box[j].y1, r.height())};
          if (b.x1 - b.x0 < 4 || b.y1 - b.y0 < 4) continue;
          const int64_t n = int64_t(b.x1 - b.x0) * (b.y1 - b.y0);
          if (n > kFlatPixels || n > 8 * int64_t(t.samples[j])) continue;
          uint32_t* base = room.data() + size_t(flatCount) * size_t(kFlatPixels);
          r.copyArea(b, base, b.x1 - b.x0);
          flats[flatCount++] = {t.level[j], b, base};
        }
      }
      const SFlatLevel* flatLevels(int32_t& n) const {
        n = flatCount;
        return flats;
      }
      __attribute__((always_inline)) const uint32_t* operator()(int32_t a, int32_t c, TPoint pos, int32_t& stride,
                                                                 uint32_t (&scratch)[16]) {
        const int32_t k = c * self->FXRipmapCount + a;
        const int32_t x0 = ((pos.x - 32) >> 6) - 1, y0 = ((pos.y - 32) >> 6) - 1;
        for (int j = 0; j < flatCount; ++j) {
          const SFlatLevel& f = flats[j];
          if (f.level != k) continue;
          if (x0 >= f.box.x0 && x0 + 4 <= f.box.x1 && y0 >= f.box.y0 && y0 + 4 <= f.box.y1) {
            stride = f.box.x1 - f.box.x0;
            return f.base + int64_t(y0 - f.box.y0) * stride + (x0 - f.box.x0);
          }
          break;
        }
        if (!(a | c)) return level0.locate(pos, stride, scratch);
        return reader(k).locate(pos, stride, scratch);
      }
    };
    TapReaders readTaps{this, CBicubicTapReader(img, content, at, L0.Width(), L0.Height()), {}, {}, 0, {}};
    drawRipmapPicture<sBGRA>(*this, D, b, sx, sy, src, FAbandoned == nullptr, sample, grow, readTaps);
  } else {
    drawRipmapPicture<sBGRA>(*this, D, b, sx, sy, src, FAbandoned == nullptr, sample, grow);
  }
}

// ---- the selection -------------------------------------------------------------------------

void TSelectTransform::CopyTransformSelection(TChannel& D, const sBox* box, int32_t sx, int32_t sy, int32_t L) {
  if (L != 0 || !CMaskData::hasMask(FBaseMask.get())) return;
  sBox bb = box ? *box : sBox{0, 0, D.width(), D.height()};
  if (FTransformProcVersion >= 2) bb.x -= sx, bb.y -= sy;
  Rect64 R;
  if (!destRect(FSnapViewPoints, 0, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(&bb, D.width(), D.height(), R, sx, sy, b)) return;
  CBlockVCH& src = *FBaseMask->getMaskImage(0);
  const TPoint vp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  if (FMappingType == mmIntegration) {
    D.PixelFill(0);
    const int32_t fw = first.x1 - first.x0, fh = first.y1 - first.y0;
    if (!FBaseSelection || FBaseSelection->width() != fw || FBaseSelection->height() != fh ||
        !FBaseSelection->isEnable()) {
      FBaseSelection = std::make_unique<TChannel>(fw, fh);
      if (!FBaseSelection->isEnable()) {
        noteMemoryShortfall();  // nothing drawn: an apply must not keep it
        return;
      }
    }
    FBaseSelection->PixelFill(0);
    {
      sPos at{0, 0};
      sBox sb{first.x0 + vp.x, first.y0 + vp.y, fw, fh};
      src.copyTo(*FBaseSelection, at, sb, true);
    }
    if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0)
      if (!CalcAllTransformPos(0)) return;
    const sRect& M = FMaps.FBoxRect;
    const int64_t mw = int64_t(M.x1) - M.x0 + 1;
    const float Sx0 = float(first.x0), Sy0 = float(first.y0), Sx1 = float(first.x1), Sy1 = float(first.y1);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      const int64_t py = int64_t(y) + sy - M.y0;
      if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
      for (int32_t x = b.x0; x < b.x1; ++x) {
        const int64_t px = int64_t(x) + sx - M.x0;
        if (px < 0 || px >= int64_t(M.x1) - M.x0) continue;
        const TPointF* c0 = &FMaps.FCalcPosArray[size_t(py * mw + px)];
        sRect fp;
        float part = 0, full = 0;
        if (!areaFootprint(c0, size_t(mw), Sx0, Sy0, Sx1, Sy1, fp, part, full)) continue;
        uint8_t v = 0;
        sampleTransformedChannel(&v, *FBaseSelection, fp);
        v = partAlpha(v, part, full);
        *D.byteAt(x, y) = v;
      }
    }
    FMaps.FAllPosCalculated = false;
    return;
  }
  if (FMappingType != mmAnisotropic) {
    if (FMappingType == mmNearestNeighbor) FMaps.FAllPosCalculated = false;
    return;
  }
  FMaps.FAllPosCalculated = false;
  sRect B;
  if (!src.findRect(B) || !ensureRipmapMaps() || FRipmapSelectionArray.empty()) return;
  if (!transformPointsIsConvex()) return;
  const int32_t XC = FXRipmapCount;
  const TPoint p{B.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 B.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  FSelGridKey = {};
  CBlockVCH& L0 = *FRipmapSelectionArray[0];
  sBox all0{0, 0, L0.Width(), L0.Height()};
  L0.fillArea(all0, 0);
  L0.copyArea(src, sPos{p.x, p.y}, sBox{B.x0, B.y0, B.x1 - B.x0, B.y1 - B.y0}, false);
  const sRect r0{p.x, p.y, p.x + B.x1 - B.x0, p.y + B.y1 - B.y0};
  LevelSet have;
  try {
    have.assign(size_t(XC) * size_t(FYRipmapCount), 0);
  } catch (const std::bad_alloc&) {
    noteMemoryShortfall();
    return;
  }
  have[0] = 1;
  auto grow = [&](const LevelSet& need) {
    return reduceGridLevels(FRipmapSelectionArray, XC, need, have, r0, fillWith(0), kReduceX, kReduceY,
                            kReduceXY, [this] { return stopAsked(); });
  };
  const RipmapSource<uint8_t> from{FRipmapSelectionArray, XC, FYRipmapCount, {first.x0 * 64, first.y0 * 64}, vp,
                                   first, 0};
  auto sample = [&](int32_t a, int32_t c, TPoint pos) { return from.sample(a, c, pos); };
  drawRipmapPicture<uint8_t>(*this, D, b, sx, sy, from, FAbandoned == nullptr, sample, grow);
}

// ---- the layer mask ------------------------------------------------------------------------

void TSelectTransform::CopyTransformMask(TChannel& D, CLayerData& S, const sBox* box, int32_t sx, int32_t sy,
                                         int32_t L) {
  if (!box || L != 0 || !S.HasLayerMask() || FMappingType == mmNearestNeighbor) return;
  Rect64 R;
  if (!destRect(FViewPoints, 0, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(box, D.width(), D.height(), R, sx, sy, b)) return;
  CBlockVCH& src = *S.GetFullLayerMask();
  const uint8_t def = S.readDefaultMaskValue();
  sRect B;
  if (!src.findRect(B, def, [this] { return stopAsked(); })) return;
  if (!ensureRipmapMaps() || FRipmapMaskArray.empty()) return;
  // Both methods sample the grid through the anisotropic records.
  if (!transformPointsIsConvex()) return;
  const bool keep = keepsGrids(FStopOwner);
  if (!fillMaskGrid(S, B, 0, 0, keep)) return;
  const RipmapSource<uint8_t> from{FRipmapMaskArray, FXRipmapCount, FYRipmapCount, sourceOrigin(FFirstPoints),
                                   S.readMaskViewPos(), B, def};
  auto sample = [&](int32_t a, int32_t c, TPoint pos) { return from.sample(a, c, pos); };
  drawRipmapPicture<uint8_t>(
      *this, D, b, sx, sy, from, FAbandoned == nullptr, sample,
      growToHighest(FXRipmapCount, [&](int32_t U, int32_t V) { return fillMaskGrid(S, B, U, V, true); }));
}

// ---- within a selection -------------------------------------------------------------------

namespace {
// False (and counted as a shortfall, which an apply refuses) when either found no memory.
bool fitScratch(std::unique_ptr<TMTC>& I, std::unique_ptr<TChannel>& C, int32_t w, int32_t h) {
  if (!I) I = std::make_unique<TMTC>(w, h);
  if (!C) C = std::make_unique<TChannel>(w, h);
  if ((I->width() != w || I->height() != h) && !I->Resize(w, h)) I->Resize(0, 0);
  if ((C->width() != w || C->height() != h) && !C->Resize(w, h)) C->Resize(0, 0);
  if (!I->isEnable() || !C->isEnable()) {
    noteMemoryShortfall();
    return false;
  }
  I->fillAll(0);
  C->PixelFill(uint8_t(0));
  return true;
}
}  // namespace

void TSelectTransform::CopyTransformImageWithSelection(TMTC& D, CLayerData& S, const sBox* box, int32_t sx,
                                                       int32_t sy, int32_t L) {
  if (!box || L != 0 || !S.imageTC || !CMaskData::hasMask(FBaseMask.get())) return;
  if (FTransformProcVersion == 0) {
    copyImageWithSelectionOld(D, S, *box, sx, sy);
    return;
  }
  if (FMappingType == mmIntegration) {
    copyImageWithSelectionIntegration(D, S, *box, sx, sy);
    return;
  }
  if (FMappingType != mmAnisotropic) return;
  sRect b{box->x, box->y, box->x + box->w, box->y + box->h};
  if (!intersect(b, {0, 0, D.width(), D.height()})) return;
  if (!ensureRipmapMaps() || FRipmapArray.empty()) return;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0 || FMaps.FInfoPaperWide)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  CBlockVMTC& img = *S.imageTC;
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const TPoint vp = S.ViewPos, svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  if (!fillImageWithSelectionGrid(S, U, V, keepsGrids(FStopOwner))) return;
  const TPoint O{first.x0 * 64, first.y0 * 64};
  const int64_t fx0 = int64_t(first.x0) * 64, fy0 = int64_t(first.y0) * 64;
  const int64_t fx1 = int64_t(first.x1) * 64, fy1 = int64_t(first.y1) * 64;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0;
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    sBGRA v = sBGRA::fromU32(0);
    calcBicubicColor(v, *FRipmapArray[size_t(c) * size_t(XC) + size_t(a)], pos);
    return v;
  };
  const int32_t iw = img.Width(), ih = img.Height();
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy, my = py - M.y0;
    const bool rowIn = my >= 0 && my < int64_t(M.y1) - M.y0;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx, mx = px - M.x0;
      const bool in = rowIn && mx >= 0 && mx < mw;
      const int64_t lx = px + vp.x, ly = py + vp.y;
      const bool has = lx >= 0 && lx < iw && ly >= 0 && ly < ih;
      if (!has && !in) continue;
      sBGRA base = sBGRA::fromU32(has ? img.getColor(int32_t(lx), int32_t(ly)) : 0x00FFFFFFu);
      if (has) {
        const uint32_t s = sel.pixelGet2(int32_t(px + svp.x), int32_t(py + svp.y), 0);
        base.A = mulDiv255(uint32_t(base.A) * (255 - s));
      }
      if (in) {
        const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(my * mw + mx)];
        const int64_t cx = t.tiTransformCenter.x, cy = t.tiTransformCenter.y;
        if (cx != kNoSource && cy != kNoSource && cx >= fx0 && cx < fx1 && cy >= fy0 && cy < fy1)
          base = over(ripmapSample<sBGRA>(t, O, XC, YC, sample, mixColor), base);
      }
      *D.pixel(x, y) = base;
    }
    if (stopAsked()) return;
  }
}

// The layer copied as it is, its selected part cut out, and the selected part integrated
// over each destination pixel's footprint in its new place.
void TSelectTransform::copyImageWithSelectionIntegration(TMTC& D, CLayerData& S, const sBox& box, int32_t sx,
                                                         int32_t sy) {
  const int32_t W = D.width(), H = D.height();
  sRect b{box.x, box.y, box.x + box.w, box.y + box.h};
  if (!intersect(b, {0, 0, W, H})) return;
  Rect64 R;
  if (!destRect(FViewPoints, 0, false, FPaperSize, R)) return;
  CBlockVMTC& img = *S.imageTC;
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const TPoint vp = S.ViewPos, svp = FBaseMask->viewPosition();
  const int64_t iw = img.Width(), ih = img.Height();
  auto layerAt = [&](int64_t lx, int64_t ly) { return lx >= 0 && lx < iw && ly >= 0 && ly < ih; };
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t ly = int64_t(y) + sy + vp.y;
    if (ly < 0 || ly >= ih) continue;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t lx = int64_t(x) + sx + vp.x;
      if (layerAt(lx, ly)) *D.pixel(x, y) = sBGRA::fromU32(img.getColor(int32_t(lx), int32_t(ly)));
    }
  }
  if (stopAsked()) return;
  sRect first;
  calcFirstRect(first);
  sRect cut{int32_t(std::max<int64_t>(int64_t(first.x0) - sx, INT32_MIN)),
            int32_t(std::max<int64_t>(int64_t(first.y0) - sy, INT32_MIN)),
            int32_t(std::min<int64_t>(int64_t(first.x1) - sx, INT32_MAX)),
            int32_t(std::min<int64_t>(int64_t(first.y1) - sy, INT32_MAX))};
  if (intersect(cut, {0, 0, W, H}))
    for (int32_t y = cut.y0; y < cut.y1; ++y)
      for (int32_t x = cut.x0; x < cut.x1; ++x) {
        const uint32_t s = sel.pixelGet2(int32_t(int64_t(x) + sx + svp.x), int32_t(int64_t(y) + sy + svp.y), 0);
        if (!s) continue;
        sBGRA* d = D.pixel(x, y);
        d->A = mulDiv255(uint32_t(d->A) * (255 - s));
      }
  // Both scratch images hold their source in destination coordinates.
  if (!fitScratch(FBaseImage, FSplitSelection, W, H)) return;
  FBaseImageKey = {};
  for (int32_t y = 0; y < H; ++y) {
    const int64_t ly = int64_t(y) + sy + vp.y;
    if (ly >= 0 && ly < ih)
      for (int32_t x = 0; x < W; ++x) {
        const int64_t lx = int64_t(x) + sx + vp.x;
        if (layerAt(lx, ly)) *FBaseImage->pixel(x, y) = sBGRA::fromU32(img.getColor(int32_t(lx), int32_t(ly)));
      }
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t s = sel.pixelGet2(int32_t(int64_t(x) + sx + svp.x), int32_t(int64_t(y) + sy + svp.y), 0);
      if (s) *FSplitSelection->byteAt(x, y) = uint8_t(s);
    }
  }
  if (stopAsked()) return;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0)
    if (!CalcAllTransformPos(0)) return;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0 + 1;
  // The scratch images hold only the destination's extent: a selection moved earlier may
  // reach past it, and what lies there is sampled as nothing rather than read.
  const float Sx0 = std::max(FFirstPoints[mtTopLeft].x, float(sx));
  const float Sy0 = std::max(FFirstPoints[mtTopLeft].y, float(sy));
  const float Sx1 = std::min(FFirstPoints[mtBottomRight].x, float(int64_t(sx) + W));
  const float Sy1 = std::min(FFirstPoints[mtBottomRight].y, float(int64_t(sy) + H));
  sRect t{int32_t(std::clamp<int64_t>(R.x0 - sx, 0, W)), int32_t(std::clamp<int64_t>(R.y0 - sy, 0, H)),
          int32_t(std::clamp<int64_t>(R.x1 - sx, 0, W)), int32_t(std::clamp<int64_t>(R.y1 - sy, 0, H))};
  for (int32_t y = t.y0; y < t.y1; ++y) {
    const int64_t py = int64_t(y) + sy - M.y0;
    if (py >= 0 && py < int64_t(M.y1) - M.y0)
      for (int32_t x = t.x0; x < t.x1; ++x) {
        const int64_t px = int64_t(x) + sx - M.x0;
        if (px < 0 || px >= int64_t(M.x1) - M.x0) continue;
        sRect fp;
        float part = 0, full = 0;
        if (!areaFootprint(&FMaps.FCalcPosArray[size_t(py * mw + px)], size_t(mw), Sx0, Sy0, Sx1, Sy1, float(sx),
                             float(sy), fp, part, full))
          continue;
        sBGRA c = sBGRA::fromU32(0);
        sampleTransformedArea(&c, *FBaseImage, *FSplitSelection, fp);
        c.A = partAlpha(c.A, part, full);
        *D.pixel(x, y) = over(c, *D.pixel(x, y));
      }
    if (stopAsked()) return;
  }
}

// The oldest recordings: the layer's content with its selected part cut out, and the
// selected part integrated in its new place (nothing at another method).
void TSelectTransform::copyImageWithSelectionOld(TMTC& D, CLayerData& S, const sBox& box, int32_t sx, int32_t sy) {
  const int32_t W = D.width(), H = D.height();
  sRect b{box.x, box.y, box.x + box.w, box.y + box.h};
  if (!intersect(b, {0, 0, W, H})) return;
  Rect64 R;
  if (!destRect(FViewPoints, 0, false, FPaperSize, R)) return;
  sRect content;
  if (!S.findRect(content)) return;
  CBlockVMTC& img = *S.imageTC;
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const TPoint vp = S.ViewPos, svp = FBaseMask->viewPosition();
  const int32_t cw = content.x1 - content.x0, ch = content.y1 - content.y0;
  if (!fitScratch(FBaseImage, FSplitSelection, cw, ch)) return;
  FBaseImageKey = {};
  for (int32_t j = 0; j < ch; ++j)
    for (int32_t i = 0; i < cw; ++i) {
      *FBaseImage->pixel(i, j) = sBGRA::fromU32(img.getColor(content.x0 + i, content.y0 + j));
      const uint32_t s = sel.pixelGet2(content.x0 + i - vp.x + svp.x, content.y0 + j - vp.y + svp.y, 0);
      if (s) *FSplitSelection->byteAt(i, j) = uint8_t(s);
    }
  if (stopAsked()) return;
  const int32_t Sx = content.x0 - vp.x, Sy = content.y0 - vp.y;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0)
    if (!CalcAllTransformPos(0)) return;
  if (FMappingType != mmIntegration) return;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0 + 1;
  const float Sx0 = float(Sx), Sy0 = float(Sy), Sx1 = float(Sx + cw), Sy1 = float(Sy + ch);
  const int32_t w = std::min(box.w, W), h = std::min(box.h, H);
  for (int32_t j = 0; j < h; ++j) {
    const int64_t py = int64_t(j) + sy;
    const bool rowIn = py >= R.y0 && py < R.y1 && py - M.y0 >= 0 && py - M.y0 < int64_t(M.y1) - M.y0;
    for (int32_t i = 0; i < w; ++i) {
      const int64_t px = int64_t(i) + sx;
      sBGRA c = sBGRA::fromU32(0x00FFFFFFu);
      if (px >= Sx && px < int64_t(Sx) + cw && py >= Sy && py < int64_t(Sy) + ch) {
        const int32_t bx = int32_t(px - Sx), by = int32_t(py - Sy);
        c = *FBaseImage->pixel(bx, by);
        c.A = mulDiv255(uint32_t(c.A) * (255u - *FSplitSelection->byteAt(bx, by)));
      }
      if (rowIn && px >= R.x0 && px < R.x1 && px - M.x0 >= 0 && px - M.x0 < int64_t(M.x1) - M.x0) {
        sRect fp;
        float part = 0, full = 0;
        if (areaFootprint(&FMaps.FCalcPosArray[size_t((py - M.y0) * mw + (px - M.x0))], size_t(mw), Sx0, Sy0, Sx1,
                          Sy1, fp, part, full)) {
          sBGRA s = sBGRA::fromU32(0);
          sampleTransformedArea(&s, *FBaseImage, *FSplitSelection, fp);
          s.A = partAlpha(s.A, part, full);
          c = over(s, c);
        }
      }
      *D.pixel(i, j) = c;
    }
    if (stopAsked()) return;
  }
}

void TSelectTransform::CopyTransformMaskWithSelection(TChannel& D, CLayerData& S, const sBox* box, int32_t sx,
                                                      int32_t sy, int32_t L) {
  if (!box || L != 0 || !S.HasLayerMask() || FMappingType == mmNearestNeighbor ||
      !CMaskData::hasMask(FBaseMask.get()))
    return;
  sRect b{box->x, box->y, box->x + box->w, box->y + box->h};
  if (!intersect(b, {0, 0, D.width(), D.height()})) return;
  sRect any;
  if (!S.findMaskRect(any, [this] { return stopAsked(); })) return;
  if (!ensureRipmapMaps() || FRipmapMaskArray.empty() || FRipmapSelectionArray.empty()) return;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0 || FMaps.FInfoPaperWide || FMappingType != mmAnisotropic)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  CBlockVCH& mask = *S.GetFullLayerMask();
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint mvp = S.readMaskViewPos(), svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  if (!fillMaskWithSelectionGrids(S, U, V, keepsGrids(FStopOwner))) {
    FMaps.FAllPosCalculated = false;  // as below: the corner map may have been replaced
    return;
  }
  const TPoint O{first.x0 * 64, first.y0 * 64};
  const int64_t fx0 = int64_t(first.x0) * 64, fy0 = int64_t(first.y0) * 64;
  const int64_t fx1 = int64_t(first.x1) * 64, fy1 = int64_t(first.y1) * 64;
  const sRect& MB = FMaps.FBoxRect;
  const int64_t mw = int64_t(MB.x1) - MB.x0;
  auto sampleOf = [&](std::vector<std::unique_ptr<CBlockVCH>>& G, uint8_t outside) {
    return [&G, outside, XC](int32_t a, int32_t c, TPoint pos) {
      uint8_t v = outside;
      calcBicubicValue(v, *G[size_t(c) * size_t(XC) + size_t(a)], pos.x, pos.y, outside);
      return v;
    };
  };
  const auto sampleMask = sampleOf(FRipmapMaskArray, def);
  const auto sampleSel = sampleOf(FRipmapSelectionArray, 0);
  const int32_t kw = mask.Width(), kh = mask.Height();
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy, my = py - MB.y0;
    const bool rowIn = my >= 0 && my < int64_t(MB.y1) - MB.y0;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx, mx = px - MB.x0;
      const int64_t kx = px + mvp.x, ky = py + mvp.y;
      if (kx < 0 || kx >= kw || ky < 0 || ky >= kh) continue;  // no mask there: left alone
      uint32_t k = mask.pixelGet2(int32_t(kx), int32_t(ky), def);
      const uint32_t s = sel.pixelGet2(int32_t(px + svp.x), int32_t(py + svp.y), 0);
      k = mulDiv255(s * def + (255 - s) * k);
      if (rowIn && mx >= 0 && mx < mw) {
        const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(my * mw + mx)];
        const int64_t cx = t.tiTransformCenter.x, cy = t.tiTransformCenter.y;
        if (cx != kNoSource && cy != kNoSource && cx >= fx0 && cx < fx1 && cy >= fy0 && cy < fy1) {
          const uint8_t mS = ripmapSample<uint8_t>(t, O, XC, YC, sampleMask, lerp255);
          const uint8_t sS = ripmapSample<uint8_t>(t, O, XC, YC, sampleSel, lerp255);
          k = lerp255(k, mS, sS);
        }
      }
      *D.byteAt(x, y) = uint8_t(k);
    }
    if (stopAsked()) break;
  }
  if (FMappingType != mmAnisotropic) FMaps.FAllPosCalculated = false;
}

}  // namespace zv
