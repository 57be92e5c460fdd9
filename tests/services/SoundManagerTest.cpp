/*
 * Checks how the sound manager picks, reuses and pauses its audio players, and when it reads and
 * prepares clips. The fixture writes WAV files of known length into a temporary folder, and the
 * tests step engine time, so which players are busy follows from simple sums on those lengths.
 * Effects share a list of players that grows on demand, while background and fever music each have
 * a player outside that list.
 */
#include "services/SoundManager.h"

#include "data/TableLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "storage/UserDataManager.h"
#include "support/AudioTestFiles.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <algorithm>

using namespace eng;
using testing_support::EngineTest;
using Type = UserDataManager::UserDataType;

namespace {
// Clips of known lengths in a sound folder of the test's own, on the headless device.
class SoundManagerTest : public EngineTest {
protected:
    testing_support::TempDir dir{"reefdash-sound"};
    SoundManager* sound = nullptr;

    // Preferences and the generated root are set before the manager is first asked for, so both
    // its settings and its clips come from this test's folder.
    SoundManagerTest() {
        Audio::SetDevice(nullptr);
        PlayerPrefs::Open(dir / "prefs.db");
        Resources::SetGeneratedRoot(dir / "generated");
        audio_testing::WriteWav(dir / "generated/Sound/test_blip.wav", 0.5);
        audio_testing::WriteWav(dir / "generated/Sound/test_music.wav", 10);
        audio_testing::WriteWav(dir / "generated/Sound/bgm_fever.wav", 10);
        sound = SoundManager::instance();
    }
    // The body runs before `dir` is destroyed, so the preferences are closed and the root is reset
    // while the folder still exists.
    ~SoundManagerTest() override {
        Resources::SetGeneratedRoot({});
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
    }
    static void Switch(Type type, double value) {
        UserDataManager::instance()->Set(type, value, false);
    }
    const std::vector<AudioSource*>& players() const { return sound->audioSources(); }
};
} // namespace

TEST_F(SoundManagerTest, PlayersAreAddedOnlyWhenAllAreBusyAndReusedOnceStopped) {
    sound->PlaySound("test_blip");
    sound->PlaySound("test_blip");
    ASSERT_EQ(players().size(), 2) << "two sounds in one frame";
    EXPECT_TRUE(players()[0]->isPlaying() && players()[1]->isPlaying());
    // The clips last 0.5 s, so at 0.2 s both players are still busy and a third is added. After
    // 0.6 s more the clock is at 0.8 s: the first two ended at 0.5 s and the third at 0.7 s, so
    // the next sound takes the first player again.
    StepSeconds(0.2f);
    sound->PlaySound("test_blip");
    EXPECT_EQ(players().size(), 3) << "both still busy";
    StepSeconds(0.6f);
    sound->PlaySound("test_blip");
    EXPECT_EQ(players().size(), 3);
    EXPECT_TRUE(players()[0]->isPlaying());
    EXPECT_FALSE(players()[0]->loop);
    EXPECT_EQ(&players()[0]->gameObject(), &sound->gameObject());
}

TEST_F(SoundManagerTest, SoundsFollowTheSoundSwitchAndStillPlayWhenItIsOff) {
    Switch(Type::SoundVolume, 0);
    sound->PlaySound("test_blip");
    EXPECT_TRUE(players()[0]->isPlaying());
    EXPECT_EQ(players()[0]->volume(), 0);
    // No time has passed, so the silent sound still occupies the first player and the next one
    // lands in players()[1].
    Switch(Type::SoundVolume, 1);
    sound->PlaySound("test_blip");
    EXPECT_EQ(players()[1]->volume(), 1);
}

TEST_F(SoundManagerTest, AMissingSoundIsLoggedAndNothingPlays) {
    LogCapture log;
    sound->PlaySound("nope");
    EXPECT_EQ(log.Count("Sound no exist : nope"), 1);
    // Holds whether the manager added an idle player for the missing clip or none at all.
    for (auto* player : players())
        EXPECT_FALSE(player->isPlaying());
}

TEST_F(SoundManagerTest, FeverMusicStandsInForTheRunMusicAndKeepsItsVolume) {
    sound->PlayBgm("test_music");
    AudioSource* music = sound->backgroundMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying() && music->loop);
    EXPECT_EQ(music->volume(), 1);
    StepSeconds(2);

    sound->PlayFeverBgm();
    AudioSource* fever = sound->feverMusic();
    ASSERT_NE(fever, nullptr);
    EXPECT_TRUE(music->isPaused());
    EXPECT_TRUE(fever->isPlaying() && fever->loop);
    EXPECT_NEAR(fever->time(), 0, 1e-6);

    // The switch changes while fever music plays. The paused run music follows immediately,
    // whereas the fever player keeps the volume it was given at its start, until PlayFeverBgm is
    // called again below.
    Switch(Type::BgmVolume, 0);
    EXPECT_EQ(music->volume(), 0) << "at once";
    EXPECT_EQ(fever->volume(), 1) << "until the next fever starts";
    StepSeconds(1);

    sound->ContinueBgm();
    EXPECT_TRUE(fever->isPaused());
    EXPECT_TRUE(music->isPlaying());
    // Music ran for 2 s before the pause and fever for 1 s after it. A position of 3 would mean
    // the music had kept running underneath.
    EXPECT_NEAR(music->time(), 2, 1e-3) << "where it was paused";
    sound->PlayFeverBgm();
    EXPECT_EQ(fever->volume(), 0);
    EXPECT_TRUE(players().empty()) << "music has players of its own";
}

TEST_F(SoundManagerTest, MusicStartsAtTheSwitchVolumeAndAMissingClipStopsIt) {
    Switch(Type::BgmVolume, 0);
    sound->PlayBgm("test_music");
    EXPECT_EQ(sound->backgroundMusic()->volume(), 0);
    EXPECT_TRUE(sound->backgroundMusic()->isPlaying());
    // Captures the log so that the missing clip does not clutter the test output.
    LogCapture log;
    sound->PlayBgm("nope");
    EXPECT_FALSE(sound->backgroundMusic()->isPlaying());
}

// Nothing is read when the manager is made: a clip is read at its first use, and plays then.
TEST_F(SoundManagerTest, AClipIsReadAtItsFirstUseAndPlaysThen) {
    // The fixture wrote this file with 0.5 s before making the manager. A length of 3 below
    // therefore proves that the clip was not read at that time.
    audio_testing::WriteWav(dir / "generated/Sound/test_blip.wav", 3); // changed since made
    sound->PlaySound("test_blip");
    ASSERT_EQ(players().size(), 1u);
    ASSERT_TRUE(players()[0]->clip);
    EXPECT_NEAR(players()[0]->clip->length, 3, 0.01) << "the file as it is at the first use";
    EXPECT_TRUE(players()[0]->isPlaying());
}

// Records what it is asked to decode ahead; plays as the headless device does.
class PreparingDevice : public HeadlessAudioDevice {
public:
    explicit PreparingDevice(std::vector<std::string>& prepared) : _prepared(prepared) {}
    // Only notes the path, in call order, and decodes nothing, so playback afterwards cannot
    // depend on preparation having done any work.
    void Prepare(const std::shared_ptr<AudioClip>& clip) override {
        _prepared.push_back(clip->path());
    }

private:
    // Refers to the test's own vector, which has to outlive the device.
    std::vector<std::string>& _prepared;
};

TEST_F(SoundManagerTest, EveryClipIsDecodedAheadMusicFirstAndThenPlays) {
    // By name this effect comes before bgm_fever, so finding bgm_fever at the front shows that
    // music is put first and not merely sorted by name.
    audio_testing::WriteWav(dir / "generated/Sound/a_tick.wav", 0.1); // named before the music
    std::vector<std::string> prepared;
    // Installed before PrepareSounds, since only the device in place at that moment sees the
    // requests.
    Audio::SetDevice(std::make_unique<PreparingDevice>(prepared));
    sound->PrepareSounds();
    ASSERT_FALSE(prepared.empty());
    EXPECT_EQ(prepared.front(), "Sound/bgm_fever");
    EXPECT_NE(std::find(prepared.begin(), prepared.end(), "Sound/test_blip"), prepared.end());
    sound->PlayFeverBgm();
    ASSERT_NE(sound->feverMusic(), nullptr);
    EXPECT_TRUE(sound->feverMusic()->isPlaying());
    sound->PlaySound("test_blip");
    ASSERT_FALSE(players().empty());
    EXPECT_TRUE(players().back()->isPlaying());
    Audio::SetDevice(nullptr); // before `prepared` goes
}
