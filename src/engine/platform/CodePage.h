// The legacy 8-bit code page that texts of older files are stored in. A setting the
// program feeds from its profile; until then it follows the user's locale, else
// windows-1252.
#pragma once
#include <string>

namespace zv {

std::string legacyCodePage();
void setLegacyCodePage(const std::string& name);  // an empty name goes back to the default

// The bytes [text, text + len) read in the legacy code page, as UTF-8. A byte that does
// not convert becomes U+FFFD, so nothing is lost silently and nothing fails.
std::string fromLegacyCodePage(const char* text, size_t len);

}  // namespace zv
