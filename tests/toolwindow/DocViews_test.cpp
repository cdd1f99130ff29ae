// The tool window's document views over a real window: the opacity edit and its reset,
// the blend mode, the layer-mask button, the mask and ruler buttons, the drops onto the
// list buttons, the navigator's exchange of zoom and rotation, the material zoom steps
// and picture, and the information view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../panels/panelKit.h"
#include "brush/modedef2.h"
#include "rulers/Perspective.h"
#include "toolwindow/panels/DocPanels.h"
#include "toolwindow/panels/LayerPanel.h"
#include "toolwindow/panels/MaskRulerPanels.h"
#include "toolwindow/panels/MaterialView.h"
#include "toolwindow/panels/Navigator.h"

namespace zvt_toolwindow_DocViews_test {

namespace {

using namespace zv;
using namespace zvtest;
namespace fs = std::filesystem;

// The value Undo leaves in ut is dropped; callers check the outcome in the document itself.
bool undo(TDrawWindow& w) {
  udUpdateType ut{};
  return w.Undo(ut);
}

// Members are built in this order and destroyed in reverse: the view needs actions when it is
// constructed, and it goes away before the window it was attached to.
struct LayerView {
  PanelWin win;
  TDocViewActions actions;
  TLayerPanelView view{actions};
  // The widget gets its size and is shown before the document window is attached, so tests that
  // ask for row rectangles or click on rows work on a laid-out list.
  LayerView() {
    view.resize(260, 360);
    view.show();
    QApplication::processEvents();
    view.SetWindow(win.w.get());
  }
  TPaper& p() { return win.paper(); }
};

// A percent is scaled by 2.55 and rounded with halves going up, and values beyond 0 to 100 are
// clamped.
TEST(LayerPanelView, PercentAndByteConvertWithHalvesUp) {
  // 50 % is 127.5 and gives 128, 30 % is 76.5 and gives 77; 120 and -3 land on the ends 255 and 0.
  struct { float percent; uint8_t byte; } toByte[] = {{0, 0}, {50, 128}, {100, 255}, {120, 255}, {-3, 0}, {30, 77}};
  for (auto& c : toByte) EXPECT_EQ(PercentToByte(c.percent), c.byte) << c.percent;
  // The way back rounds to whole percents: 1 is 0.39 % and shows 0, 128 is 50.2 % and shows 50,
  // 153 is exactly 60.
  struct { uint8_t byte; int percent; } toPercent[] = {{0, 0}, {1, 0}, {128, 50}, {153, 60}, {255, 100}};
  for (auto& c : toPercent) EXPECT_EQ(ByteToPercent(c.byte), c.percent) << int(c.byte);
}

// Between LayerDensityStart and LayerDensityEnd each value set in the field is written live to the
// selected layers, and a single event is recorded for the whole drag.
TEST(LayerPanelView, AnOpacityDragOverTheSelectedLayersIsOneStep) {
  LayerView t;
  TPaper& p = t.p();
  ASSERT_TRUE(p.eventLayerAddFast(p.FlowImage(), LM_STD, true));
  ASSERT_TRUE(p.eventLayerAddFast(p.FlowImage(), LM_STD, true));
  // Layer 1 starts at 200 and layer 0 at 255, so the undo below has to bring back each layer's own
  // opacity and not one common value.
  ASSERT_TRUE(p.EventLayerTrans(1, 200, true));
  p.selectLayer(0);
  p.selectLayer(1);
  // The hash is taken after the set-up steps, so a single undo must lead back to exactly this
  // state.
  const uint64_t before = hashDoc(p);
  const uint32_t e0 = t.win.events();
  t.view.LayerDensityStart();
  t.view.NumLyrDens.SetValue(30);
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 77);  // live, unrecorded
  EXPECT_EQ(p.getLayerData(1)->Opacity(), 77);
  // A second value in the same drag: 60 % is 153, and the 77 before it must leave no event of its
  // own.
  t.view.NumLyrDens.SetValue(60);
  t.view.LayerDensityEnd();
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 153);
  EXPECT_EQ(p.getLayerData(1)->Opacity(), 153);
  // Layer 2 was not selected, so it shows that the drag stays within the selection.
  EXPECT_EQ(p.getLayerData(2)->Opacity(), 255);
  EXPECT_EQ(t.win.events(), e0 + 1);
  // Replaying the recorded events must give the live document. A live write that was never
  // recorded, or an event holding an intermediate value, would make the hashes differ.
  EXPECT_EQ(replayHash(p), hashDoc(p));
  ASSERT_TRUE(undo(*t.win.w));
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 255);
  EXPECT_EQ(p.getLayerData(1)->Opacity(), 200);
  EXPECT_EQ(hashDoc(p), before);
}

// An opacity edit left open while the painter clicks another row and makes a new layer
// writes to the layer it began on only, and is recorded: the replay and undo agree.
TEST(LayerPanelView, AnOpacityEditStaysWithItsLayerAcrossRowChanges) {
  LayerView t;
  TPaper& p = t.p();
  TLayerListView& l = *t.view.FLstLyr;
  ASSERT_TRUE(p.eventLayerAddFast(p.FlowImage(), LM_STD, true));
  t.view.UpdateLayerView();
  const int32_t began = p.ActiveLayer();
  // The layer is remembered by its unique ID, because the layer added later can shift the indexes.
  const int32_t id = p.getLayerData(began)->uniqueID;
  t.view.activateWindow();
  // Keyboard focus takes effect only in an active window; without this wait setFocus might not
  // start the edit that the assertion below requires.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.view));
  t.view.EdtLyrDens->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(t.view.DensityEditing());
  t.view.NumLyrDens.SetValue(80);  // as the field's slider sets it
  EXPECT_EQ(p.getLayerData(began)->Opacity(), 204);
  // There are two layers at this point, so the other one is index 1 or 0.
  const int other = l.LayerRow(began == 0 ? 1 : 0);
  click(&l, rowPoint(l, other, 150));  // on its name
  ASSERT_NE(p.ActiveLayer(), began);
  EXPECT_EQ(t.view.NumLyrDens.Value(), 100);  // the field shows the row now chosen
  QTest::mouseClick(t.view.FBtnLyrNew, Qt::LeftButton);
  ASSERT_EQ(p.getLayerCount(), 3);
  // Losing focus closes the edit. By now the field has shown another layer's 100 and a new layer
  // exists, so closing must neither carry 100 to the first layer nor 204 to another.
  t.view.EdtLyrDens->clearFocus();
  QApplication::processEvents();
  for (int32_t i = 0; i < p.getLayerCount(); ++i)
    EXPECT_EQ(p.getLayerData(i)->Opacity(), p.getLayerData(i)->uniqueID == id ? 204 : 255) << i;
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

TEST(LayerPanelView, DoubleClickOnTheOpacityLabelResetsToFullAsOneStep) {
  LayerView t;
  TPaper& p = t.p();
  ASSERT_TRUE(p.EventLayerTrans(0, 128, true));
  // The opacity was changed directly on the paper, so the view is refreshed before its field is
  // read.
  t.view.UpdateLayerView();
  EXPECT_EQ(t.view.NumLyrDens.Value(), 50);
  const uint32_t e0 = t.win.events();
  // The double-click is built by hand and sent straight to the label, so the test runs through the
  // label's own event handling and not just the reset method.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), t.view.FLblLyrDens->mapToGlobal(QPointF(3, 3)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t.view.FLblLyrDens, &dbl);
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 255);
  EXPECT_EQ(t.view.NumLyrDens.Value(), 100);
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(p), hashDoc(p));
  ASSERT_TRUE(undo(*t.win.w));
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 128);
  // At 100 % a reset records nothing.
  ASSERT_TRUE(p.EventLayerTrans(0, 255, true));
  // The counter is read after the set-up event, so only an event from the reset itself could
  // change it.
  const uint32_t e1 = t.win.events();
  t.view.LayerDensityReset();
  EXPECT_EQ(t.win.events(), e1);
  // With several layers selected the reset is the active layer's alone: the others keep
  // their opacity, live and in the replay.
  ASSERT_TRUE(p.eventLayerAddFast(p.FlowImage(), LM_STD, true));
  ASSERT_TRUE(p.EventLayerTrans(0, 128, true));
  ASSERT_TRUE(p.EventLayerTrans(1, 128, true));
  p.selectLayer(0);
  p.selectLayer(1);
  // The outcome below depends on which layer is active, so this is pinned down first: layer 1 must
  // go to 255 and layer 0 must stay at 128.
  ASSERT_EQ(p.ActiveLayer(), 1);
  t.view.LayerDensityReset();
  EXPECT_EQ(p.getLayerData(1)->Opacity(), 255);
  EXPECT_EQ(p.getLayerData(0)->Opacity(), 128);
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

// LayerBlendChange takes a position in the mode list, not a mode, hence the GetLayerModePosition
// calls throughout.
TEST(LayerPanelView, TheModeALayerHasRecordsNothingAnotherIsOneStep) {
  LayerView t;
  TPaper& p = t.p();
  const uint32_t e0 = t.win.events();
  // Choosing the mode the layer already has must not add an event, or each idle pick in the menu
  // would become an undo step.
  t.view.LayerBlendChange(GetLayerModePosition(p.getLayerData(0)->GetMode()));
  EXPECT_EQ(t.win.events(), e0);
  t.view.LayerBlendChange(GetLayerModePosition(LM_MUL));
  EXPECT_EQ(p.getLayerData(0)->GetMode(), LM_MUL);
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(p), hashDoc(p));
  // The menu's preview shows a mode and gives the layer's own back when it closes.
  t.view.LayerBlendPopupStart();
  t.view.LayerBlendPreview(GetLayerModePosition(LM_SCR));
  EXPECT_EQ(p.getLayerData(0)->GetMode(), LM_SCR);
  t.view.LayerBlendPopupEnd();
  EXPECT_EQ(p.getLayerData(0)->GetMode(), LM_MUL);
  // The count is still the one from the change to LM_MUL: neither the preview nor the return to
  // the old mode was recorded.
  EXPECT_EQ(t.win.events(), e0 + 1);
}

TEST(LayerPanelView, TheLayerMaskButtonTakesNoModifierOrAltAlone) {
  LayerView t;
  TPaper& p = t.p();
  for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                  Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}) {
    // Control, Shift, and Alt together with Shift are each refused without creating a mask; Alt
    // counts only when it is the sole modifier.
    t.view.BtnLyrMaskNewClick(m);
    EXPECT_FALSE(p.getLayerData(0)->HasLayerMask());
  }
  t.view.BtnLyrMaskNewClick(Qt::AltModifier);
  ASSERT_TRUE(p.getLayerData(0)->HasLayerMask());
  EXPECT_EQ(p.getLayerData(0)->readDefaultMaskValue(), 0);  // Alt hides
  // The layer has its mask now, so the button for making one is disabled.
  EXPECT_FALSE(t.view.FBtnMaskNew->isEnabled());
  EXPECT_EQ(replayHash(p), hashDoc(p));
  // Deleting in the mask edit mode takes the mask, not the layer.
  ASSERT_TRUE(p.getLayerData(0));
  p.writeEditMode(emLayerMask);
  t.view.BtnLyrDelClick();
  EXPECT_FALSE(p.getLayerData(0)->HasLayerMask());
  // This is the document's only layer, and it is still there after the delete button was used in
  // mask mode.
  EXPECT_EQ(p.getLayerCount(), 1);
}

TEST(LayerPanelView, DropsOntoTheButtons) {
  LayerView t;
  TPaper& p = t.p();
  ASSERT_TRUE(t.view.AcceptDropOnNew());
  t.view.DropOnNew();
  EXPECT_EQ(p.getLayerCount(), 2);
  // A mask thumbnail dragged onto delete removes the mask and keeps the layer.
  ASSERT_TRUE(p.EventLayerMaskCreate(p.ActiveLayer(), lmReveal, true));
  // The index is kept so that the same layer can be checked after the drop.
  const int a = p.ActiveLayer();
  const int row = t.view.FLstLyr->LayerRow(a);
  // Only the y of this point is used; the x comes from the scan below.
  const QPoint at = rowPoint(*t.view.FLstLyr, row, 0);
  int maskX = -1;
  for (int x = 33; x < 200 && maskX < 0; ++x)
    if (t.view.FLstLyr->ZoneAt(x, t.view.FLstLyr->GetItemRect(row).Top + 3) == eLayerRowZone::mask) maskX = x;
  // A scan that found no mask thumbnail leaves -1, and the test stops here before it clicks on a
  // wrong place.
  ASSERT_GE(maskX, 0);
  // ZoneAt was asked with an x relative to the list's inner rectangle, while the click needs a
  // widget position, so the left edge is added.
  click(t.view.FLstLyr, QPoint(t.view.FLstLyr->InnerRect().Left + maskX, at.y()));
  // The press on the thumbnail sets the drag mode, which outlasts the click; the drop on delete
  // relies on it to take the mask and leave the layer.
  ASSERT_EQ(t.view.FLstLyr->DragMode(), dmLayerMask);
  ASSERT_TRUE(t.view.AcceptDropOnDelete());
  t.view.DropOnDelete();
  EXPECT_EQ(p.getLayerCount(), 2);
  EXPECT_FALSE(p.getLayerData(a)->HasLayerMask());
  t.view.DropOnSetNew();
  // A new set ends up at the top of the stack, with its end marker at the highest index.
  EXPECT_EQ(p.getLayerData(p.MaxLayerIndex())->layerType(), ltSetEnd);
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

// A row pressed, dragged off its place and let go over a button, as a painter drags it.
void dragRowOnto(TzVListView& l, int row, int x, QWidget* button) {
  const QPoint from = rowPoint(l, row, x);
  const TRect r = l.GetItemRect(row);
  mouse(&l, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // The first move goes down by a full row height, which takes the pointer off the pressed row and
  // makes the gesture a drag, not a click.
  mouse(&l, QEvent::MouseMove, from + QPoint(0, r.Bottom - r.Top), Qt::NoButton, Qt::LeftButton);
  // The button's centre is converted through global coordinates into the list's own, because the
  // widget that took the press gets the rest of the drag. The point may lie outside the list, and
  // the button itself receives no mouse event.
  const QPoint over = l.mapFromGlobal(button->mapToGlobal(button->rect().center()));
  mouse(&l, QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton);
  // On a release the left button is the one that changed, and no button is still held, which is
  // how Qt reports it.
  mouse(&l, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
}

TEST(LayerPanelView, ARowDraggedOntoAButtonDoesWhatTheButtonDoes) {
  LayerView t;
  TPaper& p = t.p();
  TLayerListView& l = *t.view.FLstLyr;
  // The drags convert positions between widgets through the screen, so the window must be exposed
  // before the first one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
  const uint32_t e0 = t.win.events();
  dragRowOnto(l, l.LayerRow(p.ActiveLayer()), 100, t.view.FBtnLyrNew);
  EXPECT_EQ(p.getLayerCount(), 2);
  dragRowOnto(l, l.LayerRow(p.ActiveLayer()), 100, t.view.FBtnLyrDel);
  EXPECT_EQ(p.getLayerCount(), 1);
  dragRowOnto(l, l.LayerRow(p.ActiveLayer()), 100, t.view.FBtnSetNew);
  // A set adds two entries to the stack, so one layer becomes three.
  ASSERT_EQ(p.getLayerCount(), 3);
  EXPECT_EQ(p.getLayerData(p.MaxLayerIndex())->layerType(), ltSetEnd);
  EXPECT_EQ(p.getLayerData(p.MaxLayerIndex())->GetMode(), LM_PASSTHROUGH);
  // Three drags, three events: the selection and movement during a drag must add none.
  EXPECT_EQ(t.win.events(), e0 + 3);
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

TEST(LayerPanelView, ASequenceOfPanelActionsReplaysToTheSameDocument) {
  LayerView t;
  TPaper& p = t.p();
  TLayerListView& l = *t.view.FLstLyr;
  const uint32_t e0 = t.win.events();
  t.view.BtnLyrNewClick(Qt::NoModifier);
  t.view.BtnLyrNewClick(Qt::NoModifier);
  t.view.BtnSetNewClick();
  // One layer at the start, two new ones, and two entries for the set make five.
  ASSERT_EQ(p.getLayerCount(), 5);
  l.SelectItem(0, true);
  // Ctrl on a thumbnail selects the layer's opaque pixels.
  int x = -1;
  for (int i = 33; i < 200 && x < 0; ++i)
    if (l.ZoneAt(i, l.GetItemRect(0).Top + 3) == eLayerRowZone::image) x = i;
  ASSERT_GE(x, 0);
  // Selecting the layer's pixels is expected to put the result in a mask of its own, so the count
  // must rise by one.
  const int masks = p.getMaskCount();
  click(&l, rowPoint(l, 0, x), Qt::ControlModifier);
  EXPECT_EQ(p.getMaskCount(), masks + 1);
  // The link is made between the clicked row's layer and the active layer, here index 0.
  click(&l, rowPoint(l, 1, 20));  // link
  EXPECT_TRUE(p.isLinked(0, l.RowLayer(1)));
  // Pressing in the column at x 5 and dragging on to the next row is one sweep of the visibility
  // marks, not a move of the row.
  mouse(&l, QEvent::MouseButtonPress, rowPoint(l, 1, 5), Qt::LeftButton, Qt::LeftButton);
  mouse(&l, QEvent::MouseMove, rowPoint(l, 2, 5), Qt::NoButton, Qt::LeftButton);
  mouse(&l, QEvent::MouseButtonRelease, rowPoint(l, 2, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(p.getLayerData(l.RowLayer(1))->Visible());
  t.view.LayerBlendChange(GetLayerModePosition(LM_OVLY));
  t.view.LayerDensityStart();
  t.view.NumLyrDens.SetValue(40);
  t.view.LayerDensityEnd();
  // The handler is called directly, not through a click, so the button is first put in the state a
  // click would have left.
  t.view.FBtnLock->SetDown(true);
  t.view.LayerLockChange(true);
  EXPECT_TRUE(p.getLayerData(0)->Locked());
  EXPECT_TRUE(l.InsertActiveLayerNext());
  t.view.BtnLyrMaskNewClick(Qt::NoModifier);
  // The eleven are two new layers, the set, the pixel selection, the link, the visibility sweep,
  // the mode, the opacity drag, the lock, InsertActiveLayerNext and the layer mask. Choosing row 0
  // is not among them.
  EXPECT_EQ(t.win.events(), e0 + 11);  // one event for each of the eleven actions
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

TEST(MaskPanelView, DeleteIsOffWithOneMask) {
  PanelWin win;
  TDocViewActions actions;
  TMaskPanelView view(actions);
  view.SetWindow(win.w.get());
  ASSERT_EQ(win.paper().getMaskCount(), 1);
  EXPECT_FALSE(view.FBtnMskDel->isEnabled());
  // The handler is called even though its button is disabled: it must itself refuse to remove the
  // last mask.
  view.BtnMskDelClick();
  EXPECT_EQ(win.paper().getMaskCount(), 1);
  view.BtnMskNewClick();
  EXPECT_EQ(win.paper().getMaskCount(), 2);
  EXPECT_TRUE(view.FBtnMskDel->isEnabled());
  EXPECT_EQ(replayHash(win.paper()), hashDoc(win.paper()));
}

TEST(MaskPanelView, ARowDraggedOntoNewOrDeleteCopiesOrRemovesIt) {
  PanelWin win;
  TDocViewActions actions;
  TMaskPanelView view(actions);
  view.resize(220, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.SetWindow(win.w.get());
  TPaper& p = win.paper();
  ASSERT_EQ(p.getMaskCount(), 1);
  dragRowOnto(*view.FLstMask, 0, 40, view.FBtnMskNew);
  EXPECT_EQ(p.getMaskCount(), 2);
  // Row 1 exists only because of the copy made by the drop before, so the two drags must stay in
  // this order.
  dragRowOnto(*view.FLstMask, 1, 40, view.FBtnMskDel);
  EXPECT_EQ(p.getMaskCount(), 1);
  EXPECT_EQ(replayHash(p), hashDoc(p));
}

// Holds a ruler view attached to a window and logs in modes each report that ruler editing was
// switched on or off. The callback captures this, so the object must stay where it was built.
struct RulerView {
  PanelWin win;
  TDocViewActions actions;
  TRulerPanelView view{actions};
  std::vector<bool> modes;
  RulerView() {
    // The callback is set before the window is attached, so a report made while attaching would be
    // logged too.
    view.OnRulerEditMode = [this](bool on) { modes.push_back(on); };
    view.SetWindow(win.w.get());
  }
  TPaper& p() { return win.paper(); }
  // Appends a ruler, selects its row and refreshes the view, since the paper is changed behind the
  // view's back. A failed ASSERT here only leaves this method, not the calling test.
  void add(int type) {
    ASSERT_TRUE(p().eventRulerAddFast(p().getRulerCount(), u"r", type, 255, sRect{20, 20, 180, 130}, true));
    view.FLstRuler->SelectItem(p().getRulerCount() - 1, true);
    view.UpdateRulerView(true);
  }
};

TEST(RulerPanelView, ARowDraggedOntoNewOrDeleteCopiesOrRemovesIt) {
  RulerView t;
  t.view.resize(240, 640);
  t.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
  t.add(typeRulerParallel);
  const int n = t.p().getRulerCount(), row = t.p().getActiveRulerIndex();
  // One ruler was added by the test; the others come with the new document, and later steps use
  // row 0 as a ruler that is not selected.
  ASSERT_GE(n, 3);
  TRulerListView& l = *t.view.FLstRuler;
  ASSERT_TRUE(l.UseSelectPreview);
  ASSERT_TRUE(t.p().getRulerData(row)->visible());
  // The selected, shown ruler: the press that starts the drag leaves it shown (a click
  // would hide it), so the drop on new copies it, right after it, shown and active.
  const uint32_t e0 = t.win.events();
  dragRowOnto(l, row, 40, t.view.FBtnRulerNew);
  ASSERT_EQ(t.p().getRulerCount(), n + 1);
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(t.p().getRulerData(row + 1)->rulerType(), typeRulerParallel);
  EXPECT_TRUE(t.p().getRulerData(row)->visible());
  EXPECT_TRUE(t.p().getRulerData(row + 1)->visible());
  EXPECT_EQ(t.p().getActiveRulerIndex(), row + 1);
  // The drag must leave the list's preview setting as it was found.
  EXPECT_TRUE(l.UseSelectPreview);
  // The copy, now selected and shown, dragged onto delete goes.
  dragRowOnto(l, row + 1, 40, t.view.FBtnRulerDel);
  ASSERT_EQ(t.p().getRulerCount(), n);
  EXPECT_EQ(t.p().getRulerData(row)->rulerType(), typeRulerParallel);
  // An unselected row: its press selects it, the drop on new copies it.
  const TRulerType first = t.p().getRulerData(0)->rulerType();
  const std::u16string title = t.p().getRulerData(0)->title();
  dragRowOnto(l, 0, 40, t.view.FBtnRulerNew);
  ASSERT_EQ(t.p().getRulerCount(), n + 1);
  // The copy goes right after its source, so the copy of row 0 is at index 1 and must have the
  // same type and title.
  EXPECT_EQ(t.p().getRulerData(1)->rulerType(), first);
  EXPECT_EQ(t.p().getRulerData(1)->title(), title);
  for (int i = 0; i < t.p().getRulerCount(); ++i) EXPECT_NE(t.p().getRulerData(i), nullptr);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
}

// The ruler's name box: an Alt-click on a ruler's name opens it, Enter renames the ruler
// as one recorded step, Escape leaves the name; a plain click on a name only selects.
TEST(RulerPanelView, TheNameBoxRenamesOnEnterAndNotOnEscape) {
  RulerView t;
  t.view.resize(240, 640);
  t.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
  ASSERT_GE(t.p().getRulerCount(), 3);
  TRulerListView& l = *t.view.FLstRuler;
  QLineEdit* box = l.NameEditBox();
  // Gives a point on a row's name: its x is the row height plus 4, just past a square at the left
  // end of the row. For a row 24 high that is 28.
  auto nameOf = [&](int row) {
    const TRect r = l.GetItemRect(row);
    return rowPoint(l, row, r.Bottom - r.Top + 4);
  };
  click(&l, nameOf(2));
  EXPECT_EQ(t.p().getActiveRulerIndex(), 2);
  EXPECT_FALSE(box->isVisible());
  struct Case {
    int row;
    Qt::Key key;
    bool renamed;
  };
  for (const Case& c : {Case{0, Qt::Key_Escape, false}, Case{1, Qt::Key_Return, true}}) {
    // The title is copied, because the comparison after Enter or Escape needs the text from before
    // the edit.
    const std::u16string was = t.p().getRulerData(c.row)->title();
    const uint32_t e0 = t.win.events();
    click(&l, nameOf(c.row), Qt::AltModifier);
    ASSERT_TRUE(box->isVisible()) << c.row;
    EXPECT_EQ(box->text(), QString::fromStdU16String(was));
    // The title must become exactly this word, so the box has to open with its old text selected;
    // otherwise the typed letters would be added to it.
    QTest::keyClicks(box, QStringLiteral("Horizon"));
    QTest::keyClick(box, c.key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(t.p().getRulerData(c.row)->title(), c.renamed ? u"Horizon" : was);
    // The Alt-click itself shows the ruler (one event); the new name is one more.
    EXPECT_EQ(t.win.events(), e0 + (c.renamed ? 2u : 1u));
  }
  // The name is also read from a replay, which shows that the rename was recorded and not just
  // applied live.
  EXPECT_EQ(replayLook(t.p(), [&](TPaper& out) { return out.getRulerData(1)->title(); }), u"Horizon");
}

TEST(RulerPanelView, WithoutRulersDeleteDoesNothing) {
  RulerView t;
  const int n = t.p().getRulerCount();
  // Removing from the last index down keeps the remaining indexes valid.
  for (int i = n - 1; i >= 0; --i) ASSERT_TRUE(t.p().eventRulerRemove(i, false));
  t.view.UpdateRulerView(true);
  // With an empty list both the selection and the last index are -1, and the remove button must
  // cope with that without recording anything.
  EXPECT_EQ(t.view.FLstRuler->SelectIndex(), -1);
  EXPECT_EQ(t.view.FLstRuler->LastIndex(), -1);
  const uint32_t e0 = t.win.events();
  t.view.BtnRulerClick(eRulerButton::remove);
  EXPECT_EQ(t.win.events(), e0);
}

TEST(RulerPanelView, SnapPlanesFollowThePerspectiveRuler) {
  RulerView t;
  t.add(typeRulerPersOne);
  ASSERT_TRUE(t.view.FBtnRulerFloor->isEnabled());
  // The cast is unchecked and holds only because the line above has just made a perspective ruler
  // the active one.
  auto* pers = static_cast<TPerspectiveData*>(t.p().getActiveRulerData());
  // The starting state of the bit is read, not assumed, so the test checks that each click flips
  // it: once to the opposite, twice back to the start.
  const bool floorBefore = pers->FSnapState & pssFloor;
  t.view.BtnRulerClick(eRulerButton::floor);
  EXPECT_NE(bool(pers->FSnapState & pssFloor), floorBefore);
  t.view.BtnRulerClick(eRulerButton::floor);
  EXPECT_EQ(bool(pers->FSnapState & pssFloor), floorBefore);
  t.add(typeRulerParallel);
  EXPECT_FALSE(t.view.FBtnRulerWall1->isEnabled());
  // The button is pushed in by hand as a click would do. A parallel ruler has no wall plane, so
  // the handler must let it up again.
  t.view.FBtnRulerWall1->SetDown(true);
  t.view.BtnRulerClick(eRulerButton::wall1);
  EXPECT_FALSE(t.view.FBtnRulerWall1->Down());
}

TEST(RulerPanelView, TheShowButtonLeavesRulerEditModeFirst) {
  RulerView t;
  t.add(typeRulerCircle);
  ASSERT_TRUE(t.p().getActiveRulerData()->visible());
  t.view.BtnRulerClick(eRulerButton::edit);
  ASSERT_TRUE(t.view.RulerEditing());
  t.view.BtnRulerClick(eRulerButton::show);
  EXPECT_FALSE(t.view.RulerEditing());
  // Exactly two reports, on and then off: the show button ends the editing once and then hides the
  // ruler.
  EXPECT_EQ(t.modes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(t.p().getActiveRulerData()->visible());
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
}

// ---- navigator -----------------------------------------------------------------------------

TEST(ViewExchange, TypedZoomsAreLimitedAndAReportedZoomIsNotSentBack) {
  PanelWin win;
  TViewExchange x;
  TGrabberControl grabber;
  x.Controller = &grabber;
  x.SetWindow(win.w.get());
  // The window stores a zoom as the percentage times 360, so 150 gives 54000. Typed values are
  // limited to 3.125 to 3200: 5000 becomes 3200 and 1152000, and 1 becomes 3.125 and 1125.
  struct { float typed; int32_t zoom; float shown; } cases[] = {{5000, 1152000, 3200}, {1, 1125, 3.125f}, {150, 54000, 150}};
  for (auto& c : cases) {
    x.NumDispScale.SetValue(c.typed);
    EXPECT_EQ(win.w->View().FViewScale, c.zoom) << c.typed;
    EXPECT_FLOAT_EQ(x.NumDispScale.Value(), c.shown) << c.typed;
  }
  const int32_t before = win.w->View().FViewScale;
  // A zoom reported by the window updates the field and the controller but must not be written to
  // the window again, or the views would keep answering each other. The window therefore stays at
  // 54000 while 200 is shown.
  x.SetDisplayScale(eViewParty::window, 2.0f);
  EXPECT_EQ(win.w->View().FViewScale, before);
  EXPECT_FLOAT_EQ(x.NumDispScale.Value(), 200);
  EXPECT_FLOAT_EQ(grabber.Scale(), 2.0f);
  // Without a window the zoom edit changes nothing.
  x.SetWindow(nullptr);
  x.NumDispScale.SetValue(400);
  EXPECT_EQ(win.w->View().FViewScale, before);
  EXPECT_FALSE(x.NavigatorActive());
}

TEST(ViewExchange, TheControllerZoomsTheWindowAndALargeOneIsCentred) {
  PanelWin win;
  TViewExchange x;
  // The controller is made a child of the window here, so its x and y are window coordinates and
  // the centring can be checked.
  TGrabberControl grabber(win.w.get());
  x.Controller = &grabber;
  x.SetWindow(win.w.get());
  grabber.SetScale(2.0f);
  // The scale was set on the controller by hand, so its change notice is passed on by hand as
  // well. Scale 2.0 is 200 %, and 200 times 360 is 72000.
  x.GrbCtrlChange(gcScale);
  EXPECT_EQ(win.w->View().FViewScale, 72000);
  EXPECT_FLOAT_EQ(x.NumDispScale.Value(), 200);
  EXPECT_TRUE(x.GrabberSizeChange(gsLarge));
  EXPECT_FALSE(x.GrabberSizeChange(gsLarge));  // no change
  EXPECT_FALSE(x.GrabberSizeChange(gsLarge + 1));  // no such size
  EXPECT_EQ(grabber.x(), (win.w->width() - grabber.width()) / 2);
  EXPECT_EQ(grabber.y(), (win.w->height() - grabber.height()) / 2);
}

TEST(ViewExchange, RotationShowsTheNegatedAngleBothWays) {
  PanelWin win;
  TViewExchange x;
  x.SetWindow(win.w.get());
  const float rad45 = float(3.14159265358979 / 4);
  // The reported angle is in radians, while the field and the window's own angle are in degrees;
  // the sign is turned over between the field and the window.
  x.SetDisplayRotation(eViewParty::window, -rad45);  // the window turned to an internal -45
  EXPECT_NEAR(x.NumDispRot.Value(), 45, 1e-3);
  EXPECT_NEAR(win.w->View().FViewDegree, 0, 1e-3);  // not sent back
  // The field already shows 45, so it is first set to 0; that makes the next value a real change
  // that is sent to the window.
  x.NumDispRot.SetValue(0);
  x.NumDispRot.SetValue(45);
  EXPECT_NEAR(win.w->View().FViewDegree, -45, 1e-3);
}

// ---- material, information -------------------------------------------------------------------

TEST(MaterialView, ZoomStepsFollowTheWindowsTable) {
  // A step goes to the next table entry in its direction, so 110, which lies between entries, goes
  // up to 133.333. At the ends, 3200 and 3.125, the value stays.
  struct { float from; bool in; float to; } cases[] = {
      {100, true, 133.333f}, {100, false, 75}, {3200, true, 3200}, {3.125f, false, 3.125f}, {110, true, 133.333f}};
  for (auto& c : cases) EXPECT_NEAR(MaterialZoomStep(c.from, c.in), c.to, 1e-3) << c.from << " " << c.in;
}

// Provides a material view and a folder for its pictures. The process ID in the folder name keeps
// test processes running side by side apart, and the destructor removes the folder with all its
// files.
struct Material {
  PanelWin win;
  TViewExchange x;
  TMaterialView view{win.pen, x};
  fs::path dir = fs::temp_directory_path() / ("zv_material_" + std::to_string(getpid()));
  Material() { fs::create_directories(dir); }
  ~Material() { fs::remove_all(dir); }
  // Writes a plain picture and returns its path. It uses EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  std::string picture(const char* name, int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    const std::string f = (dir / name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(f)));
    return f;
  }
};

TEST(MaterialView, OnePictureIsShownAndClosingRemovesIt) {
  Material t;
  const std::string a = t.picture("a.png", 40, 30, qRgb(200, 10, 10)), b = t.picture("b.png", 20, 50, qRgb(10, 200, 10));
  const std::string bad = (t.dir / "bad.png").string();
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before it is loaded.
  std::ofstream(bad) << "not a picture";
  EXPECT_FALSE(t.view.LoadMaterial(bad));
  EXPECT_EQ(t.view.Material(), nullptr);
  EXPECT_FALSE(t.view.FBtnMaterialZoomIn->isEnabled());
  ASSERT_TRUE(t.view.LoadMaterial(a));
  ASSERT_TRUE(t.view.LoadMaterial(b));
  // The width 20 belongs to the second picture, which has replaced the first.
  EXPECT_EQ(t.view.Material()->width(), 20);
  EXPECT_EQ(t.view.MaterialWindow()->Paper()->PaperSize().x, 20);
  EXPECT_FALSE(t.view.LoadMaterial(bad));
  EXPECT_EQ(t.view.MaterialPath(), b);  // a failed load leaves the view as it was
  EXPECT_EQ(t.view.LastMaterialPath, b);
  // The newest comes first, and the file that failed to load twice is not in the list.
  EXPECT_EQ(t.view.RecentMaterials(), (std::vector<std::string>{b, a}));
  t.view.BtnMaterialDeleteClick();
  EXPECT_EQ(t.view.Material(), nullptr);
  // Closing the picture takes the paper away but keeps the material window.
  EXPECT_EQ(t.view.MaterialWindow()->Paper(), nullptr);
  EXPECT_FALSE(t.view.FBtnMaterialDelete->isEnabled());
  EXPECT_TRUE(t.view.FBtnMaterialOpen->isEnabled());
  // A recent file that is gone leaves the list when chosen.
  fs::remove(a);
  t.view.MRUMaterialFileListMRUItemClick(a);
  EXPECT_EQ(t.view.RecentMaterials(), (std::vector<std::string>{b}));
  t.view.MRUMaterialFileListMRUItemClick(b);
  EXPECT_NE(t.view.Material(), nullptr);
}

TEST(MaterialView, ZoomButtonsZoomTheMaterialWindow) {
  Material t;
  ASSERT_TRUE(t.view.LoadMaterial(t.picture("m.png", 64, 64, qRgb(1, 2, 3))));
  t.x.NumMaterialScale.SetValue(100);
  t.view.BtnMaterialZoomInClick();
  EXPECT_NEAR(t.x.NumMaterialScale.Value(), 133.333, 1e-3);
  // 133.333 % times 360 is 48000, the same unit the document window uses.
  EXPECT_EQ(t.view.MaterialWindow()->View().FViewScale, 48000);
  t.view.BtnMaterialZoomOutClick();
  t.view.BtnMaterialZoomOutClick();
  // Two steps out from 133.333 go through 100 to 75.
  EXPECT_NEAR(t.x.NumMaterialScale.Value(), 75, 1e-3);
}

// The centre is held only when a stroke is under way and the last argument is true; the calls
// below also try each condition without the other, and then the centre moves.
TEST(LoupeView, WhileStrokingTheLoupeHoldsItsCentre) {
  PanelWin win;
  TLoupeControl control;
  control.resize(60, 60);
  TLoupeView loupe(control);
  loupe.UpdateLoupeView(win.w.get(), 30, 40, false);
  loupe.LoupeStroking = true;
  loupe.UpdateLoupeView(win.w.get(), 90, 90, true);
  EXPECT_EQ(loupe.LoupeCenter().x, 30);
  EXPECT_EQ(loupe.LoupeCenter().y, 40);
  loupe.UpdateLoupeView(win.w.get(), 90, 95, false);
  EXPECT_EQ(loupe.LoupeCenter().y, 95);
  loupe.LoupeStroking = false;
  loupe.UpdateLoupeView(win.w.get(), 10, 11, true);
  EXPECT_EQ(loupe.LoupeCenter().x, 10);
  loupe.UpdateLoupeView(nullptr, 1, 1, false);  // without a window the loupe is cleared
}

TEST(InformationView, OffsetsSelectionAndTransparentPixels) {
  PanelWin win;
  TInformationView info;
  // The cursor position is replaced by a fixed (100, 100), so the expected texts do not depend on
  // the real pointer.
  info.PaperCursorPos = [](TDrawWindow*) { return TPointF{100, 100}; };
  info.UpdateInfomationView(win.w.get(), iuoOffsetUV, 10, -5);
  EXPECT_EQ(info.StaticOpt1->text(), "U");
  EXPECT_EQ(info.StaticOpt2->text(), "V");
  EXPECT_EQ(info.LblOpt1->text(), "10.0");
  EXPECT_EQ(info.LblOpt2->text(), "-5.0");
  // The offset is added to the cursor position: 100 + 10 gives 110, and 100 - 5 gives 95.
  EXPECT_EQ(info.LblInfX->text(), "110.0");
  EXPECT_EQ(info.LblInfY->text(), "95.0");
  info.UpdateInfomationView(win.w.get(), iuoSelectStart, 12, 7);
  info.UpdateInfomationView(win.w.get(), iuoSelectEnd, 30, 40);
  EXPECT_EQ(info.LblSelX->text(), "12.0");
  // The values sent with iuoSelectEnd are shown as the width and height as they are; the start is
  // not subtracted, which would have given 18 and 33.
  EXPECT_EQ(info.LblSelW->text(), "30.0");
  EXPECT_EQ(info.LblSelH->text(), "40.0");
  // The offset from the earlier call no longer counts, so the plain cursor position is back.
  EXPECT_EQ(info.LblInfX->text(), "100.0");
  // A fully transparent colour shows no components and a grey box.
  info.UpdateInfomationView(win.w.get(), iuoStandard, 20, 20);
  // The top byte is the alpha, here 0, so the full red below it must not be shown.
  info.SetInfomationColor(0x00FF0000u);
  EXPECT_FALSE(info.ColorValid());
  EXPECT_TRUE(info.LblInfCol1->text().isEmpty());
  EXPECT_EQ(info.LblInfX->text(), "100.0");
  info.UpdateInfomationView(nullptr, iuoStandard, 1, 1);
  EXPECT_TRUE(info.LblInfX->text().isEmpty());
  EXPECT_TRUE(info.LblOpt1->text().isEmpty());
}

}  // namespace

namespace {

using namespace zv;
using namespace zvtest;

TEST(ViewMenus, NavigatorSizeItemsAndCounterRotation) {
  // Qt cannot construct widgets or menus without an application object, so this must come first.
  qtApp();
  TPreviewControl preview;
  QMenu menu;
  TNavigatorMenu m(menu, preview);
  m.Click(eNavigatorItem::size64);
  // The check marks are brought up to date when the menu opens, so Popup is called before they are
  // read.
  m.Popup();
  EXPECT_TRUE(m.Item(eNavigatorItem::size64)->isChecked());
  EXPECT_FALSE(m.Item(eNavigatorItem::noLimit)->isChecked());
  const bool rot = preview.CounterRotate;
  m.Click(eNavigatorItem::counterRotate);
  EXPECT_NE(preview.CounterRotate, rot);
  // Switching the counter-rotation must leave the size limit alone: it is still on and still 64.
  EXPECT_TRUE(preview.UseForce());
  EXPECT_EQ(preview.ForceSize().cx, 64);
  // Custom, cancelled: forcing stays on with the old size.
  m.ExecMaxSizeDialog = [](TSize&) { return false; };
  m.Click(eNavigatorItem::custom);
  EXPECT_TRUE(preview.UseForce());
  EXPECT_EQ(preview.ForceSize().cx, 64);
  // Stands in for the size dialog: returning true accepts the size written to s, and returning
  // false, as above, cancels.
  m.ExecMaxSizeDialog = [](TSize& s) {
    s = {50, 70};
    return true;
  };
  m.Click(eNavigatorItem::custom);
  m.Popup();
  EXPECT_TRUE(m.Item(eNavigatorItem::custom)->isChecked());
  m.Click(eNavigatorItem::noLimit);
  EXPECT_FALSE(preview.UseForce());
}

TEST(ViewMenus, DocumentViewsTogether) {
  PanelWin win;
  TDocPanels panels(win.pen, -1);
  EXPECT_EQ(panels.EventCapacity(), 5);  // a stored negative capacity gives 5
  // One call passes the window on to the layer list, the mask list and the view exchange, as the
  // next three checks show.
  panels.SetWindow(win.w.get());
  EXPECT_EQ(panels.layer->FLstLyr->DrawWindow(), win.w.get());
  EXPECT_EQ(panels.mask->FLstMask->DrawWindow(), win.w.get());
  EXPECT_EQ(panels.exchange.Window(), win.w.get());
  // The layer view's looks: checked by the list's type; a click sets it.
  panels.layerLooks->Popup();
  EXPECT_TRUE(panels.layerLooks->Looks.Item(lvListM)->isChecked());
  panels.layerLooks->Looks.Item(lvListS)->trigger();
  EXPECT_EQ(panels.layer->FLstLyr->ListType(), lvListS);
  // The material menu mirrors the buttons: nothing but open without a picture.
  panels.materialItems->Popup();
  EXPECT_FALSE(panels.materialItems->Item(eMaterialItem::zoomIn)->isEnabled());
  EXPECT_FALSE(panels.materialItems->Item(eMaterialItem::rotate0)->isEnabled());
  EXPECT_TRUE(panels.materialItems->Item(eMaterialItem::open)->isEnabled());
  panels.AppendEventItem(ecLayer_Delete);
  EXPECT_EQ(panels.events->GetItemCount(), 1);
  // Detaching must also empty the lists, so that no row is left for a document that is no longer
  // attached.
  panels.SetWindow(nullptr);
  EXPECT_EQ(panels.layer->FLstLyr->GetItemCount(), 0);
}

}  // namespace

}  // namespace zvt_toolwindow_DocViews_test
