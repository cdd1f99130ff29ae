// The language the program shows. Every text is English in the code; a language's texts
// come from its catalogue (zelvane_<language>.qm) in the program's translation folder,
// Qt's own from the catalogue Qt ships for the same language, and the engine names new
// layers in it. Without a catalogue for the locale every text stays English. Names
// already stored in documents and presets stay as stored.
#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>

namespace zv {

// The folders the catalogues are looked for in, first to last: the installed data
// folder beside the program (<prefix>/share/zelvane/translations for <prefix>/bin), then
// the build tree's.
QStringList TextCatalogueFolders();
// Installs the catalogue the locale asks for (none for English or a language without
// one, which also takes an earlier one away), shows the engine's texts from it and
// passes the default layer words to the engine; false when the program shows English.
bool InstallLanguage(const QLocale& locale = QLocale(), const QStringList& folders = TextCatalogueFolders());

}  // namespace zv
