// Texts of the chunked files: titles are UTF-16LE in the file and UTF-8 in the
// program; documents of version 1 or lower hold 8-bit texts of the legacy code page,
// which ReadAnsiString turns into UTF-8 through the code-page setting.
#pragma once
#include <cstdint>
#include <string>

namespace zv {

std::u16string fileUtf8ToUtf16(const std::string& s);
std::string fileUtf16ToUtf8(const std::u16string& s);

// A set file read short: says how many of its promised entries were lost (label names
// the set, untranslated) and hands the count back through missing when asked.
void warnUnreadEntries(int32_t promised, int32_t read, int32_t* missing, const char* label);

}  // namespace zv
