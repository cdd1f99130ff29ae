// The preset file manager: its two sides over sets of their own, the menu's enabling,
// display types across pages, and its reviewed picture. New reference on purpose:
// ZV_UPDATE_REFERENCE=1 ./PresetFileManager_test
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "ReferencePicture.h"
#include "../ui/QtTestApp.h"
#include "app/dialogs/PresetFileManager.h"
#include "files/PenPresetFile.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "ui/PresetPreview.h"

namespace zvt_app_dialogs_PresetFileManager_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

struct Dialog : IFileDialog {
  std::string answer;
  bool execFileDialog(int, const std::string&, std::string& chosen) override {
    chosen = answer;
    return !answer.empty();
  }
};

struct Manager : zvtest::QtFixture {
  fs::path dir;
  CAppProfile profile;
  CQuietNotice quiet;
  Dialog dialog;
  Manager() {
    dir = fs::temp_directory_path() / ("zv_presetmgr_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "preset");
    fs::copy_file(fs::path(ZV_CORPUS_DIR) / ".." / ".." / "data" / "presets" / "default.pmt",
                  dir / "preset" / "default.pmt");
    profile.presetPath = (dir / "preset").string();
    setNotice(&quiet);
    setFileDialog(&dialog);
  }
  ~Manager() override {
    setNotice(nullptr);
    setFileDialog(nullptr);
    fs::remove_all(dir);
  }
};

}  // namespace

TEST_F(Manager, SidesPagesAndMenu) {
  TFormPresetFile f(profile);
  EXPECT_EQ(f.Type(), ptPenMtd);
  EXPECT_EQ(f.PenMtdMngr(0).count(), 12);  // the user's default file on the left
  EXPECT_EQ(f.PenMtdMngr(1).count(), 0);
  EXPECT_EQ(f.PenNibMngr(0).count(), 7);  // no nib file: the built-in nibs
  // the right side: nothing to save yet, nothing to revert to, but open and append work
  f.UpdatePresetMenu(1);
  EXPECT_FALSE(f.MenuSetSave->isEnabled());
  EXPECT_FALSE(f.MenuSetRevert->isEnabled());
  EXPECT_TRUE(f.MenuSetOpen->isEnabled());
  dialog.answer = (dir / "preset" / "default.pmt").string();
  f.ExecPresetMenuCommand(1, TFormPresetFile::pcAppend);
  EXPECT_EQ(f.PenMtdMngr(1).count(), 12);
  EXPECT_EQ(f.PenMtdMngr(0).count(), 12);
  f.UpdatePresetMenu(1);
  EXPECT_TRUE(f.MenuSetSave->isEnabled());
  // small icons on the left become a medium list on the nib page
  f.ExecDisplayType(0, lvIconS);
  EXPECT_EQ(f.ListView(0)->ListType(), lvIconS);
  TzVListView* brushList = f.ListView(0);
  EXPECT_TRUE(f.SelectPresetPage(ptPenMtd));
  EXPECT_EQ(f.ListView(0), brushList);  // the same page again rebuilds nothing
  ASSERT_TRUE(f.SelectPresetPage(ptPenNib));
  EXPECT_EQ(f.ListView(0)->ListType(), lvListM);
  // small icons on the left become a large list on the swatch page, which never offers
  // small or medium icons; the empty right side shows white
  f.ExecDisplayType(0, lvIconS);
  ASSERT_TRUE(f.SelectPresetPage(ptSwatch));
  EXPECT_EQ(f.ListView(0)->ListType(), lvListL);
  EXPECT_EQ(f.SwatchMngr(0).ItemCount(), 256);  // no palette file: the built-in palette
  f.UpdatePresetMenu(0);
  EXPECT_FALSE(f.MenuDisp[1]->isVisible());  // small icons
  EXPECT_FALSE(f.MenuDisp[2]->isVisible());  // medium icons
  auto* right = dynamic_cast<TSwatchPreview*>(f.Preview(1));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->Color(), 0xFFFFFFFFu);
  f.ListView(0)->SelectItem(7, true);
  EXPECT_EQ(dynamic_cast<TSwatchPreview*>(f.Preview(0))->Color() & 0xFFFFFF, 0xFF0000u);  // colour 7 is red
  // the save of a side goes where the dialog says, and the other side can open it
  dialog.answer = (dir / "mine.zpl").string();
  f.ExecPresetMenuCommand(0, TFormPresetFile::pcSave);
  ASSERT_TRUE(fs::exists(dir / "mine.zpl"));
  f.ExecPresetMenuCommand(1, TFormPresetFile::pcOpen);
  EXPECT_EQ(f.SwatchMngr(1).ItemCount(), 256);
  // gradients and tones: the left side starts from built-in sets, the right one empty
  ASSERT_TRUE(f.SelectPresetPage(ptGrad));
  EXPECT_GT(f.GradMngr(0).count(), 0);
  EXPECT_EQ(f.GradMngr(1).count(), 0);
  EXPECT_NE(dynamic_cast<TGradientPreview*>(f.Preview(0)), nullptr);
  ASSERT_TRUE(f.SelectPresetPage(ptTone));
  EXPECT_GT(f.ToneMngr(0).count(), 0);
  EXPECT_EQ(f.ToneMngr(1).count(), 0);
  EXPECT_NE(dynamic_cast<TTonePreview*>(f.Preview(0)), nullptr);
  ASSERT_TRUE(f.SelectPresetPage(ptPenNib));
  // deleting on one side leaves the other side and the tool window's sets alone
  const int before = f.PenNibMngr(0).count();
  f.ListView(0)->SelectItem(0, true);
  f.ExecPresetMenuCommand(0, TFormPresetFile::pcDelete);
  EXPECT_EQ(f.PenNibMngr(0).count(), before - 1);
  EXPECT_EQ(f.PenNibMngr(1).count(), 0);
  EXPECT_FALSE(fs::exists(dir / "preset" / "default.psh"));
}

TEST_F(Manager, MatchesItsReviewedPicture) {
  TFormPresetFile f(profile);
  f.SelectPresetPage(ptPenNib);
  f.show();
  zvtest::matchesReferencePicture(&f, QStringLiteral(ZV_CORPUS_DIR "/../app/reference/preset_file_manager.png"),
                                  QStringLiteral("preset_file_manager"), 60);
}

}  // namespace zvt_app_dialogs_PresetFileManager_test
