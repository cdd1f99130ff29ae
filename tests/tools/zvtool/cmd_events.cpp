// zvtool events: event files seen from outside.
//   zvtool events dump FILE     one line per packet: group, code, length after the head
//   zvtool events hexdump FILE  the same, followed by the packet's bytes in hex
//   zvtool events stats FILE    one line "key<TAB>count" per event code used, in code order
//   zvtool events record OUT STROKES POINTS [single] [version V] [extras]
//                               records strokes with a stand-in document and saves them;
//                               extras adds texts, a resolution change, pasted layers,
//                               a pasted ruler, perspective options and the older polygons
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../events/FakeEventDocument.h"
#include "Registry.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/PaperCreateUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/RulerUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntCodes.h"
#include "events/evntFile.h"
#include "pixels/vtc.h"
#include "rulers/rulerMngr.h"

namespace {

// Walks the loaded stream; calls fn(group, code, position, length) for each packet.
template <typename Fn>
int walkStream(const zv::CEventMngr& m, Fn fn) {
  // p stands on a packet's two-byte head (group, code), and the body follows straight after. The
  // walk ends when p reaches DataLength, so an empty stream gives ST_OK without calling fn.
  uint32_t p = 0;
  while (p < m.DataLength()) {
    uint8_t h[2];
    if (m.readData(p, h, 2) != 2) return zv::ST_READ_FAILED;
    // The length depends on the head and on the position of the body, hence p + 2. It leaves out
    // the head itself, and a negative result stops the walk.
    const int64_t n = m.getPacketLength({h[0], h[1]}, p + 2);
    // n is widened to 64 bits so that a huge length cannot wrap round and pass as lying inside the
    // stream.
    if (n < 0 || p + 2 + uint64_t(n) > m.DataLength()) {
      std::fprintf(stderr, "bad packet (%u, %u) at %u\n", h[0], h[1], p);
      return zv::ST_READ_FAILED;
    }
    fn(h[0], h[1], p, uint32_t(n));
    // With p at 10 and n = 6 the next head is at 18. A packet without a body still moves p by 2,
    // so the loop cannot stall.
    p += 2 + uint32_t(n);
  }
  return zv::ST_OK;
}

// Fills doc from the file and hands the status back; callers go on to doc.play only when it is
// zero.
int load(const char* path, zvtest::FakeEventDocument& doc) {
  const zv::TStatus st = zv::LoadEventFile(path, doc);
  if (st != zv::ST_OK) std::fprintf(stderr, "cannot load %s (err=%d)\n", path, st);
  return st;
}

int dump(const char* path) {
  zvtest::FakeEventDocument doc;
  if (int st = load(path, doc)) return st;
  return walkStream(*doc.play,
                    [](uint8_t g, uint8_t c, uint32_t, uint32_t n) { std::printf("%u %u %u\n", g, c, n); });
}

int hexdump(const char* path) {
  zvtest::FakeEventDocument doc;
  if (int st = load(path, doc)) return st;
  const zv::CEventMngr& m = *doc.play;
  return walkStream(m, [&](uint8_t g, uint8_t c, uint32_t p, uint32_t n) {
    // A zero-length body gives an empty string, and the line then ends after the length.
    std::string b(n, '\0');
    // p is the head's position, so the body starts at p + 2. walkStream has checked that all n
    // bytes lie within the stream before it calls this.
    m.readData(p + 2, b.data(), n);
    std::printf("%u %u %u", g, c, n);
    // Going through unsigned char keeps bytes from 0x80 up at two digits; a signed char would be
    // sign-extended, printing 80 as ffffff80.
    for (unsigned char ch : b) std::printf(" %02x", ch);
    std::printf("\n");
  });
}

int stats(const char* path) {
  zvtest::FakeEventDocument doc;
  if (int st = load(path, doc)) return st;
  zv::TStatCodeCount counts{};
  // A stroke counts once, at the packet that ends it.
  const int st = walkStream(*doc.play, [&](uint8_t g, uint8_t c, uint32_t, uint32_t) {
    if (g != zv::kGroupPoints) ++counts[zv::PacketToStatCode(g, c)];
  });
  // Code 0 is left out of the listing. The counts are printed before the walk's status is
  // returned, so a stream that breaks off at a bad packet still shows what came before it.
  for (int i = 1; i < zv::ecCount; ++i)
    if (counts[i]) std::printf("%s\t%d\n", zv::GetStatCodeKey(zv::TStatCode(i)).c_str(), counts[i]);
  return st;
}

// The least that makes TRulerData concrete: flips and rotations do nothing, as recordExtras only
// sets a title and writes the ruler out.
struct ParallelRuler : zv::TRulerData {
  ParallelRuler() : zv::TRulerData(zv::typeRulerParallel) {}
  void FlipHorizontal(zv::TPointF) override {}
  void FlipVertical(zv::TPointF) override {}
  void Rot90(zv::TPointF) override {}
  void Rot180(zv::TPointF) override {}
  void Rot270(zv::TPointF) override {}
  std::unique_ptr<zv::TRulerData> clone() const override { return std::make_unique<ParallelRuler>(*this); }
};

void recordExtras(zvtest::FakeEventDocument& doc) {
  zv::SEvTextList text;
  text.align = 1;
  for (char16_t ch : std::u16string(u"Hi")) {
    zv::SEvTextChar c;
    c.ch = ch;
    c.faceName = "Serif";
    c.size = 24;
    c.segments = {{{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}};
    text.chars.push_back(c);
  }
  // doc.src gets the text before the resample below is recorded, because that call is handed
  // doc.src.
  doc.src.texts = {{1, text}};
  zv::CTextDrawUnit::record(doc.rec, 1, {64, 32}, {5, 6}, {0, 0, 64, 32}, text, false, true, false);
  zv::CCanvasResampleUnit{nullptr, 1280, 960, 1, zv::CCanvasResampleUnit::hq}.record(doc.rec, doc.src);
  const uint8_t header[72] = {1}, block[40] = {2};
  zv::CTextPasteUnit::record(doc.rec, header, block, text, u"");
  zv::CBlockVMTC img(32, 32);
  img.setPixel(3, 4, 0xFF102030u);
  img.setPixel(6, 9, 0x80405060u);
  // One pasted layer carries an image and the other a text. Both are held by pointer, so img and
  // text must outlive the record call.
  std::vector<zv::SPastedLayer> layers(2);
  layers[0].index = 2;
  layers[0].image = &img;
  layers[0].name = u"Pasted";
  layers[1].index = 3;
  layers[1].text = &text;
  zv::CPasteLayersUnit::record(doc.rec, 3, layers, 0);
  ParallelRuler r;
  r.setTitle(u"Rail");
  // The parentheses matter: this is 14 bytes of value 7, while braces would give two bytes, 14 and
  // 7.
  zv::CRulerPasteUnit::record(doc.rec, r, std::vector<uint8_t>(14, 7));
  const zv::SEvRulerPersColors colours{};
  zv::writeRulerPacket(doc.rec, r, zv::kRulerPersOption, &colours, sizeof colours);
  const std::vector<zv::SEvPointF> pts = {{1, 2}, {3, 4}, {5, 6}};
  // The pair holds 0 and the point count, here 3; the packet below puts it ahead of the points
  // themselves.
  const zv::SEvIndexPair polygon{0, uint16_t(pts.size())};
  doc.rec.pushPacket(&zv::CEventRecorder::writeAllStatus, zv::kGroupFill, zv::kFillPolygonOld, &polygon,
                     sizeof polygon, pts.data(), uint32_t(pts.size() * sizeof pts[0]));
  zv::CSelectPolygonOldUnit::record(doc.rec, 0, 0, pts, 1);
}

int record(int argc, char** argv) {
  // runEvents has made sure that argc is at least 5, so argv[2] to argv[4] exist.
  const char* out = argv[2];
  const int strokes = std::atoi(argv[3]), points = std::atoi(argv[4]);
  bool single = false, extras = false;
  // Stays -1 unless "version V" is given, and goes to SaveEventFile as it is.
  int version = -1;
  for (int i = 5; i < argc; ++i) {
    // A trailing "version" without a value matches no branch and ends as a usage error.
    if (std::strcmp(argv[i], "single") == 0)
      single = true;
    else if (std::strcmp(argv[i], "version") == 0 && i + 1 < argc)
      version = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "extras") == 0)
      extras = true;
    else
      return zvtool::kUsageError;
  }
  // Zero strokes is allowed and records the paper, any extras and the layer name. atoi turns a
  // non-number into 0, which is refused for points.
  if (strokes < 0 || points < 1) return zvtool::kUsageError;
  zvtest::FakeEventDocument doc;
  doc.rec.pushEventBegin();
  zv::CPaperCreateUnit{640, 480, 640, 480, 350, false, true, 1}.record(doc.rec);
  for (int i = 0; i < strokes; ++i) {
    // Change a few settings now and then so that status records appear between strokes.
    if (i % 7 == 3) doc.src.brush.diameter += 1;
    // XOR with the same mask switches between two colours: changed at stroke 5, back at 16,
    // changed again at 27.
    if (i % 11 == 5) doc.src.penCol ^= 0x0F0F0F;
    if (i % 13 == 6) {
      const zv::SEvIndexPair cleared{0, 0};
      doc.rec.pushPacket(&zv::CEventRecorder::writeBasicStatus, zv::kGroupLayer, zv::kLayerClear, &cleared,
                         sizeof cleared);
    }
    doc.draw(1, points);
  }
  if (extras) recordExtras(doc);
  zv::recordNamePacket(doc.rec, zv::kGroupLayer, zv::kLayerName, 0, u"Ink");
  // Cleared so that the errno passed to writeFailed does not stem from an earlier call.
  errno = 0;
  const bool saved = zv::SaveEventFile(out, doc, true, -1, version, !single);
  return zvtool::writeFailed("events record", out, saved ? zv::ST_OK : zv::ST_WRITE_FAILED, errno);
}

int runEvents(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "hexdump") == 0) return hexdump(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "stats") == 0) return stats(argv[2]);
  if (argc >= 5 && std::strcmp(argv[1], "record") == 0) return record(argc, argv);
  return zvtool::kUsageError;
}

}  // namespace

ZVTOOL_COMMAND(events, "events",
               "events dump FILE | events hexdump FILE | events stats FILE | events record OUT STROKES POINTS [single] [version V] [extras]",
               runEvents);
