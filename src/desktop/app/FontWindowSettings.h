// The font window keeps its face, size, spacing, leading, charset, styles and place in
// the program's profile: they are handed to it after the profile is read and taken back
// before the profile is written.
#pragma once
#include <cstdint>

namespace zv {

class CAppProfile;

void FontWindowSettingsFromProfile(const CAppProfile& p);
void FontWindowSettingsToProfile(CAppProfile& p);

}  // namespace zv
