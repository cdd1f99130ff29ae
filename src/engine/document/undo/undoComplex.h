// What the commands hand to the layer-structure undo records: layers, lists of
// layers and whole layer lists taken out of the document, wrapped so the record
// frees them by its own rules (a layer back in the document is never freed).
#pragma once
#include <cstdint>
#include <vector>

#include "document/undo/undoHeld.h"

namespace zv {

class CLayerData;

// A list of layers a record holds. Whether its layers are freed with it depends
// on the command and on whether the record has been undone; the list itself
// always is. Entries may be null.
using TUndoLayerList = std::vector<CLayerData*>;

CUndoHeld holdUndoLayer(CLayerData* ld);
CUndoHeld holdUndoLayerList(TUndoLayerList* list);
// One visibility byte per layer (udcnComplexVisible).

}  // namespace zv
