#include "StartupFixture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/PreparePicture.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Templates.h"
#include "gameplay/ObstacleControl.h"
#include "services/QorvGameCenter.h"
#include "storage/UserDataManager.h"
#include "support/LoopbackService.h"
#include "ui/CheerUpDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/ResultTemplates.h"

#include <algorithm>
#include <future>
#include <utility>

using testing_support::LoopbackService;
using Step = InitializeScene::LobbyStep;

namespace {

class InitializeSceneTest : public testing_support::StartupTest {
protected:
    // Index of the first log line holding `fragment`, or -1.
    int LineOf(std::string_view fragment) const {
        const auto& lines = log.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    static bool RunOpen() {
        return dialogs().Find<PlayGameDialog>() && dialogs().Find<CheerUpDialog>();
    }
    // A later visit: the services were started earlier in this process.
    void LoadAsLaterVisit() {
        LoginManager::instance()->InitializedGame = true;
        world().LoadSceneNow(PlayScene::Name);
    }
};

// The first pass of the process, with the registration answered or failing: the order of
// what happens until the lobby.
TEST_F(InitializeSceneTest, FirstLaunchRunsTheSequenceInOrderAndReachesTheLobby) {
    struct Case {
        const char* what;
        LoopbackService::Kind kind;
        const char* registration; // a line that shows how the registration went
    } cases[] = {
        {"request failed", LoopbackService::Kind::Refuses, "PlayerAPI Failed."},
        {"registered", LoopbackService::Kind::Answers, "####> Register Player.reef-player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackService service(
            c.kind, R"({"public_key": "pub", "private_key": "priv", "name": "reef-player"})");
        UseService(service.Url());
        const double loaded = eng::Time::realtimeSinceStartup();
        world().LoadSceneNow(PlayScene::Name);
        Step();
        EXPECT_EQ(events, std::vector<std::string>{"FN_RunApp"}) << "before the pause";
        EXPECT_TRUE(LoadingPanel::Current());
        EXPECT_EQ(Music(), "bgm_lobby3");
        // The pause runs to 0.1 s of real time from the launch (the engine's start), so the
        // window and the scene are made during it; a pass that begins later has no pause left.
        StepUntil([this] { return LineOf("####> Start InitAnalytics") >= 0; }, 1);
        EXPECT_NEAR(eng::Time::realtimeSinceStartup(), std::max(0.1, loaded) + 0.5 / 60, 1.5 / 60);

        float waited = StepUntil([] { return Lobby() != nullptr; }, 5);
        ASSERT_TRUE(Lobby()) << "after " << waited << " s";
        Step(); // the lobby's first frame
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[1], "FN_Login");
        const int order[] = {LineOf("####> Start InitAnalytics"),
                             LineOf("####> InitAnalytics Success"),
                             LineOf("####> Start Login"),
                             LineOf(c.registration),
                             LineOf("####> Login Success"),
                             LineOf("QorvPush.RegisterPush()"),
                             LineOf("####> Remove Push"),
                             LineOf("####> FinalizeInit"),
                             LineOf("Regist Back-button.LobbyDialog")};
        EXPECT_EQ(std::count(std::begin(order), std::end(order), -1), 0)
            << ::testing::PrintToString(order);
        EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));
        EXPECT_TRUE(LoginManager::instance()->InitializedGame);
        EXPECT_FALSE(LoadingPanel::Current()) << "the spinner went with the lobby's coming";

        // A fresh installation for the next case.
        log.Clear();
        events.clear();
        LoginManager::instance()->InitializedGame = false;
        eng::PlayerPrefs::DeleteAll();
    }
}

// On the first launch the lobby is made in the frame the sequence ends, not in the update
// after it, which cost every launch a frame.
TEST_F(InitializeSceneTest, FirstLaunchOpensTheLobbyInTheFrameTheSequenceEnds) {
    LoopbackService service(LoopbackService::Kind::Answers,
                            R"({"public_key": "pub", "private_key": "priv", "name": "reef"})");
    UseService(service.Url());
    world().LoadSceneNow(PlayScene::Name);
    StepUntil([this] { return LineOf("####> FinalizeInit") >= 0; }, 5);
    ASSERT_GE(LineOf("####> FinalizeInit"), 0);
    EXPECT_TRUE(Lobby());
    EXPECT_FALSE(LoadingPanel::Current());
    Step();
    EXPECT_GE(LineOf("Regist Back-button.LobbyDialog"), 0) << "it hears its keys next";
    Step(3);
    EXPECT_EQ(eng::SceneObject::FindObjectsOfType<LobbyDialog>().size(), 1u) << "made once";
}

TEST_F(InitializeSceneTest, ALaterVisitSkipsTheSequenceAndShowsTheLobbyAFrameAfterTheSpinner) {
    LoopbackService service(LoopbackService::Kind::Refuses);
    UseService(service.Url());
    world().LoadSceneNow(PlayScene::Name);
    StepUntil([] { return Lobby() != nullptr; }, 5);
    ASSERT_TRUE(Lobby());
    log.Clear();
    events.clear();

    Reload();
    Step();
    EXPECT_TRUE(LoadingPanel::Current());
    EXPECT_FALSE(Lobby());
    EXPECT_EQ(Music(), "bgm_lobby3");
    Step();
    EXPECT_FALSE(LoadingPanel::Current());
    EXPECT_TRUE(Lobby());
    for (const char* line : {"####> Start InitAnalytics", "####> Start Login",
                             "QorvPush.RegisterPush()", "####> Remove Push"})
        EXPECT_EQ(LineOf(line), -1) << line;
    EXPECT_EQ(LineOf("####> FinalizeInit") >= 0, true);
    EXPECT_EQ(std::count(events.begin(), events.end(), "FN_RunApp"), 0);
}

// A palette's background is a full-screen picture and the run's end opens dialogs of many:
// asked for one a frame once the first lobby is drawn, none is rasterised in the frame that
// first shows it, and none holds up the launch. (They were asked for behind the spinner, where
// their making delayed the lobby.)
TEST_F(InitializeSceneTest, FirstLaunchPreparesTheRunsPicturesOneAFrameOnceTheLobbyIsDrawn) {
    struct Request {
        std::string path;
        eng::Vector2 size;
        int frame;
        bool lobbyDrawn;
    };
    std::vector<Request> requests;
    int frame = 0;
    eng::Subscription listening = eng::PictureRequests().Subscribe(
        [&](const std::shared_ptr<eng::Sprite>& sprite, eng::Vector2 size) {
            requests.push_back({sprite->path(), size, frame, LineOf("####> Lobby drawn") >= 0});
        });
    LoopbackService service(LoopbackService::Kind::Refuses);
    UseService(service.Url());
    world().LoadSceneNow(PlayScene::Name);
    for (; frame < 120; ++frame) // two seconds: the lobby and its first moments
        Step();
    listening.Dispose();
    ASSERT_TRUE(Lobby());

    const eng::Vector2 screen{eng::Camera::kCanvasWidth, eng::Camera::kCanvasHeight};
    std::vector<ResultPicture> expected;
    for (std::string_view pattern : ObstacleControl::Patterns())
        expected.push_back({pattern.data(), screen});
    for (const ResultPicture& picture : ResultPictures())
        expected.push_back(picture);
    for (const ResultPicture& picture : expected) {
        SCOPED_TRACE(picture.path);
        auto it = std::find_if(requests.begin(), requests.end(), [&](const Request& r) {
            return r.path == picture.path && r.size == picture.size;
        });
        ASSERT_NE(it, requests.end());
        EXPECT_TRUE(it->lobbyDrawn) << "asked for after the launch, not delaying it";
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const Request& r) { return r.frame == it->frame; }),
                  1)
            << "one picture a frame";
    }
}

TEST_F(InitializeSceneTest, ARetryGoesStraightIntoARunOfItsModeAndIsConsumed) {
    struct Case {
        bool crazy;
        const char* music;
    } cases[] = {{false, "bgm_lobby4"}, {true, "bgm_crazy"}};
    LoadAsLaterVisit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        UserDataManager::instance()->IsHellMode = c.crazy;
        LoginManager::instance()->Retry = true;
        Reload();
        EXPECT_FALSE(LoginManager::instance()->Retry) << "consumed when the scene is made";
        Step();
        EXPECT_TRUE(RunOpen());
        EXPECT_EQ(Music(), c.music);
        Step(30);
        EXPECT_FALSE(Lobby());
        EXPECT_FALSE(LoadingPanel::Current());
    }
    Reload(); // home after the retries: the lobby again
    Step(2);
    EXPECT_TRUE(Lobby());
}

TEST_F(InitializeSceneTest, ClosingTheLobbyStartsTheRunInTheNextFrame) {
    struct Case {
        const char* what;
        void (*close)(LobbyDialog&);
        const char* music;
    } cases[] = {
        {"play", [](LobbyDialog& l) { l.OnBtnPlayGame(); }, "bgm_lobby4"},
        {"crazy", [](LobbyDialog& l) { l.OnBtnPlayHell(); }, "bgm_crazy"},
        {"closed by the manager", [](LobbyDialog& l) { dialogs().CloseDialog(&l); }, "bgm_lobby4"},
    };
    LoadAsLaterVisit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDataManager::instance()->IsHellMode = false;
        Reload();
        Step(2);
        ASSERT_TRUE(Lobby());
        c.close(*Lobby());
        EXPECT_FALSE(RunOpen());
        Step();
        EXPECT_TRUE(RunOpen());
        EXPECT_EQ(Music(), c.music);
    }
}

TEST_F(InitializeSceneTest, ALobbyThatCannotBeMadeActsAsClosed) {
    LoadAsLaterVisit();
    eng::Templates::Register("DialogPrefab/LobbyDialog", [](eng::SceneObject&) {});
    Step(3);
    EXPECT_GE(LineOf("####> no lobby; the run starts"), 0);
    EXPECT_TRUE(RunOpen());
    EXPECT_EQ(Music(), "bgm_lobby4");
}

// The waits count real time: the game standing still (time scale 0) does not hold them, and
// a service that never answers costs InitializeScene::TIME_OUT.
TEST_F(InitializeSceneTest, ARegistrationThatNeverAnswersCostsTheTimeOutThenTheLobbyComes) {
    eng::Http::SetTimeouts(std::chrono::seconds(60), std::chrono::seconds(120));
    LoopbackService service(LoopbackService::Kind::Silent);
    UseService(service.Url());
    eng::Time::SetTimeScale(0);
    world().LoadSceneNow(PlayScene::Name);
    const float dt = 0.25f;
    float waited = StepUntil([] { return Lobby() != nullptr; }, 40, dt);
    ASSERT_TRUE(Lobby());
    EXPECT_NEAR(waited, 0.1f + InitializeScene::TIME_OUT, 3 * dt);
    EXPECT_EQ(LineOf("####> Login Success"), -1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "FN_Login"), 0);
    EXPECT_GE(LineOf("QorvPush.RegisterPush()"), 0) << "the sequence went on";
}

// Holds the analytics readiness check back on its worker thread until released, at the latest
// when it goes, so that the worker can end and be joined.
class HeldAnalyticsCheck {
public:
    HeldAnalyticsCheck() {
        AnalyticsSdkLayer::Shutdown(); // forget the readiness the fixture arranged
        AnalyticsSdkLayer::SetDependencyCheck([release = _release.get_future().share()] {
            release.wait();
            return AnalyticsSdkLayer::DependencyStatus::Available;
        });
    }
    ~HeldAnalyticsCheck() { Release(); }
    HeldAnalyticsCheck(const HeldAnalyticsCheck&) = delete;
    HeldAnalyticsCheck& operator=(const HeldAnalyticsCheck&) = delete;

    void Release() {
        if (std::exchange(_released, true)) return;
        _release.set_value();
    }

private:
    std::promise<void> _release;
    bool _released = false;
};

TEST_F(InitializeSceneTest, NeitherServiceAnsweringCostsBothTimeOutsBehindTheSpinner) {
    eng::Http::SetTimeouts(std::chrono::seconds(120), std::chrono::seconds(240));
    LoopbackService service(LoopbackService::Kind::Silent);
    UseService(service.Url());
    HeldAnalyticsCheck analytics;
    eng::Time::SetTimeScale(0);
    world().LoadSceneNow(PlayScene::Name);
    const float dt = 0.25f;
    Step(1, dt); // the spinner comes in the first frame
    bool spinnerStayed = true;
    auto waitingFor = [&](auto done) {
        return [&spinnerStayed, done] {
            if (done()) return true;
            spinnerStayed = spinnerStayed && LoadingPanel::Current();
            return false;
        };
    };

    float waited =
        dt + StepUntil(waitingFor([this] { return LineOf("####> Start Login") >= 0; }), 70, dt);
    EXPECT_NEAR(waited, 0.1f + InitializeScene::TIME_OUT, 3 * dt) << "the analytics wait";
    waited += StepUntil(waitingFor([] { return Lobby() != nullptr; }), 70, dt);
    ASSERT_TRUE(Lobby());
    EXPECT_NEAR(waited, 0.1f + 2 * InitializeScene::TIME_OUT, 3 * dt);
    EXPECT_TRUE(spinnerStayed) << "the spinner is up until the lobby comes";
    EXPECT_FALSE(LoadingPanel::Current());
    for (const char* line : {"####> InitAnalytics Success", "####> Login Success"})
        EXPECT_EQ(LineOf(line), -1) << line;
    EXPECT_EQ(std::count(events.begin(), events.end(), "FN_Login"), 0);
    EXPECT_TRUE(LoginManager::instance()->InitializedGame) << "the sequence went to its end";
    EXPECT_FALSE(LoginManager::instance()->AnalyticsApp.load());

    // The readiness that comes late is still taken, and the lobby stays.
    analytics.Release();
    AnalyticsSdkLayer::Shutdown(); // joins the worker once it has reported
    Step();
    EXPECT_TRUE(LoginManager::instance()->AnalyticsApp.load());
    EXPECT_NE(LineOf("####> InitAnalytics Success"), -1) << "a late answer still logs";
    EXPECT_TRUE(Lobby());
    EXPECT_FALSE(LoadingPanel::Current());
}

// The steps the sequence does not run: the platform sign-in, and the patcher.
TEST_F(InitializeSceneTest, SignInStepReportsItsOutcomeAndOnlyASuccessCounts) {
    struct Case {
        const char* player;
        const char* line;
        int funnel;
    } cases[] = {{"", "####> Login Succ.False", 0}, {"Nemo", "####> Login Succ.True", 1}};
    LoadAsLaterVisit();
    Step(2);
    auto* scene = eng::SceneObject::FindObjectOfType<InitializeScene>();
    ASSERT_TRUE(scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QorvLib::QorvGameCenter::SetLocalPlayer(c.player);
        auto wait = scene->StartRoutine(scene->SNSLogin());
        StepUntil([&wait] { return !wait.IsRunning(); }, 5);
        EXPECT_FALSE(wait.IsRunning());
        EXPECT_GE(LineOf(c.line), LineOf("####> Try SNSLogin."));
        EXPECT_EQ(std::count(events.begin(), events.end(), "FN_LoginSNS"), c.funnel);
    }
    QorvLib::QorvGameCenter::SetLocalPlayer("");
    LoginManager::instance()->IsDevMode = true;
    scene->InitPatcher();
    EXPECT_FALSE(LoginManager::instance()->IsDevMode);
    EXPECT_GE(LineOf("####> Init Patcher"), 0);
}

} // namespace
