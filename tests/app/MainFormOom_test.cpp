// Menu commands of the main window when memory runs out: a filter, a turn of the canvas,
// a turn of a layer (applied) and a merge, each run with every allocation of its step
// made to fail in turn, under the program's own application object. However it fails,
// nothing escapes the step, the painted document is either as it was before the step
// (and then a message says so) or as the step makes it, and another open document is
// left exactly as it was. The application's net under every event says what it caught.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../document/oomInjection.h"
#include "../document/paperHash.h"
#include "app/GuardedApplication.h"
#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "platform/Notice.h"
#include "platform/Texts.h"
#include "profile/AppProfile.h"
#include "profile/SettingsStore.h"
#include "ui/MessageBox.h"

// This program fails allocations inside the toolkit too, whose painter and threads do not
// free what they had made when their own allocation fails: the leak checker, asked here
// whether it is turned off (a sanitizer build asks; others never call it), would report
// the toolkit's leaks, not ours. Every other sanitizer check still runs.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using namespace zv;

std::vector<std::string>& netSaid() {
  static std::vector<std::string> said;
  return said;
}

CGuardedApplication& app() {
  static int argc = 1;
  static char name[] = "MainFormOom_test";
  static char* argv[] = {name, nullptr};
  static CGuardedApplication* a = [] {
    auto* g = new CGuardedApplication(argc, argv);
    g->say = [](const std::string& t) { netSaid().push_back(t); };
    return g;
  }();
  return *a;
}

// An object whose events fail as a step run out of memory does.
struct CFailingObject : QObject {
  int seen = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++seen;
    throw std::bad_alloc();
  }
};

// The net under every event: a failure inside an event ends that event (the sender gets
// false) and the program goes on; it is said once the event is behind us, once for
// failures that come before it is said, and again for a later one.
TEST(GuardedApplication, AnEventThatRunsOutOfMemoryEndsWithAMessageAndTheProgramGoesOn) {
  app();
  netSaid().clear();
  CFailingObject o;
  QEvent e(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&o, &e));
  EXPECT_FALSE(QCoreApplication::sendEvent(&o, &e));
  EXPECT_EQ(o.seen, 2);
  EXPECT_TRUE(netSaid().empty());  // not inside the failed event
  QCoreApplication::processEvents();
  ASSERT_EQ(netSaid().size(), 1u);
  EXPECT_EQ(netSaid()[0], shownText(kErrMemText));
  QCoreApplication::postEvent(&o, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(o.seen, 3);
  EXPECT_EQ(netSaid().size(), 2u);
}

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

struct SNotes : INotice {
  std::vector<std::string> said;
  void showWarning(const std::string& t) override { said.push_back(t); }
};

struct MainFormOom : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> messages;
  SNotes notes;

  void SetUp() override {
    app();
    resetFilterRepeat();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    form = std::make_unique<TMainForm>(profile, &store);
    auto note = [this](const std::string& t) { messages.push_back(t); };
    form->warn = form->error = form->inform = note;
    form->confirm = [](const std::string&, uint16_t) { return int32_t(mrNo); };
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    form->mdiArea()->closeAllSubWindows();
    settle();
    setNotice(&notes);
  }
  void TearDown() override {
    setNotice(nullptr);
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    settle();
  }
  // A document of two painted layers, the upper one partly selected.
  TDrawWindow& paintedDocument(int32_t w, int32_t h, uint32_t below, uint32_t above) {
    EXPECT_TRUE(form->newPaperWindow(w, h, 72, false, true, "oom"));
    settle();
    TDrawWindow& d = *form->AC();
    TPaper& p = *d.Paper();
    run(d, below, {2, 3}, {float(w - 5), float(h - 4)});
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, false));
    run(d, above, {float(w / 3), 1}, {float(w - 2), float(h / 2)});
    settle();
    return d;
  }
  void run(TDrawWindow& d, uint32_t colour, TPointF a, TPointF b) {
    TPaper& p = *d.Paper();
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), a, b, matNew, true));
    form->GetStroke().setFgCol(colour);
    form->updateActions();
    form->action(54)->trigger();  // fill
  }
  // The step as a painter takes it: the command, and Apply where it opens a transform,
  // given as an event (as a key or a button gives it), so the application's net is under it.
  bool step(TDrawWindow& d, int32_t command) {
    form->action(command)->trigger();
    if (d.isFreeTransform()) {
      const long armed = g_allowed;  // the harness's own event is not the program's to fail
      g_allowed = -1;
      QMetaObject::invokeMethod(&d, [&d] { d.transformEnd(true); }, Qt::QueuedConnection);
      g_allowed = armed;
      QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
    }
    return true;
  }
};

struct SMenuCommand {
  int32_t command;
  const char* what;
};

// Each command of the menu, with every allocation failed in turn, beside a second document
// that must not change.
void expectMenuCommandsWhole(MainFormOom& f, std::initializer_list<SMenuCommand> commands) {
  auto& form = f.form;
  auto& messages = f.messages;
  auto& notes = f.notes;
  TDrawWindow& other = f.paintedDocument(60, 40, 0xFF30A050u, 0xFF2255AAu);
  const uint64_t otherHash = zvtest::hashDoc(*other.Paper());
  const int32_t otherUndos = other.Paper()->getUndoMngr()->getUndoCnt();
  TDrawWindow& w = f.paintedDocument(120, 90, 0xFFCC3322u, 0x80FFFF00u);
  ASSERT_EQ(form->AC(), &w);
  TPaper& p = *w.Paper();

  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    form->updateActions();
    ASSERT_TRUE(form->action(c.command)->isEnabled());
    const uint64_t before = zvtest::hashDoc(p);
    const int32_t undos = p.getUndoMngr()->getUndoCnt();
    ASSERT_TRUE(f.step(w, c.command));
    settle();
    const uint64_t after = zvtest::hashDoc(p);
    ASSERT_NE(after, before);
    ASSERT_EQ(p.getUndoMngr()->getUndoCnt(), undos + 1);
    // Back to the start for every run below.
    const auto undo = [&] {
      form->updateActions();
      form->action(cmdEditUndo)->trigger();
      settle();
    };
    undo();
    ASSERT_EQ(zvtest::hashDoc(p), before);

    bool finished = false;
    int failures = 0;
    for (long n = 0; n < 100000 && !finished; ++n) {
      messages.clear();
      notes.said.clear();
      netSaid().clear();
      form->updateActions();
      const SOomRun r = runFailingAt(n, [&] { return f.step(w, c.command); });
      finished = !r.failed;
      ASSERT_FALSE(r.escaped) << "allocation " << n;
      if (w.isFreeTransform()) w.transformEnd(false);
      settle();
      const uint64_t now = zvtest::hashDoc(p);
      const int32_t nowUndos = p.getUndoMngr()->getUndoCnt();
      ASSERT_TRUE(now == before || now == after) << "allocation " << n << ": the document was left half done";
      if (now == before) {
        EXPECT_EQ(nowUndos, undos) << "allocation " << n;
        // A step that did not happen says why.
        if (r.failed) {
          EXPECT_FALSE(messages.empty() && notes.said.empty() && netSaid().empty())
              << "allocation " << n << " failed unsaid";
        }
      } else {
        EXPECT_EQ(nowUndos, undos + 1) << "allocation " << n;
        undo();
        ASSERT_EQ(zvtest::hashDoc(p), before) << "allocation " << n;
      }
      failures += r.failed;
      ASSERT_EQ(zvtest::hashDoc(*other.Paper()), otherHash) << "allocation " << n;
      ASSERT_EQ(other.Paper()->getUndoMngr()->getUndoCnt(), otherUndos) << "allocation " << n;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(failures, 0);
  }
}

}

// The commands in three tests, so that each stays within its time under the sanitizers.
TEST_F(MainFormOom, EveryFailedAllocationOfAFilterOrCanvasTurnEndsItWithTheDocumentsWhole) {
  expectMenuCommandsWhole(*this, {{166, "negative"}, {171, "blur"}, {70, "canvas turned"}});
}

TEST_F(MainFormOom, EveryFailedAllocationOfALayerTurnEndsItWithTheDocumentsWhole) {
  expectMenuCommandsWhole(*this, {{98, "layer turned"}});
}

TEST_F(MainFormOom, EveryFailedAllocationOfAMergeEndsItWithTheDocumentsWhole) {
  expectMenuCommandsWhole(*this, {{93, "merge down"}});
}  // namespace
