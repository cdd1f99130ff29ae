// The image chunk "ZTNL": one flat image, LH5-compressed behind a 40-byte
// description, optionally run through the format's byte permutation. Documents keep
// their thumbnail in it; pattern images of the preset files use the same chunk.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "files/ChunkUtil.h"
#include "pixels/channel.h"

namespace zv {

enum : TStatus {
  ST_WRONG_IMAGE_KIND = 14,
  ST_THUMBNAIL_SKIPPED = 19,
};

constexpr uint32_t kTagImageChunk = chunkTag("ZTNL");
constexpr uint32_t kImageDescBytes = 40;
constexpr uint32_t kPermutePiece = 16384;

struct SImageDesc {
  uint16_t kind = 1;         // 1 plain, 2 permuted (low byte counts)
  uint16_t pixelFormat = 0;  // 0 32-bit colour; 4 (or 2) 8-bit channel
  uint8_t g = 0, m = 0, s = 0, e = 0;
  int32_t srcW = 0, srcH = 0;
  int32_t imgW = 0, imgH = 0;
  uint32_t stored = 0, raw = 0;
};
void packImageDesc(const SImageDesc& d, uint8_t out[kImageDescBytes]);
SImageDesc unpackImageDesc(const uint8_t in[kImageDescBytes]);

// The permutation over one buffer, piece by piece of kPermutePiece bytes.
void ReverseByteGroups(uint8_t* p, size_t n, int g);
void XorEveryNth(uint8_t* p, size_t n, uint8_t m, int s);
void PermuteBuffer(uint8_t* p, size_t n, uint8_t g, uint8_t m, uint8_t s, bool forward);

// Writes the chunk of raw pixel bytes: 14 for a kind other than 1 or 2, 8 on a
// short write, 1 when memory runs out.
TStatus WriteThumbnailChunk(TStream& s, const SImageDesc& desc, const uint8_t* pixels);
// A 32-bit image as a chunk (kind 2 with parameters (4, 56, 3, 0) when permuted).
TStatus WriteImageChunkKind(TStream& s, sSize sourceSize, const TMTC& image, bool permuted);

// Reads one chunk: its description, the decoded bytes (at least raw bytes) and the
// chunk's whole length.
TStatus ReadImageChunkData(TStream& s, SImageDesc& desc, std::vector<uint8_t>& pixels, uint32_t& chunkLength);
TStatus ReadImageChunk(TStream& s, std::unique_ptr<TMTC>& image);
TStatus ReadChannelChunk(TStream& s, SImageDesc& desc, std::unique_ptr<TChannel>& channel,
                         uint32_t& chunkLength);

// The thumbnail of a paper of size paper: fits into 256 x 256.
sSize thumbnailSize(sSize paper);
// From the stream position behind a document header: the first 32-bit image chunk,
// or 0 and no image when there is none.
TStatus FindThumbnailChunk(TStream& s, std::unique_ptr<TMTC>& image);

}  // namespace zv
