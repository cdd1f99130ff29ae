// `zvtool text`: lays out and draws a string with a face, size and style into a BMP,
// and saves or loads the characters as the document file stores them, so a script can
// re-render a text where no font is installed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Registry.h"
#include "events/textRecords.h"
#include "pixels/TrueCnvsBmp.h"
#include "pixels/vclUtil.h"
#include "platform/SafeFile.h"
#include "text/fontUty.h"

namespace {

// Decodes sequences of one to three bytes. The index checks keep reads inside the string, so a
// lead byte with nothing after it passes through as its own value.
std::u16string widen(const std::string& s) {
  // UTF-8 to UTF-16 code units (the characters of a text are one code unit each).
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xE0 && i + 2 < s.size()) {
      // The lead byte gives the top 4 bits and each following byte 6 more: E3 81 82 becomes 0x3000
      // | 0x40 | 0x02 = 0x3042.
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    }
    out.push_back(char16_t(cp));
    i += n;
  }
  return out;
}

// Builds the whole binary grey picture in memory, then saves it in one go. Rows are fetched one at
// a time through byteAt, so the file holds exactly width bytes per row whatever the channel's row
// layout is.
bool writePgm(const zv::TChannel& m, const char* path) {
  std::string bytes = "P5\n" + std::to_string(m.width()) + " " + std::to_string(m.height()) + "\n255\n";
  for (int32_t y = 0; y < m.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(m.byteAt(0, y)), size_t(m.width()));
  return zv::SaveBytesSafely(path, bytes.data(), bytes.size()) == zv::ST_OK;
}

int cmdText(int argc, char** argv) {
  zv::TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 24;
  zv::TFontList list;
  uint32_t colour = 0xFF000000;
  int32_t kerning = 0;
  const char *savePath = nullptr, *loadPath = nullptr, *maskPath = nullptr, *text = nullptr, *out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that takes a value but comes last matches no branch below and ends in the usage
    // error.
    const bool more = i + 1 < argc;
    if (a == "-face" && more) {
      font.Name = argv[++i];
    } else if (a == "-size" && more) {
      font.Size = std::atoi(argv[++i]);
      if (font.Size < 1 || font.Size > 999) return zvtool::kUsageError;
    } else if (a == "-bold") {
      font.Style |= zv::fsBold;
    } else if (a == "-italic") {
      font.Style |= zv::fsItalic;
    } else if (a == "-vert") {
      list.FVert = true;
    } else if (a == "-align" && more) {
      const std::string v = argv[++i];
      // Any word other than center or right means left; it is not an error.
      list.FAlign = v == "center" ? zv::taCenter : v == "right" ? zv::taRight : zv::taLeft;
    } else if (a == "-color" && more) {
      colour = uint32_t(std::strtoul(argv[++i], nullptr, 16));
    } else if (a == "-kerning" && more) {
      kerning = std::atoi(argv[++i]);
    } else if (a == "-fallback" && more) {
      zv::setFallbackFaceName(argv[++i]);
    } else if (a == "-save" && more) {
      savePath = argv[++i];
    } else if (a == "-load" && more) {
      loadPath = argv[++i];
    } else if (a == "-glyphmask" && more) {
      maskPath = argv[++i];
    } else if (!a.empty() && a[0] != '-' && !loadPath && !text) {
      // The first bare word is the text, unless -load came earlier; then it is the output path. So
      // -load has to stand before OUT.bmp when no TEXT is given.
      text = argv[i];
    } else if (!a.empty() && a[0] != '-' && !out) {
      out = argv[i];
    } else {
      return zvtool::kUsageError;
    }
  }
  if (!out || (!text && !loadPath)) return zvtool::kUsageError;

  // A loaded file wins over TEXT. The face, size, style, colour and kerning options reach only
  // characters built from TEXT, in the other branch.
  if (loadPath) {
    auto fs = zv::safeCreateFileStream(loadPath, zv::fmOpenRead);
    if (!fs) return zv::ST_FILE_NOT_FOUND;
    zv::STextLayerChunk chunk;
    if (const zv::TStatus st = zv::ReadTextChunks(*fs, chunk); st != zv::ST_OK) return st;
    if (!zv::FontListFromChunk(chunk, list)) return zv::ST_READ_FAILED;
  } else {
    for (char16_t c : widen(text)) {
      // Each character gets its own copy of the font and style and is measured before the list
      // takes ownership. This runs after the option loop, so -vert counts wherever it stood.
      auto add = [&](char16_t ch) {
        auto d = std::make_unique<zv::TEditTextData>();
        d->FFontData.emplace(font);
        d->FCharacter = ch;
        d->FStyleData.color = zv::sBGRA::fromU32(colour);
        d->FStyleData.kerning = kerning;
        zv::MeasureEditChar(*d, list.FVert);
        list.add(std::move(d));
      };
      // A newline becomes two entries, so "a\nb" gives a count of 4 in the printed line.
      if (c == u'\n') {
        add(u'\r');
        add(u'\n');
      } else {
        add(c);
      }
    }
  }
  // Writes only the first character that has a mask and is no line break. If there is none, no
  // file appears and the run goes on.
  if (maskPath) {
    for (int32_t i = 0; i < list.count(); ++i)
      if (list.get(i)->FMask && !list.get(i)->isLineBreak()) {
        if (!writePgm(*list.get(i)->FMask, maskPath)) return zv::ST_WRITE_FAILED;
        break;
      }
  }
  if (savePath) {
    zv::STextLayerChunk chunk;
    if (!zv::FontListToChunk(list, {0, 0}, {0, 0, 0, 0}, chunk)) return zv::ST_WRITE_FAILED;
    const zv::TStatus st =
        zv::SaveFileSafely(savePath, [&](zv::TStream& s) { return zv::WriteTextChunks(s, chunk); });
    if (st != zv::ST_OK) return st;
  }
  zv::sRect r;
  zv::MeasureFontListText(list, {0, 0}, r);
  // At least one pixel each way, so an empty text still gives a valid image.
  zv::TMTC img(std::max(1, r.x1 - r.x0), std::max(1, r.y1 - r.y0));
  if (!img.isEnable()) return zv::ST_OUT_OF_MEMORY;
  img.fillAll(0xFFFFFFFF);
  // Shifts the text so that its box starts at pixel 0, 0: a box with x0 = -3 puts the anchor at x
  // = 3.
  const zv::TPoint anchor{-r.x0, -r.y0};
  zv::sRect pen{anchor.x, anchor.y, anchor.x, anchor.y};
  zv::DrawFontListText(list, anchor, pen, &img);
  std::printf("chars %d box %d %d %d %d\n", list.count(), r.x0, r.y0, r.x1, r.y1);
  return zv::saveBitmap32Status(img, out, 96);
}

}  // namespace

ZVTOOL_COMMAND(
    text, "text",
    "text [-face NAME] [-size PT] [-bold] [-italic] [-vert] [-align left|center|right] [-color AARRGGBB] "
    "[-kerning N] [-fallback FACE] [-save CHARS] [-glyphmask PGM] (TEXT | -load CHARS) OUT.bmp",
    cmdText);
