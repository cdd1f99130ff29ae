// Internal failures of low-level routines go to the debug output, never to the user.
#pragma once
#include <functional>
#include <string>

namespace zv {

// Sends one text to the debug output: standard error when ZV_DEBUG is set in the
// environment, otherwise to the installed sink (tests install one to see the texts).
void debugOutput(const std::string& text);

using DebugSink = std::function<void(const std::string&)>;
// Installs a sink and returns the previous one; an empty sink restores the default.
DebugSink setDebugSink(DebugSink sink);

}  // namespace zv
