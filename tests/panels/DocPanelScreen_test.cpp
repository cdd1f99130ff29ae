// The document panels against their reviewed pictures: the layer view over a document
// of thirty entries (sets open and folded, layer masks, text layers, locks, clipping,
// hidden layers, sheet colours), and the mask, ruler and recent-event lists.
// To make new references on purpose: ZV_UPDATE_REFERENCE=1 ./DocPanelScreen_test
#include <gtest/gtest.h>

#include "ReferencePicture.h"

#include <QImage>
#include <cstdlib>
#include <string>

#include "panelKit.h"
#include "panels/doc/EventListView.h"
#include "panels/doc/MaskListView.h"
#include "pixels/mask2.h"
#include "panels/doc/RulerListView.h"
#include "rulers/rulerMngr.h"
#include "toolwindow/panels/LayerPanel.h"
#include "toolwindow/panels/MaskRulerPanels.h"
#include "toolwindow/panels/MaterialView.h"

namespace zvt_panels_DocPanelScreen_test {

namespace {

using namespace zv;
using namespace zvtest;

// Void because the ASSERT macros in the shared comparison can only return from void functions; a
// failure there leaves this helper but does not stop the test that called it. Up to 60 pixels may
// differ, and the name serves both for the reference and for the "_actual.png" written on a
// difference.
void matchesReference(QWidget* w, const std::string& name) {
  const QString n = QString::fromStdString(name);
  zvtest::matchesReferencePicture(w, QStringLiteral(ZV_CORPUS_DIR "/../panels/reference/") + n + QStringLiteral(".png"),
                                  n, 60);
}

// Thirty entries: raster layers in colours, two sets (one folded), layer masks, text
// layers, and every mark a row can show.
void buildBusyDocument(TPaper& p) {
  const int w = p.PaperSize().x, h = p.PaperSize().y;
  // An ASSERT that fails in here only leaves the lambda, so the loops below would carry on; the
  // count check further down catches a layer that was not added.
  auto add = [&](int at, uint32_t colour, const char* name) {
    ASSERT_TRUE(p.eventLayerAddFastEx(p.FlowImage(), at, w, h, LM_STD, 255, colour, name, true, true));
  };
  const uint32_t colours[] = {0xFFE04040u, 0xFF40A040u, 0xFF4060E0u, 0xFFE0C020u, 0xFF9040C0u, 0xFF20B0B0u};
  ASSERT_TRUE(p.eventLayerName(p.FlowImage(), 0, "Paper", true));
  for (int i = 1; i <= 19; ++i) add(i, colours[i % 6], ("Layer " + std::to_string(i)).c_str());
  // Set "Inks" around layers 3..6, set "Folded" around 10..12.
  ASSERT_TRUE(p.eventLayersetCreateFromSelectedLayers(7, LM_STD, "Inks", {3, 4, 5, 6}, true));
  // Layers 10..12 are named by 12, 13 and 14 because the first set put its own begin and end
  // entries below them, moving everything above up by two.
  ASSERT_TRUE(p.eventLayersetCreateFromSelectedLayers(14, LM_STD, "Folded", {12, 13, 14}, true));
  while (p.getLayerCount() < 30) add(p.getLayerCount(), colours[p.getLayerCount() % 6], "Top layer");
  ASSERT_EQ(p.getLayerCount(), 30);
  for (int i = 0; i < 30; ++i) {
    CLayerData* l = p.getLayerData(i);
    // Set begins and ends take no marks, but they still use up a number, so the marks follow the
    // place in the document and not the layer's name.
    if (l->layerType() != ltRaster) continue;
    // Each remainder gives one mark, repeated every nine places: a raster layer at 10 or 28 gets a
    // layer mask like case 1. Adding or moving an entry above shifts the marks and so changes the
    // pictures.
    switch (i % 9) {
      case 1: ASSERT_TRUE(p.EventLayerMaskCreate(i, lmReveal, true)); break;
      case 2: l->setTextLayer(true); break;
      case 3: l->writeLocked(true); break;
      case 4: l->setMaskProtected(true); break;
      case 5: l->setVisible(false); break;
      case 6: l->setOpacity(128); break;
      case 7: l->ChangeUnderLyrClip(true); break;
      case 8: l->SetSheetColor(lscGreen, 0); break;
      default: break;
    }
  }
  // Place 25 also has the clipping mark (25 % 9 is 7), so the long title has to share its row with
  // it.
  p.getLayerData(25)->title = "A layer with a name far too long for its row";
  // Place 26 already has the green sheet colour (26 % 9 is 8) and now shows a blend mode as well.
  p.getLayerData(26)->SetMode(LM_MUL);
  // Folding is done on the set's end entry, which also bears its name. The set is looked up by
  // title, so its place need not be known here.
  for (int i = 0; i < 30; ++i)
    if (p.getLayerData(i)->layerType() == ltSetEnd && p.getLayerData(i)->title == "Folded") p.eventLayersetExpand(i);
}

TEST(DocPanelScreen, LayerViewOverABusyDocument) {
  PanelWin win;
  buildBusyDocument(win.paper());
  TDocViewActions actions;
  // Declared after the window and so destroyed before it; the view is given a bare pointer to that
  // window.
  TLayerPanelView view(actions);
  view.resize(300, 640);
  view.show();
  QApplication::processEvents();
  view.SetWindow(win.w.get());
  // The active layer is changed on the document behind the view's back, so the view is brought up
  // to date before the picture is taken.
  win.paper().EventLayerActive(win.paper().FlowImage(), 8, emLayerImage);
  view.UpdateLayerView();
  // The row is asked of the list, because layer numbers and row numbers differ once sets are
  // present.
  view.FLstLyr->SelectItem(view.FLstLyr->SelectIndex(), true);
  view.FLstLyr->DrawItems(true);
  QApplication::processEvents();
  matchesReference(&view, "layer_view");
}

TEST(DocPanelScreen, LayerListInTextAndSmallRows) {
  PanelWin win;
  buildBusyDocument(win.paper());
  for (TListViewType t : {lvText, lvListS}) {
    // A new list for each type, so no selection or scroll position from the text rows reaches the
    // small ones.
    TLayerListView list;
    list.SetSupportCommand(LvCmd(lvcSelect));
    list.resize(240, 260);
    list.show();
    list.SetListType(t);
    list.Attach(win.w.get());
    win.paper().EventLayerActive(win.paper().FlowImage(), 20, emLayerImage);
    list.SelectItem(list.SelectIndex(), true);
    list.DrawItems(true);
    QApplication::processEvents();
    matchesReference(&list, t == lvText ? "layer_list_text" : "layer_list_small");
  }
}

TEST(DocPanelScreen, RulerViewAndInformationView) {
  PanelWin win;
  TPaper& p = win.paper();
  // Added at the current count, so it becomes the last ruler and is found at count - 1 below.
  ASSERT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"Floor grid", typeRulerPersTwo, 255, sRect{10, 10, 150, 120}, true));
  TDocViewActions actions;
  TRulerPanelView view(actions);
  view.resize(240, 200);
  view.show();
  view.SetWindow(win.w.get());
  view.FLstRuler->SelectItem(p.getRulerCount() - 1, true);
  view.UpdateRulerView(true);
  QApplication::processEvents();
  matchesReference(&view, "ruler_view");

  TInformationView info;
  info.resize(200, 106);
  // A fixed answer keeps the picture independent of where the real pointer is.
  info.PaperCursorPos = [](TDrawWindow*) { return TPointF{100, 100}; };
  info.show();
  info.UpdateInfomationView(win.w.get(), iuoStandard, 60, 60);
  EXPECT_TRUE(info.ColorValid());
  // One picture is taken after all four updates, so it also shows what the earlier kinds leave
  // standing beside the later ones.
  info.UpdateInfomationView(win.w.get(), iuoOffsetUV, 10, -5);
  info.UpdateInfomationView(win.w.get(), iuoSelectStart, 12, 7);
  info.UpdateInfomationView(win.w.get(), iuoSelectEnd, 30, 40);
  QApplication::processEvents();
  matchesReference(&info, "information_view");
}

TEST(DocPanelScreen, MaskRulerAndEventLists) {
  PanelWin win;
  TPaper& p = win.paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{150, 110}, matNew, true));
  ASSERT_TRUE(p.eventSelectInsert(p.FlowImage(), 0, 0, true));
  // The names follow the content, not the place: whichever of the two entries holds the selected
  // box is called "Box".
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(p.eventSelectName(p.FlowImage(), 0, i, CMaskData::hasMask(p.getMaskData(i)) ? "Box" : "Empty", true));
  TMaskListView masks;
  masks.SetSupportCommand(LvCmd(lvcSelect));
  masks.resize(220, 120);
  masks.show();
  masks.Attach(win.w.get());
  masks.DrawItems(true);
  QApplication::processEvents();
  matchesReference(&masks, "mask_list");

  const int types[] = {typeRulerPersOne, typeRulerPersTwo, typeRulerPersThree, typeRulerParallel, typeRulerRadiation,
                       typeRulerCircle};
  const int n0 = p.getRulerCount();
  // Removed from the end, so the numbers of the rulers still to go stay valid.
  for (int i = n0 - 1; i >= 0; --i) ASSERT_TRUE(p.eventRulerRemove(i, false));
  // The name ends in the type's own value as one digit, so renumbering the types would change the
  // picture.
  for (int t : types) ASSERT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"Ruler " + std::u16string(1, u'0' + t), t, 255,
                                                      sRect{10, 10, 150, 120}, true));
  TRulerListView rulers;
  rulers.SetSupportCommand(LvCmd(lvcSelect));
  rulers.resize(220, 210);
  rulers.show();
  rulers.Attach(win.w.get());
  rulers.SelectItem(2, true);
  rulers.DrawItems(true);
  QApplication::processEvents();
  matchesReference(&rulers, "ruler_list");

  TEventListView events;
  events.resize(220, 140);
  events.show();
  events.SetCanAppend(true);
  // A run of equal events here and two equal deletes at the end put the list's treatment of
  // repeats into the picture.
  for (int i = 0; i < 12; ++i) events.AppendItem(ecLayer_Draw_Stroke);
  for (TStatCode c : {ecLayer_Create_New, ecLayer_Property_Blend_Opacity, ecLayer_Delete, ecLayer_Delete})
    events.AppendItem(c);
  events.DrawItems(true);
  QApplication::processEvents();
  matchesReference(&events, "event_list");
}

}  // namespace

}  // namespace zvt_panels_DocPanelScreen_test
