// The number field with its pop-up slider: one press opens and drags, release or
// Escape ends it.
#include "ui/NumPopup.h"

#include <gtest/gtest.h>

#include <QTest>

#include "QtTestApp.h"
#include "ui/ModCtrls.h"

namespace zvt_ui_NumPopup_test {

using namespace zv;

namespace {
// Checks the number field whose button opens a slider, using a clock the tests move by hand. A
// press on the button opens the pop-up, and the moves and the release that follow are still sent
// to the field, in its own coordinates, although they point at the slider. Whether a release
// closes the pop-up depends on how far g_now has moved since the press, so a test advances it
// before releasing. The slider, the field's text and the field's editor all work on the one model,
// 50 in the range 0 to 200 at the start.
uint32_t g_now = 0;
uint32_t fakeClock() {
  return g_now;
}

struct NumPopupTest : zvtest::QtFixture {
  QWidget host;
  TNumMngr model;
  TNumLabelEditPopup* field = nullptr;
  void SetUp() override {
    zvtest::qtApp();
    // Clock is static, so it holds for every pop-up form and must be set before one opens.
    TPopupBaseForm::Clock = fakeClock;
    g_now = 1000;
    host.setGeometry(100, 100, 400, 300);
    model.SetValues(50, 0, 200);
    field = new TNumLabelEditPopup(&host);
    field->setGeometry(20, 20, 60, 20);
    field->SetAssociate(&model);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  QPoint arrow() const { return field->ButtonRect().center(); }
  // A point of the field's coordinates over the slider at a fraction of its travel.
  QPoint overSlider(float p) const {
    // Usable only while the pop-up is open, since Popup() is null otherwise.
    TGraphicTrackbar* tb = field->Popup()->TrackBar();
    // The travel is the width less 9, starting 3 pixels in. With a width of 109 it is 100 pixels,
    // and 0.75 gives x = 78.
    return field->mapFromGlobal(tb->mapToGlobal(QPoint(3 + int(p * float(tb->width() - 9)), 5)));
  }
};
}  // namespace

TEST_F(NumPopupTest, PressContinuesIntoTheSliderAndReleaseCloses) {
  EXPECT_EQ(field->Text(), QStringLiteral("50"));
  QTest::mousePress(field, Qt::LeftButton, {}, arrow());
  ASSERT_NE(field->Popup(), nullptr);
  EXPECT_EQ(field->Status(), nudPushed);
  QTest::mouseMove(field, overSlider(0.75f));
  EXPECT_FLOAT_EQ(model.Value(), 150);
  EXPECT_EQ(field->Text(), QStringLiteral("150"));
  // Moves past the close time, so this release ends the drag; the value stays at 0.75 * 200 = 150.
  g_now += 1500;
  QTest::mouseRelease(field, Qt::LeftButton, {}, overSlider(0.75f));
  EXPECT_EQ(field->Popup(), nullptr);
  EXPECT_FLOAT_EQ(model.Value(), 150);
}

TEST_F(NumPopupTest, EarlyReleaseKeepsItOpenAndEscapeRestores) {
  QTest::mousePress(field, Qt::LeftButton, {}, arrow());
  QTest::mouseMove(field, overSlider(0.25f));
  g_now += 200;
  QTest::mouseRelease(field, Qt::LeftButton, {}, overSlider(0.25f));
  ASSERT_NE(field->Popup(), nullptr);  // released before the close time
  EXPECT_FLOAT_EQ(model.Value(), 50);
  // The drag to 0.25 gave 50, the same as the starting value. Setting 120 makes the restoring by
  // Escape visible.
  model.SetValue(120);
  QTest::keyClick(&host, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(field->Popup(), nullptr);
  EXPECT_FLOAT_EQ(model.Value(), 50);  // the value before the pop-up opened
}

TEST_F(NumPopupTest, ClickOutsideKeepsTheNewValue) {
  QTest::mousePress(field, Qt::LeftButton, {}, arrow());
  QTest::mouseMove(field, overSlider(1.0f));
  // The clock has not moved since the press, so the release leaves the slider open and the click
  // outside is what closes it.
  QTest::mouseRelease(field, Qt::LeftButton, {}, overSlider(1.0f));
  EXPECT_FLOAT_EQ(model.Value(), 200);
  QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(390, 290));
  EXPECT_EQ(field->Popup(), nullptr);
  EXPECT_FLOAT_EQ(model.Value(), 200);
}

TEST_F(NumPopupTest, OutFilterMakesTheSliderNonlinear) {
  // The filter changes the position in place before it becomes a value: 0.5 turns into 0.25, which
  // is 50 of 200 where a linear slider would give 100.
  field->OnOutFilter = [](QObject*, float& p) { p = p * p; };
  QTest::mousePress(field, Qt::LeftButton, {}, arrow());
  QTest::mouseMove(field, overSlider(0.5f));
  EXPECT_FLOAT_EQ(model.Value(), 50);  // 200 * 0.5^2
  QTest::keyClick(&host, Qt::Key_Return);
  EXPECT_EQ(field->Popup(), nullptr);
}

TEST_F(NumPopupTest, BorderReadOnlyAndTextEditing) {
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(1, 1));  // the 2-pixel border
  EXPECT_EQ(field->Popup(), nullptr);
  EXPECT_FALSE(SharedNumberEditor().isVisible());
  field->SetReadOnly(true);
  QTest::mouseClick(field, Qt::LeftButton, {}, arrow());
  EXPECT_EQ(field->Popup(), nullptr);
  field->SetReadOnly(false);
  // The field has two active parts: its button opens the slider, and its label part opens the
  // shared number editor.
  QTest::mouseClick(field, Qt::LeftButton, {}, field->LabelRect().center());
  ASSERT_TRUE(SharedNumberEditor().isVisible());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.selectAll();
  QTest::keyClicks(&ed, QStringLiteral("75"));
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_FALSE(ed.isVisible());
  EXPECT_FLOAT_EQ(model.Value(), 75);
}

TEST_F(NumPopupTest, VerticalPopupPutsThePointerUnderTheMouse) {
  field->Orientation = gtVertical;
  model.SetValue(80);  // position 0.4
  QTest::mousePress(field, Qt::LeftButton, {}, arrow());
  ASSERT_NE(field->Popup(), nullptr);
  TGraphicTrackbar* tb = field->Popup()->TrackBar();
  const QPoint press = field->mapToGlobal(arrow());
  // A vertical slider has its maximum at the top, so position 0.4 lies 0.6 of the 102-pixel travel
  // down: 61.2 rounds to 61, plus the 3-pixel margin gives 64.
  const int pointerMid = tb->mapToGlobal(QPoint(0, int((1 - 0.4f) * 102 + 0.5f) + 3)).y();
  EXPECT_NEAR(pointerMid, press.y(), 4);
  QTest::keyClick(&host, Qt::Key_Escape);
  EXPECT_EQ(field->Popup(), nullptr);
  EXPECT_FLOAT_EQ(model.Value(), 80);
}

TEST_F(NumPopupTest, ModelGoingAwayClosesTheOpenSlider) {
  auto* other = new TNumMngr;
  other->SetValues(1, 0, 10);
  auto* f2 = new TNumLabelEditPopup(&host);
  f2->setGeometry(20, 60, 60, 20);
  f2->SetAssociate(other);
  f2->show();
  QTest::mousePress(f2, Qt::LeftButton, {}, f2->ButtonRect().center());
  ASSERT_NE(f2->Popup(), nullptr);
  delete other;
  EXPECT_EQ(f2->Popup(), nullptr);
  EXPECT_EQ(f2->Status(), nudInactive);
  // The press has lost its pop-up and its model by now, but the release still arrives and the
  // field must cope with it.
  QTest::mouseRelease(f2, Qt::LeftButton, {}, f2->ButtonRect().center());
  QCoreApplication::processEvents();
}

}  // namespace zvt_ui_NumPopup_test
