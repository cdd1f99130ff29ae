// Records of edits that rebuild layers as new objects (flips and turns of several
// layers), move several layers by an offset, or set one attribute on many layers.
// A rebuilt layer's record keeps, per layer index, the version not in the document;
// each restore trades it with the one in the document, so undo and redo are the same
// exchange.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/layer2.h"
#include "document/undoComplex.h"
#include "document/undoMngrEx.h"
#include "pixels/mask2.h"

namespace zv {

namespace {

int32_t valOf(const CUndoData& r, int i) {
  return r.dataVal[i].all();
}
// Narrows to 32 bits, so only plain numbers may go through here; an address would be cut.
void setValOf(CUndoData& r, int i, intptr_t v) {
  r.dataVal[i].setAll(int32_t(v));
}

// Trades every present entry of list with the layer at the same index.
bool exchangeByIndex(CLayerMngr& L, TUndoLayerList& list) {
  // A first pass checks every index before anything moves, so a bad entry fails with the document
  // and the list both untouched.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    if (!L.chkIndex(int32_t(i))) return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    // Ownership crosses over in both directions: the manager takes the listed layer and gives back
    // the one it held, which the next line stores in the same slot. Until then the slot still
    // points at a layer the document owns.
    std::unique_ptr<CLayerData> out = L.__replaceLayerData(int32_t(i), std::unique_ptr<CLayerData>(list[i]));
    list[i] = out.release();
  }
  L.renumberIndex();
  return true;
}

}  // namespace

// Builds the record for one edit but applies nothing. Each case checks the held types before it
// moves them in, so after a null result AObject and APointer still belong to the caller.
std::unique_ptr<CUndoData> CUndoMngrEx::buildLayerContent(CUndoHeld& AObject, udCmdName cn, intptr_t n0,
                                                          intptr_t n1, intptr_t n2, intptr_t n3,
                                                          CUndoHeld& APointer) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return nullptr;
  auto rec = std::make_unique<CUndoData>(-1);
  rec->enable = true;
  rec->dataType = uddtComplex;
  rec->cmdName = cn;
  CUndoData& r = *rec;
  switch (int(cn)) {
    case udcnComplexOpacity:
    case udcnComplexMaskprotect:
    case udcnComplexLockLayers:
    case udcnComplexClippingLayers: {
      const bool bytes = cn == udcnComplexOpacity;
      // as() matches the exact stored type: opacities must come as bytes, the three on/off
      // attributes as vector<bool>. A mismatch is refused here rather than when the edit is
      // undone.
      if (bytes ? !AObject.as<std::vector<uint8_t>>() : !AObject.as<std::vector<bool>>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setValOf(r, 0, n0);
      setValOf(r, 1, n1);
      setValOf(r, 2, n2);
      setValOf(r, 3, n3);
      r.dataObj = std::move(AObject);
      return rec;
    }
    case udcnComplexMoveSelectedLayers:
    case udcnComplexMoveSelectedLayersMask: {
      auto* list = AObject.as<TUndoLayerList>();
      // For the two move commands n1 is not a number but the address of two offsets. They are
      // copied below, so the array has to live only for this call.
      const auto* ofs = reinterpret_cast<const int32_t*>(n1);
      if (!list || !ofs || !APointer.as<std::vector<int32_t>>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setValOf(r, 0, ofs[0]);
      setValOf(r, 1, ofs[1]);
      // The selection mask index, which applyLayerContent uses for the command that moves the mask
      // too.
      setValOf(r, 2, n2);
      r.dataObj = std::move(AObject);
      r.dataPtr = std::move(APointer);
      return rec;
    }
    case udcnComplexFlipSelectedLayersHorizontally:
    case udcnComplexFlipSelectedLayersVertically:
    case udcnComplexRotateSelectedLayers90:
    case udcnComplexRotateSelectedLayers180:
    case udcnComplexRotateSelectedLayers270: {
      if (!AObject.as<TUndoLayerList>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setValOf(r, 0, n0);
      setValOf(r, 1, n1);
      r.dataObj = std::move(AObject);
      // May be empty, when the turn or flip changed no selection mask; applying the record then
      // skips the mask.
      r.dataPtr = std::move(APointer);
      return rec;
    }
    default:
      return nullptr;
  }
}

// Undoes or redoes depending on bNowRedo. Most cases trade stored state with live state, so
// running the same code again reverses it; plain moves reverse through the sign of the offset
// instead.
bool CUndoMngrEx::applyLayerContent(CUndoData& r, int32_t& idx, sBox& box) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  const bool redo = r.bNowRedo;
  switch (int(r.cmdName)) {
    case udcnComplexOpacity: {
      auto* v = r.dataObj.as<std::vector<uint8_t>>();
      if (!v) return false;
      // Stops at the shorter of the two counts, so layers without a saved value keep the one they
      // have.
      const int32_t n = std::min<int32_t>(L->getLayerCount(), int32_t(v->size()));
      for (int32_t i = 0; i < n; ++i) {
        // With 128 saved and 255 live, undo leaves 128 in the layer and 255 in the record, and
        // redo trades them back.
        const uint8_t now = L->getLayer(i)->Opacity();
        L->getLayer(i)->setOpacity((*v)[size_t(i)]);
        (*v)[size_t(i)] = now;
      }
      break;
    }
    case udcnComplexMaskprotect:
    case udcnComplexLockLayers:
    case udcnComplexClippingLayers: {
      auto* v = r.dataObj.as<std::vector<bool>>();
      if (!v) return false;
      const int32_t n = std::min<int32_t>(L->getLayerCount(), int32_t(v->size()));
      for (int32_t i = 0; i < n; ++i) {
        CLayerData& l = *L->getLayer(i);
        const bool want = (*v)[size_t(i)];
        bool now = false;
        if (r.cmdName == udcnComplexMaskprotect) {
          now = l.MaskProtected();
          l.setMaskProtected(want);
        } else if (r.cmdName == udcnComplexLockLayers) {
          now = l.Locked();
          l.writeLocked(want);
        } else {
          now = l.isClipped();
          l.ChangeUnderLyrClip(want);
        }
        (*v)[size_t(i)] = now;
      }
      break;
    }
    case udcnComplexMoveSelectedLayers:
    case udcnComplexMoveSelectedLayersMask: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      auto* moved = r.dataPtr.as<std::vector<int32_t>>();
      if (!list || !moved) return false;
      // The record keeps the offset of the original edit. For (5, -3), undo moves by (-5, 3) and
      // redo by (5, -3).
      const int32_t s = redo ? 1 : -1;
      const TPoint o{s * valOf(r, 0), s * valOf(r, 1)};
      // All indices are checked before the first layer moves, so a bad one can't leave the move
      // half done.
      for (int32_t i : *moved) {
        if (!L->chkIndex(i)) return false;
      }
      for (int32_t i : *moved) {
        CLayerData* entry = size_t(i) < list->size() ? (*list)[size_t(i)] : nullptr;
        CLayerData& l = *L->getLayer(i);
        switch (l.layerType()) {
          case ltRaster:
            // A raster layer with a saved entry is exchanged whole and must not be shifted as
            // well; one without an entry is moved by the offset.
            if (entry) {
              (*list)[size_t(i)] = L->__replaceLayerData(i, std::unique_ptr<CLayerData>(entry)).release();
            } else {
              l.moveParallel(o);
            }
            break;
          case ltText:
            l.moveText(o.x, o.y);
            break;
          case ltSetEnd:
            // Here only the layer mask moves, and only while it is linked.
            if (l.HasLayerMask() && l.readLinkMask()) l.OffsetLayerMask(o.x, o.y);
            break;
          default:
            break;
        }
      }
      L->renumberIndex();
      if (r.cmdName == udcnComplexMoveSelectedLayersMask) {
        // The view position runs against the offset: undoing a move of (5, 0) gives o = (-5, 0)
        // and raises x by 5.
        if (IUndoSelMask* m = ownerPaper->undoMaskAt(valOf(r, 2)); m && m->undoHasData()) {
          const TPoint p = m->undoViewPos();
          m->undoSetViewPos({p.x - o.x, p.y - o.y});
        }
      }
      break;
    }
    case udcnComplexFlipSelectedLayersHorizontally:
    case udcnComplexFlipSelectedLayersVertically:
    case udcnComplexRotateSelectedLayers90:
    case udcnComplexRotateSelectedLayers180:
    case udcnComplexRotateSelectedLayers270: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      // The mask slot is checked before any layer is exchanged, so a missing mask fails with the
      // layers unchanged.
      if (!list || (r.dataPtr && !ownerPaper->undoMaskAt(valOf(r, 1)))) return false;
      if (!exchangeByIndex(*L, *list)) return false;
      if (auto* held = r.dataPtr.as<CMaskData>()) {
        // The paper takes the held mask and hands back the one it replaced. The slot is then
        // detached, not released, because freeing it would destroy the mask now in use.
        CMaskData* out = ownerPaper->undoReplaceSelMask(valOf(r, 1), held);
        if (!out) return false;
        (void)r.dataPtr.detach();
        r.dataPtr = CUndoHeld::own(out);
      }
      break;
    }
    default:
      return false;
  }
  // Flipped only after success, so a record refused by the checks above keeps its direction.
  r.bNowRedo = !r.bNowRedo;
  idx = r.layerIdx;
  r.getBox(box);
  return true;
}

}  // namespace zv
