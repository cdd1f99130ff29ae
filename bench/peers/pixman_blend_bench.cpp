// Our compositing rows side by side with pixman on a 4096 x 4096 BGRA image, one thread.
// Each iteration composites the same source onto a fresh copy of the same destination
// (the copy is not timed), ours and then the peer's, each timed on the thread's CPU clock,
// so that a change of the machine's load between the two weighs on both alike. Our pixels
// are straight alpha, pixman's premultiplied; both sides get random colours with random
// alpha. Every mode also pairs with the memory floor, and the modes no pixman operator
// matches with the floor alone. Normal and add also pair with pixman over an opaque
// destination (the common case when painting on a filled layer), which their rows take
// apart from the translucent one.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "pairRatios.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

namespace {

constexpr int kSize = 4096;
constexpr size_t kPixels = size_t{kSize} * kSize;

struct Images {
  std::vector<uint32_t> src, dst, work;  // straight alpha (ours)
  std::vector<uint32_t> psrc, pdst;      // premultiplied (pixman)
  std::vector<uint32_t> opaqueDst;       // dst with every alpha 255, the same on both sides
  Images() : src(kPixels), dst(kPixels), work(kPixels), psrc(kPixels), pdst(kPixels), opaqueDst(kPixels) {
    std::mt19937 rng(12345);
    const auto premul = [](uint32_t c) {
      const uint32_t a = c >> 24;
      uint32_t out = c & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) out |= (((c >> sh) & 0xFF) * a / 255) << sh;
      return out;
    };
    for (size_t i = 0; i < kPixels; ++i) {
      src[i] = rng();
      dst[i] = rng();
      psrc[i] = premul(src[i]);
      pdst[i] = premul(dst[i]);
      opaqueDst[i] = dst[i] | 0xFF000000u;
    }
  }
};

Images& images() {
  static Images im;
  return im;
}

using zvbench::threadCpuMs;
using zvbench::medianOf;

// Each iteration: a fresh destination for our row and its time, then a fresh destination
// for the peer and its time. Reports both medians and their ratio (peer / ours: above 1,
// ours is faster), the peer's name as the label.
template <class Peer>
void runPair(benchmark::State& state, zv::fptrBlendRow row, const char* peerName, const uint32_t* ourDst,
             const uint32_t* peerDst, Peer peer) {
  Images& im = images();
  if (!row) {
    state.SkipWithError("no packed row");
    return;
  }
  const auto* src = reinterpret_cast<const zv::sBGRA*>(im.src.data());
  auto* dst = reinterpret_cast<zv::sBGRA*>(im.work.data());
  std::vector<double> o, q;
  for (auto _ : state) {
    std::memcpy(im.work.data(), ourDst, kPixels * 4);
    const double t0 = threadCpuMs();
    for (int y = 0; y < kSize; ++y) row(dst + size_t(y) * kSize, src + size_t(y) * kSize, kSize, 255);
    benchmark::ClobberMemory();
    const double t1 = threadCpuMs();
    std::memcpy(im.work.data(), peerDst, kPixels * 4);
    const double t2 = threadCpuMs();
    peer();
    benchmark::ClobberMemory();
    const double t3 = threadCpuMs();
    o.push_back(t1 - t0), q.push_back(t3 - t2);
  }
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel(peerName);
}

// Against pixman's operator on the premultiplied pixels, over the random destination or
// over its opaque form.
void pairPixman(benchmark::State& state, zv::fptrBlendRow row, pixman_op_t op, bool opaque = false) {
  Images& im = images();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.psrc.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.work.data(), kSize * 4);
  runPair(state, row, "pixman", opaque ? im.opaqueDst.data() : im.dst.data(),
          opaque ? im.opaqueDst.data() : im.pdst.data(),
          [&] { pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize); });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The memory floor of a mode no pixman operator matches: an in-place add of the source
// over the same buffers (one read of each and one write per pixel, no arithmetic to speak
// of), on the same fresh copy of the destination.
void pairFloor(benchmark::State& state, zv::fptrBlendRow row) {
  Images& im = images();
  runPair(state, row, "floor", im.dst.data(), im.dst.data(), [&] {
    auto* dst = reinterpret_cast<__m128i*>(im.work.data());
    const auto* src = reinterpret_cast<const __m128i*>(im.src.data());
    for (size_t i = 0; i < kPixels / 4; ++i)
      _mm_storeu_si128(dst + i, _mm_add_epi8(_mm_loadu_si128(dst + i), _mm_loadu_si128(src + i)));
  });
}

// The row the program takes: the widest instruction set the processor has.
zv::fptrBlendRow widest(zv::fptrPixelPut4core kernel) {
  return zv::findBlendRow(kernel);
}
// The long rows again on AVX2 alone, for processors without AVX-512.
zv::fptrBlendRow avx2(zv::fptrPixelPut4core kernel) {
  return zv::cpuHasAVX2() ? zv::findBlendRowAVX2(kernel) : nullptr;
}

// Every mode's row against its pixman operator where one matches, and against the memory
// floor, each on the widest row and on the AVX2 row alone (the row of processors without
// AVX-512). The cases that came first keep their names, so that earlier figures still
// compare: hence soft light's and the non-separable modes' <mode>_avx2 are floor pairs.
struct Mode {
  const char* title;
  zv::fptrPixelPut4core kernel;
  pixman_op_t op;  // the nearest pixman operator, if widestPixman names a case
  const char *widestPixman, *widestFloor, *avx2Pixman, *avx2Floor;  // case names, nullptr: none
  double floorGoal;                                                 // the most × floor allowed
};

const Mode kModes[] = {
    {"normal", zv::mixSTD, PIXMAN_OP_OVER, "normal_over", "normal_floor", "normal_over_avx2",
     "normal_avx2_floor", 8},
    {"multiply", zv::mixMUL, PIXMAN_OP_MULTIPLY, "multiply", "multiply_floor", "multiply_avx2",
     "multiply_avx2_floor", 8},
    {"add", zv::mixADD, PIXMAN_OP_ADD, "add", "add_floor", "add_avx2", "add_avx2_floor", 8},
    {"screen", zv::mixSCR, PIXMAN_OP_SCREEN, "screen", "screen_floor", "screen_avx2", "screen_avx2_floor", 8},
    {"overlay", zv::mixOVLY, PIXMAN_OP_OVERLAY, "overlay", "overlay_floor", "overlay_avx2",
     "overlay_avx2_floor", 8},
    {"hard light", zv::mixHARDLIGHT, PIXMAN_OP_HARD_LIGHT, "hard_light", "hard_light_floor",
     "hard_light_avx2", "hard_light_avx2_floor", 8},
    {"soft light", zv::mixSOFTLIGHT, PIXMAN_OP_SOFT_LIGHT, "soft_light", "soft_light_floor",
     "soft_light_avx2_pixman", "soft_light_avx2", 12},
    {"difference", zv::mixDIF, PIXMAN_OP_DIFFERENCE, "difference", "difference_floor", "difference_avx2",
     "difference_avx2_floor", 8},
    {"exclusion", zv::mixEXCLUSION, PIXMAN_OP_EXCLUSION, "exclusion", "exclusion_floor", "exclusion_avx2",
     "exclusion_avx2_floor", 8},
    {"darken", zv::mixDARK, PIXMAN_OP_DARKEN, "darken", "darken_floor", "darken_avx2", "darken_avx2_floor",
     8},
    {"lighten", zv::mixLIGHT, PIXMAN_OP_LIGHTEN, "lighten", "lighten_floor", "lighten_avx2",
     "lighten_avx2_floor", 8},
    {"colour burn", zv::mixBURN, PIXMAN_OP_COLOR_BURN, "color_burn", "color_burn_floor", "color_burn_avx2",
     "color_burn_avx2_floor", 8},
    {"colour dodge", zv::mixDODGE, PIXMAN_OP_COLOR_DODGE, "color_dodge", "color_dodge_floor",
     "color_dodge_avx2", "color_dodge_avx2_floor", 8},
    {"hue", zv::mixHUE, PIXMAN_OP_HSL_HUE, "hue", "hue_floor", "hue_avx2_pixman", "hue_avx2", 12},
    {"saturation", zv::mixSATURATION, PIXMAN_OP_HSL_SATURATION, "saturation", "saturation_floor",
     "saturation_avx2_pixman", "saturation_avx2", 12},
    {"colour", zv::mixCOLOR, PIXMAN_OP_HSL_COLOR, "color", "color_floor", "color_avx2_pixman", "color_avx2",
     12},
    {"luminosity", zv::mixLUMINOSITY, PIXMAN_OP_HSL_LUMINOSITY, "luminosity", "luminosity_floor",
     "luminosity_avx2_pixman", "luminosity_avx2", 12},
    {"subtract", zv::mixSUB, PIXMAN_OP_CLEAR, nullptr, "subtract", nullptr, "subtract_avx2", 8},
    {"subtract negative", zv::mixSUBNEG, PIXMAN_OP_CLEAR, nullptr, "subtract_negative", nullptr,
     "subtract_negative_avx2", 8},
    {"linear light", zv::mixLINEARLIGHT, PIXMAN_OP_CLEAR, nullptr, "linear_light", nullptr,
     "linear_light_avx2", 8},
    {"vivid light", zv::mixVIVIDLIGHT, PIXMAN_OP_CLEAR, nullptr, "vivid_light", nullptr, "vivid_light_avx2",
     8},
    {"pin light", zv::mixPINLIGHT, PIXMAN_OP_CLEAR, nullptr, "pin_light", nullptr, "pin_light_avx2", 8},
    {"pass-through", zv::mixPASSTHROUGH, PIXMAN_OP_CLEAR, nullptr, "pass_through", nullptr,
     "pass_through_avx2", 8},
};

void registerAll() {
  // Pixman's separable and non-separable operators take 0.2-1 s a picture, 10 to 40 times
  // our rows: their pairs run three repetitions of three iterations instead of five of
  // five, so that the whole program stays within a few minutes on a loaded machine.
  const auto add = [](const char* name, int runs, auto fn) {
    if (!name) return;
    benchmark::RegisterBenchmark((std::string("BM_pair_") + name).c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(runs)
        ->Repetitions(runs)
        ->ReportAggregatesOnly(true);
  };
  for (const Mode& m : kModes) {
    const zv::fptrBlendRow w = widest(m.kernel), a = avx2(m.kernel);
    const pixman_op_t op = m.op;
    const int pixmanRuns = op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD ? 5 : 3;
    add(m.widestPixman, pixmanRuns, [w, op](benchmark::State& s) { pairPixman(s, w, op); });
    add(m.widestFloor, 5, [w](benchmark::State& s) { pairFloor(s, w); });
    add(m.avx2Pixman, pixmanRuns, [a, op](benchmark::State& s) { pairPixman(s, a, op); });
    add(m.avx2Floor, 5, [a](benchmark::State& s) { pairFloor(s, a); });
  }
  using OpaqueCase = std::tuple<const char*, zv::fptrPixelPut4core, pixman_op_t>;
  for (const auto& [name, kernel, op] :
       {OpaqueCase{"normal_over", zv::mixSTD, PIXMAN_OP_OVER}, OpaqueCase{"add", zv::mixADD, PIXMAN_OP_ADD}}) {
    const zv::fptrBlendRow w = widest(kernel), a = avx2(kernel);
    add((std::string(name) + "_opaque_dst").c_str(), 5,
        [w, op](benchmark::State& s) { pairPixman(s, w, op, true); });
    add((std::string(name) + "_avx2_opaque_dst").c_str(), 5,
        [a, op](benchmark::State& s) { pairPixman(s, a, op, true); });
  }
}

// One line per mode: peer / ours against pixman and ours / floor, each on the widest row
// and on the AVX2 row, and the figures short of their goals (at least pixman's speed,
// at most floorGoal × the floor).
std::string modeTable(const std::vector<zvbench::PairRow>& rows) {
  const auto find = [&](const char* name) -> const zvbench::PairRow* {
    if (!name) return nullptr;
    for (const zvbench::PairRow& r : rows)
      if (r.name == name) return &r;
    return nullptr;
  };
  std::string out =
      "\nBy mode: vs pixman = pixman / ours (goal at least 1), x floor = ours / floor (goal at most\n"
      "the limit), on the widest row the processor has and on the AVX2 row\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-18s %-19s %-19s\n", "", "     vs pixman", "      x floor");
  out += line;
  std::snprintf(line, sizeof line, "%-18s %9s %9s %9s %9s %6s  %s\n", "mode", "widest", "AVX2", "widest",
                "AVX2", "limit", "short of goal");
  out += line;
  const auto cell = [](char* buf, size_t n, double v, bool have) {
    if (have)
      std::snprintf(buf, n, "%9.2f", v);
    else
      std::snprintf(buf, n, "%9s", "-");
  };
  for (const Mode& m : kModes) {
    const zvbench::PairRow *wp = find(m.widestPixman), *wf = find(m.widestFloor), *ap = find(m.avx2Pixman),
                           *af = find(m.avx2Floor);
    const auto overFloor = [](const zvbench::PairRow* r) { return r && r->ratio > 0 ? 1.0 / r->ratio : 0.0; };
    char c[4][16];
    cell(c[0], sizeof c[0], wp ? wp->ratio : 0, wp);
    cell(c[1], sizeof c[1], ap ? ap->ratio : 0, ap);
    cell(c[2], sizeof c[2], overFloor(wf), wf && wf->ratio > 0);
    cell(c[3], sizeof c[3], overFloor(af), af && af->ratio > 0);
    std::string shortOf;
    const auto miss = [&](bool missed, const char* what) {
      if (!missed) return;
      if (!shortOf.empty()) shortOf += ", ";
      shortOf += what;
    };
    miss(wp && wp->ratio < 1.0, "vs pixman (widest)");
    miss(ap && ap->ratio < 1.0, "vs pixman (AVX2)");
    miss(wf && overFloor(wf) > m.floorGoal, "x floor (widest)");
    miss(af && overFloor(af) > m.floorGoal, "x floor (AVX2)");
    std::snprintf(line, sizeof line, "%-18s %s %s %s %s %5.0fx  %s\n", m.title, c[0], c[1], c[2], c[3],
                  m.floorGoal, shortOf.empty() ? "-" : shortOf.c_str());
    out += line;
  }
  out += "(-: no such pair, or it did not run)\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return zvbench::runPeerBenchmarks(argc, argv, {}, modeTable);
}
