#pragma once

#include "engine/reactive/Signal.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class VideoClip;
class VideoDecoder;

// Plays a movie clip at its own frame rate, on unscaled time. The current frame is there for
// the renderer as RGBA bytes (rows top to bottom, width * height * 4; SDL's RGBA32), with a
// version that changes whenever the picture does. loopPointReached fires when the clip
// reaches its end (every time round when looping; otherwise playing stops there). A clip
// that is missing or cannot be opened is logged and reported the same way, once, on the
// player's next frame, so a listener added right after Play still hears of it; so is every
// clip when no decoder is installed (headless runs). With playOnAwake the player starts
// whenever it is enabled with a clip; disabling it stops it.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    std::shared_ptr<VideoClip> clip;
    bool playOnAwake = true;
    bool isLooping = false;

    Signal<VideoPlayer&> loopPointReached;

    void Play();
    void Stop();
    bool isPlaying() const { return _playing; }
    double time() const { return _time; }

    const std::vector<std::uint8_t>& frameRGBA() const { return _rgba; }
    int width() const { return _width; }
    int height() const { return _height; }
    unsigned long frameVersion() const { return _frameVersion; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // Shows every frame whose time has come.
    void PresentDueFrames();
    void ReachEnd();

    std::unique_ptr<VideoDecoder> _decoder;
    bool _playing = false;
    bool _failed = false;  // reported on the next frame
    bool _pending = false; // a decoded frame waits for its time
    bool _streamEnded = false;
    double _time = 0;
    double _endTime = 0; // the end of the last frame decoded so far
    std::vector<std::uint8_t> _rgba;
    int _width = 0, _height = 0;
    unsigned long _frameVersion = 0;
};

} // namespace eng
