// The graphic track bars: position rules, the mapping of presses, and the labelled bar.
#include "ui/Trackbar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "QtTestApp.h"

namespace zvt_ui_Trackbar_test {

using namespace zv;

namespace {
// The base constructor makes the application before host is constructed, as a QWidget needs one.
// Each test's bars are locals parented to host, so they are destroyed first and detach themselves
// before host would delete its children.
struct TrackbarTest : zvtest::QtFixture {
  QWidget host;
  void SetUp() override {
    zvtest::qtApp();
    host.resize(300, 200);
    // A child widget becomes visible only once its parent is shown, so the bars' own show() calls
    // depend on this.
    host.show();
  }
};
}  // namespace

TEST_F(TrackbarTest, PositionIsClampedAndOnlyAChangeNotifies) {
  TGraphicTrackbar bar(&host);
  int changes = 0;
  bar.OnChange = [&](TGraphicTrackbar*) { ++changes; };
  bar.SetPosition(-0.5f);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(changes, 0);  // 0 was already the position
  // 3 is clamped to 1 and counts as the single change; setting 1 again afterwards adds none.
  bar.SetPosition(3);
  EXPECT_EQ(bar.Position(), 1);
  bar.SetPosition(1);
  EXPECT_EQ(changes, 1);
}

TEST_F(TrackbarTest, PressAlwaysNotifiesAndSkipsTheInFilter) {
  TGraphicTrackbar bar(&host);
  bar.setGeometry(0, 0, 109, 14);
  bar.show();
  int changes = 0, inFiltered = 0;
  bar.OnChange = [&](TGraphicTrackbar*) { ++changes; };
  bar.OnInFilter = [&](QObject*, float&) { ++inFiltered; };
  // The out filter shapes what Position() reports and leaves RawPosition() alone: raw 0.5 reads
  // back as 0.5 x 0.5 = 0.25.
  bar.OnOutFilter = [](QObject*, float& p) { p = p * p; };
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3 + 50, 5));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3 + 50, 5));
  // The same point again: the position does not move, yet the press notifies, unlike a repeated
  // SetPosition. The releases add nothing, hence 2 changes.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3 + 50, 5));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3 + 50, 5));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(inFiltered, 0);
  EXPECT_FLOAT_EQ(bar.RawPosition(), 0.5f);
  EXPECT_FLOAT_EQ(bar.Position(), 0.25f);
}

TEST_F(TrackbarTest, NarrowBarsAndTheRotaryForm) {
  TGraphicTrackbar bar(&host);
  bar.setGeometry(0, 0, 9, 14);
  EXPECT_EQ(bar.PosFromPoint(8, 5), 0);
  bar.SetOrientation(gtVertical);
  bar.setGeometry(0, 0, 14, 7);
  EXPECT_EQ(bar.PosFromPoint(5, 6), 1);
  bar.setGeometry(0, 0, 14, 109);
  // Vertical bars count upward from the bottom: y = 54 is 51 above 105, half of the 102 pixels of
  // travel.
  EXPECT_FLOAT_EQ(bar.PosFromPoint(5, 109 - 4 - 51), 51.0f / 102);
  // Both rotary directions share one mapping from point to position, starting below the centre
  // (16, 16) and growing by 0.25 per quarter turn through left, top and right.
  for (auto o : {gtClockWise, gtCounterClockWise}) {
    bar.SetOrientation(o);
    bar.setGeometry(0, 0, 32, 32);
    EXPECT_NEAR(bar.PosFromPoint(16, 30), 0.0f, 1e-6) << o;   // below the centre
    EXPECT_NEAR(bar.PosFromPoint(2, 16), 0.25f, 1e-6) << o;   // left
    EXPECT_NEAR(bar.PosFromPoint(16, 2), 0.5f, 1e-6) << o;    // above
    EXPECT_NEAR(bar.PosFromPoint(30, 16), 0.75f, 1e-6) << o;  // right
  }
}

TEST_F(TrackbarTest, LabelledBarLimitsDragsButNotTheSetter) {
  TLabeledGraphicTrackbar bar(&host);
  bar.setGeometry(0, 0, 120, 22);
  bar.show();
  bar.PositionMax = 0.5f;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(115, 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(115, 10));
  EXPECT_FLOAT_EQ(bar.Position(), 0.5f);
  // PositionMax stopped the press near the right end at 0.5, but a value set by code may exceed
  // it.
  bar.SetPosition(1);
  EXPECT_FLOAT_EQ(bar.Position(), 1);
}

TEST_F(TrackbarTest, LabelledBarIgnoresPressesOnItsIcon) {
  TLabeledGraphicTrackbar bar(&host);
  bar.setGeometry(0, 0, 120, 22);
  bar.show();
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  bar.SetIconImage(icon);
  int changes = 0;
  bar.OnChange = [&](TLabeledGraphicTrackbar*) { ++changes; };
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(changes, 0);
  // Moving over the icon still marks the cursor as inside, although the press there changed
  // nothing.
  QTest::mouseMove(&bar, QPoint(12, 10));
  EXPECT_TRUE(bar.CursorEnter());
  // A bar too small shows only its cleared background.
  TLabeledGraphicTrackbar tiny(&host);
  tiny.setGeometry(0, 0, 22, 30);
  tiny.show();
  tiny.SetPosition(0.7f);
  const TMemoryGraphic& img = tiny.Image();
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) ASSERT_EQ(img.GetPixel(x, y), Theme3DFace) << x << "," << y;
}

}  // namespace zvt_ui_Trackbar_test
