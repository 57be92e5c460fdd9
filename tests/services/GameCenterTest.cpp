/*
 * Checks the game-center sign-in, the SNS login that uses it, the user id lookups and the
 * leaderboard file kept in the data directory. A sign-in is answered from the frame loop, so a
 * test sets the local player, calls a login, steps frames and only then looks at flags, callbacks,
 * logs or files. The callbacks hold references to local vectors, so the tests detach them before
 * those locals are left behind for good.
 */
#include "ServiceFixture.h"
#include "services/LocalLeaderboard.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"

#include <fstream>
#include <iterator>

using QorvLib::QorvGameCenter;

namespace {

class GameCenterTest : public testing_support::ServiceTest {
protected:
    static QorvGameCenter& center() { return *QorvGameCenter::instance(); }
    std::filesystem::path BoardFile() const { return dataDir / "leaderboard.json"; }
    // A file that cannot be opened reads as empty text, which the JSON parser rejects, so a
    // missing board cannot pass for an empty one.
    static std::string Text(const std::filesystem::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(GameCenterTest, SignInIsAnsweredOnTheNextFrame) {
    struct Case {
        const char* player;
        bool withCallback;
        bool signedIn;
    } cases[] = {{"Mina", true, true}, {"Mina", false, true}, {"", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.player) + (c.withCallback ? " with callback" : ""));
        QorvGameCenter::SetLocalPlayer(c.player);
        // Starts at the opposite of the expected value, false for Mina and true for the empty
        // name, so the check after Step proves that the login wrote the flag.
        center().mAuthenticationCompleted = !c.signedIn;
        std::vector<bool> answers;
        center().SetOnLoginResult = nullptr;
        if (c.withCallback) center().SetOnLoginResult = [&](bool ok) { answers.push_back(ok); };
        center().Login();
        EXPECT_TRUE(answers.empty()) << "not inside Login";
        Step();
        EXPECT_EQ(center().mAuthenticationCompleted, c.signedIn);
        EXPECT_EQ(center().DidGameCenterAuthenticationComplete(), c.signedIn);
        if (c.withCallback) {
            // Comparing the whole vector also fails on a second answer to one login.
            EXPECT_EQ(answers, std::vector<bool>{c.signedIn});
        }
        center().SetOnLoginResult = nullptr;
    }
}

TEST_F(GameCenterTest, SNSLoginReportsAndReadsTheCloudOnlyWhenAsked) {
    struct Case {
        const char* name;
        const char* player;
        bool fetch;
        bool completed;
        bool read;
    } cases[] = {
        {"signed in, no fetch", "Mina", false, true, false},
        {"signed in, fetch", "Mina", true, true, true},
        {"refused", "", true, false, false},
    };
    SignUp();
    service.Answer("get_meta", 200, R"({"FirstLogin":1,"BestScore":3})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the stored marker so that a case cannot be influenced by what the one before it
        // left there.
        QorvLib::QorvGameProperty::instance()->Delete("did_checked_cloud_data");
        QorvGameCenter::SetLocalPlayer(c.player);
        // Requests pile up across the cases, so reads are counted as a difference from this point.
        size_t reads = service.Reads("userinfo").size();
        std::vector<std::string> order;
        cloud().OnReadCloudDataCompleted = [&](auto) { order.push_back("read"); };
        login().OnSNSLoginCompleted = [&](bool ok) { order.push_back(ok ? "true" : "false"); };
        login().SNSLogin(c.fetch);
        EXPECT_TRUE(QorvGameCenter::EnableSavedGame);
        // The wait ends on the login's answer, "true" or "false"; a cloud read alone does not end
        // it.
        ASSERT_TRUE(StepUntil([&] { return !order.empty() && order.back() != "read"; }));
        // Extra frames give a late or repeated callback time to appear in the order.
        StepAWhile();
        std::vector<std::string> expected;
        if (c.read) expected.push_back("read");
        expected.push_back(c.completed ? "true" : "false");
        EXPECT_EQ(order, expected);
        EXPECT_EQ(service.Reads("userinfo").size() - reads, c.read ? 1u : 0u);
        EXPECT_TRUE(log.Contains(c.completed ? "####> GameCenter Login !!!!"
                                             : "####> GameCenter Fail !!!!"));
    }
    cloud().OnReadCloudDataCompleted = nullptr;
    login().OnSNSLoginCompleted = [](bool) {};
}

TEST_F(GameCenterTest, TheUserIdIsEmptyWhileSignedInAndTheDeviceOtherwise) {
    EXPECT_EQ(cloud().GetUserId(), kDeviceId);
    QorvGameCenter::SetLocalPlayer("Mina");
    center().Login();
    Step();
    EXPECT_EQ(cloud().GetUserId(), "");
}

TEST_F(GameCenterTest, ThePlayerUserIdPrefersTheAccountThenTheStoredIdThenTheUserId) {
    EXPECT_EQ(cloud().GetPlayerUserId(), kDeviceId);
    cloud().PlayerId = "";
    // This value stays stored when PlayerId is filled in below, so the last check shows the
    // account winning over it.
    SecurityPlayerPrefs::SetString("user_id", "stored-player");
    EXPECT_EQ(cloud().GetPlayerUserId(), "stored-player");
    cloud().PlayerId = "player-reef01";
    EXPECT_EQ(cloud().GetPlayerUserId(), "player-reef01");
}

TEST_F(GameCenterTest, TheLeaderboardKeepsTheBestScorePerBoardWhileSignedIn) {
    center().SetLeaderboardScore("normal", 50);
    EXPECT_FALSE(std::filesystem::exists(BoardFile())) << "nothing while signed out";

    QorvGameCenter::SetLocalPlayer("Mina");
    center().Login();
    Step();
    // 30 must not lower the stored 50, 70 must replace it, and "crazy" keeps its own 10.
    for (auto [board, score] :
         {std::pair{"normal", 50}, {"normal", 30}, {"normal", 70}, {"crazy", 10}})
        center().SetLeaderboardScore(board, score);
    EXPECT_EQ(nlohmann::json::parse(Text(BoardFile())),
              nlohmann::json::parse(R"({"normal":70,"crazy":10})"));
    // No temporary file may remain beside the board after the writes.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

TEST_F(GameCenterTest, AnUnreadableLeaderboardIsSetAsideAndStartsEmpty) {
    // Three kinds of damage: text that is not JSON, a score that is not a number, and an array
    // where an object is expected.
    for (const char* damage : {"{oops", R"({"normal":"high"})", "[1,2]"}) {
        SCOPED_TRACE(damage);
        // The folder is rebuilt for each case, so the count of files set aside starts at zero.
        std::filesystem::remove_all(dataDir.path());
        std::filesystem::create_directories(dataDir.path());
        std::ofstream(BoardFile()) << damage;
        QorvGameCenter::SetLocalPlayer("Mina");
        center().Login();
        Step();
        log.Clear();
        center().SetLeaderboardScore("normal", 5);
        EXPECT_EQ(nlohmann::json::parse(Text(BoardFile())),
                  nlohmann::json::parse(R"({"normal":5})"));
        EXPECT_EQ(log.Count("Leaderboard: leaderboard.json unreadable", eng::Log::Level::Error), 1);
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir.path())) {
            if (entry.path().filename().string().starts_with("leaderboard.json.corrupt-")) {
                ++aside;
                // The file set aside must still hold the damaged text unchanged.
                EXPECT_EQ(Text(entry.path()), damage);
            }
        }
        EXPECT_EQ(aside, 1);
    }
}

} // namespace
