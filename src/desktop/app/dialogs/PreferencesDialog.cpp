/*
 * Builds the preferences form, copies the application profile into its widgets, and writes the
 * widgets back to the profile when OK is pressed. Loading and saving mirror each other field by
 * field, so a setting that is inverted or packed into bits on the way in has to be undone the same
 * way on the way out. The browse buttons are the exception: they store the last folder in the
 * profile at once, whether or not the form is accepted. File names typed by hand are checked only
 * on saving, where a name that leads to no existing file becomes empty. Once the form is gone, a
 * hook lets the rest of the program pick up the profile.
 */
#include "app/dialogs/PreferencesDialog.h"

#include <QGroupBox>
#include <algorithm>
#include <filesystem>

#include "docwindow/DrawWindow.h"
#include "panels/colour/ColorCell.h"
#include "platform/FileDialog.h"
#include "ui/ColorManager.h"

namespace zv {

namespace fs = std::filesystem;

// Called by ShowPreferences after each run of the form. It may be left empty, and is tested before
// the call because calling an empty std::function throws.
std::function<void(TDrawWindow*)> AfterPreferences;

// Expects the extension with its dot, as fs::path::extension() returns it, and ignores ASCII case,
// so ".ACO" counts as a swatch file. An unknown kind or an empty extension matches nothing.
bool IsFileKindExt(const std::string& ext, int kind) {
  std::string e = ext;
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127 in a non-ASCII name.
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  switch (kind) {
    case pfkBrush: return e == ".pmt";
    case pfkNib: return e == ".psh";
    case pfkSwatch: return e == ".zpl" || e == ".aco" || e == ".pcs" || e == ".txt";
    case pfkGradient: return e == ".zgs";
    case pfkTone: return e == ".zts";
    // Our cursor reader takes PNG pictures as well as cursor files.
    case pfkCursor: return e == ".cur" || e == ".ani" || e == ".png";
    default: return false;
  }
}

// These have no dot, unlike the list in IsFileKindExt, because replace_extension adds one itself.
// Each must also be accepted by IsFileKindExt for the same kind, or a corrected name would be
// corrected again on the next save.
const char* FileKindDefaultExt(int kind) {
  switch (kind) {
    case pfkBrush: return "pmt";
    case pfkNib: return "psh";
    case pfkSwatch: return "zpl";
    case pfkGradient: return "zgs";
    case pfkTone: return "zts";
    case pfkCursor: return "cur";
    default: return "";
  }
}

// Turns typed text into a path fit to store, or into an empty string. A wrong or absent extension
// is replaced by the kind's default: for a brush, "soft" and "soft.abc" both become "soft.pmt",
// while "soft.PMT" stays as typed. The result then has to name an existing regular file.
std::string CheckedPresetFile(const std::string& text, int kind) {
  if (text.empty()) return {};
  fs::path p(text);
  if (!IsFileKindExt(p.extension().string(), kind)) p.replace_extension(FileKindDefaultExt(kind));
  // With an error code the check doesn't throw; a path that can't be examined counts as no file
  // and gives an empty string.
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

namespace {

// The position in this list is the number kept in mouseMBtnFunc, so reordering or inserting
// entries changes what saved profiles mean. LoadProfile clamps to 0..10 for these eleven entries,
// and that bound must grow with the list. The texts are only marked here and translated by tr()
// when the combo box is filled.
const char* const kMiddleButton[] = {QT_TR_NOOP("Scroll the view"), QT_TR_NOOP("Rotate the view"), QT_TR_NOOP("Brush size"), QT_TR_NOOP("Move the layer"),
                                     QT_TR_NOOP("Gradient"), QT_TR_NOOP("Rectangle fill"), QT_TR_NOOP("Lasso fill"), QT_TR_NOOP("Bucket fill"),
                                     QT_TR_NOOP("Rectangle selection"), QT_TR_NOOP("Lasso selection"), QT_TR_NOOP("Magic wand")};

// A layout cursor for one page: y is where the next row starts, and code that places a row by hand
// must advance it too.
struct Page {
  QWidget* w;
  int y = 10;
  QCheckBox* check(const QString& text, int x = 10) {
    auto* c = new QCheckBox(text, w);
    // The width shrinks as x grows, so an indented box still ends at 380.
    c->setGeometry(x, y, 380 - x, 22);
    y += 24;
    return c;
  }
};

// A bare file name has no parent, so it gives an empty string just as empty input does.
std::string folderOf(const std::string& path) {
  return path.empty() ? std::string() : fs::path(path).parent_path().string();
}

}  // namespace

// The order counts: the widgets are made first, then the signals are connected, then the profile
// is loaded, and last the enabling handlers run once by hand. The profile is held by reference and
// must outlive the form. The widgets belong to their Qt parents, so nothing is deleted here.
TFormPreference::TFormPreference(CAppProfile& profile, QWidget* parent) : TDialogBaseForm(parent), FProfile(profile) {
  setWindowTitle(tr("Preferences"));
  LstPage = new QListWidget(this);
  LstPage->setGeometry(8, 8, 110, 350);
  // The row number is used directly as the page index, so these names must stay in the order in
  // which newPage is called below.
  LstPage->addItems({tr("Tools"), tr("Panels"), tr("Cursor and grid"), tr("Canvas"), tr("File"), tr("Presets")});
  PrefPageControl = new QStackedWidget(this);
  PrefPageControl->setGeometry(124, 8, 400, 350);
  auto newPage = [this] {
    auto* w = new QWidget(PrefPageControl);
    PrefPageControl->addWidget(w);
    return Page{w};
  };
  // 1. Tools.
  Page t = newPage();
  makeLabel(t.w, tr("&Middle button:"), 10, t.y + 2, 110);
  CmbMButtonProc = new QComboBox(t.w);
  CmbMButtonProc->setGeometry(124, t.y, 200, 22);
  for (const char* s : kMiddleButton) CmbMButtonProc->addItem(tr(s));
  t.y += 30;
  makeLabel(t.w, tr("&Undo steps:"), 10, t.y + 2, 110);
  NumUndo.make(t.w, 124, t.y, 50, "%1.0f", 100, 1, 200, 150);
  t.y += 30;
  ChkRightButton = t.check(tr("Right button picks a colour"));
  ChkUseGrabCtrl = t.check(tr("Show the on-canvas hand control"));
  ChkToolFindNext = t.check(tr("Shift with a tool key switches within the tool group"));
  ChkShortCut = t.check(tr("Older shortcut scheme"));
  ChkDrawToolAutoSave = t.check(tr("Save tool settings automatically"));
  ChkAutoFreeHand = t.check(tr("Automatic freehand"));
  ChkExColor = t.check(tr("Swap colour cells"));
  ChkGrabToolDblClk = t.check(tr("Double click with the hand resets the rotation"));
  ChkZoomToolDblClk = t.check(tr("Double click with the zoom resets the view"));
  ChkToolShift = t.check(tr("Temporary tools while a tool key is held"));
  // By now y is 310: it starts at 10, two hand-placed rows add 60 and ten check boxes add 240.
  // This row therefore ends near the bottom of the 350-pixel page, and little more fits below it.
  makeLabel(t.w, tr("Hold time (ms):"), 30, t.y + 2, 110);
  NumToolShiftStartTime.make(t.w, 144, t.y, 60, "%1.0f", 250, 0, 10000);
  // 2. Panels.
  Page pn = newPage();
  ChkVerticalPopup = pn.check(tr("Vertical pop-up sliders"));
  ChkUseOldOptionView = pn.check(tr("Older option panel"));
  // 3. Cursor and grid.
  Page c = newPage();
  // Radio buttons exclude each other within one parent, so the two cursor choices need separate
  // group boxes; with a shared parent, picking one would clear the other pair.
  auto* grpDraw = new QGroupBox(tr("Painting cursor"), c.w);
  grpDraw->setGeometry(6, 4, 384, 124);
  RadDrawCursorS = new QRadioButton(tr("Standard"), grpDraw);
  RadDrawCursorS->setGeometry(10, 22, 120, 22);
  RadDrawCursorP = new QRadioButton(tr("Precise"), grpDraw);
  RadDrawCursorP->setGeometry(140, 22, 120, 22);
  EdtCursorPath = new QLineEdit(grpDraw);
  EdtCursorPath->setGeometry(10, 48, 300, 22);
  BtnCursorPath = new QPushButton(tr("..."), grpDraw);
  BtnCursorPath->setGeometry(316, 47, 56, 24);
  ChkBrushGhost = new QCheckBox(tr("Brush outline"), grpDraw);
  ChkBrushGhost->setGeometry(10, 74, 180, 22);
  ChkGhostCenter = new QCheckBox(tr("Outline centre"), grpDraw);
  ChkGhostCenter->setGeometry(10, 98, 180, 22);
  auto* grpOther = new QGroupBox(tr("Other cursor"), c.w);
  grpOther->setGeometry(6, 132, 384, 50);
  RadOtherCursorT = new QRadioButton(tr("Standard"), grpOther);
  RadOtherCursorT->setGeometry(10, 22, 120, 22);
  RadOtherCursorE = new QRadioButton(tr("Precise"), grpOther);
  RadOtherCursorE->setGeometry(140, 22, 120, 22);
  auto* grpGrid = new QGroupBox(tr("Grid"), c.w);
  grpGrid->setGeometry(6, 186, 384, 140);
  makeLabel(grpGrid, tr("Width:"), 10, 24, 80);
  NumGridX.make(grpGrid, 94, 22, 50, "%1.0f", 32, 2, 500, 150);
  makeLabel(grpGrid, tr("Height:"), 10, 52, 80);
  NumGridY.make(grpGrid, 94, 50, 50, "%1.0f", 32, 2, 500, 150);
  makeLabel(grpGrid, tr("Colour:"), 10, 80, 80);
  CelGrid = new TPickerColorCell(grpGrid);
  CelGrid->setGeometry(94, 78, 50, 22);
  makeLabel(grpGrid, tr("Opacity %:"), 10, 108, 80);
  NumGridOpaque.make(grpGrid, 94, 106, 50, "%1.0f", 50, 1, 100, 150);
  // 4. Canvas.
  Page cv = newPage();
  ChkDispScrollBar = cv.check(tr("Scroll bars"));
  ChkDispFullPath = cv.check(tr("Full path in the caption"));
  ChkUseAutoScroll = cv.check(tr("Scroll automatically while dragging"));
  ChkForceDisp = cv.check(tr("Fine view values"));
  ChkAutoSize = cv.check(tr("Fit the view after a size change"));
  ChkAutoSizeOnlyEvent = cv.check(tr("Only while a recording plays"), 30);
  ChkAutoSizeOnlyZoomOut = cv.check(tr("Only by zooming out"), 30);
  ChkPlayAntiOff = cv.check(tr("No smoothing during playback"));
  ChkTouchGesture = cv.check(tr("Touch gestures"));
  // 5. File.
  Page f = newPage();
  ChkSaveConfirm = f.check(tr("Ask before saving"));
  ChkImageIOOtherPath = f.check(tr("Separate folders for pictures and documents"));
  ChkPriorityFilePath = f.check(tr("Start in the document's folder"));
  ChkUseDateFilename = f.check(tr("Date as the name of a new document"));
  // 6. Presets.
  Page ps = newPage();
  makeLabel(ps.w, tr("At exit:"), 10, ps.y + 2, 80);
  CmbSaveAsQuit = new QComboBox(ps.w);
  CmbSaveAsQuit->setGeometry(94, ps.y, 160, 22);
  CmbSaveAsQuit->addItems({tr("Ask"), tr("Save"), tr("Discard")});
  ps.y += 30;
  ChkUseLastFile = ps.check(tr("Use the files used last"));
  // Index 0 to 4 means brush, nib, swatch, gradient and tone. The folder and kind arrays below and
  // the file arrays in LoadProfile and SaveProfile use the same order and must change together.
  const QString names[5] = {tr("Brushes:"), tr("Nibs:"), tr("Swatches:"), tr("Gradients:"), tr("Tones:")};
  for (size_t i = 0; i < 5; ++i) {
    makeLabel(ps.w, names[i], 10, ps.y + 2, 80);
    EdtPreset[i] = new QLineEdit(ps.w);
    EdtPreset[i]->setGeometry(94, ps.y, 230, 22);
    BtnPreset[i] = new QPushButton(tr("..."), ps.w);
    BtnPreset[i]->setGeometry(330, ps.y - 1, 56, 24);
    ps.y += 30;
  }
  BtnInitialize = new QPushButton(tr("&Defaults"), this);
  BtnInitialize->setGeometry(8, 366, 110, 24);

  // Create, steps 1 to 6.
  ButtonCancel->setGeometry(PrefPageControl->geometry().right() - 87, 366, 88, 24);
  ButtonOK->setGeometry(ButtonCancel->x() - 4 - 88, 366, 88, 24);
  // QRect::right() is the last pixel inside, so the pages end at 124 + 400 - 1 = 523. Cancel
  // starts at 523 - 87 = 436 and ends flush with them, OK starts at 344, and the form becomes 539
  // by 397.
  resize(ButtonCancel->geometry().right() + 16, ButtonCancel->geometry().bottom() + 8);
  for (SDlgNum* n : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque, &NumToolShiftStartTime})
    n->num.OnChange = [this, n](TNumMngr*) { ValueChange(n); };
  connect(LstPage, &QListWidget::currentRowChanged, PrefPageControl, &QStackedWidget::setCurrentIndex);
  // One button of the pair is enough, since it toggles both when it is chosen and when the other
  // one takes over.
  connect(RadDrawCursorS, &QRadioButton::toggled, this, [this] { RadDrawCursorClick(); });
  connect(ChkBrushGhost, &QCheckBox::toggled, this, [this] { RadDrawCursorClick(); });
  connect(ChkUseLastFile, &QCheckBox::toggled, this, [this] { ChkUseLastFileClick(); });
  connect(ChkAutoSize, &QCheckBox::toggled, this, [this] { ChkAutoSizeClick(); });
  connect(BtnCursorPath, &QPushButton::clicked, this, [this] { BtnPathClick(); });
  // Brushes and nibs share penPath, so browsing for one also moves the starting folder of the
  // other. The pointers lead into the profile itself, which is how BrowsePreset can update it.
  std::string* folders[5] = {&FProfile.penPath, &FProfile.penPath, &FProfile.palPath, &FProfile.gradPath,
                             &FProfile.tonePath};
  const int kinds[5] = {pfkBrush, pfkNib, pfkSwatch, pfkGradient, pfkTone};
  for (size_t i = 0; i < 5; ++i) {
    // The lambda captures these locals by value. Capturing the arrays by reference would leave it
    // pointing at a stack frame that is gone when the button is clicked.
    const int kind = kinds[i];
    std::string* folder = folders[i];
    QLineEdit* edit = EdtPreset[i];
    connect(BtnPreset[i], &QPushButton::clicked, this, [this, kind, edit, folder] { BrowsePreset(kind, edit, *folder); });
  }
  connect(BtnInitialize, &QPushButton::clicked, this, [this] { BtnInitializeClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SaveProfile(); });
  LstPage->setCurrentRow(0);
  CmbMButtonProc->setCurrentIndex(0);
  CmbSaveAsQuit->setCurrentIndex(0);
  LoadProfile();
  // The box is hidden but still loaded and saved, so the profile's value passes through OK
  // unchanged unless Defaults has cleared it.
  ChkUseOldOptionView->hide();
  // toggled fires only on a real change, so a loaded value equal to the widget's initial state has
  // run no handler. These three calls set the enabled states in either case.
  RadDrawCursorClick();
  ChkUseLastFileClick();
  ChkAutoSizeClick();
}

// The callbacks capture this. Dropping them first keeps a number field from calling into the form
// while its members and child widgets are being torn down.
TFormPreference::~TFormPreference() {
  for (SDlgNum* n : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque, &NumToolShiftStartTime}) n->num.OnChange = nullptr;
}

// The cell holds colour only. The top byte is masked off here and in SetGridRGB because the
// profile keeps the grid's opacity there, and that has its own field.
uint32_t TFormPreference::GridRGB() const { return PickerValueToARGB(CelGrid->SelectColor(), 0) & 0xFFFFFFu; }
void TFormPreference::SetGridRGB(uint32_t rgb) { CelGrid->SetSelectColor(PickerValueFromColor(rgb & 0xFFFFFFu)); }

// Brings the slider of the changed number into line with it. The flag stops a nested call should
// moving the slider report a change again. The hold time sends its changes here too, but is not in
// the list, so nothing happens for it.
void TFormPreference::ValueChange(const void* sender) {
  if (FUpdateValue) return;
  FUpdateValue = true;
  for (SDlgNum* n : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque})
    if (sender == n) n->syncTrack();
  FUpdateValue = false;
}

// Fills every widget from the profile without changing the profile. Connected handlers may run
// along the way, which is harmless as they only set enabled states or sliders. The result is true
// on every path.
bool TFormPreference::LoadProfile() {
  const CAppProfile& p = FProfile;
  // A number outside the list is pulled to the nearest end: 12 selects entry 10, and OK then
  // stores 10.
  CmbMButtonProc->setCurrentIndex(std::clamp(p.mouseMBtnFunc, 0, 10));
  NumUndo.num.SetValue(float(p.undoMax));
  ChkRightButton->setChecked(p.UseRBtnPicker);
  ChkUseGrabCtrl->setChecked(p.UseGrabCtrl);
  // The profile flag has the opposite sense of the box; SaveProfile inverts it again.
  ChkToolFindNext->setChecked(!p.ToolFindNext);
  ChkShortCut->setChecked(p.UseOldShortCut);
  ChkDrawToolAutoSave->setChecked(p.DrawToolAutoSave);
  ChkAutoFreeHand->setChecked(p.AutoFreeHand);
  ChkExColor->setChecked(p.CellExchange);
  ChkGrabToolDblClk->setChecked(p.RotGrabDblClk);
  ChkZoomToolDblClk->setChecked(p.RotZoomDblClk);
  ChkToolShift->setChecked(p.UseToolShift);
  NumToolShiftStartTime.num.SetValue(float(p.ToolShiftStartTime));
  ChkVerticalPopup->setChecked(p.UseVertSlider);
  ChkUseOldOptionView->setChecked(p.UseOldOptionView);
  (p.DrawToolCursor == 1 ? RadDrawCursorP : RadDrawCursorS)->setChecked(true);
  EdtCursorPath->setText(QString::fromStdString(p.CursorFile));
  ChkBrushGhost->setChecked(p.BrushGhost);
  ChkGhostCenter->setChecked(p.ShowGhostCenter);
  (p.OtherToolCursor == 1 ? RadOtherCursorE : RadOtherCursorT)->setChecked(true);
  NumGridX.num.SetValue(float(p.gridSize.x));
  NumGridY.num.SetValue(float(p.gridSize.y));
  SetGridRGB(p.GridColor);
  // The top byte is opacity from 0 to 255, shown as a percentage: 0x80000000 gives 128 * 100 /
  // 255, about 50.2. A colour with a zero top byte is taken as having no stored opacity and shows
  // 50.
  NumGridOpaque.num.SetValue(p.GridColor > 0xFFFFFFu ? float(p.GridColor >> 24) * 100.0f / 255.0f : 50.0f);
  ChkDispScrollBar->setChecked(p.showScrollBar);
  ChkDispFullPath->setChecked(p.titleFullpath);
  ChkUseAutoScroll->setChecked(p.useAutoScroll);
  ChkForceDisp->setChecked(p.ForceDispParam);
  ChkAutoSize->setChecked(p.EnbAutoSize & 1);
  ChkAutoSizeOnlyEvent->setChecked(p.EnbAutoSize & 2);
  ChkAutoSizeOnlyZoomOut->setChecked(p.EnbAutoSize & 4);
  ChkPlayAntiOff->setChecked(p.PlayAntiOff);
  ChkTouchGesture->setChecked(p.UseGesture);
  // Inverted as well: asking before saving is the absence of silent file work.
  ChkSaveConfirm->setChecked(!p.silentFileIO);
  ChkImageIOOtherPath->setChecked(p.FileIODir & 2);
  ChkPriorityFilePath->setChecked(p.FileIODir & 1);
  ChkUseDateFilename->setChecked(p.UseDateFileName);
  CmbSaveAsQuit->setCurrentIndex(std::clamp(p.PresetSaveAsQuit, 0, 2));
  ChkUseLastFile->setChecked(p.UseLastFile);
  const std::string* files[5] = {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile};
  for (size_t i = 0; i < 5; ++i) EdtPreset[i]->setText(QString::fromStdString(*files[i]));
  // Done once more after all values are in, so that the sliders match the numbers however the
  // single changes were reported.
  for (SDlgNum* n : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque}) n->syncTrack();
  return true;
}

// Runs on OK and changes the profile in memory. Disabled widgets are saved like the others, so
// preset files and the automatic-fit options survive while the box that governs them is switched
// the other way.
bool TFormPreference::SaveProfile() {
  CAppProfile& p = FProfile;
  p.mouseMBtnFunc = CmbMButtonProc->currentIndex();
  p.undoMax = int32_t(NumUndo.value());
  p.UseRBtnPicker = ChkRightButton->isChecked();
  p.UseGrabCtrl = ChkUseGrabCtrl->isChecked();
  p.ToolFindNext = !ChkToolFindNext->isChecked();
  p.UseOldShortCut = ChkShortCut->isChecked();
  p.DrawToolAutoSave = ChkDrawToolAutoSave->isChecked();
  p.AutoFreeHand = ChkAutoFreeHand->isChecked();
  p.CellExchange = ChkExColor->isChecked();
  p.RotGrabDblClk = ChkGrabToolDblClk->isChecked();
  p.RotZoomDblClk = ChkZoomToolDblClk->isChecked();
  p.UseToolShift = ChkToolShift->isChecked();
  p.ToolShiftStartTime = uint32_t(NumToolShiftStartTime.value());
  p.UseVertSlider = ChkVerticalPopup->isChecked();
  p.UseOldOptionView = ChkUseOldOptionView->isChecked();
  // Only 1 means precise. Any other loaded number appears as the standard cursor and is written
  // back as 0; OtherToolCursor follows the same rule.
  p.DrawToolCursor = RadDrawCursorP->isChecked() ? 1 : 0;
  // The stored name can differ from the typed one, by a corrected extension or by becoming empty
  // when no such file exists.
  p.CursorFile = CheckedPresetFile(EdtCursorPath->text().toStdString(), pfkCursor);
  p.BrushGhost = ChkBrushGhost->isChecked();
  p.ShowGhostCenter = ChkGhostCenter->isChecked();
  p.OtherToolCursor = RadOtherCursorE->isChecked() ? 1 : 0;
  p.gridSize = {int32_t(NumGridX.value()), int32_t(NumGridY.value())};
  // The shift binds tighter than the OR, so only the opacity moves to the top byte. Adding 0.5
  // rounds: 50 gives 127.5 + 0.5 = 128, and 100 gives 255, which still fits. The field's minimum
  // of 1 gives 3, so a saved colour never has the zero top byte that LoadProfile reads as no
  // opacity.
  p.GridColor = GridRGB() | uint32_t(int(double(NumGridOpaque.value()) * 255.0 / 100.0 + 0.5)) << 24;
  p.showScrollBar = ChkDispScrollBar->isChecked();
  p.titleFullpath = ChkDispFullPath->isChecked();
  p.useAutoScroll = ChkUseAutoScroll->isChecked();
  p.ForceDispParam = ChkForceDisp->isChecked();
  // Bit 0 switches the fit on, bit 1 limits it to playback and bit 2 to zooming out. The bits are
  // independent: with the main box off and both others ticked, the value is 6, and readers have to
  // test bit 0 first.
  p.EnbAutoSize = (ChkAutoSize->isChecked() ? 1u : 0u) | (ChkAutoSizeOnlyEvent->isChecked() ? 2u : 0u) |
                  (ChkAutoSizeOnlyZoomOut->isChecked() ? 4u : 0u);
  p.PlayAntiOff = ChkPlayAntiOff->isChecked();
  p.UseGesture = ChkTouchGesture->isChecked();
  p.silentFileIO = !ChkSaveConfirm->isChecked();
  // Bit 0 is the document's folder and bit 1 the separate folders, so both ticked gives 3.
  p.FileIODir = (ChkPriorityFilePath->isChecked() ? 1u : 0u) | (ChkImageIOOtherPath->isChecked() ? 2u : 0u);
  p.UseDateFileName = ChkUseDateFilename->isChecked();
  p.PresetSaveAsQuit = CmbSaveAsQuit->currentIndex();
  p.UseLastFile = ChkUseLastFile->isChecked();
  std::string* files[5] = {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile};
  const int kinds[5] = {pfkBrush, pfkNib, pfkSwatch, pfkGradient, pfkTone};
  // Each name is checked against its own kind, so a swatch file typed into the brush row gets the
  // brush extension and is kept only if that file exists.
  for (size_t i = 0; i < 5; ++i) *files[i] = CheckedPresetFile(EdtPreset[i]->text().toStdString(), kinds[i]);
  return true;
}

// The cursor file can be edited only while the standard cursor is chosen. The outline centre
// depends on the outline box instead, which is why that box is connected here too.
void TFormPreference::RadDrawCursorClick() {
  const bool standard = RadDrawCursorS->isChecked();
  EdtCursorPath->setEnabled(standard);
  BtnCursorPath->setEnabled(standard);
  ChkGhostCenter->setEnabled(ChkBrushGhost->isChecked());
}

// The sense is reversed: the file rows are usable only while the last-used files are not wanted.
// Their text is left alone.
void TFormPreference::ChkUseLastFileClick() {
  const bool on = !ChkUseLastFile->isChecked();
  for (size_t i = 0; i < 5; ++i) {
    EdtPreset[i]->setEnabled(on);
    BtnPreset[i]->setEnabled(on);
  }
}

void TFormPreference::ChkAutoSizeClick() {
  const bool on = ChkAutoSize->isChecked();
  ChkAutoSizeOnlyEvent->setEnabled(on);
  ChkAutoSizeOnlyZoomOut->setEnabled(on);
}

// The picker opens at the typed file if it exists, otherwise in the folder named by the text, or
// in the remembered folder when the text is empty. With "/c/a.cur" typed but absent, it starts in
// "/c". That folder is stored before the picker opens and so stays even if the picker is
// cancelled.
void TFormPreference::BtnPathClick() {
  // The cursor's own folder: the temporary folder is the system's and stays so.
  const std::string cur = EdtCursorPath->text().toStdString();
  if (!cur.empty()) FProfile.CursorPath = folderOf(cur);
  std::error_code ec;
  std::string start = FProfile.CursorPath;
  if (!cur.empty() && fs::is_regular_file(cur, ec)) start = cur;
  std::string chosen;
  if (!fileDialog().execFileDialog(pfkCursor, start, chosen)) return;
  FProfile.CursorPath = folderOf(chosen);
  EdtCursorPath->setText(QString::fromStdString(chosen));
}

// Starts from the remembered folder and takes only the file name from the edit: with folder "/pal"
// and text "/old/x.aco" it starts at "/pal/x.aco". Cancelling changes neither the folder nor the
// text. The folder refers to a profile field, so a choice is remembered even if the form is later
// cancelled.
void TFormPreference::BrowsePreset(int kind, QLineEdit* edit, std::string& folder) {
  const std::string cur = edit->text().toStdString();
  std::string start = folder;
  if (!cur.empty()) start = (fs::path(folder) / fs::path(cur).filename()).string();
  std::string chosen;
  if (!fileDialog().execFileDialog(kind, start, chosen)) return;
  folder = folderOf(chosen);
  edit->setText(QString::fromStdString(chosen));
}

// Changes widgets only; the profile takes the values when OK runs SaveProfile, and Cancel drops
// them. The connected handlers adjust the enabled states as the boxes toggle.
void TFormPreference::BtnInitializeClick() {
  ChkShortCut->setChecked(false);
  CmbMButtonProc->setCurrentIndex(0);
  ChkAutoFreeHand->setChecked(false);
  ChkDrawToolAutoSave->setChecked(true);
  ChkRightButton->setChecked(true);
  NumUndo.num.SetValue(100);
  ChkToolFindNext->setChecked(false);
  ChkSaveConfirm->setChecked(false);
  ChkUseDateFilename->setChecked(false);
  ChkPriorityFilePath->setChecked(true);
  ChkImageIOOtherPath->setChecked(false);
  ChkUseOldOptionView->setChecked(false);
  NumGridX.num.SetValue(32);
  NumGridY.num.SetValue(32);
  SetGridRGB(0);
  // Choosing this button clears the standard one, whose toggled signal then disables the cursor
  // file row.
  RadDrawCursorP->setChecked(true);
  ChkBrushGhost->setChecked(true);
  ChkGhostCenter->setChecked(true);
  RadOtherCursorT->setChecked(true);
  EdtCursorPath->clear();
  for (QLineEdit* e : EdtPreset) e->clear();
  ChkUseLastFile->setChecked(true);
  // Entry 1 is Save, in the order in which the list was filled.
  CmbSaveAsQuit->setCurrentIndex(1);
  ChkDispFullPath->setChecked(false);
  ChkDispScrollBar->setChecked(true);
  ChkUseGrabCtrl->setChecked(true);
  ChkExColor->setChecked(false);
  ChkUseAutoScroll->setChecked(true);
  ChkAutoSize->setChecked(false);
  ChkAutoSizeOnlyEvent->setChecked(false);
  ChkAutoSizeOnlyZoomOut->setChecked(false);
  ChkForceDisp->setChecked(false);
  ChkPlayAntiOff->setChecked(false);
  ChkGrabToolDblClk->setChecked(true);
  ChkZoomToolDblClk->setChecked(true);
  ChkVerticalPopup->setChecked(true);
  ChkToolShift->setChecked(true);
  NumToolShiftStartTime.num.SetValue(250);
}

// Returns true however the form was closed, so the result says nothing about OK or Cancel.
bool ShowPreferences(TDrawWindow* window, CAppProfile& profile) {
  {
    // The inner block destroys the form before the hook runs, so the hook works without the form
    // or its callbacks still being alive.
    TFormPreference form(profile);
    RunModalDialog(form);
  }
  // OK or not: the tool window and the document take over what the profile now says.
  if (AfterPreferences) AfterPreferences(window);
  return true;
}

}  // namespace zv
