/*
 * Turns full-colour frames into indexed ones and streams them through giflib into a file that
 * takes its name only at the end. The calls go open, addFrame for each frame, then finish; open
 * starts the encoder, whose output returns through Impl::put to the file writer. addFrame has
 * quantizeFrame reduce the picture, then writes its timing, its own colour table and its rows.
 * Write errors gather in Impl::failed, which addFrame and finish check.
 */
#include "files/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zv {

namespace {

// Median cut over a histogram of 15-bit colours: the box with the most pixels along
// its longest side is split at its median until 256 boxes exist; each box's colour is
// the pixel-weighted mean of what it holds.
struct Box {
  // Both bounds are inclusive 5-bit channel values, in the order red, green, blue.
  int lo[3], hi[3];
  uint64_t count;
};

// Each channel must already be reduced to 0..31: (31, 0, 1) gives 31744 + 1 = 31745.
inline int bin(int r, int g, int b) {
  return (r << 10) | (g << 5) | b;
}

// sums: per 15-bit bin, the sums of the true 8-bit red, green and blue of its pixels,
// so that each box's colour is the mean of the colours it really holds.
std::vector<uint32_t> medianCut(const std::vector<uint32_t>& hist, const std::vector<uint64_t>& sums) {
  std::vector<Box> boxes;
  // The bounds start inside out, so the first colour found sets both ends.
  Box all{{31, 31, 31}, {0, 0, 0}, 0};
  for (int i = 0; i < 32768; ++i) {
    if (!hist[size_t(i)]) continue;
    const int c[3] = {i >> 10, (i >> 5) & 31, i & 31};
    for (int k = 0; k < 3; ++k) {
      all.lo[k] = std::min(all.lo[k], c[k]);
      all.hi[k] = std::max(all.hi[k], c[k]);
    }
    all.count += hist[size_t(i)];
  }
  if (!all.count) return {0};
  boxes.push_back(all);
  auto forEach = [&](const Box& b, auto&& fn) {
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
      for (int g = b.lo[1]; g <= b.hi[1]; ++g)
        for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) fn(r, g, bl, size_t(bin(r, g, bl)));
  };
  while (boxes.size() < 256) {
    int best = -1, axis = 0;
    uint64_t bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      for (int k = 0; k < 3; ++k) {
        const int len = b.hi[k] - b.lo[k];
        if (len <= 0) continue;
        const uint64_t score = b.count * uint64_t(len);
        if (score > bestScore) {
          bestScore = score;
          best = int(i);
          axis = k;
        }
      }
    }
    // No box is left to split: each one is a single bin or holds no pixels, and both score 0. The
    // palette then has fewer than 256 entries.
    if (best < 0) break;
    Box b = boxes[size_t(best)];
    // The median along the axis.
    std::array<uint64_t, 32> along{};
    forEach(b, [&](int r, int g, int bl, size_t i) {
      const int c[3] = {r, g, bl};
      along[size_t(c[axis])] += hist[i];
    });
    uint64_t acc = 0;
    int cut = b.lo[axis];
    // Stopping before hi leaves at least one value for the upper half. With counts 10, 50, 30, 10
    // on values 0 to 3, the sum reaches 60 of 100 at value 1, so the halves are 0..1 with 60
    // pixels and 2..3 with 40.
    for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
      acc += along[size_t(v)];
      cut = v;
      if (acc * 2 >= b.count) break;
    }
    Box a = b, c = b;
    a.hi[axis] = cut;
    c.lo[axis] = cut + 1;
    a.count = 0;
    for (int v = a.lo[axis]; v <= a.hi[axis]; ++v) a.count += along[size_t(v)];
    c.count = b.count - a.count;
    boxes[size_t(best)] = a;
    boxes.push_back(c);
  }
  std::vector<uint32_t> pal;
  for (const Box& b : boxes) {
    uint64_t s[3] = {0, 0, 0}, n = 0;
    forEach(b, [&](int, int, int, size_t i) {
      for (int k = 0; k < 3; ++k) s[k] += sums[i * 3 + size_t(k)];
      n += hist[i];
    });
    // The bounds are not tightened after a split, so a half can be empty; skipping it also avoids
    // a division by zero.
    if (!n) continue;
    uint32_t rgb = 0;
    // Adding n / 2 rounds to nearest: a sum of 21 over 2 pixels gives 11.
    for (int k = 0; k < 3; ++k) rgb = (rgb << 8) | uint32_t((s[k] + n / 2) / n);
    pal.push_back(rgb);
  }
  return pal;
}

int nearest(const std::vector<uint32_t>& pal, int r, int g, int b) {
  int best = 0;
  int bestD = INT32_MAX;
  for (size_t i = 0; i < pal.size(); ++i) {
    const int dr = int(pal[i] >> 16 & 255) - r, dg = int(pal[i] >> 8 & 255) - g, db = int(pal[i] & 255) - b;
    const int d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie.
    if (d < bestD) {
      bestD = d;
      best = int(i);
    }
  }
  return best;
}

}  // namespace

SIndexedFrame quantizeFrame(const TMTC& f) {
  const int w = f.width(), h = f.height();
  SIndexedFrame out;
  out.index.assign(size_t(w) * size_t(h), 0);
  // A frame of at most 256 colours keeps them exactly, with no dithering.
  {
    std::vector<uint32_t> seen;
    std::vector<uint8_t> idx(out.index.size());
    // No 24-bit colour has this value, so the first pixel is always looked up. After that, a run
    // of equal pixels skips the search.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIdx = 0;
    bool few = true;
    for (int y = 0; y < h && few; ++y)
      for (int x = 0; x < w; ++x) {
        const sBGRA* p = f.pixel(x, y);
        const uint32_t c = uint32_t(p->R) << 16 | uint32_t(p->G) << 8 | p->B;
        if (c != last) {
          auto it = std::find(seen.begin(), seen.end(), c);
          if (it == seen.end()) {
            // A 257th colour ends the exact attempt. The break leaves only this row; few stops the
            // outer loop.
            if (seen.size() == 256) {
              few = false;
              break;
            }
            it = seen.insert(seen.end(), c);
          }
          last = c;
          lastIdx = uint8_t(it - seen.begin());
        }
        idx[size_t(y) * size_t(w) + size_t(x)] = lastIdx;
      }
    if (few) {
      out.palette = seen.empty() ? std::vector<uint32_t>{0} : seen;
      out.index = std::move(idx);
      return out;
    }
  }
  std::vector<uint32_t> hist(32768, 0);
  std::vector<uint64_t> sums(32768 * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const sBGRA* p = f.pixel(x, y);
      const size_t k = size_t(bin(p->R >> 3, p->G >> 3, p->B >> 3));
      ++hist[k];
      sums[k * 3] += p->R;
      sums[k * 3 + 1] += p->G;
      sums[k * 3 + 2] += p->B;
    }
  out.palette = medianCut(hist, sums);
  // The nearest entry of each 15-bit colour, found once.
  std::vector<int16_t> cache(32768, -1);
  // The search uses the middle of the bin, so the cached answer does not depend on which pixel
  // asked first: reds 200 to 207 all search with 204.
  auto lookup = [&](int r, int g, int b) {
    const int k = bin(r >> 3, g >> 3, b >> 3);
    if (cache[size_t(k)] < 0)
      cache[size_t(k)] = int16_t(nearest(out.palette, (r & ~7) + 4, (g & ~7) + 4, (b & ~7) + 4));
    return int(cache[size_t(k)]);
  };
  // Burkes: 8 4 to the right on this row; 2 4 8 4 2 on the next, over 32.
  std::vector<int32_t> err[2] = {std::vector<int32_t>(size_t(w + 4) * 3, 0),
                                 std::vector<int32_t>(size_t(w + 4) * 3, 0)};
  for (int y = 0; y < h; ++y) {
    auto& cur = err[y & 1];
    auto& nxt = err[(y + 1) & 1];
    // This buffer held the errors the previous row has just used up, so it must be cleared before
    // it collects those for the next row.
    std::fill(nxt.begin(), nxt.end(), 0);
    for (int x = 0; x < w; ++x) {
      const sBGRA* p = f.pixel(x, y);
      const int want[3] = {p->R, p->G, p->B};
      int v[3];
      // Pixel x sits at cell x + 2, and the spare cells on both sides take the errors that fall
      // off the row, so the edges need no tests. Clamping before the error is measured keeps it
      // from piling up where colours saturate.
      for (int k = 0; k < 3; ++k)
        v[k] = std::clamp(want[k] + cur[size_t(x + 2) * 3 + size_t(k)] / 32, 0, 255);
      const int idx = lookup(v[0], v[1], v[2]);
      out.index[size_t(y) * size_t(w) + size_t(x)] = uint8_t(idx);
      const uint32_t c = out.palette[size_t(idx)];
      const int got[3] = {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)};
      for (int k = 0; k < 3; ++k) {
        const int e = v[k] - got[k];
        const size_t i = size_t(x + 2) * 3 + size_t(k);
        // A step of 3 is one pixel. The seven weights add up to 32 and the division waits until
        // the value is read: an error of 16 stores 128 for the right neighbour, which reads it as
        // 4.
        cur[i + 3] += e * 8;
        cur[i + 6] += e * 4;
        nxt[i - 6] += e * 2;
        nxt[i - 3] += e * 4;
        nxt[i] += e * 8;
        nxt[i + 3] += e * 4;
        nxt[i + 6] += e * 2;
      }
    }
  }
  return out;
}

struct CGifAnimationWriter::Impl {
  std::unique_ptr<CSafeFileWriter> file;
  GifFileType* gif = nullptr;
  bool failed = false;
  // The encoder's output callback. UserData is the Impl passed to EGifOpen, and returning 0
  // instead of n tells giflib that the write failed.
  static int put(GifFileType* g, const GifByteType* data, int n) {
    auto* self = static_cast<Impl*>(g->UserData);
    if (self->file->stream()->WriteBuffer(data, n) != ST_OK) {
      self->failed = true;
      return 0;
    }
    return n;
  }
  void close() {
    // Closing still writes the trailer through put, so file must be open at this point. Clearing
    // gif makes a second call harmless.
    if (gif) {
      int err = 0;
      if (EGifCloseFile(gif, &err) != GIF_OK) failed = true;
      gif = nullptr;
    }
  }
};

CGifAnimationWriter::CGifAnimationWriter() = default;
CGifAnimationWriter::~CGifAnimationWriter() {
  if (FImpl) FImpl->close();  // the temporary file goes with the writer
}

TStatus CGifAnimationWriter::open(const std::string& path, int32_t width, int32_t height, bool loop) {
  // GIF stores the screen size in 16-bit fields.
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return ST_WRITE_FAILED;
  FImpl = std::make_unique<Impl>();
  FImpl->file = std::make_unique<CSafeFileWriter>(path);
  if (TStatus st = FImpl->file->open()) return st;
  int err = 0;
  FImpl->gif = EGifOpen(FImpl.get(), &Impl::put, &err);
  if (!FImpl->gif) return ST_WRITE_FAILED;
  // The loop and graphics control extensions belong to GIF89a, so that version is set before the
  // header goes out.
  EGifSetGifVersion(FImpl->gif, true);
  if (EGifPutScreenDesc(FImpl->gif, width, height, 8, 0, nullptr) != GIF_OK) return ST_WRITE_FAILED;
  FW = width;
  FH = height;
  FLoop = loop;
  FFrames = 0;
  return ST_OK;
}

TStatus CGifAnimationWriter::addFrame(const TMTC& frame, int32_t delayCs) {
  if (!FImpl || !FImpl->gif || frame.width() != FW || frame.height() != FH) return ST_WRITE_FAILED;
  GifFileType* g = FImpl->gif;
  if (FFrames == 0 && FLoop) {
    // The loop extension: "NETSCAPE2.0", then sub-block 1 with loop count 0 (forever).
    static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType sub[] = {1, 0, 0};
    if (EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(g, sizeof app, app) != GIF_OK ||
        EGifPutExtensionBlock(g, sizeof sub, sub) != GIF_OK || EGifPutExtensionTrailer(g) != GIF_OK)
      return ST_WRITE_FAILED;
  }
  GraphicsControlBlock gcb{};
  // Frames are opaque and cover the whole screen, so each simply paints over the one before.
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.DelayTime = std::clamp(delayCs, 0, 65535);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const size_t n = EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext) != GIF_OK) return ST_WRITE_FAILED;

  const SIndexedFrame q = quantizeFrame(frame);
  // A GIF colour table has a power of two entries, at least 2. Five colours need 3 bits, so the
  // table gets 8 entries, the last three black.
  int bits = 1;
  while ((1 << bits) < int(q.palette.size())) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) return ST_OUT_OF_MEMORY;
  for (int i = 0; i < map->ColorCount; ++i) {
    const uint32_t c = i < int(q.palette.size()) ? q.palette[size_t(i)] : 0;
    map->Colors[i] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
  }
  const bool ok = EGifPutImageDesc(g, 0, 0, FW, FH, false, map) == GIF_OK;
  // giflib keeps its own copy of the map, so it is freed here whether or not the call succeeded.
  GifFreeMapObject(map);
  if (!ok) return ST_WRITE_FAILED;
  for (int y = 0; y < FH; ++y)
    if (EGifPutLine(g, const_cast<GifPixelType*>(&q.index[size_t(y) * size_t(FW)]), FW) != GIF_OK)
      return ST_WRITE_FAILED;
  ++FFrames;
  // failed also catches a write error that put recorded although the giflib calls reported
  // success.
  return FImpl->failed ? ST_WRITE_FAILED : ST_OK;
}

TStatus CGifAnimationWriter::finish() {
  if (!FImpl || !FImpl->gif) return ST_WRITE_FAILED;
  // The encoder must close before the commit, or the file would take its name without its trailer.
  FImpl->close();
  if (FImpl->failed) return ST_WRITE_FAILED;
  const TStatus st = FImpl->file->commit();
  FImpl.reset();
  return st;
}

}  // namespace zv
