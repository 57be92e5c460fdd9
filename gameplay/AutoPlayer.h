#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "gameplay/ObstacleObject.h"

#include <string_view>

class PlayerControl;
class UIDialog;

// A player for unattended runs (--autoplay): it taps when the shark's dash to the next
// obstacle would pass every arc for the whole flight, reading the arcs' angles and speeds.
// With a skill below 1 it misses that share of its decisions on purpose, tapping into an arc.
// It answers the screens a run brings up too (tutorial, revive, unlocks, rating, results).
// It taps through the real input path, at the play field, so dialogs on top get the taps.
class AutoPlayer : public eng::Component {
public:
    float skill = 1;
    // Waiting longer than this taps anyway, as a hurried player would.
    static constexpr float kPatience = 2.8f;

    // Seconds it looks at a screen before answering it.
    static constexpr float kLook = 1.0f;

    void Update() override;

    // Whether a dash from the shark's place to `target` would touch one of its arcs.
    static bool DashHitsArc(const PlayerControl& player, const ObstacleObject& target);

private:
    void Decide(const PlayerControl& player, const ObstacleObject& target);
    void Tap();
    bool AnswerDialog();

    eng::Ref<ObstacleObject> _decidedFor;
    bool _missOnPurpose = false;
    float _waited = 0;
    eng::Ref<UIDialog> _lookingAt;
    float _looked = 0;
};
