/*
 * Pins down when observers run: on subscribing, on a change of value, once per engine frame, or
 * inside another notification. Properties and signals are driven directly by SetValue and Invoke,
 * while the frame stream and object-bound subscriptions need Step to run the engine. The lambdas
 * record into locals, and what they recorded is then compared.
 */
#include "engine/reactive/FrameStream.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Signal.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

TEST(ReactiveProperty, DeliversCurrentValueOnSubscribeAndOnlyChangesAfter) {
    ReactiveProperty<int> p(3);
    std::vector<int> seen;
    auto sub = p.Subscribe([&](int v) { seen.push_back(v); });
    p.SetValue(3);
    p.SetValue(4);
    p.SetValue(4);
    sub.Dispose();
    p.SetValue(5);
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));
}

TEST(ReactiveProperty, ObserverMayDisposeItselfOrSubscribeAnotherDuringANotification) {
    ReactiveProperty<int> p;
    std::vector<int> seen;
    Subscription self;
    // The first delivery, 0, runs inside Subscribe, before self is assigned, so the lambda may
    // dispose self only on a later value.
    self = p.Subscribe([&](int v) {
        seen.push_back(v);
        if (v == 1) self.Dispose();
    });
    p.SetValue(1);
    p.SetValue(2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(p.ObserverCount(), 0u);
}

class ReactiveBinding : public EngineTest {};

TEST_F(ReactiveBinding, SubscriptionEndsWithItsObject) {
    ReactiveProperty<int> p;
    int calls = 0;
    auto* o = SceneObject::Create("o");
    p.Subscribe([&](int) { ++calls; }).AddTo(*o);
    SceneObject::Destroy(o);
    Step();
    p.SetValue(1);
    EXPECT_EQ(calls, 1) << "only the delivery on subscribe";
}

TEST_F(ReactiveBinding, FrameStreamFiresWhileActiveWithFiltersAndChangesOnly) {
    auto* o = SceneObject::Create("o");
    int frame = 0;
    std::vector<int> seen;
    // Over six frames Select yields 0, 1, 1, 2, 2, 3; dropping repeats leaves 0, 1, 2, 3, and
    // Where removes the 2.
    EveryUpdate(*o)
        .Select([&](Unit) { return ++frame / 2; })
        .DistinctUntilChanged()
        .Where([](const int& v) { return v != 2; })
        .Subscribe([&](const int& v) { seen.push_back(v); });
    Step(6);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
    o->SetActive(false);
    Step(4);
    EXPECT_EQ(frame, 6);
    o->SetActive(true);
    SceneObject::Destroy(o);
    Step(3);
    EXPECT_EQ(frame, 7) << "fires in the frame of destruction, then never";
}

// A notification walks the listeners in place: one disposed by an earlier listener is skipped,
// one added waits for the next notification, and a notification from inside a listener (of
// the same signal) reaches each listener still alive.
TEST(Signal, ListenersDisposedOrAddedDuringANotificationWaitForItsEnd) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Subscription b, d;
    auto a = signal.Subscribe([&](int v) {
        calls.push_back("a" + std::to_string(v));
        // Only Invoke(1) goes past this point; the nested Invoke(2) returns here, which stops
        // endless recursion.
        if (v != 1) return;
        b.Dispose();
        d = signal.Subscribe([&](int w) { calls.push_back("d" + std::to_string(w)); });
        signal.Invoke(2);
    });
    b = signal.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    auto c = signal.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    signal.Invoke(1);
    // The nested pass gives a2, c2 and d2 before the outer one resumes with c1. There is no d1,
    // because d joined during the outer pass.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "c2", "d2", "c1"}));
    EXPECT_EQ(signal.listenerCount(), 3u);
    calls.clear();
    signal.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a3", "c3", "d3"}));
}
