// The small pictures of a brush: the fall-off curve of an air map as the profile across
// the tip's diameter, the tip itself as it would stamp (round, flattened and turned, soft
// or hard, or a nib image), the brush's icon, and the icons of a nib list. The tip record
// and the curves are the brush engine's (brush/ShapeImageParam).
#pragma once
#include <cstdint>

#include "brush/ShapeImageParam.h"
#include "brush/modedef2.h"
#include "ui/MemoryGraphic.h"

namespace zv {

// The cross-section of a tip, density against position across the diameter, filled in
// colour and anti-aliased by 4 x 4 samples a pixel. False, with nothing drawn, when R
// is empty or reaches outside the image.
bool DrawAirMapCurve(TMemoryGraphic& img, const TRect& R, TPaintAirMap map, float flat, float add,
                     TColor32 colour);

// Clears img to its colour and draws the tip centred into it at AScale. With AGradient
// the tip shows its fall-off in AHeavy; without, a fill from AHeavy at the centre to
// ALight at the minimum radius. An image tip is cut out of its fall-off ellipse, or
// stamped solid in AHeavy when hard-edged.
bool DrawShapeImage(TMemoryGraphic& img, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight,
                    bool AGradient, float AScale);
// The tip of a brush's parameter set, as DrawShapeImage draws it.
bool DrawShape(const TPaintParam& set, TMemoryGraphic& img, TColor32 AHeavy, TColor32 ALight, bool AGradient,
               float AScale);

// A nib's icon pair of w x h: the normal one on the button face, the selected one on
// the window colour, the tip in the window-text colour, shrunk to fit.
struct TNibIconColors {
  TColor32 face, window, text;
};
TNibIconColors ThemeNibIconColors();
bool MakeNibIcons(CPenShapeObj& nib, int32_t w, int32_t h, TMemoryGraphic& normal, TMemoryGraphic& selected,
                  const TNibIconColors& colors);

}  // namespace zv
