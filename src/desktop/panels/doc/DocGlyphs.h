// The pictures of the document lists, drawn once on first use: the collapsed and
// expanded layer-set folder and the text-layer mark at the four row sizes of the layer
// list, and one mark per ruler kind.
#pragma once
#include "rulers/rulerMngr.h"
#include "ui/MemoryGraphic.h"
#include "ui/zVListView.h"

namespace zv {

// lvListS, lvListM, lvListL and lvText; any other type gives the lvListM picture.
const TMemoryGraphic& LayersetGlyph(TListViewType t, bool expanded);
const TMemoryGraphic& TextLayerGlyph(TListViewType t);
// Null for typeRulerUnknown (and any kind without a mark).
const TMemoryGraphic* RulerGlyph(TRulerType t);

}  // namespace zv

namespace zv {
class TMTC;
// Blends the top-left w x h of a flat image (either row order) into g at (x, y);
// opaque: its alpha is taken as 255.
void BlendDibInto(TMemoryGraphic& g, int x, int y, int w, int h, const TMTC& src, bool opaque);
}  // namespace zv
