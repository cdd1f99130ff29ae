// The nib list and the brush list: the built-in contents, the current index across
// deletions, the checks that drop obsolete brushes, and nib copies and conversions.
#include <gtest/gtest.h>

#include "brush/penPresets.h"
#include "pixels/channel.h"

namespace zvt_brush_penPresets_test {

namespace {
// The pen records are packed: a field is copied out before a comparison takes it by
// reference (a reference to a packed field may be misaligned).
template <class T>
T copyOf(T v) {
  return v;
}
}  // namespace

using namespace zv;

namespace {

std::unique_ptr<CPenMethodObj> brushOf(TPaintMode m) {
  TPaintParam p(m);
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  EXPECT_TRUE(p.Write(b.get()));
  return b;
}

}  // namespace

TEST(PenShapeMngr, DefaultsAndCurrentIndex) {
  CPenShapeMngr list;
  for (int i = 0; i < 3; ++i) list.appendShape(ClearedPenShapeData());
  int notes = 0;
  list.OnChange = [&](CPenShapeMngr&) { ++notes; };
  ASSERT_TRUE(list.makeDefault());
  EXPECT_EQ(list.count(), 10);
  EXPECT_EQ(list.getCurIndex(), 0);
  EXPECT_FALSE(list.Modified());
  // the built-in rows as given: row 1 a 16-pixel tip with a third as its minimum
  EXPECT_EQ(copyOf(list.getObj(4)->getPenParam().radius), 1600);
  EXPECT_EQ(copyOf(list.getObj(4)->getPenParam().radiusMin), 333);
  EXPECT_EQ(copyOf(list.getObj(9)->getGradeMap().mapType), GMAP_CIRCLE);
  EXPECT_GT(notes, 0);

  list.setCurIndex(9);
  ASSERT_TRUE(list.deleteShape(9));  // the current last item: the new last one is current
  EXPECT_EQ(list.getCurIndex(), 8);
  list.setCurIndex(5);
  list.deleteShape(2);  // an item before the current one: the index stays
  EXPECT_EQ(list.getCurIndex(), 5);
  EXPECT_FALSE(list.deleteShape(8));
  EXPECT_EQ(list.insertShape(9, std::make_unique<CPenShapeObj>()), -1);
  while (list.count() > 1) list.deleteShape(0);
  list.setCurIndex(0);
  list.deleteShape(0);
  EXPECT_EQ(list.getCurIndex(), -1);
}

TEST(PenShapeObj, CopyKeepsPictureAndZoom) {
  CPenShapeObj disabled, target;
  SPenShapeData d = ClearedPenShapeData();
  d.param.radius = 777;
  target.setData(d);
  EXPECT_FALSE(target.copy(disabled));
  EXPECT_EQ(copyOf(target.getPenParam().radius), 777);

  CPenShapeObj img;
  img.setData(ClearedPenShapeData());
  auto ch = std::make_unique<TChannel>(40, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) *ch->byteAt(x, y) = uint8_t(x + y);
  img.attachImage(std::move(ch), false);
  img.changeZoom(250);
  const int32_t id = target.ID();
  ASSERT_TRUE(target.copy(img));
  EXPECT_TRUE(target.hasImage());
  EXPECT_EQ(target.getZoomRate(), 250);
  EXPECT_NE(target.ID(), id);
  EXPECT_EQ(*target.Image()->byteAt(7, 3), 10);
  EXPECT_NE(target.Image(), img.Image());
}

TEST(PenShapeObj, FormerAirMapToGradeMap) {
  struct Case {
    uint8_t air, smooth;
    uint8_t map;
    int32_t flat;
  } cases[] = {
      {ABMAP_FLAT90, 0, GMAP_ROUNDTOP, 1000}, {ABMAP_CIRCLE, 0, GMAP_CIRCLE, 0},
      {ABMAP_LINEAR, 0, GMAP_LINEAR, 0},      {ABMAP_PINTOP, 0, GMAP_PINTOP, 0},
      {ABMAP_CIRCLE, 1, GMAP_ROUNDTOP, 0},    {77, 0, GMAP_ROUNDTOP, 0},
  };
  for (const Case& c : cases) {
    CPenShapeObj n;
    n.setFormerData({c.air, c.smooth});
    n.ConvertToNewAirMapType();
    EXPECT_EQ(copyOf(n.getGradeMap().mapType), c.map) << int(c.air);
    EXPECT_EQ(copyOf(n.getGradeMap().flatRate), c.flat) << int(c.air);
  }
}

TEST(PenMethodMngr, CheckAndDefaults) {
  CPenMethodMngr list;
  ASSERT_TRUE(list.makeDefault());
  EXPECT_EQ(list.count(), 9);
  EXPECT_EQ(list.getCurIndex(), 0);
  EXPECT_FALSE(list.Modified());
  TPaintMode first;
  ASSERT_TRUE(GetPaintModeOfMethod(*list.getObj(0), first));
  EXPECT_EQ(first, pmBlur4);  // modes in their order
  EXPECT_TRUE(list.makeDefault());
  EXPECT_EQ(list.count(), 9);
  EXPECT_TRUE(list.check());

  // an obsolete brush is dropped without touching the flag or the index
  list.appendMethod(brushOf(pmWaterColor5));
  list.clearModifiedQuietly();
  list.setCurIndex(9);
  EXPECT_TRUE(list.check());
  EXPECT_EQ(list.count(), 9);
  EXPECT_EQ(list.getCurIndex(), 9);
  EXPECT_EQ(list.getCurObj(), nullptr);
  EXPECT_FALSE(list.Modified());
}

TEST(PenMethodObj, CopyTakesNameIconDataAndNib) {
  auto src = brushOf(pmAirBrush6);
  src->setName("soft");
  TMTC icon(64, 64);
  icon.PixelFill(0xFF102030u);
  src->setIcon(&icon);
  CPenMethodObj copy, disabled;
  EXPECT_FALSE(copy.copy(disabled));
  ASSERT_TRUE(copy.copy(*src));
  EXPECT_EQ(copy.Name(), "soft");
  ASSERT_TRUE(copy.hasIcon());
  EXPECT_EQ(copy.getIconTC()->size(), (sSize{32, 32}));
  EXPECT_TRUE(copy.hasShape());
  EXPECT_NE(copy.getShapeObj(), src->getShapeObj());
  EXPECT_NE(copy.ID(), src->ID());
  TPaintMode m;
  ASSERT_TRUE(GetPaintModeOfMethod(copy, m));
  EXPECT_EQ(m, pmAirBrush6);
}

}  // namespace zvt_brush_penPresets_test
