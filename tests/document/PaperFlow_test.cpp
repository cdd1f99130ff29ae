// The flow image: loading a layer into it, its levels and their rebuilds, the alpha
// plane in mask editing, and the paper routines that move pixels between flow and layer.
#include <gtest/gtest.h>

#include "ZvTest.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "filters/FilterUtil4.h"
#include "pixels/PixelMemory.h"

namespace zvt_document_PaperFlow_test {

using namespace zv;

namespace {

class StrokeHost : public CHeadlessPaperHost {
 public:
  TStroke stroke;
  TStroke* mainStroke() const override { return const_cast<TStroke*>(&stroke); }
};

// A paper of w x h with one standard-mode layer of the same size, active.
struct FlowFixture {
  StrokeHost host;
  TPaper paper{&host, 64, 64};
  CLayerMngr& layers = *paper.getLayerMngr();
  TFlowImage& flow = *paper.FlowImage();

  FlowFixture(int32_t w, int32_t h, int32_t layerCount = 1) {
    paper.changePaperSize(nullptr, w, h);
    for (int32_t i = 0; i < layerCount; ++i)
      EXPECT_EQ(layers.insertLayer(i, w, h, LM_STD, false, 255, true), i);
    layers.setCurIndex(0);
  }
  CLayerData& layer(int32_t i = 0) { return *layers.getLayer(i); }
};

// Seeded pixels over a box of the layer's level 0, then its reduced levels.
void paintLayer(CLayerData& ld, const sBox& box, uint32_t seed) {
  zvtest::TestRng rng(seed);
  CBlockVMTC& img = *ld.GetImage(0);
  for (int32_t y = box.y; y < box.y + box.h; ++y)
    for (int32_t x = box.x; x < box.x + box.w; ++x) img.setPixel(x, y, uint32_t(rng.next()));
  ld.updateMipmapCaches(false);
}

}  // namespace

TEST(FlowImage, MipmapOriginRoundsAwayFromZero) {
  TPaper paper(nullptr, 64, 64);
  TFlowImage& f = *paper.FlowImage();
  struct Case {
    TPoint view;
    int32_t level;
    TPoint origin;
  } cases[] = {
      {{-3, 5}, 2, {-1, 2}}, {{3, 5}, 2, {1, 2}},   {{-4, 4}, 2, {-1, 1}},
      {{-1, 1}, 4, {-1, 1}}, {{7, -9}, 0, {7, -9}}, {{100, -100}, 9, {7, -7}},  // levels above 4 count as 4
  };
  for (const Case& c : cases) {
    f.viewPos = c.view;
    EXPECT_EQ(f.GetMipmapOriginX(c.level), c.origin.x) << c.view.x << " level " << c.level;
    EXPECT_EQ(f.GetMipmapOriginY(c.level), c.origin.y) << c.view.y << " level " << c.level;
  }
}

TEST(FlowImage, LoadGivesHalvedLevelsAndLayerPixels) {
  FlowFixture fx(96, 64);
  paintLayer(fx.layer(), {5, 3, 40, 50}, 7);
  fx.layer().ViewPos = {-3, 5};
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, false));
  EXPECT_EQ(fx.flow.ImageType(), fitActiveLayer);
  EXPECT_EQ(fx.flow.LayerIndex(), 0);
  EXPECT_EQ(fx.flow.viewPos.x, -3);
  EXPECT_EQ(fx.flow.viewPos.y, 5);
  EXPECT_EQ(fx.host.stroke.DrawLayer(), 0);
  const sSize want[] = {{96, 64}, {48, 32}, {24, 16}, {12, 8}, {6, 4}};
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    EXPECT_EQ(fx.flow.getImage(k)->size().x, want[k].x) << k;
    EXPECT_EQ(fx.flow.getImage(k)->size().y, want[k].y) << k;
    EXPECT_EQ(fx.flow.getMask(k)->size().x, want[k].x) << k;
    EXPECT_EQ(fx.flow.getMask(k)->size().y, want[k].y) << k;
    CBlockVMTC& lv = *fx.layer().GetImage(k);
    int32_t bad = 0;
    for (int32_t y = 0; y < want[k].y; ++y)
      for (int32_t x = 0; x < want[k].x; ++x) bad += fx.flow.getImage(k)->getColor(x, y) != lv.getColor(x, y);
    EXPECT_EQ(bad, 0) << "level " << k;
  }
}

TEST(FlowImage, ReloadOfHeldLayerCopiesOnlyWhenForcedOrChanged) {
  FlowFixture fx(64, 64, 2);
  paintLayer(fx.layer(0), {0, 0, 64, 64}, 1);
  paintLayer(fx.layer(1), {0, 0, 64, 64}, 2);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, false));
  const uint32_t original = fx.flow.Image()->getColor(10, 10);
  fx.flow.Image()->pixel(10, 10)->A ^= 0x55;  // a stroke in progress
  fx.layer(0).ViewPos = {4, -8};
  fx.host.stroke.SetDrawLayer(-1);

  EXPECT_FALSE(fx.paper.SetFlow(&fx.flow, 0, false));
  EXPECT_NE(fx.flow.Image()->getColor(10, 10), original) << "nothing may be copied";
  EXPECT_EQ(fx.flow.viewPos.x, 4);
  EXPECT_EQ(fx.flow.viewPos.y, -8);
  EXPECT_EQ(fx.host.stroke.DrawLayer(), 0);

  EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  EXPECT_EQ(fx.flow.Image()->getColor(10, 10), original);

  EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 1, false));  // another layer always loads
  EXPECT_EQ(fx.flow.Image()->getColor(10, 10), fx.layer(1).GetImage(0)->getColor(10, 10));
  EXPECT_EQ(fx.host.stroke.DrawLayer(), 1);
  EXPECT_FALSE(fx.paper.SetFlow(&fx.flow, 5, true));  // no such layer
}

// A new paper's layer loaded into the flow, then loaded again after the flow was written
// somewhere (as a stroke would): every level must read the layer inside its image and the
// layer's outside colour past it, whether the rows were left as they were or made anew.
// Papers whose image ends inside its last blocks give the flow a strip past the layer;
// rows of a page or less and of more, mapped and from the heap.
TEST(FlowImage, LoadAgainReadsTheLayerWhereverTheFlowWasWritten) {
  struct Restore {
    uint64_t threshold = pixmem::mapThreshold();
    ~Restore() { pixmem::setMapThreshold(threshold); }
  } restore;
  struct Spot {
    const char* what;
    double fx, fy;  // where in the level, as a share of its size (1 = the last pixel)
  } spots[] = {{"nothing", -1, -1},   {"inside", 0.3, 0.4},      {"the strip", 1, 0.5},
               {"the last row", 0.5, 1}, {"the first pixel", 0, 0}, {"the corner", 1, 1}};
  const sSize sizes[] = {{200, 150}, {1100, 40}, {256, 64}};
  for (const uint64_t threshold : {uint64_t(4096), uint64_t(1) << 40})
    for (const sSize size : sizes)
      for (const bool painted : {false, true})
        for (const Spot& spot : spots) {
          pixmem::setMapThreshold(threshold);
          StrokeHost host;
          TPaper paper(&host, 64, 64);
          ASSERT_EQ(paper.eventEditCreate("a", paper.FlowImage(), size.x, size.y, size.x, size.y, 72, false, false),
                    ST_OK);
          TFlowImage& flow = *paper.FlowImage();
          CLayerData& ld = *paper.getLayerMngr()->getLayer(paper.ActiveLayer());
          if (painted) paintLayer(ld, {size.x / 3, size.y / 4, size.x / 2, size.y / 3}, 11);
          ASSERT_TRUE(paper.SetFlow(&flow, paper.ActiveLayer(), true));
          if (spot.fx >= 0)
            for (int32_t k = 0; k < kMergedLevels; ++k) {
              TMTC& lv = *flow.getImage(k);
              lv.pixel(int32_t(spot.fx * (lv.width() - 1)), int32_t(spot.fy * (lv.height() - 1)))->A ^= 0x5A;
            }
          ASSERT_TRUE(paper.SetFlow(&flow, paper.ActiveLayer(), true));
          for (int32_t k = 0; k < kMergedLevels; ++k) {
            const TMTC& lv = *flow.getImage(k);
            CBlockVMTC& src = *ld.GetImage(k);
            int32_t bad = 0;
            for (int32_t y = 0; y < lv.height(); ++y)
              for (int32_t x = 0; x < lv.width(); ++x) {
                const uint32_t want = x < src.Width() && y < src.Height() ? src.getColor(x, y) : src.InitColor();
                bad += lv.getColor(x, y) != want;
              }
            EXPECT_EQ(bad, 0) << size.x << " x " << size.y << (painted ? " painted" : "") << ", written at "
                              << spot.what << ", level " << k << (threshold == 4096 ? ", mapped" : "");
          }
        }
}

// A picture put into a new paper's layer (every block held as pixels, or all but a last
// column), the layer then loaded into a flow that a stroke had written: every level reads
// the layer inside its image and its outside colour past it, on rows made anew for the
// copy or written over in place. Papers with a strip past the layer and without, rows of
// a page or less and of more, mapped and from the heap.
TEST(FlowImage, APictureLoadedOverAWrittenFlowReadsAsTheLayer) {
  struct Restore {
    uint64_t threshold = pixmem::mapThreshold();
    ~Restore() { pixmem::setMapThreshold(threshold); }
  } restore;
  const sSize sizes[] = {{200, 150}, {1100, 40}, {256, 64}};
  for (const uint64_t threshold : {uint64_t(4096), uint64_t(1) << 40})
    for (const sSize size : sizes)
      for (const bool whole : {true, false}) {
        pixmem::setMapThreshold(threshold);
        StrokeHost host;
        TPaper paper(&host, 64, 64);
        ASSERT_EQ(paper.eventEditCreate("a", paper.FlowImage(), size.x, size.y, size.x, size.y, 72, false, false),
                  ST_OK);
        TFlowImage& flow = *paper.FlowImage();
        const int32_t idx = paper.ActiveLayer();
        CLayerData& ld = *paper.getLayerMngr()->getLayer(idx);
        ASSERT_TRUE(paper.SetFlow(&flow, idx, true));
        for (int32_t k = 0; k < kMergedLevels; ++k) {
          TMTC& lv = *flow.getImage(k);
          for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, {0.4, 0.5}, {1.0, 1.0}, {1.0, 0.2}})
            lv.pixel(int32_t(fx * (lv.width() - 1)), int32_t(fy * (lv.height() - 1)))->A ^= 0x5A;
        }
        // Translucent and opaque noise, as a decoded picture.
        TMTC pic(whole ? size.x : size.x - 40, size.y);
        uint32_t seed = 7;
        for (int32_t y = 0; y < pic.height(); ++y)
          for (int32_t x = 0; x < pic.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            *pic.pixel(x, y) = sBGRA::fromU32(seed | (y % 3 ? 0xFF000000u : 0u));
          }
        ASSERT_TRUE(paper.bltToLayer(idx, pic, 0, 0, 255));
        if (whole) ASSERT_EQ(ld.GetImage(0)->getCommitBlockCount(), ld.GetImage(0)->getBlockCount());
        paper.EventLayerActive(&flow, idx, emLayerImage);
        for (int32_t k = 0; k < kMergedLevels; ++k) {
          const TMTC& lv = *flow.getImage(k);
          CBlockVMTC& src = *ld.GetImage(k);
          int32_t bad = 0;
          for (int32_t y = 0; y < lv.height(); ++y)
            for (int32_t x = 0; x < lv.width(); ++x) {
              const uint32_t want = x < src.Width() && y < src.Height() ? src.getColor(x, y) : src.InitColor();
              bad += lv.getColor(x, y) != want;
            }
          EXPECT_EQ(bad, 0) << size.x << " x " << size.y << (whole ? " whole" : " all but a column") << ", level "
                            << k << (threshold == 4096 ? ", mapped" : "");
        }
      }
}

TEST(FlowImage, LoadsAgainWhenAnotherLayerHasComeToItsIndexOrItWasCleared) {
  FlowFixture fx(64, 64, 2);
  paintLayer(fx.layer(0), {0, 0, 64, 64}, 1);
  paintLayer(fx.layer(1), {0, 0, 64, 64}, 2);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 1, false));
  // A layer inserted under the held one moves it up: index 1 now names the layer below.
  CLayerData* moved = fx.layers.popAt(0).release();
  fx.layers.insertAt(1, moved);
  fx.layers.renumberIndex();
  EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 1, false));
  EXPECT_EQ(fx.flow.Image()->getColor(10, 10), moved->GetImage(0)->getColor(10, 10));
  // Cleared for a new layer, the flow holds no layer's pixels until one is loaded.
  fx.flow.ClearFlowImage(0);
  EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 1, false));
  EXPECT_EQ(fx.flow.Image()->getColor(10, 10), moved->GetImage(0)->getColor(10, 10));
}

TEST(FlowImage, MaskEditingLoadsMaskWithDefaultWhereUncommitted) {
  FlowFixture fx(128, 128);
  CLayerData& ld = fx.layer();
  ASSERT_TRUE(ld.CreateLayerMask(lmReveal));
  ASSERT_EQ(ld.readDefaultMaskValue(), 255);
  CBlockVCH& m = *ld.GetFullLayerMask();
  for (int32_t y = 70; y < 80; ++y)
    for (int32_t x = 66; x < 90; ++x) m.setPixel(x, y, uint32_t(x + y));
  ld.UpdateMaskMipmapCaches();
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  EXPECT_EQ(fx.flow.Alpha()->getColor(5, 5), 0u) << "image editing clears the alpha";

  fx.paper.writeEditMode(emLayerMask);
  const TChannel& a = *fx.flow.Alpha();
  EXPECT_EQ(a.getColor(5, 5), 255u);      // an uncommitted block
  EXPECT_EQ(a.getColor(127, 127), 255u);  // another one
  EXPECT_EQ(a.getColor(70, 75), 145u);
  EXPECT_EQ(a.getColor(65, 75), 255u);  // committed block, untouched pixel
  for (int32_t k = 1; k < kMergedLevels; ++k) {
    CBlockVCH& mk = *ld.GetLayerMask(k);
    int32_t bad = 0;
    for (int32_t y = 0; y < mk.Height(); ++y)
      for (int32_t x = 0; x < mk.Width(); ++x) bad += fx.flow.getMask(k)->getColor(x, y) != mk.getColor(x, y);
    EXPECT_EQ(bad, 0) << "alpha level " << k;
  }
  fx.paper.writeEditMode(emLayerImage);
  EXPECT_EQ(fx.flow.Alpha()->getColor(5, 5), 0u);
}

TEST(FlowImage, AlphaFlowNeedsALayerMask) {
  FlowFixture fx(64, 64);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  fx.flow.Alpha()->PixelFill(9);
  EXPECT_FALSE(fx.flow.SetAlphaFlow(0, nullptr));
  EXPECT_FALSE(fx.flow.SetAlphaFlow(3, nullptr));
  EXPECT_EQ(fx.flow.Alpha()->getColor(1, 1), 9u);
}

// The weighted 2 x 2 reduction worked out by hand from its formula: alpha (A + 3) div 4,
// colour sum(c * a) div A, colour bytes kept when A = 0.
TEST(FlowImage, MipmapRebuildMatchesHandComputedQuads) {
  FlowFixture fx(64, 64);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  TMTC& l0 = *fx.flow.Image();
  TMTC& l1 = *fx.flow.getImage(1);
  struct Quad {
    uint32_t p[4];  // (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1)
    uint32_t before, after;
  } quads[] = {
      {{0xFF102030, 0x00000000, 0x00000000, 0x00000000}, 0x11111111, 0x40102030},
      // A = 10 + 20 + 30 + 41 = 101, alpha (101 + 3) div 4 = 26; blue (1*10 + 2*20 + 3*30 +
      // 4*41) div 101 = 304 div 101 = 3; green 113*41 div 101 = 45; red 255*41 div 101 = 103.
      {{0x0A000001, 0x14000002, 0x1E000003, 0x29FF7104}, 0x22222222, 0x1A672D03},
      {{0x00ABCDEF, 0x00123456, 0x00FFFFFF, 0x00000000}, 0x55667788, 0x00667788},
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0, 0xFFFFFFFF},
  };
  const int32_t n = int32_t(std::size(quads));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = 2 * (3 + i), y = 2 * 5;
    *l0.pixel(x, y) = sBGRA::fromU32(quads[i].p[0]);
    *l0.pixel(x + 1, y) = sBGRA::fromU32(quads[i].p[1]);
    *l0.pixel(x, y + 1) = sBGRA::fromU32(quads[i].p[2]);
    *l0.pixel(x + 1, y + 1) = sBGRA::fromU32(quads[i].p[3]);
    *l1.pixel(x / 2, y / 2) = sBGRA::fromU32(quads[i].before);
  }
  fx.flow.updateMipmap(6, 10, 8, 2);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(l1.getColor(3 + i, 5), quads[i].after) << "quad " << i;
}

// A whole refresh on several threads (the layer's rows copied and each level reduced in
// bands) leaves every byte of every level as one thread does: a picture that ends inside
// a block, with translucent and clear pixels and blocks never written.
TEST(PaperFlowRoutines, RefreshOnThreadsMatchesOneThread) {
  constexpr int32_t kW = 1301, kH = 899;
  const auto levels = [&](int32_t threads) {
    FlowFixture fx(kW, kH);
    EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
    zvtest::TestRng rng(81);
    CBlockVMTC& img = *fx.layer().GetImage(0);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        if ((x / 64 + y / 64) % 5 == 0) continue;  // blocks left unwritten
        uint32_t c = uint32_t(rng.next());
        if (c % 7 == 0) c &= 0x00FFFFFFu;
        img.setPixel(x, y, c);
      }
    fx.layer().updateMipmapCaches(false);
    setFilterCPUCount(threads);
    fx.paper.RefreshFlow(&fx.flow, 0, false, false);
    setFilterCPUCount(0);
    std::vector<std::vector<uint32_t>> out;
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      const TMTC& l = *fx.flow.getImage(k);
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < l.height(); ++y)
        for (int32_t x = 0; x < l.width(); ++x) v.push_back(l.getColor(x, y));
      out.push_back(std::move(v));
    }
    return out;
  };
  const auto one = levels(1), four = levels(4);
  ASSERT_GE(one[0].size(), size_t(kW) * kH);
  for (int32_t k = 0; k < kMergedLevels; ++k) EXPECT_TRUE(one[size_t(k)] == four[size_t(k)]) << "level " << k;
}

// The layer's reduced levels and the whole flow refresh taken a band of rows at a time
// leave every byte the two leave one after the other (the levels over the rectangle, the
// layer copied into the flow, the flow's levels rebuilt): a picture that ends inside a
// block, with opaque, translucent and clear pixels, blocks never written and blocks of one
// colour, over levels and a flow holding earlier bytes (the rows past the picture too)
// inside the rectangle, the layer outside it.
TEST(PaperFlowRoutines, LayerAndFlowInBandsMatchTheStepsOneAfterTheOther) {
  constexpr int32_t kW = 1301, kH = 899;
  struct Case {
    sRect rect;
    int32_t threads;
    bool painted;
  } cases[] = {
      {{0, 0, kW, kH}, 1, true},      {{0, 0, kW, kH}, 4, true},  {{100, 37, 900, 700}, 1, true},
      {{5, 250, 1290, 890}, 3, true}, {{0, 0, kW, kH}, 1, false},
  };
  using Bytes = std::vector<std::vector<uint32_t>>;
  const auto run = [&](const Case& c, bool banded, std::vector<int32_t>& commits) {
    FlowFixture fx(kW, kH);
    EXPECT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
    CLayerData& ld = fx.layer();
    zvtest::TestRng rng(82);
    if (c.painted) {
      CBlockVMTC& img = *ld.GetImage(0);
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const int32_t zone = (x / 96 + 2 * (y / 80)) % 6;
          if (zone == 0) continue;  // blocks never written
          uint32_t v = uint32_t(rng.next());
          if (zone == 1) v = 0xFF3366CCu;   // one colour, opaque
          if (zone == 2) v |= 0xFF000000u;  // opaque noise
          if (zone == 3 && v % 3 == 0) v &= 0x00FFFFFFu;
          img.setPixel(x, y, v);
        }
    }
    ld.updateMipmapCaches(false);
    // Earlier bytes in the levels and the flow, which the rebuilds must treat alike.
    for (int32_t k = 1; k < kLayerLevels; ++k) {
      CBlockVMTC& lk = *ld.GetImage(k);
      for (int32_t y = 0; y < lk.Height(); y += 7)
        for (int32_t x = 0; x < lk.Width(); x += 5) lk.setPixel(x, y, uint32_t(rng.next()));
    }
    // Level 0 holds the layer outside the rectangle, as after any command: only the
    // rectangle was written since the flow was loaded.
    EXPECT_TRUE(fx.paper.loadLayerInBands(*fx.flow.Image(), 0));
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      TMTC& l = *fx.flow.getImage(k);
      for (int32_t y = 0; y < l.height(); ++y)
        for (int32_t x = 0; x < l.width(); ++x) {
          const uint32_t v = uint32_t(rng.next());
          const bool held = k == 0 && x < kW && y < kH &&
                            (x < c.rect.x0 || x >= c.rect.x1 || y < c.rect.y0 || y >= c.rect.y1);
          if (!held) *l.pixel(x, y) = sBGRA::fromU32(v);
        }
    }
    setFilterCPUCount(c.threads);
    if (banded) {
      fx.paper.refreshLayerAndFlow(&fx.flow, 0, c.rect);
    } else {
      ld.updateMipmapCaches(c.rect, true);
      fx.paper.loadLayerInBands(*fx.flow.Image(), 0);
      fx.flow.updateMipmap();
    }
    setFilterCPUCount(0);
    Bytes out;
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      const TMTC& l = *fx.flow.getImage(k);
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < l.height(); ++y)
        for (int32_t x = 0; x < l.width(); ++x) v.push_back(l.getColor(x, y));
      out.push_back(std::move(v));
    }
    for (int32_t k = 0; k < kLayerLevels; ++k) {
      CBlockVMTC& lk = *ld.GetImage(k);
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < lk.Height(); ++y)
        for (int32_t x = 0; x < lk.Width(); ++x) v.push_back(lk.getColor(x, y));
      out.push_back(std::move(v));
      commits.push_back(lk.getCommitBlockCount());
    }
    return out;
  };
  for (const Case& c : cases) {
    std::vector<int32_t> stepsCommits, bandsCommits;
    const Bytes steps = run(c, false, stepsCommits), bands = run(c, true, bandsCommits);
    ASSERT_EQ(steps.size(), bands.size());
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_TRUE(steps[i] == bands[i]) << (i < size_t(kMergedLevels) ? "flow level " : "layer level ")
                                        << (i < size_t(kMergedLevels) ? i : i - kMergedLevels) << ", rect "
                                        << c.rect.x0 << "," << c.rect.y0 << " threads " << c.threads;
    EXPECT_EQ(stepsCommits, bandsCommits) << "blocks kept, rect " << c.rect.x0 << "," << c.rect.y0;
  }
}

// A rebuild touches exactly the changed rectangle widened to 32-pixel blocks on every
// level; places outside it keep what they held.
TEST(FlowImage, MipmapRebuildStaysInsideWidenedRectangle) {
  FlowFixture fx(128, 96);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  zvtest::TestRng rng(11);
  TMTC& l0 = *fx.flow.Image();
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 128; ++x) *l0.pixel(x, y) = sBGRA::fromU32(uint32_t(rng.next()));
  for (int32_t k = 1; k < kMergedLevels; ++k) fx.flow.getImage(k)->fillAll(0x12345678);
  fx.flow.updateMipmap(40, 33, 5, 2);  // widens to (32, 32) - (64, 64)
  for (int32_t k = 1; k < kMergedLevels; ++k) {
    TMTC& lk = *fx.flow.getImage(k);
    const int32_t s = 1 << k, x0 = 32 / s, x1 = 64 / s;
    int32_t inside = 0, outsideChanged = 0;
    for (int32_t y = 0; y < lk.height(); ++y)
      for (int32_t x = 0; x < lk.width(); ++x) {
        const bool in = x >= x0 && x < x1 && y >= x0 && y < x1;
        if (in) {
          ++inside;
          EXPECT_NE(lk.getColor(x, y), 0x12345678u) << k << " " << x << "," << y;
        } else if (lk.getColor(x, y) != 0x12345678u) {
          ++outsideChanged;
        }
      }
    EXPECT_EQ(inside, (x1 - x0) * (x1 - x0)) << k;
    EXPECT_EQ(outsideChanged, 0) << "level " << k;
  }
}

TEST(FlowImage, ChangeSizeFitsTheLargestLayerInWholeBlocks) {
  FlowFixture fx(50, 40, 0);
  EXPECT_FALSE(fx.flow.changeSize(false)) << "no layers";
  ASSERT_EQ(fx.layers.insertLayer(0, 50, 40, LM_STD, false, 255, true), 0);
  ASSERT_EQ(fx.layers.insertLayer(1, 20, 70, LM_STD, false, 255, true), 1);
  EXPECT_TRUE(fx.flow.changeSize(false));
  EXPECT_EQ(fx.flow.ImageType(), fitEmpty);
  EXPECT_EQ(fx.flow.Image()->width(), 64);
  EXPECT_EQ(fx.flow.Image()->height(), 96);
  EXPECT_EQ(fx.flow.getImage(4)->width(), 4);
  EXPECT_EQ(fx.flow.getImage(4)->height(), 6);
  EXPECT_EQ(fx.flow.getMask(4)->width(), 4) << "alpha levels keep step with the colour levels";
  EXPECT_EQ(fx.flow.getMask(4)->height(), 6);
  EXPECT_FALSE(fx.flow.changeSize(false)) << "already that size";
  fx.layers.deleteLayer(1);
  EXPECT_FALSE(fx.flow.changeSize(false)) << "never shrinks unless asked";
  EXPECT_TRUE(fx.flow.changeSize(true));
  EXPECT_EQ(fx.flow.Image()->height(), 64);
}

TEST(PaperFlowRoutines, RefreshWritesBackOnlyTheRectangle) {
  FlowFixture fx(96, 64);
  paintLayer(fx.layer(), {0, 0, 96, 64}, 3);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  fx.flow.Image()->fillAll(0xFF00FF00);
  fx.paper.RefreshFlow(&fx.flow, 0, sRect{10, 20, 30, 25}, true);
  CBlockVMTC& img = *fx.layer().GetImage(0);
  EXPECT_EQ(img.getColor(10, 20), 0xFF00FF00u);
  EXPECT_EQ(img.getColor(29, 24), 0xFF00FF00u);
  EXPECT_NE(img.getColor(30, 24), 0xFF00FF00u);
  EXPECT_NE(img.getColor(9, 20), 0xFF00FF00u);
  // The layer's own reduced level follows: (10, 20) - (30, 25) covers level-1 (6, 11) wholly.
  EXPECT_EQ(fx.layer().GetImage(1)->getColor(6, 11), 0xFF00FF00u);

  // Layer to flow over a rectangle restores just that part of the flow.
  fx.paper.RefreshFlow(&fx.flow, 0, sRect{0, 0, 8, 8}, false);
  EXPECT_EQ(fx.flow.Image()->getColor(3, 3), img.getColor(3, 3));
  EXPECT_EQ(fx.flow.Image()->getColor(50, 50), 0xFF00FF00u);
  // Whole image, layer to flow.
  fx.paper.RefreshFlow(&fx.flow, 0, false, false);
  EXPECT_EQ(fx.flow.Image()->getColor(50, 50), img.getColor(50, 50));
}

TEST(PaperFlowRoutines, MaskRefreshWritesFlowAlphaIntoTheLayerMask) {
  FlowFixture fx(128, 64);
  CLayerData& ld = fx.layer();
  ASSERT_TRUE(ld.CreateLayerMask(lmHide));
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  fx.paper.writeEditMode(emLayerMask);
  sBox b{70, 10, 20, 30};
  fx.flow.Alpha()->fillBox(b, 200);
  fx.paper.RefreshFlow(&fx.flow, 0, sRect{70, 10, 90, 40}, true);
  CBlockVCH& m = *ld.GetFullLayerMask();
  EXPECT_EQ(m.getColor(70, 10), 200u);
  EXPECT_EQ(m.getColor(89, 39), 200u);
  EXPECT_EQ(m.getColor(90, 39), 0u);
  EXPECT_EQ(ld.GetLayerMask(1)->getColor(40, 10), 200u);
  EXPECT_EQ(fx.flow.getMask(1)->getColor(40, 10), 200u);
}

TEST(PaperFlowRoutines, CopyActiveMaskReadsTheShiftedMaskAndRestoresIt) {
  TPaper paper(nullptr, 64, 64);
  paper.changePaperSize(nullptr, 128, 128);
  CMaskMngr& masks = *paper.getMaskMngr();
  ASSERT_GE(masks.insertMask(0), 0);
  masks.setCurIndex(0);
  CMaskData& md = *masks.getActiveMask();
  ASSERT_TRUE(md.createMask(128, 128));
  md.setViewPosition({4, 6});
  md.Image()->setPixel(20, 30, 77);
  TChannel ch(64, 64);
  const sBox box{10, 20, 16, 16};
  // Mask pixel (20, 30) lies at box position (20, 30) - view (4, 6) - shift (6, 4) = (10, 20).
  ASSERT_TRUE(paper.CopyActiveMask(ch, 0, &box, 6, 4, true));
  EXPECT_EQ(ch.getColor(10, 20), 77u);
  EXPECT_EQ(md.viewPosition().x, 4);
  EXPECT_EQ(md.viewPosition().y, 6);
  TChannel whole(128, 128);
  ASSERT_TRUE(paper.CopyActiveMask(whole, 0, nullptr, 0, 0, false));
  EXPECT_EQ(whole.getColor(20, 30), 77u);
}

// An uncommitted block carries its own uniform value, which need not be the mask's
// default: a hidden block of a reveal mask must load as 0, at every level.
TEST(FlowImage, MaskEditingLoadsUniformBlocksByTheirOwnValue) {
  FlowFixture fx(128, 128);
  CLayerData& ld = fx.layer();
  ASSERT_TRUE(ld.CreateLayerMask(lmReveal));
  CBlockVCH& m = *ld.GetFullLayerMask();
  sBox hidden{0, 0, 64, 64};
  ASSERT_TRUE(m.fillArea(hidden, 0));
  ld.UpdateMaskMipmapCaches();
  ASSERT_EQ(m.getColor(10, 10), 0u);
  ASSERT_TRUE(fx.paper.SetFlow(&fx.flow, 0, true));
  fx.paper.writeEditMode(emLayerMask);
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    CBlockVCH& mk = k == 0 ? m : *ld.GetLayerMask(k);
    int32_t bad = 0;
    for (int32_t y = 0; y < mk.Height(); ++y)
      for (int32_t x = 0; x < mk.Width(); ++x) bad += fx.flow.getMask(k)->getColor(x, y) != mk.getColor(x, y);
    EXPECT_EQ(bad, 0) << "alpha level " << k;
  }
  // Writing a box back keeps the hidden pixels hidden.
  fx.paper.RefreshFlow(&fx.flow, 0, sRect{40, 40, 80, 80}, true);
  int32_t unhidden = 0;
  for (int32_t y = 40; y < 64; ++y)
    for (int32_t x = 40; x < 64; ++x) unhidden += m.getColor(x, y) != 0;
  EXPECT_EQ(unhidden, 0);
}

}  // namespace zvt_document_PaperFlow_test
