// The blend table: one row per layer mode with its neutral colour, legacy base colour,
// flags and four routines, and the per-document copy that older bind versions adjust.
#include <cstring>

#include "document/layers/Layer.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"

namespace zv {

namespace {

struct SRowSpec {
  uint32_t bg, c0;
  bsMixTypeFlag flags;
};

// One-letter aliases keep the rows below aligned; a row's flags are their bitwise or.
constexpr bsMixTypeFlag N = mtfNeutral, C = mtfComplex, G = mtfInitGray, S = mtfInitSrc, H = mtfHLS;

// Rows are found by mode number alone, so their order must follow TLayerMode; the names at the
// right are not checked. A mode added to the enum without a row here compiles and gets zero
// colours and no flags.
constexpr SRowSpec kParamRows[LM_COUNT] = {
    {0x00FFFFFF, 0x00FFFFFF, N},              // LM_MUL
    {0x00000000, 0x00000000, N},              // LM_ADD
    {0x00000000, 0x00FFFFFF, mtfNega | N},    // LM_SUB
    {0x00FFFFFF, 0x00000000, 0},              // LM_STD
    {0x00000000, 0x00000000, C | N},          // LM_SCR
    {0x007F7F7F, 0x007F7F7F, C | G | N},      // LM_OVLY
    {0x007F7F7F, 0x007F7F7F, C | G | N},      // LM_HARDLIGHT
    {0x007F7F7F, 0x007F7F7F, C | G | N},      // LM_SOFTLIGHT
    {0x00000000, 0x00000000, C | N},          // LM_DIF
    {0x00000000, 0x00000000, C | N},          // LM_EXCLUSION
    {0x00FFFFFF, 0x00FFFFFF, C | N},          // LM_DARK
    {0x00000000, 0x00000000, C | N},          // LM_LIGHT
    {0x00FFFFFF, 0x00FFFFFF, C | N},          // LM_BURN
    {0x00000000, 0x00000000, C | N},          // LM_DODGE
    {0x00000000, 0x00FFFFFF, C | S | H},      // LM_HUE
    {0x00000000, 0x00FFFFFF, C | S | H},      // LM_SATURATION
    {0x00000000, 0x00FFFFFF, C | S | H},      // LM_COLOR
    {0x00000000, 0x00FFFFFF, C | S | H},      // LM_LUMINOSITY
    {0x00FFFFFF, 0x00FFFFFF, N},              // LM_SUBNEG
    {0x007F7F7F, 0x007F7F7F, C | G | N},      // LM_LINEARLIGHT
    {0x00FFFFFF, 0x00FFFFFF, C},              // LM_VIVIDLIGHT
    {0x007F7F7F, 0x007F7F7F, C | G | N},      // LM_PINLIGHT
    {0x00FFFFFF, 0x00000000, 0},              // LM_PASSTHROUGH
};

struct SProgramTable {
  TLayerParamTable t;
  // Every mode below LM_COUNT must have an entry in modeKernels, since its result is dereferenced
  // unchecked.
  SProgramTable() {
    for (uint32_t m = 0; m < LM_COUNT; ++m) {
      // Pass-through borrows the normal mode's routines, all but its own mix.
      const SModeKernels& k = *modeKernels(m == LM_PASSTHROUGH ? uint32_t(LM_STD) : m);
      t[m] = {TLayerMode(m),
              "",
              sBGRA::fromU32(kParamRows[m].bg),
              k.fnPutA,
              k.fnPut,
              sBGRA::fromU32(kParamRows[m].c0),
              k.fnBlt,
              m == LM_PASSTHROUGH ? mixPASSTHROUGH : k.fnMix,
              kParamRows[m].flags};
    }
    // These must come after the loop, which fills fnPutA for every row. Pass-through needs its own
    // line because it took the normal mode's kernel, not the finished LM_STD row.
    t[LM_MUL].fnPutA = MixMultiplyAlphaCoverage;
    t[LM_ADD].fnPutA = MixAddAlphaCoverage;
    t[LM_SUB].fnPutA = MixSubtractAlphaCoverage;
    t[LM_STD].fnPutA = PutColorAlphaCoverage;
    t[LM_PASSTHROUGH].fnPutA = PutColorAlphaCoverage;
  }
};

const TLayerParamTable& programTable() {
  // Built on the first call and shared by all later ones, so a document's adjustments go into its
  // own copy.
  static const SProgramTable table;
  return table.t;
}

// The order matters: findLegacyMixPair searches only the first 2, 4 or 6 entries, so a pair
// inserted earlier would change what the lower versions find.
const SLegacyMixPair kLegacyPairs[6] = {
    {LM_MUL, LM_MUL, MixMultiplyOver},          {LM_SUB, LM_SUB, MixAddOver},
    {LM_STD, LM_MUL, MixMultiplyOver},          {LM_MUL, LM_STD, PutColorOnTransparentAlpha},
    {LM_STD, LM_STD, PutColorOnTransparentAlpha}, {LM_ADD, LM_ADD, MixAddOver},
};

}  // namespace

const SLayerParam* getLayerParam(uint32_t mode) {
  // Bit 7 and above are dropped: 0x83 reads row 3.
  mode &= 0x7F;
  return mode < LM_COUNT ? &programTable()[mode] : nullptr;
}

void buildLayerParamTable(TLayerParamTable& table, uint32_t bindVersion) {
  // The parameter is a reference to the whole table, so sizeof covers every row.
  std::memcpy(static_cast<void*>(table), programTable(), sizeof(TLayerParamTable));
  // The limits nest: 0x70000 gets all three old routines, 0x80000 only the two saturation ones,
  // 0xA0001 none.
  if (bindVersion <= 0x70000u) table[LM_PASSTHROUGH].fnMix = mixPASSTHROUGH_Old;
  if (bindVersion <= 0xA0000u) {
    table[LM_SATURATION].fnBlt = bltSATURATION_Old;
    table[LM_SATURATION].fnMix = mixSATURATION_Old;
  }
}

const SLegacyMixPair* findLegacyMixPair(TLayerMode dstMode, TLayerMode srcMode, uint32_t versionLow) {
  // Only the low half counts: 0x30002 is taken as 2 and searches four pairs.
  versionLow &= 0xFFFF;
  const int n = versionLow <= 1 ? 2 : versionLow == 2 ? 4 : 6;
  for (int i = 0; i < n; ++i)
    if (kLegacyPairs[i].dst == dstMode && kLegacyPairs[i].src == srcMode) return &kLegacyPairs[i];
  return nullptr;
}

fptrPixelPut4core getMixWithRoutine(uint32_t mode) {
  // Read straight from the kernels, so neither the pass-through substitution nor a bind version
  // affects it.
  const SModeKernels* k = modeKernels(mode & 0x7F);
  return k ? k->fnMerge : nullptr;
}

}  // namespace zv
