// The document object itself: construction, versions and modes, the active layer,
// the paper size and colour, and the read-only queries on the layer list.
#include "document/Paper.h"

#include "document/units/MaskAndCanvasUnits.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "pixels/ColorMath.h"
#include "platform/DebugOut.h"
#include "selection/SelectMng.h"
#include "selection/SelectTransform.h"
#include "platform/Texts.h"

namespace zv {

const char* const kPaperNoMaskMngrText = "failed to create maskMngr!";
const char* const kPaperNoUndoMngrText = "failed to create undoMngrEx!";
const char* const kPaperNoEventMngrText = "failed to create eventMngr!";
const char* const kPaperNoRulerMngrText = "failed to create FPersMngr!";
const char* const kErrMemText = "Not enough memory to do this";
const char* const kErrStdText = "An exception occurred; this could not be done";
const char* const kStrokeTakenBackText = "Not enough memory for this stroke: it was taken back";
const char* const kStrokeCutShortText =
    "Not enough memory to record more of this stroke: it ends where it was recorded";
const char* const kLayerCommandFailedText = "Failed to execute layer command!";

// ---- the update event ----------------------------------------------------------------
void TThreadUpdateEvent::set() {
  {
    // Taking the lock keeps a waiter from missing the change between its test of the flag and its
    // sleep.
    std::lock_guard<std::mutex> g(FLock);
    FSet = true;
  }
  FCond.notify_all();
}

void TThreadUpdateEvent::reset() {
  std::lock_guard<std::mutex> g(FLock);
  FSet = false;
}

bool TThreadUpdateEvent::isSet() const {
  return FSet.load(std::memory_order_acquire);
}

bool TThreadUpdateEvent::waitFor(int32_t ms) const {
  std::unique_lock<std::mutex> g(FLock);
  // A negative ms counts as 0 and only tests the flag. The predicate absorbs spurious wake-ups,
  // and the lock held here makes the relaxed load enough.
  return FCond.wait_for(g, std::chrono::milliseconds(std::max(ms, 0)), [this] { return FSet.load(std::memory_order_relaxed); });
}

IPaperHost& headlessPaperHost() {
  static CHeadlessPaperHost host;
  return host;
}

// ---- construction ---------------------------------------------------------------------
TPaper::TPaper(IPaperHost* dw, int32_t AMaxLayerPreviewSize, int32_t AMaxMaskPreviewSize)
    : m_ownerDW(dw ? dw : &headlessPaperHost()) {
  FErrMemWarning = shownText(kErrMemText);
  FErrStdWarning = shownText(kErrStdText);
  m_preview = std::make_unique<TMTC>();
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    FMergedImageList.push_back(std::make_unique<TTC>());
    FMergedImageList.back()->setLazyFill(true);
  }
  FFlowImage = std::make_unique<TFlowImage>(this);
  // The paper's own merge bands, drawn into only by layer sets and clipping groups (see
  // TMergeBands::resize).
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    FTmpClippingImageList.push_back(std::make_unique<TMTC>());
    FTmpClippingImageList.back()->setLazyFill(true);
  }
  FTmpClippingImage = FTmpClippingImageList[0].get();
  FEyedropperClippingBuffer = std::make_unique<TMTC>();
  FEyedropperClippingBuffer->Resize(1, 1);
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    FTmpMergeImageList.push_back(std::make_unique<TMTC>());
    FTmpMergeImageList.back()->setLazyFill(true);
  }

  layerMngr = std::make_unique<CLayerMngr>(24, AMaxLayerPreviewSize);
  // Needs the layer list made above, which takes the parameter table. The stored version is still
  // 0, so the call is not skipped as unchanged and the merge routine gets chosen.
  writeLayerBindVersion(kNewLayerBindVersion);

  // A manager that cannot be made leaves its pointer null instead of failing the constructor, so
  // later code has to test for it, as changePaperSize does with maskMngr.
  try {
    maskMngr = std::make_unique<CMaskMngr>(16);
    maskMngr->setMaxPreviewSize({AMaxMaskPreviewSize, AMaxMaskPreviewSize});
  } catch (...) {
    maskMngr.reset();
    debugOutput(kPaperNoMaskMngrText);
  }
  initUndoMngr();
  try {
    eventRecorder = std::make_unique<CEventRecorder>(this, 0x100000, 0x10000);
    // The recorder gets 34 more than the undo limit and never less than 8: the headless host's 100
    // gives 134.
    const int32_t n = std::max(m_ownerDW->undoMax() + 34, 8);
    eventRecorder->startRecording(this, n, n);
  } catch (...) {
    eventRecorder.reset();
    debugOutput(kPaperNoEventMngrText);
  }
  try {
    FRulerMngr = std::make_unique<TRulerMngr>();
  } catch (...) {
    FRulerMngr.reset();
    debugOutput(kPaperNoRulerMngrText);
  }
  strokeMngr6 = std::make_unique<TStrokeManager>();
  strokeMngr6->SetPutContext(&FPutState->put());
  // A new document draws fresh jitter seeds; nothing here reads the clock so that a
  // recorded stroke, which carries its own seed, replays identically.
  std::random_device rd;
  FJitterSeeds.Init(rd() % 0x7FFFFFFFu);
}

TPaper::~TPaper() {
  m_ready = false;
  // A paper closed while its free transform is live takes the transformer with it (it
  // reads the managers freed below).
  delete FFreeTransformer;
  FFreeTransformer = nullptr;
  destroyCustomTextEditor(false);
  // The player may still have its nib images in the stroke manager.
  FEventPlayer.reset();
  // The managers hold references into each other (undo records into the layer
  // list); free the holders of references before what they refer to.
  undoMngrEx.reset();
  maskMngr.reset();
  layerMngr.reset();
  eventRecorder.reset();
  FRulerMngr.reset();
  strokeMngr6.reset();
  endMoveSplitter();
}

// ---- versions and modes ----------------------------------------------------------------
void TPaper::writeLayerBindVersion(uint32_t Value) {
  // An unchanged version returns before the costly merge of the whole picture below.
  if (Value == FLayerBindVersion) return;
  FLayerBindVersion = Value;
  // The bound is exclusive: version 0x40000 itself still merges the old way.
  FMergeLayerFunction = Value > 0x40000 ? &TPaper::mergeLayerNew : &TPaper::mergeLayerOld;
  if (layerMngr) layerMngr->SetLayerParamTable(Value);
  makeMergedImage();
}

void TPaper::writeStopMergeFlag(bool Value) {
  FStopMergeFlag = Value;
  // A running free transform has long loops of its own that must stop with the merges.
  if (FFreeTransformer) FFreeTransformer->setStopMergeFlag(Value);
}

bool TPaper::initUndoMngr() {
  try {
    const int32_t um = m_ownerDW->undoMax();
    // The undo manager keeps a plain pointer to the layer list, so the list has to exist first. On
    // failure no manager is left at all, not even an earlier one.
    undoMngrEx = std::make_unique<CUndoMngrEx>(this, layerMngr.get(), um, um, 32);
    layerMngr->freeUndoMngrAll();
    return true;
  } catch (...) {
    undoMngrEx.reset();
    debugOutput(kPaperNoUndoMngrText);
    return false;
  }
}

// Does not free the transformer held before; whoever ends a transform does that, and the
// destructor takes one still live. The layer list is emptied at start and end alike, so a
// transform of several layers must fill it after this call.
void TPaper::setFreeTransformer(TSelectTransform* t) {
  FFreeTransformer = t;
  FTransformLayerList.clear();
  if (t) t->setStopMergeFlag(FStopMergeFlag);
}

void TPaper::writeEditMode(TEditMode Value) {
  // The flow's alpha serves both modes, so it is reloaded on a change: cleared for painting the
  // image, filled with the layer's mask for editing the mask. The stroke manager's draw mode is
  // set even when the mode stays the same.
  if (Value != FEditMode) {
    if (Value == emLayerImage) {
      if (TChannel* a = FFlowImage->Alpha()) a->PixelFill(0);
    } else if (Value == emLayerMask) {
      CLayerData* ld = getActiveLayerData();
      if (ld && ld->HasLayerMask()) FFlowImage->SetAlphaFlow(ActiveLayer(), ld->GetFullLayerMask());
    }
  }
  FEditMode = Value;
  if (strokeMngr6) strokeMngr6->SetDrawMode(Value == emLayerMask ? pdm1Channel : pdmBrush);
}

int32_t TPaper::readShapeRendererVersion() const {
  return strokeMngr6 ? int32_t(strokeMngr6->ShapeRendererVersion()) : 0;
}

void TPaper::writeShapeRendererVersion(int32_t Value) {
  if (strokeMngr6) strokeMngr6->SetShapeRendererVersion(uint32_t(Value));
}

TStroke* TPaper::getActiveStroke() const {
  // While the paper's own player plays, commands act on the replayed pen, not the tool window's.
  if (FEventPlayer && FEventPlayer->Status() == esPlaying)
    if (TStroke* s = FEventPlayer->playbackPen()) return s;
  if (FEventPlayer && m_ownerDW->isEventPlaying()) {
    // This stroke is returned even when it is null, without falling back to the main window's.
    if (m_ownerDW->eventType() == evtWPE) return m_ownerDW->eventStroke();
  }
  return m_ownerDW->mainStroke();
}

// ---- active layer -------------------------------------------------------------------------
CLayerData* TPaper::getActiveLayerData() const {
  const int32_t i = ActiveLayer();
  return layerMngr->chkIndex(i) ? layerMngr->getLayer(i) : nullptr;
}

bool TPaper::SetFlow(TFlowImage* flow, int32_t index, bool force) {
  if (!flow || !layerMngr->chkIndex(index)) return false;
  return flow->SetFlow(index, layerMngr->getLayer(index)->GetImage(0), force);
}

void TPaper::EventLayerActive(TFlowImage* flow, int32_t index, TEditMode AEditMode) {
  // A set is made active through its end entry. The index is checked again afterwards, since the
  // look-up may not give a valid one.
  if (layerMngr->chkIndex(index) && layerMngr->getLayer(index)->layerType() == ltSetBegin) {
    index = layerMngr->setEndOf(index);
  }
  if (!layerMngr->chkIndex(index)) return;
  // Must come before writeEditMode, which loads the mask of whichever layer is current.
  layerMngr->setCurIndex(index);
  CLayerData* ld = layerMngr->getLayer(index);
  // A request to edit the mask of a layer without one falls back to its image.
  writeEditMode(ld->HasLayerMask() ? AEditMode : emLayerImage);
  if (TStroke* s = getActiveStroke()) s->switchMaskProtection(ld->MaskProtected(), false);
  FSelectedLayerIndexList.clear();
  if (flow) SetFlow(flow, index, true);
}

void TPaper::EventLayerActive(int32_t x, int32_t y, bool& AActive) {
  const int32_t idx = getTopLevelLayerIndex(x, y);
  AActive = idx >= 0;
  if (AActive) EventLayerActive(FFlowImage.get(), idx, emLayerImage);
}

// Walks the list from index 0 upward and keeps the last hit, so the result is the highest visible
// layer with some alpha at the point, or -1. Set entries are never the result; the members of a
// visible set are tested one by one.
int32_t TPaper::getTopLevelLayerIndex(int32_t x, int32_t y) const {
  int32_t result = -1;
  const int32_t n = layerMngr->getLayerCount();
  for (int32_t i = 0; i < n;) {
    CLayerData* ld = layerMngr->getLayer(i);
    const eLayerType t = ld->layerType();
    if (!ld->Visible() || ld->Opacity() == 0) {
      if (t == ltSetBegin) {
        // The set's clipping members go with it: they clip to nothing visible.
        const int32_t e = layerMngr->setEndOf(i);
        // A hidden set is jumped over whole: with its begin at 2, its end at 5 and one clipped
        // entry, the walk goes on at 7.
        i = (e > i ? e : i) + 1 + layerMngr->countClipMember(i);
      } else {
        i += 1 + layerMngr->countClipMember(i);
      }
      continue;
    }
    if (t == ltSetBegin || t == ltSetEnd) {
      ++i;
      continue;
    }
    // Where the base layer is transparent its clipped entries show nothing either, so they are
    // skipped with it. After a hit they are tested in turn and may replace it.
    if ((ld->GetMaskedColor(x, y) >> 24) == 0) {
      i += 1 + layerMngr->countClipMember(i);
      continue;
    }
    result = i;
    ++i;
  }
  return result;
}

TLayerSheetColorInfo TPaper::GetParentLayersetSheetColorInfo(int32_t AIndex) const {
  if (!layerMngr->chkIndex(AIndex)) return TLayerSheetColorInfo{};
  return layerMngr->GetParentLayersetSheetColorInfo(AIndex);
}

bool TPaper::ActiveLayerIsLocked() const {
  const CLayerData* ld = getActiveLayerData();
  if (!ld) return false;
  return ld->Locked() || layerMngr->isParentLayersetLocked(ActiveLayer());
}

bool TPaper::isLayerMaskProtected(int32_t idx) const {
  return layerMngr->chkIndex(idx) && layerMngr->getLayer(idx)->MaskProtected();
}

// Width and height are taken separately: layers of 100 x 20 and 30 x 80 give 100 x 80, which no
// single layer has. With no layers, size is left untouched.
bool TPaper::getMaxSize(sSize* size) const {
  const int32_t n = layerMngr->getLayerCount();
  if (n == 0) return false;
  sSize m{0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const sSize s = layerMngr->getLayer(i)->imageSize();
    m.x = std::max(m.x, s.x);
    m.y = std::max(m.y, s.y);
  }
  if (size) *size = m;
  return true;
}

// Gives the entry's opacity multiplied by those of the groups around it, 0 when it is hidden. ltbl
// keeps the latest entry seen per group level, so the enclosing entries must have been passed in
// before; a level never filled counts as opacity 0.
uint8_t TPaper::updtGrpLyrTbl(int32_t idx, std::vector<std::array<int32_t, 3>>& ltbl) const {
  const CLayerData* ld = layerMngr->getLayer(idx);
  const int32_t g = std::max(ld->groupLevel, 0);
  if (int32_t(ltbl.size()) <= g) ltbl.resize(size_t(g) + 1, {0, 0, 0});
  ltbl[size_t(g)] = {idx, g, ld->Opacity()};
  if (!ld->Visible()) return 0;
  uint32_t a = ld->Opacity();
  // The multiply and shift divide by 255 without a division: 128 and 128 give 64. The largest
  // product, 255 * 255 * 32897, still fits in 32 bits.
  for (int32_t row = g - 1; row >= 0; --row) a = (a * uint32_t(ltbl[size_t(row)][2]) * 32897u) >> 23;
  return uint8_t(a);
}

// The result tells whether the document is at the first paint level, not whether the alpha was
// filled, which also depends on the mode and index.
bool TPaper::chkOldMaskMode(int32_t idx, TLayerMode lm) {
  const bool old = actPaintLevel == PAINT_LEVEL_zV1;
  if (old) setOldMaskMode(idx, lm);
  return old;
}

void TPaper::setOldMaskMode(int32_t idx, TLayerMode lm) {
  if (!layerMngr->chkIndex(idx)) return;
  if (int32_t(lm) < 3) layerMngr->getLayer(idx)->fillAlpha(255);
}

// ---- paper size and colour ---------------------------------------------------------------
void TPaper::changePaperSize(TFlowImage* flow, int32_t w, int32_t h) {
  m_paperSize = {w, h};
  layerMngr->setPaperSize(w, h);
  if (maskMngr) maskMngr->setPaperSize({w, h});
  if (m_select) m_select->Resize(w, h);
  if (flow) flow->changeSize(false);
  // The merge thread may still read the merged images; wait until its pass ends.
  // Headless and during playback nothing else merges, and the wait never pumps input.
  if (!isEventPlaying()) {
    // There is no overall limit, so a merge thread that called this inside its own pass would wait
    // forever.
    while (!FThreadUpdateEvent.waitFor(50)) {
    }
  }
  // Each level halves the one before, rounded up so that an odd edge keeps its pixel: a paper 1001
  // wide gives 1001, 501, 251, 126 and 63, with bands of 128, 64, 32, 16 and 8 rows.
  int32_t lw = w, lh = h, band = kMergeBandRows;
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    if (FMergedImageList[size_t(k)]->Resize(lw, lh)) FMergedImageList[size_t(k)]->fillAll(0x00FFFFFFu);
    FTmpClippingImageList[size_t(k)]->Resize(lw, band);
    FTmpMergeImageList[size_t(k)]->Resize(lw, band);
    lw = (lw + 1) / 2;
    lh = (lh + 1) / 2;
    band = (band + 1) / 2;
  }
}

bool TPaper::EventEditPC(uint32_t color, bool undo) {
  SDocFacets d = facets();
  // The unit runs inside guardCommand, so running out of memory or another standard exception is
  // shown to the user and comes back as false.
  return guardCommand([&] { return CPaperColorUnit{color}.run(d, undo); });
}

bool TPaper::switchVisCanvasColor(bool sw, bool bg, bool updt, bool setCursor) {
  // The switches act only on a white paper; false means that nothing changed.
  if (m_canvascolor != 0xFFFFFF) return false;
  if (sw == bVisCanvasCol && bg == bVisBGPat) return false;
  bVisCanvasCol = sw;
  bVisBGPat = bg;
  CWaitCursor wc(setCursor ? m_ownerDW : nullptr);
  try {
    if (updt) makeMergedImage();
  } catch (...) {
    // The switches have already changed when the merge throws, so the whole paper is still marked
    // for redrawing.
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    throw;
  }
  FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  return true;
}

// Each edge is clamped alone, so a rectangle wholly off the paper collapses to an empty one on its
// border: x from -50 to -10 becomes 0 to 0.
void TPaper::writeLastUpdateRect(sRect Value) {
  Value.x0 = std::clamp(Value.x0, 0, m_paperSize.x);
  Value.x1 = std::clamp(Value.x1, 0, m_paperSize.x);
  Value.y0 = std::clamp(Value.y0, 0, m_paperSize.y);
  Value.y1 = std::clamp(Value.y1, 0, m_paperSize.y);
  FLastUpdateRect = Value;
}

// ---- IUndoPaperHost ----------------------------------------------------------------------
int32_t TPaper::undoActiveMaskIndex() const {
  return maskMngr && maskMngr->hasActiveMask() ? maskMngr->getCurIndex() : -1;
}

// Ownership is exchanged: the paper takes m and the caller gets the old rulers, so the same call
// made with those puts them back.
std::unique_ptr<TRulerMngr> TPaper::undoReplaceRulerMngr(std::unique_ptr<TRulerMngr> m) {
  std::swap(FRulerMngr, m);
  return m;
}

}  // namespace zv
