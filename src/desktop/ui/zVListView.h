// The owner-drawn item list every preset, layer, mask, ruler and event list derives
// from. The base owns no items: a derived list answers how many there are, their names
// and flags, draws each picture and makes, deletes and copies items; the base does the
// layout of the ten display types, scrolling, hit tests, selection, the modifier
// commands of a click, drag and drop within and between lists of one class with the
// auto-scroll timer, the hint and the pop-up handshake of the drop-down types.
//
// The layout arithmetic is in plain functions (TListGrid, TListStrip) so it can be
// checked without a window.
#pragma once
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"

namespace zv {

class TPopupBaseForm;

enum TListViewType : uint8_t { lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText, lvDrop, lvCheckDrop, lvDropMulti };
using TListViewTypes = uint16_t;
constexpr TListViewTypes LvType(TListViewType t) { return TListViewTypes(1u << t); }
// The display kinds a list's menu offers, in the menu's order, with their menu texts.
inline constexpr const char* kListDisplayNames[7] = {QT_TR_NOOP("Text"),       QT_TR_NOOP("Small icons"), QT_TR_NOOP("Medium icons"), QT_TR_NOOP("Large icons"),
                                                     QT_TR_NOOP("Small list"), QT_TR_NOOP("Medium list"), QT_TR_NOOP("Large list")};
inline constexpr TListViewType kListDisplayTypes[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
enum TListViewCommandType : uint8_t {
  lvcSelect, lvcMove, lvcAppend, lvcInsert, lvcReplace, lvcDuplicate, lvcDelete, lvcDrag, lvcDrop, lvcEditDialog
};
using TListViewCommandTypes = uint16_t;
constexpr TListViewCommandTypes LvCmd(TListViewCommandType c) { return TListViewCommandTypes(1u << c); }
enum TListViewItemType : uint8_t { lviDisableDrag, lviFixedIndex, lviFixedName, lviFixedValue };
using TListViewItemTypes = uint8_t;
constexpr TListViewItemTypes LviType(TListViewItemType t) { return TListViewItemTypes(1u << t); }
constexpr TListViewItemTypes lviAllFlags = 15;
enum TListViewItemState : uint8_t { lviNone, lviSelect, lviDragTarget, lviDropTarget };
using TListViewItemStatus = uint8_t;
constexpr TListViewItemStatus LviState(TListViewItemState s) { return TListViewItemStatus(1u << s); }
enum TListViewDirection : uint8_t { lvdTopDown, lvdBottomUp };
enum TListViewState : uint8_t { lvsSelectIndex, lvsNeedUpdate };

inline bool IsGridType(TListViewType t) { return t <= lvText; }
inline bool IsDropType(TListViewType t) { return t >= lvDrop; }
inline bool IsListType(TListViewType t) { return t >= lvListS && t <= lvText; }

// Parts of the control a point lies on.
enum TListViewPart : int { lvpItem = 0, lvpCheck = 1, lvpButton = 2, lvpEmpty = 3, lvpOutside = 4 };

// The one-column and icon-grid layout, in item-area coordinates.
struct TListGrid {
  int innerW = 0, innerH = 0, cellW = 1, cellH = 1, count = 0, scrollPos = 0;
  bool bottomUp = false;
  bool iconType = true;
  int Columns() const;
  int VisibleRows() const;
  int SlotOf(int i) const { return bottomUp ? count - 1 - i : i; }
  int RowOf(int i) const { return SlotOf(i) / Columns() + 1; }
  int ColumnOf(int i) const { return SlotOf(i) % Columns() + 1; }
  TRect ItemRect(int i) const;
  int IndexAt(int x, int y) const;      // -1 without items; not clamped
  int DropIndexAt(int x, int y) const;  // the insertion index
  // Rows the scroll bar covers; appendRow leaves an empty row to click for appending.
  int RowCount(bool appendRow) const;
};

// The strip of the drop-down types.
struct TListStrip {
  int innerLeft = 2, innerW = 0, h = 0, count = 0, displayFirst = 0, anchor = -1;
  TListViewType type = lvDropMulti;
  int SlotCount() const;
  int DisplayCount() const;
  int DisplayLast() const;
  bool SideBySide() const;
  double Step() const;  // the overlap step when not side by side
  // Left and right of item i (equal when not shown).
  void ItemSpan(int i, int innerRight, int& left, int& right) const;
  int IndexAt(int x) const;
  // The new first shown item once index is chosen.
  int FirstFor(int index) const;
};

// The interval of the drag auto-scroll timer at distance d from the edge, and the band.
int AutoScrollBand(int cellH);
int AutoScrollInterval(int d, int band);
// Side of the preview square.
int ListPreviewSide(int cellH, bool padding, bool border);

class TzVListView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TzVListView(QWidget* parent = nullptr);
  ~TzVListView() override;

  // ---- capability queries ------------------------------------------------------
  virtual bool CanPutItem(int Dst);
  virtual bool CanDropItem(int Dst, TzVListView* SrcView, int Src);
  virtual bool CanMoveItem(int Dst, int Src);
  virtual bool CanAppendItem(TzVListView* SrcView, int Src);
  virtual bool CanInsertItem(int Dst, TzVListView* SrcView, int Src);
  virtual bool CanDeleteItem(int Dst);
  virtual bool CanDuplicateItem(int Dst, TzVListView* SrcView, int Src);
  virtual bool CanEditItem(int Dst);
  virtual bool AcceptDropItem(int Dst, TzVListView* SrcView, int Src);

  // ---- items -----------------------------------------------------------------
  virtual int GetItemCount() const { return 0; }
  int ItemCount() const { return GetItemCount(); }
  virtual TListViewItemTypes GetItemType(int) const { return lviAllFlags; }
  virtual TListViewItemStatus GetItemState(int AIndex) const;
  virtual std::u16string GetItemName(int) const { return {}; }
  virtual void SetItemName(int, const std::u16string&) {}
  virtual bool IsValidIndex(int AIndex) const { return AIndex >= 0 && AIndex < GetItemCount(); }

  // ---- commands ------------------------------------------------------------------
  virtual bool SelectItem(int Dst, bool Updt);
  virtual bool CreateItem(bool Updt);
  virtual bool DeleteItem(int Dst, bool Updt);
  virtual bool ReplaceItem(int Dst, int Src, bool Updt);
  virtual bool MoveItem(int Dst, int Src, bool Updt);
  virtual bool DuplicateItem(int Dst, int Src, bool Updt) { return DuplicateItem(this, Dst, Src, Updt); }
  virtual bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt);
  virtual bool PutItem(int Dst, bool Updt);
  bool DuplicateItemAt(int Dst, bool Updt) { return DuplicateItem(this, Dst, FLastIndex, Updt); }
  virtual bool EditItemName(int) { return false; }
  virtual bool EditItemValue(int) { return false; }

  // ---- properties ----------------------------------------------------------------
  virtual int SelectIndex() const;
  virtual void SetSelectIndex(int v);
  int LastIndex() const { return FLastIndex; }
  int DragIndex() const { return FDragIndex; }
  int DropIndex() const { return FDropIndex; }
  TListViewType ListType() const { return FType; }
  virtual void SetListType(TListViewType v);
  TListViewDirection Direction() const { return FDirection; }
  void SetDirection(TListViewDirection d);
  virtual bool Modified() const { return FModified; }
  virtual void SetModified(bool v);
  TListViewTypes SupportType() const { return FSupportTypes; }
  TListViewCommandTypes SupportCommand() const { return FSupportCommand; }
  virtual void SetSupportCommand(TListViewCommandTypes c);
  bool Has(TListViewCommandType c) const { return (FSupportCommand & LvCmd(c)) != 0; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  bool Dragging() const { return FDragging; }
  bool DownFlag() const { return FDown; }
  bool UseSelectPreview = true;
  bool IgnoreMouseEvent = false;
  std::function<void(TzVListView*)> OnChange, OnModified;
  std::function<void(TzVListView* Sender, TzVListView* Source, int X, int Y, bool& Accept)> OnDragOver;
  std::function<void(TzVListView* Sender, TzVListView* Source, int X, int Y)> OnDragDrop;

  // ---- layout ------------------------------------------------------------------------
  const TRect& InnerRect() const { return FInnerRect; }
  TSize GetItemSize() const;
  virtual void SetItemSize(TSize s);
  TSize GetPreviewSize(int) const;
  TListGrid Grid() const;
  int GetItemHeight() const { return GetItemSize().cy; }
  int FNameEditIndex = -1;
  std::u16string FNameEditOld;
  TListStrip Strip() const;
  int GetDisplayLast() const { return Strip().DisplayLast(); }
  int GetScrollPos() const;
  void SetScrollPos(int v);
  bool ScrollEnabled() const;
  int HitTest(int X, int Y) const;  // client coordinates
  int GetIndexAt(int X, int Y) const;
  int GetDropIndexAt(int X, int Y);
  TRect GetItemRect(int AIndex) const;  // item-area coordinates
  virtual TRect GetItemNameRect(int AIndex) const;
  void UpdateScrollBar();
  void UpdateScrollBarTo(int AIndex);
  void UpdateDisplayPosition(bool Force);
  void UpdateDisplayFirst(int AIndex, bool Updt);
  bool Scroll(int WheelDelta, QPoint GlobalPos);
  void DrawItems(bool AForce);
  void Invalidate() { FNeedUpdate = true; }
  const TMemoryGraphic& Image() const { return FImage; }
  int CursorState(Qt::KeyboardModifiers m, int X, int Y);
  void UpdateCursor(Qt::KeyboardModifiers m, int X, int Y) {
    CursorState(m, X, Y);
    setCursor(Qt::ArrowCursor);  // all five pointer states show the default cursor
  }

  // ---- drag and drop between lists -----------------------------------------------
  enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
  virtual void DragOver(TzVListView* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TzVListView* Source, int X, int Y);
  void SetDragging(bool v);
  // A widget outside the lists (a view's new or delete button) that takes the drops of
  // a list's entries: accept is asked at the release over it, drop runs when it accepts.
  struct TButtonDrop {
    std::function<bool(TzVListView* source)> accept;
    std::function<void(TzVListView* source)> drop;
  };
  static void SetButtonDrop(QWidget* target, TButtonDrop d);
  // Heard when a drag this list started begins (true) and ends (false).
  std::function<void(TzVListView*, bool dragging)> OnDragging;
  void AutoScrollTick(int y);
  int AutoScrollIntervalNow() const { return FScrollTimer.interval(); }
  bool AutoScrollActive() const { return FScrollTimer.isActive(); }

  // ---- pop-up of the drop-down types ---------------------------------------------------
  virtual bool CreatePopupForm() { return false; }
  virtual bool DestroyPopupForm() { return true; }
  // The pop-up form and its list (set by a derived list's CreatePopupForm).
  TPopupBaseForm* FPopupForm = nullptr;
  TzVListView* FPopupList = nullptr;
  int FPopupOldIndex = -1;
  void PopupOpen();
  void PopupClose(bool ok);
  void ReselectCurrent();
  void ReadPopupModified() { if (FPopupList) FModified = FPopupList->Modified(); }

  QLineEdit* NameEditBox() const { return FNameEditBox; }
  // How a failed append by click is reported (the warning box; replaced in tests).
  static std::function<void(const std::string&)> Warn;

 protected:
  // For lists that handle their own presses, drags and drops (the document panels).
  void SetLastIndex(int v) { FLastIndex = v; }
  void SetDown(bool v) { FDown = v; }
  void SetDropState(int index, bool accept) {
    FDropIndex = index;
    FLastAccept = accept;
  }
  void SetSelectIndexValue(int v) { FSelectIndex = v; }
  virtual void DoChange() {
    if (OnChange) OnChange(this);
  }
  virtual void DrawPreviewIcon(TMemoryGraphic&, const TRect&, int, TListViewItemStatus) {}
  virtual void DrawItemNormal(int AIndex, TListViewItemStatus State);
  virtual void DrawItemDrop(int AIndex, const TRect& R, TListViewItemStatus State);
  virtual void DrawDragPos(int AIndex);
  virtual void DrawIconItem(const TRect& R, int AIndex, TListViewItemStatus State);
  virtual void DrawListItem(const TRect& R, int AIndex, TListViewItemStatus State);
  virtual void DrawTextItem(const TRect& R, int AIndex, TListViewItemStatus State);
  virtual void NameEditExit();

  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void scrollContentsBy(int, int) override;

  std::array<TSize, 10> FItemSizes{};
  TListViewTypes FSupportTypes = 0;
  bool FUseCheckBoard = false;
  TColor32 FCheckColor1 = 0xFFFFFFFFu, FCheckColor2 = 0xFFCCCCCCu;
  TSize FCheckSize{4, 4};
  TMemoryGraphic FImage, FWork, FButton;
  bool FPadding = false, FBorder = false, FHilight = false;

 private:
  void layoutArea();
  void drawItemsNormal();
  void drawItemsDrop();
  void drawButton();
  void blendCell(const TRect& at);
  void pressed(QMouseEvent* e, bool left);
  void updateHint(int X, int Y);
  void updateArrowStates(int X, int Y);
  void updateCheckState(int X, int Y);
  QPoint toArea(QPoint client) const { return client - QPoint(FInnerRect.Left, FInnerRect.Top); }
  TzVListView* listUnder(QPoint global) const;

  TRect FInnerRect{2, 2, 2, 2}, FCheckRect{2, 2, 2, 2};
  QTimer FScrollTimer;
  TListViewType FType = lvIconS;
  TListViewDirection FDirection = lvdTopDown;
  TListViewCommandTypes FSupportCommand = 0;
  bool FNeedUpdate = false, FModified = false, FChecked = false, FDown = false, FDragging = false;
  bool FDragScrollbar = false;
  int FSelectIndex = -1, FLastIndex = -1, FDragIndex = -1, FDropIndex = -1, FHintIndex = -1;
  int FDisplayFirst = 0;
  TGlyphState FLeftArrowState = gsNone, FRightArrowState = gsNone, FCheckState = gsNone;
  QPoint FLastPos{65536, 65536};
  bool FLastAccept = false;
  bool FDrawItems = false;
  QLineEdit* FNameEditBox = nullptr;
  QString FHint;
  TzVListView* FDragOverList = nullptr;  // the list the current drag is over
  bool FDragSource = false;  // a drag this list started runs
  void setDragSource(bool v);
};

}  // namespace zv
