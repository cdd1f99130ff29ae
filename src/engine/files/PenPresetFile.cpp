/*
 * Turns nib and brush lists into preset files and back. Both kinds share one template for reading
 * and one for writing, which handle the head, the walk over the items and the list's path and
 * modified flag, while a function per kind packs or unpacks a single item. Reader and writer must
 * agree on the record offsets and on the order of the chunks behind an item: icon first, then the
 * nib with its picture. On top sit the calls that report a failure to the user, and the start-up
 * load, which finds or installs a default file and can fall back to a built-in set.
 */
#include "files/PenPresetFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/FileText.h"
#include "files/ImageChunk.h"
#include "platform/ByteOrder.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr const char* kNibSetLabel = "nib set";
constexpr const char* kMethodSetLabel = "brush set";
constexpr uint16_t kNibItemVersion = 3;
constexpr uint16_t kMethodItemVersion = 5;

// Writes no terminator and no padding: the callers hand over a zeroed buffer whose name area is
// already rounded up to a multiple of four bytes.
void putName(uint8_t* p, const std::u16string& name) {
  for (size_t i = 0; i < name.size(); ++i) putLE16(p + 2 * i, uint16_t(name[i]));
}

// The 32-byte head of both sets.
void fillPresetHead(uint8_t h[kPresetHeadBytes], uint32_t tag, int32_t count, int32_t cur) {
  std::memset(h, 0, kPresetHeadBytes);
  putLE32(h, tag);
  // The size field counts what follows tag and size, 32 - 8 = 24, and readSet refuses a head with
  // another value.
  putLE32(h + 4, 24);
  putLE16(h + 8, 2);
  putLE16(h + 12, uint16_t(count));
  // The index is stored as a signed 16-bit value: -1 goes out as 0xFFFF, and readSet turns it back
  // into -1 before clamping it to 0.
  putLE16(h + 14, uint16_t(int16_t(cur)));
}

TStatus writeNibPicture(TStream& s, const TChannel& ch) {
  SImageDesc d;
  d.kind = 2;
  d.pixelFormat = 4;
  d.g = 3;
  d.m = 96;
  d.s = 2;
  d.srcW = d.imgW = ch.m_dwWidth;
  d.srcH = d.imgH = ch.m_dwHeight;
  d.raw = uint32_t(ch.getImageDataBytes());
  std::vector<uint8_t> px(d.raw);
  // Rows are copied one by one so that px is packed at one byte per pixel, however the channel
  // spaces its rows. The buffer has d.raw bytes, which must cover width times height.
  for (int32_t y = 0; y < ch.m_dwHeight; ++y)
    std::memcpy(px.data() + size_t(y) * size_t(ch.m_dwWidth), ch.byteAt(0, y), size_t(ch.m_dwWidth));
  return WriteThumbnailChunk(s, d, px.data());
}

TStatus writeIcon(TStream& s, const TMTC& icon) {
  SImageDesc d;
  d.kind = 2;
  d.pixelFormat = 3;
  d.g = 4;
  d.m = 56;
  d.s = 3;
  d.srcW = d.imgW = icon.m_dwWidth;
  d.srcH = d.imgH = icon.m_dwHeight;
  d.raw = uint32_t(icon.getImageDataBytes());
  std::vector<uint8_t> px(d.raw);
  const size_t row = size_t(icon.m_dwWidth) * 4;
  for (int32_t y = 0; y < icon.m_dwHeight; ++y)
    std::memcpy(px.data() + row * size_t(y), icon.seek(0, y), row);
  return WriteThumbnailChunk(s, d, px.data());
}

struct SItemText {
  // Sized for the larger of the two records, 120 bytes against 72, because brushes are read
  // through the same struct. A longer record would need a larger array here.
  uint8_t record[kNibRecordBytes] = {};
  uint16_t version = 0;
  std::u16string name;
};

// The record and name of an item whose payload holds size bytes; the stream then
// stands at the payload's end.
TStatus readRecordAndName(TStream& s, uint32_t size, uint32_t recordBytes, uint16_t wideFrom, SItemText& t) {
  // This must come before the name check: with size below recordBytes, the unsigned size -
  // recordBytes there would wrap to a huge number and let any name length pass.
  if (size < recordBytes) return ST_PRESET_ITEM_SMALL;
  const int64_t body = s.getPosition();
  if (s.ReadBuffer(t.record, recordBytes) != ST_OK) return ST_READ_FAILED;
  const uint32_t nameBytes = getLE16(t.record + 2);
  t.version = getLE16(t.record + 4);
  if (nameBytes > size - recordBytes) return ST_PRESET_ITEM_SMALL;
  if (nameBytes) {
    // Names are UTF-16 from version wideFrom on (2 for nibs, 3 for brushes) and 8-bit text before
    // that. Both end up as UTF-16 in t.name.
    if (t.version >= wideFrom) {
      if (TStatus st = ReadWideString(s, nameBytes, t.name)) return st;
    } else {
      std::string a;
      if (TStatus st = ReadAnsiString(s, nameBytes, a)) return st;
      t.name = fileUtf8ToUtf16(a);
    }
  }
  // Steps over the padding behind the name, so that a picture or icon chunk is read from its own
  // head. A five-letter name takes 10 bytes of a 12-byte area, which leaves 2 to skip.
  if (!s.setPosition(body + int64_t(size))) return ST_READ_FAILED;
  return ST_OK;
}

// A nib item's body (tag and size read). consumed gets the bytes of the picture read
// behind the item.
TStatus readNibItem(TStream& s, uint32_t size, std::unique_ptr<CPenShapeObj>& out, int64_t& consumed) {
  consumed = 0;
  SItemText t;
  if (TStatus st = readRecordAndName(s, size, kNibRecordBytes, 2, t)) return st;
  if (t.version >= 4) return ST_BAD_VERSION;
  const uint8_t* r = t.record;
  const uint16_t type = getLE16(r);
  std::unique_ptr<TChannel> picture;
  if (type == pstImage) {
    SImageDesc desc;
    uint32_t len = 0;
    if (TStatus st = ReadChannelChunk(s, desc, picture, len)) return st;
    // Set before the checks further down, so that when the nib is refused after all, readItems
    // still skips the picture along with the item.
    consumed = len;
  } else if (type != pstStd) {
    return ST_WRONG_KIND;
  }
  SPenShapeData d;
  d.map = {uint8_t(getLE16(r + 16)), int32_t(getLE16(r + 20)), int32_t(getLE16(r + 22))};
  d.param = {int32_t(getLE16(r + 40)), int32_t(getLE16(r + 44)), int32_t(getLE16(r + 46)),
             int32_t(getLE16(r + 42))};
  d.attr = {int32_t(getLE32(r + 64))};
  auto nib = std::make_unique<CPenShapeObj>();
  nib->setData(d);
  // Bytes 76 and 77 are used just for a standard nib and the zoom at 88 just for an image nib, the
  // same split WritePenShapeItem makes.
  if (type == pstStd) {
    nib->setFormerData(TzV2PenAttr{r[76], r[77]});
  } else {
    if (!nib->attachImage(std::move(picture), false)) return ST_PRESET_NOT_ADDED;
    // The zoom is applied after the picture is attached and only when it differs from the rate the
    // nib then has.
    const int32_t zoom = getLE16(r + 88);
    if (zoom != nib->getZoomRate()) nib->changeZoom(zoom);
  }
  nib->setName(t.name);
  out = std::move(nib);
  return ST_OK;
}

TStatus readMethodItem(TStream& s, uint32_t size, std::unique_ptr<CPenMethodObj>& out, int64_t& consumed) {
  consumed = 0;
  SItemText t;
  if (TStatus st = readRecordAndName(s, size, kMethodRecordBytes, 3, t)) return st;
  if (t.version >= 6) return ST_BAD_VERSION;
  const uint8_t* r = t.record;
  const uint32_t flags = getLE32(r + 8);
  std::unique_ptr<TMTC> icon;
  if (flags & 2) {
    const int64_t at = s.getPosition();
    if (TStatus st = ReadImageChunk(s, icon)) return st;
    // ReadImageChunk hands back no length, so the icon's size is taken from how far the stream
    // moved.
    consumed += s.getPosition() - at;
  }
  std::unique_ptr<CPenShapeObj> nib;
  if (flags & 1) {
    uint8_t h[kChunkHeadSize];
    if (s.ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
    if (getLE32(h) != kTagNibItem) return ST_WRONG_TAG;
    const uint32_t nibSize = getLE32(h + 4);
    const int64_t left = s.getSize() - s.getPosition();
    if (int64_t(nibSize) > left) return ST_SEEK_FAILED;
    int64_t pic = 0;
    if (TStatus st = readNibItem(s, nibSize, nib, pic)) return st;
    // Added only once the nib has been read. If the nib fails, consumed covers just the icon, so
    // readItems goes on at the nib's head, finds a tag that is not a brush's and steps over it by
    // its size.
    consumed += int64_t(kChunkHeadSize) + nibSize + pic;
  }
  SPenMethodData d = ResetPenMethodData();
  SPenRenderAttr& a = d.renderAttr;
  a.renderVersion = prVersion6;  // an older generation's brush becomes the newest of its kind
  a.renderMode = r[16];
  a.subRenderMode = r[17];
  a.shapeMode = r[18];
  a.renderType = (flags >> 4) & 1;
  a.param1 = getLE32(r + 20);
  a.param2 = getLE32(r + 24);
  a.param3 = getLE32(r + 28);
  d.renderOpt = {uint8_t((flags >> 8) & 1), uint8_t((flags >> 9) & 1)};
  SStrokeParam& p = d.strokeParam;
  p.autoSpace = (flags >> 12) & 1;
  p.angleDirection = (flags >> 13) & 1;
  p.enbPrsRadius = (flags >> 16) & 1;
  p.enbPrsOpaque = (flags >> 17) & 1;
  p.opaque = getLE16(r + 40);
  p.prsGamma = getLE16(r + 42);
  p.spacing = getLE16(r + 44);
  p.everyFreqR = getLE16(r + 46);
  p.highDensityR = getLE16(r + 48);
  p.smooth = r[50];
  p.interpolateType = r[51];
  p.diameterJitter = r[52];
  p.opacityJitter = r[53];
  p.roundnessJitter = r[54];
  p.angleJitter = r[55];
  p.sprayJitter = r[56];
  auto brush = std::make_unique<CPenMethodObj>();
  if (!brush->setData(&d)) return ST_PRESET_NOT_ADDED;
  brush->setName(fileUtf16ToUtf8(t.name));
  // setIcon is given a plain pointer; the icon itself stays owned here and is freed when this
  // function returns.
  if (icon) brush->setIcon(icon.get());
  // Also called for a brush without a nib of its own, with a null pointer.
  brush->attachShape(std::move(nib));
  out = std::move(brush);
  return ST_OK;
}

// The loop of both readers over the items behind the head: items read go to got; the
// result is 0 or the 9 or 10 that stopped the walk.
template <class Obj, class ReadItem>
TStatus readItems(TStream& f, uint32_t itemTag, int32_t promised, std::vector<std::unique_ptr<Obj>>& got,
                  ReadItem readItem) {
  int32_t wanted = promised;
  // Only items that were read count towards the promise; failed and foreign chunks do not. With 3
  // promised and the second one damaged, the walk looks on for a third good item until the file
  // ends. Each pass moves past at least a chunk head, so the loop ends even on sizes of 0.
  while (wanted > 0) {
    const int64_t remaining = f.getSize() - f.getPosition();
    // A file that ends early is no error here: the caller sees the shortfall by comparing the
    // number of items read with the promised count.
    if (remaining <= 0) break;
    uint8_t ih[kChunkHeadSize];
    if (f.ReadBuffer(ih, sizeof ih) != ST_OK) return ST_READ_FAILED;
    const uint32_t size = getLE32(ih + 4);
    const int64_t body = f.getPosition();
    // remaining was measured before the head was read, so the head is taken off again: with 100
    // bytes left, an item may claim at most 92.
    if (int64_t(size) > remaining - int64_t(kChunkHeadSize)) return ST_SEEK_FAILED;
    int64_t consumed = 0;
    bool ok = false;
    if (getLE32(ih) == itemTag) {
      std::unique_ptr<Obj> o;
      TStatus st = ST_EXCEPTION;
      // An exception costs only the item it came from: it is treated like a failed status, and the
      // walk goes on behind that item.
      try {
        st = readItem(f, size, o, consumed);
      } catch (...) {
        st = ST_EXCEPTION;
      }
      if (st == ST_OK && o) {
        got.push_back(std::move(o));
        --wanted;
        ok = true;
      }
    }
    // A failed item or a chunk of another kind is skipped by its size and whatever
    // pictures the item had already taken.
    if (!ok && !f.setPosition(body + int64_t(size) + consumed)) return ST_SEEK_FAILED;
  }
  return ST_OK;
}

template <class List, class Obj, class ReadItem>
TStatus readSet(const std::string& path, List& list, bool append, int32_t* missing, uint32_t headTag,
                uint32_t itemTag, const char* label, ReadItem readItem) {
  // Cleared first, so that the early returns below leave a defined value behind.
  if (missing) *missing = 0;
  TStatus why = ST_OK;
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  if (!f) return why == ST_FILE_NOT_FOUND ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
  uint8_t h[kPresetHeadBytes];
  if (f->ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
  if (getLE32(h) != headTag) return ST_WRONG_TAG;
  if (getLE32(h + 4) != 24) return ST_WRONG_SIZE;
  if (getLE16(h + 8) > 2) return ST_BAD_VERSION;
  const int32_t promised = getLE16(h + 12);
  if (promised == 0) return ST_PRESET_NOTHING;
  std::vector<std::unique_ptr<Obj>> got;
  // The status is held back rather than returned at once, so that the items read before the walk
  // broke off still reach the list. A caller can therefore get an error status although the list
  // has changed.
  const TStatus loop = readItems<Obj>(*f, itemTag, promised, got, readItem);
  if (got.empty()) return ST_PRESET_NOTHING;
  // The list changes only now that something was read.
  const int32_t read = int32_t(got.size());
  if (!append) list.reset();
  for (auto& o : got) list.appendObj(std::move(o));
  if (!append) {
    // The stored index may not fit what was actually read: 7 with five items becomes 4, and -1
    // becomes 0. got is not empty here, which keeps the upper bound from falling below 0.
    list.setCurIndexEx(std::clamp<int32_t>(int16_t(getLE16(h + 14)), 0, list.count() - 1));
    list.setLastPath(path);
  }
  // A list that was replaced matches its file and counts as unmodified; one that was appended to
  // no longer matches the file it came from.
  list.setModified(append);
  warnUnreadEntries(promised, read, missing, label);
  return loop;
}

template <class List, class WriteItem>
TStatus writeSet(const std::string& path, List& list, uint32_t headTag, WriteItem writeItem) {
  if (list.count() == 0) return ST_PRESET_NOTHING;
  // The head's count field has 16 bits, so at most 65535 items go out. The head and the loop use
  // the same n, which keeps the promise equal to the items written.
  const int32_t n = std::min(list.count(), 0xFFFF);
  const TStatus st = SaveFileSafely(path, [&](TStream& s) -> TStatus {
    uint8_t h[kPresetHeadBytes];
    fillPresetHead(h, headTag, n, list.getCurIndex());
    if (s.WriteBuffer(h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
    for (int32_t i = 0; i < n; ++i)
      if (TStatus e = writeItem(s, *list.getObj(i))) return e;
    return ST_OK;
  });
  // Path and modified flag change only after a successful save, so a list whose save failed still
  // counts as unsaved if it did before.
  if (st == ST_OK) {
    list.setLastPath(path);
    list.setModified(false);
  }
  return st;
}

}  // namespace

TStatus WritePenShapeItem(TStream& s, const CPenShapeObj& nib) {
  const ePenShapeType type = nib.getShapeType();
  if (type != pstStd && type != pstImage) return ST_PRESET_UNKNOWN_SHAPE;
  // An image nib that holds no picture is written as a standard one, since the reader expects a
  // picture chunk behind every item of the image type.
  const bool image = type == pstImage && nib.hasImage();
  // The name length is a 16-bit field: a longer name is cut at a whole character.
  const std::u16string name = nib.Name().substr(0, 0x7FFE);
  return GuardedChunkWrite(s, [&](TStream& st) -> TStatus {
    const uint32_t n = uint32_t(name.size()) * 2, area = roundUp4(n);
    std::vector<uint8_t> b(8 + kNibRecordBytes + area, 0);
    putLE32(b.data(), kTagNibItem);
    // Counts the record and the padded name, not the head or the picture behind the item. For a
    // five-letter name that is 120 + 12 = 132, in a buffer of 140 bytes.
    putLE32(b.data() + 4, kNibRecordBytes + area);
    uint8_t* r = b.data() + 8;
    const SGradeMapParam& g = nib.getGradeMap();
    const SPenParam& p = nib.getPenParam();
    putLE16(r, image ? pstImage : pstStd);
    putLE16(r + 2, uint16_t(n));
    putLE16(r + 4, kNibItemVersion);
    putLE16(r + 16, g.mapType);
    putLE16(r + 20, uint16_t(g.flatRate));
    putLE16(r + 22, uint16_t(g.addRate));
    putLE16(r + 40, uint16_t(p.radius));
    putLE16(r + 42, uint16_t(p.radiusMin));
    putLE16(r + 44, uint16_t(p.flatRate));
    putLE16(r + 46, uint16_t(p.degree));
    putLE32(r + 64, nib.isAntiOff() ? 1 : 0);
    if (image) {
      putLE16(r + 88, uint16_t(nib.getZoomRate()));
      putLE16(r + 92, uint16_t(nib.ZoomRange().min));
      putLE16(r + 94, uint16_t(nib.ZoomRange().max));
    } else {
      TzV2PenAttr za{};
      nib.getFormerData(za);
      r[76] = za.AirMapType;
      r[77] = za.SmoothEdge;
    }
    putName(r + kNibRecordBytes, name);
    if (st.WriteBuffer(b.data(), int64_t(b.size())) != ST_OK) return ST_WRITE_FAILED;
    // Written inside the same guarded call as the record, so a picture that fails takes its item
    // with it and no record is left promising a missing chunk.
    return image ? writeNibPicture(st, *nib.Image()) : ST_OK;
  });
}

TStatus WritePenMethodItem(TStream& s, const CPenMethodObj& brush) {
  // Brush names are UTF-8 in memory, so the cut comes after the conversion and counts 16-bit
  // units: 0x7FFE of them are 65532 bytes, which fits the length field.
  const std::u16string name = fileUtf8ToUtf16(brush.Name()).substr(0, 0x7FFE);
  const SPenMethodData& d = brush.data();
  const bool icon = brush.hasIcon(), nib = brush.hasShape();
  return GuardedChunkWrite(s, [&](TStream& st) -> TStatus {
    const uint32_t n = uint32_t(name.size()) * 2, area = roundUp4(n);
    std::vector<uint8_t> b(8 + kMethodRecordBytes + area, 0);
    putLE32(b.data(), kTagMethodItem);
    putLE32(b.data() + 4, kMethodRecordBytes + area);
    uint8_t* r = b.data() + 8;
    const SPenRenderAttr& a = d.renderAttr;
    const SStrokeParam& p = d.strokeParam;
    // Each bit must sit where readMethodItem looks for it. A brush with nib, icon, renderType 1
    // and pressure on the radius gives 1 + 2 + 0x10 + 0x10000 = 0x10013.
    uint32_t flags = (nib ? 1u : 0u) | (icon ? 2u : 0u) | ((a.renderType & 1u) << 4);
    flags |= (d.renderOpt.enbGrad ? 1u << 8 : 0) | (d.renderOpt.enbTone ? 1u << 9 : 0);
    flags |= (p.autoSpace ? 1u << 12 : 0) | (p.angleDirection ? 1u << 13 : 0);
    flags |= (p.enbPrsRadius ? 1u << 16 : 0) | (p.enbPrsOpaque ? 1u << 17 : 0);
    putLE16(r + 2, uint16_t(n));
    putLE16(r + 4, kMethodItemVersion);
    putLE32(r + 8, flags);
    r[16] = a.renderMode;
    r[17] = a.subRenderMode;
    r[18] = a.shapeMode;
    // Stored for the record's sake; readMethodItem does not take it back but sets prVersion6.
    r[19] = a.renderVersion;
    putLE32(r + 20, a.param1);
    putLE32(r + 24, a.param2);
    putLE32(r + 28, a.param3);
    putLE16(r + 40, uint16_t(p.opaque));
    putLE16(r + 42, uint16_t(p.prsGamma));
    putLE16(r + 44, uint16_t(p.spacing));
    putLE16(r + 46, uint16_t(p.everyFreqR));
    putLE16(r + 48, uint16_t(p.highDensityR));
    r[50] = uint8_t(p.smooth);
    r[51] = p.interpolateType;
    r[52] = uint8_t(p.diameterJitter);
    r[53] = uint8_t(p.opacityJitter);
    r[54] = uint8_t(p.roundnessJitter);
    r[55] = uint8_t(p.angleJitter);
    r[56] = uint8_t(p.sprayJitter);
    putName(r + kMethodRecordBytes, name);
    if (st.WriteBuffer(b.data(), int64_t(b.size())) != ST_OK) return ST_WRITE_FAILED;
    if (icon)
      if (TStatus e = writeIcon(st, *brush.getOrgIconTC())) return e;
    // The nib item has a guard of its own inside this one. If it is refused, for an unknown shape
    // say, the outer guard also removes the brush record and icon already written.
    return nib ? WritePenShapeItem(st, *brush.getShapeObj()) : ST_OK;
  });
}

TStatus WritePenShapeFile(const std::string& path, CPenShapeMngr& list) {
  return writeSet(path, list, kTagNibSet, WritePenShapeItem);
}

TStatus WritePenMethodFile(const std::string& path, CPenMethodMngr& list) {
  return writeSet(path, list, kTagMethodSet, WritePenMethodItem);
}

TStatus ReadPenShapeFile(const std::string& path, CPenShapeMngr& list, bool append, int32_t* missing) {
  return readSet<CPenShapeMngr, CPenShapeObj>(path, list, append, missing, kTagNibSet, kTagNibItem,
                                              kNibSetLabel, readNibItem);
}

TStatus ReadPenMethodFile(const std::string& path, CPenMethodMngr& list, bool append, int32_t* missing) {
  return readSet<CPenMethodMngr, CPenMethodObj>(path, list, append, missing, kTagMethodSet, kTagMethodItem,
                                                kMethodSetLabel, readMethodItem);
}

// ---------------------------------------------------------------- load and save

bool LoadPenShapes(CPenShapeMngr& list, const std::string& path, bool append) {
  return warnUnlessRead(kNibSetLabel, ReadPenShapeFile(path, list, append));
}

bool LoadPenShapes(CPenShapeMngr& list, bool append) {
  return withAskedPath(kDialogOpenPenShapes, list.LastPath(),
                       [&](const std::string& path) { return LoadPenShapes(list, path, append); });
}

bool SavePenShapes(CPenShapeMngr& list, const std::string& path) {
  return warnUnlessSaved(kNibSetLabel, WritePenShapeFile(path, list));
}

bool SavePenShapes(CPenShapeMngr& list) {
  return withAskedPath(kDialogSavePenShapes, list.LastPath(),
                       [&](const std::string& path) { return SavePenShapes(list, path); });
}

// The result tells whether the list is usable, not whether the file was read: a failed read is
// reported to the user, yet the answer is still true once the list passes the check or is filled
// with defaults.
bool LoadPenMethods(CPenMethodMngr& list, const std::string& path, bool append) {
  warnUnlessRead(kMethodSetLabel, ReadPenMethodFile(path, list, append));
  // Whatever was read, the list leaves with a brush of every mode.
  return list.check() || list.makeDefault();
}

bool LoadPenMethods(CPenMethodMngr& list, bool append) {
  return withAskedPath(kDialogOpenPenMethods, list.LastPath(),
                       [&](const std::string& path) { return LoadPenMethods(list, path, append); });
}

bool SavePenMethods(CPenMethodMngr& list, const std::string& path) {
  return warnUnlessSaved(kMethodSetLabel, WritePenMethodFile(path, list));
}

bool SavePenMethods(CPenMethodMngr& list) {
  return withAskedPath(kDialogSavePenMethods, list.LastPath(),
                       [&](const std::string& path) { return SavePenMethods(list, path); });
}

bool InstallPresetFile(const std::string& presetDir, const std::string& installedPresetDir,
                       const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (installedPresetDir.empty()) return false;
  const fs::path target = fs::path(presetDir) / name;
  // A file already in place counts as installed and is left alone. The error_code overloads do not
  // throw, so a path that cannot be examined is treated as not there.
  if (fs::is_regular_file(target, ec)) return true;
  fs::path shipped = fs::path(installedPresetDir) / name;
  // Stored names are never translated, so a set with names in words ships once per
  // language; a language's own stands beside it as "<stem>.<language><ext>"
  // ("default.zh_CN.pmt").
  if (const std::string language = shownTextLanguage(); !language.empty()) {
    const fs::path own = fs::path(installedPresetDir) /
                         (shipped.stem().string() + "." + language + shipped.extension().string());
    if (fs::is_regular_file(own, ec)) shipped = own;
  }
  if (!fs::is_regular_file(shipped, ec)) return false;
  // The outcome is not looked at here: without the folder the copy below fails and gives the
  // answer.
  fs::create_directories(presetDir, ec);
  return copyShippedPresetFile(shipped.string(), target.string());
}

bool copyShippedPresetFile(const std::string& shipped, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With skip_existing, copy_file returns false when the target exists, so this answers false then
  // and leaves the file untouched.
  if (!fs::copy_file(shipped, target, fs::copy_options::skip_existing, ec) || ec) return false;
  // Adds the owner's bits to those already set. The result is ignored: the copy counts even where
  // the permissions cannot be changed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

namespace {

// The profile's file when it is there, else the preset folder's default file (copied
// from the installed one first); empty when neither is there.
std::string startFile(std::string& file, const std::string& presetDir, const std::string& installedPresetDir,
                      const char* name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto isFile = [&](const std::string& p) { return !p.empty() && fs::is_regular_file(p, ec); };
  if (isFile(file)) return file;
  if (presetDir.empty()) return {};  // never a file of whatever folder the program runs in
  // This changes the caller's string, and it stays changed even when no default file turns up; the
  // overloads of loadDefault then differ in whether they clear it.
  file = (fs::path(presetDir) / name).string();
  if (!isFile(file)) InstallPresetFile(presetDir, installedPresetDir, name);
  // The second look at the disk decides, so InstallPresetFile's own answer is not needed.
  return isFile(file) ? file : std::string();
}

}  // namespace

bool loadDefault(CPenShapeMngr& list, std::string& file, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make) {
  const std::string use = startFile(file, presetDir, installedPresetDir, "default.psh");
  if (!use.empty() && LoadPenShapes(list, use, false)) return true;
  const bool made = make && list.makeDefault();
  // Cleared whether or not the built-in set was made, so the list is not tied to a file it did not
  // come from.
  file.clear();
  list.setLastPath("");
  return made;
}

bool loadDefault(CPenMethodMngr& list, std::string& file, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make) {
  const std::string use = startFile(file, presetDir, installedPresetDir, "default.pmt");
  if (use.empty()) return make && list.makeDefault();
  // LoadPenMethods already completes the list with defaults, even when make is false. make matters
  // only when no file was found, or when that completion or the check after it fails.
  if (LoadPenMethods(list, use, false) && list.check()) return true;
  return make && list.makeDefault();
}

}  // namespace zv
