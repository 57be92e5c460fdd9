#pragma once

namespace eng {

// Frame timing, as the frame loop sets it at the start of each frame.
class Time {
public:
    static float deltaTime() { return _deltaTime; }                 // scaled, clamped
    static float unscaledDeltaTime() { return _unscaledDeltaTime; } // clamped, not scaled
    static double time() { return _time; }                          // scaled time since start
    static double unscaledTime() { return _unscaledTime; }
    // Real time since start-up: the backend's clock (virtual in the headless backend).
    static double realtimeSinceStartup() { return _realtime; }
    static long frameCount() { return _frameCount; }

    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    static int targetFrameRate() { return _targetFrameRate; }
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps > 0 ? fps : 60; }

    static constexpr float fixedDeltaTime = 0.02f;
    // A frame after a stall counts as at most this long, so the game never jumps far.
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;

private:
    friend class World;
    static void Reset();
    static void BeginFrame(float realDelta, double realNow);

    static inline float _deltaTime = 0, _unscaledDeltaTime = 0, _timeScale = 1;
    static inline double _time = 0, _unscaledTime = 0, _realtime = 0;
    static inline long _frameCount = 0;
    static inline int _targetFrameRate = 60;
};

} // namespace eng
