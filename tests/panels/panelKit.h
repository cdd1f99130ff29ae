// What the document panel tests share: a recorded window on a new paper, a fixture
// document with an expanded and a collapsed set, clicks on list rows, and the replay of
// what the paper recorded into a fresh paper.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <memory>
#include <algorithm>
#include <string>

#include "../docwindow/drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../ui/QtTestApp.h"
#include "brush/Stroke.h"
#include "docwindow/DrawWindow.h"
#include "playback/paperPlayback.h"
#include "ui/zVListView.h"

namespace zvtest {

struct PanelWin {
  zv::TStroke pen;
  std::unique_ptr<zv::TDrawWindow> w;
  PanelWin() {
    qtApp();
    w = openWindow(pen, 320, 240);
  }
  zv::TPaper& paper() const { return *w->Paper(); }
  uint32_t events() const { return paper().getEventRecorder()->EventCount(); }
};

// The fixture's flat list: 0 bottom, 1 [A, 2 a1, 3 A], 4 [B, 5 b1, 6 b2, 7 B], 8 top;
// set A expanded, set B collapsed.
inline void buildSetFixture(zv::TPaper& p) {
  using namespace zv;
  const int w = p.PaperSize().x, h = p.PaperSize().y;
  ASSERT_TRUE(p.eventLayersetCreate(1, LM_STD, "A", true));
  ASSERT_TRUE(p.eventLayerAddFastEx(p.FlowImage(), 2, w, h, LM_STD, 255, 0, "a1", true, true));
  ASSERT_TRUE(p.eventLayersetCreate(4, LM_STD, "B", true));
  ASSERT_TRUE(p.eventLayerAddFastEx(p.FlowImage(), 5, w, h, LM_STD, 255, 0, "b1", true, true));
  ASSERT_TRUE(p.eventLayerAddFastEx(p.FlowImage(), 6, w, h, LM_STD, 255, 0, "b2", true, true));
  ASSERT_TRUE(p.eventLayerAddFastEx(p.FlowImage(), 8, w, h, LM_STD, 255, 0, "top", true, true));
  ASSERT_EQ(p.getLayerCount(), 9);
  for (int i : {1, 4}) ASSERT_EQ(p.getLayerData(i)->layerType(), ltSetBegin) << i;
  for (int i : {3, 7}) ASSERT_EQ(p.getLayerData(i)->layerType(), ltSetEnd) << i;
  p.eventLayersetExpand(7);
  ASSERT_FALSE(p.getLayerData(7)->FIsExpand);
}

// The client point of a row of a list, x pixels into the item area.
inline QPoint rowPoint(const zv::TzVListView& l, int row, int x) {
  const zv::TRect r = l.GetItemRect(row);
  return {l.InnerRect().Left + x, l.InnerRect().Top + (r.Top + r.Bottom) / 2};
}

inline void mouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs,
                  Qt::KeyboardModifiers m = Qt::NoModifier) {
  QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, m);
  QApplication::sendEvent(w, &e);
}
inline void click(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
  mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, m);
  mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, m);
}

// Saves what the paper recorded, plays it into a fresh paper and answers what look
// says of it.
template <class F>
auto replayLook(zv::TPaper& src, F look) {
  using namespace zv;
  namespace fs = std::filesystem;
  const fs::path f = fs::temp_directory_path() / ("zv_panel_replay_" + std::to_string(getpid()) + ".ze6");
  PaperEventDoc doc(src);
  EXPECT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper out(&headlessPaperHost(), 64, 64);
  EXPECT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  fs::remove(f);
  // Which layer is active is no recorded state (each recorded command names its own
  // target layer), so the replay is compared with the live document's choice.
  // Folding a set in the list is a view of the document, not an edit: it is not recorded.
  for (int i = 0; i < std::min(out.getLayerCount(), src.getLayerCount()); ++i)
    out.getLayerData(i)->FIsExpand = src.getLayerData(i)->FIsExpand;
  if (out.ActiveLayer() != src.ActiveLayer()) out.EventLayerActive(out.FlowImage(), src.ActiveLayer(), src.EditMode());
  return look(out);
}

// The same, answering the replayed document's hash.
inline uint64_t replayHash(zv::TPaper& src) {
  return replayLook(src, [](zv::TPaper& out) { return hashDoc(out); });
}

// Starts a pen stroke on the window (the edit gate refuses list commands until it ends).
inline void penDown(zv::TDrawWindow& w, bool down) {
  zv::TDrawWindow::TStylusPacket s;
  s.x = 60;
  s.y = 60;
  s.pressure = 0.5f;
  s.DeviceKind = 1;
  w.AddRealTimeStylusPacket(down ? zv::TDrawWindow::kStylusDown : zv::TDrawWindow::kStylusUp, s);
}

}  // namespace zvtest
