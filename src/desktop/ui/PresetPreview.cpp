/*
 * Paints small read-only previews of a pen nib, a colour, a gradient, a tone and a brush stroke.
 * In the first four a setter stores its input and calls Refresh, which has the subclass fill FWork
 * through RenderPreview and then lets DrawImages compose frame and content into FImage for
 * paintEvent. The brush stroke preview stands apart from that base: SetPaintParam stores the
 * brush, paintSample lays a background and runs a synthetic stroke over it, and paintEvent copies
 * the buffer to the screen. Both kinds draw into buffers kept between paints, so a change shows
 * only after its buffer is redrawn.
 */
#include "ui/PresetPreview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "pixels/gutil.h"
#include "pixels/vtcDab.h"
#include "ui/Appearance.h"

namespace zv {

TPresetPreview::TPresetPreview(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  setAttribute(Qt::WA_TransparentForMouseEvents);  // read-only: no standard mouse events
  FImage.SetColor(Theme3DFace);
  FWork.SetColor(ThemeWindow);
  // Qt holds back the resize event of a hidden widget until it is shown, so the images get their
  // size then, or earlier if Refresh finds that they don't match.
  resize(48, 48);
}

void TPresetPreview::resizeEvent(QResizeEvent*) {
  // Ends the mutual call with Refresh, which comes here when the sizes differ; once FImage matches
  // the widget, Refresh goes on to render.
  if (FImage.Width() == width() && FImage.Height() == height()) return;
  FImage.SetSize(width(), height());
  // Leaves two pixels on each side for the frame: a 48 x 48 widget gets a 44 x 44 work image. The
  // floor of 1 keeps the size positive in a tiny widget.
  FWork.SetSize(std::max(width() - 4, 1), std::max(height() - 4, 1));
  Refresh();
}

void TPresetPreview::Refresh() {
  if (width() != FImage.Width() || height() != FImage.Height()) return resizeEvent(nullptr);
  if (!FImage.Prepared() || !FWork.Prepared()) return;
  RenderPreview();
  DrawImages();
}

// Composes from the outside in: a one-pixel shadow ring, a one-pixel ring in the window colour,
// then the content from (2, 2). At 48 x 48 the inner area runs from 2 to 46, the 44 pixels of
// FWork.
void TPresetPreview::DrawImages() {
  const int W = FImage.Width(), H = FImage.Height();
  FImage.DrawRectangle({0, 0, W, H}, 1, WithAlpha(Theme3DShadow, 255), BlendReplace, BlendReplace);
  FImage.DrawRectangle({1, 1, W - 1, H - 1}, 1, WithAlpha(ThemeWindow, 255), BlendReplace, BlendReplace);
  const TRect in{2, 2, W - 2, H - 2};
  // With the board, FWork is blended so that its transparent parts let the squares show; without
  // it, FWork simply replaces what is there.
  if (FUseCheckBoard) {
    FImage.FillCheckBoard(in, FCheckSize, FCheckColor2, FCheckColor1, BlendReplace, BlendReplace);
    FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendLinear, BlendKeep);
  } else {
    FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendReplace);
  }
  update();
}

void TPresetPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}

TPenNibPreview::TPenNibPreview(QWidget* parent) : TPresetPreview(parent) { InitShapeImageParam(FShapeImageParam); }

void TPenNibPreview::SetShapeImageParam(const TShapeImageParam& p) {
  FShapeImageParam = p;
  Refresh();
}

void TPenNibPreview::RenderPreview() {
  // FWork keeps its pixels between refreshes, so the previous nib has to go first.
  FWork.Clear();
  const TColor32 ink = WithAlpha(ThemeWindowText, 255);
  DrawShapeImage(FWork, FShapeImageParam, ink, ink, false, 1);
}

void TSwatchPreview::SetColor(TColor32 c) {
  // Alpha is forced to 255, so the swatch shows a translucent colour as solid.
  FColor = WithAlpha(c, 255);
  Refresh();
}
void TSwatchPreview::RenderPreview() {
  FWork.SetColor(FColor);
  FWork.Clear();
}

TGradientPreview::TGradientPreview(QWidget* parent) : TPresetPreview(parent) {
  FUseCheckBoard = true;
  InitGradAttr(FGradAttr);
}

// Only the pointer is kept, and a later resize renders from it again, so the gradient must outlive
// its use here or be replaced by null. The attributes are copied field by field; those not listed
// keep their InitGradAttr values.
void TGradientPreview::SetGradient(const CGradObj* g, const SGradAttr& attr) {
  FGradObj = g;
  FGradAttr.enbAttr = attr.enbAttr;
  FGradAttr.gradType = attr.gradType;
  FGradAttr.gradMap = attr.gradMap;
  FGradAttr.gradRep = attr.gradRep;
  FGradAttr.gradRepCnt = attr.gradRepCnt;
  Refresh();
}

void TGradientPreview::RenderPreview() {
  FMTC.Resize(FWork.Width(), FWork.Height());
  // Starts fully transparent, so with no gradient just the checkerboard is seen.
  FMTC.fillAll(0);
  if (FGradObj) {
    // Works on a copy because copyGradAttr changes the object, and the caller's gradient must keep
    // its own attributes.
    CGradObj shown(*FGradObj);
    shown.copyGradAttr(FGradAttr);
    DrawGradientPreview(FMTC, shown);
  }
  FWork.Copy(0, 0, FMTC.width(), FMTC.height(), reinterpret_cast<const TColor32*>(FMTC.pixel(0, 0)), 0, 0,
             FMTC.width(), FMTC.height());
}

// Keeps the pointer, not a copy: the tone must stay alive while this preview can still refresh.
// Null gives a white field.
void TTonePreview::SetTone(CPat8* tone) {
  FToneObj = tone;
  Refresh();
}

void TTonePreview::RenderPreview() {
  const int w = FWork.Width(), h = FWork.Height();
  FMTC.Resize(w, h);
  // Tone and preview coordinates match one to one, without scaling. Full ink 255 becomes grey 0,
  // and no ink becomes 255.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Ink shows dark: the grey is 255 minus the ink (the tone's own value already
      // carries its negative flag).
      const uint8_t g = FToneObj ? uint8_t(255 - FToneObj->getValue(x, y, 0)) : 255;
      *reinterpret_cast<uint32_t*>(FMTC.pixel(x, y)) = MakeColor32(g, g, g, 255);
    }
  FWork.Copy(0, 0, w, h, reinterpret_cast<const TColor32*>(FMTC.pixel(0, 0)), 0, 0, w, h);
}

// ---- brush stroke preview ------------------------------------------------------------------

TBrushStrokePreview::TBrushStrokePreview(QWidget* parent)
    : QWidget(parent), FStrokeManager6(std::make_unique<TStrokeManager>()) {
  AppearanceManager();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  preparePixelPut(FPut, SPixelPutSwitches{}, false, 4, 0);
  FStrokeManager6->SetPutContext(&FPut);
  // A constant seed, so jitter starts from the same state in each new preview.
  FStrokeManager6->SetJitterSeed(346143);
  FStrokeManager6->SetInterpolateMode(simRaw);
  FStrokeManager6->StrokeRenderer().SetSmoothLevel(0);
  FBrushParam.Init();
  resize(96, 48);
}

// Destroying the unique_ptr needs the complete TStrokeManager type, which is known here.
TBrushStrokePreview::~TBrushStrokePreview() = default;

// Fits the brush to the height: the diameter is at most H / 2 and at least 0.5, and the margin
// grows with the clamped diameter. For diameter 100, minimumDiameter 0.5 and H 48, the diameter
// becomes 24 and the margin 24 * 0.35 * 0.5 = 4.2, rounded to 4.
TBrushStrokePreview::TSampleMetrics TBrushStrokePreview::SixthMetrics(float diameter, float minimumDiameter, int H) {
  TSampleMetrics m{};
  m.diameter = std::max(std::min(diameter, float(H) / 2), 0.5f);
  m.margin = int(std::nearbyint(std::min(float(H / 2), m.diameter * 0.35f * minimumDiameter)));
  m.step = 4;
  return m;
}

// Stores the colour only; it shows after the next paintSample, for instance through UpdatePreview.
void TBrushStrokePreview::SetColor(uint32_t AColor) { FColor = AColor; }

void TBrushStrokePreview::SetPaintParam(const TPaintParam& AParam, bool AUpdatePreview, bool AUpdateShapeImage) {
  FBrushType = AParam.mode();
  FOlderParam.reset();
  // The test relies on the order of the TPaintMode values. FOlderParam was reset just before, so a
  // failed copy leaves it null and paintSample skips the older stroke.
  if (FBrushType >= pmPencil4 && FBrushType <= pmAirBrush5) {
    bool ok = false;
    auto kept = std::make_unique<TPaintParam>(AParam, ok);
    if (ok) FOlderParam = std::move(kept);
  }
  AParam.Write(FBrushParam);
  if (AUpdateShapeImage) {
    // FNibRipmap holds raw pointers into the channels of FNibRipmapOwner, so the two are dropped
    // together, pointers first.
    FNibRipmap.clear();
    FNibRipmapOwner.reset();
  }
  if (AParam.UseShapeImage()) {
    // The nib's scaled copies, shared with the set while the preview shows them.
    FBrushParam.drawPattern = 1;
    FBrushParam.nibPatternWidth = float(AParam.ShapeImageWidth());
    // Without AUpdateShapeImage an already held set is reused, so a caller that changed the nib
    // image has to pass true.
    if (AUpdateShapeImage || !FNibRipmapOwner) {
      FNibRipmapOwner = AParam.ShapeRipmaps();
      FNibRipmap.clear();
      if (FNibRipmapOwner)
        for (const auto& column : FNibRipmapOwner->columns) {
          std::vector<TChannel*> c;
          for (const auto& ch : column) c.push_back(ch.get());
          FNibRipmap.push_back(std::move(c));
        }
    }
  }
  FSetParam = true;
  // The frame comes last because paintSample repaints the background and would wipe it.
  if (AUpdatePreview) {
    paintSample();
    drawFrame();
    update();
  }
}

void TBrushStrokePreview::UpdatePreview() {
  paintSample();
  update();
}

void TBrushStrokePreview::resizeEvent(QResizeEvent*) {
  const int W = std::max(width(), 1), H = std::max(height(), 1);
  // The buffers only grow: shrinking the widget from 96 to 60 pixels leaves them 96 wide, and
  // paintEvent shows the left 60. FAlphaImage follows the same size.
  if (FPreviewImage.width() < W || FPreviewImage.height() < H) {
    FPreviewImage.Resize(std::max(W, FPreviewImage.width()), std::max(H, FPreviewImage.height()));
    FAlphaImage.Resize(FPreviewImage.width(), FPreviewImage.height());
  }
  paintSample();
}

void TBrushStrokePreview::paintEvent(QPaintEvent*) {
  if (FPreviewImage.width() <= 0 || FPreviewImage.height() <= 0) return;
  // The QImage wraps the buffer without copying, so rows must lie width * 4 bytes apart and the
  // buffer must not be resized while it is in use.
  const QImage img(reinterpret_cast<const uchar*>(FPreviewImage.pixel(0, 0)), FPreviewImage.width(), FPreviewImage.height(),
                   int(FPreviewImage.width() * 4), QImage::Format_ARGB32);
  QPainter p(this);
  p.drawImage(QPoint(0, 0), img, QRect(0, 0, width(), height()));
}

static bool isEffectMode(TPaintMode m) {
  return m == pmBlur1 || (m >= pmBlur3 && m <= pmDodge3) || (m >= pmBlur4 && m <= pmDodge4);
}
static bool isEraserMode(TPaintMode m) {
  return m == pmEraser3 || m == pmEraser4 || m == pmEraser5 || m == pmEraser6;
}

void TBrushStrokePreview::paintBackground() {
  const int W = width(), H = height();
  if (isEffectMode(FBrushType)) {
    // The effect needs contrast to act on.
    FPreviewImage.fillAll(0x00FFFFFFu);
    // The fill above has zero alpha, which lets the board come through; an opaque fill would cover
    // it.
    sRect r{0, 0, W, H};
    mixInvCheckBoard(FPreviewImage, r, sPos{0, 0}, sSize{12, 12}, 0xFF050505u, 0xFFEFEFEFu);
  } else if (isEraserMode(FBrushType)) {
    // The eraser needs something opaque to take away.
    FPreviewImage.fillAll(0xFF000000u);
  } else {
    FPreviewImage.fillAll(0xFFFFFFFFu);
  }
}

void TBrushStrokePreview::paintSample() {
  if (FPreviewImage.width() <= 0 || FPreviewImage.height() <= 0) return;
  paintBackground();
  if (FSetParam && FBrushType >= pmPencil6) paintSixth();
  if (FSetParam && FOlderParam) paintOlder();
  if (isEraserMode(FBrushType)) {
    // What the eraser took away shows as a light checkerboard.
    sRect r{0, 0, width(), height()};
    mixInvCheckBoard(FPreviewImage, r, sPos{0, 0}, sSize{8, 8}, 0xFFE0E0E0u, 0xFFC8C8C8u);
  }
}

void TBrushStrokePreview::paintSixth() {
  const int W = width(), H = height();
  const float diameter = FBrushParam.diameter;
  const TSampleMetrics mt = SixthMetrics(diameter, FBrushParam.minimumDiameter, H);
  // With margin 4 and step 4, a width of 12 leaves 4, less than the 8 needed, and only the
  // background shows. Passing this test also means the loop below runs at least once.
  if (W - 2 * mt.margin < 2 * mt.step) return;  // no room for a sine period
  // The clamped diameter and the colour go into a copy, so FBrushParam keeps its true size for a
  // repaint at another height.
  TBrushParam b = FBrushParam;
  b.diameter = mt.diameter;
  b.color = sBGRA::fromU32(FColor);
  const bool pencil = FBrushType == pmPencil6;
  FAlphaImage.PixelFill(uint8_t(0));
  TStrokeManager& m = *FStrokeManager6;
  m.SetBrushParam(&b);
  m.SetColor(FColor);
  m.SetBrushNibRipmap(FNibRipmap.empty() ? nullptr : &FNibRipmap);
  m.SetDrawMode(pdmBrush);
  m.SetInterpolateMode(simRaw);
  m.InitStroke(false);
  m.SetStrokeTarget(&FAlphaImage, &FPreviewImage, nullptr, TPoint{0, 0}, false);
  const float gamma = b.pressureGamma > 0 ? b.pressureGamma : 1.0f;
  TStrokePacket p{siBeginStroke, float(mt.margin), float(H / 2), 0.0f, 1.0f};
  m.AddStrokePacket(&p);
  int x = mt.margin;
  // For W 96 and margin 4, x runs from 8 to 92 inclusive, 22 packets after the opening one.
  for (x = mt.margin + mt.step; x <= W - mt.margin; x += mt.step) {
    const TSampleStrokePoint s = SampleStrokePoint(x, W, H, mt.margin);
    // The clamp keeps the base of pow within 0..1. With gamma 2 a pressure of 0.5 becomes 0.25; a
    // gamma of zero or below was replaced by 1.
    p = {siStroking, s.x, s.y, std::pow(std::clamp(s.pressure, 0.0f, 1.0f), gamma), 1.0f};
    m.AddStrokePacket(&p);
  }
  // Reuses the last position and pressure, so the stroke ends where it stands.
  p.info = siEndStroke;
  m.AddStrokePacket(&p);
  // Detaches the manager from FNibRipmap, which the next SetPaintParam may clear or rebuild.
  m.SetBrushNibRipmap(nullptr);
  // For the pencil the colour is laid through the finished mask in FAlphaImage in one pass, with
  // its alpha forced to full.
  if (pencil) {
    sPos at{0, 0};
    sBox box{0, 0, W, H};
    blendThroughChannel(FPut, FPreviewImage, FAlphaImage, at, box, FColor | 0xFF000000u, 255, false, false);
  }
}

// FOlderParam must be set; paintSample checks it. If the stroke fails, the mask is not blended.
void TBrushStrokePreview::paintOlder() {
  const int W = width(), H = height();
  const bool pencil = FBrushType == pmPencil4 || FBrushType == pmPencil5;
  FAlphaImage.PixelFill(uint8_t(0));
  if (!PaintOlderSampleStroke(*FOlderParam, FStrokeManager3, FPenShape, FPut, FPreviewImage, FAlphaImage, W, H,
                              FColor | 0xFF000000u))
    return;
  if (pencil) {
    sPos at{0, 0};
    sBox box{0, 0, W, H};
    blendThroughChannel(FPut, FPreviewImage, FAlphaImage, at, box, FColor | 0xFF000000u, 255, false, false);
  }
}

void TBrushStrokePreview::drawFrame() {
  // The buffer can be larger than the widget, so the frame follows the visible edge: at widget
  // width 60 the right side is column 59.
  const int W = std::min(width(), FPreviewImage.width()), H = std::min(height(), FPreviewImage.height());
  if (W <= 0 || H <= 0) return;
  auto put = [&](int x, int y) { *reinterpret_cast<uint32_t*>(FPreviewImage.pixel(x, y)) = FrameColor; };
  for (int x = 0; x < W; ++x) put(x, 0), put(x, H - 1);
  for (int y = 0; y < H; ++y) put(0, y), put(W - 1, y);
}

}  // namespace zv
