// What the window records replays to the same document: layers and a selection mask
// dropped from another document's list, and figure fills painted with the window's pen
// colour whatever colour the sixth-generation brush was left with.
#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "ZvTest.h"
#include "drawWindowKit.h"
#include "replayKit.h"
#include "../document/levelCheck.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../document/textOf.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "document/units/PasteImageUnits.h"
#include "events/evntRecorder.h"
#include "pixels/mask2Mngr.h"
#include "playback/paperPlayback.h"
#include "text/fontUty.h"
#include "transform/selectTransform.h"

namespace zvt_docwindow_DrawWindowDropReplay_test {

namespace {

using namespace zv;
namespace fs = std::filesystem;

template <class F>
void replay(TPaper& src, F look, const char* fault = nullptr) {
  zvtest::replayRecording(src, look, fault);
}



// A window on a new 200 x 150 paper whose every change is recorded.
struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  Win() {
    static int argc = 1;
    static char name[] = "drop_replay_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    pen.SetDrawColor(0xFF2050C0u);
    w = zvtest::openWindow(pen, 320, 240);
  }
};

using zvtest::dropList;
using zvtest::ListToolWindow;

TEST(DrawWindowDropReplay, DroppedLayersAndMasksReplayToTheSameDocument) {
  for (const char* list : {"layers", "masks"}) {
    Win src, dst;
    ListToolWindow tw;
    tw.shown = src.w.get();
    dst.w->setToolWindow(&tw);
    TPaper& sp = *src.w->Paper();
    src.pen.SetDrawColor(0xFF10E040u);
    ASSERT_TRUE(sp.eventFillRect(sp.FlowImage(), 0, TPointF{150, 100}, TPointF{190, 140}, false, false));
    sp.getLayerData(0)->setOpacity(170);
    // A selection that does not start at the mask's corner: only its used part is stored.
    ASSERT_TRUE(sp.eventSelectEllipse(sp.FlowImage(), 0, 1, TPointF{20, 20}, TPointF{90, 70}, matNew, true, false));
    sp.selectLayer(0);
    tw.selection = 0;
    TPaper& dp = *dst.w->Paper();
    const int32_t layers = dp.getLayerCount(), masks = dp.getMaskMngr()->getMaskCount();
    const uint32_t e0 = dp.getEventRecorder()->EventCount();
    ASSERT_TRUE(dropList(*dst.w, list));
    EXPECT_EQ(dp.getEventRecorder()->EventCount(), e0 + 1) << list;
    if (std::string(list) == "layers") {
      ASSERT_EQ(dp.getLayerCount(), layers + 1);
      EXPECT_EQ(dp.getLayerData(dp.ActiveLayer())->Opacity(), 170);
    } else {
      ASSERT_EQ(dp.getMaskMngr()->getMaskCount(), masks + 1);
      // The dropped selection selects what the source's did.
      CMaskData* m = dp.getMaskMngr()->getActiveMask();
      ASSERT_TRUE(CMaskData::hasMask(m));
      const TPoint v = m->viewPosition();
      CMaskData* s = sp.getMaskMngr()->getMask(0);
      for (TPoint q : {TPoint{55, 45}, TPoint{21, 45}, TPoint{89, 45}, TPoint{55, 21}, TPoint{5, 5}}) {
        auto at = [](CMaskData* md, TPoint vp, TPoint p) {
          const int32_t x = p.x + vp.x, y = p.y + vp.y;
          CBlockVCH* img = md->Image();
          return x < 0 || y < 0 || x >= img->Width() || y >= img->Height() ? 0u : img->getColor(x, y);
        };
        EXPECT_EQ(at(m, v, q), at(s, s->viewPosition(), q)) << q.x << "," << q.y;
      }
    }
    const uint64_t live = zvtest::hashDoc(dp);
    replay(dp, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), live) << list; });
    dst.w->setToolWindow(nullptr);
  }
}

// A set's begin and end entries come over by their structure and attributes: a mask on the
// end entry stays behind, as the recording has no room for it and a replay would lose it.
TEST(DrawWindowDropReplay, ADroppedSetWithAMaskReplaysToWhatWasShown) {
  Win src, dst;
  ListToolWindow tw;
  tw.shown = src.w.get();
  dst.w->setToolWindow(&tw);
  TPaper& sp = *src.w->Paper();
  ASSERT_TRUE(src.w->doLayersetCreate());
  const int32_t end = sp.ActiveLayer();
  ASSERT_EQ(sp.getLayerData(end)->layerType(), ltSetEnd);
  ASSERT_TRUE(sp.EventLayerMaskCreate(end, lmHide, true));
  ASSERT_TRUE(sp.getLayerData(end)->HasLayerMask());
  sp.selectLayer(end);
  TPaper& dp = *dst.w->Paper();
  const int32_t layers = dp.getLayerCount();
  ASSERT_TRUE(dropList(*dst.w, "layers"));
  ASSERT_EQ(dp.getLayerCount(), layers + 2);
  for (int32_t i = 0; i < dp.getLayerCount(); ++i) EXPECT_FALSE(dp.getLayerData(i)->HasLayerMask()) << i;
  const uint64_t live = zvtest::hashDoc(dp);
  replay(dp, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), live); });
  dst.w->setToolWindow(nullptr);
}

TEST(DrawWindowDropReplay, FiguresFillWithThePenColourLiveAndOnReplay) {
  std::vector<TPointF> q{{20, 20}, {150, 30}, {170, 130}, {40, 110}};
  for (int kind = 0; kind < 3; ++kind) {
    Win t;  // the pen is 0xFF2050C0; the brush keeps its own colour
    TPaper& p = *t.w->Paper();
    t.w->SetBrushColor(0xFF000000u, 0xFFFFFFFFu);
    const bool ok = kind == 0   ? p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{150, 130}, true, true)
                    : kind == 1 ? p.eventFillEllipse(p.FlowImage(), 0, 1, TPointF{20, 20}, TPointF{150, 130}, true,
                                                     true, true)
                                : p.eventFillPolygon(p.FlowImage(), 0, q.data(), 4, true, true, true);
    ASSERT_TRUE(ok);
    const uint32_t painted = p.getLayerData(0)->GetImage(0)->getColor(90, 70);
    EXPECT_EQ(painted & 0xFFFFFFu, 0x2050C0u) << kind;
    // The pen's colour changed by itself between two fills is still the one replayed.
    t.pen.SetDrawColor(0xFFC03010u);
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{100, 100}, TPointF{120, 120}, true, true));
    const uint64_t live = zvtest::hashDoc(p);
    replay(p, [&](TPaper& out) {
      EXPECT_EQ(out.getLayerData(0)->GetImage(0)->getColor(90, 70), painted) << kind;
      EXPECT_EQ(out.getLayerData(0)->GetImage(0)->getColor(110, 110) & 0xFFFFFFu, 0xC03010u) << kind;
      EXPECT_EQ(zvtest::hashDoc(out), live) << kind;
    });
  }
}

using zvtest::textOf;

// What a text layer shows and holds: its characters, layout and drawn text pixels.
std::string textLayerState(CLayerData& l) {
  std::string s;
  if (!l.isTextLayer()) return "not a text layer";
  const std::u16string t = l.FTextList ? l.FTextList->TFontList::getText() : u"";
  s.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
  s += "|" + std::to_string(l.FTextDstPos.x) + "," + std::to_string(l.FTextDstPos.y) + "|" +
       std::to_string(l.FTextBox.x) + "," + std::to_string(l.FTextBox.y) + "," + std::to_string(l.FTextBox.w) + "," +
       std::to_string(l.FTextBox.h) + "|";
  if (l.FTextList) s += std::to_string(int(l.FTextList->FAlign)) + (l.FTextList->FVert ? "v" : "h");
  for (auto& img : l.FTextImages) {
    if (!img->isEnable()) continue;
    s += "|" + std::to_string(img->width()) + "x" + std::to_string(img->height()) + ":";
    for (int32_t y = 0; y < img->height(); ++y)
      s.append(reinterpret_cast<const char*>(img->pixel(0, y)), size_t(img->width()) * 4);
  }
  return s;
}

TEST(DrawWindowDropReplay, DroppedTextLayersReplayDrawnFromTheirCharacters) {
  Win src, dst;
  ListToolWindow tw;
  tw.shown = src.w.get();
  dst.w->setToolWindow(&tw);
  TPaper& sp = *src.w->Paper();
  // Two text layers of different layout around a raster one, all dropped at once.
  sBox box{};
  ASSERT_TRUE(sp.eventDrawText(1, textOf(u"Ab\r\ncd", 18, 0xFF2040C0u), {12, 40}, box, false, true, false));
  TFontList vert = textOf(u"Zv", 24, 0xFFC02010u);
  vert.FVert = true;
  vert.FAlign = taRight;
  ASSERT_TRUE(sp.eventDrawText(2, vert, {150, 20}, box, false, true, false));
  ASSERT_TRUE(sp.getLayerData(1)->isTextLayer() && sp.getLayerData(2)->isTextLayer());
  ASSERT_TRUE(sp.eventTextMove(2, -7, 5, false));
  sp.getLayerData(2)->setOpacity(140);
  for (int32_t i : {0, 1, 2}) sp.selectLayer(i);
  TPaper& dp = *dst.w->Paper();
  const int32_t layers = dp.getLayerCount();
  const uint32_t e0 = dp.getEventRecorder()->EventCount();
  ASSERT_TRUE(dropList(*dst.w, "layers"));
  ASSERT_EQ(dp.getEventRecorder()->EventCount(), e0 + 1);
  ASSERT_EQ(dp.getLayerCount(), layers + 3);
  std::vector<std::string> live;
  for (int32_t i = 0; i < dp.getLayerCount(); ++i)
    live.push_back(dp.getLayerData(i)->isTextLayer() ? textLayerState(*dp.getLayerData(i)) : "");
  // The copies are the source's texts, not blank text layers.
  EXPECT_EQ(live[size_t(layers + 1)], textLayerState(*sp.getLayerData(1)));
  EXPECT_EQ(live[size_t(layers + 2)], textLayerState(*sp.getLayerData(2)));
  const uint64_t hash = zvtest::hashDoc(dp);
  replay(dp, [&](TPaper& out) {
    EXPECT_EQ(zvtest::hashDoc(out), hash);
    ASSERT_EQ(out.getLayerCount(), dp.getLayerCount());
    for (int32_t i = 0; i < out.getLayerCount(); ++i)
      EXPECT_EQ(out.getLayerData(i)->isTextLayer() ? textLayerState(*out.getLayerData(i)) : "", live[size_t(i)])
          << "layer " << i;
  });
  dst.w->setToolWindow(nullptr);
}

// Recordings made before a dropped text layer carried its text stop there plainly.
TEST(DrawWindowDropReplay, OlderDroppedTextLayerRecordStopsAsNotAvailable) {
  Win w;
  TPaper& p = *w.w->Paper();
  CLayerData& l = *p.getLayerData(0);
  std::vector<SPastedLayer> layers(1);
  layers[0].index = 1;
  layers[0].image = l.imageTC;
  layers[0].name.assign(1, u'T');
  layers[0].attr.base.opacity = 255;
  layers[0].attr.layerType = uint8_t(ltText);
  ASSERT_TRUE(CPasteLayersUnit::record(*p.getEventRecorder(), 0, layers, 0));
  replay(p, [](TPaper&) {}, "EventPasteLayers of a text layer is not available");
}

}  // namespace

TEST(DrawWindowDropReplay, TheDragToolsReplayToTheSameDocument) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(36000, false);
  auto at = [&](float x, float y) {
    const TPoint v = t.w->View().PaperPos2ViewPosI(TPointF{x, y}, 0);
    return QPoint(v.x, v.y);
  };
  auto drag = [&](QPoint a, QPoint b) {
    for (auto [type, q, bs] : {std::tuple{QEvent::MouseButtonPress, a, Qt::MouseButtons(Qt::LeftButton)},
                               std::tuple{QEvent::MouseMove, b, Qt::MouseButtons(Qt::LeftButton)},
                               std::tuple{QEvent::MouseButtonRelease, b, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent e(type, QPointF(q), t.w->mapToGlobal(QPointF(q)), Qt::LeftButton, bs, Qt::NoModifier);
      QApplication::sendEvent(t.w.get(), &e);
    }
  };
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{150, 130}, true, true));
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 30}, TPointF{90, 80}, matNew, true));
  // The layers and the selection moved together, then a crop.
  t.w->SetFixToolSubMode(tskLayerDragMoveWithSelection, true);
  drag(at(60, 60), at(70, 65));
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  t.w->SetFixToolSubMode(tskTrim, true);
  drag(at(10, 12), at(180, 140));
  ASSERT_EQ(p.PaperSize().x, 170);
  const uint64_t live = zvtest::hashDoc(p);
  replay(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), live); });
}

namespace {

// A picture taken against its reviewed reference under docwindow/reference (within 2 per
// channel); ZV_UPDATE_REFERENCE=1 writes the reference instead.
void expectAsReviewed(const QImage& shot, const char* name) {
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../docwindow/reference/") + QLatin1String(name) + ".png";
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref));
    GTEST_SKIP() << "reference written";
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture";
  ASSERT_EQ(shot.size(), want.size());
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2)
        ++differ;
    }
  const QString actual = QLatin1String(name) + "_actual.png";
  if (differ) shot.save(actual);
  EXPECT_EQ(differ, 0) << "pixels differ; the picture taken is " << actual.toStdString();
}

// Mouse and key input of a window on its own paper, through the window's event handlers.
struct Input {
  TDrawWindow& w;
  QPoint at(float x, float y) const {
    const TPoint v = w.View().PaperPos2ViewPosI(TPointF{x, y}, 0);
    return QPoint(v.x, v.y);
  }
  void drag(QPoint a, QPoint b, Qt::KeyboardModifiers m = Qt::NoModifier) {
    const QPoint mid((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    for (auto [type, q, bs] : {std::tuple{QEvent::MouseButtonPress, a, Qt::MouseButtons(Qt::LeftButton)},
                               std::tuple{QEvent::MouseMove, mid, Qt::MouseButtons(Qt::LeftButton)},
                               std::tuple{QEvent::MouseMove, b, Qt::MouseButtons(Qt::LeftButton)},
                               std::tuple{QEvent::MouseButtonRelease, b, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent e(type, QPointF(q), w.mapToGlobal(QPointF(q)), Qt::LeftButton, bs, m);
      QApplication::sendEvent(&w, &e);
    }
  }
  void key(int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
  // A right press, the context-menu request it brings and the release.
  void rightClick(QPoint q) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(q), w.mapToGlobal(QPointF(q)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, q, w.mapToGlobal(q));
    QApplication::sendEvent(&w, &menu);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(q), w.mapToGlobal(QPointF(q)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
  }
};

}  // namespace

// Layer and selection transforms dragged on the canvas: Enter applies one undoable change
// that undoes and redoes exactly and replays to the same document.
TEST(WindowTransform, DraggedTransformAppliesAsOneRecordedUndoableChange) {
  for (bool selection : {false, true}) {
    SCOPED_TRACE(selection ? "selection" : "layer");
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(72000, false);  // 200 %
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 30}, TPointF{60, 60}, matNew, true));
    const uint64_t before = zvtest::hashDoc(p);
    ASSERT_TRUE(selection ? t.w->transformSelect() : t.w->transformLayer(tmFreeTransform));
    ASSERT_TRUE(t.w->isFreeTransform());
    ASSERT_EQ(p.isTransformSelection(), true);
    ASSERT_EQ(p.isTransformImage(), !selection);
    // A move of the inside (away from the anchor at the centre), then the bottom-right
    // corner pulled outwards.
    const TPointF br0 = p.FreeTransformer()->ViewMarkerPoint(mtBottomRight);
    in.drag(in.at(35, 52), in.at(55, 62));
    const TPointF br = p.FreeTransformer()->ViewMarkerPoint(mtBottomRight);
    EXPECT_NEAR(br.x, br0.x + 20, 0.5f);
    EXPECT_NEAR(br.y, br0.y + 10, 0.5f);
    in.drag(in.at(br.x, br.y), in.at(br.x + 12, br.y + 8));
    EXPECT_EQ(zvtest::hashDoc(p), before) << "nothing changes before the transform is applied";
    in.key(Qt::Key_Return);
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_FALSE(t.w->isFreeTransform());
    const uint64_t after = zvtest::hashDoc(p);
    EXPECT_NE(after, before);
    udUpdateType ut{};
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), before) << "one undo step takes the whole transform back";
    ASSERT_TRUE(t.w->Redo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), after);
    replay(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), after); });
  }
}

// A close during a moved transform: on a modified document the painter is asked first
// (Cancel keeps the window and the transform, No discards it, Yes applies it before the
// save question, so the saved document holds it); on an unmodified one it is dropped
// without a question. Before, the window closed past the transform and a save wrote the
// layer as it stood before the transform, which was then lost.
TEST(WindowTransform, ClosingAsksWhetherToApplyTheRunningTransform) {
  struct Case {
    const char* name;
    bool modified;
    int transformAnswer, saveAnswer;
    bool closes, applied;
    bool locked = false;  // a locked recording's window closes unasked, modified or not
  };
  const Case cases[] = {
      {"cancel", true, QMessageBox::Cancel, QMessageBox::No, false, false},
      {"discard", true, QMessageBox::No, QMessageBox::No, true, false},
      {"apply and save", true, QMessageBox::Yes, QMessageBox::Yes, true, true},
      {"unmodified", false, QMessageBox::Cancel, QMessageBox::Cancel, true, false},
      {"locked", true, QMessageBox::Cancel, QMessageBox::Cancel, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(72000, false);  // 200 %
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    t.w->setModified(c.modified);
    const uint64_t before = zvtest::hashDoc(p);
    ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    p.setLockedMode(c.locked);
    in.drag(in.at(35, 52), in.at(55, 62));
    int askedTransform = 0, askedSave = 0;
    t.w->askApplyTransform = [&] {
      ++askedTransform;
      return c.transformAnswer;
    };
    t.w->askSaveChanges = [&](const QString&) {
      ++askedSave;
      EXPECT_EQ(p.FreeTransformer(), nullptr) << "the transform is ended before the save question";
      return c.saveAnswer;
    };
    uint64_t saved = 0;
    t.w->saveDocument = [&](TDrawWindow&) {
      saved = zvtest::hashDoc(p);
      return TDrawWindow::eSaveResult::saved;
    };
    EXPECT_EQ(t.w->FormCloseQuery(), c.closes);
    EXPECT_EQ(askedTransform, c.modified && !c.locked ? 1 : 0);
    if (c.locked) EXPECT_EQ(askedSave, 0);
    if (!c.closes) {
      EXPECT_NE(p.FreeTransformer(), nullptr) << "Cancel keeps the transform running";
      EXPECT_EQ(askedSave, 0);
      EXPECT_TRUE(t.w->transformEnd(false) || p.FreeTransformer() == nullptr);
      continue;
    }
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_EQ(zvtest::hashDoc(p) != before, c.applied);
    if (c.saveAnswer == QMessageBox::Yes) {
      EXPECT_EQ(saved, zvtest::hashDoc(p)) << "the save holds the transform";
    }
  }
}

// Escape puts the layer back byte for byte; a concave frame is refused and keeps running.
TEST(WindowTransform, EscapeRestoresAndAConcaveFrameIsNotApplied) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(72000, false);  // 200 %
  Input in{*t.w};
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  const uint64_t before = zvtest::hashDoc(p);
  std::string warned;
  t.w->onTransformWarning = [&](const std::string& s) { warned = s; };
  ASSERT_TRUE(t.w->transformLayer(tmScale));
  in.drag(in.at(50, 45), in.at(90, 100));
  in.key(Qt::Key_Escape);
  EXPECT_EQ(p.FreeTransformer(), nullptr);
  EXPECT_EQ(zvtest::hashDoc(p), before);

  // A frame folded into an arrow head.
  ASSERT_TRUE(t.w->transformLayer(tmDistort));
  p.FreeTransformer()->FModify = true;
  p.FreeTransformer()->setTransformPoints(TPointF{20, 20}, TPointF{80, 20}, TPointF{50, 30}, TPointF{20, 70});
  p.FreeTransformer()->SnapViewPoints();
  ASSERT_FALSE(p.FreeTransformer()->transformPointsIsConvex());
  in.key(Qt::Key_Return);
  EXPECT_NE(p.FreeTransformer(), nullptr) << "a concave frame stays live";
  EXPECT_NE(warned.find("concave"), std::string::npos);
  EXPECT_EQ(zvtest::hashDoc(p), before);
  in.key(Qt::Key_Escape);
  EXPECT_EQ(p.FreeTransformer(), nullptr);
  EXPECT_EQ(zvtest::hashDoc(p), before);
}

// A running transform switches its mode instead of starting anew; text layers are refused.
TEST(WindowTransform, ModeSwitchesWhileRunningAndTextLayersAreRefused) {
  Win t;
  TPaper& p = *t.w->Paper();
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  ASSERT_TRUE(t.w->transformLayer(tmScale));
  TSelectTransform* running = p.FreeTransformer();
  ASSERT_TRUE(t.w->transformLayer(tmRotate));
  EXPECT_EQ(p.FreeTransformer(), running);
  EXPECT_EQ(t.w->transformModeHost->transformMode(), int32_t(tmRotate));
  t.w->transformModeHost->setTransformMode(tmSkew);
  EXPECT_EQ(running->TransformMode(), tmSkew);
  EXPECT_TRUE(t.w->transformEnd(false) == false);
  EXPECT_EQ(p.FreeTransformer(), nullptr);
  std::string warned;
  t.w->onTransformWarning = [&](const std::string& s) { warned = s; };
  p.getLayerMngr()->getLayer(p.ActiveLayer())->setTextLayer(true);
  EXPECT_FALSE(t.w->transformLayer(tmFreeTransform));
  EXPECT_EQ(p.FreeTransformer(), nullptr);
  EXPECT_NE(warned.find("Text layers"), std::string::npos);
}

// The frame with its corner and edge handles and the anchor, drawn over the canvas while a
// layer transform runs, with the layer's pixels moved under it, looks as reviewed.
TEST(WindowTransform, FrameLooksAsReviewed) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(36000, false);  // 100 %
  Input in{*t.w};
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
  in.drag(in.at(30, 60), in.at(40, 65));
  zvtest::waitMerged(*t.w);
  const QImage shot = t.w->grab(QRect(0, 0, t.w->View().FViewportSize.x, t.w->View().FViewportSize.y)).toImage().convertToFormat(QImage::Format_RGB32);
  t.w->transformEnd(false);
  expectAsReviewed(shot, "free_transform_frame");
}

// The transform's pop-up menu on a right click: the six modes, all enabled while the
// transform runs, the running mode ticked. A choice switches the running transform's mode
// (a corner then drags in perspective), and Apply still gives one recorded, undoable change
// that replays to the same document. Before a transform starts and after it ends a right
// click brings no menu up.
TEST(WindowTransform, PopUpMenuSwitchesTheRunningMode) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(72000, false);  // 200 %
  Input in{*t.w};
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  QMenu* menu = t.w->PopupTransformMenu();
  in.rightClick(in.at(50, 45));
  EXPECT_FALSE(menu->isVisible());
  const uint64_t before = zvtest::hashDoc(p);
  const uint32_t events = p.getEventRecorder()->EventCount();
  ASSERT_TRUE(t.w->transformLayer(tmScale));
  in.rightClick(in.at(50, 45));
  ASSERT_TRUE(menu->isVisible());
  const char* const texts[] = {"Scale", "Rotate", "Skew", "Perspective", "Distort", "Free Transform"};
  ASSERT_EQ(menu->actions().size(), 6);
  for (int tag = 0; tag < 6; ++tag) {
    const QAction* a = menu->actions()[tag];
    EXPECT_EQ(a->text().toStdString(), texts[tag]);
    EXPECT_EQ(a->data().toInt(), tag);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(a->isChecked(), tag == int(tmScale)) << texts[tag];
  }
  menu->actions()[int(tmPerspective)]->trigger();
  menu->hide();
  TSelectTransform& T = *p.FreeTransformer();
  EXPECT_EQ(T.TransformMode(), tmPerspective);
  // The menu shows the new mode ticked next time.
  in.rightClick(in.at(50, 45));
  for (int tag = 0; tag < 6; ++tag) EXPECT_EQ(menu->actions()[tag]->isChecked(), tag == int(tmPerspective));
  menu->hide();
  // In perspective the top-left corner pulled right pulls the top-right one left.
  const TPointF tl = T.ViewMarkerPoint(mtTopLeft), tr0 = T.ViewMarkerPoint(mtTopRight);
  in.drag(in.at(tl.x, tl.y), in.at(tl.x + 10, tl.y));
  EXPECT_NEAR(T.ViewMarkerPoint(mtTopRight).x, tr0.x - 10, 0.6f);
  in.key(Qt::Key_Return);
  ASSERT_EQ(p.FreeTransformer(), nullptr);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 1);
  const uint64_t after = zvtest::hashDoc(p);
  EXPECT_NE(after, before);
  udUpdateType ut{};
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), before);
  ASSERT_TRUE(t.w->Redo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), after);
  replay(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), after); });
  in.rightClick(in.at(50, 45));
  EXPECT_FALSE(menu->isVisible());
}

// The open pop-up menu of a running rotation looks as reviewed.
TEST(WindowTransform, PopUpMenuLooksAsReviewed) {
  Win t;
  TPaper& p = *t.w->Paper();
  Input in{*t.w};
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  ASSERT_TRUE(t.w->transformLayer(tmRotate));
  in.rightClick(in.at(50, 45));
  QMenu* menu = t.w->PopupTransformMenu();
  ASSERT_TRUE(menu->isVisible());
  QApplication::processEvents();
  const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
  menu->hide();
  t.w->transformEnd(false);
  expectAsReviewed(shot, "free_transform_menu");
}

namespace {

// The merged level-0 picture of the window's paper as it is now (while a handle is dragged
// the merge thread leaves the other levels alone, so nothing is waited for).
std::vector<uint32_t> shownPicture(TDrawWindow& w) {
  const TTC& m = *w.Paper()->GetMergedImage(0);
  const sSize ps = w.Paper()->PaperSize();
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < ps.y; ++y)
    for (int32_t x = 0; x < ps.x; ++x) out.push_back(m.getColor(x, y));
  return out;
}

// The merged level-0 picture of the window's paper, once every merge has run.
std::vector<uint32_t> mergedPicture(TDrawWindow& w) {
  zvtest::waitMerged(w);
  return shownPicture(w);
}

// The largest channel difference and the mean absolute difference over all channels.
std::pair<int, double> pictureDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int most = 0;
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int s = 0; s < 32; s += 8) {
      const int d = std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF));
      most = std::max(most, d);
      sum += d;
    }
  return {most, sum / double(std::max<size_t>(a.size(), 1) * 4)};
}

}  // namespace

// While a frame is dragged the canvas shows the transformed pixels (not only the frame), and
// what it shows is what applying leaves: exactly for a whole-pixel move, closely for a turn
// (the live picture samples the ripmaps bilinearly, the applied one bicubic). The layer alone, with a linked
// mask, within a selection, and its unlinked mask alone.
TEST(WindowTransform, LivePictureShowsWhatApplyLeaves) {
  enum Kind { plain, linkedMask, withSelection, maskOnly, linkedMaskSelection, maskSelection };
  struct Case {
    const char* name;
    Kind kind;
    bool turn;
  };
  for (const Case& k : {Case{"layer", plain, false}, Case{"linked mask", linkedMask, false},
                        Case{"selection", withSelection, false}, Case{"mask alone", maskOnly, false},
                        Case{"layer turned", plain, true}, Case{"selection turned", withSelection, true},
                        Case{"linked mask within a selection", linkedMaskSelection, false},
                        Case{"mask within a selection", maskSelection, false}}) {
    SCOPED_TRACE(k.name);
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);  // 100 %: view pixels are paper pixels
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 0, 3, TPointF{50, 10}, TPointF{110, 60}, true, false, true));
    const bool masked = k.kind == linkedMask || k.kind == maskOnly || k.kind >= linkedMaskSelection;
    const bool maskAlone = k.kind == maskOnly || k.kind == maskSelection;
    if (masked) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 25}, TPointF{70, 55}, matNew, true));
      ASSERT_TRUE(p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getMaskMngr()->getCurIndex(), lmReveal, true));
      ASSERT_TRUE(p.getActiveLayerData()->EnabledLayerMask());
      p.eventSelectDelete(p.FlowImage(), 0, true);  // the selection, where making the mask kept it
      if (maskAlone) {
        ASSERT_TRUE(p.EventLayerMaskLink(p.ActiveLayer(), false, true));
        p.writeEditMode(emLayerMask);
      }
    }
    if (k.kind == withSelection || k.kind >= linkedMaskSelection) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{25, 25}, TPointF{85, 75}, matNew, true));
    }
    // The fills went to the paper directly: the window's picture is brought up to date first.
    p.makeMergedImage();
    const std::vector<uint32_t> before = mergedPicture(*t.w);
    ASSERT_TRUE(t.w->transformLayer(k.turn ? tmRotate : tmFreeTransform));
    ASSERT_TRUE(p.isTransformImage());
    const eTransformTarget want[] = {ttLayerImage, ttLayerImage, ttLayerImageWithSelection, ttLayerMask,
                                     ttLayerImageWithSelection, ttLayerMaskWithSelection};
    ASSERT_EQ(p.FreeTransformer()->Target(), want[k.kind]);
    EXPECT_EQ(pictureDifference(mergedPicture(*t.w), before).first, 0) << "an untouched frame shows the layer as it was";
    if (k.turn) {
      // The top-right corner swung about the centre.
      const TPointF tr = p.FreeTransformer()->ViewMarkerPoint(mtTopRight);
      in.drag(in.at(tr.x + 4, tr.y - 4), in.at(tr.x + 20, tr.y + 14));
    } else {
      // Inside, clear of the handles and the anchor.
      in.drag(in.at(40, 40), in.at(53, 47));
    }
    const std::vector<uint32_t> live = mergedPicture(*t.w);
    EXPECT_GT(pictureDifference(live, before).first, 100) << "the drag shows moved pixels";
    in.key(Qt::Key_Return);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    const std::vector<uint32_t> applied = mergedPicture(*t.w);
    const auto [most, mean] = pictureDifference(live, applied);
    if (k.turn) {
      EXPECT_LT(mean, 1.5) << "largest difference " << most;
    } else {
      EXPECT_EQ(most, 0) << "mean difference " << mean;
    }
    if (maskAlone) p.writeEditMode(emLayerImage);
  }
}

// While a handle is dragged the canvas shows the quick picture and the merge thread knows
// of the drag; once the frame rests it shows the apply's own picture, byte for byte, at the
// displayed level and the others (here a turn, where the quick picture differs); a frame
// moved again drops it. The layer alone, with a linked mask, and within a selection.
TEST(WindowTransform, RestingFrameShowsTheAppliedPicture) {
  for (int kind : {0, 1, 2}) {
    const bool masked = kind == 1;
    SCOPED_TRACE(kind == 0 ? "layer" : masked ? "with a linked mask" : "within a selection");
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);  // 100 %
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 0, 3, TPointF{50, 10}, TPointF{110, 60}, true, false, true));
    if (masked) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 25}, TPointF{70, 55}, matNew, true));
      ASSERT_TRUE(
          p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getMaskMngr()->getCurIndex(), lmReveal, true));
      p.eventSelectDelete(p.FlowImage(), 0, true);
    }
    if (kind == 2) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{25, 25}, TPointF{85, 75}, matNew, true));
    }
    p.makeMergedImage();
    ASSERT_TRUE(t.w->transformLayer(tmRotate));
    ASSERT_EQ(p.FreeTransformer()->Target(), kind == 2 ? ttLayerImageWithSelection : ttLayerImage);
    const CLayerData& layer = *p.getActiveLayerData();
    const TPointF tr = p.FreeTransformer()->ViewMarkerPoint(mtTopRight);
    auto mouse = [&](QEvent::Type type, QPoint q, Qt::MouseButtons bs) {
      QMouseEvent e(type, QPointF(q), t.w->mapToGlobal(QPointF(q)), Qt::LeftButton, bs, Qt::NoModifier);
      QApplication::sendEvent(t.w.get(), &e);
    };
    mouse(QEvent::MouseButtonPress, in.at(tr.x + 4, tr.y - 4), Qt::LeftButton);
    EXPECT_TRUE(t.w->mergeThreadTransformDrag());
    mouse(QEvent::MouseMove, in.at(tr.x + 20, tr.y + 14), Qt::LeftButton);
    EXPECT_FALSE(p.FreeTransformer()->hasRestPicture(layer));
    const std::vector<uint32_t> quick = shownPicture(*t.w);
    mouse(QEvent::MouseButtonRelease, in.at(tr.x + 20, tr.y + 14), Qt::NoButton);
    EXPECT_FALSE(t.w->mergeThreadTransformDrag());
    // The merge thread draws the resting picture.
    const std::vector<uint32_t> rest = mergedPicture(*t.w);
    EXPECT_TRUE(p.FreeTransformer()->hasRestPicture(layer));
    EXPECT_GT(pictureDifference(rest, quick).second, 0.0) << "the resting picture is not the quick one";
    auto levelOne = [&] {
      const TTC& m = *p.GetMergedImage(1);
      const sSize s = p.MergedLevelSize(1);
      std::vector<uint32_t> out;
      for (int32_t y = 0; y < s.y; ++y)
        for (int32_t x = 0; x < s.x; ++x) out.push_back(m.getColor(x, y));
      return out;
    };
    const std::vector<uint32_t> rest1 = levelOne();
    in.key(Qt::Key_Return);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    const std::vector<uint32_t> applied = mergedPicture(*t.w);
    const auto [most, mean] = pictureDifference(rest, applied);
    EXPECT_EQ(most, 0) << "mean difference " << mean;
    // The next level is the resting picture's 2 x 2 mean; the applied layer's own level is
    // its reduction, so the two agree closely.
    EXPECT_LT(pictureDifference(rest1, levelOne()).second, 1.0);
  }
}

// A clipping group under transform shows as applying leaves it, through the newer merge and
// the older one: a moved base carries what is clipped to it (and its linked mask), a moved
// clipped layer is clipped by the base where it now lies.
TEST(WindowTransform, ClippingGroupShowsWhatApplyLeaves) {
  struct Case {
    const char* name;
    int32_t active;  // 0 the base, 1 the clipped layer
    bool older, masked;
  };
  for (const Case& k : {Case{"base", 0, false, false}, Case{"base with a linked mask", 0, false, true},
                        Case{"clipped layer", 1, false, false}, Case{"base, older merge", 0, true, false},
                        Case{"clipped layer, older merge", 1, true, false}}) {
    SCOPED_TRACE(k.name);
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);  // 100 %
    Input in{*t.w};
    if (k.older) p.writeLayerBindVersion(0x40000);
    // The base: a see-through paper with a block; above it a clipped layer with a disc.
    ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    ASSERT_EQ(p.ActiveLayer(), 1);
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 1, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    t.pen.SetDrawColor(0xFFC03020u);
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 2, 3, TPointF{50, 10}, TPointF{110, 60}, true, false, true));
    ASSERT_TRUE(p.eventLayerClipping(2, true));
    ASSERT_TRUE(p.isClippingGroup(1));
    p.EventLayerActive(p.FlowImage(), 1 + k.active, emLayerImage);
    if (k.masked) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 1, TPointF{30, 25}, TPointF{70, 55}, matNew, true));
      ASSERT_TRUE(p.EventLayerMaskCreateFromSelection(1, p.getMaskMngr()->getCurIndex(), lmReveal, true));
      p.eventSelectDelete(p.FlowImage(), 1, true);
    }
    p.makeMergedImage();
    const std::vector<uint32_t> before = mergedPicture(*t.w);
    ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    // Inside the moving layer's frame, clear of its handles and anchor.
    const float x0 = k.active ? 60 : 40;
    in.drag(in.at(x0, 40), in.at(x0 + 13, 47));
    const std::vector<uint32_t> live = mergedPicture(*t.w);
    EXPECT_GT(pictureDifference(live, before).first, 100) << "the drag shows moved pixels";
    in.key(Qt::Key_Return);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    const std::vector<uint32_t> applied = mergedPicture(*t.w);
    const auto [most, mean] = pictureDifference(live, applied);
    EXPECT_EQ(most, 0) << "mean difference " << mean;
  }
}

// What the tool options change in a running frame shows on the canvas at once, as applying
// will leave it: a flip, and the perspective strength of a distorted frame.
TEST(WindowTransform, OptionChangesShowInTheLivePicture) {
  for (bool flip : {true, false}) {
    SCOPED_TRACE(flip ? "flip" : "perspective strength");
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);  // 100 %
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{60, 70}, true, true));
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 0, 3, TPointF{50, 10}, TPointF{110, 60}, true, false, true));
    p.makeMergedImage();
    ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    TSelectTransform& T = *p.FreeTransformer();
    std::vector<uint32_t> before;
    if (flip) {
      before = mergedPicture(*t.w);
      t.w->TransformFlipLR();
    } else {
      // Ctrl on a corner distorts: the frame is no parallelogram and the strength matters.
      const TPointF br = T.ViewMarkerPoint(mtBottomRight);
      in.drag(in.at(br.x, br.y), in.at(br.x - 30, br.y + 25), Qt::ControlModifier);
      before = mergedPicture(*t.w);
      t.w->setPerspectiveRatio(0);
    }
    const std::vector<uint32_t> live = mergedPicture(*t.w);
    EXPECT_GT(pictureDifference(live, before).first, 100) << "the change shows";
    in.key(Qt::Key_Return);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    const auto [most, mean] = pictureDifference(live, mergedPicture(*t.w));
    EXPECT_LT(mean, 1.5) << "largest difference " << most;
  }
}

// Once a dragged transform ends, applied or cancelled, every level of the merged pyramid is
// what a fresh merge of the document gives: no level keeps a frame shown on the way.
TEST(WindowTransform, EndLeavesEveryLevelAsAFreshMerge) {
  for (bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "cancelled");
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    p.makeMergedImage();
    ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    in.drag(in.at(40, 40), in.at(90, 80));
    in.drag(in.at(90, 80), in.at(60, 110));
    in.key(Qt::Key_Right);
    in.key(apply ? Qt::Key_Return : Qt::Key_Escape);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    zvtest::waitMerged(*t.w);
    const std::vector<uint32_t> shown = zvtest::mergedLevels(p);
    p.makeMergedImage();
    EXPECT_TRUE(shown == zvtest::mergedLevels(p));
  }
}

// Random runs of drags under random keys, arrow moves, flips (the options' and the Layer
// menu's) and strength changes from the options, on a layer alone or in a clipping group: the applied transform undoes, redoes and replays to the same document, and the
// live picture before Enter is close to the applied one (nearest against bicubic samples).
TEST(WindowTransform, RandomRunsReplayAndShowWhatApplyLeaves) {
  const Qt::KeyboardModifiers keys[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                        Qt::AltModifier};
  for (uint64_t seed = 1; seed <= (zvtest::exhaustive() ? 12u : 4u); ++seed) {
    SCOPED_TRACE(seed);
    zvtest::TestRng rng(seed);
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(36000, false);  // 100 %
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 0, 3, TPointF{50, 10}, TPointF{110, 60}, true, false, true));
    // Every third run a clipping group: a disc clipped to the painted layer, either of them
    // the one transformed.
    if (seed % 3 == 0) {
      ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
      t.pen.SetDrawColor(0xFFC03020u);
      ASSERT_TRUE(p.eventFillEllipse(p.FlowImage(), 1, 3, TPointF{30, 30}, TPointF{90, 100}, true, false, true));
      ASSERT_TRUE(p.eventLayerClipping(1, true));
      p.EventLayerActive(p.FlowImage(), int32_t(rng.below(2)), emLayerImage);
    }
    const bool selection = seed % 2 == 0;
    if (selection) {
      ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{25, 25}, TPointF{85, 75}, matNew, true));
    }
    p.makeMergedImage();
    const uint64_t before = zvtest::hashDoc(p);
    // The Layer menu's flips open the transform too.
    switch (rng.below(3)) {
      case 0:
        ASSERT_TRUE(t.w->FlipLayersHorizontally());
        break;
      case 1:
        ASSERT_TRUE(t.w->FlipLayersVertically());
        break;
      default:
        ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    }
    TSelectTransform& T = *p.FreeTransformer();
    for (int step = 0; step < 5; ++step) {
      switch (rng.below(5)) {
        case 0:
        case 1: {
          // A handle or the inside, pulled a little.
          const int m = int(rng.below(9));
          TPointF a = T.ViewMarkerPoint(m < 8 ? eMarkerType(m) : mtCenter);
          if (m == 8) a = {a.x + 7, a.y + 5};
          const float dx = float(int(rng.below(21)) - 10), dy = float(int(rng.below(21)) - 10);
          in.drag(in.at(a.x, a.y), in.at(a.x + dx, a.y + dy), keys[rng.below(4)]);
          break;
        }
        case 2:
          in.key(int(Qt::Key_Left) + int(rng.below(4)));
          break;
        case 3:
          switch (rng.below(4)) {
            case 0:
              t.w->TransformFlipLR();
              break;
            case 1:
              t.w->TransformFlipTB();
              break;
            case 2:
              ASSERT_TRUE(t.w->FlipLayersHorizontally());
              break;
            default:
              ASSERT_TRUE(t.w->FlipLayersVertically());
          }
          break;
        default:
          t.w->setPerspectiveRatio(int32_t(rng.below(101)));
      }
    }
    const std::vector<uint32_t> live = mergedPicture(*t.w);
    in.key(Qt::Key_Return);
    if (p.FreeTransformer()) {  // a concave frame is refused: nothing to compare
      in.key(Qt::Key_Escape);
      EXPECT_EQ(zvtest::hashDoc(p), before);
      continue;
    }
    const uint64_t after = zvtest::hashDoc(p);
    const auto [most, mean] = pictureDifference(live, mergedPicture(*t.w));
    EXPECT_LT(mean, 2.0) << "largest difference " << most;
    udUpdateType ut{};
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), before);
    ASSERT_TRUE(t.w->Redo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), after);
    replay(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), after); });
  }
}

// Arrow keys move a running frame by one paper pixel; Shift pressed or released during a
// corner drag switches the drag to the command of the keys held, going on from where it is.
TEST(WindowTransform, ArrowsMoveTheFrameAndShiftSwitchesARunningDrag) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(36000, false);  // 100 %
  Input in{*t.w};
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{40, 40}, TPointF{120, 100}, matNew, true));
  const uint64_t before = zvtest::hashDoc(p);
  ASSERT_TRUE(t.w->transformSelect());
  TSelectTransform& T = *p.FreeTransformer();
  const TPointF tl0 = T.ViewMarkerPoint(mtTopLeft);
  for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}) in.key(k);
  EXPECT_EQ(T.ViewMarkerPoint(mtTopLeft), (TPointF{tl0.x + 3, tl0.y + 1}));
  const float w0 = T.ViewMarkerPoint(mtBottomRight).x - T.ViewMarkerPoint(mtTopLeft).x;
  const float h0 = T.ViewMarkerPoint(mtBottomRight).y - T.ViewMarkerPoint(mtTopLeft).y;
  EXPECT_EQ(w0, 81.0f) << "a key move keeps the size";
  EXPECT_EQ(h0, 61.0f);

  auto mouse = [&](QEvent::Type type, QPoint q, Qt::MouseButtons bs, Qt::KeyboardModifiers m) {
    QMouseEvent e(type, QPointF(q), t.w->mapToGlobal(QPointF(q)), Qt::LeftButton, bs, m);
    QApplication::sendEvent(t.w.get(), &e);
  };
  // As the platform sends them: the state before the key; the event answers the state after.
  auto modifier = [&](QEvent::Type type, Qt::KeyboardModifiers before) {
    QKeyEvent e(type, Qt::Key_Shift, before);
    QApplication::sendEvent(t.w.get(), &e);
  };
  auto size = [&] {
    return TPointF{T.ViewMarkerPoint(mtBottomRight).x - T.ViewMarkerPoint(mtTopLeft).x,
                   T.ViewMarkerPoint(mtBottomRight).y - T.ViewMarkerPoint(mtTopLeft).y};
  };
  const TPointF br = T.ViewMarkerPoint(mtBottomRight);
  mouse(QEvent::MouseButtonPress, in.at(br.x, br.y), Qt::LeftButton, Qt::NoModifier);
  mouse(QEvent::MouseMove, in.at(br.x + 40, br.y + 10), Qt::LeftButton, Qt::NoModifier);
  const TPointF free = size();
  EXPECT_NEAR(free.x, w0 + 40, 1.0f);
  EXPECT_NEAR(free.y, h0 + 10, 1.0f);
  // Shift down and up: the drag takes the command of the keys held, from where it is.
  modifier(QEvent::KeyPress, Qt::NoModifier);
  EXPECT_EQ(T.FTransformCommand, T.GetTransformCommand(csShift));
  EXPECT_EQ(size(), free) << "the switch itself moves nothing";
  mouse(QEvent::MouseMove, in.at(br.x + 70, br.y + 10), Qt::LeftButton, Qt::ShiftModifier);
  const TPointF next = size();
  EXPECT_GT(next.x, free.x + 10) << "the drag goes on";
  modifier(QEvent::KeyRelease, Qt::ShiftModifier);
  EXPECT_EQ(T.FTransformCommand, T.GetTransformCommand(csNone));
  EXPECT_EQ(size(), next);
  mouse(QEvent::MouseMove, in.at(br.x + 90, br.y + 10), Qt::LeftButton, Qt::NoModifier);
  EXPECT_GT(size().x, next.x + 10);
  mouse(QEvent::MouseButtonRelease, in.at(br.x + 90, br.y + 10), Qt::NoButton, Qt::NoModifier);
  in.key(Qt::Key_Escape);
  EXPECT_EQ(p.FreeTransformer(), nullptr);
  EXPECT_EQ(zvtest::hashDoc(p), before);
}

// The right-angle turns open a rotate transform with the turn made and wait: nothing changes
// until Apply, which is one event and one undo step and replays to the same bytes; Escape
// leaves the document and the recording as they were. The turned pixels land where the
// quarter or half turn about the frame's centre puts them (worked by hand: the white
// 200 x 150 layer turns about (100, 75), so every pixel centre lands on a pixel centre).
TEST(WindowTransform, RightAngleTurnsWaitForApplyAndReplay) {
  struct Case {
    const char* name;
    bool (TDrawWindow::*turn)();
    float degrees;
    TPoint marker;  // where the marker block's pixel (70, 55) lands
  };
  const uint32_t pen = 0xFF2050C0u, white = 0xFFFFFFFFu;
  for (const Case& k : {Case{"90", &TDrawWindow::RotateLayers90, 90, {174 - 55, 70 - 25}},
                        Case{"180", &TDrawWindow::RotateLayers180, 180, {199 - 70, 149 - 55}},
                        Case{"270", &TDrawWindow::RotateLayers270, -90, {25 + 55, 174 - 70}}}) {
    SCOPED_TRACE(k.name);
    Win t;
    TPaper& p = *t.w->Paper();
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{60, 50}, TPointF{79, 59}, true, true));
    const uint64_t before = zvtest::hashDoc(p);
    const uint32_t events = p.getEventRecorder()->EventCount();
    Input in{*t.w};

    // Escape: the turn is shown but nothing is kept.
    ASSERT_TRUE((t.w.get()->*k.turn)());
    ASSERT_NE(p.FreeTransformer(), nullptr);
    EXPECT_EQ(p.FreeTransformer()->TransformMode(), tmRotate);
    EXPECT_NEAR(p.FreeTransformer()->FLastOptAngle * 57.29577951308232f, k.degrees, 1e-3f);
    in.key(Qt::Key_Escape);
    EXPECT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_EQ(zvtest::hashDoc(p), before);
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events);

    // Apply: one event, one undo step.
    ASSERT_TRUE((t.w.get()->*k.turn)());
    EXPECT_EQ(zvtest::hashDoc(p), before) << "the turn waits for Apply";
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events);
    in.key(Qt::Key_Return);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 1);
    // The turned layer may reach past the paper: its pixels stand offset by its position.
    CLayerData& l = *p.getLayerData(0);
    auto at = [&](int32_t x, int32_t y) { return l.imageTC->getColor(x + l.ViewPos.x, y + l.ViewPos.y); };
    auto near = [](uint32_t a, uint32_t b) {
      for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 2) return false;
      return true;
    };
    EXPECT_TRUE(near(at(k.marker.x, k.marker.y), pen)) << std::hex << at(k.marker.x, k.marker.y);
    EXPECT_TRUE(near(at(70, 55), white)) << std::hex << at(70, 55);
    const uint64_t after = zvtest::hashDoc(p);
    udUpdateType ut{};
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), before);
    ASSERT_TRUE(t.w->Redo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), after);
    replay(p, [&](TPaper& out) { EXPECT_EQ(zvtest::hashDoc(out), after); });
  }
}

// Turns add to the running transform's rotation value and wrap past 180; a flip keeps its
// transform open too. The profile's anchor choice puts a new frame's anchor on the paper's
// centre, and the turn then swings the frame about it.
TEST(WindowTransform, TurnsAddUpAndTheAnchorStartsWhereTheProfileSays) {
  Win t;
  TPaper& p = *t.w->Paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{59, 49}, matNew, true));
  const uint64_t before = zvtest::hashDoc(p);
  ASSERT_TRUE(t.w->transformSelect());
  TSelectTransform* T = p.FreeTransformer();
  const TPointF c0 = T->ViewMarkerPoint(mtCenter);
  EXPECT_EQ(T->ViewMarkerPoint(mtAnchor), c0) << "by default the anchor is the frame's centre";
  for (float want : {90.0f, 180.0f, -90.0f}) {
    t.w->TransformRotate90();
    EXPECT_NEAR(T->FLastOptAngle * 57.29577951308232f, want, 1e-3f);
  }
  EXPECT_NEAR(T->ViewMarkerPoint(mtCenter).x, c0.x, 1e-3f) << "turned about its own centre";
  EXPECT_TRUE(t.w->FlipLayersHorizontally());
  EXPECT_EQ(p.FreeTransformer(), T) << "a flip mirrors the running transform";
  ASSERT_TRUE(t.w->transformEnd(false) == false);

  t.w->transformAnchorPos = 1;
  ASSERT_TRUE(t.w->transformSelect());
  T = p.FreeTransformer();
  EXPECT_EQ(T->ViewMarkerPoint(mtAnchor), (TPointF{100, 75}));
  t.w->TransformRotate180();
  // The frame's centre (40, 35) swung half round (100, 75).
  EXPECT_NEAR(T->ViewMarkerPoint(mtCenter).x, 200 - c0.x, 1e-2f);
  EXPECT_NEAR(T->ViewMarkerPoint(mtCenter).y, 150 - c0.y, 1e-2f);
  t.w->transformEnd(false);
  EXPECT_EQ(zvtest::hashDoc(p), before);
}

// While a transform runs the window is in a transform sub-mode, and the end gives the tool
// back; the cursor over the frame says what a press would do there: move inside, the
// anchor, a scale along the handle's axis, a rotation in the sector around the anchor
// (angles worked by hand from the frame 40..121 x 40..101 and its anchor (80.5, 70.5)).
TEST(WindowTransform, SubModeAndCursorsFollowTheFrame) {
  Win t;
  TPaper& p = *t.w->Paper();
  t.w->ChangeZoom(36000, false);  // 100 %
  Input in{*t.w};
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{40, 40}, TPointF{120, 100}, matNew, true));
  const TToolSubKind tool = t.w->GetToolSubMode();
  ASSERT_NE(tool, tskTransformSelection);
  ASSERT_TRUE(t.w->transformSelect());
  EXPECT_EQ(t.w->GetToolSubMode(), tskTransformSelection);
  struct Hover {
    const char* name;
    TPointF at;
    int32_t cursor;
  };
  for (const Hover& h : {Hover{"inside", {60, 60}, 39}, Hover{"anchor", {80.5f, 70.5f}, 52},
                         Hover{"right edge", {121, 70.5f}, 40}, Hover{"bottom edge", {80.5f, 101}, 42},
                         Hover{"top-left corner", {40, 40}, 43}, Hover{"beyond top-right", {140, 20}, 45},
                         Hover{"beyond left", {25, 70.5f}, 48}}) {
    SCOPED_TRACE(h.name);
    const QPoint q = in.at(h.at.x, h.at.y);
    QMouseEvent e(QEvent::MouseMove, QPointF(q), t.w->mapToGlobal(QPointF(q)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(t.w.get(), &e);
    EXPECT_EQ(t.w->cursorNumber(), h.cursor);
  }
  in.key(Qt::Key_Escape);
  EXPECT_EQ(t.w->GetToolSubMode(), tool);
  ASSERT_TRUE(t.w->transformLayer(tmScale));
  EXPECT_EQ(t.w->GetToolSubMode(), tskTransformSelectionWithLayer);
  in.key(Qt::Key_Return);
  EXPECT_EQ(t.w->GetToolSubMode(), tool);
}


// The transform's own merge passes finish no level; once it ends every level is merged,
// and a view change that shows a finished level (here smooth zoom switched) redraws at
// once rather than at the next edit.
TEST(WindowTransform, AViewChangeAfterTheEndRedrawsAtOnce) {
  for (bool apply : {true, false}) {
    SCOPED_TRACE(apply ? "applied" : "cancelled");
    Win t;
    TPaper& p = *t.w->Paper();
    t.w->ChangeZoom(45000, false);
    Input in{*t.w};
    ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
    zvtest::waitMerged(*t.w);
    ASSERT_TRUE(t.w->transformLayer(tmFreeTransform));
    in.drag(in.at(40, 40), in.at(90, 80));
    in.key(apply ? Qt::Key_Return : Qt::Key_Escape);
    ASSERT_EQ(p.FreeTransformer(), nullptr);
    auto view = [&] {
      const TMTC& im = t.w->paperViewImage();
      std::vector<uint32_t> v;
      for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) v.push_back(im.getColor(x, y));
      return v;
    };
    for (bool smooth : {false, true, false}) {
      t.w->switchSmoothZoom(smooth);
      for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      const std::vector<uint32_t> shown = view();
      t.w->BltPaperView(nullptr);
      EXPECT_TRUE(shown == view()) << "smooth " << smooth;
    }
  }
}

// Whatever way the transform ends (a layer's or a selection's, applied or cancelled, at
// rest or while the resting pass may still run), every level then marked done holds what
// a fresh merge of the paper gives, and a refused concave frame marks nothing done.
TEST(WindowTransform, EveryLevelMarkedDoneAtTheEndIsAFreshMerge) {
  auto levels = [](TPaper& p) {
    std::vector<std::vector<uint32_t>> out;
    for (int32_t k = 0; k < 5; ++k) {
      std::vector<uint32_t> v;
      if (const TTC* im = p.GetMergedImage(k))
        for (int32_t y = 0; y < im->height(); ++y)
          for (int32_t x = 0; x < im->width(); ++x) v.push_back(im->getColor(x, y));
      out.push_back(std::move(v));
    }
    return out;
  };
  for (bool selection : {false, true})
    for (bool apply : {true, false})
      for (bool wait : {true, false}) {
        SCOPED_TRACE(std::string(selection ? "selection" : "layer") + (apply ? " applied" : " cancelled") +
                     (wait ? " at rest" : " at once"));
        Win t;
        TPaper& p = *t.w->Paper();
        t.w->ChangeZoom(45000, false);
        Input in{*t.w};
        ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
        ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{30, 30}, TPointF{60, 60}, matNew, true));
        zvtest::waitMerged(*t.w);
        ASSERT_TRUE(selection ? t.w->transformSelect() : t.w->transformLayer(tmFreeTransform));
        in.drag(in.at(40, 40), in.at(90, 80));
        if (wait) zvtest::waitMerged(*t.w);
        in.key(apply ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_EQ(p.FreeTransformer(), nullptr);
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        t.w->StopMergeThread();
        const auto shown = levels(p);
        bool done[5];
        for (int32_t k = 0; k < 5; ++k) done[k] = t.w->getDoneMerge(k);
        p.makeMergedImage();
        const auto fresh = levels(p);
        for (int32_t k = 0; k < 5; ++k) {
          EXPECT_TRUE(done[k]) << "level " << k;
          if (done[k]) { EXPECT_TRUE(shown[k] == fresh[k]) << "level " << k; }
        }
      }
  // A concave frame is refused and the transform runs on: the end marks nothing.
  Win t;
  TPaper& p = *t.w->Paper();
  Input in{*t.w};
  t.w->onTransformWarning = [](const std::string&) {};
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{80, 70}, true, true));
  ASSERT_TRUE(t.w->transformLayer(tmDistort));
  t.w->StopMergeThread();
  bool before[5];
  for (int32_t k = 0; k < 5; ++k) before[k] = t.w->getDoneMerge(k);
  p.FreeTransformer()->FModify = true;
  p.FreeTransformer()->setTransformPoints(TPointF{20, 20}, TPointF{80, 20}, TPointF{50, 30}, TPointF{20, 70});
  p.FreeTransformer()->SnapViewPoints();
  in.key(Qt::Key_Return);
  ASSERT_NE(p.FreeTransformer(), nullptr);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(t.w->getDoneMerge(k), before[k]) << "level " << k;
  in.key(Qt::Key_Escape);
}

}  // namespace zvt_docwindow_DrawWindowDropReplay_test
