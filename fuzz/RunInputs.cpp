// The plain driver of a fuzz target: the reader's entry linked against the optimised
// engine as it ships (no libFuzzer, no sanitizers, no coverage) and run over files. An
// undefined step the sanitizers stop at may run on here as the optimiser made it, and
// only such a run shows what it does.
//
//   fuzz_NAME [--mutate=SECONDS] [--seed=N] [--artifacts=DIR] FILE|DIR ...
//
// Every file named (every file of a folder named) is read once. With --mutate the inputs
// are then changed at random for that long, each change read once: bytes flipped,
// overwritten with the values that break bounds checks, inserted, erased, spliced from
// another input. A run holds the fuzzers' budget: no single allocation of 1 GB or more,
// 2 GB resident at most, 30 s an input. A crash or a broken budget names the input (a
// changed one is written to DIR, with the seed that replays the run) and fails the run.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMallocLimit = size_t(1) << 30;
constexpr long kRssLimitKb = 2048L * 1024;
constexpr unsigned kTimeoutSeconds = 30;

// What the signal handlers report: the input being read, and where a changed one goes.
const char* g_current = "(none)";
const uint8_t* g_data = nullptr;
size_t g_size = 0;
bool g_mutated = false;
char g_artifact[4096] = "";

void say(const char* s) { (void)!write(2, s, strlen(s)); }

// Async-signal-safe: names the input and keeps a changed one, then lets the signal end
// the process as it would have.
void reportAndDie(const char* what) {
  say("==ERROR: ");
  say(what);
  say(" on input ");
  say(g_current);
  say("\n");
  if (g_mutated && g_artifact[0]) {
    const int fd = open(g_artifact, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      size_t done = 0;
      while (done < g_size) {
        const ssize_t n = write(fd, g_data + done, g_size - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      close(fd);
      say("Test unit written to ");
      say(g_artifact);
      say("\n");
    }
  }
}

void onSignal(int sig) {
  if (sig == SIGALRM) {
    reportAndDie("timeout (30 s)");
    _exit(70);
  }
  reportAndDie(strsignal(sig));
  signal(sig, SIG_DFL);
  raise(sig);
}

[[noreturn]] void overBudget(const char* what, size_t amount) {
  char line[128];
  snprintf(line, sizeof line, "out-of-memory (%s %zu bytes)", what, amount);
  reportAndDie(line);
  _exit(71);
}

bool isDir(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void collect(const std::string& path, std::vector<std::string>& out) {
  if (!isDir(path)) {
    out.push_back(path);
    return;
  }
  DIR* d = opendir(path.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.push_back(path + "/" + e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const auto& n : names) collect(n, out);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

void runOne(const std::vector<uint8_t>& bytes) {
  // An empty vector's data() may be null; readers get a valid pointer as libFuzzer gives.
  static const uint8_t empty = 0;
  g_data = bytes.empty() ? &empty : bytes.data();
  g_size = bytes.size();
  alarm(kTimeoutSeconds);
  LLVMFuzzerTestOneInput(g_data, g_size);
  alarm(0);
  rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  if (ru.ru_maxrss > kRssLimitKb) overBudget("resident", size_t(ru.ru_maxrss) * 1024);
}

// The values that most often slip past a bound: ends of the signed and unsigned ranges,
// written at a random place in either byte order.
void putInteresting(std::vector<uint8_t>& b, std::mt19937_64& rng) {
  static const uint64_t values[] = {0,          1,          0x7F,       0x80,        0xFF,        0x7FFF,
                                    0x8000,     0xFFFF,     0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000,
                                    0x7FF00000, 0x3F800000, 10000,      10001};
  const uint64_t v = values[rng() % std::size(values)];
  const size_t width = size_t(1) << (rng() % 3);  // 1, 2 or 4 bytes
  if (b.size() < width) return;
  const size_t at = rng() % (b.size() - width + 1);
  const bool big = rng() & 1;
  for (size_t i = 0; i < width; ++i) b[at + i] = uint8_t(v >> (8 * (big ? width - 1 - i : i)));
}

void mutate(std::vector<uint8_t>& b, const std::vector<std::vector<uint8_t>>& pool, size_t maxSize,
            std::mt19937_64& rng) {
  const int steps = 1 + int(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    switch (rng() % 6) {
      case 0:
        if (!b.empty()) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:
        if (!b.empty()) b[rng() % b.size()] = uint8_t(rng());
        break;
      case 2:
        putInteresting(b, rng);
        break;
      case 3: {
        const size_t n = 1 + rng() % 16;
        if (b.size() + n > maxSize) break;
        const size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
        std::vector<uint8_t> ins(n);
        for (auto& c : ins) c = uint8_t(rng());
        b.insert(b.begin() + std::ptrdiff_t(at), ins.begin(), ins.end());
        break;
      }
      case 4: {
        if (b.size() < 2) break;
        const size_t at = rng() % b.size();
        const size_t n = 1 + rng() % std::min<size_t>(b.size() - at, 64);
        b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
        break;
      }
      default: {
        // A piece of another input over this one: two valid structures meet.
        const auto& o = pool[rng() % pool.size()];
        if (o.empty() || b.empty()) break;
        const size_t from = rng() % o.size();
        const size_t n = 1 + rng() % std::min<size_t>(o.size() - from, 256);
        const size_t at = rng() % b.size();
        for (size_t i = 0; i < n && at + i < b.size(); ++i) b[at + i] = o[from + i];
        break;
      }
    }
  }
}

// The budget of a single allocation, as the fuzzers hold it: a reader that believes what
// a tiny file declares asks for that much at once. Everything the engine, its libraries
// and operator new allocate comes through these.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

}  // namespace

extern "C" void* malloc(size_t n) {
  if (n >= kMallocLimit) overBudget("malloc", n);
  return __libc_malloc(n);
}

extern "C" void* calloc(size_t n, size_t m) {
  if (m != 0 && n >= kMallocLimit / m) overBudget("calloc", n * m);
  return __libc_calloc(n, m);
}

extern "C" void* realloc(void* p, size_t n) {
  if (n >= kMallocLimit) overBudget("realloc", n);
  return __libc_realloc(p, n);
}

int main(int argc, char** argv) {
  double mutateSeconds = 0;
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string artifacts = ".";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--mutate=", 0) == 0) {
      mutateSeconds = std::strtod(a.c_str() + 9, nullptr);
    } else if (a.rfind("--seed=", 0) == 0) {
      seed = std::strtoull(a.c_str() + 7, nullptr, 10);
    } else if (a.rfind("--artifacts=", 0) == 0) {
      artifacts = a.substr(12);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: %s [--mutate=SECONDS] [--seed=N] [--artifacts=DIR] FILE|DIR ...\n", argv[0]);
      return 2;
    } else {
      collect(a, files);
    }
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) signal(sig, onSignal);

  std::vector<std::vector<uint8_t>> pool;
  for (const auto& f : files) {
    std::vector<uint8_t> bytes;
    if (!readFile(f, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", f.c_str());
      return 2;
    }
    g_current = f.c_str();
    runOne(bytes);
    pool.push_back(std::move(bytes));
  }
  std::printf("read %zu inputs\n", pool.size());
  if (mutateSeconds <= 0) return 0;
  if (pool.empty()) pool.emplace_back();

  size_t largest = 0;
  for (const auto& p : pool) largest = std::max(largest, p.size());
  const size_t maxSize = std::max<size_t>(4096, 2 * largest);
  std::snprintf(g_artifact, sizeof g_artifact, "%s/crash-seed-%" PRIu64, artifacts.c_str(), seed);
  std::mt19937_64 rng(seed);
  g_mutated = true;
  char name[64];
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(mutateSeconds);
  uint64_t runs = 0;
  std::vector<uint8_t> b;
  while (std::chrono::steady_clock::now() < end) {
    b = pool[rng() % pool.size()];
    mutate(b, pool, maxSize, rng);
    std::snprintf(name, sizeof name, "change %" PRIu64 " of seed %" PRIu64, runs, seed);
    g_current = name;
    runOne(b);
    ++runs;
  }
  std::printf("changed inputs read: %" PRIu64 " (seed %" PRIu64 ")\n", runs, seed);
  return 0;
}
