// The colour-range dialog on the offscreen platform: its reviewed picture, and how
// picks, modes, the tolerance and OK or Cancel change the list and the remembered
// values. To make the reference on purpose: ZV_UPDATE_REFERENCE=1 ./FmColorMask_test
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <cstdlib>

#include "../../filters/filterDoc.h"
#include "../../ui/QtTestApp.h"
#include "dialogs/selection/FmColorMask.h"
#include "ReferencePicture.h"

namespace zvt_dialogs_selection_FmColorMask_test {

using namespace zv;

namespace {

// Red on the left, blue on the right, a grey ramp below and a transparent corner.
void source(TMTC& t) {
  t.Resize(120, 80);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      sBGRA p = x < 60 ? sBGRA{30, 20, 230, 255} : sBGRA{220, 60, 20, 255};
      if (y >= 60) p = sBGRA{uint8_t(x * 2), uint8_t(x * 2), uint8_t(x * 2), 255};
      if (x < 10 && y < 10) p = sBGRA{0, 0, 0, 0};
      *t.pixel(x, y) = p;
    }
}

struct Dlg : zvtest::QtFixture {
  zvtest::FilterDoc doc;
  TMTC src;
  std::unique_ptr<TFormColorMask> d;
  std::vector<QString> warnings;
  Dlg() {
    source(src);
    EXPECT_TRUE(doc.make(src));
    CColorRangeModel::remembered() = {};
    d = std::make_unique<TFormColorMask>();
    d->onWarning = [this](const QString& t) { warnings.push_back(t); };
    d->SetParams(doc.paper.get(), doc.idx, src, src, 0xFFE61E14u);
  }
  // The dialog point over document pixel (x, y) at the frame's opening 100 %: the frame
  // sits at (8, 8), its paint box 192 x 196 at (0, 26), the 120 x 80 picture centred in it
  // at ((192 - 120) / 2, (196 - 80) / 2) = (36, 58).
  QPoint onLayer(int x, int y) const { return {8 + 36 + x, 8 + 26 + 58 + y}; }
  void keys(Qt::KeyboardModifiers m) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F13, m);
    QApplication::sendEvent(d.get(), &e);
  }
};

}  // namespace

TEST_F(Dlg, MatchesItsReviewedPicture) {
  d->PickFromLayer(onLayer(90, 30));  // blue replaces the draw colour in the new mode
  keys(Qt::ShiftModifier);
  d->PickFromLayer(onLayer(100, 70));  // and a light grey is added
  keys(Qt::NoModifier);
  d->show();
  const QImage shot = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../dialogs/selection/reference/colour-range.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("colour-range"), 60);
}

TEST_F(Dlg, PicksFollowTheModeAndTheList) {
  const CColorRangeModel& m = d->Model();
  // Opening: the draw colour in add sense with the remembered tolerance.
  ASSERT_EQ(m.Colors().size(), 1u);
  EXPECT_EQ(m.Colors()[0].col, 0xFFE61E14u);
  EXPECT_EQ(+m.Colors()[0].sign, 1);
  EXPECT_EQ(+m.Colors()[0].range, 50);
  // The red half is selected in the preview, the blue half not.
  EXPECT_EQ(*m.PreviewSelection().byteAt(20, 50), 255);
  EXPECT_EQ(*m.PreviewSelection().byteAt(170, 50), 0);
  // A transparent pixel picks nothing.
  EXPECT_FALSE(d->PickFromLayer(onLayer(2, 2)));
  EXPECT_EQ(m.Colors().size(), 1u);
  // Shift while the group is on new: add; the same colour twice leaves one entry.
  keys(Qt::ShiftModifier);
  EXPECT_EQ(m.PicMode(), modePlus);
  ASSERT_TRUE(d->PickFromLayer(onLayer(90, 30)));
  ASSERT_TRUE(d->PickFromLayer(onLayer(91, 31)));
  ASSERT_EQ(m.Colors().size(), 2u);
  EXPECT_EQ(m.Colors()[1].col & 0xFFFFFFu, 0x143CDCu);
  EXPECT_EQ(*m.PreviewSelection().byteAt(170, 50), 255);
  // Ctrl: subtract, a separate entry of the same colour; Shift and Ctrl pan instead.
  keys(Qt::ControlModifier);
  EXPECT_EQ(m.PicMode(), modeMinus);
  ASSERT_TRUE(d->PickFromLayer(onLayer(90, 30)));
  EXPECT_EQ(m.Colors().size(), 3u);
  EXPECT_EQ(*m.PreviewSelection().byteAt(170, 50), 0);
  keys(Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(d->isMoveMode());
  EXPECT_FALSE(d->PickFromLayer(onLayer(30, 30)));
  keys(Qt::NoModifier);
  EXPECT_EQ(m.PicMode(), modeNomal);
  // The new mode starts the list again.
  ASSERT_TRUE(d->PickFromLayer(onLayer(30, 30)));
  EXPECT_EQ(m.Colors().size(), 1u);
}

TEST_F(Dlg, TheToleranceIsTheLastColoursAndAFullListRefuses) {
  keys(Qt::ShiftModifier);
  ASSERT_TRUE(d->PickFromLayer(onLayer(90, 30)));
  d->SetCurRange(7);
  const CColorRangeModel& m = d->Model();
  EXPECT_EQ(+m.Colors()[0].range, 50);
  EXPECT_EQ(+m.Colors()[1].range, 7);
  // Fill the list to 256 with distinct greys, then the next pick is refused and said.
  for (int x = 0; m.Colors().size() < 256 && x < 120; ++x) d->PickFromLayer(onLayer(x, 65));
  CColorRangeModel& mm = d->Model();
  for (int g = 0; mm.Colors().size() < 256; ++g) mm.Pick(sBGRA{uint8_t(g), 7, 9, 255});
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(d->PickFromLayer(onLayer(30, 30)));
  EXPECT_EQ(m.Colors().size(), 256u);
  ASSERT_EQ(warnings.size(), 1u);
}

TEST_F(Dlg, OkRemembersAndCancelForgets) {
  d->SetCurRange(80);
  d->SetCurTarget(1);
  d->ButtonCancel->click();
  EXPECT_EQ(CColorRangeModel::remembered().tolerance, 50);
  EXPECT_EQ(CColorRangeModel::remembered().target, 0);
  d->ButtonOK->click();
  EXPECT_EQ(CColorRangeModel::remembered().tolerance, 80);
  EXPECT_EQ(CColorRangeModel::remembered().target, 1);
  SColorMask p;
  std::vector<SPicCol> cols;
  d->GetParameter(p, cols);
  EXPECT_EQ(p.isVRAM, 1);
  EXPECT_EQ(p.cnt, int32_t(cols.size()));
  EXPECT_EQ(+cols.back().range, 80);
}

// The layer frame zooms and pans while the picks still land on the pixel under the pointer;
// in the hand mode a drag pans instead of picking, and the target list is the frame's own.
TEST_F(Dlg, TheLayerFramePicksAtItsZoomAndPansInTheHandMode) {
  TPreviewLayerWidget& f = *d->PreviewLayer1;
  SPreviewGeometry& g = f.Model().geometry();
  EXPECT_EQ(g.cropW, 120);
  EXPECT_EQ(g.cropH, 80);
  // 400 %: 480 x 320 clipped to the 190 x 194 picture, a crop of 48 x 49 (190 / 4 and
  // 194 / 4 rounded), centred: (120 - 48) / 2 = 36, (80 - 49) / 2 = 15 (the shrink moves by
  // (48 - 120) div 2 = -36 and (49 - 80) div 2 = -15 from 0).
  g.setZoom(400);
  f.Model().Render();
  EXPECT_EQ(g.cropW, 48);
  EXPECT_EQ(g.cropH, 49);
  EXPECT_EQ(g.srcLeft, 36);
  EXPECT_EQ(g.srcTop, 15);
  // Dialog point (8 + 1 + 4 k, 8 + 26 + 1 + 4 j) is crop pixel (k, j): document (36 + k, 15 + j).
  const auto at = [](int k, int j) { return QPoint(9 + 4 * k + 2, 35 + 4 * j + 2); };
  keys(Qt::ShiftModifier);
  ASSERT_TRUE(d->PickFromLayer(at(30, 5)));  // document (66, 20): blue
  EXPECT_EQ(d->Model().Colors().back().col & 0xFFFFFFu, 0x143CDCu);
  ASSERT_TRUE(d->PickFromLayer(at(10, 46)));  // document (46, 61): grey 92
  EXPECT_EQ(d->Model().Colors().back().col & 0xFFFFFFu, 0x5C5C5Cu);
  keys(Qt::NoModifier);
  // The hand: a drag of 8 pixels to the left moves the crop 2 pixels right, and nothing is picked.
  d->findChildren<QRadioButton*>()[3]->click();
  ASSERT_TRUE(d->isMoveMode());
  const size_t n = d->Model().Colors().size();
  const QPoint p0 = at(20, 20) - f.pos();
  QMouseEvent down(QEvent::MouseButtonPress, p0, f.mapToGlobal(p0), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(&f, &down);
  const QPoint p1 = p0 - QPoint(8, 0);
  QMouseEvent move(QEvent::MouseMove, p1, f.mapToGlobal(p1), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&f, &move);
  QMouseEvent up(QEvent::MouseButtonRelease, p1, f.mapToGlobal(p1), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(&f, &up);
  EXPECT_EQ(g.srcLeft, 38);
  EXPECT_EQ(d->Model().Colors().size(), n);
  // Out of the hand mode a drag picks at the press and does not pan.
  d->findChildren<QRadioButton*>()[1]->click();
  QApplication::sendEvent(&f, &down);
  QApplication::sendEvent(&f, &move);
  QApplication::sendEvent(&f, &up);
  EXPECT_EQ(g.srcLeft, 38);
  EXPECT_EQ(d->Model().Colors().size(), n + 1);
  // The frame's list is the dialog's target.
  f.ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(d->CurTarget(), 1);
  EXPECT_EQ(d->Model().Param().isVRAM, 1);
}

}  // namespace zvt_dialogs_selection_FmColorMask_test
