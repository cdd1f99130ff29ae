/*
 * Turns a recorded name into UTF-8, or into an empty string when its bytes overrun the record.
 */
#include "events/packetView.h"

#include "files/FileText.h"
#include "platform/CodePage.h"

namespace zv {

std::string SPacketView::text(size_t off, size_t n, bool wide) const {
  if (!has(off, n)) return {};
  if (!wide) {
    std::string t(reinterpret_cast<const char*>(b.data() + off), n);
    // Without a terminator find gives npos, so min keeps all n bytes.
    t.resize(std::min(t.size(), t.find('\0')));
    return fromLegacyCodePage(t.data(), t.size());
  }
  std::u16string t;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const char16_t ch = char16_t(b[off + i] | b[off + i + 1] << 8);
    if (!ch) break;
    t.push_back(ch);
  }
  return fileUtf16ToUtf8(t);
}

}  // namespace zv
