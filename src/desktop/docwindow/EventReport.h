// The report shown when a recording has played to its end in a window: why it ended,
// the document and whether recording goes on behind the played events, the playing
// time, the steps and ten thumbnails taken at each tenth of the playback.
#pragma once
#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <cstdint>
#include <string>

#include "pixels/channel.h"

class QWidget;
class QDialog;

namespace zv {

enum TReportReason : uint8_t { rrEnd = 0, rrStop = 1, rrError = 2 };

struct TEventReportParam {
  TReportReason Reason = rrEnd;
  // For rrError: what the player refused and why, shown under the state line.
  std::string Detail;
  std::string FileName;
  bool Continue = false;
  uint32_t Time = 0;  // ms
  uint32_t Step = 0;
  const std::array<TMTC, 10>* Image = nullptr;  // an empty image leaves its cell empty
};

// The dialog's words: the program's own, or their forms in the catalogue of texts in use.
struct TEventReportTexts {
  const char* caption;
  const char* stateEnd;
  const char* stateStop;
  const char* stateError;
  const char* staticTime;
  const char* staticStep;
  const char* canContinue;
  const char* cannotContinue;
  const char* hours;
  const char* minutes;
  const char* seconds;
  const char* stepsFormat;  // one %d
  const char* close;
};
const TEventReportTexts& eventReportTextsOurs();
// The set the dialog speaks: the shown language's (platform/Texts.h), English without one.
TEventReportTexts eventReportTexts();

// "1 h 2 min 3 s 456": hours and minutes only when not zero.
QString eventReportTimeText(uint32_t ms, const TEventReportTexts& t = eventReportTextsOurs());
// The top-left corner of a w x h thumbnail in its cell (5 columns, 2 rows).
QPoint eventReportThumbPos(int32_t column, int32_t row, int32_t w, int32_t h);
// The 512 x 206 picture of the thumbnails.
QImage eventReportIndexImage(const std::array<TMTC, 10>* images);

// A thumbnail of the merged picture fitted into 96 x 96 with its aspect kept; a hidden
// canvas colour is flattened onto the canvas colour.
bool makeIndexImage(TMTC& out, const TMTC& merged, bool canvasHidden, uint32_t canvasColor);

// The filled dialog, not yet shown.
std::unique_ptr<QDialog> makeEventReport(const TEventReportParam& p, const TEventReportTexts& t,
                                         QWidget* owner = nullptr);
// The modal report; false when it could not be shown.
bool ShowEventReport(const TEventReportParam& p, QWidget* owner = nullptr);

}  // namespace zv
