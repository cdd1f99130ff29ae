// The Gaussian blur, median, motion blur, emboss, sharpen, unsharp mask, the colour
// tables (levels, brightness/contrast, posterize, negative, gamma) and hue/saturation of
// a 4096 x 4096 layer beside OpenCV's GaussianBlur, medianBlur, blur, filter2D,
// addWeighted, LUT and cvtColor on the same pixels in the same run, and each filter's
// whole menu command beside its kernel. One thread a side unless the case's name ends in
// _all (every processor on both sides, on the wall clock).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "filters/EmbossRows.h"
#include "filters/FilterTable.h"
#include "filters/FilterKernels.h"
#include "filters/FilterUtil4.h"
#include "pairRatios.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

struct Layer {
  std::unique_ptr<CBlockVMTC> layer, backup;
  TMTC flow{kSide, kSide};
  TChannel alpha{kSide, kSide};
  CMaskData none{-1};
  sFlt4Params p;
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC4);
  Layer() : layer(std::make_unique<CBlockVMTC>(kSide, kSide)) {
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const uint32_t c = rng() | 0xFF000000u;
        *flow.pixel(x, y) = sBGRA::fromU32(c);
        std::memcpy(mat.ptr<uint8_t>(y) + size_t(x) * 4, &c, 4);
      }
    layer->bltFrom(flow, 0, 0, 255);
    backup = std::make_unique<CBlockVMTC>(*layer);
    p.layerTC = layer.get();
    p.maskData = &none;
    p.maskRect = p.dstRect = {0, 0, kSide, kSide};
    p.bkupTC = backup.get();
    p.flowTC = &flow;
    p.flowCh = &alpha;
    p.fnEffectMask = effectMaskFull;
  }
};
Layer& layer() {
  static Layer l;
  return l;
}

// Every processor a side (the same count on both), interleaved iteration by iteration
// on the wall clock, as each side works on threads of its own. Argument 0: the sigma,
// the median's radius, or (emboss) nothing.
template <class Ours, class Peer>
void runPairAll(benchmark::State& state, Ours ours, Peer peer) {
  const int n = int(std::max(1u, std::thread::hardware_concurrency()));
  setFilterCPUCount(n);
  cv::setNumThreads(n);
  zvbench::interleave(state, "opencv " + std::to_string(n) + " threads", ours, peer, true);
  setFilterCPUCount(0);
  cv::setNumThreads(1);
}

void BM_pair_gauss_all(benchmark::State& state) {
  Layer& l = layer();
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  const double sigma = double(state.range(0));
  const int a = gaussReach(float(sigma), kSide);
  cv::Mat out;
  runPairAll(state, [&] { return gaussBlurKernel(&l.p, &r, 8); },
             [&] {
               cv::GaussianBlur(l.mat, out, cv::Size(2 * a + 1, 2 * a + 1), sigma, sigma, cv::BORDER_REPLICATE);
               benchmark::DoNotOptimize(out.data);
               return true;
             });
}

void BM_pair_median_all(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  cv::Mat out;
  runPairAll(state, [&] { return medianKernel(&l.p, r, 8); },
             [&] {
               cv::medianBlur(l.mat, out, int(2 * state.range(0) + 1));
               benchmark::DoNotOptimize(out.data);
               return true;
             });
}

void BM_pair_emboss_all(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 0, 1, 0, 1, 1);
  cv::Mat out;
  runPairAll(state, [&] { return embossKernel(&l.p, &r, 16); },
             [&] {
               cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 128);
               benchmark::DoNotOptimize(out.data);
               return true;
             });
}

// One thread a side, interleaved: each iteration runs ours and then the peer on the same
// thread and takes each one's CPU time, so that a change of the machine's load between
// the two runs weighs on both alike. Reports the medians and their ratio (peer / ours:
// above 1, ours is faster). Both sides write into memory kept from the iteration before,
// so neither makes fresh pages in the timed part (ours_faults and peer_faults show it):
// ours into the layer's blocks, reading the backup's; OpenCV into its output picture,
// made by the first call and reused by the rest. What differs: ours reads and writes the
// layer in 64 x 64 blocks, OpenCV one flat picture.
using zvbench::threadCpuMs;
using zvbench::medianOf;
template <class Ours, class Peer>
void runPair(benchmark::State& state, Ours ours, Peer peer) {
  setFilterCPUCount(1);
  cv::setNumThreads(1);
  // Beside the thread clocks, each side's wall time, process time and page faults: a
  // sampled profile once gave the two sides shares far from what the thread clocks say.
  std::vector<double> o, q, ow, qw, op, qp, of, qf;
  const auto wallMs = [] { return zvbench::cpuMs(CLOCK_MONOTONIC); };
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_minflt + u.ru_majflt);
  };
  for (auto _ : state) {
    const double w0 = wallMs(), p0 = zvbench::processCpuMs(), f0 = faults(), t0 = threadCpuMs();
    ours();
    const double t1 = threadCpuMs(), w1 = wallMs(), p1 = zvbench::processCpuMs(), f1 = faults();
    peer();
    const double t2 = threadCpuMs(), w2 = wallMs(), p2 = zvbench::processCpuMs(), f2 = faults();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
    ow.push_back(w1 - w0), qw.push_back(w2 - w1), op.push_back(p1 - p0), qp.push_back(p2 - p1);
    of.push_back(f1 - f0), qf.push_back(f2 - f1);
  }
  setFilterCPUCount(0);
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ours_wall_ms"] = medianOf(ow);
  state.counters["peer_wall_ms"] = medianOf(qw);
  state.counters["ours_proc_ms"] = medianOf(op);
  state.counters["peer_proc_ms"] = medianOf(qp);
  state.counters["ours_faults"] = medianOf(of);
  state.counters["peer_faults"] = medianOf(qf);
  // The first iteration of a repetition, which the medians leave out and a profile does not.
  if (!o.empty()) {
    state.counters["ours_first_ms"] = o.front(), state.counters["peer_first_ms"] = q.front();
    state.counters["ours_first_faults"] = of.front(), state.counters["peer_first_faults"] = qf.front();
  }
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel("opencv");
}

void BM_pair_gauss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  const double sigma = double(state.range(0));
  const int a = gaussReach(float(sigma), kSide);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(gaussBlurKernel(&l.p, &r, 8)); },
          [&] {
            cv::GaussianBlur(l.mat, out, cv::Size(2 * a + 1, 2 * a + 1), sigma, sigma, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}
void BM_pair_median(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(medianKernel(&l.p, r, 8)); },
          [&] {
            cv::medianBlur(l.mat, out, int(2 * state.range(0) + 1));
            benchmark::DoNotOptimize(out.data);
          });
}
// The emboss at angle 120, height 3, depth 100 % beside filter2D. Argument 0: the 3 x 3
// relief the figures were first taken with (six taps). Argument 1: the same work as ours,
// a kernel holding the emboss's own eight taps (two one-pixel footprints 1.5 pixels either
// side of the target, each four bilinear weights: three columns by five rows).
cv::Mat embossPeerKernel(bool same) {
  if (!same) return (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 0, 1, 0, 1, 1);
  cv::Mat k = cv::Mat::zeros(5, 3, CV_32F);
  for (int i = 0; i < 2; ++i) {
    const double t = double(float((120 + 180 * i) % 360 * std::numbers::pi / 180.0));
    const int32_t ox = int32_t(std::nearbyint(double(float(std::cos(t) * 1.5)) * 65536.0));
    const int32_t oy = int32_t(std::nearbyint(double(float(std::sin(t) * 1.5)) * 65536.0));
    const SEmbossTaps taps = embossTaps(ox, oy);
    for (int32_t n = 0; n < taps.n; ++n) k.at<float>(taps.dy[n] + 2, taps.dx[n] + 1) += (i ? -1.0f : 1.0f) * taps.w[n];
  }
  return k;
}
void BM_pair_emboss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  const cv::Mat k = embossPeerKernel(state.range(0) != 0);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(embossKernel(&l.p, &r, 16)); },
          [&] {
            cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 127.5);
            benchmark::DoNotOptimize(out.data);
          });
}

// Motion blur of length d at angle 0 beside cv::blur over a row of d pixels (a box mean,
// the same work and OpenCV's natural call for it), at lengths that are powers of two and
// lengths that are not: the box's cost on OpenCV's side does not depend on the length.
void BM_pair_motion(benchmark::State& state) {
  Layer& l = layer();
  const int d = int(state.range(0));
  uint8_t r[8] = {uint8_t(d), 1, 0, 0, 0, 0, 0, 0};  // the current form, angle 0
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(motionBlurKernel(&l.p, r, 8)); },
          [&] {
            cv::blur(l.mat, out, cv::Size(d, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}

// At 30 degrees beside filter2D with the same line: d samples a pixel apart along it,
// each spread over its four pixels by bilinear weights, as the blur samples them.
void BM_pair_motion30(benchmark::State& state) {
  Layer& l = layer();
  const int d = int(state.range(0));
  uint8_t r[8] = {uint8_t(d), 1, 0, 0, 0, 0, 0, 0};
  const int16_t angle = 30;
  std::memcpy(r + 2, &angle, 2);
  const double c = std::cos(std::numbers::pi / 6), sn = std::sin(std::numbers::pi / 6);
  const int half = d / 2 + 2;
  cv::Mat k = cv::Mat::zeros(2 * half + 1, 2 * half + 1, CV_32F);
  for (int i = 0; i < d; ++i) {
    const double t = i - (d - 1) / 2.0, x = half + t * c, y = half + t * sn;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = float(x - x0), fy = float(y - y0);
    k.at<float>(y0, x0) += (1 - fx) * (1 - fy) / float(d);
    k.at<float>(y0, x0 + 1) += fx * (1 - fy) / float(d);
    k.at<float>(y0 + 1, x0) += (1 - fx) * fy / float(d);
    k.at<float>(y0 + 1, x0 + 1) += fx * fy / float(d);
  }
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(motionBlurKernel(&l.p, r, 8)); },
          [&] {
            cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}

// The 3 x 3 sharpen (centre 8, four sides -1, over their sum 4) beside filter2D of the
// same weights.
void BM_pair_sharpen(benchmark::State& state) {
  Layer& l = layer();
  const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, -0.25f, 0, -0.25f, 2, -0.25f, 0, -0.25f, 0);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(sharpenKernel(&l.p, nullptr, 0)); },
          [&] {
            cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}

// The unsharp mask of the Filter menu (the custom sharpen, amount 0.3, its dialog's
// start): a 3 x 3 cross, centre 999 and four sides -c (c = 107 at 0.3), over their sum,
// the colours weighted by alpha; it has no threshold and its blur is the mean of the four
// side pixels. Argument 0: filter2D of the same weights, OpenCV's one call for it.
// Argument 1: the unsharp form, that blur (filter2D of the four sides' mean) and
// addWeighted of the picture and the blur by 1 + 4c / sum and -4c / sum: the same
// result up to the blur's rounding.
void BM_pair_unsharp(benchmark::State& state) {
  Layer& l = layer();
  sFltObj2 r{};
  r.data0.setFloat(0.3f);
  const int32_t c = sharpenCustomWeight(0.3f);
  const float sum = float(999 - 4 * c), side = -float(c) / sum;
  const cv::Mat k = (cv::Mat_<float>(3, 3) << 0, side, 0, side, 999.0f / sum, side, 0, side, 0);
  const cv::Mat cross = (cv::Mat_<float>(3, 3) << 0, 0.25f, 0, 0.25f, 0, 0.25f, 0, 0.25f, 0);
  const double amount = 4.0 * c / sum;  // 428 / 571 at 0.3
  const bool twoSteps = state.range(0) != 0;
  cv::Mat blurred, out;
  runPair(state, [&] { benchmark::DoNotOptimize(sharpenCustomKernel(&l.p, &r, 8)); },
          [&] {
            if (twoSteps) {
              cv::filter2D(l.mat, blurred, -1, cross, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
              cv::addWeighted(l.mat, 1.0 + amount, blurred, -amount, 0, out);
            } else {
              cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            }
            benchmark::DoNotOptimize(out.data);
          });
}

// The colour tables that are one 256-entry table for blue, green and red with alpha kept
// (as ours keeps it): argument 0 picks the kernel (0 brightness +20 / contrast +30, 1
// posterize 4, 2 negative, 3 gamma 0.8 / 1.2 / 1.5, three tables), each beside cv::LUT of
// the same table. Argument 1: 4, a four-channel table whose alpha entry is the identity
// (the same work); 1, one single-channel table over all four bytes (OpenCV's plainest
// call, which would also map alpha; only for the one-table kernels).
void BM_pair_table(benchmark::State& state) {
  Layer& l = layer();
  const int which = int(state.range(0));
  sFltObj4 r4{};
  sFltObj2 r2{};
  SChannelTable t;
  uint8_t v[256];
  const void* rec = nullptr;
  int32_t len = 0;
  bool (*kernel)(sFlt4Params*, const void*, int32_t) = nullptr;
  switch (which) {
    case 0:
      r4.data0.setAll(20), r4.data1.setAll(30);
      brightnessContrastTable(20, 30, false, v);
      t = grayChannelTable(v), rec = &r4, len = 16, kernel = brightnessContrastKernel;
      break;
    case 1:
      r2.data0.setAll(4);
      posterizeTable(4, v);
      t = grayChannelTable(v), rec = &r2, len = 8, kernel = posterizeKernel;
      break;
    case 2:
      for (int i = 0; i < 256; ++i) v[i] = uint8_t(255 - i);
      t = grayChannelTable(v), rec = nullptr, len = 0, kernel = negativeKernel;
      break;
    default: {
      r4.data0.setFloat(0.8f), r4.data1.setFloat(1.2f), r4.data2.setFloat(1.5f);
      const float g[3] = {0.8f, 1.2f, 1.5f};
      for (int i = 0; i < 256; ++i) {
        uint8_t e[3];
        for (int k = 0; k < 3; ++k) e[k] = uint8_t(std::clamp(std::pow(float(i) / 255.0f, g[k]) * 255.0f, 0.0f, 255.0f));
        t.e[i] = sBGRA{e[2], e[1], e[0], uint8_t(i)};
        v[i] = e[0];
      }
      rec = &r4, len = 16, kernel = gammaKernel;
    }
  }
  const bool single = state.range(1) == 1;
  cv::Mat lut = single ? cv::Mat(1, 256, CV_8UC1) : cv::Mat(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) {
    if (single) {
      lut.at<uint8_t>(0, i) = v[i];
    } else {
      const sBGRA e{t.e[i].B, t.e[i].G, t.e[i].R, uint8_t(i)};
      std::memcpy(lut.ptr<uint8_t>(0) + 4 * i, &e, 4);
    }
  }
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(kernel(&l.p, rec, len)); },
          [&] {
            cv::LUT(l.mat, lut, out);
            benchmark::DoNotOptimize(out.data);
          });
  static const char* const kNames[] = {"brightness-contrast", "posterize", "negative", "gamma"};
  state.SetLabel(std::string("opencv ") + kNames[std::clamp(which, 0, 3)]);
}

// Levels (black 20, grey 80, white 230 on each channel) beside cv::LUT of the same table
// on all four channels.
sFltObj6 levelsRecord() {
  sFltObj6 r;
  uint8_t* b = reinterpret_cast<uint8_t*>(&r);
  for (int c = 0; c < 4; ++c) b[c] = 20, b[4 + c] = 80, b[8 + c] = 230, b[12 + c] = 0, b[16 + c] = 255;
  return r;
}
void BM_pair_levels(benchmark::State& state) {
  Layer& l = layer();
  const sFltObj6 r = levelsRecord();
  SChannelTable t;
  levelsTable(r, t);
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) {
    const sBGRA e{t.e[i].B, t.e[i].G, t.e[i].R, uint8_t(i)};
    std::memcpy(lut.ptr<uint8_t>(0) + 4 * i, &e, 4);
  }
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(levelsKernel(&l.p, &r, 24)); },
          [&] {
            cv::LUT(l.mat, lut, out);
            benchmark::DoNotOptimize(out.data);
          });
}

// Hue +40, saturation -30, lightness +10 beside OpenCV's way to the same: to HLS, a table
// on each of the three, and back.
void BM_pair_hueSaturation(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(40), r.data1.setAll(-30), r.data2.setAll(10);
  cv::Mat lut(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = lut.ptr<uint8_t>(0) + 3 * i;
    e[0] = uint8_t((i + 28) & 255), e[1] = uint8_t(std::min(255, i + 25)), e[2] = uint8_t(i * 7 / 10);
  }
  cv::Mat hls, out;
  runPair(state, [&] { benchmark::DoNotOptimize(hueSaturationKernel(&l.p, &r, 16)); },
          [&] {
            cv::cvtColor(l.mat, hls, cv::COLOR_BGR2HLS_FULL);
            cv::LUT(hls, lut, hls);
            cv::cvtColor(hls, out, cv::COLOR_HLS2BGR_FULL, 4);
            benchmark::DoNotOptimize(out.data);
          });
}

// The whole menu command (the layer's backup, the kernel, the reduced levels, the flow,
// the undo step; the undo itself untimed) beside its kernel alone on the same layer: the
// ratio is kernel / command, the share of the command that is the filter's own work.
// A 4000 x 3000 picture (a camera's, whose edges end inside blocks) cut from the kernels' one.
constexpr int32_t kCommandW = 4000, kCommandH = 3000;
struct CommandDoc {
  std::unique_ptr<TPaper> paper = std::make_unique<TPaper>(nullptr, 64, 64);
  int32_t idx = -1;
  CommandDoc() {
    paper->changePaperSize(paper->FlowImage(), kCommandW, kCommandH);
    CLayerMngr& m = *paper->getLayerMngr();
    idx = m.addLayer(kCommandW, kCommandH, LM_STD, false, 255, true);
    CLayerData& ld = *m.getLayer(idx);
    ld.imageTC->bltFrom(layer().flow, 0, 0, 255);
    ld.updateMipmapCaches(true);
    paper->EventLayerActive(paper->FlowImage(), idx, emLayerImage);
    paper->RefreshFlow(paper->FlowImage(), idx, false, false);
  }
};
CommandDoc& commandDoc() {
  static CommandDoc d;
  return d;
}
const char* const kCommandNames[] = {"gaussian-blur", "median", "levels", "hsl", "sharpen", "motion-blur"};

// The record BM_pair_command gives command n: the kernel pair's values.
SFltRecord commandRecord(const SFilterInfo* f, int64_t n) {
  SFltRecord rec = lastFilterValues(*f);
  const sFltObj6 lv = levelsRecord();
  if (f->code == 60) std::memcpy(rec.bytes, &lv, 24);
  if (n == 0) {
    const float sigma = 10.0f;
    std::memcpy(rec.bytes, &sigma, 4);
  }
  if (n == 1) rec.bytes[0] = 2;
  if (n == 5) {
    const uint8_t motion[8] = {16, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(rec.bytes, motion, sizeof motion);
  }
  if (n == 3) {
    const int32_t hsl[3] = {40, -30, 10};
    std::memcpy(rec.bytes, hsl, sizeof hsl);
  }
  return rec;
}

// The same command again with the earlier steps kept for undo, beside the first time
// (from a document with no step of it kept), as a user filters a picture several times:
// each backup needs memory the kept steps still hold. Argument 1: the steps kept before the
// timed one. Each iteration runs the first step timed, the steps between untimed and then
// the kept one timed, on one thread, each on its thread's processor clock, and undoes them
// all, untimed. ours_ms: the kept step; peer_ms: the first; ratio first / kept, so at 1
// or above the kept step is no slower than the first.
void BM_command_kept(benchmark::State& state) {
  const SFilterInfo* f = findFilter(kCommandNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  CommandDoc& d = commandDoc();
  TPaper& paper = *d.paper;
  const SFltRecord rec = commandRecord(f, state.range(0));
  const int64_t steps = std::max<int64_t>(1, state.range(1));
  setFilterCPUCount(1);
  // Each timed step's page faults beside its time: the kept step's backup needs memory the
  // first's found given back by the undo before it.
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_minflt + u.ru_majflt);
  };
  std::vector<double> first, kept, firstFaults, keptFaults;
  for (auto _ : state) {
    const double f0 = faults(), t0 = threadCpuMs();
    if (!doFilterWith(paper, paper.FlowImage(), d.idx, *f, rec)) return state.SkipWithError("command refused");
    const double t1 = threadCpuMs(), f1 = faults();
    for (int64_t i = 1; i < steps; ++i)
      if (!doFilterWith(paper, paper.FlowImage(), d.idx, *f, rec)) return state.SkipWithError("command refused");
    const double f2 = faults(), t2 = threadCpuMs();
    if (!doFilterWith(paper, paper.FlowImage(), d.idx, *f, rec)) return state.SkipWithError("command refused");
    const double t3 = threadCpuMs(), f3 = faults();
    first.push_back(t1 - t0), kept.push_back(t3 - t2);
    firstFaults.push_back(f1 - f0), keptFaults.push_back(f3 - f2);
    for (int64_t i = 0; i <= steps; ++i) {
      sRect ur{};
      udUpdateType ut = 0;
      paper.eventLayerUndo(paper.FlowImage(), d.idx, ur, ut);
    }
  }
  setFilterCPUCount(0);
  const double mk = medianOf(kept), mf = medianOf(first);
  state.counters["ours_faults"] = medianOf(keptFaults);
  state.counters["peer_faults"] = medianOf(firstFaults);
  state.counters["ours_ms"] = mk;
  state.counters["peer_ms"] = mf;
  state.counters["ratio"] = mk > 0 ? mf / mk : 0.0;
  state.SetLabel(std::string("first ") + kCommandNames[state.range(0)]);
}

// The whole command on two threads beside the same command on one, on the wall clock
// (what the user waits for), interleaved iteration by iteration, each step undone
// untimed. ours_ms: two threads; peer_ms: one; ratio one / two, the speed-up. Argument 0:
// the command (as BM_pair_command); argument 1: the Gaussian's sigma. On a shared machine
// the second thread may find no idle core: machine_2thread_x is what two threads that
// only count gain there in the same iterations (2 on two idle cores), the ceiling of the
// ratio at that moment; kernel_two_ms and kernel_one_ms the kernel alone.
void BM_pair_command_threads(benchmark::State& state) {
  const SFilterInfo* f = findFilter(kCommandNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  CommandDoc& d = commandDoc();
  TPaper& paper = *d.paper;
  SFltRecord rec = commandRecord(f, state.range(0));
  if (state.range(0) == 0) {
    const float sigma = float(state.range(1));
    std::memcpy(rec.bytes, &sigma, 4);
  }
  // Beside the wall time, the processor time of the whole process over the same span:
  // on two threads it tells how much of the command ran on the second.
  const auto wallMs = [] { return zvbench::cpuMs(CLOCK_MONOTONIC); };
  std::vector<double> two, one, twoCpu, oneCpu;
  const auto once = [&](int threads, std::vector<double>& wall, std::vector<double>& cpu) {
    setFilterCPUCount(threads);
    const double c0 = zvbench::processCpuMs(), t0 = wallMs();
    const bool ok = doFilterWith(paper, paper.FlowImage(), d.idx, *f, rec);
    const double t1 = wallMs(), c1 = zvbench::processCpuMs();
    sRect ur{};
    udUpdateType ut = 0;
    if (ok) paper.eventLayerUndo(paper.FlowImage(), d.idx, ur, ut);
    wall.push_back(t1 - t0), cpu.push_back(c1 - c0);
    return ok;
  };
  // The kernel alone on the same layer at two threads and at one (wall), to tell the
  // kernel's own gain from the rest of the command's.
  std::vector<double> kernelTwo, kernelOne;
  const auto kernelOnce = [&](int threads, std::vector<double>& wall) {
    setFilterCPUCount(threads);
    CFlt4Core core(&paper, paper.FlowImage(), d.idx, f->kernel, false);
    (void)core.bkupTC();  // the backup's bytes copied before the kernel, untimed
    const double t0 = wallMs();
    core.Filter(rec.data(), rec.len, nullptr);
    wall.push_back(wallMs() - t0);
    CLayerData& ld = *paper.getLayerData(d.idx);
    ld.imageTC->copyArea(*core.bkupTC());
    ld.updateMipmapCaches(true);
  };
  // What two threads gain on this machine at this moment: two threads that only count,
  // 30 ms of processor time each, against the wall time they take (2 on two idle cores).
  std::vector<double> machine;
  const auto machineOnce = [&] {
    const auto spin = [] {
      const double t0 = threadCpuMs();
      volatile uint32_t x = 0;
      while (threadCpuMs() - t0 < 30.0)
        for (uint32_t i = 0; i < 1000; ++i) x = x + i;
    };
    const double t0 = wallMs();
    std::thread a(spin), b(spin);
    a.join(), b.join();
    machine.push_back(60.0 / (wallMs() - t0));
  };
  for (auto _ : state) {
    if (!once(2, two, twoCpu) || !once(1, one, oneCpu)) return state.SkipWithError("command refused");
    state.PauseTiming();
    kernelOnce(2, kernelTwo), kernelOnce(1, kernelOne);
    machineOnce();
    state.ResumeTiming();
  }
  setFilterCPUCount(0);
  state.counters["machine_2thread_x"] = medianOf(machine);
  state.counters["kernel_two_ms"] = medianOf(kernelTwo);
  state.counters["kernel_one_ms"] = medianOf(kernelOne);
  const double m2 = medianOf(two), m1 = medianOf(one);
  state.counters["ours_ms"] = m2;
  state.counters["peer_ms"] = m1;
  state.counters["ours_cpu_ms"] = medianOf(twoCpu);
  state.counters["peer_cpu_ms"] = medianOf(oneCpu);
  state.counters["ratio"] = m2 > 0 ? m1 / m2 : 0.0;
  state.SetLabel(std::string("1 thread ") + kCommandNames[state.range(0)]);
}

void BM_pair_command(benchmark::State& state) {
  static const char* const* const kNames = kCommandNames;
  const SFilterInfo* f = findFilter(kNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  CommandDoc& d = commandDoc();
  TPaper& paper = *d.paper;
  SFltRecord rec = lastFilterValues(*f);
  const sFltObj6 lv = levelsRecord();
  if (f->code == 60) std::memcpy(rec.bytes, &lv, 24);
  if (state.range(0) == 0) {
    const float sigma = 10.0f;
    std::memcpy(rec.bytes, &sigma, 4);
  }
  if (state.range(0) == 1) rec.bytes[0] = 2;
  if (state.range(0) == 5) {
    const uint8_t motion[8] = {16, 1, 0, 0, 0, 0, 0, 0};  // the kernel pair's length 16 at 0°
    std::memcpy(rec.bytes, motion, sizeof motion);
  }
  // The kernel pair's hue +40, saturation -30, lightness +10: the dialog's start (all
  // zero) changes nothing and would time a plain copy.
  if (state.range(0) == 3) {
    const int32_t hsl[3] = {40, -30, 10};
    std::memcpy(rec.bytes, hsl, sizeof hsl);
  }
  setFilterCPUCount(1);
  std::vector<double> o, q;
  for (auto _ : state) {
    const double t0 = threadCpuMs();
    if (!doFilterWith(paper, paper.FlowImage(), d.idx, *f, rec)) return state.SkipWithError("command refused");
    const double t1 = threadCpuMs();
    sRect ur{};
    udUpdateType ut = 0;
    paper.eventLayerUndo(paper.FlowImage(), d.idx, ur, ut);
    CFlt4Core core(&paper, paper.FlowImage(), d.idx, f->kernel, false);
    (void)core.bkupTC();  // the backup's bytes copied before the kernel, untimed
    const double t2 = threadCpuMs();
    core.Filter(rec.data(), rec.len, nullptr);
    const double t3 = threadCpuMs();
    // The kernel alone leaves its result on the layer (a preview would be reverted):
    // put the layer back, so that every command and case starts from the same picture.
    CLayerData& ld = *paper.getLayerData(d.idx);
    ld.imageTC->copyArea(*core.bkupTC());
    ld.updateMipmapCaches(true);
    o.push_back(t1 - t0), q.push_back(t3 - t2);
  }
  setFilterCPUCount(0);
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel(std::string("kernel ") + kNames[state.range(0)]);
}

#define PAIR(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true)
PAIR(BM_pair_gauss)->Arg(2)->Arg(10)->Arg(50);
#define ALL(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)
ALL(BM_pair_gauss_all)->Arg(2)->Arg(10);
BENCHMARK(BM_pair_gauss_all)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(50);
ALL(BM_pair_median_all)->Arg(2);
ALL(BM_pair_emboss_all);
PAIR(BM_pair_median)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(10);
PAIR(BM_pair_emboss)->Arg(0)->Arg(1);
PAIR(BM_pair_motion)->Arg(16)->Arg(20)->Arg(25)->Arg(32)->Arg(50);
PAIR(BM_pair_motion30)->Arg(16)->Arg(20);
PAIR(BM_pair_sharpen);
PAIR(BM_pair_unsharp)->Arg(0)->Arg(1);
PAIR(BM_pair_table)->Args({0, 4})->Args({0, 1})->Args({1, 4})->Args({1, 1})->Args({2, 4})->Args({2, 1})->Args({3, 4});
PAIR(BM_pair_levels);
PAIR(BM_pair_hueSaturation);
PAIR(BM_pair_command)->DenseRange(0, 5);
PAIR(BM_pair_command_threads)->Args({0, 5})->Args({0, 10});
BENCHMARK(BM_command_kept)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Args({0, 1})->Args({0, 7})->Args({2, 1})->Args({2, 7});

}  // namespace

int main(int argc, char** argv) {
  // The kept-step pair keeps the name it was first reported under.
  return zvbench::runPeerBenchmarks(argc, argv, {{"BM_command_kept", "BM_pair_command_kept"}});
}
