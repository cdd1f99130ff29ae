// Resident memory of a new large paper and of further empty layers: not a timing
// benchmark, a program that prints what the document costs before anything is drawn.
// ZV_EAGER_FILL=1 writes every whole fill at once, as before fills were left to first touch.
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>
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

// Pages the process has faulted in so far (each a page made or mapped).
long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}
// Starts the peak of resident memory afresh at what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5" << std::endl; }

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

// Resident KiB of each mapping, by its address range and name.
std::map<std::string, std::string> names;
std::map<std::string, long> mappingResident() {
  std::ifstream f("/proc/self/smaps");
  std::map<std::string, long> m;
  std::string line, head;
  while (std::getline(f, line)) {
    if (!line.empty() && std::isxdigit(uint8_t(line[0])) && line.find('-') < 17) {
      head = line.substr(0, line.find('-'));  // mappings that grow keep their start
      names[head] = line;
    } else if (line.compare(0, 4, "Rss:") == 0) {
      m[head] = std::stol(line.substr(4));
    }
  }
  return m;
}

// ZV_PERF_CONTROL=<fifo>: a page-fault profile of the first further layer alone (with
// ZV_PERF_NEW set, of the new paper), under
// perf record -D -1 --control=fifo:<fifo> -e page-faults -g.
void perfControl(const char* what) {
  if (const char* path = std::getenv("ZV_PERF_CONTROL")) {
    std::ofstream(path) << what << std::endl;
  }
}

// ZV_MEMORY_TRACE=1: the mappings whose resident memory grew since before.
void printGrowth(const std::map<std::string, long>& before) {
  if (!std::getenv("ZV_MEMORY_TRACE")) return;
  for (const auto& [head, kib] : mappingResident()) {
    const auto it = before.find(head);
    const long was = it == before.end() ? 0 : it->second;
    if (kib > was) std::printf("    +%ld KiB %s\n", kib - was, names[head].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int32_t side = argc > 1 ? std::atoi(argv[1]) : 10000;
  resetPeak();
  const long base = residentKiB(), faultsAtStart = minorFaults();
  TStroke pen;
  Host host;
  host.pen = &pen;
  auto paper = std::make_unique<TPaper>(&host, 64, 64);
  const bool traceNew = std::getenv("ZV_PERF_NEW") != nullptr;  // profile the new paper instead
  if (traceNew) perfControl("enable");
  if (paper->eventEditCreate("memory", paper->FlowImage(), side, side, 72, false, false) != 0) {
    std::fprintf(stderr, "could not make the paper\n");
    return 1;
  }
  if (traceNew) perfControl("disable");
  const long afterNew = residentKiB();
  std::printf("%s fills\n", pixmem::eagerFill() ? "eager" : "lazy");
  std::printf("new %d x %d paper: %.1f MB resident (one flat 32-bit layer: %.1f MB)\n", side, side,
              (afterNew - base) / 1024.0, double(side) * side * 4 / 1048576.0);
  // Pages read but never written are shared views of one page of their value: resident
  // in the count above, yet one page of memory for the whole machine.
  std::printf("  at its peak %.1f MB, %ld pages faulted\n", (statusKiB("VmHWM") - base) / 1024.0,
              minorFaults() - faultsAtStart);
  std::printf("  of which private (written) %.1f MB, shared views %.1f MB\n", statusKiB("RssAnon") / 1024.0,
              (statusKiB("RssFile") + statusKiB("RssShmem")) / 1024.0);
  for (int i = 0; i < 3; ++i) {
    resetPeak();
    const long before = residentKiB(), anonBefore = statusKiB("RssAnon"), faultsBefore = minorFaults();
    const auto mapsBefore = mappingResident();
    if (i == 0 && !traceNew) perfControl("enable");
    paper->eventLayerAdd(paper->FlowImage(), LM_STD, true);
    if (i == 0 && !traceNew) perfControl("disable");
    printGrowth(mapsBefore);
    std::printf("empty layer %d: %.2f MB (private %.2f MB), at its peak %.1f MB more, %ld pages faulted\n", i + 1,
                (residentKiB() - before) / 1024.0, (statusKiB("RssAnon") - anonBefore) / 1024.0,
                (statusKiB("VmHWM") - before) / 1024.0, minorFaults() - faultsBefore);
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
