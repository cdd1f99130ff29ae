// Playback per stroke, side by side with libmypaint painting the same strokes and libpng
// writing the result: the 30-second pen painting (30 strokes) painted 1, 4 and 16 times
// over on a 1024 x 1024 paper.
//
// Ours: the recording of that painting (made once, beforehand) played back unpaced into a
// fresh document, as an unattended render does, and the merged picture written as a PNG
// (our writer, level 6). The peer: libmypaint's default brush at radius 16 painting the
// same samples onto a fresh 1024 x 1024 fixed tiled surface, the surface turned into
// 8-bit RGB over white and written by libpng at level 6. Both sides lay the same dabs:
// the recording's brush is set to what libmypaint's default brush does at radius 16 (a
// hard round dab of diameter 32 whatever the pressure, its opacity following the
// pressure, no colour mixing, a dab every half radius along the stroke); the dab counts
// of both sides are reported (ours_dabs, peer_dabs, per stroke). Both sides run in every
// iteration; ours_ms and peer_ms are per stroke. Both sides start from a fresh surface and
// write a new file each time.
//
// Each side is timed on the process's processor clock, every thread of it, not the
// calling thread's alone: libmypaint is built with OpenMP and may hand a surface's tiles
// to threads of its own, whose time a thread clock would leave out. The most threads the
// process held after each side are reported (threads; 1: every side ran on the calling
// thread, as the fixed tiled surface does here, so the two clocks then agree). One thread
// a side is asked of OpenMP as well (omp_set_num_threads(1) before the first side), so a
// libmypaint that does go parallel still does the same work as our one thread.
//
// The last argument is the memory both sides start on: 0 fresh, as a render in a process
// of its own does: before each side's run (untimed) the memory freed before it goes back to the
// system (our page mapper's kept mappings, and the heap's free memory by malloc_trim);
// 1 reused, as two paintings one after the other in one process: our new document takes
// the mappings the previous one gave back, the peer's surface the heap memory the previous
// surface left. ours_faults and peer_faults are each side's page faults per iteration
// (medians): ours still makes some pages new by design when reusing (pictures about to be
// written whole), the peer then makes none.
//
// BM_pair_render is the unattended render of the painting on a 1000 x 1000 paper (tiles
// and blocks end inside the picture there), the whole render timed on both sides: our
// player from the recording to the PNG file, libmypaint from the samples to libpng's file.
// What still differs: our side reads and replays a recording (its events, the undo steps
// and the document's levels and merges), the peer paints from samples in memory.
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <dlfcn.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../tests/document/paperEventDoc.h"
#include "../strokeReplay.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "files/ImageFiles.h"
#include "pairRatios.h"
#include "peerMemory.h"
#include "playback/paperPlayback.h"

namespace {

using namespace zv;

// The threads this process holds now.
int threadCount() {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

constexpr int32_t kSide = 1024;  // the playback pair's paper; the render pair takes its own

struct PenHost : IPaperHost {
  TStroke pen;
  TStroke* mainStroke() const override { return const_cast<TStroke*>(&pen); }
};

// The painting's strokes: from a sample with pressure to the next one without.
int strokesOf(const std::vector<zvbench::Sample>& rec) {
  int n = 0;
  bool down = false;
  for (const auto& s : rec) {
    if (s.p > 0 && !down) ++n;
    down = s.p > 0;
  }
  return n;
}

// The recording's brush: libmypaint's default brush at radius 16 in our terms.
TBrushParam peerLikeBrush() {
  TBrushParam b;
  b.Init();
  b.mode = 1;  // paint
  b.diameter = 32;
  b.hardness = 1.0f;
  b.opacity = 100.0f;
  b.mixColor = 0;
  b.diameterChange = 0;  // the peer's radius does not follow the pressure
  b.opacityChange = 1;   // its opacity does
  b.autoCalcSpace = 0;
  b.space = 0.19f;  // about libmypaint's dab count at its two dabs per radius (see peer_dabs)
  b.color = sBGRA::fromU32(0xFF404040u);
  return b;
}

// The samples of each stroke of the painting: from a sample with pressure to the next
// one without, as the recording below takes them.
template <class Begin, class Add, class End>
void forEachStroke(Begin begin, Add add, End end) {
  bool down = false;
  for (const auto& s : zvbench::recording()) {
    if (!down && s.p <= 0) continue;
    const TStrokePacket pk{uint8_t(!down ? siBeginStroke : s.p == 0 ? siEndStroke : siStroking), s.x, s.y, s.p, 0};
    if (!down) {
      begin(pk);
      down = true;
    } else {
      add(pk);
    }
    if (s.p == 0) {
      end();
      down = false;
    }
  }
  if (down) end();
}

// Our dabs for one pass of the painting with that brush, through the stroke manager alone.
int64_t ourDabs(int32_t side) {
  TMTC img(side, side);
  TChannel alpha(side, side);
  auto* counter = new zvbench::CountingRenderer;
  TStrokeManager m{std::unique_ptr<TDabRenderer>(counter)};
  TBrushParam b = peerLikeBrush();
  m.SetBrushParam(&b);
  m.SetStrokeTarget(&alpha, &img, nullptr, TPoint{0, 0}, false);
  m.SetJitterSeed(12345);
  forEachStroke(
      [&](const TStrokePacket& pk) {
        m.InitStroke(false);
        TStrokePacket q = pk;
        m.AddStrokePacket(&q);
      },
      [&](const TStrokePacket& pk) {
        TStrokePacket q = pk;
        m.AddStrokePacket(&q);
      },
      [] {});
  return counter->dabs;
}

int64_t g_peerDabs = 0;
MyPaintSurfaceDrawDabFunction g_drawDab = nullptr;
int countingDrawDab(MyPaintSurface* self, float x, float y, float radius, float r, float g, float b, float opaque,
                    float hardness, float alpha_eraser, float aspect_ratio, float angle, float lock_alpha,
                    float colorize) {
  ++g_peerDabs;
  return g_drawDab(self, x, y, radius, r, g, b, opaque, hardness, alpha_eraser, aspect_ratio, angle, lock_alpha,
                   colorize);
}

std::string recordingPath(int times, int32_t side) {
  return "/tmp/zv_playback_pair_" + std::to_string(::getpid()) + "_" + std::to_string(times) + "_" +
         std::to_string(side) + ".ze6";
}

// The painting painted `times` times over into a new document, recorded and saved.
std::string makeRecording(int times, int32_t side) {
  const std::string path = recordingPath(times, side);
  PenHost host;
  TPaper paper(&host, 64, 64);
  paper.eventEditCreate("bench", paper.FlowImage(), side, side, side, side, 72, false, false);
  const TBrushParam b = peerLikeBrush();
  paper.SetBrushParam(b);
  host.pen.BindDocument(&paper);
  host.pen.SetDrawLayer(paper.ActiveLayer());
  host.pen.SetDrawColor(b.color.u32() & 0xFFFFFFu);
  for (int k = 0; k < times; ++k)
    forEachStroke([&](const TStrokePacket& pk) { paper.eventStrokeBegin6(&host.pen, &pk, true); },
                  [&](const TStrokePacket& pk) { paper.eventStrokeAdd6(&host.pen, &pk, true); },
                  [&] {
                    sBox end;
                    paper.eventStrokeEnd6(&host.pen, end, true);
                  });
  zvtest::PaperEventDoc doc(paper);
  return SaveEventFile(path, doc, false) ? path : std::string();
}

std::map<std::pair<int, int32_t>, std::string>& recordings() {
  static std::map<std::pair<int, int32_t>, std::string> paths;
  return paths;
}
const std::string& recordingFor(int times, int32_t side) {
  auto& paths = recordings();
  auto it = paths.find({times, side});
  if (it == paths.end()) it = paths.emplace(std::make_pair(times, side), makeRecording(times, side)).first;
  return it->second;
}

bool playOurs(const std::string& rec, const std::string& png) {
  TPaper paper(&headlessPaperHost(), 64, 64);
  if (StartEventPlaying(paper, rec) != ersOK) return false;
  CEventPlayer* pl = paperEventPlayer(paper);
  uint8_t r = epsContinue;
  while (r == epsContinue) r = pl->playEventSingle();
  if (r != epsEnd) return false;
  const TTC* merged = paper.GetMergedImage(0);
  return merged && SavePNGImage(png, *static_cast<const TMTC*>(merged), 72, false) == ST_OK;
}

bool writePeerPng(const std::string& path, MyPaintFixedTiledSurface* surface, int32_t side) {
  // The surface's premultiplied 15-bit RGBA over white, into 8-bit RGB rows.
  std::vector<uint8_t> rgb(size_t(side) * side * 3);
  // The fixed surface is a tiled surface first (its interface is that surface).
  MyPaintTiledSurface* tiled = reinterpret_cast<MyPaintTiledSurface*>(mypaint_fixed_tiled_surface_interface(surface));
  const int tile = MYPAINT_TILE_SIZE;
  const int tiles = (side + tile - 1) / tile;
  for (int ty = 0; ty < tiles; ++ty)
    for (int tx = 0; tx < tiles; ++tx) {
      MyPaintTileRequest req;
      mypaint_tile_request_init(&req, 0, tx, ty, TRUE);
      mypaint_tiled_surface_tile_request_start(tiled, &req);
      for (int y = 0; y < tile && ty * tile + y < side; ++y)
        for (int x = 0; x < tile && tx * tile + x < side; ++x) {
          const uint16_t* p = req.buffer + (size_t(y) * tile + size_t(x)) * 4;
          const uint32_t white = (1u << 15) - p[3];
          uint8_t* o = &rgb[((size_t(ty) * tile + size_t(y)) * side + size_t(tx) * tile + size_t(x)) * 3];
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(((p[c] + white) * 255u + (1u << 14)) >> 15);
        }
      mypaint_tiled_surface_tile_request_end(tiled, &req);
    }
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
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y) png_write_row(png, &rgb[size_t(y) * side * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

bool playPeer(int times, const std::string& png, int32_t side) {
  const auto& rec = zvbench::recording();
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(side, side);
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  g_drawDab = surface->draw_dab;
  surface->draw_dab = countingDrawDab;
  MyPaintBrush* brush = mypaint_brush_new();
  mypaint_brush_from_defaults(brush);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(16.0f));
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1.0f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.25f);
  mypaint_brush_new_stroke(brush);
  float prevT = rec.front().t;
  for (int k = 0; k < times; ++k)
    for (const auto& s : rec) {
      const double dt = s.t > prevT ? double(s.t - prevT) : 0.008;
      mypaint_surface_begin_atomic(surface);
      mypaint_brush_stroke_to(brush, surface, s.x, s.y, s.p, 0.0f, 0.0f, dt);
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(surface, &roi);
      prevT = s.t;
    }
  const bool ok = writePeerPng(png, fixed, side);
  mypaint_brush_unref(brush);
  mypaint_surface_unref(surface);
  return ok;
}

// Both sides in every iteration; per stroke or the whole render.
void runPlayback(benchmark::State& state, int times, int32_t side, bool perStroke, zvbench::Memory mode) {
  if (zvbench::recording().size() < 2) return state.SkipWithError("painting30sec.dat missing");
  const std::string& rec = recordingFor(times, side);
  if (rec.empty()) return state.SkipWithError("no recording");
  const double strokes = double(strokesOf(zvbench::recording()) * times);
  const double per = perStroke ? strokes : 1.0;
  const std::string ours = "/tmp/zv_playback_pair_ours.png", peer = "/tmp/zv_playback_pair_peer.png";
  std::vector<double> o, q, of, qf;
  int threads = threadCount();
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt + u.ru_majflt);
  };
  g_peerDabs = 0;
  const bool fresh = mode == zvbench::Memory::fresh;
  const auto freshMemory = [fresh] {
    if (!fresh) return;
    zvbench::prepareOurs(zvbench::Memory::fresh);
    malloc_trim(0);
  };
  for (auto _ : state) {
    freshMemory();
    const double f0 = faults(), t0 = zvbench::processCpuMs();
    const bool a = playOurs(rec, ours);
    const double t1 = zvbench::processCpuMs(), f1 = faults();
    threads = std::max(threads, threadCount());
    freshMemory();
    const double f2 = faults(), t2 = zvbench::processCpuMs();
    const bool b = playPeer(times, peer, side);
    const double t3 = zvbench::processCpuMs(), f3 = faults();
    threads = std::max(threads, threadCount());
    if (!a || !b) return state.SkipWithError("a side failed");
    o.push_back((t1 - t0) / per), q.push_back((t3 - t2) / per);
    of.push_back(f1 - f0), qf.push_back(f3 - f2);
  }
  state.counters["ours_faults"] = zvbench::medianOf(of);
  state.counters["peer_faults"] = zvbench::medianOf(qf);
  const double mo = zvbench::medianOf(o), mq = zvbench::medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.counters["threads"] = threads;
  const double perStrokeCount = double(strokesOf(zvbench::recording()));
  state.counters["ours_dabs"] = double(ourDabs(side)) / perStrokeCount;
  state.counters["peer_dabs"] = double(g_peerDabs) / double(state.iterations()) / strokes;
  state.SetLabel(std::string("libmypaint+libpng ") + zvbench::memoryName(mode));
  std::remove(ours.c_str());
  std::remove(peer.c_str());
}

void BM_pair_playback(benchmark::State& state) {
  runPlayback(state, int(state.range(0)), kSide, true, zvbench::Memory(state.range(1)));
}
// The first argument is the paper's side.
void BM_pair_render(benchmark::State& state) {
  runPlayback(state, 1, int32_t(state.range(0)), false, zvbench::Memory(state.range(1)));
}

BENCHMARK(BM_pair_playback)->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_pair_render)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // libmypaint's OpenMP runtime comes in with it, not linked here: looked up by name.
  if (auto* setThreads = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
    setThreads(1);
  const int rc = zvbench::runPeerBenchmarks(argc, argv);
  for (const auto& [key, path] : recordings()) std::remove(path.c_str());
  return rc;
}
