#include "gameplay/AutoPlayer.h"

#include "data/PlayerCharacter.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/PageCarousel.h"
#include "gameplay/ObstacleCircle.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "storage/UserDataManager.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/CreditDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/OptionDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
constexpr float kStep = 1.0f / 60.0f;
constexpr eng::Vector2 kTapPoint{360, 520}; // on the play field, clear of the HUD's buttons
constexpr float kSwipeReach = 200;          // each way from the carousel's centre
constexpr float kSwipeBelowCentre = 60;     // clear of the arrows beside the pages
} // namespace

bool AutoPlayer::DashHitsArc(const PlayerControl& player, const ObstacleObject& target) {
    if (PlayingGameManager::instance()->IsFever || !player._PlayerObject) return false;
    eng::Transform& shark = player._PlayerObject->transform();
    const eng::Vector3 path = target.transform().localPosition() - shark.localPosition();
    const float v = PlayerControl::PLAYER_SPEED;
    const float duration = path.magnitude() / (v * v);
    for (ObstacleCircle* arc : target.gameObject().GetComponentsInChildren<ObstacleCircle>()) {
        if (!arc->_image) continue;
        const eng::Vector3 start = shark.position() - arc->transform().position();
        const float radius = arc->transform().lossyScale().x * arc->_Width * 0.5f;
        for (float t = 0; t <= duration + kStep; t += kStep) {
            const float p = duration > 0 ? std::min(1.0f, t / duration) : 1.0f;
            const float turned =
                arc->transform().rotation() + arc->_Speed * arc->_RandomDirection * t;
            if (ObstacleCircle::Touches(player._PlayerWorldSize, start + path * p, radius,
                                        arc->_image->fillAmount, arc->_image->fillClockwise,
                                        turned))
                return true;
        }
    }
    return false;
}

void AutoPlayer::Update() {
    auto* registry = PlayGameStaticData::StaticData;
    PlayerControl* player = registry ? registry->_PlayerControl : nullptr;
    ObstacleControl* course = registry ? registry->_ObstacleControl : nullptr;
    ObstacleObject* target = course ? course->GetNextObstacleForCollision() : nullptr;
    if (AnswerDialog()) return;
    if (!player || !target || !player->IsAbleToControl() || !player->canMove()) return;
    if (_decidedFor.get() != target) {
        _decidedFor = target;
        _missOnPurpose = eng::Random::Range(0.0f, 1.0f) > skill;
        _waited = 0;
    }
    _waited += eng::Time::deltaTime();
    if (DashHitsArc(*player, *target) == _missOnPurpose || _waited > kPatience) Tap();
}

// Answers the screens a run brings up, after a moment's look.
bool AutoPlayer::AnswerDialog() {
    UIDialog* top = UIDialogManager::instance()->GetTopDialog();
    if (top != _lookingAt.get()) {
        _lookingAt = top;
        _looked = 0;
    }
    if (!top || dynamic_cast<PlayGameDialog*>(top) || dynamic_cast<CheerUpDialog*>(top))
        return false;
    _looked += eng::Time::unscaledDeltaTime();
    if (_looked < kLook) return true;
    _looked = 0;
    if (auto* lobby = dynamic_cast<LobbyDialog*>(top)) {
        AnswerLobby(*lobby);
    } else if (auto* confirm = dynamic_cast<ConfirmDialog*>(top)) {
        // A question (quit?) is declined; a notice is acknowledged.
        if (confirm->noBtn && confirm->noBtn->activeSelf()) {
            confirm->BtnNo();
        } else {
            confirm->BtnYes();
        }
    } else if (auto* tutorial = dynamic_cast<TutoDialog*>(top)) {
        tutorial->CloseDialog();
    } else if (auto* revive = dynamic_cast<ReviveDialog*>(top)) {
        if (eng::Random::Range(0, 2) == 0) {
            revive->BtnRevive();
        } else {
            revive->BtnCancel();
        }
    } else if (auto* unlock = dynamic_cast<PlayerUnlockDialog*>(top)) {
        unlock->BtnConfirm();
    } else if (auto* review = dynamic_cast<ReviewDialog*>(top)) {
        review->BtnLater();
    } else if (auto* result = dynamic_cast<ResultDialog*>(top)) {
        if (++_resultsAnswered % kHomeEvery == 0) {
            result->OnBtnHome();
        } else {
            result->OnBtnRetry();
        }
    } else if (auto* pause = dynamic_cast<ingameOptionDialog*>(top)) {
        pause->BtnRetry();
    } else if (dynamic_cast<OptionDialog*>(top) || dynamic_cast<CreditDialog*>(top)) {
        top->CloseDialog();
    } else if (!dynamic_cast<LoadingPanel*>(top)) { // the spinner ends by itself
        return false;                               // a screen it does not know: play on beneath it
    }
    return true;
}

// Settles on a character first (swiping one page per look, or jumping there when swipes do
// not take), then starts a run.
void AutoPlayer::AnswerLobby(LobbyDialog& lobby) {
    eng::PageCarousel* carousel = lobby.scrollSnap.get();
    if (&lobby != _lobby.get()) {
        _lobby = &lobby;
        _swipes = 0;
        _lobbyTarget = carousel ? PickCharacter(carousel->pageCount()) : -1;
    }
    if (lobby.permission && lobby.permission->activeSelf()) {
        lobby.PermissionButtonHandler();
        return;
    }
    if (carousel && carousel->moving()) return;
    if (carousel && _lobbyTarget >= 0 && carousel->currentPage() != _lobbyTarget) {
        if (_swipes++ <= carousel->pageCount()) {
            Swipe(*carousel, _lobbyTarget > carousel->currentPage() ? 1 : -1);
        } else {
            carousel->GoToPage(_lobbyTarget);
        }
        return;
    }
    const bool crazyOpen =
        (*UserDataManager::instance())[UserDataManager::UserDataType::IsOpenCrazyMode] > 0;
    if (crazyOpen && eng::Random::Range(0, 3) == 0) {
        lobby.OnBtnPlayHell();
    } else {
        lobby.OnBtnPlayGame();
    }
}

// Mostly the character chosen last, when it may play; now and then another unlocked one.
int AutoPlayer::PickCharacter(int count) {
    std::vector<int> unlocked;
    for (int i = 0; i < count; ++i) {
        if (Dovr::PlayerCharacter::IsChacracterUnlock(std::to_string(i))) unlocked.push_back(i);
    }
    if (unlocked.empty()) return -1;
    const int current = static_cast<int>(
        (*UserDataManager::instance())[UserDataManager::UserDataType::CurrentCharacter]);
    const bool keep = std::find(unlocked.begin(), unlocked.end(), current) != unlocked.end();
    if (keep && eng::Random::Range(0, 3) != 0) return current;
    return unlocked[static_cast<std::size_t>(
        eng::Random::Range(0, static_cast<int>(unlocked.size())))];
}

// A drag across the carousel within one frame: past half a page, so it turns `pages` (+1 or
// -1) pages on release.
void AutoPlayer::Swipe(const eng::PageCarousel& carousel, int pages) {
    const eng::Vector2 centre = carousel.transform().position().xy();
    const float y = centre.y - kSwipeBelowCentre;
    const float from = centre.x + kSwipeReach * static_cast<float>(pages);
    const float to = centre.x - kSwipeReach * static_cast<float>(pages);
    eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, {from, y}});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Move, 0, {to, y}});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, {to, y}});
}

void AutoPlayer::Tap() {
    eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, kTapPoint});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, kTapPoint});
}
