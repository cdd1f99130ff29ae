// The window's own tools on the offscreen platform: undo and redo that bring the view
// back, the cursor of a tool that cannot act, the overlays on the screen image (grid,
// ants, ruler guides), grid-snapped strokes, files dropped on the window, and a
// painted window saved and rendered by another process to the same pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "drawWindowKit.h"
#include "../document/textOf.h"
#include "profile/AppProfile.h"
#include "app/OpenDocument.h"
#include "app/WindowBounds.h"
#include "brush/BrushParam6.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "pixels/mask2Mngr.h"
#include "rulers/RadiantRuler.h"

namespace zvt_docwindow_DrawWindowTools_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "DrawWindowTools_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

using zvtest::pencil;

fs::path shotDir() {
  const fs::path d = "/tmp/h2223shots";
  std::error_code ec;
  fs::create_directories(d, ec);
  return d;
}

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  explicit Win(int32_t pw = 200, int32_t ph = 150, QSize size = {320, 240}) {
    app();
    pen.SetDrawColor(0xFF000000u);
    w = std::make_unique<TDrawWindow>(pen);
    w->resize(size);
    EXPECT_TRUE(w->CreateNewPaper("t", pw, ph, 72, false, false));
    w->SetBrushParam(pencil());
    w->UpdateFirstView();
    w->show();
    QApplication::processEvents();
    w->ChangeZoom(36000, false);
  }
  void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &e);
  }
  void mouseStroke(QPoint a, QPoint b, int n) {
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= n; ++i) mouse(QEvent::MouseMove, a + (b - a) * i / n, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  }
  void tabletStroke(QPointF a, QPointF b, int n) {
    const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
      QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                     Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
      QApplication::sendEvent(w.get(), &e);
    };
    ev(QEvent::TabletPress, a, 0.8, Qt::LeftButton);
    for (int i = 1; i <= n; ++i) ev(QEvent::TabletMove, a + (b - a) * (double(i) / n), 0.8, Qt::LeftButton);
    ev(QEvent::TabletRelease, b, 0, Qt::NoButton);
  }
  void waitMerged() { zvtest::waitMerged(*w); }
  int darkPixels() const {
    const TTC* m = w->Paper()->GetMergedImage(0);
    int n = 0;
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) n += (m->getColor(x, y) & 0xFF) < 128;
    return n;
  }
  // The view's pixel at a paper pixel's centre.
  QPoint viewOf(int32_t x, int32_t y) const {
    const TPoint v = w->View().PaperPos2ViewPosI(TPointF{x + 0.5f, y + 0.5f}, 0);
    return {v.x, v.y};
  }
};

}  // namespace

TEST(DrawWindowTools, UndoAndRedoBringTheViewAlong) {
  Win t;
  t.mouseStroke({60, 60}, {250, 180}, 30);
  t.waitMerged();
  const int painted = t.darkPixels();
  ASSERT_GT(painted, 100);
  ASSERT_TRUE(t.w->canUndo());
  // Refused while a mouse button is held.
  t.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
  udUpdateType ut = 0;
  EXPECT_FALSE(t.w->Undo(ut));
  t.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton, Qt::NoButton);
  ASSERT_TRUE(t.w->Undo(ut));
  t.waitMerged();
  EXPECT_EQ(t.darkPixels(), 0);
  const QPoint mid = t.viewOf(100, 75);
  EXPECT_EQ(t.w->paperViewImage().getColor(mid.x(), mid.y()) & 0xFFFFFF, 0xFFFFFFu);
  ASSERT_TRUE(t.w->canRedo());
  ASSERT_TRUE(t.w->Redo(ut));
  t.waitMerged();
  EXPECT_EQ(t.darkPixels(), painted);
  // The view shows the redone stroke: some view pixel inside the paper is dark again.
  int darkView = 0;
  const TMTC& v = t.w->paperViewImage();
  for (int32_t y = 0; y < t.w->View().FViewportSize.y; ++y)
    for (int32_t x = 0; x < t.w->View().FViewportSize.x; ++x) darkView += (v.getColor(x, y) & 0xFF) < 128;
  EXPECT_GT(darkView, 100);
  // Undoing a selection takes its ants off the window.
  ASSERT_TRUE(t.w->Paper()->eventSelectRect(t.w->Paper()->FlowImage(), t.w->Paper()->ActiveLayer(),
                                            TPointF{20, 20}, TPointF{90, 80}, matNew, true));
  t.w->UpdateAnts();
  ASSERT_FALSE(t.w->ants().empty());
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_TRUE(ut & udutMask);
  EXPECT_TRUE(t.w->ants().empty());
  // Undoing a crop gives the view its paper size back.
  ASSERT_TRUE(t.w->Paper()->eventEditCrop2(t.w->Paper()->FlowImage(), t.w->Paper()->ActiveLayer(),
                                           sBox{10, 10, 60, 40}, true, 0));
  t.w->refreshAfterPlayback(true);
  EXPECT_EQ(t.w->View().FPaperSize.x, 60);
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_TRUE((ut & udutCanvas) && (ut & udutRepos));
  EXPECT_EQ(t.w->View().FPaperSize.x, 200);
  EXPECT_EQ(t.w->View().FPaperSize.y, 150);
  t.waitMerged();
  EXPECT_EQ(t.darkPixels(), painted);
}

TEST(DrawWindowTools, ALockedLayerShowsTheUnavailableCursorAndTakesNoStroke) {
  Win t;
  t.w->UpdateControls(100, 100);
  EXPECT_EQ(t.w->cursorNumber(), 0);  // the outline stands for the cursor
  t.w->showGhostCenter = true;
  t.w->UpdateControls(100, 100);
  EXPECT_EQ(t.w->cursorNumber(), TDrawWindow::kCursorDefault);
  ASSERT_TRUE(t.w->Paper()->EventMultipleLayersLocked({t.w->Paper()->ActiveLayer()}, true, false));
  ASSERT_TRUE(t.w->Paper()->ActiveLayerIsLocked());
  EXPECT_FALSE(t.w->canUseTools());
  t.mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(t.w->cursorNumber(), TDrawWindow::kCursorNoTool);
  EXPECT_EQ(t.w->cursor().shape(), Qt::ForbiddenCursor);
  // The hand still works on a locked layer.
  t.w->SetFixToolSubMode(tskGrabberPosition, true);  // a new tool sets its cursor at once
  EXPECT_TRUE(t.w->canUseTools());
  EXPECT_EQ(t.w->cursorNumber(), 100 + int(tskGrabberPosition));
}

TEST(DrawWindowTools, TheClassicEraserFollowsTheLayersTransparencyLockAnUndoGaveBack) {
  // The window's own pen at the second paint level, erasing across the opaque first
  // layer: the layer's transparency lock as the stroke starts decides whether the alpha
  // goes down, also when the last step that changed the lock was an undo or a redo.
  struct Case {
    const char* name;
    std::vector<int> steps;  // 1 lock, 0 unlock, -1 undo, -2 redo
    bool erases;
  };
  const Case cases[] = {{"never locked", {}, true},        {"lock undone", {1, -1}, true},
                        {"lock redone", {1, -1, -2}, false}, {"unlock undone", {1, 0, -1}, false},
                        {"locked", {1}, false},            {"unlock redone", {1, 0, -1, -2}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win t;
    TPaper& p = *t.w->Paper();
    ASSERT_TRUE(p.switchPaintLevel(PAINT_LEVEL_zV2));
    t.pen.SetDrawMode(DM_ERASE);
    t.pen.SetPenWidth(12);
    t.pen.setOpaque(1.0f);
    for (int s : c.steps) {
      udUpdateType ut = 0;
      const bool ok = s >= 0    ? p.EventMultipleLayersMaskProtect({p.ActiveLayer()}, s == 1, true)
                      : s == -1 ? t.w->Undo(ut)
                                : t.w->Redo(ut);
      ASSERT_TRUE(ok) << s;
    }
    const bool locked = p.getActiveLayerData()->MaskProtected();
    ASSERT_EQ(locked, !c.erases);
    const int32_t undo = p.getUndoMngr()->getUndoCnt();
    t.mouseStroke(t.viewOf(20, 75), t.viewOf(180, 75), 16);
    t.waitMerged();
    ASSERT_EQ(p.getUndoMngr()->getUndoCnt(), undo + 1);
    CBlockVMTC& img = *p.getActiveLayerData()->GetImage(0);
    EXPECT_EQ((img.getColor(100, 75) >> 24) < 128, c.erases);
    EXPECT_EQ(img.getColor(100, 20) >> 24, 255u);
  }
}

TEST(DrawWindowTools, APressOnATextLayerPaintsNothingAndLeavesTheDocumentAsItWas) {
  Win t;
  TPaper& p = *t.w->Paper();
  sBox box{};
  ASSERT_TRUE(p.eventDrawText(1, zvtest::textOf(u"Ab", 30, 0xFF2040C0u), {20, 20}, box, false, true, false));
  ASSERT_TRUE(p.getActiveLayerData()->isTextLayer());
  t.waitMerged();
  p.setModified(false);
  const int32_t undo = p.getUndoMngr()->getUndoCnt();
  const int dark = t.darkPixels();
  EXPECT_FALSE(t.w->canUseTools());
  t.mouseStroke(t.viewOf(10, 100), t.viewOf(190, 100), 8);
  t.waitMerged();
  EXPECT_FALSE(p.Modified());
  EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), undo);
  EXPECT_EQ(t.darkPixels(), dark);
  // The same stroke on the raster layer below paints.
  p.EventLayerActive(p.FlowImage(), 0, emLayerImage);
  ASSERT_TRUE(t.w->canUseTools());
  t.mouseStroke(t.viewOf(10, 100), t.viewOf(190, 100), 8);
  t.waitMerged();
  EXPECT_TRUE(p.Modified());
  EXPECT_GT(t.darkPixels(), dark);
}

TEST(DrawWindowTools, TheBrushOutlineGoesWhenThePointerMovesOntoAScrollBar) {
  Win t;
  for (QScrollBar* bar : {t.w->HorzScrollBar(), t.w->VertScrollBar()}) {
    t.mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(t.w->ghostVisible());
    // The window itself is not left: only the bar is entered.
    QEnterEvent enter(QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), bar->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(bar, &enter);
    EXPECT_FALSE(t.w->ghostVisible()) << (bar == t.w->HorzScrollBar() ? "horizontal" : "vertical");
  }
}

TEST(DrawWindowTools, OverlaysReachTheScreenNotTheView) {
  Win t(200, 150, {320, 240});
  t.w->brushGhost = false;
  t.w->gridSize = {20, 20};
  t.w->gridColor = 0xFF2040C0u;
  t.w->setGridVisible(true);
  ASSERT_TRUE(t.w->Paper()->eventSelectRect(t.w->Paper()->FlowImage(), t.w->Paper()->ActiveLayer(),
                                            TPointF{45, 35}, TPointF{125, 105}, matNew, false));
  t.w->UpdateAnts();
  ASSERT_FALSE(t.w->ants().empty());
  // A radiant ruler, visible and active, centred on the paper.
  TPaper& P = *t.w->Paper();
  ASSERT_TRUE(P.eventRulerAddFast(0, u"r", typeRulerRadiation, 255, sRect{80, 55, 120, 95}, false));
  ASSERT_TRUE(P.eventRulerVisible(P.getRulerMngr()->activeIndex(), true, false));
  t.w->makeRulerImage();
  t.mouseStroke({70, 70}, {230, 160}, 20);
  t.waitMerged();
  t.w->repaint();
  const QImage shot = t.w->grab().toImage();
  shot.save(QString::fromStdString((shotDir() / "overlays.png").string()));
  // The grid line at paper x = 20 (between selection and stroke) is on the screen in
  // the grid colour and the composed view there is still paper white.
  const QPoint g = t.viewOf(20, 12);
  const QPoint gl(t.w->View().PaperPos2ViewPosI(TPoint{20, 12}, 0).x, g.y());
  EXPECT_EQ(shot.pixel(gl) & 0xFFFFFF, 0x2040C0u);
  EXPECT_EQ(t.w->paperViewImage().getColor(gl.x(), gl.y()) & 0xFFFFFF, 0xFFFFFFu);
  // The selection's top-left corner is an ant, black or white.
  const QPoint c = t.viewOf(45, 35);
  const uint32_t ant = shot.pixel(c) & 0xFFFFFF;
  EXPECT_TRUE(ant == 0xFFFFFFu || ant == 0u) << std::hex << ant;
  EXPECT_TRUE(t.w->ants().at(c.x(), c.y()));
  // Outside every overlay the screen equals the view.
  const QPoint plain = t.viewOf(195, 135);
  EXPECT_EQ(shot.pixel(plain) & 0xFFFFFF, t.w->paperViewImage().getColor(plain.x(), plain.y()) & 0xFFFFFF);
  // A circle ruler made active instead is drawn about its centre on the paper.
  ASSERT_TRUE(P.eventRulerAddFast(0, u"c", typeRulerCircle, 255, sRect{60, 40, 140, 110}, false));
  ASSERT_TRUE(P.eventRulerVisible(P.getRulerMngr()->activeIndex(), true, false));
  t.w->setGridVisible(false);
  t.w->makeRulerImage();
  t.w->repaint();
  const QImage circle = t.w->grab().toImage();
  circle.save(QString::fromStdString((shotDir() / "circle_ruler.png").string()));
  int changed = 0;
  for (int y = 0; y < circle.height(); ++y)
    for (int x = 0; x < circle.width(); ++x) changed += circle.pixel(x, y) != shot.pixel(x, y);
  EXPECT_GT(changed, 100);
  t.w->setGridVisible(true);
  // Hiding the grid removes it from the screen.
  t.w->setGridVisible(false);
  t.w->repaint();
  EXPECT_EQ(t.w->grab().toImage().pixel(gl) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DrawWindowTools, GridSnapKeepsAStrokeOnOneLine) {
  Win t(200, 150, {320, 240});
  t.w->gridSize = {10, 10};
  t.w->setGridVisible(true);
  t.w->bSnap = true;
  t.w->setSnapGrid(true);  // the window starts with the rulers chosen
  ASSERT_TRUE(t.w->canSnapGrid());
  std::vector<TStrokePacket> got;
  t.w->onStrokeSample = [&](const TStrokePacket& p) { got.push_back(p); };
  // A wavy, mostly horizontal drag that starts near paper y = 52.
  const QPoint a = t.viewOf(30, 52);
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 40; ++i)
    t.mouse(QEvent::MouseMove, a + QPoint(3 * i, (i % 5) - 2), Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, a + QPoint(120, 0), Qt::LeftButton, Qt::NoButton);
  ASSERT_GT(got.size(), 10u);
  for (const TStrokePacket& p : got) EXPECT_FLOAT_EQ(float(p.y), 50.0f);
  EXPECT_FALSE(t.w->isStrokingNow());
  // The pen takes the same road: a tablet stroke near x = 71 going down follows x = 70.
  got.clear();
  const QPoint pa = t.viewOf(71, 20), pb = t.viewOf(74, 120);
  t.tabletStroke(QPointF(pa), QPointF(pb), 30);
  ASSERT_GT(got.size(), 10u);
  for (const TStrokePacket& p : got) EXPECT_FLOAT_EQ(float(p.x), 70.0f);
  // With the snap switched to the rulers and no ruler, nothing snaps.
  t.w->FSnapType = TDrawWindow::sntSnapRuler;
  EXPECT_FALSE(t.w->canSnapGrid());
  EXPECT_FALSE(t.w->canSnapRuler());
  // A visible radiant ruler keeps every sample on the ray through its centre and the
  // stroke's start, however the pointer wanders.
  TPaper& P = *t.w->Paper();
  ASSERT_TRUE(P.eventRulerAddFast(0, u"r", typeRulerRadiation, 255, sRect{80, 55, 120, 95}, false));
  ASSERT_TRUE(P.eventRulerVisible(P.getRulerMngr()->activeIndex(), true, false));
  ASSERT_TRUE(t.w->canSnapRuler());
  const auto* rad = dynamic_cast<const TRadiantData*>(P.getRulerMngr()->getActiveData());
  ASSERT_NE(rad, nullptr);
  const TPointF c = rad->FRulerData.pos;
  got.clear();
  const QPoint b = t.viewOf(150, 100);
  t.mouse(QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 30; ++i)
    t.mouse(QEvent::MouseMove, b + QPoint(2 * i, i + 4 * (i % 3)), Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, b + QPoint(60, 30), Qt::LeftButton, Qt::NoButton);
  ASSERT_GT(got.size(), 10u);
  const double sx = got.front().x - c.x, sy = got.front().y - c.y;
  const double len = std::hypot(sx, sy);
  for (const TStrokePacket& p : got) {
    const double cross = (double(p.x) - c.x) * sy - (double(p.y) - c.y) * sx;
    EXPECT_NEAR(cross / len, 0.0, 0.05);  // distance from the ray in paper pixels
  }
}

TEST(DrawWindowTools, DroppedFilesOpenAndFailuresAreNamed) {
  Win t;
  std::vector<std::string> opened;
  t.w->openDroppedFile = [&](const std::string& f) {
    opened.push_back(f);
    return true;
  };
  QMimeData md;
  md.setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl(QStringLiteral("https://example.invalid/x.png")),
              QUrl::fromLocalFile("/tmp/c.zvi")});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t.w.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t.w.get(), &drop);
  // Only local files, in order, with their names as they are.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "/tmp/a b.png");
  EXPECT_EQ(opened[1], "/tmp/c.zvi");
}

TEST(DrawWindowTools, LastWindowBoundsAreStoredInTheNormalStateOnly) {
  app();
  CAppProfile p;
  p.FLastWindowWidth = p.FLastWindowHeight = -1;
  QWidget a;
  a.move(40, 50);
  a.resize(300, 200);
  ASSERT_TRUE(storeLastWindowBounds(p, a));
  EXPECT_EQ(p.FLastWindowPos.x, a.x());
  EXPECT_EQ(p.FLastWindowWidth, 300);
  EXPECT_EQ(p.FLastWindowHeight, 200);
  QWidget m;
  m.showMaximized();
  EXPECT_FALSE(storeLastWindowBounds(p, m));
  // A shown document window keeps the profile's bounds as it is sized.
  Win t;
  t.w->onBoundsChanged = [&p](TDrawWindow& d) { storeLastWindowBounds(p, d); };
  t.w->resize(333, 222);
  QApplication::processEvents();
  EXPECT_EQ(p.FLastWindowWidth, 333);
  EXPECT_EQ(p.FLastWindowHeight, 222);
}

TEST(DrawWindowTools, PaintedSavedAndRenderedHeadlessGiveTheSamePixels) {
  const fs::path dir = fs::temp_directory_path() / ("zv_paint_save_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Win t(180, 120, {260, 200});
  t.tabletStroke({40, 50}, {220, 150}, 40);
  t.tabletStroke({200, 40}, {60, 160}, 40);
  t.waitMerged();
  t.w->repaint();
  const QImage shown = t.w->grab().toImage();
  t.w->filePath = (dir / "painted.zvi").string();
  ASSERT_EQ(saveDocumentWindow(*t.w), int(TDrawWindow::eSaveResult::saved));
  EXPECT_FALSE(t.w->Paper()->Modified());
  // Another process opens the saved document and renders it with no display.
  const std::string png = (dir / "render.png").string();
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(ZV_ZVTOOL_PATH) +
                          " doc-render " + t.w->filePath + " " + png + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const QImage rendered(QString::fromStdString(png));
  ASSERT_EQ(rendered.size(), QSize(180, 120));
  int bad = 0, dark = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 180; ++x) {
      const QPoint v = t.viewOf(x, y);
      const QRgb s = shown.pixel(v), r = rendered.pixel(x, y);
      bad += (s & 0xFFFFFF) != (r & 0xFFFFFF);
      dark += qRed(r) < 128;
    }
  EXPECT_GT(dark, 300);
  EXPECT_EQ(bad, 0);
  fs::remove_all(dir);
}

}  // namespace zvt_docwindow_DrawWindowTools_test
