#include "document/units/TextDrawUnits.h"

#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/layers/LayerText.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/TextLayerUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "events/textRecords.h"
#include "files/TextChunks.h"
#include "pixels/ShortfallWatch.h"
#include "text/fontUty.h"

namespace zv {

namespace {

std::string utf8Of(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Installs a text into a text layer and renders it.
bool setLayerText(CLayerData& ld, const TFontList& list, TPoint pos) {
  if (!ld.FTextList) ld.FTextList = std::make_unique<CLayerTextList>();
  ld.FTextList->TFontList::copyAll(&list);
  ld.FStoredText.reset();  // an edited text is stored anew
  ld.FTextDstPos = pos;
  ld.FTextBox = {0, 0, 0, 0};
  ld.writeLayerType(ltText);
  ld.title = utf8Of(list.getText());
  return ld.redrawText();
}

// Installs the text as setLayerText does. A text that memory ran short for, or that
// failed on the way, is taken back (revert) and ends the command as out of memory for
// its guard to say so; one refused for its place or size is taken back too. (revert is
// taken as it is: wrapping it could need memory once the layer has changed.)
template <class Revert>
bool installText(CLayerData& ld, const TFontList& list, TPoint pos, Revert&& revert) {
  const CShortfallWatch watch;
  bool ok = false;
  try {
    ok = setLayerText(ld, list, pos);
    if (ok) watch.throwIfSeen();
  } catch (...) {
    revert();
    throw;
  }
  if (ok) return true;
  revert();
  watch.throwIfSeen();
  return false;
}

// The text a command draws, its letters' masks made again when it is played (a recording
// holds only their outlines). A letter whose mask found no memory refuses with a word;
// bad outlines quietly.
bool workingList(const TFontList& list, bool played, TFontList& work) {
  work.copyAll(&list);
  if (!played) return true;
  const CShortfallWatch watch;
  if (RebuildFontListMasks(work)) return true;
  watch.throwIfSeen();
  return false;
}

// With the history switched off a text stands with its event and without a record, as
// it always has.
template <class Push>
bool pushOrNoHistory(SDocFacets& d, Push&& push) {
  return !d.undo->isUndoEnable() || push();
}

}  // namespace

bool CTextDrawUnit::AddedUndo::exchange(SUndoUnitTarget& t) {
  // Taken out: the box its text covers now, which a redo draws again too.
  if (!added.held && t.layer) textBox = t.layer->undoTextBox();
  if (!added.exchange(t)) return false;
  t.box = textBox;
  return true;
}

bool CTextDrawUnit::record(CEventRecorder& rec, int32_t layer, sSize paper, TPoint pos, const sBox& box,
                           const SEvTextList& text, bool vert, bool newLayer, bool intoSelection) {
  if (!rec.isRecording() || text.chars.size() > 0xFFFF) return false;
  const uint16_t idx = uint16_t(layer);
  // The records in front belong to the packet: when it cannot be written they go too, or
  // the next event would carry them (a stray new-layer record makes the next text on
  // that index replay as a new layer).
  const uint32_t from = rec.CurLength();
  const auto write = [&] {
    if (!newLayer && rec.writeBasicStatus() == 2) return false;
    if (newLayer && !writeTextLayerRecord(rec, idx, paper.x, paper.y, uint8_t(LM_STD), 255)) return false;
    // The direction and the mask as the command gives them, not as the text holds them.
    const SEvTextData attr{idx, uint16_t(text.chars.size()), text.align, uint8_t(vert), uint8_t(intoSelection),
                           0, 0, 0};
    if (!writeTextDataRecord(rec, attr) || !writeTextCharRecords(rec, text, kStTextChar)) return false;
    const SEvTextDraw r{{pos.x, pos.y}, {box.x, box.y, box.w, box.h}, 0};
    return rec.pushPacket(nullptr, kGroup, intoSelection ? kLayerDrawTextMask : kLayerDrawText, &r, sizeof r);
  };
  try {
    if (write()) return true;
  } catch (...) {
    rec.dropOpenPackets(from);
    throw;
  }
  rec.dropOpenPackets(from);
  return false;
}

bool CTextDrawUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  TFontList work;
  if (!workingList(list, isEventPlay, work)) return false;
  const sSize paper = P.PaperSize();
  if (makeTextLayer) {
    if (layer < 0 || layer > L.getLayerCount()) return false;
    const int32_t activeBefore = P.ActiveLayer();
    const int32_t r = P.CreateLayer(layer, paper.x, paper.y, LM_STD, 255, true);
    if (!L.chkIndex(r)) return false;
    CLayerData* ld = L.getLayer(r);
    P.chgGroupLevelOnInsertLayer(r);
    auto revert = [&] {
      L.deleteAt(r);
      L.setCurIndex(activeBefore);
    };
    if (!installText(*ld, work, pos, revert)) return false;
    box = ld->FTextBox;
    if (undo && !d.recordAndPush(
                    [&] {
                      return record(*d.recorder, r, paper, pos, box, FontListToEvText(work), work.FVert, true,
                                    false);
                    },
                    [&] {
                      return pushOrNoHistory(d, [&] {
                        auto u = std::make_unique<AddedUndo>();
                        u->added.layerId = ld->uniqueID;
                        u->added.index = r;
                        u->added.activeAfter = activeBefore;
                        return d.undo->pushUnit(ld, udcnComplexAddTextLayer, std::move(u), d.editMode,
                                                undorec::wholeBox(ld));
                      });
                    },
                    revert))
      return false;
    L.setCurIndex(r);
    d.updateRect = boxToRect(box);
    return true;
  }
  if (!L.chkIndex(layer)) return false;
  CLayerData* ld = L.getLayer(layer);
  if (!ld->isTextLayer()) return false;
  auto before = SUndoTextState::take(*ld, true);
  auto restore = SUndoTextState::take(*ld, true);
  const sBox oldBox = ld->FTextBox;
  if (!installText(*ld, work, pos, [&] { restore->exchange(*ld); })) return false;
  box = ld->FTextBox;
  if (undo && !d.recordAndPush(
                  [&] {
                    return record(*d.recorder, layer, paper, pos, box, FontListToEvText(work), work.FVert, false,
                                  false);
                  },
                  [&] {
                    return pushOrNoHistory(d, [&] {
                      auto u = std::make_unique<CTextMoveUnit::Undo>();
                      u->layerId = ld->uniqueID;
                      u->state = std::move(before);
                      return d.undo->pushUnit(ld, udcnComplexEditTextLayer, std::move(u), d.editMode,
                                              ld->FTextBox);
                    });
                  },
                  [&] { restore->exchange(*ld); }))
    return false;
  sRect u = boxToRect(box);
  if (oldBox.w > 0 && oldBox.h > 0) unionRect(u, boxToRect(oldBox));
  d.updateRect = u;
  return true;
}

bool CTextMaskDrawUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  if (!d.layers.chkIndex(layer) || !d.selections()) return false;
  TFontList work;
  if (!workingList(list, isEventPlay, work)) return false;
  if (!undo && !isEventPlay) {
    // Only shown while typed: the selection changes when the text is committed.
    sRect r;
    MeasureFontListText(work, pos, r);
    box = rectToBox(r);
    return true;
  }
  CLayerData* ld = d.layers.getLayer(layer);
  const sSize paper = P.PaperSize();
  sRect drawn{};
  const bool ok = P.selectFigure(
      d.flow(), layer, matNew, undo,
      [&](TChannel& a) {
        const TPoint at{pos.x + ld->ViewPos.x, pos.y + ld->ViewPos.y};
        sRect r{at.x, at.y, at.x, at.y};
        DrawFontListTextMask(work, at, r, &a);
        drawn = {r.x0 - ld->ViewPos.x, r.y0 - ld->ViewPos.y, r.x1 - ld->ViewPos.x, r.y1 - ld->ViewPos.y};
        return drawn.x1 > drawn.x0 && drawn.y1 > drawn.y0 ? 1 : 0;
      },
      [&] {
        return CTextDrawUnit::record(*P.getEventRecorder(), layer, paper, pos, rectToBox(drawn),
                                     FontListToEvText(work), work.FVert, false, true);
      });
  if (!ok) return false;
  box = rectToBox(drawn);
  d.updateRect = {0, 0, paper.x, paper.y};
  return true;
}

SPlayOutcome CTextDrawUnit::play(TPaper& paper, const SPacketView& r, bool intoSelection) {
  IUnitPlayer* player = unitPlayer(paper);
  SPendingText t;
  if (player) t = player->takePendingText();
  CLayerMngr& L = *paper.getLayerMngr();
  const bool makeLayer = t.newLayer >= 0 && t.newLayer == t.layer;
  if (!makeLayer && !L.chkIndex(t.layer)) return SPlayOutcome::bad("text of a layer that does not exist");
  // A text into the selection draws the selection of the layer it was typed over.
  const bool intoMask = intoSelection || t.intoSelection;
  if (intoMask && makeLayer) return SPlayOutcome::bad("a new text layer for a text into the selection");
  STextLayerChunk chunk;
  chunk.align = t.align;
  chunk.vert = t.vertical;
  if (player && !player->textCharsOf(t.chars, chunk.chars)) return SPlayOutcome::reported();
  TFontList list;
  if (!FontListFromChunk(chunk, list)) return SPlayOutcome::bad("text characters");
  list.FMask = intoMask;
  const uint16_t updates = intoMask ? uint16_t(kUnitAnts | kUnitSelectWin)
                                    : uint16_t(kUnitRefresh | kUnitPreview | kUnitLayerWin);
  const SEvPoint dst = r.as<SEvTextDraw>().dst;
  sBox box{};
  if (!paper.eventDrawText(t.layer, list, TPoint{dst.x, dst.y}, box, false, makeLayer, true))
    return SPlayOutcome::result(false, "eventDrawText", updates);
  if (makeLayer) {
    // The new layer takes the blend mode and opacity its record gave.
    if (!L.chkIndex(t.layer)) return SPlayOutcome::result(false, "eventDrawText", updates);
    CLayerData* ld = L.getLayer(t.layer);
    if (ld->GetMode() != TLayerMode(t.newMode)) ld->setMode(TLayerMode(t.newMode));
    if (ld->Opacity() != t.newOpacity) ld->setOpacity(t.newOpacity);
  }
  return SPlayOutcome::ok(updates);
}

}  // namespace zv
