// The kernels and their support on a bare working block: published and hand-worked
// values of the tables and taps, the Gaussian blur's edges and thread bands, the worker
// manager's failures, and records from a recording that would divide by zero.
#include "filters/FilterKernels.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "../common/ZvTest.h"
#include "filterBlock.h"
#include "filters/FilterSampling.h"
#include "filters/FilterUtil4.h"
#include "filters/FilterUtil5.h"
#include "filters/PixelSamplers.h"
#include "filters/Plasma.h"
#include "filters/fltObj.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zvt_filters_FilterKernels_test {

using namespace zv;
using zvtest::Block;

namespace {

uint32_t noise(int32_t x, int32_t y) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h | 0xFF000000u;
}

sFltObj2 radius(float s) {
  sFltObj2 r;
  r.data0.setFloat(s);
  return r;
}

}  // namespace

TEST(FilterSupport, PublishedAndHandWorkedConstants) {
  // Taps of sigma 2: trunc(exp(-k^2 / 8) * 2048) for k = -6..0.
  const std::vector<int32_t> taps = buildGaussTaps(6, 2.0f);
  ASSERT_EQ(taps.size(), 13u);
  const int32_t want[7] = {22, 89, 277, 664, 1242, 1807, 2048};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(taps[size_t(k)], want[k]);
    EXPECT_EQ(taps[size_t(12 - k)], want[k]);
  }
  EXPECT_TRUE(buildGaussTaps(-1, 2.0f).empty());
  EXPECT_EQ(gaussReach(2.0f, 1000), 6);
  EXPECT_EQ(gaussReach(0.1f, 1000), 0);
  EXPECT_EQ(gaussReach(1e30f, 640), 640);  // a recorded radius far out of range stays bounded
  EXPECT_EQ(gaussReach(std::numeric_limits<float>::quiet_NaN(), 640), 0);
  EXPECT_EQ(levelToFix(128), 32897);
  EXPECT_EQ(levelToFix(255), 65536);
  EXPECT_EQ(percentToFix(100), 65536);
  EXPECT_EQ(fltRoundHalfAway(2.5), 3);
  EXPECT_EQ(fltRoundHalfAway(-2.5), -3);
  EXPECT_EQ(modWrap(-3, 5), 2);
  EXPECT_EQ(modWrap(-5, 5), 0);
  EXPECT_EQ(modWrap(7, 5), 2);
  TFilterRandom random{1};
  EXPECT_EQ(random(0), 0u);
  EXPECT_EQ(random.seed, 134775814u);
  EXPECT_EQ(random(1000), uint32_t((uint64_t(134775814u * 134775813u + 1u) * 1000) >> 32));
}

TEST(FilterRecords, InitialisersAndComparisons) {
  sFltObjComplex c;
  c.resv0 = 77;
  c.data0.setAll(5);
  c.data = reinterpret_cast<uint8_t*>(&c);
  initFltObjComplex(c, 1, 108);
  EXPECT_EQ(c.allLen, 108);
  EXPECT_EQ(c.data0.all(), 0);
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(c.resv0, 77u);
  SFltCustom k;
  initFltCustom(k);
  EXPECT_EQ(k.scale, 1);
}

TEST(ColourKernels, TablesByHand) {
  uint8_t t[256];
  brightnessContrastTable(0, 0, false, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  brightnessContrastTable(0, 0, true, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  brightnessContrastTable(50, 0, true, t);
  EXPECT_EQ(t[0], 100);
  EXPECT_EQ(t[155], 255);
  brightnessContrastTable(0, -100, true, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 127);
  posterizeTable(2, t);
  EXPECT_EQ(t[127], 0);
  EXPECT_EQ(t[128], 255);
  thresholdTable(1, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 255);
}

TEST(ColourKernels, LevelsFromARecordingNeverDivideByZero) {
  // Input white equal to black on every channel, and a middle of 0 and of 250 percent.
  sFltObj6 r;
  uint8_t* b = reinterpret_cast<uint8_t*>(&r);
  for (uint8_t lin : {uint8_t(0), uint8_t(1)})
    for (uint8_t mid : {uint8_t(0), uint8_t(250)}) {
      for (int c = 0; c < 4; ++c) b[c] = 128, b[4 + c] = mid, b[8 + c] = 128, b[12 + c] = 0, b[16 + c] = 255;
      b[20] = lin;
      const sFltObj6 s = sanitizeLevels(r);
      const uint8_t* sb = reinterpret_cast<const uint8_t*>(&s);
      EXPECT_EQ(sb[8], 129);
      EXPECT_GE(sb[4], 1);
      EXPECT_LE(sb[4], 199);
      SChannelTable t;
      levelsTable(r, t);
      // A hard step at the black level: everything below is black, above white.
      EXPECT_EQ(t.e[0].R, 0);
      EXPECT_EQ(t.e[255].R, 255);
    }
  b[0] = 255, b[8] = 255;
  const sFltObj6 top = sanitizeLevels(r);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&top)[0], 254);
}

TEST(ColourKernels, WrongLengthsAndUnusableRecordsChangeNothing) {
  Block k(8, 8, noise);
  const std::vector<uint32_t> before = k.all();
  sFltObj4 g;
  g.data0.setFloat(std::numeric_limits<float>::quiet_NaN());
  g.data1.setFloat(1), g.data2.setFloat(1);
  EXPECT_FALSE(gammaKernel(&k.p, &g, 16));
  sFltObj2 p2;
  EXPECT_FALSE(posterizeKernel(&k.p, &p2, 16));
  EXPECT_FALSE(negativeKernel(&k.p, nullptr, 8));
  EXPECT_FALSE(hueSaturationKernel(&k.p, &g, 8));
  EXPECT_FALSE(gaussBlurKernel(&k.p, &p2, 16));
  k.p.dstRect = {4, 4, 4, 9};
  EXPECT_FALSE(negativeKernel(&k.p, nullptr, 0));
  EXPECT_EQ(k.all(), before);
}

TEST(ColourKernels, SelectionWeightsMixTheResult) {
  // A half-weight selection: the negative of white is mid grey, by blendPixel's rounding.
  Block k(4, 4, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  CMaskData sel(0, 4, 4);
  sBox b{0, 0, 2, 4};
  sel.Image()->fillArea(b, 128);
  k.p.maskData = &sel;
  k.p.fnEffectMask = effectMaskBySelection;
  ASSERT_TRUE(negativeKernel(&k.p, nullptr, 0));
  const sBGRA in = sBGRA::fromU32(k.at(0, 0)), out = sBGRA::fromU32(k.at(3, 0));
  EXPECT_EQ(in.R, 127);  // (0 * 128 + 255 * 127) / 255
  EXPECT_EQ(in.A, 255);
  EXPECT_EQ(out.u32(), 0xFFFFFFFFu);
}

TEST(HueSaturationKernels, ColouriseSaturationAndLightness) {
  for (auto kernel : {hueSaturationKernel, hueSaturationKernelOld}) {
    // Colourise red, saturation 100: a grey turns a red of its own lightness.
    Block k(6, 1, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 40 + 20) * 0x010101u; });
    sFltObj4 r;
    r.data1.setAll(100);
    r.data3.setB(0, 1);
    ASSERT_TRUE(kernel(&k.p, &r, 16));
    for (int32_t x = 0; x < 6; ++x) {
      const sBGRA c = sBGRA::fromU32(k.at(x, 0));
      EXPECT_GE(c.R, c.G) << x;
      EXPECT_EQ(c.G, c.B) << x;
    }
    EXPECT_GT(sBGRA::fromU32(k.at(1, 0)).R, sBGRA::fromU32(k.at(1, 0)).G);
    // Saturation -100 in the curve path: grey.
    Block g(16, 16, noise);
    sFltObj4 s;
    s.data1.setAll(-100);
    ASSERT_TRUE(kernel(&g.p, &s, 16));
    for (uint32_t v : g.all()) {
      const sBGRA c = sBGRA::fromU32(v);
      ASSERT_TRUE(c.R == c.G && c.G == c.B);
    }
  }
  // The all-zero record (hue 360 included) puts the flow back and nothing else.
  Block k(8, 8, noise);
  const std::vector<uint32_t> before = k.all();
  k.layer->setPixel(3, 3, 0x12345678u);
  sFltObj4 z;
  z.data0.setAll(360);
  ASSERT_TRUE(hueSaturationKernel(&k.p, &z, 16));
  EXPECT_EQ(k.all(), before);
  // Out-of-range values from a recording are limited, not used as indices.
  sFltObj4 wild;
  wild.data0.setAll(-100000), wild.data1.setAll(5000), wild.data2.setAll(-5000);
  EXPECT_TRUE(hueSaturationKernel(&k.p, &wild, 16));
  EXPECT_TRUE(hueSaturationKernelOld(&k.p, &wild, 16));
}

TEST(GaussKernels, EdgesTransparencyAndBands) {
  // Radius 0.1 reaches no pixel: true, nothing changes.
  Block k(32, 20, noise);
  const std::vector<uint32_t> before = k.all();
  sFltObj2 r = radius(0.1f);
  EXPECT_TRUE(gaussBlurKernel(&k.p, &r, 8));
  EXPECT_EQ(k.all(), before);
  // A transparent layer stays as it is.
  Block t(16, 16, [](int32_t, int32_t) { return 0x00808080u; });
  const std::vector<uint32_t> clear = t.all();
  r = radius(2);
  ASSERT_TRUE(gaussBlurKernel(&t.p, &r, 8));
  EXPECT_EQ(t.all(), clear);
  // An opaque pixel among transparent ones keeps its colour and loses alpha in proportion.
  Block o(15, 15, [](int32_t x, int32_t y) { return x == 7 && y == 7 ? 0xFF20C040u : 0x00000000u; });
  ASSERT_TRUE(gaussBlurKernel(&o.p, &r, 8));
  const sBGRA c = sBGRA::fromU32(o.at(7, 7)), n = sBGRA::fromU32(o.at(8, 7));
  EXPECT_EQ(c.u32() & 0xFFFFFF, 0x20C040u);
  EXPECT_EQ(n.u32() & 0xFFFFFF, 0x20C040u);
  EXPECT_GT(c.A, n.A);
  EXPECT_LT(c.A, 255);
  // Threads: 1, 2, 3, 8 and more bands than rows give the same bytes.
  std::vector<uint32_t> first;
  for (int32_t n : {1, 2, 3, 8, 40}) {
    setFilterCPUCount(n);
    Block b(37, 23, noise);
    sFltObj2 s = radius(2.5f);
    ASSERT_TRUE(gaussBlurKernel(&b.p, &s, 8));
    if (first.empty())
      first = b.all();
    else
      EXPECT_EQ(b.all(), first) << n;
  }
  setFilterCPUCount(0);
}

TEST(GaussKernels, ASelectionNearTheEdgeBlursAsTheWholeLayerDoes) {
  // dstRect starting between a and 2a from the left edge (a = 6 for radius 2).
  Block whole(40, 12, noise), part(40, 12, noise);
  sFltObj2 r = radius(2);
  ASSERT_TRUE(gaussBlurKernel(&whole.p, &r, 8));
  part.p.dstRect = part.p.maskRect = {9, 0, 30, 12};
  ASSERT_TRUE(gaussBlurKernel(&part.p, &r, 8));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 9; x < 30; ++x) ASSERT_EQ(part.at(x, y), whole.at(x, y)) << x << "," << y;
}

// The blur against its formula taken literally, one pass and one target at a time with
// 64-bit sums and plain divisions: A = sum alpha*w, C = sum alpha*w*c, S = sum w over the
// taps inside the line; colour C / A, alpha A / S; a target no alpha reaches keeps its
// pixel. Lines longer than several chunks of targets, radii on both sides of the switch
// to 64-bit sums, alphas of every kind.
TEST(GaussKernels, MatchesTheFormulaTakenLiterally) {
  const int32_t W = 700, H = 90;
  auto colour = [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    const uint32_t kind = (n >> 5) % 4;
    const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (n >> 11) & 0xFF;
    return (n & 0xFFFFFFu) | a << 24;
  };
  struct Px {
    uint32_t c;
    bool has;
  };
  for (float sigma : {2.0f, 5.5f, 12.5f, 13.0f, 20.0f}) {
    Block b(W, H, colour);
    sFltObj2 r = radius(sigma);
    ASSERT_TRUE(gaussBlurKernel(&b.p, &r, 8));
    const int32_t a = gaussReach(sigma, W);
    const std::vector<int32_t> w = buildGaussTaps(a, sigma);
    auto pass = [&](const std::vector<Px>& in, int32_t n, int32_t lines, bool rows) {
      std::vector<Px> out(in.size());
      for (int32_t l = 0; l < lines; ++l)
        for (int32_t t = 0; t < n; ++t) {
          uint64_t A = 0, R = 0, G = 0, B = 0, S = 0;
          for (int32_t k = -a; k <= a; ++k) {
            if (t + k < 0 || t + k >= n) continue;
            const sBGRA c = sBGRA::fromU32(in[rows ? size_t(l) * W + size_t(t + k) : size_t(t + k) * W + size_t(l)].c);
            const uint64_t wk = uint64_t(w[size_t(k + a)]);
            A += wk * c.A, R += wk * c.A * c.R, G += wk * c.A * c.G, B += wk * c.A * c.B, S += wk;
          }
          Px& o = out[rows ? size_t(l) * W + size_t(t) : size_t(t) * W + size_t(l)];
          o.has = A != 0;
          o.c = A ? sBGRA{uint8_t(B / A), uint8_t(G / A), uint8_t(R / A), uint8_t(A / S)}.u32() : 0;
        }
      return out;
    };
    std::vector<Px> src(size_t(W) * H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) src[size_t(y) * W + size_t(x)] = {colour(x, y), true};
    const std::vector<Px> done = pass(pass(src, W, H, true), H, W, false);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        sBGRA want = sBGRA::fromU32(colour(x, y));
        const Px& d = done[size_t(y) * W + size_t(x)];
        if (d.has) PutColorLerpAlpha(&want, d.c, 255);
        ASSERT_EQ(b.at(x, y), want.u32()) << "sigma " << sigma << " at " << x << "," << y;
      }
  }
}

TEST(GaussKernels, LargeRadiiSumInSixtyFourBits) {
  // Opaque white everywhere: any radius gives white back, which 32-bit sums above a
  // radius of about 12.8 would not.
  Block w(64, 8, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  sFltObj2 r = radius(20);
  ASSERT_TRUE(gaussBlurKernel(&w.p, &r, 8));
  for (uint32_t v : w.all()) ASSERT_EQ(v, 0xFFFFFFFFu);
}

TEST(FilterThreads, ManagerRunsWaitsAndFailsInBoundedTime) {
  TFilterThreadManager none;
  EXPECT_FALSE(none.execute());
  EXPECT_FALSE(none.add(nullptr));
  std::atomic<int> ran{0};
  TFilterThreadManager m;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.add([&] { ++ran; }));
  EXPECT_TRUE(m.execute());
  EXPECT_EQ(ran.load(), 4);
  EXPECT_EQ(m.count(), 0u);
  // A band that throws still counts down: the wait ends and the run fails.
  TFilterThreadManager bad;
  bad.add([&] { ++ran; });
  bad.add([] { throw std::runtime_error("band"); });
  bad.add([&] { ++ran; });
  EXPECT_FALSE(bad.execute());
  EXPECT_EQ(ran.load(), 6);
  // The calling thread takes the first band itself; one that throws there fails the run
  // after the others have finished, as on a thread of its own.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> onCaller{0};
  TFilterThreadManager first;
  first.add([] { throw std::runtime_error("first band"); });
  for (int i = 0; i < 3; ++i)
    first.add([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (std::this_thread::get_id() == caller) ++onCaller;
      ++ran;
    });
  EXPECT_FALSE(first.execute());
  EXPECT_EQ(ran.load(), 9);
  EXPECT_EQ(onCaller.load(), 0);
  // Band edges: fewer rows than bands leaves the first bands empty.
  EXPECT_EQ(splitBands(0, 10, 3), (std::vector<int32_t>{0, 3, 6, 10}));
  EXPECT_EQ(splitBands(5, 7, 4), (std::vector<int32_t>{5, 5, 5, 5, 7}));
}

// In a child whose address-space limit leaves no room for a thread's stack: every band
// still runs, on the calling thread, and the run succeeds. A band left out would leave
// its rows of the target as they were (a layer loaded into the working copy only in
// part, written back so). Each failed check sets a bit of the exit code.
void runBandsWithNoRoomForAThread() {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> ran{0}, onCaller{0};
  TFilterThreadManager m;
  for (int i = 0; i < 4; ++i)
    m.add([&] {
      ++ran;
      if (std::this_thread::get_id() == caller) ++onCaller;
    });
  unsigned long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  // A thread's stack alone takes 8 MB of address space.
  const rlimit lim{rlim_t(pages * uint64_t(sysconf(_SC_PAGESIZE)) + (uint64_t(2) << 20)), old.rlim_max};
  if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(100);
  const bool ok = m.execute();
  std::_Exit((ok ? 0 : 1) | (ran == 4 ? 0 : 2) | (onCaller == 4 ? 0 : 4));
}

TEST(FilterThreads, BandsWhoseThreadCannotStartRunOnTheCaller) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runBandsWithNoRoomForAThread(), testing::ExitedWithCode(0), "");
}

TEST(GaussKernels, TheOlderKernelLeansInwardAtTheTopEdge) {
  // One column of nine opaque rows, row J holding grey 20 J: at row 0 the used taps take
  // the table's entries from the window's far end (row 0 the weight of distance vr, row vr
  // the centre weight); in the middle each row takes the weight of its own distance.
  const int32_t H = 9;
  Block k(1, H, [](int32_t, int32_t y) { return 0xFF000000u | uint32_t(20 * y) * 0x010101u; });
  std::vector<int32_t> tx, ty;
  int32_t hr = 0, vr = 0;
  buildGaussTables(tx, ty, 1, hr, vr, H, 1.0f);
  ASSERT_EQ(vr, 3);
  sFltObj2 r = radius(1.0f);
  ASSERT_TRUE(gaussBlurKernelSingle(&k.p, &r, 8));
  auto expect = [&](int32_t y) {
    int64_t num = 0, den = 0;
    int32_t cursor = H / 2 - vr;
    for (int32_t J = y - vr; J <= y + vr; ++J) {
      if (J < 0 || J >= H) continue;
      const int64_t w = 255 * (ty[size_t(cursor++)] >> 5);
      num += w * 20 * J;
      den += w;
    }
    return int32_t(num / den);
  };
  EXPECT_EQ(sBGRA::fromU32(k.at(0, 0)).R, expect(0));
  EXPECT_EQ(sBGRA::fromU32(k.at(0, 4)).R, expect(4));
  EXPECT_EQ(sBGRA::fromU32(k.at(0, 4)).R, 80);  // symmetric weights around the middle
  EXPECT_GT(sBGRA::fromU32(k.at(0, 0)).R, 20);  // leans downward, toward the brighter rows
  EXPECT_EQ(sBGRA::fromU32(k.at(0, 0)).A, 255);
  sFltObj2 zero = radius(0);
  EXPECT_TRUE(gaussBlurKernelSingle(&k.p, &zero, 8));
}

TEST(FilterSampling, ConvolutionsReplicateTheEdges) {
  // A uniform picture stays uniform at its borders under a 5 x 5 box blur.
  Block u(9, 7, [](int32_t, int32_t) { return 0xFF4080C0u; });
  int32_t ones[25];
  for (int32_t& w : ones) w = 1;
  ASSERT_TRUE(applyConvolution(&u.p, ones, {-2, -2, 5, 5}, 0, 25));
  for (uint32_t v : u.all()) ASSERT_EQ(v, 0xFF4080C0u);
  EXPECT_FALSE(applyConvolution(&u.p, ones, {-2, -2, 5, 5}, 0, 0));
  // Edge replication by hand: a 1 x 3 kernel (1, 2, 1) / 4 at the left column of a ramp
  // takes the first column twice: (2 * 0 + 2 * 0 + 10) / 4 = 2 in red.
  Block r(5, 1, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 10) << 16; });
  const int32_t w3[3] = {1, 2, 1};
  ASSERT_TRUE(applyConvolution(&r.p, w3, {-1, 0, 3, 1}, 0, 4));
  EXPECT_EQ(sBGRA::fromU32(r.at(0, 0)).R, 2);
  EXPECT_EQ(sBGRA::fromU32(r.at(2, 0)).R, 20);
  EXPECT_EQ(sBGRA::fromU32(r.at(4, 0)).R, 37);  // (30 + 80 + 40) / 4
  // An all-zero kernel: nothing changes, true.
  Block z(6, 6, noise);
  const std::vector<uint32_t> before = z.all();
  int32_t zeros[9] = {};
  EXPECT_TRUE(applyConvolutionAlpha(&z.p, zeros, {-1, -1, 3, 3}, 0));
  EXPECT_EQ(z.all(), before);
}

TEST(FilterSampling, AlphaWeightedConvolutionAndTrim) {
  std::vector<int32_t> tw;
  SKernelBox tb;
  const int32_t k[9] = {0, 0, 0, 0, 5, 7, 0, 0, 0};
  trimKernel(tw, tb, k, {-1, -1, 3, 3});
  EXPECT_EQ(tw, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(tb.left, 0);
  EXPECT_EQ(tb.top, 0);
  EXPECT_EQ(tb.width, 2);
  EXPECT_EQ(tb.height, 1);
  // A transparent neighbourhood: the nearest pixel plus the offset, reported false.
  TMTC img(3, 3);
  img.fillAll(0x00102030u);
  sBGRA out{};
  const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(convolveAtAlphaWeighted(out, img, img.size(), 5, {-1, -1, 3, 3}, ones, 1, 1));
  EXPECT_EQ(out.u32(), 0x05152535u);
  // One opaque pixel among transparent ones keeps its colour; alpha is its share.
  *img.pixel(1, 1) = sBGRA::fromU32(0xFF0000FFu);
  EXPECT_TRUE(convolveAtAlphaWeighted(out, img, img.size(), 0, {-1, -1, 3, 3}, ones, 1, 1));
  EXPECT_EQ(out.u32() & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(out.A, 255 / 9);
  EXPECT_FALSE(convolveAtAlphaWeighted(out, img, img.size(), 0, {10, 10, 3, 3}, ones, 1, 1));
}

TEST(FilterSampling, BilinearAveragesAndMatrices) {
  TMTC img(2, 1);
  *img.pixel(0, 0) = sBGRA::fromU32(0xFF000000u);
  *img.pixel(1, 0) = sBGRA::fromU32(0xFFC8C8C8u);
  // Halfway: the fraction's top eight bits are 128.
  EXPECT_EQ(sBGRA::fromU32(sampleBilinearTMTC(img, 32768, 0, false)).R, 200 * 128 / 255);
  // The last column without wrap: only the pixel inside weighs, no darkening.
  EXPECT_EQ(sampleBilinearTMTC(img, 65536 + 32768, 0, false), 0xFFC8C8C8u);
  // With wrap the right neighbour of the last column is the first.
  EXPECT_EQ(sBGRA::fromU32(sampleBilinearTMTC(img, 65536 + 32768, 0, true)).R, 200 * 127 / 255);
  TMTC half(2, 2);
  *half.pixel(0, 0) = sBGRA::fromU32(0xFF0000FFu);
  *half.pixel(1, 0) = sBGRA::fromU32(0x00000000u);
  *half.pixel(0, 1) = sBGRA::fromU32(0xFF0000FFu);
  *half.pixel(1, 1) = sBGRA::fromU32(0x00000000u);
  EXPECT_EQ(averageRectColor(half, {0, 0, 2, 2}), 0x7F0000FFu);
  EXPECT_EQ(averageRectColorByRows(half, {0, 0, 2, 2}), 0x7F0000FFu);
  TMTC none(2, 2);
  none.fillAll(0);
  EXPECT_EQ(averageRectColorByRows(none, {0, 0, 2, 2}), 0u);
  TMatrix3x3 m{}, n;
  m[4] = 2, m[1] = 2;
  normalizeMatrix3x3(n, m);
  EXPECT_DOUBLE_EQ(n[4], 0.5);
  sBGRA px[9];
  for (sBGRA& c : px) c = sBGRA::fromU32(0xFF64C8FFu);
  EXPECT_EQ(applyMatrix3x3(n, px), 0x0064C8FFu);
  EXPECT_EQ(applyMatrix3x3(m, px), 0x00FFFFFFu);  // clamped at 255
}

// ---- neighbourhood, stylize, blur and mirror kernels ----

TEST(NeighbourKernels, PublishedDrawsAndSharpenWeights) {
  TFilterRandom random{0};
  for (uint32_t want : {0u, 31u, 861u, 202u, 272u}) EXPECT_EQ(random(1000), want);
  const struct {
    float s;
    int32_t c;
  } table[] = {{0.0f, 0}, {0.01f, 11}, {0.1f, 51}, {0.3f, 107}, {0.5f, 151}, {1.0f, 240}};
  for (const auto& t : table) EXPECT_EQ(sharpenCustomWeight(t.s), t.c) << t.s;
}

TEST(NeighbourKernels, NoisePreviewOfAPartDrawsWhatTheFullRunDraws) {
  sFltObj4 r;
  r.data0.setAll(60);
  r.data2.setAll(12345);
  for (int grey = 0; grey < 2; ++grey) {
    r.data1.setAll(grey);
    Block full(20, 14, noise), part(20, 14, noise);
    ASSERT_TRUE(noiseKernel(&full.p, &r, 16));
    part.p.dstRect = {5, 3, 13, 9};
    ASSERT_TRUE(noiseKernel(&part.p, &r, 16));
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        const bool inside = x >= 5 && x < 13 && y >= 3 && y < 9;
        ASSERT_EQ(part.at(x, y), inside ? full.at(x, y) : noise(x, y)) << x << "," << y;
      }
  }
  // Amount 0: nothing changes; a transparent pixel keeps alpha 0.
  Block clear(6, 6, [](int32_t x, int32_t) { return x < 3 ? 0x00808080u : 0xFF808080u; });
  r.data0.setAll(0);
  ASSERT_TRUE(noiseKernel(&clear.p, &r, 16));
  EXPECT_EQ(clear.at(4, 4), 0xFF808080u);
  r.data0.setAll(100);
  ASSERT_TRUE(noiseKernel(&clear.p, &r, 16));
  EXPECT_EQ(clear.at(0, 0) >> 24, 0u);
}

TEST(NeighbourKernels, RecordsThatCannotBeLaidOutChangeNothing) {
  Block k(9, 7, noise);
  const std::vector<uint32_t> before = k.all();
  sFltObj2 o2;
  for (int32_t size : {0, -4}) {
    o2.data0.setAll(size);
    EXPECT_FALSE(mosaicKernel(&k.p, &o2, 8)) << size;
  }
  sFltObj4 o4;
  for (int32_t amount : {-1, 513, 1 << 30}) {
    o4.data0.setAll(amount);
    EXPECT_FALSE(noiseKernel(&k.p, &o4, 16)) << amount;
  }
  uint8_t med[8] = {0};
  EXPECT_FALSE(medianKernel(&k.p, med, 8));
  o4.data0.setAll(45);
  o4.data1.setFloat(std::numeric_limits<float>::infinity());
  EXPECT_FALSE(embossKernel(&k.p, &o4, 16));
  o2.data0.setFloat(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(sharpenCustomKernel(&k.p, &o2, 8));
  uint8_t old[8] = {5, 0, 0, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(old + 4, &nan, 4);
  EXPECT_FALSE(motionBlurKernel(&k.p, old, 8));
  EXPECT_FALSE(sharpenKernel(&k.p, nullptr, 8));
  EXPECT_FALSE(flipHKernel(&k.p, nullptr, 4));
  EXPECT_EQ(k.all(), before);
}

TEST(NeighbourKernels, MedianAndMosaicByHand) {
  // A 3 x 3 checkerboard with five black: the centre turns black.
  Block b(3, 3, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  uint8_t r1[8] = {1, 0};
  b.p.dstRect = {1, 1, 2, 2};
  ASSERT_TRUE(medianKernel(&b.p, r1, 8));
  EXPECT_EQ(b.at(1, 1), 0xFF000000u);
  // No pixel with alpha under the window: colour 0, alpha the median alpha.
  Block t(4, 4, [](int32_t, int32_t) { return 0x00336699u; });
  ASSERT_TRUE(medianKernel(&t.p, r1, 8));
  EXPECT_EQ(t.at(2, 2) >> 24, 0u);
  // A cell larger than the image: one cell of the whole average.
  Block m(4, 2, [](int32_t x, int32_t) { return x < 2 ? 0xFF000000u : 0xFF0000C8u; });
  sFltObj2 o;
  o.data0.setAll(100);
  ASSERT_TRUE(mosaicKernel(&m.p, &o, 8));
  for (uint32_t c : m.all()) EXPECT_EQ(c, 0xFF000064u);
}

// Six of nine pixels carry alpha: an even count, whose lower and upper middle values
// differ. The search from both ends at once gives the lower one when it lies at least
// as near the bottom as the upper one lies to the top, else the upper one.
TEST(NeighbourKernels, MedianOfAnEvenCountTakesTheNearerEnd) {
  struct Case {
    uint8_t reds[6];
    uint8_t want;
  };
  const Case cases[] = {{{10, 20, 30, 200, 210, 220}, 30},     // 30 <= 255 - 200
                        {{10, 20, 100, 240, 245, 250}, 240},   // 100 > 255 - 240
                        {{0, 0, 127, 128, 255, 255}, 127},     // 127 <= 255 - 128
                        {{0, 0, 128, 127, 255, 255}, 127}};    // order of the pixels does not matter
  for (const Case& c : cases) {
    Block b(3, 3, [&](int32_t x, int32_t y) {
      const int32_t i = y * 3 + x;
      return i < 6 ? 0xFF000000u | uint32_t(c.reds[i]) << 16 : 0x00000000u;
    });
    uint8_t r1[8] = {1, 0};
    b.p.dstRect = {1, 1, 2, 2};
    ASSERT_TRUE(medianKernel(&b.p, r1, 8));
    EXPECT_EQ(int(b.at(1, 1) >> 16 & 0xFF), int(c.want)) << int(c.reds[2]);
    EXPECT_EQ(b.at(1, 1) >> 24, 0xFFu);
  }
}

TEST(StylizeKernels, FlatAreasAndTables) {
  const auto flat = [](int32_t, int32_t) { return 0x80405060u; };
  Block e(8, 8, flat), f(8, 8, flat), s(2, 2, [](int32_t x, int32_t y) {
    const uint32_t v[4] = {0, 127, 128, 255};
    return 0xC0000000u | v[y * 2 + x] * 0x010101u;
  });
  sFltObj4 em;
  em.data0.setAll(45), em.data1.setFloat(3.0f), em.data2.setAll(100);
  ASSERT_TRUE(embossKernel(&e.p, &em, 16));
  ASSERT_TRUE(findEdgeKernel(&f.p, nullptr, 0));
  for (uint32_t c : e.all()) EXPECT_EQ(c, 0x807F7F7Fu);
  for (uint32_t c : f.all()) EXPECT_EQ(c, 0x80FFFFFFu);
  ASSERT_TRUE(solarizationKernel(&s.p, nullptr, 0));
  EXPECT_EQ(s.all(), (std::vector<uint32_t>{0xC0000000u, 0xC07F7F7Fu, 0xC07F7F7Fu, 0xC0000000u}));
}

TEST(BlurKernels, MotionAndRadialBlur) {
  // Distance 0 changes nothing; distance 1 averages the pixel with its neighbour half a
  // pixel away along the angle.
  Block k(6, 3, [](int32_t x, int32_t) { return x == 3 ? 0xFFFFFFFFu : 0xFF000000u; });
  const std::vector<uint32_t> before = k.all();
  uint8_t rec[8] = {0, 2, 0, 0};
  ASSERT_TRUE(motionBlurKernel(&k.p, rec, 8));
  EXPECT_EQ(k.all(), before);
  rec[0] = 1;
  ASSERT_TRUE(motionBlurKernel(&k.p, rec, 8));
  // Fractions 0.5 and -0.5 of a pixel: a quarter of the white pixel on each side.
  EXPECT_EQ(k.at(2, 1) & 0xFF, 64u);
  EXPECT_EQ(k.at(3, 1) & 0xFF, 128u);
  EXPECT_EQ(k.at(1, 1) & 0xFF, 0u);
  // Variant 0 turns the other way: angle 90 there and -90 here smear the same column.
  Block v0(5, 7, [](int32_t, int32_t y) { return y == 3 ? 0xFFFFFFFFu : 0xFF000000u; });
  Block v2(5, 7, [](int32_t, int32_t y) { return y == 3 ? 0xFFFFFFFFu : 0xFF000000u; });
  uint8_t old[8] = {4, 0, 0, 0};
  const float ninety = 90.0f;
  std::memcpy(old + 4, &ninety, 4);
  uint8_t cur[8] = {4, 2};
  const int16_t a = -90;
  std::memcpy(cur + 2, &a, 2);
  ASSERT_TRUE(motionBlurKernel(&v0.p, old, 8));
  ASSERT_TRUE(motionBlurKernel(&v2.p, cur, 8));
  for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(v0.at(0, y) == 0xFF000000u, v2.at(0, y) == 0xFF000000u) << y;
  // Radial blur leaves the centre alone and smears far from it.
  Block r(9, 9, noise);
  uint8_t rad[8] = {0, 0, 0, 0, 40, 0, 1, 0};
  ASSERT_TRUE(radialBlurKernel(&r.p, rad, 8));
  EXPECT_EQ(r.at(4, 4), noise(4, 4));
  EXPECT_NE(r.at(0, 0), noise(0, 0));
}

TEST(MirrorKernels, APartlySelectedAreaArrivesTransparent) {
  Block k(4, 2, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); });
  CMaskData sel(0, 4, 2);
  sBox b{0, 0, 2, 2};
  sel.Image()->fillArea(b, 255);
  k.p.maskData = &sel;
  k.p.fnEffectMask = effectMaskBySelection;
  ASSERT_TRUE(flipHKernel(&k.p, nullptr, 0));
  // Targets 0 and 1 take the unselected sources 3 and 2, which arrive transparent.
  EXPECT_EQ(k.at(0, 0) >> 24, 0u);
  EXPECT_EQ(k.at(2, 0), 0xFF000002u);
}

namespace {

sFltObj2 rotation(float angle, bool lock, bool current) {
  sFltObj2 r;
  r.data0.setFloat(angle);
  r.data1.setB(0, lock);
  r.data1.setB(1, current);
  return r;
}
sFltObj4 scaling(int32_t w, int32_t h, bool lock, bool current) {
  sFltObj4 r;
  r.data0.setAll(w);
  r.data1.setAll(h);
  r.data2.setB(0, lock);
  r.data2.setB(1, current);
  return r;
}
uint32_t grey(int32_t v, uint32_t a = 255) {
  return a << 24 | uint32_t(v) * 0x010101u;
}

}  // namespace

TEST(AreaTransforms, WholeTurnsAndMirroringSizesReduceToTheShortcuts) {
  const auto pic = [](int32_t x, int32_t y) { return noise(x, y) & (y == 2 ? 0x7FFFFFFFu : 0xFFFFFFFFu); };
  Block base(6, 5, pic), half(6, 5, pic), flipH(6, 5, pic), flipV(6, 5, pic);
  ASSERT_TRUE(rotate180Kernel(&half.p, nullptr, 0));
  ASSERT_TRUE(flipHKernel(&flipH.p, nullptr, 0));
  ASSERT_TRUE(flipVKernel(&flipV.p, nullptr, 0));
  const std::vector<uint32_t> none(30, 0);
  for (const fptrFilter4 k : {rotateAreaKernel, rotateAreaKernel2})
    for (const bool current : {false, true})
      for (const auto& [angle, want] :
           std::vector<std::pair<float, const Block*>>{{360, &base}, {-720, &base}, {0, &base}, {180, &half},
                                                      {-180, &half}, {540, &half}}) {
        Block b(6, 5, pic);
        const sFltObj2 r = rotation(angle, false, current);
        ASSERT_TRUE(k(&b.p, &r, 8)) << angle;
        EXPECT_EQ(b.all(), want->all()) << angle << " current " << current;
      }
  for (const fptrFilter4 k : {scaleAreaKernel, scaleAreaKernel2})
    for (const bool current : {false, true})
      for (const auto& [w, h, want] : std::vector<std::tuple<int32_t, int32_t, const Block*>>{
               {6, 5, &base}, {-6, 5, &flipH}, {6, -5, &flipV}, {-6, -5, &half}}) {
        Block b(6, 5, pic);
        const sFltObj4 r = scaling(w, h, false, current);
        ASSERT_TRUE(k(&b.p, &r, 16));
        EXPECT_EQ(b.all(), want->all()) << w << "x" << h << " current " << current;
        Block c(6, 5, pic);
        const sFltObj4 z = scaling(0, h, false, current);
        ASSERT_TRUE(k(&c.p, &z, 16));
        for (const uint32_t v : c.all()) EXPECT_EQ(v >> 24, 0u);  // cleared toward transparency
      }
}

TEST(AreaTransforms, RefusedRecordsLeaveTheLayer) {
  Block b(4, 4, noise);
  const std::vector<uint32_t> before = b.all();
  const sFltObj2 locked = rotation(30, true, true), nan = rotation(std::nanf(""), false, true),
                 huge = rotation(1e30f, false, true);
  const sFltObj4 lockedScale = scaling(2, 2, true, true), wide = scaling(40000, 4, false, true);
  EXPECT_FALSE(rotateAreaKernel(&b.p, &locked, 8));  // recorded under a lock the layer has not
  EXPECT_FALSE(rotateAreaKernel(&b.p, &nan, 8));
  EXPECT_FALSE(rotateAreaKernel2(&b.p, &huge, 8));
  EXPECT_FALSE(rotateAreaKernel(&b.p, &locked, 16));
  EXPECT_FALSE(scaleAreaKernel(&b.p, &lockedScale, 16));
  EXPECT_FALSE(scaleAreaKernel2(&b.p, &wide, 16));
  EXPECT_FALSE(scaleAreaKernel(&b.p, &lockedScale, 8));
  EXPECT_EQ(b.all(), before);
}

TEST(AreaTransforms, QuarterTurnOfAnOddSquareMovesWholePixels) {
  // Centres land on centres: target (x, y) reads source (y, 4 - x) for +90 degrees.
  for (const fptrFilter4 k : {rotateAreaKernel, rotateAreaKernel2})
    for (const bool current : {false, true}) {
      Block b(5, 5, noise);
      const sFltObj2 r = rotation(90, false, current);
      ASSERT_TRUE(k(&b.p, &r, 8));
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(b.at(x, y), noise(y, 4 - x)) << x << "," << y;
    }
}

TEST(AreaTransforms, ShrinkingAveragesAndClearsTheBorder) {
  // A row of 8 greys halved: pairs averaged about the centre, one column of the undefined
  // colour where the span leaves the layer, the rest cleared (or, under the lock, set to
  // the undefined colour with the alpha kept).
  const auto row = [](int32_t x, int32_t) { return grey(10 + 20 * x); };
  for (const fptrFilter4 k : {scaleAreaKernel, scaleAreaKernel2}) {
    Block b(8, 1, row);
    const sFltObj4 r = scaling(4, 1, false, true);
    ASSERT_TRUE(k(&b.p, &r, 16));
    EXPECT_EQ(b.at(2, 0), grey(20));
    EXPECT_EQ(b.at(3, 0), grey(60));
    EXPECT_EQ(b.at(4, 0), grey(100));
    EXPECT_EQ(b.at(5, 0), grey(140));
    for (const int32_t x : {0, 1, 6, 7}) EXPECT_EQ(b.at(x, 0) >> 24, 0u) << x;

    Block l(8, 1, row);
    l.p.layerPrt = true;
    const sFltObj4 rl = scaling(4, 1, true, true);
    ASSERT_TRUE(k(&l.p, &rl, 16));
    const uint32_t undef = getLayerModeBGColor(LM_STD) & 0xFFFFFFu;
    for (const int32_t x : {0, 1, 6, 7}) EXPECT_EQ(l.at(x, 0), 0xFF000000u | undef) << x;
    EXPECT_EQ(l.at(3, 0), grey(60));
  }
}

TEST(AreaTransforms, OlderScalingTakesItsFactorsFromTheFarEdges) {
  // Rectangle 2..6 of an 8-pixel row shrunk to 2: the older factor is 6 / 2 (the right
  // edge), the current 4 / 2.
  const auto row = [](int32_t x, int32_t) { return grey(10 + 20 * x); };
  Block older(8, 1, row), current(8, 1, row);
  for (Block* b : {&older, &current}) b->p.maskRect = b->p.dstRect = {2, 0, 6, 1};
  const sFltObj4 o = scaling(2, 1, false, false), c = scaling(2, 1, false, true);
  ASSERT_TRUE(scaleAreaKernel(&older.p, &o, 16));
  ASSERT_TRUE(scaleAreaKernel(&current.p, &c, 16));
  // Span 1..4 clamped to 2..4: the mean of 50 and 70, faded by the covered two thirds.
  EXPECT_EQ(older.at(3, 0), grey(60, 170));
  EXPECT_EQ(older.at(4, 0), grey(100, 170));
  EXPECT_EQ(older.at(5, 0), getLayerModeBGColor(LM_STD) | 0xFF000000u);  // wholly outside: the default
  EXPECT_EQ(older.at(2, 0) >> 24, 0u);
  EXPECT_EQ(current.at(3, 0), grey(60));
  EXPECT_EQ(current.at(4, 0), grey(100));
  for (const int32_t x : {0, 1, 6, 7}) EXPECT_EQ(older.at(x, 0), row(x, 0));  // outside the rectangle
}

TEST(PixelSamplers, CentresFractionsEdgesAndWraps) {
  TMTC img(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(40 * (x + 3 * y)));
  EXPECT_EQ(sampleEdgeBilinear(img, 1 << 16, 0), 0xFF000028u);
  EXPECT_EQ(sampleEdgeBilinear(img, (1 << 16) + 0xFFF0, 0), 0xFF000050u);  // the neighbour alone
  // Half way past the last column: the edge sampler uses it twice, the wrap samplers column 0.
  EXPECT_EQ(sampleEdgeBilinear(img, (2 << 16) + 0x8000, 0), 0xFF000050u);
  EXPECT_EQ(sampleWrapBilinear(img, (2 << 16) + 0x8000, 0), 0xFF000028u);
  // One opaque pixel among transparent ones: its colour, its share of alpha.
  TMTC one(2, 2);
  one.fillAll(0);
  *one.pixel(0, 0) = sBGRA::fromU32(0xFFFF0000u);
  EXPECT_EQ(sampleEdgeBilinear(one, 0x8000, 0x8000), 0x40FF0000u);
  one.fillAll(0);
  EXPECT_EQ(sampleEdgeBilinear(one, 0x8000, 0x8000), 0x00FFFFFFu);
  TMTC p2(2, 2);
  p2.fillAll(0xFF336699u);
  EXPECT_EQ(sampleWrapBilinearPow2(p2, 0x18000, 0x4000), 0xFF336699u);
  EXPECT_EQ(sampleEdgeBilinear2(p2, TPoint{0, 0}, TPoint{0x10000, 0x8000}), 0xFF336699u);
  EXPECT_DOUBLE_EQ(floatModPositive(-0.5, 4), 3.5);
  EXPECT_DOUBLE_EQ(floatModPositive(9, 4), 1);
  EXPECT_DOUBLE_EQ(floatModPositive(-8, 4), 0);
}

TEST(TilesKernels, SizesCountsAndOpacities) {
  sFltObj4 r;
  r.data1.setAll(int32_t(0xFFFF0000u));
  r.data2.setAll(int32_t(0xFF0000FFu));
  r.data3.setAll(int32_t(0xFF00FF00u));
  const auto rec = [&](uint8_t shape, uint8_t extra, uint16_t size) {
    r.data0.setB(0, shape), r.data0.setB(1, extra), r.data0.setW1(size);
    return &r;
  };
  Block k(24, 16, noise);
  const std::vector<uint32_t> before = k.all();
  EXPECT_FALSE(tilesKernel(&k.p, rec(1, 0, 7), 16));
  EXPECT_FALSE(tilesKernel(&k.p, rec(1, 2, 8), 16));  // a fourth colour the record lacks
  EXPECT_FALSE(tilesKernel(&k.p, rec(2, 0, 8), 16));
  EXPECT_FALSE(tilesKernel(&k.p, rec(0, 0, 0), 16));
  EXPECT_EQ(k.all(), before);
  // Two colours of squares: a checkerboard; three: diagonal stripes.
  ASSERT_TRUE(tilesKernel(&k.p, rec(1, 0, 8), 16));
  EXPECT_EQ(k.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(k.at(8, 0), 0xFF0000FFu);
  EXPECT_EQ(k.at(15, 15), 0xFFFF0000u);
  ASSERT_TRUE(tilesKernel(&k.p, rec(1, 1, 8), 16));
  EXPECT_EQ(k.at(16, 0), 0xFF00FF00u);
  EXPECT_EQ(k.at(8, 8), 0xFF00FF00u);
  // Every opacity 0: nothing changes, squares or triangles.
  Block z(20, 20, noise);
  r.data1.setAll(0x00FF0000), r.data2.setAll(0x000000FF), r.data3.setAll(0);
  ASSERT_TRUE(tilesKernel(&z.p, rec(1, 1, 8), 16));
  ASSERT_TRUE(tilesKernel(&z.p, rec(0, 1, 9), 16));
  EXPECT_EQ(z.all(), Block(20, 20, noise).all());
}

TEST(HalftoneKernels, ThreadsWhiteAndRefusedSizes) {
  sFltObj4 r;
  r.data0.setAll(6), r.data1.setAll(18), r.data2.setAll(72), r.data3.setAll(-30);
  Block one(40, 30, noise), three(40, 30, noise);
  setFilterCPUCount(1);
  ASSERT_TRUE(halftoneKernel(&one.p, &r, 16));
  setFilterCPUCount(3);
  ASSERT_TRUE(halftoneKernel(&three.p, &r, 16));
  setFilterCPUCount(0);
  EXPECT_EQ(one.all(), three.all());
  EXPECT_NE(one.all(), Block(40, 30, noise).all());
  Block w(16, 12, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  ASSERT_TRUE(halftoneKernel(&w.p, &r, 16));
  for (uint32_t c : w.all()) ASSERT_EQ(c, 0xFFFFFFFFu);
  sFltObj4 bad = r;
  bad.data0.setAll(0);
  EXPECT_FALSE(halftoneKernel(&w.p, &bad, 16));
}

TEST(DistortionKernels, QuietRefusalsAndOnePixelRectangles) {
  Block k(12, 10, noise);
  const std::vector<uint32_t> before = k.all();
  // A polar record made under another transparency lock, or of an unknown direction.
  uint8_t pol[8] = {0, 1};
  EXPECT_FALSE(polarKernel2(&k.p, pol, 8));
  pol[0] = 2, pol[1] = 0;
  EXPECT_FALSE(polarKernel(&k.p, pol, 8));
  sFltObj2 w;
  w.data0.setB(0, 2), w.data0.setB(2, 5);
  w.data1.setFloat(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(waveKernel2(&k.p, &w, 8));
  sFltObj2 t;
  EXPECT_TRUE(twirlKernel(&k.p, &t, 8));  // angle 0
  EXPECT_EQ(k.all(), before);
  // A one-pixel-wide rectangle: the wave tables have no span to divide by.
  w.data1.setFloat(0.5f);
  w.data0.setB(1, 2), w.data0.setB(3, 3);
  for (int variant = 0; variant < 3; ++variant) {
    Block one(12, 10, noise);
    one.p.maskRect = one.p.dstRect = {4, 0, 5, 10};
    ASSERT_TRUE(waveKernel(&one.p, &w, 8, variant));
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        if (x == 4) continue;
        ASSERT_EQ(one.at(x, y), noise(x, y));
      }
  }
  // The oldest wave's moduli differ once width and height do.
  Block a(12, 10, noise), b(12, 10, noise);
  ASSERT_TRUE(waveKernel0(&a.p, &w, 8));
  ASSERT_TRUE(waveKernel2(&b.p, &w, 8));
  EXPECT_NE(a.all(), b.all());
}

TEST(StylizeKernels, DiffuseDrawsLikeTheFullRunAndChecksItsRecord) {
  sFltObj4 r;
  r.data0.setAll(3), r.data2.setAll(99);
  for (int radial = 0; radial < 2; ++radial) {
    r.data3.setB(0, uint8_t(radial));
    Block full(16, 12, noise), part(16, 12, noise);
    ASSERT_TRUE(difuseKernel(&full.p, &r, 16));
    part.p.dstRect = {3, 4, 11, 9};
    ASSERT_TRUE(difuseKernel(&part.p, &r, 16));
    for (int32_t y = 4; y < 9; ++y)
      for (int32_t x = 3; x < 11; ++x) ASSERT_EQ(part.at(x, y), full.at(x, y));
  }
  Block k(8, 8, noise), one(1, 1, noise);
  const std::vector<uint32_t> before = k.all();
  r.data1.setAll(3);
  EXPECT_FALSE(difuseKernel(&k.p, &r, 16));  // no fourth mode
  r.data1.setAll(0);
  r.data3.setB(2, 1);
  EXPECT_FALSE(difuseKernel(&k.p, &r, 16));  // made under a transparency lock
  r.data3.setB(2, 0), r.data3.setB(0, 0), r.data0.setAll(0);
  EXPECT_TRUE(difuseKernel(&k.p, &r, 16));
  EXPECT_EQ(k.all(), before);
  r.data3.setB(0, 1), r.data0.setAll(5);
  EXPECT_TRUE(difuseKernel(&one.p, &r, 16));  // a one-pixel layer samples its only pixel
  EXPECT_EQ(one.at(0, 0), noise(0, 0));

  // A recorded radial amount far past the dialog's (32767 pixels) on a wide row: points
  // beyond the 32-bit 16.16 range sample the row's far end, never wrap to its start.
  const int32_t w = 16400;
  const auto column = [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x & 255) | uint32_t(x >> 8) << 8; };
  Block row(w, 1, column);
  r.data0.setAll(32767), r.data2.setAll(7);
  ASSERT_TRUE(difuseKernel(&row.p, &r, 16));
  uint32_t st = 7;
  const auto draw = [&st](uint32_t n) {
    st = st * 134775813u + 1u;
    return uint32_t((uint64_t(st) * n) >> 32);
  };
  int32_t far = 0;
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t d = draw(32767u * 65536u + 1u), g = draw(360);
    const float angle = float(double(g) * 3.14159265358979323846 / 180.0);
    const int64_t sx = (int64_t(x) << 16) + 32768 + int64_t(std::cos(angle) * float(d));
    far += sx > INT32_MAX;
    // One row has no height: the sampler takes the pixel under the clamped square's corner.
    const int32_t col = int32_t(std::clamp<int64_t>(sx - 32768, 0, (int64_t(w - 1) << 16) - 32768) >> 16);
    ASSERT_EQ(row.at(x, 0), column(col, 0)) << x;
  }
  EXPECT_GT(far, 100);
}

TEST(StylizeKernels, CustomFiveByFive) {
  SFltCustom c;
  initFltCustom(c);
  const int32_t m[25] = {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
  std::memcpy(c.matrix, m, sizeof m);
  c.scale = 4;
  sFltObjComplex h;
  initFltObjComplex(h, 1, 108);
  h.data = reinterpret_cast<uint8_t*>(&c);
  Block flat(7, 7, [](int32_t, int32_t) { return 0xC0305070u; });
  ASSERT_TRUE(custom55Kernel(&flat.p, &h, kFltObjComplexLen));
  for (uint32_t v : flat.all()) EXPECT_EQ(v, 0xC0305070u);
  Block k(7, 7, noise);
  const std::vector<uint32_t> before = k.all();
  c.scale = 0;
  EXPECT_FALSE(custom55Kernel(&k.p, &h, kFltObjComplexLen));
  c.scale = 1;
  h.count = 2;
  EXPECT_FALSE(custom55Kernel(&k.p, &h, kFltObjComplexLen));
  EXPECT_EQ(k.all(), before);
}

TEST(TextureGenerators, GridsBlendPositionsAndTinyRectangles) {
  TPlasma a, b;
  a.Generate(20, 9, 77, 1.5f);
  b.Generate(20, 9, 77, 1.5f);
  EXPECT_EQ(a.size().x, 32);
  EXPECT_EQ(a.size().y, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(a.value(0, x, y), b.value(0, x, y));
  // One pixel wide: no cell fits across, the column keeps its seeds and 128 elsewhere.
  TPlasma col;
  col.Generate(1, 8, 5, 4.0f);
  for (int32_t y : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(col.value(0, 0, y), 128) << y;
  TPlasma one;
  one.Generate(1, 1, 5, 4.0f);  // no cell of size 0 to divide by
  EXPECT_EQ(one.size().x, 1);
  // A grid of side 2 still takes one pass of one-pixel cells after its seeds (values
  // worked out from the generator's steps: seeds 126 127 / 131 130, then that pass).
  struct Tiny {
    int32_t w, h;
    std::vector<int> want;
  };
  for (const Tiny& t : {Tiny{2, 2, {126, 131, 130, 130}}, Tiny{2, 1, {127, 131}}, Tiny{1, 2, {126, 129}}}) {
    TPlasma g;
    g.Generate(t.w, t.h, 9, 4.0f);
    for (int32_t y = 0; y < t.h; ++y)
      for (int32_t x = 0; x < t.w; ++x) EXPECT_EQ(g.value(0, x, y), t.want[size_t(y * t.w + x)]) << t.w << "x" << t.h;
  }

  sFltObj4 c;
  c.data0.setAll(int32_t(0xFF000000u)), c.data1.setAll(int32_t(0xFFFFFFFFu)), c.data2.setAll(3);
  c.data3.setW0(256), c.data3.setB(3, 255);
  Block k(10, 10, noise);
  const std::vector<uint32_t> before = k.all();
  sFltObj4 pl;
  pl.data1.setW1(256), pl.data2.setB(1, 255);
  for (uint8_t pos : {uint8_t(23), uint8_t(200)}) {
    pl.data2.setB(0, pos);
    EXPECT_FALSE(plasmaKernel(&k.p, &pl, 16)) << int(pos);  // a position past the table
    c.data3.setB(2, uint8_t(pos | 128));
    EXPECT_FALSE(cloudsKernel(&k.p, &c, 16));
  }
  c.data3.setB(2, 1), c.data3.setB(3, 0);
  EXPECT_TRUE(cloudsKernel(&k.p, &c, 16));  // opacity 0
  EXPECT_EQ(k.all(), before);
  // Position 9 takes the colour itself off: white from white gives black.
  c.data0.setAll(int32_t(0xFFFFFFFFu)), c.data3.setB(2, 9), c.data3.setB(3, 255);
  Block w(4, 4, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  ASSERT_TRUE(cloudsKernel(&w.p, &c, 16));
  for (uint32_t v : w.all()) EXPECT_EQ(v, 0xFF000000u);
  Block one1(1, 1, noise);
  EXPECT_TRUE(cloudsKernel(&one1.p, &c, 16));
}

TEST(TextureGenerators, CloudsAndRockRefuseWhatCannotBeTiled) {
  sFltObj6 r;
  r.data0.setAll(int32_t(0xFF000000u)), r.data1.setAll(int32_t(0xFFFFFFFFu)), r.data2.setAll(8);
  r.data3.setW0(16), r.data3.setW1(16), r.data4.setW0(100);
  Block k(20, 12, noise);
  const std::vector<uint32_t> before = k.all();
  sFltObj6 bad = r;
  bad.data4.setW0(0);
  EXPECT_FALSE(cloudRockKernel(&k.p, &bad, 24));  // contrast 0
  bad = r;
  bad.data3.setW0(0);
  EXPECT_FALSE(cloudRockKernel(&k.p, &bad, 24));  // a tile of no width
  EXPECT_EQ(k.all(), before);
  // The texture repeats with the tile; a tile wider than the layer is cut to it.
  ASSERT_TRUE(cloudRockKernel(&k.p, &r, 24));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(k.at(x, y), k.at(x + 16, y));
  Block wide(20, 12, noise), cut(20, 12, noise);
  sFltObj6 big = r;
  big.data3.setW0(5000), big.data3.setW1(5000);
  sFltObj6 same = r;
  same.data3.setW0(20), same.data3.setW1(12);
  ASSERT_TRUE(cloudRockKernel(&wide.p, &big, 24));
  ASSERT_TRUE(cloudRockKernel(&cut.p, &same, 24));
  EXPECT_EQ(wide.all(), cut.all());
}

// Off until the emboss kernel holds its sample points at the 32-bit range instead of
// 2^30 (16384 pixels): from column 16383 on it samples that column's edge.
TEST(StylizeKernels, EmbossOnALayerWiderThan16384SamplesItsOwnNeighbours) {
  // Angle 0 and height 2 sample the whole pixels one to the right and one to the left.
  const int32_t w = 16400;
  const auto column = [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 7 & 255) << 8 | uint32_t(x & 255); };
  Block k(w, 1, column);
  sFltObj4 r;
  r.data0.setAll(0), r.data1.setFloat(2.0f), r.data2.setAll(100);
  ASSERT_TRUE(embossKernel(&k.p, &r, 16));
  for (int32_t x = 1; x + 1 < w; ++x) {
    const sBGRA a = sBGRA::fromU32(column(x + 1, 0)), b = sBGRA::fromU32(column(x - 1, 0));
    const auto v = [](int32_t d) { return uint8_t(std::clamp(int32_t(std::trunc(float(d) + 127.5f)), 0, 255)); };
    ASSERT_EQ(k.at(x, 0), (sBGRA{v(a.B - b.B), v(a.G - b.G), v(a.R - b.R), 255}.u32())) << x;
  }
}

// Recorded values are outside data: every kernel of the neighbourhood, stylize, texture
// and distortion sets takes records of extreme values (zero and negative sizes, the
// largest counts and offsets, angles and heights that are no numbers) on a small layer,
// locked or not, and either runs or refuses with the layer untouched.
TEST(FilterKernels, ExtremeRecordsRunOrLeaveTheLayer) {
  struct K {
    const char* name;
    fptrFilter4 kernel;
    int32_t len;
  };
  static const K kernels[] = {
      {"noise", noiseKernel, 16}, {"mosaic", mosaicKernel, 8}, {"median", medianKernel, 8},
      {"sharpen-custom", sharpenCustomKernel, 8}, {"motion", motionBlurKernel, 8}, {"radial", radialBlurKernel, 8},
      {"halftone", halftoneKernel, 16}, {"emboss", embossKernel, 16},
      {"diffuse", difuseKernel, 16}, {"tiles", tilesKernel, 16}, {"clouds", cloudsKernel, 16},
      {"plasma", plasmaKernel, 16}, {"rock", cloudRockKernel, 24}, {"polar", polarKernel, 8},
      {"polar2", polarKernel2, 8}, {"wave0", waveKernel0, 8}, {"wave2", waveKernel2, 8}, {"twirl", twirlKernel, 8},
      {"chromatic", chromaticAberrationKernel, 24}, {"rotate", rotateAreaKernel, 8},
      {"rotate2", rotateAreaKernel2, 8}, {"scale", scaleAreaKernel, 16}, {"scale2", scaleAreaKernel2, 16}};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const uint32_t words[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x01010101u, 0x7F7F7F7Fu,
                            0x00FF00FFu, 0x0000FFFFu, std::bit_cast<uint32_t>(nan), std::bit_cast<uint32_t>(inf),
                            std::bit_cast<uint32_t>(-3.0e38f)};
  for (const K& k : kernels)
    for (int locked = 0; locked < 2; ++locked)
      for (int word = 0; word < 6; ++word)  // which word of the record holds the value
        for (uint32_t v : words) {
          // The other words hold small, usable values, so the extreme one is what is tried.
          uint32_t rec[6] = {0x00030203u, 0x00030203u, 0x00030203u, 0x00030203u, 0x00030203u, 0x00030203u};
          if (word * 4 >= k.len) continue;
          rec[word] = v;
          Block b(9, 7, noise);
          b.p.layerPrt = locked != 0;
          b.p.maskRect = b.p.dstRect = {1, 1, 8, 6};
          const std::vector<uint32_t> before = b.all();
          if (!k.kernel(&b.p, rec, k.len)) {
            EXPECT_EQ(b.all(), before) << k.name << " word " << word << " " << v;
          }
        }
}

// Density to transparency, values worked from its formula: d = 255 - luminance, alpha =
// d x alpha (the 32897 form), colour from the record (mode 0) or toward it by the weight
// (mode 1, a white pixel keeping its own); a locked layer is left alone.
TEST(StylizeKernels, DensityToTransparencyByHand) {
  // White, black, mid grey of alpha 200, and a pure red (luminance 76, d 179).
  const uint32_t px[4] = {0xFFFFFFFFu, 0xFF000000u, 0xC8808080u, 0xFFFF0000u};
  const auto pic = [&px](int32_t x, int32_t) { return px[x]; };
  sFltObj2 r;
  r.data0.setAll(int32_t(0xFF30C864u));  // red 0x30, green 0xC8, blue 0x64
  struct Case {
    uint8_t mode;
    bool half;  // every weight 128 instead of 255
    uint32_t want[4];
  };
  // Full weight, mode 1: white goes transparent keeping its colour; the others take the
  // record's colour with alpha d x alpha: 255, 99 (127 x 200), 179.
  // Half weight, mode 1: the colour is the blend byte of record and pixel at 128, then put
  // at 128 over the pixel: black's red 0x30 -> 24 -> 12; the alpha moves half way.
  static const Case cases[] = {
      {1, false, {0x00FFFFFFu, 0xFF30C864u, 0x6330C864u, 0xB330C864u}},
      {0, false, {0x00FFFFFFu, 0xFF30C864u, 0x6330C864u, 0xB330C864u}},
      {1, true, {0x7FFFFFFFu, 0xFF0C3219u, 0x956B9278u, 0xD8CA3219u}},
  };
  const auto half = [](const CMaskData*, TPoint, int32_t, int32_t) { return int32_t(128); };
  for (const Case& c : cases) {
    Block b(4, 1, pic);
    if (c.half) b.p.fnEffectMask = half;
    r.data1.setAll(c.mode);
    ASSERT_TRUE(dens2AKernel(&b.p, &r, 8));
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(b.at(x, 0), c.want[x]) << "mode " << int(c.mode) << " half " << c.half << " x " << x;
  }
  Block locked(4, 1, pic);
  locked.p.layerPrt = true;
  EXPECT_TRUE(dens2AKernel(&locked.p, &r, 8));
  EXPECT_EQ(locked.all(), std::vector<uint32_t>(px, px + 4));
}

}  // namespace zvt_filters_FilterKernels_test
