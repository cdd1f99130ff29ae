// The tables that tie tool details to their kinds, opacity edit, paint level, radius
// limit, pop-up menus and the profile's bits of the last detail of each group.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "brush/ToolModes.h"
#include "events/evntRecorder.h"

namespace zv {

constexpr int kToolKindCount = tkZoom + 1;  // 17
using TToolDetails = std::array<TToolDetail, kToolKindCount>;

// The detail each kind starts with, in kind order.
extern const TToolDetails DefaultToolDetails;

TToolKind ToolKindOfDetail(TToolDetail d);
// Whether the tool opacity edit is enabled for the detail.
bool ToolDensityEnabled(TToolDetail d);
// The paint level a painting detail switches to (none for other details).
std::optional<ePaintLevel> paintLevelOfDetail(TToolDetail d);
// The largest nib radius the older panel allows for a paint mode: the smudging and
// exposure modes of the older engines work on a small area only.
float nibRadiusLimitOfMode(TPaintMode m);

// The pop-up menu items of a kind's button, in menu order (empty: no menu).
std::span<const TToolDetail> toolMenuDetails(TToolKind k);

// The profile's bit set of the last details: each group whose last detail has a bit
// sets it; reading takes per group the first set bit in table order.
uint32_t toolSubModeBits(const TToolDetails& last);
// The detail that the bits give a group, when one of its bits is set.
std::optional<TToolDetail> toolSubModeDetail(uint32_t bits, TToolKind k);

}  // namespace zv
