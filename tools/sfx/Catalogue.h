#pragma once

#include "tools/sfx/Clip.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace sfx {

// Every sound the game plays, by the name it loads it with ("Sound/" + name).
struct Entry {
    enum class Kind { Effect, Music };

    std::string_view name;
    Kind kind;
    Clip (*render)();
};

const std::vector<Entry>& Catalogue();

// The entry's sound at its final level: effects peak at kEffectPeakDb, music sits lower.
Clip Render(const Entry& entry);

inline constexpr double kEffectPeakDb = -3.0;
inline constexpr double kEffectLoudestDb = -10.0; // RMS over the loudest 50 ms
inline constexpr double kMusicPeakDb = -9.0;
inline constexpr double kMusicLoudestDb = -17.0;

// Writes `outDir`/Sound/<name>.wav for every entry; the names of files that failed, if any.
std::vector<std::filesystem::path> WriteAll(const std::filesystem::path& outDir);

} // namespace sfx
