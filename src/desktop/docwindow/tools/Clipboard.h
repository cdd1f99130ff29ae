// The one place the document window reaches the system clipboard. A picture goes as
// PNG (what other programs read) with our private forms beside it: the 32-bit bitmap
// with alpha, the flat bitmap over white, and, for a copied layer, its record and the
// copied area. Everything read back is checked against the bytes really there.
#pragma once
#include <string>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "files/ClipFormats.h"

namespace zv {

// The private clipboard types.
extern const char* const kMimeDibV5;
extern const char* const kMimeDib;
extern const char* const kMimeLayerAttr;
extern const char* const kMimeClipBox;
extern const char* const kMimeTextLayer;
extern const char* const kMimeOwner;

// Puts a picture (ARGB32, alpha kept) on the clipboard in every form.
void putImageOnClipboard(const QImage& img);
// Puts a copied layer: its picture, its record and a text layer's text (either may be
// empty) and the copied area.
void putLayerOnClipboard(const QImage& img, const std::vector<uint8_t>& layerRecord, const sBox& box,
                         const std::vector<uint8_t>& textRecord = {});
// The clipboard's picture as ARGB32, null when it holds none or only damaged bytes.
// A picture from another program whose every pixel is transparent comes back opaque
// (such programs often leave alpha unset); one this program put stays as it was.
QImage clipboardImage();
// These two are kept until the clipboard changes, so they are cheap to ask often.
// canPasteImage: a picture is offered (whether its bytes can be read shows on pasting).
bool canPasteImage();
bool clipboardHasText();
// True when this program put what the clipboard holds now.
bool clipboardIsOurs();

bool readClipLayerAttr(SClipLayerAttr& out);
bool readClipBoxData(sBox& box);
// False when absent or damaged (the characters read before the damage stay in text).
bool readClipTextLayer(STextLayerChunk& text);
// The text record's 40-byte block after its tag and size, as the paste event carries it.
bool readClipTextBlock(uint8_t (&block)[40]);

void setClipboardText(const QString& text);
QString clipboardText();

// Conversions between the window's images and Qt's (same byte order).
QImage imageToQImage(const TMTC& img);
bool qimageToImage(const QImage& src, TMTC& out);
// What the painter is told when a clipboard picture cannot be taken in.
std::string clipboardRefusedText(const QImage& img);
// What the painter is told when the clipboard gives no picture: none offered, or one
// offered whose bytes cannot be read.
std::string clipboardUnreadableText();

}  // namespace zv
