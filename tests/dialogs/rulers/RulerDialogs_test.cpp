// The rename and properties dialogs of the active ruler: what the frames show of each
// kind, what OK reads back (and that an untouched dialog reports no change), the
// options applied as recorded commands that undo and replay, and their pictures.
// To make new reference pictures on purpose: ZV_UPDATE_REFERENCE=1 ./RulerDialogs_test
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../../docwindow/drawWindowKit.h"
#include "../../document/paperEventDoc.h"
#include "../../ui/QtTestApp.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "playback/evntPlayer.h"
#include "playback/paperPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "dialogs/rulers/RulerDialogs.h"

namespace zvt_dialogs_rulers_RulerDialogs_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Drives the ruler property dialogs without a user: a callback receives the built dialog, edits
// its frame and returns the result code that closes it. The tests pass through three levels: a
// bare frame, ExecRulerOptionDialog through runOptions, and doRulerOptionWin, which also stores
// the values and records one event. Edits go to the ruler's temporary data first, so tests compare
// that copy with the stored one. Every test gets its own window and paper, and a ruler must be
// created and active before a dialog is run on it.
struct Dialogs : zvtest::QtFixture {
  TStroke pen;
  // Declared after pen because its initializer takes pen; members are destroyed in reverse, so the
  // window also goes before the pen.
  std::unique_ptr<TDrawWindow> w = zvtest::openWindow(pen, 320, 240);
  TPaper& paper() { return *w->Paper(); }
  // Each call creates another ruler and makes it the active one, so callers take a fresh reference
  // every time. The density is set directly on the data, not through the dialog.
  TRulerData& parallel(uint8_t dens) {
    EXPECT_TRUE(paper().eventCreateParallelRuler(true));
    TRulerData& r = *paper().getActiveRulerData();
    r.setDens(dens);
    return r;
  }
  // Runs the properties dialog on the ruler; `touch` acts on its frame before OK.
  bool runOptions(TRulerData& r, bool& modify, const std::function<void(TRulerOptFrame&)>& touch = nullptr) {
    // Starting from the ruler's own title means the name adds no difference of its own to the
    // modify result.
    std::u16string name = r.title();
    return ExecRulerOptionDialog(w.get(), &r, name, modify, nullptr, [&](QDialog& d) {
      // The cast is unchecked, and so are those inside the touch callbacks: each must name the
      // frame class that belongs to the ruler kind passed in.
      auto& f = *static_cast<TFormRulerOption&>(d).FFrame;
      if (touch) touch(f);
      return int(QDialog::Accepted);
    });
  }
};

}  // namespace

TEST_F(Dialogs, AnUntouchedDialogReportsNoChange) {
  // 153 shows 60 %; 11 shows 4.3137255 %, which truncated back would be 10.
  for (uint8_t dens : {153, 11, 204, 3}) {
    TRulerData& r = parallel(dens);
    auto& p = dynamic_cast<TParallelData&>(r);
    p.FRulerData.color = 0xFF010203u;  // channels of 1/255 come back as they went
    // Preset to the opposite of the expected result, so the check fails if the dialog never writes
    // the flag.
    bool modify = true;
    float shown = 0;
    ASSERT_TRUE(runOptions(r, modify, [&](TRulerOptFrame& f) { shown = static_cast<TFrameOptParallel&>(f).numOpacity.num.Value(); }));
    EXPECT_FALSE(modify) << int(dens);
    if (dens == 153) {
      EXPECT_EQ(int(shown), 60);
    }
    EXPECT_EQ(r.dens(), dens);
  }
}

// The density is pct * 255 / 100 with the fraction dropped: 1 % gives 2.55 and so 2, 50 % gives
// 127.5 and so 127. Rounding would give 3 and 128.
TEST_F(Dialogs, OpacityTruncatesToADensity) {
  struct {
    float pct;
    uint8_t dens;
  } cases[] = {{1, 2}, {100, 255}, {60, 153}, {50, 127}};
  for (auto c : cases) {
    // 30 differs from every expected density, so each case is a real change and modify must turn
    // true.
    TRulerData& r = parallel(30);
    bool modify = false;
    ASSERT_TRUE(runOptions(r, modify, [&](TRulerOptFrame& f) {
      static_cast<TFrameOptParallel&>(f).numOpacity.num.SetValue(c.pct);
    }));
    EXPECT_TRUE(modify);
    // After runOptions the result is read from the temporary density; the stored one is checked
    // where doRulerOptionWin commits.
    EXPECT_EQ(r.tmpDens(), c.dens) << c.pct;
  }
}

TEST_F(Dialogs, CircleDiametersAndOnePointPerspectiveRows) {
  ASSERT_TRUE(paper().eventCreateCircleRuler(sRect{10, 10, 110, 90}, true));
  auto& c = dynamic_cast<TCircleRulerData&>(*paper().getActiveRulerData());
  // The frame shows diameters, twice these radii: 200 and 75. The half in 37.5 shows that the
  // fraction survives the doubling.
  c.FRulerData.radius = {100, 37.5f};
  bool modify = true;
  float dx = 0, dy = 0;
  ASSERT_TRUE(runOptions(c, modify, [&](TRulerOptFrame& f) {
    auto& cf = static_cast<TFrameOptCircle&>(f);
    dx = cf.numDiameterX.num.Value();
    dy = cf.numDiameterY.num.Value();
    cf.numDiameterY.num.SetValue(75);  // entering the same value again
  }));
  EXPECT_EQ(dx, 200);
  EXPECT_EQ(dy, 75);
  EXPECT_FALSE(modify);

  ASSERT_TRUE(paper().eventCreateOnePointPers(sRect{0, 0, 200, 150}, true));
  TFrameOptPers f;
  // The frame is used here without its dialog: initView fills the rows and getRulerOption reads
  // them back.
  f.initView(*paper().getActiveRulerData());
  using R = TFrameOptPers;
  EXPECT_FALSE(f.rows[R::rowVp1].check->isHidden());
  EXPECT_TRUE(f.rows[R::rowVp2].check->isHidden());
  EXPECT_TRUE(f.rows[R::rowVp3].check->isHidden());
  EXPECT_TRUE(f.rows[R::rowWall2].check->isHidden());
  // The floor row starts 37 pixels below the first vanishing point row, and the wall row 28 below
  // the floor row.
  EXPECT_EQ(f.rows[R::rowFloor].opacity->tbr->y(), f.rows[R::rowVp1].opacity->tbr->y() + 22 + 15);
  EXPECT_EQ(f.rows[R::rowWall1].opacity->tbr->y(), f.rows[R::rowFloor].opacity->tbr->y() + 22 + 6);
  // Unchanged perspective rows are no change either.
  bool m = true;
  ASSERT_TRUE(f.getRulerOption(paper().getActiveRulerData(), m));
  EXPECT_FALSE(m);
  // One click flips the check box, which alone must count as a change.
  f.rows[R::rowFloor].check->click();
  ASSERT_TRUE(f.getRulerOption(paper().getActiveRulerData(), m));
  EXPECT_TRUE(m);
}

TEST_F(Dialogs, OptionsPreviewLiveAndCommitOnOkAsARecordedStep) {
  TRulerData& r = parallel(153);
  auto& p = dynamic_cast<TParallelData&>(r);
  const uint16_t space = p.FRulerData.space;
  // Cancel: the editing copy previewed the change, the stored ruler kept its values.
  EXPECT_FALSE(doRulerOptionWin(*w, [&](QDialog& d) {
    auto& f = static_cast<TFrameOptParallel&>(*static_cast<TFormRulerOption&>(d).FFrame);
    f.numSpace.num.SetValue(80);
    EXPECT_EQ(p.FTmpRulerData.space, 80);
    return int(QDialog::Rejected);
  }));
  EXPECT_EQ(p.FRulerData.space, space);
  // Counted after the cancelled run, so the later + 1 covers the accepted run alone: two edited
  // values make one event.
  const uint32_t before = paper().getEventRecorder()->EventCount();
  EXPECT_TRUE(doRulerOptionWin(*w, [&](QDialog& d) {
    auto& f = static_cast<TFrameOptParallel&>(*static_cast<TFormRulerOption&>(d).FFrame);
    f.numSpace.num.SetValue(80);
    f.numOpacity.num.SetValue(40);
    return int(QDialog::Accepted);
  }));
  EXPECT_EQ(p.FRulerData.space, 80);
  // 40 % of 255 is exactly 102, so truncation plays no part here.
  EXPECT_EQ(p.dens(), 102);
  EXPECT_EQ(paper().getEventRecorder()->EventCount(), before + 1);
  EXPECT_FALSE(w->isRulerEditing());

  // The recording replays to the same ruler.
  const fs::path file = fs::temp_directory_path() / ("zv_rulerdlg_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(paper());
  ASSERT_TRUE(SaveEventFile(file.string(), doc, false));
  TPaper out(&headlessPaperHost(), 64, 64);
  // The unary plus promotes small integer types to int, so a failure prints a number and not a
  // character.
  ASSERT_EQ(StartEventPlaying(out, file.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t res = epsContinue;
  while (res == epsContinue || res == epsWait) res = driver.step();
  EXPECT_EQ(+res, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  // A fatal assertion above returns before this line and leaves the file in the temporary
  // directory.
  fs::remove(file);
  auto* q = dynamic_cast<TParallelData*>(out.getActiveRulerData());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->FRulerData.space, 80);
  EXPECT_EQ(q->dens(), 102);

  udUpdateType ut{};
  ASSERT_TRUE(paper().rulerUndoStep(false, ut));
  // The active ruler is fetched again after the undo instead of relying on p.
  auto* u = dynamic_cast<TParallelData*>(paper().getActiveRulerData());
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->FRulerData.space, space);
  EXPECT_EQ(u->dens(), 153);
}

TEST_F(Dialogs, DialogsMatchTheReviewedPictures) {
  // A fatal assertion in this lambda leaves only the lambda, so the second picture is still
  // checked when the first fails.
  auto check = [](QWidget& wdg, const QString& name) {
    wdg.show();
    QApplication::processEvents();
    const QImage shot = wdg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../dialogs/rulers/reference/%1.png").arg(name);
    // Only the presence of the variable counts, so even a value of 0 rewrites the picture and
    // skips the comparison.
    if (std::getenv("ZV_UPDATE_REFERENCE")) {
      fs::create_directories(fs::path(ref.toStdString()).parent_path());
      ASSERT_TRUE(shot.save(ref));
      return;
    }
    const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull()) << "no reference picture " << ref.toStdString();
    // The loops below use the shot's size to index both images, so the sizes must agree first.
    ASSERT_EQ(shot.size(), want.size());
    int differ = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
        // Adds one per pixel when any channel is off by more than 2: 100 against 102 passes, 100
        // against 103 counts.
        differ += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                  std::abs(qBlue(a) - qBlue(b)) > 2;
      }
    if (differ) shot.save(name + QStringLiteral("_actual.png"));
    EXPECT_EQ(differ, 0) << name.toStdString();
  };
  TRulerData& r = parallel(153);
  // A fixed title keeps the picture independent of whatever name a new ruler gets.
  r.setTitle(u"Ruler 1");
  TFormRulerOption opt;
  opt.setDrawWindow(w.get());
  opt.initView(&r);
  check(opt, QStringLiteral("ruler_options_parallel"));
  ASSERT_TRUE(paper().eventCreateTwoPointPers(sRect{0, 0, 200, 150}, true));
  paper().getActiveRulerData()->setTitle(u"Ruler 2");
  TFormRulerOption pers;
  pers.initView(paper().getActiveRulerData());
  check(pers, QStringLiteral("ruler_options_perspective"));
}

}  // namespace zvt_dialogs_rulers_RulerDialogs_test
