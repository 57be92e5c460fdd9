#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "gameplay/ObstacleObject.h"

#include <string_view>

class PlayerControl;

// A player for unattended runs (--autoplay): it taps when the shark's dash to the next
// obstacle would pass every arc for the whole flight, reading the arcs' angles and speeds.
// With a skill below 1 it misses that share of its decisions on purpose, tapping into an arc.
// It taps through the real input path, at the play field, so dialogs on top get the taps.
class AutoPlayer : public eng::Component {
public:
    float skill = 1;
    // Waiting longer than this taps anyway, as a hurried player would.
    static constexpr float kPatience = 2.8f;

    void Update() override;

    // Whether a dash from the shark's place to `target` would touch one of its arcs.
    static bool DashHitsArc(const PlayerControl& player, const ObstacleObject& target);

private:
    void Decide(const PlayerControl& player, const ObstacleObject& target);
    void Tap();

    eng::Ref<ObstacleObject> _decidedFor;
    bool _missOnPurpose = false;
    float _waited = 0;
    bool _runOver = false; // seen the run end: a bounce may still set the shark ready
    float _ended = 0;
};
