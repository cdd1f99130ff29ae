// The gradient and tone editors of the whole program driven as a painter drives them:
// clicks and drags on the stop bar, typed numbers, the radio buttons and Apply and
// Close, the answer read from the tool window's sets and from the painted pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/MainForm.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "files/GradientSet.h"
#include "files/ToneSet.h"
#include "panels/colour/DlgGrad.h"
#include "panels/colour/DlgTone.h"
#include "app/dialogs/LayerDialogs.h"
#include "brush/Pattern.h"
#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"
#include "panels/colour/GradientListView.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/FrameOptTools.h"
#include "toolwindow/options/OptionFrames.h"
#include "ui/ModCtrls.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_PresetEditorsDriven_test {

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "PresetEditorsDriven_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct PresetEditing : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;

  void SetUp() override {
    app();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    form = std::make_unique<TMainForm>(profile, &store);
    form->warn = form->error = form->inform = [](const std::string&) {};
    form->resize(1000, 700);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    ASSERT_NE(form->toolForm(), nullptr);
    ASSERT_NE(form->AC(), nullptr);
    settle();
  }
  void TearDown() override {
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    // The edited sets are not to be saved: closing would ask.
    tool().Presets().GradMngr().setModified(false);
    tool().Presets().ToneMngr().setModified(false);
    form->close();
    form.reset();
    QApplication::processEvents();
  }
  TToolForm& tool() { return *form->toolForm(); }
  TDrawWindow& win() { return *form->AC(); }
  TPaper& paper() { return *win().Paper(); }
  void choose(TToolDetail d) {
    tool().ChangeToolMode(d);
    settle();
  }
  QPoint at(float x, float y) {
    const TPoint v = win().View().PaperPos2ViewPosI(TPointF{x + 0.5f, y + 0.5f}, 0);
    return {v.x, v.y};
  }
  void drag(QPoint a, QPoint b) {
    QTest::mousePress(&win(), Qt::LeftButton, Qt::NoModifier, a);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&win(), a + (b - a) * i / 4);
    QTest::mouseRelease(&win(), Qt::LeftButton, Qt::NoModifier, b);
    settle();
  }
  uint32_t pixel(int layer, int x, int y) {
    float lx = float(x), ly = float(y);
    paper().PaperPosToLayerPos(layer, lx, ly);
    return paper().getLayerData(layer)->imageTC->getColor2(int(lx), int(ly));
  }
};

// Types a number into an editor's field and leaves it with Tab (Enter would press the
// dialog's default button, Apply).
void typeNumber(QLineEdit* e, const QString& text) {
  QTest::mouseClick(e, Qt::LeftButton);
  e->selectAll();
  QTest::keyClicks(e, text);
  QTest::keyClick(e, Qt::Key_Tab);
}

// The point of the bar over a position of the gradient (beside the handles' row ends).
QPoint barPoint(const TGradientEdit& bar, float p) {
  return {7 + int(float(bar.InnerWidth() - 2) * p + 0.5f), bar.height() / 2};
}

// Runs body on the editor of type F once it is shown modally, then closes it.
template <class F>
void whileShown(std::function<void(F&)> body, bool& ran) {
  QTimer::singleShot(0, [body, &ran] {
    auto* f = qobject_cast<F*>(QApplication::activeModalWidget());
    if (!f) return;
    body(*f);
    ran = true;
    if (f->isVisible()) QTest::mouseClick(f->ButtonCancel, Qt::LeftButton);  // Close
    if (f->isVisible()) f->done(QDialog::Rejected);  // a failed step must not leave the test waiting
  });
}

// A click (or a double click) on item i of a list.
void clickItem(TzVListView& l, int i, bool twice = false) {
  const TRect r = l.GetItemRect(i), in = l.InnerRect();
  const QPoint at(in.Left + (r.Left + r.Right) / 2, in.Top + (r.Top + r.Bottom) / 2);
  if (twice)
    QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, at);
  else
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, at);
}

// Types into an option frame's number as a painter does: a click opens the shared
// editor, the text replaces what it shows and Enter ends it.
void typeIntoFrame(TNumLabelEdit* label, const QString& text) {
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ASSERT_TRUE(ed.isVisible());
  ed.selectAll();
  QTest::keyClicks(&ed, text);
  QTest::keyClick(&ed, Qt::Key_Return);
  settle();
}

}  // namespace

// A repeat typed with "Keep own settings" off belongs to every gradient without
// settings of its own, wherever it is typed: in the gradient frame, choosing the
// gradient again shows it and the next gradient paints with it; in the Gradients
// dialog (opened from the strip's pop-up), the frame shows it once the dialog closes.
TEST_F(PresetEditing, ACommonRepeatStaysWithTheSetAfterTheGradientIsChosenAgain) {
  QTest::keyClick(&win(), Qt::Key_K);
  QTest::keyClick(&win(), Qt::Key_K);
  settle();
  ASSERT_EQ(tool().ToolMode(), tdGradient);
  TFrameOptGradation& frame = *tool().OptionFrames().FFrameOptGradation;
  TGradientListView& strip = *frame.FDrpGrad;
  const CGradMngr& set = tool().Presets().GradMngr();
  ASSERT_FALSE(frame.chkRemind->isChecked());
  const auto common = [&](int n) {
    for (int i = 0; i < set.count(); ++i)
      if (!set.getGrad(i)->attr.enbAttr) { EXPECT_EQ(set.getGrad(i)->attr.gradRepCnt, n) << "gradient " << i; }
  };
  const auto toolRepeat = [&] {
    SGradAttr a{};
    EXPECT_TRUE(tool().currentGradAttr(a));
    return a.gradRepCnt;
  };

  typeIntoFrame(frame.NumRepeat.edt, "3");
  clickItem(strip, strip.SelectIndex());
  settle();
  EXPECT_EQ(frame.NumRepeat.num.Value(), 3.0f);
  EXPECT_EQ(toolRepeat(), 3);
  common(3);
  // A black-to-white ramp painted three times over 30 pixels: a third of the way into
  // the second ramp looks like a third of the way into the first.
  ASSERT_TRUE(paper().eventLayerAddFast(paper().FlowImage(), LM_STD, true));
  const int layer = paper().ActiveLayer();
  drag(at(10, 50), at(40, 50));
  const auto red = [&](int x) { return int(pixel(layer, x, 60) >> 16 & 0xFF); };
  EXPECT_NEAR(red(20), red(50), 12);
  EXPECT_GT(std::abs(red(50) - red(39)), 60);

  // The same from the Gradients dialog: typed there, shown in another gradient of the
  // dialog, and in the frame once the gradient is chosen again after Close.
  const int other = (strip.SelectIndex() + 1) % set.count();
  bool ran = false;
  whileShown<TFormGradEditor>(
      [&](TFormGradEditor& f) {
        ASSERT_FALSE(f.ChkUnique->isChecked());
        typeNumber(f.EdtRepeat, "5");
        clickItem(*f.FList, other);
        EXPECT_EQ(f.FList->SelectIndex(), other);
        EXPECT_EQ(f.NumRepeat.Value(), 5.0f) << "another gradient of the set";
      },
      ran);
  const int chosen = strip.SelectIndex();
  ShowSetEditor<TFormGradEditor>(tool().Presets().GradMngr());
  ASSERT_TRUE(ran);
  settle();
  clickItem(strip, chosen);
  settle();
  EXPECT_EQ(frame.NumRepeat.num.Value(), 5.0f);
  EXPECT_EQ(toolRepeat(), 5);
  common(5);
}

// Stops added, moved, made the foreground's and half opaque with the mouse and keys
// reach the set on Apply and the pixels of the gradient tool; an edit closed without
// Apply leaves the set as it was.
TEST_F(PresetEditing, TheGradientEditorsStopsReachTheSetAndTheGradientTool) {
  ASSERT_TRUE(paper().eventLayerAddFast(paper().FlowImage(), LM_STD, true));
  const int layer = paper().ActiveLayer();
  choose(tdGradient);
  tool().setForegroundColor(0xFF0000FFu);
  settle();
  CGradMngr& set = tool().Presets().GradMngr();
  const int cur = set.getCurIndex();
  ASSERT_TRUE(set.isValidIndex(cur));
  // Fetched afresh each time: Apply may give the set a new gradient object.
  const auto stops = [&]() -> const CColorSlotGroup& { return *set.getGrad(cur)->getColorSlotGroup(); };
  ASSERT_EQ(stops().EnbNum(), 2);

  bool ran = false;
  whileShown<TFormGradEditor>(
      [&](TFormGradEditor& f) {
        TGradientEdit& bar = *f.FGradEdit;
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        // A click beside the handles adds a stop there and selects it; a drag moves it.
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.5f));
        ASSERT_EQ(bar.Count(), 3);
        EXPECT_EQ(bar.SelectIndex(), 1);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.5f));
        QTest::mouseMove(&bar, barPoint(bar, 0.4f));
        QTest::mouseMove(&bar, barPoint(bar, 0.25f));
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.25f));
        EXPECT_NEAR(f.NumPosition.Value(), 25.0, 0.5);
        typeNumber(f.EdtLOpaque, "50");
        float op = 0;
        bar.GetOpaque(op, 1);
        EXPECT_FLOAT_EQ(op, 0.5f);
        EXPECT_FLOAT_EQ(f.FTrkLOpaque->Position(), 0.5f);
        // The first stop takes the foreground colour.
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar.HandleX(0) + 7, bar.height() / 2));
        ASSERT_EQ(bar.SelectIndex(), 0);
        EXPECT_FALSE(f.EdtPosition->isEnabled());  // an end stop keeps its place
        QTest::mouseClick(f.RadLFore, Qt::LeftButton);
        EXPECT_FALSE(f.FColorCellL->isEnabled());
        ASSERT_TRUE(f.ButtonOK->isEnabled());
        EXPECT_EQ(stops().EnbNum(), 2) << "the preset waits for Apply";
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        EXPECT_EQ(stops().EnbNum(), 3);

        // A stop dropped off the bar goes; with Close and no Apply the set keeps its three.
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.75f));
        ASSERT_EQ(bar.Count(), 4);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.75f));
        QTest::mouseMove(&bar, barPoint(bar, 0.75f) + QPoint(0, 60));
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.75f) + QPoint(0, 60));
        EXPECT_EQ(bar.Count(), 3);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, barPoint(bar, 0.6f));
        ASSERT_EQ(bar.Count(), 4);
        EXPECT_TRUE(f.ButtonOK->isEnabled());
      },
      ran);
  ShowSetEditor<TFormGradEditor>(set);
  ASSERT_TRUE(ran);
  ASSERT_EQ(stops().EnbNum(), 3) << "Close keeps the set as applied";
  const sCRSlot* first = stops().getSlot(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->col >> 24, 0u) << "a foreground stop";
  const sCRSlot* mid = stops().getSlot(stops().findNext(0));
  ASSERT_NE(mid, nullptr);
  EXPECT_NEAR(double(mid->left) / 65536, 0.25, 0.01);
  EXPECT_NEAR(double(mid->opaque), 128.0, 1.0);

  // The gradient tool paints it: the foreground at the start, half opaque a quarter on.
  set.setCurGrad(cur);
  settle();
  drag(at(10, 40), at(110, 40));
  const uint32_t start = pixel(layer, 10, 40);
  EXPECT_EQ(start >> 24, 255u);
  EXPECT_EQ(start & 0xFFFFFFu, 0x0000FFu);
  EXPECT_NEAR(double(pixel(layer, 35, 40) >> 24), 128.0, 8.0);
}

// Typed numbers, the dot type and Apply reach the tone set; the name follows the
// attributes while it is automatic, and Close without Apply changes nothing.
TEST_F(PresetEditing, TheToneEditorsFieldsReachTheToneSet) {
  CToneMngr& set = tool().Presets().ToneMngr();
  ASSERT_GT(set.count(), 0);
  const int cur = set.getCurIndex();
  const int count = set.count();
  bool ran = false;
  whileShown<TFormToneEditor>(
      [&](TFormToneEditor& f) {
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        // A bitmap tone becomes a generated one, named automatically.
        if (!f.IsPat8Tone()) {
          ASSERT_TRUE(f.BtnShapeRemove->isEnabled());
          QTest::mouseClick(f.BtnShapeRemove, Qt::LeftButton);
          ASSERT_TRUE(f.IsPat8Tone());
          EXPECT_TRUE(f.CmbType->isEnabled());
        }
        if (!f.ChkAutoName->isChecked()) QTest::mouseClick(f.ChkAutoName, Qt::LeftButton);
        ASSERT_TRUE(f.ChkAutoName->isChecked());
        f.CmbType->setFocus();
        f.CmbType->setCurrentIndex(0);
        for (int i = 0; i < tptLine; ++i) QTest::keyClick(f.CmbType, Qt::Key_Down);
        ASSERT_EQ(f.CmbType->currentIndex(), int(tptLine));
        typeNumber(f.EdtLineWidth, "8");
        typeNumber(f.EdtDegree, "45");
        typeNumber(f.EdtDensity, "10");
        typeNumber(f.EdtBlur, "10");
        EXPECT_EQ(f.EdtName->text(), QString::fromUtf8(GetTonePatTypeName(tptLine)) + " 8px 45° 10, 10%");
        EXPECT_FLOAT_EQ(f.FTrkDegree->Position(), 0.5f);
        // A typed name ends the automatic naming.
        f.EdtName->setFocus();
        QTest::keyClick(f.EdtName, Qt::Key_End);
        QTest::keyClicks(f.EdtName, "!");
        EXPECT_FALSE(f.ChkAutoName->isChecked());
        ASSERT_TRUE(f.ButtonOK->isEnabled());
        QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        EXPECT_FALSE(f.ButtonOK->isEnabled());
        // An edit left unapplied.
        typeNumber(f.EdtDensity, "70");
      },
      ran);
  ShowToneEditor(set);
  ASSERT_TRUE(ran);
  EXPECT_EQ(set.count(), count);
  EXPECT_EQ(set.getCurIndex(), cur);
  const auto* t = dynamic_cast<const CPat8Tone*>(set.getPattern(cur));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tone().pattern, int(tptLine));
  EXPECT_FLOAT_EQ(t->tone().dpi / t->tone().line, 8.0f);
  EXPECT_FLOAT_EQ(t->tone().degree, 45.0f);
  EXPECT_FLOAT_EQ(t->tone().percent, 10.0f) << "Close keeps the applied density";
  EXPECT_EQ(t->tone().band, 10);
  EXPECT_EQ(QString::fromStdU16String(t->tone().name),
            QString::fromUtf8(GetTonePatTypeName(tptLine)) + " 8px 45° 10, 10%!");
  EXPECT_TRUE(set.Modified());
}

// Layer Properties › Edit…: the density typed and applied in the tone editor is the
// layer's tone after Tone pattern is ticked and OK pressed, and shows again when the
// properties are opened next. The editor opens with its set unchanged; an edit it made
// to the set stays marked for saving after the properties close.
TEST_F(PresetEditing, TheToneEditedFromTheLayerPropertiesReachesTheLayerAndTheSet) {
  CToneMngr& set = tool().Presets().ToneMngr();
  set.setModified(false);
  const bool ownTone = dynamic_cast<const CPat8*>(paper().getActiveLayerData()->readTone()) != nullptr;
  bool ranLayer = false, ranTone = false, setMarkedAtOpen = true;
  const auto editTone = [&](const QString& density, bool apply) {
    whileShown<TFormToneEditor>(
        [&, density, apply](TFormToneEditor& f) {
          setMarkedAtOpen = set.Modified();
          if (!f.IsPat8Tone()) QTest::mouseClick(f.BtnShapeRemove, Qt::LeftButton);
          typeNumber(f.EdtDensity, density);
          if (apply) QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
        },
        ranTone);
  };
  whileShown<TFormLayerOption>(
      [&](TFormLayerOption& d) {
        editTone("40", true);
        QTest::mouseClick(d.BtnEditPattern, Qt::LeftButton);
        if (!d.ChkPattern->isChecked()) QTest::mouseClick(d.ChkPattern, Qt::LeftButton);
        QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
      },
      ranLayer);
  form->action(109)->trigger();  // Layer › Layer Properties
  settle();
  ASSERT_TRUE(ranLayer);
  ASSERT_TRUE(ranTone);
  EXPECT_FALSE(setMarkedAtOpen) << "nothing changed yet";
  const auto* tone = dynamic_cast<const CPat8Tone*>(paper().getActiveLayerData()->readTone());
  ASSERT_NE(tone, nullptr);
  EXPECT_FLOAT_EQ(tone->tone().percent, 40.0f);
  EXPECT_TRUE(paper().getActiveLayerData()->readEffectTone());
  if (!ownTone) { EXPECT_TRUE(set.Modified()) << "the set's tone was edited"; }

  // Opened again, the editor shows the layer's 40 %.
  QString shown;
  ranLayer = ranTone = false;
  whileShown<TFormLayerOption>(
      [&](TFormLayerOption& d) {
        whileShown<TFormToneEditor>([&](TFormToneEditor& f) { shown = f.EdtDensity->text(); }, ranTone);
        QTest::mouseClick(d.BtnEditPattern, Qt::LeftButton);
        QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
      },
      ranLayer);
  form->action(109)->trigger();
  settle();
  ASSERT_TRUE(ranTone);
  EXPECT_EQ(shown, QStringLiteral("40"));
}

}  // namespace zvt_app_PresetEditorsDriven_test
