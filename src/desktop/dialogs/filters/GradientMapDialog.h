// The gradient map's dialog: the program's gradient list beside a preview frame, and the
// reverse box. The gradient chosen here serves this filter only: closing the dialog
// selects the list's earlier gradient again.
#pragma once
#include <QMenu>

#include "brush/Gradient.h"
#include "dialogs/filters/FilterDialog.h"

namespace zv {

class CGradMngr;
class TGradientListView;

class TFormGradientMap4 : public TFormFilter {
 public:
  TFormGradientMap4(CGradMngr* gradients, QWidget* parent = nullptr);
  ~TFormGradientMap4() override;
  bool Attach(CFlt4Core* core) override;
  TGradientListView* List() const { return FDrpGrad; }
  QCheckBox* ChkR = nullptr;
  // The chosen gradient's colour slots (none when the list is empty).
  const CColorSlotGroup* Chosen() const;
  // The pop-up menu of list styles, its entries checked as the list shows.
  QMenu* StyleMenu() const { return m_styles; }
  static bool& StoredReverse();

 protected:
  void LoadControls() override;
  void ReadControls() override;
  void accept() override;

 private:
  CGradMngr* m_gradients;
  CFlt4Core* m_core = nullptr;
  TGradientListView* FDrpGrad = nullptr;
  QMenu* m_styles = nullptr;
  int OldIndex = -1;
};

// Runs the dialog over the core: true on OK with the reverse flag and a copy of the
// chosen gradient. False without a gradient list.
bool ExecGradientMapDialog(QWidget* parent, CGradMngr* gradients, CFlt4Core& core, bool& reverse,
                           CColorSlotGroup& chosen);

}  // namespace zv
