// Files named on the command line open into a window that shows them: the window's
// first view takes the merged levels as they are, so they must hold the file's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QMessageBox>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "profile/AppProfile.h"
#include "app/OpenDocument.h"
#include "app/dialogs/SmallDialogs.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "docfile/DocFile.h"
#include "docfile/PsdDocument.h"
#include "document/Paper.h"
#include "docview/EventExport.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntRecorder.h"
#include "files/ImageFiles.h"
#include "pixels/PixelMemory.h"
#include "playback/paperPlayback.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_OpenDocument_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "OpenDocument_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

// Runs open with a timer that closes every message box, and gives the text of the box
// shown; with `expectBox` it waits for a box that comes once open has returned (the
// warnings of a failed or partial open do).
QString boxTextOf(const std::function<void()>& open, bool expectBox = true) {
  QString shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->close();
    }
  });
  closer.start(10);
  open();
  for (int i = 0; expectBox && i < 500 && shown.isEmpty(); ++i) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
  return shown;
}

TEST(OpenDocument, PictureShowsInEveryMergedLevel) {
  app();
  QTemporaryDir dir;
  TMTC img(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10));
  const std::string path = dir.filePath("pic.png").toStdString();
  ASSERT_EQ(SaveImageFile(path, img, 72), ST_OK);

  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openDocumentFile(w, path));
  // An absolute path (as a second start hands it over) still titles the window by name.
  EXPECT_EQ(w.windowTitle().toStdString(), "pic.png");
  TTC* level0 = w.Paper()->GetMergedImage(0);
  ASSERT_NE(level0, nullptr);
  ASSERT_EQ(level0->width(), 40);
  for (int y = 0; y < 24; y += 7)
    for (int x = 0; x < 40; x += 9) EXPECT_EQ(level0->getColor(x, y) & 0xFFFFFF, img.getColor(x, y) & 0xFFFFFF);
  // A reduced level averages the picture, never the blank paper it replaced.
  TTC* level1 = w.Paper()->GetMergedImage(1);
  ASSERT_NE(level1, nullptr);
  EXPECT_NE(level1->getColor(10, 6) & 0xFFFFFF, 0xFFFFFFu);
}

// The decoded picture is gone from memory once the window holds it: its pages are given
// back, not kept for a later buffer of its size (they would stay resident for as long as
// the window is open). The picture is large enough for mapped pixel memory.
TEST(OpenDocument, TheDecodedPictureLeavesNoPagesBehind) {
  app();
  QTemporaryDir dir;
  const int32_t W = 1100, H = 1000;
  const uint64_t bytes = uint64_t(W) * H * 4;
  ASSERT_GE(bytes, pixmem::mapThreshold());
  TMTC img(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(x & 255) << 8 | uint32_t(y & 255));
  const std::string path = dir.filePath("big.png").toStdString();
  ASSERT_EQ(SaveImageFile(path, img, 72), ST_OK);
  pixmem::releaseKeptMappings();
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openDocumentFile(w, path));
  EXPECT_EQ(w.Paper()->GetMergedImage(0)->getColor(W - 1, H - 1) & 0xFFFFFF,
            img.getColor(W - 1, H - 1) & 0xFFFFFF);
  // A buffer of the picture's size that would take kept pages finds none made.
  uint8_t* next = pixmem::mapPixels(bytes, true);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(pixmem::holdsOwnPages(next, bytes));
  pixmem::unmapPixels(next, bytes);
}

// The recording of an opened paper played into a new one: the merged picture it ends with.
std::vector<uint32_t> replayed(TPaper& live) {
  CEventRecorder* rec = live.getEventRecorder();
  std::vector<uint8_t> b(rec->CurLength());
  EXPECT_EQ(rec->readData(0, b.data(), rec->CurLength()), rec->CurLength());
  b.push_back(2);  // the end event
  b.push_back(255);
  TPaper q(&headlessPaperHost(), 64, 64);
  EXPECT_TRUE(CreateEventPlayer(q));
  CEventPlayer* pl = paperEventPlayer(q);
  pl->restart();
  pl->writeDataEx(b.data(), int64_t(b.size()));
  pl->setupPlayPos(uint32_t(b.size()), rec->EventCount() + 1);
  EXPECT_EQ(+pl->startPlaying(), +ersOK);
  uint8_t st = epsContinue;
  for (int n = 0; st == epsContinue && n < 1000; ++n) st = pl->playEventSingle();
  EXPECT_EQ(+st, +epsEnd) << pl->faultText();
  EXPECT_EQ(q.getRulerCount(), live.getRulerCount());
  q.UpdateMergedImages(nullptr);
  std::vector<uint32_t> px;
  for (TPaper* p : {&q, &live}) {
    const TTC* m = p->GetMergedImage(0);
    for (int32_t y = 0; m && y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  }
  return px;
}

// An opened file is where the paper's history starts: a picture's recording replays to
// the picture (half-transparent pixels too); a document's own recording goes on behind a
// begin event, so that tones and nibs it stored are stored again when next used.
TEST(OpenDocument, TheRecordingOfAnOpenedFileReplaysToIt) {
  app();
  QTemporaryDir dir;
  TMTC img(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      *img.pixel(x, y) = sBGRA::fromU32(uint32_t(x < 20 ? 0xFF : 0x80) << 24 | uint32_t(x * 6) << 16 | uint32_t(y * 10));
  const std::string pic = dir.filePath("pic.png").toStdString(), doc = dir.filePath("doc.zvi").toStdString();
  ASSERT_EQ(SaveImageFile(pic, img, 72), ST_OK);
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openDocumentFile(w, pic));
  w.Paper()->UpdateMergedImages(nullptr);
  const std::vector<uint32_t> both = replayed(*w.Paper());
  ASSERT_EQ(both.size(), 2u * 40u * 24u);
  EXPECT_TRUE(std::equal(both.begin(), both.begin() + 960, both.begin() + 960));

  ASSERT_EQ(SaveDocumentFileStatus(doc, *w.Paper(), defaultSaveFlags(*w.Paper(), true)), ST_OK);
  TDrawWindow v(pen);
  ASSERT_TRUE(openDocumentFile(v, doc));
  SEventHdr last{};
  ASSERT_TRUE(v.Paper()->getEventRecorder()->getLastEventHead(last));
  EXPECT_EQ(last.group, 2);
  EXPECT_EQ(last.code, 254);
}

// The first stroke on an opened file paints over what was opened: it must not bring back
// the blank layer the paper was created with, over the stroke's box or anywhere else.
TEST(OpenDocument, TheFirstStrokeOnAnOpenedFileKeepsIt) {
  app();
  QTemporaryDir dir;
  TMTC img(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) *img.pixel(x, y) = sBGRA::fromU32(x < 32 ? 0xFFFFFFFFu : 0xFF3060C0u);
  const std::string pic = dir.filePath("pic.png").toStdString(), doc = dir.filePath("doc.zvi").toStdString();
  ASSERT_EQ(SaveImageFile(pic, img, 72), ST_OK);
  TStroke pen;
  for (const std::string& path : {pic, doc}) {
    TDrawWindow w(pen);
    ASSERT_TRUE(openDocumentFile(w, path)) << path;
    TPaper& p = *w.Paper();
    pen.BindDocument(&p);
    TBrushParam b;
    b.Init();
    p.SetBrushParam(b);
    TStrokeManager* m = p.getStrokeMngr6();
    ASSERT_NE(m, nullptr);
    m->SetBrushParam(TStrokeManager::TParamVariant(1.0), bptMode);
    m->SetBrushParam(TStrokeManager::TParamVariant(11.0), bptDiameter);
    m->SetBrushParam(TStrokeManager::TParamVariant(50.2), bptOpacity);
    m->SetBrushParam(TStrokeManager::TParamVariant(1.0), bptHardness);
    m->SetBrushParam(TStrokeManager::TParamVariant(int64_t(0xFF509658)), bptColor);
    pen.SetDrawColor(0x509658);
    TStrokePacket pts[] = {
        {siBeginStroke, 5, 5, 1, 0}, {siStroking, 30, 20, 1, 0}, {siEndStroke, 50, 40, 0, 0}};
    p.eventStrokeBegin6(&pen, &pts[0], true);
    for (int i = 1; i < 3; ++i) p.eventStrokeAdd6(&pen, &pts[i], true);
    sBox box{};
    p.eventStrokeEnd6(&pen, box, true);
    p.UpdateMergedImages(nullptr);
    const TTC* m0 = p.GetMergedImage(0);
    ASSERT_NE(m0, nullptr);
    // Inside the stroke's box but off its line.
    EXPECT_EQ(m0->getColor(48, 10) & 0xFFFFFF, 0x3060C0u) << path;
    int painted = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        painted += (m0->getColor(x, y) & 0xFFFFFF) != (x < 32 ? 0xFFFFFFu : 0x3060C0u);
    EXPECT_GT(painted, 100) << path;
    if (path == pic) {
      const std::vector<uint32_t> both = replayed(p);
      ASSERT_EQ(both.size(), 2u * 64u * 48u);
      EXPECT_TRUE(std::equal(both.begin(), both.begin() + 64 * 48, both.begin() + 64 * 48));
      ASSERT_EQ(SaveDocumentFileStatus(doc, p, defaultSaveFlags(p, true)), ST_OK);
    }
    pen.BindDocument(nullptr);
  }
}

TEST(OpenDocument, MissingOrUnknownFilesAreRefused) {
  app();
  QTemporaryDir dir;
  TStroke pen;
  TDrawWindow w(pen);
  EXPECT_FALSE(openDocumentFile(w, dir.filePath("none.png").toStdString()));
  EXPECT_FALSE(openDocumentFile(w, dir.filePath("none.zvi").toStdString()));
  for (const char* name : {"a/b.ZE6", "b.zes", "b.ze3", "b.CA3", "b.ca4", "b.cne", "b.ze5"})
    EXPECT_TRUE(isRecording(name)) << name;
  for (const char* name : {"a/b.png", "b.zvi", "b.wpe", "b.ca5", "cne"}) EXPECT_FALSE(isRecording(name)) << name;
}

// A legacy recording that is not well-formed: the user is told so in a warning box, rather
// than the file being taken for a picture that failed to load.
TEST(OpenDocument, ALegacyRecordingIsRefusedWithAWarning) {
  app();
  QTemporaryDir dir;
  const std::string path = dir.filePath("old.WPE").toStdString();
  std::ofstream(path) << "\x01\x01";
  TStroke pen;
  TDrawWindow w(pen);
  const QString shown = boxTextOf([&] { EXPECT_FALSE(openDocumentFile(w, path)); });
  EXPECT_TRUE(shown.contains(QStringLiteral("cannot be played"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("old.WPE")));
  EXPECT_FALSE(w.isEventPlaying());
  EXPECT_EQ(w.findChild<TWindowPlayback*>(), nullptr);
}


// Legacy recordings whose canvas no paper may have are refused with a warning that names
// the size; the window is left without a playback, and a good recording still plays.
TEST(OpenDocument, LegacyCanvasesOutsideThePaperLimitsAreRefused) {
  app();
  QTemporaryDir dir;
  struct Case {
    uint16_t w, h;
    const char* text;  // nullptr: it plays
  };
  const Case cases[] = {{0, 0, "a canvas of 0 x 0 pixels"},
                        {520, 1, "could not be played"},  // 520 first: a canvas that is never made
                        {65535, 65535, "a canvas of 65535 x 65535 pixels"},
                        {40, 30, nullptr}};
  for (const Case& c : cases) {
    const std::string path = dir.filePath(QStringLiteral("c%1.wpe").arg(c.w)).toStdString();
    {
      std::ofstream f(path, std::ios::binary);
      const std::vector<uint16_t> words = c.w == 520 ? std::vector<uint16_t>{520, 40, 30, 0xFFFF}
                                                     : std::vector<uint16_t>{512, c.w, c.h, 0xFFFF};
      for (uint16_t v : words) f.put(char(v & 0xFF)).put(char(v >> 8));
    }
    TStroke pen;
    TDrawWindow w(pen);
    bool opened = false;
    const QString shown = boxTextOf([&] { opened = openDocumentFile(w, path); }, c.text != nullptr);
    EXPECT_EQ(opened, c.text == nullptr) << c.w;
    if (c.text) {
      EXPECT_TRUE(shown.contains(QString::fromUtf8(c.text))) << shown.toStdString();
      EXPECT_EQ(w.findChild<TWindowPlayback*>(), nullptr);
    } else {
      ASSERT_NE(w.Paper(), nullptr);
      EXPECT_EQ(w.Paper()->PaperSize().x, 40);
      EXPECT_GT(w.Paper()->getLayerCount(), 0);
    }
  }
}

// A recording of a few strokes made by the test driver.
std::string makeRecording(const fs::path& dir) {
  std::ofstream(dir / "s.script") << "paper 96 64\nbrush mode=1 diameter=7 opacity=100 color=0xFF000000\n"
                                     "stroke 5 5 1 50 30 1 90 60 0\nstroke 5 60 1 90 5 0\n"
                                     "stroke 40 10 1 45 50 0\nstroke 10 30 1 80 35 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() + " >/dev/null";
  return std::system(cmd.c_str()) == 0 ? (dir / "rec.ze6").string() : std::string();
}

// Opens a recording in the window with the animation and the series exported beside it
// (more sets what else a case needs); the program's profile is as it was afterwards.
bool openWithExports(TDrawWindow& w, const std::string& rec, const std::function<void(CAppProfile&)>& more) {
  CAppProfile& p = AppProfile();
  const CAppProfile saved = p;
  p.ExportGIFAnimation = p.ExportSerialImages = true;
  p.ExportPath.clear();  // beside the recording
  p.eventWait = 0;
  more(p);
  const bool opened = openDocumentFile(w, rec);
  p = saved;
  return opened;
}

// A save killed mid-way leaves its temporary file beside the target; opening a file of
// any kind we write takes away the stale ones of our naming in its folder.
TEST(OpenDocument, OpeningAnyKindSweepsStaleSaveTempsBesideIt) {
  app();
  QTemporaryDir tmp;
  const fs::path root = tmp.path().toStdString();
  TMTC img(24, 16);
  img.fillAll(0xFF2080C0u);
  TStroke pen;
  TDrawWindow src(pen);
  ASSERT_TRUE(src.CreateNewPaper("", 24, 16, 72, false, false));
  const std::vector<std::pair<std::string, std::function<bool(const fs::path&)>>> kinds = {
      {"pic.png", [&](const fs::path& p) { return SaveImageFile(p.string(), img, 72) == ST_OK; }},
      {"pic.bmp", [&](const fs::path& p) { return SaveImageFile(p.string(), img, 72) == ST_OK; }},
      {"pic.psd", [&](const fs::path& p) { return savePSD(p.string(), *src.Paper()) == ST_OK; }},
      {"doc.zvi",
       [&](const fs::path& p) {
         return SaveDocumentFileStatus(p.string(), *src.Paper(), defaultSaveFlags(*src.Paper(), true)) == ST_OK;
       }},
      {"rec.ze6", [&](const fs::path& p) { return makeRecording(p.parent_path()) == p.string(); }},
  };
  for (const auto& [name, write] : kinds) {
    SCOPED_TRACE(name);
    const fs::path dir = root / fs::path(name).extension().string().substr(1);
    fs::create_directories(dir);
    ASSERT_TRUE(write(dir / name));
    const fs::path stale = dir / ".zv1a2b3c.tmp";
    std::ofstream(stale) << "scrap";
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(1));
    TDrawWindow w(pen);
    ASSERT_TRUE(openDocumentFile(w, (dir / name).string()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(dir / name));
  }
}

TEST(OpenDocument, WindowPlaybackExportsWithTheProfileSettings) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openWithExports(w, rec, [](CAppProfile& p) {
    p.ExportGIFWidth = 48;
    p.ExportGIFHeight = 32;
    p.AnimationLength = 2;
    p.AnimationFPS = 4;
  }));
  TWindowPlayback* play = w.playback();
  ASSERT_NE(play, nullptr);
  play->showReport = [](const TEventReportParam&) {};
  std::vector<std::string> shown;
  play->showExportFolder = [&](const std::string& f) { shown.push_back(f); };
  for (int i = 0; i < 10000 && play->isEventPlaying(); ++i) play->playEventZES();
  ASSERT_FALSE(play->isEventPlaying());
  EXPECT_TRUE(fs::exists(dir / "rec.gif"));
  EXPECT_TRUE(fs::exists(dir / "rec" / "001.png"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(fs::equivalent(shown[0], dir));
}

// A series whose folder cannot be made is said at the end of the playback, naming the
// folder; the GIF beside it is written all the same.
TEST(OpenDocument, WindowPlaybackSaysAFramesFolderItCannotWrite) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(openWithExports(w, rec, [](CAppProfile& p) {
    p.AnimationLength = 1;
    p.AnimationFPS = 4;
  }));
  // The name was free at the open; the file that takes it comes before the first frame.
  std::ofstream(dir / "rec") << "mine";
  TWindowPlayback* play = w.playback();
  ASSERT_NE(play, nullptr);
  play->showReport = [](const TEventReportParam&) {};
  play->showExportFolder = [](const std::string&) {};
  std::vector<std::string> warnings;
  play->showWarning = [&](const std::string& s) { warnings.push_back(s); };
  for (int i = 0; i < 10000 && play->isEventPlaying(); ++i) play->playEventZES();
  ASSERT_FALSE(play->isEventPlaying());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("The exported frames could not be written: cannot write " + (dir / "rec").string() + ": "),
            std::string::npos)
      << warnings[0];
  EXPECT_TRUE(fs::exists(dir / "rec.gif"));
}

// Opening a recording shows the export dialog first: nothing is written beside the
// recording before it is answered, and what it leaves unticked is not written at all.
TEST(OpenDocument, OpeningARecordingAsksBeforeExportingAnything) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  CAppProfile& p = AppProfile();
  const CAppProfile saved = p;
  p.ExportGIFAnimation = p.ExportSerialImages = true;
  p.ExportPath.clear();
  p.ShowDialogOnOpenEvent = true;
  p.eventWait = 0;
  int shown = 0;
  bool wroteBefore = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* d = qobject_cast<TFormEventExport*>(QApplication::activeModalWidget());
    if (!d) return;
    poll.stop();
    ++shown;
    wroteBefore = fs::exists(dir / "rec.gif") || fs::exists(dir / "rec");
    QTest::qWait(100);  // the playback's timer runs meanwhile: it must not play yet
    wroteBefore = wroteBefore || fs::exists(dir / "rec.gif") || fs::exists(dir / "rec");
    for (QCheckBox* c : {d->ChkSerialImages, d->ChkGIFAnimation})  // on their boxes
      QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(7, c->height() / 2));
    QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
  });
  poll.start(10);
  TStroke pen;
  TDrawWindow w(pen);
  const bool opened = openDocumentFile(w, rec);
  const CAppProfile chosen = p;
  p = saved;
  ASSERT_TRUE(opened);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(wroteBefore);
  EXPECT_FALSE(chosen.ExportSerialImages);
  EXPECT_FALSE(chosen.ExportGIFAnimation);
  TWindowPlayback* play = w.playback();
  ASSERT_NE(play, nullptr);
  play->showReport = [](const TEventReportParam&) {};
  int folders = 0;
  play->showExportFolder = [&](const std::string&) { ++folders; };
  for (int i = 0; i < 10000 && play->isEventPlaying(); ++i) play->playEventZES();
  ASSERT_FALSE(play->isEventPlaying());
  EXPECT_FALSE(fs::exists(dir / "rec.gif"));
  EXPECT_FALSE(fs::exists(dir / "rec"));
  EXPECT_EQ(folders, 0);
}

// The open form can be cancelled: Escape, as Cancel, plays the recording and exports
// nothing, and leaves the profile's choice as it was.
TEST(OpenDocument, EscapeAtTheExportDialogPlaysWithoutExporting) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  for (const char* how : {"escape", "cancel"}) {
    SCOPED_TRACE(how);
    CAppProfile& p = AppProfile();
    const CAppProfile saved = p;
    p.ExportGIFAnimation = p.ExportSerialImages = true;
    p.ExportPath.clear();
    p.ShowDialogOnOpenEvent = true;
    p.eventWait = 0;
    int shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TFormEventExport*>(QApplication::activeModalWidget());
      if (!d) return;
      poll.stop();
      ++shown;
      if (std::string(how) == "escape")
        QTest::keyClick(d, Qt::Key_Escape);
      else
        QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
    });
    poll.start(10);
    TStroke pen;
    TDrawWindow w(pen);
    const bool opened = openDocumentFile(w, rec);
    const CAppProfile after = p;
    p = saved;
    ASSERT_TRUE(opened);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(after.ExportGIFAnimation && after.ExportSerialImages);
    TWindowPlayback* play = w.playback();
    ASSERT_NE(play, nullptr);
    play->showReport = [](const TEventReportParam&) {};
    int folders = 0;
    play->showExportFolder = [&](const std::string&) { ++folders; };
    for (int i = 0; i < 10000 && play->isEventPlaying(); ++i) play->playEventZES();
    ASSERT_FALSE(play->isEventPlaying());
    EXPECT_GT(play->driver()->steps(), 0);
    EXPECT_FALSE(fs::exists(dir / "rec.gif"));
    EXPECT_FALSE(fs::exists(dir / "rec"));
    EXPECT_EQ(folders, 0);
  }
}

// The export never replaces the user's files of its names: the question names them, No
// plays without exporting, Yes exports under the first free names. The user's files are
// as they were either way.
TEST(OpenDocument, AnExportNeverReplacesTheUsersFiles) {
  app();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const std::string rec = makeRecording(dir);
    ASSERT_FALSE(rec.empty());
    std::ofstream(dir / "rec.gif") << "my animation";
    fs::create_directory(dir / "rec");
    std::ofstream(dir / "rec" / "001.png") << "my picture";
    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* d = qobject_cast<TFormEventExport*>(modal)) {
        QTest::keyClick(d, Qt::Key_Return);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        asked = box->text();
        QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
      }
    });
    poll.start(10);
    CAppProfile& p = AppProfile();
    const CAppProfile saved = p;
    p.ShowDialogOnOpenEvent = true;
    TStroke pen;
    TDrawWindow w(pen);
    const bool opened = openWithExports(w, rec, [](CAppProfile& q) {
      q.ShowDialogOnOpenEvent = true;
      q.AnimationLength = 1;
      q.AnimationFPS = 4;
    });
    p = saved;
    poll.stop();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(asked.contains(QString::fromStdString((dir / "rec.gif").string()))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromStdString((dir / "rec").string()))) << asked.toStdString();
    TWindowPlayback* play = w.playback();
    ASSERT_NE(play, nullptr);
    play->showReport = [](const TEventReportParam&) {};
    play->showExportFolder = [](const std::string&) {};
    for (int i = 0; i < 10000 && play->isEventPlaying(); ++i) play->playEventZES();
    ASSERT_FALSE(play->isEventPlaying());
    std::ifstream gif(dir / "rec.gif"), png(dir / "rec" / "001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(gif), {}), "my animation");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(png), {}), "my picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "rec"), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::exists(dir / "rec-2.gif"), yes);
    EXPECT_EQ(fs::exists(dir / "rec-2" / "001.png"), yes);
  }
}

// The older names of event files open as recordings, not as pictures that fail to load.
TEST(OpenDocument, ARecordingOpensUnderItsOlderNames) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  for (const char* name : {"old.ca3", "old.CNE"}) {
    SCOPED_TRACE(name);
    fs::copy_file(rec, dir / name);
    TStroke pen;
    TDrawWindow w(pen);
    ASSERT_TRUE(openDocumentFile(w, (dir / name).string()));
    EXPECT_NE(w.playback(), nullptr);
  }
}

TEST(OpenDocument, ExportSettingsHeldToTheDialogsRanges) {
  struct Row {
    int32_t in, side, length, fps;
  };
  const Row rows[] = {{-1, 8, 1, 1}, {0, 8, 1, 1}, {640, 640, 15, 8}, {20000, 10000, 1000, 100}};
  const int32_t wantLength[] = {1, 1, 15, 300}, wantFps[] = {1, 1, 8, 25};
  for (size_t i = 0; i < std::size(rows); ++i) {
    CAppProfile p;
    p.ExportGIFWidth = p.ExportGIFHeight = rows[i].in;
    p.AnimationLength = rows[i].in < 1 ? rows[i].in : rows[i].length;
    p.AnimationFPS = rows[i].in < 1 ? rows[i].in : rows[i].fps;
    const SEventExportSettings ex = eventExportSettings(p);
    EXPECT_EQ(ex.gifWidth, rows[i].side) << rows[i].in;
    EXPECT_EQ(ex.gifHeight, rows[i].side) << rows[i].in;
    EXPECT_EQ(ex.lengthSeconds, wantLength[i]) << rows[i].in;
    EXPECT_EQ(ex.fps, wantFps[i]) << rows[i].in;
  }
}

// Answers the save dialog as a test says.
class CAnswer : public IFileDialog {
 public:
  bool answer = false;
  std::string chosen, start;
  int kind = -1, asked = 0;
  bool execFileDialog(int k, const std::string& s, std::string& c) override {
    ++asked;
    kind = k;
    start = s;
    if (answer) c = chosen;
    return answer;
  }
};

TEST(OpenDocument, SavingAnUnnamedPaperAsksForAName) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(w.CreateNewPaper("", 40, 30, 72, false, false));
  w.setWindowTitle(QStringLiteral("Untitled1"));
  w.setModified(true);
  CAnswer dialog;
  std::vector<std::string> errors;
  auto showError = [&](const std::string& e) { errors.push_back(e); };
  w.askSaveChanges = [](const QString&) { return int(QMessageBox::Yes); };
  w.saveDocument = [&](TDrawWindow& d) { return TDrawWindow::eSaveResult(saveDocumentWindow(d, dialog, showError)); };

  // Cancelled: the window stays, unnamed and modified, with no error.
  EXPECT_FALSE(w.FormCloseQuery());
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_EQ(dialog.kind, kDialogSaveDocument);
  EXPECT_EQ(dialog.start, "Untitled1.zvi");
  EXPECT_TRUE(w.filePath.empty());
  EXPECT_TRUE(w.Paper()->Modified());
  EXPECT_TRUE(errors.empty());

  // A folder that does not exist: the error is shown and the window stays.
  dialog.answer = true;
  dialog.chosen = (dir / "gone" / "pic.zvi").string();
  EXPECT_FALSE(w.FormCloseQuery());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(w.filePath.empty());
  EXPECT_TRUE(w.Paper()->Modified());

  // A name without extension becomes a .zvi there; the window takes the path and closes.
  dialog.chosen = (dir / "pic").string();
  EXPECT_TRUE(w.FormCloseQuery());
  EXPECT_EQ(w.filePath, (dir / "pic.zvi").string());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("pic.zvi"));
  EXPECT_FALSE(w.Paper()->Modified());
  TPaper back(&headlessPaperHost(), 8, 8);
  EXPECT_EQ(LoadDocumentFile(w.filePath, back), ST_OK);
  EXPECT_EQ(back.PaperSize().x, 40);

  // Once named, the next save writes there without asking.
  w.setModified(true);
  EXPECT_EQ(saveDocumentWindow(w, dialog, showError), int(TDrawWindow::eSaveResult::saved));
  EXPECT_EQ(dialog.asked, 3);
}


// A PSD save keeps the modified flag when the writer fails and clears it only when the
// file was written and the paper records nothing more; the saved file opens again as a
// layered document.
TEST(OpenDocument, PsdSaveKeepsTheFlagOnFailureAndReopens) {
  app();
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  TStroke pen;
  TDrawWindow w(pen);
  ASSERT_TRUE(w.CreateNewPaper("", 40, 30, 72, false, false));
  w.setModified(true);
  CAnswer dialog;
  dialog.answer = true;
  std::vector<std::string> errors;
  auto showError = [&](const std::string& e) { errors.push_back(e); };

  dialog.chosen = (dir / "gone" / "pic.psd").string();
  EXPECT_EQ(saveDocumentWindow(w, dialog, showError), int(TDrawWindow::eSaveResult::failed));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(w.Paper()->Modified());

  // The PSD holds no recording: a paper still recording stays marked, so that closing it
  // asks again instead of losing the recording unasked; one not recording is saved whole.
  dialog.chosen = (dir / "pic.psd").string();
  ASSERT_TRUE(w.isEventRecording());
  EXPECT_EQ(saveDocumentWindow(w, dialog, showError), int(TDrawWindow::eSaveResult::saved));
  EXPECT_TRUE(w.Paper()->Modified());
  // An unchanged one stays unchanged: there is nothing the PSD could have lost.
  w.setModified(false);
  EXPECT_EQ(saveDocumentWindow(w, dialog, showError), int(TDrawWindow::eSaveResult::saved));
  EXPECT_FALSE(w.Paper()->Modified());
  w.setModified(true);
  w.Paper()->getEventRecorder()->stopRecording();
  EXPECT_EQ(saveDocumentWindow(w, dialog, showError), int(TDrawWindow::eSaveResult::saved));
  EXPECT_FALSE(w.Paper()->Modified());

  TDrawWindow again(pen);
  int status = -1;
  ASSERT_TRUE(openDocumentFile(again, (dir / "pic.psd").string(), &status));
  EXPECT_EQ(again.Paper()->PaperSize().x, 40);
  // The canvas colour that shows goes out as a bottom layer of its own, for readers
  // that build the picture from the layers alone.
  EXPECT_EQ(again.Paper()->getLayerCount(), w.Paper()->getLayerCount() + (w.Paper()->isVisCanvasColor() ? 1 : 0));

  // A damaged PSD gives the reader's code and no document.
  std::ofstream((dir / "bad.psd").string(), std::ios::binary) << "8BPS";
  TDrawWindow bad(pen);
  EXPECT_FALSE(openDocumentFile(bad, (dir / "bad.psd").string(), &status));
  EXPECT_EQ(status, 9);
}

// A PSD whose layer channels are ZIP-compressed opens from its merged picture as one
// layer, and the user is told that its layers could not be read.
TEST(OpenDocument, PsdWithZipLayersOpensFromItsMergedPicture) {
  app();
  QTemporaryDir tmp;
  std::string b, info;
  std::string* to = &b;
  auto be16 = [&](uint32_t v) { *to += char(v >> 8), *to += char(v); };
  auto be32 = [&](uint32_t v) { be16(v >> 16), be16(v & 0xFFFF); };
  b += "8BPS", be16(1), b.append(6, '\0'), be16(3), be32(2), be32(2), be16(8), be16(3);
  be32(0), be32(0);  // colour data, resources
  to = &info;
  const std::string zip("\x78\x9c\x03\x00", 4);  // the channels' data, never decoded
  be16(1), be32(0), be32(0), be32(2), be32(2), be16(4);
  for (uint16_t id : {0xFFFF, 0, 1, 2}) be16(id), be32(2 + uint32_t(zip.size()));
  info += "8BIMnorm", info += char(255), info.append(3, '\0');
  be32(12), be32(0), be32(0), info += char(0), info.append(3, '\0');  // no mask, no ranges, no name
  for (int c = 0; c < 4; ++c) be16(2), info += zip;
  to = &b;
  be32(uint32_t(info.size()) + 4), be32(uint32_t(info.size())), b += info;
  be16(0);  // raw merged planes: red, green, blue
  for (char v : {'\x10', '\x20', '\x30'}) b.append(4, v);
  const std::string path = (fs::path(tmp.path().toStdString()) / "zip.psd").string();
  std::ofstream(path, std::ios::binary) << b;

  TStroke pen;
  TDrawWindow w(pen);
  bool opened = false;
  const QString shown = boxTextOf([&] { opened = openDocumentFile(w, path); });
  ASSERT_TRUE(opened);
  EXPECT_TRUE(shown.contains(QStringLiteral("layers of zip.psd could not be read"))) << shown.toStdString();
  ASSERT_EQ(w.Paper()->getLayerCount(), 1);
  EXPECT_EQ(w.Paper()->getLayerData(0)->GetImage(0)->getColor(1, 1), 0xFF102030u);
}

}  // namespace

}  // namespace zvt_app_OpenDocument_test
