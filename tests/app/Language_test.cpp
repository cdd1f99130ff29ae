// One language on screen: English by default, the Chinese texts with a Chinese locale,
// the engine's new layer names following, names already given staying as they are.
#include <gtest/gtest.h>

#include <QApplication>

#include "profile/AppProfile.h"
#include "app/Language.h"
#include "document/Paper.h"
#include "events/evntCodes.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"
#include "platform/Notice.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/MessageBox.h"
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
  InstallLanguage(locale);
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

}  // namespace zvt_app_Language_test
