// What a filter dialog does between its controls and the filter core, without a window:
// the current and previous parameter blocks, when a change needs a new preview (at once
// for a discrete control, 100 ms after the last move of a continuous one), the preview on
// the document, and the preview frame's picture of the filter on a crop of the layer.
#pragma once
#include <cstdint>
#include <memory>

#include "document/commands/PaperFilter.h"
#include "filters/PreviewZoom.h"

namespace zv {

class TMTC;

class TFilterDialogModel {
 public:
  static constexpr uint32_t kPreviewDelayMs = 100;
  // What a control change asks for.
  enum eSync : uint8_t { syncNone = 0, syncNow = 1, syncDelayed = 2 };

  explicit TFilterDialogModel(const SFilterInfo& f);
  const SFilterInfo& filter() const { return m_filter; }

  // Attaches the core and loads the values the dialog opens with; false when the core
  // is not ready. previewChecked: the preview box's stored state.
  bool Attach(CFlt4Core* core, bool previewChecked);
  bool Attached() const { return m_core != nullptr; }
  // The values the dialog opens with: the filter's neutral values, keeping the last-used
  // ones that its dialog keeps (flags such as linear, posterize's levels, the threshold).
  static SFltRecord openingValues(const SFilterInfo& f);

  SFltRecord& CurParam() { return m_cur; }
  bool NeedsUpdate() const;

  // A control changed the current block at `nowMs`: a discrete change previews at once,
  // a continuous one (re)starts the delay. Returns whether a preview ran.
  bool ValueChange(eSync kind, uint32_t nowMs);
  // The delay's timer tick; returns whether a preview ran.
  bool TimerTick(uint32_t nowMs);
  bool TimerEnabled() const { return m_timer; }
  // The preview box: checking applies the current values, unchecking restores the layer.
  void SetPreviewChecked(bool on);
  bool IsPreviewChecked() const { return m_preview; }
  // The dialog's first showing: a preview when the box is checked.
  bool Show() { return CanUpdateAll(true); }
  // OK: the current block becomes the filter's last-used values.
  void Ok();

  bool CanUpdateAll(bool force);
  // Previews computed on the document.
  int32_t previewCount() const { return m_previews; }

 private:
  const SFilterInfo& m_filter;
  CFlt4Core* m_core = nullptr;
  SFltRecord m_cur, m_pre;
  bool m_preview = false, m_prePreview = false, m_timer = false;
  uint32_t m_lastTime = 0;
  int32_t m_previews = 0;
};

// The preview frame's picture: the filter's result on the crop of the layer it shows.
class TPreviewFilterModel {
 public:
  TPreviewFilterModel(int32_t boxW, int32_t boxH);
  // Attaches the core and centres the crop on its filter rectangle; false when the core is
  // not ready or the filter rectangle is empty.
  bool Attach(CFlt4Core* core);
  SPreviewGeometry& geometry() { return m_geo; }
  // The crop with the filter applied (record `args` bytes long). While panning or zooming
  // (fast) the crop is the unfiltered flow. The layer is left as it was before the call,
  // a preview on the document included. False when the kernel fails (the picture stays).
  bool Render(const void* argp, int32_t args, bool fast);
  const TMTC* Crop() const { return m_crop.get(); }

 private:
  CFlt4Core* m_core = nullptr;
  SPreviewGeometry m_geo;
  std::unique_ptr<TMTC> m_crop;
};

}  // namespace zv
