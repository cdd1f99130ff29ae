// PSD subcommands:
//   zvtool psd-attrs FILE
//       opens a .psd (or .zvi) and prints one JSON object: the paper, the active layer,
//       every layer's attributes and layer mask, the selection masks' titles; a notice
//       the reader raised goes to standard error as "notice: TEXT"
//   zvtool psd-save IN OUT.psd
//       opens a .zvi or .psd and writes it as a PSD
//   zvtool psd-thumb IN.psd OUT.png
//       the embedded thumbnail; prints "W H" of the picture (the PSD header's)
//   zvtool psd-preview IN.psd MAXSIDE OUT.png
//       the open dialog's preview picture; prints its size and the picture's
//   A PSD that cannot be read prints "cannot open FILE (err=N: why)" and exits with N.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Registry.h"
#include "docfile/DocFile.h"
#include "docfile/PsdDocument.h"
#include "files/ImageFiles.h"
#include "files/PsdMerged.h"
#include "platform/Notice.h"

namespace {

using namespace zv;

bool isPsd(const std::string& p) {
  return p.size() >= 4 &&
         (p.compare(p.size() - 4, 4, ".psd") == 0 || p.compare(p.size() - 4, 4, ".PSD") == 0);
}

TStatus open(const std::string& path, TPaper& paper) {
  CQuietNotice quiet;
  setNotice(&quiet);
  std::string why;
  const TStatus st =
      isPsd(path) ? LoadPSDFile(path, paper, &why) : LoadDocumentFile(path, paper, nullptr, &why);
  setNotice(nullptr);
  // What the desktop would show in a box goes to standard error.
  if (quiet.count() > 0) std::fprintf(stderr, "notice: %s\n", quiet.last().c_str());
  if (st != ST_OK) {
    std::fprintf(stderr, "cannot open %s (err=%d: %s%s%s)\n", path.c_str(), st,
                 isPsd(path) ? PsdLoadErrorText(st) : "document", why.empty() ? "" : ": ", why.c_str());
  }
  return st;
}

std::string json(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

int psdAttrs(int argc, char** argv) {
  if (argc != 2) return zvtool::kUsageError;
  TPaper paper(nullptr, 64, 64);
  if (TStatus st = open(argv[1], paper)) return st;
  std::printf("{\"width\": %d, \"height\": %d, \"dpi\": %d, \"active\": %d, \"layerCounter\": %d, \"layers\": [",
              paper.PaperSize().x, paper.PaperSize().y, paper.PaperDPI(), paper.ActiveLayer(),
              paper.getLayerMngr()->totalNum);
  for (int32_t i = 0; i < paper.getLayerCount(); ++i) {
    CLayerData& l = *paper.getLayerData(i);
    const CBlockVMTC* img = l.GetImage(0);
    std::printf(
        "%s\n{\"title\": %s, \"type\": %d, \"mode\": %d, \"opacity\": %d, \"visible\": %d, \"clipped\": %d, "
        "\"lockTransparent\": %d, \"locked\": %d, \"dither\": %d, \"ditherAmount\": %d, \"expanded\": %d, "
        "\"sheet\": %d, \"link\": %d, \"id\": %d, \"viewPos\": [%d, %d], \"size\": [%d, %d], \"mask\": ",
        i ? "," : "", json(l.title).c_str(), int(l.layerType()), int(l.GetMode()), int(l.Opacity()),
        l.Visible() ? 1 : 0, l.isClipped() ? 1 : 0, l.MaskProtected() ? 1 : 0, l.Locked() ? 1 : 0,
        l.ditherEnable ? 1 : 0, int(l.Dither), l.IsExpand() ? 1 : 0, int(l.FSheetColor.SheetColor),
        l.linkIndex, l.uniqueID, l.ViewPos.x, l.ViewPos.y, img ? img->Width() : 0, img ? img->Height() : 0);
    if (l.HasLayerMask()) {
      const TLayerMaskData& m = l.readLayerMaskData();
      const CBlockVCH* mi = l.GetLayerMask(0);
      std::printf(
          "{\"enabled\": %d, \"linked\": %d, \"default\": %d, \"viewPos\": [%d, %d], \"size\": [%d, %d]}}",
          m.Enabled ? 1 : 0, m.Link ? 1 : 0, int(m.DefaultValue), m.ViewPos.x, m.ViewPos.y,
          mi ? mi->Width() : 0, mi ? mi->Height() : 0);
    } else {
      std::printf("null}");
    }
  }
  std::printf("],\n\"masks\": [");
  if (CMaskMngr* mm = paper.getMaskMngr())
    for (int32_t i = 0; i < mm->getMaskCount(); ++i)
      std::printf("%s{\"title\": %s, \"image\": %d}", i ? ", " : "", json(mm->getMask(i)->Caption()).c_str(),
                  mm->getMask(i)->hasMask() ? 1 : 0);
  std::printf("]}\n");
  return 0;
}

int psdSave(int argc, char** argv) {
  if (argc != 3) return zvtool::kUsageError;
  TPaper paper(nullptr, 64, 64);
  if (TStatus st = open(argv[1], paper)) return st;
  paper.makeMergedImage();
  if (TStatus st = savePSD(argv[2], paper, 1, 0)) {
    std::fprintf(stderr, "cannot save %s (err=%d)\n", argv[2], st);
    return st;
  }
  return 0;
}

int psdThumb(int argc, char** argv) {
  if (argc != 3) return zvtool::kUsageError;
  SDib dib;
  sSize size{0, 0};
  auto f = safeCreateFileStream(argv[1], fmOpenRead | fmShareDenyNone);
  if (!f) return PSDI_CANNOT_OPEN;
  if (TStatus st = LoadPSDThumbnailStream(*f, dib, &size)) {
    std::fprintf(stderr, "no thumbnail in %s (err=%d)\n", argv[1], st);
    return st;
  }
  std::printf("%d %d\n", size.x, size.y);
  return SavePNGFile(argv[2], dib, false);
}

int psdPreview(int argc, char** argv) {
  if (argc != 4) return zvtool::kUsageError;
  sSize size{0, 0};
  auto img = LoadPsdPreviewImage(argv[1], std::atoi(argv[2]), &size);
  if (!img) {
    std::fprintf(stderr, "no preview of %s\n", argv[1]);
    return 2;
  }
  std::printf("%d %d %d %d\n", img->m_dwWidth, img->m_dwHeight, size.x, size.y);
  return SavePNGFile(argv[3], ImageToDib32(*img, 72), false);
}

ZVTOOL_COMMAND(psd_attrs, "psd-attrs", "FILE.psd|FILE.zvi", psdAttrs);
ZVTOOL_COMMAND(psd_save, "psd-save", "IN.zvi|IN.psd OUT.psd", psdSave);
ZVTOOL_COMMAND(psd_thumb, "psd-thumb", "IN.psd OUT.png", psdThumb);
ZVTOOL_COMMAND(psd_preview, "psd-preview", "IN.psd MAXSIDE OUT.png", psdPreview);

}  // namespace
