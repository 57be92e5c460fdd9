#pragma once

#include "engine/app/EngineConfig.h"

#include <cstdlib>

// The game's font, NanumSquareRound regular and bold: from $REEFDASH_FONT_DIR, else Debian's
// fonts-nanum folder. The tests measure and draw with it too, so that layouts match the game's.
inline eng::EngineConfig::Fonts GameFonts() {
    const char* dir = std::getenv("REEFDASH_FONT_DIR");
    eng::EngineConfig::Fonts fonts;
    fonts.folders = {dir && *dir ? dir : "/usr/share/fonts/truetype/nanum"};
    fonts.regular = "NanumSquareRoundR.ttf";
    fonts.bold = "NanumSquareRoundB.ttf";
    fonts.installHint = "Debian package fonts-nanum";
    return fonts;
}
