/*
 * Keeps one best score per leaderboard id on disk. Report loads the whole board afresh, compares
 * the new score with the stored one and rewrites the file only when the new one wins. Nothing is
 * cached between calls.
 */
#include "services/LocalLeaderboard.h"

#include "engine/core/Log.h"
#include "engine/device/SafeFile.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace fs = std::filesystem;
using eng::Log;

namespace LocalLeaderboard {
namespace {

// One value that is not an integer refuses the whole file, so {"a": 5, "b": 1.5} fails; Report
// relies on this when it reads a best as an integer.
bool IsBoard(const nlohmann::json& json) {
    if (!json.is_object()) return false;
    for (const auto& [id, best] : json.items()) {
        if (!best.is_number_integer()) return false;
    }
    return true;
}

nlohmann::json Read(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return nlohmann::json::object();
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, broken or empty text becomes a discarded value, which is no object, so
    // IsBoard refuses it.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (IsBoard(json)) return json;
    const auto aside = eng::SetAside(file, {}, ec);
    Log::Error("Leaderboard: " + file.filename().string() + " unreadable; " +
               (aside ? "set aside as " + aside->filename().string() : "left in place") +
               ", starting empty");
    return nlohmann::json::object();
}

} // namespace

void Report(const fs::path& dir, std::string_view leaderboardId, std::int64_t score) {
    const fs::path file = dir / kFileName;
    nlohmann::json board = Read(file);
    std::string id(leaderboardId);
    auto best = board.find(id);
    // An equal score writes nothing, while an id not yet on the board is stored whatever its
    // score, even 0 or less.
    if (best != board.end() && best->get<std::int64_t>() >= score) return;
    board[id] = score;
    if (std::string error; !eng::WriteFileAtomically(file, board.dump(), error))
        Log::Error("Leaderboard: could not write " + file.filename().string() + " (" + error + ")");
}

} // namespace LocalLeaderboard
