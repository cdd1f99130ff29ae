// Saving and opening a 4096 x 4096 document of 10 painted layers, side by side with
// writing and reading the same layers as 10 PNG files through libpng's own calls (not
// our wrapper) at compression levels 1 and 6, in the same run, the two interleaved; the
// counters file_MB and peer_file_MB are what went to disk.
// Also our PNG and JPEG decoding of one 4096 x 4096 picture against PIL's decode of
// the same file (PIL runs in one Python process per run; only its decodes are timed):
// that pair is not interleaved, its two sides run one after the other.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "docfile/DocFile.h"
#include "files/ImageFiles.h"
#include "pairRatios.h"

namespace {

using namespace zv;

constexpr int kSide = 4096, kLayers = 10;

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A painted layer: a smooth wash over a band whose place differs per layer, soft
// noise in it, the rest transparent.
void paintFlat(TMTC& img, int layer) {
  const int y0 = (layer * kSide / kLayers) % (kSide / 2), y1 = y0 + kSide / 2;
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.seek(0, y));
    for (int x = 0; x < kSide; ++x) {
      if (y < y0 || y >= y1) {
        row[x] = 0x00FFFFFF;
        continue;
      }
      const uint32_t n = uint32_t(mix(uint64_t(y) * kSide + x + layer) & 3);
      const uint32_t b = (x * 200 / kSide + n) & 255, g = (y * 180 / kSide + n) & 255,
                     r = (layer * 25 + n) & 255;
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
}

struct Fixture {
  std::unique_ptr<TPaper> paper;
  std::vector<std::unique_ptr<TMTC>> flats;
  std::string dir = "/tmp";
  Fixture() {
    paper = std::make_unique<TPaper>(nullptr, 64, 64);
    paper->eventEditCreate("bench", paper->FlowImage(), kSide, kSide, kSide, kSide, 72, false, true);
    for (int i = 0; i < kLayers; ++i) {
      if (i > 0) paper->CreateLayer(i, kSide, kSide, LM_STD, ltRaster, 255, true);
      auto flat = std::make_unique<TMTC>(kSide, kSide);
      paintFlat(*flat, i);
      paper->bltToLayer(i, *flat, 0, 0, 255);
      paper->getLayerData(i)->GetImage(0)->shrinkMemory(false);
      flats.push_back(std::move(flat));
    }
    paper->makeMergedImage();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double fileMB(const std::string& p) {
  std::ifstream f(p, std::ios::binary | std::ios::ate);
  return double(f.tellg()) / 1e6;
}

// The peer: libpng itself, each layer written from and read into 32-bit BGRA rows.
std::string pngPath(const Fixture& f, int i, int level) {
  return f.dir + "/zv_bench_layer" + std::to_string(i) + "_" + std::to_string(level) + ".png";
}

bool writePng(const std::string& path, const TMTC& img, int level) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < kSide; ++y)
    png_write_row(png, static_cast<png_const_bytep>(const_cast<TMTC&>(img).seek(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

bool readPng(const std::string& path, std::vector<uint32_t>& out) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_read_info(png, info);
  png_set_bgr(png);
  png_set_expand(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  out.resize(size_t(w) * h);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, reinterpret_cast<png_bytep>(out.data() + size_t(y) * w), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return true;
}

// The save and the open, ours and libpng's, interleaved iteration by iteration on the
// thread's processor clock. Ours takes the level argument too, only so that its cases
// pair with the peer's (our document file has its own packing). The open: ours makes a
// new document each time (its blocks from the heap that the previous document gave back);
// the peer reads every layer into a buffer of its own, the ten buffers kept from one open
// to the next. What differs: our file is one document with a thumbnail and the merged
// picture's levels are made on opening; the peer writes and reads ten plain PNG files.
void BM_pair_save(benchmark::State& state) {
  Fixture& f = fixture();
  const int level = int(state.range(0));
  const std::string path = f.dir + "/zv_bench_doc.zvi";
  double mb = 0;
  zvbench::interleave(
      state, "libpng", [&] { return SaveDocumentFileStatus(path, *f.paper, kDocLayers | kDocThumbnail) == ST_OK; },
      [&] {
        mb = 0;
        for (int i = 0; i < kLayers; ++i) {
          if (!writePng(pngPath(f, i, level), *f.flats[size_t(i)], level)) return false;
          mb += fileMB(pngPath(f, i, level));
        }
        return true;
      });
  state.counters["file_MB"] = fileMB(path);
  state.counters["peer_file_MB"] = mb;
}

void BM_pair_open(benchmark::State& state) {
  Fixture& f = fixture();
  const int level = int(state.range(0));
  const std::string path = f.dir + "/zv_bench_doc.zvi";
  SaveDocumentFileStatus(path, *f.paper, kDocLayers | kDocThumbnail);
  for (int i = 0; i < kLayers; ++i) writePng(pngPath(f, i, level), *f.flats[size_t(i)], level);
  std::vector<std::vector<uint32_t>> layers(kLayers);
  zvbench::interleave(
      state, "libpng",
      [&] {
        TPaper p(nullptr, 64, 64);
        return LoadDocumentFile(path, p) == ST_OK;
      },
      [&] {
        for (int i = 0; i < kLayers; ++i)
          if (!readPng(pngPath(f, i, level), layers[size_t(i)])) return false;
        return true;
      });
}

#define FILES(NAME) \
  BENCHMARK(NAME)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3)
FILES(BM_pair_save);
FILES(BM_pair_open);

// ---- one picture: our decoders and PIL's ----

std::string picture(bool jpeg) {
  static bool made = false;
  const std::string png = "/tmp/zv_bench_pic.png", jpg = "/tmp/zv_bench_pic.jpg";
  if (!made) {
    TMTC img(kSide, kSide);
    paintFlat(img, 3);
    img.setAlphaAll(255);
    SavePNGFile(png, ImageToDib32(img, 72), false, 6);
    SaveJPEGFile(jpg, ImageToDib24(img, 72), SJpegOptions{});
    made = true;
  }
  return jpeg ? jpg : png;
}

void BM_ours_decode(benchmark::State& state) {
  const std::string path = picture(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(LoadImageFile(path));
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// One Python process for all of a run's iterations: it starts and loads PIL before the
// first one, then decodes the file as many times as the run has iterations, timing each
// decode on its own thread's CPU clock (ours is on the same clock) and writing the seconds
// down the pipe, a line each. A picture that decodes to RGBA already is not converted:
// PIL's convert to the same mode is a whole copy that the decode does not need.
void BM_pil_decode(benchmark::State& state) {
  const std::string path = picture(state.range(0) != 0);
  const std::string cmd =
      "/usr/bin/python3 -c '"
      "import sys, time\n"
      "from PIL import Image\n"
      "for _ in range(int(sys.argv[2])):\n"
      "    t = time.thread_time()\n"
      "    im = Image.open(sys.argv[1])\n"
      "    im.load()\n"
      "    if im.mode != \"RGBA\":\n"
      "        im.convert(\"RGBA\")\n"
      "    print(time.thread_time() - t, flush=True)\n"
      "' " +
      path + " " + std::to_string(state.max_iterations) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    state.SkipWithError("cannot start Python");
    return;
  }
  for (auto _ : state) {
    double secs = 0;
    if (std::fscanf(p, "%lf", &secs) != 1) {
      state.SkipWithError("no PIL decode (is python3-pil installed?)");
      break;
    }
    state.SetIterationTime(secs);
  }
  pclose(p);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

BENCHMARK(BM_ours_decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_pil_decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
