/*
 * Reads a layered, run-length coded picture from a stream into a new document. The stream is
 * consumed strictly in order: a 31-byte header, then an 11-byte head and the coded bytes of one
 * layer after another. They are decoded into one shared work image, cleared between layers, and
 * the decoded rows are copied into the layer just made, whose alpha, reduced levels and preview
 * then follow. The merged picture is built last, after the active layer is chosen.
 */
#include "docfile/WpbImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/ChunkUtil.h"
#include "pixels/ImageCodecs.h"
#include "platform/Notice.h"

namespace zv {

namespace {

constexpr size_t kWpbHeaderBytes = 31;

// A read that stops at the end of the file: what it lacks stays zero.
void readZeroFilled(TStream& s, void* buf, size_t n) {
  if (n == 0) return;  // an empty vector's data() may be null
  std::memset(buf, 0, n);
  s.Read(buf, int64_t(n));
}

// The index at counts from the bottom-left pixel, row by row upward: with w 4 and h 3, at 5 lands
// in column 1, row 1.
void putPixel(TMTC& img, int64_t at, const uint8_t* rgb) {
  const int32_t w = img.m_dwWidth, h = img.m_dwHeight;
  sBGRA* p = img.pixel(int32_t(at % w), h - 1 - int32_t(at / w));
  p->R = rgb[0];
  p->G = rgb[1];
  p->B = rgb[2];
  p->A = 0;
}

}  // namespace

int64_t decodeWpbLayer(const uint8_t* data, size_t len, TMTC& image) {
  const int64_t total = int64_t(image.m_dwWidth) * image.m_dwHeight;
  int64_t filled = 0;
  size_t i = 0;
  while (i < len && filled < total) {
    const uint8_t c = data[i++];
    // A count of 0 to 124 repeats one colour: bytes 3, r, g, b give three equal pixels. A count of
    // 0 still takes its three colour bytes.
    if (c <= 124) {
      if (len - i < 3) break;  // a packet cut short by the layer's end
      const uint8_t* rgb = data + i;
      i += 3;
      for (int64_t k = 0; k < c && filled < total; ++k) putPixel(image, filled++, rgb);
    } else {
      // Higher counts announce 255 - c separate colours: 254 gives one, 125 gives 130, 255 none.
      for (int k = 0; k < 255 - c && filled < total; ++k) {
        if (len - i < 3) return filled;
        putPixel(image, filled++, data + i);
        i += 3;
      }
    }
  }
  return filled;
}

bool importWpbStream(TPaper& paper, TStream& s, const std::string& name) {
  uint8_t h[kWpbHeaderBytes];
  readZeroFilled(s, h, sizeof h);
  if (std::memcmp(h, "WPB2", 4) != 0) {
    notice().showWarning("The file (" + name + ") has an unknown format.");
    return false;
  }
  const int32_t w = int32_t(getLE32(h + 8)), ht = int32_t(getLE32(h + 12));
  // No document is larger than the largest picture.
  if (w <= 0 || ht <= 0 || w > kImageMaxSide || ht > kImageMaxSide) {
    notice().showWarning("The file (" + name + ") has an unknown format.");
    return false;
  }
  const uint32_t paperColour = getLE32(h + 16);
  const int32_t highest = h[20], active = h[21];
  TMTC work(w, ht);
  bool ok = work.isEnable() && paper.eventEditCreate(name, paper.FlowImage(), w, ht, 0, false, true) == ST_OK;
  if (ok) {
    paper.changePaperColor(paperColour);
    paper.DeleteLayer(0);
    paper.getLayerMngr()->totalNum = 0;
    std::vector<uint8_t> coded;
    for (int32_t i = 0; i <= highest && ok; ++i) {
      uint8_t head[11];
      // Past the file's end the head is all zeros: a hidden layer with opacity 0 and no coded
      // bytes.
      readZeroFilled(s, head, sizeof head);
      const TLayerMode mode = head[0] < LM_COUNT ? TLayerMode(head[0]) : LM_STD;
      const int32_t at = paper.CreateLayer(i, w, ht, mode, head[1], head[2] != 0);
      if (at < 0) {
        ok = false;
        break;
      }
      paper.getLayerMngr()->setDefaultCaption(at, 1);
      // The coded bytes the file really holds; a length beyond its end takes what is there.
      const int64_t pos = s.getPosition(), left = std::max<int64_t>(0, s.getSize() - pos);
      coded.resize(size_t(std::min<int64_t>(getLE32(head + 7), left)));
      readZeroFilled(s, coded.data(), coded.size());
      if (int64_t(getLE32(head + 7)) > left) s.setPosition(s.getSize());
      work.fillAll(0);
      const int64_t filled = decodeWpbLayer(coded.data(), coded.size(), work);
      CLayerData& l = *paper.getLayerData(at);
      if (filled > 0) {
        // Only the rows the data reached (from the bottom) are copied.
        const int32_t rows = int32_t(std::min<int64_t>(ht, (filled + w - 1) / w));
        // A partly filled last row counts whole: w 100, ht 50 and 250 pixels give 3 rows, copied
        // at y 47.
        sPos d{0, ht - rows};
        sBox b{0, ht - rows, w, rows};
        l.GetImage(0)->bltFrom(work, d, b, 255);
        l.GetImage(0)->shrinkMemory(false);
      }
      // Decoded pixels have alpha 0, so this follows the copy to make modes below 3 opaque, and
      // precedes the reduced levels.
      paper.setOldMaskMode(at, mode);
      l.updateMipmapCaches(true);
      paper.updatePreview(at);
    }
    if (ok && paper.getLayerCount() > 0) {
      const int32_t a = active <= paper.MaxLayerIndex() ? active : 0;
      paper.EventLayerActive(paper.FlowImage(), a, emLayerImage);
    }
  }
  paper.makeMergedImage();
  return ok;
}

bool importWpb(TPaper& paper, const std::string& path) {
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
  if (!f) return false;  // missing or unreadable: no message here
  return importWpbStream(paper, *f, path);
}

}  // namespace zv
