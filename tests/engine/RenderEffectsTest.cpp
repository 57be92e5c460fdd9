/*
 * Renders particles and video into the offscreen picture and reads pixels back at chosen canvas
 * points. Emitters are reduced to one motionless particle, and a one-frame decoder supplies a flat
 * colour, so the expected colours are known in advance. The growing-ring test instead counts the
 * pictures the backend made over sixty frames.
 */
#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

using namespace eng;
using render_testing::Dark;
using render_testing::Near;

namespace {
class RenderEffectsTest : public render_testing::OffscreenTest {
protected:
    // The opener is static state, so it is cleared here lest later tests open SolidFrame movies.
    ~RenderEffectsTest() override { VideoDecoder::SetOpener(nullptr); }

    ParticleSystem* MakeEmitter(SceneObject* parent, Vector2 at, std::shared_ptr<Sprite> texture) {
        auto* o = SceneObject::Create("emitter", &parent->transform());
        o->transform().SetLocalPosition(at);
        auto* particles = o->AddComponent<ParticleSystem>();
        // One particle at time 0, with no speed and equal start and end colours, stays put in
        // constant red, 60 units across, so fixed points can be checked.
        particles->bursts = {{0, 1}};
        particles->startSpeed = {0, 0};
        particles->startSize = {60, 60};
        particles->startLifetime = {10, 10};
        particles->startColor = particles->endColor = {1, 0, 0, 1};
        particles->texture = std::move(texture);
        return particles;
    }
};

TEST_F(RenderEffectsTest, ParticlesDrawAsTintedPicturesOrSoftDotsWhereTheyLive) {
    auto* canvas = MakeCanvas("Canvas");
    // The canvas centre is at x 360, so this holder puts its particle at 160, and the dot below
    // lands at 560.
    auto* holder = MakeRect(canvas, {-200, 0}, {10, 10});
    MakeEmitter(holder, {0, 0}, Picture("square"));
    ParticleSystem* dots = MakeEmitter(canvas, {200, 0}, nullptr);
    Draw();

    EXPECT_TRUE(Near(At({160, 640}), 255, 0, 0)) << "a square picture, tinted: " << At({160, 640});
    EXPECT_TRUE(Near(At({160 + 25, 640 + 25}), 255, 0, 0)) << "its corner is solid";
    EXPECT_TRUE(Near(At({560, 640}), 255, 0, 0, 12)) << "a soft dot's middle: " << At({560, 640});
    // 25 off on both axes is about 35 from the middle: inside the 60-wide square but outside the
    // circle of radius 30 that fits in it.
    auto rim = At({560 + 25, 640 + 25});
    EXPECT_LT(rim.r, 40) << "a soft dot fades before its corners: " << rim;

    // Particles stay where they were emitted when the emitter moves on.
    dots->transform().SetLocalPosition({200, 300});
    Draw();
    EXPECT_TRUE(Near(At({560, 640}), 255, 0, 0, 12)) << At({560, 640});
}

// A ring that grows over its life is drawn at a new size every frame. Each size used to be a
// rasterisation of its own, in the frame it grew to it; a few coarse rasters serve it now.
TEST_F(RenderEffectsTest, AGrowingParticleIsDrawnFromAFewRasters) {
    auto* canvas = MakeCanvas("Canvas");
    ParticleSystem* ring = MakeEmitter(canvas, {0, 0},
                                       SpriteFromBytes(R"(<svg xmlns="http://www.w3.org/2000/svg"
      width="64" height="64"><circle cx="32" cy="32" r="28" fill="none" stroke="#fff"
      stroke-width="4"/></svg>)",
                                                       Sprite::Format::Svg));
    ring->startLifetime = {1, 1};
    // Growing from 60 to 240 spans two doublings; in half-octave steps that is about 60, 85, 120,
    // 170 and 240, hence at most five pictures.
    ring->endSizeScale = 4; // 60 to 240 pixels across
    for (int frame = 0; frame < 60; ++frame)
        Draw();
    EXPECT_LE(backend().picturesMade(), 5) << "two octaves at half-octave steps";
}

// A movie of one frame: a solid colour.
class SolidFrame : public VideoDecoder {
public:
    int width() const override { return 4; }
    int height() const override { return 2; }
    double frameDuration() const override { return 1.0 / 30; }
    // The assignment inside the condition makes the first call return true and mark the frame as
    // taken; later calls return false until Rewind clears the flag.
    bool Next() override { return !_done && (_done = true); }
    double frameTime() const override { return 0; }
    bool CopyRGBA(std::vector<std::uint8_t>& out) override {
        out.clear();
        for (int i = 0; i < 8; ++i)
            out.insert(out.end(), {0, 200, 100, 255});
        return true;
    }
    bool Rewind() override {
        _done = false;
        return true;
    }

private:
    bool _done = false;
};

TEST_F(RenderEffectsTest, AVideoFillsItsRectangleOrTheWholeCanvas) {
    LogCapture quiet; // the players start before they have their clips
    VideoDecoder::SetOpener(
        [](const std::filesystem::path&) { return std::make_unique<SolidFrame>(); });
    auto* canvas = MakeCanvas("Canvas");
    // Centred at (360, 940), the box covers x 260 to 460 and y 890 to 990, so the canvas middle at
    // y 640 stays dark.
    auto* boxed = MakeRect(canvas, {0, 300}, {200, 100})->AddComponent<VideoPlayer>();
    boxed->clip = std::make_shared<VideoClip>();
    boxed->Play();
    Draw(2);
    EXPECT_TRUE(Near(At({360, 940}), 0, 200, 100)) << At({360, 940});
    EXPECT_TRUE(Dark(At({360, 640}))) << "only its rectangle";

    auto* screen = SceneObject::Create("Intro")->AddComponent<VideoPlayer>();
    screen->clip = std::make_shared<VideoClip>();
    screen->Play();
    Draw(2);
    // This corner lies outside the first player's box, so its colour can only come from the
    // second.
    EXPECT_TRUE(Near(At({10, 10}), 0, 200, 100)) << "without a rectangle, the whole canvas";
}
} // namespace
