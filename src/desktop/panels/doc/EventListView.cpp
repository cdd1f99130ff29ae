/*
 * Keeps a short log of event codes and shows it as list rows. AppendItem either raises the count
 * of the newest row or adds a row, dropping the oldest ones to stay within the capacity. FLastItem
 * is a plain pointer to the newest item owned by FList, so code that removes items must set it
 * again.
 */
#include "panels/doc/EventListView.h"

#include <QString>
#include <algorithm>

#include "ui/zVGlyph.h"

namespace zv {

const char16_t* const kEventRepeatSign = u"\u00D7";

TEventItem::TEventItem(TStatCode ACode)
    : FCode(ACode),
      FName(GetStatCodeName(ACode)),
      FGlyph(GetStatCodeIcon(ACode)),
      FStroke(ACode == ecLayer_Draw_Stroke) {}

TEventListView::TEventListView(QWidget* parent) : TzVListView(parent) {
  FItemSizes = {TSize{16, 16}, {24, 24}, {32, 32}, {20, 20}, {24, 24}, {32, 32}, {20, 20}, {0, 0}, {0, 0}, {0, 0}};
  FSupportTypes = LvType(lvListS) | LvType(lvListM) | LvType(lvListL) | LvType(lvText);
  SetSupportCommand(LvCmd(lvcSelect));
  IgnoreMouseEvent = true;
  SetListType(lvListM);
}

TEventListView::~TEventListView() {
  FLastItem = nullptr;
  FList.clear();
}

bool TEventListView::AppendItem(TStatCode ACode) {
  // Capacity 0 has to leave here: the loop that makes room below would otherwise never end and
  // would erase from an empty list.
  if (!FCanAppend || FCapacity == 0) return false;
  // Activations, undo and empty events say nothing about what the playback painted.
  if (ACode == ecNop || ACode == ecEvent_Undo || ACode == ecLayer_Property_Activate ||
      ACode == ecMask_Property_Activate)
    return true;
  // This test must precede the general one for equal codes, which redraws on each repeat. Ignored
  // codes have already returned, so a stroke after an undo still joins the same run.
  if (FLastItem && FLastItem->FStroke && ACode == ecLayer_Draw_Stroke) {
    // Strokes come in long runs: the row is redrawn every tenth one only.
    if (++FLastItem->FCount % 10 == 0) {
      Invalidate();
      UpdateDisplayPosition(true);
    }
    return true;
  }
  if (FLastItem && FLastItem->FCode == ACode) {
    ++FLastItem->FCount;
    Invalidate();
    UpdateDisplayPosition(true);
    return true;
  }
  auto item = std::make_unique<TEventItem>(ACode);
  while (int(FList.size()) >= FCapacity) FList.erase(FList.begin());
  FList.push_back(std::move(item));
  // With capacity 1 the loop above has just destroyed the item FLastItem pointed to, so it is set
  // anew before anything reads it.
  FLastItem = FList.back().get();
  Invalidate();
  SelectItem(int(FList.size()) - 1, true);
  return true;
}

void TEventListView::Clear() {
  while (!FList.empty()) FList.pop_back();
  FLastItem = nullptr;
  Invalidate();
  UpdateDisplayPosition(true);
}

void TEventListView::SetCapacity(int Value) {
  Value = std::clamp(Value, 0, 50);
  if (Value == FCapacity) return;
  const size_t keep = size_t(Value);
  // The newest rows survive: going from 20 rows to a capacity of 5 erases the first 15.
  if (FList.size() > keep) FList.erase(FList.begin(), FList.end() - std::ptrdiff_t(keep));
  FCapacity = Value;
  FLastItem = FList.empty() ? nullptr : FList.back().get();
  if (FList.empty()) {
    Invalidate();
    UpdateDisplayPosition(true);
  } else {
    SelectItem(int(FList.size()) - 1, true);
  }
}

std::u16string TEventListView::GetItemName(int row) const {
  const TEventItem* it = Item(row);
  if (!it) return {};
  QString s = QString::fromStdString(it->FName);
  // A single event shows its bare name; a third repeat shows the name, the sign and 3.
  if (it->FCount >= 2)
    s = QStringLiteral("%1 %2 %3").arg(s, QString::fromStdU16String(kEventRepeatSign)).arg(it->FCount);
  return s.toStdU16String();
}

void TEventListView::DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) {
  const TEventItem* it = Item(row);
  if (!it) return;
  const TMemoryGraphic* gl = GlyphManager().GetGlyphs(it->FGlyph, gsNone);
  if (!gl) return;
  // Centres the glyph: a 16 pixel one in a 24 pixel cell starts 4 pixels in.
  const int x = r.Left + (r.Right - r.Left - gl->Width()) / 2, y = r.Top + (r.Bottom - r.Top - gl->Height()) / 2;
  g.BlendImage(x, y, gl->Width(), gl->Height(), *gl, 0, 0, BlendLinear, BlendKeep);
}

}  // namespace zv
