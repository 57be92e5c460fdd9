/*
 * Checks how preference values set through the save-key sets travel to the player service and come
 * back into the protected local store. Most tests sign a device up first, which leaves the
 * recording service empty, then either write through the Set calls and Save, or place text with
 * Keep and load it. The int, float and string sets are static, so the fixture clears them around
 * each test. The last test works without that fixture, because it needs a child process that ends
 * without closing its preferences.
 */
#include "ServiceFixture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "storage/SecurityPlayerPrefs.h"

#include <sys/wait.h>
#include <unistd.h>

using Step = PlayerprefSaveKeys::StepLoad;
using Keys = PlayerprefSaveKeys;
using testing_support::RecordingPlayerService;

namespace {

class PlayerprefSaveKeysTest : public testing_support::ServiceTest {
protected:
    // Load returns before the downloads are done, so frames are stepped until the counter reaches
    // third_end. The lambda reads IsLoadFinished afresh on each pass, since a load puts a new
    // value there. A timeout fails the test but only leaves this helper; the caller goes on.
    void LoadAll() {
        Keys::Load();
        ASSERT_TRUE(StepUntil([] { return Keys::IsLoadFinished->Value() == Step::third_end; }));
    }
    // Gives null JSON unless the file was written exactly once, so a missing or repeated upload
    // fails the comparison. Text that is not JSON throws from value().
    nlohmann::json Sent(const std::string& file) const {
        auto writes = service.Writes(file);
        return writes.size() == 1 ? Json(writes[0].Field("value")).value() : nlohmann::json();
    }
};

TEST_F(PlayerprefSaveKeysTest, ADottedKeyTravelsWithAtSignsAndComesBackWithDots) {
    SignUp();
    Keys::SetInt("opt.music.level", 3);
    Keys::SetFloat("tune.speed", 0.1f);
    Keys::SetString("profile.nick", "Mina");
    Keys::Save();
    ASSERT_TRUE(StepUntil([&] { return service.Requests("set_meta").size() == 3; }));
    EXPECT_EQ(Sent("int_data"), nlohmann::json::parse(R"({"opt@music@level":3})"));
    // The text sent has to parse to the double 0.1. The float 0.1f widened to a double is about
    // 0.10000000149, which would not compare equal.
    EXPECT_EQ(Sent("float_data"), nlohmann::json::parse(R"({"tune@speed":0.1})"));
    EXPECT_EQ(Sent("string_data"), nlohmann::json::parse(R"({"profile@nick":"Mina"})"));

    // Overwrites what Save just stored with different values (3 becomes 7), so the checks below
    // cannot pass on values left over from the Set calls.
    service.Keep("int_data", R"({"opt@music@level":7})");
    service.Keep("float_data", R"({"tune@speed":0.25})");
    service.Keep("string_data", R"({"profile@nick":"Reef"})");
    auto earlier = Keys::IsLoadFinished;
    LoadAll();
    EXPECT_NE(Keys::IsLoadFinished, earlier) << "each load counts on a fresh value";
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("opt.music.level", 0), 7);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("tune.speed", 0), 0.25f);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("profile.nick", ""), "Reef");
    // The form with at signs belongs to the sets and the service only. In the local store it is an
    // unknown key, so the default comes back.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("opt@music@level", -1), -1);
    EXPECT_EQ(Keys::_int_keys, (std::map<std::string, std::int32_t>{{"opt@music@level", 7}}));
}

TEST_F(PlayerprefSaveKeysTest, ZeroAndTheEmptyTextLeaveTheSetsAlone) {
    SignUp();
    Keys::SetInt("kept.int", 4);
    // The set keeps the earlier 4 although the preference becomes 0, so the two can differ after a
    // zero is written.
    Keys::SetInt("kept.int", 0);
    Keys::SetInt("zero", 0);
    Keys::SetFloat("zero.float", 0);
    Keys::SetString("empty", "");
    EXPECT_EQ(Keys::_int_keys, (std::map<std::string, std::int32_t>{{"kept@int", 4}}));
    EXPECT_TRUE(Keys::_float_keys.empty());
    EXPECT_TRUE(Keys::_string_keys.empty());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("kept.int", -1), 0) << "the preference itself is set";

    // The other two sets are already empty, so this leaves Save nothing to send. Real time must
    // then pass, or a late request would be missed.
    Keys::_int_keys.clear();
    Keys::Save();
    StepAWhile();
    EXPECT_TRUE(service.Requests("set_meta").empty()) << "empty sets are not sent";
}

// Reading through GetInt or GetString records the value it found (or the default) both in the
// protected store and in the set; GetFloat only in the set.
TEST_F(PlayerprefSaveKeysTest, ReadsRecordWhatTheyFound) {
    EXPECT_EQ(Keys::GetInt("read.int", 5), 5);
    EXPECT_EQ(Keys::GetString("read.text", "x"), "x");
    EXPECT_EQ(Keys::GetFloat("read.float", 2.5f), 2.5f);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("read.int", -1), 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("read.text", "none"), "x");
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("read.float", -1), -1);
    EXPECT_EQ(Keys::_int_keys.at("read@int"), 5);
    EXPECT_EQ(Keys::_string_keys.at("read@text"), "x");
    EXPECT_EQ(Keys::_float_keys.at("read@float"), 2.5f);
}

// A caller hides its spinner once three downloads have finished, whatever they held; only a
// readable set replaces the local one.
TEST_F(PlayerprefSaveKeysTest, EveryFinishedDownloadCountsButOnlyReadableSetsApply) {
    // Rows that stop early get status 200, valid keys and intsApplied false. In "ints out of
    // range", 4294967296 is 2 to the power 32: cut down to 32 bits it would become 0, so a
    // remaining 11 shows that the value was refused, not wrapped.
    struct Case {
        const char* name;
        std::string ints, floats, texts;
        int status = 200;
        bool keys = true;
        bool intsApplied = false;
    } cases[] = {
        {"all three", R"({"lvl":3})", R"({"spd":1.5})", R"({"nick":"a"})", 200, true, true},
        {"ints missing", "", R"({"spd":1.5})", R"({"nick":"a"})"},
        {"ints unreadable", "[3]", R"({"spd":1.5})", R"({"nick":"a"})"},
        {"ints not whole", R"({"lvl":1.5})", "{}", "{}"},
        {"ints out of range", R"({"lvl":4294967296})", "{}", "{}"},
        {"wrong types", R"({"lvl":"3"})", R"({"spd":"x"})", R"({"nick":1})"},
        {"service failing", "{}", "{}", "{}", 500},
        {"no keys", "{}", "{}", "{}", 200, false},
    };
    SignUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with 11 in both the set and the store. Without this, the 3 applied by
        // the first row would still be there for the later ones.
        ForgetPreferenceSets();
        Keys::SetInt("lvl", 11);
        service.Keep("int_data", c.ints);
        service.Keep("float_data", c.floats);
        service.Keep("string_data", c.texts);
        if (c.status != 200) service.Answer("get_meta", c.status, "{}");
        // Set on every pass, so a row without keys cannot affect the one after it. With an empty
        // key the load must still count to third_end.
        cloud().PublicKey = c.keys ? RecordingPlayerService::kPublicKey : "";
        LoadAll();
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("lvl", 0), c.intsApplied ? 3 : 11);
        EXPECT_EQ(Keys::_int_keys.at("lvl"), c.intsApplied ? 3 : 11);
        service.ClearAnswer("get_meta");
    }
}

TEST_F(PlayerprefSaveKeysTest, ARestoreRefusesKeysTheGameKeepsForItself) {
    SignUp();
    data().Set(UserDataManager::UserDataType::BestScore, 10, true);
    // Reserved keys are mixed with an ordinary one in each set, which shows that refusal works key
    // by key and does not drop the whole set.
    service.Keep("int_data", R"({"BestScore":99999,"fn_runapp":1,"REACH_50":1,)"
                             R"("did_checked_cloud_data":1,"wrote_userinfo":1,)"
                             R"("permission_check":1,"music@volume":4})");
    service.Keep("string_data", R"({"user_id":"someone-else","hello@text":"hi"})");
    service.Keep("float_data", R"({"skin1":1.0,"speed":1.5})");
    LoadAll();
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("music.volume", 0), 4);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hello.text", ""), "hi");
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("speed", 0), 1.5f);
    // The score of 10 set above survives the 99999 offered by the service.
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("BestScore", -1), 10);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("user_id", "none"), "none");
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("skin1", -1), -1);
    EXPECT_EQ(Keys::_int_keys, (std::map<std::string, std::int32_t>{{"music@volume", 4}}));
    for (const char* key : {"BestScore", "fn_runapp", "REACH_50", "did_checked_cloud_data",
                            "wrote_userinfo", "permission_check", "user_id", "skin1"}) {
        EXPECT_EQ(
            log.Count(std::string("####> Restore ignored key : ") + key, eng::Log::Level::Warning),
            1)
            << key;
    }
}

// A restored set reaches the disk at once: a process killed right after it keeps it.
TEST(PlayerprefSaveKeysRestore, EachRestoredSetIsFlushed) {
    // Created before the fork, so parent and child use the same folder. The child leaves through
    // _exit, which runs no destructors, so the folder is still the parent's to use afterwards.
    testing_support::TempDir dir("reefdash-prefsets");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        eng::PlayerPrefs::Open(dir / "prefs.db");
        Keys::LoadFromJsonToIntDictionary(std::map<std::string, std::int32_t>{{"a@b", 5}});
        Keys::LoadFromJsonToFloatDictionary(std::map<std::string, float>{{"c", 0.5f}});
        Keys::LoadFromJsonToStringDictionary(std::map<std::string, std::string>{{"d", "e"}});
        _exit(0); // no close, no save: as if killed here
    }
    int status = 0;
    // The child must be gone before the parent opens the same file. WIFEXITED is false if a signal
    // ended the child, so a crash during the restore is not taken for a normal end.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    eng::PlayerPrefs::Open(dir / "prefs.db");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("a.b", 0), 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("c", 0), 0.5f);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("d", ""), "e");
    eng::PlayerPrefs::Close();
}

} // namespace
