// The character list of a text layer as the undo records see it.
#pragma once
#include <memory>
#include <string>

#include "document/undo/undoHost.h"
#include "text/fontUty.h"

namespace zv {

class CLayerTextList : public TFontList, public IFontList {
 public:
  std::unique_ptr<IFontList> clone() const override {
    auto c = std::make_unique<CLayerTextList>();
    c->TFontList::copyAll(this);
    return c;
  }
  void copyAll(const IFontList& src) override {
    if (auto* s = dynamic_cast<const CLayerTextList*>(&src)) TFontList::copyAll(s);
  }
  void getText(std::u16string& s) const override { s = TFontList::getText(); }
  uint32_t calcMemSize() const override { return TFontList::calcMemSize(); }
};

}  // namespace zv

namespace zv {

class CLayerData;

// Makes l a real text layer from its characters as a document stores them: the list is
// built and rendered from the stored outlines (no font needed), the records kept to be
// written back unchanged. False, l untouched, for records no real text has.
bool attachStoredText(CLayerData& l, std::shared_ptr<struct STextLayerChunk> text);

// What a text edit or text move record keeps of a text layer: its characters (edits
// only), their position and box. Applying the record trades it with the layer's.
struct SUndoTextState {
  std::unique_ptr<CLayerTextList> list;
  bool withList = false;
  TPoint pos{0, 0};
  sBox box{0, 0, 0, 0};
  std::string title;
  std::shared_ptr<struct STextLayerChunk> stored;
  static std::unique_ptr<SUndoTextState> take(const CLayerData& l, bool withList);
  void exchange(CLayerData& l);
};

}  // namespace zv
