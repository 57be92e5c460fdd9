/*
 * Resets and advances the frame clocks.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace eng {

void Time::Reset() {
    _deltaTime = _unscaledDeltaTime = 0;
    _timeScale = 1;
    _time = _unscaledTime = _realtime = 0;
    _frameCount = 0;
    _targetFrameRate = 60;
}

void Time::BeginFrame(float realDelta, double realNow) {
    // Clamped before scaling: a 1 s stall at scale 2 counts as 1/3 s unscaled and 2/3 s scaled,
    // while _realtime takes the full stall.
    _unscaledDeltaTime = std::clamp(realDelta, 0.0f, maximumDeltaTime);
    _deltaTime = _unscaledDeltaTime * _timeScale;
    _time += _deltaTime;
    _unscaledTime += _unscaledDeltaTime;
    _realtime = realNow;
    ++_frameCount;
}

} // namespace eng
