/*
 * Edits a set of gradients. The list supplies a working gradient, the stop bar FGradEdit shows its
 * stops, and two panels show the selected stop, or both halves when two stops are joined.
 * Selecting in the list runs ListViewChange, which loads the controls. A change by the user runs
 * ValueChange, which writes to the bar or the attributes, reloads the panels through
 * GradEditChange and copies the bar's stops into the working gradient; ButtonOKClick then hands
 * that to the list. FValueUpdate keeps values set by the code from being taken for the user's.
 */
#include "panels/colour/DlgGrad.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "profile/AppProfile.h"
#include "panels/colour/DlgValue.h"
#include "platform/FileDialog.h"
#include "ui/Appearance.h"

namespace zv {

// Black and white serve until another function is assigned. The constructor calls it once, so an
// open form keeps the pair it started with.
std::function<std::pair<TColorPickerValue, TColorPickerValue>()> TFormGradEditor::ToolColours = [] {
  return std::pair{PickerValueFromRGB(0, 0, 0), PickerValueFromRGB(1, 1, 1)};
};
// The editor the gradient lists open (defined here, so that it is set before any list runs).
std::function<bool(TGradientListView*, bool)> TGradientListView::RunEditor =
    RunSetEditor<TFormGradEditor, TGradientListView>;

namespace {
// A swatch of a fixed colour: a grey-text frame, a face-coloured frame, the colour.
class TColorBox : public QWidget {
 public:
  TColorBox(TColor32 c, QWidget* parent) : QWidget(parent), colour(c) {}
  // Each fill covers the middle of the one before, so their order matters: in a 16 by 16 box the
  // two frames leave 12 by 12 pixels of colour. The alpha byte is forced to 255 so that a
  // translucent colour shows solid.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColorOf(WithAlpha(ThemeGrayText, 255)));
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColorOf(WithAlpha(Theme3DFace, 255)));
    p.fillRect(rect().adjusted(2, 2, -2, -2), QColorOf(colour | 0xFF000000u));
  }
  TColor32 colour;
};

// The most stops a gradient may reach through SplitCustom, which offers only the room that is
// left.
constexpr int kCapacity = 256;
}  // namespace

TFormGradEditor::TFormGradEditor(CGradMngr& mngr, CAppProfile* profile, QWidget* parent)
    : TFormSetEditor(mngr, profile, &CAppProfile::EdtGradListType, parent) {
  setWindowTitle(tr("Gradients"));
  // Plain names, not a structured binding: the lambdas below take them in.
  const auto colours = ToolColours();
  const TColorPickerValue fore = colours.first, back = colours.second;
  NumRepeat.SetValues(1, 1, 500);
  NumRepeat.SetValueDefault(1);
  NumPosition.SetValues(0, 0, 100);
  for (TNumMngr* n : {&NumLOpaque, &NumROpaque}) {
    n->SetValues(100, 0, 100);
    n->SetValueDefault(100);
  }
  const auto label = [](QWidget* parent, const QString& t, int x, int y, int w = 60) {
    auto* l = new QLabel(t, parent);
    l->setGeometry(x, y + 2, w, 18);
    return l;
  };

  auto* general = new QGroupBox(tr("General"), this);
  general->setGeometry(236, 8, 356, 104);
  label(general, tr("Name"), 8, 18);
  EdtName = new QLineEdit(general);
  EdtName->setMaxLength(100);
  EdtName->setGeometry(70, 18, 278, 22);
  label(general, tr("Type"), 8, 44);
  CmbType = new QComboBox(general);
  CmbType->addItems({tr("Linear"), tr("Angle"), tr("Radial")});
  CmbType->setGeometry(70, 44, 110, 22);
  ChkAround = new QCheckBox(tr("There and back"), general);
  ChkAround->setGeometry(190, 46, 160, 18);
  ChkInfinity = new QCheckBox(tr("Endless"), general);
  ChkInfinity->setGeometry(8, 74, 90, 18);
  label(general, tr("Repeat"), 100, 72, 50);
  EdtRepeat = numEdit(general, NumRepeat, 150, 72, "%1.4g");
  ChkUnique = new QCheckBox(tr("Own attributes"), general);
  ChkUnique->setGeometry(206, 74, 140, 18);

  FGradEdit = new TGradientEdit(this);
  FGradEdit->setGeometry(240, 120, 352, 36);
  FGradEdit->Foreground = fore;
  FGradEdit->Background = back;
  FGradEdit->OnChange = [this](TGradientEdit*) { ValueChange(FGradEdit); };

  const auto stopPanel = [&](QWidget*& box, const QString& title, int y, TPickerColorCell*& cell, TNumMngr& num,
                             TNumEdit*& field, TGraphicTrackbar*& trk, QRadioButton*& fixed, QRadioButton*& fg,
                             QRadioButton*& bg) {
    // The group box has to be the parent of the radio buttons. Qt makes buttons with the same
    // parent exclusive, so with the form as parent both panels would share a single choice.
    auto* g = new QGroupBox(title, this);
    g->setGeometry(236, y, 356, 96);
    box = g;
    fixed = new QRadioButton(tr("Colour"), g);
    fixed->setGeometry(8, 18, 70, 18);
    fixed->setChecked(true);
    fg = new QRadioButton(tr("Foreground"), g);
    fg->setGeometry(8, 40, 90, 18);
    bg = new QRadioButton(tr("Background"), g);
    bg->setGeometry(8, 62, 90, 18);
    cell = new TPickerColorCell(g);
    cell->SetBounds(100, 18, 36, 36);
    // The pointer is copied into the handler, because cell is a parameter that ends with this call
    // while the handler runs later.
    cell->OnChange = [this, c = cell](TCustomColorCell*) { ValueChange(c); };
    new TColorBox(PickerValueToARGB(fore, 255), g);
    // A new child goes to the end of its parent's list, so back() is the box made just before.
    // Creating another box in between would place the wrong one.
    g->findChildren<TColorBox*>().back()->setGeometry(100, 62, 16, 16);
    new TColorBox(PickerValueToARGB(back, 255), g);
    g->findChildren<TColorBox*>().back()->setGeometry(120, 62, 16, 16);
    label(g, tr("Opacity"), 156, 18, 50);
    field = numEdit(g, num, 206, 18, "%1.0f");
    label(g, QStringLiteral("%"), 256, 18, 14);
    trk = new TGraphicTrackbar(g);
    trk->setGeometry(156, 46, 110, 14);
    trk->SetPosition(1);
    trk->OnChange = [this, t = trk](TGraphicTrackbar*) { ValueChange(t); };
    for (QRadioButton* r : {fixed, fg, bg}) connect(r, &QRadioButton::clicked, this, [this, r] { ValueChange(r); });
  };
  stopPanel(GroupBox3, tr("Colour stop"), 160, FColorCellL, NumLOpaque, EdtLOpaque, FTrkLOpaque, RadLFixed, RadLFore,
            RadLBack);
  stopPanel(GrpRColor, tr("Right of the joint"), 260, FColorCellR, NumROpaque, EdtROpaque, FTrkROpaque, RadRFixed,
            RadRFore, RadRBack);
  label(GroupBox3, tr("Position"), 156, 70, 50);
  EdtPosition = numEdit(GroupBox3, NumPosition, 206, 70, "%1.4g");
  BtnCenter = new QPushButton(tr("Centre"), GroupBox3);
  BtnCenter->setGeometry(270, 16, 80, 22);
  BtnUnionL = new QPushButton(tr("Join left"), GroupBox3);
  BtnUnionL->setGeometry(270, 42, 80, 22);
  BtnUnionR = new QPushButton(tr("Join right"), GroupBox3);
  BtnUnionR->setGeometry(270, 68, 80, 22);
  BtnDisunion = new QPushButton(tr("Separate"), GrpRColor);
  BtnDisunion->setGeometry(270, 16, 80, 22);
  // Copy from or exchange with a neighbour: the stop's menu and the right half's menu,
  // each a narrow arrow beside its colour cell.
  const auto neighbourMenu = [this](QWidget* panel, QToolButton*& drop, QMenu*& pop, int first) {
    pop = new QMenu(this);
    const char* captions[4] = {QT_TR_NOOP("Copy the Left Neighbour's Colour"), QT_TR_NOOP("Copy the Right Neighbour's Colour"),
                               QT_TR_NOOP("Exchange with the Left Neighbour"), QT_TR_NOOP("Exchange with the Right Neighbour")};
    for (int i = 0; i < 4; ++i) {
      // Relies on the four commands of a menu having consecutive values in the order of the
      // captions: copy left, copy right, exchange left, exchange right.
      const auto c = TNeighbourCommand(first + i);
      ActNeighbour[size_t(c)] = pop->addAction(tr(captions[i]), this, [this, c] { Neighbour(c); });
    }
    // Worked out at each opening, because the selected stop and its neighbours change while the
    // form is up.
    connect(pop, &QMenu::aboutToShow, this, [this, first] {
      for (int i = first; i < first + 4; ++i) ActNeighbour[size_t(i)]->setEnabled(NeighbourEnabled(TNeighbourCommand(i)));
    });
    drop = new QToolButton(panel);
    drop->setText(QStringLiteral("▾"));
    drop->setGeometry(138, 18, 14, 36);
    drop->setMenu(pop);
    drop->setPopupMode(QToolButton::InstantPopup);
  };
  neighbourMenu(GroupBox3, DropPosition, PopPosition, ncCopyL1);
  neighbourMenu(GrpRColor, DropColor, PopColor, ncCopyL2);
  BtnFlip = new QPushButton(tr("Flip"), this);
  BtnFlip->setGeometry(8, 366 - 28, 70, 22);
  BtnSplit = new QPushButton(tr("Split"), this);
  BtnSplit->setGeometry(84, 366 - 28, 70, 22);
  auto* popSplit = new QMenu(this);
  for (int n = 2; n <= 10; ++n) {
    QAction* a = popSplit->addAction(QString::number(n));
    connect(a, &QAction::triggered, this, [this, n] { Split(n); });
  }
  popSplit->addSeparator();
  connect(popSplit->addAction(tr("Custom...")), &QAction::triggered, this, [this] { SplitCustom(); });
  connect(popSplit, &QMenu::aboutToShow, this, [this, popSplit] {
    const auto acts = popSplit->actions();
    // Counts 2 to 10 are actions 0 to 8, hence n - 2. The separator follows them, and back() is
    // the custom entry, offered as soon as a split in two is possible.
    for (int n = 2; n <= 10; ++n) acts[n - 2]->setEnabled(CanSplit(n));
    acts.back()->setEnabled(CanSplit(2));
  });
  BtnSplit->setMenu(popSplit);
  connect(BtnCenter, &QPushButton::clicked, this, [this] { Center(); });
  connect(BtnUnionL, &QPushButton::clicked, this, [this] { UnionLeft(); });
  connect(BtnUnionR, &QPushButton::clicked, this, [this] { UnionRight(); });
  connect(BtnDisunion, &QPushButton::clicked, this, [this] { DisUnion(); });
  connect(BtnFlip, &QPushButton::clicked, this, [this] { Flip(); });
  connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(EdtName); });
  // Unlike clicked and textEdited, this signal also fires when ListViewChange sets the index;
  // FValueUpdate keeps that from being written back as a user's choice.
  connect(CmbType, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbType); });
  for (QCheckBox* c : {ChkAround, ChkInfinity, ChkUnique})
    connect(c, &QCheckBox::clicked, this, [this, c] { ValueChange(c); });
  for (QWidget* w : std::initializer_list<QWidget*>{GrpRColor}) w->setEnabled(false);

  attachList();
  // ListViewChange passes the selected gradient to the preview, so the preview must exist before
  // the call below.
  FGradPreview = new TGradientPreview(this);
  FGradPreview->setGeometry(BoxPreview->geometry());
  FList->SetSelectIndex(FList->SelectIndex());
  ListViewChange();
  UpdatePathLabel();
}

TFormGradEditor::~TFormGradEditor() {
  // The number managers are members and end before the child widgets, which the QWidget base
  // deletes afterwards. The flag comes first, so that a handler reached during the teardown
  // returns at once.
  Destroying = true;
  FList->OnChange = nullptr;
  FGradEdit->OnChange = nullptr;
  for (TNumMngr* n : {&NumRepeat, &NumPosition, &NumLOpaque, &NumROpaque}) n->OnChange = nullptr;
  FColorCellL->OnChange = nullptr;
  FColorCellR->OnChange = nullptr;
}

void TFormGradEditor::ListViewChange() {
  if (Destroying) return;
  CGradObj* alias = FList->AliasRef();
  BtnFlip->setEnabled(alias != nullptr);
  EdtName->setEnabled(alias != nullptr);
  if (!alias) return;
  const SGradAttr a = FList->AliasAttr();
  FGradPreview->SetGradient(alias, a);
  // From here on ValueChange ignores what the controls report; otherwise a half-loaded form would
  // be written into the gradient.
  FValueUpdate = true;
  std::unique_ptr<CColorSlotGroup> copy = alias->getColorSlotGroup()->makePacked();
  if (!copy) {
    // This way out has to drop the flag too, or ValueChange would go on ignoring the user.
    FValueUpdate = false;
    return;
  }
  EdtName->setText(QString::fromStdU16String(copy->getName()));
  FGradEdit->SetColorSlotGroup(*copy);
  ChkUnique->setChecked(a.enbAttr != 0);
  // A type above 2 is shown as the last entry, Radial.
  CmbType->setCurrentIndex(std::min<int>(a.gradType, 2));
  ChkAround->setChecked(a.gradMap == gmReturn);
  ChkInfinity->setChecked(a.gradRep == grEndless);
  NumRepeat.SetValue(float(a.gradRepCnt));
  // Called directly, because a report from the bar goes to ValueChange, which returns while the
  // flag is set.
  GradEditChange();
  FValueUpdate = false;
  // A gradient just loaded has nothing to apply; the next change in ValueChange switches the
  // button on again.
  ButtonOK->setEnabled(false);
  UpdatePathLabel();
}

// Loads the panels from the bar. A is the stop for the left panel: when the selected stop is the
// right half of a joint, A steps back to its partner. With stops 2 and 3 joined and 3 selected, A
// is 2, the left panel shows stop 2 and the right panel stop 3. An invalid index switches the stop
// controls off and leaves their values alone.
void TFormGradEditor::GradEditChange() {
  if (Destroying) return;
  const int S = FGradEdit->SelectIndex();
  int A = S;
  if (FGradEdit->GetUnion(A) == geuLeft) A -= 1;
  const TGradientEditUnion u = FGradEdit->GetUnion(A);
  const bool valid = FGradEdit->IsValidIndex(A);
  // The first and the last stop keep their places, so neither the position field nor centring is
  // offered for them.
  const bool end = S == 0 || S == FGradEdit->Count() - 1;
  EdtPosition->setEnabled(valid && !end);
  BtnCenter->setEnabled(valid && !end);
  for (QWidget* w : std::initializer_list<QWidget*>{RadLFixed, RadLFore, RadLBack, EdtLOpaque, FTrkLOpaque})
    w->setEnabled(valid);
  BtnUnionL->setEnabled(FGradEdit->CanUnionLeft(A));
  BtnUnionR->setEnabled(FGradEdit->CanUnionRight(A));
  // The earlier state is put back at the end instead of false, because ListViewChange calls this
  // in the middle of its own load and still needs the flag set.
  const bool old = FValueUpdate;
  FValueUpdate = true;
  if (valid) {
    float pos = 0;
    FGradEdit->GetPosition(pos, A);
    if (end) {
      // Equal limits leave the number no room to move: a stop at position 1 gives 100, 100, 100.
      NumPosition.SetValues(pos * 100, pos * 100, pos * 100);
    } else {
      float mn, mx;
      FGradEdit->GetRange(A, mn, mx);
      NumPosition.SetValues(pos * 100, mn * 100, mx * 100);
    }
    const auto loadHalf = [&](int i, TNumMngr& num, TGraphicTrackbar* trk, QRadioButton* fixed, QRadioButton* fg,
                              QRadioButton* bg, TPickerColorCell* cell) {
      float op = 1;
      FGradEdit->GetOpaque(op, i);
      num.SetValue(op * 100);
      trk->SetPosition(op);
      TGradientEditPosType t = gepCustom;
      FGradEdit->GetType(t, i);
      (t == gepForeground ? fg : t == gepBackground ? bg : fixed)->setChecked(true);
      TColorPickerValue c;
      FGradEdit->GetColor(c, i);
      cell->SetSelectColor(c);
    };
    loadHalf(A, NumLOpaque, FTrkLOpaque, RadLFixed, RadLFore, RadLBack, FColorCellL);
    const bool pair = u == geuRight;
    GrpRColor->setEnabled(pair);
    if (pair) loadHalf(A + 1, NumROpaque, FTrkROpaque, RadRFixed, RadRFore, RadRBack, FColorCellR);
    // The cell can be used only while the stop has a fixed colour; with foreground or background
    // chosen, just the radio buttons lead back to it.
    FColorCellR->setEnabled(pair && RadRFixed->isChecked());
  } else {
    GrpRColor->setEnabled(false);
  }
  FColorCellL->setEnabled(valid && RadLFixed->isChecked());
  FValueUpdate = old;
}

void TFormGradEditor::ValueChange(const void* Sender) {
  if (FValueUpdate || Destroying) return;
  const TUpdating quiet = updating();
  const int S = FGradEdit->SelectIndex();
  bool attrChange = false;
  SGradAttr attr{};
  // Serves one panel and acts only when Sender is one of that panel's controls, so calling it for
  // both panels is harmless. The bar and the name field match neither; for them the work is the
  // reload and the copying further down.
  const auto half = [&](int i, TPickerColorCell* cell, QRadioButton* fixed, QRadioButton* fg, QRadioButton* bg,
                        TNumMngr& num, TGraphicTrackbar* trk) {
    if (Sender == cell) {
      FGradEdit->SetColor(cell->SelectColor(), i);
    } else if (Sender == fixed) {
      cell->setEnabled(true);
      FGradEdit->SetType(gepCustom, i);
      // Gives the stop the colour the cell is showing, so that the fixed colour and the cell agree
      // after the switch.
      FGradEdit->SetColor(cell->SelectColor(), i);
    } else if (Sender == fg || Sender == bg) {
      cell->setEnabled(false);
      FGradEdit->SetType(Sender == fg ? gepForeground : gepBackground, i);
    } else if (Sender == &num) {
      // Number and trackbar show the same opacity, so each one sets the other: 75 in a range of 0
      // to 100 puts the trackbar at 0.75.
      trk->SetPosition((num.Value() - num.ValueMin()) / (num.ValueMax() - num.ValueMin()));
      FGradEdit->SetOpaque(i, num.Value() / 100);
    } else if (Sender == trk) {
      num.SetValue(num.ValueMin() + trk->Position() * (num.ValueMax() - num.ValueMin()));
      FGradEdit->SetOpaque(i, trk->Position());
    }
  };
  if (Sender == &NumPosition) {
    FGradEdit->SetPosition(S, NumPosition.Value() / 100);
  } else if (Sender == CmbType || Sender == ChkAround || Sender == &NumRepeat || Sender == ChkInfinity ||
             Sender == ChkUnique) {
    attrChange = true;
    attr.enbAttr = ChkUnique->isChecked() ? 1 : 0;
    attr.gradType = uint8_t(std::max(CmbType->currentIndex(), 0));
    attr.gradMap = ChkAround->isChecked() ? gmReturn : gmNormal;
    attr.gradRep = ChkInfinity->isChecked() ? grEndless : grTimes;
    // Rounded to a whole count, so 2.6 becomes 3.
    attr.gradRepCnt = int(NumRepeat.Value() + 0.5f);
    FList->SetAliasAttr(attr);
    // With own attributes off, the same values also become the manager's common attributes.
    if (!attr.enbAttr) FMngr.SetCommonAttr(attr);
    FValueUpdate = true;  // the list's change reloaded the form and let go of the flag
  } else {
    half(S, FColorCellL, RadLFixed, RadLFore, RadLBack, NumLOpaque, FTrkLOpaque);
    half(S + 1, FColorCellR, RadRFixed, RadRFore, RadRBack, NumROpaque, FTrkROpaque);
  }
  GradEditChange();
  // Common attributes take effect at once and leave nothing to apply.
  if (!(attrChange && !attr.enbAttr && Sender != ChkUnique)) ButtonOK->setEnabled(true);
  // Runs after every kind of change, so that the preview follows at once. Passing the result on
  // with SetItem is left to ButtonOKClick.
  if (CGradObj* alias = FList->AliasRef()) {
    FGradEdit->GetColorSlotGroup(*alias->getColorSlotGroup());
    alias->getColorSlotGroup()->setName(EdtName->text().toStdU16String());
    FGradPreview->SetGradient(alias, alias->attr);
  }
}

// Applies the working gradient: it replaces the selected list item, the set is marked as modified,
// and the button goes off until ValueChange sees a further change.
void TFormGradEditor::ButtonOKClick() {
  if (Destroying) return;
  TFormPresetEditor::ButtonOKClick();
  if (CGradObj* alias = FList->AliasRef()) FList->SetItem(FList->SelectIndex(), *alias);
  FList->UpdateDisplayPosition(true);
  ButtonOK->setEnabled(false);
  FMngr.setModified(true);
  UpdatePathLabel();
}

bool TFormGradEditor::CanSplit(int count) const { return FGradEdit->CanSplit(FGradEdit->SelectIndex(), count); }
void TFormGradEditor::Split(int count) {
  // Tested again here, because a count from SplitCustom was typed in and not taken from a menu
  // entry that had been checked.
  if (CanSplit(count)) FGradEdit->Split(FGradEdit->SelectIndex(), count);
}
bool TFormGradEditor::SplitCustom() {
  int count = 2;
  // The limit is the room left: with 250 stops in the bar it is 6. The true returned below means
  // that the dialog was accepted, even if Split then refuses the count.
  if (!ShowSplitDialog(count, kCapacity - FGradEdit->Count())) return false;
  Split(count);
  return true;
}
void TFormGradEditor::UnionLeft() { FGradEdit->UnionLeft(FGradEdit->SelectIndex()); }
void TFormGradEditor::UnionRight() { FGradEdit->UnionRight(FGradEdit->SelectIndex()); }
void TFormGradEditor::DisUnion() {
  const int S = FGradEdit->SelectIndex();
  // Without this return the selection would move on to the next stop although nothing had been
  // separated.
  if (FGradEdit->GetUnion(S) == geuNone) return;
  FGradEdit->DisUnion(S);
  FGradEdit->SetSelectIndex(S + 1);
}
void TFormGradEditor::Center() { FGradEdit->MoveCenter(FGradEdit->SelectIndex()); }
void TFormGradEditor::Flip() { FGradEdit->FlipPosition(); }

// A first test for the menus, based on the stops beside the selected one. Neighbour checks the two
// stops it really uses, and commands not listed here rely on that check alone.
bool TFormGradEditor::NeighbourEnabled(TNeighbourCommand c) const {
  const int S = FGradEdit->SelectIndex();
  switch (c) {
    case ncCopyL1:
    case ncExchangeL1:
    case ncCopyL2: return FGradEdit->IsValidIndex(S) && FGradEdit->IsValidIndex(S - 1);
    case ncCopyR1:
    case ncExchangeR1:
    case ncCopyR2: return FGradEdit->IsValidIndex(S) && FGradEdit->IsValidIndex(S + 1);
    default: return true;
  }
}

void TFormGradEditor::Neighbour(TNeighbourCommand c) {
  const int S = FGradEdit->SelectIndex();
  // D is the left half of a joint, or the lone stop itself, and right is the next stop beyond the
  // joint. With 2 and 3 joined and 3 selected, D is 2 and right is 4, so copying from the right
  // into the left half takes stop 4 and not the partner, stop 3.
  const int D = FGradEdit->GetUnion(S) == geuLeft ? S - 1 : S;
  const int right = FGradEdit->GetUnion(D) == geuRight ? D + 2 : D + 1;
  // Each command names its destination and source; the stop bar refuses invalid ones.
  const std::pair<int, int> ends[] = {{D, D - 1}, {D, right},  {D, D - 1},     {D, right},
                                      {D + 1, D - 1}, {D + 1, D + 2}, {D + 1, D - 1}, {D + 1, D + 2}};
  // The table is indexed by the command's value, so its entries must keep the order of
  // TNeighbourCommand. The left neighbour of stop 0 would be -1, and such a command ends without a
  // change.
  const auto [dst, src] = ends[c];
  if (!FGradEdit->IsValidIndex(dst) || !FGradEdit->IsValidIndex(src)) return;
  const bool exchange = c == ncExchangeL1 || c == ncExchangeR1 || c == ncExchangeL2 || c == ncExchangeR2;
  if (exchange)
    FGradEdit->ExchangeColor(dst, src);
  else
    FGradEdit->CopyColor(dst, src);
}

bool TFormGradEditor::loadSet(bool revert, bool append) {
  std::string path = FMngr.LastPath();
  // Reverting reads the last path again without asking and replaces the set, whatever append says.
  // Otherwise the dialog supplies the path, and dismissing it returns false with nothing loaded.
  if (revert) {
    FMngr.load(path, false);
    return true;
  }
  if (!fileDialog().execFileDialog(6, FMngr.LastPath(), path)) return false;
  FMngr.load(path, append);
  return true;
}

void TFormGradEditor::saveSet() {
  std::string path;
  // Nothing is written unless the dialog returns true; path is empty until then.
  if (fileDialog().execFileDialog(15, FMngr.LastPath(), path)) FMngr.save(path);
}

}  // namespace zv
