/*
 * Checks how push rows become plugin calls: an update takes each row, works out its date from the
 * clock, and sends a remove and then an add through NativeBridge. The fixture fixes the clock,
 * supplies the language and installs a sink that records calls, so tests compare call lists rather
 * than a device's schedule. Clock, sink and row tables are global, so the fixture resets them on
 * the way out. The bridge's own tests run without the fixture and cover its log lines and its
 * handling of exceptions.
 */
#include "services/LocalPushManager.h"

#include "data/LocalPush.h"
#include "data/StringForUI.h"
#include "data/UserDataSource.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "services/NativeBridge.h"
#include "services/QorvPush.h"

#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using Call = NativeBridge::Call;

namespace {
// The clock at a local wall-clock moment, whatever the machine's time zone.
void SetLocalNow(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    // tm counts years from 1900 and months from 0, so July 2024 is stored as 124 and 6.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving applies; a fixed 0 could shift
    // summer times by an hour.
    fields.tm_isdst = -1;
    eng::Clock::Set(std::chrono::system_clock::from_time_t(std::mktime(&fields)));
}

// Builds the add call a valid row should produce. The order of the arguments counts, since the
// language test reads the message as args[2].
Call Add(const std::string& key, const std::string& date, const std::string& msg) {
    return {"QorvLocalPush.AddLocalPush",
            {{"key", key},
             {"date", date},
             {"msg", msg},
             {"badgeCnt", "1"},
             {"picturePathForAndroid", ""}}};
}
Call Remove(const std::string& key) {
    return {"QorvLocalPush.RemoveLocalPush", {{"key", key}}};
}
const Call kRemoveAll{"QorvLocalPush.RemoveAllLocalPushes", {}};

// Records bridge calls in place of a real plugin. The sink and the language source both capture
// this fixture, so they must be removed before it is destroyed.
class LocalPushTest : public ::testing::Test {
protected:
    std::vector<Call> calls;
    // Read again at each lookup, so a test can switch language between two updates.
    double language = 0; // English

    LocalPushTest() {
        Dovr::LocalPushData::_localPushs().ClearForTests();
        Dovr::StringForUIData::_stringForUIs().ClearForTests();
        Dovr::UserDataSource::Install([this](std::string_view) { return language; }, nullptr);
        NativeBridge::SetSink([this](const Call& call) { calls.push_back(call); });
        // The default moment is 3 July 2024, 14:00, so a row with day 1 and time 93000 is due at
        // 20240704093000.
        SetLocalNow(2024, 7, 3, 14, 0, 0);
    }
    ~LocalPushTest() override {
        NativeBridge::SetSink(nullptr);
        Dovr::UserDataSource::Uninstall();
        Dovr::LocalPushData::_localPushs().ClearForTests();
        Dovr::StringForUIData::_stringForUIs().ClearForTests();
        eng::Clock::Reset();
    }

    // Adds to the table without emptying it; tests that loop over cases clear it themselves first.
    void Rows(const std::vector<Dovr::LocalPush>& rows) {
        Dovr::LocalPushData::_localPushs().AddAll(rows);
    }
};
} // namespace

// Single-digit fields are the ones that could shorten the text: 7, 5 and 9 must come out as
// 070509.
TEST(LocalPushDateText, IsFourteenZeroPaddedDigits) {
    EXPECT_EQ(LocalPushManager::ConvertDateToLocalPushString({2025, 1, 1, 7, 5, 9}),
              "20250101070509");
    EXPECT_EQ(LocalPushManager::ConvertDateToLocalPushString({2024, 7, 3, 9, 30, 0}),
              "20240703093000");
}

// The number is split into hour, minute and second by its decimal digits: 93000 is 09:30:00 and 5
// is 00:00:05. Seven digits, a negative number, an hour of 24 or a minute or second of 60 make it
// invalid, as in 236000 and 235960.
TEST_F(LocalPushTest, FireTimeIsReadAsSixDigitsAndInvalidTimesSkipTheirRow) {
    struct Case {
        int fireTime;
        const char* date; // nullptr: the row is only removed
    } cases[] = {
        {5, "20240703000005"}, {93000, "20240703093000"}, {235959, "20240703235959"},
        {0, "20240703000000"}, {1000000, nullptr},        {246000, nullptr},
        {236000, nullptr},     {235960, nullptr},         {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fireTime);
        Dovr::LocalPushData::_localPushs().ClearForTests();
        calls.clear();
        Rows({{"push_a", 0, c.fireTime, "Come back"}});
        eng::LogCapture log;
        LocalPushManager::instance().UpdatePush();
        // The remove goes out before the time is judged, so a row with a bad time still cancels
        // what was scheduled under its key.
        if (c.date) {
            EXPECT_EQ(calls,
                      (std::vector<Call>{Remove("push_a"), Add("push_a", c.date, "Come back")}));
            EXPECT_EQ(log.Count("fireTime"), 0);
        } else {
            EXPECT_EQ(calls, (std::vector<Call>{Remove("push_a")})) << "it stays removed";
            EXPECT_EQ(log.Count("fireTime", eng::Log::Level::Warning), 1) << "and says why";
        }
    }
}

// The day offset is added to today's date, and the time of day comes from the row alone. From 31
// January 2024, 30 days reach 1 March, because that February has 29 days. A moment already past is
// still sent, and -1 gives yesterday.
TEST_F(LocalPushTest, FireDayCountsCalendarDaysAcrossMonthAndYearEnds) {
    struct Case {
        int year, month, day, hour;
        int fireDay;
        const char* date;
    } cases[] = {
        {2024, 12, 31, 22, 1, "20250101093000"}, // past the year's end
        {2024, 2, 28, 8, 1, "20240229093000"},   // a leap year
        {2023, 2, 28, 8, 1, "20230301093000"},   {2024, 1, 31, 8, 30, "20240301093000"},
        {2024, 7, 3, 23, 0, "20240703093000"}, // the same day, already past
        {2024, 7, 3, 0, 1, "20240704093000"},  // the next day, whatever the hour
        {2025, 1, 1, 8, -1, "20241231093000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        Dovr::LocalPushData::_localPushs().ClearForTests();
        calls.clear();
        Rows({{"push_a", c.fireDay, 93000, "m"}});
        // The current 15 minutes and 42 seconds would show in the date if they leaked into the
        // result, since the expected text ends in 3000.
        SetLocalNow(c.year, c.month, c.day, c.hour, 15, 42);
        LocalPushManager::instance().UpdatePush();
        // Stops here on a wrong count, because the next line indexes the second call.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1], Add("push_a", c.date, "m"));
    }
}

TEST_F(LocalPushTest, MessageIsTheStringInTheCurrentLanguageOrTheKeyItself) {
    // The row holds the key, the Korean text and the English text; language 0 picks the English
    // one and 1 the Korean.
    Dovr::StringForUIData::_stringForUIs().AddAll({{"push_msg", "돌아와요", "Come back"}});
    Rows({{"p1", 1, 100000, "push_msg"}, {"p2", 1, 100000, "A plain text"}});
    for (double lang : {0.0, 1.0}) {
        SCOPED_TRACE(lang);
        language = lang;
        calls.clear();
        LocalPushManager::instance().UpdatePush();
        // Each row gives a remove and an add, so the adds sit at indexes 1 and 3.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[1].args[2].second, lang > 0 ? "돌아와요" : "Come back");
        EXPECT_EQ(calls[3].args[2].second, "A plain text");
    }
}

TEST_F(LocalPushTest, ForcedUpdateRemovesAllFirstThenEachRowIsRemovedAndAdded) {
    // The middle row's time has seven digits, so it is removed but not added, and the row after it
    // must still be scheduled.
    Rows({{"p1", 1, 93000, "one"}, {"p2", 2, 2000000, "bad"}, {"p3", 3, 120000, "three"}});
    eng::LogCapture log;
    LocalPushManager::instance().UpdateAllLocalPushes(true);
    EXPECT_EQ(calls, (std::vector<Call>{kRemoveAll, Remove("p1"),
                                        Add("p1", "20240704093000", "one"), Remove("p2"),
                                        Remove("p3"), Add("p3", "20240706120000", "three")}));
    // Only the first two lines are fixed, since the bad row adds a warning of its own.
    ASSERT_GE(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "####> Remove Push");
    EXPECT_EQ(log.Lines()[1].text, "####> Update Push");

    calls.clear();
    LocalPushManager::instance().UpdateAllLocalPushes(false);
    ASSERT_FALSE(calls.empty());
    // The first call is then the first row's own remove.
    EXPECT_EQ(calls.front(), Remove("p1")) << "without force nothing is cleared first";
}

TEST_F(LocalPushTest, RemoveOperationsGoStraightToThePlugin) {
    LocalPushManager::instance().RemovePush("p9");
    LocalPushManager::instance().RemoveAllLocalPushes();
    EXPECT_EQ(calls, (std::vector<Call>{Remove("p9"), kRemoveAll}));
}

TEST(NativeBridgeTest, EachCallIsADebugLineNamingItsOperationAndArguments) {
    // Without a sink, a call ends up as a log line with its operation and its arguments in
    // parentheses.
    NativeBridge::SetSink(nullptr);
    eng::LogCapture log;
    QorvLib::QorvPush::RegisterPush();
    QorvLib::QorvPush::SetBadgeCnt(3);
    QorvLib::QorvPush::UnregisterPush();
    LocalPushManager::instance().RemovePush("p1");
    std::vector<std::string> lines;
    for (const auto& line : log.Lines())
        lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"####> QorvPush.RegisterPush()",
                                               "####> QorvPush.SetBadgeCnt(badgeCnt=3)",
                                               "####> QorvPush.UnregisterPush()",
                                               "####> QorvLocalPush.RemoveLocalPush(key=p1)"}));
}

TEST(NativeBridgeTest, InitializeDoesNothingHere) {
    std::vector<Call> calls;
    NativeBridge::SetSink([&](const Call& call) { calls.push_back(call); });
    eng::LogCapture log;
    QorvLib::QorvPush::Initialize("app_small_icon", 16752);
    // The second call runs without a sink, where a bridge call would show in the log instead of in
    // the recorded list.
    NativeBridge::SetSink(nullptr);
    QorvLib::QorvPush::Initialize("app_small_icon", 16752);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(NativeBridgeTest, AFailingCallIsLoggedAndNeverReachesTheCaller) {
    NativeBridge::SetSink([](const Call&) { throw std::runtime_error("no plugin class"); });
    eng::LogCapture log;
    EXPECT_NO_THROW(QorvLib::QorvPush::RegisterPush());
    // A thrown int carries no message, so the expected line names only the call.
    NativeBridge::SetSink([](const Call&) { throw 42; });
    EXPECT_NO_THROW(QorvLib::QorvPush::SetBadgeCnt(1));
    NativeBridge::SetSink(nullptr);
    EXPECT_EQ(log.Count("Native call failed: QorvPush.RegisterPush(): no plugin class",
                        eng::Log::Level::Error),
              1);
    EXPECT_EQ(
        log.Count("Native call failed: QorvPush.SetBadgeCnt(badgeCnt=1)", eng::Log::Level::Error),
        1);
}

TEST_F(LocalPushTest, AFailingPluginDoesNotStopTheRescheduling) {
    Rows({{"p1", 1, 93000, "one"}, {"p2", 1, 93000, "two"}});
    int seen = 0;
    // Replaces the recording sink and throws on every call, so the count shows how far the update
    // gets despite the failures.
    NativeBridge::SetSink([&](const Call&) {
        ++seen;
        throw std::runtime_error("plugin missing");
    });
    eng::LogCapture log;
    EXPECT_NO_THROW(LocalPushManager::instance().UpdateAllLocalPushes(true));
    // One remove-all plus two calls for each of two rows makes five.
    EXPECT_EQ(seen, 5) << "remove all, then remove and add for each row";
    EXPECT_EQ(log.Count("plugin missing", eng::Log::Level::Error), 5);
}
