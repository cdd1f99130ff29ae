// Ruler snapping throughput (samples per second through each kind) and the cost of
// drawing a perspective floor grid into a large view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pixels/TTC.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace {

using namespace zv;
constexpr int kSamples = 100000;

// The stroke runs from (300, 400) to x just under 1300, past the 1000-wide rectangles the snap
// rulers get, while y swings by 20 either side of 400 through about 16 periods.
std::vector<TPointF> wobblyStroke() {
  std::vector<TPointF> s(kSamples);
  for (int i = 0; i < kSamples; ++i)
    s[size_t(i)] = {300 + 0.01f * float(i), 400 + 20 * std::sin(0.001f * float(i))};
  return s;
}

template <class Snap>
void runSnap(benchmark::State& st, Snap&& snap) {
  const std::vector<TPointF> s = wobblyStroke();
  for (auto _ : st) {
    float acc = 0;
    for (int i = 1; i < kSamples; ++i) {
      // A copy, because snap overwrites its second argument; s must stay the same for the next
      // round.
      TPointF p = s[size_t(i)];
      snap(s[0], p);
      // Summing the snapped points and handing the sum to DoNotOptimize keeps the compiler from
      // dropping the snaps.
      acc += p.x + p.y;
    }
    benchmark::DoNotOptimize(acc);
  }
  // The first sample serves only as the start point, so a round makes 99999 snaps.
  st.SetItemsProcessed(int64_t(st.iterations()) * (kSamples - 1));
}

void BM_SnapPerspective(benchmark::State& st) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  // The snap pair is set before the clock runs, so the loop times snapPaint alone.
  r.setSnapPaint({300, 400}, {320, 405});
  runSnap(st, [&](TPointF a, TPointF& b) { r.snapPaint(a, b); });
}
BENCHMARK(BM_SnapPerspective);

void BM_SnapParallel(benchmark::State& st) {
  TParallelData r;
  r.FRulerData.snapWay = proWay2;
  TPointF a{300, 400}, b{320, 405};
  r.setSnapType(&a, &b);
  runSnap(st, [&](TPointF p, TPointF& q) { r.snapPaint(&p, &q); });
}
BENCHMARK(BM_SnapParallel);

void BM_SnapRadiant(benchmark::State& st) {
  TRadiantData r(sRect{0, 0, 1000, 800});
  runSnap(st, [&](TPointF p, TPointF& q) { r.snapPaint(&p, &q); });
}
BENCHMARK(BM_SnapRadiant);

void BM_SnapCircle(benchmark::State& st) {
  TCircleRulerData r(sRect{0, 0, 1000, 800});
  TPointF start{300, 400};
  r.makeSnapPoints(&start);
  // The start passed in is ignored: makeSnapPoints has already been given (300, 400), which equals
  // the stroke's first sample.
  runSnap(st, [&](TPointF, TPointF& q) { q = r.getSnapPos(q); });
}
BENCHMARK(BM_SnapCircle);

void BM_DrawFloorGrid4096(benchmark::State& st) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 4096, 4096});
  r.completeMovePoint();
  TTC c(4096, 4096, true);
  for (auto _ : st) {
    // The clear wipes the last round's grid, and its cost is part of the figure.
    c.fillAll(0x00FFFFFFu);
    r.drawPers(c, 0, float(st.range(0)), false, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFloorGrid4096)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_DrawOnePointGrid4096(benchmark::State& st) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 4096, 4096});
  r.completeMovePoint();
  TTC c(4096, 4096, true);
  for (auto _ : st) {
    c.fillAll(0x00FFFFFFu);
    // The width argument's counterpart in the floor grid bench varies; here it stays at 1.
    r.drawPers(c, 0, 1, false, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawOnePointGrid4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
