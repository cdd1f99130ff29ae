// The state of the colour-range dialog without its window: the picked colours and
// their senses, the picking mode, the tolerance of the last colour, and the preview
// of the resulting selection on a copy of the source reduced to at most 192 pixels a
// side. The dialog draws and forwards input; a test drives this directly.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/channel.h"
#include "selection/ColorMask.h"

namespace zv {

enum ePicMode : uint8_t { modeNomal, modePlus, modeMinus };

class CColorRangeModel {
 public:
  // What a pick did.
  enum class ePick : uint8_t { none, added, replaced, full };
  // Remembered for the program's run; OK stores the current ones.
  struct SRemembered {
    int32_t tolerance = 50;
    int32_t view = 0;    // 0 grey levels, 1 colours over white, 2 colours over black
    int32_t target = 0;  // 0 the layer, 1 the visible picture
  };
  static SRemembered& remembered();

  // The source (the layer or the visible picture, taken as opaque by the caller)
  // becomes the reduced preview source; false for an empty source.
  bool SetSource(const TMTC& src);
  const TMTC& PreviewSource() const { return m_src; }
  const TChannel& PreviewSelection() const { return m_alpha; }
  // A new list holding the draw colour in add sense with the current tolerance.
  void ResetColors(uint32_t drawColor);
  // A colour picked at a pixel: nothing for alpha 0; in the new mode the list becomes
  // this colour alone; otherwise an entry of the same colour and sense is replaced
  // (removed, then appended), and a full list refuses.
  ePick Pick(sBGRA c);
  ePicMode PicMode() const { return m_mode; }
  void SetPicMode(ePicMode m) { m_mode = m; }
  // Also the last colour's range.
  void SetTolerance(int32_t r);
  const std::vector<SPicCol>& Colors() const { return m_cols; }
  SColorMask Param() const;
  void SetTarget(int32_t t) { m_target = t; }
  int32_t Target() const { return m_target; }
  uint32_t LastColor() const { return m_last; }
  // Renders what is due: everything after a replacement or a tolerance change, else
  // only the last colour over the current values (the new mode starting clear).
  void UpdatePreview();
  void RequestFullUpdate() { m_update = m_updateAll = true; }
  // The shown selection: grey levels, or the source's colours by weight over white or black.
  void RenderPreviewImage(int32_t view, TMTC& out) const;

 private:
  TMTC m_src;
  TChannel m_alpha;
  std::vector<SPicCol> m_cols;
  ePicMode m_mode = modeNomal;
  int32_t m_tolerance = 50;
  int32_t m_target = 0;
  uint32_t m_last = 0;
  bool m_update = false, m_updateAll = false;
  void append(uint32_t col, bool add);
};

}  // namespace zv
