// The small status codes that engine and file routines return (0 is success).
#pragma once

namespace zv {

using TStatus = int;

enum : TStatus {
  ST_OK = 0,
  ST_OUT_OF_MEMORY = 1,
  ST_EXCEPTION = 3,
  ST_FILE_NOT_FOUND = 4,
  ST_FILE_NOT_CREATED = 5,
  ST_FILE_NOT_OPEN = 6,
  ST_WRITE_FAILED = 8,
  ST_READ_FAILED = 9,
  ST_SEEK_FAILED = 10,
  ST_CHUNK_BEYOND_END = 11,
  ST_BAD_VERSION = 12,
  ST_WRONG_TAG = 16,
  ST_WRONG_SIZE = 17,
  // A general failure without a more precise code. Kept apart from every number the
  // file formats give a meaning of their own (2 is the skipped inner chunk there).
  ST_FAILED = 250,
};

}  // namespace zv
