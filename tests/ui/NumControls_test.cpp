// The number edits, labels and in-place editors bound to a model.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "ui/ModCtrls.h"

namespace zvt_ui_NumControls_test {

using namespace zv;

namespace {
// Drives number edits, labels and in-place editors with synthetic key, mouse and focus events,
// then checks the model and the other controls bound to it. Each test starts from a shown host and
// a model at 20 in the range 0 to 100; the controls are children of host and are tied to the model
// with SetAssociate, so a change made in one shows in the rest. In-place editing runs through an
// editor the labels share, reached by SharedNumberEditor or SharedTextEditor rather than through
// the label. The model is destroyed before host, and its destructor unbinds the controls still
// living there.
struct NumControls : zvtest::QtFixture {
  QWidget host;
  TNumMngr model;
  void SetUp() override {
    zvtest::qtApp();
    host.resize(300, 100);
    model.SetValues(20, 0, 100);
    host.show();
  }
};
}  // namespace

TEST_F(NumControls, TypingUpdatesOthersLiveAndLeavingNormalises) {
  auto* edit = new TNumEdit(&host);
  auto* label = new TNumLabel(&host);
  auto* other = new QLineEdit(&host);
  edit->SetAssociate(&model);
  label->SetAssociate(&model);
  edit->setFocus();
  edit->selectAll();
  // Each key commits at once: 2, 25, then 250, which the model clamps to 100. The label follows,
  // but the edit being typed in keeps its own text, or the user could not finish a number.
  QTest::keyClicks(edit, QStringLiteral("250"));
  EXPECT_EQ(edit->text(), QStringLiteral("250"));
  EXPECT_EQ(label->text(), QStringLiteral("100"));
  EXPECT_EQ(model.Value(), 100);
  other->setFocus();
  // Sent by hand because setFocus delivers no focus event while the window is inactive. Losing the
  // focus is what replaces the typed 250 with the clamped 100.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), QStringLiteral("100"));
}

TEST_F(NumControls, KeyFilterWheelAndCut) {
  auto* edit = new TNumEdit(&host);
  edit->SetAssociate(&model);
  edit->setFocus();
  edit->clear();
  // The minus is refused because this range starts at 0; with a negative minimum it may be typed.
  QTest::keyClicks(edit, QStringLiteral("1a.2.-5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1.25"));  // letters, a second point and a minus refused
  model.SetValue(20);
  // Shift+Up moves by ten times this amount, 20 + 2 * 10 = 40, while a wheel turn adds it once, 40
  // + 2 = 42.
  model.Amount = 2;
  QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(model.Value(), 40);
  // An angle delta of 120 is one notch of an ordinary wheel.
  QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &wheel);
  EXPECT_EQ(model.Value(), 42);  // one step per turn
  // The model holds 42 here, so the 7 after the cut can come only from the default value.
  model.SetValueDefault(7);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(model.Value(), 7);
}

TEST_F(NumControls, EscapeInALabelEditorRestoresTheValue) {
  auto* label = new TNumLabelEdit(&host);
  auto* mirror = new TNumLabel(&host);
  label->setGeometry(10, 10, 40, 16);
  label->SetAssociate(&model);
  mirror->SetAssociate(&model);
  label->show();
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(label->IsEditing());
  TCaptureNumEdit& ed = SharedNumberEditor();
  // Selecting everything makes the typed digits replace the old text instead of joining it.
  ed.selectAll();
  QTest::keyClicks(&ed, QStringLiteral("80"));
  EXPECT_EQ(mirror->text(), QStringLiteral("80"));  // live
  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(label->IsEditing());
  // Typing had already put 80 into the model, so Escape has to write the starting value back; the
  // mirror returns to 20 through that same model.
  EXPECT_EQ(model.Value(), 20);
  EXPECT_EQ(mirror->text(), QStringLiteral("20"));
}

TEST_F(NumControls, TabWalksToTheNextLabel) {
  // A local model is destroyed before host and so before the label bound to it, which relies on
  // the model unbinding its controls.
  TNumMngr second;
  second.SetValues(5, 0, 10);
  auto* a = new TNumLabelEdit(&host);
  auto* b = new TNumLabelEdit(&host);
  a->setGeometry(10, 10, 40, 16);
  b->setGeometry(60, 10, 40, 16);
  a->SetAssociate(&model);
  b->SetAssociate(&second);
  a->show();
  b->show();
  // The Tab order is set by hand, one pointer for each direction; this test walks only forward.
  a->TabNext = b;
  b->TabPrev = a;
  int bEntered = 0;
  b->OnEditEnter = [&](TNumLabelEdit*) { ++bEntered; };
  ASSERT_TRUE(a->BeginEdit());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.selectAll();
  QTest::keyClicks(&ed, QStringLiteral("33"));
  QTest::keyClick(&ed, Qt::Key_Tab);
  EXPECT_EQ(model.Value(), 33);
  EXPECT_EQ(bEntered, 1);
  // The same editor object moves on: Tab leaves 33 in the first model, enters the next label once
  // and binds the editor to that label's model.
  EXPECT_EQ(ed.Associate(), &second);
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_FALSE(b->IsEditing());
}

TEST_F(NumControls, ReadOnlyLabelDoesNotEdit) {
  auto* label = new TNumLabelEdit(&host);
  label->SetAssociate(&model);
  label->show();
  label->SetReadOnly(true);
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(label->IsEditing());
  // Without a model there is no value to edit, so BeginEdit reports failure instead of opening the
  // editor.
  auto* unbound = new TNumLabelEdit(&host);
  EXPECT_FALSE(unbound->BeginEdit());
}

TEST_F(NumControls, OnlyCtrlAndAltShortcutsAreHeldBackWhileALabelIsEdited) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool firesWhileEditing;
  };
  auto* label = new TNumLabelEdit(&host);
  label->SetAssociate(&model);
  label->show();
  host.activateWindow();
  // Qt matches shortcuts only while a window of the application is active, so the key clicks below
  // depend on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  for (Case c : {Case{Qt::Key_S, Qt::ControlModifier, false},
                 {Qt::Key_S, Qt::AltModifier, false},
                 {Qt::Key_F5, Qt::NoModifier, true}}) {
    int fired = 0;
    auto* action = new QAction(&host);
    action->setShortcut(QKeySequence(c.mods | c.key));
    action->setShortcutContext(Qt::ApplicationShortcut);
    host.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    QTest::keyClick(&host, c.key, c.mods);
    ASSERT_EQ(fired, 1) << c.key;  // the shortcut works outside editing
    ASSERT_TRUE(label->BeginEdit());
    QTest::keyClick(&SharedNumberEditor(), c.key, c.mods);
    // The count is already 1 from the press outside editing. F5 brings it to 2, while Ctrl+S and
    // Alt+S leave it at 1.
    EXPECT_EQ(fired, c.firesWhileEditing ? 2 : 1) << c.key << " " << c.mods;
    EXPECT_TRUE(label->IsEditing());
    QTest::keyClick(&SharedNumberEditor(), Qt::Key_Return);
    EXPECT_FALSE(label->IsEditing());
    // The connected lambda refers to this round's fired, so the action must go before that
    // variable does.
    delete action;
  }
}

TEST_F(NumControls, AModalBoxRaisedWhileEditingGetsItsOwnKeys) {
  auto* label = new TNumLabelEdit(&host);
  label->SetAssociate(&model);
  label->show();
  ASSERT_TRUE(label->BeginEdit());
  {
    QDialog box(&host);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // The editor is still open underneath, and Return is the key that would end its editing. Here
    // it belongs to the box, as does the click after it.
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(label->IsEditing());  // the editing goes on once the box is closed
  }
  QTest::keyClick(&SharedNumberEditor(), Qt::Key_Return);
  EXPECT_FALSE(label->IsEditing());
}

TEST_F(NumControls, CutResetsAndPasteCommitsWhateverTheRoute) {
  // The same two operations are run by shortcut, by direct call and by menu, since a reset or
  // commit tied to key handling alone would miss the last two.
  enum Route { Keys, Slot, ContextMenu };
  auto* edit = new TNumEdit(&host);
  edit->SetAssociate(&model);
  model.SetValueDefault(7);
  edit->show();
  edit->setFocus();
  // The edit's own context menu, as a right click opens it; the action of the given
  // (translated) text is triggered.
  auto fromMenu = [&](const char* text) {
    // QLineEdit opens its menu without blocking, so sendEvent returns with the menu up and it can
    // be found as the active pop-up.
    QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &ev);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* found = nullptr;
    // Only the start of the text is compared because Qt may append the shortcut after the caption.
    // The caption is translated in the context of QLineEdit, where the menu takes it from.
    for (QAction* a : menu->actions())
      if (!a->text().isEmpty() && a->text().startsWith(QLineEdit::tr(text))) found = a;
    // An ASSERT inside a lambda leaves only the lambda; the test goes on and the value checks
    // after the switch report the failure too.
    ASSERT_NE(found, nullptr) << text;
    found->trigger();
    menu->close();
  };
  for (Route r : {Keys, Slot, ContextMenu}) {
    // Each route starts at 20, which is neither the default 7 nor the clamped 100, so a route that
    // does nothing is noticed.
    model.SetValue(20);
    edit->selectAll();
    switch (r) {
      case Keys:
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        break;
      case Slot:
        edit->cut();
        break;
      case ContextMenu:
        fromMenu("Cu&t");
        break;
    }
    EXPECT_EQ(model.Value(), 7) << r;
    EXPECT_EQ(edit->text(), QStringLiteral("7")) << r;
    // Pasted text is not key-filtered: the commit reads it as 250, clamps it and
    // rewrites the edit.
    QApplication::clipboard()->setText(QStringLiteral("2x50"));
    model.SetValue(20);
    edit->selectAll();
    switch (r) {
      case Keys:
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
      case Slot:
        edit->paste();
        break;
      case ContextMenu:
        fromMenu("&Paste");
        break;
    }
    EXPECT_EQ(model.Value(), 100) << r;
    EXPECT_EQ(edit->text(), QStringLiteral("100")) << r;
  }
}

TEST_F(NumControls, ANumberThatCannotBeConvertedIsShownToTheUser) {
  std::vector<std::string> told;
  // Takes the place of the default routine, ErrorMessageBox, so the message is collected instead
  // of shown.
  model.OnNumberError = [&](const std::string& text) { told.push_back(text); };
  model.SetValues(20, -10, 100);  // a minus may be typed
  auto* edit = new TNumEdit(&host);
  auto* label = new TNumLabel(&host);
  edit->SetAssociate(&model);
  label->SetAssociate(&model);
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("-."));
  // One message for two keys: a lone minus parses as no number yet and is passed over, and only
  // "-." counts as an error.
  EXPECT_EQ(told, std::vector<std::string>{"NumberConvertError: '-.' is not a valid number"});
  EXPECT_EQ(edit->text(), QStringLiteral("-."));  // the text stays as typed
  EXPECT_EQ(model.Value(), 20);
  EXPECT_EQ(label->text(), QStringLiteral("20"));
}

TEST_F(NumControls, TextLabelEditsItsCaption) {
  auto* label = new TLabelEdit(&host);
  label->setText(QStringLiteral("Layer 1"));
  label->setGeometry(10, 40, 80, 18);
  label->show();
  int changes = 0;
  label->OnChange = [&](TLabelEdit*) { ++changes; };
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(label->IsEditing());
  SharedTextEditor().selectAll();
  QTest::keyClicks(&SharedTextEditor(), QStringLiteral("Sky"));
  QTest::keyClick(&SharedTextEditor(), Qt::Key_Escape);  // cancelled: unchanged
  EXPECT_EQ(label->text(), QStringLiteral("Layer 1"));
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  SharedTextEditor().selectAll();
  QTest::keyClicks(&SharedTextEditor(), QStringLiteral("Sky"));
  QTest::keyClick(&SharedTextEditor(), Qt::Key_Return);
  EXPECT_EQ(label->text(), QStringLiteral("Sky"));
  // The cancelled edit is not counted; the single change is the one accepted with Return.
  EXPECT_EQ(changes, 1);
}

TEST_F(NumControls, ModelAndLabelsGoingAwayLeaveNothingDangling) {
  // On the heap so that it can be deleted while the three labels bound to it are still alive.
  auto* model2 = new TNumMngr;
  model2->SetValues(9, 0, 10);
  TNumLabel* labels[3];
  for (auto*& l : labels) {
    l = new TNumLabel(&host);
    l->SetAssociate(model2);
    EXPECT_EQ(l->text(), QStringLiteral("9"));
  }
  delete model2;
  for (auto* l : labels) {
    EXPECT_EQ(l->Associate(), nullptr);
    // An unbound label falls back to 0 instead of keeping the last value, 9.
    EXPECT_EQ(l->text(), QStringLiteral("0"));
  }
  // A label destroyed while edited, and then its whole window: the shared editor
  // comes back fresh for the next label.
  {
    QWidget window;
    window.show();
    auto* label = new TNumLabelEdit(&window);
    label->SetAssociate(&model);
    label->show();
    ASSERT_TRUE(label->BeginEdit());
    delete label;
    EXPECT_FALSE(SharedNumberEditor().isVisible());
    auto* second = new TNumLabelEdit(&window);
    second->SetAssociate(&model);
    second->show();
    // The editing is still open when the block ends, so the window is destroyed with the editor in
    // use.
    ASSERT_TRUE(second->BeginEdit());
  }
  auto* third = new TNumLabelEdit(&host);
  third->SetAssociate(&model);
  third->show();
  ASSERT_TRUE(third->BeginEdit());
  // The editor is asked for again rather than kept as a reference across the block, since the one
  // used in the destroyed window may be gone.
  QTest::keyClick(&SharedNumberEditor(), Qt::Key_Return);
  EXPECT_FALSE(third->IsEditing());
}

}  // namespace zvt_ui_NumControls_test
