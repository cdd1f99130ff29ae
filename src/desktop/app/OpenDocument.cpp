#include "app/OpenDocument.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/dialogs/SmallDialogs.h"
#include "docfile/DocFile.h"
#include "docfile/PsdDocument.h"
#include "docfile/WpbImport.h"
#include "document/Paper.h"
#include "document/units/PasteImageUnits.h"
#include "docview/EventExport.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "events/evntRecorder.h"
#include "files/ImageFiles.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"
#include "playback/paperPlayback.h"
#include "profile/AppProfile.h"
#include "profile/RecordingFiles.h"
#include "ui/MessageBox.h"
#include "ui/ShownText.h"

namespace zv {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxImageSide = 10000;

// The warnings of one file's load as one message: the file, then each warning.
std::string loadWarningsText(const std::string& path, const std::vector<std::string>& said) {
  const std::string name = fs::path(path).filename().string();
  if (said.size() == 1) return said[0].find(name) != std::string::npos ? said[0] : name + ": " + said[0];
  std::string text = QObject::tr("Parts of %1 could not be read:").arg(QString::fromStdString(name)).toStdString();
  for (const std::string& t : said) text += "\n\u2022 " + t;
  return text;
}

bool openImage(TDrawWindow& w, const std::string& path, int* status) {
  int dpi = 0;
  std::unique_ptr<TMTC> img;
  const TStatus st = LoadImageFileStatus(path, img, &dpi);
  if (status) *status = int(st);
  if (st != ST_OK || !img) return false;
  if (!attachPicture(w, std::move(img), dpi, path)) {
    if (status) *status = int(IMG_OUT_OF_MEMORY);
    return false;
  }
  // The window shows the file's name however the path came (typed, or absolute from a
  // second start), as documents and recordings do.
  w.setDocumentName(path);
  return true;
}

}  // namespace

namespace {

// owned, when given, holds img and is let go once the layer holds the picture, its pages
// given back: the flow's copy, the first merge and the window at rest then do not find
// the decoded picture still in memory beside the recording's and the layer's copies.
bool attachPictureAt(TDrawWindow& w, const TMTC& img, std::unique_ptr<TMTC>* owned, int32_t dpi,
                     const std::string& name) {
  const int32_t iw = std::min(img.width(), kMaxImageSide), ih = std::min(img.height(), kMaxImageSide);
  if (iw <= 0 || ih <= 0 || !w.CreateNewPaper(name, iw, ih, dpi > 0 ? dpi : 72, false, false)) return false;
  // The picture is the first event of the paper's history, pasted into the bottom layer:
  // without it a replay would paint on a blank paper.
  TPaper& paper = *w.Paper();
  if (CEventRecorder* rec = paper.getEventRecorder(); rec && rec->isRecording()) {
    TMTC capped;
    const TMTC* shown = &img;
    if (img.width() != iw || img.height() != ih) {
      capped.Resize(iw, ih);
      capped.copyArea(0, 0, img);
      shown = &capped;
    }
    if (!CPasteImageUnit::record(*rec, paper.ActiveLayer(), *shown, nullptr, u"", kPasteOpen)) rec->stopRecording();
  }
  if (!paper.bltToLayer(paper.ActiveLayer(), img, 0, 0, 255)) return false;
  if (owned) {
    // Its pages go back to the system: kept, made, for a later buffer of its size, they
    // would stay in memory beside the layer, the flow and the merged picture for as long
    // as the window is open.
    (*owned)->giveBackPagesOnFree();
    owned->reset();
  }
  // The flow still holds the blank layer it was given at creation; a first stroke would
  // write that copy back over the picture, so the layer is made active again from what
  // it now holds.
  paper.EventLayerActive(paper.FlowImage(), paper.ActiveLayer(), emLayerImage);
  // The new paper's merged levels still show the blank layer: the window's first view
  // takes them as done.
  paper.makeMergedImage();
  return true;
}

}  // namespace

bool attachPicture(TDrawWindow& w, const TMTC& img, int32_t dpi, const std::string& name) {
  return attachPictureAt(w, img, nullptr, dpi, name);
}

bool attachPicture(TDrawWindow& w, std::unique_ptr<TMTC> img, int32_t dpi, const std::string& name) {
  if (!img) return false;
  const TMTC& picture = *img;
  return attachPictureAt(w, picture, &img, dpi, name);
}

std::function<bool(CAppProfile&)> askEventExportAtOpen = [](CAppProfile& p) {
  return ExecEventExportDialog(true, p);
};

namespace {
// What a recording just opened exports: a locked one nothing (said when the profile
// would export), any other what the export dialog, shown first when the profile asks
// for it, leaves in the profile (nothing when it is cancelled).
SEventExportSettings exportAtOpen(bool locked) {
  CAppProfile& p = AppProfile();
  if (locked) {
    if (p.ExportSerialImages || p.ExportGIFAnimation)
      ShowWarningBox(trStd("Pictures cannot be saved from a locked recording."));
  } else if (p.ShowDialogOnOpenEvent && askEventExportAtOpen && !askEventExportAtOpen(p)) {
    // Cancelled: the recording plays, and nothing is exported.
    SEventExportSettings none = eventExportSettings(p);
    none.gifAnimation = none.serialImages = false;
    return none;
  }
  return eventExportSettings(p);
}
}  // namespace

bool openDocumentFile(TDrawWindow& w, const std::string& path, int* status, bool paused, std::string* why) {
  // Whatever the kind, a save of it may have been killed and left its temporary file.
  removeStaleSaveTemps(path);
  if (isRecording(path)) {
    auto* play = new TWindowPlayback(w);
    play->setParent(&w);
    play->eventCapacity = AppProfile().EventCapacity;
    const int32_t st = play->openZES(path, nullptr, AppProfile().eventWait, why);
    if (st != ersOK) {
      std::fprintf(stderr, "zelvane: %s: %s\n", path.c_str(), GetEventLoadErrorText(st));
      if (status) *status = st;
      return false;
    }
    play->chooseExport(exportAtOpen);
    // Paused here, before the window is laid out and shown: nothing that runs the event
    // loop on the way may play a step first.
    if (paused) play->pauseEventPlay(true);
    return true;
  }
  if (isLegacyRecording(path)) {
    // Owned here until it plays: an open that fails, by its answer or by a throw, leaves
    // the window without it.
    auto owned = std::make_unique<TWindowPlayback>(w);
    TWindowPlayback* play = owned.get();
    play->setParent(&w);
    play->eventCapacity = AppProfile().EventCapacity;
    // The reason it cannot be played is shown once the window made for it is gone: while
    // a box is up the program's timers go on, and they would attach the tool window to a
    // window whose paper has no layer. The reason is kept by the playback's own handler,
    // never by one that points into this call.
    auto reason = std::make_shared<std::string>();
    const auto shown = play->showWarning;
    play->showWarning = [reason](const std::string& text) { *reason = text; };
    if (!play->openWPE(path, 0, nullptr, AppProfile().eventWait)) {
      std::fprintf(stderr, "zelvane: %s: cannot be played\n", path.c_str());
      owned.reset();
      if (!reason->empty()) QTimer::singleShot(0, qApp, [shown, reason] { shown(*reason); });
      return false;
    }
    play->showWarning = shown;
    owned.release();
    play->chooseExport(exportAtOpen);
    return true;
  }
  if (hasExtension(path, {".zvi"})) {
    if (!w.CreateEmptyPaper()) return false;
    std::vector<std::string> said;
    TStatus st;
    {
      CRoutedNotice collect([&said](const std::string& t) { said.push_back(t); });
      st = LoadDocumentFile(path, *w.Paper(), nullptr, why);
    }
    if (st != ST_OK) {
      std::fprintf(stderr, "zelvane: cannot open %s (error %d)\n", path.c_str(), int(st));
      for (const std::string& t : said) std::fprintf(stderr, "zelvane: %s\n", t.c_str());
      if (status) *status = int(st);
      return false;
    }
    // A damaged file warns about each part it lost and then about the whole: one box says
    // it all. The file they were about is kept from a quiet save.
    if (!said.empty()) {
      notice().showWarning(loadWarningsText(path, said));
      w.damagedOriginal = path;
    }
    w.Paper()->makeMergedImage();
    // The file's recording goes on from here: a begin event, behind which the tones and
    // nibs it stored are stored again when next used.
    w.Paper()->eventBeginRecording();
    w.filePath = path;
    w.setDocumentName(path);
    return true;
  }
  if (hasExtension(path, {".wpb"})) {
    // A first-generation picture has no history either; an unknown format was warned about.
    if (!w.CreateEmptyPaper()) return false;
    if (CEventRecorder* rec = w.Paper()->getEventRecorder()) rec->stopRecording();
    if (!importWpb(*w.Paper(), path)) return false;
    w.setDocumentName(path);
    return true;
  }
  if (hasExtension(path, {".psd"})) {
    // A PSD opens as a layered document without a history: nothing is recorded for it.
    if (!w.CreateEmptyPaper()) return false;
    if (CEventRecorder* rec = w.Paper()->getEventRecorder()) rec->stopRecording();
    // What the reader had to leave out (layers it could not read) is told once the
    // document shows.
    std::vector<std::string> told;
    TStatus st;
    {
      CRoutedNotice collect([&told](const std::string& t) { told.push_back(t); });
      st = LoadPSDFile(path, *w.Paper(), why);
    }
    if (st == PSD_OK && !told.empty())
      QTimer::singleShot(0, qApp, [text = loadWarningsText(path, told)] { ShowWarningBox(text); });
    if (st != PSD_OK) {
      std::fprintf(stderr, "zelvane: cannot open %s (error %d: %s)\n", path.c_str(), int(st), PsdLoadErrorText(st));
      if (status) *status = int(st);
      return false;
    }
    w.Paper()->makeMergedImage();
    w.filePath = path;
    w.setDocumentName(path);
    return true;
  }
  if (openImage(w, path, status)) return true;
  std::fprintf(stderr, "zelvane: cannot open %s\n", path.c_str());
  return false;
}

int saveDocumentWindow(TDrawWindow& w, IFileDialog& dialog,
                       const std::function<void(const std::string&)>& showError) {
  using R = TDrawWindow::eSaveResult;
  if (!w.Paper()) return int(R::failed);
  // A text being typed is not yet recorded: the file would hold a layer its recording
  // lacks. The edit ends as finished first, as closing the window ends it.
  if (w.Paper()->hasCustomTextEditor()) w.endTextEdit(true);
  auto fail = [&](const std::string& text) {
    std::fprintf(stderr, "zelvane: %s\n", text.c_str());
    if (showError)
      showError(text);
    else
      ShowWarningBox(text);
    return int(R::failed);
  };
  std::string path = w.filePath;
  if (!hasExtension(path, {".zvi"})) {
    // Not yet a document of ours: ask where, proposing the paper's own name.
    std::string name = fs::path(path).stem().string();
    if (name.empty()) name = w.documentName();
    if (name.empty()) name = "untitled";
    const fs::path start = path.empty() ? fs::path(name + ".zvi") : fs::path(path).parent_path() / (name + ".zvi");
    std::string chosen;
    if (!dialog.execFileDialog(kDialogSaveDocument, start.string(), chosen) || chosen.empty())
      return int(R::noName);
    if (fs::path(chosen).extension().empty()) chosen += ".zvi";
    if (!hasExtension(chosen, {".zvi", ".psd"}))
      return fail(trStd("Only Zelvane documents (.zvi) and PSD files (.psd) can be saved here: ") + chosen);
    path = chosen;
  }
  if (!w.mayWriteOver(path)) return int(R::noName);
  const bool overDamaged = w.isDamagedOriginal(path);
  // The modified flag is cleared only when the writer said it wrote everything.
  errno = 0;
  const bool psd = hasExtension(path, {".psd"});
  const TStatus st = psd ? savePSD(path, *w.Paper(), 1, AppProfile().psdSaveVer)
                         : SaveDocumentFileStatus(path, *w.Paper(), defaultSaveFlags(*w.Paper(), true));
  if (st != ST_OK) {
    // A full disk says so; the bare status only where the system gave no reason.
    const std::string why = writeFailureReason(errno);
    return fail(trStd("The document could not be saved to ") + path +
                (why.empty() ? " (error " + std::to_string(int(st)) + ")." : ": " + why + "."));
  }
  if (path != w.filePath) {
    w.filePath = path;
    w.setDocumentName(path);
  }
  if (overDamaged) w.damagedOriginal.clear();
  // The PSD holds no recording: a changed paper still recording keeps its changes marked,
  // so that closing it asks again instead of dropping the recording unasked.
  w.setModified(psd && w.isEventRecording() && w.Paper()->Modified());
  // Every save of a document puts it first among the recent files, whichever command made it.
  if (w.onFileSaved) w.onFileSaved(path);
  return int(R::saved);
}

}  // namespace zv
