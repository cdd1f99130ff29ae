// The file kinds of the open and save dialogs: filters, extensions, dialog classes.
#include "files/FileKinds.h"
#include "profile/RecordingFiles.h"

#include <gtest/gtest.h>

#include <utility>

namespace zvt_files_FileKinds_test {

namespace {

using namespace zv;

// Acceptance depends on the kind as well as the extension, and letter case is ignored. The numbers
// 21 and -1 name no kind, so even .png is refused there.
TEST(FileKinds, AcceptedExtensions) {
  struct Row {
    const char* ext;
    int kind;
    bool accepted;
  } rows[] = {
      {".ze6", ofEventsR, false},
      {".ZE4", ofEventsR, true},
      {".ani", ofCursorR, true},
      {".png", ofLayerImagesW, true},
      {".jpg", ofLayerImagesW, false},
      {".PSD", ofAllImagesR, true},
      {".zvi", ofGeneralImagesR, false},
      {".txt", ofColorPalettesW, true},
      {".aco", ofDefaultPaletteR, false},
      {".png", 21, false},
      {".png", -1, false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsFileKindExt(r.ext, r.kind), r.accepted) << r.ext << " " << r.kind;
}

TEST(FileKinds, FiltersAndDialogs) {
  // Joins all items into one string with a bar after each part, so a single comparison also checks
  // their number and order.
  auto joined = [](int32_t kind) {
    std::string out;
    for (const SFileFilterItem& it : fileKindFilterItems(kind)) out += it.description + '|' + it.pattern + '|';
    return out;
  };
  EXPECT_EQ(joined(ofLayerImagesW), "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|");
  EXPECT_EQ(joined(ofAllImagesW),
            "Zelvane (*.zvi)|*.zvi|BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)|"
            "*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi|PNG (*.png)|*.png|Photoshop (*.psd)|*.psd|");
  EXPECT_EQ(fileKindFilterItems(ofAllImagesR).size(), 8u);
  EXPECT_EQ(fileKindFilterItems(ofEventsR)[1].description, "Zelvane5 events (*.ze5/*.cne)");
  EXPECT_EQ(fileKindFilterItems(ofEventsR)[1].pattern, "*.ze5;*.cne");
  EXPECT_EQ(fileKindFilterItems(ofPenShapesW)[0].description, "Zelvane nib set (*.psh)");
  // An unknown kind gives an empty list here, an empty extension and the dialog class none below,
  // so callers need no range check first.
  EXPECT_TRUE(fileKindFilterItems(21).empty());
  EXPECT_EQ(GetFileKindDefaultExt(ofEventsW), "ze6");  // the filter offers .ze6 and the writer writes it
  EXPECT_EQ(GetFileKindDefaultExt(21), "");
  EXPECT_EQ(fileDialogClassOf(ofAllImagesR), EFileDialogClass::previewOpen);
  EXPECT_EQ(fileDialogClassOf(ofLayerImagesW), EFileDialogClass::previewSave);
  EXPECT_EQ(fileDialogClassOf(ofGradientsW), EFileDialogClass::save);
  EXPECT_EQ(fileDialogClassOf(ofCursorR), EFileDialogClass::open);
  EXPECT_EQ(fileDialogClassOf(21), EFileDialogClass::none);
  // Walks the whole range, so a kind added or moved shows up here: 9 to 17 and 19 save, while 18
  // does not.
  for (int k = 0; k < kFileKindCount; ++k) EXPECT_EQ(isSaveFileKind(k), (k >= 9 && k <= 17) || k == 19) << k;
}

TEST(FileKinds, SaveFilterGivesTheNameItsExtension) {
  // The filter index counts from 1 in the order of the filter items. For ofAllImagesW these are
  // zvi, bmp, jpeg, png and psd, so 4 gives .png.
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofAllImagesW, 4)), "pic.png");
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofAllImagesW, 5)), "pic.psd");
  // Only the file name is searched for an extension; the dot in the folder "a.b" stays.
  EXPECT_EQ(replaceFileExt("a.b/pic", fileKindSaveExt(ofColorPalettesW, 3)), "a.b/pic.pcs");
  EXPECT_EQ(fileKindSaveExt(ofEventsW, 1), ".ze6");
  EXPECT_EQ(fileKindSaveExt(ofShortCutW, 1), ".zsl");
  // an index the kind lacks takes the extension away
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofGeneralImagesW, 4)), "pic");
  // Kinds that open files have no save extension, even for an index their filter has.
  EXPECT_EQ(fileKindSaveExt(ofAllImagesR, 1), "");
}

// A recording is offered under the document's name as a .ze6, and written under the name
// typed when recordings open by it; any other name gets .ze6 added.
TEST(FileKinds, RecordingNames) {
  // Only a known extension is replaced. In "v1.5 sketch" the text after the dot is part of the
  // name, so .ze6 is added behind it, while "a.b.PSD" loses just its last part.
  const std::pair<const char*, const char*> proposed[] = {
      {"c.png", "c.ze6"},     {"Untitled-1", "Untitled-1.ze6"},
      {"a.b.PSD", "a.b.ze6"}, {"v1.5 sketch", "v1.5 sketch.ze6"},
      {"old.ze4", "old.ze6"},
  };
  for (const auto& [doc, want] : proposed) EXPECT_EQ(proposedRecordingName(doc), want) << doc;
  // The typed letter case is kept, as in rec.ZE4. A foreign extension is not replaced but followed
  // by .ze6, so rec.png becomes rec.png.ze6, and an extension on the folder does not count for the
  // file.
  const std::pair<const char*, const char*> saved[] = {
      {"/d/rec.ze6", "/d/rec.ze6"}, {"/d/rec.ZE4", "/d/rec.ZE4"},     {"/d/rec.cne", "/d/rec.cne"},
      {"/d/rec.zes", "/d/rec.zes"}, {"/d/rec.png", "/d/rec.png.ze6"}, {"/d/rec.wpe", "/d/rec.wpe.ze6"},
      {"/d/rec", "/d/rec.ze6"},     {"/d.ze4/rec", "/d.ze4/rec.ze6"},
  };
  for (const auto& [typed, want] : saved) EXPECT_EQ(recordingSaveName(typed), want) << typed;
}

}  // namespace

}  // namespace zvt_files_FileKinds_test
