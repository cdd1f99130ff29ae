// Document commands (group 2) and layer commands (group 4): the record is checked,
// then the document command runs with recording and undo off. A command the document
// does not have yet goes through notAvailable with the name of the command it needs.
#include <cmath>
#include <cstring>

#include "brush/Pattern.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "files/FileText.h"
#include "platform/Status.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// A list packet of group 4: its head, then head.count layer indexes from entry `from` on.
// False when the record is shorter than its head says.
template <typename Head>
bool readLayerList(const CEventPlayer::TRec& r, Head& head, std::vector<int32_t>& list, size_t from = 0) {
  if (!r.has(0, sizeof head)) return false;
  head = r.as<Head>();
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
  switch (c) {
    case kDocCreate:
    case kDocCreateEx: {
      const auto d = r.as<SEvDocCreate>();
      if (!canvasSizeOk(d.paperW, d.paperH)) return badCanvasSize(r, "a canvas", d.paperW, d.paperH);
      if (!sizeOk(d.layerW, d.layerH)) return bad(r, "layer size");
      const int32_t dpi = c == kDocCreateEx ? d.dpi : 0;
      const bool ctp = c == kDocCreateEx && d.canvasFill == 0, ltp = c != kDocCreateEx || d.layerFill == 0;
      const int32_t st = p->eventEditCreate("", flow, d.paperW, d.paperH, d.layerW, d.layerH, dpi, ctp, ltp);
      // A paper whose first layer found no memory says so, as any step short of memory does.
      if (st == ST_OUT_OF_MEMORY) return refused(r, "out of memory");
      if (st != 0) return refused(r, "eventEditCreate");
      // Compared as one number, so that 6.x with a small minor gets them too.
      const int32_t v = int32_t(appStat.verMajor) * 1000 + appStat.verMinor;
      if (c == kDocCreateEx && evEnbStat.has(enbAppStat) && v >= 5405)
        return applyDefaultRulers(d.rulerVersion);
      return true;
    }
    case kDocResizeOld:
    case kDocResize: {
      const auto d = r.as<SEvDocResize>();
      const int32_t w = d.width, h = d.height;
      if (!canvasSizeOk(w, h)) return badCanvasSize(r, "a canvas", w, h);
      sized();
      return c == kDocResizeOld
                 ? result(p->eventEditResize(flow, w, h, d.place, d.version, false), r, "eventEditResize")
                 : result(p->eventEditResize2(flow, w, h, d.place, d.version, false), r, "eventEditResize2");
    }
    case kDocResolutionOld:
    case kDocResolutionHQ:
    case kDocResolutionHQ2:
    case kDocResolutionHQ3:
    case kDocResolutionHQ3b: {
      const auto d = r.as<SEvDocResolution>();
      const int32_t ver = d.version, w = d.width, h = d.height;
      if (!canvasSizeOk(w, h)) return badCanvasSize(r, "a canvas", w, h);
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
      const auto d = r.as<SEvDocCropEx>();
      const SEvBox b = c == kDocCrop ? r.as<SEvDocCrop>().box : d.box;
      const sBox box{b.x, b.y, b.w, b.h};
      if (!canvasSizeOk(box.w, box.h)) return badCanvasSize(r, "a crop", box.w, box.h);
      const int32_t ver = c == kDocCrop ? 0 : d.version;
      refresh();
      playUpdt.add(updtSize);
      if (c == kDocCropEx) {
        playUpdt.add(updtRulerImage);
        return result(p->eventEditCrop2(flow, d.layer, box, false, ver), r, "eventEditCrop2");
      }
      return result(p->eventEditCrop(flow, d.layer, box, false, ver), r, "eventEditCrop");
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
    case kDocBindAll:
      refresh();
      return result(p->eventBindLayerAll(flow, 0, 0, false), r, "eventBindLayerAll");
    case kDocBindAllEx: {
      const uint32_t kindAndVersion = r.as<SEvDocData>().data;
      refresh();
      return result(p->eventBindLayerAll(flow, uint8_t(kindAndVersion), uint8_t(kindAndVersion >> 8), false),
                    r, "eventBindLayerAll");
    }
    case kDocMergeVisible: {
      const auto d = r.as<SEvDocData>();
      refresh();
      return result(p->eventAllVisibleLayerMerge(flow, d.value != 0, d.data, false), r,
                    "eventAllVisibleLayerMerge");
    }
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
  const int32_t idx = r.as<SEvIndexPair>().index;  // every layer packet begins with its layer
  switch (c) {
    case kLayerMergeDown:
      playUpdt.add(updtRefresh);
      return result(p->EventLayerCombLower(flow, idx, false), r, "EventLayerCombLower");
    case kLayerBindBelow:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelow(flow, idx, int32_t(r.as<SEvLayerData>().p0), false), r,
                    "eventLayerBindBelow");
    case kLayerBindBelowEx:
      playUpdt.add(updtRefresh);
      return result(p->eventLayerBindBelowEx(flow, idx, r.as<SEvLayerData>().p0, false), r,
                    "eventLayerBindBelowEx");
    case kLayerClippingBind:
      return result(p->eventBindClippingGroup(idx, false), r, "eventBindClippingGroup");
    case kLayerClippingBindEx:
      return result(p->eventBindClippingGroupEx(idx, int32_t(r.as<SEvLayerData>().p0), false), r,
                    "eventBindClippingGroupEx");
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
    default:
      return unknown(r);
  }
}

// Commands on a list of layers (SEvLayersHead, then the indexes).
bool CEventPlayer::playLayers(const TRec& r) {
  TPaper* p = paper();
  const uint8_t c = r.head.code;
  SEvLayersHead h;
  std::vector<int32_t> l;
  if (!readLayerList(r, h, l)) return shortRead(r);
  const uint32_t v = h.data;
  playUpdt.add(updtRefresh);
  bool ok = false;
  const char* fn = "EventMultipleLayers";
  switch (c) {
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
