// The level-zV2 pen: the classic pen's begin, sample history and end, with a walker
// that steps along each segment one major-axis pixel at a time and puts a dab of the
// draw mode's own routine every few steps. Recordings made at that level replay
// through it as they were painted.
#include <algorithm>
#include <cmath>
#include <memory>

#include "brush/PutScope.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "document/PaperGeometryMix.h"
#include "pixels/gutil.h"
#include "pixels/vtc.h"
#include "pixels/vtcDab.h"

namespace zv {

namespace {

// Per draw mode: the size floor factor (negative: none), the spacing floor and the
// half-step floor, radii in pixels.
struct SZv2Mode {
  // Applies only while the stroke's version is 0 or below: Draw2 turns to the pen's own PenMin
  // percentage for later versions, and also wherever this factor is not positive.
  float sizeFloor;
  // Compared with the radius at both ends of a segment; one end below it is enough to put a dab at
  // every step.
  float spacingFloor;
  // Tested like the spacing floor, but it halves the step length instead of changing how many
  // steps lie between dabs.
  float halfStepFloor;
};
// Indexed by the numeric value of DrawMode(), so the rows must stay in the order of that enum;
// Draw2 turns away values outside 0 to 8 before it looks here.
constexpr SZv2Mode kZv2Modes[9] = {
    {-1.0f, 8.0f, 2.0f},   // pen
    {0.333f, 0.0f, 0.0f},  // watercolour
    {1.0f, 0.0f, 0.0f},    // blur
    {1.0f, 4.0f, 3.0f},    // erase
    {1.0f, 0.0f, 0.0f},    // blur through the composite
    {-1.0f, 0.0f, 0.0f},   // airbrush
    {-1.0f, 0.0f, 0.0f},   // rub pen
    {-1.0f, 0.0f, 0.0f},   // darken
    {-1.0f, 0.0f, 0.0f},   // lighten
};

// The pen version a level-2 user stroke is recorded as (its begin is group 23).
constexpr int32_t kLevelTwoPenVersion = 2;

// The fraction is dropped, not rounded (63.75 gives 63), and the clamp comes after the integer
// conversion, so v must already fit an int32_t.
int32_t truncByte(float v) {
  return std::clamp(int32_t(std::trunc(v)), 0, 255);
}

}  // namespace

void TPaper::eventStrokeBegin2(TFlowImage* flow, TStroke* AStroke, float x, float y, float p, bool AUndo) {
  // A user stroke of this level is recorded as a stroke of the second pen version, and
  // its replay walks by that version's rules (the size floor among them): the live
  // stroke takes the version it is recorded as, whatever pen it was handed.
  if (AUndo && AStroke) AStroke->SetVersionID(kLevelTwoPenVersion);
  beginClassicStroke(flow, AStroke, x, y, p, AUndo, true);
}

void TPaper::EventStrokeAdd2(TFlowImage* flow, TStroke* AStroke, float mx, float my, float Press, bool AUndo,
                             sBox* AUpdateBox) {
  addClassicSample(flow, AStroke, mx, my, Press, AUndo, AUpdateBox, true);
}

// Walks from sample 2 to sample 1 of the stroke's history, handing each dab to zv2Dab. The step
// count, dab count and progress live on the stroke, so they carry over from one call to the next.
void TPaper::Draw2(TFlowImage* flow, TStroke* AStroke) {
  if (!flow || !AStroke) return;
  AStroke->MinimumRectUpdate();
  const int32_t mode = int32_t(AStroke->DrawMode());
  if (mode < 0 || mode > 8) return;
  const SZv2Mode& mc = kZv2Modes[mode];
  SStrokeData cur{}, prev{};
  AStroke->getSD(cur, 1);
  AStroke->getSD(prev, 2);
  const float g = AStroke->PenGamma();
  // The gamma bends only the two end pressures; between them the walk interpolates in a straight
  // line over the bent values.
  const float p1 = std::pow(cur.p, g), p2 = std::pow(prev.p, g);
  const float dx = cur.x - prev.x, dy = cur.y - prev.y, dp = p1 - p2;
  // The length is that of the longer axis. For dx = 6, dy = -3 it is 6, which gives six steps of
  // (1, -0.5).
  const float len = std::max(std::fabs(dx), std::fabs(dy));
  // A recorded point that cannot be walked to draws nothing.
  if (!(len > 0) || !std::isfinite(len) || !std::isfinite(dp)) return;
  float sx, sy, sp;
  // A move shorter than a pixel is taken as one step of the whole difference, since n rounds up to
  // 1; dividing by the length would carry the step past the sample.
  if (len < 1.0f) {
    sx = dx, sy = dy, sp = dp;
    m_bDirW = std::fabs(dx) >= std::fabs(dy);
  } else if (std::fabs(dx) < std::fabs(dy)) {
    m_bDirW = false;
    sx = dx / std::fabs(dy), sy = dy / std::fabs(dy), sp = dp / std::fabs(dy);
  } else {
    m_bDirW = true;
    sx = dx / std::fabs(dx), sy = dy / std::fabs(dx), sp = dp / std::fabs(dx);
  }
  float x = prev.x + 0.5f, y = prev.y + 0.5f, p = p2;
  // The cap is applied while the count is still a double, so a huge recorded distance cannot
  // overflow the integer conversion.
  int64_t n = int64_t(std::min(std::ceil(double(len)), double(kMaxPenLineSteps)));
  // Four times the true distance covered per major-axis pixel: 4 along an axis, about 5.66 on a
  // diagonal. It feeds the pen progress that the watercolour ramp reads.
  const float unit = std::hypot(dx, dy) / len * 4.0f;

  const float width = AStroke->PenWidth();
  // Without pressure sizing the span stays 0 and each dab has the full pen width as its radius.
  // With it, a width of 20 and a PenMin of 25 give lo = 5 and span = 15, so pressure 0.5 makes a
  // radius of 12.5.
  float lo = width, span = 0.0f;
  if (AStroke->PenIfSize()) {
    float factor = mc.sizeFloor;
    if (AStroke->VersionID() > 0 || !(factor > 0)) factor = AStroke->PenMin() / 100.0f;
    lo = width * factor;
    span = width - lo;
  }
  auto radius = [&](float q) { return lo + span * q; };
  // A spacing that rounds to no step would divide by zero: every step then.
  int64_t every = std::max<int64_t>(1, int64_t(std::ceil(double(AStroke->getPenSpacing()) * width)));
  if (radius(p1) < mc.spacingFloor || radius(p2) < mc.spacingFloor) every = 1;
  if (radius(p1) < mc.halfStepFloor || radius(p2) < mc.halfStepFloor) {
    // Twice the steps at half the length cover the same segment, so thin lines get denser dabs
    // without ending elsewhere.
    n *= 2;
    sx /= 2, sy /= 2, sp /= 2;
  }
  for (int64_t i = 0; i < n; ++i) {
    const float alpha = AStroke->PenIfTrans() ? p : 1.0f;
    // PenCount counts steps over the stroke, not over this call, so the spacing runs on across
    // sample joints instead of restarting at each one.
    if (AStroke->PenCount() % every == 0) {
      // The dab goes down before the position moves on: the segment's start is covered and its end
      // is left to the segment that begins there.
      zv2Dab(flow, AStroke, x, y, alpha, radius(p));
      AStroke->SetPenPutCount(AStroke->PenPutCount() + 1);
    }
    x += sx, y += sy;
    p = std::clamp(p + sp, 0.0f, 1.0f);
    AStroke->IncPenCount();
    AStroke->AddPenProgress(unit * p);
  }
}

// The pen mode writes coverage into the flow's alpha channel, while the other painting modes write
// colour into the flow's image. Each case checks for the target it needs and puts nothing when
// that is absent or disabled.
void TPaper::zv2Dab(TFlowImage* flow, TStroke* AStroke, float x, float y, float alpha, float r) {
  TMTC* img = flow->Image();
  TChannel* ach = flow->Alpha();
  const bool hasImg = img && img->isEnable(), hasAlpha = ach && ach->isEnable();
  const int32_t layer = AStroke->DrawLayer();
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  const float opacity = AStroke->getOpaque();
  const bool protect = AStroke->isMaskProtected();
  SPutContext& k = FPutState->put();
  switch (AStroke->DrawMode()) {
    case DM_PEN:
      if (!hasAlpha) return;
      // Below a radius of 3 both the row and the column routine run, whatever the direction of the
      // segment.
      if (r < 3.0f) {
        drawDotOnChannelAlt(k, *ach, 255, x, y, r, alpha);
        drawDotOnChannelAltByColumns(k, *ach, 255, x, y, r, alpha);
      } else if (AStroke->PenPutCount() < 5) {
        ach->exDrawCircle8(k, x, y, r, 255, alpha, true, true);
      } else if (m_bDirW) {
        drawDotOnChannelAltByColumns(k, *ach, 255, x, y, r, alpha);
      } else {
        drawDotOnChannelAlt(k, *ach, 255, x, y, r, alpha);
      }
      return;
    case DM_WC: {
      if (!hasImg) return;
      SWaterColorWork& wc = AStroke->WCWork();
      const float div = AStroke->PenSpeed() * AStroke->PenWidth() * 2.0f;
      // The share of the draw colour grows with progress. Speed 10 and width 20 make div 400, so
      // progress 100 gives 0.25 and a blend weight of 63. A zero div means the full draw colour at
      // once.
      const float e = div == 0.0f ? 1.0f : std::min(1.0f, AStroke->PenProgress() / div);
      sBGRA work = wc.blendCol[0];
      blendPixelTable(&work, AStroke->DrawColor(), uint8_t(truncByte(e * 255.0f)));
      const int32_t ix = int32_t(std::trunc(x)), iy = int32_t(std::trunc(y));
      uint32_t R = 0, G = 0, B = 0;
      // Four samples around the dab's rim are summed; for y = 50.5 and r = 10 the rows are 61 and
      // 41. The shift by two below turns the sums into averages.
      img->PixelGetAdd(ix, int32_t(std::trunc(y + r + 1)), R, G, B);
      img->PixelGetAdd(ix, int32_t(std::trunc(y - r + 1)), R, G, B);
      img->PixelGetAdd(int32_t(std::trunc(x + r + 1)), iy, R, G, B);
      img->PixelGetAdd(int32_t(std::trunc(x - r + 1)), iy, R, G, B);
      const float avg[3] = {float(R >> 2), float(G >> 2), float(B >> 2)};
      float* pc[3] = {&wc.penCol.R, &wc.penCol.G, &wc.penCol.B};
      const float lim = AStroke->PenEnv() / 10.0f;
      for (int i = 0; i < 3; ++i) {
        // The carried pen colour moves towards the sampled average by at most lim per dab and
        // channel. With PenEnv 50 the limit is 5, so 100 heading for 120 becomes 105, and a gap
        // under 5 closes exactly.
        const float diff = avg[i] - *pc[i];
        *pc[i] = std::fabs(diff) < lim ? avg[i] : *pc[i] + (diff > 0 ? lim : -lim);
      }
      const uint32_t pen = uint32_t(truncByte(wc.penCol.R)) << 16 | uint32_t(truncByte(wc.penCol.G)) << 8 |
                           uint32_t(truncByte(wc.penCol.B));
      blendPixelTable(&work, pen, uint8_t(truncByte(AStroke->PenEnv() * 2.55f)));
      wc.blendCol[1] = work;
      const float a = opacity * (AStroke->PenIfTrans() ? alpha * 0.35f : 0.35f);
      exDrawCircle(k, *img, x, y, r, work.u32(), a, true, AStroke->PenIfEdge());
      return;
    }
    case DM_BLUR: {
      if (!hasImg || !ld || !ld->GetImage(0)) return;
      // The blur size follows the radius and the effect percentage, with a minimum of 1: radius 20
      // at effect 30 gives 6.
      const int32_t n = std::max(1, int32_t(std::trunc(r * AStroke->PenEffect() / 100.0f)));
      if (protect) {
        blurDabFast(k, *img, *ld->GetImage(0), n, x, y, r, opacity * alpha);
      } else {
        TRestorePut4 keep(k, PutColorLerpAlpha);
        blurDabFlatFast(k, *img, *ld->GetImage(0), n, x, y, r, opacity * alpha);
      }
      return;
    }
    case DM_ERASE: {
      if (!hasImg) return;
      const uint32_t neutral = ld ? getLayerModeBGColor(ld->GetMode()) : 0xFFFFFFu;
      std::unique_ptr<TRestorePut4> keep;
      // The put routine is exchanged only for an unprotected mask, and the guard is declared
      // outside the if so that it outlives the draw call.
      if (!protect) keep = std::make_unique<TRestorePut4>(k, EraseAlphaCoverage);
      exDrawCircle(k, *img, x, y, r, neutral, opacity * alpha, true, AStroke->PenIfEdge());
      return;
    }
    case DM_AIRBRUSH:
      if (hasImg) drawDotOnImage(k, *img, AStroke->DrawColor(), x, y, r, opacity * alpha);
      return;
    case DM_RUBPEN: {
      if (!hasImg) return;
      // The tip has to be advanced before getLastPenTC is asked for it; with no tip the dab is
      // left out.
      AStroke->nextDoubleRubPen(*img, x, y);
      if (const CPenTC* tip = AStroke->getLastPenTC()) {
        std::unique_ptr<TRestorePut4> keep;
        if (!protect) keep = std::make_unique<TRestorePut4>(k, PutColorLerpAlpha);
        drawPenTipOnImage(k, *img, AStroke->ActiveLayerBg().u32(), *tip, x, y, r, opacity * alpha);
      }
      return;
    }
    case DM_DARKEN:
    case DM_LIGHTEN: {
      if (!hasImg) return;
      TRestore<const TLightnessCurve*> keep(k.lightness, &FPutState->lightnessCurve());
      drawDotOnImage(k, *img, AStroke->DrawColor(), x, y, r, opacity * alpha);
      return;
    }
    default:
      return;  // the blur through the composite puts no dab
  }
}

// Only the two modes that work through the alpha channel have something to transfer here; false
// for the others means nothing was done.
bool TPaper::flowBltAlphaZV2(TFlowImage* flow, TStroke* AStroke, const sBox& box) {
  if (!AStroke) return false;
  switch (AStroke->DrawMode()) {
    case DM_PEN:
      return flowBltAlphaStd(flow, AStroke, box);
    case DM_BLUR2:
      return flowBltAlphaBlur2(flow, AStroke, box);
    default:
      return false;
  }
}

// Rebuilds the flow's colours inside the box from the layer's image, blurred by a 3x3 kernel whose
// strength comes from the alpha channel. Reading from the layer and writing to the flow keeps
// already blurred pixels out of their neighbours' sums.
bool TPaper::flowBltAlphaBlur2(TFlowImage* flow, TStroke* AStroke, const sBox& box) {
  if (!flow || !AStroke) return false;
  const int32_t layer = AStroke->DrawLayer();
  CLayerData* ld = layerMngr->chkIndex(layer) ? layerMngr->getLayer(layer) : nullptr;
  CBlockVMTC* src = ld ? ld->GetImage(0) : nullptr;
  if (!src) return false;
  // The box arrives in paper coordinates; adding the view position gives layer coordinates, which
  // index the layer, the flow image and the alpha channel alike.
  sBox lb{box.x + ld->ViewPos.x, box.y + ld->ViewPos.y, box.w, box.h};
  TMTC* img = flow->Image();
  const TChannel* a = flow->Alpha();
  if (!clipBoxToSize(lb, {std::min(img->width(), a->width()), std::min(img->height(), a->height())})) return true;
  const int32_t W = src->Width(), H = src->Height();
  if (W <= 0 || H <= 0) return false;
  // Coordinates past the border are clamped, so the kernel repeats the edge pixels there.
  auto at = [&](int32_t x, int32_t y) {
    return sBGRA::fromU32(src->PixelGet(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1)));
  };
  for (int32_t y = lb.y; y < lb.y + lb.h; ++y) {
    for (int32_t x = lb.x; x < lb.x + lb.w; ++x) {
      const uint8_t w = *a->byteAt(x, y);
      sBGRA* d = img->pixel(x, y);
      const sBGRA c = at(x, y);
      if (w < 2) {
        d->B = c.B, d->G = c.G, d->R = c.R;
        continue;
      }
      // Each neighbour weighs 1 and the centre between 30 and 1, less as coverage rises. At w = 16
      // the centre weighs 16 of 24: a 200 among neighbours of 80 becomes 160. From w = 31 on it is
      // a plain average of nine.
      const uint32_t centre = 32u - std::min<uint32_t>(w, 31u);
      uint32_t b = c.B * centre, g = c.G * centre, r = c.R * centre;
      for (int32_t ky = -1; ky <= 1; ++ky)
        for (int32_t kx = -1; kx <= 1; ++kx) {
          if (!kx && !ky) continue;
          const sBGRA q = at(x + kx, y + ky);
          b += q.B, g += q.G, r += q.R;
        }
      const uint32_t total = centre + 8;
      d->B = uint8_t(b / total), d->G = uint8_t(g / total), d->R = uint8_t(r / total);
    }
  }
  return true;
}

}  // namespace zv
