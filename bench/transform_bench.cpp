// Rebuilding the free transform's position maps while a frame is dragged: a 4096 x 4096
// layer turned by 30 degrees and scaled to 0.7, at full perspective, each rebuild from a
// fresh snapshot. The anisotropic map is what every interactive transform starts with;
// the centre map is what a merge pass at a reduced level or with nearest sampling builds.
// BM_PreviewFrame is one frame of the live picture while a corner of that layer is dragged
// at 100 % view: a fresh snapshot, then a 1920 x 1080 view box drawn in the merge's strips
// of 128 rows, with each mapping method's renderer (0 nearest, 1 integration, 2 anisotropic)
// for each kind of target (the image, with its linked mask, the mask, within a selection, a
// layer set's linked mask).
// BM_RestStop is how long the window waits when it stops the merge thread's pass over a
// resting frame: 50, 100 and 150 ms into the pass, and at 30, 50, 70 and 90 % of a whole
// pass (pass_ms), the paper's stop flag is set (or a new request arrives); the time until
// the pass has ended is the figure (mean; max_ms the worst).
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
// A side-by-side run against an image library's perspective warp belongs in bench/peers/
// and is built only where that library's headers are installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

#include "docview/MergeThread.h"
#include "document/Paper.h"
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

// The layer of the frame benches: noise over the whole 4096 x 4096, with a linked mask of
// ramps; the selection: a disc of soft edge over most of it.
zv::CLayerData& frameLayer() {
  static std::unique_ptr<zv::CLayerData> layer = [] {
    auto l = std::make_unique<zv::CLayerData>(0, false);
    l->createLayer(kSide, kSide, 32, zv::LM_STD, zv::ltRaster);
    l->viewSize = {kSide, kSide};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) l->imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u));
    l->CreateLayerMask(kSide, kSide, 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) l->GetFullLayerMask()->setPixel(x, y, uint8_t(x / 3 + y / 5));
    l->readLayerMaskData().Link = true;
    return l;
  }();
  return *layer;
}

zv::CMaskData& frameSelection() {
  static std::unique_ptr<zv::CMaskData> sel = [] {
    auto m = std::make_unique<zv::CMaskData>(0, kSide, kSide);
    const float c = kSide / 2.0f, r = kSide * 0.45f;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const float d = r - std::hypot(x + 0.5f - c, y + 0.5f - c);
        if (d > 0) m->Image()->setPixel(x, y, uint8_t(std::min(255.0f, d * 4)));
      }
    return m;
  }();
  return *sel;
}

// What a frame draws: 0 the image, 1 the image with its linked mask, 2 the mask, 3 the image
// within the selection, 4 the mask within the selection, 5 a layer set's linked mask (the
// set's composite blended through the moved mask).
constexpr zv::eTransformTarget kFrameTarget[6] = {zv::ttLayerImage, zv::ttLayerImage, zv::ttLayerMask,
                                                  zv::ttLayerImageWithSelection, zv::ttLayerMaskWithSelection,
                                                  zv::ttLayerImage};

void BM_PreviewFrame(benchmark::State& state) {
  zv::CLayerData& layer = frameLayer();
  const int kind = int(state.range(1));
  const zv::eTransformTarget target = kFrameTarget[kind];
  const bool withSel = target == zv::ttLayerImageWithSelection || target == zv::ttLayerMaskWithSelection;
  zv::TSelectTransform T;
  if (withSel) T.setSrcMask(&frameSelection(), kSide, kSide);
  const zv::sRect first = withSel ? zv::sRect{204, 204, kSide - 204, kSide - 204} : zv::sRect{0, 0, kSide, kSide};
  T.setFirstParam(first, target, {kSide, kSide}, zv::eMappingMethod(state.range(0)));
  const bool mask = kind == 1 || kind == 2 || kind == 4;
  constexpr int kW = 1920, kH = 1080, kRows = 128;
  zv::TMTC flat(kW, kRows), set(kW, kRows), out(kW, kRows);
  zv::TChannel flatMask(kW, kRows);
  set.fillAll(0xC0406080u);
  float dx = 0;
  auto frame = [&] {
    // The bottom-right corner dragged by half a pixel a frame.
    dx = dx > 0 ? -0.5f : 0.5f;
    T.setTransformPoints({100, 50}, {kSide - 300.0f, 80}, {kSide - 200.0f + dx, kSide - 150.0f}, {60, kSide - 100.0f});
    T.SnapViewPoints();
    for (int y0 = 0; y0 < kH; y0 += kRows) {
      const zv::sBox box{1000, 1000 + y0, kW, std::min(kRows, kH - y0)};
      const bool ok = kind == 5 ? T.BlendTransformMask(out, set, {0, 0}, layer, {0, 0}, box, 0, 255, 0, true, flatMask)
                                : T.PreviewLayer(layer, 0, box, flat, mask ? &flatMask : nullptr);
      if (!ok) return false;
    }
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
// Method (0 nearest, what a drag shows; 1 integration; 2 anisotropic) x what is drawn.
BENCHMARK(BM_PreviewFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"method", "kind"})
    ->Unit(benchmark::kMillisecond);

// What the window's thread does when a dragged frame comes to rest, for a 1024 x 768 part of
// the layer turned and scaled: 0 the apply's picture of the layer drawn whole (the window
// drew it before the merge thread took it over), 1 the copy of the frame the merge thread
// draws it from (all the window does now).
void BM_RestWindowThread(benchmark::State& state) {
  zv::CLayerData& layer = frameLayer();
  zv::TSelectTransform T;
  T.setFirstParam({0, 0, 1024, 768}, zv::ttLayerImage, {kSide, kSide}, zv::mmAnisotropic);
  T.setTransformPoints({100, 50}, {1000, 120}, {950, 900}, {60, 800});
  T.SnapViewPoints();
  const bool draw = state.range(0) == 0;
  for (auto _ : state) {
    if (draw) {
      if (!T.renderRestPicture(layer)) state.SkipWithError("not drawn");
    } else {
      T.prepareRestPictures();
    }
  }
}
BENCHMARK(BM_RestWindowThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the merge thread draws when a frame comes to rest on a 2048 x 2048 layer of
// translucent noise with a linked mask of ramps, turned by 30 degrees and scaled to 0.7
// about its centre: the apply's picture of the transform rectangle, for 0 the image alone,
// 1 the image with its linked mask, 2 the image within a soft disc selection. The display's
// method (1 integration, 2 anisotropic) is the other argument.
constexpr int kRestSide = 2048;

zv::CLayerData& restLayer() {
  static std::unique_ptr<zv::CLayerData> layer = [] {
    auto l = std::make_unique<zv::CLayerData>(0, false);
    l->createLayer(kRestSide, kRestSide, 32, zv::LM_STD, zv::ltRaster);
    l->viewSize = {kRestSide, kRestSide};
    for (int y = 0; y < kRestSide; ++y)
      for (int x = 0; x < kRestSide; ++x) {
        const uint32_t n = uint32_t(x * 2654435761u ^ y * 40503u);
        l->imageTC->setPixel(x, y, (n & 0xFFFFFFu) | (64 + (n >> 24) % 192) << 24);
      }
    l->CreateLayerMask(kRestSide, kRestSide, 0);
    for (int y = 0; y < kRestSide; ++y)
      for (int x = 0; x < kRestSide; ++x) l->GetFullLayerMask()->setPixel(x, y, uint8_t(x / 3 + y / 5));
    return l;
  }();
  return *layer;
}

void BM_RestPicture(benchmark::State& state) {
  zv::CLayerData& layer = restLayer();
  const int kind = int(state.range(1));
  layer.readLayerMaskData().Enabled = kind == 1;
  layer.readLayerMaskData().Link = kind == 1;
  static std::unique_ptr<zv::CMaskData> sel = [] {
    auto m = std::make_unique<zv::CMaskData>(0, kRestSide, kRestSide);
    const float c = kRestSide / 2.0f, r = kRestSide * 0.45f;
    for (int y = 0; y < kRestSide; ++y)
      for (int x = 0; x < kRestSide; ++x) {
        const float d = r - std::hypot(x + 0.5f - c, y + 0.5f - c);
        if (d > 0) m->Image()->setPixel(x, y, uint8_t(std::min(255.0f, d * 4)));
      }
    return m;
  }();
  zv::TSelectTransform T;
  const bool withSel = kind == 2;
  if (withSel) T.setSrcMask(sel.get(), kRestSide, kRestSide);
  const zv::sRect first = withSel ? zv::sRect{102, 102, kRestSide - 102, kRestSide - 102}
                                  : zv::sRect{0, 0, kRestSide, kRestSide};
  T.setFirstParam(first, withSel ? zv::ttLayerImageWithSelection : zv::ttLayerImage, {kRestSide, kRestSide},
                  zv::eMappingMethod(state.range(0)));
  const float a = 30 * std::numbers::pi_v<float> / 180, s = 0.7f, c = kRestSide / 2.0f;
  zv::TPointF p[4] = {{float(first.x0), float(first.y0)}, {float(first.x1), float(first.y0)},
                      {float(first.x1), float(first.y1)}, {float(first.x0), float(first.y1)}};
  for (auto& q : p) {
    const float dx = (q.x - c) * s, dy = (q.y - c) * s;
    q = {c + std::cos(a) * dx - std::sin(a) * dy, c + std::sin(a) * dx + std::cos(a) * dy};
  }
  T.setTransformPoints(p[0], p[1], p[2], p[3]);
  T.SnapViewPoints();
  // Each rest starts from fresh maps, as the window's copy of the frame leaves them.
  for (auto _ : state) {
    T.prepareRestPictures();
    if (!T.drawRestPicture(layer)) state.SkipWithError("not drawn");
  }
}
BENCHMARK(BM_RestPicture)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->ArgNames({"method", "kind"})
    ->Unit(benchmark::kMillisecond);

// A document of side x side with one noisy layer, turned and scaled under a live transform
// of the given display method; kind 0 the layer alone, 1 within a selection, 2 with a
// linked mask.
struct RestDoc {
  zv::TPaper paper{nullptr, 64, 64};
  RestDoc(int side, zv::eMappingMethod method, int kind) {
    zv::TPaper& a = paper;
    a.eventEditCreate("a", a.FlowImage(), side, side, side, side, 72, false, false);
    a.eventLayerAdd(a.FlowImage(), zv::LM_STD, true);
    zv::CLayerData& l = *a.getLayerData(1);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) l.imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u));
    l.updateMipmapCaches(false);
    const float m = side / 16.0f;
    if (kind == 2) {
      a.eventSelectRect(a.FlowImage(), 1, {m, m}, {side - m, side - m}, zv::matNew, true);
      a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(), zv::lmReveal, true);
      if (!l.readLinkMask()) a.EventLayerMaskLink(1, true, true);
      zv::CBlockVCH& mk = *l.GetFullLayerMask();
      for (int y = 0; y < mk.Height(); ++y)
        for (int x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, uint8_t(x / 3 + y / 5));
      l.UpdateMaskMipmapCaches();
      a.eventSelectDelete(a.FlowImage(), 1, true);
    }
    if (kind == 1) a.eventSelectRect(a.FlowImage(), 1, {m, m}, {side - m, side - m}, zv::matNew, true);
    a.EventLayerActive(a.FlowImage(), 1, zv::emLayerImage);
    a.doLayerTransform(zv::tmFreeTransform, method);
    zv::TSelectTransform& T = *a.FreeTransformer();
    const float ang = 20 * std::numbers::pi_v<float> / 180, s = 0.8f, c = side / 2.0f;
    zv::TPointF p[4] = {T.ViewMarkerPoint(zv::mtTopLeft), T.ViewMarkerPoint(zv::mtTopRight),
                        T.ViewMarkerPoint(zv::mtBottomRight), T.ViewMarkerPoint(zv::mtBottomLeft)};
    for (auto& q : p) {
      const float dx = (q.x - c) * s, dy = (q.y - c) * s;
      q = {c + std::cos(ang) * dx - std::sin(ang) * dy, c + std::sin(ang) * dx + std::cos(ang) * dy};
    }
    T.setTransformPoints(p[0], p[1], p[2], p[3]);
    T.FModify = true;
    T.SnapViewPoints();
    a.makeMergedImage();
  }
};

struct QuietHost : zv::IMergeThreadHost {};

// Args: side, display method (0 nearest, 1 integration, 2 anisotropic), kind (see RestDoc),
// how (0 the stop flag, as StopMergeThread sets it; 1 a new request).
void BM_RestStop(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const int side = int(state.range(0));
  RestDoc doc(side, zv::eMappingMethod(state.range(1)), int(state.range(2)));
  const bool request = state.range(3) == 1;
  zv::TPaper& a = doc.paper;
  zv::TSelectTransform& T = *a.FreeTransformer();
  QuietHost host;
  zv::TPaperMergeTarget target(a);
  zv::TUpdateMergedImageThread th(host, &target);
  th.setUpdateMode(zv::umTransform);
  const zv::sRect all{0, 0, side, side};
  auto start = [&] {
    T.dropRestPictures();
    a.prepareTransformRest();
    th.request(&all, all, 0);
    while (th.startPending()) std::this_thread::yield();
  };
  // One whole pass first: the stops are spread over its length.
  const auto w0 = clock::now();
  start();
  while (!th.isIdle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double pass = std::chrono::duration<double, std::milli>(clock::now() - w0).count();
  const double delays[] = {50, 100, 150, 0.3 * pass, 0.5 * pass, 0.7 * pass, 0.9 * pass};
  double worst = 0;
  size_t round = 0;
  for (auto _ : state) {
    start();
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delays[round++ % std::size(delays)]));
    const auto t0 = clock::now();
    if (request) {
      th.SetStartMergeFlag();
      while (th.startPending()) std::this_thread::yield();
    } else {
      th.stopAndWait();
    }
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    state.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
    if (request) th.stopAndWait();
  }
  state.counters["max_ms"] = worst;
  state.counters["pass_ms"] = pass;
}
BENCHMARK(BM_RestStop)
    ->ArgsProduct({{2048, 4096}, {0, 1, 2}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"side", "method", "kind", "how"})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The longest stretch of the resting drawing without a stop test (gap_ms), which bounds
// what a stop or a new request waits for within it, apart from the scheduler: the drawing
// of BM_RestStop's documents run on this thread with a test that only notes the time.
void BM_RestDrawGaps(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const int side = int(state.range(0));
  RestDoc doc(side, zv::mmAnisotropic, int(state.range(1)));
  zv::TPaper& a = doc.paper;
  zv::TSelectTransform& T = *a.FreeTransformer();
  double gap = 0;
  int64_t tests = 0;
  for (auto _ : state) {
    T.dropRestPictures();
    a.prepareTransformRest();
    auto last = clock::now();
    const std::function<bool()> probe = [&] {
      const auto now = clock::now();
      gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++tests;
      return false;
    };
    a.drawTransformRest(probe);
    gap = std::max(gap, std::chrono::duration<double, std::milli>(clock::now() - last).count());
  }
  state.counters["gap_ms"] = gap;
  state.counters["tests"] = double(tests) / double(state.iterations());
}
BENCHMARK(BM_RestDrawGaps)
    ->ArgsProduct({{2048, 4096}, {0, 1, 2}})
    ->ArgNames({"side", "kind"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
