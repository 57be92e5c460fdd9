#pragma once

#include "engine/app/Backend.h"

#include <memory>
#include <string>

namespace eng {

class Engine;

// The browser as the platform: the page's canvas (WebBackend), texts measured with the page's
// web fonts, pictures loaded by path, and sound through Web Audio once the page allows it.
struct Platform {
    std::unique_ptr<Backend> backend;
};
// Call after eng::Configure() and before building the Engine on `backend`.
Platform OpenPlatform();
void ClosePlatform();
// The page shows why the game cannot start, over the canvas.
void ShowErrorBox(const std::string& message);

// Runs `engine` on the browser's animation frames, up to `maxFrames` (-1: no limit), and
// never returns: the browser owns the loop from here, and main's frame is left as it stands.
// Preferences are saved whenever the page is hidden or closed, since a closing page runs no
// more of the program.
[[noreturn]] void RunInBrowser(std::unique_ptr<Engine> engine, long maxFrames);

} // namespace eng
