// The quick display against pre-images worked out here in double precision: each shown
// pixel is the source pixel under the centre of its paper pixel, mapped back by the frame's
// homography (ratio 100), by the inverse bilinear map (ratio 0) or by their mean (ratio 50).
// The layer's pixels name their own coordinates, so a wrong pick reads as a wrong place.
// Pixels whose pre-image lies within a hair of a pixel edge are left out: the display's
// single precision may fall either way there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <random>

#include "DisplayArith.h"
#include "document/layers/Layer.h"
#include "pixels/mask2.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"

namespace zv {
namespace zvt_transform_previewPreimage_test {
namespace {

constexpr int32_t kW = 300, kH = 260, kPW = 400, kPH = 360;

struct P2 {
  double x, y;
};

// Homography taking the four frame corners to the corners of the source rectangle.
struct Homography {
  double h[8];
  static std::optional<Homography> fit(const P2 (&d)[4], const P2 (&s)[4]) {
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
      const double x = d[i].x, y = d[i].y, u = s[i].x, v = s[i].y;
      double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u}, r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
      std::copy(r0, r0 + 9, a[2 * i]);
      std::copy(r1, r1 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
      int p = c;
      for (int r = c + 1; r < 8; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
      if (std::fabs(a[p][c]) < 1e-12) return std::nullopt;
      std::swap(a[p], a[c]);
      for (int r = 0; r < 8; ++r)
        if (r != c) {
          const double f = a[r][c] / a[c][c];
          for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Homography H;
    for (int c = 0; c < 8; ++c) H.h[c] = a[c][8] / a[c][c];
    return H;
  }
  P2 operator()(P2 p) const {
    const double w = h[6] * p.x + h[7] * p.y + 1;
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
  }
};

// (u, v) in the unit square widened by tol (narrowed when negative) with p = P0 + u top + v left + u v twist, if any.
std::optional<P2> inverseBilinear(const P2 (&q)[4], P2 p, double tol = 1e-9) {
  const P2 e{q[1].x - q[0].x, q[1].y - q[0].y}, f{q[3].x - q[0].x, q[3].y - q[0].y},
      g{q[2].x - q[1].x - q[3].x + q[0].x, q[2].y - q[1].y - q[3].y + q[0].y}, h{p.x - q[0].x, p.y - q[0].y};
  auto cross = [](P2 a, P2 b) { return a.x * b.y - a.y * b.x; };
  // h - u e = v (f + u g), so cross(h - u e, f + u g) = 0: a quadratic in u.
  const double A = cross(g, e), B = cross(h, g) - cross(e, f), C = cross(h, f);
  double us[2];
  int n = 0;
  if (std::fabs(A) < 1e-9) {
    if (std::fabs(B) < 1e-12) return std::nullopt;
    us[n++] = -C / B;
  } else {
    const double D = B * B - 4 * A * C;
    if (D < 0) return std::nullopt;
    us[n++] = (-B + std::sqrt(D)) / (2 * A);
    us[n++] = (-B - std::sqrt(D)) / (2 * A);
  }
  for (int i = 0; i < n; ++i) {
    const double u = us[i];
    const double kx = f.x + g.x * u, ky = f.y + g.y * u;
    const double v = std::fabs(kx) > std::fabs(ky) ? (h.x - e.x * u) / kx : (h.y - e.y * u) / ky;
    if (u >= -tol && u <= 1 + tol && v >= -tol && v <= 1 + tol) return P2{u, v};
  }
  return std::nullopt;
}

// A selection moving within the layer: what leaves its place keeps alpha
// (255 - selection) of what was there, and the moved part lies over it.
using namespace displayarith;

uint32_t colourAt(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) | uint32_t(y) << 12; }
uint8_t maskAt(int32_t x, int32_t y) { return uint8_t(x * 7 + y * 13 + (x * y >> 3)); }

TEST(TransformDisplayPreimage, NearestPicksThePixelUnderTheMappedCentre) {
  auto l = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(l->createLayer(kW, kH, 32, LM_STD, ltRaster));
  l->viewSize = {kW, kH};
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) l->imageTC->setPixel(x, y, colourAt(x, y));
  ASSERT_TRUE(l->CreateLayerMask(kW, kH, 0));
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) l->GetFullLayerMask()->setPixel(x, y, maskAt(x, y));
  l->readLayerMaskData().Link = true;
  const uint8_t def = l->readDefaultMaskValue();
  // A selection over part of the layer, mostly full, partly graded.
  const int32_t sx0 = 20, sy0 = 16, sx1 = 260, sy1 = 230;
  CMaskData sel(0, kPW, kPH);
  for (int32_t y = sy0; y < sy1; ++y)
    for (int32_t x = sx0; x < sx1; ++x) sel.Image()->setPixel(x, y, (x / 9 + y / 7) % 3 ? 255 : uint8_t(x + y));
  auto sl = [&](int32_t x, int32_t y) -> uint32_t { return sel.Image()->pixelGet2(x, y, 0); };
  auto imgAt = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < kW && y < kH ? colourAt(x, y) : 0x00FFFFFFu;
  };
  auto mskAt = [&](int32_t x, int32_t y) -> uint32_t {
    return x >= 0 && y >= 0 && x < kW && y < kH ? maskAt(x, y) : def;
  };

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> U(0, 1);
  int checked = 0, edge = 0;
  for (int frame = 0; frame < 8; ++frame) {
    // Scaled, turned, corners pulled apart; some reach off the paper.
    const float a = U(rng) * 2 * std::numbers::pi_v<float>, s = 0.5f + 1.1f * U(rng);
    const float cx = kPW * (0.2f + 0.6f * U(rng)), cy = kPH * (0.2f + 0.6f * U(rng));
    const float q0[4][2] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    TPointF p[4];
    for (int i = 0; i < 4; ++i) {
      const float dx = (q0[i][0] - kW / 2.f) * s + 60 * (U(rng) - 0.5f), dy = (q0[i][1] - kH / 2.f) * s + 60 * (U(rng) - 0.5f);
      p[i] = {cx + std::cos(a) * dx - std::sin(a) * dy, cy + std::sin(a) * dx + std::cos(a) * dy};
    }
    for (const eTransformTarget target :
         {ttLayerImage, ttLayerMask, ttLayerImageWithSelection, ttLayerMaskWithSelection})
      for (const uint32_t ratio : {0u, 50u, 100u}) {
        const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
        const bool imageMoves = target == ttLayerImage || target == ttLayerImageWithSelection;
        const double fx0 = withSel ? sx0 : 0, fy0 = withSel ? sy0 : 0, fw = withSel ? sx1 - sx0 : kW,
                     fh = withSel ? sy1 - sy0 : kH;
        TSelectTransform T;
        if (withSel) T.setSrcMask(&sel, kPW, kPH);
        ASSERT_EQ(T.setFirstParam(withSel ? sRect{sx0, sy0, sx1, sy1} : sRect{0, 0, kW, kH}, target, {kPW, kPH},
                                  mmNearestNeighbor),
                  ST_OK);
        T.setTransformPoints(p[0], p[1], p[2], p[3]);
        T.changePerspectiveRatio(ratio);
        T.SnapViewPoints();
        if (!T.transformPointsIsConvex()) continue;
        P2 d[4];
        for (int i = 0; i < 4; ++i) d[i] = {T.FSnapViewPoints[i].x, T.FSnapViewPoints[i].y};
        const P2 src[4] = {{fx0, fy0}, {fx0 + fw, fy0}, {fx0 + fw, fy0 + fh}, {fx0, fy0 + fh}};
        const auto H = Homography::fit(d, src);
        ASSERT_TRUE(H);
        for (int32_t L : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "frame " << frame << " target " << int(target) << " ratio " << ratio
                                          << " level " << L);
          const int32_t pw = kPW >> L, ph = kPH >> L, sc = 1 << L;
          const sBox V{-7, -5, pw + 13, ph + 9};
          for (int32_t y0 = 0; y0 < V.h; y0 += 37) {
            const sBox b{V.x, V.y + y0, V.w, std::min(37, V.h - y0)};
            TMTC img(b.w, b.h);
            TChannel msk(b.w, b.h);
            ASSERT_TRUE(T.PreviewLayer(*l, L, b, img, &msk));
            for (int32_t j = 0; j < b.h; ++j)
              for (int32_t i = 0; i < b.w; ++i) {
                const int32_t x = b.x + i, y = b.y + j;
                const P2 c{(x + 0.5) * sc, (y + 0.5) * sc};
                // The pre-image of the pixel's centre (level-0 paper units), if any.
                std::optional<P2> pre;
                const bool onPaper = x >= 0 && y >= 0 && x < pw && y < ph;
                if (onPaper) {
                  const P2 hp = (*H)(c);
                  const auto uv = inverseBilinear(d, c);
                  const std::optional<P2> bp =
                      uv ? std::optional<P2>(P2{fx0 + uv->x * fw, fy0 + uv->y * fh}) : std::nullopt;
                  if (ratio == 100) pre = hp;
                  else if (ratio == 0) pre = bp;
                  else pre = bp ? P2{(hp.x + bp->x) / 2, (hp.y + bp->y) / 2} : hp;
                }
                const double band = ratio == 50 ? 0.02 : 0.003;
                // Near the frame's outline (and, at ratio 50, near the edges of the band
                // where the bilinear part still counts) either answer may stand.
                bool unsure = onPaper && ratio != 100 &&
                              inverseBilinear(d, c, band).has_value() != inverseBilinear(d, c, -band).has_value();
                if (pre) {
                  const double fx = pre->x - std::floor(pre->x), fy = pre->y - std::floor(pre->y);
                  // The bilinear solution takes its coefficients to whole numbers first,
                  // which moves it by a few hundredths of a pixel.
                  const double hair = ratio == 100 ? 0.02 : 0.06;
                  unsure = unsure || fx < hair || fx > 1 - hair || fy < hair || fy > 1 - hair;
                }
                if (unsure) {
                  ++edge;
                  continue;
                }
                const bool has = pre.has_value();
                const int32_t sx = has ? int32_t(std::floor(pre->x)) : 0, sy = has ? int32_t(std::floor(pre->y)) : 0;
                const int32_t X = x * sc, Y = y * sc;  // where the pixel stands, for what stays
                const uint32_t v = withSel ? sl(X, Y) : 0, w = withSel && has ? sl(sx, sy) : 0;
                uint32_t wantC, k;
                if (!imageMoves) {
                  wantC = imgAt(X, Y);
                } else if (withSel) {
                  wantC = withAlpha(imgAt(X, Y), 255 - v);
                  if (w) wantC = over(withAlpha(imgAt(sx, sy), w), wantC);
                } else {
                  wantC = has ? imgAt(sx, sy) : 0x00FFFFFFu;
                }
                if (!withSel) {
                  k = has ? mskAt(sx, sy) : def;
                } else {
                  k = lerp(mskAt(X, Y), def, v);
                  if (w) k = lerp(k, mul(mskAt(sx, sy) * w + def * (255 - w)), w);
                }
                const uint8_t wantM = uint8_t(k);
                ASSERT_EQ(img.pixel(i, j)->u32(), wantC) << "pixel " << x << "," << y << " pre-image "
                                                         << (pre ? pre->x : -1) << "," << (pre ? pre->y : -1);
                ASSERT_EQ(*msk.byteAt(i, j), wantM) << "mask " << x << "," << y;
                ++checked;
              }
          }
        }
      }
  }
  EXPECT_GT(checked, 4 * edge) << "the tolerance hides too much";
}


// Processors without AVX2 take the SSE2 rows: the same entries bit for bit, with huge,
// infinite and undefined quotients (the vanishing line) among ordinary ones.
TEST(TransformDisplayPreimage, SSE2RowsEqualAVX2Rows) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> U(-4e5f, 4e5f);
  const float specials[] = {0.f, -0.f, 1e-30f, -1e-30f, INFINITY, -INFINITY, NAN, 3.4e38f, 0.5f, 1.5f, -2.5f};
  constexpr int32_t n = 64;
  for (int round = 0; round < 200; ++round) {
    float nx[n], ny[n], dn[n];
    for (int32_t i = 0; i < n; ++i) {
      nx[i] = rng() % 7 ? U(rng) : specials[rng() % std::size(specials)];
      ny[i] = rng() % 7 ? U(rng) : specials[rng() % std::size(specials)];
      dn[i] = rng() % 5 ? 1.f + U(rng) * 1e-5f : specials[rng() % std::size(specials)];
    }
    const float s = round % 2 ? 64.f : 128.f;
    const int32_t ax = int32_t(rng() % 4000) - 2000, ay = int32_t(rng() % 4000) - 2000;
    TPoint a[n], b[n];
    posmap::centreProjRowAVX2(nx, ny, dn, n, s, ax, ay, a);
    posmap::centreProjRowSSE2(nx, ny, dn, n, s, ax, ay, b);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(a[i], b[i]) << "entry " << i << ": " << nx[i] << "," << ny[i] << " / " << dn[i];
  }
}

}  // namespace
}  // namespace zvt_transform_previewPreimage_test
}  // namespace zv
