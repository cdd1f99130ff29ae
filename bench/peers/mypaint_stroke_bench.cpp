// Side by side: the 30-second pen recording replayed through our sixth-generation
// stroke manager and through libmypaint's default brush onto its fixed tiled
// surface, 1024 x 1024, at radii 1, 2, 8, 16, 32 and 64 (our diameters 2 to 128).
// BM_Zv6Replay and BM_MyPaintReplay each replay with their own default brush, which space
// and shade their dabs differently (ours lays about 18 times libmypaint's dabs at radius
// 64): their real-time factors and cost per dab are figures of their own, not a pair.
// BM_pair_stroke is the pair: both sides lay the same number of dabs of the same size.
// The fourth- and fifth-generation engines replay the same recording at diameters 2, 16
// and 64 into a 1024 x 1024 flow image (their standard 32-bit dab), beside the sixth
// generation and libmypaint at the same diameters.
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../strokeReplay.h"
#include "brush/legacy/Stroke4.h"
#include "brush/legacy/Stroke5.h"
#include "pairRatios.h"
#include "pixels/channel.h"

namespace {

int64_t g_mypaintDabs = 0;
MyPaintSurfaceDrawDabFunction g_drawDab = nullptr;

// Counts each dab on its way to the surface's own draw.
int countingDrawDab(MyPaintSurface* self, float x, float y, float radius, float r, float g, float b,
                    float opaque, float hardness, float alpha_eraser, float aspect_ratio, float angle,
                    float lock_alpha, float colorize) {
  ++g_mypaintDabs;
  return g_drawDab(self, x, y, radius, r, g, b, opaque, hardness, alpha_eraser, aspect_ratio, angle,
                   lock_alpha, colorize);
}

void BM_Zv6Replay(benchmark::State& state) {
  zvbench::replayPainting30sec(state, 2.0f * float(state.range(0)));
}

void BM_MyPaintReplay(benchmark::State& state) {
  const auto& rec = zvbench::recording();
  if (rec.size() < 2) {
    state.SkipWithError("painting30sec.dat missing");
    return;
  }
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(1024, 1024);
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  g_drawDab = surface->draw_dab;
  surface->draw_dab = countingDrawDab;
  g_mypaintDabs = 0;
  MyPaintBrush* brush = mypaint_brush_new();
  mypaint_brush_from_defaults(brush);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                               std::log(float(state.range(0))));
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1.0f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.25f);
  const double duration = rec.back().t - rec.front().t;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    float prevT = rec.front().t;
    for (const auto& s : rec) {
      mypaint_surface_begin_atomic(surface);
      mypaint_brush_stroke_to(brush, surface, s.x, s.y, s.p, 0.0f, 0.0f, double(s.t - prevT));
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(surface, &roi);
      prevT = s.t;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["dabs_per_s"] = benchmark::Counter(double(g_mypaintDabs), benchmark::Counter::kIsRate);
  state.counters["dabs_per_replay"] = double(g_mypaintDabs) / double(state.iterations());
  state.counters["realtime_x"] = duration * double(state.iterations()) / seconds;
  mypaint_brush_unref(brush);
  surface->draw_dab = g_drawDab;
  mypaint_surface_unref(surface);
}

// ---- the pair: the same dabs on both sides ------------------------------------------
//
// libmypaint's default brush at radius r (hardness 1, its opacity following the pressure,
// its size not, two dabs per radius) against ours set the same way: a hard round dab of
// diameter 2r, opacity following the pressure, size fixed, no colour mixing, and the
// spacing set (once per radius, before the timing) so that our dab count over the
// recording comes within 1 % of libmypaint's. Both replay the recording as one stroke
// onto 1024 x 1024, interleaved iteration by iteration, each on its thread's processor
// clock. Both keep their surface between iterations and clear it untimed (ours filled
// white, libmypaint's tiles zeroed). What still differs: libmypaint paints 15-bit
// premultiplied tiles of 64 x 64, ours an 8-bit picture; libmypaint also computes its
// brush's dynamics (speed, tracking) every sample.

struct PeerReplay {
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(1024, 1024);
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  MyPaintBrush* brush = mypaint_brush_new();
  explicit PeerReplay(float radius) {
    g_drawDab = surface->draw_dab;
    surface->draw_dab = countingDrawDab;
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.25f);
  }
  ~PeerReplay() {
    mypaint_brush_unref(brush);
    surface->draw_dab = g_drawDab;
    mypaint_surface_unref(surface);
  }
  void clear() {
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(surface);
    const int n = 1024 / MYPAINT_TILE_SIZE;
    for (int ty = 0; ty < n; ++ty)
      for (int tx = 0; tx < n; ++tx) {
        MyPaintTileRequest req;
        mypaint_tile_request_init(&req, 0, tx, ty, FALSE);
        mypaint_tiled_surface_tile_request_start(tiled, &req);
        std::memset(req.buffer, 0, size_t(MYPAINT_TILE_SIZE) * MYPAINT_TILE_SIZE * 4 * sizeof(uint16_t));
        mypaint_tiled_surface_tile_request_end(tiled, &req);
      }
  }
  // One replay; its dabs.
  int64_t run() {
    const auto& rec = zvbench::recording();
    g_mypaintDabs = 0;
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    float prevT = rec.front().t;
    for (const auto& s : rec) {
      mypaint_surface_begin_atomic(surface);
      mypaint_brush_stroke_to(brush, surface, s.x, s.y, s.p, 0.0f, 0.0f, double(s.t - prevT));
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(surface, &roi);
      prevT = s.t;
    }
    return g_mypaintDabs;
  }
};

struct OurReplay {
  zv::TMTC img{1024, 1024};
  zv::TChannel alpha{1024, 1024};
  zvbench::CountingRenderer* counter = new zvbench::CountingRenderer;
  zv::TStrokeManager m{std::unique_ptr<zv::TDabRenderer>(counter)};
  zv::TBrushParam b;
  explicit OurReplay(float radius) {
    b.Init();
    b.mode = 1;  // paint
    b.diameter = 2 * radius;
    b.hardness = 1.0f;
    b.opacity = 100.0f;
    b.mixColor = 0;
    b.diameterChange = 0;
    b.opacityChange = 1;
    b.autoCalcSpace = 0;
    b.space = 0.25f;  // half a radius, libmypaint's two dabs per radius
    b.color = zv::sBGRA::fromU32(0xFF404040u);
    m.SetBrushParam(&b);
    m.SetStrokeTarget(&alpha, &img, nullptr, zv::TPoint{0, 0}, false);
  }
  void setSpace(float space) {
    b.space = space;
    m.SetBrushParam(&b);
  }
  void clear() { img.fillAll(0xFFFFFFFFu); }
  int64_t run() {
    const auto& rec = zvbench::recording();
    counter->dabs = 0;
    m.SetJitterSeed(12345);
    m.InitStroke(false);
    for (size_t i = 0; i < rec.size(); ++i) {
      zv::TStrokePacket pk{uint8_t(i == 0 ? zv::siBeginStroke : i + 1 == rec.size() ? zv::siEndStroke : zv::siStroking),
                           rec[i].x, rec[i].y, rec[i].p, 0.0f};
      m.AddStrokePacket(&pk);
    }
    benchmark::DoNotOptimize(img.pixel(512, 512)->u32());
    return counter->dabs;
  }
};

// The argument is libmypaint's radius.
void BM_pair_stroke(benchmark::State& state) {
  if (zvbench::recording().size() < 2) return state.SkipWithError("painting30sec.dat missing");
  const float radius = float(state.range(0));
  PeerReplay peer(radius);
  OurReplay ours(radius);
  // The spacing that lays libmypaint's dab count: the count goes as one over the spacing.
  peer.clear();
  const int64_t want = peer.run();
  int64_t have = 0;
  for (int i = 0; i < 8; ++i) {
    ours.clear();
    have = ours.run();
    if (want <= 0 || have <= 0 || std::abs(double(have - want)) <= 0.01 * double(want)) break;
    ours.setSpace(ours.b.space * float(double(have) / double(want)));
  }
  std::vector<double> o, q;
  int64_t od = 0, pd = 0;
  for (auto _ : state) {
    ours.clear();
    peer.clear();
    const double t0 = zvbench::threadCpuMs();
    od = ours.run();
    const double t1 = zvbench::threadCpuMs();
    pd = peer.run();
    const double t2 = zvbench::threadCpuMs();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  const double mo = zvbench::medianOf(o), mq = zvbench::medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.counters["ours_dabs"] = double(od);
  state.counters["peer_dabs"] = double(pd);
  state.counters["ours_space"] = double(ours.b.space);
  state.SetLabel("libmypaint");
}

// One engine generation replaying the recording: its dabs per second and per replay.
template <int Gen>
void BM_OlderReplay(benchmark::State& state) {
  const auto& rec = zvbench::recording();
  if (rec.size() < 2) {
    state.SkipWithError("painting30sec.dat missing");
    return;
  }
  zv::TMTC img(1024, 1024);
  zv::TChannel alpha(1024, 1024);
  img.fillAll(0xFFFFFFFFu);
  zv::TStroke pen;
  pen.SetDrawColor(0xFF404040u);
  const int32_t radius = int32_t(state.range(0)) * 50;  // 1/100 pixel from a diameter
  zv::SStrokeParam sp = zv::defaultStrokeParam();
  sp.enbPrsRadius = 1;
  sp.enbPrsOpaque = 1;
  int64_t dabs = 0;
  const double duration = rec.back().t - rec.front().t;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if constexpr (Gen == 4) {
      zv::CPenRender r(&pen, true);
      r.changePenParam({radius, 1000, 0, 300});
      zv::CStrokeMngr m(&pen, &r);
      m.setParam(sp);
      m.reset(0, &img, &pen, nullptr, &alpha);
      m.start({rec[0].x, rec[0].y, rec[0].p}, 0);
      for (size_t i = 1; i < rec.size(); ++i) {
        m.add({rec[i].x, rec[i].y, rec[i].p});
        m.stroker();
      }
      dabs += m.penPutCount();
    } else {
      zv::CPenRender5 r(&pen, true);
      r.changePenParam({radius, 1000, 0, 300});
      zv::CStrokeMngr5 m(&pen, &r);
      m.setParam(sp);
      m.InitStroke(0, &img, &pen, &alpha);
      m.start({rec[0].x, rec[0].y, rec[0].p}, nullptr, 0, 0, 0);
      for (size_t i = 1; i < rec.size(); ++i) {
        m.add({rec[i].x, rec[i].y, rec[i].p});
        m.stroker();
      }
      dabs += m.penPutCount();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["dabs_per_s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
  state.counters["dabs_per_replay"] = double(dabs) / double(state.iterations());
  state.counters["realtime_x"] = duration * double(state.iterations()) / seconds;
}

BENCHMARK_TEMPLATE(BM_OlderReplay, 4)->Arg(2)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_OlderReplay, 5)->Arg(2)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
// The sixth generation and libmypaint at radii 1 to 64 (their argument is a radius).
BENCHMARK(BM_Zv6Replay)->Arg(1)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MyPaintReplay)->Arg(1)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pair_stroke)->Arg(1)->Arg(2)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
