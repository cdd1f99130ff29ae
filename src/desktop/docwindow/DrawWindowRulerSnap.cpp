// Strokes and figures that follow the active ruler. A painted stroke fixes its target
// once (a guide line of a perspective, the direction of a parallel ruler, the ray of a
// radiant ruler, the ring of a circle ruler) and keeps it until the pen is lifted; its
// points are not smoothed meanwhile, so the paint stays on the guide. The samples that
// reach the paper are the snapped ones, so a recording replays the same stroke.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "docwindow/DrawWindow.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

namespace {

constexpr int32_t kRingCount = 1024;

TCircleRulerData* activeCircle(const TPaper* paper) {
  TRulerMngr* rm = paper ? paper->getRulerMngr() : nullptr;
  return rm ? dynamic_cast<TCircleRulerData*>(rm->getActiveData()) : nullptr;
}

}  // namespace

// The circle ruler hands samples to the stroke road itself: while it does, the road
// takes them as they are.
class TSnapFigureFeed {
 public:
  explicit TSnapFigureFeed(TDrawWindow& w) : FWindow(w), FWas(w.hasState(stSnapFigure)) {
    FWindow.setState(stSnapFigure, true);
  }
  ~TSnapFigureFeed() { FWindow.setState(stSnapFigure, FWas); }
  TSnapFigureFeed(const TSnapFigureFeed&) = delete;
  TSnapFigureFeed& operator=(const TSnapFigureFeed&) = delete;

 private:
  TDrawWindow& FWindow;
  bool FWas;
};

bool TDrawWindow::isSnapFigure() const {
  return FIsSnapping && activeCircle(FPaper.get()) != nullptr;
}

void TDrawWindow::changeSnap() {
  bSnap = !bSnap;
  setState(stSnap, bSnap);
}

void TDrawWindow::changeSnapRuler() {
  bSnap = !(bSnap && FSnapType == sntSnapRuler);
  setState(stSnap, bSnap);
  FSnapType = sntSnapRuler;
  if (FToolWindow) FToolWindow->UpdateRulerView(false);
}

void TDrawWindow::setSnapRuler(bool) {
  FSnapType = sntSnapRuler;
  if (FToolWindow) FToolWindow->UpdateRulerView(false);
}

void TDrawWindow::setSnapGrid(bool) {
  FSnapType = sntSnapGrid;
  if (FToolWindow) FToolWindow->UpdateRulerView(false);
}

void TDrawWindow::setSnapEnd() {
  FGridSnap.end();
  setRulerSnapEnd();
}

void TDrawWindow::setRulerSnapBegin(float X, float Y) {
  if (!canSnapRuler() || FIsSnapBegin) return;
  FFirstPos = QPoint(int32_t(X), int32_t(Y));
  FSnapBeginPos = FView.ViewPos2PaperPos(TPoint{FFirstPos.x(), FFirstPos.y()}, 0);
  FIsSnapping = false;
  FIsSnapBegin = true;
  FPaper->SetInterpolateMode(simRaw);
}

void TDrawWindow::setRulerSnapEnd() {
  if (canSnapRuler()) FPaper->SetInterpolateMode(simBSpline);
  // Cleared even when the switch went off during the stroke: a stale start would
  // otherwise hold the next stroke to this one's first point.
  FIsSnapBegin = false;
  FIsSnapping = false;
}

bool TDrawWindow::snapRulerSample(float X, float Y, TPointF& p, float prs) {
  // A tool called up by the keys of this sample stands in for the window's: the hand or
  // the picker takes the point as it is, a painting one snaps it.
  if (toolSubKindToSysMode(effectiveToolSubMode(FPacketShift)) != SYSMODE_PAINT) return true;
  if (!isStrokingNow()) setRulerSnapBegin(X, Y);
  const TPointF first = FView.ViewPos2PaperPos(TPoint{FFirstPos.x(), FFirstPos.y()}, 0);
  return snapPaint(first, p, prs, true);
}

bool TDrawWindow::snapPaint(TPoint& pos0, TPoint& pos1, float prs, bool isFixVanish, bool convViewPos2PaperPos) {
  TPointF p0{float(pos0.x), float(pos0.y)}, p1{float(pos1.x), float(pos1.y)};
  if (convViewPos2PaperPos) {
    p0 = FView.ViewPos2PaperPos(pos0, 0);
    p1 = FView.ViewPos2PaperPos(pos1, 0);
  }
  const bool r = snapPaint(p0, p1, prs, isFixVanish);
  if (convViewPos2PaperPos) p1 = FView.PaperPos2ViewPos(p1, 0);
  pos1 = TPoint{int32_t(p1.x), int32_t(p1.y)};
  return r;
}

bool TDrawWindow::snapPaint(TPointF pos0, TPointF& pos1, float prs, bool isFixVanish) {
  TRulerMngr* rm = FPaper ? FPaper->getRulerMngr() : nullptr;
  TRulerData* r = rm ? rm->getActiveData() : nullptr;
  if (!r) return false;
  uint8_t drawMode = 0;
  const bool freehand = !toolSubKindToDrawMode(drawMode, FToolSubMode) || drawMode == 0;
  auto* per = dynamic_cast<TPerspectiveData*>(r);
  auto* par = dynamic_cast<TParallelData*>(r);
  auto* rad = dynamic_cast<TRadiantData*>(r);
  auto* cir = dynamic_cast<TCircleRulerData*>(r);
  if (!FIsSnapping) {
    if (per) {
      setPersViewPos(*per, FView, false);
      // A free-hand stroke chooses its guide only once it has a direction on screen.
      if (freehand &&
          !TPerspectiveData::canSnapStart(FView.PaperPos2ViewPos(pos0, 0), FView.PaperPos2ViewPos(pos1, 0)))
        return false;
      per->setSnapPaint(pos0, pos1);
    } else if (par) {
      if (pos0 == pos1) return false;
      if (freehand) {
        const TPointF v0 = FView.PaperPos2ViewPos(pos0, 0), v1 = FView.PaperPos2ViewPos(pos1, 0);
        if (!par->canSnapStart(&v0, &v1)) return false;
      }
      par->setSnapType(&pos0, &pos1);
    } else if (rad) {
      if (pos0 == pos1) return false;
    } else if (cir) {
      if (pos0 == pos1) return false;
      cir->makeSnapPoints(&pos1);
      // On the centre (or on a ruler without extent) there is no ring to follow yet.
      if (!(cir->FSnapRadius.x > 0) || !(cir->FSnapRadius.y > 0)) return false;
    } else {
      return false;
    }
    FIsSnapping = isFixVanish;
  }
  if (per) {
    per->snapPaint(pos0, pos1);
  } else if (par) {
    const TPointF start = pos0;
    par->snapPaint(&start, &pos1);
  } else if (rad) {
    const TPointF start = pos0;
    rad->snapPaint(&start, &pos1);
  } else {
    snapCircle(pos1, prs, false);
  }
  return true;
}

bool TDrawWindow::snapBox(TPointF pos1, TPointF pos2, TPointF& p1, TPointF& p2, TPointF& p3, TPointF& p4) {
  TRulerMngr* rm = FPaper ? FPaper->getRulerMngr() : nullptr;
  if (auto* per = rm ? dynamic_cast<TPerspectiveData*>(rm->getActiveData()) : nullptr) {
    per->setSnapBox(pos1, pos2);
    per->snapBox(pos1, pos2, p1, p2, p3, p4);
  }
  return false;
}

void TDrawWindow::snapCircle(TPointF pos, float pressure, bool strokeEnd) {
  TCircleRulerData* cir = activeCircle(FPaper.get());
  if (!cir) return;
  const TArrayCircleRulerList snap = cir->FSnapPoints;
  const int32_t last = std::min<int32_t>(cir->FSnapLastIndex, kRingCount - 1);
  int32_t i = cir->getSnapIndex(pos);
  // The direction the pen went round decides which neighbour of the last index the
  // ring continues from.
  const float aL = cir->getSnapAngle(snap[size_t(last)]), aB = cir->getSnapAngle(FSnapBeginPos);
  int32_t c = last;
  if (last < i && aL < aB)
    c = last + 1;
  else if (i < last && aL > aB)
    c = last - 1;
  const float aI = cir->getSnapAngle(snap[size_t(i)]), aC = cir->getSnapAngle(pos);
  if (c < i && aI > aC)
    --i;
  else if (i < c && aI > aC)
    ++i;
  i = (i + kRingCount) % kRingCount;
  cir->FSnapLastIndex = uint16_t(i);

  if (isStrokingNow() || pressure <= 0) {
    if (pressure > 0) {
      if (c != i) strokeRingPoints(snap.data(), kRingCount, strokeEnd, false, pressure, i, c);
      const TPointF sp = cir->getSnapPos(pos);
      TStrokePacket p{uint8_t(siStroking), sp.x, sp.y, pressure, 1.0f};
      {
        TSnapFigureFeed feed(*this);
        doPaint(p, FPen, false, false);
      }
      FSnpaLastPressure = pressure;
    }
    if (strokeEnd) {
      TStrokePacket p{uint8_t(siEndStroke), snap[size_t(i)].x, snap[size_t(i)].y, pressure, 1.0f};
      TSnapFigureFeed feed(*this);
      chkStrokeEnd(p, FPen, false, true, false);
    }
    return;
  }
  TSnapFigureFeed feed(*this);
  const TPointF b = cir->getSnapPos(FSnapBeginPos);
  TStrokePacket p{uint8_t(siBeginStroke), b.x, b.y, 0.0f, 1.0f};
  openStroke(FPen, p, true);
  FLastStrokePos = QPoint(int32_t(pos.x), int32_t(pos.y));
  FSnpaLastPressure = 0;
}

void TDrawWindow::openStroke(TStroke& AStroke, TStrokePacket& APacket, bool raw) {
  AStroke.SetDrawLayer(FPaper->ActiveLayer());
  // A merge pass reads the flow and the layer tiles that the begin reloads.
  StopMergeThread();
  APacket.info = siBeginStroke;
  cntStroking = 0;
  FStroking = true;
  if (onStrokeSample) onStrokeSample(APacket);
  beginStroke6(AStroke, APacket, raw);
  sBox box;
  FPaper->getLastUpdateBox(&AStroke, box);
  strokeBoxToScreen(box, true);
}

void TDrawWindow::beginStroke6(TStroke& AStroke, TStrokePacket& APacket, bool raw) {
  // The recording knows unsmoothed strokes only as shapes: a snapped stroke is begun as
  // one, else its replay would smooth the samples that were painted raw.
  const bool shape = AStroke.drawShapeMode();
  if (raw) AStroke.setDrawShapeMode(true);
  takeUserGradient();
  FPaper->eventStrokeBeginLive(&AStroke, &APacket, true);
  AStroke.setDrawShapeMode(shape);
}

void TDrawWindow::strokeRingPoints(const TPointF* points, int32_t count, bool forward, bool convert,
                                   float pressure, int32_t fromIdx, int32_t toIdx) {
  if (!points || count <= 0 || fromIdx < 0 || fromIdx >= count || toIdx < 0 || toIdx >= count) return;
  if (forward) {
    if (fromIdx != toIdx && fromIdx != 0) --fromIdx;
  } else if (fromIdx == toIdx) {
    return;
  }
  const int32_t steps = std::abs(fromIdx - toIdx) + 1;
  const float dp = (pressure - FSnpaLastPressure) / float(steps);
  float prs = FSnpaLastPressure;
  FSnpaLastPressure = pressure;
  TSnapFigureFeed feed(*this);
  const auto paint = [&](int32_t idx) {
    prs = std::clamp(prs + dp, 0.0f, 1.0f);
    TStrokePacket p{uint8_t(siStroking), points[idx].x, points[idx].y, prs, 1.0f};
    doPaint(p, FPen, false, convert);
  };
  const int32_t quarter = count / 4;
  int32_t idx = toIdx;
  // A run across index 0 goes the short way round the ring.
  if (toIdx < quarter && fromIdx >= count - quarter) {
    for (; idx >= 0; --idx) paint(idx);
    idx = count - 1;
  } else if (toIdx >= count - quarter && fromIdx < quarter) {
    for (; idx < count; ++idx) paint(idx);
    idx = 0;
  }
  const int32_t dir = fromIdx >= idx ? 1 : -1;
  for (; idx != fromIdx; idx += dir) paint(idx);
  paint(fromIdx);
}

}  // namespace zv
