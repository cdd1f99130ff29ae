// The colour view: how a change made in any of its controls reaches the tool cell, the
// stroke, the document window's brush and the profile; its layouts, spaces and menus;
// the swatch link; and a colour picked here painting the next stroke, live and on replay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <memory>

#include "../../docwindow/drawWindowKit.h"
#include "../../document/paperEventDoc.h"
#include "../../document/paperHash.h"
#include "../../ui/QtTestApp.h"
#include "profile/AppProfile.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "panels/colour/DlgGrad.h"
#include "panels/colour/SwatchListView.h"
#include "playback/paperPlayback.h"
#include "toolwindow/colour/ColorView.h"

namespace zvt_toolwindow_colour_ColorView_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {
constexpr float kPi = 3.14159265358979323846f;

struct View : zvtest::QtFixture {
  CAppProfile profile;
  TStroke pen;
  QWidget host;
  TTwinColorCell tool{&host};
  std::unique_ptr<TColorView> v;
  int brushCalls = 0;
  uint32_t brushFg = 0;
  bool playing = false;
  View() {
    // Set before the view is built, because the first test expects the tool cell to hold this
    // colour straight after construction.
    pen.SetDrawColor(0x102030u);
    pen.setBgCol(0xFFFFFFu);
    v = std::make_unique<TColorView>(&tool, &pen, &profile);
    v->windowAttached = [] { return true; };
    v->windowPlaying = [this] { return playing; };
    // Counts the calls and keeps the last foreground, so a test can tell a skipped call from one
    // that repeats the same colour.
    v->onWindowBrush = [this](uint32_t fg, uint32_t) { ++brushCalls, brushFg = fg; };
  }
};
}  // namespace

TEST_F(View, StartsFromTheStrokeAndSpreadsSamplerChanges) {
  EXPECT_EQ(PickerValueToARGB(tool.ForegroundColor(), 0), 0x102030u);
  auto* sq = static_cast<TColorPicker*>(v->Sampler());
  const QPoint o = sq->Margin();
  // The rectangles are relative to the margin and their right edge is exclusive, so Right - 1 is
  // the last column inside.
  sq->LeftDown(o.x() + sq->SquareRect().Right - 1, o.y() + sq->SquareRect().Top);  // full saturation and value
  const uint32_t fg = PickerValueToARGB(tool.ForegroundColor(), 255);
  EXPECT_EQ(fg, PickerValueToARGB(v->Sampler()->Colors(), 255));
  // The stroke holds its colour without alpha, while the brush callback and the profile get 0xFF
  // in the top byte; hence the mask here only.
  EXPECT_EQ(pen.DrawColor(), fg & 0xFFFFFFu);
  EXPECT_EQ(brushFg, fg);
  EXPECT_EQ(profile.colorFG, fg);
  EXPECT_EQ(PickerValueToARGB(v->ColorCell()->ForegroundColor(), 255), fg);

  // While the window plays events its brush is left alone; everything else follows.
  playing = true;
  const int calls = brushCalls;
  tool.SetForegroundColor(PickerValueFromRGB(0, 1, 0));
  EXPECT_EQ(brushCalls, calls);
  EXPECT_EQ(pen.DrawColor(), 0x00FF00u);
  EXPECT_EQ(profile.colorFG, 0xFF00FF00u);
  v->ChangeColor(&host);  // an unknown sender only refreshes the views
  EXPECT_EQ(pen.DrawColor(), 0x00FF00u);
}

TEST_F(View, NumberEditsFollowTheSamplersFamily) {
  v->ColSpaceChange(cpRGB);
  EXPECT_EQ(v->LblCol1->text(), "R");
  tool.SetForegroundColor(PickerValueFromRGB(0.5f, 0, 0));
  EXPECT_EQ(v->NumCol1.Value(), 128.0f);  // truncate (0.5 * 255 + 0.5)
  // One past the top of the range is clamped to 255, and 255 / 255 gives exactly 1, so the float
  // can be compared for equality.
  v->NumCol1.SetValue(256);
  EXPECT_EQ(v->NumCol1.Value(), 255.0f);
  EXPECT_EQ(tool.ForegroundColor().rgb.r, 1.0f);
  v->ColSpaceChange(cpHSV);
  EXPECT_EQ(v->LblCol3->text(), "V");
  v->NumCol2.SetValue(100);
  // Hue wraps where red was clamped: 370 - 360 = 10 degrees, which the cell holds in radians,
  // about 0.1745.
  v->NumCol1.SetValue(370);
  EXPECT_EQ(v->NumCol1.Value(), 10.0f);
  EXPECT_NEAR(tool.ForegroundColor().hsv.h, 10 * kPi / 180, 1e-5);
  v->MenuColorAlwaysRgbPalClick();
  EXPECT_EQ(v->LblCol1->text(), "R");
  v->NumCol3.SetValue(0);  // always-RGB: the edits are red, green, blue
  EXPECT_EQ(tool.ForegroundColor().rgb.b, 0.0f);
}

TEST_F(View, CellExchangeKeepsTheForegroundActive) {
  // With this option a press on the background square swaps the two colours instead of making the
  // background active: red over blue becomes blue over red, in the tool's cell as well as the
  // view's.
  profile.CellExchange = true;
  tool.SetForegroundColor(PickerValueFromRGB(1, 0, 0));
  tool.SetBackgroundColor(PickerValueFromRGB(0, 0, 1));
  v->ColorCell()->LeftDown(35, 35);  // the view's cell: its background square
  EXPECT_EQ(tool.ActivePart(), tccForegroundColor);
  EXPECT_EQ(v->ColorCell()->ActivePart(), tccForegroundColor);
  EXPECT_EQ(tool.ForegroundColor().rgb.b, 1.0f);
  EXPECT_EQ(tool.BackgroundColor().rgb.r, 1.0f);
}

TEST_F(View, LayoutsRememberTheirSpacesAndAltSteps) {
  v->SetColSamp(1, true, false);
  EXPECT_EQ(v->Layout(), 1);
  EXPECT_EQ(v->Sampler()->ColorSpace(), cpRGB);
  // The last argument asks for the Alt step, which moves the layout on from RGB to HSV. Going to
  // layout 0 and back must then find HSV again, as each layout keeps its own space.
  v->SetColSamp(1, true, true);
  EXPECT_EQ(v->Sampler()->ColorSpace(), cpHSV);
  v->SetColSamp(0, false, false);
  EXPECT_TRUE(v->FBtnColSamp[0]->isChecked());
  v->SetColSamp(1, true, false);
  EXPECT_EQ(v->Sampler()->ColorSpace(), cpHSV);
  // Alt steps per layout: where each space goes next.
  const struct {
    int layout;
    TColorPickerSpace from, to;
  } steps[] = {{0, cpLHS, cpRGB}, {0, cpBRG, cpHSV}, {1, cpHSL, cpRGB}, {2, cpHSV, cpHSL},
               {2, cpHSL, cpHSV}, {3, cpLHS, cpSHV}, {3, cpVHS, cpSHL}};
  // The layout is entered first because the space change applies to the current one; the Alt step
  // then starts from a known space. The same space can lead to different places: LHS goes to RGB
  // in layout 0 but to SHV in layout 3.
  for (auto s : steps) {
    v->SetColSamp(s.layout, false, false);
    v->ColSpaceChange(s.from);
    v->SetColSamp(s.layout, true, true);
    EXPECT_EQ(v->Sampler()->ColorSpace(), s.to) << s.layout << " " << int(s.from);
  }
}

TEST_F(View, MenusShowTheLayoutsCaptions) {
  v->PopColSampPopup();
  EXPECT_EQ(v->MenuColSpace[4]->text(), "S/HV");
  EXPECT_TRUE(v->N6->isVisible() && v->N7->isVisible());
  v->SetColSamp(2, false, false);
  // Called again after each change of layout, since the captions, checks and separators are
  // brought up to date when the menu pops up.
  v->PopColorPopup();
  EXPECT_EQ(v->MenuColor[6]->text(), "HSL(&E)");
  EXPECT_FALSE(v->MenuColor[0]->isVisible());
  EXPECT_TRUE(v->MenuColor[6]->isChecked());
  EXPECT_TRUE(v->MenuColorLayout[2]->isChecked());
  EXPECT_FALSE(v->N16->isVisible());
  v->SetColSamp(3, false, false);
  v->PopColorPopup();
  EXPECT_TRUE(v->N16->isVisible());
  EXPECT_FALSE(v->N17->isVisible());
}

TEST_F(View, SwatchesFeedTheActivePart) {
  TSwatchListView list;
  list.InsertItem(-1, 0xFF336699u, false);
  list.SelectItem(0, false);
  // The active part decides where a swatch goes and where one is taken from, so it is chosen
  // before either call.
  tool.SetActivePart(tccBackgroundColor);
  v->FLstSwtChangeIndex(&list);
  EXPECT_EQ(PickerValueToARGB(tool.BackgroundColor(), 255), 0xFF336699u);
  TColor32 c = 0;
  // The way back: the active part's colour is written through the reference, with full alpha, over
  // the zero it started from.
  v->FLstSwtPutItem(c);
  EXPECT_EQ(c, 0xFF336699u);
}

namespace {
// Plays what the paper recorded into a fresh paper and runs `look` on it.
template <class F>
void replay(TPaper& src, F look) {
  // The process id keeps test processes running side by side from overwriting each other's
  // recording.
  const fs::path f = fs::temp_directory_path() / ("zv_colour_view_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(src);
  // A failed ASSERT returns from this helper only; the calling test goes on, marked as failed.
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  // The recording was made on a 200 by 150 paper, so playing it has to replace this starting size
  // before look scans the result.
  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  // The unary plus turns the byte into an int, which gtest prints as a number and not as a
  // character. The fault text is read while the player is still there, before playing is ended.
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  fs::remove(f);
  look(out);
}
}  // namespace

TEST_F(View, APickedColourPaintsTheNextStrokeAndReplays) {
  auto w = std::make_unique<TDrawWindow>(pen);
  w->resize(360, 300);
  ASSERT_TRUE(w->CreateNewPaper("t", 200, 150, 72, false, false));
  w->SetBrushParam(zvtest::pencil());
  w->UpdateFirstView();
  w->show();
  QApplication::processEvents();
  // 36000 is 100 %, so a mouse step of one pixel is one pixel on the paper.
  w->ChangeZoom(36000, false);
  w->brushGhost = false;
  // Replaces the fixture's counter with the real window's brush. It must be in place before the
  // picks below, which are what give the brush its colour.
  v->onWindowBrush = [&](uint32_t fg, uint32_t bg) { w->SetBrushColor(fg, bg); };
  playing = false;
  auto* sq = static_cast<TColorPicker*>(v->Sampler());
  sq->SetColorSpace(cpRGB);
  const QPoint o = sq->Margin();
  // Green and blue from the field's top right corner; red from the bar's bottom.
  sq->LeftDown(o.x() + sq->BarRect().Left + 2, o.y() + sq->BarRect().Bottom - 1);
  sq->LeftUp();
  sq->LeftDown(o.x() + sq->SquareRect().Right - 1, o.y() + sq->SquareRect().Top);
  sq->LeftUp();
  const uint32_t want = PickerValueToARGB(tool.ForegroundColor(), 0);
  // The pixel checks below are written for cyan alone, so any other pick ends the test here.
  ASSERT_EQ(want, 0x00FFFFu);

  // Qt's convention: the first button is the one that changed, the second set is what is held
  // afterwards. A move therefore passes no button with the left one held, and a release the
  // reverse.
  const auto mouse = [&](QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &e);
  };
  mouse(QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
  // Twenty moves of 6 pixels run from x = 106 to 220, where the release follows.
  for (int i = 1; i <= 20; ++i) mouse(QEvent::MouseMove, {100 + 6 * i, 150}, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {220, 150}, Qt::LeftButton, Qt::NoButton);
  zvtest::waitMerged(*w);
  TPaper& paper = *w->Paper();
  // Returns the count of fully covered pixels and the count of pixels that cyan over white cannot
  // produce.
  const auto painted = [](TPaper& doc) {
    int hits = 0, other = 0;
    CLayerData* l = doc.getLayerData(doc.ActiveLayer());
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        const uint32_t c = l->GetImage(0)->getColor(x, y);
        // Cyan over the white paper mixes only in red: green and blue stay full.
        if ((c & 0xFFFFFFu) == 0x00FFFFu) ++hits;
        // The mask keeps green and blue: a soft edge such as 0x80FFFF passes, while 0x80F0FF is
        // counted as foreign.
        if ((c & 0xFFFFu) != 0xFFFFu) ++other;
      }
    return std::pair{hits, other};
  };
  const auto live = painted(paper);
  EXPECT_GT(live.first, 20);
  EXPECT_EQ(live.second, 0);
  const uint64_t hash = zvtest::hashDoc(paper);
  replay(paper, [&](TPaper& out) {
    EXPECT_EQ(painted(out), live);
    EXPECT_EQ(zvtest::hashDoc(out), hash);
  });
}

TEST_F(View, LooksAsReviewed) {
  tool.SetForegroundColor(PickerValueFromRGB(0.8f, 0.3f, 0.2f));
  v->resize(220, 150);
  v->show();
  QApplication::processEvents();
  const QImage shot = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../toolwindow/colour/reference/colour_view.png");
  // With this variable set the picture becomes the new reference and nothing is compared.
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref));
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull());
  // The loop below reads both pictures at the same coordinates, so a different size has to stop
  // the test first.
  ASSERT_EQ(shot.size(), want.size());
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      // Adds one per pixel, however many channels are off. A channel may differ by 2: 200 against
      // 202 passes, 203 counts.
      differ += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2;
    }
  if (differ) shot.save(QStringLiteral("colour_view_actual.png"));
  EXPECT_LE(differ, 40) << "the picture taken is colour_view_actual.png";  // text may move with the fonts
}

TEST_F(View, TheGradientEditorShowsThePaintingColoursWhileTheViewLives) {
  tool.SetBackgroundColor(PickerValueFromRGB(0, 0, 1));
  CGradMngr grads(false);
  grads.appendGrad(std::make_unique<CGradObj>(0xFF000000u, 0xFFFFFFFFu, u"g"));
  {
    QWidget dock;
    // This call makes the link to the gradient editor. The fixture's own view, built directly, is
    // still alive after the block, yet the editor there no longer finds the tool's colours.
    MakeColourView(&dock, &tool, &pen, &profile);
    TFormGradEditor f(grads);
    EXPECT_EQ(PickerValueToARGB(f.FGradEdit->Foreground, 0), 0x102030u);
    EXPECT_EQ(PickerValueToARGB(f.FGradEdit->Background, 0), 0x0000FFu);
  }
  TFormGradEditor after(grads);  // the view is gone: the editor does not reach into it
  // White is the editor's own default; the tool's background is still blue at this point.
  EXPECT_EQ(PickerValueToARGB(after.FGradEdit->Background, 0), 0xFFFFFFu);
}

}  // namespace zvt_toolwindow_colour_ColorView_test
