/*
 * Edits the custom filter's weights, scale and offset on top of the common filter dialog. A change
 * in a field calls ValueChange; ReadControls rounds the fields into FCurData and packs them into
 * the model's current record. ExecCustomDialog attaches the core, runs the form and returns the
 * values on OK.
 */
#include "dialogs/filters/CustomDialog.h"

#include <QLabel>
#include <cstring>

#include "document/commands/PaperFilter.h"
#include "filters/FilterCodes.h"
#include "filters/FilterKernels.h"

namespace zv {

namespace {

// FNV-1a over the matrix: the record carries it in its reserved words, so a changed
// weight changes the record's bytes and the protocol's comparison previews anew.
uint64_t digest(const SFltCustom& c) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = reinterpret_cast<const uint8_t*>(&c);
  for (size_t i = 0; i < sizeof c; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

TFormCustom4::TFormCustom4(QWidget* parent) : TFormFilter(*findFilterByCode(kFltCustom), parent) {
  const auto edit = [this](TNumMngr& n, int x, int y, int w) {
    auto* e = new TNumEdit(m_body);
    e->setGeometry(x, y, w, 20);
    e->SetFormatString("%1.0f");
    e->SetAssociate(&n);
    n.OnChange = [this](TNumMngr*) {
      if (!m_updateNow) ValueChange(false);
    };
    return e;
  };
  for (int i = 0; i < 25; ++i) {
    NumM[size_t(i)] = std::make_unique<TNumMngr>();
    NumM[size_t(i)]->SetValues(0, -999, 999);
    // Five fields to a row: i = 7 is column 2, row 1, placed at x = 84, y = 24.
    EditM[size_t(i)] = edit(*NumM[size_t(i)], (i % 5) * 42, (i / 5) * 24, 38);
  }
  NumS.SetValues(1, 1, 9999);
  NumO.SetValues(0, -9999, 9999);
  auto* ls = new QLabel(QObject::tr("Scale"), m_body);
  ls->setGeometry(0, 128, 60, 20);
  edit(NumS, 60, 128, 60);
  auto* lo = new QLabel(QObject::tr("Offset"), m_body);
  lo->setGeometry(0, 152, 60, 20);
  edit(NumO, 60, 152, 60);
  // Default: the first matrix again.
  QObject::disconnect(m_default, nullptr, this, nullptr);
  QObject::connect(m_default, &QPushButton::clicked, this, [this] {
    setValues(initialCustom55Values());
    ValueChange(false);
  });
  layoutBody(208, 176);
}

// Holds back the change callbacks while the 27 numbers are set. The old flag is restored, not
// cleared, so a call during another update does not end that update's guard.
void TFormCustom4::setValues(const SFltCustom& c) {
  const bool was = m_updateNow;
  m_updateNow = true;
  for (int i = 0; i < 25; ++i) NumM[size_t(i)]->SetValue(float(c.matrix[i]));
  NumS.SetValue(float(c.scale));
  NumO.SetValue(float(c.offset));
  m_updateNow = was;
}

void TFormCustom4::LoadControls() {
  setValues(lastCustom55Values());
  // The callbacks were held back, so the record has to be filled by hand.
  ReadControls();
}

void TFormCustom4::ReadControls() {
  for (int i = 0; i < 25; ++i) FCurData.matrix[i] = fltRoundHalfAway(NumM[size_t(i)]->Value());
  FCurData.scale = fltRoundHalfAway(NumS.Value());
  FCurData.offset = fltRoundHalfAway(NumO.Value());
  sFltObjComplex h{};
  initFltObjComplex(h, 1, uint16_t(sizeof(SFltCustom)));
  // The record receives this pointer, not the matrix, so it is usable only while the dialog lives.
  h.data = reinterpret_cast<uint8_t*>(&FCurData);
  const uint64_t d = digest(FCurData);
  h.resv0 = uint32_t(d);
  h.resv1 = uint32_t(d >> 32);
  SFltRecord& r = m_model.CurParam();
  static_assert(sizeof h <= sizeof r.bytes);
  // Zeroing the rest keeps old bytes out of the comparison.
  std::memset(r.bytes, 0, sizeof r.bytes);
  std::memcpy(r.bytes, &h, sizeof h);
  r.len = kFltObjComplexLen;
}

void TFormCustom4::accept() {
  // Takes in the final state of the fields before CurData is read.
  ReadControls();
  StoredPreview(51) = CheckBoxPreview->isChecked();
  TDialogBaseForm::accept();
}

bool ExecCustomDialog(QWidget* parent, CFlt4Core& core, SFltCustom& values) {
  TFormCustom4 dlg(parent);
  if (!dlg.Attach(&core)) return false;
  const bool ok = dlg.exec() == QDialog::Accepted;
  // Runs after OK and cancel alike, while the form still exists.
  core.Revert(false);
  if (ok) values = dlg.CurData();
  return ok;
}

bool TQtFilterWindow::runCustomDialog(CFlt4Core& core, SFltCustom& values) {
  const TPreviewShown shown(*this, core);
  return ExecCustomDialog(m_parent, core, values);
}

}  // namespace zv
