// The colour record and manager, the four pickers, the colour cells, the picker
// dialog, the split dialog and the swatch list. Conversions are checked against
// Python's colorsys; windows against reviewed pictures (ZV_UPDATE_REFERENCE=1 writes
// new ones on purpose).
#include <gtest/gtest.h>

#include "ReferencePicture.h"

#include <QApplication>
#include <QImage>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../ui/QtTestApp.h"
#include "PopupClose.h"
#include "panels/colour/ColPicks.h"
#include "panels/colour/ColorCell.h"
#include "panels/colour/ColorPickerForm.h"
#include "panels/colour/DlgValue.h"
#include "panels/colour/SwatchListView.h"
#include "ui/Appearance.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/ToneListView.h"
#include "panels/colour/DlgTone.h"
#include "profile/AppProfile.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "panels/colour/DlgGrad.h"
#include "files/ToneSet.h"
#include "panels/presets/PenNibList.h"
#include "panels/presets/PresetPopup.h"
#include "ui/ItemPicker.h"
#include "ui/NumMngr.h"
#include <QTemporaryDir>
#include <QWheelEvent>

namespace zvt_panels_Colour_test {

using namespace zv;

namespace {
constexpr float kPi = 3.14159265358979323846f;

std::vector<double> pythonNumbers(const std::string& script) {
  std::vector<double> out;
  FILE* f = popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
  if (!f) return out;
  double d;
  while (std::fscanf(f, "%lf", &d) == 1) out.push_back(d);
  pclose(f);
  return out;
}

float hueDistance(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 2 * kPi);
  return std::min(d, 2 * kPi - d);
}

struct Counter {
  int n = 0;
  std::function<void(TCustomColorPicker*)> picker() {
    return [this](TCustomColorPicker*) { ++n; };
  }
};

// A picker of a kind at a size, laid out as a shown one would be.
template <class P>
std::unique_ptr<P> makePicker(int w, int h, TColorPickerSpace s) {
  auto p = std::make_unique<P>();
  p->resize(w, h);
  p->SetColorSpace(s);
  p->RebuildImage();
  p->Paint();
  return p;
}

void matchesReference(QWidget* w, const std::string& name, int tolerance = 40) {
  const QString n = QString::fromStdString(name);
  zvtest::matchesReferencePicture(w, QStringLiteral(ZV_CORPUS_DIR "/../panels/reference/") + n + QStringLiteral(".png"),
                                  n, tolerance);
}

struct Colour : zvtest::QtFixture {};
}  // namespace

// ---- the record and the manager -------------------------------------------------------

TEST(ColourRecord, ModelsAgreeWithColorsys) {
  std::vector<TRGBSingle> cols;
  for (int i = 0; i < 300; ++i) {
    const uint32_t k = uint32_t(i) * 2654435761u;
    cols.push_back({float(k & 0xFF) / 255, float(k >> 8 & 0xFF) / 255, float(k >> 16 & 0xFF) / 255});
  }
  cols.push_back({0.5f, 0.5f, 0.5f});
  cols.push_back({1, 0, 0});
  cols.push_back({0, 0, 1});
  std::string list = "c=[";
  for (const TRGBSingle& c : cols) list += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "),";
  const std::vector<double> ref =
      pythonNumbers("import colorsys\n" + list + "]\nfor r,g,b in c:\n h,s,v=colorsys.rgb_to_hsv(r,g,b)\n"
                    " h2,l,s2=colorsys.rgb_to_hls(r,g,b)\n print(h,s,v,h2,s2,l)");
  ASSERT_EQ(ref.size(), cols.size() * 6);
  for (size_t i = 0; i < cols.size(); ++i) {
    TColorPickerValue v;
    // The same floats Python saw: the text round trip of to_string.
    SetPickerValueRGB({std::stof(std::to_string(cols[i].r)), std::stof(std::to_string(cols[i].g)),
                       std::stof(std::to_string(cols[i].b))},
                      v);
    const double* r = &ref[i * 6];
    if (r[1] > 0) {
      EXPECT_LE(hueDistance(v.hsv.h, float(r[0] * 2 * kPi)), 2 * kPi / 1536) << i;
    }
    EXPECT_NEAR(v.hsv.s, r[1], 1e-6) << i;
    EXPECT_NEAR(v.hsv.v, r[2], 1e-6) << i;
    if (r[4] > 0) {
      EXPECT_LE(hueDistance(v.hsl.h, float(r[3] * 2 * kPi)), 2 * kPi / 1536) << i;
    }
    EXPECT_NEAR(v.hsl.s, r[4], 1e-6) << i;
    EXPECT_NEAR(v.hsl.l, r[5], 1e-6) << i;
    EXPECT_EQ(v.space, cpRGB);
  }
}

TEST(ColourRecord, ManagerWritesRecomputeAndFireOnlyOnChange) {
  TColorManager m;
  int fired = 0;
  m.OnChange = [&](TColorManager*) { ++fired; };
  m.SetHSV({2.0f, 0, 0.5f});  // a grey that keeps its hue in both models
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(m.rgb().r, 0.5f);
  EXPECT_EQ(m.rgb().r, m.rgb().b);
  EXPECT_EQ(m.hsl().h, 2.0f);
  m.SetHSV({2.0f, 0, 0.5f});
  EXPECT_EQ(fired, 1);
  TColorManager fresh;
  fresh.SetRGB({0.5f, 0.5f, 0.5f});  // the same grey from RGB has hue 0
  EXPECT_EQ(fresh.hsv().h, 0.0f);
  EXPECT_EQ(fresh.hsl().h, 0.0f);
  EXPECT_EQ(fresh.Color32() & 0xFFFFFF, 0x808080u);
  m.SetRGB({0.5f, 0.5f, 0.6f});
  EXPECT_EQ(fired, 2);

  m.SetValues(cpGRB, 0.2f, 0.4f, 0.6f);  // the layout does not reorder the values
  EXPECT_EQ(m.rgb().r, 0.2f);
  EXPECT_EQ(m.rgb().b, 0.6f);
  m.SetHSL({1.0f, 0, 0.25f});
  EXPECT_EQ(m.hsv().h, 1.0f);
  m.SetValues(cpRGB, float(0x33) / 255, float(0x66) / 255, float(0x99) / 255);
  EXPECT_EQ(m.rgb().r, float(0x33) / 255);
  EXPECT_EQ(m.rgb().g, float(0x66) / 255);
  EXPECT_EQ(m.rgb().b, float(0x99) / 255);
  EXPECT_EQ(PickerValueToARGB(m.Colors(), 0x12), 0x12336699u);
  TColorPickerValue c;
  ColorToPickerValue(0xAB336699u, c);
  EXPECT_EQ(IsEqualPickerColor(c, m.Colors()), 0);
}

TEST(ColourRecord, WholeRecordWritesCopyVerbatimWithoutFiring) {
  TColorManager m;
  int fired = 0;
  m.OnChange = [&](TColorManager*) { ++fired; };
  TColorPickerValue v = m.Colors();
  v.space = cpLHS;
  EXPECT_EQ(IsEqualPickerColor(v, m.Colors()), 1);
  m.SetColors(v);
  EXPECT_EQ(m.ColorSpace(), cpLHS);
  v.rgb.r = 1;  // the models now disagree, and are copied as they are
  EXPECT_EQ(IsEqualPickerColor(v, m.Colors()), 2);
  m.SetColors(v);
  EXPECT_EQ(m.rgb().r, 1.0f);
  EXPECT_EQ(m.hsv().v, 0.0f);
  EXPECT_EQ(fired, 0);

  // A lightness that is no number is reported and counted as equal.
  std::vector<std::string> said;
  TColorPickerValue a = m.Colors(), b = a;
  a.hsl.l = std::nanf("");
  EXPECT_EQ(IsEqualPickerColor(a, b, [&](const char* t) { said.push_back(t); }), 0);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "EInvalidOp : on IsEqualPickerColor \"Col1.hsl.l <> Col2.hsl.l\"");
  EXPECT_EQ(said[1].rfind("Col1.hsl.l = nan, Col2.hsl.l = ", 0), 0u);
}

// ---- pickers ---------------------------------------------------------------------------------

TEST_F(Colour, SquarePickerFieldMatchesColorsys) {
  auto p = makePicker<TColorPicker>(200, 182, cpHSV);
  TColorManager* m = p->Manager();
  m->SetHSV({1.3f, 0.7f, 0.8f});
  p->RebuildImage();
  const TRect R = p->SquareRect();
  const int n = R.Right - R.Left;
  std::string pts = "p=[";
  std::vector<std::pair<int, int>> at;
  for (int y = R.Top; y < R.Bottom; y += 17)
    for (int x = R.Left; x < R.Right; x += 13) {
      at.push_back({x, y});
      pts += "(" + std::to_string(float(x - R.Left) / float(n - 1)) + "," +
             std::to_string(1 - float(y - R.Top) / float(n - 1)) + "),";
    }
  const std::vector<double> ref = pythonNumbers("import colorsys\n" + pts + "]\nfor s,v in p:\n print(*[round(c*255) for c in colorsys.hsv_to_rgb(" +
                                                std::to_string(1.3 / (2 * kPi)) + ",s,v)])");
  ASSERT_EQ(ref.size(), at.size() * 3);
  for (size_t i = 0; i < at.size(); ++i) {
    const TColor32 c = p->Work().GetPixel(at[i].first, at[i].second);
    EXPECT_NEAR(int(c >> 16 & 0xFF), ref[3 * i], 2) << at[i].first << "," << at[i].second;
    EXPECT_NEAR(int(c >> 8 & 0xFF), ref[3 * i + 1], 2);
    EXPECT_NEAR(int(c & 0xFF), ref[3 * i + 2], 2);
  }
}

TEST_F(Colour, SquarePickerPressesMapToTheLayoutsComponents) {
  auto p = makePicker<TColorPicker>(200, 182, cpHSV);
  const QPoint o = p->Margin();
  const TRect S = p->SquareRect(), B = p->BarRect();
  p->LeftDown(o.x() + S.Left, o.y() + S.Top);
  EXPECT_EQ(p->DragPart(), cpSquare);
  EXPECT_EQ(p->Manager()->hsv().s, 0.0f);
  EXPECT_EQ(p->Manager()->hsv().v, 1.0f);
  p->LeftMove(o.x() + S.Right + 40, o.y() + S.Bottom + 40);  // dragging beyond the field clamps
  EXPECT_EQ(p->Manager()->hsv().s, 1.0f);
  EXPECT_EQ(p->Manager()->hsv().v, 0.0f);
  p->LeftUp();
  p->LeftDown(o.x() + B.Left + 2, o.y() + B.Bottom - 1);
  EXPECT_EQ(p->Manager()->hsv().h, 0.0f);
  p->LeftDown(o.x() + B.Left + 2, o.y() + B.Top);
  EXPECT_FLOAT_EQ(p->Manager()->hsv().h, 2 * kPi);
  p->LeftUp();

  p->SetColorSpace(cpSHV);
  EXPECT_EQ(p->Manager()->ColorSpace(), cpSHV);
  p->LeftDown(o.x() + S.Right - 1, o.y() + S.Top);
  EXPECT_FLOAT_EQ(p->Manager()->hsv().h, 2 * kPi);
  p->SetColorSpace(cpBRG);
  p->LeftDown(o.x() + B.Left, o.y() + B.Top);  // blue on the bar, full at the top
  EXPECT_EQ(p->Manager()->rgb().b, 1.0f);
  p->LeftDown(o.x() + S.Right - 1, o.y() + S.Bottom - 1);  // red right, green up
  EXPECT_EQ(p->Manager()->rgb().r, 1.0f);
  EXPECT_EQ(p->Manager()->rgb().g, 0.0f);
}

TEST_F(Colour, ColorsWritesFireAsEachKindSays) {
  // Only the layout differs: once and no rebuild for three kinds, three times for the square.
  const auto spaceOnly = [](TCustomColorPicker& p) {
    TColorPickerValue v = p.Colors();
    v.space = v.space == cpHSV ? cpRGB : cpHSV;
    return v;
  };
  for (int kind = 1; kind <= 3; ++kind) {
    std::unique_ptr<TCustomColorPicker> p(CreateColorPicker(kind, nullptr));
    p->resize(150, 150);
    p->RebuildImage();
    Counter c;
    p->OnChange = c.picker();
    const int rebuilds = p->RebuildCount();
    p->SetColors(spaceOnly(*p));
    EXPECT_EQ(c.n, 1) << kind;
    EXPECT_EQ(p->RebuildCount(), rebuilds) << kind;
  }
  auto sq = makePicker<TColorPicker>(150, 150, cpHSV);
  Counter c;
  sq->OnChange = c.picker();
  const int rebuilds = sq->RebuildCount();
  sq->SetColors(spaceOnly(*sq));
  EXPECT_EQ(c.n, 3);
  EXPECT_GT(sq->RebuildCount(), rebuilds);
  c.n = 0;
  sq->SetColors(sq->Colors());
  EXPECT_EQ(c.n, 2);
}

TEST_F(Colour, RingPickerHuesAndTriangleEdges) {
  auto p = makePicker<TTriangleColorPicker>(200, 200, cpHSL);
  const int S = p->ImageSize(), E = S / 8;
  const QPoint o = p->Margin();
  p->LeftDown(o.x() + E / 2, o.y() + S / 2);  // the ring's leftmost point
  EXPECT_FLOAT_EQ(p->Manager()->hsl().h, kPi);
  p->LeftUp();
  p->LeftDown(o.x() + S / 2, o.y() + S - E / 2);  // its bottom: stored negative
  EXPECT_FLOAT_EQ(p->Manager()->hsl().h, -kPi / 2);
  p->LeftUp();
  const TRect A = p->AreaRect();
  p->LeftDown(o.x() + A.Left + 5, o.y() + (A.Top + A.Bottom) / 2);
  p->LeftMove(o.x() + S + 300, o.y() + (A.Top + A.Bottom) / 2 + 7);  // far beyond the tip
  EXPECT_FLOAT_EQ(p->Manager()->hsl().l, 0.5f);
  EXPECT_FLOAT_EQ(p->Manager()->hsl().s, 1.0f);
  p->LeftMove(o.x() + A.Left - 60, o.y() + A.Top - 60);  // far left of the upper corner
  EXPECT_EQ(p->Manager()->hsl().l, 1.0f);
  EXPECT_EQ(p->Manager()->hsl().s, 0.0f);
  p->LeftUp();

  // The square picker shows -pi / 2 where it shows 3 pi / 2.
  auto sq = makePicker<TColorPicker>(200, 182, cpHSL);
  TColorPickerValue v = sq->Colors();
  v.hsv.h = v.hsl.h = -kPi / 2;
  sq->SetColors(v);
  const QImage neg(reinterpret_cast<const uchar*>(sq->Image().Bits()), sq->Image().Width(), sq->Image().Height(), QImage::Format_ARGB32);
  const QImage a = neg.copy();
  v.hsv.h = v.hsl.h = 3 * kPi / 2;
  sq->SetColors(v);
  const QImage b(reinterpret_cast<const uchar*>(sq->Image().Bits()), sq->Image().Width(), sq->Image().Height(), QImage::Format_ARGB32);
  EXPECT_EQ(zvtest::differingPixels(a, b), 0);

  p->SetColorSpace(cpRGB);  // not a ring layout
  EXPECT_EQ(p->ColorSpace(), cpHSL);
}

TEST_F(Colour, DiscPickerPicksHueByAngleAndRadialByDistance) {
  auto p = makePicker<TCircleColorPicker>(200, 182, cpSHV);
  const QPoint o = p->Margin();
  const TRect C = p->CircleRect();
  const int cx = (C.Left + C.Right) / 2, cy = (C.Top + C.Bottom) / 2;
  p->LeftDown(o.x() + cx, o.y() + C.Top + 1);  // straight up, at the rim
  EXPECT_NEAR(p->Manager()->hsv().h, kPi / 2, 0.02);
  EXPECT_GT(p->Manager()->hsv().v, 0.95f);
  p->LeftMove(o.x() + cx, o.y() + cy);
  EXPECT_NEAR(p->Manager()->hsv().v, 0.0f, 0.02);
  p->LeftUp();
  const TRect B = p->BarRect();
  p->LeftDown(o.x() + B.Left + 3, o.y() + B.Top);
  EXPECT_EQ(p->Manager()->hsv().s, 1.0f);
}

TEST_F(Colour, SliderPickerBarsAndPaletteField) {
  auto p = makePicker<TSliderColorPicker>(200, 150, cpHSV);
  const TRect b0 = p->BarRect(0);
  p->LeftDown(b0.Right - 1, b0.Top + 3);
  EXPECT_FLOAT_EQ(p->Manager()->hsv().h, 2 * kPi);
  p->LeftUp();
  const TRect A = p->AreaRect();
  const int x = A.Left + 30, y = A.Top + 10;
  const TColor32 under = p->Work().GetPixel(x, y);
  p->LeftDown(x, y);
  EXPECT_EQ(p->Manager()->Color32() & 0xFFFFFF, under & 0xFFFFFF);
  const TColor32 edge = p->Work().GetPixel(A.Right - 1, A.Top);
  p->LeftMove(A.Right + 80, A.Top - 40);  // beyond the field: its nearest edge pixel
  EXPECT_EQ(p->Manager()->Color32() & 0xFFFFFF, edge & 0xFFFFFF);
  EXPECT_EQ(p->DragIndex(), 3);
}

TEST_F(Colour, ReplacingAPickerKeepsTheColourAndItsHandler) {
  QWidget host;
  TCustomColorPicker* p = new TColorPicker(&host);
  p->setGeometry(3, 4, 180, 160);
  p->SetColorSpace(cpVHS);
  p->Manager()->SetRGB({0.1f, 0.2f, 0.3f});
  Counter c;
  p->OnChange = c.picker();
  EXPECT_TRUE(ReplaceColorPicker(p, 0, cpHSL));  // same kind: nothing changes
  EXPECT_EQ(p->ColorSpace(), cpVHS);
  EXPECT_TRUE(ReplaceColorPicker(p, 2, cpLHS));  // not a ring layout: its own start
  EXPECT_EQ(GetPickerType(p), 2);
  EXPECT_EQ(p->ColorSpace(), cpHSL);
  EXPECT_EQ(p->Manager()->rgb().g, 0.2f);
  EXPECT_EQ(p->geometry(), QRect(3, 4, 180, 160));
  EXPECT_EQ(p->parentWidget(), &host);
  p->LeftDown(p->Margin().x() + 2, p->Margin().y() + static_cast<TTriangleColorPicker*>(p)->ImageSize() / 2);
  EXPECT_EQ(c.n, 1);
  EXPECT_FALSE(ReplaceColorPicker(p, 7, cpRGB));
  EXPECT_EQ(GetPickerType(p), 2);
}

// ---- cells -----------------------------------------------------------------------------------

TEST_F(Colour, TwinCellPartsActivationAndPickup) {
  QWidget host;
  TTwinColorCell cell(&host);
  cell.SetBounds(0, 0, 30, 30);
  const std::tuple<int, int, TTwinColorCellPart> parts[] = {
      {25, 5, tccExchangeColor}, {5, 5, tccForegroundColor}, {25, 25, tccBackgroundColor}, {5, 25, tccNonClient}};
  for (auto [x, y, want] : parts) EXPECT_EQ(cell.GetPartFromPoint(x, y), want) << x << "," << y;
  // a = 10 is not above 10: no arrow over the exchange corner.
  EXPECT_EQ(cell.Image().GetPixel(28, 1) & 0xFFFFFF, WithAlpha(Theme3DFace, 255) & 0xFFFFFF);

  int changes = 0, parts_ = 0;
  cell.OnChange = [&](TCustomColorCell*) { ++changes; };
  cell.OnActivePartChange = [&](TTwinColorCell*) { ++parts_; };
  cell.SetActivate(false);
  cell.LeftDown(25, 25);
  EXPECT_EQ(cell.ActivePart(), tccNonClient);
  cell.SetActivate(true);
  EXPECT_EQ(cell.ActivePart(), tccForegroundColor);
  EXPECT_EQ(parts_, 1);

  const TColorPickerValue red = PickerValueFromRGB(1, 0, 0), blue = PickerValueFromRGB(0, 0, 1);
  cell.SetSelectColor(red);
  EXPECT_EQ(changes, 1);
  cell.SetSelectColor(red);
  EXPECT_EQ(changes, 1);
  cell.StartPickupForeground();
  cell.SetForegroundColor(blue);
  EXPECT_EQ(cell.ForegroundColor().rgb.b, 1.0f);
  EXPECT_EQ(cell.TCustomColorCell::SelectColor().rgb.r, 1.0f);  // the chosen colour waits
  cell.ExchangeColors();  // swaps the chosen colours; the picked one keeps showing
  EXPECT_EQ(cell.BackgroundColor().rgb.r, 1.0f);
  EXPECT_EQ(cell.ForegroundColor().rgb.b, 1.0f);
  const int before = changes;
  cell.EndPickupForeground();
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(cell.Status(), 0);
  EXPECT_EQ(cell.ForegroundColor().rgb.b, 1.0f);  // the commit overwrote the swapped foreground
  EXPECT_EQ(cell.BackgroundColor().rgb.r, 1.0f);
}

TEST_F(Colour, PickerCellOpensTheDialogOnlyInsideAndWhenAsked) {
  QWidget host;
  TPickerColorCell cell(&host);
  cell.SetBounds(0, 0, 40, 40);
  int opened = 0;
  auto keep = CellPickerDialog;
  CellPickerDialog = [&](TColorPickerValue& v) {
    ++opened;
    EXPECT_TRUE(cell.IsOpenDialog());
    v = PickerValueFromRGB(0, 1, 0);
    return true;
  };
  cell.LeftDown(1, 20);  // the two-pixel border
  EXPECT_EQ(opened, 0);
  cell.LeftDown(20, 20);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(cell.SelectColor().rgb.g, 1.0f);
  EXPECT_FALSE(cell.IsOpenDialog());
  cell.CallPickerDialog = false;
  cell.LeftDown(20, 20);
  EXPECT_EQ(opened, 1);
  CellPickerDialog = keep;
  cell.SetDrawInitialColor(true);
  EXPECT_EQ(cell.GetPartFromPoint(20, 10), pccInitialColor);
  EXPECT_EQ(cell.GetPartFromPoint(20, 30), pccSelectColor);
}

// ---- the dialog ------------------------------------------------------------------------------

TEST_F(Colour, DialogKeepsNumbersTextAndPickerInStep) {
  TColorPickerForm f;
  f.SetColor(PickerValueFromRGB(0.2f, 0.4f, 0.6f));
  f.EditSharp->setText("ff");
  f.ColorChange(f.EditSharp);
  EXPECT_EQ(f.NumR.Value(), 0.0f);
  EXPECT_EQ(f.NumG.Value(), 0.0f);
  EXPECT_EQ(f.NumB.Value(), 255.0f);
  EXPECT_EQ(f.EditSharp->text(), "ff");  // the text stays as typed
  EXPECT_EQ(f.Color().rgb.b, 1.0f);

  f.EditSharp->setText("zz12");  // pasted text that is no number changes nothing
  f.ColorChange(f.EditSharp);
  EXPECT_EQ(f.Color().rgb.b, 1.0f);
  EXPECT_FALSE(TColorPickerForm::IsSharpKey(u'g'));
  EXPECT_TRUE(TColorPickerForm::IsSharpKey(u'F'));

  f.NumS.SetValue(100);
  f.NumV.SetValue(100);
  f.NumH.SetValue(370);
  EXPECT_EQ(f.NumH.Value(), 10.0f);
  EXPECT_EQ(f.NumU.Value(), 10.0f);
  // After a number edit the text is upper case (the hue's 1536 steps give green 41).
  EXPECT_EQ(f.EditSharp->text(), "FF2900");
  EXPECT_NEAR(f.Color().hsv.h, 10 * kPi / 180, 1e-5);

  const QPoint o = f.FColorPicker->Margin();
  auto* sq = static_cast<TColorPicker*>(f.FColorPicker);
  sq->LeftDown(o.x() + sq->SquareRect().Left + 20, o.y() + sq->SquareRect().Top + 20);
  EXPECT_EQ(f.EditSharp->text(), f.EditSharp->text().toLower());  // after the picker: lower case
  EXPECT_EQ(IsEqualPickerColor(f.Color(), f.FColorPicker->Colors()) == 2, false);

  TColorPickerValue nearTurn = PickerValueFromRGB(1, 0, 0);
  nearTurn.hsv.h = 359.6f * kPi / 180;
  f.FColorCell->SetSelectColor(nearTurn);
  EXPECT_EQ(f.NumH.Value(), 0.0f);

  // The upper half of the cell brings the starting colour back.
  f.CellMouseDown(20, 5);
  EXPECT_FLOAT_EQ(f.Color().rgb.g, 0.4f);
}

TEST_F(Colour, DialogKindsRememberTheirLayouts) {
  TColorPickerForm f;
  f.ChooseSpace(cpGRB);
  f.ComboBoxK->setCurrentIndex(1);
  EXPECT_EQ(GetPickerType(f.FColorPicker), 2);
  EXPECT_EQ(f.FColorPicker->ColorSpace(), cpHSL);
  int enabled = 0;
  for (QRadioButton* r : f.Radio) enabled += r->isEnabled();
  EXPECT_EQ(enabled, 2);
  EXPECT_TRUE(f.Radio[3]->isEnabled() && f.Radio[6]->isEnabled());
  EXPECT_TRUE(f.Radio[6]->isChecked());
  EXPECT_FALSE(f.CheckBoxC->isEnabled());
  f.ComboBoxK->setCurrentIndex(0);
  EXPECT_EQ(f.FColorPicker->ColorSpace(), cpGRB);
  EXPECT_TRUE(f.Radio[1]->isChecked());
  EXPECT_TRUE(f.CheckBoxC->isEnabled());
}

TEST_F(Colour, ShowColorPickerReturnsTheChoiceOnlyOnOK) {
  TColorPickerValue v = PickerValueFromRGB(0.5f, 0.25f, 0.75f);
  const TColorPickerValue start = v;
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TColorPickerForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->NumR.SetValue(255);
    f->done(QDialog::Rejected);
  });
  EXPECT_FALSE(ShowColorPicker(v));
  EXPECT_EQ(IsEqualPickerColor(v, start), 0);
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TColorPickerForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->NumR.SetValue(255);
    f->accept();
  });
  EXPECT_TRUE(ShowColorPicker(v));
  EXPECT_EQ(v.rgb.r, 1.0f);
  EXPECT_NEAR(v.rgb.g, 0.25f, 1.0 / 255);
}

// ---- the split dialog ---------------------------------------------------------------------

TEST_F(Colour, SplitDialogLimitsAndTrackBar) {
  auto keep = ExecValueDialog;
  float seenMax = 0;
  ExecValueDialog = [&](TFormValue& f) {
    seenMax = f.NumValue.ValueMax();
    f.TrackValue->SetPosition(1);
    return int(QDialog::Accepted);
  };
  int count = 0;
  EXPECT_TRUE(ShowSplitDialog(count, 5));
  EXPECT_EQ(seenMax, 5.0f);
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(ShowSplitDialog(count, 40));
  EXPECT_EQ(seenMax, 16.0f);
  EXPECT_EQ(count, 16);
  ExecValueDialog = [](TFormValue& f) {
    f.NumValue.SetValue(9);
    return int(QDialog::Rejected);
  };
  count = 3;
  EXPECT_FALSE(ShowSplitDialog(count, 16));
  EXPECT_EQ(count, 3);
  ExecValueDialog = keep;

  TFormSplit f;
  f.NumValue.SetValue(9);  // typing moves the bar
  EXPECT_FLOAT_EQ(f.TrackValue->Position(), 0.5f);
}

// ---- the swatch list -------------------------------------------------------------------------

namespace {
struct SwatchList : TSwatchListView {
  using TSwatchListView::DrawPreviewIcon;
  using TSwatchListView::TSwatchListView;
};
}  // namespace

TEST_F(Colour, SwatchNamesAndSelectionFrame) {
  SwatchList l;
  l.SetSupportCommand(LvCmd(lvcSelect));
  l.InsertItem(-1, 0xFF204060u, false);
  EXPECT_EQ(l.GetItemName(0), u"R 032, G 064, B 096");
  TMemoryGraphic img(10, 10, 0xFF000000u);
  l.DrawPreviewIcon(img, {0, 0, 10, 10}, 0, 0);
  EXPECT_EQ(img.GetPixel(0, 0) & 0xFFFFFF, 0xDFBF9Fu);  // (223, 191, 159)
  EXPECT_EQ(img.GetPixel(5, 5) & 0xFFFFFF, 0x204060u);
}

TEST_F(Colour, SwatchDeletePutAndAttach) {
  SwatchList l;
  l.resize(120, 80);
  l.SetSupportCommand(LvCmd(lvcSelect));
  for (TColor32 c : {0xFF000001u, 0xFF000002u, 0xFF000003u}) l.InsertItem(-1, c, false);
  l.SelectItem(2, false);
  EXPECT_TRUE(l.DeleteItem(2, false));
  EXPECT_EQ(l.SelectIndex(), 1);
  l.DeleteItem(0, false);
  EXPECT_EQ(l.SelectIndex(), 0);
  EXPECT_TRUE(l.DeleteItem(0, false));
  EXPECT_FALSE(l.IsValidIndex(l.SelectIndex()));
  EXPECT_EQ(l.SelectColor(), 0xFF000000u);  // an empty list reads no swatch
  EXPECT_FALSE(l.DeleteItem(0, false));

  l.OnPutItem = [](TSwatchListView*, TColor32& c) { c = 0xFF123456u; };
  EXPECT_TRUE(l.PutItem(-1, true));
  EXPECT_EQ(l.ItemCount(), 1);
  EXPECT_EQ(l.GetItem(0), 0xFF123456u);
  EXPECT_EQ(l.SelectIndex(), 0);
  EXPECT_TRUE(l.Modified());

  TSwatchMngr* held = l.Manager();
  l.Attach(nullptr);
  EXPECT_EQ(l.Manager(), held);
  // A borrowed manager is never freed by the list that shows it.
  {
    SwatchList pop;
    pop.AttachShared(held);
    EXPECT_EQ(pop.ItemCount(), 1);
    EXPECT_EQ(pop.Detach(), nullptr);
  }
  EXPECT_EQ(l.Manager()->ItemCount(), 1);
  std::unique_ptr<TSwatchMngr> out = l.Detach();
  EXPECT_EQ(out.get(), held);
  EXPECT_EQ(l.ItemCount(), 0);
}

TEST_F(Colour, SwatchListWithoutSelectionKeepsItsOwnColour) {
  SwatchList l;
  l.InsertItem(-1, 0xFF111111u, false);
  l.SetSelectColor(0xFF222222u);
  EXPECT_EQ(l.GetItem(0), 0xFF111111u);
  EXPECT_EQ(l.SelectColor(), 0xFF222222u);
  auto keep = SwatchPickerDialog;
  SwatchPickerDialog = [](TColorPickerValue& v) {
    EXPECT_EQ(v.space, cpHSV);
    v = PickerValueFromRGB(0, 0, 1);
    return true;
  };
  EXPECT_TRUE(l.CreateItem(false));
  EXPECT_EQ(l.GetItem(1), 0xFF0000FFu);
  SwatchPickerDialog = keep;
}

// ---- pictures --------------------------------------------------------------------------------

TEST_F(Colour, PickersAndDialogsMatchTheirReviewedPictures) {
  struct Shot {
    int kind;
    TColorPickerSpace space;
    const char* name;
  };
  const Shot shots[] = {{0, cpHSV, "square_hsv"}, {0, cpRGB, "square_rgb"}, {2, cpHSL, "ring_hsl"},
                        {2, cpHSV, "ring_hsv"},   {3, cpLHS, "disc_lhs"},   {1, cpRGB, "slider_rgb"}};
  for (const Shot& s : shots) {
    std::unique_ptr<TCustomColorPicker> p(CreateColorPicker(s.kind, nullptr));
    p->resize(220, 200);
    p->SetColorSpace(s.space);
    p->Manager()->SetRGB({0.8f, 0.3f, 0.2f});
    p->RebuildImage();
    p->Paint();
    matchesReference(p.get(), s.name, 0);
  }
  QWidget host;
  host.resize(120, 60);
  TTwinColorCell twin(&host);
  twin.SetBounds(0, 0, 48, 48);
  twin.SetForegroundColor(PickerValueFromRGB(0.9f, 0.6f, 0.1f));
  TPickerColorCell one(&host);
  one.SetDrawInitialColor(true);
  one.SetInitialColor(PickerValueFromRGB(0, 0.5f, 1));
  one.SetSelectColor(PickerValueFromRGB(1, 0.5f, 0));
  one.SetBounds(60, 0, 40, 40);
  host.show();
  matchesReference(&host, "cells", 0);

  TColorPickerForm f;
  f.SetColor(PickerValueFromRGB(0.8f, 0.3f, 0.2f));
  f.show();
  matchesReference(&f, "picker_dialog");
  TFormSplit split;
  split.show();
  matchesReference(&split, "split_dialog");
  SwatchList sw;
  sw.resize(160, 80);
  sw.SetSupportCommand(LvCmd(lvcSelect));
  TSwatchMngr pal;
  pal.MakeDefault();
  for (int i = 0; i < 40; ++i) sw.InsertItem(-1, pal.GetColor(i * 6 + 3), false);
  sw.SelectItem(5, true);
  sw.show();
  sw.DrawItems(true);
  matchesReference(&sw, "swatch_list", 0);
}

// ---- the gradient and tone lists ---------------------------------------------------------------

namespace {
constexpr TListViewCommandTypes kSelectDrag = LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop);
// A set of n plain gradients named g0, g1 ... (and the special entry first when asked).
void fillGradients(CGradMngr& m, int n) {
  for (int i = 0; i < n; ++i) {
    auto g = std::make_unique<CGradObj>(0xFF000000u + uint32_t(i), 0xFFFFFFFFu, u"g" + std::u16string(1, char16_t(u'0' + i)));
    g->attr.enbAttr = 0;
    m.appendGrad(std::move(g));
  }
  m.setCurGrad(0);
}
}  // namespace

TEST_F(Colour, GradientListWithoutAManagerIsEmpty) {
  TGradientListView l;
  EXPECT_EQ(l.ItemCount(), 0);
  EXPECT_EQ(l.SelectIndex(), -1);
  EXPECT_EQ(l.AliasRef(), nullptr);
  EXPECT_FALSE(l.SetColor(0xFF000000u, 0xFFFFFFFFu));
}

TEST_F(Colour, GradientListGuardsTheSpecialEntryAndKeepsTheSelection) {
  CGradMngr m(true);
  TGradientListView l;
  l.SetSupportCommand(kSelectDrag);
  l.Attach(&m);
  ASSERT_EQ(l.ItemCount(), 1);
  EXPECT_EQ(l.GetItemType(0), lviAllFlags);
  EXPECT_FALSE(l.CanDeleteItem(0));
  fillGradients(m, 4);  // special, g0 .. g3
  const int sp = m.getSpecialIdx();
  EXPECT_FALSE(l.CanDeleteItem(sp));
  EXPECT_FALSE(l.CanMoveItem(sp, 2));
  l.SetItemName(sp, u"x");
  EXPECT_NE(l.GetItemName(sp), u"x");
  EXPECT_FALSE(l.InsertItem(sp, std::make_unique<CGradObj>(), false));

  l.SelectItem(3, false);
  const std::u16string chosen = l.GetItemName(3);
  EXPECT_TRUE(l.DeleteItem(1, false));  // before the selection
  EXPECT_EQ(l.GetItemName(l.SelectIndex()), chosen);
  l.SelectItem(l.ItemCount() - 1, false);
  EXPECT_TRUE(l.DeleteItem(l.ItemCount() - 1, false));  // the selected last one
  EXPECT_EQ(l.SelectIndex(), l.ItemCount() - 1);
  EXPECT_TRUE(m.Modified());

  // Duplicating puts a copy in place and selects it.
  const int n = l.ItemCount();
  EXPECT_TRUE(l.DuplicateItem(&l, n, 2, false));
  EXPECT_EQ(l.ItemCount(), n + 1);
  EXPECT_EQ(l.GetItemName(n), l.GetItemName(2));
  EXPECT_EQ(l.SelectIndex(), n);
}

TEST_F(Colour, GradientAliasAttributesGoToThePresetOrToEveryCommonOne) {
  CGradMngr m(false);
  fillGradients(m, 3);
  TGradientListView l;
  l.SetSupportCommand(kSelectDrag);
  l.Attach(&m);
  l.SelectItem(1, false);
  SGradAttr own{1, gtGrade, gmReturn, grTimes, 4};
  l.SetAliasAttr(own);
  EXPECT_EQ(m.getGrad(1)->attr.gradType, gtGrade);
  EXPECT_EQ(m.getGrad(1)->attr.enbAttr, 1);
  EXPECT_EQ(m.getGrad(0)->attr.gradType, gtLinear);
  l.SelectItem(2, false);
  SGradAttr common{0, gtRot, gmNormal, grEndless, 2};
  int changes = 0;
  l.OnChange = [&](TzVListView*) { ++changes; };
  l.SetAliasAttr(common);
  EXPECT_EQ(l.CommonType(), gtRadial);
  EXPECT_TRUE(l.CommonInfinity());
  SGradAttr fromSet;
  m.GetCommonAttr(fromSet);
  EXPECT_EQ(fromSet.gradType, gtRot);
  EXPECT_GE(changes, 1);
}

TEST_F(Colour, GradientListWithoutSelectionOnlyRebuildsTheWorkingCopy) {
  CGradMngr m(false);
  fillGradients(m, 3);
  TGradientListView l;
  l.Attach(&m);
  int changes = 0;
  l.OnChange = [&](TzVListView*) { ++changes; };
  l.SetSelectIndex(2);
  EXPECT_EQ(m.getCurIndex(), 0);
  EXPECT_EQ(l.SelectIndex(), -1);
  EXPECT_EQ(l.LastIndex(), 2);
  EXPECT_EQ(changes, 1);
  // Recolouring touches the stops tagged foreground or background only; the stops keep
  // red in their low byte.
  m.appendGrad(std::make_unique<CGradObj>(uint32_t(kColTagFore) << 24, 0xFF00FF00u, u"fb"));
  EXPECT_TRUE(l.SetColor(0xFF102030u, 0xFF405060u));
  const CColorSlotGroup* g = m.getGrad(3)->getColorSlotGroup();
  EXPECT_EQ(g->getSlot(0)->col & 0xFFFFFFu, 0x302010u);
  EXPECT_EQ(g->getSlot(1)->col & 0xFFFFFFu, 0x00FF00u);  // a fixed colour stays
}

TEST_F(Colour, ToneListSelectionDeletionAndAlias) {
  CToneMngr m;
  ASSERT_TRUE(m.createTestTones());
  m.setCurPat(0);
  TToneListView l;
  l.SetSupportCommand(kSelectDrag);
  l.Attach(&m);
  ASSERT_EQ(l.ItemCount(), 2);
  EXPECT_TRUE(l.DuplicateItem(&l, 2, 0, false));
  l.SelectItem(2, false);
  EXPECT_TRUE(l.DeleteItem(2, false));
  EXPECT_EQ(l.SelectIndex(), 1);
  EXPECT_TRUE(l.DeleteItem(0, false));
  EXPECT_FALSE(l.CanDeleteItem(0));  // the last tone of a set stays

  CPat8* t = m.getActiveTone();
  int changes = 0;
  l.OnChange = [&](TzVListView*) { ++changes; };
  l.SetAliasAttr(t->ofs, t->zoom, t->Fnega);
  EXPECT_EQ(changes, 0);
  CPat8* working = l.AliasRef();
  l.SetAliasAttr(TPoint{3, 4}, t->zoom, t->Fnega);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(l.AliasRef(), working);  // updated in place, not rebuilt
  EXPECT_EQ(l.AliasRef()->ofs.x, 3);

  CToneMngr other;
  other.createTestTones();
  EXPECT_EQ(l.IndexOf(other.getPattern(0)), -1);
  EXPECT_EQ(l.IndexOf(m.getPattern(0)), 0);

  TToneListView plain;
  plain.Attach(&m);
  EXPECT_EQ(plain.SelectIndex(), -1);
  EXPECT_EQ(plain.AliasRef(), nullptr);
}

// Entries saved without a name show one: the shipped dot screens by their pitch (8 and
// 16 pixels) and ink (a dot of radius 2 or 3: about pi r^2 of the cell), a generated tone
// as the editor names it. The set itself stays nameless and unmodified.
TEST_F(Colour, NamelessTonesAreListedByWhatTheyAre) {
  CToneMngr m;
  ASSERT_EQ(ReadToneFile(ZV_CORPUS_DIR "/../../data/presets/default.zts", m, false), ST_OK);
  SToneAttr a;
  a.pattern = tptLine, a.dpi = 320, a.line = 40, a.percent = 10, a.degree = 45, a.band = 10, a.name = u"";
  ASSERT_GE(m.appendTone(a, true, nullptr), 0);
  a.name = u"mine";
  ASSERT_GE(m.appendTone(a, true, nullptr), 0);
  m.setModified(false);
  TToneListView l;
  l.Attach(&m);
  ASSERT_EQ(l.ItemCount(), 4);
  const struct {
    const char* cell;
    double r, pitch;
  } screens[] = {{"Pattern 8px ", 2, 8}, {"Pattern 16px ", 3, 16}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(m.getPattern(i)->Fname.empty());
    const std::string name = QString::fromStdU16String(l.GetItemName(i)).toStdString();
    ASSERT_EQ(name.rfind(screens[i].cell, 0), 0u) << name;
    ASSERT_EQ(name.back(), '%') << name;
    const double ink = std::stod(name.substr(std::strlen(screens[i].cell)));
    const double want =
        100 * 3.14159265 * screens[i].r * screens[i].r / (screens[i].pitch * screens[i].pitch);
    EXPECT_NEAR(ink, want, want * 0.5) << name;
  }
  EXPECT_NE(l.GetItemName(0), l.GetItemName(1));
  EXPECT_EQ(l.GetItemName(2), ToneAutoName(tptLine, 8, 45, 10, 10));
  EXPECT_EQ(l.GetItemName(3), u"mine");
  EXPECT_TRUE(m.getPattern(2)->Fname.empty());
  EXPECT_FALSE(m.Modified());
}

// ---- the tone editor ---------------------------------------------------------------------------

namespace {
// A set of one generated tone at dpi 320, line 40 (spacing 8).
void oneTone(CToneMngr& m, float line = 40) {
  SToneAttr a;
  a.pattern = tptRound, a.dpi = 320, a.line = line, a.percent = 20, a.degree = 30, a.band = 5, a.genName = false;
  a.name = u"mine";
  m.appendTone(a, true, nullptr);
  m.setCurPat(0);
}
}  // namespace

TEST_F(Colour, ToneEditorLoadsTheSelectedToneAndNamesItself) {
  CToneMngr m;
  oneTone(m);
  TFormToneEditor f(m);
  EXPECT_EQ(f.NumLineWidth.Value(), 8.0f);  // 320 / 40
  EXPECT_EQ(f.EdtName->text(), "mine");
  EXPECT_FALSE(f.ChkAutoName->isChecked());
  EXPECT_FALSE(f.ButtonOK->isEnabled());

  f.ChkAutoName->setChecked(true);
  f.CmbType->setCurrentIndex(tptLine);
  f.NumLineWidth.SetValue(8);
  f.NumDegree.SetValue(45);
  f.NumDensity.SetValue(10);
  f.NumBlur.SetValue(10);
  const QString want = QString::fromUtf8(GetTonePatTypeName(tptLine)) + " 8px 45° 10, 10%";
  EXPECT_EQ(f.EdtName->text(), want);
  EXPECT_TRUE(f.ChkAutoName->isChecked());  // naming automatically keeps the flag
  EXPECT_TRUE(f.ButtonOK->isEnabled());
  EXPECT_FLOAT_EQ(f.FTrkDegree->Position(), 0.5f);

  f.EdtName->setText("typed");
  f.ValueChange(f.EdtName);  // typing unchecks automatic naming
  EXPECT_FALSE(f.ChkAutoName->isChecked());

  f.NumBlur.SetValue(10.5f);
  const auto* t = dynamic_cast<const CPat8Tone*>(f.WorkingTone());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tone().band, 11);
  EXPECT_FLOAT_EQ(t->tone().dpi, 320.0f);
}

TEST_F(Colour, ToneApplyReplacesTheSelectedToneEvenInASetOfOne) {
  CToneMngr m;
  oneTone(m);
  TFormToneEditor f(m);
  f.NumDensity.SetValue(55);
  f.ButtonOKClick();
  ASSERT_EQ(m.count(), 1);
  const auto* t = dynamic_cast<const CPat8Tone*>(m.getPattern(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tone().percent, 55.0f);
  EXPECT_FALSE(f.ButtonOK->isEnabled());
  EXPECT_TRUE(m.Modified());
}

TEST_F(Colour, ToneZoomModelFollowsTheTonesRangeAboutOneHundred) {
  CToneMngr m;
  oneTone(m);
  TFormToneEditor f(m);
  // A bitmap pattern: its zoom range decides the model's.
  TMTC img;
  img.Resize(40, 30);
  img.fillAll(0xFF808080u);
  ASSERT_NE(f.SetPatternImage(img, u"grey"), nullptr);
  EXPECT_FALSE(f.IsPat8Tone());
  EXPECT_TRUE(f.BtnShapeRemove->isEnabled());
  EXPECT_FALSE(f.CmbType->isEnabled());
  EXPECT_EQ(f.EdtName->text(), "grey");
  f.ValueChange(f.ChkInvert);  // the working tone is rebuilt from the bitmap
  const sRange r = f.WorkingTone()->getZoomRange();
  EXPECT_EQ(f.NumScale.ValueMin(), r.min > 99 ? 100.0f : float(r.min));
  EXPECT_EQ(f.NumScale.ValueMax(), float(std::min(std::max(r.max, 100), 200)));
  f.BtnShapeRemoveClick();
  EXPECT_TRUE(f.IsPat8Tone());
  EXPECT_TRUE(f.ChkAutoName->isChecked());
}

// The load button asks in the profile's load folder and makes a bitmap tone of the
// image's inverted luminance named after the file; a file it cannot read is reported
// with its path and changes nothing.
TEST_F(Colour, ToneEditorLoadButtonStartsInTheLoadFolderAndWarnsOnABadFile) {
  QTemporaryDir dir;
  const std::string png = (dir.path() + "/stripes.png").toStdString();
  // One white and one black pixel, written by ImageMagick.
  ASSERT_EQ(std::system(("convert -size 1x1 xc:white xc:black +append PNG24:" + png).c_str()), 0);
  struct Ask : IFileDialog {
    std::string start, answer;
    bool execFileDialog(int, const std::string& s, std::string& chosen) override {
      start = s;
      chosen = answer;
      return true;
    }
  } ask;
  struct Warn : INotice {
    std::vector<std::string> texts;
    void showWarning(const std::string& t) override { texts.push_back(t); }
  } warn;
  setFileDialog(&ask);
  setNotice(&warn);
  CAppProfile profile;
  profile.loadPath = dir.path().toStdString();
  CToneMngr m;
  oneTone(m);
  TFormToneEditor f(m, &profile);
  ask.answer = png;
  f.BtnShapeLoad->click();
  EXPECT_EQ(ask.start, profile.loadPath);
  EXPECT_FALSE(f.IsPat8Tone());
  EXPECT_EQ(f.EdtName->text(), "stripes");
  EXPECT_TRUE(f.ButtonOK->isEnabled());
  const TChannel* ch = f.WorkingTone()->Image();
  ASSERT_NE(ch, nullptr);
  ASSERT_EQ(ch->m_dwWidth, 2);
  EXPECT_EQ(*ch->byteAt(0, 0), 0);    // white: no ink
  EXPECT_EQ(*ch->byteAt(1, 0), 255);  // black: full ink

  ask.answer = (dir.path() + "/missing.png").toStdString();
  f.BtnShapeLoad->click();
  ASSERT_EQ(warn.texts.size(), 1u);
  EXPECT_NE(warn.texts[0].find(ask.answer), std::string::npos);
  EXPECT_EQ(f.EdtName->text(), "stripes");
  setFileDialog(nullptr);
  setNotice(nullptr);
}

TEST_F(Colour, ToneBitmapPreviewOfAVeryThinPatternDrawsWithoutDividingByZero) {
  CToneMngr m;
  oneTone(m);
  TFormToneEditor f(m);
  TMTC img;
  img.Resize(2000, 1);
  img.fillAll(0xFF000000u);  // black: full ink, drawn dark
  ASSERT_NE(f.SetPatternImage(img, u"line"), nullptr);
  const TMTC& w = f.WorkImage();
  // Drawn one row high at the middle: (H - 1) / 2.
  const uint32_t drawn = *reinterpret_cast<const uint32_t*>(w.pixel(w.width() / 2, (w.height() - 1) / 2));
  EXPECT_EQ(drawn & 0xFF, 0u);
}

// ---- the gradient editor -------------------------------------------------------------------------

TEST_F(Colour, GradientEditorLoadsTheSelectionAndAppliesEdits) {
  CGradMngr m(false);
  fillGradients(m, 3);
  m.getGrad(1)->attr.gradType = gtGrade;
  m.getGrad(1)->attr.enbAttr = 1;
  m.setCurGrad(1);
  TFormGradEditor f(m);
  EXPECT_EQ(f.EdtName->text(), "g1");
  EXPECT_EQ(f.CmbType->currentIndex(), int(gtGrade));
  EXPECT_TRUE(f.ChkUnique->isChecked());
  EXPECT_EQ(f.FGradEdit->Count(), 2);
  EXPECT_FALSE(f.ButtonOK->isEnabled());

  // An end stop is selected: its position cannot move.
  EXPECT_FALSE(f.EdtPosition->isEnabled());
  EXPECT_FALSE(f.BtnCenter->isEnabled());
  f.FGradEdit->AddStop(true, 0.5f);
  EXPECT_TRUE(f.ButtonOK->isEnabled());
  EXPECT_TRUE(f.EdtPosition->isEnabled());
  EXPECT_FLOAT_EQ(f.NumPosition.Value(), 50.0f);
  f.NumLOpaque.SetValue(40);
  float op = 0;
  f.FGradEdit->GetOpaque(op, 1);
  EXPECT_FLOAT_EQ(op, 0.4f);
  EXPECT_FLOAT_EQ(f.FTrkLOpaque->Position(), 0.4f);
  EXPECT_EQ(f.FList->AliasRef()->getColorSlotGroup()->EnbNum(), 3);  // the working copy follows
  EXPECT_EQ(m.getGrad(1)->getColorSlotGroup()->EnbNum(), 2);              // the preset waits for Apply
  f.ButtonOKClick();
  EXPECT_EQ(m.getGrad(1)->getColorSlotGroup()->EnbNum(), 3);
  EXPECT_FALSE(f.ButtonOK->isEnabled());
  EXPECT_TRUE(m.Modified());
}

TEST_F(Colour, GradientEditorCommonAttributesTakeEffectAtOnce) {
  CGradMngr m(false);
  fillGradients(m, 3);
  TFormGradEditor f(m);
  ASSERT_FALSE(f.ChkUnique->isChecked());
  f.CmbType->setCurrentIndex(int(gtRot));
  SGradAttr common;
  m.GetCommonAttr(common);
  EXPECT_EQ(common.gradType, gtRot);
  EXPECT_EQ(f.FList->CommonType(), gtRadial);
  EXPECT_FALSE(f.ButtonOK->isEnabled());
  f.ChkUnique->setChecked(true);
  f.ValueChange(f.ChkUnique);
  EXPECT_TRUE(f.ButtonOK->isEnabled());
}

TEST_F(Colour, GradientEditorJoinsSplitsAndTheRightHalf) {
  CGradMngr m(false);
  fillGradients(m, 1);
  TFormGradEditor f(m);
  f.FGradEdit->AddStop(true, 0.3f);
  f.FGradEdit->AddStop(false, 0.6f);
  f.FGradEdit->SetSelectIndex(1);
  EXPECT_FALSE(f.GrpRColor->isEnabled());
  f.UnionRight();
  ASSERT_EQ(f.FGradEdit->GetUnion(1), geuRight);
  f.FGradEdit->SetSelectIndex(1);
  f.GradEditChange();
  EXPECT_TRUE(f.GrpRColor->isEnabled());
  f.RadRFore->setChecked(true);
  f.ValueChange(f.RadRFore);
  TGradientEditPosType t = gepCustom;
  f.FGradEdit->GetType(t, 2);
  EXPECT_EQ(t, gepForeground);
  f.RadRFixed->setChecked(true);
  f.ValueChange(f.RadRFixed);
  f.FGradEdit->GetType(t, 2);
  EXPECT_EQ(t, gepCustom);
  f.DisUnion();
  EXPECT_EQ(f.FGradEdit->SelectIndex(), 2);  // the former right half

  // With 250 stops a custom split offers at most 6 parts.
  while (f.FGradEdit->Count() < 250) f.FGradEdit->AddStop(false, 0.95f + 0.0001f * float(f.FGradEdit->Count()));
  f.FGradEdit->SetSelectIndex(0);
  auto keep = ExecValueDialog;
  float offered = 0;
  ExecValueDialog = [&](TFormValue& d) {
    offered = d.NumValue.ValueMax();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(f.SplitCustom());
  ExecValueDialog = keep;
  EXPECT_EQ(offered, 6.0f);
}

// The neighbour menus: copy from or exchange with the stop on either side, for the stop
// (or the left half of a pair) and for the right half of a pair; the working copy follows.
TEST_F(Colour, GradientEditorNeighbourMenusCopyAndExchangeColours) {
  CGradMngr m(false);
  fillGradients(m, 1);
  TFormGradEditor f(m);
  f.FGradEdit->AddStop(false, 0.3f);
  f.FGradEdit->AddStop(false, 0.6f);
  ASSERT_EQ(f.FGradEdit->Count(), 4);
  // Stops 0 .. 3 coloured 10, 20, 30, 40 (as red bytes) to follow where each colour goes.
  for (int i = 0; i < 4; ++i) f.FGradEdit->SetColor(PickerValueFromRGB(float(10 * (i + 1)) / 255, 0, 0), i);
  const auto reds = [&] {
    std::vector<int> out;
    for (int i = 0; i < f.FGradEdit->Count(); ++i) {
      TColorPickerValue c;
      f.FGradEdit->GetColor(c, i);
      out.push_back(int(PickerValueToARGB(c, 255) >> 16 & 0xFF));
    }
    return out;
  };
  const auto run = [&](QMenu* pop, TFormGradEditor::TNeighbourCommand c) {
    emit pop->aboutToShow();
    EXPECT_TRUE(f.ActNeighbour[size_t(c)]->isEnabled()) << int(c);
    f.ActNeighbour[size_t(c)]->trigger();
  };
  f.FGradEdit->SetSelectIndex(0);
  emit f.PopPosition->aboutToShow();
  EXPECT_FALSE(f.ActNeighbour[TFormGradEditor::ncCopyL1]->isEnabled());  // nothing left of the first stop
  EXPECT_TRUE(f.ActNeighbour[TFormGradEditor::ncCopyR1]->isEnabled());

  f.FGradEdit->SetSelectIndex(1);
  EXPECT_FALSE(f.DropColor->isEnabled());  // no pair yet
  run(f.PopPosition, TFormGradEditor::ncCopyL1);
  EXPECT_EQ(reds(), (std::vector<int>{10, 10, 30, 40}));
  run(f.PopPosition, TFormGradEditor::ncExchangeR1);
  EXPECT_EQ(reds(), (std::vector<int>{10, 30, 10, 40}));

  // Stops 1 and 2 joined: the stop's right neighbour is now 3, and the right half's menu
  // works on stop 2; from the right half the stop menu acts on the left half.
  f.FGradEdit->SetSelectIndex(1);
  ASSERT_TRUE(f.FGradEdit->UnionRight(1));
  f.FGradEdit->SetSelectIndex(1);
  EXPECT_TRUE(f.DropColor->isEnabled());
  run(f.PopPosition, TFormGradEditor::ncCopyR1);
  EXPECT_EQ(reds(), (std::vector<int>{10, 40, 10, 40}));
  run(f.PopColor, TFormGradEditor::ncExchangeL2);
  EXPECT_EQ(reds(), (std::vector<int>{10, 40, 10, 40}));  // 0 and 2 were both 10
  f.FGradEdit->SetColor(PickerValueFromRGB(50.0f / 255, 0, 0), 0);
  run(f.PopColor, TFormGradEditor::ncCopyL2);
  EXPECT_EQ(reds(), (std::vector<int>{50, 40, 50, 40}));
  f.FGradEdit->SetSelectIndex(2);
  run(f.PopPosition, TFormGradEditor::ncExchangeL1);
  EXPECT_EQ(reds(), (std::vector<int>{40, 50, 50, 40}));

  CColorSlotGroup work;
  ASSERT_TRUE(f.FGradEdit->GetColorSlotGroup(work));
  EXPECT_TRUE(f.FList->AliasRef()->getColorSlotGroup()->compare(work));
  EXPECT_TRUE(f.ButtonOK->isEnabled());
}

TEST_F(Colour, EditorsMatchTheirReviewedPictures) {
  CGradMngr gm(false);
  fillGradients(gm, 3);
  TFormGradEditor g(gm);
  g.FGradEdit->AddStop(true, 0.4f);
  g.show();
  matchesReference(&g, "gradient_editor");
  // The preset menu as it opens: list commands, the display types with the current
  // one ticked, and the set commands (revert off: the set has no file).
  g.PopupPopup();
  g.Popup->adjustSize();
  matchesReference(g.Popup, "gradient_editor_menu");
  CToneMngr tm;
  oneTone(tm);
  TFormToneEditor t(tm);
  t.show();
  matchesReference(&t, "tone_editor");
}

// ---- the editors' preset menu ------------------------------------------------------------------

namespace {
// Three presets named as their kind names them, saved to path (the set is then unmodified).
void savedGradients(CGradMngr& m, const std::string& path) {
  fillGradients(m, 3);
  ASSERT_TRUE(m.save(path));
  m.setModified(false);
}
void savedTones(CToneMngr& m, const std::string& path) {
  for (int i = 0; i < 3; ++i) {
    SToneAttr a;
    a.pattern = tptRound, a.dpi = 320, a.line = 40, a.percent = float(10 + 10 * i), a.genName = false;
    a.name = u"t" + std::u16string(1, char16_t(u'0' + i));
    m.appendTone(a, true, nullptr);
  }
  m.setCurPat(0);
  ASSERT_TRUE(SaveToneSet(m, path));
  m.setModified(false);
}
std::u16string nameOf(const CGradMngr& m, int i) { return m.getGrad(i)->getColorSlotGroup()->getName(); }
std::u16string nameOf(const CToneMngr& m, int i) { return m.getPattern(i)->Fname; }

// Duplicate, delete and revert through an editor's menu act on its set at once, mark it
// changed (so the exit question saves it) and revert restores the file's presets.
template <class Editor, class Mngr>
void menuEditsTheSet(Mngr& m, const std::string& path) {
  std::vector<std::u16string> saved;
  for (int i = 0; i < m.count(); ++i) saved.push_back(nameOf(m, i));
  Editor f(m);
  f.PopupPopup();
  EXPECT_FALSE(f.MenuSetRevert->isEnabled());  // nothing to revert yet
  EXPECT_TRUE(f.MenuItemDuplicate->isEnabled());
  EXPECT_TRUE(f.MenuItemDelete->isEnabled());

  f.ListView()->SetSelectIndex(1);
  f.MenuItemDuplicate->trigger();
  ASSERT_EQ(m.count(), 4);
  EXPECT_EQ(nameOf(m, 3), nameOf(m, 1));
  EXPECT_TRUE(m.Modified());
  EXPECT_TRUE(f.LblPath->Modified());
  f.PopupPopup();
  EXPECT_TRUE(f.MenuSetRevert->isEnabled());

  f.ListView()->SetSelectIndex(0);
  const std::u16string second = nameOf(m, 1);
  f.MenuItemDelete->trigger();
  ASSERT_EQ(m.count(), 3);
  EXPECT_EQ(nameOf(m, 0), second);  // no confirmation asked

  f.MenuSetRevert->trigger();
  ASSERT_EQ(m.count(), int(saved.size()));
  for (int i = 0; i < m.count(); ++i) EXPECT_EQ(nameOf(m, i), saved[size_t(i)]);
  EXPECT_FALSE(m.Modified());
  EXPECT_EQ(f.ListView()->SelectIndex(), 0);

  // A set whose file is gone cannot be reverted, however changed.
  m.setLastPath(path + ".gone");
  m.setModified(true);
  f.PopupPopup();
  EXPECT_FALSE(f.MenuSetRevert->isEnabled());
}

// A set of one keeps its last preset: delete is neither offered nor done.
template <class Editor, class Mngr>
void lastPresetStays(Mngr& m) {
  Editor f(m);
  ASSERT_EQ(m.count(), 1);
  f.PopupPopup();
  EXPECT_FALSE(f.MenuItemDelete->isEnabled());
  f.MenuItemDeleteClick();
  EXPECT_EQ(m.count(), 1);
}

// The list type stored for the editor is applied before the run and the one left at
// the end is stored; a stored value that is no list type changes nothing.
template <class Editor, class Mngr>
void listTypeIsKept(Mngr& m, int32_t CAppProfile::*field) {
  CAppProfile profile;
  profile.*field = lvIconM;
  Editor f(m, &profile);
  TListViewType during = lvText;
  QTimer::singleShot(0, &f, [&] {
    during = f.ListView()->ListType();
    f.PopupPopup();
    EXPECT_TRUE(f.MenuDispOf(lvIconM)->isChecked());
    EXPECT_FALSE(f.MenuDispOf(lvListS)->isChecked());
    f.MenuDispOf(lvText)->trigger();
    f.ButtonCancel->click();
  });
  EXPECT_EQ(f.ShowModal(), int(QDialog::Accepted));
  EXPECT_EQ(during, lvIconM);
  EXPECT_EQ(profile.*field, int32_t(lvText));

  profile.*field = 99;
  Editor g(m, &profile);
  QTimer::singleShot(0, &g, [&] { g.ButtonCancel->click(); });
  g.ShowModal();
  EXPECT_EQ(profile.*field, int32_t(lvListS));  // the editor's own type
}
}  // namespace

TEST_F(Colour, GradientAndToneEditorMenusEditTheirSetsAtOnce) {
  QTemporaryDir dir;
  {
    CGradMngr m(false);
    savedGradients(m, (dir.path() + "/g.grd").toStdString());
    menuEditsTheSet<TFormGradEditor>(m, m.LastPath());
  }
  {
    CToneMngr m;
    savedTones(m, (dir.path() + "/t.tne").toStdString());
    menuEditsTheSet<TFormToneEditor>(m, m.LastPath());
  }
  CGradMngr g(false);
  fillGradients(g, 1);
  lastPresetStays<TFormGradEditor>(g);
  CToneMngr t;
  oneTone(t);
  lastPresetStays<TFormToneEditor>(t);
}

TEST_F(Colour, GradientAndToneEditorsKeepTheirListTypes) {
  CGradMngr g(false);
  fillGradients(g, 3);
  listTypeIsKept<TFormGradEditor>(g, &CAppProfile::EdtGradListType);
  CToneMngr t;
  oneTone(t);
  listTypeIsKept<TFormToneEditor>(t, &CAppProfile::EdtToneListType);
}

namespace {
struct BareEditor : TFormPresetEditor {
  TzVListView* list = nullptr;
  TzVListView* GetListView() const override { return list; }
};
}  // namespace

TEST_F(Colour, PresetEditorMenuOffersOnlyTheListsTypesAndIgnoresNoList) {
  BareEditor none;
  none.MenuItemDuplicateClick();
  none.MenuItemDeleteClick();
  none.MenuDispClick(lvText);
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&none, &wheel);  // nothing to scroll, nothing breaks

  // The nib list shows no small icons and no text.
  BareEditor e;
  TPenNibListView nibs(&e);
  e.list = &nibs;
  nibs.SetListType(lvListM);
  e.PopupPopup();
  EXPECT_FALSE(e.MenuDispOf(lvIconS)->isVisible());
  EXPECT_FALSE(e.MenuDispOf(lvText)->isVisible());
  EXPECT_TRUE(e.MenuDispOf(lvIconL)->isVisible());
  EXPECT_TRUE(e.MenuDispOf(lvListM)->isChecked());
  // Text leads the display types, then the icons and the lists by size.
  const QList<QAction*> items = e.Popup->actions();
  ASSERT_GE(items.size(), 10);
  const TListViewType order[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(items[3 + i], e.MenuDispOf(order[i])) << i;
  e.MenuDispClick(lvIconS);
  EXPECT_EQ(nibs.ListType(), lvListM);
  e.MenuDispClick(lvIconL);
  EXPECT_EQ(nibs.ListType(), lvIconL);
}

// ---- the pop-ups of the gradient, tone and swatch lists ----------------------------------------

TEST_F(Colour, GradientPopupStripWritesAndFollowsTheWorkingCopy) {
  CGradMngr m(false);
  fillGradients(m, 3);
  m.getGrad(1)->attr = SGradAttr{1, gtGrade, gmReturn, grEndless, 7};
  m.setModified(false);
  CAppProfile profile;
  profile.PopGradListType = lvCheckDrop;  // a type the list does not show: the fallback stays
  TPresetPopupForm* f = ShowGradientPopup(nullptr, &m, &profile);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ListView()->ListType(), lvIconM);
  EXPECT_TRUE(f->SupportPreview());
  // the strip at the default preview: 120 pixels under the list, its minimum height too
  EXPECT_EQ(f->ClientRect().height() - f->ListRect().height(), 120);
  EXPECT_EQ(f->MinHeight(), f->height());
  EXPECT_EQ(f->GradPreview()->height(), 96);
  EXPECT_EQ(f->GradButton(0)->y(), f->ListRect().bottom() + 1 + 2);

  // selecting a gradient with its own settings shows them
  f->ListView()->SelectItem(1, false);
  EXPECT_EQ(f->NumGradRep()->Value(), 7.0f);
  EXPECT_TRUE(f->GradButton(2)->Down());   // circular
  EXPECT_FALSE(f->GradButton(0)->Down());
  EXPECT_TRUE(f->GradButton(3)->Down());   // there and back
  EXPECT_TRUE(f->GradButton(4)->Down());   // without end
  EXPECT_TRUE(f->GradButton(5)->isEnabled());
  EXPECT_TRUE(f->GradButton(5)->Down());   // kept with the gradient
  EXPECT_FALSE(m.Modified());              // reading writes nothing back

  // the controls write the working copy, and the gradient itself while it keeps its own
  f->GradButton(1)->SetDown(true);  // radial
  f->NumGradRep()->SetValue(3);
  EXPECT_EQ(m.getGrad(1)->attr.gradType, gtRot);
  EXPECT_EQ(m.getGrad(1)->attr.gradRepCnt, 3);
  EXPECT_EQ(m.getGrad(1)->attr.gradMap, gmReturn);
  EXPECT_EQ(f->ListView()->SelectIndex(), 1);

  // no preview: 100 pixels less, the list keeps its height, the control row stays
  const int h = f->height(), listH = f->ListView()->height();
  f->SetPreviewHeight(pphNone);
  EXPECT_EQ(f->height(), h - 100);
  EXPECT_EQ(f->ListView()->height(), listH);
  EXPECT_TRUE(f->GradPreview()->isHidden());
  EXPECT_EQ(f->GradButton(0)->y(), f->ListRect().bottom() + 1 + 2);

  f->MenuDispChange(lvListS);
  zvtest::closePopup(f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(profile.PopGradListType, lvListS);

  // the list's own drop-down keeps the type the same way
  SetPresetPopupProfile(&profile);
  TGradientListView owner;
  owner.SetSupportCommand(kSelectDrag);
  owner.Attach(&m);
  ASSERT_TRUE(owner.CreatePopupForm());
  owner.FPopupList->SetListType(lvText);
  ASSERT_TRUE(owner.DestroyPopupForm());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetPresetPopupProfile(nullptr);
  EXPECT_EQ(profile.PopGradListType, lvText);
}

TEST_F(Colour, GradientPopupRemindIsOffWhileTheSpecialGradientIsUsed) {
  CGradMngr m(true);
  fillGradients(m, 2);
  m.setCurGrad(m.getSpecialIdx());
  ASSERT_TRUE(m.isUsingSpecialGrad());
  TPresetPopupForm* f = ShowGradientPopup(nullptr, &m, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->GradButton(5)->isEnabled());
  EXPECT_FALSE(f->GradButton(5)->Down());
  zvtest::closePopup(f);
}

TEST_F(Colour, TonePopupStripTakesTheTonesRangesAndWritesItsWorkingCopy) {
  CToneMngr m;
  oneTone(m);
  m.setModified(false);
  TPresetPopupForm* f = ShowTonePopup(nullptr, &m, nullptr);
  ASSERT_NE(f, nullptr);
  CPat8* tone = m.getPattern(0);
  const sRange z = tone->getZoomRange();
  EXPECT_EQ(f->NumToneScl()->ValueMin(), float(std::min(z.min, 100)));
  EXPECT_EQ(f->NumToneScl()->ValueMax(), float(std::clamp(z.max, 100, 200)));
  EXPECT_EQ(f->NumToneScl()->Value(), float(tone->zoom));
  EXPECT_EQ(f->NumToneX()->ValueMax(), float(tone->getOfsSize().x));
  EXPECT_FALSE(f->ToneInvertButton()->Down());
  EXPECT_FALSE(m.Modified());

  f->NumToneX()->SetValue(5);
  f->ToneInvertButton()->SetDown(true);
  ASSERT_NE(m.getActiveTone(), nullptr);
  EXPECT_EQ(m.getActiveTone()->ofs.x, 5);
  EXPECT_TRUE(m.getActiveTone()->Fnega);
  zvtest::closePopup(f);
}

TEST_F(Colour, SwatchPopupBorrowsItsOwnersSwatches) {
  TSwatchListView owner;
  auto swatches = std::make_unique<TSwatchMngr>();
  swatches->InsertItem(-1, TColor32(0xFF102030u));
  swatches->InsertItem(-1, TColor32(0xFF405060u));
  owner.Attach(std::move(swatches));
  TPresetPopupForm* f = ShowSwatchPopup(&owner, owner.Manager());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ListView()->ListType(), lvIconS);
  EXPECT_FALSE(f->SupportPreview());
  EXPECT_EQ(f->ListView()->ItemCount(), 2);
  zvtest::closePopup(f);
  // the owner's swatches outlive the pop-up, also when the list's drop-down made it
  ASSERT_TRUE(owner.CreatePopupForm());
  EXPECT_FALSE(owner.CreatePopupForm());  // one at a time
  ASSERT_NE(owner.FPopupList, nullptr);
  EXPECT_EQ(owner.FPopupList->ItemCount(), 2);
  ASSERT_TRUE(owner.DestroyPopupForm());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(owner.Manager(), nullptr);
  EXPECT_EQ(owner.Manager()->ItemCount(), 2);
  EXPECT_EQ(owner.GetItem(1) & 0xFFFFFF, 0x405060u);
}

TEST_F(Colour, GradientAndTonePopupsMatchTheirReviewedPictures) {
  CGradMngr gm(false);
  fillGradients(gm, 5);
  TPresetPopupForm* g = ShowGradientPopup(nullptr, &gm, nullptr);
  ASSERT_NE(g, nullptr);
  g->resize(240, g->height());
  g->show();
  g->ListView()->DrawItems(true);
  matchesReference(g, "gradient_popup");
  zvtest::closePopup(g);
  CToneMngr tm;
  oneTone(tm);
  TPresetPopupForm* t = ShowTonePopup(nullptr, &tm, nullptr);
  ASSERT_NE(t, nullptr);
  t->resize(240, t->height());
  t->show();
  t->ListView()->DrawItems(true);
  matchesReference(t, "tone_popup");
  zvtest::closePopup(t);
}

}  // namespace zvt_panels_Colour_test

namespace zvt_panels_Colour_test {

// The gradient drop-down's editor is modal: clicks in it must not close the drop-down and
// free the list the editor was opened from (the list is used again once it returns).
TEST_F(Colour, GradientDropDownOutlivesTheEditorItsDoubleClickOpens) {
  CGradMngr m(false);
  fillGradients(m, 3);
  TGradientListView owner;
  owner.SetListType(lvDropMulti);
  owner.SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  owner.Attach(&m);
  owner.setGeometry(100, 100, 200, 22);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QTest::mouseClick(owner.viewport(), Qt::LeftButton, {}, QPoint(owner.width() - 6, 11));  // the arrow
  ASSERT_NE(owner.FPopupForm, nullptr);
  ASSERT_TRUE(owner.FPopupForm->isVisible());
  QPointer<TzVListView> hosted = owner.FPopupList;
  ASSERT_TRUE(hosted);

  int edits = 0;
  const auto saved = TGradientListView::RunEditor;
  TGradientListView::RunEditor = [&](TGradientListView*, bool) {
    ++edits;
    QDialog editor;
    auto* fore = new QPushButton(QStringLiteral("Foreground"), &editor);
    fore->setGeometry(10, 10, 100, 24);
    editor.setGeometry(400, 400, 200, 100);
    QTimer::singleShot(0, &editor, [&] {
      // the painter clicks in the editor, well outside the drop-down, then closes it
      QTest::mouseClick(fore, Qt::LeftButton);
      QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(150, 80));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      editor.accept();
    });
    return editor.exec() == QDialog::Accepted;
  };
  const QRect item = [&] {
    const TRect r = hosted->GetItemRect(1), in = hosted->InnerRect();
    return QRect(in.Left + r.Left, in.Top + r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }();
  QTest::mouseClick(hosted->viewport(), Qt::LeftButton, {}, item.center());
  QTest::mouseDClick(hosted->viewport(), Qt::LeftButton, {}, item.center());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TGradientListView::RunEditor = saved;
  EXPECT_EQ(edits, 1);
  ASSERT_TRUE(hosted);  // still there once the editor returned
  ASSERT_NE(owner.FPopupForm, nullptr);
  EXPECT_TRUE(owner.FPopupForm->isVisible());
  EXPECT_EQ(hosted->SelectIndex(), 1);

  // a click outside it, with no dialog above, still closes it
  QWidget elsewhere;
  elsewhere.setGeometry(700, 700, 50, 50);
  elsewhere.show();
  QTest::mouseClick(&elsewhere, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(hosted);
  EXPECT_EQ(owner.FPopupForm, nullptr);
}

}  // namespace zvt_panels_Colour_test
