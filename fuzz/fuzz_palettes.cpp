// The palette readers (.zpl, .pcs / .txt, .aco) over arbitrary bytes: the first byte
// picks the format, the rest is the file. Reads the bytes in memory and, through the
// file path, into a manager that already holds colours.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/Swatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const ext[] = {".zpl", ".pcs", ".txt", ".aco"};
  const int format = data[0] & 3;
  zv::SPaletteRead got;
  zv::ReadPaletteBytes(format + 1, data + 1, size - 1, got);

  const std::string path = "/tmp/zv_fuzz_palette_" + std::to_string(getpid()) + ext[format];
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  zv::TSwatchMngr list;
  const bool drop = (data[0] & 4) != 0;
  list.OnAskDropCMYK = [drop](zv::TSwatchMngr*, int, int) { return drop; };
  list.InsertItem(-1, 0x123456u);
  zv::ReadSwatchFile(path, list, (data[0] & 8) != 0);
  for (int i = 0; i < list.ItemCount(); ++i) (void)list.GetColor(i);
  std::remove(path.c_str());
  return 0;
}
