// Script lines of `zvtool doc` for the text commands. The text is the rest of the line,
// in UTF-8; "\n" in it starts a new line.
//   text-new IDX X Y SIZE COLOR TEXT...    a new text layer at IDX, anchored at (X, Y)
//   text-edit IDX X Y SIZE COLOR TEXT...   the text of text layer IDX replaced
//   text-select IDX X Y SIZE COLOR TEXT... the text's shape over layer IDX as the selection
//   text-move IDX DX DY | text-rasterize IDX
//   text-paste X Y SIZE COLOR OPACITY TEXT...  a pasted text layer just above the active one
#include <string>

#include "DocScript.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "files/FileText.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

TFontList buildText(const std::u16string& text, int32_t size, uint32_t colour) {
  TFontList l;
  TFont f;
  f.Name = "DejaVu Sans";
  f.Size = size;
  auto add = [&](char16_t c) {
    auto d = std::make_unique<TEditTextData>();
    d->FFontData.emplace(f);
    d->FCharacter = c;
    d->FStyleData.color = sBGRA::fromU32(colour);
    MeasureEditChar(*d, false);
    l.add(std::move(d));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      add(u'\r');
      add(u'\n');
      ++i;
    } else {
      add(text[i]);
    }
  }
  return l;
}

// The words from `first` on, joined by single spaces, as UTF-16; false when the bytes
// are not UTF-8 (what does not survive the way there and back).
bool restText(const Args& a, size_t first, std::u16string& out, std::string& why) {
  std::string text;
  for (size_t i = first; i < a.size(); ++i) text += (i > first ? " " : "") + a[i];
  out = fileUtf8ToUtf16(text);
  if (fileUtf16ToUtf8(out) == text) return true;
  why = "the text is not UTF-8";
  return false;
}

Result drawText(Context& c, const Args& a, std::string& why, bool makeLayer, bool intoMask = false) {
  int32_t idx, x, y, size;
  uint32_t col;
  if (a.size() < 6 || !argInt(a, 0, 0, 65535, idx, why) || !argInt(a, 1, -65535, 65535, x, why) ||
      !argInt(a, 2, -65535, 65535, y, why) || !argInt(a, 3, 1, 999, size, why) || !argColor(a, 4, col, why))
    return why.empty() ? (why = "IDX X Y SIZE COLOR TEXT", kBadLine) : kBadLine;
  std::u16string text;
  if (!restText(a, 5, text, why)) return kBadLine;
  sBox box;
  TFontList list = buildText(text, size, col);
  list.FMask = intoMask;
  return done(c.paper.eventDrawText(idx, list, {x, y}, box, true, makeLayer, false));
}

Result textNew(Context& c, const Args& a, std::string& why) {
  return drawText(c, a, why, true);
}
Result textEdit(Context& c, const Args& a, std::string& why) {
  return drawText(c, a, why, false);
}

Result textSelect(Context& c, const Args& a, std::string& why) {
  return drawText(c, a, why, false, true);
}

Result textMove(Context& c, const Args& a, std::string& why) {
  int32_t i, dx, dy;
  if (a.size() != 3 || !argInt(a, 0, 0, 65535, i, why) || !argInt(a, 1, -65535, 65535, dx, why) ||
      !argInt(a, 2, -65535, 65535, dy, why))
    return why.empty() ? (why = "IDX DX DY", kBadLine) : kBadLine;
  return done(c.paper.eventTextMove(i, dx, dy, true));
}

Result textRasterize(Context& c, const Args& a, std::string& why) {
  int32_t i;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, i, why))
    return why.empty() ? (why = "IDX", kBadLine) : kBadLine;
  return done(c.paper.eventRasterizeText(i, true));
}

// The pasted layer's header gives a visible text layer of the opacity; the text block
// places the text at (X, Y).
Result textPaste(Context& c, const Args& a, std::string& why) {
  int32_t x, y, size, opacity;
  uint32_t col;
  if (a.size() < 6 || !argInt(a, 0, -65535, 65535, x, why) || !argInt(a, 1, -65535, 65535, y, why) ||
      !argInt(a, 2, 1, 999, size, why) || !argColor(a, 3, col, why) || !argInt(a, 4, 0, 255, opacity, why))
    return why.empty() ? (why = "X Y SIZE COLOR OPACITY TEXT", kBadLine) : kBadLine;
  std::u16string text;
  if (!restText(a, 5, text, why)) return kBadLine;
  SZlyHeader hdr;
  hdr.bytes[4] = 0x1;
  hdr.bytes[6] = uint8_t(LM_STD);
  hdr.bytes[7] = uint8_t(opacity);
  hdr.bytes[59] = uint8_t(ltText);
  SBlkTextData block;
  for (int k = 0; k < 4; ++k) {
    block.bytes[k] = uint8_t(uint32_t(x) >> (8 * k));
    block.bytes[4 + k] = uint8_t(uint32_t(y) >> (8 * k));
  }
  const std::u16string name = u"pasted";
  return done(c.paper.eventPasteNewTextLayer(&hdr, &name, &block, buildText(text, size, col), true));
}

}  // namespace

ZVDOC_LINE(text_paste, "text-paste", "X Y SIZE COLOR OPACITY TEXT...", textPaste);
ZVDOC_LINE(text_new, "text-new", "IDX X Y SIZE COLOR TEXT...", textNew);
ZVDOC_LINE(text_edit, "text-edit", "IDX X Y SIZE COLOR TEXT...", textEdit);
ZVDOC_LINE(text_select, "text-select", "IDX X Y SIZE COLOR TEXT...", textSelect);
ZVDOC_LINE(text_move, "text-move", "IDX DX DY", textMove);
ZVDOC_LINE(text_rasterize, "text-rasterize", "IDX", textRasterize);
