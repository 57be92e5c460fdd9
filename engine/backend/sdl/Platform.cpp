#include "engine/backend/sdl/Platform.h"

#include "engine/app/EngineConfig.h"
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

Platform OpenPlatform() {
    Platform p;
    UseFfmpegVideo();
    Device::SetUrlOpener(sdl::OpenUrl);
    switch (Configuration().output) {
    case EngineConfig::Output::Picture: {
        auto picture = OffscreenBackend::Create();
        p.picture = picture.get();
        p.backend = std::move(picture);
        break;
    }
    case EngineConfig::Output::Headless:
        InstallSdlServices();
        p.backend = std::make_unique<HeadlessBackend>();
        break;
    case EngineConfig::Output::Window:
        p.backend = SdlBackend::Create();
        if (p.backend) UseSdlMixerAudio();
        break;
    }
    return p;
}

void ClosePlatform() {
    Audio::SetDevice(nullptr);
}

} // namespace eng
