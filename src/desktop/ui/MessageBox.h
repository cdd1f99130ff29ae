// The common routines through which every part reports failures, warnings and results
// and asks its questions. In a batch run nothing is ever shown (no one is there to
// close it): warnings and errors end a playing run with the failure code instead.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/Notice.h"

class QWidget;

namespace zv {

// Modal results and button sets as the callers pass them.
enum : int32_t { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum : uint16_t { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
// Added to the buttons of a question whose Yes loses work (throws changes away, deletes,
// overwrites): Return then answers No, so a hurried key loses nothing.
enum : uint16_t { mbYesLosesWork = 0x100 };
// Message-box kinds of ShowMessageBoxEx.
enum : uint32_t { mbIconError = 16, mbIconWarning = 48, mbIconInfo = 64 };

// The caption of warnings and errors: the warning word and the product name.
std::string warningCaption();

// The program's main window: the owner of a box asked while no window of the program is
// active (a file handed over by a second start), so the box opens above it, not behind.
void setMessageOwner(QWidget* mainWindow);

void ShowMessageBoxEx(const std::string& text, uint32_t type, QWidget* owner, const char* caption);
void ErrorMessageBox(const std::string& text);
void ShowWarningBox(const std::string& text);
void ShowInfoBox(const std::string& text);
int32_t AskYesNoOrCancel(const std::string& text);
// defaultButton: the one of buttons that Return presses (0: the box's own choice); a
// question whose yes destroys something defaults to no.
int32_t ConfirmBox(const std::string& text, uint16_t buttons, uint16_t defaultButton = 0);
// Opens a folder, a document of the user or an https page with the desktop's own
// handler; anything else (a program, a command) is refused.
bool ShellOpenFile(const std::string& pathOrAddress);
bool OpenWebPage(const std::string& address);

// What a batch run answers in place of a question that nobody can answer.
int32_t batchAnswer(uint16_t buttons);

// The engine's warnings as warning boxes, shown once the main thread is back in its
// loop (a box that waited inside the step that warned would let the windows' timers
// meet that step's half-made state), one at a time and in the order they were raised:
// a warning raised while a box is open waits for it to close.
class CQueuedWarningNotice : public INotice {
 public:
  void showWarning(const std::string& text) override;
  std::function<void(const std::string&)> show = ShowWarningBox;

 private:
  void showPending();
  std::deque<std::string> FPending;
  bool FScheduled = false, FShowing = false;
};

}  // namespace zv
