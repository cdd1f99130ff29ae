/*
 * Stores one selection mask in a chunk stream and reads it back into a mask list. A mask travels
 * as a fixed little-endian record, then its title, then, when it has an image, the channel runs.
 * Writing starts from the record, whose size field covers the title but not the runs. Reading
 * starts after the tag and size, so its offsets are 8 lower than the writer's, and the finished
 * mask joins the list only as the last step.
 */
#include "files/MaskChunks.h"

#include <cstring>
#include <new>

#include "files/FileText.h"
#include "pixels/ImageCodecs.h"
#include "platform/Notice.h"

namespace zv {

// Counts UTF-16 bytes without a terminator: "abc" gives 6.
uint32_t titleBytes(const std::string& utf8) {
  return uint32_t(fileUtf8ToUtf16(utf8).size() * 2);
}

TStatus WriteTitleArea(TStream& s, const std::string& utf8, uint32_t* byteCount) {
  const std::u16string t = fileUtf8ToUtf16(utf8);
  if (byteCount) *byteCount = uint32_t(t.size() * 2);
  return WriteWideTitle(s, t) == ST_OK ? ST_OK : ST_WRITE_FAILED;
}

// The declared size is checked against what is left in the stream before either string reader
// runs, so an oversized length fails early. Both branches leave UTF-8 in utf8.
TStatus ReadTitleArea(TStream& s, uint32_t size, bool wide, std::string& utf8) {
  const int64_t pos = s.getPosition(), total = s.getSize();
  if (pos < 0 || total < 0 || int64_t(size) > total - pos) return ST_READ_FAILED;
  if (wide) {
    std::u16string t;
    if (TStatus st = ReadWideString(s, size, t)) return st;
    utf8 = fileUtf16ToUtf8(t);
  } else {
    std::string t;
    if (TStatus st = ReadAnsiString(s, size, t)) return st;
    utf8 = t;  // ReadAnsiString gives UTF-8 already
  }
  return ST_OK;
}

TStatus WriteMaskRecord(TStream& s, sSize paperSize, CMaskData& mask) {
  uint8_t r[kMaskRecordBytes] = {};
  const uint32_t b = titleBytes(mask.Caption());
  putLE32(r, kTagMaskRecord);
  // Counts what follows the 8 bytes of tag and size: 72 record bytes plus the title area.
  putLE32(r + 4, 72 + textAreaSize(b));
  putLE32(r + 8, uint32_t(mask.getIndex()));
  // Without an image these fields stay zero, and the zero flag at 12 tells the reader that no runs
  // follow.
  if (CBlockVCH* img = mask.hasMask() ? mask.Image() : nullptr) {
    putLE16(r + 12, 1);
    putLE32(r + 16, uint32_t(img->BlockSize().x));
    putLE32(r + 20, uint32_t(img->BlockSize().y));
    putLE32(r + 24, uint32_t(img->RepeatSize().x));
    putLE32(r + 28, uint32_t(img->RepeatSize().y));
    putLE32(r + 32, uint32_t(img->Width()));
    putLE32(r + 36, uint32_t(img->Height()));
    putLE32(r + 40, uint32_t(mask.viewPosition().x));
    putLE32(r + 44, uint32_t(mask.viewPosition().y));
    putLE32(r + 56, img->BgAlpha());
  }
  putLE32(r + 48, uint32_t(paperSize.x));
  putLE32(r + 52, uint32_t(paperSize.y));
  // A title of "abc" has b = 6 and stores 7.
  putLE16(r + 60, uint16_t(b + 1));
  if (s.WriteBuffer(r, sizeof r) != ST_OK) return ST_WRITE_FAILED;
  return WriteTitleArea(s, mask.Caption());
}

TStatus WriteMaskChunks(TStream& s, sSize paperSize, CMaskData& mask) {
  // Checked before the first write, so a refused mask adds nothing to the stream.
  if (mask.hasMask() && mask.Image()->BlockUnitSize() != 64) return ST_MASK_BLOCK_SIZE;
  if (TStatus st = WriteMaskRecord(s, paperSize, mask)) return st;
  if (!mask.hasMask()) return ST_OK;
  mask.Image()->shrinkMemory();  // uniform blocks are stored as their value, as a reader keeps them
  return WriteChannelRuns(s, *mask.Image());
}

TStatus WriteMaskChunksGuarded(TStream& s, sSize paperSize, CMaskData& mask) {
  return GuardedChunkWrite(s, [&](TStream& st) { return WriteMaskChunks(st, paperSize, mask); });
}

TStatus ReadMaskChunk(TStream& s, CMaskMngr* list, uint32_t chunkSize, bool wideTitles, std::string* why) {
  try {
    uint8_t r[72];
    if (s.ReadBuffer(r, sizeof r) != ST_OK) return ST_READ_FAILED;
    // Offset 54 here is 62 in the writer's record, which it leaves zero.
    if (getLE16(r + 54) != 0) return ST_BAD_VERSION;
    if (chunkSize < 72) return ST_WRONG_SIZE;
    std::string title;
    if (TStatus st = ReadTitleArea(s, chunkSize - 72, wideTitles, title)) return st;
    const int32_t index = int32_t(getLE32(r));
    const bool hasImage = (getLE16(r + 4) & 1) != 0;
    const sSize rep{int32_t(getLE32(r + 16)), int32_t(getLE32(r + 20))};
    const int32_t w = int32_t(getLE32(r + 24)), h = int32_t(getLE32(r + 28));
    const TPoint view{int32_t(getLE32(r + 32)), int32_t(getLE32(r + 36))};
    std::unique_ptr<CMaskData> mask;
    if (hasImage) {
      // A mask never exceeds the largest picture a document may hold.
      if (w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) {
        if (why)
          *why = "it declares a size of " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
                 " pixels; the largest selection is " + std::to_string(kImageMaxSide) + " \u00d7 " +
                 std::to_string(kImageMaxSide) + " pixels";
        return ST_MASK_NOT_CREATED;
      }
      mask = std::make_unique<CMaskData>(index, w, h);
      if (!mask->hasMask()) return ST_MASK_NOT_CREATED;
    } else {
      mask = std::make_unique<CMaskData>(index);
    }
    mask->setViewPosition(view);
    mask->setCaption(title);
    if (hasImage) {
      if (TStatus st = ReadChannelRuns(s, *mask->Image(), rep)) return st;
      mask->Image()->shrinkMemory();
      mask->updateMipmap();
    }
    // Without a list the chunk is still read to its end before this status is returned.
    if (!list) return ST_NO_MASK_LIST;
    // The preview needs the mask while this function still owns it; insertAt takes it over below.
    list->updatePreview(mask.get());
    list->renumberIndex();
    if (list->insertAt(list->getMaskCount(), std::move(mask)) < 0) return ST_MASK_NOT_INSERTED;
    return ST_OK;
  } catch (const std::bad_alloc&) {
    return ST_EXCEPTION;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

}  // namespace zv
