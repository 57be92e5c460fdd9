#pragma once

#include "tools/sfx/Clip.h"

// Music loops in stereo, whole bars long, seamless when played on repeat.
namespace sfx {

Clip LobbyLoop();    // calm and bubbly
Clip RunLoop();      // light and upbeat
Clip CrazyLoop();    // faster, minor, tense
Clip GameOverLoop(); // slow and mellow
Clip FeverLoop();    // bright and driving

} // namespace sfx
