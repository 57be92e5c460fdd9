#pragma once

#include "engine/app/Backend.h"

namespace eng {

// No window, no sound: a virtual clock that advances by a chosen frame time per frame.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(float frameTime = 1.0f / 60.0f) : _frameTime(frameTime) {}
    void SetFrameTime(float seconds) { _frameTime = seconds; }
    float frameTime() const { return _frameTime; }

    float NextFrameDelta() override {
        _now += _frameTime;
        return _frameTime;
    }
    double RealtimeNow() const override { return _now; }

private:
    float _frameTime;
    double _now = 0;
};

} // namespace eng
