// A scanned picture put together from the frames a scanner sent: grey, RGB, or red,
// green and blue apart, at 1, 8 or 16 bits. Everything in a frame's description comes
// from the device and is checked before it sizes anything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

enum class eScanFrame : uint8_t { gray, rgb, red, green, blue };

struct SScanFrame {
  eScanFrame format = eScanFrame::gray;
  int32_t depth = 8;           // bits per sample: 1, 8 or 16 (16-bit samples in native order)
  int32_t pixelsPerLine = 0;
  int32_t lines = -1;          // -1: not known before the end
  int32_t bytesPerLine = 0;
  std::vector<uint8_t> bytes;  // what arrived, whole rows or not
};

// An acquired picture: top-down rows of 0xAARRGGBB words, every alpha 255.
struct SScanImage {
  int32_t width = 0, height = 0;
  int32_t dpi = 0;  // the scan's resolution, 0 when the device gives none
  std::vector<uint32_t> pixels;
};

// The largest side and pixel count a scan may have; a device reporting more is refused
// rather than trusted with an allocation.
constexpr int32_t kScanMaxSide = 30000;
constexpr int64_t kScanMaxPixels = int64_t(1) << 28;

// The description a frame may have: a known depth, a width and height within bounds,
// rows long enough for their pixels (and not absurdly longer). error says why not.
bool validScanFrame(const SScanFrame& f, std::string& error);
// The most bytes a frame may bring: its announced rows, or as many as the bounds allow.
int64_t scanFrameByteLimit(const SScanFrame& f);
// The picture from one grey or RGB frame, or from separate colour frames of one size;
// false (error set) when they are invalid, mismatched or hold no whole row. Rows that
// never arrived are cut off.
bool assembleScan(const std::vector<SScanFrame>& frames, SScanImage& out, std::string& error);

}  // namespace zv
