// View composition: the five blitters that resample the displayed level of the
// merged-image pyramid into the view image through the zoom, rotation and mirror of
// a TViewGeometry. Nearest neighbour for speed and exact scales; bilinear below a
// magnification of 1 and area coverage from 1 up, each either copying an opaque
// canvas or laying transparent pixels over a checkerboard.
#pragma once
#include <cstdint>

#include "docview/ViewGeometry.h"
#include "pixels/channel.h"

namespace zv {

struct SViewColors {
  uint32_t background = 0xFFCCCCCCu;                 // the view outside the paper
  uint32_t checker[2] = {0xFFC8C8C8u, 0xFFE0E0E0u};  // behind transparent pixels
};

// The walk of one compose: the level image and the fixed-point view numbers.
struct SViewWalk {
  const TMTC* src = nullptr;
  int32_t W = 0, H = 0;
  int64_t cx = 0, cy = 0;  // view centre, 1/32768 level pixels
  int32_t k = 0, s = 0;    // per-pixel cos and sin steps
  int32_t b = 0;           // one view pixel in level units
  int32_t vw = 0, vh = 0;
  bool flip = false;
  SViewColors colors;

  static SViewWalk of(const TViewGeometry& g, const TMTC& src, const SViewColors& colors);
  // The checker colour under a level position in 1/32768 units (8 x 8 level pixels).
  uint32_t checkerAt(int64_t X, int64_t Y) const { return colors.checker[((X >> 18) + (Y >> 18)) & 1]; }
};

enum class eViewBlitter : uint8_t { nearest, minifyOpaque, minifyChecker, magnifyOpaque, magnifyChecker };

// Which blitter draws the view: nearest neighbour unless smooth zoom is on, no
// interactive change runs (antiAlias) and the scale or the angle is not exact.
eViewBlitter chooseBlitter(const TViewGeometry& g, bool smoothZoom, bool antiAlias, bool canvasVisible);

void SimpleZoomRot(TMTC& dst, const sBox& box, const SViewWalk& w, bool canvasVisible);
void smoothMinifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w);
void smoothMinifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w);
void smoothMagnifyOpaque(TMTC& dst, const sBox& box, const SViewWalk& w);
void smoothMagnifyChecker(TMTC& dst, const sBox& box, const SViewWalk& w);

// The area-coverage quantisation of a view pixel of b level units: Q steps a side,
// the reciprocal m of Q * Q and the rounding bias e.
struct SCoverQuant {
  int32_t q, Q, R, m, e;
};
SCoverQuant coverQuant(int32_t b);

// Resamples a view box (all of the viewport when null) of the level image into dst;
// false when nothing was drawn. With no level image or an empty one the box is
// filled with the background colour.
bool StretchZoomRot(TMTC& dst, const sBox* box, const TViewGeometry& g, const TMTC* level, bool smoothZoom,
                    bool antiAlias, bool canvasVisible, const SViewColors& colors = {});

}  // namespace zv
