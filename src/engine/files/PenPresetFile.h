// The nib set (.psh) and brush set (.pmt) files: a "PSST" or "PMST" head and one
// "PSHP" or "PMTD" item per nib or brush; an image tip's picture, a brush's icon and
// a brush's own nib follow their item as chunks of their own. Also the lists' own
// load, save and start-up with the default files.
#pragma once
#include <cstdint>
#include <string>

#include "brush/penPresets.h"
#include "files/ChunkUtil.h"

namespace zv {

constexpr uint32_t kTagNibSet = chunkTag("PSST");
constexpr uint32_t kTagMethodSet = chunkTag("PMST");
constexpr uint32_t kTagNibItem = chunkTag("PSHP");
constexpr uint32_t kTagMethodItem = chunkTag("PMTD");
constexpr uint32_t kPresetHeadBytes = 32;
constexpr uint32_t kNibRecordBytes = 120;    // behind the chunk head
constexpr uint32_t kMethodRecordBytes = 72;  // behind the chunk head

enum : TStatus {
  ST_PRESET_ITEM_SMALL = 11,
  ST_PRESET_UNKNOWN_SHAPE = 20,
  ST_PRESET_NOTHING = 37,
  ST_PRESET_NOT_ADDED = 48,
};

// The file dialog kinds of the two sets.
constexpr int kDialogOpenPenMethods = 3;
constexpr int kDialogOpenPenShapes = 4;
constexpr int kDialogSavePenMethods = 12;
constexpr int kDialogSavePenShapes = 13;

// One nib item (with its picture); on failure the stream is cut back.
TStatus WritePenShapeItem(TStream& s, const CPenShapeObj& nib);
TStatus WritePenMethodItem(TStream& s, const CPenMethodObj& brush);

// Save through a temporary file: a failure leaves a previous file as it was. An empty
// list answers 37 and writes nothing.
TStatus WritePenShapeFile(const std::string& path, CPenShapeMngr& list);
TStatus WritePenMethodFile(const std::string& path, CPenMethodMngr& list);
// Read into a list of their own, which replaces (or is appended to) the list only when
// at least one item was read; *missing gets the items the head promised but the file
// did not give.
TStatus ReadPenShapeFile(const std::string& path, CPenShapeMngr& list, bool append, int32_t* missing = nullptr);
TStatus ReadPenMethodFile(const std::string& path, CPenMethodMngr& list, bool append,
                          int32_t* missing = nullptr);

// The lists' load and save with a message naming the set and the status on failure.
// A brush list is checked and completed with default brushes after every load.
bool LoadPenShapes(CPenShapeMngr& list, const std::string& path, bool append);
bool LoadPenShapes(CPenShapeMngr& list, bool append);
bool SavePenShapes(CPenShapeMngr& list, const std::string& path);
bool SavePenShapes(CPenShapeMngr& list);
bool LoadPenMethods(CPenMethodMngr& list, const std::string& path, bool append);
bool LoadPenMethods(CPenMethodMngr& list, bool append);
bool SavePenMethods(CPenMethodMngr& list, const std::string& path);
bool SavePenMethods(CPenMethodMngr& list);

// The start-up load. file is the profile's file of the set: when it names no file it
// becomes presetDir/default.psh (.pmt), which an installed program (installedPresetDir
// not empty) first copies there from its own preset folder, never overwriting. With
// make, a set that cannot be loaded is built in. The nib list empties file and its last
// path on failure; the brush list keeps file.
bool loadDefault(CPenShapeMngr& list, std::string& file, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make);
bool loadDefault(CPenMethodMngr& list, std::string& file, const std::string& presetDir,
                 const std::string& installedPresetDir, bool make);

// Copies a shipped preset file to the user's folder unless a file of that name is there.
// The copy is the user's to change: writable by its owner, whatever the installed file's
// mode (a read-only install would otherwise leave read-only presets behind).
bool copyShippedPresetFile(const std::string& shipped, const std::string& target);

// Copies name from the installed preset folder into presetDir unless it is there; while
// a language's catalogue is in use, the installed "<stem>.<language><ext>"
// ("default.zh_CN.pmt") is copied as name when the folder holds one.
bool InstallPresetFile(const std::string& presetDir, const std::string& installedPresetDir,
                       const std::string& name);

}  // namespace zv
