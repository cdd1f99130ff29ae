// A new document as a unit: the paper and its first layer, made from sizes, a resolution
// and whether the canvas and the layer start transparent. It writes kDocCreateEx (the
// oldest recordings carry kDocCreate, the sizes alone) followed by the recording's begin
// packet, and keeps no undo record: there is nothing before it to go back to.
#pragma once
#include <cstdint>
#include <string>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CEventRecorder;
class TFlowImage;

// eventEditCreate.
struct CPaperCreateUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = SEvDocCreate;

  int32_t paperW = 0, paperH = 0;
  int32_t layerW = 0, layerH = 0;
  int32_t dpi = 0;
  bool canvasClear = false;  // the canvas colour hidden
  bool layerClear = true;    // the first layer starts transparent
  uint16_t rulerVersion = 1;  // the default rulers the window puts in the new document

  // Makes the document; when it records (and is not itself replayed) writes the packet
  // and the begin packet after it. 0 or the paper's failure status.
  int32_t run(SDocFacets& d, const std::string& name, TFlowImage* flow) const;
  // Writes kDocCreateEx.
  bool record(CEventRecorder& rec) const;
  // ex: the second form, with the resolution and the fills (the first: CPaperCreateSizesUnit).
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool ex);
};

// kDocCreate: played as above, with only its sizes recorded.
struct CPaperCreateSizesUnit : CPaperCreateUnit {
  using Layout = SEvDocCreateSizes;
};

}  // namespace zv
