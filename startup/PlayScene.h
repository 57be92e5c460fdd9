#pragma once

#include <string_view>

// "PlayScene": the play field, its registry and markers, the three dialog canvases and the
// camera follow. Until the start-up sequence and the lobby arrive, loading it starts a run.
class PlayScene {
public:
    static constexpr std::string_view Name = "PlayScene";
    static void Register();
    // Unattended runs (--autoplay): the bot plays with this skill (1 never misses on purpose).
    static void SetAutoplay(bool enabled, float skill);
};
