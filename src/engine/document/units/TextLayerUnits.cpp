/*
 * Applies, records and replays two text-layer commands: shifting a layer's text and pasting text
 * as a new layer. Each run changes the document first, then passes recordAndPush a packet writer,
 * an undo-record builder and a step that reverses the change. Each play decodes a packet and calls
 * the matching paper event. A paste spans several records, so its record and play must agree on
 * both their order and the byte layout.
 */
#include "document/units/TextLayerUnits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "document/layers/LayerText.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "events/textRecords.h"
#include "files/TextChunks.h"

namespace zv {

// Defined here because the header only forward-declares SUndoTextState, and unique_ptr needs the
// full type to destroy it.
CTextMoveUnit::Undo::Undo() = default;
CTextMoveUnit::Undo::~Undo() = default;

// Finds the layer by its unique id, so the record still fits after layers are reordered. Since the
// states are traded, the same call serves undo and redo; a layer that is gone gives false with
// nothing changed.
bool CTextMoveUnit::Undo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t i = L ? L->findLayer(layerId) : -1;
  if (i < 0 || !state) return false;
  CLayerData& l = *L->getLayer(i);
  const sBox before = l.FTextBox;
  state->exchange(l);
  t.activeIndex = i;
  // Covers the text's box before and after the trade, so both places are redrawn. Boxes
  // {10,10,50,20} and {30,10,50,20} give corners 10,10 to 80,30, hence a box 70 wide and 20 high.
  const sRect u{std::min(before.x, l.FTextBox.x), std::min(before.y, l.FTextBox.y),
                std::max(before.x + before.w, l.FTextBox.x + l.FTextBox.w),
                std::max(before.y + before.h, l.FTextBox.y + l.FTextBox.h)};
  t.box = {u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0};
  return true;
}

bool CTextMoveUnit::record(CEventRecorder& rec, int32_t layer, int32_t dx, int32_t dy) {
  const SEvTextMove r{uint16_t(layer), dx, dy, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r);
}

bool CTextMoveUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  if (!L.chkIndex(layer)) return false;
  CLayerData* ld = L.getLayer(layer);
  if (!ld->isTextLayer()) return false;
  // Widened first because abs of the smallest int32_t overflows. The limit also keeps the -dx and
  // -dy of the rollback in range.
  if (std::abs(int64_t(dx)) > 65535 || std::abs(int64_t(dy)) > 65535) return false;
  // Must be taken before the move, since the undo record needs the old state.
  auto before = SUndoTextState::take(*ld, false);
  const sRect oldRect = boxToRect(ld->FTextBox);
  auto move = [&](int32_t x, int32_t y) {
    ld->moveText(x, y);
    if (ld->HasLayerMask() && ld->readLinkMask()) ld->OffsetLayerMask(x, y);
  };
  move(dx, dy);
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, layer, dx, dy); },
                               [&] {
                                 auto u = std::make_unique<Undo>();
                                 u->layerId = ld->uniqueID;
                                 u->state = std::move(before);
                                 return d.undo->pushUnit(ld, udcnComplexMoveTextLayer, std::move(u), d.editMode,
                                                         ld->FTextBox);
                               },
                               [&] { move(-dx, -dy); }))
    return false;
  // A stroke on the layer's mask paints the copy of the mask the flow holds: that copy
  // has to follow the linked mask, or the next stroke lands where the mask was and
  // writes the stale copy back over the moved one.
  if (ld->HasLayerMask() && ld->readLinkMask() && layer == d.paper.ActiveLayer())
    d.paper.SetFlow(d.paper.FlowImage(), layer, true);
  // Joined with oldRect so the place the text left is repainted too.
  sRect u = boxToRect(ld->FTextBox);
  unionRect(u, oldRect);
  d.updateRect = u;
  return true;
}

SPlayOutcome CTextMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvTextMove>();
  return SPlayOutcome::result(paper.eventTextMove(m.index, m.dx, m.dy, false), "eventTextMove", kUnitRefresh);
}

// ---- a text layer pasted ----------------------------------------------------------------------

namespace {

// What a header says of a plain visible text layer, for a paste that brings none.
SZlyHeader defaultTextHeader() {
  SZlyHeader h;
  h.bytes[4] = 0x1;
  h.bytes[6] = uint8_t(LM_STD);
  h.bytes[7] = 255;
  h.bytes[59] = uint8_t(ltText);
  return h;
}

}  // namespace

bool CTextPasteUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  // A copy, because the name's length is written into it below and the caller's header must stay
  // as it was.
  SZlyHeader head = header ? *header : defaultTextHeader();
  // Only a text layer holds a text.
  if (head.layerType() != ltText) return false;
  const int32_t active = std::max(P.ActiveLayer(), 0);
  const std::u16string* title = name && !name->empty() ? name : nullptr;
  const sSize paper = P.PaperSize();
  // With layer 2 active the new one goes in at 3; on a paper without layers it goes in at 0.
  const int32_t at = P.CreateLayer(P.getLayerCount() ? active + 1 : 0, paper.x, paper.y, LM_STD, 255, true);
  if (!L.chkIndex(at)) return false;
  P.chgGroupLevelOnInsertLayer(at);
  CLayerData* ld = P.getLayerData(at);
  L.setDefaultCaption(at, 1);
  ld->ViewPos = {0, 0};
  ld->writeLayerType(ltText);
  // Shared by a failed drawing and a failed recording. The index check matters when the paper had
  // no layers: active was raised to 0, but no such layer is left after the delete.
  auto drop = [&] {
    P.DeleteLayer(at);
    --L.totalNum;  // the name goes back with the layer
    if (L.chkIndex(active)) L.setCurIndex(active);
  };
  sBox box = text.box();
  if (!P.eventDrawText(at, chars, text.pos(), box, false, false, true)) {
    drop();
    return false;
  }
  // The drawing names the layer after its text; a pasted name goes over it.
  ApplyLayerAttrRecord(*ld, head, title);
  L.SetLayerMode(at, ld->GetMode());
  ld->updateMipmapCaches(true);
  ld->updatePreview();
  // Read back from the layer, so the packet carries the name it really ended up with.
  const std::u16string layerName = titleToUtf16(ld->title);
  // The event carries the name's length in the header, as the document file does.
  const uint16_t nameBytes = uint16_t(std::min<size_t>(layerName.size() * 2 + 1, 0xFFFF));
  // Low byte first. A name of 200 characters gives 401, stored as 0x91 then 0x01.
  head.bytes[52] = uint8_t(nameBytes);
  head.bytes[53] = uint8_t(nameBytes >> 8);
  if (undo && !d.recordAndPush(
                  [&] {
                    return record(*d.recorder, head.bytes, text.bytes, FontListToEvText(chars), layerName);
                  },
                  [&] {
                    auto u = std::make_unique<SLayerAddedUndo>();
                    u->layerId = ld->uniqueID;
                    u->index = at;
                    u->activeAfter = active;
                    u->named = true;
                    return d.undo->pushUnit(ld, udcnComplexPasteTextLayer, std::move(u), d.editMode,
                                            undorec::wholeBox(ld), int32_t(emLayerImage));
                  },
                  drop))
    return false;
  d.updateRect = {0, 0, paper.x, paper.y};
  // Edit mode and flow change only once recording has succeeded, so drop never has to restore
  // them.
  P.writeEditMode(emLayerImage);
  P.EventLayerActive(d.flow(), at, emLayerImage);
  P.SetFlow(d.flow(), at, true);
  return true;
}

bool CTextPasteUnit::record(CEventRecorder& rec, const uint8_t* header72, const uint8_t* textBlock40,
                            const SEvTextList& text, const std::u16string& title) {
  if (!header72 || !textBlock40 || !rec.isRecording()) return false;
  std::u16string name = title;
  if (name.empty())
    for (const SEvTextChar& c : text.chars) name.push_back(c.ch);
  const std::vector<uint8_t> t = packetText(name);
  // Checked before anything is written; it leaves room to add the 112 fixed bytes within 32 bits.
  if (t.size() > 0x7FFFFF00u) return false;
  // Called here rather than by pushPacket, which gets nullptr below, because the character records
  // must stand between the status and the packet.
  if (rec.writeBasicStatus() == 2) return false;
  if (!writeTextCharRecords(rec, text, kStTextLayerChar)) return false;
  const SEvPasteTextHead r{uint32_t(t.size() + 72 + 40), 0};
  std::vector<uint8_t> var(header72, header72 + 72);
  var.insert(var.end(), textBlock40, textBlock40 + 40);
  var.insert(var.end(), t.begin(), t.end());
  return rec.pushPacket(nullptr, kGroup, kCode, &r, sizeof r, var.data(), uint32_t(var.size()));
}

SPlayOutcome CTextPasteUnit::play(TPaper& paper, const SPacketView& r) {
  IUnitPlayer* player = unitPlayer(paper);
  // Its characters came as status records in front; they are used up whatever the
  // command does.
  std::vector<std::vector<uint8_t>> items;
  if (player) items = player->takeTextChars();
  constexpr size_t kHeaderAt = sizeof(SEvPasteTextHead);
  SZlyHeader hdr;
  SBlkTextData data;
  constexpr size_t kTextAt = kHeaderAt + sizeof hdr.bytes, kNameAt = kTextAt + sizeof data.bytes;
  constexpr uint64_t kFixed = kNameAt - kHeaderAt;
  const uint64_t n = r.as<SEvPasteTextHead>().length;
  // The first test also keeps n - kFixed below from wrapping around.
  if (n < kFixed || !r.has(kHeaderAt, kFixed)) return SPlayOutcome::bad("pasted text layer too short");
  std::memcpy(hdr.bytes, r.b.data() + kHeaderAt, sizeof hdr.bytes);
  std::memcpy(data.bytes, r.b.data() + kTextAt, sizeof data.bytes);
  // The name's bytes: the header's length rounded up to even, within what the record has.
  const uint16_t nl = uint16_t(hdr.bytes[52] | hdr.bytes[53] << 8);
  // For a stored length of 7 this reads 8 bytes. The 64-bit sum keeps 65535 from wrapping to 0
  // when rounded up.
  const uint64_t t = std::min<uint64_t>((uint64_t(nl) + 1) & ~uint64_t(1), n - kFixed);
  if (!r.has(kNameAt, size_t(t))) return SPlayOutcome::shortRecord();
  std::u16string name;
  // A lone last byte, possible when the record's length cuts the name short, is ignored: t = 7
  // yields three characters.
  for (size_t i = 0; i + 1 < t; i += 2) name.push_back(char16_t(r.u16(kNameAt + i)));
  while (!name.empty() && name.back() == 0) name.pop_back();
  // Joins the text block's align and vert with the characters taken from the status records, the
  // form FontListFromChunk reads.
  STextLayerChunk chunk;
  chunk.align = data.align();
  chunk.vert = data.vert();
  if (player && !player->textCharsOf(items, chunk.chars)) return SPlayOutcome::reported();
  TFontList list;
  if (!FontListFromChunk(chunk, list)) return SPlayOutcome::bad("text characters");
  paper.eventPasteNewTextLayer(&hdr, &name, &data, list, false);
  return SPlayOutcome::ok(kUnitRefresh);
}

}  // namespace zv
