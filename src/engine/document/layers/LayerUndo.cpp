// The layer as the document's undo records see it: direct views of its fields, with
// the title converted between the layer's UTF-8 and the records' UTF-16.
#include <string>

#include "document/layers/Layer.h"

namespace zv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Malformed sequences, overlong forms, surrogates and values above U+10FFFF each
// become one replacement character, so a damaged title never loses what follows it.
std::u16string utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = uint8_t(s[i]);
    // A byte that cannot start a sequence (0x80 to 0xC1, 0xF5 and above) matches none of the
    // branches below, so extra stays 0 and it costs one replacement and one byte.
    char32_t cp = kReplacement;
    size_t len = 1;
    int32_t extra = 0;
    // The smallest value that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
    // thereby caught as overlong.
    char32_t minCp = 0;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, minCp = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, minCp = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, minCp = 0x10000;
    }
    if (b >= 0x80) {
      if (extra == 0) {
        cp = kReplacement;
      } else {
        bool ok = true;
        for (int32_t k = 1; k <= extra; ++k) {
          if (i + size_t(k) >= n || (uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) {
            ok = false;
            // Step over only the bytes that fitted, so the one that broke the sequence is read
            // again as a possible start: E2 82 41 gives one replacement, then 'A'.
            len = size_t(k);
            break;
          }
          cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        }
        if (ok) {
          len = size_t(extra) + 1;
          if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        } else {
          cp = kReplacement;
        }
      }
    }
    // Values past 16 bits need a surrogate pair. U+1F600 less 0x10000 is 0xF600: its upper bits
    // 0x3D give D83D, its low ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += len;
  }
  return out;
}

// Unpaired surrogates become the replacement character.
std::string utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate counts only with a low one right after it; both units are then consumed.
    // Any other surrogate falls to the next branch, as UTF-8 may not encode it.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::u16string titleToUtf16(const std::string& s) {
  return utf8ToUtf16(s);
}

// The pointer is borrowed: the layer keeps the image. A level outside the list gives null, which
// callers must expect.
CBlockVMTC* CLayerData::undoImage(int32_t level) {
  if (level < 0 || level >= int32_t(FImages.size())) return nullptr;
  return FImages[size_t(level)].get();
}

CBlockVCH* CLayerData::undoMaskLevel(int32_t level) {
  const auto& m = maskOwner().FLayerMask.Masks;
  if (level < 0 || level >= int32_t(m.size())) return nullptr;
  return m[size_t(level)].get();
}

bool CLayerData::undoUpdateMipmaps(const sBox* box) {
  return box ? updateMipmapCaches(*box, true) : updateMipmapCaches(true);
}

std::u16string CLayerData::undoTitle() const {
  return utf8ToUtf16(title);
}

void CLayerData::undoSetTitle(const std::u16string& s) {
  title = utf16ToUtf8(s);
}

std::string CLayerData::titleOf(const std::u16string& s) {
  return utf16ToUtf8(s);
}

// The records carry the kind as a plain integer, so a value outside the enum's range becomes
// lscNone before the cast.
void CLayerData::undoSetSheetColor(int32_t kind, uint32_t color) {
  const auto c =
      (kind >= int32_t(lscNone) && kind <= int32_t(lscCustomRGB)) ? TLayerSheetColor(kind) : lscNone;
  SetSheetColor(c, color);
}

// With no pattern to copy the hold is empty, which undoExchangeTone reads as "leave the layer's
// tone alone".
CUndoHeld CLayerData::undoCopyTone() const {
  std::unique_ptr<CPatObj> c = copyTonePattern(readTone());
  return c ? CUndoHeld::own(c.release()) : CUndoHeld();
}

// An empty hold (the layer had no tone) keeps the layer's pattern rather than strip it.
CUndoHeld CLayerData::undoExchangeTone(CUndoHeld tone) {
  CPatObj* incoming = tone.as<CPatObj>();
  if (!incoming) return tone;
  // The hold gives the pattern up before the unique_ptr takes it, so it never has two owners. The
  // layer's former pattern goes back in the returned hold, ready for the opposite exchange.
  tone.detach();
  std::unique_ptr<CPatObj> old = maskOwner().SetTone(std::unique_ptr<CPatObj>(incoming));
  return CUndoHeld::own(old.release());
}

}  // namespace zv
