// The profile's INI file read without the desktop library, for the command-line runs
// that only read it (a render never saves the profile): the file CIniSettingsStore
// writes, parsed into memory once. Writes are refused. A file that cannot be read leaves
// the defaults; a line that cannot be parsed is passed over (see iniSalvage), the rest
// is read. The file itself is never touched.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "profile/SettingsStore.h"

namespace zv {

class CIniFileReader : public CSettingsStore {
 public:
  explicit CIniFileReader(const std::string& file);
  bool openKey(const std::string& path, bool create) override;
  void closeKey() override;
  std::optional<TSettingValue> readValue(const std::string& name) const override;
  bool writeValue(const std::string&, const TSettingValue&) override { return false; }
  bool deleteValue(const std::string&) override { return false; }
  bool valueExists(const std::string& name) const override;
  bool flush() override { return false; }

  // The same file as CIniSettingsStore::defaultPath().
  static std::string defaultPath();

 private:
  // Full key ("group/sub/name", slashes single, none at either end) -> value text.
  std::map<std::string, std::string> m_values;
  std::string m_group;
  bool m_open = false;
  const std::string* find(const std::string& name) const;
};

// The lines of an INI text that can be read, and those that cannot: a section line
// without its closing bracket is taken to end there (its name is all it holds), and a
// line that is neither a section, a comment nor "key=value" with a value of a kind the
// store writes ("dword:", "hex:", "sz:"), or that holds a control character, is set
// aside as "line N: text". `kept` is the text without the lines set aside and with the repaired
// brackets; false when nothing had to change.
bool iniSalvage(const std::string& text, std::string& kept, std::vector<std::string>& setAside);

// The value text of one line after its '=', as the INI file keeps a string: quotes,
// backslash escapes and the commas that would make it a list. False for a list of more
// than one item (which is no single text).
bool iniUnescapeValue(const std::string& raw, std::string& out);
// A section or key name: "%XX" and "%UXXXX" escapes, and '\' for the path separator.
std::string iniUnescapeKey(const std::string& raw);

}  // namespace zv
