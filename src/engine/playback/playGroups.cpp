// Layer groups, sets and masks (groups 5, 7, 8), fills, selections, pasted images
// and mask images (groups 6, 10, 12, 13), rulers (group 14) and filters. Each record
// is checked in full before anything runs, so a damaged packet stops the playback the
// same way whether its command is built yet or not.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/Stroke.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "files/FileText.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"
#include "playback/evntPlayer.h"
#include "rulers/Perspective.h"
#include "rulers/rulerMngr.h"
#include "rulers/rulerTypeData.h"

namespace zv {

namespace {

bool finiteFloats(const CEventPlayer::TRec& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.f32(from + 4 * i))) return false;
  return true;
}

}  // namespace

bool CEventPlayer::playLayerGroup(const TRec& r) {
  TPaper* p = paper();
  switch (r.head.code) {
    case kLayerGroupIn:
    case kLayerGroupOut: {
      if (r.u8(6) != 1 || r.u8(7) != 2 || uint64_t(r.u32(12)) != 2u * r.u16(2))
        return bad(r, "group list head");
      playUpdt.add(updtRefresh);
      playUpdt.add(updtLayerWin);
      return result(p->eventLayerGroup(p->FlowImage(), r.u16(0), r.head.code == kLayerGroupIn, false), r,
                    "eventLayerGroup");
    }
    case kLayerGroupDelete:
    case kLayerGroupInsert:
    case kLayerGroupBind:
    case kLayerGroupDelLayers:
    case kLayerGroupVisible:
    case kLayerGroupMove:
    case kLayerGroupSelectMove:
      break;
    default:
      return unknown(r);
  }
  TFlowImage* flow = p->FlowImage();
  const int32_t idx = r.u16(0);
  playUpdt.add(updtRefresh);
  playUpdt.add(updtPreview);
  switch (r.head.code) {
    case kLayerGroupDelete:
      return result(p->eventLayerGroupDelete(flow, idx, false), r, "eventLayerGroupDelete");
    case kLayerGroupInsert:
      return result(p->eventLayerGroupInsert(flow, idx, r.u16(4), r.u16(2), false), r,
                    "eventLayerGroupInsert");
    case kLayerGroupBind:
      return result(p->eventLayerGroupBind(flow, idx, r.u16(2), false), r, "eventLayerGroupBind");
    case kLayerGroupDelLayers:
      return result(p->eventGroupDelLayers(flow, idx, r.u16(2), false), r, "eventGroupDelLayers");
    case kLayerGroupVisible:
      return result(p->eventLayerGroupVisible(idx, r.u16(6), r.u16(4) != 0, false), r,
                    "eventLayerGroupVisible");
    case kLayerGroupMove:
      return result(p->eventLayerGroupMove(flow, idx, r.u32(12), TPoint{r.i32(4), r.i32(8)}, false), r,
                    "eventLayerGroupMove");
    default:
      playUpdt.add(updtAnts);
      return result(
          p->eventLayerGroupSelectMove(flow, idx, r.u16(2), r.u32(12), TPoint{r.i32(4), r.i32(8)}, false), r,
          "eventLayerGroupSelectMove");
  }
}

bool CEventPlayer::playLayerSet(const TRec& r) {
  TPaper* p = paper();
  const uint8_t c = r.head.code;
  const int32_t idx = r.u16(0);
  switch (c) {
    case kLayerSetCreate:
    case kLayerSetFromLayers: {
      const uint16_t n = r.u16(40), count = c == kLayerSetFromLayers ? r.u16(38) : 0;
      if (n % 2) return bad(r, "odd UTF-16 caption");
      if (!r.has(42, size_t(n) + 2 * size_t(count))) return shortRead(r);
      const TLayerMode mode = TLayerMode(r.u8(18));
      if (mode >= LM_COUNT) return bad(r, "no such blend mode");
      const std::string caption = r.text(42, n, true);
      activateTargetLayer();
      playUpdt.add(updtRefresh);
      playUpdt.add(updtLayerWin);
      if (c == kLayerSetFromLayers) {
        std::vector<int32_t> list;
        for (size_t i = 0; i < count; ++i) list.push_back(r.u16(42 + n + 2 * i));
        return result(p->eventLayersetCreateFromSelectedLayers(idx, mode, caption, list, false), r,
                      "eventLayersetCreateFromSelectedLayers");
      }
      if (!p->eventLayersetCreate(idx, mode, caption, false)) return refused(r, "eventLayersetCreate");
      const bool lock = (r.u16(20) & 2) != 0;
      if (playStroke) playStroke->switchMaskProtection(lock, false);
      if (CLayerData* ld = p->getActiveLayerData()) ld->setMaskProtected(lock);
      return true;
    }
    case kLayerSetInsert:
    case kLayerSetDelete:
    case kLayerSetMerge:
    case kLayerSetDuplicate:
      break;
    default:
      return unknown(r);
  }
  playUpdt.add(updtRefresh);
  playUpdt.add(updtLayerWin);
  switch (c) {
    case kLayerSetInsert:
      return result(p->eventLayersetInsert(idx, r.u16(2), false), r, "eventLayersetInsert");
    case kLayerSetDelete:
      return result(p->eventLayersetDelete(idx, false), r, "eventLayersetDelete");
    case kLayerSetMerge:
      return result(p->eventLayersetMerge(idx, r.i32(4), false), r, "eventLayersetMerge");
    default:
      p->eventLayersetDuplicate(idx, r.u32(4) != 0, false);  // a refused duplicate is no failure
      return true;
  }
}

bool CEventPlayer::playLayerMask(const TRec& r) {
  TPaper* p = paper();
  const uint8_t c = r.head.code;
  const int32_t idx = r.u16(0);
  if (c == kMaskCreate || c == kMaskFromSelection) {
    const uint8_t type = r.u8(4);
    if (type > lmHide) return bad(r, "no such mask type");
  }
  switch (c) {
    case kMaskCreate:
    case kMaskFromSelection:
    case kMaskFromTransparency:
    case kMaskDelete:
    case kMaskMerge:
    case kMaskMove:
      playUpdt.add(updtRefresh);
      [[fallthrough]];
    case kMaskLink:
    case kMaskEnable:
    case kMaskFillAll:
      playUpdt.add(updtLayerWin);
      break;
    default:
      return unknown(r);
  }
  switch (c) {
    case kMaskCreate:
      return result(p->EventLayerMaskCreate(idx, TLayerMaskCreateType(r.u8(4)), false), r,
                    "EventLayerMaskCreate");
    case kMaskFromSelection:
      return result(p->EventLayerMaskCreateFromSelection(idx, r.u16(2), TLayerMaskCreateType(r.u8(4)), false),
                    r, "EventLayerMaskCreateFromSelection");
    case kMaskFromTransparency:
      return result(p->EventLayerMaskCreateFromTransparency(idx, false), r,
                    "EventLayerMaskCreateFromTransparency");
    case kMaskDelete:
      return result(p->EventLayerMaskDelete(idx, false), r, "EventLayerMaskDelete");
    case kMaskMerge:
      return result(p->EventLayerMaskMerge(idx, false), r, "EventLayerMaskMerge");
    case kMaskLink:
      return result(p->EventLayerMaskLink(idx, r.u16(2) != 0, false), r, "EventLayerMaskLink");
    case kMaskEnable:
      return result(p->EventLayerMaskEnable(idx, r.u16(2) != 0, false), r, "EventLayerMaskEnable");
    case kMaskFillAll:
      return result(p->EventLayermaskFill(p->FlowImage(), idx, uint8_t(r.u16(2)), false), r,
                    "EventLayermaskFill");
    default: {
      const int32_t midx = r.u16(2);
      if (p->getActiveMaskIndex() != midx) p->eventSelectActivate(p->FlowImage(), idx, midx, false);
      return result(p->EventLayerMaskMove(idx, r.i32(4), r.i32(8), r.u32(12) != 0, false), r,
                    "EventLayerMaskMove");
    }
  }
}

bool CEventPlayer::playFill(const TRec& r) {
  const uint8_t c = r.head.code;
  switch (c) {
    case kFillAll:
    case kFillRect:
    case kFillGradient:
    case kFillEllipse:
    case kFillDeleteWithMask:
    case kFillEllipse2:
    case kFillMaskRect:
    case kFillEllipseAA:
    case kFillMaskEllipse:
      // The ellipse's points follow its colour (offset 6), as the other figures' do.
      if (!finiteFloats(r, 6, 4)) return bad(r, "point not finite");
      break;
    case kFillPolygonOld:
    case kFillPolygon:
    case kFillMaskPolygon:
      if (!r.has(c == kFillPolygonOld ? 4 : 6, 8 * size_t(r.u16(2)))) return shortRead(r);
      if (!finiteFloats(r, c == kFillPolygonOld ? 4 : 6, r.u16(2) * 2u)) return bad(r, "point not finite");
      break;
    case kFillNone:
      return true;  // nothing to do, as recorded
    case kFillFlood:
    case kFillEraseFlood:
    case kFillMagicWand:
      break;
    default:
      return unknown(r);
  }
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const int32_t idx = r.u16(0);
  if (!layerAt(idx)) return bad(r, "no such layer");
  p->SetFlow(flow, idx, false);
  if (c == kFillMagicWand) {
    playUpdt.add(updtAnts);
    playUpdt.add(updtSelectWin);
  } else {
    playUpdt.add(updtRefresh);
    playUpdt.add(updtPreview);
  }
  const TPointF p0{r.f32(6), r.f32(10)}, p1{r.f32(14), r.f32(18)};
  // The fills' own results are not the packet's: a refused fill leaves the picture as it was.
  switch (c) {
    case kFillAll:
      p->eventFillAll(flow, idx, r.u32(2), false, false);
      break;
    case kFillRect:
      p->eventFillRect(flow, idx, p0, p1, false, false);
      break;
    case kFillGradient:
      // The gradient records before the packet have put the recorded stops and attributes in force.
      getPlayGradGroup();
      p->eventLayerGradation(flow, idx, p0, p1, false, false);
      break;
    case kFillEllipse:
    case kFillEllipse2:
      p->eventFillEllipse(flow, idx, c == kFillEllipse2 || appVersion() > 305 ? 1 : 0, p0, p1, true, false,
                          false);
      break;
    case kFillEllipseAA:
    case kFillMaskEllipse: {
      const TPointF q0{r.f32(6), r.f32(10)}, q1{r.f32(14), r.f32(18)};
      if (c == kFillEllipseAA)
        p->eventFillEllipse(flow, idx, 1, q0, q1, r.u8(22) != 0, r.u8(23) != 0, false);
      else
        p->eventMaskFillEllipse(flow, idx, 1, q0, q1, r.u8(22) != 0, r.u8(23) != 0, false);
      break;
    }
    case kFillMaskRect:
      p->eventMaskFillRect(flow, idx, p0, p1, uint8_t(r.u32(2)), false);
      break;
    case kFillDeleteWithMask:
      p->eventLayerDeleteWithMask(idx, r.u32(2), false, false);
      break;
    case kFillPolygonOld:
    case kFillPolygon:
    case kFillMaskPolygon: {
      const size_t off = c == kFillPolygonOld ? 4 : 6;
      std::vector<TPointF> pts(r.u16(2));
      for (size_t i = 0; i < pts.size(); ++i) pts[i] = TPointF{r.f32(off + 8 * i), r.f32(off + 8 * i + 4)};
      const bool aa = c == kFillPolygonOld || r.u8(4) != 0, fixed = c != kFillPolygonOld && r.u8(5) != 0;
      if (c == kFillMaskPolygon)
        p->eventMaskFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
      else
        p->eventFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
      break;
    }
    // The recorder writes the options as add type, anti-aliasing, limit, target.
    case kFillFlood:
    case kFillEraseFlood:
      p->eventFloodFill(flow, idx, TPoint{r.i32(2), r.i32(6)}, r.u8(11) != 0, c == kFillEraseFlood, false,
                        r.u8(13), r.u8(12));
      break;
    default: {
      const uint8_t mat = r.u8(10);
      if (mat > matAnd) return bad(r, "no such add type");
      p->eventMagicWand2(flow, idx, TPoint{r.i32(2), r.i32(6)}, eMaskAddType(mat), r.u8(11) != 0, false,
                         r.u8(13), r.u8(12));
    }
  }
  return true;
}

bool CEventPlayer::playSelect(const TRec& r) {
  const uint8_t c = r.head.code;
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const int32_t idx = r.u16(0), midx = r.u16(2);
  auto addType = [&](uint32_t v, eMaskAddType& mat) {
    if (v > matAnd) return false;
    mat = eMaskAddType(v);
    return true;
  };
  eMaskAddType mat = matNew;
  // Checks first: nothing runs for a damaged packet.
  switch (c) {
    case kSelRect:
    case kSelEllipse:
    case kSelEllipse2:
    case kSelEllipseAA:
      if (!finiteFloats(r, 6, 4)) return bad(r, "point not finite");
      if (!addType(r.u8(4), mat)) return bad(r, "no such add type");
      break;
    case kSelPolygonOld:
    case kSelPolygon: {
      const size_t off = c == kSelPolygonOld ? 8 : 10;
      if (!r.has(off, 8 * size_t(r.u16(6)))) return shortRead(r);
      if (!finiteFloats(r, off, r.u16(6) * 2u)) return bad(r, "point not finite");
      if (!addType(r.u8(4), mat)) return bad(r, "no such add type");
      break;
    }
    case kSelBind:
    case kSelFromLayer:
    case kSelFromLayerMask:
      if (!addType(c == kSelFromLayerMask ? r.u8(8) : r.u32(8), mat)) return bad(r, "no such add type");
      break;
    case kSelNameOld:
    case kSelName:
      if (c == kSelName && r.u16(2) % 2) return bad(r, "odd UTF-16 name");
      if (!r.has(4, r.u16(2))) return shortRead(r);
      break;
    case kSelFreeTransform:
      return playFreeTransformOld(r, c);
    case kSelFreeTransformEx:
      return playFreeTransformEx(r);
    case kSelFromLayerset:
      if (!addType(r.u32(8), mat)) return bad(r, "no such add type");
      break;
    case kSelFromLayerset2:
      if (r.u32(4) > 1) return true;  // neither form: nothing, as recorded
      break;
    case kSelSplitLayer:
    case kSelSplitLayer2:
    case kSelInflate:
    case kSelInsert:
    case kSelDelete:
    case kSelRemove:
    case kSelInvert:
    case kSelDuplicate:
    case kSelActivate:
    case kSelCutOutside:
    case kSelAll:
    case kSelFromLayerAlpha:
    case kSelMove:
    case kSelMoveActive:
    case kSelVisible:
    case kSelEnable:
    case kSelExpand:
    case kSelContract:
      break;
    default:
      return unknown(r);
  }
  playUpdt.add(updtAnts);
  playUpdt.add(updtSelectWin);
  const TPointF p0{r.f32(6), r.f32(10)}, p1{r.f32(14), r.f32(18)};
  // Only the names' packets carry their command's result; the rest succeed once read.
  switch (c) {
    case kSelInsert:
      p->eventSelectInsert(flow, idx, midx, false);
      break;
    case kSelDelete:
      p->eventSelectDelete(flow, idx, false);
      break;
    case kSelRemove:
      if (p->getActiveMaskIndex() != midx) p->eventSelectActivate(flow, idx, midx, false);
      p->eventSelectRemove(flow, idx, midx, false);
      break;
    case kSelInvert:
      p->eventSelectInvert(flow, idx, false);
      break;
    case kSelDuplicate:
      p->eventSelectDuplicate(flow, idx, midx, false);
      break;
    case kSelActivate:
      p->eventSelectActivate(flow, idx, midx, false);
      break;
    case kSelCutOutside:
      p->eventSelectCutOutside(flow, idx, midx, false);
      break;
    case kSelAll:
      p->eventSelectAll(flow, idx, false);
      break;
    case kSelFromLayerAlpha:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtLayerWin);
      p->eventSelectCopyLayerAlphaChannel(flow, idx, midx, false);
      break;
    case kSelMove:
      p->eventSelectMove(flow, idx, r.i32(4), midx, false);
      break;
    case kSelMoveActive:
      p->eventMoveActiveMask(TPoint{r.i32(4), r.i32(8)}, false);
      break;
    case kSelBind:
      p->eventSelectBind(flow, idx, r.i32(4), midx, mat, false);
      break;
    case kSelInflate:
      if (r.u32(8))
        p->eventSelectInflate2(flow, idx, midx, r.u8(4) != 0, false);
      else
        p->eventSelectInflate(flow, idx, midx, r.u8(4) != 0, false);
      break;
    case kSelSplitLayer:
    case kSelSplitLayer2:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtLayerWin);
      p->eventSelectSplitLayer(flow, idx, midx, c == kSelSplitLayer ? 0 : r.u16(4),
                               c == kSelSplitLayer2 && r.u16(6) != 0, false);
      break;
    case kSelFromLayerset:
      p->eventSelectFromLayerBefore5507(flow, idx, midx, r.u8(4), mat, false);
      break;
    case kSelFromLayerset2:
      if (r.u32(4))
        p->eventSelectFromLayerset(flow, idx, midx, false);
      else
        p->eventSelectFromLayersetBefore5504(flow, idx, midx, false);
      break;
    // The recorder packs the mask state as enabled << 16 | visible.
    case kSelVisible:
      p->eventMaskVisible(r.u16(8) != 0, false);
      break;
    case kSelEnable:
      p->eventMaskEnable(r.u16(10) != 0, false);
      break;
    case kSelFromLayer:
      p->eventSelectFromLayer(flow, idx, midx, r.u8(4), mat, false);
      break;
    case kSelExpand:
      p->eventSelectExpand(midx, r.u16(4), r.u16(6), false);
      break;
    case kSelContract:
      p->eventSelectContract(midx, r.u16(4), r.u16(6), false);
      break;
    case kSelFromLayerMask:
      p->eventSelectFromLayerMask(idx, midx, mat, false);
      break;
    case kSelRect:
      p->eventSelectRect(flow, idx, p0, p1, mat, false);
      break;
    case kSelEllipse:
    case kSelEllipse2:
    case kSelEllipseAA:
      p->eventSelectEllipse(flow, idx, c == kSelEllipse && appVersion() <= 305 ? 0 : 1, p0, p1, mat,
                            c != kSelEllipseAA || r.u8(22), false);
      break;
    case kSelPolygonOld:
    case kSelPolygon: {
      const size_t off = c == kSelPolygonOld ? 8 : 10;
      std::vector<TPointF> pts(r.u16(6));
      for (size_t i = 0; i < pts.size(); ++i) pts[i] = TPointF{r.f32(off + 8 * i), r.f32(off + 8 * i + 4)};
      return result(p->eventSelectPolygon(flow, idx, pts.data(), int32_t(pts.size()), mat,
                                          c == kSelPolygonOld || r.u8(8), false),
                    r, "eventSelectPolygon");
    }
    default: {  // 12, 15: the name of a mask of the active layer
      const uint16_t n = r.u16(2);
      const std::string name = r.text(4, n, c == kSelName);
      return result(p->eventSelectName(flow, p->ActiveLayer(), r.u16(0), name, false), r, "eventSelectName");
    }
  }
  return true;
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
  const int32_t idx = r.u16(0);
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

namespace {

// The recorded channel goes into the flow alpha at its rectangle, as much as lies on it;
// the rest of the alpha is cleared.
void channelToFlowAlpha(TChannel& alpha, const SPlayGray& ch, int64_t x0, int64_t y0) {
  alpha.PixelFill(0);
  const int32_t w = ch.width, h = ch.height;
  for (int32_t y = 0; y < h; ++y) {
    const int64_t dy = y0 + y;
    if (dy < 0 || dy >= alpha.height()) continue;
    const int64_t from = std::max<int64_t>(0, -x0), to = std::min<int64_t>(w, alpha.width() - x0);
    if (to > from)
      std::memcpy(alpha.byteAt(int32_t(x0 + from), int32_t(dy)), ch.pixels.data() + size_t(y) * size_t(w) + from,
                  size_t(to - from));
  }
}

}  // namespace

// The pen's pixel routines for the active layer's transparency lock, the document's
// paint level and its edit mode, as the recorded channel is painted with them.
void CEventPlayer::preparePenPixelPut() {
  TPaper* p = paper();
  const CLayerData* ld = p->getLayerData(p->ActiveLayer());
  preparePixelPut(playStroke ? playStroke->pixelPutSwitches() : SPixelPutSwitches{}, ld && ld->MaskProtected(),
                  uint8_t(p->getActPaintLevel()), uint8_t(p->EditMode()));
}

bool CEventPlayer::playChannel(const TRec& r) {
  const uint8_t c = r.head.code;
  size_t rectOff, dataOff;
  uint32_t raw, packed, padded;
  if (c == kChanSeed || c == kChanWand || c == kChanSeed2 || c == kChanText || c == kChanTextMask ||
      c == kChanColorRange) {
    rectOff = 26;
    padded = r.u32(42);
    raw = r.u32(46);
    packed = r.u32(50);
    dataOff = 54;
  } else if (c == kChanSeedEx || c == kChanWandEx || c == kChanSeedEx2) {
    rectOff = 44;
    padded = r.u32(60);
    raw = r.u32(64);
    packed = r.u32(68);
    dataOff = 72;
  } else if (c == kChanPaste) {
    rectOff = 2;
    raw = r.u32(30);
    packed = r.u32(34);
    padded = r.u32(38);
    dataOff = 50 + size_t(r.u16(28));
    if (r.u16(28) % 2) return bad(r, "odd UTF-16 title");
  } else {
    return unknown(r);
  }
  // The recorder always writes the range in front; without it there is nothing to select by.
  if (c == kChanColorRange && !hasColorRange) return bad(r, "colour range without its record");
  if (packed > padded) return bad(r, "channel lengths");
  const int32_t w = r.i32(rectOff + 8), h = r.i32(rectOff + 12);
  if (!sizeOk(w, h) || uint64_t(raw) != uint64_t(w) * uint64_t(h)) return bad(r, "channel size");
  SPlayGray ch;
  if (!decodeGray(r, dataOff, packed, raw, w, h, ch)) return false;
  switch (c) {
    case kChanSeed:
    case kChanWand:
    case kChanSeedEx:
    case kChanWandEx:
    case kChanSeed2:
    case kChanSeedEx2: {
      // The recorded area is the whole channel the wand or seed fill made: the image is
      // its non-zero part.
      const bool ex = c == kChanSeedEx || c == kChanWandEx || c == kChanSeedEx2,
                 wand = c == kChanWand || c == kChanWandEx;
      const uint8_t mat = r.u8(ex ? 37 : 21);
      if (wand && mat > matAnd) return bad(r, "no such add type");
      TPaper* p = paper();
      const int32_t idx = r.u16(0);
      if (!layerAt(idx)) return bad(r, "no such layer");
      TFlowImage* flow = p->FlowImage();
      const bool anti = r.u8(ex ? 38 : 22) != 0;
      if (c == kChanSeed || c == kChanSeed2) {
        // The first seed-fill form finds its area in the flow alpha of the layer it fills
        // and paints it with the pen's routines for that layer's transparency lock; the
        // recorded layer size plays no part.
        playUpdt.add(updtRefresh);
        playUpdt.add(updtPreview);
        p->SetFlow(flow, idx, false);
        TChannel* alpha = flow ? flow->Alpha() : nullptr;
        if (!alpha || !alpha->isEnable()) return refused(r, "eventSeedFillOld");
        preparePenPixelPut();
        channelToFlowAlpha(*alpha, ch, r.i32(rectOff), r.i32(rectOff + 4));
        return result(p->eventSeedFillOld(flow, idx, TPoint{r.i32(12), r.i32(16)}, anti, c == kChanSeed2, false), r,
                      "eventSeedFillOld");
      }
      const int32_t aw = r.i32(4), ah = r.i32(8);
      if (!sizeOk(aw, ah)) return bad(r, "area size");
      TChannel area(aw, ah);
      if (!area.isEnable()) return bad(r, "out of memory");
      area.PixelFill(0);
      const int64_t x0 = r.i32(rectOff), y0 = r.i32(rectOff + 4);
      for (int32_t y = 0; y < h; ++y) {
        const int64_t dy = y0 + y;
        if (dy < 0 || dy >= ah) continue;
        const int64_t from = std::max<int64_t>(0, -x0), to = std::min<int64_t>(w, aw - x0);
        if (to > from)
          std::memcpy(area.byteAt(int32_t(x0 + from), int32_t(dy)), ch.pixels.data() + size_t(y) * size_t(w) + from,
                      size_t(to - from));
      }
      if (!wand) {
        playUpdt.add(updtRefresh);
        playUpdt.add(updtPreview);
        return result(
            p->eventSeedFillEx(flow, idx, TPoint{r.i32(20), r.i32(24)}, TPoint{r.i32(12), r.i32(16)},
                               sSize{aw, ah}, area, anti, c == kChanSeedEx2, false),
            r, "eventSeedFillEx");
      }
      playUpdt.add(updtAnts);
      return ex ? result(p->eventMagicWandEx(flow, idx, TPoint{r.i32(20), r.i32(24)}, TPoint{r.i32(12), r.i32(16)},
                                             area, eMaskAddType(mat), anti, false),
                         r, "eventMagicWandEx")
                : result(p->eventMagicWandOld(flow, idx, TPoint{r.i32(12), r.i32(16)}, area, eMaskAddType(mat), anti,
                                              false),
                         r, "eventMagicWandOld");
    }
    case kChanText: {
      // The text's coverage arrives in the flow alpha of the recorded layer; the pen paints
      // it into the active layer.
      TPaper* p = paper();
      TFlowImage* flow = p->FlowImage();
      if (!layerAt(r.u16(0))) return bad(r, "no such layer");
      p->SetFlow(flow, r.u16(0), false);
      TChannel* alpha = flow ? flow->Alpha() : nullptr;
      if (!alpha || !alpha->isEnable()) return refused(r, "eventDrawTextOld");
      channelToFlowAlpha(*alpha, ch, r.i32(rectOff), r.i32(rectOff + 4));
      const int32_t act = p->ActiveLayer();
      preparePenPixelPut();
      if (playStroke) playStroke->SetDrawLayer(act);
      playUpdt.add(updtRefresh);
      return result(p->eventDrawTextOld(act, playStroke.get(), sBox{r.i32(rectOff), r.i32(rectOff + 4), w, h}, false),
                    r, "eventDrawTextOld");
    }
    case kChanTextMask: {
      // The text's shape arrives in the flow alpha of the recorded layer; the document's
      // text selection turns it into the selection for the layer the pen draws on, the
      // active one.
      if (r.u8(21) > matAnd) return bad(r, "no such add type");
      TPaper* p = paper();
      TFlowImage* flow = p->FlowImage();
      const int32_t recorded = r.u16(0), act = p->ActiveLayer();
      if (!layerAt(recorded) || !layerAt(act)) return bad(r, "no such layer");
      p->SetFlow(flow, recorded, false);
      TChannel* alpha = flow ? flow->Alpha() : nullptr;
      if (!alpha || !alpha->isEnable()) return refused(r, "eventSelectText");
      channelToFlowAlpha(*alpha, ch, r.i32(rectOff), r.i32(rectOff + 4));
      if (playStroke) playStroke->SetDrawLayer(act);
      playUpdt.add(updtAnts);
      return result(p->eventSelectText(flow, act, eMaskAddType(r.u8(21)), false), r, "eventSelectText");
    }
    case kChanColorRange: {
      // The recorded channel is the selection the colours made; it goes in as it was.
      std::vector<uint8_t> block;
      block.swap(playColorRange);
      hasColorRange = false;
      if (block.size() < sizeof(SColorMask)) return bad(r, "colour-range record");
      SColorMask param;
      std::memcpy(&param, block.data(), sizeof param);
      if (param.cnt < 0 || param.cnt > kMaxPicCol || block.size() < sizeof param + size_t(param.cnt) * 8)
        return bad(r, "colour count");
      std::vector<SPicCol> cols(size_t(param.cnt));
      if (param.cnt > 0) std::memcpy(cols.data(), block.data() + sizeof param, cols.size() * sizeof(SPicCol));
      const int32_t aw = r.i32(4), ah = r.i32(8);
      if (!sizeOk(aw, ah)) return bad(r, "area size");
      TChannel area(aw, ah);
      if (!area.isEnable()) return bad(r, "out of memory");
      channelToFlowAlpha(area, ch, r.i32(rectOff), r.i32(rectOff + 4));
      const int32_t idx = r.u16(0);
      if (!param.isVRAM && !layerAt(idx)) return bad(r, "no such layer");
      playUpdt.add(updtAnts);
      playUpdt.add(updtSelectWin);
      return result(paper()->applyColorRangeSelection(area, idx, r.u16(2), cols, param, false, false), r,
                    "applyColorRangeSelection");
    }
    case kChanPaste: {
      // The channel holds the pasted mask's non-zero part; where that part lay in the
      // mask moves the view position so the selection covers the same paper.
      TChannel mask(w, h);
      if (!mask.isEnable()) return bad(r, "out of memory");
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(mask.byteAt(0, y), ch.pixels.data() + size_t(y) * size_t(w), size_t(w));
      const int64_t vx = int64_t(r.i32(20)) - r.i32(rectOff), vy = int64_t(r.i32(24)) - r.i32(rectOff + 4);
      if (vx < INT32_MIN || vx > INT32_MAX || vy < INT32_MIN || vy > INT32_MAX) return bad(r, "view position");
      preparePenPixelPut();
      playUpdt.add(updtAnts);
      playUpdt.add(updtSelectWin);
      return result(paper()->eventPasteMask(r.u16(0), &mask, TPoint{int32_t(vx), int32_t(vy)},
                                            r.text(50, r.u16(28), true), false),
                    r, "eventPasteMask");
    }
    default:
      return unknown(r);
  }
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

sRect recordRect(const CEventPlayer::TRec& r) {
  return sRect{r.i32(0), r.i32(4), r.i32(8), r.i32(12)};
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
      const size_t n = r.u16(16);
      if (n % 2) return bad(r, "odd UTF-16 name");
      if (!r.has(22, n)) return shortRead(r);
      const std::u16string name = wideName(r, 22, n);
      const sRect R = recordRect(r);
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
      p->eventRulerDuplicate(r.u16(0), false);
      return true;
    case kRulerRemove:
      list();
      image();
      p->eventRulerRemove(r.u16(0), false);
      return true;
    case kRulerMove:
      list();
      p->eventRulerMove(r.u16(2), r.u16(0), false);
      return true;
    case kRulerActivate:
      list();
      image();
      p->eventRulerActivate(r.u16(0), r.u8(5) != 0, false);
      return true;
    case kRulerName: {
      const size_t n = r.u16(0);
      if (n % 2) return bad(r, "odd UTF-16 name");
      if (!r.has(2, n)) return shortRead(r);
      list();
      p->eventRulerChangeName(attrIdx, wideName(r, 2, n), false);
      return true;
    }
    case kRulerDens:
      list();
      image();
      p->eventRulerChangeDens(r.u16(0), uint8_t(r.u16(2)), false);
      return true;
    case kRulerVisible:
      list();
      image();
      p->eventRulerVisible(r.u16(0), r.u8(5) != 0, false);
      return true;
    case kRulerPaste: {
      if (r.u16(0) % 2) return bad(r, "odd UTF-16 name");
      static const uint32_t need[7] = {0, 248, 248, 248, 14, 14, 60};
      if (kind < 1 || kind > 6) return true;  // nothing pasted, as recorded
      // A data part shorter than its kind's record is damage, not a smaller ruler.
      if (r.u16(2) < need[kind]) return bad(r, "ruler data shorter than its kind");
      const size_t n = r.u16(0);
      if (!r.has(8, n + need[kind])) return shortRead(r);
      std::unique_ptr<TRulerData> d = makeRulerFromTypeData(kind, r.at(8 + n), need[kind]);
      if (!d) return bad(r, "ruler data its kind refuses");
      d->setTitle(wideName(r, 8, n));
      d->setRulerType(kind);
      d->setDens(attrDens);
      d->setVisible(rulerAttr.visible != 0);
      list();
      image();
      return result(p->eventPasteNewRuler(attrIdx, std::move(d), false), r, "eventPasteNewRuler");
    }
    case kRulerPersMove:
      if (!finiteFloats(r, 4, 2)) return bad(r, "point not finite");
      image();
      p->eventPersMove(attrIdx, r.u16(2), r.u16(0), TPointF{r.f32(4), r.f32(8)}, false);
      return true;
    case kRulerPersFloor:
      if (!finiteFloats(r, 2, 8)) return bad(r, "point not finite");
      image();
      p->eventPersMoveFloor(attrIdx, r.u16(0), TPointF{r.f32(2), r.f32(6)}, TPointF{r.f32(10), r.f32(14)},
                            TPointF{r.f32(18), r.f32(22)}, TPointF{r.f32(26), r.f32(30)}, false);
      return true;
    case kRulerPersRotate: {
      if (!std::isfinite(r.f32(2))) return bad(r, "angle not finite");
      TRulerData* d = p->getRulerData(attrIdx);
      if (!d) return bad(r, "no such ruler");
      image();
      p->eventPersRot(attrIdx, d, r.f32(2), false);
      return true;
    }
    case kRulerPersOption: {
      if (kind < 1 || kind > 3) return bad(r, "perspective options for another ruler kind");
      image();
      auto* d = dynamic_cast<TPerspectiveData*>(p->getRulerData(attrIdx));
      if (!d) return true;  // as for the other edits: a ruler that is not there changes nothing
      d->prepareMovePoint();
      d->FTmpEyeLevel.color = r.u32(0);
      d->FTmpEyeLevel.visible = r.u8(28) != 0;
      for (size_t i = 0; i < size_t(kind) && i < d->FTmpVanishings.size(); ++i) {
        SVanishingPoint& v = d->FTmpVanishings[i];
        v.persLine1.color = v.persLine2.color = r.u32(4 + 4 * i);
        v.persLine1.visible = v.persLine2.visible = r.u8(29 + i) != 0;
      }
      SPersGridData& g = d->FTmpGridPoint;
      g.floorColor = r.u32(16);
      g.wall1Color = r.u32(20);
      g.wall2Color = r.u32(24);
      g.floorVisible = r.u8(32) != 0;
      g.wall1Visible = r.u8(33) != 0;
      g.wall2Visible = r.u8(34) != 0;
      p->eventRulerChangeOption(attrIdx, d, false);
      return true;
    }
    case kRulerParallelEdit:
      if (!std::isfinite(r.f32(0))) return bad(r, "angle not finite");
      image();
      p->eventParallelRulerEdit(attrIdx, r.f32(0), false);
      return true;
    case kRulerParallelOption:
      image();
      p->eventParallelChangeOption(attrIdx, r.u32(0), uint8_t(r.u16(4)), r.u16(6), false);
      return true;
    case kRulerRadiantMove:
      if (!finiteFloats(r, 0, 2)) return bad(r, "point not finite");
      image();
      p->eventRadiantRulerMove(attrIdx, TPointF{r.f32(0), r.f32(4)}, false);
      return true;
    case kRulerRadiantOption:
      image();
      p->eventRadiantChangeOption(attrIdx, r.u32(0), uint8_t(r.u16(4)), r.u16(6), false);
      return true;
    case kRulerParallelSnap:
      image();
      p->eventParallelChangeSnapWay(attrIdx, r.u8(0), false);
      return true;
    case kRulerCircleMove:
      if (!finiteFloats(r, 2, 2)) return bad(r, "size not finite");
      image();
      p->eventCircleRulerEditMove(attrIdx, uint8_t(r.u16(0)), sFSize{r.f32(2), r.f32(6)}, false);
      return true;
    case kRulerCircleEdit:
      if (!finiteFloats(r, 0, 3)) return bad(r, "size not finite");
      image();
      p->eventCircleRulerEditOpt(attrIdx, sFSize{r.f32(4), r.f32(8)}, r.f32(0), false);
      return true;
    case kRulerCircleOption:
      if (!finiteFloats(r, 4, 2)) return bad(r, "size not finite");
      image();
      p->eventCircleRulerChangeOption(attrIdx, r.u32(0), uint8_t(r.u32(0) >> 24), sFSize{r.f32(4), r.f32(8)},
                                      false);
      return true;
    default:
      return unknown(r);
  }
}

}  // namespace zv
