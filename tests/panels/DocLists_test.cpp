// The mask, ruler and recent-event lists: what a click, a modifier click and the menu
// do to the document, that every change asks the window's edit gate first, and the
// event list's runs, capacity and the codes it never shows.
#include <gtest/gtest.h>

#include <random>

#include "panelKit.h"
#include "panels/doc/DocGlyphs.h"
#include "panels/doc/EventListView.h"
#include "panels/doc/MaskListView.h"
#include "panels/doc/RulerListView.h"
#include "pixels/mask2.h"
#include "pixels/mask2Mngr.h"
#include "rulers/rulerMngr.h"
#include "ui/UIColor.h"

namespace zvt_panels_DocLists_test {

namespace {

using namespace zv;
using namespace zvtest;

// ---- recent events ---------------------------------------------------------------------

struct AppFirst {
  // A base class is constructed before the members of the class derived from it, so this runs
  // qtApp() ahead of anything a derived fixture holds.
  AppFirst() { qtApp(); }
};
// Deriving from AppFirst fixes the order: the application exists first, then the list widget.
// Making the application a call in the body of an Events constructor would come too late, since
// list would already be built.
struct Events : AppFirst {
  TEventListView list;
};

// A code is merged only with the newest row, not with an earlier row of the same kind. Ten
// strokes, two deletes, one stroke and one delete therefore end as four rows, although just two
// codes occur.
TEST(EventListView, RunsOfOneKindShareARowWithTheirCount) {
  Events t;
  t.list.SetCanAppend(true);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(t.list.AppendItem(ecLayer_Draw_Stroke));
  ASSERT_EQ(t.list.GetItemCount(), 1);
  const std::u16string name = QString::fromStdString(GetStatCodeName(ecLayer_Draw_Stroke)).toStdU16String();
  EXPECT_EQ(t.list.GetItemName(0), name + u" " + kEventRepeatSign + u" 10");
  t.list.AppendItem(ecLayer_Delete);
  // A run of one shows the bare name, with no repeat sign or count.
  EXPECT_EQ(t.list.GetItemName(1), QString::fromStdString(GetStatCodeName(ecLayer_Delete)).toStdU16String());
  t.list.AppendItem(ecLayer_Delete);
  EXPECT_EQ(t.list.Item(1)->FCount, 2);
  t.list.AppendItem(ecLayer_Draw_Stroke);
  t.list.AppendItem(ecLayer_Delete);
  EXPECT_EQ(t.list.GetItemCount(), 4);
  EXPECT_EQ(t.list.SelectIndex(), 3);  // the newest row is selected
}

// Four different codes go into a list of three rows, so no merging takes place and the oldest row
// has to drop out. What stays is codes[1] to codes[3], in the order they were appended, hence the
// i + 1 below.
TEST(EventListView, CapacityKeepsTheNewestRowsAndIsLimitedToFifty) {
  Events t;
  t.list.SetCanAppend(true);
  t.list.SetCapacity(3);
  const TStatCode codes[] = {ecLayer_Delete, ecLayer_Draw_Stroke, ecLayer_Merge_Down, ecLayer_Create_New};
  for (TStatCode c : codes) t.list.AppendItem(c);
  ASSERT_EQ(t.list.GetItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.list.Item(i)->FCode, codes[i + 1]) << i;
  // Capacity is clamped at both ends: 80 becomes 50 and, further down, -4 becomes 0.
  t.list.SetCapacity(80);
  EXPECT_EQ(t.list.Capacity(), 50);
  // Lowering the capacity trims rows already listed, so zero empties the list at once, and
  // appending then returns false.
  t.list.SetCapacity(0);
  EXPECT_EQ(t.list.GetItemCount(), 0);
  EXPECT_FALSE(t.list.AppendItem(ecLayer_Delete));
  t.list.SetCapacity(-4);
  EXPECT_EQ(t.list.Capacity(), 0);
}

TEST(EventListView, ActivationsUndoAndEmptyEventsAreNeverListed) {
  Events t;
  EXPECT_FALSE(t.list.AppendItem(ecLayer_Delete));  // appending is off at first
  t.list.SetCanAppend(true);
  // AppendItem returns true for these codes although no row appears, so its result does not tell
  // whether the list grew. False is what it gives while appending is off or the capacity is zero.
  for (TStatCode c : {ecNop, ecEvent_Undo, ecLayer_Property_Activate, ecMask_Property_Activate})
    EXPECT_TRUE(t.list.AppendItem(c)) << int(c);
  EXPECT_EQ(t.list.GetItemCount(), 0);
  // Unary plus turns each enum value into a plain integer. The checks pin the numbers behind the
  // names, so renumbering the enum fails here.
  EXPECT_EQ(+TStatCode(0), +ecNop);
  EXPECT_EQ(+TStatCode(3), +ecEvent_Undo);
  EXPECT_EQ(+TStatCode(33), +ecLayer_Property_Activate);
  EXPECT_EQ(+TStatCode(149), +ecMask_Property_Activate);
}

// ---- selection masks -----------------------------------------------------------------------

struct Masks {
  // Members are destroyed in reverse order of declaration, so the list goes before the window it
  // is attached to. Keep win declared first.
  PanelWin win;
  TMaskListView list;
  int menus = 0;
  // What the stubbed menu returns: 1 is add, and -1 is the value MaskCombineKind gives when no
  // modifier is held.
  int menuAnswer = -1;
  Masks() {
    list.SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                           LvCmd(lvcEditDialog));
    list.SetListType(lvListM);
    list.resize(200, 300);
    list.show();
    // The stub takes the place of the menu, counting each opening and answering at once. It
    // captures this, so a Masks object must stay where it was constructed.
    list.ChooseCombine = [this](QPoint) {
      ++menus;
      return menuAnswer;
    };
  }
  TPaper& p() { return win.paper(); }
  // Mask L selects the left box, mask R the right one; L is active.
  int L = -1, R = -1;
  // An ASSERT that fails here returns from this helper, which is why it must be void; the calling
  // test itself goes on.
  void twoMasks() {
    TPaper& q = p();
    // The left box spans x 10 to 60 and the right one, drawn below, 40 to 100. So x = 20 lies only
    // in the left, 80 only in the right and 50 in both, which is what the tests probe at y = 30.
    ASSERT_TRUE(q.eventSelectRect(q.FlowImage(), 0, TPointF{10, 10}, TPointF{60, 60}, matNew, true));
    ASSERT_TRUE(q.eventSelectInsert(q.FlowImage(), 0, 0, true));
    ASSERT_EQ(q.getMaskCount(), 2);
    // Which index the inserted mask took is read from the document instead of being assumed: the
    // mask that already has pixels is the left one. If index 0 has them, R is 1 and L is 0.
    R = CMaskData::hasMask(q.getMaskData(0)) ? 1 : 0;
    L = 1 - R;
    // The second condition accepts R being active already, so an activation call that returns
    // false does not fail the setup in that case.
    ASSERT_TRUE(q.eventSelectActivate(q.FlowImage(), 0, R, true) || q.getActiveMaskIndex() == R);
    ASSERT_TRUE(q.eventSelectRect(q.FlowImage(), 0, TPointF{40, 10}, TPointF{100, 60}, matNew, true));
    ASSERT_TRUE(q.eventSelectActivate(q.FlowImage(), 0, L, true));
    ASSERT_TRUE(selects(L, 20, 30) && !selects(L, 80, 30) && selects(R, 80, 30));
    list.Attach(win.w.get());
  }
  // Whether mask m selects paper pixel (x, y).
  bool selects(int m, int x, int y) {
    // The test reads the mask pixels directly, so it does not depend on what the list draws. A
    // mask without pixels selects nothing.
    CMaskData* md = p().getMaskData(m);
    if (!CMaskData::hasMask(md)) return false;
    // The view position is added to paper coordinates to reach image coordinates. With a view
    // position of (-40, -10), paper pixel (50, 30) is read at (10, 20) of the image.
    const TPoint v = md->viewPosition();
    const int32_t mx = x + v.x, my = y + v.y;
    CBlockVCH* img = md->Image();
    // The bounds tests come before getColor, so a pixel outside the image counts as unselected and
    // is never read. Inside, values from 128 up count as selected.
    return mx >= 0 && my >= 0 && mx < img->Width() && my < img->Height() && img->getColor(mx, my) > 127;
  }
};

TEST(MaskListView, ModifierClicksCombineIntoTheActiveMask) {
  Masks t;
  t.twoMasks();
  // Taken after the setup, whose own steps are recorded too, so the difference counts the click
  // alone.
  const uint32_t e0 = t.win.events();
  // Ctrl copies the clicked mask into the active one; which one is active stays.
  click(&t.list, rowPoint(t.list, t.R, 60), Qt::ControlModifier);
  EXPECT_EQ(t.p().getActiveMaskIndex(), t.L);
  // Copying replaces the old content: the point only the left box covered is lost, and the point
  // only the right box covered is gained.
  EXPECT_FALSE(t.selects(t.L, 20, 30));
  EXPECT_TRUE(t.selects(t.L, 80, 30));
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
  EXPECT_EQ(MaskCombineKind(Qt::ShiftModifier | Qt::AltModifier), 3);
  EXPECT_EQ(MaskCombineKind(Qt::ShiftModifier), 1);
  EXPECT_EQ(MaskCombineKind(Qt::AltModifier), 2);
  EXPECT_EQ(MaskCombineKind(Qt::NoModifier), -1);
}

TEST(MaskListView, ShiftAltIntersectsAndTheMenuOnlyOpensOnAnotherMask) {
  Masks t;
  t.twoMasks();
  // Only the overlap, x 40 to 60, survives in L: 50 stays selected while 20 and 80 do not.
  click(&t.list, rowPoint(t.list, t.R, 60), Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_TRUE(t.selects(t.L, 50, 30));
  EXPECT_FALSE(t.selects(t.L, 20, 30));
  EXPECT_FALSE(t.selects(t.L, 80, 30));
  // A right click on the active mask shows no menu; with Alt on another mask the
  // selection does not move there, so the menu shows and its choice (add) applies.
  mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, t.L, 60), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(t.menus, 0);
  t.menuAnswer = 1;
  mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, t.R, 60), Qt::RightButton, Qt::RightButton,
        Qt::AltModifier);
  EXPECT_EQ(t.menus, 1);
  // After the intersection L no longer held x = 80, so finding it selected shows that R was added
  // into L.
  EXPECT_TRUE(t.selects(t.L, 80, 30));
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
}

TEST(MaskListView, SelectingAMaskIsRecordedAndRefusedWhileAStrokeRuns) {
  Masks t;
  t.twoMasks();
  // The pen stays down through the next three attempts: a plain click, a direct SelectItem and a
  // Ctrl click. None may change the active mask or its pixels.
  penDown(*t.win.w, true);
  ASSERT_TRUE(t.win.w->isStrokingNow());
  const uint32_t e0 = t.win.events();
  click(&t.list, rowPoint(t.list, t.R, 60));
  t.list.SelectItem(t.R, true);
  click(&t.list, rowPoint(t.list, t.R, 60), Qt::ControlModifier);
  EXPECT_EQ(t.p().getActiveMaskIndex(), t.L);
  EXPECT_TRUE(t.selects(t.L, 20, 30));
  penDown(*t.win.w, false);
  // Counted anew because lifting the pen may record the stroke itself; the click that follows must
  // add exactly one to this number.
  const uint32_t e1 = t.win.events();
  EXPECT_GE(e1, e0);
  click(&t.list, rowPoint(t.list, t.R, 60));
  EXPECT_EQ(t.p().getActiveMaskIndex(), t.R);
  EXPECT_EQ(t.win.events(), e1 + 1);
  udUpdateType ut{};
  // Activating a mask is an undoable step of its own, so a single undo makes L active again.
  ASSERT_TRUE(t.win.w->Undo(ut));
  EXPECT_EQ(t.p().getActiveMaskIndex(), t.L);
}

TEST(MaskListView, TheLastMaskStaysAndAnEmptyMaskShowsGrey) {
  Masks t;
  // twoMasks is not called here, so the document still has its single mask, without pixels.
  t.list.Attach(t.win.w.get());
  ASSERT_EQ(t.p().getMaskCount(), 1);
  EXPECT_FALSE(t.list.CanDeleteItem(0));
  EXPECT_FALSE(CMaskData::hasMask(t.p().getMaskData(0)));
  t.list.DrawItems(true);
  const TRect r = t.list.GetItemRect(0);
  // The sample point is the centre of a square as high as the row at its left end. A row from 0 to
  // 40 that starts at x = 0 gives (20, 20).
  const int x = r.Left + (r.Bottom - r.Top) / 2, y = (r.Top + r.Bottom) / 2;
  // The masks drop the top byte of both values, so just the three colour bytes are compared.
  EXPECT_EQ(t.list.Image().GetPixel(x, y) & 0xFFFFFFu, ThemeGrayText & 0xFFFFFFu);
}

// Random clicks, modifier clicks, menu choices and list commands over a few masks:
// each change is one recorded step; undo walks back through the states seen live, redo
// returns to the end, and the recording replays to the same document.
TEST(MaskListView, RandomListActionsUndoRedoAndReplayToTheLiveStates) {
  // Fixed seeds make a failing run repeatable, and the trace names the seed in the failure
  // message.
  for (uint32_t seed : {5u, 4242u}) {
    SCOPED_TRACE(seed);
    Masks t;
    t.twoMasks();
    TPaper& p = t.p();
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. Raising n to at least 1 avoids a remainder by zero, so an empty range
    // gives 0.
    auto pick = [&](int n) { return int(rng() % uint32_t(std::max(n, 1))); };
    // states[i] is the document's hash after i recorded steps, starting with the state the setup
    // left.
    std::vector<uint64_t> states{hashDoc(p)};
    const Qt::KeyboardModifiers mods[] = {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier,
                                          Qt::ShiftModifier | Qt::AltModifier};
    for (int step = 0; step < 40; ++step) {
      const uint32_t e0 = t.win.events();
      const int n = t.list.GetItemCount();
      const int row = pick(n);
      switch (pick(8)) {
        case 0: click(&t.list, rowPoint(t.list, row, 60)); break;
        case 1: click(&t.list, rowPoint(t.list, row, 60), mods[pick(4)]); break;
        case 2:
          // Covers -1 to 3, so the run includes the answer -1 as well as the combine kinds.
          t.menuAnswer = pick(5) - 1;
          mouse(&t.list, QEvent::MouseButtonPress, rowPoint(t.list, row, 60), Qt::RightButton, Qt::RightButton,
                Qt::AltModifier);
          break;
        case 3: t.list.DeleteItem(p.getActiveMaskIndex(), true); break;  // as the delete button and its drop do
        case 4: t.list.DuplicateItem(&t.list, row + 1, row, true); break;
        case 5: t.list.MoveItem(pick(n + 1), p.getActiveMaskIndex(), true); break;  // a drag moves the active row
        // The box is 20 to 59 wide and 20 high, and is combined in one of four ways, so masks
        // grow, shrink and may be left unchanged.
        case 6: {  // a new box drawn into the active mask
          const float x = float(pick(150)), y = float(pick(100));
          p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), TPointF{x, y}, TPointF{x + 20 + pick(40), y + 20},
                            eMaskAddType(pick(4)), true);
          break;
        }
        case 7: p.eventSelectInsert(p.FlowImage(), p.ActiveLayer(), p.getActiveMaskIndex(), true); break;
      }
      // Either 0 or 1. With 1 the new hash is stored; with 0 the document must still match the
      // last stored one, which catches a change made without recording it.
      const uint32_t added = t.win.events() - e0;
      ASSERT_LE(added, 1u) << "one action, one command, step " << step;
      ASSERT_EQ(t.list.GetItemCount(), p.getMaskCount());
      if (added)
        states.push_back(hashDoc(p));
      else
        ASSERT_EQ(hashDoc(p), states.back()) << "an action that recorded nothing changed the document, step " << step;
    }
    // Compared while the document is still at its last live state, before the undo loop moves it
    // back.
    EXPECT_EQ(replayHash(p), hashDoc(p));
    udUpdateType ut{};
    // With 25 recorded steps there are 26 states, and i runs from 25 down to 1. The walk stops at
    // states[0], so the setup's own steps are not undone.
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.win.w->Undo(ut));
      EXPECT_EQ(hashDoc(p), states[i - 1]) << "undo back to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.win.w->Redo(ut));
      EXPECT_EQ(hashDoc(p), states[i]) << "redo to state " << i;
    }
  }
}

// ---- rulers ------------------------------------------------------------------------------

struct Rulers {
  // Declared before list so that the window outlives the list attached to it.
  PanelWin win;
  TRulerListView list;
  Rulers() {
    list.SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcMove) | LvCmd(lvcDrag) | LvCmd(lvcDrop) |
                           LvCmd(lvcEditDialog));
    list.resize(200, 300);
    list.show();
    TPaper& p = win.paper();
    // EXPECT is used because the ASSERT macros contain a return statement that does not compile in
    // a constructor.
    EXPECT_TRUE(p.eventRulerAddFast(0, u"one", typeRulerPersOne, 255, sRect{10, 10, 90, 90}, true));
    EXPECT_TRUE(p.eventRulerAddFast(1, u"ring", typeRulerCircle, 255, sRect{20, 20, 80, 80}, true));
    list.Attach(win.w.get());
  }
  TPaper& p() { return win.paper(); }
  // The ruler data is dereferenced unchecked, so i must be a valid ruler index.
  bool shown(int i) { return p().getRulerData(i)->visible(); }
};

TEST(RulerListView, ClickingTheSelectedShownRulerHidesItAndAgainShowsIt) {
  Rulers t;
  const uint32_t e0 = t.win.events();
  // The same click has three results in turn: it selects and shows the ruler, then hides it and
  // sets the select index to -1, then shows it again. Each is one recorded event, which gives e0 +
  // 3.
  click(&t.list, rowPoint(t.list, 1, 60));
  EXPECT_EQ(t.p().getActiveRulerIndex(), 1);
  EXPECT_TRUE(t.shown(1));
  EXPECT_TRUE(t.list.UseSelectPreview);
  click(&t.list, rowPoint(t.list, 1, 60));
  EXPECT_FALSE(t.shown(1));
  EXPECT_FALSE(t.list.UseSelectPreview);
  EXPECT_EQ(t.p().getSelectRulerIndex(), -1);
  click(&t.list, rowPoint(t.list, 1, 60));
  EXPECT_TRUE(t.shown(1));
  EXPECT_TRUE(t.list.UseSelectPreview);
  EXPECT_EQ(t.win.events(), e0 + 3);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
  // Empty space below the rows hides the active ruler and clears the selection.
  click(&t.list, QPoint(40, 280));
  EXPECT_FALSE(t.shown(1));
  EXPECT_FALSE(t.list.UseSelectPreview);
}

TEST(RulerListView, AltTogglesVisibilityAndShiftOrCtrlDoNothing) {
  Rulers t;
  // A plain click first makes ruler 0 active and shown, so the Alt clicks start from a known
  // state. Unlike a plain click on another row, they leave the active index alone.
  click(&t.list, rowPoint(t.list, 0, 60));
  ASSERT_TRUE(t.shown(0));
  click(&t.list, rowPoint(t.list, 0, 60), Qt::AltModifier);
  EXPECT_FALSE(t.shown(0));
  EXPECT_EQ(t.p().getActiveRulerIndex(), 0);
  click(&t.list, rowPoint(t.list, 0, 60), Qt::AltModifier);
  EXPECT_TRUE(t.shown(0));
  const uint32_t e0 = t.win.events();
  click(&t.list, rowPoint(t.list, 1, 60), Qt::ShiftModifier);
  click(&t.list, rowPoint(t.list, 1, 60), Qt::ControlModifier);
  EXPECT_EQ(t.p().getActiveRulerIndex(), 0);
  EXPECT_EQ(t.win.events(), e0);
  // An unknown kind gives a null pointer, so callers have to check the result before using it.
  EXPECT_EQ(RulerGlyph(typeRulerUnknown), nullptr);
  EXPECT_NE(RulerGlyph(typeRulerCircle), nullptr);
}

TEST(RulerListView, RenamingIsOneStepAndTheSameNameNone) {
  Rulers t;
  // The row is looked up by name, so the test does not rely on the order in which the list shows
  // the rulers.
  int row = -1;
  for (int i = 0; i < t.list.GetItemCount(); ++i)
    if (t.list.GetItemName(i) == u"one") row = i;
  ASSERT_GE(row, 0);
  const uint32_t e0 = t.win.events();
  // Renaming to the current name returns false and records nothing, so the e0 + 1 below belongs to
  // the real rename.
  EXPECT_FALSE(t.list.RenameRuler(row, u"one"));
  EXPECT_TRUE(t.list.RenameRuler(row, u"horizon"));
  EXPECT_EQ(t.list.GetItemName(row), u"horizon");
  EXPECT_EQ(t.win.events(), e0 + 1);
  EXPECT_EQ(replayHash(t.p()), hashDoc(t.p()));
  udUpdateType ut{};
  ASSERT_TRUE(t.win.w->Undo(ut));
  EXPECT_EQ(t.list.GetItemName(row), u"one");
}

TEST(RulerListView, AClickDuringAStrokeChangesNoRuler) {
  Rulers t;
  t.win.w->bSnap = false;  // a free stroke: snapping would hold the first sample back
  penDown(*t.win.w, true);
  ASSERT_TRUE(t.win.w->isStrokingNow());
  // Read once the stroke is running, so the comparison concerns just the click and the SelectItem
  // call.
  const int active = t.p().getActiveRulerIndex();
  click(&t.list, rowPoint(t.list, 1, 60));
  t.list.SelectItem(1, true);
  EXPECT_EQ(t.p().getActiveRulerIndex(), active);
  EXPECT_FALSE(t.shown(1));
  penDown(*t.win.w, false);
}


// The rulers as the list shows them: order, names, kinds, which is shown and which active.
uint64_t rulerState(TPaper& p) {
  // Position, size and opacity of a ruler are not part of this hash, so a change to them alone
  // goes unnoticed.
  Hasher H;
  H.put(p.getActiveRulerIndex());
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    const TRulerData* r = p.getRulerData(i);
    H.put(r->rulerType());
    H.put(r->visible());
    // The length is given in bytes, at two per UTF-16 unit: "ring" counts as 8.
    H.add(r->title().data(), r->title().size() * 2);
  }
  return H.h;
}

// Random clicks, Alt clicks, moves and renames on the ruler list: each change is one
// recorded step; undo and redo walk through the states seen live and the recording
// replays to the same rulers.
TEST(RulerListView, RandomListActionsUndoRedoAndReplayToTheLiveStates) {
  for (uint32_t seed : {11u, 31337u}) {
    SCOPED_TRACE(seed);
    Rulers t;
    TPaper& p = t.p();
    // This ruler goes straight into the document after the fixture attached the list, so the list
    // is detached and attached again before its rows are used.
    ASSERT_TRUE(p.eventRulerAddFast(2, u"lines", typeRulerParallel, 255, sRect{5, 5, 60, 40}, true));
    t.list.Detach();
    t.list.Attach(t.win.w.get());
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(std::max(n, 1))); };
    std::vector<uint64_t> states{rulerState(p)};
    for (int step = 0; step < 40; ++step) {
      const uint32_t e0 = t.win.events();
      const int n = t.list.GetItemCount();
      const int row = pick(n);
      switch (pick(5)) {
        // Plain clicks get two of the five cases. A repeated click on the selected row toggles it,
        // so the run passes through shown and hidden states often.
        case 0: case 1: click(&t.list, rowPoint(t.list, row, 60)); break;
        case 2: click(&t.list, rowPoint(t.list, row, 60), Qt::AltModifier); break;
        // The target ranges from 0 to n, one past the last row, so moves to the end are included.
        case 3: t.list.MoveItem(pick(n + 1), row, true); break;
        // With just the names ra, rb and rc, a row is often given the name it already has, which
        // exercises the path that records nothing.
        case 4: t.list.SetItemName(row, u"r" + std::u16string(1, char16_t(u'a' + pick(3)))); break;
      }
      const uint32_t added = t.win.events() - e0;
      ASSERT_LE(added, 1u) << "one action, one command, step " << step;
      if (added)
        states.push_back(rulerState(p));
      else
        ASSERT_EQ(rulerState(p), states.back()) << "an action that recorded nothing changed the rulers, step " << step;
    }
    // The replayed document is reduced with the same function as the live one, so both sides cover
    // the same ruler properties.
    EXPECT_EQ(replayLook(p, [](TPaper& out) { return rulerState(out); }), rulerState(p));
    udUpdateType ut{};
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.win.w->Undo(ut));
      EXPECT_EQ(rulerState(p), states[i - 1]) << "undo back to state " << i - 1;
    }
    // Starts from states[0], where the undo loop ended, and finishes at the last live state.
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.win.w->Redo(ut));
      EXPECT_EQ(rulerState(p), states[i]) << "redo to state " << i;
    }
  }
}

}  // namespace

}  // namespace zvt_panels_DocLists_test
