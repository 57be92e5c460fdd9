#include "engine/audio/sdl/SdlMixerAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/MixLevels.h"
#include "engine/audio/VoiceClock.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace eng {
namespace {
// A short buffer, so that a tap's sound comes at once (about 23 ms at 44.1 kHz).
constexpr int kChunkSamples = 1024;
constexpr int kInitialChannels = 16;

double Now() {
    return static_cast<double>(SDL_GetTicks64()) / 1000.0;
}

// The largest sample of a chunk in the device's format (signed 16-bit, as opened), as a
// share of full scale.
float Peak(const Mix_Chunk& chunk) {
    int peak = 0;
    const auto* samples = reinterpret_cast<const Sint16*>(chunk.abuf);
    for (Uint32 i = 0; i < chunk.alen / sizeof(Sint16); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return static_cast<float>(peak) / 32767.0f;
}

// One mixer channel per voice: each voice pauses, resumes and stops on its own, looping ones
// included (a looping chunk rather than Mix_Music, which allows only one stream).
class SdlMixerDevice : public AudioDevice {
public:
    explicit SdlMixerDevice(bool ownsSubsystem) : _ownsSubsystem(ownsSubsystem) {
        _channelVoice.assign(static_cast<std::size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
    }
    ~SdlMixerDevice() override {
        Mix_HaltChannel(-1);
        for (auto& [file, chunk] : _chunks)
            Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        if (_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = clip ? ChunkFor(*clip) : nullptr;
        if (!chunk) return 0;
        int channel = FreeChannel();
        Mix_Volume(channel, 0); // levelled with the others once it is one of them
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            Log::Error(std::string("Audio: cannot play ") + clip->path() + ": " + Mix_GetError());
            return 0;
        }
        Voice id = _next++;
        _voices.erase(_channelVoice[static_cast<std::size_t>(channel)]); // that voice has ended
        _channelVoice[static_cast<std::size_t>(channel)] = id;
        State s{channel, clip->length, loop, math::Clamp01(volume), _peaks[chunk], {}};
        s.clock.Start(Now());
        _voices.emplace(id, s);
        Level();
        return id;
    }

    void Stop(Voice voice) override {
        if (const State* s = Owned(voice)) {
            Mix_HaltChannel(s->channel);
            _channelVoice[static_cast<std::size_t>(s->channel)] = 0;
        }
        _voices.erase(voice);
        Level();
    }

    void SetPaused(Voice voice, bool paused) override {
        auto it = _voices.find(voice);
        if (it == _voices.end() || !Owned(voice) || !Mix_Playing(it->second.channel)) return;
        if (paused) {
            Mix_Pause(it->second.channel);
            it->second.clock.Pause(Now());
        } else {
            Mix_Resume(it->second.channel);
            it->second.clock.Resume(Now());
        }
    }

    void SetVolume(Voice voice, float volume) override {
        auto it = _voices.find(voice);
        if (it == _voices.end() || !Owned(voice)) return;
        it->second.volume = math::Clamp01(volume);
        Level();
    }

    bool IsPlaying(Voice voice) const override {
        const State* s = Owned(voice);
        return s && Mix_Playing(s->channel) && !Mix_Paused(s->channel);
    }

    bool IsPaused(Voice voice) const override {
        const State* s = Owned(voice);
        return s && Mix_Playing(s->channel) && Mix_Paused(s->channel);
    }

    float Position(Voice voice) const override {
        const State* s = Owned(voice);
        return s ? static_cast<float>(s->clock.Position(Now(), s->length, s->loop)) : 0.0f;
    }

private:
    struct State {
        int channel;
        double length;
        bool loop;
        float volume;
        float peak;
        VoiceClock clock;
    };

    // Sets every sounding voice's channel level (paused ones included: they resume at it).
    // Voices that ran out since still count until the next change, which only errs quiet.
    void Level() {
        std::vector<int> channels;
        std::vector<VoiceLevel> levels;
        for (const auto& [voice, s] : _voices) {
            if (!Owned(voice) || !Mix_Playing(s.channel)) continue;
            channels.push_back(s.channel);
            levels.push_back({s.volume, s.peak});
        }
        const std::vector<int> volumes = MixLevels(levels, MIX_MAX_VOLUME);
        for (std::size_t i = 0; i < channels.size(); ++i)
            Mix_Volume(channels[i], volumes[i]);
    }

    // The voice's state while its channel still belongs to it.
    const State* Owned(Voice voice) const {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return nullptr;
        return _channelVoice[static_cast<std::size_t>(it->second.channel)] == voice ? &it->second
                                                                                    : nullptr;
    }

    // A channel that is neither playing nor paused; more channels when all are busy.
    int FreeChannel() {
        int count = static_cast<int>(_channelVoice.size());
        for (int i = 0; i < count; ++i) {
            if (!Mix_Playing(i)) return i;
        }
        _channelVoice.resize(static_cast<std::size_t>(Mix_AllocateChannels(count * 2)), 0);
        return count;
    }

    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        std::string file = clip.file().string();
        if (auto it = _chunks.find(file); it != _chunks.end()) return it->second;
        if (file.empty()) {
            Log::Error("Audio: the clip \"" + clip.path() + "\" has no file");
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) {
            Log::Error("Audio: cannot decode " + file + ": " + Mix_GetError());
            return nullptr;
        }
        _chunks.emplace(file, chunk);
        _peaks.emplace(chunk, Peak(*chunk));
        return chunk;
    }

    bool _ownsSubsystem;
    std::map<Voice, State> _voices;
    std::vector<Voice> _channelVoice; // the voice each channel plays, 0 for none
    std::map<std::string, Mix_Chunk*> _chunks;
    std::map<const Mix_Chunk*, float> _peaks;
    Voice _next = 1;
};
} // namespace

bool UseSdlMixerAudio() {
    bool ownsSubsystem = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Error(std::string("Audio: no sound: ") + SDL_GetError());
            return false;
        }
        ownsSubsystem = true;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::Warning(std::string("Audio: Ogg Vorbis unavailable: ") + Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
        Log::Error(std::string("Audio: no sound: ") + Mix_GetError());
        Mix_Quit();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Audio::SetDevice(std::make_unique<SdlMixerDevice>(ownsSubsystem));
    return true;
}

} // namespace eng
