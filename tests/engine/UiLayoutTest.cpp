#include "engine/ui/UiLayout.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
class UiLayoutTest : public EngineTest {
protected:
    ~UiLayoutTest() override { SafeArea::ResetDevice(); }

    // A root canvas: after the layout its rectangle is the whole reference canvas.
    SceneObject* MakeCanvas() {
        auto* o = SceneObject::Create("Canvas");
        o->AddComponent<Canvas>();
        o->AddComponent<RectTransform>();
        return o;
    }
    static RectTransform* AddRect(SceneObject* parent, const std::string& name) {
        return SceneObject::Create(name, &parent->transform())->AddComponent<RectTransform>();
    }
    void Layout() { UiLayout::Apply(world()); }
};

void ExpectNear(Vector3 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Vector2 size, world; // expected, world = canvas units
};
} // namespace

TEST_F(UiLayoutTest, AnchorsPivotAndOffsetPlaceARectangleInItsCanvas) {
    const std::vector<AnchorCase> cases = {
        {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {10, 20}, {100, 50}, {370, 660}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {5, 5}, {100, 50}, {5, 5}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {-20, -40},
         {0, 0},
         {700, 1240},
         {360, 640}},
        {"top strip", {0, 1}, {1, 1}, {.5f, 1}, {0, 100}, {0, -10}, {720, 100}, {360, 1270}},
        {"right edge", {1, .5f}, {1, .5f}, {1, .5f}, {80, 80}, {0, 0}, {80, 80}, {720, 640}},
        {"stretched, pivot at a corner",
         {0, 0},
         {1, 1},
         {1, 1},
         {0, 0},
         {0, 0},
         {720, 1280},
         {720, 1280}},
    };
    auto* canvas = MakeCanvas();
    for (const auto& c : cases) {
        auto* r = AddRect(canvas, c.name);
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->sizeDelta = c.sizeDelta;
        r->anchoredPosition = c.anchoredPosition;
    }
    Layout();
    ExpectNear(canvas->transform().position(), {360, 640});
    EXPECT_EQ(canvas->GetComponent<RectTransform>()->size(), (Vector2{720, 1280}));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& child = canvas->transform().GetChild(static_cast<int>(i))->gameObject();
        EXPECT_EQ(child.GetComponent<RectTransform>()->size(), cases[i].size);
        ExpectNear(child.transform().position(), cases[i].world);
    }
}

TEST_F(UiLayoutTest, NestedRectanglesAreLaidOutFromTheirParentsRectangle) {
    auto* canvas = MakeCanvas();
    auto* panel = AddRect(canvas, "panel"); // the left half, pivot at its lower-left corner
    panel->anchorMin = {0, 0};
    panel->anchorMax = {0.5f, 1};
    panel->pivot = {0, 0};
    panel->sizeDelta = {0, 0};
    auto* centred = AddRect(&panel->gameObject(), "centred");
    Layout();
    ExpectNear(panel->transform().position(), {0, 0});
    ExpectNear(centred->transform().localPosition(), {180, 640});
    ExpectNear(centred->transform().position(), {180, 640});
}

TEST_F(UiLayoutTest, RectangleUnderACanvasWithoutItsOwnRectangleUsesTheReferenceCanvas) {
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* corner = AddRect(canvas, "corner");
    corner->anchorMin = corner->anchorMax = {1, 1};
    corner->pivot = {1, 1};
    Layout();
    ExpectNear(corner->transform().position(), {720, 1280});
}

TEST_F(UiLayoutTest, RectangleOutsideAnyCanvasKeepsItsPlaceButLaysOutItsChildren) {
    auto* character = SceneObject::Create("character");
    auto* rect = character->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 100};
    character->transform().SetLocalPosition({-40, 900, 0});
    auto* hat = AddRect(character, "hat");
    hat->anchorMin = hat->anchorMax = {0.5f, 1};
    hat->pivot = {0.5f, 0};
    Layout();
    ExpectNear(character->transform().localPosition(), {-40, 900});
    ExpectNear(hat->transform().localPosition(), {0, 50});
}

TEST_F(UiLayoutTest, MovingTheTransformMovesTheRectangleUnlessItsPositionIsSetToo) {
    auto* canvas = MakeCanvas();
    auto* r = AddRect(canvas, "r");
    r->anchorMin = r->anchorMax = {0, 0};
    Layout();
    ExpectNear(r->transform().position(), {0, 0});

    r->transform().SetPosition({100, 200, 0}); // as code placing an object in the world does
    Layout();
    EXPECT_EQ(r->anchoredPosition, (Vector2{100, 200}));
    ExpectNear(r->transform().position(), {100, 200});

    r->anchorMin = r->anchorMax = {1, 1}; // the rectangle keeps its offset from new anchors
    Layout();
    ExpectNear(r->transform().position(), {820, 1480});

    r->transform().SetLocalPosition({0, 0, 0});
    r->anchoredPosition = {-10, -10}; // both moved: anchoredPosition wins
    Layout();
    ExpectNear(r->transform().position(), {710, 1270});
}

TEST_F(UiLayoutTest, RectanglePlacedBeforeItsFirstLayoutStaysWhereItWasPut) {
    auto* canvas = MakeCanvas();
    Layout();
    auto* placed = AddRect(canvas, "placed"); // an effect shown at a point of the canvas
    placed->transform().SetPosition({50, 60, 0});
    Layout();
    ExpectNear(placed->transform().position(), {50, 60});
}

namespace {
struct GridCase {
    const char* name;
    GridLayoutGroup::Axis axis;
    Vector2 area;
    std::vector<Vector2> expected; // anchoredPosition of each active child, pivot centred
};
} // namespace

TEST_F(UiLayoutTest, GridPlacesActiveChildrenInCellsFromTheUpperLeft) {
    const std::vector<GridCase> cases = {
        // 320 holds exactly three 100-wide cells with 10 between them.
        {"rows first",
         GridLayoutGroup::Axis::Horizontal,
         {320, 400},
         {{50, -25}, {160, -25}, {270, -25}, {50, -80}}},
        {"columns first",
         GridLayoutGroup::Axis::Vertical,
         {400, 110},
         {{50, -25}, {50, -80}, {160, -25}, {160, -80}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* canvas = MakeCanvas();
        auto* content = AddRect(canvas, "content");
        content->sizeDelta = c.area;
        auto* grid = content->gameObject().AddComponent<GridLayoutGroup>();
        grid->cellSize = {100, 50};
        grid->spacing = {10, 5};
        grid->startAxis = c.axis;
        std::vector<RectTransform*> cells;
        for (int i = 0; i < 5; ++i)
            cells.push_back(AddRect(&content->gameObject(), "cell" + std::to_string(i)));
        cells[1]->gameObject().SetActive(false); // takes no cell
        Layout();
        std::vector<Vector2> got;
        for (auto* cell : cells) {
            if (cell->gameObject().activeSelf()) got.push_back(cell->anchoredPosition);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(cells[4]->size(), (Vector2{100, 50}));
        // The first cell's upper-left corner is the content's.
        Vector3 corner = cells[0]->transform().position() + Vector3{-50, 25, 0};
        ExpectNear(corner, {360 - c.area.x / 2, 640 + c.area.y / 2});
        SceneObject::Destroy(canvas);
        Step();
    }
}

TEST_F(UiLayoutTest, SafeAreaFitsItsRectangleAndIgnoresAScreenWithoutSize) {
    auto* canvas = MakeCanvas();
    auto* panel = AddRect(canvas, "panel");
    panel->sizeDelta = {0, 0};
    panel->gameObject().AddComponent<SafeArea>();
    Layout();
    EXPECT_EQ(panel->size(), (Vector2{720, 1280})) << "a desktop's safe area is the whole canvas";

    SafeArea::SetDevice({0, 64, 720, 1152}, {720, 1280}); // a notch at the top, a bar below
    Layout();
    EXPECT_EQ(panel->size(), (Vector2{720, 1152}));
    ExpectNear(panel->transform().position(), {360, 64 + 576});

    RectTransform other;
    other.anchorMin = {0.25f, 0.25f};
    EXPECT_FALSE(SafeArea::Fit(other, {0, 0, 10, 10}, {0, 1280}));
    EXPECT_EQ(other.anchorMin, (Vector2{0.25f, 0.25f}));
}
