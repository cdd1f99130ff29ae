// Layers out to files: the save-all walk passes over hidden sets without leaving gaps
// in the numbering, a title can never lead a file out of the chosen folder, and the
// written picture keeps its size and alpha as an outside reader sees it.
#include "docview/LayerExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "document/Paper.h"
#include "docview/RecordExport.h"
#include "events/evntRecorder.h"
#include "files/ClipFormats.h"
#include "files/ImageFiles.h"

namespace zvt_docview_LayerExport_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Gives each test a 6 x 4 paper without layers and an empty folder of its own. The tests add
// layers through add(), then compare either the planned names or the files really written.
class LayerExport : public ::testing::Test {
 protected:
  static constexpr int32_t W = 6, H = 4;
  TPaper p{nullptr, 64, 64};
  // Must stay declared after p: members are initialised in declaration order, and this reference
  // is taken from the paper.
  CLayerMngr& m = *p.getLayerMngr();
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zv_layer_export_" + std::to_string(getpid()));
  void SetUp() override {
    p.changePaperSize(nullptr, W, H);
    // Also ends when deleteLayer refuses, so a layer that cannot be removed fails the assertion
    // below instead of looping forever.
    while (m.getLayerCount() > 0 && m.deleteLayer(0)) {
    }
    ASSERT_EQ(m.getLayerCount(), 0);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A layer at idx (default on top) titled t; its left half holds col.
  int32_t add(const std::string& t, uint32_t col, bool vis = true, int32_t at = -1) {
    const int32_t idx = m.insertLayer(at < 0 ? m.getLayerCount() : at, W, H, LM_STD, false, 255, vis);
    EXPECT_GE(idx, 0);
    CLayerData& l = *m.getLayer(idx);
    l.title = t;
    // With W = 6 this covers columns 0 to 2. Column 5, which the alpha checks read, keeps what
    // insertLayer left there.
    sBox b{0, 0, W / 2, H};
    l.imageTC->maskImage(b, 0xFFFFFFFFu, col);
    return idx;
  }
  std::vector<std::string> names(bool onlyVisible) {
    std::vector<std::string> out;
    // Lists the planned files in walk order without saving them; only the file name is kept, so
    // the expectations do not depend on the temporary folder.
    for (const SLayerFile& f : allLayerFiles(p, {dir.string(), "pic", onlyVisible}))
      out.push_back(fs::path(f.path).filename().string());
    return out;
  }
};

}  // namespace

TEST_F(LayerExport, HiddenSetPassedOverWithoutGaps) {
  add("bottom", 0xFF0000FFu);
  const int32_t e = m.InsertLayerSet(m.getLayerCount(), LM_STD, "set", 255, false);
  ASSERT_GT(e, 0);
  // InsertLayerSet returned the index of the set's end entry; the begin entry is looked up from
  // it, and that is the one whose visibility hides the set.
  const int32_t b = m.setBeginOf(e);
  m.getLayer(b)->setVisible(false);
  // Inserting at the end entry's index pushes that entry up, so the layer lands inside the set. It
  // is visible itself, so only the hidden set can keep it out of the visible-only list.
  add("inside", 0xFF00FF00u, true, e);
  add("hidden", 0xFF00FF00u, false);
  add("top", 0xFFFF0000u);
  // The number counts files, not layer indices: "top" gets 0001 although the set and a hidden
  // layer lie below it. The set's begin and end entries take no number even when hidden layers are
  // included.
  EXPECT_EQ(names(true), (std::vector<std::string>{"pic_0000_bottom.png", "pic_0001_top.png"}));
  EXPECT_EQ(names(false),
            (std::vector<std::string>{"pic_0000_bottom.png", "pic_0001_inside.png", "pic_0002_hidden.png",
                                      "pic_0003_top.png"}));
  std::string err;
  ASSERT_TRUE(saveAllLayers(p, {dir.string(), "pic", true}, err)) << err;
  EXPECT_TRUE(fs::exists(dir / "pic_0000_bottom.png"));
  EXPECT_TRUE(fs::exists(dir / "pic_0001_top.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
}

TEST_F(LayerExport, TitlesStayInsideTheChosenFolder) {
  add("../x", 0xFF0000FFu);
  add("a/b", 0xFF0000FFu);
  // The backslash, the newline and the DEL character each become an underscore, giving c_d_e_.
  // Dots are kept, so "../x" turns into ".._x", which is harmless without its slash.
  add(std::string("c\\d\ne\x7f"), 0xFF0000FFu);
  EXPECT_EQ(names(false), (std::vector<std::string>{"pic_0000_.._x.png", "pic_0001_a_b.png", "pic_0002_c_d_e_.png"}));
  std::string err;
  ASSERT_TRUE(saveAllLayers(p, {dir.string(), "../up", false}, err)) << err;
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().parent_path(), dir) << e.path();
  // The base name "../up" tries to leave the folder as well; finding all three files here shows
  // that none went elsewhere.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
  EXPECT_FALSE(fs::exists(dir.parent_path() / "x.png"));
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(LayerExport, SavedLayerKeepsSizeAndAlphaForAnOutsideReader) {
  // The colour is packed as ARGB, so 0xFF3366CC reads back as red 51, green 102, blue 204 and
  // alpha 255.
  const int32_t i = add("one", 0xFF3366CCu);
  std::string err;
  // Both keep the transparency, the BMP through the alpha mask its header declares.
  const std::pair<const char*, const char*> files[] = {
      {".png", "(6, 4) (51, 102, 204, 255) (255, 255, 255, 0)\n"},
      {".bmp", "(6, 4) (51, 102, 204, 255) (255, 255, 255, 0)\n"}};
  // Left half the layer's colour; right half transparent white.
  for (const auto& [ext, want] : files) {
    const fs::path f = dir / (std::string("one") + ext);
    ASSERT_TRUE(saveLayer(f.string(), *m.getLayer(i), 72, err)) << err;
    const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + f.string() +
                            "').convert('RGBA'); print(im.size, im.getpixel((0,0)), im.getpixel((5,3)))\"";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buf[256] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buf, n), want) << ext;
    // ImageMagick and our own reader see the same transparent right half.
    const std::string im = "convert '" + f.string() + "' -format '%[fx:int(255*p{5,3}.a)]' info: 2>/dev/null";
    pipe = popen(im.c_str(), "r");
    ASSERT_TRUE(pipe);
    // buf still holds the previous reader's output, so the comparison must use only the m2 bytes
    // read now.
    const size_t m2 = fread(buf, 1, sizeof buf - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buf, m2), "0") << ext;
    auto back = LoadImageFile(f.string());
    ASSERT_TRUE(back) << ext;
    EXPECT_EQ(*static_cast<const uint32_t*>(back->seek(0, 0)), 0xFF3366CCu) << ext;
    // Only the alpha is compared here, whereas the opaque pixel above must match in full.
    EXPECT_EQ(*static_cast<const uint32_t*>(back->seek(5, 3)) >> 24, 0u) << ext;
  }
  // An extension that cannot be written is refused with a message naming it, and no file is left
  // behind. The missing folder below is likewise an error; it is not created.
  EXPECT_FALSE(saveLayer((dir / "one.jpg").string(), *m.getLayer(i), 72, err));
  EXPECT_NE(err.find(".jpg"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "one.jpg"));
  EXPECT_FALSE(saveLayer((dir / "missing" / "one.png").string(), *m.getLayer(i), 72, err));
  EXPECT_FALSE(err.empty());
}

TEST_F(LayerExport, ClipboardRecordCarriesTheTitleAndTheFlag) {
  const int32_t i = add("Ebene \xc3\xa4", 0xFF3366CCu);
  const auto rec = clipLayerRecordBytes(*m.getLayer(i));
  SClipLayerAttr a;
  ASSERT_TRUE(ReadClipLayerAttr(rec.data(), rec.size(), a));
  // The title goes in as UTF-8, where C3 A4 is one character, and comes back as UTF-16 with the
  // single unit 00E4.
  EXPECT_EQ(a.title, u"Ebene \u00e4");
  EXPECT_EQ(a.hdr[4] & kClipLayerFlag, kClipLayerFlag);
}

TEST_F(LayerExport, LockedRecordingIsNotSavedAgainAndALockIsUndone) {
  add("one", 0xFF3366CCu);
  p.eventBeginRecording();
  CEventRecorder* rec = p.getEventRecorder();
  ASSERT_TRUE(rec && rec->isRecording());
  const fs::path plain = dir / "plain.ze6", locked = dir / "locked.ze6", again = dir / "again.ze6";
  EXPECT_EQ(exportRecording(p, plain.string(), false), eRecordExport::saved);
  EXPECT_EQ(exportRecording(p, locked.string(), true), eRecordExport::saved);
  EXPECT_TRUE(fs::exists(plain));
  EXPECT_TRUE(fs::exists(locked));
  // Preset to the opposite of the expected value, so the false checked below can only have come
  // from the call.
  bool q = true;
  ASSERT_TRUE(rec->setEventProtect(false, q));
  EXPECT_FALSE(q);  // unlocked after the locked write
  EXPECT_FALSE(rec->isProtected());
  q = false;
  ASSERT_TRUE(rec->setEventProtect(true, q));
  EXPECT_EQ(exportRecording(p, again.string(), true), eRecordExport::alreadyLocked);
  EXPECT_FALSE(fs::exists(again));
  // The recording is still protected at this point, but no lock is asked for, so the answer is the
  // write failure from the missing folder and not alreadyLocked.
  EXPECT_EQ(exportRecording(p, (dir / "no" / "x.ze6").string(), false), eRecordExport::writeFailed);
}

TEST_F(LayerExport, TextLayerTextGoesToTheClipboardAtItsOwnPlace) {
  const int32_t r = add("raster", 0xFF3366CCu);
  EXPECT_TRUE(clipTextLayerBytes(*m.getLayer(r)).empty());
  const int32_t t = m.insertLayer(m.getLayerCount(), W, H, LM_STD, ltText, false, 255, true);
  ASSERT_GE(t, 0);
  CLayerData& L = *m.getLayer(t);
  auto stored = std::make_shared<STextLayerChunk>();
  // Deliberately different from the layer's own position set below, so reading back {5, 6} proves
  // that the layer's current place is used.
  stored->pos = {0, 0};
  STextCharRecord c;
  c.character = u'Z';
  c.faceName = "DejaVu Sans";
  stored->chars.push_back(c);
  L.FStoredText = stored;
  L.FTextDstPos = {5, 6};  // moved since it was read
  L.FTextBox = {1, 2, 3, 4};
  const auto bytes = clipTextLayerBytes(L);
  STextLayerChunk back;
  ASSERT_TRUE(ReadClipTextLayer(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.pos, (TPoint{5, 6}));
  EXPECT_EQ(back.box, (sBox{1, 2, 3, 4}));
  ASSERT_EQ(back.chars.size(), 1u);
  EXPECT_EQ(back.chars[0].character, u'Z');
  // The layer shares this chunk, so emptying it here empties the layer's text. Without characters
  // there is nothing to put on the clipboard, even though position and box are still set.
  stored->chars.clear();
  EXPECT_TRUE(clipTextLayerBytes(L).empty());
}

}  // namespace zvt_docview_LayerExport_test
