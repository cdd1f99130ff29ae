// The layer list: insertion, order, identifiers, copy captions, links, panel rows and
// nesting, clipping groups, layer sets and their flattening, and damaged set pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "document/layers/layer2.h"
#include "platform/Notice.h"

namespace zvt_document_layer_list_test {

namespace {

using namespace zv;

// Each test starts from an empty list on 16 x 16 paper with the layer parameter table of version
// 0xC0000. The notice object is a member too, so a test can read the last notice the list raised.
class LayerList : public ::testing::Test {
 protected:
  LayerList() : m(24, 32) {
    setNotice(&quiet);
    m.setPaperSize(16, 16);
    m.SetLayerParamTable(0xC0000);
  }
  // The notice pointer is cleared before the members are destroyed, so it never points at a dead
  // object. As quiet is declared before m, it is also destroyed after it.
  ~LayerList() override { setNotice(nullptr); }
  // Appends a visible layer of the paper's size at full opacity and returns its index, the top of
  // the list.
  int32_t add(TLayerMode mode = LM_STD) { return m.addLayer(16, 16, mode, false, 255, true); }
  // Writes the full-size image pixel by pixel, then rebuilds the reduced levels, which would
  // otherwise still hold the earlier picture. The index must exist, since the result of getLayer
  // is dereferenced unchecked.
  void fill(int32_t i, uint32_t col) {
    CLayerData& l = *m.getLayer(i);
    for (int32_t y = 0; y < l.imageTC->Height(); ++y)
      for (int32_t x = 0; x < l.imageTC->Width(); ++x) l.imageTC->setPixel(x, y, col);
    l.updateMipmapCaches(false);
  }
  CQuietNotice quiet;
  CLayerMngr m;
};

TEST_F(LayerList, InsertMoveAndIdentifiers) {
  EXPECT_EQ(m.getCurIndex(), -1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(add(), i);
  // The first layer added becomes the active one, and the three added above it leave the active
  // index at 0.
  EXPECT_EQ(m.getCurIndex(), 0);
  // A negative position is refused with -1 and a notice, and the list stays at four entries.
  EXPECT_EQ(m.insertLayer(-1, 16, 16, LM_STD, false, 255, true), -1);
  EXPECT_EQ(quiet.last(), kBadLayerIndexText);
  const int32_t id0 = m.index2id(0);
  // The target comes first and the source second. With four entries source 5 does not exist, so
  // nothing moves, while target 99 is cut to the top index 3.
  EXPECT_EQ(m.moveLayer(5, 5), -1);
  EXPECT_EQ(m.moveLayer(99, 0), 3);
  EXPECT_EQ(m.findLayer(id0), 3);
  // The index stored in a layer has to follow its place in the list, so a move must renumber the
  // entries it shifts.
  EXPECT_EQ(m.getLayer(3)->index, 3);
  EXPECT_EQ(m.index2id(4), -1);
  EXPECT_EQ(m.findLayer(-7), -1);
  EXPECT_TRUE(m.canAddLayer());
  // The limit is reached when the count equals it: four entries under a limit of 4 leave no room
  // for a fifth.
  m.limitNum = 4;
  EXPECT_FALSE(m.canAddLayer());
  EXPECT_EQ(CLayerMngr(24, 32).limitNum, 10000);
  // Removing entries keeps the active index inside the list.
  m.setCurIndex(3);
  EXPECT_TRUE(m.deleteLayer(3));
  EXPECT_EQ(m.getCurIndex(), 2);
  auto popped = m.removeAt(0);
  ASSERT_TRUE(popped);
  EXPECT_EQ(m.getLayerCount(), 2);
}

TEST_F(LayerList, InsertingUnderAClippedLayerJoinsTheGroup) {
  add();
  add();
  m.getLayer(1)->ChangeUnderLyrClip(true);
  // The new layer takes index 1 and pushes the clipped one to 2. Left unclipped, it would become
  // the new base of the layer above it and split the group.
  const int32_t i = m.insertLayer(1, 16, 16, LM_STD, false, 255, true);
  EXPECT_TRUE(m.getLayer(i)->isClipped());
  // At index 0 the entry pushed up is the unclipped base, so the new layer has no group to join.
  const int32_t j = m.insertLayer(0, 16, 16, LM_STD, false, 255, true);
  EXPECT_FALSE(m.getLayer(j)->isClipped());
}

TEST_F(LayerList, CopyCaptionsNumberFromTheBaseName) {
  // The suffix word is taken from the program's own word table, so the expected captions hold
  // whatever that word is.
  const std::string C = layerNameWords().copy;
  struct Case {
    std::vector<std::string> titles;  // the last one is copied
    std::string want;
  };
  // An existing copy suffix is stripped to get the base name, then the smallest free number is
  // taken, where the bare suffix counts as number 1. In the third case "Sky" has 1 and 3 taken, so
  // the copy gets (2); in the fourth only 2 is taken, so the copy gets the bare suffix.
  const std::vector<Case> cases = {
      {{"Sky"}, "Sky - " + C},
      {{"Sky - " + C, "Sky"}, "Sky - " + C + "(2)"},
      {{"Sky - " + C + "(3)", "Sky - " + C}, "Sky - " + C + "(2)"},
      {{"Sky - " + C + "(2)", "Sky"}, "Sky - " + C},
      {{"Sky - " + C, "Sky - " + C + "(2)", "Sky - " + C + "(3)"}, "Sky - " + C + "(4)"},
      // Titles are text, never patterns.
      {{"a(b)+[c]\\ - " + C, "a(b)+[c]\\"}, "a(b)+[c]\\ - " + C + "(2)"},
      {{"(", "( - " + C}, "( - " + C + "(2)"},
      {{"x.y - " + C, "xzy"}, "xzy - " + C},
      {{"S+ - " + C, "S+"}, "S+ - " + C + "(2)"},
  };
  for (const Case& c : cases) {
    // Every case needs a list of its own, because titles left by an earlier case would occupy copy
    // numbers.
    CLayerMngr l(24, 32);
    l.setPaperSize(4, 4);
    for (const std::string& t : c.titles) {
      const int32_t i = l.addLayer(4, 4, LM_STD, false, 255, true);
      l.getLayer(i)->title = t;
    }
    EXPECT_EQ(l.GetCopyCaption(l.getMaxIndex()), c.want) << c.titles.back();
  }
  // The list is empty here, so the number can only come from the running total plus the argument:
  // 7 + 1 = 8.
  m.totalNum = 7;
  EXPECT_EQ(m.makeDefaultCaption(1), layerNameWords().layer + "8");
}

TEST_F(LayerList, LinksTakeTheSmallestFreeNumber) {
  for (int i = 0; i < 4; ++i) add();
  m.getLayer(0)->setLinkIndex(1);
  m.getLayer(1)->setLinkIndex(3);
  // Numbers 1 and 3 are in use, so the new link takes the gap at 2 rather than 4. Unlinking sets
  // both layers to 0, the value for no link.
  ASSERT_TRUE(m.linkLayer(2, 3));
  EXPECT_EQ(m.getLayer(2)->linkIndex, 2);
  EXPECT_EQ(m.getLayer(3)->linkIndex, 2);
  EXPECT_TRUE(m.unlinkLayer(2, 3));
  EXPECT_EQ(m.getLayer(2)->linkIndex, 0);
  EXPECT_EQ(m.getLayer(3)->linkIndex, 0);
}

TEST_F(LayerList, PanelRowsAndNesting) {
  add();                                               // 0
  // The returned index is that of the end entry. The begin entry sits directly below it until
  // members are inserted between them.
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);  // 1, 2
  ASSERT_EQ(e, 2);
  // Inserting at the end entry's index pushes that entry up by one, which is what makes the new
  // layer a member of the set.
  m.insertLayer(2, 16, 16, LM_STD, false, 255, true);  // member at 2, end at 3
  add();                                               // 4
  // Five entries give four rows, because the begin entry has no row; the set is shown through its
  // end entry.
  EXPECT_EQ(m.getListviewableLayerCount(), 4);
  // A new set is expanded, so this call collapses it. The member's row disappears and the rows
  // left are entries 0, 3 and 4.
  m.ExpandLayerSet(3);
  EXPECT_EQ(m.getListviewableLayerCount(), 3);  // a collapsed set is one row
  EXPECT_EQ(m.getNestLevel(0), 0);
  // Both entries of a set have the level of the place where the set stands; only what lies between
  // them is one level deeper.
  EXPECT_EQ(m.getNestLevel(1), 0);
  EXPECT_EQ(m.getNestLevel(2), 1);
  EXPECT_EQ(m.getNestLevel(3), 0);
  EXPECT_EQ(m.getNestLevel(4), 0);
  // The member's own flag stays on, yet it counts as invisible because the set around it is
  // hidden.
  m.getLayer(3)->setVisible(false);
  EXPECT_FALSE(m.isLayerVisible(2));
  EXPECT_TRUE(m.isLayerVisible(4));
}

TEST_F(LayerList, ClippingGroups) {
  for (int i = 0; i < 4; ++i) add();
  m.getLayer(1)->ChangeUnderLyrClip(true);
  m.getLayer(2)->ChangeUnderLyrClip(true);
  // The parent is the first unclipped entry below, so the search from entry 2 passes over entry 1,
  // which is clipped itself.
  EXPECT_EQ(m.getClipParent(2), 0);
  EXPECT_EQ(m.countClipMember(0), 2);
  EXPECT_EQ(m.countClipMember(3), 0);  // the top entry
  EXPECT_TRUE(m.isClippingGroup(2));
  // Releasing from one member frees the whole group, entry 1 included.
  EXPECT_TRUE(m.releaseClipGroup(2));
  EXPECT_FALSE(m.getLayer(1)->isClipped());
  EXPECT_FALSE(m.getLayer(2)->isClipped());

  // A clipped set is one member of as many entries as it has; a clipped layer above a
  // pass-through set is not clipped to it.
  CLayerMngr l(24, 32);
  l.setPaperSize(8, 8);
  l.addLayer(8, 8, LM_STD, false, 255, true);
  const int32_t e = l.InsertLayerSet(1, LM_STD, "s", 255, true);
  l.insertLayer(e, 8, 8, LM_STD, false, 255, true);  // member; end now at 3
  l.getLayer(1)->ChangeUnderLyrClip(true);
  // The clipped set counts as begin, member and end, 3 entries in all, so code that moves or
  // deletes a clipping group by this count takes the set along whole.
  EXPECT_EQ(l.countClipMember(0), 3);
  const int32_t pe = l.InsertLayerSet(l.getLayerCount(), LM_PASSTHROUGH, "p", 255, true);
  const int32_t top = l.addLayer(8, 8, LM_STD, false, 255, true);
  l.getLayer(top)->ChangeUnderLyrClip(true);
  EXPECT_EQ(l.countClipMember(pe), 0);
  EXPECT_FALSE(l.isClippingGroup(top));
}

TEST_F(LayerList, MovingSets) {
  for (int i = 0; i < 10; ++i) add();
  // A set over 2..5: begin, two members, end.
  ASSERT_EQ(m.InsertLayerSet(2, LM_STD, "s", 255, true), 3);
  // Two plain layers are brought down below the end entry one after the other. The end climbs from
  // 3 to 5 and the set then covers 2 to 5.
  m.moveLayer(3, 4);
  m.moveLayer(4, 5);
  // The entries are remembered by pointer, so the checks below prove that the same objects moved
  // and kept their order.
  std::vector<CLayerData*> set = {m.getLayer(2), m.getLayer(3), m.getLayer(4), m.getLayer(5)};
  ASSERT_EQ(set[0]->layerType(), ltSetBegin);
  ASSERT_EQ(set[3]->layerType(), ltSetEnd);
  // A target inside the set's own range 2 to 5 is refused, since a set cannot be put into itself.
  EXPECT_FALSE(m.MoveLayerSet(5, 3));
  // Moving up, the target is where the end entry lands, so the set of four covers 5 to 8. Moving
  // down to 0, it is where the begin entry lands, so the set covers 0 to 3.
  EXPECT_TRUE(m.MoveLayerSet(5, 8));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.getLayer(5 + k), set[size_t(k)]);
  EXPECT_TRUE(m.MoveLayerSet(8, 0));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.getLayer(k), set[size_t(k)]);
  // Here the target is the first argument and the set's end entry the second, the reverse of
  // MoveLayerSet. The layer count itself is a valid target, one past the top.
  EXPECT_TRUE(m.CanMoveLayerset(m.getLayerCount(), 3));
  EXPECT_FALSE(m.CanMoveLayerset(2, 3));
  EXPECT_TRUE(m.DeleteLayerSet(3));
  EXPECT_EQ(m.getLayerCount(), 8);  // the set and its two members are gone
  EXPECT_TRUE(m.checkLayerSetPairs());
}

TEST_F(LayerList, FlatteningSets) {
  add();
  fill(0, 0xFF0000FFu);
  // An empty set flattens to a transparent layer of the paper's size.
  const int32_t e = m.InsertLayerSet(1, LM_PASSTHROUGH, "p", 255, true);
  m.getLayer(e)->setOpacity(100);
  auto empty = m.getMergedLayerSet(e, 0xC0000);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->imageSize(), (sSize{16, 16}));
  // The rectangle search fails when no pixel has alpha, which is how the flattened layer is shown
  // to be empty although layer 0 below the set is opaque.
  sRect r;
  EXPECT_FALSE(empty->findRect(r));
  // A pass-through set flattens to a normal layer carrying the set's opacity.
  EXPECT_EQ(empty->GetMode(), LM_STD);
  EXPECT_EQ(empty->Opacity(), 100);
  // Members that reach past the paper widen the flattened layer.
  const int32_t i = m.insertLayer(e, 4, 4, LM_STD, false, 255, true);
  fill(i, 0xFF00FF00u);
  m.getLayer(i)->ViewPos = {2, 3};  // image corner at paper (-2, -3)
  // The insertion pushed the end entry from e to i + 1, so e now names the member and must not be
  // used for the set.
  auto f = m.getMergedLayerSet(i + 1, 0xC0000);
  ASSERT_TRUE(f);
  // The member covers x from -2 to 1 and y from -3 to 0. United with the paper's 0 to 15 this
  // gives 18 x 19, and the view position (2, 3) keeps the paper's origin in place.
  EXPECT_EQ(f->imageSize(), (sSize{18, 19}));
  EXPECT_EQ(f->ViewPos, (TPoint{2, 3}));
  EXPECT_EQ(f->GetMaskedColor(-2, -3), 0xFF00FF00u);
  EXPECT_EQ(f->GetMaskedColor(5, 5) >> 24, 0u);
}

TEST_F(LayerList, SetFlatteningTakesTheOlderFormUpTo40000) {
  add();
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);
  const int32_t i = m.insertLayer(e, 16, 16, LM_STD, false, 0, true);  // opacity 0
  fill(i, 0xFF00FF00u);
  ASSERT_TRUE(m.getLayer(i + 1)->CreateLayerMask(lmHide));
  // The boundary belongs to the older form: 0x40000 still takes it and 0x40001 is the first
  // version that does not.
  for (int32_t v : {0x40000, 0x40001}) {
    auto f = m.getMergedLayerSet(i + 1, v);
    ASSERT_TRUE(f);
    // The older form carries no mask over; the newer one keeps the set's mask.
    EXPECT_EQ(f->HasLayerMask(), v == 0x40001) << std::hex << v;
    // Neither draws a member of opacity 0.
    EXPECT_EQ(f->imageTC->getColor(3, 3) >> 24, 0u);
  }
}

TEST_F(LayerList, ClippingGroupFlattensOntoTheBase) {
  add();
  add();
  CLayerData& base = *m.getLayer(0);
  // A single opaque pixel in the base is enough to show that the base's alpha limits the group:
  // the opaque red member appears at (3, 3) and nowhere beside it.
  base.imageTC->setPixel(3, 3, 0xFF808080u);
  base.updateMipmapCaches(false);
  fill(1, 0xFFFF0000u);
  m.getLayer(1)->ChangeUnderLyrClip(true);
  auto g = m.getBindClippingGroupLayer(1, 0xC0000);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->imageTC->getColor(3, 3), 0xFFFF0000u);
  EXPECT_EQ(g->imageTC->getColor(4, 3) >> 24, 0u);
  // Read this as an implication: a result for entry 0 is accepted only if entry 0 counts as part
  // of a clipping group.
  EXPECT_FALSE(m.getBindClippingGroupLayer(0, 0xC0000) && !m.isClippingGroup(0));
}

TEST_F(LayerList, MergingTwoLayersUnitesTheirAreas) {
  add();
  add();
  fill(0, 0xFF0000FFu);
  m.getLayer(1)->ViewPos = {4, 0};  // reaches 4 pixels left of the paper
  m.getLayer(1)->imageTC->setPixel(0, 0, 0xFF00FF00u);
  auto b = m.getBindLayer(0, 1, 0xC0000);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->uniqueID, m.getLayer(0)->uniqueID);
  // The upper layer spans x from -4 to 11 and the lower one 0 to 15, so the union is 20 wide. The
  // result also keeps the lower layer's identifier.
  EXPECT_EQ(b->imageSize(), (sSize{20, 16}));
  EXPECT_EQ(b->GetMaskedColor(-4, 0), 0xFF00FF00u);
  EXPECT_EQ(b->GetMaskedColor(5, 5), 0xFF0000FFu);
}

TEST_F(LayerList, UnbalancedSetPairsAreRefused) {
  add();
  // The begin entry is built by hand because InsertLayerSet creates both entries together and
  // could not leave one alone.
  auto lone = std::make_unique<CLayerData>(1, false);
  ASSERT_TRUE(lone->createLayer(16, 16, 32, LM_STD, ltSetBegin));
  m.insertLayer(1, std::move(lone));
  add();
  EXPECT_FALSE(m.checkLayerSetPairs());
  EXPECT_FALSE(m.pairLayerSets());
  // A failed pairing must leave no half-made link behind, or later calls would follow it to a
  // wrong entry.
  EXPECT_EQ(m.getLayer(1)->layerSetPair(), nullptr);
  EXPECT_EQ(m.countClipMember(1), 0);
  // An end entry without its begin.
  CLayerMngr l(24, 32);
  l.setPaperSize(4, 4);
  auto end = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(end->createLayer(4, 4, 32, LM_STD, ltSetEnd));
  l.insertLayer(0, std::move(end));
  EXPECT_FALSE(l.checkLayerSetPairs());
  EXPECT_FALSE(l.DeleteLayerSet(0));
  EXPECT_FALSE(l.getMergedLayerSet(0, 0xC0000));
  // Well-formed entries are paired up by their order.
  CLayerMngr ok(24, 32);
  ok.setPaperSize(4, 4);
  for (eLayerType t : {ltSetBegin, ltSetBegin, ltSetEnd, ltSetEnd}) {
    auto e = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(e->createLayer(4, 4, 32, LM_STD, t));
    ok.insertLayer(ok.getLayerCount(), std::move(e));
  }
  // Entries inserted one by one have no pair links yet, so the check fails until pairLayerSets
  // matches them like brackets: 0 with 3 and 1 with 2.
  EXPECT_FALSE(ok.checkLayerSetPairs());
  EXPECT_TRUE(ok.pairLayerSets());
  EXPECT_TRUE(ok.checkLayerSetPairs());
  EXPECT_EQ(ok.getLayer(0)->layerSetPair(), ok.getLayer(3));
  EXPECT_EQ(ok.getLayer(1)->layerSetPair(), ok.getLayer(2));
}


TEST_F(LayerList, VisibilityWalks) {
  add();                                                  // 0
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);  // 1, 2
  const int32_t mem = m.insertLayer(e, 16, 16, LM_STD, false, 255, false);  // 2 hidden, end 3
  add();                                                  // 4
  ASSERT_EQ(mem, 2);
  // The flip inverts plain layers, including the hidden member, but leaves a set that is already
  // shown as it is, so the member does become visible.
  ASSERT_TRUE(m.visFlip());
  EXPECT_FALSE(m.getLayer(0)->Visible());
  EXPECT_TRUE(m.getLayer(2)->Visible());
  EXPECT_TRUE(m.getLayer(3)->Visible());
  EXPECT_FALSE(m.getLayer(4)->Visible());
  // A hidden set is shown, its members left alone.
  m.getLayer(3)->setVisible(false);
  m.visFlip();
  EXPECT_TRUE(m.getLayer(1)->Visible() && m.getLayer(3)->Visible());
  EXPECT_TRUE(m.getLayer(2)->Visible());
  // Showing only a member hides its set; the Ex form keeps the set shown.
  m.visOnly(2);
  EXPECT_TRUE(m.getLayer(2)->Visible());
  EXPECT_FALSE(m.getLayer(3)->Visible());
  EXPECT_FALSE(m.getLayer(0)->Visible());
  m.visAll(true);
  m.visOnlyEx(2);
  EXPECT_TRUE(m.getLayer(3)->Visible());
  EXPECT_FALSE(m.getLayer(4)->Visible());
  // Only the member is counted, although its set's end entry is visible as well.
  EXPECT_EQ(m.getVisibleCountEx(), 1);
  // Rows: 0 -> 0, member -> 1, set -> 2, 4 -> 3; collapsed, the member has no row.
  EXPECT_EQ(m.LayerIndex2ListviewIndex(2), 1);
  EXPECT_EQ(m.ListviewIndex2LayerIndex(3), 4);
  m.ExpandLayerSet(3);
  EXPECT_EQ(m.ListviewIndex2LayerIndex(1), 3);
  EXPECT_EQ(m.LayerIndex2ListviewIndex(4), 2);
  // A row past the last one answers with the layer count, an index that no entry has.
  EXPECT_EQ(m.ListviewIndex2LayerIndex(9), m.getLayerCount());
}

// A tree of sets built into the list, and every entry's enclosing sets as the tree has
// them: the oracle of the panel's rows and of the queries that climb the enclosing sets.
struct SNode {
  bool set = false, expanded = true, visible = true, locked = false;
  TLayerSheetColor colour = lscNone;
  std::vector<SNode> children;
};

// With depth above 0 one child is always a set of depth - 1, so a start depth of 40 gives 41 sets
// inside one another. Further child sets are capped at depth 2, which keeps the tree small.
SNode randomTree(std::mt19937& rng, int depth) {
  SNode n;
  n.set = true;
  n.expanded = rng() % 4 != 0;
  n.visible = rng() % 5 != 0;
  n.locked = rng() % 7 == 0;
  n.colour = rng() % 3 == 0 ? TLayerSheetColor(1 + rng() % 3) : lscNone;
  const int count = int(rng() % 3);
  for (int i = 0; i < count; ++i)
    n.children.push_back(rng() % 3 == 0 && depth > 0 ? randomTree(rng, std::min(depth - 1, 2)) : SNode{});
  // one chain of sets goes all the way down
  if (depth > 0)
    n.children.insert(n.children.begin() + long(rng() % (n.children.size() + 1)), randomTree(rng, depth - 1));
  return n;
}

TEST_F(LayerList, DeepSetsGiveEveryRowAndEnclosingSetAsTheTreeHasThem) {
  std::mt19937 rng(7);
  SNode root;
  for (int i = 0; i < 3; ++i) root.children.push_back(randomTree(rng, 40));
  root.children.insert(root.children.begin() + 1, SNode{});
  // Build: members go in before their set's end entry.
  std::function<int32_t(const SNode&, int32_t)> build = [&](const SNode& n, int32_t at) -> int32_t {
    if (!n.set) return m.insertLayer(at, 16, 16, LM_STD, false, 255, true) + 1;
    if (m.InsertLayerSet(at, LM_STD, "s", 255, true) != at + 1) return -1;
    // The position starts on the set's own end entry. Each child pushes that entry up by the
    // child's size, so after the loop the position is the end entry again.
    int32_t pos = at + 1;
    for (const SNode& c : n.children) pos = build(c, pos);
    CLayerData* e = m.getLayer(pos);
    e->setVisible(n.visible);
    // The lock has to be written to the end entry, because the two entries of a set do not share
    // it as they share visibility or opacity.
    e->writeLocked(n.locked);
    e->SetSheetColor(n.colour, 0);
    if (!n.expanded) m.ExpandLayerSet(pos);
    return pos + 1;
  };
  int32_t pos = 0;
  for (const SNode& c : root.children) pos = build(c, pos);
  ASSERT_EQ(pos, m.getLayerCount());
  // The oracle: each entry's enclosing sets (the tree nodes), innermost last.
  struct SWant {
    std::vector<const SNode*> around;
    bool begin = false;
  };
  std::vector<SWant> want;
  std::vector<const SNode*> path;
  // Walks the tree in list order: begin entry, children, end entry. The set is on the path only
  // while its children are visited, so neither of its own entries counts as enclosed by it.
  std::function<void(const SNode&)> walk = [&](const SNode& n) {
    if (!n.set) {
      want.push_back({path, false});
      return;
    }
    want.push_back({path, true});
    path.push_back(&n);
    for (const SNode& c : n.children) walk(c);
    path.pop_back();
    want.push_back({path, false});
  };
  for (const SNode& c : root.children) walk(c);
  ASSERT_EQ(int32_t(want.size()), m.getLayerCount());
  std::vector<int32_t> rows;  // the entry of every panel row, bottom first
  for (int32_t i = 0; i < m.getLayerCount(); ++i) {
    const SWant& w = want[size_t(i)];
    bool shown = true, visible = true, locked = false;
    TLayerSheetColor colour = lscNone;
    // The path runs from the outermost set inwards, so the last colour found is that of the
    // innermost coloured set. One collapsed or hidden set is enough to hide the entry, and one
    // locked set to lock it.
    for (const SNode* s : w.around) {
      shown = shown && s->expanded;
      visible = visible && s->visible;
      locked = locked || s->locked;
      if (s->colour != lscNone) colour = s->colour;
    }
    if (!w.begin && shown) rows.push_back(i);
    if (w.begin) continue;
    EXPECT_EQ(m.isParentLayersetVisible(i), visible) << i;
    EXPECT_EQ(m.isParentLayersetLocked(i), locked) << i;
    EXPECT_EQ(m.GetParentLayersetSheetColorInfo(i).SheetColor, colour) << i;
    EXPECT_EQ(m.getNestLevel(i), int32_t(w.around.size())) << i;
  }
  EXPECT_EQ(m.getListviewableLayerCount(), int32_t(rows.size()));
  for (int32_t r = 0; r < int32_t(rows.size()); ++r) {
    EXPECT_EQ(m.ListviewIndex2LayerIndex(r), rows[size_t(r)]) << r;
    EXPECT_EQ(m.LayerIndex2ListviewIndex(rows[size_t(r)]), r) << r;
  }
  EXPECT_EQ(m.ListviewIndex2LayerIndex(int32_t(rows.size())), m.getLayerCount());
}

TEST_F(LayerList, GroupLevelsAndBlockMoves) {
  for (int i = 0; i < 4; ++i) add();
  // Level 1 directly above an entry of level 0 makes entry 2 a group member of entry 1.
  m.getLayer(2)->setGroupLevel(1);
  EXPECT_EQ(m.countGroupMember(1, true), 1);
  int32_t hi = -1;
  EXPECT_EQ(m.findGroupParent(2, &hi, true), 1);
  EXPECT_EQ(hi, 1);
  EXPECT_FALSE(m.canGroupOut(1, true));
  EXPECT_TRUE(m.canGroupIn(3, true));
  EXPECT_TRUE(m.canBindBelow(1) == false);  // entry 1 has a group member
  EXPECT_TRUE(m.canBindBelow(3) == false);  // the level below is deeper
  CLayerData* a = m.getLayer(1);
  CLayerData* b = m.getLayer(2);
  ASSERT_TRUE(m.canMoveLayers(4, 1, true, 2));
  // Target 3 lies directly behind the block 1 to 2, so the move would change nothing and is
  // refused.
  EXPECT_FALSE(m.canMoveLayers(3, 1, true, 2));
  // The target is counted before the block is taken out: 4 less the 2 entries moved gives the new
  // start 2.
  EXPECT_EQ(m.moveLayers(4, 1, 2), 2);
  EXPECT_EQ(m.getLayer(2), a);
  EXPECT_EQ(m.getLayer(3), b);
  EXPECT_EQ(b->groupLevel, 1);
  // Grouping the parent takes its member along, so their levels go from 0 and 1 to 1 and 2 and the
  // nesting between them is kept.
  ASSERT_TRUE(m.doGroup(2, true, true));
  EXPECT_EQ(a->groupLevel, 1);
  EXPECT_EQ(b->groupLevel, 2);
  // Only two entries exist from index 2 on, so the count of 9 is cut to 2, and each of them loses
  // one level.
  EXPECT_EQ(m.modifyGroup(2, 9, true, -1), 2);
  EXPECT_EQ(a->groupLevel, 0);
}

TEST_F(LayerList, PastedLinksGetFreshNumbers) {
  add();
  m.getLayer(0)->setLinkIndex(1);
  CLayerData x(0, false), y(0, false), z(0, false);
  x.linkIndex = 5;
  y.linkIndex = 5;
  z.linkIndex = 7;
  // Number 1 is taken in the list, so the pasted pair that shared 5 is moved to 2, still linked to
  // each other.
  m.renumberLinkIndex({&x, &y, &z});
  EXPECT_EQ(x.linkIndex, 2);
  EXPECT_EQ(y.linkIndex, 2);
  EXPECT_EQ(z.linkIndex, 0);  // a group of one is dissolved
}

TEST_F(LayerList, MovingTogether) {
  add();
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);
  const int32_t mem = m.insertLayer(e, 16, 16, LM_STD, false, 255, true);
  EXPECT_TRUE(m.canMoveTogether(0, 0));
  ASSERT_TRUE(m.getLayer(mem)->CreateLayerMask(lmReveal));
  // A masked member alone is refused until it is linked to its own set.
  EXPECT_FALSE(m.canMoveMaskTogether(mem, mem));
  m.linkLayer(mem, mem + 1);  // the member linked to its own set
  EXPECT_TRUE(m.canMoveMaskTogether(mem, mem));
  EXPECT_TRUE(m.canMoveTogether(mem + 1, mem));
  m.getLayer(mem)->writeLocked(true);
  EXPECT_FALSE(m.canMoveTogether(mem, mem));
  // The target set comes first and the dropped entry second. The reverse fails, as entry 0 is a
  // plain layer.
  EXPECT_TRUE(m.CanDropIntoLayerset(mem + 1, 0));
  EXPECT_FALSE(m.CanDropIntoLayerset(0, mem + 1));
  auto set = m.ExtractLayerSet(mem + 1);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set.front()->layerType(), ltSetBegin);
  EXPECT_EQ(set.back()->layerType(), ltSetEnd);
  EXPECT_EQ(m.getLayerCount(), 1);
}

TEST_F(LayerList, BindLayerMergesInPlace) {
  add();
  add();
  fill(0, 0xFF0000FFu);
  m.getLayer(1)->ViewPos = {0, 2};  // reaches 2 pixels above the paper
  m.getLayer(1)->imageTC->setPixel(0, 0, 0xFF00FF00u);
  m.getLayer(1)->imageTC->setPixel(1, 5, 0xFF00FF00u);
  const int32_t id = m.index2id(0);
  std::unique_ptr<CLayerData> old;
  ASSERT_TRUE(m.bindLayer(0, 1, 0, true, &old));
  ASSERT_TRUE(old);
  // The reference is taken only after the merge, since the merge puts a new layer at index 0 under
  // the old identifier.
  CLayerData& n = *m.getLayer(0);
  EXPECT_EQ(n.uniqueID, id);
  EXPECT_EQ(n.imageSize(), (sSize{16, 18}));
  EXPECT_EQ(n.GetMaskedColor(0, -2), 0xFF00FF00u);
  EXPECT_EQ(n.GetMaskedColor(1, 3), 0xFF00FF00u);
  EXPECT_EQ(n.GetMaskedColor(5, 5), 0xFF0000FFu);
  EXPECT_FALSE(m.bindLayer(0, 1, 7, false));  // an unknown merge code merges nothing
}

}  // namespace

}  // namespace zvt_document_layer_list_test
