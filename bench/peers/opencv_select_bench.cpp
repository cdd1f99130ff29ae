// Flood fill of a 4096 x 4096 line-art picture (one large region and many small
// ones) and grow/shrink of a 4096 x 4096 selection by 10 pixels, side by side with
// OpenCV's floodFill and dilate/erode on the same data in the same run, the two
// interleaved iteration by iteration on the thread's processor clock. Both write into
// outputs made once and kept (each clears its fill output every time, as the document's
// fill does). What differs: OpenCV fills a 3-channel picture to a mask with a fixed range
// on each channel; ours a 32-bit picture by its own tolerance rule.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pairRatios.h"
#include "pixels/channel.h"
#include "selection/DlgSelExt.h"
#include "selection/fdfill.h"

namespace {

constexpr int32_t kSize = 4096;

// White paper, a frame of thick lines around a large middle region, and a grid of
// small cells in the outer band; light noise keeps tolerance 10 meaningful.
struct LineArt {
  zv::TMTC img{kSize, kSize};
  cv::Mat bgr = cv::Mat(kSize, kSize, CV_8UC3);
  LineArt() {
    uint32_t s = 12345;
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        s = s * 134775813u + 1;
        // Noise of up to 3 levels outside the middle region; the middle is flat.
        uint8_t v = uint8_t(250 + ((s >> 24) & 3));
        const bool frame = (x >= 1000 && x < 1008) || (x >= 3088 && x < 3096) || (y >= 1000 && y < 1008) ||
                           (y >= 3088 && y < 3096);
        const bool middle = x >= 1008 && x < 3088 && y >= 1008 && y < 3088;
        const bool grid = !middle && (x % 64 < 2 || y % 64 < 2);
        const bool stroke = middle && ((x - y + 8192) % 997 < 3 && x % 211 > 20);
        if (middle) v = 252;
        if (frame || grid || stroke) v = 0;
        *img.pixel(x, y) = zv::sBGRA{v, v, v, 255};
        cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
        p = {v, v, v};
      }
  }
};

const LineArt& art() {
  static LineArt a;
  return a;
}

// Argument: the tolerance.
void BM_pair_FloodFill(benchmark::State& st) {
  const LineArt& a = art();
  zv::TChannel out(kSize, kSize);
  const uint8_t tol = uint8_t(st.range(0));
  cv::Mat img = a.bgr.clone();
  cv::Mat mask(kSize + 2, kSize + 2, CV_8UC1);
  int area = 0;
  zvbench::interleave(
      st, "opencv",
      [&] {
        out.PixelFill(0);
        zv::CQLFloodFiller f(&a.img, nullptr, &out, {0, 0}, nullptr, tol);
        f.setOutputClear(true);  // as the document's fill, which clears its output first
        benchmark::DoNotOptimize(f.FloodFill({2000, 2000}));
        return true;
      },
      [&] {
        mask.setTo(0);
        area = cv::floodFill(img, mask, cv::Point(2000, 2000), cv::Scalar(), nullptr, cv::Scalar::all(tol),
                             cv::Scalar::all(tol), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        benchmark::DoNotOptimize(area);
        return true;
      });
  int64_t filled = 0;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) filled += *out.byteAt(x, y) != 0;
  st.counters["pixels"] = double(filled);
  st.counters["peer_pixels"] = double(area);
}

// A selection of discs and a band with soft edges.
struct Selection {
  std::vector<uint8_t> px;
  cv::Mat mat;
  Selection() : px(size_t(kSize) * kSize, 0) {
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        const int32_t cx = (x % 512) - 256, cy = (y % 512) - 256;
        const int32_t d2 = cx * cx + cy * cy;
        uint8_t v = d2 < 150 * 150 ? 255 : d2 < 160 * 160 ? uint8_t(255 - (d2 - 22500) / 13) : 0;
        if (x > 1500 && x < 1600) v = 200;
        px[size_t(y) * kSize + size_t(x)] = v;
      }
    mat = cv::Mat(kSize, kSize, CV_8UC1, px.data());
  }
};

const Selection& sel() {
  static Selection s;
  return s;
}

cv::Mat kernelOf(int32_t n) {
  const std::vector<int32_t> K = zv::MakeReachTable(n);
  cv::Mat k = cv::Mat::zeros(2 * n + 1, 2 * n + 1, CV_8UC1);
  for (int32_t d = -n; d <= n; ++d)
    for (int32_t e = -K[size_t(d + n)]; e <= K[size_t(d + n)]; ++e) k.at<uint8_t>(e + n, d + n) = 1;
  return k;
}

// Argument: 1 grow, 0 shrink.
void BM_pair_GrowShrink(benchmark::State& st) {
  const Selection& s = sel();
  std::vector<uint8_t> ours(s.px.size());
  cv::Mat out(kSize, kSize, CV_8UC1);
  const cv::Mat k = kernelOf(10);
  const bool grow = st.range(0) != 0;
  zvbench::interleave(
      st, "opencv",
      [&] {
        benchmark::DoNotOptimize(zv::growShrinkRows(s.px.data(), kSize, kSize, 10, grow, ours.data()));
        return true;
      },
      [&] {
        if (grow)
          cv::dilate(s.mat, out, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        else
          cv::erode(s.mat, out, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        benchmark::DoNotOptimize(out.data);
        return true;
      });
}

}  // namespace

BENCHMARK(BM_pair_FloodFill)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_pair_GrowShrink)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);
ZV_PEER_BENCHMARK_MAIN();
