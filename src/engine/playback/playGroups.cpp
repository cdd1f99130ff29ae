// Fills, selections, pasted images and mask images (groups 6, 10, 12, 13), rulers
// (group 14) and filters. Each record is checked in full before anything runs, so a
// damaged packet stops the playback the same way whether its command is built yet or not.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/Stroke.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/units/SelectionChannelUnits.h"
#include "files/FileText.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"
#include "playback/evntPlayer.h"
#include "rulers/Perspective.h"
#include "rulers/rulerMngr.h"
#include "rulers/rulerTypeData.h"
#include "selection/DlgSelExt.h"

namespace zv {

namespace {

bool finiteFloats(const CEventPlayer::TRec& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.f32(from + 4 * i))) return false;
  return true;
}

}  // namespace

bool CEventPlayer::playSelect(const TRec& r) {
  switch (r.head.code) {
    case kSelFreeTransform:
      return playFreeTransformOld(r, r.head.code);
    case kSelFreeTransformEx:
      return playFreeTransformEx(r);
    default:
      return unknown(r);
  }
}

bool CEventPlayer::playPaste(const TRec& r) {
  if (r.head.code > 5) return unknown(r);
  SPlayImage img;
  std::vector<uint8_t> header;
  std::u16string name;
  if (!readImageRecord(r, img, &header, &name)) return false;
  // The name is stored with its terminating zero.
  name.resize(std::min(name.size(), name.find(u'\0')));
  static const char* const names[6] = {"eventLayerPasteA", "eventPasteNewLayerA", "eventLayerPasteA",
                                       "eventLayerPaste",  "eventPasteNewLayer",  "eventLayerPaste"};
  const uint8_t c = r.head.code;
  SZlyHeader hdr;
  if (!header.empty()) std::memcpy(hdr.bytes, header.data(), sizeof hdr.bytes);
  const SZlyHeader* hp = header.empty() ? nullptr : &hdr;
  TPaper* p = paper();
  const int32_t idx = r.as<SEvImageHead>().index;
  if (c != kPasteNewLayerA && c != kPasteNewLayer && !layerAt(idx)) return bad(r, "no such layer");
  TMTC tc(img.width, img.height);
  if (!tc.isEnable()) return bad(r, "out of memory");
  if (c == kPasteOpenA || c == kPasteOpen) {
    // An image of another size than the target first replaces the bottom layer by one
    // of its own size, as it was when recorded.
    const sSize s = p->getLayerData(idx)->imageSize();
    if (s.x != img.width || s.y != img.height) {
      if (p->CreateLayer(0, img.width, img.height, LM_STD, 255, true) != 0) return refused(r, "CreateLayer");
      p->DeleteLayer(1);
    }
  }
  if (TFlowImage* flow = p->FlowImage()) flow->changeSize(false);
  for (int32_t y = 0; y < img.height; ++y)
    std::memcpy(tc.rowAddr(y), img.pixels.data() + size_t(y) * size_t(img.width), size_t(img.width) * 4);
  playUpdt.add(updtRefresh);
  playUpdt.add(updtPreview);
  const std::u16string* nam = name.empty() ? nullptr : &name;
  TFlowImage* flow = p->FlowImage();
  switch (c) {
    case kPasteIntoLayerA:
    case kPasteOpenA:
      return result(p->eventLayerPasteA(flow, idx, tc, hp, nam, false), r, names[c]);
    case kPasteNewLayerA:
      return result(p->eventPasteNewLayerA(flow, tc, hp, nam, false), r, names[c]);
    case kPasteNewLayer:
      return result(p->eventPasteNewLayer(flow, tc, hp, nam, false), r, names[c]);
    default: {
      const bool ok = p->eventLayerPaste(flow, idx, tc, hp, nam, false);
      // Recordings of those versions go on without the default rulers after this paste.
      if (c == kPasteOpen && appStat.verMajor == 5 && appStat.verMinor >= 405 && appStat.verMinor <= 521)
        p->deleteInitialtRuler();
      return result(ok, r, names[c]);
    }
  }
}

// The pen's pixel routines for the active layer's transparency lock, the document's
// paint level and its edit mode, as the recorded channel is painted with them.
void CEventPlayer::preparePenPixelPut() {
  TPaper* p = paper();
  const CLayerData* ld = p->getLayerData(p->ActiveLayer());
  preparePixelPut(p->putContext(), playStroke ? playStroke->pixelPutSwitches() : SPixelPutSwitches{}, ld && ld->MaskProtected(),
                  uint8_t(p->getActPaintLevel()), uint8_t(p->EditMode()));
}

bool CEventPlayer::channelAt(size_t off, int32_t w, int32_t h, uint32_t raw, uint32_t packed, uint32_t padded,
                             std::vector<uint8_t>& pixels) {
  if (!m_unitRec) return false;
  const TRec& r = *m_unitRec;
  if (packed > padded) return bad(r, "channel lengths");
  if (!sizeOk(w, h) || uint64_t(raw) != uint64_t(w) * uint64_t(h)) return bad(r, "channel size");
  SPlayGray ch;
  if (!decodeGray(r, off, packed, raw, w, h, ch)) return false;
  pixels = std::move(ch.pixels);
  return true;
}

std::vector<uint8_t> CEventPlayer::takeColorRange() {
  std::vector<uint8_t> block;
  block.swap(playColorRange);
  hasColorRange = false;
  return block;
}

namespace {

// A recorded UTF-16 name of n bytes at off; it ends at its terminator.
std::u16string wideName(const CEventPlayer::TRec& r, size_t off, size_t n) {
  std::u16string t;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const char16_t ch = char16_t(r.u8(off + i) | r.u8(off + i + 1) << 8);
    if (!ch) break;
    t.push_back(ch);
  }
  return t;
}

}  // namespace

// Most ruler records name neither the ruler nor its kind: both come from the ruler
// status record in front of them. A command the ruler refuses still ends the packet
// well, as the recording was made with whatever the ruler then accepted.
bool CEventPlayer::playRuler(const TRec& r) {
  TPaper* p = paper();
  const uint8_t c = r.head.code;
  const int32_t attrIdx = rulerAttr.index;
  const uint16_t kind = rulerAttr.rulerType;
  const uint8_t attrDens = rulerAttr.dens;
  auto list = [this] { playUpdt.add(updtRulerWin); };
  auto image = [this] { playUpdt.add(updtRulerImage); };
  switch (c) {
    case kRulerCreate:
    case kRulerCreateFast: {
      const auto k = r.as<SEvRulerCreate>();
      const size_t n = k.nameLen;
      if (n % 2) return bad(r, "odd UTF-16 name");
      if (!r.has(sizeof k, n)) return shortRead(r);
      const std::u16string name = wideName(r, sizeof k, n);
      const sRect R{k.box.x, k.box.y, k.box.w, k.box.h};  // the box holds left, top, right, bottom
      list();
      image();
      if (c == kRulerCreateFast) {
        p->eventRulerAddFast(attrIdx, name, kind, attrDens, R, false);
        return true;
      }
      bool ok;
      switch (kind) {
        case typeRulerPersOne:
          ok = p->eventCreateOnePointPers(R, false);
          break;
        case typeRulerPersTwo:
          ok = p->eventCreateTwoPointPers(R, false);
          break;
        case typeRulerPersThree:
          ok = p->eventCreateThreePointPers(R, false);
          break;
        case typeRulerParallel:
          ok = p->eventCreateParallelRuler(false);
          break;
        case typeRulerRadiation:
          ok = p->eventCreateRadiantRuler(R, false);
          break;
        case typeRulerCircle:
          ok = p->eventCreateCircleRuler(R, false);
          break;
        default:
          return true;  // no ruler of another kind: nothing, as recorded
      }
      if (!ok) return refused(r, "ruler creation");
      if (TRulerData* d = p->getActiveRulerData()) d->setTitle(name);
      return true;
    }
    case kRulerDuplicate:
      list();
      p->eventRulerDuplicate(r.as<SEvRulerRef>().index, false);
      return true;
    case kRulerRemove:
      list();
      image();
      p->eventRulerRemove(r.as<SEvRulerRef>().index, false);
      return true;
    case kRulerMove: {
      const auto m = r.as<SEvRulerMove>();
      list();
      p->eventRulerMove(m.dst, m.src, false);
      return true;
    }
    case kRulerActivate: {
      const auto ref = r.as<SEvRulerRef>();
      list();
      image();
      p->eventRulerActivate(ref.index, ref.visible != 0, false);
      return true;
    }
    case kRulerName: {
      const size_t n = r.as<uint16_t>();  // the name's length, then the name
      if (n % 2) return bad(r, "odd UTF-16 name");
      if (!r.has(sizeof(uint16_t), n)) return shortRead(r);
      list();
      p->eventRulerChangeName(attrIdx, wideName(r, sizeof(uint16_t), n), false);
      return true;
    }
    case kRulerDens: {
      const auto d = r.as<SEvRulerDens>();
      list();
      image();
      p->eventRulerChangeDens(d.index, uint8_t(d.dens), false);
      return true;
    }
    case kRulerVisible: {
      const auto ref = r.as<SEvRulerRef>();
      list();
      image();
      p->eventRulerVisible(ref.index, ref.visible != 0, false);
      return true;
    }
    case kRulerPaste: {
      const auto h = r.as<SEvRulerPaste>();
      if (h.nameLen % 2) return bad(r, "odd UTF-16 name");
      static const uint32_t need[7] = {0, 248, 248, 248, 14, 14, 60};
      if (kind < 1 || kind > 6) return true;  // nothing pasted, as recorded
      // A data part shorter than its kind's record is damage, not a smaller ruler.
      if (h.dataLen < need[kind]) return bad(r, "ruler data shorter than its kind");
      const size_t n = h.nameLen;
      if (!r.has(sizeof h, n + need[kind])) return shortRead(r);
      std::unique_ptr<TRulerData> d = makeRulerFromTypeData(kind, r.at(sizeof h + n), need[kind]);
      if (!d) return bad(r, "ruler data its kind refuses");
      d->setTitle(wideName(r, sizeof h, n));
      d->setRulerType(kind);
      d->setDens(attrDens);
      d->setVisible(rulerAttr.visible != 0);
      list();
      image();
      return result(p->eventPasteNewRuler(attrIdx, std::move(d), false), r, "eventPasteNewRuler");
    }
    case kRulerPersMove: {
      const auto m = r.as<SEvRulerPersMove>();
      if (!std::isfinite(m.pos.x) || !std::isfinite(m.pos.y)) return bad(r, "point not finite");
      image();
      p->eventPersMove(attrIdx, m.vanish, m.cmd, TPointF{m.pos.x, m.pos.y}, false);
      return true;
    }
    case kRulerPersFloor: {
      const auto f = r.as<SEvRulerPersFloor>();
      if (!finiteFloats(r, offsetof(SEvRulerPersFloor, floor), 8)) return bad(r, "point not finite");
      image();
      p->eventPersMoveFloor(attrIdx, f.cmd, TPointF{f.floor[0].x, f.floor[0].y},
                            TPointF{f.floor[1].x, f.floor[1].y}, TPointF{f.floor[2].x, f.floor[2].y},
                            TPointF{f.floor[3].x, f.floor[3].y}, false);
      return true;
    }
    case kRulerPersRotate: {
      const float angle = r.as<SEvRulerPersRotate>().angle;
      if (!std::isfinite(angle)) return bad(r, "angle not finite");
      TRulerData* d = p->getRulerData(attrIdx);
      if (!d) return bad(r, "no such ruler");
      image();
      p->eventPersRot(attrIdx, d, angle, false);
      return true;
    }
    case kRulerPersOption: {
      if (kind < 1 || kind > 3) return bad(r, "perspective options for another ruler kind");
      image();
      auto* d = dynamic_cast<TPerspectiveData*>(p->getRulerData(attrIdx));
      if (!d) return true;  // as for the other edits: a ruler that is not there changes nothing
      const auto o = r.as<SEvRulerPersColors>();
      d->prepareMovePoint();
      d->FTmpEyeLevel.color = o.eyeLevelColor;
      d->FTmpEyeLevel.visible = o.eyeLevelVisible != 0;
      for (size_t i = 0; i < size_t(kind) && i < d->FTmpVanishings.size(); ++i) {
        SVanishingPoint& v = d->FTmpVanishings[i];
        v.persLine1.color = v.persLine2.color = o.vanishingColor[i];
        v.persLine1.visible = v.persLine2.visible = o.vanishingVisible[i] != 0;
      }
      SPersGridData& g = d->FTmpGridPoint;
      g.floorColor = o.floorColor;
      g.wall1Color = o.wall1Color;
      g.wall2Color = o.wall2Color;
      g.floorVisible = o.floorVisible != 0;
      g.wall1Visible = o.wall1Visible != 0;
      g.wall2Visible = o.wall2Visible != 0;
      p->eventRulerChangeOption(attrIdx, d, false);
      return true;
    }
    case kRulerParallelEdit: {
      const float angle = r.as<SEvRulerAngle>().angle;
      if (!std::isfinite(angle)) return bad(r, "angle not finite");
      image();
      p->eventParallelRulerEdit(attrIdx, angle, false);
      return true;
    }
    case kRulerParallelOption:
    case kRulerRadiantOption: {
      const auto o = r.as<SEvRulerLineOption>();
      image();
      if (c == kRulerParallelOption)
        p->eventParallelChangeOption(attrIdx, o.color, uint8_t(o.dens), o.space, false);
      else
        p->eventRadiantChangeOption(attrIdx, o.color, uint8_t(o.dens), o.space, false);
      return true;
    }
    case kRulerRadiantMove: {
      const SEvPointF pos = r.as<SEvRulerPoint>().pos;
      if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return bad(r, "point not finite");
      image();
      p->eventRadiantRulerMove(attrIdx, TPointF{pos.x, pos.y}, false);
      return true;
    }
    case kRulerParallelSnap:
      image();
      p->eventParallelChangeSnapWay(attrIdx, r.as<SEvRulerSnap>().snapWay, false);
      return true;
    case kRulerCircleMove: {
      const auto m = r.as<SEvRulerCircleMove>();
      if (!std::isfinite(m.size.x) || !std::isfinite(m.size.y)) return bad(r, "size not finite");
      image();
      p->eventCircleRulerEditMove(attrIdx, uint8_t(m.cmd), sFSize{m.size.x, m.size.y}, false);
      return true;
    }
    case kRulerCircleEdit: {
      const auto e = r.as<SEvRulerCircleEdit>();
      if (!std::isfinite(e.angle) || !std::isfinite(e.rx) || !std::isfinite(e.ry))
        return bad(r, "size not finite");
      image();
      p->eventCircleRulerEditOpt(attrIdx, sFSize{e.rx, e.ry}, e.angle, false);
      return true;
    }
    case kRulerCircleOption: {
      const auto o = r.as<SEvRulerCircleOption>();
      if (!std::isfinite(o.sx) || !std::isfinite(o.sy)) return bad(r, "size not finite");
      image();
      p->eventCircleRulerChangeOption(attrIdx, o.color, uint8_t(o.color >> 24), sFSize{o.sx, o.sy}, false);
      return true;
    }
    default:
      return unknown(r);
  }
}

}  // namespace zv
