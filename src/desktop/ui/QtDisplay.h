// The Qt side of the display canvas: showing flat images on a painter (TDisplayTarget)
// and drawing text into them (TTCTextPainter), plus the text layout shared with the
// off-screen surface.
#pragma once
#include <QFont>
#include <QPainter>
#include <QSize>
#include <QString>

#include "pixels/TTC.h"

namespace zv {

// The layout flags of the text routines as Qt alignment and elision.
QSize MeasureText(const QString& text, const QFont& font, uint32_t fmt);
void PaintText(QPainter& p, const QString& text, const QRect& box, const QFont& font, const QColor& color,
               uint32_t fmt);

// Shows images on a painter whose device is size() large: a widget in its paint
// event, or a QImage. Stretching is smooth only when asked.
class TQtDisplayTarget : public TDisplayTarget {
 public:
  TQtDisplayTarget(QPainter& painter, QSize size) : m_painter(painter), m_size(size) {}
  sSize clientSize() const override { return {m_size.width(), m_size.height()}; }
  void present(const TMTC& img, const sBox& srcBox, const sBox& dstBox) override;

 private:
  QPainter& m_painter;
  QSize m_size;
};

// Draws canvas text with QPainter; font is a const QFont* (null: the interface font).
class TQtTextPainter : public TTCTextPainter {
 public:
  bool drawText(TMTC& canvas, const void* font, const sBox& box, const std::u16string& str,
                uint32_t frmt) override;
};

}  // namespace zv
