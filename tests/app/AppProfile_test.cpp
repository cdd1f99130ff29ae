// The profile: defaults of an empty store, ranges applied at load, the floating forms
// and panes, the kinds of values, and the INI file the program keeps it in.
#include "profile/AppProfile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "profile/IniFileReader.h"
#include "app/IniSettingsStore.h"

namespace zvt_app_AppProfile_test {

using namespace zv;

namespace {

// Tests of this program may run in one process after widget tests: an application
// object of our own would replace theirs and leave them none when it goes.
struct CoreAppIfNone {
  int argc = 0;
  std::optional<QCoreApplication> app;
  CoreAppIfNone() {
    if (!QCoreApplication::instance()) app.emplace(argc, nullptr);
  }
};

SProfileEnvironment env() {
  SProfileEnvironment e;
  e.localeID = 0x411;
  e.codePage = 932;
  e.appPath = "/opt/zelvane";
  e.tmpPath = "/tmp/";
  e.documentPath = "";
  e.screenWidth = 1600;
  e.screenHeight = 900;
  return e;
}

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

TEST(AppProfileIni, RoundTripKeepsKindsAndDamagedFileIsSetAside) {
  CoreAppIfNone app;
  QTemporaryDir dir;
  const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    p.undoMax = 42;
    p.fontFace = "123";  // a text that looks like a number stays a text
    p.opaqueDraw = 0.5f;
    ASSERT_TRUE(SaveAppProfile(p, s));
  }
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    EXPECT_EQ(p.undoMax, 42);
    EXPECT_EQ(p.fontFace, "123");
    EXPECT_FLOAT_EQ(p.opaqueDraw, 0.5f);
  }
  { std::ofstream(file, std::ios::trunc) << "[config\nundoMax=\x01\x02garbage\n"; }
  CIniSettingsStore s(file);
  CAppProfile p;
  LoadAppProfile(p, s, env());
  EXPECT_EQ(p.undoMax, 100);
  EXPECT_TRUE(s.wasDamaged());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(file + ".damaged")));
}

// One bad line costs that line, not the profile: a section line without its bracket
// and a line that is no "key=value" are set aside and named, every value kept, through
// the desktop's store and the command line's reader alike.
TEST(AppProfileIni, OneBadLineKeepsTheRestAndNamesWhatWasSetAside) {
  CoreAppIfNone app;
  QTemporaryDir dir;
  const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    p.undoMax = 42;
    p.fontFace = "Kept";
    ASSERT_TRUE(SaveAppProfile(p, s));
    ASSERT_TRUE(s.flush());
  }
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  ASSERT_EQ(text.rfind('[', 0), 0u);
  const size_t close = text.find(']');
  ASSERT_NE(close, std::string::npos);
  text.erase(close, 1);                                            // line 1 loses its bracket
  text.insert(text.find('\n') + 1, "stray words without a sign\n");  // line 2 is no key
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
  const std::string original = text;

  CIniFileReader reader(file);
  CAppProfile viaReader;
  LoadAppProfile(viaReader, reader, env());
  EXPECT_EQ(viaReader.undoMax, 42);
  EXPECT_EQ(viaReader.fontFace, "Kept");

  CIniSettingsStore s(file);
  CAppProfile p;
  LoadAppProfile(p, s, env());
  EXPECT_EQ(p.undoMax, 42);
  EXPECT_EQ(p.fontFace, "Kept");
  EXPECT_TRUE(s.wasDamaged());
  const std::string told = s.damageText();
  EXPECT_NE(told.find("line 1: "), std::string::npos) << told;
  EXPECT_NE(told.find("line 2: stray words without a sign"), std::string::npos) << told;
  std::ifstream kept(file + ".damaged", std::ios::binary);
  std::stringstream ks;
  ks << kept.rdbuf();
  EXPECT_EQ(ks.str(), original);  // the user's file, byte for byte, to look at
  // A whole file is no damage and says nothing.
  CIniSettingsStore again(file);
  EXPECT_FALSE(again.wasDamaged());
  EXPECT_EQ(again.damageText(), "");
}

// A value whose line reads but whose value does not (a number of no digits, odd hex)
// takes its default and is named in the warning; the others are read.
TEST(AppProfileIni, AValueThatCannotBeReadIsNamed) {
  CoreAppIfNone app;
  QTemporaryDir dir;
  const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    p.undoMax = 42;
    p.AnimationFPS = 12;
    ASSERT_TRUE(SaveAppProfile(p, s));
    ASSERT_TRUE(s.flush());
  }
  std::stringstream whole;
  whole << std::ifstream(file, std::ios::binary).rdbuf();
  std::string text = whole.str();
  const size_t at = text.find("AnimationFPS=dword:");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, std::string("AnimationFPS=dword:0000000c").size(), "AnimationFPS=dword:zz");
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
  CIniSettingsStore s(file);
  CAppProfile p;
  LoadAppProfile(p, s, env());
  EXPECT_EQ(p.undoMax, 42);
  EXPECT_EQ(p.AnimationFPS, 8);  // the default
  EXPECT_FALSE(s.wasDamaged());
  const std::string told = s.damageText();
  EXPECT_NE(told.find("AnimationFPS=dword:zz"), std::string::npos) << told;
  EXPECT_EQ(told.find("undoMax"), std::string::npos) << told;
  // A second program beside the running one reads the same file but leaves it as it is.
  s.keepFileAsItIs();
  p.undoMax = 7;
  ASSERT_TRUE(SaveAppProfile(p, s));
  ASSERT_TRUE(s.flush());
  std::stringstream after;
  after << std::ifstream(file, std::ios::binary).rdbuf();
  EXPECT_EQ(after.str(), text);
}

// Whatever Qt's reader passes over in silence is set aside and said as a damaged line
// is: random bytes in the profile's place, and text lines that are no value the store
// writes. The user's file is kept beside byte for byte; the defaults apply.
TEST(AppProfileIni, RandomBytesAreSetAsideAndSaid) {
  CoreAppIfNone app;
  std::mt19937 rng(65066);
  std::string noise(4096, '\0');
  for (char& c : noise) c = char(rng() & 0xFF);
  const struct {
    const char* what;
    std::string text;
    const char* named;
  } cases[] = {
      {"random bytes", noise, "line 1: "},
      {"text of no kind", "[Software\\drenlowmedia\\Zelvane6\\config]\nundoMax=5\naGVsbG8gd29ybGQ=\n",
       "line 2: undoMax=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
    {
      CIniSettingsStore first(file);  // makes the folder
    }
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text; }
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    EXPECT_EQ(p.undoMax, 100);
    ASSERT_TRUE(s.wasDamaged());
    const std::string told = s.damageText();
    EXPECT_NE(told.find(c.named), std::string::npos) << told;
    // However many lines the bytes made, the message stays readable.
    EXPECT_LT(std::count(told.begin(), told.end(), '\n'), 15) << told;
    std::ifstream kept(file + ".damaged", std::ios::binary);
    std::stringstream ks;
    ks << kept.rdbuf();
    EXPECT_EQ(ks.str(), c.text);
  }
  // The store's own file with a byte-order mark an editor added is whole.
  QTemporaryDir dir;
  const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    p.undoMax = 42;
    ASSERT_TRUE(SaveAppProfile(p, s));
    ASSERT_TRUE(s.flush());
  }
  std::stringstream whole;
  whole << std::ifstream(file, std::ios::binary).rdbuf();
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << whole.str(); }
  CIniSettingsStore s(file);
  CAppProfile p;
  LoadAppProfile(p, s, env());
  EXPECT_FALSE(s.wasDamaged()) << s.damageText();
  EXPECT_EQ(p.undoMax, 42);
}

// The command line's own reader against the desktop store's file (written by Qt's INI
// writer, the oracle): every kind of value, texts that need quotes or escapes, names
// that need escaping, a whole saved profile, and a damaged file left as it is.
TEST(AppProfileIni, CommandLineReaderReadsWhatTheStoreWrote) {
  CoreAppIfNone app;
  QTemporaryDir dir;
  const std::string file = dir.filePath("Zelvane/Zelvane.ini").toStdString();
  const std::vector<std::string> keys = {"Software\\drenlowmedia\\Zelvane6\\config", "General",
                                         "Software\\Zel vane\\\xE6\x97\xA5\xE6\x9C\xAC", "top"};
  const std::vector<std::string> names = {"plain", "with space", "pct%name", "a.b-c_d", "\xC3\xBCml", "General",
                                          "\xC3\xA9\xE6\x97\xA5"};
  const std::vector<TSettingValue> values = {
      TSettingValue(uint32_t(0)), TSettingValue(uint32_t(0xFFFFFFFFu)), TSettingValue(uint32_t(0x1234ABCD)),
      TSettingValue(std::vector<uint8_t>{}), TSettingValue(std::vector<uint8_t>{0, 1, 0x7F, 0x80, 0xFF}),
      TSettingValue(std::string()), TSettingValue(std::string(" lead and trail ")),
      TSettingValue(std::string("a,b , c")), TSettingValue(std::string("semi;colon = eq")),
      TSettingValue(std::string("quote\" back\\slash")), TSettingValue(std::string("tab\tnew\nline\r\x01\x1f" "0end")),
      TSettingValue(std::string("\xC3\xBCnic\xC3\xB8" "de \xE6\x97\xA5\xE6\x9C\xAC")), TSettingValue(std::string("@at")),
      TSettingValue(std::string("123")), TSettingValue(std::string("\"quoted\"")),
      TSettingValue(std::string("smile \xF0\x9F\x98\x80\xF0\x9F\x8E\xA8")), TSettingValue(std::string("del\x7F" "f")),
      TSettingValue(std::string("ends\\")), TSettingValue(std::string("\\x41\\101 not escapes")),
      TSettingValue(std::string("@ByteArray(x)")), TSettingValue(std::string("  ,  "))};
  {
    CIniSettingsStore s(file);
    size_t v = 0;
    for (const std::string& k : keys) {
      ASSERT_TRUE(s.openKey(k, true));
      for (const std::string& n : names) ASSERT_TRUE(s.writeValue(n, values[v++ % values.size()]));
      s.closeKey();
    }
    ASSERT_TRUE(s.flush());
  }
  CIniFileReader r(file);
  size_t v = 0;
  for (const std::string& k : keys) {
    ASSERT_TRUE(r.openKey(k, false));
    for (const std::string& n : names) {
      const TSettingValue& want = values[v++ % values.size()];
      EXPECT_EQ(r.readValue(n), std::optional<TSettingValue>(want)) << k << " / " << n;
      EXPECT_TRUE(r.valueExists(n));
    }
    EXPECT_FALSE(r.readValue("absent").has_value());
    r.closeKey();
  }
  EXPECT_FALSE(r.writeValue("x", TSettingValue(uint32_t(1))));

  // A whole profile, changed from the defaults, reads back the same through both.
  {
    CIniSettingsStore s(file);
    CAppProfile p;
    LoadAppProfile(p, s, env());
    p.undoMax = 42;
    p.fontFace = "Sans, \"Bold\"; 9";
    p.opaqueDraw = 0.25f;
    ASSERT_TRUE(SaveAppProfile(p, s));
  }
  const auto savedOf = [](CSettingsStore& s) {
    CAppProfile p;
    LoadAppProfile(p, s, env());
    CMemorySettingsStore m;
    EXPECT_TRUE(SaveAppProfile(p, m));
    return m.keys;
  };
  CIniSettingsStore viaQt(file);
  CIniFileReader viaReader(file);
  EXPECT_EQ(savedOf(viaReader), savedOf(viaQt));

  // A damaged file gives the defaults for what it cannot say and stays where it is,
  // unchanged.
  { std::ofstream(file, std::ios::trunc) << "[config\nundoMax=dword:00000005\n"; }
  CIniFileReader damaged(file);
  CAppProfile p;
  LoadAppProfile(p, damaged, env());
  EXPECT_EQ(p.undoMax, 100);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".damaged")));
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[config");
}

// Damaged or hostile files: no crash, and whatever cannot be read as the store wrote it
// gives the default. Each file holds the undo limit (default 100) in some broken form.
TEST(AppProfileIni, CommandLineReaderGivesDefaultsForHostileFiles) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("p.ini").toStdString();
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

}  // namespace zvt_app_AppProfile_test
