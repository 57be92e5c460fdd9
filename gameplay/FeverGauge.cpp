/*
 * Turns combos and family items into charge, a full gauge into a fever, and the fever back into an
 * empty gauge. Begin reads the settings and subscribes to the run; from then on FillFeverBar
 * raises the fill, a per-frame check calls StartFever, and the StartToReduce flag launches
 * ReduceFeverBar, which ends in EndFever. The run's IsFever flag separates the two halves: no new
 * charge or second start happens while it is set.
 */
#include "gameplay/FeverGauge.h"

#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/reactive/FrameStream.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "services/SoundManager.h"

#include <algorithm>

namespace {
PlayingGameManager& Run() {
    return *PlayingGameManager::instance();
}
} // namespace

void FeverGauge::Begin() {
    using Dovr::SettingData;
    _feverTime = SettingData::GetValue("Fever_time");
    _gaugeMax = SettingData::GetValue("Fever_gauge_max");
    _gaugeCharge = SettingData::GetValue("Fever_gauge_charge");
    _familyShark = SettingData::GetValue("Fever_Family_shark");
    _chargeStart = SettingData::GetValue("Fever_charge_start");
    if (_feverTime <= 0) eng::Log::Error("####> Fever_time must be above 0; fevers end at once");

    // Both deliver their current value at once: a run opens with one family step charging,
    // from the empty gauge set below.
    Run().comboCount.Subscribe([this](int count) { OnCombo(count); }).AddTo(gameObject());
    Run().familyItemCount.Subscribe([this](int) { OnFamilyItem(); }).AddTo(gameObject());
    Run()
        .StartToReduce
        .Subscribe([this](bool reduce) {
            if (reduce) StartRoutine(ReduceFeverBar());
        })
        .AddTo(gameObject());
    CheckFeverStart();
    SetFill(0);
}

void FeverGauge::OnCombo(int count) {
    // With a charge start of 3, counts 1 and 2 add nothing and each count from 3 on adds a step. A
    // count of 0 is a reset, not an arrival.
    if (count <= 0 || _chargeStart > static_cast<float>(count) || Run().IsFever) return;
    SoundManager::instance()->PlaySound("effect_getfever");
    StartRoutine(FillFeverBar(false));
}

void FeverGauge::OnFamilyItem() {
    if (!Run().IsFever) StartRoutine(FillFeverBar(true));
}

void FeverGauge::CheckFeverStart() {
    eng::EveryUpdate(gameObject())
        .Subscribe([this](const eng::Unit&) {
            // The gauge is still full when the drain begins, so without the IsFever test a fever
            // would start again on the next frame.
            if (!Run().IsFever && fill.Value() >= 1) StartFever();
        })
        .AddTo(gameObject());
}

void FeverGauge::SetFill(float value) {
    fill.SetValue(std::clamp(value, 0.0f, 1.0f));
}

float FeverGauge::RemainingTime() const {
    // The timer keeps its last value after a fever, so the flag decides whether it means anything.
    return Run().IsFever ? _feverTimer : 0;
}

eng::Routine FeverGauge::FillFeverBar(bool feverItem) {
    if (_gaugeMax <= 0) {
        eng::Log::Error("####> Fever_gauge_max must be above 0; no charge");
        co_return;
    }
    // The goal is fixed when the routine starts: a step of 20 over a maximum of 100 takes a fill
    // of 0.3 to 0.5 in about 0.2 s.
    const float target = fill.Value() + (feverItem ? _gaugeCharge : _familyShark) / _gaugeMax;
    for (;;) {
        SetFill(fill.Value() + eng::Time::deltaTime());
        // The test for 1 is needed because SetFill clamps: from 0.9 a step of 0.2 aims at 1.1,
        // which the fill can never reach.
        if (fill.Value() >= 1 || fill.Value() >= target) co_return;
        co_await eng::NextFrame{};
    }
}

void FeverGauge::StartFever() {
    eng::Log::Debug("####> Fever Start!!!!");
    // Set before the drain and the signal, so both find the fever already under way.
    Run().IsFever = true;
    Run().StartToReduce.SetValue(true); // starts the drain
    SoundManager::instance()->PlayFeverBgm();
    feverStarted.Invoke();
}

eng::Routine FeverGauge::ReduceFeverBar() {
    _feverTimer = _feverTime;
    co_await eng::NextFrame{};
    for (;;) {
        // A fever time of 0 or less reads as an empty gauge: the spell ends at once.
        SetFill(_feverTime > 0 ? _feverTimer / _feverTime : 0);
        if (fill.Value() <= 0) {
            EndFever();
            co_return;
        }
        _feverTimer -= eng::Time::deltaTime();
        // In the last second the camera starts back to its normal offset, ahead of the fever's
        // end.
        if (_feverTimer <= 1) Run().feverPreEnd = true;
        co_await eng::NextFrame{};
    }
}

// Clears the run's fever state first and signals last, so listeners to feverEnded see a run that
// is back to normal.
void FeverGauge::EndFever() {
    Run().IsFever = false;
    Run().StartToReduce.SetValue(false);
    // The countdown stood still through the fever; it starts again from nothing.
    if (auto* data = PlayGameStaticData::StaticData; data && data->_PlayerControl)
        data->_PlayerControl->InitDeadTime();
    SetFill(0);
    Run().feverPreEnd = false;
    eng::Log::Debug("####> Fever End !!!!");
    SoundManager::instance()->ContinueBgm();
    feverEnded.Invoke();
}
