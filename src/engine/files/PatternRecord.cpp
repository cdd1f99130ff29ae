/*
 * Keeps a screen-tone pattern in two forms at once: the stored bytes, which go back out unchanged,
 * and the decoded channel, which answers pixel queries. Reading checks the record, decodes the
 * image chunk behind it and then takes the same chunk again as raw bytes, so both forms describe
 * one picture. Sampling uses the channel together with the offset and flag still lying in the
 * record bytes.
 */
#include "files/PatternRecord.h"

#include "files/ImageChunk.h"

namespace zv {

uint8_t CStoredPattern::getValue(int32_t x, int32_t y, int32_t) {
  if (!channel || channel->m_dwWidth <= 0 || channel->m_dwHeight <= 0) return 0;
  const int64_t w = channel->m_dwWidth, h = channel->m_dwHeight;
  // The record's offset and negative flag apply as they do to the pattern it was saved from.
  int64_t ox = 0, oy = 0;
  bool nega = false;
  if (body.size() >= kPatternRecordBytes) {
    nega = (getLE32(body.data() + 8) & 2) != 0;
    ox = int32_t(getLE32(body.data() + 16));
    oy = int32_t(getLE32(body.data() + 20));
  }
  // The second modulo brings a negative remainder back into range, so the pattern repeats in both
  // directions: x = -3 with ox = 1 and w = 8 gives -2 % 8 = -2, then 6.
  const int64_t px = ((int64_t(x) + ox) % w + w) % w, py = ((int64_t(y) + oy) % h + h) % h;
  const uint8_t v = *static_cast<const uint8_t*>(channel->seek(int32_t(px), int32_t(py)));
  return nega ? uint8_t(255 - v) : v;
}

TStatus ReadPatternRecord(TStream& s, uint32_t size, std::unique_ptr<CStoredPattern>& out) {
  const int64_t start = s.getPosition();
  auto fail = [&](TStatus st) {
    s.setPosition(start);
    return st;
  };
  try {
    if (size < kPatternRecordBytes) return fail(ST_PATTERN_TOO_SMALL);
    if (int64_t(size) > s.getSize() - start) return fail(ST_READ_FAILED);
    auto p = std::make_unique<CStoredPattern>();
    p->body.resize(size);
    if (s.ReadBuffer(p->body.data(), size) != ST_OK) return fail(ST_READ_FAILED);
    const uint8_t* r = p->body.data();
    // size is at least 72 by now, so the subtraction cannot wrap.
    if (getLE16(r + 4) > size - kPatternRecordBytes) return fail(ST_PATTERN_TOO_SMALL);
    if (getLE16(r) != 8) return fail(ST_WRONG_KIND);
    if (getLE16(r + 6) > 2) return fail(ST_BAD_VERSION);
    if (getLE16(r + 2) > 1) return fail(ST_WRONG_KIND);
    const int64_t imageAt = s.getPosition();
    SImageDesc desc;
    uint32_t len = 0;
    if (TStatus st = ReadChannelChunk(s, desc, p->channel, len)) return fail(st);
    p->image.resize(len);
    if (!s.setPosition(imageAt) || s.ReadBuffer(p->image.data(), len) != ST_OK) return fail(ST_READ_FAILED);
    out = std::move(p);
    return ST_OK;
  } catch (...) {
    return fail(ST_EXCEPTION);
  }
}

TStatus WritePatternRecord(TStream& s, const CStoredPattern& p) {
  return GuardedChunkWrite(s, [&](TStream& st) -> TStatus {
    uint8_t h[8];
    putLE32(h, kTagPattern);
    putLE32(h + 4, uint32_t(p.body.size()));
    if (st.WriteBuffer(h, 8) != ST_OK || st.WriteBuffer(p.body.data(), int64_t(p.body.size())) != ST_OK ||
        st.WriteBuffer(p.image.data(), int64_t(p.image.size())) != ST_OK)
      return ST_WRITE_FAILED;
    return ST_OK;
  });
}

}  // namespace zv
