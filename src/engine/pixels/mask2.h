// One named selection mask of a document: an 8-bit tiled image with four
// smaller mipmap levels for zoomed-out display, a small preview for the mask
// list, a title, a unique identifier that undo records find it by, its place in
// the document's mask list and a view offset that places it against the paper.
// A mask may be larger than the paper or lie partly outside it; a slot may also
// be empty (no image).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/TTC.h"
#include "pixels/vch.h"

namespace zv {

class CBlockVMTC;

// The warning shown when a mask image cannot be made.
extern const char* const kCreateMaskFailedText;

// Level 0 and the four mipmap levels.
inline constexpr int32_t kMaskLevelCount = 5;

// A rectangle in 64-bit document coordinates (right and bottom exclusive): the
// place of a mask far beyond the paper without wrapping.
struct SRect64 {
  int64_t x0, y0, x1, y1;
  int64_t w() const { return x1 - x0; }
  int64_t h() const { return y1 - y0; }
  friend bool operator==(const SRect64&, const SRect64&) = default;
};
// The union of two rectangles.
SRect64 unionRect64(const SRect64& a, const SRect64& b);
// True (and p set) when both fit 32 bits.
bool toPos32(int64_t x, int64_t y, TPoint& p);

class CMaskData {
 public:
  // An empty slot.
  explicit CMaskData(int32_t idx);
  // A mask of w by h with its levels (uniform 0).
  CMaskData(int32_t idx, int32_t w, int32_t h);
  // A copy with a new identifier; a copy of an empty slot is an empty slot.
  explicit CMaskData(CMaskData& src);
  ~CMaskData();
  CMaskData& operator=(const CMaskData&) = delete;

  // Replaces the levels by new ones of w by h. Failure shows a warning.
  bool createMask(int32_t w, int32_t h);

  // Building from layer pixels: createMask with the source's size, then level 0
  // from luminance times alpha (inverted luminance with AInvert) or from alpha.
  bool createMaskFromValue(CBlockVMTC& ASrcImage, bool AInvert);
  bool createMaskFromValue(const TMTC& ASrcImage, bool AInvert);
  bool createMaskFromLayerTransparency(CBlockVMTC& ASrcImage);
  bool createMaskFromLayerTransparency(const TMTC& ASrcImage);
  // The replay forms of older recordings: a flat picture is placed at ADstPos.
  bool createMaskFromValueBefore5507(CBlockVMTC& ASrcImage, bool AInvert);
  bool createMaskFromValueBefore5507(const TMTC& ASrcImage, sPos ADstPos, bool AInvert);
  bool createMaskFromLayerTransparencyBefore5507(CBlockVMTC& ASrcImage);
  bool createMaskFromLayerTransparencyBefore5507(const TMTC& ASrcImage, sPos ADstPos);

  // ---- queries ----
  // May be called on null.
  static bool hasMask(const CMaskData* md) { return md && md->hasMask(); }
  bool hasMask() const { return FMaskTC && FMaskTC->isEnable(); }
  CBlockVCH* getMaskImage(int32_t AIndex) const;
  CBlockVCH* Image() const { return FMaskTC; }
  TTC& Preview() { return FPreviewTC; }
  const std::string& Caption() const { return FTitle; }
  void setCaption(const std::string& s) { FTitle = s; }
  // Trades the caption with s: a rename taken back this way needs no memory.
  void swapCaption(std::string& s) noexcept { FTitle.swap(s); }
  int32_t getIndex() const { return FIndex; }
  int32_t getUniqueID() const { return FUniqueID; }
  TPoint viewPosition() const { return FViewPos; }
  void setViewPosition(TPoint p) { FViewPos = p; }

  // The document rect the image covers (edges saturated to 32 bits; the 64-bit
  // form is exact). Needs an image.
  void getMaskRect(sRect& r) const;
  SRect64 getMaskRect64() const;
  // Non-zero pixels, in document coordinates; False without an image or when empty.
  bool getMaskEnbRect(sRect& r) const;
  // Level 0 at document point (x, y); -1 outside the image.
  int32_t getMaskValue(int32_t x, int32_t y) const;
  // Level AIndex at (AX, AY), document coordinates of that level; 0 outside.
  int32_t getMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const;
  // The view offset at a level: divided by 2^level, rounded away from zero.
  int32_t getViewX(int32_t AIndex) const;
  int32_t getViewY(int32_t AIndex) const;
  TPoint getViewPos(int32_t AIndex) const { return {getViewX(AIndex), getViewY(AIndex)}; }
  // a * m / 255 for mask pixel (x, y) (mask coordinates); 0 outside.
  uint8_t effectMask(int32_t x, int32_t y, uint8_t a) const;
  uint8_t effectMaskNC(int32_t x, int32_t y, uint8_t a) const;
  // Tiled images count no image bytes, so masks add nothing to the memory figure.
  uint64_t calcMemSize() const { return 0; }

  // ---- changing the mask ----
  // Clears the layer's alpha, then writes the mask into it; the layer's document
  // origin is ASrcRect's top-left corner.
  bool copyTo(CBlockVMTC& ASrcImage, const sRect& ASrcRect);
  // Puts ASelection in as level 0 and hands back the old one; the other levels
  // are resized and left uniform 0 (call updateMipmap).
  std::unique_ptr<CBlockVCH> Replace(std::unique_ptr<CBlockVCH> ASelection);
  // Rebuilds levels 1 .. 4 block by block from level 0.
  bool updateMipmap();
  // An inversion that can be taken back exactly: a copy of every level is inverted and
  // takes the mask's place, and kept holds the levels it replaced. Inverting again cannot
  // give the levels back: a uniform block at the edge of a level reduces otherwise than
  // the same block held as pixels. False, with the mask as it was, when memory is short.
  using SKeptLevels = std::vector<std::unique_ptr<CBlockVCH>>;
  bool invertKeepingLevels(SKeptLevels& kept);
  // Puts the levels kept back in place, without memory.
  void putBackInverted(SKeptLevels& kept);
  // The inversion stands: the kept levels go.
  void keepInverted(SKeptLevels& kept);
  void _setIndex(int32_t idx) { FIndex = idx; }

  // ---- preview ----
  // pw, ph: paper size; w, h: the list's largest preview size.
  bool makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h);
  void updatePreview(int32_t pw, int32_t ph);

 private:
  void freeLevels();
  template <class F>
  bool buildFrom(int32_t w, int32_t h, F fill);

  int32_t FIndex = 0;
  int32_t FUniqueID = 0;
  CBlockVCH* FMaskTC = nullptr;  // FMasks[0]
  std::vector<std::unique_ptr<CBlockVCH>> FMasks;
  TTC FPreviewTC{1, 1, true};
  std::string FTitle;
  TPoint FViewPos{0, 0};
};

}  // namespace zv
