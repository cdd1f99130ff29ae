// The dialogs' logic without windows: the zoom track bar's middle, the delayed preview of
// a dragged slider, Cancel after previews, the preview frame beside a document preview,
// and the histogram's automatic levels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/commands/PaperFilterDialog.h"
#include "../../filters/filterDoc.h"
#include "filters/Histogram.h"
#include "filters/PreviewZoom.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zvt_dialogs_filters_FilterDialog_test {

using namespace zv;

namespace {

const TMTC& picture() {
  static TMTC img(48, 36);
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 48; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(x * 5), uint8_t(y * 7), uint8_t(x ^ y), 255};
  return img;
}

int gCalls = 0;
bool countingPosterize(sFlt4Params* p, const void* obj, int32_t len) {
  ++gCalls;
  return posterizeKernel(p, obj, len);
}

struct Doc : zvtest::FilterDoc {
  Doc() {
    resetLastFilterValues();
    EXPECT_TRUE(make(picture()));
  }
};

}  // namespace

TEST(PreviewZoom, TheTrackMiddleIsAlwaysOneHundredPercent) {
  for (double min : {0.0625, 0.25, 0.5, 0.999}) {
    SCOPED_TRACE(min);
    EXPECT_EQ(trackToZoom(0.5, min, 16.0), 1.0);
    EXPECT_DOUBLE_EQ(trackToZoom(0, min, 16.0), min);
    EXPECT_DOUBLE_EQ(trackToZoom(1, min, 16.0), 16.0);
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0})
      EXPECT_NEAR(zoomToTrack(trackToZoom(t, min, 16), min, 16), t, 1e-12);
  }
  // Every minimum a layer can give: the fit of a 190 to 206 pixel box over its size.
  for (int32_t src = 207; src < 9000; src += 3)
    for (int32_t box : {190, 194, 206}) {
      const double m = previewMinZoom(box, box, src, src + 5) / 100.0;
      ASSERT_EQ(trackToZoom(0.5, m, 16.0), 1.0) << src << " " << box;
      ASSERT_EQ(zoomToTrack(1.0, m, 16.0), 0.5) << src << " " << box;
    }
  EXPECT_DOUBLE_EQ(trackToZoom(0.5, 1.0, 16.0), 8.5);  // minimum 100 %: linear
  EXPECT_DOUBLE_EQ(trackToZoom(-3, 0.25, 16.0), 0.25);
  EXPECT_EQ(previewMinZoom(206, 206, 100, 80), 100.0);
  EXPECT_DOUBLE_EQ(previewMinZoom(206, 206, 4120, 1030), 5.0);
}

TEST(PreviewZoom, TheCropStopsAtTheBorders) {
  SPreviewGeometry g;
  g.boxW = g.boxH = 100;
  g.srcW = 400, g.srcH = 300;
  g.setZoom(100);
  EXPECT_EQ(g.cropW, 100);
  g.setSrcLeft(-20);
  EXPECT_EQ(g.srcLeft, 0);
  g.setSrcLeft(1000);
  EXPECT_EQ(g.srcLeft, 300);
  g.setZoom(200);  // half the crop, kept centred
  EXPECT_EQ(g.cropW, 50);
  EXPECT_EQ(g.srcLeft, 325);
  g.centreOn(0, 0, 20, 20);
  EXPECT_EQ(g.srcLeft, 0);
  // A layer smaller than the box is shown whole in its middle.
  SPreviewGeometry s;
  s.boxW = s.boxH = 100;
  s.srcW = 40, s.srcH = 20;
  s.setZoom(100);
  EXPECT_EQ(s.dstW, 40);
  EXPECT_EQ(s.dstLeft(), 30);
  EXPECT_EQ(s.dstTop(), 40);
}

TEST(FilterDialogModel, ADraggedSliderPreviewsOnceItRests) {
  Doc d;
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, countingPosterize, true);
  TFilterDialogModel m(*findFilter("posterize"));
  ASSERT_TRUE(m.Attach(&core, true));
  gCalls = 0;
  // One second of dragging: a change every 10 ms, the timer ticking every 100 ms.
  uint32_t now = 1000;
  for (int i = 0; i < 100; ++i, now += 10) {
    m.CurParam().bytes[0] = uint8_t(2 + i % 50);
    EXPECT_FALSE(m.ValueChange(TFilterDialogModel::syncDelayed, now));
    if (now % 100 == 0) {
      EXPECT_FALSE(m.TimerTick(now));
    }
  }
  EXPECT_EQ(gCalls, 0);
  const uint32_t rest = now - 10;
  EXPECT_FALSE(m.TimerTick(rest + 99));
  EXPECT_TRUE(m.TimerTick(rest + 100));
  EXPECT_EQ(gCalls, 1);
  EXPECT_FALSE(m.TimerTick(rest + 200));
  EXPECT_EQ(gCalls, 1);
  // A discrete control previews at once, and only when something changed.
  m.CurParam().bytes[0] = 7;
  EXPECT_TRUE(m.ValueChange(TFilterDialogModel::syncNow, rest + 300));
  EXPECT_FALSE(m.ValueChange(TFilterDialogModel::syncNow, rest + 400));
  EXPECT_EQ(gCalls, 2);
}

TEST(FilterDialogModel, CancelAfterPreviewsLeavesTheLayerAsItWas) {
  Doc d;
  const std::vector<uint32_t> before = d.pixels();
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, gaussBlurKernel, true);
  TFilterDialogModel m(*findFilter("gaussian-blur"));
  ASSERT_TRUE(m.Attach(&core, false));
  EXPECT_FALSE(m.Show());  // the preview box is off: nothing on the document
  m.SetPreviewChecked(true);
  for (float r : {1.5f, 4.0f}) {
    std::memcpy(m.CurParam().bytes, &r, 4);
    m.ValueChange(TFilterDialogModel::syncNow, 0);
  }
  EXPECT_EQ(m.previewCount(), 3);
  EXPECT_NE(d.pixels(), before);
  core.Revert(false);  // what the command does whatever the dialog's end
  EXPECT_EQ(d.pixels(), before);
  // Unchecking the box restores at once.
  m.SetPreviewChecked(true);
  EXPECT_NE(d.pixels(), before);
  m.SetPreviewChecked(false);
  EXPECT_EQ(d.pixels(), before);
}

TEST(FilterDialogModel, OpeningValuesAreNeutralButKeepTheFlags) {
  resetLastFilterValues();
  const SFilterInfo& hsl = *findFilter("hsl");
  SFltRecord last = lastFilterValues(hsl);
  std::string why;
  ASSERT_TRUE(setFilterKey(hsl, last, "hue", "90", why));
  ASSERT_TRUE(setFilterKey(hsl, last, "linear", "1", why));
  ASSERT_TRUE(setFilterKey(hsl, last, "colourise", "1", why));
  storeLastFilterValues(hsl, last);
  const SFltRecord open = TFilterDialogModel::openingValues(hsl);
  EXPECT_EQ(filterKeyValue(open, hsl.keys[0]), 0);  // hue
  EXPECT_EQ(filterKeyValue(open, hsl.keys[3]), 0);  // colourise
  EXPECT_EQ(filterKeyValue(open, hsl.keys[4]), 1);  // linear
  resetLastFilterValues();
}

// The blur, stylize and generator dialogs open with what was last confirmed, except the
// radial blur's centre (the area's middle) and the custom sharpen (its form's 0.3).
TEST(FilterDialogModel, BlurAndStylizeDialogsOpenWithTheirLastValues) {
  const struct {
    const char *filter, *key, *stored;
    double opens;
  } cases[] = {
      {"emboss", "angle", "45", 45},         {"gaussian-blur", "radius", "2.5", 2.5},
      {"tiles", "size", "64", 64},           {"tiles", "three", "1", 1},
      {"halftone", "green", "-30", -30},     {"radial-blur", "amount", "40", 40},
      {"radial-blur", "x", "40", 0},         {"sharpen-custom", "amount", "0.8", 0.3},
      {"brightness-contrast", "contrast", "20", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.key);
    resetLastFilterValues();
    const SFilterInfo& f = *findFilter(c.filter);
    SFltRecord last = lastFilterValues(f);
    std::string why;
    ASSERT_TRUE(setFilterKey(f, last, c.key, c.stored, why)) << why;
    storeLastFilterValues(f, last);
    const SFltRecord open = TFilterDialogModel::openingValues(f);
    for (const SFltKey& k : f.keys) {
      if (std::strcmp(k.name, c.key) != 0) continue;
      EXPECT_NEAR(filterKeyValue(open, k), c.opens, 1e-6);
    }
  }
  resetLastFilterValues();
}

TEST(PreviewFrame, TheCropShowsTheFilterAndLeavesADocumentPreviewWhole) {
  Doc d;
  const std::vector<uint32_t> before = d.pixels();
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, negativeKernel, true);
  ASSERT_TRUE(core.Updates(nullptr, 0));  // the document preview is on
  const std::vector<uint32_t> previewed = d.pixels();
  TPreviewFilterModel frame(20, 16);
  ASSERT_TRUE(frame.Attach(&core));
  ASSERT_TRUE(frame.Render(nullptr, 0, false));
  EXPECT_EQ(d.pixels(), previewed);  // no hole in the document preview
  const SPreviewGeometry& g = frame.geometry();
  ASSERT_EQ(frame.Crop()->width(), 20);
  for (int32_t y = 0; y < g.cropH; ++y)
    for (int32_t x = 0; x < g.cropW; ++x) {
      const size_t i = size_t(g.srcTop + y) * 48 + size_t(g.srcLeft + x);
      ASSERT_EQ(frame.Crop()->pixel(x, y)->u32(), previewed[i]) << x << "," << y;
    }
  // Panning shows the unfiltered flow.
  ASSERT_TRUE(frame.Render(nullptr, 0, true));
  EXPECT_EQ(frame.Crop()->pixel(0, 0)->u32(), before[size_t(g.srcTop) * 48 + size_t(g.srcLeft)]);
}

// A large layer painted only near a corner: the frame opens on the paint, not on the
// empty middle.
TEST(PreviewFrame, OpensOnThePaintedPartOfTheArea) {
  TMTC img(200, 150);
  img.fillAll(0);
  for (int32_t y = 120; y < 140; ++y)
    for (int32_t x = 170; x < 190; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFF3060C0u);
  zvtest::FilterDoc d;
  ASSERT_TRUE(d.make(img));
  auto shows = [](const SPreviewGeometry& g, int32_t x, int32_t y) {
    return x >= g.srcLeft && x < g.srcLeft + g.cropW && y >= g.srcTop && y < g.srcTop + g.cropH;
  };
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, negativeKernel, true);
  TPreviewFilterModel frame(20, 16);
  ASSERT_TRUE(frame.Attach(&core));
  EXPECT_TRUE(shows(frame.geometry(), 180, 130)) << frame.geometry().srcLeft << "," << frame.geometry().srcTop;
}

TEST(LevelsAuto, TheRedRangeBecomesTheInputRange) {
  TMTC img(151, 2);
  for (int32_t x = 0; x < 151; ++x)
    for (int32_t y = 0; y < 2; ++y) *img.pixel(x, y) = sBGRA{uint8_t(0), uint8_t(128), uint8_t(50 + x), 255};
  sFltObj6 r;
  levelsNeutral(r, true);
  levelsAutoAdjust(countHistogram(img, {0, 0}, {0, 0, 151, 2}, nullptr, nullptr), r);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
  EXPECT_EQ(b[1], 50);   // red input black
  EXPECT_EQ(b[9], 200);  // red input white
  EXPECT_EQ(b[0], 0);    // the master channel stays 0..255
  EXPECT_EQ(b[8], 255);
  EXPECT_EQ(b[2], 127);  // green is 128 only: (128 + 128 - 1) / 2
  EXPECT_EQ(b[10], 129);
  EXPECT_EQ(b[20], 1);
  // Nothing opaque: empty tables, black 127 and white 255 for each colour.
  img.fillAll(0x00FF0000u);
  const SHistogram h = countHistogram(img, {0, 0}, {0, 0, 151, 2}, nullptr, nullptr);
  EXPECT_EQ(h.minColor[htRed], 255);
  EXPECT_EQ(h.maxColor[htRed], 0);
  levelsAutoAdjust(h, r);
  EXPECT_EQ(b[1], 127);
  EXPECT_EQ(b[9], 255);
}

}  // namespace zvt_dialogs_filters_FilterDialog_test
