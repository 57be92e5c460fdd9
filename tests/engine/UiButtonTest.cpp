#include "engine/input/Input.h"
#include "engine/reactive/Signal.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
class UiButtonTest : public EngineTest {
protected:
    SceneObject* MakeCanvas(int sortingOrder = 0) {
        auto* o = SceneObject::Create("Canvas");
        o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        o->AddComponent<RectTransform>();
        return o;
    }
    // A button of `size` centred at canvas point `at`, recording its clicks in `clicks`.
    Button* MakeButton(SceneObject* canvas, const std::string& name, Vector2 at, Vector2 size) {
        auto* o = SceneObject::Create(name, &canvas->transform());
        auto* rect = o->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = at;
        rect->sizeDelta = size;
        o->AddComponent<Image>();
        auto* button = o->AddComponent<Button>();
        button->onClick.Subscribe([this, name] { clicks.push_back(name); });
        button->onPointerDown.Subscribe(
            [this, name](const PointerEvent&) { downs.push_back(name); });
        return button;
    }
    void Press(Vector2 p) {
        UiLayout::Apply(world());
        Input::PushPointer({PointerEvent::Phase::Down, 0, p});
        Step();
    }
    void Release(Vector2 p) {
        Input::PushPointer({PointerEvent::Phase::Up, 0, p});
        Step();
    }
    void Tap(Vector2 p) {
        Press(p);
        Release(p);
    }

    std::vector<std::string> clicks, downs;
};
using Names = std::vector<std::string>;
} // namespace

TEST_F(UiButtonTest, TapGoesToTheTopMostButtonUnderThePointer) {
    auto* canvas = MakeCanvas();
    MakeButton(canvas, "below", {300, 300}, {200, 200});
    MakeButton(canvas, "above", {400, 300}, {200, 200}); // a later sibling is drawn on top
    Tap({350, 300});
    Tap({220, 300});
    Tap({600, 600});
    EXPECT_EQ(clicks, (Names{"above", "below"}));
    EXPECT_EQ(downs, (Names{"above", "below"}));
}

TEST_F(UiButtonTest, HigherCanvasOrderIsOnTopWhateverTheHierarchy) {
    auto* front = MakeCanvas(5);
    auto* back = MakeCanvas(0); // later in the hierarchy, but sorted below
    MakeButton(front, "front", {360, 640}, {100, 100});
    MakeButton(back, "back", {360, 640}, {300, 300});
    Tap({360, 640});
    Tap({360, 750});
    EXPECT_EQ(clicks, (Names{"front", "back"}));
}

TEST_F(UiButtonTest, NonInteractableButtonOnTopCatchesThePointerAndFiresNothing) {
    auto* canvas = MakeCanvas();
    MakeButton(canvas, "below", {360, 640}, {200, 200});
    auto* cover = MakeButton(canvas, "cover", {360, 640}, {200, 200});
    cover->interactable = false;
    Press({360, 640});
    EXPECT_FALSE(cover->pressed());
    EXPECT_EQ(cover->gameObject().GetComponent<Image>()->color, Color::white());
    Release({360, 640});
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(downs.empty());

    cover->interactable = true;
    Tap({360, 640});
    EXPECT_EQ(clicks, (Names{"cover"}));
}

TEST_F(UiButtonTest, PressTintsTheImageUntilReleasedAndReleaseElsewhereIsNoClick) {
    auto* canvas = MakeCanvas();
    auto* button = MakeButton(canvas, "b", {360, 640}, {200, 100});
    auto* image = button->gameObject().GetComponent<Image>();
    image->color = {1, 0.5f, 0, 1};
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    Press({360, 640});
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(image->color, (Color{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(downs, (Names{"b"}));
    Release({360, 900});
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(clicks.empty());

    Press({360, 640});
    button->gameObject().SetActive(false); // a dialog closing under the finger
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0, 1}));
    Release({360, 640});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiButtonTest, HitTestFollowsRotationAndScale) {
    auto* canvas = MakeCanvas();
    auto* button = MakeButton(canvas, "b", {360, 640}, {200, 40});
    button->transform().SetLocalRotation(90); // now 40 wide and 200 tall
    UiLayout::Apply(world());
    EXPECT_TRUE(button->HitTest({360, 720}));
    EXPECT_FALSE(button->HitTest({440, 640}));

    button->transform().SetLocalRotation(0);
    button->transform().SetLocalScale({2, 2, 1});
    EXPECT_TRUE(button->HitTest({550, 640}));
    button->transform().SetLocalScale({0, 0, 1}); // collapsed: covers nothing
    EXPECT_FALSE(button->HitTest({360, 640}));
}

TEST(Signal, ListenersRunInOrderAndMayLeaveDuringANotification) {
    Signal<int> signal;
    std::vector<int> seen;
    Subscription first;
    first = signal.Subscribe([&](int v) {
        seen.push_back(v);
        first.Dispose();
    });
    signal.Subscribe([&](int v) { seen.push_back(v * 10); });
    signal.Invoke(1);
    signal.Invoke(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(signal.listenerCount(), 1u);
}

TEST_F(UiButtonTest, ClickSubscriptionBoundToAnObjectEndsWithIt) {
    auto* canvas = MakeCanvas();
    auto* button = MakeButton(canvas, "b", {360, 640}, {200, 100});
    auto* listener = SceneObject::Create("listener");
    int heard = 0;
    button->onClick.Subscribe([&] { ++heard; }).AddTo(*listener);
    Tap({360, 640});
    SceneObject::Destroy(listener);
    Step();
    Tap({360, 640});
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(clicks.size(), 2u);
}
