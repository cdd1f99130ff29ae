/*
 * Loads, saves and guards five preset lists, each held by its own manager. A default load first
 * drops a profile path into the program's own folder, then tries the user's file and can fall back
 * to a built-in set; successful loads of all lists but the brushes end in an after-load callback.
 * At exit CanClose walks the modified lists through SavePreset, which picks silent save, question
 * or dialog, and saveOrWarn does the writing. The pop-up menus reach the same loads and saves
 * through the global PresetSetCommands, whose handlers hold this object until its destructor
 * clears them.
 */
#include "toolwindow/presets/PresetFiles.h"
#include "ui/ShownText.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/PenPresetFile.h"
#include "panels/presets/PresetPopup.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "ui/MessageBox.h"

namespace zv {

namespace fs = std::filesystem;

// Same order as TOpenFilterType and the kind numbers of LoadByKind, so entry 3 is the gradient
// file.
const char* const kDefaultPresetFiles[5] = {"default.pmt", "default.psh", "default.zpl", "default.zgs",
                                            "default.zts"};

namespace {

// Kinds passed to the file dialog, which must agree with the dialog's own numbering.
constexpr int kDialogOpenGradients = 6;
constexpr int kDialogSaveGradients = 15;
constexpr int kDialogSaveSwatches = 14;

// The display names of the five sets, as the save question names them.
const char* const kSetNames[5] = {QT_TRANSLATE_NOOP("Presets", "brush set"), QT_TRANSLATE_NOOP("Presets", "nib set"),
                                  QT_TRANSLATE_NOOP("Presets", "swatches"), QT_TRANSLATE_NOOP("Presets", "gradient set"),
                                  QT_TRANSLATE_NOOP("Presets", "tone set")};

// The error_code overload makes an unreadable path count as no file instead of throwing.
bool isFile(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

}  // namespace

// Without a window the second flag is ignored and the buttons work.
bool PresetButtonsAllowed(bool hasWindow, bool windowAcceptsEdit) {
  return !hasWindow || windowAcceptsEdit;
}

// Tests a single bit, so other keys held at the same time do not matter: 3 skips the question, 1
// asks it.
bool PresetDeleteNeedsQuestion(uint32_t keyState) {
  return (keyState & 2u) == 0;
}

// The profile is kept by reference and its file paths are changed by the default loads, so it must
// outlive this object.
TPresetFiles::TPresetFiles(CAppProfile& profile)
    : ask([](const std::string& q) { return AskYesNoOrCancel(q); }),
      FProfile(profile),
      FPenMtdMngr(std::make_unique<CPenMethodMngr>()),
      FPenNibMngr(std::make_unique<CPenShapeMngr>()),
      FSwtMngr(std::make_unique<TSwatchMngr>()),
      FGradMngr(std::make_unique<CGradMngr>(true)),
      FToneMngr(std::make_unique<CToneMngr>()) {}

// The commands set by BindPopups capture this and would dangle after destruction. An object that
// never bound leaves them alone, and the pop-up profile is reset only while it is still this
// object's.
TPresetFiles::~TPresetFiles() {
  if (!FBoundPopups) return;
  PresetSetCommands = {};
  if (PresetPopupProfile() == &FProfile) SetPresetPopupProfile(nullptr);
}

void TPresetFiles::BindPopups() {
  // Tells the destructor that there are global hooks to take down.
  FBoundPopups = true;
  SetPresetPopupProfile(&FProfile);
  PresetSetCommands.load = [this](int kind, const std::string& path, bool append) {
    return LoadByKind(kind, path, append);
  };
  PresetSetCommands.save = [this](int kind) { return SaveByKind(kind); };
}

bool TPresetFiles::LoadByKind(int kind, const std::string& path, bool append) {
  // This local flag hides the member callback ask. An empty path selects the overload that opens
  // the file dialog.
  const bool ask = path.empty();
  switch (kind) {
    case 0: return ask ? LoadPMT(append) : LoadPMT(path, append);
    case 1: return ask ? LoadPSH(append) : LoadPSH(path, append);
    case 2: return ask ? LoadZPL(append) : LoadZPL(path, append);
    case 3: return ask ? LoadZGS(append) : LoadZGS(path, append);
    case 4: return ask ? LoadZTS(append) : LoadZTS(path, append);
    default: return false;
  }
}

bool TPresetFiles::SaveByKind(int kind) {
  switch (kind) {
    case 0: return SavePMT();
    case 1: return SavePSH();
    case 2: return SaveZPL();
    case 3: return SaveZGS();
    case 4: return SaveZTS();
    default: return false;
  }
}

// An empty result tells the callers that there is no shipped folder to compare with or copy from.
std::string TPresetFiles::InstalledPresetDir() const {
  if (!FProfile.UseInstaller || FProfile.appPath.empty()) return {};
  return (fs::path(FProfile.appPath) / "preset").string();
}

void TPresetFiles::forgetShipped(std::string& file) const {
  // An older profile may name the program's own copy; the user's copy is used instead,
  // so that the save at exit never writes into the program's folder.
  const std::string shipped = InstalledPresetDir();
  // Without a user folder there is no other copy to turn to, so the name is kept.
  if (file.empty() || shipped.empty() || FProfile.presetPath.empty()) return;
  std::error_code ec;
  // Canonical paths make differently spelled names of one folder compare equal, and the weak form
  // also accepts a path whose last parts do not exist. Only the file's direct parent is compared,
  // so a file in a subfolder of the preset folder is kept.
  const fs::path dir = fs::weakly_canonical(shipped, ec), at = fs::weakly_canonical(fs::path(file).parent_path(), ec);
  // If the user's preset folder is the shipped folder itself, clearing the name would only lead
  // back to it, so it stays.
  if (!ec && at == dir && fs::weakly_canonical(FProfile.presetPath, ec) != dir) file.clear();
}

// The results are ignored, so a list that fails to load does not keep the following ones from
// loading.
void TPresetFiles::LoadDefaults() {
  LoadDefaultPMT(true);
  LoadDefaultPSH(true);
  LoadDefaultZPL(true);
  LoadDefaultZGS(true);
  LoadDefaultZTS(true);
}

// ---- brushes

bool TPresetFiles::LoadDefaultPMT(bool make) {
  // Has to come before the load, which would otherwise open the shipped file. Brushes have no
  // after-load callback, so the result is simply returned.
  forgetShipped(FProfile.brushFile);
  return loadDefault(*FPenMtdMngr, FProfile.brushFile, FProfile.presetPath, InstalledPresetDir(), make);
}
bool TPresetFiles::LoadPMT(const std::string& path, bool append) {
  return LoadPenMethods(*FPenMtdMngr, path, append);
}
bool TPresetFiles::LoadPMT(bool append) {
  return LoadPenMethods(*FPenMtdMngr, append);
}
bool TPresetFiles::SavePMT(const std::string& path) {
  return SavePenMethods(*FPenMtdMngr, path);
}
bool TPresetFiles::SavePMT() {
  return SavePenMethods(*FPenMtdMngr);
}

// ---- nibs

bool TPresetFiles::LoadDefaultPSH(bool make) {
  forgetShipped(FProfile.nibFile);
  const bool ok = loadDefault(*FPenNibMngr, FProfile.nibFile, FProfile.presetPath, InstalledPresetDir(), make);
  // A default load replaces the list, hence false for appended. The callback runs only on success,
  // so a failed load triggers no refresh.
  if (ok && afterLoadNib) afterLoadNib(false);
  return ok;
}
bool TPresetFiles::LoadPSH(const std::string& path, bool append) {
  const bool ok = LoadPenShapes(*FPenNibMngr, path, append);
  if (ok && afterLoadNib) afterLoadNib(append);
  return ok;
}
bool TPresetFiles::LoadPSH(bool append) {
  const bool ok = LoadPenShapes(*FPenNibMngr, append);
  if (ok && afterLoadNib) afterLoadNib(append);
  return ok;
}
bool TPresetFiles::SavePSH(const std::string& path) {
  return SavePenShapes(*FPenNibMngr, path);
}
bool TPresetFiles::SavePSH() {
  return SavePenShapes(*FPenNibMngr);
}

// ---- swatches

bool TPresetFiles::LoadDefaultZPL(bool make) {
  forgetShipped(FProfile.palFile);
  const bool ok = LoadDefaultSwatches(*FSwtMngr, FProfile.palFile, FProfile.presetPath, InstalledPresetDir(), make);
  if (ok && afterLoadSwatch) afterLoadSwatch(false);
  return ok;
}
bool TPresetFiles::LoadZPL(const std::string& path, bool append) {
  const bool ok = FSwtMngr->Load(path, append);
  if (ok && afterLoadSwatch) afterLoadSwatch(append);
  return ok;
}
bool TPresetFiles::LoadZPL(bool append) {
  // The overload without a path leaves the choice of file to the manager; the refresh afterwards
  // is the same as for a given path.
  const bool ok = FSwtMngr->Load(append);
  if (ok && afterLoadSwatch) afterLoadSwatch(append);
  return ok;
}
bool TPresetFiles::SaveZPL(const std::string& path) {
  return FSwtMngr->Save(path);
}
bool TPresetFiles::SaveZPL() {
  return FSwtMngr->Save();
}

// ---- gradients

bool TPresetFiles::LoadDefaultZGS(bool make) {
  // A reference into the profile, so the path chosen below is also what the profile keeps.
  std::string& file = FProfile.gradFile;
  forgetShipped(file);
  // With an empty or stale gradFile and a presetPath of /data/preset, the name becomes
  // /data/preset/default.zgs, and the shipped file is installed there only if none exists yet.
  if (!isFile(file) && !FProfile.presetPath.empty()) {
    file = (fs::path(FProfile.presetPath) / "default.zgs").string();
    if (!isFile(file)) InstallPresetFile(FProfile.presetPath, InstalledPresetDir(), "default.zgs");
  }
  // The file is tested again, because the install may have produced nothing. A missing or
  // unreadable file then leads to the built-in set, but only with make.
  bool ok = isFile(file) && FGradMngr->load(file, false);
  if (!ok && make) ok = FGradMngr->makeDefault();
  if (ok && afterLoadGrad) afterLoadGrad(false);
  return ok;
}
bool TPresetFiles::LoadZGS(const std::string& path, bool append) {
  const bool ok = FGradMngr->load(path, append);
  if (ok && afterLoadGrad) afterLoadGrad(append);
  return ok;
}
bool TPresetFiles::LoadZGS(bool append) {
  const bool ok = LoadGradientsAsking(*FGradMngr, append);
  if (ok && afterLoadGrad) afterLoadGrad(append);
  return ok;
}
bool TPresetFiles::SaveZGS(const std::string& path) {
  return FGradMngr->save(path);
}
bool TPresetFiles::SaveZGS() {
  return SaveGradientsAsking(*FGradMngr);
}

bool LoadGradientsAsking(CGradMngr& m, bool append) {
  // The dialog gets the manager's last path; the lambda carries the append flag to the load of the
  // chosen file.
  return withAskedPath(kDialogOpenGradients, m.LastPath(),
                       [&](const std::string& path) { return m.load(path, append); });
}

bool SaveGradientsAsking(CGradMngr& m) {
  return withAskedPath(kDialogSaveGradients, m.LastPath(),
                       [&](const std::string& path) { return m.save(path); });
}

// ---- screen tones

bool TPresetFiles::LoadDefaultZTS(bool make) {
  forgetShipped(FProfile.toneFile);
  // With neither a preset folder nor an existing tone file there is nothing to read or copy to, so
  // the built-in set is made directly, or the load fails without make. An existing file goes
  // through loadDefault even when the folder is empty.
  const bool ok = FProfile.presetPath.empty() && !isFile(FProfile.toneFile)
                      ? make && FToneMngr->makeDefault()
                      : loadDefault(*FToneMngr, FProfile.toneFile, FProfile.presetPath, InstalledPresetDir(), make);
  if (ok && afterLoadTone) afterLoadTone(false);
  return ok;
}
bool TPresetFiles::LoadZTS(const std::string& path, bool append) {
  const bool ok = LoadToneSet(*FToneMngr, path, append);
  if (ok && afterLoadTone) afterLoadTone(append);
  return ok;
}
bool TPresetFiles::LoadZTS(bool append) {
  const bool ok = LoadToneSet(*FToneMngr, append);
  if (ok && afterLoadTone) afterLoadTone(append);
  return ok;
}
bool TPresetFiles::SaveZTS(const std::string& path) {
  return SaveToneSet(*FToneMngr, path);
}
bool TPresetFiles::SaveZTS() {
  return SaveToneSet(*FToneMngr);
}

// ---- at exit

bool TPresetFiles::modified(TOpenFilterType k) const {
  switch (k) {
    case ofPenMethodsW:
      return FPenMtdMngr->Modified();
    case ofPenShapesW:
      return FPenNibMngr->Modified();
    case ofColorPalettesW:
      return FSwtMngr->Modified();
    case ofGradientsW:
      return FGradMngr->Modified();
    case ofScreenTonesW:
      return FToneMngr->Modified();
    default:
      return false;
  }
}

// False means the user cancelled or the kind is unknown, and it stops the exit; a refused save
// still gives true. The switch binds the overload that takes a path, so one flow below serves all
// five lists.
bool TPresetFiles::SavePreset(TOpenFilterType kind, bool overwrite, bool confirm) {
  std::string last;
  std::function<bool(const std::string&)> save;
  int dialogKind = 0;
  switch (kind) {
    case ofPenMethodsW:
      last = PenMtdPath();
      save = [this](const std::string& p) { return SavePMT(p); };
      dialogKind = kDialogSavePenMethods;
      break;
    case ofPenShapesW:
      last = PenNibPath();
      save = [this](const std::string& p) { return SavePSH(p); };
      dialogKind = kDialogSavePenShapes;
      break;
    case ofColorPalettesW:
      last = SwatchPath();
      save = [this](const std::string& p) { return SaveZPL(p); };
      dialogKind = kDialogSaveSwatches;
      break;
    case ofGradientsW:
      last = GradPath();
      save = [this](const std::string& p) { return SaveZGS(p); };
      dialogKind = kDialogSaveGradients;
      break;
    case ofScreenTonesW:
      last = TonePath();
      save = [this](const std::string& p) { return SaveZTS(p); };
      dialogKind = kDialogSaveToneSet;
      break;
    default:
      return false;
  }
  // Silent saving needs a file that still exists. If it was moved or never saved, overwrite goes
  // on to the question and the dialog instead of recreating it unasked.
  if (overwrite && isFile(last)) return saveOrWarn(save, last);
  if (confirm || overwrite) {
    // Indexing by kind stays in range, because the switch has already returned for other values.
    const QString q = QCoreApplication::translate("Presets", "Save the changed %1?")
                          .arg(QCoreApplication::translate("Presets", kSetNames[kind]));
    const int32_t a = ask(q.toStdString());
    // No gives up the changes and lets the caller go on; any answer other than Yes or No counts as
    // Cancel.
    if (a == mrNo) return true;
    if (a != mrYes) return false;
  }
  std::string chosen;
  // Cancelling the dialog also returns false, so the exit stops and the changes are still in
  // memory.
  if (!fileDialog().execFileDialog(dialogKind, last, chosen)) return false;
  return saveOrWarn(save, chosen);
}

bool TPresetFiles::saveOrWarn(const std::function<bool(const std::string&)>& save, const std::string& path) {
  // A set that cannot be written (a read-only folder, a full disc) is reported once, with
  // the place it was meant for; it never keeps the program from closing.
  std::vector<std::string> said;
  bool ok = false;
  {
    // Notices raised during the save are collected in said. The inner block ends the routing
    // before the loop below shows anything, so the warnings reach the normal notice.
    CRoutedNotice collect([&said](const std::string& t) { said.push_back(t); });
    ok = save(path);
  }
  // On failure the collected texts are replaced by one message with the path; after a successful
  // save they are shown as they came.
  if (!ok) said = {trStd("The preset set could not be saved to ") + path + "."};
  for (const std::string& t : said) notice().showWarning(t);
  return true;
}

bool TPresetFiles::CanClose() {
  if (FProfile.PresetSaveAsQuit == 2) return true;
  // Setting 1 gives overwrite without confirm, and any value other than 1 or 2 gives confirm
  // without overwrite. With 1, changed brushes whose file exists are written silently, while
  // changed tones without a file still bring up the question.
  const bool overwrite = FProfile.PresetSaveAsQuit == 1;
  // The first cancel ends the loop: lists saved before it stay saved, and later ones are not asked
  // about.
  for (TOpenFilterType k : {ofPenMethodsW, ofPenShapesW, ofColorPalettesW, ofGradientsW, ofScreenTonesW})
    if (modified(k) && !SavePreset(k, overwrite, !overwrite)) return false;
  return true;
}

}  // namespace zv
