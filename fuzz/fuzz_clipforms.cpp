// The desktop program's clipboard over arbitrary bytes: the same bytes offered in each
// form another program (or a damaged copy of ours) may put there, read back through the
// paste paths: the picture (PNG, then our bitmaps), the layer record, the copied area
// and the text layer.
#include <QGuiApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <cstddef>
#include <cstdint>

#include "docwindow/tools/Clipboard.h"
#include "pixels/channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_clipforms";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  if (size < 1) return 0;
  // The first byte picks the picture form, so each reader sees the bytes on their own.
  const char* forms[] = {"image/png", zv::kMimeDibV5, zv::kMimeDib};
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  auto* m = new QMimeData;
  m->setData(QString::fromLatin1(forms[data[0] % 3]), bytes);
  for (const char* f : {zv::kMimeLayerAttr, zv::kMimeClipBox, zv::kMimeTextLayer})
    m->setData(QString::fromLatin1(f), bytes);
  QGuiApplication::clipboard()->setMimeData(m);
  const QImage img = zv::clipboardImage();
  if (!img.isNull() && qint64(img.width()) * img.height() <= (1 << 22)) {
    zv::TMTC t;
    zv::qimageToImage(img, t);
  }
  zv::SClipLayerAttr a;
  zv::readClipLayerAttr(a);
  zv::sBox b;
  zv::readClipBoxData(b);
  zv::STextLayerChunk text;
  zv::readClipTextLayer(text);
  uint8_t block[40];
  zv::readClipTextBlock(block);
  return 0;
}
