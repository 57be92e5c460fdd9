/*
 * Picks one backend from the options, asking for --screenshot before --headless so that it wins
 * when both are given, and adds sound only once a window has opened.
 */
#include "app/Platform.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/sdl/SdlMixerAudio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/video/ffmpeg/FfmpegVideo.h"

namespace app {

Platform OpenPlatform(const Options& options) {
    Platform p;
    eng::UseFfmpegVideo();
    if (options.screenshot) {
        auto off = eng::OffscreenBackend::Create();
        // Taken before the move empties off; backend owns the object, so this pointer is valid
        // only while backend lives.
        p.offscreen = off.get();
        p.backend = std::move(off);
    } else if (options.headless) {
        eng::InstallSdlServices(); // real text sizes, so layouts match the window's
        p.backend = std::make_unique<eng::HeadlessBackend>();
    } else {
        p.backend = eng::SdlBackend::Create();
        if (p.backend) eng::UseSdlMixerAudio();
    }
    return p;
}

void ClosePlatform() {
    eng::Audio::SetDevice(nullptr);
}

} // namespace app
