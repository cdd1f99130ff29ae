// Saving from the window: a flat save that fails is never reported as saved, keeps
// the changes marked, and leaves the canvas colour as it found it.
// The clipboard in its Qt form: our picture forms read back as put, a foreign picture
// that is transparent everywhere pastes opaque, damaged private bytes give nothing,
// and, on a real X display, other programs read our PNG and we read theirs.
#include "docwindow/tools/Clipboard.h"

#include "brush/Stroke.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "files/ImageFiles.h"
#include "platform/FileDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace zvt_docwindow_WindowExchange_test {

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "WindowExchange_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// 4 x 3, every pixel different, alpha from 0 to 220.
QImage sample() {
  QImage img(4, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgba(10 * x, 20 * y, 200, 20 * (x + 4 * y)));
  return img;
}

QByteArray png(const QImage& img) {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

// Puts data as another program would: without our owner mark.
void putForeign(const QString& type, const QByteArray& data) {
  auto* m = new QMimeData;
  m->setData(type, data);
  QGuiApplication::clipboard()->setMimeData(m);
}

bool sameArgb(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

bool onPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

TEST(Clipboard, OwnPictureReadsBackInEveryForm) {
  app();
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  QImage clear(5, 2, QImage::Format_ARGB32);
  clear.fill(0);
  for (const QImage& img : {sample(), clear}) {
    putImageOnClipboard(img);
    ASSERT_TRUE(clipboardIsOurs());
    ASSERT_TRUE(canPasteImage());
    // Ours stays as it was, an all-transparent one too.
    EXPECT_TRUE(sameArgb(clipboardImage(), img));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    QImage fromPng;
    ASSERT_TRUE(fromPng.loadFromData(m->data("image/png"), "PNG"));
    EXPECT_TRUE(sameArgb(fromPng, img));
    const QByteArray v5 = m->data(kMimeDibV5);
    ASSERT_EQ(v5.size(), 136 + img.width() * img.height() * 4);
    EXPECT_EQ(uint8_t(v5[0]), 124);
    auto t = ClipDibToImage(reinterpret_cast<const uint8_t*>(v5.constData()), size_t(v5.size()));
    ASSERT_TRUE(t);
    EXPECT_TRUE(sameArgb(imageToQImage(*t), img));
    // The flat form is over white: a transparent pixel is white.
    const QByteArray dib = m->data(kMimeDib);
    ASSERT_GE(dib.size(), 43);
    EXPECT_EQ(uint8_t(dib[40 + 2]), compositeOverWhite(img.pixelColor(0, img.height() - 1).red(), qAlpha(img.pixel(0, img.height() - 1))));
  }
}

TEST(Clipboard, ForeignPictures) {
  app();
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  putForeign("image/png", png(sample()));
  EXPECT_FALSE(clipboardIsOurs());
  EXPECT_TRUE(sameArgb(clipboardImage(), sample()));  // partial alpha kept exactly

  QImage clear(3, 3, QImage::Format_ARGB32);
  clear.fill(qRgba(40, 50, 60, 0));
  putForeign("image/png", png(clear));
  const QImage got = clipboardImage();
  ASSERT_FALSE(got.isNull());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(qAlpha(got.pixel(x, y)), 255);

  // Our 32-bit form with masks 10-10-10 from elsewhere: not converted, then made opaque black.
  TMTC t(2, 2);
  t.fillAll(0x80123456u);
  auto v5 = MakeClipDibV5(t, {0, 0, 2, 2});
  v5[40] = 0, v5[41] = 0, v5[42] = 0xF0, v5[43] = 0x3F;  // red 0x3FF00000
  v5[44] = 0, v5[45] = 0xFC, v5[46] = 0x0F, v5[47] = 0;  // green 0x000FFC00
  v5[48] = 0xFF, v5[49] = 0x03, v5[50] = 0, v5[51] = 0;  // blue 0x000003FF
  v5[52] = v5[53] = v5[54] = v5[55] = 0;
  putForeign(kMimeDibV5, QByteArray(reinterpret_cast<const char*>(v5.data()), qsizetype(v5.size())));
  EXPECT_EQ(clipboardImage().pixel(1, 1), qRgba(0, 0, 0, 255));

  // A lying size in the only picture form gives nothing, and no crash.
  auto lying = MakeClipDibV5(t, {0, 0, 2, 2});
  lying[8] = 0xFF, lying[9] = 0xFF, lying[10] = 0;
  putForeign(kMimeDibV5, QByteArray(reinterpret_cast<const char*>(lying.data()), qsizetype(lying.size())));
  EXPECT_TRUE(clipboardImage().isNull());
  putForeign("image/png", QByteArray("\x89PNG\r\n\x1a\n broken", 16));
  EXPECT_TRUE(clipboardImage().isNull());
}

TEST(Clipboard, LayerRecordAndAreaRideAlong) {
  app();
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  std::vector<uint8_t> rec(8 + 72 + 4, 0);
  std::memcpy(rec.data(), "ZLYR", 4);
  rec[4] = 72 + 4;
  rec[80] = 'L';
  MarkClipLayerRecord(rec);
  putLayerOnClipboard(sample(), rec, {7, -2, 4, 3});
  SClipLayerAttr a;
  ASSERT_TRUE(readClipLayerAttr(a));
  EXPECT_EQ(a.title, u"L");
  sBox b{};
  ASSERT_TRUE(readClipBoxData(b));
  EXPECT_EQ(b, (sBox{7, -2, 4, 3}));
  EXPECT_TRUE(sameArgb(clipboardImage(), sample()));
  putForeign(kMimeLayerAttr, QByteArray("ZLYR\xff\xff\xff\x7f", 8));
  EXPECT_FALSE(readClipLayerAttr(a));
  EXPECT_FALSE(readClipBoxData(b));
}

// ---- on a real X display, with another program at the other end ----

TEST(Clipboard, OtherProgramsOnX) {
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP() << "the inner run";
  if (!onPath("Xvfb") || !onPath("xclip") || !onPath("identify"))
    GTEST_SKIP() << "needs Xvfb, xclip (scripts/deps.sh) and ImageMagick";
  // Parallel test runs each start their own server, on a display it picks itself.
  const std::string cmd = "/usr/bin/python3 " ZV_CORPUS_DIR
                          "/../common/on_display.py 640x480x24 env QT_QPA_PLATFORM=xcb ZV_CLIP_INNER=1 "
                          "ASAN_OPTIONS=detect_leaks=0 /proc/" +
                          std::to_string(getpid()) + "/exe --gtest_filter=Clipboard.InnerX";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

namespace {

// Runs a program while our event loop answers the X selection requests it makes.
QByteArray runPumping(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  // However long a loaded machine takes; only a program that hangs is stopped.
  QTimer::singleShot(300000, &loop, &QEventLoop::quit);
  p.start(program, args);
  if (!input.isNull()) {
    p.write(input);
    p.closeWriteChannel();
  }
  loop.exec();
  if (p.state() != QProcess::NotRunning) p.kill(), p.waitForFinished();
  return p.readAllStandardOutput();
}

}  // namespace

TEST(Clipboard, InnerX) {
  if (!std::getenv("ZV_CLIP_INNER")) GTEST_SKIP() << "runs under xvfb-run only";
  app();
  // A copied picture with alpha, read by another program: its size and alpha.
  const QImage img = sample();
  putImageOnClipboard(img);
  QCoreApplication::processEvents();
  const QByteArray out = runPumping("sh", {"-c", "xclip -selection clipboard -t image/png -o | identify -format '%w %h %A' -"});
  const QList<QByteArray> f3 = out.trimmed().toLower().split(' ');
  ASSERT_EQ(f3.size(), 3) << out.constData();
  EXPECT_EQ(f3[0] + " " + f3[1], QByteArray("4 3"));
  EXPECT_TRUE(f3[2] == "true" || f3[2] == "blend") << out.constData();  // the alpha channel, by version

  // A PNG another program puts pastes pixel-equal; an all-transparent one pastes opaque.
  const std::filesystem::path f = std::filesystem::temp_directory_path() / ("zv_clip_" + std::to_string(getpid()) + ".png");
  for (bool clear : {false, true}) {
    QImage put = sample();
    if (clear) put.fill(qRgba(9, 8, 7, 0));
    ASSERT_TRUE(put.save(QString::fromStdString(f.string()), "PNG"));
    // xclip stays in the foreground to serve the selection and is ended before the next
    // round: taking the selection back instead can fail when our last X timestamp is
    // older than xclip's, and the next round would then read the previous picture.
    QProcess xclip;
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", QString::fromStdString(f.string())});
    ASSERT_TRUE(xclip.waitForStarted());
    QImage got;
    QElapsedTimer waited;
    waited.start();
    while ((got.isNull() || clipboardIsOurs()) && waited.elapsed() < 300000) {
      QEventLoop l;
      QTimer::singleShot(50, &l, &QEventLoop::quit);
      l.exec();
      got = clipboardImage();
    }
    ASSERT_FALSE(clipboardIsOurs()) << "xclip never took the clipboard";
    ASSERT_FALSE(got.isNull());
    if (clear) {
      EXPECT_EQ(got.pixel(0, 0), qRgba(9, 8, 7, 255));
    } else {
      EXPECT_TRUE(sameArgb(got, put));
    }
    xclip.kill();
    xclip.waitForFinished();
    QCoreApplication::processEvents();
  }
  std::filesystem::remove(f);
}

// ---- saving from the window ----

namespace {

std::string pilInfo(const std::filesystem::path& f) {
  const std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + f.string() +
                          "'); print(im.format, im.mode, im.size)\" 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return {};
  char buf[128] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, pipe);
  pclose(pipe);
  return std::string(buf, n);
}

struct SaveWin {
  bool appFirst = (app(), true);  // the window needs the application before it exists
  TStroke pen;
  TDrawWindow w{pen};
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zv_window_save_" + std::to_string(getpid()));
  explicit SaveWin(bool transparentCanvas) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(w.CreateNewPaper("t", 20, 10, 72, transparentCanvas, false));
  }
  ~SaveWin() { std::filesystem::remove_all(dir); }
};

}  // namespace

TEST(WindowSave, EachKindAndItsFailures) {
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  SaveWin s(false);
  TDrawWindow& w = s.w;
  std::vector<std::string> saved;
  w.onFileSaved = [&](const std::string& p) { saved.push_back(p); };
  w.setModified(true);
  struct Row {
    const char* name;
    bool ok;
    const char* pil;  // what an outside reader sees; empty: no file
  } rows[] = {
      {"a.jpg", true, "JPEG RGB (20, 10)\n"},
      {"a.bmp", true, "BMP RGB (20, 10)\n"},
      {"a.wpb", false, ""},
      {"a.txt", false, ""},
      {"missing/a.jpg", false, ""},  // a write that fails
      {"missing/a.png", false, ""},
  };
  for (const Row& r : rows) {
    const auto f = s.dir / r.name;
    EXPECT_EQ(w.savePaper(f.string(), false), r.ok) << r.name;
    EXPECT_EQ(pilInfo(f), r.pil) << r.name;
    // A flat picture holds no layers: the paper stays marked as changed either way.
    EXPECT_TRUE(w.Paper()->Modified()) << r.name;
  }
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_TRUE(w.canChangeView());  // saving is over
  ASSERT_TRUE(w.savePaper((s.dir / "a.zvi").string(), false));
  EXPECT_FALSE(w.Paper()->Modified());
  EXPECT_TRUE(w.canSave());
}

TEST(WindowSave, OptionsCancelledIsNoFailureAndCanvasColourIsRestored) {
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  SaveWin s(true);
  TDrawWindow& w = s.w;
  ASSERT_FALSE(w.Paper()->isVisCanvasColor());
  w.askJpegOptions = [](SJpegOptions&) { return false; };
  w.askPngTransparency = [](bool&) { return false; };
  for (const char* n : {"c.jpg", "c.png"}) {
    EXPECT_TRUE(w.savePaper((s.dir / n).string(), false)) << n;
    EXPECT_FALSE(std::filesystem::exists(s.dir / n)) << n;
  }
  // The canvas colour hidden: PNG keeps alpha, JPEG is written over the colour, and
  // the colour is hidden again afterwards.
  w.askJpegOptions = {};
  w.askPngTransparency = {};
  EXPECT_TRUE(w.savePaper((s.dir / "d.png").string(), false));
  EXPECT_EQ(pilInfo(s.dir / "d.png"), "PNG RGBA (20, 10)\n");
  EXPECT_TRUE(w.savePaper((s.dir / "d.jpg").string(), false));
  EXPECT_EQ(pilInfo(s.dir / "d.jpg"), "JPEG RGB (20, 10)\n");
  EXPECT_FALSE(w.Paper()->isVisCanvasColor());
  w.askPngTransparency = [](bool& keep) {
    keep = false;
    return true;
  };
  EXPECT_TRUE(w.savePaper((s.dir / "e.png").string(), false));
  EXPECT_EQ(pilInfo(s.dir / "e.png"), "PNG RGB (20, 10)\n");
  EXPECT_FALSE(w.Paper()->isVisCanvasColor());
}

TEST(WindowSave, CopiedLayerCarriesItsRecord) {
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  SaveWin s(false);
  CLayerData* L = s.w.Paper()->getActiveLayerData();
  ASSERT_TRUE(L);
  L->title = "copied";
  ASSERT_TRUE(s.w.copyLayerToClipboard());
  SClipLayerAttr a;
  ASSERT_TRUE(readClipLayerAttr(a));
  EXPECT_EQ(a.title, u"copied");
  sBox b{};
  ASSERT_TRUE(readClipBoxData(b));
  EXPECT_EQ(b, (sBox{0, 0, 20, 10}));
  EXPECT_EQ(clipboardImage().size(), QSize(20, 10));
}

namespace {

// Answers with a fixed path and keeps what it was asked.
struct FakeDialog : IFileDialog {
  std::string answer;
  int kind = -1;
  std::string start;
  bool execFileDialog(int k, const std::string& s, std::string& chosen) override {
    kind = k;
    start = s;
    chosen = answer;
    return !answer.empty();
  }
};

// Closes each message box as it comes up and keeps its text.
struct BoxCloser {
  QTimer timer;
  std::vector<std::string> texts;
  BoxCloser() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(b->text().toStdString());
        b->done(QMessageBox::Ok);
      }
    });
    timer.start(10);
  }
};

}  // namespace

TEST(WindowSave, LayerCommandAsksThenWrites) {
  if (std::getenv("ZV_CLIP_INNER")) GTEST_SKIP();
  SaveWin s(false);
  TDrawWindow& w = s.w;
  w.filePath = (s.dir / "doc.zvi").string();
  w.Paper()->getActiveLayerData()->title = "../x";
  const int32_t idx = w.Paper()->ActiveLayer();
  BoxCloser boxes;
  FakeDialog d;
  // Cancelled: nothing written.
  EXPECT_FALSE(w.saveLayer(idx, d));
  EXPECT_EQ(d.kind, 19);
  EXPECT_EQ(d.start, (s.dir / ("doc[" + std::to_string(idx) + "](.._x)")).string());
  d.answer = (s.dir / "layer.png").string();
  EXPECT_TRUE(w.saveLayer(idx, d));
  EXPECT_EQ(pilInfo(s.dir / "layer.png"), "PNG RGBA (20, 10)\n");
  d.answer = (s.dir / "layer.jpg").string();
  EXPECT_FALSE(w.saveLayer(idx, d));
  EXPECT_FALSE(std::filesystem::exists(s.dir / "layer.jpg"));
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[1].find(".jpg"), std::string::npos) << boxes.texts[1];
}

}  // namespace zvt_docwindow_WindowExchange_test
