// The font window: its ranges, the face it starts with, what it sends to the editor and
// what it only shows, and its look against a reviewed picture.
// To make a new reference picture on purpose: ZV_UPDATE_REFERENCE=1 ./FontWindow2_test
#include "dialogs/text/FontWindow2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <QImage>
#include <QToolButton>
#include <cstdlib>

#include "../../ui/QtTestApp.h"
#include "profile/AppProfile.h"
#include "app/FontWindowSettings.h"
#include "ReferencePicture.h"

namespace zvt_dialogs_text_FontWindow2_test {

using namespace zv;

namespace {

// The profile is static and shared by every window, so each test resets it here; otherwise a face
// or size kept by an earlier test would show up in the next one.
struct FontWindowTest : zvtest::QtFixture {
  FontWindowTest() {
    TFontWindow2::profile() = SFontWinProfile{};
    TFontWindow2::profile().face = "DejaVu Sans";
    TFontWindow2::profile().pointSize = 20;
  }
};

}  // namespace

TEST_F(FontWindowTest, NumberRangesAndStartingFace) {
  TFontWindow2 w;
  struct {
    TNumMngr& m;
    float lo, hi;
  } ranges[] = {{w.numMngrSize(), 1, 999}, {w.numMngrKerning(), -100, 100}, {w.numMngrLeading(), -200, 500}};
  // Each bound is overshot by 1000, so the size is set to -999 and then 1999 and must read back as
  // 1 and 999.
  for (auto& r : ranges) {
    r.m.SetValue(r.lo - 1000);
    EXPECT_EQ(r.m.Value(), r.lo);
    r.m.SetValue(r.hi + 1000);
    EXPECT_EQ(r.m.Value(), r.hi);
  }
  EXPECT_EQ(w.faceName(), "DejaVu Sans");
  EXPECT_EQ(w.faceList()->currentText(), "DejaVu Sans");

  TFontWindow2::profile().face = "No Such Face Anywhere";
  TFontWindow2 missing;
  EXPECT_EQ(missing.faceName(), fallbackFaceName()) << "a face that is not installed falls back";
}

TEST_F(FontWindowTest, VerticalWritingListsOnlyFacesWithVerticalForms) {
  TFontWindow2 w;
  // Counted while vertical writing is still off, as the full list that the vertical one must be
  // shorter than.
  const int all = w.faceList()->count();
  ASSERT_GT(all, 0);
  const std::vector<std::string> vert = ListFaceNames(true);
  w.button(TFontWindow2::btnVert)->setChecked(true);
  // setChecked() does not emit clicked(), so the list is refilled by hand instead of relying on
  // the button.
  w.fillFaceList();
  EXPECT_EQ(w.faceList()->count(), int(vert.size()));
  EXPECT_LT(w.faceList()->count(), all);
  EXPECT_EQ(w.faceList()->findText("DejaVu Sans"), -1);
}

TEST_F(FontWindowTest, ChangesGoToTheEditorShowingOnlySetsTheTypingStyle) {
  TFontWindow2 w;
  // Without an editor the size is still kept; spacing and leading are not.
  w.numMngrSize().SetValue(33);
  w.numMngrKerning().SetValue(12);
  EXPECT_EQ(w.pointNum(), 33);
  EXPECT_EQ(w.spacing(), 0);

  TFontTextEditor ed({10, 50}, sBox{}, nullptr, false);
  w.setTextTarget(&ed);
  w.initParam();
  EXPECT_EQ(ed.faceName(), "DejaVu Sans");
  EXPECT_EQ(ed.fontSize(), 33);
  for (char16_t c : std::u16string(u"ab")) {
    // keyDown takes a key code and keyPress the character: 'a' is 97, so the key is 65, the code
    // of 'A'. This holds for lower-case ASCII letters only.
    ed.keyDown(uint16_t(c - 32), 0);
    ed.keyPress(c);
  }
  // With the text selected, the bold click restyles the characters already typed rather than just
  // the style for the next one.
  ed.selectAll();
  w.button(TFontWindow2::btnBold)->click();
  EXPECT_TRUE(ed.textList().get(0)->FFontData->FFont->Style & fsBold);
  // Taken after the bold click, so both later comparisons count only what follows it.
  const int32_t steps = ed.getUndoCount();

  SFontWinInfo info;
  info.faceName = "DejaVu Serif";
  info.pointNum = 77;
  info.kerning = 5;
  info.leading = 9;
  info.bold = false;
  info.align = taRight;
  w.setFonwWinInfo(info);
  EXPECT_EQ(ed.getUndoCount(), steps) << "showing a style records nothing";
  EXPECT_EQ(ed.textList().get(0)->FFontData->FFont->Size, 33);
  EXPECT_EQ(ed.fontSize(), 77) << "the typing style follows what is shown";
  EXPECT_EQ(ed.faceName(), "DejaVu Serif");
  EXPECT_TRUE(w.button(TFontWindow2::btnAlignRight)->isChecked());

  // The text is still selected, so a change made in the window rewrites its characters from 33 to
  // 40 as one undo step, unlike the 77 that was only shown.
  w.numMngrSize().SetValue(40);
  EXPECT_EQ(ed.textList().get(1)->FFontData->FFont->Size, 40);
  EXPECT_EQ(ed.getUndoCount(), steps + 1);
}

TEST_F(FontWindowTest, ADoubleClickTogglesOnceAndTheWindowsFocusEndsTheComposition) {
  TFontWindow2 w;
  TFontTextEditor ed({10, 50}, sBox{}, nullptr, false);
  int imeEnds = 0;
  std::vector<bool> verts;
  w.setTextTarget(&ed, {}, {}, [&] { ++imeEnds; }, [&](bool v) { verts.push_back(v); });
  w.initParam();
  // The window must start inactive, or activating it further down would change nothing and the
  // focus would end no composition.
  w.setAttribute(Qt::WA_ShowWithoutActivating, true);
  w.show();
  // A double click as the platform delivers it: press, release, press, double click,
  // release. It sets the state once and sends it again, as the first click did.
  auto dblClick = [](QWidget* b) {
    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      // buttons() tells what is held after the event, so a release carries NoButton while a press
      // still carries the left one.
      QMouseEvent e(t, at, b->mapToGlobal(at), Qt::LeftButton,
                    t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(b, &e);
    }
  };
  const int ends0 = imeEnds;
  for (int i : {TFontWindow2::btnBold, TFontWindow2::btnItalic, TFontWindow2::btnVert}) {
    dblClick(w.button(i));
    // Two plain toggles would end unchecked again, so a checked button shows that the second press
    // did not undo the first.
    EXPECT_TRUE(w.button(i)->isChecked()) << i;
    EXPECT_FALSE(w.button(i)->isDown()) << i;
  }
  EXPECT_TRUE(ed.isBold());
  EXPECT_TRUE(ed.isItalic());
  EXPECT_TRUE(ed.textList().FVert);
  // Vertical writing ends the composition on each of its two clicks and reports the
  // direction each time.
  EXPECT_EQ(imeEnds - ends0, 2);
  EXPECT_EQ(verts, (std::vector<bool>{true, true}));
  // Taking the focus ends a running composition.
  const int ends1 = imeEnds;
  EXPECT_FALSE(w.isActiveWindow());
  w.activateWindow();
  // Activation arrives through the event loop, so the count is read only after waiting for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_GT(imeEnds, ends1);
}

TEST_F(FontWindowTest, SettingsComeFromAndGoBackToTheProgramsProfile) {
  CAppProfile app;
  app.fontFace = "DejaVu Serif";
  app.fontPoint = 31;
  app.fontSpacing = 4;
  app.fontLeading = -6;
  app.fontCharset = 1;
  app.fontBold = true;
  // This must come before the window is built, since the window takes its starting values from its
  // own profile.
  FontWindowSettingsFromProfile(app);
  {
    // The scope destroys the window before the settings are read back, so whatever it stores on
    // closing is in the profile by then.
    TFontWindow2 w;
    EXPECT_EQ(w.faceName(), "DejaVu Serif");
    EXPECT_EQ(w.pointNum(), 31);
    EXPECT_EQ(w.spacing(), 4);
    EXPECT_EQ(w.leadingValue(), -6);
    EXPECT_TRUE(w.button(TFontWindow2::btnBold)->isChecked());
    EXPECT_FALSE(w.button(TFontWindow2::btnItalic)->isChecked());
    w.numMngrSize().SetValue(45);
    w.button(TFontWindow2::btnItalic)->click();
    w.move(40, 50);
    w.close();
  }
  CAppProfile back;
  FontWindowSettingsToProfile(back);
  EXPECT_EQ(back.fontFace, "DejaVu Serif");
  EXPECT_EQ(back.fontPoint, 45);
  EXPECT_EQ(back.fontSpacing, 4);
  EXPECT_EQ(back.fontLeading, -6);
  EXPECT_TRUE(back.fontBold);
  EXPECT_TRUE(back.fontItalic);
  EXPECT_EQ(back.fontDlgPos.x, 40);
  EXPECT_EQ(back.fontDlgPos.y, 50);
}

TEST_F(FontWindowTest, LooksAsReviewed) {
  TFontWindow2 w;
  w.setColor(sBGRA{0x30, 0x60, 0xC0, 255});
  w.show();
  // RGB32 drops the alpha and fixes the pixel layout, so the comparison sees colours alone.
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../dialogs/text/reference/font_window.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("font_window"), 40);
}

}  // namespace zvt_dialogs_text_FontWindow2_test
