// The main window's menus: which commands a painter is offered with and without a
// document, what the view and layer commands do, and a session painted through the
// menus that replays from its exported recording to the same picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QMdiArea>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "app/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/SettingsStore.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "files/ImageFiles.h"
#include "filters/ui/FloorDialog.h"
#include "panels/doc/EventListView.h"
#include "platform/FileDialog.h"
#include "playback/paperPlayback.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/panels/EventLogMenu.h"
#include "ui/MessageBox.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "MainFormMenus_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    auto* q = new QApplication(argc, argv);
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

TEST_F(Menus, TheFilterRepeatNamesTheLastFilterAndRunsIt) {
  TDrawWindow& w = newDocument(40, 30);
  form->GetStroke().setFgCol(0xFF102030u);
  run(54);
  const QString before = form->action(160)->text();
  run(166);
  form->updateActions();
  EXPECT_TRUE(form->action(160)->isEnabled());
  EXPECT_NE(form->action(160)->text(), before);
  EXPECT_TRUE(form->action(160)->text().startsWith(QStringLiteral("Negative(&L)")));
  run(160);  // twice negative: the colour is back
  w.Paper()->makeMergedImage();
  EXPECT_EQ(w.Paper()->GetMergedImage(0)->getColor(3, 3) & 0xFFFFFFu, 0x102030u);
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
  EXPECT_TRUE(form->action(160)->text().startsWith(QStringLiteral("Floor(&L)")));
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
  list.AppendItem(TEventCode(1));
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
