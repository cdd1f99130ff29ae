// The layer panel after a stroke on a 100-layer document: redrawing every visible row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "brush/Stroke.h"
#include "docwindow/DrawWindow.h"
#include "panels/doc/LayerListView.h"

using namespace zv;

namespace {

// A new paper grown to 100 layers, its window and a panel attached to it. Members are destroyed in
// reverse order, so the list goes before the window it is attached to, and the window before the
// pen it was built with.
struct Doc {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w = std::make_unique<TDrawWindow>(pen);
  TLayerListView list;
  Doc() {
    w->resize(400, 300);
    w->CreateNewPaper("bench", 1024, 768, 72, false, false);
    w->UpdateFirstView();
    TPaper& p = *w->Paper();
    // Starts at 1 because the new paper already has layer 0; the top layer is therefore 99, the
    // index stroke() relies on. Colours differ per layer without carrying into alpha: i = 99 gives
    // 0xFFC72AEF.
    for (int i = 1; i < 100; ++i)
      p.eventLayerAddFastEx(p.FlowImage(), i, 1024, 768, LM_STD, 255, 0xFF000000u | uint32_t(i * 0x020305), "Layer",
                            true, false);
    list.SetSupportCommand(LvCmd(lvcSelect));
    list.resize(260, 640);
    list.show();
    list.Attach(w.get());
    p.EventLayerActive(p.FlowImage(), 99, emLayerImage);
    list.SelectItem(list.SelectIndex(), true);
    // Draws once during setup, so first-draw work stays out of the timings.
    list.DrawItems(true);
  }
  // What a stroke leaves behind: new pixels and the layer's new thumbnail.
  void stroke(int n) {
    TPaper& p = *w->Paper();
    CLayerData* l = p.getLayerData(99);
    const TPointF a{float(100 + n % 400), 100}, b{float(180 + n % 400), 160};
    p.eventFillRect(p.FlowImage(), 99, a, b, true, false);
    l->updatePreview();
  }
};

void BM_LayerPanelRedrawVisibleRows(benchmark::State& state) {
  Doc d;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.stroke(n++);
    state.ResumeTiming();
    d.list.DrawItems(true);
  }
}
BENCHMARK(BM_LayerPanelRedrawVisibleRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform on construction; the final 0 keeps a value
  // already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
