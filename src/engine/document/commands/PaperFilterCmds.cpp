// The filter menu's command frame, Repeat, and the replay entries of recorded filters.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "events/packetCodes.h"
#include "filters/FilterCodes.h"
#include "filters/Lighting.h"
#include "pixels/PixelMemory.h"

namespace zv {

// ---- the headless window ----

bool IFilterWindow::canAcceptEditCmd(TPaper& paper) {
  return paper.getLayerCount() > 0 && !paper.isEventPlaying();
}
void IFilterWindow::startMergeThread(TPaper& paper, const sRect& rect) {
  paper.writeLastUpdateRect(rect);
}
void IFilterWindow::setModified(TPaper& paper) {
  paper.setModified(true);
}
bool IFilterWindow::finishFilter(TPaper& paper, bool ok, const sRect& changed) {
  startMergeThread(paper, ok ? changed : sRect{0, 0, 0, 0});
  if (ok) setModified(paper);
  return ok;
}
bool IFilterWindow::runDialog(const SFilterInfo& f, CFlt4Core&, SFltRecord& record) {
  record = lastFilterValues(f);
  return true;
}

IFilterWindow& headlessFilterWindow() {
  static IFilterWindow w;
  return w;
}

// ---- Repeat ----

namespace {

struct SRepeat {
  std::mutex lock;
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

// Steps 1 and 2 of the frame, then the record, then the step itself. `record` yields
// the parameters (false: cancelled); `rememberIt` makes the filter the Repeat target.
// (A callable of its own type: wrapping it would take memory before the guard below.)
template <class Record>
bool runCommand(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win, fptrFilter4 kernel,
                uint8_t code, bool rememberIt, const SFilterInfo* f, const Record& record) {
  if (!win.canAcceptEditCmd(paper)) return false;
  bool ok = false;
  try {
    CFlt4Core core(&paper, flow, idx, kernel, true);
    if (!core.CheckParams()) {
      if (core.lackedMemory()) paper.err_memHandler();
      return false;
    }
    SFltRecord rec;
    if (!record(core, rec)) return false;
    if (f && f->lockByte >= 0 && f->lockByte < rec.len)
      rec.bytes[f->lockByte] = core.LayerData()->MaskProtected() ? 1 : 0;
    if (rememberIt && f) remember(*f);
    ok = core.EventFilter(code, rec);
    if (!ok && core.lackedMemory()) paper.err_memHandler();
    win.finishFilter(paper, ok, core.UpdateRect());
  } catch (const std::bad_alloc&) {
    paper.err_memHandler();
    return false;
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
    return false;
  }
  return ok;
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
    core.Revert(false);
    throw;
  }
  core.Revert(false);
  return ok;
}

}  // namespace

// ---- the radial blur's centre across selections ----
// The centre is an offset from the middle of the filter area; Repeat on another area
// scales the last confirmed centre by the sizes of the two areas.
bool radialBlurRepeatRecord(SFltRecord& rec, const sRect& area) {
  const sSize last = lastRadialBlurArea();
  if (last.x <= 0 || last.y <= 0) return false;
  const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
  int16_t x, y;
  std::memcpy(&x, rec.bytes, 2);
  std::memcpy(&y, rec.bytes + 2, 2);
  const auto scaled = [](int32_t cur, int16_t v, int32_t was) {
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
    if (useLast || !win.hasDialog(f)) {
      rec = lastFilterValues(f);
      if (useLast)
        for (int32_t i = 0; i < rec.len && i < 32; ++i)
          if (f.repeat.clear >> i & 1) rec.bytes[i] = 0;
      if (useLast && f.repeat.areaCentre && !radialBlurRepeatRecord(rec, core.maskRect())) return false;
      // A plain Repeat of a filter that draws random numbers takes a new seed, so each
      // Repeat gives new grain.
      if (useLast && f.seedOffset >= 0) {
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
    core.Revert(false);
    if (!okDialog) return false;
    rec.len = recordLength(f.record);
    storeLastFilterValues(f, rec);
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
    rec.len = recordLength(f.record);
    storeLastFilterValues(f, rec);
    return true;
  });
}

bool doEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx, uint32_t color, IFilterWindow& win) {
  const SFilterInfo* f = findFilterByCode(kFltAlphaFromDensity);
  if (!f) return false;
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
  if (!info || !win.canAcceptEditCmd(paper)) return false;
  try {
    CFlt4Core core(&paper, flow, idx, gradientMapKernel, true);
    if (!core.CheckParams()) {
      if (core.lackedMemory()) paper.err_memHandler();
      return false;
    }
    remember(*info);
    sFltObjGradientMap r;
    initFltObjGradientMap(r);
    r.crsg = const_cast<CColorSlotGroup*>(&gradient);
    r.reverse = reverse;
    r.protect = core.LayerData()->MaskProtected();
    const bool ok = core.EventFilter(r);
    if (!ok && core.lackedMemory()) paper.err_memHandler();
    return win.finishFilter(paper, ok, core.UpdateRect());
  } catch (const std::bad_alloc&) {
    paper.err_memHandler();
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
  }
  return false;
}

bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win) {
  const CColorSlotGroup* g = win.currentGradient();
  if (!g) return false;
  bool reverse = lastGradientMapReverse();
  if (!useLast) {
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
  CFlt4Core core(&paper, flow, idx, gradientMapKernel, push);
  if (!core.CheckParams()) return core.countedLack(false);
  sFltObjGradientMap r;
  initFltObjGradientMap(r);
  r.crsg = const_cast<CColorSlotGroup*>(&gradient);
  r.reverse = reverse;
  r.protect = protect;
  return core.countedLack(core.EventFilter(r));
}

namespace {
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
  const int32_t m[25] = {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
  std::memcpy(d.matrix, m, sizeof m);
  d.scale = 4;
  d.offset = 0;
  return d;
}

SFltCustom lastCustom55Values() {
  std::lock_guard<std::mutex> g(gCustomLock);
  return lastCustom();
}

bool doFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c, IFilterWindow& win) {
  const SFilterInfo* info = findFilterByCode(kFltCustom);
  if (!info || !win.canAcceptEditCmd(paper)) return false;
  try {
    CFlt4Core core(&paper, flow, idx, custom55Kernel, true);
    if (!core.CheckParams()) {
      if (core.lackedMemory()) paper.err_memHandler();
      return false;
    }
    {
      std::lock_guard<std::mutex> g(gCustomLock);
      lastCustom() = c;
    }
    remember(*info);
    const bool ok = core.EventFilter(c);
    if (!ok && core.lackedMemory()) paper.err_memHandler();
    return win.finishFilter(paper, ok, core.UpdateRect());
  } catch (const std::bad_alloc&) {
    paper.err_memHandler();
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
  }
  return false;
}

bool doFilterCustomCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, IFilterWindow& win) {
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
  CFlt4Core core(&paper, flow, idx, custom55Kernel, push);
  if (!core.CheckParams()) return core.countedLack(false);
  return core.countedLack(core.EventFilter(c));
}

namespace {
// The clouds of either blend: no dialog, so Repeat with or without Alt runs them alike;
// each is remembered for Repeat as its own row.
bool runWithCellColours(TPaper& paper, TFlowImage* flow, int32_t idx, const SFilterInfo& f,
                        IFilterWindow& win) {
  uint32_t fg = 0, bg = 0;
  win.cellColours(fg, bg);
  SFltRecord rec = initialFilterValues(f);
  const uint32_t seed = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) &
                        0x7FFFFFFFu;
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
    std::lock_guard<std::mutex> g(repeatState().lock);
    f = repeatState().last;
  }
  if (!f) return false;
  const bool ok = doFilterCommand(paper, flow, idx, *f, useLast, win);
  sRect r;
  if (paper.calcLayerRect(idx, r, false)) win.startMergeThread(paper, r);
  return ok;
}

// ---- replay ----

namespace {

// The recorded values against their ranges before a kernel sees them: a damaged record
// must end the playback, not size a table or index one by a value no dialog gives. The
// keys are those of the row the record replays as.
bool recordInRange(const SFilterInfo& f, const SFltRecord& rec, std::string* why) {
  std::string reason;
  bool ok = true;
  if (f.replay.form == eFltReplayForm::motionBlur && rec.len == 8 && rec.bytes[1] == 0) {
    // The oldest motion blur: distance in byte 0, the angle a float in the second word.
    float a;
    std::memcpy(&a, rec.bytes + 4, 4);
    ok = rec.bytes[0] <= 100 && std::isfinite(a) && std::fabs(a) <= 7.0f;
    if (!ok) reason = "motion-blur: distance or angle out of range";
  } else {
    ok = filterRecordInRange(f, rec, reason);
  }
  if (!ok && why) *why = reason;
  return ok;
}

uint8_t groupOfRecord(eFltRecord r) {
  return r == eFltRecord::obj2   ? kGroupFilter2
         : r == eFltRecord::obj4 ? kGroupFilter4
         : r == eFltRecord::obj6 ? kGroupFilter6
                                 : kGroupFilter0;
}

// The record the kernel of a replayed event takes, shaped as the row declares.
SFltRecord replayedRecord(const SFilterInfo& f, const uint32_t d[6], bool protect, TPaper& paper) {
  const SFltReplay& how = f.replay;
  SFltRecord r;
  if (how.form == eFltReplayForm::strokeColour) {
    const TStroke* s = paper.getActiveStroke();
    const uint32_t colour = s ? s->DrawColor() : 0xFF000000u;
    std::memcpy(r.bytes, &colour, 4);
    r.len = 8;
    return r;
  }
  r.len = recordLength(f.record);
  uint8_t in[24] = {};
  std::memcpy(in, d, size_t(r.len));
  uint32_t keep = how.keep;
  if (how.form == eFltReplayForm::motionBlur)
    keep = in[1] != 0 ? fltBytes(0, 4) : fltBytes(0, 2) | fltBytes(4, 4);
  for (int32_t i = 0; i < r.len; ++i) {
    if (keep >> i & 1) r.bytes[i] = in[i];
    if (how.flagBytes >> i & 1) r.bytes[i] = in[i] != 0 ? 1 : 0;
  }
  for (int32_t w = 0; w < r.len / 4; ++w) {
    uint32_t v;
    std::memcpy(&v, in + 4 * w, 4);
    if (how.flagWords >> w & 1) r.bytes[4 * w] = v != 0 ? 1 : 0;
  }
  // The lock is the player's (off for recordings before 2.07), not the recorded one.
  if (how.lock && f.lockByte >= 0 && f.lockByte < r.len) r.bytes[f.lockByte] = protect ? 1 : 0;
  return r;
}

}  // namespace

bool eventFilterLightingReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t code,
                               const sFltObjComplex& c, bool push, std::string* why) {
  if (code != kFltLightingOld && code != kFltLighting) return false;
  if (!c.data || c.count < 1 || (code == kFltLighting && c.count != 1) || c.eachLen != sizeof(SFltLight) ||
      uint32_t(c.allLen) != uint32_t(c.count) * c.eachLen)
    return false;
  const SFilterInfo* f = findFilterByCode(code);
  if (!f) return false;
  // Each light with the head's ambient colour and lightness, as the table's record.
  for (uint16_t i = 0; i < c.count; ++i) {
    SFltRecord rec;
    rec.len = kLightingRecordLen;
    std::memcpy(rec.bytes, &c.data0.bits, 4);
    std::memcpy(rec.bytes + 4, &c.data1.bits, 4);
    std::memcpy(rec.bytes + 8, c.data + size_t(i) * sizeof(SFltLight), sizeof(SFltLight));
    std::string reason;
    if (!filterRecordInRange(*f, rec, reason, true)) {
      if (why) *why = reason;
      return false;
    }
  }
  CFlt4Core core(&paper, flow, idx, f->kernel, push);
  if (!core.CheckParams()) return core.countedLack(false);
  return core.countedLack(core.EventFilterComplex(code, c));
}

bool eventFilterReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
                       const uint32_t d[6], bool protect, bool push, bool* known, std::string* why) {
  // The lighting, the floor and the block records travel as blocks, with their own entries.
  const SFilterInfo* f = findFilterByCode(code);
  const bool has = f && f->record != eFltRecord::light && f->record != eFltRecord::floor &&
                   f->record != eFltRecord::block && groupOfRecord(f->record) == group;
  if (known) *known = has;
  if (!has) return false;
  const SFilterInfo* as = f->replay.as >= 0 ? findFilterByCode(uint8_t(f->replay.as)) : f;
  if (!as) return false;
  const SFltRecord r = replayedRecord(*f, d, protect, paper);
  if (!recordInRange(*as, r, why)) return false;
  CFlt4Core core(&paper, flow, idx, f->kernel, push);
  // A filter short of memory is refused like any other; counted, its player can say why.
  if (!core.CheckParams()) {
    if (core.lackedMemory()) pixmem::noteFlatShortfall();
    return false;
  }
  const bool ok = core.EventFilter(as->code, r);
  if (!ok && core.lackedMemory()) pixmem::noteFlatShortfall();
  // Recorded again, the step is a command of its own: what it changed is the last update.
  if (ok && push) paper.writeLastUpdateRect(core.UpdateRect());
  return ok;
}

}  // namespace zv
