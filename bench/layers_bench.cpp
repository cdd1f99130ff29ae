// Layer-structure commands on a 4096 x 4096 paper of 20 layers, each holding noise over a
// 2048 x 2048 box of its own place: merge down, merge of all visible layers, duplicate and a
// flip of three layers, each with its undo; and one full merge of level 0 of the same
// document, the reference the merge of visible layers is held to (within 1.5 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "document/Paper.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;
constexpr int32_t kPatch = 2048;
constexpr int kLayers = 20;

uint32_t nextRand(uint32_t& s) {
  s = s * 134775813u + 1;
  return s;
}

void fillPatch(CLayerData& l, int32_t x0, int32_t y0, uint32_t seed) {
  CBlockVMTC& img = *l.imageTC;
  for (int32_t y = y0; y < y0 + kPatch; ++y)
    for (int32_t x = x0; x < x0 + kPatch; ++x) {
      const uint32_t r = nextRand(seed);
      img.setPixel(x, y, (r >> 8) | ((r & 0x300) ? 0xFF000000u : (r << 24)));
    }
  l.updateMipmapCaches(true);
}

TPaper& doc() {
  static std::unique_ptr<TPaper> p = [] {
    auto paper = std::make_unique<TPaper>(nullptr, 64, 64);
    paper->changePaperSize(paper->FlowImage(), kSide, kSide);
    CLayerMngr& m = *paper->getLayerMngr();
    for (int i = 0; i < kLayers; ++i) {
      const int32_t idx =
          m.addLayer(kSide, kSide, i % 3 ? LM_STD : LM_MUL, false, uint8_t(i % 2 ? 200 : 255), true);
      CLayerData& l = *m.getLayer(idx);
      l.clearImage();
      l.fillAlpha(0);
      fillPatch(l, (i * 97) % (kSide - kPatch), (i * 151) % (kSide - kPatch), 99u + uint32_t(i));
    }
    paper->EventLayerActive(paper->FlowImage(), 10, emLayerImage);
    paper->UpdateMergedImage(0, nullptr);
    return paper;
  }();
  return *p;
}

void undoOnce(TPaper& p) {
  sRect r{};
  udUpdateType ut = 0;
  p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
}

// Times the command and, separately, its undo; the document is the same after each round.
template <class Cmd>
void commandAndUndo(benchmark::State& state, Cmd cmd, bool timeUndo) {
  TPaper& p = doc();
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = clock::now();
    if (!cmd(p)) state.SkipWithError("command refused");
    auto t1 = clock::now();
    undoOnce(p);
    auto t2 = clock::now();
    state.SetIterationTime(std::chrono::duration<double>(timeUndo ? t2 - t1 : t1 - t0).count());
  }
}

void BM_MergeDown(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 10, true); }, false);
}
void BM_MergeDownUndo(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 10, true); }, true);
}
void BM_MergeVisible(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, 0xC0000, true); }, false);
}
void BM_MergeVisibleUndo(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, 0xC0000, true); }, true);
}
void BM_Duplicate(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.eventLayerCopy(p.FlowImage(), 10, true); }, false);
}
void BM_DuplicateUndo(benchmark::State& s) {
  commandAndUndo(
      s, [](TPaper& p) { return p.eventLayerCopy(p.FlowImage(), 10, true); }, true);
}
void BM_FlipThree(benchmark::State& s) {
  commandAndUndo(
      s,
      [](TPaper& p) {
        return p.EventMultipleLayersFlipHorizontally({4, 9, 14}, true);
      },
      false);
}
void BM_FlipThreeUndo(benchmark::State& s) {
  commandAndUndo(
      s,
      [](TPaper& p) {
        return p.EventMultipleLayersFlipHorizontally({4, 9, 14}, true);
      },
      true);
}
// The reference: one full merge of level 0.
void BM_FullLevel0Merge(benchmark::State& s) {
  TPaper& p = doc();
  for (auto _ : s) p.UpdateMergedImage(0, nullptr);
}

}  // namespace

BENCHMARK(BM_MergeDown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeDownUndo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeVisible)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeVisibleUndo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLevel0Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateUndo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipThree)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipThreeUndo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
