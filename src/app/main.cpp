// zelvane: the program. Until the desktop windows exist it reports what the engine can do.
#include <cstdio>
#include <cstring>

static const char* const kAbout =
    "Zelvane %s - a raster painting program.\n"
    "This build holds the painting engine (no desktop windows yet):\n"
    "  pixel buffers, colour maths and the 23 layer blend modes, blits, resamplers\n"
    "  and drawing primitives. The zvtool test driver exposes them to scripts.\n";

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s\n", ZV_VERSION);
    return 0;
  }
  std::printf(kAbout, ZV_VERSION);
  return 0;
}
