/*
 * Builds small scenes and checks what CollectDrawItems gathers from the world: which objects
 * appear, in what order, and where they land on the canvas. The fixture's helpers create canvases
 * and images, and Order reduces the collected items to object names so that a whole traversal can
 * be compared at once. The tests inspect the items themselves, not pixels.
 */
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

using namespace eng;

namespace {
class RenderDrawListTest : public testing_support::EngineTest {
protected:
    // Inside the class this helper hides the component of the same name, so the tests must write
    // eng::Canvas for the component.
    SceneObject* Canvas(const std::string& name, int order, Transform* parent = nullptr) {
        auto* o = SceneObject::Create(name, parent);
        o->AddComponent<eng::Canvas>()->sortingOrder = order;
        return o;
    }
    SceneObject* Picture(const std::string& name, SceneObject* parent) {
        auto* o = SceneObject::Create(name, parent ? &parent->transform() : nullptr);
        // The rectangle gives the image a size, so it is collected although it has no sprite.
        o->AddComponent<RectTransform>();
        o->AddComponent<Image>();
        return o;
    }
    std::vector<std::string> Order() {
        std::vector<DrawItem> items;
        CollectDrawItems(world(), items);
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item.component->gameObject().name());
        return names;
    }
};

TEST_F(RenderDrawListTest, FieldFirstThenCanvasesByOrderEachDepthFirst) {
    auto* top = Canvas("Top", 5);
    Picture("top.a", top);
    auto* main = Canvas("Main", 0);
    auto* dialog = Picture("dialog", main);
    Picture("dialog.child", dialog);
    Picture("dialog.child2", dialog);
    Picture("main.b", main);
    // A canvas inside another draws in its own order, not with its parent.
    auto* nested = Canvas("Nested", -3, &main->transform());
    Picture("nested.a", nested);
    Picture("field", nullptr); // under no canvas
    auto* kept = Canvas("Kept", 0);
    Picture("kept.a", kept);
    SceneObject::DontDestroyOnLoad(kept);

    // Sorting orders run -3, 0, 0, 5, after the field. Main and Kept tie at 0, and Main, created
    // first, comes first. The canvas objects add no names of their own; only their images do.
    EXPECT_EQ(Order(), (std::vector<std::string>{"field", "nested.a", "dialog", "dialog.child",
                                                 "dialog.child2", "main.b", "kept.a", "top.a"}));
}

TEST_F(RenderDrawListTest, SkipsWhatIsInactiveDisabledOrBeingDestroyed) {
    auto* main = Canvas("Main", 0);
    Picture("shown", main);
    Picture("inactive", main)->SetActive(false);
    Picture("disabled", main)->GetComponent<Image>()->SetEnabled(false);
    auto* doomed = Picture("doomed", main);
    Picture("doomed.child", doomed);
    // No Step follows, so the list is collected while the destruction is still pending, and that
    // already hides the object and its child.
    SceneObject::Destroy(doomed);
    auto* off = Canvas("Off", 1);
    Picture("under.disabled.canvas", off);
    off->GetComponent<eng::Canvas>()->SetEnabled(false);
    // An image with neither rectangle nor picture has no size to draw at.
    SceneObject::Create("sizeless", &main->transform())->AddComponent<Image>();

    EXPECT_EQ(Order(), (std::vector<std::string>{"shown"}));
}

TEST_F(RenderDrawListTest, PlacesEachKindInItsUnits) {
    auto* camera = SceneObject::Create("Main Camera");
    camera->transform().SetPosition({0, 1000});
    camera->AddComponent<Camera>();
    auto* field = SceneObject::Create("field");
    field->transform().SetPosition({100, 1000});
    field->transform().SetLocalScale({2, 2, 1});
    auto* image = field->AddComponent<Image>();
    image->sprite = std::make_shared<Sprite>();
    // 50 by 20 pixels at 2 per unit make a rectangle of 25 by 10 units, centred on the origin,
    // hence x -12.5 and y -5.
    image->sprite->width = 50;
    image->sprite->height = 20;
    image->sprite->pixelsPerUnit = 2;
    auto* label = SceneObject::Create("label", &field->transform());
    label->transform().SetLocalPosition({10, 0});
    label->AddComponent<Text>();
    auto* emitter = SceneObject::Create("emitter", &field->transform());
    emitter->transform().SetLocalPosition({30, 0});
    auto* particles = emitter->AddComponent<ParticleSystem>();
    particles->bursts = {{0, 1}};
    particles->startSpeed = {0, 0};
    Step();

    std::vector<DrawItem> items;
    CollectDrawItems(world(), items);
    ASSERT_EQ(items.size(), 3u);
    // The camera centres world (0, 1000) on the canvas.
    EXPECT_EQ(items[0].rect, (Rect{-12.5f, -5, 25, 10})) << "sprite size over pixels per unit";
    // The field lies 100 to the right of the camera, which maps to x 360, giving 460; its y equals
    // the camera's and so lands on 640.
    Vector2 imageCentre = items[0].toCanvas({0, 0});
    EXPECT_FLOAT_EQ(imageCentre.x, 460);
    EXPECT_FLOAT_EQ(imageCentre.y, 640);
    EXPECT_FLOAT_EQ(items[0].toCanvas({1, 0}).x - imageCentre.x, 2);
    Vector2 labelAt = items[1].toCanvas({0, 0});
    // The field's scale doubles the local offset: 360 + 100 + 10 * 2 = 480.
    EXPECT_FLOAT_EQ(labelAt.x, 480);
    EXPECT_EQ(items[2].kind, DrawItem::Kind::Particles);
    // Particles live in the emitter's parent's units: the field's.
    ASSERT_EQ(particles->particles().size(), 1u);
    Vector2 particleAt = items[2].toCanvas(particles->particles()[0].position.xy());
    // The particle sits at x 30 in the field's units, so 360 + 100 + 30 * 2 = 520.
    EXPECT_NEAR(particleAt.x, 520, 1e-3);
    EXPECT_NEAR(particleAt.y, 640, 1e-3);
}
} // namespace
