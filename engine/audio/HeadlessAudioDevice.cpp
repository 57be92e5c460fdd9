/*
 * Simulates playback by arithmetic on the real-time clock: nothing runs between calls, and a
 * voice's state is worked out from its VoiceClock when asked. Play appends voices under rising ids
 * and the other methods look them up through Find. A handle that is gone reads as neither playing
 * nor paused, at position 0.
 */
#include "engine/audio/HeadlessAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Time.h"

#include <algorithm>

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
    // Erasing keeps the remaining voices in id order, which Find's binary search needs. Looping
    // voices never run out, and one paused before its end stays.
    std::erase_if(_voices, [now](const State& v) { return v.clock.RunOut(now, v.length, v.loop); });
    State s{_next++, clip->length, loop, volume, {}};
    s.clock.Start(now);
    _voices.push_back(s);
    return s.voice;
}

void HeadlessAudioDevice::Stop(Voice voice) {
    std::erase_if(_voices, [voice](const State& v) { return v.voice == voice; });
}

void HeadlessAudioDevice::SetPaused(Voice voice, bool paused) {
    State* s = Find(voice);
    // Without this, pausing a 2-second voice 3 seconds after its start would make IsPaused true.
    if (!s || s->clock.RunOut(Now(), s->length, s->loop)) return; // an ended voice stays ended
    if (paused) {
        s->clock.Pause(Now());
    } else {
        s->clock.Resume(Now());
    }
}

void HeadlessAudioDevice::SetVolume(Voice voice, float volume) {
    if (State* s = Find(voice)) s->volume = volume;
}

HeadlessAudioDevice::State* HeadlessAudioDevice::Find(Voice voice) {
    // This finds the first id not below `voice`: with 1, 3 and 4 left, looking for 2 lands on 3,
    // hence the equality check.
    auto it = std::lower_bound(_voices.begin(), _voices.end(), voice,
                               [](const State& v, Voice id) { return v.voice < id; });
    return it != _voices.end() && it->voice == voice ? &*it : nullptr;
}

const HeadlessAudioDevice::State* HeadlessAudioDevice::Find(Voice voice) const {
    return const_cast<HeadlessAudioDevice*>(this)->Find(voice);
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
