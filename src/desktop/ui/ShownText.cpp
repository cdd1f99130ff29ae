/*
 * Looks texts up in one Qt translation context; untranslated English comes back unchanged.
 */
#include "ui/ShownText.h"

#include <QCoreApplication>

namespace zv {

std::string trStd(const char* english) {
  return QCoreApplication::translate("Zelvane", english).toStdString();
}

}  // namespace zv
