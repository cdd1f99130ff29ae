// The shortcut file reader over arbitrary bytes, then the completion and a write, as
// the start-up load does with a file it finds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/ShortCut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/zv_fuzz_shortcuts_" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zv::CShortCutMngr m;
  if (m.load(path) != zv::kShortCutReadFailed) m.complete();
  m.setType();
  uint16_t cmd = 0;
  (void)m.getCommandFromKey('A', false, false, false, cmd);
  (void)m.getNextTool(zv::tkBlurFinger, zv::tdBlur4);
  for (int i = 0; i < m.count(); ++i) (void)m.getKeyString(i);
  m.save(path + ".out");
  return 0;
}
