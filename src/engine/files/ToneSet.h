// The tone set file (.zts): a "PTST" head and one "ZPAT" item per tone or pattern,
// each item followed by the 8-bit image chunk of its picture. The 72-byte pattern
// record of an item is also how a layer's tone is stored and recorded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "brush/Pattern.h"
#include "files/ChunkUtil.h"

namespace zv {

constexpr uint32_t kTagToneSet = chunkTag("PTST");
constexpr uint32_t kTagToneItem = chunkTag("ZPAT");
constexpr uint32_t kToneHeadBytes = 32;
constexpr uint32_t kToneRecordBytes = 72;

enum : TStatus {
  ST_TONE_ITEM_SMALL = 11,
  ST_TONE_CANNOT_WRITE = 20,
  ST_TONE_NOTHING = 37,
  ST_TONE_NOT_ADDED = 48,
};

// A record from a screen tone as the writer makes it.
void FillLayerToneRecord(uint8_t record[kToneRecordBytes], const CPat8Tone& tone);
// The record of a screen tone or a standard pattern as a tone set item holds it (the
// name and its length left for the caller).
void FillPatternRecord(uint8_t record[kToneRecordBytes], const CPat8& pat);
// genName and the six tone attributes of a record; the name is left alone.
void ReadLayerToneRecord(const uint8_t record[kToneRecordBytes], SToneAttr& attr);

// One item (head, name, padding, image chunk); on failure the stream is cut back.
TStatus WriteTonePatternRecord(TStream& s, const CPat8& pat);
// One item body (tag and size already read) into a new object; on failure the stream
// goes back where it was.
TStatus ReadTonePatternRecord(TStream& s, uint32_t size, std::unique_ptr<CPat8>& out);

// Saves through a temporary file; an empty set answers 37 and writes nothing.
TStatus WriteToneFile(const std::string& path, CToneMngr& list);
// Reads into a new list, taken over only when at least one item was read.
TStatus ReadToneFile(const std::string& path, CToneMngr& list, bool append, int32_t* missing = nullptr);

// The tone set's own load and save: a failure is shown as a warning naming the set
// and the status. The asking forms take the path from the file dialog, starting at
// the set's last path; a cancelled dialog loads or saves nothing (false).
bool LoadToneSet(CToneMngr& list, const std::string& path, bool append);
bool LoadToneSet(CToneMngr& list, bool append);
bool SaveToneSet(CToneMngr& list, const std::string& path);
bool SaveToneSet(CToneMngr& list);

// Puts the user's tone set in place at start-up. toneFile is the profile's tone file:
// when it is missing it becomes presetDir/default.zts, which an installed program
// (installedPresetDir not empty) first copies from its own preset folder. A file that
// is there is loaded, replacing the list. When none could be loaded the built-in set
// is made if make asks for it, and toneFile and the list's last path are emptied.
// True when a set is in place.
bool loadDefault(CToneMngr& list, std::string& toneFile, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make);

}  // namespace zv
