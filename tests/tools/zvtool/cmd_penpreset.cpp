// Nib and brush set files for script tests: write a small fixture set, dump what the
// engine reads back, and write the sets the program ships.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Registry.h"
#include "brush/penPresets.h"
#include "files/FileText.h"
#include "files/GradientSet.h"
#include "files/PenPresetFile.h"
#include "files/ToneSet.h"
#include "pixels/channel.h"
#include "platform/SafeFile.h"
#include "platform/Texts.h"

using namespace zv;

namespace {

// Builds a w by h channel whose byte at (x, y) is (x * 7 + y * 13) & 255. The values step in both
// directions, so a shifted row or swapped axes change the data. The last byte of the 40 x 10 nib
// image, at (39, 9), is 273 + 117 = 390, which wraps to 134.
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
  // d is reused, so the third nib keeps the four param values set for the first one; only attr and
  // map are replaced here. dump should therefore print the same radius, flat, degree and min for
  // nibs 0 and 2.
  d.attr = {1};
  d.map = {GMAP_CIRCLE, 0, 0};
  list.appendShape(d);
  // Index 1 is the image nib, the second of the three appended.
  list.setCurIndex(1);
  return WritePenShapeFile(path, list);
}

// The default brushes, the first with an icon.
int writePmt(const std::string& path) {
  CPenMethodMngr list;
  list.makeDefault();
  // The icon is a local whose address goes to setIcon. It lives until this function returns, so it
  // is still there while the file is written.
  TMTC icon(20, 12);
  icon.PixelFill(0xFF336699u);
  list.getObj(0)->setIcon(&icon);
  return WritePenMethodFile(path, list);
}

// Picks the reader by the last four characters alone: exactly ".psh", in lower case and with
// something before it, is read as a nib file, and any other path as a brush file. The status line
// and whatever the list holds are printed even when reading fails, and the read status becomes the
// exit status.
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
      // The number after "nib" is not an index but 1 for a nib with an image and 0 for one
      // without. A nib without an image prints its size as 0x0.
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
    // mode has no starting value and is read only when the call reports success; a brush without a
    // paint mode prints -1.
    const int md = GetPaintModeOfMethod(m, mode) ? int(mode) : -1;
    const SStrokeParam& s = m.getStrokeParam();
    std::printf("brush mode %d opaque %d spacing %d gamma %d icon %d nib %d name %s\n", md, s.opaque, s.spacing,
                s.prsGamma, int(m.hasIcon()), int(m.hasShape()), m.Name().c_str());
  }
  return st;
}

// ---- the sets the program ships

std::unique_ptr<CPenMethodObj> shippedBrush(TPaintMode m, const char* name, float diameter, float density,
                                            bool prsSize, bool prsDensity, float e1 = 0, float e2 = 0,
                                            float e3 = 0) {
  TPaintParam p(m);
  p.FItemName = name;
  p.FDiameter = diameter;
  p.FDensity = density;
  p.FPrsRadius = prsSize;
  p.FPrsDensity = prsDensity;
  // The effects are replaced as a group, and only if at least one is non-zero. A call that leaves
  // out all three keeps what TPaintParam set up for the mode, while 0, 30, 40 does force FEffect1
  // to 0.
  if (e1 || e2 || e3) {
    p.FEffect1 = e1;
    p.FEffect2 = e2;
    p.FEffect3 = e3;
  }
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  // A brush that could not take the parameters is dropped and comes back as null.
  if (!p.Write(b.get())) return nullptr;
  return b;
}

// The brushes by name in English and Chinese; the brushes of the other modes take the
// tools' names in the language shown while they are made.
int writeShippedBrushes(const std::string& path, bool chinese) {
  const auto name = [chinese](const char* en, const char* zh) { return chinese ? zh : en; };
  // The catalogue is program-wide state and must be chosen before makeDefault below, which takes
  // its brush names from it. The English run switches it off explicitly, so its names don't depend
  // on what ran earlier.
  if (chinese)
    useTextCatalogue(ZV_TEXTS_DIR "/zelvane_zh_CN.qm");
  else
    useNoTextCatalogue();
  CPenMethodMngr brushes;
  // The order of these calls is the order in the file, and this first brush is the one
  // setCurIndex(0) selects at the end.
  brushes.appendMethod(shippedBrush(pmPencil6, name("Pencil", "铅笔"), 4, 1.0f, true, false));
  brushes.appendMethod(shippedBrush(pmPencil6, name("Fine liner", "细线笔"), 2, 1.0f, true, false));
  brushes.appendMethod(shippedBrush(pmPencil6, name("Soft pencil", "软铅笔"), 12, 0.6f, true, true));
  brushes.appendMethod(
      shippedBrush(pmWaterColor6, name("Watercolour", "水彩笔"), 24, 0.8f, true, false, 0, 30, 40));
  brushes.appendMethod(
      shippedBrush(pmWaterColor6, name("Wet watercolour", "湿水彩"), 48, 0.5f, false, true, 0, 60, 70));
  brushes.appendMethod(shippedBrush(pmAirBrush6, name("Airbrush", "喷枪"), 60, 0.3f, false, true));
  brushes.appendMethod(shippedBrush(pmEraser6, name("Eraser", "橡皮擦"), 20, 1.0f, true, false));
  brushes.makeDefault();  // one of every other mode
  brushes.setCurIndex(0);
  // Switches the catalogue off again, so the Chinese run doesn't affect what writeShipped makes
  // after it.
  useNoTextCatalogue();
  return WritePenMethodFile(path, brushes);
}

// The gradients by name in English and Chinese: the pen's own colours first, then the
// built-in four.
int writeShippedGradients(const std::string& path, bool chinese) {
  // Gradient names are UTF-16, unlike the brush names above, so the chosen literal is converted
  // from UTF-8 here.
  const auto name = [chinese](const char* en, const char* zh) { return fileUtf8ToUtf16(chinese ? zh : en); };
  CGradMngr grads(false);
  // A stop's tag 0 follows the foreground, 1 the background.
  grads.appendGrad(std::make_unique<CGradObj>(0x00000000u, 0x01FFFFFFu,
                                              name("Foreground to background", "前景色到背景色")));
  // One gradient is already in the list and the built-in four bring it to five. Any other count
  // stops here with status 1, because the loop below renames indexes 1 to 4 by position.
  if (!grads.makeDefault() || grads.count() != 5) return 1;
  const std::pair<const char*, const char*> names[] = {
      {"Black to white", "黑到白"}, {"Black to yellow", "黑到黄"}, {"Blue, green, red", "蓝、绿、红"},
      {"Blue, green, red bands", "蓝绿红色带"}};
  // The offset of 1 skips the foreground to background gradient at index 0, so names[0] goes to
  // gradient 1 and names[3] to gradient 4.
  for (int i = 0; i < 4; ++i)
    grads.getGrad(i + 1)->getColorSlotGroup()->setName(name(names[i].first, names[i].second));
  grads.setCurGrad(0);
  return WriteGradFile(path, grads);
}

// Writes the files one after another and returns the first non-zero status; files written before a
// failure stay in the directory. An existing directory is fine, but one that cannot be created
// raises an exception from create_directories instead of a status.
int writeShipped(const std::string& dir) {
  std::filesystem::create_directories(dir);
  int st = writeShippedBrushes(dir + "/default.pmt", false);
  if (!st) st = writeShippedBrushes(dir + "/default.zh_CN.pmt", true);
  if (st) return st;

  CPenShapeMngr nibs;
  nibs.appendDefaultShapes();
  SPenShapeData d = ClearedPenShapeData();
  d.param = {800, 300, 450, 1000};  // a chisel held at 45 degrees
  d.map = {GMAP_ROUNDTOP, 500, 0};
  nibs.appendShape(d);
  d.param = {500, 1000, 0, 1000};  // a hard round tip
  d.map = {GMAP_LINEAR, 1000, 0};
  d.attr = {1};
  nibs.appendShape(d);
  nibs.setCurIndex(0);
  if ((st = WritePenShapeFile(dir + "/default.psh", nibs))) return st;

  if ((st = writeShippedGradients(dir + "/default.zgs", false))) return st;
  if ((st = writeShippedGradients(dir + "/default.zh_CN.zgs", true))) return st;
  CToneMngr tones;
  tones.makeDefault();
  if ((st = WriteToneFile(dir + "/default.zts", tones))) return st;

  // The swatches: a grey ramp, then twelve hues at four lightnesses.
  std::vector<uint32_t> colours;
  for (int i = 0; i < 12; ++i) {
    // Whole-number steps that hit both ends exactly: i = 0 gives 0, i = 1 gives 23, i = 11 gives
    // 255.
    const uint8_t v = uint8_t(i * 255 / 11);
    colours.push_back(0xFF000000u | v << 16 | v << 8 | v);
  }
  const uint8_t hues[12][3] = {{230, 40, 40},  {240, 130, 30}, {245, 210, 40}, {170, 210, 40},
                               {60, 170, 60},  {40, 170, 140}, {40, 170, 220}, {40, 100, 210},
                               {80, 60, 190},  {150, 60, 190}, {210, 60, 160}, {140, 90, 60}};
  // Each factor adds twelve colours, with fractions cut off: 245 at 0.45 is 110.25 and becomes
  // 110.
  for (float f : {1.0f, 0.7f, 0.45f}) {
    for (const auto& h : hues)
      colours.push_back(0xFF000000u | uint32_t(h[0] * f) << 16 | uint32_t(h[1] * f) << 8 | uint32_t(h[2] * f));
  }
  // The last twelve are halfway to white: 40 becomes (40 + 255) / 2 = 147. That makes 12 + 36 + 12
  // = 60 colours.
  for (const auto& h : hues)
    colours.push_back(0xFF000000u | uint32_t((h[0] + 255) / 2) << 16 | uint32_t((h[1] + 255) / 2) << 8 |
                      uint32_t((h[2] + 255) / 2));
  std::vector<uint8_t> zpl(20 + colours.size() * 4, 0);
  std::memcpy(zpl.data(), "ZPAL", 4);
  // rest counts the bytes behind the first eight: 60 colours give 240 + 12 = 252 in a buffer of
  // 260. It and n are copied in the machine's own byte order.
  const uint32_t rest = uint32_t(colours.size() * 4 + 12), n = uint32_t(colours.size());
  std::memcpy(zpl.data() + 4, &rest, 4);
  zpl[8] = 16;
  zpl[9] = 16;
  zpl[10] = 12;
  zpl[11] = 5;
  std::memcpy(zpl.data() + 12, &n, 4);
  std::memcpy(zpl.data() + 20, colours.data(), colours.size() * 4);
  return SaveBytesSafely(dir + "/default.zpl", zpl.data(), zpl.size());
}

// The status of the chosen function is the exit status. An unknown word ends in the usage error
// before any file is touched, and arguments after the path are ignored.
int run(int argc, char** argv) {
  if (argc < 3) return ::zvtool::kUsageError;
  const std::string what = argv[1], path = argv[2];
  if (what == "psh") return writePsh(path);
  if (what == "pmt") return writePmt(path);
  if (what == "dump") return dump(path);
  if (what == "ship") return writeShipped(path);
  return ::zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(penpreset, "penpreset", "psh|pmt|dump PATH | ship DIR", run);
