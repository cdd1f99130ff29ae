// Results pinned across machines. The packed rows (SSE2, AVX2, AVX-512) are checked against
// the plain loops elsewhere, but only on the processor that runs the suite; here the bytes
// of many seeded cases are hashed and the hash pinned, so a processor that takes other rows
// and gets other bytes fails. The same cases run again with the wider sets switched off
// (ZV_VECTOR_LEVEL, see tests/CMakeLists.txt), which must give the same hashes. The pinned
// values were taken with ZV_VECTOR_LEVEL=scalar: the plain forms wherever there are any.
// A mismatch lists each case's hash, to set beside a run with the plain forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../filters/filterBlock.h"
#include "ZvTest.h"
#include "brush/Gradient.h"
#include "brush/PenShape6.h"
#include "document/Paper.h"
#include "document/layers/Layer.h"
#include "filters/FilterTable.h"
#include "filters/fltObj.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"
#include "pixels/pixelPut.h"
#include "pixels/vtcDab.h"
#include "transform/selectTransform.h"

namespace zvt_document_PinnedBytes_test {

using namespace zv;

namespace {

// FNV-1a, 64 bits.
struct Hash {
  uint64_t h = 0xCBF29CE484222325ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  }
  void add(uint64_t v) { add(&v, sizeof v); }
  void add(const TMTC& img) {
    for (int32_t y = 0; y < img.height(); ++y) add(img.pixel(0, y), size_t(img.width()) * 4);
  }
};

// The hashes of the cases of one area, and the hash of them all.
struct Cases {
  std::vector<std::pair<std::string, uint64_t>> each;
  void add(std::string name, uint64_t h) { each.emplace_back(std::move(name), h); }
  uint64_t all() const {
    Hash h;
    for (const auto& [name, v] : each) {
      h.add(name.data(), name.size());
      h.add(v);
    }
    return h.h;
  }
  std::string list() const {
    std::string s;
    char buf[40];
    for (const auto& [name, v] : each) {
      std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
      s += "  " + name + " " + buf + "\n";
    }
    return s;
  }
};

void expectPinned(const Cases& c, uint64_t pinned) {
  EXPECT_EQ(c.all(), pinned) << "level " << int(vectorLevelAllowed()) << "; the cases:\n" << c.list();
}

// Noise with every kind of alpha: clear, opaque and in between.
uint32_t noisePixel(zvtest::TestRng& rng) {
  const uint32_t c = uint32_t(rng.next());
  switch (rng.below(4)) {
    case 0:
      return c & 0x00FFFFFFu;
    case 1:
      return c | 0xFF000000u;
    default:
      return c;
  }
}

void fillNoise(TMTC& img, uint64_t seed) {
  zvtest::TestRng rng(seed);
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x) *img.pixel(x, y) = sBGRA::fromU32(noisePixel(rng));
}

// Every routine of the blend table, each once.
std::vector<fptrPixelPut4core> blendKernels() {
  std::vector<fptrPixelPut4core> out;
  for (uint32_t m = 0; m < LM_COUNT; ++m)
    if (const SLayerParam* p = getLayerParam(m))
      for (fptrPixelPut4core f : {p->fnPutA, p->fnPut, p->fnBlt, p->fnMix})
        if (f && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  return out;
}

}  // namespace

// Rows of every length up to past two AVX-512 widths, at opacities about the rounding edges.
TEST(PinnedBytes, BlendRows) {
  Cases c;
  const std::vector<fptrPixelPut4core> kernels = blendKernels();
  ASSERT_GT(kernels.size(), 40u);
  zvtest::TestRng rng(82);
  for (size_t k = 0; k < kernels.size(); ++k) {
    Hash h;
    for (const size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100})
      for (const uint8_t op : {0, 1, 127, 128, 200, 254, 255}) {
        std::vector<sBGRA> dst(n), src(n);
        for (size_t i = 0; i < n; ++i) {
          dst[i] = sBGRA::fromU32(noisePixel(rng));
          src[i] = sBGRA::fromU32(noisePixel(rng));
        }
        blendRow(kernels[k], dst.data(), src.data(), n, op);
        h.add(dst.data(), n * sizeof(sBGRA));
      }
    c.add("kernel " + std::to_string(k), h.h);
  }
  expectPinned(c, 0x781b55b2eb88e636ull);
}

// Round dabs through every routine: small and large radii, clipped at the edges.
TEST(PinnedBytes, Dabs) {
  Cases c;
  TPutState st;
  SPutContext& put = st.put();
  TFallOffTable& t = st.fallOffTable();
  for (int32_t i = 0; i < kFallOffEntries; ++i) t[i] = (255 - (i >> 3)) << 16;
  put.pixel4 = SetPixel4ViaCallback;
  const std::vector<fptrPixelPut4core> kernels = blendKernels();
  for (size_t k = 0; k < kernels.size(); ++k) {
    put.put4 = kernels[k];
    TMTC img(97, 61);
    fillNoise(img, 7);
    for (const uint32_t colour : {0x80C03010u, 0xFF2050F0u, 0x01FFFFFFu}) {
      drawDotOnImage(put, img, colour, 48.3f, 30.6f, 40.0f, 0.8f);
      drawDotOnImage(put, img, colour, 95.7f, 10.2f, 9.5f, 1.0f);
      drawDotOnImage(put, img, colour, 3.1f, 59.9f, 2.25f, 0.5f);
      drawDotOnImage(put, img, colour, 50.0f, 30.0f, 300.0f, 0.3f);
    }
    Hash h;
    h.add(img);
    c.add("kernel " + std::to_string(k), h.h);
  }
  expectPinned(c, 0x4cca32d5a1d5429eull);
}

// The stroke's round dabs (the playback's dab): soft and hard, thin and round, turned,
// without smoothing, into the 8-bit flow and onto colour, partly off the target.
TEST(PinnedBytes, RoundDabs) {
  Cases c;
  zvtest::TestRng rng(43);
  const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng.below(100000)) / 100000.0f; };
  TChannel ch(131, 77);
  TMTC img(131, 77);
  for (int target = 0; target < 2; ++target) {
    ch.fillBox(0, 0, 131, 77, uint8_t(40));
    fillNoise(img, 9);
    for (int i = 0; i < 400; ++i) {
      TShapeRenderParam p{};
      p.x = uniform(-20.0f, 151.0f);
      p.y = uniform(-20.0f, 97.0f);
      p.diameter = i % 3 == 0 ? uniform(0.3f, 8.0f) : uniform(8.0f, 90.0f);
      p.roundness = i % 3 == 0 ? 1.0f : uniform(0.05f, 1.0f);
      const float angle = uniform(0.0f, 6.3f);
      p.radian = angle;
      p.radcos = std::cos(angle);
      p.radsin = std::sin(angle);
      p.hardness = i % 4 == 0 ? 1.0f : uniform(0.0f, 1.0f);
      p.opacity = uint8_t(1 + rng.below(255));
      p.antiAlias = i % 5 != 0;
      p.color = sBGRA::fromU32(noisePixel(rng) | 0xFF000000u);
      TShapeRenderer r;
      if (target == 0) {
        r.SetTarget(&ch, nullptr);
      } else {
        r.SetTarget(nullptr, &img);
        r.SetRenderMode(1);
      }
      r.Rendering(p);
    }
  }
  Hash a, b;
  for (int32_t y = 0; y < ch.height(); ++y) a.add(ch.byteAt(0, y), size_t(ch.width()));
  b.add(img);
  c.add("flow", a.h);
  c.add("colour", b.h);
  expectPinned(c, 0xcc7bf5c2b9fea6d6ull);
}

namespace {

std::unique_ptr<TMTC> mergeWholeLevel(TPaper& q, int32_t level) {
  const sSize s = q.MergedLevelSize(level);
  auto out = std::make_unique<TMTC>(s.x, s.y);
  TMergeBands bands;
  q.MergeLayerEx(*out, level, {0, 0}, {0, 0, s.x, s.y}, bands, false);
  return out;
}

// Layers of many modes and opacities, a set, a pass-through set, a clipped layer and a
// mask, on an odd size. (No dithered layer: its pattern is seeded afresh each run.)
void buildPaper(TPaper& q, int32_t w, int32_t h) {
  q.changePaperSize(nullptr, w, h);
  CLayerMngr& n = *q.getLayerMngr();
  zvtest::TestRng rng(11);
  auto noise = [&](int32_t at, TLayerMode mode, uint8_t op) {
    const int32_t i = n.insertLayer(at, w, h, mode, false, op, true);
    CLayerData& l = *n.getLayer(i);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) l.imageTC->setPixel(x, y, noisePixel(rng));
    l.updateMipmapCaches(false);
    return i;
  };
  noise(0, LM_STD, 255);
  int32_t e = n.InsertLayerSet(1, LM_PASSTHROUGH, "pt", 255, true);
  n.getLayer(e)->setOpacity(170);
  noise(e, LM_MUL, 255);
  e = n.InsertLayerSet(e + 1, LM_SCR, "inner", 200, true);
  noise(e, LM_OVLY, 255);
  for (const TLayerMode m :
       {LM_ADD, LM_SUB, LM_HARDLIGHT, LM_SOFTLIGHT, LM_HUE, LM_LUMINOSITY, LM_DARK, LM_LIGHT})
    noise(n.getLayerCount(), m, uint8_t(97 + 13 * int(m)));
  noise(n.getLayerCount(), LM_STD, 180);
  const int32_t b = noise(n.getLayerCount(), LM_STD, 255);
  ASSERT_TRUE(n.getLayer(b)->CreateLayerMask(lmReveal));
  const int32_t c = noise(n.getLayerCount(), LM_DIF, 255);
  n.getLayer(c)->ChangeUnderLyrClip(true);
}

}  // namespace

// Every level of the merged picture, then a free transform of the bottom layer drawn by
// each mapping method, and the picture of the resting frame.
TEST(PinnedBytes, MergesAndTheTransformSamplers) {
  Cases c;
  constexpr int32_t w = 203, h = 141;
  TPaper q(nullptr, 64, 64);
  buildPaper(q, w, h);
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    Hash h;
    h.add(*mergeWholeLevel(q, k));
    c.add("level " + std::to_string(k), h.h);
  }
  q.getLayerMngr()->setCurIndex(0);
  for (const eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
    TSelectTransform t;
    ASSERT_EQ(t.setFirstParam({20, 20, 120, 100}, ttLayerImage, {w, h}, m), ST_OK);
    t.setTransformPoints({30, 10}, {170, 25}, {140, 130}, {15, 95});
    t.SnapViewPoints();
    q.setFreeTransformer(&t);
    for (int32_t k = 0; k < 2; ++k) {
      Hash h;
      h.add(*mergeWholeLevel(q, k));
      c.add("method " + std::to_string(int(m)) + " level " + std::to_string(k), h.h);
    }
    q.renderTransformRest();
    Hash h;
    h.add(*mergeWholeLevel(q, 0));
    c.add("method " + std::to_string(int(m)) + " at rest", h.h);
    q.setFreeTransformer(nullptr);
  }
  expectPinned(c, 0xf774a71f1f9e30b7ull);
}

// Every filter of the table at its initial values and at values away from them, on noise
// with every alpha and on opaque noise, under a selection that weighs pixels partly.
TEST(PinnedBytes, Filters) {
  Cases c;
  const auto translucent = [](int32_t x, int32_t y) {
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
  };
  const auto opaque = [&](int32_t x, int32_t y) { return translucent(x, y) | 0xFF000000u; };
  const auto patchy = [](const CMaskData*, TPoint, int32_t x, int32_t y) {
    return (x * 37 + y * 11) % 300 - 20;
  };
  for (const SFilterInfo& f : filterTable()) {
    SFltRecord moved = lastFilterValues(f);
    for (const SFltKey& k : f.keys) {
      if (std::string(k.name) == "seed") continue;
      const double v = k.kind == eFltKeyKind::flag ? 1 : k.min + (k.max - k.min) * 0.3;
      std::string why;
      ASSERT_TRUE(
          setFilterKey(f, moved, k.name,
                       k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why))
          << f.name << ": " << why;
    }
    Hash h;
    int32_t pass = 0;
    for (const SFltRecord& r : {lastFilterValues(f), moved})
      for (const auto& picture : {std::function<uint32_t(int32_t, int32_t)>(translucent),
                                  std::function<uint32_t(int32_t, int32_t)>(opaque)}) {
        zvtest::Block b(71, 53, picture);
        if (++pass % 2 == 0) b.p.fnEffectMask = patchy;
        b.p.dstRect = {3, 2, 67, 50};
        h.add(uint64_t(f.kernel(&b.p, r.data(), r.len)));
        const std::vector<uint32_t> all = b.all();
        h.add(all.data(), all.size() * 4);
      }
    c.add(f.name, h.h);
  }
  expectPinned(c, 0x1fc3b65822409cd8ull);
}

// The two filters the table leaves out, as they take a block of their own rather than a
// keyed record: the custom 5 x 5 (an emboss and a sharpen with an offset) and the gradient
// map (both directions, with the alpha kept or not), on the same pictures as above.
TEST(PinnedBytes, TheCustomMatrixAndTheGradientMap) {
  const SFilterInfo* custom = findFilterByCode(kFltCustom);
  const SFilterInfo* gradientMap = findFilterByCode(kFltGradientMap);
  ASSERT_TRUE(custom && gradientMap);
  Cases c;
  const auto translucent = [](int32_t x, int32_t y) {
    uint32_t v = uint32_t(x) * 83492791u ^ uint32_t(y) * 2654435761u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
  };
  const auto opaque = [&](int32_t x, int32_t y) { return translucent(x, y) | 0xFF000000u; };
  const auto patchy = [](const CMaskData*, TPoint, int32_t x, int32_t y) {
    return (x * 29 + y * 13) % 300 - 20;
  };
  // Each kernel on both pictures, the second time under the partial selection.
  const auto run = [&](const std::string& name, const std::function<bool(sFlt4Params*)>& kernel) {
    Hash h;
    for (const auto& picture : {std::function<uint32_t(int32_t, int32_t)>(translucent),
                                std::function<uint32_t(int32_t, int32_t)>(opaque)})
      for (bool masked : {false, true}) {
        zvtest::Block b(71, 53, picture);
        if (masked) b.p.fnEffectMask = patchy;
        b.p.dstRect = {3, 2, 67, 50};
        h.add(uint64_t(kernel(&b.p)));
        const std::vector<uint32_t> all = b.all();
        h.add(all.data(), all.size() * 4);
      }
    c.add(name, h.h);
  };

  SFltCustom emboss;
  initFltCustom(emboss);
  const int32_t e[25] = {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
  std::memcpy(emboss.matrix, e, sizeof e);
  emboss.scale = 4;
  SFltCustom sharpen;
  initFltCustom(sharpen);
  const int32_t s[25] = {-1, 0, -2, 0, -1, 0, -3, -5, -3, 0, -2, -5, 61, -5, -2, 0, -3, -5, -3, 0, -1, 0, -2, 0, -1};
  std::memcpy(sharpen.matrix, s, sizeof s);
  sharpen.scale = 19;
  sharpen.offset = -37;
  for (const auto& [name, m] : {std::pair<const char*, SFltCustom>{"custom emboss", emboss},
                                std::pair<const char*, SFltCustom>{"custom sharpen", sharpen}})
    run(name, [&, m = m](sFlt4Params* p) {
      SFltCustom block = m;
      sFltObjComplex h;
      initFltObjComplex(h, 1, uint16_t(sizeof block));
      h.data = reinterpret_cast<uint8_t*>(&block);
      return custom->kernel(p, &h, kFltObjComplexLen);
    });

  // Three stops, one of them translucent, so the map blends colour and alpha.
  CColorSlotGroup grad;
  grad.setColor(0, 0xFF0000FFu, 255, 65536);
  grad.setColor(1, 0x8020C060u, 160, 65536);
  grad.setColor(2, 0xFFFF4000u, 255, 65536);
  grad.refresh();
  for (bool reverse : {false, true})
    for (bool protect : {false, true})
      run(std::string("gradient map") + (reverse ? " reversed" : "") + (protect ? " keeping alpha" : ""),
          [&](sFlt4Params* p) {
            sFltObjGradientMap r;
            initFltObjGradientMap(r);
            r.crsg = &grad;
            r.reverse = reverse;
            r.protect = protect;
            return gradientMap->kernel(p, &r, kFltObjGradientMapLen);
          });
  expectPinned(c, 0xe4eafbd565001a7bull);
}

// The switch the level runs rely on: a level named in the environment holds back the
// wider rows (without it the runs above would all test the widest).
TEST(PinnedBytes, TheLevelSwitchHoldsBackTheWiderRows) {
  const char* e = std::getenv("ZV_VECTOR_LEVEL");
  const std::string level = e ? e : "";
  if (level == "scalar") {
    EXPECT_EQ(vectorLevelAllowed(), EVectorLevel::scalar);
    EXPECT_EQ(findBlendRow(bltSTD), nullptr);
  }
  if (level == "scalar" || level == "sse2") { EXPECT_FALSE(cpuHasAVX2()); }
  if (level == "sse2") { EXPECT_NE(findBlendRow(bltSTD), nullptr); }
  if (level == "scalar" || level == "sse2" || level == "avx2") { EXPECT_FALSE(cpuHasAVX512()); }
  if (level == "avx512") { EXPECT_FALSE(cpuHasAVX512VBMI() || cpuHasAVX512VNNI()); }
  if (level.empty()) { EXPECT_EQ(vectorLevelAllowed(), EVectorLevel::all); }
}

}  // namespace zvt_document_PinnedBytes_test
