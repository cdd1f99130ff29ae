// Strokes: the begin packet (its generation and target), the raw mode of shape
// strokes, the point packets (one point per step when paced, a packet at a time
// otherwise) and the end, all through the document's stroke functions without
// recording or undo. The older generations' points go to their own replay
// (legacy/playStrokeOlder.cpp).
#include <cmath>
#include <algorithm>
#include <cstring>

#include "brush/PenSample.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

// A shape is drawn raw at the level of its generation, as the window draws a figure
// (TPaper::beginOlderFigure): the fifth generation linear and unsmoothed, the fourth
// without its correction, the sixth with raw interpolation.
void CEventPlayer::prepareShapeStroke() {
  TPaper* p = paper();
  evEnbStat.add(enbPlayShape);
  playStroke->setRawPointMode(true);
  playStroke->setDrawShapeMode(true);
  const int32_t gen = playStroke->VersionID();
  p->switchPaintLevel(gen >= 6 ? PAINT_LEVEL_zV6 : gen == 5 ? PAINT_LEVEL_zV5 : gen == 4 ? PAINT_LEVEL_zV4 : PAINT_LEVEL_zV2);
  p->setOlderShapeMode(true);
  if (p->getActPaintLevel() == PAINT_LEVEL_zV6) p->SetInterpolateMode(simRaw);
}

bool CEventPlayer::playStrokeBegin(const SPacketView& r, uint16_t form) {
  const int32_t versionID = form & 0xFF;
  const bool shape = (form & kStrokeShape) != 0;
  // The active layer's form has no record: it draws where the document's active layer is.
  const bool onTarget = (form & kStrokeOnActive) == 0;
  strokeCnt = 0;
  playStrokeCnt = 0;
  playStroke->SetVersionID(versionID);
  if (versionID == 4 || versionID == 5) applyOlderPenRecords(versionID);
  // A stroke aimed at a layer the document does not have would play as nothing at all.
  const auto target = r.as<SEvStrokeTarget>();
  if (onTarget && !layerAt(target.layer)) return bad(r, "no such layer");
  if (shape) prepareShapeStroke();
  evEnbStat.add(enbPlayStroke);
  playStroke->SetDrawLayer(onTarget ? int32_t(target.layer) : paper()->ActiveLayer());
  if (evEnbStat.has(enbPlayWait))
    evEnbStat.add(enbPlayStrokeWait);
  else
    evEnbStat.remove(enbPlayStrokeWait);
  return true;
}

// Points without a begin continue with the generation of the stroke before, on the
// active layer.
void CEventPlayer::beginImplicitStroke() {
  strokeCnt = 0;
  playStrokeCnt = 0;
  evEnbStat.add(enbPlayStroke);
  playStroke->SetDrawLayer(paper()->ActiveLayer());
  if (evEnbStat.has(enbPlayWait))
    evEnbStat.add(enbPlayStrokeWait);
  else
    evEnbStat.remove(enbPlayStrokeWait);
}

// A step's points are drawn one after the other, but the window shows the picture only
// once the step returns: the flow's reduced levels and the merged picture are brought up
// to date once for all of them, over the blocks and the box they touched, rather than
// after every point. A stroke that ends in the step is shown after its end, and any
// other packet ends the run before it plays (it may read the picture).
bool CEventPlayer::beginShowRun() {
  if (m_holdShow) return false;
  m_showFlow = paper()->FlowImage();
  if (m_showFlow) m_showFlow->holdMipmap();
  m_holdShow = true;
  m_heldShow = {0, 0, 0, 0};
  return true;
}

void CEventPlayer::endShowRun() {
  if (!m_holdShow) return;
  m_holdShow = false;
  if (m_showFlow) m_showFlow->releaseMipmap();
  m_showFlow = nullptr;
  showHeldBox();
}

CEventPlayer::TShowRun::~TShowRun() {
  try {
    finish();
  } catch (...) {
    // Left by an exception that the step's caller reports; what could not be shown
    // stays for the next refresh.
  }
}

bool CEventPlayer::playStrokePoints(const SPacketView& r, uint16_t last) {
  const uint32_t n = r.head.code;
  if (n < 1 || n > kPointsPerPacket || r.size() != n * sizeof(SEvStrokePoint))
    return bad(r, "point count outside 1..16");
  for (uint32_t i = 0; i < n; ++i) {
    const auto pt = r.as<SEvStrokePoint>(i * sizeof(SEvStrokePoint));
    if (!penSampleInBounds(pt.x, pt.y, pt.pressure)) return bad(r, "point not finite or far off the canvas");
    strokeList[i] = pt;
  }
  strokeCnt = n;
  playStrokeCnt = 0;
  if (evEnbStat.has(enbPlayStrokeWait)) {
    replayPoints(0, 1);
    if (last) {
      if (n == 1)
        endStroke();
      else
        evEnbStat.add(enbPlayStrokeEnd);
    }
  } else {
    TShowRun run(*this);
    replayPoints(0, n);
    if (last) endStroke();
    run.finish();
  }
  return true;
}

uint32_t CEventPlayer::replayPoints(uint32_t from, uint32_t count) {
  uint32_t done = 0;
  for (uint32_t i = from; i < from + count && i < strokeCnt; ++i, ++done) {
    replayPoint(strokeList[i]);
    ++playStrokeCnt;
  }
  return done;
}

void CEventPlayer::replayPoint(const SEvStrokePoint& pt) {
  TPaper* p = paper();
  TStroke* pen = playStroke.get();
  if (replayOlderPoint(pt)) return;
  if (!evEnbStat.has(enbStroking)) {
    p->switchPaintLevel(PAINT_LEVEL_zV6);
    const TStrokePacket pk{siBeginStroke, pt.x, pt.y, pt.pressure, 0.0f};
    p->eventStrokeBegin6(pen, &pk, false);
    p->setUseFlowImage(true);
    evEnbStat.add(enbStroking);
  } else {
    const TStrokePacket pk{uint8_t(pt.pressure == 0.0f ? siEndStroke : siStroking), pt.x, pt.y, pt.pressure,
                           0.0f};
    p->eventStrokeAdd6(pen, &pk, false);
    sBox last;
    p->getLastUpdateBox(pen, last);
    p->writeLastUpdateRect(sRect{last.x, last.y, last.x + last.w, last.y + last.h});
    playUpdt.add(updtRefresh);
  }
  sBox box;
  if (pt.pressure == 0.0f) {
    const sRect lr = p->LastUpdateRect();
    box = {lr.x0, lr.y0, lr.x1 - lr.x0, lr.y1 - lr.y0};
  } else {
    p->getLastUpdateBox(pen, box);
  }
  showBox(box);
}

void CEventPlayer::showBox(const sBox& box) {
  if (box.w <= 0 || box.h <= 0) return;
  if (m_holdShow) {
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    const sRect& h = m_heldShow;
    m_heldShow = h.x0 < h.x1 && h.y0 < h.y1
                     ? sRect{std::min(h.x0, r.x0), std::min(h.y0, r.y0), std::max(h.x1, r.x1), std::max(h.y1, r.y1)}
                     : r;
    return;
  }
  paper()->UpdateMergedImages(&box);
  if (FUpdateViewCallback) FUpdateViewCallback(box);
}

void CEventPlayer::showHeldBox() {
  const sRect h = m_heldShow;
  m_heldShow = {0, 0, 0, 0};
  if (h.x0 < h.x1 && h.y0 < h.y1) showBox(sBox{h.x0, h.y0, h.x1 - h.x0, h.y1 - h.y0});
}

void CEventPlayer::endStroke() {
  TPaper* p = paper();
  strokeCnt = 0;
  if (evEnbStat.has(enbPlayShape)) {
    evEnbStat.remove(enbPlayShape);
    playStroke->setRawPointMode(false);
    playStroke->setDrawShapeMode(false);
    p->setOlderShapeMode(false);
  }
  if (p->getActPaintLevel() == PAINT_LEVEL_zV6) p->SetInterpolateMode(simBSpline);
  evEnbStat.remove(enbStroking);
  evEnbStat.remove(enbPlayStroke);
  evEnbStat.remove(enbPlayStrokeWait);
  evEnbStat.remove(enbPlayStrokeEnd);
  sBox box{0, 0, 0, 0};
  const int32_t gen = playStroke->VersionID();
  if (gen < 4)
    p->EventStrokeEnd(p->FlowImage(), playStroke.get(), box, false);
  else if (gen == 4)
    p->eventStrokeEnd4(p->FlowImage(), playStroke.get(), box, false);
  else if (gen == 5)
    p->eventStrokeEnd5(p->FlowImage(), playStroke.get(), box, false);
  else
    p->eventStrokeEnd6(playStroke.get(), box, false);
  if (m_holdShow)
    showBox(box);
  else if (box.w > 0 && box.h > 0)
    p->UpdateMergedImages(&box);
  p->writeLastUpdateRect(sRect{box.x, box.y, box.x + box.w, box.y + box.h});
  playUpdt.add(updtRefresh);
  p->setUseFlowImage(false);
}

}  // namespace zv
