// The Qt side of the display canvas: drawing text into flat images (TTCTextPainter), plus
// the text layout shared with the off-screen surface.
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

// Draws canvas text with QPainter; font is a const QFont* (null: the interface font).
class TQtTextPainter : public TTCTextPainter {
 public:
  bool drawText(TMTC& canvas, const void* font, const sBox& box, const std::u16string& str,
                uint32_t frmt) override;
};

}  // namespace zv
