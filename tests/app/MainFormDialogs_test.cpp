// The main window's dialog commands end to end: each opens its dialog (answered here
// for the user) and the answer reaches the document as a recorded, undoable command.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <vector>

#include "../docwindow/replayKit.h"
#include "../ui/QtTestApp.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/dialogs/LayerDialogs.h"
#include "app/dialogs/NewDocumentDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SaveOptionDialogs.h"
#include "app/dialogs/SizeDialogs.h"
#include "app/dialogs/SmallDialogs.h"
#include "brush/Pattern.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/Clipboard.h"
#include "panels/colour/DlgTone.h"
#include "panels/colour/DlgValue.h"
#include "panels/colour/ToneListView.h"
#include "pixels/mask2.h"
#include "platform/FileDialog.h"
#include "platform/SafeFile.h"
#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"

namespace zvt_app_MainFormDialogs_test {

using namespace zv;

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so these are statics and
// not locals. The static pointer makes each later call return the same application.
QApplication& app() {
  static int argc = 1;
  static char name[] = "MainFormDialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

// Replaces the global RunModalDialog hook for as long as the object lives. The member initializer
// copies the current hook into saved before the constructor body overwrites it, and the destructor
// puts it back. The object needs a name and a scope: a temporary would restore the hook before the
// command runs.
struct Answer {
  std::function<int(QDialog&)> saved = RunModalDialog;
  explicit Answer(std::function<int(QDialog&)> f) { RunModalDialog = std::move(f); }
  ~Answer() { RunModalDialog = saved; }
};

// Builds a hook that fills in the dialog and accepts it. The cast to Form is unchecked, so Form
// must be the class the command really opens. The fill function is copied into the returned lambda
// and may outlive the caller's own.
template <class Form>
std::function<int(QDialog&)> answerWith(std::function<void(Form&)> fill) {
  return [fill](QDialog& d) {
    fill(static_cast<Form&>(d));
    // Clicking the button runs the dialog's own OK handling, which setting a result directly would
    // skip. The value returned is whatever that handling left in the dialog.
    static_cast<TDialogBaseForm&>(d).ButtonOK->click();
    return d.result();
  };
}

// Gives each test a shown main window over a profile loaded from an in-memory store. The form is
// handed the profile and the store's address, so both are declared before it and outlive it.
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
    // Messages are swallowed by default so that none can stop a test; a test that cares about them
    // installs its own collector.
    form->warn = form->error = [](const std::string&) {};
    form->resize(900, 600);
    form->show();
    // Waits at most 50 turns of 5 ms, about a quarter of a second, for the first activation.
    // Running out of turns is not reported here.
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
  }
  void TearDown() override {
    // Clears the modified marks first, so that closing the form finds no unsaved document to ask
    // about.
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    QApplication::processEvents();
  }
  // Triggers a command as a menu would. Triggering a disabled QAction does nothing, so the enabled
  // state is refreshed and checked first. A failed ASSERT returns only from this helper, and the
  // calling test goes on.
  void run(int32_t command) {
    form->updateActions();
    QAction* a = form->action(command);
    ASSERT_TRUE(a && a->isEnabled()) << command;
    a->trigger();
  }
  // Looks up the active window's document at each call, so the answer changes once a command opens
  // or activates another window. There must be an active window with a paper.
  TPaper& paper() { return *form->AC()->Paper(); }
};

}  // namespace

TEST_F(DialogCommands, WithoutADocumentOnlyTheSettingsDialogsRun) {
  form->mdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  form->updateActions();
  // The first group acts on a document: the tests below use 64 and 66 for its size, 80 and 109 for
  // layers and 144 for the mask. In the second group, 61 opens the preferences, which need none.
  for (int32_t n : {64, 66, 80, 109, 144}) EXPECT_FALSE(form->action(n)->isEnabled()) << n;
  for (int32_t n : {16, 61, 1616}) EXPECT_TRUE(form->action(n)->isEnabled()) << n;
}

TEST_F(DialogCommands, NewDocumentTakesTheDialogsSize) {
  Answer a(answerWith<TFormNew>([](TFormNew& f) {
    f.SelectRow(0);
    // The unit is chosen before the numbers, so 200 and 150 are entered as pixels.
    f.CmbWidth->setCurrentIndex(utpixel);
    f.NumWidth.num.SetValue(200);
    f.NumHeight.num.SetValue(150);
    f.EdtFileName->clear();
  }));
  const size_t before = form->documentWindows().size();
  run(cmdFileNew);
  // Fatal on purpose: without a new window, paper() would still be the previous document and the
  // size checks would measure the wrong one.
  ASSERT_EQ(form->documentWindows().size(), before + 1);
  EXPECT_EQ(paper().PaperSize().x, 200);
  EXPECT_EQ(paper().PaperSize().y, 150);
}

TEST_F(DialogCommands, CanvasAndImageSizeResizeTheDocumentUndoably) {
  {
    // The inner scope ends this answer before the next command, whose dialog is of another class
    // and would be miscast by this hook.
    Answer a(answerWith<TFormImageSize>([](TFormImageSize& f) {
      f.NumPixelW.num.SetValue(1000);
      f.FPosition->pressAt(3, 3);
    }));
    run(64);
  }
  EXPECT_EQ(paper().PaperSize().x, 1000);
  EXPECT_EQ(paper().PaperSize().y, 900);
  {
    // Only the width is entered. The height must follow in proportion: 900 * 500 / 1000 = 450.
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
  // The dialog and the layer use different scales: 50 entered is stored as 128, and 25 further
  // down as 64.
  EXPECT_EQ(ld->Opacity(), 128);
  {
    Answer a(answerWith<TFormLayerOption>([](TFormLayerOption& f) {
      f.EdtLayerName->setText("Inks");
      f.NumOpaque.num.SetValue(25);
    }));
    run(109);
  }
  // The layer data is fetched again after each command and undo, so the checks don't depend on an
  // earlier pointer staying valid.
  ld = paper().getActiveLayerData();
  EXPECT_EQ(ld->title, "Inks");
  EXPECT_EQ(ld->Opacity(), 64);
  udUpdateType ut{};
  // A single undo must bring back both the title and the opacity, which shows that the dialog
  // records its changes together as one step.
  ASSERT_TRUE(form->AC()->Undo(ut));
  ld = paper().getActiveLayerData();
  EXPECT_EQ(ld->title, "Ink");
  EXPECT_EQ(ld->Opacity(), 128);
}

// A name beyond ASCII goes through the dialog whole, and accepting the dialog with that
// name untouched changes nothing: it is no step of its own.
TEST_F(DialogCommands, LayerPropertiesKeepANameBeyondAscii) {
  // Spelled as UTF-8 bytes, so the value doesn't depend on the encoding of the source. A hex
  // escape runs on through every hex digit after it; it ends properly here because "t" and the
  // space are not hex digits.
  const std::string name = "\xC3\x89tude \xE7\xB7\x9A";  // "Étude 線"
  const std::string before = paper().getActiveLayerData()->title;
  {
    Answer a(answerWith<TFormLayerOption>(
        [&](TFormLayerOption& f) { f.EdtLayerName->setText(QString::fromUtf8(name.c_str())); }));
    run(109);
  }
  EXPECT_EQ(paper().getActiveLayerData()->title, name);
  {
    // The empty fill accepts the dialog with the name it was opened with.
    Answer a(answerWith<TFormLayerOption>([](TFormLayerOption&) {}));
    run(109);
  }
  EXPECT_EQ(paper().getActiveLayerData()->title, name);
  udUpdateType ut{};
  // This undo has to reach the name from before the first dialog. Had the second acceptance
  // recorded a step, the undo would take back only that one and the new name would still be there.
  ASSERT_TRUE(form->AC()->Undo(ut));
  EXPECT_EQ(paper().getActiveLayerData()->title, before);
}

// The tool box's tone list in Layer Properties: a tone chosen from its drop-down with the
// mouse becomes the layer's own pattern (a copy), one undo step and one event, and the
// recording replays to the same pattern. Both kinds: a picture pattern and a screen tone.
TEST_F(DialogCommands, LayerPropertiesGiveTheLayerAToneChosenFromTheToolBoxsList) {
  CToneMngr* tones = form->AC()->toolWindow()->toneMngr();
  ASSERT_NE(tones, nullptr);
  if (tones->count() == 0) {
    ASSERT_TRUE(tones->createTestTones());
  }
  // Appended at the end, so the line screen is at toneCount - 1, while index 0 is a tone that was
  // in the list before it.
  SToneAttr dots;
  dots.pattern = tptLine, dots.dpi = 300, dots.line = 30, dots.percent = 40, dots.degree = 45, dots.name = u"lines";
  tones->appendTone(dots, true, nullptr);
  const int32_t toneCount = tones->count();
  for (const int32_t pick : {0, toneCount - 1}) {
    SCOPED_TRACE(pick);
    const CPat8* wanted = tones->getPattern(pick);
    ASSERT_NE(wanted, nullptr);
    CLayerData* ld = paper().getActiveLayerData();
    const auto* before = dynamic_cast<const CPat8*>(ld->readTone());
    ASSERT_NE(before, nullptr);
    // A copy is kept because the command may replace the layer's pattern object, and the old
    // content is needed for the comparison after the undo.
    const std::unique_ptr<CPat8> old = ClonePattern(*before);
    // If the layer already had the wanted pattern, the checks below would pass without any change
    // being made. In the second round the layer still has the first pick, which must differ as
    // well.
    ASSERT_FALSE(IsSamePattern(old.get(), wanted));
    const uint32_t events = paper().getEventRecorder()->EventCount();
    const int32_t undos = paper().getUndoMngr()->getUndoCnt();
    {
      // Written out instead of using answerWith because it may have to give up early. ASSERT can't
      // be used in a lambda that returns a value, so each failed EXPECT is followed by a return of
      // Rejected, cast to int to match d.result().
      Answer a([&](QDialog& d) {
        auto& f = static_cast<TFormLayerOption&>(d);
        f.show();
        TToneListView* list = f.FToneListView;
        EXPECT_NE(list, nullptr);
        if (!list) return int(QDialog::Rejected);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        // The drop-down's arrow, then the tone's cell in the list it opens.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->width() - 6, list->height() / 2));
        TzVListView* shown = list->FPopupList;
        EXPECT_NE(shown, nullptr);
        if (!shown) return int(QDialog::Rejected);
        // The item's rectangle is relative to the list's inner area, so the inner corner is added
        // to get viewport coordinates. With an inner left of 2 and an item from 0 to 40, the click
        // lands at x = 22.
        const TRect r = shown->GetItemRect(pick), in = shown->InnerRect();
        const QPoint at(in.Left + (r.Left + r.Right) / 2, in.Top + (r.Top + r.Bottom) / 2);
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, at);
        // Carries out pending deleteLater calls now, before the selection is read and OK is
        // clicked, instead of at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(list->SelectIndex(), pick);
        f.ButtonOK->click();
        return d.result();
      });
      run(109);
    }
    // The tool box's list is as it was: the layer's own pattern left it again.
    EXPECT_EQ(tones->count(), toneCount);
    ld = paper().getActiveLayerData();
    const auto* now = dynamic_cast<const CPat8*>(ld->readTone());
    ASSERT_NE(now, nullptr);
    // A different object with the same content: the layer must hold its own copy, not a pointer
    // into the tool box's list.
    EXPECT_NE(now, wanted);
    EXPECT_TRUE(IsSamePattern(now, wanted));
    EXPECT_EQ(paper().getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(paper().getUndoMngr()->getUndoCnt(), undos + 1);
    zvtest::replayRecording(paper(), [&](TPaper& out) {
      // Checked first because the active layer's index in the original is used below to find the
      // layer in the replayed paper.
      ASSERT_EQ(out.getLayerCount(), paper().getLayerCount());
      const auto* played = dynamic_cast<const CPat8*>(out.getLayerData(paper().ActiveLayer())->readTone());
      EXPECT_TRUE(IsSamePattern(played, now));
      if (played && now->objType == potStd) {
        const TChannel *a = played->Image(), *b = now->Image();
        ASSERT_TRUE(a && b);
        // Compared row by row over the width only, at one byte a pixel, so that any padding at the
        // end of a row plays no part.
        for (int32_t y = 0; y < b->height(); ++y)
          EXPECT_EQ(std::memcmp(a->byteAt(0, y), b->byteAt(0, y), size_t(b->width())), 0) << y;
      }
    });
    udUpdateType ut{};
    ASSERT_TRUE(form->AC()->Undo(ut));
    EXPECT_TRUE(IsSamePattern(dynamic_cast<const CPat8*>(paper().getActiveLayerData()->readTone()), old.get()));
    // The redo leaves the picked tone on the layer, and the next round starts from it.
    ASSERT_TRUE(form->AC()->Redo(ut));
    EXPECT_TRUE(IsSamePattern(dynamic_cast<const CPat8*>(paper().getActiveLayerData()->readTone()), wanted));
  }
  tones->setModified(false);  // the tone added here is no change to save at the close
}

TEST_F(DialogCommands, PreferencesReachTheDocument) {
  // The top byte starts at zero, and the dialog is expected to hand the colour back with 0x80
  // there, although the answer touches only the grid width.
  profile.GridColor = 0x00FF0000u;
  Answer a(answerWith<TFormPreference>([](TFormPreference& f) { f.NumGridX.num.SetValue(20); }));
  run(61);
  EXPECT_EQ(profile.GridColor, 0x80FF0000u);
  EXPECT_EQ(form->AC()->gridColor, 0x80FF0000u);
  EXPECT_EQ(form->AC()->gridSize.x, 20);
}

// The undo count typed into the preferences reaches every open document, not only new
// ones: a lower count drops each document's oldest steps at once, its recording keeping
// step, and the steps left still undo and redo.
TEST_F(DialogCommands, TheUndoCountReachesEveryOpenDocument) {
  std::vector<TDrawWindow*> windows;
  for (const char* name : {"one", "two"}) {
    ASSERT_TRUE(form->newPaperWindow(60, 40, 72, false, false, name));
    TDrawWindow* w = form->AC();
    windows.push_back(w);
    w->setFocus();
    for (int i = 0; i < 5; ++i) QTest::keyClick(w, Qt::Key_Insert);  // five fills
    QApplication::processEvents();
    ASSERT_EQ(w->Paper()->getUndoMngr()->getUndoCnt(), 5) << name;
  }
  Answer a([](QDialog& d) {
    // The number is typed with real key presses. End puts the caret behind the text, three
    // backspaces remove up to three digits, and then "2" is entered.
    auto& f = static_cast<TFormPreference&>(d);
    f.show();
    f.NumUndo.edt->setFocus();
    QTest::keyClick(f.NumUndo.edt, Qt::Key_End);
    for (int i = 0; i < 3; ++i) QTest::keyClick(f.NumUndo.edt, Qt::Key_Backspace);
    QTest::keyClicks(f.NumUndo.edt, "2");
    QTest::mouseClick(f.ButtonOK, Qt::LeftButton);
    return d.result();
  });
  run(61);
  ASSERT_EQ(profile.undoMax, 2);
  for (TDrawWindow* w : windows) {
    TPaper& p = *w->Paper();
    EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), 2);
    // The recording may hold more undoable steps than the paper but never fewer, or an undo would
    // have no recorded counterpart.
    EXPECT_GE(p.getEventRecorder()->getUndoCnt(), p.getUndoMngr()->getUndoCnt());
    form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    QApplication::processEvents();
    udUpdateType ut{};
    // Exactly two steps are left of the five: two undos succeed and a third is not on offer.
    EXPECT_TRUE(w->Undo(ut));
    EXPECT_TRUE(w->Undo(ut));
    EXPECT_FALSE(w->canUndo());
    EXPECT_TRUE(w->Redo(ut));
    // After two undos and one redo, both sides must agree on how many steps can still be redone.
    EXPECT_EQ(p.getEventRecorder()->getRedoCnt(), p.getUndoMngr()->getRedoCnt());
  }
  // A document made afterwards keeps as many.
  ASSERT_TRUE(form->newPaperWindow(60, 40, 72, false, false, "three"));
  TDrawWindow* w = form->AC();
  w->setFocus();
  for (int i = 0; i < 4; ++i) QTest::keyClick(w, Qt::Key_Insert);
  QApplication::processEvents();
  EXPECT_EQ(w->Paper()->getUndoMngr()->getUndoCnt(), 2);
}

// The caption names the document's file: its name, or its whole path while the
// preferences say so, whether it was saved under that name or opened from it; the
// modified mark stays behind it.
TEST_F(DialogCommands, TheCaptionShowsTheFullPathWhileThePreferencesSaySo) {
  // Stands in for the file dialog and accepts whatever path was put in answer. The form keeps only
  // a pointer to this local object, so the pointer is cleared at the end of the test.
  struct SaveTo : IFileDialog {
    std::string answer;
    bool execFileDialog(int, const std::string&, std::string& chosen) override {
      chosen = answer;
      return true;
    }
  } dialog;
  form->fileDialog = &dialog;
  form->inform = [](const std::string&) {};
  QTemporaryDir dir;
  const std::string first = QDir(dir.path()).filePath(QStringLiteral("sketch.zvi")).toStdString();
  const std::string second = QDir(dir.path()).filePath(QStringLiteral("inked.zvi")).toStdString();
  // Makes an answer that sets the full-path box. The flag is captured by value because the
  // returned function is used after this call has ended.
  const auto fullPath = [](bool on) {
    return answerWith<TFormPreference>([on](TFormPreference& f) { f.ChkDispFullPath->setChecked(on); });
  };
  ASSERT_TRUE(form->newPaperWindow(60, 40, 72, false, false, "caption"));
  TDrawWindow& w = *form->AC();
  dialog.answer = first;
  run(cmdFileSaveAs);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("sketch.zvi"));
  w.setFocus();
  QTest::keyClick(&w, Qt::Key_Insert);  // fills: the document is modified
  QApplication::processEvents();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("sketch.zvi *"));
  {
    Answer a(fullPath(true));
    run(61);
  }
  EXPECT_TRUE(profile.titleFullpath);
  EXPECT_EQ(w.windowTitle(), QString::fromStdString(first) + QStringLiteral(" *"));
  dialog.answer = second;
  run(cmdFileSaveAs);
  EXPECT_EQ(w.windowTitle(), QString::fromStdString(second));
  // Opened again in a second window it is named by its whole path too.
  TDrawWindow* again = form->openFile(first);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, &w);
  // The canonical path is expected here because the temporary folder may be reached through a
  // symbolic link.
  EXPECT_EQ(again->windowTitle(), QFileInfo(QString::fromStdString(first)).canonicalFilePath());
  {
    Answer a(fullPath(false));
    run(61);
  }
  EXPECT_EQ(w.windowTitle(), QStringLiteral("inked.zvi"));
  EXPECT_EQ(again->windowTitle(), QStringLiteral("sketch.zvi"));
  form->fileDialog = nullptr;
}

// The tools read their locks, modifier scheme and auto-size flags from the window's
// copy: it must be filled when the window is made, follow the preferences in every
// window, and catch up with changes made meanwhile (the tool window's options) when a
// window becomes active.
TEST_F(DialogCommands, ToolSettingsOfTheProfileReachEveryWindow) {
  // Set before the windows are made, so the checks in the first loop show what a new window copies
  // from the profile. 5 is binary 101, two flags at once.
  profile.EnbAutoSize = 5;
  profile.UseOldShortCut = true;
  profile.fillAspectRock = true;
  profile.selectCenter = true;
  profile.layerMoveClickSelect = true;
  profile.OtherToolCursor = 1;
  ASSERT_TRUE(form->newPaperWindow(120, 90, 350, false, false, "one"));
  TDrawWindow* first = form->AC();
  ASSERT_TRUE(form->newPaperWindow(120, 90, 350, false, false, "two"));
  TDrawWindow* second = form->AC();
  ASSERT_NE(first, second);
  for (TDrawWindow* w : {first, second}) {
    EXPECT_EQ(w->EnbAutoSize, 5u);
    EXPECT_TRUE(w->useOldShortCut);
    EXPECT_TRUE(w->fillAspectRock);
    EXPECT_TRUE(w->selectCenter);
    EXPECT_TRUE(w->layerMoveClickSelect);
    EXPECT_TRUE(w->otherToolCursor);
  }

  Answer a(answerWith<TFormPreference>([](TFormPreference& f) {
    f.ChkShortCut->setChecked(false);
    f.ChkAutoSize->setChecked(false);
  }));
  run(61);
  for (TDrawWindow* w : {first, second}) {
    EXPECT_FALSE(w->useOldShortCut);
    // Unchecking the box clears only the lowest bit: 5 (101) becomes 4 (100), and the other flag
    // survives.
    EXPECT_EQ(w->EnbAutoSize, 4u);
  }

  profile.fillAspectRock = false;  // as the tool window's option box does
  // The profile was changed directly, so no window has been told. Making the first window active
  // is what must bring its copy up to date.
  form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
  QApplication::processEvents();
  ASSERT_EQ(form->AC(), first);
  EXPECT_FALSE(first->fillAspectRock);
}

TEST_F(DialogCommands, PlaybackExportSettings) {
  Answer a(answerWith<TFormEventExport>([](TFormEventExport& f) { f.NumFPS.num.SetValue(12); }));
  run(cmdEventSaveSetting);
  EXPECT_EQ(profile.AnimationFPS, 12);
}

TEST_F(DialogCommands, MaskPropertiesRenameAndMoveTheSelection) {
  // Selecting everything supplies the active mask that command 144 works on.
  ASSERT_TRUE(form->AC()->doSelectAll());
  ASSERT_TRUE(paper().getActiveMaskData());
  const TPoint before = paper().getActiveMaskData()->viewPosition();
  Answer a(answerWith<TFormLayerOption>([](TFormLayerOption& f) {
    f.EdtLayerName->setText("Outline");
    // Moved relative to the value shown, and only the difference of 10 is checked afterwards, so
    // the field and viewPosition() need not share an origin.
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
  // Only the path is set and no file is written; the editor is expected to name the new pattern
  // after its stem, "sketch".
  form->AC()->filePath = "/somewhere/sketch.zv";
  {
    // The inner scope destroys this editor before the document windows are closed.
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

TEST_F(DialogCommands, NewFromClipboardMakesADocumentOfThePicture) {
  QApplication::clipboard()->clear();
  form->updateActions();
  EXPECT_FALSE(form->action(cmdFileNewFromCB)->isEnabled());
  QImage img(30, 20, QImage::Format_ARGB32);
  img.fill(QColor(0x33, 0x66, 0x99));
  putImageOnClipboard(img);
  const size_t before = form->documentWindows().size();
  run(cmdFileNewFromCB);
  ASSERT_EQ(form->documentWindows().size(), before + 1);
  EXPECT_EQ(paper().PaperSize().x, 30);
  EXPECT_EQ(paper().PaperSize().y, 20);
  EXPECT_TRUE(form->AC()->filePath.empty());
  paper().makeMergedImage();
  // The last pixel of the 30 by 20 picture, which also shows that the copy reaches the far corner.
  // The mask drops the top byte and leaves the colour.
  EXPECT_EQ(paper().GetMergedImage(0)->getColor(29, 19) & 0xFFFFFFu, 0x336699u);
  // The clipboard is shared beyond this test, so the picture is not left on it.
  QApplication::clipboard()->clear();
}

// Every layer to a picture of its own in the folder the dialog names; without a
// folder nothing is written anywhere.
TEST_F(DialogCommands, SaveAllLayersWritesEachLayerInTheChosenFolder) {
  std::vector<std::string> errors;
  form->error = [&](const std::string& t) { errors.push_back(t); };
  run(81);
  QTemporaryDir dir;
  const QString folder = dir.path();
  // A modal message box blocks the command but runs its own event loop, in which this timer still
  // fires. Every 10 ms it closes the active message box, and the cast leaves other modal widgets
  // alone.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->close();
  });
  closer.start(10);
  {
    Answer a(answerWith<TFormSaveAllLayer>([](TFormSaveAllLayer& f) { f.SaveFolderEdit->clear(); }));
    run(cmdAllLyrSaveAs);
  }
  EXPECT_EQ(errors.size(), 1u);
  {
    Answer a(answerWith<TFormSaveAllLayer>([folder](TFormSaveAllLayer& f) {
      f.SaveFolderEdit->setText(folder);
      f.FileHeadEdit->setText("pic");
    }));
    run(cmdAllLyrSaveAs);
  }
  closer.stop();
  // Sorted by name, so the file numbered 0000 comes first and files[1] is the other layer's
  // picture.
  const QStringList files = QDir(folder).entryList({QStringLiteral("pic_*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("pic_0000_")));
  EXPECT_EQ(QImage(QDir(folder).filePath(files[1])).size(),
            QSize(paper().PaperSize().x, paper().PaperSize().y));
}

// The tool window's navigator-size and log-length questions are the program's dialogs.
TEST_F(DialogCommands, TheToolWindowAsksThroughTheProgramsDialogs) {
  ASSERT_NE(form->toolForm(), nullptr);
  TDocPanels& d = form->toolForm()->DocPanels();
  ASSERT_TRUE(d.eventItems->ExecLogCountDialog);
  ASSERT_TRUE(d.navigatorItems->ExecMaxSizeDialog);
  {
    // 51 is entered but 50 is expected back, so the number is adjusted on its way. The variable n
    // carries the starting value in and the answer out.
    Answer a(answerWith<TFormValue>([](TFormValue& f) { f.NumValue.SetValue(51); }));
    int n = 10;
    ASSERT_TRUE(d.eventItems->ExecLogCountDialog(n));
    EXPECT_EQ(n, 50);
  }
  {
    Answer a(answerWith<TFormForce>([](TFormForce& f) { f.NumWidth.num.SetValue(100.5f); }));
    // The width 100.5 comes back rounded up to 101. The height is not touched by the answer, yet
    // 300 comes back as 256, the upper bound.
    TSize s{64, 300};
    ASSERT_TRUE(d.navigatorItems->ExecMaxSizeDialog(s));
    EXPECT_EQ(s.cx, 101);
    EXPECT_EQ(s.cy, 256);
  }
}

// Save-as writes by the chosen name's kind, asking that kind's options; a cancelled
// options question writes nothing and reports nothing, an unknown kind is refused.
TEST_F(DialogCommands, SaveAsWritesByTheNamesKind) {
  struct Chooser : IFileDialog {
    std::string answer;
    bool execFileDialog(int, const std::string&, std::string& chosen) override {
      chosen = answer;
      // An empty answer counts as a cancelled dialog.
      return !answer.empty();
    }
  } chooser;
  std::vector<std::string> said, errors;
  // Successful saves are to be reported through inform, which the count of said relies on.
  profile.silentFileIO = false;
  form->fileDialog = &chooser;
  form->inform = [&](const std::string& t) { said.push_back(t); };
  form->error = [&](const std::string& t) { errors.push_back(t); };
  QTemporaryDir dir;
  TDrawWindow& w = *form->AC();
  chooser.answer = dir.filePath(QStringLiteral("pic.png")).toStdString();
  {
    Answer a(answerWith<TFormPngOption>([](TFormPngOption&) {}));
    run(cmdFileSaveAs);
  }
  EXPECT_EQ(QImage(QString::fromStdString(chooser.answer)).size(),
            QSize(paper().PaperSize().x, paper().PaperSize().y));
  EXPECT_EQ(w.filePath, chooser.answer);
  ASSERT_EQ(said.size(), 1u);
  const std::string png = chooser.answer;
  chooser.answer = dir.filePath(QStringLiteral("pic.jpg")).toStdString();
  {
    // Presses Cancel in the options dialog. The window must then keep the PNG's path, and neither
    // list of messages may grow.
    Answer a([](QDialog& d) {
      static_cast<TDialogBaseForm&>(d).ButtonCancel->click();
      return d.result();
    });
    run(cmdFileSaveAs);
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(chooser.answer)));
  EXPECT_EQ(w.filePath, png);
  EXPECT_EQ(said.size(), 1u);
  EXPECT_TRUE(errors.empty());
  chooser.answer = dir.filePath(QStringLiteral("pic.txt")).toStdString();
  // No answer is installed, since an unknown kind is to be refused before any options are asked.
  run(cmdFileSaveAs);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(chooser.answer)));
  form->fileDialog = nullptr;
}

// A save the system refuses says the system's reason, not a bare status number: under a
// file-size limit the document's save names the limit, and the file is not there.
TEST_F(DialogCommands, AFailedSaveSaysTheSystemsReason) {
  struct Chooser : IFileDialog {
    std::string answer;
    bool execFileDialog(int, const std::string&, std::string& chosen) override {
      chosen = answer;
      return true;
    }
  } chooser;
  std::vector<std::string> errors;
  form->fileDialog = &chooser;
  form->error = [&](const std::string& t) { errors.push_back(t); };
  QTemporaryDir dir;
  chooser.answer = dir.filePath(QStringLiteral("doc.zvi")).toStdString();
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with an error that the save can report.
  ignoreFileSizeSignal();
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered, to 512 bytes. The hard limit stays as it was, so the process
  // may raise the soft one again without privileges.
  rlimit small = saved;
  small.rlim_cur = 512;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit holds for the whole process, so nothing but the save runs under it. It is restored
  // before the first ASSERT of this body, which could otherwise leave the test with the limit
  // still in force.
  run(cmdFileSaveAs);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  form->fileDialog = nullptr;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("the file would be larger than the system allows"), std::string::npos)
      << errors[0];
  EXPECT_EQ(errors[0].find("error 8"), std::string::npos) << errors[0];
  EXPECT_FALSE(QFile::exists(QString::fromStdString(chooser.answer)));
}

}  // namespace zvt_app_MainFormDialogs_test
