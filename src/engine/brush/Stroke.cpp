/*
 * Holds the pen settings and draws the strokes of the oldest pens. A begin call resets the sample
 * history and counters and, for the water colour and rub pens, reads the canvas under the start
 * point. AddStroke or setStrokePos then places the current segment in history entries 2 and 1, and
 * DrawLine walks from point to point, handing some of its steps to putDab, which draws according
 * to the mode. DrawLine takes its update rectangle from the history and not from its arguments, so
 * the history must be set first. The pen count and progress run on from one DrawLine to the next,
 * which keeps the dab rhythm even across segments.
 */
#include "brush/Stroke.h"

#include <algorithm>
#include <cmath>

#include "brush/PenTip.h"
#include "brush/pen.h"
#include "pixels/TrueCnvs.h"
#include "pixels/gutil.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// sizeByPressure decides whether m_penIfSize has any effect in GetPenWidth; tone and grad only
// answer the two support queries.
struct SModeConst {
  float spacing;  // negative: the pen's own
  bool tone, grad, sizeByPressure;
};
// In TDrawMode order.
constexpr SModeConst kModes[DM_MAX_NUM] = {
    {1.0f / 6.0f, true, true, true},   // DM_PEN
    {1.0f / 12.0f, true, true, true},  // DM_WC
    {0.25f, true, false, true},        // DM_BLUR
    {0.25f, false, false, true},       // DM_ERASE
    {0.25f, false, false, false},      // DM_BLUR2
    {-1.0f, true, true, true},         // DM_AIRBRUSH
    {-1.0f, true, false, true},        // DM_RUBPEN
    {-1.0f, true, false, true},        // DM_DARKEN
    {-1.0f, true, false, true},        // DM_LIGHTEN
};
// A mode at or past DM_MAX_NUM reads the pen's row instead of running past the table.
const SModeConst& modeConst(TDrawMode dm) {
  return kModes[dm < DM_MAX_NUM ? dm : DM_PEN];
}

// The clamp is done in double because a float cannot hold 2147483647 exactly, and converting a
// value outside the int range is undefined. NaN gives 0, and 1e12 gives 2147483647.
int32_t trunc32(float v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::trunc(double(v)), -2147483648.0, 2147483647.0));
}

// Floor to an even number (two's complement floors).
int32_t evenDown(int32_t v) {
  // Clearing the low bit moves negatives down as well: 5 becomes 4 and -3 becomes -4.
  return v & ~1;
}

}  // namespace

TStroke::TStroke(int32_t ver) : m_versionID(ver) {
  m_drawColor = 0;
  m_bgCol = 0xFFFFFFu;
  // Inside the constructor this virtual call reaches TStroke's own setOpaque, never an override.
  setOpaque(1.0f);
  for (CPenTC& t : penTC) t.clear();
}

// m_changed is raised only by a real change of colour; setFgCol writes the same field without
// touching the flag.
void TStroke::SetDrawColor(uint32_t color) {
  if (color != m_drawColor) m_changed = true;
  m_drawColor = color;
}

void TStroke::setOpaque(float v) {
  m_opaque = std::clamp(v, 0.01f, 1.0f);
}

// Returns whether the switch moved. With updt the pixel routines are chosen again even when it did
// not.
bool TStroke::switchScreenTone(bool sw, bool updt) {
  const bool changed = sw != m_bUseTone;
  if (changed) m_changed = true;
  m_bUseTone = sw;
  if (updt) selectPixelPut();
  return changed;
}

bool TStroke::switchGradation(bool sw, bool updt) {
  const bool changed = sw != m_bUseGradation;
  if (changed) m_changed = true;
  m_bUseGradation = sw;
  if (updt) selectPixelPut();
  return changed;
}

// Unlike the tone and gradation switches this leaves m_changed alone, so the return value is the
// only report of a change.
bool TStroke::switchMaskProtection(bool sw, bool updt) {
  const bool changed = sw != m_bProtectMask;
  m_bProtectMask = sw;
  if (updt) selectPixelPut();
  return changed;
}

// The choice is written into the document's put context, not into the stroke, which is why the
// method can be const. Without a document or a context nothing happens.
void TStroke::selectPixelPut() const {
  if (SPutContext* k = m_doc ? m_doc->penPutContext() : nullptr) zv::selectPixelPut(*k, pixelPutSwitches());
}

bool TStroke::isScreenToneSupported() const {
  return modeConst(m_drawMode).tone;
}
bool TStroke::isGradationSupported() const {
  return modeConst(m_drawMode).grad;
}

void TStroke::SetDrawMode(TDrawMode dm) {
  if (dm != m_drawMode) m_changed = true;
  m_drawMode = dm;
}

namespace {
template <class T>
void storeChanged(T& field, T v, bool& changed) {
  // Written as a negated equality, so a NaN on either side counts as a change.
  if (!(field == v)) changed = true;
  field = v;
}
}  // namespace

void TStroke::SetPenMin(float size) {
  storeChanged(m_penMin, size, m_changed);
}
void TStroke::SetPenWidth(float width) {
  storeChanged(m_penWidth, width, m_changed);
  // The clamp comes after the comparison, so the flag is judged on the width as it was asked for.
  m_penWidth = std::clamp(m_penWidth, 0.1f, 500.0f);
}
void TStroke::SetPenIfSize(bool enabled) {
  storeChanged(m_penIfSize, enabled, m_changed);
}
void TStroke::SetPenIfTrans(bool enabled) {
  storeChanged(m_penIfTrans, enabled, m_changed);
}
void TStroke::SetPenIfEdge(bool enabled) {
  storeChanged(m_penIfEdge, enabled, m_changed);
}
void TStroke::SetPenGamma(float gamma) {
  if (gamma == m_penGamma) return;
  m_penGamma = std::clamp(gamma, 0.01f, 6.0f);
  m_changed = true;
}
void TStroke::SetPenEffect(float v) {
  storeChanged(m_penEffect, v, m_changed);
}
void TStroke::SetPenEnv(float v) {
  storeChanged(m_penEnv, v, m_changed);
}
void TStroke::SetPenSpeed(float v) {
  storeChanged(m_penSpeed, v, m_changed);
}
// Only modes whose table spacing is negative read this value; the others keep their fixed spacing.
void TStroke::setPenSpacing(float sp) {
  m_penSpacing = std::clamp(sp, 0.02f, 2.0f);
}

float TStroke::getOpaque() const {
  return m_doc && m_doc->isPaintLevelzV1() ? 1.0f : m_opaque;
}

// Opacity as a byte, rounded down: 0.5 gives 127.5 and so 127. Documents of the V1 paint level
// always get 255, matching the 1.0 of getOpaque.
uint32_t TStroke::OpaqueDWORD() const {
  if (m_doc && m_doc->isPaintLevelzV1()) return 255;
  return uint32_t(std::clamp(trunc32(getOpaque() * 255.0f), 0, 255));
}

float TStroke::getPenSpacing() const {
  const float fixed = modeConst(m_drawMode).spacing;
  const float s = fixed >= 0 ? fixed : m_penSpacing;
  // m_penSpacing starts at 0, so this floor gives a usable step to a pen that was never given a
  // spacing.
  return s < 0.02f ? 0.02f : s;
}

// m_penMin is a percentage of the full width. With width 20, minimum 25 and pressure 0.5 the
// smallest width is 5 and the result 5 + 0.5 * 15 = 12.5.
float TStroke::GetPenWidth(float p) const {
  const float w = m_penWidth;
  if (modeConst(m_drawMode).sizeByPressure && m_penIfSize) {
    const float mn = w * m_penMin / 100.0f;
    return mn + p * (w - mn);
  }
  return w;
}

// Returns the slot nextDoubleRubPen will fill next, which in that sequence holds the capture
// before the latest one. After nextSingleRubPen it is slot 0, the one just taken; right after
// initRubPen it is slot 1, just cleared. Before the first initRubPen the result is null.
CPenTC* TStroke::getLastPenTC() {
  if (actPenTC < 0) return nullptr;
  return &penTC[(actPenTC & 1) ? 0 : 1];
}

// Grows the range outwards to even edges. From 3.4 to 7.2 the left edge is 3, then 2, and the
// right edge is 8 + 1 = 9, then 8, so the box starts at 2 and is 6 wide.
sBox TStroke::rangeToBox(const SUpdateRange& r) {
  const int32_t l = evenDown(trunc32(std::floor(r.x0))), t = evenDown(trunc32(std::floor(r.y0)));
  const int32_t rr = evenDown(trunc32(std::ceil(r.x1)) + 1), b = evenDown(trunc32(std::ceil(r.y1)) + 1);
  return sBox{l, t, rr - l, b - t};
}

// ---- stroke work ---------------------------------------------------------------------------------

void TStroke::resetStroke(float hx, float hy, uint32_t ABGColor) {
  m_penPutCount = 0;
  m_penCount = 0;
  m_penProgress = 0;
  curLayerBG = sBGRA::fromU32(ABGColor);
  // The range starts inside out, so the first unite replaces all four edges. Until then
  // GetMinimumStrokeRange yields a box of negative size.
  updtRangeAll = SUpdateRange{65535.0f, -65535.0f, 65535.0f, -65535.0f};
  // Filling the whole history with the start point lets the first midpoints and rectangles be
  // computed before eight samples have arrived.
  for (SStrokeData& s : strokeData) s = SStrokeData{hx, hy, 0.0f};
}

void TStroke::startWork(TMTC* ADstImage, float _x, float _y) {
  // Without an enabled image the water colour state and the rub captures stay as the stroke before
  // left them.
  if (!ADstImage || !ADstImage->isEnable()) return;
  switch (m_drawMode) {
    case DM_WC: {
      uint32_t R = 0, G = 0, B = 0;
      const int32_t cx = trunc32(_x), cy = trunc32(_y);
      for (int32_t dy = -5; dy <= 5; ++dy)
        for (int32_t dx = -5; dx <= 5; ++dx) ADstImage->PixelGetAdd(cx + dx, cy + dy, R, G, B);
      // The loops add up 11 by 11 points, so each sum is divided by 121 to get the mean colour
      // around the start.
      sBGRA c{uint8_t(B / 121), uint8_t(G / 121), uint8_t(R / 121), 0};
      m_wcWork.firstCol = c;
      m_wcWork.penCol = sfRGBA{float(c.R), float(c.G), float(c.B), 0.0f};
      m_wcWork.blendCol[0] = c;
      // The weight falls as m_penEffect rises: 0 gives 255 and 40 gives 255 - 102 = 153.
      const int32_t w = 255 - trunc32(m_penEffect * 255.0f / 100.0f);
      blendPixelTable(&m_wcWork.blendCol[0], m_drawColor, uint8_t(std::clamp(w, 0, 255)));
      break;
    }
    case DM_RUBPEN:
      initRubPen(*ADstImage, _x, _y, 0.0f, m_penWidth);
      break;
    default:
      break;
  }
}

void TStroke::storeAirMap(TFallOffTable& table) const {
  // The air maps name the curves of the tips' grade maps; the flat one is a round top
  // held full out to the rim.
  SGradeMapParam g{GMAP_ROUNDTOP, 0, 0};
  switch (m_abMap) {
    case ABMAP_FLAT90:
      g.flatRate = 1000;
      break;
    case ABMAP_CIRCLE:
      g.mapType = GMAP_CIRCLE;
      break;
    case ABMAP_LINEAR:
      g.mapType = GMAP_LINEAR;
      break;
    case ABMAP_PINTOP:
      g.mapType = GMAP_PINTOP;
      break;
    default:
      break;
  }
  CGradeMapObj map(g);
  // If the map cannot be built, the document's table keeps the curve it already had.
  if (!map.start(kFallOffEntries)) return;
  std::copy(map.MapTable().begin(), map.MapTable().end(), table.begin());
}

// The two modes use reciprocal values: at effect 50 darkening passes 1.1 and lightening 1 / 1.1,
// about 0.91. In other modes the curve is left untouched.
void TStroke::storeLightnessCurve(TLightnessCurve& curve) const {
  if (m_drawMode == DM_DARKEN) BuildLightnessCurve(curve, m_penEffect * 0.002f + 1.0f);
  if (m_drawMode == DM_LIGHTEN) BuildLightnessCurve(curve, 1.0f / (m_penEffect * 0.002f + 1.0f));
}

void TStroke::initBeginStroke(TMTC* ADstImage, float _x, float _y, float _p, uint32_t ABGColor) {
  (void)_p;
  resetStroke(_x, _y, ABGColor);
  startWork(ADstImage, _x, _y);
}

void TStroke::InitBeginStrokeOld(TMTC* ADstImage, float _x, float _y, float _p, uint32_t ABGColor,
                                 int32_t AShiftX, int32_t AShiftY) {
  (void)_p;
  // The shift moves only the sample history; startWork still reads the image at the unshifted
  // point.
  resetStroke(_x + float(AShiftX), _y + float(AShiftY), ABGColor);
  startWork(ADstImage, _x, _y);
}

void TStroke::AddStroke(float x, float y, float p) {
  // Runs from the oldest entry down, so each sample is copied before it is overwritten. Entry 0 is
  // the newest.
  for (size_t i = 7; i > 0; --i) strokeData[i] = strokeData[i - 1];
  strokeData[0] = SStrokeData{x, y, p};
  if (!m_bRawPoint) {
    // Segments run between successive midpoints.
    const SStrokeData& a = strokeData[0];
    const SStrokeData& b = strokeData[2];
    // Entry 2 is already the previous midpoint, so each new midpoint lies halfway between it and
    // the new sample, and the raw sample that moved into entry 1 is replaced. From a start at 0,
    // samples 8 and 16 give midpoints 4 and then (16 + 4) / 2 = 10.
    strokeData[1] = SStrokeData{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.p + b.p) * 0.5f};
  }
}

// Entry 2 is where the segment starts and entry 1 where it ends, the same layout AddStroke leaves
// behind.
void TStroke::setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2) {
  strokeData[2] = SStrokeData{x1, y1, p1};
  strokeData[1] = SStrokeData{x2, y2, p2};
}

void TStroke::MinimumRectUpdate() {
  // The margin is the full pen width plus 2 on each side: width 4 at x = 10 covers 4 to 16.
  const float r = m_penWidth + 2.0f;
  auto box = [r](const SStrokeData& s) { return SUpdateRange{s.x - r, s.x + r, s.y - r, s.y + r}; };
  auto unite = [](SUpdateRange& a, const SUpdateRange& b) {
    a.x0 = std::min(a.x0, b.x0);
    a.x1 = std::max(a.x1, b.x1);
    a.y0 = std::min(a.y0, b.y0);
    a.y1 = std::max(a.y1, b.y1);
  };
  updtRange = box(strokeData[1]);
  unite(updtRange, box(strokeData[2]));
  // std::min and std::max return their first argument when the second is NaN, so a NaN edge leaves
  // that edge of the stroke's range as it was.
  unite(updtRangeAll, updtRange);
}

void TStroke::putDab(float x, float y, float p, TMTC* imageflow, TChannel* alphaflow, const SPenLayer& ld,
                     bool alongX, uint32_t eraseColour) {
  // The half moves the dab to the centre of the pixel.
  const float cx = x + 0.5f, cy = y + 0.5f;
  const float w = m_penWidth;
  // Each mode draws into just one of the two targets, and a dab whose target is absent or disabled
  // is dropped.
  const bool img = imageflow && imageflow->isEnable(), ch = alphaflow && alphaflow->isEnable();
  switch (m_drawMode) {
    case DM_PEN: {
      if (!ch) return;
      const float r = GetPenWidth(p), a = m_penIfTrans ? p : 1.0f;
      // Between widths 1 and 8 both the circle and the span are drawn; at 1 or below only the span
      // remains.
      if (r > 1.0f) alphaflow->zv11_DrawCircle(cx, cy, r, 255, a, true, false);
      // Thin pens also get a span across the walk, so thin lines stay closed.
      if (r < 8.0f && ld.put) {
        if (alongX)
          alphaflow->exDrawAntiYLine(*ld.put, cx, cy, r, 255, a, true);
        else
          alphaflow->exDrawAntiXLine(*ld.put, cx, cy, r, 255, a, true);
      }
      break;
    }
    case DM_WC: {
      if (!img) return;
      // With size by pressure the dab goes from a third of the width to all of it: width 30 gives
      // 10 at no pressure and 30 at full.
      const float r = m_penIfSize ? w / 3.0f + p * 2.0f * w / 3.0f : w;
      const float a = m_penIfTrans ? 0.35f * p : 0.35f;
      const float prod = 2.0f * w * m_penSpeed;
      // The share of travel towards the pen colour. With width 30 and speed 2 the full way is 120,
      // so a progress of 60 gives 0.5 and a weight of 127. A speed of 0 counts as arrived, which
      // also avoids dividing by zero.
      const float t = std::clamp(prod == 0.0f ? 1.0f : m_penProgress / prod, 0.0f, 1.0f);
      // Each dab starts again from blendCol[0], so these blends do not pile up; only penCol
      // carries over from dab to dab.
      m_wcWork.blendCol[1] = m_wcWork.blendCol[0];
      blendPixelTable(&m_wcWork.blendCol[1], m_drawColor, uint8_t(trunc32(t * 255.0f)));
      const int32_t d = trunc32(r + 1.0f), ix = trunc32(cx), iy = trunc32(cy);
      uint32_t R = 0, G = 0, B = 0;
      imageflow->PixelGetAdd(ix - d, iy, R, G, B);
      imageflow->PixelGetAdd(ix + d, iy, R, G, B);
      imageflow->PixelGetAdd(ix, iy - d, R, G, B);
      imageflow->PixelGetAdd(ix, iy + d, R, G, B);
      const float avg[3] = {float(R >> 2), float(G >> 2), float(B >> 2)};
      float* pc[3] = {&m_wcWork.penCol.R, &m_wcWork.penCol.G, &m_wcWork.penCol.B};
      // Each channel of penCol follows the canvas by at most m_penEnv / 10 per dab. At 50 the
      // limit is 5: a gap of 3 closes at once, a gap of 20 shrinks to 15.
      const float lim = m_penEnv / 10.0f;
      for (int i = 0; i < 3; ++i) {
        const float diff = avg[i] - *pc[i];
        *pc[i] = std::fabs(diff) < lim ? avg[i] : *pc[i] + (diff > 0 ? lim : -lim);
      }
      const uint32_t pen = uint32_t(std::clamp(trunc32(m_wcWork.penCol.R), 0, 255)) << 16 |
                           uint32_t(std::clamp(trunc32(m_wcWork.penCol.G), 0, 255)) << 8 |
                           uint32_t(std::clamp(trunc32(m_wcWork.penCol.B), 0, 255));
      sBGRA col = m_wcWork.blendCol[1];
      blendPixelTable(&col, pen, uint8_t(std::clamp(trunc32(m_penEnv * 255.0f / 100.0f), 0, 255)));
      m_wcWork.blendCol[1] = col;
      zv11_DrawCircle(*imageflow, cx, cy, r, col.u32(), a, true, m_penIfEdge);
      break;
    }
    case DM_BLUR:
      if (img && ld.image) blurCircleDab(*imageflow, *ld.image, trunc32(w * m_penEffect / 100.0f), cx, cy, w);
      break;
    case DM_ERASE:
      if (img)
        zv11_DrawCircle(*imageflow, cx, cy, w, eraseColour, m_penIfTrans ? p : 1.0f, true, m_penIfEdge);
      break;
    case DM_BLUR2:
      if (ch)
        alphaflow->zv11_DrawCircle(cx, cy, w, uint8_t(std::clamp(trunc32(32.0f * p), 0, 255)), 1.0f, true,
                                   true);
      break;
    default:
      break;  // drawn by the document's legacy drawing
  }
}

void TStroke::DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC* imageflow,
                       TChannel* alphaflow, const SPenLayer& ld) {
  // Done before the points are checked, so the update range is renewed even when the line is then
  // rejected.
  MinimumRectUpdate();
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !std::isfinite(p1) || !std::isfinite(p2))
    return;  // a recorded point that cannot be walked to
  const uint32_t eraseColour = getLayerModeBGColor(ld.mode);
  const float w = m_penWidth;
  int32_t n = 1;
  switch (m_drawMode) {
    case DM_PEN:
      // The thinner end sets the interval, so the dabs stay close enough there: widths 40 and 20
      // give 6 and 3, and every third step draws.
      n = std::min(trunc32(GetPenWidth(p1) / 8.0f) + 1, trunc32(GetPenWidth(p2) / 8.0f) + 1);
      break;
    case DM_WC:
      n = trunc32(w / 12.0f) + 1;
      break;
    case DM_ERASE:
      n = std::min(trunc32(GetPenWidth(p1) / 4.0f) + 1, trunc32(GetPenWidth(p2) / 4.0f) + 1);
      break;
    case DM_BLUR:
    case DM_BLUR2:
      n = trunc32(w / 4.0f) + 1;
      break;
    default:
      break;
  }
  // n is a divisor in the loop below, and a recorded pressure outside 0 to 1 could bring it to
  // zero or less.
  if (n < 1) n = 1;
  const float dx = x2 - x1, dy = y2 - y1, dp = p2 - p1;
  const bool alongX = std::fabs(dx) > std::fabs(dy);
  const float major = alongX ? std::fabs(dx) : std::fabs(dy);
  // One step per pixel of the longer axis plus the start: a length of 10.6 gives 11 steps. A line
  // of no length still takes one step, and the divisions by major are guarded for it.
  int64_t steps = int64_t(std::min(std::trunc(double(major)), double(kMaxPenLineSteps))) + 1;
  float sx, sy;
  const float sp = major == 0.0f ? 0.0f : dp / major;
  if (alongX) {
    sx = dx >= 0 ? 1.0f : -1.0f;
    sy = dy / major;
  } else {
    sy = dy >= 0 ? 1.0f : -1.0f;
    sx = major == 0.0f ? 0.0f : dx / major;
  }
  float stepP = sp;
  bool half = false;
  if (m_drawMode == DM_PEN)
    half = m_penIfSize ? (GetPenWidth(p1) < 2.0f || GetPenWidth(p2) < 2.0f) : w < 2.0f;
  else if (m_drawMode == DM_ERASE)
    half = w < 3.0f;
  // Thin pens walk in half pixels, with twice the steps and half the increments, so the end point
  // stays the same.
  if (half) {
    steps *= 2;
    sx *= 0.5f;
    sy *= 0.5f;
    stepP *= 0.5f;
  }
  const float L = std::sqrt(dx * dx + dy * dy);
  // Spread so that a walk in whole steps at full pressure adds four times its length: a line of 4
  // by 3 has length 5 and takes 5 steps of 4, making 20.
  const float progressUnit = L / (std::trunc(major) + 1.0f) * 4.0f;
  float x = x1, y = y1, p = p1;
  for (int64_t i = 0; i < steps; ++i) {
    // The count is not reset per line, so a short line may draw nothing and the next one continues
    // the interval.
    if (m_penCount % n == 0)
      putDab(x, y, std::clamp(p, 0.0f, 1.0f), imageflow, alphaflow, ld, alongX, eraseColour);
    x += sx;
    y += sy;
    p += stepP;
    IncPenCount();
    AddPenProgress(progressUnit * p);
  }
}

// ---- rub pens ------------------------------------------------------------------------------

void TStroke::initRubPen(const TMTC& dst, float x, float y, float /*p*/, float r) {
  // Slot 0 takes the capture at the start point and slot 1 is left empty until nextDoubleRubPen
  // first fills it.
  actPenTC = 0;
  lastPos = TPoint{trunc32(x), trunc32(y)};
  penTC[0].clear();
  penTC[1].clear();
  penTC[0].init(dst, x, y, r);
}

bool TStroke::nextSingleRubPen(const TMTC& dst, float x, float y, float r) {
  const TPoint pos{trunc32(x), trunc32(y)};
  // Movement inside the same whole pixel takes no new capture, and the caller learns this from the
  // false result.
  if (pos == lastPos) return false;
  lastPos = pos;
  // The odd value makes getLastPenTC return slot 0, the only slot this variant fills.
  actPenTC = 1;
  penTC[0].init(dst, x, y, r);
  return true;
}

bool TStroke::nextDoubleRubPen(const TMTC& dst, float x, float y, float r) {
  const TPoint pos{trunc32(x), trunc32(y)};
  if (pos == lastPos) return false;
  lastPos = pos;
  const int32_t k = actPenTC;
  // The captures alternate so that the one before stays available: count 0 fills slot 1, count 1
  // fills slot 0, and so on.
  penTC[(k & 1) ? 0 : 1].init(dst, x, y, r);
  actPenTC = k + 1;
  return true;
}

}  // namespace zv
