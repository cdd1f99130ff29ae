// Fills, selections, pasted images and mask images (groups 6, 10, 12, 13) and
// filters. Each record is checked in full before anything runs, so a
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
#include "selection/DlgSelExt.h"

namespace zv {

namespace {

bool finiteFloats(const CEventPlayer::TRec& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.f32(from + 4 * i))) return false;
  return true;
}

}  // namespace

bool CEventPlayer::playFill(const TRec& r) {
  const uint8_t c = r.head.code;
  const auto f = r.as<SEvFill>();
  const auto poly = r.as<SEvFillPolygon>();
  // The older polygon has only the layer and the count before its points.
  const size_t pointsAt = c == kFillPolygonOld ? sizeof(SEvIndexPair) : sizeof(SEvFillPolygon);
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
      // The ellipse's points follow its colour, as the other figures' do.
      if (!finiteFloats(r, offsetof(SEvFill, p0), 4)) return bad(r, "point not finite");
      break;
    case kFillPolygonOld:
    case kFillPolygon:
    case kFillMaskPolygon:
      if (!r.has(pointsAt, sizeof(SEvPointF) * size_t(poly.count))) return shortRead(r);
      if (!finiteFloats(r, pointsAt, poly.count * 2u)) return bad(r, "point not finite");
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
  const int32_t idx = f.index;
  if (!layerAt(idx)) return bad(r, "no such layer");
  p->SetFlow(flow, idx, false);
  if (c == kFillMagicWand) {
    playUpdt.add(updtAnts);
    playUpdt.add(updtSelectWin);
  } else {
    playUpdt.add(updtRefresh);
    playUpdt.add(updtPreview);
  }
  const TPointF p0{f.p0.x, f.p0.y}, p1{f.p1.x, f.p1.y};
  const auto seed = r.as<SEvFillSeed>();
  // The fills' own results are not the packet's: a refused fill leaves the picture as it was.
  switch (c) {
    case kFillAll:
      p->eventFillAll(flow, idx, f.color, false, false);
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
      const auto e = r.as<SEvFillEx>();
      if (c == kFillEllipseAA)
        p->eventFillEllipse(flow, idx, 1, p0, p1, e.antiAlias != 0, e.alphaFixed != 0, false);
      else
        p->eventMaskFillEllipse(flow, idx, 1, p0, p1, e.antiAlias != 0, e.alphaFixed != 0, false);
      break;
    }
    case kFillMaskRect:
      p->eventMaskFillRect(flow, idx, p0, p1, uint8_t(f.color), false);
      break;
    case kFillDeleteWithMask:
      p->eventLayerDeleteWithMask(idx, f.color, false, false);
      break;
    case kFillPolygonOld:
    case kFillPolygon:
    case kFillMaskPolygon: {
      std::vector<TPointF> pts(poly.count);
      for (size_t i = 0; i < pts.size(); ++i) {
        const auto q = r.as<SEvPointF>(pointsAt + sizeof(SEvPointF) * i);
        pts[i] = TPointF{q.x, q.y};
      }
      const bool aa = c == kFillPolygonOld || poly.antiAlias != 0,
                 fixed = c != kFillPolygonOld && poly.alphaFixed != 0;
      if (c == kFillMaskPolygon)
        p->eventMaskFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
      else
        p->eventFillPolygon(flow, idx, pts.data(), int32_t(pts.size()), aa, fixed, false);
      break;
    }
    case kFillFlood:
    case kFillEraseFlood:
      p->eventFloodFill(flow, idx, TPoint{seed.seed.x, seed.seed.y}, seed.antiAlias != 0,
                        c == kFillEraseFlood, false, seed.target, seed.limit);
      break;
    default: {
      if (seed.addType > matAnd) return bad(r, "no such add type");
      p->eventMagicWand2(flow, idx, TPoint{seed.seed.x, seed.seed.y}, eMaskAddType(seed.addType),
                         seed.antiAlias != 0, false, seed.target, seed.limit);
    }
  }
  return true;
}

bool CEventPlayer::playSelect(const TRec& r) {
  return unknown(r);
}

namespace {

// The recorded channel goes into the flow alpha at its rectangle, as much as lies on it;
// the rest of the alpha is cleared.
void channelToFlowAlpha(TChannel& alpha, const SPlayGray& ch, int64_t x0, int64_t y0) {
  putRecordedChannel(alpha, ch.pixels.data(), ch.width, ch.height, x0, y0);
}

}  // namespace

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

bool CEventPlayer::playChannel(const TRec& r) {
  const uint8_t c = r.head.code;
  const auto one = r.as<SEvChannel>();
  const auto ex = r.as<SEvChannelEx>();
  size_t dataOff;
  SEvBox rect;
  uint32_t raw, packed, padded;
  if (c == kChanSeed || c == kChanSeed2 || c == kChanText) {
    rect = one.rect;
    padded = one.paddedLen;
    raw = one.rawLen;
    packed = one.packedLen;
    dataOff = sizeof one;
  } else if (c == kChanSeedEx || c == kChanSeedEx2) {
    rect = ex.rect;
    padded = ex.paddedLen;
    raw = ex.rawLen;
    packed = ex.packedLen;
    dataOff = sizeof ex;
  } else {
    return unknown(r);
  }
  if (packed > padded) return bad(r, "channel lengths");
  const int32_t w = rect.w, h = rect.h;
  if (!sizeOk(w, h) || uint64_t(raw) != uint64_t(w) * uint64_t(h)) return bad(r, "channel size");
  SPlayGray ch;
  if (!decodeGray(r, dataOff, packed, raw, w, h, ch)) return false;
  TPaper* p = paper();
  TFlowImage* flow = p->FlowImage();
  if (c == kChanText) {
    // The text's coverage arrives in the flow alpha of the recorded layer; the pen paints
    // it into the active layer.
    if (!layerAt(one.index)) return bad(r, "no such layer");
    p->SetFlow(flow, one.index, false);
    TChannel* alpha = flow ? flow->Alpha() : nullptr;
    if (!alpha || !alpha->isEnable()) return refused(r, "eventDrawTextOld");
    channelToFlowAlpha(*alpha, ch, rect.x, rect.y);
    const int32_t act = p->ActiveLayer();
    preparePenPixelPut();
    if (playStroke) playStroke->SetDrawLayer(act);
    playUpdt.add(updtRefresh);
    return result(p->eventDrawTextOld(act, playStroke.get(), sBox{rect.x, rect.y, w, h}, false), r,
                  "eventDrawTextOld");
  }
  // The recorded area is the whole channel the seed fill made: the image is its non-zero
  // part.
  const bool isEx = c == kChanSeedEx || c == kChanSeedEx2;
  const int32_t idx = one.index;
  if (!layerAt(idx)) return bad(r, "no such layer");
  const bool anti = (isEx ? ex.antiAlias : one.antiAlias) != 0;
  if (!isEx) {
    // The first seed-fill form finds its area in the flow alpha of the layer it fills
    // and paints it with the pen's routines for that layer's transparency lock; the
    // recorded layer size plays no part.
    playUpdt.add(updtRefresh);
    playUpdt.add(updtPreview);
    p->SetFlow(flow, idx, false);
    TChannel* alpha = flow ? flow->Alpha() : nullptr;
    if (!alpha || !alpha->isEnable()) return refused(r, "eventSeedFillOld");
    preparePenPixelPut();
    channelToFlowAlpha(*alpha, ch, rect.x, rect.y);
    return result(p->eventSeedFillOld(flow, idx, TPoint{one.seed.x, one.seed.y}, anti, c == kChanSeed2, false), r,
                  "eventSeedFillOld");
  }
  const int32_t aw = one.width, ah = one.height;  // the same bytes in both forms
  if (!sizeOk(aw, ah)) return bad(r, "area size");
  TChannel area(aw, ah);
  if (!area.isEnable()) return bad(r, "out of memory");
  channelToFlowAlpha(area, ch, rect.x, rect.y);
  playUpdt.add(updtRefresh);
  playUpdt.add(updtPreview);
  return result(p->eventSeedFillEx(flow, idx, TPoint{ex.seed.x, ex.seed.y}, TPoint{ex.ofs.x, ex.ofs.y},
                                   sSize{aw, ah}, area, anti, c == kChanSeedEx2, false),
                r, "eventSeedFillEx");
}

}  // namespace zv
