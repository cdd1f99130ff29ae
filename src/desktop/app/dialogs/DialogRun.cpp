/*
 * Shows dialogs modally and ties a number model to its edit and optional track bar. Bar moves go
 * into the model through OnChange, and model changes reach the bar through syncTrack, with two
 * flags stopping the echo.
 */
#include "app/dialogs/DialogRun.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "app/MainForm.h"

namespace zv {

std::function<int(QDialog&)> RunModalDialog = [](QDialog& form) {
  if (TMainForm* m = TMainForm::instance()) return m->doShowModal(form);
  return form.exec();
};

SDlgNum::~SDlgNum() {
  // The bar's callback holds this object and the edit points to num, so both links are cut before
  // they dangle. The parent owns the widgets, which must still exist here.
  if (trk) trk->OnChange = nullptr;
  if (edt) edt->SetAssociate(nullptr);
}

void SDlgNum::make(QWidget* parent, int x, int y, int w, const std::string& format, float value, float lo,
                   float hi, int trackW) {
  num.SetValues(value, lo, hi);
  num.SetValueDefault(value);
  edt = new TNumEdit(parent);
  edt->setGeometry(x, y, w, 22);
  edt->SetFormatString(format);
  edt->SetAssociate(&num);
  if (trackW > 0) {
    trk = new TGraphicTrackbar(parent);
    trk->setGeometry(x + w + 6, y + 5, trackW, 12);
    trk->SetPosition(num.Position());
    trk->OnChange = [this](TGraphicTrackbar* t) {
      // syncing marks a move made by syncTrack, which must not write back; fromTrack keeps
      // syncTrack from moving the bar while the user's own move is being applied.
      if (syncing) return;
      fromTrack = true;
      num.SetPosition(t->Position());
      fromTrack = false;
    };
  }
}

void SDlgNum::setEnabled(bool on) {
  if (edt) edt->setEnabled(on);
  if (trk) trk->setEnabled(on);
}

void SDlgNum::setWholeNumbers() {
  if (!edt) return;
  // The range decides whether a minus is allowed, so make() has to run first.
  const bool minus = num.ValueMin() < 0;
  edt->setValidator(new QRegularExpressionValidator(
      QRegularExpression(minus ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*")), edt));
}

void SDlgNum::syncTrack() {
  if (!trk || fromTrack) return;
  syncing = true;
  trk->SetPosition(num.Position());
  syncing = false;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  // A label shows its mnemonic only with a buddy; these captions have none.
  QString t = text;
  t.remove(QLatin1Char('&'));
  auto* l = new QLabel(t, parent);
  l->setGeometry(x, y, w, h);
  return l;
}

}  // namespace zv
