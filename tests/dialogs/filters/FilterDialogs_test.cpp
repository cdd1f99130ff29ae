// The filter dialogs on the offscreen platform: each against its reviewed picture, and
// the levels dialog's automatic adjustment and black-below-white rule, the hue dialog's
// colourise range, OK storing the last-used values and Cancel leaving the layer alone.
// To make new references on purpose: ZV_UPDATE_REFERENCE=1 ./FilterDialogs_test
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <numbers>
#include <vector>

#include "../../ui/QtTestApp.h"
#include "../../filters/filterDoc.h"
#include "dialogs/filters/FilterDialog.h"
#include "dialogs/filters/CustomDialog.h"
#include "dialogs/filters/FloorDialog.h"
#include "dialogs/filters/GradientMapDialog.h"
#include "dialogs/filters/LightingDialog.h"
#include "dialogs/filters/PreviewFrame.h"
#include "dialogs/filters/RadialBlurDialog.h"
#include "files/GradientSet.h"
#include "panels/colour/GradientListView.h"
#include "pixels/channel.h"
#include "brush/modedef2.h"

namespace zvt_dialogs_filters_FilterDialogs_test {

using namespace zv;

namespace {

// Red from 50 to 200 across, green and blue steady: the automatic levels' picture.
const TMTC& picture() {
  static TMTC img(151, 60);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 151; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(40 + y), uint8_t(120), uint8_t(50 + x), 255};
  return img;
}

struct Dialog : zvtest::QtFixture {
  zvtest::FilterDoc doc;
  std::unique_ptr<CFlt4Core> core;
  Dialog() {
    resetLastFilterValues();
    EXPECT_TRUE(doc.make(picture()));
  }
  template <class D = TFormFilter>
  std::unique_ptr<D> open(const char* name) {
    const SFilterInfo& f = *findFilter(name);
    core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, f.kernel, true);
    TFormFilter::StoredPreview(f.code) = false;
    std::unique_ptr<D> d;
    if constexpr (std::is_same_v<D, TFormLevels4> || std::is_same_v<D, TFormLighting4> ||
                  std::is_same_v<D, TFormRadialBlur4>)
      d = std::make_unique<D>();
    else
      d = std::make_unique<D>(f);
    EXPECT_TRUE(d->Attach(core.get()));
    return d;
  }
};

void matchesReference(QWidget& w, const char* name) {
  w.show();
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../dialogs/filters/reference/") +
                      QString::fromLatin1(name) + QStringLiteral(".png");
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref));
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture " << name;
  ASSERT_EQ(shot.size(), want.size()) << name;
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
          std::abs(qBlue(a) - qBlue(b)) > 2)
        ++differ;
    }
  if (differ) shot.save(QString::fromLatin1(name) + QStringLiteral("_actual.png"));
  // Text may move with the font library; shapes may not.
  EXPECT_LE(differ, 60) << name << ": pixels differ; the picture taken is " << name << "_actual.png";
}

}  // namespace

TEST_F(Dialog, EachDialogMatchesItsReviewedPicture) {
  for (const char* name :
       {"brightness-contrast", "gamma", "hsl", "posterize", "threshold", "floor", "gaussian-blur", "motion-blur",
        "halftone", "mosaic", "median", "noise", "sharpen-custom", "diffuse", "emboss", "polar",
        "tiles", "clouds-rock", "wave", "twirl", "plasma", "chromatic-aberration"}) {
    SCOPED_TRACE(name);
    auto d = open(name);
    matchesReference(*d, name);
    d->ButtonCancel->click();
    core.reset();
  }
  auto lv = open<TFormLevels4>("levels");
  matchesReference(*lv, "levels");
}

TEST_F(Dialog, LevelsAutoTakesTheRedRangeAndBlackStaysBelowWhite) {
  auto d = open<TFormLevels4>("levels");
  d->AutoAdjust();
  const uint8_t* b = d->Model().CurParam().bytes;
  EXPECT_EQ(b[1], 50);
  EXPECT_EQ(b[9], 200);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[8], 255);
  // On the master channel: white 150, then black typed as 200 becomes 149.
  d->SelectChannel(0);
  auto edits = d->findChildren<TNumEdit*>();
  ASSERT_GE(edits.size(), 5);
  edits[2]->Associate()->SetValue(150);
  edits[0]->Associate()->SetValue(200);
  EXPECT_EQ(edits[0]->Associate()->Value(), 149);
  edits[2]->Associate()->SetValue(100);
  EXPECT_EQ(edits[2]->Associate()->Value(), 150);
}

namespace {
QPushButton* button(QWidget& w, const char* text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == QString::fromLatin1(text)) return b;
  return nullptr;
}
}  // namespace

// Auto takes the middle of the area's luminance: 89 .. 141 by (R 19595 + G 38469 + B 7472)
// >> 16 over red 50..200, green 120, blue 40..99, so (89 + 141 - 1) / 2 + 1 = 115.
TEST_F(Dialog, ThresholdAutoTakesTheMiddleOfTheLuminanceRange) {
  auto d = open("threshold");
  QPushButton* autoB = button(*d, "Auto");
  ASSERT_NE(autoB, nullptr);
  autoB->click();
  EXPECT_EQ(d->Model().CurParam().bytes[0], 115);
  EXPECT_EQ(d->findChildren<TNumEdit*>()[0]->Associate()->Value(), 115);
  button(*d, "Default")->click();
  EXPECT_EQ(d->Model().CurParam().bytes[0], 128);
}

// Default puts every channel back to neutral and leaves the linear box as the dialog
// opened it (set, the initial last-used flag).
TEST_F(Dialog, LevelsDefaultResetsTheChannelsAndKeepsLinear) {
  auto d = open<TFormLevels4>("levels");
  EXPECT_EQ(d->Model().CurParam().bytes[20], 1);
  d->AutoAdjust();
  ASSERT_EQ(d->Model().CurParam().bytes[1], 50);
  button(*d, "Default")->click();
  const uint8_t* b = d->Model().CurParam().bytes;
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(b[c], 0);
    EXPECT_EQ(b[4 + c], 100);
    EXPECT_EQ(b[8 + c], 255);
    EXPECT_EQ(b[12 + c], 0);
    EXPECT_EQ(b[16 + c], 255);
  }
  EXPECT_EQ(b[20], 1);
}

TEST_F(Dialog, OkStoresTheValuesAndCancelLeavesTheLayer) {
  const std::vector<uint32_t> before = doc.pixels();
  {
    auto d = open("posterize");
    d->CheckBoxPreview->setChecked(true);
    auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 1);
    edits[0]->Associate()->SetValue(3);
    EXPECT_NE(doc.pixels(), before);  // the document preview
    d->ButtonCancel->click();
    core->Revert(false);
    EXPECT_EQ(doc.pixels(), before);
    EXPECT_EQ(lastFilterValues(*findFilter("posterize")).bytes[0], 4);
  }
  auto d = open("posterize");
  d->findChildren<TNumEdit*>()[0]->Associate()->SetValue(6);
  d->ButtonOK->click();
  EXPECT_EQ(lastFilterValues(*findFilter("posterize")).bytes[0], 6);
}

TEST_F(Dialog, ColourisingStartsSaturationAtZero) {
  auto d = open("hsl");
  QCheckBox* colourise = nullptr;
  for (QCheckBox* c : d->findChildren<QCheckBox*>())
    if (c->text() == QStringLiteral("Colourise")) colourise = c;
  ASSERT_NE(colourise, nullptr);
  TNumMngr* sat = d->findChildren<TNumEdit*>()[1]->Associate();
  EXPECT_EQ(sat->ValueMin(), -100);
  colourise->setChecked(true);
  EXPECT_EQ(sat->ValueMin(), 0);
  EXPECT_EQ(d->Model().CurParam().bytes[12], 1);
}

TEST_F(Dialog, LightingShowsTheLitAreaAndAKindBringsItsOwnDefaults) {
  auto d = open<TFormLighting4>("lighting");
  // The 151 x 60 area fits the 160-pixel top view at 160 x 64 (60 x 160 / 151 = 63.6).
  EXPECT_EQ(d->Preview()->TargetRect().size(), QSize(160, 64));
  matchesReference(*d, "lighting");
  // The kind row: a warm light takes its own row of defaults, a visible cone of 10.
  TNumMngr* kind = nullptr;
  for (TNumEdit* e : d->findChildren<TNumEdit*>())
    if (e->Associate()->ValueMin() == 0 && e->Associate()->ValueMax() == 2) kind = e->Associate();
  ASSERT_NE(kind, nullptr);
  kind->SetValue(1);
  SLightingRecord r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_EQ(r.light.kind, 1);
  EXPECT_EQ(r.light.wide, 10);
  EXPECT_EQ(r.light.power, 180);
  EXPECT_EQ(r.light.range, 200);
  // Dragging the light far outside stops its position 1.5 picture sizes from the centre.
  d->Preview()->DragTo(QPoint(-500, d->Preview()->height() / 2));
  r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_FLOAT_EQ(r.light.posx, -1.0f);
  EXPECT_FLOAT_EQ(r.light.posy, 0.5f);
  EXPECT_EQ(r.light.kind, 1);
  // The swatches show the record's colours; a new ambient colour goes into the record.
  EXPECT_EQ(d->Swatch(1)->Colour(), 0xFFFCF9E9u);
  EXPECT_EQ(d->Swatch(0)->Colour(), 0xFFFFFEC7u);
}

TEST_F(Dialog, SynchronisedColourBalanceMovesAllThree) {
  auto d = open("gamma");
  ASSERT_NE(d->CheckBoxSync, nullptr);
  auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 3);
  edits[0]->Associate()->SetValue(1.25f);
  EXPECT_FLOAT_EQ(edits[1]->Associate()->Value(), 1.0f);  // apart while unchecked
  d->CheckBoxSync->setChecked(true);
  edits[0]->Associate()->SetValue(1.5f);
  const SFltRecord& r = d->Model().CurParam();
  for (int i = 0; i < 3; ++i) {
    float v;
    std::memcpy(&v, r.bytes + 4 * i, 4);
    EXPECT_FLOAT_EQ(v, 1.5f) << i;
  }
  // The box's state outlives the dialog after OK; Default clears it.
  d->ButtonOK->click();
  EXPECT_TRUE(TFormFilter::StoredSync());
  auto again = open("gamma");
  EXPECT_TRUE(again->CheckBoxSync->isChecked());
  for (QPushButton* b : again->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Default")) b->click();
  EXPECT_FALSE(again->CheckBoxSync->isChecked());
  TFormFilter::StoredSync() = false;
}

TEST_F(Dialog, GradientMapChoosesForItselfAndPutsTheListBack) {
  CGradMngr grads(false);
  ASSERT_TRUE(grads.makeDefault());
  ASSERT_GE(grads.count(), 3);
  grads.setCurGrad(0);
  const std::vector<uint32_t> before = doc.pixels();
  core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, gradientMapKernel, true);
  TFormFilter::StoredPreview(54) = true;
  {
    TFormGradientMap4 d(&grads);
    ASSERT_TRUE(d.Attach(core.get()));
    matchesReference(d, "gradient-map");
    d.List()->SetSelectIndex(2);
    const auto* rec = reinterpret_cast<const sFltObjGradientMap*>(d.Model().CurParam().bytes);
    EXPECT_EQ(rec->crsg, grads.getGrad(2)->getColorSlotGroup());
    EXPECT_EQ(d.Chosen(), grads.getGrad(2)->getColorSlotGroup());
    EXPECT_NE(doc.pixels(), before);  // previewed on the document
    d.ChkR->setChecked(true);
    EXPECT_TRUE(reinterpret_cast<const sFltObjGradientMap*>(d.Model().CurParam().bytes)->reverse);
    // The list's style menu checks the style shown.
    emit d.StyleMenu()->aboutToShow();
    for (QAction* a : d.StyleMenu()->actions())
      EXPECT_EQ(a->isChecked(), a->data().toInt() == int(lvListS)) << a->text().toStdString();
    d.ButtonCancel->click();
  }
  core->Revert(false);
  EXPECT_EQ(doc.pixels(), before);
  EXPECT_EQ(grads.getCurIndex(), 0);
  EXPECT_FALSE(TFormGradientMap4::StoredReverse());
  TFormFilter::StoredPreview(54) = false;
}

TEST_F(Dialog, CustomMatrixPreviewsEachWeight) {
  const std::vector<uint32_t> before = doc.pixels();
  core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, custom55Kernel, true);
  TFormFilter::StoredPreview(51) = true;
  TFormCustom4 d;
  ASSERT_TRUE(d.Attach(core.get()));
  matchesReference(d, "custom");
  EXPECT_EQ(d.CurData().scale, 4);
  EXPECT_EQ(d.CurData().matrix[12], 4);
  const std::vector<uint32_t> embossed = doc.pixels();
  EXPECT_NE(embossed, before);
  // One weight changed: a new preview, which is the kernel's result for the new matrix.
  for (int i = 0; i < 25; ++i) d.Weight(i).SetValue(i == 12 ? 1.0f : 0.0f);
  d.Scale().SetValue(1);
  EXPECT_EQ(doc.pixels(), before);  // the identity matrix
  d.Offset().SetValue(30);
  EXPECT_NE(doc.pixels(), before);
  d.ButtonCancel->click();
  core->Revert(false);
  EXPECT_EQ(doc.pixels(), before);
  TFormFilter::StoredPreview(51) = false;
}

TEST_F(Dialog, LightingHandlesTiltTurnAndSpreadTheLight) {
  auto d = open<TFormLighting4>("lighting");
  TNumMngr* kind = nullptr;
  for (TNumEdit* e : d->findChildren<TNumEdit*>())
    if (e->Associate()->ValueMin() == 0 && e->Associate()->ValueMax() == 2) kind = e->Associate();
  ASSERT_NE(kind, nullptr);
  TLightPreview* top = d->Preview();
  // A point light only moves.
  EXPECT_EQ(top->HitTest(top->LightPos().toPoint() + QPoint(10, 0)), TLightPreview::lppPos);
  kind->SetValue(2);
  const QPoint c = top->LightPos().toPoint();
  EXPECT_EQ(top->HitTest(c + QPoint(2, 0)), TLightPreview::lppPos);
  EXPECT_EQ(top->HitTest(c + QPoint(20, 0)), TLightPreview::lppAngle);
  EXPECT_EQ(top->HitTest(c + QPoint(0, 33)), TLightPreview::lppDiffuse);
  EXPECT_EQ(top->HitTest(c + QPoint(50, 0)), TLightPreview::lppPos);
  // At the handle's centre the beam points straight down; 24 pixels out it lies flat.
  top->DragAngleTo(c + QPoint(29, -1));
  SLightingRecord r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_NEAR(r.light.phi, float(std::numbers::pi / 2), 1e-5);
  EXPECT_NEAR(r.light.theta, 0.0f, 1e-5);  // heading 0: toward the right
  top->DragAngleTo(c - QPoint(1, 1));
  r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_NEAR(r.light.phi, 0.0f, 1e-5);
  // A spread handle 30 degrees off the heading: a cone of 60.
  top->DragDiffuseTo(c + QPoint(int(std::lround(32 * std::cos(std::numbers::pi / 6))) - 1,
                                -int(std::lround(32 * std::sin(std::numbers::pi / 6))) - 1));
  r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_NEAR(r.light.wide, 60, 1);
  // The side view: the floor line is height 0, the top of its inner area 300; the pitch
  // handle dragged level with the light lies flat (90), straight below it points down (0).
  TLightControl* side = d->Light();
  const int floorY = TLightControl::kInnerTop + side->height() - 76;
  side->DragTo(TLightControl::lcpDistance, QPoint(side->width() / 2, floorY));
  EXPECT_EQ(lightingRecordOf(d->Model().CurParam().bytes).light.posz, 0);
  side->DragTo(TLightControl::lcpDistance, QPoint(side->width() / 2, 0));
  EXPECT_EQ(lightingRecordOf(d->Model().CurParam().bytes).light.posz, 300);
  const QPoint h = side->DistancePos().toPoint();
  side->DragTo(TLightControl::lcpPitch, h + QPoint(24, 0));
  EXPECT_NEAR(lightingRecordOf(d->Model().CurParam().bytes).light.phi, float(std::numbers::pi / 2), 1e-5);
  side->DragTo(TLightControl::lcpPitch, h + QPoint(0, 24));
  EXPECT_NEAR(lightingRecordOf(d->Model().CurParam().bytes).light.phi, 0.0f, 1e-5);
  EXPECT_EQ(side->HitTest(side->PitchPos().toPoint()), TLightControl::lcpPitch);
  // 110 degrees clockwise from the right: 20 degrees off the downward axis.
  side->DragTo(TLightControl::lcpDiffuse, h + QPoint(-11, 30));
  EXPECT_NEAR(lightingRecordOf(d->Model().CurParam().bytes).light.wide, 40, 1)
      << side->Pitch() << " " << side->Diffuse() << " " << side->DistancePos().x() << "," << side->DistancePos().y()
      << " " << h.x() << "," << h.y();
  // The side picture shows the spot's light below the handle and darkness above it.
  const QImage& w = side->Work();
  EXPECT_GT(qRed(w.pixel(h.x() - 2, h.y() - 2 + 10)), 0);
  EXPECT_EQ(qRed(w.pixel(h.x() - 2, h.y() - 2 - 20)), 0);
}

// The kind is chosen by name; the beam's rows take part only for a directional light,
// whose spread stays at 3 degrees or more, and a point light records no beam.
TEST_F(Dialog, LightingKindByNameGatesTheBeamRows) {
  auto d = open<TFormLighting4>("lighting");
  ASSERT_NE(d->KindBox(), nullptr);
  ASSERT_EQ(d->KindBox()->count(), 3);
  EXPECT_EQ(d->KindBox()->itemText(2), QStringLiteral("Spot light"));
  const QList<TNumEdit*> edits = d->findChildren<TNumEdit*>();
  ASSERT_GE(edits.size(), 12);
  TNumEdit *heading = edits[9], *spread = edits[11];
  EXPECT_FALSE(heading->isEnabled());
  EXPECT_FALSE(spread->isEnabled());
  d->KindBox()->setCurrentIndex(2);
  SLightingRecord r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_EQ(r.light.kind, 2);
  EXPECT_EQ(r.light.wide, 10);
  EXPECT_TRUE(heading->isEnabled());
  EXPECT_TRUE(spread->isEnabled());
  spread->Associate()->SetValue(0);
  EXPECT_EQ(spread->Associate()->Value(), 3);
  EXPECT_EQ(lightingRecordOf(d->Model().CurParam().bytes).light.wide, 3);
  d->KindBox()->setCurrentIndex(0);
  r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_EQ(r.light.kind, 0);
  EXPECT_EQ(r.light.wide, 0);
  EXPECT_EQ(r.light.theta, 0.0f);
  EXPECT_EQ(r.light.phi, 0.0f);
  EXPECT_FALSE(heading->isEnabled());
  // A kind typed elsewhere (a loaded record) shows by name too.
  for (TNumEdit* e : edits)
    if (e->Associate()->ValueMin() == 0 && e->Associate()->ValueMax() == 2) e->Associate()->SetValue(1);
  EXPECT_EQ(d->KindBox()->currentIndex(), 1);
}

TEST_F(Dialog, FloorShowsDegreesColourAndPlanesAsAPainterSetsThem) {
  auto d = open("floor");
  auto boxes = d->findChildren<QCheckBox*>();
  QCheckBox *transparent = nullptr, *ceiling = nullptr, *floorBox = nullptr;
  for (QCheckBox* c : boxes) {
    if (c->text() == QStringLiteral("Transparent")) transparent = c;
    if (c->text() == QStringLiteral("Ceiling")) ceiling = c;
    if (c->text() == QStringLiteral("Floor")) floorBox = c;
  }
  ASSERT_TRUE(transparent && ceiling && floorBox);
  std::vector<TLightColourSwatch*> swatches;
  for (QWidget* w : d->findChildren<QWidget*>())
    if (auto* sw = dynamic_cast<TLightColourSwatch*>(w)) swatches.push_back(sw);
  ASSERT_EQ(swatches.size(), 1u);
  transparent->setChecked(true);
  EXPECT_FALSE(swatches[0]->isEnabled());
  transparent->setChecked(false);
  EXPECT_TRUE(swatches[0]->isEnabled());
  // One plane always stays drawn.
  ceiling->setChecked(false);
  EXPECT_FALSE(floorBox->isEnabled());
  EXPECT_EQ(d->Model().CurParam().bytes[42], 2);
  // The heading is typed in degrees and wraps into one turn; the record keeps radians.
  TNumMngr* heading = nullptr;
  for (TNumEdit* e : d->findChildren<TNumEdit*>())
    if (e->Associate()->ValueMin() == -999 && e->Associate()->WrapMin() == -180) heading = e->Associate();
  ASSERT_NE(heading, nullptr);
  heading->SetValue(270);
  EXPECT_FLOAT_EQ(heading->Value(), -90);
  float head;
  std::memcpy(&head, d->Model().CurParam().bytes + 12, 4);
  EXPECT_NEAR(head, -std::numbers::pi / 2, 1e-5);
}

TEST_F(Dialog, NewSeedDrawsNewGrain) {
  auto d = open("noise");
  QPushButton* seed = nullptr;
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("New seed")) seed = b;
  ASSERT_NE(seed, nullptr);
  uint32_t before, after;
  std::memcpy(&before, d->Model().CurParam().bytes + 8, 4);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3) {
  }
  seed->click();
  std::memcpy(&after, d->Model().CurParam().bytes + 8, 4);
  EXPECT_NE(before, after);
}

TEST_F(Dialog, RadialCentreFollowsThePadAcrossTheFilterArea) {
  auto d = open<TFormRadialBlur4>("radial-blur");
  matchesReference(*d, "radial-blur");
  TTrackArea* pad = d->Pad();
  // The 151 x 60 area: the centre ranges over half of it either way and opens in the middle.
  EXPECT_FLOAT_EQ(d->CentreX()->ValueMin(), -75.5f);
  EXPECT_FLOAT_EQ(d->CentreY()->ValueMax(), 30.0f);
  EXPECT_EQ(pad->Position(), QPointF(0.5, 0.5));
  // Pointer to position: two pixels of frame on each side, limited to the pad.
  EXPECT_EQ(pad->PositionAt(QPoint(2, 2)), QPointF(0, 0));
  EXPECT_EQ(pad->PositionAt(QPoint(pad->width() + 50, -9)), QPointF(1, 0));
  pad->SetPosition(0.75, 0.25);
  const uint8_t* b = d->Model().CurParam().bytes;
  int16_t x, y;
  std::memcpy(&x, b, 2);
  std::memcpy(&y, b + 2, 2);
  EXPECT_EQ(x, 38);  // -75.5 + 0.75 x 151 = 37.75
  EXPECT_EQ(y, -15);
  d->CentreX()->SetValue(-75.5f);
  EXPECT_DOUBLE_EQ(pad->Position().x(), 0.0);
  EXPECT_DOUBLE_EQ(pad->Position().y(), 0.25);
}

TEST_F(Dialog, FloorTexturesLoadPreviewAndTravelWithTheRecord) {
  core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, floorDialogKernel, true);
  TFormFilter::StoredPreview(99) = true;
  const std::vector<uint32_t> before = doc.pixels();
  TFormFloor4 d;
  ASSERT_TRUE(d.Attach(core.get()));
  // It opens with the far colour chosen (not transparent), the layer kept, endless planes.
  EXPECT_EQ(d.Model().CurParam().bytes[41], 0);
  EXPECT_EQ(d.Model().CurParam().bytes[40], 1);
  EXPECT_EQ(d.Model().CurParam().bytes[44], 1);
  matchesReference(d, "floor-textures");
  {
    // The eye: -100 at the ceiling (y 0), 100 on the floor (y the ceiling height), and it
    // keeps its place between the planes when the ceiling moves; offsets wrap around 0.
    SFltFloorParam p;
    const auto rec = [&] { std::memcpy(&p, d.Model().CurParam().bytes, sizeof p); };
    ASSERT_TRUE(d.EyeHeight() && d.OffsetX());
    rec();
    EXPECT_EQ(int32_t{p.x}, 50);
    EXPECT_FLOAT_EQ(p.y, 50);
    d.EyeHeight()->SetValue(-100);
    rec();
    EXPECT_FLOAT_EQ(p.y, 0);
    d.EyeHeight()->SetValue(100);
    rec();
    EXPECT_FLOAT_EQ(p.y, 100);
    d.EyeHeight()->SetValue(50);
    TNumMngr* ceilingRow = d.findChildren<TNumEdit*>()[6]->Associate();
    ceilingRow->SetValue(200);
    rec();
    EXPECT_EQ(int32_t{p.skyheight}, 200);
    EXPECT_FLOAT_EQ(p.y, 150);
    d.OffsetX()->SetValue(70);
    rec();
    EXPECT_EQ(int32_t{p.x}, -30 + 50);
    ceilingRow->SetValue(100);
    d.EyeHeight()->SetValue(0);
    d.OffsetX()->SetValue(0);
  }
  const std::vector<uint32_t> withLayer = doc.pixels();
  EXPECT_NE(withLayer, before);  // previewed with the layer's own picture
  EXPECT_FALSE(d.ClearButton(1)->isEnabled());
  // A 100 x 50 red picture for the floor: a 256 x 256 texture repeating every 100 x 50.
  QImage red(100, 50, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  const QString path = QDir::temp().filePath(QStringLiteral("zv_floor_tex.png"));
  ASSERT_TRUE(red.save(path));
  EXPECT_FALSE(d.LoadTexture(1, path + QStringLiteral(".missing")));
  ASSERT_TRUE(d.LoadTexture(1, path));
  // The preview box off and on previews anew, now over the red floor.
  d.CheckBoxPreview->setChecked(false);
  d.CheckBoxPreview->setChecked(true);
  int reds = 0;
  for (const uint32_t px : doc.pixels()) reds += ((px >> 16) & 0xFF) > 200 && ((px >> 8) & 0xFF) < 60;
  EXPECT_GT(reds, 0);
  SFltFloor f = d.Floor();
  // Packed fields are compared as copies: the assertion binds a reference, misaligned here.
  EXPECT_EQ(int{f.sfloor.tex1w}, 100);
  EXPECT_EQ(int{f.sfloor.tex1h}, 50);
  EXPECT_EQ(int{f.sfloor.texTypeFlag}, 2);
  ASSERT_TRUE(f.stex[1].tc);
  EXPECT_EQ(f.stex[1].tc->width(), 256);
  EXPECT_EQ(f.stex[1].path, path.toStdString());
  EXPECT_TRUE(d.ClearButton(1)->isEnabled());
  d.ClearButton(1)->click();
  f = d.Floor();
  EXPECT_EQ(int{f.sfloor.texTypeFlag}, 0);
  EXPECT_TRUE(f.stex[1].path.empty());
  EXPECT_FALSE(d.ClearButton(1)->isEnabled());
  d.ButtonCancel->click();
  core->Revert(false);
  EXPECT_EQ(doc.pixels(), before);
  QFile::remove(path);
  TFormFilter::StoredPreview(99) = false;
}

// The angle dials and the screen angles: the number and the bar move each other, typed
// angles wrap into half a turn either way, and the emboss shows the light's angle the
// other way round from its record.
TEST_F(Dialog, AnglesWrapAndTheDialsTurnClockwiseWithTheirNumbers) {
  struct Case {
    const char* name;
    int edit;          // the angle's edit among the dialog's edits
    int offset, size;  // where the record keeps it
    int sign;          // record angle = sign x shown angle
    float opening;     // the angle shown when the dialog opens
    bool dial;
  } cases[] = {
      {"motion-blur", 1, 2, 2, 1, 0, true},
      {"emboss", 0, 0, 4, -1, -120, true},
      {"halftone", 1, 4, 4, 1, 18, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(c.name);
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_GT(int(edits.size()), c.edit);
    TNumMngr* angle = edits[c.edit]->Associate();
    EXPECT_FLOAT_EQ(angle->Value(), c.opening);
    auto recorded = [&] {
      int32_t v = 0;
      if (c.size == 2) {
        int16_t s;
        std::memcpy(&s, d->Model().CurParam().bytes + c.offset, 2);
        v = s;
      } else {
        std::memcpy(&v, d->Model().CurParam().bytes + c.offset, 4);
      }
      return v;
    };
    angle->SetValue(200);  // a typed 200 is -160
    EXPECT_FLOAT_EQ(angle->Value(), -160);
    EXPECT_EQ(recorded(), c.sign * -160);
    angle->SetValue(-545);  // one and a half turns back
    EXPECT_FLOAT_EQ(angle->Value(), 175);
    TGraphicTrackbar* dial = nullptr;
    for (TGraphicTrackbar* b : d->findChildren<TGraphicTrackbar*>())
      if (b->Orientation() == gtClockWise) dial = b;
    ASSERT_EQ(dial != nullptr, c.dial);
    if (!dial) continue;
    EXPECT_NEAR(dial->RawPosition(), (175.0 + 180) / 360, 1e-6);
    // 0 points right and the hand turns clockwise: a press straight below the middle is 90.
    dial->DragTo(dial->width() / 2, dial->height() - 1);
    EXPECT_FLOAT_EQ(angle->Value(), 90);
    EXPECT_EQ(recorded(), c.sign * 90);
    dial->DragTo(dial->width() - 1, dial->height() / 2);
    EXPECT_FLOAT_EQ(angle->Value(), 0);
    d->ButtonCancel->click();
    core.reset();
  }
}

// Tiles: each colour's opacity in percent becomes its alpha, the shape is a choice of two,
// and the third colour with its opacity can be set only while a third colour is used.
TEST_F(Dialog, TilesOpacitiesBecomeTheColoursAlphaAndTheThirdColourFollowsItsBox) {
  auto d = open("tiles");
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 4);  // size, then the three opacities
  auto alpha = [&](int i) { return d->Model().CurParam().bytes[4 * i + 3]; };
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(edits[i]->Associate()->Value(), 100) << i;
  // x 255 / 100, halves away from zero: 50 % is 127.5, so 128.
  const struct {
    float percent;
    uint8_t alpha;
  } opacities[] = {{50, 128}, {0, 0}, {1, 3}, {99, 252}, {100, 255}};
  for (const auto& o : opacities) {
    edits[1]->Associate()->SetValue(o.percent);
    EXPECT_EQ(alpha(1), o.alpha) << o.percent;
  }
  edits[2]->Associate()->SetValue(30);
  EXPECT_EQ(alpha(2), 77);
  EXPECT_EQ(alpha(1), 255);  // each colour keeps its own

  QCheckBox* third = nullptr;
  for (QCheckBox* b : d->findChildren<QCheckBox*>())
    if (b->text() == QStringLiteral("Third colour")) third = b;
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(third->isChecked());
  EXPECT_FALSE(edits[3]->isEnabled());
  third->setChecked(true);
  EXPECT_TRUE(edits[3]->isEnabled());
  EXPECT_EQ(d->Model().CurParam().bytes[1], 1);

  QRadioButton* triangles = nullptr;
  for (QRadioButton* b : d->findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("Triangles")) triangles = b;
  ASSERT_NE(triangles, nullptr);
  EXPECT_EQ(d->Model().CurParam().bytes[0], 1);  // squares
  triangles->setChecked(true);
  EXPECT_EQ(d->Model().CurParam().bytes[0], 0);
  matchesReference(*d, "tiles-third-colour");
  const std::vector<uint32_t> before = doc.pixels();
  d->ButtonCancel->click();
  EXPECT_EQ(doc.pixels(), before);
}

// Reopening the tiles shows each stored alpha as its percent (alpha x 100 / 255, kept whole
// behind the rounded edit), so OK with nothing touched writes the same alphas back.
TEST_F(Dialog, TilesReopenWithTheirOpacitiesUnchanged) {
  const SFilterInfo& f = *findFilter("tiles");
  SFltRecord rec = lastFilterValues(f);
  const uint8_t stored[3] = {254, 2, 129};  // none of them an integer percent's alpha
  for (int i = 1; i <= 3; ++i) rec.bytes[4 * i + 3] = stored[i - 1];
  storeLastFilterValues(f, rec);
  auto d = open("tiles");
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 4);
  EXPECT_NEAR(edits[1]->Associate()->Value(), 254 * 100.0 / 255, 1e-4);
  EXPECT_EQ(edits[1]->text(), QStringLiteral("100"));
  d->ButtonOK->click();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d->Model().CurParam().bytes[4 * i + 3], stored[i - 1]) << i;
}

// The layer frame shows document positions: the current layer through its offset (nothing
// beyond its edges) or the visible picture.
TEST_F(Dialog, LayerFrameShowsTheLayerAtItsOffsetOrTheVisiblePicture) {
  doc.layer().ViewPos = {5, 3};  // layer pixel (x, y) shows at document (x - 5, y - 3)
  TPreviewLayerWidget frame(nullptr);
  ASSERT_TRUE(frame.Attach(doc.paper.get(), doc.flow(), doc.idx));
  TPreviewLayerModel& m = frame.Model();
  SPreviewGeometry& g = m.geometry();
  EXPECT_EQ(g.srcW, 151);
  EXPECT_EQ(g.srcH, 60);
  // A document smaller than the box: 100 % at the least, shown whole.
  EXPECT_FALSE(frame.ZoomBar()->CenterLine());
  EXPECT_EQ(g.cropW, 151);
  matchesReference(frame, "layer-frame");
  g.setZoom(400);
  ASSERT_GT(g.srcLeft, 0);
  for (int disp : {0, 1}) {
    SCOPED_TRACE(disp);
    frame.SetDisp(disp);
    const TMTC& c = *m.Crop();
    ASSERT_EQ(c.width(), g.cropW);
    const TTC& merged = *doc.paper->GetMergedImage(0);
    for (int32_t y = 0; y < c.height(); ++y)
      for (int32_t x = 0; x < c.width(); ++x) {
        const int32_t dx = g.srcLeft + x, dy = g.srcTop + y;
        uint32_t want = 0;
        if (disp == 1) {
          sBGRA v = *merged.pixel(dx, dy);
          if (doc.paper->isVisCanvasColor()) v.A = 255;
          want = v.u32();
        } else if (dx + 5 < 151 && dy + 3 < 60) {
          want = picture().pixel(dx + 5, dy + 3)->u32();
        }
        ASSERT_EQ(c.pixel(x, y)->u32(), want) << x << "," << y;
      }
  }
  // A point of the frame maps to its document position.
  QPoint at;
  ASSERT_TRUE(frame.SourceAt(frame.PaintBox().center(), at));
  EXPECT_NEAR(at.x(), g.srcLeft + g.cropW / 2, 1);
  EXPECT_NEAR(at.y(), g.srcTop + g.cropH / 2, 1);
}

// A text layer's letters live in their own image: the frame lays them into the flow image
// at the text box (document position plus the layer's offset) before showing the layer.
TEST_F(Dialog, LayerFrameShowsATextLayersLetters) {
  const int32_t t = doc.paper->CreateLayer(doc.idx + 1, 151, 60, LM_STD, ltText, 255, true);
  ASSERT_GE(t, 0);
  CLayerData& ld = *doc.paper->getLayerData(t);
  TMTC& letters = *ld.GetTextImage(0);
  ASSERT_TRUE(letters.Resize(10, 6));
  letters.fillAll(0xFF2040C0u);
  *letters.pixel(0, 0) = sBGRA{0, 0, 0, 0};
  ld.FTextBox = {20, 30, 10, 6};
  ASSERT_TRUE(doc.paper->SetFlow(doc.flow(), t, true));
  TPreviewLayerWidget frame(nullptr);
  frame.Attach(doc.paper.get(), doc.flow(), t);
  const TMTC& c = *frame.Model().Crop();
  const SPreviewGeometry& g = frame.Model().geometry();
  ASSERT_EQ(g.srcLeft, 0);  // the whole 151 x 60 document at 100 %
  ASSERT_EQ(c.width(), 151);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x)
      if (x + y == 0)
        EXPECT_EQ(c.pixel(20, 30)->A, 0);  // a clear pixel of the letters leaves what was there
      else
        EXPECT_EQ(c.pixel(20 + x, 30 + y)->u32(), 0xFF2040C0u) << x << "," << y;
  EXPECT_NE(c.pixel(19, 30)->u32(), 0xFF2040C0u);
  EXPECT_NE(c.pixel(30, 36)->u32(), 0xFF2040C0u);
}

// With the window's smooth zoom off the frame stretches pixel by pixel: a one-pixel
// checkerboard at 400 % shows only its black and white; with it on, greys appear between.
TEST_F(Dialog, LayerFrameFollowsTheWindowsSmoothZoom) {
  TMTC checker(40, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) *checker.pixel(x, y) = sBGRA::fromU32((x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
  zvtest::FilterDoc cd;
  ASSERT_TRUE(cd.make(checker));
  TPreviewLayerWidget frame(nullptr);
  ASSERT_TRUE(frame.Attach(cd.paper.get(), cd.flow(), cd.idx));
  frame.Model().geometry().setZoom(400);
  frame.Model().Render();
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    frame.SetSmoothZoom(smooth);
    const QImage shot = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int greys = 0;
    const SPreviewGeometry& g = frame.Model().geometry();
    ASSERT_EQ(g.dstW, 160);
    const QRect shown(frame.PaintBox().x() + 1 + g.dstLeft(), frame.PaintBox().y() + 1 + g.dstTop(), g.dstW, g.dstH);
    for (int y = shown.top(); y <= shown.bottom(); ++y)
      for (int x = shown.left(); x <= shown.right(); ++x) {
        const QRgb v = shot.pixel(x, y) & 0xFFFFFF;
        greys += v != 0 && v != 0xFFFFFF;
      }
    if (smooth)
      EXPECT_GT(greys, 1000);
    else
      EXPECT_EQ(greys, 0);
  }
}

// The tiles and the clouds and rock open with the tool window's foreground and background
// colours as their colours 1 and 2, each keeping the record's alpha.
TEST_F(Dialog, TilesAndCloudsOpenWithTheToolWindowsColours) {
  for (const char* name : {"tiles", "clouds-rock"}) {
    SCOPED_TRACE(name);
    const SFilterInfo& f = *findFilter(name);
    core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, f.kernel, true);
    TFormFilter d(f);
    d.SetCellColours(0xFF123456u, 0xFFABCDEFu);
    ASSERT_TRUE(d.Attach(core.get()));
    for (const SFltKey& k : f.keys) {
      const bool fg = std::strcmp(k.name, "colour1") == 0, bg = std::strcmp(k.name, "colour2") == 0;
      if (!fg && !bg) continue;
      const uint32_t v = uint32_t(filterKeyValue(d.Model().CurParam(), k));
      EXPECT_EQ(v & 0xFFFFFFu, fg ? 0x123456u : 0xABCDEFu) << k.name;
      EXPECT_EQ(v >> 24, uint32_t(k.def) >> 24) << k.name;
    }
    d.ButtonCancel->click();
    core.reset();
  }
}

// Wave: the phase is typed in degrees, wraps within one turn either way, and the record
// keeps it as the Single of degrees x pi / 180.
TEST_F(Dialog, WavePhaseIsTypedInDegreesAndRecordedInRadians) {
  auto d = open("wave");
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 5);
  TNumMngr* phase = edits[4]->Associate();
  EXPECT_FLOAT_EQ(phase->Value(), 0);
  auto recorded = [&] {
    float v;
    std::memcpy(&v, d->Model().CurParam().bytes + 4, 4);
    return v;
  };
  const struct {
    float typed, shown;
  } cases[] = {{90, 90}, {-180, -180}, {200, -160}, {-545, 175}, {45, 45}, {180, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    phase->SetValue(c.typed);
    EXPECT_FLOAT_EQ(phase->Value(), c.shown);
    EXPECT_EQ(recorded(), float(double(c.shown) * std::numbers::pi / 180));
  }
  d->ButtonOK->click();
  // Reopened, the phase shows in degrees again.
  core.reset();
  auto again = open("wave");
  // A half turn, the edge of the range, comes back as itself.
  EXPECT_NEAR(again->findChildren<TNumEdit*>()[4]->Associate()->Value(), 180, 1e-4);
}

// Wave: the dialog offers 1..50 waves each way and strengths of 0..100 pixels; what is typed
// outside stops at the bound, and the record's bytes follow.
TEST_F(Dialog, WaveCountsStartAtOneAndStrengthsStopAtAHundred) {
  auto d = open("wave");
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 5);
  const struct {
    int edit;
    float typed, shown;
  } cases[] = {{0, 0, 1}, {1, -3, 1}, {0, 60, 50}, {1, 7, 7}, {2, 200, 100}, {3, 100, 100}, {2, 0, 0}, {3, 55, 55}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edit << " " << c.typed);
    TNumMngr* n = edits[c.edit]->Associate();
    n->SetValue(c.typed);
    EXPECT_FLOAT_EQ(n->Value(), c.shown);
    EXPECT_EQ(d->Model().CurParam().bytes[c.edit], uint8_t(c.shown));
  }
}

// What OK recorded comes back on reopening: a second OK records the same bytes (seeds
// aside, which each opening draws anew).
TEST_F(Dialog, ReopeningAfterOkShowsWhatWasRecorded) {
  const struct {
    const char* name;
    std::vector<std::pair<int, float>> typed;
    std::vector<int> seed;  // byte offsets of a seed
  } cases[] = {
      {"wave", {{0, 3}, {1, 50}, {2, 0}, {3, 77}, {4, -123.4f}}, {}},
      {"plasma", {{0, 333}, {1, 7}}, {0, 1, 2, 3}},
      {"clouds-rock", {{0, 7}}, {8, 9, 10, 11}},
      {"chromatic-aberration", {{0, -13}, {1, 21}}, {}},
      {"posterize", {{0, 254}}, {}},
      {"threshold", {{0, 1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(c.name);
    const auto edits = d->findChildren<TNumEdit*>();
    for (const auto& [i, v] : c.typed) {
      ASSERT_LT(i, edits.size());
      edits[i]->Associate()->SetValue(v);
    }
    d->ButtonOK->click();
    SFltRecord first = d->Model().CurParam();
    d.reset();
    core.reset();
    auto again = open(c.name);
    SFltRecord second = again->Model().CurParam();
    again->ButtonOK->click();
    for (int at : c.seed) first.bytes[at] = second.bytes[at] = 0;
    EXPECT_EQ(std::memcmp(first.bytes, second.bytes, sizeof first.bytes), 0);
    again.reset();
    core.reset();
  }
}

// Plasma: contrast and opacity typed in percent become the record's roughness (x 256 / 100)
// and opacity byte (x 255 / 100), halves away from zero; the blend mode is chosen by name.
TEST_F(Dialog, PlasmaShowsPercentAndBlendNamesAndRecordsItsOwnUnits) {
  auto d = open("plasma");
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 2);
  TNumMngr *contrast = edits[0]->Associate(), *opacity = edits[1]->Associate();
  EXPECT_FLOAT_EQ(contrast->Value(), 100);
  EXPECT_FLOAT_EQ(opacity->Value(), 100);
  const SFltRecord& r = d->Model().CurParam();
  auto word = [&](int at) {
    int16_t v;
    std::memcpy(&v, r.bytes + at, 2);
    return int(v);
  };
  EXPECT_EQ(word(6), 256);
  EXPECT_EQ(r.bytes[9], 255);
  const struct {
    float shown;
    int recorded;
  } contrasts[] = {{1, 3}, {33, 84}, {150, 384}, {1000, 2560}, {5000, 2560}}, opacities[] = {
      {1, 3}, {10, 26}, {50, 128}, {0, 3}, {99, 252}};
  for (const auto& c : contrasts) {
    contrast->SetValue(c.shown);
    EXPECT_EQ(word(6), c.recorded) << c.shown;
  }
  for (const auto& c : opacities) {
    opacity->SetValue(c.shown);
    EXPECT_EQ(r.bytes[9], c.recorded) << c.shown;
  }
  auto* blend = d->findChild<QComboBox*>();
  ASSERT_NE(blend, nullptr);
  ASSERT_EQ(blend->count(), 22);
  std::string normal;
  GetLayerModeNameAt(TBlendMode(1), normal);
  EXPECT_EQ(blend->itemText(0).toStdString(), normal);
  EXPECT_EQ(blend->currentIndex(), 0);
  EXPECT_EQ(r.bytes[8], 1);
  blend->setCurrentIndex(21);
  EXPECT_EQ(r.bytes[8], 22);
  QRadioButton* grey = nullptr;
  for (QRadioButton* b : d->findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("Grey")) grey = b;
  ASSERT_NE(grey, nullptr);
  grey->setChecked(true);
  EXPECT_EQ(r.bytes[4], 1);
  contrast->SetValue(33);
  d->ButtonOK->click();
  core.reset();
  auto again = open("plasma");
  EXPECT_FLOAT_EQ(again->findChildren<TNumEdit*>()[0]->Associate()->Value(), 33);
  EXPECT_FLOAT_EQ(again->findChildren<TNumEdit*>()[1]->Associate()->Value(), 99);
  EXPECT_EQ(again->findChild<QComboBox*>()->currentIndex(), 21);
}

// The controls each row's keys ask for, driven by real key presses and clicks: the hue
// wraps a typed value into one turn, the plasma's opacity is typed in percent and its
// colour is a choice of two buttons, the tiles' third colour box turns on the third
// colour's opacity, the threshold's Auto, the aberration's simple shifts and list, and the
// clouds and rock's mode buttons and fixed size box.
TEST_F(Dialog, TheRowsControlsTakeTypedKeysAndClicks) {
  const auto type = [](TNumEdit* e, const char* text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
  };
  const auto click = [](auto* button) {
    ASSERT_NE(button, nullptr);
    // On the indicator: the box is wider than its caption.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  };
  const auto named = [](QWidget& d, auto* kind, const char* text) {
    using W = std::remove_pointer_t<decltype(kind)>;
    for (W* b : d.findChildren<W*>())
      if (b->text() == QString::fromLatin1(text)) return b;
    return static_cast<W*>(nullptr);
  };
  {
    auto d = open("hsl");
    d->show();
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 3);
    type(edits[0], "200");
    EXPECT_FLOAT_EQ(edits[0]->Associate()->Value(), -160);
    int32_t hue = 0;
    std::memcpy(&hue, d->Model().CurParam().bytes, 4);
    EXPECT_EQ(hue, -160);
    d->ButtonCancel->click();
    core.reset();
  }
  {
    auto d = open("plasma");
    d->show();
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 2);
    type(edits[1], "50");
    EXPECT_EQ(d->Model().CurParam().bytes[9], 128);  // 50 % of 255, halves away from zero
    click(named(*d, static_cast<QRadioButton*>(nullptr), "Grey"));
    EXPECT_EQ(d->Model().CurParam().bytes[4], 1);
    click(named(*d, static_cast<QRadioButton*>(nullptr), "Colour"));
    EXPECT_EQ(d->Model().CurParam().bytes[4], 0);
    d->ButtonCancel->click();
    core.reset();
  }
  {
    auto d = open("tiles");
    d->show();
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 4);
    EXPECT_FALSE(edits[3]->isEnabled());
    click(named(*d, static_cast<QCheckBox*>(nullptr), "Third colour"));
    EXPECT_TRUE(edits[3]->isEnabled());
    EXPECT_EQ(d->Model().CurParam().bytes[1], 1);
    type(edits[3], "30");
    EXPECT_EQ(d->Model().CurParam().bytes[15], 77);  // the third colour's alpha
    click(named(*d, static_cast<QRadioButton*>(nullptr), "Triangles"));
    EXPECT_EQ(d->Model().CurParam().bytes[0], 0);
    d->ButtonCancel->click();
    core.reset();
  }
  {
    // The table key has no control (the dialog runs with the colour-keeping one); Auto
    // reads the effect area's histogram.
    auto d = open("threshold");
    d->show();
    ASSERT_EQ(d->findChildren<TNumEdit*>().size(), 1);
    EXPECT_EQ(d->findChildren<QCheckBox*>().size(), 1);  // the preview's alone
    QPushButton* autoB = named(*d, static_cast<QPushButton*>(nullptr), "Auto");
    ASSERT_NE(autoB, nullptr);
    QTest::mouseClick(autoB, Qt::LeftButton);
    EXPECT_EQ(d->Model().CurParam().bytes[0], 115);
    EXPECT_EQ(d->Model().CurParam().bytes[1], 1);  // the dialog's threshold keeps the colours
    d->ButtonCancel->click();
    core.reset();
  }
  {
    // Typed simple shifts move red one way and blue the other; the detailed panel shows
    // the same numbers once chosen from the list.
    TFormFilter::StoredAberration() = {};
    auto d = open("chromatic-aberration");
    d->show();
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 8);
    type(edits[0], "12");
    type(edits[1], "-9");
    std::vector<int32_t> v(6);
    std::memcpy(v.data(), d->Model().CurParam().bytes, 24);
    EXPECT_EQ(v, (std::vector<int32_t>{12, -9, 0, 0, -12, 9}));
    d->ComboMode->setFocus();
    QTest::keyClick(d->ComboMode, Qt::Key_Down);
    EXPECT_EQ(d->ComboMode->currentIndex(), 1);
    EXPECT_FALSE(edits[0]->isVisible());
    EXPECT_TRUE(edits[6]->isVisible());
    EXPECT_EQ(edits[6]->text(), QStringLiteral("-12"));
    d->ButtonCancel->click();
    core.reset();
  }
  {
    // Rock's button turns the softness on; the fixed size box, cleared, tiles the layer.
    TFormFilter::StoredClouds() = {};
    auto d = open("clouds-rock");
    d->show();
    const auto word = [&](int at) {
      int16_t w;
      std::memcpy(&w, d->Model().CurParam().bytes + at, 2);
      return int(w);
    };
    const auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 4);
    type(edits[0], "40");
    EXPECT_EQ(word(12), 40);
    click(named(*d, static_cast<QRadioButton*>(nullptr), "Rock"));
    EXPECT_TRUE(edits[3]->isEnabled());
    EXPECT_EQ(word(18), 50);
    click(named(*d, static_cast<QCheckBox*>(nullptr), "Fixed tile size"));
    EXPECT_FALSE(edits[0]->isEnabled());
    EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(151, 60));
    click(named(*d, static_cast<QRadioButton*>(nullptr), "Clouds"));
    EXPECT_FALSE(edits[3]->isEnabled());
    EXPECT_EQ(word(18), 0);
    d->ButtonCancel->click();
    core.reset();
  }
}

// Clouds and rock: each mode keeps its own contrast, the softness is rock's alone, and
// without a fixed size the tile is the whole layer (151 x 60), which also bounds the sizes.
TEST_F(Dialog, CloudsAndRockKeepAContrastEachAndTileTheLayerUnlessFixed) {
  TFormFilter::StoredClouds() = {};
  auto d = open("clouds-rock");
  const SFltRecord& r = d->Model().CurParam();
  auto word = [&](int at) {
    int16_t v;
    std::memcpy(&v, r.bytes + at, 2);
    return int(v);
  };
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 4);
  TNumMngr *w = edits[0]->Associate(), *h = edits[1]->Associate(), *contrast = edits[2]->Associate(),
           *soft = edits[3]->Associate();
  EXPECT_TRUE(d->RadioClouds->isChecked());
  EXPECT_FALSE(edits[3]->isEnabled());
  EXPECT_EQ(word(18), 0);
  EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(151, 60));  // 256 clamped
  w->SetValue(5000);
  EXPECT_FLOAT_EQ(w->Value(), 151);
  w->SetValue(40);
  h->SetValue(30);
  EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(40, 30));
  d->CheckFixedSize->setChecked(false);
  EXPECT_FALSE(edits[0]->isEnabled());
  EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(151, 60));
  d->CheckFixedSize->setChecked(true);
  EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(40, 30));

  contrast->SetValue(300);
  d->RadioRock->setChecked(true);
  EXPECT_TRUE(edits[3]->isEnabled());
  EXPECT_FLOAT_EQ(contrast->Value(), 100);
  EXPECT_EQ(word(16), 100);
  EXPECT_EQ(word(18), 50);
  contrast->SetValue(700);
  soft->SetValue(20);
  d->RadioClouds->setChecked(true);
  EXPECT_FLOAT_EQ(contrast->Value(), 300);
  EXPECT_EQ(word(16), 300);
  EXPECT_EQ(word(18), 0);
  d->RadioRock->setChecked(true);
  EXPECT_FLOAT_EQ(contrast->Value(), 700);
  EXPECT_EQ(word(18), 20);

  // Defaults: contrast 100, softness 50, 256 (within the layer) and a fixed size; the mode stays.
  d->CheckFixedSize->setChecked(false);
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Default")) b->click();
  EXPECT_TRUE(d->RadioRock->isChecked());
  EXPECT_TRUE(d->CheckFixedSize->isChecked());
  EXPECT_EQ(word(16), 100);
  EXPECT_EQ(word(18), 50);
  EXPECT_EQ(std::make_pair(word(12), word(14)), std::make_pair(151, 60));
  contrast->SetValue(650);
  w->SetValue(90);
  d->ButtonOK->click();
  core.reset();

  // Reopened: rock with its contrast; clouds still has the one set before.
  auto again = open("clouds-rock");
  const auto e2 = again->findChildren<TNumEdit*>();
  EXPECT_TRUE(again->RadioRock->isChecked());
  EXPECT_FLOAT_EQ(e2[0]->Associate()->Value(), 90);
  EXPECT_FLOAT_EQ(e2[2]->Associate()->Value(), 650);
  EXPECT_FLOAT_EQ(e2[3]->Associate()->Value(), 50);
  again->RadioClouds->setChecked(true);
  EXPECT_FLOAT_EQ(e2[2]->Associate()->Value(), 300);
}

namespace {
// The menu command's dialog without the modal loop: the controls are set, then OK or Cancel.
struct ClickingWindow : IFilterWindow {
  std::function<void(TFormFilter&)> set;
  bool ok = true;
  bool runDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& rec) override {
    TFormFilter::StoredPreview(f.code) = true;  // the document shows the preview meanwhile
    TFormFilter d(f);
    if (!d.Attach(&core)) return false;
    set(d);
    (ok ? d.ButtonOK : d.ButtonCancel)->click();
    core.Revert(false);
    if (ok) rec = d.Model().CurParam();
    return ok;
  }
};
TNumMngr* numberOf(TFormFilter& d, int i) {
  return d.findChildren<TNumEdit*>()[i]->Associate();
}
}  // namespace

// Cancel leaves the layer byte for byte and records nothing; OK records one event that
// replays to the same bytes.
TEST_F(Dialog, ChangedDialogsCancelCleanlyAndReplayWhatOkRecorded) {
  const struct {
    const char* name;
    std::function<void(TFormFilter&)> set;
  } cases[] = {
      {"wave", [](TFormFilter& d) { numberOf(d, 4)->SetValue(135); }},
      {"plasma",
       [](TFormFilter& d) {
         numberOf(d, 0)->SetValue(150);
         numberOf(d, 1)->SetValue(60);
         d.findChild<QComboBox*>()->setCurrentIndex(2);
       }},
      {"chromatic-aberration", [](TFormFilter& d) { numberOf(d, 0)->SetValue(-4); }},
      {"clouds-rock",
       [](TFormFilter& d) {
         d.RadioRock->setChecked(true);
         numberOf(d, 3)->SetValue(30);
         d.CheckFixedSize->setChecked(false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zvtest::FilterDoc fd;
    ASSERT_TRUE(fd.make(picture()));
    const std::vector<uint32_t> before = fd.pixels();
    const uint32_t e0 = fd.paper->getEventRecorder()->EventCount();
    ClickingWindow w;
    w.set = c.set;
    w.ok = false;
    EXPECT_FALSE(doFilter(*fd.paper, fd.flow(), fd.idx, *findFilter(c.name), false, w));
    EXPECT_EQ(fd.pixels(), before);
    EXPECT_EQ(fd.paper->getEventRecorder()->EventCount(), e0);
    w.ok = true;
    ASSERT_TRUE(doFilter(*fd.paper, fd.flow(), fd.idx, *findFilter(c.name), false, w));
    EXPECT_NE(fd.pixels(), before);
    EXPECT_EQ(fd.paper->getEventRecorder()->EventCount(), e0 + 1);
    std::vector<uint32_t> played;
    std::string why;
    ASSERT_TRUE(fd.replay(played, why)) << why;
    EXPECT_EQ(played, fd.pixels());
  }
}

// Chromatic aberration: the simple panel moves red by (H, V) and blue by (-H, -V) and keeps
// the detailed numbers in step; the detailed panel sets each channel; the mode is kept.
TEST_F(Dialog, ChromaticAberrationSimpleShiftsRedAndBlueApartAndDetailedSetsEach) {
  TFormFilter::StoredAberration() = {};
  auto d = open("chromatic-aberration");
  auto shifts = [&] {
    std::vector<int32_t> v(6);
    std::memcpy(v.data(), d->Model().CurParam().bytes, 24);
    return v;
  };
  const auto edits = d->findChildren<TNumEdit*>();
  ASSERT_EQ(edits.size(), 8);  // the simple two, then red, green, blue x and y
  auto num = [&](int i) { return edits[i]->Associate(); };
  ASSERT_EQ(d->ComboMode->count(), 2);
  EXPECT_EQ(d->ComboMode->currentIndex(), 0);
  EXPECT_TRUE(edits[0]->isVisibleTo(d.get()));
  EXPECT_FALSE(edits[2]->isVisibleTo(d.get()));
  EXPECT_EQ(shifts(), (std::vector<int32_t>{5, 5, 0, 0, -5, -5}));
  num(0)->SetValue(7);
  num(1)->SetValue(-3);
  EXPECT_EQ(shifts(), (std::vector<int32_t>{7, -3, 0, 0, -7, 3}));
  num(0)->SetValue(80);  // within -50..50
  EXPECT_EQ(shifts(), (std::vector<int32_t>{50, -3, 0, 0, -50, 3}));
  num(0)->SetValue(7);

  d->ComboMode->setCurrentIndex(1);
  EXPECT_FALSE(edits[0]->isVisibleTo(d.get()));
  EXPECT_TRUE(edits[2]->isVisibleTo(d.get()));
  matchesReference(*d, "chromatic-aberration-detailed");
  EXPECT_FLOAT_EQ(num(6)->Value(), -7);  // in step with the simple shift
  num(4)->SetValue(2);
  num(2)->SetValue(10);
  EXPECT_EQ(shifts(), (std::vector<int32_t>{10, -3, 2, 0, -7, 3}));
  d->ComboMode->setCurrentIndex(0);
  EXPECT_EQ(shifts(), (std::vector<int32_t>{7, -3, 2, 0, -7, 3}));
  d->ComboMode->setCurrentIndex(1);
  num(7)->SetValue(-1);
  d->ButtonOK->click();
  core.reset();

  auto again = open("chromatic-aberration");
  EXPECT_EQ(again->ComboMode->currentIndex(), 1);
  std::vector<int32_t> v(6);
  std::memcpy(v.data(), again->Model().CurParam().bytes, 24);
  EXPECT_EQ(v, (std::vector<int32_t>{7, -3, 2, 0, -7, -1}));
  // Repeat takes the detailed values, whatever the mode.
  std::memcpy(v.data(), lastFilterValues(*findFilter("chromatic-aberration")).bytes, 24);
  EXPECT_EQ(v, (std::vector<int32_t>{7, -3, 2, 0, -7, -1}));
  EXPECT_FLOAT_EQ(again->findChildren<TNumEdit*>()[0]->Associate()->Value(), 7);
}

// Posterize's dialog runs 2..254 (the record itself may hold 255); the threshold's histogram
// shows the colour tables: the picture's red, spread wider than its blue, shows in colour.
TEST_F(Dialog, PosterizeStopsAt254AndThresholdShowsTheColourTables) {
  {
    auto t = open("threshold");
    CHistogram* hist = nullptr;  // not a QObject type of its own: findChild cannot tell it
    for (QWidget* w : t->findChildren<QWidget*>())
      if (auto* h = dynamic_cast<CHistogram*>(w)) hist = h;
    ASSERT_NE(hist, nullptr);
    const QImage pic = hist->Picture();
    int coloured = 0;
    for (int y = 1; y < 101; ++y)
      for (int x = 1; x < 257; ++x) {
        const QRgb c = pic.pixel(x, y);
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ++coloured;
      }
    EXPECT_GT(coloured, 100);
    t->ButtonCancel->click();
    core.reset();
  }
  auto p = open("posterize");
  TNumMngr* levels = p->findChildren<TNumEdit*>()[0]->Associate();
  for (const auto& [typed, recorded] : {std::pair{255.0f, 254}, {254.0f, 254}, {1.0f, 2}, {2.0f, 2}}) {
    levels->SetValue(typed);
    EXPECT_EQ(p->Model().CurParam().bytes[0], recorded) << typed;
  }
}

}  // namespace zvt_dialogs_filters_FilterDialogs_test
