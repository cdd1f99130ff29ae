#include "app/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "document/layers/layer2.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// Our catalogues keep every text in one context: a text reads the same in a menu, a
// dialog of ours or one of Qt's, so a text asked for in a context the catalogue does
// not name is looked up there. A translator may still give one context a text of its
// own.
class TCatalogueTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isNull()) text = QTranslator::translate(kTextCatalogueContext, source, disambiguation, n);
    return text;
  }
};

struct SInstalled {
  QTranslator* ours = nullptr;
  QTranslator* qt = nullptr;
};

void removeInstalled(SInstalled& s) {
  for (QTranslator** t : {&s.ours, &s.qt}) {
    if (!*t) continue;
    QCoreApplication::removeTranslator(*t);
    delete *t;
    *t = nullptr;
  }
}

}  // namespace

QStringList TextCatalogueFolders() {
  const QString dir = QCoreApplication::applicationDirPath();
  return {QDir::cleanPath(dir + QStringLiteral("/../share/zelvane/translations")),
          dir + QStringLiteral("/translations")};
}

bool InstallLanguage(const QLocale& locale, const QStringList& folders) {
  static SInstalled installed;
  removeInstalled(installed);
  auto ours = std::make_unique<TCatalogueTranslator>();
  bool found = false;
  for (const QString& folder : folders) {
    if (ours->load(locale, QStringLiteral("zelvane"), QStringLiteral("_"), folder)) {
      found = true;
      break;
    }
  }
  // The engine reads the very file Qt found; one that Qt took but the engine cannot
  // read is no catalogue at all, or the program would speak two languages.
  if (found && !useTextCatalogue(QFile::encodeName(ours->filePath()).toStdString())) found = false;
  if (found) {
    // Qt's own dialogs and buttons in the same language, where Qt ships it; ours,
    // installed last, is asked first.
    auto qt = std::make_unique<QTranslator>();
    const QLocale language(ours->language());
    if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      installed.qt = qt.release();
      QCoreApplication::installTranslator(installed.qt);
    }
    installed.ours = ours.release();
    QCoreApplication::installTranslator(installed.ours);
  } else {
    useNoTextCatalogue();
  }
  SLayerNameWords& w = layerNameWords();
  w.layer = QCoreApplication::translate("Layers", "Layer ").toStdString();
  w.set = QCoreApplication::translate("Layers", "Layer Set ").toStdString();
  w.copy = QCoreApplication::translate("Layers", "copy").toStdString();
  return found;
}

}  // namespace zv
