// The floor's dialog with its textures: each plane shows the layer's picture or an image
// loaded from a file, previewed and recorded with the filter.
#pragma once
#include <QString>

#include "filters/Floor.h"
#include "dialogs/filters/FilterDialog.h"

namespace zv {

class TFormFloor4 : public TFormFilter {
 public:
  explicit TFormFloor4(QWidget* parent = nullptr);
  ~TFormFloor4() override;
  bool Attach(CFlt4Core* core) override;
  // Texture i (0 the ceiling, 1 the floor) from an image file; false, the texture as it
  // was, when the file cannot be read.
  bool LoadTexture(int i, const QString& path);
  // Texture i back to the layer's picture over the flow image's view rectangle.
  bool ClearTexture(int i);
  // The record as the controls and textures stand.
  SFltFloor Floor();
  QPushButton* BrowseButton(int i) const { return m_browse[i]; }
  QPushButton* ClearButton(int i) const { return m_clear[i]; }
  // The record's texture fields as the textures stand.
  void textureFields(SFltFloorParam& p) const;

  // The rows the painter reads relative to the planes: offsets across and along around
  // 0, and the eye from -100 (at the ceiling) to 100 (on the floor).
  TNumMngr* OffsetX() const;
  TNumMngr* EyeHeight() const;

 protected:
  void LoadControls() override;
  void ReadControls() override;
  void accept() override;

 private:
  SFltFloor m_floor;
  bool m_loaded[2] = {false, false};
  CFlt4Core* m_core = nullptr;
  QPushButton* m_browse[2] = {nullptr, nullptr};
  QPushButton* m_clear[2] = {nullptr, nullptr};
  void setTexture(int i, const TMTC& img, const sRect& r, const std::string& path, int32_t dpi);
  void enableTextureButtons();
};

// The kernel the dialog's core previews with: the 63 parameter bytes of the dialog's
// record over the open dialog's textures.
bool floorDialogKernel(sFlt4Params* p, const void* obj, int32_t len);
// Runs the dialog over a core made with floorDialogKernel: true on OK with the record.
bool ExecFloorDialog(QWidget* parent, CFlt4Core& core, SFltFloor& record);
// The Filter menu's floor: the dialog, then the filter with its textures (useLast: the
// last-used values without the dialog).
bool doFilterFloorDialog(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, TQtFilterWindow& win);

}  // namespace zv
