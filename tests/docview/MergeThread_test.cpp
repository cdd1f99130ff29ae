// The merge scheduler against a fake document whose merges are slow and logged: what
// a pass merges and in which order, abandoning a pass for a newer request, stopping
// and waiting, and the done flags and messages the window relies on.
#include "docview/MergeThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zv;
using namespace std::chrono_literals;

namespace {

struct Merge {
  int32_t level;
  sBox box;  // {-1..} for the whole level
};

class FakePaper : public IMergeTarget {
 public:
  std::atomic<int> delayMs{0};
  std::atomic<bool> inMerge{false};
  std::atomic<bool> stopSeen{false};

  void UpdateMergedImage(int32_t level, const sBox* box, TMergeBands&) override {
    inMerge = true;
    {
      std::lock_guard<std::mutex> g(lock);
      log.push_back({level, box ? *box : sBox{-1, -1, -1, -1}});
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs.load());
    while (std::chrono::steady_clock::now() < end) {
      if (stop) {
        stopSeen = true;
        break;  // the paper's merge loops return early on the stop flag
      }
      std::this_thread::sleep_for(1ms);
    }
    inMerge = false;
  }
  sSize PaperSize() const override { return {1000, 800}; }
  sSize MergedLevelSize(int32_t l) const override {
    return {(1000 + (1 << l) - 1) >> l, (800 + (1 << l) - 1) >> l};
  }
  bool StopMergeFlag() const override { return stop; }
  void writeStopMergeFlag(bool v) override { stop = v; }
  TThreadUpdateEvent& threadUpdateEvent() override { return event; }

  std::vector<Merge> merges() {
    std::lock_guard<std::mutex> g(lock);
    return log;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock);
    log.clear();
  }

  std::atomic<bool> stop{false};
  TThreadUpdateEvent event{true};
  std::mutex lock;
  std::vector<Merge> log;
};

struct Host : IMergeThreadHost {
  std::atomic<int> viewComplete{0}, navigator{0}, viewPass{0};
  std::atomic<bool> playing{false};
  bool isEventPlaying() const override { return playing; }
  void postViewComplete() override { ++viewComplete; }
  void postNavigatorRefresh() override { ++navigator; }
  void postViewPass() override { ++viewPass; }
};

// A generous deadline: the thread is waited for, never timed, so a loaded machine only
// makes the test slower.
void waitIdle(TUpdateMergedImageThread& t, FakePaper& p) {
  for (int i = 0; i < 120000 && (t.startPending() || !p.event.isSet()); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(t.startPending());
  ASSERT_TRUE(p.event.isSet());
}

}  // namespace

TEST(MergeThread, PassMergesBandsOutsideTheViewThenOtherLevelsNearestFirst) {
  FakePaper paper;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  t.setDisplayedLevel(1);
  t.SetUpdateViewFlag();
  // A stroke from (100, 100) to (900, 300) at level 0; the view shows level 1 over
  // (200, 0)-(400, 200) (level-1 pixels).
  const sRect stroke{100, 100, 900, 300};
  t.request(&stroke, sRect{200, 0, 400, 200}, 1);
  waitIdle(t, paper);
  const auto m = paper.merges();
  ASSERT_EQ(m.size(), 2u + 4u);
  // Level 1: x 50..450, y 50..150; left band 50..200, right band 400..450.
  EXPECT_EQ(m[0].level, 1);
  EXPECT_EQ(m[0].box, (sBox{50, 50, 150, 100}));
  EXPECT_EQ(m[1].box, (sBox{400, 50, 50, 100}));
  const int32_t order[] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m[size_t(2 + i)].level, order[i]);
    EXPECT_EQ(m[size_t(2 + i)].box.w, -1);  // whole level
  }
  for (int l = 0; l < kMergedLevels; ++l) EXPECT_TRUE(t.getDoneMerge(l));
  EXPECT_EQ(host.viewComplete, 1);
  EXPECT_FALSE(t.UpdateViewFlag());
  EXPECT_EQ(host.navigator, 1);
}

TEST(MergeThread, RectangleInsideTheViewMergesNoBandAtTheDisplayedLevel) {
  FakePaper paper;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  const sRect r{10, 10, 20, 20};
  t.request(&r, sRect{0, 0, 500, 500}, 0);
  waitIdle(t, paper);
  const auto m = paper.merges();
  ASSERT_EQ(m.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m[i].level, int32_t(i + 1));
  EXPECT_TRUE(t.getDoneMerge(0));
}

TEST(MergeThread, NegativeCornersCountAsZero) {
  FakePaper paper;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  const sRect r{-50, -30, 8, 9};
  t.request(&r, sRect{100, 100, 200, 200}, 2);
  waitIdle(t, paper);
  const auto m = paper.merges();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].box, (sBox{0, 0, 2, 3}));  // (8 + 3) >> 2, (9 + 3) >> 2
}

TEST(MergeThread, SecondRequestAbandonsThePassAndCoversTheUnion) {
  FakePaper paper;
  paper.delayMs = 60;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  const sRect a{0, 0, 10, 10};
  t.request(&a, sRect{500, 500, 600, 600}, 0);
  while (!paper.inMerge) std::this_thread::sleep_for(1ms);
  const sRect b{700, 700, 710, 720};
  t.request(&b, sRect{500, 500, 600, 600}, 0);
  EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 710, 720}));  // the unfinished one grows
  paper.delayMs = 0;
  waitIdle(t, paper);
  const auto m = paper.merges();
  // The first pass stopped (on a loaded machine it may get through a band or two more
  // of its own box before it sees the stop); then the union was merged from its top band.
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0].box, (sBox{0, 0, 10, 10}));
  size_t u = 1;
  while (u < m.size() && m[u].box == (sBox{0, 0, 10, 10})) ++u;
  ASSERT_LT(u, m.size());
  EXPECT_EQ(m[u].level, 0);
  EXPECT_EQ(m[u].box, (sBox{0, 0, 710, 500}));  // the top band of the union
  for (int l = 0; l < kMergedLevels; ++l) EXPECT_TRUE(t.getDoneMerge(l));
  // With every level done, the next request replaces the rectangle.
  const sRect c{1, 2, 3, 4};
  t.SetUpdatePaperRect(&c);
  EXPECT_EQ(t.UpdatePaperRect(), c);
}

// While a transform handle is dragged a pass stops after the merge it is in: the drag
// shows only the quick picture. The levels left undone keep the rectangle, so the request
// made when the drag ends covers it.
TEST(MergeThread, TransformDragStopsThePassBetweenMerges) {
  FakePaper paper;
  paper.delayMs = 40;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  const sRect a{0, 0, 10, 10};
  t.request(&a, sRect{500, 500, 600, 600}, 1);
  while (!paper.inMerge) std::this_thread::sleep_for(1ms);
  t.SetFreeTransformDrag(true);
  waitIdle(t, paper);
  EXPECT_EQ(paper.merges().size(), 1u);
  for (int l = 0; l < kMergedLevels; ++l) EXPECT_FALSE(t.getDoneMerge(l));
  t.SetFreeTransformDrag(false);
  paper.delayMs = 0;
  const sRect b{20, 20, 30, 30};
  t.request(&b, sRect{500, 500, 600, 600}, 1);
  EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 30, 30}));
  waitIdle(t, paper);
  for (int l = 0; l < kMergedLevels; ++l) EXPECT_TRUE(t.getDoneMerge(l));
}

TEST(MergeThread, StopWaitsUntilThePassHasEnded) {
  FakePaper paper;
  paper.delayMs = 2000;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  t.request(nullptr, sRect{0, 0, 0, 0}, 0);
  while (!paper.inMerge) std::this_thread::sleep_for(1ms);
  t.stopAndWait();
  // Returned only once the pass left the document: nothing reads it any more.
  EXPECT_FALSE(paper.inMerge);
  EXPECT_TRUE(paper.stopSeen);
  EXPECT_TRUE(paper.event.isSet());
  EXPECT_FALSE(paper.stop);
  EXPECT_FALSE(t.startPending());
  // The unfinished levels stay unfinished, so a view change asks again.
  EXPECT_FALSE(t.getDoneMerge(1));
}

TEST(MergeThread, StopDropsAPendingRequest) {
  FakePaper paper;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  t.stopAndWait();  // idle: returns at once
  // Many request-stop pairs: after each stop no pass may be running or start later.
  for (int i = 0; i < 200; ++i) {
    t.request(nullptr, sRect{0, 0, 0, 0}, 0);
    t.stopAndWait();
    ASSERT_TRUE(paper.event.isSet());
    ASSERT_FALSE(paper.inMerge);
  }
  paper.clear();
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(paper.merges().empty());
}

TEST(MergeThread, NoWorkDuringPlayback) {
  FakePaper paper;
  Host host;
  host.playing = true;
  TUpdateMergedImageThread t(host, &paper);
  t.request(nullptr, sRect{0, 0, 0, 0}, 0);
  waitIdle(t, paper);
  EXPECT_TRUE(paper.merges().empty());
}

TEST(MergeThread, ViewModeAsksTheWindowToRecompose) {
  FakePaper paper;
  Host host;
  TUpdateMergedImageThread t(host, &paper);
  t.setUpdateMode(umViewOnly);
  t.request(nullptr, sRect{0, 0, 0, 0}, 0);
  waitIdle(t, paper);
  EXPECT_EQ(host.viewPass, 1);
  EXPECT_TRUE(paper.merges().empty());
}

TEST(MergeThread, DestroyingStopsALongPass) {
  FakePaper paper;
  paper.delayMs = 5000;
  Host host;
  {
    TUpdateMergedImageThread t(host, &paper);
    t.request(nullptr, sRect{0, 0, 0, 0}, 0);
    while (!paper.inMerge) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(paper.stopSeen);  // the merge was cut short, not waited out
  EXPECT_FALSE(paper.stop);
}

namespace {

// A document with a live layer transform: every step of the transform pass is logged in
// order, as "quick L x,y,w,h", "rest", "merge L ...", "reduce L x0,y0,x1,y1".
class FakeTransformPaper : public FakePaper {
 public:
  std::atomic<bool> live{true};
  std::atomic<int> restDelayMs{0};
  std::atomic<bool> inRest{false};

  bool transformLayerLive() const override { return live; }
  void UpdateMergedImageQuick(int32_t level, const sBox* box, TMergeBands&) override {
    note("quick " + std::to_string(level) + " " + boxText(*box));
  }
  void UpdateMergedImage(int32_t level, const sBox* box, TMergeBands& b) override {
    note("merge " + std::to_string(level) + " " + (box ? boxText(*box) : "all"));
    FakePaper::UpdateMergedImage(level, box, b);
  }
  // A long drawing that answers the pass's own test, as the real one does once a row.
  void drawTransformRest(const std::function<bool()>& abandoned) override {
    // The length is read before the drawing shows itself: the test shortens it for the
    // next drawing as soon as it sees this one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(restDelayMs.load());
    note("rest");
    inRest = true;
    while (std::chrono::steady_clock::now() < end && !abandoned()) std::this_thread::sleep_for(1ms);
    inRest = false;
  }
  void reduceMergedLevel(int32_t level, const sRect& r) override {
    note("reduce " + std::to_string(level) + " " + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," +
         std::to_string(r.x1) + "," + std::to_string(r.y1));
  }
  std::vector<std::string> steps() {
    std::lock_guard<std::mutex> g(stepLock);
    return stepLog;
  }
  void clearSteps() {
    std::lock_guard<std::mutex> g(stepLock);
    stepLog.clear();
  }

 private:
  static std::string boxText(const sBox& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," + std::to_string(b.h);
  }
  void note(std::string s) {
    std::lock_guard<std::mutex> g(stepLock);
    stepLog.push_back(std::move(s));
  }
  std::mutex stepLock;
  std::vector<std::string> stepLog;
};

struct TransformHost : Host {
  std::mutex lock;
  std::vector<sRect> blits;
  void postViewBlit(const sRect& r) override {
    std::lock_guard<std::mutex> g(lock);
    blits.push_back(r);
  }
};

}  // namespace

// At rest: the quick picture of the viewed level over the rectangle (clipped to the
// paper, scaled with its far edges taken outward), its blit, the apply's picture, level 0
// over the rectangle, then levels 1..4 reduced over the rectangle halved (edges outward),
// the view blitted once its level is done, every level marked done, the navigator told.
TEST(MergeThread, TransformPassQuickPictureThenRestingPictureThenReducedLevels) {
  FakeTransformPaper paper;
  TransformHost host;
  TUpdateMergedImageThread t(host, &paper);
  t.setUpdateMode(umTransform);
  t.SetViewMipmapIndex(1);
  t.setDisplayedLevel(1);
  t.SetUpdateViewFlag();
  const sRect r{-5, 10, 101, 51};
  t.request(&r, sRect{0, 0, 500, 400}, 1);
  waitIdle(t, paper);
  const std::vector<std::string> want = {
      "quick 1 0,5,51,21",  "rest",           "merge 0 0,10,101,41", "reduce 1 0,5,51,26",
      "reduce 2 0,2,26,13", "reduce 3 0,1,13,7", "reduce 4 0,0,7,4",
  };
  EXPECT_EQ(paper.steps(), want);
  ASSERT_EQ(host.blits.size(), 1u);
  EXPECT_EQ(host.blits[0], (sRect{0, 10, 101, 51}));
  EXPECT_EQ(host.viewComplete, 1);  // when level 1 was done
  EXPECT_FALSE(t.UpdateViewFlag());
  for (int l = 0; l < kMergedLevels; ++l) EXPECT_TRUE(t.getDoneMerge(l)) << l;
  EXPECT_EQ(host.navigator, 1);
}

// The pass's early ends: while a handle is dragged only the quick picture and the
// navigator; without a live layer transform nothing; a rectangle off the paper only a
// pending view update.
TEST(MergeThread, TransformPassEndsEarly) {
  struct Case {
    const char* name;
    bool drag, live;
    sRect r;
    std::vector<std::string> steps;
    int blits, navigator, viewComplete;
  } cases[] = {
      {"drag", true, true, {0, 0, 40, 20}, {"quick 0 0,0,40,20"}, 1, 1, 0},
      {"no transform", false, false, {0, 0, 40, 20}, {}, 0, 0, 0},
      {"off the paper", false, true, {1200, 0, 1300, 20}, {}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransformPaper paper;
    paper.live = c.live;
    TransformHost host;
    TUpdateMergedImageThread t(host, &paper);
    t.setUpdateMode(umTransform);
    t.SetFreeTransformDrag(c.drag);
    t.SetUpdateViewFlag();
    t.request(&c.r, sRect{0, 0, 500, 400}, 0);
    waitIdle(t, paper);
    EXPECT_EQ(paper.steps(), c.steps);
    EXPECT_EQ(int(host.blits.size()), c.blits);
    EXPECT_EQ(host.navigator, c.navigator);
    EXPECT_EQ(host.viewComplete, c.viewComplete);
  }
}

// A new request while the apply's picture is drawn cuts the drawing short and abandons the
// pass before level 0 is merged from it, and the next pass runs whole; a stop (the window's
// handlers stop the thread before they change the frame) cuts the drawing short as well.
TEST(MergeThread, TransformPassAbandonsTheRestingPicture) {
  const sRect r{0, 0, 40, 20};
  {
    FakeTransformPaper paper;
    // The resting picture would take an hour: the pass ends only if the new request cuts
    // it short.
    paper.restDelayMs = 3600 * 1000;
    TransformHost host;
    TUpdateMergedImageThread t(host, &paper);
    t.setUpdateMode(umTransform);
    t.request(&r, sRect{0, 0, 500, 400}, 0);
    while (!paper.inRest) std::this_thread::sleep_for(1ms);
    paper.restDelayMs = 0;
    t.request(&r, sRect{0, 0, 500, 400}, 0);
    waitIdle(t, paper);
    const std::vector<std::string> want = {
        "quick 0 0,0,40,20", "rest", "quick 0 0,0,40,20", "rest",       "merge 0 0,0,40,20",
        "reduce 1 0,0,20,10", "reduce 2 0,0,10,5", "reduce 3 0,0,5,3", "reduce 4 0,0,3,2",
    };
    EXPECT_EQ(paper.steps(), want);
    for (int l = 0; l < kMergedLevels; ++l) EXPECT_TRUE(t.getDoneMerge(l)) << l;
  }
  {
    FakeTransformPaper paper;
    paper.restDelayMs = 3600 * 1000;  // returns only if the stop cuts the picture short
    TransformHost host;
    TUpdateMergedImageThread t(host, &paper);
    t.setUpdateMode(umTransform);
    t.request(&r, sRect{0, 0, 500, 400}, 0);
    while (!paper.inRest) std::this_thread::sleep_for(1ms);
    t.stopAndWait();
    EXPECT_FALSE(paper.inRest);
    EXPECT_EQ(paper.steps().back(), "rest") << "nothing merged after a stopped picture";
    for (int l = 0; l < kMergedLevels; ++l) EXPECT_FALSE(t.getDoneMerge(l)) << l;
  }
}
