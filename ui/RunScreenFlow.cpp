#include "ui/RunScreenFlow.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "ui/FeverDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/UIDialogManager.h"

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
}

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

void RunScreenFlow::ShowHurry(bool shown) {
    if (_hurryDialog) _hurryDialog->CloseDialog();
    _hurryDialog.reset();
    if (shown) _hurryDialog = UIDialogManager::instance()->CreateDialog("DialogPrefab/HurryDialog");
}

void RunScreenFlow::OfferRevive() {
    eng::Ref<PlayerControl> player = _player;
    auto* dialog = UIDialogManager::instance()->CreateDialog<ReviveDialog>();
    if (!dialog) {
        if (player) player->DeclineRevive(); // an offer that cannot be shown is an offer declined
        return;
    }
    eng::Ref<UIDialog> offer(dialog);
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

void RunScreenFlow::ShowFever(bool shown) {
    if (!shown) {
        if (_feverDialog) _feverDialog->CloseDialog();
        _feverDialog.reset();
        return;
    }
    _feverDialog = UIDialogManager::instance()->CreateDialog<FeverDialog>();
    if (_feverDialog) _feverDialog->gauge = _gauge;
}
