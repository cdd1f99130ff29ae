#pragma once

#include <numbers>

namespace zv {

// The desktop library compiles several files to one unit, so the constant lives here once
// rather than in each file that turns degrees into radians.
inline constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace zv
