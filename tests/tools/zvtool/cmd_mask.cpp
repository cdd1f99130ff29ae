// Mask subcommands: grow or shrink an 8-bit mask by one pixel through the tiled
// store's mask operations. The mask comes as a grey BMP (its red channel is the
// mask) and goes out as an 8-bit grey BMP.
#include <cstdio>
#include <cstring>
#include <string>

#include "Registry.h"
#include "pixels/TrueCnvsBmp.h"
#include "pixels/vchMask.h"

namespace {

int fail(const std::string& why, int st) {
  std::fprintf(stderr, "zvtool mask: %s\n", why.c_str());
  return st;
}

int cmdMask(int argc, char** argv) {
  if (argc != 4) return fail("needs grow|shrink IN OUT", zvtool::kUsageError);
  const std::string op = argv[1];
  if (op != "grow" && op != "shrink") return fail("unknown operation '" + op + "'", zvtool::kUsageError);

  zv::TMTC img;
  int dpi = 0;
  if (const zv::TStatus st = zv::loadBitmapStatus(img, argv[2], &dpi); st != zv::ST_OK)
    return fail(std::string("cannot read ") + argv[2] + " (status " + std::to_string(st) + ")", st);
  const int32_t w = img.width(), h = img.height();
  // The reader leaves the file's first row (the picture's bottom) in row 0.
  zv::TChannel ch(w, h);
  if (!ch.isEnable()) return fail("out of memory", zv::ST_OUT_OF_MEMORY);
  for (int32_t y = 0; y < h; ++y) {
    const zv::sBGRA* src = img.pixel(0, h - 1 - y);
    uint8_t* dst = ch.byteAt(0, y);
    for (int32_t x = 0; x < w; ++x) dst[x] = src[x].R;
  }

  zv::CBlockVCH mask(w, h), out(w, h);
  if (!mask.isEnable() || !out.isEnable()) return fail("out of memory", zv::ST_OUT_OF_MEMORY);
  mask.copy(ch, 0, 0);
  mask.shrinkMemory();
  // An empty mask has no block to grow or shrink: the result stays empty.
  if (op == "grow")
    out.makeInflateFast(mask);
  else
    out.makeDeflateFast(mask);
  ch.PixelFill(0);
  out.copyTo(ch, 0, 0, false);
  if (!zv::saveChannel(ch, argv[3], dpi))
    return fail(std::string("cannot write ") + argv[3], zv::ST_WRITE_FAILED);
  return zv::ST_OK;
}

}  // namespace

ZVTOOL_COMMAND(mask, "mask", "grow|shrink IN OUT  (a grey BMP grown or shrunk by one pixel)", cmdMask);
