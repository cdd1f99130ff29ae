#include "document/undo/undoLayerPixels.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "document/layers/Layer.h"
#include "pixels/vclUtil.h"
#include "pixels/vtcReduce.h"

namespace zv {

std::vector<CBlockVMTC*> undoImageLevels(IUndoLayer& layer) {
  std::vector<CBlockVMTC*> v;
  for (int32_t i = 0; i < kUndoLevelCount; ++i)
    if (CBlockVMTC* l = layer.undoImage(i))
      v.push_back(l);
    else
      break;
  return v;
}

std::vector<CBlockVCH*> undoMaskLevels(IUndoLayer& layer) {
  std::vector<CBlockVCH*> v;
  if (!layer.undoHasMask()) return v;
  for (int32_t i = 0; i < kUndoLevelCount; ++i)
    if (CBlockVCH* l = layer.undoMaskLevel(i))
      v.push_back(l);
    else
      break;
  return v;
}

// ---------------------------------------------------------------- the block exchange

namespace {

constexpr int32_t kImageUnit = 32;
constexpr int32_t kMaskUnit = 64;

template <class Store>
std::unique_ptr<Store> newLevel(int32_t w, int32_t h, int32_t unit) {
  std::unique_ptr<Store> l;
  if constexpr (std::is_same_v<Store, CBlockVCH>)
    l = std::make_unique<Store>(w, h, unit, 0);
  else
    l = std::make_unique<Store>(w, h, unit);
  if (!l->isEnable()) throw std::bad_alloc();
  return l;
}

template <class Store>
std::unique_ptr<Store> copyLevel(Store& src) {
  std::unique_ptr<Store> dst;
  if constexpr (std::is_same_v<Store, CBlockVCH>)
    dst = std::make_unique<Store>(src.Width(), src.Height(), src.BlockUnitSize(), src.BgAlpha());
  else
    dst = std::make_unique<Store>(src.Width(), src.Height(), src.BlockUnitSize());
  if (!dst->isEnable() || !dst->simpleCopy(&src)) throw std::bad_alloc();
  return dst;
}

// Hands fn(live level, held level, at, box) each level both have, the box and the place
// halved from level to level; the result of level 0, or false when a level's was.
template <class Store, class F>
bool forLevels(std::vector<std::unique_ptr<Store>>& mine, std::span<Store* const> live, TPoint pos,
               bool needAll, F fn) {
  if (mine.empty() || !mine[0]) return false;
  sBox box{0, 0, mine[0]->Width(), mine[0]->Height()};
  // Whole blocks, so that the halved boxes still reach a reduced level's last column and
  // row (a level is the image's size halved upward).
  mine[0]->convToBlockBound(&box);
  bool ok = false;
  for (size_t i = 0; i < live.size() && i < mine.size(); ++i) {
    if (!live[i] || !mine[i]) break;
    const bool done = fn(*live[i], *mine[i], sPos{pos.x, pos.y}, box);
    if (i == 0) ok = done;
    if (needAll && !done) return false;
    box = {0, 0, box.w / 2, box.h / 2};
    pos = {pos.x / 2, pos.y / 2};
  }
  return ok;
}

}  // namespace

template <class Store>
void SLevelBlocks<Store>::makeFor(sBox& box, int32_t unit) {
  alignBoxToUnit(&box, unit, unit - 1);
  pos = {box.x, box.y};
  levels.clear();
  int32_t w = box.w, h = box.h;
  for (int32_t i = 0, b = unit; i < kUndoLevelCount; ++i, w /= 2, h /= 2, b /= 2)
    levels.push_back(newLevel<Store>(w, h, b));
}

template <class Store>
bool SLevelBlocks<Store>::copyFrom(std::span<Store* const> live, sBox box) {
  if (live.empty() || !live[0]) return false;
  live[0]->convToBlockBound(&box);
  for (size_t i = 0; i < live.size() && i < levels.size(); ++i) {
    if (!live[i] || !levels[i]) break;
    sPos at{0, 0};
    sBox b = box;
    // A box that misses the level copies nothing and is no failure; a copy that fails
    // where there was something to copy is a block that could not commit.
    sPos probeAt = at;
    sBox probe = b;
    const bool something = clipBltArea(sSize{levels[i]->Width(), levels[i]->Height()},
                                       sSize{live[i]->Width(), live[i]->Height()}, probeAt, probe);
    if (!levels[i]->simpleCopy(live[i], &at, &b) && something) return false;
    box = {box.x / 2, box.y / 2, box.w / 2, box.h / 2};
  }
  return true;
}

template <class Store>
bool SLevelBlocks<Store>::ready(std::span<Store* const> live) {
  return forLevels(levels, live, pos, true,
                   [](Store& l, Store& m, sPos at, sBox b) { return l.ReserveSwap(&m, at, b); });
}

template <class Store>
void SLevelBlocks<Store>::trade(std::span<Store* const> live) {
  // Readied, the exchange cannot fail: false only for a box that misses the layer, with
  // nothing to trade.
  forLevels(levels, live, pos, false,
            [](Store& l, Store& m, sPos at, sBox b) { return l.SwapImage(&m, &at, &b); });
}

template <class Store>
void SLevelBlocks<Store>::exchange(std::span<Store* const> live) {
  // Room for every block the exchange moves before anything changes: short of it the
  // record stays where it is, to be tried again.
  if (!ready(live)) throw std::bad_alloc();
  trade(live);
}

template <class Store>
sBox SLevelBlocks<Store>::box() const {
  const Store* l = levels.empty() ? nullptr : levels[0].get();
  return {pos.x, pos.y, l ? l->Width() : 0, l ? l->Height() : 0};
}

template <class Store>
uint64_t SLevelBlocks<Store>::bytes() const {
  uint64_t n = 0;
  for (const auto& l : levels) n += l->getImageDataBytes();
  return n;
}

template <class Store>
SLevelBlocks<Store> SLevelBlocks<Store>::copy() const {
  SLevelBlocks c;
  c.pos = pos;
  c.levels.reserve(levels.size());
  for (const auto& l : levels) c.levels.push_back(copyLevel(*l));
  return c;
}

template struct SLevelBlocks<CBlockVMTC>;
template struct SLevelBlocks<CBlockVCH>;

// ---------------------------------------------------------------- image

std::unique_ptr<SLayerImageUndo> SLayerImageUndo::copyOf(VMTCLevels live, sBox& box) {
  auto u = std::make_unique<SLayerImageUndo>();
  u->blocks.makeFor(box, kImageUnit);
  // A record missing some of its blocks would put wrong pixels back on undo.
  if (!u->blocks.copyFrom(live, box)) throw std::bad_alloc();
  return u;
}

std::unique_ptr<SLayerImageUndo> SLayerImageUndo::takeOver(
    std::unique_ptr<CBlockVMTC>& tc, std::vector<std::unique_ptr<CBlockVMTC>>* reduced) {
  static_assert(kUndoLevelCount == kLayerLevels);
  auto u = std::make_unique<SLayerImageUndo>();
  std::vector<std::unique_ptr<CBlockVMTC>>& levels = u->blocks.levels;
  levels.reserve(kUndoLevelCount);
  levels.emplace_back();  // tc's place: it stays the caller's until the levels are built
  const bool takeReduced =
      reduced && reduced->size() == size_t(kUndoLevelCount - 1) &&
      std::all_of(reduced->begin(), reduced->end(), [](const auto& r) { return r != nullptr; });
  if (takeReduced) {
    // Taken over, not copied: they are the caller's copies, made for this record.
    for (auto& r : *reduced) levels.push_back(std::move(r));
    reduced->clear();
  } else {
    // By the layer's own rule (edge blocks read no further than the image), so that an
    // undo puts back levels that a replay, which never undoes, ends with too.
    int32_t w = tc->Width(), h = tc->Height(), unit = tc->BlockUnitSize();
    for (int i = 1; i < kUndoLevelCount; ++i) {
      w = int32_t((int64_t(w) + 1) >> 1), h = int32_t((int64_t(h) + 1) >> 1), unit /= 2;
      levels.push_back(newLevel<CBlockVMTC>(w, h, unit));
    }
    levels[0].reset(tc.get());
    try {
      CLayerData::updateMipmapCaches(levels, sRect{0, 0, tc->Width(), tc->Height()}, true);
    } catch (...) {
      (void)levels[0].release();
      throw;
    }
    (void)levels[0].release();
  }
  levels[0] = std::move(tc);
  u->m_reducedTaken = takeReduced;
  return u;
}

std::unique_ptr<CBlockVMTC> SLayerImageUndo::giveBack(std::vector<std::unique_ptr<CBlockVMTC>>* reduced) {
  auto& levels = blocks.levels;
  std::unique_ptr<CBlockVMTC> tc = levels.empty() ? nullptr : std::move(levels[0]);
  if (m_reducedTaken && reduced && levels.size() > 1) {
    reduced->clear();
    for (size_t k = 1; k < levels.size(); ++k) reduced->push_back(std::move(levels[k]));
  }
  levels.clear();
  m_reducedTaken = false;
  return tc;
}

bool SLayerImageUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  blocks.exchange(undoImageLevels(*t.layer));
  t.layer->undoUpdatePreview();
  t.box = box();
  return true;
}

std::unique_ptr<IUndoUnit> SLayerImageUndo::clone() const {
  auto u = std::make_unique<SLayerImageUndo>();
  u->blocks = blocks.copy();
  return u;
}

// ---------------------------------------------------------------- mask

std::unique_ptr<SLayerMaskUndo> SLayerMaskUndo::copyOf(VCHLevels live, sBox& box) {
  auto u = std::make_unique<SLayerMaskUndo>();
  u->blocks.makeFor(box, kMaskUnit);
  if (!u->blocks.copyFrom(live, box)) throw std::bad_alloc();
  return u;
}

bool SLayerMaskUndo::exchange(SUndoUnitTarget& t) {
  if (!t.layer) return false;
  blocks.exchange(undoMaskLevels(*t.layer));
  t.layer->undoUpdateMaskPreview();
  t.box = box();
  return true;
}

// ---------------------------------------------------------------- alpha

SLayerAlphaUndo::~SLayerAlphaUndo() {
  freeByteImage(alpha);
}

std::unique_ptr<SLayerAlphaUndo> SLayerAlphaUndo::of(CBlockVMTC& img, sBox& box) {
  auto u = std::make_unique<SLayerAlphaUndo>();
  initByteImage(u->alpha);
  if (!alphaToByteImage(u->alpha, img, &box)) return nullptr;
  u->at = {box.x, box.y};
  return u;
}

bool SLayerAlphaUndo::exchange(SUndoUnitTarget& t) {
  CBlockVMTC* img = t.layer ? t.layer->undoImage(0) : nullptr;
  if (!img || !alpha.data) return false;
  // The alpha there now and memory for every block the held alpha goes into, both had
  // before the layer changes: short of either the layer is left as it was and the record
  // kept, to be tried again.
  SByteImage now;
  initByteImage(now);
  sBox capture = box();
  bool ready = false;
  try {
    ready = alphaToByteImage(now, *img, &capture) && holdByteImageBlocks(alpha, *img, at);
  } catch (const std::bad_alloc&) {
  }
  if (!ready) {
    freeByteImage(now);
    img->shrinkMemory(false);
    throw std::bad_alloc();
  }
  byteImageToAlpha(alpha, *img, at);
  t.box = box();
  std::swap(alpha, now);
  freeByteImage(now);
  at = {capture.x, capture.y};
  t.layer->undoUpdateMipmaps(&t.box);
  t.layer->undoUpdatePreview();
  return true;
}

uint64_t SLayerAlphaUndo::memSize() const {
  return alpha.data ? uint64_t(uint32_t(alpha.width)) * uint32_t(alpha.height) : 0;
}

}  // namespace zv
