// Opacity, blend-mode and visibility changes on one layer of a 4096 x 4096 paper of 20
// layers: the time until merged level 0 is current again (the command, then a merge of the
// area it reports), beside a full level-0 merge of the same document. Every layer is
// paper-sized with a 1024 x 1024 painted patch of its own (the rest uncommitted), so the
// document stays small in memory; the changed layer is either a paper-wide one (the patch
// decides nothing: its rectangle is the whole paper) or a 512 x 512 layer.
#include <benchmark/benchmark.h>

#include "document/Paper.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;
constexpr int kLayers = 20;

uint32_t nextRand(uint32_t& s) {
  s = s * 134775813u + 1;
  return s;
}

void paintPatch(CLayerData& l, int32_t x0, int32_t y0, int32_t side, uint32_t seed) {
  for (int32_t y = y0; y < y0 + side; ++y)
    for (int32_t x = x0; x < x0 + side; ++x) {
      const uint32_t r = nextRand(seed);
      l.imageTC->setPixel(x, y, (r >> 8) | ((r & 0x300) ? 0xFF000000u : (r << 24)));
    }
  l.updateMipmapCaches(false);
}

struct Doc {
  TPaper paper{nullptr, 64, 64};
  int32_t small = -1;
  Doc() {
    paper.changePaperSize(nullptr, kSide, kSide);
    CLayerMngr& m = *paper.getLayerMngr();
    constexpr TLayerMode modes[4] = {LM_STD, LM_MUL, LM_SCR, LM_OVLY};
    for (int i = 0; i < kLayers - 1; ++i) {
      const int32_t idx = m.addLayer(kSide, kSide, modes[i % 4], false, uint8_t(i % 2 ? 200 : 255), true);
      paintPatch(*m.getLayer(idx), (i * 157) % (kSide - 1024), (i * 311) % (kSide - 1024), 1024,
                 99u + uint32_t(i));
    }
    small = m.addLayer(512, 512, LM_STD, false, 255, true);
    m.getLayer(small)->ViewPos = {-1800, -1700};
    paintPatch(*m.getLayer(small), 0, 0, 512, 7);
    paper.UpdateMergedImage(0, nullptr);
  }
  void mergeReported() {
    const sRect r = paper.LastUpdateRect();
    sRect c = r;
    if (!clipRectToSize(c, paper.PaperSize())) return;
    const sBox b = rectToBox(c);
    paper.UpdateMergedImage(0, &b);
  }
};

Doc& doc() {
  static Doc d;
  return d;
}

void BM_FullMergeLevel0(benchmark::State& st) {
  Doc& d = doc();
  for (auto _ : st) d.paper.UpdateMergedImage(0, nullptr);
}

// range(0): 0 the paper-wide layer 10, 1 the 512 x 512 layer.
int32_t target(const benchmark::State& st) {
  return st.range(0) ? doc().small : 10;
}

void BM_OpacityChange(benchmark::State& st) {
  Doc& d = doc();
  const int32_t i = target(st);
  bool flip = false;
  for (auto _ : st) {
    d.paper.EventLayerTrans(i, flip ? 255 : 128, false);
    d.mergeReported();
    flip = !flip;
  }
}

void BM_ModeChange(benchmark::State& st) {
  Doc& d = doc();
  const int32_t i = target(st);
  bool flip = false;
  for (auto _ : st) {
    d.paper.EventLayerMode(i, flip ? LM_STD : LM_SCR, false);
    d.mergeReported();
    flip = !flip;
  }
}

void BM_VisibilityChange(benchmark::State& st) {
  Doc& d = doc();
  const int32_t i = target(st);
  bool flip = false;
  for (auto _ : st) {
    d.paper.EventLayerVisible(i, flip, false);
    d.mergeReported();
    flip = !flip;
  }
}

BENCHMARK(BM_FullMergeLevel0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpacityChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibilityChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
