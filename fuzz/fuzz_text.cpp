// The text record reader over arbitrary bytes ("ZLTC" and its characters, as a text
// layer stores them): the characters are checked and their masks built, the text is
// measured at its stored place and drawn where its image is of a sensible size, with no
// overflow, no allocation the record cannot justify and no hang.
#include <cstddef>
#include <cstdint>

#include "events/textRecords.h"
#include "files/TextChunks.h"
#include "pixels/channel.h"
#include "platform/Notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::CQuietNotice quiet;
  zv::setNotice(&quiet);
  zv::CFixedMemStream s(const_cast<uint8_t*>(data), int64_t(size));
  zv::STextLayerChunk chunk;
  if (zv::ReadTextChunks(s, chunk) != zv::ST_OK) return 0;
  zv::TFontList list;
  if (!zv::FontListFromChunk(chunk, list)) return 0;
  zv::sRect r;
  zv::MeasureFontListText(list, chunk.pos, r);
  const int64_t w = int64_t(r.x1) - r.x0, h = int64_t(r.y1) - r.y0;
  if (w <= 0 || h <= 0 || w * h > (1 << 22)) return 0;
  zv::TMTC img(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!img.isEnable()) return 0;
  const zv::TPoint anchor{chunk.pos.x - r.x0, chunk.pos.y - r.y0};
  zv::sRect pen{anchor.x, anchor.y, anchor.x, anchor.y};
  zv::DrawFontListText(list, anchor, pen, &img);
  return 0;
}
