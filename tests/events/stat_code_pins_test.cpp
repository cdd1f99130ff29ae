// What the event list shows and counts is pinned: a packet's statistics code for every
// (group, code), a status record's enable member for every code, and every statistics
// code's ident, icon, name and key. Each mapping hashes to one value taken from the
// program as it was when they were written as switches; a table that drifts from them
// changes the hash of its own mapping. The names were pinned again once the five groups
// named after a tool showed those names instead of their first code's words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
  EXPECT_EQ(name.h, 0x92056dd53323d596ull) << std::hex << "name " << name.h;
  EXPECT_EQ(key.h, 0x80c866a6f722daa8ull) << std::hex << "key " << key.h;
  // The telling names through a catalogue: the table must hand over the texts it marks.
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  Fnv shown;
  for (int s = 0; s < ecCount; ++s) shown.text(GetStatCodeName(TStatCode(s)));
  useNoTextCatalogue();
  EXPECT_EQ(shown.h, 0x5eb1ca0a899b963eull) << std::hex << "zh_CN name " << shown.h;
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

// Codes that share one name in the event list show their group's name: the five groups the
// list names after a tool, and the other groups, each as one name (a fill showed the free
// transform's words before the groups were given their names).
TEST(StatCodePins, SharedNamesAreTheirGroupsName) {
  useNoTextCatalogue();
  const struct {
    std::vector<int> codes;
    const char* name;  // null: any one name for the whole group
  } groups[] = {
      {{10, 11, 12}, "Image size"},
      {{83, 84, 86, 87}, "Paint bucket"},
      {{90, 91}, "Magic eraser"},
      {{152, 153, 154}, "Magic wand"},
      {{172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183}, "Edit ruler"},
      {{29, 30}, nullptr},   {{33, 149}, nullptr}, {{39, 40}, nullptr},  {{50, 51}, nullptr},
      {{55, 56}, nullptr},   {{61, 62, 63, 64}, nullptr}, {{65, 67}, nullptr},
      {{69, 71}, nullptr},   {{72, 74}, nullptr},  {{76, 77, 78}, nullptr}, {{80, 81}, nullptr},
      {{102, 103}, nullptr}, {{139, 140}, nullptr}, {{159, 160}, nullptr}, {{164, 165}, nullptr},
  };
  for (const auto& g : groups) {
    const std::string first = GetStatCodeName(TStatCode(g.codes[0]));
    EXPECT_FALSE(first.empty()) << g.codes[0];
    if (g.name) EXPECT_EQ(first, g.name) << g.codes[0];
    for (int c : g.codes) EXPECT_EQ(GetStatCodeName(TStatCode(c)), first) << c;
  }
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  EXPECT_EQ(GetStatCodeName(ecLayer_Fill_Flood), "油漆桶");
  EXPECT_EQ(GetStatCodeName(ecRuler_Move_Circle), "编辑标尺");
  useNoTextCatalogue();
}

}  // namespace zvt_events_stat_code_pins_test
