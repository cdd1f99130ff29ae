// Glyph and picture labels, the progress bar, the tab strip, path label and menu
// button, and the Qt side of the display canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "pixels/TTC.h"
#include "ui/MessageBox.h"
#include "ui/QtDisplay.h"
#include "ui/TabStrip.h"
#include "ui/zVGlyph.h"
#include "ui/zVUI.h"

namespace zvt_ui_Widgets_test {

using namespace zv;

namespace {
struct Widgets : zvtest::QtFixture {
  QWidget host;
  void SetUp() override {
    zvtest::qtApp();
    host.resize(400, 200);
    host.show();
  }
};
}  // namespace

TEST_F(Widgets, GlyphLabelDragAndStates) {
  auto* label = new TzVGlyphLabel(&host);
  label->setGeometry(300, 10, 24, 24);
  label->show();
  float ended = -1;
  label->OnBeginDrag = [](TzVGlyphLabel*, float& start) { start = 3; };
  label->OnEndDrag = [&](TzVGlyphLabel*, float p) { ended = p; };
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(260, 5));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_FLOAT_EQ(ended, 0.5f);  // 250 pixels left of 3
  ended = -1;
  label->SetReadOnly(true);
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_EQ(ended, -1);
  label->setEnabled(false);
  EXPECT_EQ(label->Image(), GlyphManager().GetGlyphs(zgPencil4, gsDisabled));
  label->SetGlyphType(zgRuler);
  EXPECT_EQ(label->Image(), GlyphManager().GetGlyphs(zgRuler, gsDisabled));
  label->setEnabled(true);
  EXPECT_EQ(label->Image(), GlyphManager().GetGlyphs(zgRuler, gsNone));
}

TEST(ProgressBarText, Table) {
  zvtest::qtApp();
  EXPECT_EQ(ProgressBarText(gpbPercent, 5, 0, 0, 0), QStringLiteral("100.00%"));
  EXPECT_EQ(ProgressBarText(gpbPercent, 1, 3, 0, 0), QStringLiteral("33.33%"));
  EXPECT_EQ(ProgressBarText(gpbPosition, 1, 3, 0, 0), QStringLiteral("1 / 3"));
  const uint32_t t = 3600000 + 2 * 60000 + 3 * 1000 + 4;
  EXPECT_TRUE(ProgressBarText(gpbPastTime, 0, 1, t, 0).endsWith(QStringLiteral(" 1:02:03.004")));
  EXPECT_EQ(ProgressRestTime(5000, 0, 100), 0u);
  // An hour into a run of a million steps at step 1: 3.6e12 ms, far beyond 32 bits.
  EXPECT_EQ(ProgressRestTime(3600000, 1, 1000000), uint64_t(3600000) * 999999);
}

TEST_F(Widgets, ProgressBarWithNoMaximumFillsToTheEdge) {
  TGraphicProgressBar bar(&host);
  bar.setGeometry(0, 0, 100, 18);
  bar.show();
  bar.SetPositions(5, 0, 0);
  const TMemoryGraphic& img = bar.Image();
  // The bar runs over both frames on the right side.
  EXPECT_NE(img.GetPixel(99, 9) & 0xFFFFFF, ThemeGrayText & 0xFFFFFF);
  EXPECT_NE(img.GetPixel(98, 9) & 0xFFFFFF, ThemeWindow & 0xFFFFFF);
  bar.SetPositions(0, 100, 0);
  EXPECT_EQ(img.GetPixel(99, 9) & 0xFFFFFF, ThemeGrayText & 0xFFFFFF);
}

TEST_F(Widgets, DisabledPictureIsGreyByDarkness) {
  QImage png(2, 1, QImage::Format_ARGB32);
  png.setPixel(0, 0, qRgba(255, 255, 255, 255));
  png.setPixel(1, 0, qRgba(0, 0, 0, 255));
  TGraphicLabel label(&host);
  label.SetImage(png);
  ASSERT_NE(label.DisabledPicture(), nullptr);
  EXPECT_EQ(label.DisabledPicture()->GetPixel(0, 0) >> 24, 0u);
  EXPECT_EQ(label.DisabledPicture()->GetPixel(1, 0), WithAlpha(ThemeGrayText, 255));
}

TEST_F(Widgets, TabStripLayoutAndHits) {
  auto* tabs = new TGraphicTabControl(&host);
  tabs->setGeometry(0, 0, 120, 24);
  tabs->show();
  int changes = 0;
  tabs->OnChange = [&](TGraphicTabControl*) { ++changes; };
  for (const char* c : {"Brush settings", "Nib settings", "Stroke options"})
    tabs->AddTab(QString::fromLatin1(c));
  QCoreApplication::processEvents();
  // Too wide: the second tab moves left by one share, the last by the whole overflow.
  EXPECT_LT(tabs->TabLeft(2) - tabs->TabLeft(1), tabs->TabLeft(1) - tabs->TabLeft(0));
  // Where two tabs overlap the one drawn on top wins: left of the active first tab.
  const int overlapX = tabs->TabLeft(1) + 3;
  EXPECT_EQ(tabs->TabFromPoint(overlapX, 10), 0);
  tabs->SetActiveIndex(1);
  EXPECT_EQ(tabs->TabFromPoint(overlapX, 10), 1);
  EXPECT_EQ(changes, 1);
  tabs->SetActiveIndex(7);  // no valid tab: an empty strip, clicks do nothing
  EXPECT_EQ(tabs->TabFromPoint(overlapX, 10), -1);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(overlapX, 10));
  EXPECT_EQ(tabs->ActiveIndex(), 7);
}

TEST_F(Widgets, PathLabelAndMenuButton) {
  TPathLabel path(&host);
  path.SetModified(true);
  path.SetPath(QStringLiteral("/a/b.pmt"));
  EXPECT_EQ(path.Caption(), QStringLiteral("/a/b.pmt*"));
  path.SetModified(false);
  EXPECT_EQ(path.Caption(), QStringLiteral("/a/b.pmt"));

  auto* button = new TDropDownMenu(&host);
  button->setGeometry(10, 10, 11, 11);
  button->show();
  QMenu menu;
  bool shown = false, downWhileShown = false;
  button->PopupMenu = &menu;
  button->ShowMenu = [&](QMenu*, QPoint) {
    shown = true;
    downWhileShown = button->Down();
  };
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(downWhileShown);
  EXPECT_FALSE(button->Down());
  button->setEnabled(false);
  EXPECT_EQ(button->GlyphState(), gsDisabled);
}

TEST_F(Widgets, DisplayCanvasTextAndPresentation) {
  TQtTextPainter painter;
  TTC canvas(60, 20, true);
  canvas.fillAll(0xFFFFFFFFu);
  ASSERT_TRUE(canvas.drawText(&painter, nullptr, {0, 0, 60, 20}, u"128", 0));
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) dark += (canvas.pixel(x, y)->G < 128);
  EXPECT_GT(dark, 10);
  // Right-aligned by default: the left third stays blank.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(canvas.pixel(x, y)->u32(), 0xFFFFFFFFu);
}

// Warnings raised together (a damaged palette: the reason, then what failed) come as
// boxes in the order raised, one after the other, also when one is raised while a box is
// open: a box runs its own loop, where a second box would open over the first.
TEST(WarningBoxes, ComeOneAtATimeInTheOrderRaised) {
  zvtest::qtApp();
  CQueuedWarningNotice n;
  std::vector<std::string> shown;
  int open = 0, most = 0;
  n.show = [&](const std::string& t) {
    most = std::max(most, ++open);
    shown.push_back(t);
    if (t == "first") n.showWarning("raised while the first is open");
    QCoreApplication::processEvents();  // what a box's own loop does
    --open;
  };
  n.showWarning("first");
  n.showWarning("second");
  EXPECT_TRUE(shown.empty());  // nothing inside the step that warned
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "raised while the first is open"}));
  EXPECT_EQ(most, 1);
}

// A warning of a thousand lines (a document with a thousand damaged layers) keeps its
// box and its OK on the screen: the box shows the first lines and how many it leaves
// out, its details all of them, and Return closes it. A short warning shows whole.
TEST(WarningBoxes, ALongWarningStaysOnTheScreen) {
  zvtest::qtApp();
  std::string many = "Parts of n1000.zvi could not be read:";
  for (int i = 0; i < 1000; ++i)
    many += "\n\u2022 The layer L" + std::to_string(i) + " is damaged and was left out";
  const struct {
    std::string text;
    bool cut;
  } cases[] = {{many, true}, {"Parts of a.zvi could not be read:\n\u2022 one\n\u2022 two", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    bool seen = false;
    const auto look = [&](QMessageBox& box) {
      const QRect screen = box.screen()->availableGeometry();
      EXPECT_LE(box.frameGeometry().height(), screen.height());
      QAbstractButton* ok = box.button(QMessageBox::Ok);
      ASSERT_NE(ok, nullptr);
      EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()))) << "OK is off the screen";
      if (c.cut) {
        // The head line and nine warnings shown, 991 warnings more.
        EXPECT_TRUE(box.text().endsWith(QStringLiteral("\u2026 and 991 more"))) << box.text().toStdString();
        EXPECT_EQ(box.detailedText().count('\n'), 1000);
      } else {
        EXPECT_EQ(box.text(), QString::fromStdString(c.text));
        EXPECT_TRUE(box.detailedText().isEmpty());
      }
    };
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      look(*box);
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_FALSE(box->isVisible()) << "Return did not close the box";
      if (box->isVisible()) box->done(0);
    });
    ShowWarningBox(c.text);
    EXPECT_TRUE(seen);
  }
}

}  // namespace zvt_ui_Widgets_test
