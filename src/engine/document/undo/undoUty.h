// The undo unit: records, the undo list and base manager, and the document's
// undo manager.
#pragma once

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoData.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoList.h"
#include "document/undo/undoMngrEx.h"
