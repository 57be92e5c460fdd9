/*
 * Checks which medal a score earns in the normal and the hard mode. The fixture installs one small
 * table for each mode, and the tests then ask the static lookups for the path, grade and speech
 * key. Bands are matched in row order with both ends included, and a score that no band holds
 * gives an empty result.
 */
#include "data/Medal.h"

#include "TableFixture.h"

using Dovr::Medal;
using Dovr::MedalForHard;
using Dovr::MedalRow;

namespace {
class MedalBands : public data_tests::TableTest {
protected:
    MedalBands() {
        Dovr::MedalData normal;
        // Scores 15 to 19 lie in both the second and the third row, so the order of these rows
        // decides what the overlap test expects.
        for (const MedalRow& row : std::vector<MedalRow>{
                 {"none", 0, 9, 0, "", ""},
                 {"bronze", 10, 19, 70, "str.medal.bronze", "Medal/medal_bronze"},
                 {"overlap", 15, 30, 40, "str.medal.silver", "Medal/medal_silver"}})
            normal.medals.push_back(Medal{row});
        normal.Init();
        // The single hard band, 0 to 5, shares no medal with the normal table, so an answer from
        // the wrong table is visible at once.
        Dovr::MedalForHardData hard;
        hard.medalForHards.push_back(
            MedalForHard{{"crown", 0, 5, 1, "str.medal.crown", "Medal/medal_crown"}});
        hard.Init();
    }
};
} // namespace

TEST_F(MedalBands, BothEndsOfABandCountAndTheFirstOfOverlappingBandsWins) {
    struct Case {
        int score;
        const char* path;
        float grade;
        const char* speech;
    };
    // Score 9 is inside a band with empty texts, while 31 and -1 are in no band, and all three
    // must look the same to the caller.
    const Case cases[] = {
        {0, "", 0, ""},
        {9, "", 0, ""},
        {10, "Medal/medal_bronze", 70, "str.medal.bronze"},
        {15, "Medal/medal_bronze", 70, "str.medal.bronze"},
        {19, "Medal/medal_bronze", 70, "str.medal.bronze"},
        {20, "Medal/medal_silver", 40, "str.medal.silver"},
        {30, "Medal/medal_silver", 40, "str.medal.silver"},
        {31, "", 0, ""},
        {-1, "", 0, ""},
    };
    for (const Case& c : cases) {
        const Dovr::MedalResult medal = Medal::GetDataByScore(c.score);
        EXPECT_EQ(medal.path, c.path) << c.score;
        EXPECT_EQ(medal.grade, c.grade) << c.score;
        EXPECT_EQ(medal.speech, c.speech) << c.score;
    }
}

TEST_F(MedalBands, CrazyModeAsksOnlyItsOwnTable) {
    // Score 3 has a medal only in the hard table and 12 only in the normal one, so neither lookup
    // may fall back on the other.
    EXPECT_EQ(MedalForHard::GetDataByScore(3).path, "Medal/medal_crown");
    EXPECT_EQ(MedalForHard::GetDataByScore(12).path, "");
    EXPECT_EQ(Medal::GetDataByScore(3).path, "");
}
