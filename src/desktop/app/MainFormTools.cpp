// The main window's side of the tool window: making it at the first activation, the
// window menu's tool-window and panel commands, and the workspace commands.
#include <QInputDialog>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QXmlStreamWriter>

#include "profile/AppProfile.h"
#include "app/Cursors.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/ShortCutRouter.h"
#include "docwindow/DrawWindow.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/Workspace.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

// The panel commands of the window menu and the view each shows or hides.
struct SPanelCommand {
  // The key the command is known by: connectToolCommands finds the menu action with it and files
  // the two handlers under it.
  int32_t number;
  TDockViewTag view;
};
// The numbers have gaps (271 is followed by 274, and 274 by 278), so a view cannot be worked out
// from its number by an offset; each pair has to be listed.
constexpr SPanelCommand kPanelCommands[] = {
    {262, dvOption}, {263, dvNavigator}, {264, dvInformation}, {265, dvEvent},  {266, dvColor},
    {267, dvSwatch}, {268, dvBrush},     {269, dvLayer},       {270, dvMask},   {271, dvLoupe},
    {274, dvPenNib}, {278, dvRuler},     {279, dvMaterial}};

}  // namespace

// Does its work once: a second call returns at the first line. The callbacks are set before
// InitFirstTime, and the active document is handed over after it.
void TMainForm::CreateToolForm() {
  if (FTool) return;
  const int dpi = screen() ? int(screen()->logicalDotsPerInch()) : 96;
  FTool = std::make_unique<TToolForm>(m_profile, m_pen, dpi, this);
  FTool->onPaintLevel = [this](ePaintLevel l) { switchPaintLevel(l); };
  FTool->onClearHint = [this] { outputStatusText(QString(), stiHint); };
  FTool->CapsLockOn = [this] { return m_shortcuts && m_shortcuts->capsLock(); };
  FTool->onTrim = [this] {
    // The enabled state tested next has to be current, since this call does not come through the
    // menu. A disabled command then does nothing.
    updateActions();
    if (QAction* a = action(65); a && a->isEnabled()) a->trigger();
  };
  // Finds the command by name; a name without an action is passed over silently.
  FTool->runMainAction = [this](const char* name) {
    updateActions();
    if (QAction* a = action(std::string(name)); a && a->isEnabled()) a->trigger();
  };
  // The document views run the main window's commands, so a button in a view does what
  // the menu item does (the Alt+click on new layer opens the New Layer dialog).
  if (FTool->HasDocPanels()) {
    TDocViewActions& acts = FTool->DocPanels().actions;
    // The returned function keeps the pointer, not a copy of the text, so pass string literals
    // only: a temporary's characters would be gone by the time a button is pressed.
    const auto run = [this](const char* name) {
      return [this, name] { FTool->runMainAction(name); };
    };
    acts.ActLyrNew = run("ActLyrNew");
    acts.ActLyrDel = run("ActLyrDel");
    acts.ActLyrDup = run("ActLyrDup");
    acts.ActionMaskDelete = run("ActionMaskDelete");
    acts.ActLyrProtectA = run("ActLyrProtectA");
    acts.ActLyrClipUnder = run("ActLyrClipUnder");
    acts.ActLyrLock = run("ActLyrLock");
    acts.ActMaskNew = run("ActMaskNew");
    acts.ActMaskDel = run("ActMaskDel");
    acts.ActMaskDup = run("ActMaskDup");
    acts.actRlrDel = run("actRlrDel");
    acts.actRlrDup = run("actRlrDup");
  }
  // Worked out at every call, in screen coordinates, so it follows the main window when that is
  // moved or resized.
  FTool->defaultArea = [this] {
    return QRect(m_mdi->viewport()->mapToGlobal(QPoint(0, 0)), m_mdi->viewport()->size());
  };
  setToolWindow(FTool.get());
  // Documents opened before the tool window existed get it here; later ones get it in
  // CreateMDIChild.
  for (TDrawWindow* w : documentWindows()) w->setToolWindow(FTool.get());
  loadWorkspaceList(m_profile);
  m_workspaceListRead = m_profile.WorkSpaceList;
  // A file that gives no cursor returns false and leaves the registered cursor as it was.
  FTool->registerCursorFile = [](const std::string& file) {
    const std::optional<QCursor> c = loadCursorFile(QString::fromStdString(file));
    if (c) registerCursor(38, *c);
    return c.has_value();
  };
  m_shortcuts->attachToolWindow(*FTool);
  joinToolWindowDialogs();
  FTool->InitFirstTime();
  FTool->SetCursorTable();
  // Null when no document is active.
  FTool->SetWindow(AC());
  UpdateWorkspaceMenu();
}

// Files a run handler and a state handler under each command number. The handlers look at FTool
// when they run, not now, so they can be registered before the tool window is made.
void TMainForm::connectToolCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  action(cmdShowToolBox)->setCheckable(true);
  onExec(59, [this] { m_shortcuts->showSetup(); });
  onUpdate(59, [](QAction& a) { a.setEnabled(true); });
  onExec(cmdShowToolBox, [this] {
    if (FTool) FTool->setVisible(!FTool->isVisible());
  });
  onUpdate(cmdShowToolBox, [this](QAction& a) {
    a.setEnabled(FTool != nullptr);
    a.setChecked(FTool && FTool->isVisible());
  });
  for (const SPanelCommand& c : kPanelCommands) {
    QAction* act = action(c.number);
    if (!act) continue;
    act->setCheckable(true);
    const TDockViewTag tag = c.view;
    // A panel in sight collapses its group; one that is not (behind another tab, in a
    // collapsed group or a hidden window) opens its group and comes to the front. The
    // panel never leaves its pane.
    onExec(c.number, [this, tag] {
      if (!FTool) return;
      TzVDockView* v = FTool->View(tag);
      // Read once, before the pane changes, because both steps below depend on the old state: in
      // sight, the pane collapses and nothing more; out of sight, it expands and the view is then
      // brought forward.
      const bool shown = v->DisplayState() == ddsDisplay;
      if (TDockViewManager* pane = v->DockViewManager()) pane->SetCollapsed(shown);
      if (!shown) v->SetDisplay(true);
    });
    onUpdate(c.number, [this, tag](QAction& a) {
      a.setEnabled(FTool != nullptr);
      const TzVDockView* v = FTool ? FTool->View(tag) : nullptr;
      // The same test as in the run handler, so a checked item collapses and an unchecked one
      // shows.
      a.setChecked(v && v->DisplayState() == ddsDisplay);
    });
  }
  onExec(cmdWindowInitAllPos, [this] {
    if (!FTool) return;
    FTool->ResetPosition(FTool->defaultArea());
    // No menu item carries -1, so the check below clears the mark from all the workspaces.
    m_profile.ActiveWorkspaceIndex = -1;
    UpdateWorkspaceMenuCheck();
  });
  onUpdate(cmdWindowInitAllPos, [this](QAction& a) { a.setEnabled(FTool != nullptr); });
  onExec(cmdWorkspaceSave, [this] { SaveWorkspace(); });
  onUpdate(cmdWorkspaceSave, [this](QAction& a) { a.setEnabled(FTool != nullptr); });
  onExec(cmdWorkspaceDelete, [this] { DeleteWorkspace(); });
  onUpdate(cmdWorkspaceDelete, [this](QAction& a) { a.setEnabled(FTool && !m_profile.WorkSpaceList.empty()); });

  askWorkspaceName = [this](const QString& proposed, QString& name) {
    bool ok = false;
    name = QInputDialog::getText(this, QObject::tr("Save Workspace"), QObject::tr("Workspace name:"),
                                 QLineEdit::Normal, proposed, &ok);
    return ok;
  };
  chooseWorkspaceToDelete = [this](QString& name) {
    QStringList names;
    for (const std::string& n : m_profile.WorkSpaceList) names << QString::fromStdString(n);
    bool ok = false;
    name = QInputDialog::getItem(this, QObject::tr("Delete Workspace"), QObject::tr("Workspace:"), names, 0,
                                 false, &ok);
    return ok;
  };
  TWorkspaces& ws = *m_workspaces;
  // Goes through the member at each call, so a replacement set there later takes effect here too.
  ws.askName = [this](const QString& proposed, QString& name) { return askWorkspaceName(proposed, name); };
  ws.confirm = [this](const QString& q) {
    return confirm(q.toStdString(), mbYes | mbNo | mbCancel | mbYesLosesWork);
  };
  ws.warn = [this](const QString& w) { warn(w.toStdString()); };
  ws.storeLayout = [this] {
    if (FTool) FTool->SaveSettings();
  };
  ws.applyLayout = [this] {
    if (FTool) FTool->ReloadWindowSettings();
  };
  ws.shortcuts.write = [this](QXmlStreamWriter& w) { m_shortcuts->mngr().WriteShortCutNodes(w); };
  ws.shortcuts.read = [this](const QByteArray& xml) { return m_shortcuts->readWorkspaceElement(xml); };
}

// Entries 0 to 4 are fixed and stay; the workspaces follow from index 5. The loop walks a copy of
// the action list, so removals do not shift its indices: with 7 entries, 5 and 6 go.
void TMainForm::UpdateWorkspaceMenu() {
  if (!m_workspaceMenu) return;
  const QList<QAction*> items = m_workspaceMenu->actions();
  for (int i = 5; i < items.size(); ++i) {
    m_workspaceMenu->removeAction(items[i]);
    delete items[i];
  }
  for (const std::string& n : m_profile.WorkSpaceList) {
    QString caption = QString::fromStdString(n);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no accelerator letters
    QAction* a = m_workspaceMenu->addAction(caption);
    a->setCheckable(true);
    // The position of the first name equal without regard to case: for "Ink" and "ink" both items
    // get 0, so both load the first and are marked together.
    int tag = -1;
    for (size_t i = 0; i < m_profile.WorkSpaceList.size(); ++i)
      if (QString::fromStdString(m_profile.WorkSpaceList[i]).compare(QString::fromStdString(n), Qt::CaseInsensitive) ==
          0) {
        tag = int(i);
        break;
      }
    a->setData(tag);
    // Holds a position, not a name, and the list may have become shorter by the click, hence the
    // range test.
    connect(a, &QAction::triggered, this, [this, tag] {
      if (tag >= 0 && tag < int(m_profile.WorkSpaceList.size()))
        LoadWorkspace(QString::fromStdString(m_profile.WorkSpaceList[size_t(tag)]));
      // Clicking toggles the item's own mark, so the marks are set again even if nothing was
      // loaded. Do not rebuild the menu here: that would delete the action whose signal is still
      // being handled.
      UpdateWorkspaceMenuCheck();
    });
  }
  UpdateWorkspaceMenuCheck();
}

void TMainForm::UpdateWorkspaceMenuCheck() {
  if (!m_workspaceMenu) return;
  const QList<QAction*> items = m_workspaceMenu->actions();
  for (int i = 5; i < items.size(); ++i) items[i]->setChecked(items[i]->data().toInt() == m_profile.ActiveWorkspaceIndex);
}

bool TMainForm::SaveWorkspace() {
  const bool ok = m_workspaces->SaveWorkspace();
  // Rebuilt whatever the result, which goes back to the caller unchanged.
  UpdateWorkspaceMenu();
  return ok;
}

bool TMainForm::LoadWorkspace(const QString& name) {
  const bool ok = m_workspaces->LoadWorkspace(name);
  if (FTool) {
    FTool->setLastTools();
    FTool->setNextDetails();
  }
  return ok;
}

// An empty list, no chooser or a cancelled choice leaves everything as it is. The menu is rebuilt
// afterwards because its items hold list positions, which a removal can shift.
void TMainForm::DeleteWorkspace() {
  QString name;
  if (m_profile.WorkSpaceList.empty() || !chooseWorkspaceToDelete || !chooseWorkspaceToDelete(name)) return;
  m_workspaces->DeleteWorkspace(name);
  UpdateWorkspaceMenu();
}

}  // namespace zv
