#pragma once

#include "engine/audio/AudioDevice.h"
#include "engine/audio/VoiceClock.h"

#include <vector>

namespace eng {

// Plays nothing but keeps time: a voice lasts its clip's length on the engine's real-time
// clock (the virtual one in headless runs), so gameplay sees players busy and free as with
// sound. The time scale does not touch it, as it does not touch real sound.
class HeadlessAudioDevice : public AudioDevice {
public:
    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
    void Stop(Voice voice) override;
    void SetPaused(Voice voice, bool paused) override;
    void SetVolume(Voice voice, float volume) override;
    bool IsPlaying(Voice voice) const override;
    bool IsPaused(Voice voice) const override;
    float Position(Voice voice) const override;

private:
    struct State {
        Voice voice;
        double length;
        bool loop;
        float volume;
        VoiceClock clock;
    };
    State* Find(Voice voice);
    const State* Find(Voice voice) const;

    // In the order started, which is the order of their ids; a vector keeps its room, so
    // starting a sound allocates nothing once as many have sounded together.
    std::vector<State> _voices;
    Voice _next = 1;
};

} // namespace eng
