// The status table against the codes: every row is found by its code, in code order and
// each code once; every status code the recorder writes has a row, or is a brush value
// (played through the brush's field table) or the pattern that ends a layer-property
// event (read by that event's unit).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "brush/BrushParam6.h"
#include "document/units/CommandUnit.h"
#include "events/evnt.h"
#include "events/packetCodes.h"
#include "playback/evntPlayer.h"

namespace zvt_playback_status_table_test {

using namespace zv;
using Row = CEventPlayer::SStatusRow;

namespace {

const std::filesystem::path kSourceRoot = std::filesystem::path(ZV_CORPUS_DIR) / ".." / ".." / "src" / "engine";

std::string textOf(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The status codes as the code list names them.
std::map<std::string, int> statusCodeNames() {
  std::map<std::string, int> names;
  const std::string text = textOf(kSourceRoot / "events" / "packetCodes.h");
  const std::regex entry(R"(\b(kSt[A-Z][A-Za-z0-9]*) = (\d+),)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
    names[(*it)[1]] = std::stoi((*it)[2]);
  return names;
}

// The status codes named in the recorder's writers: the recorder itself and the command
// units that write status records with their commands.
std::set<std::string> namesTheRecorderWrites() {
  std::set<std::string> used;
  std::vector<std::filesystem::path> files{kSourceRoot / "events" / "evntRecorder.cpp"};
  for (const auto& e : std::filesystem::recursive_directory_iterator(kSourceRoot / "document"))
    if (e.path().extension() == ".cpp") files.push_back(e.path());
  const std::regex name(R"(\bkSt[A-Z][A-Za-z0-9]*\b)");
  for (const auto& f : files) {
    const std::string text = textOf(f);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
      used.insert(it->str());
  }
  return used;
}

bool brushValue(int code) {
  return code >= kStBrush6Mode && code <= kStBrush6Last;
}

}  // namespace

TEST(StatusTable, EveryRowIsFoundByItsCodeInCodeOrderOnce) {
  const auto rows = CEventPlayer::statusRows();
  ASSERT_FALSE(rows.empty());
  std::set<int> codes;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(std::string(row.name ? row.name : "(no name)") + " " + std::to_string(row.code));
    EXPECT_TRUE(row.name && *row.name);
    EXPECT_NE(row.play, nullptr);
    EXPECT_EQ(CEventPlayer::findStatusRow(row.code), &row);
    if (i > 0) { EXPECT_LT(rows[i - 1].code, row.code); }
    EXPECT_TRUE(codes.insert(row.code).second) << "a code twice";
    // The brush values are played before the table is asked: a row there would never play.
    EXPECT_FALSE(brushValue(row.code));
    // A status record no unit of the command table holds: the table would take it first.
    EXPECT_EQ(findCommandUnit(kGroupStatus, row.code), nullptr);
  }
  for (int c = 0; c < 256; ++c)
    if (!codes.count(c)) { EXPECT_EQ(CEventPlayer::findStatusRow(uint8_t(c)), nullptr) << c; }
}

TEST(StatusTable, EveryRowIsANamedStatusCodeAndEveryNamedCodeIsPlayed) {
  const auto names = statusCodeNames();
  ASSERT_GT(names.size(), 40u) << "the code list was not read from " << kSourceRoot;
  std::set<int> named;
  for (const auto& [name, code] : names) {
    named.insert(code);
    if (brushValue(code) || code == kStLayerPattern) continue;
    EXPECT_NE(CEventPlayer::findStatusRow(uint8_t(code)), nullptr) << name << " has no row";
  }
  for (const Row& row : CEventPlayer::statusRows()) EXPECT_TRUE(named.count(row.code)) << row.name;
}

TEST(StatusTable, EveryCodeTheRecorderWritesHasARow) {
  const auto names = statusCodeNames();
  const auto used = namesTheRecorderWrites();
  ASSERT_TRUE(used.count("kStAppStat")) << "the recorder's writers were not read from " << kSourceRoot;
  for (const std::string& name : used) {
    SCOPED_TRACE(name);
    const auto it = names.find(name);
    ASSERT_NE(it, names.end()) << "not in the code list";
    const int code = it->second;
    if (brushValue(code)) continue;
    if (code == kStLayerPattern) {
      // It ends a layer-property event and is read by that event's unit.
      EXPECT_NE(findCommandUnit(kGroupLayer, kLayerProperties), nullptr);
      continue;
    }
    EXPECT_NE(CEventPlayer::findStatusRow(uint8_t(code)), nullptr);
  }
  // The brush values the recorder writes by the brush's field codes lie in their range.
  const SBrushFieldInfo* fields = brushFieldTable();
  for (int i = 0; i < bptCount; ++i)
    if (fields[i].eventCode != 0) { EXPECT_TRUE(brushValue(fields[i].eventCode)) << fields[i].name; }
}

// The enable members (kept below the player, for the recorder's sake) against the status
// table: a status record the player takes has a member, or says it has none; a code with
// a member is one the player takes, by a row or by the brush's field table, or the
// pattern a layer-property unit reads.
TEST(StatusTable, EveryRowHasAnEnableMemberAndEveryMemberIsPlayed) {
  for (const Row& row : CEventPlayer::statusRows())
    EXPECT_NE(statusMemberOfCode(row.code), kUnknownStatus) << row.name << " has no member row";
  const auto members = statusMemberRows();
  ASSERT_FALSE(members.empty());
  for (const SStatusMemberRow& m : members) {
    SCOPED_TRACE("status code " + std::to_string(m.code));
    EXPECT_EQ(statusMemberOfCode(m.code), m.member);
    if (brushValue(m.code) || m.code == kStLayerPattern) continue;
    EXPECT_NE(CEventPlayer::findStatusRow(m.code), nullptr)
        << "a member for a record the player does not take";
  }
}

}  // namespace zvt_playback_status_table_test
