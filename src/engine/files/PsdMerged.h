// Flat pictures out of a PSD file without building a document: the merged
// (composite) image that PSD files keep after their layers, and the JPEG thumbnail
// among their image resources, for the open dialogs' preview.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "files/PsdFormat.h"
#include "pixels/ImageCodecs.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vclUtil.h"

namespace zv {

// ---- the plane decoder both PSD readers share ----
enum class EPsdRows { ok, shortRead, badCompression, outOfMemory };

// One decoded row of plane p (0-based channel of the merged image) at row y; len is the
// row's byte count (width, or (width + 7) / 8 for 1-bit rows).
using PsdRowSink = std::function<void(int32_t plane, int32_t y, const uint8_t* row, size_t len)>;

// Reads the merged image data from just after its compression word: the planes
// [0, channels) of height rows of rowBytes each, raw (compression 0) or PackBits (1);
// planes below firstPlane are passed over without decoding, planes from firstPlane +
// planeCount on are not read. Every packed length is checked against the file.
EPsdRows psdDecodeMergedPlanes(TStream& s, uint16_t compression, int32_t height, size_t rowBytes,
                               int32_t channels, int32_t firstPlane, int32_t planeCount,
                               const PsdRowSink& sink);

// Bytes of one row of a plane of the merged image: 1-bit rows for bitmap files.
size_t psdPlaneRowBytes(uint32_t colorMode, uint32_t depth, int32_t width);

// ---- the flat readers (PSDI_* codes) ----
// The merged picture as a 32-bit top-down DIB, every pixel first white and opaque.
// Bitmap, grayscale and RGB files are decoded; indexed files give the white picture.
TStatus LoadPSDMergedDIB(const std::string& path, SDib& out);
TStatus LoadPSDMergedStream(TStream& s, SDib& out);
// Decodes the rows into a DIB made for the header; the stream stands after the
// compression word.
TStatus DecodePSDMergedRows(TStream& s, const SPsdHeader& h, uint16_t compression, SDib& dib);

// The JPEG thumbnail of the image resources (1036, or the older 1033) as a 24-bit
// top-down DIB; pictureSize gets the PSD header's width and height.
TStatus LoadPSDThumbnailStream(TStream& s, SDib& out, sSize* pictureSize);

// The picture for an open dialog's preview: the embedded thumbnail, else the merged
// image sampled down while it is decoded so that neither side exceeds maxSide (a preview
// never holds the whole of a large picture). pictureSize gets the file's picture size.
std::unique_ptr<TMTC> LoadPsdPreviewImage(const std::string& path, int32_t maxSide, sSize* pictureSize);

}  // namespace zv
