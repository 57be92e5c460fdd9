#include "ui/PlayGameDialog.h"

#include "data/ResourceUtils.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/reactive/FrameStream.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ComboObject.h"
#include "gameplay/EffectManager.h"
#include "gameplay/ExtensionPlayerData.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "services/AnalyticsManager.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "ui/ConfirmDialog.h"
#include "ui/FeverDialog.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"
#include "util/NumberText.h"

#include <algorithm>
#include <string>

namespace {
PlayingGameManager& Run() {
    return *PlayingGameManager::instance();
}

float Setting(const char* key) {
    return Dovr::SettingData::GetValue(key);
}
} // namespace

void PlayGameDialog::Awake() {
    _feverTime = Setting("Fever_time");
    if (_feverTime <= 0) eng::Log::Error("####> Fever_time must be above 0; fevers end at once");
    for (int i = 0; i < COMBO_POOL_SIZE && !comboTemplate.empty(); ++i) {
        eng::SceneObject* popup = eng::SceneObject::Instantiate(comboTemplate, comboPos);
        auto* combo = popup ? popup->GetComponent<ComboObject>() : nullptr;
        if (!combo) {
            eng::Log::Error("####> combo pop-up template without a ComboObject : " + comboTemplate);
            if (popup) eng::SceneObject::Destroy(popup);
            break;
        }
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
    FillFeverGauge();
    ReduceFeverIcons();
    CheckFeverStart();
    InitFeverIcon();
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_FirstPlay);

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
}

void PlayGameDialog::ShowPlayer(bool show) {
    auto* data = PlayGameStaticData::StaticData;
    if (data && data->_PlayerControl) data->_PlayerControl->gameObject().SetActive(show);
}

void PlayGameDialog::FillFeverGauge() {
    Run().comboCount.Subscribe([this](int count) { OnCombo(count); }).AddTo(gameObject());
    Run().familyItemCount.Subscribe([this](int) { OnFamilyItem(); }).AddTo(gameObject());
}

void PlayGameDialog::OnCombo(int count) {
    if (count <= 0) {
        if (comboText) comboText->gameObject().SetActive(false);
        return;
    }
    ShowComboObject(count);
    if (Setting("Fever_charge_start") > static_cast<float>(count) || Run().IsFever) return;
    SoundManager::instance()->PlaySound("effect_getfever");
    StartRoutine(FillFeverBar(false));
}

void PlayGameDialog::OnFamilyItem() {
    if (!Run().IsFever) StartRoutine(FillFeverBar(true));
}

void PlayGameDialog::ReduceFeverIcons() {
    Run()
        .StartToReduce
        .Subscribe([this](bool reduce) {
            if (reduce) StartRoutine(ReduceFeverBar());
        })
        .AddTo(gameObject());
}

void PlayGameDialog::CheckFeverStart() {
    eng::EveryUpdate(gameObject())
        .Subscribe([this](const eng::Unit&) {
            if (!Run().IsFever && feverBar && feverBar->fillAmount >= 1) StartFever();
        })
        .AddTo(gameObject());
}

void PlayGameDialog::InitFeverIcon() {
    SetFill(0);
}

void PlayGameDialog::SetFill(float fill) {
    if (feverBar) feverBar->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

eng::Routine PlayGameDialog::FillFeverBar(bool feverItem) {
    const float max = Setting("Fever_gauge_max");
    if (max <= 0 || !feverBar) {
        if (max <= 0) eng::Log::Error("####> Fever_gauge_max must be above 0; no charge");
        co_return;
    }
    const float step = Setting(feverItem ? "Fever_gauge_charge" : "Fever_Family_shark");
    const float target = feverBar->fillAmount + step / max;
    while (feverBar) {
        SetFill(feverBar->fillAmount + eng::Time::deltaTime());
        if (feverBar->fillAmount >= 1 || feverBar->fillAmount >= target) co_return;
        co_await eng::NextFrame{};
    }
}

void PlayGameDialog::StartFever() {
    eng::Log::Debug("####> Fever Start!!!!");
    if (feverIcon)
        Dovr::ResourceUtils::ChangeSprite(feverIcon.get(), "Ingame/ingame_feverbar_icon");
    Run().IsFever = true;
    Run().StartToReduce.SetValue(true);
    SoundManager::instance()->PlayFeverBgm();
    _feverDialog = UIDialogManager::instance()->CreateDialog<FeverDialog>();
}

eng::Routine PlayGameDialog::ReduceFeverBar() {
    _feverTimer = _feverTime;
    co_await eng::NextFrame{};
    for (;;) {
        // A fever time of 0 or less reads as an empty gauge: the spell ends at once.
        SetFill(_feverTime > 0 ? _feverTimer / _feverTime : 0);
        if (!feverBar || feverBar->fillAmount <= 0) {
            EndFever();
            co_return;
        }
        _feverTimer -= eng::Time::deltaTime();
        if (_feverTimer <= 1) Run().feverPreEnd = true;
        co_await eng::NextFrame{};
    }
}

void PlayGameDialog::EndFever() {
    Run().IsFever = false;
    Run().StartToReduce.SetValue(false);
    if (auto* data = PlayGameStaticData::StaticData; data && data->_PlayerControl)
        data->_PlayerControl->InitDeadTime();
    SetFill(0);
    Run().feverPreEnd = false;
    eng::Log::Debug("####> Fever End !!!!");
    SoundManager::instance()->ContinueBgm();
    if (feverIcon)
        Dovr::ResourceUtils::ChangeSprite(feverIcon.get(), "Ingame/ingame_feverbaroff_icon");
    if (_feverDialog) _feverDialog->CloseDialog();
    _feverDialog.reset();
}

void PlayGameDialog::ShowComboObject(int comboCount) {
    if (comboText) StartRoutine(BlurComboTitle());
    for (auto& combo : _comboObjects) {
        if (!combo || combo->gameObject().activeSelf()) continue;
        combo->gameObject().SetActive(true);
        combo->SetData(comboCount);
        break;
    }
    SoundManager::instance()->PlaySound("effect_" + std::to_string(std::min(comboCount, 5)) +
                                        "Combo");
}

eng::Routine PlayGameDialog::BlurComboTitle() {
    if (!comboText) co_return;
    comboText->gameObject().SetActive(true);
    comboText->color = eng::Color::white();
    while (comboText) {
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
    options->_DialogState
        .Subscribe([](DialogState state) {
            if (state == DialogState::OnClosed) eng::Time::SetTimeScale(1);
        })
        .AddTo(gameObject());
}

void PlayGameDialog::DoBackButton() {
    auto* manager = UIDialogManager::instance();
    if (manager->GetLastDialog() != this) return;
    if (!ConfirmDialog::AskToQuit())
        eng::Log::Warning("####> no quit confirmation; the run goes on");
}
