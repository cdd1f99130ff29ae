// The modifier keys held with a key or a drag, as the engine's editors read them. The
// desktop side turns its own modifiers into these bits.
#pragma once
#include <cstdint>

namespace zv {

// ssDouble marks the second press of a double click.
enum : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssDouble = 64 };
using TShiftState = uint32_t;

}  // namespace zv
