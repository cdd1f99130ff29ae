#include "document/layers/LayerLoops.h"
#include "pixels/ColorMath.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

namespace zv {

namespace {

// Calls fn(x, y, n, px, uniform) for every run of one row inside one block of the
// (already clipped) box; px is null for an uncommitted block, whose colour is uniform.
template <class Fn>
// clearRuns: a clear block held as its colour gives its runs too. A dithered composite
// draws one random value a pixel, so the pattern must not depend on whether a clear block
// was ever written (a save and a reopen store such a block as its colour).
void forTiledRuns(CBlockVMTC& src, const sBox& box, Fn fn, bool clearRuns = false) {
  // Every record of an untouched store is one uniform block, a clear one giving no run:
  // its table is left unread, so an empty or one-colour layer merges without costing
  // memory for its area.
  const bool untouched = src.isUntouched();
  const uint32_t own = src.untouchedColor();
  if (untouched && (own >> 24) == 0) return;
  const int32_t u = src.BlockUnitSize(), sh = src.BlockShift();
  const int32_t bx0 = box.x >> sh, bx1 = (box.x + box.w - 1) >> sh;
  const int32_t by0 = box.y >> sh, by1 = (box.y + box.h - 1) >> sh;
  // A block an untouched level holds as pixels gives its rows as pixels, the value inside
  // the image and clear past it, as the written block would.
  std::vector<sBGRA> held;
  for (int32_t by = by0; by <= by1; ++by) {
    const int32_t y0 = std::max(box.y, by * u), y1 = std::min(box.y + box.h, (by + 1) * u);
    for (int32_t bx = bx0; bx <= bx1; ++bx) {
      const int32_t x0 = std::max(box.x, bx * u), x1 = std::min(box.x + box.w, (bx + 1) * u);
      if (untouched) {
        if (bx < 0 || by < 0 || bx >= src.RepeatSize().x || by >= src.RepeatSize().y) continue;
        if (!src.untouchedBlockHeld(bx, by)) {
          for (int32_t y = y0; y < y1; ++y) fn(x0, y, x1 - x0, nullptr, own);
          continue;
        }
        held.resize(size_t(u));
        for (int32_t y = y0; y < y1; ++y) {
          for (int32_t x = 0; x < u; ++x) held[size_t(x)] = sBGRA::fromU32(src.untouchedColorAt(bx * u + x, y));
          fn(x0, y, x1 - x0, held.data() + (x0 - bx * u), 0u);
        }
        continue;
      }
      const SBlockPack* p = src.seekBlockBP(bx, by, false);
      if (!p) continue;
      if (!p->committed()) {
        if (p->bgCol.A == 0 && !clearRuns) continue;
        for (int32_t y = y0; y < y1; ++y) fn(x0, y, x1 - x0, nullptr, p->bgCol.u32());
        continue;
      }
      const TVMTC v = src.blockView(p);
      for (int32_t y = y0; y < y1; ++y) fn(x0, y, x1 - x0, v.pixel(x0 - bx * u, y - by * u), 0u);
    }
  }
}

template <class Fn>
void forFlatRuns(const TMTC& src, const sBox& box, Fn fn) {
  for (int32_t y = box.y; y < box.y + box.h; ++y) fn(box.x, y, box.w, src.pixel(box.x, y), 0u);
}

// The weight of one pixel before the routine; i, j from the box's unclipped corner. Each
// product is cut to a byte, so the order counts, and each pair of images keeps its own
// (recorded documents replay to the same bytes only so):
//   blend, any source:                      (W·P)·M
//   flat source, blt (to flat or to tiled): ((W·M)·P)·S
//   tiled source onto flat, pixels:         ((W·P)·S)·M
//   tiled source onto tiled, pixels:        ((W·M)·P)·S
//   tiled source, one-colour block:         ((W·S)·P)·M
// where a factor that is absent is left out of the chain.
struct SWeigher {
  const SCompOpts& o;
  bool flatSrc;
  bool tiledDst;
  uint32_t maskAt(int32_t i, int32_t j) const {
    if (o.mask) return o.mask->pixelGet2(o.maskPos.x + i, o.maskPos.y + j, o.outside);
    return o.flatMask->GetColorSafety(o.maskPos.x + i, o.maskPos.y + j, o.outside);
  }
  uint32_t weight(uint32_t col, int32_t i, int32_t j, bool uniform) const {
    const bool masked = o.mask || o.flatMask;
    const uint32_t S = col >> 24;
    const auto toned = [&](uint32_t w) {
      return o.tone ? mulW(w, o.tone->getValue(o.patPos.x + i, o.patPos.y + j, o.toneLevel)) : w;
    };
    if (o.blend) {
      const uint32_t w = toned(o.W);
      return masked ? mulW(w, maskAt(i, j)) : w;
    }
    if (flatSrc || (tiledDst && !uniform)) {
      const uint32_t w = masked ? mulW(o.W, maskAt(i, j)) : o.W;
      return mulW(toned(w), S);
    }
    const uint32_t w = uniform ? toned(mulW(o.W, S)) : mulW(toned(o.W), S);
    return masked ? mulW(w, maskAt(i, j)) : w;
  }
  void put(sBGRA* d, uint32_t col, uint32_t w) const {
    if (o.dither)
      o.dither->put(d, col, uint8_t(w));
    else if (w && o.fnWith)
      o.fnWith(o.self, d, col, uint8_t(w));
    else if (w)
      o.fn(d, col, uint8_t(w));
  }
  bool plain() const { return !o.mask && !o.flatMask && !o.tone && !o.dither && !o.fnWith; }
};

// Clips box and dpos against both images, keeping the shift so masks and tones stay in register.
bool clipBoth(const sSize& dstSize, const sSize& srcSize, sBox& box, TPoint& dpos, TPoint& shift) {
  const sBox b0 = box;
  if (!clipBltArea(dstSize, srcSize, dpos, box)) return false;
  shift = {box.x - b0.x, box.y - b0.y};
  return true;
}

// Kernels whose result depends on the source pixel's alpha only through the weight they
// are handed: the normal blt (a lerp of the colours) and the normal mix (the colours and
// the weight as the new coverage). For these a pixel laid at weight w gives the bytes of
// the same colour with alpha w laid at full opacity, which is what the packed row computes.
bool alphaOnlyByWeight(fptrPixelPut4core fn) { return fn == bltSTD || fn == mixSTD; }

// The n values of a flat mask from (x, y) on, outside it the value given.
void flatMaskRun(const TChannel& m, int32_t x, int32_t y, int32_t n, uint8_t outside, uint8_t* out) {
  if (y < 0 || y >= m.height() || x >= m.width() || int64_t(x) + n <= 0) {
    std::memset(out, outside, size_t(n));
    return;
  }
  const int32_t a = std::clamp(-x, 0, n), b = std::clamp(m.width() - x, a, n);
  std::memset(out, outside, size_t(a));
  std::memcpy(out + a, m.byteAt(x + a, y), size_t(b - a));
  std::memset(out + b, outside, size_t(n - b));
}

template <class Runs>
bool toFlat(TMTC& dst, const sSize& srcSize, sBox box, TPoint dpos, const SCompOpts& o, bool flatSrc, Runs runs) {
  if (!dst.isEnable() || (!o.fn && !o.fnWith)) return false;
  TPoint shift;
  if (!clipBoth(dst.size(), srcSize, box, dpos, shift)) return false;
  if (o.W == 0 && !o.dither) return true;
  const SWeigher wg{o, flatSrc, false};
  const int32_t ox = box.x - shift.x, oy = box.y - shift.y;  // the unclipped corner
  const int32_t ddx = dpos.x - box.x, ddy = dpos.y - box.y;
  const bool plain = wg.plain();
  // One weight for the whole run and the plain blt weighting: the packed row of the kernel
  // gives the bytes of the per-pixel loop (its kernels leave a pixel alone at weight 0).
  const fptrBlendRow row = plain && !o.blend ? findBlendRow(o.fn) : nullptr;
  // A flat mask alone, the blt weighting and such a kernel: each pixel's weight, formed as
  // the per-pixel loop forms it, becomes the alpha of a copy of the run, which the packed
  // row then lays at full opacity (it weighs a pixel by opacity x alpha / 255, exactly the
  // alpha at 255).
  const fptrBlendRow maskedRow = o.flatMask && !o.mask && !o.tone && !o.dither && !o.blend &&
                                         alphaOnlyByWeight(o.fn)
                                     ? findBlendRow(o.fn)
                                     : nullptr;
  // A band of 64 whole target rows that reads as one colour (a large picture's rows not
  // drawn on, told without making their pages): a one-colour run that would leave that
  // colour as it is is not even read. A run's pixels are written by no other run of
  // this composite, so what the band held when looked at still holds for them.
  struct {
    int32_t y0 = 0, y1 = 0;
    bool uniform = false;
    uint32_t value = 0, laid = 0;
    bool laidKnown = false, keeps = false;
  } band;
  const auto leavesAsIs = [&](int32_t dy, uint32_t uni) {
    if (dy < band.y0 || dy >= band.y1) {
      band.y0 = dy & ~63;
      band.y1 = std::min(band.y0 + 64, dst.height());
      band.uniform = dst.rowsValue(band.y0, band.value) &&
                     dst.rowsEvery(band.y0, band.y1, 0xFFFFFFFFu, band.value);
      band.laidKnown = false;
    }
    if (!band.uniform) return false;
    if (!band.laidKnown || band.laid != uni) {
      constexpr int32_t kProbe = 64;
      sBGRA fill[kProbe], out[kProbe];
      std::fill_n(fill, kProbe, sBGRA::fromU32(uni));
      std::fill_n(out, kProbe, sBGRA::fromU32(band.value));
      row(out, fill, kProbe, uint8_t(o.W));
      band.keeps = std::all_of(out, out + kProbe, [&](const sBGRA& c) { return c.u32() == band.value; });
      band.laid = uni;
      band.laidKnown = true;
    }
    return band.keeps;
  };
  struct {
    bool made;
    uint32_t under, over, result;
  } lastOne{false, 0, 0, 0};  // the last one-colour run's result, for the runs beside it
  runs(box, [&](int32_t x, int32_t y, int32_t n, const sBGRA* px, uint32_t uni) {
    sBGRA* d = dst.pixel(x + ddx, y + ddy);
    if (maskedRow) {
      constexpr int32_t kChunk = 256;
      uint8_t mv[kChunk];
      sBGRA laid[kChunk];
      for (int32_t k0 = 0; k0 < n; k0 += kChunk) {
        const int32_t m = std::min(kChunk, n - k0);
        flatMaskRun(*o.flatMask, o.maskPos.x + x + k0 - ox, o.maskPos.y + y - oy, m, o.outside, mv);
        for (int32_t k = 0; k < m; ++k) {
          const uint32_t col = px ? px[k0 + k].u32() : uni;
          const uint32_t w = flatSrc ? mulW(mulW(o.W, mv[k]), col >> 24) : mulW(mulW(o.W, col >> 24), mv[k]);
          laid[k] = sBGRA::fromU32((col & 0x00FFFFFFu) | w << 24);
        }
        maskedRow(d + k0, laid, size_t(m), 255);
      }
      return;
    }
    if (row) {
      if (px) {
        row(d, px, size_t(n), uint8_t(o.W));
      } else if (mulW(o.W, uni >> 24) && !leavesAsIs(y + ddy, uni)) {
        // One colour laid over a run of one colour (the canvas under a plain paper) gives
        // one colour: worked out on a single pixel, written only when it differs. (A run
        // equals itself moved by one pixel exactly when all its pixels are alike.)
        if (std::memcmp(d, d + 1, size_t(n - 1) * sizeof(sBGRA)) == 0) {
          if (!lastOne.made || lastOne.under != d[0].u32() || lastOne.over != uni) {
            sBGRA one = d[0];
            const sBGRA src = sBGRA::fromU32(uni);
            row(&one, &src, 1, uint8_t(o.W));
            lastOne = {true, d[0].u32(), uni, one.u32()};
          }
          if (lastOne.result != lastOne.under) std::fill_n(d, n, sBGRA::fromU32(lastOne.result));
          return;
        }
        // An uncommitted block's colour is laid on a copy, and only what it changed is
        // written back: over pixels that already read as the result (one colour laid on
        // the same colour) the pages of the picture stay as they are, unwritten.
        constexpr int32_t kChunk = 64;
        sBGRA fill[kChunk], out[kChunk];
        std::fill_n(fill, kChunk, sBGRA::fromU32(uni));
        for (int32_t k = 0; k < n; k += kChunk) {
          const size_t m = size_t(std::min(kChunk, n - k));
          std::memcpy(out, d + k, m * sizeof(sBGRA));
          row(out, fill, m, uint8_t(o.W));
          if (std::memcmp(out, d + k, m * sizeof(sBGRA)) != 0) std::memcpy(d + k, out, m * sizeof(sBGRA));
        }
      }
      return;
    }
    if (plain && !o.blend) {
      if (px) {
        for (int32_t k = 0; k < n; ++k) {
          const uint32_t w = mulW(o.W, px[k].A);
          if (w) o.fn(d + k, px[k].u32(), uint8_t(w));
        }
      } else {
        const uint32_t w = mulW(o.W, uni >> 24);
        if (w)
          for (int32_t k = 0; k < n; ++k) o.fn(d + k, uni, uint8_t(w));
      }
      return;
    }
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t col = px ? px[k].u32() : uni;
      wg.put(d + k, col, wg.weight(col, x + k - ox, y - oy, !px));
    }
  });
  return true;
}

template <class Runs>
bool toTiled(CBlockVMTC& dst, const sSize& srcSize, sBox box, TPoint dpos, const SCompOpts& o, bool flatSrc,
             Runs runs) {
  if (!dst.isEnable() || (!o.fn && !o.fnWith)) return false;
  TPoint shift;
  if (!clipBoth({dst.Width(), dst.Height()}, srcSize, box, dpos, shift)) return false;
  if (o.W == 0 && !o.dither) return true;
  const SWeigher wg{o, flatSrc, true};
  const int32_t ox = box.x - shift.x, oy = box.y - shift.y;
  const int32_t ddx = dpos.x - box.x, ddy = dpos.y - box.y;
  bool ok = true;
  runs(box, [&](int32_t x, int32_t y, int32_t n, const sBGRA* px, uint32_t uni) {
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t col = px ? px[k].u32() : uni;
      const uint32_t w = wg.weight(col, x + k - ox, y - oy, !px);
      if (!w && !o.dither) continue;
      sBGRA* d = dst.seekPixelNC(x + k + ddx, y + ddy);
      if (!d) {
        ok = false;
        continue;
      }
      wg.put(d, col, w);
    }
  });
  return ok;
}

}  // namespace

bool compositeTiledToFlat(TMTC& dst, CBlockVMTC& src, sBox box, TPoint dpos, const SCompOpts& o) {
  if (!src.isEnable()) return false;
  return toFlat(dst, {src.Width(), src.Height()}, box, dpos, o, false,
                [&](const sBox& b, auto fn) { forTiledRuns(src, b, fn, o.dither != nullptr); });
}

bool compositeFlatToFlat(TMTC& dst, const TMTC& src, sBox box, TPoint dpos, const SCompOpts& o) {
  if (!src.isEnable()) return false;
  return toFlat(dst, src.size(), box, dpos, o, true, [&](const sBox& b, auto fn) { forFlatRuns(src, b, fn); });
}

bool compositeTiledToTiled(CBlockVMTC& dst, CBlockVMTC& src, sBox box, TPoint dpos, const SCompOpts& o) {
  if (!src.isEnable()) return false;
  return toTiled(dst, {src.Width(), src.Height()}, box, dpos, o, false,
                 [&](const sBox& b, auto fn) { forTiledRuns(src, b, fn, o.dither != nullptr); });
}

bool compositeFlatToTiled(CBlockVMTC& dst, const TMTC& src, sBox box, TPoint dpos, const SCompOpts& o) {
  if (!src.isEnable()) return false;
  return toTiled(dst, src.size(), box, dpos, o, true, [&](const sBox& b, auto fn) { forFlatRuns(src, b, fn); });
}

}  // namespace zv
