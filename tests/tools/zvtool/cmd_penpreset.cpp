// Nib and brush set files for script tests: write a small fixture set, dump what the
// engine reads back, and write the sets the program ships.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Registry.h"
#include "brush/penPresets.h"
#include "files/FileText.h"
#include "files/GradientSet.h"
#include "files/PenPresetFile.h"
#include "files/ToneSet.h"
#include "pixels/channel.h"
#include "platform/SafeFile.h"

using namespace zv;

namespace {

std::unique_ptr<TChannel> ramp(int w, int h) {
  auto c = std::make_unique<TChannel>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *c->byteAt(x, y) = uint8_t((x * 7 + y * 13) & 255);
  return c;
}

// A standard nib named "Round" (5 characters), an image nib of 40 x 10 and a hard tip.
int writePsh(const std::string& path) {
  CPenShapeMngr list;
  SPenShapeData d = ClearedPenShapeData();
  d.map = {GMAP_ROUNDTOP, 250, 40};
  d.param = {1234, 800, 450, 600};
  list.appendShape(d);
  list.getObj(0)->setName(u"Round");
  auto img = std::make_unique<CPenShapeObj>();
  img->setData(ClearedPenShapeData());
  img->attachImage(ramp(40, 10), false);
  img->changeZoom(150);
  img->setName(u"Image");
  list.appendShape(std::move(img));
  d.attr = {1};
  d.map = {GMAP_CIRCLE, 0, 0};
  list.appendShape(d);
  list.setCurIndex(1);
  return WritePenShapeFile(path, list);
}

// The default brushes, the first with an icon.
int writePmt(const std::string& path) {
  CPenMethodMngr list;
  list.makeDefault();
  TMTC icon(20, 12);
  icon.PixelFill(0xFF336699u);
  list.getObj(0)->setIcon(&icon);
  return WritePenMethodFile(path, list);
}

int dump(const std::string& path) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".psh") == 0) {
    CPenShapeMngr list;
    int32_t missing = 0;
    const TStatus st = ReadPenShapeFile(path, list, false, &missing);
    std::printf("status %d count %d current %d missing %d\n", st, list.count(), list.getCurIndex(), missing);
    for (int32_t i = 0; i < list.count(); ++i) {
      const CPenShapeObj& n = *list.getObj(i);
      const SPenParam& p = n.getPenParam();
      const SGradeMapParam& g = n.getGradeMap();
      std::printf("nib %d radius %d flat %d degree %d min %d map %d %d %d anti %d zoom %d size %dx%d name %s\n",
                  int(n.hasImage()), p.radius, p.flatRate, p.degree, p.radiusMin, g.mapType, g.flatRate, g.addRate,
                  int(n.isAntiOff()), n.getZoomRate(), n.Image() ? n.Image()->width() : 0,
                  n.Image() ? n.Image()->height() : 0, fileUtf16ToUtf8(n.Name()).c_str());
    }
    return st;
  }
  CPenMethodMngr list;
  int32_t missing = 0;
  const TStatus st = ReadPenMethodFile(path, list, false, &missing);
  std::printf("status %d count %d current %d missing %d\n", st, list.count(), list.getCurIndex(), missing);
  for (int32_t i = 0; i < list.count(); ++i) {
    const CPenMethodObj& m = *list.getObj(i);
    TPaintMode mode;
    const int md = GetPaintModeOfMethod(m, mode) ? int(mode) : -1;
    const SStrokeParam& s = m.getStrokeParam();
    std::printf("brush mode %d opaque %d spacing %d gamma %d icon %d nib %d name %s\n", md, s.opaque, s.spacing,
                s.prsGamma, int(m.hasIcon()), int(m.hasShape()), m.Name().c_str());
  }
  return st;
}

int run(int argc, char** argv) {
  if (argc < 3) return ::zvtool::kUsageError;
  const std::string what = argv[1], path = argv[2];
  if (what == "psh") return writePsh(path);
  if (what == "pmt") return writePmt(path);
  if (what == "dump") return dump(path);
  return ::zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(penpreset, "penpreset", "psh|pmt|dump PATH", run);
