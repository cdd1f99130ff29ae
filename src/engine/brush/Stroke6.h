// The sixth-generation stroke: pen samples in, smoothed path, dabs placed along
// it with pressure, spacing, jitter and colour trail, handed to a dab renderer.
// Replays are exact: the same seed, settings and samples give the same dabs.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "brush/BrushParam6.h"
#include "brush/PenShape6.h"
#include "pixels/exUtils.h"

namespace zv {

enum TStrokeInfo : uint8_t { siNoStroke, siBeginStroke, siStroking, siEndStroke, siEndInterpolate };
enum TStrokeInterpolateMode : uint8_t { simRaw, simBSpline };

#pragma pack(push, 1)
struct TStrokePacket {
  uint8_t info;  // TStrokeInfo
  float x, y;
  float pressure;  // 0..1, already raised to the pressure gamma
  float tilt;

  void Initialize() { x = y = pressure = tilt = 0.0f; }
  // The arithmetic leaves the result's role alone: a fresh result has siNoStroke.
  friend TStrokePacket operator+(const TStrokePacket& a, const TStrokePacket& b) {
    return {siNoStroke, a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.tilt + b.tilt};
  }
  friend TStrokePacket operator-(const TStrokePacket& a, const TStrokePacket& b) {
    return {siNoStroke, a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.tilt - b.tilt};
  }
  friend TStrokePacket operator*(const TStrokePacket& a, float k) {
    return {siNoStroke, a.x * k, a.y * k, a.pressure * k, a.tilt * k};
  }
  friend TStrokePacket operator*(float k, const TStrokePacket& a) { return a * k; }
  friend TStrokePacket operator/(const TStrokePacket& a, float k) {
    if (k == 0.0f) return {siNoStroke, 0.0f, 0.0f, 0.0f, 0.0f};
    return a * (1.0f / k);
  }
};
#pragma pack(pop)
static_assert(sizeof(TStrokePacket) == 17);
using PStrokePacket = TStrokePacket*;

// ---- smoothing -------------------------------------------------------------------------

// The longest moving-average window a setting may ask for: a recorded smoothing
// level beyond it is clamped, so no recording can make the window (and the
// pen-up drain that runs once per slot) grow without bound.
constexpr int32_t kMaxSmoothWindow = 256;

class TMovingAverage {
 public:
  explicit TMovingAverage(int32_t ACounts);
  void Add(const TStrokePacket& AData);
  void Clear();
  TStrokePacket GetAverage() const { return FSumData / float(FDataCounts); }
  int32_t DataCounts() const { return FDataCounts; }
  void SetDataCounts(int32_t n) { FDataCounts = n; }

 private:
  std::deque<TStrokePacket> FDataQueue;
  TStrokePacket FSumData{};
  int32_t FDataCounts;
};

class TBSplineInterpolate {
 public:
  TBSplineInterpolate() { FInterpolateList.reserve(17); }
  void Add(const TStrokePacket& AData);
  // Takes the first point; the last one of a piece comes back as siEndInterpolate.
  TStrokePacket GetNextPacket();
  bool Empty() const { return FHead >= FInterpolateList.size(); }
  TStrokePacket Point(float t) const;

 private:
  void refine(float ta, float tb, size_t i);
  TStrokePacket FData[4]{};
  std::vector<TStrokePacket> FInterpolateList;
  size_t FHead = 0;
};

class TStrokeRenderer {
 public:
  TStrokeRenderer() : FSMA(32) {}
  void AddPacket(const TStrokePacket* APacket);
  TStrokePacket GetNextPacket() { return FINT.GetNextPacket(); }
  void InitStroke() { FSMA.Clear(); }
  int32_t SmoothLevel() const { return FSMA.DataCounts(); }
  void SetSmoothLevel(int32_t n);

 private:
  TMovingAverage FSMA;
  TBSplineInterpolate FINT;
};

// ---- seeded jitter --------------------------------------------------------------------

struct TXorShift {
  uint32_t seed, times, x, y, w, z;
  static TXorShift Create(uint32_t ASeed) {
    TXorShift r{};
    r.Init(ASeed);
    return r;
  }
  void Init(uint32_t ASeed) {
    seed = x = ASeed;
    y = 362436069u;
    w = 88675123u;
    z = 521288629u;
    times = 0;
  }
  void step() {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    ++times;
  }
  uint32_t Next(uint32_t ARange) {
    step();
    return ARange ? w % ARange : 0;
  }
  float Next() {
    step();
    return float(double(w) / 4294967295.0);
  }
};

// ---- the stroke manager -----------------------------------------------------------------

// The most dabs one segment may lay: far beyond any real segment (a 16k-pixel
// stroke at the smallest spacing), it only stops recorded nonsense from looping.
constexpr int64_t kMaxDabsPerSegment = 1 << 16;
// The same for all segments of one sample (a smoothed piece has up to 17, the
// pen-up drain runs once per window slot): a million dabs is half a million
// pixels of travel for one sample.
constexpr int64_t kMaxDabsPerCall = 1 << 20;

class TStrokeManager {
 public:
  // ARenderer none: the manager makes its own TShapeRenderer.
  explicit TStrokeManager(std::unique_ptr<TDabRenderer> ARenderer = nullptr);

  void SetBrushParam(const TBrushParam* AParam);
  using TParamVariant = std::variant<std::monostate, int64_t, double, bool>;
  void SetBrushParam(const TParamVariant& AParam, TBrushParamType AParamType);
  void SetBrushColor(uint32_t AColor, uint32_t ABGColor);
  void SetColor(uint32_t AColor) { FBrushParam.color = sBGRA::fromU32(AColor); }
  // Levels of the nib image: each level a list of images squashed by halves.
  using TRipmap = std::vector<std::vector<TChannel*>>;
  void SetBrushNibRipmap(const TRipmap* ANibRipmap) {
    FBrushParam.nibPatternRipmap = const_cast<TRipmap*>(ANibRipmap);
  }
  void SetDrawMode(TPenDrawMode AMode) { FShapeRenderer->SetDrawMode(AMode); }
  // The document's put context, which its strokes' dabs paint with.
  void SetPutContext(const SPutContext* k) { FShapeRenderer->SetPutContext(k); }
  void SetStrokeTarget(TChannel* A8BitImage, TMTC* A32BitImage, CBlockVCH* AMaskImage, TPoint AMaskOffset,
                       bool AMaskEnabled);
  void InitStroke(bool AProtectAlpha);
  // False once the stroke was ended by a sample that cannot be drawn.
  bool AddStrokePacket(TStrokePacket* APacket);

  TRect StrokeRect() const { return FStrokeRect; }
  TRect StrokePartRect() const { return FStrokePartRect; }
  int32_t JitterSeed() const { return FSeed; }
  void SetJitterSeed(int32_t s) { FSeed = s; }
  TStrokeInterpolateMode InterpolateMode() const { return FInterpolateMode; }
  void SetInterpolateMode(TStrokeInterpolateMode m) { FInterpolateMode = m; }
  const TBrushParam& Parameter() const { return FBrushParam; }
  uint32_t ShapeRendererVersion() const { return FShapeRenderer->Version(); }
  void SetShapeRendererVersion(uint32_t v) { FShapeRenderer->SetVersion(v); }
  TDabRenderer& ShapeRenderer() { return *FShapeRenderer; }
  TStrokeRenderer& StrokeRenderer() { return FStrokeRenderer; }
  float LastDrawDistance() const { return FLastDrawDistance; }

  // Spacing of a dab after the brush settings (exposed for the stroke preview).
  float Spacing(float d, float r, float h) const;

 private:
  struct DabCommon {
    float maxD, minD, hardness;
    sBGRA color;
  };
  DabCommon common() const;
  void pointDab(const TStrokePacket& p);
  void segment(const TStrokePacket& a, const TStrokePacket& b);
  void drainSegments();
  void render(TShapeRenderParam& rp, float d, float r);
  void chooseNib(float d, float r);
  void colorTrail();
  void endStroke();
  bool sane(const TStrokePacket& p) const;

  TStrokeRenderer FStrokeRenderer;
  std::unique_ptr<TDabRenderer> FShapeRenderer;
  TStrokeInterpolateMode FInterpolateMode = simBSpline;
  TStrokePacket FPrevPacket{};
  TBrushParam FBrushParam{};
  TRect FStrokeRect{}, FStrokePartRect{}, FLineRect{};
  float FLastDrawDistance = 0;
  float FBeginPressure = 0;
  bool FDrawn = false;
  float FTotalDistance = 0;
  sBGRA FFirstDrawColor{}, FDrawColor{};
  int32_t FSeed = 0;
  bool FProtectAlpha = false;
  bool FModeSwitched = false;
  bool FBroken = false;        // a bad sample ended this stroke
  bool FBegun = false;         // a begin sample came and no end yet
  int64_t FCallDabs = 0;       // dabs laid in this AddStrokePacket call
  TStrokePacket FLastInput{};  // the last sample taken, for ending on a bad one
  TXorShift DiameterJitterGenerator{}, OpacityJitterGenerator{}, RoundnessJitterGenerator{},
      AngleJitterGenerator{}, SprayUJitterGenerator{}, SprayVJitterGenerator{}, HueJitterGenerator{},
      SaturationJitterGenerator{};
};

// True when a rectangle has no area (right <= left or bottom <= top).
inline bool isEmptyTRect(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

}  // namespace zv
