// The last document window's place and size, kept in the profile across runs: stored
// when the program ends (and as the window moves), given to the next window opened.
#pragma once

class QRect;
class QWidget;

namespace zv {

class CAppProfile;

// Stores the window's position and size when it is in its normal state (neither
// minimised, maximised nor full screen); false when nothing was stored.
bool storeLastWindowBounds(CAppProfile& p, const QWidget& w);

// Gives the window the stored place and size; a window opened while others are open
// goes 24 pixels right and down of the stored place, which stays moved in the profile.
// False (nothing changes) when the profile holds no size. The window is kept inside
// the screen's available area (screen: that area; null: the screen under the stored
// place, or the primary one when no screen is there any more).
bool applyLastWindowBounds(CAppProfile& p, QWidget& w, int otherWindows, const QRect* screen = nullptr);

// bounds moved (and if need be shrunk) to lie inside area.
QRect fitBoundsToScreen(const QRect& bounds, const QRect& area);

}  // namespace zv
