#include "app/Language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstring>

#include "document/layers/layer2.h"

namespace zv {

namespace {

// English text and its Chinese form, whichever context asks for it.
struct SText {
  const char* en;
  const char* zh;
};
constexpr SText kChinese[] = {
    {"Layer ", "图层"},
    {"Layer Set ", "图层组"},
    {"copy", "拷贝"},
    {"Save the changed %1?", "要保存已更改的%1吗?"},
    {"brush set", "画笔集"},
    {"nib set", "笔尖集"},
    {"swatches", "色板"},
    {"gradient set", "渐变集"},
    {"tone set", "网点集"},
};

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
  if (!english) return {};
  for (const SText& t : kChinese)
    if (std::strcmp(t.en, english) == 0) return QString::fromUtf8(t.zh);
  return {};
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
  SLayerNameWords& w = layerNameWords();
  w.layer = QCoreApplication::translate("Layers", "Layer ").toStdString();
  w.set = QCoreApplication::translate("Layers", "Layer Set ").toStdString();
  w.copy = QCoreApplication::translate("Layers", "copy").toStdString();
  return chinese;
}

}  // namespace zv
