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

// bounds moved (and if need be shrunk) to lie inside area: the next document window
// opens at the stored place kept inside the area it has.
QRect fitBoundsToScreen(const QRect& bounds, const QRect& area);

}  // namespace zv
