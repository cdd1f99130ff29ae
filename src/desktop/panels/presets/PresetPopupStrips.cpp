// The pop-ups of the swatch, gradient and tone lists, and the strips under the gradient
// and tone lists: the working copy's attributes as buttons and numbers, and its preview.
#include <algorithm>

#include "profile/AppProfile.h"
#include "files/GradientSet.h"
#include "files/Swatch.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SwatchListView.h"
#include "panels/colour/ToneListView.h"
#include "panels/presets/PresetPopup.h"
#include "ui/ItemPicker.h"
#include "ui/NumMngr.h"
#include "ui/NumPopup.h"
#include "ui/PresetPreview.h"
#include "ui/zVGlyph.h"

namespace zv {

namespace {

// Buttons that share a group and have allowAllUp false work as a choice of one; a group number of
// its own with allowAllUp true makes a button that toggles. The hint arrives as a marked literal
// and is translated here, when the strip is built.
TzVGlyphButton* stripButton(TzVGlyphType glyph, int group, bool allowAllUp, const char* hint) {
  auto* b = new TzVGlyphButton();
  b->SetGlyphType(glyph);
  b->SetGroupIndex(group);
  b->SetAllowAllUp(allowAllUp);
  b->setToolTip(QObject::tr(hint));
  return b;
}

TzVGlyphLabel* stripLabel(TzVGlyphType glyph, const char* hint) {
  auto* l = new TzVGlyphLabel();
  l->SetGlyphType(glyph);
  l->setToolTip(QObject::tr(hint));
  return l;
}

// The number lives in the model, which the edit only shows and changes. The strip code therefore
// reads and writes the model, never the edit. The format shows whole numbers.
TNumLabelEditPopup* stripEdit(TNumMngr* model) {
  auto* e = new TNumLabelEditPopup();
  e->SetFormatString("%1.0f");
  e->SetAssociate(model);
  return e;
}

// The start value is also the default. Wrapping is off, so the number stops at lo and hi, and all
// the step amounts are one.
std::unique_ptr<TNumMngr> stripModel(float value, float lo, float hi, float center) {
  auto m = std::make_unique<TNumMngr>();
  m->SetValues(value, lo, hi);
  m->SetWraps(false, lo, hi);
  m->SetValueDefault(value);
  m->Amount = m->AmountLow = m->AmountHigh = 1;
  // Zero means no centre. The repeat count passes 50 in a range of 1 to 500, while the tone shifts
  // pass 0 and leave the centre unused.
  if (center > 0) {
    m->SetValueCenter(center);
    m->UseCenter = true;
  }
  return m;
}

// A pop-up made taller by the strip, whose list keeps its height.
TPresetPopupForm* stripPopup(QWidget* owner, CAppProfile* profile, std::unique_ptr<TzVListView> list) {
  auto* f = new TPresetPopupForm(owner);
  f->Profile = profile;
  // The index must be read before the move below, which leaves this pointer empty.
  f->SetOldIndex(list->SelectIndex());
  f->SetListView(std::move(list));
  return f;
}

}  // namespace

// Needs no list yet: the values set here only hold until ReadGradAttr fills the controls from the
// list's working copy. That call does nothing until the repeat model exists, so the strip has to
// be built first.
void TPresetPopupForm::MakeGradientStrip() {
  FGradPreview = new TGradientPreview();
  SetPreview(FGradPreview);
  FNumGradRep = stripModel(1, 1, 500, 50);
  FNumGradRep->OnChange = [this](TNumMngr*) { GradAttrChange(); };
  struct SButton {
    TzVGlyphType glyph;
    int group;
    bool allUp;
    QRect r;
    const char* hint;
  };
  // The order is a contract: GradAttrChange and ReadGradAttr address the buttons by index, 0 to 2
  // for the type, 3 for the way back, 4 for endless and 5 for keeping the settings. The gap in the
  // row is for the repeat count: button 3 ends at 86, the label takes 90 to 106, the edit 108 to
  // 145, and button 4 starts at 147.
  static const SButton kButtons[6] = {
      {zgGradLinear, 320, false, QRect(2, 2, 20, 16), QT_TR_NOOP("Linear")},
      {zgGradRadial, 320, false, QRect(22, 2, 20, 16), QT_TR_NOOP("Radial")},
      {zgGradCircular, 320, false, QRect(42, 2, 20, 16), QT_TR_NOOP("Circular")},
      {zgGradReturn, 321, true, QRect(66, 2, 20, 16), QT_TR_NOOP("There and back")},
      {zgGradInfinity, 322, true, QRect(147, 2, 20, 16), QT_TR_NOOP("Repeat without end")},
      {zgGradRemind, 323, true, QRect(171, 2, 20, 16), QT_TR_NOOP("The gradient keeps these settings")},
  };
  for (size_t i = 0; i < 6; ++i) {
    const SButton& b = kButtons[i];
    FGradBtns[i] = stripButton(b.glyph, b.group, b.allUp, b.hint);
    addStripItem(FGradBtns[i], b.r);
  }
  // Pressed before the OnDown handlers are attached, so this default is not written to the list.
  FGradBtns[0]->SetDown(true);
  FLblGradRep = stripLabel(zgGradRepeat, QT_TR_NOOP("Repeat"));
  addStripItem(FLblGradRep, QRect(90, 2, 16, 16));
  FEdtGradRep = stripEdit(FNumGradRep.get());
  addStripItem(FEdtGradRep, QRect(108, 2, 37, 16));
  // The buttons report only once the group is settled (a press releases the others first).
  for (TzVGlyphButton* b : FGradBtns) b->OnDown = [this](TItemPicker*) { GradAttrChange(); };
}

void TPresetPopupForm::MakeToneStrip() {
  FTonePreview = new TTonePreview();
  SetPreview(FTonePreview);
  FNumToneScl = stripModel(100, 1, 200, 100);
  // The shift ranges are provisional; ReadToneAttr replaces them with the limits of the selected
  // tone.
  FNumToneX = stripModel(0, 0, 99, 0);
  FNumToneY = stripModel(0, 0, 99, 0);
  // Attached after the models have their start values, so building the strip does not write to the
  // tone.
  for (TNumMngr* m : {FNumToneScl.get(), FNumToneX.get(), FNumToneY.get()})
    m->OnChange = [this](TNumMngr*) { ToneAttrChange(); };
  FLblToneScl = stripLabel(zgZoom, QT_TR_NOOP("Scale"));
  addStripItem(FLblToneScl, QRect(2, 2, 16, 16));
  FEdtToneScl = stripEdit(FNumToneScl.get());
  addStripItem(FEdtToneScl, QRect(20, 2, 37, 16));
  FLblToneX = stripLabel(zgOffsetX, QT_TR_NOOP("Shift to the right"));
  addStripItem(FLblToneX, QRect(61, 2, 16, 16));
  FEdtToneX = stripEdit(FNumToneX.get());
  addStripItem(FEdtToneX, QRect(79, 2, 37, 16));
  FLblToneY = stripLabel(zgOffsetY, QT_TR_NOOP("Shift downwards"));
  addStripItem(FLblToneY, QRect(120, 2, 16, 16));
  FEdtToneY = stripEdit(FNumToneY.get());
  addStripItem(FEdtToneY, QRect(138, 2, 37, 16));
  FBtnToneInvert = stripButton(zgInvert, 330, true, QT_TR_NOOP("Invert"));
  addStripItem(FBtnToneInvert, QRect(179, 2, 18, 16));
  FBtnToneInvert->OnDown = [this](TItemPicker*) { ToneAttrChange(); };
}

void TPresetPopupForm::GradAttrChange() {
  auto* l = dynamic_cast<TGradientListView*>(FListView.get());
  // While ReadGradAttr fills the controls, their change events end here. A hosted list of another
  // kind or a strip not yet built ends here too.
  if (FReading || !l || !FNumGradRep) return;
  SGradAttr a;
  // Gives a defined value to whatever the strip has no control for.
  InitGradAttr(a);
  a.enbAttr = FGradBtns[5]->Down() ? 1 : 0;
  // The count is stored even when endless is down, so it is still there when endless is released.
  a.gradRepCnt = int32_t(FNumGradRep->Value());
  a.gradRep = FGradBtns[4]->Down() ? grEndless : grTimes;
  // With none of the three down the type becomes gtMaxNum, which ReadGradAttr shows again as three
  // released buttons.
  a.gradType = FGradBtns[0]->Down() ? gtLinear : FGradBtns[1]->Down() ? gtRot : FGradBtns[2]->Down() ? gtGrade : gtMaxNum;
  a.gradMap = FGradBtns[3]->Down() ? gmReturn : gmNormal;
  l->SetAliasAttr(a);
  if (FGradPreview) FGradPreview->SetGradient(l->AliasRef(), a);
}

void TPresetPopupForm::ReadGradAttr() {
  auto* l = dynamic_cast<TGradientListView*>(FListView.get());
  if (!l || !FNumGradRep) return;
  const bool was = FReading;
  // Setting the controls one by one can fire their handlers. Without the flag, the new repeat
  // count would be written back together with the buttons of the gradient shown before. The old
  // value is restored at the end, so a nested call does not lift the guard early.
  FReading = true;
  const SGradAttr a = l->AliasAttr();
  FNumGradRep->SetValue(float(a.gradRepCnt));
  FGradBtns[4]->SetDown(a.gradRep == grEndless);
  if (a.gradType < gtMaxNum) {
    // The type is used directly as an index, so the values below gtMaxNum must keep the order of
    // the first three buttons.
    FGradBtns[a.gradType]->SetDown(true);
  } else {
    for (size_t i = 0; i < 3; ++i) FGradBtns[i]->SetDown(false);
  }
  FGradBtns[3]->SetDown(a.gradMap == gmReturn);
  // The special gradients carry no settings of their own.
  const bool remind = l->Manager() && !l->Manager()->isUsingSpecialGrad();
  // Without a manager the button is also disabled, and a disabled button is always shown released,
  // whatever enbAttr holds.
  FGradBtns[5]->setEnabled(remind);
  FGradBtns[5]->SetDown(remind && a.enbAttr);
  if (FGradPreview) FGradPreview->SetGradient(l->AliasRef(), a);
  FReading = was;
}

void TPresetPopupForm::ToneAttrChange() {
  auto* l = dynamic_cast<TToneListView*>(FListView.get());
  if (FReading || !l || !FNumToneScl) return;
  // The shifts, the scale and the inversion go to the list together, so changing one control
  // rewrites all four from what the strip shows.
  l->SetAliasAttr(TPoint{int32_t(FNumToneX->Value()), int32_t(FNumToneY->Value())}, int(FNumToneScl->Value()),
                  FBtnToneInvert->Down());
  // The preview got its tone in ReadToneAttr and only has to draw it again.
  if (FTonePreview) FTonePreview->Refresh();
}

void TPresetPopupForm::ReadToneAttr() {
  auto* l = dynamic_cast<TToneListView*>(FListView.get());
  if (!l || !FNumToneScl) return;
  CPat8* tone = l->GetSelectItemRef();
  // With nothing selected the controls and the preview keep what they showed before.
  if (!tone) return;
  const bool was = FReading;
  FReading = true;
  const sSize ofs = tone->getOfsSize();
  // The limit depends on the tone, so range and value are set together. A negative limit becomes
  // 0, which leaves the range 0 to 0 instead of an inverted one.
  FNumToneX->SetValues(float(tone->ofs.x), 0, float(std::max(0, ofs.x)));
  FNumToneY->SetValues(float(tone->ofs.y), 0, float(std::max(0, ofs.y)));
  const sRange z = tone->getZoomRange();
  // The range is made to include 100 and to end at 200 at the latest: 25 to 400 becomes 25 to 200,
  // and 120 to 150 becomes 100 to 150.
  FNumToneScl->SetValues(float(tone->zoom), float(std::min(z.min, 100)), float(std::clamp(z.max, 100, 200)));
  FBtnToneInvert->SetDown(tone->Fnega);
  if (FTonePreview) FTonePreview->SetTone(tone);
  FReading = was;
}

// ---------------------------------------------------------------- creation

TPresetPopupForm* ShowSwatchPopup(QWidget* owner, TSwatchMngr* m) {
  if (!m) return nullptr;
  auto l = std::make_unique<TSwatchListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->AttachShared(m);
  l->SetListType(lvIconS);
  // Swatches have no strip, and the form gets no profile.
  TPresetPopupForm* f = stripPopup(owner, nullptr, std::move(l));
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

TPresetPopupForm* ShowGradientPopup(QWidget* owner, CGradMngr* m, CAppProfile* profile) {
  if (!m) return nullptr;
  auto l = std::make_unique<TGradientListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->Attach(m);
  l->SetListType(lvIconM);
  // The form takes over the list, so a plain pointer of the right type is kept for setting the
  // handler below.
  TGradientListView* list = l.get();
  TPresetPopupForm* f = stripPopup(owner, profile, std::move(l));
  f->MakeGradientStrip();
  // The handler may hold the form because the form owns the list that calls it.
  list->OnSelectionApplied = [f] { f->ReadGradAttr(); };
  // The handler was set after the list was attached, so the first fill is made by hand.
  f->ReadGradAttr();
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

TPresetPopupForm* ShowTonePopup(QWidget* owner, CToneMngr* m, CAppProfile* profile) {
  if (!m) return nullptr;
  auto l = std::make_unique<TToneListView>();
  l->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  l->Attach(m);
  l->SetListType(lvIconM);
  TToneListView* list = l.get();
  TPresetPopupForm* f = stripPopup(owner, profile, std::move(l));
  f->MakeToneStrip();
  list->OnSelectionApplied = [f] { f->ReadToneAttr(); };
  // If no tone is selected this changes nothing, and the strip keeps scale 100 and both shifts at
  // 0.
  f->ReadToneAttr();
  f->ListView()->UpdateDisplayPosition(true);
  return f;
}

}  // namespace zv
