// Writes the pixel kernels' tables as C++ initialisers, run once by the build, so the
// program starts with them in its read-only data instead of computing them (65,536
// powers among them) at every start. The arithmetic is the one the kernels were
// defined with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) return 1;
  std::fprintf(f, "// Made by genPixelTables at build time; do not edit.\n");
  // Soft light as a power curve of the destination: s = 127 and 128 give exponent 1
  // (the identity row), darker sources raise the exponent towards 255/128, lighter ones
  // lower it towards 128/255. Evaluated in extended precision and rounded half up.
  std::fprintf(f, "#define ZV_SOFT_LIGHT_TABLE \\\n");
  for (int s = 0; s < 256; ++s) {
    const long double e = s < 128 ? (255.0L - s) / 128.0L : 128.0L / s;
    for (int d = 0; d < 256; ++d) {
      const long double v = std::floor(std::pow(d / 255.0L, e) * 255.0L + 0.5L);
      std::fprintf(f, "%d,", int(std::min(v, 255.0L)));
    }
    std::fprintf(f, " \\\n");
  }
  std::fprintf(f, "\n");
  // Division by n in 2^k < n < 2^(k+1) as a multiply by f = 2^(16+k)/n and a shift. f is
  // kept in single precision and rounded to the nearest integer mul; when that rounded
  // down, mul/2^shift is a little below 1/n, and adding rnd = 1 to x lifts the exact
  // multiples of n back onto their quotient. With x <= 255*n the product stays below 2^32.
  uint32_t rec[256][3] = {};
  rec[1][0] = 1, rec[1][1] = 0xFFFF, rec[1][2] = 16;  // (x + 1) * 65535 >> 16 = x for x <= 255
  for (uint32_t k = 1; k < 8; ++k) {
    rec[1u << k][1] = 0x8000, rec[1u << k][2] = 15 + k;
    for (uint32_t n = (1u << k) + 1; n < (2u << k) && n < 256; ++n) {
      const uint32_t shift = 16 + k;
      const float fl = static_cast<float>(static_cast<long double>(1u << shift) / n);
      const double fd = fl;
      rec[n][0] = fd - std::floor(fd) < 0.5 ? 1 : 0;
      rec[n][1] = static_cast<uint32_t>(std::floor(fd + 0.5));
      rec[n][2] = shift;
    }
  }
  std::fprintf(f, "#define ZV_RECIPROCAL_TABLE \\\n");
  for (int n = 0; n < 256; ++n) std::fprintf(f, "{%uu, %uu, %uu}, \\\n", rec[n][0], rec[n][1], rec[n][2]);
  std::fprintf(f, "\n");
  // Products of a weight i and a value j: floor(i * j / 255), and j lerped from white
  // by i, 255 - floor(i * (255 - j) / 255).
  for (int inv = 0; inv < 2; ++inv) {
    std::fprintf(f, inv ? "#define ZV_INV_MUL_TABLE \\\n" : "#define ZV_MUL_TABLE \\\n");
    for (uint32_t i = 0; i < 256; ++i) {
      for (uint32_t j = 0; j < 256; ++j) std::fprintf(f, "%u,", inv ? 255 - i * (255 - j) / 255 : i * j / 255);
      std::fprintf(f, " \\\n");
    }
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
