// The document: one TPaper per document window. It owns the layer list, the selection
// masks, the rulers, the undo manager, the recorder, the stroke managers, the flow image
// (the working copy of the active layer) and the five-level merged-image pyramid, and
// every edit of a document is one of its commands.
//
// The class is split over several files by what each holds:
//   Paper.cpp          construction, versions and modes, active layer, size and colour
//   PaperFlow.cpp      the flow image and the paper's flow routines
//   PaperCmd.cpp       undo stock, pushUndo forms, undo hand-off, error handlers
//   PaperMerge.cpp     the merged-image pyramid and the compositing walk
//   PaperTransform.cpp canvas and layer transforms
//   PaperGeometry.cpp  layer geometry
//   PaperCreate.cpp    document creation, layer lifecycle, previews and caption
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "brush/Gradient.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/PaperGeometry.h"
#include "document/layers/layer2.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/CommandUnit.h"
#include "events/evntRecorder.h"
#include "pixels/TTC.h"
#include "pixels/channel.h"
#include "pixels/mask2Mngr.h"
#include "pixels/pixelPut.h"
#include "rulers/rulerMngr.h"
#include "transform/transformTypes.h"

namespace zv {

class TPaper;
class TStroke;
struct SZlyHeader;
struct SBlkTextData;
class TFontList;
class TStrokeManager;
class CStrokeMngr;   // the fourth-generation manager (older recordings)
class CStrokeMngr5;  // the fifth-generation manager
class TPaintParam;   // a brush as the tool window holds it (brush/modedef2.h)
struct TOlderStrokes;
// Owns the older generations' managers and renderers; defined with them.
struct TOlderStrokesDelete {
  void operator()(TOlderStrokes* p) const;
};
class CPat8;
class CBlockVMTC;
class CBlockVCH;
class TSelectTransform;  // free transform in progress (selection tools)
class TFontTextEditor;   // the in-place text editor (text subsystem)
class TSelectMove;       // selection move in progress (selection tools)
enum eMoveTarget : uint8_t;  // what a selected-area move carries of a layer (SelectMove.h)
using TMoveTargets = std::map<int32_t, eMoveTarget>;
class TSelectMng;        // the older selection manager
class CEventPlayer;      // present only while a recording replays into the paper
struct SFillSetup;       // what a figure fill writes with (selection/filMngr.h)
class CToneMngr;         // the tool window's screen tones and patterns (brush/Pattern.h)

enum TPaperMode : uint8_t { PM_NORMAL, PM_NETWORK, PM_SHUTDOWN };
enum eFlowImageType : uint8_t { fitEmpty, fitActiveLayer, fitVramCache };
// How a recording being played back was made.
enum eEventType : uint8_t { evtWPE, evtZES };
// What the magic wand and the bucket fill sample: the layer alone or the merged picture.
enum wandOptTarget : int32_t { wotLayer = 0, wotVram = 1 };
// How a selection is made from a layer: from its pixel values or from its opacity.
enum eMaskLayerConv : int32_t { mlcValue = 0, mlcMask = 1 };

constexpr uint32_t kNewLayerBindVersion = 0xC0000;
constexpr int32_t kMergedLevels = 5;
constexpr int32_t kMergeBandRows = 128;

// Texts the document sends to the debugger output or shows.
extern const char* const kPaperNoMaskMngrText;      // "failed to create maskMngr!"
extern const char* const kPaperNoUndoMngrText;      // "failed to create undoMngrEx!"
extern const char* const kPaperNoEventMngrText;     // "failed to create eventMngr!"
extern const char* const kPaperNoRulerMngrText;     // "failed to create FPersMngr!"
extern const char* const kErrMemText;               // "Not enough memory to do this"
extern const char* const kErrStdText;               // "An exception occurred; this could not be done"
extern const char* const kStrokeTakenBackText;      // a stroke short of memory was taken back
extern const char* const kStrokeCutShortText;       // a stroke whose samples could no longer be recorded
extern const char* const kLayerCommandFailedText;   // "Failed to execute layer command!"
extern const char* const kSelectionWord;            // "Selection", the title word of masks made from layers

// A manual-reset event, one per document: the merge thread resets it while a pass
// runs and sets it when the pass ends; the paper waits on it before resizing the
// merged images. Unnamed, so two processes never share one.
class TThreadUpdateEvent {
 public:
  explicit TThreadUpdateEvent(bool signalled = true) : FSet(signalled) {}
  void set();
  void reset();
  bool isSet() const;
  // Waits up to ms milliseconds; true when the event is (or becomes) set.
  bool waitFor(int32_t ms) const;

 private:
  mutable std::mutex FLock;
  mutable std::condition_variable FCond;
  // Written under FLock (the waits depend on it); read without it, so that a long loop may
  // test for a new request once a row at the cost of a load.
  std::atomic<bool> FSet;
};

// What the document needs of its window, the application shell and the tool window.
// The desktop program supplies one; headless runs (tests, the render command) use
// CHeadlessPaperHost, whose answers are quiet defaults.
class IPaperHost {
 public:
  virtual ~IPaperHost() = default;
  // Window (playback state of the document window).
  virtual bool isEventPlaying() const { return false; }
  virtual eEventType eventType() const { return evtZES; }
  virtual TStroke* eventStroke() const { return nullptr; }  // the stroke of a legacy playback
  // Application shell.
  virtual TStroke* mainStroke() const { return nullptr; }  // the main window's current stroke
  virtual int32_t undoMax() const { return 100; }           // profile: maximum undo count
  virtual bool titleFullpath() const { return false; }      // profile: full path in captions
  // The message box of the whole-document commands whose undo copy could not be
  // made: true for OK (go on without undo), false for Cancel.
  virtual bool confirmWithoutUndo(const std::string& /*text*/) { return true; }
  virtual void beginWaitCursor() {}
  virtual void endWaitCursor() {}
  // Progress of long commands (nil-safe on the caller's side: false = no dialog).
  virtual bool beginProgress(int32_t /*steps*/, const std::string& /*caption*/) { return false; }
  virtual void progressMessage(const std::string& /*text*/) {}
  virtual void progressStep(int32_t /*n*/) {}
  virtual void endProgress() {}
  // Tool window refreshes.
  virtual void updateLayerView() {}
  virtual void updateMaskView(int32_t /*index*/ = -1) {}
  // Profile: the magic wand's and the bucket fill's tolerance and sampling target
  // (wandOptTarget).
  virtual int32_t wandLimit() const { return 60; }
  virtual int32_t wandTarget() const { return wotLayer; }
  virtual int32_t fillLimit() const { return 60; }
  virtual int32_t fillTarget() const { return wotLayer; }
  // Tool window: the tone manager whose current tone strokes with the tone switch use.
  virtual const CToneMngr* toneMngr() const { return nullptr; }
};

class CHeadlessPaperHost : public IPaperHost {};
IPaperHost& headlessPaperHost();

// The host's wait cursor for one command, restored however the command ends. A null
// host (a helper called with no window) shows none.
class CWaitCursor {
 public:
  explicit CWaitCursor(IPaperHost* host) : m_host(host) {
    if (m_host) m_host->beginWaitCursor();
  }
  ~CWaitCursor() {
    if (m_host) m_host->endWaitCursor();
  }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  IPaperHost* m_host;
};

// ---------------------------------------------------------------------------------
// The flow image: a flat working copy of the active layer in five levels of colour
// and five levels of an 8-bit alpha channel. Pixel (0, 0) of the flow is pixel (0, 0)
// of the layer's block image, which lies at viewPos on the paper.
class TFlowImage {
 public:
  explicit TFlowImage(TPaper* Paper);
  virtual ~TFlowImage();
  TFlowImage(const TFlowImage&) = delete;
  TFlowImage& operator=(const TFlowImage&) = delete;

  TPaper* ownerPaper() const { return m_paper; }
  TMTC* Image() const { return getImage(0); }
  TChannel* Alpha() const { return getMask(0); }
  TMTC* getImage(int32_t AIndex) const;
  TChannel* getMask(int32_t AIndex) const;
  int32_t LayerIndex() const { return m_layerIdx; }
  eFlowImageType ImageType() const { return m_imageType; }
  void setImageType(eFlowImageType t) { m_imageType = t; }

  int32_t GetMipmapOriginX(int32_t AIndex) const;
  int32_t GetMipmapOriginY(int32_t AIndex) const;
  void ClearFlowImage(uint32_t AColor);
  bool SetFlow(int32_t idx, CBlockVMTC* blk, bool force);
  bool SetAlphaFlow(int32_t AIndex, CBlockVCH* ASrc);
  bool changeSize(bool shrink);
  void updateMipmap();
  void updateMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH);
  void updateMipmap(const sRect* ARect);
  // The level-0 rectangle updateMipmap() rebuilds (the active layer's extent widened to
  // whole blocks); false when nothing would be.
  bool wholeMipmapRect(sRect& r) const;
  // The part of updateMipmap() that rows [y0, y1) of level 0 feed, r being the rectangle
  // above: level k's rows [y0 >> k, min(y1, r.y1) >> k) from level k - 1. y0 (and y1 short
  // of r's end) a multiple of 2^(levels - 1), so that bands of such rows cut every level
  // into the same rows as the whole update and read only rows of their own band.
  void updateMipmapRows(const sRect& r, int32_t y0, int32_t y1);
  void updateAlphaMipmap();
  void updateAlphaMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH);
  void updateAlphaMipmap(const sRect* ARect);
  // After a refresh of rows r from the layer: their pages that hold one colour go back
  // to first touch (a new or cleared layer leaves almost all of them so). loaded: the
  // refresh wrote every pixel of this rectangle of level 0 and reduced every level over
  // it widened to whole blocks, so the pages holding those pixels need no look-up in the
  // system's page map (TMTC::releaseUniformRows).
  void releaseUniformRows(const sRect& r, const sRect* loaded = nullptr);
  // Whether the flow was loaded from layer idx as it stands (the same layer object, at the
  // size of its block grid): the test SetFlow makes before it loads again.
  bool holdsLayer(int32_t idx) const;
  // While held, updateMipmap only notes the blocks it would reduce; releaseMipmap (or
  // anything that resizes, reloads or rewrites the levels) reduces each noted block once.
  // A played step's points overlap block for block, so most of their reductions go.
  // The same blocks are reduced from the same level 0, so the levels end byte for byte
  // as they would have.
  void holdMipmap();
  void releaseMipmap();
  // The part of box (flow coordinates) past the extent of the layer image src goes back
  // to what the layer reads there; the reduced levels follow.
  void restorePastLayer(const CBlockVMTC& src, const sBox& box);

  TPoint viewPos{0, 0};
  TPoint MaskViewPos{0, 0};
  sSize viewSize{0, 0};

 private:
  CLayerData* layerAt(int32_t idx) const;
  // The block edge of the active layer's level-0 store (the default edge without one).
  int32_t activeBlockEdge() const;
  bool resizeColourLevels(sSize need);
  void copyLayerLevels(CLayerData& ld, CBlockVMTC& blk);
  // Level 0's rectangle r (widened to whole blocks) reduced into every level above.
  void reduceLevels(sRect r) const;
  void noteHeldBlocks(const sRect& r);
  // Reduces the blocks noted while held; a no-op when none are.
  void flushHeldMipmap();

  TPaper* m_paper;
  int32_t m_layerIdx = -1;
  // The layer the flow was loaded from, besides its index: a layer inserted or removed
  // below it moves another layer to that index, whose pixels the flow does not hold.
  const CLayerData* m_layerObj = nullptr;
  int32_t m_layerId = -1;
  eFlowImageType m_imageType = fitEmpty;
  std::vector<std::unique_ptr<TMTC>> m_mipmapCache;          // colour levels 0..4
  std::vector<std::unique_ptr<TChannel>> m_alphaMipmapCache;  // alpha levels 0..4
  bool m_holdMipmap = false;
  // The blocks noted while held: a grid of m_heldGrid blocks of edge m_heldEdge over
  // level 0, one byte each.
  std::vector<uint8_t> m_heldBlocks;
  bool m_heldAny = false;
  int32_t m_heldEdge = 0;
  sSize m_heldGrid{0, 0};
};

// ---------------------------------------------------------------------------------
// The scratch of one merge: a clipping band and a layer-set band (a few rows of a level,
// at most 128 halved per level), the nested sets' content for the band being merged, and
// a flat copy of a mask. A merge writes only these and its destination; each thread that
// merges owns its own TMergeBands, so two merges never share scratch or touch layer data.
class TMergeBands {
 public:
  TMergeBands() = default;
  // Borrows the two band images (the caller keeps them alive).
  TMergeBands(TMTC* AClippingBand, TMTC* ALayersetBand) : FClip(AClippingBand), FBand(ALayersetBand) {}
  TMergeBands(const TMergeBands&) = delete;
  TMergeBands& operator=(const TMergeBands&) = delete;
  // Owned band images of width x rows (for a merge thread: 10000 x (128 >> level)).
  bool resize(int32_t width, int32_t rows);
  void borrow(TMTC* AClippingBand, TMTC* ALayersetBand);
  TMTC* clippingBand() const { return FClip; }
  TMTC* layersetBand() const { return FBand; }
  // The size of the pieces a merge works in: what both bands hold.
  sSize tileSize() const;
  // A per-merge image keyed by a list index, at least size big (contents undefined).
  TMTC* cache(int32_t key, sSize size);
  TChannel* maskScratch(sSize size);
  // Let the eyedropper keep its per-set 1 x 1 buffers in the paper's dictionary.
  void useCacheMap(std::map<int32_t, std::unique_ptr<TMTC>>* m) { FCacheMap = m ? m : &FOwnCaches; }
  // Drops cached images of entries at or above count.
  void trim(int32_t count);

 private:
  TMTC* FClip = nullptr;
  TMTC* FBand = nullptr;
  std::unique_ptr<TMTC> FOwnClip, FOwnBand;
  std::map<int32_t, std::unique_ptr<TMTC>> FOwnCaches;
  std::map<int32_t, std::unique_ptr<TMTC>>* FCacheMap = &FOwnCaches;
  std::unique_ptr<TChannel> FMask;
};

// ---------------------------------------------------------------------------------
class TPaper : public IUndoPaperHost, public TPenDocument, public IEventSource {
 public:
  // The gradient colour and attributes are state the brush engine owns; the paper
  // keeps none of its own here.
  TPaper(IPaperHost* dw, int32_t AMaxLayerPreviewSize, int32_t AMaxMaskPreviewSize);
  ~TPaper() override;
  TPaper(const TPaper&) = delete;
  TPaper& operator=(const TPaper&) = delete;

  void setOwner(IPaperHost* dw) { m_ownerDW = dw ? dw : &headlessPaperHost(); }
  IPaperHost* getOwnerDW() const { return m_ownerDW; }

  // ======== Document core (Paper.cpp) ========
  // ---- versions and modes ----
  uint32_t LayerBindVersion() const { return FLayerBindVersion; }
  void writeLayerBindVersion(uint32_t Value);
  bool StopMergeFlag() const { return FStopMergeFlag; }
  void writeStopMergeFlag(bool Value);
  TEditMode EditMode() const { return FEditMode; }
  void writeEditMode(TEditMode Value);
  int32_t readShapeRendererVersion() const;
  void writeShapeRendererVersion(int32_t Value);
  ePaintLevel getActPaintLevel() const { return actPaintLevel; }
  ePaintLevel maxPaintLevel = PAINT_LEVEL_zV6;
  ePaintLevel actPaintLevel = PAINT_LEVEL_zV6;
  bool isPaintLevelzV1() const override { return actPaintLevel == PAINT_LEVEL_zV1; }
  SPutContext* penPutContext() const override { return &FPutState->put(); }
  // What this document's strokes paint with, and the window they read the selection,
  // tone and gradient through.
  TPutState& putState() const { return *FPutState; }
  // The generator the document's sixth-generation strokes draw their jitter seeds from;
  // a new document seeds it afresh.
  TXorShift& jitterSeeds() { return FJitterSeeds; }
  SPutContext& putContext() const { return FPutState->put(); }
  TStroke* getActiveStroke() const;
  // The window plays a recording, or the paper's own player does.
  bool isEventPlaying() const {
    return m_ownerDW->isEventPlaying() || (FEventPlayer && FEventPlayer->Status() == esPlaying);
  }

  // ---- active layer and flow ----
  TFlowImage* FlowImage() const { return FFlowImage.get(); }
  bool SetFlow(TFlowImage* flow, int32_t index, bool force);
  void EventLayerActive(TFlowImage* flow, int32_t index, TEditMode AEditMode);
  void EventLayerActive(int32_t x, int32_t y, bool& AActive);
  int32_t getTopLevelLayerIndex(int32_t x, int32_t y) const;
  int32_t ActiveLayer() const { return layerMngr->getCurIndex(); }
  int32_t MaxLayerIndex() const { return layerMngr->getMaxIndex(); }
  int32_t getLayerCount() const { return layerMngr->getLayerCount(); }
  CLayerData* getLayerData(int32_t idx) const { return layerMngr->getLayer(idx); }
  CLayerData* getActiveLayerData() const;
  int32_t getListviewableLayerCount() const { return layerMngr->getListviewableLayerCount(); }
  int32_t ListviewIndex2LayerIndex(int32_t i) const { return layerMngr->ListviewIndex2LayerIndex(i); }
  int32_t LayerIndex2ListviewIndex(int32_t i) const { return layerMngr->LayerIndex2ListviewIndex(i); }
  bool isParentLayersetVisible(int32_t i) const { return layerMngr->isParentLayersetVisible(i); }
  bool isParentLayersetLocked(int32_t i) const { return layerMngr->isParentLayersetLocked(i); }
  TLayerSheetColorInfo GetParentLayersetSheetColorInfo(int32_t AIndex) const;
  bool ActiveLayerIsLocked() const;
  bool isLayerMaskProtected(int32_t idx) const;
  bool LayerHasExtendsize(int32_t AIndex) const { return layerMngr->hasExtendSize(AIndex); }
  bool ActiveLayerHasExtendSize() const { return LayerHasExtendsize(ActiveLayer()); }
  bool isClippedLayer(int32_t idx) const { return layerMngr->isClippedLayer(idx); }
  bool isClippingGroup(int32_t idx) const { return layerMngr->isClippingGroup(idx); }
  bool getMaxSize(sSize* size) const;
  uint8_t updtGrpLyrTbl(int32_t idx, std::vector<std::array<int32_t, 3>>& ltbl) const;
  bool chkOldMaskMode(int32_t idx, TLayerMode lm);
  void setOldMaskMode(int32_t idx, TLayerMode lm);

  // ---- paper size and colour ----
  sSize PaperSize() const { return m_paperSize; }
  int32_t PaperDPI() const { return m_paperDPI; }
  void setPaperDPI(int32_t dpi) { m_paperDPI = dpi; }
  void changePaperSize(TFlowImage* flow, int32_t w, int32_t h);
  void changePaperColor(uint32_t col) { m_canvascolor = col; }
  uint32_t CanvasColor() const { return m_canvascolor; }
  bool EventEditPC(uint32_t color, bool undo);
  bool switchVisCanvasColor(bool sw, bool bg, bool updt, bool setCursor);
  bool isVisCanvasColor() const { return bVisCanvasCol; }
  bool isVisBGPattern() const { return bVisBGPat; }
  void VisBGPattern(bool v) { bVisBGPat = v; }
  sRect LastUpdateRect() const { return FLastUpdateRect; }
  void writeLastUpdateRect(sRect Value);
  bool isMaskVisible() const { return bVisMask; }
  bool isMaskEnable() const { return bEnbMask; }
  // The selection's display switches as a document file restores them (nothing recorded).
  void setMaskVisibleFlag(bool v) { bVisMask = v; }
  void setMaskEnableFlag(bool v) { bEnbMask = v; }

  // ---- properties ----
  bool UseFlowImage() const { return FUseFlowImage; }
  void setUseFlowImage(bool v) { FUseFlowImage = v; }
  TPaperMode PaperMode() const { return m_paperMode; }
  bool LockedMode() const { return m_lockedMode; }
  bool Ready() const { return m_ready; }
  const std::string& Filename() const { return m_filename; }
  // The document's file from now on (opened from, saved as): names its caption.
  void setFilename(const std::string& name) { m_filename = name; }
  bool Modified() const { return FIsModified; }
  void setModified(bool v) { FIsModified = v; }
  TMTC* Preview() const { return m_preview.get(); }
  TSelectTransform* FreeTransformer() const { return FFreeTransformer; }
  // ---- free transform (PaperFreeTransform.cpp) ----
  // Where the content that moves with ALayerIndex lies, in paper coordinates.
  bool calcTransformLayerRect(int32_t ALayerIndex, sRect& ARect) const;
  bool isTransformImage() const;
  bool isTransformSelection() const;
  // Start a transform of the selection, or of the active layer (with the selection, or its
  // mask while that is edited); false, with no transformer left, when there is nothing.
  // AAnchorPos: where the anchor starts (0 the frame's centre, 1 the paper's centre).
  bool doSelectTransform(eMappingMethod AMappingType, int32_t AAnchorPos = 0);
  bool doLayerTransform(eTransformMode ATransformMode, eMappingMethod AMappingType, int32_t AAnchorPos = 0);
  // Applies (or cancels) the running transform and frees the transformer.
  bool doTransformEnd(bool apply);
  // The recorded command: with AUndo false (replay) the transformer is set up from the
  // record first. One event and one undo record, or neither.
  bool eventFreeTransformEx(eTransformMethod ATransformMethod, const TPointF* AControlPoints, int32_t APointCount,
                            bool AIsSimple, eTransformTarget ATransformTarget, eMappingMethod AMappingType,
                            uint32_t APerspective, uint32_t AProcVersion, bool AUndo);
  // ---- older and multi-layer free transforms (PaperFreeTransformOld.cpp) ----
  // The rectangle as documents of layer-bind version 0xB0000 or lower found it.
  bool calcTransformLayerRectBefore6208(int32_t ALayerIndex, sRect& ARect) const;
  // With several layers selected: a transform of the listed raster layers (the list form);
  // otherwise a transform of the active layer.
  bool doSelectedLayersTransform(eTransformMode ATransformMode, int32_t AAnchorPos = 0);
  bool doSelectedLayersTransform(const std::vector<int32_t>& AIndexList, eTransformMode ATransformMode,
                                 eMappingMethod AMappingType, int32_t AAnchorPos = 0);
  bool eventFreeTransformExBefore6208(eTransformMethod ATransformMethod, const TPointF* AControlPoints,
                                      int32_t APointCount, bool AIsSimple, eTransformTarget ATransformTarget,
                                      eMappingMethod AMappingType, uint32_t APerspective, uint32_t AProcVersion,
                                      bool AUndo);
  bool eventSelectedLayersTransform(const std::vector<int32_t>& AIndexList, eTransformMethod ATransformMethod,
                                    const TPointF* AControlPoints, int32_t APointCount, bool AIsSimple,
                                    eTransformTarget ATransformTarget, eMappingMethod AMappingType,
                                    uint32_t APerspective, uint32_t AProcVersion, bool AUndo);
  // The oldest recorded transform (codes 32 selection, 56 layer image, 57 both); replay only.
  bool eventFreeTransform(TPointF topleft, TPointF topright, TPointF bottomright, TPointF bottomleft, bool simple,
                          uint8_t code);
  // Editing the running transform; each shape change sets LastUpdateRect to the frame's
  // rectangle before it united with the one after it.
  bool hasTransformTextLayer(int32_t ALayerIndex) const;
  void SetTransformMode(eTransformMode ATransformMode);
  // The running transform's layers drawn as the apply will leave them, for the display while
  // the frame rests (dropped when it moves). In one go, or in two steps for the merge
  // thread: the frame taken on the window's thread while no pass runs, the pictures drawn
  // on the merge thread from that copy.
  // abandoned (when given) is asked once a row or a grid band: true leaves the drawing at
  // once with nothing kept.
  void renderTransformRest();
  void prepareTransformRest();
  void drawTransformRest(const std::function<bool()>& abandoned = {});
  // A layer transform runs (not a selection transform alone): its display goes through
  // the merge thread's transform pass.
  bool transformLayerLive() const;
  void doTransformKeyMove(TPoint ofs);
  void doTransformPerspective(uint32_t ARatio);
  void doTransformFlipLR();
  void doTransformFlipTB();
  bool changeTransformCommand(eTransformCommand AType, bool ADragReset);
  // The layers a transform started by the list form moves; empty otherwise.
  const std::vector<int32_t>& transformLayerList() const { return FTransformLayerList; }
  // The in-place text editor while text is typed; none otherwise.
  TFontTextEditor* CtmTextEditor() const { return FCustomTextEditor; }
  bool hasCustomTextEditor() const { return FHasCustomTextEditor; }
  // ---- text typed in place (PaperTextEditor.cpp) ----
  // Starts the editor on a copy of list (none: a new text; toMask: a text that becomes
  // the selection); an editor already running is ended first, discarding its edit.
  TFontTextEditor* createCustomTextEditor(TPoint pos, const sBox& box, const TFontList* list, bool toMask);
  void destroyCustomTextEditor(bool isComplete);
  std::vector<int32_t>& selectedLayerIndexList() { return FSelectedLayerIndexList; }
  CLayerMngr* getLayerMngr() const { return layerMngr.get(); }
  CMaskMngr* getMaskMngr() const { return maskMngr.get(); }
  CEventRecorder* getEventRecorder() const { return eventRecorder.get(); }
  CEventMngr* getEventPlayer() const { return FEventPlayer.get(); }
  // The player (made by the playback code above the document) replaces any before it.
  void setEventPlayer(std::unique_ptr<CEventMngr> player) { FEventPlayer = std::move(player); }
  // The free transform from its start to its end (none between); it takes the stop flag in force.
  void setFreeTransformer(TSelectTransform* t);
  void setLockedMode(bool v) { m_lockedMode = v; }
  TRulerMngr* getRulerMngr() const { return FRulerMngr.get(); }
  CUndoMngrEx* getUndoMngr() const { return undoMngrEx.get(); }
  TStrokeManager* getStrokeMngr6() const { return strokeMngr6.get(); }
  // The brush the level in use paints with, as a set (the playback panel shows it):
  // the sixth generation's record, or the fourth or fifth generation's pen records and
  // nib. False at the classic levels, whose pen the stroke itself holds.
  bool paintingBrush(TPaintParam& out) const;
  TTC* readVRAM() const { return GetMergedImage(0); }
  TThreadUpdateEvent& threadUpdateEvent() { return FThreadUpdateEvent; }

  // ======== Flow routines (PaperFlow.cpp) ========
  // False when the flow's pixels could not all be written back to the layer (f2l: a block
  // of the layer or its mask could not be made); loading the flow never fails here.
  bool RefreshFlow(TFlowImage* flow, int32_t index, const sRect& r, bool f2l);
  void RefreshFlow(TFlowImage* flow, int32_t index, bool f2l, bool AAlphaOnly);
  // The layer's reduced levels over layerRect (its image coordinates), then the whole flow
  // loaded from the layer (RefreshFlow(flow, index, false, false)): the bytes of the two
  // one after the other, but where both can, a band of rows at a time, so that the flow's
  // copy reads the rows the levels have just read rather than the whole layer again.
  // A flow that holds the layer as it was before layerRect changed takes only that
  // rectangle anew (with every reduced level rebuilt as the whole load rebuilds them).
  void refreshLayerAndFlow(TFlowImage* flow, int32_t index, const sRect& layerRect);
  void dispatchCanvasSize(TFlowImage* flow, int32_t idx, bool repos);
  bool CopyActiveMask(TChannel& ADstChannel, int32_t AMipmapIndex, const sBox* AMaskBox, int32_t ADX, int32_t ADY,
                      bool ADecommitBlockFill);
  // Pixels between a flat image and a layer's level-0 store (layer image coordinates).
  // bltToLayer also rebuilds the layer's reduced levels over the written box.
  bool bltToLayer(int32_t idx, const TMTC& src, TPoint dpos, sBox box, uint8_t Alpha);
  bool bltToLayer(int32_t idx, const TMTC& src, int32_t dx, int32_t dy, uint8_t Alpha);
  bool bltFromLayer(TMTC& dst, int32_t idx, TPoint dpos, sBox box, uint8_t Alpha, bool fast);
  // The layer's picture into dst at its origin, in bands of block rows on the filter's
  // worker threads (the bytes of bltFromLayer at full weight, not fast).
  bool loadLayerInBands(TMTC& dst, int32_t idx);
  // The same into the flow with its reduced levels (updateMipmap()'s bytes), a few rows
  // at a time, so that the reductions read rows the copy has just left in the cache.
  // False when it did not run (a blank or untouched layer; nothing then changed).
  // rowsFirst, when given, is called on this thread with each group of rows [y0, y1) just
  // before they are loaded (groups of whole blocks, top to bottom).
  bool loadLayerWithLevels(TFlowImage& flow, int32_t idx,
                           const std::function<void(int32_t, int32_t)>& rowsFirst = nullptr);
  bool bltFromLayer(TMTC& dst, int32_t idx, int32_t dx, int32_t dy, uint8_t Alpha, bool fast);

  // RefreshFlow's whole form; rowsFirst as loadLayerWithLevels takes it, or (where the
  // flow cannot be loaded in bands) once with every row before the flow is loaded.
  void refreshFlowWhole(TFlowImage* flow, int32_t index, bool f2l, bool AAlphaOnly,
                        const std::function<void(int32_t, int32_t)>& rowsFirst);
  // refreshLayerAndFlow's rectangle form: false, with nothing done, where the flow does
  // not hold layer index or the rectangle covers the whole layer.
  bool refreshFlowInside(TFlowImage& flow, int32_t index, const sRect& layerRect,
                         const std::function<void(int32_t, int32_t)>& levels);

  // ======== Commands' frame (PaperCmd.cpp) ========
  // Warnings of the undo hand-off.
  static constexpr const char* kUndoCountFailedText = "The number of undo steps could not be changed";
  static constexpr const char* kEventStateFixedText = "A problem with the event recording's state was mended";
  static constexpr const char* kEventStateProblemText = "A problem with the recorded events was found";
  static constexpr const char* kUndoEventFailedText = "failed to undo event!";
  static constexpr const char* kRedoEventFailedText = "failed to redo event!";
  bool UndoStock(int32_t index, udCmdName udcn);
  bool undoStockPart(int32_t index, const sBox* box, udCmdName udcn);
  bool undoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, udCmdName udcn);
  bool undoStockMaskPart(int32_t AIndex, const sBox& ABox, udCmdName AUndoCommand);
  bool orgUndoStock(int32_t index) { return UndoStock(index, udcnImageBox); }
  bool orgUndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
    return undoStockPart(index, x, y, w, h, udcnImageBox);
  }
  bool pushUndo(int32_t idx, udCmdName cn);
  bool pushUndo(CLayerData* ld, udCmdName cn);
  bool pushUndo(CLayerData* ld, const sBox& box, udCmdName cn);
  bool isUsingNewUndo() const { return undoMngrEx != nullptr; }
  bool isUndoEnable() const;
  bool CanLayerUndo(int32_t index) const;
  void disposeRedo();
  void disposeUndoAll();
  void EventEditUndoDispose();
  uint64_t calcUndoMemSize() const;
  bool dispatchUndoCount();
  bool eventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType);
  bool orgEventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect);
  bool canLayerRedo(int32_t index) const;
  bool eventLayerRedo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType);
  void err_memHandler() noexcept;
  void err_stdHandler(const char* what) noexcept;
  bool NowUndoOrRedo() const { return FNowUndoOrRedo; }

 private:
  // Views of the selection masks as the undo records see them, one per list slot,
  // re-aimed at the slot's mask on every request.
  std::vector<std::unique_ptr<IUndoSelMask>> FUndoMaskViews;
  // The older scheme's undo and redo: the layer's own image history, through the flow.
  bool layerOwnUndo(TFlowImage* flow, int32_t index, sRect& rect, bool redo);
  // What undo and redo do after the layer list applied the record (idx: the layer it named).
  bool finishUndoStep(TFlowImage* flow, int32_t idx, sRect& rect, udUpdateType& AUpdateType);
  // Undo (redo false) or redo of one step through the undo manager and the recorder.
  bool stepLayerUndo(TFlowImage* flow, int32_t index, sRect& rect, udUpdateType& AUpdateType, bool redo);
  // Runs a command's body: running out of memory or any other standard exception is
  // shown to the user and the command fails; otherwise the body's own result stands.
  template <class F>
  bool guardCommand(F&& body) {
    try {
      return body();
    } catch (const std::bad_alloc&) {
      err_memHandler();
    } catch (const std::exception& e) {
      err_stdHandler(e.what());
    }
    return false;
  }

 public:

  // ======== Merged-image pyramid (PaperMerge.cpp) ========
  // A null box means the whole level (or the whole paper). Null band images mean the
  // paper's own for that level; a caller on another thread passes its own, or better a
  // whole TMergeBands of its own (which then also holds that thread's set caches).
  void UpdateMergedImage(int32_t AImageIndex, const sBox* AUpdateBox, TMTC* AClippingMergeImage = nullptr,
                         TMTC* ALayersetMergeImage = nullptr);
  // AQuickTransform: a layer under transform is drawn by the quick picture of a drag at
  // every level, whatever the frame does (the merge thread's first, light pass).
  void UpdateMergedImage(int32_t AImageIndex, const sBox* AUpdateBox, TMergeBands& ABands,
                         bool AQuickTransform = false);
  void UpdateMergedImages(const sBox* AUpdateBox);
  // Level AIndex (1..4) rebuilt over ARect (its own pixels) by 2 x 2 reduction of the level
  // below. Beyond the paper the level below counts as transparent, or as the canvas colour
  // where that shows.
  void reduceMergedLevel(int32_t AIndex, const sRect& ARect);
  void makeMergedImage();
  void makeMergedImage(int32_t AIndex);
  void UpdateVRAM() { makeMergedImage(); }
  // level: the merged level tc is, when it is one (its layers may then cover the box).
  void fillCanvasColor(TMTC& tc, const sBox* box, int32_t level = -1) const;
  // Whether a visible layer holds pixels of its own in every block over box of merged
  // level `level`, so that the merge about to run draws the whole box.
  bool layersFillLevelBox(int32_t level, const sBox& box) const;
  TTC* GetMergedImage(int32_t AIndex) const;
  // The size of level AIndex: the paper size halved AIndex times, rounded up.
  sSize MergedLevelSize(int32_t AIndex) const;
  void MergeLayerEx(TMTC& ADstImage, int32_t AImageIndex, TPoint ADstPos, sBox AMergeBox,
                    TMTC* AClippingMergeImage, TMTC* ALayersetMergeImage, bool AEyedropperMerge);
  void MergeLayerEx(TMTC& ADstImage, int32_t AImageIndex, TPoint ADstPos, sBox AMergeBox, TMergeBands& ABands,
                    bool AEyedropperMerge, bool AQuickTransform = false);

 private:
  struct SMergeCtx;
  enum class eMaskSrc : uint8_t { none, own, flowAlpha };
  bool isFlowEntry(int32_t idx) const;
  // Whether some layer or layer mask lies off the grid of merged level `level`.
  bool levelHasShiftedLayers(int32_t level) const;
  int32_t clipCountOf(int32_t idx) const;
  int32_t entryEnd(int32_t idx) const;
  void mergeLayerEntry(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box, bool blt);
  void mergeRasterLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt);
  bool mergeTransformPreview(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt,
                             uint32_t opacity);
  TSelectTransform* transformMoving(const SMergeCtx& c, const CLayerData& ld) const;
  TSelectTransform* transformMovingSetMask(const SMergeCtx& c, const CLayerData& ld) const;
  TSelectTransform* transformMovesLayer(const CLayerData& ld) const;
  TSelectTransform* transformMovesSetMask(const CLayerData& ld) const;
  bool copyTransformBase(SMergeCtx& c, TMTC& img, CLayerData& ld, const sBox& tile);
  bool composeTransformBase(SMergeCtx& c, CLayerData& ld, TMTC& img, TPoint pos, const TMTC& clip, const sBox& tile,
                            bool blt);
  void mergeFlowRasterLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt);
  void mergeTextLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt);
  void mergeFlowTextLayer(SMergeCtx& c, TMTC& img, TPoint pos, CLayerData& ld, const sBox& box, bool blt);
  void mergeLayerset(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box);
  bool mergeLayersetContents(SMergeCtx& c, int32_t idx, TMTC& band, bool prePass, const sBox& tile,
                             const TMTC* base, TPoint basePos);
  void prePassNestedSets(SMergeCtx& c, int32_t idx, TMTC& band, const sBox& tile);
  void mergeClippingGroup(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& box);
  void mergeClippingGroupTile(SMergeCtx& c, TMTC& img, TPoint pos, int32_t idx, const sBox& tile, bool blt,
                              bool topLevel);
  void copyEntryPixels(SMergeCtx& c, TMTC& img, int32_t idx, const sBox& tile, bool topLevel);
  void composeFlatAsEntry(SMergeCtx& c, CLayerData& ld, TMTC& img, TPoint pos, const TMTC& src, TPoint srcOrigin,
                          const sBox& box, int32_t family, uint32_t opacity, int32_t version, eMaskSrc mask,
                          const uint32_t* seed);
  bool mergeLayersetContentsOld(SMergeCtx& c, int32_t idx, TMTC& band, const sBox& tile);
  void composeOldest(SMergeCtx& c, int32_t idx, TMTC& img, TPoint pos, const sBox& box, bool blt);
  void mergeFlowLast(SMergeCtx& c, TMTC& img, TPoint pos, const sBox& box, bool alwaysCoverage);
  void mergeWalkNew(SMergeCtx& c, TMTC& img, TPoint pos, const sBox& box);
  std::array<std::unique_ptr<TMergeBands>, kMergedLevels> FMergeBandsList;  // the paper's own, per level
  std::unique_ptr<TMergeBands> FEyedropperBands;
  TMergeBands& paperBands(int32_t level);
  // The boxes of merged levels being composed now. The window's view merge and a merge
  // thread's pass may reach the same pixels of one level (the view moved or zoomed while
  // the pass ran): a merge waits until no other one composes pixels of its box, since a
  // pixel composed by two at once takes the layers over it twice.
  struct SMergeClaim {
    int32_t level;
    sBox box;
  };
  std::mutex FMergeClaimLock;
  std::condition_variable FMergeClaimFreed;
  std::vector<SMergeClaim> FMergeClaims;
  void claimMergeBox(int32_t level, const sBox& box);
  void releaseMergeBox(int32_t level, const sBox& box);

 public:
  // ======== Canvas and layer transforms (PaperTransform.cpp) ========
  // Per layer. cn: udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdNot, udcnCmdRot180 (and for
  // eventLayerCmd udcnCmdNotAlpha, which records no event).
  bool eventLayerCmd(TFlowImage* flow, int32_t index, udCmdName cn, bool undo);
  bool orgEventLayerMirror(TFlowImage* flow, int32_t index, bool undo) {
    return eventLayerCmd(flow, index, udcnCmdFlipLR, undo);
  }
  bool orgEventLayerUpsideDown(TFlowImage* flow, int32_t index, bool undo) {
    return eventLayerCmd(flow, index, udcnCmdFlipTB, undo);
  }
  bool orgEventLayerNegaposi(TFlowImage* flow, int32_t index, bool undo) {
    return eventLayerCmd(flow, index, udcnCmdNot, undo);
  }
  bool orgEventLayer180(TFlowImage* flow, int32_t index, bool undo) {
    return eventLayerCmd(flow, index, udcnCmdRot180, undo);
  }
  // midx < 0: the active selection mask; without a selection, eventLayerCmd.
  bool eventLayerCmdEx(TFlowImage* flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo);
  bool eventLayerFlipLR(TFlowImage* flow, int32_t idx, bool undo);
  bool eventLayerNega(TFlowImage* flow, int32_t idx, bool undo);
  bool eventLayerRotate90(TFlowImage* flow, int32_t idx, bool right, bool undo);
  bool eventLayerRotate(TFlowImage* flow, int32_t idx, float deg, bool undo);
  bool eventLayerRotate2(TFlowImage* flow, int32_t idx, float deg, bool undo);
  bool eventLayerZoom(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo);
  bool eventLayerZoom2(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo);

  // Whole canvas.
  bool eventVisLayerCmd(TFlowImage* flow, udCmdName cn, bool undo);
  bool eventAllLayerCmd(TFlowImage* flow, udCmdName cn, bool undo);
  bool EventEditMirror(TFlowImage* flow, bool all);
  bool EventEditUpsideDown(TFlowImage* flow, bool all);
  bool EventEdit180(TFlowImage* flow, bool all);
  bool EventEditNegaPosi(TFlowImage* flow, bool all);
  // Turns the whole canvas a quarter; finish (when given) runs once everything is turned,
  // and its false or exception puts the document back as it was.
  bool doRot90(bool right, bool rot_all, const std::function<bool()>& finish = nullptr);
  bool EventEditRotate(TFlowImage* flow, bool right, bool undo);
  bool EventEditRotateWithRuler(TFlowImage* flow, bool right, bool undo);
  bool EventEditRotateAll(TFlowImage* flow, bool right, bool undo);
  bool eventEditCrop(TFlowImage* flow, int32_t idx, sBox box, bool undo, int32_t ver);
  bool eventEditCrop2(TFlowImage* flow, int32_t idx, sBox box, bool undo, int32_t ver);
  bool eventEditResize(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo);
  bool eventEditResize2(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo);
  bool orgEventEditResize(TFlowImage* flow, int32_t width, int32_t height, int32_t place);
  // The paper resized entry by entry, whole or not at all; finish runs last (it records),
  // and when it throws, unfinish takes back what it did before the entries go back.
  bool resizePaperInPlace(TFlowImage* flow, sSize size, int32_t place, int32_t ver,
                          const std::function<void()>& finish = {}, const std::function<void()>& unfinish = {});
  // The same for a resample: the selections made aside (masks, may be null) go in
  // after the entries.
  bool resampleInPlace(sSize size, int32_t method, int32_t routine, bool textOpt,
                       std::vector<std::unique_ptr<CMaskData>>* masks = nullptr,
                       const std::function<void()>& finish = {}, const std::function<void()>& unfinish = {});
  // The memory question of the whole-document commands; true to go on in place.
  bool askWithoutUndo();
  // The crop's copy found no memory.
  void warnCropShortOfMemory();
  bool eventEditResolutionOld(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
  bool eventEditResolutionHQ(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
  bool eventEditResolutionHQ2(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
  bool eventEditResolutionHQ3(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool resizeTextOpt, bool undo);
  bool orgEventEditResolution(TFlowImage* flow, int32_t width, int32_t height);
  // Swaps in a new list (the undo manager's too, and the paper size) and hands back the old.
  std::unique_ptr<CLayerMngr> replaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> mngr);
  std::unique_ptr<CMaskMngr> replaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> mngr);
  std::unique_ptr<TRulerMngr> replaceRulerMngr(std::unique_ptr<TRulerMngr> mngr);
  // Subtracts pos from every selection mask's view position; false when there is none.
  bool moveMask(TPoint pos);

  // ---- document ruler commands (PaperRulers.cpp) ----
  TRulerData* getActiveRulerData() const;
  int32_t getActiveRulerIndex() const;
  int32_t getSelectRulerIndex() const;
  void setSelectRulerIndex(int32_t idx);
  int32_t getRulerCount() const;
  TRulerData* getRulerData(int32_t idx) const;
  void setInitialtRuler(uint16_t rulerVersion);
  void deleteInitialtRuler();
  bool eventCreateOnePointPers(const sRect& r, bool undo);
  bool eventCreateTwoPointPers(const sRect& r, bool undo);
  bool eventCreateThreePointPers(const sRect& r, bool undo);
  bool eventCreateRadiantRuler(const sRect& r, bool undo);
  bool eventCreateCircleRuler(const sRect& r, bool undo);
  bool eventCreateParallelRuler(bool undo);
  bool eventRulerAddFast(int32_t AIdx, const std::u16string& AName, int32_t AType, uint8_t AOpaque, const sRect& ARect,
                         bool AUndo);
  bool eventRulerDuplicate(int32_t idx, bool undo);
  // A pasted ruler inserted at rulerIdx under its own title; the list takes it.
  bool eventPasteNewRuler(int32_t rulerIdx, std::unique_ptr<TRulerData> ruler, bool undo);
  bool eventRulerRemove(int32_t idx, bool undo);
  bool eventRulerMove(int32_t dst, int32_t src, bool undo);
  bool eventRulerActivate(int32_t idx, bool vis, bool undo);
  bool eventRulerVisible(int32_t idx, bool visible, bool undo);
  bool eventRulerChangeName(int32_t idx, const std::u16string& name, bool undo);
  bool eventRulerChangeDens(int32_t idx, uint8_t dens, bool undo);
  bool eventRulerChangeOption(int32_t idx, TRulerData* obj, bool undo);
  bool eventPersMove(int32_t rulerIdx, int32_t vanishIdx, int32_t cmd, TPointF movePos, bool undo);
  bool eventPersRot(int32_t idx, TRulerData* obj, float angle, bool undo);
  bool eventPersMoveFloor(int32_t rulerIdx, int32_t cmd, TPointF floor1, TPointF floor2, TPointF floor3,
                          TPointF floor4, bool undo);
  bool eventParallelRulerEdit(int32_t idx, float angle, bool undo);
  bool eventParallelChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo);
  bool eventParallelChangeSnapWay(int32_t idx, uint8_t snapWay, bool undo);
  bool eventRadiantRulerMove(int32_t idx, TPointF pos, bool undo);
  bool eventRadiantChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo);
  bool eventCircleRulerEditMove(int32_t idx, uint8_t cmd, sFSize moveVal, bool undo);
  bool eventCircleRulerEditOpt(int32_t idx, sFSize radius, float angle, bool undo);
  bool eventCircleRulerChangeOption(int32_t idx, uint32_t color, uint8_t dens, sFSize radius, bool undo);
  // Undo and redo of the top record when it is a ruler record.
  bool isRulerRecordOnTop(bool redo) const;
  bool rulerUndoStep(bool redo, udUpdateType& AUpdateType);

 private:
  void settleReplayedLayer(int32_t i, int32_t width, int32_t height);
  // The four rotate and scale forms, one layer rebuilt (kind: CLayerResampleUnit::eKind).
  bool resampleLayer(TFlowImage* flow, int32_t idx, uint8_t kind, float deg, int32_t w, int32_t h, bool undo);
  // reach: CCanvasTurnUnit::eReach.
  bool rotateCanvasCommand(TFlowImage* flow, bool right, bool undo, uint8_t reach);
  bool recording() const;
  // The end of a whole-canvas command: the merged images, the active layer and the
  // area to redraw follow the whole paper.
  bool finishCanvasCommand(TFlowImage* flow);

 public:

  // ======== Layer geometry (PaperGeometry.cpp) ========

  // ======== Creation, layer lifecycle, previews, caption (PaperCreate.cpp) ========
  // ---- document creation; each returns 0 or the out-of-memory status (1) when the
  // paper lacks one of its managers or its first layer cannot be made ----
  int32_t eventEditCreate(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw, int32_t lh,
                          int32_t dpi, bool ctp, bool ltp);
  int32_t eventEditCreate(const std::string& Filename, TFlowImage* flow, int32_t x, int32_t y, int32_t dpi, bool ctp,
                          bool ltp);
  // The new paper and its first layer, recording nothing (the creation's unit records it
  // in keep, run once the paper is made). A paper that cannot be made whole, or whose
  // keep answers false or throws, is put back as it was and a failure status returned.
  int32_t makeNewPaper(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw, int32_t lh,
                       int32_t dpi, bool ctp, bool ltp, const std::function<bool()>& keep = {});
  int32_t LayerCreate(const std::string& Filename, TFlowImage* flow, int32_t width, int32_t height);
  void eventBeginRecording();
  // True when every manager a document needs was made.
  bool hasAllManagers() const;

  // ---- layer primitives (nothing recorded, no undo) ----
  int32_t CreateLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis);
  int32_t CreateLayer(int32_t idx, TLayerMode lm, uint8_t trans, bool vis);
  int32_t CreateLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                      uint8_t ATrans, bool AVisible);
  bool DeleteLayer(int32_t index);
  bool CopyLayer(int32_t src, int32_t dst);
  void takeGroupLevelFromBelow(int32_t at);

  // ---- thumbnails ----
  void updatePreview(int32_t idx);
  void updatePreview(int32_t idx, int32_t dx, int32_t dy, int32_t dw, int32_t dh);
  void updatePreviewAll();
  // The user sizes m_preview first; merge is not used.
  void makePreviewImage(const sBox& box, bool merge);

  // ---- layer content commands ----
  bool EventLayerClear(TFlowImage* flow, int32_t index, bool undo);
  void orgEventLayerFill(TFlowImage* flow, int32_t index, uint32_t color);

  // ---- memory and caption ----
  // Estimated bytes: merged images, layers, masks and undo (64-bit, so large papers
  // do not wrap).
  uint64_t UsedMemory(uint64_t& Layer, uint64_t& undo) const;
  std::string GetCaption() const;

  // ---- what the whole-canvas undo records call back ----
  bool undoRot90(bool right, bool rotAll) override;
  std::unique_ptr<CLayerMngr> undoReplaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> m) override;
  std::unique_ptr<CMaskMngr> undoReplaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> m) override;
  bool undoMoveMask(TPoint pos) override;
  void undoUpdateMaskPreviews() override;

  // ======== Layer structure: add, delete, copy, move, rename (PaperLayers.cpp) ========
  bool CanLayerAdd(int32_t chklm) const;
  bool CanLayerDelete() const;
  bool eventLayerAdd(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis,
                     bool undo);
  bool eventLayerAdd(TFlowImage* flow, TLayerMode lm, bool undo);
  bool eventLayerAddEx(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                       uint32_t col, const std::string& str, bool vis, bool undo);
  bool eventLayerAddFast(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode,
                         uint8_t AOpacity, bool AVisible, bool AUndo);
  bool eventLayerAddFast(TFlowImage* AFlow, TLayerMode AMode, bool AUndo);
  bool eventLayerAddFastEx(TFlowImage* AFlow, int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode,
                           uint8_t AOpacity, uint32_t AInitColor, const std::string& ACaption, bool AVisible,
                           bool AUndo);
  bool orgEventLayerAdd(TFlowImage* flow, TLayerMode lm);
  bool chgGroupLevelOnInsertLayer(int32_t idx);
  bool EventLayerDelete(TFlowImage* flow, int32_t index, bool undo);
  bool doLayerDelete(TFlowImage* flow, int32_t idx, bool undo);
  bool orgEventLayerDelete(TFlowImage* flow, int32_t index) { return EventLayerDelete(flow, index, false); }
  bool eventLayerCopy(TFlowImage* flow, int32_t index, bool undo);
  bool orgEventLayerCopy(TFlowImage* flow, int32_t index);
  bool EventLayerInsert(TFlowImage* flow, int32_t src, int32_t dst, bool undo);
  bool eventLayerName(TFlowImage* flow, int32_t idx, const std::string& name, bool undo);
  // The content of an entry on the paper (empty for set entries and empty layers), and
  // that united with the content of the entries clipped to it.
  sRect layerContentRect(int32_t idx) const;
  sRect layerClipGroupRect(int32_t idx) const;

  // ---- the selection of several layers ----
  bool SelectedMultipleLayers() const { return FSelectedLayerIndexList.size() > 1; }
  bool SelectedLayer(int32_t AIndex) const;
  void selectLayer(int32_t AIndex);
  void selectLayers(int32_t ABeginIndex, int32_t AEndIndex);
  void deselectLayer(int32_t AIndex);
  void deselectAllLayers() { FSelectedLayerIndexList.clear(); }
  void deselectLayersExceptActive();
  bool CanSelectedLayersMaskProtect() const;
  bool SelectedLayersIsCliped() const;
  bool SelectedLayersIsLocked() const;
  bool CanMoveSelectedLayers(int32_t ADstIndex) const;
  bool ChangeLayersClipping(bool AClipping, bool AUndo);
  bool EventMultipleLayersOpacity(const std::vector<int32_t>& AIndexList, uint8_t AOpacity, bool AUndo);
  bool EventMultipleLayersMaskProtect(const std::vector<int32_t>& AIndexList, bool AProtect, bool AUndo);
  bool EventMultipleLayersLocked(const std::vector<int32_t>& AIndexList, bool ALock, bool AUndo);
  bool EventMultipleLayersClipping(const std::vector<int32_t>& AIndexList, bool AClipping, bool AUndo);
  bool eventLayerMaskProtected(int32_t idx, int32_t val, bool undo);

  // ======== Several layers: reorder, delete, duplicate, move, paste, flips, turns (PaperLayersMulti.cpp) ========
  bool InsertLayers(int32_t ADstIndex);
  bool DropLayers(int32_t ADstIndex);
  bool DeleteLayers() { return EventMultipleLayersDelete(FFlowImage.get(), FSelectedLayerIndexList, true); }
  bool DuplicateLayers() { return EventMultipleLayersDuplicate(FFlowImage.get(), FSelectedLayerIndexList, true); }
  bool MoveLayers(int32_t ADX, int32_t ADY, bool AMoveMask, bool AUndo);
  bool CanDragMoveLayerImage(int32_t ADstIndex) const;
  bool EventMultipleLayersInsert(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, int32_t ADstIndex,
                                 bool AUndo);
  bool EventMultipleLayersDrop(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, int32_t ADstIndex,
                               bool AUndo);
  bool EventMultipleLayersDelete(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, bool AUndo);
  bool EventMultipleLayersDuplicate(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, bool AUndo);
  bool EventMultipleLayersMove(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList, int32_t ADX,
                               int32_t ADY, bool AMoveMask, bool AUndo);
  // The selected-area move of several layers (PaperLayersMoveArea.cpp); the list form is
  // the replay's, which carries indexes without targets.
  bool CanDragMoveLayerMask(int32_t ADstIndex) const;
  bool MoveLayersSelectedArea(int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy, bool AUndo);
  bool EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const TMoveTargets& ATargets, int32_t AMaskIndex,
                                           int32_t ADX, int32_t ADY, bool ACopy, bool AUndo);
  bool EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList,
                                           int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy, bool AUndo);
  void mouseUpMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY);
  bool endMoveLayerSelectArea();
  // Takes the layers over when it succeeds (the list is then emptied).
  bool EventPasteLayers(std::vector<std::unique_ptr<CLayerData>>& APasteLayerList, int32_t ADstIndex, bool AUndo);
  int32_t calcLayerMoveState(const CLayerData& ld, int32_t dx, int32_t dy) const;
  // kind: 0 mirror left-right, 1 mirror top-bottom, 2 turn 90 clockwise, 3 turn 180,
  // 4 turn 90 counter-clockwise. before5512: the older replay that keeps only titles
  // (document/legacy/LayersBefore5512.h).
  bool EventMultipleLayersTransform(const std::vector<int32_t>& AIndexList, int32_t kind, bool before5512,
                                    bool AUndo);
  bool EventMultipleLayersFlipHorizontally(const std::vector<int32_t>& l, bool u) {
    return EventMultipleLayersTransform(l, 0, false, u);
  }
  bool EventMultipleLayersFlipVertically(const std::vector<int32_t>& l, bool u) {
    return EventMultipleLayersTransform(l, 1, false, u);
  }
  bool EventMultipleLayersRotate90(const std::vector<int32_t>& l, bool u) {
    return EventMultipleLayersTransform(l, 2, false, u);
  }
  bool EventMultipleLayersRotate180(const std::vector<int32_t>& l, bool u) {
    return EventMultipleLayersTransform(l, 3, false, u);
  }
  bool EventMultipleLayersRotate270(const std::vector<int32_t>& l, bool u) {
    return EventMultipleLayersTransform(l, 4, false, u);
  }
  // The mirrors inside selection mask AMaskIndex: pixels outside the selection stay.
  bool flipInsideSelection(const std::vector<int32_t>& AIndexList, int32_t AMaskIndex, bool vertical,
                           bool before5512, bool AUndo);
  bool EventMultipleLayersFlipHorizontally(const std::vector<int32_t>& l, int32_t m, bool u) {
    return flipInsideSelection(l, m, false, false, u);
  }
  bool EventMultipleLayersFlipVertically(const std::vector<int32_t>& l, int32_t m, bool u) {
    return flipInsideSelection(l, m, true, false, u);
  }
  CMaskData* undoReplaceSelMask(int32_t idx, CMaskData* md) override;
  // The box the contents of a list of layers share and where a turn puts it.
  static sRect turnedBox(const sRect& C);

  // ======== Merging layers (PaperMerging.cpp) ========
  bool eventAllVisibleLayerMerge(TFlowImage* AFlowImage, bool AFillCanvas, uint32_t AVersion, bool AUndo);
  // The visible layers merged into a layer of their own, the list untouched; null when it
  // cannot be made (memory short for a part of it is thrown). The current form (above
  // version 0x90000) leaves that version in force: the caller puts the old one back.
  std::unique_ptr<CLayerData> visibleMergedLayer(bool AFillCanvas, uint32_t AVersion);
  bool canBindLayerAll(int32_t& top, int32_t tp, int32_t ver) const;
  bool eventBindLayerAll(TFlowImage* flow, int32_t tp, int32_t ver, bool undo);
  bool CanLayerCombLower(int32_t index) const;
  bool EventLayerCombLower(TFlowImage* flow, int32_t index, bool undo);
  bool eventLayerBindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool undo);
  bool eventLayerBindBelowEx(TFlowImage* AFlowImage, int32_t AIndex, uint32_t ABindVersion, bool AUndo);
  // The valid indexes of a list as a recorded layer list holds them.
  std::vector<uint16_t> eventIndexList(const std::vector<int32_t>& l) const;
  // A layer that could not be made: says so, and with undo drops the history it breaks.
  void layerAddFailed(bool undo);
  // Takes the entry at idx out (a set's end entry with its whole set), top first into out,
  // growing area by what they covered.
  bool takeOutEntries(int32_t idx, std::vector<CLayerData*>& out, sRect* area, bool& first);
  // Chooses again those of objs that are still in the list.
  void reselectLayers(const std::vector<CLayerData*>& objs);

 private:
  bool addLayerCommon(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                      bool vis, bool undo, uint8_t form, uint32_t col, const std::string* caption);
  bool mergeVisibleStack(std::unique_ptr<CLayerData>& target, uint32_t AVersion, bool opacityStack);

 public:
  // ======== Selections (PaperSelect.cpp) ========
  // The add type the desktop program derives from the keys held (Shift add, Alt
  // subtract, both intersect; Ctrl subtracts under the older shortcuts); commands
  // take it as an argument, so playback never reads the keyboard.
  static eMaskAddType maskAddTypeFromKeys(bool hasMaskImage, bool shift, bool alt, bool ctrl, bool useOldShortCut);
  // Titles are kept in UTF-8; recordings carry UTF-16.
  static std::u16string utf16Of(const std::string& s);
  int32_t getMaskCount() const;
  int32_t getActiveMaskIndex() const;
  CMaskData* getActiveMaskData() const;
  CMaskData* getMaskData(int32_t i) const;
  bool hasActiveMaskImage() const;
  // The current selection reaches beyond the paper (moved or pasted partly off it).
  bool isActiveMaskExtend() const;
  // Puts the current selection in force and shows it; strokes and the selection
  // forms of the layer commands act through it only while it is in force.
  void EnableSelection();
  // Points in layer-image coordinates of layer idx.
  bool eventSelectRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, eMaskAddType mat, bool undo);
  bool eventSelectPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, eMaskAddType mat,
                          bool antiAlias, bool undo);
  bool eventSelectEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1, eMaskAddType mat,
                          bool antiAlias, bool undo);
  bool eventSelectAll(TFlowImage* flow, int32_t idx, bool undo);
  bool eventSelectDelete(TFlowImage* flow, int32_t idx, bool undo);
  bool eventSelectInvert(TFlowImage* flow, int32_t idx, bool undo);
  bool eventSelectActivate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  bool eventSelectInsert(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  bool eventSelectRemove(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  bool eventSelectDuplicate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  bool eventSelectMove(TFlowImage* flow, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo);
  bool eventSelectBind(TFlowImage* flow, int32_t idx, int32_t dst, int32_t src, eMaskAddType mat, bool undo);
  bool eventSelectName(TFlowImage* flow, int32_t idx, int32_t midx, const std::string& name, bool undo);
  bool eventMaskVisible(bool sw, bool undo);
  bool eventMaskEnable(bool sw, bool undo);
  bool eventMoveActiveMask(TPoint ofs, bool undo);
  bool eventSelectExpand(int32_t AMaskIndex, int32_t AExpandCount, int32_t AShape, bool AUndo);
  bool eventSelectCutOutside(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  // The flow's alpha holds the text shape.
  bool eventSelectText(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo);
  // AConvertType 0: from the pixel values (inverted), 1: from the opacity. The new mask
  // goes in after AMaskIndex; every caller passes matNew.
  bool eventSelectFromLayer(TFlowImage* flow, int32_t ALayerIndex, int32_t AMaskIndex, int32_t AConvertType,
                            eMaskAddType AAddType, bool AUndo);
  bool eventSelectFromLayerMask(int32_t ALayerIndex, int32_t AMaskIndex, eMaskAddType AAddType, bool AUndo);
  bool eventSelectInflate2(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo);
  bool eventSelectCopyLayerAlphaChannel(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  bool eventSelectContract(int32_t AMaskIndex, int32_t AContractCount, int32_t AShape, bool AUndo);
  // ---- colour-range selection (commands/PaperColorRange.cpp) ----
  // The selection of layer idx (or of the visible picture with param.isVRAM) by the
  // picked colours replaces mask midx (-1 the active one); one event and one undo
  // record. Selecting no pixel succeeds without changing anything. *selected: the
  // count of selected pixels.
  bool eventSelectColorRange(int32_t idx, int32_t midx, const std::vector<SPicCol>& cols, const SColorMask& param,
                             bool undo, uint32_t* selected = nullptr);
  // ch (the source's size) becomes mask midx: at the layer's view position, or at the
  // paper's origin for the visible picture. The player's form passes record false.
  bool applyColorRangeSelection(const TChannel& ch, int32_t idx, int32_t midx, const std::vector<SPicCol>& cols,
                                const SColorMask& param, bool record, bool undo);
  // The sampled image of a colour-range selection (alpha 255 for the visible picture)
  // and the offset from its pixels to the selection's.
  bool colorRangeSource(int32_t idx, bool isVRAM, TMTC& src, TPoint& maskOfs) const;
  // ---- end of colour-range selection ----
  // The selected part of layer idx becomes a new layer above it; unless copy is set the
  // source loses it (ver 0: the two composite back; ver 1: alpha scaled by 1 - m).
  bool canSplitLayerWithMask() const;
  bool eventSelectSplitLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo);
  // One pixel of growth (inf) or shrink of the current mask, limited to its blocks.
  bool eventSelectInflate(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo);
  // The older forms older recordings replay.
  bool eventSelectFromLayerBefore5507(TFlowImage* AFlowImage, int32_t ALayerIndex, int32_t AMaskIndex,
                                      int32_t AConvertType, eMaskAddType AAddType, bool AUndo);
  // A selection from the opacity of the members of the layer set ending at AIndex.
  bool eventSelectFromLayerset(TFlowImage* AFlowImage, int32_t AIndex, int32_t AMaskIndex, bool AUndo);
  bool eventSelectFromLayersetBefore5504(TFlowImage* AFlowImage, int32_t AIndex, int32_t AMaskIndex, bool AUndo);
  CMaskMngr* undoMaskList() override;
  TRulerMngr* undoRulerList() override;
  void undoSetMaskState(bool visible, bool enabled) override;

  // ---- the steps the selection commands' units share (PaperSelect.cpp) ----
  // Puts the selection make builds into slot midx, with the event record writes and the
  // undo record; enables: the command switches the selection on, and its record gives
  // back the switches.
  bool replaceMaskCommand(int32_t idx, int32_t midx, bool undo, const std::function<bool()>& record,
                          const std::function<bool(CMaskMngr::Mask&)>& make, bool enables = false);
  // The figure fill draws into the layer's flow alpha becomes the current selection.
  bool selectFigure(TFlowImage* flow, int32_t idx, eMaskAddType mat, bool undo,
                    const std::function<int32_t(TChannel&)>& fill, const std::function<bool()>& record);
  SFillSetup selectionFillSetup(int32_t idx) const;
  // The selection at midx grown or shrunk by count pixels; enables: the selection is
  // switched on (the record keeps the switches from before).
  bool growShrinkCommand(int32_t midx, int32_t count, int32_t shape, bool undo, bool grow,
                         const std::function<bool()>& record, bool enables = false);

 private:
  // A command's event and undo record with it, all or nothing: when the undo record
  // is refused the event is taken back and revert undoes the change.
  bool recordAndPush(bool undo, const std::function<bool()>& record, const std::function<bool()>& push,
                     const std::function<void()>& revert);
  // The same for a layer replaced in the list (fresh now at idx, old taken out): held
  // takes the old layer, which goes back when the event or the record is refused.
  bool recordReplacedLayer(bool undo, int32_t idx, CLayerData* fresh, std::unique_ptr<CLayerData> old,
                           CUndoHeld& held, const std::function<bool()>& record);

 public:

  // ======== Fills (PaperFill.cpp) ========
  // Figure points in layer-image coordinates; the fill colour and opacity are the
  // active stroke's (opaque black without one).
  bool eventFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool undo, bool rec);
  bool eventMaskFillRect(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, uint8_t AValue, bool AUndo);
  // The whole layer mask over the paper filled with one value.
  bool EventLayermaskFill(TFlowImage* AFlowImage, int32_t AIndex, uint8_t AFillValue, bool AUndo);
  bool eventFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, bool antiAlias,
                        bool fillWithAlphaFixed, bool undo);
  bool eventFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1, bool antiAlias,
                        bool fillWithAlphaFixed, bool undo);
  // The layer-mask forms of the two figure fills; they record their own codes.
  bool eventMaskFillPolygon(TFlowImage* flow, int32_t idx, const TPointF* plist, int32_t n, bool antiAlias,
                            bool fillWithAlphaFixed, bool undo);
  bool eventMaskFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, TPointF p0, TPointF p1, bool antiAlias,
                            bool fillWithAlphaFixed, bool undo);
  bool eventFillAll(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec);
  // The gradient draw itself is the gradient engine's, handed in here.
  using TGradientFill = std::function<bool(TPaper&, TFlowImage*, int32_t, TPointF, TPointF, bool)>;
  bool eventLayerGradation(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool setonly, bool undo);
  // Paper-sized views the fills sample (target 0 the layer, 1 the merged picture).
  std::unique_ptr<TMTC> makeViewImage2(int32_t idx, int32_t target);
  std::unique_ptr<TMTC> makeViewImageOn(int32_t idx, int32_t target, uint32_t background);
  std::unique_ptr<TChannel> makeViewMask(int32_t idx);
  // The first generation's view and wand: the seed fill's graded area, limit
  // 2 x wandLimit squared; the layer or, with target 1, the merged picture.
  std::unique_ptr<TMTC> makeViewImage(int32_t idx, int32_t target);
  bool eventMagicWand(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti, bool undo);
  // The first-generation seed fill: the stroke's colour (or erasing) through the area of
  // similar colour around pos, graded like the wand's at the profile's fill tolerance.
  bool eventSeedFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo);
  // The same with an area in the pixels of a layer of size sz lying at ofs; the layer
  // is first rebuilt to that extent.
  bool eventSeedFillEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, const TChannel& area,
                       bool anti, bool erase, bool undo);
  // A wand's area recorded earlier (paper-sized, at the paper origin; the second form at
  // ofs with the channel's size) made the current selection as the wand would.
  bool eventMagicWandOld(TFlowImage* flow, int32_t idx, TPoint pos, const TChannel& area, eMaskAddType mat,
                         bool anti, bool undo);
  bool eventMagicWandEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, const TChannel& area,
                        eMaskAddType mat, bool anti, bool undo);
  // The painters the seed-fill units (document/units/SeedFillUnits.cpp) run with; record
  // writes the packet. The area in the flow's alpha, in the layer's pixels:
  bool seedFillInFlow(TFlowImage* flow, int32_t idx, bool erase, bool undo,
                      const std::function<bool(const TChannel& area)>& record);
  // The area in the pixels of a layer of size sz lying at ofs, the layer rebuilt to it first:
  bool seedFillOnLayer(TFlowImage* flow, int32_t idx, TPoint ofs, sSize sz, const TChannel& area, bool erase,
                       bool undo, const std::function<bool()>& record);
  // Takes the command's own undo record back out, restoring what it held.
  void takeBackLastUndo(int32_t idx);

 private:
  // False when the layer's levels found no memory.
  bool paintThroughArea(CLayerData& ld, const TChannel& area, const sRect& R, TPoint toArea, bool erase);
  // Layer pixel (x, y) takes the area's pixel (x - areaAt.x, y - areaAt.y).
  bool seedFillArea(int32_t idx, const TChannel& area, TPoint areaAt, bool erase, bool undo,
                    const std::function<bool()>& record);
  bool seedFillRebuilt(int32_t idx, TPoint ofs, sSize sz, const TChannel& area, bool erase, bool undo,
                       const std::function<bool()>& record);
  bool applyWandArea(int32_t idx, TPoint pos, TPoint ofs, bool ex, const TChannel& area, eMaskAddType mat,
                     bool anti, bool undo);
  bool applyWandAreaCommand(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, bool ex, const TChannel& area,
                            eMaskAddType mat, bool anti, bool undo);

 public:
  // pos in layer-image coordinates; target and limit below 0 take the profile's.
  bool eventMagicWand2(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti, bool undo,
                       int32_t target, int32_t limit);
  bool eventFloodFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo, int32_t target,
                      int32_t limit);
  // The first generation's fill of the area already in the flow alpha (layer-image
  // coordinates), painted with the stroke or erased; the recording keeps the area itself.
  bool eventSeedFillOld(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo);
  bool eventLayerAlphaChannelFill(TFlowImage* flow, int32_t idx, uint8_t value, bool undo);
  bool eventLayerAlphaChannelNega(TFlowImage* flow, int32_t idx, bool undo);
  bool eventEditCutLayer(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
  // Clearing layer AIndex through the selection: by a whole-layer fill whose pixels
  // lose alpha by the selection (the colour written), or by scaling its alpha alone.
  bool eventLayerDeleteWithMask(int32_t AIndex, uint32_t AFillColor, bool AUndo, bool AEventRecording);
  bool eventLayerDeleteWithMaskEx(int32_t AIndex, bool AUndo);

  // The painters the fill units (document/units/FillUnits.cpp) run with.
  // The pen's colour; the brush takes it too (see PaperFill.cpp).
  uint32_t fillColor();
  // A figure filled into a copy of the layer's image (or its mask, while that is edited)
  // through the selection, then kept with its packet (record) and undo record.
  bool fillFigure(TFlowImage* flow, int32_t idx, bool undo, uint8_t code, uint32_t color,
                  const std::function<bool()>& record,
                  const std::function<int32_t(const SFillSetup&, CDibCore&, sBox&)>& fill);
  // The flood fill and its wand; record writes the packet with the target and limit used.
  bool floodFillArea(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo, int32_t target,
                     int32_t limit, const std::function<bool(int32_t target, int32_t limit)>& record);
  bool magicWandArea(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti, bool undo,
                     int32_t target, int32_t limit, const std::function<bool(int32_t target, int32_t limit)>& record);
  // The paper's own gradient fill (PaperGradation.cpp), used when none is handed in.
  bool gradientFillLayer(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool undo);

 private:
  // The sixth-generation brush takes the pen's colours, its own alpha kept, so that the
  // brush records of a recording name the colours the pen paints with.
  void brushTakesPenColours(const TStroke& s);
  float fillOpacity() const;
  void reloadFlowAfterFill(TFlowImage* flow, int32_t idx);
  bool runFlood(int32_t idx, TPoint paperPos, bool anti, int32_t target, int32_t limit, bool wand, TChannel& out,
                TPoint outOfs, CMaskData* sel, uint16_t& ver);
  TGradientFill FGradientFill;
  uint8_t FFillMaskValue = 255;  // what layer-mask fills write
  std::array<TPointF, 2> FGradationPoints{};

 public:

  // ======== Gradation and coordinate conversions (PaperGradation.cpp) ========
  // Gradation positions are 16.16: the integer forms shift left by 16, the float forms
  // multiply by 65536 and round to the nearest.
  void setGradation(TPoint p0, TPoint p1);
  void setGradation(TPointF p0, TPointF p1);
  void setGradationFX(TPoint p0, TPoint p1);
  void getGradationFX(TPoint& p0, TPoint& p1) const;
  void getGradType(SGradAttr& attr) const;
  // Takes the current colour group first; false (nothing changed) for values out of range.
  bool setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep);
  bool dispatchGradType(const SGradAttr& AAttr);
  // The user's gradient (the gradient tool's) and the one a playing event file
  // carries; either may be none. Neither is owned and both must outlive their use.
  void setGradColorGroups(const CColorSlotGroup* user, const CColorSlotGroup* playback);
  const CColorSlotGroup* getCurGradColorGroup() const;
  const CColorSlotGroup* userGradColorGroup() const { return m_userGradGroup; }
  uint32_t calcGradColor(TPoint pos) const;
  const CGradation& gradation() const { return grad(); }
  void PaperPosToLayerPos(int32_t idx, TPoint& pos) const;
  void PaperPosToLayerPos(int32_t idx, float& x, float& y) const;

 private:
  CGradation& grad() const;
  mutable std::unique_ptr<CGradation> m_grad;
  mutable std::unique_ptr<CColorSlotGroup> m_defaultGradGroup;
  const CColorSlotGroup* m_userGradGroup = nullptr;
  const CColorSlotGroup* m_playGradGroup = nullptr;

 public:

  // ======== Pastes, single-layer moves and layer options (PaperPaste.cpp) ========
  // The values of the layer-options dialog; the modified bits say which to apply:
  // 0x01 title, 0x02 mode, 0x04 opacity, 0x08 dither, 0x10 sheet colour, 0x20 view
  // position (X, Y), 0x40 cut to the paper at (X, Y), 0x80 lock, 0x100 tone effect,
  // 0x200 tone pattern.
  using TLayerOptionValue = zv::TLayerOptionValue;
  bool eventLayerProperty(int32_t AIndex, const TLayerOptionValue* AProperty, uint32_t AModifiedProperty,
                          bool AUndo);
  // A new layer of at least the paper's size just above the active entry, the image at (0, 0).
  bool eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo);
  // The image into layer idx at (0, 0), as much as fits.
  bool eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name, bool undo);
  // The forms older recordings replay: the new layer goes on top and is only made
  // current; the paste into a layer differs only in its event.
  bool eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo);
  bool eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name, bool undo);
  // With a layer header (may be nil): its attributes and the name are applied to the
  // layer; a new layer is sized and placed by the header's view position.
  bool eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr, const std::u16string* nam,
                          bool undo);
  bool eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr, const std::u16string* nam,
                           bool undo);
  bool eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                       const std::u16string* name, bool undo);
  bool eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                        const std::u16string* name, bool undo);
  // A new paper-sized text layer just above the active entry holding textList, placed
  // by the text block's position and box, with the header's attributes and the name.
  bool eventPasteNewTextLayer(const SZlyHeader* hdr, const std::u16string* nam, const SBlkTextData* textData,
                              const TFontList& textList, bool undo);
  // The oldest recordings' move: the layer's image is redrawn paper-sized with its
  // content at (x, y); what falls beyond the paper is lost. Nothing is recorded.
  bool orgEventLayerMove(TFlowImage* flow, int32_t index, int32_t x, int32_t y);

  bool eventPasteMask(int32_t ADstIdx, const TChannel* ASrcCh, TPoint AViewPos, const std::string& ATitle,
                      bool AUndo);
  // Moves by a paper offset (positive x right, positive y down).
  bool eventLayerMove(TFlowImage* flow, int32_t index, int32_t dx, int32_t dy, bool undo);
  bool eventLayerSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo);
  bool moveSelect(int32_t midx, TPoint ofs, bool updt);

 public:

  // ======== What the recorder reads (PaperEvents.cpp) ========
  SEvPaperStat paperStatus() const override;
  uint32_t canvasColor() const override { return m_canvascolor; }
  bool canvasHidden() const override { return !bVisCanvasCol; }
  bool backgroundPatternShown() const override { return bVisBGPat; }
  bool selectionEnabled() const override { return bEnbMask; }
  SEvGradPos gradientPoints() const override;
  SEvTrgtObjEx target() const override;
  ePaintLevel paintLevel() const override { return actPaintLevel; }
  TBrushParam brush6() const override;
  int32_t jitterSeed() const override;
  uint32_t penColor() const override;
  uint32_t penBackColor() const override;
  SEvMaskColor maskColors() const override;
  uint8_t drawMode() const override;
  float penOpaque() const override;
  SEvPenSize penSize() const override;
  SEvPenEffect penEffect() const override;
  uint16_t penFlags() const override;
  bool penUsesTone() const override;
  bool penUsesGradient() const override;
  uint16_t drawnLayer() const override;
  bool drawsShape() const override;
  SPenGenStatus pen4Status() const override;
  SPenGenStatus pen5Status() const override;
  SGradientState currentGradient() const override;
  SEvInfoSysTime systemTime() const override;
  bool layerAttributesEx(uint16_t index, SEvLayerAttrEx& out) const override;
  bool historyCanRedo() const override;
  // The short attribute record the layer-property packets carry (layerAttributesEx's first part).
  bool layerAttributes(uint16_t index, SEvLayerAttrShort& out) const;
  bool currentTone(SToneImage& out) const override;
  // A tone or pattern as the recorder stores it; false for a pattern without pixels.
  static bool toneImageOf(const CPat8& pat, SToneImage& out);
  // The older generations' image nib, recorded with their status at levels zV4 and zV5.
  bool selectedNib(SNibImage& out) const override;

  // ======== IUndoPaperHost ========
  sSize undoPaperSize() const override { return m_paperSize; }
  uint32_t undoPaperColor() const override { return m_canvascolor; }
  void undoSetPaperColor(uint32_t c) override { m_canvascolor = c; }
  IUndoLayer* undoActiveLayer() override { return getActiveLayerData(); }
  int32_t undoMaskCount() const override { return maskMngr ? maskMngr->getMaskCount() : 0; }
  int32_t undoActiveMaskIndex() const override;
  IUndoSelMask* undoMaskAt(int32_t idx) override;
  std::unique_ptr<TRulerMngr> undoReplaceRulerMngr(std::unique_ptr<TRulerMngr> m) override;

  // ======== Stroke pipeline (PaperStroke.cpp) ========
  // Paint levels. Only the sixth generation is built: a switch to an older level
  // finds no manager for it and is refused.
  bool startPaintMode();
  bool switchPaintLevel(ePaintLevel level);
  // The older generations' hand-offs (PaperLevels.cpp). The fourth- and fifth-generation
  // managers are not built, so the older manager in force is always none: the recorder
  // or player is told so, and there is nothing to re-sync or to give a nib.
  void dispatchStrokeMngr(bool act);
  void syncStroke();
  // Converts a first-level document for the second level and on (the oldest playback).
  void changePaintModeZV1toZV2();
  bool initUndoMngr();
  void freeSelectMng();
  void SetBrushParam(const TBrushParam& AParam);
  void SetBrushColor(uint32_t AColor, uint32_t ABGColor);
  // Returns the previous mode.
  TStrokeInterpolateMode SetInterpolateMode(TStrokeInterpolateMode AMode);
  // A sixth-generation stroke: samples in paper coordinates (the packets are not
  // changed); AUndo records the stroke and backs the layer up at pen-up. The end
  // hands back the whole stroke's box in paper coordinates.
  void eventStrokeBegin6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo);
  void eventStrokeAdd6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo);
  void eventStrokeEnd6(TStroke* AStroke, sBox& AUpdateBox, bool AUndo);
  // The end every generation shares, from the stroke's box in flow coordinates: the
  // box clipped to the flow, the end recorded, the layer backed up, then the flow
  // written into the layer or its mask. AUpdateBox gets the box in paper coordinates;
  // clearFlowAlpha empties the flow alpha under a written image.
  void writeStrokeEnd(TFlowImage* flow, sBox box, sBox& AUpdateBox, bool AUndo, bool clearFlowAlpha);
  // The box the last segment changed, in paper coordinates.
  void getLastUpdateBox(TStroke* AStroke, sBox& ABox) const;
  // After a segment: composite the coverage where the level paints through the
  // alpha channel and rebuild the reduced levels over box (paper coordinates).
  bool updateFlowAfterDraw(TFlowImage* flow, TStroke* AStroke, const sBox& box);
  bool isUsingAlphaPaint(const TStroke* AStroke) const;
  bool effectAlphaPaint(TFlowImage* flow, TStroke* AStroke, const sBox& box);
  // The flow box rebuilt from the draw layer, then the pen's colour through the flow alpha.
  bool flowBltAlphaStd(TFlowImage* flow, TStroke* AStroke, const sBox& box);
  // The fourth- and fifth-generation strokes (PaperStrokeLegacy.cpp): samples in paper
  // coordinates; the end hands back the whole stroke's box in paper coordinates.
  void eventStrokeBegin4(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void eventStrokeAdd4(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void eventStrokeEnd4(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo);
  void eventStrokeBegin5(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void eventStrokeAdd5(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void eventStrokeEnd5(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo);
  void SetInfluenceOpaqueStroke4(bool AInfluence);
  // The window's stroke hand-over: each older level to its own generation (the classic
  // pen at zV1 and zV2), the sixth generation at zV6.
  void eventStrokeBeginLive(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo);
  void eventStrokeAddLive(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo);
  void eventStrokeEndLive(TStroke* AStroke, sBox& ABox, bool AUndo);
  // The managers of the two generations, made when their level is first used.
  CStrokeMngr* strokeManager4();
  CStrokeMngr5* strokeManager5();
  // The tool window's pen records to both generations' renderers, and its stroke
  // settings to the manager of the level in use.
  void setOlderPens(const SStrokeParam& stroke, const SPenAttr& attr, const SPenParam& pen,
                    const SPenRenderAttr& render, const SGradeMapParam& grade);
  // A drawn figure goes through the fourth or fifth generation's manager raw and linear
  // (they smooth and ease by pressure on their own); the end gives their settings back.
  // Nothing to do at any other level.
  void beginOlderFigure();
  void endOlderFigure();
  // The replay of a shape stroke: on, the manager of the active older level takes raw
  // points (the fifth generation linear and unsmoothed, the fourth uncorrected); off, its
  // B-spline or averaging again.
  void setOlderShapeMode(bool on);
  // The tool window's gradient map to both generations' renderers.
  void setOlderGradeParam(const SGradeMapParam& grade);
  // The classic pen (levels zV1 and zV2) and the legacy commands of the oldest
  // recordings (PaperStrokeLegacyCmds.cpp).
  void EventStrokeBegin(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void EventStrokeAdd(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                      sBox* AUpdateBox = nullptr);
  void EventStrokeEnd(TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo);
  void Draw(TFlowImage* flow, TStroke* AStroke);
  // The level-zV2 pen: the classic begin, end and sample history with a dab walker
  // of its own (PaperStrokeZV2.cpp).
  void eventStrokeBegin2(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  void EventStrokeAdd2(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                       sBox* AUpdateBox = nullptr);
  void Draw2(TFlowImage* flow, TStroke* AStroke);
  bool flowBltAlphaZV2(TFlowImage* flow, TStroke* AStroke, const sBox& box);
  bool flowBltAlphaBlur2(TFlowImage* flow, TStroke* AStroke, const sBox& box);
  bool EventLayerLine(TFlowImage* flow, TStroke* AStroke, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool EventLayerRectCut(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
  bool EventLayerRectFill(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t color);
  bool EventLayerPolyCut(TFlowImage* flow, int32_t index, const sPos* points, int32_t num);
  bool EventLayerPolyFill(TFlowImage* flow, int32_t index, const sPos* points, int32_t num, uint32_t color);
  void EventEditUndoDisposeIndex(int32_t index);
  void orgEventLayerVisibleFlip(int32_t index);
  bool CanLayerCombine(TLayerMode& firstMode, int32_t& firstLayer, int32_t& c) const;
  bool EventLayerCombine(TFlowImage* flow);
  static void calcPointsBox(const sPos* points, int32_t n, int32_t& x, int32_t& y, int32_t& w, int32_t& h);
  // The settings of a generation as its status records hold them, and back.
  SPenGenStatus olderPenStatus(int32_t generation) const;
  void applyOlderPenStatus(int32_t generation, const SPenGenStatus& s);
  // The nib the fourth and fifth generations draw with (not owned; null or a nib
  // without a picture for a standard tip), bound to both renderers.
  void setOlderPenShapeObj(CPenShapeObj* nib);
  CPenShapeObj* olderPenShapeObj() const { return FOlderNib; }
  // The fourth or fifth generation's brush (the level in use) as a set; false at others.
  bool olderPaintingBrush(TPaintParam& out) const;

 private:
  bool prepareOlderLevel(ePaintLevel level);
  bool layerFillThrough(TFlowImage* flow, int32_t index, const TChannel& coverage, uint32_t color);
  bool isUsingAlphaPaintOlder(const TStroke* AStroke) const;
  bool getOlderUpdateBox(sBox& ABox) const;
  void beginClassicStroke(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo, bool level2);
  // At a stroke's start: the pen takes the active layer's transparency lock (as the
  // replay's pen does, so a lock an undo gave back does not linger in it) and the pixel
  // routines are chosen for the lock, the paint level and the edit mode.
  void prepareStrokePut(TStroke* AStroke);
  void addClassicSample(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                        sBox* AUpdateBox, bool dabs);
  void zv2Dab(TFlowImage* flow, TStroke* AStroke, float x, float y, float alpha, float radius);
  bool beginOlderStroke(int32_t gen, TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo);
  // Whether a stroke begun now has somewhere to go on ld: its mask while mask editing,
  // else its pixels, which a set's entries do not have. A text layer's pixels are its
  // text images; its own image stays neutral, and paint put there would show nowhere
  // yet be kept or lost by each later command (a turn, an undo) as a replay is not.
  bool strokeTargetOk(const CLayerData* ld) const {
    return ld && (FEditMode == emLayerMask ? ld->HasLayerMask() : !ld->isSetEntry() && !ld->isTextLayer());
  }
  void addOlderSegment(int32_t gen, TStroke* AStroke, float x, float y, float p, sBox& box);
  void endOlderStroke(int32_t gen, TFlowImage* flow, TStroke* AStroke, sBox& ABox, bool AUndo);
  void afterStrokeSegment(TStroke* AStroke);
  TPoint FStrokeShift{0, 0};     // paper to flow: what the running stroke's samples are moved by
  int32_t FStrokeLayer = -1;     // the layer the running stroke paints
  TEditMode FStrokeEditMode = emLayerImage;
  bool FStrokeRunning = false;   // begun on a loaded flow and not ended yet
  bool FStrokeUndo = false;      // its AUndo
  bool FStrokeRecorded = false;  // its begin went into the recording
  bool FStrokeCutShort = false;  // the recording took no more of its samples: it takes none after
  uint32_t FStrokeFrom = 0;      // where its packets begin in the recording
  // A stroke that cannot stand whole, drawn in the flow only (or put back in its layer):
  // its recorded packets go (ended: its event was closed), the flow is loaded anew from
  // the layer and the painter is told.
  void takeBackStroke(TFlowImage* flow, bool ended);
  // An older generation's live stroke that ran out of memory while drawing: taken back.
  void dropOlderStroke();
  bool isOlderPenLevel() const {
    return actPaintLevel == PAINT_LEVEL_zV1 || actPaintLevel == PAINT_LEVEL_zV2 || actPaintLevel == PAINT_LEVEL_zV4 ||
           actPaintLevel == PAINT_LEVEL_zV5;
  }
  void beginStroke6(TStroke* AStroke, const TStrokePacket* APacket, bool AUndo);
  // A user's sample into the recording; false when it is not to be painted (the
  // recording took no more of the stroke, which ends at the last sample it took).
  bool strokeSampleRecorded(float x, float y, float p);
  // The stroke's pixels from the flow into its layer (or mask) over box, with the levels.
  void writeStrokeBack(TFlowImage* flow, CLayerData* ld, const sBox& box, bool mask, bool clearFlowAlpha);
  // The backup the stroke's undo record holds, back in its layer; the record goes.
  bool putBackStroke(CLayerData* ld);

 public:
  // ======== Layer, group, link, mask and set commands ========
  // Each takes the recording switch (undo): true records the event and pushes the undo
  // record, both or neither; a refused command changes nothing and records nothing.
  // ---- the frame and the rectangles (PaperFrame.cpp) ----
  bool isIndexValid(int32_t idx) const { return idx >= 0 && idx <= MaxLayerIndex(); }
  int32_t findMaxVisRect(int32_t idx, int32_t cnt, bool vis, sRect& ar) const;
  int32_t findMaxVisRect(sRect& ar, bool vis) const { return findMaxVisRect(0, getLayerCount(), vis, ar); }
  int32_t findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const;
  int32_t findMaxRect(sRect& ar) const { return findMaxRect(0, getLayerCount(), ar); }
  bool calcLayerRect(int32_t ALayerIndex, sRect& ARect, bool AClippingMask) const;
  bool calcLayerMaskRect(int32_t ALayerIndex, sRect& ARect) const;
  bool calcLayerGroupRect(int32_t AParentIndex, sRect& ARect) const;
  bool calcMoveLayerRect(int32_t ALayerIndex, sRect& ARect) const;
  bool hasOpaquePixelInSelectArea() const;
  bool isMoveLayerSelectArea() const { return FSelectSplitter != nullptr; }
  // The selected-area move (PaperSelectArea.cpp). The end of an interactive move belongs to
  // the multiple-layer commands; the replay below needs no splitter prepared.
  void startMoveLayerSelectArea(bool ACopy);
  void mouseHoldMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY);
  bool eventLayerMoveSelectArea(TFlowImage* AFlowImage, int32_t ALayerIndex, int32_t AMaskIndex, int32_t AOffsetX,
                                int32_t AOffsetY, bool ACopy, bool AUndo);
  void endMoveSplitter();
  // ---- links ----
  bool isLinked(int32_t idx) const { return layerMngr->chkIndex(idx) && layerMngr->isLinked(idx); }
  bool isLinked(int32_t idx1, int32_t idx2) const;
  bool LinkedWithSelectedLayers(int32_t AIndex) const;
  bool eventLayerLink(int32_t primary, int32_t secondary, bool undo);

  // ---- layer groups (PaperGroups.cpp) ----
  bool canGroup(int32_t idx, bool _in, bool mk);
  bool canGroup(bool _in) { return canGroup(ActiveLayer(), _in, true); }
  bool eventLayerGroup(TFlowImage* flow, int32_t idx, bool _in, bool undo);
  bool eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo);
  bool hasLayerGroup() const { return layerMngr->getMaxGroupLevel() > 0; }
  int32_t getLayerGroupCount(int32_t idx) const { return layerMngr->countGroupMember(idx, true) + 1; }
  bool eventLayerGroupInsert(TFlowImage* flow, int32_t src, int32_t cnt, int32_t dst, bool undo);
  bool eventLayerGroupDelete(TFlowImage* flow, int32_t idx, bool undo);
  bool eventLayerGroupBind(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo);
  bool eventGroupDelLayers(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo);
  // ---- group and link moves (PaperMoves.cpp); midx < 0 or an empty selection: layers only ----
  bool eventLayerGroupMove(TFlowImage* flow, int32_t idx, int32_t cnt, TPoint ofs, bool undo);
  bool eventLayerGroupSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, int32_t cnt, TPoint ofs, bool undo);
  bool eventLayerLinkMove(TFlowImage* flow, int32_t idx, TPoint ofs, bool undo);
  // AIndex with every entry that moves together with it; with AMoveMask the current
  // selection goes along.
  bool eventLayerMoveEx2(TFlowImage* AFlow, int32_t AIndex, int32_t AX, int32_t AY, bool AMoveMask, bool AUndo);
  bool eventLayerLinkSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo);

  // ---- clipping, visibility, opacity, mode, dither, cut-outside (PaperLayerProps.cpp) ----
  bool eventLayerClipping(int32_t idx, bool undo);
  bool eventReleaseClippingGroup(int32_t idx, bool undo);
  bool eventBindClippingGroup(int32_t idx, bool undo);
  bool eventBindClippingGroupEx(int32_t AIndex, int32_t AVersion, bool undo);
  int32_t getVisibleLayerCount() const { return layerMngr->getVisibleCountEx(); }
  bool eventLayerVisOnly(int32_t idx, bool undo);
  bool eventLayerVisOnlyEx(int32_t AIndex, bool AUndo);
  bool eventLayerVisAll(int32_t idx, bool vis, bool undo);
  bool eventLayerVisFlip(int32_t idx, bool undo);
  bool EventLayerVisible(int32_t index, bool vis, bool undo);
  bool GetVisibleBackup(std::vector<uint8_t>& AList) const { return layerMngr->makeVisBackup(AList); }
  // ATargetList: one flag per entry; ABackup (from GetVisibleBackup) passes to the undo record.
  bool EventLayersVisible(bool AVisible, const std::vector<uint8_t>& ATargetList,
                          std::unique_ptr<std::vector<uint8_t>>& ABackup, bool AUndo);
  void SetLayerTrans(int32_t index, uint8_t Alpha);
  bool EventLayerTrans(int32_t index, uint8_t Alpha, bool undo);
  bool eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo);
  bool EventLayerMode(int32_t index, TLayerMode mode, bool undo);
  bool eventLayerCutOutside(TFlowImage* flow, int32_t idx, bool undo);
  bool eventLayerCutOutsideEx(TFlowImage* AFlowImage, int32_t AIndex, bool AUndo);

  // ---- layer masks (PaperMaskCmds.cpp) ----
  bool EventLayerMaskCreate(int32_t ALayerIndex, TLayerMaskCreateType AType, bool AUndo);
  bool EventLayerMaskCreateFromTransparency(int32_t ALayerIndex, bool AUndo);
  bool EventLayerMaskCreateFromSelection(int32_t ALayerIndex, int32_t AMaskIndex, TLayerMaskCreateType AType,
                                         bool AUndo);
  bool EventLayerMaskDelete(int32_t ALayerIndex, bool AUndo);
  bool EventLayerMaskMerge(int32_t ALayerIndex, bool AUndo);
  bool EventLayerMaskMove(int32_t ALayerIndex, int32_t ADX, int32_t ADY, bool AMoveSelect, bool AUndo);
  bool EventLayerMaskLink(int32_t ALayerIndex, bool ALink, bool AUndo);
  bool EventLayerMaskEnable(int32_t ALayerIndex, bool AEnable, bool AUndo);
  // Makes ld's mask from its transparency (a set's end entry: from its members'); false
  // when none could be made.
  bool makeMaskFromTransparency(int32_t ALayerIndex, CLayerData& ld);

 public:

  // ---- text layers (PaperText.cpp) ----
  // Draws list into the text layer idx (with makeTextLayer, into a new text layer put in
  // at idx) with its anchor at pos; box receives the rendered text's box.
  bool eventDrawText(int32_t idx, const TFontList& list, TPoint pos, sBox& box, bool undo, bool makeTextLayer,
                     bool isEventPlay);
  bool eventTextMove(int32_t idx, int32_t dx, int32_t dy, bool undo);
  bool eventRasterizeText(int32_t idx, bool undo);
  // Replays a text event of old documents: the text's coverage, already in the flow
  // alpha, painted with the pen into layer ALayerIndex over ABox (layer coordinates).
  bool eventDrawTextOld(int32_t ALayerIndex, TStroke* AStroke, const sBox& ABox, bool AUndo);
  // The raster layer that takes a text layer's place (fitted, its mask carried over).
  std::unique_ptr<CLayerData> rasterCopyOf(CLayerData& text);
  // A raster copy of a text layer (for the layered export); the document is unchanged.
  bool getText2RasterizeLayer(CLayerData* textLayer, std::unique_ptr<CLayerData>& rasterLayer);
  std::vector<SEvTextLayer> textLayers() const override;

  // ---- layer sets (PaperSets.cpp) ----
  bool eventLayersetCreate(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AUndo);
  bool layersetCreateFromSelectedLayers(int32_t AIndex, TLayerMode AMode, const std::string& ACaption) {
    return eventLayersetCreateFromSelectedLayers(AIndex, AMode, ACaption, FSelectedLayerIndexList, true);
  }
  bool eventLayersetCreateFromSelectedLayers(int32_t AIndex, TLayerMode AMode, const std::string& ACaption,
                                             const std::vector<int32_t>& AIndexList, bool AUndo);
  bool eventLayersetDelete(int32_t AIndex, bool AUndo);
  bool eventLayersetInsert(int32_t ASrc, int32_t ADst, bool AUndo);
  bool eventLayersetDuplicate(int32_t AIndex, bool AChangeCaption, bool AUndo);
  bool eventLayersetMerge(int32_t AIndex, int32_t AVersion, bool AUndo);
  void eventLayersetExpand(int32_t AIndex) { layerMngr->ExpandLayerSet(AIndex); }
  std::string getLayersetDefaultCaption() const;
  int32_t getLayersetNestLevel(int32_t AIndex) const { return layerMngr->getNestLevel(AIndex); }
  bool CanMoveLayerset(int32_t ADst, int32_t ASrc) const { return layerMngr->CanMoveLayerset(ADst, ASrc); }
  bool CanDropIntoLayerset(int32_t ADst) const;
  bool CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const { return layerMngr->CanDropIntoLayerset(ADst, ASrc); }
  // Pairs the set entries of a list just read; false (nothing changed) for an unbalanced list.
  bool setLayerSetPair();

 public:
  // Adds the rectangles of the clipped entries directly above idx.
  void addClippedAbove(int32_t idx, sRect& r, bool& any) const;
  // Makes the entry at idx active again after a change of the list.
  void reactivate(TFlowImage* flow, int32_t idx);

 public:
  // The document's facets as the command units reach them (the filters' entry points,
  // which are not members, hand them over too).
  SDocFacets facets();

 private:
  // Records through rec (when the recorder records), then pushes through push (when the
  // document keeps undo); a refused push takes the event back.
  bool recordAndPush(const std::function<bool()>& rec, const std::function<bool()>& push);

 public:

 protected:
  // The merge routine chosen by the layer-bind version.
  using TMergeLayerFunction = void (TPaper::*)(int32_t level, const sBox& box, TMergeBands& bands,
                                               bool quickTransform);
  void mergeLayerNew(int32_t level, const sBox& box, TMergeBands& bands, bool quickTransform);
  void mergeLayerOld(int32_t level, const sBox& box, TMergeBands& bands, bool quickTransform);

  // ---- fields ----
  std::string m_filename;
  IPaperHost* m_ownerDW;
  bool bVisCanvasCol = true;
  bool bVisBGPat = false;
  uint32_t m_canvascolor = 0xFFFFFF;
  TPaperMode m_paperMode = PM_NORMAL;
  int32_t m_paperDPI = 0;
  sSize m_paperSize{0, 0};
  bool bVisMask = false;
  bool bEnbMask = false;
  bool m_lockedMode = false;
  bool m_ready = false;
  bool m_emptied = false;  // ready until its last layer was deleted
  void layerBack();
  std::vector<std::unique_ptr<TTC>> FMergedImageList;
  std::unique_ptr<TFlowImage> FFlowImage;
  bool FUseFlowImage = false;
  bool FMergeFlowImageLast = false;
  sRect FLastUpdateRect{0, 0, 0, 0};
  std::unique_ptr<TMTC> m_preview;
  // Declared before the player and the stroke managers, which point into it, so that it
  // outlives them.
  std::unique_ptr<TPutState> FPutState = std::make_unique<TPutState>();
  TXorShift FJitterSeeds = TXorShift::Create(1);
  std::unique_ptr<CLayerMngr> layerMngr;
  std::unique_ptr<CMaskMngr> maskMngr;
  std::vector<int32_t> FSelectedLayerIndexList;
  std::unique_ptr<TSelectMng> m_select;  // the older selection slots
  std::unique_ptr<CUndoMngrEx> undoMngrEx;
  std::unique_ptr<CEventRecorder> eventRecorder;
  // The player of a recording replaying into the paper, held by its manager base (the
  // document sits below the player).
  std::unique_ptr<CEventMngr> FEventPlayer;
  std::unique_ptr<TStrokeManager> strokeMngr6;
  void* strokeMngr = nullptr;  // the older generation's manager in force
  // The fourth- and fifth-generation managers and renderers, made when their level is
  // first used.
  std::unique_ptr<TOlderStrokes, TOlderStrokesDelete> FOlderStrokes;
  CPenShapeObj* FOlderNib = nullptr;
  std::unique_ptr<TRulerMngr> FRulerMngr;
  std::atomic<bool> FStopMergeFlag{false};  // read by the merge thread too
  TThreadUpdateEvent FThreadUpdateEvent;
  uint32_t FLayerBindVersion = 0;
  bool FNowUndoOrRedo = false;
  // The warnings for a lack of memory and for another failure, made while there was
  // memory to make them.
  std::string FErrMemWarning, FErrStdWarning;
  bool FIsModified = false;
  TMergeLayerFunction FMergeLayerFunction = nullptr;
  std::vector<uint8_t> FTemporaryOpacityList;
  TEditMode FEditMode = emLayerImage;
  bool m_bDirW = false;
  int32_t m_bDirWold = -1;
  TPointF m_lastPos{0, 0};
  TSelectTransform* FFreeTransformer = nullptr;
  std::vector<int32_t> FTransformLayerList;  // see transformLayerList
  // The free transform's apply shared by its recorded forms: AIndexList (or null, the layers
  // moving with the active one), ABefore6208 (layer-set masks never move).
  bool applyFreeTransform(const std::vector<int32_t>* AIndexList, bool ABefore6208, eTransformMethod AMethod,
                          const TPointF* APoints, int32_t ACount, bool AIsSimple, eTransformTarget ATarget,
                          eMappingMethod AMapping, uint32_t APerspective, uint32_t AVersion, bool AUndo);
  TSelectMove* FSelectSplitter = nullptr;
  TFontTextEditor* FCustomTextEditor = nullptr;
  bool FHasCustomTextEditor = false;
  std::vector<std::unique_ptr<TMTC>> FTmpMergeImageList;     // layer-set bands per level
  std::vector<std::unique_ptr<TMTC>> FTmpClippingImageList;  // clipping bands per level
  TMTC* FTmpClippingImage = nullptr;
  std::map<int32_t, std::unique_ptr<TMTC>> FEyedropperMergeBuffer;
  std::unique_ptr<TMTC> FEyedropperClippingBuffer;
};

}  // namespace zv
