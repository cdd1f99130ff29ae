// Layers out to flat image files and to the clipboard's layer record: the picture of
// one layer, its record's bytes, and the save-all walk with its file names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/channel.h"

namespace zv {

class CLayerData;
class TPaper;

// The save-all-layers choice.
struct SSaveAllLayerValue {
  std::string FolderPath;
  std::string fileName;
  bool onlyVisibleLayer = false;
};

// A title made safe for one file-name component: path separators and control
// characters become '_' (a layer named "../x" stays inside the chosen folder).
std::string safeFileTitle(const std::string& title);

// One layer's own pixels at (0, 0) over transparent white; a text layer's box grows
// to cover its text. Nothing when the memory cannot be had.
std::unique_ptr<TMTC> makeLayerImage(CLayerData& layer);

// The layer's record as the clipboard carries it (its clipboard flag set); empty on failure.
std::vector<uint8_t> clipLayerRecordBytes(CLayerData& layer);

// A text layer's text as the clipboard carries it, at the layer's own position and
// box; empty for other layers and for a text without characters.
std::vector<uint8_t> clipTextLayerBytes(CLayerData& layer);

// Writes one layer to path as the kind its extension names (.bmp or .png, 32 bits
// with alpha, at dpi); false with the reason in errMsg.
bool saveLayer(const std::string& path, CLayerData& layer, int32_t dpi, std::string& errMsg);

// The layers the save-all walk writes, bottom first, with the file each goes to:
// set entries are never written, a hidden set (with only visible layers) is passed
// over whole, and the counter in the names runs without gaps.
struct SLayerFile {
  int32_t index;
  std::string path;
};
std::vector<SLayerFile> allLayerFiles(const TPaper& paper, const SSaveAllLayerValue& v);
// Writes them in turn; the first failure ends the walk with its reason.
bool saveAllLayers(TPaper& paper, const SSaveAllLayerValue& v, std::string& errMsg);

}  // namespace zv
