#pragma once

#include "engine/app/EngineConfig.h"

#include <cstdlib>

// The game's font, NanumSquareRound regular and bold: from $REEFDASH_FONT_DIR when it is set,
// else by family name through fontconfig, then other families that draw Hangul, then any font
// that does (the Korean texts would otherwise be boxes). The tests measure and draw with it
// too, so that layouts match the game's.
inline eng::EngineConfig::Fonts GameFonts() {
    const char* dir = std::getenv("REEFDASH_FONT_DIR");
    eng::EngineConfig::Fonts fonts;
    if (dir && *dir) fonts.folders = {dir};
    fonts.regular = "NanumSquareRoundR.ttf";
    fonts.bold = "NanumSquareRoundB.ttf";
    fonts.families = {"NanumSquareRound", "NanumGothic", "Noto Sans CJK KR"};
    fonts.coverage = "\xed\x95\x9c\xea\xb8\x80"; // 한글
    fonts.installHint = "Debian package fonts-nanum";
    return fonts;
}
