// One language on screen: English by default, the Chinese texts with a Chinese locale,
// the engine's new layer names following, names already given staying as they are.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <set>

#include "profile/AppProfile.h"
#include "app/Language.h"
#include "app/MainForm.h"
#include "docwindow/DrawWindow.h"
#include "app/dialogs/SaveOptionDialogs.h"
#include "profile/SettingsStore.h"
#include "document/Paper.h"
#include "events/evntCodes.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"
#include "platform/Notice.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/MessageBox.h"
#include "platform/Texts.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_Language_test {

using namespace zv;

namespace {
QApplication& app() {
  static int argc = 1;
  static char name[] = "Language_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

struct Shown {
  std::string layer, set, question, warning, event, mask, ruler;
};
Shown shownIn(const QLocale& locale) {
  InstallLanguage(locale, {QStringLiteral(ZV_TEXTS_DIR)});
  Shown s;
  TPaper p(nullptr, 64, 64);
  EXPECT_EQ(p.eventEditCreate("/tmp/l.zv", p.FlowImage(), 64, 48, 64, 48, 72, 0, 0), ST_OK);
  EXPECT_TRUE(p.eventLayerAddFast(p.FlowImage(), LM_STD, true));
  s.layer = p.getLayerData(p.ActiveLayer())->title;
  {
    CQuietNotice quiet;
    setNotice(&quiet);
    p.err_memHandler();
    setNotice(nullptr);
    s.warning = quiet.last();
  }
  s.event = GetStatCodeName(ecEvent_Begin);
  s.mask = CMaskMngr(16).getMask(0)->Caption();
  s.set = p.getLayersetDefaultCaption();
  const std::u16string ruler = getRulerTypeName(typeRulerRadiation);
  s.ruler = QString::fromStdU16String(ruler).toStdString();
  CAppProfile profile;
  TPresetFiles files(profile);
  files.PenMtdMngr().makeDefault();
  files.PenMtdMngr().setModified(true);
  files.ask = [&](const std::string& q) {
    s.question = q;
    return int32_t(mrNo);
  };
  files.SavePreset(ofPenMethodsW, false, true);
  return s;
}
}  // namespace

TEST(Language, EnglishByDefaultChineseByLocale) {
  app();
  struct {
    QLocale locale;
    const char *layer, *set, *question, *warning, *event, *mask, *ruler;
  } const rows[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "Layer ", "Layer Set 1", "Save the changed brush set?",
       "Not enough memory to do this", "Start recording", "Selection 1", "Radiant lines"},
      {QLocale(QLocale::Chinese, QLocale::China), "图层", "图层组1", "要保存已更改的画笔集吗?", "内存不足，无法执行",
       "开始录制", "选区1", "放射线"},
      {QLocale(QLocale::German, QLocale::Germany), "Layer ", "Layer Set 1", "Save the changed brush set?",
       "Not enough memory to do this", "Start recording", "Selection 1", "Radiant lines"},
  };
  for (const auto& r : rows) {
    const Shown s = shownIn(r.locale);
    EXPECT_EQ(s.layer.rfind(r.layer, 0), 0u) << s.layer;
    EXPECT_EQ(s.set, r.set);
    EXPECT_EQ(s.question, r.question);
    // the engine's own texts follow the same choice
    EXPECT_EQ(s.warning, r.warning);
    EXPECT_EQ(s.event, r.event);
    EXPECT_EQ(s.mask, r.mask);
    EXPECT_EQ(s.ruler, r.ruler);
  }
  InstallLanguage(QLocale(QLocale::English));
}

// ---- what a painter reads on screen ----------------------------------------------------

namespace {

// The texts widgets show: captions, labels, buttons, list and menu entries, tips. Text a
// painter typed or a file named (edit fields, layer names in the custom lists) is not
// among them.
void addShown(std::set<QString>& out, QWidget* w) {
  auto add = [&out](QString s) {
    // The key text of a menu entry follows its tab.
    if (const int tab = s.indexOf(QLatin1Char('\t')); tab >= 0) s.truncate(tab);
    if (!s.trimmed().isEmpty()) out.insert(s);
  };
  if (w->isWindow()) add(w->windowTitle());
  add(w->toolTip());
  if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
  if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
    for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
  if (auto* b = qobject_cast<QTabBar*>(w))
    for (int i = 0; i < b->count(); ++i) add(b->tabText(i));
  if (auto* l = qobject_cast<QListWidget*>(w))
    for (int i = 0; i < l->count(); ++i) add(l->item(i)->text());
  if (auto* t = qobject_cast<QTreeWidget*>(w))
    for (QTreeWidgetItemIterator it(t); *it; ++it) add((*it)->text(0));
  if (auto* t = qobject_cast<QTableWidget*>(w)) {
    for (int c = 0; c < t->columnCount(); ++c)
      if (t->horizontalHeaderItem(c)) add(t->horizontalHeaderItem(c)->text());
    // The first column names the commands; the second holds key names.
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->item(r, 0)) add(t->item(r, 0)->text());
  }
  if (auto* m = qobject_cast<QMenu*>(w)) add(m->title());
  for (QAction* a : w->actions()) {
    add(a->text());
    add(a->statusTip());
  }
}

std::set<QString> shownOnScreen() {
  std::set<QString> out;
  for (QWidget* w : QApplication::allWidgets()) addShown(out, w);
  return out;
}

// The Latin words of a text that a Chinese screen would not show: units, file kinds,
// colour models and key names stay as they are written everywhere.
QStringList englishWords(QString s) {
  static const QSet<QString> kept = {"px", "pt", "mm", "cm", "in", "dpi", "err", "Zelvane", "Ctrl", "Shift", "Alt",
                                     "Cos", "Johab", "bit", "zsl", "zvi", "psd", "png", "jpg", "jpeg", "bmp", "gif"};
  s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));  // rich-text tags
  s.remove(QRegularExpression(QStringLiteral("%\\d")));
  QStringList out;
  for (const auto& m : QRegularExpression(QStringLiteral("[A-Za-z]+")).globalMatch(s)) {
    const QString word = m.captured();
    if (word.size() == 1 || word == word.toUpper() || kept.contains(word)) continue;
    out << word;
  }
  return out;
}

bool hasChinese(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// A main window as the program opens it, with the texts of every dialog its commands
// open collected and the dialog closed again.
struct SScreens {
  std::set<QString> texts;
  std::vector<int32_t> opened;
};

SScreens walkTheProgram(const QLocale& locale) {
  InstallLanguage(locale, {QStringLiteral(ZV_TEXTS_DIR)});
  SScreens s;
  CMemorySettingsStore store;
  CAppProfile profile;
  SProfileEnvironment env;
  env.appPath = "/nonexistent-zelvane-folder";
  env.tmpPath = "/tmp/";
  LoadAppProfile(profile, store, env);
  profile.ToolBarView = true;
  // Each modal dialog, message box or question is read and then answered Cancel.
  QTimer closer;
  bool seen = false;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    addShown(s.texts, m);
    for (QWidget* c : m->findChildren<QWidget*>()) addShown(s.texts, c);
    seen = true;
    if (auto* d = qobject_cast<QDialog*>(m))
      d->reject();
    else
      m->close();
  });
  closer.start(10);
  {
    auto form = std::make_unique<TMainForm>(profile, &store);
    form->warn = form->error = form->inform = [](const std::string&) {};
    form->confirm = [](const std::string&, uint16_t) { return int32_t(mrNo); };
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    // A document of its own, for the layer, selection and filter commands.
    form->newPaperWindow(200, 150, 72, false, true, "walk");
    QTest::qWait(20);
    QMdiSubWindow* paper = form->mdiArea()->activeSubWindow();
    form->updateActions();
    s.texts.merge(shownOnScreen());
    // The dialogs of the main window: new document, layer and selection properties,
    // sizes, settings, the filters, export settings and the about box.
    std::vector<int32_t> commands = {16, 80, 109, 61, 64, 66, 67, 59, 60, 101, 102, 1616, 290};
    for (int32_t c = 161; c <= 202; ++c) commands.push_back(c);
    // The selection's dialogs last: they leave the selection mask to edit.
    for (int32_t c : {131, 134, 135, 144}) commands.push_back(c);
    for (int32_t c : commands) {
      // A closed dialog may leave no document window active.
      form->mdiArea()->setActiveSubWindow(paper);
      form->updateActions();
      QAction* a = form->action(c);
      if (!a || !a->isEnabled()) continue;
      seen = false;
      a->trigger();
      QTest::qWait(20);
      if (seen) s.opened.push_back(c);
    }
    bool transparent = false;
    ExecPngOptionDialog(transparent, profile);
    TJpegSaveOption jpeg;
    ExecJpegOptionDialog(jpeg, profile);
    s.texts.merge(shownOnScreen());
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
  }
  QApplication::processEvents();
  InstallLanguage(QLocale(QLocale::English));
  return s;
}

}  // namespace

// Under Chinese every text on screen is Chinese (but for units, file kinds and the
// like); under English none is. A text added without its Chinese form shows here in
// English beside the Chinese ones.
TEST(Language, OneLanguageOnEveryScreen) {
  app();
  const SScreens zh = walkTheProgram(QLocale(QLocale::Chinese, QLocale::China));
  // The walk reached the dialogs it is meant to read.
  std::string opened;
  for (int32_t c : zh.opened) opened += std::to_string(c) + " ";
  for (int32_t c : {16, 80, 109, 61, 64, 59, 131, 164, 175, 290})
    EXPECT_NE(std::find(zh.opened.begin(), zh.opened.end(), c), zh.opened.end()) << c << " among " << opened;
  EXPECT_GT(zh.texts.size(), 400u);
  QStringList english;
  for (const QString& t : zh.texts)
    if (!englishWords(t).isEmpty()) english << t;
  EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral("\n")).toStdString();

  const SScreens en = walkTheProgram(QLocale(QLocale::English, QLocale::UnitedStates));
  QStringList chinese;
  for (const QString& t : en.texts)
    if (hasChinese(t)) chinese << t;
  EXPECT_TRUE(chinese.isEmpty()) << chinese.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(en.texts.count(QStringLiteral("&File")));
}

// Started as the program is under LANG=zh_CN.UTF-8: the locale of the environment picks
// the Chinese catalogue for the menus, Qt's own catalogue for Qt's dialogs and buttons,
// and the engine's texts follow.
TEST(Language, TheEnvironmentsLocalePicksTheCatalogues) {
  if (QCoreApplication::instance())
    GTEST_SKIP() << "the environment's locale is read once, at start: run this case alone";
  for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(v);
  setenv("LANG", "zh_CN.UTF-8", 1);
  app();
  ASSERT_TRUE(InstallLanguage(QLocale(), {QStringLiteral(ZV_TEXTS_DIR)}));
  EXPECT_EQ(shownTextLanguage(), "zh_CN");
  {
    CMemorySettingsStore store;
    CAppProfile profile;
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    TMainForm form(profile, &store);
    QStringList menus;
    for (QAction* a : form.menuBar()->actions()) menus << a->text();
    for (const char* title : {"文件(&F)", "编辑(&E)", "图层(&L)", "选择(&S)"})
      EXPECT_TRUE(menus.contains(QString::fromUtf8(title)))
          << title << " among " << menus.join(' ').toStdString();
  }
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
  // A text only Qt's own catalogue holds.
  QColorDialog colours;
  EXPECT_EQ(colours.windowTitle(), QString::fromUtf8("选择颜色"));
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), std::string("开始录制"));
  InstallLanguage(QLocale(QLocale::English));
  EXPECT_EQ(QColorDialog().windowTitle(), QStringLiteral("Select Color"));
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), std::string("Start recording"));
}

// A language the program was built without: its catalogue, compiled by lrelease from a
// source made here, dropped into a folder is all it takes, for the desktop's texts and
// the engine's alike; what it does not hold stays English, and Qt's own texts stay
// English where Qt ships no catalogue of that language.
TEST(Language, ACatalogueInAFolderAddsALanguage) {
  app();
  if (!*ZV_LRELEASE) GTEST_SKIP() << "no lrelease in this build";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile ts(dir.filePath(QStringLiteral("zelvane_eo.ts")));
  ASSERT_TRUE(ts.open(QIODevice::WriteOnly));
  ts.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="eo" sourcelanguage="en">
<context>
    <name>Zelvane</name>
    <message><source>&amp;File</source><translation>&amp;Dosiero</translation></message>
    <message><source>Layer </source><translation>Tavolo </translation></message>
    <message><source>Start recording</source><translation>Komenci registri</translation></message>
</context>
</TS>
)");
  ts.close();
  ASSERT_EQ(QProcess::execute(QStringLiteral(ZV_LRELEASE),
                              {QStringLiteral("-silent"), ts.fileName(), QStringLiteral("-qm"),
                               dir.filePath(QStringLiteral("zelvane_eo.qm"))}),
            0);
  ASSERT_TRUE(InstallLanguage(QLocale(QLocale::Esperanto), {dir.path()}));
  EXPECT_EQ(shownTextLanguage(), "eo");
  EXPECT_EQ(QCoreApplication::translate("MainForm", "&File"), QStringLiteral("&Dosiero"));
  EXPECT_EQ(QCoreApplication::translate("MainForm", "&Edit"), QStringLiteral("&Edit"));
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), std::string("Komenci registri"));
  EXPECT_EQ(layerNameWords().layer, "Tavolo ");
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
  // A locale with no catalogue anywhere: English again.
  EXPECT_FALSE(InstallLanguage(QLocale(QLocale::German, QLocale::Germany),
                               {dir.path(), QStringLiteral(ZV_TEXTS_DIR)}));
  EXPECT_EQ(QCoreApplication::translate("MainForm", "&File"), QStringLiteral("&File"));
  EXPECT_EQ(shownTextLanguage(), "");
}

}  // namespace zvt_app_Language_test
