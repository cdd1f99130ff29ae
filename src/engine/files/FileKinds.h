// The file kinds of the open and save dialogs: for each kind its dialog class, filter
// list, default extension, the extension a save filter gives the name, and the
// extensions that belong to it. The dialogs themselves are the desktop program's
// (src/files/ui); everything they decide by kind is here, without a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// R = open, W = save. The ordinals are the dialog kinds the commands ask for.
enum TOpenFilterType : int32_t {
  ofAllImagesR,
  ofGeneralImagesR,
  ofEventsR,
  ofPenMethodsR,
  ofPenShapesR,
  ofColorPalettesR,
  ofGradientsR,
  ofScreenTonesR,
  ofShortCutR,
  ofAllImagesW,
  ofGeneralImagesW,
  ofEventsW,
  ofPenMethodsW,
  ofPenShapesW,
  ofColorPalettesW,
  ofGradientsW,
  ofScreenTonesW,
  ofShortCutW,
  ofDefaultPaletteR,
  ofLayerImagesW,
  ofCursorR,
};
constexpr int32_t kFileKindCount = 21;

// The dialog a kind runs: with the picture preview (open or save) or the plain one.
enum class EFileDialogClass { none, previewOpen, previewSave, open, save };

bool isValidFileKind(int32_t kind);
bool isSaveFileKind(int32_t kind);
EFileDialogClass fileDialogClassOf(int32_t kind);  // none above 20

// The extension (".png", any case) belongs to the kind.
bool IsFileKindExt(const std::string& ext, int32_t kind);
// The default extension without its dot; empty above 20.
std::string GetFileKindDefaultExt(int32_t kind);

struct SFileFilterItem {
  std::string description;
  std::string pattern;  // patterns joined by ";"
};
std::vector<SFileFilterItem> fileKindFilterItems(int32_t kind);

// The extension (with its dot) that save filter number index (1 = first) gives the file
// name; empty for an index the kind lacks and for open kinds.
std::string fileKindSaveExt(int32_t kind, int32_t index);
// The file name with its extension replaced by ext (removed when ext is empty); the
// folder part is kept.
std::string replaceFileExt(const std::string& name, const std::string& ext);

}  // namespace zv
