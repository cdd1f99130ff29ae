// Block runs: the pixels of a tiled store as chunks of consecutive blocks in
// row-major order. Committed blocks go into zlib runs of at most 16 blocks,
// uncommitted ones into runs of one uniform value per block. Layer images use
// "ZBIM" runs of 32 x 32 colour blocks, masks "ZBMK" runs of 64 x 64 byte blocks.
#pragma once
#include <cstdint>

#include "files/ChunkUtil.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

enum : TStatus {
  ST_LAYER_NOT_CREATED = 21,
  ST_LAYER_BLOCK_SIZE = 22,
  ST_LAYER_RUN_EMPTY = 23,
  ST_LAYER_RUN_ENCODING = 24,
  ST_LAYER_RUN_INCONSISTENT = 25,
  ST_LAYER_BLOCK_ALLOC = 26,
  ST_NO_MASK_LIST = 28,
  ST_MASK_NOT_CREATED = 29,
  ST_MASK_BLOCK_SIZE = 30,
  ST_MASK_RUN_EMPTY = 31,
  ST_MASK_RUN_ENCODING = 32,
  ST_MASK_RUN_INCONSISTENT = 33,
  ST_MASK_BLOCK_ALLOC = 34,
  ST_MASK_NOT_INSERTED = 35,
};

constexpr uint32_t kTagLayerRun = chunkTag("ZBIM");
constexpr uint32_t kTagMaskRun = chunkTag("ZBMK");
constexpr uint32_t kRunHeadBytes = 40;
constexpr int32_t kMaxCommittedRun = 16;

enum : uint8_t { kRunLH5 = 1, kRunUniform = 2, kRunZlib = 3 };

// The runs of a colour store with 32-pixel blocks (22 for any other block edge).
TStatus WriteImageRuns(TStream& s, CBlockVMTC& store);
// The runs of a byte store with 64-pixel blocks (30 otherwise).
TStatus WriteChannelRuns(TStream& s, CBlockVCH& store);
// Reads runs until repSize.x * repSize.y blocks are placed.
TStatus ReadImageRuns(TStream& s, CBlockVMTC& store, sSize repSize);
TStatus ReadChannelRuns(TStream& s, CBlockVCH& store, sSize repSize);

}  // namespace zv
