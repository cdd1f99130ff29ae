/*
 * Measures and paints text with Qt under DT_ layout flags and lets canvas text be drawn by
 * QPainter. drawText copies the visible part of the box out of the canvas, paints on that copy
 * through PaintText and writes the colours back, so the canvas need not be a Qt paint device.
 */
#include "ui/QtDisplay.h"

#include <QFontMetrics>
#include <QImage>
#include <algorithm>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"

namespace zv {

namespace {
// Right wins over centre, and the vertical flags count only for a single line; other text starts
// at the top.
int alignmentOf(uint32_t fmt) {
  int a = (fmt & DT_RIGHT) ? Qt::AlignRight : ((fmt & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  if (fmt & DT_SINGLELINE)
    a |= (fmt & DT_VCENTER) ? Qt::AlignVCenter : ((fmt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop);
  else
    a |= Qt::AlignTop;
  if (fmt & DT_WORDBREAK) a |= Qt::TextWordWrap;
  return a;
}
}  // namespace

QSize MeasureText(const QString& text, const QFont& font, uint32_t fmt) {
  const QFontMetrics fm(font);
  if (fmt & DT_SINGLELINE) return {fm.horizontalAdvance(text), fm.height()};
  // The huge box keeps text of ordinary length from wrapping, so explicit breaks set the height.
  return fm.boundingRect(QRect(0, 0, 100000, 100000), alignmentOf(fmt), text).size();
}

void PaintText(QPainter& p, const QString& text, const QRect& box, const QFont& font, const QColor& color,
               uint32_t fmt) {
  p.setFont(font);
  p.setPen(color);
  QString shown = text;
  if (fmt & (uint32_t(DT_END_ELLIPSIS) | DT_PATH_ELLIPSIS)) {
    const QFontMetrics fm(font);
    shown = fm.elidedText(text, (fmt & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight, box.width());
  }
  p.drawText(box, alignmentOf(fmt), shown);
}

bool TQtTextPainter::drawText(TMTC& canvas, const void* font, const sBox& box, const std::u16string& str,
                              uint32_t frmt) {
  if (!canvas.m_pBuffer) return false;
  sBox b = box;
  // On a wide enough canvas a box at x = -5, 20 wide, shows columns 0 to 14; the text rectangle
  // below still starts at -5, so clipping neither shifts nor shortens the text.
  const int32_t x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
  const int32_t x1 = std::min(b.x + b.w, canvas.m_dwWidth), y1 = std::min(b.y + b.h, canvas.m_dwHeight);
  if (x1 <= x0 || y1 <= y0) return false;
  QImage patch(x1 - x0, y1 - y0, QImage::Format_RGB32);
  // The canvas pixels go in first so that smoothed glyph edges mix with what is already there.
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(canvas.pixel(x0, y)), x1 - x0,
                reinterpret_cast<uint32_t*>(patch.scanLine(y - y0)));
  // Format 0 is one right-aligned line, vertically centred, cut with an ellipsis.
  const uint32_t fmt = frmt ? frmt : (uint32_t(DT_SINGLELINE) | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS);
  {
    // The braces end the painter before the patch is read back.
    QPainter p(&patch);
    const QFont& f = font ? *static_cast<const QFont*>(font) : DefaultUIFont();
    PaintText(p, QString::fromStdU16String(str), QRect(b.x - x0, b.y - y0, b.w, b.h), f, Qt::black, fmt);
  }
  // Only the colour bytes change: the canvas's fourth byte belongs to its owner.
  for (int32_t y = y0; y < y1; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(patch.constScanLine(y - y0));
    auto* dst = reinterpret_cast<uint32_t*>(canvas.pixel(x0, y));
    for (int32_t i = 0; i < x1 - x0; ++i) dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
  }
  return true;
}

}  // namespace zv
