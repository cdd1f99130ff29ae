// The side-by-side programs' own summary: after the usual console output, a table of each
// case's time on our side and the peer's, and their ratio peer / ours (above 1, ours is
// faster). It pairs the cases the way scripts/bench does:
//  - BM_ours_<case> with BM_<peer>_<case>, <peer> one word (pixman, libpng, opencv, floor,
//    ...), on CPU time per iteration (a manual-time case's own time instead, as that is the
//    one its side measured): the median of the repetitions where there are repetitions,
//    else the mean of the iterations;
//  - BM_pair_<case>, which runs both sides itself, iteration by iteration, and reports
//    counters ours_ms, peer_ms and ratio (their medians over the repetitions), the peer's
//    name as its label.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <ctime>
#include <vector>

namespace zvbench {

// The clocks and the median the interleaved BM_pair_* cases time each side with.
inline double cpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
inline double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
inline double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
inline double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// A BM_pair_ case's loop: both sides in every iteration, ours first, each timed on the
// calling thread's processor clock, or on the wall clock where a side works on threads of
// its own (wall). Each side answers whether it did its work. Reports the medians of both
// (ours_ms, peer_ms) and their ratio peer / ours, the peer's name as the label.
template <class Ours, class Peer>
void interleave(benchmark::State& state, const std::string& peer, Ours&& ours, Peer&& other, bool wall = false) {
  const auto now = [wall] { return wall ? cpuMs(CLOCK_MONOTONIC) : threadCpuMs(); };
  std::vector<double> o, q;
  for (auto _ : state) {
    const double t0 = now();
    const bool a = ours();
    const double t1 = now();
    const bool b = other();
    const double t2 = now();
    if (!a || !b) {
      state.SkipWithError(a ? "the peer failed" : "our side failed");
      return;
    }
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel(peer);
}

// Cases named before the BM_ours_ / BM_<peer>_ convention: the function's name and the
// name it pairs under.
using Aliases = std::vector<std::pair<std::string, std::string>>;

// One line of the ratio table: the case without its BM_ours_ / BM_pair_ prefix.
struct PairRow {
  std::string name, peer;
  double ours, other, ratio;
};
// A program's own summary of the same lines, printed after the ratio table.
using ExtraTable = std::function<std::string(const std::vector<PairRow>&)>;

class PairRatioReporter : public benchmark::ConsoleReporter {
 public:
  PairRatioReporter(OutputOptions opts, Aliases aliases, ExtraTable extra = {})
      : benchmark::ConsoleReporter(opts), aliases_(std::move(aliases)), extra_(std::move(extra)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) take(r);
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    using Row = PairRow;
    std::vector<Row> rows;
    for (const Entry& e : entries_) {
      if (e.name.rfind("BM_pair_", 0) == 0) {
        if (e.pair)
          rows.push_back({e.name.substr(8), e.label.empty() ? "peer" : e.label, e.oursMs, e.peerMs, e.ratio});
        continue;
      }
      if (e.name.rfind("BM_ours_", 0) != 0) continue;
      const std::string name = e.name.substr(8);
      for (const Entry& p : entries_) {
        // BM_<peer>_<case>: the peer a single word, the rest the same case and arguments.
        if (p.name.size() <= 3 + name.size() + 1 || p.name.rfind("BM_", 0) != 0) continue;
        const size_t cut = p.name.size() - name.size();
        if (p.name.compare(cut, std::string::npos, name) != 0 || p.name[cut - 1] != '_') continue;
        const std::string peer = p.name.substr(3, cut - 4);
        if (peer.find('_') != std::string::npos || peer == "ours" || peer == "pair") continue;
        rows.push_back({name, peer, e.ms, p.ms, e.ms > 0 ? p.ms / e.ms : 0.0});
      }
    }
    if (rows.empty()) return;
    size_t w = 4;
    for (const Row& r : rows) w = std::max(w, r.name.size());
    std::string out = "\nRatios: peer / ours (above 1, ours is faster)\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %-9s %12s %12s %9s\n", int(w), "case", "peer", "ours ms",
                  "peer ms", "ratio");
    out += line;
    for (const Row& r : rows) {
      std::snprintf(line, sizeof line, "%-*s %-9s %12.3f %12.3f %9.2f\n", int(w), r.name.c_str(),
                    r.peer.c_str(), r.ours, r.other, r.ratio);
      out += line;
    }
    if (extra_) out += extra_(rows);
    GetOutputStream() << out << std::flush;
  }

 private:
  struct Entry {
    std::string name, label;
    double ms = 0;
    bool fromMedian = false, pair = false;
    double oursMs = 0, peerMs = 0, ratio = 0;
  };

  void take(const Run& r) {
    if (r.error_occurred) return;
    const bool median = r.run_type == Run::RT_Aggregate;
    if (median && r.aggregate_name != "median") return;
    std::string fn = r.run_name.function_name;
    for (const auto& [from, to] : aliases_)
      if (fn == from) fn = to;
    const std::string name = r.run_name.args.empty() ? fn : fn + "/" + r.run_name.args;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    if (it == entries_.end()) {
      entries_.push_back(Entry{});
      entries_.back().name = name;
      it = entries_.end() - 1;
    } else if (it->fromMedian || !median) {
      return;  // the first run stands until the repetitions' median comes
    }
    const bool manual = r.run_name.time_type.rfind("manual_time", 0) == 0;
    it->ms = (manual ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * 1e3 /
             benchmark::GetTimeUnitMultiplier(r.time_unit);
    it->fromMedian = median;
    it->label = r.report_label;
    const auto counter = [&](const char* key, double& v) {
      const auto c = r.counters.find(key);
      if (c == r.counters.end()) return false;
      v = c->second.value;
      return true;
    };
    it->pair = counter("ours_ms", it->oursMs) && counter("peer_ms", it->peerMs);
    if (it->pair && !counter("ratio", it->ratio)) it->ratio = it->oursMs > 0 ? it->peerMs / it->oursMs : 0.0;
  }

  Aliases aliases_;
  ExtraTable extra_;
  std::vector<Entry> entries_;
};

// The usual benchmark main with the ratio table added to the console output. Other output
// formats (--benchmark_format=json or csv) go out unchanged.
inline int runPeerBenchmarks(int argc, char** argv, Aliases aliases = {}, ExtraTable extra = {}) {
  bool console = true, tabular = false;
  int color = -1;  // as the terminal allows
  for (int i = 1; i < argc; ++i) {
    const auto value = [&](const char* flag) -> const char* {
      const size_t n = std::strlen(flag);
      return std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=' ? argv[i] + n + 1 : nullptr;
    };
    const auto truthy = [](const char* v) {
      return std::strcmp(v, "true") == 0 || std::strcmp(v, "yes") == 0 || std::strcmp(v, "1") == 0;
    };
    if (const char* v = value("--benchmark_format")) console = std::strcmp(v, "console") == 0;
    if (const char* v = value("--benchmark_counters_tabular")) tabular = truthy(v);
    if (const char* v = value("--benchmark_color")) color = std::strcmp(v, "auto") == 0 ? -1 : int(truthy(v));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!console) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    if (color < 0) {
      const char* term = std::getenv("TERM");
      color = isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0;
    }
    int opts = benchmark::ConsoleReporter::OO_None;
    if (color) opts |= benchmark::ConsoleReporter::OO_Color;
    if (tabular) opts |= benchmark::ConsoleReporter::OO_Tabular;
    PairRatioReporter reporter(benchmark::ConsoleReporter::OutputOptions(opts), std::move(aliases),
                               std::move(extra));
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace zvbench

// The trailing declaration takes the semicolon after the macro.
#define ZV_PEER_BENCHMARK_MAIN()                   \
  int main(int argc, char** argv) {                \
    return zvbench::runPeerBenchmarks(argc, argv); \
  }                                                \
  int main(int, char**)
