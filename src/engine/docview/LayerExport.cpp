/*
 * Turns layers into flat pictures on disk and into byte blocks for the clipboard. saveAllLayers
 * takes its work list from allLayerFiles and hands each entry to saveLayer, which has
 * makeLayerImage compose the pixels, converts them to a DIB and picks the writer by file
 * extension. The two clipboard functions stand apart from that path: they serialize through a
 * memory stream and report failure only by an empty vector.
 */
#include "docview/LayerExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "docfile/LayerChunks.h"
#include "document/Paper.h"
#include "events/textRecords.h"
#include "files/ClipFormats.h"
#include "files/FileFormat.h"
#include "files/ImageFiles.h"
#include "files/TextChunks.h"

namespace zv {
namespace fs = std::filesystem;

std::string safeFileTitle(const std::string& title) {
  std::string s = title;
  for (char& c : s) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass a plain c < 0x20
    // test; the cast keeps accented titles intact.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return s;
}

std::unique_ptr<TMTC> makeLayerImage(CLayerData& layer) {
  const sSize is = layer.imageSize();
  int64_t x0 = 0, y0 = 0, x1 = is.x, y1 = is.y;
  const bool text = layer.layerType() == ltText;
  const sBox tb = text ? layer.undoTextBox() : sBox{0, 0, 0, 0};
  if (text && tb.w > 0 && tb.h > 0) {
    // The result is the union of the layer's area and its text box. A 100 x 100 layer with a 50 x
    // 200 box at (-10, 20) spans -10..100 by 0..220, so the picture is 110 x 220.
    x0 = std::min<int64_t>(x0, tb.x);
    y0 = std::min<int64_t>(y0, tb.y);
    x1 = std::max<int64_t>(x1, int64_t(tb.x) + tb.w);
    y1 = std::max<int64_t>(y1, int64_t(tb.y) + tb.h);
  }
  const int64_t w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return nullptr;
  auto img = std::make_unique<TMTC>();
  if (!img->Resize(int32_t(w), int32_t(h)) || !img->isEnable()) return nullptr;
  img->fillAll(0x00FFFFFFu);  // transparent white
  if (text) {
    if (const TMTC* t = layer.GetTextImage(0); t && t->isEnable()) {
      // A box that starts left of or above the layer has itself become the picture's origin, so
      // its text goes to 0; otherwise the origin is still the layer's and the box position holds.
      const int32_t dx = std::max(tb.x, 0), dy = std::max(tb.y, 0);
      const int32_t cw = std::min(t->width(), img->width() - dx), ch = std::min(t->height(), img->height() - dy);
      for (int32_t y = 0; y < ch; ++y) std::memcpy(img->pixel(dx, dy + y), t->pixel(0, y), size_t(std::max(cw, 0)) * 4);
    }
  } else if (CBlockVMTC* b = layer.GetImage(0)) {
    b->bltTo(*img, 0, 0, 255, false);
  }
  return img;
}

std::vector<uint8_t> clipLayerRecordBytes(CLayerData& layer) {
  uint32_t size = 0;
  TMemoryStream probe;
  // The first write yields the size; the second must come to exactly that length, or nothing is
  // returned.
  if (WriteLayerRecord(probe, layer, &size) != ST_OK || size < kClipLayerTitleOffset) return {};
  TMemoryStream s;
  if (WriteLayerRecord(s, layer) != ST_OK || s.getSize() != int64_t(size)) return {};
  std::vector<uint8_t> out(static_cast<const uint8_t*>(s.Memory()), static_cast<const uint8_t*>(s.Memory()) + size);
  MarkClipLayerRecord(out);
  return out;
}

std::vector<uint8_t> clipTextLayerBytes(CLayerData& layer) {
  if (!layer.isTextLayer()) return {};
  STextLayerChunk text;
  // Stored text wins; the font list is converted only when there is none.
  if (layer.FStoredText)
    text = *layer.FStoredText;
  else if (!layer.FTextList || !FontListToChunk(*layer.FTextList, layer.FTextDstPos, layer.FTextBox, text))
    return {};
  // Moves, turns and resizes since the text was read keep the layer's own place.
  text.pos = layer.FTextDstPos;
  text.box = layer.FTextBox;
  if (text.chars.empty()) return {};
  TMemoryStream s;
  if (WriteTextForClipboard(s, text, nullptr) != ST_OK) return {};
  const auto* b = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(b, b + s.getSize());
}

bool saveLayer(const std::string& path, CLayerData& layer, int32_t dpi, std::string& errMsg) {
  errMsg.clear();
  const frmtType kind = fileTypeOfExtension(path);
  if (kind != frmtBMP && kind != frmtPNG) {
    errMsg = "A layer cannot be saved in this format: " + fs::path(path).extension().string();
    return false;
  }
  auto img = makeLayerImage(layer);
  if (!img) {
    errMsg = "There is not enough memory to save the layer.";
    return false;
  }
  const SDib dib = ImageToDib32(*img, dpi);
  const TStatus st = kind == frmtBMP ? SaveBMPFile(path, dib) : SavePNGFile(path, dib, true);
  if (st != ST_OK) {
    errMsg = "The layer could not be saved to " + path + " (error " + std::to_string(int(st)) + ").";
    return false;
  }
  return true;
}

std::vector<SLayerFile> allLayerFiles(const TPaper& paper, const SSaveAllLayerValue& v) {
  std::vector<SLayerFile> out;
  const CLayerMngr* m = paper.getLayerMngr();
  const std::string base = safeFileTitle(v.fileName);
  const int32_t n = paper.getLayerCount();
  for (int32_t i = 0; i < n; ++i) {
    const CLayerData& L = *paper.getLayerData(i);
    if (L.layerType() == ltSetBegin) {
      const int32_t end = m->setEndOf(i);
      // The loop's ++i then steps past the end entry: a hidden set from 3 to 7 resumes at 8. The
      // end > i test keeps the walk from going backwards.
      if (v.onlyVisibleLayer && !L.Visible() && end > i) i = end;
      continue;
    }
    if (L.layerType() == ltSetEnd || (v.onlyVisibleLayer && !L.Visible())) continue;
    char num[16];
    // Counting written files rather than layer indices gives names such as art_0002_Ink.png, and
    // keeps layers with equal titles apart.
    std::snprintf(num, sizeof num, "%.4d", int(out.size()));
    const std::string name = base + "_" + num + "_" + safeFileTitle(L.title) + ".png";
    out.push_back({i, (fs::path(v.FolderPath) / name).string()});
  }
  return out;
}

bool saveAllLayers(TPaper& paper, const SSaveAllLayerValue& v, std::string& errMsg) {
  // The list is complete before the first write. Files already written stay when a later one
  // fails, and an empty list counts as success.
  for (const SLayerFile& f : allLayerFiles(paper, v))
    if (!saveLayer(f.path, *paper.getLayerData(f.index), paper.PaperDPI(), errMsg)) return false;
  return true;
}

}  // namespace zv
