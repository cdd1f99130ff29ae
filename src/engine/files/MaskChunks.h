// Selection masks in the document file: one "ZMSK" record per mask with its title,
// followed by the "ZBMK" runs of its image when it has one.
#pragma once
#include <cstdint>
#include <string>

#include "files/BlockRuns.h"
#include "pixels/mask2Mngr.h"

namespace zv {

constexpr uint32_t kTagMaskRecord = chunkTag("ZMSK");
constexpr uint32_t kMaskRecordBytes = 80;

TStatus WriteMaskRecord(TStream& s, sSize paperSize, CMaskData& mask);
// The record and, when the mask has an image, its runs (30 unless its blocks are 64).
TStatus WriteMaskChunks(TStream& s, sSize paperSize, CMaskData& mask);
TStatus WriteMaskChunksGuarded(TStream& s, sSize paperSize, CMaskData& mask);

// After the chunk head: reads the record, its title (UTF-16 when wideTitles, else
// 8-bit) and its runs, and appends the mask to the list. A refusal it can put in a
// user's words goes to why, when given.
TStatus ReadMaskChunk(TStream& s, CMaskMngr* list, uint32_t chunkSize, bool wideTitles,
                      std::string* why = nullptr);

// The title area of a record chunk: size bytes of UTF-16 or 8-bit text, checked
// against what the stream still holds.
TStatus ReadTitleArea(TStream& s, uint32_t size, bool wide, std::string& utf8);
// The UTF-16 title as records store it: its byte count B, and the area of
// (B + 4) & ~3 bytes holding it.
TStatus WriteTitleArea(TStream& s, const std::string& utf8, uint32_t* byteCount = nullptr);
uint32_t titleBytes(const std::string& utf8);

}  // namespace zv
