// Ruler chunks: the type data of each kind and version, newer and unknown rulers,
// and the ruler list's total.
#include "docfile/RulerChunks.h"

#include <gtest/gtest.h>

#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zvt_docfile_RulerChunks_test {

using namespace zv;

namespace {

const uint8_t* bytes(TMemoryStream& m, int64_t at = 0) {
  return static_cast<const uint8_t*>(m.Memory()) + at;
}

}  // namespace

namespace {

std::vector<TStatus> g_rulerWarnings;
void noteRulerWarning(TStatus code) {
  g_rulerWarnings.push_back(code);
}

// A ruler chunk of a type and version with size bytes of type data after it.
void putRuler(TMemoryStream& m, uint32_t type, uint16_t version, uint16_t size) {
  uint8_t h[38] = {};
  putLE32(h, kTagRuler);
  putLE32(h + 4, 26 + 4);
  putLE32(h + 12, type);
  putLE16(h + 20, 1);
  putLE16(h + 22, version);
  putLE16(h + 24, size);
  m.WriteBuffer(h, sizeof h);
  std::vector<uint8_t> data(size, 0x11);
  m.WriteBuffer(data.data(), size);
}

}  // namespace

TEST(RulerChunks, VersionsTypesAndTotals) {
  std::vector<uint8_t> raw(kPersDataBytes, 0xAB);
  std::unique_ptr<TRulerData> two = makeRulerFromTypeData(typeRulerPersTwo, raw.data(), raw.size());
  ASSERT_NE(two, nullptr);
  TMemoryStream w;
  ASSERT_EQ(WriteRulerChunk(w, *two), ST_OK);
  ASSERT_EQ(w.getSize(), 34 + 4 + 248);
  const uint8_t* d = bytes(w, 38);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(d[22 + 96 + i], 0) << i;  // the third vanishing point
  EXPECT_EQ(d[22 + 48], 0xAB);
  // A parallel ruler that calls itself radiant has no radiant data to write.
  TParallelData misnamed;
  misnamed.setRulerType(typeRulerRadiation);
  TMemoryStream bad;
  EXPECT_EQ(WriteRulerChunk(bad, misnamed), ST_EXCEPTION);

  TMemoryStream m;
  putRuler(m, typeRulerParallel, 3, 14);  // newer: a default parallel ruler, warning 12
  putRuler(m, 7, 1, 20);                  // unknown: skipped, warning 71
  putRuler(m, typeRulerRadiation, 1, 14);
  TRulerMngr list;
  g_rulerWarnings.clear();
  m.setPosition(0);
  for (int i = 0; i < 3; ++i) {
    const int64_t at = m.getPosition();
    ASSERT_TRUE(m.setPosition(at + 8));
    ASSERT_EQ(ReadRulerChunk(m, &list, getLE32(bytes(m, at + 4)), {100, 100}, noteRulerWarning), ST_OK) << i;
  }
  EXPECT_EQ(m.getPosition(), m.getSize());
  EXPECT_EQ(g_rulerWarnings, (std::vector<TStatus>{ST_BAD_VERSION, ST_RULER_TYPE}));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.getRulerData(0)->rulerType(), typeRulerParallel);
  // The newer ruler is the kind's new ruler, not zeroed data.
  EXPECT_EQ(rulerKindTypeData(*list.getRulerData(0)), TParallelData().writeTypeData());
  // The radiant ruler's spacing of 0x1111 degrees is brought into 1 .. 180.
  std::vector<uint8_t> radiant(14, 0x11);
  radiant[12] = 180;
  radiant[13] = 0;
  EXPECT_EQ(rulerKindTypeData(*list.getRulerData(1)), radiant);

  uint8_t li[16] = {};
  putLE32(li, 3);  // one more than were read
  putLE32(li + 4, 1);
  TMemoryStream l;
  l.WriteBuffer(li, 16);
  l.setPosition(0);
  EXPECT_EQ(ReadRulerListChunk(l, &list), ST_RULER_TOTAL);
  EXPECT_EQ(list.activeIndex(), 1);
}

// A ruler whose type data is newer than this reader is laid over the paper as the
// kind's own set-up lays a new one, whatever the skipped data held.
TEST(RulerChunks, NewerDataGivesTheKindsDefaultOverThePaper) {
  const sSize paper{300, 120};
  const sRect r{0, 0, paper.x, paper.y};
  TPerspectiveData one, two, three;
  one.initOnePointParam(r);
  two.initTwoPointParam(r);
  three.initThreePointParam(r);
  const struct {
    TRulerType type;
    uint16_t version;
    std::vector<uint8_t> expected;
  } cases[] = {
      {typeRulerPersOne, 3, one.writeTypeData()},
      {typeRulerPersTwo, 3, two.writeTypeData()},
      {typeRulerPersThree, 3, three.writeTypeData()},
      {typeRulerParallel, 3, TParallelData().writeTypeData()},
      {typeRulerRadiation, 2, TRadiantData(r).writeTypeData()},
      {typeRulerCircle, 2, TCircleRulerData(r).writeTypeData()},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    putRuler(m, c.type, c.version, 30);
    m.setPosition(8);
    TRulerMngr list;
    g_rulerWarnings.clear();
    ASSERT_EQ(ReadRulerChunk(m, &list, getLE32(bytes(m, 4)), paper, noteRulerWarning), ST_OK) << int(c.type);
    EXPECT_EQ(m.getPosition(), m.getSize()) << int(c.type);
    EXPECT_EQ(g_rulerWarnings, std::vector<TStatus>{ST_BAD_VERSION}) << int(c.type);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.getRulerData(0)->rulerType(), c.type);
    EXPECT_EQ(rulerKindTypeData(*list.getRulerData(0)), c.expected) << int(c.type);
  }
}

// Saving every ruler: a ruler that cannot give its record is reported, cut off the file
// and stepped over; the others are written and read back whole.
TEST(RulerChunks, AllRulersAreWrittenAndAFailingOneIsCutOff) {
  TRulerMngr list;
  auto circle = std::make_unique<TCircleRulerData>(typeRulerCircle);
  circle->setTitle(u"Ring");
  auto misnamed = std::make_unique<TParallelData>();
  misnamed->setRulerType(typeRulerRadiation);
  misnamed->setTitle(u"Liar");
  auto parallel = std::make_unique<TParallelData>();
  ASSERT_GE(list.insertData(0, std::move(circle)), 0);
  ASSERT_GE(list.insertData(1, std::move(misnamed)), 0);
  ASSERT_GE(list.insertData(2, std::move(parallel)), 0);
  std::vector<std::u16string> saving, failed;
  std::vector<TStatus> codes;
  int steps = 0;
  SRulerSaveHooks hooks;
  hooks.saving = [&](const std::u16string& t) { saving.push_back(t); };
  hooks.failed = [&](const std::u16string& t, TStatus st) {
    failed.push_back(t);
    codes.push_back(st);
  };
  hooks.step = [&] { ++steps; };
  TMemoryStream m;
  EXPECT_EQ(WriteRulerChunksAll(m, &list, hooks), 2);
  EXPECT_EQ(saving.size(), 3u);
  EXPECT_EQ(failed, std::vector<std::u16string>{u"Liar"});
  EXPECT_EQ(codes, std::vector<TStatus>{ST_EXCEPTION});
  EXPECT_EQ(steps, 3);
  // Ring (34 + 12 title + 60) then the parallel ruler (34 + 4 + 14): nothing of the liar.
  ASSERT_EQ(m.getSize(), 34 + 12 + 60 + 34 + 4 + 14);
  TRulerMngr back;
  m.setPosition(0);
  while (m.getPosition() < m.getSize()) {
    const int64_t at = m.getPosition();
    ASSERT_EQ(getLE32(bytes(m, at)), kTagRuler);
    ASSERT_TRUE(m.setPosition(at + 8));
    ASSERT_EQ(ReadRulerChunk(m, &back, getLE32(bytes(m, at + 4)), {100, 100}), ST_OK);
  }
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.getRulerData(0)->title(), u"Ring");
  EXPECT_EQ(back.getRulerData(1)->rulerType(), typeRulerParallel);
  EXPECT_EQ(WriteRulerChunksAll(m, nullptr), 0);
}

// Each kind's record setter fills only its own kind, and refuses data its kind refuses.
TEST(RulerChunks, RecordSettersFillTheirOwnKindOnly) {
  TParallelData par;
  TCircleRulerData circle(typeRulerCircle);
  std::vector<uint8_t> rec;
  ASSERT_EQ(GetCircleRulerRecord(circle, rec), 0);
  ASSERT_EQ(rec.size(), kCircleDataBytes);
  EXPECT_EQ(SetCircleRulerRecord(par, rec.data(), rec.size()), 3);
  EXPECT_EQ(SetRadiantRulerRecord(circle, rec.data(), kRadiantDataBytes), 3);
  EXPECT_EQ(SetPerspectiveRulerRecord(circle, typeRulerPersOne, rec.data(), rec.size()), 3);
  EXPECT_EQ(GetParallelRulerRecord(circle, rec), 3);
  EXPECT_TRUE(rec.empty());
  ASSERT_EQ(GetParallelRulerRecord(par, rec), 0);
  EXPECT_EQ(SetParallelRulerRecord(par, rec.data(), rec.size()), 0);
}

}  // namespace zvt_docfile_RulerChunks_test
