#include "document/units/CanvasSizeUnits.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoHost.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/ImageCodecs.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"

namespace zv {

bool canvasResampleFits(CLayerMngr& L, sSize size, int32_t routine) {
  const auto fits = [](int64_t v) { return v > 0 && v <= 32767; };
  for (int32_t i = 0; i < L.getLayerCount(); ++i) {
    CLayerData& ld = *L.getLayer(i);
    if (ld.viewSize.x <= 0 || ld.viewSize.y <= 0) return false;
    const float sx = float(size.x) / float(ld.viewSize.x), sy = float(size.y) / float(ld.viewSize.y);
    const sSize is = ld.imageSize();
    if (!fits(zoomEdge(is.x, sx)) || !fits(zoomEdge(is.y, sy))) return false;
    if (routine != 1 && ld.layerType() != ltSetBegin && ld.HasLayerMask()) {
      CBlockVCH& m0 = *ld.GetLayerMask(0);
      if (!fits(zoomEdge(m0.Width(), sx)) || !fits(zoomEdge(m0.Height(), sy))) return false;
    }
  }
  return true;
}

namespace {

// Recorded sizes come from files: a size outside what the builders make is refused.
bool canvasSideOk(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= 32767 && h <= 32767; }

// The active layer made current again after a command that stands with its event: a
// working copy that cannot be loaded now is marked stale, so that the next command loads it.
void activateAfterSizeChange(TPaper& paper, TFlowImage* flow) {
  try {
    paper.EventLayerActive(flow, paper.ActiveLayer(), emLayerImage);
  } catch (const std::bad_alloc&) {
    if (flow) flow->setImageType(fitEmpty);
  }
}

// What the copy made for undo traded out of the document, put back when the event or
// the record is refused.
struct STradedOut {
  explicit STradedOut(TPaper& p) : paper(p), was(p.PaperSize()) {}
  TPaper& paper;
  sSize was;
  TPoint shifted{0, 0};  // what the selections were moved by
  std::unique_ptr<CLayerMngr> layers;
  std::unique_ptr<CMaskMngr> masks;
  std::unique_ptr<TRulerMngr> rulers;

  void putBack() {
    (void)paper.replaceLayerMngr(was.x, was.y, std::move(layers));
    if (shifted.x || shifted.y) paper.moveMask({-shifted.x, -shifted.y});
    if (masks) (void)paper.replaceMaskMngr(was.x, was.y, std::move(masks));
    if (rulers) (void)paper.replaceRulerMngr(std::move(rulers));
  }
  // The record takes what was traded out once it is pushed.
  void handTo(CCanvasSizeUndo& u, TPoint undoShift) {
    u.layers = std::move(layers);
    u.masks = std::move(masks);
    u.rulers = std::move(rulers);
    u.shift = undoShift;
  }
};

// Trades the copies in (the paper takes their size and the selections move by shift);
// what they replace is handed back.
STradedOut tradeIn(TPaper& p, sSize size, TPoint shift, std::unique_ptr<CLayerMngr> nl,
                   std::unique_ptr<CMaskMngr> nm, std::unique_ptr<TRulerMngr> nr) {
  STradedOut out(p);
  out.layers = p.replaceLayerMngr(size.x, size.y, std::move(nl));
  if (shift.x || shift.y) {
    p.moveMask(shift);
    out.shifted = shift;
  }
  if (nm) out.masks = p.replaceMaskMngr(size.x, size.y, std::move(nm));
  if (nr) out.rulers = p.replaceRulerMngr(std::move(nr));
  return out;
}

// The traded change stands with its event (when recording) and, when push, its undo record
// cn, or everything goes back. A packet that cannot be written is a lack of memory, as it
// has always been reported.
template <class Rec>
bool standTraded(SDocFacets& d, STradedOut& out, udCmdName cn, bool push, Rec&& rec) {
  TPaper& p = d.paper;
  auto write = [&] {
    if (!rec()) throw std::bad_alloc();
    return true;
  };
  if (!push) {
    try {
      if (d.recorder) write();
    } catch (...) {
      out.putBack();
      throw;
    }
    return true;
  }
  CCanvasSizeUndo* held = nullptr;
  return d.recordAndPush(
      write,
      [&] {
        auto u = std::make_unique<CCanvasSizeUndo>();
        held = u.get();
        const sSize s = p.PaperSize();
        if (!d.undo->pushUnit(p.undoActiveLayer(), cn, std::move(u), d.editMode, sBox{0, 0, s.x, s.y}))
          return false;
        out.handTo(*held, {-out.shifted.x, -out.shifted.y});
        return true;
      },
      [&] { out.putBack(); });
}

bool playableCanvas(TPaper& paper, int64_t w, int64_t h) {
  const IUnitPlayer* player = unitPlayer(paper);
  return (player ? player->layerSizeAllowed(w, h) : w > 0 && h > 0 && w <= 65535 && h <= 65535) &&
         w <= kImageMaxSide && h <= kImageMaxSide;
}

SPlayOutcome badCanvas(const char* what, int64_t w, int64_t h) {
  return SPlayOutcome::bad(std::string(what) + " of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels (a paper is 1 to " + std::to_string(kImageMaxSide) + " pixels a side)");
}

constexpr uint16_t kSized = kUnitDocument | kUnitRulerImage | kUnitSize;

}  // namespace

// ---------------------------------------------------------------- the record

CCanvasSizeUndo::CCanvasSizeUndo() = default;
CCanvasSizeUndo::~CCanvasSizeUndo() = default;

bool CCanvasSizeUndo::exchange(SUndoUnitTarget& t) {
  IUndoPaperHost* paper = t.paper;
  if (!paper || !layers) return false;
  const sSize inSize = layers->PaperSize();
  const CLayerMngr* in = layers.get();
  std::unique_ptr<CLayerMngr> out = paper->undoReplaceLayerMngr(inSize.x, inSize.y, std::move(layers));
  if (!out) return false;  // a host that cannot trade lists
  layers = std::move(out);
  if (shift.x || shift.y) paper->undoMoveMask(shift);
  shift = {-shift.x, -shift.y};
  if (masks) masks = paper->undoReplaceMaskMngr(inSize.x, inSize.y, std::move(masks));
  paper->undoUpdateMaskPreviews();
  if (rulers) rulers = paper->undoReplaceRulerMngr(std::move(rulers));
  t.activeIndex = in->getCurIndex();
  t.box = {0, 0, inSize.x, inSize.y};
  return true;
}

uint64_t CCanvasSizeUndo::memSize() const {
  return (layers ? layers->calcMemSize() : 0) + (masks ? masks->calcMemSize() : 0);
}

// ---------------------------------------------------------------- resize

bool CCanvasResizeUnit::record(CEventRecorder& rec) const {
  const SEvDocResize r{uint8_t(place), uint8_t(version), width, height};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, kDocResize, &r, sizeof r);
}

bool CCanvasResizeUnit::run(SDocFacets& d, bool undo) const {
  if (!canvasSideOk(width, height)) return false;
  TPaper& p = d.paper;
  const sSize ns{width, height};
  const TPoint ofs = calcPlaceOffset(ns, p.PaperSize(), place);
  TRulerMngr* rulers = withRulers ? p.getRulerMngr() : nullptr;
  const bool keepsHistory = undo && p.isUndoEnable();
  if (keepsHistory) {
    std::unique_ptr<CLayerMngr> nl = makeResizeLayerEx(d.layers, ofs, ns, version, p.getOwnerDW());
    std::unique_ptr<TRulerMngr> nr;
    if (nl && rulers) {
      nr = rulers->movePosAll(ofs, true);
      if (!nr) nl.reset();
    }
    if (nl) {
      STradedOut out = tradeIn(p, ns, ofs, std::move(nl), nullptr, std::move(nr));
      if (!standTraded(d, out, udcnComplexResize, true, [&] { return record(*d.recorder); })) return false;
      activateAfterSizeChange(p, flow);
      return true;
    }
    if (!p.askWithoutUndo()) return false;
  }
  // The moved rulers are made before anything changes and go in with the layers.
  std::unique_ptr<TRulerMngr> movedRulers, oldRulers;
  if (rulers) {
    movedRulers = rulers->movePosAll(ofs, true);
    if (!movedRulers) throw std::bad_alloc();
  }
  const bool done = p.resizePaperInPlace(
      flow, ns, place, version,
      [&] {
        if (movedRulers) oldRulers = p.replaceRulerMngr(std::move(movedRulers));
        // The change stands with its event or not at all.
        if (undo && d.recorder && !record(*d.recorder)) throw std::bad_alloc();
      },
      [&] {
        if (oldRulers) movedRulers = p.replaceRulerMngr(std::move(oldRulers));
      });
  if (!done) return false;
  p.EventEditUndoDispose();
  return true;
}

SPlayOutcome CCanvasResizeUnit::play(TPaper& paper, const SPacketView& r, bool withRulers) {
  const auto d = r.as<SEvDocResize>();
  if (!playableCanvas(paper, d.width, d.height)) return badCanvas("a canvas", d.width, d.height);
  if (!withRulers)
    return SPlayOutcome::result(
        paper.eventEditResize(paper.FlowImage(), d.width, d.height, d.place, d.version, false), "eventEditResize",
        kSized);
  return SPlayOutcome::result(
      paper.eventEditResize2(paper.FlowImage(), d.width, d.height, d.place, d.version, false), "eventEditResize2",
      kSized);
}

// ---------------------------------------------------------------- resample

CCanvasResampleUnit::eForm CCanvasResampleUnit::form() const {
  switch (kind) {
    case old:
      return eForm::old;
    case hq:
      return eForm::hq;
    case hq2:
      return eForm::hq2;
    default:
      return textOpt ? eForm::hq3Text : eForm::hq3;
  }
}

bool CCanvasResampleUnit::record(CEventRecorder& rec, const IEventSource& document) const {
  if (!rec.isRecording() || rec.writeBasicStatus() == 2) return false;
  for (const SEvTextLayer& l : document.textLayers()) {
    SEvTextData attr;
    if (!makeTextDataRecord(attr, l.index, l.text, 1) || !writeTextDataRecord(rec, attr) ||
        !writeTextCharRecords(rec, l.text, kStTextChar))
      return false;
  }
  const SEvDocResolution r{uint16_t(version), width, height};
  return rec.pushPacket(nullptr, kGroupDocument, commandCodeOf<CCanvasResampleUnit>(form()), &r, sizeof r);
}

bool CCanvasResampleUnit::run(SDocFacets& d, bool undo) const {
  if (!canvasSideOk(width, height)) return false;
  TPaper& p = d.paper;
  const sSize ns{width, height};
  const sSize was = p.PaperSize();
  const sFSize factor{float(width) / float(was.x), float(height) / float(was.y)};
  CMaskMngr* selections = d.selections();
  TRulerMngr* rulers = kind == hq3 ? p.getRulerMngr() : nullptr;
  auto recorded = [&] { return !undo || !d.recorder || record(*d.recorder, p); };
  const bool keepsHistory = undo && p.isUndoEnable();
  if (keepsHistory) {
    IPaperHost* host = p.getOwnerDW();
    std::unique_ptr<CLayerMngr> nl;
    switch (kind) {
      case old: nl = makeZoomLayerOld(d.layers, ns, version != 0, host); break;
      case hq: nl = makeZoomLayerHQ(d.layers, ns, version != 0, host); break;
      case hq2: nl = makeZoomLayerHQ2(d.layers, ns, version != 0, false, host); break;
      case hq3: nl = makeZoomLayerHQ2(d.layers, ns, version != 0, textOpt, host); break;
    }
    // Without its selections or rulers the copy could not be undone whole: treat it as none.
    std::unique_ptr<CMaskMngr> nm;
    std::unique_ptr<TRulerMngr> nr;
    if (nl && selections && selections->getMaskCount() > 0) {
      nm = kind == old ? selections->makeResizedCopyOld(ns) : selections->makeResizedCopyHQ(ns);
      if (!nm) nl.reset();
    }
    if (nl && rulers) {
      nr = rulers->changeSizeAll(factor, true);
      if (!nr) nl.reset();
    }
    if (nl) {
      STradedOut out = tradeIn(p, ns, {0, 0}, std::move(nl), std::move(nm), std::move(nr));
      if (!standTraded(d, out, udcnComplexReso, true, recorded)) return false;
      try {
        if (kind == hq) p.makeMergedImage();
      } catch (const std::bad_alloc&) {
        // Only the view's picture: it is made again on the next redraw.
      }
      activateAfterSizeChange(p, flow);
      d.updateRect = rectOfSize(p.PaperSize());
      p.getOwnerDW()->updateMaskView();
      return true;
    }
  }
  // Refused before the selections change, as the layers' own check would come too late.
  if (!canvasResampleFits(d.layers, ns, kind == old || kind == hq ? 1 : 2)) return false;
  if (keepsHistory && !p.askWithoutUndo()) return false;
  // The selections and the rulers are made aside before anything changes, and go in
  // with the layers. A selection that cannot take the new size stays as it is, as
  // before; one that found no memory refuses the whole change.
  std::vector<CMaskMngr::Mask> masks;
  bool masksMade = false;
  if (selections) {
    const CShortfallWatch watch;
    masksMade = selections->makeResolutionMasks(ns, kind == old ? 1 : 2, masks);
    watch.throwIfSeen();
  }
  std::unique_ptr<TRulerMngr> sizedRulers, oldRulers;
  if (rulers) {
    sizedRulers = rulers->changeSizeAll(factor, true);
    if (!sizedRulers) throw std::bad_alloc();
  }
  const int32_t method = kind == old ? 1 : 2;
  const int32_t routine = kind == hq2 ? 2 : kind == hq3 ? 3 : 1;
  const bool ok = p.resampleInPlace(
      ns, method, routine, kind == hq3 && textOpt, masksMade ? &masks : nullptr,
      [&] {
        if (sizedRulers) oldRulers = p.replaceRulerMngr(std::move(sizedRulers));
        // The change stands with its event or not at all.
        if (!recorded()) throw std::bad_alloc();
      },
      [&] {
        if (oldRulers) sizedRulers = p.replaceRulerMngr(std::move(oldRulers));
      });
  if (!ok) return false;
  p.EventEditUndoDispose();
  d.updateRect = rectOfSize(p.PaperSize());
  p.getOwnerDW()->updateMaskView();
  return true;
}

SPlayOutcome CCanvasResampleUnit::play(TPaper& paper, const SPacketView& r, eForm form) {
  const auto d = r.as<SEvDocResolution>();
  const int32_t w = d.width, h = d.height, ver = d.version;
  if (!playableCanvas(paper, w, h)) return badCanvas("a canvas", w, h);
  TFlowImage* flow = paper.FlowImage();
  switch (form) {
    case eForm::old:
      return SPlayOutcome::result(paper.eventEditResolutionOld(flow, w, h, ver, false),
                                  "eventEditResolutionOld", kSized);
    case eForm::hq:
      return SPlayOutcome::result(paper.eventEditResolutionHQ(flow, w, h, ver, false),
                                  "eventEditResolutionHQ", kSized);
    case eForm::hq2:
      return SPlayOutcome::result(paper.eventEditResolutionHQ2(flow, w, h, ver, false),
                                  "eventEditResolutionHQ2", kSized);
    default:
      return SPlayOutcome::result(
          paper.eventEditResolutionHQ3(flow, w, h, ver, form == eForm::hq3Text, false),
          "eventEditResolutionHQ3", kSized);
  }
}

// ---------------------------------------------------------------- crop

bool CCanvasCropUnit::record(CEventRecorder& rec) const {
  const SEvDocCropEx r{uint16_t(layer), uint16_t(version), SEvBox{box.x, box.y, box.w, box.h}};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, kDocCropEx, &r, sizeof r);
}

bool CCanvasCropUnit::run(SDocFacets& d, bool undo) const {
  if (!canvasSideOk(box.w, box.h)) return false;
  TPaper& p = d.paper;
  try {
    // Always made through a copy: without the history the list it replaces is let go.
    std::unique_ptr<CLayerMngr> nl =
        makeResizeLayer(d.layers, box, {box.w, box.h}, version != 0, p.getOwnerDW());
    std::unique_ptr<TRulerMngr> nr;
    TRulerMngr* rulers = withRulers ? p.getRulerMngr() : nullptr;
    if (nl && rulers) nr = rulers->movePosAll({-box.x, -box.y}, true);
    if (!nl || (rulers && !nr)) {
      p.warnCropShortOfMemory();
      return false;
    }
    // The selections keep their place on the picture.
    STradedOut out = tradeIn(p, {box.w, box.h}, {-box.x, -box.y}, std::move(nl), nullptr, std::move(nr));
    if (undo && !standTraded(d, out, udcnComplexCrop, d.undo && p.isUndoEnable(),
                             [&] { return record(*d.recorder); }))
      return false;
    p.EventLayerActive(flow, p.ActiveLayer(), withRulers ? TEditMode(d.editMode) : emLayerImage);
    d.updateRect = rectOfSize(p.PaperSize());
    if (CMaskMngr* m = d.selections()) m->updatePreviewAll();
    return true;
  } catch (...) {
    d.updateRect = rectOfSize(p.PaperSize());
    throw;
  }
}

SPlayOutcome CCanvasCropUnit::play(TPaper& paper, const SPacketView& r, eForm form) {
  // The layer comes first in both layouts.
  const auto d = r.as<SEvDocCropEx>();
  const bool first = form == eForm::first;
  const SEvBox b = first ? r.as<SEvDocCrop>().box : d.box;
  const sBox box{b.x, b.y, b.w, b.h};
  if (!playableCanvas(paper, box.w, box.h)) return badCanvas("a crop", box.w, box.h);
  const int32_t ver = first ? 0 : d.version;
  if (form == eForm::withRulers)
    return SPlayOutcome::result(paper.eventEditCrop2(paper.FlowImage(), d.layer, box, false, ver), "eventEditCrop2",
                                kUnitDocument | kUnitSize | kUnitRulerImage);
  return SPlayOutcome::result(paper.eventEditCrop(paper.FlowImage(), d.layer, box, false, ver), "eventEditCrop",
                              kUnitDocument | kUnitSize);
}

}  // namespace zv
