// The custom 5 x 5 filter's dialog: twenty-five weights, the scale and the offset, with
// a preview frame.
#pragma once
#include <array>

#include "filters/fltObj.h"
#include "dialogs/filters/FilterDialog.h"

namespace zv {

class TFormCustom4 : public TFormFilter {
 public:
  explicit TFormCustom4(QWidget* parent = nullptr);
  const SFltCustom& CurData() const { return FCurData; }
  TNumMngr& Weight(int i) { return *NumM[size_t(i)]; }
  TNumMngr& Scale() { return NumS; }
  TNumMngr& Offset() { return NumO; }

 protected:
  void LoadControls() override;
  void ReadControls() override;
  void accept() override;

 private:
  SFltCustom FCurData{};
  std::array<std::unique_ptr<TNumMngr>, 25> NumM;
  std::array<TNumEdit*, 25> EditM{};
  TNumMngr NumS, NumO;
  void setValues(const SFltCustom& c);
};

bool ExecCustomDialog(QWidget* parent, CFlt4Core& core, SFltCustom& values);

}  // namespace zv
