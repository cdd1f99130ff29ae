// Document commands (group 2) and layer commands (group 4): the record is checked,
// then the document command runs with recording and undo off. A command the document
// does not have yet goes through notAvailable with the name of the command it needs.
#include <cmath>
#include <cstring>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "files/FileText.h"
#include "playback/evntPlayer.h"

namespace zv {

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
    case 0:
    case 8: {
      const int32_t pw = r.i32(0), ph = r.i32(4), lw = r.i32(8), lh = r.i32(12);
      if (!sizeOk(pw, ph) || !sizeOk(lw, lh)) return bad(r, "canvas size");
      const int32_t dpi = c == 8 ? r.i32(16) : 0;
      const bool ctp = c == 8 && r.u8(20) == 0, ltp = c != 8 || r.u8(21) == 0;
      if (p->eventEditCreate("", flow, pw, ph, lw, lh, dpi, ctp, ltp) != 0)
        return refused(r, "eventEditCreate");
      // Compared as one number, so that 6.x with a small minor gets them too.
      const int32_t v = int32_t(appStat.verMajor) * 1000 + appStat.verMinor;
      if (c == 8 && evEnbStat.has(enbAppStat) && v >= 5405) return applyDefaultRulers(r.u16(22));
      return true;
    }
    case 1:
      p->EventEditPC(r.u32(0), false);
      return true;
    case 2:
    case 37: {
      const int32_t w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "canvas size");
      sized();
      return c == 2 ? result(p->eventEditResize(flow, w, h, r.u8(0), r.u8(1), false), r, "eventEditResize")
                    : result(p->eventEditResize2(flow, w, h, r.u8(0), r.u8(1), false), r, "eventEditResize2");
    }
    case 3:
    case 9:
    case 12:
    case 38:
    case 39: {
      const int32_t ver = r.u16(0), w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "canvas size");
      sized();
      if (c == 3)
        return result(p->eventEditResolutionOld(flow, w, h, ver, false), r, "eventEditResolutionOld");
      if (c == 9) return result(p->eventEditResolutionHQ(flow, w, h, ver, false), r, "eventEditResolutionHQ");
      if (c == 12)
        return result(p->eventEditResolutionHQ2(flow, w, h, ver, false), r, "eventEditResolutionHQ2");
      return result(p->eventEditResolutionHQ3(flow, w, h, ver, c == 39, false), r, "eventEditResolutionHQ3");
    }
    case 6:
    case 11:
    case 36: {
      const size_t bo = c == 6 ? 2 : 4;
      const sBox box{r.i32(bo), r.i32(bo + 4), r.i32(bo + 8), r.i32(bo + 12)};
      if (!sizeOk(box.w, box.h)) return bad(r, "crop size");
      const int32_t ver = c == 6 ? 0 : r.u16(2);
      refresh();
      playUpdt.add(updtSize);
      if (c == 36) {
        playUpdt.add(updtRulerImage);
        return result(p->eventEditCrop2(flow, r.u16(0), box, false, ver), r, "eventEditCrop2");
      }
      return result(p->eventEditCrop(flow, r.u16(0), box, false, ver), r, "eventEditCrop");
    }
    case 4:
    case 5:
      sized();
      return result(p->EventEditRotate(flow, c == 4, false), r, "EventEditRotate");
    case 43:
    case 44:
      sized();
      return result(p->EventEditRotateWithRuler(flow, c == 43, false), r, "EventEditRotateWithRuler");
    case 48:
    case 49:
      sized();
      return result(p->EventEditRotateAll(flow, c == 48, false), r, "EventEditRotateAll");
    case 16:
    case 17:
    case 18:
    case 19:
      refresh();
      return result(p->eventVisLayerCmd(flow, vis[c - 16], false), r, "eventVisLayerCmd");
    case 32:
    case 33:
    case 34:
    case 35:
      refresh();
      return result(p->eventAllLayerCmd(flow, vis[c - 32], false), r, "eventAllLayerCmd");
    case 40:
    case 41:
    case 42: {
      static const udCmdName cn[3] = {udcnCmdVisFlipLRWithRuler, udcnCmdVisFlipTBWithRuler,
                                      udcnCmdVisRot180WithRuler};
      refresh();
      return result(p->eventAllLayerCmd(flow, cn[c - 40], false), r, "eventAllLayerCmd");
    }
    case 45:
    case 46:
    case 47: {
      static const udCmdName cn[3] = {udcnCmdFlipLRAll, udcnCmdFlipTBAll, udcnCmdRot180All};
      refresh();
      return result(p->eventAllLayerCmd(flow, cn[c - 45], false), r, "eventAllLayerCmd");
    }
    case 7:
      refresh();
      return result(p->eventBindLayerAll(flow, 0, 0, false), r, "eventBindLayerAll");
    case 10:
      refresh();
      return result(p->eventBindLayerAll(flow, r.u8(4), r.u8(5), false), r, "eventBindLayerAll");
    case 13:
      refresh();
      return result(p->eventAllVisibleLayerMerge(flow, r.u16(2) != 0, r.u32(4), false), r,
                    "eventAllVisibleLayerMerge");
    case 24:
      refresh();
      return result(p->eventLayerVisAll(r.u16(0), r.u16(2) != 0, false), r, "eventLayerVisAll");
    case 25:
      refresh();
      return result(p->eventLayerVisOnly(r.u16(0), false), r, "eventLayerVisOnly");
    case 26:
      refresh();
      p->eventLayerVisFlip(r.u16(0), false);  // nothing to flip is no failure
      return true;
    case 27:
      refresh();
      return result(p->eventLayerVisOnlyEx(r.u16(0), false), r, "eventLayerVisOnlyEx");
    case 254:
      mapToneObj.clear();
      mapPenShapeObj.clear();
      playPenShapeList.clear();
      playPenShapeImg = -1;
      playToneList.clear();
      curTone = -1;
      syncPlayTones();
      return true;
    case 255:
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
    if (r.head.code == 21 && ((f & 16) != 0) != ld->undoDitherEnable())
      p->eventLayerDither(idx, (f & 16) != 0, r.u8(6), false);
    if (r.head.code == 21) ld->setDitherState(r.u32(8));
  }
  return true;
}

bool CEventPlayer::playToneAfterLayerProperty(const TRec& r) {
  uint8_t h[2];
  if (readData(playTopPos, h, 2) != 2) return shortRead(r);
  if (h[0] != kGroupStatus || h[1] != 38) return bad(r, "layer property without its pattern");
  playTopPos += 2;
  TRec t;
  t.head = {h[0], h[1]};
  return readRecord(t.head, t) && playToneImage(t, true);
}

bool CEventPlayer::playLayer(const TRec& r) {
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const uint8_t c = r.head.code;
  const int32_t idx = r.u16(0);
  auto utf16Even = [&](size_t lenOff) { return r.u16(lenOff) % 2 == 0; };
  // The commands built so far act on a layer the recording must have made first.
  const bool onLayer = c == 2 || (c >= 32 && c <= 41) || (c >= 48 && c <= 51);
  if (onLayer && !layerAt(idx)) return bad(r, "no such layer");
  switch (c) {
    case 0:
    case 176:
    case 11:
    case 14:
    case 177: {
      const int32_t w = r.i32(2), h = r.i32(6);
      if (!sizeOk(w, h)) return bad(r, "layer size");
      if (c != 0 && c != 176 && c != 11 && !utf16Even(40)) return bad(r, "odd UTF-16 caption");
      const bool shortForm = c == 0 || c == 176;
      const TLayerMode lm = TLayerMode(r.u8(shortForm ? 10 : 18));
      if (lm >= LM_COUNT) return bad(r, "no such blend mode");
      const uint8_t trans = r.u8(shortForm ? 11 : 19);
      const uint16_t f = r.u16(shortForm ? 12 : 20);
      std::string caption;
      if (!shortForm) {
        if (!r.has(42, r.u16(40))) return shortRead(r);
        caption = r.text(42, r.u16(40), c != 11);
      }
      activateTargetLayer();
      const int32_t at = r.u16(0);
      const uint32_t col = r.u32(22);
      bool ok;
      switch (c) {
        case 0:
          ok = p->eventLayerAdd(flow, at, w, h, lm, trans, f & 1, false);
          break;
        case 176:
          ok = p->eventLayerAddFast(flow, at, w, h, lm, trans, f & 1, false);
          break;
        case 177:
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
    case 2:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerClear(flow, idx, false), r, "EventLayerClear");
    case 32:
    case 33:
    case 34:
    case 35: {
      static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
      playUpdt.add(updtRefresh);
      p->eventLayerCmd(flow, idx, cn[c - 32], false);
      return true;
    }
    case 36:
    case 37:
      playUpdt.add(updtRefresh);
      p->eventLayerRotate90(flow, idx, c == 36, false);
      return true;
    case 38:
    case 40: {
      const float deg = r.f32(4);
      if (!std::isfinite(deg)) return bad(r, "angle not finite");
      playUpdt.add(updtRefresh);
      c == 38 ? p->eventLayerRotate(flow, idx, deg, false) : p->eventLayerRotate2(flow, idx, deg, false);
      return true;
    }
    case 39:
    case 41: {
      const int32_t w = r.i32(4), h = r.i32(8);
      if (!sizeOk(w, h)) return bad(r, "layer size");
      playUpdt.add(updtRefresh);
      c == 39 ? p->eventLayerZoom(flow, idx, w, h, false) : p->eventLayerZoom2(flow, idx, w, h, false);
      return true;
    }
    case 48:
    case 49:
    case 50:
    case 51: {
      static const udCmdName cn[4] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
      const int32_t midx = r.u16(2) == 0xFFFF ? -1 : r.u16(2);
      playUpdt.add(updtRefresh);
      p->eventLayerCmdEx(flow, idx, midx, cn[c - 48], r.u8(4) != 0, false);
      return true;
    }
    case 16:
    case 17:
    case 18:
    case 20:
    case 52:
    case 53:
      return layerAttributes(r, false);
    case 21:
      return layerAttributes(r, true);
    case 1:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerDelete(flow, idx, false), r, "EventLayerDelete");
    case 3:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCopy(flow, idx, false), r, "eventLayerCopy");
    case 4:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerInsert(flow, idx, r.u16(2), false), r, "EventLayerInsert");
    case 5:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerCombLower(flow, idx, false), r, "EventLayerCombLower");
    case 8:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCutOutside(flow, idx, false), r, "eventLayerCutOutside");
    case 9:
      playUpdt.add(updtRefresh);
      return result(p->eventEditCutLayer(flow, idx, r.u16(2), false), r, "eventEditCutLayer");
    case 24:
      playUpdt.add(updtRefresh);
      p->eventLayerAlphaChannelFill(flow, idx, uint8_t(r.u16(2)), false);
      return true;
    case 25:
      playUpdt.add(updtRefresh);
      p->eventLayerAlphaChannelNega(flow, idx, false);
      return true;
    case 142:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerCutOutsideEx(flow, idx, false), r, "eventLayerCutOutsideEx");
    case 143:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerDeleteWithMaskEx(idx, false), r, "eventLayerDeleteWithMaskEx");
    case 10:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelow(flow, idx, r.i32(4), false), r, "eventLayerBindBelow");
    case 85:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelowEx(flow, idx, r.u32(4), false), r, "eventLayerBindBelowEx");
    case 6:
      playUpdt.add(updtRefresh);
      p->eventLayerMove(flow, idx, r.i32(4), r.i32(8), false);  // a refused move is no failure
      return true;
    // This document's moves write the rebuilding form (kind 1, version 1) themselves when
    // the moved layer no longer covers the paper; the same move call replays it.
    case 7:
      if (r.u8(2) != 1 || r.u8(3) != 1) return notAvailable(r, "eventLayerMoveEx");
      playUpdt.add(updtRefresh);
      p->eventLayerMove(flow, idx, r.i32(4), r.i32(8), false);
      return true;
    case 73:
      playUpdt.add(updtRefresh);
      p->eventLayerMoveEx2(flow, idx, r.i32(4), r.i32(8), r.u8(2) != 0, false);
      return true;
    case 12:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false);
      return true;
    case 13:
      if (r.u16(12) != 1) return notAvailable(r, "eventLayerSelectMoveEx");
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false);
      return true;
    case 96:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->eventLayerMoveSelectArea(flow, idx, r.u16(2), r.i32(4), r.i32(8), r.u32(12) != 0, false);
      return true;
    case 160: {
      if (!utf16Even(18)) return bad(r, "odd UTF-16 name");
      const uint16_t n = r.u16(18);
      if (!r.has(22, n)) return shortRead(r);
      if (r.u8(5) >= LM_COUNT) return bad(r, "no such blend mode");
      if (r.u8(9) > lscCustomRGB) return bad(r, "no such sheet colour");
      if ((r.u16(2) & 0x200) && !playToneAfterLayerProperty(r)) return false;
      TPaper::TLayerOptionValue v;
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
    case 19:
    case 26: {
      if (c == 26 && !utf16Even(2)) return bad(r, "odd UTF-16 name");
      const uint16_t n = r.u16(2);
      if (!r.has(4, n)) return shortRead(r);
      const std::string name = r.text(4, n, c == 26);
      return result(p->eventLayerName(flow, idx, name, false), r, "eventLayerName");
    }
    case 54:
      return result(p->eventReleaseClippingGroup(idx, false), r, "eventReleaseClippingGroup");
    case 55:
      return result(p->eventBindClippingGroup(idx, false), r, "eventBindClippingGroup");
    case 86:
      return result(p->eventBindClippingGroupEx(idx, r.i32(4), false), r, "eventBindClippingGroupEx");
    case 64:
    case 65:
      return result(p->eventLayerLink(idx, r.u16(2), false), r, "eventLayerLink");
    case 66:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerLinkMove(flow, idx, TPoint{r.i32(4), r.i32(8)}, false), r,
                    "eventLayerLinkMove");
    case 67:
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      return result(p->eventLayerLinkSelectMove(flow, idx, r.u16(2), TPoint{r.i32(4), r.i32(8)}, false), r,
                    "eventLayerLinkSelectMove");
    case 56:
    case 57:
      return playFreeTransformOld(r, c);
    case 80:
      return playFreeTransformEx(r);
    case 131:
      return playSelectedLayersTransform(r);
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
    case 120:
    case 132:
    case 133:
    case 134:
    case 135:
    case 136:
    case 138:
    case 140:
    case 144:
    case 145:
    case 146:
    case 147:
    case 148:
    case 149:
    case 150:
      return playLayers(r);
    case 128:
    case 129: {
      std::vector<int32_t> list;
      if (!r.has(22, 2 * size_t(r.u16(12)))) return shortRead(r);
      for (size_t i = 0; i < r.u16(12); ++i) list.push_back(r.u16(22 + 2 * i));
      playUpdt.add(updtRefresh);
      p->EventMultipleLayersMove(flow, list, r.i32(4), r.i32(8), r.u32(14) != 0, false);
      return true;
    }
    case 130: {
      // The recorder puts the active layer first; the moved entries follow.
      std::vector<int32_t> list;
      if (!r.has(22, 2 * size_t(r.u16(12)))) return shortRead(r);
      for (size_t i = 1; i < r.u16(12); ++i) list.push_back(r.u16(22 + 2 * i));
      playUpdt.add(updtRefresh);
      playUpdt.add(updtAnts);
      p->EventMultipleLayersMoveSelectedArea(flow, list, r.u16(2), r.i32(4), r.i32(8), r.u32(14) != 0, false);
      return true;
    }
    case 81: {
      const uint16_t n = r.u16(2);
      if (!r.has(4, n)) return shortRead(r);
      const std::vector<uint8_t> flags(r.at(4), r.at(4) + n);
      std::unique_ptr<std::vector<uint8_t>> noBackup;
      playUpdt.add(updtRefresh);
      p->EventLayersVisible(r.u16(0) != 0, flags, noBackup, false);
      return true;
    }
    case 119:
      return playPasteLayers(r);
    case 68:
    case 69:
    case 70:
    case 71:
      return playTextCommand(r);
    case 72:
      return playPasteTextLayer(r);
    default:
      return unknown(r);
  }
}

// Commands on a list of layers: a 12-byte head (destination, count, value), then the indices.
bool CEventPlayer::playLayers(const TRec& r) {
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  const uint8_t c = r.head.code;
  const uint16_t n = r.u16(2);
  if (!r.has(12, 2 * size_t(n))) return shortRead(r);
  std::vector<int32_t> l;
  for (size_t i = 0; i < n; ++i) l.push_back(r.u16(12 + 2 * i));
  const int32_t dst = r.u16(0);
  const uint32_t v = r.u32(4);
  playUpdt.add(c == 117 || c == 120 ? updtLayerWin : updtRefresh);
  bool ok = false;
  const char* fn = "EventMultipleLayers";
  switch (c) {
    case 112:
      ok = p->EventMultipleLayersInsert(flow, l, dst, false);
      break;
    case 113:
      ok = p->EventMultipleLayersDrop(flow, l, dst, false);
      break;
    case 114:
      ok = p->EventMultipleLayersDelete(flow, l, false);
      break;
    case 115:
      ok = p->EventMultipleLayersDuplicate(flow, l, false);
      break;
    case 116:
      ok = p->EventMultipleLayersOpacity(l, uint8_t(v), false);
      break;
    case 117:
      ok = p->EventMultipleLayersMaskProtect(l, v != 0, false);
      break;
    case 118:
      ok = p->EventMultipleLayersClipping(l, v != 0, false);
      break;
    case 120:
      ok = p->EventMultipleLayersLocked(l, v != 0, false);
      break;
    case 132:
    case 134:
      ok = p->EventMultipleLayersTransform(l, c == 134, true, false);
      break;
    case 133:
    case 135:
      ok = c == 133 ? p->EventMultipleLayersFlipHorizontallyBefore5512(l, int32_t(v), false)
                    : p->EventMultipleLayersFlipVerticallyBefore5512(l, int32_t(v), false);
      break;
    case 136:
    case 138:
    case 140:
      ok = p->EventMultipleLayersTransform(l, 2 + (c - 136) / 2, true, false);
      break;
    case 144:
    case 146:
      ok = p->EventMultipleLayersTransform(l, c == 146, false, false);
      break;
    case 145:
    case 147:
      ok = c == 145 ? p->EventMultipleLayersFlipHorizontally(l, int32_t(v), false)
                    : p->EventMultipleLayersFlipVertically(l, int32_t(v), false);
      break;
    default:  // 148, 149, 150
      ok = p->EventMultipleLayersTransform(l, 2 + (c - 148), false, false);
  }
  return result(ok, r, fn);
}

}  // namespace zv
