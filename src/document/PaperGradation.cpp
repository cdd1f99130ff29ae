// The paper's gradation (what gradient fills and gradient strokes paint with) and the
// conversions between paper coordinates and those of a layer's image or mask.
#include <algorithm>
#include <climits>
#include <cmath>

#include "document/Paper.h"

namespace zv {

namespace {

// Converts to 16.16 fixed point: 1.5 becomes 98304, while 40000 would need 2621440000 and is
// pinned to 2147483647.
int32_t toFx(float v) {
  // Positions beyond the 16.16 range (or not numbers) cannot be drawn; keep the
  // conversion defined by pinning them.
  const double d = std::nearbyint(double(v) * 65536.0);
  // Only a NaN differs from itself. It has to leave before the cast, since clamp would let it
  // through and converting it to an integer is undefined.
  if (!(d == d)) return 0;
  return int32_t(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
}

// Gives null without a layer manager or for a bad index; the conversions below then leave the
// position as it is.
const CLayerData* layerAt(const TPaper& p, int32_t idx) {
  const CLayerMngr* m = p.__getLayerMngr();
  return m && m->chkIndex(idx) ? m->getLayer(idx) : nullptr;
}

}  // namespace

// Builds the gradation on first use, from const methods too, so the members it fills are a cache.
CGradation& TPaper::grad() const {
  if (!m_grad) {
    // Until the user's gradient is known the paper draws black to white.
    m_defaultGradGroup = std::make_unique<CColorSlotGroup>(4);
    m_defaultGradGroup->setColor(0, 0x00000000u, 255, 65536);
    m_defaultGradGroup->setColor(1, 0xFFFFFFFFu, 255, 65536);
    m_defaultGradGroup->refresh();
    // The default group must exist before this call: getCurGradColorGroup calls back into grad()
    // when it finds none, and would recurse without end.
    m_grad = std::make_unique<CGradation>(getCurGradColorGroup());
  }
  return *m_grad;
}

void TPaper::setGradation(TPoint p0, TPoint p1) {
  // The shift is done unsigned so that negative coordinates stay well defined: -1 becomes -65536.
  // Values outside -32768 to 32767 wrap here, unlike the float form, which pins them.
  setGradationFX({int32_t(uint32_t(p0.x) << 16), int32_t(uint32_t(p0.y) << 16)},
                 {int32_t(uint32_t(p1.x) << 16), int32_t(uint32_t(p1.y) << 16)});
}

void TPaper::setGradation(TPointF p0, TPointF p1) {
  setGradationFX({toFx(p0.x), toFx(p0.y)}, {toFx(p1.x), toFx(p1.y)});
}

void TPaper::setGradationFX(TPoint p0, TPoint p1) {
  grad().setPos(p0, p1);
}

void TPaper::getGradationFX(TPoint& p0, TPoint& p1) const {
  grad().getPosFX(p0, p1);
}

void TPaper::getGradType(SGradAttr& attr) const {
  attr = grad().attr();
}

bool TPaper::setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep) {
  CGradation& g = grad();
  // The group is chosen anew each time, because playback may have started or ended since the last
  // call.
  g.setGradGroup(getCurGradColorGroup());
  return g.setGradType(gt, gm, gr, rep);
}

bool TPaper::dispatchGradType(const SGradAttr& AAttr) {
  return setGradType(AAttr.gradType, AAttr.gradMap, AAttr.gradRep, AAttr.gradRepCnt);
}

bool TPaper::dispatchDefaultGradType() {
  SGradAttr a;
  InitGradAttr(a);
  return dispatchGradType(a);
}

// Only the pointers are kept, so both groups must stay alive until they are replaced here. Null
// for either one falls back to the next choice in getCurGradColorGroup.
void TPaper::setGradColorGroups(const CColorSlotGroup* user, const CColorSlotGroup* playback) {
  m_userGradGroup = user;
  m_playGradGroup = playback;
  if (m_grad) m_grad->setGradGroup(getCurGradColorGroup());
}

// The playback group counts only while events are playing; then comes the user's group, then the
// default one.
const CColorSlotGroup* TPaper::getCurGradColorGroup() const {
  if (m_playGradGroup && isEventPlaying()) return m_playGradGroup;
  if (m_userGradGroup) return m_userGradGroup;
  if (!m_defaultGradGroup) grad();
  return m_defaultGradGroup.get();
}

uint32_t TPaper::calcGradColor(TPoint pos) const {
  return grad().getColor(pos);
}

// Without a stroke or a valid layer the mode is LM_STD.
TLayerMode TPaper::getStrokeLM(const TStroke* Stroke) const {
  const CLayerData* ld = Stroke ? layerAt(*this, Stroke->DrawLayer()) : nullptr;
  return ld ? ld->GetMode() : LM_STD;
}

void TPaper::getLayerOfs(int32_t idx, TPoint& pos) const {
  const CLayerData* ld = layerAt(*this, idx);
  pos = ld ? ld->ViewPos : TPoint{0, 0};
}

// With ViewPos (10, -4), layer position (12, 0) becomes paper position (2, 4); PaperPosToLayerPos
// adds the same offset and restores it.
void TPaper::LayerPosToPaperPos(int32_t idx, TPoint& pos) const {
  if (const CLayerData* ld = layerAt(*this, idx)) pos = {pos.x - ld->ViewPos.x, pos.y - ld->ViewPos.y};
}

void TPaper::PaperPosToLayerPos(int32_t idx, TPoint& pos) const {
  if (const CLayerData* ld = layerAt(*this, idx)) pos = {pos.x + ld->ViewPos.x, pos.y + ld->ViewPos.y};
}

void TPaper::PaperPosToLayerPos(int32_t idx, float& x, float& y) const {
  if (const CLayerData* ld = layerAt(*this, idx)) {
    x += float(ld->ViewPos.x);
    y += float(ld->ViewPos.y);
  }
}

// The mask has a view offset of its own, so the layer's ViewPos plays no part. Without a layer
// mask the position stays unchanged.
void TPaper::PaperPosToLayerMaskPos(int32_t idx, TPoint& pos) const {
  const CLayerData* ld = layerAt(*this, idx);
  if (!ld || !ld->HasLayerMask()) return;
  const TPoint m = ld->readMaskViewPos();
  pos = {pos.x + m.x, pos.y + m.y};
}

}  // namespace zv
