#include "RenderFixture.h"
#include "engine/render/PreparePicture.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {
const std::string kDisc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
  <circle cx="32" cy="32" r="30" fill="#ffffff"/></svg>)";

// A small picture (a quarter of the canvas across), drawn for as many frames as it takes the
// cache to be swept many times over.
class RenderTextureCacheTest : public render_testing::OffscreenTest {
protected:
    RenderTextureCacheTest() : OffscreenTest(180, 320), _canvas(MakeCanvas("Canvas")) {}

    Image* Show(float side,
                std::shared_ptr<Sprite> sprite = SpriteFromBytes(kDisc, Sprite::Format::Svg)) {
        return MakeImage(_canvas, {0, 0}, {side, side}, std::move(sprite), Color::white());
    }
    static void Resize(Image& image, float side) {
        image.gameObject().GetComponent<RectTransform>()->sizeDelta = {side, side};
    }
    long made() { return backend().picturesMade(); }
    std::size_t held() { return backend().picturesHeld(); }

    static constexpr int kManySweeps = 20 * 120;

private:
    SceneObject* _canvas;
};

// A hidden dialog's picture is still held by its object (or by the resource cache) and may be
// shown again at any moment: making it again then is the hitch of a full-screen rasterisation.
TEST_F(RenderTextureCacheTest, APictureSomethingHoldsStaysWhileAnOrphanIsLetGo) {
    Image* kept = Show(256);
    Image* orphan = Show(256);
    Draw();
    ASSERT_EQ(made(), 2);
    ASSERT_EQ(held(), 2u);

    kept->gameObject().SetActive(false);
    SceneObject::Destroy(&orphan->gameObject()); // its sprite had no other holder
    Draw(kManySweeps);
    EXPECT_EQ(held(), 1u) << "the orphan's texture is let go, the held one stays";

    kept->gameObject().SetActive(true);
    Draw();
    EXPECT_EQ(made(), 2) << "shown again without being rasterised again";
}

// Dialogs show one picture at sizes of their own (the rays behind a revive dial, a result,
// an unlock): each size something held and drew stays, or the dialog that comes back to one
// pays its rasterisation again. This used to keep only the size drawn last, so the second
// dialog's size went with the sweeps. A size animation of a large picture passes through many
// more sizes than screens ask for, more than is worth their memory; beyond the few newest,
// those go.
TEST_F(RenderTextureCacheTest, AHeldPictureKeepsTheFewSizesItWasDrawnAtLast) {
    Image* image = Show(256);
    Draw();
    Resize(*image, 1024);
    Draw();
    image->gameObject().SetActive(false);
    Draw(kManySweeps);
    image->gameObject().SetActive(true);
    for (float side : {256.0f, 1024.0f}) {
        Resize(*image, side);
        Draw();
    }
    EXPECT_EQ(made(), 2) << "both sizes were still there";

    // Pictures up to a quarter of the output (at most about 100 pixels across) once went this
    // way too; small sizes now stay within a budget (the next case), so the animation is of
    // pictures 400 to 1000 pixels across, whose sizes exceed it.
    const float animation[] = {1600, 2000, 2400, 2800, 3200, 3600, 4000};
    for (float side : animation) {
        Resize(*image, side);
        Draw();
    }
    ASSERT_EQ(made(), 2 + static_cast<long>(std::size(animation)));
    image->gameObject().SetActive(false);
    Draw(kManySweeps);
    EXPECT_EQ(held(), 4u) << "only the newest sizes outlive the sweeps";
    image->gameObject().SetActive(true);
    Resize(*image, 4000);
    Draw();
    EXPECT_EQ(made(), 2 + static_cast<long>(std::size(animation))) << "the last size stayed";
    Resize(*image, 256);
    Draw();
    EXPECT_EQ(made(), 3 + static_cast<long>(std::size(animation))) << "an old size went";
}

// A course shows its rings at many sizes, and a particle passes through many steps as it
// grows and shrinks; a result screen, or the pause between two effects, leaves them undrawn
// for seconds. Small sizes of a held picture all stay, so the next run's first frame, or the
// next effect, rasterises none of them again.
TEST_F(RenderTextureCacheTest, ManySmallSizesOfAHeldPictureAllStay) {
    const float sides[] = {64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512};
    Image* image = Show(sides[0]);
    for (float side : sides) {
        Resize(*image, side);
        Draw();
    }
    ASSERT_EQ(made(), static_cast<long>(std::size(sides)));
    image->gameObject().SetActive(false);
    Draw(kManySweeps);
    EXPECT_EQ(held(), std::size(sides));
    image->gameObject().SetActive(true);
    for (float side : sides) {
        Resize(*image, side);
        Draw();
    }
    EXPECT_EQ(made(), static_cast<long>(std::size(sides))) << "every size was still there";
}

// An overlay that opens mid-run names its picture when the run's screen is built: it is made
// away from the frames, and the frame that first shows it draws it without rasterising. Shown
// before it is ready, it is waited for, not made a second time.
TEST_F(RenderTextureCacheTest, APreparedPictureIsMadeOnceAndReadyWhenShown) {
    auto sprite = SpriteFromBytes(kDisc, Sprite::Format::Svg);
    PreparePicture(sprite, {256, 256});
    Draw(); // asked of the worker
    Show(256, sprite);
    Draw();
    EXPECT_EQ(made() + backend().picturesPrepared(), 1) << "made once";

    auto later = SpriteFromBytes(kDisc, Sprite::Format::Svg);
    PreparePicture(later, {256, 256});
    for (int frame = 0; frame < kManySweeps && backend().picturesPrepared() < 2; ++frame)
        Draw();
    ASSERT_EQ(backend().picturesPrepared(), 2) << "ready while nothing showed it";
    const long before = made();
    Show(256, later);
    Draw();
    EXPECT_EQ(made(), before) << "its first frame rasterised nothing";
}

// Prepared pictures become textures one a frame, so that a screen asking for many at once
// spreads their uploads instead of stalling one frame with all of them.
TEST_F(RenderTextureCacheTest, PreparedPicturesBecomeTexturesOneAFrame) {
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int i = 0; i < 4; ++i) {
        sprites.push_back(SpriteFromBytes(kDisc, Sprite::Format::Svg));
        PreparePicture(sprites.back(), {256, 256});
    }
    long prepared = 0;
    for (int frame = 0; frame < kManySweeps && prepared < 4; ++frame) {
        Draw();
        EXPECT_LE(backend().picturesPrepared() - prepared, 1) << "frame " << frame;
        prepared = backend().picturesPrepared();
    }
    EXPECT_EQ(prepared, 4);
    EXPECT_EQ(made(), 0);
}

} // namespace
