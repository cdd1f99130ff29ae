// One entry of a document's layer list: a raster layer (a five-level tiled pyramid),
// a text layer, or one of the two entries that bracket a layer set. Beside the pixels it
// carries its blend row, opacity, visibility, locks, clipping flag, optional layer mask,
// screen tone, dither state and panel attributes. The blend table and the compositing of
// a layer onto a flat image or into another layer live here too (LayerTable.cpp,
// LayerCompose.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/undo/undoHost.h"
#include "document/undo/undoList.h"
#include "pixels/ColorMath.h"
#include "pixels/TrueCnvs.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "document/layers/LayerText.h"

namespace zv {

struct STextLayerChunk;  // a text layer's characters as the document file stores them

// ---- the blend table ----------------------------------------------------------------------
struct SLayerParam {
  TLayerMode mode;
  const char* Name;  // always empty: panels take mode names from their own texts
  sBGRA bg;          // neutral colour of a new layer of this mode (alpha 0)
  fptrPixelPut4core fnPutA;
  fptrPixelPut4core fnPut;
  sBGRA c0;  // base colour of the legacy mixer
  fptrPixelPut4core fnBlt;
  fptrPixelPut4core fnMix;
  bsMixTypeFlag flags;
};
using TLayerParamTable = SLayerParam[LM_COUNT];

// Row of the program's table; none for a mode (masked to 7 bits) above 22.
// A layer title (UTF-8) as the records and events hold it.
std::u16string titleToUtf16(const std::string& s);
const SLayerParam* getLayerParam(uint32_t mode);

// The document's copy of the table for a layer-bind version: the older pass-through mix
// up to 0x70000 and the older saturation routines up to 0xA0000 (both inclusive).
void buildLayerParamTable(TLayerParamTable& table, uint32_t bindVersion);

struct SLegacyMixPair {
  TLayerMode dst, src;
  fptrPixelPut4core fn;
};
// The first 2, 2, 4 or 6 entries are in force for a version low half of 0, 1, 2 or 3+.
const SLegacyMixPair* findLegacyMixPair(TLayerMode dstMode, TLayerMode srcMode, uint32_t versionLow);
// The routine of the merge with code 0, per source mode.
fptrPixelPut4core getMixWithRoutine(uint32_t mode);

// Combined weight of a layer opacity and an outer opacity: (a x b x 32897) >> 23.
inline uint32_t combineOpacity(uint32_t a, uint32_t b) { return uint32_t((uint64_t(a) * b * 32897u) >> 23); }

// ---- dithering ----------------------------------------------------------------------------
// The state of one dithered composite: the routine it wraps, its own copy of the random
// source and the threshold. Each composite builds its own, so two composites at once (the
// merge thread and the main thread) never share a sequence.
struct SDitherState {
  fptrPixelPut4core fn;
  SRand rnd;
  uint8_t threshold;
  // Draws the next value; the routine runs only when it lies below threshold x alpha / 255.
  void put(sBGRA* dst, uint32_t col, uint8_t w) {
    const uint32_t t = mul255(threshold, col >> 24);
    const uint32_t r = uint32_t(randNext(rnd));
    if (t > r) fn(dst, col, w);
  }
};

// ---- the layer --------------------------------------------------------------------------
enum eLayerType : uint8_t { ltRaster = 0, ltText = 1, ltSetBegin = 2, ltSetEnd = 3 };
enum TLayerMaskCreateType : uint8_t { lmReveal = 0, lmHide = 1 };
enum TLayerSheetColor : uint8_t {
  lscNone,
  lscRed,
  lscOrange,
  lscYellow,
  lscGreen,
  lscBlue,
  lscViolet,
  lscGray,
  lscCustomRGB
};
struct TLayerSheetColorInfo {
  TLayerSheetColor SheetColor = lscNone;
  uint32_t CustomSheetColor = 0;
};

class CPat8;
// The values of the layer-options dialog but the layer's name.
struct SLayerOptionFields {
  int16_t X = 0, Y = 0;
  bool Crop = false;
  TLayerMode LayerMode = LM_STD;
  uint8_t Opaque = 255;
  TLayerSheetColorInfo SheetColor;
  bool Dither = false;
  uint8_t DitherDensity = 0;
  eLayerType LayerType = ltRaster;
  bool Locked = false;
  bool EffectPattern = false;
  // The dialog: a copy of the layer's tone or the one chosen. The command (bit 0x200):
  // the layer's new tone, of which the layer takes a copy.
  std::shared_ptr<const CPat8> Pattern;
};

// What the layer-options dialog shows and hands back, as the paper's command takes it:
// the name as the records hold it (UTF-16), so the dialog's answer goes to the command
// without a copy.
struct TLayerOptionValue : SLayerOptionFields {
  std::u16string Name;
};

inline constexpr int32_t kLayerLevels = 5;
inline constexpr int32_t kLayerBlockSize = 32;
inline constexpr int32_t kMaskBlockSize = 64;
inline constexpr int32_t kMaxGroupLevel = 250;

struct TLayerMaskData {
  std::vector<std::unique_ptr<CBlockVCH>> Masks;  // empty without a mask
  std::unique_ptr<TMTC> Preview;
  TPoint ViewPos{0, 0};
  bool Enabled = false;
  bool Link = false;
  uint8_t DefaultValue = 0;
};

// The mipmap origin of a view position on a level: v / 2^k rounded away from zero.
int32_t mipmapOrigin(int32_t v, int32_t level);

class CLayerData : public IUndoLayer {
 public:
  // A new empty entry with the next program-wide identifier; with undo it owns an undo
  // stack of 8 undo and 8 redo entries.
  CLayerData(int32_t idx, bool undo);
  ~CLayerData() override;
  CLayerData(const CLayerData&) = delete;
  CLayerData& operator=(const CLayerData&) = delete;

  // ---- construction ----
  bool createLayer(int32_t AWidth, int32_t AHeight, int32_t AMaxPreviewSize, TLayerMode ABlendMode,
                   eLayerType ALayerType);
  bool createLayer(CLayerData& ld);
  void destroyLayer();

  // ---- accessors ----
  CBlockVMTC* GetImage(int32_t AIndex) const;
  TMTC* GetTextImage(int32_t AIndex) const;
  CBlockVCH* GetFullLayerMask() const { return GetLayerMask(0); }
  CBlockVCH* GetLayerMask(int32_t AIndex) const;
  TLayerMaskData& readLayerMaskData() { return maskOwner().FLayerMask; }
  fptrPixelPut4core GetBltFuncPtr() const { return FLayerParam.fnBlt; }
  fptrPixelPut4core GetMixFuncPtr() const { return FLayerParam.fnMix; }
  // The layer's fnPutA; with dithering the caller wraps it in the state from ditherState().
  fptrPixelPut4core GetPutAFuncPtr(int32_t APart = 0) const;
  SDitherState ditherState(fptrPixelPut4core fn) const { return {fn, dizRand, Dither}; }
  TLayerMode GetMode() const { return FLayerParam.mode; }
  bool HasLayerMask() const { return !maskOwner().FLayerMask.Masks.empty(); }
  bool EnabledLayerMask() const { return HasLayerMask() && maskOwner().FLayerMask.Enabled; }
  bool isTextLayer() const { return FLayerType == ltText; }
  void setTextLayer(bool f) { writeLayerType(f ? ltText : ltRaster); }
  bool isDrawable() const { return FLayerType == ltRaster && !FLockEdit; }
  bool isSetEntry() const { return FLayerType == ltSetBegin || FLayerType == ltSetEnd; }
  void ChangeExpand() { FIsExpand = !FIsExpand; }
  bool IsExpand() const { return FIsExpand; }
  void SetSheetColor(TLayerSheetColor c, uint32_t custom) { FSheetColor = {c, custom}; }
  void SetEffectTone(bool e) { FEffectTone = e; }
  void SetLayerMaskEnabled(bool v) { FLayerMask.Enabled = v; }
  void writeLinkMask(bool v) { FLayerMask.Link = v; }
  void writeLocked(bool v) { FLockEdit = v; }
  void writeMaskViewPos(TPoint p) { FLayerMask.ViewPos = p; }
  TPoint readMaskViewPos() const { return maskOwner().FLayerMask.ViewPos; }
  uint8_t readDefaultMaskValue() const { return maskOwner().FLayerMask.DefaultValue; }
  bool readLinkMask() const { return maskOwner().FLayerMask.Link; }
  int32_t setGroupLevel(int32_t v);
  int32_t addGroupLevel(int32_t d) { return setGroupLevel(groupLevel + d); }
  void setLinkIndex(int32_t idx);
  void unlink() { setLinkIndex(0); }
  void setDitherState(uint32_t val) { initRand(dizRand, val, 0, 255); }
  void setIndex(int32_t idx) { index = idx; }
  void setUniqueID(int32_t id) { uniqueID = id; }
  int32_t GetMipmapOriginX(int32_t AIndex) const;
  int32_t GetMipmapOriginY(int32_t AIndex) const;
  TPoint GetMipmapOriginPos(int32_t AIndex) const { return {GetMipmapOriginX(AIndex), GetMipmapOriginY(AIndex)}; }
  int32_t GetMaskMipmapOriginX(int32_t AIndex) const;
  int32_t GetMaskMipmapOriginY(int32_t AIndex) const;
  CPatObj* readTone() const { return maskOwner().FTone.get(); }
  bool readEffectTone() const { return maskOwner().FEffectTone; }
  // A copy of a layer's pattern (a screen tone rebuilt from its attributes); none for none.
  static std::unique_ptr<CPatObj> copyTonePattern(const CPatObj* src);
  // Installs a tone (owned from now on) and hands back the previous one.
  std::unique_ptr<CPatObj> SetTone(std::unique_ptr<CPatObj> ATone);
  // The tone draws itself over the whole tone preview (when both exist).
  void DrawTonePreview();
  const TMTC* TonePreview() const { return FTonePreview.get(); }
  // What every new layer starts with: a round-dot tone, 55 lines at 300 dpi, 10 %.
  static std::unique_ptr<CPatObj> makeDefaultTone();

  // Setters that keep both entries of a layer set equal.
  bool Visible() const { return FVisible; }
  void setVisible(bool v);
  uint8_t Opacity() const { return FOpacity; }
  void setOpacity(uint8_t v);
  bool MaskProtected() const { return FLockTransparent; }
  void setMaskProtected(bool v);
  bool Locked() const { return FLockEdit; }
  bool isClipped() const { return FClipped; }
  bool ChangeUnderLyrClip(bool clip);  // returns the previous flag
  void setMode(TLayerMode m);          // the program table's row
  void SetMode(TLayerMode m) { setMode(m); }
  void SetLayerParam(const SLayerParam* p);
  eLayerType layerType() const { return FLayerType; }
  void writeLayerType(eLayerType t);
  CLayerData* layerSetPair() const { return FLayerSetPair; }
  void setLayerSetPair(CLayerData* p) { FLayerSetPair = p; }

  // ---- geometry ----
  sSize imageSize() const;
  void getLayerRect(sRect& r) const;
  bool getLayerMaskRect(sRect& ARect) const;
  bool checkViewPos(bool correct);
  bool checkMaskViewPos(bool correct);
  bool moveParallel(TPoint ofs);
  void OffsetLayerMask(int32_t AX, int32_t AY);
  void moveText(int32_t AX, int32_t AY);
  bool hasExtendSize() const;
  // stop(), when given, is asked between rows of blocks (the mask: lines of its scan); the
  // answer is false when it said yes.
  bool findRect(sRect& ARect, const std::function<bool()>& stop = {}) const;
  bool findMaskRect(sRect& ARect, const std::function<bool()>& stop = {}) const;
  uint32_t GetMaskedColor(int32_t AViewX, int32_t AViewY) const;

  // ---- pixels ----
  void clearImage();
  void fillAlpha(uint8_t cc);
  bool bltFrom(const TMTC& ASrcImage, TPoint ADstPos, uint8_t AAlpha, sBox box);
  void copyTo(TMTC& dst) const;
  void copyTo(TMTC& dst, sBox box) const;
  void Resize(int32_t AWidth, int32_t AHeight);

  // ---- previews ----
  bool resizePreview(int32_t w, int32_t h);
  void updatePreview();
  // The thumbnail's refresh put off until it is read (a played stroke's end: the next
  // stroke follows before anyone looks). Whoever reads the thumbnail's pixels reads them
  // through currentPreview(), which makes the refresh first.
  void markPreviewStale() { FPreviewStale = previewTC != nullptr; }
  bool previewStale() const { return FPreviewStale; }
  const TMTC* currentPreview() const {
    if (FPreviewStale) filterPreview();
    return previewTC.get();
  }
  void UpdateMaskPreview();
  void initPreview(bool tp);
  // The thumbnail filtered from the layer's levels as they are (the flag cleared).
  void filterPreview() const;

  // ---- mipmaps ----
  // False when a block of a reduced level could not be allocated: that level then lacks it.
  bool updateMipmapCaches(bool AShrinkMemory);
  bool updateMipmapCaches(sRect updateRect, bool AShrinkMemory);
  // The same for a set of levels held outside any layer (level 0 first).
  static bool updateMipmapCaches(std::vector<std::unique_ptr<CBlockVMTC>>& levels, sRect updateRect,
                                 bool AShrinkMemory);
  bool updateMipmapCaches(const sBox& ABox, bool AShrinkMemory) { return updateMipmapCaches(boxToRect(ABox), AShrinkMemory); }
  // False when a level's block found no memory (that part of the level is left as it was).
  bool UpdateMaskMipmapCaches();
  bool UpdateMaskMipmapCaches(sRect ARect);

  // ---- copying ----
  void copyAttr(CLayerData& src, bool ACopyTextData);
  bool copy(CLayerData& src);

  // ---- per-layer undo (used while the document has no undo manager of its own) ----
  bool hasUndo() const { return undoMngr != nullptr; }
  void freeUndo() { undoMngr.reset(); }
  void disposeUndo() {
    if (undoMngr) undoMngr->cleanAll();
  }
  bool canUndo() const { return undoMngr && undoMngr->canUndo(); }
  bool canRedo() const { return undoMngr && undoMngr->canRedo(); }
  uint64_t calcUndoMemSize() const { return undoMngr ? undoMngr->getUsedMemSize() : 0; }
  bool pushImageAll();
  bool pushImagePart(sBox box);
  // Restores the top record into the levels; with a view, copies the restored box of
  // level 0 into it; r receives the restored rectangle.
  bool doUndo(TMTC* view, TRect& r);
  bool doRedo(TMTC* view, TRect& r);
  uint32_t calcMemSize() const;

  // ---- layer masks ----
  bool CreateLayerMask(TLayerMaskCreateType AType);
  // From a selection: reveal keeps the selection's values (0 elsewhere), hide inverts them.
  bool CreateLayerMask(const CMaskData& ASrc, TLayerMaskCreateType AType);
  bool CreateLayerMask(const TChannel& ASrc, int32_t ADX, int32_t ADY, uint8_t AInitAlpha);
  bool CreateLayerMask(int32_t AX, int32_t AY, uint8_t AInitAlpha);
  bool CreateLayerMask(TLayerMaskData* ASrc, int32_t ADX, int32_t ADY);
  // The sides the mask gets when the form above rebuilds it moved by (ADX, ADY): the
  // moved mask and the paper together; false without a mask.
  bool movedMaskSize(int32_t ADX, int32_t ADY, int64_t& w, int64_t& h) const;
  bool CreateLayerMaskFromTransparency();
  void DeleteLayerMask();
  void DetachLayerMask(TLayerMaskData& out);
  void AttachLayerMask(TLayerMaskData& data);
  bool CreateLayerApplyMask(CLayerData& ASrcLayer);
  bool applyLayerMask(CLayerData& src);

  // ---- compositing onto a flat image (LayerCompose.cpp) ----
  bool mixToEx(TMTC& ADstImage, int32_t AMipmapIndex, const TPoint* APatternPos, uint32_t AOpacity, int32_t AVersion,
               sBox ASrcBox, TPoint ADstPos);
  bool bltToEx(TMTC& ADstImage, int32_t AMipmapIndex, const TPoint* APatternPos, uint32_t AOpacity, int32_t AVersion,
               sBox ASrcBox, TPoint ADstPos);
  bool bltToEx_Before55(TMTC& ADstImage, int32_t AMipmapIndex, uint32_t AOpacity, sBox ASrcBox, TPoint ADstPos);
  bool mixToEx_Before55(TMTC& ADstImage, int32_t AMipmapIndex, uint32_t AOpacity, int32_t AVersion, sBox ASrcBox,
                        TPoint ADstPos);
  void bltTo(TMTC& dst, int32_t X, int32_t Y);
  // The legacy mixer: box of level 0 laid at pos with the pair the version's table
  // names for this mode, else the two-step mix record; true when there was nothing to lay.
  bool mixToEx(TMTC& dst, TPoint pos, int32_t ver, sBox box);
  // The same over a whole level (clamped to 0..4) aligned with the paper (image
  // position = paper position + the level's mipmap origin); the dstPos form covers the
  // paper from dstPos on; parentAlpha scales the layer's opacity.
  bool mipmapMixToEx(TMTC& dst, int32_t mipmapIndex, int32_t ver);
  bool mipmapMixToEx(TMTC& dst, TPoint dstPos, int32_t ver, int32_t mipmapIndex);
  bool mipmapMixToEx(TMTC& dst, int32_t mipmapIndex, uint8_t parentAlpha, int32_t ver);
  // The oldest paint level's blits with the mode's classic pair and the layer's opacity:
  // the whole image at (X, Y), or the box (X, Y, w, h) of it at (X, Y).
  void oldBltTo(TMTC& dst, int32_t X, int32_t Y);
  void oldBltTo(CBlockVMTC& dst, int32_t X, int32_t Y);

  // ---- a flat image standing for this layer (the stroke working copy, a text image) ----
  // mask: a flat channel at maskPos (from the source box's corner); none or a disabled layer
  // mask falls back to the plain form. ADitherSeed, when given, seeds this composite's own
  // dither in place of the layer's state (which is only ever read, never advanced).
  bool bltFlatLayerImage(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, const TPoint* APatternPos,
                         const uint32_t* ADitherSeed, uint32_t AOpacity, int32_t AVersion, int32_t AMipmapIndex,
                         sBox ASrcBox, const TChannel* AMask = nullptr, TPoint AMaskPos = {0, 0});
  bool mixFlatLayerImage(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, const TPoint* APatternPos,
                         uint32_t AOpacity, int32_t AVersion, int32_t AMipmapIndex, sBox ASrcBox,
                         const TChannel* AMask = nullptr, TPoint AMaskPos = {0, 0});
  bool mixFlatLayerImageBefore55(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, uint32_t AOpacity,
                                 int32_t AVersion, sBox ASrcBox);

  // ---- compositing into another layer (this layer is the destination) ----
  bool bltWithEx(CLayerData& ASrcLayer, TPoint ADstPos, int32_t AVersion, sBox box);
  bool mixWithEx(CLayerData& ASrcLayer, TPoint ADstPos, int32_t AVersion, sBox box);
  // The oldest form, which the two above take for versions up to 0x30003: the legacy
  // pair or the two-step mix record; this layer's opacity becomes 255 after.
  bool mixWithEx_Before55(CLayerData& ld, TPoint pos, int32_t ver, sBox box);
  bool mixWithExWithMask(CLayerData& ASrcLayer, CBlockVCH* AMask, sBox ASrcBox, TPoint AMaskPos, TPoint ADstPos);
  bool mixWith(CLayerData& ld);
  bool mixWith(CLayerData& ld, TPoint pos, sBox box);
  // A flat image (text image) laid into level 0 with a routine and weight, blt-style.
  bool bltFromEx(const TMTC& ASrcImage, TPoint ADstPos, fptrPixelPut4core ABlendFunc, uint8_t AAlpha, sBox ASrcBox);

  // Blits with a pixel routine into level AImageIndex.
  bool bltFromEx(int32_t AImageIndex, const TMTC& ASrcImage, fptrPixelPut4core ABlendFunc, uint8_t AAlpha,
                 sBox ASrcBox, TPoint ADstPos);
  // ---- level replacement (LayerArea.cpp) ----
  // Installs a new level 0 and hands back the old one; the reduced levels follow its
  // size and are rebuilt. Null (nothing changed) without a new level or an image.
  std::unique_ptr<CBlockVMTC> replaceImage(std::unique_ptr<CBlockVMTC> tc);

  // ---- what the document's undo records see of the layer (LayerUndo.cpp) ----
  int32_t undoIndex() const override { return index; }
  int32_t undoUniqueID() const override { return uniqueID; }
  eUndoLayerKind undoKind() const override { return eUndoLayerKind(FLayerType); }
  CBlockVMTC* undoImage(int32_t level) override;
  CBlockVCH* undoMaskLevel(int32_t level) override;
  bool undoHasMask() const override { return HasLayerMask(); }
  bool undoUpdateMipmaps(const sBox* box) override;
  void undoUpdatePreview() override { updatePreview(); }
  void undoUpdateMaskMipmaps() override { UpdateMaskMipmapCaches(); }
  void undoUpdateMaskPreview() override { UpdateMaskPreview(); }
  TPoint undoViewPos() const override { return ViewPos; }
  void undoSetViewPos(TPoint p) override { ViewPos = p; }
  sSize undoViewSize() const override { return viewSize; }
  TPoint undoMaskViewPos() const override { return readMaskViewPos(); }
  void undoSetMaskViewPos(TPoint p) override { maskOwner().FLayerMask.ViewPos = p; }
  sBox undoTextBox() const override { return FTextBox; }
  void undoSetTextBox(const sBox& b) override { FTextBox = b; }
  TPoint undoTextDstPos() const override { return FTextDstPos; }
  void undoSetTextDstPos(TPoint p) override { FTextDstPos = p; }
  void undoInvertTextColor() override { invertTextColor(); }
  uint8_t undoOpacity() const override { return FOpacity; }
  void undoSetOpacity(uint8_t v) override { setOpacity(v); }
  bool undoDitherEnable() const override { return ditherEnable; }
  uint8_t undoDither() const override { return Dither; }
  void undoSetDither(bool on, uint8_t amount) override {
    ditherEnable = on;
    Dither = amount;
  }
  TLayerMode undoMode() const override { return GetMode(); }
  bool undoVisible() const override { return FVisible; }
  void undoSetVisible(bool v) override { setVisible(v); }
  bool undoLockTransparent() const override { return FLockTransparent; }
  void undoSetLockTransparent(bool v) override { setMaskProtected(v); }
  uint8_t undoLinkMask() const override { return readLinkMask() ? 1 : 0; }
  void undoSetLinkMask(uint8_t v) override { maskOwner().FLayerMask.Link = (v & 0x7F) != 0; }
  bool undoClipped() const override { return FClipped; }
  bool undoChangeClip(bool clip) override { return ChangeUnderLyrClip(clip); }
  std::u16string undoTitle() const override;
  void undoSetTitle(const std::u16string& s) override;
  // The title a UTF-16 name becomes, as undoSetTitle makes it.
  static std::string titleOf(const std::u16string& s);
  bool undoIsTextLayer() const override { return isTextLayer(); }
  void undoSetTextLayer(bool text) override { setTextLayer(text); }
  // Layers carry no character list yet.
  IFontList* undoTextList(bool create) override {
    if (!FTextList && create) FTextList = std::make_unique<CLayerTextList>();
    return FTextList.get();
  }
  bool undoLocked() const override { return FLockEdit; }
  void undoSetLocked(bool v) override { writeLocked(v); }
  void undoSheetColor(int32_t& kind, uint32_t& color) const override {
    kind = int32_t(FSheetColor.SheetColor);
    color = FSheetColor.CustomSheetColor;
  }
  void undoSetSheetColor(int32_t kind, uint32_t color) override;
  bool undoEffectTone() const override { return readEffectTone(); }
  void undoSetEffectTone(bool v) override { maskOwner().FEffectTone = v; }
  // Trades patterns held as CPatObj; anything else (an empty hold too) is handed back
  // and the layer keeps its pattern.
  CUndoHeld undoExchangeTone(CUndoHeld tone) override;
  CUndoHeld undoCopyTone() const override;

  // ---- fields (names as the document model uses them) ----
  int32_t index = 0;
  int32_t uniqueID = 0;
  std::string title;
  TPoint ViewPos{0, 0};
  sSize viewSize{0, 0};
  bool ditherEnable = false;
  uint8_t Dither = 255;
  std::vector<std::unique_ptr<CBlockVMTC>> FImages;
  TLayerMaskData FLayerMask;
  SLayerParam FLayerParam{};
  bool FVisible = false;
  bool FParentVisible = true;
  uint8_t FOpacity = 255;
  bool FLockTransparent = false;
  bool FLockEdit = false;
  SRand dizRand{};
  int32_t groupLevel = 0;
  int32_t linkIndex = 0;
  CBlockVMTC* imageTC = nullptr;
  // The layer's thumbnail: read its pixels through currentPreview().
  std::unique_ptr<TMTC> previewTC;
  mutable bool FPreviewStale = false;
  std::unique_ptr<CUndoMngr> undoMngr;
  eLayerType FLayerType = ltRaster;
  bool FIsExpand = true;
  CLayerData* FLayerSetPair = nullptr;
  bool FClipped = false;
  TPoint FTextDstPos{0, 0};
  sBox FTextBox{0, 0, 0, 0};
  std::vector<std::unique_ptr<TMTC>> FTextImages;
  TLayerSheetColorInfo FSheetColor;
  bool FEffectTone = false;
  std::unique_ptr<CPatObj> FTone;
  std::unique_ptr<TMTC> FTonePreview;
  // The characters of a text layer read from a document, kept as stored until the
  // text tool's character list takes them over; written back as they are.
  std::shared_ptr<STextLayerChunk> FStoredText;

  // ---- text layer images and layers built from a layer (LayerText.cpp) ----
  std::unique_ptr<CLayerTextList> FTextList;
  std::unique_ptr<CLayerTextList> FTextMaskList;
  void initTextLists(bool targetMask);
  bool makeTextImages();
  // Lays the text out at FTextDstPos into text images sized to FTextBox (grown to the
  // text when it spills over), then rebuilds their reductions.
  bool redrawText();
  void updateTextImageMipmap();
  bool resizeText(float raitoX, float raitoY, bool resizeTextOpt, bool undo);
  void invertTextColor();
  void copyTextImage(const CLayerData& src);
  // A quarter turn of a paper of the given size (before the turn) moves the text with its
  // box onto the turned box's middle; the characters stay upright, laid out as before,
  // and a turn the other way brings position and box back exactly.
  void turnTextQuarter(bool right, sSize paper);
  // A raster copy of a text layer covering the paper and the text; none otherwise.
  std::unique_ptr<CLayerData> getRasterizeLayer(int32_t previewSize);

  // ---- layers built from a layer (LayerBuild.cpp) ----
  // A raster layer of the given size holding this layer's level 0 at pos (view position
  // moved by pos); none when it cannot be built.
  std::unique_ptr<CLayerData> createResizeLayer(sSize size, TPoint pos, int32_t previewSize);
  // The base of a merge: this layer (raster or text) placed at AShiftViewPos in a raster
  // layer of ASize, its opacity in the alpha; its mask is copied, or with
  // AMergeLayerMask burnt into the alpha when enabled. None on any failure.
  std::unique_ptr<CLayerData> getBindBaseLayer(sSize ASize, TPoint AShiftViewPos, bool AMergeLayerMask,
                                               int32_t previewSize);
  // Folds a switched-on tone into level 0's alpha (read on the paper) and switches it
  // off, so that a layer merged onto this base is not screened by the base's tone.
  bool burnTone();
  // Composites a text layer's text image 0 into level 0 at its text box, through its
  // mask and tone; false for a source that is not a text layer.
  bool bltTextImage(CLayerData& ASrcLayer, uint8_t AAlpha, fptrPixelPut4core ABlendFunc);
  // The same on level AImageIndex at ADstPos; documents of 0x70000 and before blit this
  // layer's own text image plainly.
  bool bltTextImage(CLayerData& ASrcLayer, TPoint ADstPos, sBox ASrcBox, int32_t AImageIndex, uint8_t AAlpha,
                    fptrPixelPut4core ABlendFunc, int32_t AVersion);

 private:
  void bltPartOf(TMTC& dst, const sBox& box, TPoint at);
  // A set begin entry answers mask and tone questions from its end entry.
  const CLayerData& maskOwner() const {
    return (FLayerType == ltSetBegin && FLayerSetPair) ? *FLayerSetPair : *this;
  }
  CLayerData& maskOwner() { return (FLayerType == ltSetBegin && FLayerSetPair) ? *FLayerSetPair : *this; }
  bool buildReducedLevels();
  void initTextParam(bool keepImages);
  bool newMaskLevels(int32_t w, int32_t h, int32_t block0, int32_t levels, uint8_t fill);
  void finishNewMask();
  bool createMaskOverArea(sRect area, uint8_t fill);
  std::vector<CBlockVMTC*> levelPointers() const;
  bool popInto(TMTC* view, TRect& r, bool redo);
  bool legacyMix(TMTC& dst, CBlockVMTC& src, TPoint pos, sBox box, uint32_t opacity, int32_t ver);
};

// The program-wide identifier counter; starts at 0 and never resets.
int32_t nextLayerUniqueID();
// Makes every later identifier larger than id, so that identifiers a file brought along
// are never given again.
void reserveLayerUniqueID(int32_t id);

}  // namespace zv
