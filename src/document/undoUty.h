// The undo unit: records, the undo list and base manager, and the document's
// undo manager.
#pragma once

#include "document/undoCmdTable.h"
#include "document/undoData.h"
#include "document/undoHost.h"
#include "document/undoList.h"
#include "document/undoMngrEx.h"
