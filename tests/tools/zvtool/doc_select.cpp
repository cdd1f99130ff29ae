// Selection, fill, paste and move lines of `zvtool doc`. Points are layer-image
// coordinates; MAT is new, add, sub or and.
#include <string>

#include "DocScript.h"
#include "document/Paper.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// The position in names is cast straight to the enum, so the table must keep the order of
// eMaskAddType's values: "sub" is entry 2 and gives eMaskAddType(2). A missing word matches
// nothing and ends with the same message as a wrong one, and mat is then left unset.
bool argMat(const Args& a, size_t i, eMaskAddType& mat, std::string& why) {
  static const char* names[] = {"new", "add", "sub", "and"};
  for (int k = 0; k < 4; ++k)
    if (i < a.size() && a[i] == names[k]) {
      mat = eMaskAddType(k);
      return true;
    }
  why = "add type must be new, add, sub or and";
  return false;
}

// 1048576 either way. A float holds every whole number of this size exactly, so the casts to
// TPointF below do not shift a point.
constexpr int64_t kCoord = 1 << 20;

// Reads n words starting at word from into out[0] onwards, so out needs room for n values. Callers
// test the word count first, since that gives the exact form of the line. A failure part way
// leaves the earlier values written, so out may be used only after true.
bool ints(const Args& a, size_t from, size_t n, int32_t* out, std::string& why) {
  for (size_t k = 0; k < n; ++k)
    if (!argInt(a, from + k, -kCoord, kCoord, out[k], why)) return false;
  return true;
}

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

// select-rect L X0 Y0 X1 Y1 MAT / select-ellipse L X0 Y0 X1 Y1 MAT
Result selectFigure(Context& c, const Args& a, std::string& why, bool ellipse) {
  // v[0] is the layer and v[1] to v[4] are the two corner points. The layer shares the wide
  // coordinate range here, so a negative or too large index is left for the paper to judge.
  int32_t v[5];
  eMaskAddType mat;
  if (a.size() != 6 || !ints(a, 0, 5, v, why) || !argMat(a, 5, mat, why)) return kBadLine;
  const TPointF p0{float(v[1]), float(v[2])}, p1{float(v[3]), float(v[4])};
  TPaper& p = c.paper;
  // The ellipse is made with the fixed values 1 and true where select-ellipse2 passes its VER and
  // AA words; use that line to try other forms.
  return done(ellipse ? p.eventSelectEllipse(p.FlowImage(), v[0], 1, p0, p1, mat, true, true)
                      : p.eventSelectRect(p.FlowImage(), v[0], p0, p1, mat, true));
}
Result selRect(Context& c, const Args& a, std::string& why) {
  return selectFigure(c, a, why, false);
}
Result selEllipse(Context& c, const Args& a, std::string& why) {
  return selectFigure(c, a, why, true);
}

// select-all L / select-invert L / select-delete L
Result selAll(Context& c, const Args& a, std::string& why) {
  int32_t l;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, l, why)) return kBadLine;
  return done(c.paper.eventSelectAll(c.paper.FlowImage(), l, true));
}
Result selInvert(Context& c, const Args& a, std::string& why) {
  int32_t l;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, l, why)) return kBadLine;
  return done(c.paper.eventSelectInvert(c.paper.FlowImage(), l, true));
}
Result selDelete(Context& c, const Args& a, std::string& why) {
  int32_t l;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, l, why)) return kBadLine;
  return done(c.paper.eventSelectDelete(c.paper.FlowImage(), l, true));
}

// select-expand M N / select-contract M N
Result selGrow(Context& c, const Args& a, std::string& why, bool grow) {
  // The amount starts at 1, so a step of zero is a bad line and never reaches the paper. The mask
  // index is only checked for its range.
  int32_t m, n;
  if (a.size() != 2 || !argInt(a, 0, 0, 65535, m, why) || !argInt(a, 1, 1, 32, n, why)) return kBadLine;
  return done(grow ? c.paper.eventSelectExpand(m, n, 0, true) : c.paper.eventSelectContract(m, n, 0, true));
}
Result selExpand(Context& c, const Args& a, std::string& why) {
  return selGrow(c, a, why, true);
}
Result selContract(Context& c, const Args& a, std::string& why) {
  return selGrow(c, a, why, false);
}

// wand L X Y MAT TOL
Result wand(Context& c, const Args& a, std::string& why) {
  // The add type sits between the numbers, so the words are parsed in three goes: 0 to 2 by ints,
  // 3 by argMat, 4 as the tolerance. The point stays in whole pixels, unlike the corners of the
  // figures above.
  int32_t v[3], tol;
  eMaskAddType mat;
  if (a.size() != 5 || !ints(a, 0, 3, v, why) || !argMat(a, 3, mat, why) || !argInt(a, 4, 0, 1000, tol, why))
    return kBadLine;
  return done(c.paper.eventMagicWand2(c.paper.FlowImage(), v[0], {v[1], v[2]}, mat, false, true, 0, tol));
}

// fill L X Y TOL [erase]
Result fill(Context& c, const Args& a, std::string& why) {
  int32_t v[3], tol;
  if ((a.size() != 4 && a.size() != 5) || !ints(a, 0, 3, v, why) || !argInt(a, 3, 0, 1000, tol, why))
    return kBadLine;
  const bool erase = a.size() == 5 && a[4] == "erase";
  // Without this test a misspelt erase would run as an ordinary fill, and the script would go on
  // with the wrong picture.
  if (a.size() == 5 && !erase) {
    why = "the fifth word may only be erase";
    return kBadLine;
  }
  return done(c.paper.eventFloodFill(c.paper.FlowImage(), v[0], {v[1], v[2]}, false, erase, true, 0, tol));
}

// fill-all L COLOUR
Result fillAll(Context& c, const Args& a, std::string& why) {
  int32_t l;
  uint32_t col;
  // The colour goes on as argColor gives it. There is no test for full opacity as in layer-fill,
  // so a colour with another alpha reaches the fill too.
  if (a.size() != 2 || !argInt(a, 0, 0, 65535, l, why) || !argColor(a, 1, col, why)) return kBadLine;
  return done(c.paper.eventFillAll(c.paper.FlowImage(), l, col, true, true));
}

// gradient L X0 Y0 X1 Y1 [KIND MAP REP COUNT]: a gradient fill of the layer (the paper's
// black-to-white stops), with the gradient attributes first when given
Result gradient(Context& c, const Args& a, std::string& why) {
  // t is filled and read only in the nine-word form; with five words it stays uninitialised and
  // must not be used.
  int32_t v[5], t[4];
  if ((a.size() != 5 && a.size() != 9) || !ints(a, 0, 5, v, why)) return kBadLine;
  if (a.size() == 9) {
    for (size_t k = 0; k < 4; ++k)
      if (!argInt(a, 5 + k, 0, 65535, t[k], why)) return kBadLine;
    // The gradient call has no parameters for these attributes, so they are set on the paper
    // beforehand, and nothing here puts them back afterwards. If they are refused the line ends as
    // bad, before any gradient is drawn.
    if (!c.paper.setGradType(t[0], t[1], t[2], t[3])) {
      why = "the gradient refuses those attributes";
      return kBadLine;
    }
  }
  const TPointF p0{float(v[1]), float(v[2])}, p1{float(v[3]), float(v[4])};
  return done(c.paper.eventLayerGradation(c.paper.FlowImage(), v[0], p0, p1, false, true));
}

// paste W H COLOUR: a new layer holding a W x H picture of one colour
Result paste(Context& c, const Args& a, std::string& why) {
  int32_t w, h;
  uint32_t col;
  if (a.size() != 3 || !argInt(a, 0, 1, 8192, w, why) || !argInt(a, 1, 1, 8192, h, why) ||
      !argColor(a, 2, col, why))
    return kBadLine;
  // The limits allow up to 8192 x 8192, which is 67108864 pixels, so the picture is asked whether
  // it is usable before it is filled. A failure here is kRefused rather than kBadLine, because the
  // words themselves were right.
  TMTC img(w, h);
  if (!img.isEnable()) return kRefused;
  img.fillAll(col);
  return done(c.paper.eventPasteNewLayer(c.paper.FlowImage(), img, nullptr, true));
}

// move L DX DY / move-with-selection L M DX DY
Result move(Context& c, const Args& a, std::string& why) {
  int32_t v[3];
  if (a.size() != 3 || !ints(a, 0, 3, v, why)) return kBadLine;
  return done(c.paper.eventLayerMove(c.paper.FlowImage(), v[0], v[1], v[2], true));
}
Result moveSel(Context& c, const Args& a, std::string& why) {
  // The order is layer, mask, then the offset, and the last two become the point handed over. All
  // four share the signed range, which the offset needs for moves to the left or up.
  int32_t v[4];
  if (a.size() != 4 || !ints(a, 0, 4, v, why)) return kBadLine;
  return done(c.paper.eventLayerSelectMove(c.paper.FlowImage(), v[0], v[1], {v[2], v[3]}, true));
}

}  // namespace

// The usage text repeats the words of the table in argMat by hand, so a change there has to be
// made in these strings as well.
ZVDOC_LINE(select_rect, "select-rect", "L X0 Y0 X1 Y1 new|add|sub|and", selRect);
ZVDOC_LINE(select_ellipse, "select-ellipse", "L X0 Y0 X1 Y1 new|add|sub|and", selEllipse);
ZVDOC_LINE(select_all, "select-all", "L", selAll);
ZVDOC_LINE(select_invert, "select-invert", "L", selInvert);
ZVDOC_LINE(select_delete, "select-delete", "L", selDelete);
ZVDOC_LINE(select_expand, "select-expand", "MASK N", selExpand);
ZVDOC_LINE(select_contract, "select-contract", "MASK N", selContract);
ZVDOC_LINE(wand, "wand", "L X Y new|add|sub|and TOL", wand);
ZVDOC_LINE(fill, "fill", "L X Y TOL [erase]", fill);
ZVDOC_LINE(fill_all, "fill-all", "L COLOUR", fillAll);
ZVDOC_LINE(gradient, "gradient", "L X0 Y0 X1 Y1 [KIND MAP REP COUNT]", gradient);
ZVDOC_LINE(paste, "paste", "W H COLOUR", paste);
ZVDOC_LINE(move, "move", "L DX DY", move);
ZVDOC_LINE(move_sel, "move-with-selection", "L MASK DX DY", moveSel);
