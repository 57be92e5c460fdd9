#include "services/LocalLeaderboard.h"

#include "engine/core/Log.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using eng::Log;

namespace LocalLeaderboard {
namespace {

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
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (IsBoard(json)) return json;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    fs::path aside = file.string() + ".corrupt-" + std::to_string(seconds);
    fs::rename(file, aside, ec);
    Log::Error("Leaderboard: " + file.filename().string() + " unreadable; " +
               (ec ? "left in place" : "set aside as " + aside.filename().string()) +
               ", starting empty");
    return nlohmann::json::object();
}

bool Write(const fs::path& file, const nlohmann::json& board) {
    fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << board.dump();
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

} // namespace

void Report(const fs::path& dir, std::string_view leaderboardId, std::int64_t score) {
    const fs::path file = dir / kFileName;
    nlohmann::json board = Read(file);
    std::string id(leaderboardId);
    auto best = board.find(id);
    if (best != board.end() && best->get<std::int64_t>() >= score) return;
    board[id] = score;
    if (!Write(file, board)) Log::Error("Leaderboard: could not write " + file.filename().string());
}

} // namespace LocalLeaderboard
