// The commands that move a layer's content on the paper or put a rebuilt layer in its
// place, as units: a layer moved by an offset (alone or with the selection), a text
// layer turned into pixels and the layer options. A layer that still covers the paper
// after a move only changes its view position; any other layer is replaced by a new
// one, and its undo record holds the layer it replaced.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/undo/undoHeld.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/pixel.h"

namespace zv {

class CLayerData;
class TFlowImage;
struct SLayerOptionFields;
struct SToneImage;

// A selection moved by the same offset as its layer: which mask (its index and the low
// 16 bits of its identifier) and the offset. Undo shifts it back by the offset, redo on
// again; a mask that is no longer the one moved fails the record.
struct SMovedMask {
  int32_t index = -1;
  uint16_t id = 0;
  TPoint ofs{0, 0};
  bool undone = false;
  bool present(SUndoUnitTarget& t) const;
  void shift(SUndoUnitTarget& t);
};

// The view position a layer had: traded with the layer's on undo and redo.
struct SLayerPosUndo final : IUndoUnit {
  TPoint pos{0, 0};
  bool exchange(SUndoUnitTarget& t) override;
};

// A layer and the selection moved together by an offset, both shifted back and on.
struct SLayerSelectPosUndo final : IUndoUnit {
  uint16_t layerId = 0;  // the low 16 bits of the moved layer's identifier
  SMovedMask mask;
  bool exchange(SUndoUnitTarget& t) override;
};

// A layer replaced by a rebuilt one: the record holds the layer out of the document and
// trades it with the one in it (found by identifier) each way; a selection moved with
// the layer shifts with the trade.
struct SLayerReplacedUndo final : IUndoUnit {
  int32_t layerId = -1;  // the layer in the document
  std::unique_ptr<CLayerData> held;
  SMovedMask mask;  // index -1: none moved
  SLayerReplacedUndo();
  ~SLayerReplacedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// One raster layer moved by an offset (eventLayerMove). The packet's second form
// (kind 1, version 1) says the layer was rebuilt; a replay moves the same either way.
struct CLayerOffsetUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerMove;
  using Layout = SEvLayerMove;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint ofs{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool rebuilt);
};

// One raster layer and the selection moved together (eventLayerSelectMove); the
// second form (mode 1) says the layer was rebuilt.
struct CLayerSelectOffsetUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerSelectMove;
  using Layout = SEvLayerSelectMove;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t mask = 0;
  TPoint ofs{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool rebuilt);
};

// A text layer replaced by a raster layer of the same pixels (eventRasterizeText). The
// packet carries the new layer's attributes.
struct CRasterizeTextUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerRasterizeText;
  using Layout = SEvLayerAttrEx;

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// Which layer options a properties record keeps (the options' own bits).
enum : uint32_t {
  udpMode = 0x0002,
  udpOpacity = 0x0004,
  udpDither = 0x0008,
  udpSheetColor = 0x0010,
  udpLock = 0x0080,
  udpEffectTone = 0x0100,
  udpTone = 0x0200,
};

// The values of the options its bits name (and the title, when kept), traded with the
// layer's on every undo and redo. The tone is the layer's own pattern object, traded
// whole; the record frees the one it holds.
struct SLayerPropsUndo final : IUndoUnit {
  uint32_t bits = 0;
  TLayerMode mode = LM_STD;
  uint8_t opacity = 255;
  bool ditherOn = false;
  uint8_t dither = 0;
  int32_t sheetKind = 0;
  uint32_t sheetColor = 0;
  bool locked = false;
  bool effectTone = false;
  CUndoHeld tone;
  std::optional<std::u16string> title;
  // The layer's present values of the options bits names, and its title with withTitle.
  static std::unique_ptr<SLayerPropsUndo> of(IUndoLayer& layer, uint32_t bits, bool withTitle);
  bool exchange(SUndoUnitTarget& t) override;
};

// The changed properties of a layer as its packet stores them.
struct SLayerProperties {
  uint8_t crop = 0, layerMode = 0, opaque = 255, dither = 0, ditherDensity = 0, sheetColor = 0;
  uint32_t customSheetColor = 0;
  int16_t x = 0, y = 0;
  uint8_t locked = 0, effectPattern = 0;
  std::u16string name;                  // recorded when bit 0x001 of the mask is set
  const SToneImage* pattern = nullptr;  // recorded when bit 0x200 is set
};

// The layer-options dialog's values applied to one layer (eventLayerProperty); bits say
// which: 0x01 title, 0x02 mode, 0x04 opacity, 0x08 dither, 0x10 sheet colour, 0x20 view
// position (X, Y), 0x40 cut to the paper at (X, Y), 0x80 lock, 0x100 tone effect, 0x200
// tone pattern. A change of place always rebuilds the layer, so that the one undo
// record, holding the old layer, gives back place and attributes alike; any other
// change keeps the layer and records the attributes it changes. The name follows the
// packet, then (bit 0x200) the pattern's record, which the player reads.
struct CLayerPropertiesUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerProperties;
  using Layout = SEvLayerProperties;

  int32_t layer = 0;
  const SLayerOptionFields* values = nullptr;
  const std::u16string* name = nullptr;
  uint32_t bits = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The packet of the properties mask names (the name with 0x001; the pattern, which
  // must be given, with 0x200). Not recording, nothing is written and it stands.
  static bool record(CEventRecorder& rec, uint16_t layer, const SLayerProperties& props, uint16_t mask);

 private:
  // The event and the record of the layer rebuilt at its new place (old: the one replaced).
  bool recordPlaced(SDocFacets& d, bool undo, const std::function<bool()>& record, CLayerData* fresh,
                    std::unique_ptr<CLayerData>& old, SLayerReplacedUndo*& kept) const;
};

}  // namespace zv
