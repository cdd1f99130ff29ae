// A whole-pixel move of a layer, its linked mask or its mask alone within a soft selection,
// applied after the transform was started with each sampling: the frame is the selected
// content, and every pixel is what the cut and the laying over give by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ZvTest.h"
#include "document/Paper.h"
#include "document/layers/Layer.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zvt_transform_selectionMoveByHand_test {

using namespace zv;

namespace {

constexpr int32_t kW = 41, kH = 33;
constexpr int32_t kDx = 7, kDy = -3;

uint32_t hdiv255(uint32_t x) { return uint32_t((uint64_t(x) * 32897u) >> 23); }

struct Px {
  int b, g, r, a;
};
Px px(uint32_t c) { return {int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255), int(c >> 24)}; }

// A colour of alpha w laid over d.
Px over(Px s, int w, Px d) {
  if (w == 0) return d;
  if (w == 255 || d.a == 0) return {s.b, s.g, s.r, w};
  const double da = d.a * (255.0 - w) / 255.0, a = w + da;
  auto ch = [&](int cs, int cd) { return int((cs * w + cd * da) / a + 0.5); };
  return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), int(a + 0.5)};
}

enum Kind { plain, linkedMask, maskAlone, inSet, hidingMaskAlone };
const char* kNames[] = {"layer", "layer with a linked mask", "mask alone", "layer in a set",
                        "mask alone, made hiding (default 255)"};

struct Doc {
  TPaper a{nullptr, 64, 64};
  int32_t li = 1;
  std::vector<uint32_t> img;  // paper pixels of the layer before
  std::vector<int> mask;      // paper pixels of the mask before (-1: none)
  std::vector<int> sel;       // paper selection
  uint8_t def = 0;

  explicit Doc(Kind kind) {
    zvtest::TestRng rng(11);
    EXPECT_EQ(a.eventEditCreate("a", a.FlowImage(), kW, kH, kW, kH, 72, false, false), ST_OK);
    EXPECT_TRUE(a.eventLayerAdd(a.FlowImage(), LM_STD, true));
    CLayerData& l = *a.getLayerData(1);
    for (int32_t y = 0; y < l.imageTC->Height(); ++y)
      for (int32_t x = 0; x < l.imageTC->Width(); ++x) {
        const uint32_t al[] = {0, 255, 255, 128, uint32_t(rng.byte())};
        l.imageTC->setPixel(x, y, (uint32_t(rng.next()) & 0xFFFFFFu) | al[rng.below(5)] << 24);
      }
    l.updateMipmapCaches(false);
    if (kind == linkedMask || kind == maskAlone || kind == hidingMaskAlone) {
      EXPECT_TRUE(a.eventSelectRect(a.FlowImage(), 1, {2, 2}, {38, 30}, matNew, true));
      EXPECT_TRUE(a.EventLayerMaskCreateFromSelection(1, a.getMaskMngr()->getCurIndex(),
                                                      kind == hidingMaskAlone ? lmHide : lmReveal, true));
      if (l.readLinkMask() != (kind == linkedMask)) {
        EXPECT_TRUE(a.EventLayerMaskLink(1, kind == linkedMask, true));
      }
      CBlockVCH& mk = *l.GetFullLayerMask();
      for (int32_t y = 0; y < mk.Height(); ++y)
        for (int32_t x = 0; x < mk.Width(); ++x) mk.setPixel(x, y, rng.byte());
      l.UpdateMaskMipmapCaches();
      a.eventSelectDelete(a.FlowImage(), 1, true);
    }
    if (kind == inSet) {
      EXPECT_TRUE(a.eventLayersetCreateFromSelectedLayers(1, LM_STD, "s", {1}, true));
      li = 2;
    }
    // A soft selection: hard and half values, noise, and some cut to 0 inside.
    EXPECT_TRUE(a.eventSelectRect(a.FlowImage(), li, {8, 9}, {27, 25}, matNew, true));
    CMaskData& sm = *a.getMaskMngr()->getActiveMask();
    CBlockVCH& si = *sm.getMaskImage(0);
    const TPoint svp = sm.viewPosition();
    for (int32_t y = 9; y < 25; ++y)
      for (int32_t x = 8; x < 27; ++x) {
        const uint8_t v[] = {255, 255, 128, 0, rng.byte()};
        si.setPixel(x + svp.x, y + svp.y, v[rng.below(5)]);
      }
    sm.updateMipmap();
    CLayerData& L = *a.getLayerData(li);
    def = L.readDefaultMaskValue();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        img.push_back(layerAt(L, x, y));
        mask.push_back(L.HasLayerMask() ? maskAt(L, x, y) : -1);
        sel.push_back(si.pixelGet2(x + svp.x, y + svp.y, 0));
      }
    a.EventLayerActive(a.FlowImage(), li,
                       kind == maskAlone || kind == hidingMaskAlone ? emLayerMask : emLayerImage);
  }
  static uint32_t layerAt(const CLayerData& L, int32_t x, int32_t y) {
    const int32_t lx = x + L.ViewPos.x, ly = y + L.ViewPos.y;
    return lx >= 0 && ly >= 0 && lx < L.imageTC->Width() && ly < L.imageTC->Height() ? L.imageTC->getColor(lx, ly)
                                                                                   : 0x00FFFFFFu;
  }
  static int maskAt(const CLayerData& L, int32_t x, int32_t y) {
    const TPoint m = L.readMaskViewPos();
    return L.GetFullLayerMask()->pixelGet2(x + m.x, y + m.y, L.readDefaultMaskValue());
  }
  int s(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < kW && y < kH ? sel[size_t(y * kW + x)] : 0; }
  uint32_t i0(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < kW && y < kH ? img[size_t(y * kW + x)] : 0x00FFFFFFu;
  }
  int m0(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < kW && y < kH ? mask[size_t(y * kW + x)] : def; }
};

}  // namespace

TEST(SelectionMoveByHand, EveryMethodMovesTheSelectedPartAsWorkedOut) {
  for (const Kind kind : {plain, linkedMask, maskAlone, inSet, hidingMaskAlone}) {
    std::vector<uint32_t> ref;
    for (const eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
      SCOPED_TRACE(testing::Message() << kNames[kind] << ", started with method " << int(m));
      Doc d(kind);
      SCOPED_TRACE(testing::Message() << "default mask value " << int(d.def));
      if (kind == hidingMaskAlone) {
        ASSERT_EQ(d.def, 255);
      }
      TPaper& a = d.a;
      ASSERT_TRUE(a.doLayerTransform(tmFreeTransform, m));
      TSelectTransform& T = *a.FreeTransformer();
      // The frame: the bounding box of the selection's non-zero bytes.
      int32_t x0 = kW, y0 = kH, x1 = 0, y1 = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          if (d.s(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      const TPointF tl = T.ViewMarkerPoint(mtTopLeft), br = T.ViewMarkerPoint(mtBottomRight);
      EXPECT_EQ(tl.x, float(x0));
      EXPECT_EQ(tl.y, float(y0));
      EXPECT_EQ(br.x, float(x1));
      EXPECT_EQ(br.y, float(y1));
      T.setTransformPoints({tl.x + kDx, tl.y + kDy}, {br.x + kDx, tl.y + kDy}, {br.x + kDx, br.y + kDy},
                           {tl.x + kDx, br.y + kDy});
      T.FModify = true;
      ASSERT_TRUE(a.doTransformEnd(true));
      const CLayerData& L = *a.getLayerData(d.li);
      std::vector<uint32_t> got;
      int bad = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const int v = d.s(x, y), w = d.s(x - kDx, y - kDy);
          const uint32_t gi = Doc::layerAt(L, x, y);
          got.push_back(gi);
          // The image.
          Px want = px(d.i0(x, y));
          bool blended = false;
          if (kind != maskAlone && kind != hidingMaskAlone) {
            want.a = int(hdiv255(uint32_t(want.a) * uint32_t(255 - v)));
            Px cs = px(d.i0(x - kDx, y - kDy));
            const int cw = int(hdiv255(uint32_t(cs.a) * uint32_t(w)));
            // Laying over a translucent pixel rounds its own way: one step either side.
            blended = cw != 0 && cw != 255 && want.a != 0;
            want = over(cs, cw, want);
          }
          const Px g = px(gi);
          const bool hard = (v == 0 || v == 255) && (w == 0 || w == 255);
          const int tol = hard && !blended ? 0 : 1;
          bool ok = std::abs(g.a - want.a) <= tol;
          // Colours compared as they show, times their alpha: a faint blend's colour
          // moves with the rounding of its alpha.
          auto near = [&](int gc, int wc) { return std::abs(gc * g.a - wc * want.a) <= tol * 255 + tol * std::max(g.a, want.a); };
          if (want.a && g.a) ok = ok && near(g.b, want.b) && near(g.g, want.g) && near(g.r, want.r);
          if (!ok && ++bad < 6)
            ADD_FAILURE() << "image at " << x << "," << y << " sel " << v << " from " << w << std::hex << " got " << gi
                          << " want " << want.a << "/" << want.r << "/" << want.g << "/" << want.b;
          // The mask.
          if (d.mask[size_t(y * kW + x)] >= 0) {
            const int k0 = d.m0(x, y);
            int k = k0;
            if (kind == linkedMask || kind == maskAlone || kind == hidingMaskAlone) {
              k = int(hdiv255(uint32_t(v * d.def + (255 - v) * k0)));
              // The mask grid holds the selected part blended toward the default value by
              // the selection, and it is laid by the selection: a soft edge counts twice.
              // Toward the default, not toward 0: a mask at its default moved within a soft
              // selection stays at its default (toward 0 it would take a dark ring, 191
              // where half selected, when the default is 255).
              const int ms = int(hdiv255(uint32_t(d.m0(x - kDx, y - kDy) * w + d.def * (255 - w))));
              k = int(hdiv255(uint32_t((255 - w) * k + w * ms)));
            }
            const int gm = Doc::maskAt(L, x, y);
            got.push_back(uint32_t(gm));
            if (std::abs(gm - k) > (hard ? 0 : 1) && ++bad < 6)
              ADD_FAILURE() << "mask at " << x << "," << y << " sel " << v << " from " << w << " got " << gm
                            << " want " << k;
          }
        }
      EXPECT_EQ(bad, 0);
      if (ref.empty())
        ref = got;
      else
        EXPECT_EQ(got, ref) << "another method started the transform";
      // The selection moved with the part.
      CMaskData& sm = *a.getMaskMngr()->getActiveMask();
      const TPoint svp = sm.viewPosition();
      int selBad = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          if (int(sm.getMaskImage(0)->pixelGet2(x + svp.x, y + svp.y, 0)) != d.s(x - kDx, y - kDy) && ++selBad < 4)
            ADD_FAILURE() << "selection at " << x << "," << y;
    }
  }
}

}  // namespace zvt_transform_selectionMoveByHand_test
