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

// ---------------------------------------------------------------- construction

CUndoData::CUndoData(int32_t id) {
  layerID = id;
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
  if (src.unit) {
    unit = src.unit->clone();
    // Only the records the layers' own histories keep are copied, with their layer.
    if (!unit) throw std::bad_alloc();
  }
}

CUndoData::~CUndoData() = default;

// ---------------------------------------------------------------- small operations

void CUndoData::setBox(const sBox& box) {
  pos = {box.x, box.y};
  size = {box.w, box.h};
}

void CUndoData::getBox(sBox& box) const {
  box = {pos.x, pos.y, size.x, size.y};
}

void CUndoData::setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn) {
  enable = enb;
  layerID = id;
  dataType = dt;
  cmdName = cn;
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

uint64_t CUndoData::getUsedMemSize() const {
  return enable && unit ? unit->memSize() : 0;
}

}  // namespace zv
