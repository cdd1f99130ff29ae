// The brush and nib preset lists: the type view's mappings, selection and deletion
// rules, the alias, and both lists against their reviewed pictures. To make new
// references on purpose: ZV_UPDATE_REFERENCE=1 ./PresetLists_test
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "../ui/QtTestApp.h"
#include "PopupClose.h"
#include "ReferencePicture.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetPopup.h"
#include "profile/AppProfile.h"
#include "ui/PresetPreview.h"
#include "pixels/channel.h"

namespace zvt_panels_PresetLists_test {

using namespace zv;

namespace {

std::unique_ptr<CPenMethodObj> brushOf(TPaintMode m, const char* name, float diameter = 10) {
  TPaintParam p(m);
  p.FItemName = name;
  p.FDiameter = diameter;
  auto b = std::make_unique<CPenMethodObj>();
  // The shape has to be there before Write, which stores the nib's radius in it in hundredths: a
  // diameter of 30 becomes 1500. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  b->attachShape(std::make_unique<CPenShapeObj>());
  EXPECT_TRUE(p.Write(b.get()));
  return b;
}

// Pencil, eraser, pencil, pencil, eraser.
void fill(CPenMethodMngr& m) {
  // The selection tests count on this order: pencils at 0, 2 and 3, erasers at 1 and 4, with p2
  // the only brush of diameter 30.
  m.appendMethod(brushOf(pmPencil6, "p0"));
  m.appendMethod(brushOf(pmEraser6, "e0"));
  m.appendMethod(brushOf(pmPencil6, "p1", 20));
  m.appendMethod(brushOf(pmPencil6, "p2", 30));
  m.appendMethod(brushOf(pmEraser6, "e1"));
  m.setCurIndex(0);
  // Comes last, since the modified flag must start clear for the check after SaveAlias to mean
  // anything.
  m.clearModifiedQuietly();
}

void matchesReference(QWidget* w, const char* name) {
  zvtest::matchesReferencePicture(
      w, QStringLiteral(ZV_CORPUS_DIR "/../panels/reference/") + QString::fromLatin1(name) + ".png",
      QString::fromLatin1(name), 30);
}

// Tests that build widgets run under this fixture; the mapping test calls plain functions and does
// without it.
struct PresetLists : zvtest::QtFixture {};

}  // namespace

TEST(PenMethodTypeView, MappingTables) {
  const uint8_t A = pmtPencil6, B = pmtEraser6;
  const std::vector<uint8_t> t{A, B, A, A, B};
  // The place, within one type, of the last preset of that type at or before i. At i = 1, an
  // eraser, the pencil answer is still 0; the eraser answer at i = 0 is -1, as none has come yet.
  const int typeIndexA[] = {0, 0, 1, 2, 2}, typeIndexB[] = {-1, 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(PenMethodTypeIndex(t, A, i), typeIndexA[i]) << i;
    EXPECT_EQ(PenMethodTypeIndex(t, B, i), typeIndexB[i]) << i;
  }
  EXPECT_EQ(PenMethodTypeIndex(t, A, 5), -1);
  // k: -1, 0 .. 2 the presets, 3 just after the last one, 4 below the count, 5 beyond
  const int mngrA[] = {-1, 0, 2, 3, 4, 4, -1}, mngrB[] = {-1, 1, 4, 5, 4, 4, -1};
  for (int k = -1; k <= 5; ++k) {
    EXPECT_EQ(PenMethodMngrIndex(t, A, k), mngrA[k + 1]) << k;
    EXPECT_EQ(PenMethodMngrIndex(t, B, k), mngrB[k + 1]) << k;
  }
  // A type without presets has no last one to follow, so even k = 0 finds no place.
  EXPECT_EQ(PenMethodMngrIndex(t, pmtAirBrush6, 0), -1);
}

TEST_F(PresetLists, BrushListTypeViewSelectionAndAlias) {
  CPenMethodMngr m;
  fill(m);
  TPenMethodListView l;
  l.SetSupportCommand(LvCmd(lvcSelect));
  l.Attach(&m, nullptr);
  EXPECT_EQ(l.GetItemCount(), 5);
  // The current preset is a pencil, so the view narrows to the three pencils and row numbers stop
  // being manager numbers.
  l.SetShowAll(false);
  EXPECT_EQ(l.GetItemCount(), 3);
  l.SetSelectIndex(2);
  // Row 2 is the third pencil, which the manager holds at 3; selecting it also loads the alias
  // from it.
  EXPECT_EQ(m.getCurIndex(), 3);
  EXPECT_FLOAT_EQ(l.AliasRef().FDiameter, 30);
  // another type and back: the remembered position returns
  l.SetPaintMode(pmEraser6);
  EXPECT_EQ(l.PenMtdType(), pmtEraser6);
  l.SetSelectIndex(1);
  EXPECT_EQ(m.getCurIndex(), 4);
  l.SetPaintMode(pmPencil6);
  EXPECT_EQ(l.SelectIndex(), 2);

  // the alias reaches the preset only through SaveAlias
  l.AliasRef().setRadius(4.0f);
  EXPECT_EQ(m.getObj(3)->getShapeObj()->getPenParam().radius, 1500);
  l.SaveAlias();
  EXPECT_EQ(m.getObj(3)->getShapeObj()->getPenParam().radius, 400);
  EXPECT_TRUE(m.Modified());
  // With no manager there is nothing to save, and that counts as success.
  TPenMethodListView unattached;
  EXPECT_TRUE(unattached.SaveAlias());
}

TEST_F(PresetLists, BrushListDeleteAndDuplicate) {
  CPenMethodMngr m;
  m.appendMethod(brushOf(pmPencil6, "p0"));
  m.appendMethod(brushOf(pmEraser6, "only"));
  m.appendMethod(brushOf(pmPencil6, "p1"));
  TPenMethodListView l;
  l.SetSupportCommand(LvCmd(lvcSelect));
  l.Attach(&m, nullptr);
  // Checked while all presets are shown, so the row is the manager's number; in the pencil view
  // row 1 would be p1.
  EXPECT_FALSE(l.CanDeleteItem(1));  // the last eraser stays
  EXPECT_TRUE(l.CanDeleteItem(0));
  l.SetShowAll(false);
  l.SetPaintMode(pmPencil6);
  l.SetSelectIndex(1);
  // a copy at the end of the type view lands after the type's last preset
  ASSERT_TRUE(l.DuplicateItem(&l, l.GetItemCount(), 1, false));
  EXPECT_EQ(m.count(), 4);
  EXPECT_EQ(m.getObj(3)->Name(), "p1");
  EXPECT_EQ(l.SelectIndex(), 2);
  TPenNibListView other;
  // A source list of another class is refused by an exception, not by a false result.
  EXPECT_THROW(l.DuplicateItem(&other, 0, 0, false), std::bad_cast);
}

TEST_F(PresetLists, NibListAliasAndDeletion) {
  CPenShapeMngr m;
  m.appendDefaultShapes();
  m.setCurIndexEx(-1);
  TPenNibListView l;
  l.SetSupportCommand(LvCmd(lvcSelect));
  l.Attach(&m);
  EXPECT_EQ(l.SelectIndex(), -1);  // a manager without current nib leaves the alias unselected
  l.SetSelectIndex(3);
  EXPECT_EQ(m.getCurIndex(), 3);
  // The alias takes row 0 and pushes each nib down by one: seven nibs make eight rows, and nib 3
  // moves to row 4.
  l.SetUseAlias(true);
  EXPECT_EQ(l.GetItemCount(), 8);
  EXPECT_EQ(l.SelectIndex(), 4);  // the same nib stays selected
  EXPECT_EQ(l.GetItemRef(4), m.getObj(3));
  // Row 0 belongs to the alias, so a duplicate that names it is refused.
  EXPECT_FALSE(l.CanDuplicateItem(0, &l, 2));
  ASSERT_TRUE(l.DeleteItem(4, true));
  EXPECT_EQ(m.count(), 6);
  // Deleting the selected nib leaves the manager without a current one, and the selection falls
  // back to the alias row.
  EXPECT_EQ(m.getCurIndex(), -1);
  EXPECT_EQ(l.SelectIndex(), 0);
  EXPECT_EQ(l.GetItemName(1), u"2px 75%");

  CPenShapeMngr one;
  one.appendShape(ClearedPenShapeData());
  TPenNibListView l1;
  l1.Attach(&one);
  EXPECT_FALSE(l1.CanDeleteItem(0));
  l1.SetUseAlias(true);
  // The only nib is now row 1 and still cannot be deleted: the alias row does not count as a
  // second nib.
  EXPECT_FALSE(l1.CanDeleteItem(1));

  // 12 doubled is 24, more than the 20 given, so the size is written out; 8 doubled is 16, which
  // stays within it, and the label is empty.
  EXPECT_EQ(NibSizeLabel(20, 20, 12), u"24");
  EXPECT_EQ(NibSizeLabel(20, 20, 8), u"");
}

TEST_F(PresetLists, ListsMatchTheirReviewedPictures) {
  CPenMethodMngr m;
  fill(m);
  TPenMethodListView bl;
  bl.SetSupportCommand(LvCmd(lvcSelect));
  bl.resize(230, 120);
  bl.Attach(&m, nullptr);
  bl.SetListType(lvListM);
  bl.SetSelectIndex(2);
  bl.show();
  bl.DrawItems(true);
  matchesReference(&bl, "brush_list");

  CPenShapeMngr nibs;
  nibs.appendDefaultShapes();
  SPenShapeData d = ClearedPenShapeData();
  d.param = {800, 300, 450, 1000};
  nibs.appendShape(d);
  auto img = std::make_unique<CPenShapeObj>();
  img->setData(ClearedPenShapeData());
  auto ch = std::make_unique<TChannel>(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) *ch->byteAt(x, y) = (x / 6 + y / 6) % 2 ? 255 : 0;
  img->attachImage(std::move(ch), true);
  nibs.appendShape(std::move(img));
  // Set before Attach, so the list takes its selection from the manager.
  nibs.setCurIndex(1);
  TPenNibListView nl;
  nl.SetSupportCommand(LvCmd(lvcSelect));
  nl.resize(230, 120);
  nl.Attach(&nibs);
  nl.show();
  nl.DrawItems(true);
  matchesReference(&nl, "nib_list");
}

TEST_F(PresetLists, PopupStripAndSettings) {
  EXPECT_EQ(PopupStripPixels(pphNone), 20);
  EXPECT_EQ(PopupStripPixels(pphSmall), 72);
  EXPECT_EQ(PopupStripPixels(pphDefault), 120);
  EXPECT_EQ(PopupStripPixels(pphLarge), 216);

  CPenMethodMngr empty;
  // No drop-down is made for a manager without presets, so callers must expect null.
  EXPECT_EQ(ShowPenMethodPopup(nullptr, &empty, nullptr), nullptr);
  CPenMethodMngr m;
  fill(m);
  m.setCurIndex(3);
  CAppProfile profile;
  profile.PopBrushListType = lvCheckDrop;  // not a type the brush list shows: ignored
  TPresetPopupForm* f = ShowPenMethodPopup(nullptr, &m, &profile);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ListView()->ItemCount(), 5);  // all presets
  EXPECT_EQ(f->OldIndex(), 3);
  EXPECT_TRUE(f->UseDispAll());
  f->MenuDispAllClick(false);
  EXPECT_EQ(f->ListView()->ItemCount(), 3);  // the current preset's kind only
  f->MenuDispAllClick(true);

  // a strip: switching the preview off shrinks the form by 100 pixels and keeps the list
  auto* preview = new TSwatchPreview;
  f->SetPreview(preview);
  // Read once the preview is in place, so h includes the default strip; going from 120 to 20
  // pixels takes off the 100 checked below.
  const int h = f->height(), listH = f->ListView()->height();
  f->SetPreviewHeight(pphNone);
  EXPECT_EQ(f->height(), h - 100);
  EXPECT_EQ(f->ListView()->height(), listH);
  EXPECT_TRUE(preview->isHidden());
  f->SetPreviewHeight(pphDefault);
  EXPECT_EQ(f->height(), h);
  EXPECT_FALSE(preview->isHidden());
  EXPECT_EQ(preview->height(), 96);

  f->MenuDispChange(lvListM);
  // The chosen list type is written to the profile on closing, so it is checked only afterwards,
  // and the profile has to outlive the drop-down.
  zvtest::closePopup(f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(profile.PopBrushListType, lvListM);
}

TEST_F(PresetLists, PopupsMatchTheirReviewedPictures) {
  CPenMethodMngr m;
  fill(m);
  TPresetPopupForm* f = ShowPenMethodPopup(nullptr, &m, nullptr);
  ASSERT_NE(f, nullptr);
  f->resize(240, 190);
  // After the resize the list is fitted to the form's new list area, so the picture does not
  // depend on the size the drop-down opened with.
  f->ListView()->setGeometry(f->ListRect());
  f->show();
  f->ListView()->DrawItems(true);
  matchesReference(f, "brush_popup");
  zvtest::closePopup(f);
  CPenShapeMngr nibs;
  nibs.appendDefaultShapes();
  TPresetPopupForm* n = ShowPenNibPopup(nullptr, &nibs, nullptr, 2, nullptr);
  ASSERT_NE(n, nullptr);
  n->resize(240, 140);
  n->ListView()->setGeometry(n->ListRect());
  n->show();
  n->ListView()->DrawItems(true);
  matchesReference(n, "nib_popup");
  zvtest::closePopup(n);
}

}  // namespace zvt_panels_PresetLists_test
