// The text tool's character lists as the document file and the recorder store them.
#pragma once
#include "events/evntRecorder.h"
#include "files/TextChunks.h"
#include "text/fontUty.h"

namespace zv {

// The stored records of a list; false when a character's outline is too long to store.
bool FontListToChunk(const TFontList& list, TPoint pos, const sBox& box, STextLayerChunk& out);
// A list from stored records, masks rebuilt from the stored outlines (no font is
// needed). False, leaving list empty, for records no real text has: an outline not a
// whole number of segments or too long, a black box beyond any glyph.
bool FontListFromChunk(const STextLayerChunk& in, TFontList& list);
// The recorder's form of a list.
SEvTextList FontListToEvText(const TFontList& list);

}  // namespace zv
