// The lighting dialog: the filter's number rows with a top view of the filter area lit
// by the light, on which the light is dragged; choosing a kind brings that kind's
// defaults, so a directional light never opens with a cone that lights nothing.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

#include "filters/Lighting.h"
#include "filters/ui/FilterDialog.h"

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
  // 0 the ambient colour, 1 the light's colour.
  TLightColourSwatch* Swatch(int i) const { return m_swatch[i]; }

 protected:
  void LoadControls() override;
  void ReadControls() override;

 private:
  void setColour(int i, uint32_t argb);
  TLightPreview* m_preview = nullptr;
  TLightColourSwatch* m_swatch[2] = {nullptr, nullptr};
  int32_t m_kind = 0;
};

}  // namespace zv
