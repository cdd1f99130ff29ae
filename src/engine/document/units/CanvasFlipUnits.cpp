#include "document/units/CanvasFlipUnits.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "document/undo/undoData.h"
#include "document/undo/undoHost.h"
#include "events/evntRecorder.h"
#include "rulers/rulerMngr.h"

namespace zv {

namespace {

bool writeCanvasFlipPacket(SDocFacets& d, uint8_t code) {
  return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, code, nullptr, 0);
}

// Whether a layer's step that answered false left the layer unflipped, for want of
// memory. An inversion also answers false when it had nothing to invert, which is no
// failure; any other layer answers false only when its mask could not be flipped with it.
bool flipFailed(udCmdName cn, IUndoLayer& layer) {
  if (layer.undoKind() != eUndoLayerKind::raster) return true;
  if (cn != udcnCmdVisNot) return true;
  const CBlockVMTC* img = layer.undoImage(0);
  return img && img->Width() > 0 && img->Height() > 0;
}

// The command over the layers (only those named, when a list is given) and the selections,
// as undo and redo do it: each layer's thumbnail made again after it. A layer that cannot
// be flipped (its memory ran out; it is left as it was) turns the layers before it back,
// and the step fails with the document as it was.
bool applyCanvasFlipToDocument(udCmdName cn, IUndoLayerHost& layers, IUndoPaperHost& paper, const std::vector<int32_t>* only) {
  const int32_t count = layers.undoLayerCount(), masks = paper.undoMaskCount();
  const sSize paperSize = paper.undoPaperSize();
  std::vector<IUndoSelMask*> views;
  for (int32_t i = 0; i < masks; ++i) views.push_back(paper.undoMaskAt(i));
  // As the command's own pass: false leaves the step's layer as it was, a throw has
  // flipped it.
  auto step = [&](int32_t k) {
    if (k >= count) {
      IUndoSelMask* m = views[size_t(k - count)];
      return !m || undoApplyMaskCmd(cn, *m, paperSize);
    }
    IUndoLayer* layer = layers.undoLayerAt(k);
    if (!layer || (only && std::find(only->begin(), only->end(), layer->undoUniqueID()) == only->end()))
      return true;
    if (!undoApplyLayerCmd(cn, *layer, nullptr) && flipFailed(cn, *layer)) return false;
    layer->undoUpdatePreview();
    return true;
  };
  int32_t done = 0;
  try {
    for (; done < count + masks; ++done)
      if (!step(done)) {
        for (int32_t k = 0; k < done; ++k) step(k);
        return false;
      }
  } catch (...) {
    for (int32_t k = 0; k <= done && k < count + masks; ++k) step(k);
    throw;
  }
  return true;
}

// The command's own pass over the layers (those ids name; all when null) and, with
// selections, over the selections. Each step is its own inverse: memory running out
// part-way does the steps done again, and a refused event or record the whole pass. A
// step that finds no memory for its flip leaves its layer as it was; one that throws has
// flipped it (its levels ran short after), so it is done again too.
void applyCanvasFlipPass(udCmdName cn, TPaper& p, CLayerMngr& L, const std::vector<int32_t>* ids, bool selections) {
  const int32_t layers = L.getLayerCount(), masks = selections ? p.getMaskCount() : 0;
  // The selections' views are had before anything changes (having one may need memory).
  std::vector<IUndoSelMask*> views;
  for (int32_t i = 0; i < masks; ++i) views.push_back(p.undoMaskAt(i));
  int32_t done = 0;
  auto step = [&](int32_t k) {
    if (k < layers) {
      CLayerData* ld = L.getLayer(k);
      return (ids && std::find(ids->begin(), ids->end(), ld->uniqueID) == ids->end()) ||
             undoApplyLayerCmd(cn, *ld, nullptr) || !flipFailed(cn, *ld);
    }
    IUndoSelMask* m = views[size_t(k - layers)];
    return !m || undoApplyMaskCmd(cn, *m, p.PaperSize());
  };
  bool stopped = false;
  try {
    for (; done < layers + masks; ++done)
      if (!step(done)) {
        stopped = true;
        break;
      }
  } catch (...) {
    for (int32_t k = 0; k <= done && k < layers + masks; ++k) step(k);
    throw;
  }
  if (stopped) {
    for (int32_t k = 0; k < done; ++k) step(k);
    throw std::bad_alloc();
  }
}

bool pushCanvasFlipUndo(SDocFacets& d, udCmdName cn, std::unique_ptr<IUndoUnit> u) {
  const sSize s = d.paper.PaperSize();
  return d.undo->pushUnit(d.paper.undoActiveLayer(), cn, std::move(u), d.editMode, sBox{0, 0, s.x, s.y});
}

}  // namespace

// ---------------------------------------------------------------- the shown layers

bool CShownLayersFlipUnit::run(SDocFacets& d, bool undo) const {
  // Only the four visible-layer commands exist; any other value changes nothing,
  // recorded or not.
  if (cn < udcnCmdVisFlipLR || cn > udcnCmdVisRot180) return false;
  std::vector<int32_t> changed;
  for (int32_t i = 0; i < d.layers.getLayerCount(); ++i)
    if (CLayerData* ld = d.layers.getLayer(i); ld->Visible()) changed.push_back(ld->uniqueID);
  // Made before anything changes: its list is what the pass below changes.
  auto rec = undo ? std::make_unique<Undo>(cn, changed) : nullptr;
  applyCanvasFlipPass(cn, d.paper, d.layers, &changed, false);
  if (!undo) return true;
  return d.recordAndPush([&] { return writeCanvasFlipPacket(d, commandCodeOf<CShownLayersFlipUnit>(cn)); },
                         [&] { return pushCanvasFlipUndo(d, cn, std::move(rec)); },
                         [&] { applyCanvasFlipPass(cn, d.paper, d.layers, &changed, false); });
}

SPlayOutcome CShownLayersFlipUnit::play(TPaper& paper, const SPacketView&, udCmdName cn) {
  return SPlayOutcome::result(paper.eventVisLayerCmd(paper.FlowImage(), cn, false), "eventVisLayerCmd",
                              kUnitDocument);
}

bool CShownLayersFlipUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layers || !t.paper) return false;
  return applyCanvasFlipToDocument(cn, *t.layers, *t.paper, &changed);
}

// ---------------------------------------------------------------- every layer

CAllLayersFlipUnit::Undo::Undo(udCmdName c) : cn(c) {}
CAllLayersFlipUnit::Undo::~Undo() = default;

namespace {

std::unique_ptr<TRulerMngr> turnRulersForCanvasFlip(TRulerMngr& r, udCmdName cn, TPointF c, bool copy) {
  switch (cn) {
    case udcnCmdVisFlipTBWithRuler:
    case udcnCmdFlipTBAll:
      return r.flipVerticalAll(c, copy);
    case udcnCmdVisRot180WithRuler:
    case udcnCmdRot180All:
      return r.rotateAll(c, 180, copy);
    default:
      return r.flipHorizontalAll(c, copy);
  }
}

}  // namespace

bool CAllLayersFlipUnit::run(SDocFacets& d, bool undo) const {
  if (cn < udcnCmdVisFlipLR || cn > udcnCmdRot180All) return false;
  TPaper& p = d.paper;
  const bool rulerForm = cn >= udcnCmdVisFlipLRWithRuler;
  const TPointF c{float(p.PaperSize().x) / 2.0f, float(p.PaperSize().y) / 2.0f};
  // With undo the turned rulers are a copy, traded in with the record; without, they
  // turn where they are.
  std::unique_ptr<TRulerMngr> newRulers;
  if (rulerForm && p.getRulerMngr()) {
    if (undo) {
      newRulers = turnRulersForCanvasFlip(*p.getRulerMngr(), cn, c, true);
      if (!newRulers) throw std::bad_alloc();
    } else {
      turnRulersForCanvasFlip(*p.getRulerMngr(), cn, c, false);
    }
  }
  auto rec = undo ? std::make_unique<Undo>(cn) : nullptr;
  Undo* const held = rec.get();
  applyCanvasFlipPass(cn, p, d.layers, nullptr, true);
  if (!undo) return true;
  // The old rulers go to the record once it is pushed; until then they are put back
  // when the event or the record is refused.
  std::unique_ptr<TRulerMngr> oldRulers;
  if (newRulers) oldRulers = p.replaceRulerMngr(std::move(newRulers));
  return d.recordAndPush([&] { return writeCanvasFlipPacket(d, commandCodeOf<CAllLayersFlipUnit>(cn)); },
                         [&] {
                           if (!pushCanvasFlipUndo(d, cn, std::move(rec))) return false;
                           held->rulers = std::move(oldRulers);
                           return true;
                         },
                         [&] {
                           if (oldRulers) p.replaceRulerMngr(std::move(oldRulers));
                           applyCanvasFlipPass(cn, p, d.layers, nullptr, true);
                         });
}

SPlayOutcome CAllLayersFlipUnit::play(TPaper& paper, const SPacketView&, udCmdName cn) {
  return SPlayOutcome::result(paper.eventAllLayerCmd(paper.FlowImage(), cn, false), "eventAllLayerCmd",
                              kUnitDocument);
}

bool CAllLayersFlipUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.layers || !t.paper) return false;
  if (!applyCanvasFlipToDocument(cn, *t.layers, *t.paper, nullptr)) return false;
  if (rulers) rulers = t.paper->undoReplaceRulerMngr(std::move(rulers));
  return true;
}

}  // namespace zv
