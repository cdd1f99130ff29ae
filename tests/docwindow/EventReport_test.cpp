// The playback report: its texts in the program's words and in the Chinese texts, where
// the thumbnails land, and the dialog against its reviewed picture. To make a new
// reference on purpose: ZV_UPDATE_REFERENCE=1 ./EventReport_test
#include "docwindow/EventReport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <cstdlib>

#include "../ui/QtTestApp.h"
#include "ReferencePicture.h"
#include "ZvTest.h"
#include "platform/Texts.h"

namespace zvt_docwindow_EventReport_test {

using namespace zv;

namespace {

// The report's texts in the Chinese catalogue's words.
TEventReportTexts chineseTexts() {
  // The catalogue is state shared by the whole program: it is installed just long enough to read
  // the texts and taken out again before returning, so whatever runs next starts without one.
  EXPECT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  const TEventReportTexts t = eventReportTexts();
  useNoTextCatalogue();
  return t;
}

TEST(EventReport, TimeTextsInBothWordings) {
  // Each time is split from the largest unit down: 3723456 = 3600000 + 2 * 60000 + 3 * 1000 + 456.
  // A unit of zero is left out for hours and minutes, but seconds stay, and milliseconds are
  // padded to three digits.
  const struct {
    uint32_t ms;
    const char* ours;
    const char* chinese;
  } cases[] = {
      {3723456, "1 h 2 min 3 s 456", "1 小时 2 分 3 秒 456"},
      {61000, "1 min 1 s 000", "1 分 1 秒 000"},
      {3600500, "1 h 0 s 500", "1 小时 0 秒 500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eventReportTimeText(c.ms, eventReportTextsOurs()), QString::fromUtf8(c.ours));
    EXPECT_EQ(eventReportTimeText(c.ms, chineseTexts()), QString::fromUtf8(c.chinese));
  }
  // Both positions fit cells 102 apart from a margin of 4: column 4 gives 4 + 4 * 102 = 412, row 1
  // gives 106. A picture 50 wide is centred in 97, so its x is 4 + 47 / 2 = 27, rounded down.
  EXPECT_EQ(eventReportThumbPos(4, 1, 97, 97), QPoint(412, 106));
  EXPECT_EQ(eventReportThumbPos(0, 0, 50, 97), QPoint(27, 4));
}

void thumbnails(std::array<TMTC, 10>& img) {
  img[9].Resize(97, 97);
  img[9].fillAll(0xFFC03020u);
  img[0].Resize(50, 97);
  img[0].fillAll(0x802050E0u);  // half transparent: blended onto the background
  img[3].Resize(97, 40);
  // A gradient shows a flipped or shifted picture, which a flat fill would hide. The largest
  // values, 96 * 2 = 192 and 39 * 6 = 234, fit a byte, so neither spills into the next channel.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 97; ++x) *img[3].pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(x * 2) << 8 | uint32_t(y * 6));
}

TEST(EventReport, LabelsFollowTheReasonAndTheTextSet) {
  zvtest::qtApp();
  TEventReportParam p;
  p.Reason = rrStop;
  p.FileName = "scene";
  p.Continue = true;
  p.Time = 61000;
  p.Step = 12;
  auto zh = makeEventReport(p, chineseTexts());
  EXPECT_EQ(zh->windowTitle(), QString::fromUtf8("回放结果"));
  EXPECT_EQ(zh->findChild<QLabel*>(QStringLiteral("LblState"))->text(), QString::fromUtf8("事件记录回放被中断"));
  EXPECT_EQ(zh->findChild<QLabel*>(QStringLiteral("LblFileName"))->text(), QString::fromUtf8("scene : 可补录"));
  EXPECT_EQ(zh->findChild<QLabel*>(QStringLiteral("LblStep"))->text(), QString::fromUtf8("12 步"));
  p.Reason = rrError;
  p.Continue = false;
  auto ours = makeEventReport(p, eventReportTextsOurs());
  EXPECT_EQ(ours->findChild<QLabel*>(QStringLiteral("LblFileName"))->text(),
            QStringLiteral("scene : recording cannot go on"));
  // Without thumbnails the index picture is all background.
  const QImage empty = eventReportIndexImage(nullptr);
  // The second point lies inside the cell of column 2, row 1 and the first in the margin, so equal
  // colours mean an empty cell is not painted differently.
  EXPECT_EQ(empty.size(), QSize(512, 206));
  EXPECT_EQ(empty.pixel(0, 0), empty.pixel(300, 150));
}

TEST(EventReport, DialogMatchesTheReviewedPicture) {
  zvtest::qtApp();
  std::array<TMTC, 10> img;
  thumbnails(img);
  TEventReportParam p;
  p.FileName = "harbour";
  p.Continue = true;
  p.Time = 3723456;
  p.Step = 4711;
  p.Image = &img;
  auto dlg = makeEventReport(p, eventReportTextsOurs());
  // The size is fixed before the grab, so the picture does not depend on the layout's own size.
  dlg->setFixedSize(540, 340);
  dlg->show();
  const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../docwindow/reference/event_report.png");
  zvtest::matchesReferenceImage(shot, ref, QStringLiteral("event_report"), 40);
}

}  // namespace

}  // namespace zvt_docwindow_EventReport_test
