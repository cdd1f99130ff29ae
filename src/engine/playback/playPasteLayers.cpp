// Layers dropped or pasted from another document arrive as one status record each,
// before the command that inserts them; the command turns them into layers. A text
// layer's record carries its layout, its characters come as records in front of it, and
// the layer draws its text from them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/layers/Layer.h"
#include "document/layers/LayerText.h"
#include "document/Paper.h"
#include "events/textRecords.h"
#include "files/TextChunks.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// The record's parts: its head and the layer's attributes, then the name; a text
// layer's text part follows the name.
constexpr size_t kHead = sizeof(SEvPastedLayer) + sizeof(SEvLayerAttrEx);
constexpr size_t kTextPart = sizeof(SEvPastedText) + sizeof(SEvTextData);
constexpr int64_t kMaxPastedPixels = int64_t(1) << 26;

using TRec = CEventPlayer::TRec;

SEvLayerAttrEx attrOf(const SPacketView& l) {
  return l.as<SEvLayerAttrEx>(sizeof(SEvPastedLayer));
}

bool isText(const SPacketView& l) {
  return attrOf(l).layerType == ltText;
}

// Whether a text layer's record holds its text part: the recorder once left it out.
bool hasTextPart(const SPacketView& l) {
  const auto head = l.as<SEvPastedLayer>();
  return isText(l) && l.size() >= kHead + head.nameLen + kTextPart + uint64_t(head.pixelBytes);
}

}  // namespace

bool CEventPlayer::playPastedLayer(const SPacketView& r) {
  const auto head = r.as<SEvPastedLayer>();
  if (head.withAttr != 1) return bad(r, "pasted layer without its flag");
  const int64_t w = head.width, h = head.height;
  const uint64_t t = head.nameLen, px = head.pixelBytes;
  if (w < 0 || h < 0 || w * h > kMaxPastedPixels || (px && px != uint64_t(w * h) * 4))
    return bad(r, "pixel size");
  if (kHead + t + px > r.size()) return shortRead(r);
  std::vector<std::vector<uint8_t>> chars;
  if (hasTextPart(r)) {
    // The characters just in front of the record are its text.
    const size_t n = r.as<SEvTextData>(kHead + t + sizeof(SEvPastedText)).length;
    if (n > textListStat.size()) return bad(r, "text layer without its characters");
    chars.assign(std::make_move_iterator(textListStat.end() - ptrdiff_t(n)),
                 std::make_move_iterator(textListStat.end()));
    textListStat.clear();
  }
  layerListStat.emplace_back(r.b.begin(), r.b.end());
  layerTextStat.push_back(std::move(chars));
  evEnbStat.add(enbPasteLayers);
  return true;
}

std::unique_ptr<CLayerData> CEventPlayer::pastedLayerFrom(const SPacketView& l,
                                                          const std::vector<std::vector<uint8_t>>& chars,
                                                          std::string& why) {
  TPaper* p = paper();
  const auto head = l.as<SEvPastedLayer>();
  const SEvLayerAttrEx attr = attrOf(l);
  const int32_t w = head.width, h = head.height;
  const sSize size{head.layerSize.x, head.layerSize.y};
  const int32_t rx = head.origin.x, ry = head.origin.y;
  const size_t t = head.nameLen;
  const uint32_t px = head.pixelBytes;
  const eLayerType type = eLayerType(attr.layerType);
  const size_t x = type == ltText ? kTextPart : 0;
  if (type > ltSetEnd) {
    why = "no such layer type";
    return nullptr;
  }
  if (size.x <= 0 || size.y <= 0 || int64_t(size.x) * size.y > (int64_t(1) << 26)) {
    why = "layer size";
    return nullptr;
  }
  // The stored rectangle lies inside the layer image.
  if (px && (rx < 0 || ry < 0 || int64_t(rx) + w > size.x || int64_t(ry) + h > size.y)) {
    why = "pixel rectangle";
    return nullptr;
  }
  const uint8_t mode = attr.base.blendMode;
  if (mode >= uint8_t(LM_COUNT)) {
    why = "no such blend mode";
    return nullptr;
  }
  auto ld = std::make_unique<CLayerData>(head.index, true);
  if (!ld->createLayer(size.x, size.y, p->getLayerMngr()->FMaxPreviewSize.x, TLayerMode(mode), type)) {
    why = "out of memory";
    return nullptr;
  }
  if (px && w > 0 && h > 0) {
    TMTC img(w, h);
    if (!img.isEnable()) {
      why = "out of memory";
      return nullptr;
    }
    const uint8_t* src = l.at(kHead + t + x);
    for (int32_t y = 0; y < h; ++y) std::memcpy(img.pixel(0, y), src + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    ld->bltFrom(img, TPoint{rx, ry}, 255, sBox{0, 0, w, h});
  }
  const uint16_t flags = attr.base.flags;
  ld->ViewPos = {head.viewPos.x, head.viewPos.y};
  ld->viewSize = p->PaperSize();
  ld->setOpacity(attr.base.opacity);
  ld->setVisible(flags & 1);
  ld->ChangeUnderLyrClip((flags & 4) != 0);
  ld->setMaskProtected((flags & 2) != 0);
  ld->ditherEnable = (flags & 16) != 0;
  ld->Dither = attr.ditherDensity;
  ld->setDitherState(attr.ditherValue);
  ld->title = l.text(kHead, t, true);
  ld->linkIndex = int32_t(attr.resv0);
  if (type == ltText) {
    // The text is drawn from its characters at the recorded place, as the layer held it.
    const auto place = l.as<SEvPastedText>(kHead + t);
    const auto data = l.as<SEvTextData>(kHead + t + sizeof(SEvPastedText));
    STextLayerChunk text;
    text.pos = {place.pos.x, place.pos.y};
    text.box = {place.box.x, place.box.y, place.box.w, place.box.h};
    text.align = data.align;
    text.vert = data.vert != 0;
    for (const std::vector<uint8_t>& b : chars) {
      STextCharRecord ch;
      if (!readTextCharRecord(b, ch)) {
        why = "text character measures out of range";
        return nullptr;
      }
      text.chars.push_back(std::move(ch));
    }
    auto list = std::make_unique<CLayerTextList>();
    if (!FontListFromChunk(text, *list)) {
      why = "text characters";
      return nullptr;
    }
    ld->FTextList = std::move(list);
    ld->FTextDstPos = text.pos;
    ld->FTextBox = text.box;
    if (!ld->redrawText()) {
      why = "text layout";
      return nullptr;
    }
  }
  return ld;
}

bool CEventPlayer::pastedLayers(std::vector<std::unique_ptr<CLayerData>>& list) {
  if (!m_unitRec) return false;
  const SPacketView& r = *m_unitRec;
  // The received layers are consumed whatever the command does.
  std::vector<std::vector<uint8_t>> received;
  std::vector<std::vector<std::vector<uint8_t>>> texts;
  received.swap(layerListStat);
  texts.swap(layerTextStat);
  if (received.empty()) return bad(r, "no pasted layers received");
  texts.resize(received.size());
  std::vector<CLayerData*> setEnds;
  for (size_t k = 0; k < received.size(); ++k) {
    TRec l;
    l.b = std::move(received[k]);
    // Earlier recordings left a text layer's text out: there is nothing to draw it from.
    if (isText(l) && !hasTextPart(l)) return notAvailable(r, "EventPasteLayers of a text layer");
    std::string why;
    std::unique_ptr<CLayerData> ld = pastedLayerFrom(l, texts[k], why);
    if (!ld) return bad(r, why);
    if (ld->layerType() == ltSetEnd) setEnds.push_back(ld.get());
    if (ld->layerType() == ltSetBegin) {
      if (setEnds.empty()) return bad(r, "layer set without its end");
      ld->setLayerSetPair(setEnds.back());
      setEnds.back()->setLayerSetPair(ld.get());
      setEnds.pop_back();
    }
    list.push_back(std::move(ld));
  }
  if (!setEnds.empty()) return bad(r, "layer set end without its begin");
  return true;
}

}  // namespace zv
