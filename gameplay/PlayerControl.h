#pragma once

#include "engine/core/Math.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Signal.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneObject.h"

namespace eng {
class Animator;
class Button;
} // namespace eng
class ObstacleControl;
class ObstacleObject;

// The run's driver: creates the character, turns taps into dashes, throws the character back
// from arcs, runs the waiting countdown and the one revive offer, and ends the run. What the
// screens must show it announces below; the screens open and close the dialogs.
class PlayerControl : public eng::Component {
public:
    enum class PlayerState { ReadyToMove = 0, Moving = 1, Collision = 2, Dead = 3, End = 4 };
    enum class PlayerAni { Idle = 0, Dash = 1, Die = 2 };

    static constexpr float PLAYER_SPEED = 50;
    static constexpr float PLAYER_FEVER_SPEED = 65;
    // A point of the field clear of the HUD's buttons: where the keys and the bot tap.
    static constexpr eng::Vector2 kOpenFieldPoint{360, 520};
    // Seconds without an arrival that end a life, in the crazy mode when `hellMode`.
    static float DeadLimit(bool hellMode);

    eng::Ref<eng::SceneObject> _PlayerObject;
    float _PlayerWorldSize = 0;
    eng::ReactiveProperty<PlayerState> _ReactivePlayerState{PlayerState::ReadyToMove};
    // The countdown is close to its end; withdrawn on an arrival or a revive, not at the end.
    eng::ReactiveProperty<bool> hurryWarning{false};
    // The one revive offer of the run; whoever shows it answers with Revive() or
    // DeclineRevive(). An offer nobody hears is declined at once.
    eng::Signal<> reviveOffer;
    // The run is over: the result is due, with the score.
    eng::Signal<int> resultDue;

    bool IsAbleToControl() const {
        return _ReactivePlayerState.Value() == PlayerState::ReadyToMove;
    }
    // Dead (waiting on the revive offer) or at the end: the run is not on.
    bool IsOut() const {
        const PlayerState state = _ReactivePlayerState.Value();
        return state == PlayerState::Dead || state == PlayerState::End;
    }
    void PlayerSetState(PlayerState state) { _ReactivePlayerState.SetValue(state); }
    void OnCollisionWithCircle(eng::Vector3 dir, bool isThron);
    void InitDeadTime() { _deadTimer = 0; }
    void PlayerRevive();
    void Revive() { PlayerRevive(); }
    void DeclineRevive();
    void PlayAnimation(PlayerAni ani);
    void SetPlayerRotation();

    eng::Routine Move(eng::Ref<ObstacleObject> obstacleObject);
    eng::Routine BouncePlayer(eng::Vector3 dir);
    eng::Routine StartReviveLogic();
    eng::Routine ShowResultDialog();

    float deadTimer() const { return _deadTimer; }
    bool canMove() const { return _canMove; }
    bool isReviveOffered() const { return _isReviveOffered; }

    void Awake() override;
    void Start() override;

private:
    void CreatePlayer();
    void InitControl();
    void OnTouch();
    void ListenToTapKeys();
    void OnStateChanged(PlayerState state);
    void CheckMoveDelay();
    void CheckDeadTimer();
    void CheckDeadTimerForCrazyMode();
    void CountDown(bool hellMode);
    void CheckNextAction();
    void ShowPlayer(bool shown);
    void ShowBouncePuff() const;
    void TurnUpTowards(eng::Vector3 localTarget);

    // The announcements, one place each; the offer tells whether anyone heard it.
    void OpenHurryDialog();
    void CloseHurryDialog();
    bool OpenReviveDialog();
    void OpenResultDialog(int score);

    eng::Ref<ObstacleControl> _obstacleControl;
    eng::Ref<eng::Button> _MyTouchPanel;
    bool _canMove = false;
    float _moveTimer = 0;
    float _deadTimer = 0;
    bool _isReviveOffered = false;
    bool _isPlayWarningSound = false;
    eng::Ref<eng::Animator> _playerAni;
    bool _isReadEnd = false;
    // An arc hit stops these two only; a revive offer or result under way goes on.
    eng::RoutineHandle _dash, _bounce;
};
