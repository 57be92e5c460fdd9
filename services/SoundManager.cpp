#include "services/SoundManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "storage/UserDataManager.h"

#include <algorithm>
#include <string>

namespace {
using Type = UserDataManager::UserDataType;

float SwitchVolume(Type type) {
    return UserDataManager::instance()->IsActivate(type) ? 1.0f : 0.0f;
}

constexpr std::string_view kSoundFolder = "Sound";
constexpr std::string_view kMusicPrefix = "bgm_";

// A clip's name under the sound folder, as the game asks for it.
std::string_view ClipName(const eng::AudioClip& clip) {
    return std::string_view(clip.path()).substr(kSoundFolder.size() + 1);
}

std::shared_ptr<eng::AudioClip> LoadClip(std::string_view name) {
    auto clip = eng::Resources::TryLoad<eng::AudioClip>(std::string(kSoundFolder) + "/" +
                                                        std::string(name));
    if (!clip) eng::Log::Warning("Sound no exist : " + std::string(name));
    return clip;
}

// Starts `player` looping `clip` from its beginning at the music switch's volume; a missing
// clip stops the player instead.
void PlayMusic(eng::AudioSource& player, std::shared_ptr<eng::AudioClip> clip) {
    player.clip = std::move(clip);
    if (!player.clip) {
        player.Stop();
        return;
    }
    player.SetVolume(SwitchVolume(Type::BgmVolume));
    player.SetEnabled(true);
    player.loop = true;
    player.Play();
}
} // namespace

void SoundManager::Init() {
    // No clip is read here: the launch needs only the lobby's music, and a clip's header is
    // a few bytes read at its first use; PrepareSounds() has them all decoded ahead of a run.
    // Only the run's music follows the switch at once; the fever music picks it up at its
    // next start.
    UserDataManager::instance()
        ->Get(Type::BgmVolume)
        .Subscribe([this](double value) {
            if (_backgroundMusic) _backgroundMusic->SetVolume(static_cast<float>(value));
        })
        .AddTo(gameObject());
}

void SoundManager::PrepareSounds() {
    auto clips = eng::Resources::LoadAll<eng::AudioClip>(kSoundFolder);
    // The long ones first: a run's first sounds are short, and soon decoded if asked for early.
    std::stable_partition(clips.begin(), clips.end(), [](const auto& clip) {
        return ClipName(*clip).starts_with(kMusicPrefix);
    });
    for (auto& clip : clips) {
        eng::Audio::device().Prepare(clip);
        _sounds.emplace(std::string(ClipName(*clip)), std::move(clip));
    }
}

eng::AudioSource* SoundManager::GetFreeAudioSource() {
    for (eng::AudioSource* source : _audioSources) {
        if (!source->isPlaying()) return source;
    }
    auto* source = gameObject().AddComponent<eng::AudioSource>();
    source->SetEnabled(false);
    _audioSources.push_back(source);
    return source;
}

void SoundManager::PlaySound(std::string_view soundName) {
    eng::AudioSource* source = GetFreeAudioSource();
    if (!source) return;
    auto clip = SoundClip(soundName);
    if (!clip) return;
    source->clip = std::move(clip);
    source->SetEnabled(true);
    source->loop = false;
    source->Play();
    source->SetVolume(SwitchVolume(Type::SoundVolume));
}

std::shared_ptr<eng::AudioClip> SoundManager::SoundClip(std::string_view name) {
    if (auto found = _sounds.find(name); found != _sounds.end()) return found->second;
    auto clip = LoadClip(name);
    if (clip) _sounds.emplace(std::string(name), clip);
    return clip;
}

void SoundManager::PlayBgm(std::string_view bgmName) {
    if (!_backgroundMusic) _backgroundMusic = gameObject().AddComponent<eng::AudioSource>();
    PlayMusic(*_backgroundMusic, SoundClip(bgmName));
}

void SoundManager::PuaseBgm() {
    if (_backgroundMusic) _backgroundMusic->Pause();
}

void SoundManager::ContinueBgm() {
    if (_feverMusic) _feverMusic->Pause();
    if (_backgroundMusic) _backgroundMusic->UnPause();
}

void SoundManager::PlayFeverBgm() {
    PuaseBgm();
    if (!_feverMusic) _feverMusic = gameObject().AddComponent<eng::AudioSource>();
    PlayMusic(*_feverMusic, SoundClip("bgm_fever"));
}
