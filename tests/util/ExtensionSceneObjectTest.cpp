/*
 * Exercises the static helpers of ExtensionSceneObject on small scenes built in code. The
 * fixture's tree of named, partly tagged objects serves the searches, the coordinate setters and
 * the turn-off list. The camera, image and grid tests create their own objects, because their
 * results depend on exact sizes. The turn-off list is static state shared by its reserve and
 * execute calls.
 */
#include "util/ExtensionSceneObject.h"

#include "engine/render/Camera.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"

using namespace eng;
using testing_support::EngineTest;
using X = ExtensionSceneObject;

namespace {
struct Tag : Component {};

// root
//   btnPlay [Tag]
//     iconPlay [Tag] (inactive)
//   panel
//     btnClose [Tag]
class ExtensionTest : public EngineTest {
protected:
    // Members are initialised in the order they are declared, so each parent must stand above its
    // children here.
    SceneObject* root = SceneObject::Create("root");
    SceneObject* btnPlay = Make("btnPlay", root, true);
    SceneObject* iconPlay = Make("iconPlay", btnPlay, true);
    SceneObject* panel = Make("panel", root, false);
    SceneObject* btnClose = Make("btnClose", panel, true);

    ExtensionTest() { iconPlay->SetActive(false); }
    static SceneObject* Make(const char* name, SceneObject* parent, bool tag) {
        auto* o = SceneObject::Create(name, &parent->transform());
        if (tag) o->AddComponent<Tag>();
        return o;
    }
    Transform* tr() { return &root->transform(); }
};
} // namespace

TEST_F(ExtensionTest, SearchesByNameAmongChildrenAndDescendants) {
    EXPECT_EQ(X::FindChild<Tag>(tr(), "Close", true), btnClose->GetComponent<Tag>());
    // btnClose sits under panel, so a search limited to direct children misses it.
    EXPECT_EQ(X::FindChild<Tag>(tr(), "Close", false), nullptr);
    EXPECT_EQ(X::FindChild<Tag>(tr(), "Play", true), btnPlay->GetComponent<Tag>());
    EXPECT_EQ(X::FindChild<Tag>(tr(), "root", true), nullptr) << "tr itself is excluded";
    EXPECT_EQ(X::FindChildMatch<Tag>(tr(), "ICONPLAY", true), iconPlay->GetComponent<Tag>())
        << "inactive included";
    EXPECT_EQ(X::FindChildMatch<Tag>(tr(), "ICONPLAY", false), nullptr);
    EXPECT_EQ(X::FindContains<Tag>(tr(), "btn").size(), 1u) << "direct children only";
    EXPECT_EQ(X::GetContainsInChildrens<Tag>(tr(), "btn").size(), 2u);
    // The search starts above the given transform: iconPlay carries a Tag itself, yet btnPlay's is
    // returned.
    EXPECT_EQ(X::FindParent<Tag>(&iconPlay->transform()), btnPlay->GetComponent<Tag>());
    EXPECT_EQ(X::FindParent<Tag>(tr()), nullptr);
    EXPECT_EQ(X::FindParent(&btnClose->transform(), "root"), tr());
    EXPECT_EQ(X::FindContain(tr(), "Close"), &btnClose->transform());
    EXPECT_EQ(X::FindContain(nullptr, "x"), nullptr);
    EXPECT_EQ(X::FindChildSceneObject(tr(), "oo"), root) << "tr itself counts here";
    std::vector<SceneObject*> childs;
    // Three names contain an "a": btnPlay, iconPlay and panel. iconPlay is not a direct child of
    // root, which leaves two.
    EXPECT_EQ(X::FindContainsSceneObject(tr(), "a", childs).size(), 2u);
    EXPECT_EQ(childs.size(), 2u);
}

TEST_F(ExtensionTest, CoordinateSettersKeepTheOtherTwo) {
    auto* t = &btnPlay->transform();
    t->SetLocalPosition({1, 2, 3});
    EXPECT_EQ(X::SetPositionLocalZ(t, 9), (Vector3{1, 2, 9}));
    EXPECT_EQ(X::SetLocalScaleXYZ(t, 2), (Vector3{2, 2, 2}));
    root->transform().SetLocalPosition({10, 0, 0});
    // X is set in world space: with the parent at 10, a world x of 5 becomes a local x of 5 - 10 =
    // -5.
    EXPECT_EQ(X::SetPositionX(t, 5).x, 5);
    EXPECT_NEAR(t->localPosition().x, -5, 1e-4);
}

TEST_F(ExtensionTest, CameraConversionsAreZeroWithoutACamera) {
    EXPECT_EQ(X::WorldToScreenPos({1, 2, 0}), Vector3{});
    SceneObject::Create("Main Camera")->AddComponent<Camera>();
    // The world origin lands in the middle of the screen, and the same point is (0.5, 0.5) in
    // viewport terms.
    EXPECT_EQ(X::WorldToScreenPos({0, 0, 0}), (Vector3{360, 640, 0}));
    EXPECT_EQ(X::ScreenToViewport({360, 640, 0}), (Vector3{0.5f, 0.5f, 0}));
}

TEST_F(ExtensionTest, SetSizeFromXKeepsAspectAndHonoursTheHeightLimit) {
    auto* o = SceneObject::Create("img");
    auto* rect = o->AddComponent<RectTransform>();
    // Stretched anchors would make sizeDelta an addition to the parent's size. SetSizeFromX brings
    // them together, so that sizeDelta is the size itself.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    auto* image = o->AddComponent<Image>();
    image->sprite = std::make_shared<Sprite>();
    image->sprite->width = 200;
    image->sprite->height = 100;
    // A limit of -1 means none: the 200 by 100 sprite at width 300 gets height 300 * 100 / 200 =
    // 150.
    X::SetSizeFromX(image, 300, -1);
    EXPECT_EQ(rect->anchorMax, rect->anchorMin);
    EXPECT_EQ(rect->sizeDelta, (Vector2{300, 150}));
    // The height of 150 exceeds the limit of 60, so the height becomes 60 and the width follows as
    // 60 * 200 / 100 = 120.
    X::SetSizeFromX(image, 300, 60);
    EXPECT_EQ(rect->sizeDelta, (Vector2{120, 60}));

    // The aspect cannot be computed from a width of 0, so the rectangle keeps its earlier size.
    image->sprite->width = 0;
    X::SetSizeFromX(image, 500, -1);
    EXPECT_EQ(rect->sizeDelta, (Vector2{120, 60})) << "a picture without size is skipped";
    X::SetSizeFromX(nullptr, 1, -1);
}

TEST_F(ExtensionTest, InitContentSizeAlongTheGridsStartAxis) {
    auto* content = SceneObject::Create("content");
    auto* rect = content->AddComponent<RectTransform>();
    rect->sizeDelta = {50, 50};
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 40};
    grid->spacing = {10, 5};
    for (int i = 0; i < 3; ++i)
        SceneObject::Create("cell", &content->transform());
    // With a count of 0 the three child cells are used: 3 * (100 + 10) = 330. Spacing is counted
    // after the last cell too, and the height stays as it was.
    X::InitContentSize(rect, 0);
    EXPECT_EQ(rect->size(), (Vector2{330, 50}));
    grid->startAxis = GridLayoutGroup::Axis::Vertical;
    // An explicit count of 4 overrides the three children: 4 * (40 + 5) = 180 along the vertical
    // axis, with the width left alone.
    X::InitContentSize(rect, 4);
    EXPECT_EQ(rect->size(), (Vector2{330, 180}));
}

TEST_F(ExtensionTest, TurnOffListDeactivatesInOrderSkippingDestroyedObjects) {
    X::ReserveTurnOff(btnPlay);
    X::ReserveTurnOff(btnClose);
    SceneObject::Destroy(btnClose);
    // Lets the destruction finish, so that the list still refers to an object that is gone when it
    // is executed.
    Step();
    X::ExecuteTurnOffObjects();
    EXPECT_FALSE(btnPlay->activeSelf());
    EXPECT_TRUE(X::turnOffObjects.empty());
}

TEST_F(ExtensionTest, RemainTimeIsNegativeOnceItHasPassed) {
    // A fixed clock makes the differences exact: 1060 - 1000 = 60 and 940 - 1000 = -60.
    Clock::Set(Clock::TimePoint(std::chrono::seconds(1000)));
    EXPECT_EQ(X::GetRemainTime(Clock::TimePoint(std::chrono::seconds(1060))).count(), 60);
    EXPECT_EQ(X::GetRemainTime(Clock::TimePoint(std::chrono::seconds(940))).count(), -60);
    Clock::Reset();
}
