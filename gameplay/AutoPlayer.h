#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "gameplay/ObstacleObject.h"

class PlayerControl;

// A player for unattended runs (--autoplay): it taps when the shark's dash to the next
// obstacle would pass every arc for the whole flight, reading the arcs' angles and speeds.
// With a skill below 1 it misses that share of its decisions on purpose, tapping into an arc.
// Taps go through the real input path, so one made while a screen covers the run would land
// on that screen: whoever answers the screens holds it meanwhile.
class AutoPlayer : public eng::Component {
public:
    float skill = 1;
    // Waiting longer than this taps anyway, as a hurried player would.
    static constexpr float kPatience = 2.8f;
    // While set it does not tap, nor count its patience. Read in Update: set it from a
    // component that updates earlier in the same frame, or the hold comes a frame late.
    bool held = false;

    void Update() override;

    // Whether a dash from the shark's place to `target` would touch one of its arcs.
    static bool DashHitsArc(const PlayerControl& player, const ObstacleObject& target);

private:
    void Tap();

    eng::Ref<ObstacleObject> _decidedFor;
    bool _missOnPurpose = false;
    float _waited = 0;
};
