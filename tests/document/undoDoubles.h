// Test doubles of the document around the undo records: a layer with a real
// five-level pyramid (and optional mask pyramid), a layer list, a selection mask
// and a paper. Pixel flips are plain loops, independent of the stores' own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZvTest.h"
#include "document/undo/undoData.h"
#include "document/undo/undoHost.h"
#include "pixels/vtcReduce.h"
#include "rulers/rulerMngr.h"

namespace undotest {

using namespace zv;

// Every pixel of every level of a store, for byte-exact comparison.
template <class Store>
std::vector<uint32_t> pixels(Store& s) {
  // Only the store passed in is read, so a pyramid is compared with one call for each of its
  // levels.
  std::vector<uint32_t> v;
  v.reserve(size_t(s.Width()) * size_t(s.Height()));
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
  return v;
}

// The box is copied out before anything is written, as writing in place would overwrite pixels
// still to be read. The box must lie inside the store.
template <class Store>
void flipStore(Store& s, eUndoFlip how, const sBox& b) {
  std::vector<uint32_t> tmp(size_t(b.w) * size_t(b.h));
  for (int32_t y = 0; y < b.h; ++y)
    for (int32_t x = 0; x < b.w; ++x) tmp[size_t(y) * b.w + x] = s.getColor(b.x + x, b.y + y);
  for (int32_t y = 0; y < b.h; ++y)
    for (int32_t x = 0; x < b.w; ++x) {
      // A left-right flip mirrors x alone, a top-bottom flip y alone, and any other value mirrors
      // both, which is a half turn. In a box 5 wide, x = 1 reads column 3 when x is mirrored.
      const int32_t sx = how == eUndoFlip::topBottom ? x : b.w - 1 - x;
      const int32_t sy = how == eUndoFlip::leftRight ? y : b.h - 1 - y;
      s.setPixel(b.x + x, b.y + y, tmp[size_t(sy) * b.w + sx]);
    }
}

// The text is the whole state, so clone and copyAll carry nothing else over.
class FakeFontList : public IFontList {
 public:
  explicit FakeFontList(std::u16string t = u"") : text(std::move(t)) {}
  std::unique_ptr<IFontList> clone() const override { return std::make_unique<FakeFontList>(text); }
  void copyAll(const IFontList& src) override { src.getText(text); }
  void getText(std::u16string& s) const override { s = text; }
  // The size is counted as four for each char16_t unit, so a text of five units gives 20.
  uint32_t calcMemSize() const override { return uint32_t(4 * text.size()); }
  std::u16string text;
};

// Setters store plain values that getters hand back, and preview or mask updates only raise
// counters, so a test can see which calls an undo step made. The image levels are real stores, and
// their reduced levels are really rebuilt.
class FakeLayer : public IUndoLayer {
 public:
  FakeLayer(int32_t index, int32_t id, int32_t w, int32_t h, eUndoLayerKind kind = eUndoLayerKind::raster)
      : idx(index), uid(id), kindValue(kind) {
    images.push_back(std::make_unique<CBlockVMTC>(w, h));
    // Each reduced level has as many blocks as level 0, only smaller ones, so block (c, r) covers
    // the same part of the picture on every level. For 100 x 70 there are 4 x 3 blocks, and the
    // levels below measure 64 x 48, 32 x 24, 16 x 12 and 8 x 6.
    const int32_t cols = (w + 31) / 32, rows = (h + 31) / 32;
    for (int32_t b = 16; b >= 2; b /= 2)
      images.push_back(std::make_unique<CBlockVMTC>(b * cols, b * rows, b));
    view = {w, h};
  }
  // Mask blocks start at 64, so a 100 x 70 mask has 2 x 2 blocks and reduced levels of 64, 32, 16
  // and 8 pixels square. Call this once per layer: a second call appends its levels behind the
  // first five, where level 0 would still be the old mask.
  void addMask(int32_t w, int32_t h, uint32_t init) {
    const int32_t cols = (w + 63) / 64, rows = (h + 63) / 64;
    masks.push_back(std::make_unique<CBlockVCH>(w, h, 64, init));
    for (int32_t b = 32; b >= 4; b /= 2)
      masks.push_back(std::make_unique<CBlockVCH>(b * cols, b * rows, b, init));
  }
  // Writes level 0 and rebuilds the levels below the way a layer does.
  void paint(const sBox& b, zvtest::TestRng& rng) {
    // The box must lie inside level 0. Alpha is random like the colour, and the rebuild below also
    // counts in mipmapUpdates, so a test that checks this counter has to allow for its own
    // painting.
    for (int32_t y = b.y; y < b.y + b.h; ++y)
      for (int32_t x = b.x; x < b.x + b.w; ++x) images[0]->setPixel(x, y, uint32_t(rng.next()));
    undoUpdateMipmaps(nullptr);
  }

  int32_t undoIndex() const override { return idx; }
  int32_t undoUniqueID() const override { return uid; }
  eUndoLayerKind undoKind() const override { return kindValue; }
  // A level outside the pyramid gives null instead of failing; the mask version does so for every
  // level while there is no mask.
  CBlockVMTC* undoImage(int32_t level) override {
    return level >= 0 && level < int32_t(images.size()) ? images[size_t(level)].get() : nullptr;
  }
  CBlockVCH* undoMaskLevel(int32_t level) override {
    return level >= 0 && level < int32_t(masks.size()) ? masks[size_t(level)].get() : nullptr;
  }
  bool undoHasMask() const override { return !masks.empty(); }
  // The box is only recorded for tests to look at and does not narrow the work. A null box leaves
  // the last recorded one as it was.
  bool undoUpdateMipmaps(const sBox* box) override {
    ++mipmapUpdates;
    if (box) lastMipmapBox = *box;
    // Reduced levels by the layer's 2 x 2 rule, block by block over the whole grid.
    for (size_t k = 1; k < images.size(); ++k) {
      // Levels are made in rising order, as each is reduced from the one just above it.
      const sSize grid = images[k - 1]->RepeatSize();
      for (int32_t r = 0; r < grid.y; ++r)
        for (int32_t c = 0; c < grid.x; ++c) {
          psBlockPack s = images[k - 1]->seekBlockBP(c, r, false);
          if (!s) continue;
          // A committed block has pixels to reduce. One without memory is a single colour, and
          // reducing it gives that same colour, so the smaller block drops its memory too and
          // takes over bgCol.
          if (s->committed()) {
            reduceBlock32(*images[k], images[k]->seekBlockBP(c, r, true), *images[k - 1], s);
          } else if (psBlockPack d = images[k]->seekBlockBP(c, r, false)) {
            images[k]->decommitBlock(d);
            d->bgCol = s->bgCol;
          }
        }
    }
    return true;
  }
  void undoUpdatePreview() override { ++previewUpdates; }
  void undoUpdateMaskMipmaps() override { ++maskMipmapUpdates; }
  void undoUpdateMaskPreview() override { ++maskPreviewUpdates; }
  TPoint undoViewPos() const override { return viewPos; }
  void undoSetViewPos(TPoint p) override { viewPos = p; }
  sSize undoViewSize() const override { return view; }
  TPoint undoMaskViewPos() const override { return maskPos; }
  void undoSetMaskViewPos(TPoint p) override { maskPos = p; }
  sBox undoTextBox() const override { return textBox; }
  void undoSetTextBox(const sBox& b) override { textBox = b; }
  TPoint undoTextDstPos() const override { return textDst; }
  void undoSetTextDstPos(TPoint p) override { textDst = p; }
  void undoInvertTextColor() override { ++textInversions; }
  uint8_t undoOpacity() const override { return opacity; }
  void undoSetOpacity(uint8_t v) override { opacity = v; }
  bool undoDitherEnable() const override { return ditherOn; }
  uint8_t undoDither() const override { return dither; }
  void undoSetDither(bool on, uint8_t amount) override {
    ditherOn = on;
    dither = amount;
  }
  TLayerMode undoMode() const override { return mode; }
  bool undoVisible() const override { return visible; }
  void undoSetVisible(bool v) override { visible = v; }
  bool undoLockTransparent() const override { return lockTransparent; }
  void undoSetLockTransparent(bool v) override { lockTransparent = v; }
  uint8_t undoLinkMask() const override { return linkMask; }
  void undoSetLinkMask(uint8_t v) override { linkMask = v; }
  bool undoClipped() const override { return clipped; }
  // The new state is stored and the former one returned, so the caller can keep it for the way
  // back.
  bool undoChangeClip(bool clip) override { return std::exchange(clipped, clip); }
  std::u16string undoTitle() const override { return title; }
  void undoSetTitle(const std::u16string& s) override { title = s; }
  bool undoIsTextLayer() const override { return kindValue == eUndoLayerKind::text; }
  // Turning text off always gives a raster layer, whatever kind it was before.
  void undoSetTextLayer(bool text) override {
    kindValue = text ? eUndoLayerKind::text : eUndoLayerKind::raster;
  }
  // The list is made on the first call that asks for creation; until then the result is null. The
  // layer keeps ownership of it.
  IFontList* undoTextList(bool create) override {
    if (!chars && create) chars = std::make_unique<FakeFontList>();
    return chars.get();
  }
  bool undoLocked() const override { return locked; }
  void undoSetLocked(bool v) override { locked = v; }
  void undoSheetColor(int32_t& kind, uint32_t& color) const override {
    kind = sheetKind;
    color = sheetColor;
  }
  void undoSetSheetColor(int32_t kind, uint32_t color) override {
    sheetKind = kind;
    sheetColor = color;
  }
  bool undoEffectTone() const override { return effectTone; }
  void undoSetEffectTone(bool v) override { effectTone = v; }
  // Ownership goes both ways: the layer takes the new tone and the caller gets the old one, so the
  // same call can serve undo and redo.
  CUndoHeld undoExchangeTone(CUndoHeld t) override {
    CUndoHeld old = std::move(tone);
    tone = std::move(t);
    return old;
  }
  // The copy has an int of its own, so later changes to the layer's tone do not reach it. Without
  // a tone the result is an empty holder.
  CUndoHeld undoCopyTone() const override {
    const int* p = tone.as<int>();
    return p ? CUndoHeld::own(new int(*p)) : CUndoHeld();
  }

  // The index is the place in the list and can be renumbered, while the id stays with the layer.
  int32_t idx, uid;
  eUndoLayerKind kindValue;
  std::vector<std::unique_ptr<CBlockVMTC>> images;
  std::vector<std::unique_ptr<CBlockVCH>> masks;
  TPoint viewPos{0, 0}, maskPos{0, 0}, textDst{0, 0};
  sSize view{0, 0};
  sBox textBox{0, 0, 0, 0};
  uint8_t opacity = 255, dither = 0, linkMask = 0;
  bool ditherOn = false, visible = true, lockTransparent = false, clipped = false;
  TLayerMode mode = LM_STD;
  std::u16string title = u"layer";
  std::unique_ptr<FakeFontList> chars;
  bool locked = false, effectTone = false;
  int32_t sheetKind = 0;
  uint32_t sheetColor = 0;
  CUndoHeld tone;  // an int stands for a pattern
  // Nothing in this class sets the counters back to zero, so a test compares with an earlier value
  // or resets them itself.
  int mipmapUpdates = 0, previewUpdates = 0, maskMipmapUpdates = 0, maskPreviewUpdates = 0,
      textInversions = 0;
  sBox lastMipmapBox{0, 0, 0, 0};
};

// The place in the vector is what counts as the layer's index here; the idx kept in each layer is
// a copy that can fall behind.
class FakeLayers : public IUndoLayerHost {
 public:
  int32_t undoLayerCount() const override { return int32_t(layers.size()); }
  IUndoLayer* undoLayerAt(int32_t i) override {
    return i >= 0 && i < undoLayerCount() ? layers[size_t(i)].get() : nullptr;
  }
  // The search goes by id and returns the place in the vector, so it is right even before
  // renumber. With duplicate ids the first wins, and -1 means not found.
  int32_t undoFindLayer(int32_t id) const override {
    for (size_t i = 0; i < layers.size(); ++i)
      if (layers[i]->uid == id) return int32_t(i);
    return -1;
  }
  void undoSetLayerMode(int32_t i, TLayerMode m) override {
    if (i >= 0 && i < undoLayerCount()) layers[size_t(i)]->mode = m;
  }
  // The index is the count before the layer is added, so the first gets 0. The returned reference
  // survives later additions, because the vector holds pointers and the layer itself does not
  // move.
  FakeLayer& add(int32_t id, int32_t w, int32_t h, eUndoLayerKind kind = eUndoLayerKind::raster) {
    layers.push_back(std::make_unique<FakeLayer>(undoLayerCount(), id, w, h, kind));
    return *layers.back();
  }
  // Needed after a test inserts, erases or reorders entries of the vector directly, as nothing
  // else here corrects the stored indices.
  void renumber() {
    for (size_t i = 0; i < layers.size(); ++i) layers[i]->idx = int32_t(i);
  }
  std::vector<std::unique_ptr<FakeLayer>> layers;
};

// A single full-size channel stands for the selection, with no reduced levels, which is why the
// mipmap update has nothing to do.
class FakeSelMask : public IUndoSelMask {
 public:
  FakeSelMask(int32_t id, int32_t w, int32_t h)
      : uid(id), channel(std::make_unique<CBlockVCH>(w, h, 64, 0)) {}
  int32_t undoUniqueID() const override { return uid; }
  // This is a plain switch for tests and is not worked out from the channel's pixels.
  bool undoHasData() const override { return hasData; }
  sSize undoSize() const override { return {channel->Width(), channel->Height()}; }
  TPoint undoViewPos() const override { return viewPos; }
  void undoSetViewPos(TPoint p) override { viewPos = p; }
  // The whole channel is turned in place, and the view position stays as it was.
  bool undoFlip(eUndoFlip how) override {
    flipStore(*channel, how, sBox{0, 0, channel->Width(), channel->Height()});
    return true;
  }
  void undoUpdateMipmaps() override {}
  void undoUpdatePreview() override { ++previewUpdates; }
  int32_t uid;
  std::unique_ptr<CBlockVCH> channel;
  TPoint viewPos{0, 0};
  bool hasData = true;
  int previewUpdates = 0;
};

// The layer list is held by reference and not owned, so it must outlive the paper.
class FakePaper : public IUndoPaperHost {
 public:
  explicit FakePaper(FakeLayers& l) : layers(l) {}
  sSize undoPaperSize() const override { return size; }
  uint32_t undoPaperColor() const override { return color; }
  void undoSetPaperColor(uint32_t c) override { color = c; }
  // The layer is looked up on every call, so it follows changes to the list. An index out of
  // range, such as 0 with no layers, gives null.
  IUndoLayer* undoActiveLayer() override { return layers.undoLayerAt(active); }
  int32_t undoMaskCount() const override { return int32_t(masks.size()); }
  // The index is returned unchecked: with no masks it can still be 0, and undoMaskAt(0) is then
  // null.
  int32_t undoActiveMaskIndex() const override { return activeMask; }
  IUndoSelMask* undoMaskAt(int32_t i) override {
    return i >= 0 && i < undoMaskCount() ? masks[size_t(i)].get() : nullptr;
  }
  // The paper takes the given manager and hands its former one to the caller. Passing null leaves
  // the paper without a manager.
  std::unique_ptr<TRulerMngr> undoReplaceRulerMngr(std::unique_ptr<TRulerMngr> m) override {
    return std::exchange(rulers, std::move(m));
  }
  FakeLayers& layers;
  // The paper's size is set on its own and does not follow the sizes of the layers.
  sSize size{100, 70};
  uint32_t color = 0xFFFFFFFF;
  int32_t active = 0, activeMask = 0;
  std::vector<std::unique_ptr<FakeSelMask>> masks;
  std::unique_ptr<TRulerMngr> rulers = std::make_unique<TRulerMngr>();
};

}  // namespace undotest
