// Pictures of the program's first generation (.wpb, signature "WPB2"): a paper size and
// colour and a list of run-length coded 24-bit layers, imported into a new document.
#pragma once
#include <string>

#include "document/Paper.h"
#include "platform/Stream.h"

namespace zv {

// Fills a freshly made paper from the file: false without a message when the file does
// not exist, false after a warning when it is not such a picture (or a size no document
// can have), true after the import. Bytes a short file lacks count as zero.
bool importWpb(TPaper& paper, const std::string& path);
bool importWpbStream(TPaper& paper, TStream& s, const std::string& name);

// Decodes one layer's coded pixels into w x h pixels (rows bottom first in the data, so
// the first decoded row is the picture's last); alpha 0. Returns the pixels filled.
int64_t decodeWpbLayer(const uint8_t* data, size_t len, TMTC& image);

}  // namespace zv
