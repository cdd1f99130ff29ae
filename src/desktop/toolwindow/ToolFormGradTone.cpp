// The tool window's gradient and tone choices: the two check lists of the tool box that
// switch a stroke's gradient and screen tone on and off, the gradient lists kept in step
// (the tool box's, the older panel's and the gradient frame's), and the older panel's
// brush list, name edit, new and delete buttons, gradient controls and hand-size list.
#include <QSignalBlocker>

#include "brush/Stroke.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/ToneListView.h"
#include "panels/presets/PenMethodList.h"
#include "toolwindow/ToolForm.h"
#include "toolwindow/options/FrameOptTools.h"
#include "toolwindow/options/OptionFrames.h"
#include "ui/ModCtrls.h"
#include "ui/PresetPreview.h"

namespace zv {

namespace {

TzVGlyphButton* gradButton(QWidget* parent, TzVGlyphType glyph, int group, bool allUp, const char* hint) {
  auto* b = new TzVGlyphButton(parent);
  b->SetGlyphType(glyph);
  b->SetGroupIndex(group);
  b->SetAllowAllUp(allUp);
  b->setToolTip(QObject::tr(hint));
  return b;
}

void redrawList(TzVListView* l) {
  if (!l) return;
  l->UpdateDisplayPosition(true);
  l->Invalidate();
  l->DrawItems(true);
  l->viewport()->update();
}

}  // namespace

// The lists below the colour cell: the client area ends where the first begins.
void TToolForm::buildGradTone() {
  const int w = 27 * FDpi / 96, h = 21 * FDpi / 96;
  const int cellBottom = 8 * h + 10 + 40 * FDpi / 96;
  const int lw = 54 * FDpi / 96, lh = 32 * FDpi / 96, left = (2 * w + 3 - lw) / 2;
  const TListViewCommandTypes cmds = LvCmd(lvcSelect) | LvCmd(lvcEditDialog);

  FChkGrad = new TGradientListView(this);
  FChkGrad->setObjectName(QStringLiteral("FChkGrad"));
  // Placed before its type is set, so the item area takes this size.
  FChkGrad->setGeometry(left, cellBottom + 8, lw, lh);
  FChkGrad->SetListType(lvCheckDrop);
  FChkGrad->SetSupportCommand(cmds);
  FChkGrad->Attach(&FPresets->GradMngr());
  FChkGrad->setToolTip(QObject::tr("Paint with the gradient"));
  FChkGrad->OnChange = [this](TzVListView* s) { GradientChange(s); };
  FChkGrad->OnChangeManager = [this](TGradientListView* s) { GradientChange(s); };

  FChkTone = new TToneListView(this);
  FChkTone->setObjectName(QStringLiteral("FChkTone"));
  FChkTone->setGeometry(left, cellBottom + 8 + 40 * FDpi / 96, lw, lh);
  FChkTone->SetListType(lvCheckDrop);
  FChkTone->SetSupportCommand(cmds);
  FChkTone->Attach(&FPresets->ToneMngr());
  FChkTone->setToolTip(QObject::tr("Paint through the screen tone"));
  FChkTone->OnChange = [this](TzVListView* s) { ToneChange(s); };
  FChkTone->OnChangeManager = [this](TToneListView* s) { ToneChange(s); };

  // A reloaded set redraws both choices.
  FPresets->afterLoadGrad = [this](bool) { GradientChange(FChkGrad); };
  FPresets->afterLoadTone = [this](bool) { redrawList(FChkTone); };

  // ---- the older panel's lists, in a column right of its rows of numbers ----
  QWidget* panel = FOldPanel;
  const int x = 124 * FDpi / 96, colW = 82 * FDpi / 96, rowH = 18 * FDpi / 96;
  const int bw = 18 * FDpi / 96, bh = 16 * FDpi / 96;
  EdtToolName = new QLineEdit(panel);
  EdtToolName->setObjectName(QStringLiteral("EdtToolName"));
  EdtToolName->setGeometry(x, 4, colW, rowH);
  EdtToolName->setToolTip(QObject::tr("Name"));
  connect(EdtToolName, &QLineEdit::textEdited, this, [this] { ToolNameChange(EdtToolName); });

  FDrpPenMtd = new TPenMethodListView(panel);
  FDrpPenMtd->setObjectName(QStringLiteral("FDrpPenMtd"));
  FDrpPenMtd->SetShowAll(false);
  FDrpPenMtd->SetListType(lvDropMulti);
  FDrpPenMtd->SetSupportCommand(LvCmd(lvcSelect) |
                                (FProfile.OptionListDblClick ? LvCmd(lvcEditDialog) : TListViewCommandTypes(0)));
  FDrpPenMtd->Attach(&FPresets->PenMtdMngr(), &FStroke);
  FDrpPenMtd->setGeometry(x, 8 + rowH, colW, 36 * FDpi / 96);
  FDrpPenMtd->OnChange = [this](TzVListView*) { FDrpPenMtdChange(); };
  FDrpPenMtd->OnChangeManager = [this](TPenMethodListView*) { FDrpPenMtdChange(); };

  const int btnTop = 12 + rowH + 36 * FDpi / 96;
  FBtnToolNew = gradButton(panel, zgCreate, 0, false, QT_TR_NOOP("New"));
  FBtnToolNew->setGeometry(x + colW - 2 * bw - 2, btnTop, bw, bh);
  FBtnToolNew->OnClick = [this](TItemPicker*) { FBtnToolNewClick(); };
  FBtnToolDel = gradButton(panel, zgDelete, 0, false, QT_TR_NOOP("Delete"));
  FBtnToolDel->setGeometry(x + colW - bw, btnTop, bw, bh);
  FBtnToolDel->OnClick = [this](TItemPicker*) { FBtnToolDelClick(); };

  // Whether the played stroke uses the gradient and the screen tone, left of the new and
  // delete buttons (which rest while a recording plays); nothing is chosen here, so
  // neither button has a menu or a handler.
  const int useW = (colW - 2 * bw - 6) / 2;
  FBtnUseGrad = gradButton(panel, zgGradNone, 0, false, QT_TR_NOOP("Gradient"));
  FBtnUseGrad->setObjectName(QStringLiteral("FBtnUseGrad"));
  FBtnUseTone = gradButton(panel, zgToneNone, 0, false, QT_TR_NOOP("Screen tone"));
  FBtnUseTone->setObjectName(QStringLiteral("FBtnUseTone"));
  for (TzVGlyphButton* b : {FBtnUseGrad, FBtnUseTone}) b->SetPickerType(ipIconDrop);
  FBtnUseGrad->setGeometry(x, btnTop, useW, bh);
  FBtnUseTone->setGeometry(x + useW + 1, btnTop, useW, bh);
  showPlayUseButtons(false);

  // The gradient controls: their tool uses the gradient frame, so the older panel keeps
  // them hidden; they still follow the chosen gradient.
  FDrpGrad = new TGradientListView(panel);
  FDrpGrad->setObjectName(QStringLiteral("FDrpGrad"));
  FDrpGrad->SetListType(lvDropMulti);
  FDrpGrad->SetSupportCommand(cmds);
  FDrpGrad->Attach(&FPresets->GradMngr());
  FDrpGrad->setGeometry(x, 8 + rowH, colW, 36 * FDpi / 96);
  FDrpGrad->OnChange = [this](TzVListView* s) { GradientChange(s); };
  FDrpGrad->OnChangeManager = [this](TGradientListView* s) { GradientChange(s); };
  FDrpGrad->hide();
  FPrevGrad = new TGradientPreview(panel);
  FPrevGrad->setGeometry(4, 4, 96 * FDpi / 96, rowH);
  FPrevGrad->hide();
  struct SGradBtn {
    TzVGlyphButton** btn;
    TzVGlyphType glyph;
    int group;
    bool allUp;
    const char* hint;
  };
  const SGradBtn btns[] = {{&FBtnGradInf, zgGradInfinity, 322, true, QT_TR_NOOP("Repeat without end")},
                           {&FBtnGradLine, zgGradLinear, 320, false, QT_TR_NOOP("Linear")},
                           {&FBtnGradRad, zgGradRadial, 320, false, QT_TR_NOOP("Radial")},
                           {&FBtnGradCir, zgGradCircular, 320, false, QT_TR_NOOP("Circular")},
                           {&FBtnGradRet, zgGradReturn, 321, true, QT_TR_NOOP("There and back")},
                           {&FBtnGradRemind, zgGradRemind, 323, true, QT_TR_NOOP("Own settings")}};
  int bx = 4;
  for (const SGradBtn& b : btns) {
    *b.btn = gradButton(panel, b.glyph, b.group, b.allUp, b.hint);
    (*b.btn)->setGeometry(bx, 8 + rowH, bw, bh);
    (*b.btn)->OnDown = [this](TItemPicker*) { GradAttrChange(); };
    (*b.btn)->hide();
    bx += bw + 2;
  }
  EdtGradRep = new TNumEdit(panel);
  EdtGradRep->SetFormatString("%1.0f");
  EdtGradRep->SetAssociate(&NumGradRep);
  EdtGradRep->setGeometry(4, 12 + rowH + bh, 42 * FDpi / 96, rowH);
  EdtGradRep->hide();
  NumGradRep.OnChange = [this](TNumMngr*) { GradAttrChange(); };

  ComboOptGrabberSize = new QComboBox(panel);
  ComboOptGrabberSize->setObjectName(QStringLiteral("ComboOptGrabberSize"));
  ComboOptGrabberSize->addItems({QObject::tr("Small"), QObject::tr("Middle"), QObject::tr("Large")});
  ComboOptGrabberSize->setGeometry(4, 4, 96 * FDpi / 96, rowH + 4);
  ComboOptGrabberSize->hide();
  connect(ComboOptGrabberSize, &QComboBox::currentIndexChanged, this, [this] { ComboOptGrabberSizeChange(); });
}

// Every list lets go of its set before the sets go.
void TToolForm::releaseGradTone() {
  for (TGradientListView* l : {FChkGrad, FDrpGrad})
    if (l) {
      l->OnChange = nullptr;
      l->OnChangeManager = nullptr;
      l->Detach();
    }
  if (FChkTone) {
    FChkTone->OnChange = nullptr;
    FChkTone->OnChangeManager = nullptr;
    FChkTone->Detach();
  }
  if (FDrpPenMtd) {
    FDrpPenMtd->OnChange = nullptr;
    FDrpPenMtd->OnChangeManager = nullptr;
    FDrpPenMtd->Detach();
  }
  if (FPresets) {
    FPresets->afterLoadGrad = nullptr;
    FPresets->afterLoadTone = nullptr;
  }
}

void TToolForm::setGradToneEnabled(bool on) {
  if (FChkGrad) FChkGrad->setEnabled(on);
  if (FChkTone) FChkTone->setEnabled(on);
}

void TToolForm::firstGradTone() {
  if (FChkGrad) FChkGrad->SelectItem(0, false);
  if (FChkTone) FChkTone->SelectItem(0, false);
}

// ---- the gradient lists ----

void TToolForm::GradientChange(TzVListView* sender) {
  if (FPalStat.test(psGradientUpdate)) return;
  {
    SStateGuard guard(FPalStat, psGradientUpdate);
    TzVListView* frameList = FOptFrames ? FOptFrames->FFrameOptGradation->FDrpGrad : nullptr;
    if (FChkGrad && FChkGrad->ItemCount() > 0) {
      // All three lists show one set: the sender's choice becomes the tool box's, and the
      // others scroll to it.
      if (sender && sender != FChkGrad && (sender == frameList || sender == FDrpGrad) &&
          sender->SelectIndex() != FChkGrad->SelectIndex())
        FChkGrad->SetSelectIndex(sender->SelectIndex());
      for (TzVListView* l : {static_cast<TzVListView*>(FChkGrad), static_cast<TzVListView*>(FDrpGrad), frameList})
        if (l != sender) redrawList(l);
      ReadGradAttr();
      if (FDrpGrad && !FDrpGrad->isHidden()) ToolNameChange(FChkGrad);
    }
  }
  DispatchGradToneParam();
}

void TToolForm::ReadGradAttr() {
  if (!FChkGrad || FPalStat.test(psGradAttrUpdate)) return;
  SStateGuard guard(FPalStat, psGradAttrUpdate);
  if (!FUseOldOptionView) {
    if (FOptFrames) FOptFrames->readGradAttr();
    return;
  }
  const SGradAttr a = FChkGrad->AliasAttr();
  NumGradRep.SetValue(float(a.gradRepCnt));
  FBtnGradInf->SetDown(a.gradRep == grEndless);
  FBtnGradLine->SetDown(a.gradType == gtLinear);
  FBtnGradRad->SetDown(a.gradType == gtRot);
  FBtnGradCir->SetDown(a.gradType == gtGrade);
  FBtnGradRet->SetDown(a.gradMap == gmReturn);
  const bool own = !FPresets->GradMngr().isUsingSpecialGrad();
  FBtnGradRemind->setEnabled(own);
  FBtnGradRemind->SetDown(own && a.enbAttr != 0);
  FPrevGrad->SetGradient(FChkGrad->AliasRef(), a);
}

void TToolForm::GradAttrChange() {
  if (!FChkGrad || FPalStat.test(psGradAttrUpdate)) return;
  SStateGuard guard(FPalStat, psGradAttrUpdate);
  SGradAttr a{};
  a.enbAttr = FBtnGradRemind->Down() ? 1 : 0;
  a.gradRepCnt = int32_t(NumGradRep.Value());
  a.gradRep = FBtnGradInf->Down() ? grEndless : grTimes;
  a.gradType = FBtnGradRad->Down() ? gtRot : FBtnGradCir->Down() ? gtGrade : gtLinear;
  a.gradMap = FBtnGradRet->Down() ? gmReturn : gmNormal;
  FChkGrad->SetAliasAttr(a);
  FPrevGrad->SetGradient(FChkGrad->AliasRef(), a);
}

void TToolForm::ToneChange(TzVListView* sender) {
  if (FPalStat.test(psToneUpdate)) return;
  SStateGuard guard(FPalStat, psToneUpdate);
  if (sender == FChkTone && FChkTone->ItemCount() > 0) DispatchPaintParam();
}

// ---- what the stroke paints with ----

void TToolForm::switchGradTone() {
  // A draw mode that cannot carry a gradient or a tone (the erasers, blurs) keeps both
  // off whatever the choices say.
  FStroke.switchGradation(FChkGrad && FChkGrad->Checked() && FStroke.isGradationSupported(), true);
  FStroke.switchScreenTone(FChkTone && FChkTone->Checked() && FStroke.isScreenToneSupported(), true);
}

const CColorSlotGroup* TToolForm::currentGradColors() const {
  // The working copy of the chosen gradient (what the lists show and edit).
  return FChkGrad ? FChkGrad->AliasCSGRef() : nullptr;
}

void TToolForm::showPlayUseButtons(bool on) {
  for (TzVGlyphButton* b : {FBtnUseGrad, FBtnUseTone})
    if (b) b->setVisible(on);
}

void TToolForm::showPlayUse(bool gradient, bool tone) {
  if (!FBtnUseGrad || !FBtnUseTone) return;
  FBtnUseGrad->SetGlyphType(gradient ? zgGradUse : zgGradUnUse);
  FBtnUseTone->SetGlyphType(tone ? zgToneUse : zgToneUnUse);
}

CToneMngr* TToolForm::toneMngr() const {
  return FPresets ? &FPresets->ToneMngr() : nullptr;
}

void TToolForm::DispatchGradToneParam() {
  if (GetPlayMode()) return;
  if (FWindow) FWindow->WaitStrokeEnd();
  if (!FWindow || GetPlayMode()) return;
  switchGradTone();
  TPaper* p = FWindow->Paper();
  if (!p) return;
  SGradeMapParam g{};
  AliasParam().Write(g);
  p->setOlderGradeParam(g);
}

bool TToolForm::stepGradient(bool next) {
  if (!FDrpGrad) return false;
  const int to = FDrpGrad->SelectIndex() + (next ? 1 : -1);
  // No wrap at either end.
  if (FDrpGrad->IsValidIndex(to)) FDrpGrad->SelectItem(to, true);
  return true;
}

// ---- the older panel ----

void TToolForm::FDrpPenMtdChange() {
  if (FIsPlay || FPalStat.test(psPenMtdUpdate) || !FDrpPenMtd) return;
  {
    SStateGuard guard(FPalStat, psPenMtdUpdate);
    const CPenMethodMngr* m = FDrpPenMtd->Manager();
    const int cur = m ? m->getCurIndex() : -1;
    if (cur >= 0) ChoosePreset(cur);
  }
  UpdateOptionView(true);
  redrawList(FLstPenMtd);
  DispatchPaintParam();
}

void TToolForm::ToolNameChange(QObject* sender) {
  if (FPalStat.test(psToolNameUpdate) || !EdtToolName) return;
  SStateGuard guard(FPalStat, psToolNameUpdate);
  if (sender == EdtToolName) {
    const std::string text = EdtToolName->text().toStdString();
    TPaintParam& a = AliasParam();
    if (FDrpPenMtd && !FDrpPenMtd->isHidden()) {
      if (a.supports(ppItemName) && text != a.FItemName) {
        a.FItemName = text;
        if (FProfile.DrawToolAutoSave && SaveAlias) SaveAlias();
      }
    } else if (FDrpGrad && !FDrpGrad->isHidden() && FChkGrad) {
      FChkGrad->SetItemName(FChkGrad->SelectIndex(), EdtToolName->text().toStdU16String());
    }
  } else if (sender == FDrpPenMtd) {
    EdtToolName->setText(QString::fromStdString(AliasParam().FItemName));
  } else if (FChkGrad && (sender == FChkGrad || sender == FDrpGrad)) {
    EdtToolName->setText(QString::fromStdU16String(FChkGrad->GetItemName(FChkGrad->SelectIndex())));
  } else {
    return;
  }
  // A name longer than the field shows its start, as a name is read.
  EdtToolName->setCursorPosition(0);
}

void TToolForm::ComboOptGrabberSizeChange() {
  if (FOptFrames && FOptFrames->changeGrabberSize) FOptFrames->changeGrabberSize(ComboOptGrabberSize->currentIndex());
}

void TToolForm::updateOldPanelLists(bool ft, bool te) {
  if (!FDrpPenMtd) return;
  TPaintMode M;
  const bool painting = toolDetailToPaintMode(M, FToolMode);
  if (painting && FDrpPenMtd->PaintMode() != M) {
    // The list shows the presets of the tool's paint mode; its own notices are not the
    // painter's choice.
    SStateGuard guard(FPalStat, psPenMtdUpdate);
    FDrpPenMtd->SetPaintMode(M);
  }
  const TPaintParam& a = AliasParam();
  EdtToolName->setVisible(!ft);
  EdtToolName->setEnabled(!ft && a.supports(ppItemName));
  ToolNameChange(FDrpPenMtd);
  FDrpPenMtd->setVisible(!ft && !te);
  redrawList(FDrpPenMtd);
  FBtnToolNew->setVisible(!ft && !te);
  FBtnToolDel->setVisible(!ft && !te);
  TzVListView* list = OptionList();
  FBtnToolNew->setEnabled(list && list->CanPutItem(-1));
  FBtnToolDel->setEnabled(list && list->CanDeleteItem(list->SelectIndex()));
  // Their tools use the frames.
  for (QWidget* c : std::initializer_list<QWidget*>{FDrpGrad, FPrevGrad, FBtnGradLine, FBtnGradRad, FBtnGradCir,
                                                    FBtnGradRet, FBtnGradInf, FBtnGradRemind, EdtGradRep,
                                                    ComboOptGrabberSize})
    c->hide();
  if (FLblGradRep) FLblGradRep->hide();
}

void TToolForm::applyOptionListDblClick() {
  const bool on = FProfile.OptionListDblClick;
  if (FDrpPenMtd) {
    const TListViewCommandTypes c = FDrpPenMtd->SupportCommand();
    FDrpPenMtd->SetSupportCommand(on ? TListViewCommandTypes(c | LvCmd(lvcEditDialog))
                                     : TListViewCommandTypes(c & ~LvCmd(lvcEditDialog)));
  }
  if (FOptFrames) FOptFrames->FFrameOptGradation->setSupportEditDailog(lvcEditDialog, on);
}

}  // namespace zv
