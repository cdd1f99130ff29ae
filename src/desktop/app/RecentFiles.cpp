/*
 * Keeps a bounded list of distinct strings and moves it to and from a settings store. load and
 * save build the value names with the same function, so the two stay in step. save erases old
 * values before writing, as the tail of a longer list would otherwise come back at the next load.
 */
#include "app/RecentFiles.h"

#include <algorithm>

#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"

namespace zv {

namespace {
// A list written by a build that kept more items than this one is still erased whole.
constexpr size_t kErasedValues = 64;

std::string valueName(size_t i) {
  return "path" + std::to_string(i);
}
}  // namespace

void TMRUList::insert(const std::string& item, size_t pos) {
  if (item.empty() || m_max == 0) return;
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it != m_items.end()) {
    m_items.erase(it);
    m_items.insert(m_items.begin(), item);
    return;
  }
  // A pos past the end is cut to the size: pos 5 in a list of 2 appends. In a full list an
  // appended item is dropped again by the resize.
  m_items.insert(m_items.begin() + std::ptrdiff_t(std::min(pos, m_items.size())), item);
  if (m_items.size() > m_max) m_items.resize(m_max);
}

bool TMRUList::remove(const std::string& item) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end()) return false;
  m_items.erase(it);
  return true;
}

void TMRUList::load(CSettingsStore& s, const std::string& key) {
  m_items.clear();
  if (!s.openKey(key, false)) return;
  for (size_t i = 0; i < kErasedValues && m_items.size() < m_max; ++i) {
    const auto v = s.readValue(valueName(i));
    if (!v || !std::holds_alternative<std::string>(*v)) continue;
    const std::string& path = std::get<std::string>(*v);
    if (!path.empty() && std::find(m_items.begin(), m_items.end(), path) == m_items.end()) m_items.push_back(path);
  }
  s.closeKey();
}

bool TMRUList::save(CSettingsStore& s, const std::string& key) const {
  if (!s.openKey(key, true)) return false;
  for (size_t i = 0; i < kErasedValues; ++i)
    if (s.valueExists(valueName(i))) s.deleteValue(valueName(i));
  bool ok = true;
  // The write stands before && ok, so a failed value does not keep the later ones from being
  // written.
  for (size_t i = 0; i < m_items.size(); ++i) ok = s.writeValue(valueName(i), m_items[i]) && ok;
  s.closeKey();
  return ok;
}

std::string recentFilesKey() {
  return std::string(kProfileKey) + "\\fileMRU";
}

}  // namespace zv
