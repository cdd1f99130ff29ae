// The older selection, wand, seed-fill and paste forms, as `zvtool doc` lines, so that sessions
// can record the events older recordings hold.
#include <string>

#include "DocScript.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

bool layerMask(const Args& a, int32_t& l, int32_t& m, std::string& why) {
  return argInt(a, 0, 0, 65535, l, why) && argInt(a, 1, 0, 65535, m, why);
}

bool lastWord(const Args& a, size_t n, const char* word, bool& set, std::string& why) {
  set = a.size() == n + 1;
  if (set && a[n] != word) {
    why = std::string("the last word may only be ") + word;
    return false;
  }
  return true;
}

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

// inflate1 L MASK grow|shrink: one pixel, the first form
Result inflate1(Context& c, const Args& a, std::string& why) {
  int32_t l, m;
  if (a.size() != 3 || !layerMask(a, l, m, why)) return kBadLine;
  if (a[2] != "grow" && a[2] != "shrink") {
    why = "the third word must be grow or shrink";
    return kBadLine;
  }
  return done(c.paper.eventSelectInflate(c.paper.FlowImage(), l, m, a[2] == "grow", true));
}

// select-from-layer-old L MASK CONV: the form before 5507 (0 lightness, 1 opacity)
Result fromLayerOld(Context& c, const Args& a, std::string& why) {
  int32_t l, m, conv;
  if (a.size() != 3 || !layerMask(a, l, m, why) || !argInt(a, 2, 0, 1, conv, why)) return kBadLine;
  return done(c.paper.eventSelectFromLayerBefore5507(c.paper.FlowImage(), l, m, conv, matNew, true));
}

// select-from-set L MASK [old]: from the layer set ending at L
Result fromSet(Context& c, const Args& a, std::string& why) {
  int32_t l, m;
  bool old;
  if ((a.size() != 2 && a.size() != 3) || !layerMask(a, l, m, why) || !lastWord(a, 2, "old", old, why))
    return kBadLine;
  TPaper& p = c.paper;
  return done(old ? p.eventSelectFromLayersetBefore5504(p.FlowImage(), l, m, true)
                  : p.eventSelectFromLayerset(p.FlowImage(), l, m, true));
}

// wand1 L X Y new|add|sub|and [anti]: the first-generation wand at the profile's tolerance
Result wand1(Context& c, const Args& a, std::string& why) {
  static const char* names[] = {"new", "add", "sub", "and"};
  int32_t l, x, y;
  bool anti;
  if ((a.size() != 4 && a.size() != 5) || !argInt(a, 0, 0, 65535, l, why) ||
      !argInt(a, 1, -(1 << 20), 1 << 20, x, why) || !argInt(a, 2, -(1 << 20), 1 << 20, y, why) ||
      !lastWord(a, 4, "anti", anti, why))
    return kBadLine;
  for (int k = 0; k < 4; ++k)
    if (a[3] == names[k]) return done(c.paper.eventMagicWand(c.paper.FlowImage(), l, {x, y}, eMaskAddType(k), anti, true));
  why = "add type must be new, add, sub or and";
  return kBadLine;
}

// fill1 L X Y [erase]: the first-generation seed fill at the profile's tolerance
Result fill1(Context& c, const Args& a, std::string& why) {
  int32_t l, x, y;
  bool erase;
  if ((a.size() != 3 && a.size() != 4) || !argInt(a, 0, 0, 65535, l, why) ||
      !argInt(a, 1, -(1 << 20), 1 << 20, x, why) || !argInt(a, 2, -(1 << 20), 1 << 20, y, why) ||
      !lastWord(a, 3, "erase", erase, why))
    return kBadLine;
  return done(c.paper.eventSeedFill(c.paper.FlowImage(), l, {x, y}, false, erase, true));
}

bool picture(const Args& a, size_t from, TMTC& img, std::string& why) {
  int32_t w, h;
  uint32_t col;
  if (!argInt(a, from, 1, 8192, w, why) || !argInt(a, from + 1, 1, 8192, h, why) || !argColor(a, from + 2, col, why))
    return false;
  img.Resize(w, h);
  if (img.isEnable()) img.fillAll(col);
  return true;
}

// paste-old W H COLOUR: a new layer on top, the older form
Result pasteOld(Context& c, const Args& a, std::string& why) {
  TMTC img;
  if (a.size() != 3 || !picture(a, 0, img, why)) return kBadLine;
  return done(img.isEnable() && c.paper.eventPasteNewLayerA(c.paper.FlowImage(), img, nullptr, true));
}

// paste-into L W H COLOUR [old]: into layer L at its origin
Result pasteInto(Context& c, const Args& a, std::string& why) {
  int32_t l;
  bool old;
  TMTC img;
  if ((a.size() != 4 && a.size() != 5) || !argInt(a, 0, 0, 65535, l, why) || !picture(a, 1, img, why) ||
      !lastWord(a, 4, "old", old, why))
    return kBadLine;
  if (!img.isEnable()) return kRefused;
  TPaper& p = c.paper;
  return done(old ? p.eventLayerPasteA(p.FlowImage(), l, img, nullptr, true)
                  : p.eventLayerPaste(p.FlowImage(), l, img, nullptr, true));
}

// paste-header W H COLOUR VX VY OPACITY [old]: a new layer from a pasted image with a
// layer header that holds no image size: the layer grows by (VX, VY) and lies there.
Result pasteHeader(Context& c, const Args& a, std::string& why) {
  int32_t vx, vy, opacity;
  bool old;
  TMTC img;
  if ((a.size() != 6 && a.size() != 7) || !picture(a, 0, img, why) || !argInt(a, 3, -4096, 4096, vx, why) ||
      !argInt(a, 4, -4096, 4096, vy, why) || !argInt(a, 5, 0, 255, opacity, why) ||
      !lastWord(a, 6, "old", old, why))
    return kBadLine;
  if (!img.isEnable()) return kRefused;
  SZlyHeader hdr;
  hdr.bytes[4] = 0x1;
  hdr.bytes[6] = uint8_t(LM_SCR);
  hdr.bytes[7] = uint8_t(opacity);
  for (int k = 0; k < 4; ++k) {
    hdr.bytes[32 + k] = uint8_t(uint32_t(vx) >> (8 * k));
    hdr.bytes[36 + k] = uint8_t(uint32_t(vy) >> (8 * k));
  }
  const std::u16string name = u"header";
  TPaper& p = c.paper;
  return done(old ? p.eventPasteNewLayerA(p.FlowImage(), img, &hdr, &name, true)
                  : p.eventPasteNewLayer(p.FlowImage(), img, &hdr, &name, true));
}

}  // namespace

ZVDOC_LINE(paste_header, "paste-header", "W H COLOUR VX VY OPACITY [old]", pasteHeader);
ZVDOC_LINE(inflate1, "inflate1", "L MASK grow|shrink", inflate1);
ZVDOC_LINE(select_from_layer_old, "select-from-layer-old", "L MASK 0|1", fromLayerOld);
ZVDOC_LINE(select_from_set, "select-from-set", "L MASK [old]", fromSet);
ZVDOC_LINE(wand1, "wand1", "L X Y new|add|sub|and [anti]", wand1);
ZVDOC_LINE(fill1, "fill1", "L X Y [erase]", fill1);
ZVDOC_LINE(paste_old, "paste-old", "W H COLOUR", pasteOld);
ZVDOC_LINE(paste_into, "paste-into", "L W H COLOUR [old]", pasteInto);
