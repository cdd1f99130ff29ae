// The Playback, Ruler and Filter menus, and opening a recording from the File menu.
#include <QApplication>
#include <QDateTime>
#include <filesystem>

#include "profile/AppProfile.h"

#include "ui/ShownText.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "app/MainFormMenus.h"
#include "profile/RecordingFiles.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "filters/FilterTable.h"
#include "dialogs/filters/FilterDialog.h"
#include "platform/FileDialog.h"
#include "dialogs/rulers/RulerDialogs.h"
#include "toolwindow/ToolForm.h"

namespace zv {

using namespace menus;

namespace {

// The event open dialog's kind.
constexpr int kDialogOpenEvent = 2;

// The profile's playback wait set by each speed command, and the range it checks.
struct SWaitCommand {
  int32_t number, wait, low, high;
};
constexpr SWaitCommand kWaits[] = {{227, 0, INT32_MIN, 0}, {228, 1, 1, 1},   {229, 4, 2, 4},
                                   {230, 8, 5, 8},         {231, 16, 9, 16}, {232, 32, 17, INT32_MAX}};

// The tool window's foreground and background colours, for the filter dialogs that open
// with them and for the clouds.
void giveCellColours(TQtFilterWindow& win, const TStroke& toolColours) {
  win.SetCellColours(toolColours.DrawColor(), toolColours.BgCol());
}

}  // namespace

void TMainForm::doEventOpen() {
  if (!canAcceptOpenFile()) return;
  IFileDialog& d = fileDialog ? *fileDialog : zv::fileDialog();
  const std::string start = (m_profile.FileIODir & 2u) ? m_profile.eventPath : m_profile.loadPath;
  std::string chosen;
  bool stopped = false;
  if (!d.execEventDialog(kDialogOpenEvent, start, chosen, stopped) || chosen.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(chosen, ec)) {
    warn(trStd("The file was not found.\r    path = ") + chosen);
    return;
  }
  TDrawWindow* w = nullptr;
  if (isRecording(chosen) || isLegacyRecording(chosen)) w = openFile(chosen, stopped);
  if (!w) {
    error(trStd("The file cannot be opened as an event record.\n    path = ") + chosen);
  } else {
    // Asked to open in the stopped state: the playback waits for the play button (a
    // current recording was paused while it opened; an older one is paused here).
    if (stopped && w->playback() && w->playback()->isEventPlaying()) w->playback()->pauseEventPlay(true);
    m_profile.eventPath = std::filesystem::path(chosen).parent_path().string();
    updateEventPlayCaption(*w, uint32_t(QDateTime::currentMSecsSinceEpoch()), 100, 0);
  }
  updateActions();
}

void TMainForm::playEventOneStep(TDrawWindow& w) {
  TWindowPlayback* pb = w.playback();
  if (!pb || !pb->isEventPlaying()) return;
  if (pb->eventType() == evtWPE)
    pb->playEventWPE();
  else
    pb->playEventZES();
}

void TMainForm::connectEventCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto playing = [this]() -> TWindowPlayback* {
    TDrawWindow* w = AC();
    TWindowPlayback* pb = w ? w->playback() : nullptr;
    return pb && pb->isEventPlaying() ? pb : nullptr;
  };

  action(225)->setCheckable(true);
  onExec(225, [playing] {
    if (TWindowPlayback* pb = playing()) pb->pauseEventPlay(!pb->isEventPlayPaused());
  });
  onUpdate(225, [this, playing](QAction& a) {
    TWindowPlayback* pb = playing();
    a.setEnabled(pb && pb->supportEventPlayPause() && canModalAction(&a));
    a.setChecked(pb && pb->isEventPlayPaused());
  });
  // A step on a running playback leaves it paused after one event.
  onExec(cmdEventStep, [this, playing] {
    TWindowPlayback* pb = playing();
    if (!pb) return;
    pb->pauseEventPlay(false);
    playEventOneStep(*AC());
    // Paused again before pending messages run, so that the playback's own timer cannot
    // play a second event in between.
    if (TWindowPlayback* still = playing()) still->pauseEventPlay(true);
    QApplication::processEvents();
  });
  onUpdate(cmdEventStep, [this, playing](QAction& a) {
    TWindowPlayback* pb = playing();
    a.setEnabled(pb && pb->supportEventPlayPause() && canModalAction(&a));
  });
  for (const SWaitCommand& c : kWaits) {
    action(c.number)->setCheckable(true);
    const int32_t wait = c.wait, low = c.low, high = c.high;
    onExec(c.number, [this, wait] {
      m_profile.eventWait = wait;
      // The speed applies to every playback, also one that runs.
      for (TDrawWindow* w : documentWindows())
        if (TWindowPlayback* pb = w->playback()) pb->setEventWait(wait);
    });
    onUpdate(c.number, [this, low, high](QAction& a) {
      a.setEnabled(canModalAction(&a));
      a.setChecked(m_profile.eventWait >= low && m_profile.eventWait <= high);
    });
  }
  // Stop only asks: the playback ends at its next step.
  onExec(237, [playing] {
    if (TWindowPlayback* pb = playing()) pb->requestStop();
  });
  onUpdate(237, [this, playing](QAction& a) { a.setEnabled(playing() && canModalAction(&a)); });
}

void TMainForm::connectRulerCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };

  auto rulerOK = [this](TDrawWindow* w, const QAction* a, bool needsRuler) {
    return w && !w->isEventPlaying() && passes(w, eTest::edit) && canModalAction(a) &&
           (!needsRuler || w->canUseRuler());
  };
  // A new ruler spans the visible part of the paper, and ruler snapping comes on.
  auto create = [this, doc](const std::function<bool(TPaper&, const sRect&)>& make) {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    const TViewGeometry& v = w->View();
    const sBox b = v.ViewBox2PaperBox({0, 0, v.FViewportSize.x, v.FViewportSize.y}, 0);
    const sRect r{b.x, b.y, b.x + b.w, b.y + b.h};
    w->dragMoveObjectExecute();
    if (!make(*w->Paper(), r)) return;
    w->setModified(true);
    if (!w->bSnap) w->changeSnap();
    w->setSnapRuler(true);
    w->makeRulerImage();
    w->update();
    if (FTool) FTool->UpdateRulerView(true);
  };
  using Make = std::function<bool(TPaper&, const sRect&)>;
  const std::pair<int32_t, Make> creators[] = {
      {1536, [](TPaper& p, const sRect&) { return p.eventCreateParallelRuler(true); }},
      {1537, [](TPaper& p, const sRect& r) { return p.eventCreateRadiantRuler(r, true); }},
      {1538, [](TPaper& p, const sRect& r) { return p.eventCreateOnePointPers(r, true); }},
      {1539, [](TPaper& p, const sRect& r) { return p.eventCreateTwoPointPers(r, true); }},
      {1540, [](TPaper& p, const sRect& r) { return p.eventCreateThreePointPers(r, true); }}};
  for (const auto& [n, make] : creators) {
    onExec(n, [create, make = make] { create(make); });
    onUpdate(n, [doc, rulerOK](QAction& a) { a.setEnabled(rulerOK(doc(), &a, false)); });
  }
  m_rulerCircle = [create] {
    create([](TPaper& p, const sRect& r) { return p.eventCreateCircleRuler(r, true); });
  };
  m_rulerCircleUpdate = [doc, rulerOK](QAction& a) { a.setEnabled(rulerOK(doc(), &a, false)); };

  auto onRuler = [this, doc](bool (TPaper::*op)(int32_t, bool)) {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    TPaper& p = *w->Paper();
    if (!(p.*op)(p.getActiveRulerIndex(), true)) return;
    w->setModified(true);
    w->makeRulerImage();
    w->update();
    if (FTool) FTool->UpdateRulerView(true);
  };
  onExec(1541, [onRuler] { onRuler(&TPaper::eventRulerDuplicate); });
  onExec(1542, [onRuler] { onRuler(&TPaper::eventRulerRemove); });
  onExec(1543, [this, doc] {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    if (doRulerOptionWin(*w) && FTool) FTool->UpdateRulerView(false);
  });
  for (int32_t n : {1541, 1542, 1543})
    onUpdate(n, [doc, rulerOK](QAction& a) { a.setEnabled(rulerOK(doc(), &a, true)); });
}

void TMainForm::connectFilterCommands() {
  auto onExec = [this](int32_t n, std::function<void()> f) { m_execute[n] = std::move(f); };
  auto onUpdate = [this](int32_t n, std::function<void(QAction&)> f) { m_update[n] = std::move(f); };
  auto doc = [this] { return withPaper(AC()); };
  auto filterOK = [this](QAction& a) { a.setEnabled(canFilter()); };

  // The frame of every filter command: wait, commit a drag, run it on the active
  // layer, redraw and refresh whatever it did.
  auto run = [this, doc](const std::function<bool(TPaper&, TFlowImage*, int32_t, IFilterWindow&)>& f) {
    TDrawWindow* w = doc();
    if (!w) return;
    w->WaitStrokeEnd();
    w->dragMoveObjectExecute();
    TPaper& p = *w->Paper();
    TQtFilterWindow win(this, FTool ? &FTool->Presets().GradMngr() : nullptr);
    giveCellColours(win, m_pen);
    win.SetSmoothZoom(w->smoothZoom());
    // A dialog's preview on the layer is shown in the window as it changes.
    win.onDocumentPreview = [w] { redrawWhole(*w); };
    if (f(p, p.FlowImage(), p.ActiveLayer(), win)) w->setModified(true);
    redrawWhole(*w);
    refreshLayerAndNavigator(*w);
  };
  // Each filter of the menu runs the command its row names: the generic dialog, or a
  // dialog of its own (the floor with its textures, the gradient map, the custom 5 x 5),
  // or none (the clouds).
  for (const SFilterInfo* f : menuFilters()) {
    onExec(f->menuCommand, [run, f] {
      run([f](TPaper& p, TFlowImage* flow, int32_t idx, IFilterWindow& win) {
        return doFilterCommand(p, flow, idx, *f, false, win);
      });
    });
    onUpdate(f->menuCommand, filterOK);
  }

  // Repeat: without Alt the last values apply at once; Alt reopens the dialog.
  onExec(160, [this] { ActFilterRepeatExecute(QApplication::queryKeyboardModifiers() & Qt::AltModifier); });
  onUpdate(160, [this](QAction& a) {
    a.setEnabled(canFilter() && canRepeatFilter());
    if (!canRepeatFilter()) return;
    // Named as the Filter menu names the filter, with this command's own access key.
    QString name = QString::fromStdString(trStd(getRepeatFilterCaption().c_str()));
    auto menuName = [](const QAction* m) {
      QString t = m->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      if (t.endsWith(QStringLiteral("..."))) t.chop(3);
      return t;
    };
    if (const int32_t cmd = getRepeatFilterMenuCommand(); cmd > 0 && action(cmd)) name = menuName(action(cmd));
    const std::string text = QObject::tr("&Repeat %1").arg(name).toStdString();
    a.setText(QString::fromStdString(captionWithKeyTail(text, a.text().toStdString())));
  });
}

bool TMainForm::ActFilterRepeatExecute(bool withDialog) {
  TDrawWindow* w = withPaper(AC());
  if (!w || !canFilter() || !canRepeatFilter()) return false;
  w->WaitStrokeEnd();
  w->dragMoveObjectExecute();
  TPaper& p = *w->Paper();
  TQtFilterWindow win(this, FTool ? &FTool->Presets().GradMngr() : nullptr);
  giveCellColours(win, m_pen);
  win.onDocumentPreview = [w] { redrawWhole(*w); };
  if (!doFilterRepeat(p, p.FlowImage(), p.ActiveLayer(), !withDialog, win)) return false;
  w->setModified(true);
  redrawWhole(*w);
  if (FTool) FTool->UpdateLayerView();
  return true;
}

}  // namespace zv
