// Canvas and layer transforms on a small document: what each command does to the
// pixels, positions and sizes, what it records, and that do, undo and redo give back
// the exact states before and after.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/Pattern.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoData.h"
#include "document/units/CanvasFlipUnits.h"
#include "../paperHash.h"
#include "../textOf.h"

namespace zvt_document_commands_PaperTransform_test {

using namespace zv;
using zvtest::hashDoc;

namespace {

class CountingHost : public IPaperHost {
 public:
  int asked = 0;
  bool answer = true;
  bool confirmWithoutUndo(const std::string&) override {
    ++asked;
    return answer;
  }
};

uint32_t pat(int32_t x, int32_t y, uint32_t salt) {
  return 0xFF000000u | (uint32_t(x * 11 + salt) & 0xFF) << 16 | (uint32_t(y * 7 + salt * 3) & 0xFF) << 8 |
         (uint32_t(x * y + salt) & 0xFF);
}

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x) ld.imageTC->setPixel(x, y, ((x + y) % 9 == 0) ? 0x00FFFFFFu : pat(x, y, salt));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 64 x 48 document: a background, a larger semi-transparent layer off the origin with
// a layer mask, and a hidden layer; one selection mask that reaches past the paper.
struct Doc {
  CountingHost host;
  TPaper p{&host, 32, 32};
  explicit Doc(bool selectionInForce = true) {
    p.changePaperSize(p.FlowImage(), 64, 48);
    CLayerMngr& L = *p.getLayerMngr();
    L.insertLayer(0, 64, 48, LM_STD, false, 255, true);
    L.insertLayer(1, 80, 60, LM_STD, false, 200, true);
    L.insertLayer(2, 64, 48, LM_STD, false, 255, false);
    paint(*L.getLayer(0), 1);
    paint(*L.getLayer(1), 2);
    paint(*L.getLayer(2), 3);
    CLayerData& l1 = *L.getLayer(1);
    l1.ViewPos = {5, 7};
    l1.CreateLayerMask(lmReveal);
    CBlockVCH& m = *l1.GetLayerMask(0);
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width() / 3; ++x) m.setPixel(x, y, uint32_t((x * 9 + y) & 0xFF));
    l1.UpdateMaskMipmapCaches();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 40, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) sel->Image()->setPixel(x, y, (x > 4 && y > 3) ? 255u : uint32_t(x * 40));
    sel->setViewPosition({-30, -25});  // the selection's corner at paper (30, 25)
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    if (selectionInForce) p.EnableSelection();
  }
  CLayerData& layer(int32_t i) { return *p.getLayerData(i); }
};


// The colour a layer shows at paper point (x, y).
uint32_t onPaper(CLayerData& l, int32_t x, int32_t y) { return l.imageTC->getColor(x + l.ViewPos.x, y + l.ViewPos.y); }

bool lastEvent(TPaper& p, SEventHdr& h) { return p.getEventRecorder()->getLastEventHead(h); }

}  // namespace

TEST(PaperTransform, PlaceOffsetTable) {
  struct Case {
    sSize n, o;
    int32_t place;
    TPoint want;
  } cases[] = {
      {{120, 90}, {100, 80}, pgtC, {10, 5}},  {{120, 90}, {100, 80}, pgtBR, {20, 10}},
      {{99, 80}, {100, 80}, pgtC, {0, 0}},    {{120, 90}, {100, 80}, pgtTL, {0, 0}},
      {{120, 90}, {100, 80}, pgtL, {0, 5}},   {{120, 90}, {100, 80}, pgtBL, {0, 10}},
      {{120, 90}, {100, 80}, pgtT, {10, 0}},  {{120, 90}, {100, 80}, pgtB, {10, 10}},
      {{120, 90}, {100, 80}, pgtTR, {20, 0}}, {{120, 90}, {100, 80}, pgtR, {20, 5}},
      {{90, 70}, {100, 80}, pgtC, {-5, -5}},  {{120, 90}, {100, 80}, 9, {0, 0}},
      {{120, 90}, {100, 80}, -1, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(calcPlaceOffset(c.n, c.o, c.place), c.want) << c.place;
}

// A lock-transparent layer flipped inside a selection: colours change only where the
// selection is, every alpha stays.
TEST(PaperTransform, SelectionFlipOnLockTransparentLayer) {
  Doc d;
  CLayerData& l = d.layer(1);
  l.setMaskProtected(true);
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) before.push_back(l.imageTC->getColor(x, y));
  ASSERT_TRUE(d.p.eventLayerFlipLR(d.p.FlowImage(), 1, false));
  bool changedInside = false;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const uint32_t now = l.imageTC->getColor(x, y), was = before[size_t(y * 80 + x)];
      ASSERT_EQ(now >> 24, was >> 24) << x << "," << y;
      const int32_t px = x - 5, py = y - 7;  // paper point
      const bool inSel = px >= 30 && px < 70 && py >= 25 && py < 55;
      if (!inSel) {
        ASSERT_EQ(now, was) << x << "," << y;
      }
      changedInside |= inSel && now != was;
    }
  EXPECT_TRUE(changedInside);
}

// A selection that is not in force leaves the layer command to the whole layer.
TEST(PaperTransform, SelectionActsOnlyWhileInForce) {
  for (bool inForce : {true, false}) {
    Doc d(inForce);
    CLayerData& l = d.layer(1);
    const uint32_t corner = l.imageTC->getColor(0, 0), mirror = l.imageTC->getColor(79, 0);
    ASSERT_NE(corner, mirror);
    ASSERT_TRUE(d.p.eventLayerFlipLR(d.p.FlowImage(), 1, false));
    // Layer pixel (0, 0) is paper (-5, -7), outside the selection.
    EXPECT_EQ(l.imageTC->getColor(0, 0), inForce ? corner : mirror) << inForce;
  }
}

// The flow holds the layer in its own image coordinates: after a selection flip on a
// layer off the paper's origin, the flow must hold the flipped pixels, or the next
// stroke writes the stale ones back.
TEST(PaperTransform, SelectionFlipRefreshesTheFlowInLayerCoordinates) {
  Doc d;
  CLayerData& l = d.layer(1);
  TFlowImage& f = *d.p.FlowImage();
  ASSERT_TRUE(d.p.SetFlow(&f, 1, true));
  ASSERT_TRUE(d.p.eventLayerFlipLR(&f, 1, false));
  int32_t stale = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) stale += f.Image()->getColor(x, y) != l.imageTC->getColor(x, y);
  EXPECT_EQ(stale, 0);
}

// The visible-layer command does not take the all-layer codes; the inversions record
// their own global codes, and only the all-layer form touches hidden layers.
TEST(PaperTransform, VisibleAndAllLayerCommands) {
  Doc d;
  const uint64_t h0 = hashDoc(d.p);
  const uint32_t events = d.p.getEventRecorder()->EventCount();
  EXPECT_FALSE(d.p.eventVisLayerCmd(d.p.FlowImage(), udcnCmdFlipLRAll, true));
  EXPECT_FALSE(d.p.eventVisLayerCmd(d.p.FlowImage(), udcnCmdFlipLRAll, false));
  EXPECT_EQ(hashDoc(d.p), h0);
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);  // a refused command leaves no event

  const uint32_t hidden = d.layer(2).imageTC->getColor(3, 4);
  ASSERT_TRUE(d.p.EventEditNegaPosi(d.p.FlowImage(), false));
  SEventHdr h{};
  ASSERT_TRUE(lastEvent(d.p, h));
  EXPECT_EQ(h.code, 19);
  EXPECT_EQ(d.layer(2).imageTC->getColor(3, 4), hidden);
  EXPECT_EQ(d.layer(0).imageTC->getColor(3, 4), pat(3, 4, 1) ^ 0x00FFFFFFu);
  ASSERT_TRUE(d.p.EventEditNegaPosi(d.p.FlowImage(), true));
  ASSERT_TRUE(lastEvent(d.p, h));
  EXPECT_EQ(h.code, 35);
  EXPECT_EQ(d.layer(2).imageTC->getColor(3, 4), hidden ^ 0x00FFFFFFu);
  EXPECT_EQ(d.layer(0).imageTC->getColor(3, 4), pat(3, 4, 1));
}

// Whole-canvas mirror and quarter turn against the point mappings they stand for.
TEST(PaperTransform, CanvasMirrorAndQuarterTurnMoveEveryPoint) {
  Doc d;
  Doc ref;
  ASSERT_TRUE(d.p.EventEditMirror(d.p.FlowImage(), false));
  for (int32_t y = 0; y < 48; y += 5)
    for (int32_t x = 0; x < 64; x += 3) {
      ASSERT_EQ(onPaper(d.layer(1), x, y), onPaper(ref.layer(1), 63 - x, y)) << x << "," << y;
      ASSERT_EQ(onPaper(d.layer(2), x, y), onPaper(ref.layer(2), x, y));  // hidden: untouched
    }
  Doc r;
  ASSERT_TRUE(r.p.EventEditRotate(r.p.FlowImage(), true, true));
  EXPECT_EQ(r.p.PaperSize(), (sSize{48, 64}));
  SEventHdr h{};
  ASSERT_TRUE(lastEvent(r.p, h));
  EXPECT_EQ(h.code, 4);
  for (int32_t y = 0; y < 64; y += 5)
    for (int32_t x = 0; x < 48; x += 3)
      for (int32_t i : {0, 1, 2})
        ASSERT_EQ(onPaper(r.layer(i), x, y), onPaper(ref.layer(i), y, 47 - x)) << i << " " << x << "," << y;
  // With layer and selection masks: the masks turn with the canvas.
  Doc a;
  ASSERT_TRUE(a.p.EventEditRotateAll(a.p.FlowImage(), true, true));
  CLayerData& la = a.layer(1);
  CLayerData& lr = ref.layer(1);
  auto maskOnPaper = [](CLayerData& l, int32_t x, int32_t y) {
    const TPoint v = l.readMaskViewPos();
    return l.GetLayerMask(0)->getColor(x + v.x, y + v.y);
  };
  for (int32_t y = 0; y < 64; y += 3)
    for (int32_t x = 0; x < 48; x += 2) ASSERT_EQ(maskOnPaper(la, x, y), maskOnPaper(lr, y, 47 - x)) << x << "," << y;
  CMaskData& sa = *a.p.getMaskMngr()->getMask(0);
  CMaskData& sr = *ref.p.getMaskMngr()->getMask(0);
  for (int32_t y = 30; y < 64; y += 3)
    for (int32_t x = 0; x < 23; x += 2) ASSERT_EQ(sa.getMaskValue(x, y), sr.getMaskValue(y, 47 - x)) << x << "," << y;
}

// Canvas resize: pixels move by the placement offset, the selection with them.
TEST(PaperTransform, CanvasResizePlacesOldPaper) {
  Doc d;
  Doc ref;
  ASSERT_TRUE(d.p.eventEditResize(d.p.FlowImage(), 84, 58, pgtC, 2, true));
  EXPECT_EQ(d.p.PaperSize(), (sSize{84, 58}));
  for (int32_t y = 0; y < 48; y += 3)
    for (int32_t x = 0; x < 64; x += 3)
      for (int32_t i : {0, 1, 2}) ASSERT_EQ(onPaper(d.layer(i), x + 10, y + 5), onPaper(ref.layer(i), x, y)) << i;
  // The selection moved with the paper: its corner is now at (40, 30).
  EXPECT_EQ(d.p.getMaskMngr()->getMask(0)->getMaskValue(40 + 10, 30 + 10), 255);
  SEventHdr h{};
  ASSERT_TRUE(lastEvent(d.p, h));
  EXPECT_EQ(h.code, 37);
  // A size a file could not have made is refused and leaves no event.
  const uint32_t n = d.p.getEventRecorder()->EventCount();
  EXPECT_FALSE(d.p.eventEditResize(d.p.FlowImage(), 0, 10, pgtC, 2, true));
  EXPECT_FALSE(d.p.eventEditResize(d.p.FlowImage(), 40000, 10, pgtC, 2, true));
  EXPECT_FALSE(d.p.eventEditCrop(d.p.FlowImage(), 0, {0, 0, -3, 10}, true, 1));
  EXPECT_EQ(d.p.getEventRecorder()->EventCount(), n);
}

// With undo disabled the whole-document commands change the document in place, without
// a question, and give the same document as the copies made for undo.
TEST(PaperTransform, InPlaceFormsMatchTheUndoCopies) {
  using Cmd = std::function<bool(TPaper&)>;
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"resize", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 90, 60, pgtC, 2, true); }},
      {"resize shrink", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 50, 40, pgtBR, 1, true); }},
      {"resolution HQ3 up", [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 96, 72, 1, true, true); }},
      {"resolution HQ3 down", [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 50, 30, 1, false, true); }},
      {"resolution old", [](TPaper& p) { return p.eventEditResolutionOld(p.FlowImage(), 50, 30, 1, true); }},
      {"resolution HQ", [](TPaper& p) { return p.eventEditResolutionHQ(p.FlowImage(), 96, 72, 1, true); }},
      {"resolution HQ2", [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 50, 30, 1, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc copy, inPlace;
    ASSERT_TRUE(inPlace.p.getUndoMngr()->changeLimit(0, 0));
    ASSERT_FALSE(inPlace.p.isUndoEnable());
    ASSERT_TRUE(c.run(copy.p));
    ASSERT_TRUE(c.run(inPlace.p));
    EXPECT_EQ(inPlace.host.asked, 0);
    EXPECT_EQ(copy.host.asked, 0);
    EXPECT_FALSE(inPlace.p.getUndoMngr()->canUndo());
    EXPECT_EQ(hashDoc(inPlace.p), hashDoc(copy.p));
  }
}

static void offOrigin(CLayerData& t) {
  const sSize s = t.imageSize();
  t.Resize(s.x + 37, s.y + 21);
  t.ViewPos = {19, 11};
}

// A text layer's own image larger than the paper, with the paper's origin off its own
// (as a stored document may hold it: no command on a text layer leaves it so now). Every version of both resize forms leaves the same document in
// place (as replays resize) as with the copy made for undo: the text layer's image new,
// with the paper's origin at its own, the text moved by the offset, and every layer's
// tone in register with the old paper's origin.
TEST(PaperTransform, InPlaceResizeOfATurnedTextLayerMatchesTheUndoCopy) {
  const TPoint ofs{13, 6};  // pgtC from 64 x 48 to 90 x 60
  for (int32_t ver = 0; ver < 4; ++ver)
    for (const bool second : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << ver << (second ? ", second form" : ""));
      Doc copy, inPlace;
      ASSERT_TRUE(inPlace.p.getUndoMngr()->changeLimit(0, 0));
      TPoint textAt{};
      for (Doc* d : {&copy, &inPlace}) {
        sBox box;
        ASSERT_TRUE(d->p.eventDrawText(3, zvtest::textOf(u"Ab", 9), {40, 20}, box, false, true, false));
        ASSERT_EQ(d->layer(3).layerType(), ltText);
        paint(d->layer(3), 4);
        offOrigin(d->layer(3));
        ASSERT_EQ(d->layer(3).layerType(), ltText);
        ASSERT_NE(d->layer(3).ViewPos, (TPoint{0, 0}));
        textAt = d->layer(3).FTextDstPos;
        ASSERT_TRUE(second ? d->p.eventEditResize2(d->p.FlowImage(), 90, 60, pgtC, ver, true)
                           : d->p.eventEditResize(d->p.FlowImage(), 90, 60, pgtC, ver, true));
      }
      EXPECT_TRUE(copy.p.getUndoMngr()->canUndo());
      EXPECT_FALSE(inPlace.p.getUndoMngr()->canUndo());
      EXPECT_EQ(hashDoc(inPlace.p), hashDoc(copy.p));
      for (Doc* d : {&copy, &inPlace}) {
        const CLayerData& t = d->layer(3);
        EXPECT_EQ(t.ViewPos, (TPoint{0, 0}));
        if (ver >= 2) { EXPECT_EQ(t.imageSize(), (sSize{90, 60})); }
        EXPECT_EQ(t.FTextDstPos, (TPoint{textAt.x + ofs.x, textAt.y + ofs.y}));
        for (int32_t i = 0; i < 4; ++i) {
          const auto* tone = dynamic_cast<const CPat8*>(d->layer(i).readTone());
          ASSERT_NE(tone, nullptr) << i;
          EXPECT_EQ(tone->ofs, (TPoint{-ofs.x, -ofs.y})) << i;
        }
      }
    }
}

// The same text layer off its origin through every form of resolution change: in place the text
// layer's image is new, with the paper's origin at its own, as in the copy made for undo.
TEST(PaperTransform, InPlaceResolutionChangeOfATurnedTextLayerMatchesTheUndoCopy) {
  const std::vector<std::pair<const char*, std::function<bool(TPaper&, bool)>>> forms = {
      {"old", [](TPaper& p, bool u) { return p.eventEditResolutionOld(p.FlowImage(), 50, 30, 1, u); }},
      {"HQ", [](TPaper& p, bool u) { return p.eventEditResolutionHQ(p.FlowImage(), 96, 72, 1, u); }},
      {"HQ2", [](TPaper& p, bool u) { return p.eventEditResolutionHQ2(p.FlowImage(), 50, 30, 1, u); }},
      {"HQ3", [](TPaper& p, bool u) { return p.eventEditResolutionHQ3(p.FlowImage(), 96, 72, 1, false, u); }},
      {"HQ3 text", [](TPaper& p, bool u) { return p.eventEditResolutionHQ3(p.FlowImage(), 50, 30, 1, true, u); }},
  };
  for (const auto& [name, change] : forms) {
    SCOPED_TRACE(name);
    Doc copy, inPlace;
    ASSERT_TRUE(inPlace.p.getUndoMngr()->changeLimit(0, 0));
    for (Doc* d : {&copy, &inPlace}) {
      sBox box;
      ASSERT_TRUE(d->p.eventDrawText(3, zvtest::textOf(u"Ab", 9), {40, 20}, box, false, true, false));
      paint(d->layer(3), 4);
      offOrigin(d->layer(3));
      ASSERT_EQ(d->layer(3).layerType(), ltText);
      ASSERT_NE(d->layer(3).ViewPos, (TPoint{0, 0}));
      ASSERT_TRUE(change(d->p, true));
    }
    EXPECT_TRUE(copy.p.getUndoMngr()->canUndo());
    EXPECT_FALSE(inPlace.p.getUndoMngr()->canUndo());
    EXPECT_EQ(hashDoc(inPlace.p), hashDoc(copy.p));
    for (Doc* d : {&copy, &inPlace}) {
      EXPECT_EQ(d->layer(3).ViewPos, (TPoint{0, 0}));
      EXPECT_EQ(d->layer(3).viewSize, d->p.PaperSize());
    }
    EXPECT_EQ(inPlace.layer(3).imageSize(), copy.layer(3).imageSize());
    EXPECT_EQ(inPlace.layer(3).FTextDstPos, copy.layer(3).FTextDstPos);
  }
}

// Doubling the resolution with a layer at view position (3, 0) whose image is 103 wide:
// view position 6, image 206.
TEST(PaperTransform, ResolutionDoubling) {
  Doc d;
  CLayerData& l = d.layer(2);
  l.Resize(67, 48);
  l.ViewPos = {3, 0};
  ASSERT_TRUE(d.p.eventEditResolutionHQ2(d.p.FlowImage(), 128, 96, 1, true));
  EXPECT_EQ(d.p.PaperSize(), (sSize{128, 96}));
  EXPECT_EQ(d.layer(2).imageSize(), (sSize{134, 96}));
  EXPECT_EQ(d.layer(2).ViewPos, (TPoint{6, 0}));
  SEventHdr h{};
  ASSERT_TRUE(lastEvent(d.p, h));
  EXPECT_EQ(h.code, 12);
  // The newest form records its text option, so that the replay scales alike.
  for (const bool opt : {false, true}) {
    ASSERT_TRUE(d.p.eventEditResolutionHQ3(d.p.FlowImage(), 64, 48, 1, opt, true));
    ASSERT_TRUE(lastEvent(d.p, h));
    EXPECT_EQ(h.code, opt ? 39 : 38);
  }
}

// Every command of the table, on the active layer where it takes one: do changes the
// document, undo gives back the exact state before, redo the exact state after, and the
// event log follows (one event more, taken back, given again).
TEST(PaperTransform, DoUndoRedoRestoresExactStates) {
  using Cmd = std::function<bool(TPaper&)>;
  struct Case {
    const char* name;
    Cmd run;
  } cases[] = {
      {"layer flip LR", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipLR, true); }},
      {"layer flip TB", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipTB, true); }},
      {"layer negate", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdNot, true); }},
      {"layer rot180", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdRot180, true); }},
      {"selection flip", [](TPaper& p) { return p.eventLayerFlipLR(p.FlowImage(), 1, true); }},
      {"selection negate", [](TPaper& p) { return p.eventLayerNega(p.FlowImage(), 1, true); }},
      {"layer rot90 right", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, true, true); }},
      {"layer rot90 left", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, false, true); }},
      {"layer rotate", [](TPaper& p) { return p.eventLayerRotate(p.FlowImage(), 1, 30.0f, true); }},
      {"layer rotate2", [](TPaper& p) { return p.eventLayerRotate2(p.FlowImage(), 1, -75.0f, true); }},
      {"layer zoom", [](TPaper& p) { return p.eventLayerZoom(p.FlowImage(), 1, 50, 40, true); }},
      {"layer zoom2", [](TPaper& p) { return p.eventLayerZoom2(p.FlowImage(), 1, 130, 70, true); }},
      {"visible mirror", [](TPaper& p) { return p.EventEditMirror(p.FlowImage(), false); }},
      {"visible flip", [](TPaper& p) { return p.EventEditUpsideDown(p.FlowImage(), false); }},
      {"visible 180", [](TPaper& p) { return p.EventEdit180(p.FlowImage(), false); }},
      {"visible negate", [](TPaper& p) { return p.EventEditNegaPosi(p.FlowImage(), false); }},
      {"all mirror", [](TPaper& p) { return p.EventEditMirror(p.FlowImage(), true); }},
      {"all flip", [](TPaper& p) { return p.EventEditUpsideDown(p.FlowImage(), true); }},
      {"all 180", [](TPaper& p) { return p.EventEdit180(p.FlowImage(), true); }},
      {"all negate", [](TPaper& p) { return p.EventEditNegaPosi(p.FlowImage(), true); }},
      {"all mirror, rulers", [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipLRWithRuler, true); }},
      {"canvas rot right", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), true, true); }},
      {"canvas rot left, rulers", [](TPaper& p) { return p.EventEditRotateWithRuler(p.FlowImage(), false, true); }},
      {"canvas rot, masks", [](TPaper& p) { return p.EventEditRotateAll(p.FlowImage(), true, true); }},
      {"crop", [](TPaper& p) { return p.eventEditCrop(p.FlowImage(), 1, {7, 5, 40, 30}, true, 1); }},
      {"crop2", [](TPaper& p) { return p.eventEditCrop2(p.FlowImage(), 1, {-4, 9, 50, 33}, true, 1); }},
      {"resize", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 90, 60, pgtC, 2, true); }},
      {"resize2 shrink", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 50, 40, pgtBR, 1, true); }},
      {"resolution old", [](TPaper& p) { return p.eventEditResolutionOld(p.FlowImage(), 32, 24, 1, true); }},
      {"resolution HQ", [](TPaper& p) { return p.eventEditResolutionHQ(p.FlowImage(), 96, 72, 1, true); }},
      {"resolution HQ2", [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 50, 30, 1, true); }},
      {"resolution HQ3", [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 128, 96, 1, true, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    const uint64_t before = hashDoc(d.p);
    const uint32_t events = d.p.getEventRecorder()->EventCount();
    ASSERT_TRUE(c.run(d.p));
    const uint64_t after = hashDoc(d.p);
    EXPECT_NE(after, before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
    ASSERT_TRUE(d.p.isUndoEnable());
    udUpdateType ut = 0;
    sRect r{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(hashDoc(d.p), before);
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events);
    ASSERT_TRUE(d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut));
    EXPECT_EQ(d.p.getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(hashDoc(d.p), after);
  }
}

// Undoing a visible-layer command changes back only the layers the record names: a layer
// hidden at the time is left alone, while a record without names (the all-layer form)
// covers every layer.
TEST(PaperTransform, VisibleLayerRecordRestoresOnlyItsLayers) {
  Doc d;
  Doc ref;
  CLayerMngr& L = *d.p.getLayerMngr();
  for (bool named : {true, false}) {
    SUndoUnitTarget t{nullptr, &L, &d.p};
    CShownLayersFlipUnit::Undo shown(udcnCmdVisNot, {L.getLayer(0)->uniqueID});
    CAllLayersFlipUnit::Undo all(udcnCmdVisNot);
    ASSERT_TRUE(named ? shown.exchange(t) : all.exchange(t));
    EXPECT_EQ(d.layer(0).imageTC->getColor(2, 3), pat(2, 3, 1) ^ (named ? 0x00FFFFFFu : 0u));
    EXPECT_EQ(d.layer(2).imageTC->getColor(2, 3), ref.layer(2).imageTC->getColor(2, 3) ^ (named ? 0u : 0x00FFFFFFu));
  }
}

// The older replays leave every layer at the paper's origin and new size; the old
// resize keeps the paper's pixels at the placement offset.
TEST(PaperTransform, OlderReplaysSettleEveryLayerOnThePaper) {
  for (bool resize : {true, false}) {
    Doc d;
    Doc ref;
    const bool ok = resize ? d.p.orgEventEditResize(d.p.FlowImage(), 84, 58, pgtC)
                           : d.p.orgEventEditResolution(d.p.FlowImage(), 32, 24);
    ASSERT_TRUE(ok) << resize;
    const sSize want = resize ? sSize{84, 58} : sSize{32, 24};
    EXPECT_EQ(d.p.PaperSize(), want);
    for (int32_t i : {0, 1, 2}) {
      EXPECT_EQ(d.layer(i).ViewPos, (TPoint{0, 0})) << resize << i;
      EXPECT_EQ(d.layer(i).viewSize, want) << resize << i;
      EXPECT_EQ(d.layer(i).imageSize(), want) << resize << i;
    }
    if (resize) {
      for (int32_t y = 0; y < 48; y += 5)
        for (int32_t x = 0; x < 64; x += 5) ASSERT_EQ(onPaper(d.layer(0), x + 10, y + 5), onPaper(ref.layer(0), x, y));
    }
  }
}

namespace {

// Every level of every layer, as the colours it shows.
std::vector<uint32_t> allLevels(TPaper& p) {
  std::vector<uint32_t> v;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    CLayerData& l = *p.getLayerData(i);
    for (const auto& img : l.FImages) {
      v.push_back(uint32_t(img->Width()) << 16 | uint32_t(img->Height()));
      for (int32_t y = 0; y < img->Height(); ++y)
        for (int32_t x = 0; x < img->Width(); ++x) v.push_back(img->getColor(x, y));
    }
  }
  return v;
}

}  // namespace

// Undoing a quarter turn of the canvas gives back every reduced level as it was, after a
// command that changed the levels in place (an inversion of the visible layers), the
// colours of their empty pixels too. A mostly empty layer shows it.
TEST(PaperTransform, CanvasTurnUndoneRestoresTheReducedLevels) {
  for (bool right : {true, false}) {
    Doc d(false);
    CLayerMngr& L = *d.p.getLayerMngr();
    L.insertLayer(3, 64, 48, LM_STD, false, 255, true);
    CLayerData& l3 = *L.getLayer(3);
    for (int32_t y = 10; y < 20; ++y)
      for (int32_t x = 5; x < 40; ++x) l3.imageTC->setPixel(x, y, pat(x, y, 4));
    l3.updateMipmapCaches(true);
    ASSERT_TRUE(d.p.eventVisLayerCmd(d.p.FlowImage(), udcnCmdVisNot, true));
    const std::vector<uint32_t> before = allLevels(d.p);
    const uint64_t hash = hashDoc(d.p);
    ASSERT_TRUE(d.p.EventEditRotate(d.p.FlowImage(), right, true));
    sRect r{};
    udUpdateType t{};
    ASSERT_TRUE(d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, t));
    EXPECT_TRUE(allLevels(d.p) == before) << right;
    EXPECT_EQ(hashDoc(d.p), hash) << right;
  }
}

// A quarter turn leaves every reduced level where the turned picture is: the levels the
// turn leaves are the ones the picture builds again. The 64 x 48 layer's height is no
// whole number of blocks, so a right turn reverses a side whose last block reaches past
// the picture; its width is, so a left turn turns the levels as they stand.
TEST(PaperTransform, CanvasTurnLeavesTheReducedLevelsOnThePicture) {
  for (bool right : {true, false}) {
    Doc d(false);
    ASSERT_TRUE(d.p.EventEditRotate(d.p.FlowImage(), right, true));
    const std::vector<uint32_t> turned = allLevels(d.p);
    for (int32_t i = 0; i < d.p.getLayerCount(); ++i) d.layer(i).updateMipmapCaches(false);
    EXPECT_TRUE(allLevels(d.p) == turned) << right;
  }
}

}  // namespace zvt_document_commands_PaperTransform_test
