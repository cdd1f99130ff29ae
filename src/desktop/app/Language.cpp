#include "app/Language.h"

#include <QCoreApplication>
#include <QTranslator>

#include "document/layers/layer2.h"
#include "platform/Texts.h"

namespace zv {

namespace {

class TChineseTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char*, const char* source, const char*, int) const override {
    return ChineseTextOf(source);
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

QString ChineseTextOf(const char* english) {
  const char* zh = chineseTextOf(english);
  return zh ? QString::fromUtf8(zh) : QString();
}

bool InstallLanguage(const QLocale& locale) {
  const bool chinese = locale.language() == QLocale::Chinese;
  static TChineseTranslator* translator = nullptr;
  if (chinese && !translator) {
    translator = new TChineseTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
  } else if (!chinese && translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  setChineseTexts(chinese);
  SLayerNameWords& w = layerNameWords();
  w.layer = QCoreApplication::translate("Layers", "Layer ").toStdString();
  w.set = QCoreApplication::translate("Layers", "Layer Set ").toStdString();
  w.copy = QCoreApplication::translate("Layers", "copy").toStdString();
  return chinese;
}

}  // namespace zv
