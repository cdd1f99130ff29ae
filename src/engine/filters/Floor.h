// The floor filter (code 99): two endless textured planes, a ceiling and a floor, seen
// from a camera with a heading and a pitch, fading into a far colour or transparency.
// Records of version 3 run the current kernel, 1 and 2 the older one (they differ in
// the textured sampler), and 0 the ray-cast renderer of the oldest floor filter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/FilterUtil4.h"

namespace zv {

class TMTC;

#pragma pack(push, 1)
struct SFltFloorParam {
  int32_t x;  // texture offset across, hundredths of a 256-texel tile, + 50
  float y;    // eye distance below the ceiling, percent of the longer side
  int32_t z;  // texture offset along, + 50
  float head, pitch, bank;
  int32_t eye2scr, skyheight, alpha;
  sBGRA farcol;
  uint8_t useOrgPic, clear, texEnbFlag, texTypeFlag, drawfar, version, maxfar;
  uint16_t tex0w, tex0h, tex1w, tex1h;
  uint32_t resv3, resv4;
};
#pragma pack(pop)
static_assert(sizeof(SFltFloorParam) == 63 && offsetof(SFltFloorParam, version) == 45 &&
              offsetof(SFltFloorParam, maxfar) == 46 && offsetof(SFltFloorParam, tex1h) == 53);

// The side of the texture images the dialog, Repeat and the player make.
constexpr int32_t kFloorTextureSize = 256;

struct SFltTexture {
  int32_t dpi = 72;
  std::shared_ptr<TMTC> tc;  // the texture image
  std::string path;          // a loaded file's path; empty for the layer's picture
};

// The kernels know the record by the length it had in memory, 87.
constexpr int32_t kFltFloorLen = 87;
struct SFltFloor {
  SFltFloorParam sfloor;
  SFltTexture stex[2];  // 0 the ceiling, 1 the floor
};
// Parameters cleared, drawfar on, maxfar 30; both textures reset.
void initFltFloor(SFltFloor& r);
// Texture i travels in the recording: drawn and loaded from a file.
bool fltFloorUsesTexture(const SFltFloorParam& p, int i);

// A texture of 256 x 256 from a rectangle of an image (area average); none when the
// rectangle is empty. Replayed textures of any size pass through here on receipt, so
// that the kernels' wrap by masking never reads outside the image.
std::shared_ptr<TMTC> makeFloorTexture(const TMTC& src, const sRect& rect);

// The filter table's kernel: the 63 parameter bytes alone, both textures taken from the
// layer as a recording without texture images replays them (the flow image over the
// filter rectangle at 256 x 256, or the whole layer for version 0).
constexpr int32_t kFltFloorParamLen = 63;
bool floorParamKernel(sFlt4Params* p, const void* obj, int32_t len);

// The kernels: an SFltFloor, length 87.
bool floorKernel(sFlt4Params* p, const void* obj, int32_t len);    // version 3
bool floorKernelV1(sFlt4Params* p, const void* obj, int32_t len);  // versions 1 and 2

// Transparent white, where the floor draws nothing; and a colour laid over it by the
// colour's own alpha (every version's writers start from it).
constexpr uint32_t kFloorTransparentWhite = 0x00FFFFFFu;
sBGRA floorOnTransparentWhite(uint32_t col);

// The last-used values of the floor (Repeat), and the record Repeat builds from them
// over the flow image's filter rectangle (layer textures) at the given resolution.
struct SFloorLast {
  int32_t x = 0, y = 0, z = 0, heading = 0, pitch = 0, distance = 100, height = 100;
  bool transparent = true;
  uint32_t farColour = 0;
  int32_t opacity = 100, farDistance = 50;
  bool infinite = true, keepLayer = true;
  bool ceiling = true, ceilingLoaded = false, floor = true, floorLoaded = false;
  std::shared_ptr<TMTC> ceilingTex, floorTex;
  uint16_t ceilingW = 256, ceilingH = 256, floorW = 256, floorH = 256;
  bool preview = true;
};
// The dialog's last accepted values, which Repeat and a command without values start
// from; read and written whole under a lock, as the commands may run on another thread.
SFloorLast lastFloorParams();
void setLastFloorParams(const SFloorLast& last);
bool LoadLastFloorParams(SFltFloor& r, const TMTC& flow, const sRect& filterRect, int32_t dpi);

// The kernel of version 0 (the backup is the source of nothing; the planes replace the
// layer's pixels): an SFltFloor, length 87; a record without both textures keeps the
// layer as it is. Defined with the oldest floor in legacy/OldFilters.cpp.
bool floorKernelV0(sFlt4Params* p, const void* obj, int32_t len);

}  // namespace zv
