// What the window tests share: a window shown on a new 200 x 150 paper, a hard black
// pencil of 6 pixels, waiting for the merge passes to run to their end, and a tool
// list of one window dropped onto another.
#pragma once
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "brush/BrushParam6.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/ToolWindow.h"

namespace zvtest {

// A window of the given size on a new 200 x 150 paper, shown and laid out. The test
// makes its QApplication first.
inline std::unique_ptr<zv::TDrawWindow> openWindow(zv::TStroke& pen, int width, int height) {
  auto w = std::make_unique<zv::TDrawWindow>(pen);
  w->resize(width, height);
  EXPECT_TRUE(w->CreateNewPaper("t", 200, 150, 72, false, false));
  w->UpdateFirstView();
  w->show();
  QApplication::processEvents();
  return w;
}

inline zv::TBrushParam pencil() {
  zv::TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = 6;
  b.opacity = 100;
  b.hardness = 1;
  b.color = zv::sBGRA::fromU32(0xFF000000u);
  return b;
}

// Runs the event loop until the merge thread is idle and every level is merged (at most
// about five seconds).
inline void waitMerged(zv::TDrawWindow& w) {
  for (int i = 0; i < 5000; ++i) {
    QApplication::processEvents();
    bool done = w.mergeThreadIdle();
    for (int l = 0; l < 5; ++l) done = done && w.getDoneMerge(l);
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QApplication::processEvents();
}

// A tool window whose lists show the window `shown`, with entry `selection` picked.
struct ListToolWindow : zv::IToolWindow {
  zv::TDrawWindow* shown = nullptr;
  int32_t selection = -1;
  zv::TDrawWindow* listWindow(eToolList) const override { return shown; }
  int32_t listSelection(eToolList) const override { return selection; }
};

// Drags the named tool list ("layers", "masks", "rulers") onto the window and drops it;
// false when the window refuses the drag.
inline bool dropList(zv::TDrawWindow& w, const char* list) {
  QMimeData md;
  md.setData(zv::TDrawWindow::kToolListMime, QByteArray(list));
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  return true;
}

}  // namespace zvtest
