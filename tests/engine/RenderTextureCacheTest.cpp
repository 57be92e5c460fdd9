#include "RenderFixture.h"
#include "engine/render/PreparePicture.h"

#include <memory>
#include <string>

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

// A scale animation passes through several raster sizes; only the one drawn last is worth
// keeping once it stops.
TEST_F(RenderTextureCacheTest, OnlyTheSizeDrawnLastOutlivesTheSweeps) {
    Image* image = Show(256);
    Draw();
    Resize(*image, 1024);
    Draw();
    ASSERT_EQ(held(), 2u);

    image->gameObject().SetActive(false);
    Draw(kManySweeps);
    EXPECT_EQ(held(), 1u);
    image->gameObject().SetActive(true);
    Draw();
    EXPECT_EQ(made(), 2) << "the last size is still there";
    Resize(*image, 256);
    Draw();
    EXPECT_EQ(made(), 3) << "the earlier size went with the sweeps";
}

// An overlay that opens mid-run names its picture when the run's screen is built: the frame
// that first shows it then draws it without rasterising.
TEST_F(RenderTextureCacheTest, APreparedPictureIsReadyTheFirstTimeItIsShown) {
    auto sprite = SpriteFromBytes(kDisc, Sprite::Format::Svg);
    PreparePicture(sprite, {256, 256});
    Draw();
    ASSERT_EQ(made(), 1);
    Draw(kManySweeps);
    Show(256, sprite);
    Draw();
    EXPECT_EQ(made(), 1);
}
} // namespace
