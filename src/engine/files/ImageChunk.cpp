/*
 * Writes and reads one compressed image as a tagged chunk: tag and size, a description, the LH5
 * data and padding. Writing compresses first and then permutes for kind 2; reading undoes these
 * steps in the opposite order. The image and channel readers share ReadImageChunkData, which
 * checks the sizes and moves the stream behind the chunk before it decodes. FindThumbnailChunk
 * walks from chunk to chunk until it meets a colour image.
 */
#include "files/ImageChunk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "files/ImageFiles.h"
#include "pixels/lh5.h"

namespace zv {

void packImageDesc(const SImageDesc& d, uint8_t out[kImageDescBytes]) {
  // Bytes 32 to 39 belong to no field: they are written as zero, and unpackImageDesc ignores them.
  std::memset(out, 0, kImageDescBytes);
  putLE16(out, d.kind);
  putLE16(out + 2, d.pixelFormat);
  out[4] = d.g;
  out[5] = d.m;
  out[6] = d.s;
  out[7] = d.e;
  putLE32(out + 8, uint32_t(d.srcW));
  putLE32(out + 12, uint32_t(d.srcH));
  putLE32(out + 16, uint32_t(d.imgW));
  putLE32(out + 20, uint32_t(d.imgH));
  putLE32(out + 24, d.stored);
  putLE32(out + 28, d.raw);
}

SImageDesc unpackImageDesc(const uint8_t in[kImageDescBytes]) {
  SImageDesc d;
  d.kind = getLE16(in);
  d.pixelFormat = getLE16(in + 2);
  d.g = in[4];
  d.m = in[5];
  d.s = in[6];
  d.e = in[7];
  d.srcW = int32_t(getLE32(in + 8));
  d.srcH = int32_t(getLE32(in + 12));
  d.imgW = int32_t(getLE32(in + 16));
  d.imgH = int32_t(getLE32(in + 20));
  d.stored = getLE32(in + 24);
  d.raw = getLE32(in + 28);
  return d;
}

// A tail shorter than g stays as it is: with g 4, the bytes 1 2 3 4 5 become 4 3 2 1 5. Running it
// twice restores the buffer.
void ReverseByteGroups(uint8_t* p, size_t n, int g) {
  if (g < 2) return;
  for (size_t i = 0; i + size_t(g) <= n; i += size_t(g)) std::reverse(p + i, p + i + g);
}

// Changes bytes 0, s + 1, 2(s + 1) and so on: m 56 and s 3 XOR bytes 0, 4, 8 with 199. It is its
// own inverse, and m 0 switches it off.
void XorEveryNth(uint8_t* p, size_t n, uint8_t m, int s) {
  if (m == 0) return;
  const uint8_t x = uint8_t(255 - m);
  for (size_t i = 0; i < n; i += size_t(s) + 1) p[i] ^= x;
}

void PermuteBuffer(uint8_t* p, size_t n, uint8_t g, uint8_t m, uint8_t s, bool forward) {
  // Each piece starts its groups and its XOR steps afresh: the piece length is part
  // of the format.
  for (size_t at = 0; at < n; at += kPermutePiece) {
    const size_t len = std::min<size_t>(kPermutePiece, n - at);
    // The order matters: with groups of 4, the XOR at byte 0 hits what was byte 3 before the
    // reversal. Going back therefore has to undo the XOR first.
    if (forward) {
      ReverseByteGroups(p + at, len, g);
      XorEveryNth(p + at, len, m, s);
    } else {
      XorEveryNth(p + at, len, m, s);
      ReverseByteGroups(p + at, len, g);
    }
  }
}

TStatus WriteThumbnailChunk(TStream& s, const SImageDesc& descIn, const uint8_t* pixels) {
  const uint8_t kind = uint8_t(descIn.kind);
  if (kind != 1 && kind != 2) return ST_WRONG_IMAGE_KIND;
  std::vector<uint8_t> data;
  try {
    data.reserve(kPermutePiece);
    // A result of 0 bytes means that encoding failed, so an image without raw bytes skips the
    // encoder and gets an empty body.
    if (descIn.raw > 0 && lh5EncodeToMemory(pixels, descIn.raw, data) == 0) return ST_WRITE_FAILED;
    if (descIn.raw == 0) data.clear();
    if (kind == 2) {
      PermuteBuffer(data.data(), data.size(), descIn.g, descIn.m, descIn.s, true);
      // The extra bytes come from the start of the last piece the work buffer held.
      const size_t last = data.empty() ? 0 : (data.size() - 1) / kPermutePiece * kPermutePiece;
      std::vector<uint8_t> extra(descIn.e, 0);
      for (size_t i = 0; i < extra.size() && last + i < data.size(); ++i) extra[i] = data[last + i];
      // The extra bytes count as stored data; the reader takes e off again before it undoes the
      // permutation.
      data.insert(data.end(), extra.begin(), extra.end());
    }
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  // Leaves room for the description and up to 3 bytes of padding, so the chunk size below fits
  // into 32 bits.
  if (data.size() > 0xFFFFFF00u) return ST_WRITE_FAILED;
  const int64_t start = s.getPosition();
  if (start < 0) return ST_SEEK_FAILED;
  const uint32_t stored = uint32_t(data.size());
  // The padding aligns the chunk's end in the stream, not its length: from position 0 with 101
  // stored bytes, the end moves from 149 to 152.
  const uint32_t pad = padTo4(start + 8 + kImageDescBytes + stored);
  SImageDesc desc = descIn;
  desc.stored = stored;
  uint8_t head[8 + kImageDescBytes];
  putLE32(head, kTagImageChunk);
  putLE32(head + 4, kImageDescBytes + stored + pad);
  packImageDesc(desc, head + 8);
  if (s.WriteBuffer(head, sizeof head) != ST_OK) return ST_WRITE_FAILED;
  if (stored && s.WriteBuffer(data.data(), stored) != ST_OK) return ST_WRITE_FAILED;
  return WritePadding(s, pad);
}

TStatus WriteImageChunkKind(TStream& s, sSize sourceSize, const TMTC& image, bool permuted) {
  return GuardedChunkWrite(s, [&](TStream& st) {
    SImageDesc d;
    d.kind = permuted ? 2 : 1;
    if (permuted) {
      d.g = 4;
      d.m = 56;
      d.s = 3;
    }
    d.srcW = sourceSize.x;
    d.srcH = sourceSize.y;
    d.imgW = image.m_dwWidth;
    d.imgH = image.m_dwHeight;
    const uint64_t raw = image.getImageDataBytes();
    if (raw > 0xFFFFFFFFu) return TStatus(ST_WRITE_FAILED);
    d.raw = uint32_t(raw);
    const size_t row = size_t(image.m_dwWidth) * 4;
    // Rows that already lie top to bottom one after another are encoded where they are.
    const uint8_t* top = image.m_dwHeight > 0 ? static_cast<const uint8_t*>(image.seek(0, 0)) : nullptr;
    bool inPlace = top != nullptr && raw == row * size_t(image.m_dwHeight);
    for (int32_t y = 1; y < image.m_dwHeight && inPlace; ++y)
      inPlace = static_cast<const uint8_t*>(image.seek(0, y)) == top + row * size_t(y);
    if (inPlace) return WriteThumbnailChunk(st, d, top);
    std::vector<uint8_t> pixels(raw);
    for (int32_t y = 0; y < image.m_dwHeight; ++y)
      std::memcpy(pixels.data() + row * size_t(y), image.seek(0, y), row);
    return WriteThumbnailChunk(st, d, pixels.data());
  });
}

TStatus ReadImageChunkData(TStream& s, SImageDesc& desc, std::vector<uint8_t>& pixels,
                           uint32_t& chunkLength) {
  uint8_t head[8 + kImageDescBytes];
  const int64_t start = s.getPosition();
  if (s.ReadBuffer(head, sizeof head) != ST_OK) return ST_READ_FAILED;
  if (CheckChunkTag(head, kTagImageChunk) != ST_OK) return ST_WRONG_TAG;
  const uint32_t size = getLE32(head + 4);
  SImageDesc d = unpackImageDesc(head + 8);
  const uint8_t kind = uint8_t(d.kind);
  if (kind != 1 && kind != 2) return ST_WRONG_IMAGE_KIND;
  // Sizes from the file are checked against the chunk and the stream before any
  // buffer is made, and the decoded bytes against the image they describe.
  const int64_t total = s.getSize();
  // The first test keeps the subtraction in the second from wrapping around.
  if (size < kImageDescBytes || d.stored > size - kImageDescBytes) return ST_WRONG_SIZE;
  if (start < 0 || total < 0 || start + 8 + int64_t(size) > total) return ST_CHUNK_BEYOND_END;
  if (d.imgW < 0 || d.imgH < 0 || d.imgW > kImageMaxSide || d.imgH > kImageMaxSide) return ST_WRONG_SIZE;
  // raw may be smaller, as with 8-bit channels, but a 256 x 256 image cannot claim more than
  // 262144 bytes.
  if (uint64_t(d.raw) > uint64_t(d.imgW) * uint64_t(d.imgH) * 4) return ST_WRONG_SIZE;
  std::vector<uint8_t> in;
  try {
    in.assign(d.stored, 0);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (d.stored && s.ReadBuffer(in.data(), d.stored) != ST_OK) return ST_READ_FAILED;
  chunkLength = size + 8;
  // Once this seek succeeds, a later failure leaves the stream behind the chunk; the earlier
  // returns do not restore the position.
  if (!s.setPosition(s.getPosition() + (size - kImageDescBytes - d.stored))) return ST_SEEK_FAILED;
  if (kind == 2) {
    // If e claims more than is stored, nothing is permuted back and the bytes go to the decoder as
    // they are.
    const size_t n = d.e <= d.stored ? d.stored - d.e : 0;
    PermuteBuffer(in.data(), n, d.g, d.m, d.s, false);
  }
  // A few stored bytes may claim hundreds of megabytes: a size the stored bytes cannot
  // decode to is refused before the buffer is made. Short of that, a stream that stops
  // decoding early still gives its picture: what decoded stays, the rest stays zero.
  if (d.raw > lh5::maxDecodedBytes(d.stored)) return ST_WRONG_SIZE;
  try {
    pixels.assign(std::max<size_t>(d.raw, kPermutePiece), 0);
  } catch (const std::bad_alloc&) {
    return ST_OUT_OF_MEMORY;
  }
  if (d.raw) lh5DecodeBuffer(in.data(), in.size(), pixels.data(), d.raw);
  desc = d;
  return ST_OK;
}

TStatus ReadImageChunk(TStream& s, std::unique_ptr<TMTC>& image) {
  SImageDesc d;
  std::vector<uint8_t> px;
  uint32_t len = 0;
  if (TStatus st = ReadImageChunkData(s, d, px, len)) return st;
  auto img = std::make_unique<TMTC>(d.imgW, d.imgH);
  if (d.imgW > 0 && d.imgH > 0 && !img->isEnable()) return ST_OUT_OF_MEMORY;
  // Copies no more than both sides hold, and the last row may be partial: at width 10 a row has 40
  // bytes, so 100 raw bytes fill two rows and half of the third.
  const uint64_t n = std::min<uint64_t>(img->getImageDataBytes(), d.raw);
  const size_t row = size_t(d.imgW) * 4;
  for (int32_t y = 0; row && y < d.imgH && uint64_t(y) * row < n; ++y)
    std::memcpy(img->seek(0, y), px.data() + size_t(y) * row, std::min<uint64_t>(row, n - uint64_t(y) * row));
  image = std::move(img);
  return ST_OK;
}

TStatus ReadChannelChunk(TStream& s, SImageDesc& desc, std::unique_ptr<TChannel>& channel,
                         uint32_t& chunkLength) {
  std::vector<uint8_t> px;
  if (TStatus st = ReadImageChunkData(s, desc, px, chunkLength)) return st;
  // Checked after the chunk was read, so on this refusal desc and chunkLength are filled and the
  // stream stands behind the chunk.
  if (desc.pixelFormat != 2 && desc.pixelFormat != 4) return ST_WRONG_KIND;
  auto ch = std::make_unique<TChannel>(desc.imgW, desc.imgH);
  if (desc.imgW > 0 && desc.imgH > 0 && !ch->isEnable()) return ST_OUT_OF_MEMORY;
  const uint64_t n = std::min<uint64_t>(ch->getImageDataBytes(), desc.raw);
  const size_t row = size_t(desc.imgW);
  for (int32_t y = 0; row && y < desc.imgH && uint64_t(y) * row < n; ++y)
    std::memcpy(ch->seek(0, y), px.data() + size_t(y) * row, std::min<uint64_t>(row, n - uint64_t(y) * row));
  channel = std::move(ch);
  return ST_OK;
}

sSize thumbnailSize(sSize p) {
  if (p.x <= 0 || p.y <= 0) return {0, 0};
  // The longer side becomes 256, for smaller papers too; the other is rounded down but is at least
  // 1. So 4000 x 3000 gives 256 x 192, and 10000 x 10 gives 256 x 1.
  if (p.x > p.y) return {256, std::max<int32_t>(1, int32_t(int64_t(p.y) * 256 / p.x))};
  if (p.y > p.x) return {std::max<int32_t>(1, int32_t(int64_t(p.x) * 256 / p.y)), 256};
  return {256, 256};
}

TStatus FindThumbnailChunk(TStream& s, std::unique_ptr<TMTC>& image) {
  image.reset();
  const int64_t total = s.getSize();
  for (;;) {
    const int64_t pos = s.getPosition();
    if (pos < 0 || total < 0 || pos >= total) return ST_OK;
    uint8_t head[8];
    if (s.ReadBuffer(head, 8) != ST_OK) return ST_READ_FAILED;
    const uint32_t size = getLE32(head + 4);
    if (getLE32(head) == kTagImageChunk) {
      uint8_t desc[kImageDescBytes];
      if (s.ReadBuffer(desc, sizeof desc) != ST_OK) return ST_READ_FAILED;
      // ReadImageChunk reads the head itself, hence the seek back. Its status ends the search: if
      // this picture cannot be read, no later chunk is tried.
      if (getLE16(desc + 2) == 0) {
        if (!s.setPosition(pos)) return ST_SEEK_FAILED;
        return ReadImageChunk(s, image);
      }
    }
    if (TStatus st = SkipChunk(s, pos, size)) return st;
  }
}

}  // namespace zv
