// The background merge of one document window: after a stroke or an edit the window
// recomposes only the visible part of the displayed level and hands the rest (the
// changed rectangle outside the view, then every other level) to this thread. A new
// request or a stop abandons the running pass at its next unit of work.
//
// Both events are unnamed and belong to one window, so two processes (a render run
// beside an interactive one) never share them. The thread never calls window code:
// whatever a pass asks of the window goes through IMergeThreadHost, whose desktop
// implementation queues it to the window's own thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "document/Paper.h"

namespace zv {

// What a pass needs of the document. TPaperMergeTarget adapts a TPaper; tests pass
// a fake with slow merges.
class IMergeTarget {
 public:
  virtual ~IMergeTarget() = default;
  virtual void UpdateMergedImage(int32_t level, const sBox* box, TMergeBands& bands) = 0;
  virtual sSize PaperSize() const = 0;
  virtual sSize MergedLevelSize(int32_t level) const = 0;
  virtual bool StopMergeFlag() const = 0;
  virtual void writeStopMergeFlag(bool v) = 0;
  // The pass-finished event: set while no pass runs. The document waits on it
  // before it resizes its merged images.
  virtual TThreadUpdateEvent& threadUpdateEvent() = 0;

  // ---- the live free transform of a layer (none by default) ----
  virtual bool transformLayerLive() const { return false; }
  // A merge that draws the layer under transform with the quick picture of a drag.
  virtual void UpdateMergedImageQuick(int32_t level, const sBox* box, TMergeBands& bands) {
    UpdateMergedImage(level, box, bands);
  }
  // The apply's own picture of the transformed layers, from the frame the window took.
  // abandoned is the pass's own stop test, asked within the drawing.
  virtual void drawTransformRest(const std::function<bool()>& /*abandoned*/) {}
  // Level (1..4) rebuilt over r (its own pixels) by 2 x 2 reduction of the level below.
  virtual void reduceMergedLevel(int32_t /*level*/, const sRect& /*r*/) {}
};

class TPaperMergeTarget : public IMergeTarget {
 public:
  explicit TPaperMergeTarget(TPaper& p) : FPaper(p) {}
  void UpdateMergedImage(int32_t level, const sBox* box, TMergeBands& bands) override {
    FPaper.UpdateMergedImage(level, box, bands);
  }
  sSize PaperSize() const override { return FPaper.PaperSize(); }
  sSize MergedLevelSize(int32_t level) const override { return FPaper.MergedLevelSize(level); }
  bool StopMergeFlag() const override { return FPaper.StopMergeFlag(); }
  void writeStopMergeFlag(bool v) override { FPaper.writeStopMergeFlag(v); }
  TThreadUpdateEvent& threadUpdateEvent() override { return FPaper.threadUpdateEvent(); }
  bool transformLayerLive() const override { return FPaper.transformLayerLive(); }
  void UpdateMergedImageQuick(int32_t level, const sBox* box, TMergeBands& bands) override;
  void drawTransformRest(const std::function<bool()>& abandoned) override { FPaper.drawTransformRest(abandoned); }
  void reduceMergedLevel(int32_t level, const sRect& r) override { FPaper.reduceMergedLevel(level, r); }

 private:
  TPaper& FPaper;
};

// What a pass asks of its window; every call comes from the merge thread and must be
// carried out later on the window's thread, in the order made.
class IMergeThreadHost {
 public:
  virtual ~IMergeThreadHost() = default;
  virtual bool isEventPlaying() const { return false; }
  // The displayed level has become complete: blit the whole view and repaint.
  virtual void postViewComplete() {}
  // The view pass: recompose the whole view from the displayed level and repaint.
  virtual void postViewPass() {}
  // Blit the view over a paper rectangle (level 0) from the displayed level and repaint it.
  virtual void postViewBlit(const sRect& /*paperRect*/) {}
  virtual void postNavigatorRefresh() {}
  virtual void postDisplaySize() {}
  virtual void postError(const std::string& /*text*/) {}
};

enum TThreadUpdateMode : uint8_t { umViewOnly, umOutOfView, umTransform, umAll };

class TUpdateMergedImageThread {
 public:
  static constexpr int32_t kBandWidth = 10000;

  TUpdateMergedImageThread(IMergeThreadHost& host, IMergeTarget* paper);
  ~TUpdateMergedImageThread();
  TUpdateMergedImageThread(const TUpdateMergedImageThread&) = delete;
  TUpdateMergedImageThread& operator=(const TUpdateMergedImageThread&) = delete;

  // ---- main thread ----
  void setUpdateMode(TThreadUpdateMode m) { FUpdateMode = m; }
  TThreadUpdateMode UpdateMode() const { return FUpdateMode; }
  void setResizePreview(bool v) { FResizePreview = v; }
  // A free-transform handle is being dragged (or a typed value edited): the quick picture
  // is all a drag needs, so a pass stops after the merge it is in rather than go on.
  void SetFreeTransformDrag(bool v) { FFreeTransformDrag = v; }
  bool FreeTransformDrag() const { return FFreeTransformDrag; }
  void SetUpdateViewFlag() { FUpdateView = true; }
  bool UpdateViewFlag() const { return FUpdateView; }
  // No rectangle: the whole paper. While a level is unfinished the rectangle is
  // added to the pending one, else it replaces it.
  void SetUpdatePaperRect(const sRect* r);
  void AddUpdatePaperRect(const sRect* r);
  sRect UpdatePaperRect() const;
  void SetMergedMipmapRect(const sRect& r, int32_t level);
  void SetViewMipmapIndex(int32_t level);
  // The level the window displays now; the passes compare their levels with it.
  void setDisplayedLevel(int32_t level) { FDisplayedLevel = level; }
  void SetStartMergeFlag() { FStartMergeEvent.set(); }
  bool startPending() const { return FStartMergeEvent.isSet(); }
  bool isIdle() const { return target() ? target()->threadUpdateEvent().isSet() : true; }

  // The whole request of the window: rectangle, visible box at the displayed level,
  // all done flags cleared, start event set.
  void request(const sRect* paperRect, const sRect& mergedMipmapRect, int32_t level);
  // Drops a pending request, stops a running pass and waits until it has ended. The
  // wait never runs the window's input: nothing can start a command meanwhile.
  void stopAndWait();

  void SetAllDoneMerge(bool v);
  bool getDoneMerge(int32_t level) const { return FDoneMerge[size_t(level)]; }

 private:
  void run();
  void pass();
  void outOfViewPass();
  void transformPass();
  bool abandoned() const;
  void levelDone(int32_t level);
  IMergeTarget* target() const;

  IMergeThreadHost& FHost;
  mutable std::mutex FLock;  // FPaper and the rectangles
  IMergeTarget* FPaper;
  sRect FUpdatePaperRect{0, 0, 0, 0};
  sRect FMergedMipmapRect{0, 0, 0, 0};
  int32_t FMergedMipmapIndex = 0;
  std::atomic<int32_t> FViewMipmapIndex{0};
  std::atomic<int32_t> FDisplayedLevel{0};
  std::atomic<bool> FUpdateView{false};
  std::atomic<bool> FResizePreview{false};
  std::atomic<bool> FFreeTransformDrag{false};
  std::atomic<TThreadUpdateMode> FUpdateMode{umOutOfView};
  std::array<std::atomic<bool>, kMergedLevels> FDoneMerge{};
  TThreadUpdateEvent FStartMergeEvent{false};
  std::array<std::unique_ptr<TMergeBands>, kMergedLevels> FBands;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

}  // namespace zv
