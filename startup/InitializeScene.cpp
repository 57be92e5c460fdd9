#include "startup/InitializeScene.h"

#include "engine/app/LaunchClock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/reactive/FrameStream.h"
#include "engine/render/Camera.h"
#include "engine/render/PreparePicture.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleControl.h"
#include "services/AnalyticsManager.h"
#include "services/LocalPushManager.h"
#include "services/LoginManager.h"
#include "services/QorvPush.h"
#include "services/SoundManager.h"
#include "storage/QorvGameProperty.h"
#include "storage/UserDataManager.h"
#include "ui/CheerUpDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/UIDialogManager.h"
#include "util/WaitForFlag.h"

#include <utility>

namespace {
using Funnel = AnalyticsManager::FUNNEL_EVT;
constexpr int kTargetFrameRate = 60;
constexpr int kPushIconColor = 16752;
constexpr const char* kAnalyticsReady = "####> InitAnalytics Success";
constexpr const char* kLobbyDrawn = "####> Lobby drawn";

// An answer after the time-out still gets its line, from the account manager, which outlives
// the scene that stopped waiting.
eng::Routine LogLateAnalyticsAnswer(util::DoneFlag done, util::DoneFlag ok) {
    eng::WaitUntil answered{[done] { return done->load(); }};
    co_await std::move(answered);
    if (ok->load()) eng::Log::Debug(kAnalyticsReady);
}

// The start-up sequence's pause before the services start, in real time counted from the
// launch: the window and this scene are made during it, not after it.
constexpr double kPauseSeconds = 0.1;

// A run's background is a full-screen rasterisation, longer than a frame on the software
// renderer, and the run's end opens dialogs of many pictures at once. Asked for once the lobby
// is up, they are rasterised away from the frames and not paid in the frame that first shows
// them, nor by the launch; the resource cache holds the sprites, so the textures stay.
eng::Routine PreparePictures() {
    for (std::string_view pattern : ObstacleControl::Patterns()) {
        eng::PreparePicture(eng::Resources::Load<eng::Sprite>(pattern),
                            {eng::Camera::kCanvasWidth, eng::Camera::kCanvasHeight});
        co_await eng::NextFrame{};
    }
    for (const ResultPicture& picture : ResultPictures()) {
        eng::PreparePicture(eng::Resources::Load<eng::Sprite>(picture.path), picture.size);
        co_await eng::NextFrame{};
    }
}

// From the frame that makes the lobby: once that frame is drawn, a line for whoever times the
// launch; then, on the first pass of the process, the stages the launch went through and, from
// the next frame on (the first that hears the lobby's keys), the runs' sounds and pictures.
eng::Routine AfterLobbyDrawn(bool prepare) {
    co_await eng::WaitForEndOfFrame{};
    eng::Log::Debug(kLobbyDrawn);
    eng::NoteLaunchStage("lobby drawn");
    if (!prepare) co_return;
    eng::Log::Debug("####> Launch (ms): " + eng::LaunchStages());
    co_await eng::NextFrame{};
    SoundManager::instance()->PrepareSounds();
    co_await PreparePictures();
}
} // namespace

void InitializeScene::Awake() {
    eng::Time::SetTargetFrameRate(kTargetFrameRate);
    auto* login = LoginManager::instance();
    if (login->Retry) {
        _step.SetValue(LobbyStep::Start);
        login->Retry = false;
    }
}

void InitializeScene::Start() {
    GameStart();
}

void InitializeScene::GameStart() {
    eng::EveryUpdate(gameObject()).Subscribe([this](const eng::Unit&) { TakeStep(); });
}

// Each step is acted on once, in the update after it was set, unless taken at once.
void InitializeScene::TakeStep() {
    const LobbyStep step = _step.Value();
    if (std::exchange(_taken, step) == step) return;
    OnStep(step);
}

void InitializeScene::OnStep(LobbyStep step) {
    switch (step) {
    case LobbyStep::Init:
        LoadingPanel::Show();
        SoundManager::instance()->PlayBgm("bgm_lobby3");
        StartRoutine(InitGame());
        break;
    case LobbyStep::Ready:
        LoadingPanel::Hide();
        OpenLobby();
        break;
    case LobbyStep::Start:
        StartRun();
        break;
    case LobbyStep::Ready2:
        break;
    }
}

void InitializeScene::OpenLobby() {
    auto* lobby = UIDialogManager::instance()->CreateDialog<LobbyDialog>();
    if (!lobby) {
        // Nobody can choose a mode, so the run starts as a closed lobby would start it.
        eng::Log::Error("####> no lobby; the run starts");
        _step.SetValue(LobbyStep::Start);
        return;
    }
    eng::NoteLaunchStage("lobby built");
    StartRoutine(AfterLobbyDrawn(std::exchange(_prepareAfterLobby, false)));
    eng::Ref<InitializeScene> self(this);
    lobby->_DialogState
        .Subscribe([self](UIDialog::DialogState state) {
            if (self && state == UIDialog::DialogState::OnClosed)
                self->_step.SetValue(LobbyStep::Start);
        })
        .AddTo(lobby->gameObject());
}

void InitializeScene::StartRun() {
    SoundManager::instance()->PlayBgm(UserDataManager::instance()->IsHellMode ? "bgm_crazy"
                                                                              : "bgm_lobby4");
    auto& dialogs = *UIDialogManager::instance();
    dialogs.CreateDialog<PlayGameDialog>();
    dialogs.CreateDialog<CheerUpDialog>();
}

eng::Routine InitializeScene::InitGame() {
    auto* login = LoginManager::instance();
    if (login->InitializedGame) {
        FinalizeInit();
        co_return;
    }
    AnalyticsManager::instance().ProceedFunnelEvent(Funnel::FN_RunApp);
    eng::WaitUntil paused{[] { return eng::Time::realtimeSinceStartup() >= kPauseSeconds; }};
    co_await std::move(paused);
    eng::NoteLaunchStage("pause over");
    co_await InitAnalytics();
    eng::NoteLaunchStage("analytics");
    co_await Login();
    eng::NoteLaunchStage("registered");
    QorvLib::QorvPush::Initialize("app_small_icon", kPushIconColor);
    QorvLib::QorvPush::RegisterPush();
    if (!QorvLib::QorvGameProperty::instance()->GetBool("CheckLocalPush", false))
        LocalPushManager::instance().UpdateAllLocalPushes(true);
    _prepareAfterLobby = true;
    FinalizeInit();
    LoginManager::instance()->InitializedGame = true;
    TakeStep(); // the lobby in this frame: waiting for the next update would cost the launch one
}

eng::Routine InitializeScene::InitAnalytics() {
    eng::Log::Debug("####> Start InitAnalytics");
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto ok = std::make_shared<std::atomic<bool>>(false);
    // Runs on the analytics worker: it only sets flags, the log is the main thread's.
    LoginManager::instance()->OnAnalyticsInit = [done, ok](bool succeeded) {
        ok->store(succeeded);
        done->store(true);
    };
    LoginManager::instance()->InitAnalytics();
    // The check on the worker is over within the frame, as a rule: looked at once this frame
    // is drawn, the registration then goes out a frame sooner.
    co_await eng::WaitForEndOfFrame{};
    co_await util::WaitForFlag(done, TIME_OUT);
    if (!done->load())
        LoginManager::instance()->StartRoutine(LogLateAnalyticsAnswer(done, ok));
    else if (ok->load())
        eng::Log::Debug(kAnalyticsReady);
}

eng::Routine InitializeScene::Login() {
    eng::Log::Debug("####> Start Login");
    auto done = std::make_shared<std::atomic<bool>>(false);
    // A reply that is no account ends the wait at once, as any failure known for sure does;
    // the cloud save keeps registering on its own meanwhile.
    LoginManager::instance()->OnLoginCompleted = [done](bool ok) {
        if (!ok) eng::Log::Error("####> Login: no account keys yet; the lobby opens without them");
        eng::Log::Debug("####> Login Success");
        AnalyticsManager::instance().ProceedFunnelEvent(Funnel::FN_Login);
        done->store(true);
    };
    LoginManager::instance()->Login();
    co_await util::WaitForFlag(done, TIME_OUT);
}

eng::Routine InitializeScene::SNSLogin() {
    eng::Log::Debug("####> Start SNSLogin");
    auto done = std::make_shared<std::atomic<bool>>(false);
    LoginManager::instance()->OnSNSLoginCompleted = [done](bool ok) {
        if (ok) AnalyticsManager::instance().ProceedFunnelEvent(Funnel::FN_LoginSNS);
        done->store(true);
        eng::Log::Debug(std::string("####> Login Succ.") + (ok ? "True" : "False"));
    };
    LoginManager::instance()->SNSLogin(true);
    eng::Log::Debug("####> Try SNSLogin.");
    co_await util::WaitForFlag(done, TIME_OUT);
}

void InitializeScene::FinalizeInit() {
    eng::Log::Debug("####> FinalizeInit");
    _step.SetValue(LobbyStep::Ready);
}

void InitializeScene::InitPatcher() {
    eng::Log::Debug("####> Init Patcher");
    LoginManager::instance()->InitPatcher();
}
