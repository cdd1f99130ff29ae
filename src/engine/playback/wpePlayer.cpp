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
  TFlowImage* flow = paper.FlowImage();
  const bool net = paper.PaperMode() == PM_NETWORK;
  auto sizeUpdate = [&] { window.displaySize(paper.PaperSize().x, paper.PaperSize().y); };
  switch (inst) {
    case kWpeStrokePen:
    case kWpeStrokeWaterColor:
    case kWpeStrokeBlur:
    case kWpeStrokeErase:
    case kWpeStrokeBlur2: {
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
    case kWpeLayerAdd: {
      TLayerMode lm = LM_STD;
      FPacket.PopEventLayerAdd(lm);
      if (!net) paper.orgEventLayerAdd(flow, lm);
      return true;
    }
    case kWpeLayerDelete: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.orgEventLayerDelete(flow, l);
      return true;
    }
    case kWpeLayerCombine:
      if (!net) paper.EventLayerCombine(flow);
      return true;
    case kWpeLayerCopy: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.orgEventLayerCopy(flow, l);
      return true;
    }
    case kWpeLayerInsert: {
      const uint8_t s = FPacket.PopByte(), d = FPacket.PopByte();
      if (!net) paper.EventLayerInsert(flow, s, d, false);
      return true;
    }
    case kWpeLayerCombineLower: {
      const uint8_t l = FPacket.PopByte();
      if (!net) paper.EventLayerCombLower(flow, l, false);
      return true;
    }
    case kWpeLayerUndo: {
      const uint8_t l = FPacket.PopByte();
      sRect r{};
      paper.orgEventLayerUndo(flow, l, r);
      return true;
    }
    case kWpeLayerActivate: {
      const uint8_t l = FPacket.PopByte();
      if (paper.PaperMode() != PM_NORMAL)
        paper.SetFlow(flow, l, false);
      else
        paper.EventLayerActive(flow, l, emLayerImage);
      refresh = false;
      return true;
    }
    case kWpeLayerVisible: {
      uint8_t l;
      bool v;
      FPacket.PopEventLayerVisible(l, v);
      paper.EventLayerVisible(l, v, false);
      return true;
    }
    case kWpeLayerOpacity: {
      const uint8_t l = FPacket.PopByte(), a = FPacket.PopByte();
      paper.EventLayerTrans(l, a, false);
      return true;
    }
    case kWpeLayerMode: {
      uint8_t l;
      TLayerMode lm;
      FPacket.PopEventLayerMode(l, lm);
      // A mode past the table would index past the blend rows.
      if (lm <= LM_PINLIGHT) paper.EventLayerMode(l, lm, false);
      return true;
    }
    case kWpeLayerVisibleFlip:
      paper.orgEventLayerVisibleFlip(FPacket.PopByte());
      return true;
    case kWpeLayerFlipV:
    case kWpeLayerFlipH:
    case kWpeLayerRotate180:
    case kWpeLayerInvert:
    case kWpeLayerClear: {
      const uint8_t l = FPacket.PopByte();
      paper.orgUndoStock(l);
      if (inst == kWpeLayerFlipV) paper.orgEventLayerUpsideDown(flow, l, false);
      if (inst == kWpeLayerFlipH) paper.orgEventLayerMirror(flow, l, false);
      if (inst == kWpeLayerRotate180) paper.orgEventLayer180(flow, l, false);
      if (inst == kWpeLayerInvert) paper.orgEventLayerNegaposi(flow, l, false);
      if (inst == kWpeLayerClear) paper.EventLayerClear(flow, l, false);
      return true;
    }
    case kWpeLayerFill: {
      const uint8_t l = FPacket.PopByte();
      uint8_t r, g, b;
      FPacket.PopColor(r, g, b);
      paper.orgUndoStock(l);
      paper.orgEventLayerFill(flow, l, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      return true;
    }
    case kWpeLayerMove: {
      uint8_t l;
      int32_t x, y;
      FPacket.PopEventLayerMove(l, x, y);
      paper.orgUndoStock(l);
      paper.orgEventLayerMove(flow, l, x, y);
      return true;
    }
    case kWpeLayerRectCut:
    case kWpeLayerRectFill: {
      uint8_t l, r = 0, g = 0, b = 0;
      int32_t x, y, w, h;
      FPacket.PopEventLayerRect(l, x, y, w, h);
      if (inst == kWpeLayerRectFill) FPacket.PopColor(r, g, b);
      paper.orgUndoStockPart(l, x, y, w, h);
      if (inst == kWpeLayerRectCut)
        paper.EventLayerRectCut(flow, l, x, y, w, h);
      else
        paper.EventLayerRectFill(flow, l, x, y, w, h, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      redrawRect(paper, window, x, y, w, h, refresh);
      return true;
    }
    case kWpeLayerPolyCut:
    case kWpeLayerPolyFill: {
      const uint8_t l = FPacket.PopByte();
      uint8_t r = 0, g = 0, b = 0;
      if (inst == kWpeLayerPolyFill) FPacket.PopColor(r, g, b);
      int32_t n = 0;
      FPacket.PopPoints(n, FPoints);
      std::vector<sPos> pts(FPoints.size());
      for (size_t i = 0; i < pts.size(); ++i) pts[i] = {FPoints[i].x, FPoints[i].y};
      int32_t x, y, w, h;
      TPaper::calcPointsBox(pts.data(), n, x, y, w, h);
      paper.orgUndoStockPart(l, x, y, w, h);
      if (inst == kWpeLayerPolyCut)
        paper.EventLayerPolyCut(flow, l, pts.data(), n);
      else
        paper.EventLayerPolyFill(flow, l, pts.data(), n, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
      redrawRect(paper, window, x, y, w, h, refresh);
      return true;
    }
    case kWpeLayerLine: {
      int32_t x1, y1, x2, y2;
      FPacket.PopEventLayerLine(stroke, x1, y1, x2, y2);
      paper.EventLayerLine(flow, &stroke, x1, y1, x2, y2);
      const int32_t x = std::min(x1, x2), y = std::min(y1, y2);
      redrawRect(paper, window, x, y, std::max(x1, x2) - x, std::max(y1, y2) - y, refresh);
      return true;
    }
    case kWpeEditNew: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      // A canvas no paper may have ends the playback: a paper left without a layer, or
      // one of gigabytes, would be all that followed.
      if (!net && (!wpeCanvasSizeOk(w, h) || paper.LayerCreate(paper.Filename(), flow, w, h) != 0)) return false;
      sizeUpdate();
      return true;
    }
    case kWpeEditColor: {
      uint8_t r, g, b;
      FPacket.PopColor(r, g, b);
      if (!net) paper.EventEditPC(uint32_t(r) << 16 | uint32_t(g) << 8 | b, false);
      return true;
    }
    case kWpeEditResize: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      const uint8_t anchor = FPacket.PopByte();
      if (!net && !wpeCanvasSizeOk(w, h)) return false;
      if (!net && anchor <= 8) paper.orgEventEditResize(flow, w, h, transposeGrid3(anchor));
      sizeUpdate();
      return true;
    }
    case kWpeEditResolution: {
      uint16_t w, h;
      FPacket.PopEventEditSize(w, h);
      if (!net && !wpeCanvasSizeOk(w, h)) return false;
      if (!net) paper.orgEventEditResolution(flow, w, h);
      sizeUpdate();
      return true;
    }
    case kWpeEditRotate90:
    case kWpeEditRotate270:
      if (!net) paper.EventEditRotate(flow, inst == kWpeEditRotate90, false);
      sizeUpdate();
      return true;
    case kWpeEditUndoDispose:
      if (!net) paper.EventEditUndoDispose();
      sizeUpdate();
      return true;
    case kWpeEditUndoDisposeIndex:
      paper.EventEditUndoDisposeIndex(FPacket.PopByte());
      sizeUpdate();
      return true;
    case kWpeEditFlipV:
    case kWpeEditFlipH:
    case kWpeEditRotate180:
    case kWpeEditInvert:
      if (!net) {
        if (inst == kWpeEditFlipV) paper.EventEditUpsideDown(flow, true);
        if (inst == kWpeEditFlipH) paper.EventEditMirror(flow, true);
        if (inst == kWpeEditRotate180) paper.EventEdit180(flow, true);
        if (inst == kWpeEditInvert) paper.EventEditNegaPosi(flow, true);
      }
      return true;
    default:
      return false;  // the end, kWpeEditNew2 and anything unknown end the playback
  }
}

}  // namespace zv
