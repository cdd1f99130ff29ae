// The panels, option frames and canvas tools driven as a painter drives them, in the
// whole program: mouse and keys on the controls, the answer read from the document.
// Picks that change the colour, fill and gradient opacities that reach the pixels and
// the recording, a pending layer move that is kept, the hooks of the lists, the keys
// that stay with the shortcuts, number fields that show what they applied, and the
// panel thumbnails that follow the canvas.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "../document/paperHash.h"
#include "../panels/panelKit.h"
#include "profile/AppProfile.h"
#include "app/Language.h"
#include "app/MainForm.h"
#include "profile/SettingsStore.h"
#include "app/dialogs/DialogRun.h"
#include "app/dialogs/LayerDialogs.h"
#include "dialogs/text/FontWindow2.h"
#include "docwindow/WindowPlayback.h"
#include "panels/doc/LayerListView.h"
#include "ui/ModCtrls.h"
#include "panels/colour/SwatchListView.h"
#include "panels/colour/ToneListView.h"
#include "docfile/DocFile.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "document/layers/layer2.h"
#include "panels/colour/DlgValue.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"
#include "toolwindow/DockView.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/colour/ColorView.h"
#include "toolwindow/options/FrameOptBrush.h"
#include "toolwindow/options/FrameOptRuler.h"
#include "toolwindow/options/FrameOptTools.h"
#include "toolwindow/options/OptionFrames.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/panels/MaterialView.h"
#include "ui/DockFloat.h"
#include "ui/PopBase.h"
#include "ui/ViewControls.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_PanelFaults_test {

using namespace zv;
using zvtest::hashDoc;
using zvtest::replayHash;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "PanelFaults_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

struct Answer {
  std::function<int(QDialog&)> saved = RunModalDialog;
  explicit Answer(std::function<int(QDialog&)> f) { RunModalDialog = std::move(f); }
  ~Answer() { RunModalDialog = saved; }
};

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct Painter : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;

  void SetUp() override {
    app();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    form = std::make_unique<TMainForm>(profile, &store);
    form->warn = form->error = form->inform = [](const std::string&) {};
    form->resize(1000, 700);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    ASSERT_NE(form->toolForm(), nullptr);
    ASSERT_NE(form->AC(), nullptr);
    settle();
  }
  void TearDown() override {
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    QApplication::processEvents();
  }
  TToolForm& tool() { return *form->toolForm(); }
  TDrawWindow& win() { return *form->AC(); }
  TPaper& paper() { return *win().Paper(); }
  TDocPanels& panels() { return tool().DocPanels(); }
  uint32_t events() { return paper().getEventRecorder()->EventCount(); }
  TColorView& colours() { return *tool().View(dvColor)->findChild<TColorView*>(); }
  void choose(TToolDetail d) {
    tool().ChangeToolMode(d);
    settle();
  }
  // The view point over a paper pixel.
  QPoint at(float x, float y) {
    const TPoint v = win().View().PaperPos2ViewPosI(TPointF{x + 0.5f, y + 0.5f}, 0);
    return {v.x, v.y};
  }
  void drag(QPoint a, QPoint b, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(&win(), button, Qt::NoModifier, a);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&win(), a + (b - a) * i / 4);
    QTest::mouseRelease(&win(), button, Qt::NoModifier, b);
    settle();
  }
  // A drag that starts where the pointer came to rest first, as a painter's does: what
  // the press does may depend on what lies under the pointer (a selection tool's press
  // inside the selection moves it).
  void dragFromRest(QPoint a, QPoint b) {
    QTest::mouseMove(&win(), a);  // no button held: the pointer itself goes there
    settle();
    QTest::mousePress(&win(), Qt::LeftButton, Qt::NoModifier, a);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&win(), a + (b - a) * i / 4);
    QTest::mouseRelease(&win(), Qt::LeftButton, Qt::NoModifier, b);
    settle();
  }
  // Fills the active layer with a colour through the paper (the fixture's paint).
  void fillLayer(uint32_t argb) {
    ASSERT_TRUE(paper().eventFillAll(paper().FlowImage(), paper().ActiveLayer(), argb, true, true));
    redraw();
  }
  void redraw() {
    paper().UpdateMergedImages(nullptr);
    win().UpdatePaperView(nullptr, false);
    settle();
  }
  // A layer's pixel at a paper point.
  uint32_t pixel(int layer, int x, int y) {
    float lx = float(x), ly = float(y);
    paper().PaperPosToLayerPos(layer, lx, ly);
    return paper().getLayerData(layer)->imageTC->getColor2(int(lx), int(ly));
  }
  int newLayer() {
    EXPECT_TRUE(paper().eventLayerAddFast(paper().FlowImage(), LM_STD, true));
    return paper().ActiveLayer();
  }
  TOptionFrames& frames() { return tool().OptionFrames(); }
};

// Types into a label edit of an option frame as a painter does: a click opens the
// shared editor, the text replaces what it shows and Enter ends it.
void typeInto(TNumLabelEdit* label, const QString& text) {
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ASSERT_TRUE(ed.isVisible());
  ed.selectAll();
  QTest::keyClicks(&ed, text);
  QTest::keyClick(&ed, Qt::Key_Return);
  settle();
}

}  // namespace

// ---- picking ----------------------------------------------------------------------------

TEST_F(Painter, TheEyedropperAndTheRightButtonPickTheColourUnderThem) {
  fillLayer(0xFF800000u);
  choose(tdSpuit);
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(20, 20));
  settle();
  EXPECT_EQ(form->GetStroke().DrawColor() & 0xFFFFFFu, 0x800000u);
  EXPECT_EQ(PickerValueToARGB(colours().ForegroundColor(), 255), 0xFF800000u);

  // Dragging with "pick while dragging" follows the pixels under the pointer; without
  // it the press decides.
  form->GetStroke().SetDrawColor(0x00FF00u);
  ASSERT_TRUE(paper().eventFillRect(paper().FlowImage(), paper().ActiveLayer(), {40, 10}, {60, 30}, true, true));
  redraw();
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    win().colorPickupWhileDragging = follow;
    drag(at(20, 20), at(50, 20));
    EXPECT_EQ(form->GetStroke().DrawColor() & 0xFFFFFFu, follow ? 0x00FF00u : 0x800000u);
  }

  // The pencil's right button picks too.
  choose(tdPencil6);
  QTest::mouseClick(&win(), Qt::RightButton, Qt::NoModifier, at(5, 5));
  settle();
  EXPECT_EQ(form->GetStroke().DrawColor() & 0xFFFFFFu, 0x800000u);
}


// ---- fills ------------------------------------------------------------------------------

// The fill and gradient opacities of their frames reach the pixels, the recording
// carries them, and the pencil keeps its own opacity.
TEST_F(Painter, FillAndGradientOpacityPaintAndReplay) {
  const float pencil = tool().AliasParam().FDensity;
  const int l = newLayer();
  form->GetStroke().SetDrawColor(0x000000u);
  choose(tdFillRectangle);
  typeInto(frames().FFrameOptFillFigure->NumDens.edt, "50");
  drag(at(10, 10), at(30, 30));
  const uint32_t a = pixel(l, 20, 20) >> 24;
  EXPECT_NEAR(double(a), 128.0, 1.0);
  EXPECT_EQ(pixel(l, 40, 40) >> 24, 0u);

  const int g = newLayer();
  choose(tdGradient);
  typeInto(frames().FFrameOptGradation->NumDens.edt, "50");
  typeInto(frames().FFrameOptGradation->NumRepeat.edt, "3");
  drag(at(10, 50), at(40, 50));
  // Opaque stops at half opacity, and the ramp starts again after its end: a third of
  // the way through the second ramp looks like a third of the way through the first.
  EXPECT_NEAR(double(pixel(g, 20, 60) >> 24), 128.0, 1.0);
  const auto red = [&](int x) { return int(pixel(g, x, 60) >> 16 & 0xFF); };
  EXPECT_NEAR(red(20), red(50), 12);
  EXPECT_GT(std::abs(red(50) - red(39)), 60);

  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));
  choose(tdPencil6);
  EXPECT_EQ(tool().AliasParam().FDensity, pencil);
  EXPECT_EQ(form->GetStroke().getOpaque(), pencil);
}

// ---- the layer move ---------------------------------------------------------------------

// A dragged and nudged layer stays where it was put: Place records it as one step,
// and saving finishes a move still pending.
TEST_F(Painter, APendingLayerMoveIsPlacedSavedAndUndoneAsOneStep) {
  const int l = newLayer();
  form->GetStroke().SetDrawColor(0xFF0000u);
  ASSERT_TRUE(paper().eventFillRect(paper().FlowImage(), l, {10, 10}, {19, 19}, true, true));
  redraw();
  choose(tdLayerMove);
  const uint32_t e0 = events();
  drag(at(15, 15), at(25, 15));
  for (int i = 0; i < 5; ++i) QTest::keyClick(&win(), Qt::Key_Right);
  settle();
  EXPECT_EQ(events(), e0) << "pending until placed";
  ASSERT_TRUE(frames().FFrameOptLayerMove->btnExecute->isEnabled());
  QTest::mouseClick(frames().FFrameOptLayerMove->btnExecute, Qt::LeftButton);
  settle();
  EXPECT_EQ(events(), e0 + 1);
  EXPECT_EQ(pixel(l, 25 + 5, 12) >> 24, 255u);
  EXPECT_EQ(pixel(l, 12, 12) >> 24, 0u);
  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));
  udUpdateType ut{};
  ASSERT_TRUE(win().Undo(ut));
  EXPECT_EQ(pixel(l, 12, 12) >> 24, 255u);

  // Moved again and saved without placing: the file has it moved.
  drag(at(12, 12), at(12, 32));
  QTemporaryDir dir;
  const std::string path = dir.filePath("moved.zvi").toStdString();
  ASSERT_TRUE(win().savePaper(path, false));
  TPaper back(&headlessPaperHost(), 8, 8);
  ASSERT_EQ(LoadDocumentFile(path, back), ST_OK);
  float x = 12, y = 32;
  back.PaperPosToLayerPos(l, x, y);
  EXPECT_EQ(back.getLayerData(l)->imageTC->getColor2(int(x), int(y)) >> 24, 255u);
}

// ---- hooks ------------------------------------------------------------------------------

// A double click on a layer row opens its properties; the ruler view's new button asks
// for the ruler first.
TEST_F(Painter, DoubleClicksAndTheNewButtonsOpenTheirDialogs) {
  std::vector<std::string> shown;
  Answer answer([&](QDialog& d) {
    shown.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  });
  TLayerListView* layers = panels().layer->FLstLyr;
  QTest::mouseDClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier,
                     zvtest::rowPoint(*layers, layers->SelectIndex(), 60));
  settle();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "zv::TFormLayerOption");

  // The new ruler: the dialog's answer makes the ruler. It opens centred on the main
  // window, as the other dialogs do, not at the tool box in the screen's corner.
  QPoint rulerDialogCentre;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TFormNewRuler*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    rulerDialogCentre = dlg->frameGeometry().center();
    // The offered name is chosen: what is typed replaces it.
    for (int i = 0; i < 100 && QApplication::activeWindow() != dlg; ++i) QTest::qWait(10);
    EXPECT_EQ(QApplication::activeWindow(), dlg);
    EXPECT_EQ(QApplication::focusWidget(), dlg->NameEdit);
    if (QWidget* typed = QApplication::focusWidget()) QTest::keyClicks(typed, "horizon");
    dlg->OkButton->click();
  });
  const int rulers = paper().getRulerCount();
  QTest::mouseClick(panels().ruler->FBtnRulerNew, Qt::LeftButton);
  settle();
  ASSERT_EQ(paper().getRulerCount(), rulers + 1);
  EXPECT_EQ(paper().getActiveRulerData()->title(), u"horizon");
  const QPoint off = rulerDialogCentre - form->frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 40) << off.x() << "," << off.y();

  // Alt+click on the new-layer button asks through the New Layer dialog (cancelled:
  // no layer); a plain click adds a layer at once.
  const int layers0 = paper().getLayerCount();
  shown.clear();
  QTest::mouseClick(panels().layer->FBtnLyrNew, Qt::LeftButton, Qt::AltModifier);
  settle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back(), "zv::TFormNewLayer");
  EXPECT_EQ(paper().getLayerCount(), layers0);
  QTest::mouseClick(panels().layer->FBtnLyrNew, Qt::LeftButton);
  settle();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(paper().getLayerCount(), layers0 + 1);

  // A double click on a selection mask's row opens that mask's properties.
  choose(tdSelectRectangle);
  drag(at(10, 10), at(120, 100));
  TMaskListView* masks = panels().mask->FLstMask;
  ASSERT_GE(masks->SelectIndex(), 0);
  shown.clear();
  QTest::mouseDClick(masks->viewport(), Qt::LeftButton, Qt::NoModifier,
                     zvtest::rowPoint(*masks, masks->SelectIndex(), 60));
  settle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back(), "zv::TFormLayerOption");
}

// A double click on a layer row is a quick rename: the name takes the keys, selected,
// so what is typed replaces it and Return keeps it.
TEST_F(Painter, TheLayerPropertiesOpenedByADoubleClickTakeTheTypedName) {
  const std::string before = paper().getActiveLayerData()->title;
  QString selected;
  Answer answer([&](QDialog& d) {
    d.show();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &d; ++i) QTest::qWait(10);
    auto* name = qobject_cast<TFormLayerOption*>(&d)->EdtLayerName;
    EXPECT_EQ(QApplication::focusWidget(), name);
    selected = name->selectedText();
    // The keys go where the keyboard focus is, as the window system sends them.
    if (QWidget* typed = QApplication::focusWidget()) {
      QTest::keyClicks(typed, "Sky");
      QTest::keyClick(typed, Qt::Key_Return);
    }
    return d.result();
  });
  TLayerListView* layers = panels().layer->FLstLyr;
  QTest::mouseDClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier,
                     zvtest::rowPoint(*layers, layers->SelectIndex(), 60));
  settle();
  EXPECT_EQ(selected.toStdString(), before);
  EXPECT_EQ(paper().getActiveLayerData()->title, "Sky");
}

// The hand tool's on-canvas control: its knobs turn and zoom the document's view, its
// buttons step them, as the pointer drags and clicks them.
TEST_F(Painter, TheHandControlsKnobsTurnAndZoomTheView) {
  profile.UseGrabCtrl = true;
  choose(tdGrabberPosition);
  TGrabberControl* g = win().findChild<TGrabberControl*>();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->isVisible());
  const auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(p), QPointF(g->mapToGlobal(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(g, &e);
  };
  const TRect ring = g->Layout().ring, bar = g->Layout().bar;
  const QPoint centre((ring.Left + ring.Right) / 2, (ring.Top + ring.Bottom) / 2);
  // The rotation knob dragged to the ring's right: a quarter turn clockwise.
  TRect k = g->RotationKnobRect();
  send(QEvent::MouseButtonPress, QPoint((k.Left + k.Right) / 2, (k.Top + k.Bottom) / 2), Qt::LeftButton,
       Qt::LeftButton);
  send(QEvent::MouseMove, centre + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, centre + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
  settle();
  // The rotation field shows the quarter turn; the window keeps its angle negated.
  EXPECT_NEAR(panels().exchange.NumDispRot.Value(), 90.0f, 0.5f);
  EXPECT_NEAR(win().View().FViewDegree, -90.0f, 0.5f);
  // The 0° button turns it back.
  const TRect b0 = g->Layout().buttons[0];
  QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, QPoint((b0.Left + b0.Right) / 2, (b0.Top + b0.Bottom) / 2));
  settle();
  EXPECT_NEAR(win().View().FViewDegree, 0.0f, 0.01f);
  // The zoom knob dragged to the bar's right end: 3200 %.
  k = g->ScaleKnobRect();
  send(QEvent::MouseButtonPress, QPoint(k.Left + 2, k.Top + 2), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(bar.Right + 30, k.Top + 2), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(bar.Right + 30, k.Top + 2), Qt::LeftButton, Qt::NoButton);
  settle();
  EXPECT_NEAR(win().View().GetZoomLevel(), 32.0, 0.01);
  // A press on the empty ring goes through to the document.
  EXPECT_EQ(g->GetAreaType(centre.x(), centre.y()), gcNone);
}

// With the documents maximised, a new one joins them maximised.
TEST_F(Painter, ANewDocumentOpensMaximisedBesideAMaximisedOne) {
  QMdiSubWindow* first = form->mdiArea()->activeSubWindow();
  ASSERT_NE(first, nullptr);
  first->showMaximized();
  settle();
  ASSERT_TRUE(form->newPaperWindow(320, 240, 72, false, false, "second"));
  settle();
  QMdiSubWindow* second = form->mdiArea()->activeSubWindow();
  ASSERT_NE(second, first);
  EXPECT_TRUE(second->isMaximized());
  EXPECT_EQ(second->widget(), form->AC());
}

// ---- keys -------------------------------------------------------------------------------

// After a click on a panel button no number field has the keys; after typing into one
// and Enter the shortcuts work again.
TEST_F(Painter, PanelFieldsGiveTheKeysBackToTheShortcuts) {
  QTest::mouseClick(panels().layer->FBtnLyrNew, Qt::LeftButton);
  settle();
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  TNumEdit* r = colours().EdtCol3;
  // A window manager activates the views' window on the press; the test platform moves
  // no activation by itself, so the test does that part and the click does the rest.
  // The views' window counts as active while the main window is (it shares its
  // activation), so the wait is for the application's own active window.
  r->window()->activateWindow();
  for (int i = 0; i < 200 && QApplication::activeWindow() != r->window(); ++i) QTest::qWait(10);
  ASSERT_EQ(QApplication::activeWindow(), r->window());
  ASSERT_NE(QApplication::focusWidget(), r) << "the window's activation alone gives no field the keys";
  ASSERT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  QTest::mouseClick(r, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), r);
  r->selectAll();
  QTest::keyClicks(r, "50");
  QTest::keyClick(r, Qt::Key_Return);
  settle();
  EXPECT_EQ(r->text(), QStringLiteral("50"));
  EXPECT_NE(QApplication::focusWidget(), r) << "Enter gives the keys back";
  // The next key goes to the field's window and reaches the shortcuts: S chooses the eraser.
  choose(tdPencil6);
  QTest::keyClick(r->window(), Qt::Key_S);
  EXPECT_EQ(tool().ToolMode(), tdEraser6);
}

// ---- number fields ----------------------------------------------------------------------

// A field shows the value it applied: clamped, wrapped; a minus can be typed.
TEST_F(Painter, NumberFieldsShowWhatTheyApplied) {
  TLayerPanelView& lp = *panels().layer;
  QTest::mouseClick(lp.EdtLyrDens, Qt::LeftButton);
  lp.EdtLyrDens->selectAll();
  QTest::keyClicks(lp.EdtLyrDens, "150");
  QTest::keyClick(lp.EdtLyrDens, Qt::Key_Return);
  settle();
  EXPECT_EQ(lp.EdtLyrDens->text(), QStringLiteral("100"));
  EXPECT_EQ(paper().getActiveLayerData()->Opacity(), 255);

  TColorView& c = colours();
  c.ColSpaceChange(cpHSV);
  const struct {
    const char* typed;
    const char* shown;
  } hue[] = {{"370", "10"}, {"720", "0"}, {"-30", "330"}};
  for (const auto& h : hue) {
    SCOPED_TRACE(h.typed);
    QTest::mouseClick(c.EdtCol1, Qt::LeftButton);
    c.EdtCol1->selectAll();
    QTest::keyClicks(c.EdtCol1, h.typed);
    QTest::keyClick(c.EdtCol1, Qt::Key_Return);
    settle();
    EXPECT_EQ(c.EdtCol1->text(), QString::fromLatin1(h.shown));
  }
  QTest::mouseClick(c.EdtCol2, Qt::LeftButton);
  c.EdtCol2->selectAll();
  QTest::keyClicks(c.EdtCol2, "-5");
  QTest::keyClick(c.EdtCol2, Qt::Key_Return);
  settle();
  EXPECT_EQ(c.EdtCol2->text(), QStringLiteral("0"));
}

// ---- sets -------------------------------------------------------------------------------

TEST_F(Painter, TheNewSetButtonMakesAPassThroughSetInsideAnOpenActiveSet) {
  QTest::mouseClick(panels().layer->FBtnSetNew, Qt::LeftButton);
  settle();
  const int outer = paper().ActiveLayer();
  ASSERT_EQ(paper().getLayerData(outer)->layerType(), ltSetEnd);
  EXPECT_EQ(paper().getLayerData(outer)->GetMode(), LM_PASSTHROUGH);
  const int count = paper().getLayerCount();
  QTest::mouseClick(panels().layer->FBtnSetNew, Qt::LeftButton);
  settle();
  ASSERT_EQ(paper().getLayerCount(), count + 2);
  EXPECT_EQ(paper().getLayerData(paper().ActiveLayer())->GetMode(), LM_PASSTHROUGH);
  // The new set lies inside the first: the first's end is now the topmost entry.
  EXPECT_EQ(paper().getLayerData(paper().getLayerCount() - 1)->layerType(), ltSetEnd);
  EXPECT_LT(paper().ActiveLayer(), paper().getLayerCount() - 1);
}

// ---- rulers -----------------------------------------------------------------------------

TEST_F(Painter, PickingARulerInTheListShowsItAndEnablesTheRulerMenu) {
  ASSERT_TRUE(paper().eventCreateParallelRuler(true));
  ASSERT_TRUE(paper().eventCreateParallelRuler(true));
  tool().UpdateRulerView(false);
  settle();
  TRulerListView* list = panels().ruler->FLstRuler;
  const TRect r0 = list->GetItemRect(0);
  const QPoint first(list->InnerRect().Left + (r0.Left + r0.Right) / 2, list->InnerRect().Top + (r0.Top + r0.Bottom) / 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
  settle();
  EXPECT_EQ(paper().getActiveRulerIndex(), 0);
  form->updateActions();
  for (int n : {1541, 1542, 1543}) EXPECT_TRUE(form->action(n)->isEnabled()) << n;
}

// A ruler renamed in its name box (Alt+click on the name, Enter) gives the keys back:
// Ctrl+Z undoes the name and S chooses the eraser, not more letters of a hidden box.
TEST_F(Painter, TheRulerNameBoxGivesTheKeysBackAfterEnter) {
  ASSERT_TRUE(paper().eventCreateParallelRuler(true));
  ASSERT_TRUE(paper().eventCreateParallelRuler(true));
  tool().UpdateRulerView(false);
  TRulerListView* list = panels().ruler->FLstRuler;
  list->SetListType(lvListM);
  settle();
  const int row = paper().getActiveRulerIndex();
  const std::u16string was = paper().getRulerData(row)->title();
  const TRect r = list->GetItemRect(row);
  const QPoint name = zvtest::rowPoint(*list, row, r.Bottom - r.Top + 8);
  QWidget* w = list->window();
  w->activateWindow();
  for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i) QTest::qWait(10);
  // A click first leaves the ruler unselected (an Alt+click on the selected, shown one
  // would hide it), then the Alt+click on its name opens the box.
  if (list->UseSelectPreview) zvtest::click(list, name);
  ASSERT_FALSE(list->UseSelectPreview);
  zvtest::click(list, name, Qt::AltModifier);
  settle();
  QLineEdit* box = list->NameEditBox();
  ASSERT_TRUE(box->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), box);
  QTest::keyClicks(box, "Horizon");
  QTest::keyClick(box, Qt::Key_Return);
  settle();
  EXPECT_FALSE(box->isVisible());
  ASSERT_EQ(paper().getRulerData(row)->title(), u"Horizon");
  EXPECT_NE(QApplication::focusWidget(), box);
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  settle();
  EXPECT_EQ(paper().getRulerData(row)->title(), was);
  choose(tdPencil6);
  QTest::keyClick(w, Qt::Key_S);
  EXPECT_EQ(tool().ToolMode(), tdEraser6);
  EXPECT_EQ(paper().getRulerData(row)->title(), was);
}

// ---- selections -------------------------------------------------------------------------

// The expand question is the one-value dialog with its bar and unit; what it answers
// (rounded, 1 .. 32) grows the selection.
TEST_F(Painter, ExpandAsksThroughTheOneValueDialog) {
  choose(tdSelectRectangle);
  drag(at(20, 20), at(30, 30));
  ASSERT_TRUE(paper().hasActiveMaskImage());
  QString title;
  Answer answer([&](QDialog& d) {
    auto& f = dynamic_cast<TFormValue&>(d);
    title = f.windowTitle();
    EXPECT_NE(f.TrackValue, nullptr);
    EXPECT_EQ(f.StaticValueUnit->text(), QStringLiteral("px"));
    // Typing goes into the number as soon as the dialog shows, replacing it.
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.EdtValue);
    if (QWidget* typed = QApplication::focusWidget()) QTest::keyClicks(typed, "100");
    EXPECT_EQ(f.NumValue.Value(), 32.0f);
    f.NumValue.SetValue(3);
    f.ButtonOK->click();
    return f.result();
  });
  // Not through updateActions: its clipboard question can stall on a bare X server.
  form->action(134)->setEnabled(true);
  form->action(134)->trigger();
  settle();
  EXPECT_EQ(title, QStringLiteral("Expand Selection"));
  CMaskMngr* mm = paper().getMaskMngr();
  EXPECT_GT(mm->getMaskValue(18, 25, paper().getActiveMaskIndex()), 0);
  EXPECT_LE(mm->getMaskValue(15, 25, paper().getActiveMaskIndex()), 0);
}

// A selection drawn on the canvas shows in the mask list's thumbnail at once.
TEST_F(Painter, TheMaskThumbnailFollowsACanvasSelection) {
  TMaskListView* masks = panels().mask->FLstMask;
  const QImage before = masks->grab().toImage();
  choose(tdSelectRectangle);
  drag(at(10, 10), at(120, 100));
  EXPECT_NE(masks->grab().toImage(), before);
}

// A selection dragged by its inside and placed shows in its thumbnail where it now is:
// the same thumbnail as the same selection drawn there.
TEST_F(Painter, TheMaskThumbnailFollowsAMovedSelection) {
  TMaskListView* masks = panels().mask->FLstMask;
  choose(tdSelectRectangle);
  drag(at(10, 10), at(120, 100));
  const QImage before = masks->grab().toImage();
  dragFromRest(at(50, 50), at(250, 50));
  ASSERT_TRUE(frames().FFrameOptSelect->btnExecute->isEnabled());
  QTest::mouseClick(frames().FFrameOptSelect->btnExecute, Qt::LeftButton);
  settle();
  const CMaskMngr& m = *paper().getMaskMngr();
  ASSERT_GT(m.getMaskValue(215, 50, m.getCurIndex()), 0);
  ASSERT_EQ(m.getMaskValue(15, 50, m.getCurIndex()), 0);
  const QImage moved = masks->grab().toImage();
  EXPECT_NE(moved, before);
  drag(at(210, 10), at(320, 100));
  EXPECT_EQ(moved, masks->grab().toImage());
}

// The whole paper selected (Ctrl+A), dragged and placed shows in its thumbnail moved too.
TEST_F(Painter, TheMaskThumbnailFollowsAMovedSelectAll) {
  TMaskListView* masks = panels().mask->FLstMask;
  const int W = paper().PaperSize().x, H = paper().PaperSize().y;
  choose(tdSelectRectangle);
  QTest::keyClick(&win(), Qt::Key_A, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(paper().hasActiveMaskImage());
  const QImage before = masks->grab().toImage();
  dragFromRest(at(W / 4, H / 2), at(W * 3 / 4, H / 2));
  ASSERT_TRUE(frames().FFrameOptSelect->btnExecute->isEnabled());
  QTest::mouseClick(frames().FFrameOptSelect->btnExecute, Qt::LeftButton);
  settle();
  const CMaskMngr& m = *paper().getMaskMngr();
  ASSERT_EQ(m.getMaskValue(W / 4, H / 2, m.getCurIndex()), 0);
  EXPECT_NE(masks->grab().toImage(), before);
}

// Select All over a layer moved past the paper's left edge selects the paper: dragged
// 100 pixels right it covers columns 100 on, not the layer's hidden ones too.
TEST_F(Painter, ASelectAllMovedOverAMovedLayerLandsWhereDragged) {
  newLayer();
  fillLayer(0xFFFF0000u);
  choose(tdLayerMove);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&win(), Qt::Key_Left);
  settle();
  QTest::mouseClick(frames().FFrameOptLayerMove->btnExecute, Qt::LeftButton);
  settle();
  choose(tdSelectRectangle);
  QTest::keyClick(&win(), Qt::Key_A, Qt::ControlModifier);
  settle();
  ASSERT_TRUE(paper().hasActiveMaskImage());
  dragFromRest(at(200, 200), at(300, 200));
  ASSERT_TRUE(frames().FFrameOptSelect->btnExecute->isEnabled());
  QTest::mouseClick(frames().FFrameOptSelect->btnExecute, Qt::LeftButton);
  settle();
  const CMaskMngr& m = *paper().getMaskMngr();
  const int last = paper().PaperSize().x - 1;
  for (const auto& [x, inside] :
       std::vector<std::pair<int, bool>>{{96, false}, {99, false}, {100, true}, {last, true}})
    EXPECT_EQ(m.getMaskValue(x, 200, m.getCurIndex()) > 0, inside) << x;
  // What the painter sees: a fill of the moved selection on a new layer (Insert) covers
  // columns 100 to the last and nothing left of them.
  const int fill = newLayer();
  QTest::keyClick(&win(), Qt::Key_Insert);
  settle();
  for (const auto& [x, inside] :
       std::vector<std::pair<int, bool>>{{96, false}, {99, false}, {100, true}, {last, true}})
    EXPECT_EQ((pixel(fill, x, 200) >> 24) > 0, inside) << "fill at " << x;
  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));
}

// ---- the navigator ----------------------------------------------------------------------

// The navigator's picture follows the canvas: a stroke once the background merge has
// caught up, a tool command at once, and a gradient over the whole paper hides what
// was under it.
TEST_F(Painter, TheNavigatorShowsWhatTheCanvasShows) {
  TPreviewControl& nav = *panels().preview;
  ASSERT_GT(nav.InnerWidth(), 20);
  const int W = paper().PaperSize().x, H = paper().PaperSize().y;
  // The navigator's colour over a paper point.
  const auto shown = [&](int x, int y) {
    const TRect in = nav.InnerRect();
    const int nx = in.Left + int((x + 0.5) * (in.Right - in.Left) / W);
    const int ny = in.Top + int((y + 0.5) * (in.Bottom - in.Top) / H);
    return uint32_t(nav.Image().GetPixel(nx, ny)) & 0xFFFFFFu;
  };
  // Waits for the navigator to show a colour that passes the test.
  const auto comes = [&](int x, int y, auto test) {
    for (int i = 0; i < 500 && !test(shown(x, y)); ++i) QTest::qWait(10);
    return test(shown(x, y));
  };
  const auto white = [](uint32_t c) { return c == 0xFFFFFFu; };
  const auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 240 && (c >> 16) < 30 && (c & 0xFF) < 30; };
  const auto red = [](uint32_t c) { return (c >> 16) > 240 && (c >> 8 & 0xFF) < 30 && (c & 0xFF) < 30; };
  EXPECT_TRUE(comes(W / 2, H / 2, white)) << std::hex << shown(W / 2, H / 2);

  choose(tdPencil6);
  typeInto(frames().FFrameOptBrush->FrameOptBrush->NumBrushMaxRadius.edt, "300");
  form->GetStroke().SetDrawColor(0x00FF00u);
  drag(at(0, H / 2), at(W - 1, H / 2));
  EXPECT_TRUE(comes(W / 2, H / 2, green)) << std::hex << shown(W / 2, H / 2) << " after a stroke";

  form->GetStroke().SetDrawColor(0xFF0000u);
  choose(tdFillRectangle);
  drag(at(0, 0), at(W / 2, H - 1));
  EXPECT_TRUE(comes(W / 4, H / 4, red)) << std::hex << shown(W / 4, H / 4) << " after a rectangle fill";

  choose(tdGradient);
  drag(at(0, 0), at(W - 1, 0));
  EXPECT_TRUE(comes(W / 16, H / 4, [&](uint32_t c) { return !red(c) && !white(c); }))
      << std::hex << shown(W / 16, H / 4) << " after a gradient over the whole paper";
}

// A tone pattern turned on in Layer Properties shows in the navigator at once: a red
// layer becomes red dots on the white paper.
TEST_F(Painter, TheNavigatorShowsATonePatternSetInLayerProperties) {
  TPreviewControl& nav = *panels().preview;
  const int W = paper().PaperSize().x, H = paper().PaperSize().y;
  const auto shown = [&] {
    const TRect in = nav.InnerRect();
    return uint32_t(nav.Image().GetPixel((in.Left + in.Right) / 2, (in.Top + in.Bottom) / 2)) & 0xFFFFFFu;
  };
  const auto red = [](uint32_t c) { return (c >> 16) > 240 && (c >> 8 & 0xFF) < 30 && (c & 0xFF) < 30; };
  const int layer = newLayer();
  fillLayer(0xFFFF0000u);
  tool().PreviewMakeImage(&win());  // the fixture's paint bypasses the tools
  ASSERT_TRUE(red(shown())) << std::hex << shown();
  {
    Answer answer([&](QDialog& d) {
      auto& f = dynamic_cast<TFormLayerOption&>(d);
      QTest::mouseClick(f.ChkPattern, Qt::LeftButton, Qt::NoModifier, QPoint(8, f.ChkPattern->height() / 2));
      EXPECT_TRUE(f.ChkPattern->isChecked());
      if (f.FToneListView) f.FToneListView->SetSelectIndex(0);
      f.ButtonOK->click();
      return f.result();
    });
    form->action(109)->trigger();  // Layer Properties
  }
  settle();
  ASSERT_TRUE(paper().getLayerData(layer)->readEffectTone());
  // Nothing else changes after the dialog: the picture must already be the new one.
  EXPECT_FALSE(red(shown())) << std::hex << shown() << " " << W << "x" << H;
}

// A crop and a canvas resize give the navigator the paper's new shape, with the frame
// on the view as it now stands (centred on the paper the window centres).
TEST_F(Painter, TheNavigatorTakesThePapersNewSizeAfterACropAndACanvasResize) {
  TPreviewControl& nav = *panels().preview;
  const auto followsThePaper = [&] {
    const sSize ps = paper().PaperSize();
    EXPECT_EQ(nav.DisplaySize().cx, ps.x);
    EXPECT_EQ(nav.DisplaySize().cy, ps.y);
    const TRect in = nav.InnerRect();
    EXPECT_NEAR(double(in.Right - in.Left) / (in.Bottom - in.Top), double(ps.x) / ps.y, 0.1);
    const auto& f = nav.Frame();
    EXPECT_NEAR((f[0].x + f[2].x) / 2, (in.Left + in.Right) / 2.0, 2.0);
    EXPECT_NEAR((f[0].y + f[2].y) / 2, (in.Top + in.Bottom) / 2.0, 2.0);
  };
  const int W = paper().PaperSize().x, H = paper().PaperSize().y;
  choose(tdSelectRectangle);
  drag(at(0, 0), at(W - 1, H / 4));
  form->action(65)->trigger();  // crop to the selection: a wide strip
  settle();
  ASSERT_LT(paper().PaperSize().y, H / 2);
  {
    SCOPED_TRACE("crop");
    followsThePaper();
  }
  // Canvas size: twice as tall, anchored at the top left.
  const sSize ps = paper().PaperSize();
  ASSERT_TRUE(win().resizePaper(ps.x, ps.y * 4, 0));
  settle();
  SCOPED_TRACE("canvas size");
  followsThePaper();
}

// ---- the windows of views ---------------------------------------------------------------

// At the first-run layout every window of views is titled with what fits its title bar
// (beside the window manager's icon and three buttons), so no title loses its middle;
// choosing another tab by a click renames the window after it.
TEST_F(Painter, WindowTitlesOfTheFirstLayoutFitAndFollowTheChosenTab) {
  TDockFloatManager& m = tool().PalMngr();
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  // The tool box, a window of no views, keeps its own name.
  EXPECT_EQ(m.GetForm(0)->windowTitle(), QStringLiteral("Tools"));
  TDockViewManager* tabbed = nullptr;
  for (int i = 1; i < m.Count(); ++i) {
    TDockFloatForm* f = m.GetForm(i);
    if (!f->isVisible()) continue;
    EXPECT_LE(fm.horizontalAdvance(f->windowTitle()), f->width() - 96)
        << f->windowTitle().toStdString() << " in " << f->width();
    for (int p = 0; p < f->Count(); ++p)
      if (f->GetPane(p)->Count() > 1 && !tabbed) tabbed = f->GetPane(p);
  }
  ASSERT_NE(tabbed, nullptr);
  const int other = tabbed->ActiveIndex() == 0 ? 1 : 0;
  TCustomDockView* v = tabbed->GetTab(other);
  QTest::mouseClick(tabbed, Qt::LeftButton, {}, QPoint(v->FTabLeft + 10, 10));
  ASSERT_EQ(tabbed->ActiveView(), v);
  EXPECT_TRUE(tabbed->DockFloatForm()->windowTitle().contains(v->Caption()))
      << tabbed->DockFloatForm()->windowTitle().toStdString();
}

// A layout saved and loaded again puts every window of views back where it stood, one
// a few pixels from the screen's edge too (a move by hand would snap it to the edge).
TEST_F(Painter, ALayoutLoadedAgainAndAgainKeepsItsWindowsInPlace) {
  TDockFloatManager& m = tool().PalMngr();
  ASSERT_GT(m.Count(), 2);
  TDockFloatForm* f = m.GetForm(1);
  const QRect screen = f->screen()->geometry();
  m.SnapMoves = false;
  f->move(screen.right() + 1 - f->frameGeometry().width() - 3, screen.top() + 41);
  m.SnapMoves = true;
  settle();
  const auto places = [&] {
    std::vector<QPoint> p;
    for (int i = 1; i < m.Count(); ++i) p.push_back(m.GetForm(i)->pos());
    return p;
  };
  const std::vector<QPoint> before = places();
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    tool().SaveSettings();
    ASSERT_TRUE(tool().ReloadWindowSettings());
    settle();
    EXPECT_EQ(places(), before);
  }
}

// A window whose title stood above the screen's usable area is stored with its title on
// it, where it can be taken again; its left edge stays where it was.
TEST_F(Painter, AWindowsTitleAboveTheScreenIsStoredOnIt) {
  TDockFloatManager& m = tool().PalMngr();
  ASSERT_GT(m.Count(), 1);
  TDockFloatForm* f = m.GetForm(1);
  const QRect area = f->screen()->availableGeometry();
  m.SnapMoves = false;
  f->move(area.left() + 40, area.top() - 15);
  settle();
  m.SnapMoves = true;
  const QPoint was = f->pos();
  ASSERT_LT(was.y(), area.top());
  tool().SaveSettings();
  ASSERT_TRUE(tool().ReloadWindowSettings());
  settle();
  EXPECT_EQ(m.GetForm(1)->pos(), QPoint(was.x(), area.top()));
}

// ---- option views -----------------------------------------------------------------------

// After a selection tool the pencil's option view shows its categories again.
TEST_F(Painter, TheBrushOptionsComeBackAfterASelectionTool) {
  for (TToolDetail other : {tdSelectRectangle, tdMagicWand}) {
    SCOPED_TRACE(int(other));
    choose(other);
    QTest::mouseClick(tool().ToolKindButton(tkPencil), Qt::LeftButton);
    settle();
    ASSERT_EQ(tool().ToolMode(), tdPencil6);
    TFrameOptBrushUtil* b = frames().FFrameOptBrush;
    ASSERT_TRUE(b->isVisible());
    EXPECT_TRUE(b->CategoryPanelBrush->isVisible());
    EXPECT_GT(b->CategoryPanelBrush->height(), TCategoryPanel::kHeaderHeight);
    EXPECT_TRUE(b->FrameOptBrush->NumBrushMaxRadius.edt->isVisible());
  }
}


// ---- the text tool ------------------------------------------------------------------------

namespace {

QPushButton* buttonOf(QWidget& w, const QString& text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TNumEdit* sizeEditOf(TFontWindow2& f) {
  for (TNumEdit* e : f.findChildren<TNumEdit*>())
    if (e->Associate() == &f.numMngrSize()) return e;
  return nullptr;
}

}  // namespace

// The first text as a painter meets it: a click on the paper opens the Text window, the letters go in, a size typed into the window
// (ended with Enter) applies to the selected letters and leaves the text open, OK keeps
// it as a text layer, and a click on that text opens it again at its size.
TEST_F(Painter, ATextIsTypedSizedKeptAndOpenedAgain) {
  QTest::mouseClick(tool().ToolKindButton(tkText), Qt::LeftButton);
  settle();
  ASSERT_EQ(tool().ToolMode(), tdFillText);

  const int layers = paper().getLayerCount();
  const uint32_t e0 = events();
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(30, 40));
  settle();
  TFontWindow2* dlg = win().dlgFont();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  QTest::keyClicks(&win(), QStringLiteral("Hi"));
  settle();
  ASSERT_EQ(paper().getLayerCount(), layers + 1);
  const int small = paper().getActiveLayerData()->FTextBox.h;
  ASSERT_GT(small, 0);

  QTest::keyClick(&win(), Qt::Key_A, Qt::ControlModifier);  // the letters to resize
  TNumEdit* size = sizeEditOf(*dlg);
  ASSERT_NE(size, nullptr);
  QTest::mouseClick(size, Qt::LeftButton);
  size->selectAll();
  QTest::keyClicks(size, QStringLiteral("%1").arg(dlg->pointNum() * 3));
  QTest::keyClick(size, Qt::Key_Return);
  settle();
  ASSERT_EQ(win().dlgFont(), dlg) << "Enter in the size field ended the text";
  EXPECT_GT(paper().getActiveLayerData()->FTextBox.h, 2 * small);
  const int32_t sized = dlg->pointNum();

  QPushButton* ok = buttonOf(*dlg, QStringLiteral("OK"));
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  settle();
  EXPECT_EQ(win().dlgFont(), nullptr) << "OK did not end the text";
  ASSERT_EQ(paper().getLayerCount(), layers + 1);
  const CLayerData* t = paper().getActiveLayerData();
  ASSERT_TRUE(t->isTextLayer());
  EXPECT_GT(events(), e0);
  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));

  const sBox b = t->FTextBox;
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(float(b.x + b.w / 2), float(b.y + b.h / 2)));
  settle();
  TFontWindow2* again = win().dlgFont();
  ASSERT_NE(again, nullptr) << "a click on the text did not open it";
  EXPECT_EQ(again->pointNum(), sized);
  EXPECT_EQ(paper().getLayerCount(), layers + 1);
  QTest::keyClick(&win(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(win().dlgFont(), nullptr);
}

// A text kept with OK shows in the navigator, as it shows on the canvas.
TEST_F(Painter, TheNavigatorShowsAKeptText) {
  TPreviewControl& nav = *panels().preview;
  const auto picture = [&] { return nav.grab().toImage(); };
  const QImage before = picture();
  QTest::mouseClick(tool().ToolKindButton(tkText), Qt::LeftButton);
  settle();
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(10, 10));
  settle();
  TFontWindow2* dlg = win().dlgFont();
  ASSERT_NE(dlg, nullptr);
  QTest::keyClicks(&win(), QStringLiteral("WWWWWWWW"));
  QTest::keyClick(&win(), Qt::Key_A, Qt::ControlModifier);
  TNumEdit* size = sizeEditOf(*dlg);
  ASSERT_NE(size, nullptr);
  QTest::mouseClick(size, Qt::LeftButton);
  size->selectAll();
  QTest::keyClicks(size, QStringLiteral("%1").arg(dlg->pointNum() * 4));
  QTest::keyClick(size, Qt::Key_Return);
  settle();
  QTest::mouseClick(buttonOf(*dlg, QStringLiteral("OK")), Qt::LeftButton);
  settle();
  ASSERT_TRUE(paper().getActiveLayerData()->isTextLayer());
  for (int i = 0; i < 100 && picture() == before; ++i) QTest::qWait(10);
  EXPECT_NE(picture(), before);
}

// The open Text window follows the painting colour: a swatch clicked while it is open
// shows in its colour box.
TEST_F(Painter, TheTextWindowFollowsAColourPickedFromTheSwatches) {
  choose(tdFillText);
  form->GetStroke().SetDrawColor(0x000000u);
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(30, 40));
  settle();
  TFontWindow2* dlg = win().dlgFont();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->color().u32() & 0xFFFFFFu, 0u);
  // Window > Swatches brings the swatches forward (they share a window with the colours).
  auto* swatches = tool().View(dvSwatch)->findChild<TSwatchListView*>();
  ASSERT_NE(swatches, nullptr);
  if (!swatches->isVisible()) {
    form->updateActions();
    form->action("actShowPalWindow")->trigger();
    settle();
  }
  ASSERT_TRUE(swatches->isVisible());
  int pick = -1;
  for (int i = 0; i < swatches->ItemCount() && pick < 0; ++i)
    if ((swatches->GetItem(i) & 0xFFFFFFu) == 0xFF0000u) pick = i;
  ASSERT_GE(pick, 0) << "no red swatch";
  const TRect r = swatches->GetItemRect(pick), in = swatches->InnerRect();
  const QPoint cell(in.Left + (r.Left + r.Right) / 2, in.Top + (r.Top + r.Bottom) / 2);
  ASSERT_TRUE(swatches->viewport()->rect().contains(cell)) << "the red swatch is out of view";
  QTest::mouseClick(swatches->viewport(), Qt::LeftButton, {}, cell);
  settle();
  ASSERT_EQ(PickerValueToARGB(colours().ForegroundColor(), 255), 0xFFFF0000u);
  ASSERT_EQ(win().dlgFont(), dlg);
  EXPECT_EQ(dlg->color().u32() & 0xFFFFFFu, 0xFF0000u) << "the Text window's colour box";

  QTest::keyClick(&win(), Qt::Key_Escape);
  settle();
}

// A recording played in a window shows its text layer in the layer list at the step
// that makes it, not once the document is clicked after the end.
TEST_F(Painter, APlayedTextLayerShowsInTheLayerListAtOnce) {
  choose(tdFillText);
  QTest::mouseClick(&win(), Qt::LeftButton, Qt::NoModifier, at(30, 40));
  QTest::keyClicks(&win(), QStringLiteral("Hi"));
  ASSERT_NE(win().dlgFont(), nullptr);
  QTest::mouseClick(buttonOf(*win().dlgFont(), QStringLiteral("OK")), Qt::LeftButton);
  settle();
  const int layers = paper().getLayerCount();
  ASSERT_TRUE(paper().getActiveLayerData()->isTextLayer());
  QTemporaryDir dir;
  const std::string rec = dir.filePath(QStringLiteral("text.ze6")).toStdString();
  zvtest::PaperEventDoc doc(paper());
  ASSERT_TRUE(SaveEventFile(rec, doc, false));

  profile.ShowDialogOnOpenEvent = false;
  profile.ExportGIFAnimation = profile.ExportSerialImages = false;
  profile.eventWait = 0;
  TDrawWindow* pw = form->openFile(rec, true);  // stopped: the test takes the steps
  ASSERT_NE(pw, nullptr);
  TWindowPlayback* play = pw->playback();
  ASSERT_NE(play, nullptr);
  play->showReport = nullptr;
  play->showInfo = nullptr;
  ASSERT_EQ(form->AC(), pw);
  play->pauseEventPlay(false);
  TLayerListView* list = panels().layer->FLstLyr;
  bool checked = false;
  for (int i = 0; i < 10000 && pw->playback() && pw->playback()->isEventPlaying(); ++i) {
    play->playEventZES();
    if (checked || !pw->Paper() || pw->Paper()->getLayerCount() < layers) continue;
    checked = true;
    const QImage shown = list->grab().toImage();
    tool().UpdateLayerView();
    EXPECT_EQ(list->grab().toImage(), shown) << "the list left out the played text layer";
  }
  EXPECT_TRUE(checked);
}

// ---- thumbnails -----------------------------------------------------------------------------

// An undone fill gives the layer's thumbnail back as it was.
TEST_F(Painter, AnUndoneFillGivesTheThumbnailBack) {
  TLayerListView* list = panels().layer->FLstLyr;
  const QImage before = list->grab().toImage();
  form->GetStroke().SetDrawColor(0x000000u);
  form->updateActions();
  form->action("ActEditFill")->trigger();
  settle();
  ASSERT_NE(list->grab().toImage(), before) << "the fill did not reach the thumbnail";
  form->updateActions();
  form->action("ActEditUndo")->trigger();
  settle();
  EXPECT_EQ(list->grab().toImage(), before);
}

// Strokes painted with the mouse, erased and taken back by the key reach the layer's
// thumbnail, as a command's change does.
TEST_F(Painter, StrokesAndTheirUndoReachTheLayerThumbnail) {
  TLayerListView* list = panels().layer->FLstLyr;
  const auto thumb = [&] {
    settle();
    return list->grab().toImage();
  };
  const QImage blank = thumb();
  form->GetStroke().SetDrawColor(0x000000u);
  choose(tdPencil6);
  const auto across = [&] {
    // Eight strokes across, so that the lines show at the thumbnail's scale.
    for (int y = 10; y < 90; y += 10) drag(at(5, float(y)), at(95, float(y + 5)));
  };
  across();
  const QImage painted = thumb();
  ASSERT_NE(painted, blank) << "the strokes did not reach the thumbnail";

  choose(tdEraser6);
  across();
  const QImage erased = thumb();
  EXPECT_NE(erased, painted) << "the erasing did not reach the thumbnail";

  QWidget* w = &win();
  w->activateWindow();
  w->setFocus();
  for (int i = 0; i < 8; ++i) QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(thumb(), painted) << "undoing the erasing left the thumbnail";
  QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_NE(thumb(), painted) << "redoing an erasing stroke left the thumbnail";
}

// ---- texts shown whole ---------------------------------------------------------------------

// A placed layer move shows in the layer's thumbnail and in the navigator.
TEST_F(Painter, APlacedLayerMoveReachesTheThumbnailAndTheNavigator) {
  const int W = paper().PaperSize().x, H = paper().PaperSize().y;
  const int l = newLayer();
  ASSERT_TRUE(
      paper().eventFillRect(paper().FlowImage(), l, {0, 0}, {float(W / 3), float(H / 3)}, true, true));
  redraw();
  tool().UpdateLayerView();
  tool().PreviewMakeImage(&win());  // the fixture's paint bypasses the tools
  TLayerListView* list = panels().layer->FLstLyr;
  TPreviewControl& nav = *panels().preview;
  settle();
  const QImage thumb = list->grab().toImage(), shown = nav.grab().toImage();
  choose(tdLayerMove);
  drag(at(W / 6, H / 6), at(W / 2, H / 2));
  ASSERT_TRUE(frames().FFrameOptLayerMove->btnExecute->isEnabled());
  QTest::mouseClick(frames().FFrameOptLayerMove->btnExecute, Qt::LeftButton);
  settle();
  ASSERT_EQ(pixel(l, W / 6, H / 6) >> 24, 0u) << "the move was not placed";
  EXPECT_NE(list->grab().toImage(), thumb) << "the thumbnail kept the layer where it was";
  EXPECT_NE(nav.grab().toImage(), shown) << "the navigator kept the layer where it was";
}

// The information view's rows lie whole inside its panel, which keeps a fixed height.
TEST_F(Painter, TheInformationViewShowsEveryRowWhole) {
  TzVDockView* view = tool().View(dvInformation);
  auto* info = view->findChild<TInformationView*>();
  ASSERT_NE(info, nullptr);
  for (QLabel* l : info->findChildren<QLabel*>()) {
    const QRect r(l->mapTo(view, QPoint(0, 0)), l->size());
    EXPECT_TRUE(view->rect().contains(r)) << l->text().toStdString() << " at " << r.y() << "+" << r.height()
                                          << " in a view " << view->height() << " high";
  }
}

namespace {

// Whether a number field's text area holds text whole (as the field lays it out: the
// style's contents rectangle less its text margins and its own 2 pixels a side).
bool holds(const QLineEdit& e, const QString& text) {
  QStyleOptionFrame opt;
  opt.initFrom(&e);
  opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
  const QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e);
  const QMargins m = e.textMargins();
  return e.fontMetrics().horizontalAdvance(text) <= r.width() - 4 - m.left() - m.right();
}

// Each widget lies inside view, left to right without overlapping the one before.
void expectInRow(QWidget* view, const std::vector<QWidget*>& row) {
  int right = 0;
  for (QWidget* w : row) {
    const QRect g(w->mapTo(view, QPoint(0, 0)), w->size());
    EXPECT_TRUE(view->rect().contains(g)) << w->metaObject()->className() << " at " << g.x() << "+"
                                          << g.width() << " outside " << view->width();
    EXPECT_GE(g.left(), right) << w->metaObject()->className() << " overlaps its neighbour";
    right = g.right() + 1;
  }
}

}  // namespace

// At their default sizes, in either language, the Move Layer options show their
// captions whole and the Reference Picture window its whole row of controls, with the
// widest zoom and rotation in its fields.
TEST(TextsShownWhole, TheMoveLayerOptionsAndTheReferencePictureRow) {
  app();
  for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Chinese, QLocale::China)}) {
    SCOPED_TRACE(locale.name().toStdString());
    InstallLanguage(locale, {QStringLiteral(ZV_TEXTS_DIR)});
    CMemorySettingsStore store;
    CAppProfile profile;
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    auto form = std::make_unique<TMainForm>(profile, &store);
    form->warn = form->error = form->inform = [](const std::string&) {};
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    TToolForm& tool = *form->toolForm();

    QTest::mouseClick(tool.ToolKindButton(tkLayerMove), Qt::LeftButton);
    settle();
    TFrameOptLayerMove& move = *tool.OptionFrames().FFrameOptLayerMove;
    ASSERT_TRUE(move.isVisible());
    QWidget* options = tool.View(dvOption);
    for (QCheckBox* c : {move.CheckLayerMoveWithKey, move.CheckLayerMoveClickSelect}) {
      SCOPED_TRACE(c->text().toStdString());
      EXPECT_LE(c->sizeHint().width(), c->width()) << "the caption is cut";
      EXPECT_LE(c->mapTo(options, QPoint(c->width(), 0)).x(), options->width()) << "past the view's edge";
    }

    form->updateActions();
    form->action("ActShowMaterialWindow")->trigger();
    settle();
    TMaterialView& ref = *tool.DocPanels().material;
    ASSERT_TRUE(ref.isVisible());
    for (TNumEdit* e : {ref.EdtMaterialScale, ref.EdtMaterialRotate})
      for (const float v : {e->Associate()->ValueMin(), e->Associate()->ValueMax()}) {
        e->Associate()->SetValue(v);
        EXPECT_TRUE(holds(*e, e->text())) << e->text().toStdString() << " in " << e->width() << " px";
      }
    std::vector<QWidget*> row;
    for (QWidget* w : ref.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w->y() > ref.height() / 2) row.push_back(w);
    std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    ASSERT_GE(row.size(), 8u);
    expectInRow(&ref, row);

    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    settle();
  }
  InstallLanguage(QLocale(QLocale::English));
}

// ---- the opacity field ------------------------------------------------------------------------

// Opacities set outside an edit begun in the field (typed after the new-layer button
// made another layer active under it, or turned with the wheel over it) are recorded on
// the layer they changed: the recording replays them and undo takes them back.
TEST_F(Painter, OpacitiesSetAfterARowChangeAreRecordedOnTheirLayer) {
  TLayerPanelView& lp = *panels().layer;
  const int first = paper().ActiveLayer();
  QTest::mouseClick(lp.EdtLyrDens, Qt::LeftButton);
  QTest::mouseClick(lp.FBtnLyrNew, Qt::LeftButton);
  settle();
  const int second = paper().ActiveLayer();
  ASSERT_NE(second, first);
  lp.EdtLyrDens->selectAll();
  QTest::keyClicks(lp.EdtLyrDens, QStringLiteral("80"));
  QTest::keyClick(lp.EdtLyrDens, Qt::Key_Return);
  settle();
  EXPECT_EQ(paper().getLayerData(second)->Opacity(), PercentToByte(80));
  EXPECT_EQ(paper().getLayerData(first)->Opacity(), 255);
  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));

  QWheelEvent down(QPointF(5, 5), lp.EdtLyrDens->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(lp.EdtLyrDens, &down);
  settle();
  EXPECT_EQ(paper().getLayerData(second)->Opacity(), PercentToByte(79));
  EXPECT_EQ(replayHash(paper()), hashDoc(paper()));

  udUpdateType ut{};
  for (int i = 0; i < 4 && paper().getLayerData(second)->Opacity() != 255; ++i) ASSERT_TRUE(win().Undo(ut));
  EXPECT_EQ(paper().getLayerData(second)->Opacity(), 255);
  EXPECT_EQ(paper().getLayerData(first)->Opacity(), 255);
  EXPECT_EQ(paper().getLayerCount(), second + 1) << "undo went past the opacity steps";
}

}  // namespace zvt_app_PanelFaults_test
