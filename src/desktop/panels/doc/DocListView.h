// The base of the lists bound to a document window (layers, selection masks, rulers):
// they keep no data of their own, read every row from the window's document when they
// draw, and change it only through its recorded, undoable commands after the window's
// edit gate agreed.
#pragma once
#include <functional>

#include "ui/zVListView.h"

namespace zv {

class TDrawWindow;
class TPaper;

class TDocListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TDocListView(QWidget* parent = nullptr);
  ~TDocListView() override;

  TDrawWindow* DrawWindow() const { return FDrawWindow; }
  TPaper* Paper() const { return FPaper; }
  // Binds the list to a window and its document; fires OnChangeManager.
  virtual void Attach(TDrawWindow* AWindow);
  // Returns the window it was bound to.
  virtual TDrawWindow* Detach();
  std::function<void(TzVListView*)> OnChangeManager;
  // The window takes an edit now: no network mode, no playback, no stroke running.
  bool CanEdit() const;
  // The preview side of the current list type.
  int PreviewMax() const { return TzVListView::GetPreviewSize(0).cx; }
  // The modifiers of the press being handled (a press's own keys, not the live keyboard,
  // so that what a click does never depends on when the handler runs).
  Qt::KeyboardModifiers PressModifiers() const;

 protected:
  // Carries out a pending move of the selected area first, as every list command does.
  void PendingDragMove() const;
  // Window commands after a change: modified flag, the whole view, and a background
  // merge of the document's last changed area.
  void RefreshWindow() const;
  void SetModifiedFlag() const;
  // In the tests: no window, or the window refuses an edit.
  TListViewItemTypes GateItemType() const {
    return CanEdit() ? 0 : TListViewItemTypes(LviType(lviFixedIndex) | LviType(lviFixedName) | LviType(lviFixedValue));
  }
  Qt::KeyboardModifiers FPressMods = Qt::NoModifier;
  bool FInPress = false;

 private:
  TDrawWindow* FDrawWindow = nullptr;
  TPaper* FPaper = nullptr;
};

// Sets the press's modifiers for the duration of a handler.
struct TPressScope {
  TPressScope(Qt::KeyboardModifiers& slot, bool& inPress, Qt::KeyboardModifiers m) : FSlot(slot), FIn(inPress) {
    FSlot = m;
    FIn = true;
  }
  ~TPressScope() {
    FIn = false;
    FSlot = Qt::NoModifier;
  }
  Qt::KeyboardModifiers& FSlot;
  bool& FIn;
};

}  // namespace zv
