// Screen tones: a rotated square lattice of dots or lines whose ink coverage follows
// a percentage. The maker finds a lattice period of whole pixels along the screen
// angle, keeps one tile of it (five levels of detail) and folds every pixel of the
// plane back into that tile. The ink threshold sits at the requested percentile of
// the tile's spot values, so the inked share equals the percent for every dot type.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/channel.h"

namespace zv {

enum eTonePatType : int32_t {
  tptRound,
  tptSimpleDot,
  tptCosDot,
  tptLine,
  tptLineX,
  tptLineY,
  tptSquare,
  tptCross,
  tptDiamond,
  tptRhomboid,
  tptMaxNum
};

struct SToneAttr {
  int32_t pattern = 0;  // eTonePatType
  float dpi = 0;
  float line = 0;  // cells per inch; cell size in pixels = dpi / line
  float percent = 0;
  float degree = 0;
  int32_t band = 0;
  bool genName = true;
  std::u16string name;
};
void InitToneAttr(SToneAttr& a);
const char* GetTonePatTypeName(int32_t pat);

// A cell size for the maker from a tone's attributes: dpi / line, or 0 (which every
// build refuses) when either is not a positive finite number.
float toneCellSize(float dpi, float line);

constexpr int32_t kToneLevels = 5;

class CToneMaker {
 public:
  CToneMaker();

  // False when the cell size does not give a tile of 3..128 pixels per cell (or the
  // tile cannot be made); the maker then keeps its previous tile and geometry.
  bool buildTone(int32_t pat, float _d, float deg, float per, int32_t ba);
  // Ink at a pixel of the plane (0 paper, 255 full ink); levels other than 0..4 read level 0.
  uint8_t getTone(int32_t x, int32_t y, int32_t AMipmapIndex) const;
  bool fill(TChannel& ch, int32_t dx, int32_t dy) const;

  bool isBuilt() const { return FBuilt; }
  float LineDistance() const { return d; }
  const TChannel* Image() const { return FTileMipmaps[0].get(); }
  const TChannel* level(int32_t i) const { return FTileMipmaps[size_t(i)].get(); }
  int32_t periodA() const { return A; }
  int32_t periodB() const { return b; }
  int32_t cells() const { return n; }
  float limitLow() const { return limitL; }
  float limitHigh() const { return limitR; }

 private:
  struct SThreshold {
    int32_t index = 0;
    float value = 0;
    int32_t count = 0;
    int32_t prevSame = 0, nextSame = 0;
  };
  struct SGeometry {
    float d = 0, degree = 0, radian = 0, sn = 0, cn = 0, fa = 0, fb = 0, U = 0;
    int32_t A = 0, b = 0, n = 0;
    float k = 0;
  };
  static bool computeGeometry(float d0, float deg, SGeometry& g);
  void buildValues();
  void buildTile();

  float d = 0, degree = 0, radian = 0, sn = 0, cn = 0, fa = 0, fb = 0, U = 0;
  int32_t A = 0, b = 0, n = 0;
  float k = 0;
  int32_t patType = tptRound;
  float percent = 0;
  int32_t band = 0;
  bool FBuilt = false, FHasGeometry = false;
  std::array<std::unique_ptr<TChannel>, kToneLevels> FTileMipmaps;
  std::vector<float> valAry;
  std::array<SThreshold, 101> mapTbl{};
  float limitL = 0, limitR = 0, range = 0;
};

}  // namespace zv
