// Selection list lines of `zvtool doc`: the slots of the selection list inserted, removed,
// copied, moved, renamed, bound, shown and switched; a drawn ellipse or polygon in each
// form; a layer mask filled whole.
#include <string>
#include <vector>

#include "DocScript.h"
#include "document/Paper.h"
#include "events/evntRecorder.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

constexpr int64_t kIdx = 65535, kCoord = 1 << 20;

// Parses the first n words of the line against one shared range. More words than n are accepted,
// which lets sel-name and select-polygon read just their leading numbers; handlers with a fixed
// form compare a.size() themselves. v must have room for n values.
bool ints(const Args& a, size_t n, int64_t lo, int64_t hi, int32_t* v, std::string& why) {
  if (a.size() < n) {
    why = "too few words";
    return false;
  }
  for (size_t k = 0; k < n; ++k)
    if (!argInt(a, k, lo, hi, v[k], why)) return false;
  return true;
}

// As the position in names becomes the enum value, the order of the words must follow
// eMaskAddType. It sets no why, and m is written only on a match. Callers check the word count
// before they index the word they pass in.
bool mat(const std::string& s, eMaskAddType& m) {
  static const char* names[] = {"new", "add", "sub", "and"};
  for (int k = 0; k < 4; ++k)
    if (s == names[k]) {
      m = eMaskAddType(k);
      return true;
    }
  return false;
}

Result done(bool ok) { return ok ? kDone : kRefused; }

// Builds a whole handler for the lines that take two numbers. The call argument is pasted into the
// body, so it refers to p and v by those names, and it runs only after both words have parsed. The
// lower limit of -1 applies to both words, and a -1 is passed to the paper unchanged.
#define LM(fn, call)                                            \
  Result fn(Context& c, const Args& a, std::string& why) {      \
    int32_t v[2];                                               \
    if (a.size() != 2 || !ints(a, 2, -1, kIdx, v, why)) return kBadLine; \
    TPaper& p = c.paper;                                        \
    return done(call);                                          \
  }
// The commas inside the call do not split the macro's arguments, because they stand within the
// call's own parentheses.
LM(selInsert, p.eventSelectInsert(p.FlowImage(), v[0], v[1], true))
LM(selRemove, p.eventSelectRemove(p.FlowImage(), v[0], v[1], true))
LM(selDuplicate, p.eventSelectDuplicate(p.FlowImage(), v[0], v[1], true))
LM(selActivate, p.eventSelectActivate(p.FlowImage(), v[0], v[1], true))
LM(selCut, p.eventSelectCutOutside(p.FlowImage(), v[0], v[1], true))

Result selMove(Context& c, const Args& a, std::string& why) {
  // All three indexes start at 0 here; the -1 that the two-number lines above accept is a bad
  // line.
  int32_t v[3];
  if (a.size() != 3 || !ints(a, 3, 0, kIdx, v, why)) return kBadLine;
  return done(c.paper.eventSelectMove(c.paper.FlowImage(), v[0], v[1], v[2], true));
}
Result selBind(Context& c, const Args& a, std::string& why) {
  int32_t v[3];
  eMaskAddType m;
  // The count test must stay first, since a[3] exists only when it has passed.
  if (a.size() != 4 || !ints(a, 3, 0, kIdx, v, why) || !mat(a[3], m)) return kBadLine;
  return done(c.paper.eventSelectBind(c.paper.FlowImage(), v[0], v[1], v[2], m, true));
}
Result selName(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  // Two words are enough, and the name is then empty.
  if (a.size() < 2 || !ints(a, 2, 0, kIdx, v, why)) return kBadLine;
  std::string name;
  // The name was split into words, so it is joined again with one space between them: "my" and
  // "mask" give "my mask". No space goes before the first word.
  for (size_t k = 2; k < a.size(); ++k) name += (k > 2 ? " " : "") + a[k];
  return done(c.paper.eventSelectName(c.paper.FlowImage(), v[0], v[1], name, true));
}
Result selVisible(Context& c, const Args& a, std::string& why) {
  int32_t v[1];
  if (a.size() != 1 || !ints(a, 1, 0, 1, v, why)) return kBadLine;
  // No result is taken from this call, so the line reports kDone whenever its word parses.
  c.paper.eventMaskVisible(v[0] != 0, true);
  return kDone;
}
Result selEnable(Context& c, const Args& a, std::string& why) {
  int32_t v[1];
  if (a.size() != 1 || !ints(a, 1, 0, 1, v, why)) return kBadLine;
  c.paper.eventMaskEnable(v[0] != 0, true);
  return kDone;
}
Result selOffset(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  if (a.size() != 2 || !ints(a, 2, -kCoord, kCoord, v, why)) return kBadLine;
  return done(c.paper.eventMoveActiveMask(TPoint{v[0], v[1]}, true));
}
// select-ellipse2 L VER AA X0 Y0 X1 Y1 MAT
Result selEllipse2(Context& c, const Args& a, std::string& why) {
  // ints has one range for all seven numbers, so the layer, VER and AA get the wide coordinate
  // limits too. The corners start at v[3], and any nonzero AA switches it on.
  int32_t v[7];
  eMaskAddType m;
  if (a.size() != 8 || !ints(a, 7, -kCoord, kCoord, v, why) || !mat(a[7], m)) return kBadLine;
  TPaper& p = c.paper;
  return done(p.eventSelectEllipse(p.FlowImage(), v[0], v[1], TPointF{float(v[3]), float(v[4])},
                                   TPointF{float(v[5]), float(v[6])}, m, v[2] != 0, true));
}
// select-polygon L MAT AA X Y X Y X Y ...
Result selPolygon(Context& c, const Args& a, std::string& why) {
  eMaskAddType m;
  // The type is the second word, between the layer and AA, so it is read apart from the numbers.
  // The size test before it guarantees that a[1] and a[2] exist.
  if (a.size() < 3 || !mat(a[1], m)) return kBadLine;
  std::vector<int32_t> v(a.size());
  if (!ints(a, 1, 0, kIdx, v.data(), why)) return kBadLine;
  int32_t aa;
  if (!argInt(a, 2, 0, 1, aa, why)) return kBadLine;
  std::vector<TPointF> pts;
  // Points start at word 3, and k + 1 < a.size() makes sure both halves of a pair are there. Nine
  // words give k = 3, 5 and 7, so three points. With only three words the loop does not run and
  // the paper gets a count of 0.
  for (size_t k = 3; k + 1 < a.size(); k += 2) {
    int32_t x, y;
    if (!argInt(a, k, -kCoord, kCoord, x, why) || !argInt(a, k + 1, -kCoord, kCoord, y, why)) return kBadLine;
    pts.push_back(TPointF{float(x), float(y)});
  }
  TPaper& p = c.paper;
  return done(p.eventSelectPolygon(p.FlowImage(), v[0], pts.data(), int32_t(pts.size()), m, aa != 0, true));
}
Result maskFill(Context& c, const Args& a, std::string& why) {
  // The limit of 255 keeps the value within uint8_t. As ints applies one range to both words, it
  // holds for the layer index as well.
  int32_t v[2];
  if (a.size() != 2 || !ints(a, 2, 0, 255, v, why)) return kBadLine;
  return done(c.paper.EventLayermaskFill(c.paper.FlowImage(), v[0], uint8_t(v[1]), true));
}

}  // namespace

ZVDOC_LINE(sel_insert, "sel-insert", "L MIDX", selInsert);
ZVDOC_LINE(sel_remove, "sel-remove", "L MIDX", selRemove);
ZVDOC_LINE(sel_duplicate, "sel-duplicate", "L MIDX", selDuplicate);
ZVDOC_LINE(sel_activate, "sel-activate", "L MIDX", selActivate);
ZVDOC_LINE(sel_cut, "sel-cut", "L MIDX", selCut);
ZVDOC_LINE(sel_move, "sel-move", "L DST SRC", selMove);
ZVDOC_LINE(sel_bind, "sel-bind", "L DST SRC MAT", selBind);
ZVDOC_LINE(sel_name, "sel-name", "L MIDX NAME...", selName);
ZVDOC_LINE(sel_visible, "sel-visible", "0|1", selVisible);
ZVDOC_LINE(sel_enable, "sel-enable", "0|1", selEnable);
ZVDOC_LINE(sel_offset, "sel-offset", "DX DY", selOffset);
ZVDOC_LINE(sel_ellipse2, "select-ellipse2", "L VER AA X0 Y0 X1 Y1 MAT", selEllipse2);
ZVDOC_LINE(sel_polygon, "select-polygon", "L MAT AA X Y X Y X Y ...", selPolygon);
ZVDOC_LINE(mask_fill, "mask-fill", "L VALUE", maskFill);

namespace {

// Two digits make one byte, so "0aff" appends 0x0A and 0xFF. A lone "-" stands for no bytes, which
// lets a script write an empty record where the word itself is required. Bytes are added to out,
// so callers start with an empty string.
bool hexBytes(const std::string& s, std::string& out) {
  if (s == "-") return true;
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    const int v = std::stoi(s.substr(i, 2), nullptr, 16);
    out.push_back(char(v));
  }
  return true;
}

// raw-packet G C HEX [VARHEX]: a packet put in the recording as it is, the document untouched
// (for recordings in older forms the commands no longer write).
Result rawPacket(Context& c, const Args& a, std::string& why) {
  int32_t g, k;
  if (a.size() < 3 || a.size() > 4 || !argInt(a, 0, 0, 255, g, why) || !argInt(a, 1, 0, 255, k, why))
    return kBadLine;
  // The strings serve as byte buffers and may contain zero bytes, so their sizes must travel with
  // the pointers; a terminator would cut them short.
  std::string rec, var;
  if (!hexBytes(a[2], rec) || (a.size() == 4 && !hexBytes(a[3], var))) {
    why = "bad hex";
    return kBadLine;
  }
  // A paper without a recorder has nowhere to put the packet, so the line is refused before r is
  // used.
  zv::CEventRecorder* r = c.paper.getEventRecorder();
  if (!r) return kRefused;
  // An empty var goes in as a null pointer with length 0, so leaving VARHEX out and writing "-"
  // make the same call. writeBasicStatus is only handed over as a member pointer, not called here.
  return done(r->pushPacket(&zv::CEventRecorder::writeBasicStatus, uint8_t(g), uint8_t(k), rec.data(),
                            uint32_t(rec.size()), var.empty() ? nullptr : var.data(), uint32_t(var.size())));
}

}  // namespace

ZVDOC_LINE(raw_packet, "raw-packet", "G C HEX [VARHEX]", rawPacket);
