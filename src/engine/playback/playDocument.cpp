// Document commands (group 2) and layer commands (group 4): the record is checked,
// then the document command runs with recording and undo off. A command the document
// does not have yet goes through notAvailable with the name of the command it needs.
#include <cmath>
#include <cstring>

#include "brush/Pattern.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "files/FileText.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// A list packet of group 4: its head, then head.count layer indexes from entry `from` on.
// False when the record is shorter than its head says.
template <typename Head>
bool readLayerList(const CEventPlayer::TRec& r, Head& head, std::vector<int32_t>& list, size_t from = 0) {
  if (!r.has(0, sizeof head)) return false;
  std::memcpy(&head, r.at(0), sizeof head);
  if (!r.has(sizeof head, 2 * size_t(head.count))) return false;
  for (size_t i = from; i < head.count; ++i) list.push_back(r.u16(sizeof head + 2 * i));
  return true;
}

}  // namespace

// The new document's default rulers, as the window's new-paper step makes them after
// the creation that recordings from those versions on carry.
bool CEventPlayer::applyDefaultRulers(uint16_t version) {
  m_defaultRulerVersion = version;
  paper()->setInitialtRuler(version);
  playUpdt.add(updtRulerWin);
  playUpdt.add(updtRulerImage);
  return true;
}

bool CEventPlayer::playDocument(const TRec& r) {
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const uint8_t c = r.head.code;
  auto refresh = [this] {
    playUpdt.add(updtRefresh);
    playUpdt.add(updtPreview);
    playUpdt.add(updtCaption);
  };
  auto sized = [&] {
    refresh();
    playUpdt.add(updtRulerImage);
    playUpdt.add(updtSize);
  };
  static const udCmdName vis[4] = {udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisRot180, udcnCmdVisNot};
  switch (c) {
    case kDocCreate:
    case kDocCreateEx: {
      const int32_t pw = r.i32(0), ph = r.i32(4), lw = r.i32(8), lh = r.i32(12);
      if (!sizeOk(pw, ph) || !sizeOk(lw, lh)) return bad(r, "canvas size");
      const int32_t dpi = c == kDocCreateEx ? r.i32(16) : 0;
      const bool ctp = c == kDocCreateEx && r.u8(20) == 0, ltp = c != kDocCreateEx || r.u8(21) == 0;
      if (p->eventEditCreate("", flow, pw, ph, lw, lh, dpi, ctp, ltp) != 0)
        return refused(r, "eventEditCreate");
      // Compared as one number, so that 6.x with a small minor gets them too.
      const int32_t v = int32_t(appStat.verMajor) * 1000 + appStat.verMinor;
      if (c == kDocCreateEx && evEnbStat.has(enbAppStat) && v >= 5405) return applyDefaultRulers(r.u16(22));
      return true;
    }
    case kDocColor:
      p->EventEditPC(r.u32(0), false);
      return true;
    case kDocResizeOld:
    case kDocResize: {
      const int32_t w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "canvas size");
      sized();
      return c == kDocResizeOld
                 ? result(p->eventEditResize(flow, w, h, r.u8(0), r.u8(1), false), r, "eventEditResize")
                 : result(p->eventEditResize2(flow, w, h, r.u8(0), r.u8(1), false), r, "eventEditResize2");
    }
    case kDocResolutionOld:
    case kDocResolutionHQ:
    case kDocResolutionHQ2:
    case kDocResolutionHQ3:
    case kDocResolutionHQ3b: {
      const int32_t ver = r.u16(0), w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "canvas size");
      sized();
      if (c == kDocResolutionOld)
        return result(p->eventEditResolutionOld(flow, w, h, ver, false), r, "eventEditResolutionOld");
      if (c == kDocResolutionHQ)
        return result(p->eventEditResolutionHQ(flow, w, h, ver, false), r, "eventEditResolutionHQ");
      if (c == kDocResolutionHQ2)
        return result(p->eventEditResolutionHQ2(flow, w, h, ver, false), r, "eventEditResolutionHQ2");
      return result(p->eventEditResolutionHQ3(flow, w, h, ver, c == kDocResolutionHQ3b, false), r,
                    "eventEditResolutionHQ3");
    }
    case kDocCrop:
    case kDocCropOld:
    case kDocCropEx: {
      const size_t bo = c == kDocCrop ? 2 : 4;
      const sBox box{r.i32(bo), r.i32(bo + 4), r.i32(bo + 8), r.i32(bo + 12)};
      if (!sizeOk(box.w, box.h)) return bad(r, "crop size");
      const int32_t ver = c == kDocCrop ? 0 : r.u16(2);
      refresh();
      playUpdt.add(updtSize);
      if (c == kDocCropEx) {
        playUpdt.add(updtRulerImage);
        return result(p->eventEditCrop2(flow, r.u16(0), box, false, ver), r, "eventEditCrop2");
      }
      return result(p->eventEditCrop(flow, r.u16(0), box, false, ver), r, "eventEditCrop");
    }
    case kDocRotate90:
    case kDocRotate270:
      sized();
      return result(p->EventEditRotate(flow, c == kDocRotate90, false), r, "EventEditRotate");
    case kDocRotate90WithRuler:
    case kDocRotate270WithRuler:
      sized();
      return result(p->EventEditRotateWithRuler(flow, c == kDocRotate90WithRuler, false), r,
                    "EventEditRotateWithRuler");
    case kDocRotate90All:
    case kDocRotate270All:
      sized();
      return result(p->EventEditRotateAll(flow, c == kDocRotate90All, false), r, "EventEditRotateAll");
    case kDocVisFlipH:
    case kDocVisFlipV:
    case kDocVisRotate180:
    case kDocVisInvert:
      refresh();
      return result(p->eventVisLayerCmd(flow, vis[c - kDocVisFlipH], false), r, "eventVisLayerCmd");
    case kDocAllFlipH:
    case kDocAllFlipV:
    case kDocAllRotate180:
    case kDocAllInvert:
      refresh();
      return result(p->eventAllLayerCmd(flow, vis[c - kDocAllFlipH], false), r, "eventAllLayerCmd");
    case kDocAllFlipHWithRuler:
    case kDocAllFlipVWithRuler:
    case kDocAllRotate180WithRuler: {
      static const udCmdName cn[3] = {udcnCmdVisFlipLRWithRuler, udcnCmdVisFlipTBWithRuler,
                                      udcnCmdVisRot180WithRuler};
      refresh();
      return result(p->eventAllLayerCmd(flow, cn[c - kDocAllFlipHWithRuler], false), r, "eventAllLayerCmd");
    }
    case kDocFlipHAll:
    case kDocFlipVAll:
    case kDocRotate180All: {
      static const udCmdName cn[3] = {udcnCmdFlipLRAll, udcnCmdFlipTBAll, udcnCmdRot180All};
      refresh();
      return result(p->eventAllLayerCmd(flow, cn[c - kDocFlipHAll], false), r, "eventAllLayerCmd");
    }
    case kDocBindAll:
      refresh();
      return result(p->eventBindLayerAll(flow, 0, 0, false), r, "eventBindLayerAll");
    case kDocBindAllEx:
      refresh();
      return result(p->eventBindLayerAll(flow, r.u8(4), r.u8(5), false), r, "eventBindLayerAll");
    case kDocMergeVisible:
      refresh();
      return result(p->eventAllVisibleLayerMerge(flow, r.u16(2) != 0, r.u32(4), false), r,
                    "eventAllVisibleLayerMerge");
    case kDocLayerVisAll:
      refresh();
      return result(p->eventLayerVisAll(r.u16(0), r.u16(2) != 0, false), r, "eventLayerVisAll");
    case kDocLayerVisOnly:
      refresh();
      return result(p->eventLayerVisOnly(r.u16(0), false), r, "eventLayerVisOnly");
    case kDocLayerVisFlip:
      refresh();
      p->eventLayerVisFlip(r.u16(0), false);  // nothing to flip is no failure
      return true;
    case kDocLayerVisOnlyEx:
      refresh();
      return result(p->eventLayerVisOnlyEx(r.u16(0), false), r, "eventLayerVisOnlyEx");
    case kDocBegin:
      mapToneObj.clear();
      mapPenShapeObj.clear();
      playPenShapeList.clear();
      playPenShapeImg = -1;
      playToneList.clear();
      curTone = -1;
      syncPlayTones();
      return true;
    case kDocEnd:
      evEnbStat.add(enbPlayEnding);
      return true;
    default:
      return unknown(r);
  }
}

// ---- layer commands ------------------------------------------------------------------------------

void CEventPlayer::activateTargetLayer() {
  TPaper* p = paper();
  if (p->ActiveLayer() != trgtObj.layer) p->EventLayerActive(p->FlowImage(), trgtObj.layer, emLayerImage);
}

// Layer attributes: each item that differs from the layer is applied, in a fixed order.
bool CEventPlayer::layerAttributes(const TRec& r, bool extended) {
  TPaper* p = paper();
  const int32_t idx = r.u16(0);
  CLayerData* ld = layerAt(idx);
  if (!ld) return bad(r, "no such layer");
  const uint8_t mode = r.u8(2), opacity = r.u8(3);
  const uint16_t f = r.u16(4);
  playUpdt.add(updtRefresh);
  if (mode >= LM_COUNT) return bad(r, "no such blend mode");
  // A layer's kind decides how the list pairs its sets; a record cannot change it.
  if (extended && r.u8(7) != uint8_t(ld->layerType())) return bad(r, "layer type differs");
  if (mode != uint8_t(ld->GetMode())) p->EventLayerMode(idx, TLayerMode(mode), false);
  if (opacity != ld->Opacity()) p->EventLayerTrans(idx, opacity, false);
  if (((f & 1) != 0) != ld->Visible()) p->EventLayerVisible(idx, (f & 1) != 0, false);
  if (((f & 4) != 0) != ld->isClipped()) p->eventLayerClipping(idx, false);
  if (((f & 2) != 0) != ld->MaskProtected()) p->eventLayerMaskProtected(idx, (f & 2) != 0, false);
  if (extended) {
    if (r.head.code == kLayerDither && ((f & 16) != 0) != ld->undoDitherEnable())
      p->eventLayerDither(idx, (f & 16) != 0, r.u8(6), false);
    if (r.head.code == kLayerDither) ld->setDitherState(r.u32(8));
  }
  return true;
}

bool CEventPlayer::playToneAfterLayerProperty(const TRec& r, std::shared_ptr<const CPat8>& pattern) {
  uint8_t h[2];
  if (readData(playTopPos, h, 2) != 2) return shortRead(r);
  if (h[0] != kGroupStatus || h[1] != 38) return bad(r, "layer property without its pattern");
  playTopPos += 2;
  TRec t;
  t.head = {h[0], h[1]};
  SPlayTone tone;
  if (!readRecord(t.head, t) || !playToneImage(t, true, &tone)) return false;
  // Built as the pens' list builds its tones, then copied out of that list.
  CToneMngr list;
  BuildPlayToneList(list, &tone);
  const CPat8* built = list.getPattern(0);
  if (!built) return bad(r, "layer pattern cannot be built");
  pattern = ClonePattern(*built);
  return true;
}

bool CEventPlayer::playLayer(const TRec& r) {
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const uint8_t c = r.head.code;
  const int32_t idx = r.u16(0);
  auto utf16Even = [&](size_t lenOff) { return r.u16(lenOff) % 2 == 0; };
  // The commands built so far act on a layer the recording must have made first.
  const bool onLayer = c == kLayerClear || (c >= kLayerFlipH && c <= kLayerScale2) ||
                       (c >= kLayerSelFlipH && c <= kLayerSelInvert);
  if (onLayer && !layerAt(idx)) return bad(r, "no such layer");
  switch (c) {
    case kLayerNew:
    case kLayerNewFast:
    case kLayerNewEx:
    case kLayerNewExW:
    case kLayerNewFastEx: {
      const int32_t w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "layer size");
      if (c != kLayerNew && c != kLayerNewFast && c != kLayerNewEx && !utf16Even(40))
        return bad(r, "odd UTF-16 caption");
      const bool shortForm = c == kLayerNew || c == kLayerNewFast;
      const TLayerMode lm = TLayerMode(r.u8(shortForm ? 10 : 18));
      if (lm >= LM_COUNT) return bad(r, "no such blend mode");
      const uint8_t trans = r.u8(shortForm ? 11 : 19);
      const uint16_t f = r.u16(shortForm ? 12 : 20);
      std::string caption;
      if (!shortForm) {
        if (!r.has(42, r.u16(40))) return shortRead(r);
        caption = r.text(42, r.u16(40), c != kLayerNewEx);
      }
      activateTargetLayer();
      const int32_t at = r.u16(0);
      const uint32_t col = r.u32(22);
      bool ok;
      switch (c) {
        case kLayerNew:
          ok = p->eventLayerAdd(flow, at, w, h, lm, trans, f & 1, false);
          break;
        case kLayerNewFast:
          ok = p->eventLayerAddFast(flow, at, w, h, lm, trans, f & 1, false);
          break;
        case kLayerNewFastEx:
          ok = p->eventLayerAddFastEx(flow, at, w, h, lm, trans, col, caption, f & 1, false);
          break;
        default:
          ok = p->eventLayerAddEx(flow, at, w, h, lm, trans, col, caption, f & 1, false);
      }
      if (!ok) return refused(r, "eventLayerAdd");
      // The transparency lock the new layer was made with.
      if (playStroke) playStroke->switchMaskProtection((f & 2) != 0, false);
      if (CLayerData* ld = p->getActiveLayerData()) ld->setMaskProtected((f & 2) != 0);
      playUpdt.add(updtLayerWin);
      return true;
    }
    case kLayerClear:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerClear(flow, idx, false), r, "EventLayerClear");
    case kLayerFlipH:
    case kLayerFlipV:
    case kLayerRotate180:
    case kLayerInvert: {
      static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
      playUpdt.add(updtRefresh);
      p->eventLayerCmd(flow, idx, cn[c - kLayerFlipH], false);
      return true;
    }
    case kLayerRotate90:
    case kLayerRotate270:
      playUpdt.add(updtRefresh);
      p->eventLayerRotate90(flow, idx, c == kLayerRotate90, false);
      return true;
    case kLayerRotate:
    case kLayerRotate2: {
      const float deg = r.f32(4);
      if (!std::isfinite(deg)) return bad(r, "angle not finite");
      playUpdt.add(updtRefresh);
      c == kLayerRotate ? p->eventLayerRotate(flow, idx, deg, false)
                        : p->eventLayerRotate2(flow, idx, deg, false);
      return true;
    }
    case kLayerScale:
    case kLayerScale2: {
      const int32_t w = r.i32(4), h = r.i32(8);
      if (!sizeOk(w, h)) return bad(r, "layer size");
      playUpdt.add(updtRefresh);
      c == kLayerScale ? p->eventLayerZoom(flow, idx, w, h, false)
                       : p->eventLayerZoom2(flow, idx, w, h, false);
      return true;
    }
    case kLayerSelFlipH:
    case kLayerSelFlipV:
    case kLayerSelRotate180:
    case kLayerSelInvert: {
      static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
      const int32_t midx = r.u16(2) == 0xFFFF ? -1 : r.u16(2);
      playUpdt.add(updtRefresh);
      p->eventLayerCmdEx(flow, idx, midx, cn[c - kLayerSelFlipH], r.u8(4) != 0, false);
      return true;
    }
    case kLayerBlendMode:
    case kLayerOpacity:
    case kLayerVisible:
    case kLayerProtectAlpha:
    case kLayerClippingOn:
    case kLayerClippingOff:
      return layerAttributes(r, false);
    case kLayerDither:
      return layerAttributes(r, true);
    case kLayerDelete:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerDelete(flow, idx, false), r, "EventLayerDelete");
    case kLayerDuplicate:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCopy(flow, idx, false), r, "eventLayerCopy");
    case kLayerInsert:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerInsert(flow, idx, r.u16(2), false), r, "EventLayerInsert");
    case kLayerMergeDown:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerCombLower(flow, idx, false), r, "EventLayerCombLower");
    case kLayerCutOutside:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCutOutside(flow, idx, false), r, "eventLayerCutOutside");
    case kLayerCut:
      playUpdt.add(updtRefresh);
      return result(p->eventEditCutLayer(flow, idx, r.u16(2), false), r, "eventEditCutLayer");
    case kLayerAlphaFill:
      playUpdt.add(updtRefresh);
      p->eventLayerAlphaChannelFill(flow, idx, uint8_t(r.u16(2)), false);
      return true;
    case kLayerAlphaInvert:
      playUpdt.add(updtRefresh);
      p->eventLayerAlphaChannelNega(flow, idx, false);
      return true;
    case kLayerCutOutsideEx:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCutOutsideEx(flow, idx, false), r, "eventLayerCutOutsideEx");
    case kLayerDeleteWithMask:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerDeleteWithMaskEx(idx, false), r, "eventLayerDeleteWithMaskEx");
    case kLayerBindBelow:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelow(flow, idx, r.i32(4), false), r, "eventLayerBindBelow");
    case kLayerBindBelowEx:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelowEx(flow, idx, r.u32(4), false), r, "eventLayerBindBelowEx");
    case kLayerMove:
      playUpdt.add(updtRefresh);
      p->eventLayerMove(flow, idx, r.i32(4), r.i32(8), false);  // a refused move is no failure
      return true;
    // This document's moves write the rebuilding form (kind 1, version 1) themselves when
    // the moved layer no longer covers the paper; the same move call replays it.
    case kLayerMoveEx:
      if (r.u8(2) != 1 || r.u8(3) != 1) return notAvailable(r, "eventLayerMoveEx");
      playUpdt.add(updtRefresh);
      p->eventLayerMove(flow, idx, r.i32(4), r.i32(8), false);
      return true;
    case kLayerMoveMask:
      playUpdt.add(updtRefresh);
      p->eventLayerMoveEx2(flow, idx, r.i32(4), r.i32(8), r.u8(2) != 0, false);
      return true;
    case kLayerSelectMove:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false);
      return true;
    case kLayerSelectMoveEx:
      if (r.u16(12) != 1) return notAvailable(r, "eventLayerSelectMoveEx");
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false);
      return true;
    case kLayerMoveSelectArea:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerMoveSelectArea(flow, idx, r.u16(2), r.i32(4), r.i32(8), r.u32(12) != 0, false);
      return true;
    case kLayerProperties: {
      if (!utf16Even(18)) return bad(r, "odd UTF-16 name");
      const uint16_t n = r.u16(18);
      if (!r.has(22, n)) return shortRead(r);
      if (r.u8(5) >= LM_COUNT) return bad(r, "no such blend mode");
      if (r.u8(9) > lscCustomRGB) return bad(r, "no such sheet colour");
      TPaper::TLayerOptionValue v;
      if ((r.u16(2) & 0x200) && !playToneAfterLayerProperty(r, v.Pattern)) return false;
      v.X = r.i16(14);
      v.Y = r.i16(16);
      v.Crop = r.u8(4) != 0;
      v.LayerMode = TLayerMode(r.u8(5));
      v.Opaque = r.u8(6);
      v.Dither = r.u8(7) != 0;
      v.DitherDensity = r.u8(8);
      v.SheetColor.SheetColor = TLayerSheetColor(r.u8(9));
      v.SheetColor.CustomSheetColor = r.u32(10);
      v.Locked = r.u8(20) != 0;
      v.EffectPattern = r.u8(21) != 0;
      for (size_t i = 0; i + 1 < n; i += 2) {
        const char16_t ch = char16_t(r.u16(22 + i));
        if (!ch) break;
        v.Name.push_back(ch);
      }
      playUpdt.add(updtRefresh);
      return result(p->eventLayerProperty(idx, &v, r.u16(2), false), r, "eventLayerProperty");
    }
    case kLayerNameOld:
    case kLayerName: {
      if (c == kLayerName && !utf16Even(2)) return bad(r, "odd UTF-16 name");
      const uint16_t n = r.u16(2);
      if (!r.has(4, n)) return shortRead(r);
      const std::string name = r.text(4, n, c == kLayerName);
      return result(p->eventLayerName(flow, idx, name, false), r, "eventLayerName");
    }
    case kLayerClippingRelease:
      return result(p->eventReleaseClippingGroup(idx, false), r, "eventReleaseClippingGroup");
    case kLayerClippingBind:
      return result(p->eventBindClippingGroup(idx, false), r, "eventBindClippingGroup");
    case kLayerClippingBindEx:
      return result(p->eventBindClippingGroupEx(idx, r.i32(4), false), r, "eventBindClippingGroupEx");
    case kLayerLink:
    case kLayerUnlink:
      return result(p->eventLayerLink(idx, r.u16(2), false), r, "eventLayerLink");
    case kLayerLinkMove:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerLinkMove(flow, idx, TPoint{r.i32(4), r.i32(8)}, false), r,
                    "eventLayerLinkMove");
    case kLayerLinkSelectMove:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      return result(p->eventLayerLinkSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false), r,
                    "eventLayerLinkSelectMove");
    case kLayerFreeTransform:
    case kLayerBothFreeTransform:
      return playFreeTransformOld(r, c);
    case kLayerFreeTransformEx:
      return playFreeTransformEx(r);
    case kLayersFreeTransform:
      return playSelectedLayersTransform(r);
    case kLayersInsert:
    case kLayersDrop:
    case kLayersDelete:
    case kLayersDuplicate:
    case kLayersOpacity:
    case kLayersProtectAlpha:
    case kLayersClipping:
    case kLayersLock:
    case kLayersFlipHBefore5512:
    case kLayersSelFlipHBefore5512:
    case kLayersFlipVBefore5512:
    case kLayersSelFlipVBefore5512:
    case kLayersRotate90Before5512:
    case kLayersRotate180Before5512:
    case kLayersRotate270Before5512:
    case kLayersFlipH:
    case kLayersSelFlipH:
    case kLayersFlipV:
    case kLayersSelFlipV:
    case kLayersRotate90:
    case kLayersRotate180:
    case kLayersRotate270:
      return playLayers(r);
    case kLayersMove:
    case kLayersMoveMask: {
      SEvLayersMoveHead h;
      std::vector<int32_t> list;
      if (!readLayerList(r, h, list)) return shortRead(r);
      playUpdt.add(updtRefresh);
      p->EventMultipleLayersMove(flow, list, h.x, h.y, h.option != 0, false);
      return true;
    }
    case kLayersMoveSelectedArea: {
      // The recorder puts the active layer first; the moved entries follow.
      SEvLayersMoveHead h;
      std::vector<int32_t> list;
      if (!readLayerList(r, h, list, 1)) return shortRead(r);
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->EventMultipleLayersMoveSelectedArea(flow, list, h.select, h.x, h.y, h.option != 0, false);
      return true;
    }
    case kLayersVisible: {
      const uint16_t n = r.u16(2);
      if (!r.has(4, n)) return shortRead(r);
      const std::vector<uint8_t> flags(r.at(4), r.at(4) + n);
      std::unique_ptr<std::vector<uint8_t>> noBackup;
      playUpdt.add(updtRefresh);
      p->EventLayersVisible(r.u16(0) != 0, flags, noBackup, false);
      return true;
    }
    case kLayersPaste:
      return playPasteLayers(r);
    case kLayerDrawText:
    case kLayerMoveText:
    case kLayerRasterizeText:
    case kLayerDrawTextMask:
      return playTextCommand(r);
    case kLayerPasteText:
      return playPasteTextLayer(r);
    default:
      return unknown(r);
  }
}

// Commands on a list of layers (SEvLayersHead, then the indexes).
bool CEventPlayer::playLayers(const TRec& r) {
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const uint8_t c = r.head.code;
  SEvLayersHead h;
  std::vector<int32_t> l;
  if (!readLayerList(r, h, l)) return shortRead(r);
  const int32_t dst = h.dst;
  const uint32_t v = h.data;
  playUpdt.add(c == kLayersProtectAlpha || c == kLayersLock ? updtLayerWin : updtRefresh);
  bool ok = false;
  const char* fn = "EventMultipleLayers";
  switch (c) {
    case kLayersInsert:
      ok = p->EventMultipleLayersInsert(flow, l, dst, false);
      break;
    case kLayersDrop:
      ok = p->EventMultipleLayersDrop(flow, l, dst, false);
      break;
    case kLayersDelete:
      ok = p->EventMultipleLayersDelete(flow, l, false);
      break;
    case kLayersDuplicate:
      ok = p->EventMultipleLayersDuplicate(flow, l, false);
      break;
    case kLayersOpacity:
      ok = p->EventMultipleLayersOpacity(l, uint8_t(v), false);
      break;
    case kLayersProtectAlpha:
      ok = p->EventMultipleLayersMaskProtect(l, v != 0, false);
      break;
    case kLayersClipping:
      ok = p->EventMultipleLayersClipping(l, v != 0, false);
      break;
    case kLayersLock:
      ok = p->EventMultipleLayersLocked(l, v != 0, false);
      break;
    case kLayersFlipHBefore5512:
    case kLayersFlipVBefore5512:
    case kLayersSelFlipHBefore5512:
    case kLayersSelFlipVBefore5512:
    case kLayersRotate90Before5512:
    case kLayersRotate180Before5512:
    case kLayersRotate270Before5512:
      ok = playLayersBefore5512(c, l, v);
      break;
    case kLayersFlipH:
    case kLayersFlipV:
      ok = p->EventMultipleLayersTransform(l, c == kLayersFlipV, false, false);
      break;
    case kLayersSelFlipH:
    case kLayersSelFlipV:
      ok = c == kLayersSelFlipH ? p->EventMultipleLayersFlipHorizontally(l, int32_t(v), false)
                                : p->EventMultipleLayersFlipVertically(l, int32_t(v), false);
      break;
    default:  // 148, 149, 150
      ok = p->EventMultipleLayersTransform(l, 2 + (c - kLayersRotate90), false, false);
  }
  return result(ok, r, fn);
}

}  // namespace zv
