// The free transform's vocabulary: handles, modes, commands, targets, mapping methods,
// the ten-point frame and the per-pixel record of the anisotropic position map.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "pixels/exUtils.h"

namespace zv {

enum eMarkerType : uint8_t {
  mtTopLeft,
  mtTopRight,
  mtBottomRight,
  mtBottomLeft,
  mtTop,
  mtRight,
  mtBottom,
  mtLeft,
  mtAnchor,
  mtCenter,
  mtInnerBoundary,
  mtOuterBoundary,
  mtNone
};
enum eTransformMode : uint8_t { tmScale, tmRotate, tmSkew, tmPerspective, tmDistort, tmFreeTransform };
enum eTransformCommand : uint8_t {
  tcMove,
  tcMoveOneSide,
  tcAnchor,
  tcScale,
  tcScaleProportionally,
  tcScaleAnchor,
  tcScaleAnchorProportionally,
  tcRotate,
  tcSkew,
  tcSkewSymmetry,
  tcSkewAnchor,
  tcPerspective,
  tcDistort,
  tcDistortSymmetry,
  tcDistortAnchor,
  tcDoNothing
};
enum eTransformMethod : uint8_t { tmMesh, tmWarp, tmHomography };
enum eTransformTarget : uint8_t {
  ttLayerImage,
  ttSelection,
  ttLayerImageWithSelection,
  ttLayerMask,
  ttLayerMaskWithSelection
};
enum eMappingMethod : uint8_t { mmNearestNeighbor, mmIntegration, mmAnisotropic };
// Bit 0 Alt, bit 1 Ctrl, bit 2 Shift.
enum eCommandShiftType : uint8_t {
  csNone,
  csAlt,
  csCtrl,
  csCtrlAlt,
  csShift,
  csShiftAlt,
  csShiftCtrl,
  csShiftCtrlAlt
};

// Corners, edge mid-points, anchor and centre, indexed by mtTopLeft .. mtCenter.
struct TStdTransformPoints {
  TPointF p[10];
  TPointF& operator[](int i) { return p[i]; }
  const TPointF& operator[](int i) const { return p[i]; }
  friend bool operator==(const TStdTransformPoints&, const TStdTransformPoints&) = default;
};

// One paper pixel of the centre and anisotropic maps.
#pragma pack(push, 1)
struct TTransformInfo {
  TPoint tiTransformCenter;  // source position in 1/64 pixel of level 0; both INT32_MIN: no source
  int8_t tiURipmapLevel;
  uint8_t tiURipmapInterpolate;
  int8_t tiVRipmapLevel;
  uint8_t tiVRipmapInterpolate;
};
#pragma pack(pop)
static_assert(sizeof(TTransformInfo) == 12, "the anisotropic record is 12 bytes");

inline constexpr int32_t kNoSource = INT32_MIN;

// An allocator whose plain construction leaves a trivial entry unwritten: a map sized for a
// large frame (tens of megabytes) is not cleared in one pass before its rows are computed,
// each row clearing its own entries as it goes. Construction with a value is as usual.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() noexcept = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

using TTransformInfoMap = std::vector<TTransformInfo, DefaultInitAllocator<TTransformInfo>>;

}  // namespace zv
