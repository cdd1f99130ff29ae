// Document and image file subcommands:
//   zvtool doc-info FILE.zvi|FILE.psd
//       opens the document (a .psd through the layered PSD reader) and prints its header, layers, masks, rulers and recording;
//       exit status: the load's status
//   zvtool doc-render FILE.zvi OUT [--resave OUT.zvi]
//       opens, merges and writes the picture (.png, .bmp, .jpg, or .rgba: raw RGBA bytes);
//       with --resave also saves the opened document again
//   zvtool doc-layer FILE.zvi INDEX OUT.bgra
//       opens the document and writes level 0 of a layer as raw BGRA bytes
//   Warnings the loader shows are printed as "warning: TEXT" lines.
//   zvtool image-copy IN OUT [--interlaced] [--progressive] [--gray] [--quality N]
//       reads an image by its extension and writes it by OUT's (.rgba as above);
//       prints "W H DPI"; exit status: the reader's or writer's status
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "docfile/DocFile.h"
#include "docfile/PsdDocument.h"
#include "docfile/RulerChunks.h"
#include "files/ImageFiles.h"
#include "files/TextChunks.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"

namespace {

using namespace zv;

bool endsWith(const std::string& s, const char* e) {
  const size_t n = std::strlen(e);
  return s.size() >= n && s.compare(s.size() - n, n, e) == 0;
}

TStatus writeRgba(const std::string& path, const TMTC& img) {
  return SaveFileSafely(path, [&](TStream& out) -> TStatus {
    std::vector<uint8_t> row(size_t(img.m_dwWidth) * 4);
    for (int32_t y = 0; y < img.m_dwHeight; ++y) {
      const uint8_t* s = static_cast<const uint8_t*>(img.seek(0, y));
      for (int32_t x = 0; x < img.m_dwWidth; ++x) {
        row[4 * x] = s[4 * x + 2];
        row[4 * x + 1] = s[4 * x + 1];
        row[4 * x + 2] = s[4 * x];
        row[4 * x + 3] = s[4 * x + 3];
      }
      if (out.WriteBuffer(row.data(), int64_t(row.size())) != ST_OK) return IMG_WRITE_FAILED;
    }
    return IMG_OK;
  });
}

struct ImageOut {
  bool interlaced = false;
  SJpegOptions jpeg;
};

// The loader's warnings, as a window would show them.
struct PrintNotice : INotice {
  void showWarning(const std::string& text) override { std::printf("warning: %s\n", text.c_str()); }
};

TStatus writeImage(const std::string& path, const TMTC& img, int dpi, const ImageOut& o) {
  if (endsWith(path, ".rgba")) return writeRgba(path, img);
  if (endsWith(path, ".png")) return SavePNGFile(path, ImageToDib32(img, dpi), o.interlaced);
  if (endsWith(path, ".jpg") || endsWith(path, ".jpeg"))
    return SaveJPEGFile(path, ImageToDib24(img, dpi), o.jpeg);
  if (endsWith(path, ".bmp")) return SaveBMPFile(path, ImageToDib32(img, dpi));
  return IMG_UNSUPPORTED;
}

int imageCopy(int argc, char** argv) {
  if (argc < 3) return zvtool::kUsageError;
  ImageOut o;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--interlaced") {
      o.interlaced = true;
    } else if (a == "--progressive") {
      o.jpeg.progressive = 1;
    } else if (a == "--gray") {
      o.jpeg.grayscale = 1;
    } else if (a == "--quality" && i + 1 < argc) {
      o.jpeg.quality = uint8_t(std::atoi(argv[++i]));
    } else {
      return zvtool::kUsageError;
    }
  }
  std::unique_ptr<TMTC> img;
  int dpi = 0;
  PrintNotice printer;
  setNotice(&printer);
  const TStatus loaded = LoadImageFileStatus(argv[1], img, &dpi);
  setNotice(nullptr);
  if (TStatus st = loaded) {
    std::fprintf(stderr, "cannot read %s (err=%d)\n", argv[1], st);
    return st;
  }
  std::printf("%d %d %d\n", img->m_dwWidth, img->m_dwHeight, dpi);
  if (TStatus st = writeImage(argv[2], *img, dpi, o)) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", argv[2], st);
    return st;
  }
  return 0;
}

ZVTOOL_COMMAND(image_copy, "image-copy", "IN OUT [--interlaced] [--progressive] [--gray] [--quality N]",
               imageCopy);

// A .psd opens through the layered PSD reader.
bool isPsdPath(const std::string& path) {
  return endsWith(path, ".psd") || endsWith(path, ".PSD");
}

TStatus openDocument(const char* path, TPaper& paper, SDocLoadReport& rep) {
  static PrintNotice printer;
  setNotice(&printer);
  std::string why;
  const TStatus st =
      isPsdPath(path) ? LoadPSDFile(path, paper, &why) : LoadDocumentFile(path, paper, &rep, &why);
  setNotice(nullptr);
  if (st != ST_OK) {
    std::fprintf(stderr, "cannot open %s (err=%d%s%s%s%s)\n", path, st, isPsdPath(path) ? ": " : "",
                 isPsdPath(path) ? PsdLoadErrorText(st) : "", why.empty() ? "" : ": ", why.c_str());
    return st;
  }
  paper.makeMergedImage();
  return ST_OK;
}

int docInfo(int argc, char** argv) {
  if (argc != 2) return zvtool::kUsageError;
  SDocHeader h;
  if (isPsdPath(argv[1])) {
    h.version = -1;  // a PSD has no native header: the size line shows the paper's
  } else if (std::string why; TStatus st = ReadDocumentHeader(argv[1], h, &why)) {
    std::fprintf(stderr, "bad header (err=%d%s%s)\n", st, why.empty() ? "" : ": ", why.c_str());
    return st;
  }
  TPaper paper(nullptr, 64, 64);
  SDocLoadReport rep;
  if (TStatus st = openDocument(argv[1], paper, rep)) return st;
  if (h.version < 0) {
    h.width = paper.PaperSize().x;
    h.height = paper.PaperSize().y;
    h.dpi = uint16_t(paper.PaperDPI());
  }
  std::printf("size %d %d version %d flags 0x%x dpi %u canvas %08x\n", h.width, h.height, h.version, h.flags,
              h.dpi, h.canvasColor);
  std::printf("loop %d unknown %d\n", rep.loopCode, rep.unknownCount);
  for (int32_t i = 0; i < paper.getLayerCount(); ++i) {
    CLayerData* l = paper.getLayerData(i);
    const CBlockVMTC* img = l->GetImage(0);
    std::printf("layer %d \"%s\" type %d mode %d opacity %d %s size %d %d clip %d mask %d text %zu\n", i,
                l->title.c_str(), int(l->layerType()), int(l->GetMode()), int(l->Opacity()),
                l->Visible() ? "shown" : "hidden", img ? img->Width() : 0, img ? img->Height() : 0,
                l->isClipped() ? 1 : 0, l->HasLayerMask() ? 1 : 0,
                l->FStoredText ? l->FStoredText->chars.size() : 0);
  }
  if (CMaskMngr* mm = paper.getMaskMngr())
    for (int32_t i = 0; i < mm->getMaskCount(); ++i)
      std::printf("mask %d \"%s\" image %d\n", i, mm->getMask(i)->Caption().c_str(),
                  mm->getMask(i)->hasMask() ? 1 : 0);
  if (TRulerMngr* rm = paper.getRulerMngr())
    for (int32_t i = 0; i < rm->count(); ++i)
      std::printf("ruler %d type %d\n", i, int(rm->getRulerData(i)->rulerType()));
  if (CEventRecorder* rec = paper.getEventRecorder())
    std::printf("events %u bytes %u\n", rec->EventCount(), rec->DataLength());
  return 0;
}

ZVTOOL_COMMAND(doc_info, "doc-info", "FILE.zvi", docInfo);

int docRender(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--resave")) return zvtool::kUsageError;
  TPaper paper(nullptr, 64, 64);
  SDocLoadReport rep;
  if (TStatus st = openDocument(argv[1], paper, rep)) return st;
  const TTC* merged = paper.GetMergedImage(0);
  if (!merged) return ST_OUT_OF_MEMORY;
  if (TStatus st = writeImage(argv[2], *merged, paper.PaperDPI(), ImageOut{})) {
    std::fprintf(stderr, "cannot write %s (err=%d)\n", argv[2], st);
    return st;
  }
  if (argc == 5) {
    const uint32_t flags = defaultSaveFlags(paper, true);
    if (TStatus st = SaveDocumentFileStatus(argv[4], paper, flags)) {
      std::fprintf(stderr, "cannot save %s (err=%d)\n", argv[4], st);
      return st;
    }
  }
  return 0;
}

int docLayer(int argc, char** argv) {
  if (argc != 4) return zvtool::kUsageError;
  TPaper paper(nullptr, 64, 64);
  SDocLoadReport rep;
  if (TStatus st = openDocument(argv[1], paper, rep)) return st;
  const int32_t i = std::atoi(argv[2]);
  if (i < 0 || i >= paper.getLayerCount()) return zvtool::kUsageError;
  CBlockVMTC* img = paper.getLayerData(i)->GetImage(0);
  return SaveFileSafely(argv[3], [&](TStream& out) -> TStatus {
    std::vector<uint32_t> row(size_t(img->Width()));
    for (int32_t y = 0; y < img->Height(); ++y) {
      for (int32_t x = 0; x < img->Width(); ++x) row[size_t(x)] = img->getColor(x, y);
      if (out.WriteBuffer(row.data(), int64_t(row.size() * 4)) != ST_OK) return IMG_WRITE_FAILED;
    }
    return ST_OK;
  });
}

ZVTOOL_COMMAND(doc_layer, "doc-layer", "FILE.zvi INDEX OUT.bgra", docLayer);

ZVTOOL_COMMAND(doc_render, "doc-render", "FILE.zvi OUT [--resave OUT.zvi]", docRender);

}  // namespace
