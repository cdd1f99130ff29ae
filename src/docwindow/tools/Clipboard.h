// The one place the document window reaches the system clipboard: pictures go as
// PNG (with the image form beside it), and come back from either.
#pragma once
#include <QImage>

namespace zv {

void putImageOnClipboard(const QImage& img);
QImage clipboardImage();

}  // namespace zv
