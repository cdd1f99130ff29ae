// The ruler subcommand: sets a ruler kind up in a rectangle, passes stroke points
// through its snapping, and draws it into a view-sized image written as a BMP.
//
//   zvtool ruler KIND W H OUT.bmp [-handles] [-stroke x0 y0 x1 y1 ...]
//
// KIND is one, two, three, parallel, radiant or circle. The set-up's key points
// and every snapped point go to standard output, one "name x y" line each.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "pixels/TrueCnvsBmp.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace {

using namespace zv;

// The range test is written as a negated "inside" so that NaN, which fails both comparisons, is
// refused too. Empty text and trailing characters are also refused, and out changes only on
// success.
bool parseNum(const char* t, double lo, double hi, double& out) {
  char* end = nullptr;
  const double v = std::strtod(t, &end);
  if (!*t || *end || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

void show(const char* name, TPointF p) {
  std::printf("%s %.4f %.4f\n", name, double(p.x), double(p.y));
}

// Reads all options first, then sets up the chosen ruler, prints its points, snaps the stroke and
// draws. An unknown KIND returns before the save, so no BMP is written for it.
int runRuler(int argc, char** argv) {
  if (argc < 5) return zvtool::kUsageError;
  const std::string kind = argv[1];
  double w = 0, h = 0;
  if (!parseNum(argv[2], 2, 8192, w) || !parseNum(argv[3], 2, 8192, h)) return zvtool::kUsageError;
  const std::string out = argv[4];
  bool handles = false;
  std::vector<TPointF> stroke;
  for (int i = 5; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-handles") {
      handles = true;
    } else if (a == "-stroke") {
      for (++i; i + 1 < argc && argv[i][0] != '-'; i += 2) {
        double x = 0, y = 0;
        if (!parseNum(argv[i], -1e6, 1e6, x) || !parseNum(argv[i + 1], -1e6, 1e6, y))
          return zvtool::kUsageError;
        stroke.push_back({float(x), float(y)});
      }
      // The pair loop stops on the first argument it did not use, and the outer ++i would skip
      // that one. With "-stroke 1 2 3 4 -handles" from i = 5 it stops at 10, steps back to 9, and
      // the outer loop then reads "-handles". A left-over single number is refused there.
      --i;
    } else {
      return zvtool::kUsageError;
    }
  }
  // Fractions are cut off, so 100.9 becomes 100; the lower limit of 2 keeps both sides positive.
  const int32_t W = int32_t(w), H = int32_t(h);
  const sRect R{0, 0, W, H};
  TMTC img(W, H);
  img.fillAll(0x00FFFFFFu);
  // start runs once with the first two points; then each point after the first is snapped with the
  // first as its anchor. snap changes a copy, so the stroke itself stays as typed. Three points
  // print two "snap" lines, and fewer than two print none.
  auto snapAll = [&](auto&& start, auto&& snap) {
    if (stroke.size() < 2) return;
    start(stroke[0], stroke[1]);
    for (size_t i = 1; i < stroke.size(); ++i) {
      TPointF p = stroke[i];
      snap(stroke[0], p);
      show("snap", p);
    }
  };
  if (kind == "one" || kind == "two" || kind == "three") {
    TPerspectiveData r;
    if (kind == "one") r.initOnePointParam(R);
    if (kind == "two") r.initTwoPointParam(R);
    if (kind == "three") r.initThreePointParam(R);
    r.completeMovePoint();
    show("eye", r.FEyeLevel.movePoint.pos);
    for (const SVanishingPoint& v : r.FVanishingPoints) show("vp", v.vanishingPoint.pos);
    const SPersGridData& g = r.FGridPoint;
    for (const SControlPoint* c : {&g.floorPoint1, &g.floorPoint2, &g.floorPoint3, &g.floorPoint4})
      show("floor", c->pos);
    snapAll([&](TPointF a, TPointF b) { r.setSnapPaint(a, b); },
            [&](TPointF a, TPointF& b) { r.snapPaint(a, b); });
    r.drawPers(img, 0, 1, false, handles);
  } else if (kind == "parallel") {
    TParallelData r;
    r.setVisible(true);
    // The pointers refer to the lambda's own copies of the points and are valid only during the
    // call.
    snapAll([&](TPointF a, TPointF b) { r.setSnapType(&a, &b); },
            [&](TPointF a, TPointF& b) { r.snapPaint(&a, &b); });
    r.drawRuler(img, 0, 1, false, false);
  } else if (kind == "radiant") {
    TRadiantData r(R);
    r.setVisible(true);
    show("centre", r.FRulerData.pos);
    // This ruler needs no start step: snapPaint gets the anchor with each point.
    snapAll([](TPointF, TPointF) {}, [&](TPointF a, TPointF& b) { r.snapPaint(&a, &b); });
    r.drawRuler(img, r.FRulerData.pos, 0, 1, false, false);
  } else if (kind == "circle") {
    TCircleRulerData r(R);
    r.setVisible(true);
    show("centre", r.FRulerData.ctrlCenter.pos);
    show("right", r.FRulerData.ctrlRight.pos);
    // The snap points are made once from the first stroke point; getSnapPos then gets only the
    // point to be moved.
    snapAll([&](TPointF a, TPointF) { r.makeSnapPoints(&a); },
            [&](TPointF, TPointF& b) { b = r.getSnapPos(b); });
    r.drawRuler(img, 0, 1, false, false, handles);
  } else {
    return zvtool::kUsageError;
  }
  return saveBitmap32Status(img, out, 96);
}

}  // namespace

ZVTOOL_COMMAND(ruler, "ruler", "KIND W H OUT.bmp [-handles] [-stroke x0 y0 x1 y1 ...]", runRuler);
