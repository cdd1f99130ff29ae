// The picture an open dialog shows beside the file list: a document's or recording's
// thumbnail, a PSD's embedded thumbnail (else its merged image sampled down while it is
// decoded), or the picture of a BMP, JPEG or PNG file, fitted into a small square.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "pixels/TrueCnvs.h"
#include "pixels/exUtils.h"
#include "platform/Status.h"

namespace zv {

// The side of the preview square and the largest side a PSD's merged image is decoded
// at for it (a preview never holds a large picture whole).
constexpr int32_t kFilePreviewSide = 126;
constexpr int32_t kPsdPreviewDecodeSide = 512;

// An event file's paper size and thumbnail: 4 missing, 6 cannot be opened, 3 on an
// exception, else the reader's status.
TStatus ReadEventThumbnailFile(const std::string& path, std::unique_ptr<TMTC>& image, sSize& paperSize);

// The file's own picture by its extension and the picture size to show; nothing for a
// kind without a preview or a file that cannot be read.
std::unique_ptr<TMTC> loadFilePreviewPicture(const std::string& path, sSize& pictureSize);

// The picture fitted into a side x side square: centred at its own size when it fits,
// else scaled down proportionally, on colour 0.
std::unique_ptr<TMTC> fitPreview(const TMTC& picture, int32_t side = kFilePreviewSide);

}  // namespace zv
