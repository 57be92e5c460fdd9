#pragma once

#include "engine/reactive/ReactiveProperty.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

#include <optional>

// Drives "PlayScene" through its steps: the one-time start of the online services behind the
// spinner, the lobby, the run. A retry goes straight to the run.
class InitializeScene : public eng::Component {
public:
    enum class LobbyStep { Init = 0, Ready = 1, Ready2 = 2, Start = 3 };

    // Seconds of real time each wait on a service lasts at most.
    static constexpr float TIME_OUT = 30.0f;

    eng::ReactiveProperty<LobbyStep> _step{LobbyStep::Init};

    void Awake() override;
    void Start() override;

    void GameStart();
    eng::Routine InitGame();
    eng::Routine InitAnalytics();
    eng::Routine Login();
    eng::Routine SNSLogin();
    void FinalizeInit();
    void InitPatcher();

private:
    void TakeStep();
    void OnStep(LobbyStep step);
    void OpenLobby();
    void StartRun();

    bool _prepareAfterLobby = false; // the first pass of the process reached the lobby
    std::optional<LobbyStep> _taken; // the step last acted on
};
