// Selection engine subcommands on raw files, for the script tests' outside oracles:
//   flood W H IN.bgra X Y TOL AA OUT.raw   queue-linear flood fill of a 32-bit image
//                                         (bytes B, G, R, A row by row) from (X, Y);
//                                         OUT gets the 8-bit output channel row by row
//   selext grow|shrink N W H IN.raw OUT.raw  grow or shrink an 8-bit picture by N pixels
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Registry.h"
#include "platform/SafeFile.h"
#include "selection/DlgSelExt.h"
#include "selection/fdfill.h"

namespace {

bool num(const char* s, int64_t lo, int64_t hi, int32_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = int32_t(v);
  return true;
}

bool readAll(const char* path, std::vector<uint8_t>& buf, size_t need) {
  std::ifstream f(path, std::ios::binary);
  buf.assign(need, 0);
  return f && f.read(reinterpret_cast<char*>(buf.data()), std::streamsize(need)) &&
         size_t(f.gcount()) == need;
}

bool writeAll(const char* path, const uint8_t* p, size_t n) {
  return zv::SaveBytesSafely(path, p, n) == zv::ST_OK;
}

int cmdFlood(int argc, char** argv) {
  int32_t w, h, x, y, tol, aa;
  if (argc != 9 || !num(argv[1], 1, 8192, w) || !num(argv[2], 1, 8192, h) || !num(argv[4], -1, 1 << 20, x) ||
      !num(argv[5], -1, 1 << 20, y) || !num(argv[6], 0, 255, tol) || !num(argv[7], 0, 1, aa))
    return zvtool::kUsageError;
  std::vector<uint8_t> in;
  if (!readAll(argv[3], in, size_t(w) * size_t(h) * 4)) return 9;
  zv::TMTC img(w, h);
  zv::TChannel out(w, h);
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(img.pixel(0, r), in.data() + size_t(r) * size_t(w) * 4, size_t(w) * 4);
  zv::CQLFloodFiller f(&img, nullptr, &out, {0, 0}, nullptr, uint8_t(tol));
  f.setAntiAlias(aa != 0);
  if (!f.FloodFill({x, y})) return 2;
  std::vector<uint8_t> o(size_t(w) * size_t(h));
  for (int32_t r = 0; r < h; ++r) std::memcpy(o.data() + size_t(r) * size_t(w), out.byteAt(0, r), size_t(w));
  return writeAll(argv[8], o.data(), o.size()) ? 0 : 8;
}

int cmdSelExt(int argc, char** argv) {
  int32_t n, w, h;
  if (argc != 7 || (std::string(argv[1]) != "grow" && std::string(argv[1]) != "shrink") ||
      !num(argv[2], 1, 64, n) || !num(argv[3], 1, 8192, w) || !num(argv[4], 1, 8192, h))
    return zvtool::kUsageError;
  std::vector<uint8_t> in, out(size_t(w) * size_t(h));
  if (!readAll(argv[5], in, out.size())) return 9;
  if (!zv::growShrinkRows(in.data(), w, h, n, std::string(argv[1]) == "grow", out.data())) return 1;
  return writeAll(argv[6], out.data(), out.size()) ? 0 : 8;
}

}  // namespace

ZVTOOL_COMMAND(flood, "flood", "W H IN.bgra X Y TOL AA OUT.raw  (flood fill of a raw 32-bit image)",
               cmdFlood);
ZVTOOL_COMMAND(selext, "selext",
               "grow|shrink N W H IN.raw OUT.raw  (grey grow or shrink of a raw 8-bit image)", cmdSelExt);
