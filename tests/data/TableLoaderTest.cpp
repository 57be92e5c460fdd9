/*
 * Runs the loader over whole folders and checks what the game then reads through the class-wide
 * lookups, and what was logged. Most tests write small tables through the fixture; the last two
 * leave the root alone and so load the shipped ones. Where the load's own messages matter, the
 * LogCapture is made before it; where only later messages matter, after it. Log counts match on
 * part of a line, and an empty text matches every line of the given level.
 */
#include "TableFixture.h"
#include "data/Balance.h"
#include "data/LocalPush.h"
#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/Setting.h"
#include "data/StringForUI.h"
#include "data/ValueRanges.h"

using Dovr::LocalPushData;
using Dovr::SettingData;
using eng::Log;
using eng::LogCapture;

namespace {
std::string Settings(const std::string& rows) {
    return "#table SettingData\nuid\tvalue\n" + rows;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class TableLoading : public data_tests::TableTest {};
} // namespace

TEST_F(TableLoading, AssetsWithMetaInTheirNameAreNeverLoaded) {
    LogCapture log;
    // Each skipped file would leave a trace if it were read: Setting_meta.tsv would add "b", and
    // metaSetting.tsv has no "#table" line and would log an error.
    LoadTables({{"Setting.tsv", Settings("a\t1\n")},
                {"Setting_meta.tsv", Settings("a\t5\nb\t2\n")},
                {"metaSetting.tsv", "not a table at all"},
                {"Extra_Meta.tsv", Settings("c\t3\n")}});
    EXPECT_EQ(SettingData::Get("a")->value, 1);
    EXPECT_EQ(SettingData::Get("b"), nullptr);
    ASSERT_NE(SettingData::Get("c"), nullptr); // "Meta" is not "meta"
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
}

TEST_F(TableLoading, AssetsOfOneClassJoinOneIndexInPathOrderAndTheFirstKeyWins) {
    LogCapture log;
    // A_Setting.tsv is read first, so "a" stays 1 and the second "a", with value 2, is logged and
    // dropped. "c" from the same file still joins the index: a repeated key costs its own row, not
    // the file.
    LoadTables(
        {{"A_Setting.tsv", Settings("a\t1\nb\t1\n")}, {"B_Setting.tsv", Settings("c\t2\na\t2\n")}});
    EXPECT_EQ(SettingData::Get("a")->value, 1);
    EXPECT_EQ(SettingData::Get("c")->value, 2);
    EXPECT_EQ(log.Count("key already exist :a : data :Dovr.Setting", Log::Level::Error), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(TableLoading, LoadingAgainAddsNothingAndLogsOneErrorPerKey) {
    LoadTables({{"Setting.tsv", Settings("a\t1\nb\t2\n")},
                {"LocalPush.tsv", "#table LocalPushData\nuid\tfireDay\tfireTime\tmessage\n"
                                  "p\t1\t190000\tm\n"}});
    LogCapture log;
    // Reads the same folder again without clearing, so the keys "a", "b" and "p" each collide
    // once, which makes the three errors below.
    Dovr::TableLoader::LoadAssetDatas();
    EXPECT_EQ(log.Count("key already exist :", Log::Level::Error), 3);
    EXPECT_EQ(log.Count("key already exist :p : data :Dovr.LocalPush"), 1);
    EXPECT_EQ(LocalPushData::EnumerateList().size(), 1u);
}

TEST_F(TableLoading, ABrokenFileIsNamedInTheLogAndTheOtherTablesStillLoad) {
    LogCapture log;
    LoadTables({{"Bad.tsv", "#table Nonsense\nuid\n"},
                {"Half.tsv", Settings("a\tquick\nb\t2\n")},
                {"notes.txt", "free text beside the tables is not a table"},
                {"Push.tsv", "#table LocalPushData\nuid\tfireDay\tfireTime\tmessage\n"
                             "z\t1\t1\tm\na\t1\t1\tm\nm\t1\t1\tm\n"}});
    EXPECT_EQ(log.Count("RemoteResources/SpreadResources/Bad.tsv:1: unknown table class "
                        "\"Nonsense\"",
                        Log::Level::Error),
              1);
    EXPECT_EQ(log.Count("RemoteResources/SpreadResources/Half.tsv:3: field \"value\": "
                        "\"quick\" is not a number",
                        Log::Level::Error),
              1);
    // Just the two errors above: notes.txt is passed over in silence, and the good rows of the
    // other files add nothing to the log.
    EXPECT_EQ(log.Lines().size(), 2u);
    // Row "a" was refused for its text value, while row "b" of the same file was kept.
    EXPECT_EQ(SettingData::Get("a"), nullptr);
    EXPECT_EQ(SettingData::Get("b")->value, 2);
    const auto pushes = LocalPushData::EnumerateList();
    ASSERT_EQ(pushes.size(), 3u);
    // The list keeps the rows in file order; sorted by key it would run a, m, z.
    EXPECT_EQ(pushes[0].uid, "z");
    EXPECT_EQ(pushes[1].uid, "a");
    EXPECT_EQ(pushes[2].uid, "m");
}

// A missing row used to read as 0 whatever the key, and 0 is no value the game can play for
// most settings (a bounce speed of 0 never ends the bounce): it now reads as the nearer end of
// the key's range, and as 0 only for a key the game has no range for.
TEST_F(TableLoading, AMissingSettingRowIsLoggedOnceAndReadsAsTheNearestPlayableValue) {
    LoadTables({{"Setting.tsv", Settings("Return_Speed\t400\n")}});
    LogCapture log;
    EXPECT_EQ(SettingData::GetValue("Return_Speed"), 400);
    // Asked for twice, yet the count below expects one log line: a missing key is reported on its
    // first read only.
    EXPECT_EQ(SettingData::GetValue("Fever_time"), 1);
    EXPECT_EQ(SettingData::GetValue("Fever_time"), 1);
    EXPECT_EQ(SettingData::GetValue("Star_appar_chance"), 0);
    EXPECT_EQ(SettingData::GetValue("No_such_setting"), 0);
    EXPECT_EQ(log.Count("Missing setting row: Fever_time (read as 1)", Log::Level::Error), 1);
    EXPECT_EQ(log.Count("Missing setting row: No_such_setting (read as 0)", Log::Level::Error), 1);
    // Reading a missing key does not create a row for it, so Get still tells a missing row from
    // one that holds the fallback value.
    EXPECT_EQ(SettingData::Get("Fever_time"), nullptr);
}

// What the checker reports, the game reads as the nearer end of the range, warning once per
// value with the file, the row, the key or column and the value it uses.
TEST_F(TableLoading, NumbersOutsideTheirRangeAreReadAsTheNearerEndWithAWarning) {
    LogCapture log;
    // Row by row: 1e30 is cut to 600, 2147483647 to 100, and -7.5 is raised to 100. Unread_setting
    // has no range and passes through. In the balance row -3 becomes 0, 120 becomes 100 and 99
    // becomes 20, while score_max sits exactly on its upper end and so draws no warning. The
    // medal's grade and the reminder's fireDay are both raised to 0.
    LoadTables({{"Setting.tsv", Settings("Gap_Between_Obstacles\t1e30\nScore_drop\t2147483647\n"
                                         "Return_Speed\t-7.5\nUnread_setting\t1e30\n")},
                {"Balance.tsv", "#table BalanceData\nuid\tscore_min\tscore_max\tprob_s\tprob_m\t"
                                "prob_l\trotation_speed\tprob_twice\tprob_2layer\tthorn_prob\t"
                                "rotation_dir1\trotation_dir2\n"
                                "n\t-3\t2147483647\t0\t120\t0\t99\t0\t0\t0\t0\t0\n"},
                {"Medal.tsv", "#table MedalData\nuid\tminScore\tmaxScore\tgrade\tspeech\tpath\n"
                              "m\t0\t9\t-1\t\t\n"},
                {"LocalPush.tsv", "#table LocalPushData\nuid\tfireDay\tfireTime\tmessage\n"
                                  "p\t-2\t190000\tm\n"}});
    EXPECT_EQ(SettingData::GetValue("Gap_Between_Obstacles"), 600);
    EXPECT_EQ(SettingData::GetValue("Score_drop"), 100);
    EXPECT_EQ(SettingData::GetValue("Return_Speed"), 100);
    EXPECT_EQ(SettingData::GetValue("Unread_setting"), 1e30f) << "no range, so left as written";
    const Dovr::Balance* balance = Dovr::BalanceData::Get("n");
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->score_min, 0);
    EXPECT_EQ(balance->score_max, 2147483647);
    EXPECT_EQ(balance->prob_m, 100);
    EXPECT_EQ(balance->rotation_speed, 20);
    EXPECT_EQ(Dovr::MedalData::Get("m")->grade, 0);
    EXPECT_EQ(LocalPushData::Get("p")->fireDay, 0);

    const std::string at = std::string(Dovr::TableLoader::Folder) + "/";
    // Lines that stop at "(" leave the wording of the reason open; the two score lines are checked
    // on through the value used instead.
    for (const std::string& line :
         {at + "Setting.tsv:3: setting \"Gap_Between_Obstacles\" is 1e30, outside 300 to 600 (",
          at + "Setting.tsv:4: setting \"Score_drop\" is 2147483647, outside 1 to 100 (points for "
               "one item); read as 100",
          at + "Setting.tsv:5: setting \"Return_Speed\" is -7.5, outside 100 to 3600 (",
          at + "Balance.tsv:3: field \"score_min\" is -3, outside 0 to 2147483647 (a score); read "
               "as 0",
          at + "Balance.tsv:3: field \"prob_m\" is 120, outside 0 to 100 (",
          at + "Balance.tsv:3: field \"rotation_speed\" is 99, outside 0 to 20 (",
          at + "Medal.tsv:3: field \"grade\" is -1, outside 0 to 100 (",
          at + "LocalPush.tsv:3: field \"fireDay\" is -2, outside 0 to 365 ("})
        EXPECT_EQ(log.Count(line, Log::Level::Warning), 1) << line;
    // Three settings, three balance fields, one medal field and one reminder field make eight, so
    // no other value was warned about.
    EXPECT_EQ(log.Count("", Log::Level::Warning), 8);
    // A number out of range is a warning and its row is kept; text that is no number is an error
    // and costs the row.
    EXPECT_EQ(log.Count("", Log::Level::Error), 0);
}

// The shipped tables give every number a range it sits in, with room to tune both ways.
TEST_F(TableLoading, EveryShippedSettingHasARangeHoldingItsValue) {
    Dovr::TableLoader::LoadAssetDatas();
    const auto& rows = SettingData::_settings().Records();
    // With no rows the loop below would pass without checking anything.
    ASSERT_FALSE(rows.empty());
    for (const Dovr::Setting& row : rows) {
        const Dovr::ValueRange* range = Dovr::SettingRange(row.uid);
        ASSERT_NE(range, nullptr) << row.uid;
        // The two ends must differ, but a value may sit on either end.
        EXPECT_LT(range->lowest, range->highest) << row.uid;
        EXPECT_GE(row.value, range->lowest) << row.uid;
        EXPECT_LE(row.value, range->highest) << row.uid;
    }
}

TEST_F(TableLoading, TheShippedTablesLoadWithoutAnError) {
    LogCapture log;
    Dovr::TableLoader::LoadAssetDatas(); // the real asset folder
    // Only errors fail the test here; warnings are not counted.
    EXPECT_EQ(log.Count("", Log::Level::Error), 0) << log.Lines()[0].text;
    // One known key for each table class shows that its file was found and read. Removing or
    // renaming one of these rows in the shipped tables, or changing the number of reminders, means
    // changing this test too.
    EXPECT_NE(SettingData::Get("Return_Speed"), nullptr);
    EXPECT_NE(Dovr::BalanceData::Get("n01"), nullptr);
    EXPECT_NE(Dovr::BalanceForHardData::Get("h01"), nullptr);
    EXPECT_NE(Dovr::MedalData::Get("m1"), nullptr);
    EXPECT_NE(Dovr::MedalForHardData::Get("c1"), nullptr);
    EXPECT_NE(Dovr::PlayerCharacterData::Get("4"), nullptr);
    EXPECT_NE(Dovr::StringForUIData::Get("str.quit"), nullptr);
    EXPECT_EQ(LocalPushData::EnumerateList().size(), 3u);
}
