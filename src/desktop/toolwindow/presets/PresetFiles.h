// The tool window's preset sets and their files: the brush list, the nib list, the
// swatches, the gradient sets and the screen-tone sets with their default start-up files (copied from
// the installed program's preset folder into the user's on first run), loads and saves
// with a path or through the file dialog, the save question at exit, and the guard of
// the New and Delete buttons under the brush and nib lists.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "profile/AppProfile.h"
#include "brush/penPresets.h"
#include "files/GradientSet.h"
#include "files/Swatch.h"
#include "files/ToneSet.h"

namespace zv {

// The save kinds of the five preset sets.
enum TOpenFilterType : uint8_t { ofPenMethodsW, ofPenShapesW, ofColorPalettesW, ofGradientsW, ofScreenTonesW };

// The default file of every kind, in the order the tool window loads them.
extern const char* const kDefaultPresetFiles[5];

class TPresetFiles {
 public:
  explicit TPresetFiles(CAppProfile& profile);
  ~TPresetFiles();

  CPenMethodMngr& PenMtdMngr() { return *FPenMtdMngr; }
  CPenShapeMngr& PenNibMngr() { return *FPenNibMngr; }
  TSwatchMngr& SwtMngr() { return *FSwtMngr; }
  CGradMngr& GradMngr() { return *FGradMngr; }
  CToneMngr& ToneMngr() { return *FToneMngr; }
  const std::string& PenMtdPath() const { return FPenMtdMngr->LastPath(); }
  const std::string& PenNibPath() const { return FPenNibMngr->LastPath(); }
  const std::string& SwatchPath() const { return FSwtMngr->LastPath(); }
  const std::string& GradPath() const { return FGradMngr->LastPath(); }
  const std::string& TonePath() const { return FToneMngr->LastPath(); }

  // The program's own preset folder when it was installed; empty otherwise.
  std::string InstalledPresetDir() const;
  // Empties a profile file that lies in the program's own preset folder.
  void forgetShipped(std::string& file) const;
  // Every default load in the tool window's order, each with make.
  void LoadDefaults();

  bool LoadDefaultPMT(bool make);
  bool LoadPMT(const std::string& path, bool append);
  bool LoadPMT(bool append);
  bool SavePMT(const std::string& path);
  bool SavePMT();
  bool LoadDefaultPSH(bool make);
  bool LoadPSH(const std::string& path, bool append);
  bool LoadPSH(bool append);
  bool SavePSH(const std::string& path);
  bool SavePSH();
  bool LoadDefaultZPL(bool make);
  bool LoadZPL(const std::string& path, bool append);
  bool LoadZPL(bool append);
  bool SaveZPL(const std::string& path);
  bool SaveZPL();
  bool LoadDefaultZGS(bool make);
  bool LoadZGS(const std::string& path, bool append);
  bool LoadZGS(bool append);
  bool SaveZGS(const std::string& path);
  bool SaveZGS();
  bool LoadDefaultZTS(bool make);
  bool LoadZTS(const std::string& path, bool append);
  bool LoadZTS(bool append);
  bool SaveZTS(const std::string& path);
  bool SaveZTS();

  // The preset pop-ups keep their settings in this profile and run their set commands
  // (revert, append, replace, save) through these sets, until this object goes.
  void BindPopups();
  // A load (empty path: through the dialog) or a save (through the dialog) by list kind:
  // 0 brushes, 1 nibs, 2 swatches, 3 gradients, 4 tones.
  bool LoadByKind(int kind, const std::string& path, bool append);
  bool SaveByKind(int kind);

  // Saves one modified list at exit; true: the caller may go on.
  bool SavePreset(TOpenFilterType kind, bool overwrite, bool confirm);
  // The exit question over every modified list, as PresetSaveAsQuit asks (0 ask, 1 save
  // silently where the file still exists, 2 leave them).
  bool CanClose();
  // Whether the list of that kind holds changes not yet saved.
  bool modified(TOpenFilterType k) const;

  // The lists refreshed after a load (the flag: appended).
  std::function<void(bool)> afterLoadNib, afterLoadSwatch, afterLoadGrad, afterLoadTone;
  // The Yes / No / Cancel question (mrYes, mrNo, mrCancel); the message box by default.
  std::function<int32_t(const std::string&)> ask;

 private:
  // Saves through save; a failed write is reported and the caller goes on.
  static bool saveOrWarn(const std::function<bool(const std::string&)>& save, const std::string& path);
  CAppProfile& FProfile;
  bool FBoundPopups = false;
  std::unique_ptr<CPenMethodMngr> FPenMtdMngr;
  std::unique_ptr<CPenShapeMngr> FPenNibMngr;
  std::unique_ptr<TSwatchMngr> FSwtMngr;
  std::unique_ptr<CGradMngr> FGradMngr;
  std::unique_ptr<CToneMngr> FToneMngr;
};

// A gradient set loaded from or saved to a file the user picks in the file dialog.
bool LoadGradientsAsking(CGradMngr& m, bool append);
bool SaveGradientsAsking(CGradMngr& m);

// The New and Delete buttons under the brush and nib lists work only while the attached
// document window (if any) accepts edit commands.
bool PresetButtonsAllowed(bool hasWindow, bool windowAcceptsEdit);
// The delete question is skipped while Alt is held (key state bit 2).
bool PresetDeleteNeedsQuestion(uint32_t keyState);

}  // namespace zv
