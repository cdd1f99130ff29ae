// The row filter a PNG writer picks by the usual heuristic: the filter whose output
// bytes, each read as a signed distance from zero, sum smallest; on a tie the earlier
// of none, sub, up, average, Paeth. Worked out here on whole rows at once, it lets the
// encoder name each row's filter instead of having the library try all five byte by
// byte, and the file comes out the same.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zv {

enum class EPngRowFilter : uint8_t { None, Sub, Up, Average, Paeth };

// row and prev hold `width` pixels of `pixelBytes` bytes (3 or 4), of which the first
// `channels` (3 or 4, at most pixelBytes) are written, in any order; prev is the row
// written before (null: the first row, read as zeros). allowed: bit i for filter i.
EPngRowFilter choosePngRowFilter(const uint8_t* row, const uint8_t* prev, int32_t width, int pixelBytes,
                                 int channels, unsigned allowed = 0x1Fu);
// The filters worth trying on a picture of that size, as libpng limits them: a single
// row has nothing above it, a single column nothing to its left.
unsigned pngFiltersForSize(int32_t width, size_t height);

// The row as a PNG holds it: red, green, blue (and alpha when channels is 4) from
// pixels of blue, green, red (and a fourth byte) of pixelBytes bytes. dst holds
// width * channels + 1 bytes (the last one is scratch).
void pngRowFromBgr(const uint8_t* src, int32_t width, int pixelBytes, int channels, uint8_t* dst);

// The `bytes` bytes of row (in the file's channel order, `channels` bytes a pixel) put
// through filter f into dst; prev is the row before in the same order (null: the first
// row, read as zeros).
void pngFilterRow(EPngRowFilter f, const uint8_t* row, const uint8_t* prev, size_t bytes, int channels, uint8_t* dst);

}  // namespace zv
