// What the commands hand to the layer-structure undo records: layers, lists of
// layers and whole layer lists taken out of the document, wrapped so the record
// frees them by its own rules (a layer back in the document is never freed).
#pragma once
#include <cstdint>
#include <vector>

#include "document/undo/undoHeld.h"

namespace zv {

class CLayerData;

CUndoHeld holdUndoLayer(CLayerData* ld);
// One visibility byte per layer (udcnComplexVisible).

}  // namespace zv
