// Side by side: the 30-second pen recording replayed through our sixth-generation
// stroke manager and through libmypaint's default brush onto its fixed tiled
// surface, 1024 x 1024, at radii 1, 2, 8, 16, 32 and 64 (our diameters 2 to 128).
// The two brushes space and shade their dabs differently, so compare the
// real-time factors and the cost per dab, not the dab counts.
// The fourth- and fifth-generation engines replay the same recording at diameters 2, 16
// and 64 into a 1024 x 1024 flow image (their standard 32-bit dab), beside the sixth
// generation and libmypaint at the same diameters.
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>

#include <cmath>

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

}  // namespace

int main(int argc, char** argv) {
  // Named before the BM_ours_ / BM_<peer>_ pairing, as scripts/bench knows them.
  return zvbench::runPeerBenchmarks(argc, argv,
                                    {{"BM_Zv6Replay", "BM_ours_stroke"}, {"BM_MyPaintReplay", "BM_mypaint_stroke"}});
}
