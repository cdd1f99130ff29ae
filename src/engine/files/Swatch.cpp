/*
 * Reads and writes colour palettes in three layouts (binary ZPL, text, and ACO) and keeps the list
 * of swatches they fill. The extension picks a format number, and that number picks the byte
 * reader or writer. Byte readers fill an SPaletteRead and know nothing of the list; ReadSwatchFile
 * warns the user, may drop CMYK colours, and changes the list last, so a failed read leaves it as
 * it was. The manager's Load and Save wrap these steps with messages, and changes to the list go
 * through SetModified so that listeners are told.
 */
#include "files/Swatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/PenPresetFile.h"
#include "pixels/ColorSpace.h"
#include "platform/ByteOrder.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"
#include "platform/Texts.h"

namespace zv {

// The readers keep no names, so colours from files get this one, as do colours inserted without an
// item.
const char16_t* const kSwatchUndefinedName = u"Undefined";

namespace {
constexpr const char* kSwatchLabel = "palette";
// The file dialog kinds of the palettes: open and save.
constexpr int kDialogOpenSwatches = 5, kDialogSaveSwatches = 14;
// A palette file larger than this is no palette (a 64 x 64 grid holds 4096 colours).
constexpr int64_t kMaxPaletteFile = 16 << 20;

void appendLE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// ACO fields are big-endian, while ZPL fields are little-endian and go through appendLE32.
void appendBE16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// Blue is the lowest byte and red the third: rgbColor(255, 128, 0, 3) gives 0x03FF8000. The ACO
// reader uses the fourth byte to mark the colour space an entry came from.
TColor32 rgbColor(uint32_t r, uint32_t g, uint32_t b, uint32_t fourth) {
  return (b & 0xFF) | (g & 0xFF) << 8 | (r & 0xFF) << 16 | fourth << 24;
}
// Clamps in 64 bits before narrowing, so a huge value from a file ends at hi instead of wrapping.
int32_t clampSide(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); }
// Delphi's Round: halves to even.
int32_t nearestInt(double v) { return int32_t(std::nearbyint(v)); }
std::string formatCount(int64_t missing, const char* what) {
  char buf[160];
  std::snprintf(buf, sizeof buf, shownText("%lld of the %s could not be read"), (long long)missing, shownText(what));
  return buf;
}
std::string formatShortStatus(const char* fmt, const char* label, int code) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, label, code);
  return buf;
}
}  // namespace

// Case does not matter, so ".ACO" gives 4. The number selects the reader and writer below; 0 means
// the extension is not a palette's.
int GetSwatchFileFormat(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".zpl") return 1;
  if (ext == ".pcs") return 2;
  if (ext == ".txt") return 3;
  if (ext == ".aco") return 4;
  return 0;
}

// ---- readers ---------------------------------------------------------------------

int ReadZplBytes(const uint8_t* data, size_t n, SPaletteRead& out) {
  // Returns -1 when the data is no ZPL palette, as opposed to 0 for a valid header without
  // colours. The header takes 20 bytes, and the colours follow it.
  if (n < 20 || std::memcmp(data, "ZPAL", 4) != 0) return -1;
  out.hasSizes = true;
  // One byte per side, held to the ranges the text reader also applies: 8..64 for an item, 1..64
  // for the grid.
  out.itemSize = {clampSide(data[8], 8, 64), clampSide(data[9], 8, 64)};
  out.repeatSize = {clampSide(data[10], 1, 64), clampSide(data[11], 1, 64)};
  out.announced = getLE32(data + 12);
  // The count is the file's claim; only what the file really holds is read.
  const int64_t fits = int64_t(n - 20) / 4;
  const int64_t take = std::min<int64_t>(out.announced, fits);
  out.colors.resize(size_t(take));
  for (int64_t i = 0; i < take; ++i) out.colors[size_t(i)] = getLE32(data + 20 + 4 * i);
  return int(take);
}

// A tolerant scanner: it looks for known keywords, takes the number after each and passes over
// everything else. Text without colours gives 0, never -1.
int ReadTextPaletteBytes(const uint8_t* data, size_t n, SPaletteRead& out) {
  // Line ends become zero bytes; one more zero after the text ends its last line, so
  // a last line without a line end is read too.
  std::vector<char> t(data, data + n);
  t.push_back(0);
  for (char& c : t)
    if (c == '\r' || c == '\n') c = 0;
  // -1 means the keyword was not seen, which keeps a missing size apart from a written 0.
  int64_t rows = -1, cols = -1, width = -1, height = -1;
  uint32_t comp[3] = {0, 0, 0};
  // Set once a line has given at least one of R, G or B, so lines holding just sizes or other text
  // add no colour.
  bool building = false;
  const auto keyword = [&](size_t i, const char* k) {
    const size_t len = std::strlen(k);
    if (i + len > t.size()) return false;
    // Case is ignored for the first letter alone: "r:" matches "R:", but "Rows " does not match
    // "ROWS ".
    if (std::toupper((unsigned char)t[i]) != k[0]) return false;
    return std::memcmp(&t[i + 1], k + 1, len - 1) == 0;
  };
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == 0) {
      // The line's end completes the colour. Components the line did not name stay 0, so a line
      // with just "R:255" is pure red.
      if (building) {
        out.colors.push_back(rgbColor(comp[0], comp[1], comp[2], 0));
        comp[0] = comp[1] = comp[2] = 0;
        building = false;
      }
      ++i;
      continue;
    }
    if (t[i] == ',' || t[i] == ' ') {
      ++i;
      continue;
    }
    // The order is tied to the switch below, where 6, 7 and 8 become components 0, 1 and 2. A new
    // key also needs the loop's bound of 9 changed.
    static const char* const keys[] = {"ROWS ", "COLS ", "WIDTH ", "HEIGHT ", "TEXTHEIGHT ", "SPACING ",
                                       "R:",    "G:",    "B:"};
    int which = -1;
    for (int k = 0; k < 9 && which < 0; ++k)
      if (keyword(i, keys[k])) which = k;
    // An unknown word is skipped up to the next space or line end. The zero itself is left for the
    // main loop, which must see it to finish a colour.
    if (which < 0) {
      ++i;
      while (i < t.size() && t[i] != ' ' && t[i] != 0) ++i;
      continue;
    }
    i += std::strlen(keys[which]);
    while (i < t.size() && t[i] == ' ') ++i;
    int64_t v = 0;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      // The cap keeps a long run of digits from overflowing v, while the digits are still
      // consumed.
      v = std::min<int64_t>(v * 10 + (t[i] - '0'), 1 << 30);
      digits = true;
      ++i;
    }
    // A keyword without a number changes nothing. The index has already moved past the keyword, so
    // the scan still advances.
    if (!digits) continue;
    switch (which) {
      case 0: rows = v; break;
      case 1: cols = v; break;
      case 2: width = v; break;
      case 3: height = v; break;
      case 6: case 7: case 8:
        comp[which - 6] = uint32_t(std::min<int64_t>(v, 255));
        building = true;
        break;
      // TEXTHEIGHT and SPACING land here: they are recognised so that their numbers are consumed,
      // but the values are not kept.
      default: break;
    }
  }
  // Text files state no count, so the number read is also the number announced and no loss is
  // reported.
  out.announced = int64_t(out.colors.size());
  if (out.colors.empty()) return 0;
  // Sizes not given fall back to 8 x 8 items and a 1 x 1 grid.
  const auto orDefault = [](int64_t v, int64_t d) { return v < 0 ? d : v; };
  out.hasSizes = true;
  out.itemSize = {clampSide(orDefault(width, 8), 8, 64), clampSide(orDefault(height, 8), 8, 64)};
  out.repeatSize = {clampSide(orDefault(cols, 1), 1, 64), clampSide(orDefault(rows, 1), 1, 64)};
  return int(out.colors.size());
}

// After a 4-byte head each entry takes 10 bytes: a colour space word and four 16-bit values. A
// result of 0 covers a short head, a wrong version and a file without usable entries.
int ReadAcoBytes(const uint8_t* data, size_t n, SPaletteRead& out) {
  if (n < 4) return 0;
  if (getBE16(data) != 1) {
    out.badAcoVersion = true;
    return 0;
  }
  out.announced = getBE16(data + 2);
  // Bounded by the whole entries that are present, so p + 8 below stays within the data; a
  // trailing partial entry is ignored.
  const size_t entries = std::min<size_t>(size_t(out.announced), (n - 4) / 10);
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t* p = data + 4 + 10 * e;
    const uint32_t w = getBE16(p + 2), x = getBE16(p + 4), y = getBE16(p + 6), z = getBE16(p + 8);
    // Looks at the low byte of the big-endian colour space word.
    switch (p[1]) {
      case 0:
        // Scales 0..65535 to 0..255, rounding down: 32768 gives 127. Values written by
        // WritePaletteBytes are multiples of 257 and come back exactly.
        out.colors.push_back(rgbColor(w * 255 / 65535, x * 255 / 65535, y * 255 / 65535, 0));
        break;
      case 1: {
        // Hue in 16.16 degrees, saturation and brightness in 8.16.
        sHSVFix hsv{int32_t(nearestInt(w / 65536.0 * 65536) * 360), nearestInt(x / 65535.0 * 65536) * 255,
                    nearestInt(y / 65535.0 * 65536) * 255};
        uint8_t rgb[3];
        hsvToRGBFix(hsv, rgb);
        out.colors.push_back(rgbColor(rgb[0], rgb[1], rgb[2], 1));
        break;
      }
      case 2: {
        // A stored 65535 means no ink.
        const auto ink = [](uint32_t v) { return 0xFF0000 - nearestInt(v / 65535.0 * 65536) * 255; };
        sCMYKFix c{ink(w), ink(x), ink(y), ink(z)};
        uint8_t rgb[3];
        cmykToRGB(c, rgb);
        // The mark 3 is what ReadSwatchFile counts, and removes if the user agrees.
        out.colors.push_back(rgbColor(rgb[0], rgb[1], rgb[2], 3));
        break;
      }
      case 8: {
        // Grey runs 0..10000; larger values are held at white rather than wrapped.
        const uint32_t g = std::min<uint32_t>(w * 255 / 10000, 255);
        out.colors.push_back(rgbColor(g, g, g, 2));
        break;
      }
      default:
        // A skipped entry still counts in announced, so the caller includes it in the number that
        // could not be read.
        break;  // Lab and the rest are not read
    }
  }
  return int(out.colors.size());
}

int ReadPaletteBytes(int format, const uint8_t* data, size_t n, SPaletteRead& out) {
  switch (format) {
    case 1: return ReadZplBytes(data, n, out);
    case 2:
    case 3: return ReadTextPaletteBytes(data, n, out);
    case 4: return ReadAcoBytes(data, n, out);
    default: return -1;
  }
}

// Gives an empty result for an unknown format or for too many ACO colours. WriteSwatchFile rules
// out both before calling.
std::vector<uint8_t> WritePaletteBytes(int format, const std::vector<TColor32>& colors, sSize itemSize,
                                       sSize repeatSize) {
  std::vector<uint8_t> b;
  if (format == 1) {
    for (const char* t = "ZPAL"; *t; ++t) b.push_back(uint8_t(*t));
    // The length counts what follows this field: 12 more header bytes and 4 per colour. Ten
    // colours give 52, in a file of 60 bytes.
    appendLE32(b, uint32_t(colors.size() * 4 + 12));
    b.push_back(uint8_t(itemSize.x));
    b.push_back(uint8_t(itemSize.y));
    b.push_back(uint8_t(repeatSize.x));
    b.push_back(uint8_t(repeatSize.y));
    appendLE32(b, uint32_t(colors.size()));
    appendLE32(b, 0);
    // Stores all four bytes of the colour; the text and ACO forms below keep red, green and blue
    // alone.
    for (TColor32 c : colors) appendLE32(b, c);
  } else if (format == 2 || format == 3) {
    // The two text formats differ in their line ends alone, and the reader accepts either.
    const char* eol = format == 2 ? "\r" : "\r\n";
    char line[64];
    const auto put = [&](int len) {
      for (int i = 0; i < len; ++i) b.push_back(uint8_t(line[i]));
      for (const char* e = eol; *e; ++e) b.push_back(uint8_t(*e));
    };
    put(std::snprintf(line, sizeof line, "ROWS %d", int(repeatSize.y)));
    put(std::snprintf(line, sizeof line, "COLS %d", int(repeatSize.x)));
    put(std::snprintf(line, sizeof line, "WIDTH %d", int(itemSize.x)));
    put(std::snprintf(line, sizeof line, "HEIGHT %d", int(itemSize.y)));
    put(std::snprintf(line, sizeof line, "TEXTHEIGHT %d", 0));
    put(std::snprintf(line, sizeof line, "SPACING %d", 1));
    for (TColor32 c : colors)
      put(std::snprintf(line, sizeof line, "R:%3.3d, G:%3.3d, B:%3.3d", int(c >> 16 & 0xFF), int(c >> 8 & 0xFF),
                        int(c & 0xFF)));
  } else if (format == 4) {
    // The count field has 16 bits, so a longer list could not be described correctly.
    if (colors.size() > size_t(kAcoMaxColors)) return b;
    appendBE16(b, 1);
    appendBE16(b, uint32_t(colors.size()));
    for (TColor32 c : colors) {
      // Colour space 0 is RGB. It uses three of the four values, so the last is written as 0.
      appendBE16(b, 0);
      // 65535 / 255 is 257, so the product divides evenly: 128 becomes 32896.
      appendBE16(b, (c >> 16 & 0xFF) * 65535 / 255);
      appendBE16(b, (c >> 8 & 0xFF) * 65535 / 255);
      appendBE16(b, (c & 0xFF) * 65535 / 255);
      appendBE16(b, 0);
    }
  }
  return b;
}

// ---- the manager ---------------------------------------------------------------------

const TSwatchItem& TSwatchMngr::GetItem(int i) const {
  // A bad index gets a shared blank item instead of an error. A reference to a real item points
  // into FList, so it must not be kept across an insert or delete.
  static const TSwatchItem blank;
  return IsValidIndex(i) ? FList[size_t(i)] : blank;
}
void TSwatchMngr::SetItem(int i, const TSwatchItem& item) {
  if (!IsValidIndex(i)) return;
  FList[size_t(i)] = item;
  SetModified(true);
}
void TSwatchMngr::SetColor(int i, TColor32 c) {
  if (!IsValidIndex(i)) return;
  FList[size_t(i)].Color = c;
  SetModified(true);
}
// A valid index inserts before that item; any other index appends, which is how MakeDefault uses
// -1.
bool TSwatchMngr::InsertItem(int i, const TSwatchItem& item) {
  const size_t before = FList.size();
  if (IsValidIndex(i))
    FList.insert(FList.begin() + i, item);
  else
    FList.push_back(item);
  SetModified(true);
  return FList.size() > before;
}
bool TSwatchMngr::InsertItem(int i, TColor32 c) {
  TSwatchItem it;
  it.Color = c;
  it.Name = kSwatchUndefinedName;
  return InsertItem(i, it);
}
bool TSwatchMngr::DeleteItem(int i) {
  if (!IsValidIndex(i)) return false;
  FList.erase(FList.begin() + i);
  SetModified(true);
  return true;
}
// Notifies even when the flag keeps its value, because callers rely on it to announce changed
// contents as well.
void TSwatchMngr::SetModified(bool v) {
  FModified = v;
  notify();
}
void TSwatchMngr::SetLastPath(const std::string& p) {
  if (p == FLastPath) return;
  FLastPath = p;
  notify();
}

// Appends 4 x 8 x 8 = 256 colours, with red changing fastest and blue slowest. It does not clear
// the list first.
bool TSwatchMngr::MakeDefault() {
  // Spreads 3 bits over 8 by repeating them, so the ends are exact: 0 gives 0, 4 gives 146 and 7
  // gives 255.
  const auto E = [](uint32_t v) { return ((v << 5) | (v << 2) | (v >> 1)) & 255; };
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t j = 0; j < 8; ++j)
      for (uint32_t k = 0; k < 8; ++k) {
        // The same for 2 bits: i * 85, giving 0, 85, 170 and 255.
        const uint32_t blue = i * 64 + i * 16 + i * 4 + i;
        if (!InsertItem(-1, rgbColor(E(k), E(j), blue, 255))) return false;
      }
  // Each insert marked the list as modified; a fresh default palette has nothing to save. The flag
  // is set directly, without another notification.
  FModified = false;
  return true;
}

// Returns ST_SWATCH_NOTHING when no colours remain to load. The list is replaced, or extended when
// append is true, after all checks have passed.
TStatus ReadSwatchFile(const std::string& path, TSwatchMngr& list, bool append) {
  try {
    TStatus why = ST_OK;
    auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
    // A missing file has its own status. Other open failures leave result at -1 and end in the
    // "could not be loaded" warning below.
    if (!f && why == ST_FILE_NOT_FOUND) return ST_FILE_NOT_FOUND;
    const int format = GetSwatchFileFormat(path);
    if (format == 0) return ST_SWATCH_FORMAT;
    SPaletteRead got;
    int result = -1;
    if (f) {
      const int64_t size = f->getSize();
      // Checked before the buffer is allocated, so an oversized file is never brought into memory.
      if (size >= 0 && size <= kMaxPaletteFile) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // An empty file skips the read but still goes to the parser, which decides: ZPL answers
        // -1, text and ACO answer 0.
        if (size == 0 || f->ReadBuffer(bytes.data(), size) == ST_OK)
          result = ReadPaletteBytes(format, bytes.data(), bytes.size(), got);
      }
    }
    if (got.badAcoVersion) notice().showWarning("Invalid ACO version!");
    if (result < 0) {
      notice().showWarning(shownText("The swatch file could not be loaded"));
      return ST_SWATCH_NOTHING;
    }
    if (result == 0) {
      notice().showWarning(shownText("The swatch data's format is not accepted"));
      return ST_SWATCH_NOTHING;
    }
    if (got.announced > result)
      notice().showWarning(formatCount(got.announced - result, kSwatchLabel));
    if (format == 4) {
      const int cmyk = int(std::count_if(got.colors.begin(), got.colors.end(), [](TColor32 c) { return c >> 24 == 3; }));
      // Without a handler the CMYK colours stay. With one, a true answer removes them and leaves
      // the rest in order.
      if (cmyk > 0 && list.OnAskDropCMYK && list.OnAskDropCMYK(&list, int(got.colors.size()), cmyk))
        std::erase_if(got.colors, [](TColor32 c) { return c >> 24 == 3; });
      if (got.colors.empty()) return ST_SWATCH_NOTHING;
    }
    // Only now does the user's list change.
    std::vector<TSwatchItem> items = append ? list.FList : std::vector<TSwatchItem>{};
    for (TColor32 c : got.colors) items.push_back({c, kSwatchUndefinedName});
    list.FList.swap(items);
    // ACO files carry no sizes, so the list keeps its own for them.
    if (got.hasSizes) {
      list.FItemSize = got.itemSize;
      list.FRepeatSize = got.repeatSize;
    }
    list.FLastPath = path;
    // A replaced list equals its file and counts as unmodified; an appended one no longer matches
    // any single file.
    list.SetModified(append);
    return ST_OK;
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

TStatus WriteSwatchFile(const std::string& path, TSwatchMngr& list) {
  try {
    const int format = GetSwatchFileFormat(path);
    if (format == 0) return ST_SWATCH_FORMAT;
    if (list.ItemCount() == 0) return ST_SWATCH_NOTHING;
    // Written anyway, the count would wrap and a reader would lose colours or misread
    // the file; the old file stays instead.
    if (format == 4 && list.ItemCount() > kAcoMaxColors) return ST_SWATCH_TOO_MANY;
    std::vector<TColor32> colors;
    colors.reserve(list.FList.size());
    for (const TSwatchItem& it : list.FList) colors.push_back(it.Color);
    const std::vector<uint8_t> bytes = WritePaletteBytes(format, colors, list.FItemSize, list.FRepeatSize);
    // On a failed write the last path and the modified flag stay as they were, so the list still
    // counts as unsaved.
    if (SaveBytesSafely(path, bytes.data(), bytes.size()) != ST_OK) return ST_SWATCH_WRITE;
    list.FLastPath = path;
    list.SetModified(false);
    return ST_OK;
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  } catch (...) {
    return ST_EXCEPTION;
  }
}

bool TSwatchMngr::Load(const std::string& path, bool append) {
  const TStatus st = ReadSwatchFile(path, *this, append);
  // A file read to nothing has said why (or the user dropped all it held): one box is enough.
  if (st != ST_OK && st != ST_SWATCH_NOTHING)
    notice().showWarning(formatShortStatus(shownText("Reading the %s failed (err=%d)"), shownText("swatches"), st));
  return st == ST_OK;
}

bool TSwatchMngr::Save(const std::string& path) {
  const TStatus st = WriteSwatchFile(path, *this);
  if (st == ST_SWATCH_TOO_MANY)
    notice().showWarning("An .aco palette holds at most " + std::to_string(kAcoMaxColors) + " colours; this one has " +
                         std::to_string(ItemCount()) + ". Nothing was saved: save it as .zpl or .txt to keep every colour.");
  else if (st != ST_OK)
    notice().showWarning(formatShortStatus(shownText("Saving the %s failed (err=%d)"), shownText("swatch file"), st));
  return st == ST_OK;
}

bool TSwatchMngr::Load(bool append) {
  return withAskedPath(kDialogOpenSwatches, FLastPath,
                       [&](const std::string& path) { return Load(path, append); });
}

bool TSwatchMngr::Save() {
  return withAskedPath(kDialogSaveSwatches, FLastPath, [&](const std::string& path) { return Save(path); });
}

// Tries palFile, then default.zpl in the preset folder, copying the installed one there if needed,
// and lastly the built-in colours if make is set. On success through a file, palFile names the
// file that was loaded.
bool LoadDefaultSwatches(TSwatchMngr& list, std::string& palFile, const std::string& presetDir,
                         const std::string& installedPresetDir, bool make) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Passing ec keeps the check from throwing; a path that cannot be examined counts as no file.
  const auto isFile = [&](const std::string& p) { return !p.empty() && fs::is_regular_file(p, ec); };
  // Without a preset folder there is no default file: never one in the working folder.
  if (!isFile(palFile) && !presetDir.empty()) {
    palFile = (fs::path(presetDir) / "default.zpl").string();
    if (!isFile(palFile) && !installedPresetDir.empty()) {
      const fs::path shipped = fs::path(installedPresetDir) / "default.zpl";
      // The comma discards create_directories' result, which is false when the folder already
      // exists, so the copy is attempted either way.
      if (isFile(shipped.string()) && (fs::create_directories(presetDir, ec), true))
        copyShippedPresetFile(shipped.string(), palFile);
    }
  }
  if (isFile(palFile) && list.Load(palFile, false)) return true;
  const bool made = make && list.MakeDefault();
  // No file stands behind the list now, so both the caller's path and the list's last path are
  // cleared, whether or not colours were made.
  palFile.clear();
  list.SetLastPath("");
  return made;
}

}  // namespace zv
