/*
 * Drives one run through its player state: setting the state is what starts a dash, a revive offer
 * or the result. A tap sets Moving, OnStateChanged starts Move, and the arrival returns to
 * ReadyToMove, restarts the countdown and advances the course. A hit on an arc stops the dash and
 * eases the character back instead. When the countdown expires the state becomes Dead, which leads
 * to the single offer and then to a revive or to End. Awake has to create the character before
 * Start wires up the input and the timers.
 */
#include "gameplay/PlayerControl.h"

#include "data/PlayerCharacter.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/fx/Animator.h"
#include "engine/input/Input.h"
#include "engine/reactive/FrameStream.h"
#include "engine/ui/Button.h"
#include "gameplay/EffectManager.h"
#include "gameplay/ExtensionPlayerData.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayFieldTemplates.h"
#include "gameplay/PlayGameStaticData.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "util/CheckedInt.h"

#include <array>
#include <cmath>
#include <string>

namespace {
using State = PlayerControl::PlayerState;
using UserData = UserDataManager::UserDataType;

constexpr float kTapCoolDown = 0.25f;
// Distance at which a bounce counts as landed. Its steps shrink with the gap, so waiting for an
// exact hit would drag on.
constexpr float kBounceArrival = 30;

std::string CharacterId() {
    // A stored value with no whole part falls back to character 0.
    return std::to_string(
        util::WholePart((*UserDataManager::instance())[UserData::CurrentCharacter]).value_or(0));
}

int Score() {
    return util::WholePart(
               ExtensionPlayerData::Get(PlayingGameManager::DataType::GameScore).Value())
        .value_or(0);
}

void PlaySound(std::string_view name) {
    SoundManager::instance()->PlaySound(name);
}
} // namespace

void PlayerControl::Awake() {
    CreatePlayer();
}

// An early return before the character is made leaves _PlayerObject empty, which Start checks
// before wiring anything. The registry must have run its own Awake by now, since that is where
// StaticData is set.
void PlayerControl::CreatePlayer() {
    const std::string path = Dovr::PlayerCharacter::GetTemplatePath(CharacterId());
    if (path.empty()) return;
    auto* registry = PlayGameStaticData::StaticData;
    eng::Transform* world = registry ? registry->_WroldTransform : nullptr;
    if (!world) {
        eng::Log::Error("####> PlayerControl: the play scene has no world container");
        return;
    }
    _PlayerObject = eng::SceneObject::Instantiate(path, world); // a missing template is logged
    if (!_PlayerObject) return;
    // The search starts at the controller, not at the new character, so the world container has to
    // sit below the controller.
    _playerAni = gameObject().GetComponentInChildren<eng::Animator>();
    if (!_playerAni) eng::Log::Error("####> PlayerControl: the character has no animator");
    // Measured once: a width of 100 under a scale of 0.5 is kept as 50, and a later change of
    // scale does not update it.
    _PlayerWorldSize = DrawnWidth(*_PlayerObject) * _PlayerObject->transform().lossyScale().x;
}

void PlayerControl::Start() {
    if (!_PlayerObject) {
        eng::Log::Error("must need serialized player game object");
        return;
    }
    InitControl();
    CheckMoveDelay();
    // The mode is read once here, so the limit chosen holds for the whole run.
    if (UserDataManager::instance()->IsHellMode) {
        CheckDeadTimerForCrazyMode();
    } else {
        CheckDeadTimer();
    }
}

void PlayerControl::InitControl() {
    _MyTouchPanel = gameObject().GetComponent<eng::Button>();
    _obstacleControl = gameObject().GetComponent<ObstacleControl>();
    if (_MyTouchPanel) {
        // The lambda holds a bare this, so the subscription is tied to the controller's object and
        // ends with it.
        _MyTouchPanel->onPointerDown.Subscribe([this](const eng::PointerEvent&) { OnTouch(); })
            .AddTo(gameObject());
    } else {
        eng::Log::Error("####> PlayerControl: no touch panel on the controller");
    }
    if (!_obstacleControl) eng::Log::Error("####> PlayerControl: no course on the controller");
    ListenToTapKeys();
    _ReactivePlayerState.Subscribe([this](State state) { OnStateChanged(state); })
        .AddTo(gameObject());
}

// Space and Enter tap the field as a finger would at kOpenFieldPoint, so never through a screen
// that covers the run (the pause, a notice): the dialog on top answers those keys instead.
void PlayerControl::ListenToTapKeys() {
    eng::EveryUpdate(gameObject())
        .Where([this](const eng::Unit&) {
            return eng::Input::ConfirmKeyDown() && _MyTouchPanel && _MyTouchPanel->interactable &&
                   eng::Input::TopTargetAt(kOpenFieldPoint) == _MyTouchPanel.get();
        })
        .Subscribe([this](const eng::Unit&) { OnTouch(); })
        .AddTo(gameObject());
}

void PlayerControl::OnTouch() {
    // The state alone would not space taps out, because a short dash can be over before the
    // cooldown is. The tap has to pass both tests.
    if (!IsAbleToControl() || !_canMove) return;
    PlaySound("effect_dingling");
    PlayerSetState(State::Moving); // starts the dash inside this call
    _canMove = false;
}

void PlayerControl::OnStateChanged(State state) {
    switch (state) {
    case State::ReadyToMove:
        PlayAnimation(PlayerAni::Idle);
        break;
    case State::Moving:
        PlayAnimation(PlayerAni::Dash);
        // With no course or no next obstacle, Move receives null, logs it and goes back to
        // ReadyToMove. The handle is kept so that a hit or a death can stop the dash midway.
        _dash =
            StartRoutine(Move(_obstacleControl ? _obstacleControl->GetNextObstacle() : nullptr));
        break;
    case State::Collision:
        break;
    case State::Dead:
        // A dash the hidden shark was on must not land: no score, no rest before the answer.
        StopRoutine(_dash);
        ShowPlayer(false);
        // Once the end has been reached, a late Dead must not open another offer.
        if (_isReadEnd) break;
        PlayAnimation(PlayerAni::Idle);
        StartRoutine(StartReviveLogic());
        break;
    case State::End:
        ShowPlayer(false);
        _isReadEnd = true;
        PlayAnimation(PlayerAni::Die);
        CheckNextAction();
        break;
    }
}

// The timer runs only while taps are blocked. _canMove starts out false, so the first tap of a run
// waits too. With frames of 0.1 s it reads 0.1, 0.2, 0.3 and taps open on the third, the first
// above 0.25.
void PlayerControl::CheckMoveDelay() {
    eng::EveryUpdate(gameObject())
        .Where([this](const eng::Unit&) { return !_canMove; })
        .Subscribe([this](const eng::Unit&) {
            _moveTimer += eng::Time::deltaTime();
            if (_moveTimer > kTapCoolDown) {
                _moveTimer = 0;
                _canMove = true;
            }
        });
}

void PlayerControl::CheckDeadTimer() {
    eng::EveryUpdate(gameObject()).Subscribe([this](const eng::Unit&) { CountDown(false); });
}

void PlayerControl::CheckDeadTimerForCrazyMode() {
    eng::EveryUpdate(gameObject()).Subscribe([this](const eng::Unit&) { CountDown(true); });
}

// Runs while the run is on; expires silently while the score is 0. Standing still once the
// shark is out keeps an expiry from ending a run whose revive offer is already under way.
float PlayerControl::DeadLimit(bool hellMode) {
    // The tables keep it in tenths of a second.
    return Dovr::SettingData::GetValue(hellMode ? "Die_time_stop_hard" : "Die_time_stop") * 0.1f;
}

// With a limit of 5 s and a hurry value of 2, the warning comes once 3 s have passed and the run
// can end after 5 s. Fever holds the timer where it is without resetting it. The flag limits the
// warning to one per countdown.
void PlayerControl::CountDown(bool hellMode) {
    if (IsOut()) return;
    const bool fever = PlayingGameManager::instance()->IsFever;
    if (!fever) _deadTimer += eng::Time::deltaTime();
    const float limit = DeadLimit(hellMode);
    const int score = Score();
    if (_deadTimer > limit - Dovr::SettingData::GetValue("Die_time_Hurry") &&
        !_isPlayWarningSound && score >= 1) {
        // Withdrawing first makes the new warning a real change for listeners, even if an earlier
        // one still stands.
        CloseHurryDialog();
        OpenHurryDialog();
        _isPlayWarningSound = true;
        PlaySound("effect_warning");
    }
    if (_deadTimer > limit) {
        // The timer restarts at a score of 0 too, so waiting before the first point does not pile
        // up.
        _deadTimer = 0;
        _isPlayWarningSound = false;
        if (score != 0 && !fever) PlayerSetState(State::Dead);
    }
}

// Moves the character in a straight line, then settles the arrival. Progress grows by dt * v /
// duration and duration is distance / v, so the flight takes distance / v² seconds: 400 units at
// speed 50 take 0.16 s.
eng::Routine PlayerControl::Move(eng::Ref<ObstacleObject> obstacleObject) {
    PlayerSetState(State::Moving);
    if (!obstacleObject || !_PlayerObject) {
        eng::Log::Error("####> PlayerControl: no obstacle to dash to");
        PlayerSetState(State::ReadyToMove);
        co_return;
    }
    const eng::Vector3 s = _PlayerObject->transform().localPosition();
    // The target is fixed at the start, so an obstacle that moves meanwhile is not followed. Both
    // positions are local, so the obstacle and the character must share one parent space.
    const eng::Vector3 e = obstacleObject->transform().localPosition();
    const float v = PlayingGameManager::instance()->IsFever ? PLAYER_FEVER_SPEED : PLAYER_SPEED;
    const float duration = (e - s).magnitude() / v;
    float p = 0;
    TurnUpTowards(e);
    for (;;) {
        // A dash of no length is over at once.
        p += duration > 0 ? eng::Time::deltaTime() * v / duration : 1;
        _PlayerObject->transform().SetLocalPosition(s + (e - s) * eng::math::Clamp01(p));
        co_await eng::NextFrame{};
        if (!_PlayerObject) co_return;
        // Tested after the wait, so the character spends a frame at the target before the arrival
        // counts.
        if (p >= 1) break;
    }
    PlayerSetState(State::ReadyToMove);
    if (obstacleObject) obstacleObject->SuccesToEnter();
    _deadTimer = 0;
    _isPlayWarningSound = false;
    PlayingGameManager::instance()->AddComboCount();
    // The course must advance before SetPlayerRotation, which asks it for the next obstacle to
    // face.
    if (_obstacleControl) _obstacleControl->SetNextObstacle();
    SetPlayerRotation();
    CloseHurryDialog();
    co_await eng::NextFrame{};
}

void PlayerControl::OnCollisionWithCircle(eng::Vector3 dir, bool isThron) {
    const State state = _ReactivePlayerState.Value();
    if (state == State::Dead || state == State::End) return;
    // Both routines write the character's position, so they are stopped before a new bounce
    // starts. A dash cut short leaves the state at Moving, which blocks taps until the bounce
    // lands.
    StopRoutine(_dash);
    StopRoutine(_bounce);
    // Once the offer has been used, a thorn ends the run at once, without a bounce.
    if (isThron && _isReviveOffered) {
        PlayerSetState(State::End);
        return;
    }
    _bounce = StartRoutine(BouncePlayer(dir));
}

// Each frame covers the share dt² * Return_Speed of the remaining gap, at most all of it. With dt
// 0.02 and a speed of 500 the share is 0.2: a gap of 100 goes 80, 64, 51.2, 41, 32.8, 26.2 and
// then counts as landed.
eng::Routine PlayerControl::BouncePlayer(eng::Vector3 dir) {
    if (!_PlayerObject) co_return;
    ShowBouncePuff();
    PlaySound("effect_whale");
    const eng::Vector3 target{dir.x, dir.y, 0};
    while (_PlayerObject) {
        eng::Transform& player = _PlayerObject->transform();
        const eng::Vector3 q = player.localPosition();
        if (_ReactivePlayerState.Value() != State::End) {
            const float dt = eng::Time::deltaTime();
            const float f =
                eng::math::Clamp01(dt * dt * Dovr::SettingData::GetValue("Return_Speed"));
            player.SetLocalPosition({q.x + (target.x - q.x) * f, q.y + (target.y - q.y) * f, 0});
        }
        if (eng::Vector3::Distance({q.x, q.y, 0}, target) < kBounceArrival) {
            // A thorn's bounce only carries the hidden shark back; the answer to the offer
            // decides whether it rests again.
            if (!IsOut()) PlayerSetState(State::ReadyToMove);
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

eng::Routine PlayerControl::StartReviveLogic() {
    if (_isReviveOffered) {
        PlayerSetState(State::End);
        co_return;
    }
    // Set before the wait and not cleared by a revive, so the next death goes straight to End.
    _isReviveOffered = true;
    ShowPlayer(false);
    if ((*UserDataManager::instance())[UserData::IsVibrate] > 0) eng::Device::Vibrate();
    PlayAnimation(PlayerAni::Idle);
    co_await eng::WaitForEndOfFrame{};

    ShowPlayer(false);
    if (!OpenReviveDialog()) DeclineRevive();
}

void PlayerControl::DeclineRevive() {
    // Restored before End, because setting End starts the timed wait for the result.
    eng::Time::SetTimeScale(1);
    PlayerSetState(State::End);
}

void PlayerControl::PlayerRevive() {
    auto& user = *UserDataManager::instance();
    user[UserData::ReviveCount] = user[UserData::ReviveCount] + 1;
    ShowPlayer(true);
    eng::Time::SetTimeScale(1);
    // A revived character gets the full limit again, and the warning may sound anew.
    _deadTimer = 0;
    PlayAnimation(PlayerAni::Idle);
    _isPlayWarningSound = false;
    PlayerSetState(State::ReadyToMove);
    CloseHurryDialog();
}

void PlayerControl::CheckNextAction() {
    StartRoutine(ShowResultDialog());
}

eng::Routine PlayerControl::ShowResultDialog() {
    PlayAnimation(PlayerAni::Idle);
    co_await eng::WaitForSeconds{0.5f};
    PlaySound("effect_gameover");
    ShowPlayer(false);
    // The score is read after the wait, so points added in that half second still count.
    OpenResultDialog(Score());
}

void PlayerControl::PlayAnimation(PlayerAni ani) {
    // The order must match the PlayerAni values, which index it: Dash is 1 and picks "_dash".
    static constexpr std::array<std::string_view, 3> kSuffix{"_idle", "_dash", "_die"};
    const std::string prefix = Dovr::PlayerCharacter::GetAniPrefix(CharacterId());
    if (prefix.empty() || !_playerAni) return;
    _playerAni->Play(prefix + std::string(kSuffix[static_cast<std::size_t>(ani)]));
}

void PlayerControl::SetPlayerRotation() {
    ObstacleObject* next =
        _obstacleControl ? _obstacleControl->GetNextObstacleForCollision() : nullptr;
    if (next) TurnUpTowards(next->transform().localPosition());
}

void PlayerControl::TurnUpTowards(eng::Vector3 localTarget) {
    if (!_PlayerObject) return;
    eng::Transform& player = _PlayerObject->transform();
    const eng::Vector3 d = localTarget - player.localPosition();
    // With no direction to face, the present rotation stays; atan2 of two zeros would turn the
    // character upright.
    if (d.x == 0 && d.y == 0) return;
    // Turning (0, 1) by a counter-clockwise angle t gives (-sin t, cos t).
    player.SetLocalRotation(std::atan2(-d.x, d.y) * eng::math::Rad2Deg);
}

// Needs a live character, which BouncePlayer checks first. It is called before the first step
// back, so the puff marks the place of the hit.
void PlayerControl::ShowBouncePuff() const {
    // Beside the shark in the world container, where the shark's own coordinates hold; a
    // spent pool shows none rather than make one that would stay.
    eng::Transform& shark = _PlayerObject->transform();
    if (eng::SceneObject* puff =
            EffectManager::instance()->GetEffect(EffectManager::BOUNCE_PUFF, shark.parent()))
        puff->transform().SetLocalPosition(shark.localPosition());
}

void PlayerControl::ShowPlayer(bool shown) {
    if (_PlayerObject) _PlayerObject->SetActive(shown);
}

void PlayerControl::OpenHurryDialog() {
    hurryWarning.SetValue(true);
}

void PlayerControl::CloseHurryDialog() {
    hurryWarning.SetValue(false);
}

bool PlayerControl::OpenReviveDialog() {
    // An offer nobody hears, like one that cannot be shown, is an offer declined.
    if (reviveOffer.listenerCount() == 0) return false;
    reviveOffer.Invoke();
    return true;
}

void PlayerControl::OpenResultDialog(int score) {
    resultDue.Invoke(score);
}
