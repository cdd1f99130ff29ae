/*
 * Keeps one program-wide pointer without owning it, and substitutes a do-nothing instance while it
 * is null.
 */
#include "docwindow/ToolWindow.h"

namespace zv {

namespace {

IToolWindow*& current() {
  static IToolWindow* tw = nullptr;
  return tw;
}

}  // namespace

IToolWindow& toolWindow() {
  static IToolWindow quiet;
  return current() ? *current() : quiet;
}

void setToolWindow(IToolWindow* tw) {
  current() = tw;
}

}  // namespace zv
