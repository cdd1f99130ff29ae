// Nib and brush set files as the lists load and save them: what a load does to the list,
// damaged and foreign files, and the start-up with the installed default files.
#include "files/PenPresetFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ZvTest.h"
#include "pixels/channel.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zvt_files_PenPresetFile_test {

namespace {
// The pen records are packed: a field is copied out before a comparison takes it by
// reference (a reference to a packed field may be misaligned).
template <class T>
T copyOf(T v) {
  return v;
}
}  // namespace

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Gives a test its own empty directory and silences notices while it lives. The process id and
// test name keep parallel runs apart, and the constructor wipes whatever an earlier crashed run
// with the same name left. Two instances alive at once in one test would share a directory, the
// second emptying the first's.
struct TempDir {
  fs::path path;
  CQuietNotice quiet;
  TempDir() {
    path = fs::temp_directory_path() / ("zv_penpreset_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
    setNotice(&quiet);
  }
  ~TempDir() {
    // The destructor body runs before the members are destroyed, so the pointer to quiet is
    // withdrawn while quiet still exists.
    setNotice(nullptr);
    fs::remove_all(path);
  }
  // Returns a plain string, so the result can be passed to the file functions and compared with
  // LastPath(). The name may hold a subdirectory, as in "nowhere/default.pmt".
  std::string operator/(const char* n) const { return (path / n).string(); }
};

// Reads the raw bytes. A file that can't be opened gives an empty string, not an error, so two
// missing files would compare equal.
std::string bytesOf(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Builds a brush through TPaintParam, the way settings reach a method object, with a shape
// attached before Write. EXPECT is used because the fatal ASSERT forms can't be used in a function
// that returns a value.
std::unique_ptr<CPenMethodObj> brushOf(TPaintMode m, const char* name) {
  TPaintParam p(m);
  p.FItemName = name;
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  EXPECT_TRUE(p.Write(b.get()));
  return b;
}

// A null method or an unrecognised one fails the test without a crash. The result then stays
// pmBlur1, which none of the callers expects, so their comparison fails too.
TPaintMode modeOf(const CPenMethodObj* m) {
  TPaintMode r = pmBlur1;
  EXPECT_TRUE(m && GetPaintModeOfMethod(*m, r));
  return r;
}

}  // namespace

TEST(PenMethodFile, LoadCompletesTheListWithMissingModes) {
  TempDir t;
  CPenMethodMngr out;
  out.appendMethod(brushOf(pmPencil6, "pen"));
  out.appendMethod(brushOf(pmEraser6, "rub"));
  out.appendMethod(brushOf(pmWaterColor5, "old wet"));
  ASSERT_EQ(WritePenMethodFile(t / "a.pmt", out), ST_OK);
  // The appends changed the list; a successful save clears that mark and records the path written.
  EXPECT_FALSE(out.Modified());
  EXPECT_EQ(out.LastPath(), t / "a.pmt");

  CPenMethodMngr in;
  ASSERT_TRUE(LoadPenMethods(in, t / "a.pmt", false));
  // the fifth-generation watercolour is read as a sixth-generation one, so only six
  // modes are missing
  ASSERT_EQ(in.count(), 9);
  EXPECT_EQ(in.getObj(0)->Name(), "pen");
  EXPECT_EQ(modeOf(in.getObj(1)), pmEraser6);
  EXPECT_EQ(modeOf(in.getObj(2)), pmWaterColor6);
  const TPaintMode added[] = {pmBlur4, pmFingerTip4, pmSpread4, pmBurn4, pmDodge4, pmAirBrush6};
  // The missing modes are added behind the three loaded brushes, at indices 3 to 8, so the file's
  // own order is kept.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(modeOf(in.getObj(3 + i)), added[i]) << i;
  // Filling up the list doesn't count as a user's change.
  EXPECT_FALSE(in.Modified());
}

TEST(PenMethodFile, StrokeSettingsSurviveTheFile) {
  TempDir t;
  TPaintParam p(pmWaterColor6);
  p.FDensity = 0.5f;
  p.FSpace = 0.25f;
  p.FPrsGamma = 1.5f;
  p.FEffect1 = 12;
  p.FEffect2 = 30;
  p.FEffect3 = 40;
  p.FPrsDensity = true;
  p.FAngleDirection = true;
  p.FDiameterJitter = 20;
  p.FUseTone = true;
  p.FDiameter = 17;
  p.FRotation = 30;
  CPenMethodMngr out;
  auto b = std::make_unique<CPenMethodObj>();
  b->attachShape(std::make_unique<CPenShapeObj>());
  ASSERT_TRUE(p.Write(b.get()));
  out.appendMethod(std::move(b));
  ASSERT_EQ(WritePenMethodFile(t / "a.pmt", out), ST_OK);
  CPenMethodMngr in;
  ASSERT_EQ(ReadPenMethodFile(t / "a.pmt", in, false), ST_OK);
  // ReadPenMethodFile gives just what the file holds; it is LoadPenMethods that fills in missing
  // modes.
  ASSERT_EQ(in.count(), 1);
  bool ok = false;
  // The constructor takes the settings back out of the method object and reports through ok
  // whether it could.
  TPaintParam back(*in.getObj(0), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.mode(), pmWaterColor6);
  EXPECT_FLOAT_EQ(back.FDensity, 0.5f);
  EXPECT_FLOAT_EQ(back.FSpace, 0.25f);
  EXPECT_FLOAT_EQ(back.FPrsGamma, 1.5f);
  EXPECT_FLOAT_EQ(back.FEffect2, 30);
  EXPECT_FLOAT_EQ(back.FEffect3, 40);
  EXPECT_TRUE(back.FPrsDensity);
  EXPECT_TRUE(back.FAngleDirection);
  EXPECT_TRUE(back.FUseTone);
  EXPECT_FLOAT_EQ(back.FDiameterJitter, 20);
  EXPECT_FLOAT_EQ(back.FDiameter, 17);
  EXPECT_FLOAT_EQ(back.FRotation, 30);
}

TEST(PenShapeFile, ReadingAsideLeavesTheListAloneOnFailure) {
  TempDir t;
  CPenShapeMngr list;
  list.makeDefault();
  ASSERT_EQ(WritePenShapeFile(t / "a.psh", list), ST_OK);
  std::string good = bytesOf(t / "a.psh");

  CPenShapeMngr target;
  target.appendShape(ClearedPenShapeData());
  target.setLastPath("keep");
  // Cleared last, after the append and the path, so a flag set later can only come from the reads
  // below.
  target.clearModifiedQuietly();
  std::string newer = good;
  newer[8] = 3;  // a head version this program does not read
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // read.
  std::ofstream(t / "b.psh", std::ios::binary) << newer;
  EXPECT_EQ(ReadPenShapeFile(t / "b.psh", target, false), ST_BAD_VERSION);
  std::string noItems = good.substr(0, 32) + std::string("JUNK\4\0\0\0abcd");
  std::ofstream(t / "c.psh", std::ios::binary) << noItems;
  EXPECT_EQ(ReadPenShapeFile(t / "c.psh", target, false), ST_PRESET_NOTHING);
  EXPECT_EQ(ReadPenShapeFile(t / "none.psh", target, false), ST_FILE_NOT_FOUND);
  // One list went through all the failed reads, so its count, path and flag show that none of them
  // touched it.
  EXPECT_EQ(target.count(), 1);
  EXPECT_EQ(target.LastPath(), "keep");
  EXPECT_FALSE(target.Modified());

  // appending keeps the index and path and counts as a change
  target.setCurIndex(0);
  ASSERT_EQ(ReadPenShapeFile(t / "a.psh", target, true), ST_OK);
  // The one nib already there plus the seven of the default set.
  EXPECT_EQ(target.count(), 8);
  EXPECT_EQ(target.getCurIndex(), 0);
  EXPECT_EQ(target.LastPath(), "keep");
  EXPECT_TRUE(target.Modified());
  // replacing takes the file's current index and path
  list.setCurIndex(4);
  ASSERT_EQ(WritePenShapeFile(t / "a.psh", list), ST_OK);
  ASSERT_EQ(ReadPenShapeFile(t / "a.psh", target, false), ST_OK);
  // Seven, not fifteen: the eight nibs held before are dropped, and the mark left by the append
  // goes with them.
  EXPECT_EQ(target.count(), 7);
  EXPECT_EQ(target.getCurIndex(), 4);
  EXPECT_EQ(target.LastPath(), t / "a.psh");
  EXPECT_FALSE(target.Modified());
}

TEST(PenShapeFile, ImageNibRoundTrip) {
  TempDir t;
  CPenShapeMngr out;
  auto n = std::make_unique<CPenShapeObj>();
  n->setData(ClearedPenShapeData());
  auto ch = std::make_unique<TChannel>(30, 12);
  // The largest value is 29 * 8 + 11 = 243, so nothing wraps in a byte and neighbouring pixels
  // always differ. With unequal sides, swapped axes or a wrong row length would show.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) *ch->byteAt(x, y) = uint8_t(x * 8 + y);
  n->attachImage(std::move(ch), true);
  n->changeZoom(320);
  n->setAntiOff(true);
  n->setName(u"Leaf");
  out.appendShape(std::move(n));
  ASSERT_EQ(WritePenShapeFile(t / "a.psh", out), ST_OK);
  CPenShapeMngr in;
  ASSERT_EQ(ReadPenShapeFile(t / "a.psh", in, false), ST_OK);
  ASSERT_EQ(in.count(), 1);
  const CPenShapeObj& r = *in.getObj(0);
  ASSERT_TRUE(r.hasImage());
  EXPECT_EQ(r.getZoomRate(), 320);
  // For this image nib the radius follows the zoom rate a hundredfold: 320 gives 32000.
  EXPECT_EQ(copyOf(r.getPenParam().radius), 32000);
  EXPECT_TRUE(r.isAntiOff());
  EXPECT_EQ(r.Name(), u"Leaf");
  // ASSERT stops at the first wrong pixel instead of reporting up to 360 of them.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(*r.Image()->byteAt(x, y), uint8_t(x * 8 + y)) << x << "," << y;
}

TEST(PenPresetDefaults, InstalledFilesAreCopiedIntoAnEmptyHome) {
  TempDir t;
  // Only the shipped directory is created; the home one doesn't exist yet, so the load has to make
  // it before copying.
  const std::string shipped = t / "app_preset", home = t / "home_preset";
  fs::create_directories(shipped);
  CPenShapeMngr nibs;
  nibs.makeDefault();
  CPenMethodMngr brushes;
  brushes.makeDefault();
  ASSERT_EQ(WritePenShapeFile(shipped + "/default.psh", nibs), ST_OK);
  ASSERT_EQ(WritePenMethodFile(shipped + "/default.pmt", brushes), ST_OK);

  CPenShapeMngr n2;
  CPenMethodMngr b2;
  std::string nibFile, brushFile;
  ASSERT_TRUE(loadDefault(n2, nibFile, home, shipped, false));
  ASSERT_TRUE(loadDefault(b2, brushFile, home, shipped, false));
  EXPECT_EQ(nibFile, home + "/default.psh");
  // Equal bytes show that the installed file arrived unchanged.
  EXPECT_EQ(bytesOf(nibFile), bytesOf(shipped + "/default.psh"));
  EXPECT_EQ(bytesOf(brushFile), bytesOf(shipped + "/default.pmt"));
  EXPECT_EQ(n2.count(), 7);
  EXPECT_EQ(b2.count(), 9);
  EXPECT_EQ(n2.LastPath(), nibFile);

  // nothing shipped and nothing at home: the built-in lists, and the nib file forgotten
  CPenShapeMngr n3;
  CPenMethodMngr b3;
  std::string f3, g3;
  // The last argument allows the built-in list: without it, finding no file is a failure.
  EXPECT_FALSE(loadDefault(n3, f3, t / "nowhere", "", false));
  EXPECT_TRUE(loadDefault(n3, f3, t / "nowhere", "", true));
  EXPECT_EQ(n3.count(), 7);
  EXPECT_EQ(f3, "");
  EXPECT_TRUE(loadDefault(b3, g3, t / "nowhere", "", true));
  EXPECT_EQ(b3.count(), 9);
  // Unlike the nib path, the brush path still names the place in the home directory, though no
  // file was there to load.
  EXPECT_EQ(g3, t / "nowhere/default.pmt");
}

// The first copy takes the set in the language shown when one ships for it; a copy the
// user has already is theirs whatever the language.
TEST(PenPresetDefaults, TheFirstCopyIsInTheLanguageShown) {
  // Each row sets the language, whether a Chinese twin ships and whether the home has a copy, then
  // names the text expected there. Row three falls back to the plain file for want of a twin; in
  // the last two the user's copy wins.
  struct Row {
    bool chinese, twinShipped, homeHas;
    const char* want;
  } rows[] = {
      {false, true, false, "english"},
      {true, true, false, "chinese"},
      {true, false, false, "english"},
      {true, true, true, "mine"},
      {false, true, true, "mine"},
  };
  for (const Row& r : rows) {
    // Made anew for each row, so a home copy from one row can't decide the next.
    TempDir t;
    const std::string shipped = t / "app_preset", home = t / "home_preset";
    fs::create_directories(shipped);
    fs::create_directories(home);
    // Plain words serve as contents because installing copies the file without reading it as
    // brushes.
    std::ofstream(shipped + "/default.pmt") << "english";
    if (r.twinShipped) std::ofstream(shipped + "/default.zh_CN.pmt") << "chinese";
    if (r.homeHas) std::ofstream(home + "/default.pmt") << "mine";
    if (r.chinese) {
      ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
    } else {
      useNoTextCatalogue();
    }
    // True also when the home already has its copy and nothing is replaced.
    EXPECT_TRUE(InstallPresetFile(home, shipped, "default.pmt"));
    // The catalogue is shared by the whole process, so it is dropped before the checks and doesn't
    // leak into other tests.
    useNoTextCatalogue();
    EXPECT_EQ(bytesOf(home + "/default.pmt"), r.want) << r.chinese << r.twinShipped << r.homeHas;
    // The twin is stored under the plain name, so later loads need to know just one.
    EXPECT_FALSE(fs::exists(home + "/default.zh_CN.pmt"));
  }
}

// A read-only install (a package's files, -r--r--r--) still gives the user presets of
// their own to change: the copy is writable by its owner.
TEST(PresetInstall, TheUsersCopyIsWritableWhateverTheInstallsMode) {
  TempDir t;
  const std::string shipped = t / "app_preset", home = t / "home_preset";
  fs::create_directories(shipped);
  std::ofstream(shipped + "/default.pmt") << "english";
  // This replaces the whole mode, so the owner's write bit goes too.
  fs::permissions(shipped + "/default.pmt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(InstallPresetFile(home, shipped, "default.pmt"));
  EXPECT_EQ(bytesOf(home + "/default.pmt"), "english");
  const fs::perms p = fs::status(home + "/default.pmt").permissions();
  // Single bits are tested because the group and other bits may depend on the umask.
  EXPECT_NE(p & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(p & fs::perms::owner_read, fs::perms::none);
}

}  // namespace zvt_files_PenPresetFile_test
