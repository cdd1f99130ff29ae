// The document and setting dialogs: length units and limits, the new-document size
// list and its preset matching, canvas and image size arithmetic, the layer dialogs,
// the JPEG and PNG options (with a third-party reader of the quality), preferences,
// the small dialogs, and reviewed pictures of the main forms. New reference pictures
// on purpose: ZV_UPDATE_REFERENCE=1 ./DocumentDialogs_test
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ReferencePicture.h"
#include "../ui/QtTestApp.h"
#include "docwindow/tools/Clipboard.h"
#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"
#include "app/dialogs/LayerDialogs.h"
#include "panels/colour/ToneListView.h"
#include "app/dialogs/LengthUnits.h"
#include "app/dialogs/NewDocumentDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SaveOptionDialogs.h"
#include "app/dialogs/SizeDialogs.h"
#include "app/dialogs/SmallDialogs.h"
#include "brush/modedef2.h"
#include "files/ImageFiles.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "platform/FileDialog.h"

namespace zvt_app_DocumentDialogs_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Answers the launchers' dialogs for the user; restores the real runner afterwards.
struct Answer {
  // This member initialiser runs before the constructor body, so it takes the runner that was
  // installed until now. Nested Answers stack for the same reason: the inner one saves the outer
  // one's lambda and puts it back when it is destroyed.
  std::function<int(QDialog&)> saved = RunModalDialog;
  int calls = 0;
  explicit Answer(std::function<int(QDialog&)> f) {
    // The lambda holds this for the call count, so an Answer must stay alive and in place for as
    // long as its runner is installed. Declared as a local, it is destroyed at the end of the
    // block.
    RunModalDialog = [this, f](QDialog& d) {
      ++calls;
      return f(d);
    };
  }
  ~Answer() { RunModalDialog = saved; }
};
int pressOK(QDialog& d) {
  // The cast is unchecked, so the dialog has to derive from TDialogBaseForm. click() runs the OK
  // handler before it returns, which means result() already holds what the handler decided.
  static_cast<TDialogBaseForm&>(d).ButtonOK->click();
  return d.result();
}

// Loads from an empty in-memory store, so each setting takes its default and the tests neither
// read nor write a user's stored settings.
CAppProfile defaultProfile() {
  CMemorySettingsStore s;
  SProfileEnvironment e;
  e.appPath = "/opt/zelvane";
  e.tmpPath = "/tmp/";
  CAppProfile p;
  LoadAppProfile(p, s, e);
  return p;
}

struct Dialogs : zvtest::QtFixture {
  CAppProfile profile = defaultProfile();
  // TFormNew takes its first size from a picture on the clipboard, so one left by an earlier test
  // would change the row it opens on.
  Dialogs() { QApplication::clipboard()->clear(); }
};

// ZV_CORPUS_DIR must be a string literal, because it is joined to the relative path at compile
// time.
QString ref(const char* name) { return QStringLiteral(ZV_CORPUS_DIR "/../app/reference/") + name; }

// Shown first: some controls draw only while visible.
void matches(QWidget& w, const char* file, int tolerance = 120) {
  w.show();
  QApplication::processEvents();
  // chopped(4) cuts the ".png" from the file name to get the picture's label, so file has to end
  // in a dot and three letters.
  zvtest::matchesReferencePicture(&w, ref(file), QString::fromLatin1(file).chopped(4), tolerance);
}

}  // namespace

// ---- length units -------------------------------------------------------------------------

TEST(LengthUnits, ConversionsMatchTheFormulas) {
  struct Row {
    TUnitType from, to;
    float v, r, want;
  };
  // 720 pixels at 72 per inch are 10 inches, 25.4 cm or 254 mm, and 210 mm at 150 are 210 / 25.4 *
  // 150 = 1240.157 pixels. Two rows pass resolution 0: between two physical units, or from pixels
  // to pixels, it must not enter the sum.
  const Row rows[] = {
      {utpixel, utinch, 720, 72, 10},      {utpixel, utcm, 720, 72, 25.4f}, {utpixel, utmm, 720, 72, 254},
      {utmm, utpixel, 210, 150, 1240.157f}, {utcm, utmm, 2.5f, 1, 25},        {utcm, utmm, 2.5f, 600, 25},
      {utmm, utcm, 25, 72, 2.5f},           {utinch, utmm, 1, 0, 25.4f},     {utpixel, utpixel, 7, 0, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + "->" + std::to_string(r.to) + " " + std::to_string(r.v));
    EXPECT_NEAR(ConvertUnitValue(r.from, r.to, r.v, r.r), r.want, 1e-3);
  }
  // Whole pixels come from rounding to the nearest, not from cutting off: 1240.157 goes down to
  // 1240, while the next case goes up.
  EXPECT_EQ(ToWholePixels(ConvertUnitValue(utmm, utpixel, 210, 150)), 1240);
  EXPECT_EQ(ToWholePixels(ConvertUnitValue(utmm, utpixel, 100, 150)), 591);  // 590.55
}

TEST(LengthUnits, SizeAndResolutionLimits) {
  float lo, hi;
  GetUnitSizeRange(utinch, 72, lo, hi);
  // The limits are 8 and 10000 pixels turned into the unit: 8 / 72 = 0.1111 inch and 10000 / 72 =
  // 138.89 inches.
  EXPECT_NEAR(lo, 0.1111f, 1e-4);
  EXPECT_NEAR(hi, 138.89f, 1e-2);
  struct Row {
    bool physical;
    float L, lo, hi;
  };
  // The resolution runs from 72 to 600, narrowed so that a physical length still gives 8 to 10000
  // pixels. A length of 0.05 needs at least 8 / 0.05 = 160, and 50 allows at most 10000 / 50 =
  // 200. At 10 the pixel limits would be 0.8 and 1000, so the plain range holds. When the length
  // is not physical it plays no part.
  for (const Row& r : {Row{true, 10, 72, 600}, Row{true, 0.05f, 160, 600}, Row{true, 50, 72, 200},
                       Row{false, 0.05f, 72, 600}}) {
    GetResolutionRange(r.physical, r.L, lo, hi);
    EXPECT_NEAR(lo, r.lo, 1e-3) << r.L;
    EXPECT_NEAR(hi, r.hi, 1e-3) << r.L;
  }
  // Halves move away from zero on both sides, so a negative position rounds as the mirror image of
  // the positive one.
  EXPECT_EQ(RoundHalfAway(-3.5f), -4);
  EXPECT_EQ(RoundHalfAway(3.5f), 4);
  EXPECT_EQ(unitFromByte(0x83), utmm);  // only the low seven bits count
  // A number that names no unit falls back to pixels.
  EXPECT_EQ(unitFromByte(9), utpixel);
}

// ---- new document -------------------------------------------------------------------------

TEST(NewDocument, RowsAndTypesMapBothWays) {
  EXPECT_EQ(DocumentSizeRowOfType(dstCustom), 0);
  EXPECT_EQ(DocumentSizeRowOfType(dstUser1), 2);
  EXPECT_EQ(DocumentSizeRowOfType(dstQVGA), 8);
  EXPECT_EQ(DocumentSizeRowOfType(dstA4), 20);
  EXPECT_EQ(DocumentSizeRowOfType(dst11x14), kDocumentSizeRows - 1);
  int separators = 0;
  // The bool adds 1 for a separator, so the sum is their count. Together with the ten rows listed
  // below, this shows that no other row is a separator.
  for (int row = 0; row < kDocumentSizeRows; ++row) separators += IsDocumentSizeSeparator(row);
  EXPECT_EQ(separators, 10);
  for (int row : {1, 7, 17, 21, 25, 29, 33, 37, 41, 45}) {
    EXPECT_TRUE(IsDocumentSizeSeparator(row)) << row;
    // A separator reports the type of the row above it, so turning a row into a type is not one to
    // one.
    EXPECT_EQ(DocumentSizeTypeOfRow(row), DocumentSizeTypeOfRow(row - 1)) << row;
  }
  // From type to row and back must give the same type, even though separators share a type with
  // their neighbour.
  for (int t = 0; t < dstCount; ++t) EXPECT_EQ(DocumentSizeTypeOfRow(DocumentSizeRowOfType(TDocumentSizeType(t))), t);
  // One row past the end gives -1, not the last type.
  EXPECT_EQ(DocumentSizeTypeOfRow(kDocumentSizeRows), -1);
  EXPECT_STREQ(DocumentSizePreset(dstA4).name, "A4");
}

TEST_F(Dialogs, NewDocumentPresetsAndOrientation) {
  // Fixes the paper presets at 150 dpi so that the pixel numbers below can be worked out by hand.
  for (auto& info : profile.FPresetPaperSizeInfo) info.dpi = 150;
  TFormNew f(profile);
  EXPECT_EQ(f.SelectedRow(), 2);  // no stored row: user slot 1
  // The painter's own slots say what they are: "1" alone read as a size of 1.
  EXPECT_EQ(f.CmbType->currentText(), QStringLiteral("User 1"));
  f.SelectRow(20);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 297);
  EXPECT_FLOAT_EQ(f.NumHeight.value(), 210);
  EXPECT_EQ(f.CmbWidth->currentIndex(), utmm);
  EXPECT_TRUE(f.RadHorizontal->isChecked());
  EXPECT_TRUE(f.RadVertical->isEnabled());
  EXPECT_FLOAT_EQ(f.NumResolution.value(), 150);
  // Turning the paper swaps the two sides; the row stays A4.
  f.RadVertical->setChecked(true);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 210);
  EXPECT_FLOAT_EQ(f.NumHeight.value(), 297);
  // FPresetSettings starts at dstQVGA, so the type is shifted by that much to get the index. The
  // stored orientation is 0 for upright, and the row's size text follows it.
  EXPECT_EQ(f.FPresetSettings[dstA4 - dstQVGA].orientation, 0);
  EXPECT_EQ(f.RowSizeText(20), QString::fromUtf8("210 \u00D7 297 mm"));
  // In pixels at a new resolution the paper is no longer A4.
  f.RadHorizontal->setChecked(true);
  f.CmbWidth->setCurrentIndex(utpixel);
  EXPECT_EQ(f.SelectedRow(), 20);
  // 297 mm at 150 dpi are 1753.94 pixels; the field keeps the fraction, so the test rounds before
  // comparing.
  EXPECT_FLOAT_EQ(std::round(f.NumWidth.value()), 1754);
  // With pixels as the unit, a new resolution leaves the pixel count alone and shrinks the paper:
  // 1754 pixels at 300 dpi are about 148.5 mm. The row falls back to custom, where the orientation
  // buttons are off.
  f.NumResolution.num.SetValue(300);
  EXPECT_EQ(f.SelectedRow(), 0);
  EXPECT_FALSE(f.RadVertical->isEnabled());
}

TEST_F(Dialogs, NewDocumentTypedSizesFindTheirPreset) {
  TFormNew f(profile);
  f.SelectRow(0);
  // Starts from a square so that the later 640 by 480 is reached by real changes, one side at a
  // time, as a user would type it.
  f.NumWidth.num.SetValue(100);
  f.NumHeight.num.SetValue(100);
  f.NumWidth.num.SetValue(640);
  f.NumHeight.num.SetValue(480);
  EXPECT_EQ(f.SelectedRow(), DocumentSizeRowOfType(dstVGA));
  EXPECT_TRUE(f.RadHorizontal->isChecked());
  // The match is made again after a single side changes: 480 by 480 fits no preset, so the row
  // goes to custom until the height follows.
  f.NumWidth.num.SetValue(480);
  EXPECT_EQ(f.SelectedRow(), 0);
  f.NumHeight.num.SetValue(640);
  EXPECT_EQ(f.SelectedRow(), DocumentSizeRowOfType(dstVGA));
  // 480 by 640 is the same preset on its side, so the match also sets the orientation.
  EXPECT_TRUE(f.RadVertical->isChecked());
  // A user slot keeps what is typed and is never swapped for a preset.
  f.SelectRow(3);
  f.NumWidth.num.SetValue(640);
  f.NumHeight.num.SetValue(480);
  EXPECT_EQ(f.SelectedRow(), 3);
  // Row 3 is the second user slot, hence index 1; what is typed is written to the slot at once,
  // before OK.
  EXPECT_FLOAT_EQ(f.FUserSettings[1].w, 640);
  EXPECT_FLOAT_EQ(f.FUserSettings[1].h, 480);
  // The kept length survives a trip through another unit exactly.
  f.NumWidth.num.SetValue(777);
  // Both unit boxes move together: setting the width to millimetres changes the height too, and
  // setting the height back to pixels changes the width. The length must come back as 777, not as
  // a value rebuilt from the rounded millimetres on show.
  f.CmbWidth->setCurrentIndex(utmm);
  EXPECT_EQ(f.CmbHeight->currentIndex(), utmm);
  f.CmbHeight->setCurrentIndex(utpixel);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 777);
}

TEST_F(Dialogs, NewDocumentStepsOverSeparators) {
  TFormNew f(profile);
  f.SelectRow(6);
  // Row 7 is a separator, so the selection moves on in the direction it was going: from 6 it lands
  // on 8, and from 8 it lands on 6.
  f.SelectRow(7);
  EXPECT_EQ(f.SelectedRow(), 8);
  f.SelectRow(7);
  EXPECT_EQ(f.SelectedRow(), 6);
}

TEST_F(Dialogs, NewDocumentLauncherAndWhatTheProfileKeeps) {
  TNewDocumentValue v;
  v.Name = "proposed";
  {
    Answer a([](QDialog& d) {
      auto& f = static_cast<TFormNew&>(d);
      f.SelectRow(0);
      f.NumWidth.num.SetValue(300);
      f.NumHeight.num.SetValue(200);
      return int(QDialog::Rejected);
    });
    // The launcher returns false on Cancel, so the caller can leave v unused.
    EXPECT_FALSE(ExecNewDocumentDialog(v, profile));
  }
  // Cancelled, yet the custom size is remembered; the row waits for OK.
  EXPECT_FLOAT_EQ(profile.paperCustomSizeTbl.w, 300);
  EXPECT_EQ(profile.NewDlgActiveIndex, -1);
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormNew&>(d);
    f.SelectRow(0);
    // The order matters: the unit comes first so that 100 and 50 are taken as millimetres. Pixel
    // lengths typed earlier would be converted by the switch instead.
    f.CmbWidth->setCurrentIndex(utmm);
    f.NumResolution.num.SetValue(150);
    f.NumWidth.num.SetValue(100);
    f.NumHeight.num.SetValue(50);
    f.RadTransparent->setChecked(true);
    f.EdtFileName->setText("sketch");
    // 100 mm at 150 dpi are 590.55 pixels, rounded up. The form already gives the whole number
    // that the launcher hands back as v.Width.
    EXPECT_EQ(f.PixelWidth(), 591);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecNewDocumentDialog(v, profile));
  EXPECT_EQ(v.Name, "sketch");
  EXPECT_EQ(v.Width, 591);
  EXPECT_EQ(v.Height, 295);  // 295.28
  EXPECT_EQ(v.DPI, 150);
  EXPECT_TRUE(v.Transparent);
  EXPECT_EQ(profile.NewDlgActiveIndex, 0);
  EXPECT_EQ(profile.paperCustomSizeTbl.unitType, utmm);
  EXPECT_TRUE(profile.paperCustomSizeTbl.transparent);
}

TEST_F(Dialogs, NewDocumentTakesTheClipboardPictureSize) {
  QImage clip(640, 480, QImage::Format_RGB32);
  clip.fill(Qt::red);
  // The form reads the clipboard while it is being built, so the picture has to be there before
  // the constructor runs.
  QApplication::clipboard()->setImage(clip);
  TFormNew f(profile);
  EXPECT_EQ(f.PixelWidth(), 640);
  EXPECT_EQ(f.PixelHeight(), 480);
  EXPECT_EQ(f.SelectedRow(), DocumentSizeRowOfType(dstVGA));
  // A copied area names its own size beside the picture of the whole layer.
  putLayerOnClipboard(clip.convertToFormat(QImage::Format_ARGB32), {}, {7, 9, 480, 640});
  TFormNew g(profile);
  EXPECT_EQ(g.PixelWidth(), 480);
  EXPECT_EQ(g.PixelHeight(), 640);
  // 480 by 640 still finds the VGA row, since the match takes a size either way round.
  EXPECT_EQ(g.SelectedRow(), DocumentSizeRowOfType(dstVGA));
  QApplication::clipboard()->clear();
}

TEST_F(Dialogs, FileNameEditDropsPathCharacters) {
  TFormNew f(profile);
  // Emptied first so that a proposed name cannot mix with the typed text.
  f.EdtFileName->clear();
  // keyClicks sends real key events, so the text is filtered as it would be for a typist. The
  // slash, backslash, colon and star are dropped and the letters close up.
  QTest::keyClicks(f.EdtFileName, "a/b\\c:d*e");
  EXPECT_EQ(f.EdtFileName->text(), QStringLiteral("abcde"));
}

// ---- canvas and image size ----------------------------------------------------------------

TEST_F(Dialogs, CanvasSizeInPercentAndRelative) {
  TFormImageSize f(800, 600, 72);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 100);
  EXPECT_FLOAT_EQ(f.NumHeight.value(), 100);
  // The percentage is of the old side: 150 percent of 800 is 1200 pixels.
  f.NumWidth.num.SetValue(150);
  EXPECT_FLOAT_EQ(f.NumPixelW.value(), 1200);
  // Relative mode shows the change instead of the total: 150 percent becomes 50, and 1200 pixels
  // become 400. The size that results must not move.
  f.ChkRelation->setChecked(true);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 50);
  EXPECT_FLOAT_EQ(f.NumPixelW.value(), 400);
  // The result may not fall below 8 pixels, so a side of 800 can shrink by 792 at most and the
  // relative minimum is negative.
  EXPECT_FLOAT_EQ(f.NumPixelW.num.ValueMin(), 8 - 800);
  // The results are absolute in either mode: 800 + 400 wide, and 600 + 0 high.
  EXPECT_EQ(f.ResultWidth(), 1200);
  EXPECT_EQ(f.ResultHeight(), 600);
}

TEST_F(Dialogs, CanvasSizeLauncherNeedsAChangedSize) {
  SCanvasSizeValue v{800, 600, ispCenterMiddle};
  {
    Answer a([](QDialog& d) {
      // Moves the anchor alone. With the size unchanged, OK counts as nothing to do: the launcher
      // returns false and drops the new anchor.
      static_cast<TFormImageSize&>(d).FPosition->pressAt(3, 3);
      return pressOK(d);
    });
    EXPECT_FALSE(ExecCanvasSizeDialog(v, 72));
    EXPECT_EQ(v.anchor, ispCenterMiddle);
  }
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormImageSize&>(d);
    // The point (81, 81) lies in the bottom right cell of the 84 pixel control.
    f.FPosition->pressAt(81, 81);
    f.NumPixelW.num.SetValue(1000);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecCanvasSizeDialog(v, 72));
  EXPECT_EQ(v.width, 1000);
  EXPECT_EQ(v.height, 600);
  EXPECT_EQ(v.anchor, ispRightBottom);
}

TEST_F(Dialogs, AnchorCellsAndBorder) {
  TSizePositionControl c;
  // The cell edges depend on the control's size, so the points below hold for 84 by 84 only.
  c.resize(84, 84);
  struct Row {
    int x, y, cell;
  };
  // A cell's number is its row times 3 plus its column, and the border gives -1. The column
  // changes between x = 27 and x = 28; (55, 60) is in row 2, column 2, which makes 8.
  for (const Row& r : {Row{1, 1, -1}, Row{83, 40, -1}, Row{3, 3, 0}, Row{40, 40, 4}, Row{81, 81, 8}, Row{27, 3, 0},
                       Row{28, 3, 1}, Row{55, 60, 8}})
    EXPECT_EQ(c.cellAt(r.x, r.y), r.cell) << r.x << "," << r.y;
  // A press on the border is ignored, so the anchor stays at the centre where it began.
  c.pressAt(1, 1);
  EXPECT_EQ(c.FPosition, ispCenterMiddle);
  c.pressAt(3, 81);
  EXPECT_EQ(c.FPosition, ispLeftBottom);
}

TEST_F(Dialogs, ImageSizeKeepsTheAspect) {
  TFormResolution f(800, 600, 72);
  // Each side's limits are tightened so that the other side stays within 8 to 10000 at the 4:3
  // aspect. At the lowest height of 8 the width is 8 * 4 / 3 = 10.667, and at the greatest width
  // of 10000 the height is 7500.
  EXPECT_NEAR(f.NumPixelW.num.ValueMin(), 10.667f, 1e-3);
  EXPECT_FLOAT_EQ(f.NumPixelW.num.ValueMax(), 10000);
  EXPECT_FLOAT_EQ(f.NumPixelH.num.ValueMin(), 8);
  EXPECT_FLOAT_EQ(f.NumPixelH.num.ValueMax(), 7500);
  f.NumPixelW.num.SetValue(400);
  EXPECT_FLOAT_EQ(f.NumPixelH.value(), 300);
  EXPECT_FLOAT_EQ(f.NumWidth.value(), 50);
}

TEST_F(Dialogs, ImageSizeResolutionKeepsPhysicalSides) {
  {
    TFormResolution f(800, 600, 72);
    f.CmbWidth->setCurrentIndex(1);  // inch
    f.CmbHeight->setCurrentIndex(1);
    EXPECT_NEAR(f.NumWidth.value(), 11.111f, 1e-3);
    // With both sides in inches the paper size is held and the pixels follow: 800 / 72 = 11.111
    // inches, which at 144 makes 1600 pixels.
    f.NumResolution.num.SetValue(144);
    EXPECT_NEAR(f.NumWidth.value(), 11.111f, 1e-3);
    EXPECT_FLOAT_EQ(std::round(f.NumPixelW.value()), 1600);
    EXPECT_FLOAT_EQ(std::round(f.NumPixelH.value()), 1200);
  }
  // Width in percent, height in inches: the height keeps its inches, the width follows.
  TFormResolution f(800, 600, 72);
  // Only the height is physical now: 600 / 72 = 8.333 inches, or 1200 pixels at 144. The width
  // then comes from the aspect, 1200 * 4 / 3 = 1600.
  f.CmbHeight->setCurrentIndex(1);
  f.NumResolution.num.SetValue(144);
  EXPECT_EQ(f.ResultHeight(), 1200);
  EXPECT_EQ(f.ResultWidth(), 1600);
  SImageSizeValue v{800, 600, 72};
  // OK with nothing changed is reported as false, so the caller does not resample a picture to its
  // own size.
  Answer a(pressOK);
  EXPECT_FALSE(ExecImageSizeDialog(v));
}

// ---- layer dialogs ------------------------------------------------------------------------

TEST_F(Dialogs, NewLayerValues) {
  TNewLayerValue v;
  v.Name = "Layer 2";
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormNewLayer&>(d);
    // 50 percent of 255 is 127.5, which rounds up to the 128 expected below.
    f.NumOpaque.num.SetValue(50);
    f.CmbColor->setCurrentIndex(2);
    f.ChkTransparent->setChecked(false);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecNewLayerDialog(v));
  EXPECT_EQ(v.Opaque, 128);
  EXPECT_EQ(v.Color, 0xFF7F7F7Fu);
  EXPECT_EQ(v.LayerMode, LM_STD);
  EXPECT_EQ(v.Name, "Layer 2");
}

// The dialog opens with the name field focused and its proposal selected: typing names it.
TEST_F(Dialogs, NewLayerNameIsTypedStraightAway) {
  TNewLayerValue v;
  v.Name = "Layer 2";
  Answer a([](QDialog& d) {
    d.show();
    d.activateWindow();
    // There is no focus widget until the window is active, so the keys must wait for that.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sky"));
    return pressOK(d);
  });
  ASSERT_TRUE(ExecNewLayerDialog(v));
  EXPECT_EQ(v.Name, "Sky");
}

TEST_F(Dialogs, NewLayerNeutralFill) {
  TFormNewLayer f;
  // The modes whose neutral colour is black pick the black fill with the note.
  int blackItem = -1;
  for (int item = 0; item < f.CmbDrawMode->count() && blackItem < 0; ++item) {
    // The mode list leaves out position 0, so item 0 stands for position 1. The same shift of one
    // is taken off again below when the standard mode is chosen.
    const SLayerParam* p = getLayerParam(GetLayerModeAt(TBlendMode(item + 1)));
    // The mask drops the alpha byte, so black is judged by its colour alone. A mode with no
    // parameters is passed over before its flags are read.
    if (p && (p->flags & mtfNeutral) && (p->bg.u32() & 0xFFFFFFu) == 0) blackItem = item;
  }
  ASSERT_GE(blackItem, 0);
  f.CmbDrawMode->setCurrentIndex(blackItem);
  EXPECT_EQ(f.CmbColor->currentIndex(), 1);
  EXPECT_NE(f.CmbColor->itemText(1), QObject::tr("Black"));
  // Back in a mode without a neutral colour, the fill returns to the first item and the note
  // leaves the black item's text.
  f.CmbDrawMode->setCurrentIndex(GetLayerModePosition(LM_STD) - 1);
  EXPECT_EQ(f.CmbColor->currentIndex(), 0);
  EXPECT_EQ(f.CmbColor->itemText(1), QObject::tr("Black"));
}

TEST_F(Dialogs, LayerPropertiesRoundTrip) {
  CBlockVMTC img(64, 48);
  struct Case {
    eLayerType type;
    TLayerMode mode;
    int items;
  };
  // A layer set offers one mode more than a raster layer, the pass-through mode, so the lists have
  // 23 and 22 items.
  for (const Case& c : {Case{ltRaster, LM_SCR, 22}, Case{ltSetEnd, LM_PASSTHROUGH, 23}}) {
    TLayerOptionValue v;
    v.LayerType = c.type;
    v.LayerMode = c.mode;
    v.Opaque = 128;
    v.SheetColor = {lscGray, 0};
    v.Dither = true;
    v.DitherDensity = 77;
    Answer a([&](QDialog& d) {
      auto& f = static_cast<TFormLayerOption&>(d);
      EXPECT_EQ(f.CmbDrawMode->count(), c.items);
      // 128 of 255 is 50.2 percent, hence the rounding. OK without an edit must give back 128, so
      // opening the dialog does not drift the opacity.
      EXPECT_FLOAT_EQ(std::round(f.NumOpaque.value()), 50);
      return pressOK(d);
    });
    ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 32, 48));
    EXPECT_EQ(v.LayerMode, c.mode);
    EXPECT_EQ(v.Opaque, 128);
    EXPECT_EQ(v.SheetColor.SheetColor, lscGray);
    EXPECT_TRUE(v.Dither);
    EXPECT_EQ(v.DitherDensity, 77);
  }
}

TEST_F(Dialogs, CustomSheetColourIsPickedOnChoosing) {
  CBlockVMTC img(8, 8);
  TLayerOptionValue v;
  v.SheetColor = {lscRed, 0};
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormLayerOption&>(d);
    // Replaces the colour picker so that no second modal dialog waits for the user. It has to be
    // set before the item is chosen, because choosing it asks for the colour at once.
    f.pickColor = [](QColor& c) {
      c = QColor(0x12, 0x34, 0x56);
      return true;
    };
    f.CmbSheetColor->setCurrentIndex(lscCustomRGB);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 8, 8));
  EXPECT_EQ(v.SheetColor.SheetColor, lscCustomRGB);
  EXPECT_EQ(v.SheetColor.CustomSheetColor, 0xFF123456u);
}

TEST_F(Dialogs, LayerPositionLockRoundingAndCancel) {
  CBlockVMTC img(64, 48);
  TLayerOptionValue v;
  v.X = 5;
  v.Y = 6;
  auto moveTo = [](float x, float y) {
    // x and y are copied, because this lambda runs after moveTo has returned.
    return [x, y](QDialog& d) {
      auto& f = static_cast<TFormLayerOption&>(d);
      f.NumX.num.SetValue(x);
      f.NumY.num.SetValue(y);
      f.ChkCrop->setChecked(true);
      return pressOK(d);
    };
  };
  {
    Answer a(moveTo(-3.5f, 3.5f));
    ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 32, 48));
    EXPECT_EQ(v.X, -4);
    EXPECT_EQ(v.Y, 4);
    EXPECT_TRUE(v.Crop);  // the canvas is narrower than the layer
  }
  v.Locked = true;
  v.Crop = false;
  {
    Answer a(moveTo(20, 20));
    ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 32, 48));
    EXPECT_EQ(v.X, -4);
    EXPECT_EQ(v.Y, 4);
    EXPECT_FALSE(v.Crop);
  }
  v.Name = u"kept";
  Answer a([](QDialog& d) {
    static_cast<TFormLayerOption&>(d).EdtLayerName->setText("changed");
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(ExecLayerOptionDialog(v, &img, 32, 48));
  EXPECT_EQ(v.Name, u"kept");
  // An empty raster layer is not shown at all.
  EXPECT_FALSE(ExecLayerOptionDialog(v, nullptr, 32, 48));
  // The count is still 1 from the cancelled dialog, which proves that the launcher turned down the
  // missing image before it called the runner.
  EXPECT_EQ(a.calls, 1);
}

// A layer set's end and a text layer have no position group: what stays shows whole,
// nothing over anything else and the OK and Cancel buttons clear, with or without tones.
TEST_F(Dialogs, LayerPropertiesWithoutPositionKeepTheirControlsApart) {
  CToneMngr tones;
  ASSERT_TRUE(tones.createTestTones());
  CBlockVMTC img(16, 16);
  for (eLayerType t : {ltSetEnd, ltText})
    for (CToneMngr* list : {static_cast<CToneMngr*>(nullptr), &tones}) {
      TLayerOptionValue v;
      v.LayerType = t;
      v.Name = u"Set 1";
      TFormLayerOption f;
      // A set's end carries no pixels, so it is loaded with a null image; the text layer gets one.
      ASSERT_TRUE(f.LoadLayer(v, t == ltText ? &img : nullptr, 32, 48, list)) << int(t);
      // Comes before the search, since a child does not count as visible until its window is
      // shown.
      f.show();
      std::vector<QWidget*> shown;
      // Only direct children share the form's coordinates, so only their rectangles can be
      // compared with each other. What lies inside a group moves with its box.
      for (QWidget* c : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible()) shown.push_back(c);
      // Without this list a form that hid its controls would pass the overlap check with nothing
      // to compare.
      const QWidget* const musts[] = {f.ButtonOK, f.ButtonCancel, f.BoxGeneral, f.GrpEffect, f.BoxPreview};
      for (const QWidget* must : musts)
        EXPECT_NE(std::find(shown.begin(), shown.end(), must), shown.end()) << int(t);
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(f.rect().contains(shown[i]->geometry())) << int(t) << " " << i;
        // Starting at i + 1 tests each pair once and never a widget against itself.
        for (size_t j = i + 1; j < shown.size(); ++j)
          EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
              << int(t) << ": " << shown[i]->metaObject()->className() << " over "
              << shown[j]->metaObject()->className();
      }
    }
}

// The position fields take whole pixels: no fraction, one leading minus; a value past
// the range is held at its end.
TEST_F(Dialogs, LayerPositionFieldsTakeWholePixelsWithinTheRange) {
  CBlockVMTC img(64, 48);
  struct Case {
    const char* typed;
    QString shown;
    int16_t x;
  };
  // In "12.5" the dot is refused, which leaves 125, and OK holds that at 64. "-20000" stays on
  // show as typed and becomes -64 only when OK is pressed. A second minus, or one after a digit,
  // is not taken in.
  for (const Case& c : {Case{"12.5", QStringLiteral("125"), 64}, Case{"--7", QStringLiteral("-7"), -7},
                        Case{"-20000", QStringLiteral("-20000"), -64}, Case{"7-", QStringLiteral("7"), 7},
                        Case{"-3", QStringLiteral("-3"), -3}}) {
    SCOPED_TRACE(c.typed);
    TLayerOptionValue v;
    QString shown;
    Answer a([&](QDialog& d) {
      auto& f = static_cast<TFormLayerOption&>(d);
      f.show();
      f.NumX.edt->setFocus();
      // The typed keys replace the selected text; without the selection they would be added to the
      // number already there.
      f.NumX.edt->selectAll();
      QTest::keyClicks(f.NumX.edt, QString::fromLatin1(c.typed));
      shown = f.NumX.edt->text();
      return pressOK(d);
    });
    ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 32, 48));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(v.X, c.x);
  }
}

TEST_F(Dialogs, LayerPatternLeavesTheSharedToneList) {
  CToneMngr tones;
  ASSERT_TRUE(tones.createTestTones());
  const int32_t before = tones.count();
  CBlockVMTC img(16, 16);
  TLayerOptionValue v;
  v.Pattern = ClonePattern(*tones.getPattern(0));
  // Kept only to compare addresses, to tell whether the layer still holds the same pattern object.
  const CPat8* callers = v.Pattern.get();
  {
    Answer a([&](QDialog& d) {
      // While the dialog is open, the layer's own pattern stands in the shared list as one extra
      // tone; it must be gone again after closing, or the list would grow with every visit.
      EXPECT_EQ(tones.count(), before + 1);
      return pressOK(d);
    });
    ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 16, 16, &tones));
  }
  EXPECT_EQ(tones.count(), before);
  EXPECT_EQ(v.Pattern.get(), callers);  // still the layer's own pattern
  Answer a([&](QDialog& d) {
    auto& f = static_cast<TFormLayerOption&>(d);
    // Sets the current tone in the manager and the row in the list view alike, so the two agree
    // when OK is pressed.
    tones.setCurPat(1);
    f.FToneListView->SetSelectIndex(1);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecLayerOptionDialog(v, &img, 16, 16, &tones));
  EXPECT_EQ(tones.count(), before);
  ASSERT_TRUE(v.Pattern);
  // Choosing another tone gives the layer a new pattern object, while the shared list keeps its
  // length.
  EXPECT_NE(v.Pattern.get(), callers);
}

TEST_F(Dialogs, MaskProperties) {
  TMaskOptionValue v{7, -2, false, "Selection 1"};
  {
    // With no mask plane the position and crop controls are off, but the name can still be changed
    // and OK still counts.
    Answer a([](QDialog& d) {
      auto& f = static_cast<TFormLayerOption&>(d);
      EXPECT_FALSE(f.NumX.edt->isEnabled());
      EXPECT_FALSE(f.ChkCrop->isEnabled());
      f.EdtLayerName->setText("Outline");
      return pressOK(d);
    });
    ASSERT_TRUE(ExecMaskOptionDialog(v, nullptr, 100, 80));
    EXPECT_EQ(v.X, 7);
    EXPECT_EQ(v.Y, -2);
    EXPECT_EQ(v.Name, "Outline");
  }
  CBlockVCH ch(120, 80);
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormLayerOption&>(d);
    EXPECT_TRUE(f.ChkCrop->isEnabled());
    // -10.5 rounds away from zero to -11, as a layer position does.
    f.NumX.num.SetValue(-10.5f);
    f.ChkCrop->setChecked(true);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecMaskOptionDialog(v, &ch, 100, 80));
  EXPECT_EQ(v.X, -11);
  EXPECT_TRUE(v.Crop);
}

// ---- JPEG and PNG -------------------------------------------------------------------------

TEST_F(Dialogs, JpegQualityBandsAndTrack) {
  // The pairs sit on both sides of each band's edge: 95 and up is type 0, 83 to 94 is 1, 63 to 82
  // is 2, and below that is 3.
  for (auto [q, type] : {std::pair{95, 0}, {94, 1}, {83, 1}, {82, 2}, {63, 2}, {62, 3}, {10, 3}, {100, 0}})
    EXPECT_EQ(JpegQualityType(float(q), profile), type) << q;
  // The track is not linear: its middle is 75, where an even scale from 10 to 100 would give 55.
  EXPECT_NEAR(JpegQualityOfTrack(0.5f), 75, 1e-4);
  EXPECT_NEAR(JpegTrackOfQuality(75), 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(JpegTrackOfQuality(10), 0);
  EXPECT_FLOAT_EQ(JpegTrackOfQuality(100), 1);
  // Each function must undo the other, or the quality would creep as the track and the number
  // field set each other.
  for (float q : {10.0f, 33.0f, 75.0f, 91.0f, 100.0f}) EXPECT_NEAR(JpegQualityOfTrack(JpegTrackOfQuality(q)), q, 1e-3);
}

TEST_F(Dialogs, JpegDialogRemembersACustomQuality) {
  {
    TFormJpegOption f(profile);
    EXPECT_FALSE(f.ChkG->isChecked());
    f.CmbC->setCurrentIndex(1);
    EXPECT_FLOAT_EQ(f.NumQ.value(), 90);
    f.CmbC->setCurrentIndex(2);
    f.NumQ.num.SetValue(80);
    EXPECT_EQ(f.CmbC->currentIndex(), 2);
    // A typed quality is stored as type 4, although its item in the list is number 2, so the list
    // index must not be saved as the type.
    EXPECT_EQ(f.FCurValue.QualityType, 4);
    f.TrackQ->SetPosition(0.5f);
    EXPECT_FLOAT_EQ(std::round(f.NumQ.value()), 75);
    // Typed again so that the number saved by OK is 80 and not the 75 left by the track.
    f.NumQ.num.SetValue(80);
    f.ButtonOK->click();
  }
  EXPECT_EQ(profile.jpegQType, 4);
  EXPECT_EQ(profile.jpegQuality, 80);
  EXPECT_FALSE(profile.jpegUseSmooth);
  // A second form built from the same profile must open on the custom item with the saved number.
  TFormJpegOption again(profile);
  EXPECT_FLOAT_EQ(again.NumQ.value(), 80);
  EXPECT_EQ(again.CmbC->currentIndex(), 2);
}

TEST_F(Dialogs, JpegSavedAtTheChosenQualityReadsBackSo) {
  // The check needs a reader that shares no code with the writer; where it is not installed, the
  // test is skipped rather than failed.
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
  TJpegSaveOption o;
  {
    Answer a([](QDialog& d) {
      static_cast<TFormJpegOption&>(d).NumQ.num.SetValue(80);
      return pressOK(d);
    });
    ASSERT_TRUE(ExecJpegOptionDialog(o, profile));
  }
  EXPECT_EQ(o.Quality, 80);
  TMTC img(40, 30);
  img.fillAll(0xFF3366CCu);
  // The process id in the name keeps test runs at the same time from writing to one file.
  const fs::path file = fs::temp_directory_path() / ("zv_jpegq_" + std::to_string(getpid()) + ".jpg");
  ASSERT_EQ(SaveJPEGFile(file.string(), ImageToDib24(img, 72), JpegWriterOptions(o)), 0);
  FILE* p = popen(("identify -format %Q '" + file.string() + "'").c_str(), "r");
  ASSERT_TRUE(p);
  // Zeroed so that the text is terminated. The format prints no line end, so "80" can be compared
  // as it is.
  char buf[32] = {};
  ASSERT_TRUE(fgets(buf, sizeof buf, p));
  pclose(p);
  fs::remove(file);
  EXPECT_STREQ(buf, "80");
}

TEST_F(Dialogs, PngChoiceGoesToTheProfile) {
  bool transparent = true;
  profile.pngTransparent = true;
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormPngOption&>(d);
    EXPECT_TRUE(f.Bpp32Button->isChecked());
    f.Bpp24Button->setChecked(true);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecPngOptionDialog(transparent, profile));
  EXPECT_FALSE(transparent);
  EXPECT_FALSE(profile.pngTransparent);

  // a document on a white canvas is offered as it looks, opaque, whatever was last chosen
  profile.pngTransparent = true;
  // Starts as true, so the false expected below can come only from the runner having looked at the
  // form.
  bool offered32 = true;
  // Stacked on the first Answer, which is still alive. The two are destroyed in reverse order, so
  // the real runner comes back last.
  Answer b([&](QDialog& d) {
    offered32 = static_cast<TFormPngOption&>(d).Bpp32Button->isChecked();
    return pressOK(d);
  });
  transparent = false;
  ASSERT_TRUE(ExecPngOptionDialog(transparent, profile));
  EXPECT_FALSE(offered32);
  EXPECT_FALSE(transparent);
}

// ---- preferences --------------------------------------------------------------------------

TEST_F(Dialogs, PreferencesGridColourGainsItsOpacity) {
  profile.GridColor = 0x00FF0000u;
  // The colour has an alpha of 0, which the form opens as 50 percent rather than as an invisible
  // grid. OK then writes the alpha as 0x80, which is 127.5 rounded up.
  TFormPreference f(profile);
  EXPECT_EQ(f.GridRGB(), 0xFF0000u);
  EXPECT_FLOAT_EQ(f.NumGridOpaque.value(), 50);
  f.ButtonOK->click();
  EXPECT_EQ(profile.GridColor, 0x80FF0000u);
}

TEST_F(Dialogs, PreferencesPresetFilesAndSwitches) {
  const fs::path dir = fs::temp_directory_path() / ("zv_prefs_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of the statement, so the file is closed and on
  // disk before the form looks for it.
  std::ofstream(dir / "mine.pmt") << "x";
  {
    TFormPreference f(profile);
    // Turns the preset fields off for typing, yet their text is still read on OK.
    f.ChkUseLastFile->setChecked(true);
    EXPECT_FALSE(f.EdtPreset[0]->isEnabled());
    // Given without its extension: the form adds ".pmt" because that file exists. The second name
    // matches no file, so the nib setting ends up empty.
    f.EdtPreset[0]->setText(QString::fromStdString((dir / "mine").string()));
    f.EdtPreset[1]->setText(QString::fromStdString((dir / "none").string()));
    f.ChkAutoSize->setChecked(true);
    f.ChkAutoSizeOnlyZoomOut->setChecked(true);
    // Switching the main option off greys the dependent box but keeps its tick, so EnbAutoSize
    // ends as 4: the dependent bit without the main one.
    f.ChkAutoSize->setChecked(false);
    EXPECT_FALSE(f.ChkAutoSizeOnlyZoomOut->isEnabled());
    EXPECT_TRUE(f.ChkAutoSizeOnlyZoomOut->isChecked());
    // This box and the profile's flag run opposite ways, so a tick stores false.
    f.ChkToolFindNext->setChecked(true);
    f.ButtonOK->click();
  }
  EXPECT_EQ(profile.brushFile, (dir / "mine.pmt").string());
  EXPECT_EQ(profile.nibFile, "");
  EXPECT_EQ(profile.EnbAutoSize, 4u);
  EXPECT_FALSE(profile.ToolFindNext);
  fs::remove_all(dir);
}

TEST_F(Dialogs, PreferencesCancelKeepsTheProfileAndBrowsingKeepsTmpPath) {
  // Answers the file dialog with a fixed path. It is a local object, so it is taken out again
  // before the test ends.
  struct Pick : IFileDialog {
    bool execFileDialog(int kind, const std::string&, std::string& chosen) override {
      EXPECT_EQ(kind, pfkCursor);
      chosen = "/home/painter/cursors/pen.cur";
      return true;
    }
  } pick;
  setFileDialog(&pick);
  profile.tmpPath = "/tmp/";
  int after = 0;
  AfterPreferences = [&](TDrawWindow*) { ++after; };
  Answer a([](QDialog& d) {
    auto& f = static_cast<TFormPreference&>(d);
    f.NumUndo.num.SetValue(7);
    f.RadDrawCursorS->setChecked(true);
    f.BtnCursorPath->click();
    EXPECT_EQ(f.EdtCursorPath->text(), QStringLiteral("/home/painter/cursors/pen.cur"));
    return int(QDialog::Rejected);
  });
  // The result is true and the after-hook runs once even though the dialog was cancelled, so
  // neither tells whether anything was changed.
  EXPECT_TRUE(ShowPreferences(nullptr, profile));
  setFileDialog(nullptr);
  // The hook holds a reference to the local counter and must not outlive this test.
  AfterPreferences = nullptr;
  EXPECT_EQ(after, 1);
  // The 7 typed into the form is dropped on Cancel, so the default of 100 stands. The folder of
  // the browsed cursor file is kept all the same, and only the folder, without the file name.
  EXPECT_EQ(profile.undoMax, 100);
  EXPECT_EQ(profile.tmpPath, "/tmp/");
  EXPECT_EQ(profile.CursorPath, "/home/painter/cursors");
}

// ---- small dialogs ------------------------------------------------------------------------

TEST_F(Dialogs, EventExportEnablingAndRanges) {
  TFormEventExport f(profile, false);
  // The path controls are on while either kind of export is ticked; the animation group follows
  // the GIF box alone.
  f.ChkSerialImages->setChecked(false);
  f.ChkGIFAnimation->setChecked(false);
  EXPECT_FALSE(f.EdtExportPath->isEnabled());
  EXPECT_FALSE(f.BtnExportPath->isEnabled());
  f.ChkSerialImages->setChecked(true);
  EXPECT_TRUE(f.EdtExportPath->isEnabled());
  EXPECT_FALSE(f.GroupBoxAnimation->isEnabled());
  f.ChkGIFAnimation->setChecked(true);
  // Both numbers lie outside their ranges and are held at the ends: 30 becomes 25 frames, and a
  // length of 0 becomes 1.
  f.NumFPS.num.SetValue(30);
  f.NumLength.num.SetValue(0);
  f.EdtExportPath->setText("/home/painter/exports");
  f.ButtonOK->click();
  EXPECT_EQ(profile.AnimationFPS, 25);
  EXPECT_EQ(profile.AnimationLength, 1);
  EXPECT_EQ(profile.ExportPath, "/home/painter/exports");
  // The form shown as a recording opens can be cancelled too (it then plays without
  // exporting).
  TFormEventExport open(profile, true);
  EXPECT_FALSE(open.ButtonCancel->isHidden());
}

TEST_F(Dialogs, MaxSizeAndLogCount) {
  int32_t w = 100, h = 300;
  {
    Answer a([](QDialog& d) {
      auto& f = static_cast<TFormForce&>(d);
      // The height of 300 passed in is already held at 256 when the form opens, so an untouched
      // field still returns a changed value.
      EXPECT_FLOAT_EQ(f.NumHeight.value(), 256);
      f.NumWidth.num.SetValue(100.5f);
      return pressOK(d);
    });
    ASSERT_TRUE(ExecMaxSizeDialog(w, h));
  }
  EXPECT_EQ(w, 101);
  EXPECT_EQ(h, 256);
  // 51 is held at the upper limit of 50, while 0 is a valid count and is not raised.
  for (auto [in, out] : {std::pair{0, 0}, {51, 50}, {12, 12}}) {
    int32_t count = in;
    Answer a(pressOK);
    ASSERT_TRUE(ExecLogCountDialog(count));
    EXPECT_EQ(count, out) << in;
  }
}

TEST_F(Dialogs, SaveLayersFiltersKeepPathSeparators) {
  TFormSaveAllLayer f;
  // A folder may contain separators, so both slashes stay and only the colon goes. The file name
  // part below loses both slashes, since it must not lead into another folder.
  QTest::keyClicks(f.SaveFolderEdit, "/home/a:b\\c");
  EXPECT_EQ(f.SaveFolderEdit->text(), QStringLiteral("/home/ab\\c"));
  QTest::keyClicks(f.FileHeadEdit, "x/y\\z");
  EXPECT_EQ(f.FileHeadEdit->text(), QStringLiteral("xyz"));
  SSaveAllLayerValue v;
  v.fileName = "layer";
  Answer a([](QDialog& d) {
    auto& g = static_cast<TFormSaveAllLayer&>(d);
    EXPECT_TRUE(g.SaveFolderEdit->text().isEmpty());
    g.SaveFolderEdit->setText("/tmp/out");
    g.OutputOnlyVisLayerCheckBox->setChecked(false);
    return pressOK(d);
  });
  ASSERT_TRUE(ExecSaveAllLayerDialog(v));
  EXPECT_EQ(v.FolderPath, "/tmp/out");
  EXPECT_EQ(v.fileName, "layer");
  EXPECT_FALSE(v.onlyVisibleLayer);
}

TEST_F(Dialogs, WorkspaceDialogs) {
  std::string name = "Mine";
  {
    Answer a([](QDialog& d) {
      static_cast<TFormWorkspaceName&>(d).EdtName->setText("Inking");
      return pressOK(d);
    });
    ASSERT_TRUE(ExecWorkspaceNameDialog(name));
    EXPECT_EQ(name, "Inking");
  }
  Answer a(pressOK);
  profile.WorkSpaceList.clear();
  EXPECT_FALSE(ExecWorkspaceDeleteDialog(profile, name));  // nothing listed: nothing changes
  // The first workspace is selected when the dialog opens, so a plain OK names "One" and
  // overwrites the name passed in.
  profile.WorkSpaceList = {"One", "Two"};
  ASSERT_TRUE(ExecWorkspaceDeleteDialog(profile, name));
  EXPECT_EQ(name, "One");
}

// ---- pictures -----------------------------------------------------------------------------

TEST_F(Dialogs, ReviewedPictures) {
  // The resolution appears in the pictured form, so it is fixed to match the reference.
  for (auto& info : profile.FPresetPaperSizeInfo) info.dpi = 150;
  {
    TFormNew f(profile);
    // A fixed name keeps the picture the same from run to run.
    f.EdtFileName->setText("2026-12-13");
    f.SelectRow(20);
    matches(f, "new_document.png", 120);
  }
  {
    TFormImageSize f(800, 600, 72);
    f.NumWidth.num.SetValue(150);
    matches(f, "canvas_size.png", 120);
  }
  {
    TFormResolution f(800, 600, 72);
    matches(f, "image_size.png", 120);
  }
  {
    CBlockVMTC img(96, 64);
    // The left half is opaque and the right half has an alpha of 0x80, so the preview has to draw
    // both solid and see-through pixels.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) img.setPixel(x, y, x < 48 ? 0xFFCC3333u : 0x803333CCu);
    TLayerOptionValue v;
    v.Name = u"Layer 1";
    v.LayerMode = LM_MUL;
    v.Opaque = 200;
    v.SheetColor = {lscGreen, 0};
    v.X = 16;
    v.Y = 8;
    TFormLayerOption f;
    // Loaded straight into a form, without the launcher, because the picture is taken of the form
    // itself. The layer is larger than the 64 by 48 canvas and shifted, so the preview has to show
    // a layer running past the edge.
    ASSERT_TRUE(f.LoadLayer(v, &img, 64, 48, nullptr));
    matches(f, "layer_properties.png", 120);
  }
  {
    TFormNewLayer f;
    f.EdtLayerName->setText("Layer 2");
    matches(f, "new_layer.png", 120);
  }
  {
    TFormJpegOption f(profile);
    matches(f, "jpeg_options.png", 120);
  }
  {
    TFormPreference f(profile);
    // Turns to the third page before the picture is taken; the other pages are not compared.
    f.LstPage->setCurrentRow(2);
    matches(f, "preferences.png", 200);
  }
  {
    TFormEventExport f(profile, false);
    matches(f, "event_export.png", 120);
  }
  {
    CBlockVCH ch(120, 80);
    TFormLayerOption f;
    // The same form serves for masks, filled by its other loader, so it has a reference picture of
    // its own.
    ASSERT_TRUE(f.LoadMask({10, 5, false, "Selection 1"}, &ch, 100, 60));
    matches(f, "mask_properties.png", 120);
  }
  {
    TFormPngOption f(profile);
    matches(f, "png_options.png", 80);
  }
  {
    TFormSaveAllLayer f;
    f.FileHeadEdit->setText("layer");
    matches(f, "save_layers.png", 80);
  }
}

}  // namespace zvt_app_DocumentDialogs_test
