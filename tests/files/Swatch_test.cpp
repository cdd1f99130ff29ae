/*
 * Checks the swatch list's loading and saving against real files in a folder of the test's own
 * under the system's temporary directory. Input comes from byte lists, strings or a Python script
 * that packs the same layout by itself, so reader and writer are not judged just against each
 * other. The usual path is to fill a list or write a file, call the read or write function, then
 * compare status, colours, sizes and the warnings shown. Warnings reach the tests through a
 * recorder installed as the program-wide notice for as long as the fixture is set up. The insert
 * and delete test at the list level needs neither files nor recorder.
 */
#include "files/Swatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Notice.h"

namespace zvt_files_Swatch_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Keeps warnings in the order shown, so a test can check both their wording and how many there
// were. It is never emptied by itself; a test that needs a fresh count clears texts first.
struct Recorder : INotice {
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

struct SwatchFiles : ::testing::Test {
  Recorder rec;
  fs::path dir;
  void SetUp() override {
    // The notice is held as a plain pointer to a member of this fixture, so TearDown has to take
    // it back before the fixture dies.
    setNotice(&rec);
    // Process id plus test name keep apart both the tests of one run and several runs at the same
    // time.
    dir = fs::temp_directory_path() / ("zv_swatch_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    setNotice(nullptr);
    fs::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  void write(const std::string& p, const std::vector<uint8_t>& b) const {
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the next line reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void write(const std::string& p, const std::string& s) const { std::ofstream(p, std::ios::binary) << s; }
  // The script travels inside double quotes through the shell: Python strings in it must use
  // single quotes, and a double quote, dollar sign or backquote would be taken by the shell. The
  // result is 0 when the script ran without an error.
  static int python(const std::string& script) {
    return std::system(("/usr/bin/python3 -c \"" + script + "\"").c_str());
  }
  // Red lies in bits 16 to 23, blue in the lowest byte, and the fourth byte is 0: rgb(32, 64, 96)
  // is 0x00204060.
  static TColor32 rgb(int r, int g, int b) { return TColor32(b | g << 8 | r << 16); }
  // Drops the fourth byte, for checks where the mark of the source colour space does not matter.
  static uint32_t rgbOf(TColor32 c) { return c & 0xFFFFFF; }
  // A user's list of two colours that a failed read must leave alone.
  static void fillUserList(TSwatchMngr& m) {
    m.InsertItem(-1, rgb(1, 2, 3));
    m.InsertItem(-1, rgb(4, 5, 6));
  }
};

TEST_F(SwatchFiles, FormatsAreChosenByExtensionInAnyCase) {
  // The last name has no dot, so it counts as a file without an extension and gets 0, like the
  // unknown bmp.
  const std::pair<const char*, int> cases[] = {{"a.zpl", 1}, {"a.PCS", 2}, {"b.Txt", 3}, {"c.aco", 4}, {"d.bmp", 0}, {"zpl", 0}};
  for (auto [name, want] : cases) EXPECT_EQ(GetSwatchFileFormat(name), want) << name;
}

TEST_F(SwatchFiles, DefaultPaletteIsTheThreeThreeTwoRamp) {
  TSwatchMngr m;
  ASSERT_TRUE(m.MakeDefault());
  ASSERT_EQ(m.ItemCount(), 256);
  EXPECT_EQ(rgbOf(m.GetColor(0)), 0u);
  EXPECT_EQ(rgbOf(m.GetColor(255)), 0xFFFFFFu);
  // Index 7 has just its three lowest bits set and is full red, which fixes red at the low end of
  // the index.
  EXPECT_EQ(rgbOf(m.GetColor(7)), 0xFF0000u);
  // A freshly made default is not a change the user would have to save.
  EXPECT_FALSE(m.Modified());
}

TEST_F(SwatchFiles, ZplRoundTripsAndClampsItsSizes) {
  TSwatchMngr m;
  m.InsertItem(-1, rgb(32, 64, 96) | 0x7F000000u);
  m.InsertItem(-1, rgb(255, 0, 0));
  m.SetItemSize({20, 12});
  m.SetRepeatSize({5, 3});
  ASSERT_EQ(WriteSwatchFile(path("p.zpl"), m), ST_OK);
  EXPECT_FALSE(m.Modified());
  TSwatchMngr r;
  ASSERT_EQ(ReadSwatchFile(path("p.zpl"), r, false), ST_OK);
  ASSERT_EQ(r.ItemCount(), 2);
  EXPECT_EQ(r.GetColor(0), rgb(32, 64, 96) | 0x7F000000u);  // the stored fourth byte stays
  // The entries were inserted without a name; this is what such an entry is called after reading.
  EXPECT_EQ(r.GetItem(1).Name, u"Undefined");
  EXPECT_EQ(r.ItemSize(), (sSize{20, 12}));
  EXPECT_EQ(r.RepeatSize(), (sSize{5, 3}));

  // Cell 100 x 4 loads as 64 x 8, grid 0 x 200 as 1 x 64.
  std::vector<uint8_t> b = {'Z', 'P', 'A', 'L', 16, 0, 0, 0, 100, 4, 0, 200, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0};
  write(path("s.zpl"), b);
  ASSERT_EQ(ReadSwatchFile(path("s.zpl"), r, false), ST_OK);
  // Between them the two sizes touch both ends of each range: cell sides are held to 8 .. 64 and
  // grid counts to 1 .. 64.
  EXPECT_EQ(r.ItemSize(), (sSize{64, 8}));
  EXPECT_EQ(r.RepeatSize(), (sSize{1, 64}));
  // The list held two colours before; reading with false replaces them instead of adding.
  EXPECT_EQ(r.ItemCount(), 1);
}

TEST_F(SwatchFiles, ZplCountIsBoundedByTheFileSize) {
  // The head claims 0xFFFFFFFF colours (x 4 overflows 32 bits); the file holds two.
  std::vector<uint8_t> b = {'Z', 'P', 'A', 'L', 0, 0, 0, 0, 16, 16, 8, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                            10, 20, 30, 0, 40, 50, 60, 0};
  write(path("big.zpl"), b);
  TSwatchMngr r;
  // A count larger than the data is no failure: what is there gets loaded and the rest is
  // reported. The 28 bytes are a head of 20 and two colours of 4.
  ASSERT_EQ(ReadSwatchFile(path("big.zpl"), r, false), ST_OK);
  EXPECT_EQ(r.ItemCount(), 2);
  ASSERT_EQ(rec.texts.size(), 1u);
  // 4294967295 claimed less the 2 read leaves 4294967293.
  EXPECT_EQ(rec.texts[0], "4294967293 of the palette could not be read");
}

TEST_F(SwatchFiles, DamagedFilesAreRefusedAndTheUsersListStays) {
  // Five different kinds of damage: a wrong tag, a head cut short, a count of zero, text without a
  // colour line, and an ACO version other than 1.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"tag.zpl", {'Z', 'P', 'A', 'X', 0, 0, 0, 0, 16, 16, 8, 8, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0}},
      {"short.zpl", {'Z', 'P', 'A', 'L', 0, 0}},
      {"empty.zpl", {'Z', 'P', 'A', 'L', 0, 0, 0, 0, 16, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"none.txt", {'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
      {"v2.aco", {0, 2, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    write(path(name), bytes);
    TSwatchMngr m;
    fillUserList(m);
    m.SetModified(false);
    // Drops what the previous file reported, so the check below sees this file's own warning.
    rec.texts.clear();
    EXPECT_EQ(ReadSwatchFile(path(name), m, false), ST_SWATCH_NOTHING) << name;
    EXPECT_EQ(m.ItemCount(), 2) << name;
    EXPECT_EQ(rgbOf(m.GetColor(1)), rgbOf(rgb(4, 5, 6))) << name;
    EXPECT_FALSE(rec.texts.empty()) << name;
    // Loading says it once: the reader's reason, no second box after it.
    const std::vector<std::string> said = rec.texts;
    rec.texts.clear();
    EXPECT_FALSE(m.Load(path(name), false));
    EXPECT_EQ(rec.texts, said) << name;
  }
  rec.texts.clear();
  TSwatchMngr m;
  ReadSwatchFile(path("v2.aco"), m, false);
  // The reader's specific reason comes first, then the general refusal.
  ASSERT_EQ(rec.texts.size(), 2u);
  EXPECT_EQ(rec.texts[0], "Invalid ACO version!");
  EXPECT_EQ(rec.texts[1], "The swatch data's format is not accepted");
  // A missing file has a status of its own, apart from a file that holds nothing usable.
  EXPECT_EQ(ReadSwatchFile(path("missing.zpl"), m, false), ST_FILE_NOT_FOUND);
}

TEST_F(SwatchFiles, TextPaletteReadsKeywordsAndItsLastLine) {
  write(path("two.txt"), std::string("R:255, G:000, B:000\r\nR:0 G:255\r\n"));
  TSwatchMngr m;
  ASSERT_EQ(ReadSwatchFile(path("two.txt"), m, false), ST_OK);
  ASSERT_EQ(m.ItemCount(), 2);
  EXPECT_EQ(rgbOf(m.GetColor(0)), 0xFF0000u);
  // The second line names no blue and has no comma; the absent channel counts as 0.
  EXPECT_EQ(rgbOf(m.GetColor(1)), 0x00FF00u);
  EXPECT_EQ(m.ItemSize(), (sSize{8, 8}));  // no keys: the smallest sizes
  EXPECT_EQ(m.RepeatSize(), (sSize{1, 1}));

  // The last colour has no line end and is kept; sizes and lower-case first letters.
  write(path("end.pcs"), std::string("rOWS 3\rCOLS 90\rWIDTH 12\rHEIGHT 2\rjunk words here\rR:1, G:2, B:3\rr:4, g:5, b:6"));
  ASSERT_EQ(ReadSwatchFile(path("end.pcs"), m, false), ST_OK);
  ASSERT_EQ(m.ItemCount(), 2);
  EXPECT_EQ(rgbOf(m.GetColor(1)), rgbOf(rgb(4, 5, 6)));
  // The size is columns then rows, so COLS 90 is cut to 64 and ROWS 3 stands. Below, WIDTH 12
  // stands and HEIGHT 2 is raised to 8.
  EXPECT_EQ(m.RepeatSize(), (sSize{64, 3}));
  EXPECT_EQ(m.ItemSize(), (sSize{12, 8}));
}

TEST_F(SwatchFiles, TextPaletteIsWrittenWithTheFormatsLineEnds) {
  TSwatchMngr m;
  m.InsertItem(-1, rgb(7, 80, 255));
  m.SetItemSize({16, 20});
  m.SetRepeatSize({4, 2});
  ASSERT_EQ(WriteSwatchFile(path("o.txt"), m), ST_OK);
  ASSERT_EQ(WriteSwatchFile(path("o.pcs"), m), ST_OK);
  std::ifstream t(path("o.txt"), std::ios::binary), p(path("o.pcs"), std::ios::binary);
  const std::string txt((std::istreambuf_iterator<char>(t)), {}), pcs((std::istreambuf_iterator<char>(p)), {});
  // RepeatSize {4, 2} appears as ROWS 2 and COLS 4, and channels are padded to three digits. The
  // two formats differ just in their line ends, CR LF here and a lone CR in the other.
  EXPECT_EQ(txt, "ROWS 2\r\nCOLS 4\r\nWIDTH 16\r\nHEIGHT 20\r\nTEXTHEIGHT 0\r\nSPACING 1\r\nR:007, G:080, B:255\r\n");
  EXPECT_EQ(pcs, "ROWS 2\rCOLS 4\rWIDTH 16\rHEIGHT 20\rTEXTHEIGHT 0\rSPACING 1\rR:007, G:080, B:255\r");
}

TEST_F(SwatchFiles, AcoWrittenByPythonAsksOnceAboutItsCMYKEntries) {
  const std::string p = path("mix.aco");
  // Three RGB entries, two CMYK entries (65535 = no ink: white), one Lab entry.
  ASSERT_EQ(python("import struct\n"
                   "e=[(0,65535,0,0,0),(0,0,65535,0,0),(0,0,0,65535,0),(2,65535,65535,65535,65535),"
                   "(2,0,65535,65535,65535),(7,100,0,0,0)]\n"
                   "open('" + p + "','wb').write(struct.pack('>HH',1,len(e))+b''.join(struct.pack('>5H',*x) for x in e))"),
            0);
  int asked = 0, seenRead = 0, seenCmyk = 0;
  TSwatchMngr m, other;
  TSwatchMngr* seenOwner = nullptr;
  // The list read into asks, and names itself; a question given to another list later
  // is that list's alone.
  m.OnAskDropCMYK = [&](TSwatchMngr* owner, int read, int cmyk) {
    ++asked, seenOwner = owner, seenRead = read, seenCmyk = cmyk;
    return true;
  };
  // Set after the first list's handler, so a handler shared between lists would end up here and
  // fail the test.
  other.OnAskDropCMYK = [](TSwatchMngr*, int, int) {
    ADD_FAILURE() << "another list asked";
    return false;
  };
  ASSERT_EQ(ReadSwatchFile(p, m, false), ST_OK);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seenOwner, &m);
  // Three RGB and two CMYK entries; the Lab entry is not among those read.
  EXPECT_EQ(seenRead, 5);
  EXPECT_EQ(seenCmyk, 2);
  // Answering true drops the two CMYK entries and leaves the three RGB ones.
  ASSERT_EQ(m.ItemCount(), 3);
  EXPECT_EQ(m.GetColor(0), 0xFF0000u);  // red, fourth byte 0 (RGB source)
  EXPECT_EQ(m.GetColor(1), 0x00FF00u);
  EXPECT_EQ(m.GetColor(2), 0x0000FFu);
  ASSERT_EQ(rec.texts.size(), 1u);  // the Lab entry is one colour not read
  EXPECT_EQ(rec.texts[0], "1 of the palette could not be read");

  // Nobody to ask: the entries are kept.
  m.OnAskDropCMYK = nullptr;
  ASSERT_EQ(ReadSwatchFile(p, m, false), ST_OK);
  ASSERT_EQ(m.ItemCount(), 5);
  EXPECT_EQ(m.GetColor(3), 0x03FFFFFFu);  // no ink at all is white, marked CMYK
  // The file stores ink inverted, so cyan 0 is full ink: no red, full green and blue.
  EXPECT_EQ(rgbOf(m.GetColor(4)), 0x00FFFFu);  // full cyan
}

TEST_F(SwatchFiles, OurAcoIsReadByPythonAsByteTimes257) {
  TSwatchMngr m;
  m.InsertItem(-1, rgb(32, 64, 96));
  m.InsertItem(-1, rgb(255, 1, 0));
  const std::string p = path("ours.aco"), out = path("ours.txt");
  ASSERT_EQ(WriteSwatchFile(p, m), ST_OK);
  ASSERT_EQ(python("import struct\nd=open('" + p + "','rb').read()\nv,n=struct.unpack('>HH',d[:4])\n"
                   "e=[struct.unpack('>5H',d[4+10*i:14+10*i]) for i in range(n)]\n"
                   "open('" + out + "','w').write(repr((v,n,e)))"),
            0);
  std::ifstream f(out);
  const std::string got((std::istreambuf_iterator<char>(f)), {});
  // Version 1, two entries, each starting with colour space 0. A byte times 257 spans the full 16
  // bits: 32 gives 8224, 1 gives 257 and 255 gives 65535.
  EXPECT_EQ(got, "(1, 2, [(0, 8224, 16448, 24672, 0), (0, 65535, 257, 0, 0)])");
}

TEST_F(SwatchFiles, WriterRefusesWhatItCannotWriteAndKeepsTheOldFile) {
  TSwatchMngr m;
  EXPECT_EQ(WriteSwatchFile(path("e.zpl"), m), ST_SWATCH_NOTHING);
  m.InsertItem(-1, rgb(1, 1, 1));
  EXPECT_EQ(WriteSwatchFile(path("x.bmp"), m), ST_SWATCH_FORMAT);
  EXPECT_FALSE(m.Save(path("x.bmp")));
  // The two direct writes above returned a status without a warning; the one text comes from Save.
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0], "Saving the swatch file failed (err=15)");
  // A folder in the way of the target: the save fails and nothing else is touched.
  fs::create_directories(path("taken.zpl"));
  EXPECT_EQ(WriteSwatchFile(path("taken.zpl"), m), ST_SWATCH_WRITE);
  EXPECT_TRUE(fs::is_directory(path("taken.zpl")));
}

TEST_F(SwatchFiles, AcoBeyondItsSixteenBitCountIsRefusedWithItsReason) {
  TSwatchMngr m;
  // The low and high byte of i go into red and green, so no two entries are alike.
  for (int i = 0; i < kAcoMaxColors; ++i) m.InsertItem(-1, rgb(uint8_t(i), uint8_t(i >> 8), 7));
  ASSERT_EQ(WriteSwatchFile(path("full.aco"), m), ST_OK);  // exactly 65535 still fits
  EXPECT_EQ(fs::file_size(path("full.aco")), 4u + 10u * 65535u);
  m.InsertItem(-1, rgb(1, 2, 3));
  // Set by hand so that the check after the refused save shows the flag was not cleared.
  m.SetModified(true);
  EXPECT_FALSE(m.Save(path("full.aco")));
  ASSERT_EQ(rec.texts.size(), 1u);
  // Limit and actual count must both be named; the rest of the wording is left free.
  EXPECT_NE(rec.texts[0].find("65535"), std::string::npos);
  EXPECT_NE(rec.texts[0].find("65536"), std::string::npos);
  EXPECT_EQ(fs::file_size(path("full.aco")), 4u + 10u * 65535u);  // the old file stays
  EXPECT_TRUE(m.Modified());
  // Format 4 is ACO. The limit holds below the file level too, where an empty result is the
  // refusal.
  EXPECT_TRUE(WritePaletteBytes(4, std::vector<TColor32>(65536u), {8, 8}, {1, 1}).empty());
  EXPECT_EQ(WriteSwatchFile(path("all.zpl"), m), ST_OK);  // the native palette keeps them all
}

TEST_F(SwatchFiles, AppendKeepsTheListAndMarksItModified) {
  TSwatchMngr m;
  fillUserList(m);
  write(path("one.txt"), std::string("R:9 G:9 B:9\r\n"));
  ASSERT_EQ(ReadSwatchFile(path("one.txt"), m, true), ST_OK);
  EXPECT_EQ(m.ItemCount(), 3);
  // The list no longer equals the file just read, so it counts as modified even though the path is
  // remembered.
  EXPECT_TRUE(m.Modified());
  EXPECT_EQ(m.LastPath(), path("one.txt"));
}

TEST(SwatchMngr, InsertDeleteAndNotify) {
  TSwatchMngr m;
  int fired = 0;
  m.OnChange = [&](TSwatchMngr*) { ++fired; };
  EXPECT_TRUE(m.InsertItem(5, TColor32(1)));  // an invalid index appends
  EXPECT_TRUE(m.InsertItem(0, TColor32(2)));
  EXPECT_EQ(m.GetColor(0), 2u);
  // With two items, index 2 is the first one past the end.
  EXPECT_FALSE(m.DeleteItem(2));
  EXPECT_FALSE(m.DeleteItem(-1));
  EXPECT_TRUE(m.DeleteItem(0));
  EXPECT_EQ(m.ItemCount(), 1);
  // Two inserts and one delete; the two refused deletes notify nobody.
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(m.GetColor(-1), 0u);  // a caller's error answers blank, never reads outside
}

}  // namespace

// HSB and grey entries, checked against Python's colorsys on the same stored values.
TEST_F(SwatchFiles, AcoHsbAndGreyEntriesMatchColorsys) {
  const std::string p = path("hsb.aco");
  // One text feeds both scripts, so the packed file and the expected colours come from the same
  // values.
  const char* entries = "[(1,0,65535,65535,0),(1,21845,65535,65535,0),(1,43690,32768,52428,0),"
                        "(1,10923,13107,39321,0),(8,5000,0,0,0),(8,10000,0,0,0)]";
  ASSERT_EQ(python(std::string("import struct\ne=") + entries +
                   "\nopen('" + p + "','wb').write(struct.pack('>HH',1,len(e))+b''.join(struct.pack('>5H',*x) for x in e))"),
            0);
  const std::string want = path("want.txt");
  ASSERT_EQ(python(std::string("import colorsys\ne=") + entries +
                   "\nf=open('" + want + "','w')\n"
                   "for s,w,x,y,z in e:\n"
                   " r=colorsys.hsv_to_rgb(w/65536,x/65535,y/65535) if s==1 else (w/10000,)*3\n"
                   " f.write(' '.join(str(int(c*255)) for c in r)+'\\n')"),
            0);
  TSwatchMngr m;
  ASSERT_EQ(ReadSwatchFile(p, m, false), ST_OK);
  ASSERT_EQ(m.ItemCount(), 6);
  std::ifstream in(want);
  for (int i = 0; i < 6; ++i) {
    int r, g, b;
    in >> r >> g >> b;
    const TColor32 c = m.GetColor(i);
    // Python's int() cuts the fraction off, so grey 5000 of 10000 gives 127 from 127.5; a
    // difference of one allows for other rounding.
    EXPECT_NEAR(int(c >> 16 & 0xFF), r, 1) << i;
    EXPECT_NEAR(int(c >> 8 & 0xFF), g, 1) << i;
    EXPECT_NEAR(int(c & 0xFF), b, 1) << i;
    EXPECT_EQ(c >> 24, i < 4 ? 1u : 2u) << i;  // the source space is kept in the fourth byte
  }
}

}  // namespace zvt_files_Swatch_test
