// What the document window keeps while a text is typed on its canvas.
#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "pixels/exUtils.h"

namespace zv {

class TDrawWindow;
class TFontWindow2;
struct SUndoTextState;

// Takes the window's keys and input-method events before its own handlers while the
// editor runs, so that typed letters never reach shortcuts or temporary tools.
class TTextEditFilter : public QObject {
 public:
  explicit TTextEditFilter(TDrawWindow& w) : FWindow(w) {}
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TDrawWindow& FWindow;
};

struct SCanvasTextEdit {
  explicit SCanvasTextEdit(TDrawWindow& w) : filter(w) {}
  ~SCanvasTextEdit();
  int32_t FOldLayerIdx = -1;
  // The text layer typed into; for a new text, -1 until its first character shows.
  int32_t layer = -1;
  bool isNew = false;
  // The layer's own state before the edit: it goes back before the edit is recorded,
  // so that the command's undo record holds the text as it was.
  std::unique_ptr<SUndoTextState> before;
  TPoint FFirstPos{0, 0}, FLastpos{0, 0};
  bool moving = false;  // the press was outside the text: a drag moves it
  bool composing = false;
  TTextEditFilter filter;
  QPointer<TFontWindow2> FDlgFont;
};

}  // namespace zv
