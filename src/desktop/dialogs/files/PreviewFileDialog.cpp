/*
 * Creates, runs and reads back file dialogs by file kind. CreateFileDialog picks the class,
 * prepare sets filters, folder and name, runDialog executes it, and finish hands the choice to the
 * caller. In the preview dialogs a changed selection runs selectionChanged, which calls
 * loadPreview to fill prevTC; the picture box paints that through the pane's pointer. Two
 * file-wide pointers are shared by all dialogs: the preview setting, read on construction and
 * written on closing, and the test runner. Filter indexes are 1-based throughout.
 */
#include "dialogs/files/PreviewFileDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "docfile/FilePreview.h"
#include "files/FileFormat.h"
#include "files/FileKinds.h"

namespace zv {

namespace {

// Points at the caller's own flag, which must stay valid while a dialog is open because closing
// writes to it. Null means that the state is not kept.
bool* gUseFilePreview = nullptr;
bool (*gRunner)(QFileDialog&) = nullptr;

// These macros only mark the texts for translation; the lookup happens where they are used. The
// two captions marked with "Files" must be translated in that same context, as execEventDialog
// does.
const char* const kSizeCaption = QT_TR_NOOP("Size:");
const char* const kDateCaption = QT_TR_NOOP("Updated:");
const char* const kOpenStoppedCaption = QT_TRANSLATE_NOOP("Files", "Open stopped");
const char* const kLockedCaption = QT_TRANSLATE_NOOP("Files", "Locked event record");

// The picture box: a frame in the shadow colour and the preview picture inside it.
class CPictureBox : public QWidget {
 public:
  explicit CPictureBox(TOpenFrame& frame) : QWidget(&frame), m_frame(frame) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // drawRect's one-pixel line reaches one pixel past the rectangle's width and height, hence the
    // -1: in the 128 x 128 box the frame covers pixels 0 and 127, leaving 1 to 126 for the
    // picture.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const TMTC* pic = m_frame.picture;
    // A disabled box shows the bare frame, which is how setPreviewEnabled(false) hides the
    // picture.
    if (!pic || !pic->isEnable() || !isEnabled()) return;
    QImage img(pic->m_dwWidth, pic->m_dwHeight, QImage::Format_RGB32);
    // Copied row by row, 4 bytes a pixel, so that neither image's row order or padding matters; a
    // 126-pixel row is 504 bytes.
    for (int32_t y = 0; y < pic->m_dwHeight; ++y)
      std::memcpy(img.scanLine(y), pic->seek(0, y), size_t(pic->m_dwWidth) * 4);
    p.drawImage(1, 1, img);
  }

 private:
  TOpenFrame& m_frame;
};

void applyPreviewSetting(TOpenFrame& f) {
  f.CheckBoxPreview->setChecked(gUseFilePreview ? *gUseFilePreview : true);
}

// "a/b.png" gives "b.png", while "a/" gives an empty name; execEventDialog uses the latter to
// start in a folder without proposing a file.
std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Saving: a change of filter gives the name in the name field the filter's extension.
void attachSaveProc(QFileDialog& d, int kind) {
  if (!isSaveFileKind(kind)) return;
  QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d, kind](const QString& filter) {
    const int index = int(d.nameFilters().indexOf(filter)) + 1;
    // fileNameEdit is the object name inside Qt's own dialog. A native dialog has no such child,
    // one reason the dialogs are created with DontUseNativeDialog.
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return;
    const std::string name =
        replaceFileExt(baseName(edit->text().toStdString()), fileKindSaveExt(kind, index));
    edit->setText(QString::fromStdString(name));
  });
}

bool runDialog(QFileDialog& d) {
  // A set runner takes the place of exec(), and its answer counts as accepted or cancelled.
  if (gRunner) return gRunner(d);
  return d.exec() == QDialog::Accepted;
}

// Filter index, folder and file name back to the caller.
bool finish(QFileDialog& d, bool ran, int kind, std::string& fileName, int* filterIndex,
            std::string* folder) {
  // Every check comes before the first write, so a cancel or a refused choice leaves the file
  // name, filter index and folder as they were.
  if (!ran) return false;
  const QStringList files = d.selectedFiles();
  if (files.isEmpty()) return false;
  const std::string chosen = files.first().toStdString();
  // Opening needs an existing file, not a folder; saving may name a file that does not exist yet.
  if (!isSaveFileKind(kind) && !QFileInfo(files.first()).isFile()) return false;
  if (filterIndex) *filterIndex = int(d.nameFilters().indexOf(d.selectedNameFilter())) + 1;
  if (folder) *folder = std::filesystem::path(chosen).parent_path().string();
  fileName = chosen;
  return true;
}

// Sets the dialog up for the kind: name, filters, default suffix, options, start.
void prepare(QFileDialog& d, int kind, const std::string& initial, int* filterIndex, std::string* folder) {
  d.setNameFilters(qtNameFilters(kind));
  d.setDefaultSuffix(QString::fromStdString(GetFileKindDefaultExt(kind)));
  const std::string parent = std::filesystem::path(initial).parent_path().string();
  // The remembered folder wins over the folder part of the initial name; with neither, the dialog
  // keeps its own starting folder.
  if (folder && !folder->empty())
    d.setDirectory(QString::fromStdString(*folder));
  else if (!parent.empty())
    d.setDirectory(QString::fromStdString(parent));
  const QStringList filters = d.nameFilters();
  int index = filterIndex ? *filterIndex : 1;
  // An index outside the list leaves the dialog's own filter selected. For example, 2 selects
  // filters[1], while 0 selects nothing.
  if (index >= 1 && index <= filters.size()) d.selectNameFilter(filters[index - 1]);
  std::string name = baseName(initial);
  if (isSaveFileKind(kind)) {
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // The proposed name starts with the extension that belongs to the starting filter, the same
    // rule attachSaveProc applies when the filter changes later.
    name = replaceFileExt(baseName(initial), fileKindSaveExt(kind, index));
  } else {
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
  }
  // The name carries no folder, so the directory has to be set before this.
  if (!name.empty()) d.selectFile(QString::fromStdString(name));
  attachSaveProc(d, kind);
}

}  // namespace

// ---- the preview pane ------------------------------------------------------------------------

TOpenFrame::TOpenFrame(QWidget* parent) : QWidget(parent) {
  // The check box ends at 204, which leaves room at the bottom for the extra box of the event
  // dialogs: 252 - 23 puts it at 229.
  setFixedSize(140, 252);
  PaintBox1 = new CPictureBox(*this);
  PaintBox1->setGeometry(0, 5, 128, 128);
  PaintBox1->setEnabled(false);
  LabelSize = new QLabel(QObject::tr(kSizeCaption), this);
  LabelSize->setGeometry(0, 142, 140, 18);
  LabelUpdateTime = new QLabel(QObject::tr(kDateCaption), this);
  LabelUpdateTime->setGeometry(0, 166, 140, 18);
  CheckBoxPreview = new QCheckBox(QObject::tr("Preview"), this);
  CheckBoxPreview->setGeometry(0, 186, 140, 18);
  CheckBoxPreview->setChecked(true);
}

// ---- the dialogs -------------------------------------------------------------------------------

CPrevOpenDialog::CPrevOpenDialog(QWidget* parent, bool save) : QFileDialog(parent) {
  // Has to come before the layout is used: the pane is added to the grid of Qt's own widgets,
  // which a native dialog does not offer.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(save ? AcceptSave : AcceptOpen);
  prevFrame = new TOpenFrame(this);
  // The pane only refers to prevTC, so refilling the picture and repainting is enough to show a
  // new one.
  prevFrame->picture = &prevTC;
  // Done before toggled is connected, so restoring the setting does not start a selection update.
  applyPreviewSetting(*prevFrame);
  prevTC.fillAll(0);
  // The pane takes the column right of Qt's own dialog contents.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(prevFrame, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
  // Called from a constructor, this runs CPrevOpenDialog's version even when a derived class
  // overrides it.
  setPreviewEnabled(false);
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& p) { selectionChanged(p); });
  // Runs the whole update again for the stored path, so switching the box on loads the current
  // file and switching it off blanks the picture.
  connect(prevFrame->CheckBoxPreview, &QCheckBox::toggled, this,
          [this](bool) { selectionChanged(QString::fromStdString(pathPrev)); });
  // finished is emitted on cancel as well as on OK, so the box's state is kept either way.
  connect(this, &QDialog::finished, this, [this](int) {
    if (gUseFilePreview) *gUseFilePreview = prevFrame->CheckBoxPreview->isChecked();
  });
}

CPrevOpenDialog::~CPrevOpenDialog() = default;

// FenbPrev is the flag that loadPreview and selectionChanged go by. The check box is left enabled,
// so the painter can switch it with no file selected.
void CPrevOpenDialog::setPreviewEnabled(bool on) {
  FenbPrev = on;
  prevFrame->LabelSize->setEnabled(on);
  prevFrame->LabelUpdateTime->setEnabled(on);
  prevFrame->PaintBox1->setEnabled(on);
}

void CPrevOpenDialog::loadPreview() {
  // Cleared first, so every early return below leaves a blank picture instead of the previous
  // file's.
  prevTC.fillAll(0);
  if (!FenbPrev || !prevFrame->CheckBoxPreview->isChecked()) return;
  sSize size{0, 0};
  std::unique_ptr<TMTC> pic;
  // An exception from a damaged or unreadable file is treated like a null result: the preview goes
  // grey and the dialog carries on.
  try {
    pic = loadFilePreviewPicture(pathPrev, size);
  } catch (...) {
    pic.reset();
  }
  if (!pic) {
    setPreviewEnabled(false);
    return;
  }
  // This is the size reported by the loader, kept for the label; the picture itself is fitted to
  // 126 pixels.
  imgSize = size;
  if (auto fitted = fitPreview(*pic, 126)) prevTC.copyPixels(*fitted);
}

void CPrevOpenDialog::selectionChanged(const QString& path) {
  pathPrev = path.toStdString();
  const QFileInfo info(path);
  const bool on = !path.isEmpty() && info.exists() && !info.isDir() && info.lastModified().isValid();
  if (on) timePrev = info.lastModified().toLocalTime();
  frmtPrev = fileTypeOfExtension(pathPrev);
  // The order matters: loadPreview reads FenbPrev and may switch it off when loading fails. That
  // is why the labels below test FenbPrev and not on.
  setPreviewEnabled(on);
  imgSize = {0, 0};
  loadPreview();
  if (FenbPrev) {
    prevFrame->LabelSize->setText(
        QStringLiteral("%1 %2 x %3").arg(QObject::tr(kSizeCaption)).arg(imgSize.x).arg(imgSize.y));
    // The date alone: with its caption it would not fit the pane's width.
    prevFrame->LabelUpdateTime->setText(timePrev.toString(QStringLiteral("yyyy/MM/dd hh:mm")));
  } else {
    prevFrame->LabelSize->setText(QObject::tr(kSizeCaption));
    prevFrame->LabelUpdateTime->setText(QObject::tr(kDateCaption));
  }
  // The box cannot notice that prevTC changed, so it needs an explicit repaint.
  prevFrame->PaintBox1->update();
}

void setFilePreviewSetting(bool* useFilePreview) {
  gUseFilePreview = useFilePreview;
}

void setFileDialogRunner(bool (*runner)(QFileDialog&)) {
  gRunner = runner;
}

// "JPEG (*.jpg)" with the pattern "*.jpg;*.jpeg" becomes "JPEG (*.jpg *.jpeg)". The order of the
// kind's items is kept, since filter indexes are positions in this list.
QStringList qtNameFilters(int kind) {
  QStringList out;
  for (const auto& it : fileKindFilterItems(kind)) {
    // Qt reads the patterns from the last parentheses, apart by blanks.
    std::string desc = it.description;
    if (const size_t open = desc.rfind(" ("); open != std::string::npos) desc.resize(open);
    QString patterns = QString::fromStdString(it.pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << QStringLiteral("%1 (%2)").arg(QString::fromStdString(desc), patterns);
  }
  return out;
}

std::unique_ptr<QFileDialog> CreateFileDialog(int kind, QWidget* parent) {
  std::unique_ptr<QFileDialog> d;
  // Only the class and the non-native option are settled here; filters, folder and name are set by
  // prepare.
  switch (fileDialogClassOf(kind)) {
    case EFileDialogClass::none:
      return nullptr;
    case EFileDialogClass::previewOpen:
      d = std::make_unique<CPrevOpenDialog>(parent);
      break;
    case EFileDialogClass::previewSave:
      d = std::make_unique<CPrevSaveDialog>(parent);
      break;
    case EFileDialogClass::open:
    case EFileDialogClass::save:
      d = std::make_unique<QFileDialog>(parent);
      d->setOption(QFileDialog::DontUseNativeDialog, true);
      break;
  }
  return d;
}

bool ExecFileDialog(std::string& fileName, int kind, const std::string& initial, int* filterIndex,
                    std::string* folder) {
  auto d = CreateFileDialog(kind, QApplication::activeWindow());
  if (!d) return false;
  prepare(*d, kind, initial, filterIndex, folder);
  // runDialog finishes before finish starts, and the dialog is still alive then, so its selection
  // can be read after it has closed.
  return finish(*d, runDialog(*d), kind, fileName, filterIndex, folder);
}

namespace {

bool execEventDialog(int kind, const char* caption, std::string& fileName, bool& checked,
                     const std::string& initial, int* filterIndex, std::string* folder) {
  auto d = CreateFileDialog(kind, QApplication::activeWindow());
  // An unchecked cast: both event kinds must map to one of the preview classes, or prevFrame below
  // is not there.
  auto* prev = static_cast<CPrevOpenDialog*>(d.get());
  // The name without its extension, in its folder; a folder alone names no file.
  std::error_code ec;
  // The overload with an error code returns false for a missing path instead of throwing.
  const bool dir = std::filesystem::is_directory(initial, ec);
  // The folder "recs" becomes "recs/", which prepare splits into the folder "recs" and no name. A
  // file keeps its folder and loses its extension; when saving, prepare adds the filter's
  // extension again.
  prepare(*d, kind, dir ? initial + "/" : replaceFileExt(initial, ""), filterIndex, folder);
  auto* box = new QCheckBox(QCoreApplication::translate("Files", caption), prev->prevFrame);
  box->setObjectName(QStringLiteral("extraCheckBox"));
  // At least as wide as its caption: a longer text than the usual width is not cut off.
  box->setGeometry(0, prev->prevFrame->height() - 23, std::max(140, box->sizeHint().width()), 14);
  box->setChecked(checked);
  const bool ok = finish(*d, runDialog(*d), kind, fileName, filterIndex, folder);
  // Read only after OK and while the dialog, which owns the box, still exists.
  if (ok) checked = box->isChecked();
  return ok;
}

}  // namespace

// The flag is cleared first, so the box always opens unchecked and a cancel reports false.
// ExecSaveEventDialog instead starts from the caller's state and keeps it on cancel.
bool ExecOpenEventDialog(std::string& fileName, bool& openStopped, const std::string& initial,
                         int* filterIndex, std::string* folder) {
  openStopped = false;
  return execEventDialog(ofEventsR, kOpenStoppedCaption, fileName, openStopped, initial, filterIndex, folder);
}

bool ExecSaveEventDialog(std::string& fileName, bool& locked, const std::string& initial, int* filterIndex,
                         std::string* folder) {
  // The name keeps its folder: the save dialog starts where the proposed name lies.
  return execEventDialog(ofEventsW, kLockedCaption, fileName, locked, initial, filterIndex, folder);
}

}  // namespace zv
