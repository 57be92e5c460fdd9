#pragma once

#include "data/Balance.h"
#include "data/PlayerCharacter.h"
#include "data/TableChecker.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sim {

enum class Mode { Normal, Crazy };
std::string_view NameOf(Mode mode);

// What one ring looks like at a score: the fastest turn it may draw and the chances of a
// second arc, an outer ring and a thorn.
struct Difficulty {
    float topSpeed = 0; // degrees per second
    int secondArc = 0;  // percent
    int outerRing = 0;  // percent
    int thorn = 0;      // percent
};

// The tables of one folder as the simulator reads them, parsed from the files directly (no
// class-wide index is touched, so the parent process stays as a fresh game would find it).
struct SimTables {
    std::filesystem::path folder;
    std::vector<Dovr::BalanceRow> normal, crazy;
    std::map<std::string, float, std::less<>> settings;
    std::vector<Dovr::PlayerCharacter> characters;

    // The band holding `score`; all zero when none does.
    Difficulty At(Mode mode, int score) const;
};

// The rows of `folder` that the checker read (in the game's load order).
SimTables TablesOf(const std::filesystem::path& folder, const Dovr::CheckedTables& read);

} // namespace sim
