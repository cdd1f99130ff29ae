// The undo records of a layer's pixels: a box of its image pyramid or of its mask's
// pyramid kept as blocks, and a box of its alpha kept as bytes. Undoing trades what a
// record holds with what the layer holds now, so the one record serves both directions
// and no copy is made on the way. Strokes, fills, text, pastes, the pixel commands and
// the filters keep these records.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/undo/undoHost.h"
#include "document/undo/undoUnit.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

using VMTCLevels = std::span<CBlockVMTC* const>;
using VCHLevels = std::span<CBlockVCH* const>;

// The levels of an owning pyramid as the plain pointers the records take.
template <class Store>
std::vector<Store*> levelPointers(const std::vector<std::unique_ptr<Store>>& levels) {
  std::vector<Store*> v;
  v.reserve(levels.size());
  for (const auto& l : levels) v.push_back(l.get());
  return v;
}

// The layer's image levels (0 first) and its mask's, as far as it has them.
std::vector<CBlockVMTC*> undoImageLevels(IUndoLayer& layer);
std::vector<CBlockVCH*> undoMaskLevels(IUndoLayer& layer);

// One box of every level of a pyramid, level k holding the box halved k times, placed at
// pos on level 0: the block exchange every block record shares.
template <class Store>
struct SLevelBlocks {
  TPoint pos{0, 0};
  std::vector<std::unique_ptr<Store>> levels;

  // Empty levels for box, widened in place to whole blocks of unit pixels; throws
  // std::bad_alloc when one cannot be had.
  void makeFor(sBox& box, int32_t unit);
  // Copies box (widened to the first live level's blocks) of every live level into the
  // level of the same number; false when a block that holds something cannot be copied.
  bool copyFrom(std::span<Store* const> live, sBox box);
  // Readies trade(live) on every level both have, so that it cannot fail part way; false
  // when memory is short for a level (nothing traded).
  bool ready(std::span<Store* const> live);
  // Trades the held blocks with the live ones on every level both have.
  void trade(std::span<Store* const> live);
  // Both: readied, then traded; throws std::bad_alloc with nothing traded when memory is
  // short for a level.
  void exchange(std::span<Store* const> live);
  // Where the blocks lie on level 0, whole.
  sBox box() const;
  uint64_t bytes() const;
  // A copy holding blocks of its own; throws std::bad_alloc.
  SLevelBlocks copy() const;
};

// A box of the layer's image pyramid as it was.
struct SLayerImageUndo final : IUndoUnit {
  SLevelBlocks<CBlockVMTC> blocks;

  // The blocks of box of live (widened in place to 32-pixel blocks); throws std::bad_alloc.
  static std::unique_ptr<SLayerImageUndo> copyOf(VMTCLevels live, sBox& box);
  // tc taken over as level 0, placed at (0, 0), with its four reduced levels: taken out
  // of reduced (left empty) when it holds them all, worked out from tc as a layer works
  // out its own otherwise. Throws std::bad_alloc with tc and reduced left as they were.
  static std::unique_ptr<SLayerImageUndo> takeOver(std::unique_ptr<CBlockVMTC>& tc,
                                                   std::vector<std::unique_ptr<CBlockVMTC>>* reduced);
  // Hands level 0 back, and the reduced levels into reduced when takeOver took them from
  // there; the record is empty afterwards.
  std::unique_ptr<CBlockVMTC> giveBack(std::vector<std::unique_ptr<CBlockVMTC>>* reduced);
  sBox box() const { return blocks.box(); }

  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override { return blocks.bytes(); }
  bool holdsImage() const override { return true; }
  std::unique_ptr<IUndoUnit> clone() const override;

 private:
  bool m_reducedTaken = false;
};

// A box of the layer mask's pyramid as it was.
struct SLayerMaskUndo final : IUndoUnit {
  SLevelBlocks<CBlockVCH> blocks;

  // The blocks of box of live (widened in place to 64-pixel blocks); throws std::bad_alloc.
  static std::unique_ptr<SLayerMaskUndo> copyOf(VCHLevels live, sBox& box);
  sBox box() const { return blocks.box(); }

  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override { return blocks.bytes(); }
};

// A box of the layer image's alpha as it was, one byte a pixel.
struct SLayerAlphaUndo final : IUndoUnit {
  sPos at{0, 0};  // the box's corner on the image
  SByteImage alpha{0, 0, nullptr};

  SLayerAlphaUndo() = default;
  SLayerAlphaUndo(const SLayerAlphaUndo&) = delete;
  SLayerAlphaUndo& operator=(const SLayerAlphaUndo&) = delete;
  ~SLayerAlphaUndo() override;
  // The alpha of box of img (box clipped in place); null when nothing could be saved.
  static std::unique_ptr<SLayerAlphaUndo> of(CBlockVMTC& img, sBox& box);
  sBox box() const { return {at.x, at.y, alpha.width, alpha.height}; }

  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

}  // namespace zv
