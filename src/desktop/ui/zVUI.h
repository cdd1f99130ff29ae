// The graphic progress bar, the picture label, and the images shared by the picker
// controls: the gradient editor's diamond handles and the grabber control's buttons.
#pragma once
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "pixels/channel.h"
#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"
#include "ui/ScrubLabel.h"

namespace zv {

enum TGraphicProgressBarType : uint8_t { gpbPercent, gpbPosition, gpbPastTime, gpbRestTime };

// Milliseconds on a steady clock since its first reading: the clock the timed controls
// (the progress bar, the pop-ups' drag close) measure spans with unless a test sets theirs.
uint32_t steadyMilliseconds();

// The text a progress bar shows for a position of a maximum after elapsed milliseconds.
QString ProgressBarText(TGraphicProgressBarType type, int32_t position, int32_t maximum, uint32_t pastMs,
                        uint64_t restMs);
// The remaining time of a run: elapsed * (maximum - position) / position, in 64 bits
// (a long run at an early position overflows 32 bits); 0 until the position is positive.
uint64_t ProgressRestTime(uint32_t pastMs, int32_t position, int32_t maximum);

class TGraphicProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit TGraphicProgressBar(QWidget* parent = nullptr);
  int32_t Position() const { return FNumerator; }
  int32_t PositionMax() const { return FDenominator; }
  void SetPosition(int32_t p);
  TGraphicProgressBarType TextType() const { return FTextType; }
  void SetTextType(TGraphicProgressBarType t);
  uint32_t StartTime() const { return FStartTime; }
  void SetPositions(int32_t APosition, int32_t AMax, uint32_t ATime);
  uint32_t PastTime() const { return Clock() - FStartTime; }
  uint64_t RestTime() const { return ProgressRestTime(PastTime(), FNumerator, FDenominator); }
  QString Text() const;
  const TMemoryGraphic& Image() const { return FImage; }
  void Redraw();

  static uint32_t (*Clock)();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  TMemoryGraphic FImage;
  int32_t FNumerator = 0, FDenominator = 100;
  uint32_t FStartTime = 0;
  TGraphicProgressBarType FTextType = gpbPercent;
};

class TGraphicLabel : public TScrubLabel<TGraphicLabel> {
  Q_OBJECT
 public:
  explicit TGraphicLabel(QWidget* parent = nullptr);
  void SetImage(const QImage& png);
  const TMemoryGraphic* Picture() const { return FImage.get(); }
  const TMemoryGraphic* DisabledPicture() const { return FImageDisabled.get(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::unique_ptr<TMemoryGraphic> FImage, FImageDisabled;
};

// The images made when the picker controls start.
struct TSharedControlImages {
  TMemoryGraphic GradientHandle{15, 15, 0}, GradientHandleSelected{15, 15, 0};
  TMemoryGraphic GradientHandleJoined{15, 15, 0}, GradientHandleJoinedSelected{15, 15, 0};
  std::array<TMTC, 4> GrabberButtonNormal, GrabberButtonActive;
  TSharedControlImages();
};
const TSharedControlImages& SharedControlImages();

}  // namespace zv
