// A document, pen and tool window that the recorder can read, with every value settable.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "events/evntRecorder.h"

namespace zvtest {

// Answers the recorder's questions from plain members, so a test changes what gets recorded by
// assigning a field before the next push. The mask colours and the system time are constants
// inside their methods instead. startRecording takes the address of this object, so declare it
// before the recorder that reads it, and it will be destroyed after it.
struct FakeEventSource : zv::IEventSource {
  zv::SEvPaperStat paper{};
  uint32_t canvas = 0xFFFFFF, penCol = 0x112233, backCol = 0xFFFFFF;
  bool hidden = false, pattern = false, selEnabled = false, tone = false, grad = false, shape = false;
  zv::SEvGradPos gpos{};
  zv::SEvTrgtObjEx tgt{};
  zv::ePaintLevel level = zv::PAINT_LEVEL_zV6;
  zv::TBrushParam brush{};
  int32_t seed = 1234;
  uint8_t dmode = 0;
  float opaque = 1.0f;
  zv::SEvPenSize size{4, 0.5f};
  zv::SEvPenEffect effect{};
  uint16_t pflags = 1;
  uint16_t layerDrawn = 0;
  zv::SPenGenStatus gen4{}, gen5{};
  zv::SGradientState gradient{};
  zv::SEvLayerAttrShort layer{0, 3, 255, 1};
  bool hasNib = false, hasTone = false;
  bool historyRedo = true;  // the document's history still holds steps to redo
  zv::SNibImage nib;
  zv::SToneImage toneObj;
  std::vector<zv::SEvTextLayer> texts;

  FakeEventSource() { brush.Init(); }

  zv::SEvPaperStat paperStatus() const override { return paper; }
  uint32_t canvasColor() const override { return canvas; }
  bool canvasHidden() const override { return hidden; }
  bool backgroundPatternShown() const override { return pattern; }
  bool selectionEnabled() const override { return selEnabled; }
  zv::SEvGradPos gradientPoints() const override { return gpos; }
  zv::SEvTrgtObjEx target() const override { return tgt; }
  zv::ePaintLevel paintLevel() const override { return level; }
  zv::TBrushParam brush6() const override { return brush; }
  int32_t jitterSeed() const override { return seed; }
  uint32_t penColor() const override { return penCol; }
  uint32_t penBackColor() const override { return backCol; }
  zv::SEvMaskColor maskColors() const override { return {255, 0}; }
  uint8_t drawMode() const override { return dmode; }
  float penOpaque() const override { return opaque; }
  zv::SEvPenSize penSize() const override { return size; }
  zv::SEvPenEffect penEffect() const override { return effect; }
  uint16_t penFlags() const override { return pflags; }
  bool penUsesTone() const override { return tone; }
  bool penUsesGradient() const override { return grad; }
  uint16_t drawnLayer() const override { return layerDrawn; }
  bool drawsShape() const override { return shape; }
  zv::SPenGenStatus pen4Status() const override { return gen4; }
  zv::SPenGenStatus pen5Status() const override { return gen5; }
  zv::SGradientState currentGradient() const override { return gradient; }
  // The time is fixed so that two recordings of the same steps cannot differ by the moment they
  // were made.
  zv::SEvInfoSysTime systemTime() const override { return {2026, 12, 6, 12, 14, 0, 0, 0}; }
  // Writes `out` only when hasNib is set and otherwise leaves the caller's image as it was, so the
  // result has to be checked first. currentTone keeps the same rule with hasTone.
  bool selectedNib(zv::SNibImage& out) const override {
    if (hasNib) out = nib;
    return hasNib;
  }
  std::vector<zv::SEvTextLayer> textLayers() const override { return texts; }
  bool historyCanRedo() const override { return historyRedo; }
  // The index is ignored: whichever layer is asked for, the answer is the one `layer` member
  // followed by five zeros.
  bool layerAttributesEx(uint16_t, zv::SEvLayerAttrEx& out) const override {
    out = {layer, 0, 0, 0, 0, 0};
    return true;
  }
  bool currentTone(zv::SToneImage& out) const override {
    if (hasTone) out = toneObj;
    return hasTone;
  }
};

// The packets of a stream, walked by the catalogue's length rule.
struct WalkedPacket {
  // `length` leaves out the two head bytes: a packet at 10 with length 12 is followed by one at
  // 24.
  uint8_t group, code;
  uint32_t pos, length;
};

// Stops silently at a head cut short or a negative length, so a broken stream shows up as a
// shorter list. `from` must be the first byte of a packet, and a packet that starts before `to` is
// listed even if its body runs past it.
inline std::vector<WalkedPacket> walk(const zv::CEventMngr& m, uint32_t from = 0, uint32_t to = UINT32_MAX) {
  std::vector<WalkedPacket> out;
  if (to == UINT32_MAX) to = m.DataLength();
  uint32_t p = from;
  while (p < to) {
    uint8_t h[2];
    if (m.readData(p, h, 2) != 2) break;
    const int64_t n = m.getPacketLength({h[0], h[1]}, p + 2);
    if (n < 0) break;
    out.push_back({h[0], h[1], p, static_cast<uint32_t>(n)});
    // The head's 2 bytes are added even to an empty body, so each step moves forward and the loop
    // ends.
    p += 2 + static_cast<uint32_t>(n);
  }
  return out;
}

// Turns the list into text that EXPECT_EQ can compare and print. Packets 18,0 and 2,255 give "18,0
// 2,255 ", and an expected string needs that last space too.
inline std::string heads(const std::vector<WalkedPacket>& ps) {
  std::string s;
  for (const auto& p : ps) s += std::to_string(p.group) + "," + std::to_string(p.code) + " ";
  return s;
}

}  // namespace zvtest
