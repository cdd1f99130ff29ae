// zvtool replay IN.ze6 OUT.bmp [--steps N] [--paced] [--stats] [--record OUT.ze6]
// Plays a recording into a new document and writes merged level 0 as a BMP, then prints
// the layer list, the rulers (as the doc script's `ruler-list`) and the document's
// fingerprint ("hash H", "content C" and "rulers R", as the doc script's `hash`).
//   --paced   strokes replay one point per step (as with a window's event wait)
//   --steps N paced, and stops after N steps (the data is cut behind the events played)
//   --stats   prints the steps and every played operation's event code with its count
//   --record  after the end, recording goes on behind the played events: saves that
// Exit status: 0 when the recording played to its end (or N steps), the start result
// (1..7) when it did not start, 3 when a step failed (the reason goes to stderr), 64
// for a bad command line, or the status of the write that failed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../document/paperEventDoc.h"
#include "../../document/paperHash.h"
#include "Registry.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "files/FileText.h"
#include "pixels/TrueCnvsBmp.h"
#include "playback/paperPlayback.h"

namespace {

using namespace zv;

const char* kUsage = "IN.ze6 OUT.bmp [--steps N] [--paced] [--stats] [--record OUT.ze6]";

struct PacedWindow : IPlaybackWindow {
  int32_t eventWait() const override { return 1; }
  uint32_t clockMs() const override { return ++tick; }  // every step is due
  mutable uint32_t tick = 0;
};

int run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zvtool replay %s\n", kUsage);
    return zvtool::kUsageError;
  }
  const std::string in = argv[1], out = argv[2];
  long maxSteps = -1;
  bool paced = false, stats = false;
  std::string record;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--steps" && i + 1 < argc) {
      char* end = nullptr;
      maxSteps = std::strtol(argv[++i], &end, 10);
      if (*end || maxSteps < 1) return std::fprintf(stderr, "bad step count\n"), zvtool::kUsageError;
      paced = true;
    } else if (a == "--paced") {
      paced = true;
    } else if (a == "--stats") {
      stats = true;
    } else if (a == "--record" && i + 1 < argc) {
      record = argv[++i];
    } else {
      std::fprintf(stderr, "usage: zvtool replay %s\n", kUsage);
      return zvtool::kUsageError;
    }
  }

  TPaper paper(&headlessPaperHost(), 64, 64);
  const int32_t st = StartEventPlaying(paper, in);
  if (st != ersOK) {
    std::fprintf(stderr, "start %d: %s\n", st, GetEventLoadErrorText(st));
    CEventPlayer* pl = paperEventPlayer(paper);
    if (pl && !pl->faultText().empty()) std::fprintf(stderr, "%s\n", pl->faultText().c_str());
    return st;
  }
  PacedWindow pacedWindow;
  TPlaybackDriver driver(paper,
                         paced ? static_cast<IPlaybackWindow&>(pacedWindow) : headlessPlaybackWindow());
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) {
    if (maxSteps >= 0 && long(driver.steps()) >= maxSteps) break;
    r = driver.step();
  }
  CEventPlayer* pl = paperEventPlayer(paper);
  if (r == epsError) {
    std::fprintf(stderr, "step %u: %s\n", driver.steps(), pl->faultText().c_str());
  }
  if (stats) {
    std::printf("steps %u events %u of %u\n", driver.steps(), pl->PlayEventCount(), pl->EventCount());
    for (int c = 0; c < ecCount; ++c)
      if (driver.counts()[size_t(c)])
        std::printf("  %s %u\n", GetStatCodeIdent(TStatCode(c)), driver.counts()[size_t(c)]);
  }
  const bool goesOn = EndEventPlaying(paper);
  paper.UpdateMergedImages(nullptr);
  for (int32_t i = paper.getLayerCount() - 1; i >= 0; --i) {
    CLayerData* l = paper.getLayerData(i);
    std::printf("  %c[%d] \"%s\" type %d %s opacity %d mode %d\n", i == paper.ActiveLayer() ? '*' : ' ', i,
                l->title.c_str(), int(l->layerType()), l->Visible() ? "shown" : "hidden", int(l->Opacity()),
                int(l->GetMode()));
  }
  // The rulers as the doc script's ruler-list prints them.
  for (int32_t i = 0; i < paper.getRulerCount(); ++i) {
    const TRulerData* rd = paper.getRulerData(i);
    std::printf("ruler %d kind %d dens %d visible %d%s \"%s\"\n", i, int(rd->rulerType()), int(rd->dens()),
                int(rd->visible()), i == paper.getActiveRulerIndex() ? " active" : "",
                fileUtf16ToUtf8(rd->title()).c_str());
  }
  std::printf("hash %016llx\ncontent %016llx\n",
              static_cast<unsigned long long>(zvtest::hashDoc(paper, true, true)),
              static_cast<unsigned long long>(zvtest::hashDoc(paper, false, true)));
  std::printf("rulers %016llx\n", static_cast<unsigned long long>(zvtest::hashRulers(paper)));
  TTC* merged = paper.GetMergedImage(0);
  if (!merged) return ST_OUT_OF_MEMORY;
  if (TStatus ws = saveBitmap32Status(*merged, out, 72)) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", out.c_str(), ws);
    return ws;
  }
  if (!record.empty()) {
    zvtest::PaperEventDoc doc(paper);
    if (!goesOn || !SaveEventFile(record, doc, false)) {
      std::fprintf(stderr, "cannot write %s\n", record.c_str());
      return ST_WRITE_FAILED;
    }
  }
  return r == epsError ? int(epsError) : 0;
}

}  // namespace

ZVTOOL_COMMAND(replay, "replay", kUsage, run);
