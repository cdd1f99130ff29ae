#include "document/units/PasteImageUnits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/ChosenLayersUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "events/textRecords.h"
#include "pixels/blocks.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
constexpr size_t kHeaderBytes = 72;

bool copyImageInto(CLayerData& ld, const TMTC& tc, sBox box) {
  if (box.w <= 0 || box.h <= 0 || !ld.imageTC) return false;
  sPos at{0, 0};
  // A block that found no memory is skipped on the way: the paste would be short of it.
  const uint64_t shortBefore = memoryShortfalls();
  return ld.imageTC->bltFrom(tc, at, box, 255) && memoryShortfalls() == shortBefore;
}

// The new layer covers the paper and the image; a header moves it to its view position,
// so the layer grows by that much (or to the stored image size, when the header has it).
bool pasteLayerSize(sSize paper, const TMTC& tc, const SZlyHeader* hdr, sSize& size) {
  int64_t W = std::max<int64_t>(tc.width(), paper.x), H = std::max<int64_t>(tc.height(), paper.y);
  if (hdr) {
    const TPoint vp = hdr->viewPos();
    if (hdr->flags() & SZlyHeader::kImageSizeFlag) {
      W = std::max<int64_t>(W, std::max<int64_t>(hdr->imgWidth(), int64_t(paper.x) + vp.x));
      H = std::max<int64_t>(H, std::max<int64_t>(hdr->imgHeight(), int64_t(paper.y) + vp.y));
    } else {
      W += vp.x;
      H += vp.y;
    }
  }
  if (W < 1 || H < 1 || W > 32767 || H > 32767) return false;
  size = {int32_t(W), int32_t(H)};
  return true;
}

// A pasted layer's event keeps the pixels within the bounds of its visible ones, over a
// layer cleared for its blend mode: colour under fully transparent pixels outside those
// bounds does not reach a replay. The live layer is cleared alike, so that the document,
// its saved file and its replay hold the same pixels.
void keepRecordedArea(CLayerData& l) {
  CBlockVMTC* img = l.imageTC;
  if (!img || !img->isEnable()) return;
  sRect rc{0, 0, 0, 0};
  if (!img->findRect(&rc)) rc = {0, 0, 0, 0};
  const int32_t W = img->Width(), H = img->Height();
  const uint32_t bg = getLayerModeBGColor(uint32_t(l.GetMode()));
  sBox bands[4] = {{0, 0, W, rc.y0},
                   {0, rc.y1, W, H - rc.y1},
                   {0, rc.y0, rc.x0, rc.y1 - rc.y0},
                   {rc.x1, rc.y0, W - rc.x1, rc.y1 - rc.y0}};
  const uint64_t shortBefore = memoryShortfalls();
  for (sBox& b : bands)
    if (b.w > 0 && b.h > 0) img->fillImage(b, bg);  // alpha stays 0 there: only the colour goes
  if (memoryShortfalls() != shortBefore) throw std::bad_alloc();
}

}  // namespace

bool CPasteImageUnit::record(CEventRecorder& rec, int32_t layer, const TMTC& image, const SZlyHeader* header,
                             const std::u16string& name, uint8_t code) {
  if (code > kPasteOpen) return false;
  return recordImagePacket(rec, kGroup, code, uint16_t(layer), image, header ? header->bytes : nullptr, name);
}

bool CPasteImageUnit::run(SDocFacets& d, bool undo) const {
  if (code == kPasteNewLayer || code == kPasteNewLayerA) return pasteNewLayer(d, undo);
  return pasteInto(d, undo);
}

bool CPasteImageUnit::pasteNewLayer(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  const bool older = code == kPasteNewLayerA;
  sSize size;
  if (!image.isEnable() || !pasteLayerSize(P.PaperSize(), image, header, size)) return false;
  const int32_t active = std::max(P.ActiveLayer(), 0);
  const int32_t at = P.CreateLayer(older ? P.getLayerCount() : active + 1, size.x, size.y, LM_STD, 255, true);
  if (at < 0) return false;
  CLayerData* ld = P.getLayerData(at);
  L.setDefaultCaption(at, 1);
  ld->ViewPos = {0, 0};
  if (name) ld->undoSetTitle(*name);
  // A refused paste leaves no layer and no event: the name it took is given back.
  auto drop = [&] {
    P.DeleteLayer(at);
    --L.totalNum;
  };
  if (!copyImageInto(*ld, image, {0, 0, image.width(), image.height()})) {
    drop();
    throw std::bad_alloc();
  }
  // Levels short of memory would leave the layer showing less than it holds: the paste
  // is refused whole.
  try {
    if (header) {
      ApplyLayerAttrRecord(*ld, *header, name);
      L.SetLayerMode(at, ld->GetMode());  // the document's row of the mode
    }
    if (!ld->updateMipmapCaches(true)) throw std::bad_alloc();
    ld->updatePreview();
  } catch (...) {
    drop();
    throw;
  }
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, active, image, header, name ? *name : u"", code); },
                               [&] {
                                 auto u = std::make_unique<SLayerAddedUndo>();
                                 u->layerId = ld->uniqueID;
                                 u->index = at;
                                 u->activeAfter = active;
                                 u->named = true;
                                 return d.undo->pushUnit(ld, udcnComplexPasteLayer, std::move(u), d.editMode,
                                                         undorec::wholeBox(ld),
                                                         older ? d.editMode : int32_t(emLayerImage));
                               },
                               drop))
    return false;
  d.updateRect = {0, 0, image.width(), image.height()};
  P.writeEditMode(emLayerImage);
  if (older) {
    P.SetFlow(flow, at, false);
    L.setCurIndex(at);
    return true;
  }
  P.EventLayerActive(flow, at, emLayerImage);
  P.SetFlow(flow, at, true);
  return true;
}

bool CPasteImageUnit::pasteInto(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  if (!d.layers.chkIndex(layer) || !image.isEnable()) return false;
  CLayerData* ld = P.getLayerData(layer);
  // A text layer's own image holds no picture (its text images do): pixels pasted there
  // would show nowhere.
  if (!ld->imageTC || ld->isTextLayer()) return false;
  if (header) return pasteIntoWithHeader(d, undo);
  const sSize s = ld->imageSize();
  const sBox box{0, 0, std::min(image.width(), s.x), std::min(image.height(), s.y)};
  // The old pixels are stocked first; the event follows only a paste that took place,
  // and a paste that cannot be completed takes its record back through undo.
  const bool stocked = undo && P.isUndoEnable();
  if (stocked && !P.undoStockPart(layer, &box, udcnImagePaste)) return false;
  auto takeBack = [&] {
    if (stocked) P.takeBackLastUndo(layer);
  };
  if (!copyImageInto(*ld, image, box)) {
    takeBack();
    throw std::bad_alloc();
  }
  // The levels and thumbnail before the event: short of memory, the paste is taken back.
  try {
    if (!ld->updateMipmapCaches(true)) throw std::bad_alloc();
    ld->updatePreview();
  } catch (...) {
    takeBack();
    throw;
  }
  // A record that throws (memory ran out writing it) takes the paste back as a refused one does.
  bool recorded = true;
  try {
    recorded = !undo || !d.recorder ||
               d.recordWhole([&] { return record(*d.recorder, layer, image, nullptr, name ? *name : u"", code); });
  } catch (...) {
    takeBack();
    throw;
  }
  if (!recorded) {
    takeBack();
    return false;
  }
  // Without a header the name is not applied: the pixels in the box are all this form
  // changes, and all its undo record gives back.
  d.updateRect = {box.x, box.y, box.x + box.w, box.y + box.h};
  P.SetFlow(flow, layer, true);
  return true;
}

// A header changes the layer's attributes and place as well as its pixels, which a box
// of pixels cannot give back: the layer is replaced by a pasted copy, and the undo
// record holds the layer as it was.
bool CPasteImageUnit::pasteIntoWithHeader(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  CLayerData* ld = L.getLayer(layer);
  // A set entry shares its attributes with its pair; a copy standing in for it would not.
  if (ld->layerType() == ltSetBegin || ld->layerType() == ltSetEnd) return false;
  const sSize s = ld->imageSize();
  const sBox box{0, 0, std::min(image.width(), s.x), std::min(image.height(), s.y)};
  // The copy is made apart: a copy, a paste or levels short of memory refuse the paste
  // with the lack told, the layer untouched.
  auto nl = std::make_unique<CLayerData>(ld->index, ld->hasUndo());
  if (!nl->createLayer(*ld)) throw std::bad_alloc();
  nl->FParentVisible = ld->FParentVisible;
  nl->FStoredText = ld->FStoredText;  // a text layer's stored characters go along
  if (!copyImageInto(*nl, image, box)) throw std::bad_alloc();
  ApplyLayerAttrRecord(*nl, *header, name);
  if (!nl->updateMipmapCaches(true)) throw std::bad_alloc();
  nl->updatePreview();
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = L.replaceLayerData(layer, std::move(nl));
  if (!old) return false;
  L.SetLayerMode(layer, fresh->GetMode());  // the document's row of the mode
  SLayerReplacedUndo* kept = nullptr;
  const bool ok =
      !undo ||
      d.recordAndPush([&] { return record(*d.recorder, layer, image, header, name ? *name : u"", code); },
                      [&] {
                        auto u = std::make_unique<SLayerReplacedUndo>();
                        u->layerId = fresh->uniqueID;
                        kept = u.get();
                        return d.undo->pushUnit(fresh, udcnComplexReplaceLayer, std::move(u), d.editMode,
                                                undorec::wholeBox(fresh));
                      },
                      [&] { L.replaceLayerData(layer, std::move(old)); });
  if (!ok) return false;
  // The record takes the old layer once it is in the history; without one it goes.
  if (kept) kept->held = std::move(old);
  L.renumberIndex();
  d.updateRect = {box.x, box.y, box.x + box.w, box.y + box.h};
  d.paper.SetFlow(flow, layer, true);
  return true;
}

namespace {

// What a pasted image's replay hands to the entry point of its code.
struct SPlayedImage {
  TFlowImage* flow;
  int32_t index;  // the layer pasted into
  const TMTC& image;
  const SZlyHeader* header;
  const std::u16string* name;
};

// An image's packet read and checked: its layer (a new layer's forms name none), its
// header and name, then its rows; opened, an image of another size than the target first
// replaces the bottom layer by one of its own size, as it was when recorded. paste hands it
// to the entry point.
template <class Paste>
SPlayOutcome playImage(TPaper& paper, const SPacketView& r, bool newLayer, bool opened, Paste&& paste) {
  const auto head = r.as<SEvImageHead>();
  const uint32_t w = head.width, h = head.height;
  const uint64_t t = head.nameLen, px = head.pixelBytes;
  if (head.withHeader > 1) return SPlayOutcome::bad("no such image kind");
  // Only 32-bit pixels are ever written; another depth would be read as 32 bits all the same.
  if (head.bitsPerPixel != 32) return SPlayOutcome::bad("bits per pixel other than 32");
  if (w == 0 || h == 0 || uint64_t(w) * h > uint64_t(kMaxImagePixels)) return SPlayOutcome::bad("image size");
  if (px < uint64_t(w) * h * 4) return SPlayOutcome::bad("image bytes");
  size_t off = sizeof head;
  const bool withHeader = head.withHeader != 0;
  if (!r.has(off, (withHeader ? kHeaderBytes : 0) + t + uint64_t(w) * h * 4)) return SPlayOutcome::shortRecord();
  SZlyHeader hdr;
  if (withHeader) {
    std::memcpy(hdr.bytes, r.b.data() + off, sizeof hdr.bytes);
    off += kHeaderBytes;
  }
  std::u16string name;
  for (size_t i = 0; i + 1 < t; i += 2) name.push_back(char16_t(r.u16(off + i)));
  off += t;
  // The name is stored with its terminating zero.
  name.resize(std::min(name.size(), name.find(u'\0')));
  const int32_t idx = head.index;
  if (!newLayer && !paper.isIndexValid(idx)) return SPlayOutcome::bad("no such layer");
  TMTC tc{int32_t(w), int32_t(h)};
  if (!tc.isEnable()) return SPlayOutcome::bad("out of memory");
  if (opened) {
    const sSize s = paper.getLayerData(idx)->imageSize();
    if (s.x != int32_t(w) || s.y != int32_t(h)) {
      if (paper.CreateLayer(0, int32_t(w), int32_t(h), LM_STD, 255, true) != 0)
        return SPlayOutcome::result(false, "CreateLayer");
      paper.DeleteLayer(1);
    }
  }
  if (TFlowImage* flow = paper.FlowImage()) flow->changeSize(false);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(tc.rowAddr(int32_t(y)), r.b.data() + off + size_t(y) * w * 4, size_t(w) * 4);
  return paste(
      SPlayedImage{paper.FlowImage(), idx, tc, withHeader ? &hdr : nullptr, name.empty() ? nullptr : &name});
}

constexpr uint8_t kShown = kUnitRefresh | kUnitPreview;

SPlayOutcome pastedInto(TPaper& paper, const SPlayedImage& m) {
  return SPlayOutcome::result(paper.eventLayerPaste(m.flow, m.index, m.image, m.header, m.name, false),
                              "eventLayerPaste", kShown);
}

SPlayOutcome pastedIntoA(TPaper& paper, const SPlayedImage& m) {
  return SPlayOutcome::result(paper.eventLayerPasteA(m.flow, m.index, m.image, m.header, m.name, false),
                              "eventLayerPasteA", kShown);
}

}  // namespace

SPlayOutcome CPasteImageUnit::playIntoLayer(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, false, false, [&](const SPlayedImage& m) { return pastedInto(paper, m); });
}

SPlayOutcome CPasteImageUnit::playIntoLayerA(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, false, false, [&](const SPlayedImage& m) { return pastedIntoA(paper, m); });
}

SPlayOutcome CPasteImageUnit::playOpen(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, false, true, [&](const SPlayedImage& m) {
    const SPlayOutcome out = pastedInto(paper, m);
    // Recordings of those versions go on without the default rulers after this paste.
    int32_t major = 0, minor = 0;
    if (IUnitPlayer* player = unitPlayer(paper)) player->recordedRelease(major, minor);
    if (major == 5 && minor >= 405 && minor <= 521) paper.deleteInitialtRuler();
    return out;
  });
}

SPlayOutcome CPasteImageUnit::playOpenA(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, false, true, [&](const SPlayedImage& m) { return pastedIntoA(paper, m); });
}

SPlayOutcome CPasteImageUnit::playNewLayer(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, true, false, [&](const SPlayedImage& m) {
    return SPlayOutcome::result(paper.eventPasteNewLayer(m.flow, m.image, m.header, m.name, false),
                                "eventPasteNewLayer", kShown);
  });
}

SPlayOutcome CPasteImageUnit::playNewLayerA(TPaper& paper, const SPacketView& r) {
  return playImage(paper, r, true, false, [&](const SPlayedImage& m) {
    return SPlayOutcome::result(paper.eventPasteNewLayerA(m.flow, m.image, m.header, m.name, false),
                                "eventPasteNewLayerA", kShown);
  });
}

// ---- layers pasted from another document ---------------------------------------------------

bool CPasteLayersUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  if (layers.empty()) return false;
  for (auto& l : layers)
    if (!l) return false;
  if (L.getLayerCount() + int32_t(layers.size()) > L.limitNum) return false;
  // Sets come whole: a lone begin or end entry would leave the list with an unpaired set,
  // which the commands on several layers cannot walk (and a replay refuses). The list runs
  // from the top, so every end comes before its begin; they are paired by that order, as
  // the player pairs them.
  {
    std::vector<CLayerData*> ends;
    for (auto& l : layers) {
      if (l->layerType() == ltSetEnd) ends.push_back(l.get());
      if (l->layerType() != ltSetBegin) continue;
      if (ends.empty()) return false;
      l->setLayerSetPair(ends.back());
      ends.back()->setLayerSetPair(l.get());
      ends.pop_back();
    }
    if (!ends.empty()) return false;
  }
  std::vector<CLayerData*> raw;
  for (auto& l : layers) raw.push_back(l.get());
  L.renumberLinkIndex(raw);
  const int32_t activeBefore = P.ActiveLayer();
  const int32_t at = activeBefore + 1;
  // Levels, thumbnails and room to choose the layers are made while the layers are still
  // apart: once the paste stands, nothing after it may fail for memory.
  for (CLayerData* l : raw) {
    keepRecordedArea(*l);
    l->viewSize = P.PaperSize();
    l->resizePreview(L.FMaxPreviewSize.x, L.FMaxPreviewSize.y);
    if (!l->updateMipmapCaches(true)) throw std::bad_alloc();
    l->updatePreview();
  }
  P.selectedLayerIndexList().reserve(P.selectedLayerIndexList().size() + raw.size());
  bool first = true;
  sRect area{0, 0, 0, 0};
  // The list's last item lowest.
  for (size_t k = raw.size(); k-- > 0;) {
    CLayerData* l = layers[k].release();
    const sSize s = l->imageSize();
    const sRect r{0, 0, s.x, s.y};
    if (r.x1 <= r.x0 || r.y1 <= r.y0) {
    } else if (first) {
      area = r;
      first = false;
    } else {
      unionRect(area, r);
    }
    L.insertAt(at + int32_t(raw.size() - 1 - k), l);
  }
  layers.clear();
  L.renumberIndex();
  CLayerData* topmost = raw.front();
  d.updateRect = area;
  if (undo &&
      !d.recordAndPush(
          [&] {
            std::vector<SPastedLayer> ev;
            // A text layer takes its characters and layout along: a replay draws it from them.
            std::vector<SEvTextList> texts(raw.size());
            for (size_t k = 0; k < raw.size(); ++k) {
              CLayerData* l = raw[k];
              SPastedLayer p;
              p.index = uint16_t(l->index);
              p.image = l->imageTC;
              p.name = titleToUtf16(l->title);
              p.viewPos = {l->ViewPos.x, l->ViewPos.y};
              P.layerAttributesEx(uint16_t(l->index), p.attr);
              if (l->isTextLayer()) {
                if (l->FTextList) texts[k] = FontListToEvText(*l->FTextList);
                texts[k].mask = false;
                p.text = &texts[k];
                p.textPos = {l->FTextDstPos.x, l->FTextDstPos.y};
                p.textBox = {l->FTextBox.x, l->FTextBox.y, l->FTextBox.w, l->FTextBox.h};
              }
              ev.push_back(p);
            }
            return record(*d.recorder, uint16_t(std::max(dst, 0)), ev, 0);
          },
          [&] {
            auto u = std::make_unique<SLayersInOutUndo>();
            u->entries = raw;
            std::sort(u->entries.begin(), u->entries.end(),
                      [](CLayerData* a, CLayerData* b) { return a->index > b->index; });
            u->activeIn = topmost->index;
            u->activeOut = dst;
            return d.undo->pushUnit(topmost, udcnComplexPasteLayers, std::move(u), d.editMode, rectToBox(area));
          },
          [&] {
            // The pasted layers go again; the list is as it was.
            for (CLayerData* l : raw)
              for (int32_t i = 0; i < L.getLayerCount(); ++i)
                if (L.getLayer(i) == l) {
                  L.popAt(i);
                  break;
                }
            L.renumberIndex();
            L.setCurIndex(activeBefore);
          }))
    return false;
  P.EventLayerActive(d.flow(), topmost->index, emLayerImage);
  for (CLayerData* l : raw) P.selectLayer(l->index);
  return true;
}

namespace {

// A pasted layer's record: SEvPastedLayer, then its attributes, its name, a text layer's
// position, box and text attributes, and the pixels of its used rectangle top down,
// padded to even length.
bool writePastedLayerRecord(CEventRecorder& rec, const SPastedLayer& l) {
  sRect rc{0, 0, 0, 0};
  if (!l.image || !l.image->isEnable() || !l.image->findRect(&rc)) rc = {0, 0, 0, 0};
  const int32_t w = rc.x1 - rc.x0, h = rc.y1 - rc.y0;
  const uint64_t p = uint64_t(uint32_t(w)) * uint32_t(h) * 4;
  const std::vector<uint8_t> t = packetText(l.name);
  const uint64_t x = l.text ? sizeof(SEvPastedText) + sizeof(SEvTextData) : 0;
  const uint64_t rest = sizeof l.attr + t.size() + x + p;
  if (rest > 0x7FFFFF00ull || t.size() > 0xFFFF) return false;
  const uint32_t padded = uint32_t((rest + 1) & ~uint64_t(1));
  SEvPastedLayer r{};
  r.index = l.index;
  r.width = w;
  r.height = h;
  r.bitsPerPixel = 32;
  r.withAttr = 1;
  r.restLen = padded;
  r.nameLen = uint16_t(t.size());
  r.pixelBytes = uint32_t(p);
  if (l.image) r.layerSize = {l.image->Width(), l.image->Height()};
  r.origin = {rc.x0, rc.y0};
  r.viewPos = l.viewPos;
  std::vector<uint8_t> var;
  var.reserve(padded);
  appendRecord(var, l.attr);
  var.insert(var.end(), t.begin(), t.end());
  if (l.text) {
    SEvTextData td;
    if (!makeTextDataRecord(td, l.index, *l.text, 0)) return false;
    appendRecord(var, SEvPastedText{l.textPos, l.textBox, 0});
    appendRecord(var, td);
  }
  for (int32_t y = rc.y0; y < rc.y1; ++y)
    for (int32_t xx = rc.x0; xx < rc.x1; ++xx) appendRecord(var, l.image->getColor(xx, y));
  var.resize(padded, 0);
  return rec.writeStatusRecord(kStPastedLayer, &r, sizeof r, var.data(), uint32_t(var.size()));
}

}  // namespace

bool CPasteLayersUnit::record(CEventRecorder& rec, uint16_t dst, const std::vector<SPastedLayer>& layers,
                              uint32_t data) {
  if (!rec.isRecording() || layers.size() > 0xFFFF) return false;
  // The status the layers' records follow goes first; the packet then needs none.
  if (rec.writeBasicStatus() == 2) return false;
  for (const SPastedLayer& l : layers)
    if ((l.text && !writeTextCharRecords(rec, *l.text, kStTextLayerChar)) || !writePastedLayerRecord(rec, l))
      return false;
  const SEvLayersHead r{dst, uint16_t(layers.size()), data, 0};
  return rec.pushPacket(nullptr, kGroup, kCode, &r, sizeof r);
}

SPlayOutcome CPasteLayersUnit::play(TPaper& paper, const SPacketView& r) {
  IUnitPlayer* player = unitPlayer(paper);
  if (!player) return SPlayOutcome::bad("no pasted layers received");
  // The received layers are used up whatever the command does.
  std::vector<std::unique_ptr<CLayerData>> list;
  if (!player->pastedLayers(list)) return SPlayOutcome::reported();
  return SPlayOutcome::result(paper.EventPasteLayers(list, r.as<SEvLayersHead>().dst, false), "EventPasteLayers",
                              kUnitRefresh | kUnitPreview);
}

}  // namespace zv
