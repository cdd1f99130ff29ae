#include "brush/Stroke6.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "pixels/TrueCnvs.h"

namespace zvt_brush_Stroke6_test {

using namespace zv;

namespace {

// Watches the dabs instead of painting them.
struct DabLog : TDabRenderer {
  struct Dab {
    TShapeRenderParam p;
    uint8_t mode;
  };
  std::vector<Dab> dabs;
  uint8_t mode = 0;
  TRect rect{0, 0, 0, 0};
  sBGRA mix[4]{};
  void SetTarget(TChannel*, TMTC*) override {}
  void SetMask(CBlockVCH*, TPoint, bool) override {}
  void SetRenderMode(uint8_t m) override { mode = m; }
  uint8_t RenderMode() const override { return mode; }
  void SetDrawMode(TPenDrawMode) override {}
  void SetVersion(uint32_t) override {}
  uint32_t Version() const override { return 2; }
  TChannel *big = nullptr, *small = nullptr;
  float ratio = -1;
  void SetRipmaps(TChannel* b, TChannel* sm, float r) override {
    big = b;
    small = sm;
    ratio = r;
  }
  void Rendering(const TShapeRenderParam& p) override {
    dabs.push_back({p, mode});
    const float h = p.diameter;
    // Absurd strokes reach here with points the real renderer refuses; the log only has to
    // hold them without overflowing.
    auto held = [](float v) { return v > -2e9f && v < 2e9f ? int32_t(v) : v > 0 ? INT32_MAX : INT32_MIN; };
    rect = TRect{held(std::floor(p.x - h)), held(std::floor(p.y - h)), held(std::ceil(p.x + h)),
                 held(std::ceil(p.y + h))};
  }
  TRect DrawRect() const override { return rect; }
  const sBGRA* MixColors() const override { return mix; }
  sBGRA FirstMixedColor(int32_t, int32_t, int32_t, sBGRA c) override { return c; }
};

struct Fixture {
  DabLog* log;
  TStrokeManager m;
  explicit Fixture(TStrokeInterpolateMode mode, void (*tune)(TBrushParam&) = nullptr)
      : log(new DabLog), m(std::unique_ptr<TDabRenderer>(log)) {
    TBrushParam b;
    b.Init();
    b.diameter = 10.0f;
    b.opacity = 100.0f;
    b.mixColor = 0;
    if (tune) tune(b);
    m.SetBrushParam(&b);
    m.SetInterpolateMode(mode);
    m.SetJitterSeed(1234);
    m.InitStroke(false);
  }
  bool feed(uint8_t role, float x, float y, float p = 1.0f) {
    TStrokePacket pk{role, x, y, p, 0.0f};
    return m.AddStrokePacket(&pk);
  }
};

}  // namespace

TEST(XorShift, PublishedSequenceWithSeed) {
  TXorShift r = TXorShift::Create(1);
  EXPECT_EQ(r.Next(1000u), 267u);
  EXPECT_EQ(r.Next(1000u), 546u);
  EXPECT_EQ(r.Next(1000u), 515u);
  EXPECT_EQ(r.times, 3u);
  for (int i = 0; i < 1000; ++i) {
    const float v = r.Next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(StrokePacket, ArithmeticAndDivisionByZero) {
  const TStrokePacket a{siStroking, 1, 2, 0.5f, 4};
  TStrokePacket r{siEndStroke, 9, 9, 9, 9};
  r = a / 0.0f;
  EXPECT_EQ(+r.x, 0.0f);
  EXPECT_EQ(+r.tilt, 0.0f);
  r = (a + a) * 0.5f - a;
  EXPECT_EQ(+r.x, 0.0f);
  EXPECT_EQ(+r.pressure, 0.0f);
  EXPECT_FLOAT_EQ(+(2.0f * a).tilt, 8.0f);
}

TEST(Smoothing, MovingAverageWindows) {
  TMovingAverage avg(3);
  avg.Add({siBeginStroke, 3, 0, 0, 0});
  EXPECT_FLOAT_EQ(+avg.GetAverage().x, 3.0f);  // a window full of the first sample
  avg.Add({siStroking, 6, 0, 0, 0});
  EXPECT_FLOAT_EQ(+avg.GetAverage().x, 4.0f);  // (3 + 3 + 6) / 3
  avg.Add({siStroking, 12, 0, 0, 0});
  EXPECT_FLOAT_EQ(+avg.GetAverage().x, 7.0f);  // (3 + 6 + 12) / 3
  EXPECT_EQ(TMovingAverage(100).DataCounts(), 32);
  EXPECT_EQ(TMovingAverage(-3).DataCounts(), 1);
  avg.SetDataCounts(40);  // written directly above 32: the queue grows
  avg.Clear();
  avg.Add({siBeginStroke, 1, 0, 0, 0});
  avg.Add({siStroking, 41, 0, 0, 0});
  EXPECT_FLOAT_EQ(+avg.GetAverage().x, 2.0f);

  TStrokeRenderer sr;
  sr.SetSmoothLevel(0);
  EXPECT_EQ(sr.SmoothLevel(), 1);
  sr.SetSmoothLevel(std::numeric_limits<int32_t>::max());  // from a recording
  EXPECT_EQ(sr.SmoothLevel(), kMaxSmoothWindow);
  sr.SetSmoothLevel(-5);
  EXPECT_EQ(sr.SmoothLevel(), 1);
}

TEST(Smoothing, BSplinePieces) {
  auto drain = [](TBSplineInterpolate& b) {
    std::vector<TStrokePacket> out;
    for (;;) {
      out.push_back(b.GetNextPacket());
      if (out.back().info == siEndInterpolate) return out;
    }
  };
  TBSplineInterpolate b;
  b.Add({siBeginStroke, 5, 7, 0.5f, 0});
  auto one = drain(b);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_FLOAT_EQ(+one[0].x, 5.0f);
  EXPECT_FLOAT_EQ(+one[1].y, 7.0f);
  // Constant speed along x: control points 0, 0, 0, 1, 2, 3 ... give pieces of two
  // points from (P0 + 4 P1 + P2) / 6 to (P1 + 4 P2 + P3) / 6.
  TBSplineInterpolate s;
  s.Add({siBeginStroke, 0, 0, 0, 0});
  for (int i = 1; i <= 3; ++i) s.Add({siStroking, float(i), 0, 0, 0});
  auto piece = drain(s);
  ASSERT_EQ(piece.size(), 2u);
  EXPECT_NEAR(+piece[0].x, 1.0f, 1e-5);
  EXPECT_NEAR(+piece[1].x, 2.0f, 1e-5);
  s.Add({siStroking, 4, 0, 0, 0});
  auto next = drain(s);
  EXPECT_NEAR(+next[0].x, piece[1].x, 1e-5);
  // A sharp corner: refined down to sixteenths, points only where it bends.
  TBSplineInterpolate c;
  c.Add({siBeginStroke, 0, 0, 0, 0});
  c.Add({siStroking, 400, 0, 0, 0});
  c.Add({siStroking, 400, 400, 0, 0});
  auto corner = drain(c);
  EXPECT_GT(corner.size(), 5u);
  EXPECT_LE(corner.size(), 17u);
  for (size_t i = 0; i + 1 < corner.size(); ++i) EXPECT_NE(+corner[i].info, siEndInterpolate);
}

TEST(StrokeManager, SpacingTable) {
  Fixture f(simRaw);
  struct Case {
    float d, r, h, want;
  } cases[] = {
      {20, 1, 1, 3.1224990f},  // 0.5 * 20 * sqrt(1 - 0.95^2)
      {20, 1, 0, 6.4992307f},  // 0.5 * 20 * sqrt(1 - 0.76^2)
      {4, 1, 1, 1.0f},         // m <= 4: a quarter
      {1, 1, 1, 0.5f},         // never below half a pixel
      {NAN, 1, 1, 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(f.m.Spacing(c.d, c.r, c.h), c.want, 1e-5) << c.d << " " << c.h;
  Fixture g(simRaw, [](TBrushParam& b) {
    b.autoCalcSpace = 0;
    b.space = 0.25f;
  });
  EXPECT_FLOAT_EQ(g.m.Spacing(20, 0.5f, 1), 2.5f);
}

TEST(StrokeManager, RawBeginAndFirstSegment) {
  Fixture f(simRaw, [](TBrushParam& b) {
    b.autoCalcSpace = 0;
    b.space = 0.5f;
  });
  f.feed(siBeginStroke, 10, 10, 0.5f);
  ASSERT_EQ(f.log->dabs.size(), 1u);
  // Point dab with the sample's real pressure: diameter 0.1 + 9.9 * 0.5, opacity 50 %.
  EXPECT_FLOAT_EQ(+f.log->dabs[0].p.diameter, 0.1f + 9.9f * 0.5f);
  EXPECT_EQ(f.log->dabs[0].p.opacity, 128);  // floor(50 * 2.55 + 0.5)
  const float s0 = f.log->dabs[0].p.diameter * 0.5f;
  EXPECT_FLOAT_EQ(f.m.LastDrawDistance(), s0);
  // A segment shorter than that draws nothing and uses the distance up.
  f.feed(siStroking, 11, 10, 0.5f);
  EXPECT_EQ(f.log->dabs.size(), 1u);
  EXPECT_FLOAT_EQ(f.m.LastDrawDistance(), s0 - 1.0f);
  f.feed(siStroking, 30, 10, 0.5f);
  ASSERT_GT(f.log->dabs.size(), 2u);
  EXPECT_FLOAT_EQ(+f.log->dabs[1].p.x, 11.0f + s0 - 1.0f);  // one spacing from the start
  EXPECT_FALSE(isEmptyTRect(f.m.StrokeRect()));
}

TEST(StrokeManager, TapLeavesOneDabAtTheBeginPressure) {
  Fixture f(simBSpline);
  f.feed(siBeginStroke, 20, 20, 0.8f);
  f.feed(siEndStroke, 20, 20, 0.8f);
  ASSERT_EQ(f.log->dabs.size(), 1u);
  EXPECT_FLOAT_EQ(+f.log->dabs[0].p.x, 20.0f);
  EXPECT_EQ(f.log->dabs[0].p.opacity, 204);  // 80 % of 255
  EXPECT_EQ(f.m.StrokeRect(), f.log->rect);
}

TEST(StrokeManager, MovementFadesInFromTheStart) {
  Fixture f(simBSpline);
  f.feed(siBeginStroke, 20, 20, 1.0f);
  for (int i = 1; i <= 10; ++i) f.feed(siStroking, 20.0f + 5.0f * float(i), 20, 1.0f);
  f.feed(siEndStroke, 70, 20, 1.0f);
  ASSERT_GT(f.log->dabs.size(), 10u);
  EXPECT_FLOAT_EQ(+f.log->dabs[0].p.x, 20.0f);
  EXPECT_EQ(f.log->dabs[0].p.opacity, 0);
  EXPECT_GT(f.log->dabs.back().p.opacity, 200);
  EXPECT_NEAR(+f.log->dabs.back().p.x, 70.0f, 3.5f);  // within a spacing (3.47) of the end
}

TEST(StrokeManager, JitterBounds) {
  Fixture f(simRaw, [](TBrushParam& b) {
    b.diameterJitter = 100;
    b.opacityJitter = 100;
    b.sprayJitter = 1;
    b.minimumDiameter = 0.3f;
  });
  f.feed(siBeginStroke, 100, 100, 1.0f);
  f.feed(siStroking, 400, 100, 1.0f);
  float far = 0;
  bool zeroOpacity = false;
  for (const auto& d : f.log->dabs) {
    EXPECT_GE(+d.p.diameter, 3.0f);
    far = std::max(far, std::fabs(d.p.y - 100.0f) / d.p.diameter);
    zeroOpacity |= d.p.opacity == 0;
  }
  EXPECT_LE(far, 5.0f);
  EXPECT_GT(far, 2.0f);  // spray scatters across too
  EXPECT_TRUE(zeroOpacity || f.log->dabs.size() < 50);
}

TEST(StrokeManager, LockedEraserPaintsBackgroundThenRestores) {
  Fixture f(simBSpline, [](TBrushParam& b) {
    b.mode = 2;
    b.bgcolor = sBGRA::fromU32(0xFF00FF00u);
  });
  f.m.InitStroke(true);
  f.feed(siBeginStroke, 10, 10);
  f.feed(siStroking, 40, 10);
  f.feed(siEndStroke, 40, 10);
  ASSERT_FALSE(f.log->dabs.empty());
  for (const auto& d : f.log->dabs) {
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.p.color.u32(), 0xFF00FF00u);
  }
  EXPECT_EQ(f.log->mode, 2);
}

// Samples and settings from a recording are never trusted.
TEST(StrokeManager, BadInputEndsOrBoundsTheStroke) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {NAN, inf, -inf}) {
    Fixture f(simBSpline);
    EXPECT_TRUE(f.feed(siBeginStroke, 10, 10));
    EXPECT_TRUE(f.feed(siStroking, 30, 10));
    const size_t before = f.log->dabs.size();
    EXPECT_FALSE(f.feed(siStroking, bad, 10));
    // Ended at the last good sample, then deaf until the next stroke.
    ASSERT_GT(f.log->dabs.size(), before);
    EXPECT_NEAR(+f.log->dabs.back().p.x, 30.0f, 3.5f);
    for (const auto& d : f.log->dabs) ASSERT_TRUE(std::isfinite(d.p.x));
    const size_t ended = f.log->dabs.size();
    EXPECT_FALSE(f.feed(siStroking, 50, 10));
    EXPECT_FALSE(f.feed(siEndStroke, 50, 10, bad));
    EXPECT_EQ(f.log->dabs.size(), ended);
    f.m.InitStroke(false);
    EXPECT_TRUE(f.feed(siBeginStroke, 10, 10));
  }
  {
    Fixture f(simRaw);
    f.feed(siBeginStroke, 0, 0);
    EXPECT_FALSE(f.feed(siStroking, 0, 0, NAN));
  }
  // Finite but absurd: far-apart points and a smoothing level from nowhere stay bounded.
  Fixture f(simBSpline, [](TBrushParam& b) {
    b.smooth = std::numeric_limits<int32_t>::max();
    b.diameter = 0.0f;
    b.space = NAN;
  });
  f.feed(siBeginStroke, -3e38f, 0);
  f.feed(siStroking, 3e38f, 0);
  f.feed(siStroking, 1e7f, 1e7f);
  f.feed(siEndStroke, -1e7f, 0);
  EXPECT_LE(f.log->dabs.size(), size_t(4 * kMaxDabsPerCall));  // four calls
  EXPECT_GT(f.log->dabs.size(), 0u);
}

TEST(StrokeManager, NibLevelsByDiameterAndRoundness) {
  // Levels 64, 32 and 16 wide, each squashed once.
  TChannel l0a(64, 64), l0b(64, 32), l1a(32, 32), l1b(32, 16), l2a(16, 16), l2b(16, 8);
  const TStrokeManager::TRipmap rip{{&l0a, &l0b}, {&l1a, &l1b}, {&l2a, &l2b}};
  struct Case {
    float d, r;
    TChannel *big, *small;
    float ratio;
  } cases[] = {
      {20, 1.0f, &l1a, &l2a, 0.25f},  // between 16 and 32: (20 - 16) / (32 - 16)
      {20, 0.5f, &l1b, &l2b, 0.25f},  // squashed once
      {20, 0.1f, &l1b, &l2b, 0.25f},  // more doublings than images: the last
      {100, 1.0f, &l0a, &l0a, 1.0f},  // above the largest: no step, one level
  };
  for (const Case& c : cases) {
    Fixture f(simRaw, [](TBrushParam& b) {
      b.drawPattern = 1;
      b.nibPatternWidth = 64;
      b.diameterChange = 0;
    });
    TBrushParam b = f.m.Parameter();
    b.diameter = c.d;
    b.roundness = c.r;
    f.m.SetBrushParam(&b);
    f.m.SetBrushNibRipmap(&rip);
    f.feed(siBeginStroke, 10, 10);
    EXPECT_EQ(f.log->big, c.big) << c.d << " " << c.r;
    EXPECT_EQ(f.log->small, c.small) << c.d << " " << c.r;
    EXPECT_FLOAT_EQ(f.log->ratio, c.ratio);
  }
}

TEST(StrokeManager, OneFieldUpdates) {
  Fixture f(simBSpline);
  f.m.SetBrushParam(TStrokeManager::TParamVariant{int64_t(7)}, bptSmooth);
  EXPECT_EQ(f.m.StrokeRenderer().SmoothLevel(), 8);
  f.m.SetBrushParam(TStrokeManager::TParamVariant{int64_t(2)}, bptMode);
  EXPECT_EQ(f.log->mode, 2);
  // There are three render modes: a value past them is held at the last one (the player
  // refuses a recorded mode the renderer does not have), a value wrapping to one when
  // cut to a byte does not become it.
  for (auto [v, want] : {std::pair{3.0, 2}, {257.0, 2}, {-1.0, 0}, {1.4, 1}}) {
    f.m.SetBrushParam(TStrokeManager::TParamVariant{v}, bptMode);
    EXPECT_EQ(+f.m.Parameter().mode, want) << v;
    EXPECT_EQ(f.log->mode, want) << v;
  }
  f.m.SetBrushParam(TStrokeManager::TParamVariant{int64_t(0x1FF00FF00ll)}, bptColor);
  EXPECT_EQ(f.m.Parameter().color.u32(), 0xFF00FF00u);  // the low 32 bits
  f.m.SetBrushParam(TStrokeManager::TParamVariant{2.5}, bptDiameter);
  EXPECT_FLOAT_EQ(+f.m.Parameter().diameter, 2.5f);
  f.m.SetBrushParam(TStrokeManager::TParamVariant{}, bptDiameter);  // cannot convert: kept
  f.m.SetBrushParam(TStrokeManager::TParamVariant{std::nan("")}, bptDiameter);
  EXPECT_FLOAT_EQ(+f.m.Parameter().diameter, 2.5f);
  // Values past what an integer holds are held at the ends like the ones just inside,
  // never dropped (a stroke would go on with the old value).
  for (double big : {9.0e18, 9.3e18, 3.0e38, 1e300}) {
    f.m.SetBrushParam(TStrokeManager::TParamVariant{big}, bptSmooth);
    EXPECT_EQ(+f.m.Parameter().smooth, INT32_MAX) << big;
    f.m.SetBrushParam(TStrokeManager::TParamVariant{-big}, bptSmooth);
    EXPECT_EQ(+f.m.Parameter().smooth, INT32_MIN) << big;
    f.m.SetBrushParam(TStrokeManager::TParamVariant{2.5}, bptDiameter);
    f.m.SetBrushParam(TStrokeManager::TParamVariant{big}, bptDiameter);
    EXPECT_FLOAT_EQ(+f.m.Parameter().diameter, float(std::min(big, double(FLT_MAX)))) << big;
  }
  f.m.SetBrushParam(TStrokeManager::TParamVariant{true}, bptAngleDirection);
  EXPECT_EQ(+f.m.Parameter().angleDirection, 1);
  f.m.SetBrushParam(TStrokeManager::TParamVariant{int64_t(5)}, bptPatternRipmap);
  EXPECT_EQ(+f.m.Parameter().nibPatternRipmap, nullptr);
}

namespace {

// FNV-1a over the pixels of many seeded strokes.
uint64_t strokeHash(int32_t seedBase, bool jitter) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t k = 0; k < 12; ++k) {
    TMTC img(96, 96);
    img.fillAll(0x00FFFFFFu);
    TChannel alpha(96, 96);
    TStrokeManager m;
    TBrushParam b;
    b.Init();
    b.mode = uint8_t(k % 2 ? 1 : 0);
    b.diameter = 3.0f + float(k) * 2.5f;
    b.hardness = float(k % 4) / 3.0f;
    b.opacity = 80.0f;
    b.color = sBGRA::fromU32(0xFF000000u | uint32_t(k * 0x131F17));
    b.mixColor = k % 3 == 0;
    b.colorMixIntensity = 0.4f;
    b.colorMixInfluence = 1.0f;
    b.roundness = k % 5 == 0 ? 0.5f : 1.0f;
    b.angleDirection = k % 2;
    if (jitter) {
      b.diameterJitter = 30;
      b.opacityJitter = 40;
      b.roundnessJitter = 20;
      b.angleJitter = 50;
      b.sprayJitter = 0.3f;
    }
    m.SetBrushParam(&b);
    m.SetInterpolateMode(k % 3 == 1 ? simRaw : simBSpline);
    m.SetStrokeTarget(&alpha, &img, nullptr, TPoint{0, 0}, false);
    m.SetJitterSeed(seedBase + k * 7919);
    m.InitStroke(false);
    for (int i = 0; i <= 40; ++i) {
      const float t = float(i) / 40.0f;
      TStrokePacket p{uint8_t(i == 0    ? siBeginStroke
                              : i == 40 ? siEndStroke
                                        : siStroking),
                      10.0f + 75.0f * t, 48.0f + 30.0f * std::sin(t * 6.0f + float(k)), 0.2f + 0.8f * t,
                      0.0f};
      m.AddStrokePacket(&p);
    }
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 96; ++x) {
        const uint64_t v = uint64_t(img.pixel(x, y)->u32()) << 8 | *alpha.byteAt(x, y);
        for (int s = 0; s < 40; s += 8) h = (h ^ ((v >> s) & 0xFF)) * 1099511628211ull;
      }
  }
  return h;
}

}  // namespace

TEST(StrokeManager, SeededStrokesAreDeterministic) {
  const uint64_t a = strokeHash(42, true);
  EXPECT_EQ(a, strokeHash(42, true));
  EXPECT_NE(a, strokeHash(43, true));
  // Without jitter the seed changes nothing.
  EXPECT_EQ(strokeHash(42, false), strokeHash(43, false));
  // The same hash in every build (optimised or not, sanitized or not): floating
  // point that reaches pixels must not depend on how the code was compiled.
  EXPECT_EQ(a, 0xaacc41ce7cfa5294ull) << std::hex << a;
}

}  // namespace zvt_brush_Stroke6_test
