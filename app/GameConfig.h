#pragma once

#include "engine/app/EngineConfig.h"

namespace app {

// The game as the engine knows it: its names, the device identity namespace installed copies
// were made with, the game font ($REEFDASH_FONT_DIR over Debian's fonts-nanum folder), the
// preferences file, and the asset folders ($REEFDASH_ASSETS and $REEFDASH_GENERATED_ASSETS over
// the build's own). The command line adds the rest (main.cpp).
eng::EngineConfig GameConfig();

} // namespace app
