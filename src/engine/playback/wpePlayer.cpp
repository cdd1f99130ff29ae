#include "playback/wpePlayer.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "brush/Stroke.h"
#include "document/AnchorGrid.h"
#include "document/Paper.h"
#include "pixels/ImageCodecs.h"
#include "pixels/PixelMemory.h"
#include "pixels/blocks.h"

namespace zv {

int64_t wpeMissingBytes(const uint8_t* at, int64_t avail) {
  if (avail < 2) return 2 - avail;
  uint16_t code = uint16_t(at[0] | (at[1] << 8));
  // A lock word counts as the end instruction here.
  if (code >= kWpeLockFirst && code <= kWpeLockLast) code = kWpeEnd;
  const int64_t n = wpeOperandBytes(code, at + 2, avail - 2);
  if (n == -1) return -1;
  if (n == -2) return 1;  // the count itself has not arrived
  return std::max<int64_t>(0, 2 + n - avail);
}

bool wpeCanvasSizeOk(int32_t w, int32_t h) {
  return w > 0 && h > 0 && w <= kImageMaxSide && h <= kImageMaxSide;
}

std::string wpeCanvasFault(const TEventPacket& packet) {
  const TMyMemory& m = packet.memory();
  const uint8_t* p = m.BeginBuffer();
  auto word = [&](int64_t at) { return uint16_t(p[at] | (p[at + 1] << 8)); };
  for (int64_t at = 0; at + 2 <= m.writed();) {
    const uint16_t code = word(at);
    at += 2;
    if (isWpeLockWord(code)) continue;
    const int64_t n = wpeOperandBytes(code, p + at, m.writed() - at);
    // The playback ends at the end instruction, at kWpeEditNew2 and at anything it does not know.
    if (n < 0 || at + n > m.writed() || code == kWpeEnd || code == kWpeEditNew2) break;
    if (code == kWpeEditNew || code == kWpeEditResize || code == kWpeEditResolution) {
      const int32_t w = word(at), h = word(at + 2);
      if (!wpeCanvasSizeOk(w, h))
        return "a canvas of " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels (a paper is 1 to " + std::to_string(kImageMaxSide) + " pixels a side)";
    }
    at += n;
  }
  return {};
}

namespace {

// What an instruction's play function reaches: the paper and window it plays to, the
// interpreter's packet (read at the instruction's operands) and its stroke state.
struct SWpeStep {
  TPaper& paper;
  TStroke& stroke;
  IWpeWindow& window;
  TEventPacket& packet;
  bool& stroking;
  std::vector<SWpePoint>& points;
  uint16_t inst;
  bool& refresh;
  TFlowImage* flow;
  // A paper in network mode takes the commands that make, remove or merge layers and
  // change the canvas from elsewhere: the instruction is read and passed over.
  bool net;

  uint32_t popColor() {
    uint8_t r, g, b;
    packet.PopColor(r, g, b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  void sizeUpdate() { window.displaySize(paper.PaperSize().x, paper.PaperSize().y); }
  void redrawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    sBox box{x, y, w, h};
    if (w > 0 && h > 0) {
      paper.UpdateMergedImages(&box);
      window.redraw(box);
    }
    refresh = false;
  }
};

// Each returns false where the playback ends.
using WpePlayFn = bool (*)(SWpeStep&);

bool playWpeStroke(SWpeStep& s) {
  s.stroke.SetDrawMode(TDrawMode(s.inst));
  float x, y, p;
  s.packet.PopEventStrokeBegin(s.stroke, x, y, p);
  s.stroking = true;
  s.paper.EventStrokeBegin(s.flow, &s.stroke, x, y, p, false);
  if (!s.packet.isStroking()) {
    // A stroke of its first point alone ends where it began.
    sBox box;
    s.paper.EventStrokeEnd(s.flow, &s.stroke, box, false);
    s.stroking = false;
  }
  s.refresh = false;
  return true;
}

bool playWpeLayerAdd(SWpeStep& s) {
  TLayerMode lm = LM_STD;
  s.packet.PopEventLayerAdd(lm);
  if (!s.net) s.paper.orgEventLayerAdd(s.flow, lm);
  return true;
}

bool playWpeLayerDelete(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  if (!s.net) s.paper.orgEventLayerDelete(s.flow, l);
  return true;
}

bool playWpeLayerCombine(SWpeStep& s) {
  if (!s.net) s.paper.EventLayerCombine(s.flow);
  return true;
}

bool playWpeLayerCopy(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  if (!s.net) s.paper.orgEventLayerCopy(s.flow, l);
  return true;
}

bool playWpeLayerInsert(SWpeStep& s) {
  const uint8_t src = s.packet.PopByte(), dst = s.packet.PopByte();
  if (!s.net) s.paper.EventLayerInsert(s.flow, src, dst, false);
  return true;
}

bool playWpeLayerCombineLower(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  if (!s.net) s.paper.EventLayerCombLower(s.flow, l, false);
  return true;
}

bool playWpeLayerUndo(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  sRect r{};
  s.paper.orgEventLayerUndo(s.flow, l, r);
  return true;
}

bool playWpeLayerActivate(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  if (s.paper.PaperMode() != PM_NORMAL)
    s.paper.SetFlow(s.flow, l, false);
  else
    s.paper.EventLayerActive(s.flow, l, emLayerImage);
  s.refresh = false;
  return true;
}

bool playWpeLayerVisible(SWpeStep& s) {
  uint8_t l;
  bool v;
  s.packet.PopEventLayerVisible(l, v);
  s.paper.EventLayerVisible(l, v, false);
  return true;
}

bool playWpeLayerOpacity(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte(), a = s.packet.PopByte();
  s.paper.EventLayerTrans(l, a, false);
  return true;
}

bool playWpeLayerMode(SWpeStep& s) {
  uint8_t l;
  TLayerMode lm;
  s.packet.PopEventLayerMode(l, lm);
  // A mode past the table would index past the blend rows.
  if (lm <= LM_PINLIGHT) s.paper.EventLayerMode(l, lm, false);
  return true;
}

bool playWpeLayerVisibleFlip(SWpeStep& s) {
  s.paper.orgEventLayerVisibleFlip(s.packet.PopByte());
  return true;
}

// Flips, turns, inversion and clearing of one layer, with its undo data stocked first.
template <bool (TPaper::*Change)(TFlowImage*, int32_t, bool)>
bool playWpeLayerChange(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  s.paper.orgUndoStock(l);
  (s.paper.*Change)(s.flow, l, false);
  return true;
}

bool playWpeLayerFill(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  const uint32_t color = s.popColor();
  s.paper.orgUndoStock(l);
  s.paper.orgEventLayerFill(s.flow, l, color);
  return true;
}

bool playWpeLayerMove(SWpeStep& s) {
  uint8_t l;
  int32_t x, y;
  s.packet.PopEventLayerMove(l, x, y);
  s.paper.orgUndoStock(l);
  const uint64_t blocks = memoryShortfalls(), flat = pixmem::flatShortfalls();
  // As the newer player plays a move: one the paper refuses is passed over, but one
  // refused for want of memory stops the playback, which would otherwise go on from a
  // picture the recording never showed.
  if (!s.paper.orgEventLayerMove(s.flow, l, x, y) &&
      (memoryShortfalls() != blocks || pixmem::flatShortfalls() != flat))
    throw std::bad_alloc();
  return true;
}

template <bool Fill>
bool playWpeLayerRect(SWpeStep& s) {
  uint8_t l;
  int32_t x, y, w, h;
  s.packet.PopEventLayerRect(l, x, y, w, h);
  const uint32_t color = Fill ? s.popColor() : 0;
  s.paper.orgUndoStockPart(l, x, y, w, h);
  if (Fill)
    s.paper.EventLayerRectFill(s.flow, l, x, y, w, h, color);
  else
    s.paper.EventLayerRectCut(s.flow, l, x, y, w, h);
  s.redrawRect(x, y, w, h);
  return true;
}

template <bool Fill>
bool playWpeLayerPoly(SWpeStep& s) {
  const uint8_t l = s.packet.PopByte();
  const uint32_t color = Fill ? s.popColor() : 0;
  int32_t n = 0;
  s.packet.PopPoints(n, s.points);
  std::vector<sPos> pts(s.points.size());
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = {s.points[i].x, s.points[i].y};
  int32_t x, y, w, h;
  TPaper::calcPointsBox(pts.data(), n, x, y, w, h);
  s.paper.orgUndoStockPart(l, x, y, w, h);
  if (Fill)
    s.paper.EventLayerPolyFill(s.flow, l, pts.data(), n, color);
  else
    s.paper.EventLayerPolyCut(s.flow, l, pts.data(), n);
  s.redrawRect(x, y, w, h);
  return true;
}

bool playWpeLayerLine(SWpeStep& s) {
  int32_t x1, y1, x2, y2;
  s.packet.PopEventLayerLine(s.stroke, x1, y1, x2, y2);
  s.paper.EventLayerLine(s.flow, &s.stroke, x1, y1, x2, y2);
  const int32_t x = std::min(x1, x2), y = std::min(y1, y2);
  s.redrawRect(x, y, std::max(x1, x2) - x, std::max(y1, y2) - y);
  return true;
}

bool playWpeEditNew(SWpeStep& s) {
  uint16_t w, h;
  s.packet.PopEventEditSize(w, h);
  // A canvas no paper may have ends the playback: a paper left without a layer, or
  // one of gigabytes, would be all that followed.
  if (!s.net && (!wpeCanvasSizeOk(w, h) || s.paper.LayerCreate(s.paper.Filename(), s.flow, w, h) != 0))
    return false;
  s.sizeUpdate();
  return true;
}

bool playWpeEditColor(SWpeStep& s) {
  const uint32_t color = s.popColor();
  if (!s.net) s.paper.EventEditPC(color, false);
  return true;
}

bool playWpeEditResize(SWpeStep& s) {
  uint16_t w, h;
  s.packet.PopEventEditSize(w, h);
  const uint8_t anchor = s.packet.PopByte();
  if (!s.net && !wpeCanvasSizeOk(w, h)) return false;
  if (!s.net && anchor <= 8) s.paper.orgEventEditResize(s.flow, w, h, transposeGrid3(anchor));
  s.sizeUpdate();
  return true;
}

bool playWpeEditResolution(SWpeStep& s) {
  uint16_t w, h;
  s.packet.PopEventEditSize(w, h);
  if (!s.net && !wpeCanvasSizeOk(w, h)) return false;
  if (!s.net) s.paper.orgEventEditResolution(s.flow, w, h);
  s.sizeUpdate();
  return true;
}

template <bool Right>
bool playWpeEditRotate(SWpeStep& s) {
  if (!s.net) s.paper.EventEditRotate(s.flow, Right, false);
  s.sizeUpdate();
  return true;
}

bool playWpeEditUndoDispose(SWpeStep& s) {
  if (!s.net) s.paper.EventEditUndoDispose();
  s.sizeUpdate();
  return true;
}

bool playWpeEditUndoDisposeIndex(SWpeStep& s) {
  s.paper.EventEditUndoDisposeIndex(s.packet.PopByte());
  s.sizeUpdate();
  return true;
}

// Flips, the turn and the inversion of every layer.
template <bool (TPaper::*Change)(TFlowImage*, bool)>
bool playWpeEditChange(SWpeStep& s) {
  if (!s.net) (s.paper.*Change)(s.flow, true);
  return true;
}

// The end, and the second canvas form that some releases recorded: the playback ends.
bool playWpeEnd(SWpeStep&) {
  return false;
}

struct SWpePlay {
  uint16_t code;
  WpePlayFn play;
};

// Row for row with kWpeInstructions (events/wpeInstructions.h).
constexpr SWpePlay kWpePlays[] = {
    {kWpeStrokePen, playWpeStroke},
    {kWpeStrokeWaterColor, playWpeStroke},
    {kWpeStrokeBlur, playWpeStroke},
    {kWpeStrokeErase, playWpeStroke},
    {kWpeStrokeBlur2, playWpeStroke},
    {kWpeLayerAdd, playWpeLayerAdd},
    {kWpeLayerDelete, playWpeLayerDelete},
    {kWpeLayerCombine, playWpeLayerCombine},
    {kWpeLayerCopy, playWpeLayerCopy},
    {kWpeLayerInsert, playWpeLayerInsert},
    {kWpeLayerCombineLower, playWpeLayerCombineLower},
    {kWpeLayerUndo, playWpeLayerUndo},
    {kWpeLayerActivate, playWpeLayerActivate},
    {kWpeLayerVisible, playWpeLayerVisible},
    {kWpeLayerOpacity, playWpeLayerOpacity},
    {kWpeLayerMode, playWpeLayerMode},
    {kWpeLayerVisibleFlip, playWpeLayerVisibleFlip},
    {kWpeLayerFlipV, playWpeLayerChange<&TPaper::orgEventLayerUpsideDown>},
    {kWpeLayerFlipH, playWpeLayerChange<&TPaper::orgEventLayerMirror>},
    {kWpeLayerRotate180, playWpeLayerChange<&TPaper::orgEventLayer180>},
    {kWpeLayerInvert, playWpeLayerChange<&TPaper::orgEventLayerNegaposi>},
    {kWpeLayerClear, playWpeLayerChange<&TPaper::EventLayerClear>},
    {kWpeLayerFill, playWpeLayerFill},
    {kWpeLayerMove, playWpeLayerMove},
    {kWpeLayerRectCut, playWpeLayerRect<false>},
    {kWpeLayerRectFill, playWpeLayerRect<true>},
    {kWpeLayerPolyCut, playWpeLayerPoly<false>},
    {kWpeLayerPolyFill, playWpeLayerPoly<true>},
    {kWpeLayerLine, playWpeLayerLine},
    {kWpeEditNew, playWpeEditNew},
    {kWpeEditColor, playWpeEditColor},
    {kWpeEditResize, playWpeEditResize},
    {kWpeEditResolution, playWpeEditResolution},
    {kWpeEditRotate90, playWpeEditRotate<true>},
    {kWpeEditRotate270, playWpeEditRotate<false>},
    {kWpeEditUndoDispose, playWpeEditUndoDispose},
    {kWpeEditUndoDisposeIndex, playWpeEditUndoDisposeIndex},
    {kWpeEditNew2, playWpeEnd},
    {kWpeEditFlipV, playWpeEditChange<&TPaper::EventEditUpsideDown>},
    {kWpeEditFlipH, playWpeEditChange<&TPaper::EventEditMirror>},
    {kWpeEditRotate180, playWpeEditChange<&TPaper::EventEdit180>},
    {kWpeEditInvert, playWpeEditChange<&TPaper::EventEditNegaPosi>},
    {kWpeEnd, playWpeEnd},
};

static_assert(std::size(kWpePlays) == std::size(kWpeInstructions) &&
                  std::equal(std::begin(kWpePlays), std::end(kWpePlays), std::begin(kWpeInstructions),
                             [](const SWpePlay& p, const SWpeInstruction& r) { return p.code == r.code; }),
              "every instruction word is played, in the instruction table's order");

}  // namespace

void TWpeInterpreter::strokePoint(TPaper& paper, TStroke& stroke, IWpeWindow& window) {
  float x, y, p;
  const bool last = FPacket.PopEventStroke(x, y, p);
  TFlowImage* flow = paper.FlowImage();
  sBox box{0, 0, 0, 0};
  paper.EventStrokeAdd(flow, &stroke, x, y, p, false, &box);
  if (last) {
    sBox all;
    paper.EventStrokeEnd(flow, &stroke, all, false);
    FStroking = false;
  }
  if (box.w > 0 && box.h > 0) {
    paper.UpdateMergedImages(&box);
    window.redraw(box);
  }
}

bool TWpeInterpreter::EventAnalyze(TPaper& paper, TStroke& stroke, IWpeWindow& window, uint16_t& inst, bool& refresh) {
  refresh = false;
  TMyMemory& m = FPacket.memory();
  if (FPacket.isStroking()) {
    if (m.ReadRemain() < 6) return true;
    strokePoint(paper, stroke, window);
    return true;
  }
  // Lock words stand in front of an instruction: both must be complete.
  int64_t skip = 0;
  // Packets arriving over the network were never load-checked: the whole lock range is
  // passed over here, not only the sixteen words a file may hold.
  auto lockRange = [](uint16_t c) { return c >= kWpeLockFirst && c <= kWpeLockLast; };
  while (m.ReadRemain() - skip >= 2 && lockRange(m.PeekWORD(skip))) skip += 2;
  const int64_t missing = wpeMissingBytes(m.BeginBuffer() + m.position() + skip, m.ReadRemain() - skip);
  if (missing > 0) return true;
  // Every lock word in front is passed over (a locked file may hold several in a row);
  // the caller is told the first one, the instruction behind them runs.
  const uint16_t lockWord = skip ? m.PeekWORD(0) : 0;
  m.Seek(int32_t(skip));
  inst = FPacket.PopInstruction();
  refresh = true;
  const bool ok = instruction(paper, stroke, window, inst, refresh);
  if (skip) inst = lockWord;
  return ok;
}

bool TWpeInterpreter::instruction(TPaper& paper, TStroke& stroke, IWpeWindow& window, uint16_t inst, bool& refresh) {
  const int32_t row = wpeInstructionIndex(inst);
  if (row < 0) return false;  // a word the format lacks ends the playback
  SWpeStep step{paper, stroke, window, FPacket, FStroking, FPoints, inst, refresh,
                paper.FlowImage(), paper.PaperMode() == PM_NETWORK};
  return kWpePlays[row].play(step);
}

}  // namespace zv
