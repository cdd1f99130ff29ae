// The main window's dialog commands end to end: each opens its dialog (answered here
// for the user) and the answer reaches the document as a recorded, undoable command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "app/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/SettingsStore.h"
#include "app/dialogs/LayerDialogs.h"
#include "app/dialogs/NewDocumentDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SizeDialogs.h"
#include "app/dialogs/SmallDialogs.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "panels/colour/DlgTone.h"
#include "pixels/mask2.h"

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "MainFormDialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct Answer {
  std::function<int(QDialog&)> saved = RunModalDialog;
  explicit Answer(std::function<int(QDialog&)> f) { RunModalDialog = std::move(f); }
  ~Answer() { RunModalDialog = saved; }
};

template <class Form>
std::function<int(QDialog&)> answerWith(std::function<void(Form&)> fill) {
  return [fill](QDialog& d) {
    fill(static_cast<Form&>(d));
    static_cast<TDialogBaseForm&>(d).ButtonOK->click();
    return d.result();
  };
}

struct DialogCommands : ::testing::Test {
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
    form->warn = form->error = [](const std::string&) {};
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
  }
  void TearDown() override {
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    QApplication::processEvents();
  }
  void run(int32_t command) {
    form->updateActions();
    QAction* a = form->action(command);
    ASSERT_TRUE(a && a->isEnabled()) << command;
    a->trigger();
  }
  TPaper& paper() { return *form->AC()->Paper(); }
};

}  // namespace

TEST_F(DialogCommands, WithoutADocumentOnlyTheSettingsDialogsRun) {
  form->mdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  form->updateActions();
  for (int32_t n : {64, 66, 80, 109, 144}) EXPECT_FALSE(form->action(n)->isEnabled()) << n;
  for (int32_t n : {16, 61, 1616}) EXPECT_TRUE(form->action(n)->isEnabled()) << n;
}

TEST_F(DialogCommands, NewDocumentTakesTheDialogsSize) {
  Answer a(answerWith<TFormNew>([](TFormNew& f) {
    f.SelectRow(0);
    f.CmbWidth->setCurrentIndex(utpixel);
    f.NumWidth.num.SetValue(200);
    f.NumHeight.num.SetValue(150);
    f.EdtFileName->clear();
  }));
  const size_t before = form->documentWindows().size();
  run(cmdFileNew);
  ASSERT_EQ(form->documentWindows().size(), before + 1);
  EXPECT_EQ(paper().PaperSize().x, 200);
  EXPECT_EQ(paper().PaperSize().y, 150);
}

TEST_F(DialogCommands, CanvasAndImageSizeResizeTheDocumentUndoably) {
  {
    Answer a(answerWith<TFormImageSize>([](TFormImageSize& f) {
      f.NumPixelW.num.SetValue(1000);
      f.FPosition->pressAt(3, 3);
    }));
    run(64);
  }
  EXPECT_EQ(paper().PaperSize().x, 1000);
  EXPECT_EQ(paper().PaperSize().y, 900);
  {
    Answer a(answerWith<TFormResolution>([](TFormResolution& f) { f.NumPixelW.num.SetValue(500); }));
    run(66);
  }
  EXPECT_EQ(paper().PaperSize().x, 500);
  EXPECT_EQ(paper().PaperSize().y, 450);
  EXPECT_TRUE(form->AC()->canUndo());
}

TEST_F(DialogCommands, NewLayerAndItsProperties) {
  const int32_t before = paper().getLayerCount();
  {
    Answer a(answerWith<TFormNewLayer>([](TFormNewLayer& f) {
      f.EdtLayerName->setText("Ink");
      f.NumOpaque.num.SetValue(50);
    }));
    run(80);
  }
  ASSERT_EQ(paper().getLayerCount(), before + 1);
  CLayerData* ld = paper().getActiveLayerData();
  EXPECT_EQ(ld->title, "Ink");
  EXPECT_EQ(ld->Opacity(), 128);
  {
    Answer a(answerWith<TFormLayerOption>([](TFormLayerOption& f) {
      f.EdtLayerName->setText("Inks");
      f.NumOpaque.num.SetValue(25);
    }));
    run(109);
  }
  ld = paper().getActiveLayerData();
  EXPECT_EQ(ld->title, "Inks");
  EXPECT_EQ(ld->Opacity(), 64);
  udUpdateType ut{};
  ASSERT_TRUE(form->AC()->Undo(ut));
  ld = paper().getActiveLayerData();
  EXPECT_EQ(ld->title, "Ink");
  EXPECT_EQ(ld->Opacity(), 128);
}

TEST_F(DialogCommands, PreferencesReachTheDocument) {
  profile.GridColor = 0x00FF0000u;
  Answer a(answerWith<TFormPreference>([](TFormPreference& f) { f.NumGridX.num.SetValue(20); }));
  run(61);
  EXPECT_EQ(profile.GridColor, 0x80FF0000u);
  EXPECT_EQ(form->AC()->gridColor, 0x80FF0000u);
  EXPECT_EQ(form->AC()->gridSize.x, 20);
}

TEST_F(DialogCommands, PlaybackExportSettings) {
  Answer a(answerWith<TFormEventExport>([](TFormEventExport& f) { f.NumFPS.num.SetValue(12); }));
  run(cmdEventSaveSetting);
  EXPECT_EQ(profile.AnimationFPS, 12);
}

TEST_F(DialogCommands, MaskPropertiesRenameAndMoveTheSelection) {
  ASSERT_TRUE(form->AC()->doSelectAll());
  ASSERT_TRUE(paper().getActiveMaskData());
  const TPoint before = paper().getActiveMaskData()->viewPosition();
  Answer a(answerWith<TFormLayerOption>([](TFormLayerOption& f) {
    f.EdtLayerName->setText("Outline");
    f.NumX.num.SetValue(f.NumX.value() - 10);
  }));
  run(144);
  EXPECT_EQ(paper().getActiveMaskData()->Caption(), "Outline");
  EXPECT_EQ(paper().getActiveMaskData()->viewPosition().x, before.x - 10);
}

TEST_F(DialogCommands, TheToneEditorMakesAPatternFromTheActiveDocument) {
  CToneMngr tones;
  SToneAttr a;
  a.pattern = tptRound, a.dpi = 320, a.line = 40, a.percent = 20, a.name = u"dots";
  tones.appendTone(a, true, nullptr);
  tones.setCurPat(0);
  form->AC()->filePath = "/somewhere/sketch.zv";
  {
    TFormToneEditor f(tones);
    ASSERT_TRUE(f.BtnShapeCreate->isEnabled());
    f.BtnShapeCreate->click();
    EXPECT_FALSE(f.IsPat8Tone());  // a bitmap pattern now
    EXPECT_EQ(f.EdtName->text(), "sketch");
    ASSERT_NE(f.WorkingTone(), nullptr);
  }
  form->mdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  TFormToneEditor without(tones);
  EXPECT_FALSE(without.BtnShapeCreate->isEnabled());
}
