// Fontconfig is one library for the whole process: where the window toolkit uses it too,
// the text engine must not shut it down at exit while the toolkit still holds its caches.
#pragma once

namespace zv {

// Called by the desktop side before it types text; the engine then leaves fontconfig
// running at exit.
void ShareFontconfigWithToolkit();

}  // namespace zv
