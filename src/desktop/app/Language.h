// The language the program shows. Every text is English in the code; with a Chinese
// locale the Chinese texts come from a translator, and the engine names new layers in
// the same language. Names already stored in documents and presets stay as stored.
#pragma once
#include <QLocale>
#include <QString>

namespace zv {

// Installs the translation the locale asks for (none for English, which also takes an
// earlier one away) and passes the default layer words to the engine; false when the
// program shows English.
bool InstallLanguage(const QLocale& locale = QLocale());
// The Chinese text of an English one, empty when it has none.
QString ChineseTextOf(const char* english);

}  // namespace zv
