#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace eng;
using render_testing::Dark;
using render_testing::Near;

namespace {
class RenderImageTest : public render_testing::OffscreenTest {};

constexpr Vector2 kCentre = {360, 640};

// A point `radius` from the centre, `degrees` clockwise from straight up.
Vector2 Around(float radius, float degrees) {
    float r = degrees * math::Deg2Rad;
    return kCentre + Vector2(std::sin(r), std::cos(r)) * radius;
}

struct FillCase {
    const char* name;
    bool clockwise;
    float amount;
    float rotation;                // the image's own turn, degrees counter-clockwise
    bool ring;                     // a ring picture filled over its band only
    std::vector<int> litQuadrants; // clockwise from the top: 0 top-right, 1 bottom-right, ...
};

class RadialFillTest : public RenderImageTest, public ::testing::WithParamInterface<FillCase> {};

// The ring is 400 across: its band runs from radius 140 to 196, so 168 is its middle; the
// square is 400 across too, and 120 from the centre lies inside it in every direction.
TEST_P(RadialFillTest, LightsExactlyTheQuadrantsItCovers) {
    const FillCase& c = GetParam();
    auto* canvas = MakeCanvas("Canvas");
    Image* image =
        MakeImage(canvas, {0, 0}, {400, 400}, Picture(c.ring ? "ring" : "square"), {1, 1, 1, 1});
    image->type = Image::Type::Filled;
    image->fillAmount = c.amount;
    image->fillClockwise = c.clockwise;
    image->ringInnerRadius = c.ring ? 0.7f : 0;
    image->transform().SetLocalRotation(c.rotation);
    Draw();

    float radius = c.ring ? 168.0f : 120.0f;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        bool lit = std::find(c.litQuadrants.begin(), c.litQuadrants.end(), quadrant) !=
                   c.litQuadrants.end();
        // Well inside the quadrant, and close to both of its edges.
        for (float into : {8.0f, 45.0f, 82.0f}) {
            auto p = At(Around(radius, quadrant * 90.0f + into));
            if (lit) {
                EXPECT_TRUE(Near(p, 255, 255, 255, 8))
                    << c.name << ": quadrant " << quadrant << " at " << into << " is " << p;
            } else {
                EXPECT_TRUE(Dark(p))
                    << c.name << ": quadrant " << quadrant << " at " << into << " is " << p;
            }
        }
    }
    if (c.ring) {
        EXPECT_TRUE(Dark(At(kCentre))) << "the ring's hole stays empty";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadialFillTest,
    ::testing::Values(FillCase{"ring quarter clockwise", true, 0.25f, 0, true, {0}},
                      FillCase{"ring quarter counter-clockwise", false, 0.25f, 0, true, {3}},
                      FillCase{"ring three quarters clockwise", true, 0.75f, 0, true, {0, 1, 2}},
                      FillCase{"ring full", true, 1, 0, true, {0, 1, 2, 3}},
                      FillCase{"ring empty", true, 0, 0, true, {}},
                      // Turned a quarter to the left, the fill starts at the ring's own up,
                      // which now points left.
                      FillCase{"turned ring quarter clockwise", true, 0.25f, 90, true, {3}},
                      FillCase{"square quarter clockwise", true, 0.25f, 0, false, {0}},
                      FillCase{"square half counter-clockwise", false, 0.5f, 0, false, {2, 3}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(RenderImageTest, TintAndAlphaBlendOverTheCameraBackground) {
    MakeCamera({0, 0, 1, 1});
    auto* canvas = MakeCanvas("Canvas");
    MakeImage(canvas, {-150, 0}, {200, 200}, Picture("square"), {1, 0, 0, 0.5f});
    MakeImage(canvas, {150, 0}, {200, 200}, nullptr, {0, 1, 0, 0.25f}); // a plain tinted box
    MakeImage(canvas, {0, 300}, {200, 200}, Picture("square"), {1, 1, 0, 0});
    Draw();

    EXPECT_TRUE(Near(At({210, 640}), 128, 0, 128)) << At({210, 640});
    EXPECT_TRUE(Near(At({510, 640}), 0, 64, 191)) << At({510, 640});
    EXPECT_TRUE(Near(At({360, 940}), 0, 0, 255)) << "fully transparent: " << At({360, 940});
    EXPECT_TRUE(Near(At({20, 20}), 0, 0, 255)) << "the background: " << At({20, 20});
}

// The software renderer gets large pictures with the tint already multiplied in: a change of
// tint, or a second tint of the same picture in one frame, must show, not the last one made.
TEST_F(RenderImageTest, ALargePictureShowsEachTintItIsDrawnIn) {
    MakeCamera({0, 0, 1, 1});
    auto* canvas = MakeCanvas("Canvas");
    Image* top = MakeImage(canvas, {0, 320}, {720, 640}, Picture("square"), {});
    MakeImage(canvas, {0, -320}, {720, 640}, Picture("square"), {0, 1, 0, 1});
    struct Case {
        Color tint;
        int r, g, b;
    };
    for (const Case& c :
         {Case{{1, 0, 0, 0.5f}, 128, 0, 128}, Case{{1, 1, 1, 1}, 255, 255, 255},
          Case{{1, 1, 0, 0.25f}, 64, 64, 191}, Case{{1, 0, 0, 0.5f}, 128, 0, 128}}) {
        top->color = c.tint;
        Draw();
        EXPECT_TRUE(Near(At({360, 960}), c.r, c.g, c.b)) << At({360, 960});
        EXPECT_TRUE(Near(At({360, 320}), 0, 255, 0)) << "the other tint: " << At({360, 320});
    }
}

// A fade moves the tint a little every frame; the texture follows it in steps too small to
// see, not by a multiplication per frame.
TEST_F(RenderImageTest, AFadingLargePictureIsTintedAgainOnlyByVisibleSteps) {
    MakeCamera({0, 0, 0, 1});
    auto* canvas = MakeCanvas("Canvas");
    Image* overlay = MakeImage(canvas, {0, 0}, {720, 1280}, Picture("square"), {1, 1, 1, 1});
    Draw();
    const long before = backend().picturesTinted();
    constexpr int kFrames = 64;
    for (int i = 1; i <= kFrames; ++i) {
        overlay->color.a = 1 - static_cast<float>(i) / 255;
        Draw();
        const int asked = 255 - i;
        EXPECT_NEAR(At(kCentre).r, asked, 3) << "frame " << i;
    }
    EXPECT_LE(backend().picturesTinted() - before, kFrames / 4 + 1);
    overlay->color.a = 0.5f;
    Draw();
    EXPECT_TRUE(Near(At(kCentre), 128, 128, 128)) << "a jump shows at once: " << At(kCentre);
}

TEST_F(RenderImageTest, RotationAndScaleTurnThePicture) {
    auto* canvas = MakeCanvas("Canvas");
    // Red on the left, blue on the right; turned a quarter counter-clockwise, red is below.
    Image* turned = MakeImage(canvas, {0, 200}, {240, 120}, Picture("split"), {1, 1, 1, 1});
    turned->transform().SetLocalRotation(90);
    // Mirrored by a negative scale, blue is on the left.
    Image* mirrored = MakeImage(canvas, {0, -300}, {240, 120}, Picture("split"), {1, 1, 1, 1});
    mirrored->transform().SetLocalScale({-1, 1, 1});
    Draw();

    EXPECT_TRUE(Near(At({360, 840 - 80}), 255, 0, 0)) << At({360, 760});
    EXPECT_TRUE(Near(At({360, 840 + 80}), 0, 0, 255)) << At({360, 920});
    EXPECT_TRUE(Dark(At({360 - 100, 840}))) << "nothing left of the turned picture";
    EXPECT_TRUE(Dark(At({360 + 100, 840}))) << "nothing right of the turned picture";

    EXPECT_TRUE(Near(At({360 - 80, 340}), 0, 0, 255)) << At({280, 340});
    EXPECT_TRUE(Near(At({360 + 80, 340}), 255, 0, 0)) << At({440, 340});
}

TEST_F(RenderImageTest, AnImageTurnsAboutItsPivot) {
    auto* canvas = MakeCanvas("Canvas");
    // 100 x 20 from its bottom-left corner at (60, 140); turned up, it stands left of that.
    Image* bar = MakeImage(canvas, {60 - 360, 140 - 640}, {100, 20}, nullptr, {1, 1, 1, 1});
    bar->gameObject().GetComponent<RectTransform>()->pivot = {0, 0};
    bar->transform().SetLocalRotation(90);
    Draw();
    EXPECT_TRUE(Near(At({50, 190}), 255, 255, 255)) << At({50, 190});
    EXPECT_TRUE(Dark(At({100, 150}))) << "where it lay before turning";
    EXPECT_TRUE(Dark(At({70, 190})));
}

TEST_F(RenderImageTest, CanvasesDrawInSortingOrderThenHierarchyOrder) {
    auto* front = MakeCanvas("Front", 1);
    MakeImage(front, {0, 0}, {720, 1280}, nullptr, {1, 0, 0, 1});
    auto* back = MakeCanvas("Back", 0);
    MakeImage(back, {0, 0}, {720, 1280}, nullptr, {0, 1, 0, 1});
    auto* tie = MakeCanvas("LaterTie", 0);
    MakeImage(tie, {-300, 0}, {100, 100}, nullptr, {0, 0, 1, 1});
    Draw();
    EXPECT_TRUE(Near(At(kCentre), 255, 0, 0)) << At(kCentre);
    EXPECT_TRUE(Near(At({60, 640}), 255, 0, 0)) << "the tie is still under the front canvas";

    front->GetComponent<Canvas>()->sortingOrder = -1;
    Draw();
    EXPECT_TRUE(Near(At(kCentre), 0, 255, 0)) << At(kCentre);
    EXPECT_TRUE(Near(At({60, 640}), 0, 0, 255)) << "equal orders draw in hierarchy order";
}

// Enough canvases that the sort leaves insertion sort behind: only an explicit tie-break then
// keeps equal orders in hierarchy order. Each canvas covers the screen from its own column
// rightwards, so column i shows canvas i only if it was drawn after every earlier one.
TEST_F(RenderImageTest, ManyCanvasesOfEqualOrderDrawInHierarchyOrder) {
    constexpr int kCanvases = 20;
    constexpr float kColumn = 720.0f / kCanvases;
    for (int i = 0; i < kCanvases; ++i) {
        auto* canvas = MakeCanvas("Canvas" + std::to_string(i), 0);
        float shade = static_cast<float>(i) / (kCanvases - 1);
        MakeImage(canvas, {i * kColumn / 2, 0}, {720 - i * kColumn, 1280}, nullptr,
                  {shade, 1 - shade, 0, 1});
    }
    Draw();
    for (int i = 0; i < kCanvases; ++i) {
        int red = static_cast<int>(std::lround(255.0f * i / (kCanvases - 1)));
        auto p = At({(i + 0.5f) * kColumn, 640});
        EXPECT_TRUE(Near(p, red, 255 - red, 0)) << "column " << i << " is " << p;
    }
}

TEST_F(RenderImageTest, ChildrenDrawOverParentsAndLaterSiblingsOverEarlierOnes) {
    auto* canvas = MakeCanvas("Canvas");
    Image* parent = MakeImage(canvas, {0, 0}, {400, 400}, nullptr, {0, 0, 1, 1});
    MakeImage(&parent->gameObject(), {0, 0}, {200, 200}, nullptr, {1, 0, 0, 1});
    MakeImage(canvas, {150, 0}, {100, 100}, nullptr, {0, 1, 0, 1});
    Image* hidden = MakeImage(canvas, {-150, 0}, {100, 100}, nullptr, {1, 1, 1, 1});
    hidden->gameObject().SetActive(false);
    Image* disabled = MakeImage(canvas, {0, -150}, {100, 100}, nullptr, {1, 1, 1, 1});
    disabled->SetEnabled(false);
    Draw();

    EXPECT_TRUE(Near(At(kCentre), 255, 0, 0)) << "child over parent: " << At(kCentre);
    EXPECT_TRUE(Near(At({510, 640}), 0, 255, 0)) << "later sibling on top: " << At({510, 640});
    EXPECT_TRUE(Near(At({210, 640}), 0, 0, 255)) << "inactive object not drawn";
    EXPECT_TRUE(Near(At({360, 490}), 0, 0, 255)) << "disabled image not drawn";

    canvas->GetComponent<Canvas>()->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Dark(At(kCentre))) << "a disabled canvas hides its tree";
}

TEST_F(RenderImageTest, ObjectsOutsideCanvasesAreSeenThroughTheMainCameraUnderTheCanvases) {
    Camera* camera = MakeCamera({0, 0, 0, 1}, {1000, 0});
    camera->orthographicSize = 320; // twice as close: one world unit is two canvas units
    auto* field = SceneObject::Create("Field");
    field->transform().SetPosition({1000, 100});
    auto* image = field->AddComponent<Image>();
    image->sprite = Picture("square"); // 100 x 100 units from its picture
    image->color = {1, 1, 0, 1};
    auto* canvas = MakeCanvas("Canvas");
    MakeImage(canvas, {0, 200}, {40, 40}, nullptr, {0, 0, 1, 1});
    Draw();

    // World (1000, 100) is 100 units above the camera: canvas (360, 840), 200 across.
    EXPECT_TRUE(Near(At({360, 840}), 0, 0, 255)) << "the canvas covers the field";
    EXPECT_TRUE(Near(At({270, 840}), 255, 255, 0)) << At({270, 840});
    EXPECT_TRUE(Near(At({360, 935}), 255, 255, 0)) << At({360, 935});
    EXPECT_TRUE(Dark(At({360, 950}))) << At({360, 950});
    EXPECT_TRUE(Dark(At({250, 840}))) << At({250, 840});
}

TEST_F(RenderImageTest, DestroyedObjectsVanishTheFrameTheyAreDestroyed) {
    auto* canvas = MakeCanvas("Canvas");
    Image* image = MakeImage(canvas, {0, 0}, {100, 100}, nullptr, {1, 1, 1, 1});
    Draw();
    ASSERT_FALSE(Dark(At(kCentre)));
    SceneObject::Destroy(&image->gameObject());
    Draw();
    EXPECT_TRUE(Dark(At(kCentre)));
}

TEST_F(RenderImageTest, AScreenshotIsAPngThatLoadsBackAsAPicture) {
    MakeCamera({0, 0.5f, 0, 1});
    auto* canvas = MakeCanvas("Canvas");
    MakeImage(canvas, {0, 0}, {720, 640}, nullptr, {1, 0, 0, 1}); // the middle half is red
    Draw();
    testing_support::TempDir dir("reefdash-shot");
    ASSERT_TRUE(backend().SaveScreenshot(dir / "shot.png"));

    std::ifstream in(dir / "shot.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto shot = SpriteFromBytes(bytes, Sprite::Format::Png);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 720);
    EXPECT_EQ(shot->height, 1280);

    // Shown again at a tenth of its size in the top-left corner: green, red, green.
    MakeImage(canvas, {-360 + 36, 640 - 64}, {72, 128}, shot, {1, 1, 1, 1});
    Draw();
    EXPECT_TRUE(Near(At({36, 1280 - 64}), 255, 0, 0, 6)) << At({36, 1216});
    EXPECT_TRUE(Near(At({36, 1280 - 10}), 0, 128, 0, 6)) << At({36, 1270});
}

TEST_F(RenderImageTest, AScreenshotThatCannotBeWrittenIsReported) {
    Draw();
    LogCapture log;
    EXPECT_FALSE(backend().SaveScreenshot("/nonexistent-folder/shot.png"));
    EXPECT_TRUE(log.Contains("/nonexistent-folder/shot.png"));
}

class LetterboxedRenderTest : public render_testing::OffscreenTest {
protected:
    LetterboxedRenderTest() : OffscreenTest(1080, 1080) {}
};

TEST_F(LetterboxedRenderTest, TheCanvasIsCentredBetweenBlackBars) {
    MakeCamera({0, 0, 1, 1});
    auto* canvas = MakeCanvas("Canvas");
    MakeImage(canvas, {-360 + 50, -640 + 50}, {100, 100}, nullptr, {1, 0, 0, 1});
    Draw();
    // 1080 pixels high for 1280 units: 0.84375 pixels a unit, the canvas 607.5 wide.
    EXPECT_TRUE(Dark(backend().PixelAt(100, 540))) << "left bar";
    EXPECT_TRUE(Dark(backend().PixelAt(1000, 540))) << "right bar";
    EXPECT_TRUE(Near(backend().PixelAt(540, 540), 0, 0, 255));
    EXPECT_TRUE(Near(backend().PixelAt(236 + 40, 1080 - 40), 255, 0, 0))
        << "the bottom-left corner of the canvas";
    EXPECT_TRUE(Near(At({50, 50}), 255, 0, 0));
}
} // namespace
