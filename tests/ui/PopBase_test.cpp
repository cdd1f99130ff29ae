// The pop-up panel's closing rules and placement, and the progress dialog.
#include "ui/PopBase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <vector>

#include "QtTestApp.h"

namespace zvt_ui_PopBase_test {

using namespace zv;

namespace {
// Checks when a pop-up panel closes and with which result, where it is placed, and how the
// progress and base dialogs behave. The pop-up tests send keys to a control of the host window,
// not to the pop-up, which has to notice them from there; result 2 stands for Escape and 1 for the
// other ways of closing tried here. Time comes from g_now, which only the tests advance. Placement
// is tested on plain rectangles, without a window.
uint32_t g_now = 0;
uint32_t fakeClock() {
  return g_now;
}

// A control of the window that remembers the keys it was given.
struct KeySink : QWidget {
  using QWidget::QWidget;
  std::vector<int> keys;
  // The base handler is not called: it would ignore the key, which would then travel on to the
  // parent widget.
  void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

struct PopupTest : zvtest::QtFixture {
  QWidget host;
  // Owned by host, which must therefore be declared before it.
  KeySink* sink = new KeySink(&host);
  TPopupBaseForm popup;
  int closes = 0;
  void SetUp() override {
    zvtest::qtApp();
    TPopupBaseForm::Clock = fakeClock;
    g_now = 5000;
    host.setGeometry(0, 0, 400, 300);
    sink->setGeometry(10, 10, 50, 20);
    host.show();
    popup.resize(100, 50);
    popup.OnPopupClose = [this](TPopupBaseForm*) { ++closes; };
  }
  // Closes a pop-up left open while the fixture is still whole, since the close handler writes to
  // closes, a member destroyed before popup.
  void TearDown() override { popup.CloseWithResult(1); }
};
}  // namespace

TEST_F(PopupTest, KeysCloseWithTheirResults) {
  struct Case {
    Qt::Key key;
    int result;
  };
  for (Case c : {Case{Qt::Key_Escape, 2}, {Qt::Key_Return, 1}, {Qt::Key_Space, 1}, {Qt::Key_Tab, 1}}) {
    popup.ShowPopUp(50, 50, nullptr);
    ASSERT_TRUE(popup.Down());
    // Emptied each round so that the check below sees exactly the one key of this round.
    sink->keys.clear();
    QTest::keyClick(sink, c.key);
    EXPECT_FALSE(popup.Down()) << c.key;
    EXPECT_EQ(popup.PopupResult(), c.result) << c.key;
    // Closing does not swallow the key: Enter may still press a default button.
    EXPECT_EQ(sink->keys, std::vector<int>{c.key}) << c.key;
  }
  EXPECT_EQ(closes, 4);
}

TEST_F(PopupTest, NoShortcutFiresWhileShown) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    Qt::ShortcutContext context;
    int result;  // how the pop-up closes; 0: it stays open
  };
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  for (Case c : {Case{Qt::Key_S, Qt::ControlModifier, Qt::WindowShortcut, 0},
                 {Qt::Key_F5, Qt::NoModifier, Qt::ApplicationShortcut, 0},
                 // A closing key bound to a shortcut never arrives as a key press; it
                 // still closes the pop-up.
                 {Qt::Key_Escape, Qt::NoModifier, Qt::WindowShortcut, 2}}) {
    auto* action = new QAction(&host);
    action->setShortcut(QKeySequence(c.mods | c.key));
    action->setShortcutContext(c.context);
    host.addAction(action);
    int fired = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    QTest::keyClick(sink, c.key, c.mods);
    ASSERT_EQ(fired, 1) << c.key;  // the shortcut works while no pop-up is shown
    popup.ShowPopUp(50, 50, nullptr);
    QTest::keyClick(sink, c.key, c.mods);
    EXPECT_EQ(fired, 1) << c.key;
    // Ctrl+S and F5 are held back and leave the pop-up open; Escape is held back as a shortcut
    // too, yet closes it with result 2.
    EXPECT_EQ(popup.Down(), c.result == 0) << c.key;
    if (c.result) {
      EXPECT_EQ(popup.PopupResult(), c.result) << c.key;
    }
    // Needed after the rounds that leave the pop-up open, because ShowPopUp does nothing while it
    // is already down.
    popup.CloseWithResult(1);
    delete action;
  }
}

TEST_F(PopupTest, AModalDialogAboveKeepsItsShortcutsAndKeys) {
  popup.ShowPopUp(50, 50, nullptr);
  QDialog dialog(&host);
  dialog.setWindowModality(Qt::ApplicationModal);
  // This sink also keeps Escape from reaching the dialog, which would otherwise close on it.
  KeySink* field = new KeySink(&dialog);
  int fired = 0;
  auto* action = new QAction(&dialog);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  action->setShortcutContext(Qt::ApplicationShortcut);
  dialog.addAction(action);
  QObject::connect(action, &QAction::triggered, [&] { ++fired; });
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // The same kind of shortcut is blocked when it belongs to the window under the pop-up; in a
  // modal dialog above, it fires.
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
  QTest::keyClick(field, Qt::Key_Escape);  // the dialog's key: the pop-up stays
  EXPECT_TRUE(popup.Down());
}

TEST_F(PopupTest, PressOutsideClosesAndShowingTwiceDoesNothing) {
  popup.ShowPopUp(50, 50, nullptr);
  popup.ShowPopUp(200, 200, nullptr);  // already down: stays where it is
  EXPECT_EQ(popup.pos(), QPoint(50, 50));
  QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(390, 290));
  EXPECT_FALSE(popup.Down());
  // A press outside counts as accepting, with the same result as Enter, not as a cancel.
  EXPECT_EQ(popup.PopupResult(), 1);
  EXPECT_EQ(closes, 1);
}

TEST_F(PopupTest, DragCloseWaitsForTheCloseTime) {
  popup.DragClose = true;
  popup.ShowPopUp(50, 50, nullptr);
  g_now += 300;  // an early release: the click that opened it
  QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(popup.Down());
  popup.CloseWithResult(1);
  popup.DragClose = true;
  popup.ShowPopUp(50, 50, nullptr);
  // The second showing is at 5300 and the release at 6800, well past the close time; the first
  // release came only 300 after its showing.
  g_now += 1500;
  QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(popup.Down());
  EXPECT_EQ(popup.PopupResult(), 1);
}

TEST(PopupPlacement, FitsTheMonitorAndAvoidsItsButton) {
  const QRect monitor(0, 0, 1000, 800);
  // The right edge would be at 1050 on a monitor 1000 wide, so the rectangle moves left by 50 and
  // keeps its size.
  EXPECT_EQ(FitRectToMonitor(QRect(950, 10, 100, 50), monitor), QRect(900, 10, 100, 50));
  // Below the button when there is room, above it when not.
  const QRect button(400, 300, 60, 20);
  // The button covers rows 300 to 319, so 320 is the first free row below it.
  EXPECT_EQ(PlaceRectBesideRect(QRect(400, 310, 100, 50), button, monitor).top(), 320);
  const QRect low(400, 770, 60, 20);
  // Below this button the panel would need rows 790 to 839 of a monitor that ends at 799, so it
  // goes above. QRect::bottom() is the last row inside, hence 769 just over the button's top at
  // 770.
  EXPECT_EQ(PlaceRectBesideRect(QRect(400, 780, 100, 50), low, monitor).bottom(), 769);
}

TEST(ProgressDialog, PercentagesAndTheEngineInterface) {
  zvtest::qtApp();
  // The percentage is cut off, not rounded: 199 of 200 is 99.5 and shows 99, so 100 appears only
  // when the work is done. A total of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(ProgressPercent(199, 200), 99);
  EXPECT_EQ(ProgressPercent(200, 200), 100);
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  TProgressDlg* dlg =
      ShowProgressDlg(nullptr, 200, QStringLiteral("Saving"), QStringLiteral("layer 1"), false);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), ProductCaption());
  EXPECT_EQ(dlg->Label1->text(), QStringLiteral("Saving"));
  IEventProgress& engine = *dlg;  // what the event files call
  engine.reset(200u, 0u);
  engine.incStep(199u);
  EXPECT_EQ(dlg->Label3->text(), QStringLiteral("99%"));
  engine.incStep(1u);
  EXPECT_EQ(dlg->getPercent(), 100);
  engine.setMsg2("layer 2");
  EXPECT_EQ(dlg->Label2->text(), QStringLiteral("layer 2"));
  // A total of 0 is raised to 1, so the single step that follows reaches 100.
  EXPECT_EQ(dlg->reset(0, 0), 0);  // one step at least
  EXPECT_EQ(dlg->incStep(1), 100);
  // No parent was given, so the dialog has to be deleted here.
  delete dlg;
}

TEST(DialogBase, OkOnlyClosesWithOkOnEscape) {
  zvtest::qtApp();
  TDialogBaseForm dlg;
  EXPECT_EQ(dlg.DialogMode(), dmOKCancel);
  dlg.SetDialogMode(dmOK);
  // isHidden() tells that the button itself was hidden; isVisible() would be false for every child
  // before the dialog is shown.
  EXPECT_TRUE(dlg.ButtonCancel->isHidden());
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  // QDialog rejects on Escape by default; with only OK on offer, Escape has to accept.
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace zvt_ui_PopBase_test
