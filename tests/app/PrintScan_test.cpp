// Printing a document to PDF (read back by poppler's pdfinfo and pdftoppm), the print
// preview form's numbers and results, and importing a scan from SANE's test device
// (compared with what scanimage writes from the same device).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../ui/QtTestApp.h"
#include "ReferencePicture.h"
#include "profile/AppProfile.h"
#include "app/MainForm.h"
#include "app/ScannerImport.h"
#include "profile/SettingsStore.h"
#include "app/dialogs/PrintPreviewDialog.h"
#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "pixels/TTC.h"
#include "ui/Printer.h"

namespace zvt_app_PrintScan_test {

using namespace zv;

namespace {

QApplication& app() { return zvtest::qtApp(); }

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

struct MainWindow : ::testing::Test {
  CMemorySettingsStore store;
  CAppProfile profile;
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> messages;

  void SetUp() override {
    app();
    SProfileEnvironment env;
    env.appPath = "/nonexistent-zelvane-folder";
    env.tmpPath = "/tmp/";
    LoadAppProfile(profile, store, env);
    form = std::make_unique<TMainForm>(profile, &store);
    auto note = [this](const std::string& t) { messages.push_back(t); };
    form->warn = form->error = form->inform = note;
    form->resize(900, 600);
    form->show();
    for (int i = 0; i < 50 && !form->firstActivationDone(); ++i) QTest::qWait(5);
    form->mdiArea()->closeAllSubWindows();
    settle();
  }
  void TearDown() override {
    for (TDrawWindow* w : form->documentWindows())
      if (w->Paper()) w->setModified(false);
    form->close();
    form.reset();
    settle();
  }
  // A document of a black picture, the right half transparent when asked.
  TDrawWindow& pictureDocument(int32_t w, int32_t h, int32_t dpi, bool rightHalfClear = false) {
    TMTC pic(w, h);
    pic.fillAll(0xFF000000u);
    if (rightHalfClear) {
      sBox right{w / 2, 0, w - w / 2, h};
      pic.fillBox(right, 0x00000000u, 0);
    }
    EXPECT_TRUE(form->newPictureWindow(pic, dpi));
    settle();
    TDrawWindow* d = form->AC();
    EXPECT_NE(d, nullptr);
    return *d;
  }
};

// ---- printing -----------------------------------------------------------------------

bool haveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The dark pixels' bounding box of the PDF's page rendered at dpi.
QRect darkBox(const QString& pdf, int dpi, QImage* page = nullptr) {
  const QString base = pdf + QStringLiteral("-page");
  run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf, base});
  QImage img(base + QStringLiteral(".pgm"));
  if (page) *page = img;
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

void pdfPrinter(QPrinter& p, const QString& file) {
  p.setOutputFormat(QPrinter::PdfFormat);
  p.setOutputFileName(file);
  p.setPageSize(QPageSize(QPageSize::A4));
  p.setPageOrientation(QPageLayout::Portrait);
  p.setResolution(600);
}

struct RefusingDialogs : IPrintDialogs {
  bool execPrintDialog(QPrinter&, QWidget*) override { return false; }
  bool execPrinterSetup(QPrinter&, QWidget*) override { return false; }
};

TEST_F(MainWindow, PrintingToPdfPlacesThePictureByTheDocumentsResolution) {
  if (!haveTool("pdfinfo") || !haveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) not installed";
  QTemporaryDir dir;
  struct Case {
    const char* what;
    int32_t w, h, dpi;
    TPrintValue v;
    // Expected grid in printer dots (600 per inch), -1 for "centred on the sheet".
    double left, top, width, height;
  } cases[] = {
      // 300 px at 300 dpi is one inch: 600 dots on the 600-dpi printer.
      {"actual size, centred", 300, 150, 300, {1, 1, false, true, 0, 0, 1.0f}, -1, -1, 600, 300},
      // 10 mm = 236.2 dots, 20 mm = 472.4 dots; scale 2 and two across: 2 x 1200 dots.
      {"offset, scale 2, two across", 300, 150, 300, {2, 1, false, false, 10, 20, 2.0f}, 236, 472, 2400, 600},
      // 50 dpi counts as 72: 72 px is one inch.
      {"50 dpi counts as 72", 72, 36, 50, {1, 1, false, true, 0, 0, 1.0f}, -1, -1, 600, 300},
  };
  const int render = 50;  // pdftoppm's resolution: 12 dots a pixel
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawWindow& w = pictureDocument(c.w, c.h, c.dpi);
    w.FPrintValue = c.v;
    const QString pdf = dir.filePath(QStringLiteral("p%1.pdf").arg(n++));
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, pdf);
    TPrinterInfo info;
    ASSERT_TRUE(GetPrinterInfo(printer, info));
    std::string failed;
    ASSERT_TRUE(w.PrintPaper(&printer, false, &failed)) << failed;
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A4)")));

    const double left = c.left >= 0 ? c.left : std::floor((info.Physical.x - c.width) / 2 + 0.5);
    const double top = c.top >= 0 ? c.top : std::floor((info.Physical.y - c.height) / 2 + 0.5);
    const QRect box = darkBox(pdf, render);
    const double k = render / 600.0;
    EXPECT_NEAR(box.left(), left * k, 1.0);
    EXPECT_NEAR(box.top(), top * k, 1.0);
    EXPECT_NEAR(box.width(), c.width * k, 1.0);
    EXPECT_NEAR(box.height(), c.height * k, 1.0);
  }
}

TEST_F(MainWindow, PrintingShowsTheCanvasColourAndPutsTheDisplayBack) {
  if (!haveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils (pdftoppm) not installed";
  QTemporaryDir dir;
  // A transparent canvas with the background pattern on: the clear half prints white,
  // and afterwards the window shows what it showed before.
  ASSERT_TRUE(form->newPaperWindow(600, 300, 300, true, true, "clear"));
  settle();
  TDrawWindow& w = *form->AC();
  TPaper& p = *w.Paper();
  TMTC black(300, 300);
  black.fillAll(0xFF000000u);
  ASSERT_TRUE(p.bltToLayer(p.ActiveLayer(), black, 0, 0, 255));
  p.VisBGPattern(true);
  const bool colourBefore = p.isVisCanvasColor(), patternBefore = p.isVisBGPattern();
  ASSERT_FALSE(colourBefore);
  ASSERT_TRUE(patternBefore);
  const QString pdf = dir.filePath(QStringLiteral("clear.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  pdfPrinter(printer, pdf);
  ASSERT_TRUE(w.PrintPaper(&printer, false));
  EXPECT_EQ(p.isVisCanvasColor(), colourBefore);
  EXPECT_EQ(p.isVisBGPattern(), patternBefore);

  QImage page;
  const QRect dark = darkBox(pdf, 50, &page);
  // Two inches wide, the left inch black: 50 x 50 dark pixels, then 50 white ones.
  EXPECT_NEAR(dark.width(), 50, 1);
  EXPECT_NEAR(dark.height(), 50, 1);
  for (int y = dark.top() + 2; y < dark.bottom() - 2; ++y)
    for (int x = dark.right() + 3; x < dark.right() + 48; ++x)
      ASSERT_GE(qGray(page.pixel(x, y)), 250) << x << "," << y;
}

TEST_F(MainWindow, PrintingTwiceFitsIntoTheSamePrintableArea) {
  // One printer object serves every job of a session: placing the picture from the
  // sheet's corner must not turn the whole sheet into the printable area for the next one.
  QTemporaryDir dir;
  TDrawWindow& w = pictureDocument(200, 100, 72);
  w.FPrintValue = {1, 1, true, true, 0, 0, 1.0f};
  QPrinter printer(QPrinter::HighResolution);
  pdfPrinter(printer, dir.filePath(QStringLiteral("a.pdf")));
  TPrinterInfo before, after;
  ASSERT_TRUE(GetPrinterInfo(printer, before));
  ASSERT_GT(before.Printable.x0, 0) << "the PDF printer is expected to keep margins";
  ASSERT_TRUE(w.PrintPaper(&printer, false));
  ASSERT_TRUE(GetPrinterInfo(printer, after));
  EXPECT_EQ(after.Printable, before.Printable);
  EXPECT_EQ(after.Physical, before.Physical);
}

TEST_F(MainWindow, CancellingThePrintDialogPrintsNothing) {
  QTemporaryDir dir;
  TDrawWindow& w = pictureDocument(100, 100, 72);
  RefusingDialogs refuse;
  setPrintDialogs(&refuse);
  const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  pdfPrinter(printer, pdf);
  EXPECT_FALSE(w.PrintPaper(&printer, true));
  setPrintDialogs(nullptr);
  EXPECT_FALSE(QFile::exists(pdf));
  // The print commands stay offered without any system printer: the PDF printer is one.
  EXPECT_TRUE(HasPrinter());
  form->updateActions();
  for (int32_t n : {28, 29, 30}) EXPECT_TRUE(form->action(n)->isEnabled()) << n;
}

TEST_F(MainWindow, ThePreviewCallbackDrawsTheMergedPicture) {
  TDrawWindow& w = pictureDocument(40, 20, 72);
  TMemoryGraphic g(30, 30, 0x00FFFFFFu);
  w.DrawPrintFormPreview(g, {5, 5, 25, 15}, {1, 1}, 4);
  EXPECT_EQ(g.GetPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(g.GetPixel(24, 14), 0xFF000000u);
  EXPECT_EQ(g.GetPixel(4, 5), 0x00FFFFFFu);
  EXPECT_EQ(g.GetPixel(25, 14), 0x00FFFFFFu);
}

// ---- the preview form -----------------------------------------------------------------

TPrinterInfo a4At600() {
  TPrinterInfo p;
  p.DeviceName = "Print to PDF";
  p.FormName = "A4";
  p.Physical = {4961, 7016};
  p.Printable = {100, 101, 4860, 6915};
  p.DPI = {600, 600};
  return p;
}

TEST_F(MainWindow, PreviewFormShowsSizesInTheirUnitsAndStoresThePlacement) {
  TFormPrint f;
  TPrintValue v;  // not fitted, centred, scale 1
  ASSERT_TRUE(f.PreparePrint(v, {1000, 500}, 72, a4At600()));
  // 1000 x 500 at 72 ppi on 600 dpi: 352.8 x 176.4 mm.
  EXPECT_NEAR(f.NumW.value(), 352.78f, 0.01f);
  EXPECT_NEAR(f.NumH.value(), 176.39f, 0.01f);
  EXPECT_NEAR(f.NumScale.value(), 100.0f, 0.001f);
  // The sheet in the 248-pixel box: 169 x 240, so the inside is 167 x 238 at (40, 5).
  EXPECT_EQ(f.FInnerRect, (sRect{40, 5, 207, 243}));

  // A height typed in inches while the width list shows millimetres: 2 in = 1200 dots,
  // the width follows by the aspect (2400 dots = 101.6 mm).
  f.CmbH->setCurrentIndex(utinch);
  f.NumH.num.SetValue(2.0f);
  EXPECT_NEAR(f.FPrintSize.y, 1200.0f, 0.01f);
  EXPECT_NEAR(f.FPrintSize.x, 2400.0f, 0.01f);
  EXPECT_NEAR(f.NumW.value(), 101.6f, 0.01f);
  EXPECT_NEAR(f.FPrintOffset.x, (4961 - 2400) / 2.0f, 0.01f);

  // Fitting 2 x 2 on the printable area: tiles of 2380 x 1190.
  f.ChkRepeat->setChecked(true);
  f.NumRepeatX.num.SetValue(2);
  f.NumRepeatY.num.SetValue(2);
  f.ChkAutoSize->click();
  EXPECT_FLOAT_EQ(f.FPrintSize.x, 2380.0f);
  EXPECT_FLOAT_EQ(f.FPrintSize.y, 1190.0f);
  TPrintValue out;
  ASSERT_TRUE(f.StorePrintValue(out));
  EXPECT_EQ(out.RepeatX, 2);
  EXPECT_EQ(out.RepeatY, 2);
  EXPECT_TRUE(out.Auto);
  EXPECT_TRUE(out.Center);
  EXPECT_NEAR(out.Scale, 2380.0f * 72 / (1000 * 600), 1e-5f);

  // A picture without size or resolution cannot be prepared.
  TFormPrint g;
  EXPECT_FALSE(g.PreparePrint(v, {0, 10}, 72, a4At600()));
  EXPECT_FALSE(g.PreparePrint(v, {10, 10}, 0, a4At600()));
}

TEST_F(MainWindow, PreviewFormPicture) {
  // A picture of four quadrants, printed twice across at 20 x 30 mm from the corner.
  TMTC pic(1000, 500);
  const uint32_t quad[4] = {0xFFD03020u, 0xFF2060C0u, 0xFF30A040u, 0xFFE0C020u};
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 1000; ++x) *pic.pixel(x, y) = sBGRA::fromU32(quad[(y / 250) * 2 + x / 500]);
  TFormPrint f;
  f.FOnDrawWork = [&pic](TMemoryGraphic& g, const sRect& r, sSize rep, int32_t q) {
    drawPrintPreview(pic, g.Bits(), g.Width(), g.Height(), r, rep, q);
  };
  TPrintValue v;
  v.Center = false;
  v.Left = 20;
  v.Top = 30;
  v.RepeatX = 2;
  v.Scale = 0.25f;
  ASSERT_TRUE(f.PreparePrint(v, {1000, 500}, 72, a4At600()));
  f.show();
  QApplication::processEvents();
  zvtest::matchesReferencePicture(&f, QStringLiteral(ZV_CORPUS_DIR "/../app/reference/print_preview.png"),
                                  QStringLiteral("print_preview"), 150);
}

TEST_F(MainWindow, DraggingThePictureMovesItsOffsetBySheetDots) {
  TFormPrint f;
  TPrintValue v;
  v.Center = false;
  v.Left = 20;
  v.Top = 30;
  ASSERT_TRUE(f.PreparePrint(v, {1000, 500}, 300, a4At600()));
  const SPrintSizeF before = f.FPrintOffset;
  const QPoint inside((f.FWorkRect.x0 + f.FWorkRect.x1) / 2, (f.FWorkRect.y0 + f.FWorkRect.y1) / 2);
  ASSERT_EQ(f.partAt(inside), pppInner);
  f.beginDrag(inside);
  f.dragTo(inside + QPoint(10, -4));
  f.endDrag();
  const float k = 4961.0f / 167.0f;  // sheet dots per inside pixel, for both axes
  EXPECT_NEAR(f.FPrintOffset.x - before.x, 10 * k, 0.01f);
  EXPECT_NEAR(f.FPrintOffset.y - before.y, -4 * k, 0.01f);
  EXPECT_NEAR(f.NumX.value(), dotsToMm(f.FPrintOffset.x, 600), 0.001f);
  // A centred picture does not move.
  f.ChkCenter->click();
  const SPrintSizeF centred = f.FPrintOffset;
  f.beginDrag(inside);
  f.dragTo(inside + QPoint(10, 10));
  EXPECT_FLOAT_EQ(f.FPrintOffset.x, centred.x);
}

TEST_F(MainWindow, PreviewResultsCancelDoneAndPrint) {
  // The current printer: the PDF printer on A4 at 600 dpi.
  QPrinter& cur = currentPrinter();
  QTemporaryDir dir;
  pdfPrinter(cur, dir.filePath(QStringLiteral("current.pdf")));
  auto saved = RunModalDialog;
  TPrintValue v;
  v.RepeatX = 3;
  // Cancel leaves the placement untouched.
  RunModalDialog = [](QDialog& d) {
    auto& f = static_cast<TFormPrint&>(d);
    f.ChkAutoSize->click();
    return int(QDialog::Rejected);
  };
  EXPECT_EQ(ExecPrintPreview(v, {100, 100}, 72, {}), 2);
  EXPECT_FALSE(v.Auto);
  EXPECT_EQ(v.RepeatX, 3);
  // Done stores it.
  RunModalDialog = [](QDialog& d) {
    auto& f = static_cast<TFormPrint&>(d);
    f.ChkAutoSize->click();
    f.done(kPrintResultDone);
    return f.result();
  };
  EXPECT_EQ(ExecPrintPreview(v, {100, 100}, 72, {}), 8);
  EXPECT_TRUE(v.Auto);
  EXPECT_TRUE(v.Center);
  EXPECT_EQ(v.RepeatX, 3);
  // Print from the window's preview prints with the stored placement.
  TDrawWindow& w = pictureDocument(60, 60, 72);
  RunModalDialog = [](QDialog& d) { return static_cast<TFormPrint&>(d).ButtonOK->click(), d.result(); };
  struct Accepting : IPrintDialogs {
    int asked = 0;
    bool execPrintDialog(QPrinter&, QWidget*) override { return ++asked, true; }
    bool execPrinterSetup(QPrinter&, QWidget*) override { return true; }
  } accept;
  setPrintDialogs(&accept);
  PrintPreview(w);
  setPrintDialogs(nullptr);
  RunModalDialog = saved;
  EXPECT_EQ(accept.asked, 1);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("current.pdf"))));
}

// ---- scanning --------------------------------------------------------------------------

// SANE reads its configuration when it starts, from a folder it settles on once per
// process: one folder holding only the test device, rewritten before each start.
struct SaneConfig {
  void write(const std::string& testConf) {
    keepTestDeviceLoaded();
    static QTemporaryDir dir;
    std::ofstream(dir.filePath(QStringLiteral("dll.conf")).toStdString()) << "test\n";
    std::ofstream(dir.filePath(QStringLiteral("test.conf")).toStdString()) << testConf;
    setenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit().constData(), 1);
  }

  // A cancelled scan leaves the test device's reader thread and its memory behind, and
  // SANE unloads the device's module before the leak check at exit: the memory then
  // looks lost, allocated by a module nobody can name. Loaded for good (from the folder
  // beside SANE's library), the module keeps that memory in reach and its name in any
  // report (the test programs' suppressions name it); the check still runs for the rest.
  static void keepTestDeviceLoaded() {
    static const bool kept = [] {
      Dl_info info{};
      void* init = dlsym(RTLD_DEFAULT, "sane_init");
      if (!init || !dladdr(init, &info) || !info.dli_fname) return false;
      std::string dir(info.dli_fname);
      dir.erase(dir.find_last_of('/') + 1);
      return dlopen((dir + "sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
  }
};

const char* const kBaseConf =
    "number_of_devices 1\nmode Color\ntest-picture \"Color pattern\"\nresolution 50\n"
    "tl_x 0.0\ntl_y 0.0\nbr_x 40.0\nbr_y 30.0\n";

// The test device's reader thread is cancelled asynchronously: it dies wherever it is,
// and cancelled inside the allocator or the loader it leaves their lock taken, so that
// the cancel, or any later thread of the process, waits for ever. Real use cancels
// mid-transfer, and here the reader spends that time where it can end: a picture larger
// than the pipe, written a buffer at a time with a pause after each, cancelled once its
// first bytes arrived.
const char* const kCancelConf =
    "number_of_devices 1\nmode Color\ntest-picture \"Color pattern\"\nresolution 50\n"
    "tl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\nread-delay true\nread-delay-duration 20000\n";

std::function<bool(int32_t)> cancelAfterTheFirstBytes() {
  return [calls = 0](int32_t) mutable { return ++calls < 2; };
}

// A binary PNM (P6, 8 or 16 bits) as 0xAARRGGBB words, 16-bit samples by their high byte.
bool readPnm(const QByteArray& data, int& w, int& h, std::vector<uint32_t>& px) {
  std::istringstream in(data.toStdString());
  std::string magic;
  int maxval = 0;
  in >> magic;
  auto skip = [&in] {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  };
  skip();
  in >> w;
  skip();
  in >> h;
  skip();
  in >> maxval;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || (maxval != 255 && maxval != 65535)) return false;
  const int bytes = maxval == 255 ? 1 : 2;
  px.assign(size_t(w) * size_t(h), 0);
  for (uint32_t& p : px) {
    uint32_t c[3];
    for (uint32_t& v : c) {
      const int hi = in.get();
      if (bytes == 2) in.get();
      if (!in) return false;
      v = uint32_t(hi);
    }
    p = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
  }
  return true;
}

// SANE with its test device; why says what is missing.
bool saneAvailable(std::string& why) {
  CImageScanner s;
  if (!s.available(&why)) return false;
  for (const SScanDevice& d : s.devices(why))
    if (d.name == "test:0") return true;
  why = "SANE's test backend (libsane1) is not installed: " + why;
  return false;
}

TEST(Scanner, AcquiresExactlyWhatScanimageReadsFromTheSameDevice) {
  std::string why;
  SaneConfig().write(kBaseConf);
  if (!saneAvailable(why)) GTEST_SKIP() << why;
  if (!haveTool("scanimage")) GTEST_SKIP() << "scanimage (sane-utils) not installed to compare with";
  struct Case {
    const char* what;
    std::string extra;
    QStringList args;
  } cases[] = {
      {"colour, 8 bits", "depth 8\n", {}},
      {"colour, 16 bits", "depth 16\n", {}},
      {"three passes", "depth 8\nthree-pass true\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaneConfig conf;
    conf.write(std::string(kBaseConf) + c.extra);
    SScanImage img;
    std::string error;
    {
      CImageScanner s;
      std::vector<SScanDevice> list = s.devices(error);
      ASSERT_EQ(list.size(), 1u) << error;
      EXPECT_EQ(list[0].name, "test:0");
      ASSERT_EQ(s.acquire("test:0", img, error), eScanResult::ok) << error;
    }
    QProcess p;
    p.start(QStringLiteral("scanimage"),
            QStringList{QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--mode"), QStringLiteral("Color"),
                        QStringLiteral("--format=pnm")} + c.args);
    ASSERT_TRUE(p.waitForFinished(60000));
    int w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(readPnm(p.readAllStandardOutput(), w, h, want));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    EXPECT_EQ(img.dpi, 50);
    EXPECT_TRUE(img.pixels == want);
    int colours = 0;
    for (uint32_t v : img.pixels) colours += (v & 0xFFFFFFu) != (img.pixels[0] & 0xFFFFFFu);
    EXPECT_GT(colours, 0) << "the colour pattern has more than one colour";
  }
}

TEST(Scanner, CancelAndBadDevicesEndCleanly) {
  std::string why;
  SaneConfig conf;
  conf.write(kCancelConf);
  if (!saneAvailable(why)) GTEST_SKIP() << why;
  CImageScanner s;
  SScanImage img;
  std::string error;
  EXPECT_EQ(s.acquire("test:0", img, error, cancelAfterTheFirstBytes()), eScanResult::cancelled);
  EXPECT_TRUE(img.pixels.empty());
  EXPECT_EQ(s.acquire("nosuch:9", img, error), eScanResult::failed);
  EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
  // The device still works after both.
  EXPECT_EQ(s.acquire("test:0", img, error), eScanResult::ok) << error;
}

TEST_F(MainWindow, ScannerImportOpensAnOpaqueDocumentOfTheScansSize) {
  std::string why;
  SaneConfig conf;
  conf.write(kBaseConf);
  if (!saneAvailable(why)) GTEST_SKIP() << why;
  SScanImage scan;
  {
    CImageScanner s;
    std::string error;
    ASSERT_EQ(s.acquire("test:0", scan, error), eScanResult::ok) << error;
  }
  std::vector<std::string> shown;
  SScanUi ui;
  ui.showError = [&shown](const std::string& t) { shown.push_back(t); };
  ui.progress = [](int32_t) { return true; };

  // Cancelling the source choice opens nothing and says nothing; so does a cancelled scan.
  ui.chooseSource = [](const std::vector<SScanDevice>&) { return -1; };
  EXPECT_FALSE(newFromScanner(*form, ui));
  ui.chooseSource = [](const std::vector<SScanDevice>&) { return 0; };
  ui.progress = cancelAfterTheFirstBytes();
  conf.write(kCancelConf);
  EXPECT_FALSE(newFromScanner(*form, ui));
  conf.write(kBaseConf);
  EXPECT_TRUE(form->documentWindows().empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(messages.empty());

  ui.progress = [](int32_t) { return true; };
  ASSERT_TRUE(newFromScanner(*form, ui));
  settle();
  ASSERT_EQ(form->documentWindows().size(), 1u);
  TPaper& p = *form->AC()->Paper();
  EXPECT_EQ(p.PaperSize(), (sSize{scan.width, scan.height}));
  EXPECT_EQ(p.PaperDPI(), 72);  // 50 dpi is below what a paper allows
  p.makeMergedImage();
  const TTC& merged = *p.GetMergedImage(0);
  for (int32_t y = 0; y < scan.height; ++y)
    for (int32_t x = 0; x < scan.width; ++x)
      ASSERT_EQ(merged.getColor(x, y), scan.pixels[size_t(y) * scan.width + x]) << x << "," << y;
}

}  // namespace

}  // namespace zvt_app_PrintScan_test
