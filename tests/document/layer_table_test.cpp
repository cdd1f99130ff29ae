// The blend table's 23 rows against values worked out by hand, the routines bound to each
// row, the document table's substitutions at the bind-version boundaries, and the legacy
// pair table.
#include <gtest/gtest.h>

#include "document/layers/Layer.h"
#include "document/layers/layer2.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"

namespace zvt_document_layer_table_test {

namespace {

using namespace zv;

struct Row {
  uint32_t bg, c0;
  unsigned flags;  // bit 0 nega, 1 complex, 2 init gray, 3 init src, 4 HLS, 5 neutral
};

// The rows stand in mode order, as the mode is used as the index. For example 0x26 sets bits 1, 2
// and 5 (complex, init gray, neutral) and 0x1A sets bits 1, 3 and 4 (complex, init src, HLS).
const Row kRows[LM_COUNT] = {
    {0x00FFFFFF, 0x00FFFFFF, 0x20}, {0x00000000, 0x00000000, 0x20}, {0x00000000, 0x00FFFFFF, 0x21},
    {0x00FFFFFF, 0x00000000, 0x00}, {0x00000000, 0x00000000, 0x22}, {0x007F7F7F, 0x007F7F7F, 0x26},
    {0x007F7F7F, 0x007F7F7F, 0x26}, {0x007F7F7F, 0x007F7F7F, 0x26}, {0x00000000, 0x00000000, 0x22},
    {0x00000000, 0x00000000, 0x22}, {0x00FFFFFF, 0x00FFFFFF, 0x22}, {0x00000000, 0x00000000, 0x22},
    {0x00FFFFFF, 0x00FFFFFF, 0x22}, {0x00000000, 0x00000000, 0x22}, {0x00000000, 0x00FFFFFF, 0x1A},
    {0x00000000, 0x00FFFFFF, 0x1A}, {0x00000000, 0x00FFFFFF, 0x1A}, {0x00000000, 0x00FFFFFF, 0x1A},
    {0x00FFFFFF, 0x00FFFFFF, 0x20}, {0x007F7F7F, 0x007F7F7F, 0x26}, {0x00FFFFFF, 0x00FFFFFF, 0x02},
    {0x007F7F7F, 0x007F7F7F, 0x26}, {0x00FFFFFF, 0x00000000, 0x00},
};

TEST(LayerTable, RowsHoldTheirColoursFlagsAndRoutines) {
  for (uint32_t m = 0; m < LM_COUNT; ++m) {
    SCOPED_TRACE(m);
    const SLayerParam* p = getLayerParam(m);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, m);
    EXPECT_STREQ(p->Name, "");
    EXPECT_EQ(p->bg.u32(), kRows[m].bg);
    // The background colour can be read in two ways, from the row and through its own function,
    // and both have to agree.
    EXPECT_EQ(getLayerModeBGColor(m), kRows[m].bg);
    EXPECT_EQ(p->c0.u32(), kRows[m].c0);
    EXPECT_EQ(p->flags, kRows[m].flags);
    // All four routines must be present, since a null one would crash a caller that composes
    // through the row.
    ASSERT_TRUE(p->fnBlt && p->fnMix && p->fnPut && p->fnPutA);
  }
  // The alpha-coverage puts of the first four rows and pass-through's borrowed routines.
  EXPECT_EQ(getLayerParam(LM_MUL)->fnPutA, MixMultiplyAlphaCoverage);
  EXPECT_EQ(getLayerParam(LM_ADD)->fnPutA, MixAddAlphaCoverage);
  EXPECT_EQ(getLayerParam(LM_SUB)->fnPutA, MixSubtractAlphaCoverage);
  EXPECT_EQ(getLayerParam(LM_STD)->fnPutA, PutColorAlphaCoverage);
  // Pass-through shares the standard mode's blit and put routines and differs in its mix routine
  // alone.
  const SLayerParam& pt = *getLayerParam(LM_PASSTHROUGH);
  const SLayerParam& st = *getLayerParam(LM_STD);
  EXPECT_EQ(pt.fnBlt, st.fnBlt);
  EXPECT_EQ(pt.fnPut, st.fnPut);
  EXPECT_EQ(pt.fnPutA, st.fnPutA);
  EXPECT_EQ(pt.fnMix, mixPASSTHROUGH);
  EXPECT_EQ(getLayerParam(LM_SCR)->fnMix, mixSCR);
  // Modes are read modulo 128; beyond the table there is no row.
  EXPECT_EQ(getLayerParam(128 + LM_SCR), getLayerParam(LM_SCR));
  // 23 is the first index past the 23 rows and gives null, so a caller with an unchecked mode has
  // to test the result. 128 more than a valid mode wraps round to the same row.
  EXPECT_EQ(getLayerParam(23), nullptr);
}

TEST(LayerTable, DocumentTableSwitchesAtTheBindVersionBoundaries) {
  struct Case {
    uint32_t version;
    bool oldPassThrough, oldSaturation;
  };
  // Each boundary is tested on both sides. Up to and including 0x70000 pass-through is old, and up
  // to and including 0xA0000 saturation is old, so 0x70001 to 0xA0000 mixes a new pass-through
  // with an old saturation.
  const Case cases[] = {{0x30003, true, true},  {0x70000, true, true},   {0x70001, false, true},
                        {0xA0000, false, true}, {0xA0001, false, false}, {0xC0000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TLayerParamTable t;
    buildLayerParamTable(t, c.version);
    EXPECT_EQ(t[LM_PASSTHROUGH].fnMix, c.oldPassThrough ? mixPASSTHROUGH_Old : mixPASSTHROUGH);
    EXPECT_EQ(t[LM_SATURATION].fnBlt, c.oldSaturation ? bltSATURATION_Old : bltSATURATION);
    EXPECT_EQ(t[LM_SATURATION].fnMix, c.oldSaturation ? mixSATURATION_Old : mixSATURATION);
    // Hue has no older form and must stay the same in every version tried, which shows that the
    // substitutions touch only their own rows.
    EXPECT_EQ(t[LM_HUE].fnMix, mixHUE);
  }
}

TEST(LayerTable, ListReappliesTheTableToEveryLayer) {
  CLayerMngr m(24, 32);
  m.setPaperSize(8, 8);
  m.SetLayerParamTable(0xC0000);
  const int32_t a = m.addLayer(8, 8, LM_PASSTHROUGH, false, 255, true);
  const int32_t e = m.InsertLayerSet(m.getLayerCount(), LM_SATURATION, "s", 255, true);
  ASSERT_GE(a, 0);
  ASSERT_GE(e, 0);
  EXPECT_EQ(m.getLayer(a)->GetMixFuncPtr(), mixPASSTHROUGH);
  // Changing the version has to reach layers that already exist, not only those added later, or
  // one document would be drawn by two sets of rules.
  m.SetLayerParamTable(0x70000);
  EXPECT_EQ(m.BindVersion(), 0x70000u);
  EXPECT_EQ(m.getLayer(a)->GetMixFuncPtr(), mixPASSTHROUGH_Old);
  EXPECT_EQ(m.getLayer(e)->GetBltFuncPtr(), bltSATURATION_Old);
  EXPECT_EQ(m.getLayer(e - 1)->GetBltFuncPtr(), bltSATURATION_Old);  // the begin entry follows its end entry
}

TEST(LayerTable, LegacyPairsInForceByVersionLowHalf) {
  // Below 2 subtract on subtract is in force, while the pairs of multiply and standard are not
  // yet.
  for (uint32_t low : {0u, 1u}) {
    EXPECT_NE(findLegacyMixPair(LM_SUB, LM_SUB, low), nullptr);
    EXPECT_EQ(findLegacyMixPair(LM_MUL, LM_STD, low), nullptr);
    EXPECT_EQ(findLegacyMixPair(LM_STD, LM_MUL, low), nullptr);
  }
  for (uint32_t low : {2u, 3u, 0x1FFFFu}) {
    ASSERT_NE(findLegacyMixPair(LM_MUL, LM_STD, low), nullptr);
    // The order of the two modes matters: multiply with standard gives the plain put routine,
    // standard with multiply the multiplying one.
    EXPECT_EQ(findLegacyMixPair(LM_MUL, LM_STD, low)->fn, PutColorOnTransparentAlpha);
    EXPECT_EQ(findLegacyMixPair(LM_STD, LM_MUL, low)->fn, MixMultiplyOver);
  }
  // Add on add starts one step later than the multiply pairs, at 3 instead of 2, and screen on
  // screen has no pair even there.
  EXPECT_EQ(findLegacyMixPair(LM_ADD, LM_ADD, 2), nullptr);
  EXPECT_NE(findLegacyMixPair(LM_ADD, LM_ADD, 3), nullptr);
  EXPECT_EQ(findLegacyMixPair(LM_SCR, LM_SCR, 3), nullptr);
  EXPECT_EQ(getMixWithRoutine(LM_MUL), MixMultiplyOver);
  // Subtract shares the adding routine here instead of having one of its own.
  EXPECT_EQ(getMixWithRoutine(LM_SUB), MixAddOver);
  EXPECT_EQ(getMixWithRoutine(LM_PASSTHROUGH), PutColorOnTransparentAlpha);
}

}  // namespace

}  // namespace zvt_document_layer_table_test
