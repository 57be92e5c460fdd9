/*
 * Tests how pointer and key events reach the scene. Events are pushed first and take effect in the
 * frame stepped after them; Square targets then append their object's name and the event to the
 * shared g_events list, which the fixture clears for each test. The list is compared in order, so
 * the sequence down, up, click is checked too. The last test looks at the world's list of targets
 * instead of sending events.
 */
#include "engine/input/Input.h"

#include "support/EngineFixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
std::vector<std::string> g_events;

// A square target of 100 units at its object's world position.
struct Square : PointerTarget {
    bool HitTest(Vector2 p) const override {
        Vector3 c = transform().position();
        // The edges count as inside: a square at x = 100 takes 50 to 150.
        return p.x >= c.x - 50 && p.x <= c.x + 50 && p.y >= c.y - 50 && p.y <= c.y + 50;
    }
    void OnPointerDown(const PointerEvent&) override {
        g_events.push_back(gameObject().name() + ".down");
    }
    void OnPointerUp(const PointerEvent&) override {
        g_events.push_back(gameObject().name() + ".up");
    }
    void OnPointerClick(const PointerEvent&) override {
        g_events.push_back(gameObject().name() + ".click");
    }
};

class InputTest : public EngineTest {
protected:
    InputTest() { g_events.clear(); }
    Square* Make(const char* name, Transform* parent, Vector3 at) {
        auto* o = SceneObject::Create(name, parent);
        // Set after the parent, as a world position, which is what HitTest compares with.
        o->transform().SetPosition(at);
        return o->AddComponent<Square>();
    }
    void Tap(Vector2 down, Vector2 up) {
        // Both events wait for the same frame, which has to handle them in the order pushed.
        Input::PushPointer({PointerEvent::Phase::Down, 0, down});
        Input::PushPointer({PointerEvent::Phase::Up, 0, up});
        Step();
    }
};
} // namespace

TEST_F(InputTest, PointerGoesToTheTopMostTargetAndAClickNeedsTheSameTarget) {
    auto* root = SceneObject::Create("root");
    Make("under", &root->transform(), {100, 100, 0});
    Make("over", &root->transform(), {120, 100, 0}); // later sibling: drawn on top
    // x = 110 lies in both squares, 50 to 150 and 70 to 170, so the drawing order decides.
    Tap({110, 100}, {110, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"over.down", "over.up", "over.click"}));

    g_events.clear();
    // x = 60 lies only in the lower square. The release is outside both, yet the pressed target
    // still gets its up.
    Tap({60, 100}, {300, 300});
    EXPECT_EQ(g_events, (std::vector<std::string>{"under.down", "under.up"}))
        << "released elsewhere: no click";
}

TEST_F(InputTest, InactiveAndNonRaycastTargetsAreSkipped) {
    auto* a = Make("a", nullptr, {100, 100, 0});
    auto* b = Make("b", nullptr, {100, 100, 0});
    b->raycastTarget = false;
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(g_events.front(), "a.down");
    g_events.clear();
    a->gameObject().SetActive(false);
    Tap({100, 100}, {100, 100});
    EXPECT_TRUE(g_events.empty());
}

TEST_F(InputTest, BackKeyReadsAsDownForOneFrame) {
    Input::PushBackKey();
    Step();
    EXPECT_TRUE(Input::GetBackKeyDown());
    Step();
    EXPECT_FALSE(Input::GetBackKeyDown());
}

// A tap looks only at the world's list of targets, so the list must hold exactly the live
// targets that are enabled on active objects, through every way of leaving and coming back.
TEST_F(InputTest, TheTargetListHoldsOnlyLiveTargetsThatCanBeHit) {
    auto listed = [&] {
        std::vector<std::string> names;
        for (PointerTarget* t : world().pointerTargets())
            names.push_back(t->gameObject().name());
        // Sorted because the test is about which targets are listed, not in what order.
        std::sort(names.begin(), names.end());
        return names;
    };
    auto* parent = SceneObject::Create("parent");
    auto* child = Make("child", &parent->transform(), {0, 0, 0});
    auto* disabled = Make("disabled", nullptr, {0, 0, 0});
    auto* destroyed = Make("destroyed", nullptr, {0, 0, 0});
    auto* hidden = SceneObject::Create("hidden");
    hidden->SetActive(false);
    // Created under an inactive parent, so it must not enter the list in the first place.
    Make("never", &hidden->transform(), {0, 0, 0});
    SceneObject::Create("plain"); // no target at all
    EXPECT_EQ(listed(), (std::vector<std::string>{"child", "destroyed", "disabled"}));

    parent->SetActive(false);
    disabled->SetEnabled(false);
    SceneObject::Destroy(&destroyed->gameObject());
    // Carries out the pending Destroy; switching off the parent and the component needs no object
    // to be removed.
    Step();
    EXPECT_TRUE(listed().empty());

    parent->SetActive(true);
    disabled->SetEnabled(true);
    SceneObject::Destroy(child); // a component alone
    // Still listed: a destroyed component leaves only when the next frame is stepped.
    EXPECT_EQ(listed(), (std::vector<std::string>{"child", "disabled"}));
    Step();
    EXPECT_EQ(listed(), (std::vector<std::string>{"disabled"}));
}
