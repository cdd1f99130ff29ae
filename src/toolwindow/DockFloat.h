// The tool window's docking: views (panels with a tag and a caption) sit as tabs in
// panes, panes stack top to bottom in floating tool windows of their own, and one
// manager keeps the floating windows in order (its first window is the tool box).
// Sizes are laid out by hand so that a stored layout comes back to the pixel.
#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/AppProfile.h"

namespace zv {

class TGraphicTabControl;
class TDockPane;
class TToolFloatForm;
class TToolFloatManager;

// The height of a pane's tab strip.
constexpr int kDockTabHeight = 18;
// How close a window edge must come to a screen edge to stick to it.
constexpr int kDockSnapDistance = 8;

// The top-left corner that makes a frame touch the nearest edges of the area that lie
// within `distance`; the frame's own corner when none does.
QPoint snapToEdges(const QRect& frame, const QRect& area, int distance);

class TzVDockView : public QWidget {
  Q_OBJECT
 public:
  TzVDockView(int tag, const QString& caption, QWidget* parent = nullptr);
  int Tag() const { return FTag; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& c);
  // Shown as a tab of its pane (a view can be hidden and still docked).
  bool Display() const { return FDisplay; }
  void SetDisplay(bool shown);
  TDockPane* Pane() const { return FPane; }

  // Takes width, height and visibility from a stored record; keeps its place.
  void SetPositionInfo(const TDockFloatViewParam& p);
  // The stored record of its place: the floating window's index in the manager minus
  // one, the pane, the tab, visibility and size.
  void GetPositionInfo(const TToolFloatManager& mngr, TDockFloatViewParam& p) const;
  void ShrinkToMinimum();

 private:
  friend class TDockPane;
  int FTag;
  QString FCaption;
  bool FDisplay = true;
  TDockPane* FPane = nullptr;
};

// Tabs over the one shown view; collapsed, only the tabs show.
class TDockPane : public QWidget {
  Q_OBJECT
 public:
  explicit TDockPane(TToolFloatForm* form);
  ~TDockPane() override;
  TToolFloatForm* Form() const { return FForm; }
  int ViewCount() const { return int(FViews.size()); }
  TzVDockView* View(int i) const { return FViews[size_t(i)]; }
  int IndexOf(const TzVDockView* v) const;
  void AddView(TzVDockView* v);
  // Gives the view up (it keeps no parent); the pane may end empty.
  void RemoveView(TzVDockView* v);
  int ActiveIndex() const { return FActive; }
  TzVDockView* ActiveView() const;
  void SetActiveIndex(int i);
  bool Collapse() const { return FCollapse; }
  void SetCollapse(bool c);
  // The height the pane takes: tabs plus the shown view unless collapsed.
  int PaneHeight() const;
  int PaneWidth() const;
  void Relayout();

 private:
  void rebuildTabs();
  TToolFloatForm* FForm;
  TGraphicTabControl* FTabs;
  std::vector<TzVDockView*> FViews;
  int FActive = 0;
  bool FCollapse = false;
};

// A floating tool window of panes.
class TToolFloatForm : public QWidget {
  Q_OBJECT
 public:
  explicit TToolFloatForm(QWidget* parent = nullptr);
  ~TToolFloatForm() override;
  int PaneCount() const { return int(FPanes.size()); }
  TDockPane* Pane(int i) const { return FPanes[size_t(i)]; }
  int IndexOf(const TDockPane* p) const;
  // Docks a view as the last tab of pane i, making the pane when i is one past the last.
  bool DockView(TzVDockView* v, int paneIndex);
  void RemovePane(TDockPane* p);
  // Lays the panes out and takes their size (the last pane's shown view takes the rest
  // of a height set from outside).
  void Align();
  // Sets the window's height: the last pane's shown view grows or shrinks.
  void SetFormHeight(int h);
  // Visible, or hidden only while the program itself hid its windows.
  bool restoreVisible() const { return isVisible() || FHiddenByApp; }
  void setHiddenByApp(bool b) { FHiddenByApp = b; }

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::vector<TDockPane*> FPanes;
  bool FAligning = false, FSnapping = false, FHiddenByApp = false;
};

class TToolFloatManager {
 public:
  explicit TToolFloatManager(QWidget* toolForm);
  ~TToolFloatManager();
  int FormCount() const { return int(FForms.size()); }
  QWidget* Form(int i) const { return FForms[size_t(i)]; }
  int IndexOf(const QWidget* form) const;
  TToolFloatForm* FloatForm(int i) const;
  TToolFloatForm* AddForm();
  // Undocks a view from whichever window of the manager holds it; a window left
  // without views goes.
  void RemoveView(TzVDockView* v);
  bool HasWindow(const QWidget* w) const;
  // The invisible border of a window: outer bounds less the client area.
  static QSize FrameDelta(const QWidget* w);
  // The parent every floating window is made with (the main window), or none.
  QWidget* owner = nullptr;

 private:
  std::vector<QWidget*> FForms;
};

}  // namespace zv
