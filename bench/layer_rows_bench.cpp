// The layer panel's questions on the deepest list a document may hold: one layer inside
// 4,999 nested sets (9,999 entries). The panel asks them for every row it draws: the
// row's entry, whether its enclosing sets are shown, locked and coloured, its nesting.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "document/layers/layer2.h"
#include "platform/Notice.h"

namespace {

using namespace zv;

constexpr int32_t kDepth = 4999;

CLayerMngr& deepList() {
  static std::unique_ptr<CLayerMngr> m = [] {
    static CQuietNotice quiet;
    setNotice(&quiet);
    auto l = std::make_unique<CLayerMngr>(10000, 8);
    l->setPaperSize(8, 8);
    l->SetLayerParamTable(0xC0000);
    // Each new set goes inside the last one, between its begin and end entries.
    for (int32_t i = 0; i < kDepth; ++i)
      if (l->InsertLayerSet(i, LM_STD, "s", 255, true) < 0) std::abort();
    l->insertLayer(kDepth, 8, 8, LM_STD, false, 255, true);
    return l;
  }();
  return *m;
}

// One screenful of rows (30) at the innermost layer, with what each row's drawing asks.
void BM_PanelRowsAtTheDeepestLayer(benchmark::State& state) {
  CLayerMngr& m = deepList();
  const int32_t first = m.LayerIndex2ListviewIndex(kDepth);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t r = first; r < first + 30; ++r) {
      const int32_t i = m.ListviewIndex2LayerIndex(r);
      sum += i + m.getNestLevel(i) + (m.isParentLayersetVisible(i) ? 1 : 0) +
             (m.isParentLayersetLocked(i) ? 1 : 0) + m.GetParentLayersetSheetColorInfo(i).SheetColor;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PanelRowsAtTheDeepestLayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
