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
bool runCommand(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win, fptrFilter4 kernel,
                uint8_t code, bool rememberIt, const SFilterInfo* f,
                const std::function<bool(CFlt4Core&, SFltRecord&)>& record) {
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
      // Repeat's threshold takes the table that replaces the whole colour.
      if (useLast && f.code == kFltThreshold) rec.bytes[1] = 0;
      if (useLast && f.code == kFltRadialBlur && !radialBlurRepeatRecord(rec, core.maskRect())) return false;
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
    if (f.code == kFltRadialBlur)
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
  return runCommand(paper, flow, idx, win, dens2AKernel, 63, false, nullptr,
                    [&](CFlt4Core&, SFltRecord& rec) {
                      sFltObj2 o;
                      o.data0.setAll(int32_t(color));
                      o.data1.setB(0, 1);
                      std::memcpy(rec.bytes, static_cast<const void*>(&o), 8);
                      rec.len = 8;
                      return true;
                    });
}

namespace {
SFilterInfo gradientMapInfo() {
  return {"gradient-map",
          "Gradient map",
          kFltGradientMap,
          ecLayer_Adjustment_GradientMap,
          eFltRecord::none,
          gradientMapKernel,
          {}};
}
}  // namespace

bool doFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                        bool reverse, IFilterWindow& win) {
  static const SFilterInfo info = gradientMapInfo();
  if (!win.canAcceptEditCmd(paper)) return false;
  try {
    CFlt4Core core(&paper, flow, idx, gradientMapKernel, true);
    if (!core.CheckParams()) return false;
    remember(info);
    sFltObjGradientMap r;
    initFltObjGradientMap(r);
    r.crsg = const_cast<CColorSlotGroup*>(&gradient);
    r.reverse = reverse;
    r.protect = core.LayerData()->MaskProtected();
    const bool ok = core.EventFilter(r);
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
    CFlt4Core core(&paper, flow, idx, gradientMapKernel, true);
    if (!core.CheckParams()) return false;
    const bool ok = win.runGradientMapDialog(core, reverse);
    core.Revert(false);
    if (!ok) return false;
    storeLastGradientMapReverse(reverse);
  }
  return doFilterGradateMap(paper, flow, idx, *g, reverse, win);
}

bool eventFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, const CColorSlotGroup& gradient,
                           bool reverse, bool protect, bool push) {
  CFlt4Core core(&paper, flow, idx, gradientMapKernel, push);
  if (!core.CheckParams()) return false;
  sFltObjGradientMap r;
  initFltObjGradientMap(r);
  r.crsg = const_cast<CColorSlotGroup*>(&gradient);
  r.reverse = reverse;
  r.protect = protect;
  return core.EventFilter(r);
}

namespace {
std::mutex gCustomLock;
SFltCustom& lastCustom() {
  static SFltCustom c = initialCustom55Values();
  return c;
}
SFilterInfo custom55Info() {
  return {"custom", "Custom filter", kFltCustom, ecLayer_Filter_Custom, eFltRecord::none, custom55Kernel, {}};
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
  static const SFilterInfo info = custom55Info();
  if (!win.canAcceptEditCmd(paper)) return false;
  try {
    CFlt4Core core(&paper, flow, idx, custom55Kernel, true);
    if (!core.CheckParams()) return false;
    {
      std::lock_guard<std::mutex> g(gCustomLock);
      lastCustom() = c;
    }
    remember(info);
    const bool ok = core.EventFilter(c);
    return win.finishFilter(paper, ok, core.UpdateRect());
  } catch (const std::bad_alloc&) {
    paper.err_memHandler();
  } catch (const std::exception& e) {
    paper.err_stdHandler(e.what());
  }
  return false;
}

bool eventFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltCustom& c, bool push) {
  CFlt4Core core(&paper, flow, idx, custom55Kernel, push);
  if (!core.CheckParams()) return false;
  return core.EventFilter(c);
}

namespace {
bool runClouds(TPaper& paper, TFlowImage* flow, int32_t idx, const char* name, IFilterWindow& win) {
  const SFilterInfo* f = findFilter(name);
  if (!f) return false;
  uint32_t fg = 0, bg = 0;
  win.cellColours(fg, bg);
  SFltRecord rec = initialFilterValues(*f);
  const uint32_t seed = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) &
                        0x7FFFFFFFu;
  const uint32_t words[3] = {fg | 0xFF000000u, bg | 0xFF000000u, seed};
  std::memcpy(rec.bytes, words, sizeof words);
  // Roughness, blend and opacity stay the fixed values of the table.
  return runCommand(paper, flow, idx, win, f->kernel, f->code, true, f, [&](CFlt4Core&, SFltRecord& r) {
    r = rec;
    return true;
  });
}
bool isClouds(const SFilterInfo* f) {
  return f && f->code == kFltClouds;
}
}  // namespace

bool doFilterCloud(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win) {
  return runClouds(paper, flow, idx, "clouds", win);
}

bool doFilterCloud2(TPaper& paper, TFlowImage* flow, int32_t idx, IFilterWindow& win) {
  return runClouds(paper, flow, idx, "clouds-2", win);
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
  const bool ok = isClouds(f)                  ? runClouds(paper, flow, idx, f->name, win)
                  : f->code == kFltGradientMap ? doFilterGradateMap(paper, flow, idx, useLast, win)
                  : f->code == kFltCustom      ? doFilterCustom55(paper, flow, idx, lastCustom55Values(), win)
                  : f->code == kFltFloor       ? win.floorCommand(paper, flow, idx, useLast)
                                               : doFilter(paper, flow, idx, *f, useLast, win);
  sRect r;
  if (paper.calcLayerRect(idx, r, false)) win.startMergeThread(paper, r);
  return ok;
}

// ---- replay ----

namespace {

template <class R>
R recordOf(const uint32_t* d, int n) {
  R r{};
  std::memcpy(static_cast<void*>(&r), d, size_t(n) * 4);
  return r;
}

// The table entry whose keys describe a replayed record: codes that share a kernel's
// record with a later code take its keys.
const SFilterInfo* keysOfCode(uint8_t code) {
  switch (code) {
    case kFltGaussianBlurOld2:
      return findFilterByCode(kFltGaussianBlur);
    case kFltWaveOld2:
    case kFltWaveOld3:
      return findFilterByCode(kFltWave);
    case kFltHueSaturationOld:
      return findFilterByCode(kFltHueSaturation);
    default:
      return findFilterByCode(code);
  }
}

// The recorded values against their ranges before a kernel sees them: a damaged record
// must end the playback, not size a table or index one by a value no dialog gives.
bool recordInRange(uint8_t code, const SFltRecord& rec, std::string* why) {
  const SFilterInfo* f = keysOfCode(code);
  if (!f) return true;
  std::string reason;
  bool ok = true;
  if (code == kFltMotionBlur && rec.len == 8 && rec.bytes[1] == 0) {
    // The oldest motion blur: distance in byte 0, the angle a float in the second word.
    float a;
    std::memcpy(&a, rec.bytes + 4, 4);
    ok = rec.bytes[0] <= 100 && std::isfinite(a) && std::fabs(a) <= 7.0f;
    if (!ok) reason = "motion-blur: distance or angle out of range";
  } else {
    ok = filterRecordInRange(*f, rec, reason);
  }
  if (!ok && why) *why = reason;
  return ok;
}

bool runCore(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilter4 kernel, uint8_t code,
             const SFltRecord& rec, bool push, std::string* why = nullptr) {
  if (!recordInRange(code, rec, why)) return false;
  CFlt4Core core(&paper, flow, idx, kernel, push);
  if (!core.CheckParams()) return false;
  return core.EventFilter(code, rec);
}

template <class R>
SFltRecord asRecord(const R& r) {
  SFltRecord s;
  std::memcpy(s.bytes, static_cast<const void*>(&r), sizeof r);
  s.len = int32_t(sizeof r);
  return s;
}

}  // namespace

namespace {

// ---- the older and oldest filter sets ----
// Their codes name a kernel and a record for ever; the table holds both. The values go
// back as they came, with the fields the entries fill themselves set afresh.
bool isOlderFilterCode(uint8_t code) {
  return code == kFltMotionBlurOldest || code == kFltRadialBlurOldest || code == kFltSharpenOldest ||
         code == kFltConvolveOldest || code == kFltSharpenOld || code == kFltLevelsOldest ||
         (code >= kFltToneCurveOldest && code <= kFltMosaicOldest) ||
         (code >= kFltGaussianBlurOld && code <= kFltCloudsContrastOld);
}

uint8_t groupOfRecord(eFltRecord r) {
  return r == eFltRecord::obj2   ? kGroupFilter2
         : r == eFltRecord::obj4 ? kGroupFilter4
         : r == eFltRecord::obj6 ? kGroupFilter6
                                 : kGroupFilter0;
}

bool replayOlderFilter(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
                       const uint32_t d[6], bool protect, bool push, bool& known, std::string* why) {
  const SFilterInfo* f = isOlderFilterCode(code) ? findFilterByCode(code) : nullptr;
  known = f && f->record != eFltRecord::light && groupOfRecord(f->record) == group;
  if (!known) return false;
  SFltRecord r;
  r.len = recordLength(f->record);
  std::memcpy(r.bytes, d, size_t(r.len));
  const auto set = [&r](int i, uint32_t v) { std::memcpy(r.bytes + 4 * i, &v, 4); };
  switch (code) {
    case kFltRadialBlurOldest:
      set(3, protect ? 1 : 0);
      break;
    case kFltMosaicOldest:
      set(1, protect ? 1 : 0);
      break;
    case kFltPosterizeOldest:
      set(1, 0);
      break;
    case kFltLevelsOldest:
      set(5, 0);
      break;
    case kFltColorAdjustOldest:
      set(3, 0);
      break;
    default:
      break;
  }
  return runCore(paper, flow, idx, f->kernel, code, r, push, why);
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
  if (!core.CheckParams()) return false;
  return core.EventFilterComplex(code, c);
}

bool eventFilterReplay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
                       const uint32_t d[6], bool protect, bool push, bool* known, std::string* why) {
  if (known) *known = true;
  auto run = [&](fptrFilter4 k, uint8_t as, const SFltRecord& r) {
    return runCore(paper, flow, idx, k, as, r, push, why);
  };
  {
    bool older = false;
    const bool ok = replayOlderFilter(paper, flow, idx, group, code, d, protect, push, older, why);
    if (older) return ok;
  }
  switch (group) {
    case kGroupFilter0:
      switch (code) {
        case kFltNegative:
          return run(negativeKernel, kFltNegative, SFltRecord{});
        case kFltMonochrome:
          return run(monochromeKernel, kFltMonochrome, SFltRecord{});
        case kFltBlurOldest:
          return run(blurKernelOld, kFltBlurOldest, SFltRecord{});
        case kFltBlurStrongOldest:
          return run(blurStrongKernelOld, kFltBlurStrongOldest, SFltRecord{});
        case kFltSharpen:
          return run(sharpenKernel, kFltSharpen, SFltRecord{});
        case kFltSharpenStrong:
          return run(sharpenStrongKernel, kFltSharpenStrong, SFltRecord{});
        case kFltFindEdges:
          return run(findEdgeKernel, kFltFindEdges, SFltRecord{});
        case kFltSolarize:
          return run(solarizationKernel, kFltSolarize, SFltRecord{});
        case kFltBlur:
          return run(blurKernel, kFltBlur, SFltRecord{});
        case kFltBlurStrong:
          return run(blurStrongKernel, kFltBlurStrong, SFltRecord{});
        case kFltFlipH:
          return run(flipHKernel, kFltFlipH, SFltRecord{});
        case kFltFlipV:
          return run(flipVKernel, kFltFlipV, SFltRecord{});
        case kFltRotate180:
          return run(rotate180Kernel, kFltRotate180, SFltRecord{});
        case kFltAlphaFromDensityOld: {
          // The older density to transparency takes the drawing colour of the replay's stroke.
          TStroke* s = paper.getActiveStroke();
          sFltObj2 o;
          o.data0.setAll(int32_t(s ? s->DrawColor() : 0xFF000000u));
          return run(dens2AKernel, kFltAlphaFromDensity, asRecord(o));
        }
        default:
          break;
      }
      break;
    case kGroupFilter2: {
      sFltObj2 o = recordOf<sFltObj2>(d, 2);
      switch (code) {
        case kFltPosterize: {
          sFltObj2 r;
          r.data0 = o.data0;
          return run(posterizeKernel, kFltPosterize, asRecord(r));
        }
        case kFltThreshold:
          return run(thresholdKernel, kFltThreshold, asRecord(o));
        case kFltAlphaFromDensity: {
          sFltObj2 r;
          r.data0 = o.data0;
          r.data1.setB(0, o.data1.all() != 0 ? 1 : 0);
          return run(dens2AKernel, kFltAlphaFromDensity, asRecord(r));
        }
        case kFltGaussianBlurOld2:
          return run(gaussBlurKernelSingle, kFltGaussianBlurOld2, asRecord(o));
        case kFltGaussianBlur:
          return run(gaussBlurKernel, kFltGaussianBlur, asRecord(o));
        case kFltMotionBlur: {
          // The whole recorded 16-bit angle: the dialog's range of -180..180 does not
          // fit the one byte the older rebuild took.
          sFltObj2 r;
          r.data0.setB(0, o.data0.b(0));
          r.data0.setB(1, o.data0.b(1));
          if (o.data0.b(1) != 0) {
            r.data0.setB(2, o.data0.b(2));
            r.data0.setB(3, o.data0.b(3));
          } else {
            r.data1 = o.data1;
          }
          return run(motionBlurKernel, kFltMotionBlur, asRecord(r));
        }
        case kFltSharpenCustom: {
          sFltObj2 r;
          r.data0 = o.data0;
          return run(sharpenCustomKernel, kFltSharpenCustom, asRecord(r));
        }
        case kFltMosaic: {
          sFltObj2 r;
          r.data0 = o.data0;
          r.data1.setAll(protect ? 1 : 0);
          return run(mosaicKernel, kFltMosaic, asRecord(r));
        }
        case kFltRadialBlur:
          return run(radialBlurKernel, kFltRadialBlur, asRecord(o));
        case kFltTwirl:
          return run(twirlKernel, kFltTwirl, asRecord(o));
        case kFltWaveOld2:
          return run(waveKernel0, kFltWaveOld2, asRecord(o));
        case kFltWaveOld3:
          return run(waveKernel1, kFltWaveOld3, asRecord(o));
        case kFltWave:
          return run(waveKernel2, kFltWave, asRecord(o));
        case kFltPolarOld:
        case kFltPolar: {
          sFltObj2 r;
          r.data0.setB(0, o.data0.b(0));
          r.data0.setB(1, protect ? 1 : 0);
          return run(code == kFltPolarOld ? polarKernel : polarKernel2, code, asRecord(r));
        }
        case kFltMedian:
          return run(medianKernel, kFltMedian, asRecord(o));
        case kFltRotateArea:
        case kFltRotateArea2: {
          // The lock is the player's (off for recordings before 2.07), not the recorded one.
          sFltObj2 r;
          r.data0 = o.data0;
          r.data1.setB(0, protect ? 1 : 0);
          r.data1.setB(1, o.data1.b(1));
          return run(code == kFltRotateArea ? rotateAreaKernel : rotateAreaKernel2, code, asRecord(r));
        }
        default:
          break;
      }
      break;
    }
    case kGroupFilter4: {
      const sFltObj4 o = recordOf<sFltObj4>(d, 4);
      switch (code) {
        case kFltGammaOldest:
        case kFltGamma: {
          sFltObj4 r = o;
          r.data3.setAll(0);
          return run(gammaKernel, kFltGamma, asRecord(r));
        }
        case kFltHueSaturationOld:
        case kFltHueSaturation: {
          sFltObj4 r = o;
          r.data3.setAll(0);
          r.data3.setB(0, o.data3.b(0) != 0);
          r.data3.setB(1, o.data3.b(1) != 0);
          return run(code == kFltHueSaturationOld ? hueSaturationKernelOld : hueSaturationKernel, code,
                     asRecord(r));
        }
        case kFltNoise: {
          sFltObj4 r;
          r.data0 = o.data0;
          r.data1.setAll(o.data1.all() != 0 ? 1 : 0);
          r.data2 = o.data2;
          return run(noiseKernel, kFltNoise, asRecord(r));
        }
        case kFltDiffuse: {
          sFltObj4 r;
          r.data0 = o.data0, r.data1 = o.data1, r.data2 = o.data2;
          r.data3.setB(0, o.data3.b(0) != 0);
          r.data3.setB(1, o.data3.b(1) != 0);
          r.data3.setB(2, protect ? 1 : 0);
          return run(difuseKernel, kFltDiffuse, asRecord(r));
        }
        case kFltClouds:
          return run(cloudsKernel, kFltClouds, asRecord(o));
        case kFltPlasma:
          return run(plasmaKernel, kFltPlasma, asRecord(o));
        case kFltHalftone:
          // The kernel the command ran: the single-thread one draws other dot edges, and
          // a recording must replay to the bytes it was made with.
          return run(halftoneKernel, kFltHalftone, asRecord(o));
        case kFltTiles:
          return run(tilesKernel, kFltTiles, asRecord(o));
        case kFltScaleArea:
        case kFltScaleArea2: {
          sFltObj4 r;
          r.data0 = o.data0;
          r.data1 = o.data1;
          r.data2.setB(0, protect ? 1 : 0);
          r.data2.setB(1, o.data2.b(1));
          return run(code == kFltScaleArea ? scaleAreaKernel : scaleAreaKernel2, code, asRecord(r));
        }
        case kFltEmboss: {
          sFltObj4 r = o;
          r.data3.setAll(0);
          return run(embossKernel, kFltEmboss, asRecord(r));
        }
        case kFltBrightnessContrast: {
          sFltObj4 r;
          r.data0 = o.data0;
          r.data1 = o.data1;
          r.data2.setB(0, o.data2.b(0) != 0);
          return run(brightnessContrastKernel, kFltBrightnessContrast, asRecord(r));
        }
        default:
          break;
      }
      break;
    }
    case kGroupFilter6: {
      const sFltObj6 o = recordOf<sFltObj6>(d, 6);
      if (code == kFltChromaticAberration)
        return run(chromaticAberrationKernel, kFltChromaticAberration, asRecord(o));
      if (code == kFltCloudsRock) return run(cloudRockKernel, kFltCloudsRock, asRecord(o));
      if (code == kFltLevels) {
        sFltObj6 r = o;
        r.data5.setAll(0);
        r.data5.setB(0, o.data5.b(0) != 0);
        if (!recordInRange(kFltLevels, asRecord(r), why)) return false;
        CFlt4Core core(&paper, flow, idx, levelsKernel, push);
        if (!core.CheckParams()) return false;
        const bool ok = core.EventFilter(kFltLevels, r);
        if (ok && push) paper.writeLastUpdateRect(core.UpdateRect());
        return ok;
      }
      break;
    }
    default:
      break;
  }
  if (known) *known = false;
  return false;
}

}  // namespace zv

namespace zv {

namespace {
bool byName(const char* name, TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast,
            IFilterWindow& win) {
  const SFilterInfo* f = findFilter(name);
  return f && doFilter(paper, flow, idx, *f, useLast, win);
}
bool replay(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t group, uint8_t code,
            std::initializer_list<uint32_t> values, bool push) {
  uint32_t d[6] = {};
  size_t i = 0;
  for (uint32_t v : values) d[i++] = v;
  return eventFilterReplay(paper, flow, idx, group, code, d, false, push);
}
uint32_t bits(const LDATA& v) {
  return uint32_t(v.all());
}
}  // namespace

bool eventFilterNega(TPaper& p, TFlowImage* f, int32_t i, bool push) {
  return replay(p, f, i, 32, 81, {}, push);
}
bool eventFilterPoster4(TPaper& p, TFlowImage* f, int32_t i, int32_t levels, bool push) {
  return replay(p, f, i, 33, 27, {uint32_t(levels), 0}, push);
}
bool eventFilterHLS4(TPaper& p, TFlowImage* f, int32_t i, bool linear, bool colourise, int32_t lightness,
                     int32_t saturation, int32_t hue, bool push) {
  return replay(p, f, i, 34, 113,
                {uint32_t(hue), uint32_t(saturation), uint32_t(lightness),
                 (colourise ? 1u : 0u) | (linear ? 256u : 0u)},
                push);
}
bool eventFilterLevels4(TPaper& p, TFlowImage* f, int32_t i, bool linear, const uint32_t d[5], bool push) {
  return replay(p, f, i, 35, 60, {d[0], d[1], d[2], d[3], d[4], linear ? 1u : 0u}, push);
}

}  // namespace zv
