#include "engine/audio/web/WebAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/MixLevels.h"
#include "engine/audio/VoiceClock.h"
#include "engine/core/Math.h"

#include <emscripten.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

// clang-format off
EM_JS(double, rd_audio_now, (), { return performance.now() / 1000; });
EM_JS(void, rd_audio_clip, (const char* name, const char* bytes, int length), {
    ReefdashHost.audio.addClip(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});
// The clip's largest sample as a share of full scale; 1 until the page has decoded it.
EM_JS(float, rd_audio_peak, (const char* name), { return ReefdashHost.audio.peak(UTF8ToString(name)); });
EM_JS(void, rd_audio_play, (double voice, const char* name, int loop, double offset), {
    ReefdashHost.audio.play(voice, UTF8ToString(name), loop !== 0, offset);
});
EM_JS(void, rd_audio_stop, (double voice), { ReefdashHost.audio.stop(voice); });
EM_JS(void, rd_audio_gain, (double voice, float gain), { ReefdashHost.audio.gain(voice, gain); });
// clang-format on

namespace eng {
namespace {
constexpr int kFullVolume = 1024; // the steps the levels are worked out in

// A clip's file: the resource path under the asset folders, as its loader found it.
std::string ReadClipFile(const AudioClip& clip) {
    for (const auto& root : {Resources::Root(), Resources::GeneratedRoot()}) {
        for (const char* extension : {".ogg", ".wav"}) {
            std::ifstream in(root / (clip.path() + extension), std::ios::binary);
            if (in) return {std::istreambuf_iterator<char>(in), {}};
        }
    }
    return {};
}

// The page stops a paused voice's source and starts a new one from where the clock says, so
// that pausing and resuming need nothing of the page but play and stop.
class WebAudioDevice : public AudioDevice {
public:
    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        if (!clip || !Known(*clip)) return 0;
        const Voice id = _next++;
        State s{clip->path(), clip->length, loop, math::Clamp01(volume), {}};
        s.clock.Start(rd_audio_now());
        _voices.emplace(id, std::move(s));
        rd_audio_play(static_cast<double>(id), clip->path().c_str(), loop, 0);
        Level();
        return id;
    }

    void Stop(Voice voice) override {
        if (_voices.erase(voice)) rd_audio_stop(static_cast<double>(voice));
        Level();
    }

    void SetPaused(Voice voice, bool paused) override {
        State* s = Sounding(voice);
        if (!s || s->clock.paused() == paused) return;
        const double now = rd_audio_now();
        if (paused) {
            s->clock.Pause(now);
            rd_audio_stop(static_cast<double>(voice));
        } else {
            s->clock.Resume(now);
            rd_audio_play(static_cast<double>(voice), s->name.c_str(), s->loop,
                          s->clock.Position(now, s->length, s->loop));
            Level();
        }
    }

    void SetVolume(Voice voice, float volume) override {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return;
        it->second.volume = math::Clamp01(volume);
        Level();
    }

    bool IsPlaying(Voice voice) const override {
        const State* s = Sounding(voice);
        return s && !s->clock.paused();
    }

    bool IsPaused(Voice voice) const override {
        const State* s = Sounding(voice);
        return s && s->clock.paused();
    }

    float Position(Voice voice) const override {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return 0;
        const State& s = it->second;
        return static_cast<float>(s.clock.Position(rd_audio_now(), s.length, s.loop));
    }

private:
    struct State {
        std::string name;
        double length;
        bool loop;
        float volume;
        VoiceClock clock;
    };

    // Sends the clip's file to the page the first time; false when there is none to send.
    bool Known(const AudioClip& clip) {
        if (_sent.contains(clip.path())) return true;
        const std::string bytes = ReadClipFile(clip);
        if (bytes.empty()) return false;
        rd_audio_clip(clip.path().c_str(), bytes.data(), static_cast<int>(bytes.size()));
        _sent.insert(clip.path());
        return true;
    }

    // A voice that has not run out; one that has is forgotten here.
    State* Sounding(Voice voice) const {
        auto it = _voices.find(voice);
        if (it == _voices.end()) return nullptr;
        if (it->second.clock.RunOut(rd_audio_now(), it->second.length, it->second.loop)) {
            _voices.erase(it);
            return nullptr;
        }
        return &it->second;
    }

    void Level() {
        std::vector<VoiceLevel> levels;
        std::vector<Voice> order;
        for (const auto& [id, s] : _voices) {
            if (s.clock.paused()) continue;
            levels.push_back({s.volume, rd_audio_peak(s.name.c_str())});
            order.push_back(id);
        }
        std::vector<int> steps;
        MixLevels(levels, kFullVolume, steps);
        for (std::size_t i = 0; i < order.size(); ++i)
            rd_audio_gain(static_cast<double>(order[i]),
                          static_cast<float>(steps[i]) / static_cast<float>(kFullVolume));
    }

    mutable std::map<Voice, State> _voices;
    std::set<std::string> _sent;
    Voice _next = 1;
};
} // namespace

void UseWebAudio() {
    Audio::SetDevice(std::make_unique<WebAudioDevice>());
}

} // namespace eng
