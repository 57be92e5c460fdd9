#include "ServiceFixture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/CloudFlags.h"
#include "services/QorvGameCenter.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"

using Type = UserDataManager::UserDataType;
using QorvLib::QorvGameProperty;

namespace {

class CloudSaveTest : public testing_support::ServiceTest {
protected:
    static QorvGameProperty& flags() { return *QorvGameProperty::instance(); }
    static bool Flag(std::string_view name) { return flags().GetBool(name, false); }
    nlohmann::json UserInfoWrite(size_t index) const {
        return Json(service.Writes("userinfo").at(index).Field("value")).value();
    }
    // Runs one cloud read to its end; the reports it made come back.
    std::vector<std::optional<CloudSave::CloudData>> ReadCloud() {
        std::vector<std::optional<CloudSave::CloudData>> reports;
        cloud().OnReadCloudDataCompleted = [&reports](auto restored) {
            reports.push_back(std::move(restored));
        };
        auto routine = cloud().StartRoutine(cloud().ProceedCloudData());
        EXPECT_TRUE(StepUntil([&] { return !routine.IsRunning(); }));
        cloud().OnReadCloudDataCompleted = nullptr;
        return reports;
    }
};

TEST_F(CloudSaveTest, FiveEntriesSetInOneFrameGoOutInOneWriteTwoFixedStepsLater) {
    SignUp();
    const std::pair<Type, double> changes[] = {{Type::BestScore, 120},
                                               {Type::BestScoreCount, 3},
                                               {Type::TutoCheck, 1},
                                               {Type::Skin2, 1},
                                               {Type::CurrentCharacter, 2.5}};
    for (auto [type, value] : changes)
        data().Set(type, value, true);
    Step(1, eng::Time::fixedDeltaTime);
    EXPECT_TRUE(data()._reqSaveToServer) << "one fixed step is not enough";
    Step(1, eng::Time::fixedDeltaTime);
    EXPECT_FALSE(data()._reqSaveToServer);
    ASSERT_TRUE(StepUntil([&] { return !service.Writes("userinfo").empty(); }));
    StepAWhile();
    ASSERT_EQ(service.Writes("userinfo").size(), 1u);
    nlohmann::json payload = UserInfoWrite(0);
    for (auto [type, value] : changes)
        EXPECT_EQ(payload.value(std::string(UserDataManager::NameOf(type)), -1.0), value);
    EXPECT_EQ(payload.value("FirstLogin", -1.0), 1.0);
}

TEST_F(CloudSaveTest, AWriteMadeWhileOneIsInFlightFollowsItWithEverything) {
    SignUp();
    flags().SetBool(CloudFlags::wrote_userinfo, true, true);
    service.Hold("set_meta");
    data().Set(Type::BestScore, 10, true);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
    data().Set(Type::BestScore, 20, true);
    data().Set(Type::Skin3, 1, true);
    StepAWhile();
    EXPECT_FALSE(data()._reqSaveToServer);
    EXPECT_EQ(service.Writes("userinfo").size(), 1u) << "the second waits for the first";
    service.Release();
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 2; }));
    StepAWhile();
    EXPECT_EQ(service.Writes("userinfo").size(), 2u);
    EXPECT_EQ(UserInfoWrite(0)["BestScore"], 10.0);
    EXPECT_EQ(UserInfoWrite(1)["BestScore"], 20.0);
    EXPECT_EQ(UserInfoWrite(1)["Skin3"], 1.0);
}

// After a reinstall the first changes must not replace a saved game the player may restore.
TEST_F(CloudSaveTest, AnInstallationsFirstWriteKeepsASavedGameOnTheService) {
    struct Case {
        const char* name;
        std::string serverCopy;
        bool overwritten;
    } cases[] = {
        {"saved game", R"({"FirstLogin":1.0,"BestScore":500.0})", false},
        {"nothing stored", "", true},
        {"no marker", R"({"BestScore":5.0})", true},
        {"unreadable", "{garbage", true},
    };
    SignUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags().Delete(CloudFlags::wrote_userinfo);
        service.Keep("userinfo", c.serverCopy);
        size_t reads = service.Reads("userinfo").size();
        size_t writes = service.Writes("userinfo").size();
        log.Clear();
        data().Set(Type::BestScore, 7, true);
        ASSERT_TRUE(StepUntil([&] { return service.Reads("userinfo").size() > reads; }));
        StepAWhile();
        EXPECT_EQ(service.Writes("userinfo").size() - writes, c.overwritten ? 1u : 0u);
        EXPECT_EQ(service.Kept("userinfo") == c.serverCopy, !c.overwritten);
        EXPECT_EQ(Flag(CloudFlags::wrote_userinfo), c.overwritten);
        EXPECT_EQ(log.Contains("####> Save skipped"), !c.overwritten);
        EXPECT_EQ(data()[Type::BestScore], 7) << "the local value stays";
    }
}

TEST_F(CloudSaveTest, OnceWrittenOrReadWritesGoWithoutLookingFirst) {
    SignUp();
    for (std::string_view flag : {CloudFlags::wrote_userinfo, CloudFlags::did_checked_cloud_data}) {
        SCOPED_TRACE(flag);
        flags().Delete(CloudFlags::wrote_userinfo);
        flags().Delete(CloudFlags::did_checked_cloud_data);
        flags().SetBool(flag, true, true);
        service.Keep("userinfo", R"({"FirstLogin":1.0})");
        size_t reads = service.Reads("userinfo").size();
        size_t writes = service.Writes("userinfo").size();
        data().Set(Type::Skin4, 1, true);
        ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() > writes; }));
        EXPECT_EQ(service.Reads("userinfo").size(), reads);
    }
}

TEST_F(CloudSaveTest, AWriteLeavesAPendingReadToReport) {
    SignUp();
    flags().SetBool(CloudFlags::wrote_userinfo, true, true);
    service.Answer("get_meta", 200, R"({"FirstLogin":1.0,"BestScore":44.0})");
    service.Hold("get_meta");
    std::optional<CloudSave::CloudData> restored;
    bool reported = false;
    cloud().ReadSavedGame([&](auto r, bool) {
        reported = true;
        restored = std::move(r);
    });
    data().Set(Type::Skin1, 1, true);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
    StepAWhile();
    EXPECT_FALSE(reported);
    service.Release();
    ASSERT_TRUE(StepUntil([&] { return reported; }));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->at(Type::BestScore)->Value(), 44.0);
}

// Every reply ends in exactly one report; only a readable one spends the one read.
TEST_F(CloudSaveTest, TheCloudReadReportsOnceWhateverComesBack) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool restored;
        bool spent;
    } cases[] = {
        {"saved game", 200, R"({"FirstLogin":1,"BestScore":42.5,"Skin4":1})", true, true},
        {"unknown entry", 200, R"({"FirstLogin":1,"Crown":3})", true, true},
        {"no marker", 200, R"({"BestScore":42})", false, true},
        {"nothing stored", 200, "", false, false},
        {"not json", 200, "{oops", false, false},
        {"not numbers", 200, R"({"FirstLogin":"1"})", false, false},
        {"array", 200, "[1,2]", false, false},
        {"http error", 500, R"({"FirstLogin":1})", false, false},
    };
    SignUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags().Delete(CloudFlags::did_checked_cloud_data);
        service.Answer("get_meta", c.status, c.body);
        auto reports = ReadCloud();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].has_value(), c.restored);
        EXPECT_EQ(Flag(CloudFlags::did_checked_cloud_data), c.spent);
    }
}

TEST_F(CloudSaveTest, ARestoredCopyHoldsItsValues) {
    SignUp();
    service.Answer("get_meta", 200, R"({"FirstLogin":1,"BestScore":42.5,"Skin4":1})");
    auto reports = ReadCloud();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].has_value());
    const auto& restored = *reports[0];
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored.at(Type::FirstLogin)->Value(), 1.0);
    EXPECT_EQ(restored.at(Type::BestScore)->Value(), 42.5);
    EXPECT_EQ(restored.at(Type::Skin4)->Value(), 1.0);
    EXPECT_TRUE(log.Contains("####> saved.BestScore > 42.5"));
    EXPECT_TRUE(log.Contains("####> DataRead Succ : 43"));
}

TEST_F(CloudSaveTest, ASpentReadAsksNothingAgainAndOutlivesARestart) {
    SignUp();
    service.Answer("get_meta", 200, R"({"BestScore":1})");
    ASSERT_EQ(ReadCloud().size(), 1u);
    ASSERT_TRUE(Flag(CloudFlags::did_checked_cloud_data));
    eng::PlayerPrefs::Close();
    eng::PlayerPrefs::Open(store.file());
    ASSERT_TRUE(Flag(CloudFlags::did_checked_cloud_data));

    size_t reads = service.Reads("userinfo").size();
    int reports = 0;
    bool restored = false;
    cloud().OnReadCloudDataCompleted = [&](auto r) {
        ++reports;
        restored = r.has_value();
    };
    cloud().ReadCloudData();
    EXPECT_EQ(reports, 1) << "reported at once";
    EXPECT_FALSE(restored);
    StepAWhile();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(service.Reads("userinfo").size(), reads);
    EXPECT_TRUE(log.Contains("####> ProceedCloudData : False"));
    cloud().OnReadCloudDataCompleted = nullptr;
}

TEST_F(CloudSaveTest, ARestoreIsStoredAndWrittenBackAtOnce) {
    SignUp();
    service.Answer("get_meta", 200, R"({"FirstLogin":1,"BestScore":900,"IsOpenCrazyMode":1})");
    auto reports = ReadCloud();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].has_value());
    size_t writes = service.Writes("userinfo").size();
    cloud().SetUserPropertyData(*reports[0]);
    EXPECT_EQ(data()[Type::BestScore], 900);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("BestScore", 0), 900);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("IsOpenCrazyMode", 0), 1);
    EXPECT_TRUE(log.Contains("####> Restore user property data"));
    Step(2, eng::Time::fixedDeltaTime);
    EXPECT_FALSE(data()._reqSaveToServer);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == writes + 1; }));
    EXPECT_EQ(UserInfoWrite(writes)["BestScore"], 900.0);
    EXPECT_EQ(UserInfoWrite(writes)["IsOpenCrazyMode"], 1.0);
}

TEST_F(CloudSaveTest, WriteRepliesAreLoggedAndOnlyAStoredOneCounts) {
    struct Case {
        const char* name;
        std::string reply;
        const char* line;
        bool stored;
    } cases[] = {
        {"stored", R"({"success": true})", "####> Save Succ.true", true},
        {"stored, as text", R"({"success": "True"})", "####> Save Succ.true", true},
        {"refused", R"({"success": false})", "####> Save Failed.false", false},
        {"no member", R"({"ok": true})", "####> Save reply unreadable", false},
        {"not json", "busy", "####> Save reply unreadable", false},
    };
    SignUp();
    flags().SetBool(CloudFlags::did_checked_cloud_data, true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags().Delete(CloudFlags::wrote_userinfo);
        service.Answer("set_meta", 200, c.reply);
        log.Clear();
        data().Set(Type::ReviveCount, 1, true);
        ASSERT_TRUE(StepUntil([&] { return log.Contains(c.line); }));
        EXPECT_EQ(Flag(CloudFlags::wrote_userinfo), c.stored);
    }
}

// ---- The cloud buttons' restore -----------------------------------------------------------

// A screen runs a restore and counts what it is told. `ended` is where a spinner goes down, so
// it must come exactly once after `started`; `restored` refreshes the screen, so it must never
// reach one that has gone.
TEST_F(CloudSaveTest, ARestoreEndsOnceAndRefreshesOnlyAScreenThatIsStillThere) {
    struct Screen : eng::Component {};
    const std::string saved = R"({"FirstLogin":1,"BestScore":500})";
    struct Case {
        const char* name;
        const char* player; // empty: nobody signed in
        bool spent;
        std::string userinfo;
        bool screenGoes;
        int started, ended, restored;
        bool applied;
    } cases[] = {
        {"signed out", "", false, saved, false, 0, 0, 0, false},
        {"read spent", "Mina", true, saved, false, 1, 1, 0, false},
        {"nothing stored", "Mina", false, "", false, 1, 1, 0, false},
        {"saved game", "Mina", false, saved, false, 1, 1, 1, true},
        {"screen gone before the answer", "Mina", false, saved, true, 1, 1, 0, true},
    };
    SignUp();
    service.Keep("int_data", R"({"lvl":3})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorvLib::QorvGameCenter::SetLocalPlayer(c.player);
        QorvLib::QorvGameCenter::instance()->Login();
        Step();
        flags().SetBool(CloudFlags::did_checked_cloud_data, c.spent, true);
        service.Keep("userinfo", c.userinfo);
        data().Set(Type::BestScore, 1, false);
        size_t reads = service.Reads("userinfo").size();
        if (c.screenGoes) service.Hold("get_meta");
        auto* screen = eng::SceneObject::Create("screen")->AddComponent<Screen>();
        int started = 0, ended = 0, restored = 0;
        log.Clear();
        cloud().Restore(
            *screen, false,
            {[&] { ++started; }, [&] { EXPECT_EQ(++ended, started); }, [&] { ++restored; }});
        EXPECT_EQ(log.Count("####> OnBtnCloud"), 1);
        if (c.screenGoes) {
            ASSERT_TRUE(StepUntil([&] { return service.Reads("userinfo").size() > reads; }));
            eng::SceneObject::Destroy(&screen->gameObject());
            Step();
            service.Release();
        }
        ASSERT_TRUE(StepUntil([&] { return ended == c.ended; }));
        StepAWhile();
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(restored, c.restored);
        EXPECT_EQ(service.Reads("userinfo").size() - reads, c.player[0] && !c.spent ? 1u : 0u);
        EXPECT_EQ(data()[Type::BestScore], c.applied ? 500 : 1);
        if (!c.screenGoes) eng::SceneObject::Destroy(&screen->gameObject());
        Step();
    }
}

} // namespace
