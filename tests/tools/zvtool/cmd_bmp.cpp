// BMP subcommands: read a file with the engine's reader and write it back with one
// of its writers, or report what the reader makes of a file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Registry.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

// The reader leaves the file's first row (the picture's bottom) in row 0; the
// writers put row 0 last. Turning the rows over in between keeps the picture
// upright from file to file.
void flipRows(zv::TMTC& img) {
  const size_t rowBytes = static_cast<size_t>(img.m_dwWidth) * 4;
  // The two indices close in from both ends and stop when they meet, so a height of 5 swaps rows 0
  // and 4, then 1 and 3, and leaves row 2 alone. A height of 0 or 1 swaps nothing.
  for (int32_t top = 0, bottom = img.m_dwHeight - 1; top < bottom; ++top, --bottom) {
    auto* a = static_cast<uint8_t*>(img.seek(0, top));
    auto* b = static_cast<uint8_t*>(img.seek(0, bottom));
    std::swap_ranges(a, a + rowBytes, b);
  }
}

// Takes the whole text or nothing: empty text and trailing characters are refused, and out keeps
// its old value on failure. The range check comes before the cast, so a number too big for long,
// which strtol clamps, is refused too.
bool parseInt(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

int refuse(const char* cmd, const char* what) {
  std::fprintf(stderr, "zvtool %s: %s\n", cmd, what);
  return zvtool::kUsageError;
}

// A refused file or a failed write, named with its status.
int failed(const char* cmd, const char* doing, const char* path, zv::TStatus st) {
  std::fprintf(stderr, "zvtool %s: cannot %s %s (status %d)\n", cmd, doing, path, st);
  return st;
}

int cmdCopy(int argc, char** argv) {
  int bits = 32, dpi = -1, channel = zv::ctRed;
  const char* paths[2] = {nullptr, nullptr};
  int npaths = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails this test and the path test below, and so
    // ends as an unexpected argument.
    if (a == "-bits" && i + 1 < argc) {
      if (!parseInt(argv[++i], bits) || (bits != 8 && bits != 24 && bits != 32))
        return refuse("bmp-copy", "-bits takes 32, 24 or 8");
    } else if (a == "-dpi" && i + 1 < argc) {
      if (!parseInt(argv[++i], dpi)) return refuse("bmp-copy", "-dpi takes a number");
    } else if (a == "-channel" && i + 1 < argc) {
      const char* names = "bgra";
      // strchr also finds the terminating zero, so an empty value gives a hit there; testing *hit
      // first refuses it before argv[i][1] would read past its end.
      const char* hit = std::strchr(names, argv[++i][0]);
      if (!hit || !*hit || argv[i][1]) return refuse("bmp-copy", "-channel takes b, g, r or a");
      // The position in "bgra" is the byte offset inside a pixel: r gives 2.
      channel = static_cast<int>(hit - names);
    } else if (npaths < 2 && a.size() && a[0] != '-') {
      paths[npaths++] = argv[i];
    } else {
      return refuse("bmp-copy", ("unexpected argument '" + a + "'").c_str());
    }
  }
  if (npaths != 2) return refuse("bmp-copy", "needs IN and OUT");

  zv::TMTC img;
  int fileDpi = 0;
  if (const zv::TStatus st = zv::loadBitmapStatus(img, paths[0], &fileDpi); st != zv::ST_OK)
    return failed("bmp-copy", "read", paths[0], st);
  // Without -dpi, or with a negative one, the copy keeps the resolution read from the file.
  if (dpi < 0) dpi = fileDpi;
  flipRows(img);
  zv::TStatus st = zv::ST_OK;
  if (bits == 32) st = zv::saveBitmap32Status(img, paths[1], dpi);
  if (bits == 24) st = zv::saveBitmapStatus(img, paths[1], dpi);
  // The 32- and 24-bit copies end here; only 8 goes on to extract a channel.
  if (bits != 8) return st == zv::ST_OK ? st : failed("bmp-copy", "write", paths[1], st);

  zv::TChannel ch(img.m_dwWidth, img.m_dwHeight);
  for (int32_t y = 0; y < img.m_dwHeight; ++y) {
    const auto* src = static_cast<const uint8_t*>(img.seek(0, y));
    auto* dst = static_cast<uint8_t*>(ch.seek(0, y));
    // Keeps one byte of each four: with channel 2, x = 3 reads byte 14.
    for (int32_t x = 0; x < img.m_dwWidth; ++x) dst[x] = src[x * 4 + channel];
  }
  // saveChannel's result is only tested for success, so any failure is reported as
  // ST_WRITE_FAILED.
  return zv::saveChannel(ch, paths[1], dpi) ? zv::ST_OK
                                            : failed("bmp-copy", "write", paths[1], zv::ST_WRITE_FAILED);
}

int cmdInfo(int argc, char** argv) {
  if (argc != 2) return refuse("bmp-info", "needs one file");
  zv::TMTC img;
  int dpi = 0;
  const zv::TStatus st = zv::loadBitmapStatus(img, argv[1], &dpi);
  if (st != zv::ST_OK) return failed("bmp-info", "read", argv[1], st);
  std::printf("%d %d %d\n", img.m_dwWidth, img.m_dwHeight, dpi);
  return st;
}

}  // namespace

// The first argument only names the static registrar, as an identifier cannot hold the hyphen of
// the command's name.
ZVTOOL_COMMAND(bmp_copy, "bmp-copy", "IN OUT [-bits 32|24|8] [-dpi N] [-channel b|g|r|a]", cmdCopy);
ZVTOOL_COMMAND(bmp_info, "bmp-info", "IN  (prints width height dpi)", cmdInfo);
