// The number edits, labels and in-place editors bound to a model.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "QtTestApp.h"
#include "ui/ModCtrls.h"

using namespace zv;

namespace {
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
  QTest::keyClicks(edit, QStringLiteral("250"));
  EXPECT_EQ(edit->text(), QStringLiteral("250"));
  EXPECT_EQ(label->text(), QStringLiteral("100"));
  EXPECT_EQ(model.Value(), 100);
  other->setFocus();
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), QStringLiteral("100"));
}

TEST_F(NumControls, KeyFilterWheelAndCut) {
  auto* edit = new TNumEdit(&host);
  edit->SetAssociate(&model);
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("1a.2.-5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1.25"));  // letters, a second point and a minus refused
  model.SetValue(20);
  model.Amount = 2;
  QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(model.Value(), 40);
  QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &wheel);
  EXPECT_EQ(model.Value(), 42);  // one step per turn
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
  ed.selectAll();
  QTest::keyClicks(&ed, QStringLiteral("80"));
  EXPECT_EQ(mirror->text(), QStringLiteral("80"));  // live
  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(label->IsEditing());
  EXPECT_EQ(model.Value(), 20);
  EXPECT_EQ(mirror->text(), QStringLiteral("20"));
}

TEST_F(NumControls, TabWalksToTheNextLabel) {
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
  auto* unbound = new TNumLabelEdit(&host);
  EXPECT_FALSE(unbound->BeginEdit());
}

TEST_F(NumControls, ShortcutsDoNotFireWhileALabelIsEdited) {
  auto* label = new TNumLabelEdit(&host);
  label->SetAssociate(&model);
  label->show();
  int fired = 0;
  auto* save = new QAction(&host);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save->setShortcutContext(Qt::ApplicationShortcut);
  host.addAction(save);
  QObject::connect(save, &QAction::triggered, [&] { ++fired; });
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  QTest::keyClick(&host, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(fired, 1);  // the shortcut works outside editing
  ASSERT_TRUE(label->BeginEdit());
  QTest::keyClick(&SharedNumberEditor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
  QTest::keyClick(&SharedNumberEditor(), Qt::Key_Return);
  EXPECT_FALSE(label->IsEditing());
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
  EXPECT_EQ(changes, 1);
}

TEST_F(NumControls, ModelAndLabelsGoingAwayLeaveNothingDangling) {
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
    ASSERT_TRUE(second->BeginEdit());
  }
  auto* third = new TNumLabelEdit(&host);
  third->SetAssociate(&model);
  third->show();
  ASSERT_TRUE(third->BeginEdit());
  QTest::keyClick(&SharedNumberEditor(), Qt::Key_Return);
  EXPECT_FALSE(third->IsEditing());
}
