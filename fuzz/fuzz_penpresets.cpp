// The nib set (.psh) and brush set (.pmt) readers over arbitrary bytes: the first
// byte picks the reader and whether to append, the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/PenPresetFile.h"
#include "pixels/channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = "/tmp/zv_fuzz_penpreset_" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  const bool append = (data[0] & 2) != 0;
  if (data[0] & 1) {
    zv::CPenMethodMngr list;
    zv::ReadPenMethodFile(path, list, append);
    list.check();
    for (int32_t i = 0; i < list.count(); ++i) {
      bool ok = false;
      zv::TPaintParam p(*list.getObj(i), ok);
      (void)p.Diameter();
    }
  } else {
    zv::CPenShapeMngr list;
    zv::ReadPenShapeFile(path, list, append);
    for (int32_t i = 0; i < list.count(); ++i) {
      zv::CPenShapeObj* n = list.getObj(i);
      (void)n->RealDiameter();
      if (n->hasImage()) (void)n->ImageRipmap();
    }
  }
  return 0;
}
