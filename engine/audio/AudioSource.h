#pragma once

#include "engine/audio/AudioDevice.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace eng {

class AudioClip;

// An audio player. Play starts `clip` from its beginning (looping when `loop` is set),
// replacing what Play started before; PlayOneShot adds a sound on top. Pause keeps the
// position, UnPause carries on from there. isPlaying is false while paused and once every
// sound has ended. Any number of players sound at once. A disabled player does not start
// (logged); disabling or destroying one stops it.
class AudioSource : public Component {
public:
    AudioSource() : Component(FrameHooks::Unused) {}
    std::shared_ptr<AudioClip> clip;
    bool loop = false;

    float volume() const { return _volume; }
    // 0..1; applies at once to what is playing.
    void SetVolume(float volume);

    void Play();
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    bool isPaused() const;
    // Seconds into the clip that Play started.
    float time() const;

    void OnDisable() override;
    void OnDestroy() override;

private:
    bool CanStart() const;

    struct OneShot {
        AudioDevice::Voice voice;
        float volumeScale;
    };
    AudioDevice::Voice _voice = 0;
    std::vector<OneShot> _oneShots;
    float _volume = 1;
};

} // namespace eng
