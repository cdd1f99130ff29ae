// Script lines for the commands the document has from its first days: the brush and
// strokes, clearing and transforming a layer, the canvas transforms, size,
// resolution, crop and paper colour, the older layer groups, and the document's
// fingerprint (to compare a session with its replay).
//   brush NAME=VALUE ...        sixth-generation brush fields by their table names, from the
//                               brush a new paper's window paints with; the pen's colours
//                               follow `color` and `bgcolor`; the strokes that follow paint
//                               with the sixth generation
//   pen2 NAME=VALUE ...         the classic pen of the second paint level: mode (0 pen,
//                               1 watercolour, 2 blur, 3 erase, 4 blur through the picture,
//                               5 airbrush, 6 rub pen, 7 darken, 8 lighten), width, min
//                               (percent of the width), opacity (0..1), size, trans and
//                               edge (0|1: pressure sets the size, the opacity; soft edge),
//                               effect, env, speed, gamma, spacing, airmap; the strokes
//                               that follow paint at that level, until a `brush` line
//   pen-color COLOUR            the painter's colour: the next stroke or fill paints with it
//   stroke X Y P [X Y P ...]    one user stroke (recorded, undoable) on the active layer; a
//                               sample of pressure 0 is the pen leaving the paper; refused
//                               when the paper takes no stroke there
//   clear IDX                   clear a layer
//   opacity IDX N               a layer's opacity (0..255)
//   layer IDX fliplr|fliptb|rot180|nega|rot90r|rot90l
//   layerrotate IDX DEG [2]     free rotation (2: the second form)
//   layerzoom IDX W H [2]       scaling (2: the second form)
//   canvas fliplr|fliptb|rot180|nega|visfliplr|visfliptb|visrot180|visnega|rotr|rotl
//          rotr-ruler|rotl-ruler (the rulers turn too) | rotr-all|rotl-all (rulers and masks too)
//   resize W H PLACE            canvas size, PLACE 0..8
//   resolution W H [old|hq|hq2|hq3|hq3text]
//                               resample the whole document (hq2 by default; hq3text: the
//                               newest form with the text option, as the desktop's dialog)
//   crop X Y W H
//   papercolor RRGGBB
//   group IDX in|out|1|0        the older layer groups (1 is in, 0 out)
//   hash                        prints "hash H": the document's fingerprint, and "content C":
//                               the same without the active layer, and "rulers R": the rulers' own
//   tone PERCENT|off            the pen's screen tone switch, on with a new round-dot
//                               tone of that coverage as the tool window's current tone
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "../../document/paperHash.h"
#include "DocScript.h"
#include "brush/BrushParam6.h"
#include "brush/NewPaperBrush.h"
#include "brush/Pattern.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// The pen the script paints with, shown to the recorder as the main window's stroke;
// the first brush or stroke line sets it up.
struct PenHost : IPaperHost {
  TStroke pen;
  CToneMngr tones;
  TStroke* mainStroke() const override { return const_cast<TStroke*>(&pen); }
  const CToneMngr* toneMngr() const override { return &tones; }
};

}  // namespace

TStroke& zvtool::doc::scriptPen(TPaper& p) {
  static PenHost host;
  if (p.getOwnerDW() != &host) {
    p.setOwner(&host);
    host.pen.BindDocument(&p);
    // The brush a new paper's window starts with, until a `brush` line changes it.
    p.SetBrushParam(newPaperBrush());
    host.pen.SetDrawColor(p.getStrokeMngr6() ? p.getStrokeMngr6()->Parameter().color.u32() & 0xFFFFFFu : 0);
  }
  host.pen.SetDrawLayer(p.ActiveLayer());
  return host.pen;
}

namespace {

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

bool argFloat(const Args& a, size_t i, float& out, std::string& why) {
  if (i >= a.size()) {
    why = "missing number";
    return false;
  }
  char* end = nullptr;
  out = std::strtof(a[i].c_str(), &end);
  if (a[i].empty() || *end) {
    why = "bad number '" + a[i] + "'";
    return false;
  }
  return true;
}

Result tone(Context& c, const Args& a, std::string& why) {
  if (a.size() != 1) return why = "PERCENT or off", kBadLine;
  TStroke& pen = scriptPen(c.paper);
  if (a[0] == "off") {
    pen.switchScreenTone(false, false);
    return kDone;
  }
  float percent = 0;
  if (!argFloat(a, 0, percent, why) || !(percent >= 0 && percent <= 100)) return why = "PERCENT 0..100", kBadLine;
  auto* host = static_cast<PenHost*>(c.paper.getOwnerDW());
  SToneAttr t;
  InitToneAttr(t);
  t.dpi = 600;
  t.line = 60;
  t.percent = percent;
  t.degree = 45;
  const int32_t i = host->tones.appendTone(t, true, nullptr);
  if (i < 0) return kRefused;
  host->tones.setCurPat(i);
  pen.switchScreenTone(true, false);
  return kDone;
}

Result brush(Context& c, const Args& a, std::string& why) {
  TStrokeManager* m = c.paper.getStrokeMngr6();
  if (!m || a.empty()) return why = "no brush fields", kBadLine;
  TStroke& pen = scriptPen(c.paper);
  for (const std::string& w : a) {
    const size_t eq = w.find('=');
    const SBrushFieldInfo* f = nullptr;
    for (int i = 0; i < bptCount; ++i)
      if (eq != std::string::npos && w.compare(0, eq, brushFieldTable()[i].name) == 0 &&
          std::strlen(brushFieldTable()[i].name) == eq)
        f = &brushFieldTable()[i];
    if (!f || f->kind == TBrushFieldKind::Pointer)
      return why = "unknown brush field in '" + w + "'", kBadLine;
    const std::string v = w.substr(eq + 1);
    char* end = nullptr;
    if (f->kind == TBrushFieldKind::Color) {
      const unsigned long col = std::strtoul(v.c_str(), &end, 0);
      if (v.empty() || *end) return why = "bad colour '" + v + "'", kBadLine;
      m->SetBrushParam(TStrokeManager::TParamVariant(int64_t(col)), f->type);
      // A user stroke hands the pen's colours to the brush: the pen keeps them too.
      if (f->type == bptColor) pen.SetDrawColor(uint32_t(col) & 0xFFFFFFu);
      if (f->type == bptBGColor) pen.setBgCol(uint32_t(col) & 0xFFFFFFu);
    } else {
      const double d = std::strtod(v.c_str(), &end);
      if (v.empty() || *end || !std::isfinite(d)) return why = "bad value '" + v + "'", kBadLine;
      m->SetBrushParam(TStrokeManager::TParamVariant(d), f->type);
    }
  }
  // As choosing a brush of this generation in the tool window.
  if (c.paper.getActPaintLevel() != PAINT_LEVEL_zV6 && !c.paper.switchPaintLevel(PAINT_LEVEL_zV6)) return kRefused;
  return kDone;
}

Result pen2(Context& c, const Args& a, std::string& why) {
  if (a.empty()) return why = "no pen fields", kBadLine;
  TStroke& pen = scriptPen(c.paper);
  for (const std::string& w : a) {
    const size_t eq = w.find('=');
    const std::string k = w.substr(0, eq), v = eq == std::string::npos ? "" : w.substr(eq + 1);
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !std::isfinite(d)) return why = "bad value in '" + w + "'", kBadLine;
    const float f = float(d);
    if (k == "mode") {
      if (d < 0 || d >= double(DM_MAX_NUM) || d != std::floor(d)) return why = "mode 0..8", kBadLine;
      pen.SetDrawMode(TDrawMode(d));
    } else if (k == "width") {
      pen.SetPenWidth(f);
    } else if (k == "min") {
      pen.SetPenMin(f);
    } else if (k == "opacity") {
      pen.setOpaque(f);
    } else if (k == "size") {
      pen.SetPenIfSize(d != 0);
    } else if (k == "trans") {
      pen.SetPenIfTrans(d != 0);
    } else if (k == "edge") {
      pen.SetPenIfEdge(d != 0);
    } else if (k == "effect") {
      pen.SetPenEffect(f);
    } else if (k == "env") {
      pen.SetPenEnv(f);
    } else if (k == "speed") {
      pen.SetPenSpeed(f);
    } else if (k == "gamma") {
      pen.SetPenGamma(f);
    } else if (k == "spacing") {
      pen.setPenSpacing(f);
    } else if (k == "airmap") {
      if (d < 0 || d >= double(ABMAP_MAX_NUM) || d != std::floor(d)) return why = "airmap 0..4", kBadLine;
      pen.setAirMap(eAirMap(d), true);
    } else {
      return why = "unknown pen field in '" + w + "'", kBadLine;
    }
  }
  // As choosing a pen of the second level in the tool window.
  if (c.paper.getActPaintLevel() != PAINT_LEVEL_zV2 && !c.paper.switchPaintLevel(PAINT_LEVEL_zV2)) return kRefused;
  return kDone;
}

// pen-color COLOUR: as the window's foreground colour, set on the pen; a user stroke hands
// it to the brush as it begins.
Result penColor(Context& c, const Args& a, std::string& why) {
  uint32_t col = 0;
  if (a.size() != 1 || !argColor(a, 0, col, why)) return why.empty() ? (why = "one colour", kBadLine) : kBadLine;
  scriptPen(c.paper).SetDrawColor(col & 0xFFFFFFu);
  return kDone;
}

Result stroke(Context& c, const Args& a, std::string& why) {
  if (a.empty() || a.size() % 3) return why = "points come as X Y P", kBadLine;
  std::vector<TStrokePacket> pts;
  for (size_t i = 0; i < a.size(); i += 3) {
    float x, y, pr;  // read apart: the packet's fields are packed
    if (!argFloat(a, i, x, why) || !argFloat(a, i + 1, y, why) || !argFloat(a, i + 2, pr, why)) return kBadLine;
    pts.push_back(TStrokePacket{siStroking, x, y, pr, 0});
  }
  TStroke& pen = scriptPen(c.paper);
  // As from a pen: a sample of no pressure is the pen leaving the paper.
  for (TStrokePacket& p : pts) p.info = p.pressure == 0.0f ? siEndStroke : siStroking;
  pts.front().info = siBeginStroke;
  // A stroke the paper turns away (a set's row, a hidden layer) leaves neither an event
  // nor an undo step: it is said refused, as any other refused line.
  const auto steps = [&c] {
    const CEventRecorder* r = c.paper.getEventRecorder();
    const CUndoMngrEx* u = c.paper.getUndoMngr();
    return std::make_tuple(r ? r->EventCount() : 0u, u ? u->getUndoCnt() : 0, u ? u->getRedoCnt() : 0);
  };
  const auto before = steps();
  // Through the window's hand-over: the paper's paint level chooses the generation.
  c.paper.eventStrokeBeginLive(&pen, &pts[0], true);
  for (size_t i = 1; i < pts.size(); ++i) c.paper.eventStrokeAddLive(&pen, &pts[i], true);
  sBox box;
  c.paper.eventStrokeEndLive(&pen, box, true);
  c.paper.SetInterpolateMode(simBSpline);
  return steps() == before ? kRefused : kDone;
}

Result clear(Context& c, const Args& a, std::string& why) {
  int32_t idx;
  if (!argInt(a, 0, 0, 65535, idx, why)) return kBadLine;
  return done(c.paper.EventLayerClear(c.paper.FlowImage(), idx, true));
}

Result opacity(Context& c, const Args& a, std::string& why) {
  int32_t idx, v;
  if (!argInt(a, 0, 0, 65535, idx, why) || !argInt(a, 1, 0, 255, v, why)) return kBadLine;
  return done(c.paper.EventLayerTrans(idx, uint8_t(v), true));
}

Result layer(Context& c, const Args& a, std::string& why) {
  int32_t idx;
  if (!argInt(a, 0, 0, 65535, idx, why) || a.size() != 2) return why = "layer IDX OP", kBadLine;
  TFlowImage* f = c.paper.FlowImage();
  const std::string& op = a[1];
  if (op == "fliplr") return done(c.paper.eventLayerCmd(f, idx, udcnCmdFlipLR, true));
  if (op == "fliptb") return done(c.paper.eventLayerCmd(f, idx, udcnCmdFlipTB, true));
  if (op == "rot180") return done(c.paper.eventLayerCmd(f, idx, udcnCmdRot180, true));
  if (op == "nega") return done(c.paper.eventLayerCmd(f, idx, udcnCmdNot, true));
  if (op == "rot90r" || op == "rot90l") return done(c.paper.eventLayerRotate90(f, idx, op == "rot90r", true));
  return why = "unknown operation '" + op + "'", kBadLine;
}

Result layerRotate(Context& c, const Args& a, std::string& why) {
  int32_t idx;
  float deg;
  if (!argInt(a, 0, 0, 65535, idx, why) || !argFloat(a, 1, deg, why)) return kBadLine;
  const bool second = a.size() > 2 && a[2] == "2";
  TFlowImage* f = c.paper.FlowImage();
  return done(second ? c.paper.eventLayerRotate2(f, idx, deg, true)
                     : c.paper.eventLayerRotate(f, idx, deg, true));
}

Result layerZoom(Context& c, const Args& a, std::string& why) {
  int32_t idx, w, h;
  if (!argInt(a, 0, 0, 65535, idx, why) || !argInt(a, 1, 1, 8192, w, why) || !argInt(a, 2, 1, 8192, h, why))
    return kBadLine;
  const bool second = a.size() > 3 && a[3] == "2";
  TFlowImage* f = c.paper.FlowImage();
  return done(second ? c.paper.eventLayerZoom2(f, idx, w, h, true)
                     : c.paper.eventLayerZoom(f, idx, w, h, true));
}

Result canvas(Context& c, const Args& a, std::string& why) {
  if (a.size() != 1) return why = "canvas OP", kBadLine;
  TFlowImage* f = c.paper.FlowImage();
  const std::string& op = a[0];
  struct {
    const char* name;
    udCmdName cn;
    bool all;
  } static const ops[] = {{"fliplr", udcnCmdVisFlipLR, true},     {"fliptb", udcnCmdVisFlipTB, true},
                          {"rot180", udcnCmdVisRot180, true},     {"nega", udcnCmdVisNot, true},
                          {"visfliplr", udcnCmdVisFlipLR, false}, {"visfliptb", udcnCmdVisFlipTB, false},
                          {"visrot180", udcnCmdVisRot180, false}, {"visnega", udcnCmdVisNot, false}};
  for (const auto& o : ops)
    if (op == o.name)
      return done(o.all ? c.paper.eventAllLayerCmd(f, o.cn, true) : c.paper.eventVisLayerCmd(f, o.cn, true));
  if (op == "rotr" || op == "rotl") return done(c.paper.EventEditRotate(f, op == "rotr", true));
  if (op == "rotr-ruler" || op == "rotl-ruler")
    return done(c.paper.EventEditRotateWithRuler(f, op == "rotr-ruler", true));
  if (op == "rotr-all" || op == "rotl-all") return done(c.paper.EventEditRotateAll(f, op == "rotr-all", true));
  return why = "unknown operation '" + op + "'", kBadLine;
}

Result resize(Context& c, const Args& a, std::string& why) {
  int32_t w, h, place;
  if (!argInt(a, 0, 1, 8192, w, why) || !argInt(a, 1, 1, 8192, h, why) || !argInt(a, 2, 0, 8, place, why))
    return kBadLine;
  return done(c.paper.eventEditResize2(c.paper.FlowImage(), w, h, place, 1, true));
}

Result resolution(Context& c, const Args& a, std::string& why) {
  int32_t w, h;
  if (!argInt(a, 0, 1, 8192, w, why) || !argInt(a, 1, 1, 8192, h, why)) return kBadLine;
  const std::string kind = a.size() > 2 ? a[2] : "hq2";
  TFlowImage* f = c.paper.FlowImage();
  if (kind == "old") return done(c.paper.eventEditResolutionOld(f, w, h, 1, true));
  if (kind == "hq") return done(c.paper.eventEditResolutionHQ(f, w, h, 1, true));
  if (kind == "hq2") return done(c.paper.eventEditResolutionHQ2(f, w, h, 1, true));
  if (kind == "hq3" || kind == "hq3text")
    return done(c.paper.eventEditResolutionHQ3(f, w, h, 1, kind == "hq3text", true));
  return why = "unknown kind '" + kind + "'", kBadLine;
}

Result crop(Context& c, const Args& a, std::string& why) {
  int32_t x, y, w, h;
  if (!argInt(a, 0, -8192, 8192, x, why) || !argInt(a, 1, -8192, 8192, y, why) ||
      !argInt(a, 2, 1, 8192, w, why) || !argInt(a, 3, 1, 8192, h, why))
    return kBadLine;
  return done(c.paper.eventEditCrop2(c.paper.FlowImage(), c.paper.ActiveLayer(), sBox{x, y, w, h}, true, 1));
}

Result paperColor(Context& c, const Args& a, std::string& why) {
  uint32_t col;
  if (!argColor(a, 0, col, why)) return kBadLine;
  return done(c.paper.EventEditPC(col & 0xFFFFFFu, true));
}

Result group(Context& c, const Args& a, std::string& why) {
  int32_t idx;
  const bool in = a.size() == 2 && (a[1] == "in" || a[1] == "1");
  if (!argInt(a, 0, 0, 65535, idx, why) || a.size() != 2 || (!in && a[1] != "out" && a[1] != "0"))
    return why = "group IDX in|out|1|0", kBadLine;
  return done(c.paper.eventLayerGroup(c.paper.FlowImage(), idx, in, true));
}

Result hash(Context& c, const Args&, std::string&) {
  std::printf("hash %016llx\ncontent %016llx\n",
              static_cast<unsigned long long>(zvtest::hashDoc(c.paper, true, true)),
              static_cast<unsigned long long>(zvtest::hashDoc(c.paper, false, true)));
  std::printf("rulers %016llx\n", static_cast<unsigned long long>(zvtest::hashRulers(c.paper)));
  return kDone;
}

}  // namespace

ZVDOC_LINE(brush, "brush", "NAME=VALUE ...", brush);
ZVDOC_LINE(pen2, "pen2", "NAME=VALUE ...", pen2);
ZVDOC_LINE(pencolor, "pen-color", "COLOUR", penColor);
ZVDOC_LINE(tone, "tone", "PERCENT|off", tone);
ZVDOC_LINE(stroke, "stroke", "X Y P [X Y P ...]", stroke);
ZVDOC_LINE(clear, "clear", "IDX", clear);
ZVDOC_LINE(opacity, "opacity", "IDX N", opacity);
ZVDOC_LINE(layer, "layer", "IDX fliplr|fliptb|rot180|nega|rot90r|rot90l", layer);
ZVDOC_LINE(layerrotate, "layerrotate", "IDX DEG [2]", layerRotate);
ZVDOC_LINE(layerzoom, "layerzoom", "IDX W H [2]", layerZoom);
ZVDOC_LINE(canvas, "canvas",
           "fliplr|fliptb|rot180|nega|visfliplr|visfliptb|visrot180|visnega|rotr|rotl|rotr-ruler|rotl-ruler|"
           "rotr-all|rotl-all",
           canvas);
ZVDOC_LINE(resize, "resize", "W H PLACE", resize);
ZVDOC_LINE(resolution, "resolution", "W H [old|hq|hq2|hq3|hq3text]", resolution);
ZVDOC_LINE(crop, "crop", "X Y W H", crop);
ZVDOC_LINE(papercolor, "papercolor", "RRGGBB", paperColor);
ZVDOC_LINE(group, "group", "IDX in|out|1|0", group);
ZVDOC_LINE(hash, "hash", "", hash);
