// A brush preset chosen in the tool window paints with the preset's brush, and the
// recording of that painting replays to the same document.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <unistd.h>

#include "../docwindow/drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../ui/QtTestApp.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "playback/paperPlayback.h"
#include "toolwindow/ToolForm.h"

using namespace zv;
namespace fs = std::filesystem;

// Drives a TToolForm through its own lists, buttons and callbacks and checks the managers, the
// stroke and the pictures that result. The first test appends a preset, selects it, sends a pen
// stroke to an attached window, then saves the events and plays them into a second paper whose
// hash must equal the live one. The other tests need no document window: one answers the delete
// question and the nib creator through replaced callbacks, the other takes two views out of the
// form to compare them with stored pictures.
TEST(PresetChoice, ThePresetsStrokeIsPaintedAndReplays) {
  zvtest::qtApp();
  CAppProfile profile;
  // With the list unfiltered, the index appendMethod returns also serves as the row given to
  // SelectItem.
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CPenMethodMngr& list = tf.Presets().PenMtdMngr();
  TPaintParam wash(pmWaterColor6);
  wash.FItemName = "wash";
  wash.FDiameter = 30;
  wash.FDensity = 0.6f;
  wash.FEffect2 = 40;
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  ASSERT_TRUE(wash.Write(b.get()));
  // The move hands the preset to the list and leaves b null, so from here it is reached by idx.
  const int idx = list.appendMethod(std::move(b));
  ASSERT_GE(idx, 0);

  pen.SetDrawColor(0xFF3060A0u);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  tf.SetWindow(w.get());
  // chosen in the brush view's list, as a painter does
  ASSERT_NE(tf.BrushList(), nullptr);
  ASSERT_TRUE(tf.BrushList()->SelectItem(idx, true));
  EXPECT_EQ(tf.ToolMode(), tdWaterColor6);
  EXPECT_EQ(list.getCurIndex(), idx);
  EXPECT_FLOAT_EQ(tf.LastBrushParam().diameter, 30);
  // The density is a fraction and the opacity a percentage: 0.6 becomes 60, while the diameter of
  // 30 passes unchanged.
  EXPECT_FLOAT_EQ(tf.LastBrushParam().opacity, 60);
  EXPECT_TRUE(tf.LastBrushParam().mixColor);
  // Valid indexes end at count() - 1, so count() is the first one that must be refused.
  EXPECT_FALSE(tf.ChoosePreset(list.count()));

  const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(w.get(), &e);
  };
  const QPointF a(40, 60), c(270, 170);
  ev(QEvent::TabletPress, a, 0.9, Qt::LeftButton);
  // The offset is (230, 110), so a move advances about (7.67, 3.67), and i = 30 lands exactly on
  // c.
  for (int i = 1; i <= 30; ++i) ev(QEvent::TabletMove, a + (c - a) * (double(i) / 30), 0.9, Qt::LeftButton);
  ev(QEvent::TabletRelease, c, 0, Qt::NoButton);
  zvtest::waitMerged(*w);
  TPaper& p = *w->Paper();
  EXPECT_GE(p.__getEventMngr()->EventCount(), 1u);
  const uint64_t live = zvtest::hashDoc(p);
  // The process id keeps test processes running at the same time from sharing a file.
  const fs::path f = fs::temp_directory_path() / ("zv_presetchoice_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(p);
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  // The stroke reaches (270, 170), well outside 64 x 64, so the replay itself has to bring this
  // paper to the recorded state.
  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  // Starting at epsContinue makes the loop step at least once; a result other than continue or
  // wait ends it, a fault included.
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  fs::remove(f);
  EXPECT_EQ(zvtest::hashDoc(out), live);
  // w is declared after tf and so is destroyed first; detaching keeps the form from holding a dead
  // window.
  tf.SetWindow(nullptr);
}

// The New and Delete buttons under the brush and nib lists.
TEST(PresetChoice, NewAndDeleteButtonsOfTheBrushAndNibViews) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CPenMethodMngr& brushes = tf.Presets().PenMtdMngr();
  CPenShapeMngr& nibs = tf.Presets().PenNibMngr();
  int questions = 0;
  bool answer = false;
  uint32_t keys = 0;
  // The comma expression counts the question, then returns answer. Both callbacks capture by
  // reference, so later changes to answer and keys take effect without setting them again.
  tf.confirmPresetDelete = [&](const std::string&) { return ++questions, answer; };
  tf.presetKeyState = [&] { return keys; };

  // a second brush of a mode, as the last of a mode is never deleted
  ASSERT_GE(brushes.appendMethodDup(brushes.getObj(1)), 0);
  const int n = brushes.count();
  tf.BrushList()->SelectItem(n - 1, false);
  ASSERT_TRUE(tf.BrushList()->CanDeleteItem(n - 1));
  tf.BtnBrushDelClick();  // asked, No: kept
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(brushes.count(), n);
  keys = 2;  // Alt: deleted without a question
  tf.BtnBrushDelClick();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(brushes.count(), n - 1);

  // a new nib is a copy of the nib of the brush chosen in the brush list
  const int nn = nibs.count();
  tf.BrushList()->SelectItem(0, false);
  const CPenShapeObj* src = brushes.getObj(brushes.getCurIndex())->getShapeObj();
  ASSERT_NE(src, nullptr);
  bool created = false;
  const CPenShapeObj* offered = nullptr;
  // The creator is a static member, shared beyond this form. It is put back right after the click,
  // before an ASSERT can leave the test, as the replacement refers to local variables.
  const auto keep = TPenNibListView::ShowPenNibCreator;
  TPenNibListView::ShowPenNibCreator = [&](TPenNibListView* l, const CPenShapeObj* o) {
    offered = o;
    created = l->Manager()->appendShapeDup(o) >= 0;
    return created;
  };
  tf.BtnPenNibNewClick();
  TPenNibListView::ShowPenNibCreator = keep;
  ASSERT_TRUE(created);
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(nibs.count(), nn + 1);
  EXPECT_EQ(+nibs.getObj(nn)->getPenParam().radius, +src->getPenParam().radius);
  // the nib view deletes too; its last nib is never deleted
  tf.NibList()->SelectItem(nn, false);
  answer = true;
  // With Alt released the deletion goes through the question again, now answered yes.
  keys = 0;
  tf.BtnPenNibDelClick();
  EXPECT_EQ(nibs.count(), nn);
}

#include "ReferencePicture.h"

TEST(PresetChoice, BrushAndNibViewsMatchTheirReviewedPictures) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  const struct {
    TDockViewTag tag;
    const char* name;
  } views[] = {{dvBrush, "brush_view"}, {dvPenNib, "nib_view"}};
  for (const auto& v : views) {
    QWidget* w = tf.View(v.tag);
    ASSERT_NE(w, nullptr);
    // Without a parent the view is a top-level window, so it can take a fixed size and be shown
    // apart from the dock layout.
    w->setParent(nullptr);
    w->resize(200, 180);
    w->show();
    // Pending layout and paint events run here, before the picture is compared.
    QApplication::processEvents();
    zvtest::matchesReferencePicture(w, QStringLiteral(ZV_CORPUS_DIR "/../toolwindow/reference/") + v.name + ".png",
                                    v.name, 40);
  }
}
