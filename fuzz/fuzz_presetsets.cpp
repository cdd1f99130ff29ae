// The gradient set (.zgs) and tone set (.zts) readers over arbitrary bytes: the
// first byte picks the reader, the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/GradientSet.h"
#include "files/ToneSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = "/tmp/zv_fuzz_presetset_" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (data[0] & 1) {
    zv::CToneMngr list;
    zv::ReadToneFile(path, list, (data[0] & 2) != 0);
    for (int32_t i = 0; i < list.count(); ++i) (void)list.getPattern(i)->getValue(-3, 5, i);
  } else {
    zv::CGradMngr list(true);
    zv::ReadGradFile(path, list, (data[0] & 2) != 0);
    for (int32_t i = 0; i < list.count(); ++i) {
      zv::CGradation g(list.getGrad(i)->getColorSlotGroup());
      (void)g.getColor(zv::TPoint{7, 3});
    }
  }
  return 0;
}
