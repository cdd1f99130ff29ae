// The document's undo manager: heavy-record limits and the extension count,
// changing the limits, pushes and restores of image, layer-mask, alpha, pixel
// command and value records, and the layer list's step that finds a record's
// layer by its unique identifier.
#include <gtest/gtest.h>

#include <functional>

#include "document/undo/undoMngrEx.h"
#include "document/units/CanvasFlipUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "document/units/MaskAndCanvasUnits.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "undoDoubles.h"

namespace zvt_document_undo_mngr_ex_test {

namespace {

using namespace zv;
using namespace undotest;

// One layer, a paper and an undo manager wired together, made afresh for each case. The manager
// holds pointers to the paper and the layers, so both are declared before it and outlive it.
struct Doc {
  FakeLayers layers;
  FakePaper paper{layers};
  CUndoMngrEx um;
  CQuietNotice quiet;
  // The same limit serves undo and redo, and 32 is the extension count: with the default of 3, at
  // most 35 records survive the ordinary cut.
  explicit Doc(int32_t limit = 3) : um(&paper, &layers, limit, limit, 32) {
    layers.add(100, 100, 70);
    setNotice(&quiet);
  }
  // Runs before the members are destroyed, so the global notice never points to a dead object.
  ~Doc() { setNotice(nullptr); }
  FakeLayer& layer(int32_t i = 0) { return *layers.layers[size_t(i)]; }

  // Pushes a heavy record. The tag overwrites the layer index in the stored record, which does no
  // harm to a later step because that finds the layer by its identifier.
  bool pushImage(int32_t tag) {
    sBox box{0, 0, 10, 10};
    if (!um.pushUndo(&layer(), box, udcnImageBox, 0)) return false;
    CUndoData* top = nullptr;
    um.getTopUndo(top);
    top->layerIdx = tag;
    return true;
  }
  // Pushes a light record, one without an image, tagged in the same way as the image records.
  bool pushValue(int32_t tag) {
    if (!um.pushUnit(&layer(), udcnValueLayerProperties, SLayerPropsUndo::of(layer(), udpOpacity, false), 0))
      return false;
    CUndoData* top = nullptr;
    um.getTopUndo(top);
    top->layerIdx = tag;
    return true;
  }
  // Goes through the layer list's step instead of calling the manager directly, so the search for
  // the record's layer is part of what is tested.
  bool step(bool redo, int32_t& idx, sRect& rect, udUpdateType& ut) {
    return undoStepThroughLayers(um, layers, redo, idx, rect, ut);
  }
  bool undo() {
    int32_t idx;
    sRect r;
    udUpdateType ut;
    return step(false, idx, r, ut);
  }
  bool redo() {
    int32_t idx;
    sRect r;
    udUpdateType ut;
    return step(true, idx, r, ut);
  }
};

// The kind (I image, V value) of every undo record, top first.
std::string kinds(const CUndoMngrEx& um) {
  std::string s;
  for (int32_t i = 0; i < um.undos().count(); ++i) s += um.undos().getAt(i)->hasImage() ? 'I' : 'V';
  return s;
}

TEST(UndoMngrEx, OnlyHeavyRecordsCountAgainstTheLimit) {
  struct Case {
    const char* pushes;  // oldest first
    const char* kept;    // top first
  };
  const Case cases[] = {
      {"IIIIIIIIII", "III"},
      {"VVVVVVVVVV", "VVVVVVVVVV"},
      {"VVVVVIII"
       "I",
       "III"},  // bottom records go whatever their kind
      {"IIIVVVVV"
       "I",
       "IVVVVVII"},
  };
  for (const auto& c : cases) {
    Doc d;
    for (const char* p = c.pushes; *p; ++p) ASSERT_TRUE(*p == 'I' ? d.pushImage(0) : d.pushValue(0));
    EXPECT_EQ(kinds(d.um), c.kept) << c.pushes;
  }

  Doc d;
  // Values never reach the heavy limit, so only the total matters: 3 + 32 = 35 records stay, the
  // tags 39 down to 5, and the five oldest go.
  for (int32_t i = 0; i < 40; ++i) d.pushValue(i);
  ASSERT_EQ(d.um.getUndoCnt(), 35);  // the limit plus the extension count
  EXPECT_EQ(d.um.undos().getAt(0)->layerIdx, 39);
  EXPECT_EQ(d.um.undos().getAt(34)->layerIdx, 5);
}

TEST(UndoMngrEx, SelectionMaskAndRulerRecordsSkipTheCut) {
  // The first two commands keep all 40 records, past the 35 at which others are cut. The layer
  // opacity command is the control that shows the cut at work on the same records.
  for (udCmdName cn : {udcnRulerMove, udcnMaskActivate, udcnValueLayerTrans}) {
    Doc d;
    for (int32_t i = 0; i < 40; ++i) {
      // The record is given only its attributes and no unit; the command name alone decides
      // whether the cut applies.
      auto rec = std::make_unique<CUndoData>(d.layer().uid);
      rec->setAttr(true, d.layer().uid, undoDataType(cn), cn);
      d.um.addBuiltRecord(std::move(rec), 0, 0);
    }
    EXPECT_EQ(d.um.getUndoCnt(), cn == udcnValueLayerTrans ? 35 : 40) << int(cn);
  }
}

TEST(UndoMngrEx, MarkedHeavyCountsAndLayerMaskImagesDoNot) {
  Doc d;
  d.layer().addMask(100, 70, 255);
  // Ten records stay under a limit of 3: an image of a layer mask is not counted as heavy, unlike
  // an image of the layer itself.
  for (int i = 0; i < 10; ++i) {
    sBox box{0, 0, 10, 10};
    ASSERT_TRUE(d.um.pushUndo(&d.layer(), box, udcnImageMaskBox, 0));
  }
  EXPECT_EQ(d.um.getUndoCnt(), 10);

  // A second manager with a limit of 2 on the same paper and layers, so the ten mask records above
  // do not enter its count.
  CUndoMngrEx um(&d.paper, &d.layers, 2, 2, 32);
  for (int i = 0; i < 5; ++i) {
    auto rec = std::make_unique<CUndoData>(1);
    rec->setCmdName(udcnMaskInsert);  // heavy without an image
    um.addUndoData(std::move(rec));
  }
  EXPECT_EQ(um.getUndoCnt(), 2);
}

TEST(UndoMngrEx, ChangeLimit) {
  Doc d(5);
  // Oldest first: V I V I V V; the two values above the newest image stay.
  for (char k : std::string("VIVIVV")) k == 'I' ? d.pushImage(0) : d.pushValue(0);
  // With no heavy record allowed, the cut runs from the bottom up to and including the newest
  // image and leaves the two values above it. The redo limit comes out as 0 as well, although 5
  // was asked for.
  EXPECT_TRUE(d.um.changeLimit(0, 5));
  EXPECT_EQ(d.um.undoLimit(), 0);
  EXPECT_EQ(d.um.redoLimit(), 0);
  EXPECT_EQ(kinds(d.um), "VV");
  EXPECT_FALSE(d.um.isUndoEnable());
  // Undo is off now and new records are refused, even though two old ones are still in the list.
  EXPECT_FALSE(d.pushValue(1));

  // The redo limit is held to the undo limit: 20 is asked for and 10 is kept. The next call
  // therefore finds both limits already at 10 and returns false, as nothing changes.
  EXPECT_TRUE(d.um.changeLimit(10, 20));
  EXPECT_EQ(d.um.redoLimit(), 10);
  EXPECT_FALSE(d.um.changeLimit(10, 10));
}

// ---- value records ----

struct ValueCase {
  udCmdName cn;
  // Each property is squeezed into one integer so that all cases share one loop; get and set must
  // pack and unpack it alike.
  int32_t newValue;
  std::function<int32_t(FakeLayer&, FakePaper&)> get;
  std::function<void(FakeLayer&, FakePaper&, int32_t)> set;
  // The command's typed record of the layer's present state.
  std::function<std::unique_ptr<IUndoUnit>(FakeLayer&)> unit;
};

TEST(UndoMngrEx, ValueRecordsPutTheOldValueBackAndTheNewOneOnRedo) {
  // The dither case packs two properties: bit 0 is the switch and the next byte the amount, so 1 |
  // (77 << 8) = 19713 unpacks to on and 77.
  const ValueCase cases[] = {
      {udcnValueLayerTrans, 40, [](FakeLayer& l, FakePaper&) { return int32_t(l.opacity); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.opacity = uint8_t(v); },
       [](FakeLayer& l) { return std::make_unique<CLayerOpacityUnit::Undo>(l.opacity); }},
      {udcnValueLayerGroupTrans, 0, [](FakeLayer& l, FakePaper&) { return int32_t(l.opacity); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.opacity = uint8_t(v); },
       [](FakeLayer& l) { return std::make_unique<CLayerOpacityUnit::Undo>(l.opacity); }},
      {udcnValueLayerDither, 1 | (77 << 8),
       [](FakeLayer& l, FakePaper&) { return int32_t(l.ditherOn) | (int32_t(l.dither) << 8); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.undoSetDither(v & 1, uint8_t(v >> 8)); },
       [](FakeLayer& l) { return std::make_unique<CLayerDitherUnit::Undo>(l.ditherOn, l.dither); }},
      {udcnValueLayerMode, LM_SCR, [](FakeLayer& l, FakePaper&) { return int32_t(l.mode); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.mode = TLayerMode(v); },
       [](FakeLayer& l) { return std::make_unique<CLayerModeUnit::Undo>(l.mode); }},
      {udcnValueLayerVisible, 0, [](FakeLayer& l, FakePaper&) { return int32_t(l.visible); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.visible = v; },
       [](FakeLayer& l) { return std::make_unique<CLayerVisibleUnit::Undo>(l.visible); }},
      {udcnValueLayerMaskProtected, 1, [](FakeLayer& l, FakePaper&) { return int32_t(l.lockTransparent); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.lockTransparent = v; },
       [](FakeLayer& l) { return std::make_unique<CLayerLockAlphaUnit::Undo>(l.lockTransparent); }},
      {udcnValueLayerClipping, 1, [](FakeLayer& l, FakePaper&) { return int32_t(l.clipped); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.clipped = v; },
       [](FakeLayer& l) { return std::make_unique<CLayerClippingUnit::Undo>(l.clipped); }},
      {udcnValueLayerLinkMask, 1, [](FakeLayer& l, FakePaper&) { return int32_t(l.linkMask); },
       [](FakeLayer& l, FakePaper&, int32_t v) { l.linkMask = uint8_t(v); },
       [](FakeLayer& l) { return std::make_unique<CLayerMaskLinkUnit::Undo>(l.linkMask); }},
      {udcnValuePaperColor, int32_t(0xFF102030u), [](FakeLayer&, FakePaper& p) { return int32_t(p.color); },
       [](FakeLayer&, FakePaper& p, int32_t v) { p.color = uint32_t(v); },
       [](FakeLayer&) {
         // The factory is given only the layer, so the colour is written out here. It has to equal
         // the colour the fake paper starts with, or the first undo would not bring the old value
         // back.
         return std::make_unique<CPaperColorUnit::Undo>(0xFFFFFFFFu);
       }},  // the paper's colour
  };
  for (const auto& c : cases) {
    Doc d;
    FakeLayer& l = d.layer();
    const int32_t old = c.get(l, d.paper);
    // The unit has to be built before the new value is set, because it captures the state that
    // undo will return to.
    ASSERT_TRUE(d.um.pushUnit(&l, c.cn, c.unit(l), 0)) << int(c.cn);
    c.set(l, d.paper, c.newValue);
    ASSERT_TRUE(d.undo()) << int(c.cn);
    EXPECT_EQ(c.get(l, d.paper), old) << int(c.cn);
    ASSERT_TRUE(d.redo()) << int(c.cn);
    EXPECT_EQ(c.get(l, d.paper), c.newValue) << int(c.cn);
    // The second undo shows that the record was refilled on the way: each step trades its value
    // with the document's, so redo must have put the old value back into it.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(c.get(l, d.paper), old) << int(c.cn);
  }
}

TEST(UndoMngrEx, TypedRecordsAreRefusedWhileUndoIsOffAndKeepTheirCommand) {
  // A limit of 0 turns undo off, so even a valid unit is refused.
  Doc off(0);
  EXPECT_FALSE(
      off.um.pushUnit(&off.layer(), udcnValueLayerTrans, std::make_unique<CLayerOpacityUnit::Undo>(1), 0));
  Doc d;
  // A null unit is refused as well, though undo is on here.
  EXPECT_FALSE(d.um.pushUnit(&d.layer(), udcnValueLayerTrans, nullptr, 0));
  // The opacity unit serves two commands, so the record has to remember which one it was pushed
  // under.
  ASSERT_TRUE(
      d.um.pushUnit(&d.layer(), udcnValueLayerGroupTrans, std::make_unique<CLayerOpacityUnit::Undo>(1), 0));
  CUndoData* top = nullptr;
  ASSERT_TRUE(d.um.getTopUndo(top));
  // The command still decides what the caller refreshes.
  EXPECT_EQ(top->getUpdateType(), undoUpdateType(udcnValueLayerGroupTrans));
  EXPECT_EQ(top->layerID, d.layer().uid);
  // A layer that is gone drops the record without touching anything.
  d.layers.layers.clear();
  EXPECT_FALSE(d.undo());
  EXPECT_FALSE(d.um.canUndo());
}

TEST(UndoMngrEx, ModeRecordEndsWithTheOldModeAgain) {
  Doc d;
  d.layer().mode = LM_MUL;
  auto unit = std::make_unique<CLayerModeUnit::Undo>(LM_MUL);
  // The raw pointer stays usable after the move because the same unit object travels between the
  // undo and redo lists. It shows the trade from the record's side: LM_DIF after the undo, LM_MUL
  // again after the redo.
  CLayerModeUnit::Undo* held = unit.get();
  ASSERT_TRUE(d.um.pushUnit(&d.layer(), udcnValueLayerMode, std::move(unit), 0));
  d.layer().mode = LM_DIF;
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(held->mode, LM_DIF);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(held->mode, LM_MUL);
  EXPECT_EQ(d.layer().mode, LM_DIF);
}

TEST(UndoMngrEx, PositionAndNameRecords) {
  Doc d;
  FakeLayer& l = d.layer();
  // The caller moves first and passes the earlier position.
  l.viewPos = {-5, 7};
  // The unit is filled by hand with the position to return to; the push does not read it from the
  // layer.
  auto pos = std::make_unique<SLayerPosUndo>();
  pos->pos = {-5, 7};
  ASSERT_TRUE(d.um.pushUnit(&l, udcnValueLayerPos, std::move(pos), 0));
  l.viewPos = {20, 30};
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.viewPos, (TPoint{-5, 7}));
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(l.viewPos, (TPoint{20, 30}));

  l.title = u"Sky";
  ASSERT_TRUE(d.um.pushUnit(&l, udcnValueLayerName, std::make_unique<CLayerNameUnit::Undo>(l.title), 0));
  l.title = u"Clouds";
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.title, u"Sky");
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(l.title, u"Clouds");
}

TEST(UndoMngrEx, PropertiesRecordTradesTheNamedPropertiesAndTheTitle) {
  Doc d;
  FakeLayer& l = d.layer();
  l.mode = LM_MUL;
  l.opacity = 200;
  l.locked = false;
  l.sheetKind = 1;
  l.sheetColor = 0x102030;
  l.tone = CUndoHeld::own(new int(7));
  l.title = u"Ink";
  // The bits choose which properties the record trades. The opacity is left out on purpose, so its
  // change to 10 must survive the undo.
  const uint32_t bits = udpMode | udpLock | udpSheetColor | udpTone;  // not the opacity
  // The last argument of of() adds the title to the record; pushValue passes false there.
  ASSERT_TRUE(d.um.pushUnit(&l, udcnValueLayerProperties, SLayerPropsUndo::of(l, bits, true), 0));
  // The dialog's changes.
  l.mode = LM_SCR;
  l.opacity = 10;
  l.locked = true;
  l.sheetKind = 2;
  l.sheetColor = 0xABCDEF;
  // The held object replaces the one holding 7, so the record must have kept that one alive for
  // the undo to show 7 again.
  l.tone = CUndoHeld::own(new int(9));
  l.title = u"Lines";

  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.mode, LM_MUL);
  EXPECT_EQ(l.opacity, 10);  // not named by the bits
  EXPECT_FALSE(l.locked);
  EXPECT_EQ(l.sheetKind, 1);
  EXPECT_EQ(l.sheetColor, 0x102030u);
  EXPECT_EQ(*l.tone.as<int>(), 7);
  EXPECT_EQ(l.title, u"Ink");
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(l.mode, LM_SCR);
  EXPECT_TRUE(l.locked);
  EXPECT_EQ(l.sheetColor, 0xABCDEFu);
  EXPECT_EQ(*l.tone.as<int>(), 9);
  EXPECT_EQ(l.title, u"Lines");
}

TEST(UndoMngrEx, LayerAndMaskMoveFailsWhenTheMaskWasReplaced) {
  Doc d;
  FakeLayer& l = d.layer();
  d.paper.masks.push_back(std::make_unique<FakeSelMask>(40, 100, 70));
  d.paper.masks[0]->viewPos = {10, 10};
  l.viewPos = {10, 10};
  // Moving content by (3, 4) lowers both positions by it; the caller moves first.
  l.viewPos = {7, 6};
  d.paper.masks[0]->viewPos = {7, 6};
  // The record names the mask by its slot and identifier, as the command found it.
  auto selectPos = [&] {
    auto u = std::make_unique<SLayerSelectPosUndo>();
    u->layerId = uint16_t(l.undoUniqueID());
    u->mask.index = 0;
    u->mask.id = uint16_t(d.paper.masks[0]->undoUniqueID());
    // Undo adds the offset to both positions, (7, 6) + (3, 4) = (10, 10), and redo takes it off
    // again.
    u->mask.ofs = {3, 4};
    return d.um.pushUnit(&l, udcnValueLayerSelectPos, std::move(u), 0);
  };
  ASSERT_TRUE(selectPos());
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.viewPos, (TPoint{10, 10}));
  EXPECT_EQ(d.paper.masks[0]->viewPos, (TPoint{10, 10}));
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(l.viewPos, (TPoint{7, 6}));
  EXPECT_EQ(d.paper.masks[0]->viewPos, (TPoint{7, 6}));

  d.paper.masks[0] = std::make_unique<FakeSelMask>(41, 100, 70);
  d.pushValue(1);  // something else in the history, to see it cleared
  d.um.popUndo();
  ASSERT_TRUE(selectPos());  // names mask 41 now
  // The slot is filled but the identifier is now 42, while the newest move record names 41. The
  // slot number alone would match the wrong mask.
  d.paper.masks[0] = std::make_unique<FakeSelMask>(42, 100, 70);
  d.pushValue(1);
  // The value record on top is undone normally and becomes a redo record, so both lists hold
  // something when the next step fails.
  ASSERT_TRUE(d.undo());
  // The failed step warns and empties both lists, and it leaves the layer at (7, 6): the mask is
  // checked before the layer is moved, or the move is taken back.
  EXPECT_FALSE(d.undo());
  EXPECT_EQ(d.quiet.last(), kUndoFailedText);
  EXPECT_EQ(d.um.getUndoCnt() + d.um.getRedoCnt(), 0);
  EXPECT_EQ(l.viewPos, (TPoint{7, 6}));
}

// ---- image, layer-mask, alpha and command records ----

TEST(UndoMngrEx, RecordsFindTheirLayerByIdentifier) {
  Doc d;
  zvtest::TestRng rng(4);
  d.layer().paint({0, 0, 100, 70}, rng);
  const auto before = pixels(*d.layer().images[0]);
  // The box lies within one 32-pixel block, x 32 to 64 and y 0 to 32, and is widened to it.
  sBox box{40, 10, 10, 10};
  ASSERT_TRUE(d.um.pushUndo(&d.layer(), box, udcnImageStroke, 0));
  EXPECT_EQ(box, (sBox{32, 0, 32, 32}));
  d.layer().paint({40, 10, 10, 10}, rng);

  // Two layers arrive below it: its index changes, its identifier does not.
  d.layers.layers.insert(d.layers.layers.begin(), std::make_unique<FakeLayer>(0, 200, 100, 70));
  d.layers.layers.insert(d.layers.layers.begin(), std::make_unique<FakeLayer>(0, 300, 100, 70));
  // The inserted layers shift the positions in the list, so the stored indexes are brought into
  // line before the step.
  d.layers.renumber();
  int32_t idx = -1;
  sRect rect{};
  udUpdateType ut = 0xFFFF;
  ASSERT_TRUE(d.step(false, idx, rect, ut));
  // The layer is found at its new place, index 2, after the two layers put in front of it.
  EXPECT_EQ(idx, 2);
  // The rectangle is given by its edges, not by its size: the box {32, 0, 32, 32} becomes left 32,
  // top 0, right 64, bottom 32.
  EXPECT_EQ(rect, (sRect{32, 0, 64, 32}));
  EXPECT_EQ(ut, undoUpdateType(udcnImageStroke));
  EXPECT_EQ(pixels(*d.layer(2).images[0]), before);
  EXPECT_EQ(d.layer(2).previewUpdates, 1);

  // Its layer deleted: the redo record is dropped without a warning.
  d.layers.layers.erase(d.layers.layers.begin() + 2);
  // A missing layer makes the step fail quietly and costs only this record, whereas a replaced
  // selection mask warns and clears the history.
  EXPECT_FALSE(d.step(true, idx, rect, ut));
  EXPECT_EQ(d.um.getRedoCnt(), 0);
  EXPECT_EQ(d.quiet.count(), 0);
}

TEST(UndoMngrEx, LayerMaskRecordsRestoreTheMask) {
  Doc d;
  FakeLayer& l = d.layer();
  l.addMask(100, 70, 255);
  l.masks[0]->setPixel(5, 5, 17);
  sBox box{0, 0, 20, 20};
  // The mask's blocks are 64 pixels wide, twice those of the layer image, so a box of 20 by 20
  // grows to 64 by 64.
  ASSERT_TRUE(d.um.pushUndo(&l, box, udcnImageMaskStroke, 0));
  EXPECT_EQ(box, (sBox{0, 0, 64, 64}));
  l.masks[0]->setPixel(5, 5, 99);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(l.masks[0]->getColor(5, 5), 17u);
  // The mask has a preview of its own, and the undo must refresh it exactly once.
  EXPECT_EQ(l.maskPreviewUpdates, 1);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(l.masks[0]->getColor(5, 5), 99u);
}

TEST(UndoMngrEx, AlphaRecordsTradeTheAlphaBothWays) {
  Doc d;
  FakeLayer& l = d.layer();
  CBlockVMTC& img = *l.images[0];
  sBox all{0, 0, 100, 70};
  img.fillImage(all, 0x00336699);
  img.setAlpha(all, 200);
  // Covers x 10 to 40 and y 10 to 30, so (15, 15) lies inside it and (5, 5) outside.
  sBox box{10, 10, 30, 20};
  ASSERT_TRUE(d.um.pushUndo(&l, box, udcnAlphaFill, 3));
  img.setAlpha(all, 50);
  ASSERT_TRUE(d.undo());
  // Inside the box the alpha returns to 200, which is C8 in hex, and the colour 336699 is
  // untouched. Outside it the later 50, hex 32, remains, because an alpha record keeps to the
  // exact box and is not widened to blocks.
  EXPECT_EQ(img.getColor(15, 15), 0xC8336699u);
  EXPECT_EQ(img.getColor(5, 5), 0x32336699u);
  EXPECT_EQ(l.lastMipmapBox, (sBox{10, 10, 30, 20}));
  ASSERT_EQ(d.um.getRedoCnt(), 1);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(img.getColor(15, 15), 0x32336699u);
  CUndoData* top = nullptr;
  ASSERT_TRUE(d.um.getTopUndo(top));
  // The edit mode given at the push is still on the record after it has gone to the redo list and
  // back.
  EXPECT_EQ(top->FUndoEditMode, 3);
}

TEST(UndoMngrEx, RulerCommandsTradeRulerLists) {
  Doc d;
  // The lists are told apart by address, so the test proves that the objects themselves change
  // hands and are not copied.
  TRulerMngr* first = d.paper.rulers.get();
  auto u = std::make_unique<CAllLayersFlipUnit::Undo>(udcnCmdVisFlipLRWithRuler);
  u->rulers = std::make_unique<TRulerMngr>();
  TRulerMngr* second = u->rulers.get();
  ASSERT_TRUE(d.um.pushUnit(&d.layer(), udcnCmdVisFlipLRWithRuler, std::move(u), 0, sBox{0, 0, 100, 70}));
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.paper.rulers.get(), second);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(d.paper.rulers.get(), first);
  // A second round trip catches a record that trades correctly only once.
  ASSERT_TRUE(d.undo());
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(d.paper.rulers.get(), first);
}

// The record a filter leaves: the backup store taken whole (moved, not copied) as the
// layer's image record; a refused push leaves it with the caller.
TEST(UndoMngrEx, ATakenOverImageIsTradedBackWhole) {
  Doc d;
  zvtest::TestRng rng(6);
  d.layer().paint({0, 0, 100, 70}, rng);
  std::vector<std::vector<uint32_t>> before;
  for (auto& l : d.layer().images) before.push_back(pixels(*l));
  // The backup and its reduced levels as the layer holds them.
  std::vector<std::unique_ptr<CBlockVMTC>> copies;
  for (auto& l : d.layer().images) {
    copies.push_back(std::make_unique<CBlockVMTC>(l->Width(), l->Height(), l->BlockUnitSize()));
    ASSERT_TRUE(copies.back()->simpleCopy(l.get()));
  }
  // Level 0 is handed over separately from the reduced levels. Its emptied slot is erased so that
  // the list starts with the first reduced level.
  std::unique_ptr<CBlockVMTC> saved = std::move(copies[0]);
  copies.erase(copies.begin());
  // Kept only to recognise the store by address once the record owns it.
  CBlockVMTC* store = saved.get();
  std::unique_ptr<IUndoUnit> unit = SLayerImageUndo::takeOver(saved, &copies);
  const sBox all{0, 0, 100, 70};
  // The unit is passed by reference: the call empties it when the push is accepted and leaves it
  // filled when it is refused.
  ASSERT_TRUE(d.um.pushUnitOrKeep(&d.layer(), udcnImageFilter, unit, 0, all));
  EXPECT_FALSE(unit);
  EXPECT_EQ(kinds(d.um), "I");
  // Stands for the filter's result and changes the layer after its old pixels were recorded.
  d.layer().paint({40, 10, 50, 50}, rng);
  int32_t idx = -1;
  sRect rect{};
  udUpdateType ut = 0;
  ASSERT_TRUE(d.step(false, idx, rect, ut));
  // The whole-layer box comes back as it was given, not widened to block edges.
  EXPECT_EQ(rect, (sRect{0, 0, 100, 70}));
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(pixels(*d.layer().images[k]), before[k]) << k;
  // The filtered pixels now sit in the store the record took.
  CUndoData* top = nullptr;
  ASSERT_TRUE(d.um.getTopRedo(top));
  // The step trades pixels between the record's store and the layer while the store object stays
  // with the record, so its address is unchanged.
  EXPECT_EQ(dynamic_cast<SLayerImageUndo&>(*top->unit).blocks.levels[0].get(), store);

  // A refused push leaves the unit with the caller.
  Doc off(0);
  auto other = std::make_unique<CBlockVMTC>(100, 70);
  // A null list means there are no reduced levels to take over.
  unit = SLayerImageUndo::takeOver(other, nullptr);
  EXPECT_FALSE(off.um.pushUnitOrKeep(&off.layer(), udcnImageFilter, unit, 0, all));
  EXPECT_TRUE(unit);
}

// Records of the layer structure, the selections and the rulers come only as their
// command's unit: a pixel push under their commands is refused.
TEST(UndoMngrEx, PixelPushesOfOtherCommandsAreRefused) {
  Doc d;
  // One command from each group whose records need a unit of their own. Refusing them here keeps a
  // pixel record from being stored under a command that would restore something else.
  for (const udCmdName cn : {udcnComplexDelLayerGroup, udcnRulerDens, udcnMaskInsert, udcnValueLayerTrans,
                             udcnCmdFlipLR}) {
    sBox box{0, 0, 10, 10};
    EXPECT_FALSE(d.um.pushUndo(&d.layer(), box, cn, 0)) << int(cn);
  }
  EXPECT_FALSE(d.um.canUndo());
}

}  // namespace

}  // namespace zvt_document_undo_mngr_ex_test
