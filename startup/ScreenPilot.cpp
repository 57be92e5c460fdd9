/*
 * Once per frame this code looks at the topmost dialog, lets it stand for a moment, then presses
 * one of its buttons according to its type. The outcome of that check goes straight to the tapper,
 * which is held while a screen is being dealt with. The lobby takes several looks: permission
 * first, then the carousel page, and only then the start of a run. Progress between looks lives in
 * the fields, so each answer does one small step and leaves the rest to a later look.
 */
#include "startup/ScreenPilot.h"

#include "data/PlayerCharacter.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/PageCarousel.h"
#include "gameplay/AutoPlayer.h"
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
#include "util/CheckedInt.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The drag covers twice this distance, 400 units from press to release.
constexpr float kSwipeReach = 200;      // each way from the carousel's centre
constexpr float kSwipeBelowCentre = 60; // clear of the arrows beside the pages
} // namespace

// Skill and mode are set after the components are added, so neither may be needed while a
// component is being attached. Storing the tapper in the pilot is what lets Update hold and
// release it.
eng::SceneObject* ScreenPilot::CreateBot(float skill, Mode mode) {
    auto* bot = eng::SceneObject::Create("AutoPlayer");
    auto* pilot = bot->AddComponent<ScreenPilot>();
    pilot->_mode = mode;
    pilot->_tapper = bot->AddComponent<AutoPlayer>();
    pilot->_tapper->skill = skill;
    return bot;
}

// The hold is written afresh every frame, so it drops in the first frame in which AnswerDialog
// returns false.
void ScreenPilot::Update() {
    const bool answering = AnswerDialog();
    // A pilot added without CreateBot has no tapper and still answers screens.
    if (_tapper) _tapper->held = answering;
}

// Answers the screens a run brings up, after a moment's look; whether the run waits for it
// (it is looking, answering, or waiting out the spinner).
bool ScreenPilot::AnswerDialog() {
    UIDialog* top = UIDialogManager::instance()->GetTopDialog();
    // The timer belongs to one screen: a different top dialog starts again from zero, so it gets
    // its full look even if it replaces another in mid-count.
    if (top != _lookingAt.get()) {
        _lookingAt = top;
        _looked = 0;
    }
    // No dialog, or one of these two on top, leaves the tapper free to play.
    if (!top || dynamic_cast<PlayGameDialog*>(top) || dynamic_cast<CheerUpDialog*>(top))
        return false;
    // Unscaled time keeps the count independent of the game's time scale, so a slowed or stopped
    // run does not delay the answer.
    _looked += eng::Time::unscaledDeltaTime();
    if (_looked < kLook) return true;
    // Restarting the count makes a screen that stays on top get another answer after a further
    // kLook; the lobby relies on this for its successive steps.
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
        // The upper bound is exclusive, so the draw is 0 or 1 and both answers come up.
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
        // Counted before the test: with kHomeEvery at 3, results 1 and 2 retry, result 3 goes
        // home, and so on.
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
void ScreenPilot::AnswerLobby(LobbyDialog& lobby) {
    // The carousel may be absent; the run then starts without choosing a page.
    eng::PageCarousel* carousel = lobby.scrollSnap.get();
    // The target is drawn once per lobby. Drawing it at every look could move the goal while the
    // carousel is still on its way there.
    if (&lobby != _lobby.get()) {
        _lobby = &lobby;
        _swipes = 0;
        _lobbyTarget = carousel ? PickCharacter(carousel->pageCount()) : -1;
    }
    if (lobby.permission && lobby.permission->activeSelf()) {
        lobby.PermissionButtonHandler();
        return;
    }
    // A swipe during a page turn would start from an unsettled page, so this look is given up and
    // the next one checks again.
    if (carousel && carousel->moving()) return;
    if (carousel && _lobbyTarget >= 0 && carousel->currentPage() != _lobbyTarget) {
        // Swipes have a limit in case they do not register. With 5 pages the counter passes at 0
        // to 5, so six swipes are tried, more than the four that could be needed, before the
        // direct jump.
        if (_swipes++ <= carousel->pageCount()) {
            Swipe(*carousel, _lobbyTarget > carousel->currentPage() ? 1 : -1);
        } else {
            carousel->GoToPage(_lobbyTarget);
        }
        return;
    }
    const bool crazyOpen =
        (*UserDataManager::instance())[UserDataManager::UserDataType::IsOpenCrazyMode] > 0;
    // Until the mode is open every choice falls back to a normal run. Once it is, Either takes the
    // crazy one on one of three possible draws.
    const bool crazy = crazyOpen && (_mode == Mode::Crazy ||
                                     (_mode == Mode::Either && eng::Random::Range(0, 3) == 0));
    if (crazy) {
        lobby.OnBtnPlayHell();
    } else {
        lobby.OnBtnPlayGame();
    }
}

// Mostly the character chosen last, when it may play; now and then another unlocked one.
int ScreenPilot::PickCharacter(int count) {
    std::vector<int> unlocked;
    for (int i = 0; i < count; ++i) {
        if (Dovr::PlayerCharacter::IsChacracterUnlock(std::to_string(i))) unlocked.push_back(i);
    }
    if (unlocked.empty()) return -1;
    // An unreadable stored choice becomes -1, which is never in the list, so it leads to a random
    // pick.
    const int current =
        util::WholePart(
            (*UserDataManager::instance())[UserDataManager::UserDataType::CurrentCharacter])
            .value_or(-1);
    const bool keep = std::find(unlocked.begin(), unlocked.end(), current) != unlocked.end();
    // Two of the three draws keep the current character; the random pick below may also land on
    // it.
    if (keep && eng::Random::Range(0, 3) != 0) return current;
    return unlocked[static_cast<std::size_t>(
        eng::Random::Range(0, static_cast<int>(unlocked.size())))];
}

// For `pages` = 1 and a centre at x = 0, the pointer goes down at 200 and up at -200, dragging
// leftwards to the next page; -1 mirrors this.
void ScreenPilot::Swipe(const eng::PageCarousel& carousel, int pages) {
    const eng::Vector2 centre = carousel.transform().position().xy();
    const float y = centre.y - kSwipeBelowCentre;
    const float from = centre.x + kSwipeReach * static_cast<float>(pages);
    const float to = centre.x - kSwipeReach * static_cast<float>(pages);
    // All three events share pointer 0 and must stay in this order to form one drag.
    eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, {from, y}});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Move, 0, {to, y}});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, {to, y}});
}
