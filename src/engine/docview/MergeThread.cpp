#include "docview/MergeThread.h"

#include <algorithm>
#include <exception>
#include <new>

#include "pixels/exUtils.h"
#include "platform/Texts.h"

namespace zv {

void TPaperMergeTarget::UpdateMergedImageQuick(int32_t level, const sBox* box, TMergeBands& bands) {
  FPaper.UpdateMergedImage(level, box, bands, true);
}

TUpdateMergedImageThread::TUpdateMergedImageThread(IMergeThreadHost& host, IMergeTarget* paper)
    : FHost(host), FPaper(paper) {
  int32_t rows = kMergeBandRows;
  for (auto& b : FBands) {
    b = std::make_unique<TMergeBands>();
    b->resize(kBandWidth, rows);
    rows = std::max(1, rows / 2);
  }
  FThread = std::thread([this] { run(); });
}

TUpdateMergedImageThread::~TUpdateMergedImageThread() {
  FTerminated = true;
  FStartMergeEvent.set();  // wakes the thread to see the end
  // The stop flag cuts a running level merge short, so closing a window never waits
  // for a whole level of a large document.
  IMergeTarget* p = target();
  if (p) p->writeStopMergeFlag(true);
  if (FThread.joinable()) FThread.join();
  if (p) p->writeStopMergeFlag(false);
}

IMergeTarget* TUpdateMergedImageThread::target() const {
  std::lock_guard<std::mutex> g(FLock);
  return FPaper;
}

void TUpdateMergedImageThread::SetAllDoneMerge(bool v) {
  for (auto& d : FDoneMerge) d = v;
}

void TUpdateMergedImageThread::SetUpdatePaperRect(const sRect* r) {
  const bool unfinished = std::any_of(FDoneMerge.begin(), FDoneMerge.end(), [](const auto& d) { return !d; });
  if (unfinished) {
    AddUpdatePaperRect(r);
    return;
  }
  IMergeTarget* p = target();
  const sSize ps = p ? p->PaperSize() : sSize{0, 0};
  std::lock_guard<std::mutex> g(FLock);
  FUpdatePaperRect = r ? *r : sRect{0, 0, ps.x, ps.y};
}

void TUpdateMergedImageThread::AddUpdatePaperRect(const sRect* r) {
  IMergeTarget* p = target();
  const sSize ps = p ? p->PaperSize() : sSize{0, 0};
  const sRect n = r ? *r : sRect{0, 0, ps.x, ps.y};
  if (isEmptyRect(n)) return;
  std::lock_guard<std::mutex> g(FLock);
  sRect& u = FUpdatePaperRect;
  if (isEmptyRect(u)) {
    u = n;
    return;
  }
  u = {std::min(u.x0, n.x0), std::min(u.y0, n.y0), std::max(u.x1, n.x1), std::max(u.y1, n.y1)};
}

sRect TUpdateMergedImageThread::UpdatePaperRect() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUpdatePaperRect;
}

void TUpdateMergedImageThread::SetMergedMipmapRect(const sRect& r, int32_t level) {
  std::lock_guard<std::mutex> g(FLock);
  FMergedMipmapRect = r;
  FMergedMipmapIndex = std::clamp(level, 0, kMergedLevels - 1);
}

void TUpdateMergedImageThread::SetViewMipmapIndex(int32_t level) {
  if (!FStartMergeEvent.isSet()) FViewMipmapIndex = level;
}

void TUpdateMergedImageThread::request(const sRect* paperRect, const sRect& mergedMipmapRect, int32_t level) {
  SetUpdatePaperRect(paperRect);
  SetMergedMipmapRect(mergedMipmapRect, level);
  SetAllDoneMerge(false);
  std::lock_guard<std::mutex> g(FLock);
  FStartMergeEvent.set();
}

void TUpdateMergedImageThread::stopAndWait() {
  IMergeTarget* p;
  {
    // Under the lock the thread cannot be between taking a request and clearing the
    // update event, so a set update event below means that no pass runs.
    std::lock_guard<std::mutex> g(FLock);
    FStartMergeEvent.reset();
    p = FPaper;
    if (!p) return;
    p->writeStopMergeFlag(true);
  }
  while (!p->threadUpdateEvent().waitFor(5)) {
  }
  p->writeStopMergeFlag(false);
}

void TUpdateMergedImageThread::run() {
  while (!FTerminated) {
    // Asleep until a request (or the end) sets the event: a window at rest costs nothing.
    if (!FStartMergeEvent.waitFor(1000) || FTerminated) continue;
    IMergeTarget* p;
    {
      std::lock_guard<std::mutex> g(FLock);
      if (!FStartMergeEvent.isSet() || !FPaper) {
        FStartMergeEvent.reset();
        continue;
      }
      p = FPaper;
      p->threadUpdateEvent().reset();
      FStartMergeEvent.reset();
    }
    // Nothing may leave this thread: a pass that fails is said, and the view redrawn
    // from what there is. Saying it needs memory too, which may be what ran out.
    bool failed = true;
    try {
      try {
        if (!FHost.isEventPlaying()) pass();
        failed = false;
      } catch (const std::bad_alloc&) {
        FHost.postError(shownText(kErrMemText));
      } catch (const std::exception& e) {
        FHost.postError(e.what());
      } catch (...) {
        FHost.postError("merge failed");
      }
      if (failed) FHost.postViewPass();
    } catch (...) {
    }
    FViewMipmapIndex = FDisplayedLevel.load();
    p->threadUpdateEvent().set();
  }
}

bool TUpdateMergedImageThread::abandoned() const {
  return FTerminated || FStartMergeEvent.isSet() || FPaper->StopMergeFlag() || FFreeTransformDrag;
}

void TUpdateMergedImageThread::levelDone(int32_t level) {
  FDoneMerge[size_t(level)] = true;
  if (level == FDisplayedLevel && FUpdateView.exchange(false)) FHost.postViewComplete();
}

void TUpdateMergedImageThread::pass() {
  SetAllDoneMerge(false);
  const TThreadUpdateMode mode = FUpdateMode;
  switch (mode) {
    case umViewOnly:
      FHost.postViewPass();
      break;
    case umOutOfView:
      outOfViewPass();
      break;
    case umTransform:
      transformPass();
      break;
    case umAll:
      FHost.postViewPass();
      outOfViewPass();
      break;
  }
  if (!FPaper->StopMergeFlag() && mode != umTransform) {
    if (FResizePreview.exchange(false))
      FHost.postDisplaySize();
    else
      FHost.postNavigatorRefresh();
  }
  FPaper->writeStopMergeFlag(false);
}

void TUpdateMergedImageThread::outOfViewPass() {
  sRect R, V;
  int32_t m;
  {
    std::lock_guard<std::mutex> g(FLock);
    R = FUpdatePaperRect;
    V = FMergedMipmapRect;
    m = FMergedMipmapIndex;
  }
  // The rectangle at level m; corners off the paper's top left count as 0.
  const int32_t add = (1 << m) - 1;
  const int32_t x0 = std::max(R.x0, 0) >> m, y0 = std::max(R.y0, 0) >> m;
  const int32_t x1 = std::max(R.x1 + add, 0) >> m, y1 = std::max(R.y1 + add, 0) >> m;
  TMergeBands& bands = *FBands[size_t(m)];
  auto merge = [&](int32_t bx0, int32_t by0, int32_t bx1, int32_t by1) {
    if (bx0 >= bx1 || by0 >= by1) return;
    const sBox b{bx0, by0, bx1 - bx0, by1 - by0};
    FPaper->UpdateMergedImage(m, &b, bands);
  };
  if (x0 < x1 && y0 < y1) {
    // The inside of the view the window merged while it painted.
    if (y0 < V.y0) merge(x0, y0, x1, std::min(y1, V.y0));
    if (abandoned()) return;
    if (x0 < V.x0) merge(x0, y0, std::min(x1, V.x0), y1);
    if (abandoned()) return;
    if (V.x1 < x1) merge(std::max(x0, V.x1), y0, x1, y1);
    if (abandoned()) return;
    if (V.y1 < y1) merge(x0, std::max(y0, V.y1), x1, y1);
    if (abandoned()) return;
  }
  levelDone(m);
  auto whole = [&](int32_t level) {
    if (abandoned()) return false;
    FPaper->UpdateMergedImage(level, nullptr, *FBands[size_t(level)]);
    if (abandoned()) return false;  // a stopped merge left the level unfinished
    levelDone(level);
    return true;
  };
  for (int32_t l = m - 1; l >= 0; --l)
    if (!whole(l)) return;
  for (int32_t l = m + 1; l < kMergedLevels; ++l)
    if (!whole(l)) return;
  if (FUpdateView.exchange(false)) FHost.postViewComplete();
}

}  // namespace zv

namespace zv {

// The live transform of a layer: first the quick picture of the displayed level over the
// changed rectangle, which is all a drag needs; at rest the apply's own picture at level
// 0 and the other levels reduced from it, nearest the view first.
void TUpdateMergedImageThread::transformPass() {
  IMergeTarget& P = *FPaper;
  if (!P.transformLayerLive()) return;
  sRect R;
  {
    std::lock_guard<std::mutex> g(FLock);
    R = FUpdatePaperRect;
  }
  // The window took the frame's snapshot before it asked: the frame is its own, and a
  // snapshot taken here would be written while its view merges read it.
  const sSize ps = P.PaperSize();
  R = {std::max(R.x0, 0), std::max(R.y0, 0), std::min(R.x1, ps.x), std::min(R.y1, ps.y)};
  if (isEmptyRect(R)) {
    if (FUpdateView.exchange(false)) FHost.postViewComplete();
    FHost.postNavigatorRefresh();
    return;
  }
  const int32_t v = std::clamp(FViewMipmapIndex.load(), 0, kMergedLevels - 1);
  const int32_t add = (1 << v) - 1;
  const sBox B{R.x0 >> v, R.y0 >> v, ((R.x1 + add) >> v) - (R.x0 >> v), ((R.y1 + add) >> v) - (R.y0 >> v)};
  P.UpdateMergedImageQuick(v, &B, *FBands[size_t(v)]);
  if (P.StopMergeFlag() || FTerminated) return;
  FHost.postViewBlit(R);
  if (FFreeTransformDrag) {
    FHost.postNavigatorRefresh();
    return;
  }
  if (abandoned()) return;
  P.drawTransformRest([this] { return abandoned(); });
  if (abandoned()) return;
  const sBox B0{R.x0, R.y0, R.x1 - R.x0, R.y1 - R.y0};
  P.UpdateMergedImage(0, &B0, *FBands[0]);
  if (abandoned()) return;  // a stopped merge left the level unfinished
  auto shown = [&](int32_t level) {
    FDoneMerge[size_t(level)] = true;
    if (level != FDisplayedLevel) return;
    FUpdateView = false;
    FHost.postViewComplete();
  };
  shown(0);
  // Halved so that the area only grows: the reduced pixels the edges touch are included.
  sRect r = R;
  for (int32_t l = 1; l < kMergedLevels; ++l) {
    r = {r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2};
    P.reduceMergedLevel(l, r);
    if (abandoned()) return;
    shown(l);
  }
  FHost.postNavigatorRefresh();
}

}  // namespace zv
