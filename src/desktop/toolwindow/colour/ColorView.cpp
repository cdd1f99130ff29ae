/*
 * Keeps one pair of painting colours in step across a colour cell, a sampler, three number edits,
 * the shared stroke, a document window's brush and the profile. The tool cell holds the master
 * values: ChangeColor takes the colour from whichever part reports a change, stores it there, and
 * UpdateColorView then copies it out to the rest. Those writes can set off the same change
 * handlers, so FColorUpdate is raised during the spread and handlers that arrive meanwhile return
 * at once. Menus and buttons change the sampler's kind or colour space and finish with the same
 * spread. The functions at the end put this view and a swatch list into dock views and link the
 * two.
 */
#include "toolwindow/colour/ColorView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cmath>

#include "profile/AppProfile.h"
#include "brush/Stroke.h"
#include "panels/colour/DlgGrad.h"
#include "panels/colour/SwatchListView.h"
#include "ui/Angles.h"

namespace zv {

namespace {
// kSpaces, both caption tables and kAccel share one index, which is also the index into
// MenuColSpace and MenuColor. A change of order in one has to be made in all of them, and in the
// index lists of the constructor's addSpaces.
constexpr TColorPickerSpace kSpaces[9] = {cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS};
const char* const kCaptionsAxes[9] = {"R/GB", "G/RB", "B/RG", "H/SV", "S/HV", "V/HS", "H/SL", "S/HL", "L/HS"};
const char* const kCaptionsModel[9] = {"RGB", "RGB", "RGB", "HSV", "HSV", "HSV", "HSL", "HSL", "HSL"};
// The nine mnemonic letters all differ, so a key press in the menu picks one entry.
const char* const kAccel[9] = {"(&R)", "(&G)", "(&B)", "(&U)", "(&S)", "(&V)", "(&E)", "(&T)", "(&L)"};
const char* const kLayoutGlyph[4] = {"\u25A0", "\u2630", "\u25B2", "\u25CF"};

// Raises a flag for a scope and puts back what it was.
struct FlagScope {
  bool& f;
  bool old;
  explicit FlagScope(bool& flag) : f(flag), old(flag) { f = true; }
  // Restoring the old value instead of false matters when scopes nest: UpdateColorView's guard
  // ends inside ChangeColor's, and the flag has to stay raised until the outer one ends.
  ~FlagScope() { f = old; }
};

// Gives the space that an Alt press on the current layout's button moves to. Each layout has its
// own cycle; a space outside that cycle is returned unchanged.
TColorPickerSpace nextSpace(int layout, TColorPickerSpace s) {
  switch (layout) {
    // Counts through the enum itself, so its values 0 to 8 must be the nine spaces: 8 gives 9 % 9
    // = 0 and the cycle starts again.
    case 0: return TColorPickerSpace((s + 1) % 9);
    case 1: return s == cpRGB ? cpHSV : s == cpHSV ? cpHSL : s == cpHSL ? cpRGB : s;
    case 2: return s == cpHSV ? cpHSL : s == cpHSL ? cpHSV : s;
    default: return s == cpSHV ? cpVHS : s == cpVHS ? cpSHL : s == cpSHL ? cpLHS : s == cpLHS ? cpSHV : s;
  }
}
}  // namespace

TColorView::TColorView(TTwinColorCell* toolCell, TStroke* stroke, CAppProfile* profile, QWidget* parent)
    : QWidget(parent), FToolCell(toolCell), FStroke(stroke), FProfile(profile) {
  // The number row below the sampler (see layoutChildren) is never cut off.
  setMinimumHeight(92 + 24);
  // FToolCell is valid from here on whether or not a cell was passed in. FOwnToolCell only carries
  // ownership; the other methods go through FToolCell.
  if (!FToolCell) {
    FOwnToolCell = std::make_unique<TTwinColorCell>();
    FToolCell = FOwnToolCell.get();
  }
  // These assignments replace any handlers the passed cell had, so one tool cell reports to one
  // view at a time.
  FToolCell->OnChange = [this](TCustomColorCell*) { ChangeColor(FToolCell); };
  FToolCell->OnActivePartChange = [this](TTwinColorCell*) { ChangeColor(FToolCell); };
  FColorCell = new TTwinColorCell(this);
  FColorCell->OnChange = [this](TCustomColorCell*) { ChangeColor(FColorCell); };
  FColorCell->OnActivePartChange = [this](TTwinColorCell*) { ChangeColor(FColorCell); };
  FColSamp = new TColorPicker(this);
  wireSampler();

  for (int i = 0; i < 4; ++i) {
    FBtnColSamp[i] = new QToolButton(this);
    FBtnColSamp[i]->setText(QString::fromUtf8(kLayoutGlyph[i]));
    FBtnColSamp[i]->setCheckable(true);
    FBtnColSamp[i]->setAutoExclusive(true);
    FBtnColSamp[i]->setContextMenuPolicy(Qt::CustomContextMenu);
    // Acts on pressed, so the layout changes as the button goes down, and Alt is read at that
    // moment.
    connect(FBtnColSamp[i], &QToolButton::pressed, this,
            [this, i] { SetColSamp(i, true, (QApplication::keyboardModifiers() & Qt::AltModifier) != 0); });
    connect(FBtnColSamp[i], &QWidget::customContextMenuRequested, this, [this, i](const QPoint& at) {
      PopColSampPopup();
      PopColSamp->exec(FBtnColSamp[i]->mapToGlobal(at));
    });
  }
  FBtnColSamp[0]->setChecked(true);

  TNumMngr* nums[3] = {&NumCol1, &NumCol2, &NumCol3};
  TNumEdit** edits[3] = {&EdtCol1, &EdtCol2, &EdtCol3};
  QLabel** labels[3] = {&LblCol1, &LblCol2, &LblCol3};
  for (int i = 0; i < 3; ++i) {
    *labels[i] = new QLabel(this);
    *edits[i] = new TNumEdit(this);
    (*edits[i])->SetAssociate(nums[i]);
    (*edits[i])->installEventFilter(this);
    (*labels[i])->setBuddy(*edits[i]);
    // n is captured by value because the nums array is gone when the constructor returns; the
    // pointer itself refers to a member and stays good. ChangeColor recognises the sender by that
    // address.
    nums[i]->OnChange = [this, n = nums[i]](TNumMngr*) { ChangeColor(n); };
  }

  PopColSamp = new QMenu(this);
  PopColor = new QMenu(this);
  // Fills a menu in the order HSV, HSL, RGB while storing each action under its kSpaces index, so
  // items[3] is the first entry shown. -1 and -2 stand for the separators, which are handed back
  // so that the popup methods can hide them.
  const auto addSpaces = [this](QMenu* m, QAction** items, QAction*& sepHSL, QAction*& sepRGB) {
    const int order[9] = {3, 4, 5, -1, 6, 7, 8, -2, 0};
    for (int k : order) {
      if (k == -1) {
        sepHSL = m->addSeparator();
        continue;
      }
      if (k == -2) {
        sepRGB = m->addSeparator();
        for (int j : {0, 1, 2}) {
          items[j] = m->addAction(QString());
          items[j]->setCheckable(true);
          connect(items[j], &QAction::triggered, this, [this, j] { ColSpaceChange(kSpaces[j]); });
        }
        break;
      }
      items[k] = m->addAction(QString());
      items[k]->setCheckable(true);
      connect(items[k], &QAction::triggered, this, [this, k] { ColSpaceChange(kSpaces[k]); });
    }
  };
  addSpaces(PopColSamp, MenuColSpace, N6, N7);
  const char* const layoutNames[4] = {QT_TR_NOOP("Area and Slider"), QT_TR_NOOP("Sliders"), QT_TR_NOOP("Hue Circle and Area"), QT_TR_NOOP("Hue Circle and Slider")};
  for (int i = 0; i < 4; ++i) {
    MenuColorLayout[i] = PopColor->addAction(tr(layoutNames[i]));
    MenuColorLayout[i]->setCheckable(true);
    connect(MenuColorLayout[i], &QAction::triggered, this, [this, i] { SetColSamp(i, false, false); });
  }
  PopColor->addSeparator();
  addSpaces(PopColor, MenuColor, N16, N17);
  PopColor->addSeparator();
  MenuColorChgS = PopColor->addAction(tr("Bars Show the Colour"));
  MenuColorChgS->setCheckable(true);
  connect(MenuColorChgS, &QAction::triggered, this, [this] { ToggleColSampChgS(); });
  MenuColorAlwaysRgbPal = PopColor->addAction(tr("Numbers in RGB"));
  MenuColorAlwaysRgbPal->setCheckable(true);
  connect(MenuColorAlwaysRgbPal, &QAction::triggered, this, [this] { MenuColorAlwaysRgbPalClick(); });

  // Qt holds back the resize event of a hidden widget until it is about to be shown, so the
  // children are placed by hand here. All of them must exist by now.
  resize(200, 120);
  layoutChildren();
  // Every view starts lined up with the stroke's colours.
  if (FStroke)
    ChangeColor(FStroke);
  else
    UpdateColorView();
}

// The handlers capture this. A tool cell passed in can outlive the view, and the child widgets are
// deleted later, by QWidget's destructor, when the members here are already gone; so the handlers
// are cleared first.
TColorView::~TColorView() {
  if (FToolCell) {
    FToolCell->OnChange = nullptr;
    FToolCell->OnActivePartChange = nullptr;
  }
  FColorCell->OnChange = nullptr;
  FColorCell->OnActivePartChange = nullptr;
  FColSamp->OnChange = nullptr;
  for (TNumMngr* n : {&NumCol1, &NumCol2, &NumCol3}) n->OnChange = nullptr;
}

void TColorView::wireSampler() {
  FColSamp->OnChange = [this](TCustomColorPicker*) { ChangeColor(FColSamp); };
}

// The buttons form a two by two grid ending at y = 69 + 20 = 89, just above the lowest possible
// number row at 92. For a view of 200 by 120 the row starts at 96, the sampler is 150 by 90, and
// each edit gets 65 - 16 = 49 pixels.
void TColorView::layoutChildren() {
  const int W = width(), H = height();
  FColorCell->SetBounds(2, 2, 40, 40);
  for (int i = 0; i < 4; ++i) FBtnColSamp[i]->setGeometry(2 + (i % 2) * 21, 48 + (i / 2) * 21, 20, 20);
  const int rowY = std::max(H - 24, 92);
  FColSamp->setGeometry(48, 2, std::max(W - 50, 20), std::max(rowY - 6, 20));
  // The sampler's image depends on its size, so it is rebuilt after the geometry is set and then
  // painted.
  FColSamp->RebuildImage();
  FColSamp->Paint();
  const int cw = std::max((W - 4) / 3, 30);
  QLabel* labels[3] = {LblCol1, LblCol2, LblCol3};
  TNumEdit* edits[3] = {EdtCol1, EdtCol2, EdtCol3};
  for (int i = 0; i < 3; ++i) {
    labels[i]->setGeometry(2 + i * cw, rowY + 2, 12, 18);
    edits[i]->setGeometry(2 + i * cw + 13, rowY, cw - 16, 22);
  }
}

void TColorView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void TColorView::contextMenuEvent(QContextMenuEvent* e) {
  PopColorPopup();
  PopColor->exec(e->globalPos());
}

bool TColorView::eventFilter(QObject* o, QEvent* e) {
  // Tab and Shift+Tab go round the three edits.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    TNumEdit* edits[3] = {EdtCol1, EdtCol2, EdtCol3};
    for (int i = 0; i < 3; ++i)
      if (o == edits[i] && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
        // Adding 2 modulo 3 is one step back: from the first edit Shift+Tab goes to (0 + 2) % 3,
        // the last. Returning true keeps Qt from moving the focus on as well.
        edits[(i + (k->key() == Qt::Key_Tab ? 1 : 2)) % 3]->setFocus(Qt::TabFocusReason);
        return true;
      }
  }
  return QWidget::eventFilter(o, e);
}

void TColorView::TakeStrokeColors() {
  if (FStroke) ChangeColor(FStroke);
}

// Sender is compared by address with the parts of the view and is not dereferenced. An unknown
// sender changes no colour but still causes a spread. The order is fixed: tool cell first, then
// UpdateColorView, which reads from it.
void TColorView::ChangeColor(const void* Sender) {
  if (FColorUpdate) return;
  FlagScope guard(FColorUpdate);
  const bool cellExchange = FProfile && FProfile->CellExchange;
  const auto fontStep = [this] {
    if (onFontColor) onFontColor(FToolCell->ForegroundColor());
  };
  // With CellExchange on, choosing the background swaps the two colours and makes the foreground
  // active again. Red over blue becomes blue over red, and painting goes on with the colour just
  // chosen.
  const auto exchangeRule = [&](TTwinColorCell* c) {
    if (cellExchange && c->ActivePart() == tccBackgroundColor) {
      c->ExchangeColors();
      c->SetActivePart(tccForegroundColor);
    }
  };
  if (FStroke && Sender == FStroke) {
    FToolCell->SetForegroundColor(PickerValueFromColor(FStroke->DrawColor()));
    FToolCell->SetBackgroundColor(PickerValueFromColor(FStroke->BgCol()));
  } else if (Sender == FToolCell) {
    exchangeRule(FToolCell);
    fontStep();
  } else if (Sender == FColorCell) {
    // The rule runs on the view's own cell before the copy, so the tool cell receives the part and
    // colours that result from the exchange.
    exchangeRule(FColorCell);
    FToolCell->SetActivePart(FColorCell->ActivePart());
    FToolCell->SetForegroundColor(FColorCell->ForegroundColor());
    FToolCell->SetBackgroundColor(FColorCell->BackgroundColor());
    fontStep();
  } else if (Sender == FColSamp) {
    FToolCell->SetSelectColor(FColSamp->Colors());
    fontStep();
  } else if (Sender == &NumCol1 || Sender == &NumCol2 || Sender == &NumCol3) {
    const float a = NumCol1.Value(), b = NumCol2.Value(), c = NumCol3.Value();
    // Must pick the same space that UpdateColorView used to fill the edits, or the numbers would
    // be read in the wrong units. Hue goes from degrees to radians, the other two from percent to
    // fractions: 180, 50, 100 become pi, 0.5, 1.
    const TColorPickerSpace s = FColSamp->AlwaysRgbPal() ? cpRGB : FColSamp->ColorSpace();
    if (IsRGBFamily(s))
      FToolCell->SetSelectColors(a / 255, b / 255, c / 255, s);
    else
      FToolCell->SetSelectColors(a * kPi / 180, b / 100, c / 100, s);
    fontStep();
  }
  UpdateColorView();
}

// Does not test FColorUpdate, so ChangeColor can call it with the flag already raised; direct
// callers test the flag themselves.
void TColorView::UpdateColorView() {
  FlagScope guard(FColorUpdate);
  // Comes before any write, so that a stroke still being drawn ends with the colours it began
  // with.
  if (waitStrokeEnd) waitStrokeEnd();
  const TColorPickerValue sel = FToolCell->SelectColor();
  const uint32_t fg = PickerValueToARGB(FToolCell->ForegroundColor(), 255);
  const uint32_t bg = PickerValueToARGB(FToolCell->BackgroundColor(), 255);
  FColorCell->SetActivePart(FToolCell->ActivePart());
  FColorCell->SetForegroundColor(FToolCell->ForegroundColor());
  FColorCell->SetBackgroundColor(FToolCell->BackgroundColor());
  FColSamp->SetColors(sel);

  const TColorPickerSpace s = FColSamp->ColorSpace();
  // Rounds halves up for the non-negative values used here: 0.5 * 255 = 127.5 shows as 128.
  const auto num = [](float x) { return float(int(std::trunc(x + 0.5f))); };
  if (FColSamp->AlwaysRgbPal() || IsRGBFamily(s)) {
    LblCol1->setText("R"), LblCol2->setText("G"), LblCol3->setText("B");
    // NumCol1 serves as red and as hue, so each branch has to undo the other's wrapping, range and
    // Amount.
    NumCol1.SetWrapAround(false);
    NumCol1.SetValues(NumCol1.Value(), 0, 255);
    NumCol1.Amount = 1;
    NumCol2.SetValues(NumCol2.Value(), 0, 255);
    NumCol3.SetValues(NumCol3.Value(), 0, 255);
    NumCol1.SetValue(num(sel.rgb.r * 255)), NumCol2.SetValue(num(sel.rgb.g * 255)), NumCol3.SetValue(num(sel.rgb.b * 255));
  } else {
    const bool hsv = IsHSVFamily(s);
    LblCol1->setText("H"), LblCol2->setText("S"), LblCol3->setText(hsv ? "V" : "L");
    // The range is widened before the value is set, so a hue of 300 does not meet the 0 to 255
    // left over from RGB.
    NumCol1.SetValues(NumCol1.Value(), -999, 999);
    NumCol1.SetWraps(true, 0, 360);
    NumCol1.Amount = 3;
    NumCol2.SetValues(NumCol2.Value(), 0, 100);
    NumCol3.SetValues(NumCol3.Value(), 0, 100);
    const float h = hsv ? sel.hsv.h : sel.hsl.h, a = hsv ? sel.hsv.s : sel.hsl.s, b = hsv ? sel.hsv.v : sel.hsl.l;
    NumCol1.SetValue(num(h * 180 / kPi)), NumCol2.SetValue(num(a * 100)), NumCol3.SetValue(num(b * 100));
  }
  if (onGradientColors) onGradientColors(fg, bg);
  if (FStroke) {
    // The stroke takes the colour without its top byte, 0xFF112233 becoming 0x112233, while the
    // profile below keeps all 32 bits.
    FStroke->SetDrawColor(fg & 0xFFFFFFu);
    FStroke->setBgCol(bg & 0xFFFFFFu);
  }
  // An unset windowAttached counts as attached and an unset windowPlaying as not playing, so
  // onWindowBrush works on its own.
  if (onWindowBrush && (!windowAttached || windowAttached()) && !(windowPlaying && windowPlaying()))
    onWindowBrush(fg, bg);
  if (FProfile) {
    FProfile->colorFG = fg;
    FProfile->colorBG = bg;
  }
  if (onColoursSpread) onColoursSpread();
}

void TColorView::SetColSamp(int layout, bool fromButton, bool alt) {
  if (FColorUpdate || layout < 0 || layout > 3) return;
  {
    FlagScope guard(FColorUpdate);
    const int now = Layout();
    if (now != layout) {
      // The space is saved before the sampler is replaced, as it can no longer be read from the
      // old one afterwards. The new sampler then needs its handler and its geometry.
      FColSpaces[now] = FColSamp->ColorSpace();
      ReplaceColorPicker(FColSamp, layout, FColSpaces[layout]);
      wireSampler();
      layoutChildren();
      // A pressed button checks itself; a choice from the menu has to move the check mark here.
      // setChecked does not emit pressed, so this does not come back into SetColSamp.
      if (!fromButton) FBtnColSamp[layout]->setChecked(true);
    } else if (fromButton && alt) {
      FColSamp->SetColorSpace(nextSpace(layout, FColSamp->ColorSpace()));
    }
  }
  UpdateColorView();
}

void TColorView::ColSpaceChange(TColorPickerSpace s) {
  if (FColorUpdate) return;
  {
    FlagScope guard(FColorUpdate);
    FColSamp->SetColorSpace(s);
  }
  UpdateColorView();
}

void TColorView::ToggleColSampChgS() {
  if (FColorUpdate) return;
  FColSamp->SetSliderColorChange(!FColSamp->SliderColorChange());
  UpdateColorView();
}

void TColorView::MenuColorAlwaysRgbPalClick() {
  if (FColorUpdate) return;
  FColSamp->SetAlwaysRgbPal(!FColSamp->AlwaysRgbPal());
  UpdateColorView();
}

// Layouts 0 and 3 name the axes, as in "H/SV"; the others show the bare model name. That name is
// shared by three entries, so what the user sees depends on the visibility set from the sampler's
// SupportSpaces mask.
void TColorView::fillSpaceItems(QAction* const* items, bool accelerators) {
  const int layout = Layout();
  const bool axes = layout == 0 || layout == 3;
  for (int i = 0; i < 9; ++i) {
    QString caption = QString::fromLatin1(axes ? kCaptionsAxes[i] : kCaptionsModel[i]);
    if (accelerators) caption += QString::fromLatin1(kAccel[i]);
    items[i]->setText(caption);
    items[i]->setVisible((FColSamp->SupportSpaces() & CpSpace(kSpaces[i])) != 0);
    items[i]->setChecked(FColSamp->ColorSpace() == kSpaces[i]);
  }
}

void TColorView::PopColSampPopup() {
  fillSpaceItems(MenuColSpace, false);
  const int layout = Layout();
  N6->setVisible(layout == 0 || layout == 3);
  N7->setVisible(layout == 0);
}

// Run just before the menu opens, since layout, space and options can have changed by other routes
// since the last time.
void TColorView::PopColorPopup() {
  for (QAction* a : PopColor->actions()) a->setEnabled(true);
  const int layout = Layout();
  for (int i = 0; i < 4; ++i) MenuColorLayout[i]->setChecked(i == layout);
  fillSpaceItems(MenuColor, true);
  N16->setVisible(layout == 0 || layout == 3);
  N17->setVisible(layout == 0);
  MenuColorChgS->setChecked(FColSamp->SliderColorChange());
  MenuColorAlwaysRgbPal->setChecked(FColSamp->AlwaysRgbPal());
}

void TColorView::FLstSwtChangeIndex(TSwatchListView* list) {
  // An index outside the list, as in an empty one, leaves the colours alone.
  if (!list || !list->IsValidIndex(list->LastIndex())) return;
  // Sets whichever part of the tool cell is active. There is no call to UpdateColorView here: the
  // other copies follow through the tool cell's OnChange handler.
  FToolCell->SetSelectColor(PickerValueFromColor(list->GetItem(list->LastIndex())));
  if (onFontColor) onFontColor(FToolCell->ForegroundColor());
}

void TColorView::FLstSwtPutItem(TColor32& c) const { c = PickerValueToARGB(FToolCell->SelectColor(), 255); }

void TColorView::StartPickupForegroundColor() { FToolCell->StartPickupForeground(); }
void TColorView::EndPickupForegroundColor() { FToolCell->EndPickupForeground(); }
void TColorView::StartPickupBackgroundColor() { FToolCell->StartPickupBackground(); }
void TColorView::EndPickupBackgroundColor() { FToolCell->EndPickupBackground(); }
void TColorView::ExChangeColors() { FToolCell->ExchangeColors(); }

TColorView* MakeColourView(QWidget* dockView, TTwinColorCell* toolCell, TStroke* stroke, CAppProfile* profile) {
  auto* v = new TColorView(toolCell, stroke, profile, dockView);
  // The gradient editor's foreground and background stops show the painting colours.
  auto previous = TFormGradEditor::ToolColours;
  // Captures the view by plain pointer, so it has to be taken out when the view goes.
  TFormGradEditor::ToolColours = [v] { return std::pair{v->ForegroundColor(), v->BackgroundColor()}; };
  // Uses the saved function and not v, because destroyed is emitted when the TColorView part no
  // longer exists. With several views the saved functions form a stack, which calls for destroying
  // them in reverse order of making.
  QObject::connect(v, &QObject::destroyed, [previous] { TFormGradEditor::ToolColours = previous; });
  if (dockView && !dockView->layout()) {
    auto* box = new QVBoxLayout(dockView);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(v);
  }
  return v;
}

}  // namespace zv

namespace zv {
TSwatchListView* MakeSwatchView(QWidget* dockView, TColorView* colours, TSwatchMngr& swatches) {
  auto* list = new TSwatchListView(dockView);
  // The swatches belong to the tool window's preset sets, which load and save them.
  list->AttachShared(&swatches);
  list->SetSupportCommand(LvCmd(lvcAppend) | LvCmd(lvcDelete) | LvCmd(lvcDrag) | LvCmd(lvcDrop) | LvCmd(lvcEditDialog));
  // Without a colour view the list still works but is linked to no colours. The handlers hold
  // colours as a plain pointer, so it must stay alive as long as they can be called.
  if (colours) {
    list->OnChange = [colours, list](TzVListView*) { colours->FLstSwtChangeIndex(list); };
    list->OnPutItem = [colours](TSwatchListView*, TColor32& c) { colours->FLstSwtPutItem(c); };
  }
  if (dockView && !dockView->layout()) {
    auto* box = new QVBoxLayout(dockView);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(list);
  }
  return list;
}

void SwatchListAfterLoad(TSwatchListView& list, bool append) {
  if (append) {
    list.UpdateDisplayPosition(true);
    return;
  }
  list.SelectItem(0, true);
  list.Invalidate();
}
}  // namespace zv
