// Round dabs and coverage blends: anti-aliased dots into 32-bit images and 8-bit
// channels, a dot coloured by a pen tip, and one colour or a gradient painted
// through an 8-bit coverage channel. They paint through the put context handed to
// them (pixels/pixelPut.h), so a dab takes its stroke's blend mode.
#pragma once
#include <cstdint>

#include "pixels/TTC.h"
#include "pixels/channel.h"
#include "pixels/penUtil.h"
#include "pixels/vtc.h"

namespace zv {

struct SPutContext;

// The colour of a gradient at an integer point, with alpha, red in the low byte
// (the order the gradient state keeps). The brush engine's gradient implements it.
class IGradationColor {
 public:
  virtual ~IGradationColor() = default;
  virtual uint32_t getColor(const TPoint& pos) const = 0;
};

// The pixels a dab of this radius touches: (floor(cx - r), floor(cy - r),
// ceil(cx + r), ceil(cy + r)) clipped to img; ofs is how far the clip moved the
// top-left corner. False when nothing is left.
bool dabBounds(const CDibCore& img, sRect& rect, TPoint& ofs, float cx, float cy, float radius);

// Round dots: every pixel of the bounds gets the context's fall-off coverage at its
// centre's distance, scaled by strength (1.0 = full), also where that is 0.
void drawDotOnImage(const SPutContext& k, TMTC& dst, uint32_t colour, float cx, float cy, float radius,
                    float strength);  // the installed routine
// The dot's colour comes from the tip's patch where the patch has alpha.
void drawPenTipOnImage(const SPutContext& k, TMTC& dst, uint32_t colour, const CPenTC& tip, float cx, float cy,
                       float radius, float strength);

// The weights of n dot pixels x0 .. x0 + n - 1 on a row whose centre lies dy from
// the dot's centre, strength s16 in 16.16, read from the fall-off table (kFallOffEntries
// entries; none gives 0). dotRowWeights may take a packed path; the scalar form is its
// reference and gives the same bytes.
void dotRowWeights(const int32_t* table, uint8_t* out, int32_t x0, int32_t n, float dy, float cx, float radius,
                   fixp s16);
void dotRowWeightsScalar(const int32_t* table, uint8_t* out, int32_t x0, int32_t n, float dy, float cx,
                         float radius, fixp s16);

// Geometric anti-aliased discs of row (or column) spans. The plain forms put
// through the context's channel put, the Alt forms through its installed 8-bit routine.
void drawDotOnChannel(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius, float strength);
void drawDotOnChannelByColumns(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius, float strength);
void drawDotOnChannelAlt(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius, float strength);
void drawDotOnChannelAltByColumns(const SPutContext& k, TChannel& ch, uint8_t value, float cx, float cy, float radius,
                                  float strength);

// Soft blur dabs: each pixel within radius of the centre gets the alpha-weighted
// mean of the (2n + 1) x (2n + 1) neighbourhood of src around it (clamped into
// src), through the context's image pixel routine, with a weight falling linearly from
// strength at the centre to 0 at the rim. Transparent neighbourhoods are skipped.
// False when the dab misses target or no image pixel routine is installed.
bool blurDabFromBlockImage(const SPutContext& k, TMTC& target, CBlockVMTC& src, int32_t n, float cx, float cy, float radius,
                           float strength);
// The same with the plain mean of the colours and the alpha of the
// neighbourhood's last (bottom-right) sample; every pixel within radius is drawn.
bool blurDabFromBlockImageFlat(const SPutContext& k, TMTC& target, CBlockVMTC& src, int32_t n, float cx, float cy, float radius,
                               float strength);

// Paints colour through the coverage of ch: box is a part of ch, dpos where it
// lands in dst (both clipped in place). The weight is coverage * a / 255; the
// routine gets the channel's coordinates. With raiseAlpha, uncovered pixels are
// skipped and the destination alpha is first raised to the coverage. False when
// the clip leaves nothing.
bool blendThroughChannel(const SPutContext& k, TMTC& dst, const TChannel& ch, sPos& dpos, sBox& box, uint32_t colour, uint8_t a,
                         bool raiseAlpha, bool viaCallback);
// Paints the gradient's colour at each covered destination pixel through fnPut,
// weighted by coverage, a and the gradient's alpha.
bool blendGradationThroughChannel(TMTC& dst, const TChannel& ch, const IGradationColor& grad,
                                  fptrPixelPut4core fnPut, sPos& dpos, sBox& box, uint8_t a);

}  // namespace zv
