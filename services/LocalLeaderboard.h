#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// The local game-services provider's leaderboards: the best score per leaderboard id, kept as
// a JSON object in "leaderboard.json". Written beside the file and renamed over it, so a
// killed process leaves the old board or the new one. A file that does not read as a board is
// logged and set aside ("leaderboard.json.corrupt-<unix time>"), never deleted; the board then
// starts empty.
namespace LocalLeaderboard {

inline constexpr std::string_view kFileName = "leaderboard.json";

// Keeps `score` when it beats the stored best of `leaderboardId`.
void Report(const std::filesystem::path& dir, std::string_view leaderboardId, std::int64_t score);

} // namespace LocalLeaderboard
