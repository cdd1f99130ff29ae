// Layer groups, sets and masks (groups 5, 7, 8), fills, selections, pasted images
// and mask images (groups 6, 10, 12, 13), rulers (group 14) and filters. Each record
// is checked in full before anything runs, so a damaged packet stops the playback the
// same way whether its command is built yet or not.
#include <cmath>
#include <cstring>

#include "document/Paper.h"
#include "pixels/lh5.h"
#include "playback/evntPlayer.h"

namespace zv {

namespace {

// Here from is a byte offset while count is a number of 4-byte floats. NaN and infinity both fail,
// and a count of 0 passes.
bool finiteFloats(const CEventPlayer::TRec& r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(r.f32(from + 4 * i))) return false;
  return true;
}

}  // namespace

bool CEventPlayer::playLayerGroup(const TRec& r) {
  TPaper* p = paper();
  switch (r.head.code) {
    case 0:
    case 1: {
      // The length at byte 12 must be two bytes for each entry counted at byte 2, so 5 entries
      // need 10. The two fixed bytes at 6 and 7 must match as well.
      if (r.u8(6) != 1 || r.u8(7) != 2 || uint64_t(r.u32(12)) != 2u * r.u16(2))
        return bad(r, "group list head");
      // The refreshes are requested before the command runs, so they stand even if it fails.
      playUpdt.add(updtRefresh);
      playUpdt.add(updtLayerWin);
      // Codes 0 and 1 share the record layout and differ only in this flag, true for code 0.
      return result(p->eventLayerGroup(p->FlowImage(), r.u16(0), r.head.code == 0, false), r,
                    "eventLayerGroup");
    }
    case 8:
      return notAvailable(r, "eventLayerGroupDelete");
    case 11:
      return notAvailable(r, "eventLayerGroupInsert");
    case 12:
      return notAvailable(r, "eventLayerGroupBind");
    case 13:
      return notAvailable(r, "eventGroupDelLayers");
    case 16:
      return notAvailable(r, "eventLayerGroupVisible");
    case 9:
      return notAvailable(r, "eventLayerGroupMove");
    case 10:
      return notAvailable(r, "eventLayerGroupSelectMove");
    default:
      return unknown(r);
  }
}

bool CEventPlayer::playLayerSet(const TRec& r) {
  // Codes 1 and 16 carry a caption and make the target layer active first; the others are told
  // apart by code alone, without reading the record.
  switch (r.head.code) {
    case 1:
      // The caption length is in bytes, two for each UTF-16 unit, so an odd value such as 7 would
      // end in half a unit.
      if (r.u16(40) % 2) return bad(r, "odd UTF-16 caption");
      // Comes after the caption check, so a record refused there does not change the active layer.
      activateTargetLayer();
      return notAvailable(r, "eventLayersetCreate");
    case 2:
      return notAvailable(r, "eventLayersetInsert");
    case 3:
      return notAvailable(r, "eventLayersetDelete");
    case 4:
      return notAvailable(r, "eventLayersetMerge");
    case 5:
      return notAvailable(r, "eventLayersetDuplicate");
    case 16:
      if (r.u16(40) % 2) return bad(r, "odd UTF-16 caption");
      activateTargetLayer();
      return notAvailable(r, "eventLayersetCreateFromSelectedLayers");
    default:
      return unknown(r);
  }
}

bool CEventPlayer::playLayerMask(const TRec& r) {
  // No field is read here: the switch only separates known codes from unknown ones.
  switch (r.head.code) {
    case 1:
      return notAvailable(r, "EventLayerMaskCreate");
    case 2:
      return notAvailable(r, "EventLayerMaskCreateFromSelection");
    case 3:
      return notAvailable(r, "EventLayerMaskCreateFromTransparency");
    case 4:
      return notAvailable(r, "EventLayerMaskDelete");
    case 5:
      return notAvailable(r, "EventLayerMaskMerge");
    case 6:
      return notAvailable(r, "EventLayerMaskLink");
    case 7:
      return notAvailable(r, "EventLayerMaskEnable");
    case 8:
      return notAvailable(r, "EventLayermaskFill");
    case 16:
      return notAvailable(r, "EventLayerMaskMove");
    default:
      return unknown(r);
  }
}

bool CEventPlayer::playFill(const TRec& r) {
  const uint8_t c = r.head.code;
  // The first switch checks the record and the second picks the command. A new code needs a case
  // in both: without the first it is refused as unknown, without the second it falls to that
  // switch's default.
  switch (c) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 16:
    case 10:
    case 17:
      // Four floats make two x, y pairs. Codes 10 and 17 have them at byte 2, the others at byte
      // 6.
      if (!finiteFloats(r, c == 10 || c == 17 ? 2 : 6, 4)) return bad(r, "point not finite");
      break;
    case 4:
    case 11:
    case 18:
      // The count at byte 2 is in points of two floats each. Code 4 with 3 points has 6 floats in
      // bytes 4 to 27; codes 11 and 18 start two bytes later.
      if (!finiteFloats(r, c == 4 ? 4 : 6, r.u16(2) * 2u)) return bad(r, "point not finite");
      break;
    case 21:
      return true;  // nothing to do, as recorded
    // These three have no floats tested; they pass straight to the second switch.
    case 7:
    case 8:
    case 9:
      break;
    default:
      return unknown(r);
  }
  switch (c) {
    case 0:
      return notAvailable(r, "eventFillAll");
    case 1:
      return notAvailable(r, "eventFillRect");
    case 2:
      return notAvailable(r, "eventLayerGradation");
    case 3:
    case 6:
    case 10:
      return notAvailable(r, "eventFillEllipse");
    case 5:
      return notAvailable(r, "eventLayerDeleteWithMask");
    case 16:
      return notAvailable(r, "eventMaskFillRect");
    case 4:
    case 11:
      return notAvailable(r, "eventFillPolygon");
    case 18:
      return notAvailable(r, "eventMaskFillPolygon");
    case 17:
      return notAvailable(r, "eventMaskFillEllipse");
    case 7:
    case 8:
      return notAvailable(r, "eventFloodFill");
    // Only code 9 gets here, since the first switch has already returned for 21 and for unknown
    // codes.
    default:
      return notAvailable(r, "eventMagicWand2");
  }
}

bool CEventPlayer::playSelect(const TRec& r) {
  const uint8_t c = r.head.code;
  switch (c) {
    case 0:
      return notAvailable(r, "eventSelectInsert");
    case 1:
      return notAvailable(r, "eventSelectDelete");
    case 2:
      return notAvailable(r, "eventSelectRemove");
    case 3:
      return notAvailable(r, "eventSelectInvert");
    case 4:
      return notAvailable(r, "eventSelectDuplicate");
    case 5:
      return notAvailable(r, "eventSelectActivate");
    case 6:
      return notAvailable(r, "eventSelectCutOutside");
    case 11:
    case 24:
      return notAvailable(r, "eventSelectSplitLayer");
    case 20:
      return notAvailable(r, "eventSelectAll");
    case 21:
      return notAvailable(r, "eventSelectCopyLayerAlphaChannel");
    case 7:
      return notAvailable(r, "eventSelectMove");
    case 8:
      return notAvailable(r, "eventMoveActiveMask");
    case 9:
      return notAvailable(r, "eventSelectBind");
    case 10:
      // One code serves two commands: a nonzero word at byte 8 selects the second form.
      return notAvailable(r, r.u32(8) ? "eventSelectInflate2" : "eventSelectInflate");
    case 13:
      return notAvailable(r, "eventMaskVisible");
    case 14:
      return notAvailable(r, "eventMaskEnable");
    case 22:
      return notAvailable(r, "eventSelectFromLayerBefore5507");
    case 23:
      return notAvailable(r, "eventSelectFromLayer");
    case 25:
      return notAvailable(r, "eventSelectExpand");
    case 26:
      return notAvailable(r, "eventSelectContract");
    case 34:
      if (r.u32(4) > 1) return true;  // neither form: nothing, as recorded
      // The word is 0 or 1 by now: 1 takes the set form, 0 the older one.
      return notAvailable(r, r.u32(4) ? "eventSelectFromLayerset" : "eventSelectFromLayersetBefore5504");
    case 35:
      return notAvailable(r, "eventSelectFromLayerMask");
    case 16:
    case 17:
    case 19:
    case 27:
      // Four floats from byte 6, laid out alike for the rectangle (16) and the three ellipse
      // codes.
      if (!finiteFloats(r, 6, 4)) return bad(r, "point not finite");
      return notAvailable(r, c == 16 ? "eventSelectRect" : "eventSelectEllipse");
    case 18:
    case 28:
      // The point count is at byte 6. Code 18 with 4 points has 8 floats in bytes 8 to 39; code 28
      // starts at byte 10.
      if (!finiteFloats(r, c == 18 ? 8 : 10, r.u16(6) * 2u)) return bad(r, "point not finite");
      return notAvailable(r, "eventSelectPolygon");
    case 12:
    case 15:
      // Only code 15 is held to an even byte length; code 12 goes through without that test.
      if (c == 15 && r.u16(2) % 2) return bad(r, "odd UTF-16 name");
      return notAvailable(r, "eventSelectName");
    case 32:
      // Four corners of two floats each, filling bytes 0 to 31.
      if (!finiteFloats(r, 0, 8)) return bad(r, "corner not finite");
      return notAvailable(r, "eventFreeTransform");
    case 33:
      // The number of control points is at byte 8, and their x, y pairs start at byte 14.
      if (!finiteFloats(r, 14, r.u16(8) * 2u)) return bad(r, "control point not finite");
      return notAvailable(r, "eventFreeTransformEx");
    default:
      return unknown(r);
  }
}

bool CEventPlayer::playPaste(const TRec& r) {
  // Also keeps the code within the six entries of names below.
  if (r.head.code > 5) return unknown(r);
  SPlayImage img;
  std::vector<uint8_t> header;
  std::u16string name;
  // The image is decoded although its result is not used afterwards, so a record that cannot be
  // decoded ends here with false instead of reaching notAvailable.
  if (!readImageRecord(r, img, &header, &name)) return false;
  static const char* const names[6] = {"eventLayerPasteA", "eventPasteNewLayerA", "eventLayerPasteA",
                                       "eventLayerPaste",  "eventPasteNewLayer",  "eventLayerPaste"};
  return notAvailable(r, names[r.head.code]);
}

bool CEventPlayer::playChannel(const TRec& r) {
  // Three record layouts are first reduced to the same few offsets and lengths; the checks and the
  // decoding after that are common to all codes.
  const uint8_t c = r.head.code;
  size_t rectOff, dataOff;
  uint32_t raw, packed, padded;
  if (c == 0 || c == 1 || c == 4 || c == 16 || c == 17 || c == 32) {
    // The rectangle takes 16 bytes, 26 to 41, followed by the three lengths and then the data at
    // 54. The next layout has the same order, moved up by 18 bytes.
    rectOff = 26;
    padded = r.u32(42);
    raw = r.u32(46);
    packed = r.u32(50);
    dataOff = 54;
  } else if (c == 2 || c == 3 || c == 5) {
    rectOff = 44;
    padded = r.u32(60);
    raw = r.u32(64);
    packed = r.u32(68);
    dataOff = 72;
  } else if (c == 33) {
    // Here the lengths come in another order, raw, packed, padded, and the data follows a title of
    // variable size: with 12 title bytes it starts at 62.
    rectOff = 2;
    raw = r.u32(30);
    packed = r.u32(34);
    padded = r.u32(38);
    dataOff = 50 + size_t(r.u16(28));
    if (r.u16(28) % 2) return bad(r, "odd UTF-16 title");
  } else {
    return unknown(r);
  }
  // The recorder always writes the range in front; without it there is nothing to select by.
  if (c == 32 && !hasColorRange) return bad(r, "colour range without its record");
  // The packed bytes lie inside the padded block, so they cannot be more than it.
  if (packed > padded) return bad(r, "channel lengths");
  // The third and fourth values of the rectangle are taken as width and height, not as right and
  // bottom edges.
  const int32_t w = r.i32(rectOff + 8), h = r.i32(rectOff + 12);
  // One byte per pixel once unpacked: 100 by 50 needs raw to be 5000. The product is taken in 64
  // bits so that it cannot wrap and match by chance.
  if (!sizeOk(w, h) || uint64_t(raw) != uint64_t(w) * uint64_t(h)) return bad(r, "channel size");
  SPlayGray ch;
  // Decoded before the command is chosen, so bad channel data stops each of these codes in the
  // same way.
  if (!decodeGray(r, dataOff, packed, raw, w, h, ch)) return false;
  switch (c) {
    case 0:
    case 4:
      return notAvailable(r, "__eventSeedFill_Old");
    case 1:
      return notAvailable(r, "__eventMagicWand_Old");
    case 2:
    case 5:
      return notAvailable(r, "__eventSeedFillEx");
    case 3:
      return notAvailable(r, "__eventMagicWandEx");
    case 16:
      return notAvailable(r, "eventDrawTextOld");
    case 17:
      return notAvailable(r, "eventSelectText");
    case 32:
      // A colour range serves one selection: it is dropped here, and the next code 32 needs a new
      // range record before it. A record refused earlier leaves the range in place.
      playColorRange.clear();
      hasColorRange = false;
      return notAvailable(r, "colour-range selection");
    default:
      return notAvailable(r, "eventPasteMask");
  }
}

bool CEventPlayer::playRuler(const TRec& r) {
  const uint8_t c = r.head.code;
  // The kind comes from rulerAttr, which is kept in the player, not from this record, so it must
  // have been set before. The low byte is first: bytes 4 and 0 give kind 4.
  const uint16_t kind =
      uint16_t(rulerAttr[2] | rulerAttr[3] << 8);  // SEvRulerAttr: index, rulerType, dens, visible
  switch (c) {
    case 0:
    case 9:
      // Checked before code 9 leaves, so both ways of adding a ruler refuse an odd name length.
      if (r.u16(16) % 2) return bad(r, "odd UTF-16 name");
      if (c == 9) return notAvailable(r, "eventRulerAddFast");
      switch (kind) {
        case 1:
          return notAvailable(r, "eventCreateOnePointPers");
        case 2:
          return notAvailable(r, "eventCreateTwoPointPers");
        case 3:
          return notAvailable(r, "eventCreateThreePointPers");
        case 4:
          return notAvailable(r, "eventCreateParallelRuler");
        case 5:
          return notAvailable(r, "eventCreateRadiantRuler");
        case 6:
          return notAvailable(r, "eventCreateCircleRuler");
        default:
          return true;  // no ruler of another kind: nothing, as recorded
      }
    case 1:
      return notAvailable(r, "eventRulerDuplicate");
    case 2:
      return notAvailable(r, "eventRulerRemove");
    case 3:
      return notAvailable(r, "eventRulerMove");
    case 4:
      return notAvailable(r, "eventRulerActivate");
    case 5:
      if (r.u16(0) % 2) return bad(r, "odd UTF-16 name");
      return notAvailable(r, "eventRulerChangeName");
    case 6:
      return notAvailable(r, "eventRulerChangeDens");
    case 7:
      return notAvailable(r, "eventRulerVisible");
    case 8: {
      if (r.u16(0) % 2) return bad(r, "odd UTF-16 name");
      // Least data size in bytes for each kind; entry 0 only fills the place of a kind that does
      // not exist.
      static const uint32_t need[7] = {0, 248, 248, 248, 14, 14, 60};
      // Must stay ahead of the lookup below, which would otherwise index outside need. A kind of 7
      // therefore counts as nothing to paste, not as damage.
      if (kind < 1 || kind > 6) return true;  // nothing pasted, as recorded
      // A data part shorter than its kind's record is damage, not a smaller ruler.
      if (r.u16(2) < need[kind]) return bad(r, "ruler data shorter than its kind");
      return notAvailable(r, "eventPasteNewRuler");
    }
    case 16:
      // One point, in bytes 8 to 15.
      if (!finiteFloats(r, 8, 2)) return bad(r, "point not finite");
      return notAvailable(r, "eventPersMove");
    case 17:
      // Eight floats, in bytes 6 to 37.
      if (!finiteFloats(r, 6, 8)) return bad(r, "point not finite");
      return notAvailable(r, "eventPersMoveFloor");
    case 18:
      if (!std::isfinite(r.f32(2))) return bad(r, "angle not finite");
      return notAvailable(r, "eventPersRot");
    case 19:
      // Unlike pasting, a kind outside 1 to 3 is an error here, because these options only fit the
      // three perspective rulers.
      if (kind < 1 || kind > 3) return bad(r, "perspective options for another ruler kind");
      return notAvailable(r, "eventPersChangeOption");
    case 33:
      if (!std::isfinite(r.f32(0))) return bad(r, "angle not finite");
      return notAvailable(r, "eventParallelRulerEdit");
    case 34:
      return notAvailable(r, "eventParallelChangeOption");
    case 35:
      if (!finiteFloats(r, 0, 2)) return bad(r, "point not finite");
      return notAvailable(r, "eventRadiantRulerMove");
    case 36:
      return notAvailable(r, "eventRadiantChangeOption");
    case 37:
      return notAvailable(r, "eventParallelChangeSnapWay");
    case 38:
      if (!finiteFloats(r, 2, 2)) return bad(r, "size not finite");
      return notAvailable(r, "eventCircleRulerEditMove");
    case 39:
      // Three floats from byte 0, where the neighbouring circle codes have two at bytes 2 and 4.
      if (!finiteFloats(r, 0, 3)) return bad(r, "size not finite");
      return notAvailable(r, "eventCircleRulerEditOpt");
    case 40:
      if (!finiteFloats(r, 4, 2)) return bad(r, "size not finite");
      return notAvailable(r, "eventCircleRulerChangeOption");
    default:
      return unknown(r);
  }
}

// Filters replay with the filter engine, which this program does not have yet.
bool CEventPlayer::playFilter(const TRec& r) {
  // Only group 38 has its length tested, with 50 bytes as the least; records of other groups go on
  // whatever their size.
  if (r.head.group == 38 && r.size() < 50) return shortRead(r);
  return notAvailable(r, "filter playback");
}

}  // namespace zv
