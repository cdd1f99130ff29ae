// zvtool resample: runs one resampling, turn or flip on a raw image file, so that
// script tests can compare it with an independent computation.
//
// Raw image files (test driver only): width and height as little-endian 32-bit
// values, then width * height BGRA pixels, rows top-down.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/channelResample.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"

namespace {

using namespace zv;

// Accepts a file only if its length fits its header exactly: a 2 x 3 image takes 8 + 2 * 3 * 4 =
// 32 bytes. A side of 0 or above 65536, a short row or a trailing byte gives false. The file is
// closed on each path after it opens, but img may be left partly filled after a failure.
bool loadRaw(const char* path, TMTC& img) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint32_t hdr[2];
  bool ok = std::fread(hdr, 4, 2, f) == 2 && hdr[0] > 0 && hdr[1] > 0 && hdr[0] <= 65536 && hdr[1] <= 65536;
  if (ok) ok = img.Resize(int32_t(hdr[0]), int32_t(hdr[1]));
  // ok is tested before each row, so a failed Resize reads nothing and the first short row ends
  // the loop.
  for (int32_t y = 0; ok && y < img.height(); ++y)
    ok = std::fread(img.rowAddr(y), 4, size_t(img.width()), f) == size_t(img.width());
  if (ok) ok = std::fgetc(f) == EOF;  // nothing may follow the pixels
  std::fclose(f);
  return ok;
}

// Writes the layout loadRaw reads, one row at a time through rowAddr. The first failed write stops
// the loop, and its status is handed to SaveFileSafely.
bool saveRaw(const char* path, const TMTC& img) {
  return zv::SaveFileSafely(path, [&](zv::TStream& s) {
           const uint32_t hdr[2] = {uint32_t(img.width()), uint32_t(img.height())};
           zv::TStatus st = s.WriteBuffer(hdr, sizeof hdr);
           for (int32_t y = 0; st == zv::ST_OK && y < img.height(); ++y)
             st = s.WriteBuffer(img.rowAddr(y), int64_t(img.width()) * 4);
           return st;
         }) == zv::ST_OK;
}

// Reads n whole decimal numbers; the caller must make sure that argv holds that many. An empty
// argument, trailing text as in "12x" or a value outside 32 bits gives false, with the earlier
// entries of out already set.
bool parseInts(int n, char** argv, int32_t* out) {
  for (int i = 0; i < n; ++i) {
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out[i] = int32_t(v);
  }
  return true;
}

// out is overwritten even when the text is refused, so use it only after true.
bool parseFloat(const char* s, float& out) {
  char* end = nullptr;
  out = std::strtof(s, &end);
  return end != s && *end == '\0';
}

// Loads the source before looking at the operation, so an unreadable input is reported even if the
// operation is unknown. "true" or "false" on standard output is the operation's own result; the
// image is saved in both cases, and the exit status then tells only whether saving worked.
int run(int argc, char** argv) {
  if (argc < 4) return zvtool::kUsageError;
  const std::string op = argv[1];
  const char* in = argv[2];
  const char* outPath = argv[3];
  char** a = argv + 4;
  const int n = argc - 4;
  TMTC src;
  if (!loadRaw(in, src)) {
    std::fprintf(stderr, "zvtool resample: cannot read %s\n", in);
    return ST_READ_FAILED;
  }
  // Ten is the largest count passed to sized, by scale and scale2.
  int32_t v[10];
  TMTC dst;
  bool result = false;
  // Parses count numbers into v and gives dst the size of the first two. The count is checked
  // first so that parsing stays inside argv. In the conditions below it comes last, so dst is
  // resized only for a matching operation, and a false drops through to the usage error.
  auto sized = [&](int count) {
    if (n < count || !parseInts(count, a, v) || v[0] <= 0 || v[1] <= 0) return false;
    return dst.Resize(v[0], v[1]);
  };
  if ((op == "scale" || op == "scale2") && n == 10 && sized(10)) {
    CScaleImageTMTC s(&src, &dst);
    const sBox sb{v[2], v[3], v[4], v[5]}, db{v[6], v[7], v[8], v[9]};
    result = op == "scale" ? s.scale(sb, db) : s.scale2(sb, db);
  } else if (op == "smallen" && n == 2 && sized(2)) {
    result = FilterSmallenPart(src, dst, 0, 0, dst.width(), dst.height());
  } else if (op == "smallenhq" && n == 2 && sized(2)) {
    result = FilterSmallenHQ(src, dst);
  } else if (op == "smallenpart" && n == 6 && sized(6)) {
    result = FilterSmallenPart(src, dst, v[2], v[3], v[4], v[5]);
  } else if (op == "rotate" && (n == 6 || n == 10)) {
    float rot, zoom;
    int32_t cp[2], box[4];
    // The arguments mix whole numbers and fractions, so only DW and DH go through sized and the
    // rest are parsed by position.
    if (!sized(2) || !parseInts(2, a + 2, cp) || !parseFloat(a[4], rot) || !parseFloat(a[5], zoom))
      return zvtool::kUsageError;
    // Without the optional box the whole destination is used.
    sBox b{0, 0, dst.width(), dst.height()};
    if (n == 10) {
      if (!parseInts(4, a + 6, box)) return zvtool::kUsageError;
      b = sBox{box[0], box[1], box[2], box[3]};
    }
    result = BltRotationPart(src, dst, TPoint{cp[0], cp[1]}, b, rot, zoom);
  } else if (op == "bytes" && n == 8 && sized(2)) {
    // The blue bytes of the source as an 8-bit plane, turned and scaled into
    // the blue bytes of the destination.
    float f[5];
    int32_t fill;
    for (int i = 0; i < 5; ++i)
      if (!parseFloat(a[2 + i], f[i])) return zvtool::kUsageError;
    if (!parseInts(1, a + 7, &fill) || fill < 0 || fill > 255) return zvtool::kUsageError;
    // The sides are widened before multiplying, since 65536 * 65536 doesn't fit in 32 bits.
    std::vector<uint8_t> plane(size_t(src.width()) * size_t(src.height())), out(size_t(v[0]) * size_t(v[1]));
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) plane[size_t(y) * src.width() + x] = src.pixel(x, y)->B;
    result = transformByteImage(out.data(), plane.data(), sSize{v[0], v[1]}, src.size(), f[0], f[1], f[2],
                                f[3], f[4], uint8_t(fill));
    // Only blue is stored; the other three bytes of each pixel stay as they were after Resize.
    for (int32_t y = 0; y < v[1]; ++y)
      for (int32_t x = 0; x < v[0]; ++x) dst.pixel(x, y)->B = out[size_t(y) * v[0] + x];
  } else if ((op == "fliptb" || op == "fliplr" || op == "rot180") && n == 4 && parseInts(4, a, v)) {
    // The turn works in place on a full copy of the source, so these operations take a box but no
    // destination size.
    if (!dst.Resize(src.width(), src.height())) return ST_OUT_OF_MEMORY;
    dst.copyPixels(src);
    sBox b{v[0], v[1], v[2], v[3]};
    result = op == "fliptb" ? flipTB(dst, b) : op == "fliplr" ? flipLR(dst, b) : rot180(dst, b);
  } else {
    return zvtool::kUsageError;
  }
  std::printf("%s\n", result ? "true" : "false");
  return saveRaw(outPath, dst) ? 0 : ST_WRITE_FAILED;
}

}  // namespace

ZVTOOL_COMMAND(resample, "resample",
               "OP IN OUT ARGS  (raw: u32 width, u32 height, BGRA rows)\n"
               "      scale|scale2 DW DH sx sy sw sh dx dy dw dh; smallen|smallenhq DW DH;\n"
               "      smallenpart DW DH dx dy dw dh;\n"
               "      rotate DW DH cpx cpy rot zoom [bx by bw bh];\n"
               "      bytes DW DH ox oy angle scalex scaley fill (blue bytes);\n"
               "      fliptb|fliplr|rot180 x y w h",
               run);
