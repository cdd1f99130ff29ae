#include "files/PngEncode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "files/PngRowFilter.h"

namespace zv {

namespace {

// The size of the compressed pieces, as libpng cuts its data chunks.
constexpr size_t kChunkBytes = 8192;
// A stretch of repeated rows is deflated as runs once it holds this many bytes: each
// switch of the deflate strategy ends a block (a few dozen bytes of code tables), so a
// short stretch is left to the ordinary search.
constexpr size_t kRunStretchBytes = 32768;

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  put32(out, uint32_t(n));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  put32(out, uint32_t(crc32(0, out.data() + at, uInt(n + 4))));
}

// The deflate stream's window as small as the data allows, and its header naming that
// size, as libpng makes them for small pictures (the header is what a reader sizes its
// window by).
int windowBitsFor(uint64_t dataBytes) {
  int bits = 15;
  if (dataBytes <= 16384) {
    uint64_t half = uint64_t(1) << (bits - 1);
    while (dataBytes + 262 <= half) {
      half >>= 1;
      --bits;
    }
  }
  return std::max(bits, 9);  // zlib's smallest
}

void fitStreamHeader(uint8_t* head, uint64_t dataBytes) {
  if (dataBytes > 16384) return;
  unsigned cmf = head[0];
  if ((cmf & 0x0F) != 8 || (cmf & 0xF0) > 0x70) return;
  unsigned info = cmf >> 4;
  uint64_t half = uint64_t(1) << (info + 7);
  if (dataBytes > half) return;
  do {
    half >>= 1;
    --info;
  } while (info > 0 && dataBytes <= half);
  cmf = (cmf & 0x0F) | (info << 4);
  head[0] = uint8_t(cmf);
  unsigned flg = head[1] & 0xE0;
  flg += 0x1F - ((cmf << 8) + flg) % 0x1F;  // the check bits: the pair a multiple of 31
  head[1] = uint8_t(flg);
}

class Deflater {
 public:
  Deflater(std::vector<uint8_t>& out, uint64_t dataBytes) : m_out(out), m_dataBytes(dataBytes) {}
  ~Deflater() {
    if (m_made) deflateEnd(&m_z);
  }

  bool begin(int level, int strategy) {
    m_level = level;
    m_buf.resize(kChunkBytes);
    if (deflateInit2(&m_z, level, Z_DEFLATED, windowBitsFor(m_dataBytes), 8, strategy) != Z_OK) return false;
    m_made = true;
    m_z.next_out = m_buf.data();
    m_z.avail_out = uInt(m_buf.size());
    return true;
  }

  bool strategy(int s) {
    for (int tries = 0; tries < 64; ++tries) {
      const int r = deflateParams(&m_z, m_level, s);
      if (r == Z_OK) return true;
      if (r != Z_BUF_ERROR) return false;
      emitFull();  // the block it closes needed the room
    }
    return false;
  }

  bool write(const uint8_t* data, size_t n, int flush) {
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = uInt(n);
    for (;;) {
      const int r = deflate(&m_z, flush);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
      if (m_z.avail_out == 0) {
        emitFull();
        continue;
      }
      if (flush == Z_FINISH ? r == Z_STREAM_END : m_z.avail_in == 0) break;
    }
    if (flush == Z_FINISH && m_z.avail_out < m_buf.size()) emit(m_buf.size() - m_z.avail_out);
    return true;
  }

 private:
  void emitFull() {
    emit(m_buf.size());
    m_z.next_out = m_buf.data();
    m_z.avail_out = uInt(m_buf.size());
  }
  void emit(size_t n) {
    if (!m_emitted && n >= 2) fitStreamHeader(m_buf.data(), m_dataBytes);
    m_emitted = true;
    putChunk(m_out, "IDAT", m_buf.data(), n);
  }

  std::vector<uint8_t>& m_out;
  const uint64_t m_dataBytes;
  std::vector<uint8_t> m_buf;
  z_stream m_z{};
  int m_level = 6;
  bool m_made = false, m_emitted = false;
};

TStatus encode(const std::vector<const uint8_t*>& rows, int32_t width, int pixelBytes, bool withAlpha, int level,
               int32_t xPpm, int32_t yPpm, std::vector<uint8_t>& out) {
  const int channels = withAlpha ? 4 : 3;
  const size_t rowBytes = size_t(width) * size_t(channels);
  const size_t height = rows.size();
  const uint64_t dataBytes = uint64_t(rowBytes + 1) * height;
  out.clear();
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out.insert(out.end(), kSignature, kSignature + 8);
  uint8_t ihdr[13] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                      uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                      8, uint8_t(withAlpha ? 6 : 2), 0, 0, 0};
  putChunk(out, "IHDR", ihdr, sizeof ihdr);
  if (xPpm > 0 && yPpm > 0) {
    std::vector<uint8_t> phys;
    put32(phys, uint32_t(xPpm));
    put32(phys, uint32_t(yPpm));
    phys.push_back(1);  // metres
    putChunk(out, "pHYs", phys.data(), phys.size());
  }

  // Which rows repeat the one above, and which of them lie in stretches long enough to
  // be deflated as runs.
  const size_t srcBytes = size_t(width) * size_t(pixelBytes);
  std::vector<uint8_t> repeats(height, 0), asRuns(height, 0);
  for (size_t y = 1; y < height; ++y) repeats[y] = std::memcmp(rows[y], rows[y - 1], srcBytes) == 0;
  const bool runsPay = level > 0;
  for (size_t y = 1; y < height && runsPay;) {
    if (!repeats[y]) {
      ++y;
      continue;
    }
    size_t end = y;
    while (end < height && repeats[end]) ++end;
    if ((end - y) * (rowBytes + 1) >= kRunStretchBytes) std::fill(asRuns.begin() + y, asRuns.begin() + end, 1);
    y = end;
  }

  // Libpng's strategy for filtered rows: short matches are left as literals.
  Deflater z(out, dataBytes);
  if (!z.begin(std::clamp(level, 0, 9), Z_FILTERED)) return IMG_OUT_OF_MEMORY;
  std::vector<uint8_t> line(rowBytes + 1), prevLine(rowBytes + 1), filtered(rowBytes + 1);
  bool inRuns = false;
  for (size_t y = 0; y < height; ++y) {
    if (bool(asRuns[y]) != inRuns) {
      inRuns = asRuns[y];
      if (!z.strategy(inRuns ? Z_RLE : Z_FILTERED)) return IMG_WRITE_FAILED;
    }
    const EPngRowFilter f = choosePngRowFilter(rows[y], y ? rows[y - 1] : nullptr, width, pixelBytes, channels);
    filtered[0] = uint8_t(f);
    if (repeats[y]) {
      // The same bytes as the row above: zeros under up, and a row of zeros under none.
      // The row above stays the one the next row is filtered against.
      std::memset(filtered.data() + 1, 0, rowBytes);
    } else {
      pngRowFromBgr(rows[y], width, pixelBytes, channels, line.data());
      pngFilterRow(f, line.data(), y ? prevLine.data() : nullptr, rowBytes, channels, filtered.data() + 1);
      line.swap(prevLine);
    }
    if (!z.write(filtered.data(), rowBytes + 1, y + 1 == height ? Z_FINISH : Z_NO_FLUSH)) return IMG_WRITE_FAILED;
  }
  putChunk(out, "IEND", nullptr, 0);
  return IMG_OK;
}

}  // namespace

TStatus encodePngStream(const std::vector<const uint8_t*>& rows, int32_t width, int pixelBytes, bool withAlpha,
                        int level, int32_t xPpm, int32_t yPpm, std::vector<uint8_t>& out) {
  if (width <= 0 || rows.empty() || (pixelBytes != 3 && pixelBytes != 4) || (withAlpha && pixelBytes != 4))
    return IMG_UNSUPPORTED;
  try {
    return encode(rows, width, pixelBytes, withAlpha, level, xPpm, yPpm, out);
  } catch (const std::bad_alloc&) {
    out.clear();
    return IMG_OUT_OF_MEMORY;
  }
}

}  // namespace zv
