// The caret's blink and the input method's composition font of a text typed on the
// canvas, kept beside the window's editor state while the edit runs.
#pragma once
#include <cstdint>
#include <string>

class QColor;
class QKeyEvent;
class QPalette;

namespace zv {

class TDrawWindow;

// The caret's blink, stepped by a 250 ms timer: with no key held the caret changes on
// every fourth tick (on for a second, off for a second); while a key is held it stays
// on. A key or a click shows it at once and starts the phase again, so that the caret
// is seen where it went.
struct SCaretBlink {
  bool bHasCaret = true;
  uint16_t FCaretInterval = 0;
  bool shown = true;  // the caret is on the screen
  void restart() {
    shown = true;
    bHasCaret = true;
    FCaretInterval = 0;
  }
  // One tick; true when the caret's visibility changed.
  bool tick(bool keyPressing) {
    const bool was = shown;
    if (keyPressing) {
      bHasCaret = false;
      shown = true;
    } else if (FCaretInterval != 0) {
      bHasCaret = !bHasCaret;
      FCaretInterval = 0;
      return false;
    } else if (!bHasCaret) {
      shown = !shown;
    }
    ++FCaretInterval;
    return shown != was;
  }
};

// The font the input method composes in, should it show a window of its own: the
// window's face at 16 points, with an at sign and a quarter turn for vertical text.
struct SImeCompositionFont {
  std::string face;
  int32_t height = 0;      // negative: the em height in pixels
  int32_t escapement = 0;  // tenths of a degree
  bool antialiased = false;
  bool operator==(const SImeCompositionFont&) const = default;
};

// One step of the caret's blink (the edit's timer runs it); whether the caret is on
// the screen now. Both do nothing without a running edit.
void textCaretTick(TDrawWindow& w);
bool textCaretShown(const TDrawWindow& w);

// The composition font: set for the text's direction when a composition starts, the
// earlier one put back when it ends. None without a running edit.
void changeImmCompositionFont(TDrawWindow& w, bool vert);
void initImmCompositionFont(TDrawWindow& w);
const SImeCompositionFont* imeCompositionFont(const TDrawWindow& w);

// The tint laid over the selected characters: the palette's highlight, partly through.
QColor textSelectionTint(const QPalette& palette);

// While text is typed: the key is one the editor takes before any shortcut (editing
// and caret keys, Escape, typed characters; never Ctrl or Alt shortcuts).
bool textTakesKey(const TDrawWindow& w, const QKeyEvent& k);

}  // namespace zv
