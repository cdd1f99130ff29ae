// The PSD writer: version 1, RGB, 8 bits per channel, PackBits channel data. Layers go
// bottom first, a layer set as a divider record (type 3) below its members and a folder
// record (type 1 open, 2 closed) above them, the selection masks as alpha channels of the
// merged image. The layer records go out first with room for their channel lengths; the
// channels follow one at a time, each packed, written and let go, and the lengths are
// written into the records afterwards, so no more than one channel is held at a time.
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "docfile/PsdDocument.h"
#include "files/ClipFormats.h"
#include "files/FileText.h"
#include "files/ImageFiles.h"
#include "pixels/ScaleImage.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

namespace zv {

namespace {

using Bytes = std::vector<uint8_t>;

void be16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void be32(Bytes& b, uint32_t v) {
  be16(b, uint16_t(v >> 16));
  be16(b, uint16_t(v));
}
// A four-letter key. Byte by byte: a range inserted into an empty vector makes the
// compiler see a move of the (empty) tail behind it into a buffer just big enough.
void tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A UTF-8 title in the legacy 8-bit code page, at most 255 bytes; characters the code
// page lacks become "?" (the Unicode name beside it keeps them).
std::string toLegacyName(const std::string& utf8) {
  std::string out;
  iconv_t cd = iconv_open((legacyCodePage() + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == iconv_t(-1)) cd = iconv_open("WINDOWS-1252//TRANSLIT", "UTF-8");
  if (cd != iconv_t(-1)) {
    std::vector<char> buf(utf8.size() * 4 + 16);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = buf.size();
    char* o = buf.data();
    while (inLeft > 0) {
      if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
      if (outLeft == 0) break;
      // Skip one unconvertible UTF-8 character.
      size_t n = 1;
      while (n < inLeft && (uint8_t(in[n]) & 0xC0) == 0x80) ++n;
      in += n;
      inLeft -= n;
      *o++ = '?';
      --outLeft;
    }
    out.assign(buf.data(), size_t(o - buf.data()));
    iconv_close(cd);
  } else {
    for (unsigned char c : utf8) out.push_back(c < 0x80 ? char(c) : '?');
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

void resourceBlock(Bytes& res, uint16_t id, const Bytes& data) {
  tag(res, "8BIM");
  be16(res, id);
  be16(res, 0);  // empty name
  be32(res, uint32_t(data.size()));
  res.insert(res.end(), data.begin(), data.end());
  if (data.size() & 1) res.push_back(0);
}

// One plane of h rows of w bytes, PackBits: compression 1, the row counts, the rows.
// An empty plane is compression 0 alone. Packed straight after its counts, into out.
template <class RowFn>
void packedChannel(int32_t w, int32_t h, RowFn row, PackedBytes& out) {
  out.clear();
  // The compression, big-endian: 0 for an empty plane.
  out.push_back(0);
  if (w <= 0 || h <= 0) {
    out.push_back(0);
    return;
  }
  out.push_back(1);
  const size_t countsAt = out.size();
  out.resize(out.size() + size_t(h) * 2);
  Bytes line(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    row(y, line.data());
    const size_t n = psdPackBits(line.data(), line.size(), out);
    putBE16(out.data() + countsAt + size_t(y) * 2, uint16_t(n));
  }
}

// A layer's record, written before its channels: where in it the channel lengths go, and
// what the channels are read from.
struct SLayerOut {
  Bytes record;
  size_t channels = 0;
  size_t lengthsAt = 0;  // the first channel length inside the record
  std::unique_ptr<CLayerData> raster;  // a text layer's picture
  CLayerData* pixels = nullptr;
  CLayerData* source = nullptr;
  sRect r{0, 0, 0, 0}, mr{0, 0, 0, 0};
  TPoint mv{0, 0};
  bool mask = false;
  bool maskUniform = false;  // the mask holds its default value alone
  uint8_t maskDefault = 0;
  bool canvas = false;  // the canvas colour's bottom layer: no pixels of its own
};

class CPsdWriter {
 public:
  explicit CPsdWriter(TPaper& p) : m_paper(p) {}
  TStatus write(TStream& s, const std::string& name);

 private:
  Bytes header() const;
  Bytes resources() const;
  Bytes thumbnail() const;
  TStatus layerSection(TStream& s);
  TStatus layer(CLayerData& l, SLayerOut& out);
  TStatus layerChannels(SLayerOut& l, TStream& s, PackedBytes& packed, uint32_t& total);
  TStatus mergedImage(TStream& s) const;
  // The canvas colour, when it shows, as an opaque bottom layer.
  bool writesCanvasLayer() const { return m_paper.isVisCanvasColor(); }
  void canvasLayer(SLayerOut& out) const;
  std::vector<CMaskData*> masksWithContent() const;

  TPaper& m_paper;
  bool m_progress = false;
};

std::vector<CMaskData*> CPsdWriter::masksWithContent() const {
  std::vector<CMaskData*> out;
  if (CMaskMngr* mm = m_paper.getMaskMngr())
    for (int32_t i = 0; i < mm->getMaskCount(); ++i)
      if (CMaskData::hasMask(mm->getMask(i)) && out.size() < 53) out.push_back(mm->getMask(i));
  return out;
}

Bytes CPsdWriter::header() const {
  Bytes b;
  tag(b, "8BPS");
  be16(b, 1);
  b.insert(b.end(), 6, 0);
  be16(b, uint16_t(3 + masksWithContent().size()));
  be32(b, uint32_t(m_paper.PaperSize().y));
  be32(b, uint32_t(m_paper.PaperSize().x));
  be16(b, 8);
  be16(b, 3);
  be32(b, 0);  // colour mode data
  return b;
}

Bytes CPsdWriter::thumbnail() const {
  const TTC* merged = m_paper.GetMergedImage(0);
  if (!merged || !merged->isEnable()) return {};
  int32_t w = merged->m_dwWidth, h = merged->m_dwHeight;
  if (w > 128 || h > 128) {
    if (w >= h) {
      h = std::max(1, int32_t(int64_t(h) * 128 / w));
      w = 128;
    } else {
      w = std::max(1, int32_t(int64_t(w) * 128 / h));
      h = 128;
    }
  }
  w = (w + 3) & ~3;
  TMTC small(w, h);
  if (!small.isEnable()) return {};
  small.fillAll(0xFFFFFFFFu);
  fitImageInto(small, *merged, false, 0xFFFFFFFFu);
  Bytes jpeg;
  if (EncodeJPEG(ImageToDib24(small, 72), SJpegOptions{}, jpeg) != IMG_OK) return {};
  Bytes d;
  const uint32_t rowBytes = uint32_t((w * 24 + 31) / 32 * 4);
  be32(d, 1);
  be32(d, uint32_t(w));
  be32(d, uint32_t(h));
  be32(d, rowBytes);
  be32(d, rowBytes * uint32_t(h));
  be32(d, uint32_t(jpeg.size()));
  be16(d, 24);
  be16(d, 1);
  d.insert(d.end(), jpeg.begin(), jpeg.end());
  return d;
}

Bytes CPsdWriter::resources() const {
  Bytes res, d;
  const uint32_t dpi = uint32_t(std::max(1, m_paper.PaperDPI())) << 16;
  be32(d, dpi);
  be16(d, 1);
  be16(d, 1);
  be32(d, dpi);
  be16(d, 1);
  be16(d, 1);
  resourceBlock(res, 1005, d);
  const auto masks = masksWithContent();
  d.clear();
  for (CMaskData* m : masks) {
    const std::string n = toLegacyName(m->Caption());
    d.push_back(uint8_t(n.size()));
    d.insert(d.end(), n.begin(), n.end());
  }
  // Name lists are written only when there are names: other readers refuse a file whose
  // resources hold an empty block of either.
  if (!d.empty()) resourceBlock(res, 1006, d);
  d.clear();
  for (CMaskData* m : masks) {
    const std::u16string t = fileUtf8ToUtf16(m->Caption());
    be32(d, uint32_t(t.size()));
    for (char16_t c : t) be16(d, uint16_t(c));
  }
  if (!d.empty()) resourceBlock(res, 1045, d);
  d.clear();
  // Without identifiers a reader may take the first plane after the merged colours for
  // the merged picture's transparency; non-zero ones mark every such plane a selection.
  for (size_t i = 0; i < masks.size(); ++i) be32(d, uint32_t(i + 1));
  if (!d.empty()) resourceBlock(res, 1053, d);
  d.clear();
  const int32_t below = writesCanvasLayer() ? 1 : 0;
  be16(d, uint16_t(std::max(0, m_paper.ActiveLayer()) + below));
  resourceBlock(res, 1024, d);
  d.clear();
  // The seed is the next number to give, one past the layer counter: the reader takes
  // the counter back as the seed less one, so a file read and written again keeps both.
  be32(d, uint32_t(m_paper.getLayerMngr()->totalNum + 1));
  resourceBlock(res, 1044, d);
  d.clear();
  if (below) be16(d, 0);  // the canvas layer is linked to nothing
  for (int32_t i = 0; i < m_paper.getLayerCount(); ++i) be16(d, uint16_t(m_paper.getLayerData(i)->linkIndex));
  resourceBlock(res, 1026, d);
  const Bytes thumb = thumbnail();
  if (!thumb.empty()) resourceBlock(res, 1036, thumb);
  Bytes out;
  be32(out, uint32_t(res.size()));
  out.insert(out.end(), res.begin(), res.end());
  return out;
}

// A layer record's blending ranges (all open), its name in the legacy code page padded
// to four bytes, and the name again in UTF-16.
void putRangesAndName(Bytes& x, int ranges, const std::string& title) {
  be32(x, uint32_t(8 * ranges));
  for (int i = 0; i < ranges * 2; ++i) {
    const uint8_t full[4] = {0, 0, 255, 255};
    x.insert(x.end(), full, full + 4);
  }
  const std::string name = toLegacyName(title);
  const size_t nameStart = x.size();
  x.push_back(uint8_t(name.size()));
  x.insert(x.end(), name.begin(), name.end());
  while ((x.size() - nameStart) % 4) x.push_back(0);
  const std::u16string uni = fileUtf8ToUtf16(title);
  tag(x, "8BIM");
  tag(x, "luni");
  be32(x, uint32_t(uni.size() * 2 + 4));
  be32(x, uint32_t(uni.size()));
  for (char16_t c : uni) be16(x, uint16_t(c));
}

TStatus CPsdWriter::layer(CLayerData& src, SLayerOut& out) {
  // A text layer goes out as its picture.
  std::unique_ptr<CLayerData> raster;
  CLayerData* lp = &src;
  if (src.isTextLayer()) {
    if (!m_paper.getText2RasterizeLayer(&src, raster) || !raster) return PSDW_WRITE_FAILED;
    lp = raster.get();
  }
  CLayerData& l = *lp;
  const eLayerType type = src.layerType();
  const bool isSet = type == ltSetBegin || type == ltSetEnd;
  sRect r{0, 0, 0, 0};
  if (!isSet && l.findRect(r)) {
    r.x0 -= l.ViewPos.x;
    r.x1 -= l.ViewPos.x;
    r.y0 -= l.ViewPos.y;
    r.y1 -= l.ViewPos.y;
  } else {
    r = {0, 0, 0, 0};
  }
  const bool mask = type != ltSetBegin && src.HasLayerMask();
  sRect mr{0, 0, 0, 0};
  const TPoint mv = src.readMaskViewPos();
  bool maskUniform = false;
  if (mask && src.findMaskRect(mr)) {
    mr.x0 -= mv.x;
    mr.x1 -= mv.x;
    mr.y0 -= mv.y;
    mr.y1 -= mv.y;
  } else if (mask) {
    // A mask without pixels of its own ("hide all", "reveal all") goes out as the
    // layer's rectangle of its default value (the paper's for an empty layer): other
    // readers refuse a mask channel of no size, or take it for no mask at all.
    const sSize paper = m_paper.PaperSize();
    mr = r.x1 > r.x0 && r.y1 > r.y0 ? r : sRect{0, 0, paper.x, paper.y};
    maskUniform = true;
  } else {
    mr = {0, 0, 0, 0};
  }

  // Channels: transparency, red, green, blue, then the layer mask; packed later.
  out.source = &src;
  out.pixels = lp;
  out.raster = std::move(raster);
  out.r = r;
  out.mr = mr;
  out.mv = mv;
  out.mask = mask;
  out.maskUniform = maskUniform;
  out.maskDefault = src.readLayerMaskData().DefaultValue;
  out.channels = mask ? 5 : 4;

  Bytes& b = out.record;
  be32(b, uint32_t(r.y0));
  be32(b, uint32_t(r.x0));
  be32(b, uint32_t(r.y1));
  be32(b, uint32_t(r.x1));
  be16(b, uint16_t(out.channels));
  static constexpr int16_t kIds[5] = {-1, 0, 1, 2, -2};
  out.lengthsAt = b.size() + 2;
  for (size_t c = 0; c < out.channels; ++c) {
    be16(b, uint16_t(kIds[c]));
    be32(b, 0);  // the length, once the channel is written
  }
  tag(b, "8BIM");
  tag(b, psdKeyOfMode(src.GetMode()));
  b.push_back(src.Opacity());
  b.push_back(src.isClipped() ? 1 : 0);
  b.push_back(uint8_t((src.Visible() ? 0 : 2) | (src.MaskProtected() ? 1 : 0)));
  b.push_back(0);

  Bytes x;
  if (mask) {
    const TLayerMaskData& md = src.readLayerMaskData();
    be32(x, 20);
    be32(x, uint32_t(mr.y0));
    be32(x, uint32_t(mr.x0));
    be32(x, uint32_t(mr.y1));
    be32(x, uint32_t(mr.x1));
    x.push_back(md.DefaultValue);
    x.push_back(uint8_t((md.Link ? 0 : 1) | (md.Enabled ? 0 : 2)));
    x.push_back(0);
    x.push_back(0);
  } else {
    be32(x, 0);
  }
  putRangesAndName(x, mask ? 6 : 5, src.title);
  tag(x, "8BIM");
  tag(x, "lyid");
  be32(x, 4);
  be32(x, uint32_t(src.uniqueID));
  tag(x, "8BIM");
  tag(x, "lspf");
  be32(x, 4);
  be32(x, src.Locked() ? 0x80000000u : src.MaskProtected() ? 1u : 0u);
  // A set's folder record carries its blend key in the block's long form too: readers
  // that take a set's mode from there alone would otherwise see no mode, and composite a
  // pass-through set as an isolated one.
  tag(x, "8BIM");
  tag(x, "lsct");
  if (type == ltSetEnd) {
    be32(x, 12);
    be32(x, src.IsExpand() ? 1u : 2u);
    tag(x, "8BIM");
    tag(x, psdKeyOfMode(src.GetMode()));
  } else {
    be32(x, 4);
    be32(x, type == ltSetBegin ? 3u : 0u);
  }
  tag(x, "8BIM");
  tag(x, "lclr");
  be32(x, 8);
  be16(x, uint16_t(src.FSheetColor.SheetColor <= lscGray ? src.FSheetColor.SheetColor : lscNone));
  x.insert(x.end(), 6, 0);
  be32(b, uint32_t(x.size()));
  b.insert(b.end(), x.begin(), x.end());
  return PSDW_OK;
}

void CPsdWriter::canvasLayer(SLayerOut& out) const {
  const sSize size = m_paper.PaperSize();
  out.canvas = true;
  out.channels = 4;
  out.r = {0, 0, size.x, size.y};
  Bytes& b = out.record;
  be32(b, 0);
  be32(b, 0);
  be32(b, uint32_t(size.y));
  be32(b, uint32_t(size.x));
  be16(b, 4);
  static constexpr int16_t kIds[4] = {-1, 0, 1, 2};
  out.lengthsAt = b.size() + 2;
  for (size_t c = 0; c < 4; ++c) {
    be16(b, uint16_t(kIds[c]));
    be32(b, 0);  // the length, once the channel is written
  }
  tag(b, "8BIM");
  tag(b, "norm");
  b.push_back(255);
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);
  Bytes x;
  be32(x, 0);  // no layer mask
  putRangesAndName(x, 5, "Background");
  be32(b, uint32_t(x.size()));
  b.insert(b.end(), x.begin(), x.end());
}

TStatus CPsdWriter::layerChannels(SLayerOut& o, TStream& s, PackedBytes& packed, uint32_t& total) {
  const sRect r = o.r;
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  static constexpr int kPixelChannel[4] = {3, 2, 1, 0};
  auto put = [&](size_t c) {
    putBE32(o.record.data() + o.lengthsAt + c * 6, uint32_t(packed.size()));
    total += uint32_t(packed.size());
    return s.WriteBuffer(packed.data(), int64_t(packed.size())) == ST_OK;
  };
  if (o.canvas) {
    const uint32_t col = m_paper.CanvasColor();
    const uint8_t value[4] = {255, uint8_t(col >> 16), uint8_t(col >> 8), uint8_t(col)};  // A, R, G, B
    for (size_t c = 0; c < 4; ++c) {
      packedChannel(w, h, [&](int32_t, uint8_t* row) { std::memset(row, value[c], size_t(w)); }, packed);
      if (!put(c)) return PSDW_WRITE_FAILED;
    }
    return PSDW_OK;
  }
  CLayerData& l = *o.pixels;
  CBlockVMTC* img = l.GetImage(0);
  const int32_t X = l.ViewPos.x + r.x0, Y = l.ViewPos.y + r.y0;
  // A rectangle wholly inside the picture is read a block row at a time, block by block:
  // a row across the picture touches every block of its band, and read row by row the
  // same blocks come back from memory once a row for each channel.
  const bool inside = img && w > 0 && h > 0 && X >= 0 && Y >= 0 && X + w <= img->Width() && Y + h <= img->Height();
  const int32_t unit = inside ? std::max(img->BlockUnitSize(), 1) : 1;
  Bytes band(inside ? static_cast<size_t>(w) * static_cast<size_t>(unit) : 0);
  for (int c = 0; c < 4; ++c) {
    int32_t bandTop = -1, bandRows = 0;
    packedChannel(img ? w : 0, h, [&](int32_t y, uint8_t* row) {
      if (!inside) {
        img->getLine(X, Y + y, kPixelChannel[c], row, w);
        return;
      }
      if (bandTop < 0 || y < bandTop || y >= bandTop + bandRows) {
        bandTop = y;
        bandRows = std::min(unit - ((Y + y) % unit), h - y);
        for (int32_t x = 0; x < w;) {
          const int32_t piece = std::min(w - x, unit - ((X + x) % unit));
          for (int32_t k = 0; k < bandRows; ++k)
            img->getLine(X + x, Y + y + k, kPixelChannel[c], band.data() + size_t(k) * size_t(w) + size_t(x), piece);
          x += piece;
        }
      }
      std::memcpy(row, band.data() + size_t(y - bandTop) * size_t(w), size_t(w));
    }, packed);
    if (!put(size_t(c))) return PSDW_WRITE_FAILED;
  }
  if (img) img->shrinkMemory(false);
  if (o.mask) {
    CBlockVCH* m = o.source->GetLayerMask(0);
    const sRect mr = o.mr;
    const TPoint mv = o.mv;
    const int32_t mw = mr.x1 - mr.x0, mh = mr.y1 - mr.y0;
    if (o.maskUniform)
      packedChannel(mw, mh, [&](int32_t, uint8_t* row) { std::memset(row, o.maskDefault, size_t(mw)); }, packed);
    else
      packedChannel(m ? mw : 0, mh, [&](int32_t y, uint8_t* row) {
        m->getLine(mv.x + mr.x0, mv.y + mr.y0 + y, row, mw);
      }, packed);
    if (!put(4)) return PSDW_WRITE_FAILED;
    if (m) m->shrinkMemory();
  }
  o.raster.reset();
  return PSDW_OK;
}

TStatus CPsdWriter::layerSection(TStream& s) {
  // Other readers build the picture from the layers alone: the canvas colour that
  // shows under them goes in as the bottom layer, or they would show transparency
  // where the document shows its paper. Read back, it is a layer on a hidden canvas,
  // which looks the same.
  const int32_t below = writesCanvasLayer() ? 1 : 0;
  const int32_t n = m_paper.getLayerCount() + below;
  std::vector<SLayerOut> layers(static_cast<size_t>(n));
  if (below) canvasLayer(layers[0]);
  for (int32_t i = below; i < n; ++i)
    if (TStatus st = layer(*m_paper.getLayerData(i - below), layers[size_t(i)])) return st;
  // The two lengths and the records go out with the channel lengths still open; both
  // are written again once the channels have gone out after them.
  const int64_t start = s.getPosition();
  if (start < 0) return PSDW_WRITE_FAILED;
  Bytes head;
  be32(head, 0);
  be32(head, 0);
  be16(head, uint16_t(n));
  uint32_t info = 2;
  if (s.WriteBuffer(head.data(), int64_t(head.size())) != ST_OK) return PSDW_WRITE_FAILED;
  for (const auto& l : layers) {
    if (s.WriteBuffer(l.record.data(), int64_t(l.record.size())) != ST_OK) return PSDW_WRITE_FAILED;
    info += uint32_t(l.record.size());
  }
  PackedBytes packed;
  for (int32_t i = 0; i < n; ++i) {
    SLayerOut& l = layers[size_t(i)];
    const bool counted = m_progress && !l.canvas;
    if (counted) m_paper.getOwnerDW()->progressMessage("Saving " + l.source->title);
    if (TStatus st = layerChannels(l, s, packed, info)) return st;
    if (counted) m_paper.getOwnerDW()->progressStep(1);
  }
  const int64_t end = s.getPosition();
  putBE32(head.data(), info + 4);
  putBE32(head.data() + 4, info);
  if (s.SeekTo(start) != ST_OK || s.WriteBuffer(head.data(), int64_t(head.size())) != ST_OK)
    return PSDW_WRITE_FAILED;
  for (const auto& l : layers)
    if (s.WriteBuffer(l.record.data(), int64_t(l.record.size())) != ST_OK) return PSDW_WRITE_FAILED;
  return s.SeekTo(end) == ST_OK ? PSDW_OK : PSDW_WRITE_FAILED;
}

TStatus CPsdWriter::mergedImage(TStream& s) const {
  const sSize size = m_paper.PaperSize();
  const int32_t w = size.x, h = size.y;
  const TTC* merged = m_paper.GetMergedImage(0);
  const auto masks = masksWithContent();
  const size_t planes = 3 + masks.size();
  // The counts go out first and the packed rows after them, each from its own buffer.
  Bytes out;
  be16(out, 1);
  const size_t countsAt = out.size();
  out.resize(out.size() + planes * size_t(h) * 2);
  Bytes line(static_cast<size_t>(w));
  PackedBytes packed;
  for (size_t p = 0; p < planes; ++p)
    for (int32_t y = 0; y < h; ++y) {
      if (p < 3) {
        // The merged planes carry no transparency of their own: other readers show them
        // as they are, so the picture goes in as it looks on white.
        const bool have = merged && merged->isEnable() && y < merged->m_dwHeight;
        for (int32_t x = 0; x < w; ++x) {
          if (!have || x >= merged->m_dwWidth) {
            line[size_t(x)] = 255;
            continue;
          }
          const auto* px = reinterpret_cast<const uint8_t*>(merged->pixel(x, y));
          line[size_t(x)] = compositeOverWhite(px[2 - p], px[3]);
        }
      } else {
        // The mask's columns from its view position; outside the mask the row stays 0.
        std::fill(line.begin(), line.end(), uint8_t(0));
        CMaskData& m = *masks[p - 3];
        const TPoint v = m.viewPosition();
        CBlockVCH* img = m.Image();
        const int32_t my = v.y + y;
        if (img && my >= 0 && my < img->Height()) {
          const int32_t dx = v.x < 0 ? -v.x : 0, sx = v.x < 0 ? 0 : v.x;
          const int32_t n = std::min(w - dx, img->Width() - sx);
          if (n > 0) img->getLine(sx, my, line.data() + dx, n);
        }
      }
      const size_t k = psdPackBits(line.data(), line.size(), packed);
      putBE16(out.data() + countsAt + (p * size_t(h) + size_t(y)) * 2, uint16_t(k));
    }
  for (CMaskData* m : masks)
    if (m->Image()) m->Image()->shrinkMemory();
  if (s.WriteBuffer(out.data(), int64_t(out.size())) != ST_OK ||
      s.WriteBuffer(packed.data(), int64_t(packed.size())) != ST_OK)
    return PSDW_WRITE_FAILED;
  return PSDW_OK;
}

TStatus CPsdWriter::write(TStream& s, const std::string& name) {
  // One step per layer and one per selection mask, and one for the merged image.
  IPaperHost* host = m_paper.getOwnerDW();
  const int32_t steps = m_paper.getLayerCount() + int32_t(masksWithContent().size()) + 1;
  m_progress = host && host->beginProgress(steps, "Saving image " + name.substr(name.find_last_of('/') + 1));
  struct SEnd {
    CPsdWriter& w;
    ~SEnd() {
      if (w.m_progress) w.m_paper.getOwnerDW()->endProgress();
    }
  } end{*this};
  try {
    for (const Bytes& part : {header(), resources()})
      if (s.WriteBuffer(part.data(), int64_t(part.size())) != ST_OK) return PSDW_WRITE_FAILED;
    if (TStatus st = layerSection(s)) return st;
    if (TStatus st = mergedImage(s)) return st;
    if (m_progress) host->progressStep(steps - m_paper.getLayerCount());
    return PSDW_OK;
  } catch (const std::bad_alloc&) {
    return PSDW_OUT_OF_MEMORY;
  }
}

}  // namespace

TStatus savePSD(const std::string& path, TPaper& paper, int32_t /*version*/, int32_t /*flags*/) {
  CSafeFileWriter f(path);
  if (f.open() != ST_OK) return PSDW_CANNOT_CREATE;
  CPsdWriter w(paper);
  if (TStatus st = w.write(*f.stream(), path)) return st;
  return f.commit() == ST_OK ? PSDW_OK : PSDW_WRITE_FAILED;
}

}  // namespace zv
