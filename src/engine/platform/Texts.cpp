// The catalogues of the program's texts: the .qm files lrelease compiles from the
// translation sources, read here without Qt (the engine never loads it) and by the
// desktop's translator through Qt. Only what the lookup needs is read: the language and,
// of each message in the shared context, its English source and first translation.
#include "platform/Texts.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace zv {

namespace {

struct SCatalogue {
  std::string bytes;  // the file, compared when the same catalogue is asked for again
  std::string language;
  std::list<std::string> texts;  // the translations in UTF-8; a list keeps them in place
  std::unordered_map<std::string_view, const char*> table;
};

// The file's sections and the tags of a message's fields, as lrelease writes them.
constexpr unsigned char kQmMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                        0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
enum : uint8_t { kQmMessages = 0x69, kQmLanguage = 0xa7 };
enum : uint8_t {
  kQmEnd = 1,
  kQmSourceText16 = 2,
  kQmTranslation = 3,
  kQmContext16 = 4,
  kQmObsolete1 = 5,
  kQmSourceText = 6,
  kQmContext = 7,
  kQmComment = 8,
};
constexpr uint32_t kQmNullString = 0xFFFFFFFFu;

uint32_t qmBE32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void qmAppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// UTF-16 big-endian, as the catalogue keeps translations; false on a broken pair.
bool qmUtf16ToUtf8(const unsigned char* p, size_t bytes, std::string& out) {
  if (bytes % 2) return false;
  for (size_t i = 0; i < bytes; i += 2) {
    uint32_t c = uint32_t(p[i]) << 8 | p[i + 1];
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 4 > bytes) return false;
      const uint32_t low = uint32_t(p[i + 2]) << 8 | p[i + 3];
      if (low < 0xDC00 || low >= 0xE000) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    qmAppendUtf8(out, c);
  }
  return true;
}

bool readQmMessages(const unsigned char* p, size_t size, SCatalogue& cat) {
  const std::string_view shared = kTextCatalogueContext;
  size_t at = 0;
  std::string_view source, context, comment;
  bool hasSource = false;
  std::string translation;
  bool hasTranslation = false;
  while (at < size) {
    const uint8_t tag = p[at++];
    if (tag == kQmEnd) {
      if (hasSource && hasTranslation && context == shared && comment.empty() && !translation.empty()) {
        cat.texts.push_back(std::move(translation));
        cat.table.emplace(source, cat.texts.back().c_str());
      }
      source = context = comment = {};
      hasSource = hasTranslation = false;
      translation.clear();
      continue;
    }
    if (tag == kQmObsolete1) {
      if (size - at < 4) return false;
      at += 4;
      continue;
    }
    if (tag < kQmSourceText16 || tag > kQmComment || size - at < 4) return false;
    const uint32_t len = qmBE32(p + at);
    at += 4;
    if (len == kQmNullString) continue;
    if (len > size - at) return false;
    const auto* field = p + at;
    at += len;
    const std::string_view text(reinterpret_cast<const char*>(field), len);
    switch (tag) {
      case kQmTranslation:
        // Plural forms follow the first; the engine's texts have none.
        if (!hasTranslation && !qmUtf16ToUtf8(field, len, translation)) return false;
        hasTranslation = true;
        break;
      case kQmSourceText:
        source = text;
        hasSource = true;
        break;
      case kQmContext:
        context = text;
        break;
      case kQmComment:
        comment = text;
        break;
      default:  // the 16-bit fields of old files, which this lookup does not use
        break;
    }
  }
  return true;
}

std::unique_ptr<SCatalogue> parseCatalogue(std::string bytes) {
  auto cat = std::make_unique<SCatalogue>();
  cat->bytes = std::move(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(cat->bytes.data());
  const size_t size = cat->bytes.size();
  if (size < sizeof kQmMagic || !std::equal(std::begin(kQmMagic), std::end(kQmMagic), p)) return nullptr;
  bool hadMessages = false;
  for (size_t at = sizeof kQmMagic; at < size;) {
    if (size - at < 5) return nullptr;
    const uint8_t section = p[at];
    const uint32_t len = qmBE32(p + at + 1);
    at += 5;
    if (len > size - at) return nullptr;
    if (section == kQmLanguage) {
      cat->language.assign(reinterpret_cast<const char*>(p + at), len);
    } else if (section == kQmMessages) {
      // The table's keys point into the bytes, which stay with the catalogue.
      if (!readQmMessages(p + at, len, *cat)) return nullptr;
      hadMessages = true;
    }
    at += len;
  }
  if (!hadMessages) return nullptr;
  return cat;
}

// Every catalogue read stays for the program's life: shownText hands out its pointers.
std::mutex g_loadLock;
std::list<std::unique_ptr<SCatalogue>> g_loaded;
std::atomic<const SCatalogue*> g_current{nullptr};

}  // namespace

bool useTextCatalogue(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::lock_guard<std::mutex> lock(g_loadLock);
  for (const auto& c : g_loaded) {
    if (c->bytes == bytes) {
      g_current.store(c.get(), std::memory_order_release);
      return true;
    }
  }
  std::unique_ptr<SCatalogue> cat = parseCatalogue(std::move(bytes));
  if (!cat) return false;
  g_loaded.push_back(std::move(cat));
  g_current.store(g_loaded.back().get(), std::memory_order_release);
  return true;
}

void useNoTextCatalogue() {
  g_current.store(nullptr, std::memory_order_release);
}

std::string shownTextLanguage() {
  const SCatalogue* cat = g_current.load(std::memory_order_acquire);
  return cat ? cat->language : std::string();
}

const char* translatedTextOf(const char* english) {
  const SCatalogue* cat = g_current.load(std::memory_order_acquire);
  if (!english || !cat) return nullptr;
  const auto it = cat->table.find(english);
  return it == cat->table.end() ? nullptr : it->second;
}

const char* shownText(const char* english) {
  const char* translated = translatedTextOf(english);
  return translated ? translated : english;
}

std::u16string shownText16(const char* english) {
  const std::string_view s = shownText(english);
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + size_t(n) > s.size()) break;
    uint32_t u = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k < n; ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3Fu);
    if (u >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((u - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((u - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(u));
    }
    i += size_t(n);
  }
  return out;
}

}  // namespace zv
