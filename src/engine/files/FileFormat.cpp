/*
 * Tells a file's kind from its name alone, without opening the file. The suffix that fileExtension
 * cuts off is compared, without regard to case, with a fixed table, and a suffix the table lacks
 * gives frmtUnknown.
 */
#include "files/FileFormat.h"

#include <cctype>

namespace zv {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

struct SExtKind {
  const char* ext;
  frmtType kind;
};

// Searched in order; the first match wins.
constexpr SExtKind kExtensions[] = {
    {".wpb", frmtWPB}, {".wpe", frmtWPE}, {".zvi", frmtZVI},  {".zes", frmtZES},   {".ze6", frmtZE6},
    {".ze5", frmtZE5}, {".cne", frmtZE5}, {".ze4", frmtZE4},  {".ca4", frmtZE4},   {".ze3", frmtZE3},
    {".ca3", frmtZE3}, {".bmp", frmtBMP}, {".jpg", frmtJPEG}, {".jpeg", frmtJPEG}, {".jpe", frmtJPEG},
    {".png", frmtPNG}, {".psd", frmtPSD},
};

}  // namespace

std::string_view fileExtension(std::string_view path) {
  // The slash is searched for as well, so whichever comes last decides: "a.b/c" stops at the slash
  // and gives an empty view, "a/b.tar.PNG" gives ".PNG".
  const size_t dot = path.find_last_of("./");
  if (dot == std::string_view::npos || path[dot] != '.') return {};
  return path.substr(dot);
}

frmtType fileTypeOfExtension(std::string_view path) {
  const std::string_view ext = fileExtension(path);
  for (const SExtKind& e : kExtensions) {
    if (equalsNoCase(ext, e.ext)) return e.kind;
  }
  return frmtUnknown;
}

}  // namespace zv
