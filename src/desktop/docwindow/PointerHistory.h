// The pointer positions the window system kept between two times, for the samples it
// merged before they reached the canvas.
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

namespace zv {

// Screen positions of the pointer from time `since` (the window system's milliseconds)
// until now, oldest first; empty where the system keeps no history.
std::vector<QPoint> systemPointerHistory(uint64_t since);

// The samples of `history` that came between `from` and `to`: after the entries equal
// to `from` that open it, up to the first entry equal to `to`. A merged move carries the
// time of the first move it replaced, so the history is read up to now and may go on
// past `to`. Empty when `to` is not in it (nothing is known to be missing).
std::vector<QPoint> missingPointerSamples(const std::vector<QPoint>& history, QPoint from, QPoint to);

}  // namespace zv
