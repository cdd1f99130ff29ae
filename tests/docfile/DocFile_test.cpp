// The native document file on whole papers: a document with every kind of chunk
// saved, opened and saved again gives the same bytes and the same merged picture;
// a save that cannot write a chunk fails and keeps the previous file.
#include "docfile/DocFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include <sys/resource.h>

#include "docfile/LayerChunks.h"
#include "docfile/RulerChunks.h"
#include "files/ImageChunk.h"
#include "files/MaskChunks.h"
#include "files/PatternRecord.h"
#include "files/TextChunks.h"
#include "pixels/PixelMemory.h"
#include "platform/Notice.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "../common/ZvTest.h"
#include "../document/paperHash.h"

namespace zvt_docfile_DocFile_test {

using namespace zv;

namespace {

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "docfile_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<uint8_t> streamBytes(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return {p, p + s.getSize()};
}

// A tone pattern record as the tone files write it: a standard 8 x 8 pattern.
std::unique_ptr<CStoredPattern> makePattern() {
  TMemoryStream m;
  uint8_t rec[72] = {};
  putLE16(rec, 8);
  putLE16(rec + 6, 2);
  putLE32(rec + 8, 0x100);
  putLE32(rec + 12, 100);
  putLE32(rec + 24, 8);
  putLE32(rec + 28, 8);
  m.WriteBuffer(rec, sizeof rec);
  std::vector<uint8_t> px(64);
  for (int i = 0; i < 64; ++i) px[size_t(i)] = uint8_t(i * 4);
  SImageDesc d;
  d.kind = 2;
  d.pixelFormat = 4;
  d.g = 3;
  d.m = 96;
  d.s = 2;
  d.srcW = d.srcH = d.imgW = d.imgH = 8;
  d.raw = 64;
  EXPECT_EQ(WriteThumbnailChunk(m, d, px.data()), ST_OK);
  m.setPosition(0);
  std::unique_ptr<CStoredPattern> p;
  EXPECT_EQ(ReadPatternRecord(m, 72, p), ST_OK);
  return p;
}

std::shared_ptr<STextLayerChunk> makeText() {
  auto t = std::make_shared<STextLayerChunk>();
  t->pos = {10, 20};
  t->box = {10, 20, 60, 30};
  t->align = 1;
  for (char16_t ch : {u'A', u'字', u'z'}) {
    STextCharRecord c;
    c.character = ch;
    c.faceName = "DejaVu Sans";
    c.charSet = 1;
    c.pointSize = 24;
    c.textMetrics[0] = 7;
    c.glyphMetrics[0] = 9;  // a 9-pixel black box: larger ones than any glyph fail the layer
    c.kerning = -2;
    c.leading = 5;
    c.flags = kCharBold | kCharAntialias;
    c.colour = 0xFF102030;
    c.outline.assign(32, uint8_t(ch));
    t->chars.push_back(c);
  }
  return t;
}

// A ruler of each kind built from random type data.
void addRulers(TRulerMngr& rm) {
  std::mt19937 rnd(5);
  for (int type = typeRulerPersOne; type <= typeRulerCircle; ++type) {
    uint16_t v = 0, n = 0;
    rulerTypeData(type, v, n);
    std::vector<uint8_t> raw(n);
    for (auto& b : raw) b = uint8_t(rnd());
    std::unique_ptr<TRulerData> r = makeRulerFromTypeData(type, raw.data(), raw.size());
    ASSERT_NE(r, nullptr);
    // An angle the reader would wrap again would not come back the same.
    if (auto* par = dynamic_cast<TParallelData*>(r.get())) par->setAngle(0.75f, false);
    r->setTitle(u"ruler " + std::u16string(1, char16_t('0' + type)));
    r->setVisible(type % 2 == 0);
    ASSERT_GE(rm.insertData(rm.count(), std::move(r)), 0);
  }
  rm.setActiveIndex(2);
}

void paintLayer(TPaper& p, int32_t idx, uint32_t seed) {
  CBlockVMTC* img = p.getLayerData(idx)->GetImage(0);
  std::mt19937 rnd(seed);
  for (int i = 0; i < 400; ++i) img->setPixel(int32_t(rnd() % 100), int32_t(rnd() % 90), rnd() | 0xFF000000u);
  sBox box{120, 40, 40, 40};
  img->fillImage(box, 0xC0336699);
  p.getLayerData(idx)->updateMipmapCaches(true);
}

// Every kind of chunk: a pass-through set with a layer inside, a clipped layer, a
// layer mask, a text layer, a tone, selection slots with and without an image,
// rulers of every kind and the recording.
void buildRichPaper(TPaper& p) {
  ASSERT_EQ(p.eventEditCreate("rich", p.FlowImage(), 200, 150, 200, 150, 144, false, false), ST_OK);
  CLayerMngr& lm = *p.getLayerMngr();
  paintLayer(p, 0, 1);
  ASSERT_GE(lm.InsertLayerSet(1, LM_PASSTHROUGH, "set", 255, true), 0);
  ASSERT_GE(p.CreateLayer(2, 200, 150, LM_MUL, ltRaster, 200, true), 0);
  paintLayer(p, 2, 2);
  p.getLayerData(2)->title = "inside";
  ASSERT_TRUE(p.getLayerData(2)->CreateLayerMask(lmReveal));
  sBox mb{0, 0, 60, 150};
  p.getLayerData(2)->GetLayerMask(0)->fillArea(mb, 0);
  p.getLayerData(2)->UpdateMaskMipmapCaches();
  const int32_t clip = p.CreateLayer(4, 200, 150, LM_SCR, ltRaster, 255, true);
  ASSERT_GE(clip, 0);
  paintLayer(p, clip, 3);
  p.getLayerData(clip)->ChangeUnderLyrClip(true);
  p.getLayerData(clip)->SetTone(makePattern());
  p.getLayerData(clip)->SetEffectTone(true);
  const int32_t text = p.CreateLayer(5, 200, 150, LM_STD, ltText, 255, true);
  ASSERT_GE(text, 0);
  ASSERT_TRUE(attachStoredText(*p.getLayerData(text), makeText()));
  p.getLayerData(text)->title = "テキスト";
  lm.pairLayerSets();

  CMaskMngr& mm = *p.getMaskMngr();
  auto sel = std::make_unique<CMaskData>(mm.getMaskCount(), 120, 100);
  sBox sb{10, 10, 70, 50};
  sel->Image()->fillArea(sb, 200);
  sel->updateMipmap();
  sel->setCaption("sel");
  sel->setViewPosition({30, 20});
  ASSERT_GE(mm.insertAt(mm.getMaskCount(), std::move(sel)), 0);
  mm.setCurIndex(mm.getMaskCount() - 1);
  p.setMaskVisibleFlag(true);

  addRulers(*p.getRulerMngr());
  CEventRecorder* rec = p.getEventRecorder();
  ASSERT_NE(rec, nullptr);
  ASSERT_GT(rec->DataLength(), 0u);
}

bool sameMerged(TPaper& a, TPaper& b) {
  a.makeMergedImage();
  b.makeMergedImage();
  const TTC* x = a.GetMergedImage(0);
  const TTC* y = b.GetMergedImage(0);
  if (x->m_dwWidth != y->m_dwWidth || x->m_dwHeight != y->m_dwHeight) return false;
  for (int32_t r = 0; r < x->m_dwHeight; ++r)
    if (std::memcmp(x->seek(0, r), y->seek(0, r), size_t(x->m_dwWidth) * 4) != 0) return false;
  return true;
}

}  // namespace

TEST(DocFile, RichDocumentSavesOpensAndSavesToTheSameBytes) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  a.makeMergedImage();
  const uint32_t flags = defaultSaveFlags(a, true);
  EXPECT_EQ(flags, kDocLayers | kDocThumbnail | kDocMasks | kDocRulers | kDocEvents);
  const std::string first = tempPath("rich1.zvi"), second = tempPath("rich2.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(first, a, flags), ST_OK);
  // The open dialog's preview: the thumbnail alone.
  std::unique_ptr<TMTC> thumb;
  sSize paperSize{0, 0};
  ASSERT_EQ(ReadDocThumbnailFile(first, thumb, &paperSize), ST_OK);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(paperSize, (sSize{200, 150}));
  EXPECT_EQ(thumb->m_dwWidth, 256);
  EXPECT_EQ(thumb->m_dwHeight, 192);

  TPaper b(nullptr, 64, 64);
  SDocLoadReport rep;
  CQuietNotice quiet;
  setNotice(&quiet);
  ASSERT_EQ(LoadDocumentFile(first, b, &rep), ST_OK);
  setNotice(nullptr);
  EXPECT_EQ(rep.loopCode, ST_OK);
  EXPECT_EQ(quiet.count(), 0) << quiet.last();
  EXPECT_TRUE(rep.eventsLoaded);
  // Ready to paint on, as a new paper is (the desktop attaches its panels only then).
  EXPECT_TRUE(b.Ready());
  ASSERT_EQ(b.getLayerCount(), a.getLayerCount());
  for (int32_t i = 0; i < a.getLayerCount(); ++i) {
    CLayerData &x = *a.getLayerData(i), &y = *b.getLayerData(i);
    EXPECT_EQ(x.title, y.title);
    EXPECT_EQ(x.layerType(), y.layerType());
    EXPECT_EQ(x.GetMode(), y.GetMode());
    EXPECT_EQ(x.isClipped(), y.isClipped());
    EXPECT_EQ(x.HasLayerMask(), y.HasLayerMask());
  }
  ASSERT_NE(b.getLayerData(5)->FStoredText, nullptr);
  EXPECT_EQ(b.getLayerData(5)->FStoredText->chars.size(), 3u);
  EXPECT_EQ(b.getRulerMngr()->count(), 6);
  EXPECT_EQ(b.getRulerMngr()->activeIndex(), 2);
  EXPECT_EQ(b.getMaskMngr()->getMaskCount(), a.getMaskMngr()->getMaskCount());
  EXPECT_TRUE(b.isMaskVisible());
  EXPECT_EQ(b.PaperDPI(), 144);
  EXPECT_TRUE(sameMerged(a, b));

  ASSERT_EQ(SaveDocumentFileStatus(second, b, defaultSaveFlags(b, true)), ST_OK);
  EXPECT_EQ(fileBytes(first), fileBytes(second));
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST(DocFile, TextLayerIsSavedWhereTheCanvasLeftIt) {
  // A text layer read from a file keeps the record it was read from; after the canvas
  // is turned or resized the layer's own position and box are the ones to save.
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  a.makeMergedImage();
  const std::string first = tempPath("textpos1.zvi"), second = tempPath("textpos2.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(first, a, kDocLayers), ST_OK);
  struct Case {
    const char* what;
    std::function<bool(TPaper&)> edit;
  } cases[] = {
      {"rotate right", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), true, false); }},
      {"rotate left", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), false, false); }},
      {"canvas resize", [](TPaper& p) { return p.eventEditResize(p.FlowImage(), 260, 190, pgtC, 2, false); }},
  };
  for (const Case& c : cases) {
    TPaper b(nullptr, 64, 64);
    ASSERT_EQ(LoadDocumentFile(first, b), ST_OK) << c.what;
    ASSERT_TRUE(c.edit(b)) << c.what;
    const CLayerData& t = *b.getLayerData(5);
    ASSERT_NE(t.FStoredText, nullptr) << c.what;
    ASSERT_FALSE(t.FTextDstPos == t.FStoredText->pos && t.FTextBox == t.FStoredText->box)
        << c.what << ": the edit left the text where it was read";
    ASSERT_EQ(SaveDocumentFileStatus(second, b, kDocLayers), ST_OK) << c.what;
    TPaper r(nullptr, 64, 64);
    ASSERT_EQ(LoadDocumentFile(second, r), ST_OK) << c.what;
    EXPECT_EQ(r.PaperSize(), b.PaperSize()) << c.what;
    const CLayerData& u = *r.getLayerData(5);
    EXPECT_EQ(u.FTextDstPos, t.FTextDstPos) << c.what;
    // The text moves with its box, so reopening lays it out inside the saved box.
    EXPECT_EQ(u.FTextBox, t.FTextBox) << c.what;
    EXPECT_EQ(u.FStoredText->chars.size(), 3u) << c.what;
  }
  std::remove(first.c_str());
  std::remove(second.c_str());
}

// A layer moved past its paper grows to keep what left the paper, and so does a mask:
// both may end up larger than the largest paper. The saved document opens again with
// them whole (the reader once dropped such a layer, and the picture with it).
TEST(DocFile, LayersAndMasksLargerThanTheLargestPaperOpenAgainWhole) {
  TPaper a(nullptr, 64, 64);
  ASSERT_EQ(a.eventEditCreate("wide", a.FlowImage(), 8000, 40, 8000, 40, 144, false, false), ST_OK);
  paintLayer(a, 0, 1);
  ASSERT_TRUE(a.EventLayerMaskCreate(0, lmHide, true));
  ASSERT_TRUE(a.eventLayerMove(a.FlowImage(), 0, 4000, 0, true));
  ASSERT_TRUE(a.EventLayerMaskMove(0, 9000, 3, false, true));
  const CLayerData& l = *a.getLayerData(0);
  ASSERT_GT(l.imageSize().x, kDocMaxSide);
  a.makeMergedImage();
  const std::string path = tempPath("largelayer.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(path, a, kDocLayers), ST_OK);
  TPaper b(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentFile(path, b), ST_OK);
  ASSERT_EQ(b.getLayerCount(), a.getLayerCount());
  EXPECT_EQ(b.getLayerData(0)->imageSize(), l.imageSize());
  EXPECT_EQ(zvtest::hashDoc(b), zvtest::hashDoc(a));
  std::remove(path.c_str());
}

// A document holding a set end with no begin (written before the group command kept a
// set's entries equal, then merged) opens without that entry, with a word; a set whose
// begin disagrees with its end opens with the end's flags on both.
TEST(DocFile, UnpairedSetEntriesAreRepairedOnOpening) {
  TPaper a(nullptr, 32, 32);
  ASSERT_EQ(a.eventEditCreate("sets", a.FlowImage(), 32, 32, 32, 32, 72, false, false), ST_OK);
  CLayerMngr& L = *a.getLayerMngr();
  ASSERT_GE(L.InsertLayerSet(1, LM_STD, "kept", 255, true), 0);  // 1 .. 2
  L.getLayer(1)->FOpacity = 90;                    // as the old flag paths left them
  L.getLayer(1)->FVisible = true;
  L.getLayer(2)->FOpacity = 30;
  L.getLayer(2)->FVisible = false;
  ASSERT_GE(L.InsertLayerSet(3, LM_STD, "lone", 255, true), 0);  // 3 .. 4
  L.deleteAt(3);
  L.renumberIndex();
  const int32_t saved = a.getLayerCount();
  const std::string path = tempPath("unpaired.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(path, a, kDocLayers), ST_OK);
  TPaper b(nullptr, 32, 32);
  CQuietNotice quiet;
  setNotice(&quiet);
  ASSERT_EQ(LoadDocumentFile(path, b), ST_OK);
  setNotice(nullptr);
  EXPECT_EQ(quiet.count(), 1);
  EXPECT_NE(quiet.last().find("without their pair"), std::string::npos);
  CLayerMngr& M = *b.getLayerMngr();
  ASSERT_EQ(b.getLayerCount(), saved - 1);
  EXPECT_TRUE(M.checkLayerSetPairs());
  EXPECT_EQ(M.getLayer(2)->title, "kept");
  EXPECT_EQ(M.getLayer(1)->Opacity(), 30);
  EXPECT_FALSE(M.getLayer(1)->Visible());
  std::remove(path.c_str());
}

// Rulers read from a file are the real kinds: turning the canvas right after
// opening turns them, and the turned rulers are what the next save writes.
TEST(DocFile, OpenedRulersTurnWithTheCanvas) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);  // 200 x 150 paper
  TRulerMngr& rm = *a.getRulerMngr();
  while (rm.count() > 0) ASSERT_TRUE(rm.deleteAt(0));
  auto par = std::make_unique<TParallelData>();
  par->setAngle(0.5f, false);
  ASSERT_GE(rm.insertData(0, std::move(par)), 0);
  auto circle = std::make_unique<TCircleRulerData>(typeRulerCircle);
  SCircleRulerData d{};
  d.radius = {30, 20};
  d.angle = 0.25f;
  d.ctrlCenter.pos = {40, 30};
  d.ctrlTop.pos = {40, 10};
  d.color = 0xFF204080u;
  circle->copyData(d);
  ASSERT_GE(rm.insertData(1, std::move(circle)), 0);
  const std::string first = tempPath("turn1.zvi"), second = tempPath("turn2.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(first, a, kDocLayers | kDocRulers), ST_OK);

  TPaper b(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentFile(first, b), ST_OK);
  ASSERT_TRUE(b.EventEditRotateWithRuler(b.FlowImage(), true, false));
  ASSERT_EQ(SaveDocumentFileStatus(second, b, kDocLayers | kDocRulers), ST_OK);
  TPaper c(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentFile(second, c), ST_OK);
  EXPECT_EQ(c.PaperSize(), (sSize{150, 200}));
  ASSERT_EQ(c.getRulerMngr()->count(), 2);
  auto* p2 = dynamic_cast<TParallelData*>(c.getRulerMngr()->getRulerData(0));
  auto* c2 = dynamic_cast<TCircleRulerData*>(c.getRulerMngr()->getRulerData(1));
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(c2, nullptr);
  // A right turn adds a quarter turn to the angles and sends (x, y) to (H - y, x)
  // with H = 150, the height before the turn.
  constexpr float kQuarter = 1.57079633f;
  EXPECT_NEAR(p2->FRulerData.angle, 0.5f + kQuarter, 1e-5f);
  EXPECT_NEAR(c2->FRulerData.angle, 0.25f + kQuarter, 1e-5f);
  EXPECT_EQ(c2->FRulerData.ctrlCenter.pos, (TPointF{120, 40}));
  EXPECT_EQ(c2->FRulerData.ctrlTop.pos, (TPointF{140, 40}));
  EXPECT_EQ(c2->FRulerData.radius.x, 30);
  EXPECT_EQ(c2->FRulerData.radius.y, 20);
  EXPECT_EQ(c2->FRulerData.color, 0xFF204080u);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

namespace {
// A ruler of a kind this program does not store.
class TStrangeRuler : public TRulerData {
 public:
  TStrangeRuler() : TRulerData(typeRulerCircle) {}
  void FlipHorizontal(TPointF) override {}
  void FlipVertical(TPointF) override {}
  void Rot90(TPointF) override {}
  void Rot180(TPointF) override {}
  void Rot270(TPointF) override {}
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<TStrangeRuler>(); }
};
}  // namespace

TEST(DocFile, SaveThatLosesAChunkFailsAndKeepsThePreviousFile) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("f", p.FlowImage(), 64, 64, 64, 64, 72, false, false), ST_OK);
  const std::string path = tempPath("keep.zvi");
  {
    std::ofstream f(path, std::ios::binary);
    f << "previous";
  }
  auto strange = std::make_unique<TStrangeRuler>();
  strange->setTitle(u"curve ルーラー");
  ASSERT_GE(p.getRulerMngr()->insertData(0, std::move(strange)), 0);
  CQuietNotice quiet;
  setNotice(&quiet);
  EXPECT_EQ(SaveDocumentFileStatus(path, p, kDocLayers | kDocRulers), ST_EXCEPTION);
  setNotice(nullptr);
  EXPECT_EQ(quiet.count(), 1);
  // The warning names the ruler that was lost.
  EXPECT_NE(quiet.last().find("\"curve ルーラー\""), std::string::npos) << quiet.last();
  const auto bytes = fileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous");
  // Every layer written and the ruler list too: only the bad ruler is missing, and
  // that is enough to refuse the save.
  EXPECT_FALSE(SaveDocumentFile(path, p, kDocLayers | kDocRulers));
  std::remove(path.c_str());
}

TEST(DocFile, HeaderFieldsFollowTheFlags) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("h", p.FlowImage(), 40, 30, 40, 30, 300, true, false), ST_OK);
  p.setMaskVisibleFlag(true);
  p.setMaskEnableFlag(true);
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, p, kDocLayers), ST_OK);
  const auto b = streamBytes(m);
  ASSERT_GE(b.size(), kDocHeaderBytes);
  EXPECT_EQ(getLE32(b.data() + 24), kDocLayers | kDocLayerCounts | kDocCanvasHidden);
  for (int off : {34, 44, 46}) EXPECT_EQ(getLE16(b.data() + off), 0) << off;
  EXPECT_EQ(getLE16(b.data() + 36), 300);
  EXPECT_EQ(getLE16(b.data() + 40), 1);
  m.Clear();
  ASSERT_EQ(WriteDocumentStream(m, p, kDocLayers | kDocMasks), ST_OK);
  EXPECT_EQ(getLE32(static_cast<const uint8_t*>(m.Memory()) + 24), kDocLayers | kDocMasks | kDocLayerCounts |
                                                                       kDocMaskCounts | kDocMaskVisible |
                                                                       kDocMaskEnabled | kDocCanvasHidden);
}

TEST(DocFile, VersionOneTitlesAreEightBit) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("v", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
  p.getLayerData(0)->title = "abc";
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, p, kDocLayers), ST_OK);
  // Version 1 reads the UTF-16 title "a\0b\0c\0" as the 8-bit text "a".
  putLE32(static_cast<uint8_t*>(m.Memory()) + 16, 1);
  m.setPosition(0);
  TPaper q(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentStream(m, "v", q), ST_OK);
  EXPECT_EQ(q.getLayerData(0)->title, "a");
  // The version is the file's own: a newer file read next keeps its UTF-16 title.
  TMemoryStream m3;
  ASSERT_EQ(WriteDocumentStream(m3, p, kDocLayers), ST_OK);
  m3.setPosition(0);
  TPaper r(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentStream(m3, "v", r), ST_OK);
  EXPECT_EQ(r.getLayerData(0)->title, "abc");
}

TEST(DocFile, StrayInnerChunksAreSkippedByTheirRealSize) {
  // A text layer whose record fails leaves its text chunk and character records at
  // the top level; a ruler chunk that fails leaves its type data. Skipping them by
  // what they really take, the layer after them is still read.
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("s", p.FlowImage(), 64, 64, 64, 64, 72, false, false), ST_OK);
  const int32_t t = p.CreateLayer(1, 64, 64, LM_STD, ltText, 255, true);
  ASSERT_GE(t, 0);
  p.getLayerData(t)->FStoredText = makeText();
  ASSERT_GE(p.CreateLayer(2, 64, 64, LM_STD, ltRaster, 255, true), 0);
  p.getLayerData(2)->title = "last";
  addRulers(*p.getRulerMngr());
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, p, kDocLayers | kDocRulers), ST_OK);
  auto* b = static_cast<uint8_t*>(m.Memory());
  // Break the text layer's record (version 2) and the first ruler (wrong type-data size).
  std::vector<size_t> layers, rulers;
  for (size_t at = kDocHeaderBytes; at + 8 <= size_t(m.getSize());) {
    const uint32_t tag = getLE32(b + at), size = getLE32(b + at + 4);
    if (tag == kTagLayer) layers.push_back(at);
    if (tag == kTagRuler) rulers.push_back(at);
    size_t next = at + 8 + size;
    if (tag == kTagRuler) next += getLE16(b + at + 24);
    if (tag == kTagTextChunk) next += getLE32(b + at + 44);
    if (tag == kTagCharRecord) next += getLE16(b + at + 235);
    at = next;
  }
  ASSERT_EQ(layers.size(), 3u);
  ASSERT_EQ(rulers.size(), 6u);
  putLE16(b + layers[1] + 8 + 54, 2);
  putLE16(b + rulers[0] + 22, 1);  // version 1 perspective data is 214 bytes, not the 248 stored
  putLE32(b + rulers[1] + 12, 4);  // a parallel ruler whose type data is perspective-sized
  m.setPosition(0);
  TPaper q(nullptr, 64, 64);
  CQuietNotice quiet;
  setNotice(&quiet);
  SDocLoadReport rep;
  ASSERT_EQ(LoadDocumentStream(m, "s", q, &rep), ST_OK);
  setNotice(nullptr);
  EXPECT_EQ(rep.unknownCount, 0);
  ASSERT_EQ(q.getLayerCount(), 2);
  EXPECT_EQ(q.getLayerData(1)->title, "last");
  EXPECT_EQ(q.getRulerMngr()->count(), 4);
  // The ruler list still counts the six rulers written.
  EXPECT_EQ(rep.loopCode, ST_RULER_TOTAL);
}

TEST(DocFile, EventFilesCarryThePapersThumbnail) {
  for (const bool painted : {false, true}) {
    SCOPED_TRACE(painted ? "painted" : "untouched");
    TPaper p(nullptr, 64, 64);
    ASSERT_EQ(p.eventEditCreate("e", p.FlowImage(), 1000, 250, 1000, 250, 72, false, false), ST_OK);
    if (painted) paintLayer(p, 0, 1);  // a translucent box over x 120-160, y 40-80
    p.makeMergedImage();
    CPaperEventDocument doc(p);
    const std::string path = tempPath("thumb.ze6");
    ASSERT_TRUE(SaveEventFile(path, doc, true));
    auto f = safeCreateFileStream(path, fmOpenRead);
    ASSERT_NE(f, nullptr);
    std::unique_ptr<TMTC> img;
    ASSERT_EQ(FindThumbnailChunk(*f, img), ST_OK);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->m_dwWidth, 256);
    EXPECT_EQ(img->m_dwHeight, 64);
    EXPECT_EQ(img->getColor(100, 30), 0xFFFFFFFFu);  // the white paper, opaque
    // Inside the box every sample is the box's merged colour.
    const uint32_t box = p.GetMergedImage(0)->getColor(140, 60) | 0xFF000000u;
    EXPECT_EQ(box != 0xFFFFFFFFu, painted);
    EXPECT_EQ(img->getColor(36, 15), box);
    std::remove(path.c_str());
  }
}

namespace {
struct CountingHost : IPaperHost {
  int32_t asked = -1, steps = 0, ended = 0;
  std::vector<std::string> messages;
  bool beginProgress(int32_t n, const std::string&) override {
    asked = n;
    return true;
  }
  void progressMessage(const std::string& t) override { messages.push_back(t); }
  void progressStep(int32_t n) override { steps += n; }
  void endProgress() override { ++ended; }
};
}  // namespace

TEST(DocFile, ProgressCountsThumbnailLayersAndMasks) {
  CountingHost host;
  TPaper p(&host, 64, 64);
  ASSERT_EQ(p.eventEditCreate("p", p.FlowImage(), 64, 64, 64, 64, 72, false, false), ST_OK);
  ASSERT_GE(p.CreateLayer(1, 64, 64, LM_STD, ltRaster, 255, true), 0);
  p.getLayerData(1)->title = "second";
  p.makeMergedImage();
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, p, kDocThumbnail | kDocLayers | kDocMasks), ST_OK);
  EXPECT_EQ(host.asked, 1 + 2 + p.getMaskMngr()->getMaskCount());
  EXPECT_EQ(host.steps, host.asked);
  EXPECT_EQ(host.ended, 1);
  EXPECT_NE(std::find(host.messages.begin(), host.messages.end(), "Saving second"), host.messages.end());
  CountingHost loadHost;
  TPaper q(&loadHost, 64, 64);
  m.setPosition(0);
  ASSERT_EQ(LoadDocumentStream(m, "p", q), ST_OK);
  EXPECT_EQ(loadHost.asked, 2 + p.getMaskMngr()->getMaskCount());
  EXPECT_EQ(loadHost.steps, loadHost.asked);
}

// A file cut at a chunk boundary reads without an error; the loader says what the
// header announced that never came.
TEST(DocFile, FileCutAtAChunkBoundaryWarnsOfWhatIsMissing) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, a, defaultSaveFlags(a, true)), ST_OK);
  const auto* b = static_cast<const uint8_t*>(m.Memory());
  size_t secondLayer = 0;
  int layers = 0;
  for (size_t at = kDocHeaderBytes; at + 8 <= size_t(m.getSize()) && !secondLayer;) {
    const uint32_t tag = getLE32(b + at), size = getLE32(b + at + 4);
    if (tag == kTagLayer && ++layers == 2) secondLayer = at;
    at += 8 + size;
  }
  ASSERT_GT(secondLayer, 0u);
  struct Catch : INotice {
    std::vector<std::string> seen;
    void showWarning(const std::string& t) override { seen.push_back(t); }
  } caught;
  TMemoryStream cut;
  ASSERT_EQ(cut.WriteBuffer(b, int64_t(secondLayer)), ST_OK);
  cut.setPosition(0);
  TPaper q(nullptr, 64, 64);
  setNotice(&caught);
  const TStatus st = LoadDocumentStream(cut, "/some/folder/cut.zvi", q);
  setNotice(nullptr);
  ASSERT_EQ(st, ST_OK);
  EXPECT_EQ(q.getLayerCount(), 1);
  ASSERT_EQ(caught.seen.size(), 1u);
  const std::string& w = caught.seen[0];
  const std::string layerCount = std::to_string(a.getLayerCount());
  for (const std::string& part : {std::string("cut.zvi"), std::to_string(a.getLayerCount() - 1) + " of " + layerCount + " layers",
                                 std::string("selections"), std::string("the rulers"),
                                 std::string("the event record data")})
    EXPECT_NE(w.find(part), std::string::npos) << part << " in: " << w;
}

// A layer record placed at INT_MAX or INT_MIN (UBSan saw 2147483647 + 1 and
// -2147483648 - 1 in the moves that follow) opens held within reach, and the document
// draws and merges.
TEST(DocFile, LayerPlacesAtTheEndsOf32BitsAreHeldOnOpening) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, a, defaultSaveFlags(a, true)), ST_OK);
  auto* b = static_cast<uint8_t*>(m.Memory());
  int layers = 0;
  for (size_t at = kDocHeaderBytes; at + 8 <= size_t(m.getSize());) {
    const uint32_t tag = getLE32(b + at), size = getLE32(b + at + 4);
    if (tag == kTagLayer) {
      // The layer record's place: 32 bytes into the record after its tag and size.
      putLE32(b + at + 8 + 32, layers % 2 ? 0x80000000u : 0x7FFFFFFFu);
      putLE32(b + at + 8 + 36, layers % 2 ? 0x7FFFFFFFu : 0x80000000u);
      ++layers;
    }
    at += 8 + size;
  }
  ASSERT_GE(layers, 2);
  m.setPosition(0);
  TPaper q(nullptr, 64, 64);
  CQuietNotice quiet;
  setNotice(&quiet);
  const TStatus st = LoadDocumentStream(m, "far.zvi", q);
  setNotice(nullptr);
  ASSERT_EQ(st, ST_OK);
  for (int32_t i = 0; i < q.getLayerCount(); ++i) {
    const TPoint v = q.getLayerData(i)->ViewPos;
    EXPECT_LE(std::abs(int64_t(v.x)), int64_t(1) << 24);
    EXPECT_LE(std::abs(int64_t(v.y)), int64_t(1) << 24);
  }
  q.makeMergedImage();
  sRect r;
  for (int32_t i = 0; i < q.getLayerCount(); ++i) q.calcLayerRect(i, r, false);
}

// Empty layers read from a file cost memory for what they hold, not for their area:
// a layer whose every block is stored as the transparent white of a new layer keeps a
// table nothing was written to (no block memory, not a record touched) in every level.
TEST(DocFile, EmptyLayersOpenWithoutTouchingTheirTables) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("e", p.FlowImage(), 3000, 2000, 3000, 2000, 72, false, false), ST_OK);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, false));
  p.getLayerData(2)->GetImage(0)->fillImageAll(0x00FFFFFF);  // written through, back to blank
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, p, kDocLayers), ST_OK);
  m.setPosition(0);
  TPaper q(nullptr, 64, 64);
  ASSERT_EQ(LoadDocumentStream(m, "e", q), ST_OK);
  ASSERT_EQ(q.getLayerCount(), 4);
  for (int32_t i = 1; i < 4; ++i) {
    CBlockVMTC* img = q.getLayerData(i)->GetImage(0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getCommitBlockCount(), 0) << i;
    EXPECT_TRUE(img->isBlank()) << i;
    for (int32_t k = 1; k < kLayerLevels; ++k) EXPECT_TRUE(q.getLayerData(i)->GetImage(k)->isBlank()) << i << k;
  }
  // Merging the opened document into its pictures reads nothing of them either.
  q.makeMergedImage();
  for (int32_t i = 1; i < 4; ++i)
    for (int32_t k = 0; k < kLayerLevels; ++k) {
      EXPECT_TRUE(q.getLayerData(i)->GetImage(k)->isBlank()) << i << k;
      EXPECT_EQ(q.getLayerData(i)->GetImage(k)->getCommitBlockCount(), 0) << i << k;
    }
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(q.getLayerData(i)->GetImage(0)->getColor(2999, 1999), 0x00FFFFFFu) << i;
}

// Layers and masks of one value read from a file stand for it without a table: a clear
// layer of another colour than a new one's, one-colour layers opaque and translucent, a
// mask of its own value (a hiding one, and a revealing one of 255). The reduced levels of
// a colour that shows stand for it inside the image and clear past it, without a table
// either. Against the same file read with every record written (eager fills, as the
// stores held them before), the levels, the merged pictures, the flow's levels, the
// previews and a save again are the same bytes. Paper sizes cut blocks at every level,
// at one pixel past a block, and leave the first reduced level whole.
TEST(DocFile, UniformLayersAndMasksOpenAsTheyWereWithoutTheirTables) {
  const uint32_t fills[] = {0x00000000u, 0xFF808080u, 0x60102030u, 0x800000FFu, 0xFF2040C0u};  // layers 1 ..
  constexpr int kFilled = int(std::size(fills));
  for (const sSize size : {sSize{300, 170}, sSize{97, 33}, sSize{95, 63}, sSize{64, 200}}) {
    SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
    TPaper p(nullptr, 64, 64);
    ASSERT_EQ(p.eventEditCreate("u", p.FlowImage(), size.x, size.y, size.x, size.y, 72, false, false), ST_OK);
    for (int i = 0; i < kFilled; ++i) ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, false));
    for (int i = 0; i < kFilled; ++i) {
      CLayerData& l = *p.getLayerData(i + 1);
      l.GetImage(0)->FillAll(fills[i]);
      l.updateMipmapCaches(true);
    }
    ASSERT_TRUE(p.getLayerData(2)->CreateLayerMask(lmHide));
    ASSERT_TRUE(p.getLayerData(3)->CreateLayerMask(lmReveal));
    for (int i : {2, 3}) p.getLayerData(i)->UpdateMaskMipmapCaches();
    TMemoryStream saved;
    ASSERT_EQ(WriteDocumentStream(saved, p, kDocLayers), ST_OK);
    const auto load = [&](TPaper& q, bool eager) {
      const bool before = pixmem::eagerFill();
      pixmem::setEagerFill(eager);
      saved.setPosition(0);
      const TStatus st = LoadDocumentStream(saved, "u", q);
      pixmem::setEagerFill(before);
      ASSERT_EQ(st, ST_OK);
      q.makeMergedImage();
      for (int i = 1; i <= kFilled; ++i) q.getLayerData(i)->updatePreview();
    };
    TPaper q(nullptr, 64, 64), ref(nullptr, 64, 64);
    load(q, false);
    load(ref, true);
    ASSERT_EQ(q.getLayerCount(), kFilled + 1);
    for (int i = 1; i <= kFilled; ++i) {
      SCOPED_TRACE(i);
      CLayerData& l = *q.getLayerData(i);
      // Every level stands for the layer's colour, clear white where it has no alpha,
      // with no block memory, after the merge and the preview read it.
      for (int32_t k = 0; k < kLayerLevels; ++k) {
        EXPECT_TRUE(l.GetImage(k)->isUntouched()) << k;
        EXPECT_EQ(l.GetImage(k)->getCommitBlockCount(), 0) << k;
        EXPECT_EQ(l.GetImage(k)->untouchedColor(), k > 0 && (fills[i - 1] >> 24) == 0 ? 0x00FFFFFFu : fills[i - 1]);
        if (l.HasLayerMask()) {
          EXPECT_TRUE(l.GetLayerMask(k)->isUntouched()) << k;
          EXPECT_EQ(l.GetLayerMask(k)->untouchedColor(), i == 2 ? 0u : 255u) << k;
        }
      }
      ASSERT_EQ(l.previewTC->width(), ref.getLayerData(i)->previewTC->width());
      for (int32_t y = 0; y < l.previewTC->height(); ++y)
        ASSERT_EQ(std::memcmp(l.previewTC->rowAddr(y), ref.getLayerData(i)->previewTC->rowAddr(y),
                              size_t(l.previewTC->width()) * 4), 0) << "preview row " << y;
    }
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      const TTC& a = *q.GetMergedImage(k);
      const TTC& b = *ref.GetMergedImage(k);
      ASSERT_EQ(a.width(), b.width());
      for (int32_t y = 0; y < a.height(); ++y)
        ASSERT_EQ(std::memcmp(a.rowAddr(y), b.rowAddr(y), size_t(a.width()) * 4), 0) << "merged level " << k << " row " << y;
    }
    TMemoryStream again, refAgain;
    ASSERT_EQ(WriteDocumentStream(again, q, kDocLayers), ST_OK);
    ASSERT_EQ(WriteDocumentStream(refAgain, ref, kDocLayers), ST_OK);
    ASSERT_EQ(again.getSize(), refAgain.getSize());
    EXPECT_EQ(std::memcmp(again.Memory(), refAgain.Memory(), size_t(again.getSize())), 0);
    EXPECT_EQ(again.getSize(), saved.getSize());
    // Read untouched, and (after the flow below) handed out,
    // the records hold what they stood for, the image's edge held as pixels.
    const auto sameLevels = [&](bool handedOut) {
      for (int i = 1; i <= kFilled; ++i)
        for (int32_t k = 0; k < kLayerLevels; ++k) {
          CBlockVMTC& a = *q.getLayerData(i)->GetImage(k);
          CBlockVMTC& b = *ref.getLayerData(i)->GetImage(k);
          if (handedOut) a.getBlockBase();
          if (k > 0) {
            EXPECT_EQ(a.isUntouched(), !handedOut) << i << " level " << k;  // the save read level 0
          }
          for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x)
              ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << i << " level " << k << " at " << x << "," << y;
          if (CBlockVCH* m = q.getLayerData(i)->GetLayerMask(k)) {
            for (int32_t y = 0; y < m->Height(); ++y)
              for (int32_t x = 0; x < m->Width(); ++x)
                ASSERT_EQ(m->getColor(x, y), ref.getLayerData(i)->GetLayerMask(k)->getColor(x, y)) << i << " mask " << k;
          }
        }
    };
    sameLevels(false);
    // The flow loads each layer's levels as the written ones give them.
    for (int i = 1; i <= kFilled; ++i) {
      ASSERT_TRUE(q.FlowImage()->SetFlow(i, q.getLayerData(i)->GetImage(0), true));
      ASSERT_TRUE(ref.FlowImage()->SetFlow(i, ref.getLayerData(i)->GetImage(0), true));
      for (int32_t k = 0; k < kMergedLevels; ++k) {
        const TMTC& a = *q.FlowImage()->getImage(k);
        const TMTC& b = *ref.FlowImage()->getImage(k);
        ASSERT_EQ(a.size(), b.size());
        for (int32_t y = 0; y < a.height(); ++y)
          ASSERT_EQ(std::memcmp(a.rowAddr(y), b.rowAddr(y), size_t(a.width()) * 4), 0)
              << "flow of layer " << i << " level " << k << " row " << y;
      }
    }
    sameLevels(true);
    // A small change on a freshly opened layer of one colour rebuilds its levels from
    // the records: the same bytes as the written store gives.
    TPaper q2(nullptr, 64, 64), ref2(nullptr, 64, 64);
    load(q2, false);
    load(ref2, true);
    for (int i = 1; i <= kFilled; ++i) {
      for (TPaper* d : {&q2, &ref2}) {
        CLayerData& l = *d->getLayerData(i);
        sBox spot{1, 1, 5, 3};
        ASSERT_TRUE(l.GetImage(0)->fillImage(spot, 0xFF00FF00u));
        l.updateMipmapCaches(sRect{1, 1, 6, 4}, true);
      }
      for (int32_t k = 1; k < kLayerLevels; ++k) {
        CBlockVMTC& a = *q2.getLayerData(i)->GetImage(k);
        CBlockVMTC& b = *ref2.getLayerData(i)->GetImage(k);
        EXPECT_FALSE(a.isUntouched());
        for (int32_t y = 0; y < a.Height(); ++y)
          for (int32_t x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << i << " painted, level " << k << " at " << x << "," << y;
      }
    }
  }
}

// Selections of one value read from a file stand for it in every level without a
// table, as layers do: a document of many large empty selections costs what they hold.
// Against the same file read with every record written, the levels and the previews
// read the same.
TEST(DocFile, UniformSelectionsOpenWithoutTheirTables) {
  constexpr int32_t kW = 3000, kH = 2000;
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("s", p.FlowImage(), kW, kH, kW, kH, 72, false, false), ST_OK);
  CMaskMngr& mm = *p.getMaskMngr();
  const uint32_t values[] = {0, 255, 0, 77};
  for (const uint32_t v : values) {
    auto sel = std::make_unique<CMaskData>(mm.getMaskCount(), kW, kH);
    ASSERT_TRUE(sel->hasMask());
    if (v) {
      sBox all{0, 0, kW, kH};
      sel->Image()->fillArea(all, v);
      sel->Image()->shrinkMemory();
    }
    sel->updateMipmap();
    ASSERT_GE(mm.insertAt(mm.getMaskCount(), std::move(sel)), 0);
  }
  TMemoryStream saved;
  ASSERT_EQ(WriteDocumentStream(saved, p, kDocLayers | kDocMasks), ST_OK);
  const auto load = [&](TPaper& q, bool eager) {
    const bool before = pixmem::eagerFill();
    pixmem::setEagerFill(eager);
    saved.setPosition(0);
    const TStatus st = LoadDocumentStream(saved, "s", q);
    pixmem::setEagerFill(before);
    ASSERT_EQ(st, ST_OK);
  };
  TPaper q(nullptr, 64, 64), ref(nullptr, 64, 64);
  load(q, false);
  load(ref, true);
  ASSERT_EQ(q.getMaskMngr()->getMaskCount(), mm.getMaskCount());
  for (int32_t i = 1; i < mm.getMaskCount(); ++i) {  // the list's own first slot is empty
    SCOPED_TRACE(i);
    CMaskData& a = *q.getMaskMngr()->getMask(i);
    CMaskData& b = *ref.getMaskMngr()->getMask(i);
    const uint32_t v = values[i - 1];
    ASSERT_TRUE(a.hasMask());
    for (int32_t k = 0; k < kMaskLevelCount; ++k) {
      CBlockVCH& l = *a.getMaskImage(k);
      EXPECT_TRUE(l.isUntouched()) << k;
      EXPECT_EQ(l.getCommitBlockCount(), 0) << k;
      EXPECT_EQ(l.untouchedColor(), v) << k;
      for (const TPoint at : {TPoint{0, 0}, TPoint{l.Width() - 1, l.Height() - 1}, TPoint{l.Width() / 3, 5}})
        EXPECT_EQ(l.getColor(at.x, at.y), b.getMaskImage(k)->getColor(at.x, at.y)) << k;
    }
    TTC& pa = a.Preview();
    TTC& pb = b.Preview();
    ASSERT_EQ(pa.width(), pb.width());
    ASSERT_EQ(pa.height(), pb.height());
    for (int32_t y = 0; y < pa.height(); ++y)
      ASSERT_EQ(std::memcmp(pa.rowAddr(y), pb.rowAddr(y), size_t(pa.width()) * 4), 0) << "preview row " << y;
  }
}

// A document of `count` selections of 10000 x 10000 that hold nothing, made as a small
// file makes them: each record declares the size and no block runs (an empty grid), so
// every selection reads as its own value, 0. The rest of the file is a saved paper's.
std::vector<uint8_t> manyEmptySelections(int32_t count) {
  TPaper p(nullptr, 64, 64);
  EXPECT_EQ(p.eventEditCreate("m", p.FlowImage(), 64, 64, 64, 64, 72, false, false), ST_OK);
  CMaskMngr& mm = *p.getMaskMngr();
  auto sel = std::make_unique<CMaskData>(mm.getMaskCount(), 10000, 10000);
  EXPECT_TRUE(sel->hasMask());
  EXPECT_GE(mm.insertAt(mm.getMaskCount(), std::move(sel)), 0);
  TMemoryStream m;
  EXPECT_EQ(WriteDocumentStream(m, p, kDocLayers | kDocMasks), ST_OK);
  const std::vector<uint8_t> saved = streamBytes(m);
  EXPECT_EQ(getLE32(saved.data()), kTagDocHeader);
  // The chunk of the large selection: its record, then its runs.
  size_t at = 0, seen = 0;
  for (size_t i = 0; i + 8 <= saved.size(); ++i)
    if (getLE32(saved.data() + i) == kTagMaskRecord && ++seen == 2) {
      at = i;
      break;
    }
  EXPECT_GT(at, 0u);
  if (at == 0) return {};
  const size_t recordEnd = at + 8 + getLE32(saved.data() + at + 4);
  size_t end = recordEnd;
  while (end + 8 <= saved.size() && getLE32(saved.data() + end) == kTagMaskRun) end += 8 + getLE32(saved.data() + end + 4);
  std::vector<uint8_t> record(saved.begin() + ptrdiff_t(at), saved.begin() + ptrdiff_t(recordEnd));
  EXPECT_EQ(getLE32(record.data() + 32), 10000u);  // its width
  putLE32(record.data() + 24, 0);                // no block runs follow
  putLE32(record.data() + 28, 0);
  std::vector<uint8_t> doc(saved.begin(), saved.begin() + ptrdiff_t(at));
  for (int32_t i = 0; i < count; ++i) doc.insert(doc.end(), record.begin(), record.end());
  doc.insert(doc.end(), saved.begin() + ptrdiff_t(end), saved.end());
  putLE16(doc.data() + 44, uint16_t(count + 1));  // the list's own first slot, then these
  return doc;
}

// Opens the document with 100 MB of address space more than the process holds now and
// exits 0 when every selection is there, standing for 0 in every level without a table.
[[noreturn]] void openUnderTightAddressSpace(const std::vector<uint8_t>& doc, int32_t count) {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) std::_Exit(3);
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(100) << 20);
  const rlimit lim{limit, limit};
  if (setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(4);
  CQuietNotice quiet;
  setNotice(&quiet);
  TMemoryStream m;
  m.WriteBuffer(doc.data(), int64_t(doc.size()));
  m.setPosition(0);
  TPaper q(nullptr, 64, 64);
  if (LoadDocumentStream(m, "many.zvi", q) != ST_OK) std::_Exit(5);
  if (q.getMaskMngr()->getMaskCount() != count + 1) std::_Exit(6);
  for (int32_t i = 1; i <= count; ++i) {
    CMaskData& md = *q.getMaskMngr()->getMask(i);
    if (!md.hasMask() || md.getMaskValue(9999, 9999) != 0) std::_Exit(7);
    for (int32_t k = 0; k < kMaskLevelCount; ++k)
      if (!md.getMaskImage(k)->isUntouched() || md.getMaskImage(k)->hasBlockTable()) std::_Exit(8);
  }
  std::_Exit(0);
}

// Selections that hold nothing cost what they hold: 4000 of 10000 x 10000 open in well
// under 100 MB (each level's table of blocks is made only once a block is written).
// Saved again, such a file gives the same bytes as when every table is made at once.
TEST(DocFile, ManyLargeEmptySelectionsOpenInLittleMemoryAndSaveAsBefore) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  const std::vector<uint8_t> doc = manyEmptySelections(4000);
  ASSERT_FALSE(doc.empty());
  EXPECT_LT(doc.size(), size_t(400) << 10);
  EXPECT_EXIT(openUnderTightAddressSpace(doc, 4000), testing::ExitedWithCode(0), "");

  const std::vector<uint8_t> few = manyEmptySelections(3);
  const auto openAndSave = [&](bool eager) {
    const bool before = pixmem::eagerFill();
    pixmem::setEagerFill(eager);
    TMemoryStream in;
    in.WriteBuffer(few.data(), int64_t(few.size()));
    in.setPosition(0);
    TPaper q(nullptr, 64, 64);
    EXPECT_EQ(LoadDocumentStream(in, "few.zvi", q), ST_OK);
    pixmem::setEagerFill(before);
    TMemoryStream out;
    EXPECT_EQ(WriteDocumentStream(out, q, kDocLayers | kDocMasks), ST_OK);
    return streamBytes(out);
  };
  const std::vector<uint8_t> lazy = openAndSave(false), eager = openAndSave(true);
  EXPECT_GT(lazy.size(), few.size());  // the grid's runs are written out
  EXPECT_TRUE(lazy == eager);
}

// A part the reader refuses is named in the warning with what was wrong in words: which
// layer of the file, and the size it declares against the largest; damaged pixel data
// by what is wrong with it.
TEST(DocFile, RefusedPartsAreNamedWithWhatWasWrong) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, a, kDocLayers), ST_OK);
  const std::string whole(static_cast<const char*>(m.Memory()), size_t(m.getSize()));
  struct Case {
    const char* name;
    uint32_t tag;    // the record patched (its n-th of the tag)
    int n;
    size_t offset;   // into the record
    uint32_t value;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"wide layer", kTagLayer, 2, 24, 70000, {"Failed to read the layer (err=21)", "layer 2 of the file", "70000 \u00d7 150 pixels", "65535 \u00d7 65535"}},
      {"layer of no mode", kTagLayer, 1, 0, 0, {"layer 1 of the file", "blend mode 200"}},
      {"layer mask too tall", kTagLayerMask, 1, 16, 70000, {"layer mask 1 of the file", "200 \u00d7 70000 pixels"}},
      {"pixels of no encoding", kTagLayerRun, 1, 8, 9, {"Failed to read the layer (err=24)", "layer 1 of the file", "encoding this program does not know"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = whole;
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    size_t at = 0;
    int seen = 0;
    // The chunks before the text layer's follow one another by their sizes.
    for (size_t p = kDocHeaderBytes; p + 8 <= bytes.size() && !at;) {
      const uint32_t tag = getLE32(b + p), size = getLE32(b + p + 4);
      if (tag == c.tag && ++seen == c.n) at = p + 8;
      p += 8 + size;
    }
    ASSERT_GT(at, 0u);
    if (c.tag == kTagLayer && c.offset == 0)
      b[at + 6] = 200;  // the blend mode byte
    else
      putLE32(b + at + c.offset, c.value);
    TMemoryStream in;
    ASSERT_EQ(in.WriteBuffer(bytes.data(), int64_t(bytes.size())), ST_OK);
    in.setPosition(0);
    std::vector<std::string> said;
    TPaper q(nullptr, 64, 64);
    {
      CRoutedNotice collect([&](const std::string& t) { said.push_back(t); });
      ASSERT_EQ(LoadDocumentStream(in, "x.zvi", q), ST_OK);
    }
    std::string all;
    for (const std::string& t : said) all += t + "\n";
    for (const std::string& part : c.says) EXPECT_NE(all.find(part), std::string::npos) << part << " in:\n" << all;
  }
}

// A document holds only so many layers: a file with more opens with that many, and says
// once that the rest were left out rather than once a layer.
TEST(DocFile, LayersPastTheMostADocumentHoldsAreLeftOutAndSaidOnce) {
  TPaper a(nullptr, 64, 64);
  buildRichPaper(a);
  const int32_t n = a.getLayerMngr()->getLayerCount();
  ASSERT_GE(n, 3);
  TMemoryStream m;
  ASSERT_EQ(WriteDocumentStream(m, a, kDocLayers), ST_OK);
  m.setPosition(0);
  std::vector<std::string> said;
  TPaper q(nullptr, 64, 64);
  q.getLayerMngr()->limitNum = n - 2;
  {
    CRoutedNotice collect([&](const std::string& t) { said.push_back(t); });
    LoadDocumentStream(m, "x.zvi", q);
  }
  EXPECT_EQ(q.getLayerMngr()->getLayerCount(), n - 2);
  int over = 0;
  for (const std::string& t : said) over += t.find("the most it can") != std::string::npos;
  EXPECT_EQ(over, 1);
}

}  // namespace zvt_docfile_DocFile_test
