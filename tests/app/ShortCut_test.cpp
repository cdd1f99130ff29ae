// Keyboard shortcuts: the default table and its file (read back by an outside XML
// reader), the completion of old files, the checks that decide whether a key may be
// bound, untrusted files, the key numbers of Qt keys, the setup dialog (against its
// reviewed picture) and the application's key routing with synthetic keys.
// To make a new reference picture on purpose:
//   ZV_UPDATE_REFERENCE=1 ./ShortCut_test --gtest_filter='*Picture*'
#include "app/ShortCut.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "../document/paperHash.h"
#include "ReferencePicture.h"
#include "profile/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "profile/SettingsStore.h"
#include "app/ShortCutKeys.h"
#include "app/ShortCutRouter.h"
#include "app/dialogs/DialogRun.h"
#include "app/dialogs/ShortcutDialog.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/TouchGesture.h"
#include "filters/FilterTable.h"
#include "text/fontTextEditor.h"
#include "dialogs/text/FontWindow2.h"
#include "toolwindow/DockView.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "ui/ViewControls.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_ShortCut_test {

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "ShortCut_test";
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

struct QtCase : ::testing::Test {
  QtCase() { app(); }
};

std::string tempFile(const QTemporaryDir& d, const char* name) {
  return d.filePath(QString::fromLatin1(name)).toStdString();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Python's own XML reader summarises a saved file: root, version, the rows in order.
std::string summariseWithPython(const std::string& path) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "i = r[0]\n"
      "print(r.tag, i.tag, i.get('ShortCutVersion'), len([c for c in r if c.tag == 'ShortCut']))\n"
      "for c in r[1:]: print(c.get('Command'), c.get('Key'), c.get('Shift'), c.get('Ctrl'), c.get('Alt'))\" " +
      path;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

int countCommand(const CShortCutMngr& m, uint16_t c) {
  int n = 0;
  for (int i = 0; i < m.count(); ++i) n += m.getCommand(i) == c;
  return n;
}

std::vector<uint16_t> keysOf(const CShortCutMngr& m, uint16_t c) {
  std::vector<uint16_t> k;
  for (int i = 0; i < m.count(); ++i)
    if (m.getCommand(i) == c) k.push_back(m.getKey(i));
  return k;
}

}  // namespace

// ---- vocabulary and default table ----

TEST_F(QtCase, TheDefaultTableSavesAsTheOutsideReaderSeesIt) {
  QTemporaryDir dir;
  CShortCutMngr m;
  m.initShortCutAll();
  const std::string path = tempFile(dir, "keyConfig.zsl");
  ASSERT_TRUE(m.save(path));
  const std::string s = summariseWithPython(path);
  ASSERT_FALSE(s.empty());
  std::istringstream in(s);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "ShortCuts Info 1.01 127");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "16 78 false true false");
  std::map<std::string, std::vector<std::string>> keys;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string c, k;
    l >> c >> k;
    keys[c].push_back(k);
  }
  EXPECT_EQ(keys["208"].size(), 3u);
  EXPECT_EQ(keys["55"], (std::vector<std::string>{"46", "8"}));
  EXPECT_EQ(keys["1328"].size(), 2u);
}

TEST(ShortCutVocabulary, RowsGroupsAndTools) {
  const auto rows = shortCutCommands();
  ASSERT_EQ(rows.size(), 268u);
  std::set<uint16_t> unique;
  for (const auto& r : rows) unique.insert(r.command);
  EXPECT_EQ(unique.size(), 268u) << "a command listed twice";
  struct Case {
    uint16_t command;
    TShortCutMainType main;
    TShortCutSubType sub;
  };
  for (const Case& c : {Case{16, smMenu, sbFile}, Case{32, smMenu, sbFile}, Case{48, smMenu, sbEdit},
                        Case{109, smMenu, sbLayer}, Case{201, smMenu, sbFilter}, Case{238, smMenu, sbView},
                        Case{1616, smMenu, sbEvent}, Case{290, smMenu, sbHelp}, Case{833, smTool, sbPencil},
                        Case{608, smTool, sbBlur}, Case{800, smTool, sbZoom}, Case{816, smTool, sbExchange},
                        Case{817, smTool, sbOther}, Case{1280, smEtc, sbOther}, Case{1364, smEtc, sbOther}}) {
    const int row = shortCutCommandRow(c.command);
    ASSERT_GE(row, 0) << c.command;
    EXPECT_EQ(mainTypeOfRow(row), c.main) << c.command;
    EXPECT_EQ(subTypeOfRow(row), c.sub) << c.command;
  }
  EXPECT_EQ(toolDetailCommand(tdGrabberRotation), 784);
  EXPECT_EQ(toolDetailCommand(tdSpread4), 608);
  EXPECT_EQ(version1Commands().size(), 255u);
}

// The setup lists a menu command by the name its main command row gives it, and every
// numbered main command can take a key; the filters of the menu are main commands of
// the filter family, each of its own.
TEST(ShortCutVocabulary, MenuCommandsAndFiltersAreDeclaredOnce) {
  for (const SShortCutCommand& r : shortCutCommands()) {
    if (!r.command) continue;
    EXPECT_STRNE(r.name, "") << r.command;
    if (const SMainCommand* c = findMainCommand(int32_t(r.command))) {
      EXPECT_STREQ(r.name, c->keyName) << r.command;
    }
  }
  for (const SMainCommand& c : mainCommands())
    if (c.number) {
      EXPECT_GE(shortCutCommandRow(uint16_t(c.number)), 0) << c.name;
    }
  // Each filter command of the menu runs from one row, and every one has its row: a
  // command left without one would do nothing.
  std::set<int32_t> menus, filterCommands;
  for (const SFilterInfo* f : menuFilters()) {
    EXPECT_TRUE(menus.insert(f->menuCommand).second) << f->name;
    const SMainCommand* c = findMainCommand(f->menuCommand);
    ASSERT_NE(c, nullptr) << f->name;
    EXPECT_EQ(c->category, eCmdCategory::filter) << f->name;
  }
  for (const SMainCommand& c : mainCommands())
    if (c.category == eCmdCategory::filter && c.number != 160) filterCommands.insert(c.number);
  EXPECT_EQ(menus, filterCommands);
}

// ---- files ----

TEST_F(QtCase, AVersionOneFileIsCompleted) {
  QTemporaryDir dir;
  const std::string path = tempFile(dir, "v1.zsl");
  writeText(path,
            "<?xml version=\"1.0\"?><ShortCuts>"
            "<ShortCut Command=\"16\" Key=\"78\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/>"
            "<ShortCut Command=\"55\" Key=\"46\" Shift=\"false\" Ctrl=\"false\" Alt=\"false\"/>"
            "<ShortCut Command=\"512\" Key=\"65\" Shift=\"false\" Ctrl=\"false\" Alt=\"false\"/>"
            "</ShortCuts>");
  CShortCutMngr m;
  EXPECT_EQ(m.load(path), kShortCutOk);
  EXPECT_FLOAT_EQ(m.version(), 1.0f);
  m.complete();
  for (uint16_t c : version1Commands())
    if (shortCutCommandRow(c) >= 0) {
      EXPECT_GE(countCommand(m, c), 1) << c;
    }
  EXPECT_EQ(keysOf(m, 55), (std::vector<uint16_t>{46, 8}));
  // A command added since the first version gets its default key when it is free.
  const CShortCutObj* fill = m.getObjByCommand(62);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->FKey, VK_INSERT);
  EXPECT_TRUE(fill->FShift);
  for (uint16_t gone : {27, 31, 142, 189, 190, 191, 192, 193, 512, 513, 514}) EXPECT_EQ(countCommand(m, gone), 0) << gone;
  // Command 16 kept its key and was not given a second one.
  EXPECT_EQ(keysOf(m, 16), std::vector<uint16_t>{78});
}

TEST_F(QtCase, ASavedListReadsBackUnderAnotherDecimalSeparator) {
  QTemporaryDir dir;
  const std::string path = tempFile(dir, "keys.zsl");
  CShortCutMngr m;
  m.initShortCutAll();
  m.setKey(0, 'B', true, true, true);
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  const QLocale before;
  // Written under a comma-decimal locale ...
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_TRUE(m.save(path));
  // ... read under a point-decimal one.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  std::setlocale(LC_NUMERIC, "C");
  CShortCutMngr back;
  EXPECT_EQ(back.load(path), kShortCutOk);
  QLocale::setDefault(before);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(back.version(), 1.01f);
  ASSERT_EQ(back.count(), m.count());
  for (int i = 0; i < m.count(); ++i) {
    EXPECT_EQ(back.getCommand(i), m.getCommand(i));
    EXPECT_EQ(back.getKeyString(i), m.getKeyString(i));
  }
  // A file from an older release that wrote the comma reads too, as version 1.01.
  writeText(path, "<ShortCuts><Info ShortCutVersion=\"1,01\"/>"
                  "<ShortCut Command=\"21\" Key=\"83\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/></ShortCuts>");
  EXPECT_EQ(back.load(path), kShortCutOk);
  EXPECT_FLOAT_EQ(back.version(), 1.01f);
  EXPECT_EQ(back.count(), 1);
}

TEST_F(QtCase, ARoundTripGivesTheListBackCompleted) {
  QTemporaryDir dir;
  const std::string path = tempFile(dir, "keys.zsl");
  CShortCutMngr m;
  m.initShortCutAll();
  ASSERT_TRUE(m.save(path));
  CShortCutMngr back;
  ASSERT_EQ(back.load(path), kShortCutOk);
  back.complete();
  for (int i = 0; i < m.count(); ++i) {
    EXPECT_EQ(back.getCommand(i), m.getCommand(i));
    EXPECT_EQ(back.getKey(i), m.getKey(i));
  }
  // Every other row of the table, row 0 included, comes as an unbound entry.
  std::set<uint16_t> bound;
  for (int i = 0; i < m.count(); ++i) bound.insert(m.getCommand(i));
  EXPECT_EQ(back.count(), m.count() + 268 - int(bound.size()));
  EXPECT_EQ(countCommand(back, 0), 1);
  EXPECT_EQ(back.getObjByCommand(784)->FKey, 0);
}

TEST_F(QtCase, UntrustedFilesNeverCrashAndSaySoClearly) {
  QTemporaryDir dir;
  const std::string path = tempFile(dir, "bad.zsl");
  struct Case {
    const char* text;
    int32_t code;
    int count;  // entries kept (-1: the defaults)
  };
  const Case cases[] = {
      {"not xml at all", kShortCutReadFailed, -1},
      {"<ShortCuts/>", kShortCutReadFailed, -1},
      {"<ShortCuts><Info ShortCutVersion=\"one\"/></ShortCuts>", kShortCutReadFailed, -1},
      {"<ShortCuts><ShortCut Command=\"16\" Key=\"78\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/>"
       "<ShortCut Command=\"70000\" Key=\"78\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/>"
       "<ShortCut Command=\"21\" Key=\"-3\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/>"
       "<ShortCut Command=\"21\" Key=\"83\" Shift=\"maybe\" Ctrl=\"true\" Alt=\"false\"/>"
       "<ShortCut Command=\"21\" Key=\"83\" Ctrl=\"true\" Alt=\"false\"/>"
       "<ShortCut Command=\"22\" Key=\"17\" Shift=\"false\" Ctrl=\"false\" Alt=\"false\"/>"
       "<Other/><ShortCut Command=\"48\" Key=\"90\" Shift=\"false\" Ctrl=\"true\" "
       "Alt=\"false\"/></ShortCuts>",
       kShortCutReadErrors, 2},
      // Damaged after an entry: the entry is kept, the line named.
      {"<ShortCuts><ShortCut Command=\"16\" Key=\"78\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"/><broken",
       kShortCutReadErrors, 1},
      {"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><ShortCuts><ShortCut Command=\"&e;\" "
       "Key=\"1\" "
       "Shift=\"false\" Ctrl=\"false\" Alt=\"false\"/></ShortCuts>",
       kShortCutReadFailed, -1},
  };
  for (const Case& c : cases) {
    writeText(path, c.text);
    std::vector<QString> said;
    CShortCutMngr m;
    m.ui.warn = [&](const QString& t) { said.push_back(t); };
    EXPECT_EQ(m.load(path), c.code) << c.text;
    EXPECT_EQ(m.count(), c.count < 0 ? 127 : c.count) << c.text;
    ASSERT_EQ(said.size(), 1u) << c.text;
    EXPECT_TRUE(said[0].contains(QStringLiteral("(err=%1)").arg(c.code))) << said[0].toStdString();
    if (c.code == kShortCutReadErrors) {
      EXPECT_TRUE(said[0].contains(QStringLiteral("line 1: "))) << said[0].toStdString();
    }
  }
  // The file as the program writes it, one entry a line, with one line damaged: the
  // others, before and after it, are read, and the message names that line alone. The
  // first entry damaged leaves nothing read before it, and still costs only itself.
  const struct {
    int damaged;  // which entry line (0-based) loses its closing "/>"
    const char* line;
  } damages[] = {{1, "line 5: "}, {0, "line 4: "}};
  const uint16_t commands[] = {16, 18, 21, 48};
  for (const auto& d : damages) {
    std::string text = "<?xml version=\"1.0\"?>\n<ShortCuts>\n  <Info ShortCutVersion=\"1.01\"/>\n";
    for (int i = 0; i < 4; ++i)
      text += "  <ShortCut Command=\"" + std::to_string(commands[i]) + "\" Key=\"" + std::to_string(78 + i) +
              "\" Shift=\"false\" Ctrl=\"true\" Alt=\"false\"" + (i == d.damaged ? "\n" : "/>\n");
    writeText(path, text + "</ShortCuts>\n");
    std::vector<QString> said;
    CShortCutMngr m;
    m.ui.warn = [&](const QString& t) { said.push_back(t); };
    EXPECT_EQ(m.load(path), kShortCutReadErrors) << d.line;
    ASSERT_EQ(said.size(), 1u) << d.line;
    const std::string shown = said[0].toStdString();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(m.getObjByCommand(commands[i]) != nullptr, i != d.damaged) << d.line << commands[i] << shown;
    EXPECT_TRUE(said[0].contains(QString::fromUtf8(d.line))) << shown;
    EXPECT_EQ(said[0].count(QStringLiteral("line ")), 1) << shown;
    EXPECT_TRUE(said[0].contains(QString::fromStdString(path))) << shown;
  }
  // A missing file gives the defaults without a word.
  CShortCutMngr m(dir.path().toStdString() + "/none");
  m.load();
  EXPECT_EQ(m.count(), 127);
  // A failed write says so and leaves the list.
  std::vector<QString> said;
  m.ui.warn = [&](const QString& t) { said.push_back(t); };
  EXPECT_FALSE(m.save("/nonexistent-folder/x/keys.zsl"));
  EXPECT_EQ(said.size(), 1u);
}

// ---- checks and lookups ----

TEST(ShortCutChecks, WhatMayBeBound) {
  CShortCutMngr m;
  m.initShortCutAll();
  auto cand = [](TShortCutMainType mt, TShortCutSubType st, uint16_t cmd, uint16_t key, bool s, bool c, bool a) {
    CShortCutObj o;
    o.FMainType = mt, o.FSubType = st, o.FCommand = cmd, o.FKey = key, o.FShift = s, o.FCtrl = c, o.FAlt = a;
    return o;
  };
  const int enterRow = m.getIndexOfSameKey(VK_RETURN, false, false, false);
  struct Case {
    CShortCutObj c;
    int sel;
    TShortCutErrorType want;
    int dup;  // -1: not checked
  };
  const int save = m.getIndexOfSameKey('S', false, true, false);
  const int blurG = m.getIndexOfSameKey('G', false, false, false);
  const Case cases[] = {
      {cand(smMenu, sbFile, 16, 'A', true, false, false), 0, seToolChange, -1},
      {cand(smTool, sbPencil, 833, 'P', false, true, false), 0, seNotToolCombination, -1},
      {cand(smTool, sbPencil, 833, '5', false, false, false), 0, seNotToolCombination, -1},
      {cand(smMenu, sbFile, 16, VK_TAB, false, false, false), 0, seNotUseKey, -1},
      {cand(smMenu, sbFile, 16, 0x25, false, false, false), 0, seNotUseKey, -1},
      {cand(smTool, sbBlur, 576, 'G', false, false, false), 0, seNone, -1},
      {cand(smTool, sbPencil, 833, 'G', false, false, false), 0, seDuplication, blurG},
      {cand(smMenu, sbFile, 18, 'S', false, true, false), 0, seDuplication, save},
      {cand(smMenu, sbFile, 21, 'S', false, true, false), 0, seSameGroup, save},
      {cand(smMenu, sbEvent, 225, 'Q', false, true, true), enterRow, seFixed, -1},
      {cand(smMenu, sbFile, 16, 'A', true, true, false), 0, seNone, -1},
  };
  for (const Case& c : cases) {
    int dup = -5;
    EXPECT_EQ(m.checkError(c.c, c.sel, dup, true), c.want) << c.c.FCommand << " key " << c.c.FKey;
    if (c.dup >= 0) {
      EXPECT_EQ(dup, c.dup);
    }
  }
  // The conflict message names the command that has the key.
  int dup = 0;
  ASSERT_EQ(m.checkError(cases[7].c, 0, dup, true), seDuplication);
  EXPECT_EQ(m.getErrorString('S', false, true, false, seDuplication, dup),
            QStringLiteral("\"Ctrl+S\" is already in use.\n\nUsed by:\n[Menu] - [File] - [Save]"));
}

TEST(ShortCutChecks, LookupsFollowTheListOrder) {
  CShortCutMngr m;
  m.initShortCutAll();
  uint16_t cmd = 0;
  ASSERT_TRUE(m.getCommandFromKey('Z', false, true, false, cmd));
  EXPECT_EQ(cmd, 48);
  EXPECT_FALSE(m.getCommandFromKey('Z', true, true, false, cmd));
  EXPECT_EQ(cmd, 0);
  // Two entries with one key: the earlier wins.
  m.setData(0, smMenu, sbFile, 20, 'Z', false, true, false);
  ASSERT_TRUE(m.getCommandFromKey('Z', false, true, false, cmd));
  EXPECT_EQ(cmd, 20);
  EXPECT_EQ(m.getKeyString(0), QStringLiteral("Ctrl+Z"));
  EXPECT_EQ(CShortCutMngr::getShortCutText('N', true, true, true), QStringLiteral("Shift+Ctrl+Alt+N"));
  EXPECT_EQ(CShortCutMngr::getShortCutText(VK_RETURN, false, true, false), QStringLiteral("Ctrl+"));
  // Modifier keys alone are never bound.
  EXPECT_EQ(m.setData(0, smMenu, sbFile, 16, VK_CONTROL, false, false, false), -1);
  EXPECT_FALSE(m.setKey(0, VK_SHIFT, false, false, false));
}

TEST(ShortCutChecks, ARepeatedToolKeyCyclesThroughItsGroup) {
  // Three blur-group tools on G at positions 10, 11 and 12.
  CShortCutMngr m;
  for (int i = 0; i < 10; ++i) m.setData(i, smMenu, sbFile, uint16_t(16 + i), 0, false, false, false);
  m.setData(10, smTool, sbBlur, 576, 'G', false, false, false);
  m.setData(11, smTool, sbBlur, 592, 'G', false, false, false);
  m.setData(12, smTool, sbBlur, 608, 'G', false, false, false);
  EXPECT_EQ(m.getNextTool(tkBlurFinger, tdSpread4), tdBlur4);
  EXPECT_EQ(m.getNextTool(tkBlurFinger, tdBlur4), tdFingerTip4);
  // A tool alone on its key stays.
  m.setKey(11, 'J', false, false, false);
  m.setKey(12, 'K', false, false, false);
  EXPECT_EQ(m.getNextTool(tkBlurFinger, tdBlur4), tdBlur4);
  // Defaults: the eraser's S is shared with the seed eraser.
  CShortCutMngr d;
  d.initShortCutAll();
  EXPECT_EQ(d.getNextTool(tkEraser, tdEraser6), tdSeedEraser);
  EXPECT_EQ(d.getNextTool(tkEraser, tdSeedEraser), tdEraser6);
}

// ---- key numbers ----

TEST(ShortCutKeys, QtKeysBecomeUSLayoutNumbers) {
  struct Case {
    int key;
    bool keypad;
    uint32_t scan;
    uint16_t want;
  };
  const Case cases[] = {
      {Qt::Key_A, false, 0, 'A'},           {Qt::Key_7, false, 0, '7'},
      {Qt::Key_Exclam, false, 0, '1'},      {Qt::Key_ParenRight, false, 0, '0'},
      {Qt::Key_BracketLeft, false, 0, 0xDB}, {Qt::Key_BraceRight, false, 0, 0xDD},
      {Qt::Key_Equal, false, 0, 0xBB},       {Qt::Key_Plus, true, 0, 0x6B},
      {Qt::Key_Minus, true, 0, 0x6D},        {Qt::Key_Period, true, 0, 0x6E},
      {Qt::Key_3, true, 0, 0x63},            {Qt::Key_F5, false, 0, 0x74},
      {Qt::Key_F12, false, 0, 0x7B},         {Qt::Key_Return, false, 0, 13},
      {Qt::Key_Enter, true, 0, 13},          {Qt::Key_Insert, false, 0, 0x2D},
      {Qt::Key_Backspace, false, 0, 8},      {Qt::Key_Backtab, false, 0, 9},
      // The bracket key's place decides whatever the layout types there.
      {Qt::Key_Udiaeresis, false, 34, 0xDB}, {Qt::Key_At, false, 11, '2'},
      {Qt::Key_unknown, false, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromQt(c.key, c.keypad, c.scan), c.want) << std::hex << c.key;
  EXPECT_EQ(virtualKeyName(0xDD), QStringLiteral("]"));
  EXPECT_EQ(virtualKeyName(0x6B), QStringLiteral("Num +"));
  EXPECT_EQ(virtualKeyName(0x7A), QStringLiteral("F11"));
  EXPECT_TRUE(virtualKeyName(0xFF).isEmpty());
}

// ---- the setup dialog ----

TEST_F(QtCase, TheSetupDialogBindsResolvesAndHandsBack) {
  CShortCutMngr main;
  main.initShortCutAll();
  main.setType();
  TShortCutSetupForm f(main);
  f.show();
  // File group: the rows of the table's File commands, New first with Ctrl+N.
  ASSERT_EQ(f.rowCount(), 16);
  EXPECT_EQ(f.rowName(0), QStringLiteral("New"));
  EXPECT_EQ(f.rowKey(0), QStringLiteral("Ctrl+N"));
  // Ctrl+S on Open: the conflict is named and its button offered.
  f.selectRow(2);
  ASSERT_EQ(f.rowName(2), QStringLiteral("Open"));
  f.keyDown('S', false, true, false);
  EXPECT_EQ(f.errorType(), seDuplication);
  EXPECT_TRUE(f.message().contains(QStringLiteral("[Save]")));
  EXPECT_FALSE(f.btnDup->isHidden());
  f.btnDupClick();
  const int saveRow = 5;
  ASSERT_EQ(f.rowName(saveRow), QStringLiteral("Save"));
  EXPECT_EQ(f.rowKey(2), QStringLiteral("Ctrl+S"));
  EXPECT_EQ(f.rowKey(saveRow), QString());  // Save stays as an unbound command
  // Shift+A on a menu command is refused.
  f.selectRow(0);
  f.keyDown('A', true, false, false);
  EXPECT_EQ(f.errorType(), seToolChange);
  f.btnCancel1Click();
  // Pressing the row's own key again is no error; Enter confirms a new key.
  f.selectRow(0);
  f.keyDown('N', false, true, false);
  EXPECT_EQ(f.errorType(), seNone);
  f.keyDown('B', false, true, true);
  f.keyDown(VK_RETURN, false, false, false);
  EXPECT_EQ(f.rowKey(0), QStringLiteral("Ctrl+Alt+B"));
  // The Enter rows of the event group cannot change.
  f.showGroup(smMenu, sbEvent);
  f.selectRow(0);
  f.keyDown('Q', false, true, false);
  EXPECT_EQ(f.errorType(), seFixed);
  // Tools: no second key.
  f.showGroup(smTool, sbOther);
  f.selectRow(0);
  EXPECT_FALSE(f.btnAdd->isEnabled());
  f.keyDown('P', false, true, false);
  EXPECT_EQ(f.errorType(), seNotToolCombination);
  // Nothing reaches the main list before OK.
  uint16_t cmd = 0;
  ASSERT_TRUE(main.getCommandFromKey('S', false, true, false, cmd));
  EXPECT_EQ(cmd, 21);
  f.btnOkClick();
  main.copyAll(f.working());
  ASSERT_TRUE(main.getCommandFromKey('S', false, true, false, cmd));
  EXPECT_EQ(cmd, 18);
  ASSERT_TRUE(main.getCommandFromKey('B', false, true, true, cmd));
  EXPECT_EQ(cmd, 16);
}

TEST_F(QtCase, TheSetupDialogAddsAndDeletesKeys) {
  CShortCutMngr main;
  main.initShortCutAll();
  TShortCutSetupForm f(main);
  f.show();
  f.selectRow(0);  // New, Ctrl+N
  ASSERT_TRUE(f.btnAdd->isEnabled());
  f.btnAddClick();
  EXPECT_EQ(f.currentRow(), 1);
  f.keyDown(0x71, false, false, false);  // F2
  f.keyDown(VK_RETURN, false, false, false);
  EXPECT_EQ(f.rowName(1), QString());
  EXPECT_EQ(f.rowKey(1), QStringLiteral("F2"));
  uint16_t cmd = 0;
  ASSERT_TRUE(f.working().getCommandFromKey(0x71, false, false, false, cmd));
  EXPECT_EQ(cmd, 16);
  // Deleting the second key removes its row; deleting the last keeps the command.
  f.selectRow(1);
  f.btnDeleteClick();
  EXPECT_FALSE(f.working().getCommandFromKey(0x71, false, false, false, cmd));
  EXPECT_EQ(f.rowName(1), QStringLiteral("New from Clipboard"));
  f.selectRow(0);
  f.btnDeleteClick();
  EXPECT_EQ(f.rowName(0), QStringLiteral("New"));
  EXPECT_EQ(f.rowKey(0), QString());
  // The defaults come back on request.
  f.confirmInit = [] { return true; };
  f.btnInitClick();
  EXPECT_EQ(f.rowKey(0), QStringLiteral("Ctrl+N"));
}

TEST_F(QtCase, TheSetupDialogImportsWhatItCanReadAndExportsWhatItShows) {
  QTemporaryDir dir;
  const std::string broken = tempFile(dir, "broken.zsl"), out = tempFile(dir, "out.zsl");
  writeText(broken, "<ShortCuts><ShortCut Command=\"18\" Key=\"78\" Shift=\"false\" Ctrl=\"true\" "
                    "Alt=\"false\"/><broken");
  CShortCutMngr main;
  main.initShortCutAll();
  TShortCutSetupForm f(main);
  std::vector<QString> said;
  f.working().ui.warn = [&](const QString& t) { said.push_back(t); };
  std::string answer = broken;
  f.working().ui.chooseFile = [&](bool, const QString&) { return QString::fromStdString(answer); };
  f.btnImportClick();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].contains(QStringLiteral("line 1: "))) << said[0].toStdString();
  EXPECT_EQ(f.rowKey(0), QString());                   // New: unbound
  EXPECT_EQ(f.rowKey(2), QStringLiteral("Ctrl+N"));   // Open: as read
  EXPECT_EQ(f.rowCount(), 16);
  answer = out;
  f.btnExportClick();
  CShortCutMngr back;
  ASSERT_EQ(back.load(out), kShortCutOk);
  uint16_t cmd = 0;
  ASSERT_TRUE(back.getCommandFromKey('N', false, true, false, cmd));
  EXPECT_EQ(cmd, 18);
  // Cancel leaves the main list.
  f.reject();
  ASSERT_TRUE(main.getCommandFromKey('N', false, true, false, cmd));
  EXPECT_EQ(cmd, 16);
}

TEST_F(QtCase, TheSetupDialogMatchesTheReviewedPicture) {
  CShortCutMngr main;
  main.initShortCutAll();
  TShortCutSetupForm f(main);
  f.resize(640, 460);
  f.show();
  f.selectRow(2);
  f.keyDown('S', false, true, false);  // a conflict, with its message and button
  QTest::qWait(20);
  const QImage shot = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../app/reference/shortcut_dialog.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("shortcut_dialog"), 200);
}

// ---- routing with the main window ----

namespace {

struct Routing : QtCase {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;
  QTemporaryDir dir;
  void SetUp() override {
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    profile.presetPath = dir.path().toStdString();
    profile.UseToolShift = true;
    profile.ToolFindNext = false;
    profile.ToolShiftStartTime = 250;
    form = std::make_unique<TMainForm>(profile, &store);
    form->warn = [](const std::string&) {};
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    form->updateActions();
  }
  void TearDown() override {
    // Closing ends a text still being typed, which marks the document again: the
    // question that brings is answered with No.
    for (TDrawWindow* w : form->documentWindows()) {
      if (w->Paper()) w->setModified(false);
      w->askSaveChanges = [](const QString&) { return int(QMessageBox::No); };
    }
    form->close();
    form.reset();
  }
  TDrawWindow* window() {
    TDrawWindow* w = form->AC();
    EXPECT_NE(w, nullptr);
    w->setFocus();
    return w;
  }
  TToolForm& tools() { return *form->toolForm(); }
};

}  // namespace

// File New asks for the paper first: while one lives, its dialog is answered with OK.
struct AcceptDialogs {
  std::function<int(QDialog&)> saved = RunModalDialog;
  AcceptDialogs() {
    RunModalDialog = [](QDialog& d) {
      d.accept();
      return d.result();
    };
  }
  ~AcceptDialogs() { RunModalDialog = saved; }
};

TEST_F(Routing, DigitsSetTheOpacityAndStayInANumberField) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  t.ChangeToolMode(tdPencil6);
  for (int i = 1; i <= 10; ++i) {
    QTest::keyClick(w, char('0' + i % 10));
    EXPECT_FLOAT_EQ(t.NumToolDens.Value(), float(i * 10)) << i;
  }
  // A digit typed in a focused field of the tool window stays there.
  auto* edit = new QLineEdit(&t);
  edit->show();
  t.activateWindow();
  edit->setFocus();
  QTest::keyClick(edit, '3');
  EXPECT_EQ(edit->text(), QStringLiteral("3"));
  EXPECT_FLOAT_EQ(t.NumToolDens.Value(), 100.0f);
  // A held key's repeats act as the shortcut.
  QKeyEvent rep(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"), true);
  QApplication::sendEvent(edit, &rep);
  EXPECT_FLOAT_EQ(t.NumToolDens.Value(), 40.0f);
}

TEST_F(Routing, MenuKeysRunTheirActionsButAltEnterNever) {
  AcceptDialogs acceptDialogs;
  TShortCutRouter& r = *form->shortCuts();
  const size_t before = form->documentWindows().size();
  // Captions show the first key of their command.
  EXPECT_TRUE(form->action(16)->text().endsWith(QStringLiteral("\tCtrl+N")));
  EXPECT_TRUE(form->action(208)->text().endsWith(QStringLiteral("\tCtrl+Num +")));
  r.mngr().setData(0, smMenu, sbFile, 16, VK_RETURN, false, false, true);
  r.mngr().setData(0, smMenu, sbFile, 16, 'N', false, false, true);
  EXPECT_FALSE(r.shortcutSysKeyDown(VK_RETURN, false, false, true));
  EXPECT_EQ(form->documentWindows().size(), before);
  QTest::keyClick(window(), Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(form->documentWindows().size(), before);
  EXPECT_TRUE(r.shortcutSysKeyDown('N', false, false, true));
  EXPECT_EQ(form->documentWindows().size(), before + 1);
  EXPECT_FALSE(TShortCutRouter::isShortcutCandidate(VK_DELETE, false, false, false));
  EXPECT_TRUE(TShortCutRouter::isShortcutCandidate(VK_DELETE, true, false, false));
  // Ctrl+N through the keyboard opens one more paper.
  QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(form->documentWindows().size(), before + 2);
}

TEST_F(Routing, AHeldToolKeyIsTemporaryAndATappedOneStays) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  t.ChangeToolMode(tdPencil6);
  // Held past the start time: back to the pencil on release.
  QTest::keyPress(w, Qt::Key_S);
  EXPECT_EQ(t.ToolMode(), tdEraser6);
  QTest::qWait(320);
  QTest::keyRelease(w, Qt::Key_S);
  EXPECT_EQ(t.ToolMode(), tdPencil6);
  // Tapped: the eraser stays; the next tap moves on to the seed eraser sharing S.
  QTest::keyClick(w, Qt::Key_S);
  EXPECT_EQ(t.ToolMode(), tdEraser6);
  QTest::keyClick(w, Qt::Key_S, Qt::ShiftModifier);
  EXPECT_EQ(t.ToolMode(), tdSeedEraser);
  // Repeats of a key that acted change nothing.
  t.ChangeToolMode(tdPencil6);
  QTest::keyPress(w, Qt::Key_G);
  const TToolDetail g = t.ToolMode();
  QKeyEvent rep(QEvent::KeyPress, Qt::Key_G, Qt::ShiftModifier, QStringLiteral("G"), true);
  QApplication::sendEvent(w, &rep);
  EXPECT_EQ(t.ToolMode(), g);
  QTest::keyRelease(w, Qt::Key_G);
}

TEST_F(Routing, HeldSpacePansAndTheToolComesBack) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  t.ChangeToolMode(tdPencil6);
  w->ChangeZoom(4 * 36000, false);
  QTest::qWait(10);
  const TPoint c0 = w->View().FViewCenter;
  QTest::keyPress(w, Qt::Key_Space);
  const QPoint a(100, 100), b(160, 130);
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
  EXPECT_EQ(w->GetToolSubMode(), tskGrabberPosition);
  EXPECT_EQ(t.ToolSubMode(), tskGrabberPosition);
  QMouseEvent move(QEvent::MouseMove, QPointF(b), w->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
  QTest::keyRelease(w, Qt::Key_Space);
  const TPoint c1 = w->View().FViewCenter;
  EXPECT_NE(c0.x, c1.x);
  EXPECT_NE(c0.y, c1.y);
  EXPECT_EQ(w->GetToolSubMode(), tskDrawLocus);
  EXPECT_EQ(t.ToolSubMode(), tskDrawLocus);
  EXPECT_EQ(t.ToolMode(), tdPencil6);
}

// ---- touch gestures ----

TEST(TouchGestures, OneGesturePerSequenceByItsThresholds) {
  struct Case {
    std::vector<TPointF> from, to;
    TGestureType want;
  };
  const Case cases[] = {
      {{{100, 100}}, {{104, 100}}, gtNone},
      {{{100, 100}}, {{106, 100}}, gtMoveParallelOnePoint},
      // two fingers turning 6 degrees about their centre
      {{{100, 100}, {200, 100}}, {{100.23f, 94.77f}, {199.77f, 105.23f}}, gtRotate},
      {{{100, 100}, {200, 100}}, {{100.5f, 96.1f}, {199.5f, 103.9f}}, gtNone},  // 4.5 degrees: no
      {{{100, 100}, {200, 100}}, {{94, 100}, {206, 100}}, gtZoom},              // 12 % spread
      {{{100, 100}, {200, 100}}, {{96, 100}, {204, 100}}, gtNone},              // 8 %
      {{{100, 100}, {200, 100}}, {{100, 146}, {200, 146}}, gtMoveParallelSeveralPoints},
      {{{100, 100}, {200, 100}}, {{100, 140}, {200, 140}}, gtNone},
  };
  for (const Case& c : cases) {
    TGestureRecognizer g;
    g.begin(c.from, 36000, 0);
    g.update(c.to);
    EXPECT_EQ(g.type(), c.want) << c.to[0].x << "," << c.to[0].y;
  }
  // Once chosen the gesture stays; zoom moves in steps of at least 7 % of the start.
  TGestureRecognizer g;
  g.begin({{100, 100}, {200, 100}}, 36000, 0);
  g.update({{94, 100}, {206, 100}});
  ASSERT_EQ(g.type(), gtZoom);
  SGestureStep s = g.update({{90, 100}, {210, 100}});
  EXPECT_TRUE(s.zoom);
  EXPECT_EQ(s.scale, 43200);
  s = g.update({{88, 100}, {212, 100}});
  EXPECT_FALSE(s.zoom);
  s = g.update({{100, 140}, {200, 140}});
  EXPECT_EQ(g.type(), gtZoom);
}

TEST_F(Routing, FingersPanZoomAndRotateTheView) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  w->ChangeZoom(4 * 36000, false);
  // Ours to delete: a device left registered outlives the test.
  const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
  QPointingDevice* dev = touch.get();
  const TPoint c0 = w->View().FViewCenter;
  QTest::touchEvent(w, dev).press(0, QPoint(100, 100));
  QTest::touchEvent(w, dev).move(0, QPoint(110, 100));
  QTest::touchEvent(w, dev).move(0, QPoint(130, 100));
  QTest::touchEvent(w, dev).release(0, QPoint(130, 100));
  EXPECT_NE(w->View().FViewCenter.x, c0.x);
  EXPECT_EQ(w->View().FViewCenter.y, c0.y);
  // Spreading two fingers zooms.
  const int32_t s0 = w->View().FViewScale;
  QTest::touchEvent(w, dev).press(0, QPoint(100, 100)).press(1, QPoint(200, 100));
  QTest::touchEvent(w, dev).move(0, QPoint(90, 100)).move(1, QPoint(210, 100));
  QTest::touchEvent(w, dev).move(0, QPoint(80, 100)).move(1, QPoint(220, 100));
  QTest::touchEvent(w, dev).release(0, QPoint(80, 100)).release(1, QPoint(220, 100));
  EXPECT_GT(w->View().FViewScale, s0);
  // Turning them rotates.
  QTest::touchEvent(w, dev).press(0, QPoint(100, 100)).press(1, QPoint(200, 100));
  QTest::touchEvent(w, dev).move(0, QPoint(102, 90)).move(1, QPoint(198, 110));
  QTest::touchEvent(w, dev).move(0, QPoint(105, 80)).move(1, QPoint(195, 120));
  QTest::touchEvent(w, dev).release(0, QPoint(105, 80)).release(1, QPoint(195, 120));
  EXPECT_NE(w->View().FViewRad, 0.0f);
  // Fingers never paint.
  EXPECT_FALSE(w->Paper()->Modified());
}

TEST_F(Routing, TextFieldsKeepAltGrCharactersAndDropTheWheel) {
  AcceptDialogs acceptDialogs;
  TShortCutRouter& r = *form->shortCuts();
  TToolForm& t = tools();
  const size_t before = form->documentWindows().size();
  // Ctrl+Alt+Q opens a paper; on systems that report AltGr as Ctrl+Alt it types "@".
  r.mngr().setData(0, smMenu, sbFile, 16, 'Q', false, true, true);
  r.mngr().setData(0, smMenu, sbFile, 16, VK_DECIMAL, false, false, false);
  auto* edit = new QLineEdit(&t);
  edit->show();
  for (bool repeat : {false, true}) {
    QKeyEvent at(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"), repeat);
    QApplication::sendEvent(edit, &at);
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."), repeat);
    QApplication::sendEvent(edit, &dot);
  }
  EXPECT_EQ(edit->text(), QStringLiteral("@.@."));
  EXPECT_EQ(form->documentWindows().size(), before);
  // Over the canvas the same key is the shortcut.
  QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(form->documentWindows().size(), before + 1);

  // The wheel zooms the canvas, but not while the focus is in a text field.
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(form.get());
  w->setFocus();
  auto wheel = [&] {
    const QPointF at(50, 50);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  int32_t s0 = w->View().FViewScale;
  wheel();
  EXPECT_NE(w->View().FViewScale, s0);
  s0 = w->View().FViewScale;
  QApplication::setActiveWindow(&t);
  t.activateWindow();
  edit->setFocus();
  if (QApplication::focusWidget() == edit) {
    wheel();
    EXPECT_EQ(w->View().FViewScale, s0);
  } else {
    ADD_FAILURE() << "the field did not take the focus";
  }
}

TEST_F(Routing, CtrlF6WalksTheDocuments) {
  AcceptDialogs acceptDialogs;
  form->action(16)->trigger();
  ASSERT_GE(form->documentWindows().size(), 2u);
  TDrawWindow* first = window();
  QTest::keyClick(first, Qt::Key_F6, Qt::ControlModifier);
  TDrawWindow* second = form->AC();
  EXPECT_NE(second, first);
  QTest::keyClick(second, Qt::Key_F6, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(form->AC(), first);
}

TEST_F(Routing, KeysFromTheKeyboardReachTheToolLettersAndTheCanvas) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  TShortCutRouter& r = *form->shortCuts();
  // The seed eraser moved to a letter of its own: each letter keeps to its detail.
  const int seed = [&] {
    for (int i = 0; i < r.mngr().count(); ++i)
      if (r.mngr().getCommand(i) == 531) return i;
    return -1;
  }();
  ASSERT_GE(seed, 0);
  r.mngr().setKey(seed, 'Y', false, false, false);
  r.applyShortCuts();
  t.ChangeToolMode(tdPencil6);
  QTest::keyClick(w, Qt::Key_Y);
  EXPECT_EQ(t.ToolMode(), tdSeedEraser);
  QTest::keyClick(w, Qt::Key_S);
  EXPECT_EQ(t.ToolMode(), tdEraser6);
  // Delete clears the selected pixels of the active layer, one undo step.
  TPaper& p = *w->Paper();
  ASSERT_TRUE(w->doSelectFill(p.ActiveLayer(), 0x2040C0u, true, true));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {10, 10}, {40, 30}, matNew, true));
  const uint64_t before = zvtest::hashDoc(p);
  auto at = [&p](int x, int y) {
    p.UpdateMergedImages(nullptr);
    return p.GetMergedImage(0)->getColor(x, y) & 0xFFFFFFu;
  };
  const uint32_t outside = at(60, 60);
  QTest::keyClick(w, Qt::Key_Delete);
  EXPECT_NE(at(20, 20), outside);
  EXPECT_EQ(at(60, 60), outside);
  udUpdateType ut = 0;
  ASSERT_TRUE(w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), before);
}

TEST_F(Routing, TheWindowTakesItsCursorsFromTheToolWindowsTables) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  w->brushGhost = false;
  auto numberFor = [&](TToolDetail d) {
    t.ChangeToolMode(d);
    w->UpdateControls(40, 40);
    return w->cursorNumber();
  };
  struct Case {
    int drawCursor, otherCursor;
    TToolDetail tool;
    int32_t want;
  };
  const Case cases[] = {
      {0, 0, tdSeedFill, 21},  {0, 0, tdMagicWand, 22}, {0, 0, tdZoom, 32},       {0, 0, tdRuler, 54},
      {0, 0, tdPencil6, 12},   {0, 0, tdEraser6, 13},   {0, 1, tdSeedFill, 34},   {0, 1, tdRuler, 54},
      {1, 0, tdPencil6, 34},   {1, 1, tdLayerMove, 26},
  };
  for (const Case& c : cases) {
    profile.DrawToolCursor = c.drawCursor;
    profile.OtherToolCursor = c.otherCursor;
    profile.CursorFile.clear();
    t.SetCursorTable();
    EXPECT_EQ(numberFor(c.tool), c.want) << int(c.tool) << " " << c.drawCursor << c.otherCursor;
  }
  // The ruler's number has no picture: the arrow.
  numberFor(tdRuler);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
  // A cursor file stands for every painting cursor.
  QImage pic(16, 16, QImage::Format_ARGB32);
  pic.fill(Qt::red);
  const QString file = dir.filePath(QStringLiteral("mine.png"));
  ASSERT_TRUE(pic.save(file));
  profile.DrawToolCursor = 0;
  profile.CursorFile = file.toStdString();
  t.SetCursorTable();
  EXPECT_EQ(numberFor(tdWaterColor6), 38);
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  // A file that holds no picture falls back to the shaped set.
  std::ofstream(dir.filePath(QStringLiteral("bad.png")).toStdString()) << "not a picture";
  profile.CursorFile = dir.filePath(QStringLiteral("bad.png")).toStdString();
  t.SetCursorTable();
  EXPECT_EQ(numberFor(tdWaterColor6), 14);
}

TEST_F(Routing, AWorkspaceCarriesTheTable) {
  TShortCutRouter& r = *form->shortCuts();
  CShortCutMngr saved;
  saved.initShortCutAll();
  saved.setKey(0, 'M', false, true, true);  // New on Ctrl+Alt+M
  QByteArray xml;
  {
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("ShortcutSettings"));
    saved.WriteShortCutNodes(w);
    w.writeEndElement();
  }
  ASSERT_TRUE(r.readWorkspaceElement(xml));
  uint16_t cmd = 0;
  ASSERT_TRUE(r.mngr().getCommandFromKey('M', false, true, true, cmd));
  EXPECT_EQ(cmd, 16);
  EXPECT_TRUE(form->action(16)->text().endsWith(QStringLiteral("\tCtrl+Alt+M")));
  // The file in the preset folder follows.
  CShortCutMngr onDisk(profile.presetPath);
  onDisk.load();
  ASSERT_TRUE(onDisk.getCommandFromKey('M', false, true, true, cmd));
  // An element that does not read leaves the table as it was.
  EXPECT_FALSE(r.readWorkspaceElement("<ShortcutSettings/>"));
  EXPECT_FALSE(r.readWorkspaceElement("<ShortcutSettings><Info ShortCutVersion=\"x\"/></ShortcutSettings>"));
  ASSERT_TRUE(r.mngr().getCommandFromKey('M', false, true, true, cmd));
  EXPECT_EQ(cmd, 16);
}

TEST_F(Routing, WithGesturesOffAFingerPaints) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  tools().ChangeToolMode(tdPencil6);
  w->useGesture = false;
  // Ours to delete: a device left registered outlives the test.
  const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
  QPointingDevice* dev = touch.get();
  const uint64_t before = zvtest::hashDoc(*w->Paper());
  QTest::touchEvent(w, dev).press(0, QPoint(100, 100));
  for (int x = 104; x <= 180; x += 4) QTest::touchEvent(w, dev).move(0, QPoint(x, 110));
  QTest::touchEvent(w, dev).release(0, QPoint(180, 110));
  QTest::qWait(50);
  EXPECT_NE(zvtest::hashDoc(*w->Paper()), before);
  EXPECT_TRUE(w->Paper()->Modified());
}

TEST_F(Routing, TextBeingTypedIsAskedBeforeTheShortcuts) {
  AcceptDialogs acceptDialogs;
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TShortCutRouter& r = *form->shortCuts();
  // Home opens a new paper, as a painter may have set it.
  r.mngr().setData(0, smMenu, sbFile, 16, 0x24, false, false, false);
  tools().ChangeToolMode(tdFillText);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(60, 80));
  TFontTextEditor* ed = w->Paper()->CtmTextEditor();
  ASSERT_NE(ed, nullptr);
  ASSERT_NE(w->dlgFont(), nullptr);
  const size_t papers = form->documentWindows().size();
  QTest::keyClicks(w, "sb");
  QTest::keyClick(w, Qt::Key_Home);
  EXPECT_EQ(form->documentWindows().size(), papers) << "the caret key is the editor's";
  EXPECT_EQ(ed->curIdx(), 0);
  // Keys from the font window's buttons type into the text too.
  TFontWindow2& font = *w->dlgFont();
  QWidget* ok = font.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  QTest::keyClick(ok, Qt::Key_A);
  QTest::keyClick(ok, Qt::Key_End);
  EXPECT_EQ(ed->getText(), u"asb");
  EXPECT_EQ(ed->curIdx(), 3);
  EXPECT_EQ(tools().ToolMode(), tdFillText);
  // Ctrl keys go on to the shortcuts and the window: Ctrl+A selects the whole text.
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ed->getSelectCount(), 3);
  EXPECT_EQ(ed->getText(), u"asb");
}

namespace {

void settleEvents() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

uint32_t mergedRGB(TPaper& p, int32_t x, int32_t y) {
  p.makeMergedImage();
  return p.GetMergedImage(0)->getColor(x, y) & 0xFFFFFFu;
}

}  // namespace

// Ctrl+V puts the clipboard's picture on a new layer above the active one; a layer
// copied here comes back with its name and blend mode; Ctrl+Z takes the new layer away.
TEST_F(Routing, CtrlVPastesAsANewLayerAndCtrlZTakesItAway) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TPaper& p = *w->Paper();
  const int32_t layers = p.getLayerCount(), below = p.ActiveLayer();
  const uint32_t paper = mergedRGB(p, 2, 2);
  QImage red(6, 4, QImage::Format_ARGB32);
  red.fill(0xFFFF0000u);
  QApplication::clipboard()->setImage(red);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  settleEvents();
  ASSERT_EQ(p.getLayerCount(), layers + 1);
  EXPECT_EQ(p.ActiveLayer(), below + 1);
  EXPECT_EQ(mergedRGB(p, 2, 2), 0xFF0000u);
  EXPECT_EQ(mergedRGB(p, 7, 2), paper);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  settleEvents();
  EXPECT_EQ(p.getLayerCount(), layers);
  EXPECT_EQ(mergedRGB(p, 2, 2), paper);

  // Our own copy of a layer: its record rides along, but for a name the document already
  // has, which gives way to the one a new layer gets.
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  settleEvents();
  ASSERT_EQ(p.getLayerCount(), layers + 1);
  CLayerData* sky = p.getActiveLayerData();
  sky->title = "Sky";
  sky->SetMode(LM_SCR);
  w->setFocus();
  const std::string next = p.getLayerMngr()->getNextCaption();
  QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  settleEvents();
  ASSERT_EQ(p.getLayerCount(), layers + 2);
  const CLayerData* copy = p.getActiveLayerData();
  EXPECT_NE(copy, sky);
  EXPECT_EQ(copy->title, next);
  EXPECT_EQ(copy->GetMode(), LM_SCR);
}

// The view zoom keys hold Ctrl and Alt: the keypad's plus and minus zoom about the centre.
TEST_F(Routing, CtrlAltKeypadPlusAndMinusZoomTheView) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  const double start = w->View().GetZoomLevel();
  QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
  const double in = w->View().GetZoomLevel();
  EXPECT_GT(in, start);
  QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
  QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
  EXPECT_LT(w->View().GetZoomLevel(), start);
}

// The wheel over the navigator's picture zooms the document: backward in, forward out.
TEST_F(Routing, TheWheelOverTheNavigatorZoomsTheView) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TToolForm& t = tools();
  ASSERT_TRUE(t.HasDocPanels());
  t.View(dvNavigator)->SetDisplay(true);
  QWidget* preview = t.DocPanels().preview.get();
  ASSERT_TRUE(preview->isVisible());
  auto wheel = [&](int delta) {
    const QPointF at(preview->width() / 2, preview->height() / 2);
    QWheelEvent e(at, preview->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview, &e);
  };
  const double start = w->View().GetZoomLevel();
  wheel(-120);
  EXPECT_GT(w->View().GetZoomLevel(), start);
  wheel(120);
  wheel(120);
  EXPECT_LT(w->View().GetZoomLevel(), start);
}

// Tab hides the palettes and Tab brings back those that were up: one the painter had
// closed stays closed.
TEST_F(Routing, TabTwiceBringsBackOnlyThePalettesThatWereUp) {
  TDrawWindow* w = window();
  ASSERT_NE(w, nullptr);
  TDockFloatManager& m = tools().PalMngr();
  std::vector<QWidget*> up;
  for (int i = 0; i < m.Count(); ++i)
    if (m.GetForm(i)->isVisible()) up.push_back(m.GetForm(i));
  ASSERT_GE(up.size(), 3u);
  QWidget* closed = up.back();
  closed->hide();
  up.pop_back();
  QTest::keyClick(w, Qt::Key_Tab);
  for (QWidget* f : up) EXPECT_FALSE(f->isVisible());
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Tab);
  for (QWidget* f : up) EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(closed->isVisible());
}

}  // namespace zvt_app_ShortCut_test
