// What the event list shows and counts is pinned: a packet's statistics code for every
// (group, code), a status record's enable member for every code, and every statistics
// code's ident, icon, name and key. Each mapping hashes to one value taken from the
// program as it was when they were written as switches; a table that drifts from them
// changes the hash of its own mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ZvTest.h"
#include "events/evnt.h"
#include "events/evntCodes.h"
#include "platform/Texts.h"

namespace zvt_events_stat_code_pins_test {

using namespace zv;

namespace {

// FNV-1a, 64 bits.
struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void byte(uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  void num(int v) {
    for (int i = 0; i < 4; ++i) byte(uint8_t(uint32_t(v) >> (8 * i)));
  }
  // With its length, so that "ab","c" and "a","bc" differ.
  void text(const std::string& s) {
    num(int(s.size()));
    for (char c : s) byte(uint8_t(c));
  }
};

}  // namespace

TEST(StatCodePins, EveryMappingHashesAsPinned) {
  useNoTextCatalogue();
  Fnv category;
  for (int g = 0; g < 256; ++g)
    for (int c = 0; c < 256; ++c) category.num(PacketToStatCode(uint8_t(g), uint8_t(c)));
  Fnv member;
  for (int c = 0; c < 256; ++c) member.num(statusMemberOfCode(uint8_t(c)));
  Fnv ident, icon, name, key;
  for (int s = 0; s < ecCount; ++s) {
    const TStatCode c = TStatCode(s);
    ident.text(GetStatCodeIdent(c));
    icon.num(GetStatCodeIcon(c));
    name.text(GetStatCodeName(c));
    key.text(GetStatCodeKey(c));
  }
  EXPECT_EQ(category.h, 0x5806331880fb9529ull) << std::hex << "category " << category.h;
  EXPECT_EQ(member.h, 0x86b1e1aec437d24eull) << std::hex << "member " << member.h;
  EXPECT_EQ(ident.h, 0xe919b2506fde8303ull) << std::hex << "ident " << ident.h;
  EXPECT_EQ(icon.h, 0x8ac4352829413dd8ull) << std::hex << "icon " << icon.h;
  EXPECT_EQ(name.h, 0x014edb819a78070eull) << std::hex << "name " << name.h;
  EXPECT_EQ(key.h, 0x80c866a6f722daa8ull) << std::hex << "key " << key.h;
  // The telling names through a catalogue: the table must hand over the texts it marks.
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  Fnv shown;
  for (int s = 0; s < ecCount; ++s) shown.text(GetStatCodeName(TStatCode(s)));
  useNoTextCatalogue();
  EXPECT_EQ(shown.h, 0x5a2b3ca0a83982d1ull) << std::hex << "zh_CN name " << shown.h;
}

// A code past the last names and shows nothing, as its ident and key already did (its name
// was read from beyond the idents).
TEST(StatCodePins, ACodePastTheLastShowsNothing) {
  for (int s : {int(ecCount), 200, 255}) {
    const TStatCode c = TStatCode(s);
    EXPECT_STREQ(GetStatCodeIdent(c), "") << s;
    EXPECT_EQ(GetStatCodeName(c), "") << s;
    EXPECT_EQ(GetStatCodeKey(c), "") << s;
    EXPECT_EQ(GetStatCodeIcon(c), 92) << s;
  }
}

}  // namespace zvt_events_stat_code_pins_test
