// The navigator, the magnifier and the view grabber: layout and frame arithmetic, the
// zoom steps and rotation range, and what presses and drags report.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "QtTestApp.h"
#include "ui/ViewControls.h"

namespace zvt_ui_ViewControls_test {

using namespace zv;

namespace {
struct ViewControlsTest : zvtest::QtFixture {};
void send(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m = {}) {
  QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, m);
  QApplication::sendEvent(w, &e);
}
}  // namespace

TEST(NavigatorLayout, FitsTheDocumentAndTheForcedSize) {
  const TNavigatorLayout a = NavigatorLayout(104, 104, 200, 100, false, {32, 32}, 1);
  ASSERT_TRUE(a.valid);
  EXPECT_FLOAT_EQ(a.rate, 0.5f);
  EXPECT_EQ(a.rect.Left, 0);
  EXPECT_EQ(a.rect.Top, 25);
  EXPECT_EQ(a.rect.Right - a.rect.Left, 104);
  EXPECT_EQ(a.rect.Bottom - a.rect.Top, 54);
  // Forced 32 x 32 with 300 x 100: asks 36 x 15, settles on 36 x 14 centred.
  const TNavigatorLayout f = NavigatorLayout(100, 60, 300, 100, true, {32, 32}, 2);
  EXPECT_EQ(f.rect.Right - f.rect.Left, 36);
  EXPECT_EQ(f.rect.Bottom - f.rect.Top, 14);
  EXPECT_EQ(f.rect.Left, 32);
  EXPECT_EQ(f.rect.Top, 23);
  EXPECT_FLOAT_EQ(f.rate, 32.0f / 300);
  EXPECT_FLOAT_EQ(f.borderRate, f.rate / 2);
  // A control smaller than the forced size uses its own size.
  const TNavigatorLayout own = NavigatorLayout(30, 10, 300, 100, true, {32, 32}, 1);
  EXPECT_EQ(own.rect.Bottom - own.rect.Top, 10);
  EXPECT_EQ(own.rect.Right - own.rect.Left, 22);
  EXPECT_FALSE(NavigatorLayout(104, 104, 0, 100, false, {32, 32}, 1).valid);
}

TEST(NavigatorLayout, FrameCornersAndDocumentPoints) {
  const TRect pr{0, 25, 104, 79};
  // A 101 x 51 view at 1:1 around (100, 50), rate 0.5: half-sides 50 and 25 view pixels.
  auto f = NavigatorFrame(pr, 0.5f, 0.5f, {100, 50}, {101, 51}, 0);
  EXPECT_FLOAT_EQ(f[0].x, 2 + 50 - 25);
  EXPECT_FLOAT_EQ(f[0].y, 27 + 25 - 12.5f);
  EXPECT_FLOAT_EQ(f[2].x, 2 + 50 + 25);
  // Rotated a quarter turn the top-left corner moves to the top-right.
  auto r = NavigatorFrame(pr, 0.5f, 0.5f, {100, 50}, {101, 51}, float(M_PI / 2));
  EXPECT_NEAR(r[0].x, 52 + 12.5f, 1e-3);
  EXPECT_NEAR(r[0].y, 52 - 25, 1e-3);
  EXPECT_TRUE(NavigatorInFrame({52, 52}, f, 0));
  EXPECT_FALSE(NavigatorInFrame({10, 52}, f, 0));
  EXPECT_EQ(NavigatorDocPoint(QPoint(2 + 30, 27 + 10), pr, 0.5f, f, false).x, 60);
  EXPECT_EQ(NavigatorDocPoint(QPoint(2 + 30, 27 + 10), pr, 0.5f, f, true).x, (100 - 30) * 2);
}

TEST_F(ViewControlsTest, NavigatorWithoutAWindowIsPlainFace) {
  TPreviewControl n;
  n.resize(104, 104);
  n.SetDisplaySize({200, 100});
  n.UpdatePreview(psModifyImage | psModifyBorder);
  EXPECT_EQ(n.Image().GetPixel(52, 52), WithAlpha(Theme3DFace, 255));
}

TEST_F(ViewControlsTest, NavigatorJumpsMovesAndResetsTheRotation) {
  QWidget doc;
  TPreviewControl n;
  n.resize(104, 104);
  n.SetWindow(&doc);
  n.SetDisplaySize({200, 100});
  n.SetClientSize({41, 21});
  int draws = 0;
  n.OnDrawImage = [&](TPreviewControl*, TMTC& img, int w, int h) {
    ++draws;
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    img.fillAll(0xFF336699u);
  };
  n.UpdatePreview(psModifyImage | psModifyBorder);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(n.Image().GetPixel(10, 40), 0xFF336699u);
  std::vector<TPoint> centres;
  n.OnDisplayCenterChange = [&](TPreviewControl*, int x, int y) { centres.push_back({x, y}); };
  n.show();
  // A press outside the frame jumps there and follows the pointer.
  send(&n, QEvent::MouseButtonPress, QPoint(2 + 80, 27 + 10), Qt::LeftButton, Qt::LeftButton);
  ASSERT_FALSE(centres.empty());
  EXPECT_EQ(centres.back().x, 160);
  EXPECT_EQ(centres.back().y, 20);
  send(&n, QEvent::MouseMove, QPoint(2 + 70, 27 + 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(centres.back().x, 140);
  send(&n, QEvent::MouseButtonRelease, QPoint(2 + 70, 27 + 10), Qt::LeftButton, Qt::NoButton);
  // A right click without moving turns the view back to 0; a drag beyond the threshold rotates.
  n.SetDisplayRotation(0.5f);
  send(&n, QEvent::MouseButtonPress, QPoint(30, 40), Qt::RightButton, Qt::RightButton);
  send(&n, QEvent::MouseButtonRelease, QPoint(30, 40), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(n.DisplayRotation(), 0.0f);
  send(&n, QEvent::MouseButtonPress, QPoint(90, 52), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  send(&n, QEvent::MouseMove, QPoint(52, 90), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  send(&n, QEvent::MouseButtonRelease, QPoint(52, 90), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  // From angle 0 to a quarter turn down, counter-rotated: +pi/2.
  EXPECT_NEAR(n.DisplayRotation(), float(M_PI / 2), 1e-3);
  // A second drag goes on from the rotation the first left, with no jump at its start.
  send(&n, QEvent::MouseButtonPress, QPoint(90, 52), Qt::RightButton, Qt::RightButton);
  send(&n, QEvent::MouseMove, QPoint(90, 70), Qt::NoButton, Qt::RightButton);
  EXPECT_NEAR(n.DisplayRotation(), float(M_PI / 2) + std::atan2(18.0f, 38.0f), 1e-3);
  send(&n, QEvent::MouseMove, QPoint(52, 90), Qt::NoButton, Qt::RightButton);
  send(&n, QEvent::MouseButtonRelease, QPoint(52, 90), Qt::RightButton, Qt::NoButton);
  EXPECT_NEAR(n.DisplayRotation(), float(M_PI), 1e-3);
  // Outside the preview the press is not taken.
  EXPECT_EQ(n.DragState(), pdsNone);
}

// The frame is the window's view: it follows the view's size and the paper's size even
// where the preview's rectangle stays the same, and the picture shows it at once.
TEST_F(ViewControlsTest, NavigatorFrameFollowsTheViewAndPaperSizes) {
  QWidget doc;
  TPreviewControl n;
  n.resize(104, 104);
  n.SetWindow(&doc);
  n.SetDisplayCenter({100, 50});
  struct Step {
    TSize paper, view;
    float w, h;  // the frame's sides in preview pixels
  };
  const Step steps[] = {
      {{200, 100}, {41, 1}, 20, 0},   // a window that first showed as a sliver
      {{200, 100}, {41, 21}, 20, 10},  // then maximised
      {{400, 200}, {41, 21}, 10, 5},   // a paper of the same shape, twice as large
  };
  for (const Step& s : steps) {
    n.SetDisplaySize(s.paper);
    n.SetClientSize(s.view);
    const auto& f = n.Frame();
    EXPECT_NEAR(f[1].x - f[0].x, s.w, 1e-3) << s.view.cy << " " << s.paper.cx;
    EXPECT_NEAR(f[3].y - f[0].y, s.h, 1e-3) << s.view.cy << " " << s.paper.cx;
  }
  // The drawn picture has the frame's bottom edge where the frame now ends.
  const auto& f = n.Frame();
  const int x = int((f[0].x + f[1].x) / 2), y = int(std::lround(f[3].y));
  EXPECT_EQ(n.Image().GetPixel(x, y) & 0xFFFFFFu, ThemeHighlight & 0xFFFFFFu);
}

TEST_F(ViewControlsTest, MagnifierShowsTheBackgroundThroughTransparentPixels) {
  TLoupeControl l;
  l.resize(40, 40);
  l.SetGrid(false);
  TMTC src;
  src.Resize(64, 64);
  src.fillAll(0x00000000u);
  l.Background = lbTransparent;
  l.DrawImages(src, 32, 32, 0);
  EXPECT_EQ(l.Image().GetPixel(4, 4), 0xFFE0E0E0u);
  EXPECT_EQ(l.Image().GetPixel(9, 4), 0xFFC8C8C8u);
  l.Background = lbNone;
  l.DrawImages(src, 32, 32, 0);
  EXPECT_EQ(l.Image().GetPixel(4, 4), 0xFFFFFFFFu);
}

TEST(GrabberArithmetic, RotationRangeAndZoomSteps) {
  struct { float in, out; } rot[] = {{540, -180}, {180, -180}, {-181, 179}, {-180, -180}, {90, 90}, {359, -1}};
  for (auto r : rot) EXPECT_EQ(GrabberRotation(r.in), r.out) << r.in;
  EXPECT_FLOAT_EQ(GrabberZoomIn(32.0f), 1152001.0f / 36000);
  EXPECT_FLOAT_EQ(GrabberZoomIn(1.0f), 48000.0f / 36000);
  EXPECT_FLOAT_EQ(GrabberZoomOut(1.0f), 27000.0f / 36000);
  EXPECT_FLOAT_EQ(GrabberScaleOfBar(0), 1.0f / 32);
  EXPECT_FLOAT_EQ(GrabberScaleOfBar(1), 32.0f);
  EXPECT_FLOAT_EQ(GrabberScaleOfBar(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(GrabberBarOfScale(1.0f), 0.5f);
  // Stepping: exactly between 36000 and 48000 takes the larger; nearer the smaller.
  EXPECT_FLOAT_EQ(GrabberSteppedScale(42000.0f / 36000), 48000.0f / 36000);
  EXPECT_FLOAT_EQ(GrabberSteppedScale(40000.0f / 36000), 1.0f);
}

TEST(GrabberArithmetic, LayoutFromTheImageSizes) {
  const TGrabberLayout l = GrabberLayout(gsSmall, 16, 16, 20, 14);
  EXPECT_EQ(l.ring.Left, 19);
  EXPECT_EQ(l.ring.Right, 101 + 19);
  EXPECT_EQ(l.bar.Top, 16 + l.ring.Bottom + 11);
  EXPECT_EQ(l.size.cx, 16 + l.bar.Right + 3);
  EXPECT_EQ(l.buttons[0].Left, 19 + 50 - 8);
  EXPECT_EQ(l.buttons[3].Left, 0);
  // 1.2 x 101 = 121.2 rounds to 121; 1.5 x 101 = 151.5 rounds to even 152.
  EXPECT_EQ(GrabberLayout(gsMiddle, 16, 16, 20, 14).ring.Right - 19, 121);
  EXPECT_EQ(GrabberLayout(gsLarge, 16, 16, 20, 14).ring.Right - 19, 152);
}

TEST_F(ViewControlsTest, GrabberButtonsKnobsAndMirroring) {
  QWidget host;
  TGrabberControl g(&host);
  EXPECT_EQ(g.Scale(), 1.0f);
  // At creation the scale knob sits mid-bar and the rotation knob at the ring's top.
  const TRect sk = g.ScaleKnobRect(), bar = g.Layout().bar;
  EXPECT_NEAR((sk.Left + sk.Right) / 2.0, (bar.Left + bar.Right) / 2.0, 1.0);
  const TRect rk = g.RotationKnobRect(), ring = g.Layout().ring;
  EXPECT_NEAR((rk.Left + rk.Right) / 2.0, (ring.Left + ring.Right) / 2.0, 1.0);
  EXPECT_LT(rk.Top, ring.Top + 4);
  host.show();
  auto clickOn = [&](const TRect& r) {
    const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    send(&g, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    send(&g, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  };
  clickOn(g.Layout().buttons[1]);
  EXPECT_EQ(g.Rotation(), 90.0f);
  g.SetReverse(true);
  clickOn(g.Layout().buttons[1]);
  EXPECT_EQ(g.Rotation(), -90.0f);
  clickOn(g.Layout().buttons[5]);
  EXPECT_FLOAT_EQ(g.Scale(), 48000.0f / 36000);
  int changes = 0;
  TGrabberControlPart reported = gcNone;
  g.OnChange = [&](TGrabberControl* c) { ++changes, reported = c->DragPart(); };
  clickOn(g.Layout().pictures[1]);
  EXPECT_EQ(reported, gcActualPixel);
  // The empty ring is no part: the press goes through.
  EXPECT_EQ(g.GetAreaType((ring.Left + ring.Right) / 2, (ring.Top + ring.Bottom) / 2), gcNone);
  // Dragging the scale knob to the left end gives 1/32.
  const TRect k = g.ScaleKnobRect();
  send(&g, QEvent::MouseButtonPress, QPoint(k.Left + 2, k.Top + 2), Qt::LeftButton, Qt::LeftButton);
  send(&g, QEvent::MouseMove, QPoint(bar.Left - 30, k.Top + 2), Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(g.Scale(), 1.0f / 32);
  send(&g, QEvent::MouseButtonRelease, QPoint(bar.Left - 30, k.Top + 2), Qt::LeftButton, Qt::NoButton);
}

}  // namespace zvt_ui_ViewControls_test
