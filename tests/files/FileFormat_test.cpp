/*
 * Checks how fileTypeOfExtension maps a path to a file kind, using tables of paths and expected
 * kinds. One test runs the known extensions through three letter cases, and the other covers paths
 * where the last dot misleads or no known extension follows. A path without a known extension
 * gives frmtUnknown, not an error.
 */
#include "files/FileFormat.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zvt_files_FileFormat_test {

namespace {

using namespace zv;

TEST(FileKinds, EveryExtensionInAnyLetterCaseGivesItsKind) {
  const struct {
    const char* ext;
    frmtType kind;
  } table[] = {
      {"wpb", frmtWPB}, {"wpe", frmtWPE}, {"zvi", frmtZVI},  {"zes", frmtZES},   {"ze6", frmtZE6},
      {"ze5", frmtZE5}, {"cne", frmtZE5}, {"ze4", frmtZE4},  {"ca4", frmtZE4},   {"ze3", frmtZE3},
      {"ca3", frmtZE3}, {"bmp", frmtBMP}, {"jpg", frmtJPEG}, {"jpeg", frmtJPEG}, {"jpe", frmtJPEG},
      {"png", frmtPNG}, {"psd", frmtPSD},
  };
  for (const auto& row : table) {
    const std::string lower = row.ext;
    std::string upper, mixed;
    for (size_t i = 0; i < lower.size(); i++) {
      // The cast matters because toupper is undefined for negative char values. The upper-case
      // letter must be appended first, since the next line reads upper[i]: "jpeg" becomes "JpEg".
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(lower[i])));
      mixed += i % 2 ? lower[i] : upper[i];
    }
    for (const std::string& e : {lower, upper, mixed}) {
      SCOPED_TRACE(e);
      EXPECT_EQ(fileTypeOfExtension("/home/ann/pictures/work." + e), row.kind);
      // A name that is nothing but an extension still counts as having one.
      EXPECT_EQ(fileTypeOfExtension("." + e), row.kind);
    }
  }
  // The stored ordinals.
  EXPECT_EQ(frmtZE6, 8);
  EXPECT_EQ(frmtPSD, 12);
  EXPECT_EQ(frmtZTS, 17);
}

// "picture.png.zvi" is a zvi, while "notes.pngx" is unknown because the whole extension must
// match, not its beginning.
TEST(FileKinds, OnlyTheLastExtensionOfTheFileNameCounts) {
  const struct {
    const char* path;
    frmtType kind;
  } table[] = {
      {"picture.png.zvi", frmtZVI},
      {"picture.zvi.png", frmtPNG},
      {"noextension", frmtUnknown},
      {"scan.tif", frmtUnknown},
      {"trailing.", frmtUnknown},
      {"", frmtUnknown},
      {"/data/set.png/readme", frmtUnknown},  // a dot in a folder name is no extension
      {"/data/set.png/", frmtUnknown},
      {"notes.pngx", frmtUnknown},
      {"brushes.pmt", frmtUnknown},  // preset kinds are named by their managers, never here
      {"swatch.zpl", frmtUnknown},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(fileTypeOfExtension(row.path), row.kind);
  }
}

}  // namespace

}  // namespace zvt_files_FileFormat_test
