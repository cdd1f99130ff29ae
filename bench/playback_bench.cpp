// Playback speed: the 30-second pen recording painted live on a 1024 x 1024 document
// with the default sixth-generation brush at diameter 32, recorded and saved, then
// played back unpaced into a fresh document. BM_PaintDirect paints the same samples
// through the same document calls (and the same per-sample merges) without a player;
// the two times side by side give the player's own cost, and `realtime_x` how many
// times faster than the painter the recording replays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 1024;

struct Sample {
  float t, x, y, p;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> v = [] {
    std::vector<Sample> out;
    FILE* f = std::fopen(ZV_CORPUS_DIR "/pen/painting30sec.dat", "r");
    if (!f) return out;
    double t, x, y, p;
    while (std::fscanf(f, "%lf %lf %lf %lf", &t, &x, &y, &p) == 4)
      out.push_back({float(t), float(x), float(y), float(p)});
    std::fclose(f);
    return out;
  }();
  return v;
}

struct PenHost : IPaperHost {
  TStroke pen;
  TStroke* mainStroke() const override { return const_cast<TStroke*>(&pen); }
};

void newDocument(TPaper& paper, PenHost& host) {
  paper.eventEditCreate("bench", paper.FlowImage(), kSide, kSide, kSide, kSide, 72, false, false);
  TBrushParam b;
  b.Init();
  b.diameter = 32;
  paper.SetBrushParam(b);
  host.pen.BindDocument(&paper);
  host.pen.SetDrawLayer(paper.ActiveLayer());
  host.pen.SetDrawColor(b.color.u32() & 0xFFFFFFu);
}

// The pen on the paper from a sample of pressure to the next sample without; every
// sample's part is merged and shown as the window does after each one.
void paint(TPaper& paper, TStroke& pen, bool undo) {
  bool down = false;
  for (const Sample& s : samples()) {
    if (!down && s.p <= 0) continue;
    const TStrokePacket pk{uint8_t(!down      ? siBeginStroke
                                   : s.p == 0 ? siEndStroke
                                              : siStroking),
                           s.x, s.y, s.p, 0};
    if (!down) {
      paper.eventStrokeBegin6(&pen, &pk, undo);
      down = true;
    } else {
      paper.eventStrokeAdd6(&pen, &pk, undo);
    }
    sBox box;
    paper.getLastUpdateBox(&pen, box);
    if (box.w > 0 && box.h > 0) paper.UpdateMergedImages(&box);
    if (s.p == 0) {
      sBox end;
      paper.eventStrokeEnd6(&pen, end, undo);
      if (end.w > 0 && end.h > 0) paper.UpdateMergedImages(&end);
      down = false;
    }
  }
  if (down) {
    sBox end;
    paper.eventStrokeEnd6(&pen, end, undo);
  }
}

struct EventDoc : IEventDocument {
  TPaper& paper;
  explicit EventDoc(TPaper& p) : paper(p) {}
  CEventRecorder* recorder() override { return paper.__getEventMngr(); }
  CEventMngr* player() override { return nullptr; }
  int32_t paperWidth() const override { return paper.PaperSize().x; }
  int32_t paperHeight() const override { return paper.PaperSize().y; }
  void disposeRedo() override { paper.disposeRedo(); }
  TStatus writeThumbnail(TStream&, bool) override { return ST_OK; }
};

// The recording, painted live once and saved.
const std::string& recordingPath() {
  static const std::string path = [] {
    std::string p = "/tmp/zv_playback_bench_" + std::to_string(::getpid()) + ".ze6";
    PenHost host;
    TPaper paper(&host, 64, 64);
    newDocument(paper, host);
    paint(paper, host.pen, true);
    EventDoc doc(paper);
    if (!SaveEventFile(p, doc, false)) p.clear();
    return p;
  }();
  return path;
}

double duration() {
  return samples().empty() ? 0 : double(samples().back().t - samples().front().t);
}

void BM_PaintDirect(benchmark::State& state) {
  if (samples().empty()) return state.SkipWithError("painting30sec.dat missing");
  double secs = 0;
  for (auto _ : state) {
    PenHost host;
    TPaper paper(&host, 64, 64);
    newDocument(paper, host);
    const auto t0 = std::chrono::steady_clock::now();
    paint(paper, host.pen, false);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    secs += t;
  }
  state.counters["realtime_x"] = duration() * double(state.iterations()) / secs;
}

void BM_PlaybackUnpaced(benchmark::State& state) {
  if (samples().empty() || recordingPath().empty()) return state.SkipWithError("no recording");
  double secs = 0;
  for (auto _ : state) {
    TPaper paper(&headlessPaperHost(), 64, 64);
    if (StartEventPlaying(paper, recordingPath()) != ersOK) return state.SkipWithError("does not start");
    CEventPlayer* pl = paperEventPlayer(paper);
    const auto t0 = std::chrono::steady_clock::now();
    uint8_t r = epsContinue;
    while (r == epsContinue) r = pl->playEventSingle();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    secs += t;
    if (r != epsEnd) return state.SkipWithError(pl->faultText().c_str());
  }
  state.counters["realtime_x"] = duration() * double(state.iterations()) / secs;
}

// Only the painting and the playing are timed: not the documents' creation and teardown.
BENCHMARK(BM_PaintDirect)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_PlaybackUnpaced)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!recordingPath().empty()) std::remove(recordingPath().c_str());
  return 0;
}
