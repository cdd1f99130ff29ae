#include "profile/RecordingFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "docview/EventExport.h"
#include "events/evntMngr.h"
#include "files/FileFormat.h"
#include "files/FileKinds.h"
#include "files/ImageFiles.h"
#include "platform/CodePage.h"
#include "profile/AppProfile.h"

namespace zv {

namespace {
constexpr int32_t kMinGifSide = 8, kMaxGifSide = 10000;
}  // namespace

bool hasExtension(const std::string& path, std::initializer_list<const char*> exts) {
  std::string e = std::filesystem::path(path).extension().string();
  for (char& ch : e) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* x : exts)
    if (e == x) return true;
  return false;
}

SEventExportSettings eventExportSettings(const CAppProfile& p) {
  // The export dialog's ranges: a hand-edited profile must not ask for a GIF no
  // encoder can make, nor for one that takes minutes per frame.
  SEventExportSettings ex;
  ex.gifAnimation = p.ExportGIFAnimation;
  ex.serialImages = p.ExportSerialImages;
  ex.path = p.ExportPath;
  ex.gifWidth = std::clamp(p.ExportGIFWidth, kMinGifSide, kMaxGifSide);
  ex.gifHeight = std::clamp(p.ExportGIFHeight, kMinGifSide, kMaxGifSide);
  ex.lengthSeconds = std::clamp(p.AnimationLength, 1, 300);
  ex.fps = std::clamp(p.AnimationFPS, 1, 25);
  ex.loop = p.AnimationLoop;
  return ex;
}

bool isRecording(const std::string& path) {
  // Every name an event file has gone by, the older ".ca3", ".ca4" and ".cne" included:
  // the reader tells the versions apart by content.
  const frmtType kind = fileTypeOfExtension(path);
  return kind >= frmtZES && kind <= frmtZE6;
}

void applyProfileToEngine(const CAppProfile& p) {
  CEventMngr::setDataCeiling(p.eventDataLimit);
  if (!p.legacyCodePage.empty()) setLegacyCodePage(p.legacyCodePage);
}

std::string proposedRecordingName(const std::string& documentName) {
  return (fileTypeOfExtension(documentName) == frmtUnknown ? documentName : replaceFileExt(documentName, "")) +
         ".ze6";
}

std::string recordingSaveName(const std::string& typed) {
  // The reader tells a recording's version by its content, so any name recordings have
  // gone by opens it again; .wpe is the older packet format, which this writer is not.
  return isRecording(typed) ? typed : typed + ".ze6";
}

bool isLegacyRecording(const std::string& path) {
  return hasExtension(path, {".wpe"});
}

}  // namespace zv
