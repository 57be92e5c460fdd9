/*
 * Runs the cloud save against a test service, stepping the engine by hand, and checks what is read
 * from and written to the "userinfo" entry. A local change asks for a save, which leaves as one
 * JSON object after two fixed steps; until a saved game has been taken in, the stored copy is read
 * first and merged into that write. Two persisted flags steer this: did_checked_cloud_data says
 * the one read is spent, wrote_userinfo that a write was stored. Tests set or delete them and
 * hold, fail or replace replies to reach a given order of events.
 */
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
    // As a new process on the same data folder: a registered cloud save that has read nothing
    // yet. The launch's own write, waiting for keys, goes first.
    void Relaunch() {
        Register();
        StepAWhile();
        // The old cloud save must be gone before the second Register, hence the step after it.
        // What it knew of the stored copy goes with it, while the persisted flags stay.
        eng::SceneObject::Destroy(&cloud().gameObject());
        Step();
        Register();
    }
    nlohmann::json UserInfoWrite(size_t index) const {
        // The index counts the writes the service still remembers. at() throws past the end and
        // value() on a body that is not JSON, so callers first step until the write is there.
        return Json(service.Writes("userinfo").at(index).Field("value")).value();
    }
    // Runs one cloud read to its end; the reports it made come back.
    std::vector<std::optional<CloudSave::CloudData>> ReadCloud() {
        std::vector<std::optional<CloudSave::CloudData>> reports;
        cloud().OnReadCloudDataCompleted = [&reports](auto restored) {
            reports.push_back(std::move(restored));
        };
        // The read runs as a routine started here, so its end can be awaited directly. An empty
        // optional among the reports means the read restored nothing.
        auto routine = cloud().StartRoutine(cloud().ProceedCloudData());
        EXPECT_TRUE(StepUntil([&] { return !routine.IsRunning(); }));
        // The callback refers to the local `reports`, so it must not stay installed after the
        // return.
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
                                               {Type::CurrentCharacter, 2}};
    for (auto [type, value] : changes)
        data().Set(type, value, true);
    Step(1, eng::Time::fixedDeltaTime);
    // All five requests share one wait of two fixed steps, so the flag survives the first step and
    // falls with the second.
    EXPECT_TRUE(data()._reqSaveToServer) << "one fixed step is not enough";
    Step(1, eng::Time::fixedDeltaTime);
    EXPECT_FALSE(data()._reqSaveToServer);
    ASSERT_TRUE(StepUntil([&] { return !service.Writes("userinfo").empty(); }));
    // Gives a second, unwanted write time to turn up before the count is checked.
    StepAWhile();
    ASSERT_EQ(service.Writes("userinfo").size(), 1u);
    nlohmann::json payload = UserInfoWrite(0);
    for (auto [type, value] : changes)
        EXPECT_EQ(payload.value(std::string(UserDataManager::NameOf(type)), -1.0), value);
    // This entry was not among the changes; the first write carries the rest of the player's data
    // as well.
    EXPECT_EQ(payload.value("FirstLogin", -1.0), 1.0);
}

TEST_F(CloudSaveTest, AWriteMadeWhileOneIsInFlightFollowsItWithEverything) {
    SignUp();
    flags().SetBool(CloudFlags::wrote_userinfo, true, true);
    // The service still counts a held request but sends no reply, which keeps the first write in
    // flight.
    service.Hold("set_meta");
    data().Set(Type::BestScore, 10, true);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
    // Two changes during the flight must give one following write, not one each.
    data().Set(Type::BestScore, 20, true);
    data().Set(Type::Skin3, 1, true);
    StepAWhile();
    EXPECT_FALSE(data()._reqSaveToServer);
    EXPECT_EQ(service.Writes("userinfo").size(), 1u) << "the second waits for the first";
    service.Release();
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 2; }));
    StepAWhile();
    EXPECT_EQ(service.Writes("userinfo").size(), 2u);
    // The first payload was fixed when it left, so the later 20 does not appear in it.
    EXPECT_EQ(UserInfoWrite(0)["BestScore"], 10.0);
    EXPECT_EQ(UserInfoWrite(1)["BestScore"], 20.0);
    EXPECT_EQ(UserInfoWrite(1)["Skin3"], 1.0);
}

// A reinstall starts from defaults. Its first write used to go out as if nothing were stored
// whenever the read failed, and a saved game on the service stopped its uploads for good; now
// the write is the merge with the saved game, and it waits (retried) while no read succeeds.
TEST_F(CloudSaveTest, AnInstallationsFirstWriteIsTheMergeWithTheSavedGame) {
    const std::string saved = R"({"FirstLogin":1,"BestScore":80,"IsOpenCrazyMode":1,"Language":1})";
    using Written = std::map<std::string, double>;
    // Progress takes the larger value, so local 83 beats the saved 80, and the saved 1 for crazy
    // mode beats the local 0. Language is a setting and comes from the saved game.
    const Written merged = {{"BestScore", 83}, {"IsOpenCrazyMode", 1}, {"Language", 1}};
    struct Case {
        const char* name;
        std::string serverCopy;
        int failStatus; // get_meta answers this (with `failBody`) until it recovers; 0: never
        std::string failBody;
        Written firstWrite; // empty: nothing written while the read fails
    } cases[] = {
        {"saved game", saved, 0, "", merged},
        {"nothing stored", "", 0, "", {{"BestScore", 83}, {"IsOpenCrazyMode", 0}, {"Language", 0}}},
        {"no marker", R"({"BestScore":500})", 0, "", {{"BestScore", 83}, {"Language", 0}}},
        {"http error", saved, 500, R"({"error":"database"})", {}},
        {"portal page", saved, 200, "<html>sign in to the wifi</html>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        // Drops the requests made during the relaunch, so the counts below belong to this case
        // alone.
        service.Forget();
        service.Keep("userinfo", c.serverCopy);
        if (c.failStatus) service.Answer("get_meta", c.failStatus, c.failBody);
        log.Clear();
        data().Set(Type::BestScore, 83, true);
        ASSERT_TRUE(StepUntil([&] { return service.Reads("userinfo").size() == 1; }));
        if (c.failStatus) {
            ASSERT_TRUE(StepUntil([&] { return log.Contains("####> Save waits"); }));
            // The write is waiting by now; these steps would let a wrong one out before the checks
            // that nothing was sent and the stored copy is untouched.
            StepAWhile();
            EXPECT_TRUE(service.Writes("userinfo").empty());
            EXPECT_EQ(service.Kept("userinfo"), saved);
            service.ClearAnswer("get_meta");
            Step(1, 6.0f); // past the first wait before the read is tried again
        }
        ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
        // After the service recovers, a failed case must end in the same merge as the plain saved
        // game. With no marker, the stored 500 gives way to 83: a copy without FirstLogin is not
        // taken as a saved game.
        const Written& expected = c.failStatus ? merged : c.firstWrite;
        for (const auto& [name, value] : expected)
            EXPECT_EQ(UserInfoWrite(0).value(name, -1.0), value) << name;
        EXPECT_EQ(data()[Type::BestScore], 83) << "the local value stays";
        // The merge goes into the payload alone; local entries change when a restore is asked for.
        EXPECT_EQ(data()[Type::IsOpenCrazyMode], 0) << "nothing is restored unasked";
    }
}

// A reinstall that never restores keeps uploading, each write the saved game raised by the
// reinstall's progress; a restore later keeps that progress too.
TEST_F(CloudSaveTest, AReinstallThatNeverRestoresKeepsUploadingAndLosesNothing) {
    Relaunch();
    service.Forget();
    service.Keep("userinfo", R"({"FirstLogin":1,"BestScore":80,"IsOpenCrazyMode":1})");
    for (int score : {81, 82, 83}) {
        SCOPED_TRACE(score);
        // Writes are counted from here, so each score must cause exactly one more.
        size_t writes = service.Writes("userinfo").size();
        data().Set(Type::BestScore, score, true);
        ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == writes + 1; }));
        auto kept = Json(service.Kept("userinfo")).value();
        EXPECT_EQ(kept["BestScore"], score);
        // This value was not set locally, so each write must carry it over from the copy that was
        // read.
        EXPECT_EQ(kept["IsOpenCrazyMode"], 1.0);
    }
    // Later writes are merged with what the first read brought, so they need no new one.
    EXPECT_EQ(service.Reads("userinfo").size(), 1u) << "the copy is read once";

    // A restore does nothing while nobody is signed in, so a player is signed in first and a step
    // given for that to take effect.
    QorvLib::QorvGameCenter::SetLocalPlayer("Mina");
    QorvLib::QorvGameCenter::instance()->Login();
    Step();
    struct Screen : eng::Component {};
    auto* screen = eng::SceneObject::Create("screen")->AddComponent<Screen>();
    bool ended = false;
    // The cloud save takes a screen as the owner of the callbacks, and an empty component is
    // enough for that. Just the end is listened for; the other two callbacks are null.
    cloud().Restore(*screen, false, {nullptr, [&] { ended = true; }, nullptr});
    ASSERT_TRUE(StepUntil([&] { return ended; }));
    // 83 is the local score, which beats the stored copy; crazy mode was open only in the saved
    // game and now reaches the player.
    EXPECT_EQ(data()[Type::BestScore], 83);
    EXPECT_EQ(data()[Type::IsOpenCrazyMode], 1);
}

// Once the saved game is taken in, this installation's entries are the newest and go as they
// are. Having written is not enough: a reinstall that wrote its merge but never restored still
// holds less than the service, so a new process reads again before its first write.
TEST_F(CloudSaveTest, OnlyATakenInSavedGameLetsWritesGoWithoutLookingFirst) {
    struct Case {
        std::string_view flag;
        bool readsFirst;
    } cases[] = {{CloudFlags::did_checked_cloud_data, false}, {CloudFlags::wrote_userinfo, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Relaunch();
        // Relaunching writes, which can set a flag, so both are deleted before the case sets the
        // one it is about.
        flags().Delete(CloudFlags::wrote_userinfo);
        flags().Delete(CloudFlags::did_checked_cloud_data);
        flags().SetBool(c.flag, true, true);
        service.Forget();
        service.Keep("userinfo", R"({"FirstLogin":1,"BestScore":900})");
        data().Set(Type::Skin4, 1, true);
        ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
        EXPECT_EQ(service.Reads("userinfo").size(), c.readsFirst ? 1u : 0u);
        // After a read, the payload holds the stored 900. A write that goes out directly leaves
        // BestScore out, since this case did not set it.
        EXPECT_EQ(UserInfoWrite(0).value("BestScore", -1.0), c.readsFirst ? 900.0 : -1.0)
            << "-1: not in the write";
    }
}

// An outage at launch: registration is tried again while the game runs, each wait twice the
// last, and the write made meanwhile goes out once the keys arrive.
TEST_F(CloudSaveTest, RegistrationAfterAnOutageSendsTheWriteThatWaited) {
    service.Answer("register", 503, "");
    login();
    // Lets the launch's own save request run out while there are no keys; its entry must still be
    // in the write checked at the end.
    ASSERT_TRUE(StepUntil([] { return !data()._reqSaveToServer; }));
    std::optional<bool> completed;
    login().OnLoginCompleted = [&completed](bool ok) { completed = ok; };
    login().Login();
    ASSERT_TRUE(StepUntil([&] { return completed.has_value(); }));
    EXPECT_FALSE(*completed);
    data().Set(Type::BestScore, 9, true);
    StepAWhile();
    // Without keys neither the read that precedes a first write nor the write itself may be tried.
    EXPECT_TRUE(service.Requests("get_meta").empty());
    EXPECT_TRUE(service.Requests("set_meta").empty());

    auto registrations = [&] { return service.Requests("register").size(); };
    // Waits of 15 s, then 30 s of real time: nothing before, a new try after. The service is
    // back for the last one.
    struct Wait {
        float before, after;
        bool serviceBack;
    } waits[] = {{10, 6, false}, {20, 11, true}};
    size_t expected = 1;
    // The first round stops at 10 s, short of 15, and goes on to 16. The second stops at 20 s,
    // short of 30, and goes on to 31.
    for (const Wait& wait : waits) {
        Step(1, wait.before);
        // A request needs real time to reach the service, so this pause lets one sent too early
        // arrive and be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(registrations(), expected) << "not yet";
        // Cleared before the step that sets off the next try; otherwise that try would fail as
        // well and a still longer wait would follow.
        if (wait.serviceBack) service.ClearAnswer("register");
        Step(1, wait.after);
        ++expected;
        ASSERT_TRUE(StepUntil([&] { return registrations() == expected; }));
    }
    ASSERT_TRUE(StepUntil([&] { return !cloud().PrivateKey.empty(); }));
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
    EXPECT_EQ(UserInfoWrite(0).value("BestScore", -1.0), 9.0);
    EXPECT_EQ(UserInfoWrite(0).value("FirstLogin", -1.0), 1.0) << "the launch's write too";
    // Further steps would show another registration if the retries went on after the keys had
    // arrived.
    StepAWhile();
    EXPECT_EQ(registrations(), expected) << "keys end the retries";
}

TEST_F(CloudSaveTest, AWriteLeavesAPendingReadToReport) {
    SignUp();
    flags().SetBool(CloudFlags::wrote_userinfo, true, true);
    service.Answer("get_meta", 200, R"({"FirstLogin":1.0,"BestScore":44.0})");
    // The reply is fixed above and held here, so the read stays open until the test releases it.
    service.Hold("get_meta");
    std::optional<CloudSave::CloudData> restored;
    bool reported = false;
    cloud().ReadSavedGame([&](auto r, bool) {
        reported = true;
        restored = std::move(r);
    });
    // A write made now must go past the open read without ending it or taking its report.
    data().Set(Type::Skin1, 1, true);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == 1; }));
    StepAWhile();
    // The write is done, yet the read has not reported; its answer comes after the release.
    EXPECT_FALSE(reported);
    service.Release();
    ASSERT_TRUE(StepUntil([&] { return reported; }));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->at(Type::BestScore)->Value(), 44.0);
}

// Every reply ends in exactly one report; only a readable one spends the one read.
TEST_F(CloudSaveTest, TheCloudReadReportsOnceWhateverComesBack) {
    // A copy without the marker is readable, so it spends the read although nothing is restored.
    // An empty, broken or failed reply leaves the read to be tried again.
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
        // A read spent by the case before would otherwise keep this one from asking the service.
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
    // Just the three entries in the reply are there; names it lacks are not filled in with
    // defaults.
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored.at(Type::FirstLogin)->Value(), 1.0);
    EXPECT_EQ(restored.at(Type::BestScore)->Value(), 42.5);
    EXPECT_EQ(restored.at(Type::Skin4)->Value(), 1.0);
    EXPECT_TRUE(log.Contains("####> saved.BestScore > 42.5"));
    // The JSON reply above is 43 characters long, which is the number in this line.
    EXPECT_TRUE(log.Contains("####> DataRead Succ : 43"));
}

TEST_F(CloudSaveTest, ASpentReadAsksNothingAgainAndOutlivesARestart) {
    SignUp();
    // Readable but without the marker: this spends the read and restores nothing.
    service.Answer("get_meta", 200, R"({"BestScore":1})");
    ASSERT_EQ(ReadCloud().size(), 1u);
    ASSERT_TRUE(Flag(CloudFlags::did_checked_cloud_data));
    // Closing and opening the same file leaves only what was stored, so the flag checked next
    // comes from disk.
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
    // With the read spent, the report comes inside this call, so the count is checked without a
    // step in between.
    cloud().ReadCloudData();
    EXPECT_EQ(reports, 1) << "reported at once";
    EXPECT_FALSE(restored);
    StepAWhile();
    EXPECT_EQ(reports, 1);
    // Still the count from before the call: no request went to the service.
    EXPECT_EQ(service.Reads("userinfo").size(), reads);
    EXPECT_TRUE(log.Contains("####> ProceedCloudData : False"));
    cloud().OnReadCloudDataCompleted = nullptr;
}

TEST_F(CloudSaveTest, ARestoreIsStoredAndWrittenBackAtOnce) {
    SignUp();
    service.Answer("get_meta", 200, R"({"FirstLogin":1,"BestScore":900,"IsOpenCrazyMode":1})");
    // Reading only reports the copy; the player's data changes with the SetUserPropertyData call
    // below.
    auto reports = ReadCloud();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].has_value());
    size_t writes = service.Writes("userinfo").size();
    cloud().SetUserPropertyData(*reports[0]);
    EXPECT_EQ(data()[Type::BestScore], 900);
    // The restored value must also be in the device's storage, or the next launch would start
    // without it.
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("BestScore", 0), 900);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("IsOpenCrazyMode", 0), 1);
    EXPECT_TRUE(log.Contains("####> Restore user property data"));
    // A restore asks for its save like any other change, so the same two fixed steps must pass
    // before it leaves.
    Step(2, eng::Time::fixedDeltaTime);
    EXPECT_FALSE(data()._reqSaveToServer);
    ASSERT_TRUE(StepUntil([&] { return service.Writes("userinfo").size() == writes + 1; }));
    EXPECT_EQ(UserInfoWrite(writes)["BestScore"], 900.0);
    EXPECT_EQ(UserInfoWrite(writes)["IsOpenCrazyMode"], 1.0);
}

// The restore used to put the saved game over newer local progress and write that back. Now
// progress keeps the larger value, settings come from the saved game, and only a merge that
// kept something local is written back.
TEST_F(CloudSaveTest, ARestoreKeepsTheNewerProgressAndTakesTheSavedSettings) {
    using Values = std::map<Type, double>;
    struct Case {
        const char* name;
        Values local;
        Values cloud;       // laid over every local entry when `cloudHoldsAll`
        bool cloudHoldsAll; // the saved game has every local entry, so nothing is kept local
        Values expected;
        bool writtenBack;
    } cases[] = {
        {"played offline since",
         {{Type::BestScore, 125},
          {Type::BestScoreInCrazyMode, 41},
          {Type::Skin2, 1},
          {Type::Skin3, 1},
          {Type::Language, 0},
          {Type::BgmVolume, 0.2}},
         {{Type::FirstLogin, 1},
          {Type::BestScore, 80},
          {Type::BestScoreInCrazyMode, 30},
          {Type::IsOpenCrazyMode, 1},
          {Type::Language, 1},
          {Type::BgmVolume, 0.7}},
         false,
         {{Type::BestScore, 125},
          {Type::BestScoreInCrazyMode, 41},
          {Type::Skin2, 1},
          {Type::Skin3, 1},
          {Type::IsOpenCrazyMode, 1},
          {Type::Language, 1},
          {Type::BgmVolume, 0.7}},
         true},
        {"saved game ahead everywhere",
         {{Type::CurrentCharacter, 3}},
         {{Type::BestScore, 500},
          {Type::Skin4, 1},
          {Type::CurrentCharacter, 1},
          {Type::SoundVolume, 0.5}},
         true,
         {{Type::BestScore, 500},
          {Type::Skin4, 1},
          {Type::CurrentCharacter, 1},
          {Type::SoundVolume, 0.5},
          {Type::BestScoreInCrazyMode, 41}},
         false},
    };
    SignUp();
    QorvLib::QorvGameCenter::SetLocalPlayer("Mina");
    QorvLib::QorvGameCenter::instance()->Login();
    Step();
    struct Screen : eng::Component {};
    auto* screen = eng::SceneObject::Create("screen")->AddComponent<Screen>();
    // The cases build on one player: the 41 expected for crazy mode in the second was left there
    // by the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [type, value] : c.local)
            data().Set(type, value, false);
        nlohmann::json copy = nlohmann::json::object();
        // The copy starts as everything the player holds and the case's values go on top, so each
        // local entry has an equal or winning partner in it.
        if (c.cloudHoldsAll)
            for (const auto& [type, entry] : data().Entries())
                copy[std::string(UserDataManager::NameOf(type))] = entry->Value();
        for (auto [type, value] : c.cloud)
            copy[std::string(UserDataManager::NameOf(type))] = value;
        service.Keep("userinfo", copy.dump());
        // The previous case spent the read, and Restore would end without asking the service.
        flags().Delete(CloudFlags::did_checked_cloud_data);
        size_t writes = service.Writes("userinfo").size();
        bool ended = false;
        cloud().Restore(*screen, false, {nullptr, [&] { ended = true; }, nullptr});
        ASSERT_TRUE(StepUntil([&] { return ended; }));
        StepAWhile();
        // In the first case 125 beats 80 and Skin2, unknown to the saved game, stays, while
        // Language and the music volume follow the saved copy.
        for (auto [type, value] : c.expected) {
            EXPECT_EQ(data()[type], value) << UserDataManager::NameOf(type);
            // The device keeps floats, so a value such as 0.7 comes back slightly off the double
            // and needs the tolerant comparison.
            EXPECT_FLOAT_EQ(SecurityPlayerPrefs::GetFloat(UserDataManager::NameOf(type), -1),
                            static_cast<float>(value))
                << UserDataManager::NameOf(type) << " on the device";
        }
        // A write is due only when the merge kept something the service lacks; otherwise it would
        // send back what was just read.
        ASSERT_EQ(service.Writes("userinfo").size() - writes, c.writtenBack ? 1u : 0u);
        if (!c.writtenBack) continue;
        for (auto [type, value] : c.expected)
            EXPECT_EQ(UserInfoWrite(writes).value(std::string(UserDataManager::NameOf(type)), -1.0),
                      value)
                << UserDataManager::NameOf(type) << " written back";
    }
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
    // Marks the saved game as taken in, so each write goes out without a read before it.
    flags().SetBool(CloudFlags::did_checked_cloud_data, true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted for each case, so a flag found afterwards was set by this reply.
        flags().Delete(CloudFlags::wrote_userinfo);
        service.Answer("set_meta", 200, c.reply);
        // The first two cases expect the same line, so an old one must not satisfy the wait below.
        log.Clear();
        // From the second case on, the entry already holds 1; the call asks for a save all the
        // same.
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
        // Separate from `restored`: when the screen has gone, the saved game still reaches the
        // player's data but the refresh is not called.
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
        // A low local score makes the outcome visible: 500 after a restore, 1 without one.
        data().Set(Type::BestScore, 1, false);
        size_t reads = service.Reads("userinfo").size();
        // Holds the answer back so that the screen can be destroyed between the request and its
        // reply.
        if (c.screenGoes) service.Hold("get_meta");
        auto* screen = eng::SceneObject::Create("screen")->AddComponent<Screen>();
        int started = 0, ended = 0, restored = 0;
        log.Clear();
        // The end callback compares its count with the starts, so an end that comes first or twice
        // fails on the spot.
        cloud().Restore(
            *screen, false,
            {[&] { ++started; }, [&] { EXPECT_EQ(++ended, started); }, [&] { ++restored; }});
        // The line is logged even when nobody is signed in and nothing starts.
        EXPECT_EQ(log.Count("####> OnBtnCloud"), 1);
        if (c.screenGoes) {
            // The request must have reached the service before the screen goes, or the case would
            // test a restore that had not begun reading.
            ASSERT_TRUE(StepUntil([&] { return service.Reads("userinfo").size() > reads; }));
            eng::SceneObject::Destroy(&screen->gameObject());
            Step();
            service.Release();
        }
        ASSERT_TRUE(StepUntil([&] { return ended == c.ended; }));
        // In the signed-out case the wait above is over at once, so these steps are what would
        // reveal a late or repeated callback.
        StepAWhile();
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(restored, c.restored);
        // The service is asked once when a player is signed in and the read is unspent, and
        // otherwise not at all.
        EXPECT_EQ(service.Reads("userinfo").size() - reads, c.player[0] && !c.spent ? 1u : 0u);
        EXPECT_EQ(data()[Type::BestScore], c.applied ? 500 : 1);
        if (!c.screenGoes) eng::SceneObject::Destroy(&screen->gameObject());
        Step();
    }
}

} // namespace
