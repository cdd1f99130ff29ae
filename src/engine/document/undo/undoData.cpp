#include "document/undo/undoData.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "document/layers/Layer.h"
#include "pixels/channelResample.h"
#include "pixels/vclUtil.h"
#include "pixels/vtcReduce.h"
#include "platform/DebugOut.h"
#include "rulers/rulerMngr.h"

namespace zv {

// ---------------------------------------------------------------- CUndoHeld

CUndoHeld& CUndoHeld::operator=(CUndoHeld&& o) noexcept {
  if (this != &o) {
    release();
    m_p = std::exchange(o.m_p, nullptr);
    m_type = std::exchange(o.m_type, nullptr);
    m_del = std::exchange(o.m_del, nullptr);
    m_size = std::exchange(o.m_size, nullptr);
  }
  return *this;
}

CUndoHeld CUndoHeld::block(void* p) {
  CUndoHeld h;
  h.m_p = p;
  h.m_type = &typeid(void);
  if (p) h.m_del = [](void* q, bool) { freeMem(q); };
  return h;
}

void CUndoHeld::release(bool deep) {
  void* p = m_p;
  Deleter del = m_del;
  detach();
  if (p && del) del(p, deep);
}

void* CUndoHeld::detach() {
  void* p = m_p;
  m_p = nullptr;
  m_type = nullptr;
  m_del = nullptr;
  m_size = nullptr;
  return p;
}

// ---------------------------------------------------------------- helpers

namespace {

constexpr int32_t kImageUnit = 32;
constexpr int32_t kMaskUnit = 64;

template <class Store, class... Extra>
std::unique_ptr<Store> copyLevel(Store& src, Extra... extra) {
  auto dst = std::make_unique<Store>(src.Width(), src.Height(), src.BlockUnitSize(), extra...);
  if (!dst->isEnable() || !dst->simpleCopy(&src)) throw std::bad_alloc();
  return dst;
}

// Copies the blocks of box (widened to blocks of the first source level) of every
// source level into the record's level of the same number, halving the box.
template <class Store>
bool copyLevels(std::vector<std::unique_ptr<Store>>& dst, std::span<Store* const> src, sBox box) {
  if (src.empty() || !src[0]) return false;
  src[0]->convToBlockBound(&box);
  for (size_t i = 0; i < src.size() && i < dst.size(); ++i) {
    if (!src[i] || !dst[i]) break;
    sPos at{0, 0};
    sBox b = box;
    // A box that misses the level copies nothing and is no failure; a copy that
    // fails where there was something to copy is a block that could not commit.
    sPos probeAt = at;
    sBox probe = b;
    const bool something = clipBltArea(sSize{dst[i]->Width(), dst[i]->Height()},
                                       sSize{src[i]->Width(), src[i]->Height()}, probeAt, probe);
    if (!dst[i]->simpleCopy(src[i], &at, &b) && something) return false;
    box = {box.x / 2, box.y / 2, box.w / 2, box.h / 2};
  }
  return true;
}

// Hands fn(live level, record level, at, box) each level both have, the box and the place
// halved from level to level; the result of level 0, or false when a level's was.
template <class Store, class F>
bool forSwapLevels(std::vector<std::unique_ptr<Store>>& mine, std::span<Store* const> live, TPoint pos,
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

template <class Store>
bool reserveLevels(std::vector<std::unique_ptr<Store>>& mine, std::span<Store* const> live, TPoint pos) {
  return forSwapLevels(mine, live, pos, true,
                       [](Store& l, Store& m, sPos at, sBox b) { return l.ReserveSwap(&m, at, b); });
}

template <class Store>
bool swapLevels(std::vector<std::unique_ptr<Store>>& mine, std::span<Store* const> live, TPoint pos) {
  return forSwapLevels(mine, live, pos, false,
                       [](Store& l, Store& m, sPos at, sBox b) { return l.SwapImage(&m, &at, &b); });
}

}  // namespace

// ---------------------------------------------------------------- construction

CUndoData::CUndoData(int32_t id) {
  layerID = id;
}

CUndoData::CUndoData(int32_t id, sBox* box, udCmdName cn, bool ACreateMask) {
  dataType = undoDataType(cn);
  cmdName = cn;
  layerID = id;
  const int32_t unit = ACreateMask ? kMaskUnit : kImageUnit;
  alignBoxToUnit(box, unit, unit - 1);
  setBox(*box);
  int32_t w = box->w, h = box->h;
  for (int32_t i = 0, b = unit; i < kUndoLevelCount; ++i, w /= 2, h /= 2, b /= 2) {
    if (ACreateMask) {
      maskMipmaps.push_back(std::make_unique<CBlockVCH>(w, h, b, 0));
      if (!maskMipmaps.back()->isEnable()) throw std::bad_alloc();
    } else {
      mipmaps.push_back(std::make_unique<CBlockVMTC>(w, h, b));
      if (!mipmaps.back()->isEnable()) throw std::bad_alloc();
    }
  }
  if (ACreateMask)
    layerMask = maskMipmaps[0].get();
  else
    image = mipmaps[0].get();
}

CUndoData::CUndoData(const CUndoData& src) {
  enable = src.enable;
  pos = src.pos;
  size = src.size;
  layerID = src.layerID;
  dataType = src.dataType;
  cmdName = src.cmdName;
  FUndoEditMode = src.FUndoEditMode;
  FRedoEditMode = src.FRedoEditMode;
  for (const auto& level : src.mipmaps) mipmaps.push_back(copyLevel(*level));
  for (const auto& level : src.maskMipmaps) maskMipmaps.push_back(copyLevel(*level, level->BgAlpha()));
  if (!mipmaps.empty())
    image = mipmaps[0].get();
  else if (src.image) {
    ownImage = copyLevel(*src.image);
    image = ownImage.get();
  }
  if (!maskMipmaps.empty()) layerMask = maskMipmaps[0].get();
}

CUndoData::~CUndoData() {
  enable = false;
  mipmaps.clear();
  ownImage.reset();
  image = nullptr;
  maskMipmaps.clear();
  layerMask = nullptr;
  releaseHeld();
}

void CUndoData::releaseHeld() {
  // A record owns the block its kind marks (a saved alpha); the object it names is the
  // document's, as is whatever else it refers to: let those go unfreed.
  if (getUpdateType() & udutPtr) dataPtr.release(true);
  dataObj.detach();
  dataPtr.detach();
}

// ---------------------------------------------------------------- small operations

void CUndoData::setBox(const sBox& box) {
  pos = {box.x, box.y};
  size = {box.w, box.h};
}

void CUndoData::getBox(sBox& box) const {
  box.x = pos.x;
  box.y = pos.y;
  if (image) {
    box.w = image->Width();
    box.h = image->Height();
  } else {
    box.w = size.x;
    box.h = size.y;
  }
}

void CUndoData::freeImage() {
  mipmaps.clear();
  ownImage.reset();
  image = nullptr;
}

// ---------------------------------------------------------------- filling

void CUndoData::setImage(int32_t idx, int32_t id, std::unique_ptr<CBlockVMTC>&& tc, const sBox& box,
                         udCmdName cn, std::vector<std::unique_ptr<CBlockVMTC>>* reduced) {
  static_assert(kUndoLevelCount == kLayerLevels);
  std::vector<std::unique_ptr<CBlockVMTC>> levels;
  levels.reserve(kUndoLevelCount);
  levels.emplace_back();  // tc's place: it stays the caller's until the levels are built
  const bool takeReduced = reduced && reduced->size() == size_t(kUndoLevelCount - 1) &&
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
      levels.push_back(std::make_unique<CBlockVMTC>(w, h, unit));
      if (!levels.back()->isEnable()) throw std::bad_alloc();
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
  freeImage();
  mipmaps = std::move(levels);
  enable = true;
  layerID = id;
  layerIdx = idx;
  dataType = uddtImage;
  cmdName = cn;
  setBox(box);
}

void CUndoData::setCmd(int32_t id, const sBox& box, udCmdName cn) {
  freeImage();
  enable = true;
  layerID = id;
  dataType = uddtCmd;
  cmdName = cn;
  setBox(box);
}

void CUndoData::setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn) {
  enable = enb;
  layerID = id;
  dataType = dt;
  cmdName = cn;
}

bool CUndoData::setAlpha(int32_t id, CBlockVMTC& tc, sBox& box, udCmdName cn) {
  freeImage();
  SByteImage grid;
  initByteImage(grid);
  if (!alphaToByteImage(grid, tc, &box)) {
    freeByteImage(grid);
    return false;
  }
  enable = true;
  layerID = id;
  dataType = uddtAlpha;
  cmdName = cn;
  pos = {box.x, box.y};
  size = {grid.width, grid.height};
  dataPtr.release();
  dataPtr = CUndoHeld::block(detachByteImage(grid));
  return true;
}

bool CUndoData::copy(VMTCLevels ASrc, sBox ABox) {
  enable = true;
  return copyLevels(mipmaps, ASrc, ABox);
}

bool CUndoData::copy(VCHLevels ASrc, sBox ABox) {
  enable = true;
  return copyLevels(maskMipmaps, ASrc, ABox);
}

bool CUndoData::copy(CBlockVMTC& src, sBox box) {
  enable = true;
  if (!image) return false;
  src.convToBlockBound(&box);
  sPos at{0, 0};
  return image->simpleCopy(&src, &at, &box);
}

bool CUndoData::copy(CBlockVCH& src, sBox box) {
  enable = true;
  if (!layerMask) return false;
  src.convToBlockBound(&box);
  sPos at{0, 0};
  return layerMask->simpleCopy(&src, &at, &box);
}

// ---------------------------------------------------------------- applying

bool CUndoData::ReserveSwap(VMTCLevels ADst) {
  return reserveLevels(mipmaps, ADst, pos);
}

bool CUndoData::ReserveSwap(VCHLevels ADst) {
  return reserveLevels(maskMipmaps, ADst, pos);
}

bool CUndoData::SwapTo(VMTCLevels ADst) {
  return swapLevels(mipmaps, ADst, pos);
}

bool CUndoData::SwapTo(VCHLevels ADst) {
  return swapLevels(maskMipmaps, ADst, pos);
}

bool CUndoData::copyTo(CBlockVMTC& dst) {
  CBlockVMTC* src = image ? image : (mipmaps.empty() ? nullptr : mipmaps[0].get());
  if (!src) return false;
  sPos at = pos;
  sBox b{0, 0, src->Width(), src->Height()};
  return dst.simpleCopy(src, &at, &b);
}

bool CUndoData::copyTo(CBlockVCH& dst) {
  if (!layerMask) return false;
  sPos at = pos;
  sBox b{0, 0, layerMask->Width(), layerMask->Height()};
  return dst.simpleCopy(layerMask, &at, &b);
}

bool CUndoData::doAlpha(CBlockVMTC& tc) {
  if (!enable || !dataPtr || dataType != uddtAlpha) return false;
  const SByteImage grid{size.x, size.y, static_cast<uint8_t*>(dataPtr.get())};
  return byteImageToAlpha(grid, tc, pos);
}

bool CUndoData::doCmd(IUndoLayer* layer) {
  if (dataType != uddtCmd) return false;
  if (!layer) layer = dataObj.as<IUndoLayer>();
  if (!layer) return false;
  const sBox box{pos.x, pos.y, size.x, size.y};
  return undoApplyLayerCmd(cmdName, *layer, &box);
}

// ---------------------------------------------------------------- pixel commands

namespace {

// The commands that act on all visible layers do to each layer what the plain
// command does to one.
int plainCommand(int cn) {
  switch (cn) {
    case udcnCmdVisFlipLR:
    case udcnCmdVisFlipLRWithRuler:
      return udcnCmdFlipLR;
    case udcnCmdVisFlipTB:
    case udcnCmdVisFlipTBWithRuler:
      return udcnCmdFlipTB;
    case udcnCmdVisNot:
      return udcnCmdNot;
    case udcnCmdVisRot180:
    case udcnCmdVisRot180WithRuler:
      return udcnCmdRot180;
    default:
      return cn;
  }
}

// Gives memory to every block of img that an inversion of box writes (all but those it
// covers whole without memory, which change their uniform value only); false when one
// cannot have it.
bool holdBlocksToInvert(CBlockVMTC& img, sBox box) {
  if (!img.clipping(&box)) return true;
  const int32_t shift = img.BlockShift();
  for (int32_t by = box.y >> shift; by <= (box.y + box.h - 1) >> shift; ++by)
    for (int32_t bx = box.x >> shift; bx <= (box.x + box.w - 1) >> shift; ++bx) {
      SBlockPack* p = img.seekBlockBP(bx, by, false);
      if (!p) {
        if (!img.hasBlockTable()) return false;
        continue;
      }
      if (p->committed()) continue;
      sBox piece = img.blockBox(p);
      const int32_t x0 = std::max(piece.x, box.x), y0 = std::max(piece.y, box.y);
      const int32_t x1 = std::min(piece.x + piece.w, box.x + box.w);
      const int32_t y1 = std::min(piece.y + piece.h, box.y + box.h);
      piece = {x0, y0, x1 - x0, y1 - y0};
      if (img.blkpkCheckAll(*p, &piece)) continue;
      if (!img.commitBlock(p)) return false;
    }
  return true;
}

// The reduced levels give back the memory of their uniform blocks, as a rebuild does.
void giveBackLevelBlocks(IUndoLayer& layer) {
  for (int32_t k = 1; CBlockVMTC* lv = layer.undoImage(k); ++k) lv->shrinkMemory(true);
}

// Gives memory, on every reduced level, to each block a rebuild of the levels may write
// once box of the image changed: those of the blocks box touches, of the blocks with memory
// now and of the last column and row (a colour held up to the image's edge). A rebuild
// short of memory part-way would leave levels of neither picture, and putting the picture
// back would need the same memory again. False when one cannot have it: the levels give
// back what they took and read as before.
bool holdLevelBlocks(IUndoLayer& layer, sBox box) {
  CBlockVMTC* base = layer.undoImage(0);
  if (!base) return true;
  const int32_t shift = base->BlockShift();
  const bool any = base->clipping(&box);
  const int32_t c0 = box.x >> shift, c1 = (box.x + box.w - 1) >> shift;
  const int32_t r0 = box.y >> shift, r1 = (box.y + box.h - 1) >> shift;
  const sSize grid = base->RepeatSize();
  const bool written = base->getCommitBlockCount() > 0;
  for (int32_t k = 1; CBlockVMTC* lv = layer.undoImage(k); ++k) {
    const sSize rep = lv->RepeatSize();
    for (int32_t by = 0; by < rep.y; ++by)
      for (int32_t bx = 0; bx < rep.x; ++bx) {
        bool need = bx == rep.x - 1 || by == rep.y - 1 || (any && bx >= c0 && bx <= c1 && by >= r0 && by <= r1);
        if (!need && written && bx < grid.x && by < grid.y) {
          const SBlockPack* b = base->seekBlockBP(bx, by, false);
          need = b && b->committed();
        }
        if (!need) continue;
        SBlockPack* p = lv->seekBlockBP(bx, by, true);
        if (!p || !p->committed()) {
          giveBackLevelBlocks(layer);
          return false;
        }
      }
  }
  return true;
}

// The reduced levels rebuilt; false when memory ran out (some levels are stale).
bool rebuildLevels(IUndoLayer& layer) {
  try {
    return layer.undoUpdateMipmaps(nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool mirrorsX(eUndoFlip how) {
  return how != eUndoFlip::topBottom;
}
bool mirrorsY(eUndoFlip how) {
  return how != eUndoFlip::leftRight;
}

bool flipRasterLayer(IUndoLayer& layer, eUndoFlip how, sBox box) {
  CBlockVMTC* img = layer.undoImage(0);
  if (!img) return false;
  auto flip = [&] {
    switch (how) {
      case eUndoFlip::leftRight:
        return img->flipLR(&box);
      case eUndoFlip::topBottom:
        return img->flipTB(&box);
      case eUndoFlip::halfTurn:
        return img->rot180(&box);
    }
    return false;
  };
  if (!holdLevelBlocks(layer, box)) return false;
  // A flip that found no memory left the pixels as they were: the place stays too.
  if (!flip()) {
    giveBackLevelBlocks(layer);
    return false;
  }
  const sSize view = layer.undoViewSize();
  const TPoint was = layer.undoViewPos();
  TPoint vp = was;
  if (mirrorsX(how)) vp.x = img->Width() - vp.x - view.x;
  if (mirrorsY(how)) vp.y = img->Height() - vp.y - view.y;
  layer.undoSetViewPos(vp);
  if (!rebuildLevels(layer)) {
    // Levels left half of the old picture would stand under the flipped one: the
    // layer goes back as it was (a flip is its own inverse) and the step fails. One
    // that cannot go back is flipped still: thrown, as the callers take a step that
    // throws to have flipped its layer. Either way the levels are built again for the
    // picture that stands (the blocks the first try wrote have their memory).
    const bool back = flip();
    if (back) layer.undoSetViewPos(was);
    rebuildLevels(layer);
    layer.undoUpdatePreview();
    if (!back) throw std::bad_alloc();
    return false;
  }
  layer.undoUpdatePreview();
  return true;
}

// The characters cannot be mirrored: the text stays as it reads and moves with its box,
// so the box still holds the text where it is laid out again.
void flipTextLayer(IUndoLayer& layer, eUndoFlip how) {
  const sSize view = layer.undoViewSize();
  const sBox was = layer.undoTextBox();
  sBox tb = was;
  TPoint dst = layer.undoTextDstPos();
  if (mirrorsX(how)) tb.x = view.x - tb.x - tb.w;
  if (mirrorsY(how)) tb.y = view.y - tb.y - tb.h;
  dst = {dst.x + (tb.x - was.x), dst.y + (tb.y - was.y)};
  layer.undoSetTextBox(tb);
  layer.undoSetTextDstPos(dst);
}

// A layer mask mirrored with its layer. Everything its mirroring needs is had before the
// layer changes: a flat copy of the mask and memory for every block of the mask and of
// the levels a rebuild writes. Once held, mirroring the mask and rebuilding its levels
// need no memory, so the layer and its mask are flipped together or neither is (a mask
// left as it was under a flipped layer would be traded mismatched by undo and redo).
class CHeldMaskFlip {
 public:
  CHeldMaskFlip() = default;
  CHeldMaskFlip(const CHeldMaskFlip&) = delete;
  CHeldMaskFlip& operator=(const CHeldMaskFlip&) = delete;
  // Not mirrored in the end: the blocks given memory here give it back.
  ~CHeldMaskFlip() { giveBack(); }

  // False when some memory could not be had; what was taken is given back. True, with
  // nothing held, for a layer without a mask.
  bool hold(IUndoLayer& layer) {
    if (!layer.undoHasMask()) return true;
    try {
      for (int32_t k = 0; k < kUndoLevelCount; ++k) {
        CBlockVCH* lv = layer.undoMaskLevel(k);
        if (!lv) break;
        levels_.push_back(lv);
      }
      if (levels_.empty()) return true;
      size_t blocks = 0;
      for (CBlockVCH* lv : levels_) blocks += size_t(lv->RepeatSize().x) * size_t(lv->RepeatSize().y);
      taken_.reserve(blocks);
      // A level whose blocks do not halve those above it takes uniform values only: the
      // rebuild writes no pixels of it.
      bool held = true;
      for (size_t k = 0; held && k < levels_.size(); ++k)
        if (k == 0 || levels_[k - 1]->BlockUnitSize() == 2 * levels_[k]->BlockUnitSize())
          held = holdBlocks(*levels_[k]);
      if (held && flat_.Resize(levels_[0]->Width(), levels_[0]->Height()) && flat_.isEnable()) return true;
    } catch (const std::bad_alloc&) {
    }
    giveBack();
    return false;
  }

  // Mirrors the held mask and builds its levels and thumbnail again.
  void apply(IUndoLayer& layer, eUndoFlip how) {
    if (levels_.empty()) return;
    CBlockVCH& m = *levels_[0];
    const sSize view = layer.undoViewSize();
    TPoint mp = layer.undoMaskViewPos();
    if (mirrorsX(how)) mp.x = m.Width() - mp.x - view.x;
    if (mirrorsY(how)) mp.y = m.Height() - mp.y - view.y;
    layer.undoSetMaskViewPos(mp);
    m.copyTo(flat_, 0, 0, false);
    switch (how) {
      case eUndoFlip::leftRight:
        flipLR(flat_);
        break;
      case eUndoFlip::topBottom:
        flipTB(flat_);
        break;
      case eUndoFlip::halfTurn:
        rot180(flat_);
        break;
    }
    m.copy(flat_, 0, 0);
    m.shrinkMemory();
    taken_.clear();
    layer.undoUpdateMaskMipmaps();
    layer.undoUpdateMaskPreview();
  }

 private:
  bool holdBlocks(CBlockVCH& s) {
    const sSize grid = s.RepeatSize();
    for (int32_t by = 0; by < grid.y; ++by)
      for (int32_t bx = 0; bx < grid.x; ++bx) {
        const SBlockPack* had = s.seekBlockBP(bx, by, false);
        if (had && had->committed()) continue;
        SBlockPack* p = s.seekBlockBP(bx, by, true);
        if (!p || !p->committed()) return false;
        taken_.push_back({&s, p});
      }
    return true;
  }
  void giveBack() {
    for (auto& [store, p] : taken_) store->decommitBlock(p);
    taken_.clear();
  }

  std::vector<CBlockVCH*> levels_;
  std::vector<std::pair<CBlockVCH*, SBlockPack*>> taken_;
  TChannel flat_;
};

// False: memory ran out and the layer, its mask too, is as it was. A throw: the layer
// is flipped, its mask with it (see flipRasterLayer).
bool flipLayer(IUndoLayer& layer, eUndoFlip how, bool withMask, sBox box) {
  const eUndoLayerKind kind = layer.undoKind();
  if (kind == eUndoLayerKind::setBegin) return true;
  CHeldMaskFlip mask;
  if (withMask && !mask.hold(layer)) return false;
  switch (kind) {
    case eUndoLayerKind::raster:
      try {
        if (!flipRasterLayer(layer, how, box)) return false;
      } catch (const std::bad_alloc&) {
        mask.apply(layer, how);
        throw;
      }
      break;
    case eUndoLayerKind::text:
      flipTextLayer(layer, how);
      break;
    default:
      break;
  }
  mask.apply(layer, how);
  return true;
}

bool xorLayer(IUndoLayer& layer, uint32_t mask, sBox box) {
  if (layer.undoKind() != eUndoLayerKind::raster) {
    if (layer.undoKind() == eUndoLayerKind::text && mask == 0x00FFFFFFu) layer.undoInvertTextColor();
    return true;
  }
  CBlockVMTC* img = layer.undoImage(0);
  if (!img) return false;
  // Every block it writes has its memory first: short of one, nothing is inverted (a block
  // passed by would keep its pixels while the rest changed).
  if (!holdBlocksToInvert(*img, box) || !holdLevelBlocks(layer, box)) {
    img->shrinkMemory(false);
    return false;
  }
  const bool r = img->effectXor(box, mask);
  if (!rebuildLevels(layer)) {
    // Levels short of the new picture: the pixels go back (an inversion is its own inverse,
    // and its blocks have their memory now), and the levels are built again from them.
    img->effectXor(box, mask);
    rebuildLevels(layer);
    return false;
  }
  layer.undoUpdatePreview();
  return r;
}

}  // namespace

bool undoApplyLayerCmd(udCmdName cn, IUndoLayer& layer, const sBox* box) {
  sBox b{0, 0, 0, 0};
  if (box) {
    b = *box;
  } else if (CBlockVMTC* img = layer.undoImage(0)) {
    b = {0, 0, img->Width(), img->Height()};
  }
  switch (plainCommand(cn)) {
    case udcnCmdFlipLR:
      return flipLayer(layer, eUndoFlip::leftRight, false, b);
    case udcnCmdFlipTB:
      return flipLayer(layer, eUndoFlip::topBottom, false, b);
    case udcnCmdRot180:
      return flipLayer(layer, eUndoFlip::halfTurn, false, b);
    case udcnCmdFlipLRAll:
      return flipLayer(layer, eUndoFlip::leftRight, true, b);
    case udcnCmdFlipTBAll:
      return flipLayer(layer, eUndoFlip::topBottom, true, b);
    case udcnCmdRot180All:
      return flipLayer(layer, eUndoFlip::halfTurn, true, b);
    case udcnCmdNot:
      return xorLayer(layer, 0x00FFFFFFu, b);
    case udcnCmdNotAlpha:
      return xorLayer(layer, 0xFF000000u, b);
    default:
      return false;
  }
}

bool undoApplyMaskCmd(udCmdName cn, IUndoSelMask& mask, sSize paper) {
  eUndoFlip how;
  switch (cn) {
    case udcnCmdFlipLRAll:
      how = eUndoFlip::leftRight;
      break;
    case udcnCmdFlipTBAll:
      how = eUndoFlip::topBottom;
      break;
    case udcnCmdRot180All:
      how = eUndoFlip::halfTurn;
      break;
    default:
      return true;
  }
  if (!mask.undoHasData()) return true;
  const sSize ms = mask.undoSize();
  // A flip that found no memory left the selection as it was: its place stays too.
  if (!mask.undoFlip(how)) return false;
  TPoint vp = mask.undoViewPos();
  if (how != eUndoFlip::topBottom) vp.x = ms.x - paper.x - vp.x;
  if (how != eUndoFlip::leftRight) vp.y = ms.y - paper.y - vp.y;
  mask.undoSetViewPos(vp);
  mask.undoUpdateMipmaps();
  mask.undoUpdatePreview();
  return true;
}

// ---------------------------------------------------------------- memory

namespace {

template <class Store>
uint64_t levelBytes(const std::vector<std::unique_ptr<Store>>& levels) {
  uint64_t n = 0;
  for (const auto& l : levels) n += l->getImageDataBytes();
  return n;
}

}  // namespace

uint64_t CUndoData::getUsedMemSize() const {
  if (!enable) return 0;
  uint64_t n = levelBytes(mipmaps) + levelBytes(maskMipmaps);
  if (ownImage) n += ownImage->getImageDataBytes();
  if (unit) n += unit->memSize();
  switch (dataType) {
    case uddtAlpha:
      if (dataPtr) n += uint64_t(uint32_t(size.x)) * uint32_t(size.y);
      break;
    default:
      break;
  }
  return n;
}

}  // namespace zv
