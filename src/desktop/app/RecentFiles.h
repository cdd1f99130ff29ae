// The recent-items lists of the main window: the files opened lately (kept in the
// profile under "fileMRU" as "path0", "path1", …, newest first) and the open document
// windows of the window menu. Items are compared exactly: two paths that differ only
// in letter case are two files here.
#pragma once
#include <string>
#include <vector>

namespace zv {

class CSettingsStore;

class TMRUList {
 public:
  explicit TMRUList(size_t maxItems = 9) : m_max(maxItems) {}

  // An item already held moves to the front; a new one goes to position pos (0 = the
  // front) and items beyond the maximum drop off the end.
  void insert(const std::string& item, size_t pos = 0);
  bool remove(const std::string& item);
  void clear() { m_items.clear(); }
  const std::vector<std::string>& items() const { return m_items; }
  size_t maxItems() const { return m_max; }

  // The stored list replaces this one; values that are not "path<n>" strings are skipped.
  void load(CSettingsStore& s, const std::string& key);
  // The key's old values are erased and the list written anew; false when a write failed.
  bool save(CSettingsStore& s, const std::string& key) const;

 private:
  size_t m_max;
  std::vector<std::string> m_items;
};

// The profile key of the recent-files list.
std::string recentFilesKey();

}  // namespace zv
