// The engine's catalogues of texts: the .qm files lrelease builds from the translation
// sources, read without Qt. Texts come out as the source wrote them (escapes, characters
// beyond ASCII, line breaks), a damaged or foreign file is refused and leaves the texts
// as they were, and English comes back when asked.
#include "platform/Texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ZvTest.h"

namespace zvt_platform_Texts_test {

using namespace zv;

namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string written(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / ("zv_texts_" + name + ".qm")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

void putBE32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// Where the messages section's first field (the first message's translation) sits.
size_t firstFieldLength(const std::string& b) {
  for (size_t at = 16; at + 5 <= b.size(); at += 5 + be32(b, at + 1))
    if (uint8_t(b[at]) == 0x69) return at + 5 + 1;  // after the section's head and the field's tag
  return 0;
}

}  // namespace

TEST(Texts, TheChineseCatalogueReadsAsItsSource) {
  const std::string zh = zvtest::textCatalogue("zh_CN");
  ASSERT_TRUE(useTextCatalogue(zh));
  EXPECT_EQ(shownTextLanguage(), "zh_CN");
  const struct {
    const char *en, *shown;
  } rows[] = {
      {"Layer ", "图层"},
      {"Rotate 90\xC2\xB0 Clockwise", "顺时针旋转 90°"},
      {"\u2026 and %1 more", "\u2026 另有 %1 条"},
      {"Undo failed\rAll history will be cleared", "还原失败\r将清理所有所有的历史记录"},
      {"No such text in any catalogue", "No such text in any catalogue"},
  };
  for (const auto& r : rows) EXPECT_STREQ(shownText(r.en), r.shown) << r.en;
  EXPECT_EQ(shownText16("Layer "), u"图层");
  EXPECT_EQ(translatedTextOf("No such text in any catalogue"), nullptr);
  useNoTextCatalogue();
  EXPECT_STREQ(shownText("Layer "), "Layer ");
  EXPECT_EQ(shownTextLanguage(), "");
}

TEST(Texts, ADamagedCatalogueIsRefusedAndTheTextsStay) {
  const std::string good = bytesOf(zvtest::textCatalogue("zh_CN"));
  ASSERT_GT(good.size(), 1000u);
  const size_t field = firstFieldLength(good);
  ASSERT_GT(field, 0u);
  std::string badMagic = good, past = good, odd = good, lone = good;
  badMagic[3] ^= 0x40;
  putBE32(past, field, 0x7FFFFFF0u);
  // An odd number of bytes, and a lone high surrogate, cannot be a 16-bit translation.
  putBE32(odd, field, be32(good, field) - 1);
  lone[field + 4] = char(0xD8);
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"magic_only", good.substr(0, 16)},
      {"bad_magic", badMagic},
      {"cut_in_a_section", good.substr(0, good.size() / 2)},
      {"field_past_the_end", past},
      {"odd_translation", odd},
      {"lone_surrogate", lone},
  };
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  for (const auto& r : rows) {
    const std::string path = written(r.name, r.bytes);
    EXPECT_FALSE(useTextCatalogue(path)) << r.name;
    EXPECT_STREQ(shownText("Layer "), "图层") << r.name;
    std::remove(path.c_str());
  }
  EXPECT_FALSE(useTextCatalogue("/nonexistent/zelvane_xx.qm"));
  EXPECT_EQ(shownTextLanguage(), "zh_CN");
  useNoTextCatalogue();
}

}  // namespace zvt_platform_Texts_test
