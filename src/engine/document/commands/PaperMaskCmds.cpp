// The layer-mask commands: create (plain, from transparency, from a selection), delete,
// apply into the layer's alpha, move, link and switch a layer's mask.
#include <algorithm>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "document/units/LayerMaskUnits.h"
#include "document/units/MaskAndCanvasUnits.h"

namespace zv {

// A set's mask from its members' transparency: each member's opacity over the paper and
// the set's area, members clipped to another adding nothing.
bool TPaper::makeMaskFromTransparency(int32_t ALayerIndex, CLayerData& ld) {
  // Stays false for any other entry type, and for a set whose begin entry or channel is not to be
  // had.
  bool made = false;
  if (ld.layerType() == ltRaster || ld.layerType() == ltText) {
    made = ld.CreateLayerMaskFromTransparency();
  } else if (ld.layerType() == ltSetEnd) {
    const int32_t b = layerMngr->setBeginOf(ALayerIndex);
    sRect area{0, 0, m_paperSize.x, m_paperSize.y}, setRect;
    // The area starts as the paper and grows by the set's own box, so members reaching past the
    // paper edge still count. Its origin can therefore be negative.
    if (calcLayerRect(ALayerIndex, setRect, false)) unionRect(area, setRect);
    TChannel ch(area.x1 - area.x0, area.y1 - area.y0);
    if (b >= 0 && ch.isEnable()) {
      // The loops below only ever raise a value, so the channel has to start at zero.
      ch.PixelFill(0);
      for (int32_t i = b + 1; i < ALayerIndex; ++i) {
        CLayerData& m = *getLayerData(i);
        // A nested set needs no recursion: its members lie between its begin and end entries, so
        // this same loop reaches them. Its end entry matches neither branch below and only takes
        // part in the clip skip.
        if (m.layerType() == ltSetBegin) continue;  // its members are walked
        if (m.layerType() == ltRaster && m.imageTC) {
          const sSize s = m.imageSize();
          for (int32_t y = 0; y < s.y; ++y)
            for (int32_t x = 0; x < s.x; ++x) {
              // From layer to paper to channel coordinates; ViewPos counts against the pixel
              // position. With x 10, ViewPos.x -30 and area.x0 -20, the pixel lies at 40 on the
              // paper and in column 60 of the channel.
              const int32_t px = x - m.ViewPos.x - area.x0, py = y - m.ViewPos.y - area.y0;
              if (px < 0 || py < 0 || px >= ch.width() || py >= ch.height()) continue;
              uint8_t& d = *ch.byteAt(px, py);
              // Alpha is the top byte of the colour. The larger value wins instead of a sum, so
              // overlapping members of 100 and 180 give 180 and nothing can overflow.
              d = std::max<uint8_t>(d, uint8_t(m.imageTC->getColor(x, y) >> 24));
            }
        } else if (m.layerType() == ltText) {
          // The loop condition tests t, so a text layer without an image adds nothing.
          const TMTC* t = m.GetTextImage(0);
          for (int32_t y = 0; t && y < t->height(); ++y)
            for (int32_t x = 0; x < t->width(); ++x) {
              // FTextBox is already a position on the paper, so it is added where a raster layer's
              // ViewPos is subtracted.
              const int32_t px = m.FTextBox.x + x - area.x0, py = m.FTextBox.y + y - area.y0;
              if (px < 0 || py < 0 || px >= ch.width() || py >= ch.height()) continue;
              uint8_t& d = *ch.byteAt(px, py);
              d = std::max(d, t->pixel(x, y)->A);
            }
        }
        // Members clipped to this one (a nested set's end entry too) add nothing.
        i += layerMngr->countClipMember(i);
      }
      // The area's origin goes along with the channel, since channel pixel (0, 0) stands for that
      // point and not for the paper's corner.
      made = ld.CreateLayerMask(ch, area.x0, area.y0, 0);
    }
  }
  return made;
}

bool TPaper::EventLayerMaskCreate(int32_t ALayerIndex, TLayerMaskCreateType AType, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMaskCreateUnit{ALayerIndex, uint8_t(AType), false}.run(d, AUndo); });
}

bool TPaper::EventLayerMaskCreateFromTransparency(int32_t ALayerIndex, bool AUndo) {
  SDocFacets d = facets();
  // Shares the unit of the plain create; the last field, true here, selects the transparency
  // source.
  return guardCommand([&] { return CLayerMaskCreateUnit{ALayerIndex, 0, true}.run(d, AUndo); });
}

bool TPaper::EventLayerMaskCreateFromSelection(int32_t ALayerIndex, int32_t AMaskIndex,
                                               TLayerMaskCreateType AType, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerMaskFromSelectionUnit{ALayerIndex, AMaskIndex, uint8_t(AType)}.run(d, AUndo);
  });
}

bool TPaper::EventLayerMaskDelete(int32_t ALayerIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMaskDeleteUnit{ALayerIndex}.run(d, AUndo); });
}

bool TPaper::EventLayerMaskMerge(int32_t ALayerIndex, bool AUndo) {
  if (!isIndexValid(ALayerIndex)) return false;
  const CLayerData& ld = *getLayerData(ALayerIndex);
  // Tested before anything is touched: a refusal here leaves the edit mode, the flow and the
  // update rectangle as they were.
  if (ld.layerType() != ltRaster || !ld.HasLayerMask()) return false;
  SDocFacets d = facets();
  const bool ok = guardCommand([&] { return CLayerMaskMergeUnit{ALayerIndex}.run(d, AUndo); });
  // The picture does not change: nothing to redraw.
  FLastUpdateRect = {0, 0, 0, 0};
  // This and the SetFlow below run whatever ok says, so a merge that failed inside the unit also
  // ends in image editing; only the return value tells the two apart.
  writeEditMode(emLayerImage);
  SetFlow(FFlowImage.get(), ActiveLayer(), true);
  return ok;
}

bool TPaper::EventLayerMaskMove(int32_t ALayerIndex, int32_t ADX, int32_t ADY, bool AMoveSelect, bool AUndo) {
  // Refuses a layer without a mask before a unit is built. A zero offset is not stopped here,
  // unlike in EventMultipleLayersMove.
  if (!isIndexValid(ALayerIndex) || !getLayerData(ALayerIndex)->HasLayerMask()) return false;
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMaskMoveUnit{ALayerIndex, ADX, ADY, AMoveSelect}.run(d, AUndo); });
}

bool TPaper::EventLayerMaskLink(int32_t ALayerIndex, bool ALink, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMaskLinkUnit{ALayerIndex, ALink}.run(d, AUndo); });
}

bool TPaper::EventLayerMaskEnable(int32_t ALayerIndex, bool AEnable, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerMaskEnableUnit{ALayerIndex, AEnable}.run(d, AUndo); });
}

}  // namespace zv
