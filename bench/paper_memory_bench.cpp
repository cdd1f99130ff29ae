// Resident memory of a new large paper and of further empty layers: not a timing
// benchmark, a program that prints what the document costs before anything is drawn.
// ZV_EAGER_FILL=1 writes every whole fill at once, as before fills were left to first touch.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "pixels/PixelMemory.h"

using namespace zv;

namespace {

long statusKiB(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(f, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return -1;
}
long residentKiB() { return statusKiB("VmRSS"); }

// The process's mappings: the system refuses new ones past vm.max_map_count (65530).
long mappingCount() {
  std::ifstream f("/proc/self/maps");
  std::string line;
  long n = 0;
  while (std::getline(f, line)) ++n;
  return n;
}

struct Host : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int32_t side = argc > 1 ? std::atoi(argv[1]) : 10000;
  const long base = residentKiB();
  TStroke pen;
  Host host;
  host.pen = &pen;
  auto paper = std::make_unique<TPaper>(&host, 64, 64);
  if (paper->eventEditCreate("memory", paper->FlowImage(), side, side, 72, false, false) != 0) {
    std::fprintf(stderr, "could not make the paper\n");
    return 1;
  }
  const long afterNew = residentKiB();
  std::printf("%s fills\n", pixmem::eagerFill() ? "eager" : "lazy");
  std::printf("new %d x %d paper: %.1f MB resident (one flat 32-bit layer: %.1f MB)\n", side, side,
              (afterNew - base) / 1024.0, double(side) * side * 4 / 1048576.0);
  // Pages read but never written are shared views of one page of their value: resident
  // in the count above, yet one page of memory for the whole machine.
  std::printf("  of which private (written) %.1f MB, shared views %.1f MB\n", statusKiB("RssAnon") / 1024.0,
              (statusKiB("RssFile") + statusKiB("RssShmem")) / 1024.0);
  for (int i = 0; i < 3; ++i) {
    const long before = residentKiB(), anonBefore = statusKiB("RssAnon");
    paper->eventLayerAdd(paper->FlowImage(), LM_STD, true);
    std::printf("empty layer %d: %.2f MB (private %.2f MB)\n", i + 1, (residentKiB() - before) / 1024.0,
                (statusKiB("RssAnon") - anonBefore) / 1024.0);
  }
  std::printf("mappings: %ld\n", mappingCount());
  // With "session": a long session's worth of layer switches and strokes, then a second
  // paper, and the mappings again (views and their splits must not pile up).
  if (argc > 2 && std::strcmp(argv[2], "session") == 0) {
    if (!paper->startPaintMode()) return 1;
    pen.SetDrawLayer(paper->ActiveLayer());
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 500; ++i) {
      paper->EventLayerActive(paper->FlowImage(), int32_t(next() % uint32_t(paper->getLayerCount())), emLayerImage);
      pen.SetDrawLayer(paper->ActiveLayer());
      if (i % 100 == 0) std::printf("  switch %d: %ld mappings\n", i, mappingCount());
      if (i % 10 != 0) continue;
      TBrushParam b;
      b.Init();
      b.mode = 1;
      b.diameter = 40;
      b.opacity = 100;
      b.hardness = 1;
      b.color = sBGRA::fromU32(next() | 0xFF000000u);
      paper->SetBrushParam(b);
      for (int k = 0; k < 8; ++k) {
        TStrokePacket pk{uint8_t(k == 0 ? siBeginStroke : k == 7 ? siEndStroke : siStroking),
                         float(next() % uint32_t(side)), float(next() % uint32_t(side)), 0.8f, 0};
        if (k == 0)
          paper->eventStrokeBegin6(&pen, &pk, true);
        else
          paper->eventStrokeAdd6(&pen, &pk, true);
      }
      const sRect r = paper->LastUpdateRect();
      const sBox box{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
      paper->UpdateMergedImages(&box);
    }
    std::printf("after 500 layer switches and 50 strokes: %ld mappings, %.1f MB resident\n", mappingCount(),
                residentKiB() / 1024.0);
    auto second = std::make_unique<TPaper>(&host, 64, 64);
    if (second->eventEditCreate("second", second->FlowImage(), side, side, 72, false, false) != 0) return 1;
    std::printf("with a second paper: %ld mappings\n", mappingCount());
  }
  return 0;
}
