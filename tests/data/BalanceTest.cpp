/*
 * Checks how a score picks a balance row and how the chances in that row become an obstacle state,
 * in the normal and the hard mode. The fixture installs the settings first, then a test adds rows
 * through AddRows, and the static functions under test read both from the shared indexes. Results
 * depend on the shared random generator, so tests that need a repeatable sequence seed it first.
 * Expected values are either replayed from the same seed or bounded so widely that chance alone
 * will not break them.
 */
#include "data/Balance.h"

#include "TableFixture.h"
#include "data/Setting.h"
#include "engine/core/Random.h"

#include <set>

using Dovr::Balance;
using Dovr::BalanceForHard;
using Dovr::BalanceRow;
using Dovr::ObstacleState;
using eng::Random;

namespace {
// Settings whose values tell apart which key a draw read.
void AddSettings() {
    // The normal arc range of 80 to 120 and the hard one of 300 to 310 do not meet, so a size read
    // under the wrong mode's key falls outside the expected range.
    Dovr::SettingData table;
    table.settings = {{"Circle_size_small", 0.8f},  {"Circle_size_mid", 0.95f},
                      {"Circle_size_large", 1.1f},  {"Object_size_min", 80},
                      {"Object_size_max", 120},     {"Object_size_min_hard", 300},
                      {"Object_size_max_hard", 310}};
    // Levels 0 to 3 cover the highest rotation_speed used here, which is 3. Level 2 gives 12 in
    // normal mode and 102 in hard mode, so one speed tells both the level and the mode.
    for (int level = 0; level <= 3; ++level) {
        table.settings.push_back({Balance::RotationSpeedKey(level), 10.0f + level});
        table.settings.push_back({BalanceForHard::RotationSpeedKey(level), 100.0f + level});
    }
    table.Init();
}

BalanceRow Row(std::string uid, int min, int max) {
    BalanceRow row;
    row.uid = std::move(uid);
    row.score_min = min;
    row.score_max = max;
    return row;
}

// The two tables keep their rows in members with different names, so the caller passes a pointer
// to the member and one helper fills either table. Rows keep the order given, which matters
// because the first matching row wins.
template <class Mode, class Data, class List>
void AddRows(List Data::*list, std::vector<BalanceRow> rows) {
    Data table;
    for (auto& row : rows)
        (table.*list).push_back(Mode{std::move(row)});
    table.Init();
}

class BalanceDraws : public data_tests::TableTest {
protected:
    BalanceDraws() { AddSettings(); }
};
} // namespace

TEST_F(BalanceDraws, TheFirstRowHoldingTheScoreWinsAndNoRowGivesAnEmptyState) {
    // Both rows hold score 10, and low alone has a certain second layer, so isHave2Layer tells
    // which row answered: true at 10 comes from low, false at 11 from high.
    BalanceRow low = Row("low", 0, 10), high = Row("high", 10, 20);
    low.prob_2layer = 100;
    AddRows<Balance>(&Dovr::BalanceData::balances, {low, high});

    EXPECT_TRUE(Balance::GetObstacleState(10).isHave2Layer); // the boundary belongs to both
    EXPECT_FALSE(Balance::GetObstacleState(11).isHave2Layer);
    // A positive scale is enough to show that a row was found, because the state for no row has
    // scale 0.
    EXPECT_GT(Balance::GetObstacleState(20).scale, 0);
    // One above the last band and one below the first.
    for (int score : {21, -1}) {
        const ObstacleState none = Balance::GetObstacleState(score);
        EXPECT_EQ(none.scale, 0);
        EXPECT_EQ(none.innerSize, 0);
        EXPECT_EQ(none.outerSpeed, 0);
        EXPECT_FALSE(none.isHaveTwiceObstacle || none.isHaveInnerThorn || none.innerDir);
    }
}

// Replays the draws in their fixed order with the same seed: any change of order or key
// shows up as a different state.
template <class Mode> void ExpectDrawOrder(std::uint64_t seed, float sizeLo, float sizeHi) {
    // Seeding again with the same value restarts the sequence, so the draws below receive the
    // numbers that GetObstacleState consumed. Seed, call, seed and replay must stay in this order.
    Random::Seed(seed);
    const ObstacleState state = Mode::GetObstacleState(5);
    Random::Seed(seed);
    // The size draw is 0 to 99 against chances of 30 and 40: 29 is small, 30 and 70 are both
    // medium, 71 is large. Medium therefore owns 41 values, not 40.
    const int r = Random::Range(0, 100);
    const float scale = r < 30 ? 0.8f : (r > 30 + 40 ? 1.1f : 0.95f);
    EXPECT_EQ(state.scale, scale);
    // From here each line consumes one draw, so moving, adding or dropping a line shifts all the
    // later ones.
    EXPECT_EQ(state.isHaveTwiceObstacle, Random::Range(0, 100) < 50);
    EXPECT_EQ(state.isHave2Layer, Random::Range(0, 100) < 50);
    EXPECT_EQ(state.isHaveInnerThorn, Random::Range(0, 100) < 50);
    EXPECT_EQ(state.isHaveOuterThorn, Random::Range(0, 100) < 50);
    EXPECT_EQ(state.innerSize, Random::Range(sizeLo, sizeHi));
    EXPECT_EQ(state.outerSize, Random::Range(sizeLo, sizeHi));
    // The lower arc length doubles as the mode marker: 300 means hard with speeds from 100, 80
    // means normal with speeds from 10.
    const float base = sizeLo > 200 ? 100.0f : 10.0f;
    // The integer range leaves out its upper end, so 0 to 4 yields levels 0 to 3, matching a
    // rotation_speed of 3 that counts itself.
    EXPECT_EQ(state.innerSpeed, base + Random::Range(0, 4));
    EXPECT_EQ(state.outerSpeed, base + Random::Range(0, 4));
    EXPECT_EQ(state.innerDir, Random::Range(0, 100) < 50);
    EXPECT_EQ(state.outerDir, Random::Range(0, 100) < 50);
}

TEST_F(BalanceDraws, EachModeDrawsInOrderFromItsOwnTableAndKeys) {
    // The same row goes into both tables, so the modes can differ only by the settings they read.
    // Chances of 50 let either outcome occur, and 30 and 40 must match the numbers written out in
    // ExpectDrawOrder.
    BalanceRow row = Row("r", 0, 10);
    row.prob_s = 30;
    row.prob_m = 40;
    row.rotation_speed = 3;
    row.prob_twice = row.prob_2layer = row.thorn_prob = row.rotation_dir1 = row.rotation_dir2 = 50;
    AddRows<Balance>(&Dovr::BalanceData::balances, {row});
    AddRows<BalanceForHard>(&Dovr::BalanceForHardData::balanceForHards, {row});
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        ExpectDrawOrder<Balance>(seed, 80, 120);
        ExpectDrawOrder<BalanceForHard>(seed, 300, 310);
    }
}

TEST_F(BalanceDraws, ScaleDrawEdges) {
    struct Case {
        int s, m;
        std::set<float> scales;
    };
    const Case cases[] = {
        {0, 100, {0.95f}},            // every draw 0..99 is medium
        {100, 0, {0.8f}},             // every draw is small
        {50, 0, {0.8f, 0.95f, 1.1f}}, // only the draw equal to s + m is medium
        {0, 0, {0.95f, 1.1f}},        // draw 0 is medium
    };
    Random::Seed(11);
    for (const Case& c : cases) {
        std::set<float> seen;
        int medium = 0;
        // A value drawn once in a hundred is expected about 50 times in 5000 draws, so a missing
        // scale means a wrong limit rather than bad luck.
        for (int i = 0; i < 5000; ++i) {
            const float scale = BalanceRow::GetObstacleScale(c.s, c.m, 100);
            seen.insert(scale);
            medium += scale == 0.95f;
        }
        EXPECT_EQ(seen, c.scales) << "s=" << c.s << " m=" << c.m;
        // With s = 50 and m = 0 only draw 50 is medium, about 50 hits, and the limit of 150 leaves
        // threefold room. With s = 100 there are none.
        if (c.m == 0 && c.s > 0) {
            EXPECT_LT(medium, 150) << "one draw in a hundred";
        }
    }
}

TEST_F(BalanceDraws, RotationLevelsRunFromZeroToTheRowsLevelInclusive) {
    Random::Seed(3);
    std::set<float> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(Balance::GetObstacleRoationSpeed(2));
    EXPECT_EQ(seen, (std::set<float>{10, 11, 12}));
    // Level 0 leaves a single possible level, so each draw must give exactly the base speed of its
    // mode.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Balance::GetObstacleRoationSpeed(0), 10);
        EXPECT_EQ(BalanceForHard::GetObstacleRoationSpeed(0), 100);
    }
}

TEST_F(BalanceDraws, PercentTestsAtTheirEnds) {
    Random::Seed(5);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // A draw of 0 to 99 is never below 0 and always below 100, so both ends must hold on every
        // pass. A chance of 1 hits on draw 0 alone, about 20 times in 2000, hence the bounds of 0
        // and 60 below.
        EXPECT_FALSE(BalanceRow::GetProbability(0));
        EXPECT_TRUE(BalanceRow::GetProbability(100));
        hits += BalanceRow::GetProbability(1);
    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 60);
}

TEST_F(BalanceDraws, ArcLengthsStayWithinTheirModesRange) {
    Random::Seed(9);
    for (int i = 0; i < 1000; ++i) {
        const float normal = Balance::GetObstacleSize(), hard = BalanceForHard::GetObstacleSize();
        EXPECT_GE(normal, 80);
        EXPECT_LE(normal, 120);
        EXPECT_GE(hard, 300);
        EXPECT_LE(hard, 310);
    }
}
