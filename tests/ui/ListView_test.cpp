// The item list view: its layout arithmetic, the commands the base builds on the
// abstract ones, and what clicks, keys and drags do on a small list of names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "ui/zVListView.h"

namespace zvt_ui_ListView_test {

using namespace zv;

namespace {

// A list of names that allows every command; item flags can be fixed per index.
class NameList : public TzVListView {
 public:
  explicit NameList(QWidget* p = nullptr, int n = 5) : TzVListView(p) {
    FSupportTypes = 0x3FF;
    for (int i = 0; i < n; ++i) names.push_back(u"item" + std::u16string(1, char16_t(u'0' + i)));
    SetSupportCommand(0x3FF);
    SetListType(lvText);
  }
  int GetItemCount() const override { return int(names.size()); }
  std::u16string GetItemName(int i) const override { return IsValidIndex(i) ? names[size_t(i)] : u""; }
  TListViewItemTypes GetItemType(int i) const override { return i == fixedIndex ? LviType(lviFixedIndex) : 0; }
  bool DeleteItem(int Dst, bool) override {
    if (!IsValidIndex(Dst)) return false;
    names.erase(names.begin() + Dst);
    ++deletes;
    return true;
  }
  bool CreateItem(bool) override { return false; }
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override {
    auto* d = static_cast<NameList*>(DstView);
    if (!IsValidIndex(Src) || !d->CanDuplicateItem(Dst, this, Src)) return false;
    Dst = std::clamp(Dst, 0, d->GetItemCount());
    d->names.insert(d->names.begin() + Dst, names[size_t(Src)]);
    if (Updt) d->SelectItem(Dst, true);
    return true;
  }
  // A click on the empty area appends a new item of this list's own.
  bool PutItem(int Dst, bool Updt) override {
    if (IsValidIndex(Dst) || !allowNew) return TzVListView::PutItem(Dst, Updt);
    names.push_back(u"new");
    return true;
  }
  bool allowNew = false;
  void DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int i, TListViewItemStatus) override {
    img.FillRectangle(r, MakeColor32(uint8_t(40 * i), 120, 200, 255), BlendReplace, BlendReplace);
  }
  std::vector<std::u16string> names;
  int fixedIndex = -2;
  int deletes = 0;
};

// The base alone: every query answers with all four item flags.
class BareList : public TzVListView {
 public:
  BareList() { FSupportTypes = 0x3FF; SetSupportCommand(0x3FF); }
  int GetItemCount() const override { return 4; }
};

class OtherList : public NameList {
 public:
  using NameList::NameList;
};

void click(QWidget* w, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
  QTest::mouseClick(w, b, m, p);
}
void sendMouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
  QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
std::vector<std::string> plain(const NameList& l) {
  std::vector<std::string> out;
  for (auto& n : l.names) out.emplace_back(n.begin(), n.end());
  return out;
}

struct ListViewTest : zvtest::QtFixture {};

}  // namespace

TEST(ListGrid, IndexRectsAndDropIndexFollowTheCellGrid) {
  // 100 x 70 item area of 32-pixel icons: 3 columns, 3 visible rows (the third cut off).
  TListGrid g{100, 70, 32, 32, 10, 0, false, true};
  EXPECT_EQ(g.Columns(), 3);
  EXPECT_EQ(g.VisibleRows(), 3);
  struct Case { int x, y, index, drop; } cases[] = {
      {0, 0, 0, 0}, {31, 31, 0, 1}, {32, 0, 1, 1}, {47, 5, 1, 1}, {48, 5, 1, 2}, {5, 33, 3, 3}, {70, 40, 5, 5},
  };
  for (auto c : cases) {
    EXPECT_EQ(g.IndexAt(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(g.DropIndexAt(c.x, c.y), c.drop) << c.x << "," << c.y;
  }
  const TRect r = g.ItemRect(4);
  EXPECT_EQ(r.Left, 32);
  EXPECT_EQ(r.Top, 32);
  g.scrollPos = 1;
  EXPECT_EQ(g.ItemRect(4).Top, 0);
  EXPECT_EQ(g.IndexAt(0, 0), 3);
  // Points past the last item are not clamped.
  EXPECT_EQ(g.IndexAt(99, 69), 12);  // the spare column width spills into the next row
}

TEST(ListGrid, BottomUpListsInvertRowsAndTheInsertionIndex) {
  TListGrid g{200, 100, 200, 20, 4, 0, true, false};
  EXPECT_EQ(g.IndexAt(5, 5), 3);
  EXPECT_EQ(g.IndexAt(5, 65), 0);
  EXPECT_EQ(g.ItemRect(0).Top, 60);
  // y is moved down by half a row: the upper half of the top row inserts after item 3.
  EXPECT_EQ(g.DropIndexAt(5, 5), 4);
  EXPECT_EQ(g.DropIndexAt(5, 15), 3);
}

TEST(ListGrid, ScrollRowsLeaveAnAppendRowUnderAFullLastRow) {
  // Inner height 63: 63 + 1 is a multiple of 32, so only the append rule can add a row.
  TListGrid full{96, 63, 32, 32, 9, 0, false, true};
  EXPECT_EQ(full.RowCount(false), 3);
  EXPECT_EQ(full.RowCount(true), 4);
  TListGrid partial = full;
  partial.count = 8;
  EXPECT_EQ(partial.RowCount(true), 3);
  TListGrid odd = full;
  odd.innerH = 70;
  EXPECT_EQ(odd.RowCount(false), 4);
}

TEST(ListStrip, SlotsOverlapAndTheStripFollowsTheChoice) {
  // 20-pixel high strip, 100 wide: cells 22 wide, slots (100 - 22) / 11 + 1 = 8.
  TListStrip s{2, 100, 20, 12, 0, 0, lvDropMulti};
  EXPECT_EQ(s.SlotCount(), 8);
  EXPECT_EQ(s.DisplayLast(), 7);
  EXPECT_FALSE(s.SideBySide());
  // Choosing the last shown item shows one more to its right.
  EXPECT_EQ(s.FirstFor(7), 1);
  EXPECT_EQ(s.FirstFor(0), 0);
  s.displayFirst = 4;
  EXPECT_EQ(s.FirstFor(4), 3);
  EXPECT_EQ(s.FirstFor(11), 4);  // limited to count - slots
  // Few items stand side by side at a step of h + 1 and never overlap.
  TListStrip few{2, 100, 20, 3, 0, 0, lvDropMulti};
  EXPECT_TRUE(few.SideBySide());
  int l0, r0, l1, r1;
  few.ItemSpan(0, 102, l0, r0);
  few.ItemSpan(1, 102, l1, r1);
  EXPECT_EQ(l0, 1);
  EXPECT_EQ(l1, 22);
  EXPECT_EQ(r0 - l0, 22);
  EXPECT_EQ(few.IndexAt(21), 0);
  EXPECT_EQ(few.IndexAt(22), 1);
  TListStrip none{2, 100, 20, 0, 0, -1, lvDropMulti};
  EXPECT_EQ(none.IndexAt(10), -1);
  TListStrip one{2, 100, 20, 5, 0, 0, lvDrop};
  EXPECT_EQ(one.SlotCount(), 1);
}

TEST(ListArithmetic, AutoScrollIntervalAndPreviewSide) {
  const int b = AutoScrollBand(20);
  EXPECT_EQ(b, 24);
  EXPECT_EQ(AutoScrollBand(48), 48);
  EXPECT_EQ(AutoScrollInterval(0, b), 90);
  EXPECT_EQ(AutoScrollInterval(-30, b), 90);
  EXPECT_EQ(AutoScrollInterval(b - 1, b), 570);
  EXPECT_EQ(AutoScrollInterval(11, b), 11 * 480 / 23 + 90);
  // A 32-pixel cell: with select (padding and border) 25, without 31.
  EXPECT_EQ(ListPreviewSide(32, true, true), 25);
  EXPECT_EQ(ListPreviewSide(32, false, false), 31);
}

TEST_F(ListViewTest, MoveItemLandsWhereTheDropIndexSays) {
  NameList l;
  EXPECT_TRUE(l.MoveItem(3, 0, true));
  EXPECT_EQ(plain(l), (std::vector<std::string>{"item1", "item2", "item0", "item3", "item4"}));
  EXPECT_EQ(l.SelectIndex(), 2);
  EXPECT_TRUE(l.MoveItem(0, 3, true));
  EXPECT_EQ(plain(l)[0], "item3");
  EXPECT_EQ(l.SelectIndex(), 0);
  // Moves that change nothing are refused; a target past the end is the end.
  EXPECT_FALSE(l.MoveItem(2, 2, true));
  EXPECT_FALSE(l.MoveItem(3, 2, true));
  EXPECT_TRUE(l.MoveItem(99, 0, true));
  EXPECT_EQ(plain(l).back(), "item3");
  EXPECT_EQ(l.SelectIndex(), 4);
  l.fixedIndex = 1;
  EXPECT_FALSE(l.MoveItem(4, 1, true));
  EXPECT_FALSE(l.CanDeleteItem(1));
}

TEST_F(ListViewTest, TheBaseFlagsRefuseEveryCommand) {
  BareList l;
  EXPECT_FALSE(l.CanMoveItem(3, 0));
  EXPECT_FALSE(l.CanDeleteItem(1));
  EXPECT_FALSE(l.CanInsertItem(1, &l, 3));
  EXPECT_FALSE(l.CanPutItem(1));
  EXPECT_FALSE(l.CanEditItem(1));
  EXPECT_FALSE(l.CanDropItem(3, &l, 0));
  // An invalid target stands for the end, whose flags also come from GetItemType.
  EXPECT_FALSE(l.CanPutItem(-1));
  // The abstract operations are a programming error in the base.
  EXPECT_THROW(l.DeleteItem(0, false), std::logic_error);
  EXPECT_FALSE(l.MoveItem(3, 0, false));
}

TEST_F(ListViewTest, ClicksWithModifiersSelectDeleteReplaceAndDuplicate) {
  NameList l;
  l.resize(160, 110);
  l.show();
  const int row = l.GetItemSize().cy;
  ASSERT_EQ(row, 20);
  auto at = [&](int i) { return QPoint(10, 2 + i * row + row / 2); };
  int changes = 0;
  l.OnChange = [&](TzVListView*) { ++changes; };
  click(&l, at(2));
  EXPECT_EQ(l.SelectIndex(), 2);
  EXPECT_GT(changes, 0);
  // Shift+click puts the last clicked item on the clicked one: onto itself is refused.
  click(&l, at(2), Qt::ShiftModifier);
  EXPECT_EQ(l.names.size(), 5u);
  EXPECT_EQ(l.deletes, 0);
  // Ctrl+Shift inserts a copy of the clicked item before it.
  click(&l, at(1), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(plain(l)[1], "item1");
  EXPECT_EQ(plain(l)[2], "item1");
  // Ctrl deletes it.
  click(&l, at(0), Qt::ControlModifier);
  EXPECT_EQ(plain(l)[0], "item1");
  EXPECT_EQ(l.names.size(), 5u);
  // A click below the last item appends: the base has nothing to put there and warns.
  std::string warned;
  TzVListView::Warn = [&](const std::string& t) { warned = t; };
  click(&l, QPoint(10, 2 + 5 * row + 3));
  EXPECT_EQ(l.names.size(), 5u);
  EXPECT_FALSE(warned.empty());
  warned.clear();
  l.allowNew = true;
  click(&l, QPoint(10, 2 + 5 * row + 3));
  EXPECT_EQ(plain(l).back(), "new");
  EXPECT_TRUE(warned.empty());
}

TEST_F(ListViewTest, HitPartsAndTheEmptyList) {
  NameList l(nullptr, 0);
  l.resize(160, 110);
  l.show();
  EXPECT_FALSE(l.ScrollEnabled());
  EXPECT_EQ(l.HitTest(20, 20), lvpEmpty);
  EXPECT_EQ(l.HitTest(0, 20), lvpOutside);
  EXPECT_EQ(l.HitTest(150, 20), lvpOutside);  // the scroll bar strip
  EXPECT_EQ(l.Strip().IndexAt(10), -1);
  // A type the list does not support changes nothing.
  NameList t;
  t.SetListType(lvIconM);
  TListViewTypes only = LvType(lvText);
  struct Narrow : NameList {
    explicit Narrow(TListViewTypes s) { FSupportTypes = s; }
  } n(only);
  n.SetListType(lvIconL);
  EXPECT_EQ(n.ListType(), lvText);
  EXPECT_EQ(t.GetPreviewSize(0).cx, 25);
}

TEST_F(ListViewTest, KeysMoveTheSelection) {
  NameList l(nullptr, 30);
  l.resize(160, 110);
  l.show();
  l.SelectItem(0, true);
  QTest::keyClick(&l, Qt::Key_Down);
  EXPECT_EQ(l.SelectIndex(), 1);
  QTest::keyClick(&l, Qt::Key_End);
  EXPECT_EQ(l.SelectIndex(), 29);
  // The selected row is brought into view.
  EXPECT_GT(l.GetScrollPos(), 0);
  QTest::keyClick(&l, Qt::Key_Up);
  EXPECT_EQ(l.SelectIndex(), 28);
  QTest::keyClick(&l, Qt::Key_Home);
  EXPECT_EQ(l.SelectIndex(), 0);
  EXPECT_EQ(l.GetScrollPos(), 0);
  QTest::keyClick(&l, Qt::Key_Up);
  EXPECT_EQ(l.SelectIndex(), 0);
}

TEST_F(ListViewTest, DraggingAnItemReordersAtTheDropIndex) {
  NameList l;
  l.resize(160, 130);
  l.show();
  const int row = l.GetItemSize().cy;
  const QPoint from(10, 2 + row / 2), to(10, 2 + 3 * row + 2);  // upper half of item 3
  sendMouse(&l, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(l.DownFlag());
  sendMouse(&l, QEvent::MouseMove, QPoint(10, 2 + row + 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(l.Dragging());
  EXPECT_TRUE(l.AutoScrollActive());
  sendMouse(&l, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(l.DropIndex(), 3);
  sendMouse(&l, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(l.Dragging());
  EXPECT_FALSE(l.AutoScrollActive());
  EXPECT_EQ(plain(l), (std::vector<std::string>{"item1", "item2", "item0", "item3", "item4"}));
  EXPECT_EQ(l.SelectIndex(), 2);
}

TEST_F(ListViewTest, ARightClickSelectsButNeverStartsADrag) {
  NameList l;
  l.resize(160, 130);
  l.show();
  const int row = l.GetItemSize().cy;
  sendMouse(&l, QEvent::MouseButtonPress, QPoint(10, 2 + row + 5), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(l.SelectIndex(), 1);
  sendMouse(&l, QEvent::MouseMove, QPoint(10, 2 + 3 * row + 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(l.Dragging());
}

TEST_F(ListViewTest, DropsBetweenListsCopyAndOtherClassesAreRefused) {
  NameList a, b(nullptr, 2);
  OtherList c(nullptr, 2);
  a.resize(160, 130);
  b.resize(160, 130);
  a.SelectItem(3, true);
  bool acc = true;
  b.DragOver(&a, 10, 2 + 2 * 20 + 15, TzVListView::dsDragEnter, acc);
  EXPECT_TRUE(acc);
  b.DragDrop(&a, 10, 2 + 20 + 15);  // lower half of item 1: insert before 2
  EXPECT_EQ(plain(b), (std::vector<std::string>{"item0", "item1", "item3"}));
  EXPECT_EQ(a.names.size(), 5u);
  acc = true;
  c.DragOver(&a, 10, 10, TzVListView::dsDragMove, acc);
  EXPECT_FALSE(acc);
  c.OnDragOver = [](TzVListView*, TzVListView*, int, int, bool& ok) { ok = true; };
  c.DragOver(&a, 10, 10, TzVListView::dsDragMove, acc);
  EXPECT_TRUE(acc);
  // A same-class list over its frame refuses.
  a.DragOver(&a, 0, 10, TzVListView::dsDragMove, acc);
  EXPECT_FALSE(acc);
}

TEST_F(ListViewTest, AutoScrollTicksScrollAndSetTheNextInterval) {
  NameList l(nullptr, 40);
  l.resize(160, 110);
  l.show();
  l.SetScrollPos(5);
  l.SetDragging(true);
  EXPECT_EQ(l.AutoScrollIntervalNow(), 500);
  l.AutoScrollTick(2);  // at the top edge
  EXPECT_EQ(l.GetScrollPos(), 4);
  EXPECT_EQ(l.AutoScrollIntervalNow(), 90);
  l.AutoScrollTick(l.InnerRect().Bottom - 23);  // inner end of the band at the bottom
  EXPECT_EQ(l.GetScrollPos(), 5);
  EXPECT_EQ(l.AutoScrollIntervalNow(), 570);
  l.AutoScrollTick(50);
  EXPECT_FALSE(l.AutoScrollActive());
}

TEST_F(ListViewTest, ModifiedAndPopupHandshake) {
  NameList l, pop;
  int modified = 0, changes = 0;
  l.OnModified = [&](TzVListView*) { ++modified; };
  l.SetModified(false);
  l.SetModified(false);
  EXPECT_EQ(modified, 2);
  l.SelectItem(1, false);
  l.OnChange = [&](TzVListView*) { ++changes; };
  l.FPopupList = &pop;
  l.FPopupOldIndex = 1;
  l.PopupOpen();
  l.SelectItem(4, false);
  l.PopupClose(false);
  EXPECT_EQ(l.SelectIndex(), 1);
  changes = 0;
  l.PopupClose(true);
  EXPECT_GE(changes, 1);
}

// A list greyed while something else has the input (a text being typed) shows its items
// again as soon as it is enabled, without a click.
TEST(ListView, EnablingAgainDrawsTheItemsAgain) {
  zvtest::qtApp();
  NameList l;
  l.resize(160, 120);
  l.show();
  QApplication::processEvents();
  const QImage normal = l.viewport()->grab().toImage();
  l.setEnabled(false);
  QApplication::processEvents();
  const QImage grey = l.viewport()->grab().toImage();
  EXPECT_NE(grey, normal);
  l.setEnabled(true);
  QApplication::processEvents();
  EXPECT_EQ(l.viewport()->grab().toImage(), normal);
}

}  // namespace zvt_ui_ListView_test
