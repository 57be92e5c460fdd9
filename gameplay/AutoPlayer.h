#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "gameplay/ObstacleObject.h"

#include <optional>

class PlayerControl;

// A player for unattended runs (--autoplay): it taps when the shark's dash to the next
// obstacle would pass every arc for the whole flight, reading the arcs' angles and speeds.
// It decides afresh each time the answer changes: when the way clears (tap now, or wrongly let
// the opening pass) and when it closes or the shark comes to rest before a closed way (wait, or
// wrongly tap into the arc). `skill` is the chance that a decision is right, drawn from the
// game's random stream for each decision, so a run is the same for the same seed:
//   1.0  never wrong: it takes the first opening;
//   0.9  one decision in ten is wrong: one opening in ten passes by, and one closing in ten
//        sends it into the arc (a bounce, or the end of the run on a thorn);
//   0.5  a coin toss at each change: half its taps go into an arc.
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
    std::optional<bool> _wayWasClear; // none until it looks at a resting shark
    bool _tapping = false;            // the last decision
    float _waited = 0;
};
