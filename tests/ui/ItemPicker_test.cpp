// The pickers: face layout, radio groups, which press opens a pop-up, and the derived
// pictures of the image button.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "QtTestApp.h"
#include "ui/ItemPicker.h"

namespace zvt_ui_ItemPicker_test {

using namespace zv;

namespace {
// For the tests that create widgets; the layout and pixel tests call plain functions and do
// without it.
struct PickerTest : zvtest::QtFixture {};

// Counts pop-up requests and keeps them open.
class CountingPicker : public TItemPicker {
 public:
  using TItemPicker::TItemPicker;
  int opened = 0;

 protected:
  // The base is still called after counting, so the picker really enters its open state and
  // Popup() can be checked.
  bool OpenPopup(int v) override {
    ++opened;
    return TItemPicker::OpenPopup(v);
  }
};
}  // namespace

TEST(PickerLayout, IconAndDropPartsFollowTheType) {
  // Right and bottom are exclusive: without a margin a 25 by 20 face keeps a one pixel edge,
  // giving 1 to 24 and 1 to 19. A plain icon has an empty drop part, with left equal to right.
  // With a margin, ipIconDrop leaves one pixel between the parts, 15 to 16, while ipDrop leaves
  // none.
  struct Case {
    TItemPickerType t;
    bool margin;
    TRect icon, drop;
  } cases[] = {
      {ipIcon, false, {1, 1, 24, 19}, {24, 1, 24, 1}},
      {ipDrop, false, {1, 1, 17, 19}, {17, 1, 24, 19}},
      {ipIconDrop, false, {1, 1, 17, 19}, {17, 1, 24, 19}},
      {ipIconDrop, true, {2, 2, 15, 18}, {16, 2, 23, 18}},
      {ipDrop, true, {2, 2, 16, 18}, {16, 2, 23, 18}},
  };
  for (const Case& c : cases) {
    TRect icon, drop;
    PickerLayout(c.t, 25, 20, c.margin, icon, drop);
    EXPECT_EQ((std::array{icon.Left, icon.Top, icon.Right, icon.Bottom}),
              (std::array{c.icon.Left, c.icon.Top, c.icon.Right, c.icon.Bottom}))
        << int(c.t) << c.margin;
    EXPECT_EQ((std::array{drop.Left, drop.Top, drop.Right, drop.Bottom}),
              (std::array{c.drop.Left, c.drop.Top, c.drop.Right, c.drop.Bottom}))
        << int(c.t) << c.margin;
  }
  // Tiny faces keep an icon of at least one pixel.
  TRect icon, drop;
  // Here the plain arithmetic fails both ways: the edges use up the full height of 2, and a drop
  // part 7 wide does not fit in a width of 4. The icon must be held at one pixel instead of
  // turning empty or negative.
  PickerLayout(ipDrop, 4, 2, false, icon, drop);
  EXPECT_GE(icon.Right - icon.Left, 1);
  EXPECT_GE(icon.Bottom - icon.Top, 1);
}

// The variant has the highlight's colour, and its alpha is (255 - mean of r, g, b) times the
// pixel's alpha over 255, cut to a whole number. Dark opaque pixels stay visible and white ones
// vanish.
TEST(PickerPicture, VariantsTakeAlphaFromDarkOpaquePixels) {
  const TColor32 hl = MakeColor32(200, 100, 0, 255);
  EXPECT_EQ(PictureVariantPixel(0xFF000000u, hl), WithAlpha(hl, 255));  // black opaque
  EXPECT_EQ(AlphaOf(PictureVariantPixel(0xFFFFFFFFu, hl)), 0);          // white opaque
  EXPECT_EQ(AlphaOf(PictureVariantPixel(0x00000000u, hl)), 0);          // transparent
  // Grey 90 at alpha 128: (255 - 90) * 128 / 255 = 82.
  EXPECT_EQ(AlphaOf(PictureVariantPixel(MakeColor32(90, 90, 90, 128), hl)), 82);
  // The mean is not rounded first: (255 - 2/3) x 255 / 255 = 254.33 -> 254; (255 - 100/3) -> 221.
  EXPECT_EQ(AlphaOf(PictureVariantPixel(MakeColor32(1, 1, 0, 255), hl)), 254);
  // This value tells the two ways apart: the exact mean 33.33 leaves 221.67, cut to 221, while a
  // mean rounded to 33 first would give 222.
  EXPECT_EQ(AlphaOf(PictureVariantPixel(MakeColor32(50, 50, 0, 255), hl)), 221);
}

TEST_F(PickerTest, RadioGroupsKeepOneButtonDown) {
  QWidget parent;
  TItemPicker a(&parent), b(&parent), lone(&parent);
  // A group needs two members under the same parent, so a is not grouped until b joins with the
  // same index.
  a.SetGroupIndex(1);
  EXPECT_FALSE(a.Grouped());
  b.SetGroupIndex(1);
  EXPECT_TRUE(b.Grouped());
  int downs = 0;
  a.OnDown = [&](TItemPicker*) { ++downs; };
  a.SetDown(true);
  b.SetDown(true);
  EXPECT_FALSE(a.Down());
  EXPECT_TRUE(b.Down());
  // Clicking the button that is down keeps it down and still reports.
  parent.show();
  QTest::mouseClick(&a, Qt::LeftButton);
  EXPECT_TRUE(a.Down());
  // The click before this one brought a down from the released state and may have reported as
  // well. The counter restarts so that just the click on the button already down is counted.
  downs = 0;
  QTest::mouseClick(&a, Qt::LeftButton);
  EXPECT_TRUE(a.Down());
  EXPECT_EQ(downs, 1);
  // With AllowAllUp (shared by the group) a second click releases it.
  b.SetAllowAllUp(true);
  EXPECT_TRUE(a.AllowAllUp());
  QTest::mouseClick(&a, Qt::LeftButton);
  EXPECT_FALSE(a.Down());
  // Group 0 is not a toggle; a new non-zero group releases the button.
  lone.SetDown(true);
  EXPECT_FALSE(lone.Down());
  b.SetDown(true);
  b.SetGroupIndex(2);
  EXPECT_FALSE(b.Down());
  b.SetGroupIndex(0);
  EXPECT_FALSE(b.Grouped());
}

TEST_F(PickerTest, PopupOpensFromTheDropPartOnlyForIconDrop) {
  // The third picker keeps the type it was built with, and a click on it must open nothing.
  CountingPicker iconDrop, drop, icon;
  for (CountingPicker* p : {&iconDrop, &drop, &icon}) {
    p->resize(30, 20);
    p->show();
  }
  iconDrop.SetPickerType(ipIconDrop);
  drop.SetPickerType(ipDrop);
  // On a face 30 wide the drop part takes up the last eight or nine pixels, so x = 5 is in the
  // icon part and x = 26 in the drop part.
  QTest::mouseClick(&iconDrop, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(iconDrop.opened, 0);
  QTest::mouseClick(&iconDrop, Qt::LeftButton, {}, QPoint(26, 10));
  EXPECT_EQ(iconDrop.opened, 1);
  EXPECT_TRUE(iconDrop.Popup());
  QTest::mouseClick(&drop, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(drop.opened, 1);
  QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(icon.opened, 0);
  // Read-only pickers ignore presses.
  drop.SetReadOnly(true);
  QTest::mouseClick(&drop, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(drop.opened, 1);
  // Closing the pop-up ends the open look.
  iconDrop.PopupClosed();
  EXPECT_FALSE(iconDrop.Popup());
}

TEST_F(PickerTest, ColoursFollowHoverDownAndEnabled) {
  TItemPicker p;
  p.resize(30, 20);
  p.SetPickerType(ipIconDrop);
  p.show();
  EXPECT_EQ(p.EdgeColor(), ThemeGrayText);
  // Sent directly, so it is handled before sendEvent returns and the hover state can be read at
  // once, without a real pointer.
  QMouseEvent mv(QEvent::MouseMove, QPointF(5, 10), QPointF(p.mapToGlobal(QPoint(5, 10))), Qt::NoButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&p, &mv);
  EXPECT_EQ(p.Hover(), IppPart(ippIcon));
  EXPECT_EQ(p.EdgeColor(), ThemeHighlight);
  EXPECT_EQ(p.IconBack(), ThemeHighlightText);
  // The hover was not ended first, so this also shows that the disabled colours win over the hover
  // ones.
  p.setEnabled(false);
  EXPECT_EQ(p.IconGlyph(), ThemeGrayText);
  EXPECT_EQ(p.IconBack(), Theme3DFace);
}

TEST_F(PickerTest, GlyphAndImageButtonsShowTheirStateImage) {
  TzVGlyphButton g;
  g.resize(24, 24);
  g.SetGlyphType(zgDensity);
  // Pointers are compared, not pixels: the button must hand out the glyph manager's shared image
  // and not a copy.
  EXPECT_EQ(g.GlyphImage(), GlyphManager().GetGlyphs(zgDensity, gsNone));
  g.setEnabled(false);
  EXPECT_EQ(g.GlyphImage(), GlyphManager().GetGlyphs(zgDensity, gsDisabled));
  // A drop glyph button runs its menu and ends in the closed state.
  TzVGlyphButton m;
  m.resize(30, 24);
  m.SetPickerType(ipDrop);
  QMenu menu;
  m.PopupMenu = &menu;
  int shown = 0, clicks = 0;
  // Replaces the display of the menu by a counter, so the press returns at once and the closed
  // state can be checked right after it.
  m.ShowMenu = [&](QMenu*, QPoint) { ++shown; };
  m.OnClick = [&](TItemPicker*) { ++clicks; };
  m.show();
  // A press without a release: the menu and the click report must both come from the press alone.
  QTest::mousePress(&m, Qt::LeftButton, {}, QPoint(26, 10));
  EXPECT_EQ(shown, 1);
  EXPECT_GE(clicks, 1);
  EXPECT_FALSE(m.Popup());

  TzVImageButton ib;
  ib.resize(24, 24);
  QImage pic(4, 4, QImage::Format_ARGB32);
  pic.fill(qRgba(255, 255, 255, 255));
  // This pixel and the next are both black and differ in alpha alone, so the checks show that
  // transparency is respected, not just darkness.
  pic.setPixel(0, 0, qRgba(0, 0, 0, 0));
  pic.setPixel(1, 0, qRgba(0, 0, 0, 255));
  ib.SetImage(pic);
  EXPECT_EQ(AlphaOf(ib.ImageNormal().GetPixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(ib.ImageActive().GetPixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(ib.ImageDisabled().GetPixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(ib.ImageActive().GetPixel(2, 2)), 0);  // white opaque
  EXPECT_EQ(ib.ImageActive().GetPixel(1, 0), WithAlpha(ThemeHighlight, 255));
  // The addresses are compared: the button switches between its stored images with the enabled
  // state.
  EXPECT_EQ(ib.IconImage(), &ib.ImageNormal());
  ib.setEnabled(false);
  EXPECT_EQ(ib.IconImage(), &ib.ImageDisabled());
}

}  // namespace zvt_ui_ItemPicker_test
