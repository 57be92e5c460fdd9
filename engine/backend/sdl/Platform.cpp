/*
 * Installs the movie decoder and the link opener, then builds the one backend the configured
 * output asks for. The caller owns that backend; ClosePlatform lets go of the audio device alone.
 */
#include "engine/backend/sdl/Platform.h"

#include "engine/app/EngineConfig.h"
#include "engine/app/LaunchClock.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/sdl/SdlMixerAudio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/backend/sdl/SdlUrlOpener.h"
#include "engine/device/Device.h"
#include "engine/video/ffmpeg/FfmpegVideo.h"

namespace eng {

Platform OpenPlatform(const std::function<void()>& awaitPrefs) {
    Platform p;
    UseFfmpegVideo();
    Device::SetUrlOpener(sdl::OpenUrl);
    const EngineConfig::Output output = Configuration().output;
    // The window's backend calls this itself, once the display is set up, so it is left out here.
    if (output != EngineConfig::Output::Window && awaitPrefs) awaitPrefs();
    switch (output) {
    case EngineConfig::Output::Picture: {
        auto picture = OffscreenBackend::Create();
        // Taken before the move empties `picture`; it is valid only as long as `p.backend` lives.
        p.picture = picture.get();
        p.backend = std::move(picture);
        break;
    }
    case EngineConfig::Output::Headless:
        // The other two backends install these in their own Create.
        InstallSdlServices();
        p.backend = std::make_unique<HeadlessBackend>();
        break;
    case EngineConfig::Output::Window:
        p.backend = SdlBackend::Create(awaitPrefs);
        if (p.backend) UseSdlMixerAudio();
        NoteLaunchStage("audio");
        break;
    }
    return p;
}

void ClosePlatform() {
    Audio::SetDevice(nullptr);
}

} // namespace eng
