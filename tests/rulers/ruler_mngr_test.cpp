/*
 * Exercises a list that owns rulers and keeps each ruler's idx equal to its position while rulers
 * are inserted, removed, moved, duplicated and transformed. A small test ruler stores one point,
 * so a changed coordinate shows which ruler sits where and what a transform did to it. Numbering
 * comes from a counter shared by the whole process, so the tests compare against a value read
 * beforehand instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rulers/rulerMngr.h"

namespace zvt_rulers_ruler_mngr_test {

namespace {

using zv::TPointF;
using zv::TRulerData;
using zv::TRulerMngr;

// A ruler kind with one stored point, enough to watch transforms and copies.
class PointRuler : public TRulerData {
 public:
  explicit PointRuler(zv::TRulerType t = zv::typeRulerParallel, TPointF p = {10, 20})
      : TRulerData(t), pt(p) {}
  // Copying takes no new number from the counter, and clone() relies on this: the copy keeps the
  // uniqueID of its source.
  PointRuler(const PointRuler&) = default;
  // The flips and turns take the document centre before the change, so c = {50, 30} stands for a
  // 100 x 60 document.
  void FlipHorizontal(TPointF c) override { pt = zv::rulerFlipH(pt, c); }
  void FlipVertical(TPointF c) override { pt = zv::rulerFlipV(pt, c); }
  void Rot90(TPointF c) override { pt = zv::rulerRot90(pt, c); }
  void Rot180(TPointF c) override { pt = zv::rulerRot180(pt, c); }
  void Rot270(TPointF c) override { pt = zv::rulerRot270(pt, c); }
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<PointRuler>(*this); }
  // r holds a factor for each axis, not a new size: {13, 16} with {2, 0.5} becomes {26, 8}.
  void changeSize(const zv::sFSize& r) override { pt = {pt.x * r.x, pt.y * r.y}; }
  void movePos(zv::TPoint m) override { pt = {pt.x + float(m.x), pt.y + float(m.y)}; }
  TPointF pt;
};

// The cast is unchecked, so use it only on lists filled with PointRuler and with a valid index;
// callers dereference the result at once.
PointRuler* at(TRulerMngr& m, int i) {
  return static_cast<PointRuler*>(m.getRulerData(i));
}

// Appends by inserting at count(). In an empty list pt.x equals the starting position, which lets
// a later check trace where each ruler went.
void fill(TRulerMngr& m, int n) {
  for (int i = 0; i < n; ++i)
    m.insertData(m.count(), std::make_unique<PointRuler>(zv::typeRulerParallel, TPointF{float(i), 0}));
}

TEST(RulerMngr, IndexesThatAreNotPositionsChangeNothing) {
  TRulerMngr m;
  EXPECT_EQ(m.getRulerData(0), nullptr);
  fill(m, 2);
  EXPECT_EQ(m.getRulerData(2), nullptr);
  EXPECT_FALSE(m.deleteAt(2));
  EXPECT_FALSE(m.removeData(2, false));
  EXPECT_FALSE(m.duplicateData(2));
  EXPECT_FALSE(m.moveData(2, 0));
  // Inserting at count() is a valid append, so with two rulers 3 is the first refused index, not
  // 2.
  EXPECT_EQ(m.insertData(3, std::make_unique<PointRuler>()), -1);
  EXPECT_EQ(m.count(), 2);
  EXPECT_EQ(m.totalNum(), 2);
}

TEST(RulerMngr, AddOutsideTheListFallsBackToTheFront) {
  TRulerMngr m;
  fill(m, 2);
  auto r = std::make_unique<PointRuler>(zv::typeRulerCircle);
  // Taken before the move, which leaves r null.
  TRulerData* raw = r.get();
  // False here does not mean the ruler was dropped: the list has taken it and put it at the front.
  EXPECT_FALSE(m.addData(5, std::move(r)));
  EXPECT_EQ(m.getRulerData(0), raw);
  EXPECT_EQ(m.activeIndex(), 0);
  EXPECT_EQ(raw->idx(), 0);
  EXPECT_EQ(at(m, 2)->idx(), 2);
  EXPECT_EQ(m.totalNum(), 3);
}

TEST(RulerMngr, DeletingMovesTheActiveIndexBack) {
  TRulerMngr m;
  fill(m, 5);
  // The expected active index is the one before the deleted ruler, held at 0: deleting 3 gives 2,
  // deleting 0 gives 0.
  ASSERT_TRUE(m.deleteAt(3));
  EXPECT_EQ(m.activeIndex(), 2);
  ASSERT_TRUE(m.deleteAt(0));
  EXPECT_EQ(m.activeIndex(), 0);
  for (int i = 0; i < m.count(); ++i) EXPECT_EQ(m.getRulerData(i)->idx(), i);
  // Deleting the only ruler still leaves index 0, with no active ruler.
  TRulerMngr one;
  fill(one, 1);
  one.deleteAt(0);
  // An active index of 0 therefore does not prove that a ruler exists; test getActiveData() for
  // null.
  EXPECT_EQ(one.activeIndex(), 0);
  EXPECT_EQ(one.getActiveData(), nullptr);
}

TEST(RulerMngr, ExtractHandsTheRulerOver) {
  TRulerMngr m;
  fill(m, 2);
  TRulerData* second = m.getRulerData(1);
  std::unique_ptr<TRulerData> taken;
  // Ownership passes to taken, so the ruler outlives its removal and its address can still be
  // compared.
  ASSERT_TRUE(m.removeData(1, true, &taken));
  EXPECT_EQ(taken.get(), second);
  EXPECT_EQ(m.count(), 1);
}

TEST(RulerMngr, IndexSettersClampAgainstTheTotal) {
  TRulerMngr m;
  m.setActiveIndex(7);
  // With no rulers the active index is stored as given, while the select index drops to -1. With
  // three rulers, 7 is cut to 2.
  EXPECT_EQ(m.activeIndex(), 7);
  EXPECT_EQ(m.getActiveData(), nullptr);
  m.setSelectIndex(3);
  EXPECT_EQ(m.selectIndex(), -1);
  fill(m, 3);
  m.setActiveIndex(7);
  EXPECT_EQ(m.activeIndex(), 2);
  m.setSelectIndex(-5);
  EXPECT_EQ(m.selectIndex(), -1);
}

TEST(RulerMngr, DuplicateFollowsItsSourceWithItsTitleAndNumber) {
  TRulerMngr m;
  fill(m, 2);
  TRulerData* src = m.getRulerData(0);
  src->setTitle(u"Horizon");
  src->setDens(40);
  src->setVisible(true);
  ASSERT_TRUE(m.duplicateData(0));
  TRulerData* dup = m.getRulerData(1);
  EXPECT_NE(dup, src);
  EXPECT_EQ(dup->title(), u"Horizon");
  EXPECT_EQ(dup->dens(), 40);
  EXPECT_TRUE(dup->visible());
  // Source and duplicate share a number, so uniqueID cannot tell rulers of one list apart.
  EXPECT_EQ(dup->uniqueID(), src->uniqueID());
  EXPECT_EQ(m.activeIndex(), 1);
  EXPECT_EQ(m.totalNum(), 3);
  // Unknown kinds are not copied.
  m.insertData(0, std::make_unique<PointRuler>(zv::typeRulerUnknown));
  EXPECT_FALSE(m.duplicateData(0));
}

TEST(RulerMngr, NewRulersAreNumberedFromTheCounterAndInvisible) {
  int before = TRulerData::rulerCounter();
  PointRuler r;
  EXPECT_EQ(r.uniqueID(), before);
  EXPECT_EQ(TRulerData::rulerCounter(), before + 1);
  EXPECT_FALSE(r.visible());
  EXPECT_EQ(r.dens(), 153);
  EXPECT_EQ(r.tmpDens(), 153);
  PointRuler copy(r);
  EXPECT_EQ(TRulerData::rulerCounter(), before + 1);
}

// A new document's six default rulers count: in a fresh program (counter 0 before
// them) the name the first new ruler is offered is "Ruler1", and so on from there.
TEST(RulerMngr, TheFirstNewRulerAfterTheSixDefaultOnesIsOffered1) {
  // Tests run earlier in the same process have already advanced the counter.
  const int before = TRulerData::rulerCounter();
  TRulerMngr m;
  const zv::sRect R{0, 0, 400, 300};
  ASSERT_TRUE(m.createParallelRuler(true));
  ASSERT_TRUE(m.createRadiantRuler(R, true));
  ASSERT_TRUE(m.createCircleRuler(R, true));
  ASSERT_TRUE(m.createOnePointPers(R, true));
  ASSERT_TRUE(m.createTwoPointPers(R, true));
  ASSERT_TRUE(m.createThreePointPers(R, true));
  ASSERT_EQ(TRulerData::rulerCounter(), before + 6);
  // A new document gives them their own titles.
  for (int i = 0; i < m.count(); ++i) m.getRulerData(i)->setTitle(u"default " + std::u16string(1, char16_t(u'a' + i)));
  // The counter stands at before + 6 by now, yet the offered number is before + 1, so the name
  // runs five behind the counter.
  const std::string n = std::to_string(before + 1);  // "1" when the program has just started
  EXPECT_EQ(m.getNewRulerName(), u"Ruler" + std::u16string(n.begin(), n.end()));
}

// The name a new-ruler dialog offers is the one the ruler it makes then gets, so the
// dialog's rulers and the menu's never share a number; a number whose name a ruler of
// the list already has (renamed, or kept from an older document) is passed by.
TEST(RulerMngr, NewRulerNamesAreTheOnesOfferedAndNeverRepeatInTheList) {
  TRulerMngr m;
  // Asked for before the ruler is built, because building one advances the counter; both must
  // still arrive at the same name.
  const std::u16string offered = m.getNewRulerName(1);
  ASSERT_TRUE(m.addData(0, std::make_unique<PointRuler>()));
  EXPECT_EQ(at(m, 0)->title(), offered);
  at(m, 0)->setTitle(m.getNewRulerName(1));  // the next number, taken by hand
  // If the first ruler got number N, the title set by hand holds N + 1. This ruler must pass over
  // it, and the next must not repeat the name chosen here.
  ASSERT_TRUE(m.addData(1, std::make_unique<PointRuler>()));
  ASSERT_TRUE(m.addData(2, std::make_unique<PointRuler>()));
  EXPECT_NE(at(m, 1)->title(), at(m, 0)->title());
  EXPECT_NE(at(m, 2)->title(), at(m, 0)->title());
  EXPECT_NE(at(m, 2)->title(), at(m, 1)->title());
}

TEST(RulerMngr, MoveShiftsTheRulersBetween) {
  TRulerMngr m;
  fill(m, 4);
  // The target is the final position: 0, 1, 2, 3 becomes 1, 2, 0, 3.
  ASSERT_TRUE(m.moveData(0, 2));
  EXPECT_EQ(at(m, 0)->pt.x, 1);
  EXPECT_EQ(at(m, 1)->pt.x, 2);
  EXPECT_EQ(at(m, 2)->pt.x, 0);
  EXPECT_EQ(at(m, 2)->idx(), 2);
  EXPECT_EQ(m.activeIndex(), 2);
}

TEST(RulerMngr, WholeDocumentTransforms) {
  TRulerMngr m;
  m.insertData(0, std::make_unique<PointRuler>(zv::typeRulerParallel, TPointF{10, 20}));
  const TPointF c{50, 30};  // a 100 x 60 document
  struct Case {
    int degree;
    TPointF expect;
  } cases[] = {{90, {40, 10}}, {180, {90, 40}}, {270, {20, 90}}, {45, {10, 20}}};
  // A quarter turn maps {x, y} to {60 - y, x}, so {10, 20} gives {40, 10}. An angle of 45 still
  // returns a copy, with its points unchanged.
  for (const Case& k : cases) {
    auto copy = m.rotateAll(c, k.degree, true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(at(*copy, 0)->pt, k.expect) << k.degree;
    EXPECT_EQ(at(m, 0)->pt, (TPointF{10, 20}));  // the source list is untouched
  }
  // The temporary copy owns the ruler, so pt must be read within this same expression.
  EXPECT_EQ(at(*m.flipHorizontalAll(c, true), 0)->pt, (TPointF{90, 20}));
  EXPECT_EQ(at(*m.flipVerticalAll(c, true), 0)->pt, (TPointF{10, 40}));
  // With false the list itself is changed and no copy is returned.
  EXPECT_EQ(m.movePosAll({3, -4}, false), nullptr);
  EXPECT_EQ(at(m, 0)->pt, (TPointF{13, 16}));
  m.changeSizeAll({2, 0.5f}, false);
  EXPECT_EQ(at(m, 0)->pt, (TPointF{26, 8}));
  // A quarter turn there and back is the identity.
  m.Rotate(c, 90);
  // The turned document is 60 x 100, so its centre is now {30, 50}. The point goes from {26, 8} to
  // {52, 26} and back.
  m.Rotate({30, 50}, 270);
  EXPECT_EQ(at(m, 0)->pt, (TPointF{26, 8}));
}

TEST(RulerMngr, CopyKeepsTheActiveIndexUnclamped) {
  TRulerMngr m;
  fill(m, 3);
  m.setActiveIndex(1);
  auto copy = m.flipHorizontalAll({0, 0}, true);
  EXPECT_EQ(copy->activeIndex(), 1);
  EXPECT_EQ(copy->selectIndex(), -1);
  EXPECT_EQ(copy->count(), 3);
}

// At most one full turn is added or subtracted, so 10 becomes about 3.717, still above pi. The
// float 3.1415927 lies just above pi and therefore wraps to the negative side.
TEST(RulerMngr, NormalizeAngleWrapsOnce) {
  struct Case {
    float in, out;
  } cases[] = {
      {4.0f, float(4.0L - 2 * 3.141592653589793238L)},
      {-4.0f, float(-4.0L + 2 * 3.141592653589793238L)},
      {1.0f, 1.0f},
      {3.14f, 3.14f},
      {10.0f, float(10.0L - 2 * 3.141592653589793238L)},
      {3.1415927f, -3.1415925f},
      {-3.1415927f, 3.1415925f},
  };
  for (const Case& k : cases) {
    float a = k.in;
    zv::normalizeAngle(a);
    EXPECT_EQ(a, k.out) << k.in;
  }
}

TEST(RulerMngr, TypeNames) {
  EXPECT_TRUE(zv::getRulerTypeName(zv::typeRulerUnknown).empty());
  EXPECT_TRUE(zv::getRulerTypeName(zv::typeRulerMax).empty());
  for (int t = 1; t <= 6; ++t) EXPECT_FALSE(zv::getRulerTypeName(zv::TRulerType(t)).empty());
}

}  // namespace

}  // namespace zvt_rulers_ruler_mngr_test
