// The preview frames: a small panel that shows part of a picture at a chosen zoom and is
// panned with the mouse. The base draws, pans and zooms; the filter's frame (in the filter
// dialogs) shows the filter on its crop, the layer frame shows the current layer or the
// visible picture at document positions, chosen in its list.
#pragma once
#include <QComboBox>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

#include "filters/PreviewZoom.h"
#include "pixels/exUtils.h"
#include "ui/Trackbar.h"

namespace zv {

class TMTC;
class TPaper;
class TFlowImage;

class TPreviewFrameWidget : public QWidget {
 public:
  // top: where the paint box starts (the layer frame keeps a row above it for its list).
  TPreviewFrameWidget(QWidget* parent, int top, int width, int height);
  // The zoom range in percent: from minPercent to 1600 with 100 in the bar's middle.
  void SetZoomRange(double minPercent);
  TGraphicTrackbar* ZoomBar() const { return m_zoom; }
  bool IsDrag() const { return m_drag; }
  // Panning or zooming: the frame shows its quick picture.
  bool Moving() const { return m_drag || m_zoom->Down(); }
  // The document window's smooth zoom: off, the picture is always stretched pixel by pixel.
  void SetSmoothZoom(bool on) {
    m_smooth = on;
    update();
  }
  // Asked to draw again (the owner renders, then the frame repaints).
  std::function<void()> OnNeedRedraw;
  // The paint box in the frame's coordinates.
  QRect PaintBox() const { return m_box; }
  // The source position under a point of the frame; false outside the shown picture.
  bool SourceAt(QPoint at, QPoint& src);

 protected:
  virtual SPreviewGeometry& geometry() = 0;
  virtual const TMTC* crop() const = 0;
  // When the picture is stretched pixel by pixel instead of averaged.
  virtual bool fastStretch() const { return Moving(); }
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void needRedraw() {
    if (OnNeedRedraw) OnNeedRedraw();
  }

 private:
  QRect m_box;
  TGraphicTrackbar* m_zoom;
  double m_min = 100;
  QPoint m_last;
  bool m_drag = false, m_pressed = false, m_smooth = true;
  QRect shownRect();
};

// The layer frame's picture: the crop of the current layer (at document positions, the
// layer's offset applied) or of the visible picture, over the document's size.
class TPreviewLayerModel {
 public:
  TPreviewLayerModel(int32_t boxW, int32_t boxH);
  // False when the paper, the flow image or the layer is missing. A text layer's rendered
  // text is first laid into the flow image at its box; the crop is then centred on the
  // layer's filter rectangle under the active selection, and the result is whether that
  // rectangle is non-empty.
  bool Attach(const TPaper* paper, TFlowImage* flow, int32_t idx);
  bool Attached() const { return m_paper != nullptr; }
  // 0 the current layer, 1 the visible picture.
  int Disp() const { return m_disp; }
  void SetDisp(int d) { m_disp = d == 1 ? 1 : 0; }
  SPreviewGeometry& geometry() { return m_geo; }
  // Takes the crop from its source; false before Attach or when memory runs out.
  bool Render();
  const TMTC* Crop() const { return m_crop.get(); }

 private:
  const TPaper* m_paper = nullptr;
  TFlowImage* m_flow = nullptr;
  int32_t m_idx = -1;
  int m_disp = 0;
  SPreviewGeometry m_geo;
  std::unique_ptr<TMTC> m_crop;
};

class TPreviewLayerWidget : public TPreviewFrameWidget {
 public:
  explicit TPreviewLayerWidget(QWidget* parent, int width = 192, int height = 244);
  ~TPreviewLayerWidget() override;
  bool Attach(const TPaper* paper, TFlowImage* flow, int32_t idx);
  TPreviewLayerModel& Model() { return m_model; }
  QComboBox* ComboBox1 = nullptr;
  int Disp() const { return m_model.Disp(); }
  void SetDisp(int d);

 protected:
  SPreviewGeometry& geometry() override { return m_model.geometry(); }
  const TMTC* crop() const override { return m_model.Crop(); }
  // Only panning shows the quick picture here: the zoom bar is light on the layer.
  bool fastStretch() const override { return IsDrag(); }

 private:
  TPreviewLayerModel m_model;
};

}  // namespace zv
