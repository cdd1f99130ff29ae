// The tone set's load and save as the program calls them: through the file dialog
// (a stand-in here) or with a path, with a warning naming the set on failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/ToneSet.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"

namespace zvt_files_ToneSetLoadSave_test {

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
  const std::string path = std::string(::testing::TempDir()) + "toneset_dialog_" + std::to_string(getpid()) + ".zts";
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
  EXPECT_NE(sc.quiet.last().find("Reading the tone set failed (err="), std::string::npos) << sc.quiet.last();
  // An empty set writes nothing: status 37.
  EXPECT_FALSE(SaveToneSet(a, std::string(::testing::TempDir()) + "empty_" + std::to_string(getpid()) + ".zts"));
  EXPECT_EQ(sc.quiet.last(), "Saving the tone set failed (err=37)");
}

// Start-up: the profile's file, else the preset folder's default set (copied there from
// the program's own folder when installed), else the built-in set with the profile cleared.
TEST(ToneSetLoadSave, DefaultSetComesFromTheProfileThePresetsOrTheBuiltInSet) {
  namespace fs = std::filesystem;
  Scope sc;
  const fs::path root = fs::path(::testing::TempDir()) / "toneset_default";
  fs::remove_all(root);
  const fs::path shipped = root / "program" / "preset", presets = root / "user" / "preset";
  fs::create_directories(shipped);
  SToneAttr one;
  one.dpi = 300;
  one.line = 50;
  one.percent = 30;
  one.name = u"Shipped";
  {
    CToneMngr s;
    ASSERT_EQ(s.appendTone(one, true, nullptr), 0);
    ASSERT_TRUE(SaveToneSet(s, (shipped / "default.zts").string()));
  }
  struct Case {
    const char* what;
    std::string installed;
    bool make;
    bool placed;
    int32_t count;
    bool profileKept;
  } cases[] = {
      {"not installed, no file, no built-in set", "", false, false, 0, false},
      {"not installed, built-in set", "", true, true, 2, false},
      {"installed: the shipped set is copied and loaded", shipped.string(), true, true, 1, true},
      {"the preset folder's set is there now", "", false, true, 1, true},
  };
  for (const Case& c : cases) {
    CToneMngr l;
    l.setLastPath("/old/path.zts");
    std::string profile = (root / "missing.zts").string();
    EXPECT_EQ(loadDefault(l, profile, presets.string(), c.installed, c.make), c.placed) << c.what;
    EXPECT_EQ(l.count(), c.count) << c.what;
    if (c.profileKept) {
      EXPECT_EQ(profile, (presets / "default.zts").string()) << c.what;
      EXPECT_EQ(l.LastPath(), profile) << c.what;
      EXPECT_EQ(l.getPattern(0)->Fname, u"Shipped") << c.what;
    } else {
      EXPECT_EQ(profile, "") << c.what;
      EXPECT_EQ(l.LastPath(), "") << c.what;
    }
  }
  // A damaged profile file is reported and the built-in set stands in.
  const fs::path bad = root / "bad.zts";
  std::FILE* f = std::fopen(bad.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a tone set", f);
  std::fclose(f);
  CToneMngr l;
  std::string profile = bad.string();
  const int before = sc.quiet.count();
  EXPECT_TRUE(loadDefault(l, profile, presets.string(), "", true));
  EXPECT_EQ(sc.quiet.count(), before + 1);
  EXPECT_EQ(l.count(), 2);
  EXPECT_EQ(profile, "");
  fs::remove_all(root);
}

}  // namespace zvt_files_ToneSetLoadSave_test
