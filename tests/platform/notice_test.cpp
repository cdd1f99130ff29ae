/*
 * Checks that warnings reach the installed handler, or the debug sink when there is none, and that
 * formatted ones are cut to length. Handler and sink outlive a single test, so each test puts back
 * what it replaced.
 */
#include <gtest/gtest.h>

#include "platform/DebugOut.h"
#include "platform/Notice.h"

namespace zvt_platform_notice_test {

namespace {

struct RecordingNotice : zv::INotice {
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

TEST(Notice, InstalledHandlerReceivesWarningsAndDefaultComesBack) {
  RecordingNotice rec;
  zv::setNotice(&rec);
  zv::notice().showWarning("out of memory");
  // Comes before the ASSERT, which on failure would return early and leave the dead rec installed.
  zv::setNotice(nullptr);
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0], "out of memory");

  std::string seen;
  auto old = zv::setDebugSink([&](const std::string& t) { seen += t; });
  zv::notice().showWarning("quiet");
  zv::setDebugSink(old);
  EXPECT_NE(seen.find("quiet"), std::string::npos);
  EXPECT_EQ(rec.texts.size(), 1u);
}

TEST(Notice, StatusWarningFillsWordAndCodeAndStopsAt255Characters) {
  RecordingNotice rec;
  zv::setNotice(&rec);
  zv::warnStatus("Failed to read the %s (err=%d)", "ruler", -7);
  const std::string longWord(300, 'w');
  // The 300 letters alone pass the limit, so =3 is lost.
  zv::warnStatus("%s=%d", longWord.c_str(), 3);
  zv::setNotice(nullptr);
  ASSERT_EQ(rec.texts.size(), 2u);
  EXPECT_EQ(rec.texts[0], "Failed to read the ruler (err=-7)");
  EXPECT_EQ(rec.texts[1], std::string(255, 'w'));
}

}  // namespace

}  // namespace zvt_platform_notice_test
