// The layered PSD reader. Every length read from the file is checked against the bytes
// really there before anything is allocated or skipped, every region (resource block,
// layer record's extra data, channel data, additional block) is read inside its own
// bounds and the stream is then placed at the region's end, whatever its reader used.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "docfile/PsdDocument.h"
#include "files/FileText.h"
#include "files/PsdMerged.h"
#include "platform/CodePage.h"
#include "platform/Notice.h"

namespace zv {

namespace {

const char* const kLayerWord = "Layer";
const char* const kBackgroundWord = "Background";
const char* const kPsdSelectionName = "Selection";

// Layer count times paper area that a document may have (687 layers of 10000 x 10000).
constexpr int64_t kPsdMaxLayerPixels = int64_t(1) << 36;

// Channels a layer record may have: the format allows 56.
constexpr int32_t kMaxLayerChannels = 56;

struct SPsdChannel {
  int16_t id = 0;
  uint32_t length = 0;
};

struct SPsdLayerRecord {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<SPsdChannel> channels;
  char blendMode[4] = {'n', 'o', 'r', 'm'};
  uint8_t opacity = 255, clipping = 0, flags = 0;
  bool isAdjustmentLayer = false;
  uint32_t dividerType = 0, protectInfo = 0;
  uint32_t layerId = 0;  // "lyid"; 0 when the record has none or it cannot be kept
  uint16_t sheetColor = 0;
  std::string name, unicodeName;
  bool hasMask = false;
  int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  uint8_t maskDefault = 0, maskFlags = 0;

  bool visible() const { return (flags & 2) == 0; }
  bool protectTransparency() const { return (flags & 1) != 0; }
  bool isDither() const { return std::memcmp(blendMode, "diss", 4) == 0; }
  eLayerType layerType() const {
    if (dividerType == 1 || dividerType == 2) return ltSetEnd;
    return dividerType == 3 ? ltSetBegin : ltRaster;
  }
  bool expand() const { return dividerType != 2; }
  bool locked() const { return (protectInfo & 0x80000000u) != 0; }
};

struct SPsdAttr {
  SPsdHeader header;
  int32_t colorPlanes = -1;
  int32_t dpi = 0;
  int32_t layerNum = 0;
  int32_t activeLayer = 0;
  int32_t specificID = 0;
  bool hasLayerMask = false;
  std::vector<std::string> alphaNames, unicodeAlphaNames;
  bool hasAlphaNames = false, hasUnicodeAlphaNames = false;
  std::vector<uint16_t> linkID;
};

// A rectangle in document coordinates.
struct SRect64 {
  int64_t x0, y0, x1, y1;
  int64_t w() const { return x1 - x0; }
  int64_t h() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The pixel channel of a channel id: blue 0, green 1, red 2, alpha 3, layer mask 4.
int32_t pixelChannelOf(int16_t id) {
  switch (id) {
    case 0:
      return 2;
    case 1:
      return 1;
    case 2:
      return 0;
    case -1:
      return 3;
    case -2:
      return 4;
    default:
      return -1;
  }
}

// The union with the document rectangle; the document alone for an empty rectangle.
SRect64 withDocument(const SRect64& r, int64_t w, int64_t h) {
  if (r.empty()) return {0, 0, w, h};
  return {std::min<int64_t>(r.x0, 0), std::min<int64_t>(r.y0, 0), std::max(r.x1, w), std::max(r.y1, h)};
}

std::u16string readUtf16BE(const uint8_t* p, size_t units) {
  std::u16string t(units, u'\0');
  for (size_t i = 0; i < units; ++i) t[i] = char16_t(getBE16(p + 2 * i));
  // A terminating zero some writers add is not part of the name.
  while (!t.empty() && t.back() == u'\0') t.pop_back();
  return t;
}

class CPsdReader {
 public:
  CPsdReader(TStream& s, const std::string& name, TPaper& paper, std::string* why)
      : m_s(s), m_name(name), m_paper(paper), m_why(why) {}
  TStatus run();

 private:
  // Why the file was refused, for the caller that asked.
  void because(std::string reason) {
    if (m_why) *m_why = std::move(reason);
  }
  int64_t left() {
    const int64_t at = m_s.getPosition(), end = m_s.getSize();
    return at < 0 || end < at ? 0 : end - at;
  }
  TStatus readHeader();
  TStatus readResources();
  TStatus readResourceBlock(uint16_t id, uint32_t size);
  TStatus readLayerSection();
  TStatus readLayerRecord(SPsdLayerRecord& r);
  TStatus readExtraBlocks(SPsdLayerRecord& r, int64_t end);
  void keepLayerIds();
  bool layerChannelsUnreadable();
  TStatus createDocument();
  TStatus readLayerChannels(int32_t i, const SPsdLayerRecord& r);
  TStatus readMergedImage();
  TStatus mergedAsLayer(uint16_t compression);
  TStatus mergedAsMasks(uint16_t compression);
  void finish();
  void progressMessage(const std::string& text) {
    if (m_progress) m_paper.getOwnerDW()->progressMessage(text);
  }
  void progressStep() {
    if (m_progress) m_paper.getOwnerDW()->progressStep(1);
  }

  TStream& m_s;
  std::string m_name;
  TPaper& m_paper;
  std::string* m_why;
  SPsdAttr m_attr;
  std::vector<SPsdLayerRecord> m_records;
  bool m_created = false;
  bool m_progress = false;
  bool m_layersUnread = false;
};

namespace {
std::string psdSizeText(uint64_t w, uint64_t h) {
  return std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels";
}
}  // namespace

TStatus CPsdReader::readHeader() {
  uint8_t b[kPsdHeaderBytes];
  if (m_s.ReadBuffer(b, sizeof b) != ST_OK) return PSD_READ_SHORT;
  SPsdHeader& h = m_attr.header;
  h = parsePsdHeader(b);
  const auto refuse = [this](std::string why) {
    because(std::move(why));
    return PSD_NOT_PSD;
  };
  if (!isPsdSignature(h)) return refuse("it does not begin as a PSD file does");
  if (h.version != 1)
    return refuse("it declares PSD version " + std::to_string(h.version) + "; this program reads version 1");
  m_attr.colorPlanes = psdColorPlanes(h.colorMode);
  // A document is never larger than the program's largest picture, and a depth other than
  // 8 bits (1 for bitmap files) or a colour mode without red, green and blue in its first
  // planes would be read as noise.
  if (h.width == 0 || h.height == 0 || h.width > uint32_t(kImageMaxSide) ||
      h.height > uint32_t(kImageMaxSide))
    return refuse("it declares a picture of " + psdSizeText(h.width, h.height) + "; the largest is " +
                  psdSizeText(uint32_t(kImageMaxSide), uint32_t(kImageMaxSide)));
  if (h.colorMode != 0 && h.colorMode != 1 && h.colorMode != 3)
    return refuse("its colour mode " + std::to_string(h.colorMode) +
                  " is none this program reads (bitmap, grayscale or RGB)");
  if (h.colorMode == 0 ? h.depth != 1 : h.depth != 8)
    return refuse("it declares " + std::to_string(h.depth) + " bits a channel; this program reads " +
                  (h.colorMode == 0 ? "1 for a bitmap" : "8"));
  if (h.channels < 1 || h.channels > kMaxLayerChannels)
    return refuse("it declares " + std::to_string(h.channels) + " channels; a picture has 1 to " +
                  std::to_string(kMaxLayerChannels));
  return PSD_OK;
}

TStatus CPsdReader::readResourceBlock(uint16_t id, uint32_t size) {
  std::vector<uint8_t> d(size);
  if (m_s.ReadBuffer(d.data(), size) != ST_OK) return PSD_READ_SHORT;
  switch (id) {
    case 1005:
      if (size >= 16) m_attr.dpi = int32_t(getBE32(d.data()) >> 16);
      break;
    case 1006:
      m_attr.hasAlphaNames = true;
      for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(d[at], size - at - 1);
        m_attr.alphaNames.push_back(fromLegacyCodePage(reinterpret_cast<const char*>(d.data() + at + 1), n));
        at += 1 + n;
      }
      break;
    case 1024:
      if (size >= 2) m_attr.activeLayer = getBE16(d.data());
      break;
    case 1026:
      for (size_t at = 0; at + 2 <= size; at += 2) m_attr.linkID.push_back(getBE16(d.data() + at));
      break;
    case 1044:
      if (size >= 4) m_attr.specificID = int32_t(getBE32(d.data()));
      break;
    case 1045:
      m_attr.hasUnicodeAlphaNames = true;
      for (size_t at = 0; at + 4 <= size;) {
        const uint64_t units = getBE32(d.data() + at);
        at += 4;
        if (units * 2 > size - at) return PSD_NOT_PSD;
        m_attr.unicodeAlphaNames.push_back(fileUtf16ToUtf8(readUtf16BE(d.data() + at, size_t(units))));
        at += size_t(units) * 2;
      }
      break;
    default:
      break;
  }
  return PSD_OK;
}

TStatus CPsdReader::readResources() {
  uint32_t r = 0;
  if (!readBE32(m_s, r)) return PSD_READ_SHORT;
  if (r > left()) return PSD_NOT_PSD;
  const int64_t end = m_s.getPosition() + r;
  while (m_s.getPosition() + 12 <= end) {
    uint8_t b[7];
    if (m_s.ReadBuffer(b, 7) != ST_OK) return PSD_READ_SHORT;
    if (std::memcmp(b, "8BIM", 4) != 0) return PSD_NOT_PSD;
    const uint16_t id = getBE16(b + 4);
    const uint32_t nameField = (uint32_t(b[6]) + 2) & ~1u;
    if (!skipBytes(m_s, nameField - 1)) return PSD_READ_SHORT;
    uint32_t size = 0;
    if (!readBE32(m_s, size)) return PSD_READ_SHORT;
    const int64_t blockEnd = m_s.getPosition() + size;
    if (blockEnd > end) return PSD_NOT_PSD;
    const bool known = id == 1005 || id == 1006 || id == 1024 || id == 1026 || id == 1044 || id == 1045;
    if (known) {
      if (TStatus st = readResourceBlock(id, size)) return st;
    }
    // Blocks are padded to an even length that their size does not count.
    const int64_t next = std::min<int64_t>(end, blockEnd + (size & 1));
    if (!m_s.setPosition(next)) return PSD_READ_SHORT;
  }
  return m_s.setPosition(end) ? PSD_OK : PSD_READ_SHORT;
}

TStatus CPsdReader::readExtraBlocks(SPsdLayerRecord& r, int64_t end) {
  while (m_s.getPosition() + 12 <= end) {
    uint8_t b[12];
    if (m_s.ReadBuffer(b, 12) != ST_OK) return PSD_READ_SHORT;
    if (std::memcmp(b, "8BIM", 4) != 0 && std::memcmp(b, "8B64", 4) != 0) return PSD_NOT_PSD;
    const char* key = reinterpret_cast<const char*>(b + 4);
    const uint32_t n = getBE32(b + 8);
    const int64_t blockEnd = m_s.getPosition() + n;
    if (blockEnd > end) return PSD_NOT_PSD;
    std::vector<uint8_t> d;
    const bool wanted = std::memcmp(key, "luni", 4) == 0 || std::memcmp(key, "lsct", 4) == 0 ||
                        std::memcmp(key, "lspf", 4) == 0 || std::memcmp(key, "lclr", 4) == 0 ||
                        std::memcmp(key, "lyid", 4) == 0;
    if (wanted) {
      d.resize(n);
      if (m_s.ReadBuffer(d.data(), n) != ST_OK) return PSD_READ_SHORT;
    }
    if (std::memcmp(key, "luni", 4) == 0) {
      if (n < 4) return PSD_NOT_PSD;
      const uint64_t units = getBE32(d.data());
      if (units * 2 > n - 4) return PSD_NOT_PSD;
      r.unicodeName = fileUtf16ToUtf8(readUtf16BE(d.data() + 4, size_t(units)));
    } else if (std::memcmp(key, "lsct", 4) == 0) {
      if (n >= 4) r.dividerType = getBE32(d.data());
      if (n >= 12) {
        if (std::memcmp(d.data() + 4, "8BIM", 4) != 0) return PSD_NOT_PSD;
        std::memcpy(r.blendMode, d.data() + 8, 4);
      }
    } else if (std::memcmp(key, "lspf", 4) == 0) {
      if (n >= 4) r.protectInfo = getBE32(d.data());
    } else if (std::memcmp(key, "lclr", 4) == 0) {
      if (n >= 2) r.sheetColor = getBE16(d.data());
    } else if (std::memcmp(key, "lyid", 4) == 0) {
      if (n >= 4) r.layerId = getBE32(d.data());
    } else if (isPsdAdjustmentKey(key)) {
      r.isAdjustmentLayer = true;
    }
    if (!m_s.setPosition(blockEnd)) return PSD_READ_SHORT;
  }
  return m_s.setPosition(end) ? PSD_OK : PSD_READ_SHORT;
}

TStatus CPsdReader::readLayerRecord(SPsdLayerRecord& r) {
  uint8_t b[18];
  if (m_s.ReadBuffer(b, 18) != ST_OK) return PSD_READ_SHORT;
  r.top = int32_t(getBE32(b));
  r.left = int32_t(getBE32(b + 4));
  r.bottom = int32_t(getBE32(b + 8));
  r.right = int32_t(getBE32(b + 12));
  const int16_t channels = int16_t(getBE16(b + 16));
  if (channels < 0 || channels > kMaxLayerChannels) return PSD_NOT_PSD;
  r.channels.resize(size_t(channels));
  for (auto& c : r.channels) {
    uint8_t ci[6];
    if (m_s.ReadBuffer(ci, 6) != ST_OK) return PSD_READ_SHORT;
    c.id = int16_t(getBE16(ci));
    c.length = getBE32(ci + 2);
  }
  uint8_t blend[12];
  if (m_s.ReadBuffer(blend, 12) != ST_OK) return PSD_READ_SHORT;
  if (std::memcmp(blend, "8BIM", 4) != 0) return PSD_NOT_PSD;
  std::memcpy(r.blendMode, blend + 4, 4);
  r.opacity = blend[8];
  r.clipping = blend[9];
  r.flags = blend[10];
  uint32_t e = 0;
  if (!readBE32(m_s, e)) return PSD_READ_SHORT;
  if (e > left()) return PSD_NOT_PSD;
  const int64_t end = m_s.getPosition() + e;
  uint32_t maskLen = 0;
  if (!readBE32(m_s, maskLen)) return PSD_READ_SHORT;
  if (m_s.getPosition() + maskLen > end) return PSD_NOT_PSD;
  const int64_t maskEnd = m_s.getPosition() + maskLen;
  if (maskLen != 0) {
    if (maskLen < 18) return PSD_NOT_PSD;
    uint8_t m[18];
    if (m_s.ReadBuffer(m, 18) != ST_OK) return PSD_READ_SHORT;
    r.hasMask = true;
    r.maskTop = int32_t(getBE32(m));
    r.maskLeft = int32_t(getBE32(m + 4));
    r.maskBottom = int32_t(getBE32(m + 8));
    r.maskRight = int32_t(getBE32(m + 12));
    r.maskDefault = m[16];
    r.maskFlags = m[17];
    if (!m_s.setPosition(maskEnd)) return PSD_READ_SHORT;
  }
  uint32_t rangesLen = 0;
  if (!readBE32(m_s, rangesLen)) return PSD_READ_SHORT;
  if (m_s.getPosition() + rangesLen > end || !skipBytes(m_s, rangesLen)) return PSD_NOT_PSD;
  uint8_t n = 0;
  if (m_s.ReadBuffer(&n, 1) != ST_OK) return PSD_READ_SHORT;
  const int64_t nameField = (int64_t(n) + 1 + 3) & ~int64_t(3);
  if (m_s.getPosition() - 1 + nameField > end) return PSD_NOT_PSD;
  char name[256];
  if (m_s.ReadBuffer(name, n) != ST_OK) return PSD_READ_SHORT;
  r.name = fromLegacyCodePage(name, n);
  if (!skipBytes(m_s, nameField - 1 - n)) return PSD_READ_SHORT;
  return readExtraBlocks(r, end);
}

// The compression word of every channel the layers would read, looked at before any
// layer is made: true when one of them is neither raw nor PackBits. The stream is left
// where it was.
bool CPsdReader::layerChannelsUnreadable() {
  const int64_t from = m_s.getPosition();
  int64_t at = from;
  bool unreadable = false;
  for (const auto& r : m_records) {
    const eLayerType type = r.layerType();
    for (const SPsdChannel& c : r.channels) {
      const int32_t k = pixelChannelOf(c.id);
      const bool skip = k < 0 || type == ltSetBegin || (type == ltSetEnd && k != 4) || (k == 4 && !r.hasMask);
      uint16_t compression = 0;
      if (!skip && c.length >= 2 && m_s.setPosition(at) && readBE16(m_s, compression) && compression > 1)
        unreadable = true;
      at += c.length;
    }
    if (unreadable) break;
  }
  m_s.setPosition(from);
  return unreadable;
}

// A layer keeps the identifier the file gave it when that is a plausible one: positive,
// not so large that the program's own numbering would run out after it, and distinct
// from the others even in the 16 bits the undo records keep. Identifiers given from now
// on are larger than every kept one.
void CPsdReader::keepLayerIds() {
  constexpr uint32_t kMaxKeptLayerId = 0xFFFFFF;
  std::vector<bool> used(0x10000, false);
  uint32_t most = 0;
  for (auto& r : m_records) {
    if (r.layerId == 0 || r.layerId > kMaxKeptLayerId || used[r.layerId & 0xFFFF]) {
      r.layerId = 0;
      continue;
    }
    used[r.layerId & 0xFFFF] = true;
    most = std::max(most, r.layerId);
  }
  if (most > 0) reserveLayerUniqueID(int32_t(most));
}

TStatus CPsdReader::createDocument() {
  if (CMaskMngr* mm = m_paper.getMaskMngr()) mm->deleteAll();
  const SPsdHeader& h = m_attr.header;
  // A file without a resolution opens at the usual screen resolution.
  const int32_t dpi = m_attr.dpi > 0 ? m_attr.dpi : 72;
  if (m_paper.eventEditCreate(m_name, m_paper.FlowImage(), int32_t(h.width), int32_t(h.height), dpi, true,
                              true) != ST_OK)
    return PSD_OUT_OF_MEMORY;
  m_paper.DeleteLayer(0);
  m_created = true;
  return PSD_OK;
}

TStatus CPsdReader::readLayerSection() {
  uint32_t l = 0;
  if (!readBE32(m_s, l)) return PSD_READ_SHORT;
  if (l > left()) return PSD_NOT_PSD;
  const int64_t sectionEnd = m_s.getPosition() + l;
  if (l == 0) return createDocument();
  uint32_t li = 0;
  if (l < 4 || !readBE32(m_s, li)) return l < 4 ? PSD_NOT_PSD : PSD_READ_SHORT;
  if (li > l - 4) return PSD_NOT_PSD;
  const int64_t infoEnd = m_s.getPosition() + li;
  if (li >= 2) {
    uint16_t count = 0;
    if (!readBE16(m_s, count)) return PSD_READ_SHORT;
    const int16_t signedCount = int16_t(count);
    m_attr.hasLayerMask = signedCount < 0;
    m_attr.layerNum = signedCount < 0 ? -int32_t(signedCount) : signedCount;
  }
  // A document holds only so many entries, layers and set entries together; a file of
  // more is refused before any record is read. That bounds how deep its sets can nest too.
  const int32_t most = m_paper.getLayerMngr()->limitNum;
  if (m_attr.layerNum > most) {
    because("it declares " + std::to_string(m_attr.layerNum) + " layers and layer set entries; a document " +
            "holds at most " + std::to_string(most));
    return PSD_NOT_PSD;
  }
  // Every record takes at least 46 bytes: the count has to fit in the section.
  if (int64_t(m_attr.layerNum) * 46 > infoEnd - m_s.getPosition()) {
    because("it declares " + std::to_string(m_attr.layerNum) +
            " layers, more than the records its layer section holds");
    return PSD_NOT_PSD;
  }
  // Every entry, empty or not, is a layer of at least the paper's size with its block
  // tables: a few bytes of records could otherwise ask for more layers than memory holds
  // and take an hour to make them.
  if (int64_t(m_attr.layerNum) * m_attr.header.width * m_attr.header.height > kPsdMaxLayerPixels)
    return PSD_OUT_OF_MEMORY;
  m_records.resize(size_t(m_attr.layerNum));
  for (auto& r : m_records) {
    if (TStatus st = readLayerRecord(r)) return st;
    if (m_s.getPosition() > infoEnd) return PSD_NOT_PSD;
  }
  if (layerChannelsUnreadable()) {
    // Layers whose channels use a compression this reader lacks (ZIP, as some programs
    // write by default) cannot be opened; the merged picture after them still can, as
    // the document's one layer.
    m_layersUnread = true;
    m_records.clear();
    m_attr.layerNum = 0;
    if (TStatus st = createDocument()) return st;
    return m_s.setPosition(sectionEnd) ? PSD_OK : PSD_READ_SHORT;
  }
  keepLayerIds();
  if (TStatus st = createDocument()) return st;
  for (int32_t i = 0; i < m_attr.layerNum; ++i) {
    if (TStatus st = readLayerChannels(i, m_records[size_t(i)])) return st;
    if (m_s.getPosition() > infoEnd) return PSD_NOT_PSD;
  }
  m_records.clear();
  return m_s.setPosition(sectionEnd) ? PSD_OK : PSD_READ_SHORT;
}

TStatus CPsdReader::readLayerChannels(int32_t i, const SPsdLayerRecord& r) {
  const int64_t dw = m_attr.header.width, dh = m_attr.header.height;
  const SRect64 rect{r.left, r.top, r.right, r.bottom};
  const SRect64 u = withDocument(rect, dw, dh);
  // A layer larger than the largest picture cannot be held (nor saved again).
  if (u.w() > kImageMaxSide || u.h() > kImageMaxSide) {
    because("layer " + std::to_string(i + 1) + " declares a size of " +
            psdSizeText(uint64_t(u.w()), uint64_t(u.h())) + "; the largest layer is " +
            psdSizeText(uint32_t(kImageMaxSide), uint32_t(kImageMaxSide)));
    return PSD_NOT_PSD;
  }
  const eLayerType type = r.layerType();
  const int32_t at = m_paper.CreateLayer(i, int32_t(u.w()), int32_t(u.h()), LM_STD, type, 255, true);
  if (at < 0) return PSD_OUT_OF_MEMORY;
  CLayerData& l = *m_paper.getLayerData(at);
  if (r.layerId != 0) l.setUniqueID(int32_t(r.layerId));
  l.FVisible = r.visible() && !r.isAdjustmentLayer;
  l.ViewPos = {int32_t(-u.x0), int32_t(-u.y0)};
  l.FOpacity = r.opacity;
  l.setMode(psdModeOfKey(r.blendMode));
  l.ditherEnable = r.isDither();
  l.SetSheetColor(r.sheetColor <= lscGray ? TLayerSheetColor(r.sheetColor) : lscNone, 0);
  // A group table shorter than the layer list links nothing beyond its end.
  if (size_t(i) < m_attr.linkID.size()) l.setLinkIndex(m_attr.linkID[size_t(i)]);
  if (l.ditherEnable) {
    l.Dither = l.FOpacity;
    l.FOpacity = 255;
  }
  l.FLockTransparent = r.protectTransparency();
  l.writeLocked(r.locked());
  l.ChangeUnderLyrClip(r.clipping != 0);
  if (!r.expand() && l.FIsExpand) l.ChangeExpand();
  if (!r.unicodeName.empty())
    l.title = r.unicodeName;
  else if (!r.name.empty())
    l.title = r.name;
  else
    l.title = "(*" + std::string(kLayerWord) + " " + std::to_string(i) + ")";

  SRect64 m{0, 0, 0, 0};
  const bool takesMask = r.hasMask && type != ltSetBegin;
  if (takesMask) {
    const SRect64 mr{r.maskLeft, r.maskTop, r.maskRight, r.maskBottom};
    m = withDocument(mr, dw, dh);
    if (m.w() > kImageMaxSide || m.h() > kImageMaxSide) {
      because("the mask of layer " + std::to_string(i + 1) + " declares a size of " +
              psdSizeText(uint64_t(m.w()), uint64_t(m.h())) + "; the largest mask is " +
              psdSizeText(uint32_t(kImageMaxSide), uint32_t(kImageMaxSide)));
      return PSD_NOT_PSD;
    }
    if (!l.CreateLayerMask(int32_t(m.w()), int32_t(m.h()), r.maskDefault == 255 ? 255 : 0))
      return PSD_OUT_OF_MEMORY;
    l.writeLinkMask((r.maskFlags & 1) == 0);
    l.SetLayerMaskEnabled((r.maskFlags & 2) == 0);
    l.writeMaskViewPos({int32_t(-m.x0), int32_t(-m.y0)});
  }
  progressMessage("Loading " + l.title);

  CBlockVMTC* img = l.GetImage(0);
  if (!img) return PSD_OUT_OF_MEMORY;
  const bool grey = r.channels.size() <= 2;
  const bool hasAlpha =
      std::any_of(r.channels.begin(), r.channels.end(), [](const SPsdChannel& c) { return c.id == -1; });
  // A layer without a transparency channel is opaque over its own rectangle.
  if (!hasAlpha && type == ltRaster && !rect.empty()) {
    std::vector<uint8_t> opaque(size_t(rect.w()), 255);
    for (int64_t y = rect.y0; y < rect.y1; ++y)
      img->copyLine(int32_t(rect.x0 - u.x0), int32_t(y - u.y0), 3, opaque.data(), int32_t(opaque.size()));
  }
  for (const SPsdChannel& c : r.channels) {
    const int64_t start = m_s.getPosition();
    if (c.length > left()) return PSD_READ_SHORT;
    const int64_t end = start + c.length;
    const int32_t k = pixelChannelOf(c.id);
    const bool skip = k < 0 || type == ltSetBegin || (type == ltSetEnd && k != 4) || (k == 4 && !takesMask);
    if (!skip && c.length >= 2) {
      uint16_t compression = 0;
      if (!readBE16(m_s, compression)) return PSD_READ_SHORT;
      if (compression > 1) return PSD_BAD_COMPRESSION;
      const SRect64& area = k == 4 ? SRect64{r.maskLeft, r.maskTop, r.maskRight, r.maskBottom} : rect;
      if (!area.empty()) {
        CBlockVCH* mask = k == 4 ? l.GetLayerMask(0) : nullptr;
        const int32_t height = int32_t(area.h());
        // Rows are written only inside the layer's (or mask's) image; the decoder cuts
        // every row to its width and never writes beyond its buffers.
        // Bitmap files keep their layers' grey planes as 1-bit rows too, a set bit black.
        const bool oneBit = m_attr.header.colorMode == 0 && k < 3;
        std::vector<uint8_t> expanded(oneBit ? size_t(area.w()) : 0);
        auto put = [&](int32_t, int32_t y, const uint8_t* row, size_t len) {
          if (oneBit) {
            for (size_t x = 0; x < expanded.size(); ++x)
              expanded[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
            row = expanded.data();
            len = expanded.size();
          }
          if (k == 4) {
            if (mask) mask->copyLine(int32_t(area.x0 - m.x0), int32_t(area.y0 + y - m.y0), row, int32_t(len));
          } else if (grey && k < 3) {
            for (int ch = 0; ch < 3; ++ch)
              img->copyLine(int32_t(area.x0 - u.x0), int32_t(area.y0 + y - u.y0), ch, row, int32_t(len));
          } else {
            img->copyLine(int32_t(area.x0 - u.x0), int32_t(area.y0 + y - u.y0), k, row, int32_t(len));
          }
        };
        // Each channel is its own one-plane image; its rows may stop short of its height.
        const EPsdRows res = psdDecodeMergedPlanes(
            m_s, compression, height, oneBit ? (size_t(area.w()) + 7) / 8 : size_t(area.w()), 1, 0, 1, put);
        if (res == EPsdRows::outOfMemory) return PSD_OUT_OF_MEMORY;
        // A channel cut short keeps the rows it had; its length decides where the next starts.
      }
    }
    if (end > m_s.getSize() || !m_s.setPosition(end)) return PSD_READ_SHORT;
  }
  img->shrinkMemory(false);
  l.updateMipmapCaches(true);
  if (takesMask) {
    if (CBlockVCH* mask = l.GetLayerMask(0)) mask->shrinkMemory();
    l.UpdateMaskMipmapCaches();
    l.UpdateMaskPreview();
  }
  progressStep();
  return PSD_OK;
}

TStatus CPsdReader::mergedAsLayer(uint16_t compression) {
  const SPsdHeader& h = m_attr.header;
  const int32_t at = m_paper.CreateLayer(0, int32_t(h.width), int32_t(h.height), LM_STD, ltRaster, 255, true);
  if (at < 0) return PSD_OUT_OF_MEMORY;
  CLayerData& l = *m_paper.getLayerData(at);
  l.title = kBackgroundWord;
  l.FLockTransparent = true;
  CBlockVMTC* img = l.GetImage(0);
  if (!img || !img->setAlphaAll(255)) return PSD_OUT_OF_MEMORY;
  const int32_t planes = std::min<int32_t>(m_attr.colorPlanes, h.channels);
  const EPsdRows r = psdDecodeMergedPlanes(
      m_s, compression, int32_t(h.height), psdPlaneRowBytes(h.colorMode, h.depth, int32_t(h.width)),
      h.channels, 0, planes, [&](int32_t p, int32_t y, const uint8_t* row, size_t len) {
        if (h.colorMode == 0) {
          img->copyLine1(0, y, row, int32_t(len));
        } else if (h.colorMode == 1) {
          for (int ch = 0; ch < 3; ++ch) img->copyLine(0, y, ch, row, int32_t(len));
        } else {
          img->copyLine(0, y, 2 - p, row, int32_t(len));
        }
      });
  if (r == EPsdRows::outOfMemory) return PSD_OUT_OF_MEMORY;
  if (r != EPsdRows::ok) return PSD_READ_SHORT;
  img->shrinkMemory(false);
  l.updateMipmapCaches(true);
  return PSD_OK;
}

TStatus CPsdReader::mergedAsMasks(uint16_t compression) {
  const SPsdHeader& h = m_attr.header;
  CMaskMngr* mm = m_paper.getMaskMngr();
  const int32_t first = m_attr.colorPlanes;
  const int32_t count = h.channels - first;
  if (!mm || count <= 0) return PSD_OK;
  std::vector<std::unique_ptr<CMaskData>> masks;
  for (int32_t k = 0; k < count; ++k) {
    auto md = std::make_unique<CMaskData>(mm->getMaxIndex() + 1 + k, int32_t(h.width), int32_t(h.height));
    if (!md->hasMask()) return PSD_OUT_OF_MEMORY;
    const size_t idx = size_t(k);
    std::string title;
    if (m_attr.hasUnicodeAlphaNames && idx < m_attr.unicodeAlphaNames.size())
      title = m_attr.unicodeAlphaNames[idx];
    else if (m_attr.hasAlphaNames && idx < m_attr.alphaNames.size())
      title = m_attr.alphaNames[idx];
    if (title.empty()) title = "(" + std::string(kPsdSelectionName) + " " + std::to_string(k + 1) + ")";
    md->setCaption(title);
    masks.push_back(std::move(md));
  }
  // Bitmap files keep 1-bit rows in their colour plane only; extra channels are 8-bit.
  const size_t rowBytes = size_t(h.width);
  if (h.colorMode == 0 && compression == 0) return PSD_OK;  // raw 1-bit planes: the offsets differ
  const EPsdRows r =
      psdDecodeMergedPlanes(m_s, compression, int32_t(h.height), rowBytes, h.channels, first, count,
                            [&](int32_t p, int32_t y, const uint8_t* row, size_t len) {
                              masks[size_t(p - first)]->Image()->copyLine(0, y, row, int32_t(len));
                            });
  if (r == EPsdRows::outOfMemory) return PSD_OUT_OF_MEMORY;
  if (r != EPsdRows::ok) return PSD_READ_SHORT;
  for (auto& md : masks) {
    progressMessage("Loading " + md->Caption());
    md->Image()->shrinkMemory();
    md->updateMipmap();
    md->updatePreview(int32_t(h.width), int32_t(h.height));
    mm->insertAt(mm->getMaskCount(), std::move(md));
    progressStep();
  }
  return PSD_OK;
}

TStatus CPsdReader::readMergedImage() {
  if (left() == 0) {
    if (m_attr.layerNum == 0) return PSD_READ_SHORT;  // nothing to make a layer from
    return PSD_OK;
  }
  uint16_t compression = 0;
  if (!readBE16(m_s, compression)) return m_attr.layerNum == 0 ? PSD_READ_SHORT : PSD_OK;
  if (compression > 1) return PSD_BAD_COMPRESSION;
  const int64_t start = m_s.getPosition();
  if (m_attr.layerNum == 0) {
    if (TStatus st = mergedAsLayer(compression)) return st;
  }
  // The masks follow the colour planes: the decoder passes over those again.
  if (!m_s.setPosition(start)) return PSD_READ_SHORT;
  const TStatus st = mergedAsMasks(compression);
  // Beside layers a raw merged image is no part of the document: one that ends early
  // costs its extra channels only, never the layers already read.
  if (st == PSD_READ_SHORT && m_attr.layerNum > 0 && compression == 0) return PSD_OK;
  return st;
}

void CPsdReader::finish() {
  CLayerMngr* lm = m_paper.getLayerMngr();
  CMaskMngr* mm = m_paper.getMaskMngr();
  lm->repairLayerSets();
  m_paper.setLayerSetPair();
  m_paper.switchVisCanvasColor(false, true, false, false);
  m_paper.VisBGPattern(true);
  m_paper.EnableSelection();
  lm->totalNum = m_attr.specificID > 0 ? m_attr.specificID - 1 : m_attr.layerNum - 1;
  if (mm) {
    if (mm->getMaskCount() > 0) {
      mm->setTotalNumber(mm->getMaskCount());
      const int32_t at = mm->insertMask(mm->getMaskCount());
      if (at >= 0) mm->setCurIndex(at);
    } else {
      mm->resetTotalNum(0);
      mm->insertMask(0);
      mm->setCurIndex(0);
    }
  }
}

TStatus CPsdReader::run() {
  if (TStatus st = readHeader()) return st;
  m_progress = m_paper.getOwnerDW() && m_paper.getOwnerDW()->beginProgress(
                                           1, "Loading image " + m_name.substr(m_name.find_last_of('/') + 1));
  TStatus st = PSD_OK;
  try {
    uint32_t colourData = 0;
    if (!readBE32(m_s, colourData))
      st = PSD_READ_SHORT;
    else if (colourData > left())
      st = PSD_NOT_PSD;
    else if (!skipBytes(m_s, colourData))
      st = PSD_READ_SHORT;
    if (st == PSD_OK) st = readResources();
    if (st == PSD_OK) st = readLayerSection();
    if (st == PSD_OK) st = readMergedImage();
    if (st == PSD_OK) {
      if (m_paper.getLayerCount() == 0)
        st = PSD_NOT_PSD;  // neither layers nor a merged image
      else
        finish();
    }
    if (st == PSD_OK && m_layersUnread)
      notice().showWarning("The layers of " + m_name.substr(m_name.find_last_of('/') + 1) +
                           " could not be read: their channels are compressed in a way this program does "
                           "not read. The file opens as one layer made from its merged picture.");
  } catch (const std::bad_alloc&) {
    st = PSD_OUT_OF_MEMORY;
  } catch (...) {
    st = PSD_OUT_OF_MEMORY;
  }
  if (m_created && m_paper.getLayerCount() > 0) {
    try {
      m_paper.updatePreviewAll();
      CLayerMngr* lm = m_paper.getLayerMngr();
      // The stored active layer is taken only when the list has it.
      const int32_t active = lm->chkIndex(m_attr.activeLayer) ? m_attr.activeLayer : 0;
      m_paper.EventLayerActive(m_paper.FlowImage(), active, emLayerImage);
    } catch (...) {
      if (st == PSD_OK) st = PSD_OUT_OF_MEMORY;
    }
  }
  m_attr.linkID.clear();
  if (m_progress) m_paper.getOwnerDW()->endProgress();
  return st;
}

}  // namespace

const char* PsdLoadErrorText(TStatus code) {
  switch (code) {
    case PSD_OK:
      return "no error";
    case PSD_OUT_OF_MEMORY:
      return "out of memory";
    case PSD_NOT_FOUND:
      return "the file was not found";
    case PSD_CANNOT_OPEN:
      return "the file cannot be opened";
    case PSD_READ_SHORT:
      return "the file ends too early";
    case PSD_BAD_COMPRESSION:
      return "unsupported compression";
    case PSD_NOT_PSD:
      return "not a PSD file this program reads (version 1; bitmap, 8-bit grayscale or 8-bit RGB; at most "
             "10000 pixels a side) or damaged";
    default:
      return "unknown error";
  }
}

TStatus LoadPSDStream(TStream& s, const std::string& name, TPaper& paper, std::string* why) {
  CPsdReader reader(s, name, paper, why);
  return reader.run();
}

TStatus LoadPSDFile(const std::string& path, TPaper& paper, std::string* why) {
  TStatus opened = ST_OK;
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &opened);
  if (!f) return opened == ST_FILE_NOT_FOUND ? PSD_NOT_FOUND : PSD_CANNOT_OPEN;
  return LoadPSDStream(*f, path, paper, why);
}

}  // namespace zv
