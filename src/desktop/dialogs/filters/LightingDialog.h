// The lighting dialog: the filter's number rows with a top view of the filter area lit
// by the light, on which the light is dragged; choosing a kind brings that kind's
// defaults, so a directional light never opens with a cone that lights nothing.
#pragma once
#include <QComboBox>
#include <QImage>
#include <QWidget>
#include <functional>

#include "filters/Lighting.h"
#include "dialogs/filters/FilterDialog.h"

namespace zv {

class TMTC;

class TLightPreview : public QWidget {
 public:
  static constexpr int kPicture = 160;
  explicit TLightPreview(QWidget* parent);
  // The filter area scaled to fit 160 x 160 with its aspect; false for an empty area.
  bool Attach(const TMTC& flow, const sRect& area);
  void SetParams(const SLightingRecord& r);
  const QImage& Picture() const { return m_image; }
  QRect TargetRect() const;
  // The light's position moved to a control point; OnChange gets posx and posy.
  void DragTo(QPoint p);
  std::function<void(float, float)> OnChange;
  // What a press at p drags: the light, or for a directional kind the angle handle (4 to
  // 28 pixels from the light) or a spread handle (28 to 36).
  enum Part { lppNull, lppPos, lppAngle, lppDiffuse };
  Part HitTest(QPoint p) const;
  // The light's centre in control pixels.
  QPointF LightPos() const;
  // Heading and pitch (angle handle) or spread (spread handle) from a control point;
  // OnAngleChange gets theta, phi (radians) and the spread in degrees.
  void DragAngleTo(QPoint p);
  void DragDiffuseTo(QPoint p);
  std::function<void(float, float, int32_t)> OnAngleChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { m_drag = false; }

 private:
  void render();
  std::unique_ptr<TMTC> m_src;
  SLightingRecord m_rec;
  QImage m_image;
  bool m_drag = false;
  Part m_part = lppNull;
};

// The side view: the light's height above the floor line, its tilt and its cone, drawn
// with the light shining in the drawing's plane. Drag the centre for the height, the
// inner handle for the pitch and the outer ones for the spread.
class TLightControl : public QWidget {
 public:
  static constexpr int kInnerTop = 38;
  explicit TLightControl(QWidget* parent);
  enum Part { lcpNull, lcpDistance, lcpPitch, lcpDiffuse };
  // height 0..1, intensity and range as fractions of 100 %, pitch and spread in degrees.
  void SetParams(int32_t kind, float distance, float intensity, float range, float pitch, float spread);
  float Distance() const { return FDistance; }
  float Pitch() const { return FPitch; }
  float Diffuse() const { return FDiffuse; }
  QPointF DistancePos() const { return FDistancePos; }
  QPointF PitchPos() const { return FPitchPos; }
  Part HitTest(QPoint p) const;
  // A drag of the given part to a control point, as the pointer does it.
  void DragTo(Part part, QPoint p);
  const QImage& Work() const { return FWork; }
  std::function<void()> OnChange;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { FDragPart = lcpNull; }

 private:
  int innerHeight() const { return std::max(height() - 76, 1); }
  void placeHandles();
  void drawPreview();
  QImage FWork;
  int32_t FKind = 0;
  float FDistance = 0.5f, FIntensity = 1, FRange = 1, FPitch = 0, FDiffuse = 45;
  QPointF FDistancePos, FPitchPos, FDiffusePos0, FDiffusePos1;
  Part FDragPart = lcpNull;
};

// A colour the dialog holds, shown as a swatch; a click opens the colour dialog.
class TLightColourSwatch : public QWidget {
 public:
  explicit TLightColourSwatch(QWidget* parent);
  void SetColour(uint32_t argb);
  uint32_t Colour() const { return m_colour; }
  std::function<void(uint32_t)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  uint32_t m_colour = 0xFF000000u;
};

class TFormLighting4 : public TFormFilter {
 public:
  explicit TFormLighting4(QWidget* parent = nullptr);
  bool Attach(CFlt4Core* core) override;
  TLightPreview* Preview() const { return m_preview; }
  TLightControl* Light() const { return m_light; }
  // 0 the ambient colour, 1 the light's colour.
  TLightColourSwatch* Swatch(int i) const { return m_swatch[i]; }
  // The light's kind by name: point, warm or spot.
  QComboBox* KindBox() const { return m_kindBox; }

 protected:
  void LoadControls() override;
  void ReadControls() override;

 private:
  void setColour(int i, uint32_t argb);
  TLightPreview* m_preview = nullptr;
  TLightControl* m_light = nullptr;
  // Writes part of the light record from a drawing and brings the rows along.
  void lightEdited(const std::function<void(SLightingRecord&)>& edit);
  void showInSideView(const SLightingRecord& r);
  TLightColourSwatch* m_swatch[2] = {nullptr, nullptr};
  QComboBox* m_kindBox = nullptr;
  int32_t m_kind = 0;
  // The heading, pitch and spread rows take part only for a directional light, whose
  // spread never falls below 3 degrees (a closed cone lights nothing).
  void showKind(int32_t kind);
};

}  // namespace zv
