// Three small views of the tool window: the material view (a reference picture in a
// borderless document window of its own that can be zoomed, turned, flipped and picked
// from, but is never painted on), the loupe (the neighbourhood of the pointer in the
// attached document, magnified) and the information view (the pointer's position and
// colour, a selection's start and size, and a tool's offset pair).
#pragma once
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixels/channel.h"
#include "toolwindow/panels/Navigator.h"
#include "ui/ItemPicker.h"
#include "ui/ModCtrls.h"

namespace zv {

class TDrawWindow;
class TStroke;

// The next or previous step of the window's zoom table from a percentage; the value
// stays at the ends.
float MaterialZoomStep(float percent, bool zoomIn);

class TMaterialView : public QWidget {
  Q_OBJECT
 public:
  TMaterialView(TStroke& pen, TViewExchange& exchange, QWidget* parent = nullptr);
  ~TMaterialView() override;

  TDrawWindow* MaterialWindow() const { return FMaterialWindow.get(); }
  // The shown picture (one at a time; the view owns it).
  const TMTC* Material() const { return FMaterial.get(); }
  const std::string& MaterialPath() const { return FMaterialPath; }
  // False, with the view as it was, when the file is missing or no picture.
  bool LoadMaterial(const std::string& path, bool rememberPath = true);
  void BtnMaterialOpenClick();
  void BtnMaterialDeleteClick();
  void BtnMaterialZoomInClick();
  void BtnMaterialZoomOutClick();
  void BtnMaterialFlipHorizontalDown();
  void BtnMaterialEyedropperDown(bool down);
  void UpdateMaterialView();
  // A recent file chosen from the menu: a missing file leaves the list.
  void MRUMaterialFileListMRUItemClick(const std::string& path);
  const std::vector<std::string>& RecentMaterials() const { return FRecent; }
  std::string LastMaterialPath;
  // The open dialog (the program's); answers the chosen file or empty.
  std::function<std::string()> OpenDialog;

  TzVGlyphButton *FBtnMaterialZoomIn = nullptr, *FBtnMaterialZoomOut = nullptr, *FBtnMaterialEyedropper = nullptr;
  TzVGlyphButton *FBtnMaterialOpen = nullptr, *FBtnMaterialDelete = nullptr, *FBtnMaterialFlipHorizontal = nullptr;
  TNumEdit *EdtMaterialScale = nullptr, *EdtMaterialRotate = nullptr;

 private:
  bool showPicture(std::unique_ptr<TMTC> img, const std::string& name, int dpi);
  void remember(const std::string& path);
  TViewExchange& FExchange;
  std::unique_ptr<TDrawWindow> FMaterialWindow;
  std::unique_ptr<TMTC> FMaterial;
  std::string FMaterialPath;
  std::vector<std::string> FRecent;
};

enum TInfomationUpdateOption : uint8_t { iuoNone, iuoStandard, iuoSelectStart, iuoSelectEnd, iuoOffsetUV, iuoOffsetAD };

class TInformationView : public QWidget {
  Q_OBJECT
 public:
  explicit TInformationView(QWidget* parent = nullptr);
  void UpdateInfomationView(TDrawWindow* w, TInfomationUpdateOption option, float x, float y);
  void SetInfomationColor(uint32_t argb);
  bool ColorValid() const { return FInfColValid; }
  // The window's pointer in document coordinates (the window's own by default).
  std::function<TPointF(TDrawWindow*)> PaperCursorPos;

  QLabel *LblInfX, *LblInfY, *LblInfCol1, *LblInfCol2, *LblInfCol3, *LblSelX, *LblSelY, *LblSelW, *LblSelH;
  QLabel *StaticOpt1, *StaticOpt2, *LblOpt1, *LblOpt2;
  QWidget* PBoxInfCol = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool FInfColValid = false;
  uint32_t FInfCol = 0;
};

class TLoupeView {
 public:
  explicit TLoupeView(TLoupeControl& loupe) : FLoupe(loupe) {}
  // hold: the window strokes now or Caps Lock is on.
  void UpdateLoupeView(TDrawWindow* w, int x, int y, bool hold);
  bool LoupeStroking = false;
  TPoint LoupeCenter() const { return FLoupeCenter; }

 private:
  TLoupeControl& FLoupe;
  TPoint FLoupeCenter{0, 0};
};

}  // namespace zv
