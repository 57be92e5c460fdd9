/*
 * Checks the error paths of changing a sprite and the layer given to a created effect. Each
 * failing call must log its own line and leave the image as it was, or return null. The fixture
 * registers the sprite loader before each test, and the effect test registers its own template
 * before creating from it.
 */
#include "data/ResourceUtils.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteLoader.h"
#include "engine/resources/Templates.h"
#include "engine/scene/Layers.h"
#include "engine/ui/Image.h"
#include "support/EngineFixture.h"

using namespace eng;
using Dovr::ResourceUtils;
using testing_support::EngineTest;

class ResourceUtilsObjects : public EngineTest {
protected:
    ResourceUtilsObjects() { RegisterSpriteLoader(); }
};

TEST_F(ResourceUtilsObjects, ChangeSpriteChecksImageThenNameThenPicture) {
    auto* image = SceneObject::Create("img")->AddComponent<Image>();
    // An empty sprite is enough, because the checks compare the pointer and not the picture.
    auto before = std::make_shared<Sprite>();
    image->sprite = before;
    struct Case {
        Image* image;
        const char* name;
        const char* line;
    };
    // The second case has both faults and expects the image message, which fixes the order: image
    // first, then name, then picture.
    const Case cases[] = {
        {image, "", "####> String Empty!!!!"},
        {nullptr, "", "####> Image Empty!!!!"},
        {nullptr, "Ingame/star_icon", "####> Image Empty!!!!"},
        {image, "Ingame/no_such_picture", "####> Sprite is null !!!!"},
    };
    // A fresh capture for each case keeps the counts apart. Exactly one line also means that a
    // missing picture does not log the "fileName Error" line of the one-argument form as well.
    for (const auto& c : cases) {
        LogCapture log;
        ResourceUtils::ChangeSprite(c.image, c.name);
        EXPECT_EQ(log.Count(c.line), 1) << c.name;
        EXPECT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_EQ(image->sprite, before) << "the image keeps its picture";
    }
    LogCapture log;
    EXPECT_EQ(ResourceUtils::ChangeSprite("Ingame/no_such_picture"), nullptr);
    EXPECT_EQ(log.Count("####> fileName Error: Ingame/no_such_picture"), 1);
}

TEST_F(ResourceUtilsObjects, CreateEffectPutsTheWholeTreeOnTheEffectLayer) {
    // The template has one child, so the test can see that the layer reaches below the root.
    Templates::Register("Effect/Test/Sample",
                        [](SceneObject& root) { SceneObject::Create("spark", &root.transform()); });
    auto* parent = SceneObject::Create("parent");
    SceneObject* effect = ResourceUtils::CreateEffect("Effect/Test/Sample", &parent->transform());
    ASSERT_NE(effect, nullptr);
    int layer = Layers::NameToLayer("Effect");
    // Without this, an unknown layer name giving the same negative number everywhere could let the
    // comparisons below pass.
    EXPECT_GE(layer, 0);
    EXPECT_EQ(effect->layer(), layer);
    EXPECT_EQ(effect->transform().GetChild(0)->gameObject().layer(), layer);

    LogCapture log;
    EXPECT_EQ(ResourceUtils::CreateEffect("Effect/Test/Missing", nullptr), nullptr);
    EXPECT_EQ(log.Count("####> Effect Null !!!!"), 1);
}
