#pragma once

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

class AutoPlayer;
class LobbyDialog;
class UIDialog;

namespace eng {
class PageCarousel;
class SceneObject;
} // namespace eng

// The unattended player's (--autoplay) hand on the screens around and over the runs: in the
// lobby it now and then picks another unlocked character (swiping the carousel) and starts a
// normal run, or a crazy one when that mode is open; it answers the tutorial, revive offers,
// unlocks, the rating prompt, confirmations and notices, retries from the results and goes
// home every few results. It never opens the options, and closes them when it finds them
// open. Taps and swipes go through the real input path. While it looks at or answers a screen
// it holds the run's tapper (the AutoPlayer on its object), so no tap lands on that screen.
class ScreenPilot : public eng::Component {
public:
    // Which runs it starts. Crazy plays normal runs until the mode opens, as a player must.
    enum class Mode { Either, Normal, Crazy };

    // Seconds it looks at a screen before answering it.
    static constexpr float kLook = 1.0f;
    // Every this many results it goes home instead of retrying.
    static constexpr int kHomeEvery = 3;

    // The whole bot: an object with a pilot and, after it, a tapper of `skill` (the chance that
    // each of its decisions is right, AutoPlayer.h). The order
    // matters: the pilot updates first, so the tapper is held in the frame a screen comes up.
    static eng::SceneObject* CreateBot(float skill, Mode mode = Mode::Either);

    void Update() override;

    // A drag across the carousel within one frame, past half a page, so that it turns `pages`
    // (+1 or -1) pages on release.
    static void Swipe(const eng::PageCarousel& carousel, int pages);

private:
    bool AnswerDialog();
    void AnswerLobby(LobbyDialog& lobby);
    static int PickCharacter(int count);

    Mode _mode = Mode::Either;
    eng::Ref<AutoPlayer> _tapper; // on the same object
    eng::Ref<UIDialog> _lookingAt;
    float _looked = 0;
    eng::Ref<LobbyDialog> _lobby;
    int _lobbyTarget = -1;
    int _swipes = 0;
    // Across scene loads: every retry and every return home loads the scene afresh.
    static inline int _resultsAnswered = 0;
};
