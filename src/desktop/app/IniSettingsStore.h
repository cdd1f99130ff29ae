// The settings store as one INI file (under the user's config folder in the program).
// Each value keeps its kind in the file ("dword:", "hex:" or "sz:" before it), so a
// number and a text that look alike are never confused. Writes go to the file through
// a temporary file and a rename; a file that can't be parsed is kept beside (renamed
// with ".damaged") and the store starts from the lines that could be read.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "profile/SettingsStore.h"

class QSettings;

namespace zv {

class CIniSettingsStore : public CSettingsStore {
 public:
  explicit CIniSettingsStore(const std::string& file);
  ~CIniSettingsStore() override;
  bool openKey(const std::string& path, bool create) override;
  void closeKey() override;
  std::optional<TSettingValue> readValue(const std::string& name) const override;
  bool writeValue(const std::string& name, const TSettingValue& v) override;
  bool deleteValue(const std::string& name) override;
  bool valueExists(const std::string& name) const override;
  bool flush() override;
  // True when the file was damaged at opening: it was kept beside as ".damaged" and what
  // could be read of it is in use.
  bool wasDamaged() const { return m_damaged; }
  // What to tell the user about it (empty when it was whole): the lines set aside, and
  // the values read so far that could not be read as their kind (their defaults apply).
  std::string damageText() const;
  // A second program beside the running one reads the profile but never writes it: the
  // running program's settings are the ones kept. Writes then change nothing.
  void keepFileAsItIs() { m_readOnly = true; }

  // The profile file of the user: $XDG_CONFIG_HOME/Zelvane/Zelvane.ini (or ~/.config).
  static std::string defaultPath();

 private:
  std::string m_file;
  std::unique_ptr<QSettings> m_settings;
  bool m_inGroup = false;
  bool m_damaged = false;
  bool m_readOnly = false;
  std::vector<std::string> m_setAside;
  mutable std::vector<std::string> m_unreadable;  // "group/name=value" of values not read
  mutable std::string m_group;
};

}  // namespace zv
