// The user's colour palette: an ordered list of named colours with the cell size and
// the grid (columns x rows) it was shown in, and its four file formats chosen by
// extension: our own .zpl, the plain-text palettes .pcs (CR line ends) and .txt
// (CR LF), and the big-endian .aco swatch files of other painting programs.
//
// Palette files are outside data. Each reader works on the bytes in memory, bounds
// every count by what the file really holds, and fills a new list; the user's list is
// replaced (or appended to) only once the file has given at least one colour. Saving
// goes through a temporary file, so a failed save leaves the old file as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pixels/pixel.h"
#include "platform/Status.h"
#include "pixels/exUtils.h"

namespace zv {

// Status codes of the palette files beside the overview's common ones.
enum : TStatus {
  ST_SWATCH_FORMAT = 15,     // the extension names no palette format
  ST_SWATCH_NOTHING = 37,    // nothing to read or write
  ST_SWATCH_INSERT = 48,     // a colour could not be added
  ST_SWATCH_WRITE = 64,      // the file could not be created or written whole
  ST_SWATCH_TOO_MANY = 65,   // more colours than the format can count
};

// An .aco file counts its colours in 16 bits.
constexpr int kAcoMaxColors = 65535;

// ".zpl" 1, ".pcs" 2, ".txt" 3, ".aco" 4 (any case), anything else 0.
int GetSwatchFileFormat(const std::string& path);

class TSwatchItem {
 public:
  TColor32 Color = 0;
  std::u16string Name;
};

// What a reader got from a file's bytes.
struct SPaletteRead {
  std::vector<TColor32> colors;   // the fourth byte as the format gives it
  int64_t announced = 0;          // how many colours the file said it holds
  bool hasSizes = false;          // .zpl and text palettes carry the sizes below
  sSize itemSize{8, 8}, repeatSize{1, 1};
  bool badAcoVersion = false;
};
// The readers of the formats; each answers -1 (not readable as its format), 0 (no
// colour) or the number of colours read.
int ReadZplBytes(const uint8_t* data, size_t n, SPaletteRead& out);
int ReadTextPaletteBytes(const uint8_t* data, size_t n, SPaletteRead& out);
int ReadAcoBytes(const uint8_t* data, size_t n, SPaletteRead& out);
int ReadPaletteBytes(int format, const uint8_t* data, size_t n, SPaletteRead& out);
// The bytes of a file of that format (empty for format 0, and for more colours than
// an .aco file can count).
std::vector<uint8_t> WritePaletteBytes(int format, const std::vector<TColor32>& colors, sSize itemSize,
                                       sSize repeatSize);

class TSwatchMngr {
 public:
  TSwatchMngr() = default;
  ~TSwatchMngr() { OnChange = nullptr; }
  TSwatchMngr(const TSwatchMngr&) = delete;
  TSwatchMngr& operator=(const TSwatchMngr&) = delete;

  int ItemCount() const { return int(FList.size()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < ItemCount(); }
  // Invalid indices are a caller's error: they answer a blank item and change nothing.
  const TSwatchItem& GetItem(int i) const;
  TColor32 GetColor(int i) const { return GetItem(i).Color; }
  void SetItem(int i, const TSwatchItem& item);
  void SetColor(int i, TColor32 c);
  bool InsertItem(int i, const TSwatchItem& item);
  bool InsertItem(int i, TColor32 c);
  bool DeleteItem(int i);
  void Clear() { FList.clear(); }

  sSize ItemSize() const { return FItemSize; }
  void SetItemSize(sSize s) { FItemSize = s; }
  sSize RepeatSize() const { return FRepeatSize; }
  void SetRepeatSize(sSize s) { FRepeatSize = s; }
  bool Modified() const { return FModified; }
  void SetModified(bool v);  // notifies also when unchanged
  const std::string& LastPath() const { return FLastPath; }
  void SetLastPath(const std::string& p);

  // The 3-3-2 palette of 256 colours, appended; leaves the list unmodified.
  bool MakeDefault();
  // With a warning on failure.
  bool Load(const std::string& path, bool append);
  bool Save(const std::string& path);
  // The same after asking for the file (starting at the last path); a cancelled dialog
  // loads or saves nothing.
  bool Load(bool append);
  bool Save();

  std::function<void(TSwatchMngr*)> OnChange;
  // Asked when an .aco file read into this list holds CMYK entries (colours read, CMYK
  // among them): true drops them. Whoever shows the list asks the user; unset keeps them.
  std::function<bool(TSwatchMngr* sender, int read, int cmyk)> OnAskDropCMYK;

 private:
  friend TStatus ReadSwatchFile(const std::string& path, TSwatchMngr& list, bool append);
  friend TStatus WriteSwatchFile(const std::string& path, TSwatchMngr& list);
  void notify() {
    if (OnChange) OnChange(this);
  }
  std::vector<TSwatchItem> FList;
  sSize FItemSize{16, 16}, FRepeatSize{8, 8};
  bool FModified = false;
  std::string FLastPath;
};

// The name a new swatch gets.
extern const char16_t* const kSwatchUndefinedName;

TStatus ReadSwatchFile(const std::string& path, TSwatchMngr& list, bool append);
TStatus WriteSwatchFile(const std::string& path, TSwatchMngr& list);

// As the tone set's: the profile's palette file, else presetDir/default.zpl (copied
// from an installed program's preset folder first); the 3-3-2 palette when nothing
// loads and make asks for it.
bool LoadDefaultSwatches(TSwatchMngr& list, std::string& palFile, const std::string& presetDir,
                         const std::string& installedPresetDir, bool make);

}  // namespace zv
