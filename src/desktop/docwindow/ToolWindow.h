// What a document window needs of the tool window: its views of the window's layers,
// mask, rulers and brushes, the navigator preview, and while a recording plays the play
// mode, the play button, the progress, the played stroke and colours and the event log.
// The tool window itself lives above the document window; until one is attached the
// quiet default does nothing, so headless runs and tests play exactly as a window does.
#pragma once
#include <QPoint>
#include <cstdint>

#include "brush/Gradient.h"
#include "brush/ToolModes.h"
#include "events/evntCodes.h"
#include "pixels/exUtils.h"

namespace zv {

class CToneMngr;
class TDrawWindow;
class TStroke;
class TPaintParam;

class IToolWindow {
 public:
  virtual ~IToolWindow() = default;
  // Attaches the tool window and its views to a document window (nullptr: none).
  virtual void SetWindow(TDrawWindow* /*window*/) {}
  // The cursor numbers the tool window's cursor tables give a sub-kind and the painting
  // tool in use; -1: no table, the window keeps its own cursors.
  virtual int32_t toolCursor(TToolSubKind /*k*/) const { return -1; }
  virtual int32_t brushCursor() const { return -1; }
  // Play mode on or off: the tool window's own paint controls rest while a recording plays.
  virtual void SetPlayMode(bool /*on*/) {}
  // The play button: paused (shows "play") or running (shows "pause").
  virtual void SetPlayPaused(bool /*paused*/) {}
  // The playback's progress in percent (0..100).
  virtual void SetPlayProgress(float /*percent*/) {}
  // The pen settings of the stroke being played.
  virtual void SetPlayStroke(const TStroke& /*stroke*/) {}
  // The brush of a played stroke of the later engines, with the played pen's gradient
  // and screen-tone switches.
  virtual void SetPlayBrush(const TPaintParam& /*brush*/, bool /*useGradient*/, bool /*useTone*/) {}
  // The played stroke's foreground and background colours (0xAARRGGBB) in the event frame.
  virtual void setPlayColor(uint32_t /*fg*/, uint32_t /*bg*/) {}
  // Adds a played event's code to the event log.
  virtual void AppendEventItem(TStatCode /*code*/) {}
  // The paper's size changed.
  virtual void SetDisplaySize(TDrawWindow* /*sender*/, int32_t /*width*/, int32_t /*height*/) {}
  // Re-renders the navigator preview of the window's paper.
  virtual void PreviewMakeImage(TDrawWindow* /*window*/) {}
  virtual void UpdateLayerView() {}
  virtual void UpdateMaskView() {}
  virtual void UpdateRulerView(bool /*select*/) {}
  virtual void UpdatePenMtdView() {}
  virtual void UpdatePenNibView() {}

  // What the window tells it outside playback.
  virtual TDrawWindow* attachedWindow() const { return nullptr; }
  // A move of the selected area is pending (the Execute button).
  virtual void setDragObjectMode(bool /*pending*/) {}
  // A mouse press on the window began or ended.
  virtual void HookMouse() {}
  virtual void UnhookMouse() {}
  // The pen end that touched the stylus driver (true: the eraser end).
  virtual void switchStylusEnd(bool /*inverted*/) {}
  // The viewport size and the paper point under its centre.
  virtual void SetClientSize(int32_t /*w*/, int32_t /*h*/) {}
  virtual void SetDisplayCenter(TPointF /*paperPos*/) {}
  // The window is going away: its ruler options and magnifier image go.
  virtual void windowClosing(TDrawWindow* /*w*/) {}
  // The window's view changed (zoom, rotation, mirror, position): the navigator follows.
  virtual void viewReport(TDrawWindow* /*w*/) {}
  // The pointer moved over the window's ready paper: at viewPos in the window, paperPos on
  // the paper's full-size level. The information view and the loupe follow it.
  virtual void PointerMoved(TDrawWindow* /*w*/, QPoint /*viewPos*/, TPointF /*paperPos*/) {}
  // An in-place text edit locks the views that would change the document under it.
  virtual void initTextEdit(bool /*enabled*/) {}

  // ---- temporary tools ----
  // The keys held over the window when it asks (the window tracks Space itself: it is
  // no modifier).
  struct TSysModeKeys {
    bool alt = false, ctrl = false, shift = false, space = false;
  };
  // The temporary tool that the keys held call up for the window's current sub-mode:
  // true with its system mode and sub-mode number. keyOnly: only key combinations
  // count (cursor feedback), not the pointer's place over a selection. Never while the
  // window strokes. The quiet default calls up none.
  virtual bool CheckSysMode(TDrawWindow* /*w*/, const TSysModeKeys& /*keys*/, bool /*keyOnly*/,
                            eSYSMODE& /*sysmode*/, int32_t& /*subMode*/) {
    return false;
  }
  // A temporary tool was hooked at the window (the window has already switched its own
  // handlers), and its end (forceEnd: ended by a release with a position).
  virtual void HookSysMode(eSYSMODE /*sysmode*/, int32_t /*subMode*/) {}
  virtual void UnhookSysMode(bool /*forceEnd*/) {}
  // The view grabber control: when it is shown a double click resets its scale to
  // 100 % and does nothing else; false when it is not shown.
  virtual bool resetGrabberScale() { return false; }
  // ---- tools: the pen-size drag of the grabber ----
  // The brush radius, its allowed range, showing a new one, and keeping it at the
  // release (saved into the brush list when the profile says so).
  virtual float SelectNibRadius() const { return 0; }
  virtual void penRadiusRange(float& max, float& min) const {
    max = 500;
    min = 0.1f;
  }
  virtual void SetPenRadius(float /*radius*/) {}
  virtual void storePenRadius() {}
  virtual void SetDisplayRotation(TDrawWindow* /*w*/, float /*deg*/) {}
  // ---- end of tools ----

  // The gradient manager's current gradient attributes (type, map, repeat), which the
  // gradient drag gives the paper before it fills; false: none to give.
  virtual bool currentGradAttr(SGradAttr& /*attr*/) const { return false; }
  // The chosen gradient's colour stops, or none. The set may replace or free this group
  // at any later change, so a caller copies it at once and keeps no pointer.
  virtual const CColorSlotGroup* currentGradColors() const { return nullptr; }
  // The tone list whose current tone or pattern a stroke with the tone switch on paints
  // through; none without a tool window.
  virtual CToneMngr* toneMngr() const { return nullptr; }

  // ---- colour picking ----
  virtual void StartPickupForegroundColor() {}
  virtual void StartPickupBackgroundColor() {}
  virtual void EndPickupForegroundColor() {}
  virtual void EndPickupBackgroundColor() {}
  // The picked colour (0xAARRGGBB, opaque) becomes the foreground or background colour.
  virtual void setForegroundColor(uint32_t /*argb*/) {}
  virtual void setBackgroundColor(uint32_t /*argb*/) {}

  // ---- its lists as drag sources ----
  enum class eToolList : uint8_t { none, layers, masks, rulers };
  // The document window that a list shows and the list's selected entry (-1 none).
  virtual TDrawWindow* listWindow(eToolList /*list*/) const { return nullptr; }
  virtual int32_t listSelection(eToolList /*list*/) const { return -1; }
};

// The tool window of the program; the quiet default until one is set.
IToolWindow& toolWindow();
// Sets the program's tool window (nullptr: back to the quiet default).
void setToolWindow(IToolWindow* tw);

}  // namespace zv
