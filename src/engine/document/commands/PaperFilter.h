// Filters on a document: the filter core (one filter run on one raster layer, with its
// backup, its live preview and its one undo step and one event), the command frame of the
// filter menu with Repeat, and the replay entries of recorded filter events.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filters/FilterTable.h"
#include "filters/FilterUtil4.h"
#include "filters/Floor.h"
#include "filters/fltObj.h"
#include "pixels/blocks.h"
#include "pixels/exUtils.h"

namespace zv {

class TPaper;
class TFlowImage;
class CLayerData;
class CMaskData;
class CBlockVMTC;

// The filter rectangle of a layer under a selection, in layer image coordinates: the
// whole layer without a selection image; the selection's painted area moved onto the
// layer and clipped to it otherwise. False when that is empty.
bool getFilterRect(const CLayerData* layer, const CMaskData* mask, sRect& rect);
// A full copy of the layer's store; false (and nothing) when it cannot be made. With
// deferred, the blocks are made but their bytes are left to copy: the caller runs those
// copies before anything writes the layer or reads the store.
bool backupLayerImage(std::unique_ptr<CBlockVMTC>& store, const CLayerData* layer,
                      std::vector<CBlockImage::SByteCopy>* deferred = nullptr);

class CFlt4Core {
 public:
  CFlt4Core(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
  ~CFlt4Core();
  CFlt4Core(const CFlt4Core&) = delete;
  CFlt4Core& operator=(const CFlt4Core&) = delete;

  bool SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, bool undo);
  bool CheckParams() const;
  void AttachFilter(fptrFilter4 fn) { fnFilter = fn; }

  // The kernel on the layer, over the filter rectangle or its part inside viewRect.
  bool Filter(const void* argp, int32_t args, const sRect* viewRect);
  // The live preview on the layer itself: restore, filter, rebuild the derived images.
  bool Updates(const void* argp, int32_t args);
  // Puts the backup back when a preview is on the layer; ARect gets the layer's extent.
  bool Recovery(sRect* ARect);
  bool Revert(bool updt);

  // One complete filter step under an event code: filter, refresh, and when Push is set
  // record the event and push the undo record, both or neither. A kernel that fails or
  // throws leaves the layer as the backup holds it, with no event and no undo.
  // The record's form by its length: 0, 8, 16 or 24 bytes the parameter words, 63 the
  // floor's parameters (code 99 only), 64 the lighting record (recorded as a block of one
  // light). The other forms run through their units (document/units/FilterUnits.h).
  bool EventFilter(uint8_t code);
  bool EventFilter(uint8_t code, const SFltRecord& r);

  bool PushUndo();
  // The filter step over obj (the kernel's record of len bytes) that the filter units run:
  // filter, refresh, and when Push is set record the event through pushEvent and push the
  // undo record, both or neither.
  bool step(const void* obj, int32_t len, const std::function<bool()>& pushEvent);

  TPaper* paper() const { return FPaper; }
  TFlowImage* FlowImage() const { return FFlowImage; }
  CLayerData* LayerData() const { return FLayerData; }
  int32_t LayerIndex() const { return FLayerIndex; }
  CMaskData* maskData() const { return FMaskData; }
  const sRect& maskRect() const { return FMaskRect; }
  CBlockVMTC* bkupTC() const {
    settleBackup();
    return FBkupTC.get();
  }
  // Document coordinates; set by a step with Push.
  const sRect& UpdateRect() const { return FUpdateRect; }
  bool IsDirty() const { return FDirty; }
  // The backup of the layer or of its reduced levels could not be made for lack of
  // memory: the core refused to start or the step did not run, and nothing changed.
  bool lackedMemory() const { return FLackedMemory; }
  // ok; a step refused for want of memory is counted first, so that a player can say why.
  bool countedLack(bool ok) const;

  bool Push = true;
  // Told whenever a preview changed the layer or put it back, so that a window showing
  // the document shows the preview (a dialog without a preview frame previews there).
  std::function<void()> OnPreview;

 private:
  void InitParams();
  bool makeParams(sFlt4Params& p, const sRect* viewRect) const;
  void restoreBackup();
  // Keeps the layer's reduced levels for a revert and the undo record, once: copied, or
  // with take moved out of the layer (its levels are then empty until rebuilt).
  bool keepLevels(bool take);
  // The backup's byte copies still to run, run now.
  void settleBackup() const;
  // Instead of copying them, the layer's committed blocks that lie wholly inside its image
  // give their memory to the backup and take the backup's new blocks (SFltExchanged);
  // the other copies run. Only before the first kernel on the layer as it stood.
  void exchangeBackupBlocks(SFltExchanged& ex);
  // The filter rectangle is the whole layer.
  bool coversLayer() const;

  TPaper* FPaper = nullptr;
  TFlowImage* FFlowImage = nullptr;
  int32_t FLayerIndex = -1;
  CLayerData* FLayerData = nullptr;
  CMaskData* FMaskData = nullptr;
  sRect FMaskRect{0, 0, 0, 0};
  std::unique_ptr<CBlockVMTC> FBkupTC;
  // The backup is made with the core but its bytes are copied when first needed: a step
  // that runs at once on a kernel of kernelWritesWholeLayer exchanges blocks instead.
  // Nothing but the core writes the layer while it lives.
  mutable std::vector<CBlockImage::SByteCopy> FPendingCopies;
  // The blocks handed to the kernel of the step running now.
  const SFltExchanged* FExchanged = nullptr;
  // Copies of the layer's reduced levels as the filter found them: a revert and the undo
  // record put back these, not levels worked out again from the backup, which the
  // command that made them may have built otherwise.
  std::unique_ptr<std::vector<std::unique_ptr<CBlockVMTC>>> FBkupLevels;
  bool FDirty = false;
  bool FLackedMemory = false;
  sRect FUpdateRect{0, 0, 0, 0};
  fptrFilter4 fnFilter = nullptr;
};

// ---- the command frame ----
// What the frame needs of the document window. The default is headless: a command may
// run whenever the document has layers and no playback runs, the merge request becomes
// the document's last update rectangle, and no dialog exists (the last-used values serve).
class IFilterWindow {
 public:
  virtual ~IFilterWindow() = default;
  virtual bool canAcceptEditCmd(TPaper& paper);
  virtual void startMergeThread(TPaper& paper, const sRect& rect);
  virtual void setModified(TPaper& paper);
  // The end of every filter command: the merge over what changed (nothing when it
  // failed), and only a filter that changed the document marks it modified.
  bool finishFilter(TPaper& paper, bool ok, const sRect& changed);
  // Runs the filter's dialog over the core: true with the record on OK, false on cancel.
  // The frame reverts the core's preview whatever the outcome.
  virtual bool runDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& record);
  virtual bool hasDialog(const SFilterInfo& f) const { return !f.keys.empty(); }
  // The tool window's foreground and background colours, which the clouds take; headless,
  // the clouds' initial black and white.
  virtual void cellColours(uint32_t& fg, uint32_t& bg) const {
    fg = 0xFF000000u;
    bg = 0xFFFFFFFFu;
  }
  // The tool window's current gradient, which the gradient map takes; none without one.
  virtual const CColorSlotGroup* currentGradient() { return nullptr; }
  // The gradient map's dialog: false when cancelled; reverse is its check box.
  virtual bool runGradientMapDialog(CFlt4Core&, bool& /*reverse*/) { return true; }
  // The custom 5 x 5's dialog over the last-used weights: false when cancelled; headless,
  // the last-used ones unchanged.
  virtual bool runCustomDialog(CFlt4Core&, SFltCustom& /*values*/) { return true; }
  // The floor command of the menu and of Repeat: its own dialog with the textures where
  // the window has one; headless, the last-used values (doFilterFloor).
  virtual bool floorCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast);
};
IFilterWindow& headlessFilterWindow();

// A reference to the step a filter command runs over its core: nothing when it did not
// run (a dialog cancelled), else whether the filter went through. Held by reference, so
// that handing it over takes no memory before the frame's guard.
struct SFilterStepRef {
  const void* fn;
  std::optional<bool> (*call)(const void* fn, CFlt4Core& core);
  template <class F>
  SFilterStepRef(const F& f)  // NOLINT: made from the command's lambda where it is passed
      : fn(&f), call([](const void* p, CFlt4Core& core) { return (*static_cast<const F*>(p))(core); }) {}
};
// The frame of every filter command: the edit allowed, the core over the layer with
// kernel, the step, and the merge with the modified mark after; what runs short of memory
// or throws is told (nothing reaches the caller) and the command is false.
bool runFilterFrame(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win, fptrFilter4 kernel,
                    SFilterStepRef step);

// One filter command of the menu on layer idx. useLast: take the last-used values
// without a dialog (a plain Repeat). False when the edit may not run, the core cannot
// be prepared, the dialog is cancelled or the kernel fails.
bool doFilter(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, bool useLast,
              IFilterWindow& win = headlessFilterWindow());
// The Repeat record of the radial blur with the last centre scaled from the last confirmed
// filter area (lastRadialBlurArea) to `area`, which becomes the last one; false when no
// area is remembered.
bool radialBlurRepeatRecord(SFltRecord& rec, const sRect& area);
// The same with a given record (the test driver's keys); it becomes the last-used values.
bool doFilterWith(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, const SFltRecord& rec,
                  IFilterWindow& win = headlessFilterWindow());
// Density to transparency against a colour: no dialog and never the Repeat target.
bool doEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx, uint32_t color,
                  IFilterWindow& win = headlessFilterWindow());

// The gradient map with a gradient of the caller's (the tool window's current one); it
// keeps the layer's alpha when the layer's transparency is locked.
bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                        bool reverse, IFilterWindow& win = headlessFilterWindow());
// The same from the menu or Repeat: the window's current gradient (none: false); the
// reverse flag from the dialog, or the last-used one with useLast.
bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win);
// The replay of code 54: the recorded gradient, reverse flag and protect value. It runs
// the whole filter step (reduced levels and flow included), recording when push is set.
bool eventFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                           bool reverse, bool protect, bool push);

// The custom 5 x 5 convolution with the given weights, scale and offset (the dialog's
// record); it becomes the last-used one. Its replay (code 51) takes the recorded block.
bool doFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c,
                      IFilterWindow& win = headlessFilterWindow());
bool eventFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c, bool push);
SFltCustom lastCustom55Values();
SFltCustom initialCustom55Values();

// The custom 5 x 5 from the menu or Repeat: the window's dialog over the last-used
// weights, or those weights at once with useLast.
bool doFilterCustomCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast,
                           IFilterWindow& win = headlessFilterWindow());

// The menu command of a filter's row, as its row's command kind says (the menu passes
// useLast false, Repeat passes its own flag).
bool doFilterCommand(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, bool useLast,
                     IFilterWindow& win = headlessFilterWindow());

// Repeat: shared by every document for the whole run.
bool canRepeatFilter();
std::string getRepeatFilterCaption();
// The menu command of the last filter (0: none, or a filter no menu offers).
int32_t getRepeatFilterMenuCommand();
bool doFilterRepeat(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast,
                    IFilterWindow& win = headlessFilterWindow());
// Forgets the remembered filter (start-up state).
void resetFilterRepeat();
// Makes f the Repeat target (commands that run outside doFilter's frame).
void rememberRepeatFilter(const SFilterInfo& f);

// ---- replay ----
// The replay entry of a recorded filter event: group 32 to 35, its code, the recorded
// values d0..d5 (as many as the group carries) and the protect value the player computed.
// push: record again and push undo (the player passes false). Returns false for a code
// that has no entry here, and sets `known` to whether it has one. A value outside its
// filter's range runs nothing and returns false with the reason in `why`.
bool eventFilterReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
                       const uint32_t d[6], bool protect, bool push, bool* known = nullptr,
                       std::string* why = nullptr);

// The replay of a complex lighting event: code 74 (one light) or 39 (the older model, up
// to sixteen lights; more are ignored). False for another code or a block that does not
// hold count lights of 56 bytes.
bool eventFilterLightingReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t code,
                               const sFltObjComplex& c, bool push, std::string* why = nullptr);
// Whether the floor's recorded parameters lie in their ranges; false with the reason.
bool floorParamsInRange(const SFltFloor& r, std::string& why);

// The floor filter with a given record, or (none) the last-used values over the layer's
// filter rectangle. One event (loaded textures first) and one undo step.
bool doFilterFloor(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltFloor* given = nullptr,
                   IFilterWindow& win = headlessFilterWindow());
// The replay of a floor record by its version: 3 and later the current kernel, 1 and 2
// the older one, 0 the oldest renderer. With push the step is recorded and undoable;
// without it only the kernel runs.
bool eventFilterFloorOld(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const SFltFloor& r);
// The texture that stands in for one a floor recording does not carry: records of a
// kernel version take the flow image over the filter rectangle at 256 x 256, those of
// version 0 a full-size copy of the layer. None when the layer has no filter rectangle.
std::shared_ptr<TMTC> floorSubstituteTexture(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t version);

}  // namespace zv
