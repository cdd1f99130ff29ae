// The scanner layer over SANE. One CImageScanner holds the library open (sane_init /
// sane_exit are process-wide, so only one lives at a time). Everything a device reports
// (sizes, depths, byte counts) is checked before it sizes a buffer.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/scan/Scanner.h"

namespace zv {

namespace {

std::string statusText(SANE_Status s) { return sane_strstatus(s) ? sane_strstatus(s) : "unknown error"; }

// Closes the device on each return path of acquire. A scan that was started is cancelled first,
// because SANE wants sane_cancel before the handle is closed, even after a scan that ended
// normally.
struct SaneHandle {
  SANE_Handle h = nullptr;
  bool started = false;
  ~SaneHandle() {
    if (!h) return;
    if (started) sane_cancel(h);
    sane_close(h);
  }
};

// Colour where the device offers it, so that a colour original arrives in colour.
void chooseColourMode(SANE_Handle h) {
  SANE_Int count = 0;
  // Option 0 holds the number of options, itself included, so the search starts at 1.
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0) continue;
    // The first option with the mode's name decides. If it is no string list, or cannot be set
    // now, the device keeps its current mode.
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return;
    if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return;
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
      if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) != 0) continue;
      // SANE passes string values in a buffer of d->size bytes, so the buffer is at least that
      // long. The zero fill pads it, and sizeof counts the terminating null.
      std::vector<char> v(size_t(std::max<SANE_Int>(d->size, SANE_Int(sizeof(SANE_VALUE_SCAN_MODE_COLOR)))), 0);
      std::memcpy(v.data(), SANE_VALUE_SCAN_MODE_COLOR, sizeof(SANE_VALUE_SCAN_MODE_COLOR));
      // The status is not looked at: if the device refuses, the scan goes on in the mode it had.
      sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), nullptr);
      return;
    }
    return;
  }
}

// Returns dots per inch, or 0 when the device gives no usable figure. It runs after
// chooseColourMode because setting one option may change others.
int32_t readResolution(SANE_Handle h) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0) continue;
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != SANE_Int(sizeof(SANE_Word))) return 0;
    SANE_Word w = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return 0;
    // SANE_Fixed has 16 fraction bits: a word of 19660800 is 300.0.
    const double dpi = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    // Rounds to the nearest whole number, so 299.6 becomes 300. The range test comes first, which
    // keeps the conversion to int32_t from overflowing.
    return dpi >= 1 && dpi <= 100000 ? int32_t(dpi + 0.5) : 0;
  }
  return 0;
}

struct SFrame {
  SANE_Parameters p{};
  std::vector<uint8_t> bytes;
};

// Red, green and blue passes carry one channel each, like grey.
int32_t channelsOf(SANE_Frame f) { return f == SANE_FRAME_RGB ? 3 : 1; }

// The parameters a frame may have: a known format, depth 1, 8 or 16, a width and height
// within bounds and rows long enough for their pixels.
bool validFrame(const SANE_Parameters& p, std::string& error) {
  const bool formatOK = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_RED ||
                        p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
  if (!formatOK || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
    error = "The scanner sends a picture format that cannot be read.";
    return false;
  }
  // Computed in 64 bits so that a huge reported width cannot wrap. For 2550 RGB pixels at depth 8
  // this is 61200 bits: a row must have at least 7650 bytes and at most 11746, the 4096 extra
  // being allowed as padding.
  const int64_t bits = int64_t(p.pixels_per_line) * channelsOf(p.format) * p.depth;
  // A line count of -1 means the height is not known beforehand; 0 and other negatives are
  // refused. What passes has at least one pixel and one byte per row, so later code may divide by
  // both.
  if (p.pixels_per_line < 1 || p.pixels_per_line > kScanMaxSide || p.lines == 0 || p.lines > kScanMaxSide ||
      p.lines < -1 || int64_t(p.bytes_per_line) < (bits + 7) / 8 || int64_t(p.bytes_per_line) > bits / 8 + 4096) {
    error = "The scanner reports a picture size that cannot be used.";
    return false;
  }
  return true;
}

// One frame's bytes, until the device says the frame ended. False when it failed or
// was cancelled (result says which).
bool readFrame(SANE_Handle h, SFrame& f, eScanResult& result, std::string& error,
               const std::function<bool(int32_t)>& progress, int32_t pass, int32_t passes) {
  // Appends to f.bytes and never resizes it to fit whole rows; acquire works out how many rows are
  // complete.
  const int64_t rowBytes = f.p.bytes_per_line;
  // With an unknown height the row count is capped by the side limit and by the pixel limit
  // divided by the width, so the buffer stays bounded.
  const int64_t maxRows = f.p.lines > 0 ? f.p.lines : std::min<int64_t>(kScanMaxSide, kScanMaxPixels / f.p.pixels_per_line);
  const int64_t limit = rowBytes * maxRows;
  std::vector<SANE_Byte> chunk(64 * 1024);
  for (;;) {
    if (progress) {
      const int64_t done = f.p.lines > 0 ? int64_t(f.bytes.size()) * 100 / std::max<int64_t>(1, limit) : 0;
      // Asked before each read, so a cancel takes effect within one chunk. Halfway through the
      // second of three passes it reports (100 + 50) / 3 = 50. With an unknown height, done stays
      // 0 and the figure moves only between passes.
      if (!progress(int32_t((pass * 100 + done) / passes))) {
        result = eScanResult::cancelled;
        return false;
      }
    }
    SANE_Int got = 0;
    const SANE_Status s = sane_read(h, chunk.data(), SANE_Int(chunk.size()), &got);
    if (s == SANE_STATUS_EOF) return true;
    if (s == SANE_STATUS_CANCELLED) {
      result = eScanResult::cancelled;
      return false;
    }
    if (s != SANE_STATUS_GOOD) {
      result = eScanResult::failed;
      error = "The scanner failed while sending the picture: " + statusText(s);
      return false;
    }
    if (got < 0 || got > SANE_Int(chunk.size())) got = 0;
    // A device that sends more than it announced is cut off at what it announced.
    const int64_t room = limit - int64_t(f.bytes.size());
    // With 1000 bytes announced, 900 stored and 300 received, 100 are kept. Reading continues
    // after the limit until the device reports the end, and the surplus is dropped.
    f.bytes.insert(f.bytes.end(), chunk.begin(), chunk.begin() + std::min<int64_t>(got, std::max<int64_t>(room, 0)));
  }
}

// Sample i of a row (channel c of `channels`) as eight bits.
uint8_t sample(const uint8_t* row, int32_t depth, int64_t i, bool grayOneBit) {
  // The index counts samples, not pixels: for RGB rows the caller passes x * 3 plus the channel.
  if (depth == 8) return row[i];
  if (depth == 16) {
    uint16_t v;
    std::memcpy(&v, row + i * 2, 2);  // native byte order, as SANE sends it
    // Keeps the high byte: 0xABCD becomes 0xAB.
    return uint8_t(v >> 8);
  }
  // The leftmost pixel is the highest bit: sample 10 is in byte 1, at bit 7 - 2 = 5.
  const bool bit = (row[i >> 3] >> (7 - (i & 7))) & 1;
  // A one-bit grey line marks black with 1; colour bits are intensities.
  return grayOneBit ? (bit ? 0 : 255) : (bit ? 255 : 0);
}

}  // namespace

std::string SScanDevice::label() const {
  // Gives "vendor model (name)", without the part that is empty, and the bare name when both are.
  std::string s = vendor;
  if (!model.empty()) s += (s.empty() ? "" : " ") + model;
  return s.empty() ? name : s + " (" + name + ")";
}

CImageScanner::CImageScanner() {
  SANE_Int version = 0;
  const SANE_Status s = sane_init(&version, nullptr);
  m_ready = s == SANE_STATUS_GOOD;
  if (!m_ready) m_initError = "The scanner layer could not start: " + statusText(s);
}

CImageScanner::~CImageScanner() {
  // sane_exit must only pair with a sane_init that succeeded.
  if (m_ready) sane_exit();
}

bool CImageScanner::available(std::string* error) const {
  // Written on success too, replacing older text in the caller's string; acquire later tests that
  // string for being empty.
  if (error) *error = m_initError;
  return m_ready;
}

std::vector<SScanDevice> CImageScanner::devices(std::string& error) {
  std::vector<SScanDevice> out;
  if (!available(&error)) return out;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network devices as well as local ones.
  const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    error = "The scanners could not be listed: " + statusText(s);
    return out;
  }
  // The list belongs to SANE and lasts only until the next listing or sane_exit, so its strings
  // are copied; null becomes empty.
  auto str = [](const char* p) { return std::string(p ? p : ""); };
  for (; list && *list; ++list)
    if ((*list)->name) out.push_back({str((*list)->name), str((*list)->vendor), str((*list)->model), str((*list)->type)});
  return out;
}

eScanResult CImageScanner::acquire(const std::string& device, SScanImage& out, std::string& error,
                                   const std::function<bool(int32_t)>& progress) {
  out = {};
  if (!available(&error)) return eScanResult::unavailable;
  SaneHandle dev;
  SANE_Status s = sane_open(device.c_str(), &dev.h);
  if (s != SANE_STATUS_GOOD) {
    // Keeps the destructor from closing a handle that was never opened.
    dev.h = nullptr;
    error = "The scanner \"" + device + "\" could not be opened: " + statusText(s);
    return eScanResult::failed;
  }
  chooseColourMode(dev.h);
  const int32_t dpi = readResolution(dev.h);

  // One frame for grey or RGB; three-pass devices send red, green and blue apart.
  std::vector<SFrame> frames;
  eScanResult result = eScanResult::ok;
  for (int32_t pass = 0;; ++pass) {
    s = sane_start(dev.h);
    // Set before the status is looked at, so a failed start is cancelled as well.
    dev.started = true;
    if (s == SANE_STATUS_CANCELLED) return eScanResult::cancelled;
    if (s != SANE_STATUS_GOOD) {
      error = "The scanner could not start: " + statusText(s);
      return eScanResult::failed;
    }
    SFrame f;
    // Asked after sane_start, since before it SANE gives only an estimate.
    if (sane_get_parameters(dev.h, &f.p) != SANE_STATUS_GOOD || !validFrame(f.p, error)) {
      if (error.empty()) error = "The scanner gives no picture size.";
      return eScanResult::failed;
    }
    const bool separate = f.p.format == SANE_FRAME_RED || f.p.format == SANE_FRAME_GREEN || f.p.format == SANE_FRAME_BLUE;
    if (!readFrame(dev.h, f, result, error, progress, pass, separate ? 3 : 1)) return result;
    frames.push_back(std::move(f));
    // Ends after a grey or RGB frame, after the frame marked as last, or after three passes.
    if (frames.back().p.last_frame || !separate || frames.size() >= 3) break;
  }

  const SANE_Parameters& p0 = frames[0].p;
  // Only complete rows count: 20000 bytes at 7650 per row make 2 rows. The loop below lowers this
  // to the shortest pass, so no row is read beyond any frame's bytes.
  int64_t rows = int64_t(frames[0].bytes.size()) / p0.bytes_per_line;
  for (const SFrame& f : frames)
    if (f.p.pixels_per_line != p0.pixels_per_line || f.p.depth != p0.depth || f.p.bytes_per_line != p0.bytes_per_line) {
      error = "The scanner's colour passes do not match.";
      return eScanResult::failed;
    } else {
      rows = std::min<int64_t>(rows, int64_t(f.bytes.size()) / f.p.bytes_per_line);
    }
  if (rows < 1) {
    error = "The scanner sent no picture.";
    return eScanResult::failed;
  }
  out.width = p0.pixels_per_line;
  out.height = int32_t(rows);
  out.dpi = dpi;
  // Starts as opaque black, because separate passes OR their colour into the pixel; a colour that
  // no pass delivers stays 0.
  out.pixels.assign(size_t(out.width) * size_t(rows), 0xFF000000u);
  for (const SFrame& f : frames) {
    // Pixels are 0xAARRGGBB: red 0x12, green 0x34 and blue 0x56 give 0xFF123456. The shift matters
    // only for separate passes.
    const int32_t shift = f.p.format == SANE_FRAME_RED ? 16 : f.p.format == SANE_FRAME_GREEN ? 8 : 0;
    const bool grayBit = f.p.format == SANE_FRAME_GRAY && f.p.depth == 1;
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* row = f.bytes.data() + y * f.p.bytes_per_line;
      uint32_t* dst = out.pixels.data() + y * out.width;
      for (int32_t x = 0; x < out.width; ++x) {
        if (f.p.format == SANE_FRAME_RGB) {
          const uint32_t r = sample(row, f.p.depth, int64_t(x) * 3, false);
          const uint32_t g = sample(row, f.p.depth, int64_t(x) * 3 + 1, false);
          const uint32_t b = sample(row, f.p.depth, int64_t(x) * 3 + 2, false);
          dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
        } else if (f.p.format == SANE_FRAME_GRAY) {
          const uint32_t v = sample(row, f.p.depth, x, grayBit);
          dst[x] = 0xFF000000u | v << 16 | v << 8 | v;
        } else {
          dst[x] |= uint32_t(sample(row, f.p.depth, x, false)) << shift;
        }
      }
    }
  }
  return eScanResult::ok;
}

}  // namespace zv
