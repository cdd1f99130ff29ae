// The tool window's preset files: the first start of an installed program, and what
// happens to modified lists when the program closes.
#include "toolwindow/presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ZvTest.h"
#include "brush/modedef2.h"
#include "files/PenPresetFile.h"
#include "panels/presets/PresetPopup.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/Texts.h"
#include "ui/MessageBox.h"

namespace zvt_toolwindow_presets_PresetFiles_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

const fs::path kShipped = fs::path(ZV_CORPUS_DIR) / ".." / ".." / "data" / "presets";

std::string bytesOf(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

struct SaveDialog : IFileDialog {
  int asked = 0;
  std::string answer;
  bool execFileDialog(int, const std::string&, std::string& chosen) override {
    ++asked;
    chosen = answer;
    return !answer.empty();
  }
};

struct Fixture : ::testing::Test {
  fs::path dir;
  CAppProfile profile;
  CQuietNotice quiet;
  SaveDialog dialog;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zv_presetfiles_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "app" / "preset");
    for (const char* n : kDefaultPresetFiles) fs::copy_file(kShipped / n, dir / "app" / "preset" / n);
    fs::copy_file(kShipped / "default.zh_CN.pmt", dir / "app" / "preset" / "default.zh_CN.pmt");
    profile.appPath = (dir / "app").string();
    profile.UseInstaller = true;
    profile.presetPath = (dir / "home" / "preset").string();
    setNotice(&quiet);
    setFileDialog(&dialog);
  }
  void TearDown() override {
    setNotice(nullptr);
    setFileDialog(nullptr);
    fs::remove_all(dir);
  }
};

}  // namespace

TEST_F(Fixture, FirstStartCopiesTheInstalledFiles) {
  TPresetFiles p(profile);
  p.LoadDefaults();
  for (const char* n : kDefaultPresetFiles) {
    const fs::path home = dir / "home" / "preset" / n;
    ASSERT_TRUE(fs::exists(home)) << n;
    EXPECT_EQ(bytesOf(home), bytesOf(dir / "app" / "preset" / n)) << n;
  }
  EXPECT_EQ(profile.brushFile, (dir / "home" / "preset" / "default.pmt").string());
  EXPECT_EQ(p.PenMtdMngr().count(), 12);
  EXPECT_EQ(p.PenMtdMngr().getObj(0)->Name(), "Pencil");
  EXPECT_EQ(p.PenNibMngr().count(), 9);
  EXPECT_EQ(p.PenNibPath(), (dir / "home" / "preset" / "default.psh").string());
  EXPECT_GT(p.GradMngr().count(), 0);
  EXPECT_GT(p.ToneMngr().count(), 0);
  EXPECT_EQ(quiet.count(), 0);

  // a second start finds the user's own (edited) files and leaves them as they are
  std::ofstream(dir / "app" / "preset" / "default.psh", std::ios::binary) << "changed";
  TPresetFiles again(profile);
  again.LoadDefaults();
  EXPECT_EQ(again.PenNibMngr().count(), 9);
}

// Under Chinese the brushes come with the Chinese names, the same brushes otherwise.
TEST_F(Fixture, AChineseFirstStartCopiesTheChineseBrushes) {
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  TPresetFiles p(profile);
  p.LoadDefaults();
  useNoTextCatalogue();
  EXPECT_EQ(bytesOf(dir / "home" / "preset" / "default.pmt"),
            bytesOf(dir / "app" / "preset" / "default.zh_CN.pmt"));
  EXPECT_EQ(profile.brushFile, (dir / "home" / "preset" / "default.pmt").string());
  EXPECT_EQ(p.PenMtdMngr().getObj(0)->Name(), "铅笔");
  CPenMethodMngr english;
  ASSERT_EQ(ReadPenMethodFile((dir / "app" / "preset" / "default.pmt").string(), english, false), ST_OK);
  ASSERT_EQ(english.count(), p.PenMtdMngr().count());
  for (int32_t i = 0; i < english.count(); ++i) {
    const CPenMethodObj &a = *p.PenMtdMngr().getObj(i), &b = *english.getObj(i);
    TPaintMode ma, mb;
    ASSERT_TRUE(GetPaintModeOfMethod(a, ma) && GetPaintModeOfMethod(b, mb));
    EXPECT_EQ(ma, mb) << i;
    EXPECT_EQ(int(a.getStrokeParam().opaque), int(b.getStrokeParam().opaque)) << i;
    EXPECT_NE(a.Name(), b.Name()) << i;
  }
}

TEST_F(Fixture, WithoutInstallationTheBuiltInListsAreMade) {
  profile.UseInstaller = false;
  TPresetFiles p(profile);
  p.LoadDefaults();
  EXPECT_EQ(p.PenMtdMngr().count(), 9);
  EXPECT_EQ(p.PenNibMngr().count(), 7);
  EXPECT_FALSE(fs::exists(dir / "home" / "preset" / "default.pmt"));
  EXPECT_EQ(profile.brushFile, (dir / "home" / "preset" / "default.pmt").string());
}

TEST_F(Fixture, ModifiedListsAtExit) {
  TPresetFiles p(profile);
  p.LoadDefaults();
  const fs::path pmt = dir / "home" / "preset" / "default.pmt";
  const std::string before = bytesOf(pmt);
  int questions = 0;
  int32_t answer = mrNo;
  p.ask = [&](const std::string&) {
    ++questions;
    return answer;
  };
  auto modify = [&] {
    p.PenMtdMngr().getObj(0)->setName("mine");
    p.PenMtdMngr().setModified(true);
  };

  // 2: modified lists are left alone
  modify();
  profile.PresetSaveAsQuit = 2;
  EXPECT_TRUE(p.CanClose());
  EXPECT_EQ(bytesOf(pmt), before);
  // 1: rewritten silently while the file is there
  profile.PresetSaveAsQuit = 1;
  EXPECT_TRUE(p.CanClose());
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(p.PenMtdMngr().Modified());
  CPenMethodMngr back;
  ASSERT_EQ(ReadPenMethodFile(pmt.string(), back, false), ST_OK);
  EXPECT_EQ(back.getObj(0)->Name(), "mine");
  // 1 with the file gone: asked as in mode 0; No goes on without saving
  modify();
  fs::remove(pmt);
  EXPECT_TRUE(p.CanClose());
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(fs::exists(pmt));
  // 0: asked; Cancel keeps the program open, Yes saves where the dialog says
  profile.PresetSaveAsQuit = 0;
  answer = mrCancel;
  EXPECT_FALSE(p.CanClose());
  answer = mrYes;
  dialog.answer = (dir / "chosen.pmt").string();
  EXPECT_TRUE(p.CanClose());
  EXPECT_TRUE(fs::exists(dir / "chosen.pmt"));
  EXPECT_EQ(p.PenMtdPath(), dialog.answer);
}

// The swatches are one of the tool window's sets: loaded at start, saved at exit like
// the others, and never read from the working folder when there is no preset folder.
TEST_F(Fixture, SwatchesAreLoadedAndSavedWithTheOtherSets) {
  TPresetFiles p(profile);
  int refreshed = 0;
  bool lastAppend = true;
  p.afterLoadSwatch = [&](bool append) { ++refreshed, lastAppend = append; };
  p.LoadDefaults();
  const fs::path zpl = dir / "home" / "preset" / "default.zpl";
  EXPECT_EQ(p.SwatchPath(), zpl.string());
  EXPECT_EQ(profile.palFile, zpl.string());
  ASSERT_GT(p.SwtMngr().ItemCount(), 0);
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(lastAppend);
  EXPECT_FALSE(p.modified(ofColorPalettesW));

  // a colour added by the user survives the silent save at exit
  const int n = p.SwtMngr().ItemCount();
  p.SwtMngr().InsertItem(-1, TColor32(0x00123456));
  EXPECT_TRUE(p.modified(ofColorPalettesW));
  profile.PresetSaveAsQuit = 1;
  EXPECT_TRUE(p.CanClose());
  TSwatchMngr back;
  ASSERT_EQ(ReadSwatchFile(zpl.string(), back, false), ST_OK);
  ASSERT_EQ(back.ItemCount(), n + 1);
  EXPECT_EQ(back.GetColor(n) & 0xFFFFFF, 0x123456u);

  // appending reports itself as such
  ASSERT_TRUE(p.LoadZPL(zpl.string(), true));
  EXPECT_TRUE(lastAppend);
  EXPECT_EQ(p.SwtMngr().ItemCount(), 2 * (n + 1));

  // no preset folder: a default.zpl in the working folder is not read
  const fs::path work = fs::current_path();
  fs::create_directories(dir / "cwd");
  fs::copy_file(zpl, dir / "cwd" / "default.zpl");
  fs::current_path(dir / "cwd");
  CAppProfile bare;
  TPresetFiles q(bare);
  q.LoadDefaultZPL(true);
  fs::current_path(work);
  EXPECT_EQ(q.SwtMngr().ItemCount(), 256);  // the built-in 3-3-2 palette
  EXPECT_TRUE(q.SwatchPath().empty());
}

// The pop-ups' set commands reach these sets: revert reads the set's file again, replace
// asks for a file, and the binding ends with the sets.
TEST_F(Fixture, PopupSetCommandsRunThroughTheSets) {
  {
    TPresetFiles p(profile);
    p.LoadDefaults();
    p.BindPopups();
    EXPECT_EQ(PresetPopupProfile(), &profile);
    const int n = p.ToneMngr().count();
    ASSERT_TRUE(PresetSetCommands.load);
    ASSERT_TRUE(PresetSetCommands.load(4, p.TonePath(), true));
    EXPECT_EQ(p.ToneMngr().count(), 2 * n);
    dialog.answer = p.TonePath();
    ASSERT_TRUE(PresetSetCommands.load(4, std::string(), false));  // replace, through the dialog
    EXPECT_EQ(p.ToneMngr().count(), n);
    EXPECT_EQ(dialog.asked, 1);
    dialog.answer = (dir / "saved.psh").string();
    EXPECT_TRUE(PresetSetCommands.save(1));
    EXPECT_TRUE(fs::exists(dir / "saved.psh"));
    EXPECT_FALSE(PresetSetCommands.load(7, std::string(), false));
  }
  EXPECT_FALSE(PresetSetCommands.load);
  EXPECT_EQ(PresetPopupProfile(), nullptr);
}

}  // namespace zvt_toolwindow_presets_PresetFiles_test

namespace zvt_toolwindow_presets_PresetFiles_test {
// An older profile named the program's own preset files: the user's copies are used
// instead, the exit save writes only there, and a save that cannot be written is
// reported without keeping the program open.
TEST_F(Fixture, ExitSaveNeverWritesBesideTheProgramNorBlocksClosing) {
  const fs::path shipped = dir / "app" / "preset";
  profile.brushFile = (shipped / "default.pmt").string();
  profile.nibFile = (shipped / "default.psh").string();
  profile.gradFile = (shipped / "default.zgs").string();
  TPresetFiles p(profile);
  p.LoadDefaults();
  const fs::path home = dir / "home" / "preset";
  EXPECT_EQ(profile.brushFile, (home / "default.pmt").string());
  EXPECT_EQ(p.PenMtdPath(), (home / "default.pmt").string());
  EXPECT_EQ(p.PenNibPath(), (home / "default.psh").string());
  EXPECT_EQ(p.GradPath(), (home / "default.zgs").string());
  const std::string before = bytesOf(shipped / "default.pmt");

  p.PenMtdMngr().getObj(0)->setName("mine");
  p.PenMtdMngr().setModified(true);
  profile.PresetSaveAsQuit = 1;
  EXPECT_TRUE(p.CanClose());
  EXPECT_EQ(bytesOf(shipped / "default.pmt"), before);
  CPenMethodMngr back;
  ASSERT_EQ(ReadPenMethodFile((home / "default.pmt").string(), back, false), ST_OK);
  EXPECT_EQ(back.getObj(0)->Name(), "mine");

  // a place that cannot be written: warned of once, and the program still closes
  std::ofstream(dir / "afile") << "x";
  p.PenMtdMngr().setModified(true);
  profile.PresetSaveAsQuit = 0;
  p.ask = [](const std::string&) { return int32_t(mrYes); };
  dialog.answer = (dir / "afile" / "x.pmt").string();
  const int warned = quiet.count();
  EXPECT_TRUE(p.CanClose());
  EXPECT_EQ(quiet.count(), warned + 1);  // one warning, naming the place
  EXPECT_NE(quiet.last().find("x.pmt"), std::string::npos);
}
}  // namespace zvt_toolwindow_presets_PresetFiles_test
