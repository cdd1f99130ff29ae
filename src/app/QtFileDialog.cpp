#include "app/QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>

#include "app/OpenDocument.h"

namespace zv {

bool CQtFileDialog::execFileDialog(int kind, const std::string& start, std::string& chosen) {
  // The save kinds run from the documents' save (9) up to the shortcut keys' (17),
  // and the layer images' (19); every other kind opens.
  const bool save = (kind >= kDialogSaveDocument && kind <= 17) || kind == 19;
  const QString filter = kind == kDialogSaveDocument ? QStringLiteral("Zelvane document (*.zvi)")
                                                     : QStringLiteral("All files (*)");
  QWidget* owner = QApplication::activeWindow();
  const QString s = QString::fromStdString(start);
  const QString path = save ? QFileDialog::getSaveFileName(owner, QString(), s, filter)
                            : QFileDialog::getOpenFileName(owner, QString(), s, filter);
  if (path.isEmpty()) return false;
  chosen = path.toStdString();
  return true;
}

}  // namespace zv
