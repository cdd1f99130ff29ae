// Decoding a 4000 x 3000 picture, PNG and JPEG, photo and flat art: our readers
// (straight into a 32-bit picture) against libpng and libjpeg-turbo decoding the same
// bytes into a 32-bit blue-green-red-alpha buffer of their own, in the same process.
// The second argument is the memory both sides decode into (peerMemory.h): 0 fresh pages
// every decode, as the first picture a program opens gets; 1 the memory of the previous
// decode reused (ours keeps its picture mappings for that and writes over one it reuses,
// as the peer keeps its buffer and writes over it). What still differs: our picture goes
// through our own allocator, which clears the part of its last page past the picture. The last
// column is the older route through a bitmap and a conversion, for reference (counter
// bitmap_ms). Process CPU time, interleaved, the median iteration of each; ratio = the
// library's time / ours (1.0 = as fast).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "files/ImageFiles.h"
#include "pairRatios.h"
#include "peerMemory.h"

namespace {

using namespace zv;

constexpr int kW = 4000, kH = 3000;

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A photograph stand-in: smooth light over the frame, texture, and sensor noise.
void paintPhoto(TMTC& img) {
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.seek(0, y));
    for (int x = 0; x < kW; ++x) {
      const uint64_t n = mix(uint64_t(y) * kW + x);
      const int tex = int((x * 7 + y * 3) % 64) - 32;
      const int r = std::clamp(x * 255 / kW + tex / 2 + int(n & 15) - 8, 0, 255);
      const int g = std::clamp(y * 255 / kH + tex / 3 + int(n >> 4 & 15) - 8, 0, 255);
      const int b = std::clamp((x + y) * 255 / (kW + kH) + int(n >> 8 & 15) - 8, 0, 255);
      row[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
  }
}

// Flat art: large areas of few colours with hard outlines.
void paintFlat(TMTC& img) {
  static const uint32_t pal[6] = {0xFFFFFFFF, 0xFF202020, 0xFFE04030, 0xFF3070D0, 0xFFF0C040, 0xFF60B060};
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.seek(0, y));
    for (int x = 0; x < kW; ++x) {
      const int cx = x / 250, cy = y / 200;
      const bool outline = x % 250 < 3 || y % 200 < 3;
      const int dx = x % 250 - 125, dy = y % 200 - 100;
      const bool disc = dx * dx + dy * dy < 70 * 70;
      row[x] = outline ? pal[1] : disc ? pal[2 + (cx + cy) % 4] : pal[0];
    }
  }
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ---- the libraries alone --------------------------------------------------------

struct PngIn {
  const uint8_t* d;
  size_t n, pos;
};
void pngIn(png_structp p, png_bytep out, png_size_t n) {
  auto* s = static_cast<PngIn*>(png_get_io_ptr(p));
  if (n > s->n - s->pos) png_error(p, "short");
  std::copy_n(s->d + s->pos, n, out);
  s->pos += n;
}

bool libpngDecode(const std::vector<uint8_t>& f, zvbench::PeerBuffer& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  uint8_t* buf = nullptr;
  png_bytep* rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    out.give();
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngIn in{f.data(), f.size(), 0};
  png_set_read_fn(png, &in, pngIn);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  buf = out.take(size_t(w) * h * 4, false);
  if (!buf) png_error(png, "no memory");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = buf + size_t(y) * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  volatile uint8_t sink = buf[size_t(w) * h * 4 - 1];
  (void)sink;
  out.give();
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool libjpegDecode(const std::vector<uint8_t>& f, zvbench::PeerBuffer& out) {
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, f.data(), static_cast<unsigned long>(f.size()));
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  const size_t stride = size_t(c.output_width) * 4;
  uint8_t* buf = out.take(stride * c.output_height, false);
  if (!buf) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = buf + stride * c.output_scanline;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  volatile uint8_t sink = buf[stride * c.output_height - 1];
  (void)sink;
  out.give();
  jpeg_destroy_decompress(&c);
  return true;
}

bool ourPng(const std::vector<uint8_t>& f) {
  TMTC img;
  return DecodePNGImage(f.data(), f.size(), img) == IMG_OK;
}
bool ourJpeg(const std::vector<uint8_t>& f) {
  TMTC img;
  return DecodeJPEGImage(f.data(), f.size(), img) == IMG_OK;
}

// The route through a 24/32-bit bitmap and a conversion, which opening took before.
bool bitmapPng(const std::vector<uint8_t>& f) {
  SDib dib;
  return DecodePNG(f.data(), f.size(), dib) == IMG_OK && DibToImage(dib) != nullptr;
}
bool bitmapJpeg(const std::vector<uint8_t>& f) {
  SDib dib;
  return DecodeJPEG(f.data(), f.size(), dib) == IMG_OK && DibToImage(dib) != nullptr;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Case {
  std::vector<uint8_t> file;
  bool (*peer)(const std::vector<uint8_t>&, zvbench::PeerBuffer&);
  bool (*ours)(const std::vector<uint8_t>&);
  bool (*bitmap)(const std::vector<uint8_t>&);
  const char* peerName;
};

// 0: PNG photo, 1: JPEG photo, 2: PNG flat art, 3: JPEG flat art; made on first use.
const Case* decodeCase(int i) {
  static const std::vector<Case> cases = [] {
    std::vector<Case> c;
    for (int flat = 0; flat < 2; ++flat) {
      TMTC img(kW, kH);
      flat ? paintFlat(img) : paintPhoto(img);
      std::vector<uint8_t> png, jpg;
      if (EncodePNG(ImageToDib32(img, 72), false, 6, png) != IMG_OK ||
          EncodeJPEG(ImageToDib24(img, 72), SJpegOptions{0, 0, 0, 90}, jpg) != IMG_OK)
        return std::vector<Case>{};
      c.push_back({std::move(png), libpngDecode, ourPng, bitmapPng, "libpng"});
      c.push_back({std::move(jpg), libjpegDecode, ourJpeg, bitmapJpeg, "libjpeg"});
    }
    return c;
  }();
  return size_t(i) < cases.size() ? &cases[size_t(i)] : nullptr;
}

// Each iteration decodes the file with the library, with ours and by the bitmap route,
// one after the other; argument 0 the memory mode.
void BM_pair_decode(benchmark::State& state, int which) {
  const auto mode = zvbench::Memory(state.range(0));
  zvbench::PeerBuffer out(mode);
  const Case* c = decodeCase(which);
  if (!c) {
    state.SkipWithError("cannot make the pictures");
    return;
  }
  std::vector<double> peer, ours, bitmap;
  for (auto _ : state) {
    double t = cpuSeconds();
    const bool a = c->peer(c->file, out);
    peer.push_back(cpuSeconds() - t);
    zvbench::prepareOurs(mode);
    t = cpuSeconds();
    const bool b = c->ours(c->file);
    ours.push_back(cpuSeconds() - t);
    zvbench::prepareOurs(mode);
    t = cpuSeconds();
    const bool d = c->bitmap(c->file);
    bitmap.push_back(cpuSeconds() - t);
    if (!a || !b || !d) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  const double p = median(peer) * 1e3, o = median(ours) * 1e3;
  state.counters["ours_ms"] = o;
  state.counters["peer_ms"] = p;
  state.counters["ratio"] = o > 0 ? p / o : 0.0;
  state.counters["bitmap_ms"] = median(bitmap) * 1e3;
  state.counters["file_KB"] = double(c->file.size() / 1024);
  state.SetLabel(std::string(c->peerName) + " " + zvbench::memoryName(mode));
}

#define DECODE(NAME, I) \
  BENCHMARK_CAPTURE(BM_pair_decode, NAME, I)->Unit(benchmark::kMillisecond)->Iterations(7)->Arg(0)->Arg(1)
DECODE(png_photo, 0);
DECODE(jpeg_photo, 1);
DECODE(png_flat_art, 2);
DECODE(jpeg_flat_art, 3);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
