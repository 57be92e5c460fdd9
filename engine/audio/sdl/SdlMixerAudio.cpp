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
#include <memory>
#include <string>
#include <utility>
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

// A file read and converted to the opened format, on any thread (it touches no channel); the
// error is SDL's, which is kept per thread.
struct Decoding {
    Mix_Chunk* chunk = nullptr;
    std::string error;
};
Decoding Decode(const std::string& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    return {chunk, chunk ? std::string() : std::string(Mix_GetError())};
}

// One decode on a thread of SDL's, which frees what SDL keeps per thread (the error text) when
// it ends, as a std::thread would not; without a thread, it decodes when taken.
class Decoder {
public:
    explicit Decoder(std::string file)
        : _file(std::move(file)), _thread(SDL_CreateThread(Run, "decode", this)) {}
    ~Decoder() {
        if (Mix_Chunk* chunk = Take().chunk) Mix_FreeChunk(chunk);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // What it made, waiting for it; nothing after the first time.
    Decoding Take() {
        if (_thread)
            SDL_WaitThread(std::exchange(_thread, nullptr), nullptr);
        else if (!_taken)
            _done = Decode(_file);
        _taken = true;
        return std::exchange(_done, {});
    }

private:
    static int Run(void* self) {
        auto* decoder = static_cast<Decoder*>(self);
        decoder->_done = Decode(decoder->_file);
        return 0;
    }

    std::string _file;
    Decoding _done;
    bool _taken = false;
    SDL_Thread* _thread; // last: it may run once made
};

// One mixer channel per voice: each voice pauses, resumes and stops on its own, looping ones
// included (a looping chunk rather than Mix_Music, which allows only one stream). A voice's
// state is kept with its channel, and the levelling works in kept vectors, so that playing a
// sound allocates nothing once as many have sounded together and each clip has been decoded.
class SdlMixerDevice : public AudioDevice {
public:
    explicit SdlMixerDevice(bool ownsSubsystem) : _ownsSubsystem(ownsSubsystem) {
        Grow(Mix_AllocateChannels(kInitialChannels));
    }
    ~SdlMixerDevice() override {
        _decoding.clear();
        Mix_HaltChannel(-1);
        for (auto& [file, decoded] : _chunks)
            Mix_FreeChunk(decoded.chunk);
        Mix_CloseAudio();
        Mix_Quit();
        if (_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        const Decoded* decoded = clip ? ChunkFor(*clip) : nullptr;
        if (!decoded) return 0;
        int channel = FreeChannel();
        Mix_Volume(channel, 0); // levelled with the others once it is one of them
        if (Mix_PlayChannel(channel, decoded->chunk, loop ? -1 : 0) < 0) {
            Log::Error(std::string("Audio: cannot play ") + clip->path() + ": " + Mix_GetError());
            return 0;
        }
        // Whatever voice the channel had has ended, and reads so from now on.
        State& s = _channels[static_cast<std::size_t>(channel)];
        s = {_next++, clip->length, loop, math::Clamp01(volume), decoded->peak, {}};
        s.clock.Start(Now());
        Level();
        return s.voice;
    }

    void Prepare(const std::shared_ptr<AudioClip>& clip) override {
        const std::string& file = clip ? clip->file().native() : std::string();
        if (file.empty() || _chunks.contains(file) || _decoding.contains(file)) return;
        _decoding.emplace(file, std::make_unique<Decoder>(file));
    }

    void Stop(Voice voice) override {
        const int channel = ChannelOf(voice);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
        _channels[static_cast<std::size_t>(channel)].voice = 0;
        Level();
    }

    void SetPaused(Voice voice, bool paused) override {
        const int channel = ChannelOf(voice);
        if (channel < 0 || !Mix_Playing(channel)) return;
        VoiceClock& clock = _channels[static_cast<std::size_t>(channel)].clock;
        if (paused) {
            Mix_Pause(channel);
            clock.Pause(Now());
        } else {
            Mix_Resume(channel);
            clock.Resume(Now());
        }
    }

    void SetVolume(Voice voice, float volume) override {
        const int channel = ChannelOf(voice);
        if (channel < 0) return;
        _channels[static_cast<std::size_t>(channel)].volume = math::Clamp01(volume);
        Level();
    }

    bool IsPlaying(Voice voice) const override {
        const int channel = ChannelOf(voice);
        return channel >= 0 && Mix_Playing(channel) && !Mix_Paused(channel);
    }

    bool IsPaused(Voice voice) const override {
        const int channel = ChannelOf(voice);
        return channel >= 0 && Mix_Playing(channel) && Mix_Paused(channel);
    }

    float Position(Voice voice) const override {
        const int channel = ChannelOf(voice);
        if (channel < 0) return 0.0f;
        const State& s = _channels[static_cast<std::size_t>(channel)];
        return static_cast<float>(s.clock.Position(Now(), s.length, s.loop));
    }

private:
    struct State {
        Voice voice; // 0: the channel plays no voice of ours
        double length;
        bool loop;
        float volume;
        float peak;
        VoiceClock clock;
    };
    struct Decoded {
        Mix_Chunk* chunk;
        float peak;
    };

    // Sets every sounding voice's channel level (paused ones included: they resume at it).
    // Voices that ran out since still count until the next change, which only errs quiet.
    void Level() {
        _levelled.clear();
        _levels.clear();
        for (std::size_t channel = 0; channel < _channels.size(); ++channel) {
            const State& s = _channels[channel];
            if (s.voice == 0 || !Mix_Playing(static_cast<int>(channel))) continue;
            _levelled.push_back(static_cast<int>(channel));
            _levels.push_back({s.volume, s.peak});
        }
        MixLevels(_levels, MIX_MAX_VOLUME, _volumes);
        for (std::size_t i = 0; i < _levelled.size(); ++i)
            Mix_Volume(_levelled[i], _volumes[i]);
    }

    // The channel still playing `voice` (or holding it paused), -1 once it has gone to another.
    int ChannelOf(Voice voice) const {
        if (voice == 0) return -1;
        for (std::size_t channel = 0; channel < _channels.size(); ++channel) {
            if (_channels[channel].voice == voice) return static_cast<int>(channel);
        }
        return -1;
    }

    // A channel that is neither playing nor paused; more channels when all are busy.
    int FreeChannel() {
        const int count = static_cast<int>(_channels.size());
        for (int i = 0; i < count; ++i) {
            if (!Mix_Playing(i)) return i;
        }
        Grow(Mix_AllocateChannels(count * 2));
        return count;
    }

    // Room for `channels` voices, in the channels and in the levelling alike.
    void Grow(int channels) {
        const auto count = static_cast<std::size_t>(channels);
        _channels.resize(count, State{});
        _levelled.reserve(count);
        _levels.reserve(count);
        _volumes.reserve(count);
    }

    // The clip's chunk, decoded on its first play and kept by file.
    const Decoded* ChunkFor(const AudioClip& clip) {
        const std::string& file = clip.file().native();
        if (auto it = _chunks.find(file); it != _chunks.end()) return &it->second;
        if (file.empty()) {
            Log::Error("Audio: the clip \"" + clip.path() + "\" has no file");
            return nullptr;
        }
        Decoding done;
        if (auto prepared = _decoding.find(file); prepared != _decoding.end()) {
            done = prepared->second->Take();
            _decoding.erase(prepared);
        } else {
            done = Decode(file);
        }
        if (!done.chunk) {
            Log::Error("Audio: cannot decode " + file + ": " + done.error);
            return nullptr;
        }
        return &_chunks.emplace(file, Decoded{done.chunk, Peak(*done.chunk)}).first->second;
    }

    bool _ownsSubsystem;
    std::vector<State> _channels; // by mixer channel
    std::vector<int> _levelled;   // Level()'s sounding channels, and their voices' levels
    std::vector<VoiceLevel> _levels;
    std::vector<int> _volumes;
    std::map<std::string, Decoded> _chunks;
    std::map<std::string, std::unique_ptr<Decoder>> _decoding; // prepared, not played yet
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
