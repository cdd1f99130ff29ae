// Ruler command lines of `zvtool doc`:
//   rulers-initial VER              the default rulers in place of every ruler (VER 0: without
//                                   the circle ruler); not recorded, so a recorded script
//                                   refuses it
//   ruler-create KIND               one|two|three|parallel|radiant|circle over the paper
//   ruler-remove I | ruler-duplicate I | ruler-move DST SRC
//   ruler-activate I VIS | ruler-visible I VIS | ruler-dens I D
//   ruler-parallel-angle I MILLIRAD | ruler-radiant-move I X Y
//   ruler-list                      prints every ruler: index, kind, density, visibility
#include <cstdio>

#include "DocScript.h"
#include "document/Paper.h"
#include "files/FileText.h"

namespace {

using namespace zvtool::doc;
using zv::sRect;

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

// The 0 to 65535 range matches uint16_t, so the cast further down loses nothing. Neither paper
// call hands back a result that is looked at, so once the word parses the line reports kDone.
Result initial(Context& c, const Args& a, std::string& why) {
  int32_t v = 0;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, v, why)) return kBadLine;
  // The removal has to come first; after setInitialtRuler it would run on the rulers just put in.
  c.paper.deleteInitialtRuler();
  c.paper.setInitialtRuler(uint16_t(v));
  return kDone;
}

// The kinds that need a frame get the whole paper as a rectangle from the origin, so a 640 x 480
// paper gives {0, 0, 640, 480}. The parallel ruler is created without one.
Result create(Context& c, const Args& a, std::string& why) {
  if (a.size() != 1) return kBadLine;
  const zv::sSize s = c.paper.PaperSize();
  const sRect R{0, 0, s.x, s.y};
  zv::TPaper& p = c.paper;
  const std::string& k = a[0];
  // The compares are exact and case-sensitive, and a match returns at once with the paper's own
  // answer. Only an unmatched word reaches the end and sets why.
  if (k == "one") return done(p.eventCreateOnePointPers(R, true));
  if (k == "two") return done(p.eventCreateTwoPointPers(R, true));
  if (k == "three") return done(p.eventCreateThreePointPers(R, true));
  if (k == "parallel") return done(p.eventCreateParallelRuler(true));
  if (k == "radiant") return done(p.eventCreateRadiantRuler(R, true));
  if (k == "circle") return done(p.eventCreateCircleRuler(R, true));
  why = "unknown ruler kind";
  return kBadLine;
}

// N is deduced from the caller's array, so the array's size fixes how many words the line must
// have: int32_t v[2] accepts two words, no more and no fewer. A wrong count fails without setting
// why. The range is only a parsing limit, so a negative index still reaches the paper, whose
// result then decides between kDone and kRefused.
template <int N>
bool ints(const Args& a, int32_t (&v)[N], std::string& why) {
  if (a.size() != N) return false;
  for (int i = 0; i < N; ++i)
    if (!argInt(a, size_t(i), -100000, 100000, v[i], why)) return false;
  return true;
}

Result removeLine(Context& c, const Args& a, std::string& why) {
  int32_t v[1];
  return ints(a, v, why) ? done(c.paper.eventRulerRemove(v[0], true)) : kBadLine;
}
Result duplicateLine(Context& c, const Args& a, std::string& why) {
  int32_t v[1];
  return ints(a, v, why) ? done(c.paper.eventRulerDuplicate(v[0], true)) : kBadLine;
}
Result moveLine(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  return ints(a, v, why) ? done(c.paper.eventRulerMove(v[0], v[1], true)) : kBadLine;
}
Result activateLine(Context& c, const Args& a, std::string& why) {
  // Any nonzero second word counts as visible, so 2 and -1 act like 1.
  int32_t v[2];
  return ints(a, v, why) ? done(c.paper.eventRulerActivate(v[0], v[1] != 0, true)) : kBadLine;
}
Result visibleLine(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  return ints(a, v, why) ? done(c.paper.eventRulerVisible(v[0], v[1] != 0, true)) : kBadLine;
}
Result densLine(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  // ints lets values up to 100000 through, so the density needs its own limit: without it 256
  // would wrap to 0 in the uint8_t cast. The tests on v[1] must stay after ints, which fills it.
  if (!ints(a, v, why) || v[1] < 0 || v[1] > 255) return kBadLine;
  return done(c.paper.eventRulerChangeDens(v[0], uint8_t(v[1]), true));
}
Result angleLine(Context& c, const Args& a, std::string& why) {
  int32_t v[2];
  // The angle is typed in whole thousandths because the words are integers: 1571 becomes 1.571
  // radians, about a quarter turn.
  return ints(a, v, why) ? done(c.paper.eventParallelRulerEdit(v[0], float(v[1]) / 1000.0f, true)) : kBadLine;
}
Result radiantMoveLine(Context& c, const Args& a, std::string& why) {
  int32_t v[3];
  return ints(a, v, why) ? done(c.paper.eventRadiantRulerMove(v[0], {float(v[1]), float(v[2])}, true))
                         : kBadLine;
}

Result listLine(Context& c, const Args& a, std::string&) {
  if (!a.empty()) return kBadLine;
  for (int32_t i = 0; i < c.paper.getRulerCount(); ++i) {
    const zv::TRulerData* r = c.paper.getRulerData(i);
    // The string made by fileUtf16ToUtf8 is a temporary that lives until the whole printf call
    // ends, so its c_str() may be used here but must not be stored for later.
    std::printf("ruler %d kind %d dens %d visible %d%s \"%s\"\n", i, int(r->rulerType()), int(r->dens()),
                int(r->visible()), i == c.paper.getActiveRulerIndex() ? " active" : "",
                zv::fileUtf16ToUtf8(r->title()).c_str());
  }
  return kDone;
}

}  // namespace

// The calls in initial take no trailing true as the event calls of the other handlers do, which is
// why this line goes through the unrecorded form of the macro.
ZVDOC_LINE_UNRECORDED(rinit, "rulers-initial", "VER", initial);
ZVDOC_LINE(rcreate, "ruler-create", "KIND", create);
ZVDOC_LINE(rremove, "ruler-remove", "I", removeLine);
ZVDOC_LINE(rdup, "ruler-duplicate", "I", duplicateLine);
ZVDOC_LINE(rmove, "ruler-move", "DST SRC", moveLine);
ZVDOC_LINE(ractivate, "ruler-activate", "I VIS", activateLine);
ZVDOC_LINE(rvisible, "ruler-visible", "I VIS", visibleLine);
ZVDOC_LINE(rdens, "ruler-dens", "I D", densLine);
ZVDOC_LINE(rangle, "ruler-parallel-angle", "I MILLIRAD", angleLine);
ZVDOC_LINE(rradmove, "ruler-radiant-move", "I X Y", radiantMoveLine);
ZVDOC_LINE(rlist, "ruler-list", "", listLine);
