// Applying a free transform to a 4096 x 4096 layer of opaque noise: the anisotropic render of
// a rotated and scaled frame (position map, ripmap grid and samples), and the area-integration
// render of the same frame, each into a destination covering the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "document/layers/Layer.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

CLayerData& layer() {
  static std::unique_ptr<CLayerData> l = [] {
    auto p = std::make_unique<CLayerData>(0, false);
    p->createLayer(kSide, kSide, 256, LM_STD, ltRaster);
    p->viewSize = {kSide, kSide};
    uint32_t s = 1;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        s = s * 134775813u + 1;
        p->imageTC->setPixel(x, y, (s >> 8) | 0xFF000000u);
      }
    return p;
  }();
  return *l;
}

void applyTransform(benchmark::State& st, eMappingMethod m) {
  CLayerData& l = layer();
  const float c = kSide / 2.0f, a = 0.3f, k = 0.8f;
  TPointF q[4];
  const float cx[4] = {-c, c, c, -c}, cy[4] = {-c, -c, c, c};
  for (int i = 0; i < 4; ++i)
    q[i] = {c + k * (cx[i] * std::cos(a) - cy[i] * std::sin(a)), c + k * (cx[i] * std::sin(a) + cy[i] * std::cos(a))};
  for (auto _ : st) {
    TSelectTransform T;
    if (T.setFirstParam({0, 0, kSide, kSide}, ttLayerImage, {kSide, kSide}, m) != ST_OK) {
      st.SkipWithError("no transform");
      return;
    }
    T.setTransformPoints(q[0], q[1], q[2], q[3]);
    T.SnapViewPoints();
    sRect r;
    T.calcTransformRect(r);
    TMTC dst(r.x1 - r.x0, r.y1 - r.y0);
    dst.fillAll(0x00FFFFFFu);
    const sBox box{0, 0, r.x1 - r.x0, r.y1 - r.y0};
    T.CopyTransformImage(dst, l, &box, r.x0, r.y0, 0);
    benchmark::DoNotOptimize(dst.pixel(box.w / 2, box.h / 2)->u32());
  }
}

void BM_ApplyAnisotropic(benchmark::State& st) { applyTransform(st, mmAnisotropic); }
void BM_ApplyIntegration(benchmark::State& st) { applyTransform(st, mmIntegration); }

BENCHMARK(BM_ApplyAnisotropic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ApplyIntegration)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
