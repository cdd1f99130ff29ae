// The paper's gradation (what gradient fills and gradient strokes paint with) and the
// conversions between paper coordinates and those of a layer's image or mask.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/units/FillUnits.h"
#include "pixels/ColorMath.h"
#include "selection/filMngr.h"

namespace zv {

namespace {

int32_t toFx(float v) {
  // Positions beyond the 16.16 range (or not numbers) cannot be drawn; keep the
  // conversion defined by pinning them.
  const double d = std::nearbyint(double(v) * 65536.0);
  if (!(d == d)) return 0;
  return int32_t(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
}

const CLayerData* layerAt(const TPaper& p, int32_t idx) {
  const CLayerMngr* m = p.getLayerMngr();
  return m && m->chkIndex(idx) ? m->getLayer(idx) : nullptr;
}

}  // namespace

CGradation& TPaper::grad() const {
  if (!m_grad) {
    // Until the user's gradient is known the paper draws black to white.
    m_defaultGradGroup = std::make_unique<CColorSlotGroup>(4);
    m_defaultGradGroup->setColor(0, 0x00000000u, 255, 65536);
    m_defaultGradGroup->setColor(1, 0xFFFFFFFFu, 255, 65536);
    m_defaultGradGroup->refresh();
    m_grad = std::make_unique<CGradation>(getCurGradColorGroup());
  }
  return *m_grad;
}

void TPaper::setGradation(TPoint p0, TPoint p1) {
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
  g.setGradGroup(getCurGradColorGroup());
  return g.setGradType(gt, gm, gr, rep);
}

bool TPaper::dispatchGradType(const SGradAttr& AAttr) {
  return setGradType(AAttr.gradType, AAttr.gradMap, AAttr.gradRep, AAttr.gradRepCnt);
}

void TPaper::setGradColorGroups(const CColorSlotGroup* user, const CColorSlotGroup* playback) {
  m_userGradGroup = user;
  m_playGradGroup = playback;
  if (m_grad) m_grad->setGradGroup(getCurGradColorGroup());
}

const CColorSlotGroup* TPaper::getCurGradColorGroup() const {
  if (m_playGradGroup && isEventPlaying()) return m_playGradGroup;
  if (m_userGradGroup) return m_userGradGroup;
  if (!m_defaultGradGroup) grad();
  return m_defaultGradGroup.get();
}

uint32_t TPaper::calcGradColor(TPoint pos) const {
  return grad().getColor(pos);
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

// ---------------------------------------------------------------- gradient fill

bool TPaper::gradientFillLayer(TFlowImage* flow, int32_t idx, TPointF p0, TPointF p1, bool undo) {
  setGradation(p0, p1);
  CGradation& g = grad();
  g.setGradGroup(getCurGradColorGroup());
  if (!g.gradGroup() || !g.gradGroup()->isRefreshed()) return false;
  CLayerData* ld = getLayerData(idx);
  const bool maskMode = FEditMode == emLayerMask && ld->HasLayerMask();
  // The points are in the layer image's coordinates; a layer mask lies elsewhere on
  // the paper, so its pixels are looked up where they fall on the image.
  TPoint toImage{0, 0};
  if (maskMode) {
    const TPoint mp = ld->readMaskViewPos();
    toImage = {ld->ViewPos.x - mp.x, ld->ViewPos.y - mp.y};
  }
  const uint32_t col = fillColor();
  return fillFigure(
      flow, idx, undo, kFillGradient, col,
      [&] { return CFillBoxUnit{kFillGradient, flow, idx, col, 0, p0, p1}.write(*eventRecorder); },
      [&](const SFillSetup& s, CDibCore& tc, sBox& box) -> int32_t {
        const sRect& c = s.clip;
        if (c.x1 <= c.x0 || c.y1 <= c.y0) return 0;
        box = {c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
        const CGradationRows rows(g);
        // Short of memory here nothing has changed yet: the command's guard tells of it.
        std::vector<uint32_t> line(size_t(box.w));
        const uint32_t a = uint32_t(std::clamp(std::lround(s.opacity * 255.0f), 0L, 255L));
        for (int32_t y = box.y; y < box.y + box.h; ++y) {
          rows.row(line.data(), box.x + toImage.x, y + toImage.y, box.w);
          for (int32_t i = 0; i < box.w; ++i) {
            const uint32_t px = line[size_t(i)];  // B, G, R, A
            const uint8_t w = mul255(a, px >> 24);
            if (maskMode) {
              // A layer mask takes the gradient's lightness.
              const uint32_t grey = (((px >> 16) & 0xFF) * 77 + ((px >> 8) & 0xFF) * 151 + (px & 0xFF) * 28) >> 8;
              s.maskPut(s.putContext, static_cast<uint8_t*>(tc.seek(box.x + i, y)), box.x + i, y, w, uint8_t(grey));
            } else {
              s.imagePut(s.putContext, static_cast<sBGRA*>(tc.seek(box.x + i, y)), box.x + i, y, w, px);
            }
          }
        }
        return box.w * box.h;
      });
}

}  // namespace zv
