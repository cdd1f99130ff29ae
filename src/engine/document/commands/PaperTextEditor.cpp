// The paper keeps the in-place text editor while a text is typed, so that the merge
// and the window's gates know text is being edited.
#include "document/Paper.h"
#include "text/fontTextEditor.h"

namespace zv {

TFontTextEditor* TPaper::createCustomTextEditor(TPoint pos, const sBox& box, const TFontList* list, bool toMask) {
  destroyCustomTextEditor(false);
  auto ed = std::make_unique<TFontTextEditor>(pos, box, list, toMask);
  // Points are the document's: 72 points make an inch of its pixels.
  ed->setPixelsPerInch(m_paperDPI);
  FCustomTextEditor = ed.release();
  FHasCustomTextEditor = true;
  return FCustomTextEditor;
}

void TPaper::destroyCustomTextEditor(bool) {
  delete FCustomTextEditor;
  FCustomTextEditor = nullptr;
  FHasCustomTextEditor = false;
}

}  // namespace zv
