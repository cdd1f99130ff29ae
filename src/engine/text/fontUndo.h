// The text editor's own undo: deep copies of the changed characters, with runs of
// typing, backspacing and deleting merged into single steps.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "text/fontUty.h"

namespace zv {

enum TEditType : uint8_t {
  etAdd = 0,
  etAddFromIme,
  etBackSpace,
  etDelete,
  etChangeFont,
  etChangeCharset,
  etChangeSize,
  etChangeKerning,
  etChangeLeading,
  etChangeBold,
  etChangeItalic,
  etChangeColor,
  etChangeUnderline,
  etChangeStrikeLine,
  etChangeVert,
  etChangeAlign,
  etSetDialogInfo,
  etImeEndComposition,
  etNone
};
enum TTextUndoType : uint8_t { utNormal, utAddWithSelect };

class TTextUndoDataList {
 public:
  std::vector<std::unique_ptr<TEditTextData>> items;
  TEditType FEditType = etNone;
  TTextUndoType FUndoType = utNormal;
  int32_t FStartIndex = 0, FEndIndex = 0;
  TTextAlignType FAlign = taLeft;
  bool FVert = false;

  void setEditType(TEditType v);
  // Removes entry idx, 0 <= idx < count; extracted into out when given.
  bool removeData(int32_t idx, std::unique_ptr<TEditTextData>* out = nullptr);
};

class TTextUndoMngr {
 public:
  // The steps kept; a further one drops the oldest.
  static constexpr size_t kMaxSteps = 1000;

  bool pushUndo(const TEditTextData& data, int32_t curIdx, TEditType et, TTextUndoType ut);
  bool pushUndo(const TFontList& textList, int32_t sIdx, int32_t eIdx, TEditType et);
  bool Undo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx);
  bool Redo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx);
  void setOldEditType(TEditType et) { FOldEditType = et; }
  int32_t getUndoCount() const { return int32_t(FUndoList.size()); }
  int32_t getRedoCount() const { return int32_t(FRedoList.size()); }

 private:
  void undoStep(TTextUndoDataList& s, TFontList& list, int32_t& curIdx);
  void redoStep(TTextUndoDataList& s, TFontList& list, int32_t& curIdx);
  void swapStyle(TTextUndoDataList& s, TFontList& list);

  std::vector<std::unique_ptr<TTextUndoDataList>> FUndoList, FRedoList;
  TEditType FOldEditType = etNone;
};

}  // namespace zv
