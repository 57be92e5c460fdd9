/*
 * Gathers the checker's rows into one SimTables and answers from it how hard a ring is at a score:
 * the row for the score gives the chances and leads to the setting that holds the top speed.
 */
#include "tools/sim/SimTables.h"

#include "data/Setting.h"

#include <algorithm>

namespace sim {
namespace fs = std::filesystem;

std::string_view NameOf(Mode mode) {
    return mode == Mode::Normal ? "normal" : "crazy";
}

// Both bounds are inclusive and the first match in load order wins: with bands 0-9 and 10-19, a
// score of 10 falls in the second. A row whose speed key has no setting keeps its chances and gets
// a top speed of 0.
Difficulty SimTables::At(Mode mode, int score) const {
    const auto& rows = mode == Mode::Normal ? normal : crazy;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Dovr::BalanceRow& r) {
        return r.score_min <= score && score <= r.score_max;
    });
    if (row == rows.end()) return {};
    const std::string key = mode == Mode::Normal
                                ? Dovr::Balance::RotationSpeedKey(row->rotation_speed)
                                : Dovr::BalanceForHard::RotationSpeedKey(row->rotation_speed);
    auto speed = settings.find(key);
    return {speed == settings.end() ? 0 : speed->second, row->prob_twice, row->prob_2layer,
            row->thorn_prob};
}

SimTables TablesOf(const fs::path& folder, const Dovr::CheckedTables& read) {
    SimTables tables;
    tables.folder = folder;
    for (const auto& asset : read.tables) {
        if (auto* t = dynamic_cast<Dovr::BalanceData*>(asset.get()))
            tables.normal.insert(tables.normal.end(), t->balances.begin(), t->balances.end());
        if (auto* t = dynamic_cast<Dovr::BalanceForHardData*>(asset.get()))
            tables.crazy.insert(tables.crazy.end(), t->balanceForHards.begin(),
                                t->balanceForHards.end());
        // emplace keeps the first value read for a uid and ignores later duplicates, while band
        // and character rows are all appended.
        if (auto* t = dynamic_cast<Dovr::SettingData*>(asset.get()))
            for (const auto& setting : t->settings)
                tables.settings.emplace(setting.uid, setting.value);
        if (auto* t = dynamic_cast<Dovr::PlayerCharacterData*>(asset.get()))
            tables.characters.insert(tables.characters.end(), t->playerCharacters.begin(),
                                     t->playerCharacters.end());
    }
    return tables;
}

} // namespace sim
