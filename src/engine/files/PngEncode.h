// The PNG encoder of flat pictures (not interlaced): the file's chunks, each row's
// filter and the deflate stream written here, so that a stretch of rows repeating the
// one above — the untouched paper of most pictures — is deflated as the run it is
// instead of being searched for matches byte by byte.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/ImageCodecs.h"

namespace zv {

// rows: the picture's rows, top first, each `width` pixels of blue, green, red and (with
// pixelBytes 4) a fourth byte, written as alpha when withAlpha, else left out. level is
// zlib's (0 to 9); a resolution in pixels per metre above 0 each way is written too.
// Pictures without such a stretch come out byte for byte as libpng writes them with its
// own filter search at the same level.
TStatus encodePngStream(const std::vector<const uint8_t*>& rows, int32_t width, int pixelBytes, bool withAlpha,
                        int level, int32_t xPpm, int32_t yPpm, std::vector<uint8_t>& out);

}  // namespace zv
