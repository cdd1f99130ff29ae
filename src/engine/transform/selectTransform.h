// The free-transform engine: a frame of ten control points (four corners, four edge
// mid-points, the anchor and the centre) that the user drags to scale, rotate, skew and
// distort a selection, a layer image or a layer mask; the position maps that tell, for
// every destination pixel, where in the source it comes from; and the snapshot the
// renderers read while the main thread goes on editing.
//
// The engine takes no lock. The main thread edits the frame; before a merge pass it takes
// the snapshot (SnapViewPoints) and the pass's builders read only that copy. The merge
// passes and the selection outline build their maps into separate storage (FMaps and
// FAntsMaps), so the outline drawn on the main thread never races a merge pass.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "transform/transformPrims.h"
#include "transform/transformTypes.h"

namespace zv {

class CLayerMngr;
class CLayerData;
class CMaskMngr;
namespace posmap {
struct Rect64;
}

// The largest position map one build may ask for (entries), and the largest side of its
// rectangle: a frame dragged far off the paper fails cleanly instead of asking for
// gigabytes. 2^26 records of 12 bytes are 768 MB.
inline constexpr int64_t kMaxPosMapEntries = int64_t(1) << 26;
inline constexpr int64_t kMaxPosMapSide = int64_t(1) << 20;
// The largest source rectangle and paper side a transform starts on.
inline constexpr int64_t kMaxTransformSourceSide = int64_t(1) << 16;

// One set of position maps with its validity. The paper-wide layouts index a level-L map
// with the level-0 row stride; the box-local layouts start at FBoxRect's corner.
struct TTransformPosMaps {
  std::vector<TPointF, DefaultInitAllocator<TPointF>> FCalcPosArray;  // corner maps (integration)
  TTransformInfoMap FTransformInfoArray;  // centre and anisotropic maps
  sRect FPrevCalcRect{0, 0, 0, 0};                  // what the last centre pass wrote
  sRect FBoxRect{0, 0, 0, 0};                       // rectangle of the last box-local build
  bool FPosCalculated = false;                      // paper-wide maps hold the snapshot
  bool FAllPosCalculated = false;                   // box-local maps hold the snapshot
  int32_t FCalcPosIndex = 0;                        // level of the last valid map
  int32_t FMaxXRipmapLevel = 0, FMaxYRipmapLevel = 0;
  // Whether the arrays are laid out paper-wide (a box-local build re-lays them).
  bool FInfoPaperWide = false, FPosPaperWide = false;
  // The paper-wide record array was laid out without a clear (the ripmap passes write what
  // they read); the centre pass, which relies on the records outside its part being clear,
  // clears it before its first use.
  bool FInfoUnfilled = false;
  void invalidate() { FPosCalculated = FAllPosCalculated = false; }
};

class TSelectTransform {
 public:
  TSelectTransform() : TSelectTransform(nullptr, nullptr, 0) {}
  TSelectTransform(CLayerMngr* ALayerMngr, CMaskMngr* AMaskMngr, int32_t AActiveLayerIndex);
  virtual ~TSelectTransform();
  TSelectTransform(const TSelectTransform&) = delete;
  TSelectTransform& operator=(const TSelectTransform&) = delete;

  // ---- set-up ----------------------------------------------------------------------
  // Starts a transform of ATransformRect (right and bottom exclusive). ST_OK, or
  // ST_OUT_OF_MEMORY when the maps or grids cannot be had (nothing half-made is kept).
  int32_t setFirstParam(const sRect& ATransformRect, eTransformTarget ATarget, sSize APaperSize,
                        eMappingMethod AMappingType);
  void setSrcMask(CMaskData* AMaskData, int32_t APaperWidth = 0, int32_t APaperHeight = 0);
  void setTransMask(CMaskData* AMaskData);
  void changeMappingType(eMappingMethod AValue);
  void changePerspectiveRatio(uint32_t AValue);
  // Where setFirstParam puts the anchor: 0 the frame's centre, 1 the paper's centre (the
  // document passes the profile value in; the engine reads no settings).
  int32_t FTransformAnchorPos = 0;

  // ---- queries ---------------------------------------------------------------------
  TPointF getMarkerPoints(eMarkerType t) const { return FViewPoints[t]; }
  static eMarkerType getSymmetricMarker(eMarkerType t);
  sBox getUpdateBox() const { return FLastUdtBox; }
  static sBox getUpdateBox(const sBox& nowBox, const sBox& lastBox);
  void getAllUpdateRect(sRect& ARect) const;

  // Properties the document and the tool options read and write.
  TPointF ViewMarkerPoint(eMarkerType t) const { return FViewPoints[t]; }
  TPointF LastDragPos() const { return FLastDragPos; }
  eMappingMethod MappingType() const { return FMappingType; }
  uint32_t PerspectiveRatio() const { return FPerspectiveRatio; }
  eTransformTarget Target() const { return FTransformTarget; }
  void setTransformMethod(eTransformMethod m) { FTransformMethod = m; }
  eTransformMode TransformMode() const { return FTransformMode; }
  void setTransformMode(eTransformMode m) { FTransformMode = m; }
  void setTransformProcVersion(uint32_t v) { FTransformProcVersion = v; }
  void setForceScaleProportionally(bool v) { FForceScaleProportionally = v; }
  CMaskData* baseMask() const { return FBaseMask.get(); }
  bool isSimpleMove() const { return FIsSimpleTrans; }
  void setSimpleMove(bool v) { FIsSimpleTrans = v; }
  bool modifyOriginal() const { return FModify; }
  bool isSetFirstParam() const { return FIsSetFirstParam; }

  // ---- frame from outside ------------------------------------------------------------
  void setTransformPoints(TPointF topLeft, TPointF topRight, TPointF bottomRight, TPointF bottomLeft);
  void setTransformPoints(const TPointF* APointArray, int32_t APointCount);
  void SnapViewPoints();
  void SnapViewPoints(bool& IsChanged);
  void setTransformOfs(TPoint ofs);
  void flipHorizontal();
  void flipVertical();
  void transformCancel();

  // ---- controller (commands and dragging) ----------------------------------------------
  static int32_t getMarkerClass(eMarkerType t);
  static bool isHitMarker(TPointF point, TPointF pos, float d);
  bool isInFrame(TPointF pos) const;
  void setMarkerTypeInPos(TPointF pos, float ADistance);
  eTransformCommand GetTransformCommand(eCommandShiftType ACommandShift) const;
  void SetTransformCommand(eCommandShiftType ACommandShift) {
    FTransformCommand = GetTransformCommand(ACommandShift);
  }
  void dragStart(TPointF pos);
  void transform(TPointF pos);
  void transform();
  void dragEnd();
  void saveTransStartPoints();
  void calcTransformParam();
  void changeTransformParam(eTransformCommand activeType, float dx, float dy, float angle);
  bool getAngle(float& angle, TPointF pos) const;
  static bool getAngle(float& angle, TPointF pos1, TPointF pos2);
  bool getCurAngle(eMarkerType markerType1, eMarkerType markerType2, float& angle) const;

  // ---- geometry of the commands ----------------------------------------------------
  void Move(float ADx, float ADy);
  void MoveAnchor(TPointF pos);
  void Scale(float ADx, float ADy);
  void ScaleProportionally(float ADx, float ADy);
  void ScaleAnchor(float ADx, float ADy);
  void ScaleAnchorProportionally(float ADx, float ADy);
  void Skew(float ADx, float ADy);
  void SkewSymmetry(float ADx, float ADy);
  void SkewAnchor(float ADx, float ADy);
  void Perspective(float ADx, float ADy);
  void Distort(float ADx, float ADy);
  void DistortSymmetry(float ADx, float ADy);
  void DistortAnchor(float ADx, float ADy);
  void applyDistortion();
  static TPointF rotatePoint(TPointF p, TPointF c, float a, float sx = 1, float sy = 1);
  static bool calcCrossPoint(TPointF& X, TPointF A, TPointF B, TPointF C, TPointF D);
  static void calcSidePoints(TStdTransformPoints& P);
  static TPointF calcCenterPoint(const TStdTransformPoints& P);
  // The four view corners = S's corners turned about p; view edge points and centre follow.
  void rotateViewPoints(const TStdTransformPoints& S, TPointF p, float angle);
  void calcVanishingPoints();

  // ---- mappings --------------------------------------------------------------------
  bool calcHomographyParam(int32_t AImageIndex, float (&h)[8]) const;
  bool transformPointsIsConvex() const;
  static bool solveQuadratic(float A, float B, float C, float& r1, float& r2);
  // Whole-number coefficients; outputs (uA, vA), (uB, vB), -1 where there is none.
  static void calcInverseBilinear(TPoint e1, TPoint e2, TPoint e3, TPoint q, TPoint bottom, TPoint right,
                                  float& uA, float& vA, float& uB, float& vB);
  // The candidate of calcInverseBilinear that lies inside the unit square, A first.
  static bool inverseBilinearInside(TPoint e1, TPoint e2, TPoint e3, TPoint q, TPoint bottom, TPoint right,
                                    float& u, float& v);
  // Single inputs; returns 0 (none), 1, 2 or 3 (which candidates hold a v).
  static int32_t calcInverseBilinearF(TPointF e1, TPointF e2, TPointF e3, TPointF q, TPointF bottom,
                                      TPointF right, float& uA, float& vA, float& uB, float& vB);
  // The older image transform's general mapping, whole-pixel move and pixel compositing.
  bool transformImage(CBlockVMTC& dst, const TMTC& src, bool aa);
  bool simpleMoveImage(CBlockVMTC& dst, const TMTC& src);
  static void blendPixelOver(sBGRA& d, sBGRA s);

  // ---- the older apply path (SelectTransformOld.cpp) -----------------------------------
  // Replays the oldest recorded transforms: the layer's source is split off with a one-pixel
  // transparent margin (setTransImage), the selection's with setTransMask, and transformApply
  // writes both back mapped through the frame's corners.
  bool setTransImage(CLayerData* ALayerData);
  void transformImage(bool aa);
  bool transformMask();
  bool simpleMoveMask(TChannel& dst, const TChannel& src, const sRect& out);
  bool mapMaskBilinear(TChannel& dst, const TChannel& src, const sRect& r, const sRect& out);
  void transformApply(bool undo);
  void setLastUpdateBox();

  // ---- position maps -----------------------------------------------------------------
  // Each builder answers false when it wrote nothing valid: a frame that is not convex
  // (centre and ripmap maps), a stop request, or a map too large for memory.
  bool CalcTransformPos(int32_t AImageIndex) { return CalcTransformPos(AImageIndex, FMaps); }
  bool CalcTransformPos(int32_t AImageIndex, TTransformPosMaps& M);
  bool CalcAllTransformPos(int32_t AImageIndex) { return CalcAllTransformPos(AImageIndex, FMaps); }
  bool CalcAllTransformPos(int32_t AImageIndex, TTransformPosMaps& M);
  bool CalcIntegrationPos(int32_t AImageIndex) { return CalcIntegrationPos(AImageIndex, FMaps); }
  bool CalcIntegrationPos(int32_t AImageIndex, TTransformPosMaps& M, const posmap::Rect64* clip = nullptr);
  bool CalcCenterPos(int32_t AImageIndex) { return CalcCenterPos(AImageIndex, FMaps); }
  bool CalcCenterPos(int32_t AImageIndex, TTransformPosMaps& M, const posmap::Rect64* clip = nullptr);
  bool CalcRipmapPos(int32_t& AMaxULevel, int32_t& AMaxVLevel) {
    return CalcRipmapPos(AMaxULevel, AMaxVLevel, FMaps);
  }
  bool CalcRipmapPos(int32_t& AMaxULevel, int32_t& AMaxVLevel, TTransformPosMaps& M,
                     const posmap::Rect64* clip = nullptr);
  bool CalcAllRipmapPos(int32_t& AMaxULevel, int32_t& AMaxVLevel) {
    return CalcAllRipmapPos(AMaxULevel, AMaxVLevel, FMaps);
  }
  bool CalcAllRipmapPos(int32_t& AMaxULevel, int32_t& AMaxVLevel, TTransformPosMaps& M);
  // The anisotropic records of part C of the frame's bounds (level 0, not clamped to the
  // paper: the layout CalcAllRipmapPos builds), the record of (x, y) at
  // out + (y - C.y0) * stride + (x - C.x0), each with the bits the whole build gives it;
  // the largest levels of the part (from 0) go to AMaxULevel, AMaxVLevel. Reads only the
  // snapshot and writes only out, so that several threads may build parts at once. False
  // for a concave frame, a part outside the bounds or a stop. scratch, where given, is the
  // calling thread's room for the row sums, kept from one part to the next (a part's worth
  // of it otherwise comes from the heap and goes back each time).
  bool CalcRipmapRows(const posmap::Rect64& C, TTransformInfo* out, size_t stride, int32_t& AMaxULevel,
                      int32_t& AMaxVLevel, std::vector<float>* scratch = nullptr) const;
  // The maps follow the snapshot (frame and perspective ratio), which SnapViewPoints takes
  // once the merge thread has stopped: a change of it makes both map sets stale there, so an
  // edit on the main thread writes nothing a running merge pass reads. Only a change of the
  // mapping method (never while a pass runs) makes them stale at once.
  void invalidateMaps() {
    FMaps.invalidate();
    FAntsMaps.invalidate();
  }

  // ---- renderers at apply time ------------------------------------------------------
  // Each writes the transformed source into a destination whose pixel (0, 0) lies at paper
  // (AShiftX, AShiftY), inside ADstBox (destination coordinates; null: all of it), and only
  // at level 0 where the method samples ripmaps. A destination pixel the transform does not
  // reach keeps what the caller put there.
  void CopyTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, const sBox* ADstBox, int32_t AShiftX,
                          int32_t AShiftY, int32_t AImageIndex);
  void CopyTransformSelection(TChannel& ADstChannel, const sBox* ADstBox, int32_t AShiftX, int32_t AShiftY,
                              int32_t AImageIndex);
  void CopyTransformMask(TChannel& ADstImage, CLayerData& ASrcLayer, const sBox* ADstBox, int32_t AShiftX,
                         int32_t AShiftY, int32_t AImageIndex);
  // The layer (or its mask) with the selected part cut out and the transformed selected part
  // laid over it in its new place; every box pixel is written where the layer has data.
  void CopyTransformImageWithSelection(TMTC& ADstImage, CLayerData& ASrcLayer, const sBox* ADstBox,
                                       int32_t AShiftX, int32_t AShiftY, int32_t AImageIndex);
  void CopyTransformMaskWithSelection(TChannel& ADstImage, CLayerData& ASrcLayer, const sBox* ADstBox,
                                      int32_t AShiftX, int32_t AShiftY, int32_t AImageIndex);
  // ---- the display while the transform runs -------------------------------------------
  // Layer S as it shows with the transform applied, over box B (paper pixels of level L),
  // sampled nearest from the full-resolution layer through the snapshot's centre map:
  // AImage (B's size) takes the colours, AMask (B's size; null when the layer shows no
  // mask) the mask values. Image targets move the image (and a linked mask), mask targets
  // the mask alone; within a selection only its selected part moves. False, writing
  // nothing, when the frame is concave (the layer is left out while it is) or the map
  // cannot be had. quick: the quick picture of a drag at level 0 as well, whatever the
  // frame does (the merge thread's first, light picture of a transform).
  bool PreviewLayer(CLayerData& S, int32_t L, const sBox& B, TMTC& AImage, TChannel* AMask,
                    bool quick = false);

  // The display entry points the merges call for a layer under transform: APaperBox (paper
  // pixels of level AImageIndex) of ASrcLayer as the transform will leave it, put at ADstPos
  // of ADstImage. CopyTransformImage copies the pixels (no opacity, no mask) and draws also
  // for a concave frame as far as a map can be had (the centre map never is for one);
  // BltTransformImage and MixTransformImage
  // compose with the layer's blit or mix routine, its mask as it will be, at AOpacity, and
  // draw nothing for a concave frame. AMixVersion (and AVersion) is the merge's compose
  // version, so that the picture matches the layer's own composition once applied. AFlat
  // and AMask are the caller's scratch of at least the box's size (AMask null: no mask is
  // drawn). True when something was drawn. quick as for PreviewLayer.
  bool CopyTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos, const sBox& APaperBox,
                          int32_t AImageIndex, uint32_t AOpacity, TMTC& AFlat, bool quick = false);
  bool BltTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos, const sBox& APaperBox,
                         int32_t AImageIndex, uint32_t AOpacity, int32_t AVersion, TMTC& AFlat,
                         TChannel* AMask, bool quick = false);
  bool MixTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos, const sBox& APaperBox,
                         int32_t AImageIndex, uint32_t AMixVersion, uint32_t AOpacity, TMTC& AFlat,
                         TChannel* AMask, bool quick = false);

  // A layer set's composite ASrcImage (box APaperBox at ASrcPos in it) put at ADstPos of
  // ADstImage through the set's mask as the running transform will leave it (its members
  // were composed moved already), with the set's blit (ABlt) or mix routine at AOpacity in
  // the merge's compose version. AMask is the caller's scratch of the box's size. Nothing
  // is drawn for a concave frame; true when something was drawn.
  bool BlendTransformMask(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ASrcPos, CLayerData& ASrcLayer,
                          TPoint ADstPos, const sBox& APaperBox, int32_t AImageIndex, uint32_t AOpacity,
                          int32_t AVersion, bool ABlt, TChannel& AMask, bool quick = false);
  // A moved clipping base's group band (box APaperBox at ABandPos in ABand: the moved base
  // with its clipped layers on it) put at ADstPos of ADstImage as the moved layer is laid:
  // each pixel's alpha times the base's tone, then times AMask (the base's mask as the
  // transform leaves it, the box's size), the base's blit (ABlt) or mix routine handed that
  // times the base's opacity.
  bool LayTransformBase(TMTC& ADstImage, const TMTC& ABand, TPoint ABandPos, CLayerData& ABase, TPoint ADstPos,
                        const sBox& APaperBox, int32_t AImageIndex, int32_t AVersion, bool ABlt,
                        const TChannel& AMask);
  // ---- the picture at rest ---------------------------------------------------------------
  // While the frame rests, the display shows layer S as the apply will leave it: the apply's
  // own renderers run once over the part of the transform rectangle on the paper, and the
  // display entry points read that picture (box-averaged above level 0) instead of the quick
  // nearest one, for as long as the snapshot is the one it was made from. The picture is
  // drawn with maps and grids of its own, so it may be drawn on the merge thread while the
  // window merges; the frame must not change meanwhile (the window stops the merge thread
  // first). The finished picture is published under a lock, so passes on either thread
  // may read it.
  // S may also be a layer set's end, whose linked mask alone moves (the caller decides that
  // it moves). False (nothing kept) for the selection target, a concave frame, a frame not
  // snapped, a stop or a lack of memory.
  // abandoned (when given) is asked once a row or a grid band besides the stop flag: true
  // leaves the drawing at once, nothing kept.
  bool renderRestPicture(CLayerData& S);
  // The same in two steps, for a picture drawn on the merge thread: the frame is taken on
  // the window's thread while no pass runs, and the pictures are drawn from that copy
  // alone, so the window may edit the frame meanwhile.
  void prepareRestPictures();
  bool drawRestPicture(CLayerData& S, const std::function<bool()>& abandoned = {});
  void dropRestPictures();
  // The grids a resting picture is drawn from are kept from one rest to the next; this
  // lets them go, so the next drawing builds them afresh (only while no pass runs).
  void dropRestGrids() { FRestRenderer.reset(); }
  bool hasRestPicture(const CLayerData& S) const;

  // Frame rectangles: the view frame's bounds and the untransformed frame's bounds.
  void calcTransformRect(sRect& ARect) const;
  void calcFirstRect(sRect& ARect) const;

  // ---- quick preview ---------------------------------------------------------------------
  // While a handle is dragged the display may trade the mapping method's renderer for
  // nearest sampling (the renderers at full size cost several times as much per frame);
  // whoever knows of the drag sets this, and the picture at rest uses the method again.
  bool QuickPreview() const;
  void setQuickPreview(bool Value) { FQuickPreview.store(Value, std::memory_order_relaxed); }

  // ---- stop flag -----------------------------------------------------------------------
  // The private renderer of the resting picture answers its owner's flag as well.
  bool StopMergeFlag() const {
    return FStopMergeFlag.load(std::memory_order_relaxed) || (FStopOwner && FStopOwner->StopMergeFlag());
  }
  void setStopMergeFlag(bool Value) { FStopMergeFlag.store(Value, std::memory_order_relaxed); }
  // What the long loops of the maps, the grids and the renderers ask once a row or a band:
  // the stop flag, or while a resting picture is drawn the merge pass's own test as well
  // (a new request leaves the drawing as promptly as a stop).
  bool stopAsked() const { return StopMergeFlag() || (FAbandoned && (*FAbandoned)()); }

  // ---- data model (read by the document and the renderers) ------------------------------
  bool FIsTransformSelect = false;
  bool FIsTransformImage = false;
  TStdTransformPoints FViewPoints{}, FSnapViewPoints{}, FTransPoints{}, FFirstPoints{},
      FDragStartTransPoints{};
  eTransformCommand FTransformCommand = tcDoNothing;
  float FScaleW = 100, FScaleH = 100;
  int32_t FFirstWidth = 0, FFirstHeight = 0;
  sBox FLastUdtBox{0, 0, 0, 0};
  float FDistortionH = 0, FDistortionV = 0;
  eMarkerType FMarkerTypeNow = mtTopLeft;
  float FFrameAngle = 0, FLastAngle = 0, FLastOptAngle = 0, FRotateAngle = 0;
  bool FIsMovedAnchor = false;
  float FMoveDx = 0, FMoveDy = 0;
  TPointF FVanishingPoint1{0, 0}, FVanishingPoint2{0, 0};
  bool FHasVanishingPoint1 = false, FHasVanishingPoint2 = false;
  eMarkerType FMarkerTypeOnAnchor = mtCenter;
  TPointF FDatumPos{0, 0}, FLastDatumPos{0, 0};
  TPointF FDragStartPos{0, 0}, FLastDragPos{0, 0};
  std::unique_ptr<TChannel> FBaseSelection, FSplitSelection;
  std::unique_ptr<TChannel> FTrnsSelection, FTrnsResultSelection;
  // Shared with the private renderer of the resting picture (it is read-only there).
  std::shared_ptr<CMaskData> FBaseMask;
  sRect FBeforeMaskRect{0, 0, 0, 0}, FTrnsMaskRect{0, 0, 0, 0};
  TPoint FTrnsMaskPos{0, 0}, FTrnsMaskViewPos{0, 0};
  CMaskMngr* FMaskMngr = nullptr;
  std::unique_ptr<TMTC> FBaseImage, FTrnsImage;
  std::unique_ptr<CLayerData> FBaseLayer, FDelLayer;  // the older apply path's layer copies
  TPoint FTrnsImagePos{0, 0}, FTrnsImageViewPos{0, 0};
  int32_t FLyrTrans = 0;
  int32_t FActiveLayerIndex = 0;
  CLayerMngr* FLayerMngr = nullptr;
  bool FModify = false;
  bool FIsSimpleTrans = true;
  eTransformTarget FTransformTarget = ttLayerImage;
  eTransformMethod FTransformMethod = tmMesh;
  eMappingMethod FMappingType = mmAnisotropic;
  uint16_t FPerspectiveRatio = 100, FSnapPerspectiveRatio = 0;
  sSize FPaperSize{0, 0};
  std::vector<std::unique_ptr<CBlockVMTC>> FRipmapArray;
  std::vector<std::unique_ptr<CBlockVCH>> FRipmapMaskArray, FRipmapSelectionArray;
  int32_t FXRipmapCount = 0, FYRipmapCount = 0;
  TTransformPosMaps FMaps;      // merge passes and the apply
  TTransformPosMaps FAntsMaps;  // the selection outline on the main thread
  uint32_t FTransformProcVersion = 3;
  TCalcBilinearColorProc FCalcBilinearColorProc = calcBilinearColorAlpha;
  eTransformMode FTransformMode = tmFreeTransform;
  bool FIsSetFirstParam = false;
  bool FForceScaleProportionally = false;

 private:
  std::atomic<bool> FStopMergeFlag{false};
  std::atomic<bool> FQuickPreview{false};

  void runCommand(float ADx, float ADy, TPointF pos, bool AStoredAngle);
  void addMoveDelta(float dx, float dy);
  bool addRotateAngle(TPointF pos);
  void updateViewPoints();
  void flipFinish();
  void finishCommand();
  bool moveCorner(int m, int o, bool constrained, float dx, float dy);
  bool moveSide(int m, int o, bool constrained, float dx, float dy);
  void fitProportional(bool toAnchor, float& dx, float& dy) const;
  bool fitSideLine(float& dx, float& dy) const;
  bool calcAnchorDelta(bool a, bool b, float dx, float dy, float& odx, float& ody);
  TPointF anchorPivot() const;
  void scaleFramePoints(const TStdTransformPoints& S, TPointF pivot, float W, float H);
  void snapAnchor(TPointF pos, float d);
  void skewFramePoints(TStdTransformPoints& P, bool mode, float h, float v) const;
  // What the paper-wide maps in FMaps were last built from for the display: the centre or
  // the anisotropic map (they share one array), and the corner map.
  static constexpr int32_t kPreviewCentreMap = 0, kPreviewRipmapMap = 1;
  struct SPreviewKey {
    TStdTransformPoints P{};
    uint32_t ratio = 0, version = 0;
    int32_t level = -1, kind = 0;
    int64_t built[4] = {0, 0, 0, 0};  // the part of the map written (level coordinates)
  } FPreviewKey, FPreviewCornerKey;
  // The maps, the content rectangle, the grids and FBaseImage are the display's caches.
  // The window's view merge and a merge-thread pass may draw at the same time, at one
  // level or at two: one quick render at a time builds and reads them, or a render would
  // read entries another one clears or rebuilds for its own box and level.
  std::mutex FPreviewLock;
  // The layer's content rectangle, found once per transform (setFirstParam forgets it): a
  // layer under transform is the transform's source and is not painted meanwhile, and
  // scanning a large layer for it cost more than drawing a frame.
  struct SPreviewContent {
    const void* src = nullptr;
    TPoint vp{0, 0};
    bool valid = false, has = false;
    sRect r{0, 0, 0, 0};
  } FPreviewContent;
  bool previewContentRect(CLayerData& S, sRect& r);
  bool previewMapReady(int32_t L, int32_t kind, const posmap::Rect64& C);
  bool previewCornersReady(const posmap::Rect64& C);
  // What a grid (or FBaseImage) was last filled from, so that the display refills it only
  // when its source, place or levels change.
  struct SGridKey {
    const void* src = nullptr;
    int32_t kind = -1, U = -1, V = -1;
    sRect r{0, 0, 0, 0};
    TPoint a{0, 0}, b{0, 0};
    bool covers(const SGridKey& k) const;
    // The same source, place and kind, whatever the levels filled.
    bool sameSource(const SGridKey& k) const;
  };
  SGridKey FImageGridKey, FMaskGridKey, FSelGridKey, FBaseImageKey;
  // Each fill answers false when a stop left it unfinished; its key then stays empty, so
  // that the next fill starts over. With keep, a grid of the same source gains only the
  // levels it lacks.
  bool fillImageGrid(CLayerData& S, const sRect& content, int32_t U, int32_t V, bool keep);
  // Where level (0, 0) of the image grid holds the layer's content, and its copy there.
  sRect imageLevel0Region(const CLayerData& S, const sRect& content) const;
  bool copyImageLevel0(CLayerData& S, const sRect& content);
  // The apply's fill: the levels of need (level (u, v) at v * FXRipmapCount + u) and those
  // they are reduced from, no others; have holds the levels filled so far (empty at first:
  // level (0, 0) is then copied from the layer). The grid's key is cleared.
  bool fillImageGridLevels(CLayerData& S, const sRect& content, const std::vector<uint8_t>& need,
                           std::vector<uint8_t>& have);
  bool fillMaskGrid(CLayerData& S, const sRect& B, int32_t U, int32_t V, bool keep);
  bool fillImageWithSelectionGrid(CLayerData& S, int32_t U, int32_t V, bool keep);
  void copyImageWithSelectionIntegration(TMTC& D, CLayerData& S, const sBox& box, int32_t sx, int32_t sy);
  void copyImageWithSelectionOld(TMTC& D, CLayerData& S, const sBox& box, int32_t sx, int32_t sy);
  bool fillMaskWithSelectionGrids(CLayerData& S, int32_t U, int32_t V, bool keep);
  // The display renderers; D null renders the mask alone.
  struct SPreviewSrc;
  static bool imageMovesFor(eTransformTarget target);
  bool renderLayer(CLayerData& S, int32_t L, const sBox& B, TMTC* D, TChannel* DM, eTransformTarget target,
                   bool quick = false);
  bool renderNearest(const SPreviewSrc& src, int32_t L, const sBox& B, TMTC* D, TChannel* DM,
                     eTransformTarget target, const posmap::Rect64& R);
  bool renderAnisotropic(const SPreviewSrc& src, const sBox& B, TMTC* D, TChannel* DM, eTransformTarget target,
                         const posmap::Rect64& R);
  bool renderIntegration(const SPreviewSrc& src, const sBox& B, TMTC& D, TChannel* DM, const posmap::Rect64& R);
  struct SRestPicture {
    const CLayerData* layer = nullptr;
    TStdTransformPoints P{};
    uint32_t ratio = 0, version = 0;
    sRect rect{0, 0, 0, 0};        // paper pixels of level 0
    std::unique_ptr<TMTC> image;   // null when the image does not move
    std::unique_ptr<TChannel> mask;  // null when the mask does not move
    bool withSel = false;            // rendered within the selection
  };
  mutable std::mutex FRestLock;
  std::vector<std::shared_ptr<const SRestPicture>> FRestPictures;
  // The apply's renderers rebuild the maps and grids they sample. The resting picture is
  // drawn on the merge thread while the window's own merges read this transformer's maps
  // and grids, so it is drawn by a private transformer: a copy of the frame, the method
  // and the sources, with maps and grids of its own. One picture is drawn at a time
  // (FRestRenderLock); the grids are kept from one picture to the next.
  std::mutex FRestRenderLock;
  std::unique_ptr<TSelectTransform> FRestRenderer;
  const TSelectTransform* FStopOwner = nullptr;
  // Set on the private renderer while it draws a picture (under FRestRenderLock).
  const std::function<bool()>* FAbandoned = nullptr;
  TSelectTransform& restRenderer();
  std::shared_ptr<const SRestPicture> restPicture(const CLayerData& S) const;
  bool restLayer(const SRestPicture& P, CLayerData& S, int32_t L, const sBox& B, TMTC* D, TChannel* DM,
                 bool imageMoves, bool maskMoves) const;
  void buildFirstPoints(const sRect& r);
  int32_t allocateRipmaps();
  bool ensureRipmapMaps();
  void splitTransImage(CLayerData& L, const sBox& box, const sRect& content);
  void freeOldSources();
};

// The command table: mode x 16 + marker class x 8 + modifier keys.
extern const eTransformCommand kTransformCommandTable[96];

}  // namespace zv
