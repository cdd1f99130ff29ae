// The command table against the packets: every row is a packet the catalogue knows,
// with the layout the unit writes; every unit's command records its own packet, replays
// from it to the same document, and undoes and redoes in step with the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../document/liveTransform.h"
#include "../document/paperHash.h"
#include "../document/recordedReplay.h"
#include "../document/textOf.h"
#include "brush/Gradient.h"
#include "document/AnchorGrid.h"
#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "document/legacy/LayersBefore5512.h"
#include "document/commands/PaperFilter.h"
#include "document/units/CommandUnit.h"
#include "document/units/FilterUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "document/units/unitPackets.h"
#include "events/commandPackets.h"
#include "events/evnt.h"
#include "events/evntCodes.h"
#include "filters/FilterTable.h"
#include "pixels/channel.h"
#include "playback/evntPlayer.h"
#include "playback/paperPlayback.h"
#include "selection/ColorMask.h"
#include "selection/SelectMove.h"

namespace zvt_playback_command_units_test {

using namespace zv;
using zvtest::Replay;
constexpr auto bytesOf = zvtest::recordedBytes;

namespace {

// The head and record of the last packet written.
struct SPacket {
  SEventHdr head{0, 0};
  std::vector<uint8_t> body;
};
SPacket lastPacket(TPaper& p) {
  CEventRecorder* rec = p.getEventRecorder();
  SPacket last;
  for (uint32_t pos = rec->ring()->getTopValue(); pos < rec->CurLength();) {
    uint8_t h[2];
    rec->readData(pos, h, 2);
    const int64_t n = rec->getPacketLength({h[0], h[1]}, pos + 2);
    if (n < 0) return {};
    last.head = {h[0], h[1]};
    last.body.resize(size_t(n));
    rec->readData(pos + 2, last.body.data(), uint32_t(n));
    pos += 2 + uint32_t(n);
  }
  return last;
}

// What the layer-property commands change, for every layer.
std::string properties(TPaper& p) {
  std::string s;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    CLayerData& l = *p.getLayerData(i);
    s += std::to_string(i) + ": m" + std::to_string(int(l.GetMode())) + " o" + std::to_string(l.Opacity()) +
         " v" + std::to_string(l.Visible()) + " a" + std::to_string(l.MaskProtected()) + " c" +
         std::to_string(l.isClipped()) + " d" + std::to_string(l.undoDitherEnable()) + "/" +
         std::to_string(l.Dither) + " l" + std::to_string(l.Locked()) + " k" +
         std::to_string(l.readLinkMask()) + " n" + std::to_string(l.linkIndex) + " e" +
         std::to_string(l.HasLayerMask() && l.readLayerMaskData().Enabled) + " m" +
         std::to_string(l.HasLayerMask()) + " '" + l.title + "' at " + std::to_string(l.ViewPos.x) + "," +
         std::to_string(l.ViewPos.y) + " size " + std::to_string(l.imageSize().x) + "x" +
         std::to_string(l.imageSize().y) + " t" + std::to_string(int(l.layerType())) + " g" +
         std::to_string(l.groupLevel) + "\n";
  }
  for (int32_t i = 0; i < p.getMaskCount(); ++i) {
    const CMaskData& m = *p.getMaskData(i);
    s += "selection " + std::to_string(i) + " at " + std::to_string(m.viewPosition().x) + "," +
         std::to_string(m.viewPosition().y) + " '" + m.Caption() + "' " +
         std::to_string(CMaskData::hasMask(&m)) + "\n";
  }
  s += "current selection " + std::to_string(p.getActiveMaskIndex()) + " shown " +
       std::to_string(p.isMaskVisible()) + " acts " + std::to_string(p.isMaskEnable()) + " named " +
       std::to_string(p.getMaskMngr()->TotalNumber()) + "\n";
  return s + "paper " + std::to_string(p.undoPaperColor()) + "\n";
}

// A recording paper of two layers, the upper one active.
struct Live {
  TPaper p{&headlessPaperHost(), 64, 64};
  Live() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.getEventRecorder()->isRecording());
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  }
  bool undo() {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
  bool redo() {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
};

using Step = std::function<bool(TPaper&)>;

// A selection over part of the paper.
bool selectPart(TPaper& p) {
  return p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true);
}
// Layer 1 moved off the paper's corner, so it is rebuilt large enough to hold both.
bool moveOffTheCorner(TPaper& p) {
  return p.eventLayerMove(p.FlowImage(), 1, 3, 2, true);
}
// The same with a ruler, which the canvas turns that take the rulers turn along.
bool moveOffTheCornerWithARuler(TPaper& p) {
  return moveOffTheCorner(p) &&
         p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true);
}
// A selection, a layer mask on layer 1 and a ruler: everything a whole turn takes along.
bool selectPartAndMask(TPaper& p) {
  return moveOffTheCornerWithARuler(p) && p.EventLayerMaskCreate(1, lmHide, true) && selectPart(p);
}
// Pixels in layer 1, recorded as a new filled layer put in its place.
bool addPixels(TPaper& p) {
  return p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_STD, 255, 0xFF336699u, "Wash", true, true);
}
// A text layer above the others.
bool addText(TPaper& p) {
  sBox box;
  return p.eventDrawText(2, zvtest::textOf(u"Ab", 12), {4, 16}, box, true, true, false);
}
// The text layer's text (layer 2, addText) replaced and put elsewhere.
bool editText(TPaper& p) {
  sBox box;
  return p.eventDrawText(2, zvtest::textOf(u"Edit", 10, 0xFF2040C0u), {9, 22}, box, true, false, false);
}
// A text typed over layer 1 as the selection.
bool selectText(TPaper& p) {
  TFontList t = zvtest::textOf(u"Hi", 16);
  t.FMask = true;
  sBox box;
  return p.eventDrawText(1, t, {4, 24}, box, true, false, false);
}
// New options for layer 1: a title, an opacity and a place (X, Y) off the paper's corner.
bool layerOptions(TPaper& p, uint32_t bits) {
  TPaper::TLayerOptionValue v;
  v.Name = u"Ink";
  v.Opaque = 90;
  v.X = -3;
  v.Y = -2;
  return p.eventLayerProperty(1, &v, bits, true);
}
// Layer 1 put into a set: the layers are then 0, the set's begin entry (1), layer 1 (2)
// and the set's end entry (3).
bool makeSet(TPaper& p) {
  return p.eventLayersetCreateFromSelectedLayers(2, LM_PASSTHROUGH, "Set", {1}, true);
}
// Layer 1 one level into layer 0's group.
bool groupIn(TPaper& p) {
  return p.eventLayerGroup(p.FlowImage(), 1, true, true);
}
// A group of two (layers 0 and 1) under a third layer.
bool groupUnderALayer(TPaper& p) {
  return p.eventLayerAdd(p.FlowImage(), 2, 40, 30, LM_STD, 255, true, true) && groupIn(p);
}
// A 30 x 20 image pasted: plain, or with a layer header (screen at opacity 150, lying at
// (4, 3)) and a name.
bool pasteImage(TPaper& p, uint8_t code, bool withHeader) {
  TMTC img(30, 20);
  img.fillAll(0xFF20C040u);
  img.fillRows(5, 9, 0x80C02040u);
  SZlyHeader hdr;
  hdr.bytes[4] = 0x1;
  hdr.bytes[6] = uint8_t(LM_SCR);
  hdr.bytes[7] = 150;
  hdr.bytes[32] = 4;
  hdr.bytes[36] = 3;
  const std::u16string name = u"Pasted";
  const SZlyHeader* h = withHeader ? &hdr : nullptr;
  switch (code) {
    case kPasteNewLayer:
      return p.eventPasteNewLayer(p.FlowImage(), img, h, &name, true);
    case kPasteNewLayerA:
      return p.eventPasteNewLayerA(p.FlowImage(), img, h, &name, true);
    case kPasteIntoLayerA:
      return p.eventLayerPasteA(p.FlowImage(), 1, img, h, &name, true);
    default:
      return p.eventLayerPaste(p.FlowImage(), 1, img, h, &name, true);
  }
}
// Two layers from another document pasted above the active one, filled with a colour.
bool pasteLayers(TPaper& p) {
  std::vector<std::unique_ptr<CLayerData>> l;
  auto filled = std::make_unique<CLayerData>(0, false);
  if (!filled->createLayer(30, 20, 32, LM_MUL, ltRaster)) return false;
  filled->GetImage(0)->fillImageAll(0xFF336699u);
  filled->GetImage(0)->setAlphaAll(0xFF);
  filled->title = "Washed";
  filled->setOpacity(180);
  auto plain = std::make_unique<CLayerData>(0, false);
  if (!plain->createLayer(40, 30, 32, LM_STD, ltRaster)) return false;
  plain->GetImage(0)->fillImageAll(0x80C02040u);
  plain->GetImage(0)->setAlphaAll(0x80);
  l.push_back(std::move(plain));
  l.push_back(std::move(filled));
  return p.EventPasteLayers(l, p.ActiveLayer(), true);
}
bool pasteTextLayers(TPaper& p) {
  std::vector<std::unique_ptr<CLayerData>> l;
  Live other;
  if (!addText(other.p)) return false;
  auto text = std::make_unique<CLayerData>(0, false);
  if (!text->createLayer(*other.p.getLayerData(2))) return false;
  l.push_back(std::move(text));
  return p.EventPasteLayers(l, p.ActiveLayer(), true);
}
// A text layer pasted from another document, its text at (6, 20), under the header's
// opacity and a name of its own; without a header a plain text layer.
bool pasteTextLayer(TPaper& p, bool withHeader) {
  SZlyHeader h;
  h.bytes[4] = 0x1;
  h.bytes[6] = uint8_t(LM_STD);
  h.bytes[7] = 180;
  h.bytes[59] = uint8_t(ltText);
  SBlkTextData b;
  b.bytes[0] = 6;
  b.bytes[4] = 20;
  const std::u16string name = u"Pasted text";
  return p.eventPasteNewTextLayer(withHeader ? &h : nullptr, &name, &b, zvtest::textOf(u"Zv", 14), true);
}
// A third layer, on top.
bool threeLayers(TPaper& p) {
  return p.eventLayerAdd(p.FlowImage(), 2, 40, 30, LM_STD, 255, true, true);
}
// A second, empty selection slot after the current one, made current.
bool insertSlot(TPaper& p) {
  return p.eventSelectInsert(p.FlowImage(), 1, -1, true);
}
// Two selections, the second current.
bool twoSelections(TPaper& p) {
  return selectPart(p) && insertSlot(p) &&
         p.eventSelectRect(p.FlowImage(), 1, {15, 2}, {30, 12}, matNew, true);
}
// The second combined into the first, which becomes current: its undo makes the second
// current again.
bool bindFirst(TPaper& p) {
  return p.eventSelectBind(p.FlowImage(), 1, 0, 1, matAdd, true);
}
// Layers 0 and 1 linked.
bool linkBoth(TPaper& p) {
  return p.eventLayerLink(0, 1, true);
}
// Layer 1 grown past the paper (it then moves in place), linked with layer 0 (still paper
// sized, so a move rebuilds it), a text layer linked with layer 1, and a selection.
bool linkedMixAndSelection(TPaper& p) {
  return moveOffTheCorner(p) && linkBoth(p) && addText(p) && p.eventLayerLink(1, 2, true) && selectPart(p);
}
// Pixels in layer 1 and a selection over part of them.
bool pixelsSelected(TPaper& p) {
  return addPixels(p) && selectPart(p);
}
// A selection pasted after the current one: a square with a soft edge, placed so that
// its non-zero part starts at (6, 7) of the paper.
bool pasteSelection(TPaper& p) {
  TChannel ch(20, 16);
  ch.PixelFill(0);
  for (int32_t y = 3; y < 12; ++y)
    for (int32_t x = 2; x < 14; ++x) *ch.byteAt(x, y) = uint8_t(x == 2 || y == 3 ? 128 : 255);
  return p.eventPasteMask(p.getActiveMaskIndex() + 1, &ch, {-4, -4}, "Pasted", true);
}
// A wand click on layer 1's pixels (which cover the layer): the whole layer selected.
bool wandLayer(TPaper& p) {
  return p.eventMagicWand(p.FlowImage(), 1, {5, 5}, matNew, true, true);
}
// The colour of layer 1's pixels picked as a colour range.
bool colourRange(TPaper& p) {
  SColorMask prm;
  initColorMask(prm);
  return p.eventSelectColorRange(1, -1, {SPicCol{0xFF336699u, 1, 20, 0}}, prm, true);
}
// Layer 1's selected area moved by (4, 2).
bool moveArea(TPaper& p) {
  return p.eventLayerMoveSelectArea(p.FlowImage(), 1, p.getActiveMaskIndex(), 4, 2, false, true);
}
// The selected area of the entries the drag takes copied by (-3, 2): layers 0 and 1 are
// linked, layer 0 with its mask.
bool copyAreaOfChosen(TPaper& p) {
  return p.MoveLayersSelectedArea(p.getActiveMaskIndex(), -3, 2, true, true);
}
bool pixelsMaskedAndSelected(TPaper& p) {
  if (!pixelsSelected(p) || !p.EventLayerMaskCreate(0, lmHide, true) || !linkBoth(p)) return false;
  p.EventLayerActive(p.FlowImage(), 1, emLayerImage);
  return true;
}
// The active layer's image moved by (3, 2) and grown by a quarter.
bool transformLayer(TPaper& p) {
  return zvtest::liveTransform(p, zvtest::eLiveTarget::layer, {3, 2}, 1.25f);
}
bool transformSelection(TPaper& p) {
  return zvtest::liveTransform(p, zvtest::eLiveTarget::selection, {-2, 3}, 0.75f);
}
// Layers 0 and 1 within the selection.
bool transformChosen(TPaper& p) {
  return zvtest::liveTransform(p, zvtest::eLiveTarget::chosen, {2, -1}, 1.5f, {0, 1});
}
// Layer 1's mask made and edited: the figure fills then fill the mask.
bool editMask(TPaper& p) {
  if (!p.EventLayerMaskCreate(1, lmHide, true)) return false;
  p.EventLayerActive(p.FlowImage(), 1, emLayerMask);
  return p.EditMode() == emLayerMask;
}
const TPointF kTriangle[] = {{3, 3}, {30, 6}, {8, 25}};
// Pixels in layer 1 with a hole cut by one selection, and another selection over part of
// the hole: no flip or turn of the layer, or of what the selection holds, leaves it as it was.
bool holeInPixels(TPaper& p) {
  return addPixels(p) && p.eventSelectRect(p.FlowImage(), 1, {10, 8}, {30, 20}, matNew, true) &&
         p.eventEditCutLayer(p.FlowImage(), 1, -1, true) && selectPart(p);
}
// Pixels in layer 1 hanging past the paper's corner.
bool pixelsPastThePaper(TPaper& p) {
  return addPixels(p) && moveOffTheCorner(p);
}
// The same layer in a set (the set's end entry at 3), the layer active.
bool setPastThePaper(TPaper& p) {
  if (!pixelsPastThePaper(p) || !makeSet(p)) return false;
  p.EventLayerActive(p.FlowImage(), 2, emLayerImage);
  return true;
}
// A second filled layer at 2 clipped to the filled layer 1.
bool clipGroup(TPaper& p) {
  return addPixels(p) &&
         p.eventLayerAddEx(p.FlowImage(), 2, 40, 30, LM_MUL, 200, 0xFF993300u, "Glaze", true, true) &&
         p.eventLayerClipping(2, true);
}
struct Scenario {
  Step before;  // recorded too; none when the command needs nothing first
  Step command;
};

// One scenario per packet the table holds (the packets only played have none).
const std::map<std::pair<uint8_t, uint8_t>, Scenario>& scenarios() {
  static const std::map<std::pair<uint8_t, uint8_t>, Scenario> s = {
      {{kGroupLayer, kLayerBlendMode},
       {nullptr, [](TPaper& p) { return p.EventLayerMode(1, LM_SCR, true); }}},
      {{kGroupLayer, kLayerOpacity}, {nullptr, [](TPaper& p) { return p.EventLayerTrans(1, 77, true); }}},
      {{kGroupLayer, kLayerVisible},
       {nullptr, [](TPaper& p) { return p.EventLayerVisible(1, false, true); }}},
      {{kGroupLayer, kLayerProtectAlpha},
       {nullptr, [](TPaper& p) { return p.eventLayerMaskProtected(1, 1, true); }}},
      {{kGroupLayer, kLayerDither},
       {nullptr, [](TPaper& p) { return p.eventLayerDither(1, true, 40, true); }}},
      {{kGroupLayer, kLayerName},
       {nullptr, [](TPaper& p) { return p.eventLayerName(p.FlowImage(), 1, "Ink \xE5\x9B\xBE", true); }}},
      {{kGroupLayer, kLayerClippingOn}, {nullptr, [](TPaper& p) { return p.eventLayerClipping(1, true); }}},
      {{kGroupLayer, kLayerClippingOff},
       {[](TPaper& p) { return p.eventLayerClipping(1, true); },
        [](TPaper& p) { return p.eventLayerClipping(1, true); }}},
      {{kGroupLayer, kLayerDelete},
       {nullptr, [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerDuplicate},
       {nullptr, [](TPaper& p) { return p.eventLayerCopy(p.FlowImage(), 0, true); }}},
      {{kGroupLayer, kLayerInsert},
       {nullptr, [](TPaper& p) { return p.EventLayerInsert(p.FlowImage(), 1, 0, true); }}},
      {{kGroupDocument, kDocColor},
       {nullptr,
        [](TPaper& p) {
          p.EventEditPC(0x336699, true);
          return p.undoPaperColor() == 0x336699;
        }}},
      {{kGroupLayerMask, kMaskLink},
       {nullptr, [](TPaper& p) { return p.EventLayerMaskLink(1, true, true); }}},
      {{kGroupLayerMask, kMaskEnable},
       {[](TPaper& p) { return p.EventLayerMaskCreate(1, lmReveal, true); },
        [](TPaper& p) { return p.EventLayerMaskEnable(1, false, true); }}},
      {{kGroupLayer, kLayerLink}, {nullptr, [](TPaper& p) { return p.eventLayerLink(0, 1, true); }}},
      // Back by less than the first move: the rebuilt layer still covers the paper.
      {{kGroupLayer, kLayerMove},
       {moveOffTheCorner, [](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, -1, -1, true); }}},
      {{kGroupLayer, kLayerMoveEx}, {nullptr, moveOffTheCorner}},
      {{kGroupLayer, kLayerSelectMove},
       {[](TPaper& p) { return moveOffTheCorner(p) && selectPart(p); },
        [](TPaper& p) {
          return p.eventLayerSelectMove(p.FlowImage(), 1, p.getActiveMaskIndex(), {-1, -1}, true);
        }}},
      {{kGroupLayer, kLayerSelectMoveEx},
       {selectPart,
        [](TPaper& p) {
          return p.eventLayerSelectMove(p.FlowImage(), 1, p.getActiveMaskIndex(), {3, 2}, true);
        }}},
      {{kGroupLayer, kLayerDrawText}, {addText, editText}},
      {{kGroupLayer, kLayerDrawTextMask}, {selectPart, selectText}},
      {{kGroupLayer, kLayerMoveText},
       {[](TPaper& p) { return addText(p) && p.EventLayerMaskCreate(2, lmHide, true); },
        [](TPaper& p) { return p.eventTextMove(2, 3, -2, true); }}},
      {{kGroupLayer, kLayerRasterizeText},
       {addText, [](TPaper& p) { return p.eventRasterizeText(2, true); }}},
      {{kGroupLayer, kLayerProperties},
       {nullptr, [](TPaper& p) { return layerOptions(p, 0x01 | 0x04 | 0x20); }}},
      {{kGroupLayerMask, kMaskCreate},
       {nullptr, [](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true); }}},
      {{kGroupLayerMask, kMaskFromTransparency},
       {nullptr, [](TPaper& p) { return p.EventLayerMaskCreateFromTransparency(1, true); }}},
      {{kGroupLayerMask, kMaskFromSelection},
       {selectPart,
        [](TPaper& p) {
          return p.EventLayerMaskCreateFromSelection(1, p.getActiveMaskIndex(), lmReveal, true);
        }}},
      {{kGroupLayerMask, kMaskDelete},
       {[](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true); },
        [](TPaper& p) { return p.EventLayerMaskDelete(1, true); }}},
      {{kGroupLayerMask, kMaskMerge},
       {[](TPaper& p) { return addPixels(p) && p.EventLayerMaskCreate(1, lmHide, true); },
        [](TPaper& p) { return p.EventLayerMaskMerge(1, true); }}},
      {{kGroupLayer, kLayerNew},
       {nullptr,
        [](TPaper& p) { return p.eventLayerAdd(p.FlowImage(), 2, 40, 30, LM_STD, 200, true, true); }}},
      {{kGroupLayer, kLayerNewExW},
       {nullptr,
        [](TPaper& p) {
          return p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_MUL, 255, 0xFF336699u, "Wash", true, true);
        }}},
      {{kGroupLayer, kLayerNewFast},
       {nullptr,
        [](TPaper& p) { return p.eventLayerAddFast(p.FlowImage(), 0, 40, 30, LM_SCR, 128, true, true); }}},
      {{kGroupLayer, kLayerNewFastEx},
       {nullptr,
        [](TPaper& p) {
          return p.eventLayerAddFastEx(p.FlowImage(), 2, 40, 30, LM_STD, 255, 0x80FF0000u, "Fast", false,
                                       true);
        }}},
      {{kGroupLayer, kLayerUnlink},
       {[](TPaper& p) { return p.eventLayerLink(0, 1, true); },
        [](TPaper& p) { return p.eventLayerLink(0, 1, true); }}},
      {{kGroupDocument, kDocVisFlipH},
       {moveOffTheCorner, [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisFlipLR, true); }}},
      {{kGroupDocument, kDocVisFlipV},
       {moveOffTheCorner, [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisFlipTB, true); }}},
      {{kGroupDocument, kDocVisRotate180},
       {moveOffTheCorner, [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisRot180, true); }}},
      {{kGroupDocument, kDocVisInvert},
       {addPixels, [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisNot, true); }}},
      {{kGroupDocument, kDocAllFlipH},
       {moveOffTheCorner, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipLR, true); }}},
      {{kGroupDocument, kDocAllFlipV},
       {moveOffTheCorner, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipTB, true); }}},
      {{kGroupDocument, kDocAllRotate180},
       {moveOffTheCorner, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisRot180, true); }}},
      {{kGroupDocument, kDocAllInvert},
       {addPixels, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisNot, true); }}},
      {{kGroupDocument, kDocAllFlipHWithRuler},
       {moveOffTheCorner,
        [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipLRWithRuler, true); }}},
      {{kGroupDocument, kDocAllFlipVWithRuler},
       {moveOffTheCorner,
        [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipTBWithRuler, true); }}},
      {{kGroupDocument, kDocAllRotate180WithRuler},
       {moveOffTheCorner,
        [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisRot180WithRuler, true); }}},
      {{kGroupDocument, kDocFlipHAll},
       {selectPart, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdFlipLRAll, true); }}},
      {{kGroupDocument, kDocFlipVAll},
       {selectPart, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdFlipTBAll, true); }}},
      {{kGroupDocument, kDocRotate180All},
       {selectPart, [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdRot180All, true); }}},
      {{kGroupDocument, kDocRotate90},
       {moveOffTheCorner, [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), true, true); }}},
      {{kGroupDocument, kDocRotate270},
       {addPixels, [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), false, true); }}},
      {{kGroupDocument, kDocRotate90WithRuler},
       {moveOffTheCornerWithARuler, [](TPaper& p) { return p.EventEditRotateWithRuler(p.FlowImage(), true, true); }}},
      {{kGroupDocument, kDocRotate270WithRuler},
       {moveOffTheCornerWithARuler,
        [](TPaper& p) { return p.EventEditRotateWithRuler(p.FlowImage(), false, true); }}},
      {{kGroupDocument, kDocRotate90All},
       {selectPartAndMask, [](TPaper& p) { return p.EventEditRotateAll(p.FlowImage(), true, true); }}},
      {{kGroupDocument, kDocRotate270All},
       {selectPartAndMask, [](TPaper& p) { return p.EventEditRotateAll(p.FlowImage(), false, true); }}},
      {{kGroupDocument, kDocLayerVisAll},
       {[](TPaper& p) { return p.EventLayerVisible(1, false, true); },
        [](TPaper& p) { return p.eventLayerVisAll(1, true, true); }}},
      {{kGroupDocument, kDocLayerVisOnly}, {nullptr, [](TPaper& p) { return p.eventLayerVisOnly(0, true); }}},
      // The canvas sized anew: layer 1 past the paper's corner and a selection, so that the
      // layers' places and the selection's place change with it.
      {{kGroupDocument, kDocResize},
       {[](TPaper& p) { return moveOffTheCorner(p) && selectPart(p); },
        [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 57, 22, pgtBR, 1, true); }}},
      {{kGroupDocument, kDocCropEx},
       {[](TPaper& p) { return pixelsPastThePaper(p) && selectPart(p); },
        [](TPaper& p) { return p.eventEditCrop2(p.FlowImage(), 1, {3, 4, 25, 19}, true, 1); }}},
      {{kGroupDocument, kDocResolutionOld},
       {pixelsSelected, [](TPaper& p) { return p.eventEditResolutionOld(p.FlowImage(), 20, 15, 1, true); }}},
      {{kGroupDocument, kDocResolutionHQ},
       {pixelsSelected, [](TPaper& p) { return p.eventEditResolutionHQ(p.FlowImage(), 60, 45, 1, true); }}},
      {{kGroupDocument, kDocResolutionHQ2},
       {[](TPaper& p) { return pixelsSelected(p) && p.EventLayerMaskCreate(1, lmHide, true); },
        [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 30, 50, 1, true); }}},
      {{kGroupDocument, kDocResolutionHQ3},
       {[](TPaper& p) { return pixelsPastThePaper(p) && addText(p); },
        [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 52, 39, 1, false, true); }}},
      {{kGroupDocument, kDocResolutionHQ3b},
       {[](TPaper& p) { return addText(p) && selectPart(p); },
        [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 31, 23, 1, true, true); }}},
      {{kGroupDocument, kDocLayerVisOnlyEx},
       {nullptr, [](TPaper& p) { return p.eventLayerVisOnlyEx(0, true); }}},
      {{kGroupDocument, kDocLayerVisFlip}, {nullptr, [](TPaper& p) { return p.eventLayerVisFlip(1, true); }}},
      {{kGroupLayer, kLayersVisible},
       {nullptr,
        [](TPaper& p) {
          auto backup = std::make_unique<std::vector<uint8_t>>(2, 1);
          return p.EventLayersVisible(false, {1, 1}, backup, true) && !backup;
        }}},
      {{kGroupLayer, kLayersOpacity},
       {nullptr,
        [](TPaper& p) {
          return p.EventMultipleLayersOpacity({0, 1}, 90, true);
        }}},
      {{kGroupLayer, kLayersProtectAlpha},
       {nullptr,
        [](TPaper& p) {
          return p.EventMultipleLayersMaskProtect({0, 1}, true, true);
        }}},
      {{kGroupLayer, kLayersClipping},
       {nullptr, [](TPaper& p) { return p.EventMultipleLayersClipping({1}, true, true); }}},
      {{kGroupSelect, kSelInsert}, {nullptr, insertSlot}},
      {{kGroupSelect, kSelRemove},
       {[](TPaper& p) { return selectPart(p) && insertSlot(p); },
        [](TPaper& p) { return p.eventSelectRemove(p.FlowImage(), 1, 0, true); }}},
      {{kGroupSelect, kSelInvert},
       {selectPart, [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), 1, true); }}},
      {{kGroupSelect, kSelDuplicate},
       {selectPart, [](TPaper& p) { return p.eventSelectDuplicate(p.FlowImage(), 1, -1, true); }}},
      {{kGroupSelect, kSelActivate},
       {insertSlot, [](TPaper& p) { return p.eventSelectActivate(p.FlowImage(), 1, 0, true); }}},
      {{kGroupSelect, kSelMove},
       {[](TPaper& p) { return selectPart(p) && insertSlot(p); },
        [](TPaper& p) { return p.eventSelectMove(p.FlowImage(), 1, 0, 1, true); }}},
      {{kGroupSelect, kSelMoveActive},
       {selectPart,
        [](TPaper& p) {
          return p.eventMoveActiveMask({2, -3}, true);
        }}},
      // The active layer (1) is not the slot renamed (0): the packet names the slot.
      {{kGroupSelect, kSelName},
       {nullptr, [](TPaper& p) { return p.eventSelectName(p.FlowImage(), 1, 0, "Sky \xE5\x9B\xBE", true); }}},
      {{kGroupSelect, kSelVisible}, {selectPart, [](TPaper& p) { return !p.eventMaskVisible(false, true); }}},
      {{kGroupSelect, kSelEnable}, {selectPart, [](TPaper& p) { return !p.eventMaskEnable(false, true); }}},
      {{kGroupSelect, kSelRect}, {nullptr, selectPart}},
      {{kGroupSelect, kSelBind}, {twoSelections, bindFirst}},
      {{kGroupSelect, kSelEllipseAA},
       {selectPart,
        [](TPaper& p) {
          return p.eventSelectEllipse(p.FlowImage(), 1, 1, {2, 3}, {25, 21}, matAdd, true, true);
        }}},
      {{kGroupSelect, kSelPolygon},
       {selectPart,
        [](TPaper& p) {
          const TPointF pts[] = {{1, 1}, {30, 4}, {12, 26}};
          return p.eventSelectPolygon(p.FlowImage(), 1, pts, 3, matSub, false, true);
        }}},
      {{kGroupSelect, kSelAll},
       {nullptr, [](TPaper& p) { return p.eventSelectAll(p.FlowImage(), 1, true); }}},
      {{kGroupSelect, kSelDelete},
       {selectPart, [](TPaper& p) { return p.eventSelectDelete(p.FlowImage(), 1, true); }}},
      {{kGroupSelect, kSelCutOutside},
       {[](TPaper& p) {
          return selectPart(p) && p.eventMoveActiveMask({-30, 0}, true);
        },
        [](TPaper& p) { return p.eventSelectCutOutside(p.FlowImage(), 1, -1, true); }}},
      {{kGroupSelect, kSelExpand},
       {selectPart, [](TPaper& p) { return p.eventSelectExpand(0, 3, 1, true); }}},
      {{kGroupSelect, kSelContract},
       {selectPart, [](TPaper& p) { return p.eventSelectContract(0, 2, 0, true); }}},
      {{kGroupSelect, kSelInflate},
       {selectPart, [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 1, -1, true, true); }}},
      {{kGroupSelect, kSelSplitLayer},
       {pixelsSelected, [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 0, false, true); }}},
      {{kGroupSelect, kSelSplitLayer2},
       {pixelsSelected, [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 1, true, true); }}},
      {{kGroupSelect, kSelFromLayerAlpha},
       {pixelsSelected,
        [](TPaper& p) { return p.eventSelectCopyLayerAlphaChannel(p.FlowImage(), 1, -1, true); }}},
      {{kGroupSelect, kSelFromLayer},
       {addPixels, [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 1, -1, 0, matNew, true); }}},
      {{kGroupSelect, kSelFromLayerset},
       {addPixels,
        [](TPaper& p) { return p.eventSelectFromLayerBefore5507(p.FlowImage(), 1, -1, 1, matNew, true); }}},
      {{kGroupSelect, kSelFromLayerset2},
       {[](TPaper& p) { return addPixels(p) && makeSet(p); },
        [](TPaper& p) { return p.eventSelectFromLayerset(p.FlowImage(), 3, -1, true); }}},
      {{kGroupSelect, kSelFromLayerMask},
       {[](TPaper& p) { return p.EventLayerMaskCreate(1, lmReveal, true); },
        [](TPaper& p) { return p.eventSelectFromLayerMask(1, -1, matNew, true); }}},
      {{kGroupChannel, kChanPaste}, {selectPart, pasteSelection}},
      {{kGroupChannel, kChanWand}, {addPixels, wandLayer}},
      // A layer whose image starts right of the paper's left edge records the second form.
      {{kGroupChannel, kChanWandEx},
       {[](TPaper& p) { return addPixels(p) && p.eventLayerMove(p.FlowImage(), 1, -3, 0, true); }, wandLayer}},
      {{kGroupChannel, kChanColorRange}, {addPixels, colourRange}},
      {{kGroupFill, kFillAll}, {nullptr, [](TPaper& p) { return p.eventFillAll(p.FlowImage(), 1, 0xFF204080u, true, true); }}},
      {{kGroupFill, kFillRect},
       {selectPart, [](TPaper& p) { return p.eventFillRect(p.FlowImage(), 1, {2, 3}, {30, 20}, true, true); }}},
      {{kGroupFill, kFillGradient},
       {nullptr, [](TPaper& p) { return p.eventLayerGradation(p.FlowImage(), 1, {0, 0}, {40, 30}, false, true); }}},
      {{kGroupFill, kFillDeleteWithMask},
       {[](TPaper& p) { return addPixels(p) && selectPart(p); },
        [](TPaper& p) { return p.eventLayerDeleteWithMask(1, 0xFF000000u, true, true); }}},
      {{kGroupFill, kFillEllipseAA},
       {nullptr, [](TPaper& p) { return p.eventFillEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, true, false, true); }}},
      {{kGroupFill, kFillPolygon},
       {nullptr, [](TPaper& p) { return p.eventFillPolygon(p.FlowImage(), 1, kTriangle, 3, true, false, true); }}},
      {{kGroupFill, kFillMaskRect},
       {editMask, [](TPaper& p) { return p.eventMaskFillRect(p.FlowImage(), 1, {2, 3}, {30, 20}, 200, true); }}},
      {{kGroupFill, kFillMaskEllipse},
       {editMask,
        [](TPaper& p) { return p.eventMaskFillEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, true, false, true); }}},
      {{kGroupFill, kFillMaskPolygon},
       {editMask, [](TPaper& p) { return p.eventMaskFillPolygon(p.FlowImage(), 1, kTriangle, 3, true, false, true); }}},
      {{kGroupFill, kFillFlood},
       {nullptr, [](TPaper& p) { return p.eventFloodFill(p.FlowImage(), 1, {5, 5}, true, false, true, 0, 20); }}},
      {{kGroupFill, kFillEraseFlood},
       {addPixels, [](TPaper& p) { return p.eventFloodFill(p.FlowImage(), 1, {5, 5}, true, true, true, 0, 20); }}},
      {{kGroupFill, kFillMagicWand},
       {addPixels,
        [](TPaper& p) { return p.eventMagicWand2(p.FlowImage(), 1, {5, 5}, matNew, true, true, 0, 20); }}},
      {{kGroupChannel, kChanSeed},
       {nullptr, [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {5, 5}, true, false, true); }}},
      {{kGroupChannel, kChanSeed2},
       {addPixels, [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {5, 5}, true, true, true); }}},
      // A layer whose image starts right of the paper's left edge is rebuilt by the fill.
      {{kGroupChannel, kChanSeedEx},
       {[](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, -3, 0, true); },
        [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {5, 5}, true, false, true); }}},
      {{kGroupChannel, kChanSeedEx2},
       {[](TPaper& p) { return addPixels(p) && p.eventLayerMove(p.FlowImage(), 1, -3, 0, true); },
        [](TPaper& p) { return p.eventSeedFill(p.FlowImage(), 1, {5, 5}, true, true, true); }}},
      {{kGroupLayer, kLayersLock},
       {nullptr,
        [](TPaper& p) {
          return p.EventMultipleLayersLocked({0, 1}, true, true);
        }}},
      {{kGroupLayerGroup, kLayerGroupIn}, {nullptr, groupIn}},
      {{kGroupLayerGroup, kLayerGroupOut},
       {groupIn, [](TPaper& p) { return p.eventLayerGroup(p.FlowImage(), 1, false, true); }}},
      {{kGroupLayerGroup, kLayerGroupDelete},
       {groupIn, [](TPaper& p) { return p.eventLayerGroupDelete(p.FlowImage(), 0, true); }}},
      {{kGroupLayerGroup, kLayerGroupInsert},
       {groupUnderALayer, [](TPaper& p) { return p.eventLayerGroupInsert(p.FlowImage(), 0, 2, 3, true); }}},
      {{kGroupLayerGroup, kLayerGroupBind},
       {[](TPaper& p) { return addPixels(p) && groupIn(p); },
        [](TPaper& p) { return p.eventLayerGroupBind(p.FlowImage(), 0, 2, true); }}},
      {{kGroupLayerGroup, kLayerGroupDelLayers},
       {nullptr, [](TPaper& p) { return p.eventGroupDelLayers(p.FlowImage(), 1, 1, true); }}},
      {{kGroupLayerGroup, kLayerGroupMove},
       {[](TPaper& p) { return moveOffTheCorner(p) && groupIn(p); },
        [](TPaper& p) {
          return p.eventLayerGroupMove(p.FlowImage(), 0, 2, {-1, -2}, true);
        }}},
      {{kGroupLayerGroup, kLayerGroupSelectMove},
       {[](TPaper& p) { return groupIn(p) && selectPart(p); },
        [](TPaper& p) {
          return p.eventLayerGroupSelectMove(p.FlowImage(), 0, p.getActiveMaskIndex(), 2, {3, -2}, true);
        }}},
      {{kGroupLayer, kLayerLinkMove},
       {linkedMixAndSelection,
        [](TPaper& p) {
          return p.eventLayerLinkMove(p.FlowImage(), 1, {-1, -1}, true);
        }}},
      {{kGroupLayer, kLayerLinkSelectMove},
       {linkedMixAndSelection,
        [](TPaper& p) {
          return p.eventLayerLinkSelectMove(p.FlowImage(), 0, p.getActiveMaskIndex(), {2, 1}, true);
        }}},
      {{kGroupLayer, kLayerMoveMask},
       {linkedMixAndSelection,
        [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, -1, -2, true, true); }}},
      {{kGroupLayer, kLayersMove},
       {[](TPaper& p) { return moveOffTheCorner(p) && addText(p); },
        [](TPaper& p) {
          return p.EventMultipleLayersMove(p.FlowImage(), {0, 1, 2}, -1, -2, false, true);
        }}},
      {{kGroupLayer, kLayersMoveMask},
       {selectPart,
        [](TPaper& p) {
          return p.EventMultipleLayersMove(p.FlowImage(), {0, 1}, 3, 2, true, true);
        }}},
      {{kGroupLayer, kLayerMoveSelectArea}, {pixelsSelected, moveArea}},
      {{kGroupLayer, kLayersMoveSelectedArea}, {pixelsMaskedAndSelected, copyAreaOfChosen}},
      {{kGroupLayer, kLayerFreeTransformEx}, {addPixels, transformLayer}},
      {{kGroupSelect, kSelFreeTransformEx}, {selectPart, transformSelection}},
      {{kGroupLayer, kLayersFreeTransform}, {pixelsSelected, transformChosen}},
      {{kGroupLayerGroup, kLayerGroupVisible},
       {groupIn, [](TPaper& p) { return p.eventLayerGroupVisible(0, 2, false, true); }}},
      {{kGroupLayerMask, kMaskMove},
       {[](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true) && selectPart(p); },
        [](TPaper& p) { return p.EventLayerMaskMove(1, 3, -2, true, true); }}},
      {{kGroupLayer, kLayersPaste}, {nullptr, pasteLayers}},
      {{kGroupLayer, kLayerPasteText}, {nullptr, [](TPaper& p) { return pasteTextLayer(p, true); }}},
      {{kGroupLayer, kLayersInsert},
       {nullptr, [](TPaper& p) { return p.EventMultipleLayersInsert(p.FlowImage(), {0}, 2, true); }}},
      {{kGroupLayer, kLayersDrop},
       {makeSet, [](TPaper& p) { return p.EventMultipleLayersDrop(p.FlowImage(), {0}, 3, true); }}},
      {{kGroupLayer, kLayersDelete},
       {threeLayers, [](TPaper& p) { return p.EventMultipleLayersDelete(p.FlowImage(), {0, 2}, true); }}},
      {{kGroupLayer, kLayersDuplicate},
       {makeSet, [](TPaper& p) { return p.EventMultipleLayersDuplicate(p.FlowImage(), {0, 3}, true); }}},
      {{kGroupLayer, kLayersFlipH},
       {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally({1}, true); }}},
      {{kGroupLayer, kLayersFlipV},
       {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersFlipVertically({0, 1}, true); }}},
      {{kGroupLayer, kLayersRotate90},
       {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersRotate90({0, 1}, true); }}},
      {{kGroupLayer, kLayersRotate180},
       {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersRotate180({1}, true); }}},
      {{kGroupLayer, kLayersRotate270},
       {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersRotate270({1}, true); }}},
      {{kGroupLayer, kLayersSelFlipH},
       {holeInPixels,
        [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally({0, 1}, p.getActiveMaskIndex(), true); }}},
      // Inside a selection that is not the current one: the packet names its slot.
      {{kGroupLayer, kLayersSelFlipV},
       {[](TPaper& p) {
          return holeInPixels(p) && insertSlot(p) &&
                 p.eventSelectRect(p.FlowImage(), 1, {15, 2}, {30, 12}, matNew, true) && p.getActiveMaskIndex() == 1;
        },
        [](TPaper& p) { return p.EventMultipleLayersFlipVertically({1}, 0, true); }}},
      // The older forms keep only the title of each turned layer.
      {{kGroupLayer, kLayersFlipHBefore5512},
       {holeInPixels, [](TPaper& p) { return layersTransformBefore5512(p, {1}, 0, true); }}},
      {{kGroupLayer, kLayersFlipVBefore5512},
       {holeInPixels, [](TPaper& p) { return layersTransformBefore5512(p, {0, 1}, 1, true); }}},
      {{kGroupLayer, kLayersRotate90Before5512},
       {holeInPixels, [](TPaper& p) { return layersTransformBefore5512(p, {1}, 2, true); }}},
      {{kGroupLayer, kLayersRotate180Before5512},
       {holeInPixels, [](TPaper& p) { return layersTransformBefore5512(p, {1}, 3, true); }}},
      {{kGroupLayer, kLayersRotate270Before5512},
       {holeInPixels, [](TPaper& p) { return layersTransformBefore5512(p, {0, 1}, 4, true); }}},
      {{kGroupLayer, kLayersSelFlipHBefore5512},
       {holeInPixels,
        [](TPaper& p) { return layersFlipInSelectionBefore5512(p, {1}, p.getActiveMaskIndex(), false, true); }}},
      {{kGroupLayer, kLayersSelFlipVBefore5512},
       {holeInPixels,
        [](TPaper& p) { return layersFlipInSelectionBefore5512(p, {0, 1}, p.getActiveMaskIndex(), true, true); }}},
      {{kGroupPaste, kPasteNewLayer}, {nullptr, [](TPaper& p) { return pasteImage(p, kPasteNewLayer, true); }}},
      {{kGroupPaste, kPasteNewLayerA},
       {nullptr, [](TPaper& p) { return pasteImage(p, kPasteNewLayerA, false); }}},
      {{kGroupPaste, kPasteIntoLayer}, {nullptr, [](TPaper& p) { return pasteImage(p, kPasteIntoLayer, true); }}},
      {{kGroupPaste, kPasteIntoLayerA},
       {nullptr, [](TPaper& p) { return pasteImage(p, kPasteIntoLayerA, false); }}},
      {{kGroupLayer, kLayerClear}, {addPixels, [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerAlphaFill},
       {addPixels, [](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), 1, 90, true); }}},
      {{kGroupLayer, kLayerAlphaInvert},
       {holeInPixels, [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerFlipH},
       {holeInPixels, [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipLR, true); }}},
      {{kGroupLayer, kLayerFlipV},
       {holeInPixels, [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipTB, true); }}},
      {{kGroupLayer, kLayerRotate180},
       {holeInPixels, [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdRot180, true); }}},
      {{kGroupLayer, kLayerInvert},
       {addPixels, [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdNot, true); }}},
      {{kGroupLayer, kLayerRotate90},
       {holeInPixels, [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, true, true); }}},
      {{kGroupLayer, kLayerRotate270},
       {holeInPixels, [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, false, true); }}},
      {{kGroupLayer, kLayerRotate},
       {holeInPixels, [](TPaper& p) { return p.eventLayerRotate(p.FlowImage(), 1, 30.0f, true); }}},
      {{kGroupLayer, kLayerRotate2},
       {holeInPixels, [](TPaper& p) { return p.eventLayerRotate2(p.FlowImage(), 1, -75.0f, true); }}},
      {{kGroupLayer, kLayerScale},
       {holeInPixels, [](TPaper& p) { return p.eventLayerZoom(p.FlowImage(), 1, 20, 15, true); }}},
      {{kGroupLayer, kLayerScale2},
       {holeInPixels, [](TPaper& p) { return p.eventLayerZoom2(p.FlowImage(), 1, 50, 37, true); }}},
      {{kGroupLayer, kLayerSelFlipH},
       {holeInPixels,
        [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdFlipLR, true, true); }}},
      {{kGroupLayer, kLayerSelFlipV},
       {holeInPixels,
        [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdFlipTB, true, true); }}},
      {{kGroupLayer, kLayerSelRotate180},
       {holeInPixels,
        [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, 0, udcnCmdRot180, true, true); }}},
      {{kGroupLayer, kLayerSelInvert},
       {holeInPixels, [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdNot, false, true); }}},
      {{kGroupLayer, kLayerCut}, {holeInPixels, [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 1, -1, true); }}},
      {{kGroupLayer, kLayerCutOutside},
       {pixelsPastThePaper, [](TPaper& p) { return p.eventLayerCutOutside(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerCutOutsideEx},
       {pixelsPastThePaper, [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerDeleteWithMask},
       {holeInPixels, [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); }}},
      {{kGroupLayer, kLayerClippingRelease},
       {[](TPaper& p) { return addText(p) && p.eventLayerClipping(1, true) && p.eventLayerClipping(2, true); },
        [](TPaper& p) { return p.eventReleaseClippingGroup(2, true); }}},
      {{kGroupLayer, kLayerMergeDown},
       {addPixels, [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 1, true); }}},
      {{kGroupLayer, kLayerBindBelow},
       {addPixels, [](TPaper& p) { return p.eventLayerBindBelow(p.FlowImage(), 1, 0x50001, true); }}},
      {{kGroupLayer, kLayerBindBelowEx},
       {addPixels,
        [](TPaper& p) { return p.eventLayerBindBelowEx(p.FlowImage(), 1, kNewLayerBindVersion, true); }}},
      {{kGroupLayer, kLayerClippingBind}, {clipGroup, [](TPaper& p) { return p.eventBindClippingGroup(2, true); }}},
      {{kGroupLayer, kLayerClippingBindEx},
       {clipGroup,
        [](TPaper& p) { return p.eventBindClippingGroupEx(2, int32_t(kNewLayerBindVersion), true); }}},
      {{kGroupDocument, kDocMergeVisible},
       {clipGroup,
        [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, kNewLayerBindVersion, true); }}},
      {{kGroupDocument, kDocBindAllEx},
       {clipGroup, [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 1, 1, true); }}},
      {{kGroupLayerSet, kLayerSetCreate},
       {nullptr, [](TPaper& p) { return p.eventLayersetCreate(1, LM_MUL, "Set \xE5\x9B\xBE", true); }}},
      {{kGroupLayerSet, kLayerSetFromLayers},
       {nullptr,
        [](TPaper&
               p) { return p.eventLayersetCreateFromSelectedLayers(2, LM_PASSTHROUGH, "Both", {0, 1}, true); }}},
      {{kGroupLayerSet, kLayerSetDelete},
       {makeSet, [](TPaper& p) { return p.eventLayersetDelete(3, true); }}},
      {{kGroupLayerSet, kLayerSetInsert},
       {makeSet, [](TPaper& p) { return p.eventLayersetInsert(3, 0, true); }}},
      {{kGroupLayerSet, kLayerSetDuplicate},
       {makeSet, [](TPaper& p) { return p.eventLayersetDuplicate(3, true, true); }}},
      {{kGroupLayerSet, kLayerSetMerge},
       {[](TPaper& p) { return addPixels(p) && makeSet(p); },
        [](TPaper& p) { return p.eventLayersetMerge(3, 0xC0000, true); }}},
  };
  return s;
}

// Heads the player reads without a record: a stroke's begin on the active layer, and the
// brush value that holds none. The catalogue has no length for them.
bool headOnly(int g, int c) {
  return (isStrokeBeginGroup(uint8_t(g)) && c == kStrokeBeginActiveCode) ||
         (g == kGroupStatus && c == kStBrush6Unused168);
}
bool pointGroup(int g) {
  return g == kGroupPoints || g == kGroupLastPoints;
}

}  // namespace

TEST(CommandUnits, EveryRowIsACataloguedPacketWithItsUnitsLayout) {
  ASSERT_FALSE(commandUnits().empty());
  for (const SCommandUnit& u : commandUnits()) {
    EXPECT_NE(u.play, nullptr);
    EXPECT_NE(u.unit, nullptr);
    for (int c = u.code; c <= u.lastCode; ++c) {
      SCOPED_TRACE(std::string(u.name) + " " + std::to_string(u.group) + "," + std::to_string(c));
      EXPECT_EQ(findCommandUnit(u.group, uint8_t(c)), &u);
      SPacketRule rule;
      if (headOnly(u.group, c)) {
        EXPECT_FALSE(getPacketRule(u.group, uint8_t(c), rule));
        continue;
      }
      EXPECT_TRUE(getPacketRule(u.group, uint8_t(c), rule));
      // The layout is the fixed part: a record of it alone (no name) is whole. A points
      // packet holds as many points as its code says.
      const uint32_t fixed = pointGroup(u.group) ? uint32_t(c) * u.layoutSize : u.layoutSize;
      const std::vector<uint8_t> zeros(fixed, 0);
      EXPECT_EQ(packetLengthFromFields(u.group, uint8_t(c), zeros.data(), zeros.size()), int64_t(fixed));
    }
  }
}

// The command table against the statistics codes the event list counts packets by. A
// unit's packet counts as a code, but for those listed: the statistics have no code for
// them. The records the player takes itself (status, strokes, information, the frame)
// count as the packets' groups say and are walked in their own tests. Every declared
// command packet has its row. The point packets count as strokes and the filters by their
// filter table row, so a row in their groups of the statistics table would never be read.
TEST(CommandUnits, EveryUnitsPacketCountsAsAStatisticsCodeAndEveryCountedPacketIsAUnits) {
  using Packet = std::pair<int, int>;
  const std::set<Packet> uncounted = {
      {kGroupDocument, kDocCropOld},
      {kGroupDocument, kDocMergeVisible},
      {kGroupDocument, kDocCropEx},
      {kGroupLayer, kLayerMoveMask},
      {kGroupLayer, kLayerClippingBindEx},
      {kGroupLayer, kLayersClipping},
      {kGroupFill, kFillMaskRect},
      {kGroupFill, kFillMaskEllipse},
      {kGroupFill, kFillMaskPolygon},
      {kGroupFill, kFillNone},
      {kGroupLayerMask, kMaskCreate},
      {kGroupLayerMask, kMaskFromSelection},
      {kGroupLayerMask, kMaskFromTransparency},
      {kGroupLayerMask, kMaskDelete},
      {kGroupLayerMask, kMaskMerge},
      {kGroupLayerMask, kMaskLink},
      {kGroupLayerMask, kMaskEnable},
      {kGroupLayerMask, kMaskFillAll},
      {kGroupLayerMask, kMaskMove},
      {kGroupSelect, kSelFromLayerset},
      {kGroupSelect, kSelFromLayerset2},
      {kGroupSelect, kSelFromLayerMask},
      {kGroupRuler, kRulerDuplicate},
  };
  const std::set<int> countedElsewhere = {kGroupPoints,  kGroupLastPoints, kGroupFilter0,    kGroupFilter2,
                                          kGroupFilter4, kGroupFilter6,    kGroupFilterBlock};
  std::set<Packet> listedUnits;
  for (const SCommandUnit& u : commandUnits()) {
    if (u.unit == &unitTag<IUnitPlayer>) continue;
    SCOPED_TRACE(std::string(u.name) + " " + std::to_string(u.group) + "," + std::to_string(u.code));
    const bool listed = uncounted.count({u.group, u.code}) != 0;
    if (listed) listedUnits.insert({u.group, u.code});
    // A listed packet that gains a code leaves the list.
    EXPECT_EQ(PacketToStatCode(u.group, u.code) == ecNop, listed);
  }
  EXPECT_EQ(listedUnits, uncounted) << "a listed packet no unit holds";
  const auto rows = commandPackets();
  ASSERT_FALSE(rows.empty());
  for (const SCommandPacket& r : rows) {
    SCOPED_TRACE(std::string(GetStatCodeIdent(r.stat)) + " " + std::to_string(r.group) + "," +
                 std::to_string(r.code));
    EXPECT_EQ(PacketToStatCode(r.group, r.code), r.stat);
    EXPECT_EQ(countedElsewhere.count(r.group), 0u) << "a row that is never read";
    EXPECT_NE(findCommandUnit(r.group, r.code), nullptr);
  }
  for (const SCommandUnit& u : commandUnits())
    if (u.group == kGroupStatus) {
      EXPECT_EQ(PacketToStatCode(kGroupStatus, u.code), ecNop) << u.name;
    }
}

// The other way round: every packet the recorder may write and the player reads plays
// from a row of the table, so a row left out is caught here and not only when a recording
// holding it is played; a row the catalogue does not know would never be read. The
// exceptions: heads without a record, and the pattern that ends a layer-properties event
// (that unit reads it).
TEST(CommandUnits, EveryCataloguedPacketHasARow) {
  size_t walked = 0;
  for (int g = 0; g < 256; ++g) {
    for (int c = 0; c < 256; ++c) {
      SPacketRule rule;
      const bool known = getPacketRule(uint8_t(g), uint8_t(c), rule);
      const SCommandUnit* u = findCommandUnit(uint8_t(g), uint8_t(c));
      SCOPED_TRACE(std::to_string(g) + "," + std::to_string(c));
      if (headOnly(g, c)) {
        EXPECT_NE(u, nullptr) << "a head without a record that nothing plays";
      } else if (g == kGroupStatus && c == kStLayerPattern) {
        EXPECT_TRUE(known);
        EXPECT_EQ(u, nullptr);
      } else {
        EXPECT_EQ(u != nullptr, known)
            << (known ? "a catalogued packet without a row" : "a row the catalogue does not know");
      }
      walked += u != nullptr && u->code == c;
    }
  }
  EXPECT_EQ(walked, commandUnits().size());
}

// Each unit's command writes the packet the table maps to it, replays from the
// recording to the same document, and undoes and redoes with its event.
TEST(CommandUnits, EachCommandRecordsItsRowsPacketReplaysAndUndoesInStep) {
  // A scenario names a packet the table holds: a row left out would replay as no code.
  for (const auto& [packet, scenario] : scenarios())
    EXPECT_NE(findCommandUnit(packet.first, packet.second), nullptr)
        << int(packet.first) << "," << int(packet.second);
  for (const SCommandUnit& u : commandUnits()) {
    // Only played; below.
    if ((u.group == kGroupDocument && u.code == kDocBindAll) ||
        (u.group == kGroupLayer && (u.code == kLayerNameOld || u.code == kLayerNewEx ||
                                    u.code == kLayerFreeTransform || u.code == kLayerBothFreeTransform)) ||
        (u.group == kGroupLayerMask && u.code == kMaskFillAll) ||
        (u.group == kGroupSelect && (u.code == kSelNameOld || u.code == kSelEllipse || u.code == kSelFreeTransform ||
                                     u.code == kSelEllipse2 || u.code == kSelPolygonOld)) ||
        (u.group == kGroupFill && (u.code == kFillEllipse || u.code == kFillEllipse2 ||
                                   u.code == kFillPolygonOld || u.code == kFillNone)) ||
        (u.group == kGroupChannel && (u.code == kChanTextMask || u.code == kChanText)) ||
        (u.group == kGroupPaste && (u.code == kPasteOpen || u.code == kPasteOpenA)) ||
        (u.group == kGroupDocument && (u.code == kDocResizeOld || u.code == kDocCrop || u.code == kDocCropOld)))
      continue;
    // The ruler commands change no layer: their own table test (ruler_units_test.cpp).
    if (u.group == kGroupRuler) continue;
    // The records the player takes itself are no commands (status_table_test.cpp).
    if (u.unit == &unitTag<IUnitPlayer>) continue;
    // The filters run on a picture of their own: below.
    if (u.group >= kGroupFilter0 && u.group <= kGroupFilterBlock) continue;
    // A new document keeps no undo record (paper_create_units_test.cpp).
    if (u.group == kGroupDocument && (u.code == kDocCreate || u.code == kDocCreateEx)) continue;
    SCOPED_TRACE(std::string(u.name) + " " + std::to_string(u.group) + "," + std::to_string(u.code));
    const auto it = scenarios().find({u.group, u.code});
    ASSERT_NE(it, scenarios().end()) << "a row without a scenario";
    Live live;
    if (it->second.before) {
      ASSERT_TRUE(it->second.before(live.p));
    }
    const std::string before = properties(live.p);
    // Undo makes the layer the record names active: the active layer is not compared.
    const uint64_t hashBefore = zvtest::hashDoc(live.p, false);
    const int32_t undos = live.p.getUndoMngr()->getUndoCnt();
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    ASSERT_TRUE(it->second.command(live.p));
    const std::string after = properties(live.p);
    // An inverted selection changes pixels only.
    EXPECT_TRUE(after != before || zvtest::hashDoc(live.p, false) != hashBefore);
    EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), undos + 1);
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1);
    const SPacket last = lastPacket(live.p);
    EXPECT_EQ(last.head.group, u.group);
    EXPECT_EQ(last.head.code, u.code);
    EXPECT_GE(last.body.size(), u.layoutSize);

    Replay r(bytesOf(live.p), live.p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(properties(r.paper), after);
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));

    ASSERT_TRUE(live.undo());
    EXPECT_EQ(properties(live.p), before);
    EXPECT_EQ(zvtest::hashDoc(live.p, false), hashBefore);
    ASSERT_TRUE(live.redo());
    EXPECT_EQ(properties(live.p), after);
  }
}

namespace {

// The unit that plays a row's record, and the group it travels in.
std::pair<uint8_t, const void*> filterUnitOf(const SFilterInfo& f) {
  switch (f.record) {
    case eFltRecord::none:
      return {kGroupFilter0, &unitTag<CFilterParamsUnit<0>>};
    case eFltRecord::obj2:
      return {kGroupFilter2, &unitTag<CFilterParamsUnit<2>>};
    case eFltRecord::obj4:
      return {kGroupFilter4, &unitTag<CFilterParamsUnit<4>>};
    case eFltRecord::obj6:
      return {kGroupFilter6, &unitTag<CFilterParamsUnit<6>>};
    case eFltRecord::light:
      return {kGroupFilterBlock, &unitTag<CFilterLightingUnit>};
    case eFltRecord::floor:
      return {kGroupFilterBlock, &unitTag<CFilterFloorUnit>};
    case eFltRecord::block:
      if (f.replay.form == eFltReplayForm::customWeights)
        return {kGroupFilterBlock, &unitTag<CFilterCustomUnit>};
      if (f.replay.form == eFltReplayForm::gradientRecord)
        return {kGroupFilterBlock, &unitTag<CFilterGradientMapUnit>};
      break;
  }
  return {0, nullptr};
}

bool isFilterGroup(uint8_t g) {
  return g == kGroupFilter0 || g == kGroupFilter2 || g == kGroupFilter4 || g == kGroupFilter6 ||
         g == kGroupFilterBlock;
}

// A row's record with every key moved off its default (flags on), as a dialog would give.
SFltRecord movedValues(const SFilterInfo& f) {
  SFltRecord r = initialFilterValues(f);
  uint32_t colour = 0xFF2060C0u;
  for (const SFltKey& k : f.keys) {
    // Five sixteenths of the way: no whole number of turns for an angle, no gamma of 1;
    // colours opaque and each another.
    double v = k.kind == eFltKeyKind::flag ? 1 : k.min + (k.max - k.min) * 0.3125;
    if (k.kind == eFltKeyKind::uint32) {
      v = colour;
      colour += 0x00705030u;
    }
    std::string why;
    EXPECT_TRUE(setFilterKey(f, r, k.name,
                             k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why))
        << f.name << ": " << why;
  }
  return r;
}

}  // namespace

// The filter rows against the filter table: every code it has a row for (the older rows
// and those only recordings hold included) plays from the unit of its record's form, in
// the group that form travels in, and no other filter row exists.
TEST(CommandUnits, EachFilterCodeHasTheRowOfItsRecordsFormAndNoOther) {
  std::set<std::pair<int, int>> expected;
  for (int c = 0; c < 256; ++c) {
    const SFilterInfo* f = findFilterByCode(uint8_t(c));
    if (!f) continue;
    SCOPED_TRACE(std::string(f->name) + " " + std::to_string(c));
    const auto [group, unit] = filterUnitOf(*f);
    ASSERT_NE(unit, nullptr) << "a record form without a unit";
    const SCommandUnit* u = findCommandUnit(group, uint8_t(c));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->unit, unit);
    expected.insert({group, c});
  }
  for (const SFilterInfo& f : filterTable())
    EXPECT_EQ(expected.count({int(filterUnitOf(f).first), int(f.code)}), 1u) << f.name;
  // A block filter's code without a filter is read and refused by the player.
  for (const SCommandUnit& u : commandUnits())
    if (isFilterGroup(u.group) && u.unit != &unitTag<IUnitPlayer>) {
      EXPECT_EQ(expected.count({u.group, u.code}), 1u) << "a filter row no filter has: " << int(u.group) << ","
                                                       << int(u.code);
    }
}

// Each filter row's command (or, for a code only recordings hold, its replay entry
// recording again) writes the row's packet, replays from the recording to the same
// picture, and undoes and redoes with its event, on a picture every filter changes.
TEST(CommandUnits, EachFilterRecordsItsRowsPacketReplaysAndUndoesInStep) {
  const SFilterInfo* plasma = findFilter("plasma");
  ASSERT_NE(plasma, nullptr);
  const auto inTable = [](const SFilterInfo* f) {
    return std::any_of(filterTable().begin(), filterTable().end(), [&](const SFilterInfo& r) { return &r == f; });
  };
  for (const SCommandUnit& u : commandUnits()) {
    if (!isFilterGroup(u.group) || u.unit == &unitTag<IUnitPlayer>) continue;
    const SFilterInfo* f = findFilterByCode(u.code);
    ASSERT_NE(f, nullptr);
    // Recorded under the code they grew into (FilterReplay's tests replay them).
    if (f->replay.as >= 0 || u.code == kFltFloorOld) continue;
    SCOPED_TRACE(std::string(f->name) + " " + std::to_string(u.group) + "," + std::to_string(u.code));
    Live live;
    TPaper& p = live.p;
    // Plasma in colour: a picture every filter changes.
    ASSERT_TRUE(doFilterWith(p, p.FlowImage(), 1, *plasma, initialFilterValues(*plasma)));
    const uint64_t before = zvtest::hashDoc(p, false);
    const int32_t undos = p.getUndoMngr()->getUndoCnt();
    const uint32_t events = p.getEventRecorder()->EventCount();
    if (u.code == kFltCustom) {
      ASSERT_TRUE(doFilterCustom55(p, p.FlowImage(), 1, initialCustom55Values()));
    } else if (u.code == kFltGradientMap) {
      CColorSlotGroup grad;
      grad.setColor(0, 0xFF0000FFu, 255, 65536);
      grad.setColor(1, 0xFF00FF00u, 255, 65536);
      grad.refresh();
      ASSERT_TRUE(doFilterGradateMap(p, p.FlowImage(), 1, grad, true));
    } else if (inTable(f)) {
      ASSERT_TRUE(doFilterWith(p, p.FlowImage(), 1, *f, movedValues(*f)));
    } else {
      const SFltRecord r = movedValues(*f);
      uint32_t d[6] = {};
      std::memcpy(d, r.bytes, size_t(r.len));
      std::string why;
      ASSERT_TRUE(eventFilterReplay(p, p.FlowImage(), 1, u.group, u.code, d, false, true, nullptr, &why)) << why;
    }
    const uint64_t after = zvtest::hashDoc(p, false);
    EXPECT_NE(after, before);
    EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), undos + 1);
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 1);
    const SPacket last = lastPacket(p);
    EXPECT_EQ(last.head.group, u.group);
    EXPECT_EQ(last.head.code, u.code);
    EXPECT_GE(last.body.size(), u.layoutSize);

    Replay r(bytesOf(p), p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));

    ASSERT_TRUE(live.undo());
    EXPECT_EQ(zvtest::hashDoc(p, false), before);
    ASSERT_TRUE(live.redo());
    EXPECT_EQ(zvtest::hashDoc(p, false), after);
  }
}

// A new text layer, the form of the text packet the table's scenario leaves out: it
// replays to the same document, undo takes the layer out and redo puts it back active.
TEST(CommandUnits, ANewTextLayerReplaysAndUndoesInStep) {
  Live live;
  const std::string before = properties(live.p);
  const uint64_t hashBefore = zvtest::hashDoc(live.p, false);
  ASSERT_TRUE(addText(live.p));
  EXPECT_EQ(lastPacket(live.p).head.code, kLayerDrawText);
  const std::string after = properties(live.p);
  const uint64_t hashAfter = zvtest::hashDoc(live.p);
  Replay r(bytesOf(live.p), live.p.getEventRecorder()->EventCount());
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(properties(r.paper), after);
  EXPECT_EQ(zvtest::hashDoc(r.paper), hashAfter);
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(properties(live.p), before);
  EXPECT_EQ(zvtest::hashDoc(live.p, false), hashBefore);
  ASSERT_TRUE(live.redo());
  EXPECT_EQ(properties(live.p), after);
  EXPECT_EQ(zvtest::hashDoc(live.p), hashAfter);
}

// The set form of the cut to the paper crops each member that reaches past it; undo puts
// the members back whole and redo crops them again, and a replay crops alike.
TEST(CommandUnits, ASetCutToThePaperCropsItsMembersAndUndoesInStep) {
  Live live;
  ASSERT_TRUE(setPastThePaper(live.p));
  const std::string before = properties(live.p);
  const uint64_t hashBefore = zvtest::hashDoc(live.p, false);
  ASSERT_TRUE(live.p.eventLayerCutOutsideEx(live.p.FlowImage(), 3, true));
  EXPECT_EQ(lastPacket(live.p).head.code, kLayerCutOutsideEx);
  const std::string after = properties(live.p);
  EXPECT_NE(after, before);
  EXPECT_EQ(live.p.getLayerData(2)->imageSize(), live.p.PaperSize());
  Replay r(bytesOf(live.p), live.p.getEventRecorder()->EventCount());
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(properties(live.p), before);
  EXPECT_EQ(zvtest::hashDoc(live.p, false), hashBefore);
  ASSERT_TRUE(live.redo());
  EXPECT_EQ(properties(live.p), after);
}

// The attribute packets carry every attribute of the layer with the one value
// changed (flags: 1 shown, 2 transparency locked, 4 clipped, 16 dithered).
TEST(CommandUnits, AttributePacketsHoldTheWholeLayerWithTheOneValueChanged) {
  Live live;
  ASSERT_TRUE(live.p.EventLayerTrans(1, 128, true));
  ASSERT_TRUE(live.p.eventLayerClipping(1, true));
  SPacket last = lastPacket(live.p);
  ASSERT_EQ(last.body.size(), sizeof(SEvLayerAttrShort));
  SEvLayerAttrShort a;
  std::memcpy(&a, last.body.data(), sizeof a);
  EXPECT_EQ(a.index, 1);
  EXPECT_EQ(a.blendMode, uint8_t(LM_STD));
  EXPECT_EQ(a.opacity, 128);
  EXPECT_EQ(a.flags, 1 | 4);

  const uint32_t state = live.p.getLayerData(1)->dizRand.seed;
  ASSERT_TRUE(live.p.eventLayerDither(1, true, 50, true));
  last = lastPacket(live.p);
  ASSERT_EQ(last.body.size(), 18u);
  SEvLayerAttrEx x;
  std::memcpy(&x, last.body.data(), sizeof x);
  EXPECT_EQ(x.base.flags, 1 | 4 | 16);
  EXPECT_EQ(x.ditherDensity, 50);
  EXPECT_EQ(x.ditherValue, state);  // the generator as it was before the change
  EXPECT_EQ(x.layerType, uint8_t(ltRaster));
}

// A command that changes nothing records nothing and keeps no undo record; a refused
// undo record takes its event back.
TEST(CommandUnits, NothingChangedOrNoUndoRecordLeavesNoEvent) {
  Live live;
  const uint32_t events = live.p.getEventRecorder()->EventCount();
  const int32_t undos = live.p.getUndoMngr()->getUndoCnt();
  EXPECT_FALSE(live.p.EventLayerTrans(1, live.p.getLayerData(1)->Opacity(), true));
  EXPECT_FALSE(live.p.EventLayerMode(1, LM_STD, true));
  EXPECT_FALSE(live.p.EventLayerMode(1, LM_COUNT, true));
  EXPECT_FALSE(live.p.EventLayerVisible(1, true, true));
  EXPECT_FALSE(live.p.EventLayerVisible(5, false, true));
  EXPECT_FALSE(live.p.eventLayerDither(1, false, live.p.getLayerData(1)->Dither, true));
  EXPECT_FALSE(live.p.eventLayerName(live.p.FlowImage(), -1, "x", true));
  EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), undos);

  // A set of layers shown with a backup that misses layers cannot be undone: refused whole.
  auto shortBackup = std::make_unique<std::vector<uint8_t>>(1, 1);
  EXPECT_FALSE(live.p.EventLayersVisible(false, {1, 1}, shortBackup, true));
  EXPECT_TRUE(shortBackup);
  EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events);

  const std::string before = properties(live.p);
  live.p.getUndoMngr()->refuseRecords(true);
  EXPECT_FALSE(live.p.EventLayerTrans(1, 9, true));
  EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events);
  EXPECT_EQ(properties(live.p), before);
}

namespace {

// Fills the recording's present segment to its last two bytes and lets no new one be
// had, so the next event (with any status it writes first) cannot be written.
void failNextEventWrites(TPaper& p) {
  CEventRecorder& r = *p.getEventRecorder();
  const uint32_t unit = r.getUnitLength();
  std::vector<uint8_t> pad(unit);
  const uint32_t at = r.CurLength();
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  const uint32_t overhead = r.CurLength() - at - 100;
  if (unit - r.CurLength() % unit < overhead + 8) {
    ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
  }
  ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), unit - r.CurLength() % unit - overhead - 2));
  ASSERT_EQ(unit - r.CurLength() % unit, 2u);
  r.failSegmentsAfter(0);
}

// Everything a command may touch, the active entry and chosen layers included.
std::string wholeState(TPaper& p) {
  std::string chosen;
  for (int32_t i : p.selectedLayerIndexList()) chosen += std::to_string(i) + ",";
  return properties(p) + "active " + std::to_string(p.ActiveLayer()) + " chosen " + chosen + " hash " +
         std::to_string(zvtest::hashDoc(p)) + " names " + std::to_string(p.getLayerMngr()->totalNum) +
         " sets " + std::to_string(p.getLayerMngr()->FTotalLayerset) + " events " +
         std::to_string(p.getEventRecorder()->EventCount()) + " undo " +
         std::to_string(p.getUndoMngr()->getUndoCnt()) + " redo " +
         std::to_string(p.getUndoMngr()->getRedoCnt()) + " undone events " +
         std::to_string(p.getEventRecorder()->getRedoCnt());
}

}  // namespace

// The commands that go on without a record while the history is switched off (their
// refused records: LayerPixelOom, TextDrawOom).
bool keptWithoutHistory(const std::string& name) {
  for (const char* n : {"layer cleared", "alpha filled", "alpha inverted", "layer flipped", "layer inverted",
                        "selected part turned", "layer cut", "alpha cleared through the selection",
                        "layer turned a quarter", "layer rotated", "layer scaled", "clipping group released",
                        "chosen layers turned a quarter", "chosen layers mirrored inside the selection",
                        "chosen layers turned half round, older form",
                        "canvas resized", "canvas cropped", "canvas resampled",
                        "merged down", "merged down into a layer of its own", "visible layers merged",
                        "visible layers merged, oldest blend",
                        "text layer added", "text edited"})
    if (name == n) return true;
  return false;
}

// A command whose event cannot be written or whose undo record is refused is refused
// whole: its change, its record and its event all stay out.
TEST(CommandUnits, AFailedEventOrRefusedUndoRecordLeavesTheDocumentAsItWas) {
  struct Case {
    const char* name;
    Step command;
    Step before = nullptr;  // made first, with its event and record
  };
  const Case cmds[] = {
      {"transparency lock", [](TPaper& p) { return p.eventLayerMaskProtected(1, 1, true); }},
      {"opacity of several",
       [](TPaper& p) {
         return p.EventMultipleLayersOpacity({0, 1}, 90, true);
       }},
      {"transparency lock of several",
       [](TPaper& p) {
         return p.EventMultipleLayersMaskProtect({0, 1}, true, true);
       }},
      {"lock of several",
       [](TPaper& p) {
         return p.EventMultipleLayersLocked({0, 1}, true, true);
       }},
      {"clipping of several", [](TPaper& p) { return p.EventMultipleLayersClipping({1}, true, true); }},
      {"paper colour", [](TPaper& p) { return p.EventEditPC(0x336699, true); }},
      {"shown layers mirrored", [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisFlipLR, true); },
       moveOffTheCorner},
      {"shown layers inverted", [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisNot, true); },
       addPixels},
      {"every layer turned half round with the rulers",
       [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisRot180WithRuler, true); },
       [](TPaper& p) { return moveOffTheCorner(p) &&
                p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true); }},
      {"canvas turned a quarter", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), true, true); },
       moveOffTheCorner},
      {"canvas and rulers turned a quarter",
       [](TPaper& p) { return p.EventEditRotateWithRuler(p.FlowImage(), false, true); }, moveOffTheCornerWithARuler},
      {"canvas, rulers, masks and selections turned a quarter",
       [](TPaper& p) { return p.EventEditRotateAll(p.FlowImage(), true, true); }, selectPartAndMask},
      {"every layer and the selection flipped",
       [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdFlipTBAll, true); }, selectPart},
      {"copy", [](TPaper& p) { return p.eventLayerCopy(p.FlowImage(), 0, true); }},
      {"move", [](TPaper& p) { return p.EventLayerInsert(p.FlowImage(), 1, 0, true); }},
      {"delete", [](TPaper& p) { return p.EventLayerDelete(p.FlowImage(), 1, true); }},
      {"rename", [](TPaper& p) { return p.eventLayerName(p.FlowImage(), 1, "Ink", true); }},
      {"move off the corner", moveOffTheCorner},
      {"move that keeps the paper covered",
       [](TPaper& p) { return p.eventLayerMove(p.FlowImage(), 1, -1, -1, true); }, moveOffTheCorner},
      {"layer and selection moved off the corner",
       [](TPaper& p) {
         return p.eventLayerSelectMove(p.FlowImage(), 1, p.getActiveMaskIndex(), {3, 2}, true);
       },
       selectPart},
      {"layer and selection moved, the paper kept covered",
       [](TPaper& p) {
         return p.eventLayerSelectMove(p.FlowImage(), 1, p.getActiveMaskIndex(), {-1, -1}, true);
       },
       [](TPaper& p) { return moveOffTheCorner(p) && selectPart(p); }},
      {"rasterise text", [](TPaper& p) { return p.eventRasterizeText(2, true); }, addText},
      {"layer options", [](TPaper& p) { return layerOptions(p, 0x01 | 0x04); }},
      {"layer options with a place", [](TPaper& p) { return layerOptions(p, 0x01 | 0x04 | 0x20); }},
      {"mask", [](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true); }},
      {"mask from the transparency",
       [](TPaper& p) { return p.EventLayerMaskCreateFromTransparency(1, true); }, addPixels},
      {"mask from a selection",
       [](TPaper& p) {
         return p.EventLayerMaskCreateFromSelection(1, p.getActiveMaskIndex(), lmReveal, true);
       },
       selectPart},
      {"mask deleted", [](TPaper& p) { return p.EventLayerMaskDelete(1, true); },
       [](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true); }},
      {"mask applied", [](TPaper& p) { return p.EventLayerMaskMerge(1, true); },
       [](TPaper& p) { return addPixels(p) && p.EventLayerMaskCreate(1, lmHide, true); }},
      {"add", [](TPaper& p) { return p.eventLayerAdd(p.FlowImage(), 1, 40, 30, LM_STD, 255, true, true); }},
      {"add filled",
       [](TPaper& p) {
         return p.eventLayerAddEx(p.FlowImage(), 2, 40, 30, LM_MUL, 255, 0xFF336699u, "Wash", true, true);
       }},
      {"add fast",
       [](TPaper& p) { return p.eventLayerAddFast(p.FlowImage(), 0, 40, 30, LM_SCR, 9, true, true); }},
      {"add fast filled",
       [](TPaper& p) {
         return p.eventLayerAddFastEx(p.FlowImage(), 2, 40, 30, LM_STD, 255, 0x80FF0000u, "Fast", true, true);
       }},
      {"mask moved in place", [](TPaper& p) { return p.EventLayerMaskMove(1, 3, -2, true, true); },
       [](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true) && selectPart(p); }},
      {"mask moved and rebuilt", [](TPaper& p) { return p.EventLayerMaskMove(1, -3, 2, false, true); },
       [](TPaper& p) { return p.EventLayerMaskCreate(1, lmHide, true); }},
      {"into a group", groupIn},
      {"out of a group", [](TPaper& p) { return p.eventLayerGroup(p.FlowImage(), 1, false, true); }, groupIn},
      {"group head deleted", [](TPaper& p) { return p.eventLayerGroupDelete(p.FlowImage(), 0, true); },
       groupIn},
      {"group moved", [](TPaper& p) { return p.eventLayerGroupInsert(p.FlowImage(), 0, 2, 3, true); },
       groupUnderALayer},
      {"group merged", [](TPaper& p) { return p.eventLayerGroupBind(p.FlowImage(), 0, 2, true); },
       [](TPaper& p) { return addPixels(p) && groupIn(p); }},
      {"group's layers deleted", [](TPaper& p) { return p.eventGroupDelLayers(p.FlowImage(), 1, 1, true); }},
      {"group hidden", [](TPaper& p) { return p.eventLayerGroupVisible(0, 2, false, true); }, groupIn},
      {"new set", [](TPaper& p) { return p.eventLayersetCreate(1, LM_PASSTHROUGH, "Set", true); }},
      {"new set around layers",
       [](TPaper& p) {
         return p.eventLayersetCreateFromSelectedLayers(2, LM_PASSTHROUGH, "Both", {0, 1}, true);
       }},
      {"set deleted", [](TPaper& p) { return p.eventLayersetDelete(3, true); }, makeSet},
      {"set moved", [](TPaper& p) { return p.eventLayersetInsert(3, 0, true); }, makeSet},
      {"set copied", [](TPaper& p) { return p.eventLayersetDuplicate(3, true, true); }, makeSet},
      {"set merged", [](TPaper& p) { return p.eventLayersetMerge(3, 0xC0000, true); },
       [](TPaper& p) { return addPixels(p) && makeSet(p); }},
      {"selection slot inserted", insertSlot},
      {"selection slot removed", [](TPaper& p) { return p.eventSelectRemove(p.FlowImage(), 1, 0, true); },
       [](TPaper& p) { return selectPart(p) && insertSlot(p); }},
      {"selection copied", [](TPaper& p) { return p.eventSelectDuplicate(p.FlowImage(), 1, -1, true); },
       selectPart},
      {"selection made current", [](TPaper& p) { return p.eventSelectActivate(p.FlowImage(), 1, 0, true); },
       insertSlot},
      {"selection slot moved", [](TPaper& p) { return p.eventSelectMove(p.FlowImage(), 1, 0, 1, true); },
       [](TPaper& p) { return selectPart(p) && insertSlot(p); }},
      {"selection inverted in place", [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), 1, true); },
       selectPart},
      // A selection moved past the paper's edge is widened to the paper and replaced.
      {"selection inverted by a wider one",
       [](TPaper& p) { return p.eventSelectInvert(p.FlowImage(), 1, true); },
       [](TPaper& p) {
         return selectPart(p) && p.eventMoveActiveMask({2, 2}, true);
       }},
      {"selection moved on the paper",
       [](TPaper& p) {
         return p.eventMoveActiveMask({2, -3}, true);
       },
       selectPart},
      {"selection hidden",
       [](TPaper& p) {
         p.eventMaskVisible(false, true);
         return !p.isMaskVisible();
       },
       selectPart},
      {"selection switched off",
       [](TPaper& p) {
         p.eventMaskEnable(false, true);
         return !p.isMaskEnable();
       },
       selectPart},
      {"selection renamed", [](TPaper& p) { return p.eventSelectName(p.FlowImage(), 1, 0, "Sky", true); }},
      {"rectangle selected", selectPart},
      {"selections combined", bindFirst, twoSelections},
      {"ellipse added to the selection",
       [](TPaper& p) {
         return p.eventSelectEllipse(p.FlowImage(), 1, 1, {2, 3}, {25, 21}, matAdd, true, true);
       },
       selectPart},
      {"polygon selected",
       [](TPaper& p) {
         const TPointF pts[] = {{1, 1}, {30, 4}, {12, 26}};
         return p.eventSelectPolygon(p.FlowImage(), 1, pts, 3, matNew, true, true);
       }},
      {"all selected", [](TPaper& p) { return p.eventSelectAll(p.FlowImage(), 1, true); }},
      {"selection deleted", [](TPaper& p) { return p.eventSelectDelete(p.FlowImage(), 1, true); },
       selectPart},
      {"selection cut to the paper",
       [](TPaper& p) { return p.eventSelectCutOutside(p.FlowImage(), 1, -1, true); },
       [](TPaper& p) {
         return selectPart(p) && p.eventMoveActiveMask({-30, 0}, true);
       }},
      {"selection grown", [](TPaper& p) { return p.eventSelectExpand(0, 3, 1, true); }, selectPart},
      {"selection shrunk", [](TPaper& p) { return p.eventSelectContract(0, 2, 0, true); }, selectPart},
      {"group moved by an offset",
       [](TPaper& p) {
         return p.eventLayerGroupMove(p.FlowImage(), 0, 2, {-1, -2}, true);
       },
       [](TPaper& p) { return moveOffTheCorner(p) && groupIn(p); }},
      {"group and selection moved",
       [](TPaper& p) {
         return p.eventLayerGroupSelectMove(p.FlowImage(), 0, p.getActiveMaskIndex(), 2, {3, -2}, true);
       },
       [](TPaper& p) { return groupIn(p) && selectPart(p); }},
      {"linked layers moved",
       [](TPaper& p) {
         return p.eventLayerLinkMove(p.FlowImage(), 1, {-1, -1}, true);
       },
       linkedMixAndSelection},
      {"linked layers and selection moved",
       [](TPaper& p) {
         return p.eventLayerLinkSelectMove(p.FlowImage(), 0, p.getActiveMaskIndex(), {2, 1}, true);
       },
       linkedMixAndSelection},
      {"chosen layers moved",
       [](TPaper& p) {
         return p.EventMultipleLayersMove(p.FlowImage(), {0, 1, 2}, -1, -2, false, true);
       },
       [](TPaper& p) { return moveOffTheCorner(p) && addText(p); }},
      {"chosen layers and selection moved",
       [](TPaper& p) {
         return p.EventMultipleLayersMove(p.FlowImage(), {0, 1}, 3, 2, true, true);
       },
       selectPart},
      {"layer dragged with what moves along",
       [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, -1, -2, true, true); },
       linkedMixAndSelection},
      {"selection grown by a pixel",
       [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 1, -1, true, true); }, selectPart},
      {"selection shrunk by a pixel in the first form",
       [](TPaper& p) { return p.eventSelectInflate(p.FlowImage(), 1, -1, false, true); }, selectPart},
      {"layer split by the selection",
       [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 0, false, true); }, pixelsSelected},
      {"selected part copied to a layer",
       [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 1, true, true); }, pixelsSelected},
      {"selection put into the alpha",
       [](TPaper& p) { return p.eventSelectCopyLayerAlphaChannel(p.FlowImage(), 1, -1, true); }, pixelsSelected},
      {"selection from the layer",
       [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 1, -1, 1, matNew, true); }, addPixels},
      {"selection from the layer, older conversion",
       [](TPaper& p) { return p.eventSelectFromLayerBefore5507(p.FlowImage(), 1, -1, 0, matNew, true); },
       addPixels},
      {"selection from a set",
       [](TPaper& p) { return p.eventSelectFromLayerset(p.FlowImage(), 3, -1, true); },
       [](TPaper& p) { return addPixels(p) && makeSet(p); }},
      {"selection from a set, older transfer",
       [](TPaper& p) { return p.eventSelectFromLayersetBefore5504(p.FlowImage(), 3, -1, true); },
       [](TPaper& p) { return addPixels(p) && makeSet(p); }},
      {"selection from the layer's mask", [](TPaper& p) { return p.eventSelectFromLayerMask(1, -1, matNew, true); },
       [](TPaper& p) { return p.EventLayerMaskCreate(1, lmReveal, true); }},
      {"selection pasted", pasteSelection, selectPart},
      {"wand", wandLayer, addPixels},
      {"colour range", colourRange, addPixels},
      {"selected area moved", moveArea, pixelsSelected},
      {"selected area of chosen entries copied",
       [](TPaper& p) {
         return p.EventMultipleLayersMoveSelectedArea(p.FlowImage(), TMoveTargets{{0, mtBoth}, {1, mtLayerImage}},
                                                      p.getActiveMaskIndex(), -3, 2, true, true);
       },
       pixelsMaskedAndSelected},
      {"selection transformed", transformSelection, selectPart},
      {"text layer added", addText},
      {"text edited", editText, addText},
      {"text into the selection", selectText, selectPart},
      {"text moved with its mask",
       [](TPaper& p) { return p.eventTextMove(2, 3, -2, true); },
       [](TPaper& p) { return addText(p) && p.EventLayerMaskCreate(2, lmHide, true); }},
      {"image pasted as a new layer", [](TPaper& p) { return pasteImage(p, kPasteNewLayer, false); }},
      {"image pasted on top, older form", [](TPaper& p) { return pasteImage(p, kPasteNewLayerA, true); }},
      {"image pasted into a layer with its header",
       [](TPaper& p) { return pasteImage(p, kPasteIntoLayer, true); }},
      {"layers pasted from another document", pasteLayers},
      {"a text layer pasted from another document", pasteTextLayers},
      {"text layer pasted", [](TPaper& p) { return pasteTextLayer(p, false); }},
      {"chosen layers put on top",
       [](TPaper& p) { return p.EventMultipleLayersInsert(p.FlowImage(), {0}, 2, true); }},
      {"chosen layers dropped into a set",
       [](TPaper& p) { return p.EventMultipleLayersDrop(p.FlowImage(), {0}, 3, true); }, makeSet},
      {"chosen layers deleted",
       [](TPaper& p) { return p.EventMultipleLayersDelete(p.FlowImage(), {0, 2}, true); }, threeLayers},
      {"chosen layers and a set copied",
       [](TPaper& p) { return p.EventMultipleLayersDuplicate(p.FlowImage(), {0, 3}, true); }, makeSet},
      {"layer cleared", [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 1, true); }, addPixels},
      {"alpha filled", [](TPaper& p) { return p.eventLayerAlphaChannelFill(p.FlowImage(), 1, 90, true); },
       addPixels},
      {"alpha inverted", [](TPaper& p) { return p.eventLayerAlphaChannelNega(p.FlowImage(), 1, true); },
       holeInPixels},
      {"layer flipped", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdFlipLR, true); },
       holeInPixels},
      {"layer inverted", [](TPaper& p) { return p.eventLayerCmd(p.FlowImage(), 1, udcnCmdNot, true); },
       addPixels},
      {"selected part turned",
       [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdRot180, true, true); }, holeInPixels},
      {"layer turned a quarter", [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, false, true); },
       holeInPixels},
      {"layer rotated", [](TPaper& p) { return p.eventLayerRotate2(p.FlowImage(), 1, 30.0f, true); },
       holeInPixels},
      {"layer scaled", [](TPaper& p) { return p.eventLayerZoom(p.FlowImage(), 1, 20, 15, true); }, holeInPixels},
      {"layer cut", [](TPaper& p) { return p.eventEditCutLayer(p.FlowImage(), 1, -1, true); }, pixelsSelected},
      {"layer cut to the paper", [](TPaper& p) { return p.eventLayerCutOutside(p.FlowImage(), 1, true); },
       pixelsPastThePaper},
      {"layer cut to the paper, second form",
       [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 1, true); }, pixelsPastThePaper},
      {"set cut to the paper", [](TPaper& p) { return p.eventLayerCutOutsideEx(p.FlowImage(), 3, true); },
       setPastThePaper},
      {"alpha cleared through the selection", [](TPaper& p) { return p.eventLayerDeleteWithMaskEx(1, true); },
       pixelsSelected},
      {"clipping group released", [](TPaper& p) { return p.eventReleaseClippingGroup(2, true); },
       [](TPaper& p) { return addText(p) && p.eventLayerClipping(1, true) && p.eventLayerClipping(2, true); }},
      {"chosen layers turned a quarter", [](TPaper& p) { return p.EventMultipleLayersRotate90({0, 1}, true); },
       holeInPixels},
      {"chosen layers mirrored inside the selection",
       [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally({0, 1}, p.getActiveMaskIndex(), true); },
       holeInPixels},
      {"chosen layers turned half round, older form",
       [](TPaper& p) { return layersTransformBefore5512(p, {1}, 3, true); }, holeInPixels},
      {"canvas resized", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 57, 22, pgtC, 1, true); },
       [](TPaper& p) { return moveOffTheCorner(p) && selectPart(p); }},
      {"canvas cropped", [](TPaper& p) { return p.eventEditCrop2(p.FlowImage(), 1, {3, 4, 25, 19}, true, 1); },
       [](TPaper& p) { return pixelsPastThePaper(p) && selectPart(p); }},
      {"canvas resampled",
       [](TPaper& p) { return p.eventEditResolutionHQ3(p.FlowImage(), 52, 39, 1, true, true); },
       [](TPaper& p) { return pixelsSelected(p) && addText(p); }},
      {"merged down", [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 1, true); }, addPixels},
      {"merged down into a layer of its own",
       [](TPaper& p) { return p.eventLayerBindBelowEx(p.FlowImage(), 1, kNewLayerBindVersion, true); }, addPixels},
      {"clipping group merged", [](TPaper& p) { return p.eventBindClippingGroup(2, true); }, clipGroup},
      {"clipping group merged, versioned",
       [](TPaper& p) { return p.eventBindClippingGroupEx(2, int32_t(kNewLayerBindVersion), true); }, clipGroup},
      {"visible layers merged",
       [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), true, kNewLayerBindVersion, true); },
       clipGroup},
      {"visible layers merged, oldest blend",
       [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, 0x40000, true); }, clipGroup},
      {"all layers bound", [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 0, 1, true); }, clipGroup},
  };
  for (const Case& c : cmds) {
    for (const bool failEvent : {true, false}) {
      for (const bool redoList : {false, true}) {
        // A rename without its undo record stands; below. So do the pixel commands with the
        // history switched off, as they always have (their refused records: LayerPixelOom).
        if (!failEvent && (std::string(c.name) == "rename" || std::string(c.name) == "selection renamed" ||
                           keptWithoutHistory(c.name)))
          continue;
        SCOPED_TRACE(std::string(c.name) + (failEvent ? ": event write fails" : ": undo record refused") +
                     (redoList ? ", a step to redo" : ""));
        Live live;
        if (c.before) {
          ASSERT_TRUE(c.before(live.p));
        }
        // A step undone: the refused command leaves the steps to redo as they were.
        if (redoList) {
          ASSERT_TRUE(live.p.EventLayerVisible(0, false, true));
          ASSERT_TRUE(live.undo());
        }
        // Chosen layers and the other layer active: a taken-back command puts both back.
        live.p.EventLayerActive(live.p.FlowImage(), 0, emLayerImage);
        live.p.selectLayer(1);
        if (failEvent) {
          failNextEventWrites(live.p);
        } else {
          live.p.getUndoMngr()->refuseRecords(true);
        }
        const std::string before = wholeState(live.p);
        EXPECT_FALSE(c.command(live.p));
        EXPECT_EQ(wholeState(live.p), before);
        EXPECT_TRUE(live.p.getLayerMngr()->checkLayerSetPairs());
      }
    }
  }
}

// A text whose own packet finds no room after the records in front of it were written
// leaves none of them behind: they would go with the next event, and a stray new-layer
// record would make the next text on that index replay as a new layer.
TEST(CommandUnits, ATextWhosePacketCannotBeWrittenLeavesNoRecordsBehind) {
  const std::pair<Step, Step> cmds[] = {{nullptr, addText}, {addText, editText}, {selectPart, selectText}};
  for (const auto& [first, command] : cmds) {
    // The room the command takes, on a paper alike.
    uint32_t need = 0;
    {
      Live probe;
      if (first) {
        ASSERT_TRUE(first(probe.p));
      }
      const uint32_t at = probe.p.getEventRecorder()->CurLength();
      ASSERT_TRUE(command(probe.p));
      need = probe.p.getEventRecorder()->CurLength() - at;
    }
    Live live;
    if (first) {
      ASSERT_TRUE(first(live.p));
    }
    // Room for all but the last bytes of the command, and no more segments.
    CEventRecorder& r = *live.p.getEventRecorder();
    const uint32_t unit = r.getUnitLength();
    std::vector<uint8_t> pad(unit);
    const uint32_t at = r.CurLength();
    ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
    const uint32_t overhead = r.CurLength() - at - 100;
    const auto room = [&] { return unit - r.CurLength() % unit; };
    if (room() < overhead + need + 16) {
      ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), room()));
    }
    ASSERT_TRUE(r.writeEvent(17, 1, nullptr, 0, pad.data(), room() - overhead - (need - 4)));
    ASSERT_EQ(room(), need - 4);
    r.failSegmentsAfter(0);
    const std::string before = wholeState(live.p);
    const uint32_t written = r.CurLength();
    EXPECT_FALSE(command(live.p));
    EXPECT_EQ(wholeState(live.p), before);
    EXPECT_EQ(r.CurLength(), written);
  }
}

// A transform of layers whose event cannot be written is refused whole, with a step to
// redo or without; with undo switched off it stands with its event, as it always did.
TEST(CommandUnits, ALayerTransformWhoseEventFailsLeavesTheDocumentAsItWas) {
  struct Case {
    const char* name;
    Step before;
    Step command;
  };
  const Case cmds[] = {
      {"layer", pixelsSelected, transformLayer},
      {"layer mask", [](TPaper& p) { return pixelsSelected(p) && p.EventLayerMaskCreate(1, lmHide, true); },
       [](TPaper& p) { return zvtest::liveTransform(p, zvtest::eLiveTarget::layerMask, {2, 1}, 1.5f); }},
      {"chosen layers", pixelsSelected, transformChosen},
  };
  for (const Case& c : cmds) {
    for (const bool redoList : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (redoList ? ", a step to redo" : ""));
      Live live;
      ASSERT_TRUE(c.before(live.p));
      if (redoList) {
        ASSERT_TRUE(live.p.EventLayerVisible(0, false, true));
        ASSERT_TRUE(live.undo());
      }
      failNextEventWrites(live.p);
      const std::string before = wholeState(live.p);
      EXPECT_FALSE(c.command(live.p));
      EXPECT_EQ(wholeState(live.p), before);
    }
    Live live;
    ASSERT_TRUE(c.before(live.p));
    live.p.getUndoMngr()->changeLimit(0, 0);
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    const uint64_t hash = zvtest::hashDoc(live.p);
    EXPECT_TRUE(c.command(live.p)) << c.name;
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1) << c.name;
    EXPECT_NE(zvtest::hashDoc(live.p), hash) << c.name;
  }
}

// With the history switched off the pixel commands, the layer's turns and rebuilds, the
// chosen layers' turns, the canvas turns, the clipping release and a text drawn into a
// text layer stand with their event, as they always have.
TEST(CommandUnits, PixelCommandsStandWithTheirEventWhileTheHistoryIsOff) {
  const std::pair<Step, Step> cmds[] = {
      {addPixels, [](TPaper& p) { return p.EventLayerClear(p.FlowImage(), 1, true); }},
      {holeInPixels, [](TPaper& p) { return p.eventLayerCmdEx(p.FlowImage(), 1, -1, udcnCmdRot180, true, true); }},
      {holeInPixels, [](TPaper& p) { return p.eventLayerRotate90(p.FlowImage(), 1, true, true); }},
      {[](TPaper& p) { return addText(p) && p.eventLayerClipping(1, true) && p.eventLayerClipping(2, true); },
       [](TPaper& p) { return p.eventReleaseClippingGroup(2, true); }},
      // These stood too but answered that they had failed.
      {holeInPixels, [](TPaper& p) { return p.EventMultipleLayersRotate270({0, 1}, true); }},
      {holeInPixels,
       [](TPaper& p) { return p.EventMultipleLayersFlipVertically({0, 1}, p.getActiveMaskIndex(), true); }},
      // The canvas changes in place.
      {[](TPaper& p) { return moveOffTheCorner(p) && selectPart(p); },
       [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 57, 22, pgtBR, 1, true); }},
      {[](TPaper& p) { return pixelsPastThePaper(p) && selectPart(p); },
       [](TPaper& p) { return p.eventEditCrop2(p.FlowImage(), 1, {3, 4, 25, 19}, true, 1); }},
      {pixelsSelected, [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 30, 50, 1, true); }},
      {selectPartAndMask, [](TPaper& p) { return p.EventEditRotateAll(p.FlowImage(), false, true); }},
      {[](TPaper&) { return true; }, addText},
      {addText, editText},
  };
  for (const auto& [before, command] : cmds) {
    Live live;
    ASSERT_TRUE(before(live.p));
    ASSERT_TRUE(live.p.getUndoMngr()->changeLimit(0, 0));
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    const int32_t undos = live.p.getUndoMngr()->getUndoCnt();
    const uint64_t hash = zvtest::hashDoc(live.p);
    ASSERT_TRUE(command(live.p));
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1);
    EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), undos);
    EXPECT_NE(zvtest::hashDoc(live.p), hash);
    Replay r(bytesOf(live.p), live.p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  }
}

// With a step undone, a selection command whose event cannot be written leaves the redo
// step and the undone event as they were, and the redo then stands with its event.
TEST(CommandUnits, AFailedEventAfterAnUndoLeavesTheRedoStepWithItsEvent) {
  struct Case {
    const char* name;
    Step command;
    Step before;
  };
  const Case cmds[] = {
      {"grown by a pixel", [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), 1, -1, true, true); },
       selectPart},
      {"shrunk by a pixel, first form", [](TPaper& p) { return p.eventSelectInflate(p.FlowImage(), 1, -1, false, true); },
       selectPart},
      {"layer split", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 1, false, true); },
       pixelsSelected},
      {"part copied", [](TPaper& p) { return p.eventSelectSplitLayer(p.FlowImage(), 1, -1, 1, true, true); },
       pixelsSelected},
      {"from the layer", [](TPaper& p) { return p.eventSelectFromLayer(p.FlowImage(), 1, -1, 1, matNew, true); },
       addPixels},
      {"from a set", [](TPaper& p) { return p.eventSelectFromLayerset(p.FlowImage(), 3, -1, true); },
       [](TPaper& p) { return addPixels(p) && makeSet(p); }},
      {"from the mask", [](TPaper& p) { return p.eventSelectFromLayerMask(1, -1, matNew, true); },
       [](TPaper& p) { return p.EventLayerMaskCreate(1, lmReveal, true); }},
      {"pasted", pasteSelection, selectPart},
      {"wand", wandLayer, addPixels},
      {"colour range", colourRange, addPixels},
      {"selected area moved", moveArea, pixelsSelected},
      {"selected area of chosen entries copied",
       [](TPaper& p) {
         return p.EventMultipleLayersMoveSelectedArea(p.FlowImage(), TMoveTargets{{0, mtBoth}, {1, mtLayerImage}},
                                                      p.getActiveMaskIndex(), -3, 2, true, true);
       },
       pixelsMaskedAndSelected},
      {"selection transformed", transformSelection, selectPart},
  };
  // The step undone: layer 0 hidden alone, the shortest event there is (the commands whose
  // events are as short cannot be made to miss the room it leaves).
  const Step undone = [](TPaper& p) { return p.eventLayerVisFlip(0, true); };
  for (const Case& c : cmds) {
    SCOPED_TRACE(c.name);
    Live live;
    TPaper& p = live.p;
    ASSERT_TRUE(c.before(p));
    CEventRecorder& rec = *p.getEventRecorder();
    // How long the undone step's event is, then the segment filled up to room for just it
    // and two bytes (a segment filled to its end has its next one made at once).
    uint32_t at = rec.CurLength();
    ASSERT_TRUE(undone(p));
    const uint32_t size = rec.CurLength() - at;
    ASSERT_TRUE(live.undo());
    const uint32_t unit = rec.getUnitLength();
    std::vector<uint8_t> pad(unit);
    at = rec.CurLength();
    ASSERT_TRUE(rec.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
    const uint32_t overhead = rec.CurLength() - at - 100;
    if (unit - rec.CurLength() % unit < overhead + size + 8) {
      ASSERT_TRUE(rec.writeEvent(17, 1, nullptr, 0, pad.data(), 100));
    }
    ASSERT_TRUE(
        rec.writeEvent(17, 1, nullptr, 0, pad.data(), unit - rec.CurLength() % unit - overhead - size - 2));
    ASSERT_EQ(unit - rec.CurLength() % unit, size + 2);
    ASSERT_TRUE(undone(p));
    ASSERT_EQ(unit - rec.CurLength() % unit, 2u);
    ASSERT_TRUE(live.undo());
    rec.failSegmentsAfter(0);

    const std::string before = wholeState(p);
    const int32_t redos = p.getUndoMngr()->getRedoCnt(), undoneEvents = rec.getRedoCnt();
    ASSERT_EQ(redos, 1);
    ASSERT_EQ(undoneEvents, 1);
    EXPECT_FALSE(c.command(p));
    EXPECT_EQ(wholeState(p), before);
    EXPECT_EQ(p.getUndoMngr()->getRedoCnt(), redos);
    EXPECT_EQ(rec.getRedoCnt(), undoneEvents);
    const uint32_t events = rec.EventCount();
    ASSERT_TRUE(live.redo());
    EXPECT_EQ(rec.EventCount(), events + 1);
    EXPECT_FALSE(p.getLayerData(0)->Visible());
  }
}

// A layer that is not there, where it only keys the undo record, is refused before
// anything is written: a step undone before stays ready to be redone with its event.
TEST(CommandUnits, ASelectionKeyedToALayerThatIsNotThereIsRefusedBeforeItsEvent) {
  Live live;
  TPaper& p = live.p;
  ASSERT_TRUE(addPixels(p) && selectPart(p));
  ASSERT_TRUE(p.EventLayerTrans(0, 77, true));
  ASSERT_TRUE(live.undo());
  const std::string before = wholeState(p);
  CEventRecorder& rec = *p.getEventRecorder();
  SColorMask picture;
  initColorMask(picture);
  picture.isVRAM = 1;
  EXPECT_FALSE(p.eventSelectInflate(p.FlowImage(), 9, -1, true, true));
  // The visible picture, whichever colour it shows.
  EXPECT_FALSE(p.eventSelectColorRange(9, -1, {SPicCol{0xFF336699u, 1, 20, 0}, SPicCol{0xFFFFFFFFu, 1, 20, 0}},
                                       picture, true));
  EXPECT_EQ(wholeState(p), before);
  EXPECT_EQ(rec.getRedoCnt(), 1);
  ASSERT_TRUE(live.redo());
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 77);
  Replay r(bytesOf(p), rec.EventCount());
  ASSERT_EQ(r.run(), "");
  // The redo made the layer its record names active.
  EXPECT_EQ(zvtest::hashDoc(r.paper, false), zvtest::hashDoc(p, false));
}

// A layer moved with a selection other than the active one: undo and redo move that
// selection back and on, and leave the active one where it is.
TEST(CommandUnits, ALayerMovedWithAnotherSelectionUndoesThatSelection) {
  Live live;
  TPaper& p = live.p;
  ASSERT_TRUE(moveOffTheCorner(p));
  ASSERT_TRUE(selectPart(p));
  const int32_t moved = p.getActiveMaskIndex();
  ASSERT_TRUE(p.eventSelectInsert(p.FlowImage(), 1, -1, true));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {2, 2}, {9, 9}, matNew, true));
  const int32_t active = p.getActiveMaskIndex();
  ASSERT_NE(active, moved);
  const std::string before = properties(p);
  // Back by less than the first move: only the view positions change.
  ASSERT_TRUE(p.eventLayerSelectMove(p.FlowImage(), 1, moved, {-1, -1}, true));
  EXPECT_EQ(lastPacket(p).head.code, kLayerSelectMove);
  const std::string after = properties(p);
  ASSERT_NE(after, before);
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(properties(p), before);
  ASSERT_TRUE(live.redo());
  EXPECT_EQ(properties(p), after);
}

// A rename the history cannot keep still stands with its event, and the history before
// it, which no longer leads to this state, goes.
TEST(CommandUnits, ARenameWithoutItsUndoRecordStandsAndDropsTheHistory) {
  Live live;
  ASSERT_TRUE(live.p.EventLayerTrans(1, 50, true));
  live.p.getUndoMngr()->changeLimit(0, 0);
  const uint32_t events = live.p.getEventRecorder()->EventCount();
  ASSERT_TRUE(live.p.eventLayerName(live.p.FlowImage(), 1, "Ink", true));
  EXPECT_EQ(live.p.getLayerData(1)->title, "Ink");
  EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events + 1);
  EXPECT_EQ(lastPacket(live.p).head.code, kLayerName);
  EXPECT_EQ(live.p.getUndoMngr()->getUndoCnt(), 0);
}

// A selection renamed whose undo record cannot be kept stands with its event, as a
// layer's rename; its packet names the slot, and the older 8-bit form plays.
TEST(CommandUnits, SelectionNamesNameTheirSlot) {
  Live live;
  TPaper& p = live.p;
  ASSERT_TRUE(insertSlot(p));
  ASSERT_TRUE(p.eventSelectName(p.FlowImage(), 1, 0, "Sky", true));
  const SPacket last = lastPacket(p);
  const std::vector<uint8_t> want = {0, 0, 8, 0, 'S', 0, 'k', 0, 'y', 0, 0, 0};
  EXPECT_EQ(last.body, want);

  // A layer that is not there is refused before anything changes; the history stays.
  const int32_t undos = p.getUndoMngr()->getUndoCnt();
  const uint32_t before = p.getEventRecorder()->EventCount();
  EXPECT_FALSE(p.eventSelectName(p.FlowImage(), 7, 0, "Lake", true));
  EXPECT_EQ(p.getMaskData(0)->Caption(), "Sky");
  EXPECT_EQ(p.getEventRecorder()->EventCount(), before);
  EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), undos);

  p.getUndoMngr()->changeLimit(0, 0);
  const uint32_t events = p.getEventRecorder()->EventCount();
  ASSERT_TRUE(p.eventSelectName(p.FlowImage(), 1, 1, "Sea", true));
  EXPECT_EQ(p.getMaskData(1)->Caption(), "Sea");
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 1);
  EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), 0);

  std::vector<uint8_t> b = bytesOf(p);
  const uint8_t old[] = {kGroupSelect, kSelNameOld, 1, 0, 4, 0, 'I', 'n', 'k', 0};
  b.insert(b.end(), std::begin(old), std::end(old));
  Replay r(b, p.getEventRecorder()->EventCount() + 1);
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(r.paper.getMaskData(0)->Caption(), "Sky");
  EXPECT_EQ(r.paper.getMaskData(1)->Caption(), "Ink");
}

// A slot moved while another is current: its undo makes that one current again, its
// redo the moved one, as the move itself did.
TEST(CommandUnits, ASlotMoveUndoneGivesBackTheSlotThatWasCurrent) {
  Live live;
  TPaper& p = live.p;
  ASSERT_TRUE(selectPart(p) && insertSlot(p) && insertSlot(p));
  CMaskMngr& M = *p.getMaskMngr();
  ASSERT_TRUE(p.eventSelectActivate(p.FlowImage(), 1, 2, true));
  ASSERT_EQ(M.getCurIndex(), 2);
  const int32_t first = M.getMask(0)->getUniqueID();
  ASSERT_TRUE(p.eventSelectMove(p.FlowImage(), 1, 1, 0, true));
  EXPECT_EQ(M.getMask(1)->getUniqueID(), first);
  EXPECT_EQ(M.getCurIndex(), 1);
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(M.getMask(0)->getUniqueID(), first);
  EXPECT_EQ(M.getCurIndex(), 2);
  ASSERT_TRUE(live.redo());
  EXPECT_EQ(M.getMask(1)->getUniqueID(), first);
  EXPECT_EQ(M.getCurIndex(), 1);
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(M.getCurIndex(), 2);
}

// A command given arguments it cannot carry out, after an undo, is refused before it
// writes anything and leaves the step to redo as it was: the redo stands with its event,
// the recording replays to the live document, and it holds the very bytes of a run
// without the refused command.
TEST(CommandUnits, ACommandRefusedAfterAnUndoLeavesTheRedoWithItsEvent) {
  const struct {
    const char* name;
    Step refused;
  } cases[] = {
      {"slot inserted on a layer that is not there", [](TPaper& p) { return p.eventSelectInsert(p.FlowImage(), 7, 0, true); }},
      {"slot copied on a layer that is not there", [](TPaper& p) { return p.eventSelectDuplicate(p.FlowImage(), 7, 0, true); }},
      {"slot made current on a layer that is not there", [](TPaper& p) { return p.eventSelectActivate(p.FlowImage(), 7, 0, true); }},
      {"set moved past the top", [](TPaper& p) { return p.eventLayersetInsert(3, 4, true); }},
  };
  // The next command's bytes in a run without the refused one (the recordings' start
  // differs by its time stamp).
  std::vector<uint8_t> without;
  {
    Live live;
    ASSERT_TRUE(makeSet(live.p) && selectPart(live.p) && live.undo() && live.redo());
    const uint32_t from = live.p.getEventRecorder()->CurLength();
    ASSERT_TRUE(insertSlot(live.p));
    without = bytesOf(live.p);
    without.erase(without.begin(), without.begin() + from);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    TPaper& p = live.p;
    ASSERT_TRUE(makeSet(p) && selectPart(p));
    const uint32_t events = p.getEventRecorder()->EventCount();
    // Undo makes the layer the record names active: the active layer is not compared.
    const uint64_t hash = zvtest::hashDoc(p, false);
    ASSERT_TRUE(live.undo());
    EXPECT_FALSE(c.refused(p));
    ASSERT_TRUE(live.redo());
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events);
    EXPECT_EQ(zvtest::hashDoc(p, false), hash);
    Replay r(bytesOf(p), p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(zvtest::hashDoc(r.paper, false), hash);
    const uint32_t from = p.getEventRecorder()->CurLength();
    ASSERT_TRUE(insertSlot(p));
    std::vector<uint8_t> next = bytesOf(p);
    next.erase(next.begin(), next.begin() + from);
    EXPECT_EQ(next, without);
  }
}

// Removing a slot that is not the current one ends, live and replayed, on the same
// current slot; its undo gives back the slot that was current.
TEST(CommandUnits, ASlotRemovedBesideTheCurrentOneReplaysToTheSameCurrentSlot) {
  // Three slots; (current, removed).
  const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {2, 0}, {0, 2}, {0, 1}, {1, 1}};
  for (const auto& [current, removed] : cases) {
    SCOPED_TRACE(std::to_string(current) + " " + std::to_string(removed));
    Live live;
    TPaper& p = live.p;
    ASSERT_TRUE(selectPart(p) && insertSlot(p) && insertSlot(p));
    ASSERT_TRUE(p.eventSelectActivate(p.FlowImage(), 1, current, true));
    const int32_t wasCurrent = p.getMaskMngr()->getMask(current)->getUniqueID();
    ASSERT_TRUE(p.eventSelectRemove(p.FlowImage(), 1, removed, true));
    Replay r(bytesOf(p), p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(r.paper.getActiveMaskIndex(), p.getActiveMaskIndex());
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
    ASSERT_TRUE(live.undo());
    EXPECT_EQ(p.getMaskMngr()->getMask(p.getActiveMaskIndex())->getUniqueID(), wasCurrent);
  }
}

// The older figure packets (the second ellipse form, the polygon without its
// anti-aliasing word) play as the commands that draw the same figures anti-aliased.
TEST(CommandUnits, OlderFigurePacketsPlayAsTheirCommands) {
  Live live, same;
  std::vector<uint8_t> b = bytesOf(live.p);
  auto put = [&](uint8_t code, const void* rec, size_t n) {
    b.push_back(kGroupSelect);
    b.push_back(code);
    const auto* x = static_cast<const uint8_t*>(rec);
    b.insert(b.end(), x, x + n);
  };
  const SEvSelectShape e{1, 0, uint8_t(matNew), 0, {3, 4}, {30, 22}};
  put(kSelEllipse2, &e, sizeof e);
  const SEvSelectPolygonOld h{1, 0, uint8_t(matSub), 0, 3};
  put(kSelPolygonOld, &h, sizeof h);
  const SEvPointF pts[] = {{2, 2}, {20, 3}, {9, 25}};
  const auto* pb = reinterpret_cast<const uint8_t*>(pts);
  b.insert(b.end(), pb, pb + sizeof pts);
  Replay r(b, live.p.getEventRecorder()->EventCount() + 2);
  ASSERT_EQ(r.run(), "");

  TPaper& p = same.p;
  ASSERT_TRUE(p.eventSelectEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, matNew, true, true));
  const TPointF tri[] = {{2, 2}, {20, 3}, {9, 25}};
  ASSERT_TRUE(p.eventSelectPolygon(p.FlowImage(), 1, tri, 3, matSub, true, true));
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
  EXPECT_EQ(properties(r.paper), properties(p));
}

// Undoing a copied selection gives the next new slot the name it would have had without
// the copy: a copy takes no default name.
TEST(CommandUnits, AnUndoneSelectionCopyLeavesTheDefaultNamesAsTheyWere) {
  Live copied, plain;
  for (Live* l : {&copied, &plain}) ASSERT_TRUE(selectPart(l->p));
  ASSERT_TRUE(copied.p.eventSelectDuplicate(copied.p.FlowImage(), 1, -1, true));
  ASSERT_TRUE(copied.undo());
  for (Live* l : {&copied, &plain}) ASSERT_TRUE(insertSlot(l->p));
  EXPECT_EQ(copied.p.getActiveMaskData()->Caption(), plain.p.getActiveMaskData()->Caption());
  EXPECT_EQ(properties(copied.p), properties(plain.p));
}

// The oldest recordings name and caption a layer in 8-bit characters of the legacy code page.
TEST(CommandUnits, OldEightBitNamesAndCaptionsPlay) {
  Live live;
  std::vector<uint8_t> b = bytesOf(live.p);
  const uint8_t packet[] = {kGroupLayer, kLayerNameOld, 1, 0, 4, 0, 'I', 'n', 'k', 0};
  b.insert(b.end(), std::begin(packet), std::end(packet));
  Replay r(b, live.p.getEventRecorder()->EventCount() + 1);
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(r.paper.getLayerData(1)->title, "Ink");

  // A new layer of the oldest filled form, its caption in 8-bit characters.
  std::vector<uint8_t> added = bytesOf(live.p);
  SEvLayerNewEx x{};
  x.index = 2;
  x.width = 40;
  x.height = 30;
  x.blendMode = uint8_t(LM_MUL);
  x.opacity = 99;
  x.flags = 1 | 2;
  x.color = 0xFF204060u;
  x.captionLen = 4;
  added.push_back(kGroupLayer);
  added.push_back(kLayerNewEx);
  const auto* xb = reinterpret_cast<const uint8_t*>(&x);
  added.insert(added.end(), xb, xb + sizeof x);
  for (char c : {'W', 'e', 't', '\0'}) added.push_back(uint8_t(c));
  Replay a(added, live.p.getEventRecorder()->EventCount() + 1);
  ASSERT_EQ(a.run(), "");
  ASSERT_EQ(a.paper.getLayerCount(), 3);
  const CLayerData& wet = *a.paper.getLayerData(2);
  EXPECT_EQ(wet.title, "Wet");
  EXPECT_EQ(wet.GetMode(), LM_MUL);
  EXPECT_EQ(wet.Opacity(), 99);
  EXPECT_TRUE(wet.MaskProtected());  // the lock it was made with
  EXPECT_EQ(wet.imageTC->getColor(7, 7), 0xFF204060u);

  // A UTF-16 name of an odd byte count is a damaged packet, not a name.
  std::vector<uint8_t> odd = bytesOf(live.p);
  const uint8_t bad[] = {kGroupLayer, kLayerName, 1, 0, 3, 0, 'I', 0, 0};
  odd.insert(odd.end(), std::begin(bad), std::end(bad));
  Replay q(odd, live.p.getEventRecorder()->EventCount() + 1);
  EXPECT_NE(q.run(), "");
}

// A whole mask filled with one value, as older recordings hold it, plays as the fill the
// command records now.
TEST(CommandUnits, AMaskFilledWholeInAnOlderRecordingPlays) {
  Live live;
  ASSERT_TRUE(live.p.EventLayerMaskCreate(1, lmReveal, true));
  std::vector<uint8_t> b = bytesOf(live.p);
  const uint8_t packet[] = {kGroupLayerMask, kMaskFillAll, 1, 0, 64, 0, 0, 0, 0, 0};
  b.insert(b.end(), std::begin(packet), std::end(packet));
  Replay r(b, live.p.getEventRecorder()->EventCount() + 1);
  ASSERT_EQ(r.run(), "");
  ASSERT_TRUE(live.p.EventLayermaskFill(live.p.FlowImage(), 1, 64, true));
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
  CBlockVCH* mask = r.paper.getLayerData(1)->GetLayerMask(0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->getColor(3, 4), 64u);
  EXPECT_EQ(mask->getColor(39, 29), 64u);
}

// A mask move rebuilds the mask to hold the moved mask and the paper together: one
// that would make it wider or taller than a layer may be is refused live before anything
// is written, and a recording holding one is refused as damaged at its packet, before
// the player asks for memory in proportion to the offset. The 40 x 30 paper's mask is
// 40 wide: an offset of 65495 makes it 65535 wide, the most a layer may be.
TEST(CommandUnits, AMaskMoveBeyondTheLargestLayerIsRefusedLiveAndInARecording) {
  const struct {
    int32_t dx, dy;
    bool fits;
  } cases[] = {{65495, 0, true},   {-65495, 5, true},    {65496, 0, false}, {0, -65506, false},
               {INT32_MIN, 0, false}, {INT32_MAX, INT32_MAX, false}, {593415699, -31, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
    Live live;
    ASSERT_TRUE(live.p.EventLayerMaskCreate(1, lmReveal, true));
    const std::vector<uint8_t> before = bytesOf(live.p);
    const uint32_t events = live.p.getEventRecorder()->EventCount();
    const uint64_t hash = zvtest::hashDoc(live.p);
    EXPECT_EQ(live.p.EventLayerMaskMove(1, c.dx, c.dy, false, true), c.fits);
    if (c.fits) {
      Replay r(bytesOf(live.p), live.p.getEventRecorder()->EventCount());
      EXPECT_EQ(r.run(), "");
      EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(live.p));
      continue;
    }
    EXPECT_EQ(bytesOf(live.p), before);
    EXPECT_EQ(live.p.getEventRecorder()->EventCount(), events);
    EXPECT_EQ(zvtest::hashDoc(live.p), hash);
    // The same move as a damaged recording would hold it.
    std::vector<uint8_t> b = before;
    SEvLayerSelectMove m{1, 0, c.dx, c.dy, 0, 0};
    b.push_back(kGroupLayerMask);
    b.push_back(kMaskMove);
    const auto* mb = reinterpret_cast<const uint8_t*>(&m);
    b.insert(b.end(), mb, mb + sizeof m);
    Replay r(b, events + 1);
    EXPECT_NE(r.run().find("mask moved beyond the largest layer"), std::string::npos);
  }
}

// A text's shape as the oldest recordings hold it plays as the selection the shape makes
// for the active layer.
TEST(CommandUnits, AnOlderTextShapePlaysAsTheSelectionItMakes) {
  Live recorded, same;
  TChannel shape(40, 30);
  shape.PixelFill(0);
  for (int32_t y = 6; y < 20; ++y)
    for (int32_t x = 9; x < 27; ++x) *shape.byteAt(x, y) = uint8_t(x < 12 ? 100 : 255);
  ASSERT_TRUE(recordChannelPacket(*recorded.p.getEventRecorder(), kChanTextMask,
                                  {1, 0, {0, 0}, kChannelKindTextMask, uint8_t(matNew), 1, 0, 0}, shape));
  Replay r(bytesOf(recorded.p), recorded.p.getEventRecorder()->EventCount());
  ASSERT_EQ(r.run(), "");

  TPaper& p = same.p;
  p.SetFlow(p.FlowImage(), 1, false);
  TChannel& alpha = *p.FlowImage()->Alpha();
  for (int32_t y = 0; y < 30; ++y) std::memcpy(alpha.byteAt(0, y), shape.byteAt(0, y), 40);
  ASSERT_TRUE(p.eventSelectText(p.FlowImage(), 1, matNew, false));
  EXPECT_EQ(properties(r.paper), properties(p));
  EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
  // The selection covers the shape, graded as it was.
  const CMaskData& m = *r.paper.getActiveMaskData();
  ASSERT_TRUE(CMaskData::hasMask(&m));
  sRect box;
  ASSERT_TRUE(m.getMaskEnbRect(box));
  EXPECT_EQ(box.x0, 9);
  EXPECT_EQ(box.y0, 6);
  EXPECT_EQ(box.x1, 27);
  EXPECT_EQ(box.y1, 20);

  // A shape with an add type no selection has is a damaged packet.
  Live bad;
  ASSERT_TRUE(recordChannelPacket(*bad.p.getEventRecorder(), kChanTextMask,
                                  {1, 0, {0, 0}, kChannelKindTextMask, 9, 1, 0, 0}, shape));
  Replay q(bytesOf(bad.p), bad.p.getEventRecorder()->EventCount());
  EXPECT_NE(q.run(), "");
}


// A set's end entry shares its link with the set's begin entry: linking the end to a layer
// relinks the begin too, and undoing that link gives the begin its own link back, so the
// document undone is the one a replay (where the undone link is not) makes.
TEST(CommandUnits, AnUndoneLinkOfASetsEndGivesItsBeginItsLinkBack) {
  Live live;
  TPaper& p = live.p;
  ASSERT_TRUE(makeSet(p));  // 0, the set's begin (1), layer 2 and the set's end (3)
  ASSERT_EQ(p.getLayerData(1)->layerType(), ltSetBegin);
  ASSERT_TRUE(p.eventLayerLink(1, 0, true));  // the begin with layer 0
  const std::string linked = properties(p);
  ASSERT_TRUE(p.eventLayerLink(2, 3, true));  // layer 2 with the end, which writes the begin too
  ASSERT_NE(properties(p), linked);
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(properties(p), linked);
  ASSERT_TRUE(live.redo());
  ASSERT_TRUE(live.undo());
  EXPECT_EQ(properties(p), linked);

  // The next command records an event, so the replay ends where the live document is.
  ASSERT_TRUE(p.EventLayerTrans(0, 90, true));
  Replay r(bytesOf(p), p.getEventRecorder()->EventCount());
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(properties(r.paper), properties(p));
}

}  // namespace zvt_playback_command_units_test

