// The main window's menus, tool bar and the handlers of the commands built so far.
// A command without handlers stays disabled: its family has not been built.
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <filesystem>

#include "profile/AppProfile.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/MainFormMenus.h"
#include "app/OpenDocument.h"
#include "docview/ViewGeometry.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "toolwindow/ToolForm.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

// Menu layouts by command number; 0 is a separator, kRecent the recent-files submenu,
// kCircle the circle ruler (it has no command number), sub(k) opens the submenu named
// kSubmenus[k] and kEnd closes it.
constexpr int32_t kRecent = -1, kCircle = -2, kEnd = -99;
constexpr int32_t sub(int32_t k) { return -100 - k; }
constexpr const char* kSubmenus[] = {QT_TR_NOOP("Layer &Mask"),   QT_TR_NOOP("&Transparency"), QT_TR_NOOP("T&ransform"),     QT_TR_NOOP("&Visibility"),
                                     QT_TR_NOOP("&Tone"),         QT_TR_NOOP("&Blur and Sharpen"), QT_TR_NOOP("&Render"),    QT_TR_NOOP("&Distort"),
                                     QT_TR_NOOP("Snap &To"),      QT_TR_NOOP("Playback &Speed"), QT_TR_NOOP("&New Ruler"),   QT_TR_NOOP("New &Perspective")};
constexpr int32_t kFileMenu[] = {16, 17, 18, 19, kRecent, 0, 20, 21, 22, 23, 24, 0, 25, 0, 26, 33, 0, 28, 29, 30, 0, 32};
constexpr int32_t kEditMenu[] = {48, 49, 0, 50, 51, 52, 53, 0, 54, 55, 56, 0, 57, 0, 59, 60, 61};
constexpr int32_t kImageMenu[] = {64, 65, 0, 66, 67, 0, 68, 69, 0, 70, 71, 72, 0, 73};
constexpr int32_t kLayerMenu[] = {80,  110, 81,  82,  0,   83,     84,  0,   85,  86,  87,     0,   sub(0), 112, 113,
                                  114, 115, kEnd, 118, 116, 117,   0,   sub(1), 88, 89,  90,     91,  0,      92,  kEnd,
                                  0,   93,  94,  95,  0,   sub(2), 96,  97,  0,   98,  99,     100, 101,    0,   102,
                                  111, 0,   103, kEnd, sub(3), 104, 105, 106, 107, kEnd, 119, 108, 109};
constexpr int32_t kSelectMenu[] = {128, 129, 130, 0, 131, 0, 132, 133, 0, 134, 135, 136, 0,
                                   137, 138, 139, 140, 141, 0, 143, 144};
constexpr int32_t kFilterMenu[] = {160,    0,   sub(4), 161, 162, 163, 164, 165, 0,   166, 167, 0,   168,   169,
                                   0,      170, kEnd,   sub(5), 171, 172, 173, 174, 175, 0,  176, 177, 178,   kEnd,
                                   sub(6), 179, 180,    181, 182, 0,   183, 0,   184, 185, kEnd, sub(7), 186, 187,
                                   188,    kEnd, 0,     194, 195, 196, 197, 198, 199, 200, 202, 0,   201};
constexpr int32_t kViewMenu[] = {208, 209, 210, 211, 212, 1372, 0,   239, 240, 213, 214, 215, 216,    0,
                                 217, 0,   219, 220, 221, 222,  0,   223, sub(8), 224, 238, kEnd};
constexpr int32_t kEventMenu[] = {225, 226, sub(9), 227, 228, 229, 230, 231, 232, kEnd, 237, 0, 58, 0, 1616};
constexpr int32_t kRulerMenu[] = {sub(10), 1536, 1537, kCircle, kEnd, sub(11), 1538, 1539, 1540, kEnd,
                                  0,       1541, 1542, 1543};
constexpr int32_t kPanelItems[] = {261, 262, 0, 263, 264, 265, 275, 0, 266, 267, 268, 0, 269, 270, 278, 0, 271, 274, 279};
constexpr int32_t kHelpMenu[] = {288, 289, 0, 290};
constexpr int32_t kToolBar[] = {16, 18, 21, 23, 0, 48, 49, 0, 51, 53, 50, 54, 55, 103, 0,
                                128, 129, 130, 0, 208, 209, 1372, 240, 239, 213};

// A menu opened with the mouse and closed with Escape leaves the toolkit's bar in its
// keyboard navigation, where it takes every key: Ctrl+S and Ctrl+Q would do nothing and
// letters open menus until a second Escape. A painter who clicked a menu away expects
// the keys back, so the bar is let go as that second Escape would. A menu called up
// from the keyboard (Alt, F10) keeps the navigation the painter asked for.
class TMenuBarRelease : public QObject {
 public:
  explicit TMenuBarRelease(QMenuBar& bar) : QObject(&bar), FBar(bar) { bar.installEventFilter(this); }

  void watch(QMenu* top) {
    connect(top, &QMenu::aboutToShow, this, [this] { FByMouse = FPressed; });
    connect(top, &QMenu::aboutToHide, this, [this] {
      if (!FByMouse) return;
      // The bar enters its navigation only after the menu is gone.
      QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
    });
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        FPressed = true;
        break;
      case QEvent::KeyPress:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
        FPressed = false;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void release() {
    if (QApplication::activePopupWidget() || !FBar.hasFocus()) return;
    FPressed = FByMouse = false;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&FBar, &esc);
  }

  QMenuBar& FBar;
  bool FPressed = false;  // the last thing the bar took was a click
  bool FByMouse = false;  // the menu shown now was opened by it
};

}  // namespace

void TMainForm::createMenus() {
  QMenuBar* bar = menuBar();
  auto* release = new TMenuBarRelease(*bar);
  auto fill = [this](QMenu* m, std::initializer_list<int32_t> items) {
    for (int32_t n : items) {
      if (n == 0)
        m->addSeparator();
      else if (QAction* a = action(n))
        m->addAction(a);
    }
  };
  auto menu = [&](const char* title, const auto& items) {
    QMenu* top = bar->addMenu(QObject::tr(title));
    QMenu* m = top;
    for (int32_t n : items) {
      if (n == 0) {
        m->addSeparator();
      } else if (n == kRecent) {
        m_recentMenu = m->addMenu(QObject::tr("&Recent Files"));
        m_recentMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
      } else if (n == kCircle) {
        m->addAction(action(std::string("actRlrCircle")));
      } else if (n == kEnd) {
        m = top;
      } else if (n <= sub(0)) {
        m = top->addMenu(QObject::tr(kSubmenus[sub(0) - n]));
        connect(m, &QMenu::aboutToShow, this, &TMainForm::updateActions);
      } else if (QAction* a = action(n)) {
        m->addAction(a);
      }
    }
    connect(top, &QMenu::aboutToShow, this, &TMainForm::updateActions);
    release->watch(top);
    return top;
  };
  menu(QT_TR_NOOP("&File"), kFileMenu);
  rebuildRecentMenu();
  menu(QT_TR_NOOP("&Edit"), kEditMenu);
  menu(QT_TR_NOOP("&Image"), kImageMenu);
  // The layer lock has no menu entry: the layer panel's lock button runs it.
  menu(QT_TR_NOOP("&Layer"), kLayerMenu);
  menu(QT_TR_NOOP("&Select"), kSelectMenu);
  menu(QT_TR_NOOP("Fil&ter"), kFilterMenu);
  menu(QT_TR_NOOP("&View"), kViewMenu);
  menu(QT_TR_NOOP("&Playback"), kEventMenu);
  menu(QT_TR_NOOP("&Ruler"), kRulerMenu);

  QMenu* window = bar->addMenu(QObject::tr("&Window"));
  release->watch(window);
  connect(window, &QMenu::aboutToShow, this, &TMainForm::updateActions);
  m_windowListMenu = window->addMenu(QObject::tr("&Documents"));
  m_windowListMenu->setObjectName(QStringLiteral("DocumentsMenu"));
  fill(m_windowListMenu, {256, 258, 257, 259, 260});
  // Sub-windows or tabs: how the area shows its documents.
  QAction* tabs = m_windowListMenu->addAction(QObject::tr("Show as &Tabs"));
  tabs->setObjectName(QStringLiteral("actWindowTabbed"));
  tabs->setCheckable(true);
  connect(tabs, &QAction::toggled, this, [this](bool on) {
    m_mdi->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    m_mdi->setTabsClosable(on);
    m_mdi->setTabsMovable(on);
  });
  m_windowListMenu->addSeparator();
  connect(m_windowListMenu, &QMenu::aboutToShow, this, [this] {
    updateActions();
    updateWindowMRU();
  });
  window->addSeparator();
  QMenu* ws = window->addMenu(QObject::tr("Wor&kspace"));
  fill(ws, {276, 277, 0, 273});
  ws->addSeparator();
  m_workspaceMenu = ws;
  window->addSeparator();
  for (int32_t n : kPanelItems) {
    if (n == 0)
      window->addSeparator();
    else
      window->addAction(action(n));
  }
  menu(QT_TR_NOOP("&Help"), kHelpMenu);
}

void TMainForm::rebuildRecentMenu() {
  if (!m_recentMenu) return;
  m_recentMenu->clear();
  int pos = 1;
  for (const std::string& path : m_fileMRU.items()) {
    QAction* a = m_recentMenu->addAction(QString::fromStdString(recentItemCaption(pos++, path)));
    const std::string p = path;
    connect(a, &QAction::triggered, this, [this, p] { fileMRUListMRUItemClick(p); });
  }
  m_recentMenu->setEnabled(!m_fileMRU.items().empty());
}

void TMainForm::createToolBar() {
  ToolBar1 = addToolBar(QObject::tr("Tool Bar"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setIconSize(QSize(24, 24));
  for (int32_t n : kToolBar) {
    if (n == 0) {
      ToolBar1->addSeparator();
      continue;
    }
    QAction* a = action(n);
    a->setIcon(QIcon(QStringLiteral(":/toolbar/") + a->objectName()));
    a->setToolTip(QString(a->text()).remove(QLatin1Char('&')));
    ToolBar1->addAction(a);
  }
  ToolBar1->setVisible(m_profile.ToolBarView);
}

void TMainForm::connectHandlers() {
  auto doc = [this] { return AC(); };
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto always = [](QAction& a) { a.setEnabled(true); };

  // ---- file: a new paper (the new-document dialog takes this over) ----
  onExec(cmdFileNew, [this] {
    newPaperWindow(1200, 900, 350, false, true, TDrawWindow::DefaultPaperName(m_profile.UseDateFileName));
  });
  onUpdate(cmdFileNew, [this](QAction& a) { a.setEnabled(canAcceptFileCmd()); });

  connectFileEditCommands();
  connectViewCommands();
  connectImageCommands();
  connectLayerCommands();
  connectSelectCommands();
  connectEventCommands();
  connectRulerCommands();
  connectFilterCommands();
  connectUnnumberedCommands();

  // ---- window ----
  auto arrangeOK = [this, doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(documentCount() > 1 && w && w->canChangeView());
  };
  // Each window keeps a usable size (three quarters of the area) and steps down and
  // right from the one before; a step that would leave the area starts again at the top.
  // The area is the part the floating views leave free, as a new window's (the whole
  // area when that part is too small to paint in): no close button ends up under them.
  onExec(cmdWindowCascade, [this] {
    QRect area = m_mdi->viewport()->rect();
    if (FTool) {
      const QPoint origin = m_mdi->viewport()->mapToGlobal(QPoint(0, 0));
      const QRect left = FTool->DocumentArea(area.translated(origin)).translated(-origin);
      if (left.width() >= 320 && left.height() >= 240) area = left;
    }
    const QSize size = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(QSize(160, 120));
    constexpr int kStep = 24;
    int k = 0;
    for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::StackingOrder)) {
      if (s->isMinimized()) continue;
      s->showNormal();
      if (kStep * k + size.width() > area.width() || kStep * k + size.height() > area.height()) k = 0;
      s->setGeometry(QRect(area.topLeft() + QPoint(kStep * k, kStep * k), size));
      s->raise();
      ++k;
    }
  });
  onUpdate(cmdWindowCascade, arrangeOK);
  // Horizontal tiling stacks the windows one above the other, vertical side by side.
  auto tile = [this](bool sideBySide) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : m_mdi->subWindowList())
      if (!s->isMinimized()) subs << s;
    if (subs.isEmpty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
      subs[i]->showNormal();
      if (sideBySide) {
        const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
        subs[i]->setGeometry(x0, 0, x1 - x0, area.height());
      } else {
        const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
        subs[i]->setGeometry(0, y0, area.width(), y1 - y0);
      }
    }
  };
  onExec(cmdWindowTileHorizontal, [tile] { tile(false); });
  onUpdate(cmdWindowTileHorizontal, arrangeOK);
  onExec(cmdWindowTileVertical, [tile] { tile(true); });
  onUpdate(cmdWindowTileVertical, arrangeOK);
  onExec(cmdWindowArrange, [this] {
    // Minimised windows line up along the bottom of the area.
    int x = 0;
    const int bottom = m_mdi->viewport()->height();
    for (QMdiSubWindow* s : m_mdi->subWindowList()) {
      if (!s->isMinimized()) continue;
      s->move(x, bottom - s->height());
      x += s->width();
    }
  });
  onUpdate(cmdWindowArrange, arrangeOK);
  onExec(cmdWindowMinimizeAll, [this] {
    for (QMdiSubWindow* s : m_mdi->subWindowList()) s->showMinimized();
  });
  onUpdate(cmdWindowMinimizeAll, [doc](QAction& a) {
    TDrawWindow* w = doc();
    a.setEnabled(w && w->canChangeView());
  });
  action(cmdShowToolBar)->setCheckable(true);
  onExec(cmdShowToolBar, [this] {
    m_profile.ToolBarView = !m_profile.ToolBarView;
    ToolBar1->setVisible(m_profile.ToolBarView);
  });
  onUpdate(cmdShowToolBar, [this](QAction& a) {
    a.setEnabled(true);
    a.setChecked(!ToolBar1->isHidden());
  });

  // ---- help ----
  onExec(cmdWebHelp, [this] {
    const std::filesystem::path local = std::filesystem::path(m_profile.appPath) / "index.html";
    std::error_code ec;
    if (!m_profile.appPath.empty() && std::filesystem::is_regular_file(local, ec) && ShellOpenFile(local.string()))
      return;
    if (const std::string site = m_profile.UpdateServer; !site.empty()) OpenWebPage(site + "/zv/help/");
  });
  onUpdate(cmdWebHelp, always);
  onExec(cmdWebHomePage, [this] { OpenWebPage(m_profile.UpdateServer); });
  // The home page is the maker's server: without one there is nothing to open.
  onUpdate(cmdWebHomePage, [this](QAction& a) { a.setEnabled(canAcceptFileCmd() && !m_profile.UpdateServer.empty()); });
  onExec(cmdAboutBox, [this] { showAbout(); });
  onUpdate(cmdAboutBox, always);
  connectToolCommands();
  connectDialogCommands();
}

void TMainForm::connectUnnumberedCommands() {
  // Neither carries a number: they run from their own signal, and the update pass of
  // number 0 tells them apart by name.
  QAction* lock = action(std::string("ActLyrLock"));
  QAction* circle = action(std::string("actRlrCircle"));
  lock->setCheckable(true);
  auto lockOK = [this](QAction& a) {
    TDrawWindow* w = AC();
    TPaper* p = w ? w->Paper() : nullptr;
    a.setEnabled(p && w->canAcceptEditCmd(true, false, false, true) && canModalAction(&a));
    a.setChecked(a.isEnabled() && menus::selectedLocked(*p));
  };
  m_update[0] = [this, lock, lockOK](QAction& a) {
    if (&a == lock)
      lockOK(a);
    else if (m_rulerCircleUpdate)
      m_rulerCircleUpdate(a);
    else
      a.setEnabled(false);
  };
  connect(lock, &QAction::triggered, this, [this, lock, lockOK] {
    lockOK(*lock);
    if (!lock->isEnabled()) return;
    TDrawWindow* w = AC();
    TPaper& p = *w->Paper();
    w->WaitStrokeEnd();
    w->dragMoveObjectExecute();
    // Lock all unless all are locked, then unlock them.
    if (p.EventMultipleLayersLocked(menus::selectedOrActive(p), !menus::selectedLocked(p), true)) {
      w->setModified(true);
      if (FTool) FTool->UpdateLayerView();
    }
  });
  connect(circle, &QAction::triggered, this, [this, circle] {
    if (!m_rulerCircleUpdate || !m_rulerCircle) return;
    m_rulerCircleUpdate(*circle);
    if (circle->isEnabled()) m_rulerCircle();
  });
}

}  // namespace zv
