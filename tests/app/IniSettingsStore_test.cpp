// The desktop's INI store of the profile: kinds kept over a round trip, damaged lines and
// files set aside and named, and the command line's reader against what the store wrote.
#include "app/IniSettingsStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "../profile/profileEnvironment.h"
#include "profile/AppProfile.h"
#include "profile/IniFileReader.h"

namespace zvt_app_IniSettingsStore_test {

using namespace zv;
constexpr auto env = zvtest::profileEnvironment;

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

}  // namespace

}  // namespace zvt_app_IniSettingsStore_test
