/*
 * Turns byte counts, the zoom and the view rotation into short display strings, with one snprintf
 * helper for the texts that hold a decimal value; plain byte counts are written out as whole
 * numbers.
 */
#include "app/StatusText.h"

#include <cstdio>

namespace zv {

namespace {
constexpr uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;

std::string printed(const char* fmt, double v, const char* label = nullptr) {
  char buf[96];
  if (label)
    std::snprintf(buf, sizeof buf, fmt, label, v);
  else
    std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
}  // namespace

std::string memoryStatusText(const std::string& label, uint64_t bytes) {
  const char* l = label.c_str();
  // Strict comparisons leave an exact unit in the smaller one: 1024 gives "1024 Bytes" and 1025
  // gives "1.00 KB", while FormatByteSize already turns 1024 into "1.00 KB".
  if (bytes > kGiB) return printed("%s : %.2f GB", double(bytes) / double(kGiB), l);
  if (bytes > kMiB) return printed("%s : %.2f MB", double(bytes) / double(kMiB), l);
  if (bytes > kKiB) return printed("%s : %.2f KB", double(bytes) / double(kKiB), l);
  return label + " : " + std::to_string(bytes) + " Bytes";
}

std::string FormatByteSize(uint64_t bytes) {
  if (bytes < kKiB) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4u B", unsigned(bytes));
    return buf;
  }
  if (bytes < kMiB) return printed("%4.2f KB", double(bytes) / double(kKiB));
  if (bytes < kGiB) return printed("%4.2f MB", double(bytes) / double(kMiB));
  return printed("%4.2f GB", double(bytes) / double(kGiB));
}

std::string zoomStatusText(float percent) {
  return printed("%.1f %%", double(percent));
}

std::string rotationStatusText(float degrees) {
  // A view turned back to zero must not read "-0.0".
  double shown = -double(degrees);
  // Negating 0.0 gives -0.0, which compares equal to 0, so the assignment drops the sign.
  if (shown == 0) shown = 0;
  return printed("%.1f \xC2\xB0", shown);
}

}  // namespace zv
