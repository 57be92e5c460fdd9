#pragma once

#include "engine/audio/AudioSource.h"
#include "util/SingletonComponent.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One-shot sounds on a growing set of players, the looping music and the fever music that
// stands in for it; follows the player's music and sound switches. One per scene.
class SoundManager : public SingletonComponent<SoundManager> {
public:
    void Init() override;

    void PlaySound(std::string_view soundName);
    void PlayBgm(std::string_view bgmName);
    void PuaseBgm();
    void ContinueBgm();
    void PlayFeverBgm();
    // Has every clip decoded off the frames, the music ("bgm_...") first, for the screens after
    // the first: no frame of a run then reads or decodes a file.
    void PrepareSounds();
    eng::AudioSource* GetFreeAudioSource();

    // For tests and the options screen.
    const std::vector<eng::AudioSource*>& audioSources() const { return _audioSources; }
    eng::AudioSource* backgroundMusic() const { return _backgroundMusic; }
    eng::AudioSource* feverMusic() const { return _feverMusic; }

private:
    std::shared_ptr<eng::AudioClip> SoundClip(std::string_view name);

    // Clips by name, the music's too, so that a sound played again builds no resource path.
    std::map<std::string, std::shared_ptr<eng::AudioClip>, std::less<>> _sounds;
    std::vector<eng::AudioSource*> _audioSources;
    eng::AudioSource* _backgroundMusic = nullptr;
    eng::AudioSource* _feverMusic = nullptr;
};
