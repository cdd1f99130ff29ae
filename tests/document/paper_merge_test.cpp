// The merged-image pyramid: the compositing walk over layers, sets, pass-through sets and
// clipping groups, the older routine, the flow image in the stack, the stop flag, the
// update rectangles of the reduced levels, and merges on two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZvTest.h"
#include "../document/levelCheck.h"
#include "docfile/DocFile.h"
#include "docview/MergeThread.h"
#include "document/Paper.h"
#include "pixels/PixelMemory.h"
#include "platform/Status.h"
#include "selection/SelectTransform.h"

using namespace zv;

namespace {

uint32_t d255(uint32_t x) {
  return (x * 32897u) >> 23;
}
// The colour of b laid over a with weight w (0..255), per channel.
uint32_t lerpRGB(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= d255(cb * w + ca * (255 - w)) << s;
  }
  return out;
}
// Channel-wise distance of the colour parts.
int rgbDist(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

class PaperMerge : public ::testing::Test {
 protected:
  static constexpr int32_t W = 64, H = 48;
  TPaper p{nullptr, 64, 64};
  CLayerMngr& m = *p.getLayerMngr();
  void SetUp() override {
    p.changePaperSize(nullptr, W, H);
    p.changePaperColor(0x102030);
  }
  // A raster layer on top of the list (or at idx), filled with col; a box fills only that part.
  int32_t add(uint32_t col, TLayerMode mode = LM_STD, uint8_t op = 255, const sBox* box = nullptr,
              int32_t at = -1) {
    const int32_t idx = m.insertLayer(at < 0 ? m.getLayerCount() : at, W, H, mode, false, op, true);
    EXPECT_GE(idx, 0);
    CLayerData& l = *m.getLayer(idx);
    sBox b = box ? *box : sBox{0, 0, W, H};
    l.imageTC->maskImage(b, 0xFFFFFFFFu, col);
    l.updateMipmapCaches(false);
    return idx;
  }
  uint32_t px(int32_t x, int32_t y, int32_t level = 0) { return p.GetMergedImage(level)->getColor(x, y); }
};

// ---- the canvas ----------------------------------------------------------------------
TEST_F(PaperMerge, HiddenOnlyLayerGivesTheCanvasColour) {
  const int32_t i = add(0xFFFF0000u);
  m.getLayer(i)->setVisible(false);
  p.makeMergedImage();
  for (int k = 0; k < kMergedLevels; ++k) EXPECT_EQ(px(0, 0, k), 0xFF102030u) << k;
  p.changePaperColor(0xFFFFFF);
  ASSERT_TRUE(p.switchVisCanvasColor(false, false, true, false));
  for (int k = 0; k < kMergedLevels; ++k) EXPECT_EQ(px(1, 1, k), 0x00FFFFFFu) << k;
}

// ---- sets ----------------------------------------------------------------------------------
// Base, then two members (a multiply and a faded normal layer) inside a set of the given mode.
struct SetCase {
  TLayerMode mode;
  uint8_t opacity;
};

TEST_F(PaperMerge, PassThroughSetAtFullOpacityEqualsNoSetAndAtHalfWeighsHalf) {
  const uint32_t A = 0xFFC86432u, M = 0xFF80FF40u, N = 0xFF0000FFu;
  // Reference papers: base alone, and base with the members and no set.
  add(A);
  p.makeMergedImage(0);
  const uint32_t below = px(5, 5);
  add(M, LM_MUL);
  add(N, LM_STD, 100);
  p.makeMergedImage(0);
  const uint32_t members = px(5, 5);
  ASSERT_NE(below, members);
  for (const uint8_t op : {uint8_t(255), uint8_t(128)}) {
    SCOPED_TRACE(int(op));
    TPaper q(nullptr, 64, 64);
    q.changePaperSize(nullptr, W, H);
    q.changePaperColor(0x102030);
    CLayerMngr& n = *q.getLayerMngr();
    auto put = [&](int32_t at, uint32_t col, TLayerMode mode, uint8_t o) {
      const int32_t i = n.insertLayer(at, W, H, mode, false, o, true);
      n.getLayer(i)->imageTC->FillAll(col);
      n.getLayer(i)->updateMipmapCaches(false);
    };
    put(0, A, LM_STD, 255);
    const int32_t e = n.InsertLayerSet(1, LM_PASSTHROUGH, "pt", 255, true);
    ASSERT_GT(e, 0);
    n.getLayer(e)->setOpacity(op);
    put(e, M, LM_MUL, 255);
    put(e + 1, N, LM_STD, 100);
    q.makeMergedImage(0);
    const uint32_t got = q.GetMergedImage(0)->getColor(5, 5);
    if (op == 255)
      EXPECT_EQ(got, members);
    else
      EXPECT_LE(rgbDist(got, lerpRGB(below, members, op)), 1) << std::hex << got;
  }
}

TEST_F(PaperMerge, NormalSetIsFlattenedFirstAndItsCacheIsNoLayerData) {
  const uint32_t A = 0xFFC86432u, M = 0xFF80FF40u;
  add(A);
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);
  m.getLayer(e)->setOpacity(128);
  const int32_t inner = m.InsertLayerSet(e, LM_STD, "inner", 255, true);
  add(M, LM_MUL, 255, nullptr, inner);
  p.makeMergedImage();
  // Inside the set the multiply has nothing below it, so the set holds M; the set at 128.
  EXPECT_LE(rgbDist(px(3, 3), lerpRGB(A, M, 128)), 1) << std::hex << px(3, 3);
  EXPECT_LE(rgbDist(px(3, 3, 2), lerpRGB(A, M, 128)), 1);
  // The merge kept the sets' content in its own scratch: the set entries' images stay empty.
  for (int32_t i : {1, 2}) {
    ASSERT_EQ(m.getLayer(i)->layerType(), ltSetBegin);
    for (int k = 0; k < kLayerLevels; ++k) {
      CBlockVMTC& img = *m.getLayer(i)->GetImage(k);
      for (int32_t b = 0; b < img.getBlockCount(); ++b)
        EXPECT_FALSE(img.getBlockBase()[b].committed()) << i << k;
    }
  }
}

TEST_F(PaperMerge, SetMaskHidesPartOfTheSet) {
  const uint32_t A = 0xFF204060u, C = 0xFFE0C0A0u;
  add(A);
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);
  m.getLayer(e)->setOpacity(200);  // not flattened
  add(C, LM_STD, 255, nullptr, e);
  TChannel mask(W, H);
  mask.PixelFill(255);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = W / 2; x < W; ++x) *mask.byteAt(x, y) = 0;
  ASSERT_TRUE(m.getLayer(e + 1)->CreateLayerMask(mask, 0, 0, 255));
  p.makeMergedImage(0);
  EXPECT_LE(rgbDist(px(3, 3), lerpRGB(A, C, 200)), 1);
  EXPECT_EQ(px(W - 3, 3), A);
}

// ---- clipping groups ---------------------------------------------------------------------
TEST_F(PaperMerge, ClippedLayerShowsOnlyOnTheBaseAndFadesWithIt) {
  const sBox left{0, 0, W / 2, H};
  const int32_t base = add(0xFF00FF00u, LM_STD, 128, &left);
  const int32_t top = add(0xFFFF0000u, LM_STD, 255);
  m.getLayer(top)->ChangeUnderLyrClip(true);
  ASSERT_EQ(m.countClipMember(base), 1);
  p.makeMergedImage();
  // Left: red faded by the base's opacity; right: the canvas.
  EXPECT_LE(rgbDist(px(4, 4), lerpRGB(0x102030, 0xFF0000, 128)), 1) << std::hex << px(4, 4);
  EXPECT_EQ(px(W - 4, 4), 0xFF102030u);
  EXPECT_LE(rgbDist(px(1, 1, 2), lerpRGB(0x102030, 0xFF0000, 128)), 1);
}

TEST_F(PaperMerge, ClippingGroupWithASetBaseAndASetMember) {
  const sBox left{0, 0, W / 2, H};
  // base set holding a half-covering layer; a set clipped to it holding a red layer.
  const int32_t e0 = m.InsertLayerSet(0, LM_STD, "base", 255, true);
  add(0xFF00FF00u, LM_STD, 255, &left, e0);
  const int32_t e1 = m.InsertLayerSet(m.getLayerCount(), LM_STD, "member", 255, true);
  const int32_t b1 = m.setBeginOf(e1);
  add(0xFFFF0000u, LM_STD, 255, nullptr, e1);
  CLayerData& memberBegin = *m.getLayer(b1);
  ASSERT_EQ(memberBegin.layerType(), ltSetBegin);
  memberBegin.ChangeUnderLyrClip(true);
  ASSERT_GT(m.countClipMember(0), 0);
  p.makeMergedImage(0);
  EXPECT_EQ(px(4, 4), 0xFFFF0000u);
  EXPECT_EQ(px(W - 4, 4), 0xFF102030u);
  // The eyedropper's single pixel is the full merge's pixel there.
  for (const TPoint at : {TPoint{4, 4}, TPoint{W - 4, 7}}) {
    TMTC one(1, 1);
    p.MergeLayerEx(one, 0, {0, 0}, {at.x, at.y, 1, 1}, nullptr, nullptr, true);
    EXPECT_EQ(one.getColor(0, 0), px(at.x, at.y)) << at.x;
  }
}

// A clipping base under a running transform is laid as a moved layer is: its band's alpha
// (the moved base under its clipped layer) times the tone, then times the moved mask, is the
// colour's alpha, and the routine gets that times the opacity, each product cut to a byte
// (worked here by index on a whole-pixel move, not read from the renderer).
TEST_F(PaperMerge, TransformedClippingBaseWeighsItsBandAsAMovedLayer) {
  struct HashTone : CPatObj {
    uint8_t getValue(int32_t x, int32_t y, int32_t) override { return uint8_t((x * 29 + y * 71 + 13) & 255); }
  };
  const auto mul = [](uint32_t a, uint32_t b) { return (a * b * 32897u) >> 23; };
  const auto hash = [](int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    return h * 0x2C1B3C6Du ^ (h >> 13);
  };
  const sRect content{8, 6, 40, 30};
  const int32_t base = m.insertLayer(0, W, H, LM_STD, false, 173, true);
  CLayerData& b = *m.getLayer(base);
  for (int32_t y = content.y0; y < content.y1; ++y)
    for (int32_t x = content.x0; x < content.x1; ++x)
      b.imageTC->setPixel(x, y, (hash(x, y) & 0xFFFFFFu) | (40 + hash(y, x) % 216) << 24);
  b.updateMipmapCaches(false);
  ASSERT_TRUE(b.CreateLayerMask(W, H, 0));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b.GetFullLayerMask()->setPixel(x, y, uint8_t(hash(x + 500, y)));
  const sBox left{0, 0, W / 2, H};
  const int32_t top = add(0xFFC03020u, LM_STD, 255, &left);
  m.getLayer(top)->ChangeUnderLyrClip(true);
  ASSERT_EQ(m.countClipMember(base), 1);
  m.setCurIndex(base);
  const fptrPixelPut4core fn = getLayerParam(LM_STD)->fnBlt;  // the canvas shows: the blit family
  for (const bool toned : {false, true}) {
    SCOPED_TRACE(toned ? "toned" : "plain");
    if (toned) {
      b.SetTone(std::make_unique<HashTone>());
      b.SetEffectTone(true);
    }
    TSelectTransform t;
    ASSERT_EQ(t.setFirstParam(content, ttLayerImage, {W, H}, mmNearestNeighbor), ST_OK);
    t.setTransformPoints({15.f, 3.f}, {47.f, 3.f}, {47.f, 27.f}, {15.f, 27.f});  // (+7, -3)
    t.SnapViewPoints();
    p.setFreeTransformer(&t);
    p.makeMergedImage(0);
    int differs = 0;  // pixels where opacity x mask x tone x alpha would have given another weight
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        sBGRA want = sBGRA::fromU32(0xFF102030u);
        const int32_t sx = x - 7, sy = y + 3;
        if (sx >= content.x0 && sx < content.x1 && sy >= content.y0 && sy < content.y1) {
          sBGRA band = sBGRA::fromU32(b.imageTC->getColor(sx, sy));
          if (x < W / 2) fn(&band, 0xFFC03020u, 255);
          const uint32_t S = band.A, P = toned ? HashTone().getValue(x, y, 0) : 255;
          const uint32_t M = b.GetFullLayerMask()->getColor(sx, sy);
          const uint32_t a = mul(mul(S, P), M), w = mul(a, 173);
          if (w) fn(&want, (band.u32() & 0xFFFFFFu) | a << 24, uint8_t(w));
          if (w != mul(mul(mul(173, M), P), S)) ++differs;
        }
        ASSERT_EQ(px(x, y), want.u32()) << x << "," << y;
      }
    EXPECT_GT(differs, 0) << "the fixture does not tell the orders apart";
    p.setFreeTransformer(nullptr);
  }
}

// ---- the flow image ------------------------------------------------------------------------
TEST_F(PaperMerge, FlowPixelsShowAtTheLayersPlace) {
  const int32_t i = add(0xFF0000FFu);
  add(0xFF00FF00u, LM_STD, 128);
  TFlowImage* flow = p.FlowImage();
  ASSERT_TRUE(p.SetFlow(flow, i, true));
  ASSERT_TRUE(flow->Image()->isEnable());
  flow->Image()->fillAll(0xFFFF0000u);
  flow->updateMipmap();
  p.setUseFlowImage(true);
  p.makeMergedImage();
  EXPECT_LE(rgbDist(px(2, 2), lerpRGB(0xFF0000, 0x00FF00, 128)), 1);
  EXPECT_LE(rgbDist(px(1, 1, 3), lerpRGB(0xFF0000, 0x00FF00, 128)), 1);
  p.setUseFlowImage(false);
  p.makeMergedImage(0);
  EXPECT_LE(rgbDist(px(2, 2), lerpRGB(0x0000FF, 0x00FF00, 128)), 1);
}

// ---- the stop flag ----------------------------------------------------------------------------
// A tone that raises the paper's stop flag while its layer is being composed.
struct StopTone : CPatObj {
  TPaper* paper;
  explicit StopTone(TPaper* p) : paper(p) {}
  uint8_t getValue(int32_t, int32_t, int32_t) override {
    paper->writeStopMergeFlag(true);
    return 255;
  }
};

TEST_F(PaperMerge, StopFlagLeavesAtTheNextTopLevelEntry) {
  const int32_t i = add(0xFF00FF00u);
  m.getLayer(i)->SetTone(std::make_unique<StopTone>(&p));
  m.getLayer(i)->SetEffectTone(true);
  add(0xFFFF0000u);
  p.makeMergedImage(0);
  // The toned layer finished; the one above it was never started.
  EXPECT_EQ(px(0, 0), 0xFF00FF00u);
  EXPECT_EQ(px(W - 1, H - 1), 0xFF00FF00u);
  EXPECT_TRUE(p.StopMergeFlag());
  p.writeStopMergeFlag(false);
  m.getLayer(i)->SetEffectTone(false);
  p.makeMergedImage(0);
  EXPECT_EQ(px(0, 0), 0xFFFF0000u);
}

// A running free transform takes the flag when it starts and each time it changes; once
// it is gone the paper keeps the flag to itself.
TEST_F(PaperMerge, StopFlagIsPassedToARunningFreeTransform) {
  TSelectTransform t;
  p.writeStopMergeFlag(true);
  p.setFreeTransformer(&t);
  EXPECT_TRUE(t.StopMergeFlag());
  p.writeStopMergeFlag(false);
  EXPECT_FALSE(t.StopMergeFlag());
  p.writeStopMergeFlag(true);
  EXPECT_TRUE(t.StopMergeFlag());
  p.setFreeTransformer(nullptr);
  p.writeStopMergeFlag(false);
  EXPECT_TRUE(t.StopMergeFlag());
  EXPECT_FALSE(p.StopMergeFlag());
}

// ---- update rectangles -----------------------------------------------------------------------
TEST_F(PaperMerge, PaperBoxIsWidenedWhenHalved) {
  p.makeMergedImage();
  add(0xFFFF0000u);  // changed after the merge: only what is re-merged turns red
  const sBox box{5, 5, 10, 10};
  p.UpdateMergedImages(&box);
  // Level k's red area, as the rectangle the halving rule gives.
  const sRect want[kMergedLevels] = {{5, 5, 15, 15}, {2, 2, 8, 8}, {0, 0, 4, 4}, {0, 0, 2, 2}, {0, 0, 1, 1}};
  for (int k = 0; k < kMergedLevels; ++k) {
    const TTC& img = *p.GetMergedImage(k);
    for (int32_t y = 0; y < img.height(); ++y)
      for (int32_t x = 0; x < img.width(); ++x) {
        const bool inside = x >= want[k].x0 && x < want[k].x1 && y >= want[k].y0 && y < want[k].y1;
        ASSERT_EQ(img.getColor(x, y), inside ? 0xFFFF0000u : 0xFF102030u) << k << " " << x << "," << y;
      }
  }
}

// The pyramid must not depend on the edit history: a partial update gives the levels a
// full merge gives, also for layers at odd offsets, whose reduced images are shifted.
TEST_F(PaperMerge, PartialUpdateMatchesAFullMergeOnRandomDocuments) {
  zvtest::TestRng rng(0x9a11);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    TPaper q(nullptr, 64, 64);
    // Odd sizes too: a reduced level's edge pixels take in layer pixels off the paper.
    const int32_t pw = round % 2 ? 40 : 29, ph = round % 2 ? 36 : 17;
    q.changePaperSize(nullptr, pw, ph);
    q.changePaperColor(0x102030);
    CLayerMngr& n = *q.getLayerMngr();
    for (int i = 0; i < 3; ++i) {
      const int32_t w = 8 + int32_t(rng.below(40)), h = 8 + int32_t(rng.below(40));
      const int32_t idx = n.insertLayer(n.getLayerCount(), w, h, i == 1 ? LM_MUL : LM_STD, false,
                                        uint8_t(128 + rng.below(128)), true);
      ASSERT_GE(idx, 0);
      CLayerData& l = *n.getLayer(idx);
      l.ViewPos = {int32_t(rng.below(19)) - 9, int32_t(rng.below(19)) - 9};
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) l.imageTC->setPixel(x, y, uint32_t(rng.next()) | 0x80000000u);
      l.updateMipmapCaches(false);
    }
    q.makeMergedImage();
    // Repaint a paper box of one layer (on the paper, across its edge or wholly past
    // it), then update only that box.
    CLayerData& l = *n.getLayer(int32_t(rng.below(3)));
    const sBox box{int32_t(rng.below(uint32_t(pw + 8))), int32_t(rng.below(uint32_t(ph + 8))),
                   1 + int32_t(rng.below(12)), 1 + int32_t(rng.below(12))};
    const uint32_t col = uint32_t(rng.next()) | 0xFF000000u;
    for (int32_t y = box.y; y < box.y + box.h; ++y)
      for (int32_t x = box.x; x < box.x + box.w; ++x) {
        const int32_t lx = x + l.ViewPos.x, ly = y + l.ViewPos.y;
        if (lx >= 0 && ly >= 0 && lx < l.imageSize().x && ly < l.imageSize().y)
          l.imageTC->setPixel(lx, ly, col);
      }
    l.updateMipmapCaches(false);
    q.UpdateMergedImages(&box);
    std::vector<uint32_t> partial;
    for (int k = 0; k < kMergedLevels; ++k) {
      const TTC& img = *q.GetMergedImage(k);
      for (int32_t y = 0; y < img.height(); ++y)
        for (int32_t x = 0; x < img.width(); ++x) partial.push_back(img.getColor(x, y));
    }
    q.makeMergedImage();
    size_t i = 0;
    for (int k = 0; k < kMergedLevels; ++k) {
      const TTC& img = *q.GetMergedImage(k);
      for (int32_t y = 0; y < img.height(); ++y)
        for (int32_t x = 0; x < img.width(); ++x, ++i)
          ASSERT_EQ(partial[i], img.getColor(x, y)) << "level " << k << " at " << x << "," << y;
    }
  }
}

// ---- the older routine -----------------------------------------------------------------------
TEST_F(PaperMerge, OlderGroupLevelFadesOnlyUpTo40000) {
  for (const uint32_t v : {0x40000u, 0xC0000u}) {
    SCOPED_TRACE(v);
    TPaper q(nullptr, 64, 64);
    q.writeLayerBindVersion(v);
    q.changePaperSize(nullptr, 16, 16);
    q.changePaperColor(0x102030);
    CLayerMngr& n = *q.getLayerMngr();
    const int32_t g = n.addLayer(16, 16, LM_STD, false, 128, true);  // the group: empty, opacity 128
    const int32_t c = n.addLayer(16, 16, LM_STD, false, 255, true);
    n.getLayer(g)->setGroupLevel(0);
    n.getLayer(c)->setGroupLevel(1);
    n.getLayer(c)->imageTC->FillAll(0xFFFF0000u);
    n.getLayer(c)->updateMipmapCaches(false);
    q.makeMergedImage();
    const uint32_t got = q.GetMergedImage(0)->getColor(3, 3);
    if (v == 0x40000u)
      EXPECT_LE(rgbDist(got, lerpRGB(0x102030, 0xFF0000, 128)), 1) << std::hex << got;
    else
      EXPECT_EQ(got, 0xFFFF0000u);
    EXPECT_EQ(q.GetMergedImage(2)->getColor(1, 1), got);
  }
}

TEST_F(PaperMerge, OlderRoutineComposesSetsAndClippingGroups) {
  p.writeLayerBindVersion(0x40000);
  const sBox left{0, 0, W / 2, H};
  add(0xFF204060u);
  const int32_t e = m.InsertLayerSet(1, LM_STD, "s", 255, true);
  const int32_t base = add(0xFF00FF00u, LM_STD, 255, &left, e);
  const int32_t top = add(0xFFFF0000u, LM_STD, 255, nullptr, base + 1);
  m.getLayer(top)->ChangeUnderLyrClip(true);
  p.makeMergedImage(0);
  EXPECT_EQ(px(4, 4), 0xFFFF0000u);
  EXPECT_EQ(px(W - 4, 4), 0xFF204060u);
}

// ---- two threads --------------------------------------------------------------------------------
// One merged level composed whole, apart from the paper's own levels.
std::unique_ptr<TMTC> mergeWholeLevel(TPaper& q, int32_t level) {
  const sSize s = q.MergedLevelSize(level);
  auto out = std::make_unique<TMTC>(s.x, s.y);
  TMergeBands bands;
  q.MergeLayerEx(*out, level, {0, 0}, {0, 0, s.x, s.y}, bands, false);
  return out;
}

bool equal(const TMTC& a, const TMTC& b) {
  return std::memcmp(a.m_pBuffer, b.m_pBuffer, size_t(a.width()) * size_t(a.height()) * 4) == 0;
}

// A paper of sets, a pass-through set, a clipping group, a mask and a dithered layer.
void buildBusyPaper(TPaper& q, int32_t w, int32_t h) {
  q.changePaperSize(nullptr, w, h);
  CLayerMngr& n = *q.getLayerMngr();
  zvtest::TestRng rng(5);
  auto noise = [&](int32_t at, TLayerMode mode, uint8_t op) {
    const int32_t i = n.insertLayer(at, w, h, mode, false, op, true);
    CLayerData& l = *n.getLayer(i);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        l.imageTC->setPixel(x, y, uint32_t(rng.next()) | (rng.below(3) ? 0xFF000000u : 0));
    l.updateMipmapCaches(false);
    return i;
  };
  noise(0, LM_STD, 255);
  int32_t e = n.InsertLayerSet(1, LM_PASSTHROUGH, "pt", 255, true);
  n.getLayer(e)->setOpacity(170);
  noise(e, LM_MUL, 255);
  e = n.InsertLayerSet(e + 1, LM_SCR, "inner", 200, true);
  noise(e, LM_OVLY, 255);
  const int32_t d = noise(n.getLayerCount(), LM_STD, 180);
  n.getLayer(d)->ditherEnable = true;
  n.getLayer(d)->Dither = 120;
  const int32_t b = noise(n.getLayerCount(), LM_STD, 255);
  ASSERT_TRUE(n.getLayer(b)->CreateLayerMask(lmReveal));
  const int32_t c = noise(n.getLayerCount(), LM_DIF, 255);
  n.getLayer(c)->ChangeUnderLyrClip(true);
}

TEST(PaperMergeThreads, TwoThreadsWithTheirOwnBandsGiveTheSinglePixels) {
  constexpr int32_t w = 200, h = 150;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  std::vector<std::unique_ptr<TMTC>> ref;
  for (int k = 0; k < kMergedLevels; ++k) {
    const sSize s = q.MergedLevelSize(k);
    ref.push_back(std::make_unique<TMTC>(s.x, s.y));
    TMergeBands bands;
    q.MergeLayerEx(*ref.back(), k, {0, 0}, {0, 0, s.x, s.y}, bands, false);
  }
  // The main thread merges level 0 in small pieces, as after strokes (a dithered layer's
  // pattern starts afresh in each piece, so the pieces have their own reference).
  auto mergePieces = [&] {
    for (int32_t y = 0; y < h; y += 37) {
      const sBox piece{0, y, w, 37};
      q.UpdateMergedImage(0, &piece);
    }
  };
  mergePieces();
  const TMTC pieces(*q.GetMergedImage(0));
  const int rounds = zvtest::exhaustive() ? 6 : 2;
  std::vector<std::unique_ptr<TMTC>> other;
  for (int k = 0; k < kMergedLevels; ++k) other.push_back(std::make_unique<TMTC>(q.MergedLevelSize(k)));
  TMTC mine(q.MergedLevelSize(0));
  bool same = true;
  std::thread t([&] {
    TMergeBands bands;  // the merge thread's own: 10000 wide, 128 rows halved per level
    for (int r = 0; r < rounds; ++r)
      for (int k = 1; k < kMergedLevels; ++k) {
        ASSERT_TRUE(bands.resize(10000, std::max(kMergeBandRows >> k, 1)));
        const sSize s = q.MergedLevelSize(k);
        q.MergeLayerEx(*other[size_t(k)], k, {0, 0}, {0, 0, s.x, s.y}, bands, false);
        same = same && std::memcmp(other[size_t(k)]->m_pBuffer, ref[size_t(k)]->m_pBuffer,
                                   size_t(s.x) * size_t(s.y) * 4) == 0;
      }
  });
  for (int r = 0; r < rounds; ++r) {
    mergePieces();
    TMergeBands bands;
    q.MergeLayerEx(mine, 0, {0, 0}, {0, 0, w, h}, bands, false);
    EXPECT_EQ(std::memcmp(mine.m_pBuffer, ref[0]->m_pBuffer, size_t(w) * h * 4), 0) << r;
  }
  t.join();
  EXPECT_TRUE(same);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ASSERT_EQ(q.GetMergedImage(0)->getColor(x, y), pieces.getColor(x, y));
}

// The merge bands (a merge thread's 10000 wide, the paper's own) are filled as views of
// one page: a document without sets or clipping groups never makes their pages, and one
// with them merges to the bytes that bands written out in full give.
TEST(PaperMergeBands, UnusedBandsMakeNoPagesAndUsedOnesMergeAsWrittenOnes) {
  const uint64_t threshold = pixmem::mapThreshold();
  const bool eager = pixmem::eagerFill();
  pixmem::setMapThreshold(64 * 1024);
  constexpr int32_t w = 230, h = 170;
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    TPaper q(nullptr, 64, 64);
    if (busy) {
      buildBusyPaper(q, w, h);
    } else {
      q.changePaperSize(nullptr, w, h);
      CLayerMngr& n = *q.getLayerMngr();
      const int32_t i = n.insertLayer(0, w, h, LM_STD, false, 255, true);
      n.getLayer(i)->imageTC->FillAll(0xFF336699u);
      n.getLayer(i)->updateMipmapCaches(false);
    }
    // Each level merged through bands made with eager fills, then through bands made
    // lazily, in the same paper (a dithered layer's pattern follows its layer's id).
    for (int k = 0; k < kMergedLevels; ++k) {
      SCOPED_TRACE(k);
      const int32_t rows = std::max(kMergeBandRows >> k, 1);
      const uint64_t bandBytes = uint64_t(10000) * uint64_t(rows) * 4;
      const sSize s = q.MergedLevelSize(k);
      std::vector<uint8_t> out[2];
      for (int lazy = 0; lazy < 2; ++lazy) {
        pixmem::setEagerFill(!lazy);
        // The eager bands' pages, kept when they were freed, would be taken by the lazy
        // ones of their size: those make no pages of their own only on fresh memory.
        if (lazy) pixmem::releaseKeptMappings();
        TMergeBands bands;
        ASSERT_TRUE(bands.resize(10000, rows));
        TMTC dst(s.x, s.y);
        q.MergeLayerEx(dst, k, {0, 0}, {0, 0, s.x, s.y}, bands, false);
        out[lazy].assign(dst.m_pBuffer, dst.m_pBuffer + size_t(s.x) * s.y * 4);
        if (bandBytes < pixmem::mapThreshold()) continue;
        for (TMTC* b : {bands.clippingBand(), bands.layersetBand()}) {
          // Whatever a merge drew into a band, it leaves it empty again.
          EXPECT_TRUE(pixmem::everyWord(b->m_pBuffer, bandBytes, 0xFFFFFFFFu, 0x00FFFFFFu));
          if (!busy) EXPECT_EQ(pixmem::holdsOwnPages(b->m_pBuffer, bandBytes), !lazy);
        }
      }
      EXPECT_EQ(out[1], out[0]);
    }
    // The paper's own bands, lazily filled, as the window's merges use them.
    q.UpdateMergedImages(nullptr);
    if (!busy) {
      for (int k = 0; k < kMergedLevels; ++k) {
        const sSize s = q.MergedLevelSize(k);
        EXPECT_EQ(q.GetMergedImage(k)->getColor(s.x / 2, s.y / 2) & 0xFFFFFF, 0x336699u);
      }
    }
  }
  pixmem::setMapThreshold(threshold);
  pixmem::setEagerFill(eager);
}

// Merges of one level on two threads at once (the window's view merge beside the merge
// thread's pass) give the bytes of a merge alone, and leave nothing behind that changes a
// later merge: with no transform, and with a transform drawing the layer it moves.
TEST(PaperMergeThreads, ConcurrentMergesGiveTheBytesOfAMergeAlone) {
  constexpr int32_t w = 200, h = 150;
  // No transform, then a transform drawn nearest at every level, then one drawn from the
  // ripmap grids at level 0.
  for (const int method : {-1, int(mmNearestNeighbor), int(mmAnisotropic)}) {
    SCOPED_TRACE(method < 0 ? "no transform" : method == mmNearestNeighbor ? "nearest" : "ripmaps");
    const bool withTransform = method >= 0;
    TPaper q(nullptr, 64, 64);
    buildBusyPaper(q, w, h);
    q.getLayerMngr()->setCurIndex(0);
    TSelectTransform t;
    if (withTransform) {
      ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, eMappingMethod(method)), ST_OK);
      t.setTransformPoints({30, 10}, {140, 25}, {120, 110}, {15, 95});
      t.SnapViewPoints();
      q.setFreeTransformer(&t);
    }
    auto mergeAll = [&](int32_t level) { return mergeWholeLevel(q, level); };
    const auto ref0 = mergeAll(0), ref1 = mergeAll(1);
    const int rounds = zvtest::exhaustive() ? 200 : 40;
    std::atomic<bool> sameThere{true};
    bool same = true;
    std::thread other([&] {
      for (int r = 0; r < rounds; ++r)
        if (!equal(*mergeAll(r % 2), r % 2 ? *ref1 : *ref0)) sameThere = false;
    });
    for (int r = 0; r < rounds; ++r) same = same && equal(*mergeAll(1), *ref1);
    other.join();
    EXPECT_TRUE(same);
    EXPECT_TRUE(sameThere);
    EXPECT_TRUE(equal(*mergeAll(1), *ref1)) << "a later merge alone";
    EXPECT_TRUE(equal(*mergeAll(0), *ref0)) << "a later merge alone";
    q.setFreeTransformer(nullptr);
  }
}

// The window's view merge and the merge thread's pass may compose the same pixels of one
// level at once (the view moved or zoomed while the pass ran): the level ends as one merge
// alone leaves it, never composed twice over.
TEST(PaperMergeThreads, OverlappingMergesOfOneLevelComposeEachPixelOnce) {
  constexpr int32_t w = 200, h = 150;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  q.makeMergedImage();
  const std::vector<uint32_t> ref = zvtest::mergedLevels(q);
  const int rounds = zvtest::exhaustive() ? 100 : 20;
  for (const int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    int wrong = 0;
    for (int r = 0; r < rounds; ++r) {
      auto mergeLevel = [&] {
        TMergeBands bands;
        q.UpdateMergedImage(level, nullptr, bands);
      };
      std::thread other(mergeLevel);
      mergeLevel();
      other.join();
      wrong += zvtest::mergedLevels(q) != ref;
    }
    EXPECT_EQ(wrong, 0) << "of " << rounds;
  }
}

// A merge pass on its own thread draws the layer a free transform drags from the
// transformer's snapshot alone: while the main thread drags the frame and
// moves the perspective strength without taking a new snapshot, every pass gives the bytes
// of the first.
TEST(PaperMergeThreads, TransformPreviewReadsOnlyTheSnapshot) {
  constexpr int32_t w = 160, h = 120;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  q.getLayerMngr()->setCurIndex(0);  // the bottom layer, under the sets
  TSelectTransform t;
  ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, mmAnisotropic), ST_OK);
  t.setTransformPoints({30, 10}, {140, 25}, {120, 110}, {15, 95});  // not a parallelogram
  t.SnapViewPoints();
  q.setFreeTransformer(&t);
  TMTC ref(w, h);
  {
    TMergeBands bands;
    q.MergeLayerEx(ref, 0, {0, 0}, {0, 0, w, h}, bands, false);
  }
  {
    // The transform shows: without it the layer stands where it was.
    q.setFreeTransformer(nullptr);
    TMTC plain(w, h);
    TMergeBands bands;
    q.MergeLayerEx(plain, 0, {0, 0}, {0, 0, w, h}, bands, false);
    EXPECT_NE(std::memcmp(plain.m_pBuffer, ref.m_pBuffer, size_t(w) * h * 4), 0);
    q.setFreeTransformer(&t);
  }
  const int rounds = zvtest::exhaustive() ? 8 : 3;
  bool same = true;
  std::atomic<bool> done{false};
  std::thread merge([&] {
    TMTC out(w, h);
    for (int r = 0; r < rounds; ++r) {
      TMergeBands bands;
      q.MergeLayerEx(out, 0, {0, 0}, {0, 0, w, h}, bands, false);
      same = same && std::memcmp(out.m_pBuffer, ref.m_pBuffer, size_t(w) * h * 4) == 0;
    }
    done = true;
  });
  // The window's edits between snapshots: strength and frame.
  t.FTransformMode = tmFreeTransform;
  for (int k = 0; !done; ++k) {
    t.changePerspectiveRatio(k % 2 ? 0 : 100);
    t.setMarkerTypeInPos({70, 60}, 4);
    t.SetTransformCommand(csNone);
    t.dragStart({70, 60});
    t.transform({70.0f + float(k % 7), 60.0f});
    t.dragEnd();
  }
  merge.join();
  q.setFreeTransformer(nullptr);
  EXPECT_TRUE(same);
}

// The merge thread's first, light pass asks for the drag's quick picture of a layer under
// transform: it is what a drag shows, and the frame's own picture comes back after it.
TEST(PaperMergeQuickPass, DrawsTheDragsPictureOnlyForItself) {
  constexpr int32_t w = 160, h = 120;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  q.getLayerMngr()->setCurIndex(0);
  TSelectTransform t;
  ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, mmAnisotropic), ST_OK);
  t.setTransformPoints({30, 10}, {140, 25}, {120, 110}, {15, 95});
  t.SnapViewPoints();
  q.setFreeTransformer(&t);
  auto merged = [&](bool quick) {
    TMergeBands bands;
    ASSERT_TRUE(bands.resize(w, 32));
    q.UpdateMergedImage(0, nullptr, bands, quick);
  };
  const auto level0 = [&] { return std::make_unique<TMTC>(*q.GetMergedImage(0)); };
  merged(false);
  const auto own = level0();
  merged(true);
  const auto quick = level0();
  t.setQuickPreview(true);
  merged(false);
  const auto dragged = level0();
  t.setQuickPreview(false);
  EXPECT_TRUE(equal(*quick, *dragged));
  EXPECT_FALSE(equal(*quick, *own)) << "the ripmaps' picture differs from the nearest one";
  merged(false);
  EXPECT_TRUE(equal(*level0(), *own));
  q.setFreeTransformer(nullptr);
}

// The resting frame's picture (the apply's renderers, drawn once while no pass runs) is
// read by passes on two threads at once and let go while one of them still draws from it.
TEST(PaperMergeThreads, RestingPictureIsReadFromBothThreadsAndLetGo) {
  constexpr int32_t w = 160, h = 120;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  q.getLayerMngr()->setCurIndex(0);
  TSelectTransform t;
  ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, mmNearestNeighbor), ST_OK);
  t.setTransformPoints({30, 10}, {140, 25}, {120, 110}, {15, 95});
  t.SnapViewPoints();
  q.setFreeTransformer(&t);
  auto mergeAll = [&](int32_t level) { return mergeWholeLevel(q, level); };
  const auto quick0 = mergeAll(0);
  q.renderTransformRest();
  CLayerData& moved = *q.getLayerMngr()->getLayer(0);
  ASSERT_TRUE(t.hasRestPicture(moved));
  const auto rest0 = mergeAll(0), rest1 = mergeAll(1);
  EXPECT_FALSE(equal(*rest0, *quick0)) << "the resting picture is the apply's, not the quick one";
  const int rounds = zvtest::exhaustive() ? 8 : 3;
  bool same = true, sameThere = true;
  std::thread other([&] {
    for (int r = 0; r < rounds; ++r) sameThere = sameThere && equal(*mergeAll(1), *rest1);
  });
  for (int r = 0; r < rounds; ++r) same = same && equal(*mergeAll(0), *rest0);
  other.join();
  EXPECT_TRUE(sameThere);
  // Let go while a pass draws: each strip draws from the picture it took, or the quick one.
  std::thread late([&] {
    for (int r = 0; r < rounds; ++r) mergeAll(1);
  });
  t.dropRestPictures();
  late.join();
  EXPECT_FALSE(t.hasRestPicture(moved));
  EXPECT_TRUE(equal(*mergeAll(0), *quick0));
  q.setFreeTransformer(nullptr);
  EXPECT_TRUE(same);
}

// The merge thread's transform pass draws the apply's picture while the window merges its
// view box again and again, at level 0 (which the pass merges) and at level 1 (which it
// reduces): the picture is drawn with maps and grids of its own, so both run at once.
// Level 0 ends as the apply's picture alone gives it, and each level-1 pixel is the mean
// of the four under it (the canvas keeps every pixel opaque).
TEST(PaperMergeThreads, TransformPassDrawsTheRestingPictureWhileTheWindowMerges) {
  constexpr int32_t w = 160, h = 120;
  TPaper q(nullptr, 64, 64);
  buildBusyPaper(q, w, h);
  // A dithered layer's noise follows the merged box, and the window's box is not the
  // pass's: left out, so that the bytes compare.
  for (int32_t i = 0; i < q.getLayerCount(); ++i) q.getLayerMngr()->getLayer(i)->ditherEnable = false;
  q.getLayerMngr()->setCurIndex(0);
  TSelectTransform t;
  ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, mmAnisotropic), ST_OK);
  t.setTransformPoints({30, 10}, {140, 25}, {120, 110}, {15, 95});
  t.SnapViewPoints();
  q.setFreeTransformer(&t);
  // Level 0 as the paper merges it with the apply's picture, all on one thread.
  auto level0Now = [&] {
    q.makeMergedImage(0);
    auto copy = std::make_unique<TMTC>(w, h);
    std::memcpy(copy->m_pBuffer, q.GetMergedImage(0)->m_pBuffer, size_t(w) * h * 4);
    return copy;
  };
  q.renderTransformRest();
  const auto rest0 = level0Now();
  t.dropRestPictures();
  EXPECT_FALSE(equal(*level0Now(), *rest0)) << "the display's own picture differs from the apply's";
  q.makeMergedImage();
  struct : IMergeThreadHost {
  } host;
  TPaperMergeTarget target(q);
  TUpdateMergedImageThread th(host, &target);
  th.setUpdateMode(umTransform);
  const sRect all{0, 0, w, h};
  const sBox view0{30, 20, 70, 60}, view1{15, 10, 35, 30};
  auto pass = [&](bool withWindow) {
    // As the window does at rest: the old picture let go, the frame taken, the pass asked.
    t.dropRestPictures();
    q.prepareTransformRest();
    th.request(&all, all, 0);
    do {
      if (!withWindow) continue;
      q.UpdateMergedImage(0, &view0);
      q.UpdateMergedImage(1, &view1);
    } while (th.startPending() || !th.isIdle());
  };
  const int rounds = zvtest::exhaustive() ? 8 : 3;
  for (int r = 0; r < rounds; ++r) pass(true);
  ASSERT_TRUE(t.hasRestPicture(*q.getLayerMngr()->getLayer(0)));
  const TTC& level0 = *q.GetMergedImage(0);
  EXPECT_TRUE(equal(level0, *rest0));
  // Once more without the window, whose level-1 merges stand in for reduced pixels.
  pass(false);
  const TTC& level1 = *q.GetMergedImage(1);
  int wrong = 0;
  for (int32_t y = 0; y < h / 2; ++y)
    for (int32_t x = 0; x < w / 2; ++x) {
      const uint32_t got = level1.pixel(x, y)->u32();
      uint32_t want = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += (level0.pixel(2 * x + k % 2, 2 * y + k / 2)->u32() >> sh) & 255;
        want |= (sum / 4) << sh;
      }
      wrong += got != want;
    }
  EXPECT_EQ(wrong, 0);
  q.setFreeTransformer(nullptr);
}

}  // namespace

namespace {

// A list read from a damaged file may hold a set without its end; the merge composes the
// layers around it and never reads past the list.
TEST_F(PaperMerge, SetWithoutItsEndComposesNothingOfItsOwn) {
  add(0xFF0000FFu);
  auto lone = std::make_unique<CLayerData>(1, false);
  ASSERT_TRUE(lone->createLayer(W, H, 32, LM_STD, ltSetBegin));
  m.insertLayer(1, std::move(lone));
  add(0xFF00FF00u, LM_STD, 128);
  ASSERT_FALSE(m.checkLayerSetPairs());
  p.makeMergedImage();
  EXPECT_LE(rgbDist(px(3, 3), lerpRGB(0x0000FF, 0x00FF00, 128)), 1);
}

}  // namespace

// Moves that enlarge a layer, flips, canvas quarter turns and their undo and redo in
// random order, on papers whose sides the level blocks do not divide: after every step
// the merged pyramid the window keeps up to date (partial updates over the step's
// rectangle) is the one a full merge gives, and every layer's reduced levels are the ones
// built again from its full-size image.
TEST_F(PaperMerge, UndoAndRedoLeaveThePyramidAFullMergeGives) {
  using zvtest::levelsAreFresh;
  using zvtest::mergedLevels;
  zvtest::TestRng rng(0x28);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    TPaper q(nullptr, 64, 64);
    const int32_t pw = round % 2 ? 100 : 47, ph = round % 2 ? 75 : 33;
    ASSERT_EQ(q.eventEditCreate("r", q.FlowImage(), pw, ph, pw, ph, 72, false, false), ST_OK);
    CLayerMngr& n = *q.getLayerMngr();
    for (int i = 0; i < 3; ++i) {
      const int32_t idx = i == 0 ? 0 : n.insertLayer(n.getLayerCount(), pw, ph, LM_STD, false, 255, true);
      CLayerData& l = *n.getLayer(idx);
      const sSize s = l.imageSize();
      for (int32_t y = 0; y < s.y; ++y)
        for (int32_t x = 0; x < s.x; ++x)
          if ((x * 7 + y * 3 + i * 11) % 13 < 6) l.imageTC->setPixel(x, y, uint32_t(rng.next()) | 0xFF000000u);
      l.updateMipmapCaches(false);
    }
    q.makeMergedImage();
    std::string log;
    for (int step = 0; step < 14; ++step) {
      const int32_t a = int32_t(rng.below(3));
      q.EventLayerActive(q.FlowImage(), a, emLayerImage);
      udUpdateType ut = 0;
      sRect r{};
      bool done = false;
      switch (rng.below(5)) {
        case 0:
          log += " move";
          done = q.EventMultipleLayersMove(q.FlowImage(), {a}, int32_t(rng.below(21)) - 10, int32_t(rng.below(21)) - 10,
                                           false, true);
          break;
        case 1:
          log += " flip";
          done = q.EventMultipleLayersTransform({a}, int32_t(rng.below(2)), false, true);
          break;
        case 2:
          log += " turn";
          done = q.EventEditRotate(q.FlowImage(), rng.below(2) == 0, true);
          ut = udutCanvas;
          break;
        case 3:
          log += " undo";
          done = q.eventLayerUndo(q.FlowImage(), q.ActiveLayer(), r, ut);
          break;
        default:
          log += " redo";
          done = q.eventLayerRedo(q.FlowImage(), q.ActiveLayer(), r, ut);
          break;
      }
      if (!done) continue;
      if (ut & udutCanvas) {
        q.UpdateMergedImages(nullptr);
      } else {
        const sBox box = rectToBox(q.LastUpdateRect());
        q.UpdateMergedImages(&box);
      }
      SCOPED_TRACE(log);
      for (int32_t i = 0; i < q.getLayerCount(); ++i) {
        std::string where;
        EXPECT_TRUE(levelsAreFresh(*q.getLayerData(i), where)) << "layer " << i << " " << where;
      }
      const std::vector<uint32_t> partial = mergedLevels(q);
      q.makeMergedImage();
      ASSERT_EQ(partial, mergedLevels(q));
    }
    // The same document opened afresh, its levels built once from the saved pictures,
    // shows the same pyramid.
    const std::string path = zvtest::tempPath("levels.zvi");
    ASSERT_EQ(SaveDocumentFileStatus(path, q, kDocLayers), ST_OK);
    TPaper f(nullptr, 64, 64);
    ASSERT_EQ(LoadDocumentFile(path, f), ST_OK);
    f.makeMergedImage();
    EXPECT_EQ(mergedLevels(f), mergedLevels(q)) << log;
    std::remove(path.c_str());
  }
}

// Zoomed out, the view shows each level's 2 x 2 means (rounded down; the last column
// and row of an odd side counted twice) of the level above, worked here from the
// picture by hand: an opaque painted paper with a smaller layer of one flat colour on
// it, which shows up to its own edge on every level and nothing past it. The smaller
// layer held as one uniform colour and written pixel by pixel shows the same.
TEST(PaperMergeLevels, ZoomedOutViewsAverageThePictureAndStopAtALayersEdge) {
  constexpr int32_t pw = 47, ph = 33, lw = 21, lh = 13;
  constexpr uint32_t green = 0xFF20C040u;
  const auto paint = [](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t((x * 37 + y * 11) & 255) << 16 | uint32_t((x * 5 + y * 71) & 255) << 8 |
           uint32_t((x * x + 3 * y) & 255);
  };
  // The base's levels by hand, each from the one above.
  std::vector<std::vector<uint32_t>> want{{}};
  std::vector<sSize> size{{pw, ph}};
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) want[0].push_back(paint(x, y));
  for (int32_t k = 1; k < 5; ++k) {
    const sSize a = size.back(), b{(a.x + 1) / 2, (a.y + 1) / 2};
    std::vector<uint32_t> lv;
    for (int32_t y = 0; y < b.y; ++y)
      for (int32_t x = 0; x < b.x; ++x) {
        uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
          uint32_t sum = 0;
          for (int q = 0; q < 4; ++q) {
            const int32_t sx = std::min(2 * x + q % 2, a.x - 1), sy = std::min(2 * y + q / 2, a.y - 1);
            sum += (want.back()[size_t(sy * a.x + sx)] >> s) & 255;
          }
          out |= (sum / 4) << s;
        }
        lv.push_back(out);
      }
    want.push_back(std::move(lv));
    size.push_back(b);
  }
  std::vector<uint32_t> shown[2];
  for (int written = 0; written < 2; ++written) {
    SCOPED_TRACE(written ? "written" : "uniform");
    TPaper q(nullptr, 64, 64);
    ASSERT_EQ(q.eventEditCreate("v", q.FlowImage(), pw, ph, pw, ph, 72, false, false), ST_OK);
    CLayerMngr& n = *q.getLayerMngr();
    CLayerData& base = *n.getLayer(0);
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x) base.imageTC->setPixel(x, y, paint(x, y));
    base.updateMipmapCaches(false);
    const int32_t i = n.insertLayer(1, lw, lh, LM_STD, false, 255, true);
    ASSERT_GE(i, 0);
    CLayerData& small = *n.getLayer(i);
    if (written)
      for (int32_t y = 0; y < lh; ++y)
        for (int32_t x = 0; x < lw; ++x) small.imageTC->setPixel(x, y, green);
    else
      small.imageTC->FillAll(green);
    small.updateMipmapCaches(false);
    q.makeMergedImage();
    for (int32_t k = 1; k < 5; ++k) {
      const TTC& img = *q.GetMergedImage(k);
      ASSERT_EQ(img.width(), size[size_t(k)].x);
      ASSERT_EQ(img.height(), size[size_t(k)].y);
      const int32_t gw = (lw + (1 << k) - 1) >> k, gh = (lh + (1 << k) - 1) >> k;
      for (int32_t y = 0; y < img.height(); ++y)
        for (int32_t x = 0; x < img.width(); ++x) {
          const uint32_t w = x < gw && y < gh ? green : want[size_t(k)][size_t(y * img.width() + x)];
          ASSERT_EQ(img.getColor(x, y), w) << "level " << k << " at " << x << "," << y;
        }
    }
    shown[written] = zvtest::mergedLevels(q);
  }
  EXPECT_EQ(shown[0], shown[1]);
}
