// Shared helpers of the engine tests.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace zvtest {

// Whether the engine under test runs under the sanitizers: built so, or (the tests'
// objects linked against a sanitized engine, as the sanitizer build does) told so by
// the environment.
inline bool sanitized() {
#ifdef ZV_SANITIZED
  return true;
#else
  const char* v = std::getenv("ZV_SANITIZED");
  if (!v) return false;
  const std::string_view s(v);
  return s == "1" || s == "ON" || s == "TRUE" || s == "true";
#endif
}

// Exhaustive sweeps (every input of a kernel) run only in the optimised build;
// the sanitizer build takes a sample of the same cases.
inline bool exhaustive() { return !sanitized(); }

// A file name in the temporary folder that no other test program running at the same
// time (another build's suite, the same test in parallel) can write over.
inline std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zvt_" + std::to_string(getpid()) + "_" + name)).string();
}

inline std::string corpus(const std::string& rel) { return std::string(ZV_CORPUS_DIR) + "/" + rel; }

// The build's catalogue of a language's texts ("zh_CN").
inline std::string textCatalogue(const std::string& language) {
  return std::string(ZV_TEXTS_DIR) + "/zelvane_" + language + ".qm";
}

// A small deterministic generator for test data (splitmix64), independent of the engine's own.
struct TestRng {
  uint64_t s;
  explicit TestRng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  uint8_t byte() { return static_cast<uint8_t>(next()); }
};

}  // namespace zvtest
