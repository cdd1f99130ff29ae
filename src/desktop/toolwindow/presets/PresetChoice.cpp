// The tool window's side of choosing a brush preset from its list.
#include "toolwindow/ToolForm.h"

namespace zv {

bool TToolForm::ChoosePreset(int index) {
  CPenMethodMngr& list = FPresets->PenMtdMngr();
  CPenMethodObj* preset = list.getObj(index);
  TPaintMode mode;
  if (!preset || !GetPaintModeOfMethod(*preset, mode)) return false;
  list.setCurIndex(index);
  auto set = std::make_unique<TPaintParam>(mode);
  if (!set->Read(preset, false)) return false;
  FBrushes[mode] = std::move(set);
  BrushModeChosen(mode);
  UpdateOptionView(true);
  DispatchPaintParam();
  return true;
}

}  // namespace zv
