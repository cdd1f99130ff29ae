/*
 * Answers what an open or save dialog needs to know about a file kind, from two sources that must
 * agree. kindRow holds a table indexed by the kind's ordinal, which gives the dialog class, the
 * default extension and the accepted extensions. The filter lists are built afresh on each call by
 * fileKindFilterItems, and fileKindSaveExt turns a chosen position in such a list back into an
 * extension, so the two switches must keep the same order.
 */
#include "files/FileKinds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zv {

namespace {

const char* const kProduct = "Zelvane";
const char* const kAllImagePatterns = "*.zvi;*.wpb;*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi;*.png;*.psd";
const char* const kAllEventPatterns = "*.wpe;*.zes;*.ze3;*.ca3;*.ze4;*.ze5;*.ze6;*.ca4;*.cne";

// Arguments the pattern does not use stay empty strings and are ignored. A result longer than 255
// characters is cut to fit the buffer.
std::string format(const char* f, const char* a = "", const char* b = "", const char* c = "",
                   const char* d = "", const char* e = "") {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c, d, e);
  return buf;
}

// Cuts "description|pattern" at the first bar. Without a bar both halves are the whole text,
// because npos + 1 wraps round to 0.
SFileFilterItem split(const std::string& item) {
  const size_t bar = item.find('|');
  return {item.substr(0, bar), item.substr(bar + 1)};
}

SFileFilterItem native() {
  return split(format("%s (*%s)|*%s", kProduct, ".zvi", ".zvi"));
}
SFileFilterItem wpb() {
  return {"Zelvane1.1 (*.wpb)", "*.wpb"};
}
SFileFilterItem bmp() {
  return {"BMP (*.bmp)", "*.bmp"};
}
SFileFilterItem jpeg() {
  return {"JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)", "*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi"};
}
SFileFilterItem png() {
  return {"PNG (*.png)", "*.png"};
}
SFileFilterItem psd() {
  return {"Photoshop (*.psd)", "*.psd"};
}
SFileFilterItem allImages() {
  return {format("All pictures (%s)", kAllImagePatterns), kAllImagePatterns};
}
SFileFilterItem allFiles() {
  return {"All files (*.*)", "*.*"};
}

// "%s %s (*%s)|*%s" with the product, the set's word and its extension twice.
SFileFilterItem setItem(const char* word, const char* ext) {
  return split(format("%s %s (*%s)|*%s", kProduct, word, ext, ext));
}

const char* const kEventsWord = "events";

std::vector<SFileFilterItem> eventItems(bool all) {
  std::vector<SFileFilterItem> v;
  v.push_back(split(format("%s6 %s (*%s)|*%s", kProduct, kEventsWord, ".ze6", ".ze6")));
  // Saving offers just this entry, in step with the single ".ze6" that fileKindSaveExt has for
  // ofEventsW.
  if (!all) return v;
  const char* f2 = "%s%s %s (*%s/*%s)|*%s;*%s";
  char buf[256];
  auto two = [&](const char* n, const char* a, const char* b) {
    std::snprintf(buf, sizeof buf, f2, kProduct, n, kEventsWord, a, b, a, b);
    v.push_back(split(buf));
  };
  two("5", ".ze5", ".cne");
  two("4", ".ze4", ".ca4");
  two("3", ".ze3", ".ca3");
  v.push_back(split(format("%s2.2 %s (*%s)|*%s", kProduct, kEventsWord, ".zes", ".zes")));
  v.push_back(split(format("Zelvane1.1 %s (*.wpe)|*.wpe", kEventsWord)));
  v.push_back({format("All event files (%s)", kAllEventPatterns), kAllEventPatterns});
  return v;
}

std::vector<SFileFilterItem> paletteItems(bool all) {
  std::vector<SFileFilterItem> v = {
      setItem("palette", ".zpl"), split(format("%s (*%s)|*%s", "Adobe swatches", ".aco", ".aco")),
      split(format("%s (*%s/*%s)|*%s;*%s", "Painter colour set", ".pcs", ".txt", ".pcs", ".txt"))};
  // The combined entry is for opening only, since a save filter has to stand for one extension.
  // The three entries before it keep the order .zpl, .aco, .pcs that fileKindSaveExt relies on.
  if (all) v.push_back({"All palettes (*.zpl;*.aco;*.pcs;*.txt)", "*.zpl;*.aco;*.pcs;*.txt"});
  return v;
}

// What one kind decides. defaultExt keeps its dot, and the accepted entries must be lower case
// with their dot, because IsFileKindExt lowers only the extension it is given.
struct SKindRow {
  EFileDialogClass dialog;
  const char* defaultExt;
  std::vector<const char*> accepted;
};

const std::vector<const char*> kImageExts = {".zvi", ".wpb",  ".bmp", ".jpg", ".jpeg", ".jpe",
                                             ".jif", ".jfif", ".jfi", ".png", ".psd"};
const std::vector<const char*> kGeneralExts = {".bmp",  ".jpg", ".jpeg", ".jpe", ".jif",
                                               ".jfif", ".jfi", ".png",  ".psd"};
const std::vector<const char*> kPaletteExts = {".zpl", ".aco", ".pcs", ".txt"};

// The kind must have passed isValidFileKind, as it indexes the array directly. The rows stand in
// the order of TOpenFilterType: a kind inserted in the enum needs its row at the same place and a
// new kFileKindCount, or the later kinds read their neighbour's row.
const SKindRow& kindRow(int32_t kind) {
  using D = EFileDialogClass;
  static const SKindRow rows[kFileKindCount] = {
      {D::previewOpen, ".zvi", kImageExts},
      {D::previewOpen, ".bmp", kGeneralExts},
      {D::previewOpen, ".ze4", {".wpe", ".zes", ".ze3", ".ca3", ".ze4", ".ca4"}},
      {D::open, ".pmt", {".pmt"}},
      {D::open, ".psh", {".psh"}},
      {D::open, ".zpl", kPaletteExts},
      {D::open, ".zgs", {".zgs"}},
      {D::open, ".zts", {".zts"}},
      {D::open, ".zsl", {".zsl"}},
      {D::previewSave, ".zvi", kImageExts},
      {D::previewSave, ".bmp", kGeneralExts},
      {D::previewSave, ".ze6", {".ze6"}},
      {D::save, ".pmt", {".pmt"}},
      {D::save, ".psh", {".psh"}},
      {D::save, ".zpl", kPaletteExts},
      {D::save, ".zgs", {".zgs"}},
      {D::save, ".zts", {".zts"}},
      {D::save, ".zsl", {".zsl"}},
      {D::open, ".zpl", {".zpl"}},
      {D::previewSave, ".bmp", {".bmp", ".png"}},
      {D::open, ".cur", {".cur", ".ani"}},
  };
  return rows[kind];
}

std::string lower(std::string s) {
  // The cast matters for bytes above 127: tolower is undefined for a negative char other than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool isValidFileKind(int32_t kind) {
  return kind >= 0 && kind < kFileKindCount;
}

bool isSaveFileKind(int32_t kind) {
  // The save kinds run without a gap from 9 to 17, except ofLayerImagesW at 19, which stands apart
  // because ofDefaultPaletteR at 18 is an open kind.
  return (kind >= ofAllImagesW && kind <= ofShortCutW) || kind == ofLayerImagesW;
}

EFileDialogClass fileDialogClassOf(int32_t kind) {
  return isValidFileKind(kind) ? kindRow(kind).dialog : EFileDialogClass::none;
}

bool IsFileKindExt(const std::string& ext, int32_t kind) {
  if (!isValidFileKind(kind)) return false;
  const std::string e = lower(ext);
  const auto& acc = kindRow(kind).accepted;
  // Comparing with a std::string on the left compares the characters, not the pointers. The
  // extension needs its dot: "PNG" matches nothing, ".PNG" matches ".png".
  return std::any_of(acc.begin(), acc.end(), [&](const char* a) { return e == a; });
}

std::string GetFileKindDefaultExt(int32_t kind) {
  // The + 1 steps over the dot, so ".zvi" gives "zvi"; each row's default must therefore begin
  // with one.
  return isValidFileKind(kind) ? std::string(kindRow(kind).defaultExt + 1) : std::string();
}

std::vector<SFileFilterItem> fileKindFilterItems(int32_t kind) {
  switch (kind) {
    case ofAllImagesR:
      return {native(), wpb(), bmp(), jpeg(), png(), psd(), allImages(), allFiles()};
    case ofGeneralImagesR:
    case ofGeneralImagesW:
      return {bmp(), jpeg(), png()};
    case ofEventsR:
      return eventItems(true);
    case ofEventsW:
      return eventItems(false);
    case ofPenMethodsR:
    case ofPenMethodsW:
      return {setItem("brush set", ".pmt")};
    case ofPenShapesR:
    case ofPenShapesW:
      return {setItem("nib set", ".psh")};
    case ofColorPalettesR:
      return paletteItems(true);
    case ofColorPalettesW:
      return paletteItems(false);
    case ofGradientsR:
    case ofGradientsW:
      return {setItem("gradient set", ".zgs")};
    case ofScreenTonesR:
    case ofScreenTonesW:
      return {setItem("tone set", ".zts")};
    case ofShortCutR:
    case ofShortCutW:
      return {setItem("shortcut set", ".zsl")};
    case ofAllImagesW:
      return {native(), bmp(), jpeg(), png(), psd()};
    case ofDefaultPaletteR:
      return {setItem("palette", ".zpl")};
    case ofLayerImagesW:
      return {bmp(), png()};
    case ofCursorR:
      return {{"Cursor (*.cur)", "*.cur"}};
    // A kind outside the enum ends here with an empty list, so no range check is needed before the
    // switch.
    default:
      return {};
  }
}

std::string fileKindSaveExt(int32_t kind, int32_t index) {
  // Positions count from 1. Testing index >= 1 first keeps a negative index from turning into a
  // huge size_t; for three extensions, 1 to 3 give a result and 0 or 4 an empty string.
  auto pick = [&](std::initializer_list<const char*> exts) {
    return index >= 1 && size_t(index) <= exts.size() ? std::string(exts.begin()[index - 1]) : std::string();
  };
  switch (kind) {
    case ofAllImagesW:
      return pick({".zvi", ".bmp", ".jpg", ".png", ".psd"});
    case ofGeneralImagesW:
      return pick({".bmp", ".jpg", ".png"});
    case ofColorPalettesW:
      return pick({".zpl", ".aco", ".pcs"});
    case ofLayerImagesW:
      return pick({".bmp", ".png"});
    case ofEventsW:
      return pick({".ze6"});
    case ofPenMethodsW:
    case ofPenShapesW:
    case ofGradientsW:
    case ofScreenTonesW:
    case ofShortCutW:
      // These kinds have a single filter, so the table's default extension serves as its only
      // entry. The case labels guarantee a valid row.
      return pick({kindRow(kind).defaultExt});
    default:
      return std::string();
  }
}

std::string replaceFileExt(const std::string& name, const std::string& ext) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot counts only inside the file name and not as its first character after a slash. With
  // ".png", "a.b/c" becomes "a.b/c.png" and "a/.x" becomes "a/.x.png", while "a/b.bmp" becomes
  // "a/b.png".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExt ? name.substr(0, dot) : name) + ext;
}

}  // namespace zv
