// Gradients and screen tones for script tests and outside oracles.
//   zvtool gradient OUT W H X0 Y0 X1 Y1 TYPE MAP REP COUNT STOP...
//       draws a gradient into a 32-bit BMP; end points in pixels (floats), each STOP
//       is RRGGBBOO:WIDTH in hex and decimal (opacity OO as the stop's alpha).
//   zvtool tone OUT W H PATTERN CELL DEGREE PERCENT BAND [LEVEL]
//       renders a screen tone into an 8-bit BMP; prints "A b n".
//   zvtool gradset write OUT [-special] [-cur N]   the four default gradients as a set
//   zvtool gradset dump IN   prints "count N current C missing M status S" and one line a gradient
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Registry.h"
#include "brush/Gradient.h"
#include "brush/Tone.h"
#include "files/FileText.h"
#include "files/GradientSet.h"
#include "files/ToneSet.h"
#include "pixels/TrueCnvsBmp.h"

namespace {

bool num(const char* s, double& v) {
  char* e = nullptr;
  v = std::strtod(s, &e);
  return e != s && *e == '\0';
}
bool inum(const char* s, int& v) {
  double d;
  if (!num(s, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
  v = int(d);
  return true;
}

int cmdGradient(int argc, char** argv) {
  if (argc < 14) return zvtool::kUsageError;
  int w, h, t, m, r, cnt;
  double x0, y0, x1, y1;
  if (!inum(argv[2], w) || !inum(argv[3], h) || w <= 0 || h <= 0 || w > 16384 || h > 16384 ||
      !num(argv[4], x0) || !num(argv[5], y0) || !num(argv[6], x1) || !num(argv[7], y1) || !inum(argv[8], t) ||
      !inum(argv[9], m) || !inum(argv[10], r) || !inum(argv[11], cnt))
    return zvtool::kUsageError;
  zv::CColorSlotGroup g(4);
  for (int i = 12; i < argc; ++i) {
    unsigned rgbo = 0;
    int width = 0;
    if (std::sscanf(argv[i], "%8x:%d", &rgbo, &width) != 2) return zvtool::kUsageError;
    const uint32_t word = (rgbo >> 24) | ((rgbo >> 8) & 0xFF00u) | ((rgbo << 8) & 0xFF0000u);
    g.setColor(i - 12, word | 0xFF000000u, uint8_t(rgbo & 0xFF), width);
  }
  if (!g.refresh()) return zv::ST_FAILED;
  auto fx = [](double v) { return int32_t(std::nearbyint(v * 65536.0)); };
  zv::CGradation gr(zv::TPoint{fx(x0), fx(y0)}, &g, zv::TPoint{fx(x1), fx(y1)});
  if (!gr.setGradType(t, m, r, cnt)) return zv::ST_FAILED;
  gr.setPos({fx(x0), fx(y0)}, {fx(x1), fx(y1)});
  zv::TMTC img(w, h);
  if (!img.isEnable()) return zv::ST_OUT_OF_MEMORY;
  gr.drawGradation(img, {0, 0, w, h});
  return zv::saveBitmap32Status(img, argv[1], 72);
}

int cmdTone(int argc, char** argv) {
  if (argc != 9 && argc != 10) return zvtool::kUsageError;
  int w, h, pat, band, level = 0;
  double cell, deg, per;
  if (!inum(argv[2], w) || !inum(argv[3], h) || w <= 0 || h <= 0 || w > 16384 || h > 16384 ||
      !inum(argv[4], pat) || !num(argv[5], cell) || !num(argv[6], deg) || !num(argv[7], per) ||
      !inum(argv[8], band) || (argc == 10 && !inum(argv[9], level)))
    return zvtool::kUsageError;
  zv::CToneMaker mk;
  if (!mk.buildTone(pat, float(cell), float(deg), float(per), band)) return zv::ST_FAILED;
  zv::TChannel ch(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *ch.byteAt(x, y) = mk.getTone(x, y, level);
  std::printf("%d %d %d\n", mk.periodA(), mk.periodB(), mk.cells());
  return zv::saveChannel(ch, argv[1], 72) ? zv::ST_OK : zv::ST_WRITE_FAILED;
}

int cmdGradSet(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
    bool special = false;
    int cur = 0;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "-special") == 0)
        special = true;
      else if (std::strcmp(argv[i], "-cur") == 0 && i + 1 < argc && inum(argv[i + 1], cur))
        ++i;
      else
        return zvtool::kUsageError;
    }
    zv::CGradMngr list(special);
    if (!list.createTestGrad()) return zv::ST_FAILED;
    list.setCurGrad(cur);
    errno = 0;
    const zv::TStatus st = zv::WriteGradFile(argv[2], list);
    return zvtool::writeFailed("gradset write", argv[2], st, errno);
  }
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    zv::CGradMngr list(false);
    int32_t missing = 0;
    const zv::TStatus st = zv::ReadGradFile(argv[2], list, false, &missing);
    std::printf("count %d current %d missing %d status %d\n", list.count(), list.getCurIndex(), missing, st);
    for (int i = 0; i < list.count(); ++i) {
      const zv::CGradObj* g = list.getGrad(i);
      const zv::CColorSlotGroup* s = g->getColorSlotGroup();
      std::printf("%s|%d %d %d %d %d|", zv::fileUtf16ToUtf8(s->getName()).c_str(), g->attr.enbAttr,
                  g->attr.gradType, g->attr.gradMap, g->attr.gradRep, g->attr.gradRepCnt);
      for (int k = 0; k <= s->SlotMaxIdx(); ++k)
        std::printf(" %08x:%d", zv::slotWord(*s->getSlot(k)), s->getSlot(k)->width);
      std::printf("\n");
    }
    return st;
  }
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(gradient, "gradient", "OUT W H X0 Y0 X1 Y1 TYPE MAP REP COUNT RRGGBBOO:WIDTH...", cmdGradient);
ZVTOOL_COMMAND(tone, "tone", "OUT W H PATTERN CELL DEGREE PERCENT BAND [LEVEL]  (prints A b n)", cmdTone);
ZVTOOL_COMMAND(gradset, "gradset", "write OUT [-special] [-cur N] | dump IN", cmdGradSet);

namespace {

// zvtool toneset write OUT   a tone named "abcde" (current), the two default dot
//                            patterns and a negative tone at 45 degrees
// zvtool toneset ship OUT   the default set alone, as the program ships it
// zvtool toneset dump IN     "count N current C missing M status S", then one line an entry
int cmdToneSet(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    zv::CToneMngr list;
    zv::SToneAttr a;
    a.pattern = zv::tptRound;
    a.dpi = 300;
    a.line = 50;
    a.percent = 30;
    a.band = 2;
    a.genName = false;
    a.name = u"abcde";
    if (list.appendTone(a, true, nullptr) < 0 || !list.makeDefault()) return zv::ST_FAILED;
    a.pattern = zv::tptLine;
    a.degree = 45;
    a.name = u"line";
    const int32_t i = list.appendTone(a, true, nullptr);
    if (i < 0) return zv::ST_FAILED;
    list.getPattern(i)->Fnega = true;
    list.getPattern(i)->ofs = {3, -4};
    list.getPattern(i)->zoom = 150;
    list.setCurPat(0);
    errno = 0;
    const zv::TStatus st = zv::WriteToneFile(argv[2], list);
    return zvtool::writeFailed("toneset write", argv[2], st, errno);
  }
  if (argc == 3 && std::strcmp(argv[1], "ship") == 0) {
    zv::CToneMngr list;
    if (!list.makeDefault()) return zv::ST_FAILED;
    errno = 0;
    const zv::TStatus st = zv::WriteToneFile(argv[2], list);
    return zvtool::writeFailed("toneset ship", argv[2], st, errno);
  }
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    zv::CToneMngr list;
    int32_t missing = 0;
    const zv::TStatus st = zv::ReadToneFile(argv[2], list, false, &missing);
    std::printf("count %d current %d missing %d status %d\n", list.count(), list.getCurIndex(), missing, st);
    for (int i = 0; i < list.count(); ++i) {
      const zv::CPat8* p = list.getPattern(i);
      std::printf("%d %s|%d %d %d %d %dx%d", int(p->objType), zv::fileUtf16ToUtf8(p->Fname).c_str(), p->zoom,
                  p->ofs.x, p->ofs.y, int(p->Fnega), p->size.x, p->size.y);
      if (p->objType == zv::potTone) {
        const zv::SToneAttr& t = static_cast<const zv::CPat8Tone*>(p)->tone();
        std::printf("|%d %g %g %g %g %d %d", t.pattern, t.dpi, t.line, t.percent, t.degree, t.band,
                    int(t.genName));
      }
      std::printf("\n");
    }
    return st;
  }
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(toneset, "toneset", "write OUT | ship OUT | dump IN", cmdToneSet);
