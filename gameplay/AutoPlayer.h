#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "gameplay/ObstacleObject.h"

#include <string_view>

class LobbyDialog;
class PlayerControl;
class UIDialog;

namespace eng {
class PageCarousel;
}

// A player for unattended runs (--autoplay): it taps when the shark's dash to the next
// obstacle would pass every arc for the whole flight, reading the arcs' angles and speeds.
// With a skill below 1 it misses that share of its decisions on purpose, tapping into an arc.
// It plays the screens too: in the lobby it now and then picks another unlocked character
// (swiping the carousel) and starts a normal run, or a crazy one when that mode is open; it
// answers the tutorial, revive offers, unlocks, the rating prompt, confirmations and notices,
// retries from the results and goes home every few results. It never opens the options, and
// closes them when it finds them open. Taps and swipes go through the real input path.
class AutoPlayer : public eng::Component {
public:
    float skill = 1;
    // Waiting longer than this taps anyway, as a hurried player would.
    static constexpr float kPatience = 2.8f;

    // Seconds it looks at a screen before answering it.
    static constexpr float kLook = 1.0f;
    // Every this many results it goes home instead of retrying.
    static constexpr int kHomeEvery = 3;

    void Update() override;

    // Whether a dash from the shark's place to `target` would touch one of its arcs.
    static bool DashHitsArc(const PlayerControl& player, const ObstacleObject& target);

private:
    void Decide(const PlayerControl& player, const ObstacleObject& target);
    void Tap();
    bool AnswerDialog();
    void AnswerLobby(LobbyDialog& lobby);
    static int PickCharacter(int count);
    static void Swipe(const eng::PageCarousel& carousel, int pages);

    eng::Ref<ObstacleObject> _decidedFor;
    bool _missOnPurpose = false;
    float _waited = 0;
    eng::Ref<UIDialog> _lookingAt;
    float _looked = 0;
    eng::Ref<LobbyDialog> _lobby;
    int _lobbyTarget = -1;
    int _swipes = 0;
    // Across scene loads: every retry and every return home loads the scene afresh.
    static inline int _resultsAnswered = 0;
};
