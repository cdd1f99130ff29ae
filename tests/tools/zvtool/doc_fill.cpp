// Figure fills as `zvtool doc` lines. The second word picks the command form: image
// is the layer fill, mask the layer-mask fill (which fills whatever the edit mode
// targets, as the layer fill does, but records as a mask fill).
#include <string>
#include <vector>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

constexpr int64_t kCoord = 1 << 20;

bool argForm(const Args& a, bool& mask, std::string& why) {
  if (a.size() > 1 && (a[1] == "image" || a[1] == "mask")) {
    mask = a[1] == "mask";
    return true;
  }
  why = "the second word must be image or mask";
  return false;
}

// fill-ellipse L image|mask X0 Y0 X1 Y1
Result fillEllipse(Context& c, const Args& a, std::string& why) {
  int32_t l, v[4];
  bool mask;
  if (a.size() != 6 || !argInt(a, 0, 0, 65535, l, why) || !argForm(a, mask, why)) return kBadLine;
  for (size_t k = 0; k < 4; ++k)
    if (!argInt(a, 2 + k, -kCoord, kCoord, v[k], why)) return kBadLine;
  const TPointF p0{float(v[0]), float(v[1])}, p1{float(v[2]), float(v[3])};
  TPaper& p = c.paper;
  const bool ok = mask ? p.eventMaskFillEllipse(p.FlowImage(), l, 1, p0, p1, true, true, true)
                       : p.eventFillEllipse(p.FlowImage(), l, 1, p0, p1, true, true, true);
  return ok ? kDone : kRefused;
}

// fill-polygon L image|mask X Y X Y X Y [X Y ...]
Result fillPolygon(Context& c, const Args& a, std::string& why) {
  int32_t l;
  bool mask;
  if (a.size() < 8 || a.size() % 2 || !argInt(a, 0, 0, 65535, l, why) || !argForm(a, mask, why)) {
    if (why.empty()) why = "three points or more";
    return kBadLine;
  }
  std::vector<TPointF> pts;
  for (size_t k = 2; k < a.size(); k += 2) {
    int32_t x, y;
    if (!argInt(a, k, -kCoord, kCoord, x, why) || !argInt(a, k + 1, -kCoord, kCoord, y, why)) return kBadLine;
    pts.push_back({float(x), float(y)});
  }
  TPaper& p = c.paper;
  const int32_t n = int32_t(pts.size());
  const bool ok = mask ? p.eventMaskFillPolygon(p.FlowImage(), l, pts.data(), n, true, true, true)
                       : p.eventFillPolygon(p.FlowImage(), l, pts.data(), n, true, true, true);
  return ok ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(fill_ellipse, "fill-ellipse", "L image|mask X0 Y0 X1 Y1", fillEllipse);
ZVDOC_LINE(fill_polygon, "fill-polygon", "L image|mask X Y X Y X Y [X Y ...]", fillPolygon);
