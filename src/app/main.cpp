// zelvane: the program. Until the desktop windows exist it reports what the engine can do.
#include <cstdio>
#include <cstring>

static const char* const kAbout =
    "Zelvane %s - a raster painting program.\n"
    "This build holds the painting engine; the desktop windows come later:\n"
    "  pixel buffers and sparse tiled stores, colour maths and the 23 layer blend\n"
    "  modes, blits, resamplers and drawing, selection masks, BMP files, the LH5\n"
    "  codec, layers, the document with its merged-image pyramid, transforms,\n"
    "  undo and sixth-generation strokes, the ruler list, and event recording\n"
    "  with its files. The zvtool test driver exposes them to scripts.\n";

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s\n", ZV_VERSION);
    return 0;
  }
  std::printf(kAbout, ZV_VERSION);
  return 0;
}
