/*
 * Saves and loads a list of patterns and tones as a tone set file: a head with the entry count and
 * current index, then for each entry an item record, its name with padding, and an image chunk.
 * The records are laid out by byte offsets alone, so the Fill functions must stay in step with
 * readItemHead and ReadLayerToneRecord. Reading gathers the entries first and replaces or extends
 * the list afterwards; saving marks the list unmodified only once the file is written. The load
 * and save functions at the end add warnings, file dialogs and the choice of a default set.
 */
#include "files/ToneSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/FileText.h"
#include "files/ImageChunk.h"
#include "files/PenPresetFile.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr const char* kToneSetLabel = "tone set";

// Stores the float's bit pattern, not a converted number: 1.0 becomes 0x3F800000, low byte first.
// getF32 is the exact reverse.
void putF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  putLE32(p, u);
}
float getF32(const uint8_t* p) {
  const uint32_t u = getLE32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// Clears the whole record and then sets the fields shared by both pattern kinds, so it has to run
// before any other field is put. The name length at offset 4 stays zero here. The 8 at offset 0
// and the version 2 at offset 6 are values readItemHead tests.
void fillCommon(uint8_t* r, const CPat8& p, uint16_t kind, uint32_t flags) {
  std::memset(r, 0, kToneRecordBytes);
  putLE16(r, 8);
  putLE16(r + 2, kind);
  putLE16(r + 6, 2);
  putLE32(r + 8, flags);
  putLE32(r + 12, uint32_t(p.zoom));
  putLE32(r + 16, uint32_t(p.ofs.x));
  putLE32(r + 20, uint32_t(p.ofs.y));
  putLE32(r + 24, uint32_t(p.size.x));
  putLE32(r + 28, uint32_t(p.size.y));
}

TStatus writeImage(TStream& s, const TChannel& ch, bool tone) {
  SImageDesc d;
  d.kind = 2;
  d.pixelFormat = tone ? 2 : 4;
  d.g = 3;
  d.m = 96;
  d.s = 2;
  d.e = 0;
  d.srcW = d.imgW = ch.m_dwWidth;
  d.srcH = d.imgH = ch.m_dwHeight;
  d.raw = uint32_t(ch.getImageDataBytes());
  std::vector<uint8_t> px(d.raw);
  // Rows are copied one at a time to y * width, so the buffer has them packed one after another,
  // at one byte per pixel.
  for (int32_t y = 0; y < ch.m_dwHeight; ++y)
    std::memcpy(px.data() + size_t(y) * size_t(ch.m_dwWidth), ch.byteAt(0, y), size_t(ch.m_dwWidth));
  return WriteThumbnailChunk(s, d, px.data());
}

struct SItemHead {
  uint16_t kind = 0, patKind = 0, version = 0;
  uint32_t flags = 0;
  int32_t zoom = 100;
  TPoint ofs{0, 0};
  std::u16string name;
  uint8_t record[kToneRecordBytes] = {};
};

// Record, name and padding of an item of `size` bytes, checked as the file demands.
TStatus readItemHead(TStream& s, uint32_t size, SItemHead& h) {
  // The difference is taken in signed 64 bits; in 32 unsigned bits a size below the record's would
  // wrap to a huge value and pass.
  if (int64_t(size) - int64_t(kToneRecordBytes) < 0) return ST_TONE_ITEM_SMALL;
  if (s.ReadBuffer(h.record, kToneRecordBytes) != ST_OK) return ST_READ_FAILED;
  const uint8_t* r = h.record;
  const uint32_t nameBytes = getLE16(r + 4);
  if (int64_t(size) - int64_t(kToneRecordBytes) - int64_t(nameBytes) < 0) return ST_TONE_ITEM_SMALL;
  h.kind = getLE16(r);
  h.patKind = getLE16(r + 2);
  h.version = getLE16(r + 6);
  h.flags = getLE32(r + 8);
  h.zoom = int32_t(getLE32(r + 12));
  h.ofs = {int32_t(getLE32(r + 16)), int32_t(getLE32(r + 20))};
  if (nameBytes) {
    // Version 2 names are wide strings, older ones are ANSI and get converted. nameBytes counts
    // bytes in both cases, not characters.
    if (h.version >= 2) {
      if (TStatus st = ReadWideString(s, nameBytes, h.name)) return st;
    } else {
      std::string t;
      if (TStatus st = ReadAnsiString(s, nameBytes, t)) return st;
      h.name = fileUtf8ToUtf16(t);
    }
  }
  // What is left of the item is padding. Stepping over it puts the stream at the image chunk,
  // which the item's size does not include.
  const uint32_t skip = size - kToneRecordBytes - nameBytes;
  if (skip && !s.setPosition(s.getPosition() + skip)) return ST_READ_FAILED;
  if (h.kind != 8) return ST_WRONG_KIND;
  if (h.version > 2) return ST_BAD_VERSION;
  if (h.patKind > 1) return ST_WRONG_KIND;
  return ST_OK;
}

}  // namespace

void FillLayerToneRecord(uint8_t record[kToneRecordBytes], const CPat8Tone& tone) {
  const SToneAttr& a = tone.tone();
  // Bit 0 carries genName and bit 1 the negative state. fillCommon must come first, since it
  // zeroes the tone fields set below.
  fillCommon(record, tone, 1, (tone.Fnega ? 2u : 0u) | (a.genName ? 1u : 0u));
  putLE32(record + 40, uint32_t(a.pattern));
  putF32(record + 44, a.dpi);
  putF32(record + 48, a.line);
  putF32(record + 52, a.percent);
  putF32(record + 56, a.degree);
  putLE32(record + 60, uint32_t(a.band));
}

// The cast relies on objType: a pattern marked potTone must really be a CPat8Tone.
void FillPatternRecord(uint8_t record[kToneRecordBytes], const CPat8& pat) {
  if (pat.objType == potTone)
    FillLayerToneRecord(record, static_cast<const CPat8Tone&>(pat));
  else
    fillCommon(record, pat, 0, 0x100u | (pat.Fnega ? 2u : 0u));
}

// Takes the tone's attributes only. The negative bit of the flags belongs to the pattern, and the
// readers below set it themselves.
void ReadLayerToneRecord(const uint8_t record[kToneRecordBytes], SToneAttr& a) {
  a.genName = (getLE32(record + 8) & 1) != 0;
  a.pattern = int32_t(getLE32(record + 40));
  a.dpi = getF32(record + 44);
  a.line = getF32(record + 48);
  a.percent = getF32(record + 52);
  a.degree = getF32(record + 56);
  a.band = int32_t(getLE32(record + 60));
}

TStatus WriteTonePatternRecord(TStream& s, const CPat8& pat) {
  if (pat.objType != potStd && pat.objType != potTone) return ST_TONE_CANNOT_WRITE;
  // 0x7FFF characters take 65534 bytes, the most whole 16-bit characters the name length field can
  // count.
  if (!pat.Image() || pat.Fname.size() > 0x7FFF) return ST_TONE_CANNOT_WRITE;
  return GuardedChunkWrite(s, [&](TStream& st) -> TStatus {
    const bool tone = pat.objType == potTone;
    // Pads the name to a multiple of four bytes. A name of 3 characters has n = 6 and pad = 2, so
    // the item's size is kToneRecordBytes + 8.
    const uint32_t n = uint32_t(pat.Fname.size()) * 2, pad = ((n + 3) & ~3u) - n;
    std::vector<uint8_t> b(8 + kToneRecordBytes + n + pad, 0);
    putLE32(b.data(), kTagToneItem);
    putLE32(b.data() + 4, kToneRecordBytes + n + pad);
    uint8_t* r = b.data() + 8;
    FillPatternRecord(r, pat);
    // Must follow FillPatternRecord, which clears this field. The length leaves out the padding,
    // which the reader works out from the item's size.
    putLE16(r + 4, uint16_t(n));
    for (size_t i = 0; i < pat.Fname.size(); ++i)
      putLE16(r + kToneRecordBytes + 2 * i, uint16_t(pat.Fname[i]));
    if (st.WriteBuffer(b.data(), int64_t(b.size())) != ST_OK) return ST_WRITE_FAILED;
    return writeImage(st, *pat.Image(), tone);
  });
}

// Expects the stream just past the item's tag and size. Any failure, an exception included, sends
// the stream back to that place and leaves out unchanged.
TStatus ReadTonePatternRecord(TStream& s, uint32_t size, std::unique_ptr<CPat8>& out) {
  const int64_t start = s.getPosition();
  auto fail = [&](TStatus st) {
    s.setPosition(start);
    return st;
  };
  try {
    SItemHead h;
    if (TStatus st = readItemHead(s, size, h)) return fail(st);
    std::unique_ptr<TChannel> img;
    SImageDesc desc;
    uint32_t len = 0;
    if (TStatus st = ReadChannelChunk(s, desc, img, len)) return fail(st);
    std::unique_ptr<CPat8> p;
    // A plain pattern takes the stored image. A tone is built anew from its attributes, and its
    // stored image is read only to move past it.
    if (h.patKind == 0) {
      p = std::make_unique<CPat8>(img->m_dwWidth, img->m_dwHeight, 2);
      p->copyImage(*img);
      p->setEnable(true);
    } else {
      auto t = std::make_unique<CPat8Tone>();
      SToneAttr a;
      ReadLayerToneRecord(h.record, a);
      if (!t->build(&a, nullptr, true, nullptr)) return fail(ST_TONE_NOT_ADDED);
      p = std::move(t);
    }
    p->ofs = h.ofs;
    p->zoom = h.zoom;
    p->setName(h.name);
    p->Fnega = (h.flags & 2) != 0;
    out = std::move(p);
    return ST_OK;
  } catch (...) {
    return fail(ST_EXCEPTION);
  }
}

TStatus WriteToneFile(const std::string& path, CToneMngr& list) {
  if (list.count() == 0) return ST_TONE_NOTHING;
  const TStatus st = SaveFileSafely(path, [&](TStream& s) -> TStatus {
    uint8_t h[kToneHeadBytes] = {};
    putLE32(h, kTagToneSet);
    putLE32(h + 4, 24);
    putLE16(h + 10, 1);
    // The head's count and the loop below share the same limit of 65535, so the count matches the
    // number of items written.
    putLE16(h + 12, uint16_t(std::min(list.count(), 0xFFFF)));
    // Kept as a signed 16-bit number; ReadToneFile widens it with its sign and clamps it, so a
    // stored -1 selects entry 0.
    putLE16(h + 14, uint16_t(int16_t(list.getCurIndex())));
    if (s.WriteBuffer(h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
    for (int32_t i = 0; i < std::min(list.count(), 0xFFFF); ++i)
      if (TStatus e = WriteTonePatternRecord(s, *list.getPattern(i))) return e;
    return ST_OK;
  });
  // A failed save leaves the list's path and modified state as they were.
  if (st == ST_OK) {
    list.setLastPath(path);
    list.setModified(false);
  }
  return st;
}

// Reads as many entries as it can. When the file breaks off after some good ones, those still go
// into the list and the error is returned as well, so a failure status does not mean the list is
// unchanged.
TStatus ReadToneFile(const std::string& path, CToneMngr& list, bool append, int32_t* missing) try {
  if (missing) *missing = 0;
  TStatus why = ST_OK;
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  if (!f) return why == ST_FILE_NOT_FOUND ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
  uint8_t h[kToneHeadBytes];
  if (f->ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
  if (getLE32(h) != kTagToneSet) return ST_WRONG_TAG;
  if (getLE32(h + 4) != 24) return ST_WRONG_SIZE;
  if (getLE16(h + 8) != 0) return ST_WRONG_KIND;
  if (getLE16(h + 10) > 1) return ST_BAD_VERSION;
  const int32_t promised = getLE16(h + 12);
  if (promised == 0) return ST_TONE_NOTHING;

  std::vector<std::unique_ptr<CPat8>> got;
  int64_t remaining = f->getSize() - f->getPosition();
  int32_t wanted = promised;
  TStatus loop = ST_OK;
  // wanted falls only for entries that were really made, so an unusable or foreign chunk does not
  // use up one of the promised places.
  while (wanted > 0 && remaining > 0) {
    uint8_t ih[8];
    if (f->ReadBuffer(ih, 8) != ST_OK) {
      loop = ST_READ_FAILED;
      break;
    }
    remaining -= 8;
    const uint32_t size = getLE32(ih + 4);
    // Checked before the body is touched: a size reaching past the end means no further chunk can
    // be found.
    if (int64_t(size) > remaining) {
      loop = ST_SEEK_FAILED;
      break;
    }
    const int64_t body = f->getPosition();
    uint32_t imageLen = 0;
    bool ok = false;
    if (getLE32(ih) == kTagToneItem) {
      SItemHead hd;
      std::unique_ptr<TChannel> img;
      SImageDesc desc;
      if (readItemHead(*f, size, hd) == ST_OK && ReadChannelChunk(*f, desc, img, imageLen) == ST_OK) {
        std::unique_ptr<CPat8> p;
        if (hd.patKind == 0) {
          const TPoint o = hd.ofs;
          p = list.createPattern(*img, hd.zoom, &o);
        } else {
          SToneAttr a;
          ReadLayerToneRecord(hd.record, a);
          // The stored picture is the preview; the tone is not rebuilt on reading.
          p = list.createTone(a, false, img.get());
          if (p) {
            p->ofs = hd.ofs;
            p->zoom = hd.zoom;
          }
        }
        if (p) {
          p->setName(hd.name);
          p->Fnega = (hd.flags & 2) != 0;
          got.push_back(std::move(p));
          ok = true;
          --wanted;
        }
      }
    }
    // A refused item may leave the stream anywhere, so the next chunk is found from the body's
    // start. imageLen is still 0 when the item was refused before its image was reached.
    if (!ok && !f->setPosition(body + int64_t(size) + imageLen)) {
      loop = ST_SEEK_FAILED;
      break;
    }
    remaining -= int64_t(size) + imageLen;
  }
  // Returns before the reset below, so a file that yields no entry does not empty the user's list.
  if (got.empty()) return ST_TONE_NOTHING;
  const int32_t read = int32_t(got.size());
  if (!append) list.reset();
  for (auto& p : got) list.appendPattern(std::move(p));
  if (!append) {
    // The index is clamped against the entries actually read, which may be fewer than when it was
    // saved.
    list.setCurPat(std::clamp<int32_t>(int16_t(getLE16(h + 14)), 0, list.count() - 1));
    list.setLastPath(path);
  }
  // A replaced list matches its file, while an appended one now differs from the file it came from
  // and needs saving.
  list.setModified(append);
  warnUnreadEntries(promised, read, missing, kToneSetLabel);
  return loop;
} catch (...) {
  // A file may still ask for more than can be had; it is refused, not fatal.
  return ST_EXCEPTION;
}

// ---------------------------------------------------------------- load and save

bool LoadToneSet(CToneMngr& list, const std::string& path, bool append) {
  return warnUnlessRead(kToneSetLabel, ReadToneFile(path, list, append));
}

bool LoadToneSet(CToneMngr& list, bool append) {
  return withAskedPath(kDialogOpenToneSet, list.LastPath(),
                       [&](const std::string& path) { return LoadToneSet(list, path, append); });
}

bool SaveToneSet(CToneMngr& list, const std::string& path) {
  return warnUnlessSaved(kToneSetLabel, WriteToneFile(path, list));
}

bool SaveToneSet(CToneMngr& list) {
  return withAskedPath(kDialogSaveToneSet, list.LastPath(),
                       [&](const std::string& path) { return SaveToneSet(list, path); });
}

// Tries toneFile, and if that is not a file, default.zts in presetDir, copied there first from the
// installed folder if needed. On return toneFile names the set that was loaded, or is empty when
// none was, even if the built-in default was made and the answer is true.
bool loadDefault(CToneMngr& list, std::string& toneFile, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto isFile = [&](const std::string& p) { return !p.empty() && fs::is_regular_file(p, ec); };
  if (!isFile(toneFile)) {
    toneFile = (fs::path(presetDir) / "default.zts").string();
    if (!isFile(toneFile) && !installedPresetDir.empty()) {
      const fs::path shipped = fs::path(installedPresetDir) / "default.zts";
      // create_directories answers false for a folder that already exists, so its result is
      // dropped and the copy is tried either way.
      if (isFile(shipped.string()) && (fs::create_directories(presetDir, ec), true))
        copyShippedPresetFile(shipped.string(), toneFile);
    }
  }
  // A toneFile that exists but cannot be loaded goes straight to the built-in default; the preset
  // folder is not tried after it.
  if (isFile(toneFile) && LoadToneSet(list, toneFile, false)) return true;
  const bool made = make && list.makeDefault();
  toneFile.clear();
  list.setLastPath("");
  return made;
}

}  // namespace zv
