// The filter menu's command frame, Repeat, and the replay entries of recorded filters.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/units/FilterUnits.h"
#include "events/packetCodes.h"
#include "filters/FilterCodes.h"
#include "filters/Lighting.h"
#include "pixels/PixelMemory.h"

namespace zv {

// ---- the headless window ----

bool IFilterWindow::canAcceptEditCmd(TPaper& paper) {
  // A paper with no layer, or one that is playing events, is refused. runFilterFrame asks this
  // before it builds a core, so a refusal costs no layer backup.
  return paper.getLayerCount() > 0 && !paper.isEventPlaying();
}
void IFilterWindow::startMergeThread(TPaper& paper, const sRect& rect) {
  // No merging is started here: the rectangle is just recorded on the paper, and a later call
  // replaces it.
  paper.writeLastUpdateRect(rect);
}
void IFilterWindow::setModified(TPaper& paper) {
  paper.setModified(true);
}
bool IFilterWindow::finishFilter(TPaper& paper, bool ok, const sRect& changed) {
  // A failed filter still reports here, with an empty rectangle, while the modified flag is set on
  // success alone. The value passed through becomes the command's result.
  startMergeThread(paper, ok ? changed : sRect{0, 0, 0, 0});
  if (ok) setModified(paper);
  return ok;
}
bool IFilterWindow::runDialog(const SFilterInfo& f, CFlt4Core&, SFltRecord& record) {
  // Accepts at once with the last values and leaves the core untouched, so no preview has to be
  // taken back.
  record = lastFilterValues(f);
  return true;
}

IFilterWindow& headlessFilterWindow() {
  static IFilterWindow w;
  return w;
}

// ---- the frame every filter command runs in ----

bool runFilterFrame(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win, fptrFilter4 kernel,
                    SFilterStepRef step) {
  // Tested first because building the core already allocates a backup of the layer.
  if (!win.canAcceptEditCmd(paper) || !flow) return false;
  try {
    // The constructor cannot return a result, so CheckParams below tells whether the setup held.
    // The core lives inside the try block: by the time a handler runs, its backup memory has been
    // released.
    CFlt4Core core(&paper, flow, idx, kernel, true);
    if (!core.CheckParams()) {
      // A bad index, a layer that is not raster or an empty filter area ends silently; a backup
      // that could not be made is the case that gets reported.
      if (core.lackedMemory()) paper.err_memHandler();
      return false;
    }
    // The step has three outcomes: no value means cancelled, and the window hears nothing; false
    // means the filter failed, and finishFilter still runs; true means the layer changed within
    // UpdateRect.
    const std::optional<bool> ok = step.call(step.fn, core);
    if (!ok) return false;
    if (!*ok && core.lackedMemory()) paper.err_memHandler();
    return win.finishFilter(paper, *ok, core.UpdateRect());
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the next one, since std::bad_alloc derives from
    // std::exception and would otherwise be told as an ordinary error.
    paper.err_memHandler();
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
  }
  return false;
}

// ---- Repeat ----

namespace {

struct SRepeat {
  std::mutex lock;
  // Points at a filter's row without owning or copying it, so the row must outlive the Repeat
  // state. Null means there is nothing to repeat.
  const SFilterInfo* last = nullptr;
};
SRepeat& repeatState() {
  static SRepeat r;
  return r;
}

void remember(const SFilterInfo& f) {
  std::lock_guard<std::mutex> g(repeatState().lock);
  repeatState().last = &f;
}

// The frame's step of a filter with a table row: the record (false: cancelled), the
// layer's lock into it, the Repeat target, then the step under code.
template <class Record>
bool runCommand(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win, fptrFilter4 kernel,
                uint8_t code, bool rememberIt, const SFilterInfo* f, const Record& record) {
  return runFilterFrame(paper, flow, idx, win, kernel, [&](CFlt4Core& core) -> std::optional<bool> {
    SFltRecord rec;
    // Leaving here comes before the Repeat target is set, so a cancelled dialog keeps the earlier
    // target.
    if (!record(core, rec)) return std::nullopt;
    // A negative lockByte means the record has no place for the lock. The upper bound uses
    // rec.len, so the record callback must set the length first: with lockByte 4, a length of 8
    // takes the flag and a length of 0 skips it.
    if (f && f->lockByte >= 0 && f->lockByte < rec.len)
      rec.bytes[f->lockByte] = core.LayerData()->MaskProtected() ? 1 : 0;
    // Set before the filter runs, so a filter that then fails is still the one Repeat offers.
    if (rememberIt && f) remember(*f);
    // EventFilter picks the unit by rec.len, for example 8 bytes for two parameter words and 16
    // for four, so a wrong length reaches another unit or is refused.
    return core.EventFilter(code, rec);
  });
}

// A filter's dialog over a previewing core of fn, which is reverted whatever the dialog
// does. False when the core cannot start (a lack of memory is said) or the dialog is
// cancelled.
template <class Dialog>
bool runPreviewDialog(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilter4 fn, Dialog&& dialog) {
  CFlt4Core core(&paper, flow, idx, fn, true);
  if (!core.CheckParams()) {
    if (core.lackedMemory()) paper.err_memHandler();
    return false;
  }
  bool ok = false;
  try {
    ok = dialog(core);
  } catch (...) {
    // The core's destructor drops the backup without putting it back, so the preview has to be
    // reverted before the exception leaves.
    core.Revert(false);
    throw;
  }
  // Reverted after a confirmation too: the command then builds a core of its own, which must back
  // up and filter the original pixels, not the previewed ones.
  core.Revert(false);
  return ok;
}

}  // namespace

// ---- the radial blur's centre across selections ----
// The centre is an offset from the middle of the filter area; Repeat on another area
// scales the last confirmed centre by the sizes of the two areas.
bool radialBlurRepeatRecord(SFltRecord& rec, const sRect& area) {
  const sSize last = lastRadialBlurArea();
  // With no confirmed area there is nothing to scale from, and the division below would be by
  // zero. doFilter treats this false as a cancelled command.
  if (last.x <= 0 || last.y <= 0) return false;
  const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
  int16_t x, y;
  // The centre is two 16-bit values at bytes 0 and 2 of the record; memcpy avoids reading them
  // through a misaligned pointer.
  std::memcpy(&x, rec.bytes, 2);
  std::memcpy(&y, rec.bytes + 2, 2);
  const auto scaled = [](int32_t cur, int16_t v, int32_t was) {
    // An x of 50 confirmed on an area 200 wide becomes 300 * 50 / 200 = 75 on one 300 wide. The
    // product is taken in double so it cannot overflow an int32_t, and the clamp keeps the result
    // within int16_t.
    return int16_t(std::clamp<int32_t>(fltRoundHalfAway(double(cur) * v / was), -32768, 32767));
  };
  x = scaled(w, x, last.x);
  y = scaled(h, y, last.y);
  std::memcpy(rec.bytes, &x, 2);
  std::memcpy(rec.bytes + 2, &y, 2);
  storeLastRadialBlurArea({w, h});
  return true;
}
// ---- end of the radial blur's centre ----

bool doFilter(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, bool useLast,
              IFilterWindow& win) {
  return runCommand(paper, flow, idx, win, f.kernel, f.code, true, &f, [&](CFlt4Core& core, SFltRecord& rec) {
    // A filter without a dialog takes its last values even on a first run, but the adjustments
    // under useLast are for Repeat alone.
    if (useLast || !win.hasDialog(f)) {
      rec = lastFilterValues(f);
      // Bit i of repeat.clear zeroes byte i of the record: a mask of 5 clears bytes 0 and 2. The
      // limit of 32 bounds the shift.
      if (useLast)
        for (int32_t i = 0; i < rec.len && i < 32; ++i)
          if (f.repeat.clear >> i & 1) rec.bytes[i] = 0;
      if (useLast && f.repeat.areaCentre && !radialBlurRepeatRecord(rec, core.maskRect())) return false;
      // A plain Repeat of a filter that draws random numbers takes a new seed, so each
      // Repeat gives new grain.
      if (useLast && f.seedOffset >= 0) {
        // The cast keeps the low 32 bits of the millisecond count, so two runs within one
        // millisecond share a seed.
        const uint32_t seed = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
        std::memcpy(rec.bytes + f.seedOffset, &seed, 4);
      }
      return true;
    }
    bool okDialog = false;
    try {
      okDialog = win.runDialog(f, core, rec);
    } catch (...) {
      core.Revert(false);
      throw;
    }
    // Here the dialog previews on the same core that will run the filter, so the original pixels
    // must be back before EventFilter starts.
    core.Revert(false);
    if (!okDialog) return false;
    // The length comes from the filter's row, whatever the dialog left there; the lock byte test
    // and the choice of unit depend on it.
    rec.len = recordLength(f.record);
    storeLastFilterValues(f, rec);
    // The area is kept along with the values, as the centre just confirmed has meaning only
    // relative to that area's size.
    if (f.repeat.areaCentre)
      storeLastRadialBlurArea(
          {core.maskRect().x1 - core.maskRect().x0, core.maskRect().y1 - core.maskRect().y0});
    return true;
  });
}

bool doFilterWith(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, const SFltRecord& given,
                  IFilterWindow& win) {
  return runCommand(paper, flow, idx, win, f.kernel, f.code, true, &f, [&](CFlt4Core&, SFltRecord& rec) {
    rec = given;
    // The length in the given record is ignored in favour of the row's. The values are stored
    // before the filter runs, so a later Repeat starts from them.
    rec.len = recordLength(f.record);
    storeLastFilterValues(f, rec);
    return true;
  });
}

bool doEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx, uint32_t color, IFilterWindow& win) {
  const SFilterInfo* f = findFilterByCode(kFltAlphaFromDensity);
  if (!f) return false;
  // The false keeps this command from replacing the Repeat target; the row is still passed so that
  // its lock byte, if it has one, gets filled.
  return runCommand(paper, flow, idx, win, f->kernel, f->code, false, f, [&](CFlt4Core&, SFltRecord& rec) {
    sFltObj2 o;
    o.data0.setAll(int32_t(color));
    o.data1.setB(0, 1);
    std::memcpy(rec.bytes, static_cast<const void*>(&o), 8);
    rec.len = 8;
    return true;
  });
}

bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                        bool reverse, IFilterWindow& win) {
  const SFilterInfo* info = findFilterByCode(kFltGradientMap);
  if (!info) return false;
  return runFilterFrame(paper, flow, idx, win, gradientMapKernel, [&](CFlt4Core& core) -> std::optional<bool> {
    remember(*info);
    sFltObjGradientMap r;
    initFltObjGradientMap(r);
    // The record borrows the gradient through a non-const pointer, so the caller's object must
    // stay alive until apply returns.
    r.crsg = const_cast<CColorSlotGroup*>(&gradient);
    r.reverse = reverse;
    r.protect = core.LayerData()->MaskProtected();
    return CFilterGradientMapUnit::apply(core, r);
  });
}

bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win) {
  const CColorSlotGroup* g = win.currentGradient();
  if (!g) return false;
  bool reverse = lastGradientMapReverse();
  if (!useLast) {
    // The preview dialog runs outside the command's frame, whose own test would come only after
    // the user had closed the dialog.
    if (!win.canAcceptEditCmd(paper)) return false;
    if (!runPreviewDialog(paper, flow, idx, gradientMapKernel,
                          [&](CFlt4Core& core) { return win.runGradientMapDialog(core, reverse); }))
      return false;
    storeLastGradientMapReverse(reverse);
  }
  return doFilterGradateMap(paper, flow, idx, *g, reverse, win);
}

bool eventFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                           bool reverse, bool protect, bool push) {
  SDocFacets d = paper.facets();
  // Replay takes the protect flag from its caller, where the live command reads it from the layer,
  // and leaves the Repeat target alone.
  return CFilterGradientMapUnit{flow, idx, &gradient, reverse, protect}.run(d, push);
}

namespace {
// Guards the object behind lastCustom(), which hands out a reference: hold this lock for as long
// as that reference is used.
std::mutex gCustomLock;
SFltCustom& lastCustom() {
  static SFltCustom c = initialCustom55Values();
  return c;
}
}  // namespace

SFltCustom initialCustom55Values() {
  // The dialog's initial matrix, an emboss toward the lower right that keeps flat areas.
  SFltCustom d;
  initFltCustom(d);
  // Five rows of five, with the centre weight 4 at index 12. The weights sum to 4, the same as the
  // scale, so a flat area of 100 gives 400 / 4 + 0 = 100.
  const int32_t m[25] = {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
  std::memcpy(d.matrix, m, sizeof m);
  d.scale = 4;
  d.offset = 0;
  return d;
}

SFltCustom lastCustom55Values() {
  std::lock_guard<std::mutex> g(gCustomLock);
  // The copy is made before the guard is released, so the caller gets a consistent matrix it can
  // edit freely.
  return lastCustom();
}

bool doFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c, IFilterWindow& win) {
  const SFilterInfo* info = findFilterByCode(kFltCustom);
  if (!info) return false;
  return runFilterFrame(paper, flow, idx, win, custom55Kernel, [&](CFlt4Core& core) -> std::optional<bool> {
    {
      std::lock_guard<std::mutex> g(gCustomLock);
      lastCustom() = c;
    }
    remember(*info);
    return CFilterCustomUnit::apply(core, c);
  });
}

bool doFilterCustomCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win) {
  // The dialog works on this copy, so cancelling leaves the stored matrix as it was;
  // doFilterCustom55 stores the confirmed one.
  SFltCustom c = lastCustom55Values();
  if (!useLast) {
    if (!win.canAcceptEditCmd(paper)) return false;
    if (!runPreviewDialog(paper, flow, idx, custom55Kernel,
                          [&](CFlt4Core& core) { return win.runCustomDialog(core, c); }))
      return false;
  }
  return doFilterCustom55(paper, flow, idx, c, win);
}

bool eventFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c, bool push) {
  SDocFacets d = paper.facets();
  return CFilterCustomUnit{flow, idx, c}.run(d, push);
}

namespace {
// The clouds of either blend: no dialog, so Repeat with or without Alt runs them alike;
// each is remembered for Repeat as its own row.
bool runWithCellColours(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f,
                        IFilterWindow& win) {
  uint32_t fg = 0, bg = 0;
  win.cellColours(fg, bg);
  SFltRecord rec = initialFilterValues(f);
  // The mask drops the top bit, so the seed is not negative when read as a signed 32-bit value:
  // 0x80000005 becomes 5.
  const uint32_t seed = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) &
                        0x7FFFFFFFu;
  // The top byte of both colours is forced to 0xFF: 0x00112233 becomes 0xFF112233.
  const uint32_t words[2] = {fg | 0xFF000000u, bg | 0xFF000000u};
  std::memcpy(rec.bytes, words, sizeof words);
  if (f.seedOffset >= 0) std::memcpy(rec.bytes + f.seedOffset, &seed, 4);
  // The other keys stay the fixed values of the table.
  return runCommand(paper, flow, idx, win, f.kernel, f.code, true, &f, [&](CFlt4Core&, SFltRecord& r) {
    r = rec;
    return true;
  });
}
}  // namespace

namespace {
bool runFilterCommand(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, bool useLast,
                      IFilterWindow& win) {
  switch (f.command) {
    case eFltCommand::cellColours:
      return runWithCellColours(paper, flow, idx, f, win);
    case eFltCommand::gradientMap:
      return doFilterGradateMap(paper, flow, idx, useLast, win);
    case eFltCommand::custom:
      return doFilterCustomCommand(paper, flow, idx, useLast, win);
    case eFltCommand::floor:
      return win.floorCommand(paper, flow, idx, useLast);
    case eFltCommand::dialog:
      break;
  }
  return doFilter(paper, flow, idx, f, useLast, win);
}
}  // namespace

// A dialog of its own (the custom matrix, the gradient map, the floor) runs outside the
// command's guard: what it throws is told here and goes no further than the menu.
bool doFilterCommand(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f, bool useLast,
                     IFilterWindow& win) {
  try {
    return runFilterCommand(paper, flow, idx, f, useLast, win);
  } catch (const std::bad_alloc&) {
    paper.err_memHandler();
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
  }
  return false;
}

bool canRepeatFilter() {
  std::lock_guard<std::mutex> g(repeatState().lock);
  return repeatState().last != nullptr;
}

std::string getRepeatFilterCaption() {
  std::lock_guard<std::mutex> g(repeatState().lock);
  return repeatState().last ? repeatState().last->caption : "";
}

int32_t getRepeatFilterMenuCommand() {
  std::lock_guard<std::mutex> g(repeatState().lock);
  return repeatState().last ? repeatState().last->menuCommand : 0;
}

void resetFilterRepeat() {
  std::lock_guard<std::mutex> g(repeatState().lock);
  repeatState().last = nullptr;
}

void rememberRepeatFilter(const SFilterInfo& f) {
  remember(f);
}

bool doFilterRepeat(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win) {
  const SFilterInfo* f = nullptr;
  {
    // The pointer is copied out and the lock released before the command runs, because the command
    // calls remember, which takes the same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> g(repeatState().lock);
    f = repeatState().last;
  }
  if (!f) return false;
  const bool ok = doFilterCommand(paper, flow, idx, *f, useLast, win);
  sRect r;
  // Done whatever the result, so the layer's area is merged again after a cancelled or failed
  // Repeat as well.
  if (paper.calcLayerRect(idx, r, false)) win.startMergeThread(paper, r);
  return ok;
}

// ---- replay ----
// The entry points of recorded filters, each handing over to the unit of its packet.

bool eventFilterLightingReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t code,
                               const sFltObjComplex& c, bool push, std::string* why) {
  SDocFacets d = paper.facets();
  return CFilterLightingUnit{flow, idx, code, &c}.run(d, push, why);
}

namespace {
template <int N>
bool replayParams(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t code, const uint32_t d[6], bool protect,
                  bool push, bool* known, std::string* why) {
  // Set before the run, so a caller can tell a code without a row from a known filter whose run
  // failed.
  if (known) *known = CFilterParamsUnit<N>::rowOf(code) != nullptr;
  CFilterParamsUnit<N> u;
  u.flow = flow;
  u.layer = idx;
  u.code = code;
  // Six words are copied whatever N is, so the caller must supply six even for a filter with fewer
  // parameters.
  std::copy(d, d + 6, u.params.begin());
  u.protect = protect;
  SDocFacets facets = paper.facets();
  return u.run(facets, push, why);
}
}  // namespace

bool eventFilterReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
                       const uint32_t d[6], bool protect, bool push, bool* known, std::string* why) {
  // The group becomes a template argument, which has to be a compile-time constant, hence one case
  // for each parameter count.
  switch (group) {
    case kGroupFilter0:
      return replayParams<0>(paper, flow, idx, code, d, protect, push, known, why);
    case kGroupFilter2:
      return replayParams<2>(paper, flow, idx, code, d, protect, push, known, why);
    case kGroupFilter4:
      return replayParams<4>(paper, flow, idx, code, d, protect, push, known, why);
    case kGroupFilter6:
      return replayParams<6>(paper, flow, idx, code, d, protect, push, known, why);
    default:
      // An unlisted group is reported as unknown, and the text behind why is left untouched.
      if (known) *known = false;
      return false;
  }
}

}  // namespace zv
