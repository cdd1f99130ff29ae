/*
 * Converts 8-bit text to UTF-8 through iconv. Each conversion asks for the page name anew: the
 * stored setting, or when that is empty a guess from the locale variables. A mutex guards the
 * setting, and callers get a copy, so a change affects only later conversions.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zv {

namespace {

std::mutex g_codePageLock;
std::string g_codePage;  // empty: the default

// The code page a user of this locale's language had as the system's 8-bit one.
std::string localeCodePage() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string loc;
  // The first variable that is set and not empty decides, even if its language is not in the
  // table.
  for (const char* v : vars)
    if (const char* s = std::getenv(v); s && *s) {
      loc = s;
      break;
    }
  struct Entry {
    const char* prefix;
    const char* page;
  } table[] = {{"ja", "CP932"},  {"zh_TW", "CP950"}, {"zh_HK", "CP950"}, {"zh", "CP936"},  {"ko", "CP949"},
               {"ru", "CP1251"}, {"uk", "CP1251"},   {"bg", "CP1251"},   {"pl", "CP1250"}, {"cs", "CP1250"},
               {"hu", "CP1250"}, {"el", "CP1253"},   {"tr", "CP1254"}};
  // The first matching prefix wins, so zh_TW and zh_HK must stand before the plain zh.
  for (const Entry& e : table)
    if (loc.compare(0, std::strlen(e.prefix), e.prefix) == 0) return e.page;
  return "WINDOWS-1252";
}

}  // namespace

std::string legacyCodePage() {
  std::lock_guard<std::mutex> g(g_codePageLock);
  return g_codePage.empty() ? localeCodePage() : g_codePage;
}

void setLegacyCodePage(const std::string& name) {
  std::lock_guard<std::mutex> g(g_codePageLock);
  g_codePage = name;
}

std::string fromLegacyCodePage(const char* text, size_t len) {
  std::string out;
  if (len == 0) return out;
  iconv_t cd = iconv_open("UTF-8", legacyCodePage().c_str());
  if (cd == iconv_t(-1)) cd = iconv_open("UTF-8", "WINDOWS-1252");  // an unknown setting
  if (cd == iconv_t(-1)) return std::string(text, len);
  char* in = const_cast<char*>(text);
  size_t inLeft = len;
  char buf[256];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, size_t(o - buf));
    // E2BIG only means that buf is full: its content is already appended and the loop goes on from
    // the advanced in.
    if (r == size_t(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: one byte becomes the replacement character.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      // Resets the converter's state, so that the bad sequence does not affect the bytes after it.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace zv
