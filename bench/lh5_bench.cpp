// LH5 against zlib at level 1 on 16 MB of layer-like pixels: a painted 2048 x 2048
// BGRA image with smooth gradients, soft round dabs, transparent areas and some noise.
// Reports MB/s (bytes_per_second, of uncompressed data) and the compressed size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pixels/lh5.h"

namespace {

constexpr int kSide = 2048;

// Fixed-seed 64-bit generator: every run gets the same picture, so sizes and speeds can be
// compared. Adding or reordering draws changes all that follow.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result is at
  // least 0 and below 1.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// A layer as a painter leaves it: a gradient wash over the upper part with a faint
// paper noise, a transparent lower part, and soft round dabs scattered over both.
const std::vector<uint8_t>& layerPixels() {
  // Built on the first call and shared by all the benchmarks, which fetch it before their timed
  // loops.
  static const std::vector<uint8_t> img = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kSide) * kSide * 4, 0);
    Rng rng{2026};
    // Integer arithmetic: 2048 * 11 / 20 washes rows 0 to 1125. The rows below stay zero, which is
    // fully transparent.
    for (int y = 0; y < kSide * 11 / 20; y++) {
      for (int x = 0; x < kSide; x++) {
        if ((x / 256 + y / 256) % 5 == 4) continue;  // windows left transparent
        uint8_t* q = &p[(static_cast<size_t>(y) * kSide + x) * 4];
        // Noise of -2 to 2, the same for all three colours of a pixel, starts below row 512; above
        // it the gradient is perfectly smooth.
        const int noise = (y > kSide / 4) ? static_cast<int>(rng.next() % 5) - 2 : 0;
        q[0] = static_cast<uint8_t>(std::clamp(60 + x * 120 / kSide + noise, 0, 255));
        q[1] = static_cast<uint8_t>(std::clamp(90 + y * 100 / kSide + noise, 0, 255));
        q[2] = static_cast<uint8_t>(std::clamp(200 - (x + y) * 80 / (2 * kSide) + noise, 0, 255));
        q[3] = 255;
      }
    }
    for (int d = 0; d < 400; d++) {
      const double cx = rng.unit() * kSide, cy = rng.unit() * kSide;
      const double r = 8 + rng.unit() * 70;
      const uint8_t col[3] = {static_cast<uint8_t>(rng.next()), static_cast<uint8_t>(rng.next()),
                              static_cast<uint8_t>(rng.next())};
      // The dab's bounding box is cut to the image, since a centre near an edge reaches outside
      // it.
      const int x0 = std::max(0, static_cast<int>(cx - r)),
                x1 = std::min(kSide - 1, static_cast<int>(cx + r));
      const int y0 = std::max(0, static_cast<int>(cy - r)),
                y1 = std::min(kSide - 1, static_cast<int>(cy + r));
      for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
          const double t = std::hypot(x - cx, y - cy) / r;
          if (t >= 1) continue;
          // Coverage (1 - t²)² is 255 at the centre and 0 at the rim; halfway out, t = 0.5, it is
          // 143.
          const int a = static_cast<int>(255 * (1 - t * t) * (1 - t * t));  // soft fall-off
          uint8_t* q = &p[(static_cast<size_t>(y) * kSide + x) * 4];
          for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>((col[c] * a + q[c] * (255 - a)) / 255);
          // Alpha accumulates as in source-over: a = 143 gives 143 on a transparent pixel and 143
          // + 112 = 255 on an opaque one, so it cannot overflow the byte.
          q[3] = static_cast<uint8_t>(a + q[3] * (255 - a) / 255);
        }
      }
    }
    return p;
  }();
  return img;
}

const std::vector<uint8_t>& lh5Stream() {
  static const std::vector<uint8_t> s = [] {
    const auto& img = layerPixels();
    std::vector<uint8_t> out(1 << 20);
    zv::TLh5Encoder enc;
    const int64_t n = enc.encode(img.data(), img.size(), out);
    // A negative count means failure. Otherwise it is the stream's length, to which the buffer is
    // cut so that the decoder gets only the stream.
    if (n < 0) std::abort();
    out.resize(static_cast<size_t>(n));
    return out;
  }();
  return s;
}

const std::vector<uint8_t>& zlibStream() {
  static const std::vector<uint8_t> s = [] {
    const auto& img = layerPixels();
    // n goes in as the buffer's capacity, zlib's worst case for this input, and comes back as the
    // length written.
    uLongf n = compressBound(img.size());
    std::vector<uint8_t> out(n);
    if (compress2(out.data(), &n, img.data(), img.size(), 1) != Z_OK) std::abort();
    out.resize(n);
    return out;
  }();
  return s;
}

// Throughput counts the uncompressed 16,777,216 bytes per iteration for both directions, so
// encoding and decoding rates compare directly. A 4 MiB stream would show a ratio of 25 percent.
void report(benchmark::State& state, size_t compressed) {
  const auto& img = layerPixels();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(img.size()));
  state.counters["compressed_bytes"] = static_cast<double>(compressed);
  state.counters["ratio_pct"] = 100.0 * static_cast<double>(compressed) / static_cast<double>(img.size());
}

void BM_Lh5Encode(benchmark::State& state) {
  const auto& img = layerPixels();
  std::vector<uint8_t> out(1 << 20);
  // Encoder and buffer live outside the loop, so constructing them is not timed.
  zv::TLh5Encoder enc;
  int64_t n = 0;
  for (auto _ : state) {
    n = enc.encode(img.data(), img.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, static_cast<size_t>(n));
}

void BM_Lh5Decode(benchmark::State& state) {
  const auto& img = layerPixels();
  const auto& s = lh5Stream();
  std::vector<uint8_t> out(img.size());
  zv::TLh5Decoder dec;
  for (auto _ : state) {
    if (dec.decode(s.data(), s.size(), out.data(), out.size()) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Compared once, after the loop, so the check costs no measured time; it sees the output of the
  // last pass.
  if (out != img) state.SkipWithError("round trip differs");
  report(state, s.size());
}

void BM_ZlibLevel1Compress(benchmark::State& state) {
  const auto& img = layerPixels();
  std::vector<uint8_t> out(compressBound(img.size()));
  uLongf n = 0;
  for (auto _ : state) {
    // Must be reset on every pass: compress2 overwrites n with the compressed length, which the
    // next call would otherwise take as its capacity.
    n = out.size();
    compress2(out.data(), &n, img.data(), img.size(), 1);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, n);
}

void BM_ZlibLevel1Decompress(benchmark::State& state) {
  const auto& img = layerPixels();
  const auto& s = zlibStream();
  std::vector<uint8_t> out(img.size());
  for (auto _ : state) {
    // Also in and out: capacity before the call, decoded length after it.
    uLongf n = out.size();
    if (uncompress(out.data(), &n, s.data(), s.size()) != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, s.size());
}

BENCHMARK(BM_Lh5Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1Decompress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
