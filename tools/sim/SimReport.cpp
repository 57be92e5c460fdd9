/*
 * Groups run results by table folder, mode and skill, condenses each group into a Summary, and
 * writes the outcome as text, CSV or JSON. Summarise puts the runs of a group in seed order and
 * hands them to Sum, which works out percentiles and shares. Sum also calls Unlocks, which replays
 * the group as one player's history through Career, so that order affects the unlock figures. The
 * CSV holds single runs, the text holds summaries, and the JSON holds both.
 */
#include "tools/sim/SimReport.h"

#include "storage/UserDataManager.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

namespace sim {
namespace {
using UserData = UserDataManager::UserDataType;

// The nearest-rank percentile of sorted `values`.
template <class T> T Percentile(const std::vector<T>& sorted, double p) {
    // Adding 0.5 before the cut to an integer rounds to the nearest index. With 100 values and p =
    // 0.9, 0.9 * 99 + 0.5 = 89.6 picks index 89. The values must be sorted and p must lie between
    // 0 and 1; an empty list gives 0 for the number types used here.
    if (sorted.empty()) return T{};
    const auto rank = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

// The value a user-data entry has after each run of one player's history, as the game keeps
// it: the bests keep the highest score of their mode (BestScoreInCrazyMode holds the normal
// best), BestScoreCount counts new bests, ReviveCount revives, GamePlayPerDay runs.
class Career {
public:
    // Runs must be added in the order they were played. Equalling the best is not a new best, and
    // both modes share one count of new bests.
    void Add(const RunResult& run) {
        double& best = run.mode == Mode::Normal ? _normalBest : _crazyBest;
        if (run.score > best) {
            best = run.score;
            ++_newBests;
        }
        _revives += run.revived ? 1 : 0;
        ++_runs;
    }
    // Nothing for an entry that play in these runs does not move.
    std::optional<double> Value(std::string_view entry) const {
        UserData type{};
        if (!UserDataManager::FromName(entry, type)) return std::nullopt;
        switch (type) {
        case UserData::BestScoreInCrazyMode:
            return _normalBest;
        case UserData::BestScore:
            return _crazyBest;
        case UserData::BestScoreCount:
            return _newBests;
        case UserData::ReviveCount:
            return _revives;
        case UserData::GamePlayPerDay:
            return _runs;
        default:
            return std::nullopt;
        }
    }

private:
    // Counts are kept as doubles too, so Value can return any entry as one type.
    double _normalBest = 0, _crazyBest = 0, _newBests = 0, _revives = 0, _runs = 0;
};

// Gives each character's label with the number of the run that unlocks it, counted from 1. 0
// stands for a character without userdata, and -1 for one these runs do not unlock.
std::vector<std::pair<std::string, int>> Unlocks(const std::vector<const RunResult*>& runs,
                                                 const SimTables& tables) {
    std::vector<std::pair<std::string, int>> unlocks;
    for (const auto& character : tables.characters) {
        const std::string label =
            character.uid + " (" +
            (character.unlockcondition.empty()
                 ? std::string("-")
                 : character.unlockcondition + " >= " + std::to_string(character.count)) +
            ")";
        if (character.userdata.empty()) {
            unlocks.emplace_back(label, 0);
            continue;
        }
        // Each character gets a fresh history, since the replay stops at the run that unlocks it.
        Career career;
        int at = -1;
        // Without a condition the loop does not start and the result stays -1. For BestScoreCount
        // >= 3 and scores 5, 3, 8, 9 in one mode, new bests fall on runs 1, 3 and 4, so the answer
        // is 4.
        for (std::size_t i = 0; i < runs.size() && at < 0 && !character.unlockcondition.empty();
             ++i) {
            career.Add(*runs[i]);
            auto value = career.Value(character.unlockcondition);
            if (value && *value >= character.count) at = static_cast<int>(i) + 1;
        }
        unlocks.emplace_back(label, at);
    }
    return unlocks;
}

// Expects at least one run, all of the same folder, mode and skill: the group's identity is read
// from the first.
Summary Sum(const std::vector<const RunResult*>& runs, const SimTables& tables) {
    Summary s;
    s.tables = runs.front()->tables;
    s.mode = runs.front()->mode;
    s.skill = runs.front()->skill;
    s.runs = static_cast<int>(runs.size());
    std::vector<int> scores;
    std::vector<long> obstacles;
    std::vector<double> seconds;
    for (const RunResult* r : runs) {
        scores.push_back(r->score);
        obstacles.push_back(r->obstacles);
        seconds.push_back(r->seconds);
        // Each run adds an equal part, so the totals come out as fractions of the group. In a
        // group of four, two thorn deaths make s.thorn 0.5. Any death that is neither thorn nor
        // countdown counts as cut, so the three add up to 1, apart from rounding.
        const double share = 1.0 / static_cast<double>(runs.size());
        (r->death == Death::Thorn       ? s.thorn
         : r->death == Death::Countdown ? s.countdown
                                        : s.cut) += share;
        if (r->revived) s.afterRevive += share;
        if (r->score >= 50) s.reach50 += share;
        // Runs without a medal are counted under "none", so the medal shares also cover the whole
        // group.
        s.medals[r->medal.empty() ? "none" : r->medal] += share;
    }
    // Percentile relies on sorted input. The three lists are sorted separately, so the median
    // score and the median time may come from different runs.
    std::sort(scores.begin(), scores.end());
    std::sort(obstacles.begin(), obstacles.end());
    std::sort(seconds.begin(), seconds.end());
    s.p10 = Percentile(scores, 0.1);
    s.median = Percentile(scores, 0.5);
    s.p90 = Percentile(scores, 0.9);
    s.medianObstacles = Percentile(obstacles, 0.5);
    s.medianSeconds = Percentile(seconds, 0.5);
    s.unlocks = Unlocks(runs, tables);
    return s;
}

// Takes a fraction and rounds to a whole percent: 0.256 becomes 26%. Shares printed side by side
// may therefore not add up to exactly 100.
std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", share * 100);
    return text;
}
} // namespace

std::vector<Summary> Summarise(const std::vector<RunResult>& results,
                               const std::vector<SimTables>& tables) {
    // Summaries come out by folder in the order given, then normal before crazy, then rising
    // skill. A combination without runs gets no summary, so Sum never sees an empty group.
    std::vector<Summary> summaries;
    for (const SimTables& folder : tables) {
        for (Mode mode : {Mode::Normal, Mode::Crazy}) {
            // The pointers refer to elements of results, which is not changed while they are in
            // use.
            std::map<float, std::vector<const RunResult*>> bySkill;
            for (const RunResult& r : results)
                if (r.tables == folder.folder.string() && r.mode == mode)
                    bySkill[r.skill].push_back(&r);
            for (auto& [skill, runs] : bySkill) {
                // Sorting by seed fixes the history that Unlocks replays, whatever order the
                // results arrived in.
                std::sort(runs.begin(), runs.end(),
                          [](const RunResult* a, const RunResult* b) { return a->seed < b->seed; });
                summaries.push_back(Sum(runs, folder));
            }
        }
    }
    return summaries;
}

void Print(const std::vector<Summary>& summaries, std::ostream& out) {
    std::string tables;
    for (const Summary& s : summaries) {
        // Prints the folder when it differs from the previous summary's and remembers it in the
        // same expression, so summaries of one folder need to stand together to share a heading.
        if (s.tables != tables) out << "tables " << (tables = s.tables) << "\n";
        char line[256];
        // snprintf cuts the line off at the buffer's size instead of writing past it. The
        // temporary string behind c_str() lives until the call is done.
        std::snprintf(line, sizeof line,
                      "  %-6s skill %.2f: %d runs; score median %d (p10 %d, p90 %d), %s reach 50; "
                      "median run %ld obstacles, %.0f s\n",
                      std::string(NameOf(s.mode)).c_str(), s.skill, s.runs, s.median, s.p10, s.p90,
                      Percent(s.reach50).c_str(), s.medianObstacles, s.medianSeconds);
        out << line;
        out << "    ended by: thorn " << Percent(s.thorn) << ", countdown " << Percent(s.countdown);
        // Left out when no run was cut, so the line appears only where the time limit affected the
        // figures.
        if (s.cut > 0) out << ", cut at " << kLongestRunSeconds / 60 << " min " << Percent(s.cut);
        out << "; after a revive " << Percent(s.afterRevive) << "\n    medals:";
        for (const auto& [medal, share] : s.medals)
            out << " " << medal << " " << Percent(share);
        out << "\n    characters unlock after run:";
        // A negative number means not unlocked, shown with the group size because more runs might
        // still have done it.
        for (const auto& [character, at] : s.unlocks)
            out << " " << character << " "
                << (at < 0 ? std::string("never in ") + std::to_string(s.runs) : std::to_string(at))
                << ";";
        out << "\n";
    }
}

void WriteCsv(const std::vector<RunResult>& results, const std::filesystem::path& file) {
    std::ofstream out(file);
    out << "tables,mode,skill,seed,score,obstacles,seconds,death,revived,medal\n";
    for (const RunResult& r : results) {
        // The folder is the one field that may hold a comma or a quote: quoted, quotes doubled.
        std::string tables;
        // A folder named a"b is written as "a""b", which CSV readers turn back into the original
        // name.
        for (char c : r.tables)
            tables += c == '"' ? std::string("\"\"") : std::string(1, c);
        out << '"' << tables << "\"," << NameOf(r.mode) << ',' << r.skill << ',' << r.seed << ','
            << r.score << ',' << r.obstacles << ',' << r.seconds << ',' << NameOf(r.death) << ','
            << (r.revived ? 1 : 0) << ',' << r.medal << '\n';
    }
}

void WriteJson(const std::vector<RunResult>& results, const std::vector<Summary>& summaries,
               const std::filesystem::path& file) {
    nlohmann::json runs = nlohmann::json::array();
    for (const RunResult& r : results)
        runs.push_back({{"tables", r.tables},
                        {"mode", NameOf(r.mode)},
                        {"skill", r.skill},
                        {"seed", r.seed},
                        {"score", r.score},
                        {"obstacles", r.obstacles},
                        {"seconds", r.seconds},
                        {"death", NameOf(r.death)},
                        {"revived", r.revived},
                        {"medal", r.medal}});
    // The shares stay fractions between 0 and 1 here, unlike the rounded percentages of the
    // printed text.
    nlohmann::json groups = nlohmann::json::array();
    for (const Summary& s : summaries) {
        nlohmann::json unlocks = nlohmann::json::object();
        // A character that was not unlocked becomes null, so a reader cannot mistake -1 for a run
        // number.
        for (const auto& [character, at] : s.unlocks)
            unlocks[character] = at < 0 ? nlohmann::json() : nlohmann::json(at);
        groups.push_back(
            {{"tables", s.tables},
             {"mode", NameOf(s.mode)},
             {"skill", s.skill},
             {"runs", s.runs},
             {"score", {{"p10", s.p10}, {"median", s.median}, {"p90", s.p90}}},
             {"median_obstacles", s.medianObstacles},
             {"median_seconds", s.medianSeconds},
             {"ended_by", {{"thorn", s.thorn}, {"countdown", s.countdown}, {"cut", s.cut}}},
             {"after_revive", s.afterRevive},
             {"reach_50", s.reach50},
             {"medals", s.medals},
             {"unlock_after_run", unlocks}});
    }
    // Pairs that start with a string make this an object instead of an array. dump(1) puts values
    // on lines of their own, indented by one space per level.
    std::ofstream(file) << nlohmann::json{{"summaries", groups}, {"runs", runs}}.dump(1) << "\n";
}

} // namespace sim
