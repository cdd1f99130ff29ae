// Script lines of `zvtool doc` for the layer attribute, group, link, mask and set
// commands. Each runs the document's recorded command (undo and event on). `opacity` and
// `group` are the lines of doc_basic.cpp.
#include <string>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// Turns words of a script line into calls on the document's paper for layers, clipping groups,
// groups, links, masks and sets. A handler first parses its words into numbers, then checks limits
// the shared parser cannot express, and only then calls the paper, so a malformed line ends in
// kBadLine before the document is touched. The paper's own yes or no becomes kDone or kRefused.
// The handlers keep no state between lines; what one line changes reaches the next through the
// paper alone. The macros at the end tie the handlers to their script words.
constexpr int64_t kMaxIdx = 9999;

// For the answer of a paper command that has actually run; a line with bad words has to return
// kBadLine before it gets here, or a typing error would look like a refusal by the document.
Result done(bool ok) {
  return ok ? kDone : kRefused;
}

// Reads n indexes or numbers in [lo, hi] from the words.
bool ints(const Args& a, size_t n, int64_t lo, int64_t hi, int32_t* out, std::string& why) {
  // Tested first so that the loop never asks for a word that isn't there. Surplus words are let
  // through on purpose of the callers that read on by themselves: mask, setnew and setfrom take
  // further words after their numbers.
  if (a.size() < n) {
    why = "missing argument";
    return false;
  }
  // Stops at the first bad word, with the reason left in why; entries of out before it are already
  // written, so a caller must drop the whole array on false.
  for (size_t i = 0; i < n; ++i)
    if (!argInt(a, i, lo, hi, out[i], why)) return false;
  return true;
}

// Declares v in the calling handler and returns from that handler on failure, so it fits once per
// scope and needs parameters named a and why. One range covers the n numbers, which is why
// handlers with signed offsets call argInt themselves. The array has at least one element because
// a zero-length array is not valid C++.
#define ZV_INTS(n, lo, hi)           \
  int32_t v[(n) > 0 ? (n) : 1] = {}; \
  if (!ints(a, (n), (lo), (hi), v, why)) return kBadLine

Result clip(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventLayerClipping(v[0], true));
}
Result release(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventReleaseClippingGroup(v[0], true));
}
Result bindclip(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  // Hands over the document's own bind version, so the merge follows what the paper reports rather
  // than a fixed number; bindclipOld calls a command that takes no version.
  return done(c.paper.eventBindClippingGroupEx(v[0], int32_t(c.paper.LayerBindVersion()), true));
}
// The clipping group merged the oldest way.
Result bindclipOld(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventBindClippingGroup(v[0], true));
}
Result show(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  // The shared range lets 0 to 9999 through for a flag, so any nonzero number counts as 1; the
  // other 0|1 lines work the same way.
  return done(c.paper.EventLayerVisible(v[0], v[1] != 0, true));
}
Result visonly(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventLayerVisOnlyEx(v[0], true));
}
Result visall(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventLayerVisAll(v[0], v[1] != 0, true));
}
Result visflip(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventLayerVisFlip(v[0], true));
}
Result dither(Context& c, const Args& a, std::string& why) {
  ZV_INTS(3, 0, kMaxIdx);
  // Must come before the cast to uint8_t, which would wrap: 256 would turn into 0 and 300 into 44
  // without a word.
  if (v[2] > 255) {
    why = "dither above 255";
    return kBadLine;
  }
  return done(c.paper.eventLayerDither(v[0], v[1] != 0, uint8_t(v[2]), true));
}
Result mode(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  // Keeps numbers outside the blend mode list from being cast to TLayerMode; LM_COUNT itself is
  // already too high.
  if (v[1] >= LM_COUNT) {
    why = "no such blend mode";
    return kBadLine;
  }
  return done(c.paper.EventLayerMode(v[0], TLayerMode(v[1]), true));
}
Result cutoutside(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  // The command works on the active layer, as the window calls it; a refused one leaves
  // the layer that was active before, since nothing of it was recorded.
  const int32_t was = c.paper.ActiveLayer();
  // Has to precede the cut. On success the layer stays active, so later lines that use the active
  // layer work on this one.
  c.paper.EventLayerActive(c.paper.FlowImage(), v[0], emLayerImage);
  if (c.paper.eventLayerCutOutsideEx(c.paper.FlowImage(), v[0], true)) return kDone;
  // With layer 4 active, a refused cut on layer 2 finds 2 active and switches back to 4. If the
  // layer was active already, nothing is switched.
  if (c.paper.ActiveLayer() != was) c.paper.EventLayerActive(c.paper.FlowImage(), was, emLayerImage);
  return kRefused;
}
Result groupvis(Context& c, const Args& a, std::string& why) {
  ZV_INTS(3, 0, kMaxIdx);
  return done(c.paper.eventLayerGroupVisible(v[0], v[1], v[2] != 0, true));
}
Result groupinsert(Context& c, const Args& a, std::string& why) {
  ZV_INTS(3, 0, kMaxIdx);
  // Passed in the order of the words: source index, count, destination.
  return done(c.paper.eventLayerGroupInsert(c.paper.FlowImage(), v[0], v[1], v[2], true));
}
Result groupdelete(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  // Reached by the word group-dissolve; group-delete leads to groupdellayers instead, so the
  // function names and script words must not be matched by ear.
  return done(c.paper.eventLayerGroupDelete(c.paper.FlowImage(), v[0], true));
}
Result groupbind(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventLayerGroupBind(c.paper.FlowImage(), v[0], v[1], true));
}
Result groupdellayers(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventGroupDelLayers(c.paper.FlowImage(), v[0], v[1], true));
}
// IDX CNT DX DY [MIDX]: a group move; a selection index moves that selection along.
Result groupshift(Context& c, const Args& a, std::string& why) {
  int32_t idx, cnt, dx, dy, midx = -1;
  // The count starts at 1 while indexes start at 0, and offsets may be negative. The words 2 3 -10
  // 5 give index 2, count 3 and offset {-10, 5}, with midx left at -1 because there is no fifth
  // word.
  if (!argInt(a, 0, 0, kMaxIdx, idx, why) || !argInt(a, 1, 1, kMaxIdx, cnt, why) ||
      !argInt(a, 2, -32767, 32767, dx, why) || !argInt(a, 3, -32767, 32767, dy, why) ||
      (a.size() > 4 && !argInt(a, 4, 0, kMaxIdx, midx, why)))
    return kBadLine;
  return done(c.paper.eventLayerGroupSelectMove(c.paper.FlowImage(), idx, midx, cnt, {dx, dy}, true));
}
Result linkshift(Context& c, const Args& a, std::string& why) {
  int32_t idx, dx, dy, midx = -1;
  // Like groupshift but without a count, so the optional selection index is the fourth word, not
  // the fifth.
  if (!argInt(a, 0, 0, kMaxIdx, idx, why) || !argInt(a, 1, -32767, 32767, dx, why) ||
      !argInt(a, 2, -32767, 32767, dy, why) || (a.size() > 3 && !argInt(a, 3, 0, kMaxIdx, midx, why)))
    return kBadLine;
  return done(c.paper.eventLayerLinkSelectMove(c.paper.FlowImage(), idx, midx, {dx, dy}, true));
}
Result link(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventLayerLink(v[0], v[1], true));
}
Result mask(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  // The exact size is tested before a[1] is read, and a surplus word is refused too, unlike in
  // most handlers built on ZV_INTS.
  if (a.size() != 2 || (a[1] != "hide" && a[1] != "reveal" && a[1] != "alpha")) {
    why = "expected hide, reveal or alpha";
    return kBadLine;
  }
  // Needs its own command, since this mask comes from the layer's transparency and not from a
  // fixed lmHide or lmReveal kind.
  if (a[1] == "alpha") return done(c.paper.EventLayerMaskCreateFromTransparency(v[0], true));
  return done(c.paper.EventLayerMaskCreate(v[0], a[1] == "hide" ? lmHide : lmReveal, true));
}
Result maskdelete(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.EventLayerMaskDelete(v[0], true));
}
Result maskmerge(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.EventLayerMaskMerge(v[0], true));
}
Result maskmove(Context& c, const Args& a, std::string& why) {
  // Done by hand because the index and the signed offsets need different ranges, which ZV_INTS
  // cannot give.
  if (a.size() < 3) {
    why = "missing argument";
    return kBadLine;
  }
  int32_t idx, dx, dy;
  if (!argInt(a, 0, 0, kMaxIdx, idx, why) || !argInt(a, 1, -32767, 32767, dx, why) ||
      !argInt(a, 2, -32767, 32767, dy, why))
    return kBadLine;
  // Only the exact word sel turns the flag on; another fourth word is treated as if it were
  // absent.
  return done(c.paper.EventLayerMaskMove(idx, dx, dy, a.size() > 3 && a[3] == "sel", true));
}
Result masklink(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.EventLayerMaskLink(v[0], v[1] != 0, true));
}
Result maskenable(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.EventLayerMaskEnable(v[0], v[1] != 0, true));
}
Result setnew(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  // The caption is the third word alone; without it the paper supplies its default.
  const std::string caption = a.size() > 2 ? a[2] : c.paper.getLayersetDefaultCaption();
  // A mode number of LM_COUNT or more falls back to LM_STD here, whereas mode and setfrom reject
  // the line.
  return done(c.paper.eventLayersetCreate(v[0], TLayerMode(v[1] < LM_COUNT ? v[1] : LM_STD), caption, true));
}
Result setfrom(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  std::vector<int32_t> list;
  // Starts after the index and mode: the words 5 0 2 3 give v = {5, 0} and list = {2, 3}. With no
  // further words the list goes to the paper empty.
  for (size_t i = 2; i < a.size(); ++i) {
    int32_t k;
    if (!argInt(a, i, 0, kMaxIdx, k, why)) return kBadLine;
    list.push_back(k);
  }
  if (v[1] >= LM_COUNT) {
    why = "no such blend mode";
    return kBadLine;
  }
  return done(c.paper.eventLayersetCreateFromSelectedLayers(v[0], TLayerMode(v[1]),
                                                            c.paper.getLayersetDefaultCaption(), list, true));
}
Result setdelete(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  return done(c.paper.eventLayersetDelete(v[0], true));
}
Result setmove(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventLayersetInsert(v[0], v[1], true));
}
Result setdup(Context& c, const Args& a, std::string& why) {
  ZV_INTS(2, 0, kMaxIdx);
  return done(c.paper.eventLayersetDuplicate(v[0], v[1] != 0, true));
}
Result setmerge(Context& c, const Args& a, std::string& why) {
  ZV_INTS(1, 0, kMaxIdx);
  // Uses the document's bind version, as bindclip does for clipping groups.
  return done(c.paper.eventLayersetMerge(v[0], int32_t(c.paper.LayerBindVersion()), true));
}

}  // namespace

// The quoted word is what scripts write, so changing it breaks existing scripts, while the handler
// named last can be renamed freely. The usage text has to be kept in step with the parsing by
// hand.
ZVDOC_LINE(clip, "clip", "IDX", clip);
ZVDOC_LINE(release, "clip-release", "IDX", release);
ZVDOC_LINE(bindclip, "clip-bind", "IDX", bindclip);
ZVDOC_LINE(bindclip_old, "clip-bind-old", "IDX", bindclipOld);
ZVDOC_LINE(show, "visible", "IDX 0|1", show);
ZVDOC_LINE(visonly, "vis-only", "IDX", visonly);
ZVDOC_LINE(visall, "vis-all", "IDX 0|1", visall);
ZVDOC_LINE(visflip, "vis-flip", "IDX", visflip);
ZVDOC_LINE(dither, "dither", "IDX 0|1 0..255", dither);
ZVDOC_LINE(mode, "mode", "IDX MODE", mode);
ZVDOC_LINE(cutoutside, "cut-outside", "IDX", cutoutside);
ZVDOC_LINE(groupvis, "group-visible", "IDX CNT 0|1", groupvis);
ZVDOC_LINE(groupinsert, "group-move", "SRC CNT DST", groupinsert);
ZVDOC_LINE(groupdelete, "group-dissolve", "IDX", groupdelete);
ZVDOC_LINE(groupbind, "group-bind", "IDX CNT", groupbind);
ZVDOC_LINE(groupdellayers, "group-delete", "IDX CNT", groupdellayers);
ZVDOC_LINE(link, "link", "IDX IDX", link);
ZVDOC_LINE(groupshift, "group-shift", "IDX CNT DX DY [MIDX]", groupshift);
ZVDOC_LINE(linkshift, "link-shift", "IDX DX DY [MIDX]", linkshift);
ZVDOC_LINE(mask, "mask", "IDX hide|reveal|alpha", mask);
ZVDOC_LINE(maskdelete, "mask-delete", "IDX", maskdelete);
ZVDOC_LINE(maskmerge, "mask-apply", "IDX", maskmerge);
ZVDOC_LINE(maskmove, "mask-move", "IDX DX DY [sel]", maskmove);
ZVDOC_LINE(masklink, "mask-link", "IDX 0|1", masklink);
ZVDOC_LINE(maskenable, "mask-enable", "IDX 0|1", maskenable);
ZVDOC_LINE(setnew, "set", "IDX MODE [CAPTION]", setnew);
ZVDOC_LINE(setfrom, "set-around", "IDX MODE IDX...", setfrom);
ZVDOC_LINE(setdelete, "set-delete", "END", setdelete);
ZVDOC_LINE(setmove, "set-move", "END DST", setmove);
ZVDOC_LINE(setdup, "set-duplicate", "END 0|1", setdup);
ZVDOC_LINE(setmerge, "set-merge", "END", setmerge);
