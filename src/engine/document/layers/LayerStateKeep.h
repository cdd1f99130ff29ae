// A copy of what an in-place change of the whole paper (a canvas resize, a resample)
// may change in a layer entry, taken before the entry is changed: when a later entry
// cannot be changed, every entry already changed gets its state back, and the document
// stands as it was. Changing the entries one by one otherwise leaves the ones below the
// failure changed and the rest not.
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

  // Copies ld's state before it changes; throws std::bad_alloc when the copy finds no
  // memory (nothing of ld changed then).
  void keep(CLayerData& ld);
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
