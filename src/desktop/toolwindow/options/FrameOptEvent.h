// The playback panel: the played stroke's brush settings and colours (read-only), the
// progress, and the play, step and stop buttons; with the event menu of the option view
// during playback (pause, step, speed, stop).
#pragma once
#include <QMenu>
#include <array>

#include "brush/modedef2.h"
#include "document/Paper.h"
#include "panels/colour/ColorCell.h"
#include "toolwindow/options/FrameOptBrush.h"
#include "ui/zVUI.h"

namespace zv {

// The progress bar's text after a click: percent, position, past time, percent again;
// the remaining time goes to percent.
TGraphicProgressBarType NextProgressText(TGraphicProgressBarType t);

// The playback display's size: as wide as the option view itself, so the tool window
// keeps its width and covers none of the views beside it.
inline constexpr int kPlayFrameWidth = 210, kPlayFrameHeight = 430;

class TFrameOptEvent : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameOptEvent(QWidget* parent = nullptr);
  TTwinColorCell* FColorCell;
  TzVGlyphButton *FBtnPlayBrush, *FBtnPlay, *FBtnStep, *FBtnStop;
  TGraphicProgressBar* FPlayProgress;
  TFrameOptBrushImage* FrameOptBrushImage;
  // Value rows: caption, value and unit labels.
  struct SValueRow {
    QLabel *caption, *value, *unit;
    void setVisible(bool on);
    bool isShown() const { return !value->isHidden(); }
  };
  SValueRow lblMaxRadius, lblMinRadius, lblDens, lblSpace, lblExtend, lblBlur, lblEffect, lblBlurStrength,
      lblExposure;
  QCheckBox *chkAntiAlias, *chkGradation, *chkTone, *chkDens, *chkSize;
  TPressureGamma* FPrsGamma;
  TAirMapControl* FAirMapControl;
  QLabel *lblFlatValue, *lblAddValue;
  bool FUpdateParam = false;
  // The play, step and stop buttons.
  std::function<void(TzVGlyphButton*)> OnButton;

  void setPlayColor(uint32_t fg, uint32_t bg);
  void setEventType(eEventType t);
  void initView(const TPaintParam& p);
  void updateParam(const TPaintParam& p);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  SValueRow makeRow(const QString& caption, const QString& unit, int y);
};

// The air map a played brush shows: its own for the two- and four-way kinds, else the
// smooth edge as circle or flat.
TPaintAirMap PlayedAirMap(const TPaintParam& p);

}  // namespace zv
