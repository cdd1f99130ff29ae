#include "docwindow/tools/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zv {

void putImageOnClipboard(const QImage& img) {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  auto* m = new QMimeData;
  m->setData(QStringLiteral("image/png"), png);
  m->setImageData(img);
  QGuiApplication::clipboard()->setMimeData(m);
}

QImage clipboardImage() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m) return {};
  if (m->hasFormat(QStringLiteral("image/png"))) {
    QImage img;
    // A picture from outside is checked by the decoder; a damaged one gives nothing.
    if (img.loadFromData(m->data(QStringLiteral("image/png")), "PNG")) return img;
  }
  if (m->hasImage()) return qvariant_cast<QImage>(m->imageData());
  return {};
}

}  // namespace zv
