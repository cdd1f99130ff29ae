// The file kinds of the open and save dialogs: filters, extensions, dialog classes.
#include "files/FileKinds.h"

#include <gtest/gtest.h>

namespace zvt_files_FileKinds_test {

namespace {

using namespace zv;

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
  EXPECT_EQ(GetFileKindFilter(ofLayerImagesW), "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png");
  EXPECT_EQ(GetFileKindFilter(ofAllImagesW),
            "Zelvane (*.zvi)|*.zvi|BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)|"
            "*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi|PNG (*.png)|*.png|Photoshop (*.psd)|*.psd");
  EXPECT_EQ(fileKindFilterItems(ofAllImagesR).size(), 8u);
  EXPECT_EQ(fileKindFilterItems(ofEventsR)[1].description, "Zelvane5 events (*.ze5/*.cne)");
  EXPECT_EQ(fileKindFilterItems(ofEventsR)[1].pattern, "*.ze5;*.cne");
  EXPECT_EQ(fileKindFilterItems(ofPenShapesW)[0].description, "Zelvane nib set (*.psh)");
  EXPECT_EQ(GetFileKindFilter(21), "");
  EXPECT_EQ(GetFileKindDefaultExt(ofEventsW), "ze4");
  EXPECT_EQ(GetFileKindDefaultExt(21), "");
  EXPECT_EQ(fileDialogClassOf(ofAllImagesR), EFileDialogClass::previewOpen);
  EXPECT_EQ(fileDialogClassOf(ofLayerImagesW), EFileDialogClass::previewSave);
  EXPECT_EQ(fileDialogClassOf(ofGradientsW), EFileDialogClass::save);
  EXPECT_EQ(fileDialogClassOf(ofCursorR), EFileDialogClass::open);
  EXPECT_EQ(fileDialogClassOf(21), EFileDialogClass::none);
  for (int k = 0; k < kFileKindCount; ++k) EXPECT_EQ(isSaveFileKind(k), (k >= 9 && k <= 17) || k == 19) << k;
}

TEST(FileKinds, SaveFilterGivesTheNameItsExtension) {
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofAllImagesW, 4)), "pic.png");
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofAllImagesW, 5)), "pic.psd");
  EXPECT_EQ(replaceFileExt("a.b/pic", fileKindSaveExt(ofColorPalettesW, 3)), "a.b/pic.pcs");
  EXPECT_EQ(fileKindSaveExt(ofEventsW, 1), ".ze4");
  EXPECT_EQ(fileKindSaveExt(ofShortCutW, 1), ".zsl");
  // an index the kind lacks takes the extension away
  EXPECT_EQ(replaceFileExt("pic.zvi", fileKindSaveExt(ofGeneralImagesW, 4)), "pic");
  EXPECT_EQ(fileKindSaveExt(ofAllImagesR, 1), "");
}

}  // namespace

}  // namespace zvt_files_FileKinds_test
