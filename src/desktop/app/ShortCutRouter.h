// The application's key routing: one event filter on the application sees every key
// before its widget does and hands it, in order, to the shortcut table (the main
// window's commands), the active document window and the tool window. Text fields keep
// the keys they type; the in-place text editor keeps every character it types.
#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "app/ShortCut.h"
#include "docwindow/DrawWindow.h"
#include "toolwindow/keys/ToolKeys.h"

class QAction;
class QKeyEvent;

namespace zv {

class TToolForm;

class TMainForm;

class TShortCutRouter : public QObject, public IShortCutSource, public IToolShortCuts {
  Q_OBJECT
 public:
  TShortCutRouter(TMainForm& form, const std::string& presetPath);
  ~TShortCutRouter() override;

  CShortCutMngr& mngr() { return FShortCutMngr; }
  // Caps Lock as the keys typed since the start have toggled it.
  bool capsLock() const { return FCapsLock; }
  // The start-up load: the file (or the defaults), typed, applied.
  void loadShortCuts();
  // The table changed: the captions, the tool window and the document windows follow.
  void applyShortCuts();
  // Gives the tool window the table and lets it build its key tables from it.
  void attachToolWindow(TToolForm& t);
  // Each action's caption shows the key of its command's first entry after a tab.
  void setShortCutKey();
  // Runs the setup dialog on a copy; after OK applies and saves the table.
  int showSetup();
  // A workspace's shortcut element: taken (completed) when it reads; false leaves the
  // table as it was.
  bool readWorkspaceElement(const QByteArray& xml);

  // ---- routing (public for the tests) ----
  bool routeKeyDown(QObject* receiver, QKeyEvent& e);
  bool routeKeyUp(QKeyEvent& e);
  // True when a wheel turn is dropped.
  bool routeWheel() const;
  bool shortcutKeyDown(uint16_t key, bool shift, bool ctrl, bool alt);
  bool shortcutSysKeyDown(uint16_t key, bool shift, bool ctrl, bool alt);
  static bool isShortcutCandidate(uint16_t key, bool shift, bool ctrl, bool alt);

  // ---- the table for the document and tool windows ----
  int32_t getCommandFromKey(int qtKey, bool shift, bool ctrl, bool alt) const override;
  bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override;
  TToolDetail getNextTool(TToolKind kind, TToolDetail d) const override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool isCanvasWindow(const QObject* receiver) const;
  bool executeCommand(uint16_t command);
  void afterKey(bool onCanvas, bool repeat);
  TMainForm& FForm;
  CShortCutMngr FShortCutMngr;
  // The key event routed last, told apart from a later one made at the same address by
  // its type, key and time.
  const QEvent* FLastEvent = nullptr;
  int FLastType = 0, FLastKey = 0;
  quint64 FLastTime = 0;
  QPointer<QObject> FLastReceiver;
  bool FSpaceDown = false, FCapsLock = false;
};

}  // namespace zv
