/*
 * Checks what a scanner says about its frames and turns their samples into one opaque 32-bit
 * picture. validScanFrame must pass before a frame's numbers are used as divisors or sizes, and
 * assembleScan runs it on each frame before doing so. The height comes from the bytes that
 * arrived, not from the announced line count alone.
 */
#include "platform/ScanFrames.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

int32_t channelsOf(eScanFrame f) { return f == eScanFrame::rgb ? 3 : 1; }

// Sample i of a row as eight bits; 16-bit samples by their high byte.
uint8_t sample(const uint8_t* row, int32_t depth, int64_t i, bool grayOneBit) {
  if (depth == 8) return row[i];
  if (depth == 16) {
    uint16_t v;
    // Copied rather than cast, because a row may start at an odd address. 0x1234 gives 0x12.
    std::memcpy(&v, row + i * 2, 2);
    return uint8_t(v >> 8);
  }
  // The leftmost pixel is the highest bit: sample 10 is bit 5 of byte 1.
  const bool bit = (row[i >> 3] >> (7 - (i & 7))) & 1;
  // A one-bit grey line marks black with 1; colour bits are intensities.
  return grayOneBit ? (bit ? 0 : 255) : (bit ? 255 : 0);
}

}  // namespace

bool validScanFrame(const SScanFrame& f, std::string& error) {
  if (f.depth != 1 && f.depth != 8 && f.depth != 16) {
    error = "The scanner sends a picture format that cannot be read.";
    return false;
  }
  // Widened to 64 bits first, so that a huge reported width cannot overflow before the range test
  // below.
  const int64_t bits = int64_t(f.pixelsPerLine) * channelsOf(f.format) * f.depth;
  // An unknown height (-1) counts as one row here. Ten one-bit pixels need (10 + 7) / 8 = 2 bytes
  // a row and may have at most 10 / 8 + 4096 = 4097.
  if (f.pixelsPerLine < 1 || f.pixelsPerLine > kScanMaxSide || f.lines == 0 || f.lines < -1 ||
      f.lines > kScanMaxSide || int64_t(f.pixelsPerLine) * std::max(1, f.lines) > kScanMaxPixels ||
      int64_t(f.bytesPerLine) < (bits + 7) / 8 || int64_t(f.bytesPerLine) > bits / 8 + 4096) {
    error = "The scanner reports a picture size that cannot be used.";
    return false;
  }
  return true;
}

int64_t scanFrameByteLimit(const SScanFrame& f) {
  // With no announced height, a width of 10000 allows 2^28 / 10000 = 26843 rows, while widths up
  // to 8947 reach the 30000 side limit. The max calls keep an unchecked description from dividing
  // by zero or giving a negative limit.
  const int64_t rows = f.lines > 0 ? f.lines
                                   : std::min<int64_t>(kScanMaxSide, kScanMaxPixels / std::max(1, f.pixelsPerLine));
  return int64_t(std::max(0, f.bytesPerLine)) * rows;
}

bool assembleScan(const std::vector<SScanFrame>& frames, SScanImage& out, std::string& error) {
  // The caller sets dpi beforehand; it is the one field that survives the reset, also on failure.
  const int32_t dpi = out.dpi;
  out = {};
  out.dpi = dpi;
  if (frames.empty()) {
    error = "The scanner sent no picture.";
    return false;
  }
  const SScanFrame& f0 = frames[0];
  const bool separate = f0.format != eScanFrame::gray && f0.format != eScanFrame::rgb;
  if (frames.size() > (separate ? 3u : 1u)) {
    error = "The scanner sent more colour passes than a picture has.";
    return false;
  }
  int64_t rows = INT64_MAX;
  for (const SScanFrame& f : frames) {
    if (!validScanFrame(f, error)) return false;
    const bool sep = f.format != eScanFrame::gray && f.format != eScanFrame::rgb;
    if (sep != separate || f.pixelsPerLine != f0.pixelsPerLine || f.depth != f0.depth ||
        f.bytesPerLine != f0.bytesPerLine) {
      error = "The scanner's colour passes do not match.";
      return false;
    }
    // The division drops a partial last row: 1050 bytes at 100 a row make 10 rows. Bytes beyond
    // the announced lines are ignored.
    int64_t got = int64_t(f.bytes.size()) / f.bytesPerLine;
    if (f.lines > 0) got = std::min<int64_t>(got, f.lines);
    // The shortest pass sets the height, so the copying below stays inside the bytes of all of
    // them.
    rows = std::min(rows, std::min<int64_t>(got, kScanMaxPixels / f.pixelsPerLine));
  }
  if (rows < 1) {
    error = "The scanner sent no picture.";
    return false;
  }
  out.width = f0.pixelsPerLine;
  out.height = int32_t(rows);
  // Separate passes are ORed in, so they start from opaque black, and a colour without a pass
  // stays 0. Grey and RGB overwrite whole words.
  out.pixels.assign(size_t(out.width) * size_t(rows), separate ? 0xFF000000u : 0u);
  for (const SScanFrame& f : frames) {
    const int32_t shift = f.format == eScanFrame::red ? 16 : f.format == eScanFrame::green ? 8 : 0;
    const bool grayBit = f.format == eScanFrame::gray && f.depth == 1;
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* row = f.bytes.data() + y * f.bytesPerLine;
      uint32_t* dst = out.pixels.data() + y * out.width;
      for (int32_t x = 0; x < out.width; ++x) {
        if (f.format == eScanFrame::rgb) {
          const uint32_t r = sample(row, f.depth, int64_t(x) * 3, false);
          const uint32_t g = sample(row, f.depth, int64_t(x) * 3 + 1, false);
          const uint32_t b = sample(row, f.depth, int64_t(x) * 3 + 2, false);
          dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
        } else if (f.format == eScanFrame::gray) {
          const uint32_t v = sample(row, f.depth, x, grayBit);
          dst[x] = 0xFF000000u | v << 16 | v << 8 | v;
        } else {
          dst[x] |= uint32_t(sample(row, f.depth, x, false)) << shift;
        }
      }
    }
  }
  return true;
}

}  // namespace zv
