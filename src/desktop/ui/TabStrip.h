// Three small controls: an owner-drawn strip of overlapping tabs, a label that shows a
// path shortened in its middle with an asterisk while modified, and an 11 x 11 arrow
// button that opens its menu below itself.
#pragma once
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"

namespace zv {

struct TGraphicTabObject {
  explicit TGraphicTabObject(const QString& caption);
  std::unique_ptr<TMemoryGraphic> FImages[2];
  bool FDisplay = true;
  int FLeft = 0;
};

class TGraphicTabControl : public QWidget {
  Q_OBJECT
 public:
  explicit TGraphicTabControl(QWidget* parent = nullptr);
  int AddTab(const QString& caption);
  bool IsValidIndex(int index) const { return index >= 0 && index < int(FItems.size()); }
  int Count() const { return int(FItems.size()); }
  int ActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int i);
  int TabFromPoint(int X, int Y) const;
  int TabLeft(int index) const { return IsValidIndex(index) ? FItems[size_t(index)]->FLeft : 0; }
  const TMemoryGraphic& Image() const { return FImage; }
  std::function<void(TGraphicTabControl*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void layoutTabs();
  void redraw();
  std::vector<std::unique_ptr<TGraphicTabObject>> FItems;
  TMemoryGraphic FImage, FTabHit;
  int FActiveIndex = 0;
};

class TPathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TPathLabel(QWidget* parent = nullptr);
  void SetPath(const QString& s);
  bool Modified() const { return FModified; }
  void SetModified(bool b);
  QString Caption() const { return FCaption; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  QString FPath, FCaption;
  bool FModified = false;
};

class TDropDownMenu : public QWidget {
  Q_OBJECT
 public:
  explicit TDropDownMenu(QWidget* parent = nullptr);
  TGlyphState GlyphState() const { return FGlyphState; }
  bool Down() const { return FDown; }
  QMenu* PopupMenu = nullptr;
  void Popup();
  // How the menu is shown; replaced in tests so that nothing blocks.
  std::function<void(QMenu*, QPoint)> ShowMenu;

 protected:
  void changeEvent(QEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  TGlyphState FGlyphState = gsNone;
  bool FDown = false;
};

}  // namespace zv
