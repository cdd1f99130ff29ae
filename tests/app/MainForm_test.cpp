// The main window: its commands and their numbers, opening files into it, the
// recent-files list, the status bar, the window commands, the about box and a look at
// its chrome. To make a new reference picture on purpose:
//   ZV_UPDATE_REFERENCE=1 ./MainForm_test --gtest_filter='*Chrome*'
#include "app/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "../ui/QtTestApp.h"
#include "ReferencePicture.h"
#include "app/AboutBox.h"
#include "app/Cursors.h"
#include "app/MainCommands.h"
#include "app/OpenDocument.h"
#include "app/RecentFiles.h"
#include "app/SingleInstance.h"
#include "app/StatusText.h"
#include "app/VersionCheck.h"
#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "files/ImageFiles.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/zvConfig.h"
#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"
#include "toolwindow/DockView.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/DockFloat.h"
#include "ui/MessageBox.h"
#include "ui/ViewControls.h"

namespace zvt_app_MainForm_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "MainForm_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* q = zvtest::existingOrNewApp(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    QApplication::setFont(f);
    return q;
  }();
  return *a;
}

// A file dialog that answers with a chosen path and remembers what it was asked.
struct FakeDialog : IFileDialog {
  std::string answer;
  std::vector<std::pair<int, std::string>> asked;
  bool execFileDialog(int kind, const std::string& start, std::string& chosen) override {
    asked.emplace_back(kind, start);
    if (answer.empty()) return false;
    chosen = answer;
    return true;
  }
};

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

std::string pngFile(const QTemporaryDir& dir, const std::string& name, int w = 16, int h = 12) {
  TMTC img(w, h);
  img.fillAll(0xFF3366CCu);
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  EXPECT_EQ(SaveImageFile(path, img, 72), ST_OK);
  return path;
}

// A main window as the program starts it (its first activation opens a new paper),
// with its message routines answered by the test and the start paper closed again.
struct MainFormFixture : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> warnings, errors;
  int32_t confirmAnswer = mrNo;
  std::vector<std::string> questions;
  FakeDialog dialog;

  void SetUp() override {
    app();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    profile.ToolBarView = true;
    makeForm();
  }
  void TearDown() override {
    if (form) {
      for (TDrawWindow* w : form->documentWindows())
        if (w->Paper()) w->setModified(false);
      form->close();
    }
    form.reset();
    settle();
  }
  void makeForm() {
    form = std::make_unique<TMainForm>(profile, &store);
    form->warn = [this](const std::string& t) { warnings.push_back(t); };
    form->error = [this](const std::string& t) { errors.push_back(t); };
    form->inform = [](const std::string&) {};
    form->confirm = [this](const std::string& t, uint16_t) {
      questions.push_back(t);
      return confirmAnswer;
    };
    form->fileDialog = &dialog;
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
  }
  void closeStartPaper() {
    form->mdiArea()->closeAllSubWindows();
    settle();
  }
};

// ---- commands -------------------------------------------------------------------------

TEST(MainCommands, NumbersAreDistinctAndNamedAsTheShortcutFilesStoreThem) {
  std::set<int32_t> numbers;
  int numbered = 0;
  for (const SMainCommand& c : mainCommands()) {
    if (c.number == 0) continue;
    ++numbered;
    numbers.insert(c.number);
  }
  EXPECT_EQ(numbered, 198);
  EXPECT_EQ(numbers.size(), 198u);
  const struct {
    const char* name;
    int32_t number;
  } table[] = {
      {"ActFileNew", 16},         {"ActAllLyrSaveAs", 33},       {"ActEditUndo", 48},
      {"ActEditOpt", 61},         {"ActImgInvert", 73},          {"ActLyrRasterize", 119},
      {"ActMaskOption", 144},     {"actFilterPolar", 188},       {"actFilterNoise4", 194},
      {"ActEventStep", 226},      {"ActEventWait0", 227},        {"ActEventWait5", 232},
      {"ActEventStop", 237},      {"ActViewRotateCCW", 240},     {"actWindowCascade", 256},
      {"ActShowMaterialWindow", 279}, {"actAboutBox", 290},      {"ActViewReset", 1372},
      {"actRlrProperty", 1543},   {"ActEventSaveSetting", 1616}, {"ActLyrLock", 0},
      {"actRlrCircle", 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const SMainCommand* c = findMainCommand(std::string(row.name));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->number, row.number);
  }
  for (int32_t n = 227; n <= 232; ++n) EXPECT_NE(findMainCommand(n), nullptr) << n;
  for (int32_t unused : {27, 31, 142, 189, 218, 233, 272}) EXPECT_EQ(findMainCommand(unused), nullptr) << unused;
}

TEST(MainCommands, TextEditingLeavesOnlyTheEditorsOwnCommands) {
  const struct {
    int32_t cmd;
    STextEditState s;
    bool allowed;
  } table[] = {
      {cmdEditUndo, {1, 0, 0}, true},  {cmdEditUndo, {0, 1, 1}, false},   {cmdEditRedo, {0, 1, 0}, true},
      {cmdEditRedo, {1, 0, 1}, false}, {cmdEditCut, {0, 0, 3}, true},     {cmdEditCut, {1, 1, 0}, false},
      {cmdEditCopyLayer, {0, 0, 1}, true}, {cmdSelCancel, {0, 0, 0}, false}, {cmdEditPasteNew, {}, true},
      {cmdSelAll, {}, true},           {cmdFileSave, {5, 5, 5}, false},   {cmdViewZoomIn, {5, 5, 5}, false},
  };
  for (const auto& row : table) EXPECT_EQ(textCommandAllowed(row.cmd, row.s), row.allowed) << row.cmd;
}

TEST(MainCommands, ACaptionRewrittenByItsHandlerKeepsItsKeyText) {
  EXPECT_EQ(captionWithKeyTail("Delete Layer Set", "Delete Layer\tCtrl+D"), "Delete Layer Set\tCtrl+D");
  EXPECT_EQ(captionWithKeyTail("Delete Layer Set", "Delete Layer"), "Delete Layer Set");
  EXPECT_EQ(captionWithKeyTail("Merge", "Old\t"), "Merge\t");
  EXPECT_EQ(recentItemCaption(3, "/home/ann/Tom & Jerry.png"), "&3 /home/ann/Tom && Jerry.png");
}

TEST_F(MainFormFixture, EveryActionCarriesItsNumberAndNoKeyOfItsOwn) {
  closeStartPaper();
  ASSERT_EQ(form->actions().size(), mainCommands().size());
  for (QAction* a : form->actions()) {
    const SMainCommand* c = findMainCommand(a->objectName().toStdString());
    ASSERT_NE(c, nullptr) << a->objectName().toStdString();
    EXPECT_EQ(a->data().toInt(), c->number);
    EXPECT_TRUE(a->shortcuts().isEmpty());
  }
  // With no document: the document commands are off; new, open, exit and help stay on.
  form->updateActions();
  for (int32_t n : std::initializer_list<int32_t>{cmdFileNew, cmdFileOpen, cmdEventOpen, cmdFileExit, cmdWebHelp, cmdAboutBox, cmdShowToolBar})
    EXPECT_TRUE(form->action(n)->isEnabled()) << n;
  for (int32_t n : std::initializer_list<int32_t>{cmdFileClose, cmdFileSave, cmdEditUndo, cmdEditRedo, cmdViewZoomIn, cmdViewReset, cmdViewGrid,
                    cmdWindowCascade, cmdWindowMinimizeAll, 80, 128, 171, 225, 1536})
    EXPECT_FALSE(form->action(n)->isEnabled()) << n;
  // Without a server address there is no home page to open.
  EXPECT_FALSE(form->action(cmdWebHomePage)->isEnabled());
}

// ---- opening files ----------------------------------------------------------------------

TEST_F(MainFormFixture, TheFirstActivationOpensANewPaper) {
  ASSERT_EQ(form->documentWindows().size(), 1u);
  TDrawWindow* w = form->AC();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Paper(), nullptr);
  EXPECT_EQ(w->Paper()->PaperSize().x, 1200);
  EXPECT_EQ(w->Paper()->PaperSize().y, 900);
  EXPECT_FALSE(w->Paper()->Modified());
  form->updateStep();
  EXPECT_EQ(form->statusText(stiReso).toStdString(), "1200 \xC3\x97 900 px");
  // Every x86-64 processor has SSE2: no warning at start.
  EXPECT_GE(form->supportSIMDType(), stSSE2);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zelvane"));
}

TEST_F(MainFormFixture, TheToolWindowComesWithTheFirstActivationAndItsCommandsRun) {
  TToolForm* tf = form->toolForm();
  ASSERT_NE(tf, nullptr);
  TDrawWindow* w = form->AC();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->toolWindow(), tf);
  EXPECT_EQ(tf->attachedWindow(), w);
  // The first run lays the views out by default.
  EXPECT_EQ(tf->ResetCount(), 1);
  form->updateActions();
  for (int32_t n : std::initializer_list<int32_t>{cmdShowToolBox, cmdWindowInitAllPos, cmdWorkspaceSave, 263, 269})
    EXPECT_TRUE(form->action(n)->isEnabled()) << n;
  EXPECT_FALSE(form->action(cmdWorkspaceDelete)->isEnabled());  // no workspace yet
  // A tool chosen in the tool window is the document window's tool.
  tf->ChangeToolMode(tdSelectEllipse);
  EXPECT_EQ(w->GetToolSubMode(), tskSelectEllipse);
  // The layers command collapses the layer view's group and opens it again.
  form->action(269)->trigger();
  EXPECT_EQ(tf->View(dvLayer)->DisplayState(), ddsCollapsed);
  form->action(269)->trigger();
  EXPECT_EQ(tf->View(dvLayer)->DisplayState(), ddsDisplay);

  // Workspaces: saving adds a menu item, loading checks it, resetting the positions
  // leaves no workspace active.
  QTemporaryDir dir;
  profile.workspacePath = dir.path().toStdString();
  profile.ActiveWorkspaceIndex = -1;
  form->askWorkspaceName = [](const QString&, QString& name) {
    name = QStringLiteral("ws1");
    return true;
  };
  form->action(cmdWorkspaceSave)->trigger();
  ASSERT_EQ(profile.WorkSpaceList, std::vector<std::string>{"ws1"});
  QMenu* wsMenu = nullptr;
  for (QMenu* m : form->findChildren<QMenu*>())
    if (m->title() == QStringLiteral("Wor&kspace")) wsMenu = m;
  ASSERT_NE(wsMenu, nullptr);
  ASSERT_EQ(wsMenu->actions().size(), 6);
  QAction* item = wsMenu->actions().back();
  EXPECT_EQ(item->text(), QStringLiteral("ws1"));
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_EQ(profile.ActiveWorkspaceIndex, 0);
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(tf->ResetCount(), 1);  // the stored layout was complete
  form->action(cmdWindowInitAllPos)->trigger();
  EXPECT_EQ(profile.ActiveWorkspaceIndex, -1);
  EXPECT_FALSE(item->isChecked());
  // Closing stores the layout in the profile; the list file keeps a name another program
  // wrote there meanwhile.
  {
    QFile other(dir.filePath(QStringLiteral("workspaces.wsl")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs\r\n");
  }
  profile.FloatFormCount = 0;
  EXPECT_TRUE(form->close());
  EXPECT_EQ(profile.FloatFormCount, 7);
  form.reset();
  QFile list(dir.filePath(QStringLiteral("workspaces.wsl")));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_EQ(list.readAll(), QByteArray("theirs\r\nws1\r\n"));
}

// Opening a picture shows the wait cursor from before the window is made until the
// picture is in it and the window laid out, and gives the cursor back afterwards.
TEST_F(MainFormFixture, OpeningAPictureShowsTheWaitCursorWhileItLoads) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string png = pngFile(dir, "large.png", 640, 480);
  struct Watch : QObject {
    int withPicture = 0, withoutWait = 0, seen = 0;
    bool eventFilter(QObject* o, QEvent*) override {
      auto* w = qobject_cast<TDrawWindow*>(o);
      if (!w) return false;
      ++seen;
      const QCursor* c = QGuiApplication::overrideCursor();
      if (!c || c->shape() != Qt::WaitCursor) ++withoutWait;
      if (w->Paper() && w->Paper()->getLayerCount() > 0 && w->Paper()->PaperSize().x == 640) ++withPicture;
      return false;
    }
  } watch;
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  app().installEventFilter(&watch);
  TDrawWindow* w = form->openFile(png);
  app().removeEventFilter(&watch);
  ASSERT_NE(w, nullptr);
  EXPECT_GT(watch.seen, 0);
  EXPECT_GT(watch.withPicture, 0);  // the window was still being shown after the load
  EXPECT_EQ(watch.withoutWait, 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainFormFixture, APictureMadeByAnotherProgramOpensAsOneLayer) {
  closeStartPaper();
  QTemporaryDir dir;
  // Upper-case extension, written by ImageMagick.
  const std::string png = dir.filePath(QStringLiteral("r.PNG")).toStdString();
  ASSERT_EQ(std::system(("convert -size 64x48 xc:red '" + png + "'").c_str()), 0);
  TDrawWindow* w = form->openFile(png);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Paper()->PaperSize().x, 64);
  EXPECT_EQ(w->Paper()->PaperSize().y, 48);
  EXPECT_EQ(w->Paper()->getLayerCount(), 1);
  EXPECT_EQ(w->Paper()->GetMergedImage(0)->getColor(10, 10) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(w->filePath, fs::canonical(png).string());
  EXPECT_EQ(form->fileMRUList().items().front(), fs::canonical(png).string());
  EXPECT_TRUE(warnings.empty());

  const std::string txt = dir.filePath(QStringLiteral("notes.txt")).toStdString();
  std::ofstream(txt) << "hello";
  EXPECT_EQ(form->openFile(txt), nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("incompatible format"), std::string::npos);
  EXPECT_EQ(form->documentWindows().size(), 1u);

  EXPECT_EQ(form->openFile(dir.filePath(QStringLiteral("gone.png")).toStdString()), nullptr);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("path = "), std::string::npos);

  // A recording that cannot be played says so, and leaves no window behind.
  const std::string zes = dir.filePath(QStringLiteral("broken.zes")).toStdString();
  std::ofstream(zes) << "not a recording";
  EXPECT_EQ(form->openFile(zes), nullptr);
  settle();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.zes"), std::string::npos);
  EXPECT_EQ(form->documentWindows().size(), 1u);
}

// The only file named cannot be opened: its message shows while the program goes on,
// with the panels' timer running under the message as under a modal box (the half-made
// window once went first into the panels, which took it for a document and crashed).
TEST_F(MainFormFixture, AFileThatCannotBeOpenedSaysWhyAndLeavesTheProgramRunning) {
  closeStartPaper();
  form->error = [this](const std::string& t) {
    errors.push_back(t);
    QTest::qWait(250);
  };
  QTemporaryDir dir;
  const auto file = [&](const char* name, const std::string& bytes) {
    const std::string p = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  const struct {
    std::string path, says;
  } cases[] = {
      {file("empty.ze6", ""), "the file is empty"},
      {file("words.ze6", "no recording at all"), "not a recording"},
      {file("cut.zvi", "ZVIMG\x01\x02"), "cannot be opened"},
      {file("bad.psd", std::string("8BPS\x00\x01", 6) + std::string(40, '\xFF')), "cannot be opened"},
      {file("bad.png", "\x89PNG\r\n\x1a\nGARBAGE"), "picture cannot be read"},
      {file("bad.bmp", "BM" + std::string(60, '\xFF')), "picture cannot be read"},
      {file("bad.jpg", "\xFF\xD8\xFF garbage"), "picture cannot be read"},
      // The reader's own words for what it refused reach the message.
      {file("short.zvi", "ZVIMG\x01\x02"), "the file is shorter than a document's header"},
      {file("v2.psd", std::string("8BPS\x00\x02", 6) + std::string(20, '\0')),
       "it declares PSD version 2; this program reads version 1"},
      // A stream head of 5 events in 4 bytes.
      {file("counts.ze6", std::string("ZEVS\x24\0\0\0", 8) + std::string(16, '\0') +
                              std::string("\x05\0\0\0\x04\0\0\0", 8) + std::string(12, '\0')),
       "it declares 5 events in 4 bytes, more events than bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    errors.clear();
    EXPECT_EQ(form->openFile(c.path), nullptr);
    settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.path), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    EXPECT_TRUE(form->documentWindows().empty());
    QTest::qWait(100);
  }
  // Dropped, each still says one thing.
  errors.clear();
  form->WMDropFiles({cases[0].path, cases[4].path});
  settle();
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_TRUE(form->documentWindows().empty());
}

// A document saved whole into dir, and its first half as cut.zvi beside it (which the
// first half of its bytes say).
struct CutDocument {
  std::string whole, cut, half;
};
CutDocument cutDocument(const QTemporaryDir& dir, TDrawWindow& w) {
  CutDocument c;
  c.whole = dir.filePath(QStringLiteral("whole.zvi")).toStdString();
  EXPECT_EQ(SaveDocumentFileStatus(c.whole, *w.Paper(), defaultSaveFlags(*w.Paper(), true)), ST_OK);
  std::string bytes;
  {
    std::ifstream in(c.whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  c.cut = dir.filePath(QStringLiteral("cut.zvi")).toStdString();
  c.half = bytes.substr(0, bytes.size() / 2);
  std::ofstream(c.cut, std::ios::binary) << c.half;
  return c;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document whose reading warned is marked: saving over it asks first, and a no keeps
// the damaged file as it is.
TEST_F(MainFormFixture, SavingOverADamagedDocumentAsksFirst) {
  closeStartPaper();
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "p.png", 40, 30));
  ASSERT_NE(w, nullptr);
  const auto [whole, cut, half] = cutDocument(dir, *w);
  TDrawWindow* d = form->openFile(cut);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->damagedOriginal, fs::canonical(cut).string());
  int asked = 0;
  bool answer = false;
  d->confirmOverDamaged = [&](const std::string&) {
    ++asked;
    return answer;
  };
  d->setModified(true);
  EXPECT_NE(saveDocumentWindow(*d, dialog), int(TDrawWindow::eSaveResult::saved));
  EXPECT_EQ(asked, 1);
  {
    std::ifstream in(cut, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), half);
  }
  answer = true;
  EXPECT_EQ(saveDocumentWindow(*d, dialog), int(TDrawWindow::eSaveResult::saved));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(d->damagedOriginal.empty());
  // The whole document is no damaged original: it saves without a question.
  TDrawWindow* again = form->openFile(whole);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->damagedOriginal.empty());
}

// The question over a damaged original has no as its default button: Return, the key a
// painter presses through boxes, keeps the damaged file; yes must be chosen.
TEST_F(MainFormFixture, ReturnAtTheQuestionOverADamagedOriginalKeepsIt) {
  closeStartPaper();
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "p.png", 40, 30));
  ASSERT_NE(w, nullptr);
  const CutDocument c = cutDocument(dir, *w);
  TDrawWindow* d = form->openFile(c.cut);
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->damagedOriginal.empty());
  d->setModified(true);
  // Return first; then a click on Yes overwrites.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    QString asked;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      asked = box->text();
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      if (yes)
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
      else
        QTest::keyClick(box, Qt::Key_Return);
      if (box->isVisible()) box->done(QMessageBox::Cancel);
    });
    const int r = saveDocumentWindow(*d, dialog);
    EXPECT_TRUE(asked.contains(QStringLiteral("Save over it anyway?"))) << asked.toStdString();
    EXPECT_EQ(r == int(TDrawWindow::eSaveResult::saved), yes);
    EXPECT_EQ(fileBytes(c.cut) == c.half, !yes);
  }
}

// A document whose recording is damaged warns about the recording and then about the
// file: one message says both, naming the file (two boxes stacked over the new window).
TEST_F(MainFormFixture, ADamagedDocumentsWarningsShowInOneMessage) {
  closeStartPaper();
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "p.png", 40, 30));
  ASSERT_NE(w, nullptr);
  const std::string path = dir.filePath(QStringLiteral("flipped.zvi")).toStdString();
  ASSERT_EQ(SaveDocumentFileStatus(path, *w->Paper(), defaultSaveFlags(*w->Paper(), true)), ST_OK);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t block = bytes.find("ZBEV");
  ASSERT_NE(block, std::string::npos);
  ASSERT_LT(block + 60, bytes.size());
  bytes[block + 60] = char(bytes[block + 60] ^ 0x10);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  std::vector<std::string> shown;
  CRoutedNotice collect([&shown](const std::string& t) { shown.push_back(t); });
  TDrawWindow* d = form->openFile(path);
  ASSERT_NE(d, nullptr);
  settle();
  ASSERT_EQ(shown.size(), 1u);
  const std::string& t = shown[0];
  EXPECT_EQ(t.rfind("Parts of flipped.zvi could not be read:", 0), 0u) << t;
  EXPECT_NE(t.find("recording"), std::string::npos) << t;
  EXPECT_NE(t.find("error was found while reading the file"), std::string::npos) << t;
  EXPECT_FALSE(d->damagedOriginal.empty());
}

TEST_F(MainFormFixture, ReopeningAFileReusesItsWindowAndPathsDifferingInCaseAreTwoFiles) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string upper = pngFile(dir, "Pic.png"), lower = pngFile(dir, "pic.png", 20, 10);
  TDrawWindow* a = form->openFile(upper);
  TDrawWindow* b = form->openFile(lower);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->Paper()->PaperSize().x, 20);
  // Another spelling of the same file finds the same window.
  const std::string dotted = dir.path().toStdString() + "/./sub/../Pic.png";
  fs::create_directory(dir.path().toStdString() + "/sub");
  EXPECT_EQ(form->openFile(dotted), a);
  EXPECT_EQ(form->AC(), a);
  EXPECT_EQ(form->documentWindows().size(), 2u);
  EXPECT_EQ(form->fileMRUList().items().front(), fs::canonical(upper).string());
  EXPECT_TRUE(questions.empty());

  // Modified: No keeps the window and its changes; Yes opens the file anew.
  a->setModified(true);
  confirmAnswer = mrNo;
  EXPECT_EQ(form->openFile(upper), a);
  EXPECT_TRUE(a->Paper()->Modified());
  EXPECT_EQ(questions.size(), 1u);
  confirmAnswer = mrYes;
  TDrawWindow* again = form->openFile(upper);
  settle();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(form->documentWindows().size(), 2u);
  EXPECT_FALSE(again->Paper()->Modified());
}

TEST_F(MainFormFixture, TenFilesOpenedAndTheProgramClosedLeaveTheNineNewestInTheProfile) {
  closeStartPaper();
  QTemporaryDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(fs::canonical(pngFile(dir, "f" + std::to_string(i) + ".png")).string());
  for (const std::string& f : files) ASSERT_NE(form->openFile(f), nullptr);
  EXPECT_TRUE(form->close());
  form.reset();
  settle();
  auto& values = store.keys[std::string(kProfileKey) + "\\fileMRU"];
  ASSERT_EQ(values.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const auto& v = values["path" + std::to_string(i)];
    ASSERT_TRUE(std::holds_alternative<std::string>(v));
    EXPECT_EQ(std::get<std::string>(v), files[size_t(9 - i)]);
  }
  // The next start reads them back in that order.
  TMRUList back;
  back.load(store, recentFilesKey());
  ASSERT_EQ(back.items().size(), 9u);
  EXPECT_EQ(back.items().front(), files[9]);
}

TEST(RecentFiles, ListMovesKnownItemsToTheFrontAndDropsTheOldest) {
  TMRUList l(3);
  for (const char* p : {"a", "b", "c"}) l.insert(p);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"c", "b", "a"}));
  l.insert("a");
  EXPECT_EQ(l.items(), (std::vector<std::string>{"a", "c", "b"}));
  l.insert("d");
  EXPECT_EQ(l.items(), (std::vector<std::string>{"d", "a", "c"}));
  l.insert("A");  // another file
  EXPECT_EQ(l.items(), (std::vector<std::string>{"A", "d", "a"}));
  // A longer stored list is erased whole before the new one is written.
  CMemorySettingsStore s;
  s.openKey(recentFilesKey(), true);
  for (int i = 0; i < 12; ++i) s.writeValue("path" + std::to_string(i), std::string("old") + std::to_string(i));
  s.closeKey();
  ASSERT_TRUE(l.save(s, recentFilesKey()));
  EXPECT_EQ(s.keys[recentFilesKey()].size(), 3u);
}

TEST_F(MainFormFixture, ARecentFileThatNoLongerOpensLeavesTheList) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string f = fs::canonical(pngFile(dir, "kept.png")).string();
  ASSERT_NE(form->openFile(f), nullptr);
  fs::remove(f);
  form->mdiArea()->closeAllSubWindows();
  settle();
  form->fileMRUListMRUItemClick(f);
  EXPECT_TRUE(form->fileMRUList().items().empty());
}

TEST_F(MainFormFixture, DroppedFilesOpenInOrderAndAFailureIsReportedPerFile) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string a = pngFile(dir, "a.png"), b = pngFile(dir, "b.png");
  const std::string bad = dir.filePath(QStringLiteral("bad.png")).toStdString();
  std::ofstream(bad) << "not a picture";
  form->WMDropFiles({a, bad, b});
  ASSERT_EQ(form->documentWindows().size(), 2u);
  EXPECT_EQ(form->documentWindows()[0]->filePath, fs::canonical(a).string());
  EXPECT_EQ(form->documentWindows()[1]->filePath, fs::canonical(b).string());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(bad), std::string::npos);
}

// A file that cannot be opened, dropped on an open document, is said once: the
// opener's message, and no box of the window's on top of it.
TEST_F(MainFormFixture, ABadFileDroppedOnADocumentIsSaidOnce) {
  closeStartPaper();
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "p.png"));
  ASSERT_NE(w, nullptr);
  const auto file = [&](const char* name, const std::string& bytes) {
    const std::string p = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  const std::string bad[] = {
      file("bad.png", "\x89PNG\r\n\x1a\nGARBAGE"),
      file("bad.jpg", "\xFF\xD8\xFF garbage"),
      file("bad.psd", std::string("8BPS\x00\x01", 6) + std::string(40, '\xFF')),
      file("bad.zvi", "ZVIMG\x01\x02"),
  };
  int boxes = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++boxes;
      box->close();
    }
  });
  closer.start(10);
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    errors.clear();
    warnings.clear();
    boxes = 0;
    QMimeData md;
    md.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    settle();
    QTest::qWait(50);
    ASSERT_EQ(errors.size() + warnings.size(), 1u);
    EXPECT_NE((errors.empty() ? warnings : errors)[0].find(path), std::string::npos);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(form->documentWindows().size(), 1u);
  }
}

TEST_F(MainFormFixture, APictureIsNeverSavedFlattenedOverItself) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string png = pngFile(dir, "photo.png");
  const auto before = fs::file_size(png);
  TDrawWindow* w = form->openFile(png);
  ASSERT_NE(w, nullptr);
  w->setModified(true);
  dialog.answer.clear();  // the painter cancels the save dialog
  form->updateActions();
  form->action(cmdFileSave)->trigger();
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(fs::path(dialog.asked[0].second).filename(), "photo.zvi");
  EXPECT_EQ(fs::file_size(png), before);
  EXPECT_TRUE(w->Paper()->Modified());
  // Saving into the offered document keeps the picture as it was.
  dialog.answer = dir.filePath(QStringLiteral("photo.zvi")).toStdString();
  form->action(cmdFileSave)->trigger();
  EXPECT_TRUE(fs::exists(dialog.answer));
  EXPECT_EQ(fs::file_size(png), before);
  EXPECT_FALSE(w->Paper()->Modified());
}

// ---- window commands ------------------------------------------------------------------

TEST_F(MainFormFixture, ArrangingNeedsTwoWindowsAndTheWindowListFocusesTheChosenOne) {
  form->updateActions();
  EXPECT_FALSE(form->action(cmdWindowCascade)->isEnabled());
  EXPECT_FALSE(form->action(cmdWindowTileVertical)->isEnabled());
  EXPECT_TRUE(form->action(cmdWindowMinimizeAll)->isEnabled());
  QTemporaryDir dir;
  // Two documents of one caption, in two folders.
  fs::create_directory(dir.path().toStdString() + "/x");
  fs::create_directory(dir.path().toStdString() + "/y");
  TDrawWindow* first = form->openFile(pngFile(dir, "x/same.png"));
  TDrawWindow* second = form->openFile(pngFile(dir, "y/same.png"));
  ASSERT_TRUE(first && second);
  form->updateActions();
  for (int32_t n : std::initializer_list<int32_t>{cmdWindowCascade, cmdWindowTileHorizontal, cmdWindowTileVertical, cmdWindowArrange})
    EXPECT_TRUE(form->action(n)->isEnabled()) << n;

  form->action(cmdWindowTileVertical)->trigger();
  const auto subs = form->mdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 3);
  const int w = form->mdiArea()->viewport()->width();
  EXPECT_EQ(subs[0]->x(), 0);
  EXPECT_NEAR(subs[1]->x(), w / 3, 1);
  EXPECT_EQ(subs[0]->height(), form->mdiArea()->viewport()->height());

  form->updateWindowMRU();
  QList<QAction*> items;
  bool afterSep = false;
  for (QAction* a : form->windowListMenu()->actions()) {
    if (a->isSeparator()) {
      afterSep = true;
      items.clear();
    } else if (afterSep) {
      items << a;
    }
  }
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[1]->text(), QStringLiteral("&2 same.png"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("&3 same.png"));
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  items[1]->trigger();
  EXPECT_EQ(form->AC(), first);

  form->action(cmdWindowMinimizeAll)->trigger();
  for (QMdiSubWindow* s : form->mdiArea()->subWindowList()) EXPECT_TRUE(s->isMinimized());
}

TEST_F(MainFormFixture, TheToolBarSwitchFollowsTheProfile) {
  QToolBar* bar = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  form->action(cmdShowToolBar)->trigger();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(profile.ToolBarView);
  form->updateActions();
  EXPECT_FALSE(form->action(cmdShowToolBar)->isChecked());
}

// ---- status bar -----------------------------------------------------------------------

TEST(StatusText, MemoryCountsAre64BitAndChangeUnitAboveEachPower) {
  const struct {
    uint64_t bytes;
    const char* text;
  } table[] = {
      {0, "Memory : 0 Bytes"},
      {1024, "Memory : 1024 Bytes"},
      {1025, "Memory : 1.00 KB"},
      {1048576, "Memory : 1024.00 KB"},
      {1048577, "Memory : 1.00 MB"},
      {1073741825, "Memory : 1.00 GB"},
      {5ull << 30, "Memory : 5.00 GB"},
      {(5ull << 30) + (1ull << 29), "Memory : 5.50 GB"},
  };
  for (const auto& row : table) EXPECT_EQ(memoryStatusText("Memory", row.bytes), row.text) << row.bytes;
}

TEST(StatusText, AboutBoxSizes) {
  const struct {
    uint64_t bytes;
    const char* text;
  } table[] = {
      {1023, "1023 B"},   {5, "   5 B"},          {1536, "1.50 KB"},
      {3ull << 30, "3.00 GB"}, {(16ull << 30) - (1ull << 29), "15.50 GB"}, {(4ull << 30) + (1ull << 28), "4.25 GB"},
  };
  for (const auto& row : table) EXPECT_EQ(FormatByteSize(row.bytes), row.text) << row.bytes;
  EXPECT_EQ(zoomStatusText(33.333f), "33.3 %");
  EXPECT_EQ(rotationStatusText(-90.0f), "90.0 \xC2\xB0");
  EXPECT_EQ(rotationStatusText(0.0f), "0.0 \xC2\xB0");
}

TEST_F(MainFormFixture, StatusPanelsFollowTheActiveDocument) {
  TDrawWindow* w = form->AC();
  ASSERT_NE(w, nullptr);
  form->setStatusType(stAll);
  uint64_t layers = 0, undo = 0;
  const uint64_t total = w->Paper()->UsedMemory(layers, undo);
  EXPECT_EQ(form->statusText(stiReso).toStdString(), memoryStatusText("Memory", total));
  form->setStatusType(stSize);
  // Rotation pop-up: checked only at the exact quarter turns.
  w->dispatchRotate(-90, true);
  QMenu* rot = form->statusPopup(stiRot);
  ASSERT_NE(rot, nullptr);
  EXPECT_TRUE(rot->actions()[1]->isChecked());
  w->dispatchRotate(-45, true);
  form->statusPopup(stiRot);
  for (QAction* a : rot->actions()) EXPECT_FALSE(a->isChecked());
  form->updateStep();
  EXPECT_EQ(form->statusText(stiRot).toStdString(), "45.0 \xC2\xB0");
  // The zoom pop-up checks the window's step; a click changes it.
  QMenu* zoom = form->statusPopup(stiZoom);
  ASSERT_EQ(zoom->actions().size(), 23);
  zoom->actions()[11]->trigger();
  form->updateStep();
  EXPECT_EQ(form->statusText(stiZoom).toStdString(), "100.0 %");
  EXPECT_TRUE(form->statusPopup(stiZoom)->actions()[11]->isChecked());

  // A press finds its panel by the bar's layout; the gaps between panels are none.
  for (int i = 0; i < stiCount; ++i) {
    const QRect g = form->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->geometry();
    EXPECT_EQ(form->findStatusPart(g.center().x()), i);
  }
  EXPECT_EQ(form->findStatusPart(-5), 255);

  closeStartPaper();
  EXPECT_TRUE(form->statusText(stiReso).isEmpty());
  EXPECT_TRUE(form->statusText(stiZoom).isEmpty());
  EXPECT_EQ(form->statusPopup(stiZoom), nullptr);
  EXPECT_EQ(form->statusPopup(stiRot), nullptr);
  EXPECT_EQ(form->statusPopup(stiReso), nullptr);
  EXPECT_NE(form->statusPopup(stiTabletType), nullptr);
}

// ---- life cycle -------------------------------------------------------------------------

TEST_F(MainFormFixture, ClosingStoresThePlacementAndAModifiedDocumentCanKeepTheProgramOpen) {
  form->move(40, 30);
  form->resize(800, 500);
  settle();
  // The start paper, unmodified, comes before the modified picture: a refusal by the
  // picture leaves both open.
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "a.png"));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(form->documentWindows().size(), 2u);
  w->setModified(true);
  w->askSaveChanges = [](const QString&) { return int(QMessageBox::Cancel); };
  EXPECT_FALSE(form->close());
  settle();
  EXPECT_EQ(form->documentWindows().size(), 2u);
  w->askSaveChanges = [](const QString&) { return int(QMessageBox::No); };
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(profile.mainWinMax);
  EXPECT_EQ(profile.mainWinSize.x, 800);
  EXPECT_EQ(profile.mainWinSize.y, 500);
}

// The close question names the picture as the painter knows it, however often its
// modified mark came and went.
TEST_F(MainFormFixture, TheCloseQuestionNamesThePictureWithoutItsMark) {
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "c.png"));
  ASSERT_NE(w, nullptr);
  w->setModified(true);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("c.png *"));
  w->setModified(false);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("c.png"));
  w->setModified(true);
  QString asked;
  w->askSaveChanges = [&](const QString& text) {
    asked = text;
    return int(QMessageBox::No);
  };
  EXPECT_TRUE(w->close());
  EXPECT_EQ(asked, QStringLiteral("Save the changes to c.png?"));
}

// A brush set that cannot be written at quit is warned of once, while the main window
// is still there, and the program then ends. The warning handler queues its boxes as
// the program's own does: a box opened after the window had gone would keep the
// program from ending.
TEST_F(MainFormFixture, AFailedPresetSaveAtQuitWarnsOnceAndTheProgramEnds) {
  struct SQueuedBoxes : INotice {
    void showWarning(const std::string& text) override {
      QMetaObject::invokeMethod(qApp, [text] { ShowWarningBox(text); }, Qt::QueuedConnection);
    }
  } queued;
  setNotice(&queued);
  QTemporaryDir dir;
  const std::string blocked = dir.filePath(QStringLiteral("afile")).toStdString();
  std::ofstream(blocked) << "x";  // a file where the folder should be: no one can write there
  FakeDialog presetDialog;
  presetDialog.answer = blocked + "/default.pmt";
  setFileDialog(&presetDialog);
  struct SRestore {
    ~SRestore() {
      setNotice(nullptr);
      setFileDialog(nullptr);
    }
  } restore;

  form->warn = [](const std::string& t) { ShowWarningBox(t); };
  TPresetFiles& presets = form->toolForm()->Presets();
  presets.ask = [](const std::string&) { return int32_t(mrYes); };
  profile.PresetSaveAsQuit = 0;
  presets.PenMtdMngr().setModified(true);

  std::vector<QString> shown;
  std::vector<bool> mainWindowUp;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    shown.push_back(box->text());
    mainWindowUp.push_back(form->isVisible());
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  answer.start(10);
  bool lastClosed = false;
  const auto conn = QObject::connect(&app(), &QGuiApplication::lastWindowClosed, [&] { lastClosed = true; });
  // Quit as the keyboard does, inside the running program; a program that never ends is
  // stopped by the guard and fails the test.
  bool stoppedByGuard = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    stoppedByGuard = true;
    QCoreApplication::quit();
  });
  QTimer::singleShot(0, form.get(), [this] {
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    if (form->isVisible()) form->close();
  });
  guard.start(20000);
  QApplication::exec();
  QObject::disconnect(conn);
  answer.stop();

  EXPECT_FALSE(stoppedByGuard);
  EXPECT_TRUE(lastClosed);
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(presetDialog.answer))) << shown[0].toStdString();
  EXPECT_TRUE(mainWindowUp[0]);
}

TEST_F(MainFormFixture, ABatchRunNeverAsksTheServer) {
  SBatchConfig saved = zvConfig();
  zvConfig().renderMode = true;
  EXPECT_FALSE(form->versionCheck()->startVersionCheck(QStringLiteral("https://127.0.0.1:9/")));
  EXPECT_FALSE(form->versionCheck()->running());
  zvConfig() = saved;
  // Nor does a normal one while the address is empty.
  EXPECT_FALSE(form->versionCheck()->startVersionCheck(QString()));
}

TEST_F(MainFormFixture, TheAboutBoxOpensWithoutALicenceFileAndClosesOnAKey) {
  TAboutBox box(profile, form->versionCheck(), form.get());
  box.show();
  EXPECT_TRUE(box.MemoLicense->toPlainText().isEmpty());
  EXPECT_TRUE(box.LblVersion->text().startsWith(QStringLiteral("Zelvane 6.2.10 (")));
  EXPECT_TRUE(box.LblVersion->font().bold());
  EXPECT_TRUE(box.LblPhys->text().contains(QStringLiteral(" / ")));
  // The release line: hidden when checks are off, a bold link when a newer one is known.
  profile.LatestInfoStatus = lisSwitchedOff;
  box.updateReleaseLine();
  EXPECT_TRUE(box.LinkLblLatestVersion->isHidden());
  profile.LatestInfoStatus = lisNewer;
  box.updateReleaseLine();
  EXPECT_FALSE(box.LinkLblLatestVersion->isHidden());
  EXPECT_TRUE(box.LinkLblLatestVersion->font().bold());
  EXPECT_TRUE(box.LinkLblLatestVersion->text().contains(QStringLiteral("<a href=")));
  // A press on the licence text leaves it open; a key closes it with result 1.
  QTest::mouseClick(box.MemoLicense->viewport(), Qt::LeftButton);
  EXPECT_TRUE(box.isVisible());
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), 1);
}

// ---- the chrome, as a painter sees it ----------------------------------------------------

TEST_F(MainFormFixture, ChromeMatchesTheReviewedPicture) {
  closeStartPaper();
  form->resize(900, 600);
  form->updateActions();
  form->updateStep();
  settle();
  const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../app/reference/main_window.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("main_window"), 200);
}

}  // namespace

namespace {

// ---- cursors ------------------------------------------------------------------------------

TEST(Cursors, EveryNumberHasItsPictureAndAHotSpotInsideIt) {
  app();
  loadCursors();
  ASSERT_EQ(cursorTable().size(), 50u);
  std::set<int> numbers;
  for (const SCursorEntry& e : cursorTable()) {
    SCOPED_TRACE(e.resource);
    numbers.insert(e.number);
    const QCursor* c = programCursor(e.number);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(QRect(0, 0, 32, 32).contains(c->hotSpot()));
  }
  EXPECT_EQ(numbers.size(), 50u);
  // Numbers the table leaves out stay the platform's (other tests of this program may
  // register cursors of their own in the same process, so the table is asked).
  for (int unused : {9, 38, 54}) EXPECT_EQ(numbers.count(unused), 0u);
  EXPECT_STREQ(cursorTable()[4].resource, "CR_DRAG");
  EXPECT_EQ(cursorTable()[4].number, -12);
  // The no-entry sign's hot spot is its centre; the pencil's is its cross.
  EXPECT_EQ(programCursor(56)->hotSpot(), QPoint(16, 16));
  EXPECT_EQ(programCursor(12)->hotSpot(), QPoint(6, 6));
}

TEST(Cursors, AWindowsCursorFileKeepsItsHotSpot) {
  app();
  QTemporaryDir dir;
  const QString ico = dir.filePath(QStringLiteral("arrow.ico")), cur = dir.filePath(QStringLiteral("arrow.cur"));
  // PIL writes an icon; a cursor file is the same with type 2 and the hot spot where an
  // icon keeps its planes and bit count.
  const std::string make =
      "/usr/bin/python3 -c \"from PIL import Image\nim=Image.new('RGBA',(32,32),(0,0,0,0))\n"
      "for i in range(32): im.putpixel((i,i),(0,0,0,255))\nim.save('" + ico.toStdString() +
      "',sizes=[(32,32)],bitmap_format='bmp')\"";
  ASSERT_EQ(std::system(make.c_str()), 0);
  QFile in(ico);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  bytes[2] = 2;
  bytes[10] = 7;  // x
  bytes[11] = 0;
  bytes[12] = 9;  // y
  bytes[13] = 0;
  QFile out(cur);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  const auto c = loadCursorFile(cur);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->hotSpot(), QPoint(7, 9));
  EXPECT_EQ(c->pixmap().size(), QSize(32, 32));
  // A file that holds no picture gives none.
  QFile bad(dir.filePath(QStringLiteral("bad.cur")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a cursor");
  bad.close();
  EXPECT_FALSE(loadCursorFile(dir.filePath(QStringLiteral("bad.cur"))).has_value());
}

}  // namespace

namespace {

TEST_F(MainFormFixture, DroppedUrlsOpenWhateverTheLengthOfTheirPath) {
  closeStartPaper();
  QTemporaryDir dir;
  // Deeper than the 259 characters an old drop buffer held.
  std::string deep = dir.path().toStdString();
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  fs::create_directories(deep);
  TMTC img(8, 8);
  img.fillAll(0xFF00FF00u);
  const std::string path = deep + "/green.png";
  ASSERT_EQ(SaveImageFile(path, img, 72), ST_OK);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
  ASSERT_EQ(form->documentWindows().size(), 1u);
  EXPECT_EQ(form->documentWindows()[0]->filePath, fs::canonical(path).string());
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormFixture, AHintShowsInItsOwnPanelAndLeavesTheOthers) {
  form->updateStep();
  const QString zoom = form->statusText(stiZoom);
  QStatusTipEvent tip(QStringLiteral("Undo|Undo the last step"));
  QCoreApplication::sendEvent(form.get(), &tip);
  EXPECT_EQ(form->statusText(stiHint), QStringLiteral("Undo the last step"));
  EXPECT_EQ(form->statusText(stiZoom), zoom);
  EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->isVisible());
  EXPECT_EQ(form->action(cmdEditUndo)->statusTip(), QStringLiteral("Undo"));
}

}  // namespace

namespace {

TEST_F(MainFormFixture, AboutBoxMatchesTheReviewedPicture) {
  profile.LatestInfoStatus = lisLatest;
  TAboutBox box(profile, nullptr, form.get());
  // The machine's own numbers would differ from run to run.
  box.LblPhys->setText(QStringLiteral("Physical memory: 5.25 GB / 15.50 GB"));
  box.LblVirtual->setText(QStringLiteral("Address space: 1.20 GB / 128.00 TB"));
  box.LblPageFile->setText(QStringLiteral("Swap:    0 B /    0 B"));
  box.MemoLicense->setPlainText(QStringLiteral("Zelvane is free to use.\nSee the licence file beside the program."));
  box.show();
  settle();
  const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../app/reference/about_box.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("about_box"), 200);
}

}  // namespace

namespace {

TEST_F(MainFormFixture, TheActiveDocumentsPlaceOpensTheNextRunsFirstDocument) {
  QTemporaryDir dir;
  TDrawWindow* a = form->openFile(pngFile(dir, "a.png", 40, 30));
  ASSERT_NE(a, nullptr);
  QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(a->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->setGeometry(30, 20, 300, 200);
  form->mdiArea()->setActiveSubWindow(frame);
  // The start paper, created first, closes after the active one.
  EXPECT_TRUE(form->close());
  EXPECT_EQ(profile.FLastWindowPos.x, 30);
  EXPECT_EQ(profile.FLastWindowPos.y, 20);
  EXPECT_EQ(profile.FLastWindowWidth, 300);
  EXPECT_EQ(profile.FLastWindowHeight, 200);
  form.reset();
  settle();
  // The next main window gives its first document that place and size.
  makeForm();
  ASSERT_EQ(form->documentWindows().size(), 1u);
  EXPECT_EQ(form->documentWindows()[0]->parentWidget()->geometry(), QRect(30, 20, 300, 200));
}

}  // namespace

namespace {

// A file that fails to open leaves the place a closed document gave the next one.
TEST_F(MainFormFixture, AFileThatFailsToOpenLeavesTheNextDocumentsPlace) {
  QTemporaryDir dir;
  TDrawWindow* a = form->openFile(pngFile(dir, "a.png", 40, 30));
  ASSERT_NE(a, nullptr);
  QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(a->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->setGeometry(30, 20, 300, 200);
  frame->close();
  settle();
  ASSERT_EQ(profile.FLastWindowWidth, 300);
  const std::string bad = dir.filePath(QStringLiteral("bad.png")).toStdString();
  std::ofstream(bad) << "not a picture";
  EXPECT_EQ(form->openFile(bad), nullptr);
  settle();
  EXPECT_EQ(profile.FLastWindowPos.x, 30);
  EXPECT_EQ(profile.FLastWindowPos.y, 20);
  EXPECT_EQ(profile.FLastWindowWidth, 300);
  EXPECT_EQ(profile.FLastWindowHeight, 200);
}

}  // namespace

namespace {

// A painter's first drag leaves a visible line, on the start paper as on an opened picture.
TEST_F(MainFormFixture, AMouseDragPaintsAVisibleLineOnEveryNewDocument) {
  QTemporaryDir dir;
  TMTC white(160, 120);
  white.fillAll(0xFFFFFFFFu);
  const std::string png = dir.filePath(QStringLiteral("white.png")).toStdString();
  ASSERT_EQ(SaveImageFile(png, white, 72), ST_OK);
  TDrawWindow* start = form->AC();
  TDrawWindow* opened = form->openFile(png);
  for (TDrawWindow* w : {start, opened}) {
    ASSERT_NE(w, nullptr);
    form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    w->brushGhost = false;
    const QPoint a(w->width() / 4, w->height() / 2), b(w->width() * 3 / 4, w->height() / 2);
    auto mouse = [&](QEvent::Type t, QPoint p, Qt::MouseButton bt, Qt::MouseButtons bs) {
      QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), bt, bs, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i) mouse(QEvent::MouseMove, a + (b - a) * i / 20, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    for (int i = 0; i < 5000; ++i) {
      QApplication::processEvents();
      bool done = w->mergeThreadIdle();
      for (int l = 0; l < 5; ++l) done = done && w->getDoneMerge(l);
      if (done) break;
      QTest::qWait(1);
    }
    ASSERT_TRUE(w->Paper()->Modified());
    const TMTC* img = w->Paper()->GetMergedImage(0);
    ASSERT_NE(img, nullptr);
    int dark = 0;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x)
        if ((img->getColor(x, y) & 0xFFFFFFu) != 0xFFFFFFu) ++dark;
    EXPECT_GT(dark, 20) << w->windowTitle().toStdString();
  }
}

}  // namespace

namespace {

void spinUntilSet(const std::atomic<bool>& flag) {
  // Generous: a loaded machine may take long; the test never asserts how long it took.
  for (int i = 0; i < 6000 && !flag; ++i) QTest::qWait(10);
}

// A second start hands over a modified document's file; the question whether to discard
// the changes is answered only after the second start stopped waiting for it.
TEST_F(MainFormFixture, AHandedOverFileAnsweredAfterTheSenderGaveUpLeavesTheProgramRunning) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string path = pngFile(dir, "kept.png", 24, 18);
  TDrawWindow* a = form->openFile(path);
  ASSERT_NE(a, nullptr);
  a->setModified(true);

  TSingleInstance receiver(dir.filePath(QStringLiteral("rt/zV6 Application")));
  receiver.onPath = [this](const QString& p) { form->openHandedFile(p.toStdString()); };
  ASSERT_EQ(receiver.run({}), 0);
  std::atomic<bool> senderDone{false};
  form->confirm = [&](const std::string& t, uint16_t) {
    questions.push_back(t);
    spinUntilSet(senderDone);
    settle();
    return mrYes;
  };
  // A second start that goes away (killed) while its file is in hand.
  std::thread sender([&] {
    QLocalSocket s;
    s.connectToServer(dir.filePath(QStringLiteral("rt/zV6 Application")));
    if (s.waitForConnected(30000)) {
      const QByteArray utf = QString::fromStdString(path).toUtf8();
      QByteArray msg("QP");
      for (int i = 0; i < 4; ++i) msg.append(char((utf.size() >> (8 * i)) & 0xFF));
      s.write(msg + utf);
      s.waitForBytesWritten(30000);
      s.waitForReadyRead(30000);  // the answer to the query: the path is in hand then
      QThread::msleep(100);
      s.abort();
    }
    senderDone = true;
  });
  spinUntilSet(senderDone);
  sender.join();
  settle();
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_EQ(form->documentWindows().size(), 1u);
  EXPECT_FALSE(form->AC()->Paper()->Modified());

  // Still the running instance: the next start's file opens here.
  const std::string next = pngFile(dir, "next.png", 30, 20);
  std::atomic<bool> done{false};
  std::atomic<bool> allTaken{false};
  std::thread later([&] {
    TSingleInstance third(dir.filePath(QStringLiteral("rt/zV6 Application")));
    allTaken = third.run({QString::fromStdString(next)}) == 1 && third.unhanded().isEmpty();
    done = true;
  });
  spinUntilSet(done);
  later.join();
  EXPECT_TRUE(allTaken);
  EXPECT_EQ(form->documentWindows().size(), 2u);
  ASSERT_NE(form->AC(), nullptr);
  EXPECT_EQ(form->AC()->Paper()->PaperSize().x, 30);
}

// A question asked while none of the program's windows is active belongs to the main
// window, so that it opens above it.
TEST_F(MainFormFixture, AQuestionAskedWhileNoWindowIsActiveIsOwnedByTheMainWindow) {
  QApplication::setActiveWindow(nullptr);
  QWidget* owner = nullptr;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    owner = box->parentWidget();
    box->button(QMessageBox::No)->click();
  });
  poll.start(10);
  EXPECT_EQ(ConfirmBox("Discard?", mbYes | mbNo), mrNo);
  EXPECT_TRUE(seen);
  EXPECT_EQ(owner, form.get());
}

}  // namespace

namespace {

// Files opened one after another (no place kept from an earlier document) open within
// the area the palettes leave free, each a step down and right of the one before.
TEST_F(MainFormFixture, OpenedDocumentsLandInViewBesideThePalettes) {
  closeStartPaper();
  profile.FLastWindowWidth = profile.FLastWindowHeight = -1;
  QTemporaryDir dir;
  const QRect area = form->mdiArea()->viewport()->rect();
  const QPoint origin = form->mdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
  QRect free = form->toolForm()->DocumentArea(QRect(origin, area.size())).translated(-origin);
  if (free.width() < 320 || free.height() < 240) free = area;
  std::vector<QPoint> corners;
  for (int i = 0; i < 4; ++i) {
    TDrawWindow* w = form->openFile(pngFile(dir, "p" + std::to_string(i) + ".png", 200, 150));
    ASSERT_NE(w, nullptr);
    settle();
    const QRect g = w->parentWidget()->geometry();
    EXPECT_TRUE(free.contains(g)) << i << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    corners.push_back(g.topLeft());
  }
  for (size_t i = 1; i < corners.size(); ++i) EXPECT_EQ(corners[i] - corners[i - 1], QPoint(24, 24)) << i;
}

// The layer panel shows an opened picture in its thumbnail at once, without a click on
// the new window.
TEST_F(MainFormFixture, AnOpenedPictureShowsInItsLayerThumbnailAtOnce) {
  QTemporaryDir dir;
  TDrawWindow* w = form->openFile(pngFile(dir, "thumb.png", 64, 48));
  ASSERT_NE(w, nullptr);
  settle();
  const CLayerData* ld = w->Paper()->getActiveLayerData();
  ASSERT_NE(ld, nullptr);
  ASSERT_TRUE(ld->previewTC);
  const TMTC& pv = *ld->previewTC;
  EXPECT_EQ(pv.getColor(pv.width() / 2, pv.height() / 2) & 0xFFFFFFu, 0x3366CCu);
}

// Cascade keeps every window a usable size inside the area, stepped so each title shows.
TEST_F(MainFormFixture, CascadeStepsTheWindowsAndKeepsThemUsable) {
  QTemporaryDir dir;
  for (int i = 0; i < 2; ++i) ASSERT_NE(form->openFile(pngFile(dir, "c" + std::to_string(i) + ".png", 64, 48)), nullptr);
  form->updateActions();
  QMenu* docs = form->windowListMenu();
  QAction* cascade = form->action(cmdWindowCascade);
  ASSERT_TRUE(docs->actions().contains(cascade));
  cascade->trigger();
  settle();
  const QRect area = form->mdiArea()->viewport()->rect();
  const auto subs = form->mdiArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(subs.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QRect g = subs[i]->geometry();
    EXPECT_TRUE(area.contains(g)) << i;
    EXPECT_GE(g.width(), area.width() / 2) << i;
    EXPECT_GE(g.height(), area.height() / 2) << i;
    EXPECT_EQ(g.topLeft(), QPoint(24 * i, 24 * i)) << i;
  }
  // The active window stays on top.
  EXPECT_EQ(form->mdiArea()->activeSubWindow(), subs.back());
}

// A panel hidden behind another tab is unchecked in the window menu and its key brings
// it to the front; the next press collapses its group, the one after opens it again;
// the panel stays in its pane throughout.
TEST_F(MainFormFixture, PanelKeysBringATabToTheFrontThenCollapseItsGroup) {
  TToolForm* tf = form->toolForm();
  ASSERT_NE(tf, nullptr);
  struct Row {
    int32_t number;
    TDockViewTag tag;
  };
  const Row rows[] = {{262, dvOption}, {263, dvNavigator}, {264, dvInformation}, {265, dvEvent}, {266, dvColor},
                      {267, dvSwatch}, {268, dvBrush},     {269, dvLayer},       {270, dvMask}};
  const Row* hidden = nullptr;
  for (const Row& r : rows)
    if (tf->View(r.tag)->DisplayState() == ddsNotActive) {
      hidden = &r;
      break;
    }
  ASSERT_NE(hidden, nullptr) << "the default layout has tabs behind others";
  TzVDockView* v = tf->View(hidden->tag);
  TDockViewManager* pane = v->DockViewManager();
  ASSERT_NE(pane, nullptr);
  form->updateActions();
  EXPECT_FALSE(form->action(hidden->number)->isChecked());
  const auto key = [&] {
    TDrawWindow* w = form->AC();
    w->setFocus();
    QTest::keyClick(w, Qt::Key(Qt::Key_0 + (hidden->number - 261)), Qt::ControlModifier);
    settle();
    form->updateActions();
  };
  key();
  EXPECT_EQ(v->DisplayState(), ddsDisplay);
  EXPECT_TRUE(form->action(hidden->number)->isChecked());
  key();
  EXPECT_EQ(v->DisplayState(), ddsCollapsed);
  EXPECT_FALSE(form->action(hidden->number)->isChecked());
  EXPECT_EQ(v->DockViewManager(), pane);
  key();
  EXPECT_EQ(v->DisplayState(), ddsDisplay);
  EXPECT_EQ(v->DockViewManager(), pane);
  EXPECT_GE(pane->IndexOf(v), 0);
}

// The about box closes on a press anywhere outside it.
TEST_F(MainFormFixture, APressOutsideTheAboutBoxClosesIt) {
  bool pressed = false;
  int polls = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activePopupWidget());
    if (!box || !box->isVisible()) return;
    if (!pressed) {
      pressed = true;
      // A pop-up is handed every press, also one outside it (here above and left of it).
      QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    } else if (++polls > 2000) {
      box->done(0);  // it did not close: end the test's wait
    }
  });
  poll.start(10);
  const bool result = ExecAboutBox(profile, nullptr, form.get());
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(result);
}

// A question whose Yes throws work away is answered No by a hurried Return: the
// document opened again over its changes, and the whole undo history, stay.
TEST_F(MainFormFixture, ReturnAtAQuestionThatLosesWorkKeepsTheWork) {
  closeStartPaper();
  QTemporaryDir dir;
  const std::string path = pngFile(dir, "kept.png", 24, 18);
  TDrawWindow* a = form->openFile(path);
  ASSERT_NE(a, nullptr);
  a->setModified(true);
  form->confirm = [](const std::string& t, uint16_t b) { return ConfirmBox(t, b); };
  QStringList asked;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked << box->text();
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  poll.start(10);
  EXPECT_EQ(form->openFile(path), a);
  ASSERT_EQ(form->documentWindows().size(), 1u);
  EXPECT_TRUE(form->AC()->Paper()->Modified());
  TPaper& p = *form->AC()->Paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {2, 2}, {12, 10}, matNew, true));
  const int32_t undos = p.getUndoMngr()->getUndoCnt();
  ASSERT_GT(undos, 0);
  form->updateActions();
  ASSERT_TRUE(form->action(57)->isEnabled());
  form->action(57)->trigger();
  EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), undos);
  poll.stop();
  ASSERT_EQ(asked.size(), 2) << asked.join("|").toStdString();
  EXPECT_TRUE(asked[0].startsWith("Discard the changes")) << asked[0].toStdString();
}

// ---- what the painter is left on ------------------------------------------------------

// A file that fails to open leaves the document that was active active, and the others
// stacked as they were: the next stroke lands where the painter was and no document
// ends up hidden behind one that was below it.
TEST_F(MainFormFixture, AFailedOpenLeavesTheActiveDocumentActive) {
  QTemporaryDir dir;
  ASSERT_EQ(form->documentWindows().size(), 1u);  // the start paper
  ASSERT_NE(form->openFile(pngFile(dir, "first.png")), nullptr);
  TDrawWindow* good = form->openFile(pngFile(dir, "good.png"));
  ASSERT_NE(good, nullptr);
  settle();
  ASSERT_EQ(form->AC(), good);
  const auto stacked = form->mdiArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stacked.size(), 3);
  const std::string bad = dir.filePath(QStringLiteral("bad.psd")).toStdString();
  std::ofstream(bad, std::ios::binary) << "8BPS!";
  dialog.answer = bad;
  QTest::keyClick(good, Qt::Key_O, Qt::ControlModifier);
  settle();
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(form->documentWindows().size(), 3u);
  EXPECT_EQ(form->AC(), good);
  EXPECT_EQ(form->mdiArea()->subWindowList(QMdiArea::StackingOrder), stacked);
}

// Every save of a document puts it first among the recent files: Save (Ctrl+S) as Save
// As does, for a new paper and for a document saved again.
TEST_F(MainFormFixture, EverySaveOfADocumentGoesFirstInRecentFiles) {
  QTemporaryDir dir;
  TDrawWindow* paper = form->AC();
  ASSERT_NE(paper, nullptr);
  const std::string named =
      fs::weakly_canonical(dir.filePath(QStringLiteral("painted.zvi")).toStdString()).string();
  dialog.answer = named;
  confirmAnswer = mrYes;  // overwrite the document in place
  QTest::keyClick(paper, Qt::Key_S, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(fs::exists(named));
  ASSERT_FALSE(form->fileMRUList().items().empty());
  EXPECT_EQ(form->fileMRUList().items().front(), named);
  // Another file opened goes before it; saving the document again brings it back first.
  const std::string other = fs::canonical(pngFile(dir, "other.png")).string();
  ASSERT_NE(form->openFile(other), nullptr);
  settle();
  EXPECT_EQ(form->fileMRUList().items().front(), other);
  form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(paper->parentWidget()));
  settle();
  ASSERT_EQ(form->AC(), paper);
  paper->setModified(true);
  QTest::keyClick(paper, Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(form->fileMRUList().items().front(), named);
  // The save the closing window asks for ("save the changes?" answered Yes) does too.
  ASSERT_NE(form->openFile(other), nullptr);
  settle();
  ASSERT_EQ(form->fileMRUList().items().front(), other);
  form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(paper->parentWidget()));
  settle();
  paper->setModified(true);
  paper->askSaveChanges = [](const QString&) { return int(QMessageBox::Yes); };
  QTest::keyClick(paper, Qt::Key_W, Qt::ControlModifier);
  settle();
  EXPECT_EQ(form->documentWindows().size(), 1u);
  EXPECT_EQ(form->fileMRUList().items().front(), named);
}

// Cascade leaves free the part of the area that the floating views cover, as a new
// window does: no document's title bar or close button sits under them. One floating
// window is put over the right of the document area (the test screen is too narrow for
// the whole default layout to leave a usable part), the others are put away; Cascade is
// chosen from the Window menu with the mouse.
TEST_F(MainFormFixture, CascadeKeepsTheDocumentsOffTheFloatingViews) {
  QTemporaryDir dir;
  for (const char* n : {"a.png", "b.png", "c.png"})
    ASSERT_NE(form->openFile(pngFile(dir, n, 300, 200)), nullptr);
  settle();
  QMdiArea* mdi = form->mdiArea();
  const QPoint origin = mdi->viewport()->mapToGlobal(QPoint(0, 0));
  const QRect area(origin, mdi->viewport()->size());
  TToolForm* tool = form->toolForm();
  ASSERT_NE(tool, nullptr);
  TDockFloatForm* over = tool->View(dvLayer)->DockFloatForm();
  ASSERT_NE(over, nullptr);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TDockFloatForm*>(w); f && f != tool && f != over) f->hide();
  over->move(area.right() - 250, area.top() + 40);
  settle();
  const QRect free = tool->DocumentArea(area);
  ASSERT_EQ(free.right() + 1, over->frameGeometry().left());
  ASSERT_GE(free.width(), 320);
  // Through the menus as the painter goes: Window, Documents, Cascade.
  QMenuBar* bar = form->menuBar();
  const auto clickItem = [](QWidget* on, QRect r) {
    QTest::mouseClick(on, Qt::LeftButton, {}, r.center());
    settle();
  };
  QAction* window = nullptr;
  for (QAction* a : bar->actions())
    if (a->menu() && a->menu()->actions().contains(form->windowListMenu()->menuAction())) window = a;
  ASSERT_NE(window, nullptr);
  clickItem(bar, bar->actionGeometry(window));
  ASSERT_TRUE(window->menu()->isVisible());
  // A submenu opens when the pointer rests on its entry.
  QTest::mouseMove(window->menu(),
                   window->menu()->actionGeometry(form->windowListMenu()->menuAction()).center());
  for (int i = 0; i < 100 && !form->windowListMenu()->isVisible(); ++i) QTest::qWait(10);
  ASSERT_TRUE(form->windowListMenu()->isVisible());
  QAction* cascade = form->action(cmdWindowCascade);
  ASSERT_TRUE(cascade->isEnabled());
  clickItem(form->windowListMenu(), form->windowListMenu()->actionGeometry(cascade));
  EXPECT_FALSE(form->windowListMenu()->isVisible());
  const auto subs = mdi->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(subs.size(), 4);  // the first paper and the three pictures
  for (int i = 0; i < int(subs.size()); ++i) {
    const QRect g(subs[i]->mapToGlobal(QPoint(0, 0)), subs[i]->size());
    EXPECT_TRUE(free.contains(g)) << i << ": " << g.x() << "," << g.y() << " " << g.width() << "x"
                                  << g.height();
    // Stepped down and right from the free part's corner.
    EXPECT_EQ(g.topLeft(), free.topLeft() + QPoint(24 * i, 24 * i)) << i;
  }
}

// A document named on the command line shows in the navigator at once, as a new paper
// does; a transparent paper shows there over the checkerboard the canvas shows.
TEST_F(MainFormFixture, TheNavigatorShowsADocumentNamedOnTheCommandLine) {
  QTemporaryDir dir;
  // The program's own document file (a picture file opens through another road).
  TDrawWindow* made = form->openFile(pngFile(dir, "named.png", 200, 150));
  ASSERT_NE(made, nullptr);
  const std::string file = dir.filePath(QStringLiteral("named.zvi")).toStdString();
  ASSERT_EQ(SaveDocumentFileStatus(file, *made->Paper(), defaultSaveFlags(*made->Paper(), true)), ST_OK);
  form->close();
  form.reset();
  settle();
  form = std::make_unique<TMainForm>(profile, &store);
  form->warn = form->error = form->inform = [](const std::string&) {};
  form->fileDialog = &dialog;
  form->setParamFiles({file});
  form->resize(900, 600);
  form->show();
  for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
  settle();
  ASSERT_EQ(form->documentWindows().size(), 1u);
  ASSERT_NE(form->toolForm(), nullptr);
  TPreviewControl* nav = form->toolForm()->DocPanels().preview.get();
  // The pixels of the picture, inside the navigator's sunken frame (whose lit edges are
  // white whatever it shows).
  const auto shown = [&](auto test) {
    const QImage img = nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TRect in = nav->InnerRect();
    int n = 0;
    for (int y = std::max(in.Top, 0); y < std::min(in.Bottom, img.height()); ++y)
      for (int x = std::max(in.Left, 0); x < std::min(in.Right, img.width()); ++x)
        n += test(QColor(img.pixel(x, y))) ? 1 : 0;
    return n;
  };
  EXPECT_GT(shown([](QColor c) { return c.red() == 0x33 && c.green() == 0x66 && c.blue() == 0xCC; }), 100);

  // A transparent paper: the canvas's two checker greys, not white.
  ASSERT_TRUE(form->newPaperWindow(200, 150, 72, true, true, "clear"));
  settle();
  EXPECT_GT(shown([](QColor c) { return c == QColor(0xC8, 0xC8, 0xC8); }), 50);
  EXPECT_GT(shown([](QColor c) { return c == QColor(0xE0, 0xE0, 0xE0); }), 50);
  EXPECT_EQ(shown([](QColor c) { return c == QColor(Qt::white); }), 0);
}

}  // namespace

}  // namespace zvt_app_MainForm_test
