// The texts of the status bar and the about box. Byte counts are 64-bit: a paper's
// layers and undo history pass 4 GB on a large canvas.
#pragma once
#include <cstdint>
#include <string>

namespace zv {

// "<label> : 1.00 KB" and so on: above 1 GiB in GB, above 1 MiB in MB, above 1 KiB in
// KB (two decimals), else "<label> : <n> Bytes".
std::string memoryStatusText(const std::string& label, uint64_t bytes);
// The about box's sizes: below 1024 "%4d B", then KB, MB and GB with two decimals.
std::string FormatByteSize(uint64_t bytes);
// Panel texts: the zoom "%.1f %"; the view rotation, negated, "%.1f °".
std::string zoomStatusText(float percent);
std::string rotationStatusText(float degrees);

}  // namespace zv
