/*
 * Drives a decoder from a clock of unscaled frame time. Play opens the decoder and shows the first
 * frame at once; Update then advances _time, has PresentDueFrames catch up with it, and calls
 * ReachEnd once the stream has ended and its last frame has had its full duration.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"

#include <algorithm>

namespace eng {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::OnEnable() {
    if (playOnAwake && clip) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::Play() {
    if (_playing) return;
    _failed = false;
    _time = _endTime = 0;
    _pending = _streamEnded = false;
    _decoder = clip ? VideoDecoder::Open(clip->file()) : nullptr;
    if (!_decoder) {
        if (!clip) Log::Error("VideoPlayer on " + gameObject().name() + " has no clip");
        _failed = true;
        return;
    }
    _playing = true;
    PresentDueFrames();
}

void VideoPlayer::Stop() {
    _playing = _failed = false;
    _decoder.reset();
    _time = 0;
}

void VideoPlayer::Update() {
    if (_failed) {
        _failed = false;
        // The flag is cleared first, so a listener may call Play again and have a new failure
        // reported next frame.
        loopPointReached.Invoke(*this);
        return;
    }
    if (!_playing) return;
    _time += Time::unscaledDeltaTime();
    PresentDueFrames();
    if (_streamEnded && _time >= _endTime) ReachEnd();
}

void VideoPlayer::PresentDueFrames() {
    for (;;) {
        if (!_pending) {
            if (!_decoder->Next()) {
                _streamEnded = true;
                return;
            }
            _pending = true;
            _endTime = std::max(_endTime, _decoder->frameTime() + _decoder->frameDuration());
        }
        // The early frame stays in the decoder, and _pending keeps Next() from overwriting it
        // before it is copied.
        if (_decoder->frameTime() > _time) return;
        _pending = false;
        if (_decoder->CopyRGBA(_rgba)) {
            _width = _decoder->width();
            _height = _decoder->height();
            ++_frameVersion;
        }
    }
}

void VideoPlayer::ReachEnd() {
    if (isLooping && _decoder->Rewind()) {
        // Carries the overshoot into the next round: at 2.03 s of a 2.0 s clip, it restarts at
        // 0.03 s.
        _time = std::max(0.0, _time - _endTime);
        _endTime = 0;
        _pending = _streamEnded = false;
        PresentDueFrames();
    } else {
        _playing = false;
        _decoder.reset();
    }
    loopPointReached.Invoke(*this);
}

} // namespace eng
