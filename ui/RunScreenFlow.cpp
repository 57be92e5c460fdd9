/*
 * Turns the signals of a run's player and fever gauge into dialogs. Start looks both up and
 * subscribes; from then on a screen opens or closes inside a signal handler and nothing is polled.
 * The hurry and fever overlays go on and off the dialog manager's stack through Show, while the
 * revive offer and the result are built anew for each signal. The revive answer is what flows
 * back, as a call on the player.
 */
#include "ui/RunScreenFlow.h"

#include "engine/core/Log.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "ui/FeverDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/UIDialogManager.h"

namespace {
constexpr const char* kHurry = "DialogPrefab/HurryDialog";
constexpr const char* kFever = "DialogPrefab/FeverDialog";
} // namespace

// Either piece may be missing, and the other's screens still work. The gauge is listened to before
// its overlay is made, because Overlay hands `_gauge` to the fever dialog only at the moment of
// making.
void RunScreenFlow::Start() {
    auto* registry = PlayGameStaticData::StaticData;
    PlayerControl* player = registry ? registry->_PlayerControl : nullptr;
    FeverGauge* gauge = registry ? registry->_FeverGauge : nullptr;
    if (player) {
        ListenTo(*player);
    } else {
        eng::Log::Warning("####> RunScreenFlow: no player controller; no run screens");
    }
    if (gauge) {
        ListenTo(*gauge);
    } else {
        eng::Log::Warning("####> RunScreenFlow: no fever gauge; no fever overlay");
    }
    // A missing template is told of when its overlay is first asked for, as any dialog's is.
    if (player && eng::Templates::Exists(kHurry)) Overlay(_hurryDialog, kHurry);
    if (gauge && eng::Templates::Exists(kFever)) Overlay(_feverDialog, kFever);
}

// When making fails, `kept` stays null, so the next call tries again. Callers must therefore
// accept null.
UIDialog* RunScreenFlow::Overlay(eng::Ref<UIDialog>& kept, const char* path) {
    if (!kept) {
        kept = UIDialogManager::instance()->PrepareDialog(path);
        // The spell's time left is the run's gauge's.
        if (auto* fever = dynamic_cast<FeverDialog*>(kept.get())) fever->gauge = _gauge;
    }
    return kept.get();
}

// Asked to hide an overlay that is not open, this makes no sound and changes nothing. Asked to
// show one that is already open, it clicks too, since reopening first takes it off the stack.
void RunScreenFlow::Show(UIDialog* overlay, bool shown, bool becomesTop) {
    if (!overlay) return;
    auto* dialogs = UIDialogManager::instance();
    // Closing it sounds as closing any dialog does.
    if (dialogs->IsOpen(overlay)) overlay->PlayClickSound();
    if (shown) {
        dialogs->ReopenDialog(*overlay, becomesTop);
    } else {
        dialogs->PutAwayDialog(overlay);
    }
}

// The handlers capture `this`, so each subscription is tied to this component's object.
void RunScreenFlow::ListenTo(PlayerControl& player) {
    _player = &player;
    player.hurryWarning.Subscribe([this](bool on) { ShowHurry(on); }).AddTo(gameObject());
    player.reviveOffer.Subscribe([this] { OfferRevive(); }).AddTo(gameObject());
    player.resultDue.Subscribe([this](int score) { ShowResult(score); }).AddTo(gameObject());
}

void RunScreenFlow::ListenTo(FeverGauge& gauge) {
    _gauge = &gauge;
    gauge.feverStarted.Subscribe([this] { ShowFever(true); }).AddTo(gameObject());
    gauge.feverEnded.Subscribe([this] { ShowFever(false); }).AddTo(gameObject());
}

// Hiding passes the kept pointer as it is and never makes the overlay: a "hurry off" before any
// "hurry on" can reach Show with null, which returns at once.
void RunScreenFlow::ShowHurry(bool shown) {
    // The run goes on under the warning, so the autoplay pilot, which waits on the top dialog,
    // keeps playing through it.
    Show(shown ? Overlay(_hurryDialog, kHurry) : _hurryDialog.get(), shown, false);
}

// The game waits for an answer here, so the path without a dialog has to give one as well.
void RunScreenFlow::OfferRevive() {
    eng::Ref<PlayerControl> player = _player;
    auto* dialog = UIDialogManager::instance()->CreateDialog<ReviveDialog>();
    if (!dialog) {
        if (player) player->DeclineRevive(); // an offer that cannot be shown is an offer declined
        return;
    }
    eng::Ref<UIDialog> offer(dialog);
    // The answer comes in a later frame, when the player or the dialog may be gone, hence the Refs
    // and their checks. On Ok the offer leaves the stack before Revive runs; on Cancel the run
    // hears the refusal first. None, the property's starting value, matches neither branch.
    dialog->dialogAction
        .Subscribe([player, offer](UIDialog::DialogAction action) {
            if (action == UIDialog::DialogAction::Cancel) {
                if (player) player->DeclineRevive();
                if (offer) offer->CloseDialog();
            } else if (action == UIDialog::DialogAction::Ok) {
                if (offer) offer->CloseDialog();
                if (player) player->Revive();
            }
        })
        .AddTo(dialog->gameObject());
}

void RunScreenFlow::ShowResult(int score) {
    if (auto* result = UIDialogManager::instance()->CreateDialog<ResultDialog>())
        result->SetData(score);
}

// Unlike the hurry warning, the open fever overlay becomes the manager's top dialog.
void RunScreenFlow::ShowFever(bool shown) {
    Show(shown ? Overlay(_feverDialog, kFever) : _feverDialog.get(), shown, true);
}

// The overlay is kept while closed, so a non-null `_feverDialog` does not mean it is showing; the
// manager's stack decides.
FeverDialog* RunScreenFlow::feverDialog() const {
    auto* dialogs = UIDialogManager::instance();
    return dialogs->IsOpen(_feverDialog.get()) ? dynamic_cast<FeverDialog*>(_feverDialog.get())
                                               : nullptr;
}
