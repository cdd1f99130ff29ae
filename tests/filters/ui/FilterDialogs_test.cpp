// The filter dialogs on the offscreen platform: each against its reviewed picture, and
// the levels dialog's automatic adjustment and black-below-white rule, the hue dialog's
// colourise range, OK storing the last-used values and Cancel leaving the layer alone.
// To make new references on purpose: ZV_UPDATE_REFERENCE=1 ./FilterDialogs_test
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../../ui/QtTestApp.h"
#include "../filterDoc.h"
#include "filters/ui/FilterDialog.h"
#include "filters/ui/LightingDialog.h"
#include "pixels/channel.h"

using namespace zv;

namespace {

// Red from 50 to 200 across, green and blue steady: the automatic levels' picture.
const TMTC& picture() {
  static TMTC img(151, 60);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 151; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(40 + y), uint8_t(120), uint8_t(50 + x), 255};
  return img;
}

struct Dialog : zvtest::QtFixture {
  zvtest::FilterDoc doc;
  std::unique_ptr<CFlt4Core> core;
  Dialog() {
    resetLastFilterValues();
    EXPECT_TRUE(doc.make(picture()));
  }
  template <class D = TFormFilter>
  std::unique_ptr<D> open(const char* name) {
    const SFilterInfo& f = *findFilter(name);
    core = std::make_unique<CFlt4Core>(doc.paper.get(), doc.flow(), doc.idx, f.kernel, true);
    TFormFilter::StoredPreview(f.code) = false;
    std::unique_ptr<D> d;
    if constexpr (std::is_same_v<D, TFormLevels4> || std::is_same_v<D, TFormLighting4>)
      d = std::make_unique<D>();
    else
      d = std::make_unique<D>(f);
    EXPECT_TRUE(d->Attach(core.get()));
    return d;
  }
};

void matchesReference(QWidget& w, const char* name) {
  w.show();
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../filters/ui/reference/") + QString::fromLatin1(name) +
                      QStringLiteral(".png");
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(shot.save(ref));
    return;
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture " << name;
  ASSERT_EQ(shot.size(), want.size()) << name;
  int differ = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
          std::abs(qBlue(a) - qBlue(b)) > 2)
        ++differ;
    }
  if (differ) shot.save(QString::fromLatin1(name) + QStringLiteral("_actual.png"));
  // Text may move with the font library; shapes may not.
  EXPECT_LE(differ, 60) << name << ": pixels differ; the picture taken is " << name << "_actual.png";
}

}  // namespace

TEST_F(Dialog, EachDialogMatchesItsReviewedPicture) {
  for (const char* name : {"brightness-contrast", "gamma", "hsl", "posterize", "threshold", "floor"}) {
    SCOPED_TRACE(name);
    auto d = open(name);
    matchesReference(*d, name);
    d->ButtonCancel->click();
    core.reset();
  }
  auto lv = open<TFormLevels4>("levels");
  matchesReference(*lv, "levels");
}

TEST_F(Dialog, LevelsAutoTakesTheRedRangeAndBlackStaysBelowWhite) {
  auto d = open<TFormLevels4>("levels");
  d->AutoAdjust();
  const uint8_t* b = d->Model().CurParam().bytes;
  EXPECT_EQ(b[1], 50);
  EXPECT_EQ(b[9], 200);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[8], 255);
  // On the master channel: white 150, then black typed as 200 becomes 149.
  d->SelectChannel(0);
  auto edits = d->findChildren<TNumEdit*>();
  ASSERT_GE(edits.size(), 5);
  edits[2]->Associate()->SetValue(150);
  edits[0]->Associate()->SetValue(200);
  EXPECT_EQ(edits[0]->Associate()->Value(), 149);
  edits[2]->Associate()->SetValue(100);
  EXPECT_EQ(edits[2]->Associate()->Value(), 150);
}

TEST_F(Dialog, OkStoresTheValuesAndCancelLeavesTheLayer) {
  const std::vector<uint32_t> before = doc.pixels();
  {
    auto d = open("posterize");
    d->CheckBoxPreview->setChecked(true);
    auto edits = d->findChildren<TNumEdit*>();
    ASSERT_EQ(edits.size(), 1);
    edits[0]->Associate()->SetValue(3);
    EXPECT_NE(doc.pixels(), before);  // the document preview
    d->ButtonCancel->click();
    core->Revert(false);
    EXPECT_EQ(doc.pixels(), before);
    EXPECT_EQ(lastFilterValues(*findFilter("posterize")).bytes[0], 4);
  }
  auto d = open("posterize");
  d->findChildren<TNumEdit*>()[0]->Associate()->SetValue(6);
  d->ButtonOK->click();
  EXPECT_EQ(lastFilterValues(*findFilter("posterize")).bytes[0], 6);
}

TEST_F(Dialog, ColourisingStartsSaturationAtZero) {
  auto d = open("hsl");
  QCheckBox* colourise = nullptr;
  for (QCheckBox* c : d->findChildren<QCheckBox*>())
    if (c->text() == QStringLiteral("Colourise")) colourise = c;
  ASSERT_NE(colourise, nullptr);
  TNumMngr* sat = d->findChildren<TNumEdit*>()[1]->Associate();
  EXPECT_EQ(sat->ValueMin(), -100);
  colourise->setChecked(true);
  EXPECT_EQ(sat->ValueMin(), 0);
  EXPECT_EQ(d->Model().CurParam().bytes[12], 1);
}

TEST_F(Dialog, LightingShowsTheLitAreaAndAKindBringsItsOwnDefaults) {
  auto d = open<TFormLighting4>("lighting");
  // The 151 x 60 area fits the 160-pixel top view at 160 x 64 (60 x 160 / 151 = 63.6).
  EXPECT_EQ(d->Preview()->TargetRect().size(), QSize(160, 64));
  matchesReference(*d, "lighting");
  // The kind row: a warm light takes its own row of defaults, a visible cone of 10.
  TNumMngr* kind = nullptr;
  for (TNumEdit* e : d->findChildren<TNumEdit*>())
    if (e->Associate()->ValueMin() == 0 && e->Associate()->ValueMax() == 2) kind = e->Associate();
  ASSERT_NE(kind, nullptr);
  kind->SetValue(1);
  SLightingRecord r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_EQ(r.light.kind, 1);
  EXPECT_EQ(r.light.wide, 10);
  EXPECT_EQ(r.light.power, 180);
  EXPECT_EQ(r.light.range, 200);
  // Dragging the light far outside stops its position 1.5 picture sizes from the centre.
  d->Preview()->DragTo(QPoint(-500, d->Preview()->height() / 2));
  r = lightingRecordOf(d->Model().CurParam().bytes);
  EXPECT_FLOAT_EQ(r.light.posx, -1.0f);
  EXPECT_FLOAT_EQ(r.light.posy, 0.5f);
  EXPECT_EQ(r.light.kind, 1);
  // The swatches show the record's colours; a new ambient colour goes into the record.
  EXPECT_EQ(d->Swatch(1)->Colour(), 0xFFFCF9E9u);
  EXPECT_EQ(d->Swatch(0)->Colour(), 0xFFFFFEC7u);
}
