/*
 * Turns the command line's arguments into an SBatchConfig. parseSwitches takes them in order:
 * isSwitchArgument strips the dash, and the rest is matched against whole words first and then
 * against prefixes whose value follows in the same argument. Problems never stop the loop; they
 * collect as warnings or as one error text for the caller to look at.
 */
#include "platform/zvConfig.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace zv {

const char* const kProductName = "Zelvane";

SBatchConfig& zvConfig() {
  static SBatchConfig cfg;
  return cfg;
}

bool isSwitchArgument(const std::string& arg, std::string& text) {
  if (arg.size() < 1 || arg[0] != '-') return false;
  text = arg.substr(1);
  return true;
}

std::string unknownSwitchText(const std::string& arg) {
  return "unknown command line switch!\r    arg = " + arg;
}

namespace {

bool startsWith(const std::string& s, const char* p, size_t n) {
  return s.size() >= n && strncasecmp(s.c_str(), p, n) == 0;
}

// The value after a switch's letters: one leading ':' is dropped.
std::string valueAfter(const std::string& s, size_t n) {
  std::string r = s.substr(n);
  if (!r.empty() && r[0] == ':') r.erase(0, 1);
  return r;
}

// Takes the whole string or nothing: "12x" is refused because strtol stops at the x. errno is
// cleared first, since strtol sets it only on overflow, and the range test is needed where long is
// wider than 32 bits. On failure out keeps its value.
bool parseInt32(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

}  // namespace

SBatchConfig parseSwitches(const std::vector<std::string>& args) {
  SBatchConfig c;
  bool switchesEnded = false;
  for (const std::string& arg : args) {
    std::string sw;
    if (switchesEnded || !isSwitchArgument(arg, sw)) {
      if (!arg.empty()) c.files.push_back(arg);
      continue;
    }
    if (sw == "-") {
      switchesEnded = true;
      continue;
    }
    const auto badNumber = [&] {
      // The first error stays; later ones do not replace it.
      if (c.error.empty()) c.error = "'" + arg + "' is not a valid integer value";
    };
    if (strcasecmp(sw.c_str(), "render") == 0) {
      c.renderMode = true;
      c.viewerMode = false;
    } else if (strcasecmp(sw.c_str(), "viewer") == 0) {
      c.renderMode = true;
      c.viewerMode = true;
    } else if (startsWith(sw, "bmp", 3)) {
      c.renderOutputBmp = 1;
    } else if (startsWith(sw, "jpg", 3)) {
      c.renderOutputJpeg = 1;
      if (!parseInt32(valueAfter(sw, 3), c.renderJpegQuality))
        badNumber();
      else if ((c.renderJpegQuality < 1 || c.renderJpegQuality > 100) && c.error.empty())
        c.error = "'" + arg + "': the JPEG quality lies within 1 .. 100";
    } else if (startsWith(sw, "png", 3)) {
      // The three-letter prefixes must be tested before the one-letter ones: "-txt" would
      // otherwise match "t" and fail as the number "xt".
      c.renderOutputPng = 1;
    } else if (startsWith(sw, "txt", 3)) {
      c.renderOutputText = 1;
    } else if (startsWith(sw, "o", 1)) {
      c.renderOutputFolder = valueAfter(sw, 1);
    } else if (startsWith(sw, "t", 1)) {
      // "-t:5" and "-t5" both give 5; a bare "-t" gives 10.
      const std::string v = valueAfter(sw, 1);
      if (v.empty())
        c.viewerWaitSeconds = 10;
      else if (!parseInt32(v, c.viewerWaitSeconds))
        badNumber();
      else if (c.viewerWaitSeconds < 0 && c.error.empty())
        c.error = "'" + arg + "': the seconds to wait cannot be negative";
    } else if (startsWith(sw, "w", 1)) {
      // The window that would receive the result: there is no such window here (the
      // exit status carries the result), but the number must still be one.
      int32_t ignored = 0;
      if (!parseInt32(valueAfter(sw, 1), ignored)) badNumber();
    } else {
      c.warnings.push_back(unknownSwitchText(arg));
    }
  }
  return c;
}

}  // namespace zv
