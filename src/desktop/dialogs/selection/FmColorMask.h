// The colour-range dialog: colours are picked in a preview of the layer or of the
// visible picture (or in the selection preview), added, subtracted or starting anew,
// each with its tolerance, and the resulting selection is previewed on a reduced copy.
// OK hands the colour list and its head to the command.
#pragma once
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialogs/filters/PreviewFrame.h"
#include "selection/ColorRangeModel.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/PopBase.h"
#include "ui/Trackbar.h"

namespace zv {

class TPaper;

class TFormColorMask : public TDialogBaseForm {
 public:
  explicit TFormColorMask(QWidget* parent = nullptr);
  ~TFormColorMask() override;
  // The sources of the two targets (the visible one opaque) and the draw colour that
  // starts the list; the layer frame shows the document's layer idx (or its visible
  // picture) at its own zoom.
  void SetParams(const TPaper* paper, int32_t idx, const TMTC& layer, const TMTC& visible, uint32_t drawColor);
  void FilterBegin() { m_enabled = true; }
  void GetParameter(SColorMask& param, std::vector<SPicCol>& cols) const;
  CColorRangeModel& Model() { return m_model; }

  int32_t CurRange() const { return m_num ? int32_t(m_num->Value()) : 50; }
  void SetCurRange(int32_t r);
  int32_t CurTarget() const { return PreviewLayer1->Disp(); }
  void SetCurTarget(int32_t t);
  void SetCurPicMode(ePicMode m);
  bool isMoveMode() const { return m_moveMode; }
  void Reset();
  // A click in the layer frame or in the selection preview (dialog coordinates) picks
  // there; false when nothing was picked.
  bool PickFromLayer(QPoint at);
  bool PickFromPreview(QPoint at);
  // Shown instead of the warning box when the list is full (the tests listen).
  std::function<void(const QString&)> onWarning;
  // The layer frame, with its list of the two targets above it and its zoom row below.
  TPreviewLayerWidget* PreviewLayer1;
  // The box of the selection preview on the dialog, beside the frame's picture.
  static constexpr QRect kSelBox{208, 34, 192, 192};

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void accept() override;

 private:
  CColorRangeModel m_model;
  TMTC m_layerSrc, m_visibleSrc;
  TMTC m_preTC;       // the selection preview as shown
  uint32_t m_drawColor = 0xFF000000u;
  bool m_enabled = false, m_moveMode = false, m_updateValue = false;
  std::unique_ptr<TNumMngr> m_num;
  QComboBox* m_view;
  QRadioButton* m_modes[4];
  QLabel* m_modeName;
  TNumEdit* m_edit;
  TGraphicTrackbar* m_track;
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_lastTime = 0;
  void rebuildSource();
  void refreshPreview();
  void keysChanged(Qt::KeyboardModifiers mods);
  void updateCursor(QPoint at);
  bool pick(sBGRA c);
  QRect shownRect(const TMTC& img, QRect box) const;
};

// Runs the dialog; true with the list and its head on OK.
// smoothZoom is the document window's.
bool ExecColorMaskDialog(QWidget* parent, const TPaper* paper, int32_t idx, bool smoothZoom, const TMTC& layer,
                         const TMTC& visible, uint32_t drawColor, SColorMask& param, std::vector<SPicCol>& cols);

}  // namespace zv
