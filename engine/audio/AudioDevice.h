#pragma once

#include <cstdint>
#include <memory>

namespace eng {

class AudioClip;

// The platform's mixer. A voice is one clip playing; its handle stays valid (and then reads
// as stopped) after the voice ends.
class AudioDevice {
public:
    using Voice = std::uint64_t; // 0: none

    virtual ~AudioDevice() = default;
    // Starts `clip` from its beginning; 0 when it cannot be played.
    virtual Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
    // Has `clip` decoded on a worker thread ahead of its first Play, which then takes it
    // (waiting for the rest if it comes early) rather than reading a long file in its frame.
    // Nothing on a device that decodes nothing.
    virtual void Prepare(const std::shared_ptr<AudioClip>& clip) { (void)clip; }
    virtual void Stop(Voice voice) = 0;
    virtual void SetPaused(Voice voice, bool paused) = 0;
    virtual void SetVolume(Voice voice, float volume) = 0;
    // Sounding now: started, neither paused nor stopped, not run out.
    virtual bool IsPlaying(Voice voice) const = 0;
    virtual bool IsPaused(Voice voice) const = 0;
    // Seconds into the clip.
    virtual float Position(Voice voice) const = 0;
};

// The device every audio player uses: the headless one (timing only, no sound) until a
// platform installs its own at start-up (UseSdlMixerAudio()).
class Audio {
public:
    static AudioDevice& device();
    // Null goes back to the headless device. Voices of the previous device are dropped.
    static void SetDevice(std::unique_ptr<AudioDevice> device);
};

} // namespace eng
