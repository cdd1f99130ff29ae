// The free transform's bicubic picture (what Apply leaves, and what a resting frame shows)
// beside OpenCV's bicubic warpPerspective under the same homography, on photograph-like
// pictures: close on average, not shifted by a pixel, and without a row or column that
// stands out (a seam between the renderer's strips or ripmap bands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "document/layers/Layer.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

using namespace zv;

namespace {

constexpr int32_t kSide = 384;

// A smooth scene with soft-edged shapes and band-limited texture, as a photograph has:
// no detail finer than a few pixels, so two good bicubic resamplers agree closely.
cv::Mat photograph(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 1);
  struct Wave {
    float fx, fy, phase, amp;
    int ch;
  };
  std::vector<Wave> waves;
  for (int i = 0; i < 18; ++i) {
    const float len = 8 + 60 * u(rng), a = 2 * std::numbers::pi_v<float> * u(rng);
    waves.push_back({std::cos(a) / len, std::sin(a) / len, 6.28f * u(rng), 6 + 14 * u(rng), i % 3});
  }
  struct Disc {
    float x, y, r, c[3];
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 6; ++i)
    discs.push_back({kSide * u(rng), kSide * u(rng), 20 + 60 * u(rng), {255 * u(rng), 255 * u(rng), 255 * u(rng)}});
  cv::Mat m(kSide, kSide, CV_8UC4);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      float c[3] = {90 + 100.0f * y / kSide, 120 + 60.0f * x / kSide, 200 - 80.0f * y / kSide};
      for (const Disc& d : discs) {
        // A soft edge about three pixels wide.
        const float t = std::clamp((d.r - std::hypot(x - d.x, y - d.y)) / 3 + 0.5f, 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k) c[k] += (d.c[k] - c[k]) * t * 0.7f;
      }
      for (const Wave& w : waves) c[w.ch] += w.amp * std::sin(6.2831853f * (w.fx * x + w.fy * y) + w.phase);
      cv::Vec4b& p = m.at<cv::Vec4b>(y, x);
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(std::lround(c[k]), 0L, 255L));
      p[3] = 255;
    }
  return m;
}

struct Case {
  const char* name;
  TPointF to[4];
};

// The frame's corners: the picture turned by deg about its centre and scaled by s.
Case turned(const char* name, float deg, float s) {
  Case k{name, {}};
  const float a = deg * std::numbers::pi_v<float> / 180, c = kSide / 2.0f;
  const TPointF src[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
  for (int i = 0; i < 4; ++i) {
    const float dx = (src[i].x - c) * s, dy = (src[i].y - c) * s;
    k.to[i] = {c + std::cos(a) * dx - std::sin(a) * dy, c + std::sin(a) * dx + std::cos(a) * dy};
  }
  return k;
}

}  // namespace

TEST(TransformOpenCv, BicubicPictureMatchesWarpPerspective) {
  const Case cases[] = {
      turned("turned 30 degrees", 30, 1.0f),
      turned("turned 12 degrees, enlarged 1.3", 12, 1.3f),
      {"perspective", {{40, 20}, {344, 60}, {330, 330}, {20, 364}}},
      turned("turned 30 degrees, reduced 0.7", 30, 0.7f),
  };
  for (uint32_t seed : {1u, 2u}) {
    const cv::Mat src = photograph(seed);
    CLayerData layer(0, false);
    ASSERT_TRUE(layer.createLayer(kSide, kSide, 32, LM_STD, ltRaster));
    layer.viewSize = {kSide, kSide};
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const cv::Vec4b p = src.at<cv::Vec4b>(y, x);
        layer.imageTC->setPixel(x, y, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u);
      }
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + ", picture " + std::to_string(seed));
      TSelectTransform T;
      ASSERT_EQ(T.setFirstParam({0, 0, kSide, kSide}, ttLayerImage, {kSide, kSide}, mmAnisotropic), ST_OK);
      T.setTransformPoints(k.to[0], k.to[1], k.to[2], k.to[3]);
      T.SnapViewPoints();
      TMTC ours(kSide, kSide);
      ours.fillAll(0x00FFFFFFu);
      const sBox box{0, 0, kSide, kSide};
      T.CopyTransformImage(ours, layer, &box, 0, 0, 0);
      // Our corners are pixel edges; OpenCV puts pixel centres on whole numbers.
      cv::Point2f from[4], to[4];
      const TPointF edges[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
      for (int i = 0; i < 4; ++i) {
        from[i] = {edges[i].x - 0.5f, edges[i].y - 0.5f};
        to[i] = {k.to[i].x - 0.5f, k.to[i].y - 0.5f};
      }
      const cv::Mat M = cv::getPerspectiveTransform(from, to), Minv = M.inv();
      cv::Mat peer;
      cv::warpPerspective(src, peer, M, src.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
      // Compared where both sample well inside the source (their edges are treated apart).
      auto inside = [&](int32_t x, int32_t y) {
        const double w = Minv.at<double>(2, 0) * x + Minv.at<double>(2, 1) * y + Minv.at<double>(2, 2);
        const double sx = (Minv.at<double>(0, 0) * x + Minv.at<double>(0, 1) * y + Minv.at<double>(0, 2)) / w;
        const double sy = (Minv.at<double>(1, 0) * x + Minv.at<double>(1, 1) * y + Minv.at<double>(1, 2)) / w;
        return sx >= 3 && sy >= 3 && sx <= kSide - 4 && sy <= kSide - 4 && ours.pixel(x, y)->A == 255;
      };
      // The mean difference with the peer's picture moved by (dx, dy), and per row and column.
      std::vector<double> rowSum(kSide), colSum(kSide);
      std::vector<int64_t> rowN(kSide), colN(kSide);
      auto mad = [&](int dx, int dy, bool lines) {
        double sum = 0;
        int64_t n = 0;
        for (int32_t y = 4; y < kSide - 4; ++y)
          for (int32_t x = 4; x < kSide - 4; ++x) {
            if (!inside(x, y)) continue;
            const sBGRA a = *ours.pixel(x, y);
            const cv::Vec4b b = peer.at<cv::Vec4b>(y + dy, x + dx);
            const double d = (std::abs(a.B - b[0]) + std::abs(a.G - b[1]) + std::abs(a.R - b[2])) / 3.0;
            sum += d, ++n;
            if (lines) rowSum[size_t(y)] += d, ++rowN[size_t(y)], colSum[size_t(x)] += d, ++colN[size_t(x)];
          }
        EXPECT_GT(n, int64_t(kSide) * kSide / 4);
        return sum / double(std::max<int64_t>(n, 1));
      };
      const double at = mad(0, 0, true);
      EXPECT_LE(at, 2.0);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) {
            EXPECT_GT(mad(dx, dy, false), at) << "closer when moved by (" << dx << ", " << dy << ")";
          }
      double worst = 0;
      for (int32_t i = 0; i < kSide; ++i) {
        if (rowN[size_t(i)] > 20) worst = std::max(worst, rowSum[size_t(i)] / double(rowN[size_t(i)]));
        if (colN[size_t(i)] > 20) worst = std::max(worst, colSum[size_t(i)] / double(colN[size_t(i)]));
      }
      EXPECT_LE(worst, 3 * std::max(at, 1.0)) << "a row or column stands out (mean " << at << ")";
      std::printf("%s, picture %u: mean %.3f, worst line %.3f\n", k.name, seed, at, worst);
    }
  }
}
