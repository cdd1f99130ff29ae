// The event panel's list: the most recent events of a playback, one row per run of one
// kind of event with its repeat count, newest at the end. Display only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "events/evntCodes.h"
#include "ui/zVListView.h"

namespace zv {

struct TEventItem {
  explicit TEventItem(TStatCode ACode);
  TStatCode FCode;
  std::string FName;
  int FGlyph;
  bool FStroke;
  int FCount = 1;
};

// The repeat sign between an event's name and its count.
extern const char16_t* const kEventRepeatSign;

class TEventListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TEventListView(QWidget* parent = nullptr);
  ~TEventListView() override;

  // False when nothing was added (appending off, or capacity 0).
  bool AppendItem(TStatCode ACode);
  void Clear();
  int Capacity() const { return FCapacity; }
  // Clamped to 0 .. 50; the oldest rows beyond it go.
  void SetCapacity(int Value);
  void SetCanAppend(bool v) { FCanAppend = v; }
  const TEventItem* Item(int row) const { return IsValidIndex(row) ? FList[size_t(row)].get() : nullptr; }

  int GetItemCount() const override { return int(FList.size()); }
  std::u16string GetItemName(int row) const override;
  bool CreateItem(bool) override { return false; }
  bool DeleteItem(int, bool) override { return false; }
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView*, int, int, bool) override { return false; }

 protected:
  void DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) override;

 private:
  std::vector<std::unique_ptr<TEventItem>> FList;
  TEventItem* FLastItem = nullptr;
  int FCapacity = 10;
  bool FCanAppend = false;
};

}  // namespace zv
