// Document creation, the layer primitives below the recorded layer commands, layer
// and document thumbnails, the removal of the older layer groups, the memory
// estimate and the window caption.
#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/units/LayerPixelUnits.h"
#include "document/units/PaperCreateUnits.h"
#include "selection/SelectMng.h"
#include "pixels/channelResample.h"
#include "pixels/gutil.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/vclUtil.h"
#include "platform/Status.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// Texts of the caption's suffix.
const char* const kCaptionNetworkText = "Network";
const char* const kCaptionLockedText = "Locked";

}  // namespace

// ---- document creation -------------------------------------------------------------------
bool TPaper::hasAllManagers() const {
  return layerMngr && maskMngr && undoMngrEx && eventRecorder && FRulerMngr;
}

int32_t TPaper::eventEditCreate(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw,
                                int32_t lh, int32_t dpi, bool ctp, bool ltp) {
  SDocFacets d = facets();
  return CPaperCreateUnit{pw, ph, lw, lh, dpi, ctp, ltp}.run(d, name, flow);
}

int32_t TPaper::makeNewPaper(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw,
                             int32_t lh, int32_t dpi, bool ctp, bool ltp, const std::function<bool()>& keep) {
  // A paper whose constructor could not make a manager is no document: every
  // command would have to guard each manager again.
  if (!hasAllManagers()) return ST_OUT_OF_MEMORY;
  if (pw <= 0 || ph <= 0 || lw <= 0 || lh <= 0) return ST_WRONG_SIZE;
  CWaitCursor cursor(m_ownerDW);
  struct CWholePaperOnExit {
    TPaper& p;
    ~CWholePaperOnExit() { p.FLastUpdateRect = {0, 0, p.m_paperSize.x, p.m_paperSize.y}; }
  } wholeOnExit{*this};
  // A paper made in part (a layer whose pixels or levels found no memory, a recording
  // that could not take it) would stand with no packet to replay it from, or a packet
  // for a paper that is not there: it goes back as it was.
  const std::string nameBefore = m_filename;
  const int32_t dpiBefore = m_paperDPI, activeBefore = layerMngr->FActiveIndex;
  const bool canvasBefore = bVisCanvasCol, readyBefore = m_ready;
  const sSize sizeBefore = m_paperSize;
  int32_t idx = -1;
  auto putBack = [&] {
    try {
      if (idx >= 0) {
        layerMngr->popAt(idx);
        layerMngr->FActiveIndex = activeBefore;
        layerMngr->renumberIndex();
      }
      m_filename = nameBefore;
      m_paperDPI = dpiBefore;
      bVisCanvasCol = canvasBefore;
      m_ready = readyBefore;
      if (m_paperSize != sizeBefore) changePaperSize(flow, sizeBefore.x, sizeBefore.y);
    } catch (const std::bad_alloc&) {
      // Only the view's buffers of the old size: made again when next drawn.
    }
  };
  try {
    const CShortfallWatch watch;
    m_filename = name;
    m_paperDPI = dpi;
    bVisCanvasCol = !ctp;
    changePaperSize(flow, pw, ph);

    const bool v1 = isPaintLevelzV1();
    const TLayerMode lm = v1 ? LM_MUL : LM_STD;
    idx = layerMngr->insertLayer(0, v1 ? pw : lw, v1 ? ph : lh, lm, !isUsingNewUndo(), uint8_t(255), true);
    if (idx < 0) {
      putBack();
      return ST_OUT_OF_MEMORY;
    }
    layerMngr->setDefaultCaption(idx, 1);
    CLayerData* ld = layerMngr->getLayer(idx);
    ld->clearImage();
    const bool opaque = v1 || !ltp;
    ld->fillAlpha(opaque ? 255 : 0);
    ld->initPreview(!opaque);
    // The layer's pixels and levels are all there, or the paper is not made.
    watch.throwIfSeen();

    EventLayerActive(flow, idx, emLayerImage);
    UpdateMergedImages(nullptr);
    setGradation(TPoint{0, 0}, TPoint{pw, 0});
    m_ready = true;
    if (keep && !keep()) throw std::bad_alloc();
    return ST_OK;
  } catch (const std::bad_alloc&) {
    putBack();
    err_memHandler();
    return ST_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    putBack();
    err_stdHandler(e.what());
    return ST_EXCEPTION;
  }
}

int32_t TPaper::eventEditCreate(const std::string& Filename, TFlowImage* flow, int32_t x, int32_t y, int32_t dpi,
                                bool ctp, bool ltp) {
  return eventEditCreate(Filename, flow, x, y, x, y, dpi, ctp, ltp);
}

int32_t TPaper::LayerCreate(const std::string& Filename, TFlowImage* flow, int32_t width, int32_t height) {
  const int32_t st = eventEditCreate(Filename, flow, width, height, 0, false, true);
  // The older selection slots replay legacy polygon packets only.
  if (st == 0) m_select = std::make_unique<TSelectMng>(width, height);
  FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  return st;
}

void TPaper::eventBeginRecording() {
  if (!eventRecorder || !eventRecorder->isRecording()) return;
  // A begin the log cannot take leaves the log as it was and is said; the recording goes
  // on from the events before it.
  bool said = true;
  const bool written = guardCommand([&] {
    const bool ok = eventRecorder->pushEventBegin();
    said = false;
    return ok;
  });
  if (!written && !said) err_memHandler();
}

// ---- layer primitives ------------------------------------------------------------------------
// A new layer joins the group of the entry under it: the one at the index below
// where it went (an index past the end appends, so that is then the old top entry).
void TPaper::takeGroupLevelFromBelow(int32_t at) {
  const int32_t below = at - 1;
  layerMngr->getLayer(at)->setGroupLevel(layerMngr->chkIndex(below) ? layerMngr->getLayer(below)->groupLevel : 0);
}

int32_t TPaper::CreateLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis) {
  const int32_t r =
      layerMngr->insertLayer(idx, w, h, lm, !isUsingNewUndo(), isPaintLevelzV1() ? uint8_t(255) : trans, vis);
  if (r < 0) return r;
  chkOldMaskMode(r, lm);
  takeGroupLevelFromBelow(r);
  layerBack();
  return r;
}

int32_t TPaper::CreateLayer(int32_t idx, TLayerMode lm, uint8_t trans, bool vis) {
  return CreateLayer(idx, m_paperSize.x, m_paperSize.y, lm, trans, vis);
}

int32_t TPaper::CreateLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                            uint8_t ATrans, bool AVisible) {
  const int32_t r =
      layerMngr->insertLayer(AIndex, AWidth, AHeight, AMode, AType, !isUsingNewUndo(), ATrans, AVisible);
  if (r < 0) return r;
  chkOldMaskMode(r, AMode);
  takeGroupLevelFromBelow(r);
  layerBack();
  return r;
}

bool TPaper::DeleteLayer(int32_t index) {
  const bool ok = layerMngr->deleteLayer(index);
  if (layerMngr->getLayerCount() == 0 && m_ready) {
    m_ready = false;
    m_emptied = true;
  }
  return ok;
}

// A made paper emptied of its layers is ready again once it has one: the document readers
// make the paper, take its first layer away and add the file's.
void TPaper::layerBack() {
  if (!m_emptied) return;
  m_emptied = false;
  m_ready = true;
}

bool TPaper::CopyLayer(int32_t src, int32_t dst) {
  return layerMngr->copyLayer(dst, src);
}

// ---- thumbnails ------------------------------------------------------------------------------

void TPaper::updatePreview(int32_t idx) {
  if (layerMngr->chkIndex(idx)) layerMngr->getLayer(idx)->updatePreview();
}

void TPaper::updatePreview(int32_t idx, int32_t, int32_t, int32_t, int32_t) {
  updatePreview(idx);
}

void TPaper::updatePreviewAll() {
  layerMngr->updatePreviewAll();
}

void TPaper::makePreviewImage(const sBox& box, bool /*merge*/) {
  if (!m_preview || !m_preview->isEnable()) return;
  int32_t lv = 0;
  for (int32_t k = kMergedLevels - 1; k >= 0; --k) {
    const TTC* m = GetMergedImage(k);
    if (m && m->isEnable() && m->width() >= m_preview->width()) {
      lv = k;
      break;
    }
  }
  const TTC* src = GetMergedImage(lv);
  if (!src || !src->isEnable()) return;
  FilterSmallenHQ(*src, *m_preview);
  // The document window lays a hidden canvas's transparent pixels over its checkerboard
  // whatever the background switch says; the navigator shows the paper the same way.
  if (!bVisCanvasCol) {
    sRect r = boxToRect(box);
    mixInvCheckBoard(*m_preview, r, {0, 0}, {8, 8}, 0xFFC8C8C8u, 0xFFE0E0E0u);
  }
}

// ---- layer content commands ------------------------------------------------------------------
bool TPaper::EventLayerClear(TFlowImage* flow, int32_t index, bool undo) {
  if (!layerMngr->chkIndex(index) || layerMngr->getLayer(index)->layerType() != ltRaster) return false;
  CWaitCursor cursor(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerClearUnit{flow, index}.run(d, undo); });
}

void TPaper::orgEventLayerFill(TFlowImage* flow, int32_t index, uint32_t color) {
  if (!layerMngr->chkIndex(index)) return;
  CLayerData* ld = layerMngr->getLayer(index);
  CBlockVMTC* img = ld->GetImage(0);
  if (!img) return;
  SetFlow(flow, index, false);
  const TStroke* s = m_ownerDW->mainStroke();
  if (isPaintLevelzV1() || !s || !s->isMaskProtected())
    img->FillAll(color | 0xFF000000u);
  else
    img->fillImageAll(color);
  RefreshFlow(flow, index, false, false);
  ld->updateMipmapCaches(true);
  ld->updatePreview();
  FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
}

// ---- memory and caption ----------------------------------------------------------------------
uint64_t TPaper::UsedMemory(uint64_t& Layer, uint64_t& undo) const {
  const TTC* m = GetMergedImage(0);
  const uint64_t s = m ? uint64_t(std::max(m->width(), 0)) * uint64_t(std::max(m->height(), 0)) * 17u : 0;
  Layer = layerMngr->calcMemSize();
  undo = calcUndoMemSize();
  return s + s / 3 + Layer + (maskMngr ? maskMngr->calcMemSize() : 0) + undo;
}

std::string TPaper::GetCaption() const {
  std::string suffix;
  if (m_paperMode == PM_NETWORK) suffix = std::string(shownText(kCaptionNetworkText)) + " ";
  if (m_lockedMode) suffix += shownText(kCaptionLockedText);
  std::string name = m_filename;
  if (!m_ownerDW->titleFullpath()) {
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  return suffix.empty() ? name : name + "( " + suffix + " )";
}

// ---- what the whole-canvas undo records call back ---------------------------------------
bool TPaper::undoRot90(bool right, bool rotAll) { return doRot90(right, rotAll); }

std::unique_ptr<CLayerMngr> TPaper::undoReplaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> m) {
  return replaceLayerMngr(w, h, std::move(m));
}

std::unique_ptr<CMaskMngr> TPaper::undoReplaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> m) {
  return replaceMaskMngr(w, h, std::move(m));
}

bool TPaper::undoMoveMask(TPoint pos) { return moveMask(pos); }

void TPaper::undoUpdateMaskPreviews() {
  if (maskMngr) maskMngr->updatePreviewAll();
}

}  // namespace zv
