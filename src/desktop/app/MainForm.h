// The main window: the frame of the whole program. Its central area holds the
// document windows (sub-windows or tabs), its menus and tool bar hold the commands
// (each a QAction whose data is its command number), its status bar tells zoom,
// rotation, size or memory and the tablet's state. Every way of opening a file ends in
// openFile; the recent-files list lives in the profile.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/RecentFiles.h"
#include "brush/Stroke.h"
#include "events/evntRecorder.h"
#include "pixels/exUtils.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace zv {

class CAppProfile;
class TMTC;
class CSettingsStore;
class TDrawWindow;
class TVersionCheck;
class IFileDialog;
class TToolForm;
class TWorkspaces;
class TShortCutRouter;

enum TStatusType : uint8_t { stSize, stAll, stLayer, stUndo };
enum eStatusItem : uint8_t {
  stiZoom, stiRot, stiReso, stiHint, stiTabletEnabled, stiTabletType, stiTabletMode, stiCount
};

// Copies the profile's settings that a document window reads into it.
void applyProfileToWindow(TDrawWindow& w, const CAppProfile& p);

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // store: where the recent-files list is kept (read now, written when the window closes).
  TMainForm(CAppProfile& profile, CSettingsStore* store, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The one main window of the program (null before it exists and after it is gone).
  static TMainForm* instance();

  // ---- documents ----
  TDrawWindow* AC() const;
  QMdiArea* mdiArea() const { return m_mdi; }
  // The document windows in the area's order.
  std::vector<TDrawWindow*> documentWindows() const;
  TDrawWindow* CreateMDIChild(const QString& caption);
  bool newPaperWindow(int32_t width, int32_t height, int32_t dpi, bool canvasTransparent, bool layerTransparent,
                      const std::string& name);
  // A new document window holding the picture as its paper (a scanned image); false
  // (after an error box) when no window could be made.
  bool newPictureWindow(const TMTC& picture, int32_t dpi);
  // paused: a recording waits for the play button before its first step.
  TDrawWindow* openFile(const std::string& path, bool paused = false);
  // A file handed over by a second start: the window comes to the front and opens it.
  TDrawWindow* openHandedFile(const std::string& path);
  // A new document of the clipboard's picture, without a file.
  void doFileNewFromClipboard();
  // The window bound to the file; paths are compared in their canonical form, exactly.
  TDrawWindow* findDrawWindow(const std::string& path) const;
  bool canAcceptOpenFile() const;
  bool canAcceptFileCmd() const;
  // The files named on the command line; opened at the first activation (a new paper
  // when none is named).
  void setParamFiles(std::vector<std::string> files) { m_paramFiles = std::move(files); }
  void OpenParamFile();
  bool checkFileExists(const std::string& path, bool warn);
  // Opens every dropped file that exists (a failure is reported per file).
  void WMDropFiles(const std::vector<std::string>& paths);
  TMRUList& fileMRUList() { return m_fileMRU; }
  void fileMRUListMRUItemClick(const std::string& path);
  // Fills the window menu's list of open documents; the active one is checked.
  void updateWindowMRU();
  QMenu* windowListMenu() const { return m_windowListMenu; }
  void saveRecentFiles();

  // ---- commands ----
  QAction* action(int32_t number) const;
  QAction* action(const std::string& name) const;
  const std::vector<QAction*>& actions() const { return m_actions; }
  // Runs every update handler (a menu about to open does this at once).
  void updateActions();
  // Runs them once the present event is handled; requests until then come to one run.
  void requestActionUpdate();
  bool canModalAction(const QAction* sender) const;
  bool canTextAction(const QAction* sender) const;
  bool isEditTextLayer() const;
  bool canFreeTransform() const;
  bool IsActiveCanvasOperation() const;
  // Cascade, tile and arrange need two windows; minimise-all one.
  int32_t documentCount() const { return int32_t(documentWindows().size()); }

  // ---- status bar and timer ----
  void updateStep();
  void outputStatus();
  void outputStatusText(const QString& text, eStatusItem item);
  QString statusText(eStatusItem item) const;
  void setStatusType(TStatusType t);
  void UpdateEnable(bool);
  // The pop-up of a status panel, filled as when it opens; null for panels without one.
  QMenu* statusPopup(eStatusItem item);
  // The panel under x along the bar (255 for none), walking the panels' widths.
  uint8_t findStatusPart(int x) const;
  // A left press on the bar at x opens that panel's pop-up.
  void StatusBarMouseDown(int x);
  // The hint's long part (after "|") goes to the hint panel.
  void AppHint(const QString& hint);
  // One idle pass of fast update mode.
  void AppIdle();
  void Timer1Timer();
  // A playback's progress is shown at most once a second; true when it was shown now.
  bool updateEventPlayCaption(TDrawWindow& w, uint32_t nowMs, int32_t count, int32_t position);

  // ---- life cycle ----
  void AppActivate();
  void AppDeactivate();
  void FirstActivate();
  // Every document agreed to close: the placement is kept; true lets the window close.
  bool FormCloseQuery();
  void FormClose();
  // A double click on the empty area asks for a file to open.
  void FormDblClick();
  bool firstActivationDone() const { return !firstActivate; }
  void savePosition();
  TVersionCheck* versionCheck() const { return m_versionCheck; }
  TStroke& GetStroke() { return m_pen; }
  // The product name, the caption of the window and of the program.
  static QString makeVersionCaption();
  // A paint level chosen in the tool window goes to the active document.
  void switchPaintLevel(ePaintLevel level);
  TSupportSIMDType supportSIMDType() const { return FSupportSIMDType; }
  // Shows a modal dialog; the frame is laid out again afterwards, also after an exception.
  int doShowModal(QDialog& form);

  // ---- the tool window and workspaces ----
  // The tool window, made at the first activation (null before).
  TToolForm* toolForm() const { return FTool.get(); }
  void CreateToolForm();
  void UpdateWorkspaceMenu();
  void UpdateWorkspaceMenuCheck();
  bool SaveWorkspace();
  bool LoadWorkspace(const QString& name);
  void DeleteWorkspace();
  // The shortcut table and the key routing of the whole program.
  TShortCutRouter* shortCuts() const { return m_shortcuts; }
  // Asks for a workspace's name (tests replace it); false: cancelled.
  std::function<bool(const QString& proposed, QString& name)> askWorkspaceName;
  // Chooses the workspace to delete (tests replace it); false: cancelled.
  std::function<bool(QString& name)> chooseWorkspaceToDelete;

  // The message routines, replaceable so that tests answer them.
  std::function<void(const std::string&)> warn;
  std::function<void(const std::string&)> error;
  std::function<int32_t(const std::string&, uint16_t)> confirm;
  IFileDialog* fileDialog = nullptr;
  // Runs the about box (tests replace it).
  std::function<void()> showAbout;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void applyPlacement();
  void connectHandlers();
  void executeCommand(int32_t number);
  void updateHandler(QAction* a);
  bool runOpener(TDrawWindow& w, const std::string& path, int kind, std::string& message, bool paused);
  // Messages openFile has shown so far: a caller adds its own only when there was none.
  int m_openMessages = 0;
  // The window openFile is reading a file into, until it is whole or closed.
  TDrawWindow* m_openingWindow = nullptr;
  void CalcMDIChildrenFormSize(QMdiSubWindow* sub, TDrawWindow& w);
  void doFileOpen();
  void rebuildRecentMenu();
  void closeDocumentWindow(TDrawWindow& w);
  // A new paper's window made ready: brush, first view, size, activated.
  void showNewPaperWindow(TDrawWindow& w);

  CAppProfile& m_profile;
  CSettingsStore* m_store;
  TStroke m_pen;
  QMdiArea* m_mdi = nullptr;
  QToolBar* ToolBar1 = nullptr;
  std::vector<QAction*> m_actions;
  std::map<int32_t, QAction*> m_byNumber;
  std::map<std::string, QAction*> m_byName;
  std::map<int32_t, std::function<void()>> m_execute;
  std::map<int32_t, std::function<void(QAction&)>> m_update;
  QMenu* m_recentMenu = nullptr;
  QMenu* m_windowListMenu = nullptr;
  TMRUList m_fileMRU{9};
  std::vector<QLabel*> m_panels;
  QMenu* PopZoom = nullptr;
  QMenu* PopRotate = nullptr;
  QMenu* PopReso = nullptr;
  QMenu* PopTabletType = nullptr;
  QMenu* PopTabletMode = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* m_actionTimer = nullptr;
  // What the update handlers last saw of the active document, for the changes that
  // come without input.
  struct SActionStamp {
    const void* window = nullptr;
    const void* topUndo = nullptr;
    const void* topRedo = nullptr;
    size_t documents = 0;
    int32_t layers = 0;
    bool playing = false;
    bool modified = false;
    bool operator==(const SActionStamp&) const = default;
  };
  SActionStamp actionStamp() const;
  SActionStamp m_actionStamp;
  QTimer* m_idle = nullptr;
  TVersionCheck* m_versionCheck = nullptr;
  std::vector<std::string> m_paramFiles;
  TStatusType FStatusType = stSize;
  bool firstActivate = true;
  bool fastUpdt = false;
  bool bDestroying = false;
  uint32_t eventCapTime = 0;
  ePaintLevel paintLevel = PAINT_LEVEL_zV6;
  TSupportSIMDType FSupportSIMDType = stNoCPUID;
  bool m_closingAll = false;
  int32_t m_windowCount = 0;
  std::unique_ptr<TToolForm> FTool;
  std::unique_ptr<TWorkspaces> m_workspaces;
  std::vector<std::string> m_workspaceListRead;  // as the list file held it when read
  QMenu* m_workspaceMenu = nullptr;
  TShortCutRouter* m_shortcuts = nullptr;
  void connectToolCommands();

  // ---- the menu commands (MainFormMenus*.cpp) ----
 public:
  // The filter test: the active document's layer image is the edit target, the network
  // edit test passes, the active layer is an unlocked raster layer, no modal state, and
  // not several layers are selected.
  bool canFilter() const;
  // Runs the last filter again on the active layer: with its dialog (the last values
  // offered) or at once with them. False when nothing ran.
  bool ActFilterRepeatExecute(bool withDialog);
  // Exports the window's event record to a file chosen in the save dialog.
  bool exportEventRecord(TDrawWindow& w);
  void doEventOpen();
  // One event of the window's playback, whichever kind it plays (nothing else runs).
  void playEventOneStep(TDrawWindow& w);
  // The grow and shrink dialog: the width (default 1) in pixels; false when cancelled.
  std::function<bool(int32_t& width)> askSelectWidth;
  // An information box (a save reported outside silent mode); tests replace it.
  std::function<void(const std::string&)> inform;

 private:
  void connectFileEditCommands();
  // The tool window's navigator-size and event-log-length questions are ours.
  void joinToolWindowDialogs();
  // Writes the document by the path's kind and reports it (status bar when silent);
  // false when it failed (reported) or an options question was cancelled.
  bool writeDocument(TDrawWindow& w, const std::string& path);
  void doFileSaveAs(TDrawWindow& w);
  void connectViewCommands();
  void connectImageCommands();
  void connectLayerCommands();
  void connectSelectCommands();
  void connectEventCommands();
  void connectRulerCommands();
  void connectFilterCommands();
  // The two working actions without a number (the layer lock and the circle ruler).
  void connectUnnumberedCommands();
  void refreshLayerAndNavigator(TDrawWindow& w);
  void refreshMaskView();
  std::function<void()> m_rulerCircle;
  std::function<void(QAction&)> m_rulerCircleUpdate;
  // ---- end of the menu commands ----
  // ---- dialog commands (MainFormDialogs.cpp) ----
  void connectDialogCommands();
  // ---- end of dialog commands ----
};

}  // namespace zv
