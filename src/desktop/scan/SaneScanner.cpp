// The scanner layer over SANE. One CImageScanner holds the library open (sane_init /
// sane_exit are process-wide, so only one lives at a time). Everything a device reports
// (sizes, depths, byte counts) is checked before it sizes a buffer.
#include <QObject>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <memory>

#include "scan/Scanner.h"

namespace zv {

namespace {

std::string statusText(SANE_Status s) { return sane_strstatus(s) ? sane_strstatus(s) : QObject::tr("unknown error").toStdString(); }

// Drivers may change the floating-point environment (rounding, exception masks); the
// program's own arithmetic gets it back on every path out of the layer.
class FloatEnvKept {
 public:
  // Saves on entry and restores in the destructor, so early returns are covered as well.
  FloatEnvKept() { std::fegetenv(&m_env); }
  ~FloatEnvKept() { std::fesetenv(&m_env); }
  FloatEnvKept(const FloatEnvKept&) = delete;
  FloatEnvKept& operator=(const FloatEnvKept&) = delete;

 private:
  std::fenv_t m_env;
};

struct SaneHandle {
  SANE_Handle h = nullptr;
  bool started = false;
  // A scan that was started is cancelled before the device is closed. A null handle means the
  // device was not opened, and nothing is done.
  ~SaneHandle() {
    if (!h) return;
    if (started) sane_cancel(h);
    sane_close(h);
  }
};

// Colour where the device offers it, so that a colour original arrives in colour.
void chooseColourMode(SANE_Handle h) {
  SANE_Int count = 0;
  // In SANE, option 0 holds the number of options, itself included, so the search starts at 1.
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0) continue;
    // An option of another shape is left alone, and the device scans in the mode it already has.
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return;
    if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return;
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
      if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) != 0) continue;
      // The driver may read or write as many bytes as the option's size, so the buffer has at
      // least that many, zero-filled. The sizeof counts the closing null: "Color" needs 6 bytes,
      // and an option of size 32 gets 32.
      std::vector<char> v(size_t(std::max<SANE_Int>(d->size, SANE_Int(sizeof(SANE_VALUE_SCAN_MODE_COLOR)))), 0);
      std::memcpy(v.data(), SANE_VALUE_SCAN_MODE_COLOR, sizeof(SANE_VALUE_SCAN_MODE_COLOR));
      // The status is not needed: the frame format is taken later from what the device reports,
      // whichever mode it kept.
      sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), nullptr);
      return;
    }
    return;
  }
}

// Returns 0 when the resolution is unknown, which does not stop the scan.
int32_t readResolution(SANE_Handle h) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0) continue;
    // The value is read into a single word, so an option of any other size is refused before the
    // driver writes to it.
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != SANE_Int(sizeof(SANE_Word))) return 0;
    SANE_Word w = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return 0;
    // SANE fixed-point numbers carry 16 fraction bits: 19660800 / 65536 gives 300.
    const double dpi = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    return dpi >= 1 && dpi <= 100000 ? int32_t(dpi + 0.5) : 0;
  }
  return 0;
}

SScanFrame frameOf(const SANE_Parameters& p) {
  SScanFrame f;
  switch (p.format) {
    case SANE_FRAME_RGB: f.format = eScanFrame::rgb; break;
    case SANE_FRAME_RED: f.format = eScanFrame::red; break;
    case SANE_FRAME_GREEN: f.format = eScanFrame::green; break;
    case SANE_FRAME_BLUE: f.format = eScanFrame::blue; break;
    default: f.format = eScanFrame::gray; break;
  }
  // The known formats number 0 to 4 with blue last. Anything above was labelled gray by the
  // default case, and the depth of 0 is what tells it apart.
  f.depth = p.format <= SANE_FRAME_BLUE ? p.depth : 0;  // an unknown format is refused below
  f.pixelsPerLine = p.pixels_per_line;
  f.lines = p.lines;
  f.bytesPerLine = p.bytes_per_line;
  return f;
}

// One frame's bytes, until the device says the frame ended. False when it failed or
// was cancelled (result says which).
bool readFrame(SANE_Handle h, SScanFrame& f, eScanResult& result, std::string& error,
               const std::function<bool(int32_t)>& progress, int32_t pass, int32_t passes) {
  const int64_t limit = scanFrameByteLimit(f);
  std::vector<SANE_Byte> chunk(64 * 1024);
  for (;;) {
    if (progress) {
      // A device may not know its number of lines in advance; the pass then counts as 0 percent
      // done until it ends.
      const int64_t done = f.lines > 0 ? int64_t(f.bytes.size()) * 100 / std::max<int64_t>(1, limit) : 0;
      // Asked before each read, so a cancel waits for the read under way. Halfway through the
      // second of three passes the value is (100 + 50) / 3 = 50.
      if (!progress(int32_t((pass * 100 + done) / passes))) {
        result = eScanResult::cancelled;
        return false;
      }
    }
    SANE_Int got = 0;
    const SANE_Status s = sane_read(h, chunk.data(), SANE_Int(chunk.size()), &got);
    // The normal end of a frame, also when fewer bytes came than announced.
    if (s == SANE_STATUS_EOF) return true;
    if (s == SANE_STATUS_CANCELLED) {
      result = eScanResult::cancelled;
      return false;
    }
    if (s != SANE_STATUS_GOOD) {
      result = eScanResult::failed;
      error = QObject::tr("The scanner failed while sending the picture: ").toStdString() + statusText(s);
      return false;
    }
    // A count outside the chunk would make the copy below run past the buffer, so it is taken as
    // nothing received.
    if (got < 0 || got > SANE_Int(chunk.size())) got = 0;
    // A device that sends more than it announced is cut off at what it announced.
    const int64_t room = limit - int64_t(f.bytes.size());
    // With 10 bytes of room and 64 received, 10 are kept. Later reads add nothing, but go on until
    // the device reports the end.
    f.bytes.insert(f.bytes.end(), chunk.begin(), chunk.begin() + std::min<int64_t>(got, std::max<int64_t>(room, 0)));
  }
}

}  // namespace

std::string SScanDevice::label() const {
  std::string s = vendor;
  // The blank goes in only between two names, so a device without a vendor gets no leading blank.
  if (!model.empty()) s += (s.empty() ? "" : " ") + model;
  return s.empty() ? name : s + " (" + name + ")";
}

CImageScanner::CImageScanner() {
  FloatEnvKept fenv;
  SANE_Int version = 0;
  const SANE_Status s = sane_init(&version, nullptr);
  m_ready = s == SANE_STATUS_GOOD;
  if (!m_ready) m_initError = QObject::tr("The scanner layer could not start: ").toStdString() + statusText(s);
}

CImageScanner::~CImageScanner() {
  FloatEnvKept fenv;
  // Only a successful sane_init is paired with sane_exit.
  if (m_ready) sane_exit();
}

bool CImageScanner::available(std::string* error) const {
  if (error) *error = m_initError;
  return m_ready;
}

std::vector<SScanDevice> CImageScanner::devices(std::string& error) {
  std::vector<SScanDevice> out;
  if (!available(&error)) return out;
  FloatEnvKept fenv;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network devices as well as local ones. The list belongs to SANE and ends
  // with a null pointer, so the strings are copied out.
  const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    error = QObject::tr("The scanners could not be listed: ").toStdString() + statusText(s);
    return out;
  }
  auto str = [](const char* p) { return std::string(p ? p : ""); };
  // A device without a name is skipped, as acquire could not open it; other missing texts become
  // empty.
  for (; list && *list; ++list)
    if ((*list)->name) out.push_back({str((*list)->name), str((*list)->vendor), str((*list)->model), str((*list)->type)});
  return out;
}

eScanResult CImageScanner::acquire(const std::string& device, SScanImage& out, std::string& error,
                                   const std::function<bool(int32_t)>& progress) {
  // Cleared first, so a failure before the frames are assembled leaves no earlier picture behind.
  out = {};
  if (!available(&error)) return eScanResult::unavailable;
  // Declared before the device handle and so destroyed after it: the cancel and close in that
  // destructor are covered too.
  FloatEnvKept fenv;
  SaneHandle dev;
  SANE_Status s = sane_open(device.c_str(), &dev.h);
  if (s != SANE_STATUS_GOOD) {
    // A failed open leaves nothing to close, so the destructor must find null.
    dev.h = nullptr;
    error = QObject::tr("The scanner \"%1\" could not be opened: ").arg(QString::fromStdString(device)).toStdString() +
            statusText(s);
    return eScanResult::failed;
  }
  chooseColourMode(dev.h);
  // Read after the mode is set, because changing one SANE option can change others.
  const int32_t dpi = readResolution(dev.h);

  // One frame for grey or RGB; three-pass devices send red, green and blue apart.
  std::vector<SScanFrame> frames;
  eScanResult result = eScanResult::ok;
  for (int32_t pass = 0;; ++pass) {
    s = sane_start(dev.h);
    // Set even when the start fails, so that every way out from here cancels before closing.
    dev.started = true;
    if (s == SANE_STATUS_CANCELLED) return eScanResult::cancelled;
    if (s != SANE_STATUS_GOOD) {
      error = QObject::tr("The scanner could not start: ").toStdString() + statusText(s);
      return eScanResult::failed;
    }
    SANE_Parameters p{};
    // Asked after sane_start, when SANE gives the values of the actual frame rather than an
    // estimate.
    if (sane_get_parameters(dev.h, &p) != SANE_STATUS_GOOD) {
      error = QObject::tr("The scanner gives no picture size.").toStdString();
      return eScanResult::failed;
    }
    SScanFrame f = frameOf(p);
    // Must come before readFrame, which derives its byte limit from these sizes.
    if (!validScanFrame(f, error)) return eScanResult::failed;
    const bool separate = f.format != eScanFrame::gray && f.format != eScanFrame::rgb;
    if (!readFrame(dev.h, f, result, error, progress, pass, separate ? 3 : 1)) return result;
    frames.push_back(std::move(f));
    // Grey and RGB stop after one frame. Separate colours go on until the device marks the last
    // frame, and stop at three even if it never does.
    if (p.last_frame || !separate || frames.size() >= 3) break;
  }
  out.dpi = dpi;
  if (!assembleScan(frames, out, error)) return eScanResult::failed;
  return eScanResult::ok;
}

}  // namespace zv
