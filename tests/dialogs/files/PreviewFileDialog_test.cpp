// The open and save dialogs of the file kinds and their preview pane.
#include "dialogs/files/PreviewFileDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../../ui/QtTestApp.h"
#include "ReferencePicture.h"
#include "files/FileKinds.h"
#include "files/ImageFiles.h"

namespace zvt_dialogs_files_PreviewFileDialog_test {

namespace {

using namespace zv;
namespace fs = std::filesystem;

// What the next dialog does instead of waiting for a person.
std::function<bool(QFileDialog&)> gAnswer;
// Stays registered as the runner while each test puts its own capturing lambda into gAnswer. A
// test must assign gAnswer before it runs a dialog: an empty std::function throws, and an earlier
// test's lambda refers to locals that are gone.
bool answer(QFileDialog& d) {
  return gAnswer(d);
}

struct FileDialogs : ::testing::Test {
  void SetUp() override {
    // The program's one application with its fixed look: the pane's picture must not
    // depend on which test happened to make the application first.
    zvtest::qtApp();
    setFileDialogRunner(&answer);
  }
  // The hooks outlive the fixture, so they are cleared here to keep one test's runner from
  // reaching the next.
  void TearDown() override {
    setFileDialogRunner(nullptr);
    setFilePreviewSetting(nullptr);
  }
  // Writes a one-colour image into the test's own folder and returns its path. A failed save is
  // only recorded, because ASSERT cannot be used in a function that returns a value.
  std::string picture(const std::string& name, int w, int h, uint32_t colour) {
    TMTC img(w, h);
    img.fillAll(colour);
    const std::string p = (fs::path(dir.path().toStdString()) / name).string();
    EXPECT_EQ(SaveImageFile(p, img, 72), 0);
    return p;
  }
  QTemporaryDir dir;
};

TEST_F(FileDialogs, SaveFilterChangeRenamesAndUnknownKindsRunNothing) {
  EXPECT_EQ(CreateFileDialog(21), nullptr);
  std::string chosen;
  // The runner would accept at once, so the false result below can only come from the unknown
  // kind.
  gAnswer = [](QFileDialog&) { return true; };
  EXPECT_FALSE(ExecFileDialog(chosen, 21, "x.zvi"));

  QString nameAfterSwitch;
  QStringList filters;
  gAnswer = [&](QFileDialog& d) {
    filters = d.nameFilters();
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    EXPECT_EQ(edit->text(), QStringLiteral("pic.zvi"));
    // Emitted by hand to stand for a click in the filter list; the name edit must already have its
    // new extension when the next line reads it.
    emit d.filterSelected(filters[3]);  // the painter picks PNG
    nameAfterSwitch = edit->text();
    return true;
  };
  int index = 1;
  std::string folder = dir.path().toStdString();
  EXPECT_TRUE(ExecFileDialog(chosen, ofAllImagesW, "pic.zvi", &index, &folder));
  EXPECT_EQ(nameAfterSwitch, QStringLiteral("pic.png"));
  EXPECT_EQ(filters.size(), 5);
  EXPECT_EQ(filters[2], QStringLiteral("JPEG (*.jpg *.jpeg *.jpe *.jif *.jfif *.jfi)"));
  EXPECT_EQ(fs::path(chosen).filename(), "pic.png");
}

TEST_F(FileDialogs, OpenNeedsAnExistingFileAndHandsBackFilterAndFolder) {
  const std::string png = picture("a.png", 4, 4, 0xFF00FF00u);
  std::string chosen;
  int index = 5;
  std::string folder;
  gAnswer = [&](QFileDialog& d) {
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
    // The filter index counts from one: entry 4 of the list is handed back as 5.
    d.selectNameFilter(d.nameFilters()[4]);
    d.selectFile(QString::fromStdString(png));
    return true;
  };
  ASSERT_TRUE(ExecFileDialog(chosen, ofAllImagesR, "", &index, &folder));
  EXPECT_EQ(chosen, png);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(folder, dir.path().toStdString());
  gAnswer = [&](QFileDialog& d) {
    // The runner still accepts here, so the refusal must come from a check made after the dialog
    // closes.
    d.selectFile(QString::fromStdString(png + ".gone"));
    return true;
  };
  EXPECT_FALSE(ExecFileDialog(chosen, ofAllImagesR, ""));
}

TEST_F(FileDialogs, PreviewFollowsTheSelection) {
  const std::string png = picture("wide.png", 40, 20, 0xFFFF0000u);
  CPrevOpenDialog d;
  d.selectionChanged(dir.path());  // a folder
  EXPECT_FALSE(d.FenbPrev);
  EXPECT_FALSE(d.prevFrame->PaintBox1->isEnabled());
  EXPECT_EQ(d.prevFrame->LabelSize->text(), QStringLiteral("Size:"));
  d.selectionChanged(QString::fromStdString(png));
  EXPECT_TRUE(d.FenbPrev);
  EXPECT_EQ(d.prevFrame->LabelSize->text(), QStringLiteral("Size: 40 x 20"));
  EXPECT_TRUE(d.prevFrame->LabelUpdateTime->text().startsWith(QStringLiteral("20")));
  EXPECT_EQ(d.prevFrame->LabelUpdateTime->text().size(), 16);  // yyyy/MM/dd hh:mm
  // centred at its own size in the 126 x 126 picture
  EXPECT_EQ(d.prevTC.getColor(63, 63), 0xFFFF0000u);
  // A 40 x 20 image centred in 126 x 126 covers x 43..82 and y 53..72, so (63, 63) is inside it
  // and (63, 20) lies above, where the picture stays clear.
  EXPECT_EQ(d.prevTC.getColor(63, 20), 0u);
  // Unchecking must clear the picture at once, without a new selection.
  d.prevFrame->CheckBoxPreview->setChecked(false);
  EXPECT_EQ(d.prevTC.getColor(63, 63), 0u);
  d.selectionChanged(QString::fromStdString(png + ".missing"));
  EXPECT_FALSE(d.FenbPrev);
}

TEST_F(FileDialogs, EventDialogsCarryTheirCheckBox) {
  const std::string ev = (fs::path(dir.path().toStdString()) / "rec.ze4").string();
  // The file only has to exist to be chosen; the temporary stream closes it at the end of this
  // statement.
  std::ofstream(ev) << "x";
  std::string chosen;
  bool stopped = false;
  gAnswer = [&](QFileDialog& d) {
    auto* box = d.findChild<QCheckBox*>(QStringLiteral("extraCheckBox"));
    EXPECT_NE(box, nullptr);
    if (!box) return false;
    EXPECT_FALSE(box->isChecked());
    // The box starts unchecked and stopped starts false, so a true result shows that the tick
    // travelled back to the caller.
    box->setChecked(true);
    d.selectFile(QString::fromStdString(ev));
    return true;
  };
  ASSERT_TRUE(ExecOpenEventDialog(chosen, stopped, ""));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(chosen, ev);
}

TEST_F(FileDialogs, PreviewPaneMatchesItsReviewedPicture) {
  const std::string png = picture("tall.png", 30, 90, 0xFF3060C0u);
  CPrevOpenDialog d;
  d.selectionChanged(QString::fromStdString(png));
  // The date is the file's: the picture is taken with a fixed one.
  d.prevFrame->LabelUpdateTime->setText(QStringLiteral("2026/01/02 03:04"));
  // Without a parent the pane is a window of its own and can be grabbed without the dialog around
  // it. Reparenting hides a widget, hence the show that follows.
  d.prevFrame->setParent(nullptr);
  d.prevFrame->show();
  zvtest::matchesReferencePicture(
      d.prevFrame, QStringLiteral(ZV_CORPUS_DIR "/../dialogs/files/reference/preview_pane.png"),
      QStringLiteral("preview_pane"), 60);
  // Hands the pane back so that the dialog owns it again. This runs even when the comparison
  // fails, since a fatal assertion in the helper leaves only the helper.
  d.prevFrame->setParent(&d);
}

}  // namespace

}  // namespace zvt_dialogs_files_PreviewFileDialog_test
