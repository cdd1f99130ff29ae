// Captions of the document windows: " *" for a modified paper, and when several
// windows show papers of one caption, this window is "(1)" and the others follow
// in the order they were opened.
#include <QRegularExpression>
#include <filesystem>

#include "docwindow/DrawWindow.h"
#include "docwindow/tools/ToolGeometry.h"

namespace zv {

std::vector<TDrawWindow*>& TDrawWindow::drawWindows() {
  static std::vector<TDrawWindow*> all;
  return all;
}

QString TDrawWindow::baseCaption(const QString& title) {
  static const QRegularExpression tail(QStringLiteral("( \\(\\d+\\))?$"));
  QString t = title;
  t.remove(tail);
  if (t.endsWith(QLatin1String(" *")))
    t.chop(2);
  else if (t.endsWith(QLatin1Char('*')))
    t.chop(1);
  return t;
}

void TDrawWindow::updateCaptions() {
  const QString base = baseCaption(windowTitle());
  std::vector<TDrawWindow*> same{this};
  for (TDrawWindow* w : drawWindows())
    if (w != this && w->Paper() && baseCaption(w->windowTitle()) == base) same.push_back(w);
  std::vector<bool> modified;
  for (TDrawWindow* w : same) modified.push_back(w->Paper()->Modified());
  const std::vector<std::string> t = numberedCaptions(base.toStdString(), modified);
  for (size_t i = 0; i < same.size(); ++i) same[i]->setWindowTitle(QString::fromStdString(t[i]));
}

void TDrawWindow::setDocumentName(const std::string& path) {
  // A playback builds its own paper; its name is the recording's.
  if (!FPaper || isEventPlaying()) return;
  FPaper->setFilename(path);
  refreshCaption();
}

void TDrawWindow::refreshCaption() {
  if (!FPaper || isEventPlaying()) return;
  // The window's number among those of one caption stays as it was.
  static const QRegularExpression number(QStringLiteral(" \\(\\d+\\)$"));
  const QString n = number.match(windowTitle()).captured(0);
  setWindowTitle(QString::fromStdString(FPaper->GetCaption()) + (FPaper->Modified() ? QStringLiteral(" *") : QString()) +
                 n);
}

std::string TDrawWindow::documentName() const {
  if (FPaper && !isEventPlaying() && !FPaper->Filename().empty())
    return std::filesystem::path(FPaper->Filename()).filename().string();
  return baseCaption(windowTitle()).toStdString();
}

}  // namespace zv
