// Texts of the chunked files: titles are UTF-16LE in the file and UTF-8 in the
// program; documents of version 1 or lower hold 8-bit texts of the legacy code page.
#pragma once
#include <string>

namespace zv {

std::u16string fileUtf8ToUtf16(const std::string& s);
std::string fileUtf16ToUtf8(const std::u16string& s);
// 8-bit text of the legacy code page (windows-1252) to UTF-8, and back (characters
// the code page lacks become '?').
std::string legacyToUtf8(const std::string& s);
std::string utf8ToLegacy(const std::string& s);

}  // namespace zv
