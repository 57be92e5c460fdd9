/*
 * Runs the in-game HUD by following values that live elsewhere. Awake fills a pool of combo
 * pop-ups; Start then subscribes to the score, the combo count, the fever gauge and the window
 * focus, and keeps the player hidden until the tutorial is out of the way. From then on updates
 * arrive through those subscriptions: a combo count goes to OnCombo, which leads to a pooled
 * pop-up, a fading title and a sound. The callbacks capture this dialog, so their subscriptions
 * are tied to its scene object.
 */
#include "ui/PlayGameDialog.h"

#include "data/ResourceUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ComboObject.h"
#include "gameplay/EffectManager.h"
#include "gameplay/ExtensionPlayerData.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "services/AnalyticsManager.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "ui/ConfirmDialog.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"
#include "util/NumberText.h"

#include <algorithm>
#include <string>

void PlayGameDialog::Awake() {
    // An empty template path leaves the pool empty, and combos then show through the title and
    // sound alone.
    for (int i = 0; i < COMBO_POOL_SIZE && !comboTemplate.empty(); ++i) {
        eng::SceneObject* popup = eng::SceneObject::Instantiate(comboTemplate, comboPos);
        auto* combo = popup ? popup->GetComponent<ComboObject>() : nullptr;
        if (!combo) {
            eng::Log::Error("####> combo pop-up template without a ComboObject : " + comboTemplate);
            if (popup) eng::SceneObject::Destroy(popup);
            // The remaining copies would come from the same template, so one failure ends the
            // filling; pop-ups already pooled stay usable.
            break;
        }
        // Inactive means free: ShowComboObject takes the first inactive pop-up it finds.
        popup->SetActive(false);
        _comboObjects.emplace_back(combo);
    }
}

void PlayGameDialog::Start() {
    UIDialog::Start();
    ExtensionPlayerData::Get(PlayingGameManager::DataType::GameScore)
        .Subscribe([this](double score) {
            if (scorePointText) scorePointText->text = NumberText(score);
        })
        .AddTo(gameObject());
    PlayingGameManager::instance()
        ->comboCount.Subscribe([this](int count) { OnCombo(count); })
        .AddTo(gameObject());
    if (auto* data = PlayGameStaticData::StaticData; data && data->_FeverGauge) {
        DrawFeverGauge(*data->_FeverGauge);
    } else {
        eng::Log::Error("####> PlayGameDialog: the play scene has no fever gauge");
    }
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_FirstPlay);

    // Hidden before the tutorial check, so the player cannot appear behind the tutorial; each
    // branch below shows it again, at once or when the tutorial closes.
    ShowPlayer(false);
    using Type = UserDataManager::UserDataType;
    if (static_cast<double>((*UserDataManager::instance())[Type::TutoCheck]) > 0) {
        ShowPlayer(true);
    } else if (UIDialog* tuto =
                   UIDialogManager::instance()->CreateDialog<UIDialog>("DialogPrefab/TutoDialog")) {
        tuto->_DialogState
            .Subscribe([this](DialogState state) {
                if (state == DialogState::OnClosed) ShowPlayer(true);
            })
            .AddTo(gameObject());
    } else {
        eng::Log::Warning("####> no tutorial dialog; the run starts as if it was closed");
        ShowPlayer(true);
    }
    EffectManager::instance()->InitEffectManager();
    eng::Input::WindowFocused()
        .Subscribe([this](bool focused) {
            if (!focused && pauseButton) PressAsTapped(*pauseButton);
        })
        .AddTo(gameObject());
}

void PlayGameDialog::ShowPlayer(bool show) {
    // The play scene's data may be absent, in which case there is no player to switch and the call
    // does nothing.
    auto* data = PlayGameStaticData::StaticData;
    if (data && data->_PlayerControl) data->_PlayerControl->gameObject().SetActive(show);
}

void PlayGameDialog::DrawFeverGauge(FeverGauge& gauge) {
    gauge.Begin(); // the HUD opening is the run opening
    gauge.fill
        .Subscribe([this](float fill) {
            if (feverBar) feverBar->fillAmount = fill;
        })
        .AddTo(gameObject());
    gauge.feverStarted.Subscribe([this] { ShowFeverIcon(true); }).AddTo(gameObject());
    gauge.feverEnded.Subscribe([this] { ShowFeverIcon(false); }).AddTo(gameObject());
}

void PlayGameDialog::OnCombo(int count) {
    if (count > 0) {
        ShowComboObject(count);
    } else if (comboText) {
        // A count of 0 means the combo broke, so the title goes at once instead of fading out.
        comboText->gameObject().SetActive(false);
    }
}

void PlayGameDialog::ShowFeverIcon(bool fever) {
    if (feverIcon)
        Dovr::ResourceUtils::ChangeSprite(feverIcon.get(), fever
                                                               ? "Ingame/ingame_feverbar_icon"
                                                               : "Ingame/ingame_feverbaroff_icon");
}

void PlayGameDialog::ShowComboObject(int comboCount) {
    if (comboText) StartRoutine(BlurComboTitle());
    for (auto& combo : _comboObjects) {
        // Skips pop-ups still on show and references that no longer hold an object. With all ten
        // busy no pop-up appears, but the sound below still plays.
        if (!combo || combo->gameObject().activeSelf()) continue;
        combo->gameObject().SetActive(true);
        combo->SetData(comboCount);
        break;
    }
    // The sound name stops rising at 5: a combo of 3 plays "effect_3Combo", one of 8 plays
    // "effect_5Combo".
    SoundManager::instance()->PlaySound("effect_" + std::to_string(std::min(comboCount, 5)) +
                                        "Combo");
}

eng::Routine PlayGameDialog::BlurComboTitle() {
    if (!comboText) co_return;
    comboText->gameObject().SetActive(true);
    comboText->color = eng::Color::white();
    // The text is checked again on every pass because it may be destroyed while the routine waits
    // for the next frame.
    while (comboText) {
        // Alpha drops by 0.1 per second, so a title left alone fades from 1 to 0 in about ten
        // seconds, whatever the frame rate.
        comboText->color.a -= 0.1f * eng::Time::deltaTime();
        if (comboText->color.a <= 0) {
            comboText->gameObject().SetActive(false);
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

void PlayGameDialog::BtnOption() {
    auto* options = UIDialogManager::instance()->CreateDialog<ingameOptionDialog>();
    if (!options) {
        // As if it had been opened and closed: the game must not stay stood still.
        eng::Time::SetTimeScale(1);
        return;
    }
    // Nothing in this method stops the clock; it only sees to it that closing the options sets the
    // time scale back to 1.
    options->_DialogState
        .Subscribe([](DialogState state) {
            if (state == DialogState::OnClosed) eng::Time::SetTimeScale(1);
        })
        .AddTo(gameObject());
}

// Back asks whether to quit and leaves the HUD open meanwhile.
void PlayGameDialog::DoBackButton() {
    if (!ConfirmDialog::AskToQuit())
        eng::Log::Warning("####> no quit confirmation; the run goes on");
}
