// The brush editor and its frames: what an edit keeps, the kind rows of every
// generation, the nib picture's removal, and both editors against their reviewed
// pictures. New references on purpose: ZV_UPDATE_REFERENCE=1 ./BrushEditor_test
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "../ui/QtTestApp.h"
#include "ReferencePicture.h"
#include "files/PenPresetFile.h"
#include "panels/presets/BrushEditor.h"
#include "pixels/channel.h"
#include "platform/Notice.h"

namespace zvt_panels_presets_BrushEditor_test {

using namespace zv;

namespace {

// Builds a preset the way a brush set stores one: the shape object is attached first, then Write
// puts the parameters into the method. A failed write is only recorded as a test failure, so the
// caller still gets an object. The caller owns the result and normally hands it straight to
// appendMethod.
std::unique_ptr<CPenMethodObj> brushOf(const TPaintParam& p) {
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  // The cast lets callers pass a temporary such as TPaintParam(pmPencil6), which can bind only to
  // a const reference.
  EXPECT_TRUE(const_cast<TPaintParam&>(p).Write(b.get()));
  return b;
}

// Every field set here is compared again after the edit test applies its change. FDensity is left
// out because it is the one value that test edits.
void eraser5(TPaintParam& p) {
  p.FItemName = "old rubber";
  p.FDiameter = 23;
  p.FSpace = 0.3f;
  p.FAutoSpace = false;
  p.FPrsRadius = true;
  p.FDiameterJitter = 12;
  p.FSmoothLevel = 5;
}

// The name serves twice, as the file stem and as the label of the comparison: "nib_editor" is
// compared with panels/reference/nib_editor.png.
void matchesReference(QWidget* w, const char* name) {
  zvtest::matchesReferencePicture(
      w, QStringLiteral(ZV_CORPUS_DIR "/../panels/reference/") + QString::fromLatin1(name) + ".png",
      QString::fromLatin1(name), 60);
}

// Members are destroyed in reverse order, so the list goes before the brush set it is attached to.
// Each test makes its editor as a local, which ends before any of these members do.
struct Editor : zvtest::QtFixture {
  CPenMethodMngr brushes;
  CPenShapeMngr nibs;
  TPenMethodListView tool;
  CQuietNotice quiet;
  Editor() {
    setNotice(&quiet);
    tool.SetSupportCommand(LvCmd(lvcSelect));
  }
  // The destructor body runs before the members are destroyed, so the global notice no longer
  // points at quiet when quiet goes.
  ~Editor() override { setNotice(nullptr); }
};

// A null method or an unreadable mode records a failure and answers pmBlur1, which differs from
// the mode the caller expects.
TPaintMode modeOf(const CPenMethodObj* m) {
  TPaintMode r = pmBlur1;
  EXPECT_TRUE(m && GetPaintModeOfMethod(*m, r));
  return r;
}

}  // namespace

TEST(BrushKindRows, EveryModeOfALevelHasItsRow) {
  EXPECT_TRUE(BrushKindRows(pl2).empty());
  const auto r4 = BrushKindRows(pl4);
  // Must stop the test on a wrong size, since rows up to index 6 are read next.
  ASSERT_EQ(r4.size(), 9u);
  EXPECT_EQ(r4[0], pmPencil4);
  EXPECT_EQ(r4[6], pmSpread4);
  EXPECT_EQ(BrushKindRows(pl5)[1], pmEraser5);
  EXPECT_EQ(BrushKindRows(pl6)[3], pmAirBrush6);
}

TEST_F(Editor, NibFrameLimitsAndRoundness) {
  TFramePenNibEditor f;
  TPaintParam blur(pmBlur4), pencil(pmPencil6);
  // One frame is updated for two modes in turn, so the radius limit has to follow the mode and not
  // stay as first set.
  f.UpdateControls(blur);
  EXPECT_FLOAT_EQ(f.NumRadius.ValueMax(), 400);
  f.UpdateControls(pencil);
  EXPECT_FLOAT_EQ(f.NumRadius.ValueMax(), 1000);
  // The frame shows roundness, the complement of the aspect in percent: aspect 0.25 shows as (1 -
  // 0.25) * 100 = 75, and an entered 40 comes back as 1 - 0.40 = 0.6.
  pencil.FAspect = 0.25f;
  f.SetPaintParam(&pencil);
  EXPECT_FLOAT_EQ(f.NumAspect.Value(), 75);
  f.NumAspect.SetValue(40);
  f.GetPaintParam(&pencil);
  EXPECT_FLOAT_EQ(pencil.FAspect, 0.6f);
}

TEST_F(Editor, OneEditedValueKeepsTheRestAndTheGeneration) {
  brushes.appendMethod(brushOf(TPaintParam(pmPencil6)));
  TPaintParam want(pmEraser5);
  eraser5(want);
  brushes.appendMethod(brushOf(want));
  tool.Attach(&brushes, nullptr);
  // Selects the level 5 eraser, not the level 6 pencil before it, so an editor that took the first
  // brush or moved the preset to another generation would be noticed.
  tool.SetSelectIndex(1);
  TFormBrushEditor d(tool, nibs, nullptr);
  d.SetEditorType(beEditPenMtd);
  EXPECT_EQ(d.GrpPenMtd->CmbType->count(), 4);
  EXPECT_EQ(d.GrpPenMtd->GetPaintMode(), pmEraser5);
  // Loading a brush into the controls must not count as an edit; only the density change below may
  // enable the button.
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  d.GrpPenMtd->NumDensity.SetValue(40);
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  d.ButtonOKClick();
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  EXPECT_TRUE(brushes.Modified());

  bool ok = false;
  // Reads the preset back out of the set itself, so the checks cover what was stored and not what
  // the controls show.
  TPaintParam back(*brushes.getObj(1), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.mode(), pmEraser5);
  EXPECT_FLOAT_EQ(back.FDensity, 0.4f);
  EXPECT_EQ(back.FItemName, want.FItemName);
  EXPECT_FLOAT_EQ(back.FDiameter, want.FDiameter);
  EXPECT_FLOAT_EQ(back.FSpace, want.FSpace);
  EXPECT_EQ(back.FAutoSpace, want.FAutoSpace);
  EXPECT_EQ(back.FPrsRadius, want.FPrsRadius);
  EXPECT_FLOAT_EQ(back.FDiameterJitter, want.FDiameterJitter);
  EXPECT_EQ(back.FSmoothLevel, want.FSmoothLevel);
}

TEST_F(Editor, AnEditedPresetSurvivesItsFile) {
  TPaintParam wc(pmWaterColor6);
  wc.FItemName = "wash";
  wc.FDiameter = 31;
  wc.FEffect2 = 35;
  wc.FEffect3 = 45;
  wc.FRotation = 30;
  wc.FAspect = 0.5f;
  wc.FAngleJitter = 7;
  brushes.appendMethod(brushOf(wc));
  brushes.makeDefault();
  tool.Attach(&brushes, nullptr);
  // The edit and the check after loading both use index 0, so the wash has to be still first after
  // makeDefault.
  tool.SetSelectIndex(0);
  {
    TFormBrushEditor d(tool, nibs, nullptr);
    d.SetEditorType(beEditPenMtd);
    d.GrpPenNib->NumAspect.SetValue(75);  // roundness 75 shown means aspect 0.25
    d.ButtonOKClick();
  }
  // The process id keeps test programs running at the same time from sharing one file.
  const auto path = (std::filesystem::temp_directory_path() / ("zv_brush_edit_" + std::to_string(getpid()) + ".pmt")).string();
  ASSERT_EQ(WritePenMethodFile(path, brushes), ST_OK);
  CPenMethodMngr in;
  ASSERT_TRUE(LoadPenMethods(in, path, false));
  std::filesystem::remove(path);
  bool ok = false;
  TPaintParam back(*in.getObj(0), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(modeOf(in.getObj(0)), pmWaterColor6);
  EXPECT_FLOAT_EQ(back.FAspect, 0.25f);
  EXPECT_EQ(back.FItemName, "wash");
  EXPECT_FLOAT_EQ(back.FDiameter, 31);
  EXPECT_FLOAT_EQ(back.FEffect2, 35);
  EXPECT_FLOAT_EQ(back.FEffect3, 45);
  EXPECT_FLOAT_EQ(back.FRotation, 30);
  EXPECT_FLOAT_EQ(back.FAngleJitter, 7);
}

TEST_F(Editor, RemovingTheNibPictureIsApplied) {
  brushes.makeDefault();
  tool.Attach(&brushes, nullptr);
  tool.SetSelectIndex(0);
  auto img = std::make_unique<CPenShapeObj>();
  img->setData(ClearedPenShapeData());
  auto ch = std::make_unique<TChannel>(16, 8);
  ch->PixelFill(0);
  img->attachImage(std::move(ch), true);
  nibs.appendShape(std::move(img));
  nibs.setCurIndex(0);
  TFormBrushEditor d(tool, nibs, nullptr);
  d.SetEditorType(beEditPenNib);
  // Without a picture at the start, the null check after the removal would prove nothing.
  ASSERT_NE(d.GrpPenNib->ShapeCH(), nullptr);
  d.GrpPenNib->BtnShapeRemove->click();
  EXPECT_EQ(d.GrpPenNib->ShapeCH(), nullptr);
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  d.ButtonOKClick();
  // The frame dropped its picture on the click; this checks that applying carried the removal into
  // the stored nib.
  EXPECT_FALSE(nibs.getObj(0)->hasImage());
  EXPECT_TRUE(nibs.Modified());
}

TEST_F(Editor, EditorsMatchTheirReviewedPictures) {
  const struct {
    TPaintMode m;
    const char* name;
    float d;
  } rows[] = {{pmPencil6, "pencil", 12}, {pmPencil6, "fine", 3}, {pmEraser6, "eraser", 20},
              {pmWaterColor6, "wash", 30}, {pmAirBrush6, "soft air", 60}, {pmBlur4, "blur", 20}};
  for (const auto& r : rows) {
    TPaintParam p(r.m);
    p.FItemName = r.name;
    p.FDiameter = r.d;
    brushes.appendMethod(brushOf(p));
  }
  nibs.appendDefaultShapes();
  tool.Attach(&brushes, nullptr);
  tool.SetSelectIndex(0);
  TFormBrushEditor d(tool, nibs, nullptr);
  d.SetEditorType(beEditPenMtd);
  d.show();
  matchesReference(&d, "brush_editor");
  // The frames are swapped by hand here; reaching a page through a click on its tab is covered by
  // the next test.
  d.Tab->SetActiveIndex(1);
  d.GrpPenMtd->hide();
  d.GrpPenNib->show();
  matchesReference(&d, "brush_editor_nib");
  TFormBrushEditor n(tool, nibs, nullptr);
  n.SetEditorType(beEditPenNib);
  n.show();
  matchesReference(&n, "nib_editor");
}

// Each page of the brush editor, chosen by a click on its tab, shows its captions whole
// and its numbers clear of their units and of each other.
TEST_F(Editor, EveryPageShowsItsCaptionsWholeAndItsNumbersClear) {
  TPaintParam p(pmWaterColor6);
  p.FItemName = "wash";
  brushes.appendMethod(brushOf(p));
  nibs.appendDefaultShapes();
  tool.Attach(&brushes, nullptr);
  tool.SetSelectIndex(0);
  TFormBrushEditor d(tool, nibs, nullptr);
  d.SetEditorType(beEditPenMtd);
  d.show();
  for (int page = 0; page < 3; ++page) {
    // Walks along the tab bar at half height until a point belongs to the wanted page. If none
    // does, x ends at the width and the assertion below fails.
    int x = 0;
    while (x < d.Tab->width() && d.Tab->TabFromPoint(x, d.Tab->height() / 2) != page) ++x;
    ASSERT_LT(x, d.Tab->width()) << page;
    QTest::mouseClick(d.Tab, Qt::LeftButton, {}, QPoint(x, d.Tab->height() / 2));
    QApplication::processEvents();
    QWidget* frame = page == 0 ? static_cast<QWidget*>(d.GrpPenMtd)
                               : page == 1 ? static_cast<QWidget*>(d.GrpPenNib) : static_cast<QWidget*>(d.GrpStrokeOpt);
    ASSERT_TRUE(frame->isVisible()) << page;
    QStringList faults;
    std::vector<QWidget*> shown;
    // findChildren also returns nested widgets, so the parent test keeps direct children only,
    // whose geometries share one coordinate system and can be compared.
    for (QWidget* w : frame->findChildren<QWidget*>())
      if (w->isVisibleTo(frame) && w->parentWidget() == frame) shown.push_back(w);
    for (QWidget* w : shown) {
      // The ampersand marks a shortcut key and is not drawn as such, so it is removed before the
      // text is measured.
      if (auto* l = qobject_cast<QLabel*>(w);
          l && !l->text().isEmpty() &&
          l->fontMetrics().horizontalAdvance(QString(l->text()).remove(QLatin1Char('&'))) > l->contentsRect().width())
        faults << l->text() + QStringLiteral(" is cut off");
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty() && b->sizeHint().width() > b->width())
        faults << b->text() + QStringLiteral(" is cut off");
      // Comparing the pointers takes each pair once and never a widget with itself. Only pairs
      // with a line edit count, and touching is allowed: a field covering x 0 to 49 does not
      // intersect a neighbour starting at 50.
      for (QWidget* o : shown)
        if (o < w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QLineEdit*>(o)) &&
            w->geometry().intersects(o->geometry()))
          faults << QStringLiteral("%1 overlaps %2").arg(w->metaObject()->className(), o->metaObject()->className());
    }
    // Joining the faults makes one failure list everything wrong on the page.
    EXPECT_EQ(faults.join(QStringLiteral("; ")).toStdString(), "") << "page " << page;
  }
}

TEST_F(Editor, TheMenusSetCommandsActOnTheBrushSet) {
  brushes.makeDefault();
  const auto path = (std::filesystem::temp_directory_path() / ("zv_brush_set_" + std::to_string(getpid()) + ".pmt")).string();
  ASSERT_EQ(WritePenMethodFile(path, brushes), ST_OK);
  ASSERT_TRUE(LoadPenMethods(brushes, path, false));  // the set now comes from its file
  const int saved = brushes.count();
  tool.Attach(&brushes, nullptr);
  TFormBrushEditor d(tool, nibs, nullptr);
  d.SetEditorType(beEditPenMtd);
  d.MenuItemDuplicate->trigger();
  EXPECT_EQ(brushes.count(), saved + 1);
  // Called directly in place of opening the menu, before the state of the revert item is read.
  d.PopupPopup();
  EXPECT_TRUE(d.MenuSetRevert->isEnabled());
  d.MenuSetRevert->trigger();  // back to the file's presets
  EXPECT_EQ(brushes.count(), saved);
  // The file has to last until here, because the revert above goes back to its presets.
  std::filesystem::remove(path);
}

}  // namespace zvt_panels_presets_BrushEditor_test
