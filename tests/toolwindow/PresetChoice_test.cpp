// A brush preset chosen in the tool window paints with the preset's brush, and the
// recording of that painting replays to the same document.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <unistd.h>

#include "../docwindow/drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "../ui/QtTestApp.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"
#include "toolwindow/ToolForm.h"

using namespace zv;
namespace fs = std::filesystem;

TEST(PresetChoice, ThePresetsStrokeIsPaintedAndReplays) {
  zvtest::qtApp();
  CAppProfile profile;
  TStroke pen;
  TToolForm tf(profile, pen, 96);
  CPenMethodMngr& list = tf.Presets().PenMtdMngr();
  TPaintParam wash(pmWaterColor6);
  wash.FItemName = "wash";
  wash.FDiameter = 30;
  wash.FDensity = 0.6f;
  wash.FEffect2 = 40;
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  ASSERT_TRUE(wash.Write(b.get()));
  const int idx = list.appendMethod(std::move(b));
  ASSERT_GE(idx, 0);

  pen.SetDrawColor(0xFF3060A0u);
  auto w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  tf.SetWindow(w.get());
  ASSERT_TRUE(tf.ChoosePreset(idx));
  EXPECT_EQ(tf.ToolMode(), tdWaterColor6);
  EXPECT_EQ(list.getCurIndex(), idx);
  EXPECT_FLOAT_EQ(tf.LastBrushParam().diameter, 30);
  EXPECT_FLOAT_EQ(tf.LastBrushParam().opacity, 60);
  EXPECT_TRUE(tf.LastBrushParam().mixColor);
  EXPECT_FALSE(tf.ChoosePreset(list.count()));

  const auto ev = [&](QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(w.get(), &e);
  };
  const QPointF a(40, 60), c(270, 170);
  ev(QEvent::TabletPress, a, 0.9, Qt::LeftButton);
  for (int i = 1; i <= 30; ++i) ev(QEvent::TabletMove, a + (c - a) * (double(i) / 30), 0.9, Qt::LeftButton);
  ev(QEvent::TabletRelease, c, 0, Qt::NoButton);
  zvtest::waitMerged(*w);
  TPaper& p = *w->Paper();
  EXPECT_GE(p.__getEventMngr()->EventCount(), 1u);
  const uint64_t live = zvtest::hashDoc(p);
  const fs::path f = fs::temp_directory_path() / ("zv_presetchoice_" + std::to_string(getpid()) + ".ze6");
  zvtest::PaperEventDoc doc(p);
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper out(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(out, f.string()), +ersOK);
  TPlaybackDriver driver(out);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(out)->faultText();
  EndEventPlaying(out);
  fs::remove(f);
  EXPECT_EQ(zvtest::hashDoc(out), live);
  tf.SetWindow(nullptr);
}
