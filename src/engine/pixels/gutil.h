// Drawing on a 32-bit image: lines (with a weight ramp, anti-aliased with an
// error term or along a 16.16 track), discs, frames, a filled text box, and
// checkerboards, including the one composited behind non-opaque pixels.
// Coordinates given in floating point are truncated towards zero.
#pragma once
#include <cstdint>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

struct SPutContext;

// The image pixel routine: (context, image, x, y, weight, colour). It tests (x, y)
// against the image itself. The put context carries it (pixels/pixelPut.h): the brush
// engine installs it when it prepares a stroke; without one exDrawCircle draws nothing.
using fptrImagePixelFunc = void (*)(const SPutContext& k, TMTC* img, int32_t x, int32_t y, uint8_t weight,
                                    uint32_t colour);

// ---- lines ---------------------------------------------------------------------

// Both ends drawn; the weight runs from a0 to a1, the last pixel getting a1.
void drawLine(TMTC& img, int32_t X0, int32_t Y0, int32_t a0, int32_t X1, int32_t Y1, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut);
// End points truncated to whole pixels; with clipping they are first brought
// onto the image's border lines.
void drawLine(TMTC& img, const sFPos& sp, const sFPos& ep, int32_t a0, int32_t a1, uint32_t col,
              fptrPixelPut4core fnPut, bool clipping);
// Moves end points outside [0, width] x [0, height] to where the segment meets
// the border lines x = 0, x = width - 1, y = 0, y = height - 1.
void clippingLine(const TMTC& img, sFPos& AStartPos, sFPos& AEndPos);

void drawAALine(TMTC& img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, int32_t alpha,
                fptrPixelPut4core fnPut);
// Every pixel tested against ARect (right and bottom exclusive) instead of the image.
void drawAALine(TMTC& img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, int32_t alpha,
                fptrPixelPut4core fnPut, const sRect& ARect);
// Along a 16.16 track, put with setColor.
void drawLine(TMTC& img, float X1, float Y1, float x2, float y2, uint32_t color, bool antialias);

// ---- discs ---------------------------------------------------------------------

// A round shape in box, filled or as a thin 8-connected ring; pixels replaced.
void drawCircle(TMTC& img, const sBox& box, uint32_t col, bool isFill);
// Anti-aliased discs on a quarter-pixel grid, optionally with a radial fall-off;
// they differ only in how pixels are put: zv11_PixelPut, the brush engine's
// current put, the image pixel routine.
void zv11_DrawCircle(TMTC& img, float mx, float my, float R, uint32_t color, float alpha, bool antialias,
                     bool doSmooth);
void drawCircle(const SPutContext& k, TMTC& img, float mx, float my, float R, uint32_t color, float alpha,
                bool antialias, bool doSmooth);
void exDrawCircle(const SPutContext& k, TMTC& img, float mx, float my, float R, uint32_t color, float alpha,
                  bool antialias, bool doSmooth);

// ---- checkerboards ---------------------------------------------------------------

// Puts the checkerboard (cells counted from cp) behind every non-opaque pixel of R.
bool mixInvCheckBoard(TMTC& img, sRect& R, const sPos& cp, const sSize& sz, uint32_t c0, uint32_t c1);

}  // namespace zv
