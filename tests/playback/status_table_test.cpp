// The status records' rows of the command table against the codes: every status code the
// code list names and the recorder writes plays from a row of its own, or is the pattern
// that ends a layer-property event (read by that event's unit); a stroke recorded at each
// paint level writes only packets that have rows, its begin's row playing its level.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../events/FakeEventSource.h"
#include "brush/BrushParam6.h"
#include "document/units/CommandUnit.h"
#include "events/evnt.h"
#include "events/packetCodes.h"
#include "playback/evntPlayer.h"

namespace zvt_playback_status_table_test {

using namespace zv;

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
// units that write status records with their commands (not the table, which names them all).
std::set<std::string> namesTheRecorderWrites() {
  std::set<std::string> used;
  std::vector<std::filesystem::path> files{kSourceRoot / "events" / "evntRecorder.cpp"};
  for (const auto& e : std::filesystem::recursive_directory_iterator(kSourceRoot / "document"))
    if (e.path().extension() == ".cpp" && e.path().filename() != "CommandUnitTable.cpp")
      files.push_back(e.path());
  const std::regex name(R"(\bkSt[A-Z][A-Za-z0-9]*\b)");
  for (const auto& f : files) {
    const std::string text = textOf(f);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
      used.insert(it->str());
  }
  return used;
}

// The row a status code plays from; null without one.
const SCommandUnit* statusRow(int code) {
  return findCommandUnit(kGroupStatus, uint8_t(code));
}

}  // namespace

TEST(StatusTable, EveryRowIsANamedStatusCodeAndEveryNamedCodeIsPlayed) {
  const auto names = statusCodeNames();
  ASSERT_GT(names.size(), 40u) << "the code list was not read from " << kSourceRoot;
  std::set<int> named;
  for (const auto& [name, code] : names) {
    named.insert(code);
    // 159 lies in the brush values' run but is no record.
    if (code == kStLayerPattern || code == kStBrush6Unused159) {
      EXPECT_EQ(statusRow(code), nullptr) << name;
      continue;
    }
    EXPECT_NE(statusRow(code), nullptr) << name << " has no row";
  }
  // The runs of brush values are the brush's field codes (below).
  for (const SCommandUnit& u : commandUnits())
    if (u.group == kGroupStatus && u.code == u.lastCode) {
      EXPECT_TRUE(named.count(u.code)) << u.name;
    }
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
    if (code == kStLayerPattern) {
      // It ends a layer-property event and is read by that event's unit.
      EXPECT_NE(findCommandUnit(kGroupLayer, kLayerProperties), nullptr);
      continue;
    }
    EXPECT_NE(statusRow(code), nullptr);
  }
  // The brush values the recorder writes by the brush's field codes each have a row.
  const SBrushFieldInfo* fields = brushFieldTable();
  for (int i = 0; i < bptCount; ++i)
    if (fields[i].eventCode != 0) {
      EXPECT_NE(statusRow(fields[i].eventCode), nullptr) << fields[i].name;
    }
}

// The enable members (kept below the player, for the recorder's sake) against the status
// rows: a status record with a row has a member, or says it has none; a code with a
// member has a row, or is the pattern a layer-property unit reads.
TEST(StatusTable, EveryRowHasAnEnableMemberAndEveryMemberIsPlayed) {
  for (const SCommandUnit& u : commandUnits()) {
    if (u.group != kGroupStatus) continue;
    for (int c = u.code; c <= u.lastCode; ++c)
      EXPECT_NE(statusMemberOfCode(uint8_t(c)), kUnknownStatus) << u.name << " " << c << " has no member row";
  }
  const auto members = statusMemberRows();
  ASSERT_FALSE(members.empty());
  for (const SStatusMemberRow& m : members) {
    SCOPED_TRACE("status code " + std::to_string(m.code));
    EXPECT_EQ(statusMemberOfCode(m.code), m.member);
    if (m.code == kStLayerPattern) continue;
    EXPECT_NE(statusRow(m.code), nullptr) << "a member for a record the player does not take";
  }
}

// A stroke and a shape at every paint level the recorder writes, with a tone, a gradient
// in force, from the recording's begin to its end: each packet written has its row, and the
// begin's row plays the level and form it was recorded at.
TEST(StatusTable, EveryPacketARecordedStrokeWritesHasARowOfItsLevel) {
  const std::pair<ePaintLevel, uint16_t> levels[] = {
      {PAINT_LEVEL_zV2, 2}, {PAINT_LEVEL_zV4, 4}, {PAINT_LEVEL_zV5, 5}, {PAINT_LEVEL_zV6, 6}};
  for (const auto& [level, number] : levels) {
    for (const bool shape : {false, true}) {
      SCOPED_TRACE("level " + std::to_string(number) + (shape ? " shape" : " stroke"));
      zvtest::FakeEventSource src;
      src.level = level;
      src.shape = shape;
      src.tone = src.grad = true;
      CEventRecorder rec{nullptr};
      ASSERT_TRUE(rec.startRecording(&src, 8, 8));
      ASSERT_TRUE(rec.pushEventBegin());
      ASSERT_TRUE(rec.pushEventStrokeBegin(0, 0, 0.5f));
      for (int i = 1; i < 20; ++i) ASSERT_TRUE(rec.pushEventStrokeAdd(float(i), float(i), 0.5f));
      ASSERT_TRUE(rec.pushEventStrokeEnd());
      ASSERT_TRUE(rec.pushEventFin());
      const auto packets = zvtest::walk(rec);
      ASSERT_FALSE(packets.empty());
      int begins = 0, points = 0;
      for (const zvtest::WalkedPacket& w : packets) {
        const SCommandUnit* u = findCommandUnit(w.group, w.code);
        ASSERT_NE(u, nullptr) << int(w.group) << "," << int(w.code);
        if (isStrokeBeginGroup(w.group)) {
          ++begins;
          EXPECT_EQ(u->form, number | (shape ? IUnitPlayer::kStrokeShape : 0));
        }
        if (w.group == kGroupPoints || w.group == kGroupLastPoints) {
          ++points;
          EXPECT_EQ(u->form, w.group == kGroupLastPoints ? 1 : 0);
        }
      }
      EXPECT_EQ(begins, 1);
      EXPECT_EQ(points, 2);
      EXPECT_EQ(zvtest::heads({packets.back()}), "2,255 ");
    }
  }
}

}  // namespace zvt_playback_status_table_test
