// A layer's screen tone or pattern made in the program (not read from a file) is
// saved with the document and comes back as the same pattern: same kind, attributes
// and values, the same merged picture, and a second save gives the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "brush/Pattern.h"
#include "docfile/DocFile.h"
#include "platform/Notice.h"

namespace zvt_docfile_DocFileTone_test {

using namespace zv;

namespace {

// The process id keeps test programs running at the same time from sharing files.
std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "doctone_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::unique_ptr<CPat8> makeTone() {
  auto t = std::make_unique<CPat8Tone>();
  SToneAttr a;
  a.dpi = 300;
  a.line = 40;
  a.percent = 35;
  a.degree = 30;
  a.band = 10;
  // EXPECT_TRUE, not ASSERT_TRUE, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(t->build(&a, nullptr, true, nullptr));
  t->setName(u"dots 40");
  t->ofs = {3, 5};
  return t;
}

std::unique_ptr<CPat8> makeStandard() {
  TChannel ch(8, 6);
  // The values run from 0 to 7 * 30 + 5 * 7 = 245, so none wraps in a byte and no two pixels are
  // equal; a shifted or swapped pixel therefore shows.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) *static_cast<uint8_t*>(ch.seek(x, y)) = uint8_t(x * 30 + y * 7);
  auto p = std::make_unique<CPat8>(8, 6, 2);
  p->copyImage(ch);
  p->setEnable(true);
  p->setName(u"grain");
  // A negative offset checks that the sign survives the file.
  p->ofs = {2, -1};
  p->Fnega = true;
  return p;
}

void build(TPaper& p, std::unique_ptr<CPat8> tone) {
  ASSERT_EQ(p.eventEditCreate("tone", p.FlowImage(), 90, 70, 90, 70, 72, false, false), ST_OK);
  const int32_t idx = p.CreateLayer(1, 90, 70, LM_STD, ltRaster, 255, true);
  ASSERT_GE(idx, 0);
  CBlockVMTC* img = p.getLayerData(idx)->GetImage(0);
  sBox box{5, 5, 80, 60};
  img->fillImage(box, 0xFF203040u);
  // The fill writes straight into the image, so the layer's reduced levels are refreshed
  // afterwards.
  p.getLayerData(idx)->updateMipmapCaches(true);
  p.getLayerData(idx)->SetTone(std::move(tone));
  p.getLayerData(idx)->SetEffectTone(true);
}

bool sameMerged(TPaper& a, TPaper& b) {
  a.makeMergedImage();
  b.makeMergedImage();
  const TTC* x = a.GetMergedImage(0);
  const TTC* y = b.GetMergedImage(0);
  if (x->m_dwWidth != y->m_dwWidth || x->m_dwHeight != y->m_dwHeight) return false;
  // Rows are compared one by one, 4 bytes a pixel, so nothing is assumed about padding between
  // them.
  for (int32_t r = 0; r < x->m_dwHeight; ++r)
    if (std::memcmp(x->seek(0, r), y->seek(0, r), size_t(x->m_dwWidth) * 4) != 0) return false;
  return true;
}

}  // namespace

TEST(DocFileTone, AToneOrPatternMadeHereSavesAndReopens) {
  struct Case {
    const char* name;
    // build() takes the pattern over, so a case keeps the function that makes it.
    std::unique_ptr<CPat8> (*make)();
  } cases[] = {{"tone", makeTone}, {"standard", makeStandard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPaper a(nullptr, 64, 64);
    build(a, c.make());
    const std::string first = tempPath("1.zvi"), second = tempPath("2.zvi");
    ASSERT_EQ(SaveDocumentFileStatus(first, a, kDocLayers), ST_OK);
    TPaper b(nullptr, 64, 64);
    CQuietNotice quiet;
    setNotice(&quiet);
    ASSERT_EQ(LoadDocumentFile(first, b, nullptr), ST_OK);
    setNotice(nullptr);
    ASSERT_EQ(b.getLayerCount(), 2);
    CLayerData& la = *a.getLayerData(1);
    CLayerData& lb = *b.getLayerData(1);
    ASSERT_NE(lb.readTone(), nullptr);
    EXPECT_TRUE(lb.readEffectTone());
    // Starts below zero and runs well past the 8 x 6 pattern, so the offset and the repeat are
    // compared as well as the stored pixels.
    for (int32_t y = -7; y < 40; y += 3)
      for (int32_t x = -9; x < 50; x += 2)
        ASSERT_EQ(la.readTone()->getValue(x, y, 0), lb.readTone()->getValue(x, y, 0)) << x << "," << y;
    // Only the tone case has attributes to compare; for the standard pattern the cast gives null.
    if (auto* t = dynamic_cast<CPat8Tone*>(la.readTone())) {
      auto* u = dynamic_cast<CPat8Tone*>(lb.readTone());
      ASSERT_NE(u, nullptr);
      EXPECT_TRUE(IsSamePattern(t, u));
    }
    EXPECT_TRUE(sameMerged(a, b));
    ASSERT_EQ(SaveDocumentFileStatus(second, b, kDocLayers), ST_OK);
    // Catches a stored field that loading changed even when no check above reads it.
    EXPECT_EQ(fileBytes(first), fileBytes(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
  }
}

}  // namespace zvt_docfile_DocFileTone_test
