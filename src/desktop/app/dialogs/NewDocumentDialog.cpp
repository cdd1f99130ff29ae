/*
 * Runs the new document dialog, which turns a size typed or picked from a list into pixels. Almost
 * all changes pass through DocumentSizeChange, which loads a chosen type's record or takes over a
 * typed value, renews the limits, looks for a matching preset and finally stores the result in the
 * current type's record. FWidth and FHeight, each with its unit, hold the exact lengths; the
 * number fields just display them. The records are copied from the profile in the constructor and
 * written back in the destructor, even after Cancel.
 */
#include "app/dialogs/NewDocumentDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "docwindow/tools/Clipboard.h"

namespace zv {

namespace {

// The order must follow TDocumentSizeType from dstQVGA on, since entries are found by subtracting
// that value. Sizes are stored in landscape, longer side first; portrait is made by swapping them.
// The last number is the resolution used to compare lengths with the preset, not the one shown
// when it is chosen, which comes from FPresetSettings.
const SDocumentSizePreset kPresets[kDocumentSizePresets] = {
    {"QVGA", utpixel, 320, 240, 72},      {"VGA", utpixel, 640, 480, 72},
    {"SVGA", utpixel, 800, 600, 72},      {"XGA", utpixel, 1024, 768, 72},
    {"SXGA", utpixel, 1280, 1024, 72},    {"UXGA", utpixel, 1600, 1200, 72},
    {"WUXGA", utpixel, 1920, 1200, 72},   {"WQXGA", utpixel, 2560, 1600, 72},
    {"QFHD", utpixel, 3840, 2160, 72},    {"A6", utmm, 148, 105, 150},
    {"A5", utmm, 210, 148, 150},          {"A4", utmm, 297, 210, 150},
    {"B6", utmm, 176, 125, 150},          {"B5", utmm, 250, 176, 150},
    {"B4", utmm, 353, 250, 150},          {"B6 JIS", utmm, 182, 128, 150},
    {"B5 JIS", utmm, 257, 182, 150},      {"B4 JIS", utmm, 364, 257, 150},
    {"F0", utmm, 180, 140, 150},          {"F2", utmm, 240, 190, 150},
    {"F4", utmm, 333, 242, 150},          {"M0", utmm, 180, 120, 150},
    {"M2", utmm, 240, 160, 150},          {"M4", utmm, 333, 220, 150},
    {"P0", utmm, 180, 100, 150},          {"P2", utmm, 240, 140, 150},
    {"P4", utmm, 333, 190, 150},          {QT_TR_NOOP("Postcard"), utmm, 148, 100, 150},
    {QT_TR_NOOP("US Letter"), utinch, 11, 8.5f, 150}, {QT_TR_NOOP("US Legal"), utinch, 14, 8.5f, 150},
    {QT_TR_NOOP("Photo 5 in"), utmm, 127, 89, 150},   {QT_TR_NOOP("Photo 6 in"), utmm, 165, 120, 150},
    {QT_TR_NOOP("Photo 7 in"), utmm, 178, 127, 150},  {QT_TR_NOOP("Photo 8 in"), utinch, 8, 6, 150},
    {QT_TR_NOOP("Photo 10 in"), utinch, 10, 8, 150},  {QT_TR_NOOP("Photo 12 in"), utinch, 12, 10, 150},
    {QT_TR_NOOP("Photo 14 in"), utinch, 14, 11, 150},
};

// Row boundaries: each group ends before its boundary; the last is the list's end.
const int kBoundaries[] = {1, 7, 17, 21, 25, 29, 33, 37, 41, 45, 53};

// Brings a remembered resolution into the permitted range, so a record holding 0 opens at 72.
float clampDpi(int32_t dpi) { return float(std::clamp(dpi, kDocDpiMin, kDocDpiMax)); }

// The type list: names on the left, sizes on the right, separators as a line.
class TDocTypeDelegate : public QStyledItemDelegate {
 public:
  TDocTypeDelegate(TFormNew* form) : QStyledItemDelegate(form), m_form(form) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
    const int row = idx.row();
    const bool sel = opt.state & QStyle::State_Selected;
    const QPalette& pal = opt.palette;
    if (IsDocumentSizeSeparator(row)) {
      p->fillRect(opt.rect, pal.color(QPalette::Base));
      p->setPen(pal.color(QPalette::Disabled, QPalette::Text));
      const int y = opt.rect.top() + opt.rect.height() / 2;
      p->drawLine(opt.rect.left() + 4, y, opt.rect.right() - 4, y);
      return;
    }
    p->fillRect(opt.rect, sel ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p->setPen(sel ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const QRect r = opt.rect.adjusted(4, 0, -4, 0);
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, idx.data().toString());
    // The size is asked from the form while painting, so the list shows current records and
    // orientation without its items being updated.
    p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, m_form->RowSizeText(row));
  }
  QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
    QSize s = QStyledItemDelegate::sizeHint(opt, idx);
    // Separators take half a row's height, but at least 6 pixels.
    if (IsDocumentSizeSeparator(idx.row())) s.setHeight(std::max(6, s.height() / 2));
    return s;
  }

 private:
  TFormNew* m_form;
};

}  // namespace

// A type outside the presets is clamped to the nearest entry, so custom and user types yield the
// first one.
const SDocumentSizePreset& DocumentSizePreset(TDocumentSizeType t) {
  return kPresets[std::clamp(int(t) - int(dstQVGA), 0, kDocumentSizePresets - 1)];
}

// The last boundary is the end of the list and not a row, hence the second test.
bool IsDocumentSizeSeparator(int row) {
  for (int b : kBoundaries)
    if (b == row && b < kDocumentSizeRows) return true;
  return false;
}

// Adds one row for each separator above the type. The boundaries must be ascending, because each
// step compares with the row already shifted: type 6 passes 1 and becomes 7, passes 7 and becomes
// 8, and stops before 17.
int DocumentSizeRowOfType(TDocumentSizeType t) {
  int row = int(t);
  for (int b : kBoundaries)
    if (b <= row) ++row;
  return row;
}

// The reverse of DocumentSizeRowOfType: row 8 has two boundaries at or before it and gives type 6.
// Rows outside the list give -1. Separator row 7 gives 5, so callers that must tell it apart have
// to test for a separator first.
int DocumentSizeTypeOfRow(int row) {
  if (row < 0 || row >= kDocumentSizeRows) return -1;
  int before = 0;
  for (int b : kBoundaries)
    if (b <= row) ++before;
  // A separator counts itself: it maps to the type before it.
  return row - before;
}

bool IsSameDocumentLength(float presetLen, TUnitType presetUnit, int32_t matchDpi, float len, TUnitType unit,
                          float res) {
  const int32_t want = ToWholePixels(ConvertUnitValue(presetUnit, utpixel, presetLen, float(matchDpi)));
  int32_t got;
  // A preset in pixels is compared with the pixel count the form would produce, so here the form's
  // resolution matters when the length is physical.
  if (presetUnit == utpixel) {
    got = ToWholePixels(ConvertUnitValue(unit, utpixel, len, res));
  } else {
    const float inPresetUnit = ConvertUnitValue(unit, presetUnit, len, res);
    got = ToWholePixels(ConvertUnitValue(presetUnit, utpixel, inPresetUnit, float(matchDpi)));
  }
  return want == got;
}

// Rejects the characters Windows does not allow in file names. Control characters pass, which lets
// keys such as Backspace through the event filter.
bool FileNameCharAllowed(char32_t c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return false;
    default:
      return true;
  }
}

// Builds the controls, then fills the list, copies the profile's records, connects the handlers
// and chooses the first size. The profile is kept by reference and must outlive the form.
TFormNew::TFormNew(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(tr("New Document"));
  resize(400, 300);
  makeLabel(this, tr("File &name:"), 12, 14, 80);
  EdtFileName = new QLineEdit(this);
  EdtFileName->setGeometry(96, 12, 192, 22);
  EdtFileName->installEventFilter(this);
  makeLabel(this, tr("&Size:"), 12, 46, 80);
  CmbType = new QComboBox(this);
  CmbType->setGeometry(96, 44, 192, 22);
  CmbType->setItemDelegate(new TDocTypeDelegate(this));

  GrpImage = new QGroupBox(this);
  GrpImage->setGeometry(8, 76, 284, 146);
  makeLabel(GrpImage, tr("&Width:"), 10, 24, 70);
  makeLabel(GrpImage, tr("&Height:"), 10, 54, 70);
  makeLabel(GrpImage, tr("&Resolution:"), 10, 84, 76);
  NumWidth.make(GrpImage, 88, 22, 90, "%1.0f", 512, 0.1f, 10000);
  NumHeight.make(GrpImage, 88, 52, 90, "%1.0f", 512, 0.1f, 10000);
  NumResolution.make(GrpImage, 88, 82, 90, "%1.0f", 72, 72, 600);
  makeLabel(GrpImage, tr("pixel/inch"), 186, 84, 90);
  CmbWidth = new QComboBox(GrpImage);
  CmbHeight = new QComboBox(GrpImage);
  for (QComboBox* c : {CmbWidth, CmbHeight})
    c->addItems({tr("pixel"), tr("inch"), tr("cm"), tr("mm")});
  CmbWidth->setGeometry(184, 22, 90, 22);
  CmbHeight->setGeometry(184, 52, 90, 22);
  auto* orient = new QWidget(GrpImage);
  orient->setGeometry(10, 112, 270, 26);
  RadHorizontal = new QRadioButton(tr("Landscape"), orient);
  RadHorizontal->setGeometry(0, 2, 120, 22);
  RadVertical = new QRadioButton(tr("Portrait"), orient);
  RadVertical->setGeometry(130, 2, 120, 22);
  RadHorizontal->setChecked(true);
  RadHorizontal->setEnabled(false);
  RadVertical->setEnabled(false);

  auto* bg = new QGroupBox(tr("Background"), this);
  bg->setGeometry(8, 228, 284, 56);
  RadWhite = new QRadioButton(tr("White"), bg);
  RadWhite->setGeometry(10, 24, 120, 22);
  RadTransparent = new QRadioButton(tr("Transparent"), bg);
  RadTransparent->setGeometry(140, 24, 130, 22);
  RadWhite->setChecked(true);

  ButtonOK->setGeometry(304, 12, 88, 24);
  ButtonCancel->setGeometry(304, 44, 88, 24);

  // 1. The list: 43 names and 10 separators.
  for (int row = 0; row < kDocumentSizeRows; ++row) {
    // Separators are real, empty items, so that combo indexes agree with the row functions.
    if (IsDocumentSizeSeparator(row)) {
      CmbType->addItem(QString());
      continue;
    }
    const int t = DocumentSizeTypeOfRow(row);
    if (t == dstCustom)
      CmbType->addItem(tr("Custom"));
    else if (t <= dstUser5)
      // The painter's own sizes: a bare number read as a size of 1.
      CmbType->addItem(tr("User %1").arg(t));
    else
      CmbType->addItem(tr(kPresets[t - dstQVGA].name));
  }
  // 2. What the profile remembers.
  FCustomSetting = FProfile.paperCustomSizeTbl;
  // The form works on copies; the profile gets them back in the destructor.
  for (size_t i = 0; i < FUserSettings.size(); ++i) FUserSettings[i] = FProfile.paperSizeTbl[i];
  for (size_t i = 0; i < FPresetSettings.size(); ++i) FPresetSettings[i] = FProfile.FPresetPaperSizeInfo[i];
  // 3. Pixels, custom row.
  CmbWidth->setCurrentIndex(0);
  CmbHeight->setCurrentIndex(0);
  CmbType->setCurrentIndex(0);

  // The address of the number field is passed as the sender, and DocumentSizeChange compares it to
  // learn which field was edited.
  for (SDlgNum* n : {&NumWidth, &NumHeight, &NumResolution})
    n->num.OnChange = [this, n](TNumMngr*) { DocumentSizeChange(n); };
  connect(CmbWidth, &QComboBox::currentIndexChanged, this, [this] { DocumentSizeChange(CmbWidth); });
  connect(CmbHeight, &QComboBox::currentIndexChanged, this, [this] { DocumentSizeChange(CmbHeight); });
  // Turning the page toggles both buttons; reacting to the one switched on gives one update per
  // turn.
  connect(RadHorizontal, &QRadioButton::toggled, this, [this](bool on) {
    if (on) DocumentSizeChange(RadHorizontal);
  });
  connect(RadVertical, &QRadioButton::toggled, this, [this](bool on) {
    if (on) DocumentSizeChange(RadVertical);
  });
  // One connection covers both background buttons, as they exclude each other. During a type
  // change it must stay silent: loadRecord sets the button before FWidth and FHeight are replaced,
  // and storing then would put the old size into the new type's record.
  connect(RadTransparent, &QRadioButton::toggled, this, [this] {
    if (!FDocumentSizeChanging) UpdateUserSettings();
  });
  connect(CmbType, &QComboBox::currentIndexChanged, this, [this] { CmbTypeChange(); });
  // The row is remembered on OK alone, unlike the size records.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { FProfile.NewDlgActiveIndex = CmbType->currentIndex(); });

  // 4. A picture on the clipboard proposes its size: that of the copied area when the
  // clipboard names one, else the picture's own.
  const QImage clip = clipboardImage();
  if (!clip.isNull()) {
    // The form still stands on the custom row with pixels as its unit, so the picture's size can
    // be entered as it is.
    sBox box{};
    const bool area = readClipBoxData(box) && box.w > 0 && box.h > 0;
    NumWidth.num.SetValue(float(area ? box.w : clip.width()));
    NumHeight.num.SetValue(float(area ? box.h : clip.height()));
  } else {
    // 5. The row used last; a stored row that is no type row falls back to user slot 1.
    int row = FProfile.NewDlgActiveIndex;
    if (row < 0 || row >= kDocumentSizeRows || IsDocumentSizeSeparator(row)) row = DocumentSizeRowOfType(dstUser1);
    // The record is loaded by a direct call with signals blocked, because selecting row 0, which
    // is already current, would emit nothing.
    CmbType->blockSignals(true);
    CmbType->setCurrentIndex(row);
    CmbType->blockSignals(false);
    FTypeIndex = row;
    DocumentSizeChange(CmbType);
  }
}

// Stores the records whichever way the dialog was closed. The callbacks capture this and are
// removed first.
TFormNew::~TFormNew() {
  for (SDlgNum* n : {&NumWidth, &NumHeight, &NumResolution}) n->num.OnChange = nullptr;
  FProfile.paperCustomSizeTbl = FCustomSetting;
  for (size_t i = 0; i < FUserSettings.size(); ++i) FProfile.paperSizeTbl[i] = FUserSettings[i];
  for (size_t i = 0; i < FPresetSettings.size(); ++i) FProfile.FPresetPaperSizeInfo[i] = FPresetSettings[i];
}

// Returning true swallows the key press, so a forbidden character typed into the name never
// reaches the field.
bool TFormNew::eventFilter(QObject* o, QEvent* e) {
  if (o == EdtFileName && e->type() == QEvent::KeyPress) {
    const QString t = static_cast<QKeyEvent*>(e)->text();
    for (QChar c : t)
      if (!FileNameCharAllowed(c.unicode())) return true;
  }
  return TDialogBaseForm::eventFilter(o, e);
}

// Handles a new choice in the type list. A separator cannot stay selected: the choice moves one
// row further in the direction of travel, so from 6 to 7 ends on 8 and from 8 to 7 ends on 6. No
// two separators are neighbours, so one step is enough.
void TFormNew::CmbTypeChange() {
  int row = CmbType->currentIndex();
  if (row == FTypeIndex) return;
  if (IsDocumentSizeSeparator(row)) {
    row += row < FTypeIndex ? -1 : 1;
    CmbType->blockSignals(true);
    CmbType->setCurrentIndex(row);
    CmbType->blockSignals(false);
  }
  FTypeIndex = row;
  DocumentSizeChange(CmbType);
}

// Pixels are shown whole, physical units with up to six significant digits.
void TFormNew::setFormats(TUnitType u) {
  const std::string f = u == utpixel ? "%1.0f" : "%1.6g";
  NumWidth.edt->SetFormatString(f);
  NumHeight.edt->SetFormatString(f);
}

// Puts the record of type t into the fields. It runs inside DocumentSizeChange with the change
// flag set, so the signals its setters cause do not start another update.
void TFormNew::loadRecord(const void* sender, TDocumentSizeType t) {
  TUnitType unit;
  float w, h, dpi;
  const bool preset = t >= dstQVGA;
  if (!preset) {
    const SPaperDef d = t == dstCustom ? FCustomSetting : FUserSettings[size_t(t - dstUser1)];
    unit = unitFromByte(uint32_t(d.unitType));
    dpi = clampDpi(d.dpi);
    w = d.w;
    h = d.h;
    (d.transparent ? RadTransparent : RadWhite)->setChecked(true);
  } else {
    const SDocumentSizePreset& p = kPresets[t - dstQVGA];
    SPaperPresetInfo& info = FPresetSettings[size_t(t - dstQVGA)];
    unit = p.unit;
    w = p.w;
    h = p.h;
    dpi = clampDpi(info.dpi);
    // When the type was just picked, the remembered orientation sets the buttons. When a button
    // was clicked, the buttons lead and the record follows two steps below.
    if (sender == CmbType) (info.orientation == 1 ? RadHorizontal : RadVertical)->setChecked(true);
    (info.transparent ? RadTransparent : RadWhite)->setChecked(true);
    // The table is in landscape: A4 is loaded as 297 × 210 and becomes 210 × 297 in portrait.
    if (!RadHorizontal->isChecked()) std::swap(w, h);
    info.orientation = RadHorizontal->isChecked() ? 1 : 0;
  }
  // The unit lists hold pixel, inch, cm and mm in the order of TUnitType, so the unit serves as
  // the index.
  CmbWidth->setCurrentIndex(unit);
  CmbHeight->setCurrentIndex(unit);
  setFormats(unit);
  float lo, hi;
  GetUnitSizeRange(unit, dpi, lo, hi);
  NumWidth.num.SetValues(w, lo, hi);
  NumHeight.num.SetValues(h, lo, hi);
  // Read back from the fields rather than taken from the record, so the exact lengths agree with
  // what the fields hold under their limits.
  FWidth = NumWidth.value();
  FHeight = NumHeight.value();
  FWidthUnitIndex = FHeightUnitIndex = unit;
  NumResolution.num.SetValue(dpi);
}

// Brings the whole form in line after a change; sender tells which control caused it. Setting
// other controls here raises their signals, which re-enter and leave at the first line.
void TFormNew::DocumentSizeChange(const void* sender) {
  if (FDocumentSizeChanging) return;
  const int type = DocumentSizeTypeOfRow(CmbType->currentIndex());
  if (type < 0) return;
  FDocumentSizeChanging = true;
  // Resets the flag when the function is left, by whatever path.
  struct Clear {
    bool& b;
    ~Clear() { b = false; }
  } clear{FDocumentSizeChanging};
  const bool P = type >= dstQVGA;
  // 2. One unit for both sides.
  if (sender == CmbWidth) CmbHeight->setCurrentIndex(CmbWidth->currentIndex());
  if (sender == CmbHeight) CmbWidth->setCurrentIndex(CmbHeight->currentIndex());
  // 3. A type chosen (or turned): its record.
  if (sender == CmbType || sender == RadHorizontal || sender == RadVertical) {
    loadRecord(sender, TDocumentSizeType(type));
  } else {
    // The limits depend on unit and resolution, so they are renewed for any other change. After a
    // unit change the number is still the old one; it is replaced further down from FWidth and
    // FHeight.
    float lo, hi;
    GetUnitSizeRange(shownUnit(), NumResolution.value(), lo, hi);
    NumWidth.num.SetValues(NumWidth.value(), lo, hi);
    NumHeight.num.SetValues(NumHeight.value(), lo, hi);
  }
  const TUnitType U = shownUnit();
  const float res = NumResolution.value();
  // 5. Resolutions that keep the longer side within limits.
  {
    const float L = std::max(ConvertUnitValue(U, utinch, NumWidth.value(), res),
                             ConvertUnitValue(U, utinch, NumHeight.value(), res));
    float lo, hi;
    GetResolutionRange(U != utpixel, L, lo, hi);
    NumResolution.num.SetValues(NumResolution.value(), lo, hi);
  }
  // Read again because the new limits may have changed the value.
  const float R = NumResolution.value();
  if ((sender == RadHorizontal || sender == RadVertical) && P)
    FPresetSettings[size_t(type - dstQVGA)].orientation = RadHorizontal->isChecked() ? 1 : 0;
  if (sender == &NumResolution) {
    FWidth = NumWidth.value();
    FHeight = NumHeight.value();
    FWidthUnitIndex = FHeightUnitIndex = U;
    if (P) FPresetSettings[size_t(type - dstQVGA)].dpi = int32_t(std::lround(R));
  }
  // Typing in one field replaces just that length, and the other keeps its exact value and unit.
  if (sender == &NumWidth) {
    FWidth = NumWidth.value();
    FWidthUnitIndex = U;
  }
  if (sender == &NumHeight) {
    FHeight = NumHeight.value();
    FHeightUnitIndex = U;
  }
  if (sender == CmbWidth || sender == CmbHeight) {
    setFormats(U);
    // Converting from the stored length rather than the shown number avoids adding up rounding
    // errors: 10 inches shows as 25.4 cm and returns as exactly 10, because a unit change does not
    // alter FWidth.
    NumWidth.num.SetValue(ConvertUnitValue(FWidthUnitIndex, U, FWidth, R));
    NumHeight.num.SetValue(ConvertUnitValue(FHeightUnitIndex, U, FHeight, R));
  }
  // 10. A typed size that is a preset selects it (never while a user slot is chosen).
  if (sender != CmbType && (P || type == dstCustom)) {
    bool portrait = false;
    const TDocumentSizeType found = FindDocumentSizePreset(portrait);
    const int row = DocumentSizeRowOfType(found);
    if (row != CmbType->currentIndex()) {
      CmbType->blockSignals(true);
      CmbType->setCurrentIndex(row);
      CmbType->blockSignals(false);
      if (found != dstCustom) {
        // The buttons are set silently, since their handler would load the preset's record over
        // the size just typed.
        RadVertical->blockSignals(true);
        RadHorizontal->blockSignals(true);
        (portrait ? RadVertical : RadHorizontal)->setChecked(true);
        RadVertical->blockSignals(false);
        RadHorizontal->blockSignals(false);
      }
    }
  }
  // Worked out anew because the search above may have changed the row. Only presets can be turned.
  const bool presetRow = DocumentSizeTypeOfRow(CmbType->currentIndex()) >= dstQVGA;
  RadHorizontal->setEnabled(presetRow);
  RadVertical->setEnabled(presetRow);
  GrpImage->setTitle(tr("Image size: %1 %2 %3 pixels").arg(PixelWidth()).arg(QChar(0x00D7)).arg(PixelHeight()));
  // Last, so that the record of the finally selected row receives the final values.
  UpdateUserSettings();
}

// Searches the table in order and returns the first preset that matches in either orientation, or
// dstCustom. It compares the exact lengths, not the shown numbers. portrait is set on each path.
TDocumentSizeType TFormNew::FindDocumentSizePreset(bool& portrait) const {
  const float res = NumResolution.value();
  for (int i = 0; i < kDocumentSizePresets; ++i) {
    const SDocumentSizePreset& p = kPresets[i];
    auto same = [&](float presetLen, float len, TUnitType u) {
      return IsSameDocumentLength(presetLen, p.unit, p.matchDpi, len, u, res);
    };
    if (same(p.w, FHeight, FHeightUnitIndex) && same(p.h, FWidth, FWidthUnitIndex)) {
      portrait = true;
      return TDocumentSizeType(dstQVGA + i);
    }
    if (same(p.w, FWidth, FWidthUnitIndex) && same(p.h, FHeight, FHeightUnitIndex)) {
      portrait = false;
      return TDocumentSizeType(dstQVGA + i);
    }
  }
  portrait = false;
  return dstCustom;
}

// Writes the form into the current type's record. A preset keeps its fixed size and takes
// resolution and background; custom and user types store the size too, converted to the unit
// shown. A length typed as 10 inches and viewed in cm is saved as 25.4.
void TFormNew::UpdateUserSettings() {
  const int type = DocumentSizeTypeOfRow(CmbType->currentIndex());
  if (type < 0) return;
  const float res = NumResolution.value();
  const int32_t dpi = ToWholePixels(res);
  if (type >= dstQVGA) {
    SPaperPresetInfo& info = FPresetSettings[size_t(type - dstQVGA)];
    info.dpi = dpi;
    info.transparent = RadTransparent->isChecked();
    return;
  }
  SPaperDef& d = type == dstCustom ? FCustomSetting : FUserSettings[size_t(type - dstUser1)];
  const TUnitType U = shownUnit();
  d.unitType = U;
  d.dpi = dpi;
  d.w = ConvertUnitValue(FWidthUnitIndex, U, FWidth, res);
  d.h = ConvertUnitValue(FHeightUnitIndex, U, FHeight, res);
  d.transparent = RadTransparent->isChecked();
}

// Uses the exact length instead of the displayed one: 210 mm at 150 dpi is 1240.16 and becomes
// 1240.
int32_t TFormNew::PixelWidth() const {
  return ToWholePixels(ConvertUnitValue(FWidthUnitIndex, utpixel, FWidth, NumResolution.value()));
}
int32_t TFormNew::PixelHeight() const {
  return ToWholePixels(ConvertUnitValue(FHeightUnitIndex, utpixel, FHeight, NumResolution.value()));
}

QString TFormNew::RowSizeText(int row) const {
  const int t = DocumentSizeTypeOfRow(row);
  // The separator test is needed because a separator's row maps to the type before it and would
  // repeat that type's size.
  if (t < 0 || IsDocumentSizeSeparator(row)) return {};
  float w, h;
  TUnitType u;
  if (t < dstQVGA) {
    const SPaperDef& d = t == dstCustom ? FCustomSetting : FUserSettings[size_t(t - dstUser1)];
    u = unitFromByte(uint32_t(d.unitType));
    w = d.w;
    h = d.h;
  } else {
    const SDocumentSizePreset& p = kPresets[t - dstQVGA];
    u = p.unit;
    w = p.w;
    h = p.h;
    // Presets are shown the way they would open, so portrait ones have their sides swapped.
    if (FPresetSettings[size_t(t - dstQVGA)].orientation == 0) std::swap(w, h);
  }
  return QString::asprintf("%0.5g \u00D7 %0.5g %s", double(w), double(h), UnitSuffix(u));
}

// Just the name is taken from value; the starting size comes from the clipboard or the profile.
// Cancel leaves value as it was.
bool ExecNewDocumentDialog(TNewDocumentValue& value, CAppProfile& profile) {
  TFormNew form(profile);
  form.EdtFileName->setText(QString::fromStdString(value.Name));
  if (RunModalDialog(form) != QDialog::Accepted) return false;
  value.Name = form.EdtFileName->text().toStdString();
  value.Width = form.PixelWidth();
  value.Height = form.PixelHeight();
  value.DPI = ToWholePixels(form.NumResolution.value());
  value.Transparent = form.RadTransparent->isChecked();
  return true;
}

}  // namespace zv
