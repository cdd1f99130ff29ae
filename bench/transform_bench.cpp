// Rebuilding the free transform's position maps while a frame is dragged: a 4096 x 4096
// layer turned by 30 degrees and scaled to 0.7, at full perspective, each rebuild from a
// fresh snapshot. The anisotropic map is what every interactive transform starts with;
// the centre map is what a merge pass at a reduced level or with nearest sampling builds.
// BM_PreviewFrame is one frame of the live picture while a corner of that layer is dragged
// at 100 % view: a fresh snapshot, then a 1920 x 1080 view box drawn in the merge's strips
// of 128 rows, with each mapping method's renderer (0 nearest, 1 integration, 2 anisotropic).
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
// A side-by-side run against an image library's perspective warp belongs in bench/peers/
// and is built only where that library's headers are installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "document/layers/Layer.h"
#include "transform/selectTransform.h"

namespace {

constexpr int kSide = 4096;

void setUp(zv::TSelectTransform& T, uint32_t ratio) {
  T.setFirstParam({0, 0, kSide, kSide}, zv::ttLayerImage, {kSide, kSide}, zv::mmAnisotropic);
  const float a = 30 * std::numbers::pi_v<float> / 180, s = 0.7f, c = kSide / 2.0f;
  zv::TPointF p[4] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
  for (auto& q : p) {
    const float dx = (q.x - c) * s, dy = (q.y - c) * s;
    q = {c + std::cos(a) * dx - std::sin(a) * dy, c + std::sin(a) * dx + std::cos(a) * dy};
  }
  T.setTransformPoints(p[0], p[1], p[2], p[3]);
  T.changePerspectiveRatio(ratio);
  T.SnapViewPoints();
}

void BM_RipmapPosRebuild(benchmark::State& state) {
  zv::TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  int32_t mu, mv;
  for (auto _ : state) {
    T.invalidateMaps();
    if (!T.CalcRipmapPos(mu, mv)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_RipmapPosRebuild)->Arg(100)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_CenterPosRebuild(benchmark::State& state) {
  zv::TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  const int32_t level = int32_t(state.range(1));
  for (auto _ : state) {
    if (!T.CalcTransformPos(level)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * (int64_t(kSide) >> level) * (kSide >> level));
}
BENCHMARK(BM_CenterPosRebuild)->Args({100, 0})->Args({100, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

void BM_PreviewFrame(benchmark::State& state) {
  static std::unique_ptr<zv::CLayerData> layer = [] {
    auto l = std::make_unique<zv::CLayerData>(0, false);
    l->createLayer(kSide, kSide, 32, zv::LM_STD, zv::ltRaster);
    l->viewSize = {kSide, kSide};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) l->imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u));
    return l;
  }();
  zv::TSelectTransform T;
  T.setFirstParam({0, 0, kSide, kSide}, zv::ttLayerImage, {kSide, kSide},
                  zv::eMappingMethod(state.range(0)));
  constexpr int kW = 1920, kH = 1080, kRows = 128;
  zv::TMTC flat(kW, kRows);
  float dx = 0;
  auto frame = [&] {
    // The bottom-right corner dragged by half a pixel a frame.
    dx = dx > 0 ? -0.5f : 0.5f;
    T.setTransformPoints({100, 50}, {kSide - 300.0f, 80}, {kSide - 200.0f + dx, kSide - 150.0f}, {60, kSide - 100.0f});
    T.SnapViewPoints();
    for (int y0 = 0; y0 < kH; y0 += kRows)
      if (!T.TransformLayer(*layer, 0, {1000, 1000 + y0, kW, std::min(kRows, kH - y0)}, flat, nullptr))
        return false;
    return true;
  };
  // The grids and the flat copy are made once per transform, not per frame: one frame
  // before the clock starts keeps them out of the figure.
  if (!frame()) state.SkipWithError("not drawn");
  for (auto _ : state) {
    if (!frame()) state.SkipWithError("not drawn");
    benchmark::DoNotOptimize(flat.pixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_PreviewFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
