// The desktop program's profile file over arbitrary bytes: the settings store opens it
// (setting aside the lines it cannot read) and the whole profile is loaded from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "profile/AppProfile.h"
#include "app/IniSettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = "/tmp/zv_fuzz_settings_" + std::to_string(getpid());
  static const std::string path = dir + "/Zelvane.ini";
  std::remove((path + ".damaged").c_str());
  {
    zv::CIniSettingsStore make(path);  // makes the folder
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zv::CIniSettingsStore store(path);
  (void)store.damageText();
  zv::CAppProfile p;
  zv::SProfileEnvironment env;
  env.appPath = "/nonexistent";
  env.tmpPath = "/tmp/";
  zv::LoadAppProfile(p, store, env);
  return 0;
}
