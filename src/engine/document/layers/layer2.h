// The document's layer list: one flat, bottom-up list of layers and layer-set entries
// with identifiers, captions, visibility, links, clipping groups and sets, the
// document's blend table, and merges of layers and sets. The document composes the
// list onto its merged images (TPaper).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layers/Layer.h"

namespace zv {

// The words of the default names of new layers, sets and copies, in the language the
// program shows: English unless the desktop sets its translation. Names are not part
// of the recording: a replay names layers as the session did when both run in the same
// language, and names already stored stay as they are.
struct SLayerNameWords {
  std::string layer = "Layer ";    // + the number
  std::string set = "Layer Set ";  // + the number
  std::string copy = "copy";       // "<name> - copy"
};
SLayerNameWords& layerNameWords();

// Texts the list shows.
extern const char* const kLayerSetBeginCaption;  // "</Layer Set>"
extern const char* const kBadLayerIndexText;     // "Wrong layer index"
extern const char* const kLayerInitFailedText;   // "The layer could not be set up"
extern const char* const kLayerAddFailedText;    // "The layer could not be added"

class CUndoMngrEx;

class CLayerMngr : public IUndoLayerHost {
 public:
  CLayerMngr(int32_t limit, int32_t AMaxPreviewSize);
  ~CLayerMngr() override;
  CLayerMngr(const CLayerMngr&) = delete;
  CLayerMngr& operator=(const CLayerMngr&) = delete;

  // ---- basic access ----
  void setPaperSize(int32_t w, int32_t h) { wholeSize = {w, h}; }
  sSize PaperSize() const { return wholeSize; }
  int32_t getLayerCount() const { return int32_t(items.size()); }
  int32_t getMaxIndex() const { return getLayerCount() - 1; }
  int32_t MaxLayerIndex() const { return getMaxIndex(); }
  // None for an index outside the list: a panel may ask while a document is half made.
  CLayerData* getLayer(int32_t idx) const { return chkIndex(idx) ? items[size_t(idx)] : nullptr; }
  bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getLayerCount(); }
  bool canAddLayer() const { return getLayerCount() < limitNum; }
  int32_t setCurIndex(int32_t idx);
  int32_t getCurIndex() const { return FActiveIndex; }
  void chkCurIndex();
  void renumberIndex();

  // ---- insertion and removal ----
  int32_t insertAt(int32_t idx, CLayerData* ld);
  int32_t insertLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t AOpacity, bool vis);
  int32_t insertLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                      bool AOldUndo, uint8_t ATrans, bool AVisible);
  int32_t insertLayer(int32_t idx, std::unique_ptr<CLayerData> ld);
  int32_t addLayer(int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t AOpacity, bool vis) {
    return insertLayer(getLayerCount(), w, h, lm, undo, AOpacity, vis);
  }
  bool deleteLayer(int32_t idx);
  void deleteAt(int32_t idx);
  int32_t deleteAll();
  std::unique_ptr<CLayerData> popAt(int32_t idx);
  std::unique_ptr<CLayerData> removeAt(int32_t idx);

  // ---- order ----
  int32_t moveLayer(int32_t dst, int32_t src);
  bool copyLayer(int32_t dst, int32_t src);

  // ---- identifiers and captions ----
  int32_t index2id(int32_t idx) const;
  int32_t findLayer(int32_t id) const;
  // Also hands out the entry (null, with idx -1, when no entry has that id).
  bool findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const;
  std::string makeDefaultCaption(int32_t d) const;
  std::string getNextCaption() const { return makeDefaultCaption(1); }
  bool setDefaultCaption(int32_t idx, int32_t d);
  std::string GetCopyCaption(int32_t AIndex) const;
  int32_t totalNum = 0;
  int32_t FTotalLayerset = 0;

  // ---- visibility ----
  int32_t getVisibleCount() const;
  void SetLayerVisible(int32_t AIndex, bool AVisible);
  bool visAll(bool vis);
  bool isLayerVisible(int32_t AIndex) const;

  // ---- panel rows and nesting ----
  int32_t getListviewableLayerCount() const;
  int32_t getNestLevel(int32_t AIndex) const;

  // ---- links ----
  int32_t newLinkIndex() const;
  bool linkLayer(int32_t primary, int32_t secondary);
  bool unlinkLayer(int32_t primary, int32_t secondary);
  int32_t countLinkLayers(int32_t idx) const;

  // ---- the document's blend table ----
  void SetLayerParamTable(uint32_t ABindVersion);
  void SetLayerMode(int32_t AIndex, TLayerMode AMode);
  uint32_t BindVersion() const { return FBindVersion; }
  const TLayerParamTable& layerParamTable() const { return FLayerParamTable; }

  // ---- clipping groups (layer2Sets.cpp) ----
  int32_t countClipMember(int32_t idx) const;
  int32_t getClipParent(int32_t idx) const;
  bool isClippedLayer(int32_t idx) const { return chkIndex(idx) && getLayer(idx)->isClipped(); }
  bool isClippingOfUpperLayer(int32_t idx) const;
  bool isClippingGroup(int32_t idx) const;
  bool releaseClipGroup(int32_t idx);
  std::unique_ptr<CLayerData> getBindClippingGroupLayer(int32_t AIndex, int32_t AVersion);
  // The older flattening of the clipping group based at idx: a copy of the base with
  // every visible member laid on inside the base's alpha. The list is not changed.
  std::unique_ptr<CLayerData> bindClipGroup(int32_t idx);

  // ---- layer sets ----
  int32_t InsertLayerSet(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, uint8_t ATrans,
                         bool AVisible);
  bool DeleteLayerSet(int32_t AEndIndex);
  bool MoveLayerSet(int32_t ACurEndIndex, int32_t ANewIndex);
  void ExpandLayerSet(int32_t AIndex);
  int32_t setBeginOf(int32_t AEndIndex) const;    // the begin entry's index, -1 when none
  int32_t setEndOf(int32_t ABeginIndex) const;    // the end entry's index, -1 when none
  sBox calcLayersetArea(int32_t ABeginIndex) const;
  std::unique_ptr<CLayerData> getMergedLayerSet(int32_t AEndIndex, int32_t AVersion);
  bool CanMoveLayerset(int32_t ADst, int32_t ASrc) const;
  bool isParentLayersetVisible(int32_t AIndex) const;
  // Every set entry has its pair in the list, begin below end, properly nested. A list
  // read from a damaged file is refused when this is false.
  bool checkLayerSetPairs() const;
  // The cnt entries from idx hold every set they touch whole: taking them out, merging or
  // moving them together leaves no set entry without its pair.
  bool holdsWholeSets(int32_t idx, int32_t cnt) const;
  // Links every set's begin and end entries by their order; false (nothing changed) when
  // the entries do not pair up.
  bool pairLayerSets();
  // For a list read from a file or a recording: takes out every set entry without its
  // pair (a begin left open, an end with no begin below it), then links the rest.
  // Returns how many entries were taken out.
  int32_t repairLayerSets();

  // ---- merging ----
  std::unique_ptr<CLayerData> getBindLayer(int32_t ABaseIndex, int32_t ABindIndex, int32_t AVersion);
  // Merges entry src into entry dst in place (the caller removes src). With undo the
  // replaced dst entry is handed to the caller through replaced instead of being freed.
  bool bindLayer(int32_t dst, int32_t src, int32_t ver, bool undo, std::unique_ptr<CLayerData>* replaced = nullptr);

  // ---- more list operations (layer2List.cpp) ----
  std::unique_ptr<CLayerData> replaceLayerData(int32_t idx, std::unique_ptr<CLayerData> ld);
  TLayerSheetColorInfo GetParentLayersetSheetColorInfo(int32_t AIndex) const;
  int32_t getVisibleCountEx() const;
  bool makeVisBackup(std::vector<uint8_t>& out) const;
  int32_t changeVis(int32_t idx, int32_t cnt, bool vis);
  bool visFlip();
  bool visOnly(int32_t idx);
  bool visOnlyEx(int32_t AIndex);
  int32_t ListviewIndex2LayerIndex(int32_t AIndex) const;
  int32_t LayerIndex2ListviewIndex(int32_t AIndex) const;
  void writePreviewSize(sSize s);
  int32_t updatePreviewAll();
  bool hasExtendSize(int32_t AIndex) const;
  bool setLinkIndex(int32_t idx, int32_t index);
  bool isLinked(int32_t idx) const { return countLinkLayers(idx) > 0; }
  bool isLinked(int32_t idx1, int32_t idx2) const;
  bool makeAllLinkBackup(std::vector<int32_t>& out) const;
  // Fresh link numbers for a list of layers (pasted from another document, say).
  void renumberLinkIndex(const std::vector<CLayerData*>& list) const;
  void freeUndoMngrAll() {
    for (CLayerData* l : items) l->freeUndo();
  }
  uint64_t calcUndoMemSize() const;
  uint32_t calcMemSize() const;
  // Apply the top undo (redo) record of the document's manager to the layer it names:
  // idx receives that layer's index (-1 when gone), ut the record's update type, rect
  // the restored rectangle. A record whose layer is gone is dropped (false) unless it
  // changes the layer structure; a failed undo warns and clears the whole history.
  bool doUndo(CUndoMngrEx& um, int32_t& idx, udUpdateType& ut, sRect& rect);
  bool doRedo(CUndoMngrEx& um, int32_t& idx, udUpdateType& ut, sRect& rect);

  // ---- the list as the document's undo records see it ----
  int32_t undoLayerCount() const override { return getLayerCount(); }
  IUndoLayer* undoLayerAt(int32_t idx) override { return chkIndex(idx) ? getLayer(idx) : nullptr; }
  int32_t undoFindLayer(int32_t id) const override { return findLayer(id); }
  void undoSetLayerMode(int32_t idx, TLayerMode mode) override { SetLayerMode(idx, mode); }

  // ---- group levels (mk rebuilds the snapshot first) ----
  bool initGroupAry(bool mk);
  const std::vector<uint8_t>& getGroupAry() const { return groupAry; }
  int32_t getMaxGroupLevel();
  int32_t countGroupMember(int32_t idx, bool mk);
  int32_t findGroupParent(int32_t idx, int32_t* lvlmax, bool mk);
  bool canGroupIn(int32_t idx, bool mk);
  bool canGroupOut(int32_t idx, bool mk);
  bool doGroup(int32_t idx, bool in, bool mk);
  int32_t modifyGroup(int32_t idx, int32_t cnt, bool mk, int32_t d);
  bool changeGroupLevel(const uint8_t* tbl, int32_t idx, int32_t cnt);
  bool canBindBelow(int32_t idx) const;
  bool canMoveLayers(int32_t dst, int32_t src, bool mk, int32_t cnt);
  int32_t moveLayers(int32_t dst, int32_t src, int32_t cnt);

  // ---- more set operations ----
  std::vector<std::unique_ptr<CLayerData>> ExtractLayerSet(int32_t AEndIndex);
  bool CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const;
  bool canMoveTogether(int32_t AParentIndex, int32_t AChildIndex) const;
  bool canMoveMaskTogether(int32_t AParentIndex, int32_t AChildIndex) const;
  bool isParentLayersetLocked(int32_t AIndex) const;

  int32_t limitNum = 10000;
  int32_t FActiveIndex = -1;
  sSize wholeSize{0, 0};
  sSize FMaxPreviewSize{0, 0};

 private:
  bool composeSetRange(CLayerData& R, int32_t ver, int32_t b, int32_t e);
  std::unique_ptr<CLayerData> newAccumulator(int32_t idx, sBox area, TLayerMode m);

  // Whether pred holds for the end entry of any set enclosing AIndex, asked innermost
  // first and stopping at the first yes. One walk up the list: an end entry that closes
  // no set begun on the way encloses AIndex (asking each end for its begin would cost the
  // depth squared, and a list of the ends would cost an allocation on a per-row path).
  template <class Pred>
  bool anyEnclosingSet(int32_t AIndex, Pred pred) const {
    if (!chkIndex(AIndex)) return false;
    int32_t open = 0;
    for (int32_t i = AIndex + 1; i < getLayerCount(); ++i) {
      const eLayerType t = getLayer(i)->layerType();
      if (t == ltSetBegin) ++open;
      if (t != ltSetEnd) continue;
      if (open > 0)
        --open;
      else if (pred(i))
        return true;
    }
    return false;
  }
  // For every entry, the end entry of the set it begins; -1 for other entries.
  std::vector<int32_t> setEnds() const;
  int32_t clampCount(int32_t idx, int32_t cnt) const;

  std::vector<CLayerData*> items;  // owned; freed explicitly
  std::vector<uint8_t> groupAry;
  uint32_t FBindVersion = 0;
  TLayerParamTable FLayerParamTable{};
};

}  // namespace zv
