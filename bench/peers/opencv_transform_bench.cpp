// Rebuilding the free transform's position maps during a drag beside OpenCV's bicubic
// warpPerspective of the same 4096 x 4096 picture under the same frame (turned by 30
// degrees about the centre, scaled to 0.7), in the same run. The rebuild is the part of a
// drag step that follows the frame; the warp also samples every pixel, so it is the upper
// bound a rebuild must stay well under. The second argument is OpenCV's thread count
// (0 = every processor); our builders run on one thread.
//
// The whole apply beside the whole warp: a 4000 x 3000 layer of opaque noise drawn through
// the frame (halved, grown by half, turned by 30 degrees, a perspective) into a picture the
// size of the frame's bounds, our bicubic ripmap render (map, grids and samples) against
// OpenCV's cubic warpAffine (warpPerspective for the perspective) into the same picture,
// interleaved iteration by iteration: at one thread a side on thread time, and at every
// processor a side on wall time. Our apply from scratch makes the source's reduced levels
// it samples; OpenCV's cubic warp makes none (at x0.5 it skips three source pixels in
// four), so the halving is also set beside its area resize, which filters first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <thread>
#include <vector>

#include "document/layers/Layer.h"
#include "filters/FilterUtil4.h"
#include "pairRatios.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

// The frame's corners: the source square turned and scaled about its centre.
void frame(TPointF (&p)[4]) {
  const float a = 30 * std::numbers::pi_v<float> / 180, s = 0.7f, c = kSide / 2.0f;
  const TPointF src[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
  for (int i = 0; i < 4; ++i) {
    const float dx = (src[i].x - c) * s, dy = (src[i].y - c) * s;
    p[i] = {c + std::cos(a) * dx - std::sin(a) * dy, c + std::sin(a) * dx + std::cos(a) * dy};
  }
}

void setUp(TSelectTransform& T, uint32_t ratio) {
  T.setFirstParam({0, 0, kSide, kSide}, ttLayerImage, {kSide, kSide}, mmAnisotropic);
  TPointF p[4];
  frame(p);
  T.setTransformPoints(p[0], p[1], p[2], p[3]);
  T.changePerspectiveRatio(ratio);
  T.SnapViewPoints();
}

void BM_ours_ripmap_rebuild(benchmark::State& state) {
  TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  int32_t mu, mv;
  for (auto _ : state) {
    T.invalidateMaps();
    if (!T.CalcRipmapPos(mu, mv)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_ours_center_rebuild(benchmark::State& state) {
  TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  for (auto _ : state) {
    if (!T.CalcTransformPos(0)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

struct Picture {
  cv::Mat src = cv::Mat(kSide, kSide, CV_8UC4), dst = cv::Mat(kSide, kSide, CV_8UC4);
  cv::Mat M;
  Picture() {
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y) {
      uint32_t* row = src.ptr<uint32_t>(y);
      for (int32_t x = 0; x < kSide; ++x) row[x] = rng() | 0xFF000000u;
    }
    TPointF p[4];
    frame(p);
    const cv::Point2f from[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
    const cv::Point2f to[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
    M = cv::getPerspectiveTransform(from, to);
  }
};
Picture& picture() {
  static Picture p;
  return p;
}

void BM_opencv_warp_perspective_cubic(benchmark::State& state) {
  Picture& p = picture();
  const int n = int(state.range(1));
  cv::setNumThreads(n > 0 ? n : int(std::max(1u, std::thread::hardware_concurrency())));
  for (auto _ : state) {
    cv::warpPerspective(p.src, p.dst, p.M, p.dst.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(p.dst.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// ---- the whole apply ----------------------------------------------------------------------

constexpr int32_t kApplyW = 4000, kApplyH = 3000;

struct ApplySource {
  std::unique_ptr<CLayerData> layer = std::make_unique<CLayerData>(0, false);
  cv::Mat mat = cv::Mat(kApplyH, kApplyW, CV_8UC4);
  ApplySource() {
    layer->createLayer(kApplyW, kApplyH, 256, LM_STD, ltRaster);
    layer->viewSize = {kApplyW, kApplyH};
    std::mt19937 rng(7);
    TMTC flat(kApplyW, kApplyH);
    for (int32_t y = 0; y < kApplyH; ++y) {
      uint32_t* row = mat.ptr<uint32_t>(y);
      for (int32_t x = 0; x < kApplyW; ++x) {
        row[x] = rng() | 0xFF000000u;
        *flat.pixel(x, y) = sBGRA::fromU32(row[x]);
      }
    }
    layer->imageTC->bltFrom(flat, 0, 0, 255);
  }
};
ApplySource& applySource() {
  static ApplySource s;
  return s;
}

// The frame of case k: 0 halved, 1 grown by half, 2 turned by 30 degrees, 3 a perspective.
void applyFrame(int k, TPointF (&p)[4]) {
  const float W = kApplyW, H = kApplyH;
  if (k == 0 || k == 1) {
    const float s = k == 0 ? 0.5f : 1.5f;
    p[0] = {0, 0}, p[1] = {W * s, 0}, p[2] = {W * s, H * s}, p[3] = {0, H * s};
  } else if (k == 2) {
    const float a = 30 * std::numbers::pi_v<float> / 180, cx = W / 2, cy = H / 2;
    const TPointF src[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    for (int i = 0; i < 4; ++i) {
      const float dx = src[i].x - cx, dy = src[i].y - cy;
      p[i] = {std::round(cx + std::cos(a) * dx - std::sin(a) * dy), std::round(cy + std::sin(a) * dx + std::cos(a) * dy)};
    }
  } else {
    p[0] = {300, 200}, p[1] = {3700, 0}, p[2] = {4000, 3000}, p[3] = {0, 2700};
  }
}

// Our side's transformer for case k and the frame's bounds on the paper.
void setUpApply(TSelectTransform& T, int k, sRect& r) {
  T.setFirstParam({0, 0, kApplyW, kApplyH}, ttLayerImage, {kApplyW, kApplyH}, mmAnisotropic);
  TPointF p[4];
  applyFrame(k, p);
  T.setTransformPoints(p[0], p[1], p[2], p[3]);
  T.SnapViewPoints();
  T.calcTransformRect(r);
}

// The peer's calls: OpenCV's cubic warp, or at x0.5 its area resize, the call it offers
// for a reduction that filters first (its cubic warp samples the source without a
// pre-filter, ours samples a reduced level of the source).
enum class PeerCall { cubic, area };

struct ApplyPair {
  std::unique_ptr<TSelectTransform> T = std::make_unique<TSelectTransform>();
  const int k;
  sRect r{};
  std::unique_ptr<TMTC> ours;
  cv::Mat M, peer;
  bool affine = true;
  explicit ApplyPair(int k) : k(k) {
    setUpApply(*T, k, r);
    ours = std::make_unique<TMTC>(r.x1 - r.x0, r.y1 - r.y0);
    peer = cv::Mat(r.y1 - r.y0, r.x1 - r.x0, CV_8UC4);
    TPointF p[4];
    applyFrame(k, p);
    const cv::Point2f from[4] = {{0, 0}, {float(kApplyW), 0}, {float(kApplyW), float(kApplyH)}, {0, float(kApplyH)}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i) to[i] = {p[i].x - float(r.x0), p[i].y - float(r.y0)};
    affine = k != 3;
    M = affine ? cv::getAffineTransform(from, to) : cv::getPerspectiveTransform(from, to);
  }
  // A fresh apply: a new transformer with the same frame, whose maps and reduced levels of
  // the source are made by the apply itself (untimed: the transformer's making).
  void freshTransformer() {
    T = std::make_unique<TSelectTransform>();
    setUpApply(*T, k, r);
  }
  // The transformer of the transform before goes first: its freeing belongs to the end of
  // that transform, not to the start being timed.
  void dropTransformer() { T.reset(); }
  void runOurs() {
    ours->fillAll(0x00FFFFFFu);
    const sBox box{0, 0, ours->width(), ours->height()};
    T->CopyTransformImage(*ours, *applySource().layer, &box, r.x0, r.y0, 0);
    benchmark::DoNotOptimize(ours->pixel(0, 0));
  }
  void runPeer(PeerCall call) {
    const cv::Mat& src = applySource().mat;
    if (call == PeerCall::area)
      cv::resize(src, peer(cv::Rect(0, 0, kApplyW / 2, kApplyH / 2)), cv::Size(kApplyW / 2, kApplyH / 2), 0, 0,
                 cv::INTER_AREA);
    else if (affine)
      cv::warpAffine(src, peer, M, peer.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
    else
      cv::warpPerspective(src, peer, M, peer.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(peer.data);
  }
};

double wallMs() { return zvbench::cpuMs(CLOCK_MONOTONIC); }

// Argument 0: the case; argument 1: threads a side (0 = every processor, timed on the
// wall); argument 2: 0 a fresh apply (a new transformer each time, as the apply after a
// drag that showed only reduced previews), 1 the transformer's reduced levels and maps
// kept from the iteration before (what the figures were first taken with), 2 the start
// and the apply, fresh, both timed: what the painter waits for between taking up the
// transform and seeing it applied, less the drag itself. The start lays out the
// paper-wide record array the previews build into (12 bytes a paper pixel) and copies the
// frame's points; the peer has no such step (its warp is handed a matrix), so that row's
// difference from row 0 is the start alone (start_ms times it by itself, within ours_ms).
// Both sides draw into a picture kept between iterations; ours clears it first, the peer's
// warp writes every pixel.
void runApply(benchmark::State& state, PeerCall call) {
  applySource();
  const int k = int(state.range(0));
  ApplyPair P(k);
  const int n = int(state.range(1));
  const bool fresh = state.range(2) != 1, startTimed = state.range(2) == 2;
  const int threads = n > 0 ? n : int(std::max(1u, std::thread::hardware_concurrency()));
  setFilterCPUCount(threads);
  cv::setNumThreads(threads);
  auto now = [&] { return n == 1 ? zvbench::threadCpuMs() : wallMs(); };
  std::vector<double> o, q, st;
  for (auto _ : state) {
    if (startTimed) P.dropTransformer();
    if (fresh && !startTimed) P.freshTransformer();
    const double t0 = now();
    if (startTimed) P.freshTransformer();
    const double ts = now();
    P.runOurs();
    const double t1 = now();
    if (startTimed) st.push_back(ts - t0);
    P.runPeer(call);
    const double t2 = now();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  setFilterCPUCount(0);
  const double mo = zvbench::medianOf(o), mq = zvbench::medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  if (startTimed) state.counters["start_ms"] = zvbench::medianOf(st);  // within ours_ms
  const char* how = startTimed ? " start+apply" : fresh ? "" : " kept";
  state.SetLabel(std::string(call == PeerCall::area ? "opencv area" : "opencv cubic") + how);
}
void BM_pair_apply(benchmark::State& state) { runApply(state, PeerCall::cubic); }
// The x0.5 case (argument 0 is 0) beside OpenCV's area resize to the same size.
void BM_pair_apply_area(benchmark::State& state) { runApply(state, PeerCall::area); }

#define REGISTER(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
REGISTER(BM_ours_ripmap_rebuild)->Arg(100)->Arg(50)->Arg(0);
REGISTER(BM_ours_center_rebuild)->Arg(100)->Arg(0);
REGISTER(BM_opencv_warp_perspective_cubic)->Args({0, 1})->Args({0, 0});
#define APPLY(NAME) \
  BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)
APPLY(BM_pair_apply)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {0}})
    ->ArgsProduct({{0, 1, 2, 3}, {1}, {1}})
    ->ArgsProduct({{0, 1, 2, 3}, {1}, {2}});
APPLY(BM_pair_apply_area)->Args({0, 1, 0})->Args({0, 0, 0});

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
