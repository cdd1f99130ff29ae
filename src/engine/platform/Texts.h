// The program's texts are English in the code. With Chinese chosen, the texts that
// have a Chinese form in the one table of the program's texts are shown in it; names
// already stored in documents, presets and recordings are never looked up here.
#pragma once
#include <string>

// Marks an English text kept in a table for shownText (or the desktop's translation) to
// look up where it is shown.
#define ZV_TEXT_NOOP(english) english

namespace zv {

// The text as shown: english itself, or its Chinese form while Chinese is chosen.
// The pointer lives as long as the program (english must too).
const char* shownText(const char* english);
// shownText of an English text made of UTF-8, as the 16-bit form names are kept in.
std::u16string shownText16(const char* english);
// The Chinese form of an English text, null when the table has none.
const char* chineseTextOf(const char* english);
void setChineseTexts(bool on);
bool chineseTextsShown();

}  // namespace zv
