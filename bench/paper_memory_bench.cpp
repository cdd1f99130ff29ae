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

struct Host : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};

}  // namespace

int main(int argc, char** argv) {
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
    const long before = residentKiB();
    paper->eventLayerAdd(paper->FlowImage(), LM_STD, true);
    std::printf("empty layer %d: %.2f MB\n", i + 1, (residentKiB() - before) / 1024.0);
  }
  return 0;
}
