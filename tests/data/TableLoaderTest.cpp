#include "TableFixture.h"
#include "data/Balance.h"
#include "data/LocalPush.h"
#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/Setting.h"
#include "data/StringForUI.h"

using Dovr::LocalPushData;
using Dovr::SettingData;
using eng::Log;
using eng::LogCapture;

namespace {
std::string Settings(const std::string& rows) {
    return "#table SettingData\nuid\tvalue\n" + rows;
}

class TableLoading : public data_tests::TableTest {};
} // namespace

TEST_F(TableLoading, AssetsWithMetaInTheirNameAreNeverLoaded) {
    LogCapture log;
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
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(SettingData::Get("a"), nullptr);
    EXPECT_EQ(SettingData::Get("b")->value, 2);
    const auto pushes = LocalPushData::EnumerateList();
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0].uid, "z");
    EXPECT_EQ(pushes[1].uid, "a");
    EXPECT_EQ(pushes[2].uid, "m");
}

TEST_F(TableLoading, AMissingSettingRowIsLoggedOnceAndReadsAsZero) {
    LoadTables({{"Setting.tsv", Settings("Return_Speed\t400\n")}});
    LogCapture log;
    EXPECT_EQ(SettingData::GetValue("Return_Speed"), 400);
    EXPECT_EQ(SettingData::GetValue("Fever_time"), 0);
    EXPECT_EQ(SettingData::GetValue("Fever_time"), 0);
    EXPECT_EQ(log.Count("Missing setting row: Fever_time", Log::Level::Error), 1);
    EXPECT_EQ(SettingData::Get("Fever_time"), nullptr);
}

TEST_F(TableLoading, TheShippedTablesLoadWithoutAnError) {
    LogCapture log;
    Dovr::TableLoader::LoadAssetDatas(); // the real asset folder
    EXPECT_EQ(log.Count("", Log::Level::Error), 0) << log.Lines()[0].text;
    EXPECT_NE(SettingData::Get("Return_Speed"), nullptr);
    EXPECT_NE(Dovr::BalanceData::Get("n01"), nullptr);
    EXPECT_NE(Dovr::BalanceForHardData::Get("h01"), nullptr);
    EXPECT_NE(Dovr::MedalData::Get("m1"), nullptr);
    EXPECT_NE(Dovr::MedalForHardData::Get("c1"), nullptr);
    EXPECT_NE(Dovr::PlayerCharacterData::Get("4"), nullptr);
    EXPECT_NE(Dovr::StringForUIData::Get("str.quit"), nullptr);
    EXPECT_EQ(LocalPushData::EnumerateList().size(), 3u);
}
