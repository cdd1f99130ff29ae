// What an in-place change of the whole paper (a canvas resize, a resample) may change in
// a layer entry, set aside before the entry is changed: when a later entry cannot be
// changed, every entry already changed gets its state back, and the document stands as it
// was. Changing the entries one by one otherwise leaves the ones below the failure changed
// and the rest not. The image levels are moved aside, not copied, and the change reads
// the old picture from them: the change then holds the old stores and the new ones, as
// the copy made for undo does, and no third copy.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/layers/Layer.h"

namespace zv {

class CLayerStateKeep {
 public:
  CLayerStateKeep() = default;
  CLayerStateKeep(const CLayerStateKeep&) = delete;
  CLayerStateKeep& operator=(const CLayerStateKeep&) = delete;

  // Sets ld's state aside before it changes: its image levels move here and ld gets empty
  // stores of the same sizes in their place (to be resized and filled from keptImage),
  // the rest is copied. Throws std::bad_alloc when that finds no memory (nothing of ld
  // changed then). Returns the old level 0, null for an entry without an image.
  CBlockVMTC* keep(CLayerData& ld);
  // Gives every entry kept its state back, the last kept first; takes no memory.
  void restore() noexcept;
  size_t size() const { return m_kept.size(); }

 private:
  struct SKept {
    CLayerData* ld = nullptr;
    std::vector<std::unique_ptr<CBlockVMTC>> images;
    bool hasImage = false;
    std::unique_ptr<TMTC> preview;
    bool previewStale = false;
    TLayerMaskData mask;
    TPoint viewPos{0, 0};
    sSize viewSize{0, 0};
    std::vector<std::unique_ptr<TMTC>> textImages;
    TPoint textDstPos{0, 0};
    sBox textBox{0, 0, 0, 0};
    std::unique_ptr<CLayerTextList> textList;
    std::shared_ptr<STextLayerChunk> storedText;
    std::unique_ptr<TMTC> tonePreview;
    TPoint toneOfs{0, 0};
    eLayerType type = ltRaster;
    SLayerParam param{};
  };
  std::vector<SKept> m_kept;
};

}  // namespace zv
