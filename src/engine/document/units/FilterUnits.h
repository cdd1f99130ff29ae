// The filters as units, one per form of their packet: the parameter words (none, two,
// four or six: groups kGroupFilter0 to kGroupFilter6), the lighting, the custom 5 x 5, the
// gradient map and the floor (blocks of kGroupFilterBlock). Each runs its kernel (its
// filter table row's, or the one its record asks for) through the filter core, which
// keeps the layer's backup and makes the step whole: the filter, its event written by the
// unit's record, and its undo record (SFilterUndo), all or none.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "filters/FilterCodes.h"
#include "filters/Floor.h"
#include "filters/fltObj.h"

namespace zv {

class CBlockVMTC;
class CColorSlotGroup;
class CFlt4Core;
class TFlowImage;
struct SFilterInfo;
struct SFltRecord;

// What a filter step leaves in the undo history: the layer's pixels and reduced levels as
// the filter found them, moved (not copied) into the layer's image record, whose undo and
// redo trade these blocks with the layer's.
struct SFilterUndo {
  int32_t layerIndex = -1;
  int32_t layerId = -1;
  std::unique_ptr<CBlockVMTC> pixels;
  // Taken over by the record when it is pushed; none: the levels are built again.
  std::vector<std::unique_ptr<CBlockVMTC>>* levels = nullptr;
  SFilterUndo(int32_t index, int32_t id, std::unique_ptr<CBlockVMTC> px,
              std::vector<std::unique_ptr<CBlockVMTC>>* lv);
  ~SFilterUndo();
  // Into the history; refused, the pixels stay here.
  bool push(TPaper& paper);
};

// The group that carries a record of n parameter words (0, 2, 4 or 6).
constexpr uint8_t filterParamsGroup(int n) {
  return n == 2 ? kGroupFilter2 : n == 4 ? kGroupFilter4 : n == 6 ? kGroupFilter6 : kGroupFilter0;
}

// A filter whose record travels as N parameter words (eventFilterReplay). Replayed, the
// row shapes the words into its kernel's record and checks them against its keys first.
template <int N>
struct CFilterParamsUnit {
  static_assert(N == 0 || N == 2 || N == 4 || N == 6);
  static constexpr uint8_t kGroup = filterParamsGroup(N);
  using Layout = std::conditional_t<N == 0, SEvFilterTarget, SEvFilterParams<size_t(N ? N : 1)>>;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  uint8_t code = 0;
  std::array<uint32_t, 6> params{};  // the recorded words (the first N)
  bool protect = false;              // the player's transparency lock, for rows that take it

  // The row of code when its record travels in this group; null otherwise.
  static const SFilterInfo* rowOf(uint8_t code);
  // False for a code without a row here, or (reason in why) a value out of its range.
  bool run(SDocFacets& d, bool undo, std::string* why = nullptr) const;
  // The step on a prepared core under code, with r's words recorded.
  static bool apply(CFlt4Core& core, uint8_t code, const SFltRecord& r);
  static bool record(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select,
                     std::span<const uint32_t> params);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The lighting (kFltLighting, one light; kFltLightingOld, up to sixteen): the ambient
// colour and lightness in the head's first two words, then count lights of 56 bytes.
struct CFilterLightingUnit {
  static constexpr uint8_t kGroup = kGroupFilterBlock;
  using Layout = SEvFilterComplex;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  uint8_t code = kFltLighting;
  const sFltObjComplex* block = nullptr;

  // Whether a block of this shape holds the code's lights.
  static bool blockFits(uint8_t code, uint16_t count, uint16_t eachLen, uint16_t allLen);
  // False for another code or a block that does not fit, or (reason in why) a light out
  // of range.
  bool run(SDocFacets& d, bool undo, std::string* why = nullptr) const;
  // The step on a prepared core: the block as it is, or the command's 64-byte record (the
  // head's two words, then one light).
  static bool apply(CFlt4Core& core, uint8_t code, const sFltObjComplex& c);
  static bool apply(CFlt4Core& core, uint8_t code, const SFltRecord& r);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The custom 5 x 5 convolution (kFltCustom): its weights, scale and offset as the block.
struct CFilterCustomUnit {
  static constexpr uint8_t kGroup = kGroupFilterBlock, kCode = kFltCustom;
  using Layout = SEvFilterComplex;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  SFltCustom weights{};

  bool run(SDocFacets& d, bool undo) const;
  static bool apply(CFlt4Core& core, const SFltCustom& c);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The gradient map (kFltGradientMap): one gradient record of the gradient set format as
// the block, the reverse flag and the lock in the head's second word.
struct CFilterGradientMapUnit {
  static constexpr uint8_t kGroup = kGroupFilterBlock, kCode = kFltGradientMap;
  using Layout = SEvFilterComplex;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  const CColorSlotGroup* gradient = nullptr;
  bool reverse = false;
  bool protect = false;

  bool run(SDocFacets& d, bool undo) const;
  static bool apply(CFlt4Core& core, const sFltObjGradientMap& r);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The floor (kFltFloor; kFltFloorOld plays alike): its 63 parameter bytes as the block,
// the textures it uses in status records in front (received by the player).
struct CFilterFloorUnit {
  static constexpr uint8_t kGroup = kGroupFilterBlock;
  using Layout = SEvFilterComplex;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  const SFltFloor* floor = nullptr;

  // The kernel of the record's version: 3 and later the current one, 1 and 2 the older
  // one, 0 the oldest renderer.
  static fptrFilter4 kernelOf(uint8_t version);
  bool run(SDocFacets& d, bool undo) const;
  // The step on a prepared core: the whole record with its textures, or the table's
  // 63 bytes alone (the layer's own picture on both planes, no texture recorded).
  static bool apply(CFlt4Core& core, const SFltFloor& r);
  static bool applyParams(CFlt4Core& core, const uint8_t params[kFltFloorParamLen]);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
