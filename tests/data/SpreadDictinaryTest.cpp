/*
 * Checks the keyed container that holds the records of a table, with Setting as the record type.
 * Records go in through Add and come out through Get by key or EnumerateList in order. The tests
 * fix the rules its users depend on: the first record for a key stays, empty keys are dropped
 * silently, and pointers from Get survive later additions.
 */
#include "data/Setting.h"
#include "data/SpreadDictinaryTemplete.h"

#include <gtest/gtest.h>

using Dovr::Setting;
using eng::Log;
using eng::LogCapture;

TEST(SpreadDictinary, FirstRecordWinsAndADuplicateLogsOneLineInTheSameWords) {
    Dovr::SpreadDictinaryTemplete<Setting> index;
    LogCapture log;
    // The values differ, 400 and 0, so the check below shows which record was kept.
    index.Add("Return_Speed", {"Return_Speed", 400});
    index.Add("Return_Speed", {"Return_Speed", 0});

    ASSERT_NE(index.Get("Return_Speed"), nullptr);
    EXPECT_EQ(index.Get("Return_Speed")->value, 400);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Log::Level::Error);
    EXPECT_EQ(log.Lines()[0].text, "key already exist :Return_Speed : data :Dovr.Setting");
    EXPECT_EQ(index.EnumerateList().size(), 1u);
}

TEST(SpreadDictinary, EmptyKeysAndMissingKeysAreSilent) {
    Dovr::SpreadDictinaryTemplete<Setting> index;
    LogCapture log;
    // The record is dropped rather than stored under an empty key, which is why the list stays
    // empty too.
    index.Add("", {"", 1});
    EXPECT_EQ(index.Get(""), nullptr);
    EXPECT_EQ(index.Get("absent"), nullptr);
    EXPECT_TRUE(index.EnumerateList().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SpreadDictinary, EnumeratesInInsertionOrderNotKeyOrder) {
    Dovr::SpreadDictinaryTemplete<Setting> index;
    for (const char* key : {"z", "a", "m"})
        index.Add(key, {key, 0});
    const auto list = index.EnumerateList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].uid, "z");
    EXPECT_EQ(list[1].uid, "a");
    EXPECT_EQ(list[2].uid, "m");
}

TEST(SpreadDictinary, RecordsKeepTheirAddressWhileMoreAreAdded) {
    Dovr::SpreadDictinaryTemplete<Setting> index;
    index.Add("first", {"first", 1});
    const Setting* first = index.Get("first");
    // A thousand distinct keys make the container grow well past its first storage. If growth
    // moved the records, the pointer taken above would dangle.
    for (int i = 0; i < 1000; ++i)
        index.Add("k" + std::to_string(i), {"k", 0});
    EXPECT_EQ(index.Get("first"), first);
    EXPECT_EQ(first->value, 1);
}
