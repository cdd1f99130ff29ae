// The legacy packet recording on files built by a Python script after the format:
// what loads and what is refused, the decoders, and locked saves that load again.
#include "events/wpePacket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "ZvTest.h"

namespace zvt_events_wpePacket_test {

using namespace zv;

namespace {

std::string fixtures() {
  // The static's initialiser runs the script once per process, on the first call; later calls
  // reuse the directory. The returned path ends in a slash, so callers append the bare file name.
  static const std::string dir = [] {
    const std::string d = zvtest::tempPath("wpe_fixtures") + "/";
    std::filesystem::create_directories(d);
    const std::string cmd =
        "/usr/bin/python3 " + std::string(ZV_CORPUS_DIR) + "/../events/make_wpe.py " + d;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns a
    // string. A failed script is reported here, and the tests then go on to their own load checks.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return d;
  }();
  return dir;
}

// Loads one fixture by its bare name and keeps the result in ok. The constructor itself asserts
// nothing, so a test of a refused file can use it too, and other tests check ok before they
// decode.
struct Loaded {
  TEventPacket pk;
  TEventChecker check;
  bool protect = false;
  bool ok = false;
  explicit Loaded(const std::string& name) { ok = pk.LoadFromFile(fixtures() + name + ".wpe", check, protect); }
};

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(WpePacket, LoadAcceptsAndRefuses) {
  const struct {
    const char* name;
    bool ok, protect;
  } cases[] = {
      {"only_end", false, false},   {"starts_515", false, false}, {"no_end", false, false},
      {"cut_operands", false, false}, {"unknown_code", false, false}, {"lock16", true, true},
      {"lock15", false, false},     {"lock_spread", true, true},  {"stroke", true, false},
      {"sizes", true, false},       {"polys", true, false},
  };
  for (const auto& c : cases) {
    Loaded l(c.name);
    EXPECT_EQ(l.ok, c.ok) << c.name;
    // Checked for refused files as well: lock15 has to fail and leave the flag false, while lock16
    // loads and sets it.
    EXPECT_EQ(l.protect, c.protect) << c.name;
  }
  Loaded s("sizes");
  EXPECT_EQ(s.check.m_maxX, 120);
  EXPECT_EQ(s.check.m_maxY, 90);
  EXPECT_EQ(s.pk.eventNum(), 4);  // three instructions and the end
  TEventPacket pk;
  TEventChecker ck;
  bool prot = true;
  EXPECT_FALSE(pk.LoadFromFile(fixtures() + "missing.wpe", ck, prot));
}

// Instruction words and operands share one read position. Each decoder must take exactly its own
// operands, or the next PopInstruction would read operand bytes as a code.
TEST(WpePacket, DecodersReadPenSettingsPointsAndPolygons) {
  Loaded l("stroke");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.pk.PopInstruction(), 512);
  uint16_t w = 0, h = 0;
  l.pk.PopEventEditSize(w, h);
  EXPECT_EQ(w, 64);
  ASSERT_EQ(l.pk.PopInstruction(), 0);
  TStroke pen;
  float x, y, p;
  l.pk.PopEventStrokeBegin(pen, x, y, p);
  EXPECT_FLOAT_EQ(pen.PenWidth(), 1.5f);
  EXPECT_FLOAT_EQ(pen.PenMin(), 0.5f);
  // The mask drops the top byte, so only the lower 24 bits of the colour are compared.
  EXPECT_EQ(pen.DrawColor() & 0xFFFFFFu, 0xC86432u);
  EXPECT_TRUE(pen.PenIfSize() && pen.PenIfTrans() && !pen.PenIfEdge());
  EXPECT_FLOAT_EQ(p, 0.5f);
  EXPECT_TRUE(l.pk.isStroking());
  // The result tells whether this was the stroke's last point: false here, true on the next call,
  // after which isStroking is false and a code follows.
  EXPECT_FALSE(l.pk.PopEventStroke(x, y, p));
  EXPECT_FLOAT_EQ(p, 1.0f);
  EXPECT_TRUE(l.pk.PopEventStroke(x, y, p));
  EXPECT_FLOAT_EQ(x, 30.0f);
  EXPECT_FALSE(l.pk.isStroking());
  EXPECT_EQ(l.pk.PopInstruction(), 0xFFFF);

  Loaded one("stroke_single");
  one.pk.PopInstruction();
  one.pk.PopEventEditSize(w, h);
  EXPECT_EQ(one.pk.PopInstruction(), 3);
  one.pk.PopEventStrokeBegin(pen, x, y, p);
  EXPECT_FALSE(one.pk.isStroking());  // no further point: the next read is a code
  EXPECT_EQ(one.pk.PopInstruction(), 0xFFFF);

  Loaded poly("polys");
  poly.pk.PopInstruction();
  poly.pk.PopEventEditSize(w, h);
  EXPECT_EQ(poly.pk.PopInstruction(), 297);
  // The operands of 297 are one byte, a 16-bit count and four bytes a point, 3 + 12 = 15 for three
  // points. PopByte takes the first byte, PopPoints the count and the points.
  EXPECT_EQ(poly.pk.PopByte(), 0);
  int32_t n = 0;
  std::vector<SWpePoint> pts;
  poly.pk.PopPoints(n, pts);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(pts[2].y, 8);
  EXPECT_EQ(poly.pk.PopInstruction(), 304);
}

// Lock word k stands in front of instruction k x (count div 18), counted from 1.
std::vector<int32_t> lockPlaces(const std::vector<uint8_t>& b) {
  std::vector<int32_t> at;
  int32_t inst = 0;
  for (size_t i = 0; i + 2 <= b.size();) {
    const uint16_t code = uint16_t(b[i] | (b[i + 1] << 8));
    i += 2;
    // A lock word has no operands and is not counted, so the place noted is the number of the
    // instruction that follows it.
    if (isWpeLockWord(code)) {
      at.push_back(inst + 1);
      continue;
    }
    ++inst;
    const int64_t n = wpeOperandBytes(code, b.data() + i, int64_t(b.size() - i));
    // Stops at the end word and at a negative length, which means an unknown word or a count cut
    // short; adding that to i would move it backwards.
    if (n < 0 || code == 0xFFFF) break;
    i += size_t(n);
  }
  return at;
}

TEST(WpePacket, LockedSaveLaysSixteenWordsAndLoadsAgain) {
  const std::string out = zvtest::tempPath("saved48.wpe");
  Loaded l("n48");
  ASSERT_TRUE(l.ok);
  ASSERT_TRUE(l.pk.SaveToFile(out, true, 7));
  std::vector<int32_t> want;
  // 48 div 18 is 2, so the sixteen words stand in front of instructions 2, 4 and so on up to 32.
  for (int32_t k = 1; k <= 16; ++k) want.push_back(2 * k);
  EXPECT_EQ(lockPlaces(bytesOf(out)), want);
  Loaded again("n48");
  TEventPacket back;
  TEventChecker ck;
  bool prot = false;
  EXPECT_TRUE(back.LoadFromFile(out, ck, prot));
  EXPECT_TRUE(prot);

  const std::string none = zvtest::tempPath("saved47.wpe");
  // Removed first, so that a file left by an earlier run cannot be taken for one written by the
  // refused save.
  std::remove(none.c_str());
  Loaded s47("n47");
  EXPECT_FALSE(s47.pk.SaveToFile(none, true, 7));
  EXPECT_FALSE(std::filesystem::exists(none));
  // An unlocked save writes the recording up to its end, without what trails it.
  Loaded st("stroke");
  const std::string plain = zvtest::tempPath("plain.wpe");
  ASSERT_TRUE(st.pk.SaveToFile(plain, false));
  const auto src = bytesOf(fixtures() + "stroke.wpe");
  // The fixture carries 8 bytes after its end word, and the save must drop exactly those.
  EXPECT_EQ(bytesOf(plain), std::vector<uint8_t>(src.begin(), src.end() - 8));
  EXPECT_FALSE(st.pk.SaveToFile(zvtest::tempPath("no/such/dir/x.wpe"), false));
  // A locked recording is never written back, neither unlocked nor with new lock words.
  Loaded locked("lock16");
  // The load has to succeed, or the refusals below could come from an empty recording instead of
  // the lock.
  ASSERT_TRUE(locked.ok);
  const std::string relocked = zvtest::tempPath("relocked.wpe");
  std::remove(relocked.c_str());
  EXPECT_FALSE(locked.pk.SaveToFile(relocked, false));
  EXPECT_FALSE(locked.pk.SaveToFile(relocked, true, 7));
  EXPECT_FALSE(std::filesystem::exists(relocked));
  std::remove(out.c_str());
  std::remove(plain.c_str());
}

// A recording stopped part-way is cut at the read position and closed again; the lock
// words follow the instructions it really holds, so the program loads its own output.
TEST(WpePacket, LockedSaveOfACutRecordingCountsWhatIsLeft) {
  Loaded l("n100");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.pk.eventNum(), 100);
  l.pk.memory().First();
  l.pk.PopInstruction();
  uint16_t w, h;
  l.pk.PopEventEditSize(w, h);
  // Only codes are popped here, which stays in step because these 48 instructions have no
  // operands.
  for (int32_t k = 0; k < 48; ++k) l.pk.PopInstruction();
  // Cuts the recording at the read position. The end word must be pushed again afterwards, since
  // the old one lay in the part cut off.
  l.pk.memory().SetWrited(l.pk.memory().position());
  l.pk.PushEventFin();
  const std::string out = zvtest::tempPath("cut.wpe");
  ASSERT_TRUE(l.pk.SaveToFile(out, true, 99));
  // 50 instructions are left, and 50 div 18 is 2, so the last word stands in front of instruction
  // 32. Spacing by the old count, 100 div 18 = 5, would leave room for only ten words.
  EXPECT_EQ(lockPlaces(bytesOf(out)).size(), 16u);
  TEventPacket back;
  TEventChecker ck;
  bool prot = false;
  EXPECT_TRUE(back.LoadFromFile(out, ck, prot));
  EXPECT_TRUE(prot);
  // The size instruction, the 48 popped after it and the new end make 50; the lock words are not
  // counted.
  EXPECT_EQ(back.eventNum(), 50);
  std::remove(out.c_str());
}

}  // namespace

}  // namespace zvt_events_wpePacket_test
