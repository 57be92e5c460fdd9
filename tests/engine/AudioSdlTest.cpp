#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/sdl/SdlMixerAudio.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "support/AudioTestFiles.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace eng;
using testing_support::EngineTest;

namespace {
// The real mixer, on SDL's silent dummy driver unless the environment picks another.
class AudioSdlTest : public EngineTest {
protected:
    AudioSdlTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Resources::SetRoot(dir.path());
        audio_testing::WriteWav(dir / "Sound/tap.wav", 0.2);
        audio_testing::WriteWav(dir / "Sound/loop.wav", 0.5);
    }
    ~AudioSdlTest() override {
        Audio::SetDevice(nullptr);
        Resources::SetRoot(previous);
    }
    AudioSource* MakeSource(const char* path, bool loop) {
        auto* s = SceneObject::Create(path)->AddComponent<AudioSource>();
        s->clip = Resources::Load<AudioClip>(path);
        s->loop = loop;
        return s;
    }
    // Waits in real time, since the mixer plays in real time.
    static bool WaitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    testing_support::TempDir dir{"reefdash-mixer"};
    std::filesystem::path previous = Resources::Root();
};
} // namespace

TEST_F(AudioSdlTest, OneShotIsBusyAtOnceAndFreeOnceItHasPlayed) {
    ASSERT_TRUE(UseSdlMixerAudio());
    auto* tap = MakeSource("Sound/tap", false);
    auto* other = MakeSource("Sound/tap", false);
    tap->Play();
    other->Play();
    EXPECT_TRUE(tap->isPlaying());
    EXPECT_TRUE(other->isPlaying()) << "each player has its own channel";
    EXPECT_TRUE(WaitFor([&] { return !tap->isPlaying(); }));
    tap->Play();
    EXPECT_TRUE(tap->isPlaying()) << "a free player plays again";
}

TEST_F(AudioSdlTest, PausedMusicStaysPausedAndResumes) {
    ASSERT_TRUE(UseSdlMixerAudio());
    auto* music = MakeSource("Sound/loop", true);
    music->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    music->Pause();
    EXPECT_TRUE(music->isPaused());
    EXPECT_FALSE(music->isPlaying());
    float pausedAt = music->time();
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // past the clip's length
    EXPECT_TRUE(music->isPaused());
    EXPECT_FLOAT_EQ(music->time(), pausedAt);
    music->UnPause();
    EXPECT_TRUE(music->isPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(music->isPlaying()) << "it loops";
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioSdlTest, ManyOverlappingSoundsAllStart) {
    ASSERT_TRUE(UseSdlMixerAudio());
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) { // more than the mixer's first channels
        sources.push_back(MakeSource("Sound/loop", true));
        sources.back()->Play();
    }
    for (auto* s : sources)
        EXPECT_TRUE(s->isPlaying());
}

// A voice's handle outlives it: once its channel plays another voice, the old handle reads
// stopped and reaches nothing of the new one.
TEST_F(AudioSdlTest, AnEndedVoicesHandleLeavesTheNextVoiceOnItsChannelAlone) {
    ASSERT_TRUE(UseSdlMixerAudio());
    AudioDevice& device = Audio::device();
    const auto clip = Resources::Load<AudioClip>("Sound/loop");
    const AudioDevice::Voice first = device.Play(clip, true, 1);
    device.Stop(first);
    const AudioDevice::Voice second = device.Play(clip, true, 1); // on the channel freed
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    device.SetPaused(first, true);
    device.SetVolume(first, 0);
    device.Stop(first);
    EXPECT_FALSE(device.IsPlaying(first));
    EXPECT_FALSE(device.IsPaused(first));
    EXPECT_EQ(device.Position(first), 0.0f);
    EXPECT_TRUE(device.IsPlaying(second));
    device.SetPaused(second, true);
    EXPECT_TRUE(device.IsPaused(second));
}

// A clip asked for ahead is decoded on a worker and plays at its first Play; one whose file went
// before it could be decoded is refused then, with SDL's reason from the worker's thread.
TEST_F(AudioSdlTest, APreparedClipPlaysAtItsFirstPlayAndAFailedOneSaysWhy) {
    ASSERT_TRUE(UseSdlMixerAudio());
    AudioDevice& device = Audio::device();
    audio_testing::WriteWav(dir / "Sound/music.wav", 3);
    audio_testing::WriteWav(dir / "Sound/gone.wav", 3);
    const auto music = Resources::Load<AudioClip>("Sound/music");
    const auto gone = Resources::Load<AudioClip>("Sound/gone");
    std::filesystem::remove(dir / "Sound/gone.wav");
    device.Prepare(music);
    device.Prepare(music); // once is enough
    device.Prepare(gone);
    const AudioDevice::Voice voice = device.Play(music, true, 1);
    EXPECT_NE(voice, 0u);
    EXPECT_TRUE(device.IsPlaying(voice));

    LogCapture log;
    EXPECT_EQ(device.Play(gone, false, 1), 0u);
    ASSERT_EQ(log.Count("Audio: cannot decode"), 1);
    const std::string& line = log.Lines().back().text;
    EXPECT_GT(line.size(), line.find(": ", line.find("gone.wav")) + 2) << line;
}
