// The program's texts are English in the code. A language's texts come from its
// catalogue, the compiled form (.qm) of a translation source under data/translations,
// read by the engine itself and by the desktop's translator; a text the catalogue does
// not hold stays English. Names already stored in documents, presets and recordings are
// never looked up here.
#pragma once
#include <string>

// Marks an English text kept in a table for shownText (or the desktop's translation) to
// look up where it is shown.
#define ZV_TEXT_NOOP(english) english

namespace zv {

// The text as shown: english itself, or its form in the catalogue in use.
// The pointer lives as long as the program (english must too).
const char* shownText(const char* english);
// shownText of an English text made of UTF-8, as the 16-bit form names are kept in.
std::u16string shownText16(const char* english);
// The catalogue's form of an English text, null when the catalogue in use has none or
// the texts are English.
const char* translatedTextOf(const char* english);
// Shows the texts of the catalogue at path from now on. False, and the texts stay as
// they were, when the file cannot be read as a catalogue.
bool useTextCatalogue(const std::string& path);
// English texts again.
void useNoTextCatalogue();
// The language the catalogue in use names ("zh_CN"), empty while the texts are English.
std::string shownTextLanguage();
// The catalogue every translator file of the program shares its texts under: the texts
// read the same wherever they are shown.
inline constexpr const char* kTextCatalogueContext = "Zelvane";

}  // namespace zv
