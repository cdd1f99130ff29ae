// Texts of the desktop in the language shown: English in the code, looked up through the
// translation installed for the locale (see app/Language.h).
#pragma once
#include <string>

namespace zv {

// An English text in the language shown, for the messages kept as UTF-8 strings.
std::string trStd(const char* english);

}  // namespace zv
