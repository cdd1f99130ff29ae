// Script lines of `zvtool doc` for the layer-structure commands. Indexes count from the
// bottom of the list (0); I... is a list of indexes.
//   layer-add [MODE]                   a paper-sized layer above the active one
//   layer-add-at IDX W H MODE OPACITY  a layer at an index
//   layer-fill IDX RRGGBB X Y W H      fills a box of a layer with the colour, as the window's
//                                      box fill (recorded, undoable)
//   layer-delete IDX | layer-copy IDX | layer-move SRC DST | layer-active IDX
//   layer-delete-panel IDX             the layer panel's delete: a set end deletes its set, a
//                                      group head its group, any other entry itself
//   layer-name IDX TITLE...            the rest of the line, spaces kept single
//   layers-select I...                 the active layer and these
//   layers-opacity V I... | layers-lock 0|1 I... | layers-clip 0|1 I... | layers-protect 0|1 I...
//   layers-insert DST I... | layers-drop DST I... | layers-delete I... | layers-duplicate I...
//   layers-move DX DY I...
//   layers-mirror I... | layers-flip I... | layers-turn90 I... | layers-turn180 I... | layers-turn270 I...
//   layers-mirror-in MASK I... | layers-flip-in MASK I...   the mirrors inside selection MASK
//   merge-down IDX | merge-visible VERSION(hex) [fill]
//   area-drag [copy] DX DY [DX DY...]   drags the selected area of the layers that move with
//                                       the active one, one mouse-up per pair, as one step
#include <cstdlib>
#include <string>
#include <vector>

#include "DocScript.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

bool indexList(const Args& a, size_t from, std::vector<int32_t>& out, std::string& why) {
  if (from >= a.size()) {
    why = "no indexes";
    return false;
  }
  for (size_t i = from; i < a.size(); ++i) {
    int32_t v = 0;
    if (!argInt(a, i, 0, 65535, v, why)) return false;
    out.push_back(v);
  }
  return true;
}

Result layerAdd(Context& c, const Args& a, std::string& why) {
  int32_t m = LM_STD;
  if (a.size() > 1 || (a.size() == 1 && !argInt(a, 0, 0, 22, m, why)))
    return why.empty() ? (why = "one mode at most", kBadLine) : kBadLine;
  return done(c.paper.eventLayerAdd(c.paper.FlowImage(), TLayerMode(m), true));
}

Result layerAddAt(Context& c, const Args& a, std::string& why) {
  int32_t i, w, h, m, o;
  if (a.size() != 5 || !argInt(a, 0, 0, 65535, i, why) || !argInt(a, 1, 1, 8192, w, why) ||
      !argInt(a, 2, 1, 8192, h, why) || !argInt(a, 3, 0, 22, m, why) || !argInt(a, 4, 0, 255, o, why))
    return why.empty() ? (why = "five numbers", kBadLine) : kBadLine;
  return done(c.paper.eventLayerAdd(c.paper.FlowImage(), i, w, h, TLayerMode(m), uint8_t(o), true, true));
}

// As the window's box fill: the pen's colour through the brush onto the layer, with its
// undo step and its event; the pen keeps its own colour afterwards.
Result layerFill(Context& c, const Args& a, std::string& why) {
  int32_t i, x, y, w, h;
  uint32_t col = 0;
  if (a.size() != 6 || !argInt(a, 0, 0, 65535, i, why) || !argColor(a, 1, col, why) ||
      !argInt(a, 2, -8192, 8192, x, why) || !argInt(a, 3, -8192, 8192, y, why) ||
      !argInt(a, 4, 1, 8192, w, why) || !argInt(a, 5, 1, 8192, h, why))
    return why.empty() ? (why = "six words", kBadLine) : kBadLine;
  if ((col >> 24) != 0xFF) return why = "the fill takes an opaque colour (RRGGBB)", kBadLine;
  if (i >= c.paper.getLayerCount() || c.paper.getLayerData(i)->layerType() != ltRaster) return kRefused;
  TStroke& pen = scriptPen(c.paper);
  const uint32_t old = pen.DrawColor();
  // The fill hands the pen's colour to the brush as well: both go back, or the next
  // stroke would paint in the fill's colour.
  TStrokeManager* m = c.paper.getStrokeMngr6();
  const uint32_t brushFg = m ? m->Parameter().color.u32() : 0, brushBg = m ? m->Parameter().bgcolor.u32() : 0;
  pen.SetDrawColor(col & 0xFFFFFFu);
  // The box fill takes its two corner pixels, both filled.
  const bool ok = c.paper.eventFillRect(c.paper.FlowImage(), i, TPointF{float(x), float(y)},
                                        TPointF{float(x + w - 1), float(y + h - 1)}, true, true);
  pen.SetDrawColor(old);
  if (m) c.paper.SetBrushColor(brushFg, brushBg);
  return done(ok);
}

template <bool (*F)(TPaper&, int32_t)>
Result oneIndex(Context& c, const Args& a, std::string& why) {
  int32_t i;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, i, why))
    return why.empty() ? (why = "one index", kBadLine) : kBadLine;
  return done(F(c.paper, i));
}

bool doDelete(TPaper& p, int32_t i) {
  return p.EventLayerDelete(p.FlowImage(), i, true);
}
bool doPanelDelete(TPaper& p, int32_t i) {
  return p.doLayerDelete(p.FlowImage(), i, true);
}
bool doCopy(TPaper& p, int32_t i) {
  return p.eventLayerCopy(p.FlowImage(), i, true);
}
bool doMergeDown(TPaper& p, int32_t i) {
  return p.EventLayerCombLower(p.FlowImage(), i, true);
}
bool doActive(TPaper& p, int32_t i) {
  if (i >= p.getLayerCount()) return false;
  p.EventLayerActive(p.FlowImage(), i, emLayerImage);
  return true;
}

Result layerMove(Context& c, const Args& a, std::string& why) {
  int32_t s, d;
  if (a.size() != 2 || !argInt(a, 0, 0, 65535, s, why) || !argInt(a, 1, 0, 65535, d, why))
    return why.empty() ? (why = "two indexes", kBadLine) : kBadLine;
  return done(c.paper.EventLayerInsert(c.paper.FlowImage(), s, d, true));
}

Result layerName(Context& c, const Args& a, std::string& why) {
  int32_t i;
  if (a.size() < 2 || !argInt(a, 0, 0, 65535, i, why))
    return why.empty() ? (why = "index and title", kBadLine) : kBadLine;
  std::string t = a[1];
  for (size_t k = 2; k < a.size(); ++k) t += " " + a[k];
  return done(c.paper.eventLayerName(c.paper.FlowImage(), i, t, true));
}

Result layersSelect(Context& c, const Args& a, std::string& why) {
  std::vector<int32_t> l;
  if (!indexList(a, 0, l, why)) return kBadLine;
  c.paper.deselectLayersExceptActive();
  for (int32_t i : l) c.paper.selectLayer(i);
  return kDone;
}

template <int Kind>
Result flagged(Context& c, const Args& a, std::string& why) {
  int32_t v;
  std::vector<int32_t> l;
  if (!argInt(a, 0, 0, Kind == 0 ? 255 : 1, v, why) || !indexList(a, 1, l, why)) return kBadLine;
  TPaper& p = c.paper;
  switch (Kind) {
    case 0:
      return done(p.EventMultipleLayersOpacity(l, uint8_t(v), true));
    case 1:
      return done(p.EventMultipleLayersLocked(l, v != 0, true));
    case 2:
      return done(p.EventMultipleLayersClipping(l, v != 0, true));
    default:
      return done(p.EventMultipleLayersMaskProtect(l, v != 0, true));
  }
}

template <int Kind>
Result listed(Context& c, const Args& a, std::string& why) {
  std::vector<int32_t> l;
  TPaper& p = c.paper;
  if (Kind <= 1) {
    int32_t d;
    if (!argInt(a, 0, 0, 65535, d, why) || !indexList(a, 1, l, why)) return kBadLine;
    return done(Kind == 0 ? p.EventMultipleLayersInsert(p.FlowImage(), l, d, true)
                          : p.EventMultipleLayersDrop(p.FlowImage(), l, d, true));
  }
  if (Kind == 2) {
    int32_t dx, dy;
    if (!argInt(a, 0, -8192, 8192, dx, why) || !argInt(a, 1, -8192, 8192, dy, why) ||
        !indexList(a, 2, l, why))
      return kBadLine;
    return done(p.EventMultipleLayersMove(p.FlowImage(), l, dx, dy, false, true));
  }
  if (!indexList(a, 0, l, why)) return kBadLine;
  switch (Kind) {
    case 3:
      return done(p.EventMultipleLayersDelete(p.FlowImage(), l, true));
    case 4:
      return done(p.EventMultipleLayersDuplicate(p.FlowImage(), l, true));
    default:
      return done(p.EventMultipleLayersTransform(l, Kind - 5, false, true));
  }
}

// The mirrors inside a selection: pixels outside it stay.
template <bool Vertical>
Result flippedInside(Context& c, const Args& a, std::string& why) {
  int32_t m;
  std::vector<int32_t> l;
  if (!argInt(a, 0, 0, 65535, m, why) || !indexList(a, 1, l, why)) return kBadLine;
  return done(c.paper.flipInsideSelection(l, m, Vertical, false, true));
}

Result mergeVisible(Context& c, const Args& a, std::string& why) {
  if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "fill")) {
    why = "VERSION [fill]";
    return kBadLine;
  }
  char* end = nullptr;
  const unsigned long v = std::strtoul(a[0].c_str(), &end, 16);
  if (a[0].empty() || *end || v > 0xFFFFFFFFul) {
    why = "bad version '" + a[0] + "'";
    return kBadLine;
  }
  return done(c.paper.eventAllVisibleLayerMerge(c.paper.FlowImage(), a.size() == 2, uint32_t(v), true));
}

// A blend version in hex, as the recordings keep it.
bool hexVersion(const std::string& t, uint32_t& v, std::string& why) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(t.c_str(), &end, 16);
  if (t.empty() || *end || n > 0xFFFFFFFFul) {
    why = "bad version '" + t + "'";
    return false;
  }
  v = uint32_t(n);
  return true;
}

// The layer merged into the one below with a blend version; "own" merges into a layer of
// its own.
Result bindBelow(Context& c, const Args& a, std::string& why) {
  int32_t i;
  uint32_t v;
  if (a.size() < 2 || a.size() > 3 || (a.size() == 3 && a[2] != "own")) {
    why = "IDX VERSION [own]";
    return kBadLine;
  }
  if (!argInt(a, 0, 0, 65535, i, why) || !hexVersion(a[1], v, why)) return kBadLine;
  TPaper& p = c.paper;
  return done(a.size() == 3 ? p.eventLayerBindBelowEx(p.FlowImage(), i, v, true)
                            : p.eventLayerBindBelow(p.FlowImage(), i, int32_t(v), true));
}

// Every visible layer bound into the bottom one, the oldest way.
Result bindAll(Context& c, const Args& a, std::string& why) {
  int32_t kind;
  uint32_t v;
  if (a.size() != 2) {
    why = "KIND VERSION";
    return kBadLine;
  }
  if (!argInt(a, 0, 0, 255, kind, why) || !hexVersion(a[1], v, why)) return kBadLine;
  if (v > 0xFF) {
    why = "a version of one byte";
    return kBadLine;
  }
  return done(c.paper.eventBindLayerAll(c.paper.FlowImage(), kind, int32_t(v), true));
}

Result areaDrag(Context& c, const Args& a, std::string& why) {
  const bool copy = !a.empty() && a[0] == "copy";
  const size_t from = copy ? 1 : 0;
  if (a.size() <= from || (a.size() - from) % 2) {
    why = "[copy] DX DY [DX DY...]";
    return kBadLine;
  }
  std::vector<int32_t> o;
  for (size_t i = from; i < a.size(); ++i) {
    int32_t v;
    if (!argInt(a, i, -8192, 8192, v, why)) return kBadLine;
    o.push_back(v);
  }
  TPaper& p = c.paper;
  p.startMoveLayerSelectArea(copy);
  for (size_t i = 0; i < o.size(); i += 2) {
    p.mouseHoldMoveLayerSelectArea(o[i], o[i + 1]);
    p.mouseUpMoveLayerSelectArea(o[i], o[i + 1]);
  }
  return done(p.endMoveLayerSelectArea());
}

}  // namespace

ZVDOC_LINE(layer_add, "layer-add", "[MODE]", layerAdd);
ZVDOC_LINE(layer_add_at, "layer-add-at", "IDX W H MODE OPACITY", layerAddAt);
ZVDOC_LINE(layer_fill, "layer-fill", "IDX COLOR X Y W H", layerFill);
ZVDOC_LINE(layer_delete, "layer-delete", "IDX", oneIndex<doDelete>);
ZVDOC_LINE(layer_delete_panel, "layer-delete-panel", "IDX", oneIndex<doPanelDelete>);
ZVDOC_LINE(layer_copy, "layer-copy", "IDX", oneIndex<doCopy>);
ZVDOC_LINE(layer_active, "layer-active", "IDX", oneIndex<doActive>);
ZVDOC_LINE(layer_move, "layer-move", "SRC DST", layerMove);
ZVDOC_LINE(layer_name, "layer-name", "IDX TITLE...", layerName);
ZVDOC_LINE(layers_select, "layers-select", "I...", layersSelect);
ZVDOC_LINE(layers_opacity, "layers-opacity", "V I...", flagged<0>);
ZVDOC_LINE(layers_lock, "layers-lock", "0|1 I...", flagged<1>);
ZVDOC_LINE(layers_clip, "layers-clip", "0|1 I...", flagged<2>);
ZVDOC_LINE(layers_protect, "layers-protect", "0|1 I...", flagged<3>);
ZVDOC_LINE(layers_insert, "layers-insert", "DST I...", listed<0>);
ZVDOC_LINE(layers_drop, "layers-drop", "DST I...", listed<1>);
ZVDOC_LINE(layers_move, "layers-move", "DX DY I...", listed<2>);
ZVDOC_LINE(layers_delete, "layers-delete", "I...", listed<3>);
ZVDOC_LINE(layers_duplicate, "layers-duplicate", "I...", listed<4>);
ZVDOC_LINE(layers_mirror, "layers-mirror", "I...", listed<5>);
ZVDOC_LINE(layers_flip, "layers-flip", "I...", listed<6>);
ZVDOC_LINE(layers_turn90, "layers-turn90", "I...", listed<7>);
ZVDOC_LINE(layers_turn180, "layers-turn180", "I...", listed<8>);
ZVDOC_LINE(layers_turn270, "layers-turn270", "I...", listed<9>);
ZVDOC_LINE(layers_mirror_in, "layers-mirror-in", "MASK I...", flippedInside<false>);
ZVDOC_LINE(layers_flip_in, "layers-flip-in", "MASK I...", flippedInside<true>);
ZVDOC_LINE(merge_down, "merge-down", "IDX", oneIndex<doMergeDown>);
ZVDOC_LINE(merge_visible, "merge-visible", "VERSION [fill]", mergeVisible);
ZVDOC_LINE(bind_below, "bind-below", "IDX VERSION [own]", bindBelow);
ZVDOC_LINE(bind_all, "bind-all", "KIND VERSION", bindAll);
ZVDOC_LINE(area_drag, "area-drag", "[copy] DX DY [DX DY...]", areaDrag);
