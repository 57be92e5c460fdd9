#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/ffmpeg/FfmpegVideo.h"
#include "engine/video/ffmpeg/VideoWriter.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
constexpr int kWidth = 64, kHeight = 48, kRate = 10, kFrames = 10; // one second

// Frame k is a flat colour going from green to red.
std::vector<std::uint8_t> FramePixels(int k) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(k * 25);
        px[i + 1] = static_cast<std::uint8_t>(255 - k * 25);
        px[i + 2] = 0;
        px[i + 3] = 255;
    }
    return px;
}

class VideoTest : public EngineTest {
protected:
    VideoTest() {
        UseFfmpegVideo();
        Resources::SetRoot(dir.path());
        std::filesystem::create_directories(dir / "Intro");
        auto writer = VideoWriter::Create(dir / "Intro/clip.webm", kWidth, kHeight, kRate);
        if (!writer) throw std::runtime_error("no VP8 encoder");
        for (int k = 0; k < kFrames; ++k)
            writer->WriteFrame(FramePixels(k).data());
        if (!writer->Finish()) throw std::runtime_error("cannot write the test clip");
    }
    ~VideoTest() override {
        VideoDecoder::SetOpener(nullptr);
        Resources::SetRoot(previous);
    }
    VideoPlayer* MakePlayer(std::shared_ptr<VideoClip> clip) {
        auto* p = SceneObject::Create("intro")->AddComponent<VideoPlayer>();
        p->playOnAwake = false;
        p->clip = std::move(clip);
        p->loopPointReached.Subscribe([this](VideoPlayer&) { ++ends; });
        return p;
    }
    // The colour in the middle of the current frame.
    static const std::uint8_t* Middle(const VideoPlayer& p) {
        return &p.frameRGBA()[(static_cast<std::size_t>(p.height() / 2) * p.width() +
                               p.width() / 2) *
                              4];
    }

    testing_support::TempDir dir{"reefdash-video"};
    std::filesystem::path previous = Resources::Root();
    int ends = 0;
};
} // namespace

// Test programs are not beside the game: they find the build's copy of the decoder module.
TEST(VideoModuleTest, DecoderModuleIsFoundByAnAbsolutePath) {
    const std::filesystem::path module = FfmpegModuleFile();
    EXPECT_TRUE(module.is_absolute()) << module;
    EXPECT_TRUE(std::filesystem::exists(module)) << module;
}

TEST_F(VideoTest, ClipPlaysAtItsRateAndEndsWithOneNotification) {
    auto* player = MakePlayer(Resources::Load<VideoClip>("Intro/clip"));
    player->Play();
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(player->width(), kWidth);
    EXPECT_EQ(player->height(), kHeight);
    EXPECT_EQ(player->frameVersion(), 1u) << "the first frame is there at once";
    EXPECT_NEAR(Middle(*player)[0], 0, 24);
    EXPECT_NEAR(Middle(*player)[1], 255, 24);

    StepSeconds(0.5f);
    EXPECT_EQ(player->frameVersion(), 6u);
    EXPECT_NEAR(Middle(*player)[0], 125, 24);
    StepSeconds(0.45f);
    EXPECT_EQ(ends, 0) << "the last frame is still showing";
    EXPECT_EQ(player->frameVersion(), static_cast<unsigned long>(kFrames));
    StepSeconds(0.1f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());
    StepSeconds(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->width(), kWidth) << "the last frame stays for the renderer";
}

TEST_F(VideoTest, LoopingClipTellsEachTimeRoundAndPlaysOn) {
    auto* player = MakePlayer(Resources::Load<VideoClip>("Intro/clip"));
    player->isLooping = true;
    player->Play();
    StepSeconds(2.5f);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(Middle(*player)[0], 125, 24) << "half way through the third time";
}

TEST_F(VideoTest, PlayerStartsByItselfWhenEnabledUnlessDisabledFirst) {
    auto* o = SceneObject::Create("intro");
    o->SetActive(false);
    auto* player = o->AddComponent<VideoPlayer>();
    player->clip = Resources::Load<VideoClip>("Intro/clip");
    o->SetActive(true);
    EXPECT_TRUE(player->isPlaying());
    player->SetEnabled(false);
    EXPECT_FALSE(player->isPlaying());
}

namespace {
struct UnplayableCase {
    const char* name;
    std::function<void(const std::filesystem::path& root)> prepare;
    const char* path; // resource to play; empty: no clip at all
};
} // namespace

TEST_F(VideoTest, ClipThatCannotBePlayedIsReportedEndedOnceOnTheNextFrame) {
    const std::vector<UnplayableCase> cases = {
        {"not a movie",
         [](const auto& root) { std::ofstream(root / "Intro/broken.webm") << "no movie here"; },
         "Intro/broken"},
        {"no clip", [](const auto&) {}, ""},
        {"no decoder installed", [](const auto&) { VideoDecoder::SetOpener(nullptr); },
         "Intro/clip"},
        {"decoder module missing",
         [](const auto& root) { UseFfmpegVideo(root / "no-such-module.so"); }, "Intro/clip"},
        {"decoder module not a module",
         [](const auto& root) {
             std::ofstream(root / "not-a-module.so") << "text";
             UseFfmpegVideo(root / "not-a-module.so");
         },
         "Intro/clip"},
        {"decoder module by a relative name",
         [](const auto&) { UseFfmpegVideo(FfmpegModuleFile().filename()); }, "Intro/clip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        c.prepare(dir.path());
        auto* player = MakePlayer(*c.path ? Resources::Load<VideoClip>(c.path) : nullptr);
        LogCapture log;
        player->Play();
        EXPECT_EQ(ends, 0) << "a listener added after Play still hears of it";
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(log.Count("", Log::Level::Debug), 0);
        EXPECT_EQ(log.Lines().size(), 1u);
        Step();
        EXPECT_EQ(ends, 1);
        Step(10);
        EXPECT_EQ(ends, 1);
        SceneObject::Destroy(&player->gameObject());
        UseFfmpegVideo();
    }
}
