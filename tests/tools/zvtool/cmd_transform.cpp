// The free-transform engine for script tests and outside oracles:
//   transform homography LEVEL REL X0 Y0 .. X3 Y3 U0 V0 .. U3 V3
//       prints h0 .. h7 of the homography that maps the sources U onto the targets X
//   transform run OUT PAPERW PAPERH X0 Y0 X1 Y1 [OP ...]
//       starts a transform of the rectangle on a paper and runs the ops below; OUT gets
//       the view frame and every map that an op built
// and, as a line of `zvtool doc`, the same ops on the document's own selection or layer:
//   transform selection|layer|mask L OUT [OP ...] [apply [N]]
// Ops: mode N | keys N | ratio N | version N | force 0|1 | drag PX PY QX QY |
//      move DX DY (key move) | flip h|v | scale W H | rotate DEG | corners X0 Y0 .. X3 Y3 |
//      center L | integration L | ripmap | allripmap
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "DocScript.h"
#include "Registry.h"
#include "document/Paper.h"
#include "platform/SafeFile.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace {

using namespace zv;
using Words = std::vector<std::string>;

bool toF(const std::string& s, float& out) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !std::isfinite(v) || std::fabs(v) > 1e7) return false;
  out = float(v);
  return true;
}
bool toI(const std::string& s, int64_t lo, int64_t hi, int32_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end || v < lo || v > hi) return false;
  out = int32_t(v);
  return true;
}

void line(std::string& o, const char* fmt, auto... v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v...);
  o += buf;
}

void dumpPoints(std::string& o, const TSelectTransform& T) {
  for (int i = 0; i < 10; ++i)
    line(o, "point %d %.9g %.9g\n", i, double(T.FViewPoints[i].x), double(T.FViewPoints[i].y));
}

void dumpInfo(std::string& o, const char* kind, const TTransformPosMaps& M, int64_t w, int64_t h, int64_t x0,
              int64_t y0) {
  line(o, "map %s %lld %lld %lld %lld\n", kind, (long long)x0, (long long)y0, (long long)w, (long long)h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const TTransformInfo& t = M.FTransformInfoArray[size_t(y * w + x)];
      line(o, "%lld %lld %d %d %d %d %d %d\n", (long long)(x + x0), (long long)(y + y0),
           t.tiTransformCenter.x, t.tiTransformCenter.y, t.tiURipmapLevel, t.tiURipmapInterpolate,
           t.tiVRipmapLevel, t.tiVRipmapInterpolate);
    }
}

// The dumps print the whole paper-wide map, also the records no pass wrote; the engine lays
// that array out unwritten, so the tool clears it wherever the engine lays it out, and those
// records print as a source at 0, 0 (what the dumps' readers take for "not built").
void clearPaperWide(TTransformPosMaps& M, sSize paper) {
  const size_t n = size_t(std::max(paper.x, 0)) * size_t(std::max(paper.y, 0));
  if (M.FInfoPaperWide && M.FTransformInfoArray.size() == n) return;
  M.FTransformInfoArray.assign(n, TTransformInfo{});
  M.FInfoPaperWide = true;
  M.FPrevCalcRect = {0, 0, 0, 0};
}
void clearPaperWideCorners(TTransformPosMaps& M, sSize paper) {
  const size_t n = (size_t(std::max(paper.x, 0)) + 1) * (size_t(std::max(paper.y, 0)) + 1);
  if (M.FPosPaperWide && M.FCalcPosArray.size() == n) return;
  M.FCalcPosArray.assign(n, TPointF{0, 0});
  M.FPosPaperWide = true;
}

// Runs the ops; false with why set on a bad op, or on a map that could not be built.
bool runOps(TSelectTransform& T, const Words& a, size_t i, std::string& out, std::string& why) {
  eCommandShiftType keys = csNone;
  auto need = [&](size_t n) {
    if (i + n < a.size() + 1 && i + n <= a.size()) return true;
    why = "op '" + a[i - 1] + "' needs more words";
    return false;
  };
  auto fl = [&](float& v) {
    if (toF(a[i], v)) return ++i, true;
    why = "bad number '" + a[i] + "'";
    return false;
  };
  auto in = [&](int64_t lo, int64_t hi, int32_t& v) {
    if (toI(a[i], lo, hi, v)) return ++i, true;
    why = "bad integer '" + a[i] + "'";
    return false;
  };
  while (i < a.size()) {
    const std::string op = a[i++];
    int32_t n;
    float f[8];
    if (op == "mode") {
      if (!need(1) || !in(0, 5, n)) return false;
      T.FTransformMode = eTransformMode(n);
    } else if (op == "keys") {
      if (!need(1) || !in(0, 7, n)) return false;
      keys = eCommandShiftType(n);
    } else if (op == "ratio") {
      if (!need(1) || !in(0, 1000, n)) return false;
      T.changePerspectiveRatio(uint32_t(n));
    } else if (op == "version") {
      if (!need(1) || !in(0, 3, n)) return false;
      T.FTransformProcVersion = uint32_t(n);
    } else if (op == "force") {
      if (!need(1) || !in(0, 1, n)) return false;
      T.FForceScaleProportionally = n != 0;
    } else if (op == "drag") {
      if (!need(4) || !fl(f[0]) || !fl(f[1]) || !fl(f[2]) || !fl(f[3])) return false;
      T.setMarkerTypeInPos({f[0], f[1]}, 4);
      T.SetTransformCommand(keys);
      T.dragStart({f[0], f[1]});
      T.transform({f[2], f[3]});
      T.dragEnd();
    } else if (op == "move") {
      int32_t dx, dy;
      if (!need(2) || !in(-100000, 100000, dx) || !in(-100000, 100000, dy)) return false;
      T.setTransformOfs({dx, dy});
      T.dragEnd();
    } else if (op == "flip") {
      if (!need(1) || (a[i] != "h" && a[i] != "v")) return why = "flip takes h or v", false;
      a[i++] == "h" ? T.flipHorizontal() : T.flipVertical();
    } else if (op == "scale") {
      if (!need(2) || !fl(f[0]) || !fl(f[1])) return false;
      T.changeTransformParam(tcScale, f[0], f[1], 0);
    } else if (op == "rotate") {
      if (!need(1) || !fl(f[0])) return false;
      T.changeTransformParam(tcRotate, 0, 0, f[0] * std::numbers::pi_v<float> / 180);
    } else if (op == "corners") {
      if (!need(8)) return false;
      for (float& v : f)
        if (!fl(v)) return false;
      T.setTransformPoints({f[0], f[1]}, {f[2], f[3]}, {f[4], f[5]}, {f[6], f[7]});
    } else if (op == "center" || op == "integration") {
      if (!need(1) || !in(0, 4, n)) return false;
      T.SnapViewPoints();
      const sSize p = T.FPaperSize;
      if (op == "center") {
        if (!T.CalcCenterPos(n)) return why = "the centre map could not be built", false;
        dumpInfo(out, "center", T.FMaps, p.x, p.y, 0, 0);
      } else {
        clearPaperWideCorners(T.FMaps, p);
        if (!T.CalcIntegrationPos(n)) return why = "the corner map could not be built", false;
        line(out, "map integration 0 0 %d %d\n", p.x + 1, p.y + 1);
        for (int64_t y = 0; y <= p.y; ++y)
          for (int64_t x = 0; x <= p.x; ++x) {
            const TPointF q = T.FMaps.FCalcPosArray[size_t(y * (p.x + 1) + x)];
            line(out, "%lld %lld %.9g %.9g\n", (long long)x, (long long)y, double(q.x), double(q.y));
          }
      }
    } else if (op == "ripmap" || op == "allripmap") {
      T.SnapViewPoints();
      int32_t mu, mv;
      const bool all = op == "allripmap";
      if (!all) clearPaperWide(T.FMaps, T.FPaperSize);
      if (!(all ? T.CalcAllRipmapPos(mu, mv) : T.CalcRipmapPos(mu, mv)))
        return why = "the ripmap map could not be built", false;
      line(out, "levels %d %d\n", mu, mv);
      const sRect b = T.FMaps.FBoxRect;
      if (all)
        dumpInfo(out, "allripmap", T.FMaps, b.x1 - b.x0, b.y1 - b.y0, b.x0, b.y0);
      else
        dumpInfo(out, "ripmap", T.FMaps, T.FPaperSize.x, T.FPaperSize.y, 0, 0);
    } else {
      why = "unknown op '" + op + "'";
      return false;
    }
  }
  dumpPoints(out, T);
  return true;
}

int cmdTransform(int argc, char** argv) {
  const Words a(argv + 1, argv + argc);
  if (!a.empty() && a[0] == "homography" && a.size() == 19) {
    int32_t level, rel;
    float v[16];
    if (!toI(a[1], 0, 8, level) || !toI(a[2], 0, 1, rel)) return zvtool::kUsageError;
    for (int k = 0; k < 16; ++k)
      if (!toF(a[size_t(3 + k)], v[k])) return zvtool::kUsageError;
    const TPointF X[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
    const TPointF U[4] = {{v[8], v[9]}, {v[10], v[11]}, {v[12], v[13]}, {v[14], v[15]}};
    float h[8];
    if (!calcHomography(X, U, level, rel != 0, h)) return 2;
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", double(h[0]), double(h[1]), double(h[2]),
                double(h[3]), double(h[4]), double(h[5]), double(h[6]), double(h[7]));
    return 0;
  }
  if (a.size() >= 7 && a[0] == "run") {
    int32_t pw, ph, r[4];
    if (!toI(a[2], 1, 1 << 15, pw) || !toI(a[3], 1, 1 << 15, ph)) return zvtool::kUsageError;
    for (int k = 0; k < 4; ++k)
      if (!toI(a[size_t(4 + k)], -(1 << 20), 1 << 20, r[k])) return zvtool::kUsageError;
    TSelectTransform T;
    if (T.setFirstParam({r[0], r[1], r[2], r[3]}, ttLayerImage, {pw, ph}, mmAnisotropic) != ST_OK) return 1;
    T.FMaps.FTransformInfoArray.assign(T.FMaps.FTransformInfoArray.size(), TTransformInfo{});
    std::string out, why;
    if (!runOps(T, a, 8, out, why)) {
      std::fprintf(stderr, "zvtool transform: %s\n", why.c_str());
      return why.find("could not be built") != std::string::npos ? 1 : zvtool::kUsageError;
    }
    return SaveBytesSafely(a[1], reinterpret_cast<const uint8_t*>(out.data()), out.size()) == ST_OK ? 0 : 8;
  }
  return zvtool::kUsageError;
}

// The document line: the transform starts as the document starts it, from its active
// selection or from a layer's own rectangle.
// With apply at the end the line goes through the document's own transform: started as the
// window starts it (the layer made active first; mask: while its unlinked mask is edited),
// the ops run on the document's transformer, and the end applies it as one recorded command.
// apply N applies with mapping N (0 nearest, 1 integration, 2 anisotropic) instead of the
// window's anisotropic one.
zvtool::doc::Result docTransformApply(zvtool::doc::Context& c, const zvtool::doc::Args& a, int32_t l,
                                      std::string& why) {
  using namespace zvtool::doc;
  TPaper& p = c.paper;
  size_t end = a.size() - 1;
  int32_t mapping = -1;
  if (a[end] != "apply") {
    if (a.size() < 5 || a[end - 1] != "apply" || !toI(a[end], 0, 2, mapping)) return why = "bad apply", kBadLine;
    --end;
  }
  // The active layer is chosen by its own recorded line (layer-active).
  if (l != p.ActiveLayer()) return why = "the layer must be the active one", kRefused;
  const eMappingMethod m = mapping < 0 ? mmAnisotropic : eMappingMethod(mapping);
  const TEditMode was = p.EditMode();
  if (a[0] == "mask") p.writeEditMode(emLayerMask);
  const bool started = a[0] == "selection" ? p.doSelectTransform(m) : p.doLayerTransform(tmFreeTransform, m);
  if (a[0] == "mask") p.writeEditMode(was);
  if (!started) return kRefused;
  TSelectTransform& T = *p.FreeTransformer();
  std::string out;
  const Words ops(a.begin(), a.begin() + std::ptrdiff_t(end));
  if (!runOps(T, ops, 3, out, why)) {
    p.doTransformEnd(false);
    return why.find("could not be built") != std::string::npos ? kRefused : kBadLine;
  }
  bool ok;
  if (mapping < 0) {
    ok = p.doTransformEnd(true);
  } else {
    const TPointF pts[4] = {T.FViewPoints[mtTopLeft], T.FViewPoints[mtTopRight], T.FViewPoints[mtBottomRight],
                            T.FViewPoints[mtBottomLeft]};
    ok = p.eventFreeTransformEx(tmHomography, pts, 4, T.isSimpleMove(), T.Target(), m, T.PerspectiveRatio(), 3,
                                true);
    if (!ok) T.transformCancel();
    TSelectTransform* t = p.FreeTransformer();
    p.setFreeTransformer(nullptr);
    delete t;
  }
  const std::string path = a[2].starts_with("/") ? a[2] : c.dir + "/" + a[2];
  if (SaveBytesSafely(path, reinterpret_cast<const uint8_t*>(out.data()), out.size()) != ST_OK) {
    why = "cannot write " + path;
    return kBadLine;
  }
  return ok ? kDone : kRefused;
}

zvtool::doc::Result docTransform(zvtool::doc::Context& c, const zvtool::doc::Args& a, std::string& why) {
  using namespace zvtool::doc;
  int32_t l;
  if (a.size() < 3 || (a[0] != "selection" && a[0] != "layer" && a[0] != "mask") ||
      !argInt(a, 1, 0, 65535, l, why)) {
    if (why.empty()) why = "transform takes selection|layer|mask L OUT [ops] [apply [N]]";
    return kBadLine;
  }
  const bool apply = a.back() == "apply" || (a.size() >= 5 && a[a.size() - 2] == "apply");
  if (apply) return docTransformApply(c, a, l, why);
  if (a[0] == "mask") return why = "mask takes apply", kBadLine;
  TPaper& p = c.paper;
  CMaskMngr* mm = p.getMaskMngr();
  CMaskData* sel = mm ? mm->getActiveMask() : nullptr;
  TSelectTransform T(p.getLayerMngr(), mm, l);
  sRect r;
  eTransformTarget target;
  if (a[0] == "selection") {
    if (!CMaskData::hasMask(sel) || !sel->getMaskEnbRect(r)) return kRefused;
    T.setSrcMask(sel);
    target = ttSelection;
  } else {
    if (!p.calcMoveLayerRect(l, r)) return kRefused;
    if (CMaskData::hasMask(sel)) T.setSrcMask(sel);
    target = T.FIsTransformSelect ? ttLayerImageWithSelection : ttLayerImage;
  }
  if (T.setFirstParam(r, target, p.PaperSize(), mmAnisotropic) != ST_OK) return kRefused;
  std::string out;
  if (!runOps(T, a, 3, out, why))
    return why.find("could not be built") != std::string::npos ? kRefused : kBadLine;
  // The selection is left as it was found: this line only looks.
  T.transformCancel();
  const std::string path = a[2].starts_with("/") ? a[2] : c.dir + "/" + a[2];
  if (SaveBytesSafely(path, reinterpret_cast<const uint8_t*>(out.data()), out.size()) != ST_OK) {
    why = "cannot write " + path;
    return kBadLine;
  }
  return kDone;
}

}  // namespace

ZVTOOL_COMMAND(transform, "transform",
               "homography LEVEL REL X0 Y0..X3 Y3 U0 V0..U3 V3 | run OUT W H X0 Y0 X1 Y1 [ops]",
               cmdTransform);
ZVDOC_LINE(transform, "transform", "selection|layer|mask L OUT [ops] [apply [N]]", docTransform);
