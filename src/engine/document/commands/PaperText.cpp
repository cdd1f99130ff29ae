// The paper's text commands: drawing a text into a text layer, moving and rasterising
// text layers. Each command, its event and its undo record stand or fall together.
#include <cmath>

#include "document/Paper.h"
#include "brush/Stroke.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/TextLayerUnits.h"
#include "events/textRecords.h"

namespace zv {

namespace {

std::string utf8Of(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Installs a text into a text layer and renders it.
bool setLayerText(CLayerData& ld, const TFontList& list, TPoint pos) {
  if (!ld.FTextList) ld.FTextList = std::make_unique<CLayerTextList>();
  ld.FTextList->TFontList::copyAll(&list);
  ld.FStoredText.reset();  // an edited text is stored anew
  ld.FTextDstPos = pos;
  ld.FTextBox = {0, 0, 0, 0};
  ld.writeLayerType(ltText);
  ld.title = utf8Of(list.getText());
  return ld.redrawText();
}

}  // namespace

bool TPaper::eventDrawText(int32_t idx, const TFontList& list, TPoint pos, sBox& box, bool undo,
                           bool makeTextLayer, bool isEventPlay) {
  if (list.FMask) return drawMaskText(idx, list, pos, box, undo, isEventPlay);
  return guardCommand([&] {
    TFontList work;
    work.copyAll(&list);
    if (isEventPlay && !RebuildFontListMasks(work)) return false;
    if (makeTextLayer) {
      if (idx < 0 || idx > layerMngr->getLayerCount()) return false;
      const int32_t activeBefore = ActiveLayer();
      const int32_t activeIdBefore = layerMngr->index2id(activeBefore);
      const int32_t r = CreateLayer(idx, m_paperSize.x, m_paperSize.y, LM_STD, 255, true);
      if (!layerMngr->chkIndex(r)) return false;
      CLayerData* ld = layerMngr->getLayer(r);
      chgGroupLevelOnInsertLayer(r);
      auto revert = [&] {
        layerMngr->deleteAt(r);
        layerMngr->setCurIndex(activeBefore);
      };
      if (!setLayerText(*ld, work, pos)) {
        revert();
        return false;
      }
      box = ld->FTextBox;
      const SEvBox eb{box.x, box.y, box.w, box.h};
      const bool ok = recordAndPush(
          undo,
          [&] {
            return eventRecorder->pushEventLayerDrawText(uint16_t(r), m_paperSize.x, m_paperSize.y,
                                                         {pos.x, pos.y}, eb, FontListToEvText(work),
                                                         work.FVert, true, false);
          },
          [&] {
            CUndoHeld none;
            return pushUndo(none, udcnComplexAddTextLayer, r, ld->uniqueID, activeBefore, activeIdBefore,
                            none);
          },
          revert);
      if (!ok) return false;
      layerMngr->setCurIndex(r);
      FLastUpdateRect = boxToRect(box);
      return true;
    }
    if (!layerMngr->chkIndex(idx)) return false;
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld->isTextLayer()) return false;
    auto before = SUndoTextState::take(*ld, true);
    auto restore = SUndoTextState::take(*ld, true);
    const sBox oldBox = ld->FTextBox;
    if (!setLayerText(*ld, work, pos)) {
      restore->exchange(*ld);
      return false;
    }
    box = ld->FTextBox;
    const SEvBox eb{box.x, box.y, box.w, box.h};
    const TPoint oldPos = before->pos;
    const bool ok = recordAndPush(
        undo,
        [&] {
          return eventRecorder->pushEventLayerDrawText(uint16_t(idx), m_paperSize.x, m_paperSize.y,
                                                       {pos.x, pos.y}, eb, FontListToEvText(work), work.FVert,
                                                       false, false);
        },
        [&] {
          CUndoHeld held = CUndoHeld::own(before.release()), none;
          return pushUndo(held, udcnComplexEditTextLayer, idx, oldPos.x, oldPos.y, 0, none);
        },
        [&] { restore->exchange(*ld); });
    if (!ok) return false;
    sRect u = boxToRect(box);
    if (oldBox.w > 0 && oldBox.h > 0) unionRect(u, boxToRect(oldBox));
    FLastUpdateRect = u;
    return true;
  });
}

// A text drawn into the selection: its coverage replaces the whole current selection.
bool TPaper::drawMaskText(int32_t idx, const TFontList& list, TPoint pos, sBox& box, bool undo, bool isEventPlay) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  TFontList work;
  work.copyAll(&list);
  if (isEventPlay && !RebuildFontListMasks(work)) return false;
  if (!undo && !isEventPlay) {
    // Only shown while typed: the selection changes when the text is committed.
    sRect r;
    MeasureFontListText(work, pos, r);
    box = rectToBox(r);
    return true;
  }
  CLayerData* ld = layerMngr->getLayer(idx);
  sRect drawn{};
  const bool ok = selectFigure(
      FFlowImage.get(), idx, matNew, undo,
      [&](TChannel& a) {
        const TPoint at{pos.x + ld->ViewPos.x, pos.y + ld->ViewPos.y};
        sRect r{at.x, at.y, at.x, at.y};
        DrawFontListTextMask(work, at, r, &a);
        drawn = {r.x0 - ld->ViewPos.x, r.y0 - ld->ViewPos.y, r.x1 - ld->ViewPos.x, r.y1 - ld->ViewPos.y};
        return drawn.x1 > drawn.x0 && drawn.y1 > drawn.y0 ? 1 : 0;
      },
      [&] {
        const SEvBox eb{drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0};
        return eventRecorder->pushEventLayerDrawText(uint16_t(idx), m_paperSize.x, m_paperSize.y, {pos.x, pos.y}, eb,
                                                     FontListToEvText(work), work.FVert, false, true);
      });
  if (!ok) return false;
  box = rectToBox(drawn);
  FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
  return true;
}

bool TPaper::eventTextMove(int32_t idx, int32_t dx, int32_t dy, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CTextMoveUnit{idx, dx, dy}.run(d, undo); });
}

// The raster layer that takes a text layer's place: the text drawn over the paper,
// fitted to the paper, with the text layer's mask carried over.
std::unique_ptr<CLayerData> TPaper::rasterCopyOf(CLayerData& text) {
  std::unique_ptr<CLayerData> R = text.getRasterizeLayer(layerMngr->FMaxPreviewSize.x);
  if (!R) return nullptr;
  fitLayer(m_paperSize, R);
  if (text.HasLayerMask() && !R->CreateLayerMask(&text.readLayerMaskData(), 0, 0)) return nullptr;
  R->writeLayerType(ltRaster);
  return R;
}

bool TPaper::getText2RasterizeLayer(CLayerData* textLayer, std::unique_ptr<CLayerData>& rasterLayer) {
  if (!textLayer || !textLayer->isTextLayer()) return false;
  rasterLayer.reset();
  rasterLayer = rasterCopyOf(*textLayer);
  return rasterLayer != nullptr;
}

bool TPaper::eventRasterizeText(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRasterizeTextUnit{idx}.run(d, undo); });
}

bool TPaper::eventDrawTextOld(int32_t ALayerIndex, TStroke* AStroke, const sBox& ABox, bool AUndo) {
  TFlowImage* flow = FFlowImage.get();
  if (!flow || !layerMngr->chkIndex(ALayerIndex) || ABox.w <= 0 || ABox.h <= 0) return false;
  CLayerData* ld = layerMngr->getLayer(ALayerIndex);
  if (!ld->GetImage(0)) return false;
  return guardCommand([&] {
    const int32_t drawLayer = AStroke && layerMngr->chkIndex(AStroke->DrawLayer()) ? AStroke->DrawLayer() : ALayerIndex;
    if (AUndo && isUndoEnable() && !undoStockPart(drawLayer, &ABox, udcnImageFont)) return false;
    const sBox paperBox{ABox.x - ld->ViewPos.x, ABox.y - ld->ViewPos.y, ABox.w, ABox.h};
    flowBltAlphaStd(flow, AStroke, paperBox);
    const sRect r{ABox.x, ABox.y, ABox.x + ABox.w, ABox.y + ABox.h};
    RefreshFlow(flow, ALayerIndex, r, true);
    if (flow->Alpha()->isEnable()) flow->Alpha()->PixelFill(0);
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    FLastUpdateRect = boxToRect(paperBox);
    return true;
  });
}

std::vector<SEvTextLayer> TPaper::textLayers() const {
  std::vector<SEvTextLayer> out;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    const CLayerData* l = layerMngr->getLayer(i);
    if (!l->isTextLayer() || !l->FTextList) continue;
    out.push_back({uint16_t(i), FontListToEvText(*l->FTextList)});
  }
  return out;
}

}  // namespace zv
