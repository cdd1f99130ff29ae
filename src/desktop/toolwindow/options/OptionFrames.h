// The option frames of the tool window and what their reports do: brush changes go to
// the working brush and the pen, tool options to the profile, the opacity of fills and
// gradients to the working brush, transform numbers to the running transform, ruler
// changes to the active ruler (recorded as document events), and the playback panel's
// buttons and menu to the playing window. The tool window makes one of these and
// shows the frame its current tool asks for.
#pragma once
#include <QMenu>
#include <QObject>
#include <array>
#include <memory>

#include "brush/Gradient.h"
#include "toolwindow/options/FrameOptBrush.h"
#include "toolwindow/options/FrameOptEvent.h"
#include "toolwindow/options/FrameOptRuler.h"
#include "toolwindow/options/FrameOptTools.h"
#include "toolwindow/options/FrameOptTransform.h"

namespace zv {

class CAppProfile;
class TDrawWindow;
class TToolForm;
class TPaper;
enum class eOptionFrame : uint8_t;

class TOptionFrames : public QObject {
  Q_OBJECT
 public:
  TOptionFrames(TToolForm& tf, CAppProfile& profile, QWidget* view);
  ~TOptionFrames() override;
  // The frame widget of a kind (null for none).
  QWidget* frame(eOptionFrame f) const;
  // Fills the frame of a kind as its tool is chosen.
  void initView(eOptionFrame f);

  TFrameOptBrushUtil* FFrameOptBrush;
  TFrameOptFillFigure* FFrameOptFillFigure;
  TFrameOptSeedFill* FFrameOptSeedFill;
  TFrameOptSelect* FFrameOptSelect;
  TFrameOptLayerMove* FFrameOptLayerMove;
  TFrameOptGradation* FFrameOptGradation;
  TFrameOptGrabber* FFrameOptGrabber;
  TFrameOptEyedropper* FFrameOptEyedropper;
  TFrameOptFreeTransform* FFrameOptFreeTransform;
  TFrameOptRuler* FFrameOptRuler;
  TFrameOptEvent* FFrameOptEvent;

  // ---- brush ----
  void FrameOptBrushChange(const void* sender);
  bool DragBrushsizeTrackbar() const { return FDragBrushsizeTrackbar; }
  // The current brush shown again (after a change made elsewhere).
  void refreshBrush();
  // A density set by key goes to whichever opacity frame is shown.
  void setToolDens(int percent);

  // ---- tools ----
  void FrameOptFillFigureChange(const void* sender);
  void FrameOptSelectChange(const void* sender);
  void FrameOptLayerMoveChange(const void* sender);
  void FrameOptSeedFillChange(const void* sender);
  void FrameOptGrabberChange(const void* sender);
  void FrameOptEyedropperChange(const void* sender);
  void FrameOptGradationChange(const void* sender);
  // The gradient attributes the gradient tool fills with.
  const SGradAttr& GradAttr() const { return FGradAttr; }
  // The frame shows the attributes the chosen gradient paints with (its own when it keeps
  // them, the set's common ones otherwise).
  void readGradAttr();
  void setDragObjectMode(bool waiting);
  // The on-canvas hand control's size: true when it changed (a hook of the window).
  std::function<bool(int index)> changeGrabberSize;

  // ---- free transform ----
  void InitTransformParam(float datumX, float datumY);
  void setTransScale(float w, float h);
  void setTransAngle(float degrees);
  void setTransDat(float x, float y);
  void FrameOptFreeTransformChange(const void* sender);

  // ---- ruler ----
  void FrameOptRulerChange(const void* sender);
  void FrameOptRulerTrackBarDown(const void* sender, Qt::MouseButton b);
  void FrameOptRulerTrackBarUp(const void* sender, Qt::MouseButton b);
  void FrameOptRulerEditStart(const void* sender);
  void FrameOptRulerEditEnd(const void* sender);
  void updateOptionRuler(bool useEditData);
  // Another ruler became active in the ruler list: ruler editing ends and the frame
  // shows the new one.
  void FLstRulerChange();

  // ---- playback ----
  QMenu* PopEvent;
  QAction *MenuPause, *MenuStep, *MenuStop;
  std::array<QAction*, 10> MenuWait{};
  void PopEventPopup();
  void MenuWaitClick(int item);
  void FBtnEventClick(TzVGlyphButton* b);
  // A step: resume, play one event, pause again.
  void stepPlayback();
  void SetPlayProgress(int32_t position, int32_t maximum, uint32_t startTime);
  // False when the stroke could not be read (nothing shown changes).
  bool SetPlayStroke(const TStroke& s);
  // A played brush of the later engines, with the pen's gradient and tone switches.
  bool SetPlayBrush(const TPaintParam& b, bool useGradient, bool useTone);
  void SetPlayColor(uint32_t fg, uint32_t bg) { FFrameOptEvent->setPlayColor(fg, bg); }
  void SetPlayPaused(bool paused);
  // Entering playback: the event frame gets the recording's kind.
  void initPlayback();

 private:
  TDrawWindow* window() const;
  TPaper* paper() const;
  void refreshWindowRuler();
  void commitRuler(const void* angleSender, const void* opacitySender, bool edit);
  void showPlayParam(std::unique_ptr<TPaintParam> played);
  TToolForm& FTool;
  CAppProfile& FProfile;
  bool FPaintParamChange = false, FOptionUpdate = false, FGradAttrUpdate = false;
  bool FDragBrushsizeTrackbar = false;
  SGradAttr FGradAttr{};
  std::unique_ptr<TPaintParam> FPlayParam;
};

}  // namespace zv
