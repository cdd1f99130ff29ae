#include "pixels/PixelMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <vector>

namespace zv::pixmem {

namespace {

// The most one view of a value's pages covers: a 400 MB level takes 200 views.
constexpr uint64_t kViewBytes = uint64_t(2) << 20;
// Values whose pages are kept for later fills (white, clear, the canvas colour...).
constexpr size_t kKeptValues = 8;

std::atomic<uint64_t> g_threshold{uint64_t(4) << 20};
std::atomic<int> g_eager{-1};  // -1: not read from the environment yet
std::atomic<int> g_failMaps{0};

// mmap, unless a test asked the next calls to fail.
void* mapOrFail(void* at, uint64_t n, int flags, int fd) {
  int left = g_failMaps.load(std::memory_order_relaxed);
  while (left > 0)
    if (g_failMaps.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return MAP_FAILED;
  return mmap(at, size_t(n), PROT_READ | PROT_WRITE, flags, fd, 0);
}

uint64_t pageBytes() {
  static const uint64_t s = [] {
    const long v = sysconf(_SC_PAGESIZE);
    return v > 0 ? uint64_t(v) : uint64_t(4096);
  }();
  return s;
}

uint64_t roundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

struct SValuePages {
  uint32_t value;
  int fd;
  uint64_t bytes;  // how much of the file holds the value
};
std::mutex g_lock;
std::vector<SValuePages> g_kept;

// A small fill maps fewer, smaller views: a value's file holds what a fill of
// kViewsPerFill views needs (from kMinViewBytes up to kViewBytes), so that a small
// paper does not write megabytes of each value it fills with.
constexpr uint64_t kViewsPerFill = 16;
constexpr uint64_t kMinViewBytes = uint64_t(64) << 10;

// Writes value repeated into [from, to) of fd, growing the file to `to`. One small
// buffer on the stack is handed over many times in each call: a buffer as large as a
// call writes would cost a fresh page of memory per 4 KB (a page fault each).
bool writeValuePages(int fd, uint32_t value, uint64_t from, uint64_t to) {
  if (ftruncate(fd, off_t(to)) != 0) return false;
  uint32_t words[1024];
  std::fill(std::begin(words), std::end(words), value);
  constexpr uint64_t kPiece = sizeof words;
  iovec pieces[256];
  for (iovec& v : pieces) v = {words, kPiece};
  // The file's sizes are whole pages, so every piece starts on the value's first byte.
  for (uint64_t off = from; off < to;) {
    const uint64_t want = std::min<uint64_t>(to - off, kPiece * std::size(pieces));
    const int n = int((want + kPiece - 1) / kPiece);
    pieces[n - 1].iov_len = size_t(want - uint64_t(n - 1) * kPiece);
    const ssize_t put = pwritev(fd, pieces, n, off_t(off));
    pieces[n - 1].iov_len = kPiece;
    if (put != ssize_t(want)) return false;
    off += want;
  }
  return true;
}

// A memory file holding value repeated over `bytes`; -1 when it cannot be had.
int makeValuePages(uint32_t value, uint64_t bytes) {
  const int fd = memfd_create("zv-fill", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (!writeValuePages(fd, value, 0, bytes)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The kept file of value holding at least `want` bytes of it (made or grown on first
// use); `bytes` tells how much it holds, owned tells the caller to close it. A file only
// grows, so views already mapped from it stay as they were.
int valuePages(uint32_t value, uint64_t want, uint64_t& bytes, bool& owned) {
  std::lock_guard<std::mutex> hold(g_lock);
  owned = false;
  for (SValuePages& k : g_kept)
    if (k.value == value) {
      if (k.bytes < want) {
        if (!writeValuePages(k.fd, value, k.bytes, want)) return -1;
        k.bytes = want;
      }
      bytes = k.bytes;
      return k.fd;
    }
  const int fd = makeValuePages(value, want);
  if (fd < 0) return -1;
  bytes = want;
  if (g_kept.size() < kKeptValues)
    g_kept.push_back({value, fd, want});
  else
    owned = true;
  return fd;
}

// What the pages of mapped buffers read as while they hold no memory of their own (never
// touched, or still shared with a value's file): page-aligned runs that do not overlap,
// start -> (end, the 32-bit value every word of the run reads as).
struct SViewRun {
  uint64_t end;
  uint32_t value;
};
std::mutex g_viewLock;
std::map<uint64_t, SViewRun> g_views;

// Drops what is known of [q, e); the caller holds g_viewLock.
void forgetViewsLocked(uint64_t q, uint64_t e) {
  auto it = g_views.lower_bound(q);
  if (it != g_views.begin()) {
    const auto prev = std::prev(it);
    if (prev->second.end > q) {
      const SViewRun whole = prev->second;
      prev->second.end = q;
      if (whole.end > e) g_views.emplace(e, whole);
    }
  }
  it = g_views.lower_bound(q);
  while (it != g_views.end() && it->first < e) {
    if (it->second.end > e) {
      const SViewRun rest = it->second;
      g_views.erase(it);
      g_views.emplace(e, rest);
      break;
    }
    it = g_views.erase(it);
  }
}

void noteViews(uint64_t q, uint64_t e, uint32_t value) {
  std::lock_guard<std::mutex> hold(g_viewLock);
  forgetViewsLocked(q, e);
  if (q < e) g_views.emplace(q, SViewRun{e, value});
}

void forgetViews(uint64_t q, uint64_t e) {
  std::lock_guard<std::mutex> hold(g_viewLock);
  forgetViewsLocked(q, e);
}

// Fresh zero pages over [p, p + n). A failed fixed mapping may have left a hole where
// memory was, which no later access could survive.
bool zeroPages(uint8_t* p, uint64_t n) {
  void* r = mapOrFail(p, n, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1);
  const bool asked = r != MAP_FAILED;
  if (!asked) r = mmap(p, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (r == MAP_FAILED) {
    std::fputs("zelvane: pixel memory lost while refilling it\n", stderr);
    std::abort();
  }
  noteViews(uintptr_t(p), uintptr_t(p) + n, 0);
  return asked;
}

void fillPattern(uint8_t* p, uint64_t n, uint32_t pattern, uint64_t phase) {
  for (uint64_t i = 0; i < n; ++i) p[i] = uint8_t(pattern >> (8 * ((phase + i) & 3)));
}

// The system's page map: one 64-bit entry per page of our address space.
int pageMap() {
  static const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  return fd;
}

// A page map entry of a page holding memory of its own (written, or swapped out): not
// never touched, and not still shared with a value's file.
bool ownPage(uint64_t entry) {
  constexpr uint64_t kPresent = uint64_t(1) << 63, kSwapped = uint64_t(1) << 62, kShared = uint64_t(1) << 61;
  return (entry & kSwapped) || ((entry & kPresent) && !(entry & kShared));
}

// What the page at `at` reads as while it holds no memory of its own, when known; the
// caller holds g_viewLock.
bool viewValueLocked(uint64_t at, uint32_t& v) {
  auto it = g_views.upper_bound(at);
  if (it == g_views.begin()) return false;
  --it;
  if (at >= it->second.end) return false;
  v = it->second.value;
  return true;
}

// Whether any page of [q, e) holds memory of its own (written, or swapped out), as the
// system's page map tells: pages never touched and pages still shared with a value's
// file have nothing to give back, and looking at them would only fault them in (and
// remapping them drop what is mapped). When the page map cannot be read, every page
// may hold memory.
bool pagesHoldOwnMemory(uint64_t q, uint64_t e, uint64_t pg) {
  const int fd = pageMap();
  if (fd < 0) return true;
  uint64_t entries[512];
  for (uint64_t at = q / pg, end = e / pg; at < end;) {
    const size_t n = size_t(std::min<uint64_t>(std::size(entries), end - at));
    if (pread(fd, entries, n * 8, off_t(at * 8)) != ssize_t(n * 8)) return true;
    for (size_t i = 0; i < n; ++i)
      if (ownPage(entries[i])) return true;
    at += n;
  }
  return false;
}

// Whether every page of [q, e) already reads as value through a view (or untouched
// zero pages for 0) and none holds memory of its own: mapping them again would change
// nothing they read, only drop the pages already mapped, which the next read then faults
// back in.
bool alreadyViews(uint64_t q, uint64_t e, uint32_t value, uint64_t pg) {
  {
    std::lock_guard<std::mutex> hold(g_viewLock);
    auto it = g_views.upper_bound(q);
    if (it == g_views.begin()) return false;
    --it;
    for (uint64_t at = q; at < e; ++it) {
      if (it == g_views.end() || it->first > at || it->second.end <= at || it->second.value != value) return false;
      at = it->second.end;
    }
  }
  const int fd = pageMap();
  return fd >= 0 && !pagesHoldOwnMemory(q, e, pg);
}

// The starts of mappings kept once with written pages over a value's views: those pages
// lie in the value's file mapping for as long as the mapping lives, whoever holds it
// next, so it is never resized (guarded by g_overFileLock).
std::mutex g_overFileLock;
std::set<uint64_t> g_overFile;

bool liesOverFile(uint64_t q) {
  std::lock_guard<std::mutex> hold(g_overFileLock);
  return g_overFile.count(q) != 0;
}

void dropMapping(uint8_t* p, uint64_t n) {
  forgetViews(uintptr_t(p), uintptr_t(p) + n);
  {
    std::lock_guard<std::mutex> hold(g_overFileLock);
    g_overFile.erase(g_overFile.lower_bound(uintptr_t(p)), g_overFile.lower_bound(uintptr_t(p) + n));
  }
  munmap(p, size_t(n));
}

// Mappings given back with keep, for the next buffer of about their size: the text
// layer's picture is made anew on every redraw, and on some systems (under a hypervisor)
// the first touch of a fresh page costs ten microseconds and more, far more than
// clearing it. Only mappings of anonymous memory alone are kept (no views of a value's
// file), so that they can be resized and their untouched pages read as zero. Most
// recently kept last.
struct SKeptMapping {
  uint8_t* p;
  uint64_t n;
  // Its written pages still lie in the mappings of a value's views: resized, its new
  // pages would read that value's file (or fault past its end), so it is handed back
  // only at its own size.
  bool ownSizeOnly = false;
};
std::mutex g_keptLock;
std::vector<SKeptMapping> g_keptMaps;
constexpr size_t kKeptMappings = 4;
constexpr uint64_t kMinKeptBytes = uint64_t(1) << 20;
constexpr uint64_t kKeptBudget = uint64_t(256) << 20;

// What the system can still give without swapping (MemAvailable); all when unknown.
uint64_t availableMemory() {
  const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return UINT64_MAX;
  char text[512];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return UINT64_MAX;
  text[got] = 0;
  const char* at = std::strstr(text, "MemAvailable:");
  if (!at) return UINT64_MAX;
  return uint64_t(std::strtoull(at + 13, nullptr, 10)) << 10;
}

// Whether every page of [q, e) that is not made reads as zero: no run of a value's views.
bool onlyZeroViews(uint64_t q, uint64_t e) {
  std::lock_guard<std::mutex> hold(g_viewLock);
  auto it = g_views.upper_bound(q);
  if (it != g_views.begin()) --it;
  for (uint64_t at = q; at < e; ++it) {
    if (it == g_views.end() || it->first > at || it->second.end <= at || it->second.value != 0) return false;
    at = it->second.end;
  }
  return true;
}

// Gives back every kept mapping; whether there was any.
bool releaseKept() {
  std::vector<SKeptMapping> out;
  {
    std::lock_guard<std::mutex> hold(g_keptLock);
    out.swap(g_keptMaps);
  }
  for (const SKeptMapping& k : out) dropMapping(k.p, k.n);
  return !out.empty();
}

// The most runs of unwritten pages a buffer filled lazily may hold for its written pages
// to be kept: each run becomes a mapping of its own, and the system caps their number.
constexpr size_t kMostViewRuns = 64;

// Makes the pages of [q, e) that still read through to a value's views (not written
// since their fill) read as zero, keeping the written ones as they are; false, with
// nothing changed, when they lie in too many runs. Written pages are not remapped (that
// would lose them): they stay in the view's mapping as copies of their own, which only a
// remapping (never an advice to drop them: they are never given back page by page while
// they hold memory of their own) makes read as anything else.
bool dropUnwrittenViews(uint64_t q, uint64_t e) {
  std::vector<std::pair<uint64_t, uint64_t>> valued;
  {
    std::lock_guard<std::mutex> hold(g_viewLock);
    auto it = g_views.upper_bound(q);
    if (it != g_views.begin()) --it;
    for (; it != g_views.end() && it->first < e; ++it)
      if (it->second.value != 0 && it->second.end > q)
        valued.emplace_back(std::max(it->first, q), std::min(it->second.end, e));
  }
  const uint64_t pg = pageBytes();
  const int fd = pageMap();
  if (fd < 0) return valued.empty();
  std::vector<std::pair<uint64_t, uint64_t>> unwritten;
  uint64_t entries[512];
  for (const auto& [a, b] : valued) {
    bool inRun = false;
    for (uint64_t at = a; at < b;) {
      const size_t count = size_t(std::min<uint64_t>(std::size(entries), (b - at) / pg));
      if (pread(fd, entries, count * 8, off_t(at / pg * 8)) != ssize_t(count * 8)) return false;
      for (size_t i = 0; i < count; ++i, at += pg) {
        const bool own = ownPage(entries[i]);
        if (!own && !inRun) unwritten.emplace_back(at, at), inRun = true;
        if (!own) unwritten.back().second = at + pg;
        if (own) inRun = false;
      }
      if (unwritten.size() > kMostViewRuns) return false;
    }
  }
  for (const auto& [a, b] : unwritten) zeroPages(reinterpret_cast<uint8_t*>(a), b - a);
  // The written pages read as what they hold; should one ever lose its memory it would
  // read as its view's value, which none of the mapper's callers does to a written page.
  noteViews(q, e, 0);
  return true;
}

// Keeps [p, p + n) for reuse when it is worth keeping and memory allows; false when the
// caller is to give it back. With written, a buffer filled lazily keeps its written pages
// too: its pages still reading as a value are made to read as zero first.
bool keepMapping(uint8_t* p, uint64_t n, bool written = false) {
  if (n < kMinKeptBytes || n > kKeptBudget) return false;
  const uint64_t q = uintptr_t(p), e = q + n;
  if (!pagesHoldOwnMemory(q, e, pageBytes())) return false;
  bool views = !onlyZeroViews(q, e);
  if (views && !(written && n <= availableMemory() / 8 && dropUnwrittenViews(q, e))) return false;
  if (views) {
    std::lock_guard<std::mutex> hold(g_overFileLock);
    g_overFile.insert(q);
  } else {
    views = liesOverFile(q);  // its views noted as zero, but still the value's file
  }
  const uint64_t budget = std::min(kKeptBudget, availableMemory() / 8);
  std::vector<SKeptMapping> out;
  bool kept = false;
  {
    std::lock_guard<std::mutex> hold(g_keptLock);
    if (n <= budget) {
      g_keptMaps.push_back({p, n, views});
      kept = true;
    }
    uint64_t total = 0;
    for (const SKeptMapping& k : g_keptMaps) total += k.n;
    // The oldest go first; with too little memory left, all of them.
    while (!g_keptMaps.empty() && (!kept || g_keptMaps.size() > kKeptMappings || total > budget)) {
      if (kept && g_keptMaps.size() == 1) break;
      total -= g_keptMaps.front().n;
      out.push_back(g_keptMaps.front());
      g_keptMaps.erase(g_keptMaps.begin());
    }
  }
  for (const SKeptMapping& k : out) dropMapping(k.p, k.n);
  return kept;
}

// Makes the kept [p, p + n) read as zero: pages that were made are cleared in place (they
// stay made, which is what keeping them was for); the others already read as zero.
void clearKept(uint8_t* p, uint64_t n) {
  const uint64_t pg = pageBytes();
  const int fd = pageMap();
  uint64_t entries[512];
  uint64_t runStart = 0;
  bool inRun = false;
  for (uint64_t at = uintptr_t(p), e = at + n; at < e;) {
    const size_t count = size_t(std::min<uint64_t>(std::size(entries), (e - at) / pg));
    const bool mapRead = fd >= 0 && pread(fd, entries, count * 8, off_t(at / pg * 8)) == ssize_t(count * 8);
    for (size_t i = 0; i < count; ++i, at += pg) {
      const bool own = !mapRead || ownPage(entries[i]);
      if (own && !inRun) runStart = at, inRun = true;
      if (!own && inRun) {
        std::memset(reinterpret_cast<void*>(runStart), 0, size_t(at - runStart));
        inRun = false;
      }
    }
  }
  if (inRun) std::memset(reinterpret_cast<void*>(runStart), 0, size_t(uintptr_t(p) + n - runStart));
}

// A kept mapping of about n bytes, resized to n; none when none is near. With `cleared`,
// all of it reads as zero; else only the bytes from `keep` on, the first `keep` holding
// what they held.
uint8_t* takeKept(uint64_t n, bool cleared, uint64_t keep) {
  SKeptMapping k{nullptr, 0, false};
  {
    std::lock_guard<std::mutex> hold(g_keptLock);
    // The nearest in size, from half to twice n: resizing moves no pages, but a much
    // larger one would give back most of what it holds.
    size_t best = g_keptMaps.size();
    uint64_t bestGap = UINT64_MAX;
    for (size_t i = 0; i < g_keptMaps.size(); ++i) {
      const uint64_t m = g_keptMaps[i].n;
      if (m < n / 2 || m / 2 > n || (g_keptMaps[i].ownSizeOnly && m != n)) continue;
      const uint64_t gap = m > n ? m - n : n - m;
      if (gap <= bestGap) best = i, bestGap = gap;
    }
    if (best == g_keptMaps.size()) return nullptr;
    k = g_keptMaps[best];
    g_keptMaps.erase(g_keptMaps.begin() + ptrdiff_t(best));
  }
  uint8_t* p = k.p;
  if (k.n != n) {
    void* q = mremap(k.p, size_t(k.n), size_t(n), MREMAP_MAYMOVE);
    if (q == MAP_FAILED) {
      dropMapping(k.p, k.n);
      return nullptr;
    }
    forgetViews(uintptr_t(k.p), uintptr_t(k.p) + k.n);
    p = static_cast<uint8_t*>(q);
    // Pages past the old end are new and untouched.
    noteViews(uintptr_t(p), uintptr_t(p) + n, 0);
  }
  if (cleared)
    clearKept(p, std::min(n, k.n));
  else if (keep < std::min(n, k.n))  // n is keep rounded up to a page: a part of one page
    std::memset(p + keep, 0, size_t(std::min(n, k.n) - keep));
  return p;
}

std::atomic<bool> g_reserveOn{false};
// What may still be taken (limit - reserve - address space in use) as last read, and how
// much was granted since: the use is read again once that passes kRecheckBytes, or for
// any request of that size, so frees are seen too.
constexpr uint64_t kRecheckBytes = uint64_t(8) << 20;
std::mutex g_roomLock;
int64_t g_headroom = 0;
uint64_t g_grantedSince = UINT64_MAX;  // read the use on the first request

// The address space the process holds (all its mappings); 0 when it cannot be read.
uint64_t addressSpaceInUse() {
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = 0;
  return uint64_t(std::strtoull(text, nullptr, 10)) * pageBytes();
}

}  // namespace

namespace {
// The use is read again on the next request (memory was just given back).
void forgetUse() {
  std::lock_guard<std::mutex> hold(g_roomLock);
  g_grantedSince = UINT64_MAX;
}
}  // namespace

void keepAddressReserve(bool on) {
  g_reserveOn.store(on, std::memory_order_relaxed);
  forgetUse();
}

uint64_t addressReserve(uint64_t limit) { return std::max<uint64_t>(uint64_t(256) << 20, limit / 4); }

namespace {
std::atomic<uint64_t> g_flatShortfalls{0};
}  // namespace

uint64_t flatShortfalls() { return g_flatShortfalls.load(std::memory_order_relaxed); }
void noteFlatShortfall() { g_flatShortfalls.fetch_add(1, std::memory_order_relaxed); }

bool roomFor(uint64_t bytes) {
  if (!g_reserveOn.load(std::memory_order_relaxed)) return true;
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return true;
  const uint64_t limit = uint64_t(lim.rlim_cur);
  if (bytes > limit) return false;
  std::lock_guard<std::mutex> hold(g_roomLock);
  if (g_grantedSince == UINT64_MAX || g_grantedSince + bytes > kRecheckBytes || bytes >= kRecheckBytes) {
    const uint64_t used = addressSpaceInUse();
    if (used == 0) return true;  // unknown: the system decides, as without a reserve
    g_headroom = int64_t(limit) - int64_t(addressReserve(limit)) - int64_t(used);
    g_grantedSince = 0;
  }
  if (g_headroom - int64_t(g_grantedSince) < int64_t(bytes)) return false;
  g_grantedSince += bytes;
  return true;
}

int64_t addressRoom() {
  if (!g_reserveOn.load(std::memory_order_relaxed)) return INT64_MAX;
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  const uint64_t used = addressSpaceInUse();
  if (used == 0) return INT64_MAX;
  const uint64_t limit = uint64_t(lim.rlim_cur);
  return int64_t(limit) - int64_t(addressReserve(limit)) - int64_t(used);
}

uint64_t mapThreshold() { return g_threshold.load(std::memory_order_relaxed); }
void setMapThreshold(uint64_t bytes) { g_threshold.store(bytes, std::memory_order_relaxed); }

bool eagerFill() {
  int v = g_eager.load(std::memory_order_relaxed);
  if (v < 0) {
    const char* e = std::getenv("ZV_EAGER_FILL");
    v = e && *e && std::strcmp(e, "0") != 0 ? 1 : 0;
    g_eager.store(v, std::memory_order_relaxed);
  }
  return v == 1;
}
void setEagerFill(bool on) { g_eager.store(on ? 1 : 0, std::memory_order_relaxed); }
void failNextMappings(int n) { g_failMaps.store(n, std::memory_order_relaxed); }

uint8_t* mapPixels(uint64_t bytes, bool reuse, bool cleared, bool* reused) {
  if (reused) *reused = false;
  if (bytes == 0) return nullptr;
  const uint64_t n = roundUp(bytes, pageBytes());
  // A test that asked for failures gets them, kept mappings or not.
  const bool failing = g_failMaps.load(std::memory_order_relaxed) > 0;
  if (reuse && !failing)
    if (uint8_t* kept = takeKept(n, cleared, bytes)) {
      if (reused) *reused = true;
      return kept;
    }
  if (!roomFor(n) && !(releaseKept() && (forgetUse(), roomFor(n)))) return nullptr;
  void* p = mapOrFail(nullptr, n, MAP_PRIVATE | MAP_ANONYMOUS, -1);
  // Short of memory: what is kept goes back first.
  if (p == MAP_FAILED && !failing && releaseKept()) p = mmap(nullptr, size_t(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  noteViews(uintptr_t(p), uintptr_t(p) + n, 0);
  return static_cast<uint8_t*>(p);
}

void unmapPixels(uint8_t* p, uint64_t bytes, bool keep, bool keepWritten) {
  if (!p) return;
  const uint64_t n = roundUp(bytes, pageBytes());
  if ((keep || keepWritten) && keepMapping(p, n, keepWritten)) return;
  dropMapping(p, n);
}

void releaseKeptMappings() { releaseKept(); }

bool fillLazily(uint8_t* p, uint64_t bytes, uint32_t pattern) {
  const uint64_t pg = pageBytes();
  const uint64_t begin = uintptr_t(p), end = begin + bytes;
  const uint64_t q = roundUp(begin, pg), e = end / pg * pg;
  if (q >= e) return false;
  // The value as it reads from the first whole page on.
  const unsigned turn = unsigned((q - begin) & 3) * 8;
  const uint32_t inner = turn ? (pattern >> turn) | (pattern << (32 - turn)) : pattern;
  uint8_t* const in = reinterpret_cast<uint8_t*>(q);
  if (alreadyViews(q, e, inner, pg)) {
    // Nothing to map: the ragged ends alone are written below.
  } else if (inner == 0) {
    if (!zeroPages(in, e - q)) return false;
  } else {
    bool owned = false;
    const uint64_t want = std::clamp(roundUp((e - q) / kViewsPerFill, pg), kMinViewBytes, kViewBytes);
    uint64_t view = 0;
    const int fd = valuePages(inner, want, view, owned);
    if (fd < 0) return false;
    bool ok = true;
    for (uint64_t at = q; at < e; at += view) {
      const uint64_t n = std::min<uint64_t>(view, e - at);
      void* r = mapOrFail(reinterpret_cast<void*>(at), n, MAP_PRIVATE | MAP_FIXED, fd);
      if (r == MAP_FAILED) {
        noteViews(q, at, inner);
        zeroPages(reinterpret_cast<uint8_t*>(at), e - at);
        ok = false;
        break;
      }
    }
    if (ok) noteViews(q, e, inner);
    if (owned) close(fd);
    if (!ok) return false;
  }
  fillPattern(p, q - begin, pattern, 0);
  fillPattern(reinterpret_cast<uint8_t*>(e), end - e, pattern, e - begin);
  return true;
}

namespace {

// Older systems refuse either advice: the writes that follow then make the pages one by
// one. Large pages only where a whole one fits; a smaller region keeps small pages.
void adviseWrite(uint64_t q, uint64_t e) {
  constexpr uint64_t kLargePage = uint64_t(2) << 20;
  if (roundUp(q, kLargePage) + kLargePage <= e) madvise(reinterpret_cast<void*>(q), size_t(e - q), MADV_HUGEPAGE);
  // Older headers lack its name: the kernel's number for it.
  constexpr int kPopulateWrite = 23;
  madvise(reinterpret_cast<void*>(q), size_t(e - q), kPopulateWrite);
}

}  // namespace

void freshPages(uint8_t* p, uint64_t bytes) {
  const uint64_t pg = pageBytes();
  const uint64_t begin = uintptr_t(p), end = begin + bytes;
  const uint64_t q = roundUp(begin, pg), e = end / pg * pg;
  if (q < e && zeroPages(reinterpret_cast<uint8_t*>(q), e - q)) adviseWrite(q, e);
}

void prepareWholeWrite(uint8_t* p, uint64_t bytes) {
  const uint64_t pg = pageBytes();
  const uint64_t begin = uintptr_t(p), end = begin + bytes;
  const uint64_t q = begin / pg * pg, e = roundUp(end, pg);
  if (bytes > 0) adviseWrite(q, e);
}

void fillFresh(uint8_t* p, uint64_t bytes, uint32_t pattern) {
  const uint64_t pg = pageBytes();
  const uint64_t begin = uintptr_t(p), end = begin + bytes;
  const uint64_t q = roundUp(begin, pg), e = end / pg * pg;
  if (q < e && zeroPages(reinterpret_cast<uint8_t*>(q), e - q)) adviseWrite(q, e);
  if (bytes % 4 == 0 && begin % 4 == 0) {
    uint32_t* w = reinterpret_cast<uint32_t*>(p);
    std::fill(w, w + bytes / 4, pattern);
  } else {
    fillPattern(p, bytes, pattern, 0);
  }
}

bool everyWord(const void* p, uint64_t bytes, uint32_t mask, uint32_t want) {
  const uint64_t pg = pageBytes();
  const uint64_t begin = uintptr_t(p), end = begin + bytes;
  if (bytes == 0) return true;
  if ((begin | bytes) & 3) return false;
  const int fd = pageMap();
  if (fd < 0) return false;
  // Written (or read, on a system without a shared zero page) memory is looked at
  // directly: it is already made. The rest reads as what its run was mapped as.
  const auto wordsMatch = [&](uint64_t from, uint64_t to) {
    for (uint64_t at = from; at < to; at += 4) {
      uint32_t w;
      std::memcpy(&w, reinterpret_cast<const void*>(at), 4);
      if ((w & mask) != want) return false;
    }
    return true;
  };
  std::lock_guard<std::mutex> hold(g_viewLock);
  auto run = g_views.end();
  uint64_t entries[512];
  // The page map costs a walk of the system's page tables for every entry read, and most
  // questions are answered on the first page (a level of a picture asked whether it is
  // clear): the first reads are short, the later ones longer.
  size_t batch = 1;
  for (uint64_t page = begin / pg * pg; page < end;) {
    const size_t n = size_t(std::min<uint64_t>(batch, (end - page + pg - 1) / pg));
    batch = std::min(batch * 8, std::size(entries));
    if (pread(fd, entries, n * 8, off_t(page / pg * 8)) != ssize_t(n * 8)) return false;
    for (size_t i = 0; i < n; ++i, page += pg) {
      if (ownPage(entries[i])) {
        if (!wordsMatch(std::max(page, begin), std::min(page + pg, end))) return false;
        continue;
      }
      if (run == g_views.end() || page < run->first || page >= run->second.end) {
        run = g_views.upper_bound(page);
        if (run == g_views.begin()) return false;
        --run;
        if (page >= run->second.end) return false;
      }
      if ((run->second.value & mask) != want) return false;
    }
  }
  return true;
}

bool wordAt(const void* p, uint32_t& value) {
  const uint64_t at = uintptr_t(p), pg = pageBytes();
  if ((at & 3) != 0) return false;
  const int fd = pageMap();
  uint64_t entry = 0;
  if (fd < 0 || pread(fd, &entry, 8, off_t(at / pg * 8)) != 8) return false;
  if (ownPage(entry)) {
    std::memcpy(&value, p, 4);
    return true;
  }
  std::lock_guard<std::mutex> hold(g_viewLock);
  return viewValueLocked(at, value);
}

bool holdsOwnPages(const void* p, uint64_t bytes) {
  const uint64_t pg = pageBytes();
  const uint64_t q = roundUp(uintptr_t(p), pg), e = (uintptr_t(p) + bytes) / pg * pg;
  return q < e && pagesHoldOwnMemory(q, e, pg);
}

namespace {
// The pages [q, e) of the region that hold a byte the caller wrote: each holds memory of
// its own. Empty (q == e) when nothing is known.
struct SOwnPages {
  uint64_t q = 0, e = 0;
  bool has(uint64_t at) const { return at >= q && at < e; }
};

SOwnPages ownPagesOf(const SWrittenRuns& w, uint64_t pg) {
  if (!w.first || w.count == 0 || w.runBytes == 0) return {};
  // Every page from the first written byte to the last holds one of them only where
  // no gap between two runs is as long as a page.
  if (w.count > 1 && (w.stride < w.runBytes || w.stride - w.runBytes >= pg)) return {};
  const uint64_t from = uintptr_t(w.first), to = from + (w.count - 1) * w.stride + w.runBytes;
  return {from / pg * pg, roundUp(to, pg)};
}

void releaseUniformPagesOwn(uint8_t* p, uint64_t bytes, SOwnPages own);
}  // namespace

void releaseUniformPages(uint8_t* p, uint64_t bytes, bool written) {
  SOwnPages own;
  if (written) own = {0, UINT64_MAX};
  releaseUniformPagesOwn(p, bytes, own);
}

void releaseUniformPages(uint8_t* p, uint64_t bytes, const SWrittenRuns& written) {
  releaseUniformPagesOwn(p, bytes, ownPagesOf(written, pageBytes()));
}

namespace {
void releaseUniformPagesOwn(uint8_t* p, uint64_t bytes, SOwnPages own) {
  const uint64_t pg = pageBytes();
  // Shorter runs would split the mapping into too many pieces.
  const uint64_t minRun = uint64_t(1) << 20;
  const uint64_t q = roundUp(uintptr_t(p), pg), e = (uintptr_t(p) + bytes) / pg * pg;
  if (q >= e) return;
  // Pages that hold a written byte need no look-up; the page map is read for the rest.
  const bool anyOwn = own.q < e && own.e > q && own.q < own.e;
  const bool allOwn = own.q <= q && own.e >= e;
  if (!anyOwn && !pagesHoldOwnMemory(q, e, pg)) {
    // Nothing to give back, but pages read since their fill are mapped read-only: a
    // later write to one would have to take the mapping back page by page (costly
    // under a hypervisor); dropped here at once, the pages still read as their value.
    madvise(reinterpret_cast<void*>(q), size_t(e - q), MADV_DONTNEED);
    return;
  }
  // The page map costs a walk of the system's page tables for every page: most of the
  // hand-back of a 48 MB picture whose pages almost never hold one colour.
  const int mapFd = allOwn ? -1 : pageMap();
  const auto word = [](uint64_t at) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(at), 4);
    return w;
  };
  const auto uniform = [&](uint64_t at) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(at);
    return std::memcmp(b, b + 4, size_t(pg - 4)) == 0;
  };
  // The value a page without memory of its own reads as, when known.
  const auto viewValue = [](uint64_t at, uint32_t& v) {
    std::lock_guard<std::mutex> hold(g_viewLock);
    return viewValueLocked(at, v);
  };
  // Runs of pages reading as one value: those holding memory of their own go back to
  // views of the value; pages that do not are judged by the value they were mapped as
  // (reading them would fault them in), and a run of only those is just dropped.
  uint64_t runStart = q;
  uint32_t runValue = 0;
  bool inRun = false, runOwn = false;
  const auto endRun = [&](uint64_t at) {
    if (!inRun) return;
    inRun = false;
    if (!runOwn) {
      madvise(reinterpret_cast<void*>(runStart), size_t(at - runStart), MADV_DONTNEED);
      return;
    }
    // A failed remapping may have left zero pages behind: the run is written back.
    if (at - runStart >= minRun && !fillLazily(reinterpret_cast<uint8_t*>(runStart), at - runStart, runValue))
      fillPattern(reinterpret_cast<uint8_t*>(runStart), at - runStart, runValue, 0);
  };
  uint64_t entries[512];
  for (uint64_t at = q; at < e;) {
    const size_t n = size_t(std::min<uint64_t>(std::size(entries), (e - at) / pg));
    const bool batchOwn = own.has(at) && own.has(at + (n - 1) * pg);
    const bool mapRead =
        !batchOwn && mapFd >= 0 && pread(mapFd, entries, n * 8, off_t(at / pg * 8)) == ssize_t(n * 8);
    for (size_t i = 0; i < n; ++i, at += pg) {
      const bool ownMemory = own.has(at) || !mapRead || ownPage(entries[i]);
      uint32_t v = 0;
      const bool same = ownMemory ? uniform(at) && (v = word(at), true) : viewValue(at, v);
      if (!same) {
        endRun(at);
        continue;
      }
      if (inRun && v == runValue) {
        runOwn = runOwn || ownMemory;
        continue;
      }
      endRun(at);
      inRun = true;
      runStart = at;
      runValue = v;
      runOwn = ownMemory;
    }
  }
  endRun(e);
}
}  // namespace

}  // namespace zv::pixmem
