// The document view: composing a 4096 x 4096 document into a 1920 x 1080 view at the
// zooms painters use, rotated 30 degrees (one thread; items/s = frames per second),
// and the time from a pen sample to its pixels in the view.
#include <benchmark/benchmark.h>

#include <memory>

#include "brush/BrushParam6.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docview/ViewBlit.h"

using namespace zv;

namespace {

constexpr int32_t kSide = 4096;

const TMTC& level(int32_t l) {
  static std::unique_ptr<TMTC> imgs[5];
  if (!imgs[l]) {
    const int32_t s = kSide >> l;
    imgs[l] = std::make_unique<TMTC>(s, s);
    uint32_t seed = 99;
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        seed = seed * 134775813u + 1;
        *imgs[l]->pixel(x, y) = sBGRA::fromU32(seed | 0xFF000000u);
      }
  }
  return *imgs[l];
}

TViewGeometry view(int32_t scale, float deg) {
  TViewGeometry g;
  g.FPaperSize = {kSide, kSide};
  g.FViewportSize = {1920, 1080};
  g.SetViewDegree(deg);
  g.MoveToCenter();
  g.ChangeZoom(scale);
  return g;
}

void BM_ViewCompose(benchmark::State& st) {
  const TViewGeometry g = view(int32_t(st.range(0)), float(st.range(1)));
  const TMTC& src = level(g.GetImageIndex());
  TMTC dst(1920, 1080);
  for (auto _ : st) {
    StretchZoomRot(dst, nullptr, g, &src, true, true, true);
    benchmark::DoNotOptimize(dst.rowAddr(0));
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ViewCompose)
    ->ArgNames({"scale", "deg"})
    ->Args({9000, 30})
    ->Args({36000, 30})
    ->Args({54000, 30})
    ->Args({144000, 30})
    ->Args({36000, 0})
    ->Unit(benchmark::kMillisecond);

struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

struct Doc {
  TStroke pen;
  PenHost host;
  std::unique_ptr<TPaper> paper;
  TViewGeometry g = view(36000, 0);
  TMTC viewImg{1920, 1080};
  Doc() {
    host.pen = &pen;
    paper = std::make_unique<TPaper>(&host, 64, 64);
    paper->eventEditCreate("bench", paper->FlowImage(), kSide, kSide, 72, false, false);
    paper->startPaintMode();
    pen.SetDrawColor(0xFF000000u);
    pen.SetDrawLayer(paper->ActiveLayer());
    TBrushParam b;
    b.Init();
    b.mode = 1;
    b.diameter = 32;
    b.opacity = 100;
    b.hardness = 1;
    b.color = sBGRA::fromU32(0xFF000000u);
    paper->SetBrushParam(b);
  }
  // What the window does for a changed paper box at 100 %: merge it, compose its view box.
  void toView(const sBox& paperBox) {
    sBox vb = g.PaperBox2ViewBox(paperBox, 0);
    const sBox pb = g.ViewBox2PaperBox(vb, 0);
    paper->UpdateMergedImage(0, &pb);
    StretchZoomRot(viewImg, &vb, g, paper->GetMergedImage(0), true, true, true);
  }
};

Doc& doc() {
  static Doc d;
  return d;
}

// The view at 100 % of a 4096 x 4096 document after a 64 x 64 dab.
void BM_RepaintAfterDab64(benchmark::State& st) {
  Doc& d = doc();
  const sBox dab{2016, 2016, 64, 64};
  for (auto _ : st) d.toView(dab);
}
BENCHMARK(BM_RepaintAfterDab64)->Unit(benchmark::kMicrosecond);

// One pen sample of a 32-pixel brush: the paper paints the segment, the window
// recomposes the box it changed.
void BM_PenSampleToView(benchmark::State& st) {
  Doc& d = doc();
  float x = 1000, y = 2048;
  TStrokePacket p{siBeginStroke, x, y, 1.0f, 1.0f};
  d.paper->eventStrokeBegin6(&d.pen, &p, false);
  for (auto _ : st) {
    x += 3;
    if (x > 3000) x = 1000;
    p = {siStroking, x, y, 1.0f, 1.0f};
    d.paper->eventStrokeAdd6(&d.pen, &p, false);
    sBox box;
    d.paper->getLastUpdateBox(&d.pen, box);
    d.toView(box);
  }
  sBox end;
  d.paper->eventStrokeEnd6(&d.pen, end, false);
}
BENCHMARK(BM_PenSampleToView)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
