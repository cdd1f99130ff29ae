// PSD files as layered documents: the reader turns every layer record into an entry of
// the document's layer list (raster layer, set begin or set end) and every extra channel
// of the merged image into a selection mask; the writer stores a document so that other
// programs see its layers, sets, masks and selections.
#pragma once
#include <cstdint>
#include <string>

#include "document/Paper.h"
#include "files/PsdFormat.h"

namespace zv {

// Reads the file into a freshly made paper (PSD_* codes). On failure what was made stays
// in the paper and the caller discards it. A refusal the reader can put in a user's words
// goes to why, when given.
TStatus LoadPSDFile(const std::string& path, TPaper& paper, std::string* why = nullptr);
TStatus LoadPSDStream(TStream& s, const std::string& name, TPaper& paper, std::string* why = nullptr);
// What a reader's code means, for the message that names it.
const char* PsdLoadErrorText(TStatus code);

// The writer's codes.
enum : TStatus {
  PSDW_OK = 0,
  PSDW_OUT_OF_MEMORY = 1,
  PSDW_CANNOT_CREATE = 5,
  PSDW_WRITE_FAILED = 8,
};

// Writes the document through a temporary file that replaces path only when every byte
// was written; on failure any old file stays as it was. version and flags are taken for
// the callers' sake and change nothing.
TStatus savePSD(const std::string& path, TPaper& paper, int32_t version = 1, int32_t flags = 0);

}  // namespace zv
