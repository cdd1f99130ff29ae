// What the main window's menu handlers share: the frame's named tests on the active
// document window, the facts about its active layer the enabling rules read, and the
// whole-view redraw after a document command.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace zv {

class TDrawWindow;
class CLayerData;
class TPaper;

namespace menus {

// The flag sets of canAcceptEditCmd by their names: edit (no stroke, no playback, no
// network mode), the same with a running stroke allowed, the network variants, the
// paused-playback test and the any-time test.
enum class eTest : uint8_t { edit, editStroke, net, netStroke, paused, anyTime };

// The window when it holds a paper, else null.
TDrawWindow* withPaper(TDrawWindow* w);
bool passes(const TDrawWindow* w, eTest t);
// The test, and the paper has an active selection mask that holds an image.
bool passesMask(const TDrawWindow* w, eTest t);

const CLayerData* activeLayer(const TDrawWindow* w);
bool severalSelected(const TDrawWindow* w);
// The selected layers, or the active one when the list is empty.
std::vector<int32_t> selectedOrActive(TPaper& p);
// Every selected layer (the active one when none is listed) is locked, clipped, or has
// its transparency locked. The paper's own tests answer true for an empty list.
bool selectedLocked(const TPaper& p);
bool selectedClipped(const TPaper& p);
bool selectedTransparencyLocked(const TPaper& p);
bool activeIsRaster(const TDrawWindow* w);
bool activeIsText(const TDrawWindow* w);
// The active entry is a layer set (its end entry).
bool activeIsSet(const TDrawWindow* w);
bool activeLocked(const TDrawWindow* w);
// The active layer's transparency may be edited: the layer image is the edit target,
// the layer is an unlocked raster layer and its transparency is not locked.
bool canEditActiveLayerAlpha(const TDrawWindow* w);
// The edit target is the layer's image (not its layer mask).
bool editsLayerImage(const TDrawWindow* w);
// The filter test without the modal part: layer image, network edit test, an unlocked
// raster layer, one layer selected.
bool canFilterOn(const TDrawWindow* w);
// Saving is allowed: normal mode, record not locked, not playing, not loading or saving.
bool canSave(const TDrawWindow* w);
// In-place text editing on the window's paper.
bool editingText(const TDrawWindow* w);

// The merged picture made again and the whole view redrawn with its ants.
void redrawWhole(TDrawWindow& w);
// A recorded command of the paper run from the window: a pending move is committed and
// the merge thread held first; when the paper did it, the document is marked modified
// and redrawn. True when done.
bool runPaperCommand(TDrawWindow& w, const std::function<bool(TPaper&)>& cmd);

}  // namespace menus
}  // namespace zv
