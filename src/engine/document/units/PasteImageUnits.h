// An image pasted (packet group 12) as a unit: as a new layer, into a layer, or as the
// image a document was opened from. The new layer's undo record is the added layer's;
// a paste into a layer keeps the pixels it covered, or with a layer header (which also
// changes the layer's attributes and place) the layer as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CBlockVMTC;
class CLayerData;
class TMTC;
class TFlowImage;
struct SEvTextList;
struct SZlyHeader;

// One layer of a paste of layers as its status record (kStPastedLayer) stores it.
struct SPastedLayer {
  uint16_t index = 0;
  CBlockVMTC* image = nullptr;  // its pixels with alpha are stored
  std::u16string name;
  SEvPoint viewPos{};
  SEvLayerAttrEx attr{};  // the link index goes into resv0
  const SEvTextList* text = nullptr;  // a text layer's text, none for others
  SEvPoint textPos{};
  SEvBox textBox{};
};

struct CPasteImageUnit {
  static constexpr uint8_t kGroup = kGroupPaste;
  using Layout = SEvImageHead;  // the layer header (with one), the name, then the rows

  TFlowImage* flow = nullptr;
  int32_t layer = 0;  // the layer pasted into; the new layer's forms name the active one
  const TMTC& image;
  const SZlyHeader* header = nullptr;
  const std::u16string* name = nullptr;
  // kPasteNewLayer (kPasteNewLayerA: the older form, which puts the layer on top and only
  // makes it current), or kPasteIntoLayer (kPasteIntoLayerA: differs only in its packet).
  uint8_t code = kPasteIntoLayer;

  bool run(SDocFacets& d, bool undo) const;
  // The packet of any code of the group (kPasteOpen when a document is opened).
  static bool record(CEventRecorder& rec, int32_t layer, const TMTC& image, const SZlyHeader* header,
                     const std::u16string& name, uint8_t code);
  // Each code's replay, as its row names it.
  static SPlayOutcome playIntoLayer(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playIntoLayerA(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playOpen(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playOpenA(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playNewLayer(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playNewLayerA(TPaper& paper, const SPacketView& packet);

 private:
  bool pasteNewLayer(SDocFacets& d, bool undo) const;
  bool pasteInto(SDocFacets& d, bool undo) const;
  bool pasteIntoWithHeader(SDocFacets& d, bool undo) const;
};

// Layers pasted or dropped from another document (EventPasteLayers), top first, put in
// just above the active entry; a set comes whole. The undo record holds them while they
// are out. The packet follows one status record per layer (a text layer's characters
// before it), which the unit writes with it.
struct CPasteLayersUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersPaste;
  using Layout = SEvLayersHead;  // the entry active on undo, the count of layers

  std::vector<std::unique_ptr<CLayerData>>& layers;
  int32_t dst = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The layers' status records, then the packet: dst the entry active on undo.
  static bool record(CEventRecorder& rec, uint16_t dst, const std::vector<SPastedLayer>& layers,
                     uint32_t data);
};

}  // namespace zv
