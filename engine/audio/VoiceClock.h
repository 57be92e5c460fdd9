#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

// How far a voice has got, kept from the times it was started, paused and resumed, so that a
// resumed voice carries on where it paused.
class VoiceClock {
public:
    void Start(double now) {
        _spanStart = now;
        _offset = 0;
        _paused = false;
    }
    void Pause(double now) {
        if (_paused) return;
        _offset = Elapsed(now);
        _paused = true;
    }
    void Resume(double now) {
        if (!_paused) return;
        _spanStart = now;
        _paused = false;
    }
    bool paused() const { return _paused; }
    // Seconds played since the start, pauses left out.
    double Elapsed(double now) const {
        return _paused ? _offset : _offset + std::max(0.0, now - _spanStart);
    }
    bool RunOut(double now, double length, bool loop) const {
        return !loop && Elapsed(now) >= length;
    }
    // Seconds into a clip of `length`.
    double Position(double now, double length, bool loop) const {
        double e = Elapsed(now);
        if (length <= 0) return 0;
        return loop ? std::fmod(e, length) : std::min(e, length);
    }

private:
    double _spanStart = 0;
    double _offset = 0; // seconds played before the current span
    bool _paused = false;
};

} // namespace eng
