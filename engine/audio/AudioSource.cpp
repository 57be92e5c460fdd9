/*
 * Turns a component's play, pause and volume calls into calls on the current audio device, keeping
 * only voice handles. Play owns the single handle in _voice, while PlayOneShot appends to
 * _oneShots. Handles of ended voices stay here until a later call replaces or prunes them, which
 * relies on the device reading them as stopped.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace eng {

bool AudioSource::CanStart() const {
    if (isActiveAndEnabled()) return true;
    Log::Warning("AudioSource on " + gameObject().name() + " is disabled and cannot play");
    return false;
}

void AudioSource::SetVolume(float volume) {
    _volume = math::Clamp01(volume);
    auto& device = Audio::device();
    if (_voice) device.SetVolume(_voice, _volume);
    // Each shot keeps its own scale so the product can be redone: a shot at scale 0.5 goes from
    // 0.4 to 0.25 when the source's volume drops from 0.8 to 0.5.
    for (const auto& shot : _oneShots)
        device.SetVolume(shot.voice, _volume * shot.volumeScale);
}

void AudioSource::Play() {
    if (!CanStart()) return;
    auto& device = Audio::device();
    if (_voice) device.Stop(_voice);
    // Without a clip the old voice has still been stopped, and 0 marks that there is none.
    _voice = clip ? device.Play(clip, loop, _volume) : 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !CanStart()) return;
    auto& device = Audio::device();
    // Forget the one-shots that have ended.
    std::erase_if(_oneShots, [&](const OneShot& s) {
        // A paused shot does not read as playing either, so both are asked; otherwise it would be
        // dropped here and UnPause and Stop could no longer reach it.
        return !device.IsPlaying(s.voice) && !device.IsPaused(s.voice);
    });
    volumeScale = math::Clamp01(volumeScale);
    if (auto voice = device.Play(oneShot, false, _volume * volumeScale))
        _oneShots.push_back({voice, volumeScale});
}

void AudioSource::Pause() {
    auto& device = Audio::device();
    if (_voice) device.SetPaused(_voice, true);
    for (const auto& shot : _oneShots)
        device.SetPaused(shot.voice, true);
}

void AudioSource::UnPause() {
    auto& device = Audio::device();
    if (_voice) device.SetPaused(_voice, false);
    for (const auto& shot : _oneShots)
        device.SetPaused(shot.voice, false);
}

void AudioSource::Stop() {
    auto& device = Audio::device();
    if (_voice) device.Stop(_voice);
    for (const auto& shot : _oneShots)
        device.Stop(shot.voice);
    _voice = 0;
    _oneShots.clear();
}

bool AudioSource::isPlaying() const {
    auto& device = Audio::device();
    return (_voice && device.IsPlaying(_voice)) ||
           std::any_of(_oneShots.begin(), _oneShots.end(),
                       [&](const OneShot& s) { return device.IsPlaying(s.voice); });
}

bool AudioSource::isPaused() const {
    return _voice && Audio::device().IsPaused(_voice);
}

float AudioSource::time() const {
    return _voice ? Audio::device().Position(_voice) : 0.0f;
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

} // namespace eng
