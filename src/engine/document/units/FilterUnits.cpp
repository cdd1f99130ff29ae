#include "document/units/FilterUnits.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "brush/Gradient.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/units/FilterPackets.h"
#include "events/evntRecorder.h"
#include "files/FileText.h"
#include "files/GradientSet.h"
#include "filters/FilterTable.h"
#include "filters/Lighting.h"
#include "pixels/PixelMemory.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"
#include "platform/Stream.h"
#include "platform/Texts.h"

namespace zv {

// ---- the undo record ---------------------------------------------------------------------------

SFilterUndo::SFilterUndo(int32_t index, int32_t id, std::unique_ptr<CBlockVMTC> px,
                         std::vector<std::unique_ptr<CBlockVMTC>>* lv)
    : layerIndex(index), layerId(id), pixels(std::move(px)), levels(lv) {}

SFilterUndo::~SFilterUndo() = default;

bool SFilterUndo::push(TPaper& paper) {
  CUndoMngrEx* um = paper.getUndoMngr();
  CLayerData* ld = paper.isIndexValid(layerIndex) ? paper.getLayerData(layerIndex) : nullptr;
  if (!pixels || !um || !ld || ld->uniqueID != layerId || !um->takesRecords()) return false;
  const sBox box{0, 0, pixels->Width(), pixels->Height()};
  // The pixels stay here until the record holds them, and come back with the levels it
  // took should the history refuse it.
  std::unique_ptr<IUndoUnit> unit;
  try {
    unit = SLayerImageUndo::takeOver(pixels, levels);
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
  auto giveBack = [&] { pixels = static_cast<SLayerImageUndo&>(*unit).giveBack(levels); };
  bool pushed = false;
  try {
    pushed = um->pushUnitOrKeep(ld, udcnImageFilter, unit, int32_t(paper.EditMode()), box);
  } catch (...) {
    if (unit) giveBack();
    throw;
  }
  if (!pushed && unit) giveBack();
  return pushed;
}

namespace {

// ---- what every filter packet's replay shares ----------------------------------------------------

// The layer's content rectangle, clipped to the selection while one is in force.
bool filterLayerRect(TPaper& p, int32_t idx, sRect& r) {
  return p.calcLayerRect(idx, r, p.isMaskEnable());
}

int32_t playedVersion(TPaper& paper) {
  const IUnitPlayer* player = unitPlayer(paper);
  return player ? player->recordedVersion() : 200;
}

// The transparency lock a replayed filter keeps: the layer's, for recordings after 2.06.
bool replayedLock(TPaper& paper, int32_t idx) {
  return playedVersion(paper) > 206 && paper.getLayerData(idx)->MaskProtected();
}

// The frame of every filter packet's replay: its fixed part there, the layer it names,
// the flow pointed at that layer, and afterwards, on every way out, the document's last
// update rectangle over the layer's rectangles before and after.
template <class Play>
SPlayOutcome playOnLayer(TPaper& paper, const SPacketView& r, size_t head, const Play& play) {
  if (r.size() < head) return SPlayOutcome::shortRecord();
  const int32_t idx = r.as<SEvFilterTarget>().layer;
  if (idx >= paper.getLayerCount() || !paper.getLayerData(idx)) return SPlayOutcome::bad("no such layer");
  sRect before{0, 0, 0, 0};
  const bool hadBefore = filterLayerRect(paper, idx, before);
  struct SAfter {
    TPaper& p;
    int32_t idx;
    bool had;
    sRect before;
    ~SAfter() {
      sRect after{0, 0, 0, 0};
      const bool has = filterLayerRect(p, idx, after);
      if (!has) after = before;
      if (had && has) unionRect(after, before);
      p.writeLastUpdateRect(after);
    }
  } afterwards{paper, idx, hadBefore, before};
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, idx, false);
  SPlayOutcome o = play(flow, idx);
  o.updates |= kUnitRefresh;
  return o;
}

SPlayOutcome refusedOrBad(bool ok, const std::string& why, const char* entry) {
  if (!ok && !why.empty()) return SPlayOutcome::bad(why);
  return SPlayOutcome::result(ok, entry);
}

// ---- the parameter words -------------------------------------------------------------------------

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

constexpr int wordsOf(eFltRecord r) {
  return r == eFltRecord::obj2 ? 2 : r == eFltRecord::obj4 ? 4 : r == eFltRecord::obj6 ? 6 : 0;
}

uint16_t selectionOf(const CFlt4Core& core) {
  return uint16_t(core.paper()->getActiveMaskIndex());
}

}  // namespace

template <int N>
const SFilterInfo* CFilterParamsUnit<N>::rowOf(uint8_t code) {
  const SFilterInfo* f = findFilterByCode(code);
  // The lighting, the floor and the block records travel as blocks, with units of their own.
  if (!f || f->record == eFltRecord::light || f->record == eFltRecord::floor || f->record == eFltRecord::block)
    return nullptr;
  return wordsOf(f->record) == N ? f : nullptr;
}

template <int N>
bool CFilterParamsUnit<N>::run(SDocFacets& d, bool undo, std::string* why) const {
  const SFilterInfo* f = rowOf(code);
  if (!f) return false;
  const SFilterInfo* as = f->replay.as >= 0 ? findFilterByCode(uint8_t(f->replay.as)) : f;
  if (!as) return false;
  const SFltRecord r = replayedRecord(*f, params.data(), protect, d.paper);
  if (!recordInRange(*as, r, why)) return false;
  CFlt4Core core(&d.paper, flow, layer, f->kernel, undo);
  // A filter short of memory is refused like any other; counted, its player can say why.
  if (!core.CheckParams()) {
    if (core.lackedMemory()) pixmem::noteFlatShortfall();
    return false;
  }
  // Under the code it replays as, in the form of that code's record (the oldest density
  // to transparency has none and records the pen's colour in two words).
  const bool ok = core.EventFilter(as->code, r);
  if (!ok && core.lackedMemory()) pixmem::noteFlatShortfall();
  // Recorded again, the step is a command of its own: what it changed is the last update.
  if (ok && undo) d.paper.writeLastUpdateRect(core.UpdateRect());
  return ok;
}

template <int N>
bool CFilterParamsUnit<N>::apply(CFlt4Core& core, uint8_t code, const SFltRecord& r) {
  if (r.len != 4 * N) return false;
  uint32_t words[6] = {};
  std::memcpy(words, r.bytes, size_t(r.len));
  return core.step(N ? r.bytes : nullptr, 4 * N, [&] {
    return record(*core.paper()->getEventRecorder(), code, uint16_t(core.LayerIndex()), selectionOf(core),
                  std::span<const uint32_t>(words, size_t(N)));
  });
}

template <int N>
bool CFilterParamsUnit<N>::record(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select,
                                  std::span<const uint32_t> params) {
  if (params.size() != size_t(N)) return false;
  if constexpr (N == 0)
    return recordFilterPacket(rec, code, layer, select);
  else
    return recordFilterPacket(rec, code, layer, select, params);
}

template <int N>
SPlayOutcome CFilterParamsUnit<N>::play(TPaper& paper, const SPacketView& r) {
  return playOnLayer(paper, r, sizeof(Layout), [&](TFlowImage* flow, int32_t idx) {
    uint32_t d[6] = {};
    for (int i = 0; i < N; ++i)
      d[i] = r.as<uint32_t>(offsetof(SEvFilterParams<6>, param) + sizeof(uint32_t) * size_t(i));
    bool known = false;
    std::string why;
    const bool ok =
        eventFilterReplay(paper, flow, idx, kGroup, r.head.code, d, replayedLock(paper, idx), false, &known, &why);
    if (!known) return SPlayOutcome::unavailable("filter playback");
    return refusedOrBad(ok, why, "eventFilter");
  });
}

template struct CFilterParamsUnit<0>;
template struct CFilterParamsUnit<2>;
template struct CFilterParamsUnit<4>;
template struct CFilterParamsUnit<6>;

// ---- the lighting --------------------------------------------------------------------------------

bool CFilterLightingUnit::blockFits(uint8_t code, uint16_t count, uint16_t eachLen, uint16_t allLen) {
  return count >= 1 && (code != kFltLighting || count == 1) && eachLen == sizeof(SFltLight) &&
         uint32_t(allLen) == uint32_t(count) * eachLen;
}

bool CFilterLightingUnit::run(SDocFacets& d, bool undo, std::string* why) const {
  if (code != kFltLightingOld && code != kFltLighting) return false;
  if (!block || !block->data || !blockFits(code, block->count, block->eachLen, block->allLen)) return false;
  const sFltObjComplex& c = *block;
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
  CFlt4Core core(&d.paper, flow, layer, f->kernel, undo);
  if (!core.CheckParams()) return core.countedLack(false);
  return core.countedLack(apply(core, code, c));
}

bool CFilterLightingUnit::apply(CFlt4Core& core, uint8_t code, const sFltObjComplex& c) {
  if (c.allLen && !c.data) return false;
  return core.step(&c, kFltObjComplexLen, [&] {
    SEvFilterComplex e{};
    e.layer = uint16_t(core.LayerIndex());
    e.select = selectionOf(core);
    e.allLen = c.allLen;
    e.count = c.count;
    e.eachLen = c.eachLen;
    const LDATA* v[8] = {&c.data0, &c.data1, &c.data2, &c.data3, &c.data4, &c.data5, &c.data6, &c.data7};
    for (int i = 0; i < 8; ++i) e.data[i] = v[i]->bits;
    return recordFilterBlockPacket(*core.paper()->getEventRecorder(), code, e, c.data);
  });
}

bool CFilterLightingUnit::apply(CFlt4Core& core, uint8_t code, const SFltRecord& r) {
  if (r.len != kLightingRecordLen) return false;
  // The ambient colour and the lightness travel in the head, the light as the block.
  sFltObjComplex c;
  initFltObjComplex(c, 1, uint16_t(sizeof(SFltLight)));
  SFltLight light;
  std::memcpy(&light, r.bytes + 8, sizeof light);
  std::memcpy(&c.data0.bits, r.bytes, 4);
  std::memcpy(&c.data1.bits, r.bytes + 4, 4);
  c.data = reinterpret_cast<uint8_t*>(&light);
  return apply(core, code, c);
}

SPlayOutcome CFilterLightingUnit::play(TPaper& paper, const SPacketView& r) {
  return playOnLayer(paper, r, sizeof(Layout), [&](TFlowImage* flow, int32_t idx) {
    // The head's values and count lights of 56 bytes each.
    const SEvFilterComplex h = r.as<SEvFilterComplex>();
    const uint8_t code = r.head.code;
    if (!blockFits(code, h.count, h.eachLen, h.allLen)) return SPlayOutcome::bad("lighting block");
    if (!r.has(sizeof h, h.allLen)) return SPlayOutcome::shortRecord();
    std::vector<uint8_t> lights(r.b.begin() + sizeof h, r.b.begin() + sizeof h + h.allLen);
    sFltObjComplex c;
    initFltObjComplex(c, h.count, h.eachLen);
    LDATA* v[8] = {&c.data0, &c.data1, &c.data2, &c.data3, &c.data4, &c.data5, &c.data6, &c.data7};
    for (int i = 0; i < 8; ++i) v[i]->bits = h.data[i];
    c.data = lights.data();
    std::string why;
    const bool ok = eventFilterLightingReplay(paper, flow, idx, code, c, false, &why);
    return refusedOrBad(ok, why, "eventFilterLighting");
  });
}

// ---- the custom 5 x 5 ----------------------------------------------------------------------------

bool CFilterCustomUnit::run(SDocFacets& d, bool undo) const {
  CFlt4Core core(&d.paper, flow, layer, custom55Kernel, undo);
  if (!core.CheckParams()) return core.countedLack(false);
  return core.countedLack(apply(core, weights));
}

bool CFilterCustomUnit::apply(CFlt4Core& core, const SFltCustom& c) {
  sFltObjComplex h;
  initFltObjComplex(h, 1, uint16_t(sizeof c));
  SFltCustom block = c;
  h.data = reinterpret_cast<uint8_t*>(&block);
  return core.step(&h, kFltObjComplexLen, [&] {
    SEvFilterComplex e{};
    e.layer = uint16_t(core.LayerIndex());
    e.select = selectionOf(core);
    e.count = 1;
    e.eachLen = e.allLen = uint16_t(sizeof block);
    return recordFilterBlockPacket(*core.paper()->getEventRecorder(), kCode, e,
                                   reinterpret_cast<const uint8_t*>(&block));
  });
}

SPlayOutcome CFilterCustomUnit::play(TPaper& paper, const SPacketView& r) {
  return playOnLayer(paper, r, sizeof(Layout), [&](TFlowImage* flow, int32_t idx) {
    // One 108-byte block of weights, scale and offset.
    const SEvFilterComplex h = r.as<SEvFilterComplex>();
    if (h.count != 1 || h.allLen != sizeof(SFltCustom) || h.eachLen != h.allLen)
      return SPlayOutcome::bad("custom filter block");
    if (!r.has(sizeof h, h.allLen)) return SPlayOutcome::shortRecord();
    const SFltCustom c = r.as<SFltCustom>(sizeof h);
    return SPlayOutcome::result(eventFilterCustom55(paper, flow, idx, c, false), "eventFilterCustom55");
  });
}

// ---- the gradient map ----------------------------------------------------------------------------

bool CFilterGradientMapUnit::run(SDocFacets& d, bool undo) const {
  if (!gradient) return false;
  CFlt4Core core(&d.paper, flow, layer, gradientMapKernel, undo);
  if (!core.CheckParams()) return core.countedLack(false);
  sFltObjGradientMap r;
  initFltObjGradientMap(r);
  r.crsg = const_cast<CColorSlotGroup*>(gradient);
  r.reverse = reverse;
  r.protect = protect;
  return core.countedLack(apply(core, r));
}

bool CFilterGradientMapUnit::apply(CFlt4Core& core, const sFltObjGradientMap& r) {
  if (!r.crsg) return false;
  // The gradient travels in the event as one record of the gradient set format.
  TMemoryStream ms;
  SGradAttr attr;
  std::memcpy(&attr, r.attr, sizeof attr);
  (void)WriteGradRecord(ms, *r.crsg, attr);
  const int64_t n = ms.getSize();
  return core.step(&r, kFltObjGradientMapLen, [&] {
    if (n <= 0 || n > 0xFFFF) return false;
    SEvFilterComplex h{};
    h.layer = uint16_t(core.LayerIndex());
    h.select = selectionOf(core);
    h.count = 1;
    h.eachLen = h.allLen = uint16_t(n);
    h.data[0] = uint32_t(r.crsg->SlotMaxIdx() + 1);
    h.data[1] = uint32_t(r.reverse ? 1 : 0) | uint32_t(r.protect ? 1 : 0) << 8;
    return recordFilterBlockPacket(*core.paper()->getEventRecorder(), kCode, h,
                                   static_cast<const uint8_t*>(ms.Memory()));
  });
}

SPlayOutcome CFilterGradientMapUnit::play(TPaper& paper, const SPacketView& r) {
  return playOnLayer(paper, r, sizeof(Layout), [&](TFlowImage* flow, int32_t idx) {
    const bool protect = replayedLock(paper, idx);
    // One gradient record of the gradient set format after the head.
    const SEvFilterComplex h = r.as<SEvFilterComplex>();
    if (h.count != 1 || h.allLen != h.eachLen) return SPlayOutcome::bad("gradient map block");
    if (!r.has(sizeof h, h.allLen)) return SPlayOutcome::shortRecord();
    CFixedMemStream ms(const_cast<uint8_t*>(r.b.data() + sizeof h), h.allLen);
    CColorSlotGroup grad(16);
    SGradAttr attr;
    InitGradAttr(attr);
    if (ReadGradRecord(ms, grad, attr) != ST_OK) return SPlayOutcome::bad("gradient record");
    grad.refresh();
    const bool reverse = (h.data[1] & 0xFF) != 0;
    return SPlayOutcome::result(eventFilterGradateMap(paper, flow, idx, grad, reverse, protect, false),
                                "eventFilterGradateMap");
  });
}

// ---- the floor -----------------------------------------------------------------------------------

fptrFilter4 CFilterFloorUnit::kernelOf(uint8_t version) {
  return version > 2 ? floorKernel : version >= 1 ? floorKernelV1 : floorKernelV0;
}

bool CFilterFloorUnit::run(SDocFacets& d, bool undo) const {
  if (!floor) return false;
  CFlt4Core core(&d.paper, flow, layer, kernelOf(floor->sfloor.version), undo);
  if (!core.CheckParams()) return core.countedLack(false);
  // The whole step even when nothing is recorded: the layer's reduced levels, preview and
  // the flow must follow the filtered pixels, or what is drawn next starts from the old
  // ones (and its undo would take the filter away).
  return core.countedLack(apply(core, *floor));
}

bool CFilterFloorUnit::apply(CFlt4Core& core, const SFltFloor& r) {
  return core.step(&r, kFltFloorLen, [&] {
    SFloorTexture t[2];
    for (int i = 0; i < 2; ++i) {
      if (!fltFloorUsesTexture(r.sfloor, i) || !r.stex[i].tc) continue;
      t[i].image = r.stex[i].tc.get();
      t[i].name = fileUtf8ToUtf16(r.stex[i].path);
    }
    uint8_t param[kFltFloorParamLen];
    std::memcpy(param, &r.sfloor, sizeof param);
    return recordFloorFilterPacket(*core.paper()->getEventRecorder(), uint16_t(core.LayerIndex()),
                                   selectionOf(core), param, t[0], t[1]);
  });
}

bool CFilterFloorUnit::applyParams(CFlt4Core& core, const uint8_t params[kFltFloorParamLen]) {
  return core.step(params, kFltFloorParamLen, [&] {
    return recordFloorFilterPacket(*core.paper()->getEventRecorder(), uint16_t(core.LayerIndex()),
                                   selectionOf(core), params, SFloorTexture{}, SFloorTexture{});
  });
}

namespace {
constexpr const char* kFloorImagesMissing = "Too few pictures for the playback (38, 40)";
}  // namespace

// Its 63 parameter bytes, the textures received before it (used up whatever it does), and
// a substitute from the layer for each texture that was not received.
SPlayOutcome CFilterFloorUnit::play(TPaper& paper, const SPacketView& r) {
  return playOnLayer(paper, r, sizeof(Layout), [&](TFlowImage* flow, int32_t idx) {
    IUnitPlayer* player = unitPlayer(paper);
    std::shared_ptr<TMTC> got[2];
    if (player)
      for (int i = 0; i < 2; ++i) got[i] = player->takeFloorTexture(i);
    const SEvFilterComplex h = r.as<SEvFilterComplex>();
    if (h.allLen != kFltFloorParamLen || h.eachLen != kFltFloorParamLen) return SPlayOutcome::bad("floor block");
    if (!r.has(sizeof h, kFltFloorParamLen)) return SPlayOutcome::shortRecord();
    SFltFloor rec;
    initFltFloor(rec);
    std::memcpy(&rec.sfloor, r.b.data() + sizeof h, kFltFloorParamLen);
    if (std::string why; !floorParamsInRange(rec, why)) return SPlayOutcome::bad(why);
    const bool kernel = rec.sfloor.version != 0;
    bool missing = false;
    for (int i = 0; i < 2; ++i) {
      std::shared_ptr<TMTC> img = got[i];
      // The kernels wrap texture coordinates by masking: a received texture of any other
      // size is resampled to the size they were made for.
      if (img && kernel && (img->width() != kFloorTextureSize || img->height() != kFloorTextureSize))
        img = makeFloorTexture(*img, rectOfSize(img->size()));
      rec.stex[i].tc = img;
      if (!img && fltFloorUsesTexture(rec.sfloor, i)) missing = true;
    }
    if (missing && player && player->showsWarnings()) notice().showWarning(shownText(kFloorImagesMissing));
    if (!rec.stex[0].tc || !rec.stex[1].tc) {
      const std::shared_ptr<TMTC> sub = floorSubstituteTexture(paper, flow, idx, rec.sfloor.version);
      for (SFltTexture& t : rec.stex)
        if (!t.tc) t.tc = sub;
    }
    return SPlayOutcome::result(eventFilterFloorOld(paper, flow, idx, false, rec), "eventFilterFloorOld");
  });
}

}  // namespace zv
