// Status records (group 0): each overwrites the player's copy of its state and applies
// it to the replay at once; information records (group 1) are read over. Every size
// and serial is checked against what the record holds, and recorded numbers that no
// brush can use (inf, NaN) stop the playback instead of reaching the stroke code.
#include <cmath>
#include <cstring>

#include "brush/BrushParam6.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "brush/Gradient.h"
#include "document/Paper.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"
#include "platform/Notice.h"
#include "playback/evntPlayer.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr int32_t kMaxNibSide = 4096;
constexpr int32_t kMaxPatternSide = 8192;
// 67,108,864 pixels, which is exactly 8192 by 8192, so a pattern with both sides at
// kMaxPatternSide still passes.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
const char* const kExtFlagsText = "eventMngr::readAppStat: extFlags version error!";

uint32_t rgbOf(const uint8_t* p) {  // b, g, r in memory -> 0x00RRGGBB
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// The layer-bind version a recording program's version implies.
uint32_t bindVersionOf(uint16_t major, uint16_t minor) {
  if (major < 5) return 0x30003;
  // Version 5.400 gives 0x30003 and 5.401 gives 0x70000.
  if (major == 5) return minor >= 401 ? 0x70000 : 0x30003;
  return minor > 507 ? 0xC0000 : 0x70000;
}

// Searches the brush field table row by row. A null result makes playBrush6 report the record as
// unknown.
const SBrushFieldInfo* brushFieldOfCode(uint8_t code) {
  const SBrushFieldInfo* t = brushFieldTable();
  for (int i = 0; i < bptCount; ++i)
    if (t[i].eventCode == code) return &t[i];
  return nullptr;
}

}  // namespace

bool CEventPlayer::playInfo(const SPacketView& r, uint16_t timeStamp) {
  // The record is a 32-bit length and that many bytes; only the time stamp is kept.
  const uint32_t n = r.as<uint32_t>();
  // The time is kept only when the packet has a time stamp and both the stated length and the
  // record's size match the structure exactly. Other information records are passed over and still
  // count as played.
  if (timeStamp && n == sizeof infoSysTime && r.size() == sizeof n + n)
    infoSysTime = r.as<SEvInfoSysTime>(sizeof n);
  return true;
}

// ---- application and paper state ---------------------------------------------------------------

bool CEventPlayer::playAppStat(const SPacketView& r) {  // application version
  std::memcpy(&appStat, r.at(0), sizeof appStat);
  // This bind version is derived from the program version; a paper state record played later
  // replaces it with the one it states.
  paper()->writeLayerBindVersion(bindVersionOf(appStat.verMajor, appStat.verMinor));
  // Set extension flags end the playback in batch mode too; batch mode only suppresses the
  // message. The status bit stays unset in that case, although appStat already holds the record.
  if (appStat.extFlags != 0) {
    if (!m_batch) notice().showWarning(shownText(kExtFlagsText));
    return bad(r, "extension flags set");
  }
  evEnbStat.add(enbAppStat);
  return true;
}

bool CEventPlayer::playPaperStat(const SPacketView& r) {
  TPaper* p = paper();
  std::memcpy(&paperStatus, r.at(0), sizeof paperStatus);
  p->writeLayerBindVersion(paperStatus.layerBindVersion);
  p->writeShapeRendererVersion(int32_t(paperStatus.shapeRenderVersion));
  evEnbStat.add(enbPaperStat);
  return true;
}

bool CEventPlayer::playPaperColor(const SPacketView& r) {
  paper()->EventEditPC(rgbOf(r.at(0)), false);
  evEnbStat.add(enbPaperColor);
  return true;
}

bool CEventPlayer::playBgColor(const SPacketView& r) {
  playStroke->setBgCol(rgbOf(r.at(0)));
  const uint8_t f = r.as<SEvBgColor>().flags;
  // The first argument is the inverse of bit 0 and the second is bit 1: flags of 2 pass true and
  // true, flags of 1 pass false and false. The three redraws are requested only when the call
  // reports true.
  if (paper()->switchVisCanvasColor((f & 1) == 0, (f & 2) != 0, true, true)) {
    playUpdt.add(updtRefresh);
    playUpdt.add(updtPreview);
    playUpdt.add(updtBG);
  }
  evEnbStat.add(enbBgColor);
  return true;
}

bool CEventPlayer::playMaskColor(const SPacketView& r) {
  const auto m = r.as<SEvMaskColor>();
  playStroke->SetMaskFGValue(m.FGColor);
  playStroke->SetMaskBGValue(m.BGColor);
  evEnbStat.add(enbMaskColor);
  return true;
}

bool CEventPlayer::playFlags(const SPacketView& r) {
  TPaper* p = paper();
  TStroke* pen = playStroke.get();
  const uint16_t f = r.as<SEvFlags>().flags;
  // The paper's mask command runs only on a real change, so repeating the same flags does not
  // issue it again.
  if (((f & 1) != 0) != p->isMaskEnable()) p->eventMaskEnable((f & 1) != 0, false);
  pen->switchScreenTone((f & 2) != 0, false);
  pen->switchGradation((f & 8) != 0, false);
  // Before version 206 these flags also carried the protection of the active layer, so bit 2
  // (value 4) is written to both the pen and the layer. From 206 on the bit is ignored here, and
  // playTarget takes the pen's switch from the target layer.
  if (appVersion() < 206) {
    if (pen->switchMaskProtection((f & 4) != 0, false)) playUpdt.add(updtLayerWin);
    if (CLayerData* ld = p->getActiveLayerData()) ld->setMaskProtected((f & 4) != 0);
  }
  evEnbStat.add(enbEvFlags);
  return true;
}

// ---- pen values --------------------------------------------------------------------------------

bool CEventPlayer::playPenFlags(const SPacketView& r) {
  TStroke* pen = playStroke.get();
  const uint16_t f = r.as<SEvPenFlags>().flags;
  pen->SetPenIfSize(f & 1);
  pen->SetPenIfTrans(f & 2);
  pen->SetPenIfEdge(f & 4);
  evEnbStat.add(enbPenFlags);
  return true;
}

bool CEventPlayer::playPenAttr(const SPacketView& r) {
  TStroke* pen = playStroke.get();
  const auto a = r.as<SEvPenAttr>();
  const float op = a.opaque;
  // The mode is checked before its cast to TDrawMode. NaN has to be refused here, because the
  // clamp below brings 1.5 down to 1 but cannot repair NaN.
  if (!std::isfinite(op) || a.mode >= DM_MAX_NUM) return bad(r, "pen attributes out of range");
  pen->SetDrawColor(rgbOf(r.at(0)));
  pen->SetDrawMode(TDrawMode(a.mode));
  pen->setOpaque(std::clamp(op, 0.0f, 1.0f));
  evEnbStat.add(enbPenAttr);
  return true;
}

bool CEventPlayer::playPenSize(const SPacketView& r) {
  TStroke* pen = playStroke.get();
  const auto ps = r.as<SEvPenSize>();
  const float size = ps.size, min = ps.min;
  // Both values are checked before either setter runs, so a refused record leaves the pen's width
  // and minimum as they were.
  if (!std::isfinite(size) || !std::isfinite(min)) return bad(r, "pen size not finite");
  pen->SetPenWidth(size);
  pen->SetPenMin(min);
  evEnbStat.add(enbPenSize);
  return true;
}

bool CEventPlayer::playPenEffect(const SPacketView& r) {
  TStroke* pen = playStroke.get();
  const auto e = r.as<SEvPenEffect>();
  // The array lets one loop check the five numbers before the pen changes. The setters below pick
  // them by index, so this order and theirs must stay the same.
  const float v[5] = {e.effect, e.env, e.speed, e.gamma, e.space};
  for (const float x : v)
    if (!std::isfinite(x)) return bad(r, "pen effect not finite");
  if (e.gradmap >= ABMAP_MAX_NUM) return bad(r, "no such air map");
  pen->SetPenEffect(v[0]);
  pen->SetPenEnv(v[1]);
  pen->SetPenSpeed(v[2]);
  pen->SetPenGamma(v[3]);
  pen->setPenSpacing(v[4]);
  pen->setAirMap(eAirMap(e.gradmap), true);
  evEnbStat.add(enbPenEffect);
  return true;
}

// The fourth- and fifth-generation nibs, renderers and managers are not built: their
// records are kept for the strokes, which stop at their begin.
bool CEventPlayer::playOlderPenRecord(const SPacketView& r) {
  const uint8_t c = r.head.code;
  size_t len = 0;
  void* dst = penGenRecord(c, len);
  // The size must match exactly, because the copy below writes len bytes over the destination
  // structure. A code that penGenRecord does not know gives null and is refused here as well.
  if (!dst || r.size() != len) return bad(r, "pen record of the wrong size");
  std::memcpy(dst, r.at(0), len);
  evEnbStat.add(unsigned(statusMemberOfCode(c)));
  return true;
}

// ---- gradients ---------------------------------------------------------------------------------

bool CEventPlayer::playGradPos(const SPacketView& r) {
  std::memcpy(&gradPos, r.at(0), sizeof gradPos);
  paper()->setGradationFX(TPoint{gradPos.fxpos0.x, gradPos.fxpos0.y}, TPoint{gradPos.fxpos1.x, gradPos.fxpos1.y});
  evEnbStat.add(enbGradPos);
  return true;
}

bool CEventPlayer::playGradType(const SPacketView& r) {
  // playGradient overwrites the same bytes from the head of its own record, so gradType reflects
  // whichever of the two records came last.
  std::memcpy(gradType, r.at(0), sizeof gradType);
  // As the document hands its own gradient attributes on: kind, map, repetition, count.
  // Values it does not take leave the gradient as it was, as they did when recorded.
  paper()->setGradType(gradType[0], gradType[1], gradType[2], r.as<SEvGradType>().repCnt);
  evEnbStat.add(enbGradType);
  return true;
}

// ---- texts -------------------------------------------------------------------------------------

bool CEventPlayer::playFontAttrA(const SPacketView& r) {
  std::memcpy(&fontAttrA, r.at(0), sizeof fontAttrA);
  evEnbStat.add(enbFontAttr);
  return true;
}

// Shares its status bit with playFontAttrA, so the bit alone does not tell which of the two
// structures was filled.
bool CEventPlayer::playFontAttr(const SPacketView& r) {
  std::memcpy(&fontAttr, r.at(0), sizeof fontAttr);
  evEnbStat.add(enbFontAttr);
  return true;
}

bool CEventPlayer::playFontText(const SPacketView& r) {
  // The length counts bytes, not characters: 10 means five UTF-16 units. Trailing zero units are
  // cut off afterwards, so a text made only of zeros ends up empty.
  const uint16_t n = r.as<uint16_t>();  // the text's length in bytes, then the text
  if (n % 2) return bad(r, "odd UTF-16 length");
  fontText.assign(n / 2, u'\0');
  std::memcpy(fontText.data(), r.at(sizeof n), n);
  while (!fontText.empty() && fontText.back() == u'\0') fontText.pop_back();
  evEnbStat.add(enbFontText);
  return true;
}

// ---- rulers, textures and colour ranges --------------------------------------------------------

bool CEventPlayer::playRulerAttr(const SPacketView& r) {
  std::memcpy(&rulerAttr, r.at(0), sizeof rulerAttr);
  evEnbStat.add(enbRulerAttr);
  return true;
}

bool CEventPlayer::playTexture(const SPacketView& r, uint16_t slot) {
  auto img = std::make_unique<SPlayImage>();
  // The image is read into a fresh object first, so a refused record leaves the slot's earlier
  // texture in place. takeFloorTexture later moves the image out, which empties the slot.
  if (!readImageRecord(r, *img, nullptr, nullptr)) return false;
  (slot == 0 ? playTC0 : playTC1) = std::move(img);
  return true;
}

bool CEventPlayer::playColorRangeRecord(const SPacketView& r) {
  // The head is dropped and the rest is kept as raw bytes. takeColorRange hands them over once and
  // clears both the block and the flag.
  playColorRange.assign(r.b.begin() + sizeof(SEvColorRangeHead), r.b.end());
  hasColorRange = true;
  return true;
}

// Maps a status code to the member that stores its record and reports that member's size in len.
// The player owns the storage, so the pointer must not be freed.
void* CEventPlayer::penGenRecord(uint8_t code, size_t& len) {
  // The size is taken from the very member whose address is returned, so the two cannot drift
  // apart when a record type changes.
  auto field = [&len](auto& rec) -> void* {
    len = sizeof rec;
    return &rec;
  };
  switch (code) {
    case kStPen4Map:
      return field(pen4Map);
    case kStPen4Color:
      return field(pen4Color);
    case kStPen4Param:
      return field(pen4Param);
    case kStPen4Attr:
      return field(pen4Attr);
    case kStPen4RenderMode:
      return field(pen4RenderMode);
    case kStPen4RenderParam:
      return field(pen4RenderParam);
    case kStPen4RenderOpt:
      return field(pen4RenderOpt);
    case kStPen4StrokeParam:
      return field(pen4StrokeParam);
    case kStPen5Map:
      return field(pen5Map);
    case kStPen5Color:
      return field(pen5Color);
    case kStPen5Param:
      return field(pen5Param);
    case kStPen5Attr:
      return field(pen5Attr);
    case kStPen5RenderMode:
      return field(pen5RenderMode);
    case kStPen5RenderParam:
      return field(pen5RenderParam);
    case kStPen5RenderOpt:
      return field(pen5RenderOpt);
    case kStPen5StrokeParam:
      return field(pen5StrokeParam);
    default:
      len = 0;
      return nullptr;
  }
}

// ---- target layer and mask ---------------------------------------------------------------------

bool CEventPlayer::playTarget(const SPacketView& r, bool ex) {
  TPaper* p = paper();
  const auto t = r.as<SEvTrgtObjEx>();  // the older form is its first two words
  int32_t layer = t.layer, select = t.select;
  if (!ex) {
    // In the older form 0xFFFF stands for the layer or selection that is current now. The extended
    // form gets no such replacement, and its numbers are used as recorded.
    if (layer == 0xFFFF) layer = p->ActiveLayer();
    if (select == 0xFFFF) select = p->target().select;
  }
  const uint8_t editTarget = ex ? t.editTarget : uint8_t(emLayerImage);
  if (editTarget > emOther) return bad(r, "no such edit target");
  // The first target record is applied even if the paper already has that layer active, so that
  // the paper and the layer and selection panels start from the recorded target.
  const bool first = !evEnbStat.has(enbTrgtObj);
  const TEditMode mode = ex ? TEditMode(editTarget) : emLayerImage;
  if (first || p->ActiveLayer() != layer) {
    p->EventLayerActive(p->FlowImage(), layer, mode);
    playUpdt.add(updtLayerWin);
  }
  if (first || p->target().select != select) {
    // On the first record the panel is refreshed even when the selection already matches, but the
    // command itself runs only for a different one. It comes after the layer change because it is
    // given the new layer.
    if (p->target().select != select) p->eventSelectActivate(p->FlowImage(), layer, select, false);
    playUpdt.add(updtSelectWin);
  }
  // When the layer stayed the same, EventLayerActive did not run, so a changed edit mode has to be
  // written here.
  if (ex && p->EditMode() != mode) {
    p->writeEditMode(mode);
    playUpdt.add(updtLayerWin);
  }
  const CLayerData* ld = layerAt(layer);
  // A layer that cannot be found counts as unprotected. The pen follows the layer's state at this
  // moment, so this must come after the target has been settled.
  if (playStroke->switchMaskProtection(ld && ld->MaskProtected(), false)) playUpdt.add(updtLayerWin);
  playStroke->SetDrawLayer(layer);
  // The resolved numbers are stored, not the 0xFFFF placeholders, because activateTargetLayer
  // later compares this layer with the active one.
  trgtObj = SEvTrgtObj{uint16_t(layer), uint16_t(select)};
  if (ex) trgtObjEx = t;
  evEnbStat.add(enbTrgtObj);
  return true;
}

// ---- sixth-generation brush ------------------------------------------------------------------

bool CEventPlayer::playBrush6(const SPacketView& r) {
  const uint8_t c = r.head.code;
  TStrokeManager* m = paper()->getStrokeMngr6();
  if (!m) return notAvailable(r, "TStrokeManager.SetBrushParam");
  // The jitter seed has its own setter on the manager, so it is handled before the field table is
  // consulted.
  if (c == kStBrush6JitterSeed) {
    m->SetJitterSeed(r.as<int32_t>());
    evEnbStat.add(enbBrush6JitterSeed);
    return true;
  }
  const SBrushFieldInfo* f = brushFieldOfCode(c);
  if (!f) return unknown(r);
  // The variant's type follows the field's kind: bytes, integers and colours become int64_t,
  // floats become double, and flags become bool. The value is read from offset 0 in each case.
  TStrokeManager::TParamVariant v;
  switch (f->kind) {
    case TBrushFieldKind::Byte:
      v = int64_t(r.u8(0));
      break;
    case TBrushFieldKind::Float: {
      const float x = r.f32(0);
      if (!std::isfinite(x)) return bad(r, std::string(f->name) + " not finite");
      v = double(x);
      break;
    }
    case TBrushFieldKind::Int:
      v = int64_t(r.i32(0));
      break;
    case TBrushFieldKind::Flag:
      v = r.u32(0) != 0;
      break;
    case TBrushFieldKind::Color:
      v = int64_t(r.u32(0));
      break;
    default:
      return unknown(r);
  }
  // Byte fields accept 0, 1 and 2. The test comes before SetBrushParam, so a refused value does
  // not reach the manager.
  if (f->kind == TBrushFieldKind::Byte && r.u8(0) > 2) return bad(r, "no such brush mode");
  m->SetBrushParam(v, f->type);
  // The pen keeps its own copy of the colour without the top byte: 0xFF102030 reaches it as
  // 0x102030, while the manager was given all 32 bits.
  if (c == kStBrush6Color) playStroke->SetDrawColor(r.as<uint32_t>() & 0xFFFFFFu);
  if (c == kStBrush6BgColor) playStroke->setBgCol(r.as<uint32_t>() & 0xFFFFFFu);
  // An enableBit of enbCount or more marks a field that has no status bit to set.
  if (f->enableBit < enbCount) evEnbStat.add(f->enableBit);
  return true;
}

// ---- images in records -------------------------------------------------------------------------

bool CEventPlayer::decodeGray(const SPacketView& r, size_t off, uint32_t packed, uint32_t raw, int32_t w,
                              int32_t h, SPlayGray& out) {
  // Both sides must be positive before the product is compared as unsigned, and the 64-bit product
  // cannot overflow for 32-bit sides. raw may be larger than the image but not smaller.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxImagePixels || uint64_t(raw) < uint64_t(w) * uint64_t(h))
    return bad(r, "image size");
  if (!r.has(off, packed)) return shortRead(r);
  std::vector<uint8_t> data(raw);
  TLh5Decoder dec;
  // The output is filled in only after the decoder reports success, so a damaged image leaves out
  // unchanged.
  if (dec.decode(r.at(off), packed, data.data(), raw) != 0) return bad(r, "compressed image damaged");
  out.width = w;
  out.height = h;
  // Bytes beyond the image are dropped: a 100 by 50 image with a raw length of 5120 keeps the
  // first 5000.
  out.pixels.assign(data.begin(), data.begin() + int64_t(w) * h);
  return true;
}

bool CEventPlayer::playNibImage(const SPacketView& r, int gen) {
  const auto n = r.as<SEvNibImage>();
  const int32_t serial = int32_t(n.serial);
  const int32_t w = n.width, h = n.height;
  const uint32_t raw = n.rawLen, packed = n.packedLen, padded = n.paddedLen;
  if (packed > padded) return bad(r, "nib lengths");
  if (w > kMaxNibSide || h > kMaxNibSide) return bad(r, "nib too large");
  // Later records name a nib by its serial alone, so a second image under the same serial would
  // make those references ambiguous.
  if (mapPenShapeObj.count(serial)) return bad(r, "nib serial stored twice");
  SPlayGray img;
  // A nib stored without pixels takes its list place but can never become the image nib.
  if (packed != 0 && !decodeGray(r, sizeof n, packed, raw, w, h, img)) return false;
  playPenShapeList.push_back(std::move(img));
  // The map holds list positions rather than pointers, so the entries stay valid when the list
  // grows and moves its images.
  mapPenShapeObj[serial] = uint32_t(playPenShapeList.size() - 1);
  return playNibRef(r, gen, n.zoom);  // the reference form has the serial at the same offset
}

// The nib returned is still owned by the player and is replaced by the next playNibRef of the same
// generation. Generations other than 4 and 5 give null.
CPenShapeObj* CEventPlayer::olderNib(int gen) const {
  // The picture drawn with is only in force while the level's recorded tip is an image tip.
  if (gen == 4) return pen4Param.shapeType ? playOlderNib[0].get() : nullptr;
  if (gen == 5) return pen5Param.shapeType ? playOlderNib[1].get() : nullptr;
  return nullptr;
}

// Puts an already received nib in force. Generations 4 and 5 build a new CPenShapeObj from the
// picture, while generation 6 hands it to the stroke manager. A zoom of zero or more overrides the
// record's own; a negative one means that the record's zoom field is used.
bool CEventPlayer::playNibRef(const SPacketView& r, int gen, int32_t zoom) {
  const auto it = mapPenShapeObj.find(int32_t(r.as<SEvPen5ShapeID>().serial));
  if (it == mapPenShapeObj.end() || it->second >= playPenShapeList.size() ||
      playPenShapeList[it->second].pixels.empty())
    return bad(r, "nib serial not received");
  playPenShapeImg = int32_t(it->second);
  if (gen == 4) evEnbStat.add(enbPen4ShapeID);
  if (gen == 5) evEnbStat.add(enbPen5ShapeID);
  if (gen != 6) {
    // The older generations draw with a nib of this picture at the recorded zoom.
    const SPlayGray& g = playPenShapeList[it->second];
    auto ch = std::make_unique<TChannel>(g.width, g.height);
    for (int32_t y = 0; y < g.height; ++y)
      std::memcpy(ch->rowAddr(y), g.pixels.data() + int64_t(y) * g.width, size_t(g.width));
    auto nib = std::make_unique<CPenShapeObj>();
    nib->setData(nullptr, nullptr, nullptr);
    if (!nib->attachImage(std::move(ch), false)) return bad(r, "nib image");
    nib->changeZoom(zoom >= 0 ? zoom : int32_t(r.as<SEvPen5ShapeID>().zoom));
    // The paper may still point to the nib that the next line destroys, so its pointer is cleared
    // first. The index is the generation less 4, giving slot 0 for generation 4 and slot 1 for 5.
    if (paper() && paper()->olderPenShapeObj() == playOlderNib[gen - 4].get()) paper()->setOlderPenShapeObj(nullptr);
    playOlderNib[gen - 4] = std::move(nib);
    playUpdt.add(updtPenShpWin);
    return true;
  }
  TStrokeManager* m = paper()->getStrokeMngr6();
  if (!m) return notAvailable(r, "TStrokeManager.SetBrushNibRipmap");
  const SPlayGray& g = playPenShapeList[it->second];
  // The manager must let go of the old ripmap before its images are freed on the next line, or it
  // would keep pointers to freed channels.
  m->SetBrushNibRipmap(nullptr);
  nibRipmapImages.clear();
  auto ch = std::make_unique<TChannel>(g.width, g.height);
  for (int32_t y = 0; y < g.height; ++y)
    std::memcpy(ch->rowAddr(y), g.pixels.data() + int64_t(y) * g.width, size_t(g.width));
  nibRipmap = std::make_unique<std::vector<std::vector<TChannel*>>>();
  // The ripmap has one row with one image and holds plain pointers. nibRipmapImages owns the
  // channel, and moving the unique_ptr there does not change the channel's address.
  nibRipmap->push_back({ch.get()});
  nibRipmapImages.push_back(std::move(ch));
  m->SetBrushNibRipmap(nibRipmap.get());
  m->SetBrushParam(TStrokeManager::TParamVariant(int64_t(g.width)), bptPatternWidth);
  evEnbStat.add(enbBrush6ShapeID);
  playUpdt.add(updtPenShpWin);
  return true;
}

// Reads a tone of kind 0, which is a packed image, or kind 1, which is described by its attributes
// alone. A standalone tone, as playToneAfterLayerProperty reads it, goes to out without a serial
// check and leaves the tone list, the current tone and the status bits alone.
bool CEventPlayer::playToneImage(const SPacketView& r, bool standalone, SPlayTone* out) {
  const auto ti = r.as<SEvToneImage>();
  const SEvToneSetRecord& tr = ti.record;
  const int32_t serial = int32_t(ti.serial);
  const uint16_t kind = tr.kind, nameLen = tr.nameLen, version = tr.version;
  const uint32_t flags = tr.flags;
  const int32_t w = tr.width, h = tr.height;
  const uint32_t raw = ti.rawLen, packed = ti.packedLen, padded = ti.paddedLen;
  if (kind > 1) return bad(r, "no such tone kind");
  if (tr.depth != 8) return bad(r, "tone record not 8 bits deep");
  if (packed > padded) return bad(r, "tone lengths");
  if (!standalone && mapToneObj.count(serial)) return bad(r, "tone serial stored twice");
  SPlayTone t;
  t.kind = kind;
  // Names: version 3 on keeps L whole UTF-16 characters; older records kept the first L
  // bytes of the UTF-16 name, read here as the characters they hold.
  const size_t chars = version >= 3 ? std::min<size_t>(nameLen, 32) : std::min<size_t>(nameLen, 64) / 2;
  // A nameLen of 10 gives ten characters from version 3 on and five before it. Both forms stop at
  // 32 characters.
  for (size_t i = 0; i < chars; ++i) t.name.push_back(ti.name[i]);
  t.zoom = tr.zoom;
  t.ofsX = tr.ofsX;
  t.ofsY = tr.ofsY;
  // Here the negative flag is bit 1 (value 2); in the reference record that playToneRef reads it
  // is bit 0.
  t.negative = (flags & 2) != 0;
  if (kind == 1) {
    t.attr.genName = (flags & 1) != 0;
    t.attr.pattern = tr.pattern;
    t.attr.dpi = tr.dpi;
    t.attr.line = tr.line;
    t.attr.percent = tr.percent;
    t.attr.degree = tr.degree;
    t.attr.band = tr.band;
    t.attr.name = t.name;
  }
  if (kind == 0) {
    if (w > kMaxPatternSide || h > kMaxPatternSide) return bad(r, "pattern too large");
    if (!decodeGray(r, sizeof ti, packed, raw, w, h, t.image)) return false;
  }
  if (standalone) {
    if (out) *out = std::move(t);
    return true;
  }
  playToneList.push_back(std::move(t));
  curTone = int32_t(playToneList.size() - 1);
  // The serial leads to the tone's place in the list, which playTone and playToneRef look up. The
  // list and curTone are complete before syncPlayTones runs.
  mapToneObj[serial] = uint32_t(curTone);
  evEnbStat.add(enbToneObj);
  syncPlayTones();
  return true;
}

// The pointer leads into playToneList and becomes invalid when a later tone makes the list grow or
// playDocumentBegin clears it. An unknown serial gives null.
const SPlayTone* CEventPlayer::playTone(int32_t serial) const {
  const auto it = mapToneObj.find(serial);
  return it == mapToneObj.end() || it->second >= playToneList.size() ? nullptr : &playToneList[it->second];
}

const std::u16string* CEventPlayer::toneName(int32_t serial) const {
  const SPlayTone* t = playTone(serial);
  return t ? &t->name : nullptr;
}

bool CEventPlayer::playToneRef(const SPacketView& r) {
  evEnbStat.add(enbToneObj);
  const auto id = r.as<SEvToneID>();
  const auto it = mapToneObj.find(int32_t(id.serial));
  if (it == mapToneObj.end() || it->second >= playToneList.size()) return bad(r, "tone serial not received");
  toneCache = id;
  // The stored tone itself is changed, so the new zoom, offset and negative flag stay with this
  // serial until another reference replaces them.
  SPlayTone& t = playToneList[it->second];
  t.zoom = toneCache.zoom;
  t.ofsX = toneCache.ofs.x;
  t.ofsY = toneCache.ofs.y;
  t.negative = (toneCache.flags & 1) != 0;
  curTone = int32_t(it->second);
  syncPlayTones();
  return true;
}

bool CEventPlayer::playGradient(const SPacketView& r) {
  const uint16_t slotLen = r.as<SEvGradType>().slotlen;
  // Slots are 24 bytes each, so a length of 48 means two, while 0 or 50 is refused.
  if (slotLen == 0 || slotLen % 24) return bad(r, "gradient slots");
  // The previous gradient goes first, so that a refused record leaves none in force.
  TPaper* p = paper();
  if (!curGradGroup) curGradGroup = std::make_unique<CColorSlotGroup>();
  curGradGroup->reset(0);
  p->setGradColorGroups(p->userGradColorGroup(), curGradGroup.get());
  evEnbStat.remove(enbGradGroup);
  curGradSlots.assign(r.b.begin() + sizeof(SEvGradType), r.b.end());
  std::memcpy(gradType, r.at(0), sizeof gradType);
  // The number of slots comes from the bytes actually kept, not from slotLen. The group is filled
  // in record order, and the first refused slot ends the playback with enbGradGroup still removed.
  for (size_t i = 0; i * 24 < curGradSlots.size(); ++i) {
    sCRSlot slot;
    std::memcpy(&slot, curGradSlots.data() + 24 * i, sizeof slot);
    if (!curGradGroup->setColor(int32_t(i), slot)) return bad(r, "gradient slot refused");
  }
  if (!curGradGroup->refresh()) return bad(r, "gradient slots");
  p->setGradColorGroups(p->userGradColorGroup(), curGradGroup.get());
  evEnbStat.add(enbGradGroup);
  return true;
}

const CColorSlotGroup* CEventPlayer::getPlayGradGroup() {
  const int32_t v = appVersion();
  // Versions below 282, and 298 and 299, get a two-stop gradient built from the pen's current
  // colours. Versions 282 to 297 and from 300 on use the recorded group, which is null until one
  // has been made.
  if (!(v < 282 || v == 298 || v == 299)) return curGradGroup.get();
  if (!curGradGroup) curGradGroup = std::make_unique<CColorSlotGroup>();
  // The pen's colours are 0x00RRGGBB; a stop holds red in its low byte.
  auto stop = [](uint32_t c) {
    // Red and blue change places and the tag fills the top byte: 0x112233 becomes 0x332211 below
    // the tag.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu) | uint32_t(kColTagFixed) << 24;
  };
  curGradGroup->reset(0);
  const TStroke* pen = playStroke.get();
  // The first stop is the background colour and the second the drawing colour; without a pen they
  // are white and black. The group is rebuilt on each call, so it follows later colour changes.
  curGradGroup->setColor(0, stop(pen ? pen->BgCol() : 0xFFFFFFu), 255, 0x10000);
  curGradGroup->setColor(1, stop(pen ? pen->DrawColor() : 0), 255, 0x10000);
  curGradGroup->refresh();
  if (TPaper* p = paper()) p->setGradColorGroups(p->userGradColorGroup(), curGradGroup.get());
  return curGradGroup.get();
}

bool CEventPlayer::playTextItem(const SPacketView& r, bool toList) {
  if (r.as<SEvTextCharHead>().outlineLen % sizeof(SEvTextOutLineData))
    return bad(r, "outline not whole segments");
  // The rest of the record is checked as consecutive floats. Fewer than four bytes left at the end
  // are not looked at.
  for (size_t off = sizeof(SEvTextCharHead); off + sizeof(float) <= r.size(); off += sizeof(float))
    if (!std::isfinite(r.f32(off))) return bad(r, "outline not finite");
  // Items for the list end up in textListStat, from whose end playPastedLayer takes a text layer's
  // characters. The others collect in m_textItems and set no status bit.
  if (!toList) {
    m_textItems.emplace_back(r.b.begin(), r.b.end());
    return true;
  }
  textListStat.emplace_back(r.b.begin(), r.b.end());
  evEnbStat.add(enbFontText);
  return true;
}

bool CEventPlayer::readImageRecord(const SPacketView& r, SPlayImage& img, std::vector<uint8_t>* header72,
                                   std::u16string* name) {
  const auto head = r.as<SEvImageHead>();
  const uint32_t w = head.width, h = head.height;
  const uint8_t kind = head.withHeader;
  const uint64_t t = head.nameLen, px = head.pixelBytes;
  if (kind > 1) return bad(r, "no such image kind");
  // Only 32-bit pixels are ever written; another depth would be read as 32 bits all the same.
  if (head.bitsPerPixel != 32) return bad(r, "bits per pixel other than 32");
  // The product is formed in 64 bits, since two 32-bit sides could wrap to a small number and pass
  // the limit.
  if (w == 0 || h == 0 || uint64_t(w) * h > uint64_t(kMaxImagePixels)) return bad(r, "image size");
  if (px < uint64_t(w) * h * 4) return bad(r, "image bytes");
  constexpr size_t kHeaderBytes = 72;
  size_t off = sizeof head;
  // The need is counted from the image's dimensions, not from pixelBytes: a 10 by 10 image with a
  // header and an 8-byte name needs the head plus 72, 8 and 400 bytes.
  const uint64_t need = off + (kind ? kHeaderBytes : 0) + t + uint64_t(w) * h * 4;
  if (need > r.size()) return shortRead(r);
  // The 72 bytes are skipped even when the caller does not want them, because the name and the
  // pixels lie behind them.
  if (kind) {
    if (header72) header72->assign(r.b.begin() + ptrdiff_t(off), r.b.begin() + ptrdiff_t(off + kHeaderBytes));
    off += kHeaderBytes;
  }
  if (name) {
    name->clear();
    // An odd last byte is left out of the name: 5 bytes give two characters. The offset below
    // still moves on by the full length.
    for (size_t i = 0; i + 1 < t; i += 2) name->push_back(char16_t(r.u16(off + i)));
  }
  off += t;
  img.width = int32_t(w);
  img.height = int32_t(h);
  img.pixels.resize(size_t(w) * h);
  // The pixels may start at an odd offset behind the name, so they are copied as bytes instead of
  // being read in place as 32-bit values.
  std::memcpy(img.pixels.data(), r.at(off), img.pixels.size() * 4);
  return true;
}

}  // namespace zv
