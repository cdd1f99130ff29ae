/*
 * Runs two modal size dialogs over one shared base. The base keeps each side as a number plus the
 * unit it was entered in, and the fields on screen are computed from that pair. Every edit arrives
 * at ParamChange with the address of the control that changed: it resets the ranges, updates the
 * kept side for that sender, then rewrites the dependent fields. A flag shared by both dialogs
 * stops those rewrites from starting another round. The derived constructors must create their
 * controls first, then call open, then ParamChange for both unit lists. The Exec functions read
 * the kept sides back in whole pixels and write to the caller's value only on a real change.
 */
#include "app/dialogs/SizeDialogs.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zv {

namespace {

// Holds the flag true for one scope, so every return path clears it. It resets to false instead of
// restoring the earlier value, so callers test the flag before creating one.
struct Guard {
  bool& b;
  explicit Guard(bool& f) : b(f) { b = true; }
  ~Guard() { b = false; }
};

// The dark lines are drawn last, so the two corners shared with the light lines end up dark.
void bevel(QPainter& p, const QRect& r, const QColor& light, const QColor& dark, const QColor& fill) {
  p.fillRect(r, fill);
  p.setPen(light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}
}  // namespace

// ---- anchor --------------------------------------------------------------------------------

TSizePositionControl::TSizePositionControl(QWidget* parent) : QWidget(parent) {}

// Splits the area inside a 2 pixel border into thirds with integer arithmetic. For a width of 84,
// c is 53 and e is 28, so xs is 2, 28, 55, 82. QRect built from two points includes both, hence
// the -1: the columns cover 2..27, 28..54 and 55..81 without overlap.
std::array<QRect, 9> TSizePositionControl::FPositionRect() const {
  const int W = width(), H = height();
  const int a = (H - 4) * 2 / 3, b = a / 2 + 2, c = (W - 4) * 2 / 3, e = c / 2 + 2;
  const int xs[4] = {2, e, c + 2, W - 2}, ys[4] = {2, b, a + 2, H - 2};
  std::array<QRect, 9> cells;
  for (int i = 0; i < 9; ++i) {
    const int col = i % 3, row = i / 3;
    cells[size_t(i)] = QRect(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1));
  }
  return cells;
}

// Uses the same rectangles that paintEvent draws, so what is seen is what is hit. The cells don't
// overlap, so the first match is the only one.
int TSizePositionControl::cellAt(int x, int y) const {
  const auto cells = FPositionRect();
  for (int i = 0; i < 9; ++i)
    if (cells[size_t(i)].contains(x, y)) return i;
  return -1;
}

void TSizePositionControl::pressAt(int x, int y) {
  const int i = cellAt(x, y);
  if (i < 0 || i == FPosition) return;
  // Cells are numbered row by row, as in TImageSizePosition: index 5 is row 1, column 2, which is
  // ispRightMiddle. Reordering the enum would break this cast.
  FPosition = TImageSizePosition(i);
  update();
}

void TSizePositionControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressAt(int(e->position().x()), int(e->position().y()));
}

// Dark lines at the top and left with light ones opposite make the frame look sunken, while
// unselected cells use the reverse and look raised.
void TSizePositionControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect all = rect();
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(all.topLeft(), all.topRight());
  p.drawLine(all.topLeft(), all.bottomLeft());
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(all.bottomLeft(), all.bottomRight());
  p.drawLine(all.topRight(), all.bottomRight());
  const auto cells = FPositionRect();
  for (int i = 0; i < 9; ++i) {
    const QRect r = cells[size_t(i)];
    if (i == FPosition)
      bevel(p, r, pal.color(QPalette::Highlight), pal.color(QPalette::HighlightedText), pal.color(QPalette::Highlight));
    else
      bevel(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark), pal.color(QPalette::Button));
  }
}

// ---- the shared half -----------------------------------------------------------------------

TSizeFormBase::TSizeFormBase(QWidget* parent) : TDialogBaseForm(parent) {
  GrpPixel = new QGroupBox(this);
  GrpPixel->setGeometry(8, 30, 250, 84);
  makeLabel(GrpPixel, tr("&Width:"), 10, 24, 70);
  makeLabel(GrpPixel, tr("&Height:"), 10, 54, 70);
  NumPixelW.make(GrpPixel, 84, 22, 76, "%1.0f", 8, 8, 10000);
  NumPixelH.make(GrpPixel, 84, 52, 76, "%1.0f", 8, 8, 10000);
  makeLabel(GrpPixel, tr("pixel"), 168, 24, 60);
  makeLabel(GrpPixel, tr("pixel"), 168, 54, 60);
  GrpUnit = new QGroupBox(tr("Size"), this);
  GrpUnit->setGeometry(8, 120, 250, 84);
  makeLabel(GrpUnit, tr("W&idth:"), 10, 24, 70);
  makeLabel(GrpUnit, tr("H&eight:"), 10, 54, 70);
  NumWidth.make(GrpUnit, 84, 22, 76, "%1.5g", 100, 6.25f, 1600);
  NumHeight.make(GrpUnit, 84, 52, 76, "%1.5g", 100, 6.25f, 1600);
  CmbWidth = new QComboBox(GrpUnit);
  CmbHeight = new QComboBox(GrpUnit);
  // The order matters: widthUnit and heightUnit pass the list index to PercentListUnit.
  for (QComboBox* c : {CmbWidth, CmbHeight}) c->addItems({tr("percent"), tr("inch"), tr("cm"), tr("mm")});
  CmbWidth->setGeometry(166, 22, 78, 22);
  CmbHeight->setGeometry(166, 52, 78, 22);
  LblSize = makeLabel(this, QString(), 12, 6, 240);
  // Connected only after the items are added, since the first item changes the current index and
  // would call ParamChange while it is still pure virtual here.
  connect(CmbWidth, &QComboBox::currentIndexChanged, this, [this] { ParamChange(CmbWidth); });
  connect(CmbHeight, &QComboBox::currentIndexChanged, this, [this] { ParamChange(CmbHeight); });
}

// The derived part is already gone at this point, so a late change from one of these numbers would
// end in a pure virtual ParamChange.
TSizeFormBase::~TSizeFormBase() {
  for (SDlgNum* n : {&NumPixelW, &NumPixelH, &NumWidth, &NumHeight}) n->num.OnChange = nullptr;
}

// The address of the SDlgNum serves as the sender, which ParamChange compares with its own
// members. The pointer is kept in the handler, so each number must live as long as its handler.
void TSizeFormBase::wire(std::initializer_list<SDlgNum*> nums) {
  for (SDlgNum* n : nums) n->num.OnChange = [this, n](TNumMngr*) { ParamChange(n); };
}

// Percent goes through pixels: 400 pixels with an init of 800 gives 50. The division relies on
// open having raised init to at least 1.
float TSizeFormBase::sideIn(float v, TUnitType from, TUnitType u, int32_t init) const {
  if (u == utpercent) return sidePx(v, from) * 100.0f / float(init);
  return ConvertUnitValue(from, u, v, resolution());
}

// In percent the limits depend on the initial side: for 200 pixels they are half the pixel limits.
// Physical units depend on the resolution instead, so ranges must be set again when it changes.
void TSizeFormBase::unitRange(TUnitType u, int32_t init, float& lo, float& hi) const {
  if (u == utpercent) {
    lo = float(kDocSideMin) * 100.0f / float(init);
    hi = float(kDocSideMax) * 100.0f / float(init);
  } else {
    GetUnitSizeRange(u, resolution(), lo, hi);
  }
}

void TSizeFormBase::open(int32_t w, int32_t h) {
  // Both initial sides are divisors later on, so zero or negative input becomes 1.
  FInitW = std::max(1, w);
  FInitH = std::max(1, h);
  FWidth = float(FInitW);
  FHeight = float(FInitH);
  FWidthUnit = FHeightUnit = utpixel;
  NumPixelW.num.SetValue(float(w));
  NumPixelH.num.SetValue(float(h));
  LblSize->setText(tr("Current size: %1 %2 %3 pixel").arg(w).arg(QChar(0x00D7)).arg(h));
}

// Built from the kept sides, so it shows the full size even while the canvas fields hold
// differences.
void TSizeFormBase::showPixelCaption() {
  GrpPixel->setTitle(tr("Pixel size: %1 %2 %3").arg(QString::asprintf("%.0f", double(sidePx(FWidth, FWidthUnit))))
                         .arg(QChar(0x00D7))
                         .arg(QString::asprintf("%.0f", double(sidePx(FHeight, FHeightUnit)))));
}

// ---- canvas size ---------------------------------------------------------------------------

TFormImageSize::TFormImageSize(int32_t w, int32_t h, int32_t dpi, QWidget* parent)
    : TSizeFormBase(parent), FDPI(std::max(1, dpi)) {
  setWindowTitle(tr("Canvas Size"));
  resize(364, 250);
  ChkRelation = new QCheckBox(tr("&Relative"), this);
  ChkRelation->setGeometry(16, 212, 200, 22);
  makeLabel(this, tr("Anchor:"), 268, 100, 88);
  FPosition = new TSizePositionControl(this);
  FPosition->setGeometry(268, 124, 84, 84);
  ButtonOK->setGeometry(268, 12, 88, 24);
  ButtonCancel->setGeometry(268, 44, 88, 24);
  wire({&NumPixelW, &NumPixelH, &NumWidth, &NumHeight});
  connect(ChkRelation, &QCheckBox::toggled, this, [this] { ParamChange(ChkRelation); });
  open(w, h);
  // open fills only the pixel fields; these two calls fill the unit fields and set all ranges and
  // the caption.
  ParamChange(CmbWidth);
  ParamChange(CmbHeight);
}

// The two sides are independent here. With Relative on, fields show the difference from the
// initial size while FWidth and FHeight stay absolute, so offsets are subtracted on display and
// added on reading.
void TFormImageSize::ParamChange(const void* sender) {
  // Calls that come back through OnChange while fields are being rewritten stop here; otherwise a
  // rounded display value could replace the side just entered.
  if (FParamChanging) return;
  Guard g(FParamChanging);
  const TUnitType u = widthUnit(), v = heightUnit();
  const float R = resolution();
  const bool rel = ChkRelation->isChecked();
  const float pxOffW = rel ? float(FInitW) : 0, pxOffH = rel ? float(FInitH) : 0;
  auto unitOff = [&](TUnitType un, int32_t init) {
    if (!rel) return 0.0f;
    // The initial size is 100 percent by definition, whatever its pixel count.
    return un == utpercent ? 100.0f : ConvertUnitValue(utpixel, un, float(init), R);
  };
  const float offW = unitOff(u, FInitW), offH = unitOff(v, FInitH);
  float lo, hi;
  // The limits move with the offset: for 800 pixels with Relative on, the lowest entry is
  // kDocSideMin - 800, so negative entries shrink the canvas.
  NumPixelW.num.SetValues(NumPixelW.value(), float(kDocSideMin) - pxOffW, float(kDocSideMax) - pxOffW);
  NumPixelH.num.SetValues(NumPixelH.value(), float(kDocSideMin) - pxOffH, float(kDocSideMax) - pxOffH);
  unitRange(u, FInitW, lo, hi);
  NumWidth.num.SetValues(NumWidth.value(), lo - offW, hi - offW);
  unitRange(v, FInitH, lo, hi);
  NumHeight.num.SetValues(NumHeight.value(), lo - offH, hi - offH);

  auto refreshW = [&] { NumWidth.num.SetValue(sideIn(FWidth, FWidthUnit, u, FInitW) - offW); };
  auto refreshH = [&] { NumHeight.num.SetValue(sideIn(FHeight, FHeightUnit, v, FInitH) - offH); };
  auto refreshPxW = [&] { NumPixelW.num.SetValue(sidePx(FWidth, FWidthUnit) - pxOffW); };
  auto refreshPxH = [&] { NumPixelH.num.SetValue(sidePx(FHeight, FHeightUnit) - pxOffH); };
  // A new unit changes only the display. The kept side is untouched, so switching back and forth
  // adds no rounding.
  if (sender == CmbWidth) refreshW();
  if (sender == CmbHeight) refreshH();
  if (sender == &NumPixelW) {
    FWidth = NumPixelW.value() + pxOffW;
    FWidthUnit = utpixel;
    refreshW();
  }
  if (sender == &NumPixelH) {
    FHeight = NumPixelH.value() + pxOffH;
    FHeightUnit = utpixel;
    refreshH();
  }
  if (sender == &NumWidth) {
    // Percent is stored as pixels, because sidePx knows no initial size. With Relative on and 800
    // pixels, entering 10 gives (10 + 100) * 800 / 100 = 880.
    if (u == utpercent) {
      FWidth = (NumWidth.value() + offW) * float(FInitW) / 100.0f;
      FWidthUnit = utpixel;
    } else {
      FWidth = NumWidth.value() + offW;
      FWidthUnit = u;
    }
    refreshPxW();
  }
  if (sender == &NumHeight) {
    if (v == utpercent) {
      FHeight = (NumHeight.value() + offH) * float(FInitH) / 100.0f;
      FHeightUnit = utpixel;
    } else {
      FHeight = NumHeight.value() + offH;
      FHeightUnit = v;
    }
    refreshPxH();
  }
  // The kept sides stay: 850 pixels from an initial 800 changes between reading 850 and 50.
  if (sender == ChkRelation) {
    refreshW();
    refreshH();
    refreshPxW();
    refreshPxH();
  }
  showPixelCaption();
}

bool ExecCanvasSizeDialog(SCanvasSizeValue& value, int32_t dpi) {
  TFormImageSize form(value.width, value.height, dpi);
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  const int32_t w = form.ResultWidth(), h = form.ResultHeight();
  // Compared after rounding to whole pixels, so a retyped length that gives the same pixel count
  // is no change.
  if (w == value.width && h == value.height) return false;
  value.width = w;
  value.height = h;
  value.anchor = form.FPosition->FPosition;
  return true;
}

// ---- image size ----------------------------------------------------------------------------

TFormResolution::TFormResolution(int32_t w, int32_t h, int32_t dpi, QWidget* parent) : TSizeFormBase(parent) {
  setWindowTitle(tr("Image Size"));
  resize(364, 272);
  makeLabel(this, tr("&Resolution:"), 16, 214, 76);
  NumResolution.make(this, 92, 212, 90, "%1.0f", 72, float(kDocDpiMin), float(kDocDpiMax));
  makeLabel(this, tr("pixel/inch"), 190, 214, 70);
  ChkConstraint = new QCheckBox(tr("&Keep aspect ratio"), this);
  ChkConstraint->setGeometry(16, 242, 240, 22);
  ChkConstraint->setChecked(true);
  ButtonOK->setGeometry(268, 12, 88, 24);
  ButtonCancel->setGeometry(268, 44, 88, 24);
  // Set before the handlers are wired and before open, since resolution() reads this field for
  // every conversion.
  NumResolution.num.SetValue(float(std::clamp(dpi, kDocDpiMin, kDocDpiMax)));
  wire({&NumPixelW, &NumPixelH, &NumWidth, &NumHeight, &NumResolution});
  connect(ChkConstraint, &QCheckBox::toggled, this, [this] { ParamChange(ChkConstraint); });
  open(w, h);
  ParamChange(CmbWidth);
  ParamChange(CmbHeight);
}

void TFormResolution::ParamChange(const void* sender) {
  if (FParamChanging) return;
  Guard g(FParamChanging);
  const TUnitType u = widthUnit(), v = heightUnit();
  const bool lock = ChkConstraint->isChecked();
  float wlo, whi, hlo, hhi;
  unitRange(u, FInitW, wlo, whi);
  unitRange(v, FInitH, hlo, hhi);
  float pwlo = float(kDocSideMin), pwhi = float(kDocSideMax), phlo = pwlo, phhi = pwhi;
  // With the ratio locked, each side's range is narrowed so that the other side stays within its
  // limits too. For 800 x 400, the width must be at least twice kDocSideMin and the height at most
  // half kDocSideMax. In percent, wlo * rw works out as kDocSideMin * 100 / FInitH, the height's
  // own lower limit.
  if (lock) {
    const float rw = float(FInitW) / float(FInitH), rh = float(FInitH) / float(FInitW);
    wlo = std::max(wlo, wlo * rw);
    whi = std::min(whi, whi * rw);
    hlo = std::max(hlo, hlo * rh);
    hhi = std::min(hhi, hhi * rh);
    pwlo = std::max(pwlo, float(kDocSideMin * FInitW) / float(FInitH));
    pwhi = std::min(pwhi, float(kDocSideMax * FInitW) / float(FInitH));
    phlo = std::max(phlo, float(kDocSideMin * FInitH) / float(FInitW));
    phhi = std::min(phhi, float(kDocSideMax * FInitH) / float(FInitW));
  }
  NumWidth.num.SetValues(NumWidth.value(), wlo, whi);
  NumHeight.num.SetValues(NumHeight.value(), hlo, hhi);
  NumPixelW.num.SetValues(NumPixelW.value(), pwlo, pwhi);
  NumPixelH.num.SetValues(NumPixelH.value(), phlo, phhi);

  auto refreshW = [&] {
    NumWidth.num.SetValue(sideIn(FWidth, FWidthUnit, u, FInitW));
    NumPixelW.num.SetValue(sidePx(FWidth, FWidthUnit));
  };
  auto refreshH = [&] {
    NumHeight.num.SetValue(sideIn(FHeight, FHeightUnit, v, FInitH));
    NumPixelH.num.SetValue(sidePx(FHeight, FHeightUnit));
  };
  auto fromNumber = [&](SDlgNum& n, TUnitType un, int32_t init, float& side, TUnitType& unit) {
    if (un == utpercent) {
      side = n.value() * float(init) / 100.0f;
      unit = utpixel;
    } else {
      side = n.value();
      unit = un;
    }
  };
  bool widthLeads = false, heightLeads = false;
  if (sender == CmbWidth) refreshW();
  if (sender == CmbHeight) refreshH();
  if (sender == &NumPixelW) {
    FWidth = NumPixelW.value();
    FWidthUnit = utpixel;
    refreshW();
    widthLeads = true;
  }
  if (sender == &NumPixelH) {
    FHeight = NumPixelH.value();
    FHeightUnit = utpixel;
    refreshH();
    heightLeads = true;
  }
  if (sender == &NumWidth) {
    fromNumber(NumWidth, u, FInitW, FWidth, FWidthUnit);
    refreshW();
    widthLeads = true;
  }
  if (sender == &NumHeight) {
    fromNumber(NumHeight, v, FInitH, FHeight, FHeightUnit);
    refreshH();
    heightLeads = true;
  }
  // The shown length becomes the kept one, since a side kept in pixels would not follow the
  // resolution. A width of 720 pixels shown as 10 inches at 72 becomes 1440 pixels at 144.
  if (sender == &NumResolution) {
    // A side shown in a physical unit keeps its length on paper; one in percent keeps
    // its pixels.
    if (u != utpercent) {
      FWidth = NumWidth.value();
      FWidthUnit = u;
    }
    if (v != utpercent) {
      FHeight = NumHeight.value();
      FHeightUnit = v;
    }
    refreshW();
    refreshH();
    // With one side physical and the other in percent, the physical one leads and the percent side
    // follows under the lock. With both in percent the width leads; with both physical neither
    // does, as both scale alike.
    widthLeads = v == utpercent;
    heightLeads = !widthLeads && u == utpercent;
  }
  // Neither side leads here, so ticking the box leaves the sides as they are and only narrows the
  // ranges.
  if (sender == ChkConstraint) {
    refreshW();
    refreshH();
  }
  // The ratio comes from the initial size, not the current one, so rounding doesn't build up over
  // edits. For 800 x 400, a width of 600 gives 400 * 600 / 800 = 300. The leader's unit is copied
  // along with the value, as the result is in that unit.
  if (lock && widthLeads) {
    FHeight = float(FInitH) * FWidth / float(FInitW);
    FHeightUnit = FWidthUnit;
    refreshH();
  } else if (lock && heightLeads) {
    FWidth = float(FInitW) * FHeight / float(FInitH);
    FWidthUnit = FHeightUnit;
    refreshW();
  }
  showPixelCaption();
}

bool ExecImageSizeDialog(SImageSizeValue& value) {
  TFormResolution form(value.width, value.height, value.resolution);
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  const int32_t w = form.ResultWidth(), h = form.ResultHeight();
  // Rounded the same way as in resolution(), so the value handed back is the one the pixel sizes
  // were computed with.
  const int32_t r = ToWholePixels(form.NumResolution.value());
  if (w == value.width && h == value.height && r == value.resolution) return false;
  value.width = w;
  value.height = h;
  value.resolution = r;
  return true;
}

}  // namespace zv
