#include "playback/wpePlayer.h"

#include <algorithm>

#include "brush/Stroke.h"
#include "document/AnchorGrid.h"
#include "document/Paper.h"
#include "pixels/ImageCodecs.h"

namespace zv {

int64_t wpeMissingBytes(const uint8_t* at, int64_t avail) {
  if (avail < 2) return 2 - avail;
  uint16_t code = uint16_t(at[0] | (at[1] << 8));
  // A lock word counts as the end instruction here.
  if (code >= 768 && code <= 895) code = 0xFFFF;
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
    // The playback ends at the end instruction, at 520 and at anything it does not know.
    if (n < 0 || at + n > m.writed() || code == 0xFFFF || code == 520) break;
    if (code == 512 || code == 514 || code == 515) {
      const int32_t w = word(at), h = word(at + 2);
      if (!wpeCanvasSizeOk(w, h))
        return "a canvas of " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels (a paper is 1 to " + std::to_string(kImageMaxSide) + " pixels a side)";
    }
    at += n;
  }
  return {};
}

void TWpeInterpreter::redrawRect(TPaper& paper, IWpeWindow& window, int32_t x, int32_t y, int32_t w, int32_t h,
                                 bool& refresh) {
  sBox box{x, y, w, h};
  if (w > 0 && h > 0) {
    paper.UpdateMergedImages(&box);
    window.redraw(box);
  }
  refresh = false;
}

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
  auto lockRange = [](uint16_t c) { return c >= 768 && c <= 895; };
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
  TFlowImage* flow = paper.FlowImage();
  const bool net = paper.PaperMode() == PM_NETWORK;
  auto sizeUpdate = [&] { window.displaySize(paper.PaperSize().x, paper.PaperSize().y); };
  switch (inst) {
    case 0: case 1: case 2: case 3: case 4: {
      stroke.SetDrawMode(TDrawMode(inst));
      float x, y, p;
      FPacket.PopEventStrokeBegin(stroke, x, y, p);
      FStroking = true;
      paper.EventStrokeBegin(flow, &stroke, x, y, p, false);
      if (!FPacket.isStroking()) {
        // A stroke of its first point alone ends where it began.
        sBox box;
        paper.EventStrokeEnd(flow, &stroke, box, false);
        FStroking = false;
      }
      refresh = false;
      return true;
    }
    case 256: {
      TLayerMode lm = LM_STD;
      FPacket.PopEventLayerAdd(lm);
      if (!net) paper.orgEventLayerAdd(flow, lm);
      return true;
    }
    case 257: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.orgEventLayerDelete(flow, l);
      return true;
    }
    case 258:
      if (!net) paper.EventLayerCombine(flow);
      return true;
    case 259: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.orgEventLayerCopy(flow, l);
      return true;
    }
    case 260: {
      const uint8_t s = FPacket.PopByte(), d = FPacket.PopByte();
      if (!net) paper.EventLayerInsert(flow, s, d, false);
      return true;
    }
    case 261: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.EventLayerCombLower(flow, l, false);
      return true;
    }
    case 272: {
      const uint8_t l = FPacket.PopByte();
      sRect r{};
      paper.orgEventLayerUndo(flow, l, r);
      return true;
    }
    case 273: {
      const uint8_t l = FPacket.PopByte();
      if (paper.PaperMode() != PM_NORMAL)
        paper.SetFlow(flow, l, false);
      else
        paper.EventLayerActive(flow, l, emLayerImage);
      refresh = false;
      return true;
    }
    case 274: {
      uint8_t l;
      bool v;
      FPacket.PopEventLayerVisible(l, v);
      paper.EventLayerVisible(l, v, false);
      return true;
    }
    case 275: {
      const uint8_t l = FPacket.PopByte(), a = FPacket.PopByte();
      paper.EventLayerTrans(l, a, false);
      return true;
    }
    case 276: {
      uint8_t l;
      TLayerMode lm;
      FPacket.PopEventLayerMode(l, lm);
      // A mode past the table would index past the blend rows.
      if (lm <= LM_PINLIGHT) paper.EventLayerMode(l, lm, false);
      return true;
    }
    case 277:
      paper.orgEventLayerVisibleFlip(FPacket.PopByte());
      return true;
    case 288: case 289: case 290: case 291: case 292: {
      const uint8_t l = FPacket.PopByte();
      paper.orgUndoStock(l);
      if (inst == 288) paper.orgEventLayerUpsideDown(flow, l, false);
      if (inst == 289) paper.orgEventLayerMirror(flow, l, false);
      if (inst == 290) paper.orgEventLayer180(flow, l, false);
      if (inst == 291) paper.orgEventLayerNegaposi(flow, l, false);
      if (inst == 292) paper.EventLayerClear(flow, l, false);
      return true;
    }
    case 293: {
      const uint8_t l = FPacket.PopByte();
      uint8_t r, g, b;
      FPacket.PopColor(r, g, b);
      paper.orgUndoStock(l);
      paper.orgEventLayerFill(flow, l, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      return true;
    }
    case 294: {
      uint8_t l;
      int32_t x, y;
      FPacket.PopEventLayerMove(l, x, y);
      paper.orgUndoStock(l);
      paper.orgEventLayerMove(flow, l, x, y);
      return true;
    }
    case 295: case 296: {
      uint8_t l, r = 0, g = 0, b = 0;
      int32_t x, y, w, h;
      FPacket.PopEventLayerRect(l, x, y, w, h);
      if (inst == 296) FPacket.PopColor(r, g, b);
      paper.orgUndoStockPart(l, x, y, w, h);
      if (inst == 295)
        paper.EventLayerRectCut(flow, l, x, y, w, h);
      else
        paper.EventLayerRectFill(flow, l, x, y, w, h, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      redrawRect(paper, window, x, y, w, h, refresh);
      return true;
    }
    case 297: case 304: {
      const uint8_t l = FPacket.PopByte();
      uint8_t r = 0, g = 0, b = 0;
      if (inst == 304) FPacket.PopColor(r, g, b);
      int32_t n = 0;
      FPacket.PopPoints(n, FPoints);
      std::vector<sPos> pts(FPoints.size());
      for (size_t i = 0; i < pts.size(); ++i) pts[i] = {FPoints[i].x, FPoints[i].y};
      int32_t x, y, w, h;
      TPaper::calcPointsBox(pts.data(), n, x, y, w, h);
      paper.orgUndoStockPart(l, x, y, w, h);
      if (inst == 297)
        paper.EventLayerPolyCut(flow, l, pts.data(), n);
      else
        paper.EventLayerPolyFill(flow, l, pts.data(), n, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      redrawRect(paper, window, x, y, w, h, refresh);
      return true;
    }
    case 305: {
      int32_t x1, y1, x2, y2;
      FPacket.PopEventLayerLine(stroke, x1, y1, x2, y2);
      paper.EventLayerLine(flow, &stroke, x1, y1, x2, y2);
      const int32_t x = std::min(x1, x2), y = std::min(y1, y2);
      redrawRect(paper, window, x, y, std::max(x1, x2) - x, std::max(y1, y2) - y, refresh);
      return true;
    }
    case 512: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      // A canvas no paper may have ends the playback: a paper left without a layer, or
      // one of gigabytes, would be all that followed.
      if (!net && (!wpeCanvasSizeOk(w, h) || paper.LayerCreate(paper.Filename(), flow, w, h) != 0)) return false;
      sizeUpdate();
      return true;
    }
    case 513: {
      uint8_t r, g, b;
      FPacket.PopColor(r, g, b);
      if (!net) paper.EventEditPC(uint32_t(r) << 16 | uint32_t(g) << 8 | b, false);
      return true;
    }
    case 514: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      const uint8_t anchor = FPacket.PopByte();
      if (!net && !wpeCanvasSizeOk(w, h)) return false;
      if (!net && anchor <= 8) paper.orgEventEditResize(flow, w, h, transposeGrid3(anchor));
      sizeUpdate();
      return true;
    }
    case 515: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      if (!net && !wpeCanvasSizeOk(w, h)) return false;
      if (!net) paper.orgEventEditResolution(flow, w, h);
      sizeUpdate();
      return true;
    }
    case 516: case 517:
      if (!net) paper.EventEditRotate(flow, inst == 516, false);
      sizeUpdate();
      return true;
    case 518:
      if (!net) paper.EventEditUndoDispose();
      sizeUpdate();
      return true;
    case 519:
      paper.EventEditUndoDisposeIndex(FPacket.PopByte());
      sizeUpdate();
      return true;
    case 528: case 529: case 530: case 531:
      if (!net) {
        if (inst == 528) paper.EventEditUpsideDown(flow, true);
        if (inst == 529) paper.EventEditMirror(flow, true);
        if (inst == 530) paper.EventEdit180(flow, true);
        if (inst == 531) paper.EventEditNegaPosi(flow, true);
      }
      return true;
    default:
      return false;  // the end, 520 and anything unknown end the playback
  }
}

}  // namespace zv
