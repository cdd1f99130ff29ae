// The gradient edit bar: stops, joins, flip and split, the colour-slot round trip, and
// what presses and drags on the bar do.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "QtTestApp.h"
#include "ui/GradientEdit.h"

namespace zvt_ui_GradientEdit_test {

using namespace zv;

namespace {
struct GradientEditTest : zvtest::QtFixture {
  TGradientEdit bar;
  GradientEditTest() { bar.resize(213, 24); }  // inner width 200: handle span 198 pixels
  std::vector<float> positions() const {
    std::vector<float> p;
    for (int i = 0; i < bar.Count(); ++i) p.push_back(bar.GetItem(i)->FPosition);
    return p;
  }
  void send(QEvent::Type t, QPoint p, Qt::MouseButtons bs) {
    QMouseEvent e(t, QPointF(p), QPointF(bar.mapToGlobal(p)), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  bs, Qt::NoModifier);
    QApplication::sendEvent(&bar, &e);
  }
  int xOf(float p) const { return 7 + int(198 * p + 0.5f); }
};
}  // namespace

TEST_F(GradientEditTest, ANewBarRampsFromBlackToWhite) {
  EXPECT_EQ(bar.Count(), 2);
  EXPECT_EQ(bar.SelectIndex(), 0);
  const TMemoryGraphic& s = bar.Strip();
  EXPECT_EQ(s.GetPixel(1, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(s.GetPixel(s.Width() - 2, 5) & 0xFFFFFF, 0xFFFFFFu);
  const uint8_t mid = uint8_t(s.GetPixel(s.Width() / 2, 5));
  EXPECT_NEAR(mid, 128, 3);
}

TEST_F(GradientEditTest, SplitFlipAndMoveItemPositions) {
  EXPECT_TRUE(bar.Split(0, 4));
  ASSERT_EQ(positions(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  // Mid-way colours of black to white; the first split stop is a quarter grey.
  EXPECT_NEAR(bar.GetItem(1)->FColor.rgb.r, 0.25f, 1e-6);
  // Past the capacity nothing is added.
  bar.Capacity = 8;
  EXPECT_FALSE(bar.Split(0, 4));
  EXPECT_EQ(bar.Count(), 5);
  // Flip 0, .25, 1 -> 0, .75, 1 with the colours reversed.
  TGradientEdit three;
  three.AddStop(true, 0.25f);
  three.SetColor(PickerValueFromRGB(1, 0, 0), 1);
  three.FlipPosition();
  EXPECT_EQ(three.GetItem(1)->FPosition, 0.75f);
  // The colour record is packed: compared as copies, the assertion binding a reference.
  EXPECT_EQ(float{three.GetItem(1)->FColor.rgb.r}, 1.0f);
  EXPECT_EQ(float{three.GetItem(0)->FColor.rgb.r}, 1.0f);  // the old last stop, white
  EXPECT_EQ(float{three.GetItem(2)->FColor.rgb.r}, 0.0f);
  EXPECT_EQ(three.SelectIndex(), 1);
}

TEST_F(GradientEditTest, AddedStopsTakeTheGradientThere) {
  const int i = bar.AddStop(true, 0.5f);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(bar.SelectIndex(), 1);
  EXPECT_NEAR(bar.GetItem(1)->FColor.rgb.g, 0.5f, 1e-6);
  EXPECT_EQ(bar.GetItem(1)->FOpaque, 1.0f);
  EXPECT_EQ(bar.AddStop(false, 1.5f), -1);
  // Between a foreground and a background stop: custom; between two foreground: foreground.
  bar.SetType(gepForeground, 0);
  bar.SetType(gepBackground, 2);
  EXPECT_EQ(bar.GetItem(bar.AddStop(false, 0.75f))->FType, gepCustom);
  TGradientEdit fg;
  fg.SetType(gepForeground, 0);
  fg.SetType(gepForeground, 1);
  EXPECT_EQ(fg.GetItem(fg.AddStop(false, 0.3f))->FType, gepForeground);
}

TEST_F(GradientEditTest, JoinedStopsMoveAndGoTogether) {
  bar.AddStop(false, 0.2f);
  bar.AddStop(false, 0.4f);
  bar.AddStop(false, 0.6f);  // stops 0, .2, .4, .6, 1
  EXPECT_TRUE(bar.UnionRight(2));
  EXPECT_EQ(bar.GetItem(2)->FPosition, 0.6f);
  EXPECT_EQ(bar.GetUnion(2), geuRight);
  EXPECT_EQ(bar.GetUnion(3), geuLeft);
  bar.SetSelectIndex(3);
  EXPECT_EQ(bar.SelectIndex(), 2);
  // A stop is kept between its neighbours; the partner follows.
  EXPECT_TRUE(bar.SetPosition(2, 1.5f));
  EXPECT_EQ(bar.GetItem(2)->FPosition, 1.0f);
  EXPECT_EQ(bar.GetItem(3)->FPosition, 1.0f);
  EXPECT_TRUE(bar.SetPosition(2, 0.1f));
  EXPECT_EQ(bar.GetItem(3)->FPosition, 0.2f);
  EXPECT_FALSE(bar.CanUnionRight(1));
  EXPECT_FALSE(bar.SetPosition(0, 0.5f));
  // Dragging the pair off the bar removes both.
  bar.show();
  send(QEvent::MouseButtonPress, QPoint(xOf(0.2f) + 1, 12), Qt::LeftButton);
  EXPECT_EQ(bar.SelectIndex(), 2);
  send(QEvent::MouseMove, QPoint(xOf(0.3f), 60), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(xOf(0.3f), 60), Qt::NoButton);
  EXPECT_EQ(positions(), (std::vector<float>{0, 0.2f, 1}));
  EXPECT_EQ(bar.SelectIndex(), 1);
}

TEST_F(GradientEditTest, ClickingBesideTheHandlesAddsAndSelects) {
  bar.show();
  send(QEvent::MouseButtonPress, QPoint(xOf(0.5f), 12), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(xOf(0.5f), 12), Qt::NoButton);
  ASSERT_EQ(bar.Count(), 3);
  EXPECT_NEAR(bar.GetItem(1)->FPosition, 0.5f, 0.003f);
  EXPECT_EQ(bar.SelectIndex(), 1);
  EXPECT_EQ(bar.GetNearestIndex(3), 0);
  EXPECT_EQ(bar.GetNearestIndex(400), 2);
  EXPECT_EQ(bar.GetCommandType(bar.HandleX(1) + 14), gecSelect);
}

TEST_F(GradientEditTest, NarrowBarsAndColourSlotsRoundTrip) {
  TGradientEdit small;
  small.resize(20, 10);
  small.show();
  EXPECT_EQ(small.Image().Width(), 32);
  EXPECT_EQ(small.Image().Height(), 17);
  bar.AddStop(false, 0.25f);
  bar.SetOpaque(1, 0.5f);
  bar.SetType(gepBackground, 2);
  CColorSlotGroup g(4);
  ASSERT_TRUE(bar.GetColorSlotGroup(g));
  const sCRSlot* s1 = g.getSlot(1);
  ASSERT_TRUE(s1);
  EXPECT_EQ(s1->left, 16384);
  EXPECT_EQ(s1->opaque, 128);
  EXPECT_EQ(s1->col >> 24, 255u);
  EXPECT_EQ(g.getSlot(2)->col >> 24, 1u);
  TGradientEdit back;
  back.SetColorSlotGroup(g);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.GetItem(1)->FPosition, 0.25f);
  EXPECT_NEAR(back.GetItem(1)->FOpaque, 128.0f / 255, 1e-6);
  EXPECT_EQ(back.GetItem(2)->FType, gepBackground);
}

}  // namespace zvt_ui_GradientEdit_test
