// The per-user settings store the profile lives in: keys made of subkeys, each holding
// named values of three kinds (32-bit words, byte blocks and strings). The program keeps
// it in one INI file under the user's config folder; tests use the in-memory store.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zv {

using TSettingValue = std::variant<uint32_t, std::vector<uint8_t>, std::string>;

class CSettingsStore {
 public:
  virtual ~CSettingsStore() = default;
  // Opens a key (a path such as "Software\\...\\config"), making it when create is set.
  virtual bool openKey(const std::string& path, bool create) = 0;
  virtual void closeKey() = 0;
  // Values of the open key. A read of a value stored as another kind gives nothing.
  virtual std::optional<TSettingValue> readValue(const std::string& name) const = 0;
  virtual bool writeValue(const std::string& name, const TSettingValue& v) = 0;
  virtual bool deleteValue(const std::string& name) = 0;
  virtual bool valueExists(const std::string& name) const = 0;
  // Makes what was written lasting; false when it could not be.
  virtual bool flush() { return true; }
};

// Everything in memory: keys are made on demand; a key can be marked as one that can
// be neither opened nor made, and writes can be made to fail, so the failure paths of
// the profile can be tried.
class CMemorySettingsStore : public CSettingsStore {
 public:
  std::map<std::string, std::map<std::string, TSettingValue>> keys;
  std::vector<std::string> brokenKeys;
  bool failWrites = false;

  bool openKey(const std::string& path, bool create) override;
  void closeKey() override { m_open.clear(); }
  std::optional<TSettingValue> readValue(const std::string& name) const override;
  bool writeValue(const std::string& name, const TSettingValue& v) override;
  bool deleteValue(const std::string& name) override;
  bool valueExists(const std::string& name) const override;

 private:
  std::string m_open;
};

}  // namespace zv
