#pragma once

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

#include <string_view>

namespace eng {
class VideoPlayer;
}

// The first scene: plays the intro clip full screen, then loads "PlayScene". There is no
// skip; a clip that cannot be opened, or that never reports its end, does not hold the game.
class IntroScene : public eng::Component {
public:
    static constexpr std::string_view Name = "IntroScene";
    static constexpr std::string_view ClipPath = "Intro/720x1280";
    // The clip tools/intro makes.
    static constexpr int kClipWidth = 720, kClipHeight = 1280, kClipFramesPerSecond = 30;
    static constexpr int kClipFrames = 90;
    static constexpr float kClipSeconds = static_cast<float>(kClipFrames) / kClipFramesPerSecond;
    // Real time past the clip's length after which the wait for its end gives up.
    static constexpr float kEndMargin = 2.0f;

    static void Register();

    eng::Ref<eng::VideoPlayer> _introVideo; // may be absent

    void Start() override;
    eng::Routine StartMovie();
    eng::Routine MoviePlay(eng::VideoPlayer* targetMovie);
};
