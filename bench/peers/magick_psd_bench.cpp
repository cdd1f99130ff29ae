// Saving a layered PSD, side by side with ImageMagick writing the same layers: 10 painted
// layers of 4000 x 3000 (each a smooth wash with soft noise over a band of its own, the
// rest transparent) and the merged picture, PackBits (RLE) on both sides.
//
// ImageMagick gets the same pictures already in its own image list (the merged picture
// first, opaque, then every layer at its offset), so only its write is timed, as only our
// save is. Our save goes through a temporary file that reaches the disk (fsync) before it
// replaces the old one; the peer's file is fsynced too, so both sides pay for the same
// bytes on the disk. ImageMagick is held to one thread; our writer uses one.
// Debian's ImageMagick policy caps its pixel cache at 256 MiB of memory and 512 MiB of
// mappings, so that 130 MB pictures would go through a cache on disk: the peer reads a
// policy of its own (MAGICK_CONFIGURE_PATH, set before it starts) that raises those
// limits beyond the pictures, as ours holds its layers in memory. The limits it ran with
// are reported (peer_memory_MB, peer_map_MB). What still differs: ImageMagick holds each
// picture whole and plain, ours in blocks (uniform ones not stored).
// BM_pair_psd_save runs both in every iteration and reports the process CPU time of each
// (ours_ms, peer_ms, ratio) and their wall time (ours_wall_ms, peer_wall_ms).
#include <fcntl.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "docfile/PsdDocument.h"
#include "document/Paper.h"
#include "pairRatios.h"

namespace {

using namespace zv;

constexpr int kW = 4000, kH = 3000, kLayers = 10;

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A painted layer: a smooth wash over a band whose place differs per layer, soft noise in
// it, the rest transparent.
void paintFlat(TMTC& img, int layer) {
  const int y0 = (layer * kH / kLayers) % (kH / 2), y1 = y0 + kH / 2;
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.seek(0, y));
    for (int x = 0; x < kW; ++x) {
      if (y < y0 || y >= y1) {
        row[x] = 0x00FFFFFF;
        continue;
      }
      const uint32_t n = uint32_t(mix(uint64_t(y) * kW + x + layer) & 3);
      const uint32_t b = (x * 200 / kW + n) & 255, g = (y * 180 / kH + n) & 255, r = (layer * 25 + n) & 255;
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
}

// A policy that raises the resource limits, in a folder of its own; the folder's path.
std::string raisedPolicy() {
  char dir[] = "/tmp/zv_magick_policy_XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string path = std::string(dir) + "/policy.xml";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fputs(
      "<policymap>\n"
      "  <policy domain=\"resource\" name=\"memory\" value=\"16GiB\"/>\n"
      "  <policy domain=\"resource\" name=\"map\" value=\"32GiB\"/>\n"
      "  <policy domain=\"resource\" name=\"area\" value=\"16GP\"/>\n"
      "  <policy domain=\"resource\" name=\"disk\" value=\"64GiB\"/>\n"
      "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
      "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
      "</policymap>\n",
      f);
  std::fclose(f);
  return dir;
}

struct Fixture {
  std::unique_ptr<TPaper> paper;
  MagickWand* wand = nullptr;
  std::string dir = "/tmp", policyDir;
  Fixture() {
    policyDir = raisedPolicy();
    if (!policyDir.empty()) setenv("MAGICK_CONFIGURE_PATH", policyDir.c_str(), 1);
    MagickWandGenesis();
    MagickSetResourceLimit(ThreadResource, 1);
    paper = std::make_unique<TPaper>(nullptr, 64, 64);
    // A transparent canvas: the layers alone make the picture on both sides (a shown
    // canvas colour would go out as one more layer on ours).
    paper->eventEditCreate("bench", paper->FlowImage(), kW, kH, kW, kH, 72, true, true);
    wand = NewMagickWand();
    TMTC flat(kW, kH);
    for (int i = 0; i < kLayers; ++i) {
      if (i > 0) paper->CreateLayer(i, kW, kH, LM_STD, ltRaster, 255, true);
      paintFlat(flat, i);
      paper->bltToLayer(i, flat, 0, 0, 255);
      paper->getLayerData(i)->GetImage(0)->shrinkMemory(false);
    }
    paper->makeMergedImage();
    // The peer's list: the merged picture (no alpha, as ours), then the layers bottom first.
    const TTC* merged = paper->GetMergedImage(0);
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(merged->pixel(x, y));
        uint8_t* o = &rgb[(size_t(y) * kW + size_t(x)) * 3];
        o[0] = p[2], o[1] = p[1], o[2] = p[0];
      }
    MagickConstituteImage(wand, kW, kH, "RGB", CharPixel, rgb.data());
    rgb = {};
    for (int i = 0; i < kLayers; ++i) {
      paintFlat(flat, i);
      // The layer's own rectangle, as our writer stores it.
      const int y0 = (i * kH / kLayers) % (kH / 2);
      MagickConstituteImage(wand, kW, kH / 2, "BGRA", CharPixel, flat.seek(0, y0));
      MagickSetImagePage(wand, kW, kH, 0, ssize_t(y0));
    }
    MagickResetIterator(wand);
    for (bool more = true; more; more = MagickNextImage(wand) == MagickTrue) {
      MagickSetImageCompression(wand, RLECompression);
      MagickSetImageDepth(wand, 8);
    }
    MagickResetIterator(wand);
  }
  ~Fixture() {
    DestroyMagickWand(wand);
    MagickWandTerminus();
    if (!policyDir.empty()) {
      std::remove((policyDir + "/policy.xml").c_str());
      ::rmdir(policyDir.c_str());
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double wallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fileMB(const std::string& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const double mb = double(std::ftell(f)) / 1e6;
  std::fclose(f);
  return mb;
}

bool magickSave(Fixture& f, const std::string& path) {
  MagickResetIterator(f.wand);
  if (MagickWriteImages(f.wand, ("psd:" + path).c_str(), MagickTrue) != MagickTrue) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void BM_pair_psd_save(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string ours = f.dir + "/zv_bench_ours.psd", peer = f.dir + "/zv_bench_magick.psd";
  std::vector<double> o, q, ow, qw;
  for (auto _ : state) {
    const double w0 = wallMs(), t0 = zvbench::processCpuMs();
    const TStatus st = savePSD(ours, *f.paper);
    const double w1 = wallMs(), t1 = zvbench::processCpuMs();
    const bool ok = magickSave(f, peer);
    const double w2 = wallMs(), t2 = zvbench::processCpuMs();
    if (st != PSDW_OK || !ok) {
      state.SkipWithError("a save failed");
      break;
    }
    o.push_back(t1 - t0), q.push_back(t2 - t1), ow.push_back(w1 - w0), qw.push_back(w2 - w1);
  }
  const double mo = zvbench::medianOf(o), mq = zvbench::medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.counters["ours_wall_ms"] = zvbench::medianOf(ow);
  state.counters["peer_wall_ms"] = zvbench::medianOf(qw);
  state.counters["ours_MB"] = fileMB(ours);
  state.counters["peer_MB"] = fileMB(peer);
  state.counters["peer_memory_MB"] = double(MagickGetResourceLimit(MemoryResource)) / 1048576.0;
  state.counters["peer_map_MB"] = double(MagickGetResourceLimit(MapResource)) / 1048576.0;
  state.SetLabel("magick");
  std::remove(ours.c_str());
  std::remove(peer.c_str());
}
BENCHMARK(BM_pair_psd_save)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
