#include "tools/sim/SimReport.h"

#include <gtest/gtest.h>

namespace {
sim::RunResult Played(sim::Mode mode, std::uint64_t seed, int score, bool revived = false) {
    sim::RunResult r;
    r.tables = "t";
    r.mode = mode;
    r.skill = 0.9f;
    r.seed = seed;
    r.score = score;
    r.revived = revived;
    r.death = sim::Death::Thorn;
    return r;
}

Dovr::PlayerCharacter Character(const char* uid, const char* entry, int count) {
    Dovr::PlayerCharacter c;
    c.uid = uid;
    c.userdata = *uid == '0' ? "" : "Skin";
    c.unlockcondition = entry;
    c.count = count;
    return c;
}
} // namespace

// The unlock entries grow as the game grows them, over the runs in seed order: the normal best
// sits in BestScoreInCrazyMode and the crazy best in BestScore (the names are swapped in the
// game's data), BestScoreCount counts new bests of the run's mode, ReviveCount revives.
TEST(SimReport, CharactersUnlockAfterTheRunThatMeetsTheirCondition) {
    sim::SimTables tables;
    tables.folder = "t";
    tables.characters = {Character("0", "", 0),
                         Character("1", "BestScoreInCrazyMode", 100),
                         Character("2", "BestScore", 30),
                         Character("3", "BestScoreCount", 3),
                         Character("4", "ReviveCount", 2),
                         Character("5", "IsVibrate", 1)};
    // Seeds out of order: the history follows the seeds. Normal: 40, 20, 120, 90, revived twice.
    const std::vector<sim::RunResult> results = {
        Played(sim::Mode::Normal, 3, 120, true), Played(sim::Mode::Normal, 1, 40),
        Played(sim::Mode::Normal, 2, 20, true),  Played(sim::Mode::Normal, 4, 90),
        Played(sim::Mode::Crazy, 1, 10),         Played(sim::Mode::Crazy, 2, 35)};
    const auto summaries = sim::Summarise(results, {tables});
    ASSERT_EQ(summaries.size(), 2u);
    const auto& normal = summaries[0].unlocks;
    ASSERT_EQ(normal.size(), 6u);
    EXPECT_EQ(normal[0].second, 0);  // always available
    EXPECT_EQ(normal[1].second, 3);  // the normal best passes 100 in the third run
    EXPECT_EQ(normal[2].second, -1); // no crazy run in this history
    EXPECT_EQ(normal[3].second, -1); // new bests: 40 and 120 only
    EXPECT_EQ(normal[4].second, 3);  // the second revive comes in the third run
    EXPECT_EQ(normal[5].second, -1); // a setting, not moved by play
    EXPECT_EQ(summaries[1].unlocks[2].second, 2);
    EXPECT_EQ(summaries[0].median, 90); // of four scores, the upper middle one
    EXPECT_DOUBLE_EQ(summaries[0].afterRevive, 0.5);
    EXPECT_DOUBLE_EQ(summaries[0].reach50, 0.5);
}

TEST(SimReport, AResultCrossesFromAWorkerUnchanged) {
    sim::RunResult r = Played(sim::Mode::Crazy, 77, 41, true);
    r.obstacles = 23;
    r.seconds = 31.5;
    r.death = sim::Death::Countdown;
    r.medal = "medal_gold";
    const auto back = sim::Decode(sim::Encode(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(sim::Encode(*back), sim::Encode(r));
    EXPECT_EQ(back->mode, sim::Mode::Crazy);
    EXPECT_EQ(back->death, sim::Death::Countdown);
    EXPECT_FALSE(sim::Decode("normal 0.9 seven"));
}
