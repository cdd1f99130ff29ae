/*
 * Reads an ini-style settings file once, in the constructor, and answers lookups from memory
 * afterwards. The text first passes through iniSalvage, which drops or repairs damaged lines, and
 * is then parsed into m_values, a map from normalized path to unescaped text. openKey selects a
 * group, and readValue and valueExists look names up below it until closeKey. Stored paths and
 * lookups both go through normalizedPath, so they must keep using the same rules to meet. The kind
 * of a value (dword, hex or sz prefix) is decoded only when it is read, so a malformed number
 * surfaces there and not at load.
 */
#include "profile/IniFileReader.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zv {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}
// Returns -1 for a character that is no hex digit; callers test for that before they shift the
// result into a number.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}
// One code point as UTF-8 (an escape's value is one UTF-16 unit: its low 16 bits).
void appendUtf8(std::string& out, uint32_t c) {
  // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9.
  // Only a joined surrogate pair from iniUnescapeKey reaches the four-byte form.
  if (c >= 0x10000) {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    // The smallest code point that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    uint32_t c, lowest;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1, c = b & 0x1Fu, lowest = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, c = b & 0x0Fu, lowest = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, c = b & 0x07u, lowest = 0x10000;
    } else {
      return false;
    }
    // The lead byte and its n followers must all be present, so the loop below cannot run past the
    // end of a cut sequence.
    if (s.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3Fu);
    }
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}
// "%UXXXX" at raw[i], or -1.
int32_t unitEscapeAt(const std::string& raw, size_t i) {
  // All six characters must lie inside raw; this also lets iniUnescapeKey probe at i + 6 without
  // checking the length. A result is at most 0xFFFF, so -1 cannot be mistaken for one.
  if (i + 5 >= raw.size() || raw[i] != '%' || raw[i + 1] != 'U') return -1;
  int32_t v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (hexDigit(raw[k]) < 0) return -1;
    v = v << 4 | hexDigit(raw[k]);
  }
  return v;
}
// "a//b/" -> "a/b": the path as the store compares it.
std::string normalizedPath(const std::string& p) {
  std::string out;
  for (char c : p) {
    if (c == '\\') c = '/';
    // A slash at the start is dropped too, so a key outside any group, built as "/name", is stored
    // as "name".
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

// Turns a written group or key name back into its path: a backslash becomes the separator '/',
// %UXXXX and %XX become characters, and a '%' that starts neither stays as it is.
std::string iniUnescapeKey(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      out += '/';
    } else if (const int32_t u = unitEscapeAt(raw, i); u >= 0) {
      // A character past U+FFFF is written as its two UTF-16 halves, one escape each.
      const int32_t low = u >= 0xD800 && u < 0xDC00 ? unitEscapeAt(raw, i + 6) : -1;
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half adds ten bits: %UD83D%UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The pair is twelve characters long, so i moves by 11 and the loop adds the last one.
        appendUtf8(out, 0x10000 + (uint32_t(u - 0xD800) << 10) + uint32_t(low - 0xDC00));
        i += 11;
      } else {
        appendUtf8(out, uint32_t(u));
        i += 5;
      }
    } else if (c == '%' && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0) {
      // The two digits are a code point, not a raw byte: %E9 becomes the two UTF-8 bytes of
      // U+00E9.
      appendUtf8(out, uint32_t(hexDigit(raw[i + 1]) << 4 | hexDigit(raw[i + 2])));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Decodes the text after '=' in one pass over quotes, escapes, comments and commas. Returns false
// for a list, and then leaves out untouched; empty input is one empty item and succeeds.
bool iniUnescapeValue(const std::string& raw, std::string& out) {
  std::vector<std::string> items;
  std::string cur;
  size_t keep = 0;  // cur's length without trailing blanks outside quotes
  bool inQuotes = false;
  const auto endItem = [&] {
    // Cuts the blanks that were added after the last kept character. For `sz:a b  ; note`, cur has
    // grown to 8 characters but keep is 6, leaving "sz:a b".
    cur.resize(keep);
    items.push_back(cur);
    cur.clear();
    keep = 0;
  };
  size_t i = 0;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (!inQuotes) {
      if (c == ';') break;  // the rest of the line is a comment
      if (c == ',') {
        if (!items.empty()) return false;  // a list, however long it goes on
        endItem();
        continue;
      }
      // Only blanks outside quotes get here. They are added without moving keep, so they survive
      // only if more text follows.
      if (isSpace(c)) {
        if (!cur.empty()) cur += c;  // blanks at an item's start are dropped
        continue;
      }
    }
    if (c == '\\' && i + 1 < raw.size()) {
      const char e = raw[++i];
      switch (e) {
        case 'a': cur += '\a'; break;
        case 'b': cur += '\b'; break;
        case 'f': cur += '\f'; break;
        case 'n': cur += '\n'; break;
        case 'r': cur += '\r'; break;
        case 't': cur += '\t'; break;
        case 'v': cur += '\v'; break;
        case 'x': {
          // Takes every hex digit that follows, not a fixed number, and keeps the low 16 bits:
          // \x4e2d is the single character U+4E2D.
          uint32_t v = 0;
          while (i + 1 < raw.size() && hexDigit(raw[i + 1]) >= 0) v = (v << 4) | uint32_t(hexDigit(raw[++i]));
          appendUtf8(cur, v & 0xFFFF);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            uint32_t v = uint32_t(e - '0');
            while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7') v = (v << 3) | uint32_t(raw[++i] - '0');
            appendUtf8(cur, v & 0xFFFF);
          } else {
            cur += e;  // '"', '\'', '\\', '?' and anything else stand for themselves
          }
      }
      // Marks the escaped character as content, so a blank written as \t at the end of a value is
      // not trimmed.
      keep = cur.size();
      continue;
    }
    cur += c;
    keep = cur.size();
  }
  endItem();
  if (items.size() != 1) return false;
  out = items.front();
  return true;
}

// Copies the readable lines of text to kept and describes the others in setAside, numbered from 1.
// Returns whether anything was dropped or repaired; if not, the caller can go on with its own
// text.
bool iniSalvage(const std::string& text, std::string& kept, std::vector<std::string>& setAside) {
  kept.clear();
  setAside.clear();
  bool changed = false;
  size_t pos = 0, number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    std::string line = trimmed(raw);
    // Removes the CR of a CRLF ending before the control character test, which would otherwise
    // reject every line of such a file.
    if (!line.empty() && line.back() == '\r') line = trimmed(line.substr(0, line.size() - 1));
    const auto shown = [&] {
      std::string t = line.substr(0, 80);
      // Bytes that are no text (random bytes, a cut character) show as '?' too.
      const bool text = isValidUtf8(t);
      for (char& c : t)
        if (static_cast<unsigned char>(c) < 32 || c == 127 || (!text && static_cast<unsigned char>(c) >= 128)) c = '?';
      return "line " + std::to_string(number) + ": " + t;
    };
    // The store's writer escapes every control character: a line holding one is
    // damage (random bytes in the file's place are mostly such lines).
    const bool control = std::any_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 32 && c != '\t';
    });
    if (control) {
      setAside.push_back(shown());
      changed = true;
      continue;
    }
    // Closes a group header that lost its bracket, so "[abc" is kept as "[abc]". This must come
    // before the test below, which accepts a line starting with '[' as it is, while the
    // constructor gives up on a header without ']'.
    if (!line.empty() && line[0] == '[' && line.find(']') == std::string::npos && line.find('=') == std::string::npos) {
      kept += line + "]\n";
      setAside.push_back(shown() + " (read as [" + line.substr(1) + "])");
      changed = true;
      continue;
    }
    bool fine = line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[';
    if (const size_t eq = line.find('='); !fine && eq != std::string::npos) {
      // A value is one text of a kind the store writes; anything else cannot be read.
      std::string value;
      // The kind is tested on the unescaped value, so a quoted "sz:..." passes as well. Only the
      // prefix counts here; the digits after dword: or hex: are checked in readValue.
      fine = iniUnescapeValue(line.substr(eq + 1), value) &&
             (value.rfind("dword:", 0) == 0 || value.rfind("hex:", 0) == 0 || value.rfind("sz:", 0) == 0);
    }
    if (!fine) {
      setAside.push_back(shown());
      changed = true;
      continue;
    }
    kept += raw + "\n";
  }
  return changed;
}

// Fills m_values only at the very end, so each early return leaves the reader empty and every
// lookup finds nothing.
CIniFileReader::CIniFileReader(const std::string& file) {
  // Only a regular file: a pipe in the profile's place would hold the run forever.
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // A byte order mark left in place would hide the '[' of a header on the first line, and the keys
  // below it would lose their group.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  {
    std::string kept;
    std::vector<std::string> aside;
    if (iniSalvage(text, kept, aside)) text = std::move(kept);
  }
  std::string section;
  std::map<std::string, std::string> values;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) return;  // damaged: nothing is read, the defaults apply
      const std::string raw = trimmed(line.substr(1, close - 1));
      // The keys outside any group are kept under "[General]"; a group of that name is
      // written "[%General]".
      if (lowerAscii(raw) == "general")
        section.clear();
      else if (lowerAscii(raw) == "%general")
        section = raw.substr(1);
      else
        section = iniUnescapeKey(raw);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = normalizedPath(section + "/" + iniUnescapeKey(trimmed(line.substr(0, eq))));
    std::string value;
    // Text that is no UTF-8 is unreadable, as a damaged value: the default applies.
    if (iniUnescapeValue(line.substr(eq + 1), value) && isValidUtf8(value))
      values[key] = value;
    else
      values.erase(key);
  }
  m_values = std::move(values);
}

// Takes XDG_CONFIG_HOME when it is set and not empty, else .config below HOME, else below the home
// directory in the password database.
std::string CIniFileReader::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/Zelvane/Zelvane.ini";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return home + "/.config/Zelvane/Zelvane.ini";
}

// Succeeds even for a group with no values, so a missing group shows only as missing values.
// Opening another key replaces the current one; groups do not nest.
bool CIniFileReader::openKey(const std::string& path, bool) {
  m_group = normalizedPath(path);
  m_open = true;
  return true;
}

void CIniFileReader::closeKey() {
  m_open = false;
}

const std::string* CIniFileReader::find(const std::string& name) const {
  // closeKey leaves m_group in place, so this flag alone stops lookups after it.
  if (!m_open) return nullptr;
  const auto it = m_values.find(normalizedPath(m_group + "/" + name));
  return it == m_values.end() ? nullptr : &it->second;
}

// Returns nothing both for a missing value and for one whose prefix or digits are malformed.
std::optional<TSettingValue> CIniFileReader::readValue(const std::string& name) const {
  const std::string* v = find(name);
  if (!v) return std::nullopt;
  const std::string& s = *v;
  if (s.rfind("dword:", 0) == 0) {
    const std::string digits = s.substr(6);
    // One to eight digits, so the shifts below cannot lose bits from the 32: "dword:1f" gives 31.
    if (digits.empty() || s.size() > 6 + 8) return std::nullopt;
    uint32_t n = 0;
    for (char c : digits) {
      if (hexDigit(c) < 0) return std::nullopt;
      n = (n << 4) | uint32_t(hexDigit(c));
    }
    return TSettingValue(n);
  }
  if (s.rfind("hex:", 0) == 0) {
    const std::string digits = s.substr(4);
    // Two digits make a byte, so "hex:0aff" gives 0A FF; no digits at all give an empty block.
    if (digits.size() % 2) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
      const int hi = hexDigit(digits[i]), lo = hexDigit(digits[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes.push_back(uint8_t(hi << 4 | lo));
    }
    return TSettingValue(std::move(bytes));
  }
  if (s.rfind("sz:", 0) == 0) return TSettingValue(s.substr(3));
  return std::nullopt;
}

// Tells only that the name is present; readValue may still return nothing for it when its text
// does not decode.
bool CIniFileReader::valueExists(const std::string& name) const {
  return find(name) != nullptr;
}

}  // namespace zv
