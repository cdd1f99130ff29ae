// The formats of the files the program opens and saves, told by extension.
#pragma once
#include <cstdint>
#include <string_view>

namespace zv {

// The kinds of files the program opens and saves. The ordinals are stored.
enum frmtType : uint8_t {
  frmtUnknown = 0,
  frmtWPB,  // legacy picture
  frmtWPE,  // legacy event packets
  frmtZVI,  // native layered document
  frmtZES,  // event file
  frmtZE3,  // event file, version 3
  frmtZE4,  // event file, version 4
  frmtZE5,  // event file, version 5
  frmtZE6,  // event file, version 6
  frmtBMP,
  frmtJPEG,
  frmtPNG,
  frmtPSD,
  frmtPMT,  // brush presets
  frmtPSH,  // nib-shape presets
  frmtZPL,  // swatches
  frmtZGS,  // gradient sets
  frmtZTS,  // tone sets
};

// The file kind of path by its last extension, compared without regard to letter
// case. The preset kinds are never returned: the preset managers name them directly.
frmtType fileTypeOfExtension(std::string_view path);

// The extension of path from its last dot, dot included; empty when the file name
// has no dot (a dot inside a folder name does not count).
std::string_view fileExtension(std::string_view path);

}  // namespace zv
