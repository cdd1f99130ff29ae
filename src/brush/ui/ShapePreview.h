// The small pictures of a brush: the tip as it would stamp, the fall-off profile of its
// air map and its icon, drawn into off-screen images; and the icons of a nib list.
#pragma once
#include "brush/ShapeImageParam.h"
#include "ui/MemoryGraphic.h"

namespace zv {
// The Part-exact previews; src/ui keeps a simpler profile drawing of its own under the
// same name, so these live in a namespace of their own.
namespace brushui {

// The cross-section of a tip (density against position across it) filled in colour,
// 4 x 4 supersampled. False when rect is empty or not wholly inside the image.
bool DrawAirMapCurve(TMemoryGraphic& image, const TRect& rect, TPaintAirMap map, float flat, float add,
                     TColor32 colour);
// The tip centred in the image at AScale: a fall-off ellipse (AGradient) or a filled
// one from AHeavy at the centre to ALight at the minimum radius; an image tip is cut
// out of its ellipse, or stamped solid in AHeavy when hard-edged.
bool DrawShapeImage(TMemoryGraphic& image, const TShapeImageParam& p, TColor32 AHeavy, TColor32 ALight,
                    bool AGradient, float AScale);
bool DrawShape(const TPaintParam& set, TMemoryGraphic& image, TColor32 AHeavy, TColor32 ALight, bool AGradient,
               float AScale);
// The set's icon fitted into the rectangle.
bool DrawIcon(const TPaintParam& set, TMemoryGraphic& image, const TRect& rect);

// A nib's icon pair of w x h: the normal one on the button face, the selected one on
// the window colour, the tip in the window-text colour, shrunk to fit.
struct TNibIconColors {
  TColor32 face, window, text;
};
TNibIconColors ThemeNibIconColors();
bool MakeNibIcons(CPenShapeObj& nib, int32_t w, int32_t h, TMemoryGraphic& normal, TMemoryGraphic& selected,
                  const TNibIconColors& colors);

}  // namespace brushui
}  // namespace zv
