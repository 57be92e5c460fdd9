#pragma once

#include "startup/ScreenPilot.h"

#include <string_view>

// "PlayScene": the play field, its registry and markers, the fever gauge, the three dialog
// canvases, the screen flow that answers the run, the camera follow and the step driver that
// leads from the spinner through the lobby into a run.
class PlayScene {
public:
    static constexpr std::string_view Name = "PlayScene";
    static void Register();
    // Unattended runs (--autoplay): the bot plays with this skill (1 never misses on purpose),
    // starting runs of `mode`.
    static void SetAutoplay(bool enabled, float skill,
                            ScreenPilot::Mode mode = ScreenPilot::Mode::Either);
};
