// The older generations' strokes: those of the fourth and fifth generations replay
// through their own managers with the settings their status records carried; strokes
// of the classic pen replay at level zV2 through its dab walker.
#include <algorithm>
#include <cstring>

#include "brush/Stroke.h"
#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

// The fourth- and fifth-generation settings as their status records left them.
void CEventPlayer::applyOlderPenRecords(int32_t gen) {
  SPenGenStatus s;
  auto take = [this](uint8_t code, void* to, size_t n) {
    size_t len = 0;
    const void* from = penGenRecord(code, len);
    std::memset(to, 0, n);
    if (from != nullptr) std::memcpy(to, from, std::min(n, len));
  };
  const uint8_t base = gen == 4 ? 48 : 64;
  take(base, &s.map, sizeof s.map);
  take(gen == 4 ? 52 : 66, &s.param, sizeof s.param);
  take(gen == 4 ? 53 : 67, &s.attr, sizeof s.attr);
  take(gen == 4 ? 56 : 68, &s.renderMode, sizeof s.renderMode);
  take(gen == 4 ? 57 : 69, &s.renderParam, sizeof s.renderParam);
  take(gen == 4 ? 58 : 70, &s.renderOpt, sizeof s.renderOpt);
  if (gen == 4)
    take(60, &s.stroke4, sizeof s.stroke4);
  else
    take(71, &s.stroke5, sizeof s.stroke5);
  paper()->applyOlderPenStatus(gen, s);
}

// The nib received for a generation goes to its renderer with the flatness and angle
// of the recorded pen; without one the renderers draw their standard tip.
void CEventPlayer::handOlderNib(int32_t gen) {
  TPaper* p = paper();
  CPenShapeObj* nib = olderNib(gen);
  if (nib) {
    SPenParam pp = gen == 4 ? p->strokeManager4()->render()->getPenParam() : p->strokeManager5()->render()->penParam();
    pp.radius = nib->getZoomRate() * 100;
    nib->setDataOnly(nullptr, &pp, nullptr);
  }
  p->setOlderPenShapeObj(nib);
}

// The older generations' begin, add and end; false for the sixth.
bool CEventPlayer::replayOlderPoint(const SEvStrokePoint& pt) {
  const int32_t gen = playStroke->VersionID();
  if (gen >= 6) return false;
  TPaper* p = paper();
  TStroke* pen = playStroke.get();
  const bool classic = gen < 4;
  if (!evEnbStat.has(enbStroking)) {
    p->switchPaintLevel(classic ? PAINT_LEVEL_zV2 : gen == 4 ? PAINT_LEVEL_zV4 : PAINT_LEVEL_zV5);
    if (classic) {
      // Pens before the second stroke version, and every pen of the versions up to
      // 2.22, started without the level-2 start of the sample history.
      if (gen < 2 || appVersion() <= 222)
        p->EventStrokeBegin(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
      else
        p->eventStrokeBegin2(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    } else if (gen == 4) {
      handOlderNib(gen);
      p->SetInfluenceOpaqueStroke4(fileVersion > 33);
      p->eventStrokeBegin4(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    } else {
      handOlderNib(gen);
      p->eventStrokeBegin5(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    }
    p->setUseFlowImage(true);
    evEnbStat.add(enbStroking);
  } else {
    if (classic)
      p->EventStrokeAdd2(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    else if (gen == 4)
      p->eventStrokeAdd4(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    else
      p->eventStrokeAdd5(p->FlowImage(), pen, pt.x, pt.y, pt.pressure, false);
    sBox last;
    p->getLastUpdateBox(pen, last);
    p->writeLastUpdateRect(sRect{last.x, last.y, last.x + last.w, last.y + last.h});
    playUpdt.add(updtRefresh);
  }
  sBox box;
  p->getLastUpdateBox(pen, box);
  showBox(box);
  return true;
}

}  // namespace zv
