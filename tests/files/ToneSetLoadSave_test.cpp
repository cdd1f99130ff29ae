// The tone set's load and save as the program calls them: through the file dialog
// (a stand-in here) or with a path, with a warning naming the set on failure.
#include <gtest/gtest.h>

#include <cstdio>

#include "files/ToneSet.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"

using namespace zv;

namespace {

struct FakeDialog : IFileDialog {
  std::string answer;
  int kind = -1;
  std::string start;
  bool execFileDialog(int k, const std::string& s, std::string& chosen) override {
    kind = k;
    start = s;
    if (answer.empty()) return false;
    chosen = answer;
    return true;
  }
};

struct Scope {
  CQuietNotice quiet;
  FakeDialog dialog;
  Scope() {
    setNotice(&quiet);
    setFileDialog(&dialog);
  }
  ~Scope() {
    setNotice(nullptr);
    setFileDialog(nullptr);
  }
};

}  // namespace

TEST(ToneSetLoadSave, DialogFormsUseTheChosenPathAndCancelDoesNothing) {
  Scope sc;
  const std::string path = std::string(::testing::TempDir()) + "toneset_dialog.zts";
  CToneMngr a;
  ASSERT_TRUE(a.makeDefault());
  a.setLastPath("/somewhere/last.zts");
  // Cancelled: nothing written, nothing shown.
  EXPECT_FALSE(SaveToneSet(a));
  EXPECT_EQ(sc.dialog.kind, kDialogSaveToneSet);
  EXPECT_EQ(sc.dialog.start, "/somewhere/last.zts");
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  sc.dialog.answer = path;
  ASSERT_TRUE(SaveToneSet(a));
  EXPECT_EQ(a.LastPath(), path);
  EXPECT_FALSE(a.Modified());

  CToneMngr b;
  ASSERT_TRUE(LoadToneSet(b, false));
  EXPECT_EQ(sc.dialog.kind, kDialogOpenToneSet);
  ASSERT_EQ(b.count(), a.count());
  for (int32_t i = 0; i < a.count(); ++i) EXPECT_TRUE(IsSamePattern(a.getPattern(i), b.getPattern(i))) << i;
  EXPECT_EQ(sc.quiet.count(), 0);
  std::remove(path.c_str());

  // Headless, with no dialog installed, the asking forms are a cancel.
  setFileDialog(nullptr);
  EXPECT_FALSE(LoadToneSet(b, true));
  EXPECT_EQ(b.count(), a.count());
}

TEST(ToneSetLoadSave, FailuresAreShownWithTheSetAndTheStatus) {
  Scope sc;
  CToneMngr a;
  EXPECT_FALSE(LoadToneSet(a, std::string(::testing::TempDir()) + "no_such_dir/none.zts", false));
  ASSERT_EQ(sc.quiet.count(), 1);
  EXPECT_NE(sc.quiet.last().find("读取网点集失败 (err="), std::string::npos) << sc.quiet.last();
  // An empty set writes nothing: status 37.
  EXPECT_FALSE(SaveToneSet(a, std::string(::testing::TempDir()) + "empty.zts"));
  EXPECT_EQ(sc.quiet.last(), "保存网点集失败 (err=37)");
}
