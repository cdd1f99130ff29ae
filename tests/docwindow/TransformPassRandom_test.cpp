// Random free transforms through the window while the merge thread draws their resting
// pictures: drags, keys, flips, typed strength, zooms, apply and cancel, undo and redo,
// without waiting for the passes in between. The document ends the same live, replayed
// and undone then redone, and the shown level 0 is the full merge of the paper.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "ZvTest.h"
#include "drawWindowKit.h"
#include "replayKit.h"
#include "../document/paperHash.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "transform/selectTransform.h"

namespace zvt_docwindow_TransformPassRandom_test {

namespace {

using namespace zv;

// Returns a copy, row by row, so that a picture read before makeMergedImage can still be compared
// with the one it leaves behind.
std::vector<uint32_t> level0(TPaper& p) {
  const TTC& m = *p.GetMergedImage(0);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < p.PaperSize().y; ++y)
    for (int32_t x = 0; x < p.PaperSize().x; ++x) out.push_back(m.getColor(x, y));
  return out;
}

TEST(TransformPassRandom, EditsWhileThePassRunsEndTheSameLiveReplayedAndUndone) {
  // QApplication keeps references to argc and argv, so these must live as long as it does; hence
  // the statics.
  static int argc = 1;
  static char name[] = "transform_pass_random";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  // Three seeds reach each value of seed % 3: 1 runs plain, 2 puts a mask on the layer, 3 selects
  // an area in the odd rounds.
  const int seeds = 3;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    zvtest::TestRng rng{uint64_t(seed)};
    TStroke pen;
    pen.SetDrawColor(0xFF2050C0u);
    auto w = zvtest::openWindow(pen, 320, 240);
    TPaper& p = *w->Paper();
    w->ChangeZoom(36000, false);
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 0, 3, TPointF{50, 10}, TPointF{130, 90}, true, false, true));
    if (seed % 3 == 2) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 25}, TPointF{90, 65}, matNew, true));
      ASSERT_TRUE(
          p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getMaskMngr()->getCurIndex(), lmReveal, true));
      // The selection has served to make the mask; it is dropped so that the transforms of this
      // seed start without one.
      p.eventSelectDelete(p.FlowImage(), 0, true);
    }
    p.makeMergedImage();
    // Converts through the view as it is at the call, so points worked out after a zoom step land
    // on the right pixels.
    auto at = [&](float x, float y) {
      const TPoint v = w->View().PaperPos2ViewPosI(TPointF{x, y}, 0);
      return QPoint(v.x, v.y);
    };
    // sendEvent delivers at once, without the event queue, so an edit is handled before the next
    // line. bs is the set of buttons still held: none on release.
    auto mouse = [&](QEvent::Type type, QPoint q, Qt::MouseButtons bs, Qt::KeyboardModifiers m) {
      QMouseEvent e(type, QPointF(q), w->mapToGlobal(QPointF(q)), Qt::LeftButton, bs, m);
      QApplication::sendEvent(w.get(), &e);
    };
    auto key = [&](int k) {
      QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(w.get(), &e);
    };
    const eTransformMode modes[] = {tmFreeTransform, tmScale, tmRotate, tmPerspective, tmDistort};
    for (int round = 0; round < 6; ++round) {
      if (seed % 3 == 0 && round % 2) {
        ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{float(10 + round), 15}, TPointF{100, 80}, matNew, true));
      } else if (p.getMaskMngr()->getActiveMask()) {
        p.eventSelectDelete(p.FlowImage(), 0, true);
      }
      // A transform that does not start just skips the round.
      if (!w->transformLayer(modes[rng.below(5)])) continue;
      for (int step = 0, n = 2 + int(rng.below(5)); step < n; ++step) {
        // Fetched again on each step; none of the edits below may end the transform.
        TSelectTransform* T = p.FreeTransformer();
        ASSERT_NE(T, nullptr);
        const TPointF c = T->ViewMarkerPoint(eMarkerType(rng.below(4)));
        const TPointF mid = T->ViewMarkerPoint(mtCenter);
        switch (rng.below(7)) {
          case 0:  // a corner pulled (with Ctrl a distortion)
          case 1: {
            const Qt::KeyboardModifiers m = rng.below(2) ? Qt::ControlModifier : Qt::NoModifier;
            // The pull is up to 10 paper pixels either way on both axes: below(21) gives 0 to 20,
            // less 10.
            const QPoint a = at(c.x, c.y), b = at(c.x + float(rng.below(21)) - 10, c.y + float(rng.below(21)) - 10);
            mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, m);
            mouse(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton, m);
            mouse(QEvent::MouseMove, b, Qt::LeftButton, m);
            mouse(QEvent::MouseButtonRelease, b, Qt::NoButton, m);
            break;
          }
          case 2: {  // the inside moved
            // The press is a little off the centre marker. The drag goes from 2 below the centre
            // to 4 above it, so it always moves, even when the random x offset equals 3.
            const QPoint a = at(mid.x + 3, mid.y + 2), b = at(mid.x + float(rng.below(15)), mid.y - 4);
            mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::NoModifier);
            mouse(QEvent::MouseMove, b, Qt::LeftButton, Qt::NoModifier);
            mouse(QEvent::MouseButtonRelease, b, Qt::NoButton, Qt::NoModifier);
            break;
          }
          case 3:
            key(rng.below(2) ? Qt::Key_Right : Qt::Key_Down);
            break;
          case 4:
            w->TransformFlipLR();
            break;
          case 5:
            w->setPerspectiveRatio(int32_t(rng.below(101)));
            break;
          case 6:
            w->ChangeZoom(rng.below(2) ? 18000 : 36000, false);
            break;
        }
        // Queued events get a turn in only about a third of the steps; otherwise the next edit
        // arrives before they are handled.
        if (rng.below(3) == 0) QApplication::processEvents();
        if (rng.below(3) == 0) {
          // At rest and merged: level 0 is what the paper merges now.
          zvtest::waitMerged(*w);
          // During a drag the shown picture need not be the full merge, so the comparison is left
          // out then.
          if (p.FreeTransformer() && !w->mergeThreadTransformDrag()) {
            // Copy first: makeMergedImage(0) renews the very picture that level0 reads.
            const auto shown = level0(p);
            p.makeMergedImage(0);
            EXPECT_EQ(shown, level0(p)) << "round " << round << " step " << step;
          }
        }
      }
      const bool apply = rng.below(4) != 0;
      key(apply ? Qt::Key_Return : Qt::Key_Escape);
      // If Return was refused the transformer is still there, and Escape drops it so that the next
      // round can start.
      if (p.FreeTransformer()) key(Qt::Key_Escape);  // a concave frame refused
      ASSERT_EQ(p.FreeTransformer(), nullptr);
      if (rng.below(4) == 0) {
        // Undo and Redo take ut by reference, so it is cleared before each call. With nothing to
        // undo the pair is skipped, but after an undo the redo must succeed.
        udUpdateType ut = 0;
        if (w->Undo(ut)) {
          ut = 0;
          ASSERT_TRUE(w->Redo(ut));
        }
      }
    }
    // The merge thread must be done before the shown picture is read and then rebuilt on this
    // thread.
    zvtest::waitMerged(*w);
    const uint64_t live = zvtest::hashDoc(p);
    const auto shown = level0(p);
    p.makeMergedImage();
    EXPECT_EQ(shown, level0(p));
    // Counts up while undoing to the start and down while redoing to the end: 12 undone and 12
    // redone leave 0. Any other result means a step was lost or added on the way.
    int undone = 0;
    for (udUpdateType ut = 0; w->Undo(ut); ut = 0) ++undone;
    for (udUpdateType ut = 0; w->Redo(ut); ut = 0) --undone;
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(zvtest::hashDoc(p), live);
    // The recording is played into a separate paper, whose hash must equal that of the one edited
    // by hand.
    zvtest::replayRecording(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), live); });
  }
}

}  // namespace

}  // namespace zvt_docwindow_TransformPassRandom_test
