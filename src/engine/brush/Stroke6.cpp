/*
 * Turns pen packets into a trail of brush dabs. In the smoothed mode a packet passes through a
 * moving average and a cubic B-spline, which is flattened into points; segment then lays dabs
 * along the lines between them, while raw mode joins the packets directly. InitStroke has to come
 * before the begin packet, since it clears the distances and flags and seeds the jitter
 * generators. The distance left to the next dab, the draw colour and the previous point carry over
 * from segment to segment, so packets must arrive in stroke order. The areas drawn are gathered
 * first per call and then for the whole stroke.
 */
#include "brush/Stroke6.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pixels/TrueCnvs.h"

namespace zv {

// ---- moving average ------------------------------------------------------------------------

TMovingAverage::TMovingAverage(int32_t ACounts) : FDataCounts(std::clamp(ACounts, 1, 32)) {}

// Keeps a running sum so that each packet costs one subtraction and one addition whatever the
// window size. With a window of 3 filled with x = 10 the sum is 30; adding 16 makes it 30 - 10 +
// 16 = 36.
void TMovingAverage::Add(const TStrokePacket& AData) {
  if (FDataQueue.empty()) {
    // The window starts full of copies of the first sample: its average is the sample.
    FSumData.Initialize();
    for (int32_t i = 0; i < FDataCounts; ++i) {
      FDataQueue.push_back(AData);
      FSumData = FSumData + AData;
    }
    return;
  }
  const TStrokePacket oldest = FDataQueue.front();
  FDataQueue.pop_front();
  FDataQueue.push_back(AData);
  FSumData = (FSumData - oldest) + AData;
}

// An empty queue makes the next Add fill the window afresh, so nothing of the earlier samples is
// left in the sum.
void TMovingAverage::Clear() {
  FDataQueue.clear();
  FSumData.Initialize();
}

// ---- B-spline ------------------------------------------------------------------------------

TStrokePacket TBSplineInterpolate::Point(float t) const {
  // The four weights add up to 6 for any t, hence the final factor of one sixth. At t = 0 they are
  // 1, 4, 1 and 0, so the curve passes near its control points and not through them.
  const float t2 = t * t, t3 = t * t2;
  const float w0 = -t3 + 3.0f * t2 - 3.0f * t + 1.0f;
  const float w1 = 3.0f * t3 - 6.0f * t2 + 4.0f;
  const float w2 = -3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f;
  const float w3 = t3;
  return (((FData[1] * w1 + FData[0] * w0) + FData[2] * w2) + FData[3] * w3) * 0.16666667f;
}

// Entry i of the list is the point at tb and entry i - 1 the point at ta. A piece is split while
// the curve's middle lies more than half a pixel from the chord's middle (0.25 is the square) and
// the piece is longer than 1/16, so one curve yields at most 17 points. A NaN distance fails the
// test and ends the splitting.
void TBSplineInterpolate::refine(float ta, float tb, size_t i) {
  const float tc = (ta + tb) * 0.5f;
  const TStrokePacket C = Point(tc);
  const TStrokePacket M = (FInterpolateList[i - 1] + FInterpolateList[i]) * 0.5f;
  const float ex = C.x - M.x, ey = C.y - M.y;
  if (!(ex * ex + ey * ey > 0.25f && tb - ta > 0.0625f)) return;
  FInterpolateList.insert(FInterpolateList.begin() + ptrdiff_t(i), C);
  // Right half first, so that the left half's insertions do not shift it.
  refine(tc, tb, i + 1);
  refine(ta, tc, i);
}

void TBSplineInterpolate::Add(const TStrokePacket& AData) {
  if (AData.info == siBeginStroke) {
    // Four equal control points hold the curve at the start, so nothing of an earlier stroke bends
    // it.
    for (auto& p : FData) p = AData;
  } else {
    FData[0] = FData[1];
    FData[1] = FData[2];
    FData[2] = FData[3];
    FData[3] = AData;
  }
  // Points of the previous piece that were not fetched are dropped here, so the caller has to
  // drain the list before adding again.
  FInterpolateList.clear();
  FHead = 0;
  FInterpolateList.push_back(Point(0.0f));
  // This end point is also where the next piece begins, since shifting the control points turns
  // weights 1, 4, 1 at t = 1 into the same weights at t = 0.
  FInterpolateList.push_back(Point(1.0f));
  refine(0.0f, 1.0f, 1);
}

// The last point is handed out marked siEndInterpolate, which is how a reader knows to stop.
// Reading past the end gives a zeroed packet with the same mark.
TStrokePacket TBSplineInterpolate::GetNextPacket() {
  if (Empty()) {
    TStrokePacket p{};
    p.info = siEndInterpolate;
    return p;
  }
  TStrokePacket p = FInterpolateList[FHead++];
  if (Empty()) p.info = siEndInterpolate;
  return p;
}

void TStrokeRenderer::AddPacket(const TStrokePacket* APacket) {
  FSMA.Add(*APacket);
  TStrokePacket avg = FSMA.GetAverage();
  // The spline recognises a new stroke by siBeginStroke, so the packet's own role has to replace
  // whatever the averaging made of it.
  avg.info = APacket->info;
  FINT.Add(avg);
}

void TStrokeRenderer::SetSmoothLevel(int32_t n) {
  // Level n means a window of n + 1 samples, so level 0 does not smooth. The queue is emptied
  // first because Add never changes its length once filled, and it must match the new count.
  FSMA.Clear();
  FSMA.SetDataCounts(std::clamp(n, 0, kMaxSmoothWindow - 1) + 1);
}

// ---- the stroke manager ----------------------------------------------------------------------

namespace {

constexpr float kDegToRad = 0.017453292519943295f;

// Negative values and NaN give 0, 255 and above give 255, and the rest loses its fraction.
uint8_t floatToByte(float v) {
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

void unionInto(TRect& r, const TRect& o) {
  r.Left = std::min(r.Left, o.Left);
  r.Top = std::min(r.Top, o.Top);
  r.Right = std::max(r.Right, o.Right);
  r.Bottom = std::max(r.Bottom, o.Bottom);
}

// Empty takes the other whatever it is; otherwise a non-empty other is united.
void collect(TRect& r, const TRect& o) {
  if (isEmptyTRect(r))
    r = o;
  else if (!isEmptyTRect(o))
    unionInto(r, o);
}

// Rounds down for negatives too, so -0.5 belongs to pixel -1 and not to pixel 0. NaN gives 0.
int32_t floorToInt(float v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::floor(double(v)), -2147483648.0, 2147483647.0));
}

}  // namespace

TStrokeManager::TStrokeManager(std::unique_ptr<TDabRenderer> ARenderer)
    : FShapeRenderer(ARenderer ? std::move(ARenderer) : std::make_unique<TShapeRenderer>()) {
  std::memset(static_cast<void*>(&FBrushParam), 0, sizeof(FBrushParam));
}

void TStrokeManager::SetBrushParam(const TBrushParam* AParam) {
  FBrushParam = *AParam;
  // The smoother and the renderer keep their own copies of these two settings, so both have to be
  // told when the parameters are replaced.
  FStrokeRenderer.SetSmoothLevel(FBrushParam.smooth);
  FShapeRenderer->SetRenderMode(FBrushParam.mode);
}

void TStrokeManager::SetBrushParam(const TParamVariant& AParam, TBrushParamType AParamType) {
  // An unknown field or an empty value leaves the brush as it was.
  if (AParamType >= bptCount || std::holds_alternative<std::monostate>(AParam)) return;
  const SBrushFieldInfo& f = brushField(AParamType);
  // The value is prepared both as a real and as a whole number, and each kind of field takes the
  // form it needs.
  double num = 0;
  int64_t whole = 0;
  if (const auto* i = std::get_if<int64_t>(&AParam)) {
    num = double(*i);
    whole = *i;
  } else if (const auto* d = std::get_if<double>(&AParam)) {
    if (std::isnan(*d)) return;  // not a value at all
    // Held within float's range, so the narrowing to float below cannot turn a huge value into
    // infinity.
    num = std::clamp(*d, -double(FLT_MAX), double(FLT_MAX));
    // Past what an integer holds the value is held at the ends, as every other value
    // out of a field's range is: dropping it would leave the field as it was.
    whole = std::fabs(*d) < 9.2e18 ? int64_t(std::nearbyint(*d)) : *d < 0 ? INT64_MIN : INT64_MAX;
  } else {
    whole = std::get<bool>(AParam) ? 1 : 0;
    num = double(whole);
  }
  // The field is reached by its byte offset in the parameter struct, so the table's offset and
  // kind must agree with the struct's layout. memcpy keeps the write free of type aliasing.
  uint8_t* field = reinterpret_cast<uint8_t*>(&FBrushParam) + f.offset;
  switch (f.kind) {
    case TBrushFieldKind::Float: {
      const float v = float(num);
      std::memcpy(field, &v, 4);
      break;
    }
    case TBrushFieldKind::Byte:
      // The one byte field is the render mode: a mode the renderer does not have would be
      // recorded and then refused by the player, so it is held at the ends too.
      *field = uint8_t(std::clamp<int64_t>(whole, int64_t(f.minValue), int64_t(f.maxValue)));
      FShapeRenderer->SetRenderMode(FBrushParam.mode);
      break;
    case TBrushFieldKind::Int: {
      const int32_t v = int32_t(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
      std::memcpy(field, &v, 4);
      // Runs after a change to any whole-number field, not just the smoothing one. It empties the
      // average, so such a change in mid-stroke restarts the smoothing window.
      FStrokeRenderer.SetSmoothLevel(FBrushParam.smooth);
      break;
    }
    case TBrushFieldKind::Flag: {
      // Numbers are tested before rounding, so 0.3 switches the flag on although its rounded value
      // is 0.
      const BOOL32 v = (std::holds_alternative<bool>(AParam) ? std::get<bool>(AParam) : num != 0) ? 1 : 0;
      std::memcpy(field, &v, 4);
      break;
    }
    case TBrushFieldKind::Color: {
      // Keeps the low 32 bits, so a colour stored as a negative number survives: -1 becomes
      // 0xFFFFFFFF.
      const uint32_t v = uint32_t(uint64_t(whole));
      std::memcpy(field, &v, 4);
      break;
    }
    case TBrushFieldKind::Pointer:
      break;  // the nib image comes through SetBrushNibRipmap
  }
}

// A running stroke paints with FDrawColor, taken at its begin packet, so a new colour reaches it
// only through the blending in colorTrail.
void TStrokeManager::SetBrushColor(uint32_t AColor, uint32_t ABGColor) {
  FBrushParam.color = sBGRA::fromU32(AColor);
  FBrushParam.bgcolor = sBGRA::fromU32(ABGColor);
}

void TStrokeManager::SetStrokeTarget(TChannel* A8BitImage, TMTC* A32BitImage, CBlockVCH* AMaskImage,
                                     TPoint AMaskOffset, bool AMaskEnabled) {
  FShapeRenderer->SetTarget(A8BitImage, A32BitImage);
  FShapeRenderer->SetMask(AMaskImage, AMaskOffset, AMaskEnabled);
}

void TStrokeManager::InitStroke(bool AProtectAlpha) {
  FStrokeRenderer.InitStroke();
  // A dab that lands off the canvas draws nothing and leaves the renderer's box and
  // mixing samples as the dab before left them: that dab must be of this stroke, or
  // a stroke would take in what an undone one left, which its replay never drew.
  FShapeRenderer->BeginStroke();
  FStrokeRect = TRect{0, 0, 0, 0};
  FTotalDistance = 0;
  // Zero distance makes the first segment put a dab right at its start.
  FLastDrawDistance = 0;
  FProtectAlpha = AProtectAlpha;
  FBroken = false;
  FBegun = false;
  FModeSwitched = false;
  // The run-time generator of the recording's platform, seeded with the stroke's
  // seed and drawn eight times. It is a local copy here: the process-wide source
  // would be restored afterwards anyway, so nothing outside can tell.
  uint32_t s = uint32_t(FSeed);
  TXorShift* gens[8] = {&DiameterJitterGenerator, &OpacityJitterGenerator,   &RoundnessJitterGenerator,
                        &AngleJitterGenerator,    &SprayUJitterGenerator,    &SprayVJitterGenerator,
                        &HueJitterGenerator,      &SaturationJitterGenerator};
  for (TXorShift* g : gens) {
    // Each generator gets the next number of one sequence, so the order of the array decides which
    // jitter gets which seed; changing it would change how recorded strokes replay. From seed 0
    // the state goes 1, then 134775814, and the seeds handed out are 0 and 67387906.
    s = s * 134775813u + 1u;
    g->Init(uint32_t((uint64_t(s) * 2147483647u) >> 32));
  }
  // Overrides the brush's setting, so each stroke starts with spray both along and across its
  // path.
  FBrushParam.sprayBiplane = 1;
}

bool TStrokeManager::sane(const TStrokePacket& p) const {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure);
}

// Minimum diameter is a fraction of the full one, so 20 with 0.25 gives 5, and neither falls below
// 0.1. Without anti-aliasing the hardness is fixed at 1. The background colour for mode 2 on a
// protected layer goes with the switch of render mode made at the begin packet.
TStrokeManager::DabCommon TStrokeManager::common() const {
  const TBrushParam& b = FBrushParam;
  DabCommon c;
  c.maxD = b.diameter > 0.1f ? b.diameter : 0.1f;
  const float mn = b.diameter * b.minimumDiameter;
  c.minD = mn > 0.1f ? mn : 0.1f;
  c.hardness = b.antiAlias ? b.hardness : 1.0f;
  c.color = FProtectAlpha && b.mode == 2 ? b.bgcolor : FDrawColor;
  return c;
}

float TStrokeManager::Spacing(float d, float r, float h) const {
  float s;
  if (FBrushParam.autoCalcSpace) {
    const float m = d * r;
    if (m > 4.0f) {
      const float k = float((0.2f * h + 0.8f) * (m - 1.0f));
      // This equals half the square root of m * m - k * k, so the step grows much more slowly than
      // the dab. At full hardness a size of 10 gives k = 9 and a step of about 2.18, while a size
      // of 100 gives about 7.05.
      s = 0.5f * m * std::cos(std::asin(k / m));
    } else {
      s = m * 0.25f;
    }
  } else {
    s = d * r * FBrushParam.space;
  }
  // Also catches NaN from recorded settings: a dab always moves the pen on.
  return s > 0.5f ? s : 0.5f;
}

void TStrokeManager::chooseNib(float d, float r) {
  const auto* rip = static_cast<const TRipmap*>(FBrushParam.nibPatternRipmap);
  if (!rip || rip->empty() || (*rip)[0].empty()) {
    // Without a usable nib the renderer's maps are cleared, so it does not go on with the ones set
    // for an earlier dab.
    FShapeRenderer->SetRipmaps(nullptr, nullptr, 1.0f);
    return;
  }
  const float w0 = std::max(d, 2.0f);
  float w = w0;
  size_t level = 0, prev = 0;
  // Looks for the two levels whose widths enclose the dab. With a pattern 100 wide and a dab of
  // 30, w goes 30, 60, 120, which selects level 2 as the small image and level 1 as the big one.
  while (w <= FBrushParam.nibPatternWidth && level + 1 < rip->size() && !(*rip)[level + 1].empty()) {
    w *= 2.0f;
    prev = level;
    ++level;
  }
  const size_t smallL = level, bigL = level == 0 ? 0 : prev;
  // Within a level the images are chosen by roundness, one step further for each doubling needed
  // to reach 1: 0.3 becomes 0.6 and 1.2, so the third image is taken. The end of the list stops
  // the search for a roundness of zero.
  auto squash = [&](size_t lv) {
    const std::vector<TChannel*>& imgs = (*rip)[lv];
    size_t i = 0;
    float rr = r;
    while (rr < 1.0f && i + 1 < imgs.size()) {
      rr *= 2.0f;
      ++i;
    }
    return imgs[i];
  };
  TChannel* small = squash(smallL);
  TChannel* big = squash(bigL);
  float ratio = 1.0f;
  if (smallL != bigL) {
    const float ws = float((*rip)[smallL][0] ? (*rip)[smallL][0]->width() : 0);
    const float wb = float((*rip)[bigL][0] ? (*rip)[bigL][0]->width() : 0);
    // Tells how far the dab lies from the small image to the big one. For levels 50 and 25 wide
    // and a dab of 30 it is (30 - 25) / (50 - 25) = 0.2. Equal widths give 1, which avoids
    // dividing by zero.
    ratio = wb != ws ? (w0 - ws) / (wb - ws) : 1.0f;
  }
  FShapeRenderer->SetRipmaps(big, small, ratio);
}

void TStrokeManager::render(TShapeRenderParam& rp, float d, float r) {
  // The nib has to be chosen before each dab, because jitter and pressure can change both its size
  // and its roundness.
  if (FBrushParam.drawPattern) chooseNib(d, r);
  FShapeRenderer->Rendering(rp);
}

void TStrokeManager::colorTrail() {
  const TBrushParam& b = FBrushParam;
  if (!b.mixColor) return;
  sBGRA v = FFirstDrawColor;
  float Lm = b.diameter * 50.0f * b.colorMixInfluence;
  // The negated test also catches NaN. The fade is never shorter than one diameter.
  if (!(Lm >= b.diameter)) Lm = b.diameter;
  float q = Lm > 0 ? (Lm - FTotalDistance) / Lm : 0.0f;
  if (!(q > 0)) q = 0;
  // The stroke's first colour gives way to the brush colour over the length Lm. With diameter 10
  // and influence 0.5 that is 250; after 125 q is 0.5, which makes 127 and a blend weight of 128.
  // From 250 onwards the weight stays at 255.
  colorBlend6(v, b.color, uint8_t(255 - floatToByte(std::floor(q * 255.0f))));
  if (b.colorMixIntensity > 0) {
    // Each of the four samples is laid over the current draw colour by its own alpha, so a
    // transparent one adds just the draw colour. The sums are then quartered to give the mean.
    const sBGRA* mix = FShapeRenderer->MixColors();
    uint32_t sb = 0, sg = 0, sr = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t a = mix[i].A, ia = 255u - a;
      sb += (FDrawColor.B * ia + mix[i].B * a) / 255u;
      sg += (FDrawColor.G * ia + mix[i].G * a) / 255u;
      sr += (FDrawColor.R * ia + mix[i].R * a) / 255u;
    }
    // Copied from v so that the mean keeps its alpha; only the three colour channels are replaced.
    sBGRA mean = v;
    mean.B = uint8_t(sb >> 2);
    mean.G = uint8_t(sg >> 2);
    mean.R = uint8_t(sr >> 2);
    colorBlend6(v, mean, floatToByte(std::floor(b.colorMixIntensity * 255.0f)));
  }
  // The result is also the base for the next call's samples, so picked-up colour is carried along
  // the stroke.
  FDrawColor = v;
}

// Lays a single dab for the start of a raw stroke or for a tap. Spray and the direction-following
// angle are left out, because a lone point has no path to take them from.
void TStrokeManager::pointDab(const TStrokePacket& p) {
  const TBrushParam& b = FBrushParam;
  const DabCommon c = common();
  const float base = b.diameterChange ? c.minD + (c.maxD - c.minD) * p.pressure : c.maxD;
  float d = (1.0f - DiameterJitterGenerator.Next() * b.diameterJitter * 0.01f) * base;
  if (!(d > c.minD)) d = c.minD;
  const float O = b.opacityChange ? b.opacity * p.pressure : b.opacity;
  // Opacity is a percentage here: 40 without jitter gives 102.5 after the half is added, and so
  // 102.
  uint8_t op = floatToByte(
      std::floor((1.0f - OpacityJitterGenerator.Next() * b.opacityJitter * 0.01f) * O * 2.55f + 0.5f));
  // Keeps this dab from vanishing under light pressure; the dabs in segment have no such floor.
  if (op < 1) op = 1;
  const float r = b.roundness - RoundnessJitterGenerator.Next() * b.roundness * b.roundnessJitter * 0.01f;
  const float ang = AngleJitterGenerator.Next() * 2.0f * std::numbers::pi_v<float> * b.angleJitter * 0.01f +
                    b.angle * kDegToRad;
  TShapeRenderParam rp{p.x,
                       p.y,
                       d,
                       r,
                       ang,
                       std::sin(ang),
                       std::cos(ang),
                       c.hardness,
                       op,
                       b.antiAlias != 0,
                       b.mixColor != 0,
                       b.drawPattern != 0,
                       c.color};
  render(rp, d, r);
  FLineRect = FShapeRenderer->DrawRect();
  // Sets the gap to the next dab, so the segment that follows does not paint over this one.
  FLastDrawDistance = Spacing(d, r, c.hardness);
  colorTrail();
}

void TStrokeManager::segment(const TStrokePacket& a, const TStrokePacket& bp) {
  const TBrushParam& b = FBrushParam;
  const float dx = bp.x - a.x, dy = bp.y - a.y;
  const float L = std::sqrt(dx * dx + dy * dy);
  FLineRect = TRect{0, 0, 0, 0};
  if (!std::isfinite(L)) return;  // too far apart to measure: nothing to lay
  if (L < FLastDrawDistance) {
    // The segment ends before the next dab is due, so only its length is taken off: with 3 left
    // and a length of 2, 1 remains for the next segment.
    FLastDrawDistance -= L;
    return;
  }
  // Must come before the divisions by L. It is reached when two points coincide and a dab is
  // already due.
  if (L == 0) return;
  const float ux = dx / L, uy = dy / L;
  float D = FLastDrawDistance;
  float Px = a.x + ux * D, Py = a.y + uy * D;
  // Taken once for the whole segment, so a colour changed by colorTrail shows from the next
  // segment on and not between dabs of this one.
  const DabCommon c = common();
  float B = c.maxD, rateB = 0, O = b.opacity, rateO = 0;
  if (b.diameterChange) {
    B = c.minD + (c.maxD - c.minD) * a.pressure;
    // Change of diameter per pixel of travel, so each step below can add s times the rate.
    rateB = (c.maxD - c.minD) * (bp.pressure - a.pressure) / L;
  }
  if (b.opacityChange) {
    O = b.opacity * a.pressure;
    rateO = (bp.pressure - a.pressure) * b.opacity / L;
  }
  const float phi = std::atan2(dy, dx);
  const float normal = phi + std::numbers::pi_v<float> / 2;
  const float nx = std::cos(normal), ny = std::sin(normal);
  // The sine and negated cosine of the normal give back the direction of travel, so su shifts the
  // dab along the path and sv across it. Without sprayBiplane only the shift across remains.
  const float tx = b.sprayBiplane ? std::sin(normal) : 0.0f;
  const float ty = b.sprayBiplane ? -std::cos(normal) : 0.0f;
  const float A0 = b.angle * kDegToRad + (b.angleDirection ? phi : 0.0f);
  const float angSpan = 2.0f * std::numbers::pi_v<float> * b.angleJitter * 0.01f;
  const float rSpan = b.roundness * b.roundnessJitter * 0.01f;
  int64_t n = 0;
  while (D < L) {
    // Two limits apply: one for this segment and one shared by all segments of a single
    // AddStrokePacket call.
    if (++n > kMaxDabsPerSegment || ++FCallDabs > kMaxDabsPerCall) {
      // Only a recording's nonsense gets here; the stroke goes on from the far end.
      D = L;
      break;
    }
    float d = (1.0f - DiameterJitterGenerator.Next() * b.diameterJitter * 0.01f) * B;
    // Also replaces a NaN diameter, since the comparison is then false.
    if (!(d > c.minD)) d = c.minD;
    const float sv = (SprayVJitterGenerator.Next() - 0.5f) * b.sprayJitter;
    const float su = (SprayUJitterGenerator.Next() - 0.5f) * b.sprayJitter;
    // A draw of 0.5 leaves the dab on the path. A draw of 0.75 with spray 0.2 and diameter 10
    // moves it by 0.25 * 0.2 * 10 * 10 = 5 pixels.
    const float cx = Px + (sv * nx + su * tx) * d * 10.0f, cy = Py + (sv * ny + su * ty) * d * 10.0f;
    const uint8_t op = floatToByte(std::floor(
        O * (1.0f - OpacityJitterGenerator.Next() * b.opacityJitter * 0.01f) * 255.0f / 100.0f + 0.5f));
    const float r = b.roundness - RoundnessJitterGenerator.Next() * rSpan;
    const float ang = A0 + AngleJitterGenerator.Next() * angSpan;
    TShapeRenderParam rp{cx,
                         cy,
                         d,
                         r,
                         ang,
                         std::sin(ang),
                         std::cos(ang),
                         c.hardness,
                         op,
                         b.antiAlias != 0,
                         b.mixColor != 0,
                         b.drawPattern != 0,
                         c.color};
    render(rp, d, r);
    collect(FLineRect, FShapeRenderer->DrawRect());
    // Uses the diameter and roundness after jitter, so small dabs are followed more closely than
    // large ones.
    const float s = Spacing(d, r, c.hardness);
    FTotalDistance += s;
    // Tells the end of the stroke that no extra dab for a tap is needed.
    FDrawn = true;
    colorTrail();
    B += s * rateB;
    O += s * rateO;
    D += s;
    Px += ux * s;
    Py += uy * s;
  }
  // What the last step went past the end is carried over. On a length of 10 with steps of 4 from
  // 0, dabs fall at 0, 4 and 8, D ends at 12, and 2 pixels remain.
  FLastDrawDistance = D - L;
}

void TStrokeManager::drainSegments() {
  // Every Add leaves at least two points, so this ends at the piece's last.
  for (;;) {
    const TStrokePacket p = FStrokeRenderer.GetNextPacket();
    segment(FPrevPacket, p);
    FPrevPacket = p;
    // segment clears FLineRect each time, so it has to be collected before the next one runs.
    collect(FStrokePartRect, FLineRect);
    if (p.info == siEndInterpolate) break;
  }
}

void TStrokeManager::endStroke() {
  // Restores the render mode only if this stroke's begin packet changed it.
  if (FModeSwitched) {
    FShapeRenderer->SetRenderMode(FBrushParam.mode);
    FModeSwitched = false;
  }
}

bool TStrokeManager::AddStrokePacket(TStrokePacket* APacket) {
  FStrokePartRect = TRect{0, 0, 0, 0};
  FCallDabs = 0;
  // After a bad sample every packet is refused until InitStroke clears the flag.
  if (FBroken) return false;
  if (!sane(*APacket)) {
    // A sample that cannot be drawn ends the stroke where the last good one left it.
    if (FBegun && FInterpolateMode == simBSpline) {
      TStrokePacket end = FLastInput;
      end.info = siEndStroke;
      // The call goes back into this method to finish the curve and close the stroke at the last
      // good sample. FBroken may be set only afterwards, or the inner call would return at once.
      AddStrokePacket(&end);
    } else {
      endStroke();
    }
    FBegun = false;
    FBroken = true;
    return false;
  }
  const uint8_t role = APacket->info;
  if (role == siBeginStroke) {
    FBegun = true;
    FDrawn = false;
    FDrawColor = FBrushParam.color;
    if (FProtectAlpha && FBrushParam.mode == 2) {
      // On a locked layer the eraser paints the background colour instead.
      FShapeRenderer->SetRenderMode(1);
      FModeSwitched = true;
    }
    if (FBrushParam.mixColor) {
      // Reads the canvas around the start point before any dab of this stroke has covered it.
      FFirstDrawColor = FShapeRenderer->FirstMixedColor(floorToInt(APacket->x), floorToInt(APacket->y), 5,
                                                        FBrushParam.color);
      colorBlend6(FDrawColor, FFirstDrawColor,
                  floatToByte(std::floor(FBrushParam.colorMixIntensity * 255.0f)));
      // Both colours start out equal; colorTrail later fades from this one to the brush colour.
      FFirstDrawColor = FDrawColor;
    }
    if (FInterpolateMode == simRaw) {
      FPrevPacket = *APacket;
      pointDab(FPrevPacket);
      FStrokePartRect = FLineRect;
    } else {
      // Saved because the next line clears the pressure in the caller's own packet, and a tap
      // still needs the original value.
      FBeginPressure = APacket->pressure;
      APacket->pressure = 0;  // the stroke fades in
      FStrokeRenderer.AddPacket(APacket);
      // Fetches only the first point, as the place where the first segment starts. Nothing is
      // drawn yet, and the next Add drops the rest.
      FPrevPacket = FStrokeRenderer.GetNextPacket();
    }
  } else if (FInterpolateMode == simRaw) {
    segment(FPrevPacket, *APacket);
    FPrevPacket = *APacket;
    FStrokePartRect = FLineRect;
    if (role == siEndStroke) endStroke();
  } else if (role == siStroking) {
    FStrokeRenderer.AddPacket(APacket);
    drainSegments();
  } else if (role == siEndStroke) {
    // The average and the spline trail behind the pen, so the end packet is fed several times to
    // draw the curve up to it. Each feed is drained before the next, because Add discards unread
    // points.
    const int32_t feeds = FStrokeRenderer.SmoothLevel() + 2;
    for (int32_t i = 0; i < feeds; ++i) {
      FStrokeRenderer.AddPacket(APacket);
      drainSegments();
    }
    if (!FDrawn) {
      // A tap leaves one dab, at the pressure it began with.
      FPrevPacket.pressure = FBeginPressure;
      pointDab(FPrevPacket);
      collect(FStrokePartRect, FLineRect);
    }
    // Comes after the tap's dab, so that dab is still drawn in the mode the stroke began with.
    endStroke();
    FBegun = false;
  } else {
    return true;  // other roles are not part of a smoothed stroke
  }
  // Remembered as the place to end the stroke should the next packet be unusable.
  FLastInput = *APacket;
  collect(FStrokeRect, FStrokePartRect);
  return true;
}

}  // namespace zv
