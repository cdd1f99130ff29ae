/*
 * Holds one selection mask as a chain of five tiled byte images, finest first, and keeps the
 * coarser ones derived from it. The builders share one path: allocate the chain, fill level 0,
 * shrink it, then reduce level by level. Whoever writes to level 0 directly or swaps it must run
 * updateMipmap afterwards, because the level queries and the preview read the coarser images.
 * FMaskTC is a plain alias of the first element and has to be set again whenever that element
 * changes. Shifts by the view offset are done in 64 bits, so offsets near the 32-bit limits do not
 * wrap.
 */
#include "pixels/mask2.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <vector>

#include "pixels/ColorMath.h"
#include "pixels/vchMask.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

const char* const kCreateMaskFailedText = "CMaskData::createMask: exception!";

namespace {

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
// Block side of level 0. It halves along with the image (64, 32, 16, 8, 4), so block (i, j) covers
// the same part of the picture at each level; updateMipmap pairs blocks by that number.
constexpr int32_t kLevel0Unit = 64;

// Not saved: restored masks get theirs through _setUniqueID.
std::atomic<int32_t> g_maskIDCounter{0};
// fetch_add returns the value before the addition, so the first identifier is 1.
int32_t nextUniqueID() {
  return g_maskIDCounter.fetch_add(1) + 1;
}

inline int32_t sat32(int64_t v) {
  return int32_t(std::clamp(v, kMin32, kMax32));
}

}  // namespace

// An empty rectangle gets no special treatment: {0, 0, 0, 0} joined with {10, 10, 20, 20} gives
// {0, 0, 20, 20}.
SRect64 unionRect64(const SRect64& a, const SRect64& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// On failure p keeps its former value, so the result must be tested before p is used.
bool toPos32(int64_t x, int64_t y, TPoint& p) {
  if (x < kMin32 || x > kMax32 || y < kMin32 || y > kMax32) return false;
  p = {int32_t(x), int32_t(y)};
  return true;
}

// ---------------------------------------------------------------- life

CMaskData::CMaskData(int32_t idx) : FIndex(idx), FUniqueID(nextUniqueID()) {}

// A failed createMask does not make the constructor fail: the object is then an empty slot, so
// callers test hasMask after building one.
CMaskData::CMaskData(int32_t idx, int32_t w, int32_t h) : FIndex(idx), FUniqueID(nextUniqueID()) {
  createMask(w, h);
}

// Index, title and view offset are carried over even when the image cannot be copied; the result
// is then an empty slot, which duplicateMask detects by comparing hasMask of both.
CMaskData::CMaskData(CMaskData& src)
    : FIndex(src.FIndex), FUniqueID(nextUniqueID()), FTitle(src.FTitle), FViewPos(src.FViewPos) {
  if (src.hasMask()) {
    bool ok = src.FMasks.size() == size_t(kMaskLevelCount);
    for (size_t k = 0; ok && k < src.FMasks.size(); ++k) {
      CBlockVCH& s = *src.FMasks[k];
      auto lv = std::unique_ptr<CBlockVCH>(new (std::nothrow)
                                               CBlockVCH(s.Width(), s.Height(), s.BlockUnitSize(), 0));
      ok = lv && lv->isEnable();
      if (ok) {
        ok = lv->copyArea(s, 0, 0, false);
        // Pushed before ok is looked at again: the failure branch below frees the partial chain as
        // a whole.
        FMasks.push_back(std::move(lv));
      }
    }
    if (ok) {
      FMaskTC = FMasks[0].get();
    } else {
      freeLevels();
      notice().showWarning(shownText(kCreateMaskFailedText));
    }
  }
  // The preview is copied at its size.
  if (FPreviewTC.Resize(src.FPreviewTC.width(), src.FPreviewTC.height())) {
    sPos p{0, 0};
    sBox b{0, 0, src.FPreviewTC.width(), src.FPreviewTC.height()};
    FPreviewTC.copyArea(src.FPreviewTC, p, b);
  }
}

CMaskData::~CMaskData() {
  freeLevels();
}

void CMaskData::freeLevels() {
  FMaskTC = nullptr;
  FMasks.clear();
}

// The old levels go first, so a failure or a bad size leaves an empty slot and not the previous
// mask. A 100 x 50 mask gets levels of 100 x 50, 50 x 25, 25 x 13, 13 x 7 and 7 x 4.
bool CMaskData::createMask(int32_t w, int32_t h) {
  freeLevels();
  if (w <= 0 || h <= 0) return false;
  try {
    int32_t lw = w, lh = h, unit = kLevel0Unit;
    for (int32_t k = 0; k < kMaskLevelCount; ++k) {
      auto lv = std::make_unique<CBlockVCH>(lw, lh, unit, 0);
      if (!lv->isEnable()) throw std::bad_alloc();
      FMasks.push_back(std::move(lv));
      // Rounding up keeps the last odd column and stops at 1, never 0. The sum is 64-bit because
      // 2^31 - 1 plus 1 would overflow an int.
      lw = int32_t((int64_t(lw) + 1) / 2);
      lh = int32_t((int64_t(lh) + 1) / 2);
      unit /= 2;
    }
    FMaskTC = FMasks[0].get();
  } catch (...) {
    freeLevels();
    notice().showWarning(shownText(kCreateMaskFailedText));
  }
  return hasMask();
}

// Shared path of the builders. fill runs only once all levels exist, and it sees level 0 as
// uniform 0. The levels are reduced last, from the blocks as shrinkMemory leaves them.
template <class F>
bool CMaskData::buildFrom(int32_t w, int32_t h, F fill) {
  if (!createMask(w, h)) return false;
  fill(*FMaskTC);
  FMaskTC->shrinkMemory();
  updateMipmap();
  return true;
}

bool CMaskData::createMaskFromValue(CBlockVMTC& src, bool inv) {
  return buildFrom(src.Width(), src.Height(), [&](CBlockVCH& m) { m.makeFromValue(src, inv); });
}

bool CMaskData::createMaskFromValue(const TMTC& src, bool inv) {
  return buildFrom(src.width(), src.height(), [&](CBlockVCH& m) { m.makeFromValue(src, sPos{0, 0}, inv); });
}

bool CMaskData::createMaskFromLayerTransparency(CBlockVMTC& src) {
  return buildFrom(src.Width(), src.Height(), [&](CBlockVCH& m) { m.makeFromMask(src); });
}

bool CMaskData::createMaskFromLayerTransparency(const TMTC& src) {
  return buildFrom(src.width(), src.height(), [&](CBlockVCH& m) { m.makeFromMask(src, sPos{0, 0}); });
}

bool CMaskData::createMaskFromValueBefore5507(CBlockVMTC& src, bool inv) {
  return createMaskFromValue(src, inv);
}

// The mask keeps the picture's own size, so a pos other than (0, 0) shifts the picture within it;
// the current form is the same call with (0, 0).
bool CMaskData::createMaskFromValueBefore5507(const TMTC& src, sPos pos, bool inv) {
  return buildFrom(src.width(), src.height(), [&](CBlockVCH& m) { m.makeFromValue(src, pos, inv); });
}

bool CMaskData::createMaskFromLayerTransparencyBefore5507(CBlockVMTC& src) {
  return createMaskFromLayerTransparency(src);
}

bool CMaskData::createMaskFromLayerTransparencyBefore5507(const TMTC& src, sPos pos) {
  return buildFrom(src.width(), src.height(), [&](CBlockVCH& m) { m.makeFromMask(src, pos); });
}

// ---------------------------------------------------------------- queries

CBlockVCH* CMaskData::getMaskImage(int32_t AIndex) const {
  if (AIndex < 0 || size_t(AIndex) >= FMasks.size()) return nullptr;
  return FMasks[size_t(AIndex)].get();
}

// With a view offset of (10, -5) a 100 x 50 image covers {-10, 5, 90, 55}. Without an image the
// result is an empty rectangle at minus the offset.
SRect64 CMaskData::getMaskRect64() const {
  const int64_t w = FMaskTC ? FMaskTC->Width() : 0, h = FMaskTC ? FMaskTC->Height() : 0;
  return {-int64_t(FViewPos.x), -int64_t(FViewPos.y), w - FViewPos.x, h - FViewPos.y};
}

void CMaskData::getMaskRect(sRect& r) const {
  const SRect64 a = getMaskRect64();
  r = {sat32(a.x0), sat32(a.y0), sat32(a.x1), sat32(a.y1)};
}

bool CMaskData::getMaskEnbRect(sRect& r) const {
  sRect f;
  if (!hasMask() || !FMaskTC->findRect(f)) return false;
  r = {sat32(int64_t(f.x0) - FViewPos.x), sat32(int64_t(f.y0) - FViewPos.y),
       sat32(int64_t(f.x1) - FViewPos.x), sat32(int64_t(f.y1) - FViewPos.y)};
  return true;
}

// -1 tells a point outside the image from an unselected one, which gives 0. The overload with a
// level does not make that difference.
int32_t CMaskData::getMaskValue(int32_t x, int32_t y) const {
  if (!FMaskTC) return -1;
  const int64_t mx = int64_t(x) + FViewPos.x, my = int64_t(y) + FViewPos.y;
  if (mx < 0 || my < 0 || mx >= FMaskTC->Width() || my >= FMaskTC->Height()) return -1;
  return int32_t(FMaskTC->getColor(int32_t(mx), int32_t(my)));
}

int32_t CMaskData::getMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const {
  CBlockVCH* lv = hasMask() ? getMaskImage(AIndex) : nullptr;
  if (!lv) return 0;
  const int64_t mx = int64_t(AX) + getViewX(AIndex), my = int64_t(AY) + getViewY(AIndex);
  if (mx < 0 || my < 0 || mx >= lv->Width() || my >= lv->Height()) return 0;
  return int32_t(lv->getColor(int32_t(mx), int32_t(my)));
}

namespace {

// Rounds away from zero by adding d - 1 towards the sign before the truncating division: at level
// 2 (d = 4) 5 becomes 8 / 4 = 2, -5 becomes -2, and 4 stays exactly 1. Levels outside 0 .. 4 are
// clamped, not refused.
int32_t viewAtLevel(int32_t v, int32_t AIndex) {
  const int32_t L = std::clamp(AIndex, 0, kMaskLevelCount - 1);
  const int64_t d = int64_t(1) << L;
  return int32_t(v >= 0 ? (int64_t(v) + d - 1) / d : (int64_t(v) - d + 1) / d);
}

}  // namespace

int32_t CMaskData::getViewX(int32_t AIndex) const {
  return viewAtLevel(FViewPos.x, AIndex);
}

int32_t CMaskData::getViewY(int32_t AIndex) const {
  return viewAtLevel(FViewPos.y, AIndex);
}

uint8_t CMaskData::effectMask(int32_t x, int32_t y, uint8_t a) const {
  if (!FMaskTC || !isInsideSize(x, y, FMaskTC->Width(), FMaskTC->Height())) return 0;
  return effectMaskNC(x, y, a);
}

// Has no checks: an image must exist and (x, y) must lie in it. A mask value of 255 returns a
// unchanged, and 128 on 128 gives 64.
uint8_t CMaskData::effectMaskNC(int32_t x, int32_t y, uint8_t a) const {
  return uint8_t(div255(uint32_t(a) * (FMaskTC->getColor(x, y) & 0xFF)));
}

// ---------------------------------------------------------------- changing

bool CMaskData::copyTo(CBlockVMTC& img, const sRect& ASrcRect) {
  img.setAlphaAll(0);
  if (!hasMask()) return true;
  // Mask pixel p lies at document p - FViewPos, layer pixel q at document q + origin.
  TPoint dpos;
  // dpos is where mask pixel (0, 0) falls in the layer: a view offset of 10 and a layer origin of
  // 20 give -30, so mask pixel 30 lands on layer pixel 0. A false from here on comes with the
  // alpha already cleared.
  if (!toPos32(-int64_t(FViewPos.x) - ASrcRect.x0, -int64_t(FViewPos.y) - ASrcRect.y0, dpos)) return false;
  sBox box{0, 0, FMaskTC->Width(), FMaskTC->Height()};
  if (!clipBltArea(sSize{img.Width(), img.Height()}, sSize{FMaskTC->Width(), FMaskTC->Height()}, dpos, box))
    return false;
  std::vector<uint8_t> row(size_t(box.w));
  for (int32_t j = 0; j < box.h; ++j) {
    FMaskTC->readSpan(box.x, box.y + j, box.w, row.data());
    img.copyLine(dpos.x, dpos.y + j, ctAlpha, row.data(), box.w);
  }
  return true;
}

// Null comes back both for a null sel, which changes nothing, and when there was no old level 0.
// The coarser levels follow the new size, so a differently sized selection may be put in.
std::unique_ptr<CBlockVCH> CMaskData::Replace(std::unique_ptr<CBlockVCH> sel) {
  if (!sel) return nullptr;
  std::unique_ptr<CBlockVCH> old;
  if (FMasks.empty()) {
    FMasks.push_back(std::move(sel));
  } else {
    old = std::move(FMasks[0]);
    FMasks[0] = std::move(sel);
  }
  FMaskTC = FMasks[0].get();
  int32_t unit = kLevel0Unit;
  for (int32_t k = 1; k < kMaskLevelCount; ++k) {
    unit /= 2;
    const CBlockVCH& up = *FMasks[size_t(k - 1)];
    const int32_t w = int32_t((int64_t(up.Width()) + 1) / 2), h = int32_t((int64_t(up.Height()) + 1) / 2);
    if (size_t(k) < FMasks.size())
      FMasks[size_t(k)]->Resize(w, h);
    else
      FMasks.push_back(std::make_unique<CBlockVCH>(w, h, unit, 0));
  }
  return old;
}

// True means that the chain was complete, not that memory was found for each block: a block that
// cannot be committed is skipped. Callers that must know compare the shortfall count.
bool CMaskData::updateMipmap() {
  if (!hasMask() || FMasks.size() != size_t(kMaskLevelCount)) return false;
  // Goes from fine to coarse, since each level is the source of the next.
  for (size_t k = 1; k < FMasks.size(); ++k) {
    CBlockVCH& up = *FMasks[k - 1];
    CBlockVCH& lv = *FMasks[k];
    // A level of one value everywhere makes the next one of that value, without handing
    // either table out: an empty or uniform mask then costs no table pages, however large.
    if (up.isUntouched() && !up.hasUntouchedEdge() && lv.setUntouchedColor(up.untouchedColor())) continue;
    const sSize grid = up.RepeatSize();
    for (int32_t j = 0; j < grid.y; ++j)
      for (int32_t i = 0; i < grid.x; ++i) {
        const SBlockPack* s = up.seekBlockBP(i, j, false);
        psBlockPack d = lv.seekBlockBP(i, j, false);
        if (!s || !d) continue;
        if (s->committed()) {
          if (lv.commitBlock(d)) reduceBlock8(lv, d, up, s);
        } else {
          // A uniform block reduces to the same value, so the coarser block gives up its pixels
          // and holds just that value.
          lv.decommitBlock(d);
          d->bgCol = s->bgCol;
        }
      }
  }
  return true;
}

bool CMaskData::invertKeepingLevels(SKeptLevels& kept) {
  if (!hasMask() || FMasks.size() != size_t(kMaskLevelCount)) return false;
  // Several steps below report lack of memory only through this counter, so it is compared after
  // the copy and again after the inversion.
  const uint64_t shortBefore = memoryShortfalls();
  // Every level is copied as it is held (the bytes past the image edge, uniform blocks and
  // a store never written included): the inversion of the copy then builds the very bytes
  // the inversion in place would, and the levels it leaves go back untouched.
  SKeptLevels work;
  try {
    for (const auto& level : FMasks) {
      CBlockVCH& s = *level;
      auto lv = std::make_unique<CBlockVCH>(s.Width(), s.Height(), s.BlockUnitSize(), 0);
      if (!lv->isEnable()) return false;
      if (s.isUntouched()) {
        if (!lv->setUntouchedColor(s.untouchedColor())) return false;
      } else if (!lv->simpleCopy(&s) || !lv->hasBlockTable()) {
        return false;
      }
      work.push_back(std::move(lv));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (memoryShortfalls() != shortBefore) return false;
  work[0]->FilterXor(255);
  work[0]->shrinkMemory();
  // After the swap work holds the former levels, which kept takes over. This has to precede
  // updateMipmap, which reduces the chain in FMasks.
  FMasks.swap(work);
  FMaskTC = FMasks[0].get();
  kept = std::move(work);
  updateMipmap();
  if (memoryShortfalls() != shortBefore) {
    putBackInverted(kept);
    return false;
  }
  return true;
}

// An empty kept, or one of another length, changes nothing. After the swap kept holds the inverted
// levels, and clearing it frees them.
void CMaskData::putBackInverted(SKeptLevels& kept) {
  if (kept.size() != FMasks.size()) return;
  FMasks.swap(kept);
  FMaskTC = FMasks[0].get();
  kept.clear();
}

void CMaskData::keepInverted(SKeptLevels& kept) {
  kept.clear();
}

// ---------------------------------------------------------------- preview

bool CMaskData::makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h) {
  // The longer paper side gets its full limit and the other follows in proportion: 4000 x 3000
  // paper with limits of 100 x 100 gives 100 x 75, and 3000 x 4000 gives 75 x 100.
  if (pw <= 0 || ph <= 0) return false;
  int64_t W, H;
  if (ph < pw) {
    W = w;
    H = int64_t(ph) * w / pw;
  } else {
    H = h;
    W = int64_t(pw) * h / ph;
  }
  // Very narrow paper would round down to 0: 10000 x 10 at a width of 64 gives a height of 0,
  // raised to 1.
  W = std::clamp<int64_t>(W, 1, kMax32);
  H = std::clamp<int64_t>(H, 1, kMax32);
  if (FPreviewTC.width() != W || FPreviewTC.height() != H) {
    if (!FPreviewTC.Resize(int32_t(W), int32_t(H))) return false;
    FPreviewTC.fillAll(0);
  }
  updatePreview(pw, ph);
  return true;
}

// Starts from the coarsest level still wider than the preview, so less has to be scaled. For a
// mask 1000 wide and a preview of 100 the levels are 500, 250, 125 and 63, so level 3 is taken.
// The paper size is halved in step, to stay in that level's pixels.
void CMaskData::updatePreview(int32_t pw, int32_t ph) {
  if (!hasMask() || FMasks.size() != size_t(kMaskLevelCount)) return;
  int32_t L = 0;
  while (L < kMaskLevelCount - 1 && FMasks[size_t(L + 1)]->Width() > FPreviewTC.width()) {
    ++L;
    pw = int32_t((int64_t(pw) + 1) / 2);
    ph = int32_t((int64_t(ph) + 1) / 2);
  }
  FMasks[size_t(L)]->FilterSmallenPart(FPreviewTC, 0, 0, FPreviewTC.width(), FPreviewTC.height(), getViewX(L),
                                       getViewY(L), pw, ph, 0);
}

}  // namespace zv
