#include "docfile/LayerChunks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "events/textRecords.h"
#include "files/MaskChunks.h"
#include "files/PatternRecord.h"
#include "files/ToneSet.h"
#include "files/TextChunks.h"
#include "pixels/ImageCodecs.h"
#include "platform/Notice.h"

namespace zv {

namespace {

// A layer's or mask's place as stored, held where a paper of any allowed size and any
// move of it keep their sums within 32 bits (a damaged record may hold INT_MIN).
TPoint boundedViewPos(int32_t x, int32_t y) {
  constexpr int32_t kReach = 1 << 24;
  return {std::clamp(x, -kReach, kReach), std::clamp(y, -kReach, kReach)};
}

std::string sizeText(int32_t w, int32_t h) {
  return std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels";
}

// A layer or mask may be larger than its paper: moved past it, it grows to keep what left
// the paper, up to the largest one the program makes and plays back. A file the program
// saved must open again whole; the paper itself stays within the largest picture.
constexpr int32_t kLayerMaxSide = 65535;

// The status of a refused mask or layer, with its reason for the caller that asked.
TStatus refuse(std::string* why, TStatus st, std::string reason) {
  if (why) *why = std::move(reason);
  return st;
}

}  // namespace

TStatus WriteLayerRecord(TStream& s, CLayerData& layer, uint32_t* sizeQuery) {
  const std::string& title = layer.title;
  const uint32_t b = titleBytes(title);
  if (sizeQuery) {
    *sizeQuery = 80 + textAreaSize(b);
    return ST_OK;
  }
  CBlockVMTC* img = layer.GetImage(0);
  uint8_t r[80] = {};
  putLE32(r, kTagLayer);
  putLE32(r + 4, 72 + textAreaSize(b));
  uint8_t* h = r + 8;
  uint16_t flags = 0x10;
  if (layer.FVisible) flags |= 0x1;
  if (layer.FLockTransparent) flags |= 0x2;
  if (layer.FLockEdit) flags |= 0x4;
  if (layer.ditherEnable) flags |= 0x20;
  if (layer.FIsExpand) flags |= 0x80;
  if (layer.FEffectTone) flags |= 0x100;
  putLE32(h, uint32_t(layer.index));
  putLE16(h + 4, flags);
  const uint8_t mode = uint8_t(layer.GetMode());
  h[6] = mode;
  h[7] = layer.FOpacity;
  if (img) {
    putLE32(h + 8, uint32_t(img->BlockSize().x));
    putLE32(h + 12, uint32_t(img->BlockSize().y));
    putLE32(h + 16, uint32_t(img->RepeatSize().x));
    putLE32(h + 20, uint32_t(img->RepeatSize().y));
    putLE32(h + 24, uint32_t(img->Width()));
    putLE32(h + 28, uint32_t(img->Height()));
    putLE32(h + 48, img->InitColor());
  }
  putLE32(h + 32, uint32_t(layer.ViewPos.x));
  putLE32(h + 36, uint32_t(layer.ViewPos.y));
  putLE32(h + 40, uint32_t(layer.viewSize.x));
  putLE32(h + 44, uint32_t(layer.viewSize.y));
  putLE16(h + 52, uint16_t(b + 1));
  putLE16(h + 54, mode <= 3 ? 0 : 1);
  h[56] = layer.Dither;
  h[57] = uint8_t(layer.groupLevel);
  h[58] = layer.FClipped ? 1 : 0;
  h[59] = uint8_t(layer.layerType());
  putLE32(h + 60, layer.dizRand.val);
  putLE16(h + 64, uint16_t(layer.linkIndex));
  h[66] = uint8_t(layer.FSheetColor.SheetColor);
  putLE32(h + 67, layer.FSheetColor.CustomSheetColor);
  if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
  return WriteTitleArea(s, title);
}

TStatus WriteLayerChunks(TStream& s, CLayerData& layer) {
  if (TStatus st = WriteLayerRecord(s, layer)) return st;
  CBlockVMTC* img = layer.GetImage(0);
  if (!img || img->BlockUnitSize() != 32) return ST_LAYER_BLOCK_SIZE;
  // Blocks that became uniform are stored as their colour, as a reader keeps them:
  // a document saved, opened and saved again gives the same bytes.
  img->shrinkMemory(false);
  if (TStatus st = WriteImageRuns(s, *img)) return st;
  if (layer.isTextLayer()) {
    // The stored record keeps the characters as they were read; an edited text is
    // stored anew. The position and box are the layer's own, which canvas turns,
    // resizes and moves keep up to date.
    STextLayerChunk empty;
    empty.pos = layer.FTextDstPos;
    empty.box = layer.FTextBox;
    if (!layer.FStoredText && layer.FTextList &&
        !FontListToChunk(*layer.FTextList, empty.pos, empty.box, empty))
      return ST_WRITE_FAILED;
    const STextLayerChunk& text = layer.FStoredText ? *layer.FStoredText : empty;
    if (TStatus st = WriteTextChunks(s, text, layer.FTextDstPos, layer.FTextBox)) return st;
  }
  if (layer.HasLayerMask() && layer.layerType() != ltSetBegin) {
    CBlockVCH* m = layer.GetLayerMask(0);
    if (!m || m->BlockUnitSize() != 64) return ST_MASK_BLOCK_SIZE;
    m->shrinkMemory();
    const TLayerMaskData& md = layer.readLayerMaskData();
    uint8_t r[40] = {};
    putLE32(r, kTagLayerMask);
    putLE32(r + 4, 32);
    putLE32(r + 8, uint32_t(layer.index));
    putLE32(r + 12, uint32_t(md.ViewPos.x));
    putLE32(r + 16, uint32_t(md.ViewPos.y));
    putLE32(r + 20, uint32_t(m->Width()));
    putLE32(r + 24, uint32_t(m->Height()));
    r[28] = md.Enabled ? 0xFF : 0;
    r[29] = md.Link ? 0xFF : 0;
    putLE32(r + 32, md.DefaultValue);
    if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
    if (TStatus st = WriteChannelRuns(s, *m)) return st;
  }
  // A pattern read from a file goes back as it was read; a tone or pattern made here
  // is written as the tone set files write their items.
  CPatObj* tone = layer.readTone();
  auto* stored = dynamic_cast<CStoredPattern*>(tone);
  auto* pat = dynamic_cast<CPat8*>(tone);
  if (stored || pat) {
    uint8_t r[16] = {};
    putLE32(r, kTagLayerTone);
    putLE32(r + 4, 8);
    putLE16(r + 8, uint16_t(layer.index));
    if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
    if (TStatus st = stored ? WritePatternRecord(s, *stored) : WriteTonePatternRecord(s, *pat)) return st;
  }
  return ST_OK;
}

TStatus WriteLayerChunksGuarded(TStream& s, CLayerData& layer) {
  return GuardedChunkWrite(s, [&](TStream& st) { return WriteLayerChunks(st, layer); });
}

TStatus ReadLayerChunk(TStream& s, TPaper& paper, uint32_t chunkSize, bool wideTitles, std::string* why) {
  try {
    uint8_t h[kLayerRecordBytes];
    if (s.ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
    if (getLE16(h + 54) > 1) return ST_BAD_VERSION;
    const int32_t index = int32_t(getLE32(h));
    const uint16_t flags = getLE16(h + 4);
    const uint8_t mode = h[6], trans = h[7], type = h[59];
    const sSize rep{int32_t(getLE32(h + 16)), int32_t(getLE32(h + 20))};
    const int32_t w = int32_t(getLE32(h + 24)), ht = int32_t(getLE32(h + 28));
    const int32_t vw = int32_t(getLE32(h + 40)), vh = int32_t(getLE32(h + 44));
    // No layer beyond the largest picture, no mode or kind the program does not know. The
    // view size is the paper the layer was made on: a damaged one would have the preview
    // sample billions of pixels.
    if (w <= 0 || ht <= 0 || w > kLayerMaxSide || ht > kLayerMaxSide)
      return refuse(why, ST_LAYER_NOT_CREATED,
                    "it declares a size of " + sizeText(w, ht) + "; the largest layer is " +
                        sizeText(kLayerMaxSide, kLayerMaxSide));
    if (vw <= 0 || vh <= 0 || vw > kImageMaxSide || vh > kImageMaxSide)
      return refuse(why, ST_LAYER_NOT_CREATED,
                    "it declares a paper of " + sizeText(vw, vh) + "; the largest paper is " +
                        sizeText(kImageMaxSide, kImageMaxSide));
    if (mode >= LM_COUNT)
      return refuse(why, ST_LAYER_NOT_CREATED,
                    "it declares blend mode " + std::to_string(mode) + ", which does not exist");
    if (type > ltSetEnd)
      return refuse(why, ST_LAYER_NOT_CREATED,
                    "it declares a layer kind " + std::to_string(type) + ", which does not exist");
    if (chunkSize < kLayerRecordBytes) return ST_WRONG_SIZE;
    const int32_t at =
        paper.CreateLayer(index, w, ht, TLayerMode(mode), eLayerType(type), trans, (flags & 1) != 0);
    if (at < 0)
      return refuse(why, ST_LAYER_NOT_CREATED,
                    "there is not enough memory for a layer of " + sizeText(w, ht));
    CLayerData& l = *paper.getLayerData(at);
    l.ViewPos = boundedViewPos(int32_t(getLE32(h + 32)), int32_t(getLE32(h + 36)));
    l.viewSize = {vw, vh};
    l.setMaskProtected((flags & 0x2) != 0);
    l.writeLocked((flags & 0x4) != 0);
    l.SetEffectTone((flags & 0x100) != 0);
    if (!(flags & 0x80) && l.FIsExpand) l.ChangeExpand();
    if (flags & 0x10) {
      l.ditherEnable = (flags & 0x20) != 0;
      l.Dither = h[56];
      l.setDitherState(getLE32(h + 60));
    }
    l.setGroupLevel(h[57]);
    l.ChangeUnderLyrClip(h[58] != 0);
    l.setLinkIndex(getLE16(h + 64));
    l.SetSheetColor(h[66] <= lscCustomRGB ? TLayerSheetColor(h[66]) : lscNone, getLE32(h + 67));
    std::string title;
    if (TStatus st = ReadTitleArea(s, chunkSize - kLayerRecordBytes, wideTitles, title)) return st;
    l.title = title;
    CBlockVMTC* img = l.GetImage(0);
    if (!img) return ST_LAYER_NOT_CREATED;
    // The colour the store reads outside its blocks, as the layer had it: layers made by
    // different commands hold different ones, and a flow reads it past the layer's edge.
    img->setInitColor(getLE32(h + 48));
    const TStatus runs = ReadImageRuns(s, *img, rep);
    if (runs == ST_OK) {
      img->shrinkMemory(false);
      l.updateMipmapCaches(true);
      CLayerMngr* lm = paper.getLayerMngr();
      l.resizePreview(lm->FMaxPreviewSize.x, lm->FMaxPreviewSize.y);
      l.updatePreview();
    }
    if (!l.isTextLayer()) return runs;
    auto text = std::make_shared<STextLayerChunk>();
    const TStatus st = ReadTextChunks(s, *text);
    l.FTextDstPos = text->pos;
    l.FTextBox = text->box;
    if (st != ST_OK) return st;
    // The text renders from its stored outlines: no font is needed. Records that no
    // real text has (sizes beyond any glyph, ragged outlines) fail the layer.
    if (!attachStoredText(l, std::move(text))) return ST_READ_FAILED;
    return ST_OK;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus ReadLayerMaskChunk(TStream& s, TPaper& paper, std::string* why) {
  try {
    uint8_t r[32];
    if (s.ReadBuffer(r, sizeof r) != ST_OK) return ST_READ_FAILED;
    const int32_t index = int32_t(getLE32(r));
    const TPoint view = boundedViewPos(int32_t(getLE32(r + 4)), int32_t(getLE32(r + 8)));
    const int32_t w = int32_t(getLE32(r + 12)), h = int32_t(getLE32(r + 16));
    const uint8_t def = uint8_t(getLE32(r + 24));
    if (w <= 0 || h <= 0 || w > kLayerMaxSide || h > kLayerMaxSide) {
      return refuse(why, ST_MASK_NOT_CREATED,
                    "it declares a size of " + sizeText(w, h) + "; the largest mask is " +
                        sizeText(kLayerMaxSide, kLayerMaxSide));
    }
    TLayerMaskData md;
    for (int k = 0; k < kLayerLevels; ++k) {
      const int32_t lw = (w + (1 << k) - 1) >> k, lh = (h + (1 << k) - 1) >> k;
      auto level = std::make_unique<CBlockVCH>(lw, lh, 64 >> k, def);
      if (!level->isEnable()) {
        return refuse(why, ST_MASK_NOT_CREATED, "there is not enough memory for a mask of " + sizeText(w, h));
      }
      md.Masks.push_back(std::move(level));
    }
    if (TStatus st = ReadChannelRuns(s, *md.Masks[0], md.Masks[0]->RepeatSize())) return st;
    CLayerMngr* lm = paper.getLayerMngr();
    if (!lm->chkIndex(index)) {
      return refuse(
          why, ST_EXCEPTION,
          "it belongs to layer number " + std::to_string(index) + ", which the document does not hold");
    }
    CLayerData& l = *lm->getLayer(index);
    const TMTC* pv = l.previewTC.get();
    md.Preview = std::make_unique<TMTC>(pv ? pv->m_dwWidth : 1, pv ? pv->m_dwHeight : 1);
    md.ViewPos = view;
    md.Enabled = r[20] != 0;
    md.Link = r[21] != 0;
    md.DefaultValue = def;
    l.AttachLayerMask(md);
    l.UpdateMaskMipmapCaches();
    l.UpdateMaskPreview();
    return ST_OK;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus ReadLayerToneChunk(TStream& s, TPaper& paper) {
  try {
    uint8_t r[16];
    if (s.ReadBuffer(r, sizeof r) != ST_OK) return ST_READ_FAILED;
    if (getLE32(r + 8) != kTagPattern) return ST_WRONG_TAG;
    const uint32_t size = getLE32(r + 12);
    const int64_t at = s.getPosition();
    std::unique_ptr<CStoredPattern> pattern;
    const TStatus st = ReadPatternRecord(s, size, pattern);
    std::unique_ptr<CPatObj> obj = std::move(pattern);
    // A screen tone is rebuilt from its attributes: its stored picture is one tile of
    // a pattern whose period the tile need not hold. A standard pattern keeps its
    // record, so it is written back byte for byte.
    const auto* stored = static_cast<const CStoredPattern*>(obj.get());
    if (st == ST_OK && stored->body.size() >= 4 && getLE16(stored->body.data() + 2) == potTone) {
      const int64_t end = s.getPosition();
      std::unique_ptr<CPat8> tone;
      if (s.setPosition(at) && ReadTonePatternRecord(s, size, tone) == ST_OK) obj = std::move(tone);
      if (!s.setPosition(end)) return ST_SEEK_FAILED;
    }
    CLayerMngr* lm = paper.getLayerMngr();
    const int32_t index = getLE16(r);
    if (lm->chkIndex(index)) lm->getLayer(index)->SetTone(std::move(obj));
    return st;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

}  // namespace zv
