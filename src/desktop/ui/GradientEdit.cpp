/*
 * Draws and edits a horizontal gradient held as an ordered list of stops, the first at 0 and the
 * last at 1. Edits change FStops, then render() repaints the strip into FWork and drawHandles()
 * composes the strip and markers into FImage, which paintEvent only copies out. Two neighbouring
 * stops can be joined into a pair that shares one position and moves as one; the flag sits on the
 * left stop. Mouse presses select or add a stop, drags move it, and a release outside the widget
 * removes it. Colour slot groups are the exchange format in both directions.
 */
#include "ui/GradientEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Appearance.h"
#include "ui/zVUI.h"

namespace zv {

static TColorPickerValue clampedPickerValue(float r, float g, float b) {
  return PickerValueFromRGB(std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f));
}

// FStops and FSelectIndex must be valid before the first layout(), because drawHandles() indexes
// the selected stop without a check. layout() is called directly because Qt holds back the resize
// event of a widget that is not yet visible.
TGradientEdit::TGradientEdit(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  FImage.SetColor(Theme3DFace);
  FWork.SetColor(Theme3DFace);
  FStops.resize(2);
  FStops[0] = {0, gepCustom, Foreground, 1, false};
  FStops[1] = {1, gepCustom, Background, 1, false};
  resize(200, 24);
  layout();
}

// The strip is 13 pixels narrower than the image and starts at x = 6, which leaves room for half a
// marker beyond each end. Very small widgets still get a 32 by 17 image, so the inner sizes stay
// positive.
void TGradientEdit::layout() {
  const int W = width() <= 32 ? 32 : width(), H = height() < 18 ? 17 : height();
  FImage.SetSize(W, H);
  FWork.SetSize(W - 13, H);
  FInnerRect = {6, 0, 6 + W - 13, H};
  render();
  drawHandles();
}
void TGradientEdit::resizeEvent(QResizeEvent*) { layout(); }

// Repaints before calling OnChange, so a listener finds stops and image in step. Changes of
// selection alone skip this and only redraw the markers.
void TGradientEdit::changed(bool fire) {
  render();
  drawHandles();
  if (fire && OnChange) OnChange(this);
}

// Foreground and background stops take the edit's current colours, not the copy in FColor, so they
// follow a change of those colours at the next render. Opacity is rounded to a byte: 0.5 gives
// 128.
TColor32 TGradientEdit::StopColor(int i) const {
  const TGradientEditPos& s = FStops[size_t(i)];
  const TColorPickerValue& c = s.FType == gepForeground ? Foreground : s.FType == gepBackground ? Background : s.FColor;
  return WithAlpha(PickerValueToARGB(c, 0), uint8_t(int(s.FOpaque * 255 + 0.5f)));
}

void TGradientEdit::render() {
  const int w = FWork.Width(), h = FWork.Height();
  FWork.Clear();
  FWork.DrawRectangle({0, 0, w, h}, 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendReplace);
  // A checkerboard of 4 pixel squares inside the one pixel border, which shows through where stops
  // are not opaque.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      FWork.SetPixel(x, y, (((x - 1) / 4) % 2) == (((y - 1) / 4) % 2) ? 0xFFFFFFFFu : 0xFFCCCCCCu);
  const int cw = w - 2;
  int start = 1;
  for (int k = 1; k < Count(); ++k) {
    // Column 1 is position 0 and the end is exclusive. With w = 187 and cw = 185, a stop at 0.5
    // ends its segment at int(92.5 + 1.5) = 94, and one at 1 ends it at 186, just before the right
    // border.
    const int end = std::min(int(float(cw) * FStops[size_t(k)].FPosition + 1.5f), w - 1);
    if (end > start && !FStops[size_t(k - 1)].FUnionRight) {
      const TColor32 c0 = StopColor(k - 1), c1 = StopColor(k);
      for (int x = start; x < end; ++x) {
        // Runs from exactly 0 in the first column to exactly 1 in the last, so both stop colours
        // appear unmixed. A segment one column wide would divide by zero and takes the right
        // colour instead.
        const float t = end - start > 1 ? float(x - start) / float(end - start - 1) : 1.0f;
        const TColor32 c = LerpColor32(c0, c1, t);
        for (int y = 1; y < h - 1; ++y)
          TMemoryGraphic::PaintPixel(*FWork.Seek(x, y), WithAlpha(c, 255), float(AlphaOf(c)) / 255, BlendLinear, BlendKeep);
      }
    }
    // Never steps back, so a stop lying left of its predecessor cannot paint over columns already
    // done.
    start = std::max(start, end);
  }
}

// Left edge of a marker in the image. Its centre lies 7 pixels further right: 6 for the strip's
// offset and 1 for its border, the same 7 the mouse code subtracts.
int TGradientEdit::HandleX(int i) const { return int(float(InnerWidth() - 2) * FStops[size_t(i)].FPosition + 0.5f); }

void TGradientEdit::drawHandles() {
  FImage.Clear();
  FImage.BlendImage(6, 0, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendKeep);
  const int y = (FImage.Height() - 15) / 2 + 1;
  const TSharedControlImages& sc = SharedControlImages();
  auto draw = [&](int i) {
    const bool joined = FStops[size_t(i)].FUnionRight, sel = i == FSelectIndex;
    const TMemoryGraphic& img = joined ? (sel ? sc.GradientHandleJoinedSelected : sc.GradientHandleJoined)
                                       : (sel ? sc.GradientHandleSelected : sc.GradientHandle);
    FImage.BlendImage(HandleX(i), y, img.Width(), img.Height(), img, 0, 0, BlendLinear, BlendLinear);
  };
  // The selected marker is normally drawn last, on top of its neighbours. While it is dragged
  // outside the widget it goes underneath them.
  if (FInvalid) draw(FSelectIndex);
  // The right stop of a pair has no marker of its own; the joined image at the left stop stands
  // for both.
  for (int i = 0; i < Count(); ++i)
    if (i != FSelectIndex && !(i > 0 && FStops[size_t(i - 1)].FUnionRight)) draw(i);
  if (!FInvalid) draw(FSelectIndex);
  update();
}

void TGradientEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, true);
}

// Leaves the join flag alone and does not call OnChange. The position is stored unclamped, so the
// caller must keep the stops in order and the two halves of a pair equal.
void TGradientEdit::SetItem(int i, const TGradientEditPos& item) {
  if (!IsValidIndex(i)) return;
  TGradientEditPos& s = FStops[size_t(i)];
  s.FPosition = item.FPosition;
  s.FType = item.FType;
  s.FColor = item.FColor;
  s.FOpaque = item.FOpaque;
  changed(false);
}

void TGradientEdit::SetSelectIndex(int v) {
  if (!IsValidIndex(v)) return;
  if (v > 0 && FStops[size_t(v - 1)].FUnionRight) --v;  // a pair is selected by its left stop
  FSelectIndex = v;
  drawHandles();
  if (OnChange) OnChange(this);
}

// Finds the neighbours outside a pair, and the partner or -1. With stops 1 and 2 joined, both i =
// 1 and i = 2 give left 0 and right 3. Either neighbour may be out of range, so callers check
// before indexing.
void TGradientEdit::GetSibling(int& left, int& right, int i, int& partner) const {
  partner = -1;
  left = i - 1;
  right = i + 1;
  if (FStops[size_t(i)].FUnionRight) {
    partner = i + 1;
    right = i + 2;
  } else if (i > 0 && FStops[size_t(i - 1)].FUnionRight) {
    partner = i - 1;
    left = i - 2;
  }
}

// On a side without a neighbour the limit is the stop's own position.
void TGradientEdit::GetRange(int i, float& mn, float& mx) const {
  i = fix(i);
  int l, r, partner;
  GetSibling(l, r, i, partner);
  mn = IsValidIndex(l) ? FStops[size_t(l)].FPosition : FStops[size_t(i)].FPosition;
  mx = IsValidIndex(r) ? FStops[size_t(r)].FPosition : FStops[size_t(i)].FPosition;
}

bool TGradientEdit::SetPosition(int i, float v) {
  i = fix(i);
  if (!CanMove(i)) return false;
  int l, r, partner;
  GetSibling(l, r, i, partner);
  // The first and last stop lack a neighbour on one side, so they cannot be moved and stay at 0
  // and 1.
  if (!IsValidIndex(l) || !IsValidIndex(r)) return false;
  float mn, mx;
  GetRange(i, mn, mx);
  // Clamping to the neighbours keeps FStops sorted, which the drawing and the search in AddStop()
  // rely on.
  v = std::clamp(v, mn, mx);
  FStops[size_t(i)].FPosition = v;
  if (partner >= 0) FStops[size_t(partner)].FPosition = v;
  changed();
  return true;
}

bool TGradientEdit::SetType(TGradientEditPosType t, int i) {
  i = fix(i);
  TGradientEditPos& s = FStops[size_t(i)];
  if (s.FType == t) return false;
  s.FType = t;
  // The colour is copied so that a later switch to gepCustom, which leaves FColor alone, starts
  // from the colour taken here.
  if (t == gepForeground) s.FColor = Foreground;
  if (t == gepBackground) s.FColor = Background;
  changed();
  return true;
}

bool TGradientEdit::SetColor(const TColorPickerValue& c, int i) {
  i = fix(i);
  // Only custom stops accept a colour; the type has to be set to gepCustom first.
  if (FStops[size_t(i)].FType != gepCustom) return false;
  FStops[size_t(i)].FColor = c;
  changed();
  return true;
}

bool TGradientEdit::SetOpaque(int i, float v) {
  i = fix(i);
  if (FStops[size_t(i)].FOpaque == v) return false;
  FStops[size_t(i)].FOpaque = v;
  changed();
  return true;
}

TGradientEditUnion TGradientEdit::GetUnion(int i) const {
  if (i <= 0 || i >= Count() - 1) return geuNone;
  if (FStops[size_t(i)].FUnionRight) return geuRight;
  if (FStops[size_t(i - 1)].FUnionRight) return geuLeft;
  return geuNone;
}

// Both stops must be inner ones and neither may already belong to a pair, so three stops never
// chain. With four stops only i = 1 qualifies.
bool TGradientEdit::CanUnionRight(int i) const {
  return i > 0 && i < Count() - 2 && !FStops[size_t(i - 1)].FUnionRight && !FStops[size_t(i)].FUnionRight &&
         !FStops[size_t(i + 1)].FUnionRight;
}

bool TGradientEdit::UnionRight(int i) {
  i = fix(i);
  if (!CanUnionRight(i)) return false;
  FStops[size_t(i)].FPosition = FStops[size_t(i + 1)].FPosition;
  FStops[size_t(i)].FUnionRight = true;
  changed();
  return true;
}

bool TGradientEdit::UnionLeft(int i) {
  i = fix(i);
  if (!CanUnionLeft(i)) return false;
  // Stop i jumps to its left neighbour, and the flag goes on that neighbour because a pair is
  // marked on its left stop.
  FStops[size_t(i)].FPosition = FStops[size_t(i - 1)].FPosition;
  FStops[size_t(i - 1)].FUnionRight = true;
  --FSelectIndex;
  changed();
  return true;
}

// Clears both flags because i may be either half of the pair. The two stops keep their common
// position until one is moved.
void TGradientEdit::DisUnion(int i) {
  i = fix(i);
  FStops[size_t(i)].FUnionRight = false;
  if (i > 0) FStops[size_t(i - 1)].FUnionRight = false;
  changed();
}

bool TGradientEdit::MoveCenter(int i) {
  i = fix(i);
  if (!CanMove(i)) return false;
  int l, r, partner;
  GetSibling(l, r, i, partner);
  if (!IsValidIndex(l) || !IsValidIndex(r)) return false;
  // Halfway between the neighbours outside the pair: 0.2 and 0.6 give 0.4, for the stop and its
  // partner alike.
  const float m = (FStops[size_t(l)].FPosition + FStops[size_t(r)].FPosition) / 2;
  FStops[size_t(i)].FPosition = m;
  if (partner >= 0) FStops[size_t(partner)].FPosition = m;
  changed();
  return true;
}

void TGradientEdit::FlipPosition() {
  const int n = Count();
  std::vector<TGradientEditPos> out(FStops.rbegin(), FStops.rend());
  // Reads the old FStops while filling the copy, so the list may be replaced only after both
  // loops.
  for (int k = 0; k < n; ++k) out[size_t(k)].FPosition = 1 - FStops[size_t(n - 1 - k)].FPosition;
  out[0].FPosition = 0;
  out[size_t(n - 1)].FPosition = 1;
  // Every stop takes the join flag of the stop that now follows it, so pairs stay pairs.
  for (int k = 0; k < n; ++k) out[size_t(k)].FUnionRight = k < n - 2 ? FStops[size_t(n - 2 - k)].FUnionRight : false;
  FStops = std::move(out);
  FSelectIndex = n - 1 - FSelectIndex;
  changed();
}

bool TGradientEdit::CanSplit(int i, int n) const { return i >= 0 && i < Count() - 1 && n >= 1 && Capacity >= Count() + n; }

// Divides the gap after stop i into n equal parts by adding n - 1 stops: from 0.2 to 0.8 with n =
// 3 they land at 0.4 and 0.6. For a joined stop the gap begins after its partner.
bool TGradientEdit::Split(int i, int n) {
  if (!CanSplit(i, n)) return false;
  int l, r, partner;
  GetSibling(l, r, i, partner);
  const int next = FStops[size_t(i)].FUnionRight ? i + 2 : i + 1;
  // Both positions are taken before the loop, since each AddStop() shifts the indices.
  const float p = FStops[size_t(i)].FPosition, q = FStops[size_t(std::min(next, Count() - 1))].FPosition;
  for (int k = 1; k < n; ++k) AddStop(false, p + float(k) * (q - p) / float(n));
  changed();
  return true;
}

// Stop i receives the type, colour and opacity of stop j; position and join flag stay with i.
bool TGradientEdit::CopyColor(int i, int j) {
  if (!IsValidIndex(i) || !IsValidIndex(j)) return false;
  FStops[size_t(i)].FType = FStops[size_t(j)].FType;
  FStops[size_t(i)].FColor = FStops[size_t(j)].FColor;
  FStops[size_t(i)].FOpaque = FStops[size_t(j)].FOpaque;
  changed();
  return true;
}

bool TGradientEdit::ExchangeColor(int i, int j) {
  if (!IsValidIndex(i) || !IsValidIndex(j)) return false;
  TGradientEditPos &a = FStops[size_t(i)], &b = FStops[size_t(j)];
  std::swap(a.FType, b.FType);
  std::swap(a.FColor, b.FColor);
  std::swap(a.FOpaque, b.FOpaque);
  changed();
  return true;
}

int TGradientEdit::AddStop(bool select, float p) {
  if (p < 0 || p > 1) return -1;
  // Only inner stops are searched, so the new stop always lands between the first and the last. At
  // an equal position it goes before the existing stop, which also keeps it from separating a
  // pair.
  int at = Count() - 1;
  for (int k = 1; k < Count() - 1; ++k)
    if (FStops[size_t(k)].FPosition >= p) {
      at = k;
      break;
    }
  // L and R point into FStops and are invalid after the insert, so the new stop is completed
  // first.
  const TGradientEditPos &L = FStops[size_t(at - 1)], &R = FStops[size_t(at)];
  const float span = R.FPosition - L.FPosition;
  // Two neighbours at practically the same position give no usable ratio, so their colours are
  // mixed half and half.
  const float t = span <= 1.1920929e-7f ? 0.5f : (p - L.FPosition) / span;
  TGradientEditPos s;
  s.FPosition = p;
  s.FType = L.FType == R.FType && L.FType != gepCustom ? L.FType : gepCustom;
  if (s.FType == gepForeground)
    s.FColor = Foreground;
  else if (s.FType == gepBackground)
    s.FColor = Background;
  else
    s.FColor = clampedPickerValue(L.FColor.rgb.r + t * (R.FColor.rgb.r - L.FColor.rgb.r),
                                 L.FColor.rgb.g + t * (R.FColor.rgb.g - L.FColor.rgb.g),
                                 L.FColor.rgb.b + t * (R.FColor.rgb.b - L.FColor.rgb.b));
  s.FOpaque = L.FOpaque + t * (R.FOpaque - L.FOpaque);
  FStops.insert(FStops.begin() + at, s);
  // Keeps the same stop selected when the new one is inserted at or before it.
  if (at <= FSelectIndex && !select) ++FSelectIndex;
  render();
  if (select)
    SetSelectIndex(at);
  else
    drawHandles();
  return at;
}

bool TGradientEdit::RemoveStop(int i) {
  if (i <= 0 || i >= Count() - 1) return false;
  // A pair is removed as a whole, whichever half is given. The limits below keep the first and
  // last stop in place even if one carries or receives a join.
  int first = i, last = i;
  if (FStops[size_t(i)].FUnionRight) last = i + 1;
  if (FStops[size_t(i - 1)].FUnionRight) first = i - 1;
  first = std::max(first, 1);
  last = std::min(last, Count() - 2);
  FStops.erase(FStops.begin() + first, FStops.begin() + last + 1);
  // The stop before the gap must not become joined to whatever now follows it.
  FStops[size_t(first - 1)].FUnionRight = false;
  render();
  FSelectIndex = std::clamp(first - 1, 0, Count() - 1);
  SetSelectIndex(FSelectIndex);
  return true;
}

static TGradientEditPos fromSlot(const sCRSlot& s) {
  TGradientEditPos p;
  // Slot positions are fixed point with 65536 as 1, so 32768 becomes 0.5. The top byte of the
  // colour holds the type, and a union_ of 0 means joined to the next slot.
  p.FPosition = float(s.left) / 65536;
  const uint8_t kind = uint8_t(s.col >> 24);
  p.FType = kind == 0 ? gepForeground : kind == 1 ? gepBackground : gepCustom;
  p.FColor = clampedPickerValue(float(s.col & 0xFF) / 255, float(s.col >> 8 & 0xFF) / 255, float(s.col >> 16 & 0xFF) / 255);
  p.FOpaque = float(s.opaque) / 255;
  p.FUnionRight = s.union_ == 0;
  return p;
}

void TGradientEdit::SetColorSlotGroup(const CColorSlotGroup& g) {
  // Index 0 is valid for whatever number of stops the group brings.
  FSelectIndex = 0;
  if (OnChange) OnChange(this);
  const int last = g.SlotMaxIdx();
  // An end slot that is missing, unused or disabled leaves the current end stop's colour in place;
  // such inner slots are dropped.
  if (const sCRSlot* s = g.getSlot(0); s && s->used && s->enable) FStops.front() = fromSlot(*s);
  std::vector<TGradientEditPos> inner;
  for (int i = 1; i < last; ++i)
    if (const sCRSlot* s = g.getSlot(i); s && s->used && s->enable) inner.push_back(fromSlot(*s));
  TGradientEditPos first = FStops.front(), end = FStops.back();
  if (const sCRSlot* s = g.getSlot(last); last > 0 && s && s->used && s->enable) end = fromSlot(*s);
  // The ends are forced to 0 and 1 whatever the slots say, and the last stop loses its join
  // because nothing follows it.
  first.FPosition = 0;
  end.FPosition = 1;
  FStops.clear();
  FStops.push_back(first);
  FStops.insert(FStops.end(), inner.begin(), inner.end());
  FStops.push_back(end);
  FStops.back().FUnionRight = false;
  changed();
}

bool TGradientEdit::GetColorSlotGroup(CColorSlotGroup& target) const {
  if (Count() < 2) return false;
  CColorSlotGroup g(Count());
  for (int i = 0; i < Count(); ++i) {
    const TGradientEditPos& p = FStops[size_t(i)];
    sCRSlot s{};
    s.enable = s.used = 1;
    s.id = i;
    s.left = int32_t(p.FPosition * 65536 + 0.5f);
    const float next = i + 1 < Count() ? FStops[size_t(i + 1)].FPosition : 0.0f;
    // Taken from the rounded edges, so that neighbouring slots meet exactly: stops at 0.25 and 0.5
    // give left 16384 and width 16384.
    s.width = int32_t(next * 65536 + 0.5f) - s.left;
    s.rate = 65536;
    const uint32_t kind = p.FType == gepForeground ? 0 : p.FType == gepBackground ? 1 : 255;
    s.col = SwapRedBlue(PickerValueToARGB(p.FColor, 255)) | kind << 24;  // slots keep red in the low byte
    s.opaque = uint8_t(int(p.FOpaque * 255 + 0.5f));
    s.union_ = p.FUnionRight ? 0 : 1;
    g.setColor(i, s);
  }
  g.refresh();
  // The target's own name is put on the temporary group first, so copying everything over does not
  // rename it.
  g.setName(target.getName());
  return g.CopyAll(&target);
}

TGradientEditCommand TGradientEdit::GetCommandType(int X) const {
  for (int i = 0; i < Count(); ++i) {
    const int a = HandleX(i);
    if (a <= X && X <= a + 14) return gecSelect;
  }
  return gecAdd;
}

// Picks the stop whose marker centre is closest, which settles clicks where markers overlap. With
// a = 185, stops at 0, 0.5 and 1 and X = 60, b is 53, nearer to 92.5 than to 0, so stop 1 is
// returned. A tie goes left.
int TGradientEdit::GetNearestIndex(int X) const {
  const int a = InnerWidth() - 2;
  if (X < 8) return 0;
  if (X - 7 >= a) return Count() - 1;
  const float b = float(X - 7);
  for (int i = 0; i + 1 < Count(); ++i) {
    const float l = float(a) * FStops[size_t(i)].FPosition, r = float(a) * FStops[size_t(i + 1)].FPosition;
    if (l <= b && b <= r) return b - l > r - b ? i + 1 : i;
  }
  return Count() - 1;
}

void TGradientEdit::mousePressEvent(QMouseEvent* e) {
  FDragging = false;
  if (e->button() != Qt::LeftButton) return;
  const int X = int(e->position().x());
  FLastX = X;
  if (GetCommandType(X) == gecSelect)
    SetSelectIndex(GetNearestIndex(X));
  else
    AddStop(true, float(X - 7) / float(InnerWidth() - 2));
  // Set after adding as well as selecting, so a new stop can be dragged with the same press.
  FDragging = true;
}

void TGradientEdit::mouseMoveEvent(QMouseEvent* e) {
  const int X = int(e->position().x());
  if (!FDragging || X == FLastX) return;
  FLastX = X;
  FInvalid = !rect().contains(e->position().toPoint());
  // SetPosition() redraws when it succeeds. When it refuses, as for an end stop, the markers still
  // need redrawing because FInvalid may have changed.
  if (!SetPosition(FSelectIndex, float(X - 7) / float(InnerWidth() - 2))) drawHandles();
}

void TGradientEdit::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && FDragging) {
    // FInvalid is cleared before the redraw, so the selected marker returns to the top.
    FDragging = FInvalid = false;
    if (!rect().contains(e->position().toPoint()))
      RemoveStop(FSelectIndex);
    else
      drawHandles();
    return;
  }
  FDragging = false;
}

}  // namespace zv
