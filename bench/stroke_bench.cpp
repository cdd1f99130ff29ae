// A recorded 30-second pen stroke replayed through the sixth-generation stroke
// manager with a plain hard round brush, smoothing on, onto a 1024 x 1024 image:
// dabs per second and how many times faster than the pen the replay runs
// (realtime_x = 30 s of recording / wall time).
#include "strokeReplay.h"

namespace {

void BM_ReplayPainting30sec(benchmark::State& state) {
  zvbench::replayPainting30sec(state, float(state.range(0)));
}
BENCHMARK(BM_ReplayPainting30sec)->Arg(4)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
