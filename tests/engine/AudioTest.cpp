/*
 * These tests play sounds on the headless audio device, where nothing is heard and a voice's state
 * follows from the time that has passed. A test makes a source on a fresh scene object, starts it,
 * moves the virtual clock with StepSeconds and then asks the source whether it is playing and
 * where it stands. The device belongs to the whole process, so a test that installs its own puts
 * the default back. The loader test at the end needs no scene: it writes small sound files to a
 * temporary folder and reads their headers through Resources.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "support/AudioTestFiles.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <fstream>
#include <memory>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
// The clip has a length and no samples, which is enough here because the headless device needs
// only the time a sound lasts.
std::shared_ptr<AudioClip> ClipOf(float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->length = seconds;
    return clip;
}

// Players on the headless device, which keeps real (here virtual) time.
class AudioTest : public EngineTest {
protected:
    // Null drops a device set earlier, so each test starts on the default one.
    AudioTest() { Audio::SetDevice(nullptr); }
    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, bool loop = false) {
        auto* s = SceneObject::Create("sound")->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->loop = loop;
        return s;
    }
};
} // namespace

TEST_F(AudioTest, OneShotIsBusyForItsLengthThenFreeEvenWhileTheGameStandsStill) {
    auto* s = MakeSource(ClipOf(0.5f));
    EXPECT_FALSE(s->isPlaying());
    Time::SetTimeScale(0); // a result dialog stops the game, not its sounds
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    StepSeconds(0.4f);
    EXPECT_TRUE(s->isPlaying());
    // That makes 0.6 s in all, past the clip's 0.5 s, with the time scale at zero throughout.
    StepSeconds(0.2f);
    EXPECT_FALSE(s->isPlaying());
    Time::SetTimeScale(1);
}

TEST_F(AudioTest, PausedMusicResumesWhereItPausedAndLoops) {
    auto* music = MakeSource(ClipOf(10), true);
    music->Play();
    StepSeconds(2);
    music->Pause();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(music->isPaused());
    StepSeconds(3);
    // The three seconds spent paused do not count: the position is still the 2 s reached before.
    EXPECT_NEAR(music->time(), 2, 1e-3);
    music->UnPause();
    EXPECT_TRUE(music->isPlaying());
    StepSeconds(1);
    EXPECT_NEAR(music->time(), 3, 1e-3);
    // From 3 s, eight more make 11 s, which in a 10 s loop is 1 s into the second round.
    StepSeconds(8);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->time(), 1, 1e-3) << "round again";
    music->Play();
    EXPECT_NEAR(music->time(), 0, 1e-6) << "Play starts over";
}

TEST_F(AudioTest, SeveralPlayersSoundAtOnceAndStopOnTheirOwn) {
    auto* a = MakeSource(ClipOf(1));
    auto* b = MakeSource(ClipOf(1));
    a->Play();
    b->Play();
    b->PlayOneShot(ClipOf(3));
    EXPECT_TRUE(a->isPlaying() && b->isPlaying());
    a->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    // The source's own 1 s clip is over by now, and the 3 s one-shot alone keeps it busy.
    StepSeconds(2);
    EXPECT_TRUE(b->isPlaying()) << "its one-shot still sounds";
    StepSeconds(1.1f);
    EXPECT_FALSE(b->isPlaying());
}

namespace {
// The headless device, noting the volume of every start and change.
class VolumeRecorder : public HeadlessAudioDevice {
public:
    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        volumes.push_back(volume);
        return HeadlessAudioDevice::Play(clip, loop, volume);
    }
    void SetVolume(Voice voice, float volume) override {
        volumes.push_back(volume);
        HeadlessAudioDevice::SetVolume(voice, volume);
    }
    // Starts and changes share one list, in the order of the calls.
    std::vector<float> volumes;
};
} // namespace

TEST_F(AudioTest, VolumeIsClampedAndReachesWhatIsPlaying) {
    auto owned = std::make_unique<VolumeRecorder>();
    // Audio owns the device after the move; this pointer is good only until another device is set.
    auto* device = owned.get();
    Audio::SetDevice(std::move(owned));
    auto* s = MakeSource(ClipOf(5), true);
    s->SetVolume(0.5f);
    s->Play();
    s->PlayOneShot(ClipOf(5), 0.5f);
    s->SetVolume(3);
    EXPECT_EQ(s->volume(), 1);
    // The one-shot's own 0.5 multiplies the source's volume: 0.5 and 0.5 * 0.5 = 0.25 at the
    // start, then 1 and 1 * 0.5 = 0.5 once 3 is clamped to 1.
    EXPECT_EQ(device->volumes, (std::vector<float>{0.5f, 0.25f, 1, 0.5f}));
    s->SetVolume(-1);
    EXPECT_EQ(s->volume(), 0);
    EXPECT_TRUE(s->isPlaying()) << "silent, not stopped";
    Audio::SetDevice(nullptr);
}

TEST_F(AudioTest, DisabledPlayerDoesNotStartAndDisablingOneStopsIt) {
    auto* s = MakeSource(ClipOf(5));
    s->SetEnabled(false);
    LogCapture log;
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(log.Count("disabled", Log::Level::Warning), 1);
    s->SetEnabled(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().SetActive(true);
    s->clip = nullptr;
    s->Play();
    EXPECT_FALSE(s->isPlaying()) << "no clip, no sound";
}

TEST(AudioClipLoader, ReadsTheLengthOfWavAndOggFilesAndRefusesOthers) {
    testing_support::TempDir dir{"reefdash-audio"};
    auto previous = Resources::Root();
    Resources::SetRoot(dir.path());
    audio_testing::WriteWav(dir / "Sound/effect_a.wav", 0.75, 8000);
    audio_testing::WriteOggHeaders(dir / "Sound/bgm_b.ogg", 44100, 110250);
    // Ten samples at 10 Hz last 1 s and the WAV beside it lasts 3 s, so the length read below
    // tells which file was taken.
    audio_testing::WriteOggHeaders(dir / "Sound/both.ogg", 10, 10);
    audio_testing::WriteWav(dir / "Sound/both.wav", 3);
    std::ofstream(dir / "Sound/broken.ogg") << "not a sound";

    auto wav = Resources::Load<AudioClip>("Sound/effect_a");
    ASSERT_TRUE(wav);
    EXPECT_NEAR(wav->length, 0.75f, 1e-4f);
    EXPECT_EQ(wav->frequency, 8000);
    auto ogg = Resources::Load<AudioClip>("Sound/bgm_b");
    ASSERT_TRUE(ogg);
    EXPECT_NEAR(ogg->length, 2.5f, 1e-4f);
    EXPECT_EQ(ogg->channels, 2);
    EXPECT_NEAR(Resources::Load<AudioClip>("Sound/both")->length, 1, 1e-4f) << "Ogg first";
    LogCapture log;
    EXPECT_FALSE(Resources::Load<AudioClip>("Sound/broken"));
    EXPECT_FALSE(Resources::Load<AudioClip>("Sound/missing"));
    EXPECT_EQ(log.Count("", Log::Level::Error), 2);
    Resources::SetRoot(previous);
}
