#pragma once

#include "engine/resources/Resources.h"

#include <filesystem>
#include <memory>

namespace eng {

// A sound file (".ogg" Vorbis or ".wav" PCM), loaded by resource path ("Sound/effect_spike").
// The loader reads only the headers: the length tells the headless device how long the
// sound lasts; the audio device decodes the file itself.
class AudioClip : public Asset {
public:
    ~AudioClip() override;

    float length = 0; // seconds
    int frequency = 0;
    int channels = 0;

    // Null when the file is not a readable .wav or Ogg Vorbis file.
    static std::shared_ptr<AudioClip> ReadHeader(const std::filesystem::path& file);
};

} // namespace eng
