// The floor filter's command and the replay of floor records by their version.
#include <cstring>
#include <new>
#include <optional>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "document/units/FilterUnits.h"
#include "document/layers/Layer.h"
#include "filters/FilterCodes.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zv {

// Builds the picture used for a floor texture slot that has none of its own. A nonzero version
// cuts it from the flow image over the filter rectangle; version 0 copies the whole layer at the
// layer's size. The result is null when the layer, its image, the flow image or the rectangle is
// missing.
std::shared_ptr<TMTC> floorSubstituteTexture(TPaper& paper, TFlowImage* flow, int32_t idx, uint8_t version) {
  CLayerData* layer = paper.getLayerData(idx);
  if (!layer || !layer->imageTC) return nullptr;
  if (version != 0) {
    sRect fr;
    if (!flow || !flow->Image() || !getFilterRect(layer, paper.getActiveMaskData(), fr)) return nullptr;
    return makeFloorTexture(*flow->Image(), fr);
  }
  CBlockVMTC& st = *layer->imageTC;
  auto t = std::make_shared<TMTC>(st.Width(), st.Height());
  if (!t->isEnable()) return nullptr;
  for (int32_t y = 0; y < st.Height(); ++y)
    for (int32_t x = 0; x < st.Width(); ++x) *t->pixel(x, y) = sBGRA::fromU32(st.getColor(x, y));
  return t;
}

// A null `given` means the values come from the last-used ones. Otherwise the record is copied
// first, so swapping textures below leaves the caller's record untouched.
bool doFilterFloor(TPaper& paper, TFlowImage* flow, int32_t idx, const SFltFloor* given, IFilterWindow& win) {
  SFltFloor r;
  if (given) r = *given;
  return runFilterFrame(paper, flow, idx, win, CFilterFloorUnit::kernelOf(r.sfloor.version),
                        [&](CFlt4Core& core) -> std::optional<bool> {
                          if (!flow->Image()) return std::nullopt;
                          // Loaded inside the frame because it needs the core's mask rectangle and
                          // the flow image.
                          if (!given) LoadLastFloorParams(r, *flow->Image(), core.maskRect(), paper.PaperDPI());
                          // What the recording carries is what runs: a loaded texture goes in at
                          // the size the player gives it, and a texture that does not travel is
                          // the player's substitute.
                          std::shared_ptr<TMTC> sub;
                          for (int i = 0; i < 2; ++i) {
                            SFltTexture& t = r.stex[i];
                            if (fltFloorUsesTexture(r.sfloor, i) && t.tc) {
                              // Version 0 keeps a loaded texture at its own size; other versions
                              // convert it unless both sides already match.
                              if (r.sfloor.version != 0 &&
                                  (t.tc->width() != kFloorTextureSize || t.tc->height() != kFloorTextureSize))
                                t.tc = makeFloorTexture(*t.tc, rectOfSize(t.tc->size()));
                              continue;
                            }
                            // Built on first need and shared by both slots. A slot the parameters
                            // don't use gets it too, replacing any texture it held.
                            if (!sub) sub = floorSubstituteTexture(paper, flow, idx, r.sfloor.version);
                            t.tc = sub;
                          }
                          // Remembered before the filter runs, so a failed apply still leaves
                          // floor as the filter to repeat.
                          if (const SFilterInfo* f = findFilter("floor")) rememberRepeatFilter(*f);
                          return CFilterFloorUnit::apply(core, r);
                        });
}

bool IFilterWindow::floorCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool) {
  return doFilterFloor(paper, flow, idx, nullptr, *this);
}

bool eventFilterFloorOld(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const SFltFloor& r) {
  SDocFacets d = paper.facets();
  // The unit is handed the address of `r`, so the record has to outlive this run.
  return CFilterFloorUnit{flow, idx, &r}.run(d, push);
}

}  // namespace zv

namespace zv {

// Checks the parameter block through the generic record check; the textures are not examined.
bool floorParamsInRange(const SFltFloor& r, std::string& why) {
  const SFilterInfo* f = findFilterByCode(kFltFloor);
  // With no table entry there are no ranges to test, so the record passes.
  if (!f) return true;
  SFltRecord rec;
  rec.len = kFltFloorParamLen;
  // Keeps the copy below from reading past the end of `sfloor`.
  static_assert(sizeof r.sfloor >= size_t(kFltFloorParamLen));
  std::memcpy(rec.bytes, &r.sfloor, size_t(kFltFloorParamLen));
  return filterRecordInRange(*f, rec, why, true);
}

}  // namespace zv
