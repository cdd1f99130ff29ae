// The main window's menus: which commands a painter is offered with and without a
// document, what the view and layer commands do, and a session painted through the
// menus that replays from its exported recording to the same picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QBuffer>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QFileSystemModel>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>

#include "profile/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/QtFileDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "profile/SettingsStore.h"
#include "app/ShortCut.h"
#include "app/ShortCutRouter.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "docwindow/tools/Clipboard.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "files/ImageFiles.h"
#include "dialogs/files/PreviewFileDialog.h"
#include "dialogs/filters/FloorDialog.h"
#include "panels/doc/EventListView.h"
#include "platform/FileDialog.h"
#include "playback/paperPlayback.h"
#include "text/fontTextEditor.h"
#include "dialogs/text/FontWindow2.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/options/FrameOptEvent.h"
#include "toolwindow/options/OptionFrames.h"
#include "transform/selectTransform.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/panels/EventLogMenu.h"
#include "ui/MessageBox.h"
#include "ui/ModCtrls.h"
#include "../ui/QtTestApp.h"
#include "../docwindow/recordingFixture.h"

namespace zvt_app_MainFormMenus_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "MainFormMenus_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* q = zvtest::existingOrNewApp(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    return q;
  }();
  return *a;
}

struct AnswerDialog : IFileDialog {
  std::string answer;
  bool execFileDialog(int, const std::string&, std::string& chosen) override {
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

struct Menus : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;
  AnswerDialog dialog;
  std::vector<std::string> messages;

  void SetUp() override {
    app();
    resetFilterRepeat();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    form = std::make_unique<TMainForm>(profile, &store);
    auto note = [this](const std::string& t) { messages.push_back(t); };
    form->warn = form->error = form->inform = note;
    form->confirm = [](const std::string&, uint16_t) { return int32_t(mrNo); };
    form->fileDialog = &dialog;
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    form->mdiArea()->closeAllSubWindows();
    // What another test left on the clipboard would offer new-from-clipboard and paste.
    QApplication::clipboard()->clear();
    settle();
  }
  void TearDown() override {
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    settle();
  }
  TDrawWindow& newDocument(int32_t w, int32_t h) {
    EXPECT_TRUE(form->newPaperWindow(w, h, 72, false, true, "menus"));
    settle();
    TDrawWindow* d = form->AC();
    EXPECT_NE(d, nullptr);
    return *d;
  }
  bool enabled(int32_t n) {
    form->updateActions();
    return form->action(n)->isEnabled();
  }
  void run(int32_t n) {
    form->updateActions();
    ASSERT_TRUE(form->action(n)->isEnabled()) << n;
    form->action(n)->trigger();
    settle();
  }
};

// The commands stay in their menus; which are offered depends on the document's state.
TEST_F(Menus, CommandsAreOfferedExactlyWhenTheyCanRun) {
  // With no document only the commands that need none are offered.
  const int32_t free[] = {16, 18, 19, 32, 59, 60, 227, 228, 229, 230, 231, 232, 275, 276, 288, 290};
  for (int32_t n : free) EXPECT_TRUE(enabled(n)) << n;
  const int32_t documentOnly[] = {17,  20,  21,  22,  23,  24,  48,  49,  52,  53,  54,  55,  56,  57,  58,  65,
                                  67,  68,  69,  70,  71,  72,  73,  81,  82,  83,  84,  85,  86,  87,  88,  89,
                                  90,  91,  92,  93,  94,  95,  96,  97,  104, 105, 106, 107, 110, 119, 128, 129,
                                  130, 131, 132, 133, 134, 135, 137, 138, 139, 140, 141, 143, 160, 161, 166, 175,
                                  179, 180, 202, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 219, 220, 221,
                                  222, 223, 224, 225, 226, 237, 238, 239, 240, 1372, 1536, 1537, 1538, 1539, 1540,
                                  1541, 1542, 1543};
  for (int32_t n : documentOnly) EXPECT_FALSE(enabled(n)) << n;

  TDrawWindow& w = newDocument(200, 150);
  TPaper& p = *w.Paper();
  struct SCase {
    int32_t number;
    bool on;
    const char* why;
  };
  // A fresh document: one visible raster layer, no selection, nothing to undo, and only
  // the paper's hidden rulers.
  const SCase fresh[] = {
      {20, true, "close"},          {21, true, "save"},
      {48, false, "nothing to undo"}, {57, false, "no history"},
      {54, true, "fill"},           {55, true, "clear the layer"},
      {56, true, "luminance to transparency"},
      {65, false, "crop needs a selection"}, {67, true, "canvas colour shown"},
      {68, true, "flip image"},     {73, true, "invert image"},
      {81, true, "duplicate"},      {82, false, "the only layer"},
      {93, false, "merge down the bottom layer"}, {94, true, "merge visible"},
      {104, false, "the one visible layer is the active one"},
      {105, false, "all visible"},  {106, true, "one visible"},
      {86, false, "no clipping group"}, {119, false, "not a text layer"},
      {128, true, "select all"},    {129, false, "nothing selected"},
      {130, false, "nothing to invert"}, {132, false, "nothing to grow"},
      {141, false, "only one selection mask"}, {143, false, "no mask beyond the canvas"},
      {160, false, "no filter run yet"}, {166, true, "negative"},
      {175, true, "gaussian blur"}, {179, true, "clouds"},
      {225, false, "not playing"},  {237, false, "not playing"},
      {1536, true, "new ruler"},
      {1541, false, "no ruler to duplicate"}, {208, true, "zoom in"},
      {219, true, "pattern switch"}, {222, true, "smooth zoom"}};
  for (const SCase& c : fresh) EXPECT_EQ(enabled(c.number), c.on) << c.number << " " << c.why;

  // A selection, a second layer above and a ruler change the answers.
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {10, 10}, {60, 40}, matNew, true));
  run(81);
  run(1536);
  const SCase later[] = {{65, true, "crop"},        {129, true, "deselect"},      {130, true, "invert"},
                         {132, true, "grow"},       {82, true, "two layers"},     {93, true, "merge down"},
                         {238, true, "a ruler"},    {1541, true, "duplicate ruler"}, {48, true, "undo"},
                         {57, true, "history"},     {83, true, "layer via copy"}, {140, true, "duplicate mask"}};
  for (const SCase& c : later) EXPECT_EQ(enabled(c.number), c.on) << c.number << " " << c.why;
  // A locked layer takes no filter, fill or deletion.
  ASSERT_TRUE(p.EventMultipleLayersLocked({p.ActiveLayer()}, true, true));
  for (int32_t n : {54, 82, 166, 175, 88}) EXPECT_FALSE(enabled(n)) << n;

  // The playback speed is checked by ranges of the profile's wait.
  for (auto [wait, checked] : {std::pair{0, 227}, {1, 228}, {3, 229}, {8, 230}, {9, 231}, {20, 232}}) {
    profile.eventWait = wait;
    form->updateActions();
    for (int32_t n = 227; n <= 232; ++n) EXPECT_EQ(form->action(n)->isChecked(), n == checked) << wait << " " << n;
  }
}

// A menu as its command numbers in order: "|" a separator, "[...]" a submenu.
std::string layoutOf(const QMenu& m) {
  std::string out;
  for (QAction* a : m.actions()) {
    if (!out.empty()) out += ' ';
    if (a->isSeparator())
      out += '|';
    else if (a->menu())
      out += '[' + layoutOf(*a->menu()) + ']';
    else
      out += a->data().toInt() ? std::to_string(a->data().toInt()) : a->objectName().toStdString();
  }
  return out;
}

// The menus hold their commands in the painter's order, grouped into submenus.
// The commands follow what changes them with no refresh on a clock: the clipboard's
// content, the user's input, and a step the document took by itself.
TEST_F(Menus, CommandsFollowTheClipboardInputAndTheDocumentWithoutPolling) {
  TDrawWindow& w = newDocument(40, 30);
  QAction& paste = *form->action(cmdEditPasteNew);
  QAction& undo = *form->action(cmdEditUndo);
  settle();
  EXPECT_FALSE(paste.isEnabled());
  QImage img(4, 3, QImage::Format_ARGB32);
  img.fill(0xFF336699u);
  putImageOnClipboard(img);
  settle();
  EXPECT_TRUE(paste.isEnabled());
  QApplication::clipboard()->clear();
  settle();
  EXPECT_FALSE(paste.isEnabled());
  // A step taken without input shows once the document's undo top moved.
  EXPECT_FALSE(undo.isEnabled());
  ASSERT_TRUE(w.doSelectFill(w.Paper()->ActiveLayer(), 0xFF102030u, true, true));
  QTRY_VERIFY_WITH_TIMEOUT(undo.isEnabled(), 5000);
  // A key press that undoes it shows at once after the key.
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_FALSE(undo.isEnabled());
}

// A damaged picture on the clipboard: the paste commands are offered (a picture kind is
// there), and Ctrl+V and new-from-clipboard each say what is wrong instead of doing
// nothing. The document is left as it was.
TEST_F(Menus, ADamagedClipboardPictureIsOfferedAndRefusedWithAMessage) {
  TDrawWindow& w = newDocument(40, 30);
  QImage whole(64, 48, QImage::Format_ARGB32);
  whole.fill(0xFF336699u);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(whole.save(&buf, "PNG"));
  const struct {
    const char* what;
    QString kind;
    QByteArray bytes;
  } cases[] = {
      {"signature then garbage", QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\xEE')},
      {"cut after its header", QStringLiteral("image/png"), png.left(40)},
      {"our bitmap form, garbage", QString::fromLatin1(kMimeDibV5), QByteArray(200, '\x7F')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* m = new QMimeData;
    m->setData(c.kind, c.bytes);
    QApplication::clipboard()->setMimeData(m);
    settle();
    EXPECT_TRUE(enabled(cmdEditPasteNew));
    EXPECT_TRUE(enabled(cmdFileNewFromCB));
    const int32_t layers = w.Paper()->getLayerCount();
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown << box->text();
        box->close();
      }
    });
    closer.start(10);
    w.activateWindow();
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    settle();
    closer.stop();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("cannot be read"))) << shown[0].toStdString();
    EXPECT_EQ(w.Paper()->getLayerCount(), layers);
    EXPECT_FALSE(w.Paper()->Modified());
    messages.clear();
    const size_t windows = form->documentWindows().size();
    run(cmdFileNewFromCB);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be read"), std::string::npos) << messages[0];
    EXPECT_EQ(form->documentWindows().size(), windows);
  }
}

TEST_F(Menus, MenusHoldTheirCommandsInOrder) {
  std::map<QString, std::string> menus;
  for (QAction* a : form->menuBar()->actions())
    if (a->menu()) menus[QString(a->text()).remove('&')] = layoutOf(*a->menu());
  EXPECT_EQ(menus["Edit"], "48 49 | 50 51 52 53 | 54 55 56 | 57 | 59 60 61");
  EXPECT_EQ(menus["Image"], "64 65 | 66 67 | 68 69 | 70 71 72 | 73");
  EXPECT_EQ(menus["Select"], "128 129 130 | 131 | 132 133 | 134 135 136 | 137 138 139 140 141 | 143 144");
  EXPECT_EQ(menus["Playback"], "225 226 [227 228 229 230 231 232] 237 | 58 | 1616");
  EXPECT_EQ(menus["Ruler"], "[1536 1537 actRlrCircle] [1538 1539 1540] | 1541 1542 1543");
  EXPECT_EQ(menus["View"],
            "208 209 210 211 212 1372 | 239 240 213 214 215 216 | 217 | 219 220 221 222 | 223 [224 238]");
  EXPECT_EQ(menus["Filter"],
            "160 | [161 162 163 164 165 | 166 167 | 168 169 | 170] [171 172 173 174 175 | 176 177 178] "
            "[179 180 181 182 | 183 | 184 185] [186 187 188] | 194 195 196 197 198 199 200 202 | 201");
  EXPECT_EQ(menus["File"], "16 17 18 19 [] | 20 21 22 23 24 | 25 | 26 33 | 28 29 30 | 32");
  EXPECT_NE(menus["Layer"].find("| [88 89 90 91 | 92] | 93 94 95 |"), std::string::npos) << menus["Layer"];
  // The layer lock is the layer panel's button, not a menu entry.
  EXPECT_TRUE(menus["Layer"].ends_with("119 108 109")) << menus["Layer"];
  EXPECT_EQ(menus["Layer"].find("ActLyrLock"), std::string::npos);
  // Each menu of the bar has an Alt key of its own.
  std::set<QChar> keys;
  for (QAction* a : form->menuBar()->actions()) {
    const QString t = a->text();
    const qsizetype amp = t.indexOf(QLatin1Char('&'));
    ASSERT_GE(amp, 0) << t.toStdString();
    EXPECT_TRUE(keys.insert(t.at(amp + 1).toLower()).second) << t.toStdString();
  }
}

TEST_F(Menus, RightAngleTurnsAreClockwiseAndAMirroredViewTurnsTheOtherWay) {
  TDrawWindow& w = newDocument(200, 150);
  profile.RotateStepAngle = 10;
  run(214);
  EXPECT_FLOAT_EQ(w.View().FViewDegree, -90.0f);
  run(239);
  EXPECT_FLOAT_EQ(w.View().FViewDegree, -100.0f);
  run(217);
  ASSERT_TRUE(w.View().FViewFlipHorizontal);
  form->updateActions();
  EXPECT_TRUE(form->action(217)->isChecked());
  run(239);
  EXPECT_FLOAT_EQ(w.View().FViewDegree, -90.0f);
  run(240);
  EXPECT_FLOAT_EQ(w.View().FViewDegree, -100.0f);
  // Reset: no turn, no mirror, a small paper at 100 %.
  run(1372);
  EXPECT_FLOAT_EQ(w.View().FViewDegree, 0.0f);
  EXPECT_FALSE(w.View().FViewFlipHorizontal);
  EXPECT_EQ(w.View().FViewScale, TViewGeometry::kScale100);
}

TEST_F(Menus, ThePatternSwitchReachesTheLoupeAndCanvasColourWaitsForIt) {
  TDrawWindow& w = newDocument(40, 30);
  TLoupeControl& loupe = *form->toolForm()->DocPanels().loupeControl;
  run(219);
  EXPECT_FALSE(w.Paper()->isVisCanvasColor());
  form->updateActions();
  EXPECT_TRUE(form->action(219)->isChecked());
  EXPECT_NE(loupe.Background, lbCanvas);
  // The canvas colour cannot be set while the pattern stands in for it.
  EXPECT_FALSE(enabled(67));
  run(219);
  EXPECT_EQ(loupe.Background, lbCanvas);
  EXPECT_TRUE(enabled(67));
}

TEST_F(Menus, FillingAlwaysPaintsOpaqueAndKeepsTheStrokesOpacity) {
  TDrawWindow& w = newDocument(40, 30);
  TStroke& pen = form->GetStroke();
  pen.setFgCol(0xFF204080u);
  pen.setOpaque(0.25f);
  run(54);
  EXPECT_FLOAT_EQ(pen.getOpaque(), 0.25f);
  w.Paper()->makeMergedImage();
  EXPECT_EQ(w.Paper()->GetMergedImage(0)->getColor(5, 5), 0xFF204080u);
  // Clear without a selection empties the whole layer.
  run(55);
  w.Paper()->makeMergedImage();
  EXPECT_EQ(w.Paper()->GetMergedImage(0)->getColor(39, 29) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(Menus, SaveAsksBeforeOverwritingUnlessSilentAndThenReportsInTheStatusBar) {
  profile.silentFileIO = false;
  TDrawWindow& w = newDocument(40, 30);
  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("doc")).toStdString();
  run(22);
  const std::string path = dialog.answer + ".zvi";
  ASSERT_EQ(w.filePath, path);
  ASSERT_FALSE(w.Paper()->Modified());
  const auto stamp = fs::last_write_time(path);
  form->GetStroke().setFgCol(0xFF00FF00u);
  run(54);
  ASSERT_TRUE(w.Paper()->Modified());
  // The overwrite question answered No: nothing is written.
  run(21);
  EXPECT_EQ(fs::last_write_time(path), stamp);
  EXPECT_TRUE(w.Paper()->Modified());
  // Silent: no question, and the result goes to the hint panel.
  profile.silentFileIO = true;
  messages.clear();
  run(21);
  EXPECT_FALSE(w.Paper()->Modified());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(form->statusText(stiHint).contains(QString::fromStdString(path)));
}

// A session painted through the menus: its exported recording, played by the engine
// alone, gives the picture the window shows (ImageMagick compares the two).
TEST_F(Menus, ASessionPaintedThroughTheMenusReplaysToTheSamePicture) {
  TDrawWindow& w = newDocument(200, 150);
  TPaper& p = *w.Paper();
  TStroke& pen = form->GetStroke();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {20, 30}, {80, 90}, matNew, true));
  pen.setFgCol(0xFFCC3322u);
  run(54);
  run(130);
  pen.setFgCol(0xFF2255AAu);
  run(54);
  run(129);
  run(96);
  // The flip waits for Apply, as a painter gives it.
  ASSERT_TRUE(w.transformEnd(true));
  settle();
  run(166);  // the negative, one of the filters

  // By hand: the red square (the rectangle's corners 20,30 and 80,90 included) mirrored
  // to 119..179 and inverted to cyan; the rest blue inverted to 0xDDAA55.
  p.makeMergedImage();
  const TTC* live = p.GetMergedImage(0);
  for (auto [x, y, c] : {std::tuple{150, 60, 0x33CCDDu}, {30, 60, 0xDDAA55u}, {118, 60, 0xDDAA55u},
                         {119, 60, 0x33CCDDu}, {179, 90, 0x33CCDDu}, {180, 60, 0xDDAA55u}, {150, 91, 0xDDAA55u}})
    EXPECT_EQ(live->getColor(x, y) & 0xFFFFFFu, c) << x << "," << y;

  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("session")).toStdString();
  run(cmdEventSaveAs);
  const std::string rec = dialog.answer + ".ze6";
  ASSERT_TRUE(fs::exists(rec)) << (messages.empty() ? "" : messages.back());

  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, rec), int32_t(ersOK));
  TPlaybackDriver driver(out);
  uint8_t res = epsContinue;
  while (res == epsContinue || res == epsWait) res = driver.step();
  ASSERT_EQ(+res, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  out.makeMergedImage();

  const std::string livePng = dir.filePath(QStringLiteral("live.png")).toStdString();
  const std::string renderPng = dir.filePath(QStringLiteral("render.png")).toStdString();
  ASSERT_EQ(SaveImageFile(livePng, *live, 72), ST_OK);
  ASSERT_EQ(SaveImageFile(renderPng, *out.GetMergedImage(0), 72), ST_OK);
  const std::string cmd = "compare -metric AE '" + livePng + "' '" + renderPng + "' null: 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  pclose(f);
  EXPECT_EQ(std::string(buf, n), "0");
}

// Save Events As asks with the recordings' kind, proposes the document's name as a .ze6
// and writes a recording whatever extension is typed.
TEST_F(Menus, SaveEventsAsWritesARecordingNeverAPicture) {
  newDocument(120, 90);
  struct Asked : IFileDialog {
    int kind = -1;
    std::string start, answer;
    bool execFileDialog(int k, const std::string& s, std::string& chosen) override {
      kind = k, start = s, chosen = answer;
      return true;
    }
  } asked;
  form->fileDialog = &asked;
  QTemporaryDir dir;
  asked.answer = dir.filePath(QStringLiteral("session.bmp")).toStdString();
  run(cmdEventSaveAs);
  EXPECT_EQ(asked.kind, 11);  // recordings, not pictures
  EXPECT_EQ(fs::path(asked.start).extension(), ".ze6");
  const std::string rec = asked.answer + ".ze6";
  ASSERT_TRUE(fs::exists(rec));
  EXPECT_FALSE(fs::exists(asked.answer));
  TPaper out(&headlessPaperHost(), 64, 64);
  EXPECT_EQ(StartEventPlaying(out, rec), int32_t(ersOK));
  EndEventPlaying(out);
  form->fileDialog = &dialog;
}

// The program's own save dialog, answered by keys: the painter reads the name offered,
// types another (or keeps it) and presses Enter.
std::function<bool(QFileDialog&)> gDialogKeys;
bool dialogByKeys(QFileDialog& d) {
  return gDialogKeys(d);
}

TEST_F(Menus, SaveEventsAsOffersTheDocumentsNameAndKeepsARecordingsNameTyped) {
  QTemporaryDir dir;
  TMTC img(30, 20);
  img.fillAll(0xFF336699u);
  const std::string pic = dir.filePath(QStringLiteral("c.png")).toStdString();
  ASSERT_EQ(SaveImageFile(pic, img, 72), 0);
  ASSERT_NE(form->openFile(pic), nullptr);
  settle();
  CQtFileDialog qtDialog;
  form->fileDialog = &qtDialog;
  setFileDialogRunner(&dialogByKeys);
  struct Row {
    const char* typed;  // null: the name offered is kept
    const char* written;
  } rows[] = {
      {nullptr, "c.ze6"},
      {"rec.ze4", "rec.ze4"},
      {"take", "take.ze6"},
      {"shot.png", "shot.png.ze6"},
  };
  for (const Row& r : rows) {
    QString offered, filter;
    gDialogKeys = [&](QFileDialog& d) {
      d.show();
      auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!edit) return false;
      offered = edit->text();
      filter = d.selectedNameFilter();
      // The dialog lists its folder on another thread and selects the offered file once
      // it is listed, over whatever was typed by then: a painter sees the list first.
      if (auto* model = d.findChild<QFileSystemModel*>()) {
        const QModelIndex root = model->index(d.directory().absolutePath());
        // The model lists only what the chosen filter shows.
        const int want = int(d.directory().entryList(model->nameFilters(), QDir::Files | QDir::NoDotAndDotDot).size());
        for (int i = 0; i < 1000 && model->rowCount(root) < want; ++i) QTest::qWait(10);
        QTest::qWait(50);
      }
      if (r.typed) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromUtf8(r.typed));
      }
      QTest::keyClick(edit, Qt::Key_Return);
      return d.result() == QDialog::Accepted;
    };
    profile.eventPath = dir.path().toStdString();
    run(cmdEventSaveAs);
    EXPECT_EQ(offered, QStringLiteral("c.ze6"));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.ze6"))) << filter.toStdString();
    const fs::path rec = fs::path(dir.path().toStdString()) / r.written;
    ASSERT_TRUE(fs::exists(rec)) << r.written;
    TPaper out(&headlessPaperHost(), 64, 64);
    EXPECT_EQ(StartEventPlaying(out, rec.string()), int32_t(ersOK)) << r.written;
    EndEventPlaying(out);
  }
  // Nothing else was written: no name with two recording extensions.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path().toStdString())) files += e.is_regular_file();
  EXPECT_EQ(files, std::size(rows) + 1);
  setFileDialogRunner(nullptr);
  form->fileDialog = &dialog;
}

// Save Events As offers the lock check box: ticked, the record is written locked, and the
// document's own record is unlocked again so that it can be exported once more.
TEST_F(Menus, SaveEventsAsCanLockTheRecordWrittenByTheDialogsCheckBox) {
  TDrawWindow& w = newDocument(40, 30);
  QTemporaryDir dir;
  profile.eventPath = dir.path().toStdString();
  profile.FileIODir |= 2u;
  CQtFileDialog qtDialog;
  form->fileDialog = &qtDialog;
  setFileDialogRunner(&dialogByKeys);
  for (const bool tick : {true, false}) {
    QString caption;
    bool shownTicked = true, captionWhole = false;
    gDialogKeys = [&](QFileDialog& d) {
      d.show();
      auto* box = d.findChild<QCheckBox*>(QStringLiteral("extraCheckBox"));
      auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!box || !edit) return false;
      caption = box->text();
      captionWhole = box->width() >= box->sizeHint().width();
      shownTicked = box->isChecked();
      if (tick) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, tick ? QStringLiteral("locked") : QStringLiteral("open"));
      QTest::keyClick(edit, Qt::Key_Return);
      return d.result() == QDialog::Accepted;
    };
    run(cmdEventSaveAs);
    EXPECT_EQ(caption, QStringLiteral("Locked event record"));
    EXPECT_TRUE(captionWhole) << "the check box is narrower than its caption";
    EXPECT_FALSE(shownTicked);
    const fs::path rec = fs::path(dir.path().toStdString()) / (tick ? "locked.ze6" : "open.ze6");
    ASSERT_TRUE(fs::exists(rec)) << (messages.empty() ? "" : messages.back());
    TPaper out(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(StartEventPlaying(out, rec.string()), int32_t(ersOK));
    EXPECT_EQ(paperEventPlayer(out)->isProtected(), tick) << rec;
    EndEventPlaying(out);
    EXPECT_TRUE(w.canSaveEvent());
  }
  setFileDialogRunner(nullptr);
  form->fileDialog = &dialog;
}

// Save Events As opens where the document lives, as its other save dialogs do; a document
// of no file starts in the event folder when the preferences keep one apart, else in the
// folder files were opened from, and a recording saved there is where it starts next.
TEST_F(Menus, SaveEventsAsOpensInTheDocumentsFolder) {
  QTemporaryDir home, events, opened, other;
  const auto path = [](const QTemporaryDir& d) { return QDir(d.path()).canonicalPath(); };
  TMTC img(30, 20);
  img.fillAll(0xFF336699u);
  const std::string pic = home.filePath(QStringLiteral("c.png")).toStdString();
  ASSERT_EQ(SaveImageFile(pic, img, 72), 0);
  CQtFileDialog qtDialog;
  form->fileDialog = &qtDialog;
  setFileDialogRunner(&dialogByKeys);
  QString shownIn, typeIn;
  gDialogKeys = [&](QFileDialog& d) {
    d.show();
    shownIn = QDir(d.directory()).canonicalPath();
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (typeIn.isEmpty() || !edit) return false;
    d.setDirectory(typeIn);  // the painter walks to another folder
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("rec.ze6"));
    QTest::keyClick(edit, Qt::Key_Return);
    return d.result() == QDialog::Accepted;
  };
  profile.eventPath = events.path().toStdString();
  profile.loadPath = opened.path().toStdString();
  ASSERT_NE(form->openFile(pic), nullptr);
  settle();
  run(cmdEventSaveAs);
  EXPECT_EQ(shownIn, path(home));

  newDocument(40, 30);
  const struct {
    uint32_t flags;
    QString want;
  } rows[] = {{1u, path(opened)}, {1u | 2u, path(events)}};
  for (const auto& r : rows) {
    profile.FileIODir = r.flags;
    shownIn.clear();
    typeIn.clear();
    run(cmdEventSaveAs);
    EXPECT_EQ(shownIn, r.want) << r.flags;
    typeIn = path(other);
    run(cmdEventSaveAs);
    EXPECT_TRUE(QFileInfo::exists(typeIn + QStringLiteral("/rec.ze6"))) << r.flags;
    QFile::remove(typeIn + QStringLiteral("/rec.ze6"));
    typeIn.clear();
    run(cmdEventSaveAs);
    EXPECT_EQ(shownIn, path(other)) << r.flags;
    profile.eventPath = events.path().toStdString();
    profile.loadPath = opened.path().toStdString();
  }
  setFileDialogRunner(nullptr);
  form->fileDialog = &dialog;
}

// Open Event File lists every kind of recording, newest first, starts on the kind last
// chosen, and its check box opens the playback stopped.
TEST_F(Menus, OpenEventFileListsEveryRecordingKindAndCanOpenStopped) {
  const fs::path dir = fs::temp_directory_path() / ("zv_menus_open_" + std::to_string(getpid()));
  const std::string rec = test::makeThreeStrokeRecording(dir);
  ASSERT_FALSE(rec.empty());
  profile.eventPath = dir.string();
  profile.FileIODir |= 2u;  // the preferences keep the event folder apart
  CQtFileDialog qtDialog;
  form->fileDialog = &qtDialog;
  setFileDialogRunner(&dialogByKeys);
  QStringList filters;
  QString caption;
  gDialogKeys = [&](QFileDialog& d) {
    d.show();
    filters = d.nameFilters();
    auto* box = d.findChild<QCheckBox*>(QStringLiteral("extraCheckBox"));
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!box || !edit) return false;
    caption = box->text();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    d.selectNameFilter(filters[0]);  // the painter picks the newest kind
    QTest::keyClicks(edit, QStringLiteral("rec.ze6"));
    QTest::keyClick(edit, Qt::Key_Return);
    return d.result() == QDialog::Accepted;
  };
  run(cmdEventOpen);
  const QStringList want = {
      QStringLiteral("Zelvane6 events (*.ze6)"),         QStringLiteral("Zelvane5 events (*.ze5 *.cne)"),
      QStringLiteral("Zelvane4 events (*.ze4 *.ca4)"),   QStringLiteral("Zelvane3 events (*.ze3 *.ca3)"),
      QStringLiteral("Zelvane2.2 events (*.zes)"),       QStringLiteral("Zelvane1.1 events (*.wpe)"),
      QStringLiteral("All event files (*.wpe *.zes *.ze3 *.ca3 *.ze4 *.ze5 *.ze6 *.ca4 *.cne)")};
  EXPECT_EQ(filters, want);
  EXPECT_EQ(caption, QStringLiteral("Open stopped"));
  TDrawWindow* pw = form->AC();
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(pw->playback(), nullptr);
  pw->playback()->showReport = nullptr;
  pw->playback()->showInfo = nullptr;
  EXPECT_TRUE(pw->playback()->isEventPlaying());
  EXPECT_TRUE(pw->playback()->isEventPlayPaused());
  // Stopped before its first stroke, however long the window waits: the paper is blank.
  QTest::qWait(300);
  const auto painted = [pw] {
    pw->Paper()->makeMergedImage();
    const TTC* m = pw->Paper()->GetMergedImage(0);
    int n = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) n += (m->getColor(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    return n;
  };
  ASSERT_TRUE(pw->Paper() && pw->Paper()->Ready());
  EXPECT_EQ(painted(), 0);
  setFileDialogRunner(nullptr);
  form->fileDialog = &dialog;
  pw->playback()->pauseEventPlay(false);
  for (int i = 0; i < 6000 && pw->playback() && pw->playback()->isEventPlaying(); ++i) QTest::qWait(10);
  EXPECT_GT(painted(), 100);
  fs::remove_all(dir);
}

// The window's recording exported through the menu and played by the engine alone.
std::unique_ptr<TPaper> replayed(Menus& m, const QTemporaryDir& dir) {
  m.dialog.answer = dir.filePath(QStringLiteral("replay")).toStdString();
  m.run(cmdEventSaveAs);
  const std::string rec = m.dialog.answer + ".ze6";
  EXPECT_TRUE(fs::exists(rec));
  auto out = std::make_unique<TPaper>(&headlessPaperHost(), 64, 64);
  if (StartEventPlaying(*out, rec) != int32_t(ersOK)) return nullptr;
  TPlaybackDriver driver(*out);
  uint8_t res = epsContinue;
  while (res == epsContinue || res == epsWait) res = driver.step();
  EXPECT_EQ(+res, +epsEnd) << paperEventPlayer(*out)->faultText();
  EndEventPlaying(*out);
  out->makeMergedImage();
  return out;
}

bool sameMerged(TPaper& a, TPaper& b) {
  a.makeMergedImage();
  b.makeMergedImage();
  const TTC *x = a.GetMergedImage(0), *y = b.GetMergedImage(0);
  if (x->width() != y->width() || x->height() != y->height()) return false;
  for (int32_t j = 0; j < x->height(); ++j)
    for (int32_t i = 0; i < x->width(); ++i)
      if (x->getColor(i, j) != y->getColor(i, j)) return false;
  return true;
}

uint32_t mergedAt(TPaper& p, int32_t x, int32_t y) {
  p.makeMergedImage();
  return p.GetMergedImage(0)->getColor(x, y) & 0xFFFFFFu;
}

// Copy takes the active layer, only the selected part when there is a selection, with
// the copied area named beside the picture; cut also clears that part, as one step
// that undoes, redoes and replays.
TEST_F(Menus, CutAndCopyTakeTheSelectedPartOfTheLayer) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  form->GetStroke().setFgCol(0xFF204080u);
  run(54);
  EXPECT_FALSE(enabled(cmdEditCut)) << "cut needs a selection";
  run(cmdEditCopyLayer);
  QImage clip = clipboardImage();
  ASSERT_EQ(clip.size(), QSize(40, 30));
  EXPECT_EQ(clip.pixel(39, 29), 0xFF204080u);

  // The rectangle's corners are included: 10..19 by 5..14.
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {10, 5}, {19, 14}, matNew, true));
  run(cmdEditCopyLayer);
  clip = clipboardImage();
  ASSERT_EQ(clip.size(), QSize(40, 30));
  for (auto [x, y, a] : {std::tuple{10, 5, 255}, {19, 14, 255}, {9, 5, 0}, {20, 14, 0}, {15, 15, 0}})
    EXPECT_EQ(qAlpha(clip.pixel(x, y)), a) << x << "," << y;
  sBox box{};
  ASSERT_TRUE(readClipBoxData(box));
  EXPECT_EQ(box, (sBox{10, 5, 10, 10}));

  QApplication::clipboard()->clear();
  run(cmdEditCut);
  EXPECT_EQ(qAlpha(clipboardImage().pixel(12, 8)), 255);
  EXPECT_EQ(mergedAt(p, 12, 8), 0xFFFFFFu);
  EXPECT_EQ(mergedAt(p, 5, 5), 0x204080u);
  run(cmdEditUndo);
  EXPECT_EQ(mergedAt(p, 12, 8), 0x204080u);
  run(cmdEditRedo);
  EXPECT_EQ(mergedAt(p, 12, 8), 0xFFFFFFu);

  QTemporaryDir dir;
  auto out = replayed(*this, dir);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(sameMerged(p, *out));

  // A copied layer set or several layers are refused; so is everything while playing.
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {0, 0}, {39, 29}, matNew, true));
  run(110);
  EXPECT_FALSE(enabled(cmdEditCopyLayer)) << "a layer set";
}

// A copied layer pasted beside a layer of its name is named as a new layer is; where
// its name is free it keeps it. The names replay as they were given.
TEST_F(Menus, PasteNamesItsLayerApartFromTheOthers) {
  auto titles = [](TPaper& p) {
    std::vector<std::string> t;
    for (int32_t i = 0; i < p.getLayerCount(); ++i) t.push_back(p.getLayerData(i)->title);
    return t;
  };
  auto keys = [](TDrawWindow& w, std::initializer_list<Qt::Key> ks) {
    w.activateWindow();
    w.setFocus();
    for (Qt::Key k : ks) {
      QTest::keyClick(&w, k, Qt::ControlModifier);
      settle();
    }
  };
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  ASSERT_EQ(titles(p), std::vector<std::string>{"Layer 1"});
  keys(w, {Qt::Key_C, Qt::Key_V, Qt::Key_V});
  EXPECT_EQ(titles(p), (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3"}));
  EXPECT_EQ(p.getLayerMngr()->getNextCaption(), "Layer 4");
  {
    QTemporaryDir dir;
    auto out = replayed(*this, dir);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(titles(*out), titles(p));
  }

  ASSERT_TRUE(p.eventLayerName(p.FlowImage(), p.ActiveLayer(), "Sky", true));
  keys(w, {Qt::Key_C});
  TDrawWindow& other = newDocument(40, 30);
  keys(other, {Qt::Key_V});
  EXPECT_EQ(titles(*other.Paper()), (std::vector<std::string>{"Layer 1", "Sky"}));
  QTemporaryDir dir;
  auto out = replayed(*this, dir);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(titles(*out), titles(*other.Paper()));
}

// Random runs of the document commands: the picture the window shows is what its
// recording replays to, and what undoing everything and redoing it all gives back.
TEST_F(Menus, RandomCommandRunsReplayAndUndoToTheSamePicture) {
  const int32_t commands[] = {54,  55,  128, 129, 130, 68,  69,  72,  73,  81,  93,  96,  97,  89,  90, 166,
                              50,  51,  53,  132, 133, 65,  70,  71,  82,  83,  84,  88,  91,  104, 105, 106,
                              107, 108, 110, 137, 140, 141, 98,  99,  100, 112, 113, 114, 115, 116,
                              117, 118};
  const uint32_t colours[] = {0xFFCC3322u, 0xFF2255AAu, 0xFF30A050u, 0x80FFFFFFu};
  for (uint32_t seed : {7u, 1234u, 99991u}) {
    TDrawWindow& w = newDocument(48, 36);
    TPaper& p = *w.Paper();
    uint32_t r = seed;
    auto next = [&r] { return (r = r * 134775813u + 1u) >> 8; };
    std::string done;
    int ran = 0;
    for (int step = 0; step < 40; ++step) {
      if (step % 4 == 0) {
        const sSize ps = p.PaperSize();
        const float x = float(next() % uint32_t(ps.x)), y = float(next() % uint32_t(ps.y));
        ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {x, y}, {x + 7, y + 7}, matNew, true));
      }
      form->GetStroke().setFgCol(colours[next() % 4]);
      const int32_t n = commands[next() % std::size(commands)];
      if (!enabled(n)) continue;
      form->action(n)->trigger();
      settle();
      // The right-angle turns open a transform that waits for Apply: the painter applies it.
      if (w.isFreeTransform()) {
        ASSERT_TRUE(w.transformEnd(true)) << n;
        settle();
      }
      done += std::to_string(n) + " ";
      ++ran;
    }
    // The run must change the document enough to mean something.
    ASSERT_GE(ran, 10) << done;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + done);
    p.makeMergedImage();
    QTemporaryDir dir;
    auto out = replayed(*this, dir);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(sameMerged(p, *out)) << "replay";
    // Everything undone, then redone.
    auto picture = [&p] {
      p.makeMergedImage();
      const TTC& m = *p.GetMergedImage(0);
      QImage img(m.width(), m.height(), QImage::Format_ARGB32);
      for (int32_t y = 0; y < m.height(); ++y)
        for (int32_t x = 0; x < m.width(); ++x) img.setPixel(x, y, m.getColor(x, y));
      return img;
    };
    const QImage before = picture();
    int undone = 0;
    while (enabled(cmdEditUndo) && undone < 200) {
      form->action(cmdEditUndo)->trigger();
      ++undone;
    }
    while (enabled(cmdEditRedo)) form->action(cmdEditRedo)->trigger();
    EXPECT_TRUE(picture() == before) << "after " << undone << " undos and the redos";
    w.setModified(false);
    form->mdiArea()->closeAllSubWindows();
    settle();
  }
}

// The Layer menu's flips open a scale transform with the mirror made and wait: nothing is
// kept or recorded until Apply, which is one event and one undo step and replays to the
// same picture; Escape leaves everything as it was. A block at x 4..9, y 3..8 of the
// 40 x 30 layer lands at 39 - x (left-right) or 29 - y (top-bottom).
TEST_F(Menus, LayerFlipsWaitForApplyAndReplay) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  // An opaque layer, so that the frame is the whole paper.
  form->GetStroke().setFgCol(0xFFFFFFFFu);
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{0, 0}, TPointF{39, 29}, true, true));
  form->GetStroke().setFgCol(0xFF204080u);
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{4, 3}, TPointF{9, 8}, true, true));
  const uint32_t ink = mergedAt(p, 5, 4);
  ASSERT_NE(ink, 0xFFFFFFu);
  for (auto [n, from, at] : {std::tuple{96, TPoint{5, 4}, TPoint{39 - 5, 4}}, {97, TPoint{34, 4}, TPoint{34, 29 - 4}}}) {
    SCOPED_TRACE(n);
    const uint32_t events = p.getEventRecorder()->EventCount();
    run(n);
    ASSERT_TRUE(w.isFreeTransform());
    ASSERT_NE(p.FreeTransformer(), nullptr);
    EXPECT_EQ(p.FreeTransformer()->TransformMode(), tmScale);
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events) << "the flip waits for Apply";
    ASSERT_FALSE(w.transformEnd(false));
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_EQ(mergedAt(p, from.x, from.y), ink) << "Escape keeps the layer";
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events);

    run(n);
    ASSERT_TRUE(w.transformEnd(true));
    settle();
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(mergedAt(p, at.x, at.y), ink);
    EXPECT_EQ(mergedAt(p, from.x, from.y), 0xFFFFFFu);
    run(cmdEditUndo);
    EXPECT_EQ(mergedAt(p, from.x, from.y), ink);
    EXPECT_EQ(mergedAt(p, at.x, at.y), 0xFFFFFFu);
    run(cmdEditRedo);
    EXPECT_EQ(mergedAt(p, at.x, at.y), ink);
  }
  QTemporaryDir dir;
  auto out = replayed(*this, dir);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(sameMerged(p, *out));
}

// A layer moved partly off the canvas is cut back to it in one undoable, replayed step.
TEST_F(Menus, CropLayerToCanvasCutsWhatLiesOffIt) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  form->GetStroke().setFgCol(0xFF204080u);
  run(54);
  EXPECT_FALSE(enabled(cmdLyrTrimOut)) << "nothing lies off the canvas";
  ASSERT_TRUE(p.eventLayerMove(p.FlowImage(), p.ActiveLayer(), 15, 0, true));
  ASSERT_TRUE(p.ActiveLayerHasExtendSize());
  run(cmdLyrTrimOut);
  EXPECT_FALSE(p.ActiveLayerHasExtendSize());
  EXPECT_FALSE(enabled(cmdLyrTrimOut));
  // Moved back, the part that was cut away stays empty.
  ASSERT_TRUE(p.eventLayerMove(p.FlowImage(), p.ActiveLayer(), -15, 0, true));
  EXPECT_EQ(mergedAt(p, 5, 5), 0x204080u);
  EXPECT_EQ(mergedAt(p, 30, 5), 0xFFFFFFu);
  QTemporaryDir dir;
  auto out = replayed(*this, dir);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(sameMerged(p, *out));
  run(cmdEditUndo);
  run(cmdEditUndo);
  EXPECT_TRUE(p.ActiveLayerHasExtendSize());
}

// While text is typed only the text commands stay: undo with text steps, cut and copy
// with selected characters, paste and select all; settings and new documents wait.
TEST_F(Menus, TextEditingLeavesOnlyTheTextCommands) {
  TDrawWindow& w = newDocument(200, 150);
  TFontWindow2::profile().face = "DejaVu Sans";
  TFontWindow2::profile().pointSize = 20;
  w.SetFixToolSubMode(tskFillText, true);
  const QPoint at(60, 60);
  QMouseEvent down(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &up);
  TFontTextEditor* ed = w.Paper()->CtmTextEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_FALSE(enabled(cmdEditUndo)) << "no text typed yet";
  ed->pasteText(u"ab");
  w.doFontDraw2();
  EXPECT_TRUE(enabled(cmdEditUndo));
  for (int32_t n : {int32_t(cmdEditCut), int32_t(cmdEditCopyLayer), int32_t(cmdSelCancel)})
    EXPECT_FALSE(enabled(n)) << n << " needs selected characters";
  for (int32_t n : {16, 54, 61, 166, 81}) EXPECT_FALSE(enabled(n)) << n;
  run(cmdSelAll);
  run(cmdEditCopyLayer);
  EXPECT_EQ(clipboardText(), QStringLiteral("ab"));
  run(cmdEditCut);
  EXPECT_TRUE(ed->copyText().empty());
  EXPECT_EQ(ed->getSelectCount(), 0);
  EXPECT_TRUE(enabled(cmdEditPasteNew)) << "the clipboard holds text";
}

// After OK in the font window the painter goes on typing: with the text tool and the
// text layer still active, the letters go on with that text instead of choosing tools,
// and the two edits replay to the same document.
TEST_F(Menus, TypingAfterOkGoesOnWithTheText) {
  TDrawWindow& w = newDocument(200, 150);
  TFontWindow2::profile().face = "DejaVu Sans";
  TFontWindow2::profile().pointSize = 20;
  w.SetFixToolSubMode(tskFillText, true);
  QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
  settle();
  TFontWindow2* font = w.dlgFont();
  ASSERT_NE(font, nullptr);
  QTest::keyClicks(&w, QStringLiteral("ab"));
  QPushButton* ok = nullptr;
  for (QPushButton* b : font->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("OK")) ok = b;
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  settle();
  ASSERT_EQ(w.Paper()->CtmTextEditor(), nullptr) << "OK ends the edit";
  const int32_t layers = w.Paper()->getLayerCount();
  // 'b', 'e', 'p' choose tools when no text is typed
  QTest::keyClicks(&w, QStringLiteral("bep"));
  settle();
  EXPECT_EQ(w.GetToolSubMode(), tskFillText);
  ASSERT_NE(w.Paper()->CtmTextEditor(), nullptr);
  w.endTextEdit(true);
  settle();
  EXPECT_EQ(w.Paper()->getLayerCount(), layers);
  const CLayerData* ld = w.Paper()->getActiveLayerData();
  ASSERT_TRUE(ld && ld->isTextLayer());
  EXPECT_EQ(ld->FTextList->TFontList::getText(), u"abbep");
  QTemporaryDir dir;
  auto out = replayed(*this, dir);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(sameMerged(*w.Paper(), *out));
}

// Fit to Window fits the paper into the part of the view that windows floating over the
// rest leave free, and centres it there.
TEST_F(Menus, FitToWindowUsesThePartTheFloatingViewsLeaveFree) {
  TDrawWindow& w = newDocument(400, 300);
  const sSize vs = w.View().FViewportSize;
  const QRect free(0, 0, vs.x / 2, vs.y);
  ASSERT_TRUE(w.ZoomAutoWithin(free));
  settle();
  const TPointF a = w.View().PaperPos2ViewPos(TPointF{0, 0}, 0), b = w.View().PaperPos2ViewPos(TPointF{400, 300}, 0);
  EXPECT_GE(std::min(a.x, b.x), free.left() - 1);
  EXPECT_LE(std::max(a.x, b.x), free.right() + 2);
  EXPECT_NEAR((a.x + b.x) / 2, free.center().x(), 2);
  EXPECT_NEAR((a.y + b.y) / 2, free.center().y(), 2);
  // the paper nearly fills the free part's width
  EXPECT_GE(std::abs(b.x - a.x), free.width() * 0.6);
}

// A selection from a layer set's opacity takes what the whole set holds.
TEST_F(Menus, SelectionFromOpacityOfALayerSetTakesItsContent) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {5, 6}, {14, 15}, matNew, true));
  run(54);
  run(129);
  p.selectLayer(p.ActiveLayer());
  ASSERT_TRUE(p.layersetCreateFromSelectedLayers(p.ActiveLayer(), LM_PASSTHROUGH, p.getLayersetDefaultCaption()));
  for (int32_t i = 0; i < p.getLayerCount(); ++i)
    if (p.getLayerData(i)->layerType() == ltSetEnd) p.EventLayerActive(p.FlowImage(), i, emLayerImage);
  ASSERT_EQ(p.getActiveLayerData()->layerType(), ltSetEnd);
  run(139);
  // Cropped to the selection's bounds: the painted square's size.
  run(65);
  EXPECT_EQ(p.PaperSize().x, 10);
  EXPECT_EQ(p.PaperSize().y, 10);
}

TEST_F(Menus, AStepPlaysOneEventAndLeavesThePlaybackPausedAndStopOnlyAsks) {
  TDrawWindow& w = newDocument(40, 30);
  for (uint32_t c : {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}) {
    form->GetStroke().setFgCol(c);
    run(54);
  }
  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("steps.ze6")).toStdString();
  run(cmdEventSaveAs);
  w.setModified(false);
  TDrawWindow* pw = form->openFile(dialog.answer);
  ASSERT_NE(pw, nullptr);
  TWindowPlayback* pb = pw->playback();
  ASSERT_NE(pb, nullptr);
  ASSERT_TRUE(pb->isEventPlaying());
  form->updateActions();
  // Nothing else may change the document while it plays.
  for (int32_t n : {54, 166, 81, 128, 1536}) EXPECT_FALSE(form->action(n)->isEnabled()) << n;
  EXPECT_TRUE(form->action(237)->isEnabled());
  form->action(225)->trigger();
  ASSERT_TRUE(pb->isEventPlayPaused());
  settle();
  const uint32_t before = pb->driver()->steps();
  form->action(cmdEventStep)->trigger();
  EXPECT_EQ(pb->driver()->steps(), before + 1);
  EXPECT_TRUE(pb->isEventPlayPaused());
  form->updateActions();
  EXPECT_TRUE(form->action(225)->isChecked());
  form->action(237)->trigger();
  EXPECT_TRUE(pb->isEventPlaying());  // the stop is only a request
}

// An undo count set in the preferences while a document plays reaches it once the playback
// is over, though its window stays in front and is never brought up again: its history
// and its recording take the count together. Before, the count waited for the window's
// next activation, which a document left in front never had.
TEST_F(Menus, AnUndoCountSetDuringAPlaybackReachesTheDocumentWhenItEnds) {
  TDrawWindow& w = newDocument(40, 30);
  for (uint32_t c : {0xFF102030u, 0xFF405060u, 0xFF708090u}) {
    form->GetStroke().setFgCol(c);
    run(54);
  }
  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("counted.ze6")).toStdString();
  run(cmdEventSaveAs);
  w.setModified(false);
  TDrawWindow* pw = form->openFile(dialog.answer);
  ASSERT_NE(pw, nullptr);
  TWindowPlayback* pb = pw->playback();
  ASSERT_NE(pb, nullptr);
  pb->showReport = nullptr;
  pb->showInfo = nullptr;
  ASSERT_TRUE(pb->isEventPlaying());
  ASSERT_EQ(form->AC(), pw);
  const int32_t was = pw->undoLimit;
  profile.undoMax = was == 2 ? 3 : 2;
  AfterPreferences(pw);
  EXPECT_EQ(pw->undoLimit, was) << "a playing document keeps its count";
  for (int i = 0; i < 6000 && pw->playback() && pw->playback()->isEventPlaying(); ++i) QTest::qWait(10);
  ASSERT_FALSE(pw->playback() && pw->playback()->isEventPlaying());
  ASSERT_EQ(form->AC(), pw);
  EXPECT_EQ(pw->undoLimit, profile.undoMax);
  EXPECT_EQ(pw->Paper()->getUndoMngr()->undoLimit(), profile.undoMax);
  EXPECT_LE(pw->Paper()->getUndoMngr()->getUndoCnt(), profile.undoMax);
}

// A playback played to its end leaves the tool window as it found it: the pencil's
// options are there and a drag on a document paints.
TEST_F(Menus, AfterAPlaybackThePencilHasItsOptionsAndPaints) {
  TDrawWindow& w = newDocument(120, 90);
  form->GetStroke().setFgCol(0xFF204060u);
  ASSERT_TRUE(w.Paper()->eventSelectRect(w.Paper()->FlowImage(), w.Paper()->ActiveLayer(), {5, 5}, {40, 30},
                                         matNew, true));
  run(54);
  run(129);
  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("played.ze6")).toStdString();
  run(cmdEventSaveAs);
  w.setModified(false);
  TToolForm& tf = *form->toolForm();
  TDrawWindow* pw = form->openFile(dialog.answer);
  ASSERT_NE(pw, nullptr);
  TWindowPlayback* pb = pw->playback();
  ASSERT_NE(pb, nullptr);
  pb->showReport = nullptr;  // the end's report box would wait for a click
  pb->showInfo = nullptr;
  // The playback runs on its own timer; generous, as a loaded machine may be slow.
  for (int i = 0; i < 6000 && pw->playback() && pw->playback()->isEventPlaying(); ++i) QTest::qWait(10);
  ASSERT_FALSE(pw->playback() && pw->playback()->isEventPlaying());
  settle();

  QTest::mouseClick(tf.ToolKindButton(tkPencil), Qt::LeftButton);
  ASSERT_EQ(ToolKindOfDetail(tf.ToolMode()), tkPencil);
  EXPECT_EQ(tf.ShownFrame(), eOptionFrame::brush);
  EXPECT_FALSE(tf.OptionFrame(eOptionFrame::brush)->isHidden());
  EXPECT_GT(tf.NumToolDens.Value(), 0.0f);

  TDrawWindow* target = pw;
  target->brushGhost = false;
  TPaper& p = *target->Paper();
  p.makeMergedImage();
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < p.GetMergedImage(0)->height(); ++y)
    for (int32_t x = 0; x < p.GetMergedImage(0)->width(); ++x) before.push_back(p.GetMergedImage(0)->getColor(x, y));
  const QPoint a(target->width() / 4, target->height() / 2), b(target->width() * 3 / 4, target->height() / 2);
  QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, a);
  for (int i = 1; i <= 20; ++i) {
    const QPoint q = a + (b - a) * i / 20;
    QMouseEvent move(QEvent::MouseMove, QPointF(q), target->mapToGlobal(QPointF(q)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, b);
  for (int i = 0; i < 5000; ++i) {
    QApplication::processEvents();
    bool done = target->mergeThreadIdle();
    for (int l = 0; l < 5; ++l) done = done && target->getDoneMerge(l);
    if (done) break;
    QTest::qWait(1);
  }
  EXPECT_TRUE(p.Modified());
  p.makeMergedImage();
  const TTC* after = p.GetMergedImage(0);
  int changed = 0;
  size_t i = 0;
  for (int32_t y = 0; y < after->height(); ++y)
    for (int32_t x = 0; x < after->width(); ++x) changed += after->getColor(x, y) != before[i++];
  EXPECT_GT(changed, 20);
}

// The playback panel shows the brush of each stroke as it is played: a pencil stroke and
// a blur stroke painted with the mouse, exported, and played in a window one step at a
// time with the panel's step button.
// Disabled: it does not yet finish on the test platform (the step loop runs past its limit).
TEST_F(Menus, ThePlaybackPanelShowsTheBrushOfEachPlayedStroke) {
  TDrawWindow& w = newDocument(160, 120);
  // The brushes changed here are not to be kept: the question at closing is answered No.
  form->toolForm()->Presets().ask = [](const std::string&) { return int32_t(mrNo); };
  w.brushGhost = false;
  TToolForm& tf = *form->toolForm();
  TFrameOptBrush& brush = *tf.OptionFrames().FFrameOptBrush->FrameOptBrush;
  const auto paint = [&](int y) {
    const QPoint a(w.width() / 4, y), b(w.width() * 3 / 4, y);
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, a);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(&w, a + (b - a) * i / 10);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, b);
    settle();
  };
  QTest::mouseClick(tf.ToolKindButton(tkPencil), Qt::LeftButton);
  ASSERT_EQ(tf.ToolMode(), tdPencil6);
  brush.NumBrushMaxRadius.num.SetValue(12);
  brush.NumBrushDens.num.SetValue(70);
  paint(w.height() / 3);
  QTest::mouseClick(tf.ToolKindButton(tkBlurFinger), Qt::LeftButton);
  ASSERT_EQ(tf.ToolMode(), tdBlur4);
  brush.NumBrushMaxRadius.num.SetValue(30);
  brush.NumBrushDens.num.SetValue(40);
  brush.NumBrushBlurStrength.num.SetValue(55);
  paint(w.height() * 2 / 3);

  QTemporaryDir dir;
  dialog.answer = dir.filePath(QStringLiteral("two.ze6")).toStdString();
  run(cmdEventSaveAs);
  w.setModified(false);
  TDrawWindow* pw = form->openFile(dialog.answer);
  ASSERT_NE(pw, nullptr);
  TWindowPlayback* pb = pw->playback();
  ASSERT_NE(pb, nullptr);
  pb->showReport = nullptr;
  pb->showInfo = nullptr;
  pb->pauseEventPlay(true);
  TFrameOptEvent& panel = *tf.OptionFrames().FFrameOptEvent;
  // What the panel shows after each step, a row of it whenever it changes.
  struct Shown {
    QString size, density, strength;
    bool strengthRow;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> seen;
  for (int i = 0; i < 2000 && pw->playback() && pw->playback()->isEventPlaying(); ++i) {
    const Shown now{panel.lblMaxRadius.value->text(), panel.lblDens.value->text(),
                    panel.lblBlurStrength.value->text(), panel.lblBlurStrength.isShown()};
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    QTest::mouseClick(panel.FBtnStep, Qt::LeftButton);
  }
  // The row shows the radii of the pencil's 12 px and the blur's 30 px, and its caption
  // says radius: the brush panel's Size (a diameter) would read twice as large.
  EXPECT_EQ(panel.lblMaxRadius.caption->text(), QStringLiteral("Max radius"));
  const Shown pencil{QStringLiteral("6.0"), QStringLiteral("70"), {}, false};
  const Shown blur{QStringLiteral("15.0"), QStringLiteral("40"), QStringLiteral("55"), true};
  const auto at = [&](const Shown& want) {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].size == want.size && seen[i].density == want.density && seen[i].strengthRow == want.strengthRow &&
          (!want.strengthRow || seen[i].strength == want.strength))
        return int(i);
    return -1;
  };
  std::string shown;
  for (const Shown& s : seen)
    shown += (s.size + " " + s.density + " " + s.strength + (s.strengthRow ? "+" : "-") + "; ").toStdString();
  EXPECT_GE(at(pencil), 0) << shown;
  EXPECT_GT(at(blur), at(pencil)) << shown;
}

// A menu clicked open and closed with Escape gives the keys back: the next shortcut
// runs its command and a letter opens no menu.
TEST_F(Menus, ShortcutsWorkAfterAMenuClickedOpenIsClosedWithEscape) {
  TDrawWindow& w = newDocument(160, 120);
  w.activateWindow();
  w.setFocus();
  settle();
  QMenuBar* bar = form->menuBar();
  QAction* filter = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QStringLiteral("Fil&ter")) filter = a;
  ASSERT_NE(filter, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(filter).center());
  settle();
  ASSERT_TRUE(filter->menu()->isVisible());
  QTest::keyClick(filter->menu(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(filter->menu()->isVisible());
  // The keys go where the keyboard focus is, as the window system sends them.
  const auto type = [](int key, Qt::KeyboardModifiers m) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), m);
    settle();
  };
  EXPECT_NE(QApplication::focusWidget(), bar);
  type(Qt::Key_P, {});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  ASSERT_FALSE(w.Paper()->hasActiveMaskImage());
  type(Qt::Key_A, Qt::ControlModifier);  // Select All
  EXPECT_TRUE(w.Paper()->hasActiveMaskImage());
}

TEST_F(Menus, TheFilterRepeatNamesTheLastFilterAndRunsIt) {
  TDrawWindow& w = newDocument(40, 30);
  form->GetStroke().setFgCol(0xFF102030u);
  run(54);
  const QString before = form->action(160)->text();
  run(166);
  form->updateActions();
  EXPECT_TRUE(form->action(160)->isEnabled());
  EXPECT_NE(form->action(160)->text(), before);
  EXPECT_TRUE(form->action(160)->text().startsWith(QStringLiteral("&Repeat Negative")));
  run(160);  // twice negative: the colour is back
  w.Paper()->makeMergedImage();
  EXPECT_EQ(w.Paper()->GetMergedImage(0)->getColor(3, 3) & 0xFFFFFFu, 0x102030u);
}

namespace {
// Answers the next modal dialog (OK or Cancel) as soon as it shows; seen tells it came.
// The pending try keeps the poll alive and the poll holds itself only weakly, so it is
// freed once it has answered or given up.
void answerNextDialog(bool ok, bool* seen) {
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [ok, seen, self = std::weak_ptr(poll)](int tries) {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      *seen = true;
      ok ? d->accept() : d->reject();
    } else if (tries > 0) {
      QTimer::singleShot(10, [poll = self.lock(), tries] { (*poll)(tries - 1); });
    }
  };
  QTimer::singleShot(0, [poll] { (*poll)(300); });
}
}  // namespace

TEST_F(Menus, TheLastFilterKeyOpensTheFiltersDialogAgain) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  const auto colour = [&p] {
    p.makeMergedImage();
    return p.GetMergedImage(0)->getColor(3, 3) & 0xFFFFFFu;
  };
  const uint32_t blank = colour();
  form->GetStroke().setFgCol(0xFF3C78B4u);
  run(54);
  bool seen = false;
  answerNextDialog(true, &seen);
  run(169);  // posterize, which has a dialog
  ASSERT_TRUE(seen);
  const uint32_t posterized = colour();
  ASSERT_NE(posterized, 0x3C78B4u);
  const auto ctrlAltF = [&] {
    return w.checkKeyboardAccelarator(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, false);
  };
  // Cancelled, the key ran nothing.
  seen = false;
  answerNextDialog(false, &seen);
  EXPECT_FALSE(ctrlAltF());
  EXPECT_TRUE(seen);
  // Confirmed, the filter runs again: two undos only reach back to the fill.
  seen = false;
  answerNextDialog(true, &seen);
  EXPECT_TRUE(ctrlAltF());
  EXPECT_TRUE(seen);
  udUpdateType ut = 0;
  ASSERT_TRUE(w.Undo(ut));
  EXPECT_EQ(colour(), posterized);
  ASSERT_TRUE(w.Undo(ut));
  EXPECT_EQ(colour(), 0x3C78B4u);
  ASSERT_TRUE(w.Undo(ut));
  EXPECT_EQ(colour(), blank);
}

// The last-filter key reopens the dialog only while Alt is held with it: bound without
// Alt it applies the last values at once.
TEST_F(Menus, TheLastFilterKeyAsksForTheDialogOnlyWithAlt) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  const auto colour = [&p] {
    p.makeMergedImage();
    return p.GetMergedImage(0)->getColor(3, 3) & 0xFFFFFFu;
  };
  form->GetStroke().setFgCol(0xFF3C78B4u);
  run(54);
  bool seen = false;
  answerNextDialog(true, &seen);
  run(169);  // posterize, which has a dialog
  ASSERT_TRUE(seen);
  const uint32_t posterized = colour();
  w.setFocus();
  // Rebound to Shift+Ctrl+F (the default Ctrl+Alt+F is the test above): no dialog, the
  // filter runs again with its last values.
  CShortCutMngr& keys = form->shortCuts()->mngr();
  int row = -1;
  for (int i = 0; i < keys.count(); ++i)
    if (keys.getCommand(i) == 1280) row = i;
  ASSERT_GE(row, 0);
  keys.deleteSameKeys('F', true, true, false, false);
  ASSERT_TRUE(keys.setKey(row, 'F', true, true, false));
  seen = false;
  answerNextDialog(false, &seen);
  QTest::keyClick(&w, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
  settle();
  EXPECT_FALSE(seen);
  udUpdateType ut = 0;
  ASSERT_TRUE(w.Undo(ut));  // the repeat
  EXPECT_EQ(colour(), posterized);
  ASSERT_TRUE(w.Undo(ut));  // the first posterize
  EXPECT_EQ(colour(), 0x3C78B4u);
}

// The pointer over the document: the information view reads the colour under it and
// the loupe, while it is in sight, magnifies the paper around it.
TEST_F(Menus, ThePointerOverTheDocumentFeedsTheLoupeAndTheInformation) {
  TDrawWindow& w = newDocument(200, 150);
  form->GetStroke().setFgCol(0xFF3C78B4u);
  run(54);
  TToolForm& tool = *form->toolForm();
  TDocPanels& d = tool.DocPanels();
  if (!tool.View(dvLoupe)->isVisible()) run(271);
  ASSERT_TRUE(tool.View(dvLoupe)->isVisible());
  settle();
  const TMemoryGraphic& loupe = d.loupeControl->Image();
  ASSERT_GT(loupe.Width(), 8);
  const auto corner = [&] { return loupe.GetPixel(loupe.Width() / 4, loupe.Height() / 4) & 0xFFFFFFu; };
  ASSERT_NE(corner(), 0x3C78B4u);
  w.Paper()->makeMergedImage();
  const QPoint at(w.width() / 2 + 3, w.height() / 2 - 2);
  QTest::mouseMove(&w, at);
  settle();
  const TPointF paper = w.View().ViewPos2PaperPos(TPoint{at.x(), at.y()}, 0);
  EXPECT_EQ(d.loupe->LoupeCenter().x, int(paper.x));
  EXPECT_EQ(d.loupe->LoupeCenter().y, int(paper.y));
  EXPECT_EQ(corner(), 0x3C78B4u);
  EXPECT_EQ(d.information->LblInfCol1->text(), QStringLiteral("60"));
  EXPECT_EQ(d.information->LblInfCol2->text(), QStringLiteral("120"));
  EXPECT_EQ(d.information->LblInfCol3->text(), QStringLiteral("180"));
  EXPECT_TRUE(d.information->ColorValid());
}

// A recent picture chosen from the material view's menu is shown again without becoming
// the picture the next start opens; a file gone since leaves the list.
TEST_F(Menus, ARecentPictureChosenFromTheMenuIsShownAgain) {
  TDocPanels& d = form->toolForm()->DocPanels();
  QTemporaryDir dir;
  const auto picture = [&](const char* name, int width, QRgb c) {
    QImage img(width, 20, QImage::Format_ARGB32);
    img.fill(c);
    const QString f = QDir(dir.path()).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(f));
    return f.toStdString();
  };
  const std::string a = picture("a.png", 30, qRgb(200, 10, 10)), b = picture("b.png", 50, qRgb(10, 200, 10));
  ASSERT_TRUE(d.material->LoadMaterial(a));
  ASSERT_TRUE(d.material->LoadMaterial(b));
  QMenu* recent = d.materialItems->RecentMenu();
  ASSERT_NE(recent, nullptr);
  const auto choose = [&](const std::string& path) {
    recent->popup(QPoint(10, 10));
    settle();
    QAction* item = nullptr;
    for (QAction* x : recent->actions())
      if (x->text().endsWith(QString::fromStdString(path))) item = x;
    if (!item) {
      recent->hide();
      return false;
    }
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(item).center());
    settle();
    return true;
  };
  ASSERT_TRUE(choose(a));
  EXPECT_EQ(d.material->MaterialPath(), a);
  EXPECT_EQ(d.material->MaterialWindow()->Paper()->PaperSize().x, 30);
  EXPECT_EQ(d.material->LastMaterialPath, b);
  EXPECT_EQ(d.material->RecentMaterials(), (std::vector<std::string>{a, b}));
  fs::remove(b);
  ASSERT_TRUE(choose(b));
  EXPECT_EQ(d.material->MaterialPath(), a);
  EXPECT_EQ(d.material->RecentMaterials(), (std::vector<std::string>{a}));
  EXPECT_FALSE(choose(b));
}

// The View menu names its zoom commands by what they do, as the shortcut table does, and
// the keys of that table run the command of that name.
TEST_F(Menus, ViewZoomCommandsDoWhatTheirMenuItemsAndKeysSay) {
  TDrawWindow& w = newDocument(400, 300);
  const auto plain = [](QString t) { return t.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0); };
  for (int32_t n : {208, 209, 210, 211, 212}) {
    const int row = shortCutCommandRow(uint16_t(n));
    ASSERT_GE(row, 0) << n;
    EXPECT_EQ(plain(form->action(n)->text()), QString::fromUtf8(shortCutCommands()[size_t(row)].name)) << n;
  }
  EXPECT_EQ(plain(form->action(210)->text()), QStringLiteral("Actual Pixels"));
  EXPECT_EQ(plain(form->action(211)->text()), QStringLiteral("Fit to Window"));
  run(208);
  run(208);
  ASSERT_NE(w.View().FViewScale, TViewGeometry::kScale100);
  QTest::keyClick(&w, Qt::Key_F7);  // Actual Pixels in the shortcut table
  settle();
  EXPECT_EQ(w.View().FViewScale, TViewGeometry::kScale100);
  QTest::keyClick(&w, Qt::Key_F8);  // Fit to Window
  settle();
  const int32_t fitted = w.View().FViewScale;
  EXPECT_NE(fitted, TViewGeometry::kScale100);
  run(210);
  EXPECT_EQ(w.View().FViewScale, TViewGeometry::kScale100);
  run(211);
  EXPECT_EQ(w.View().FViewScale, fitted);
}

// A dialog without a preview frame previews on the document: while Preview is ticked the
// window shows each change as it is made, and Cancel puts the picture back.
TEST_F(Menus, FilterDialogsPreviewInTheDocumentWindow) {
  TDrawWindow& w = newDocument(40, 30);
  form->GetStroke().setFgCol(0xFFFF0000u);
  run(54);
  const QPoint mid(w.width() / 2, w.height() / 2);
  const auto shown = [&] {
    QApplication::processEvents();
    return w.paperViewImage().getColor(mid.x(), mid.y()) & 0xFFFFFFu;
  };
  const uint32_t red = shown();
  ASSERT_EQ(red, 0xFF0000u);
  uint32_t previewed = 0, unticked = 0;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    if (!d->CheckBoxPreview->isChecked()) QTest::mouseClick(d->CheckBoxPreview, Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(d->CheckBoxPreview->isChecked());
    d->findChildren<TNumEdit*>()[0]->Associate()->SetValue(120);  // the hue, a third of the way round
    QTest::qWait(250);  // past the delay of a dragged value
    previewed = shown();
    QTest::mouseClick(d->CheckBoxPreview, Qt::LeftButton, {}, QPoint(6, 10));
    unticked = shown();
    QTest::mouseClick(d->CheckBoxPreview, Qt::LeftButton, {}, QPoint(6, 10));
    d->ButtonCancel->click();
  });
  run(164);
  EXPECT_EQ(previewed & 0xFF00FFu, 0u) << std::hex << previewed;  // green, a third of the way round
  EXPECT_GE(previewed >> 8 & 0xFF, 0xF0u) << std::hex << previewed;
  EXPECT_EQ(unticked, red);
  EXPECT_EQ(shown(), red);  // cancelled: the layer as it was
}

// Clouds and Clouds 2 are commands of their own: Repeat names the one that ran, runs it
// again with the tool window's colours as they are now, and has no dialog to open with the
// last-filter key. With both colours alike the clouds are that colour whatever the seed.
TEST_F(Menus, EachCloudsCommandRepeatsItselfWithTheCurrentColours) {
  TDrawWindow& w = newDocument(40, 30);
  TPaper& p = *w.Paper();
  TStroke& pen = form->GetStroke();
  const auto colour = [&p] {
    p.makeMergedImage();
    return p.GetMergedImage(0)->getColor(7, 9) & 0xFFFFFFu;
  };
  const auto toolColours = [&pen](uint32_t c) {
    pen.setFgCol(c);
    pen.setBgCol(c);
  };
  const auto repeatCaption = [this] {
    form->updateActions();
    return form->action(160)->text();
  };
  udUpdateType ut = 0;
  pen.setFgCol(0x3C78B4u);
  run(54);  // a fill for the second clouds' blend to work on
  const uint32_t filled = colour();

  toolColours(0x204060u);
  run(180);
  const uint32_t second = colour();
  ASSERT_NE(second, 0x204060u);  // the second blends, so it differs from the first below
  EXPECT_TRUE(repeatCaption().startsWith(QStringLiteral("&Repeat Clouds in Colour")))
      << repeatCaption().toStdString();
  ASSERT_TRUE(w.Undo(ut));
  ASSERT_EQ(colour(), filled);
  run(160);
  EXPECT_EQ(colour(), second);
  ASSERT_TRUE(w.Undo(ut));

  run(179);
  EXPECT_EQ(colour(), 0x204060u);
  EXPECT_EQ(repeatCaption().section(QLatin1Char(0x09), 0, 0), QStringLiteral("&Repeat Clouds"))
      << repeatCaption().toStdString();
  // Repeat takes the colours of now, not those the last run took.
  toolColours(0x608020u);
  run(160);
  EXPECT_EQ(colour(), 0x608020u);
  // The last-filter key, which reopens a filter's dialog, runs the clouds at once.
  toolColours(0xA0B0C0u);
  bool seen = false;
  answerNextDialog(false, &seen);
  EXPECT_TRUE(w.checkKeyboardAccelarator(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, false));
  settle();
  EXPECT_FALSE(seen);
  EXPECT_EQ(colour(), 0xA0B0C0u);
  // Each run is one step.
  for (uint32_t back : {0x608020u, 0x204060u, filled}) {
    ASSERT_TRUE(w.Undo(ut));
    EXPECT_EQ(colour(), back);
  }
}

// The floor command opens the floor's own dialog (with its textures), and Repeat runs the
// floor again with the last-used values.
TEST_F(Menus, TheFloorCommandOpensItsTextureDialog) {
  TDrawWindow& w = newDocument(40, 30);
  form->GetStroke().setFgCol(0xFF102030u);
  run(54);
  bool floorDialog = false;
  QTimer::singleShot(0, [&floorDialog] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    floorDialog = dynamic_cast<TFormFloor4*>(d) != nullptr;
    if (auto* f = dynamic_cast<TFormFilter*>(d)) f->ButtonOK->click();
    else if (d) d->reject();
  });
  w.Paper()->makeMergedImage();
  const uint32_t before = w.Paper()->GetMergedImage(0)->getColor(20, 5);
  run(184);
  EXPECT_TRUE(floorDialog);
  w.Paper()->makeMergedImage();
  EXPECT_NE(w.Paper()->GetMergedImage(0)->getColor(20, 5), before);
  form->updateActions();
  EXPECT_TRUE(form->action(160)->text().startsWith(QStringLiteral("&Repeat Floor")));
}

// The gradient map, the custom 5 x 5 matrix and the textured floor open their own
// dialogs from the menu; cancelled, they leave the picture and the history alone.
TEST_F(Menus, FiltersWithDialogsOfTheirOwnOpenThemFromTheMenu) {
  TDrawWindow& w = newDocument(40, 30);
  form->GetStroke().setFgCol(0xFF3C78B4u);
  run(54);
  TPaper& p = *w.Paper();
  p.makeMergedImage();
  const uint32_t filled = p.GetMergedImage(0)->getColor(3, 3);
  for (int32_t n : {170, 201, 184}) {
    bool seen = false;
    answerNextDialog(false, &seen);
    run(n);
    EXPECT_TRUE(seen) << n;
    p.makeMergedImage();
    EXPECT_EQ(p.GetMergedImage(0)->getColor(3, 3), filled) << n;
  }
  udUpdateType ut = 0;
  ASSERT_TRUE(w.Undo(ut));  // only the fill was recorded
  EXPECT_FALSE(w.Undo(ut));
  // The last-filter key opens the custom 5 x 5's dialog again, as it does any other's.
  run(54);
  bool seen = false;
  answerNextDialog(true, &seen);
  run(201);
  ASSERT_TRUE(seen);
  seen = false;
  answerNextDialog(false, &seen);
  EXPECT_FALSE(w.checkKeyboardAccelarator(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, false));
  EXPECT_TRUE(seen);
}

TEST_F(Menus, ChoosingAToolClearsTheHintAndTheEventLogMenuKeepsItsCapacity) {
  newDocument(40, 30);
  form->outputStatusText(QStringLiteral("Smooth display on"), stiHint);
  ASSERT_NE(form->toolForm(), nullptr);
  form->toolForm()->ChangeToolMode(tdSelectEllipse);
  EXPECT_TRUE(form->statusText(stiHint).isEmpty());

  TEventListView list;
  list.SetCanAppend(true);
  QMenu menu;
  TEventLogMenu items(menu, list);
  items.Popup();
  EXPECT_FALSE(items.ClearItem()->isEnabled());
  list.AppendItem(TStatCode(1));
  items.Popup();
  EXPECT_TRUE(items.ClearItem()->isEnabled());
  items.ClearClick();
  EXPECT_EQ(list.GetItemCount(), 0);
  int stored = -1;
  items.OnCapacityChanged = [&](int c) { stored = c; };
  items.ExecLogCountDialog = [](int&) { return false; };
  items.CapacityClick();
  EXPECT_EQ(stored, -1);  // cancelled: nothing changes
  items.ExecLogCountDialog = [](int& n) {
    n = 80;
    return true;
  };
  items.CapacityClick();
  EXPECT_EQ(list.Capacity(), 50);
  EXPECT_EQ(stored, 50);
}

}  // namespace

}  // namespace zvt_app_MainFormMenus_test
