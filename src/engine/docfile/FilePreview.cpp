/*
 * Turns a file into a small picture in two separate calls: the extension picks a reader, then the
 * caller fits the result into a square. Reader statuses end there as a null picture, so a caller
 * learns only that there is no preview.
 */
#include "docfile/FilePreview.h"

#include "docfile/DocFile.h"
#include "events/evntFile.h"
#include "files/ChunkUtil.h"
#include "files/FileFormat.h"
#include "files/ImageChunk.h"
#include "files/ImageFiles.h"
#include "files/PsdMerged.h"
#include "pixels/ScaleImage.h"

namespace zv {

TStatus ReadEventThumbnailFile(const std::string& path, std::unique_ptr<TMTC>& image, sSize& paperSize) {
  try {
    TStatus why = ST_OK;
    auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
    if (!f) return why == ST_FILE_NOT_FOUND ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
    uint8_t head[40];
    if (TStatus st = ReadEventFileHead(*f, head)) return st;
    // Set before the thumbnail is sought, so the paper size stays filled in even when that search
    // fails.
    paperSize = {int32_t(getLE32(head + 8)), int32_t(getLE32(head + 12))};
    // The search starts from the file's beginning, not after the head just read.
    if (!f->setPosition(0)) return ST_SEEK_FAILED;
    return FindThumbnailChunk(*f, image);
  } catch (...) {
    return ST_EXCEPTION;
  }
}

std::unique_ptr<TMTC> loadFilePreviewPicture(const std::string& path, sSize& pictureSize) {
  std::unique_ptr<TMTC> img;
  switch (fileTypeOfExtension(path)) {
    case frmtZVI:
      // The size reported is the paper's, not the thumbnail's own.
      if (ReadDocThumbnailFile(path, img, &pictureSize) != ST_OK) return nullptr;
      return img;
    case frmtZES:
    case frmtZE3:
    case frmtZE4:
    case frmtZE5:
    case frmtZE6:
      if (ReadEventThumbnailFile(path, img, pictureSize) != ST_OK) return nullptr;
      return img;
    case frmtPSD:
      return LoadPsdPreviewImage(path, kPsdPreviewDecodeSide, &pictureSize);
    case frmtBMP:
    case frmtJPEG:
    case frmtPNG:
      img = LoadImageFile(path);
      if (img) pictureSize = {img->m_dwWidth, img->m_dwHeight};
      return img;
    default:
      return nullptr;
  }
}

std::unique_ptr<TMTC> fitPreview(const TMTC& picture, int32_t side) {
  auto out = std::make_unique<TMTC>(side, side);
  // An unusable target is caught before anything is drawn into it.
  if (!out->isEnable() || !fitImageInto(*out, picture, true, 0)) return nullptr;
  return out;
}

}  // namespace zv
