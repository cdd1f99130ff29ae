/*
 * Lets the user pick a gradient from the program's own list and previews it as a map over the
 * layer. The record carries the chosen colour slots as a pointer into that list, so the choice
 * must be copied out before the form goes. Picking may move the list's current gradient, and the
 * destructor moves it back. The window's side keeps its own copy of the gradient, which a command
 * can hold across the dialog and which OK overwrites in place.
 */
#include "dialogs/filters/GradientMapDialog.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <cstring>

#include "document/Paper.h"
#include "files/GradientSet.h"
#include "filters/FilterCodes.h"
#include "panels/colour/GradientListView.h"

namespace zv {

// Written only by accept, so Cancel leaves the last accepted setting.
bool& TFormGradientMap4::StoredReverse() {
  static bool stored = false;
  return stored;
}

TFormGradientMap4::TFormGradientMap4(CGradMngr* gradients, QWidget* parent)
    : TFormFilter(*findFilterByCode(kFltGradientMap), parent), m_gradients(gradients) {
  if (m_default) m_default->hide();  // nothing here has a default
  auto* label = new QLabel(QObject::tr("Gradient"), m_body);
  label->setGeometry(0, 0, 200, 18);
  FDrpGrad = new TGradientListView(m_body);
  FDrpGrad->SetListType(lvListS);
  FDrpGrad->SetSupportCommand(LvCmd(lvcSelect));
  FDrpGrad->setGeometry(0, 20, 208, 160);
  // Noted before the list is attached, so that it is the index from before the dialog; -1 without
  // a gradient list.
  OldIndex = gradients ? gradients->getCurIndex() : -1;
  FDrpGrad->Attach(gradients);
  FDrpGrad->OnChange = [this](TzVListView*) { ValueChange(false); };
  ChkR = new QCheckBox(QObject::tr("Reverse"), m_body);
  ChkR->setGeometry(0, 188, 200, 20);
  QObject::connect(ChkR, &QCheckBox::toggled, this, [this] { ValueChange(false); });

  // The list's styles by the number the list knows them by.
  m_styles = new QMenu(this);
  auto* group = new QActionGroup(m_styles);
  const std::pair<const char*, TListViewType> styles[] = {
      {QT_TR_NOOP("Text only"), lvText}, {QT_TR_NOOP("Small list"), lvListS}, {QT_TR_NOOP("List"), lvListM}, {QT_TR_NOOP("Large list"), lvListL},
      {QT_TR_NOOP("Small icons"), lvIconS}, {QT_TR_NOOP("Icons"), lvIconM}, {QT_TR_NOOP("Large icons"), lvIconL}};
  for (const auto& [caption, type] : styles) {
    QAction* a = m_styles->addAction(QObject::tr(caption));
    a->setCheckable(true);
    a->setData(int(type));
    group->addAction(a);
    QObject::connect(a, &QAction::triggered, this, [this, t = type] { FDrpGrad->SetListType(t); });
  }
  QObject::connect(m_styles, &QMenu::aboutToShow, this, [this] {
    // The marks are set as the menu opens, from the list's present style. setChecked does not emit
    // triggered, so the style is not applied again.
    for (QAction* a : m_styles->actions()) a->setChecked(a->data().toInt() == int(FDrpGrad->ListType()));
  });
  FDrpGrad->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FDrpGrad, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& p) { m_styles->popup(FDrpGrad->mapToGlobal(p)); });
  layoutBody(208, 210);
}

TFormGradientMap4::~TFormGradientMap4() {
  // The callback goes first, so neither detaching nor moving the selection back can call into a
  // form being destroyed. The old index is checked again because the list may have changed
  // meanwhile.
  FDrpGrad->OnChange = nullptr;
  FDrpGrad->Detach();
  if (m_gradients && m_gradients->isValidIndex(OldIndex) && m_gradients->getCurIndex() != OldIndex)
    m_gradients->setCurGrad(OldIndex);
}

bool TFormGradientMap4::Attach(CFlt4Core* core) {
  // Kept before the base Attach, because ReadControls looks up the layer's mask protection through
  // it.
  m_core = core;
  return TFormFilter::Attach(core);
}

const CColorSlotGroup* TFormGradientMap4::Chosen() const {
  const CGradObj* g = FDrpGrad->GetItemRef(FDrpGrad->SelectIndex());
  return g ? g->getColorSlotGroup() : nullptr;
}

void TFormGradientMap4::LoadControls() {
  // The reverse box comes from the stored setting and the gradient from the list, so the record is
  // built from the controls here, not the other way round.
  ChkR->setChecked(StoredReverse());
  ReadControls();
}

// The record holds the chosen group by reference: choosing another gradient changes the
// bytes, so the protocol's comparison sees it.
void TFormGradientMap4::ReadControls() {
  SFltRecord& r = m_model.CurParam();
  sFltObjGradientMap g;
  initFltObjGradientMap(g);
  g.crsg = const_cast<CColorSlotGroup*>(Chosen());
  g.reverse = ChkR->isChecked();
  g.protect = m_core && m_core->LayerData() && m_core->LayerData()->MaskProtected();
  static_assert(sizeof g <= sizeof r.bytes);
  // Clearing the whole array keeps leftover bytes behind the struct from passing for a change when
  // records are compared.
  std::memset(r.bytes, 0, sizeof r.bytes);
  std::memcpy(r.bytes, &g, sizeof g);
  // Without a gradient the kernel refuses the record, so nothing is previewed.
  r.len = kFltObjGradientMapLen;
}

void TFormGradientMap4::accept() {
  ReadControls();
  StoredReverse() = ChkR->isChecked();
  StoredPreview(54) = CheckBoxPreview->isChecked();
  // Skips TFormFilter::accept and goes to the base dialog, so the reverse and preview boxes are
  // stored here.
  TDialogBaseForm::accept();
}

bool ExecGradientMapDialog(QWidget* parent, CGradMngr* gradients, CFlt4Core& core, bool& reverse,
                           CColorSlotGroup& chosen) {
  if (!gradients) return false;
  TFormGradientMap4 dlg(gradients, parent);
  if (!dlg.Attach(&core)) return false;
  const bool ok = dlg.exec() == QDialog::Accepted;
  core.Revert(false);
  // OK with nothing selected counts as a cancel, and neither output is touched. Otherwise the
  // slots are copied while the form still exists.
  if (!ok || !dlg.Chosen()) return false;
  reverse = dlg.ChkR->isChecked();
  chosen = *dlg.Chosen();
  return true;
}

}  // namespace zv

namespace zv {

const CColorSlotGroup* TQtFilterWindow::currentGradient() {
  if (!m_gradients) return nullptr;
  // A gradient under modification goes before the active one. Each call replaces the held copy, so
  // a pointer from an earlier call no longer holds.
  const CGradObj* g = m_gradients->getCurModGrad() ? m_gradients->getCurModGrad() : m_gradients->getActiveGrad();
  if (!g || !g->getColorSlotGroup()) return nullptr;
  m_chosen = std::make_unique<CColorSlotGroup>(*g->getColorSlotGroup());
  return m_chosen.get();
}

bool TQtFilterWindow::runGradientMapDialog(CFlt4Core& core, bool& reverse) {
  CColorSlotGroup chosen;
  {
    const TPreviewShown shown(*this, core);
    if (!ExecGradientMapDialog(m_parent, m_gradients, core, reverse, chosen)) return false;
  }
  // Assigning into the existing object keeps the address that currentGradient handed out; a new
  // object would leave the waiting command with a dangling pointer.
  if (m_chosen)
    *m_chosen = chosen;
  else
    m_chosen = std::make_unique<CColorSlotGroup>(chosen);
  return true;
}

}  // namespace zv
