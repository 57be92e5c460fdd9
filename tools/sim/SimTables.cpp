#include "tools/sim/SimTables.h"

#include "data/Setting.h"
#include "data/TableLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sim {
namespace fs = std::filesystem;

std::string_view NameOf(Mode mode) {
    return mode == Mode::Normal ? "normal" : "crazy";
}

Difficulty SimTables::At(Mode mode, int score) const {
    const auto& rows = mode == Mode::Normal ? normal : crazy;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Dovr::BalanceRow& r) {
        return r.score_min <= score && score <= r.score_max;
    });
    if (row == rows.end()) return {};
    const std::string key = "Rotation_Speed_setting" + std::to_string(row->rotation_speed) +
                            (mode == Mode::Crazy ? "_hard" : "");
    auto speed = settings.find(key);
    return {speed == settings.end() ? 0 : speed->second, row->prob_twice, row->prob_2layer,
            row->thorn_prob};
}

SimTables LoadTables(const fs::path& folder) {
    SimTables tables;
    tables.folder = folder;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (Dovr::TableLoader::IsTableFile(entry.path().stem().string(),
                                           entry.path().extension().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end()); // the game reads them in path order
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The checker has vetted the folder before; what it let pass reads quietly.
        auto asset = Dovr::TableLoader::Parse(text.str(), file.string(), [](const auto&) {});
        if (auto* t = dynamic_cast<Dovr::BalanceData*>(asset.get()))
            tables.normal.insert(tables.normal.end(), t->balances.begin(), t->balances.end());
        if (auto* t = dynamic_cast<Dovr::BalanceForHardData*>(asset.get()))
            tables.crazy.insert(tables.crazy.end(), t->balanceForHards.begin(),
                                t->balanceForHards.end());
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
