// Layer geometry: new layers and new layer lists that hold an existing layer moved,
// turned, scaled, cropped, resized or resampled to a new resolution, or cut along a
// selection. None of the builders changes its input (beyond giving back memory of
// uniform blocks); each returns a new object owned by the caller, or null when
// memory or a block commit failed. The document's commands swap the result in and
// hand the old object to undo.
#pragma once
#include <cstdint>
#include <memory>

#include "document/AnchorGrid.h"
#include "document/layers/layer2.h"
#include "pixels/ScaleImage.h"
#include "pixels/mask2.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

class IPaperHost;

// Texts of the list builders (debug output) and of the resolution progress.
extern const char* const kMakeResizeLayerExFailedText;  // "makeResizeLayerEx: Exception!"
extern const char* const kMakeResizeLayerFailedText;    // "makeResizeLayer: Exception!"
extern const char* const kMakeZoomLayerFailedText;      // "makeZoomLayer: Exception!"
extern const char* const kZoomProgressCaption;          // "Changing the resolution"
extern const char* const kZoomProgressLine;             // "Processing %s..."

// The area-average resampler between two tiled layer images. The source is only
// read (its uncommitted blocks through a spare pixel); blocks of the target are
// committed as pixels are addressed, and one that cannot be had takes the writes
// into a spare pixel instead of failing the run.
class CScaleLayerImage : public CScaleImage {
 public:
  CBlockVMTC* srcImg = nullptr;
  CBlockVMTC* dstImg = nullptr;
  CScaleLayerImage(CBlockVMTC* src, CBlockVMTC* dst);
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;
  // A target block that could not be had: its pixels went to the spare.
  bool lostBlock = false;

 private:
  sBGRA spare{};     // the target pixel held while a footprint is read
  sBGRA srcSpare{};  // a source pixel of an uncommitted block
};

// The layer's rectangle on the paper.
inline sRect layerRect(const CLayerData& ld) {
  sRect r;
  ld.getLayerRect(r);
  return r;
}

// ---- single layers ----
std::unique_ptr<CLayerData> makeMoveLayer(CLayerData& ld, sSize newSize, sSize maxPreview, sSize paper,
                                          TPoint newViewPos, TPoint dstPos);
// True on success: fitted receives the new layer, or stays null when the block grid
// would not change (the layer's memory is only shrunk then).
bool makeFitLayer(sSize paper, CLayerData& ld, std::unique_ptr<CLayerData>& fitted);
// True when ld was replaced by a fitted copy (the old layer freed).
bool fitLayer(sSize paper, std::unique_ptr<CLayerData>& ld);
std::unique_ptr<CLayerData> makeRot90Layer(sSize paper, CLayerData& ld, bool right);
// Turns about the paper centre; positive degrees turn clockwise on screen.
std::unique_ptr<CLayerData> makeRotateLayer(sSize paper, CLayerData& ld, float deg);
std::unique_ptr<CLayerData> makeRotateLayer2(sSize paper, CLayerData& ld, float deg);
std::unique_ptr<CLayerData> makeScaleLayer(sSize paper, CLayerData& ld, int32_t w, int32_t h);
std::unique_ptr<CLayerData> makeScaleLayer2(sSize paper, CLayerData& ld, int32_t w, int32_t h);
std::unique_ptr<CLayerData> makeCutOutsideLayer(CLayerData& ld, sSize paper, int32_t dx, int32_t dy);

// ---- canvas resize, one entry ----
// The image size of ld's entry on a canvas resized to newPaper with the old paper's origin
// at offset: its rectangle united with the new paper for a raster layer, and for every
// entry before version 2; the new paper otherwise. False past the largest edge.
bool resizedEntrySize(const CLayerData& ld, TPoint offset, sSize newPaper, int32_t ver, sSize& size);
// Lays src's entry out on that canvas in dst: a new entry of resizedEntrySize's size (the
// copy made for undo), or src itself (the change made in place, which replays use). Both
// forms come through here so that they leave the same entry: a raster layer's pixels at
// the same place and stored block for block alike, a text layer's or a set entry's empty
// image with the paper's origin at its own, its text moved by offset, the layer mask
// shifted, the tone in register with the old origin. In place an entry keeps its own
// attributes, and its mask when no shifted copy can be made. False when memory or an
// edge runs out (in place the entries before it are already changed). In place, kept is
// the entry's old picture when it was moved aside before (the entry's own store is then
// read as empty); without it the old picture is copied first.
bool resizeLayerEntry(CLayerData& src, CLayerData& dst, TPoint offset, sSize newPaper, int32_t ver,
                      sSize maxPreview, CBlockVMTC* kept = nullptr);

// ---- whole lists ----
// offset: the old paper's origin in the new paper.
std::unique_ptr<CLayerMngr> makeResizeLayerEx(CLayerMngr& list, TPoint offset, sSize newPaper, int32_t ver,
                                              IPaperHost* host = nullptr);
std::unique_ptr<CLayerMngr> makeResizeLayer(CLayerMngr& list, sBox box, sSize cropSize, bool copyAttr,
                                            IPaperHost* host = nullptr);
// First form (raster entries only), method 1 (reduction) or 2 (area average).
std::unique_ptr<CLayerMngr> makeZoomLayer(CLayerMngr& list, sSize newPaper, int32_t method, bool copyAttr,
                                          IPaperHost* host = nullptr);
// Second form: text layers, sets and layer masks too.
std::unique_ptr<CLayerMngr> makeZoomLayer(CLayerMngr& list, sSize newPaper, int32_t method, bool copyAttr,
                                          bool textOpt, IPaperHost* host);
std::unique_ptr<CLayerMngr> makeZoomLayerOld(CLayerMngr& list, sSize newPaper, bool copyAttr,
                                             IPaperHost* host = nullptr);
std::unique_ptr<CLayerMngr> makeZoomLayerHQ(CLayerMngr& list, sSize newPaper, bool copyAttr,
                                            IPaperHost* host = nullptr);
std::unique_ptr<CLayerMngr> makeZoomLayerHQ2(CLayerMngr& list, sSize newPaper, bool copyAttr, bool textOpt,
                                             IPaperHost* host = nullptr);

// ---- resampling ----
bool scaleLayerImage(CBlockVMTC& src, CBlockVMTC& dst);
bool scaleLayerImage2(CBlockVMTC& src, CBlockVMTC& dst);
bool scaleMaskImage2(CBlockVCH& src, CBlockVCH& dst);
// Replaces dst's layer image (every level, the reduced ones resized) by src's resampled
// to w x h: method 1 the reduction, else the first scaler or, with second, the second,
// laid over src's mode's neutral colour. src may be dst. Both forms of a resolution
// change (the copy made for undo and the change made in place, which replays use) come
// through here, so that they leave the same bytes in the blocks at the right and bottom
// edges past the image too: those bytes decide whether such a block gives its memory
// back as one colour, and a merge skips a clear one-colour block but lays the clear
// pixels of a committed one, which moves the colour below. Throws std::bad_alloc.
// from, when given, is src's picture (src's own store then reads as empty: its picture
// was moved aside).
void resampleLayerImage(CLayerData& src, CLayerData& dst, int32_t w, int32_t h, int32_t method, bool second,
                        CBlockVMTC* from = nullptr);
// Lays a text layer's or a set entry's entry out at a resolution change to paper np, the
// old paper scaled by sx, sy, in dst: a new entry of the scaled image size (the copy made
// for undo), or src itself (the change made in place, which replays use). Both forms come
// through here so that they leave the same entry: an empty image in the mode's colour with
// the paper's origin at its own, and, for text, the text scaled (relayout: laid out again
// at the new size, with textOpt as its option). In place an entry keeps its attributes.
void zoomPlainEntry(CLayerData& src, CLayerData& dst, sSize np, float sx, float sy, bool relayout, bool textOpt);
// Replaces ld's layer image by img (of the layer block edge), resizing the reduced levels;
// only img's pixels inside its image are taken. Throws std::bad_alloc when a block of the
// layer finds no memory (the layer is then left resized with part of img).
void installLayerImage(CLayerData& ld, CBlockVMTC& img);

// ---- splitting along a selection ----
// None when memory ran out on the way.
std::unique_ptr<CLayerData> makeLayerCopyInSelection(CLayerData& ld, CMaskData& mask);
// Gives memory to every block of ld that a cut by mask writes; false, those blocks given back,
// when one cannot have it (the pixels unchanged).
bool holdBlocksToCut(CLayerData& ld, CMaskData& mask);
// Throws std::bad_alloc, the layer unchanged, when a block it writes finds no memory.
bool cutLayerWithMask(CLayerData& ld, CMaskData& mask, int32_t mode);
// Throws std::bad_alloc, the layer in part changed, when a block it writes finds no memory.
bool maskLayerAlpha(CLayerData& ld, CMaskData& mask);

// The old paper's origin in the new paper for a placement (pgType); (0, 0) for an unknown one.
TPoint calcPlaceOffset(sSize newSize, sSize oldSize, int32_t place);

// The new size of one edge under a resolution factor: Floor(v x f + 0.5) in single
// precision, as a 64-bit value so that a caller can refuse what does not fit.
int64_t zoomEdge(int32_t v, float f);

// A text layer at a new resolution (factors sx, sy). relayout: its characters take
// sizes scaled by the factors and are laid out and drawn again (textOpt halves their
// spacing); otherwise, and for a layer without characters, only its box and the place
// its letters are drawn are scaled.
void zoomTextLayer(CLayerData& l, float sx, float sy, bool relayout, bool textOpt);

}  // namespace zv
