#include "engine/audio/HeadlessAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Time.h"

namespace eng {
namespace {
double Now() {
    return Time::realtimeSinceStartup();
}
} // namespace

AudioDevice::Voice HeadlessAudioDevice::Play(const std::shared_ptr<AudioClip>& clip, bool loop,
                                             float volume) {
    if (!clip) return 0;
    // Voices that ran out are only kept until the next start.
    double now = Now();
    std::erase_if(_voices, [now](const auto& v) {
        return v.second.clock.RunOut(now, v.second.length, v.second.loop);
    });
    State s{clip->length, loop, volume, {}};
    s.clock.Start(now);
    Voice id = _next++;
    _voices.emplace(id, s);
    return id;
}

void HeadlessAudioDevice::Stop(Voice voice) {
    _voices.erase(voice);
}

void HeadlessAudioDevice::SetPaused(Voice voice, bool paused) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    State& s = it->second;
    if (s.clock.RunOut(Now(), s.length, s.loop)) return; // an ended voice stays ended
    if (paused) {
        s.clock.Pause(Now());
    } else {
        s.clock.Resume(Now());
    }
}

void HeadlessAudioDevice::SetVolume(Voice voice, float volume) {
    if (auto it = _voices.find(voice); it != _voices.end()) it->second.volume = volume;
}

const HeadlessAudioDevice::State* HeadlessAudioDevice::Find(Voice voice) const {
    auto it = _voices.find(voice);
    return it == _voices.end() ? nullptr : &it->second;
}

bool HeadlessAudioDevice::IsPlaying(Voice voice) const {
    const State* s = Find(voice);
    return s && !s->clock.paused() && !s->clock.RunOut(Now(), s->length, s->loop);
}

bool HeadlessAudioDevice::IsPaused(Voice voice) const {
    const State* s = Find(voice);
    return s && s->clock.paused();
}

float HeadlessAudioDevice::Position(Voice voice) const {
    const State* s = Find(voice);
    return s ? static_cast<float>(s->clock.Position(Now(), s->length, s->loop)) : 0.0f;
}

} // namespace eng
