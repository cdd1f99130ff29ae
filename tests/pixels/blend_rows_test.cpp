// The packed rows against the scalar loop of their kernel, over every input of the kernel
// in the optimised build (a sample of the same sweeps under the sanitizers).
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"

namespace zvt_pixels_blend_rows_test {

namespace {

using zv::sBGRA;

struct RowKernel {
  const char* name;
  zv::fptrPixelPut4core kernel;
  bool mix;        // the destination alpha is an input
  bool separable;  // each channel depends only on its own d and s
};

const RowKernel kRowKernels[] = {
    {"bltSTD", zv::bltSTD, false, true},
    {"mixSTD", zv::mixSTD, true, true},
    {"bltMUL", zv::bltMUL, false, true},
    {"mixMUL", zv::mixMUL, true, true},
    {"bltSCR", zv::bltSCR, false, true},
    {"mixSCR", zv::mixSCR, true, true},
    {"bltOVLY", zv::bltOVLY, false, true},
    {"mixOVLY", zv::mixOVLY, true, true},
    {"bltSOFTLIGHT", zv::bltSOFTLIGHT, false, true},
    {"mixSOFTLIGHT", zv::mixSOFTLIGHT, true, true},
    {"bltDIF", zv::bltDIF, false, true},
    {"mixDIF", zv::mixDIF, true, true},
    {"bltHUE", zv::bltHUE, false, false},
    {"mixHUE", zv::mixHUE, true, false},
    {"bltPASSTHROUGH", zv::bltPASSTHROUGH, false, true},
    {"mixPASSTHROUGH", zv::mixPASSTHROUGH, true, true},
    {"bltADD", zv::bltADD, false, true},
    {"mixADD", zv::mixADD, true, true},
    {"bltSUB", zv::bltSUB, false, true},
    {"mixSUB", zv::mixSUB, true, true},
    {"bltSUBNEG", zv::bltSUBNEG, false, true},
    {"mixSUBNEG", zv::mixSUBNEG, true, true},
    {"bltHARDLIGHT", zv::bltHARDLIGHT, false, true},
    {"mixHARDLIGHT", zv::mixHARDLIGHT, true, true},
    {"bltEXCLUSION", zv::bltEXCLUSION, false, true},
    {"mixEXCLUSION", zv::mixEXCLUSION, true, true},
    {"bltDARK", zv::bltDARK, false, true},
    {"mixDARK", zv::mixDARK, true, true},
    {"bltLIGHT", zv::bltLIGHT, false, true},
    {"mixLIGHT", zv::mixLIGHT, true, true},
    {"bltBURN", zv::bltBURN, false, true},
    {"mixBURN", zv::mixBURN, true, true},
    {"bltDODGE", zv::bltDODGE, false, true},
    {"mixDODGE", zv::mixDODGE, true, true},
    {"bltLINEARLIGHT", zv::bltLINEARLIGHT, false, true},
    {"mixLINEARLIGHT", zv::mixLINEARLIGHT, true, true},
    {"bltVIVIDLIGHT", zv::bltVIVIDLIGHT, false, true},
    {"mixVIVIDLIGHT", zv::mixVIVIDLIGHT, true, true},
    {"bltPINLIGHT", zv::bltPINLIGHT, false, true},
    {"mixPINLIGHT", zv::mixPINLIGHT, true, true},
    {"bltSATURATION", zv::bltSATURATION, false, false},
    {"mixSATURATION", zv::mixSATURATION, true, false},
    {"bltSATURATION_Old", zv::bltSATURATION_Old, false, false},
    {"mixSATURATION_Old", zv::mixSATURATION_Old, true, false},
    {"bltCOLOR", zv::bltCOLOR, false, false},
    {"mixCOLOR", zv::mixCOLOR, true, false},
    {"bltLUMINOSITY", zv::bltLUMINOSITY, false, false},
    {"mixLUMINOSITY", zv::mixLUMINOSITY, true, false},
    {"blendPixel", zv::blendPixel, false, true},
};

// Which instruction set the sweeps test: each one the processor has, in turn.
using Finder = zv::fptrBlendRow (*)(zv::fptrPixelPut4core);
Finder g_finder = zv::findBlendRowSSE2;
std::vector<std::pair<const char*, Finder>> instructionSets() {
  std::vector<std::pair<const char*, Finder>> out = {{"SSE2", zv::findBlendRowSSE2}};
  if (zv::cpuHasAVX2()) out.push_back({"AVX2", zv::findBlendRowAVX2});
  if (zv::cpuHasAVX512()) out.push_back({"AVX-512", zv::findBlendRowAVX512});
  if (zv::cpuHasAVX512VBMI()) out.push_back({"AVX-512 VBMI", zv::findBlendRowAVX512VBMI});
  return out;
}
// Whether the current instruction set has a row for the kernel.
bool hasRow(const RowKernel& k) {
  return g_finder(k.kernel) != nullptr;
}

// Runs the packed row and the scalar loop on copies of dst; the first difference, or "".
std::string compareRows(zv::fptrPixelPut4core kernel, const std::vector<sBGRA>& dst,
                        const std::vector<sBGRA>& src, uint8_t opacity) {
  const zv::fptrBlendRow row = g_finder(kernel);
  if (!row) return "no packed row";
  thread_local std::vector<sBGRA> packed, scalar;
  packed.assign(dst.begin(), dst.end());
  scalar.assign(dst.begin(), dst.end());
  row(packed.data(), src.data(), packed.size(), opacity);
  zv::blendRowScalar(kernel, scalar.data(), src.data(), scalar.size(), opacity);
  if (std::memcmp(packed.data(), scalar.data(), dst.size() * sizeof(sBGRA)) == 0) return "";
  for (size_t i = 0; i < dst.size(); ++i) {
    if (packed[i] == scalar[i]) continue;
    const auto hex = [](sBGRA p) {
      char b[16];
      std::snprintf(b, sizeof b, "%08X", p.u32());
      return std::string(b);
    };
    return "d=" + hex(dst[i]) + " s=" + hex(src[i]) + " opacity=" + std::to_string(opacity) + ": packed " +
           hex(packed[i]) + ", scalar " + hex(scalar[i]);
  }
  return "";
}

// Runs body(i) for i in [0, count) on a few threads; returns the first failure text.
std::string parallelFor(uint32_t count, const std::function<std::string(uint32_t)>& body) {
  const unsigned nThreads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::string> fails(nThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < nThreads; ++t)
    threads.emplace_back([&, t] {
      for (uint32_t i = t; i < count && fails[t].empty(); i += nThreads) fails[t] = body(i);
    });
  for (auto& th : threads) th.join();
  for (auto& f : fails)
    if (!f.empty()) return f;
  return "";
}

// Every (d, s, w) of a channel: one row per w (the source alpha at opacity 255 is the
// weight), holding every s against every d, three d values to a pixel.
std::string sweepThreeBytes(zv::fptrPixelPut4core kernel, uint8_t dA) {
  const uint32_t step = zvtest::exhaustive() ? 1 : 51;
  std::vector<sBGRA> dst, src;
  for (uint32_t s = 0; s < 256; ++s)
    for (uint32_t d = 0; d < 256; d += 3) {
      dst.push_back({static_cast<uint8_t>(d), static_cast<uint8_t>(std::min(d + 1, 255u)),
                     static_cast<uint8_t>(std::min(d + 2, 255u)), dA});
      src.push_back({static_cast<uint8_t>(s), static_cast<uint8_t>(s), static_cast<uint8_t>(s), 0});
    }
  return parallelFor(256, [&](uint32_t w) -> std::string {
    if (w % step) return "";
    thread_local std::vector<sBGRA> weighted;
    weighted.assign(src.begin(), src.end());
    for (sBGRA& p : weighted) p.A = static_cast<uint8_t>(w);
    return compareRows(kernel, dst, weighted, 255);
  });
}

TEST(BlendRows, EveryHotKernelHasAPackedRowAndTheOthersFallBack) {
  for (const RowKernel& k : kRowKernels) {
    EXPECT_NE(zv::findBlendRowSSE2(k.kernel), nullptr) << k.name;
    EXPECT_NE(zv::findBlendRow(k.kernel), nullptr) << k.name;
  }
  EXPECT_EQ(zv::findBlendRow(zv::mixPASSTHROUGH_Old), nullptr);
  // The widest row the processor has; a kernel without one there takes the next.
  const Finder widest =
      zv::cpuHasAVX512() ? zv::findBlendRowAVX512 : zv::cpuHasAVX2() ? zv::findBlendRowAVX2 : zv::findBlendRowSSE2;
  for (const RowKernel& k : kRowKernels) {
    const zv::fptrBlendRow vbmi = zv::cpuHasAVX512VBMI() ? zv::findBlendRowAVX512VBMI(k.kernel) : nullptr;
    EXPECT_EQ(zv::findBlendRow(k.kernel), vbmi ? vbmi : widest(k.kernel)) << k.name;
  }
  // The fallback is the scalar loop itself.
  std::vector<sBGRA> a(7, sBGRA{10, 20, 30, 200}), b = a, src(7, sBGRA{200, 100, 50, 128});
  zv::blendRow(zv::mixPASSTHROUGH_Old, a.data(), src.data(), a.size(), 200);
  zv::blendRowScalar(zv::mixPASSTHROUGH_Old, b.data(), src.data(), b.size(), 200);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

// Separable fnBlt: the inputs of a channel are d, s and w (the alpha byte is kept).
TEST(BlendRows, SeparableBltRowsEqualTheScalarKernelForEveryInput) {
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (k.mix || !k.separable || !hasRow(k)) continue;
      SCOPED_TRACE(isa);
      EXPECT_EQ(sweepThreeBytes(k.kernel, 255), "") << k.name;
      EXPECT_EQ(sweepThreeBytes(k.kernel, 77), "") << k.name << " keeps a translucent alpha";
    }
  }
}

// Separable fnMix: the inputs of a channel are d, s, w and dA. 2^32 is beyond a unit
// test, so every (d, s, w) runs against the edge values of dA and a stride between them.
TEST(BlendRows, SeparableMixRowsEqualTheScalarKernelForEveryDsAndWeight) {
  std::vector<uint8_t> alphas = {0, 1, 2, 51, 102, 127, 128, 129, 153, 204, 254, 255};
  if (!zvtest::exhaustive()) alphas = {0, 1, 128, 254, 255};
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!k.mix || !k.separable || !hasRow(k)) continue;
      for (uint8_t dA : alphas)
        ASSERT_EQ(sweepThreeBytes(k.kernel, dA), "") << isa << " " << k.name << " dA=" << int(dA);
    }
  }
}

// The mixes divide by the union alpha of w and dA: every pair of them, against every d
// and the extreme source values (the quotients nearest a whole number lie there).
TEST(BlendRows, MixRowsEqualTheScalarKernelForEveryPairOfAlphas) {
  const uint32_t step = zvtest::exhaustive() ? 1 : 17;
  const uint8_t sources[] = {0, 1, 2, 127, 128, 253, 254, 255};
  std::vector<sBGRA> dst;
  for (uint32_t dA = 0; dA < 256; ++dA)
    for (uint32_t s = 0; s < std::size(sources); ++s)
      for (uint32_t d = 0; d < 256; d += 3)
        dst.push_back({static_cast<uint8_t>(d), static_cast<uint8_t>(std::min(d + 1, 255u)),
                       static_cast<uint8_t>(std::min(d + 2, 255u)), static_cast<uint8_t>(dA)});
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!k.mix || !k.separable || !hasRow(k)) continue;
      const std::string f = parallelFor(256, [&](uint32_t w) -> std::string {
        if (w % step) return "";
        std::vector<sBGRA> src;
        src.reserve(dst.size());
        for (uint32_t dA = 0; dA < 256; ++dA)
          for (const uint8_t s : sources)
            for (uint32_t d = 0; d < 256; d += 3) src.push_back({s, s, s, static_cast<uint8_t>(w)});
        return compareRows(k.kernel, dst, src, 255);
      });
      ASSERT_EQ(f, "") << isa << " " << k.name;
    }
  }
}

// The non-separable modes: every source colour against a random destination, and every destination colour
// against a random source; weights and destination alphas random, edge values included.
TEST(BlendRows, NonSeparableRowsEqualTheScalarKernelOverEveryColourOfEitherSide) {
  const uint32_t rows = zvtest::exhaustive() ? 256 : 3;
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (k.separable || !hasRow(k)) continue;
      for (int side = 0; side < 2; ++side) {
        const std::string f = parallelFor(rows, [&](uint32_t hi) -> std::string {
          zvtest::TestRng rng(hi * 2 + side + 1);
          const auto edgy = [&rng]() -> uint8_t {
            static const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
            return rng.below(4) == 0 ? edges[rng.below(6)] : rng.byte();
          };
          std::vector<sBGRA> dst(65536), src(65536);
          for (uint32_t lo = 0; lo < 65536; ++lo) {
            const uint32_t colour = hi << 16 | lo;
            sBGRA all = sBGRA::fromU32(colour), other{rng.byte(), rng.byte(), rng.byte(), 0};
            if (rng.below(8) == 0) other.G = other.R = other.B;
            (side == 0 ? src[lo] : dst[lo]) = sBGRA{all.B, all.G, all.R, edgy()};
            (side == 0 ? dst[lo] : src[lo]) = sBGRA{other.B, other.G, other.R, edgy()};
          }
          return compareRows(k.kernel, dst, src, 255);
        });
        ASSERT_EQ(f, "") << isa << " " << k.name;
      }
    }
  }
}

// The non-separable mixes at the cases their rows treat apart: groups of eight opaque
// destinations, clear destinations, and opacities below 255 (the weight a product), over
// random colours on both sides with gray pixels (no hue) and source alphas 0 and 255
// mixed in.
TEST(BlendRows, NonSeparableMixesOverOpaqueClearAndWeighedDestinations) {
  struct Case {
    const char* what;
    int dA;  // -1: random
    uint8_t opacity;
  };
  const Case cases[] = {{"opaque", 255, 255},         {"opaque at opacity 77", 255, 77},
                        {"clear", 0, 255},            {"random alphas at opacity 200", -1, 200},
                        {"random alphas at opacity 1", -1, 1}};
  const uint32_t rows = zvtest::exhaustive() ? 16 : 1;
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (k.separable || !k.mix || !hasRow(k)) continue;
      for (const Case& c : cases) {
        const std::string f = parallelFor(rows, [&](uint32_t r) -> std::string {
          zvtest::TestRng rng(r * 16 + 5);
          const auto colour = [&rng](uint8_t a) {
            sBGRA p = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
            if (rng.below(8) == 0) p.G = p.R = p.B;
            p.A = a;
            return p;
          };
          std::vector<sBGRA> dst(65536), src(65536);
          for (size_t i = 0; i < dst.size(); ++i) {
            const uint32_t sKind = rng.below(8);
            src[i] = colour(sKind == 0 ? 0 : sKind == 1 ? 255 : rng.byte());
            dst[i] = colour(c.dA < 0 ? rng.byte() : static_cast<uint8_t>(c.dA));
          }
          return compareRows(k.kernel, dst, src, c.opacity);
        });
        ASSERT_EQ(f, "") << isa << " " << k.name << " " << c.what;
      }
    }
  }
}

// Any opacity, any alignment of the row's start and end.
TEST(BlendRows, RandomRowsAtEveryOpacityEqualTheScalarKernel) {
  zvtest::TestRng rng(99);
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!hasRow(k)) continue;
      for (uint32_t opacity = 0; opacity < 256; opacity += zvtest::exhaustive() ? 1 : 15) {
        const size_t n = 1 + rng.below(300);
        std::vector<sBGRA> dst(n), src(n);
        for (size_t i = 0; i < n; ++i) {
          dst[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
          src[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
        }
        const size_t skip = rng.below(4);
        const std::vector<sBGRA> d2(dst.begin() + static_cast<long>(std::min(skip, n - 1)), dst.end()),
            s2(src.begin() + static_cast<long>(std::min(skip, n - 1)), src.end());
        ASSERT_EQ(compareRows(k.kernel, d2, s2, static_cast<uint8_t>(opacity)), "") << isa << " " << k.name;
      }
    }
  }
}

// Every short length: the pixels after the row's end stay as they were.
TEST(BlendRows, RowsStopAtTheirEnd) {
  zvtest::TestRng rng(5);
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!hasRow(k)) continue;
      for (size_t n = 0; n <= 40; ++n) {
        std::vector<sBGRA> dst(n + 32), src(n + 32);
        for (size_t i = 0; i < dst.size(); ++i) {
          dst[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
          src[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
        }
        std::vector<sBGRA> want = dst;
        zv::blendRowScalar(k.kernel, want.data(), src.data(), n, 255);
        g_finder(k.kernel)(dst.data(), src.data(), n, 255);
        ASSERT_TRUE(std::equal(dst.begin(), dst.end(), want.begin())) << isa << " " << k.name << " n=" << n;
      }
    }
  }
}

// Rows made of runs of transparent, opaque and translucent pixels on both sides, so that
// eight-pixel groups are sometimes all alike (the rows' shortcuts) and sometimes mixed.
TEST(BlendRows, RunsOfClearAndOpaquePixelsEqualTheScalarKernel) {
  zvtest::TestRng rng(7);
  const auto alphaOf = [&rng](uint32_t kind) -> uint8_t {
    return kind == 0 ? 0 : kind == 1 ? 255 : rng.byte();
  };
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!hasRow(k)) continue;
      for (int trial = 0; trial < 40; ++trial) {
        std::vector<sBGRA> dst, src;
        while (dst.size() < 200) {
          const size_t run = 1 + rng.below(16);
          const uint32_t dKind = rng.below(3), sKind = rng.below(3);
          for (size_t j = 0; j < run; ++j) {
            sBGRA d = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
            sBGRA s = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
            d.A = alphaOf(dKind);
            s.A = alphaOf(sKind);
            dst.push_back(d);
            src.push_back(s);
          }
        }
        const uint8_t opacity = trial % 2 ? 255 : rng.byte();
        ASSERT_EQ(compareRows(k.kernel, dst, src, opacity), "") << isa << " " << k.name;
      }
    }
  }
}

// A group of eight (or sixteen) whose alpha bytes are all alike but one takes no shortcut,
// whichever of them is the odd one; translucent groups around it and a tail check that the
// groups are written in place and in full when shortcut groups come between them.
TEST(BlendRows, OneOddAlphaKeepsAGroupOffItsShortcut) {
  zvtest::TestRng rng(11);
  const auto randomPixel = [&rng] { return sBGRA::fromU32(static_cast<uint32_t>(rng.next())); };
  // What the group's pixels share: source alpha 0, source alpha 255, destination alpha 255.
  enum Kind { kClearSource, kOpaqueSource, kOpaqueDestination };
  for (const auto& [isa, finder] : instructionSets()) {
    g_finder = finder;
    for (const RowKernel& k : kRowKernels) {
      if (!hasRow(k)) continue;
      for (const Kind kind : {kClearSource, kOpaqueSource, kOpaqueDestination})
        for (size_t odd = 0; odd < 32; ++odd)
          for (const uint8_t opacity : {uint8_t{255}, uint8_t{140}}) {
            std::vector<sBGRA> dst(67), src(67);
            for (size_t i = 0; i < dst.size(); ++i) dst[i] = randomPixel(), src[i] = randomPixel();
            // 32 alike pixels hold two whole groups of sixteen wherever the groups start: the
            // one without the odd pixel keeps its shortcut.
            for (size_t j = 0; j < 32; ++j) {
              sBGRA& alike = kind == kOpaqueDestination ? dst[16 + j] : src[16 + j];
              alike.A = kind == kClearSource ? 0 : 255;
            }
            sBGRA& oddOne = kind == kOpaqueDestination ? dst[16 + odd] : src[16 + odd];
            oddOne.A = static_cast<uint8_t>(kind == kClearSource ? 1 + rng.below(254) : rng.below(255));
            ASSERT_EQ(compareRows(k.kernel, dst, src, opacity), "")
                << isa << " " << k.name << " kind " << kind << " odd pixel " << odd;
          }
    }
  }
}

// A row starting at any pixel of a cache line, of any length around its groups: it equals
// the scalar loop, and the pixels before and after it stay as they were. Runs of opaque,
// clear and translucent destinations put shortcut groups at the row's ends too.
TEST(BlendRows, RowsAtEveryStartingPixelOfACacheLineEqualTheScalarKernel) {
  zvtest::TestRng rng(17);
  constexpr size_t kMargin = 16, kLongest = 131;
  const size_t lengths[] = {3, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 100, kLongest};
  std::vector<sBGRA> dst0(kMargin + kLongest + 2 * kMargin), src0(dst0.size());
  for (size_t i = 0; i < dst0.size();) {
    const size_t run = 1 + rng.below(24);
    const uint32_t kind = rng.below(3);
    for (size_t j = 0; j < run && i < dst0.size(); ++j, ++i) {
      dst0[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
      src0[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
      if (kind < 2) dst0[i].A = kind == 0 ? 255 : 0;
    }
  }
  // 64-byte aligned, so that start k is the k-th pixel of a cache line.
  struct alignas(64) Line {
    sBGRA px[16];
  };
  std::vector<Line> packedLines(dst0.size() / 16 + 1), scalarLines(packedLines.size());
  sBGRA* const packed = packedLines[0].px;
  sBGRA* const scalar = scalarLines[0].px;
  for (const auto& [isa, finder] : instructionSets())
    for (const RowKernel& k : kRowKernels) {
      const zv::fptrBlendRow row = finder(k.kernel);
      if (!row) continue;
      for (size_t start = 0; start < kMargin; ++start)
        for (const size_t n : lengths)
          for (const uint8_t opacity : {uint8_t{255}, uint8_t{150}}) {
            std::copy(dst0.begin(), dst0.end(), packed);
            std::copy(dst0.begin(), dst0.end(), scalar);
            row(packed + start, src0.data() + start, n, opacity);
            zv::blendRowScalar(k.kernel, scalar + start, src0.data() + start, n, opacity);
            ASSERT_TRUE(std::equal(packed, packed + dst0.size(), scalar))
                << isa << " " << k.name << " start " << start << " n=" << n << " opacity " << int(opacity);
          }
    }
}

// A row may change the processor's rounding for its own arithmetic; every row hands the
// caller's rounding mode back as it found it, whichever of the four that was, with
// translucent groups, shortcut groups and a tail in the row, and the separable rows give
// the scalar loop's bytes under each.
TEST(BlendRows, RowsLeaveTheCallersRoundingModeAsTheyFoundIt) {
  zvtest::TestRng rng(13);
  std::vector<sBGRA> dst(37), src(37);
  for (size_t i = 0; i < dst.size(); ++i) {
    dst[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
    src[i] = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
  }
  for (size_t i = 8; i < 16; ++i) src[i].A = 0;
  for (size_t i = 16; i < 24; ++i) dst[i].A = 255;
  const unsigned saved = _mm_getcsr();
  for (const auto& [isa, finder] : instructionSets())
    for (const RowKernel& k : kRowKernels) {
      const zv::fptrBlendRow row = finder(k.kernel);
      if (!row) continue;
      for (const unsigned mode : {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO})
        for (const uint8_t opacity : {uint8_t{255}, uint8_t{90}}) {
          std::vector<sBGRA> out = dst;
          _mm_setcsr((saved & ~_MM_ROUND_MASK) | mode);
          row(out.data(), src.data(), out.size(), opacity);
          const unsigned after = _mm_getcsr() & _MM_ROUND_MASK;
          _mm_setcsr(saved);
          ASSERT_EQ(after, mode) << isa << " " << k.name << " opacity " << int(opacity);
          // The separable rows' bytes do not depend on the mode either, whether a row sets
          // its own rounding or names it in its instructions. (The non-separable rows round
          // their conversions in the caller's mode.)
          if (!k.separable) continue;
          std::vector<sBGRA> scalar = dst;
          zv::blendRowScalar(k.kernel, scalar.data(), src.data(), scalar.size(), opacity);
          EXPECT_TRUE(out == scalar) << isa << " " << k.name << " opacity " << int(opacity) << " mode " << mode;
        }
    }
}

}  // namespace

}  // namespace zvt_pixels_blend_rows_test
