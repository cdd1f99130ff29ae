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
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/presets/PenNibList.h"
#include "playback/paperPlayback.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/panels/DocPanels.h"
#include "ReferencePicture.h"

namespace zvt_toolwindow_presets_PresetChoice_test {

using namespace zv;
namespace fs = std::filesystem;

TEST(PresetChoice, ThePresetsStrokeIsPaintedAndReplays) {
  zvtest::qtApp();
  CAppProfile profile;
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
  EXPECT_FLOAT_EQ(tf.LastBrushParam().opacity, 60);
  EXPECT_TRUE(tf.LastBrushParam().mixColor);
  EXPECT_FALSE(tf.ChoosePreset(list.count()));

  const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(w.get(), &e);
  };
  const QPointF a(40, 60), c(270, 170);
  ev(QEvent::TabletPress, a, 0.9, Qt::LeftButton);
  for (int i = 1; i <= 30; ++i) ev(QEvent::TabletMove, a + (c - a) * (double(i) / 30), 0.9, Qt::LeftButton);
  ev(QEvent::TabletRelease, c, 0, Qt::NoButton);
  zvtest::waitMerged(*w);
  TPaper& p = *w->Paper();
  EXPECT_GE(p.getEventRecorder()->EventCount(), 1u);
  const uint64_t live = zvtest::hashDoc(p);
  const fs::path f = fs::temp_directory_path() / ("zv_presetchoice_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(p);
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  fs::remove(f);
  EXPECT_EQ(zvtest::hashDoc(out), live);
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
  keys = 0;
  tf.BtnPenNibDelClick();
  EXPECT_EQ(nibs.count(), nn);
}


namespace {
// A tool window told whether a free transform or an in-place text edit runs.
struct EditStateTools : TToolForm {
  using TToolForm::TToolForm;
  bool ft = false, te = false;
  bool windowFreeTransform() const override { return ft; }
  bool windowTextEditing() const override { return te; }
};
using PM = TToolForm::ePresetMenu;
using PI = TToolForm::ePresetItem;
}  // namespace

// The pen-size drag and the brush outline read the working brush's radius: half its
// diameter, and for an image tip its scale times half the image's larger side.
TEST(PresetMenus, NibRadiusIsTheWorkingBrushsAndTheOutlineFollowsTheRealOne) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  TPaintParam& a = tf.AliasParam();
  a.setDiameter(30);
  const IToolWindow& itw = tf;
  EXPECT_FLOAT_EQ(itw.SelectNibRadius(), 15);
  EXPECT_FLOAT_EQ(tf.SelectNibRealRadius(), 15);
  // 300 % zoom: the outline is trunc(3 x 15) view pixels
  TViewExchange& x = tf.DocPanels().exchange;
  x.SetDisplayScale(eViewParty::zoomEdit, 3.0f);
  EXPECT_EQ(x.GhostSize(), 45);
  a.setDiameter(11);
  x.SetDisplayScale(eViewParty::zoomEdit, 0.5f);
  EXPECT_EQ(x.GhostSize(), 2);  // trunc(2.75), not rounded
}

// Brush and nib menus: the list items need editing allowed and the list's consent, the
// looks tick the list's type, revert needs a changed set whose file still exists.
TEST(PresetMenus, BrushAndNibMenusEnableAsTheListsAndTheSetsAllow) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  EditStateTools tf(profile, pen, 96);
  auto state = [&](PM m, PI i) {
    tf.PopPresetMenu(m);
    QAction* a = tf.PresetMenuItem(m, i);
    return a && a->isEnabled();
  };
  for (PM m : {PM::brush, PM::nib}) {
    SCOPED_TRACE(int(m));
    for (PI i : {PI::create, PI::duplicate, PI::edit, PI::saveAs, PI::append, PI::replace}) EXPECT_TRUE(state(m, i));
    EXPECT_FALSE(state(m, PI::revert));  // no file yet
  }
  // A free transform in the attached window: nothing of either list may change.
  auto w = zvtest::openWindow(pen, 64, 64);
  tf.SetWindow(w.get());
  tf.ft = true;
  for (PM m : {PM::brush, PM::nib})
    for (PI i : {PI::create, PI::duplicate, PI::remove, PI::edit, PI::saveAs}) EXPECT_FALSE(state(m, i));
  // The looks stay, ticked by the list's type.
  tf.PopPresetMenu(PM::nib);
  EXPECT_TRUE(tf.PresetMenuItem(PM::nib, PI::lookIconL)->isEnabled());
  EXPECT_TRUE(tf.PresetMenuItem(PM::nib, PI::lookIconL)->isChecked());
  EXPECT_FALSE(tf.PresetMenuItem(PM::nib, PI::lookListM)->isChecked());
  EXPECT_EQ(tf.PresetMenuItem(PM::nib, PI::lookText), nullptr);  // the nib list has four looks
  tf.ft = false;
  EXPECT_TRUE(state(PM::brush, PI::create));
  tf.SetWindow(nullptr);
  tf.PresetMenuItem(PM::brush, PI::lookIconM)->trigger();
  EXPECT_EQ(tf.BrushList()->ListType(), lvIconM);
  tf.PopPresetMenu(PM::brush);
  EXPECT_TRUE(tf.PresetMenuItem(PM::brush, PI::lookIconM)->isChecked());
  EXPECT_FALSE(tf.PresetMenuItem(PM::brush, PI::lookListS)->isChecked());
  // show all is the list's and the profile's
  const bool all = tf.BrushList()->ShowAll();
  tf.PresetMenuItem(PM::brush, PI::showAll)->trigger();
  EXPECT_EQ(tf.BrushList()->ShowAll(), !all);
  EXPECT_EQ(profile.ShowAllBrushes, !all);

  // Revert: a saved set is not revertible until it changes, and no more once its file
  // has gone; reverting brings the file's list back.
  CPenMethodMngr& brushes = tf.Presets().PenMtdMngr();
  const fs::path f = fs::temp_directory_path() / ("zv_presetmenu_" + std::to_string(getpid()) + ".zbr");
  ASSERT_TRUE(tf.Presets().SavePMT(f.string()));
  ASSERT_TRUE(tf.Presets().LoadPMT(f.string(), false));
  const int n = brushes.count();
  EXPECT_FALSE(state(PM::brush, PI::revert));
  ASSERT_GE(brushes.appendMethodDup(brushes.getObj(0)), 0);
  EXPECT_TRUE(state(PM::brush, PI::revert));
  tf.PresetMenuItem(PM::brush, PI::revert)->trigger();
  EXPECT_EQ(brushes.count(), n);
  EXPECT_FALSE(brushes.Modified());
  ASSERT_GE(brushes.appendMethodDup(brushes.getObj(0)), 0);
  fs::remove(f);
  EXPECT_FALSE(state(PM::brush, PI::revert));
}

// Deleting through a menu asks first; a drop onto a delete button does not.
TEST(PresetMenus, MenusAskBeforeDeletingAndDropsDoNot) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CPenMethodMngr& brushes = tf.Presets().PenMtdMngr();
  CPenShapeMngr& nibs = tf.Presets().PenNibMngr();
  int questions = 0;
  bool answer = false;
  tf.confirmPresetDelete = [&](const std::string&) { return ++questions, answer; };
  tf.presetKeyState = [] { return 0u; };
  TPenMethodListView& bl = *tf.BrushList();
  TPenNibListView& nl = *tf.NibList();

  // duplicate through the menu, then delete that copy: asked, No keeps it, Yes deletes
  const int n = brushes.count();
  bl.SelectItem(1, true);
  tf.PopPresetMenu(PM::brush);
  tf.PresetMenuItem(PM::brush, PI::duplicate)->trigger();
  ASSERT_EQ(brushes.count(), n + 1);
  bl.SelectItem(n, true);
  tf.PopPresetMenu(PM::brush);
  tf.PresetMenuItem(PM::brush, PI::remove)->trigger();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(brushes.count(), n + 1);
  answer = true;
  tf.PresetMenuItem(PM::brush, PI::remove)->trigger();
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(brushes.count(), n);

  // the drop buttons take only their own list's entries
  using D = TToolForm::eDropButton;
  EXPECT_FALSE(tf.PresetDropAccepted(D::brushNew, &nl));
  EXPECT_FALSE(tf.PresetDropAccepted(D::nibDel, &bl));
  EXPECT_FALSE(tf.PresetDropAccepted(D::swatchNew, &bl));
  bl.SelectItem(1, true);
  ASSERT_TRUE(tf.PresetDropAccepted(D::brushNew, &bl));
  tf.PresetDrop(D::brushNew, &bl);
  ASSERT_EQ(brushes.count(), n + 1);
  bl.SelectItem(n, true);
  tf.PresetDrop(D::brushDel, &bl);
  EXPECT_EQ(brushes.count(), n);
  const int nn = nibs.count();
  nl.SelectItem(0, true);
  tf.PresetDrop(D::nibNew, &nl);
  ASSERT_EQ(nibs.count(), nn + 1);
  nl.SelectItem(nn, true);
  tf.PresetDrop(D::nibDel, &nl);
  EXPECT_EQ(nibs.count(), nn);
  EXPECT_EQ(questions, 2);  // no drop asked

  // A brush copied by a drop is a whole brush: saved and read back, it is the original.
  bl.SelectItem(1, true);
  tf.PresetDrop(D::brushNew, &bl);
  ASSERT_EQ(brushes.count(), n + 1);
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("zv_dropcopy_" + std::to_string(::getpid()) + ".pmt")).string();
  ASSERT_TRUE(tf.Presets().SavePMT(file));
  ASSERT_TRUE(tf.Presets().LoadPMT(file, false));
  std::filesystem::remove(file);
  ASSERT_EQ(brushes.count(), n + 1);
  TPaintParam original(pmPencil6), copy(pmPencil6);
  ASSERT_TRUE(original.Read(brushes.getObj(1), false));
  ASSERT_TRUE(copy.Read(brushes.getObj(n), false));
  EXPECT_EQ(copy.mode(), original.mode());
  EXPECT_TRUE(copy.isSameParameters(original));
  EXPECT_EQ(brushes.getObj(n)->Name(), brushes.getObj(1)->Name());
}

// The option view's menu works on the brush list for a painting tool and on the
// gradient frame's list for the gradient tool; any other tool leaves it as it was.
TEST(PresetMenus, TheOptionMenuFollowsTheToolsList) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  QAction* create = tf.PresetMenuItem(PM::option, PI::create);
  QAction* revert = tf.PresetMenuItem(PM::option, PI::revert);
  QAction* dbl = tf.PresetMenuItem(PM::option, PI::dblClick);
  ASSERT_TRUE(create && revert && dbl);

  tf.ChangeToolMode(tdPencil6);
  EXPECT_EQ(tf.OptionList(), tf.BrushList());
  tf.PopPresetMenu(PM::option);
  EXPECT_EQ(create->text(), QStringLiteral("&New Brush..."));
  EXPECT_EQ(revert->text(), QStringLiteral("Re&vert Brush Set..."));
  EXPECT_FALSE(revert->isEnabled());
  EXPECT_FALSE(dbl->isVisible());  // the brush frames open no editor on a double click

  tf.ChangeToolMode(tdGradient);
  TGradientListView* grads = tf.OptionFrames().FFrameOptGradation->FDrpGrad;
  EXPECT_EQ(tf.OptionList(), grads);
  EXPECT_EQ(grads->Manager(), &tf.Presets().GradMngr());
  tf.PopPresetMenu(PM::option);
  EXPECT_EQ(create->text(), QStringLiteral("&New Gradient..."));
  EXPECT_TRUE(dbl->isVisible());
  EXPECT_FALSE(dbl->isChecked());
  // the double-click choice switches the gradient list's editor with the profile
  dbl->trigger();
  EXPECT_TRUE(profile.OptionListDblClick);
  EXPECT_TRUE(grads->Has(lvcEditDialog));
  EXPECT_TRUE(tf.FDrpPenMtd->Has(lvcEditDialog));  // and the older panel's brush list's
  dbl->trigger();
  EXPECT_FALSE(grads->Has(lvcEditDialog));
  EXPECT_FALSE(tf.FDrpPenMtd->Has(lvcEditDialog));
  // duplicate puts a copy at the end of the gradient set
  CGradMngr& gm = tf.Presets().GradMngr();
  const int g = gm.count();
  tf.PopPresetMenu(PM::option);
  ASSERT_TRUE(tf.PresetMenuItem(PM::option, PI::duplicate)->isEnabled());
  tf.PresetMenuItem(PM::option, PI::duplicate)->trigger();
  EXPECT_EQ(gm.count(), g + 1);

  // the eyedropper has no list: the menu keeps the words and states it had
  tf.ChangeToolMode(tdSpuit);
  EXPECT_EQ(tf.OptionList(), nullptr);
  create->setEnabled(false);
  tf.PopPresetMenu(PM::option);
  EXPECT_EQ(create->text(), QStringLiteral("&New Gradient..."));
  EXPECT_FALSE(create->isEnabled());
  tf.PresetMenuItem(PM::option, PI::duplicate)->trigger();  // nothing to copy
  EXPECT_EQ(gm.count(), g + 1);
}

// Choosing a gradient in the gradient frame's list makes it the set's current one and
// the frame shows the attributes it paints with.
TEST(PresetMenus, TheGradientFramesListChoosesTheGradient) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  tf.ChangeToolMode(tdGradient);
  CGradMngr& gm = tf.Presets().GradMngr();
  ASSERT_GE(gm.count(), 2);
  TFrameOptGradation& f = *tf.OptionFrames().FFrameOptGradation;
  // a gradient keeping its own settings: radial, there and back, 3 repeats
  const int k = gm.count() - 1;
  SGradAttr own{1, 2, uint8_t(gmReturn), uint8_t(grTimes), 3};
  gm.getGrad(k)->attr = own;
  ASSERT_TRUE(f.FDrpGrad->SelectItem(k, true));
  EXPECT_EQ(gm.getCurIndex(), k);
  EXPECT_EQ(f.cmbGrad->currentIndex(), 2);
  EXPECT_TRUE(f.FBtnReturn->Down());
  EXPECT_FLOAT_EQ(f.NumRepeat.num.Value(), 3);
  SGradAttr used;
  ASSERT_TRUE(tf.currentGradAttr(used));
  EXPECT_EQ(used.gradType, 2);
  EXPECT_EQ(used.gradRepCnt, 3);
}

// The tool box's gradient choice, the older panel's list and the gradient frame's list
// show one choice: a choice in either shows the chosen gradient's attributes in the frame
// (or the older panel's controls), and the gradient tool's previous and next keys step
// through the set without wrapping.
TEST(PresetMenus, TheGradientListsStayInStepAndTheKeysStepThroughThem) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CGradMngr& gm = tf.Presets().GradMngr();
  ASSERT_GE(gm.count(), 3);
  const int last = gm.count() - 1;
  TFrameOptGradation& f = *tf.OptionFrames().FFrameOptGradation;
  SGradAttr own{1, 2, uint8_t(gmReturn), uint8_t(grTimes), 3};
  gm.getGrad(last)->attr = own;

  // chosen in the tool box: the frame shows the gradient's own settings
  tf.ChangeToolMode(tdGradient);
  ASSERT_TRUE(tf.FChkGrad->SelectItem(last, true));
  EXPECT_EQ(f.FDrpGrad->SelectIndex(), last);
  EXPECT_EQ(tf.FDrpGrad->SelectIndex(), last);
  EXPECT_EQ(f.cmbGrad->currentIndex(), 2);
  EXPECT_TRUE(f.FBtnReturn->Down());

  // the keys of the gradient tool
  ASSERT_TRUE(f.FDrpGrad->SelectItem(1, true));
  EXPECT_EQ(tf.FChkGrad->SelectIndex(), 1);
  EXPECT_TRUE(tf.stepBrush(true));
  EXPECT_EQ(gm.getCurIndex(), 2);
  EXPECT_TRUE(tf.stepBrush(false));
  EXPECT_TRUE(tf.stepBrush(false));
  EXPECT_EQ(gm.getCurIndex(), 0);
  EXPECT_TRUE(tf.stepBrush(false));  // handled, but no wrap
  EXPECT_EQ(gm.getCurIndex(), 0);
  tf.FDrpGrad->SelectItem(last - 1, true);
  EXPECT_TRUE(tf.stepBrush(true));
  EXPECT_EQ(gm.getCurIndex(), last);
  EXPECT_EQ(f.cmbGrad->currentIndex(), 2);  // the stepped-to gradient's settings show
  EXPECT_TRUE(tf.stepBrush(true));
  EXPECT_EQ(gm.getCurIndex(), last);
  tf.ChangeToolMode(tdSelectRectangle);
  EXPECT_FALSE(tf.stepBrush(true));

  // the older panel's gradient controls read and write the working gradient's settings
  tf.setUseOldOptionView(true);
  tf.ReadGradAttr();
  EXPECT_TRUE(tf.FBtnGradCir->Down());
  EXPECT_FALSE(tf.FBtnGradLine->Down());
  EXPECT_TRUE(tf.FBtnGradRet->Down());
  EXPECT_FALSE(tf.FBtnGradInf->Down());
  EXPECT_TRUE(tf.FBtnGradRemind->Down());
  EXPECT_FLOAT_EQ(tf.NumGradRep.Value(), 3);
  tf.FBtnGradRad->SetDown(true);
  tf.FBtnGradInf->SetDown(true);
  tf.NumGradRep.SetValue(7);
  const SGradAttr a = tf.FChkGrad->AliasAttr();
  EXPECT_EQ(a.gradType, gtRot);
  EXPECT_EQ(a.gradRep, grEndless);
  EXPECT_EQ(a.gradMap, gmReturn);
  EXPECT_EQ(a.gradRepCnt, 7);
  EXPECT_EQ(a.enbAttr, 1);
}

// The older panel's brush list holds the presets of the tool's paint mode: choosing one
// makes it the working brush, the name edit renames the working brush, and the new and
// delete buttons add and remove presets (Alt deletes without asking).
TEST(PresetMenus, TheOlderPanelsBrushListChoosesAndNamesTheBrush) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  tf.setUseOldOptionView(true);
  tf.ChangeToolMode(tdPencil6);
  CPenMethodMngr& bm = tf.Presets().PenMtdMngr();
  const int n = bm.count(), inMode = tf.FDrpPenMtd->ItemCount();
  ASSERT_GT(inMode, 0);
  tf.FBtnToolNewClick();
  ASSERT_EQ(bm.count(), n + 1);
  ASSERT_EQ(tf.FDrpPenMtd->ItemCount(), inMode + 1);
  const int first = tf.FDrpPenMtd->SelectIndex();
  ASSERT_TRUE(tf.FDrpPenMtd->SelectItem(first, true));
  const std::string original = tf.AliasParam().FItemName;
  EXPECT_EQ(tf.EdtToolName->text().toStdString(), original);

  tf.EdtToolName->setText(QStringLiteral("Mine"));
  tf.ToolNameChange(tf.EdtToolName);
  EXPECT_EQ(tf.AliasParam().FItemName, "Mine");

  // the copy at the end becomes the working brush, with the copied name
  ASSERT_TRUE(tf.FDrpPenMtd->SelectItem(inMode, true));
  EXPECT_EQ(tf.FDrpPenMtd->SelectIndex(), inMode);
  EXPECT_EQ(bm.getCurIndex(), tf.FDrpPenMtd->GetMngrIndex(inMode));
  EXPECT_EQ(tf.AliasParam().FItemName, original);
  EXPECT_EQ(tf.EdtToolName->text().toStdString(), original);

  int questions = 0;
  tf.confirmPresetDelete = [&](const std::string&) { return ++questions, true; };
  tf.presetKeyState = [] { return 2u; };  // Alt
  tf.FBtnToolDelClick();
  EXPECT_EQ(bm.count(), n);
  EXPECT_EQ(questions, 0);
}

// The swatch view: its new button puts the current colour at the end; a colour dragged
// from any swatch list onto it is copied to the end, onto the delete button deleted.
TEST(PresetMenus, SwatchButtonsMenuAndDrops) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  EditStateTools tf(profile, pen, 96);
  TSwatchListView& sw = *tf.SwatchList();
  TSwatchMngr& m = *sw.Manager();
  const int n = m.ItemCount();
  tf.FBtnSwtNewClick();
  ASSERT_EQ(m.ItemCount(), n + 1);

  using D = TToolForm::eDropButton;
  TSwatchListView other;
  auto own = std::make_unique<TSwatchMngr>();
  own->InsertItem(0, TColor32(0xFF123456u));
  other.Attach(std::move(own));
  other.SelectItem(0, true);
  ASSERT_EQ(other.LastIndex(), 0);
  ASSERT_TRUE(tf.PresetDropAccepted(D::swatchNew, &other));
  EXPECT_FALSE(tf.PresetDropAccepted(D::swatchDel, &other));  // only this view's own colours
  tf.PresetDrop(D::swatchNew, &other);
  ASSERT_EQ(m.ItemCount(), n + 2);
  EXPECT_EQ(m.GetColor(n + 1) | 0xFF000000u, 0xFF123456u);
  EXPECT_EQ(other.ItemCount(), 1);
  sw.SelectItem(n + 1, true);
  ASSERT_EQ(sw.LastIndex(), n + 1);
  tf.PresetDrop(D::swatchDel, &sw);
  EXPECT_EQ(m.ItemCount(), n + 1);

  // the menu: a text edit stops the looks and the set commands, not a new colour
  tf.te = true;
  tf.PopPresetMenu(PM::swatch);
  EXPECT_TRUE(tf.PresetMenuItem(PM::swatch, PI::create)->isEnabled());
  EXPECT_FALSE(tf.PresetMenuItem(PM::swatch, PI::lookIconM)->isEnabled());
  EXPECT_FALSE(tf.PresetMenuItem(PM::swatch, PI::saveAs)->isEnabled());
  tf.te = false;
  // a new colour starts from the pen's colour; cancelled, nothing is added
  const auto keep = SwatchPickerDialog;
  uint32_t offered = 0;
  bool ok = false;
  SwatchPickerDialog = [&](TColorPickerValue& v) {
    offered = PickerValueToARGB(v, 255);
    return ok;
  };
  pen.SetDrawColor(0xFF40A020u);
  tf.PresetMenuItem(PM::swatch, PI::create)->trigger();
  EXPECT_EQ(offered, 0xFF40A020u);
  EXPECT_EQ(m.ItemCount(), n + 1);
  ok = true;
  tf.PresetMenuItem(PM::swatch, PI::create)->trigger();
  SwatchPickerDialog = keep;
  ASSERT_EQ(m.ItemCount(), n + 2);
  EXPECT_EQ(m.GetColor(n + 1) | 0xFF000000u, 0xFF40A020u);
}


// A colour dragged with the mouse out of the swatch list and released over the view's
// delete button is deleted there.
TEST(PresetMenus, AColourDraggedOntoTheDeleteButtonGoes) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  QWidget* view = tf.View(dvSwatch);
  view->setParent(nullptr);
  view->resize(200, 180);
  view->show();
  QApplication::processEvents();
  TSwatchListView& sw = *tf.SwatchList();
  TSwatchMngr& m = *sw.Manager();
  const int n = m.ItemCount();
  ASSERT_GT(n, 2);
  const TColor32 second = m.GetColor(1);
  EXPECT_FALSE(tf.SwatchButton(true)->isEnabled());
  const auto send = [&](QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent e(t, at, sw.mapToGlobal(at), b, bs, Qt::NoModifier);
    QApplication::sendEvent(&sw, &e);
  };
  const TRect r = sw.GetItemRect(0);
  const QPoint start(sw.InnerRect().Left + (r.Left + r.Right) / 2, sw.InnerRect().Top + (r.Top + r.Bottom) / 2);
  const QPoint over = sw.mapFromGlobal(tf.SwatchButton(true)->mapToGlobal(QPoint(11, 11)));
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(sw.Dragging());
  // the delete button wakes only while a colour that may go is dragged
  EXPECT_TRUE(tf.SwatchButton(true)->isEnabled());
  send(QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(tf.SwatchButton(true)->isEnabled());  // still awake over itself
  send(QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(m.ItemCount(), n - 1);
  EXPECT_EQ(m.GetColor(0), second);
  EXPECT_FALSE(tf.SwatchButton(true)->isEnabled());
}


// A brush value changed in the option frames goes over the chosen preset when the
// profile saves at once; otherwise only the pen gets it. A preset of another paint
// mode is never written.
TEST(PresetMenus, FrameChangesAreSavedIntoTheChosenPresetWhenAutoSaveIsOn) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CPenMethodMngr& list = tf.Presets().PenMtdMngr();
  auto indexOf = [&](TPaintMode want) {
    for (int i = 0; i < list.count(); ++i) {
      TPaintMode m;
      if (GetPaintModeOfMethod(*list.getObj(i), m) && m == want) return i;
    }
    return -1;
  };
  auto storedDensity = [&](int i) {
    TPaintParam p(pmPencil6);
    p.Read(list.getObj(i), false);
    return p.FDensity;
  };
  const int pencil = indexOf(pmPencil6), wash = indexOf(pmWaterColor6);
  ASSERT_GE(pencil, 0);
  ASSERT_GE(wash, 0);
  auto w = zvtest::openWindow(pen, 64, 64);
  tf.SetWindow(w.get());
  ASSERT_TRUE(tf.ChoosePreset(pencil));
  SNumRow& dens = tf.OptionFrames().FFrameOptBrush->FrameOptBrush->NumBrushDens;
  const float before = storedDensity(pencil);

  profile.DrawToolAutoSave = false;
  dens.num.SetValue(37);
  EXPECT_FLOAT_EQ(tf.LastBrushParam().opacity, 37);
  EXPECT_FLOAT_EQ(storedDensity(pencil), before);

  profile.DrawToolAutoSave = true;
  list.setModified(false);
  dens.num.SetValue(25);  // a fraction the stored thousandths hold exactly
  EXPECT_FLOAT_EQ(storedDensity(pencil), 0.25f);
  EXPECT_TRUE(list.Modified());
  // A typed 41 % is the Single just below 0.41; it is kept as typed, in the list and
  // through the set's file.
  dens.num.SetValue(41);
  EXPECT_EQ(storedDensity(pencil), 0.41f);
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("zv_autosave_" + std::to_string(::getpid()) + ".pmt")).string();
  ASSERT_TRUE(tf.Presets().SavePMT(file));
  ASSERT_TRUE(tf.Presets().LoadPMT(file, false));
  std::filesystem::remove(file);
  EXPECT_EQ(storedDensity(pencil), 0.41f);
  // The pen-size tool chosen without a drag under way: the change is saved all the same.
  tf.SetToolSubMode(tskChangePenSize);
  dens.num.SetValue(45);
  EXPECT_FLOAT_EQ(storedDensity(pencil), 0.45f);
  tf.SetToolSubMode(tskDrawLocus);

  // the chosen entry is a watercolour while the pencil is worked on: left alone
  const float washBefore = storedDensity(wash);
  list.setCurIndex(wash);
  dens.num.SetValue(55);
  EXPECT_FLOAT_EQ(tf.LastBrushParam().opacity, 55);
  EXPECT_FLOAT_EQ(storedDensity(wash), washBefore);
  EXPECT_FALSE(tf.SaveWorkingBrush());
  tf.SetWindow(nullptr);
}

TEST(PresetChoice, BrushAndNibViewsMatchTheirReviewedPictures) {
  zvtest::qtApp();
  CAppProfile profile;
  profile.ShowAllBrushes = true;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  const struct {
    TDockViewTag tag;
    const char* name;
  } views[] = {{dvBrush, "brush_view"}, {dvPenNib, "nib_view"}, {dvSwatch, "swatch_view"}};
  for (const auto& v : views) {
    QWidget* w = tf.View(v.tag);
    ASSERT_NE(w, nullptr);
    w->setParent(nullptr);
    w->resize(200, 180);
    w->show();
    QApplication::processEvents();
    zvtest::matchesReferencePicture(w, QStringLiteral(ZV_CORPUS_DIR "/../toolwindow/reference/") + v.name + ".png",
                                    v.name, 40);
  }
}

}  // namespace zvt_toolwindow_presets_PresetChoice_test
