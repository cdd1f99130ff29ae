/*
 * Turns pictures into a set of clipboard forms and picks the first readable one on the way back.
 * Writing goes through one builder, which encodes the picture and stamps it with the process id; a
 * copied layer adds its records to the same object before it is handed to Qt in one call. Reading
 * tries the forms in a fixed order, and the stamp decides whether a wholly transparent picture is
 * made opaque. The menus' questions are answered from a cache that the clipboard's change signal
 * marks stale, while the record readers ask the clipboard on each call.
 */
#include "docwindow/tools/Clipboard.h"
#include "ui/ShownText.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

namespace zv {

const char* const kMimeDibV5 = "application/x-zvDIBV5";
const char* const kMimeDib = "application/x-zvDIB";
const char* const kMimeLayerAttr = "application/x-zvLayerAttr";
const char* const kMimeClipBox = "application/x-zvClipBox";
const char* const kMimeTextLayer = "application/x-zvTextLayerData";
const char* const kMimeOwner = "application/x-zvOwner";

namespace {

QString mime(const char* name) { return QString::fromLatin1(name); }
QByteArray bytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }
// The process id as decimal text. It differs between two running copies of the program, so each
// copy takes the other's picture for a foreign one.
QByteArray ownerTag() { return QByteArray::number(QCoreApplication::applicationPid()); }

// Every form of the picture, ready for the caller to add its own.
QMimeData* pictureData(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_ARGB32);
  // Has no parent and is not deleted here: QClipboard::setMimeData takes ownership, so each caller
  // must pass the object on.
  auto* m = new QMimeData;
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  m->setData(QStringLiteral("image/png"), png);
  TMTC t;
  // When the picture does not fit into a TMTC, both bitmap forms are left out and the PNG and the
  // owner tag still go.
  if (qimageToImage(img, t)) {
    const sBox all{0, 0, t.width(), t.height()};
    m->setData(mime(kMimeDibV5), bytes(MakeClipDibV5(t, all)));
    m->setData(mime(kMimeDib), bytes(MakeClipDib(t, all, 24)));
  }
  m->setData(mime(kMimeOwner), ownerTag());
  return m;
}

// Gives a null image when the bytes cannot be decoded, which lets readPicture go on to its next
// form.
QImage fromDibBytes(const QByteArray& b) {
  auto t = ClipDibToImage(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
  return t ? imageToQImage(*t) : QImage();
}

QImage readPicture(const QMimeData& m) {
  if (m.hasFormat(QStringLiteral("image/png"))) {
    QImage img;
    // A picture from outside is checked by the decoder; a damaged one gives nothing here.
    if (img.loadFromData(m.data(QStringLiteral("image/png")), "PNG")) return img.convertToFormat(QImage::Format_ARGB32);
  }
  // The order matters: the V5 form keeps alpha, while the plain one is flattened over white, so it
  // may only serve when the V5 form is absent or unreadable.
  for (const char* f : {kMimeDibV5, kMimeDib})
    if (m.hasFormat(mime(f)))
      if (QImage img = fromDibBytes(m.data(mime(f))); !img.isNull()) return img;
  // The last resort for programs that offer neither PNG nor our forms: whatever Qt itself can
  // present as an image.
  if (m.hasImage()) return qvariant_cast<QImage>(m.imageData()).convertToFormat(QImage::Format_ARGB32);
  return {};
}

bool allTransparent(const QImage& img) {
  for (int y = 0; y < img.height(); ++y) {
    // Needs Format_ARGB32, which readPicture's conversions provide: on a little-endian machine a
    // pixel lies in memory as B, G, R, A, so alpha is byte 3 of each four.
    const uchar* r = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x)
      if (r[x * 4 + 3]) return false;
  }
  return true;
}

}  // namespace

QImage imageToQImage(const TMTC& t) {
  if (!t.isEnable()) return {};
  QImage img(t.width(), t.height(), QImage::Format_ARGB32);
  if (img.isNull()) return {};
  // Copied row by row, so that neither side has to lay its rows out like the other; only the four
  // bytes per pixel must agree.
  for (int32_t y = 0; y < t.height(); ++y) std::memcpy(img.scanLine(y), t.pixel(0, y), size_t(t.width()) * 4);
  return img;
}

std::string clipboardRefusedText(const QImage& img) {
  return QObject::tr("The picture on the clipboard (%1 x %2 pixels) cannot be pasted: it is too large, or there is "
                     "not enough memory for it.")
      .arg(img.width())
      .arg(img.height())
      .toStdString();
}

bool qimageToImage(const QImage& src, TMTC& out) {
  if (src.isNull()) return false;
  // Any source format is accepted, because the row copy below needs exactly four bytes per pixel
  // in ARGB32 order.
  const QImage img = src.convertToFormat(QImage::Format_ARGB32);
  if (!out.Resize(img.width(), img.height()) || !out.isEnable()) return false;
  for (int32_t y = 0; y < img.height(); ++y) std::memcpy(out.pixel(0, y), img.constScanLine(y), size_t(img.width()) * 4);
  return true;
}

void putImageOnClipboard(const QImage& img) { QGuiApplication::clipboard()->setMimeData(pictureData(img)); }

void putLayerOnClipboard(const QImage& img, const std::vector<uint8_t>& layerRecord, const sBox& box,
                         const std::vector<uint8_t>& textRecord) {
  QMimeData* m = pictureData(img);
  // An empty record is not offered at all, so that hasFormat is false for the readers and they
  // stop before decoding.
  if (!layerRecord.empty()) m->setData(mime(kMimeLayerAttr), bytes(layerRecord));
  if (!textRecord.empty()) m->setData(mime(kMimeTextLayer), bytes(textRecord));
  m->setData(mime(kMimeClipBox), bytes(MakeClipBox(box)));
  QGuiApplication::clipboard()->setMimeData(m);
}

bool clipboardIsOurs() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  // A missing format yields an empty array, which never equals the process id's digits, so no
  // separate hasFormat test is needed.
  return m && m->data(mime(kMimeOwner)) == ownerTag();
}

QImage clipboardImage() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m) return {};
  QImage img = readPicture(*m);
  // The owner test keeps a really empty layer copied here transparent. One pixel with any alpha at
  // all is enough to leave a foreign picture untouched.
  if (!img.isNull() && !clipboardIsOurs() && allTransparent(img))
    for (int y = 0; y < img.height(); ++y) {
      uchar* r = img.scanLine(y);
      for (int x = 0; x < img.width(); ++x) r[x * 4 + 3] = 255;
    }
  return img;
}

namespace {

// What the menus ask of the clipboard, worked out once for each content it holds:
// asking the display server on every refresh of the menus kept the program busy while
// nothing happened.
struct SClipState {
  // False makes the next question read the clipboard again; the other two fields count only while
  // this is true.
  bool known = false;
  bool hasFormat = false;
  bool hasText = false;
};

SClipState& clipState() {
  static SClipState state;
  static bool watching = false;
  // The signal is connected once, and not before the application object exists, since that object
  // is the connection's context and ends it when destroyed.
  if (!watching && QCoreApplication::instance()) {
    watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, QCoreApplication::instance(),
                     [] { clipState().known = false; });
  }
  SClipState& s = state;
  if (!s.known) {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // Looks only at the offered formats and decodes nothing, so a damaged picture counts as
    // present until clipboardImage tries it.
    s.hasFormat = m && (m->hasImage() || m->hasFormat(QStringLiteral("image/png")) ||
                        m->hasFormat(mime(kMimeDibV5)) || m->hasFormat(mime(kMimeDib)));
    s.hasText = !QGuiApplication::clipboard()->text().isEmpty();
    s.known = true;
  }
  return s;
}

}  // namespace

bool canPasteImage() { return clipState().hasFormat; }

std::string clipboardUnreadableText() {
  if (!canPasteImage()) return trStd("The clipboard holds no picture.");
  return trStd("The picture on the clipboard cannot be read: it is damaged, or of a kind this program does not know.");
}

bool clipboardHasText() { return clipState().hasText; }

bool readClipLayerAttr(SClipLayerAttr& out) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(mime(kMimeLayerAttr))) return false;
  const QByteArray b = m->data(mime(kMimeLayerAttr));
  return ReadClipLayerAttr(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), out);
}

bool readClipBoxData(sBox& box) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(mime(kMimeClipBox))) return false;
  const QByteArray b = m->data(mime(kMimeClipBox));
  return ReadClipBoxData(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), box);
}

bool readClipTextLayer(STextLayerChunk& text) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(mime(kMimeTextLayer))) return false;
  const QByteArray b = m->data(mime(kMimeTextLayer));
  return ReadClipTextLayer(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), text);
}

bool readClipTextBlock(uint8_t (&block)[40]) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(mime(kMimeTextLayer))) return false;
  const QByteArray b = m->data(mime(kMimeTextLayer));
  // 48 is the 4-byte tag, the 4-byte size and the 40-byte block, which therefore starts at byte 8.
  // On a shorter record or another tag the caller's block is left unwritten.
  if (b.size() < 48 || !b.startsWith("ZLTC")) return false;
  std::memcpy(block, b.constData() + 8, 40);
  return true;
}

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

}  // namespace zv
