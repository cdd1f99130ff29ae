/*
 * Opens a path into a document window by its extension, and writes a window's document back. A
 * recording gets a playback object, a .zvi is read into an empty paper, and every other name is
 * tried as an image. Saving depends on the window's filePath, which the .zvi branch sets once the
 * load has worked.
 */
#include "app/OpenDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "app/AppProfile.h"
#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "files/ImageFiles.h"
#include "playback/paperPlayback.h"

namespace zv {

namespace fs = std::filesystem;

namespace {

// A larger side is cut to this: an image of 12000 by 500 gets a paper of 10000 by 500.
constexpr int32_t kMaxImageSide = 10000;

// Only the path's side is lowercased, so the entries of exts must be lowercase and start with the
// dot: "A.ZVI" matches ".zvi". A name without an extension matches none of them.
bool hasExtension(const std::string& path, std::initializer_list<const char*> exts) {
  std::string e = fs::path(path).extension().string();
  for (char& ch : e) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* x : exts)
    if (e == x) return true;
  return false;
}

}  // namespace

bool isRecording(const std::string& path) {
  return hasExtension(path, {".ze6", ".ze5", ".ze4", ".ze3", ".zes"});
}

namespace {

bool openImage(TDrawWindow& w, const std::string& path) {
  int dpi = 0;
  std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
  if (!img) return false;
  const int32_t iw = std::min(img->width(), kMaxImageSide), ih = std::min(img->height(), kMaxImageSide);
  if (!w.CreateNewPaper(path, iw, ih, dpi > 0 ? dpi : 72, false, false)) return false;
  if (!w.Paper()->bltToLayer(w.Paper()->ActiveLayer(), *img, 0, 0, 255)) return false;
  // The new paper's merged levels still show the blank layer: the window's first view
  // takes them as done.
  w.Paper()->makeMergedImage();
  return true;
}

}  // namespace

bool openDocumentFile(TDrawWindow& w, const std::string& path) {
  if (isRecording(path)) {
    // Parented to the window, which deletes it, since playback must outlive this call.
    auto* play = new TWindowPlayback(w);
    play->setParent(&w);
    const int32_t st = play->openZES(path, nullptr, AppProfile().eventWait);
    if (st != ersOK) {
      std::fprintf(stderr, "zelvane: %s: %s\n", path.c_str(), GetEventLoadErrorText(st));
      return false;
    }
    return true;
  }
  if (hasExtension(path, {".zvi"})) {
    if (!w.CreateEmptyPaper()) return false;
    const TStatus st = LoadDocumentFile(path, *w.Paper());
    if (st != ST_OK) {
      std::fprintf(stderr, "zelvane: cannot open %s (error %d)\n", path.c_str(), int(st));
      return false;
    }
    w.Paper()->makeMergedImage();
    // Set only after a good load, so a failed one never makes this file the target of a later
    // save.
    w.filePath = path;
    w.setWindowTitle(QString::fromStdString(fs::path(path).filename().string()));
    return true;
  }
  if (openImage(w, path)) return true;
  std::fprintf(stderr, "zelvane: cannot open %s\n", path.c_str());
  return false;
}

int saveDocumentWindow(TDrawWindow& w) {
  // Tested before anything is written: with no paper, or a path such as "a.png", the file stays
  // untouched.
  if (!w.Paper() || !hasExtension(w.filePath, {".zvi"})) return int(TDrawWindow::eSaveResult::noName);
  const TStatus st = SaveDocumentFileStatus(w.filePath, *w.Paper(), defaultSaveFlags(*w.Paper(), true));
  if (st != ST_OK) {
    std::fprintf(stderr, "zelvane: cannot save %s (error %d)\n", w.filePath.c_str(), int(st));
    return int(TDrawWindow::eSaveResult::failed);
  }
  w.setModified(false);
  return int(TDrawWindow::eSaveResult::saved);
}

}  // namespace zv
