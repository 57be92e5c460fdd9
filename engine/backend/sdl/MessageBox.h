#pragma once

#include <string>

namespace eng {

// On the window output (EngineConfig::output), shows `message` in an error box titled with the
// window title and returns when the player closes it; on the headless and picture outputs it
// does nothing, so no run without a player waits on a box. For a program that cannot start:
// call it after eng::Configure(), with or without the platform open. Returns whether a box was
// shown (without a desktop to show it on, none is; log the message as well).
bool ShowErrorBox(const std::string& message);

} // namespace eng
