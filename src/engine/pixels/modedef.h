// Enumerations shared by the whole program, with the little code two of them carry:
// the file kinds told by extension, and the anchor grid of canvas and layer resizing.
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

// Anchor positions of a 3 x 3 grid, column-major: index = column * 3 + row.
enum pgType : uint8_t { pgtTL, pgtL, pgtBL, pgtT, pgtC, pgtB, pgtTR, pgtR, pgtBR, pgtMaxNum };

// Converts between row-major (row * 3 + column, a button grid) and column-major
// (pgType) indices; its own inverse. pos outside 0..8 gives pos back unchanged.
int transposeGrid3(int pos);

// Interaction modes of the document window; inside each a sub-mode number.
enum eSYSMODE : uint8_t {
  SYSMODE_PAINT,
  SYSMODE_ZOOM,
  SYSMODE_SPUIT,
  SYSMODE_GRABBER,
  SYSMODE_SINGLE,
  SYSMODE_DRAG,
  SYSMODE_DRAW,
  SYSMODE_FILL,
  SYSMODE_SELECT,
  SYSMODE_TEXT,
  SYSMODE_RULER,
  SYSMODE_MAX_NUM
};

// Sub-modes of SYSMODE_DRAW.
enum eDRAWMODE : uint8_t {
  DRAWMODE_BOX,
  DRAWMODE_POLYGON,
  DRAWMODE_ELLIPSE,
  DRAWMODE_LINE,
  DRAWMODE_POLYLINE,
  DRAWMODE_CURVE,
  DRAWMODE_MAX_NUM
};

// Sub-modes of SYSMODE_DRAG.
enum eDRAGMODE : uint8_t {
  DRAGMODE_MOVE_LAYER,
  DRAGMODE_MOVE_LAYER_SELECTAREA,
  DRAGMODE_MOVE_SELECT,
  DRAGMODE_MOVE_LAYERSELECT,
  DRAGMODE_GRADATION,
  DRAGMODE_CROP,
  DRAGMODE_TRANSFORM_SELECT,
  DRAGMODE_TRANSFORM_LAYER,
  DRAGMODE_TRANSFORM_SELECT_WITH_LAYER,
  DRAGMODE_MOVE_LAYERMASK,
  DRAGMODE_MAX_NUM
};

}  // namespace zv
