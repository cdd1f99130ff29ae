// The drop-down of a preset list as a painter meets it beside other windows: its close
// mark and menu arrow inside its own frame, and the size it was given kept for the next.
#include <gtest/gtest.h>

#include <QTest>

#include "../ui/QtTestApp.h"
#include "PopupClose.h"
#include "brush/Gradient.h"
#include "panels/colour/GradientListView.h"
#include "panels/presets/PresetPopup.h"
#include "profile/AppProfile.h"
#include "ui/Appearance.h"

namespace zvt_panels_PresetPopupFrame_test {

using namespace zv;

namespace {
struct PopupFrame : zvtest::QtFixture {};

void fillGradients(CGradMngr& m, int n) {
  for (int i = 0; i < n; ++i)
    m.appendGrad(std::make_unique<CGradObj>(0xFF000000u + uint32_t(i), 0xFFFFFFFFu, u"g"));
  m.setCurGrad(0);
}
}  // namespace

TEST_F(PopupFrame, CloseAndMenuMarksLieInsideTheDropDownsFrame) {
  CGradMngr m(false);
  fillGradients(m, 3);
  CAppProfile profile;
  TPresetPopupForm* f = ShowGradientPopup(nullptr, &m, &profile);
  ASSERT_NE(f, nullptr);
  f->ShowPopUp(100, 100, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));

  // Everything the form shows lies in its client area, inside the frame; the two marks
  // sit right of the list.
  const QRect client = f->ClientRect();
  EXPECT_EQ(client, f->rect().adjusted(3, 3, -3, -3));
  for (const QRect& mark : {f->CloseRect(), f->ArrowRect()}) {
    EXPECT_TRUE(client.contains(mark)) << mark.x() << "," << mark.y();
    EXPECT_FALSE(mark.intersects(f->ListRect()));
  }
  for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) { EXPECT_TRUE(client.contains(w->geometry())) << w->metaObject()->className(); }

  // The frame shows on every side, so the marks are plainly the drop-down's.
  const QImage shot = f->grab().toImage();
  const QRgb frame = QColorOf(WithAlpha(ThemeWindowFrame, 255)).rgb();
  const int w = shot.width(), h = shot.height();
  for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
    EXPECT_EQ(shot.pixel(p), frame) << p.x() << "," << p.y();

  // Grown and closed with the close mark: the next drop-down of the kind opens as large,
  // its client area as the profile keeps it.
  f->resize(f->width() + 40, f->height() + 30);
  const QSize grown = f->size();
  QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->CloseRect().center());
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->PopupResult(), 1);
  EXPECT_EQ(profile.PopGradListSize.x, grown.width() - 6);
  EXPECT_EQ(profile.PopGradListSize.y, grown.height() - 6);
  zvtest::closePopup(f);
  TPresetPopupForm* again = ShowGradientPopup(nullptr, &m, &profile);
  ASSERT_NE(again, nullptr);
  again->ShowPopUp(100, 100, nullptr);
  EXPECT_EQ(again->size(), grown);
  again->CloseWithResult(2);
  zvtest::closePopup(again);
}

}  // namespace zvt_panels_PresetPopupFrame_test
