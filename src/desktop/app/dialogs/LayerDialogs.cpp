/*
 * Builds and runs the modal forms that create a layer and edit the properties of a layer or a
 * mask. Each Exec function makes a form on the stack, fills it, runs it and copies the fields into
 * the caller's record after OK. One form serves both layers and masks; LoadMask hides the controls
 * a mask does not use. Loading also draws a preview into FImage, which the preview widget paints
 * through a pointer. While the layer form lives, the caller's pattern sits in the shared tone list
 * as an extra entry, so SaveLayer has to run before the destructor, which takes it out.
 */
#include "app/dialogs/LayerDialogs.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "brush/modedef2.h"
#include "panels/colour/DlgTone.h"
#include "panels/colour/ToneListView.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The 4 pixels of difference leave a margin of 2 on each side of the picture, just enough for the
// two rings drawFrame puts around it: black at distance 1, the bevel at distance 2.
constexpr int kPreviewBox = 112, kPreviewFit = 108;

QString modeName(int position) {
  std::string n;
  GetLayerModeNameAt(TBlendMode(position), n);
  return QString::fromStdString(n);
}

// Percent to a byte the way the dialogs round: p × 2.55 + 0.5, truncated. Worked as
// p × 255 / 100 so that 50 % lands on 128 and not a hair below.
uint8_t percentToByte(float p) { return uint8_t(std::clamp(int(double(p) * 255.0 / 100.0 + 0.5), 0, 255)); }

QString fillName(int i) {
  static const char* const n[] = {QT_TR_NOOP("White"), QT_TR_NOOP("Black"), QT_TR_NOOP("Grey")};
  return QObject::tr(n[i]);
}

// The index is a TLayerSheetColor value, so the order here has to agree with the table in
// SheetColorSwatch, with Custom last.
QString sheetName(int i) {
  static const char* const n[] = {QT_TR_NOOP("None"), QT_TR_NOOP("Red"), QT_TR_NOOP("Orange"), QT_TR_NOOP("Yellow"), QT_TR_NOOP("Green"), QT_TR_NOOP("Blue"), QT_TR_NOOP("Violet"), QT_TR_NOOP("Grey"), QT_TR_NOOP("Custom")};
  return QObject::tr(n[i]);
}

// Paints a row of the sheet colour list as a swatch followed by the name. The row number doubles
// as the TLayerSheetColor value, so rows must be added in enum order.
class TSheetColorDelegate : public QStyledItemDelegate {
 public:
  TSheetColorDelegate(TFormLayerOption* f) : QStyledItemDelegate(f), m_form(f) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
    const bool sel = opt.state & QStyle::State_Selected;
    p->fillRect(opt.rect, opt.palette.color(sel ? QPalette::Highlight : QPalette::Base));
    int x = opt.rect.left() + 3;
    // Row 0 means no colour: it gets no swatch and its text starts at the left edge.
    if (idx.row() > 0) {
      const int s = opt.rect.height() - 2;
      // The rectangle is one pixel smaller than the swatch because drawRect with a one-pixel pen
      // covers one pixel more to the right and below. In a 20-pixel row the outline is thus 18
      // pixels square.
      const QRect sw(opt.rect.left() + 2, opt.rect.top() + 1, s - 1, s - 1);
      p->setPen(Qt::black);
      p->setBrush(QColor::fromRgba(SheetColorSwatch(TLayerSheetColor(idx.row()))));
      p->drawRect(sw);
      x = sw.right() + 4;
    }
    p->setPen(opt.palette.color(sel ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()), Qt::AlignVCenter,
                idx.data().toString());
    (void)m_form;
  }

 private:
  TFormLayerOption* m_form;
};

// The box's picture: a reduced image (ARGB, not premultiplied) of the given size.
QImage imageOf(const TMTC& t) {
  QImage img(t.width(), t.height(), QImage::Format_ARGB32);
  // Rows are copied one by one as 4-byte pixels; the source rows must already have the byte order
  // of Format_ARGB32.
  for (int y = 0; y < t.height(); ++y)
    std::memcpy(img.scanLine(y), t.pixel(0, y), size_t(t.width()) * 4);
  return img;
}

// The longer side becomes 108, the shorter its share (at least 1); centred with a
// 2-pixel margin.
QRect fitRect(int32_t w, int32_t h, int box) {
  // Both sides must be above zero, since the longer one is the divisor. A 1000 × 500 image in a
  // box of 108 gives 108 × 54 at (2, 29); at 10000 × 20 the height would round to 0 and is raised
  // to 1.
  int dw, dh;
  if (w >= h) {
    dw = box;
    dh = std::max(1, int(double(h) * box / w + 0.5));
  } else {
    dh = box;
    dw = std::max(1, int(double(w) * box / h + 0.5));
  }
  const int m = (kPreviewBox - box) / 2;
  return QRect(m + (box - dw) / 2, m + (box - dh) / 2, dw, dh);
}

// Shows an image it does not own. It reads the form's FImage through the pointer at each paint, so
// a newly assigned image appears with the next repaint; a null image, as before loading, paints
// nothing.
class TPreviewBox : public QWidget {
 public:
  TPreviewBox(QWidget* parent, const QImage* img) : QWidget(parent), m_img(img) {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!m_img->isNull()) p.drawImage(0, 0, *m_img);
  }

 private:
  const QImage* m_img;
};

}  // namespace

// Values past lscCustomRGB, which could come from a stored record, get black instead of reading
// beyond the table.
uint32_t SheetColorSwatch(TLayerSheetColor c) {
  static const uint32_t s[] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFFFF8000u, 0xFFFFFF80u, 0xFF80FF80u,
                               0xFF8080FFu, 0xFFFF80FFu, 0xFF808080u, 0xFF000000u};
  return c <= lscCustomRGB ? s[c] : 0xFF000000u;
}

// ---- new layer -----------------------------------------------------------------------------

TFormNewLayer::TFormNewLayer(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("New Layer"));
  resize(360, 156);
  makeLabel(this, tr("&Name:"), 12, 14, 80);
  EdtLayerName = new QLineEdit(this);
  EdtLayerName->setGeometry(96, 12, 150, 22);
  makeLabel(this, tr("&Blend mode:"), 12, 44, 80);
  CmbDrawMode = new QComboBox(this);
  CmbDrawMode->setGeometry(96, 42, 150, 22);
  // The list starts at position 1, so a combo index is one less than its mode position;
  // SelectedMode adds the one back.
  for (int pos = 1; pos <= 22; ++pos) CmbDrawMode->addItem(modeName(pos));
  makeLabel(this, tr("&Opacity:"), 12, 74, 80);
  NumOpaque.make(this, 96, 72, 50, "%1.0f", 100, 0, 100, 94);
  NumOpaque.num.OnChange = [this](TNumMngr*) { NumOpaque.syncTrack(); };
  makeLabel(this, tr("&Fill:"), 12, 104, 80);
  CmbColor = new QComboBox(this);
  CmbColor->setGeometry(96, 102, 150, 22);
  for (int i = 0; i < 3; ++i) CmbColor->addItem(fillName(i));
  ChkTransparent = new QCheckBox(tr("&Transparent"), this);
  ChkTransparent->setGeometry(96, 126, 150, 22);
  ChkTransparent->setChecked(true);
  ButtonOK->setGeometry(262, 12, 88, 24);
  ButtonCancel->setGeometry(262, 44, 88, 24);
  FLayerParam = getLayerParam(LM_STD);
  CmbDrawMode->setCurrentIndex(0);
  CmbColor->setCurrentIndex(0);
  // Connected after the list is filled and the first entries are chosen, so that building the form
  // does not run the handler.
  connect(CmbDrawMode, &QComboBox::currentIndexChanged, this, [this] { CmbDrawModeChange(); });
}

// The callback captures this and uses NumOpaque, so it is removed before the members are
// destroyed.
TFormNewLayer::~TFormNewLayer() { NumOpaque.num.OnChange = nullptr; }

TLayerMode TFormNewLayer::SelectedMode() const { return GetLayerModeAt(TBlendMode(CmbDrawMode->currentIndex() + 1)); }

// Proposes a fill that suits the chosen blend mode. A mode with mtfNeutral selects the fill
// nearest its neutral background and marks that entry; other modes go back to white. A fill the
// painter picked earlier is replaced whenever the mode's parameters change.
void TFormNewLayer::CmbDrawModeChange() {
  const SLayerParam* p = getLayerParam(SelectedMode());
  // The same parameter record as before leaves the painter's fill alone, and so does a mode
  // without one.
  if (!p || p == FLayerParam) return;
  FLayerParam = p;
  // All three names are written afresh, which removes the neutral mark left by the previous mode.
  for (int i = 0; i < 3; ++i) CmbColor->setItemText(i, fillName(i));
  int pick = 0;
  if (p->flags & mtfNeutral) {
    const uint32_t bg = p->bg.u32() & 0xFFFFFFu;
    // The indexes follow fillName: 0 white, 1 black, 2 grey. A background that is neither pure
    // black nor pure white, such as 0x808080, counts as grey.
    pick = bg == 0 ? 1 : bg == 0xFFFFFFu ? 0 : 2;
    CmbColor->setItemText(pick, QStringLiteral("%1( %2 )").arg(fillName(pick), tr("neutral colour")));
  }
  CmbColor->setCurrentIndex(pick);
}

// Turns the fill choice into ARGB. Transparent keeps the RGB part and leaves alpha at 0, so
// transparent grey is 0x007F7F7F and opaque grey 0xFF7F7F7F. The clamp covers an index of -1,
// which a combo box reports when nothing is selected.
uint32_t TFormNewLayer::FillColor() const {
  static const uint32_t c[] = {0xFFFFFFu, 0u, 0x7F7F7Fu};
  const uint32_t rgb = c[std::clamp(CmbColor->currentIndex(), 0, 2)];
  return ChkTransparent->isChecked() ? rgb : rgb + 0xFF000000u;
}

// Of the incoming record just the name is shown; mode, opacity and fill start from the form's own
// defaults. Cancel returns false with the record untouched.
bool ExecNewLayerDialog(TNewLayerValue& value) {
  TFormNewLayer form;
  form.EdtLayerName->setText(QString::fromStdString(value.Name));
  // The name is what a painter types first: it has the focus, the proposal selected.
  form.EdtLayerName->selectAll();
  form.EdtLayerName->setFocus();
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  value.Name = form.EdtLayerName->text().toStdString();
  value.LayerMode = form.SelectedMode();
  value.Opaque = percentToByte(form.NumOpaque.value());
  value.Color = form.FillColor();
  return true;
}

// ---- layer and mask properties -------------------------------------------------------------

TFormLayerOption::TFormLayerOption(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Layer Properties"));
  resize(404, 420);
  BoxGeneral = new QGroupBox(this);
  BoxGeneral->setGeometry(8, 4, 268, 150);
  makeLabel(BoxGeneral, tr("&Name:"), 10, 14, 76);
  EdtLayerName = new QLineEdit(BoxGeneral);
  EdtLayerName->setGeometry(90, 12, 168, 22);
  LblMode = makeLabel(BoxGeneral, tr("&Blend mode:"), 10, 42, 76);
  CmbDrawMode = new QComboBox(BoxGeneral);
  CmbDrawMode->setGeometry(90, 40, 168, 22);
  // Here the list begins at position 0, unlike in the new layer form. LoadLayer takes that entry
  // out again unless the layer is a set end.
  for (int pos = 0; pos <= 22; ++pos) CmbDrawMode->addItem(modeName(pos));
  LblOpaque = makeLabel(BoxGeneral, tr("&Opacity:"), 10, 70, 76);
  NumOpaque.make(BoxGeneral, 90, 68, 50, "%1.0f", 100, 0, 100, 110);
  NumOpaque.num.OnChange = [this](TNumMngr*) { NumOpaque.syncTrack(); };
  makeLabel(BoxGeneral, tr("&Colour:"), 10, 98, 76);
  CmbSheetColor = new QComboBox(BoxGeneral);
  CmbSheetColor->setGeometry(90, 96, 168, 22);
  CmbSheetColor->setItemDelegate(new TSheetColorDelegate(this));
  for (int i = 0; i <= lscCustomRGB; ++i) CmbSheetColor->addItem(sheetName(i));
  ChkLock = new QCheckBox(tr("&Lock position"), BoxGeneral);
  ChkLock->setGeometry(90, 122, 168, 22);

  GrpPositionSize = new QGroupBox(tr("Position and size"), this);
  GrpPositionSize->setGeometry(8, 160, 268, 110);
  makeLabel(GrpPositionSize, tr("&X:"), 10, 24, 20);
  // These limits are placeholders until setPositionRange sets those of the loaded layer. A mask
  // without a channel keeps them.
  NumX.make(GrpPositionSize, 32, 22, 70, "%1.0f", 0, -10000, 10000);
  makeLabel(GrpPositionSize, tr("&Y:"), 10, 54, 20);
  NumY.make(GrpPositionSize, 32, 52, 70, "%1.0f", 0, -10000, 10000);
  NumX.setWholeNumbers();
  NumY.setWholeNumbers();
  makeLabel(GrpPositionSize, tr("Width:"), 120, 24, 60);
  makeLabel(GrpPositionSize, tr("Height:"), 120, 54, 60);
  LblWidth = makeLabel(GrpPositionSize, QString(), 184, 24, 70);
  LblHeight = makeLabel(GrpPositionSize, QString(), 184, 54, 70);
  ChkCrop = new QCheckBox(tr("C&ut to the canvas"), GrpPositionSize);
  ChkCrop->setGeometry(10, 82, 240, 22);

  GrpEffect = new QGroupBox(tr("Effect"), this);
  GrpEffect->setGeometry(8, 276, 388, 136);
  ChkPattern = new QCheckBox(tr("&Tone pattern"), GrpEffect);
  ChkPattern->setGeometry(10, 22, 160, 22);
  BtnEditPattern = new QPushButton(tr("&Edit..."), GrpEffect);
  BtnEditPattern->setGeometry(280, 20, 88, 24);

  BoxPreview = new TPreviewBox(this, &FImage);
  BoxPreview->setGeometry(284, 166, kPreviewBox, kPreviewBox);
  ButtonOK->setGeometry(308, 12, 88, 24);
  ButtonCancel->setGeometry(308, 44, 88, 24);

  // QColorDialog returns an invalid colour on cancel; the passed colour then stays as it was and
  // the result is false.
  pickColor = [this](QColor& c) {
    const QColor got = QColorDialog::getColor(c, this);
    if (!got.isValid()) return false;
    c = got;
    return true;
  };
  connect(ChkLock, &QCheckBox::toggled, this, [this] { ChkLockClick(); });
  connect(CmbSheetColor, &QComboBox::currentIndexChanged, this, [this] { CmbSheetColorChange(); });
  // The editor works on the tone list given to LoadLayer. The list view is repainted just when the
  // editor reports success.
  connect(BtnEditPattern, &QPushButton::clicked, this, [this] {
    if (FTones && ShowToneEditor(*FTones) && FToneListView) FToneListView->update();
  });
}

// Undoes what LoadLayer did to the shared tone list, after OK as well as after Cancel. The tone
// manager must therefore outlive the form.
TFormLayerOption::~TFormLayerOption() {
  NumOpaque.num.OnChange = nullptr;
  // The caller's pattern leaves the shared list again; the list is as it was.
  if (FTones && FAppended >= 0 && FAppended < FTones->count()) {
    // The view lets go of the list before the entry it may be showing is deleted.
    if (FToneListView) FToneListView->Detach();
    // Edits made meanwhile in the tone editor stay marked, so that the set is saved.
    const bool edited = FTones->Modified();
    FTones->deletePattern(FAppended);
    // Makes the pattern current again that was current before the caller's was appended; a
    // negative index means there was none to restore.
    if (FAppendedSavedIndex >= 0) FTones->setCurPat(FAppendedSavedIndex);
    FTones->setModified(edited);
  } else if (FToneListView) {
    FToneListView->Detach();
  }
}

// Call this after loading, because LoadLayer decides whether the name field is enabled.
void TFormLayerOption::focusName() {
  // A rename is what the dialog is opened for most: the name takes the keys, selected so
  // that typing replaces it (a text layer's name follows its text and stays as it is).
  if (!EdtLayerName->isEnabled()) return;
  EdtLayerName->selectAll();
  EdtLayerName->setFocus();
}

// Limits a position to plus or minus the side, or to what is left up to 10000 if that is less:
// side 1000 gives ±1000, side 8000 gives ±2000. A loaded position outside that widens the range to
// include itself, so opening the dialog does not move the layer; side 1000 at 1500 gives -1000 to
// 1500.
void TFormLayerOption::setPositionRange(SDlgNum& n, int32_t side, int32_t pos) {
  const int32_t a = std::min(side, 10000 - side);
  n.num.SetValues(float(pos), float(std::min(-a, pos)), float(std::max(a, pos)));
}

// Locking disables the position fields and the crop box. Unlocking enables the crop box just when
// the layer is larger than the canvas in some direction. LoadLayer also calls this directly, since
// setting the check box to the state it already has emits no signal; FCropPossible must be set by
// then.
void TFormLayerOption::ChkLockClick() {
  const bool on = !ChkLock->isChecked();
  NumX.setEnabled(on);
  NumY.setEnabled(on);
  ChkCrop->setEnabled(on && FCropPossible);
}

// Opens the colour picker when the list moves to Custom from another row. Cancelling the picker
// leaves the Custom row selected with the colour it had before. The result is stored with full
// alpha whatever the picker returned.
void TFormLayerOption::CmbSheetColorChange() {
  const int i = CmbSheetColor->currentIndex();
  if (i == lscCustomRGB && i != FLastSheetItem) {
    QColor c = QColor::fromRgb(FCustomSheetColor & 0xFFFFFFu);
    if (pickColor && pickColor(c)) FCustomSheetColor = 0xFF000000u | (c.rgb() & 0xFFFFFFu);
  }
  FLastSheetItem = i;
}

// Draws the border around the picture at r and, over the picture, the outline of the page at doc.
// It paints up to 2 pixels outside r, so r needs that much room within the image.
void TFormLayerOption::drawFrame(QImage& img, const QRect& r, const QRect& doc) {
  QPainter p(&img);
  const QPalette& pal = palette();
  p.setPen(Qt::black);
  // Starting one pixel up and left, the outline falls just outside the picture on all four sides,
  // as the pen adds a pixel at the right and bottom.
  p.drawRect(r.adjusted(-1, -1, 0, 0));
  p.setPen(pal.color(QPalette::Dark));
  // Dark lines at the top and left and light ones at the bottom and right make the picture look
  // sunken.
  p.drawLine(r.left() - 2, r.top() - 2, r.right() + 1, r.top() - 2);
  p.drawLine(r.left() - 2, r.top() - 2, r.left() - 2, r.bottom() + 1);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(r.left() - 2, r.bottom() + 2, r.right() + 2, r.bottom() + 2);
  p.drawLine(r.right() + 2, r.top() - 2, r.right() + 2, r.bottom() + 2);
  p.setPen(pal.color(QPalette::Highlight));
  p.setBrush(Qt::NoBrush);
  p.drawRect(doc.adjusted(0, 0, -1, -1));
}

// Fills the form from v and prepares the preview. Use it once per form: a second call would drop
// another blend mode and append another pattern. v itself is not changed, and the pattern shown is
// a clone.
bool TFormLayerOption::LoadLayer(const TLayerOptionValue& v, CBlockVMTC* image, int32_t docW, int32_t docH,
                                 CToneMngr* tones) {
  // A raster layer without pixels has nothing to show; a set's end or a text layer
  // may hold no image and is still edited (without a picture).
  const bool hasImage = image && image->Width() > 0 && image->Height() > 0;
  // A null image is accepted for layers other than raster ones; an image object with no width or
  // height is refused for all kinds.
  if (!hasImage && (v.LayerType == ltRaster || image)) return false;
  // Without an image the document's size stands in for the layer's, for the limits, the size
  // labels and the preview's shape.
  const int32_t w = hasImage ? image->Width() : docW, h = hasImage ? image->Height() : docH;
  FSetEnd = v.LayerType == ltSetEnd;
  // 1. Position, size, crop.
  setPositionRange(NumX, w, v.X);
  setPositionRange(NumY, h, v.Y);
  LblWidth->setText(QString::asprintf("%d", w));
  LblHeight->setText(QString::asprintf("%d", h));
  FCropPossible = docW < w || docH < h;
  // 2. General.
  ChkLock->setChecked(v.Locked);
  EdtLayerName->setText(QString::fromStdU16String(v.Name));
  // The index is set while entry 0 is still in the list, so it equals the mode position. Removing
  // the entry below shifts the selection along with its text: position 5 ends up at index 4.
  CmbDrawMode->setCurrentIndex(int(GetLayerModePosition(v.LayerMode)));
  NumOpaque.num.SetValue(float(v.Opaque) * 100.0f / 255.0f);
  if (!FSetEnd) CmbDrawMode->removeItem(0);
  // 3. Sheet colour and pattern.
  FCustomSheetColor = v.SheetColor.CustomSheetColor;
  // Signals are blocked because a layer that already has a custom colour would otherwise open the
  // colour picker during loading.
  CmbSheetColor->blockSignals(true);
  CmbSheetColor->setCurrentIndex(std::min<int>(v.SheetColor.SheetColor, lscCustomRGB));
  CmbSheetColor->blockSignals(false);
  FLastSheetItem = CmbSheetColor->currentIndex();
  ChkPattern->setChecked(v.EffectPattern);
  FTones = tones;
  if (tones) {
    FToneListView = new TToneListView(GrpEffect);
    FToneListView->setGeometry(10, 48, 356, 80);
    FToneListView->SetListType(lvDrop);
    // Choosing, and editing through its dialog (bits 0 and 9).
    FToneListView->SetSupportCommand(TListViewCommandTypes(513));
    FTonesModified = tones->Modified();
    FAppendedSavedIndex = tones->getCurIndex();
    FToneListView->Attach(tones);
    if (v.Pattern) {
      // The list gets a clone of its own, which the destructor can delete without touching the
      // caller's pattern.
      FAppended = tones->appendPattern(ClonePattern(*v.Pattern));
      // This pointer is kept so that SaveLayer can tell the untouched clone from an object that
      // has replaced it at the same index.
      FAppendedTone = tones->getPattern(FAppended);
      if (FAppended >= 0) FToneListView->SetSelectIndex(FAppended);
      // The layer's own pattern shown among the set is no change of the set.
      tones->setModified(FTonesModified);
    }
  }
  BtnEditPattern->setEnabled(tones != nullptr);
  if (!tones) {
    // No list to show: the group keeps its check box only.
    GrpEffect->resize(GrpEffect->width(), 56);
    // The form shrinks to the shorter group: 276 + 56 puts its bottom row at 331, so the new
    // height is 340.
    resize(width(), GrpEffect->geometry().bottom() + 9);
  }
  // 4. The preview.
  if (!hasImage) {
    FImage = QImage(kPreviewBox, kPreviewBox, QImage::Format_RGB32);
    FImage.fill(palette().color(QPalette::Window));
  }
  const QRect fit = fitRect(w, h, kPreviewFit);
  TMTC small(fit.width(), fit.height());
  if (hasImage) image->FilterSmallenPart(small, 0, 0, fit.width(), fit.height(), 0, 0, w, h);
  if (hasImage) {
    FImage = QImage(kPreviewBox, kPreviewBox, QImage::Format_RGB32);
    FImage.fill(palette().color(QPalette::Window));
    QPainter p(&FImage);
    // A checkerboard of 4-pixel cells, starting with white at the top left, shows through where
    // the layer is transparent. The last cells are cut at the picture's edge when its size is no
    // multiple of 4.
    for (int y = 0; y < fit.height(); y += 4)
      for (int x = 0; x < fit.width(); x += 4)
        p.fillRect(QRect(fit.left() + x, fit.top() + y, std::min(4, fit.width() - x), std::min(4, fit.height() - y)),
                   ((x / 4 + y / 4) & 1) ? QColor(0xCC, 0xCC, 0xCC) : QColor(Qt::white));
    p.drawImage(fit.topLeft(), imageOf(small));
  }
  // One scale, taken from the width, serves both axes. X and Y are the page's offset inside the
  // layer: for a 1000-pixel wide layer f is 0.108, and a page 500 wide at X = 100 runs from 11 to
  // 65 pixels right of the picture's edge.
  const double f = double(fit.width()) / w;
  auto at = [&](double v) { return int(v * f + 0.5); };
  const QRect doc(QPoint(fit.left() + at(v.X), fit.top() + at(v.Y)),
                  QPoint(fit.left() + at(v.X + docW), fit.top() + at(v.Y + docH)));
  drawFrame(FImage, fit, QRect(doc.topLeft(), doc.bottomRight() - QPoint(0, 0)));
  // 5. What the lock and the layer's kind allow.
  ChkLockClick();
  EdtLayerName->setEnabled(v.LayerType != ltText);
  if (v.LayerType == ltText || v.LayerType == ltSetEnd) {
    // No position group: the preview goes under the buttons beside the general box, the
    // effect group under both.
    GrpPositionSize->hide();
    // The preview moves to y = 76 and ends at 187, below the general box at 153, so the effect
    // group goes to 194. This comes after the group may have been shortened, as the form's height
    // is taken from its final size: 338 with the tone list, 258 without.
    BoxPreview->move(BoxPreview->x(), ButtonCancel->geometry().bottom() + 9);
    const int below = std::max(BoxGeneral->geometry().bottom(), BoxPreview->geometry().bottom()) + 7;
    GrpEffect->move(GrpEffect->x(), below);
    resize(width(), GrpEffect->geometry().bottom() + 9);
  }
  return true;
}

// Writes the fields back into v. It does not check how the dialog ended, so call it after OK and
// while the form still exists.
void TFormLayerOption::SaveLayer(TLayerOptionValue& v) {
  v.Locked = ChkLock->isChecked();
  // A locked layer keeps the position and crop flag already in v.
  if (!v.Locked) {
    v.X = int16_t(RoundHalfAway(NumX.value()));
    v.Y = int16_t(RoundHalfAway(NumY.value()));
    v.Crop = ChkCrop->isChecked();
  }
  v.Name = EdtLayerName->text().toStdU16String();
  // Adds back the entry LoadLayer removed: index 4 is position 5, but for a set end index 4 is
  // position 4.
  v.LayerMode = GetLayerModeAt(TBlendMode(CmbDrawMode->currentIndex() + (FSetEnd ? 0 : 1)));
  v.Opaque = percentToByte(NumOpaque.value());
  v.SheetColor.SheetColor = TLayerSheetColor(CmbSheetColor->currentIndex());
  // The custom colour is stored even when another sheet colour is chosen, so it is there again
  // when Custom is picked later.
  v.SheetColor.CustomSheetColor = FCustomSheetColor;
  v.EffectPattern = ChkPattern->isChecked();
  // The view exists just when a tone list was given; otherwise v.Pattern stays as it came. A copy
  // is taken because the destructor deletes the appended entry from the list.
  if (FToneListView) {
    const int sel = FToneListView->SelectIndex();
    const CPat8* chosen = FTones->getPattern(sel);
    // The caller's own pattern chosen again stays as it is; another, or the caller's
    // edited in the tone editor (its apply puts a new object there), becomes a copy.
    if (chosen && chosen != FAppendedTone) v.Pattern = ClonePattern(*chosen);
  }
}

// Reshapes the layer form for a mask and fills it. A null channel is valid and shows an empty page
// with the position group disabled; a channel of zero size returns false, and the form should then
// be discarded.
bool TFormLayerOption::LoadMask(const TMaskOptionValue& v, CBlockVCH* channel, int32_t docW, int32_t docH) {
  FIsMask = true;
  setWindowTitle(tr("%1 Properties").arg(tr("Selection")));
  ChkLock->hide();
  LblMode->hide();
  CmbDrawMode->hide();
  LblOpaque->hide();
  NumOpaque.edt->hide();
  NumOpaque.trk->hide();
  GrpEffect->hide();
  BoxGeneral->setGeometry(BoxGeneral->x(), BoxGeneral->y(), BoxGeneral->width(), 60);
  // The position group moves up to y = 70 beneath the shortened general box, and the preview is
  // lined up with its top.
  GrpPositionSize->setGeometry(GrpPositionSize->x(), BoxGeneral->y() + 66, GrpPositionSize->width(), 150 - 34);
  BoxPreview->move(BoxPreview->x(), GrpPositionSize->y());
  resize(width(), 230);
  EdtLayerName->setText(QString::fromStdString(v.Name));
  FImage = QImage(kPreviewBox, kPreviewBox, QImage::Format_RGB32);
  FImage.fill(palette().color(QPalette::Window));
  if (channel && (channel->Width() <= 0 || channel->Height() <= 0)) return false;
  if (!channel) {
    for (QWidget* c : GrpPositionSize->findChildren<QWidget*>()) c->setEnabled(false);
    NumX.num.SetValue(float(v.X));
    NumY.num.SetValue(float(v.Y));
    // Only the page: the document's shape fitted to the box's width.
    const QRect page = fitRect(std::max(1, docW), std::max(1, docH), kPreviewBox - 8);
    QPainter p(&FImage);
    p.fillRect(page, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(page.adjusted(0, 0, -1, -1));
    return true;
  }
  const int32_t w = channel->Width(), h = channel->Height();
  setPositionRange(NumX, w, v.X);
  setPositionRange(NumY, h, v.Y);
  LblWidth->setText(QString::asprintf("%d", w));
  LblHeight->setText(QString::asprintf("%d", h));
  FCropPossible = docW < w || docH < h;
  // A mask has no lock, so the crop box depends on the size comparison alone.
  ChkCrop->setEnabled(FCropPossible);
  const QRect fit = fitRect(w, h, kPreviewFit);
  TMTC small(fit.width(), fit.height());
  channel->FilterSmallenPart(small, 0, 0, fit.width(), fit.height(), 0, 0, w, h, 0);
  {
    QPainter p(&FImage);
    QImage g = imageOf(small);
    // Going through RGB32 drops the alpha, so the mask's values are drawn as opaque greys instead
    // of being blended with the window colour.
    g = g.convertToFormat(QImage::Format_RGB32);
    p.drawImage(fit.topLeft(), g);
  }
  const double f = double(fit.width()) / w;
  auto at = [&](double x) { return int(x * f + 0.5); };
  QRect doc(QPoint(fit.left() + at(v.X), fit.top() + at(v.Y)), QPoint(fit.left() + at(v.X + docW), fit.top() + at(v.Y + docH)));
  // The page outline is cut to the picture here. The extra pixel is needed because the far corner
  // lies one past the last pixel: a page as wide as a 108-pixel picture ends at 110, while the
  // picture ends at 109.
  doc = doc.intersected(fit.adjusted(0, 0, 1, 1));
  drawFrame(FImage, fit, doc);
  return true;
}

// With no lock to respect, the position and crop flag are written back each time, also from the
// disabled fields of an empty mask.
void TFormLayerOption::SaveMask(TMaskOptionValue& v) const {
  v.X = RoundHalfAway(NumX.value());
  v.Y = RoundHalfAway(NumY.value());
  v.Crop = ChkCrop->isChecked();
  v.Name = EdtLayerName->text().toStdString();
}

// False means either that LoadLayer refused the image or that the painter cancelled; value is
// unchanged in both cases.
bool ExecLayerOptionDialog(TLayerOptionValue& value, CBlockVMTC* image, int32_t docW, int32_t docH,
                           CToneMngr* tones) {
  TFormLayerOption form;
  if (!form.LoadLayer(value, image, docW, docH, tones)) return false;
  form.focusName();
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  form.SaveLayer(value);
  return true;
}

// As with layers, a refused channel and a cancelled dialog both return false without touching
// value.
bool ExecMaskOptionDialog(TMaskOptionValue& value, CBlockVCH* channel, int32_t docW, int32_t docH) {
  TFormLayerOption form;
  if (!form.LoadMask(value, channel, docW, docH)) return false;
  form.focusName();
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  form.SaveMask(value);
  return true;
}

}  // namespace zv
