// Pressure gamma, nib aspect and rotation, the air-map control and the drop-down pickers.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "QtTestApp.h"
#include "ui/ModCtrls.h"
#include "ui/NibControls.h"
#include "ui/zVGlyph.h"

namespace zvt_ui_NibControls_test {

using namespace zv;

namespace {
struct NibTest : zvtest::QtFixture {};
void send(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButtons bs, Qt::KeyboardModifiers m = {}) {
  QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                bs, m);
  QApplication::sendEvent(w, &e);
}
}  // namespace

TEST(PressureGamma, CurveRowsThroughHandPoints) {
  // 400 x 400 supersampled: y = trunc(h - (x / w) ^ g * h + 0.5).
  struct { int x; float g; int y; } pts[] = {
      {0, 1, 400}, {200, 1, 200}, {399, 1, 1}, {200, 2, 300}, {200, 0.5f, 117}, {100, 2, 375},
  };
  for (auto p : pts) EXPECT_EQ(PressureCurveRow(p.x, 400, 400, p.g), p.y) << p.x << " " << p.g;
}

TEST(PressureGamma, DragStepsStopAtOneAndStayInRange) {
  EXPECT_FLOAT_EQ(PressureGammaDrag(0.98f, 5, false), 1.0f);   // stops at 1.00 on its way
  EXPECT_FLOAT_EQ(PressureGammaDrag(1.0f, 1, false), 1.05f);   // above 1 five hundredths a pixel
  EXPECT_FLOAT_EQ(PressureGammaDrag(1.2f, -10, false), 1.0f);
  EXPECT_FLOAT_EQ(PressureGammaDrag(0.37f, 1, true), 0.40f);   // Shift: multiples of 0.05
  EXPECT_FLOAT_EQ(PressureGammaDrag(0.1f, -50, false), 0.05f);
  EXPECT_FLOAT_EQ(PressureGammaDrag(5.9f, 100, false), 6.0f);
  EXPECT_FLOAT_EQ(PressureGammaDrag(0.5f, -3, false), 0.47f);
}

TEST_F(NibTest, PressureGammaControlDragsAndResets) {
  TPressureGamma g;
  g.resize(64, 64);
  g.show();
  EXPECT_EQ(g.GammaText(), QStringLiteral("1.00"));
  // Gamma 1 tints the lower-right half: under the diagonal, not above it.
  EXPECT_NE(g.Image().GetPixel(50, 50), g.Image().GetPixel(12, 50) == g.Image().GetPixel(50, 12) ? 0u : 1u);
  EXPECT_NE(g.Image().GetPixel(40, 55), g.Image().GetPixel(40, 8));
  g.SetGamma(-1);
  EXPECT_EQ(g.Gamma(), 0.0f);
  g.SetGamma(0.98f);
  send(&g, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
  send(&g, QEvent::MouseMove, QPoint(15, 10), Qt::LeftButton);
  EXPECT_FLOAT_EQ(g.Gamma(), 1.0f);
  send(&g, QEvent::MouseMove, QPoint(16, 10), Qt::LeftButton);
  EXPECT_FLOAT_EQ(g.Gamma(), 1.05f);
  send(&g, QEvent::MouseButtonRelease, QPoint(16, 10), Qt::NoButton);
  QTest::mouseDClick(&g, Qt::LeftButton);
  EXPECT_FLOAT_EQ(g.Gamma(), 1.0f);
  g.SetGamma(2);
  g.SetReadOnly(true);
  QTest::mouseDClick(&g, Qt::LeftButton);
  EXPECT_FLOAT_EQ(g.Gamma(), 2.0f);
}

TEST(NibArithmetic, RadiusDragAspectAndRotation) {
  EXPECT_FLOAT_EQ(NibRadiusDrag(1.5f, 10), 2.5f);
  EXPECT_FLOAT_EQ(NibRadiusDrag(30, 10), 50);
  EXPECT_FLOAT_EQ(NibRadiusDrag(60, 2), 70);
  EXPECT_FLOAT_EQ(NibScaleDrag(150, 1), 160);
  struct { float in, out; } rot[] = {{190, -170}, {180, -180}, {-181, 179}, {45, 45}};
  for (auto r : rot) EXPECT_EQ(NibRotation(r.in), r.out);
  // Pointer straight down from the centre is 0, right -90, left 90, up 180.
  EXPECT_NEAR(NibRotationAt(0, 10, false), 0, 1e-4);
  EXPECT_NEAR(NibRotationAt(10, 0, false), -90, 1e-4);
  EXPECT_NEAR(NibRotationAt(-10, 0, false), 90, 1e-4);
  EXPECT_NEAR(NibRotationAt(0, -10, false), 180, 1e-4);
  EXPECT_EQ(NibRotationAt(10, 3, true), -60.0f);  // -73.3: trunc(r + 0.5) div 15, toward zero
  EXPECT_EQ(NibAspectAt(0, 0, 40, false), 99.0f);
  EXPECT_EQ(NibAspectAt(0, 50, 40, false), 0.0f);
  EXPECT_EQ(NibAspectAt(0, 13, 40, true), 65.0f);  // 67.5 to multiples of 5
}

TEST_F(NibTest, AspectRotationLimitsItsValues) {
  TAspectRotation n;
  n.resize(121, 120);  // the centre falls on a whole pixel
  n.show();
  int changes = 0;
  n.OnChange = [&](TAspectRotation*) { ++changes; };
  n.SetMaxRadius(40);
  n.SetRadius(100);
  EXPECT_EQ(n.Radius(), 40.0f);
  n.SetRadius(0);
  EXPECT_FLOAT_EQ(n.Radius(), 0.1f);
  n.SetRotation(190);
  EXPECT_EQ(n.Rotation(), -170.0f);
  n.SetRotation(180);
  EXPECT_EQ(n.Rotation(), -180.0f);
  n.SetAspect(120);
  EXPECT_EQ(n.Aspect(), 99.0f);
  EXPECT_GT(changes, 0);
  changes = 0;
  n.SetAspect(99);
  EXPECT_EQ(changes, 0);  // unchanged values fire nothing
  // The aspect handle lies on the minor axis, straight down at rotation 0.
  n.SetAspectRotation(50, 0);
  const TPointSingle c = n.Center();
  EXPECT_NEAR(n.Points()[8].x, c.x, 1e-3);
  EXPECT_NEAR(n.Points()[8].y, c.y + n.Length() / 2, 1e-3);
  EXPECT_NEAR(n.Points()[0].x, c.x + n.Length(), 1e-3);
  EXPECT_EQ(n.GetAreaType(QPoint(int(n.Points()[8].x), int(n.Points()[8].y))), arAspectRotation);
  // Dragging the aspect handle to the centre gives 99.
  const QPoint h(int(std::lround(n.Points()[8].x)), int(std::lround(n.Points()[8].y)));
  send(&n, QEvent::MouseButtonPress, h, Qt::LeftButton);
  send(&n, QEvent::MouseMove, QPoint(int(c.x), int(c.y)), Qt::LeftButton);
  EXPECT_EQ(n.Aspect(), 99.0f);
  send(&n, QEvent::MouseButtonRelease, QPoint(int(c.x), int(c.y)), Qt::NoButton);
  // Dragging the radius handle ten pixels right from 1.5.
  n.SetRadius(1.5f);
  n.SetAspectRotation(0, 0);
  const QPoint r(int(std::lround(n.Points()[0].x)), int(std::lround(n.Points()[0].y)));
  send(&n, QEvent::MouseButtonPress, r, Qt::LeftButton);
  send(&n, QEvent::MouseMove, r + QPoint(10, 0), Qt::LeftButton);
  EXPECT_FLOAT_EQ(n.Radius(), 2.5f);
  send(&n, QEvent::MouseButtonRelease, r, Qt::NoButton);
  // With a nib image the radius handle drags the scale and the toggle is off.
  n.SetShapeImage(true, {64, 64}, 100);
  EXPECT_EQ(n.GetAreaType(r), arShapeScale);
  const TRect g = n.GradientRect();
  EXPECT_NE(n.GetAreaType(QPoint(g.Left + 2, g.Top + 2)), arGradient);
  n.SetShapeScale(10000);
  EXPECT_EQ(n.ShapeScale(), 500.0f);
}

TEST_F(NibTest, AspectRotationTakesABrushsNibValues) {
  TAspectRotation n;
  n.resize(121, 120);
  n.SetMaxRadius(40);
  int changes = 0;
  n.OnChange = [&](TAspectRotation*) { ++changes; };
  TPaintParam p(pmPencil6);
  p.FDiameter = 30;
  p.FMinRadius = 0.4f;
  p.FAspect = 0.75f;  // roundness: the control shows 100 - 75
  p.FRotation = 190;
  p.FFlat = 0.2f;
  p.FAdd = 1.5f;
  p.FDigitize = true;
  n.SetParams(p, true);
  EXPECT_FLOAT_EQ(n.Radius(), 15);
  EXPECT_FLOAT_EQ(n.MinRadius(), 40);
  EXPECT_FLOAT_EQ(n.Aspect(), 25);
  EXPECT_FLOAT_EQ(n.Rotation(), -170);
  EXPECT_FLOAT_EQ(n.Flat(), 20);
  EXPECT_FLOAT_EQ(n.Add(), 100);
  EXPECT_FALSE(n.AntiAlias());
  EXPECT_FALSE(n.UseShapeImage());
  EXPECT_EQ(changes, 1);
  n.SetParams(p, false);
  EXPECT_EQ(changes, 1);  // nothing changed, nothing fired
  p.FDiameter = 100;
  p.FAspect = 0;
  n.SetParams(p, false);
  EXPECT_FLOAT_EQ(n.Radius(), 40);  // within MaxRadius
  EXPECT_FLOAT_EQ(n.Aspect(), 99);
  EXPECT_EQ(changes, 2);
}

TEST(AirMap, ValuesFromThePointerAndTheCurveEdge) {
  float f, a;
  AirMapValuesAt(30, 50, 100, 100, f, a);
  EXPECT_EQ(f, 0.0f);  // the left half is flat 0
  AirMapValuesAt(100, 99, 100, 100, f, a);
  EXPECT_EQ(a, 0.0f);
  EXPECT_LE(f, 1.0f);
  AirMapValuesAt(75, 50, 100, 100, f, a);
  EXPECT_NEAR(f, (150.0f - 8) / 88 - 1, 1e-6);
  EXPECT_NEAR(a, 1 - 46.0f / 88, 1e-6);
}

TEST(AirMap, CurvesAtHandValues) {
  const struct {
    TPaintAirMap map;
    float x, f;
  } cases[] = {
      {pamLinear, 0.25f, 0.75f},   {pamGamma, 0.5f, 0.3f},       {pamCircle, 0.6f, 0.8f},
      {pamSquare, 0.5f, 0.75f},    {pamRoundTop, 0.5f, 0.5f},    {pamRoundTop, 0.25f, 0.84375f},
      {pamPinTop, 0.5f, 0.133975f}, {pamPinTop, 0.0f, 1.0f},     {pamFlat, 0.9f, 1.0f},
      {pamNo, 0.9f, 1.0f},         {TPaintAirMap(128 + pamCircle), 0.6f, 0.8f},
      {TPaintAirMap(128 + pamSquare), 0.5f, 0.75f},
  };
  for (const auto& c : cases) EXPECT_NEAR(GetAirMapCurve(c.map)(c.x), c.f, 1e-5) << int(c.map) << " at " << c.x;
}

// Colour byte 0 of a pixel after a black curve on white.
static int grey(const TMemoryGraphic& g, int x, int y) { return int(g.GetPixel(x, y) & 0xFF); }

TEST(AirMap, CurveIsAFilledProfileSampledFourByFour) {
  // One pixel past the right edge: false and nothing drawn.
  TMemoryGraphic img(20, 20, 0xFFFFFFFFu);
  img.Clear();
  EXPECT_FALSE(DrawAirMapCurve(img, {1, 0, 21, 20}, pamLinear, 0, 0, 0xFF000000u));
  EXPECT_FALSE(DrawAirMapCurve(img, {-1, 0, 19, 20}, pamLinear, 0, 0, 0xFF000000u));
  EXPECT_FALSE(DrawAirMapCurve(img, {5, 5, 5, 20}, pamLinear, 0, 0, 0xFF000000u));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(img.GetPixel(x, y), 0xFFFFFFFFu);
  // pamFlat fills its whole rectangle and nothing beside it.
  EXPECT_TRUE(DrawAirMapCurve(img, {2, 3, 12, 9}, pamFlat, 0, 0, 0xFF000000u));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(img.GetPixel(x, y), x >= 2 && x < 12 && y >= 3 && y < 9 ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
  // pamLinear in 8 x 8: sample column i fills 2 g samples from the bottom, g = i up to 16
  // and 31 - i after; a pixel's colour moves toward black by (set samples) / 16.
  TMemoryGraphic lin(8, 8, 0x00FFFFFFu);
  lin.Clear();
  EXPECT_TRUE(DrawAirMapCurve(lin, {0, 0, 8, 8}, pamLinear, 0, 0, 0xFF000000u));
  EXPECT_EQ(grey(lin, 0, 7), 96);   // columns filled 0, 2, 4, 6: 10 of 16
  EXPECT_EQ(grey(lin, 4, 0), 192);  // the apex: columns 32, 28, 26, 24 reach the top row 4 times
  EXPECT_EQ(grey(lin, 3, 0), 224);  // 2 of 16
  EXPECT_EQ(grey(lin, 7, 0), 255);
  EXPECT_EQ(lin.GetPixel(7, 0) >> 24, 255u);  // every pixel of the rectangle ends opaque
  EXPECT_EQ(grey(lin, 4, 7), 0);
}

TEST_F(NibTest, AirMapDropDownTogglesAndCancelsBack) {
  TAirMapDropDown d;
  d.resize(40, 24);
  d.show();
  d.SetAirMap(pamLinear);
  d.SetAirMapType(pamtNo);
  EXPECT_EQ(d.AirMap(), pamNo);
  EXPECT_EQ(d.PickerType(), ipIcon);
  QTest::mouseClick(&d, Qt::LeftButton);
  EXPECT_EQ(d.AirMap(), pamFlat);
  QTest::mouseClick(&d, Qt::LeftButton);
  EXPECT_EQ(d.AirMap(), pamCircle);
  d.SetAirMapType(pamt4);
  d.SetAirMap(pamLinear);
  d.SetFlat(20);
  d.ShowPopupForm = false;
  ASSERT_TRUE(d.OpenPopup(0));
  EXPECT_FALSE(d.OpenPopup(0));  // a second open does nothing
  ASSERT_TRUE(d.ProfileButton(pamCircle));
  EXPECT_TRUE(d.ProfileButton(pamLinear)->Down());
  d.ProfileButton(pamCircle)->SetDown(true);
  EXPECT_EQ(d.AirMap(), pamCircle);
  d.AirMapControl()->SetParams(pamCircle, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(d.Flat(), 50);
  EXPECT_FLOAT_EQ(d.Add(), 25);
  // The flat and add rows beside the curve: a glyph and an edit bound to each value.
  ASSERT_TRUE(d.FlatLabel() && d.AddLabel() && d.FlatEdit() && d.AddEdit());
  EXPECT_EQ(d.FlatLabel()->geometry(), QRect(131, 36, 16, 16));
  EXPECT_EQ(d.FlatEdit()->geometry(), QRect(151, 36, 28, 16));
  EXPECT_EQ(d.AddLabel()->geometry(), QRect(131, 54, 16, 16));
  EXPECT_EQ(d.AddEdit()->geometry(), QRect(151, 54, 28, 16));
  EXPECT_EQ(d.FlatLabel()->GlyphType(), zgFlat);
  EXPECT_EQ(d.AddLabel()->GlyphType(), zgAdd);
  EXPECT_EQ(d.FlatEdit()->text(), QStringLiteral("50"));
  d.AddEdit()->setFocus();
  d.AddEdit()->selectAll();
  QTest::keyClicks(d.AddEdit(), "75");
  QTest::keyClick(d.AddEdit(), Qt::Key_Return);
  EXPECT_FLOAT_EQ(d.Add(), 75);
  EXPECT_FLOAT_EQ(d.AirMapControl()->Add(), 0.75f);  // the curve follows the typed value
  d.PopupClosedWith(false);
  EXPECT_FALSE(d.FlatEdit());
  EXPECT_EQ(d.AirMap(), pamLinear);
  EXPECT_FLOAT_EQ(d.Flat(), 20);
  EXPECT_FLOAT_EQ(d.Add(), 0);
  EXPECT_FALSE(d.PopupForm());
}

TEST_F(NibTest, ReadOnlyAirMapDrawsNoHandle) {
  TAirMapControl a, ro;
  for (TAirMapControl* c : {&a, &ro}) {
    c->resize(98, 96);
    c->show();
    c->SetParams(pamLinear, 0.0f, 0.5f);
  }
  ro.SetReadOnly(true);
  // The handle's horizontal line runs at the add row across the control.
  const int ya = int(0.5f * (96 - 14) + 7 + 0.5f);
  EXPECT_NE(a.Image().GetPixel(4, ya), ro.Image().GetPixel(4, ya));
}

TEST_F(NibTest, MenuPickersChooseAndReport) {
  TBlendModeDropDown b;
  b.resize(90, 22);
  int changes = 0;
  b.OnChange = [&](TItemPicker*) { ++changes; };
  QStringList first;
  b.RunMenu = [&](QMenu* m, QPoint) {
    for (QAction* a : m->actions())
      if (!a->isSeparator()) {
        first << a->text();
        break;
      }
    return 0;  // cancelled
  };
  b.OpenPopup(0);
  EXPECT_EQ(b.BlendMode(), bmStandard);
  EXPECT_EQ(changes, 1);  // a cancelled menu still reports
  b.LayerSet = true;
  b.OpenPopup(0);
  EXPECT_NE(first[0], first[1]);  // a layer set starts at pass-through
  b.RunMenu = [](QMenu*, QPoint) { return 1000 + int(bmMultiple); };
  b.OpenPopup(0);
  EXPECT_EQ(b.BlendMode(), bmMultiple);
  TSubPaintDropDown s;
  s.RunMenu = [](QMenu*, QPoint) { return 1004; };
  s.OpenPopup(0);
  EXPECT_EQ(s.SubPaintMode(), 4);
  EXPECT_FALSE(s.Popup());
}

TEST_F(NibTest, InPlaceEditOfTheValuesConfirmsOrRestores) {
  QWidget host;
  host.resize(200, 200);
  auto* n = new TAspectRotation(&host);
  n->setGeometry(10, 10, 121, 120);
  host.show();
  n->SetAspectRotation(30, 45);
  const TRect ar = n->AspectRect();
  QTest::mouseClick(n, Qt::LeftButton, {}, QPoint(ar.Left + 3, ar.Top + 3));
  ASSERT_TRUE(n->Editing());
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.setText(QStringLiteral("70"));
  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(n->Editing());
  EXPECT_EQ(n->Aspect(), 30.0f);
  const TRect rr = n->RotationRect();
  QTest::mouseClick(n, Qt::LeftButton, {}, QPoint(rr.Left + 3, rr.Top + 3));
  ASSERT_TRUE(n->Editing());
  ed.setText(QStringLiteral("-90"));
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_EQ(n->Rotation(), -90.0f);
  EXPECT_FALSE(ed.isVisible());
}

}  // namespace zvt_ui_NibControls_test
