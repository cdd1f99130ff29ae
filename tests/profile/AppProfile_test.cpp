// The profile: defaults of an empty store, ranges applied at load, the floating forms
// and panes, the kinds of values, and the command line's reader of the INI file the
// program keeps it in.
#include "profile/AppProfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "profile/IniFileReader.h"
#include "profile/SettingsStore.h"
#include "profileEnvironment.h"

namespace zvt_profile_AppProfile_test {

using namespace zv;
constexpr auto env = zvtest::profileEnvironment;

namespace {

// A folder of its own, removed with what it holds.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/zv_profileXXXXXX";
    if (const char* made = mkdtemp(tmpl)) path = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

std::string key(const char* sub) {
  return std::string(kProfileKey) + "\\" + sub;
}

TEST(AppProfile, EmptyStoreGivesTheDefaults) {
  CMemorySettingsStore s;
  CAppProfile p;
  ASSERT_TRUE(LoadAppProfile(p, s, env()));
  EXPECT_EQ(p.undoMax, 100);
  EXPECT_EQ(p.gridSize.x, 32);
  EXPECT_EQ(p.gridSize.y, 32);
  EXPECT_EQ(p.fillLimit, 60);
  EXPECT_EQ(p.wandLimit, 60);
  EXPECT_EQ(p.appVerID, 0);
  EXPECT_EQ(p.lastCP, 932);
  EXPECT_EQ(p.lastLCID, 0x411);
  EXPECT_EQ(p.mainWinPos.x, -1);
  EXPECT_EQ(p.mainWinSize.x, -1);
  EXPECT_EQ(p.mainWinSize.y, -1);
  EXPECT_EQ(p.jpegQStd, 75);
  EXPECT_EQ(p.GridColor, 0x80000000u);
  EXPECT_EQ(p.colorBG, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(p.opaquePaint, 1.0f);
  EXPECT_EQ(p.paperCustomSizeTbl.dpi, 72);
  EXPECT_FLOAT_EQ(p.paperSizeTbl[5].w, 640.0f);
  EXPECT_EQ(p.FPresetPaperSizeInfo[37].dpi, 350);
  EXPECT_EQ(p.ColorSampler, 0x20003);
  EXPECT_EQ(p.NavigatorContains.size, 0xFFFFFFFFu);
  EXPECT_EQ(p.LastCheckYear, 2014u);
  EXPECT_EQ(p.fontPoint, 12);
  EXPECT_EQ(p.ToolShiftStartTime, 250u);
  EXPECT_EQ(p.loadPath, p.documentPath);
  EXPECT_EQ(p.palPath, "/opt/zelvane/preset");
  EXPECT_EQ(p.workspacePath, "/opt/zelvane/workspace");
  EXPECT_TRUE(p.EnbLblDrag);
  EXPECT_EQ(p.psdSaveVer, 6);
  // The load made all six subkeys.
  for (const char* sub : {"fileIO", "config", "color", "paper", "window", "font"})
    EXPECT_TRUE(s.keys.count(key(sub)));
}

// With the user's configuration folder known, the sets and workspaces live there, never
// beside the program (a read-only installation).
TEST(AppProfile, PresetsAndWorkspacesGoToTheConfigurationFolder) {
  CMemorySettingsStore s;
  CAppProfile p;
  SProfileEnvironment e = env();
  e.configPath = "/home/painter/.config/Zelvane";
  ASSERT_TRUE(LoadAppProfile(p, s, e));
  EXPECT_EQ(p.presetPath, "/home/painter/.config/Zelvane/preset");
  EXPECT_EQ(p.workspacePath, "/home/painter/.config/Zelvane/workspace");
  EXPECT_EQ(p.penPath, p.presetPath);
}

TEST(AppProfile, StoredValuesAreClampedAtLoad) {
  struct Row {
    const char* sub;
    const char* name;
    uint32_t stored;
    std::function<int64_t(const CAppProfile&)> field;
    int64_t loaded;
  };
  const Row rows[] = {
      {"config", "undoMax", 0, [](auto& p) { return p.undoMax; }, 1},
      {"config", "undoMax", 500, [](auto& p) { return p.undoMax; }, 200},
      {"config", "gridW", 1, [](auto& p) { return p.gridSize.x; }, 2},
      {"config", "wandLimit", 300, [](auto& p) { return p.wandLimit; }, 255},
      {"config", "fillLimit", 300, [](auto& p) { return p.fillLimit; }, 255},
      // Limits that reach divisions and allocations hold the ranges of their controls.
      {"config", "gradRepCnt", 0, [](auto& p) { return p.gradRepCnt; }, 1},
      {"config", "ExportGIFWidth", 0, [](auto& p) { return p.ExportGIFWidth; }, 8},
      {"config", "ExportGIFHeight", 1u << 30, [](auto& p) { return p.ExportGIFHeight; }, 10000},
      {"config", "AnimationLength", 0, [](auto& p) { return p.AnimationLength; }, 1},
      {"config", "AnimationFPS", 1000, [](auto& p) { return p.AnimationFPS; }, 25},
      {"paper", "dpi", 0, [](auto& p) { return p.paperCustomSizeTbl.dpi; }, 72},
      {"paper", "unit3", 9, [](auto& p) { return p.paperSizeTbl[3].unitType; }, 3},
      {"paper", "20dpi", 5000, [](auto& p) { return p.FPresetPaperSizeInfo[20].dpi; }, 600},
      {"config", "AutoSizeAdjust", 5, [](auto& p) { return p.EnbAutoSize; }, 5},
      {"config", "AutoSizeAdjust", 9, [](auto& p) { return p.EnbAutoSize; }, 7},
      {"config", "RotateStepAngle", 45, [](auto& p) { return p.RotateStepAngle; }, 10},
      {"config", "ToolSubMode", (1u << 0) | (1u << 21), [](auto& p) { return p.ToolSubMode; }, 1 << 21},
      {"config", "ToolSubMode", 1u << 11, [](auto& p) { return p.ToolSubMode; }, 1 << 9},
      {"config", "ToolSubMode", 1u << 10, [](auto& p) { return p.ToolSubMode; }, 1 << 26},
      {"fileIO", "jpegQuality", uint32_t(-5), [](auto& p) { return p.jpegQuality; }, 0},
      {"window", "mainWinW", 50, [](auto& p) { return p.mainWinSize.x; }, 200},
      {"window", "mainWinH", 5000, [](auto& p) { return p.mainWinSize.y; }, 900},
      {"window", "GrabberSize", 7, [](auto& p) { return p.GrabberSize; }, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + "=" + std::to_string(r.stored));
    CMemorySettingsStore s;
    s.keys[key(r.sub)][r.name] = r.stored;
    CAppProfile p;
    LoadAppProfile(p, s, env());
    EXPECT_EQ(r.field(p), r.loaded);
  }
}

TEST(AppProfile, SaveThenLoadGivesTheSameProfile) {
  CMemorySettingsStore s;
  CAppProfile a;
  LoadAppProfile(a, s, env());
  a.undoMax = 150;
  a.opaqueLine = 0.25f;
  a.fontFace = "DejaVu Sans";
  a.paperSizeTbl[3].h = 123.5f;
  a.FPresetPaperSizeInfo[20].orientation = 0;
  a.MaskViewParam.Width = 321;
  a.appVerID = 40;
  ASSERT_TRUE(SaveAppProfile(a, s));
  // A Single is kept as an 8-byte double.
  auto v = s.keys[key("config")]["opaqueLine"];
  ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(v));
  EXPECT_EQ(std::get<std::vector<uint8_t>>(v).size(), 8u);
  EXPECT_EQ(std::get<uint32_t>(s.keys[key("fileIO")]["psdSaveVer"]), 6u);
  EXPECT_FALSE(s.keys[key("fileIO")].count("psdSaveFlags"));

  CAppProfile b;
  LoadAppProfile(b, s, env());
  EXPECT_EQ(b.undoMax, 150);
  EXPECT_FLOAT_EQ(b.opaqueLine, 0.25f);
  EXPECT_EQ(b.fontFace, "DejaVu Sans");
  EXPECT_FLOAT_EQ(b.paperSizeTbl[3].h, 123.5f);
  EXPECT_EQ(b.FPresetPaperSizeInfo[20].orientation, 0);
  EXPECT_EQ(b.MaskViewParam.Width, 321);
  EXPECT_EQ(b.appVerID, 40);
}

TEST(AppProfile, FloatingFormsNumberTheirPanesOnAndLeaveNothingBehind) {
  CMemorySettingsStore s;
  CAppProfile p;
  LoadAppProfile(p, s, env());
  p.FloatFormCount = 3;
  p.FloatForms[0].PaneCount = 2;
  p.FloatForms[1].PaneCount = 0;
  p.FloatForms[2].PaneCount = 3;
  for (int j = 0; j < 5; ++j) p.FloatPanes[size_t(j)].ViewCount = 10 + j;
  ASSERT_TRUE(SaveAppProfile(p, s));
  auto& w = s.keys[key("window")];
  EXPECT_EQ(std::get<uint32_t>(w["FloatPane1ViewCount"]), 11u);  // form 0's second pane
  EXPECT_EQ(std::get<uint32_t>(w["FloatPane2ViewCount"]), 12u);  // form 2's first pane
  EXPECT_EQ(std::get<uint32_t>(w["FloatPane4ViewCount"]), 14u);

  p.FloatFormCount = 1;
  ASSERT_TRUE(SaveAppProfile(p, s));
  EXPECT_FALSE(w.count("FloatForm1PaneCount"));
  EXPECT_FALSE(w.count("FloatForm2X"));
  EXPECT_FALSE(w.count("FloatPane2ViewCount"));
  EXPECT_TRUE(w.count("FloatPane1ViewCount"));

  // A damaged store claiming 40 forms of 9 panes each stays inside the profile.
  w["FloatFormCount"] = uint32_t(40);
  for (int i = 0; i < 40; ++i) w["FloatForm" + std::to_string(i) + "PaneCount"] = uint32_t(9);
  CAppProfile q;
  LoadAppProfile(q, s, env());
  EXPECT_EQ(q.FloatFormCount, 16);
  int panes = 0;
  for (auto& f : q.FloatForms) panes += f.PaneCount;
  EXPECT_LE(panes, kFloatPaneMax);
}

TEST(AppProfile, UnreadableKindsAndBrokenKeysFallBack) {
  CMemorySettingsStore s;
  s.keys[key("config")]["undoMax"] = std::string("fifty");
  s.keys[key("config")]["opaquePaint"] = std::vector<uint8_t>{1, 2, 3};
  s.brokenKeys.push_back(key("font"));
  CAppProfile p;
  EXPECT_TRUE(LoadAppProfile(p, s, env()));
  EXPECT_EQ(p.undoMax, 100);
  EXPECT_FLOAT_EQ(p.opaquePaint, 1.0f);
  EXPECT_EQ(p.fontPoint, 0);  // the step assigned nothing
  // A save that can't write reports it.
  s.failWrites = true;
  EXPECT_FALSE(SaveAppProfile(p, s));
}
// Damaged or hostile files: no crash, and whatever cannot be read as the store wrote it
// gives the default. Each file holds the undo limit (default 100) in some broken form.
TEST(AppProfileIni, CommandLineReaderGivesDefaultsForHostileFiles) {
  const TempDir dir;
  const std::string file = dir.path + "/p.ini";
  const std::string sect = "[Software\\drenlowmedia\\Zelvane6\\config]\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a long list", sect + "undoMax=dword:00000005" + std::string(1 << 20, ',') + "\n"},
      {"a huge line", sect + "undoMax=dword:" + std::string(4 << 20, '0') + "5\n"},
      {"invalid UTF-8", sect + "undoMax=dword:0000000\xFF\n"},
      {"binary", sect + std::string("undoMax=dword:\0\0\0\x05\n", 19)},
      {"a line without a value", sect + "undoMax\n"},
      {"a dangling escape", sect + "undoMax=dword:0000000\\"},
      {"too many digits", sect + "undoMax=dword:000000005\n"},
  };
  for (const Case& c : cases) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text; }
    CIniFileReader r(file);
    CAppProfile p;
    LoadAppProfile(p, r, env());
    EXPECT_EQ(p.undoMax, 100) << c.what;
  }
  // A section line that lost its bracket is read as ending there: one bad line does not
  // cost the values under it.
  {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[Software\\drenlowmedia\\Zelvane6\\config\nundoMax=dword:00000005\n";
    CIniFileReader r(file);
    CAppProfile p;
    LoadAppProfile(p, r, env());
    EXPECT_EQ(p.undoMax, 5);
  }
  // Text that is no UTF-8 reads as nothing; the rest of the file still reads.
  {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[g]\nbad=sz:caf\xE9\nsurrogate=sz:\xED\xA0\x80\noverlong=sz:\xC0\xAF\ngood=sz:caf\xC3\xA9\n";
  }
  CIniFileReader r(file);
  ASSERT_TRUE(r.openKey("g", false));
  for (const char* n : {"bad", "surrogate", "overlong"}) EXPECT_FALSE(r.readValue(n).has_value()) << n;
  EXPECT_EQ(r.readValue("good"), std::optional<TSettingValue>(TSettingValue(std::string("caf\xC3\xA9"))));
}

}  // namespace

}  // namespace zvt_profile_AppProfile_test
