// What the undo records and the document's undo manager need of the document
// around them: a layer, the layer list, the paper with its selection masks and
// rulers, and the text tool's character list. The layer list and the paper
// implement these; the undo code never sees their classes, so it is built and
// tested before them and never holds more of them than it restores.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/undo/undoHeld.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CBlockVMTC;
class CBlockVCH;
class TRulerMngr;
class CLayerMngr;
class CMaskMngr;
class CMaskData;

// The five levels of a layer pyramid and of its mask.
inline constexpr int32_t kUndoLevelCount = 5;

// The entries of the layer list as a record sees them.
enum class eUndoLayerKind : uint8_t { raster, text, setBegin, setEnd };

// Whole-store mirrorings the pixel-command records apply again to undo themselves.
enum class eUndoFlip : uint8_t { leftRight, topBottom, halfTurn };

// The text tool's character list.
class IFontList {
 public:
  virtual ~IFontList() = default;
  // A new list holding copies of this one's characters, alignment, vertical flag and mask.
  virtual std::unique_ptr<IFontList> clone() const = 0;
  // Replaces the characters by copies of src's, with its alignment, vertical flag and mask.
  virtual void copyAll(const IFontList& src) = 0;
  // The characters as one string without CR and LF.
  virtual void getText(std::u16string& s) const = 0;
  // 4 bytes per character.
  virtual uint32_t calcMemSize() const = 0;
};

// One entry of the layer list. Pointers to a layer stay valid while the layer is
// in the document or held by an undo record.
class IUndoLayer {
 public:
  virtual ~IUndoLayer() = default;

  virtual int32_t undoIndex() const = 0;
  virtual int32_t undoUniqueID() const = 0;
  virtual eUndoLayerKind undoKind() const = 0;

  // Level 0..4 of the image pyramid (32-pixel blocks down to 2); null when absent.
  virtual CBlockVMTC* undoImage(int32_t level) = 0;
  // Level 0..4 of the layer mask (64-pixel blocks down to 4); null without a mask.
  virtual CBlockVCH* undoMaskLevel(int32_t level) = 0;
  virtual bool undoHasMask() const = 0;

  // Rebuilds the reduced levels over box (the whole image when null), giving back
  // uniform blocks, and the thumbnail. False: memory ran out and some levels are stale.
  virtual bool undoUpdateMipmaps(const sBox* box) = 0;
  virtual void undoUpdatePreview() = 0;
  virtual void undoUpdateMaskMipmaps() = 0;
  virtual void undoUpdateMaskPreview() = 0;

  // Paper position = image position - view position.
  virtual TPoint undoViewPos() const = 0;
  virtual void undoSetViewPos(TPoint p) = 0;
  virtual sSize undoViewSize() const = 0;
  virtual TPoint undoMaskViewPos() const = 0;
  virtual void undoSetMaskViewPos(TPoint p) = 0;
  virtual sBox undoTextBox() const = 0;
  virtual void undoSetTextBox(const sBox& b) = 0;
  virtual TPoint undoTextDstPos() const = 0;
  virtual void undoSetTextDstPos(TPoint p) = 0;

  // Text layers: every character's colour inverted, alpha forced to 255, text redrawn.
  virtual void undoInvertTextColor() = 0;

  // Attributes that value records save and put back.
  virtual uint8_t undoOpacity() const = 0;
  virtual void undoSetOpacity(uint8_t v) = 0;
  virtual bool undoDitherEnable() const = 0;
  virtual uint8_t undoDither() const = 0;
  virtual void undoSetDither(bool on, uint8_t amount) = 0;
  virtual TLayerMode undoMode() const = 0;
  virtual bool undoVisible() const = 0;
  virtual void undoSetVisible(bool v) = 0;
  virtual bool undoLockTransparent() const = 0;
  virtual void undoSetLockTransparent(bool v) = 0;
  virtual uint8_t undoLinkMask() const = 0;
  virtual void undoSetLinkMask(uint8_t v) = 0;
  virtual bool undoClipped() const = 0;
  // ChangeUnderLyrClip: also sets a set's paired entry; returns the previous value.
  virtual bool undoChangeClip(bool clip) = 0;
  virtual std::u16string undoTitle() const = 0;
  virtual void undoSetTitle(const std::u16string& s) = 0;
  virtual bool undoIsTextLayer() const = 0;
  virtual void undoSetTextLayer(bool text) = 0;
  // The layer's character list, created when absent and asked to; null otherwise.
  virtual IFontList* undoTextList(bool create) = 0;
  virtual bool undoLocked() const = 0;  // the edit lock
  virtual void undoSetLocked(bool v) = 0;
  // The colour tag of the layer panel: its kind and RGB value.
  virtual void undoSheetColor(int32_t& kind, uint32_t& color) const = 0;
  virtual void undoSetSheetColor(int32_t kind, uint32_t color) = 0;
  virtual bool undoEffectTone() const = 0;
  virtual void undoSetEffectTone(bool v) = 0;
  // Installs a screen-tone pattern (the layer takes it over; empty for none) and
  // hands back the previous one with the routine that frees it.
  virtual CUndoHeld undoExchangeTone(CUndoHeld tone) = 0;
  // A copy of the layer's screen-tone pattern; empty when it has none.
  virtual CUndoHeld undoCopyTone() const = 0;
};

// The layer list.
class IUndoLayerHost {
 public:
  virtual ~IUndoLayerHost() = default;
  virtual int32_t undoLayerCount() const = 0;
  virtual IUndoLayer* undoLayerAt(int32_t idx) = 0;
  // The index of the first layer with that unique identifier; -1 when none.
  virtual int32_t undoFindLayer(int32_t id) const = 0;
  // Sets a layer's blend mode through the document's blend table.
  virtual void undoSetLayerMode(int32_t idx, TLayerMode mode) = 0;
};

// One selection mask of the document's mask list.
class IUndoSelMask {
 public:
  virtual ~IUndoSelMask() = default;
  virtual int32_t undoUniqueID() const = 0;
  virtual bool undoHasData() const = 0;
  virtual sSize undoSize() const = 0;  // the channel's width and height
  virtual TPoint undoViewPos() const = 0;
  virtual void undoSetViewPos(TPoint p) = 0;
  // Mirrors the whole channel.
  virtual bool undoFlip(eUndoFlip how) = 0;
  virtual void undoUpdateMipmaps() = 0;
  virtual void undoUpdatePreview() = 0;
};

// The document.
class IUndoPaperHost {
 public:
  virtual ~IUndoPaperHost() = default;
  virtual sSize undoPaperSize() const = 0;
  virtual uint32_t undoPaperColor() const = 0;
  virtual void undoSetPaperColor(uint32_t c) = 0;
  virtual IUndoLayer* undoActiveLayer() = 0;
  virtual int32_t undoMaskCount() const = 0;
  virtual int32_t undoActiveMaskIndex() const = 0;    // -1 when none
  virtual IUndoSelMask* undoMaskAt(int32_t idx) = 0;  // null outside the list
  // Installs a ruler list and hands back the one it replaces.
  virtual std::unique_ptr<TRulerMngr> undoReplaceRulerMngr(std::unique_ptr<TRulerMngr> m) = 0;

  // What the whole-canvas records need. A paper that cannot do one refuses (the
  // defaults), and the record's restore then fails.
  // Turns the whole document by 90 degrees (right or left); rotAll turns the
  // selection masks and rulers too.
  virtual bool undoRot90(bool /*right*/, bool /*rotAll*/) { return false; }
  // Installs a layer list, makes it the undo manager's layer list, resizes the
  // paper to w x h and hands back the list it replaces; null when refused.
  virtual std::unique_ptr<CLayerMngr> undoReplaceLayerMngr(int32_t /*w*/, int32_t /*h*/,
                                                           std::unique_ptr<CLayerMngr> m);
  // Installs a selection-mask list for a paper of w x h and hands back the old one.
  virtual std::unique_ptr<CMaskMngr> undoReplaceMaskMngr(int32_t /*w*/, int32_t /*h*/,
                                                         std::unique_ptr<CMaskMngr> m);
  // Subtracts pos from the view position of every selection mask; false when none.
  virtual bool undoMoveMask(TPoint /*pos*/) { return false; }
  // Where the old paper's origin lies in a resized paper for a placement (pgType).
  virtual void undoUpdateMaskPreviews() {}
  // Puts a selection mask at idx and hands back the one it replaces; null (nothing
  // changed) when refused.
  virtual CMaskData* undoReplaceSelMask(int32_t /*idx*/, CMaskData* /*md*/) { return nullptr; }

  // What the selection-mask and ruler records restore through. A paper without
  // them refuses, and the record's restore fails.
  virtual CMaskMngr* undoMaskList() { return nullptr; }
  virtual TRulerMngr* undoRulerList() { return nullptr; }
  // The visible and enabled switches of the selection, set without recording.
  virtual void undoSetMaskState(bool /*visible*/, bool /*enabled*/) {}
};

}  // namespace zv
