// Layers dropped or pasted from another document arrive as one status record each,
// before the command that inserts them; the command turns them into layers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/Layer.h"
#include "document/Paper.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// Offsets in the pasted-layer record.
constexpr size_t kHead = 72;     // head and extended attributes
constexpr size_t kTextPart = 40;  // text position, box and text data of a text layer

}  // namespace

std::unique_ptr<CLayerData> CEventPlayer::pastedLayerFrom(const TRec& l, std::string& why) {
  TPaper* p = paper();
  const int32_t w = l.i32(2), h = l.i32(6);
  const sSize size{l.i32(22), l.i32(26)};
  const int32_t rx = l.i32(30), ry = l.i32(34);
  const size_t t = l.u16(16);
  const uint32_t px = l.u32(18);
  const eLayerType type = eLayerType(l.u8(61));
  if (type == ltText || type > ltSetEnd) {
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
  const uint8_t mode = l.u8(56);
  if (mode >= uint8_t(LM_COUNT)) {
    why = "no such blend mode";
    return nullptr;
  }
  auto ld = std::make_unique<CLayerData>(l.u16(0), true);
  if (!ld->createLayer(size.x, size.y, p->__getLayerMngr()->FMaxPreviewSize.x, TLayerMode(mode), type)) {
    why = "out of memory";
    return nullptr;
  }
  if (px && w > 0 && h > 0) {
    TMTC img(w, h);
    if (!img.isEnable()) {
      why = "out of memory";
      return nullptr;
    }
    const uint8_t* src = l.at(kHead + t);
    for (int32_t y = 0; y < h; ++y) std::memcpy(img.pixel(0, y), src + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    ld->bltFrom(img, TPoint{rx, ry}, 255, sBox{0, 0, w, h});
  }
  const uint16_t flags = l.u16(58);
  ld->ViewPos = {l.i32(38), l.i32(42)};
  ld->viewSize = p->PaperSize();
  ld->setOpacity(l.u8(57));
  ld->setVisible(flags & 1);
  ld->ChangeUnderLyrClip((flags & 4) != 0);
  ld->setMaskProtected((flags & 2) != 0);
  ld->ditherEnable = (flags & 16) != 0;
  ld->Dither = l.u8(60);
  ld->setDitherState(l.u32(62));
  ld->title = l.text(kHead, t, true);
  ld->linkIndex = int32_t(l.u32(66));
  return ld;
}

bool CEventPlayer::playPasteLayers(const TRec& r) {
  // The received layers are consumed whatever the command does.
  std::vector<std::vector<uint8_t>> received;
  received.swap(layerListStat);
  if (received.empty()) return bad(r, "no pasted layers received");
  std::vector<std::unique_ptr<CLayerData>> list;
  std::vector<CLayerData*> setEnds;
  for (std::vector<uint8_t>& b : received) {
    TRec l;
    l.b = std::move(b);
    // A text layer's record lacks the text it would need to be rebuilt.
    if (l.u8(61) == ltText) return notAvailable(r, "EventPasteLayers of a text layer");
    std::string why;
    std::unique_ptr<CLayerData> ld = pastedLayerFrom(l, why);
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
  TPaper* p = paper();
  playUpdt.add(updtRefresh);
  playUpdt.add(updtPreview);
  return result(p->EventPasteLayers(list, r.u16(0), false), r, "EventPasteLayers");
}

}  // namespace zv
