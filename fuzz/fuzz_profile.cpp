// The profile's INI reader of the command-line runs over arbitrary bytes: what a line
// that cannot be read sets aside, and the whole profile loaded from what is left.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "profile/AppProfile.h"
#include "profile/IniFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string kept;
  std::vector<std::string> aside;
  zv::iniSalvage(text, kept, aside);
  static const std::string path = "/tmp/zv_fuzz_profile_" + std::to_string(getpid()) + ".ini";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zv::CIniFileReader r(path);
  zv::CAppProfile p;
  zv::SProfileEnvironment env;
  env.appPath = "/nonexistent";
  env.tmpPath = "/tmp/";
  zv::LoadAppProfile(p, r, env);
  return 0;
}
