/*
 * Paints the selection outline, the grid and the ruler over a composed view image, and snaps
 * strokes to the grid. The outline is a byte map in viewport pixels: UpdateAnts fills it from a
 * mask, ShiftAnts moves it on scrolling and reports the strips UpdateAnts must then refill, and
 * DrawAnts only reads it. drawGrid returns its skip counts, which snap needs to work with the same
 * line spacing. A ruler goes into its own image through makeRulerImage, and mixRulerImage blends
 * that into the screen. The geometry's steps must be current before the outline is computed.
 */
#include "docview/WindowOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/Paper.h"
#include "pixels/BlendPut.h"
#include "pixels/gutil.h"
#include "pixels/mask2.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "rulers/rulerMngr.h"

namespace zv {

namespace {

constexpr double kPiD = 3.14159265358979323846;

// A box wholly outside gives a rectangle with its end at or before its start. Callers test for
// that or let their loops run zero times.
sRect clipToViewport(const sBox& b, sSize vp) {
  sRect r{std::max(b.x, 0), std::max(b.y, 0), std::min(b.x + b.w, vp.x), std::min(b.y + b.h, vp.y)};
  return r;
}

}  // namespace

// ---- marching ants ------------------------------------------------------------------

void TAntsMap::clear() {
  std::fill(FAnts.begin(), FAnts.end(), uint8_t(0));
  FCount = 0;
}

bool TAntsMap::at(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FSize.x || y >= FSize.y) return false;
  return FAnts[size_t(y) * size_t(FSize.x) + size_t(x)] != 0;
}

void TAntsMap::UpdateAnts(const TViewGeometry& v, const TChannel* mask, const sBox* viewBox) {
  if (FSize.x != v.FViewportSize.x || FSize.y != v.FViewportSize.y) {
    FSize = v.FViewportSize;
    FAnts.assign(size_t(std::max(0, FSize.x)) * size_t(std::max(0, FSize.y)), 0);
    FCount = 0;
    // A resized map has lost its old contents, so a partial box is widened to the whole viewport.
    viewBox = nullptr;
  }
  if (!mask || !mask->isEnable()) {
    // Without a usable mask the whole map is emptied, whatever box was passed.
    clear();
    return;
  }
  const sBox whole{0, 0, FSize.x, FSize.y};
  const sRect r = clipToViewport(viewBox ? *viewBox : whole, FSize);
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
  // Inside means a mask byte of 128 or more at the view pixel's paper position; the
  // boundary is an inside pixel with an outside 4-neighbour, so one pixel of margin is
  // sampled around the box.
  const int32_t mw = mask->width(), mh = mask->height();
  const int32_t sw = r.x1 - r.x0 + 2, sh = r.y1 - r.y0 + 2;
  std::vector<uint8_t> in(size_t(sw) * size_t(sh));
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const TPointF p = v.ViewPos2PaperPos(TPoint{r.x0 - 1 + x, r.y0 - 1 + y}, 0);
      // Floor, not a cast: -0.4 must become -1 and count as outside, where truncation would land
      // on paper pixel 0.
      const double fx = std::floor(double(p.x)), fy = std::floor(double(p.y));
      uint8_t b = 0;
      // Positions off the mask stay 0, so a selection that reaches the paper's edge gets an
      // outline along it.
      if (fx >= 0 && fy >= 0 && fx < mw && fy < mh) b = *mask->byteAt(int32_t(fx), int32_t(fy)) >= 128;
      in[size_t(y) * size_t(sw) + size_t(x)] = b;
    }
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      // The offset of 1 skips the sampled margin, which is why the four neighbour reads below stay
      // inside the buffer even at the box's border.
      const size_t i = size_t(y - r.y0 + 1) * size_t(sw) + size_t(x - r.x0 + 1);
      const uint8_t c = in[i];
      const uint8_t edge = c && !(in[i - 1] && in[i + 1] && in[i - size_t(sw)] && in[i + size_t(sw)]);
      uint8_t& dst = FAnts[size_t(y) * size_t(FSize.x) + size_t(x)];
      // FCount is the number of set bytes in the whole map, kept by difference: clearing a set
      // byte subtracts 1 and rewriting an equal one adds 0. DrawAnts returns early when it is 0.
      FCount += int64_t(edge) - int64_t(dst);
      dst = edge;
    }
}

void TAntsMap::ShiftAnts(int32_t sx, int32_t sy, sBox& strip1, sBox& strip2) {
  const int32_t w = FSize.x, h = FSize.y;
  strip1 = strip2 = {0, 0, 0, 0};
  // Nothing of the old map remains visible, so the first strip is the whole viewport.
  if (std::abs(sx) >= w || std::abs(sy) >= h) {
    clear();
    strip1 = {0, 0, w, h};
    return;
  }
  std::vector<uint8_t> moved(FAnts.size(), 0);
  // Counted afresh, because outline pixels that scroll out of the viewport disappear.
  FCount = 0;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t y0 = y + sy;
    if (y0 < 0 || y0 >= h) continue;
    for (int32_t x = 0; x < w; ++x) {
      // A positive shift reads from further right or below, so the outline moves left or up,
      // matching a view centre moved by ShiftCenter with the same values.
      const int32_t x0 = x + sx;
      if (x0 < 0 || x0 >= w) continue;
      const uint8_t b = FAnts[size_t(y0) * size_t(w) + size_t(x0)];
      moved[size_t(y) * size_t(w) + size_t(x)] = b;
      FCount += b;
    }
  }
  FAnts.swap(moved);
  if (sx < 0) strip1 = {0, 0, -sx, h};
  if (sx > 0) strip1 = {w - sx, 0, sx, h};
  // The second strip leaves out the columns of the first, so the corner is not computed twice. In
  // a 100 x 80 viewport a shift of (10, -5) gives {90, 0, 10, 80} and {0, 0, 90, 5}.
  const int32_t x0 = sx < 0 ? -sx : 0, rw = w - std::abs(sx);
  if (sy < 0) strip2 = {x0, 0, rw, -sy};
  if (sy > 0) strip2 = {x0, h - sy, rw, sy};
}

void TAntsMap::DrawAnts(TMTC& screen, const sBox& box) const {
  if (FCount == 0) return;
  const sRect r =
      clipToViewport(box, {std::min(FSize.x, screen.width()), std::min(FSize.y, screen.height())});
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const uint8_t* a = &FAnts[size_t(y) * size_t(FSize.x)];
    sBGRA* d = reinterpret_cast<sBGRA*>(screen.rowAddr(y));
    for (int32_t x = r.x0; x < r.x1; ++x) {
      if (!a[x]) continue;
      // Bit 2 flips every 4 steps of x + y, so with offset 0 the sums 0 to 3 are light and 4 to 7
      // dark. The pattern repeats after 8, which is why advance wraps the offset with 7.
      const uint32_t c = ((x + y + FAntsOffset) & 4) == 0 ? kLight : kDark;
      // The screen's own alpha byte is kept; only the colour is replaced.
      d[x] = sBGRA::fromU32((d[x].u32() & 0xFF000000u) | c);
    }
  }
}

bool copyVisibleSelection(TPaper& paper, TChannel& out) {
  if (!paper.isMaskVisible() || !CMaskData::hasMask(paper.getActiveMaskData())) return false;
  const sSize ps = paper.PaperSize();
  if (ps.x <= 0 || ps.y <= 0) return false;
  // The copy writes only where the selection lies: what an earlier selection left in
  // the channel must go first.
  if (out.width() != ps.x || out.height() != ps.y) {
    if (!out.Resize(ps.x, ps.y)) return false;
  } else {
    out.PixelFill(0);
  }
  const sBox box{0, 0, ps.x, ps.y};
  return paper.CopyActiveMask(out, 0, &box, 0, 0, false);
}

// ---- grid ---------------------------------------------------------------------------

int32_t gridSkipCount(int32_t spacing, double zoom) {
  if (spacing <= 0 || zoom <= 0) return 0;
  const double n = std::ceil(4.0 / (double(spacing) * zoom) - 1.0 - 1e-9);
  // The cap keeps a tiny spacing times zoom from exceeding the integer range in the cast.
  return n > 0 ? int32_t(std::min(n, 1e6)) : 0;
}

// Two segments cross unless both ends of one lie strictly on the same side of the other. A zero
// product means an end on the line and never counts as a side, so collinear segments pass wherever
// they lie along that line.
bool isCrossLineSegment(TPoint a1, TPoint a2, TPoint b1, TPoint b2) {
  const auto cross = [](int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; };
  const auto sameSide = [](int64_t c1, int64_t c2) { return (c1 > 0 && c2 > 0) || (c1 < 0 && c2 < 0); };
  const int64_t bx = int64_t(b2.x) - b1.x, by = int64_t(b2.y) - b1.y;
  if (sameSide(cross(bx, by, int64_t(a1.x) - b1.x, int64_t(a1.y) - b1.y),
               cross(bx, by, int64_t(a2.x) - b1.x, int64_t(a2.y) - b1.y)))
    return false;
  const int64_t ax = int64_t(a2.x) - a1.x, ay = int64_t(a2.y) - a1.y;
  if (sameSide(cross(ax, ay, int64_t(b1.x) - a1.x, int64_t(b1.y) - a1.y),
               cross(ax, ay, int64_t(b2.x) - a1.x, int64_t(b2.y) - a1.y)))
    return false;
  return true;
}

// Tests only the edges, so a segment wholly inside the rectangle gives false; drawGrid checks for
// that case itself.
bool isDrawableGridLine(const sRect& r, TPoint p1, TPoint p2) {
  const TPoint tl{r.x0, r.y0}, tr{r.x1, r.y0}, bl{r.x0, r.y1}, br{r.x1, r.y1};
  return isCrossLineSegment(p1, p2, tl, tr) || isCrossLineSegment(p1, p2, tr, br) ||
         isCrossLineSegment(p1, p2, br, bl) || isCrossLineSegment(p1, p2, bl, tl);
}

namespace {

// The lines of one direction inside [from, to): multiples of step.
template <class F>
void eachGridLine(int32_t from, int32_t to, int32_t step, F f) {
  if (step <= 0) return;
  // Rounds up to the first multiple at or after the start. The end is included when it is a
  // multiple: 25 to 100 in steps of 10 visits 30 up to 100, which lets the grid close at the
  // paper's far edge.
  int64_t first = (int64_t(from) + step - 1) / step * step;
  if (from < 0) first = 0;
  const int64_t last = int64_t(to) / step * step;
  for (int64_t p = first; p <= last; p += step) f(int32_t(p));
}

}  // namespace

SGridDrawn drawGrid(TMTC& screen, const TViewGeometry& v, const sBox& viewBox, sSize gridSize,
                    uint32_t gridColor) {
  SGridDrawn out;
  if (gridSize.x <= 0 || gridSize.y <= 0 || v.FPaperSize.x <= 0 || v.FPaperSize.y <= 0) return out;
  // The paper box of the view box, widened by 5 and clipped to the paper.
  sBox pb = v.ViewBox2PaperBox(viewBox, 0);
  sRect pr{pb.x - 5, pb.y - 5, pb.x + pb.w + 5, pb.y + pb.h + 5};
  pr.x0 = std::max(pr.x0, 0);
  pr.y0 = std::max(pr.y0, 0);
  pr.x1 = std::min(pr.x1, v.FPaperSize.x);
  pr.y1 = std::min(pr.y1, v.FPaperSize.y);
  if (pr.x1 <= pr.x0 || pr.y1 <= pr.y0) return out;
  sRect vr{std::max(viewBox.x, 0), std::max(viewBox.y, 0), std::min(viewBox.x + viewBox.w, screen.width()),
           std::min(viewBox.y + viewBox.h, screen.height())};
  if (vr.x1 <= vr.x0 || vr.y1 <= vr.y0) return out;
  const double z = v.GetZoomLevel();
  // The counts go back to the caller even if no line is drawn after this point; the earlier
  // returns leave them at 0.
  out.croppingX = gridSkipCount(gridSize.x, z);
  out.croppingY = gridSkipCount(gridSize.y, z);
  const int32_t sx = gridSize.x * (out.croppingX + 1), sy = gridSize.y * (out.croppingY + 1);
  const auto toView = [&](int32_t x, int32_t y) { return v.PaperPos2ViewPosI(TPoint{x, y}, 0); };
  if (v.FViewDegree == 0) {
    eachGridLine(pr.x0, pr.x1, sx, [&](int32_t x) {
      TPoint a = toView(x, pr.y0), b = toView(x, pr.y1);
      // Without rotation both ends share the same x, so one test decides the whole line and
      // clipping only has to trim y.
      if (a.x < vr.x0 || a.x > vr.x1 - 1) return;
      if (a.y > b.y) std::swap(a, b);
      a.y = std::max(a.y, vr.y0);
      b.y = std::min(b.y, vr.y1 - 1);
      if (a.y > b.y) return;
      drawAALine(screen, a.x, a.y, a.x, b.y, gridColor, 255, PutColorAlphaCoverage);
      ++out.lines;
    });
    eachGridLine(pr.y0, pr.y1, sy, [&](int32_t y) {
      TPoint a = toView(pr.x0, y), b = toView(pr.x1, y);
      if (a.y < vr.y0 || a.y > vr.y1 - 1) return;
      // A mirrored view maps the left paper edge to the right, so the ends may arrive in reverse
      // order.
      if (a.x > b.x) std::swap(a, b);
      a.x = std::max(a.x, vr.x0);
      b.x = std::min(b.x, vr.x1 - 1);
      if (a.x > b.x) return;
      drawAALine(screen, a.x, a.y, b.x, a.y, gridColor, 255, PutColorAlphaCoverage);
      ++out.lines;
    });
  } else {
    const auto drawIfMeets = [&](TPoint a, TPoint b) {
      const bool inside = std::min(a.x, b.x) >= vr.x0 && std::max(a.x, b.x) < vr.x1 &&
                          std::min(a.y, b.y) >= vr.y0 && std::max(a.y, b.y) < vr.y1;
      if (!inside && !isDrawableGridLine(vr, a, b)) return;
      drawAALine(screen, a.x, a.y, b.x, b.y, gridColor, 255, PutColorAlphaCoverage, vr);
      ++out.lines;
    };
    // Turned lines run across the whole paper instead of the clipped box, so redrawing a small box
    // uses the same end points as a full drawing; vr confines the pixels.
    eachGridLine(pr.x0, pr.x1, sx, [&](int32_t x) { drawIfMeets(toView(x, 0), toView(x, v.FPaperSize.y)); });
    eachGridLine(pr.y0, pr.y1, sy, [&](int32_t y) { drawIfMeets(toView(0, y), toView(v.FPaperSize.x, y)); });
  }
  return out;
}

bool TGridStrokeSnap::isHorizontalDrag(TPoint from, TPoint to, const TViewGeometry& v) {
  double a = std::atan2(double(to.y) - from.y, double(to.x) - from.x);
  // Turns the drag's direction in the view into its direction on the paper. The mirror reverses
  // the sense of rotation, hence the sign.
  a += v.FViewFlipHorizontal ? -double(v.FViewRad) : double(v.FViewRad);
  while (a > kPiD) a -= kPiD;
  while (a <= -kPiD) a += kPiD;
  // Directions half a turn apart belong to the same line, so the distance is taken to 0 and to
  // both signs of pi. An exact 45 degrees counts as vertical.
  const double d = std::min({std::fabs(a), std::fabs(a - kPiD), std::fabs(a + kPiD)});
  return d < kPiD / 4 - 1e-9;
}

bool TGridStrokeSnap::snap(TPointF& paperPos, TPoint viewPos, bool strokeOpen, const TViewGeometry& v,
                           sSize gridSize, int32_t croppingX, int32_t croppingY) {
  if (gridSize.x <= 0 || gridSize.y <= 0) return false;
  // The first sample of a stroke only records the start. Its distance is 0, so the dead zone below
  // drops it.
  if (!strokeOpen && !FIsSnapping) {
    FFirstPos = viewPos;
    FSnapBeginPos = paperPos;
    FIsSnapping = true;
    FDecided = false;
  }
  const int64_t dx = int64_t(viewPos.x) - FFirstPos.x, dy = int64_t(viewPos.y) - FFirstPos.y;
  // A move of (4, 2) has 20 squared pixels and is dropped; (4, 3) has 25 and decides the
  // direction.
  if (!FDecided && dx * dx + dy * dy <= 24) return false;
  const TPointF p = v.ViewPos2PaperPos(viewPos, 0);
  if (FDecided) {
    // Once decided, the line is fixed until the stroke ends. -1 in FSnapX marks a horizontal line,
    // so y is held and x follows the pointer.
    paperPos = FSnapX == -1 ? TPointF{p.x, float(FSnapY)} : TPointF{float(FSnapX), p.y};
    return true;
  }
  const sSize ps = v.FPaperSize;
  // The same spacing as in drawGrid, so a stroke cannot snap to a line that was skipped there.
  const int32_t sx = gridSize.x * (croppingX + 1), sy = gridSize.y * (croppingY + 1);
  const auto nearest = [](float c, int32_t s, int32_t size) {
    int64_t i = int64_t(std::trunc(double(c))) / s;
    i = std::clamp<int64_t>(i, 0, size / s + 1);
    int64_t g = std::max<int64_t>(i * s, 0);
    if (double(c) - double(g) > double(s / 2)) g += s;
    return int32_t(g);
  };
  const int32_t gx = nearest(p.x, sx, ps.x), gy = nearest(p.y, sy, ps.y);
  if (isHorizontalDrag(FFirstPos, viewPos, v)) {
    FSnapBeginPos.y = float(gy);
    paperPos = {p.x, float(gy)};
    FSnapX = -1;
    FSnapY = gy;
  } else {
    FSnapBeginPos.x = float(gx);
    paperPos = {float(gx), p.y};
    FSnapX = gx;
    FSnapY = -1;
  }
  FDecided = true;
  return true;
}

// ---- rulers -------------------------------------------------------------------------

bool makeRulerImage(TMTC& rulerImage, const TPaper& paper, const TViewGeometry& v, bool isEditing,
                    bool showHandles) {
  TRulerMngr* rm = paper.getRulerMngr();
  TRulerData* r = rm ? rm->getActiveData() : nullptr;
  // Without a visible ruler the image is not shown, so it is not cleared either.
  if (!rulerImage.isEnable() || !r || !r->visible()) return false;
  rulerImage.fillAll(0);
  const float scale = float(v.GetZoomLevel());
  if (auto* par = dynamic_cast<TParallelData*>(r)) {
    par->drawRuler(rulerImage, v.FViewRad, scale, v.FViewFlipHorizontal, isEditing);
    return true;
  }
  if (auto* rad = dynamic_cast<TRadiantData*>(r)) {
    // The radiant ruler is handed its centre already converted to view pixels, from the editing
    // copy during a drag.
    const TPointF c = v.PaperPos2ViewPos(isEditing ? rad->FTmpRulerData.pos : rad->FRulerData.pos, 0);
    rad->drawRuler(rulerImage, c, v.FViewRad, scale, v.FViewFlipHorizontal, isEditing);
    return true;
  }
  if (auto* cir = dynamic_cast<TCircleRulerData*>(r)) {
    // The circle draws about its centre in view pixels, which follows the view.
    setCircleRulerViewPos(*cir, v, isEditing);
    cir->drawRuler(rulerImage, v.FViewRad, scale, v.FViewFlipHorizontal, isEditing, showHandles);
    return true;
  }
  if (auto* per = dynamic_cast<TPerspectiveData*>(r)) {
    // These calls must precede drawPers, which takes no isEditing argument: the choice between
    // stored and editing copy is made here.
    per->initViewData(isEditing);
    setPersViewPos(*per, v, isEditing);
    per->setPaperToViewAngle(isEditing);
    per->drawPers(rulerImage, v.FViewRad, scale, v.FViewFlipHorizontal, showHandles);
    return true;
  }
  // A visible ruler of none of the four types ends here with the image already cleared.
  return false;
}

void mixRulerImage(TMTC& screen, const TMTC& rulerImage, const sBox& box, uint8_t dens) {
  const sRect r = clipToViewport(
      box, {std::min(screen.width(), rulerImage.width()), std::min(screen.height(), rulerImage.height())});
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const sBGRA* s = reinterpret_cast<const sBGRA*>(rulerImage.rowAddr(y));
    sBGRA* d = reinterpret_cast<sBGRA*>(screen.rowAddr(y));
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const uint32_t c = s[x].u32();
      // Scales the ruler pixel's alpha by the density: 128 at density 128 gives 64. The colour is
      // then passed as opaque, so this weight is not applied twice.
      const uint32_t w = (c >> 24) * dens / 255;
      if (w == 0) continue;
      PutColorAlphaCoverage(&d[x], (c & 0xFFFFFFu) | 0xFF000000u, uint8_t(w));
    }
  }
}

}  // namespace zv
