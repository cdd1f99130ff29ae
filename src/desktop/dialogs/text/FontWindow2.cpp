/*
 * Connects a small non-modal window of font controls to a text editor, in both directions. A
 * control's handler stores the value in its member, passes it to FTarget and asks for a redraw
 * through afterChange; setFonwWinInfo goes the other way and sets the controls from the editor's
 * state, with FUpdateInfo raised meanwhile. Until setTextTarget supplies an editor, the handlers
 * stop before reaching one, and initParam later sends the current settings over in one go.
 * Settings outlive the window in a static profile, read by the constructor and written on close.
 */
#include "dialogs/text/FontWindow2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "text/fontShare.h"
#include "ui/ModCtrls.h"

namespace zv {

namespace {

// The six button glyphs, drawn here: bold and italic letters, a vertical-writing
// arrow and the three alignments.
QIcon buttonGlyph(int which) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  QFont f(QStringLiteral("DejaVu Serif"));
  f.setPixelSize(15);
  switch (which) {
    case TFontWindow2::btnBold:
      f.setBold(true);
      p.setFont(f);
      p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("B"));
      break;
    case TFontWindow2::btnItalic:
      f.setItalic(true);
      p.setFont(f);
      p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("I"));
      break;
    case TFontWindow2::btnVert:
      p.drawLine(10, 3, 10, 16);
      p.drawLine(10, 16, 6, 12);
      p.drawLine(10, 16, 14, 12);
      break;
    default: {
      // Four lines of length 14, 9, 14, 9 at y = 4, 8, 12, 16. A short line runs from 3 to 12 for
      // left, 10 - 4 = 6 to 15 for centre and 17 - 9 = 8 to 17 for right; a long one spans 3 to 17
      // in all three.
      const int a = which - TFontWindow2::btnAlignLeft;  // 0 left, 1 centre, 2 right
      const int lens[4] = {14, 9, 14, 9};
      for (int k = 0; k < 4; ++k) {
        const int len = lens[k];
        const int x0 = a == 0 ? 3 : a == 1 ? 10 - len / 2 : 17 - len;
        p.drawLine(x0, 4 + 4 * k, x0 + len, 4 + 4 * k);
      }
    }
  }
  return QIcon(pm);
}

// The face list ends a running composition before it drops down.
class TFaceCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

// Indexed by button number, like the boxes and glyphs in the constructor, so the three have to
// keep the same order. QT_TR_NOOP just marks the texts; the translation happens where the tool tip
// is set.
const char* const kHints[6] = {QT_TR_NOOP("Bold"), QT_TR_NOOP("Italic"), QT_TR_NOOP("Vertical writing"), QT_TR_NOOP("Align left"), QT_TR_NOOP("Align centre"), QT_TR_NOOP("Align right")};

QLabel* label(QWidget* parent, const char* text, int x, int y, int w) {
  auto* l = new QLabel(QObject::tr(text), parent);
  l->setGeometry(x, y, w, 20);
  return l;
}

}  // namespace

// The codes are the Windows charset numbers. A code without a case gives "Other", and that
// includes 1, which this window uses when a face reports no charset.
QString charsetName(uint8_t charset) {
  switch (charset) {
    case 0: return QObject::tr("Western");
    case 2: return QObject::tr("Symbol");
    case 77: return QStringLiteral("MAC_CHARSET");
    case 128: return QObject::tr("Japanese");
    case 129: return QObject::tr("Korean");
    case 130: return QObject::tr("Korean (Johab)");
    case 134: return QObject::tr("Simplified Chinese");
    case 136: return QObject::tr("Traditional Chinese");
    case 161: return QObject::tr("Greek");
    case 162: return QObject::tr("Turkish");
    case 163: return QObject::tr("Vietnamese");
    case 177: return QObject::tr("Hebrew");
    case 178: return QObject::tr("Arabic");
    case 186: return QObject::tr("Baltic");
    case 204: return QObject::tr("Cyrillic");
    case 222: return QObject::tr("Thai");
    case 238: return QObject::tr("Central European");
    case 255: return QStringLiteral("OEM_CHARSET");
    default: return QObject::tr("Other");
  }
}

// One static record per process, made at the first call and returned by reference, so what one
// window stores is what the next one loads.
SFontWinProfile& TFontWindow2::profile() {
  static SFontWinProfile p;
  return p;
}

TFontWindow2::TFontWindow2(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  ShareFontconfigWithToolkit();
  setWindowTitle(QObject::tr("Text"));
  setFixedSize(408, 191);
  setModal(false);
  label(this, QT_TR_NOOP("Font"), 8, 10, 60);
  auto* faces = new TFaceCombo(this);
  faces->onDropDown = [this] {
    if (FEndIme) FEndIme();
  };
  cmbBoxFaceName = faces;
  cmbBoxFaceName->setGeometry(70, 8, 250, 24);
  label(this, QT_TR_NOOP("Size"), 8, 44, 60);
  NumSize = new TNumEdit(this);
  NumSize->setGeometry(70, 42, 60, 22);
  label(this, "pt", 134, 44, 24);
  label(this, QT_TR_NOOP("Spacing"), 8, 74, 60);
  NumKerning = new TNumEdit(this);
  NumKerning->setGeometry(70, 72, 60, 22);
  label(this, "px", 134, 74, 24);
  label(this, QT_TR_NOOP("Leading"), 8, 104, 60);
  NumLeading = new TNumEdit(this);
  NumLeading->setGeometry(70, 102, 60, 22);
  label(this, "px", 134, 104, 24);
  // The charsets of the face: kept, though out of the painter's reach below the window.
  cmbBoxCharSet = new QComboBox(this);
  cmbBoxCharSet->setGeometry(70, 200, 250, 24);

  // Start value, minimum and maximum. loadSettings clamps stored values to the same limits, so a
  // change here has to be made there too.
  NumMngrSize.SetValues(1, 1, 999);
  NumMngrKerning.SetValues(0, -100, 100);
  NumMngrLeading.SetValues(0, -200, 500);
  for (auto [edit, mngr] : {std::pair{NumSize, &NumMngrSize}, std::pair{NumKerning, &NumMngrKerning},
                            std::pair{NumLeading, &NumMngrLeading}}) {
    mngr->Amount = 1;
    edit->SetFormatString("%1.0f");
    edit->setMaxLength(16);
    edit->SetAssociate(mngr);
  }

  const QRect boxes[6] = {{170, 42, 26, 26},  {200, 42, 26, 26},  {230, 42, 26, 26},
                          {170, 76, 27, 27},  {200, 76, 27, 27},  {230, 76, 27, 27}};
  FAlignGroup = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* b = new QToolButton(this);
    b->setGeometry(boxes[i]);
    b->setIcon(buttonGlyph(i));
    b->setToolTip(QObject::tr(kHints[i]));
    b->setCheckable(true);
    b->setAutoRaise(true);
    // Just the alignment buttons join the exclusive group; bold, italic and vertical writing
    // toggle independently.
    if (i >= btnAlignLeft) FAlignGroup->addButton(b, i);
    // Listens to clicked and not toggled, so setChecked calls from loadSettings and setFonwWinInfo
    // do not run buttonClick.
    connect(b, &QToolButton::clicked, this, [this, i] { buttonClick(i); });
    FButtons[size_t(i)] = b;
  }
  FAlignGroup->setExclusive(true);
  FButtons[btnAlignLeft]->setChecked(true);

  FColorCell = new QPushButton(this);
  FColorCell->setGeometry(330, 40, 58, 58);
  FColorCell->setFlat(true);
  connect(FColorCell, &QPushButton::clicked, this, [this] { colorClick(); });

  ButtonOK = new QPushButton(QObject::tr("OK"), this);
  ButtonOK->setGeometry(230, 152, 80, 28);
  ButtonCancel = new QPushButton(QObject::tr("Cancel"), this);
  ButtonCancel->setGeometry(318, 152, 80, 28);
  // The window shows without taking the focus, so the click on OK or Cancel is often
  // the one that activates it; a button that took the focus with that press loses it
  // again, and its click with it, when the window manager's focus change comes after
  // the press. The buttons take the focus by Tab only.
  for (QPushButton* b : {ButtonOK, ButtonCancel}) b->setFocusPolicy(Qt::TabFocus);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (FEnd) FEnd(true);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] {
    if (FEnd) FEnd(false);
  });

  chkBoxUnderline = new QCheckBox(this);
  chkBoxStrikeLine = new QCheckBox(this);
  chkBoxAntiAlias = new QCheckBox(this);
  chkBoxBorder = new QCheckBox(this);
  chkBoxOutLine = new QCheckBox(this);
  for (QCheckBox* c : {chkBoxUnderline, chkBoxStrikeLine, chkBoxAntiAlias, chkBoxBorder, chkBoxOutLine}) c->hide();

  // This order counts. The settings need the number models and buttons made above, the list has to
  // exist before the stored face is looked up in it, and cmbBoxFaceNameChange is called by hand to
  // fill the charset list. The handlers are connected below, so none of this start-up work fires
  // them.
  loadSettings();
  fillFaceList();
  cmbBoxFaceName->setCurrentIndex(cmbBoxFaceName->findText(QString::fromStdString(FFaceName)));
  cmbBoxFaceNameChange();
  setColor(FColor);

  connect(cmbBoxFaceName, &QComboBox::currentIndexChanged, this, [this] { cmbBoxFaceNameChange(); });
  connect(cmbBoxCharSet, &QComboBox::currentIndexChanged, this, [this] { cmbBoxCharSetChange(); });
  NumMngrSize.OnChange = [this](TNumMngr*) { NumMngrSizeChange(); };
  NumMngrKerning.OnChange = [this](TNumMngr*) { NumMngrKerningChange(); };
  NumMngrLeading.OnChange = [this](TNumMngr*) { NumMngrLeadingChange(); };
  // Pressing a number edit ends a running composition first.
  for (TNumEdit* e : {NumSize, NumKerning, NumLeading}) e->installEventFilter(this);
  for (int i : {btnBold, btnItalic, btnVert}) FButtons[size_t(i)]->installEventFilter(this);
}

// The number models are members and are destroyed before the base class deletes its child widgets.
// The edits therefore let go of them first, or they would hold dangling pointers for a while.
TFontWindow2::~TFontWindow2() {
  for (TNumEdit* e : {NumSize, NumKerning, NumLeading}) e->SetAssociate(nullptr);
}

void TFontWindow2::loadSettings() {
  const SFontWinProfile& p = profile();
  // A stored position is used when both coordinates are above 0; otherwise the placement is left
  // to the window system.
  if (p.left > 0 && p.top > 0) move(p.left, p.top);
  FCharSet = uint8_t(p.charset & 0xFF);
  if (!p.face.empty() && FaceExists(p.face)) {
    FFaceName = p.face;
  } else {
    // The program's fall-back face stands in for a stored face that is not installed.
    FFaceName = fallbackFaceName();
    FCharSet = 1;
  }
  // Out-of-range values are pulled to the nearest limit: a size of 0 becomes 1, a spacing of 250
  // becomes 100.
  FPointNum = std::clamp(p.pointSize, 1, 999);
  FSpacing = std::clamp(p.spacing, -100, 100);
  FLeading = std::clamp(p.leading, -200, 500);
  NumMngrSize.SetValue(float(FPointNum));
  NumMngrKerning.SetValue(float(FSpacing));
  NumMngrLeading.SetValue(float(FLeading));
  FButtons[btnBold]->setChecked(p.bold);
  FButtons[btnItalic]->setChecked(p.italic);
}

// Can be const because it writes to the shared profile and not to the window. Colour, alignment
// and vertical writing are not kept.
void TFontWindow2::storeSettings() const {
  SFontWinProfile& p = profile();
  p.left = x();
  p.top = y();
  p.width = width();
  p.height = height();
  p.face = FFaceName;
  p.pointSize = FPointNum;
  p.spacing = FSpacing;
  p.leading = FLeading;
  p.charset = FCharSet;
  p.bold = FButtons[btnBold]->isChecked();
  p.italic = FButtons[btnItalic]->isChecked();
}

// Stores before the base class handles the event. Hiding the window with hide() sends no close
// event and so stores nothing.
void TFontWindow2::closeEvent(QCloseEvent* e) {
  storeSettings();
  QDialog::closeEvent(e);
}

bool TFontWindow2::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && FEndIme &&
      (watched == NumSize || watched == NumKerning || watched == NumLeading))
    FEndIme();
  // A double click on bold, italic or vertical is one toggle: the second click applies
  // the state the first one set instead of taking it back.
  for (int i : {btnBold, btnItalic, btnVert}) {
    QToolButton* b = FButtons[size_t(i)];
    if (watched != b) continue;
    // Qt sends press, release, double click, release. With bold off, the first release turns it on
    // through the normal click; the double click is swallowed here and remembered in FDblClicked,
    // and the last release runs buttonClick with bold still on. Both events return true, so the
    // button does not toggle again.
    if (e->type() == QEvent::MouseButtonDblClick) {
      FDblClicked = b;
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && FDblClicked == b) {
      FDblClicked = nullptr;
      b->setDown(false);
      buttonClick(i);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TFontWindow2::changeEvent(QEvent* e) {
  // Taking the focus from the canvas ends a running composition, keeping what it made.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && FEndIme) FEndIme();
  QDialog::changeEvent(e);
}

void TFontWindow2::mousePressEvent(QMouseEvent* e) {
  // A click on the window's background gives it the focus.
  activateWindow();
  setFocus(Qt::MouseFocusReason);
  QDialog::mousePressEvent(e);
}

// Rebuilds the list for the current writing direction, read from the vertical button, which must
// therefore be set beforehand. Signals are blocked because clearing and refilling would run the
// face handler along the way. If the old face is not in the new list, findText gives -1: nothing
// is selected, but FFaceName stays.
void TFontWindow2::fillFaceList() {
  const QSignalBlocker block(cmbBoxFaceName);
  const QString keep = cmbBoxFaceName->currentText();
  cmbBoxFaceName->clear();
  for (const std::string& n : ListFaceNames(FButtons[btnVert]->isChecked()))
    cmbBoxFaceName->addItem(QString::fromStdString(n));
  cmbBoxFaceName->setCurrentIndex(cmbBoxFaceName->findText(keep));
}

// The editor is held as a plain pointer and not deleted here, so the caller has to replace it or
// pass null before the editor goes away. The callbacks may be empty; they are tested before use.
void TFontWindow2::setTextTarget(TFontTextEditor* ed, std::function<void()> redraw, std::function<void(bool)> end,
                                 std::function<void()> endIme, std::function<void(bool)> vertChanged) {
  FTarget = ed;
  FRedraw = std::move(redraw);
  FEnd = std::move(end);
  FEndIme = std::move(endIme);
  FVertChanged = std::move(vertChanged);
}

// Sends the window's face, size, spacing, leading, styles and colour to the target. Alignment and
// writing direction are not sent, and no redraw is requested.
void TFontWindow2::initParam() {
  if (!FTarget) return;
  FTarget->changeFaceName(FFaceName, FCharSet, true);
  FTarget->changeFontSize(FPointNum, true);
  FTarget->changeKerning(FSpacing, true);
  FTarget->changeLeading(FLeading, true);
  FTarget->changeItalic(FButtons[btnItalic]->isChecked(), true);
  FTarget->changeBold(FButtons[btnBold]->isChecked(), true);
  FTarget->changeColor(FColor.R, FColor.G, FColor.B, true);
}

void TFontWindow2::setColor(sBGRA c) {
  FColor = c;
  FColorCell->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid #808080;")
                                .arg(c.R)
                                .arg(c.G)
                                .arg(c.B));
}

// For a colour chosen outside this window: the cell and the editor follow, but the last argument
// is false and no redraw is requested, unlike in colorClick.
void TFontWindow2::followColor(sBGRA c) {
  setColor(c);
  if (FTarget) FTarget->changeColor(c.R, c.G, c.B, false);
}

bool TFontWindow2::IsHandled() const {
  return cmbBoxFaceName->hasFocus() || FPickerOpen;
}

void TFontWindow2::afterChange() {
  if (FRedraw) FRedraw();
}

void TFontWindow2::cmbBoxFaceNameChange() {
  // With nothing selected the previous face name stays, which setFonwWinInfo relies on for an
  // empty or unknown face.
  if (cmbBoxFaceName->currentIndex() >= 0) FFaceName = cmbBoxFaceName->currentText().toStdString();
  {
    // Blocked so that clearing and refilling do not run the charset handler; it is called once
    // below, when the list is complete and its first entry chosen.
    const QSignalBlocker block(cmbBoxCharSet);
    cmbBoxCharSet->clear();
    for (uint8_t cs : FaceCharsets(FFaceName)) cmbBoxCharSet->addItem(charsetName(cs), int(cs));
    cmbBoxCharSet->setCurrentIndex(cmbBoxCharSet->count() > 0 ? 0 : -1);
  }
  // Has to come before changeFaceName, as it sets the FCharSet passed there. A new face thus
  // starts with the first charset of its own list.
  cmbBoxCharSetChange();
  if (!FTarget) return;
  FTarget->changeFaceName(FFaceName, FCharSet, update());
  afterChange();
}

void TFontWindow2::cmbBoxCharSetChange() {
  // The item's data holds the numeric code, and its text is just the label. An empty list falls
  // back to 1.
  FCharSet = cmbBoxCharSet->count() > 0 ? uint8_t(cmbBoxCharSet->currentData().toInt()) : 1;
  if (!FTarget) return;
  FTarget->changeCharset(FCharSet, update());
  afterChange();
}

void TFontWindow2::NumMngrSizeChange() {
  // Kept even without a target, so that initParam can pass it on later.
  FPointNum = int32_t(NumMngrSize.Value());
  if (!FTarget) return;
  FTarget->changeFontSize(FPointNum, update());
  afterChange();
}

void TFontWindow2::NumMngrKerningChange() {
  if (!FTarget) return;
  FSpacing = int32_t(NumMngrKerning.Value());
  FTarget->changeKerning(FSpacing, update());
  afterChange();
}

void TFontWindow2::NumMngrLeadingChange() {
  if (!FTarget) return;
  FLeading = int32_t(NumMngrLeading.Value());
  FTarget->changeLeading(FLeading, update());
  afterChange();
}

void TFontWindow2::buttonClick(int i) {
  if (!FTarget) return;
  // clicked arrives after the button has changed, so this is already the new state.
  const bool on = FButtons[size_t(i)]->isChecked();
  switch (i) {
    case btnBold:
      FTarget->changeBold(on, update());
      break;
    case btnItalic:
      FTarget->changeItalic(on, update());
      break;
    case btnVert:
      // A running composition is ended before the direction changes. The face list is refilled
      // last because it depends on the direction.
      if (FEndIme) FEndIme();
      FTarget->changeVert(on, update());
      if (FVertChanged) FVertChanged(on);
      fillFaceList();
      break;
    case btnAlignLeft:
      FTarget->changeAlign(taLeft, update());
      break;
    case btnAlignCenter:
      FTarget->changeAlign(taCenter, update());
      break;
    case btnAlignRight:
      FTarget->changeAlign(taRight, update());
      break;
    default:
      return;
  }
  afterChange();
}

void TFontWindow2::colorClick() {
  // getColor runs its own event loop, during which other code can still ask IsHandled; the flag
  // makes it answer true for that time.
  FPickerOpen = true;
  const QColor c = QColorDialog::getColor(QColor(FColor.R, FColor.G, FColor.B), this);
  FPickerOpen = false;
  // An invalid colour means the picker was cancelled, so cell and editor stay as they are.
  if (!c.isValid()) return;
  setColor(sBGRA{uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255});
  if (!FTarget) return;
  FTarget->changeColor(c.red(), c.green(), c.blue(), true);
  afterChange();
}

// Setting the combo box or a number here runs the same handlers as a user's change, and
// FUpdateInfo marks them as coming from the editor. There is no early return, so the flag is
// cleared at the end on each path.
void TFontWindow2::setFonwWinInfo(const SFontWinInfo& info) {
  FUpdateInfo = true;
  if (info.faceName.empty()) {
    cmbBoxFaceName->setCurrentIndex(-1);
  } else {
    const int i = cmbBoxFaceName->findText(QString::fromStdString(info.faceName));
    if (i != cmbBoxFaceName->currentIndex()) cmbBoxFaceName->setCurrentIndex(i);
    // Set directly, since the handler does not touch FFaceName when the index is -1.
    if (i < 0) FFaceName = info.faceName;  // a stored face this machine lacks
  }
  // Values that already match are left alone, so their handlers do not run.
  if (NumMngrSize.Value() != float(info.pointNum)) NumMngrSize.SetValue(float(info.pointNum));
  if (NumMngrKerning.Value() != float(info.kerning)) NumMngrKerning.SetValue(float(info.kerning));
  if (NumMngrLeading.Value() != float(info.leading)) NumMngrLeading.SetValue(float(info.leading));
  FButtons[btnBold]->setChecked(info.bold);
  FButtons[btnItalic]->setChecked(info.italic);
  if (FButtons[btnVert]->isChecked() != info.vert) {
    // setChecked does not go through buttonClick, so the editor is not told again, and the face
    // list has to be refilled here.
    FButtons[btnVert]->setChecked(info.vert);
    fillFaceList();
  }
  // Relies on the alignment values being numbered 0 left, 1 centre, 2 right like the buttons: 2
  // checks the right button, and the exclusive group releases the other two.
  FButtons[size_t(btnAlignLeft + int(info.align))]->setChecked(true);
  setColor(info.color);
  FUpdateInfo = false;
}

}  // namespace zv
