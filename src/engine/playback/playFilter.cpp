// Filter events (groups 32 to 35 and 38): the layer's rectangle before, the flow pointed
// at the event's layer, the code's replay entry with recording off, and afterwards, on
// every way out, the document's last update rectangle over the rectangles before and
// after and a refresh.
#include <cstddef>
#include <cstring>
#include <vector>

#include "brush/Gradient.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "events/evntCodes.h"
#include "files/GradientSet.h"
#include "filters/FilterTable.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"
#include "platform/Stream.h"
#include "platform/Texts.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// The filter packet (events/packetLayouts.h): the target, then either the parameter
// words (groups kGroupFilter2 to kGroupFilter6, none for kGroupFilter0) or the complex
// head SEvFilterComplex and after it its block (kGroupFilterBlock).
struct SFilterPacket {
  static constexpr size_t kParamsAt = offsetof(SEvFilterParams<6>, param);
  static constexpr size_t kBlockAt = sizeof(SEvFilterComplex);
  const CEventPlayer::TRec& r;
  // The bytes a packet of the group holds before anything its head counts.
  static size_t headBytes(uint8_t group) {
    switch (group) {
      case kGroupFilter2:
        return sizeof(SEvFilterParams<2>);
      case kGroupFilter4:
        return sizeof(SEvFilterParams<4>);
      case kGroupFilter6:
        return sizeof(SEvFilterParams<6>);
      case kGroupFilter0:
        return sizeof(SEvFilterTarget);
      default:
        return kBlockAt;
    }
  }
  uint16_t layer() const { return r.as<SEvFilterTarget>().layer; }
  uint32_t param(int i) const { return r.u32(kParamsAt + sizeof(uint32_t) * size_t(i)); }
  uint16_t allLen() const { return r.u16(offsetof(SEvFilterComplex, allLen)); }
  uint16_t count() const { return r.u16(offsetof(SEvFilterComplex, count)); }
  uint16_t eachLen() const { return r.u16(offsetof(SEvFilterComplex, eachLen)); }
  uint32_t data(int i) const { return r.u32(offsetof(SEvFilterComplex, data) + 4 * size_t(i)); }
  uint8_t dataByte(int i) const { return r.u8(offsetof(SEvFilterComplex, data) + size_t(i)); }
  bool hasBlock(size_t n) const { return r.has(kBlockAt, n); }
  const uint8_t* block() const { return r.at(kBlockAt); }
};

// The layer's content rectangle, clipped to the selection while one is in force.
bool filterLayerRect(TPaper& p, int32_t idx, sRect& r) {
  return p.calcLayerRect(idx, r, p.isMaskEnable());
}

}  // namespace

namespace {

std::shared_ptr<TMTC> imageOf(const SPlayImage& im) {
  if (im.width <= 0 || im.height <= 0 || im.pixels.size() < size_t(im.width) * size_t(im.height)) return nullptr;
  auto t = std::make_shared<TMTC>(im.width, im.height);
  if (!t->isEnable()) return nullptr;
  for (int32_t y = 0; y < im.height; ++y)
    for (int32_t x = 0; x < im.width; ++x)
      *t->pixel(x, y) = sBGRA::fromU32(im.pixels[size_t(y) * size_t(im.width) + size_t(x)]);
  return t;
}

constexpr const char* kFloorImagesMissing = "Too few pictures for the playback (38, 40)";

}  // namespace

// The floor: its 63 parameter bytes, the textures received before it (once), and a
// substitute from the layer for each texture that was not received.
bool CEventPlayer::playFloor(const TRec& r, int32_t idx, TFlowImage* flow) {
  struct SForget {
    CEventPlayer& pl;
    ~SForget() {
      pl.playTC0.reset();
      pl.playTC1.reset();
    }
  } forget{*this};
  const SFilterPacket pk{r};
  if (pk.allLen() != kFltFloorParamLen || pk.eachLen() != kFltFloorParamLen) return bad(r, "floor block");
  if (!pk.hasBlock(kFltFloorParamLen)) return shortRead(r);
  SFltFloor rec;
  initFltFloor(rec);
  std::memcpy(&rec.sfloor, pk.block(), kFltFloorParamLen);
  if (std::string why; !floorParamsInRange(rec, why)) return bad(r, why);
  TPaper* p = paper();
  const bool kernel = rec.sfloor.version != 0;
  const SPlayImage* got[2] = {playTC0.get(), playTC1.get()};
  bool missing = false;
  for (int i = 0; i < 2; ++i) {
    std::shared_ptr<TMTC> img = got[i] ? imageOf(*got[i]) : nullptr;
    // The kernels wrap texture coordinates by masking: a received texture of any other
    // size is resampled to the size they were made for.
    if (img && kernel && (img->width() != kFloorTextureSize || img->height() != kFloorTextureSize))
      img = makeFloorTexture(*img, rectOfSize(img->size()));
    rec.stex[i].tc = img;
    if (!img && fltFloorUsesTexture(rec.sfloor, i)) missing = true;
  }
  if (missing && !m_batch) notice().showWarning(shownText(kFloorImagesMissing));
  if (!rec.stex[0].tc || !rec.stex[1].tc) {
    const std::shared_ptr<TMTC> sub = floorSubstituteTexture(*p, flow, idx, rec.sfloor.version);
    for (SFltTexture& t : rec.stex)
      if (!t.tc) t.tc = sub;
  }
  return result(eventFilterFloorOld(*p, flow, idx, false, rec), r, "eventFilterFloorOld");
}

bool CEventPlayer::playFilter(const TRec& r) {
  const uint8_t g = r.head.group;
  const SFilterPacket pk{r};
  if (r.size() < SFilterPacket::headBytes(g)) return shortRead(r);
  TPaper* p = paper();
  const int32_t idx = pk.layer();
  if (!layerAt(idx)) return bad(r, "no such layer");

  sRect before{0, 0, 0, 0};
  const bool hadBefore = filterLayerRect(*p, idx, before);
  struct SAfter {
    CEventPlayer& pl;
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
      pl.playUpdt.add(updtRefresh);
    }
  } afterwards{*this, *p, idx, hadBefore, before};

  TFlowImage* flow = p->FlowImage();
  p->SetFlow(flow, idx, false);
  const bool protect = appVersion() > 206 && layerAt(idx)->MaskProtected();
  uint32_t d[6] = {};
  const int n = g == kGroupFilter2 ? 2 : g == kGroupFilter4 ? 4 : g == kGroupFilter6 ? 6 : 0;
  for (int i = 0; i < n; ++i) d[i] = pk.param(i);
  if (g == kGroupFilterBlock) {
    // A block's layout is its row's: the record kind, and for a record of the filter's
    // own what its block holds.
    const SFilterInfo* f = findFilterByCode(r.head.code);
    const eFltRecord kind = f ? f->record : eFltRecord::none;
    if (kind == eFltRecord::floor) return playFloor(r, idx, flow);
    if (kind == eFltRecord::light) {
      // Lighting: the head's values and count lights of 56 bytes each.
      const uint16_t allLen = pk.allLen(), count = pk.count(), eachLen = pk.eachLen();
      if (count < 1 || (r.head.code == kFltLighting && count != 1) || eachLen != sizeof(SFltLight) ||
          uint32_t(allLen) != uint32_t(count) * eachLen)
        return bad(r, "lighting block");
      if (!pk.hasBlock(allLen)) return shortRead(r);
      std::vector<uint8_t> lights(pk.block(), pk.block() + allLen);
      sFltObjComplex c;
      initFltObjComplex(c, count, eachLen);
      LDATA* v[8] = {&c.data0, &c.data1, &c.data2, &c.data3, &c.data4, &c.data5, &c.data6, &c.data7};
      for (int i = 0; i < 8; ++i) v[i]->bits = pk.data(i);
      c.data = lights.data();
      std::string why;
      if (eventFilterLightingReplay(*p, flow, idx, r.head.code, c, false, &why)) return true;
      return why.empty() ? refused(r, "eventFilterLighting") : bad(r, why);
    }
    if (kind == eFltRecord::block && f->replay.form == eFltReplayForm::customWeights) {
      // The custom 5 x 5: one 108-byte block of weights, scale and offset.
      const uint16_t allLen = pk.allLen(), count = pk.count(), eachLen = pk.eachLen();
      if (count != 1 || allLen != sizeof(SFltCustom) || eachLen != allLen)
        return bad(r, "custom filter block");
      if (!pk.hasBlock(allLen)) return shortRead(r);
      SFltCustom c;
      std::memcpy(&c, pk.block(), sizeof c);
      return result(eventFilterCustom55(*p, flow, idx, c, false), r, "eventFilterCustom55");
    }
    if (kind == eFltRecord::block && f->replay.form == eFltReplayForm::gradientRecord) {
      // The gradient map: one gradient record of the gradient set format after the head.
      const uint16_t allLen = pk.allLen(), count = pk.count(), eachLen = pk.eachLen();
      if (count != 1 || allLen != eachLen) return bad(r, "gradient map block");
      if (!pk.hasBlock(allLen)) return shortRead(r);
      CFixedMemStream ms(const_cast<uint8_t*>(pk.block()), allLen);
      CColorSlotGroup grad(16);
      SGradAttr attr;
      InitGradAttr(attr);
      if (ReadGradRecord(ms, grad, attr) != ST_OK) return bad(r, "gradient record");
      grad.refresh();
      const bool reverse = pk.dataByte(4) != 0;  // the first byte of data[1]
      return result(eventFilterGradateMap(*p, flow, idx, grad, reverse, protect, false), r,
                    "eventFilterGradateMap");
    }
    return notAvailable(r, "filter playback");
  }
  bool known = false;
  std::string why;
  const bool ok = eventFilterReplay(*p, flow, idx, g, r.head.code, d, protect, false, &known, &why);
  if (!known) return notAvailable(r, "filter playback");
  if (!ok && !why.empty()) return bad(r, why);
  return result(ok, r, "eventFilter");
}

}  // namespace zv
