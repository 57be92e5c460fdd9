#pragma once

#include "app/Options.h"
#include "engine/app/Backend.h"

#include <memory>

namespace eng {
class OffscreenBackend;
}

namespace app {

// The backend the options ask for: a window (the default), an offscreen picture for
// --screenshot, or nothing at all for --headless; with sound and the movie decoder where
// there is a window. Null, with the reason on stderr, when no window can be opened.
struct Platform {
    std::unique_ptr<eng::Backend> backend;
    eng::OffscreenBackend* offscreen = nullptr; // set for --screenshot
};
Platform OpenPlatform(const Options& options);
void ClosePlatform();

} // namespace app
