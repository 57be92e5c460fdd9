#pragma once

#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Signal.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

// The run's fever gauge: combos and family items charge it, a full gauge starts a fever that
// drains it over "Fever_time". It is the one writer of the run's fever flags
// (PlayingGameManager::IsFever, feverPreEnd, StartToReduce); the HUD draws `fill`, the screens
// listen to the starts and ends. One per play scene, on an object that stays active.
class FeverGauge : public eng::Component {
public:
    eng::ReactiveProperty<float> fill{0}; // 0..1; written through SetFill, which clamps
    eng::Signal<> feverStarted;
    eng::Signal<> feverEnded;

    // Reads the settings and starts listening to the run, from an empty gauge. Called once,
    // when the run's HUD opens; the gauge is idle before.
    void Begin();

    // Each frame: a full gauge outside a fever starts one.
    void CheckFeverStart();
    // Climbs by the frame time each frame until one step (a setting over "Fever_gauge_max")
    // is added or the gauge is full.
    eng::Routine FillFeverBar(bool feverItem);
    eng::Routine ReduceFeverBar();

    void SetFill(float value);
    // Seconds left of the fever under way; 0 outside a fever.
    float RemainingTime() const;

private:
    void OnCombo(int count);
    void OnFamilyItem();
    void StartFever();
    void EndFever();

    float _feverTime = 0;
    float _gaugeMax = 0;
    float _gaugeCharge = 0; // "Fever_gauge_charge": the step of a family item
    float _familyShark = 0; // "Fever_Family_shark": the step of a combo
    float _chargeStart = 0; // the first combo count that charges
    float _feverTimer = 0;
};
