/*
 * Checks the life of scene objects: when component hooks run, when destruction and scene loads
 * take effect, and how lookups, transforms and sibling order behave. Recorder components append
 * their hooks to one global list, which the tests read and empty through Calls between steps.
 * Activation hooks run inside the call that causes them, whereas Start and the updates need a
 * frame, and destruction waits for a frame's end. Many tests step by only 0.001 s, which is too
 * short for a fixed step and keeps FixedUpdate out of the expected lists.
 */
#include "engine/core/Log.h"
#include "engine/resources/Templates.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
// Shared by all recorders, so it holds the order of hooks across objects as well as within one.
std::vector<std::string> g_calls;

// Records every hook it receives, prefixed with its object's name.
class Recorder : public Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Reads the name when the hook runs, so the owning object must still be alive even in
    // OnDestroy.
    void Note(const char* hook) { g_calls.push_back(gameObject().name() + "." + hook); }
};

using Names = std::vector<std::string>;

class SceneTest : public EngineTest {
protected:
    // The list outlives each test, so entries left by an earlier one are dropped here.
    SceneTest() { g_calls.clear(); }
    // Returns the hooks noted since the last call and empties the list. Tests also call it just to
    // discard what their setup recorded.
    Names Calls() {
        auto c = g_calls;
        g_calls.clear();
        return c;
    }
};

} // namespace

TEST_F(SceneTest, HooksRunInOrderAcrossFramesUntilDestruction) {
    auto* a = SceneObject::Create("a");
    a->AddComponent<Recorder>();
    // Both hooks have run by the time AddComponent returns, with no frame in between.
    EXPECT_EQ(Calls(), (Names{"a.Awake", "a.OnEnable"}));

    // A frame of 0.02 s is long enough for one fixed step, which runs after Start and before
    // Update.
    Step(1, 0.02f);
    EXPECT_EQ(Calls(), (Names{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    SceneObject::Destroy(a);
    EXPECT_TRUE(Calls().empty()) << "destruction waits for the end of the frame";
    Step(1, 0.001f);
    // The doomed object still gets this frame's updates; its last two hooks follow them.
    EXPECT_EQ(Calls(), (Names{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, CreationIsDeferredUntilFirstActivation) {
    auto* parent = SceneObject::Create("p");
    // Switched off before the child exists, so adding the recorder below it triggers no hook.
    parent->SetActive(false);
    auto* child = SceneObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>();
    Step();
    EXPECT_TRUE(Calls().empty());

    parent->SetActive(true);
    EXPECT_EQ(Calls(), (Names{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(Calls(), (Names{"c.OnDisable"}));
    parent->SetActive(true);
    EXPECT_EQ(Calls(), (Names{"c.OnEnable"})) << "Awake runs once";
    Step(1, 0.001f);
    // Start comes once, in the first frame the component is active, although it was enabled twice
    // before.
    EXPECT_EQ(Calls(), (Names{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(SceneTest, TemplateTreeGetsHooksOnlyOnceBuiltAndInactiveChildrenWait) {
    Templates::Register("Test/Pair", [](SceneObject& root) {
        root.AddComponent<Recorder>();
        auto* hidden = SceneObject::Create("hidden", &root.transform());
        hidden->SetActive(false);
        hidden->AddComponent<Recorder>();
        // Noted as the builder's last act, so a hook run during the build would stand before
        // "built" in the list. The hidden child's recorder adds nothing, as its Awake waits for
        // activation.
        g_calls.push_back("built");
    });
    auto* holder = SceneObject::Create("holder");
    SceneObject* made = SceneObject::Instantiate("Test/Pair", &holder->transform());
    ASSERT_NE(made, nullptr);
    // The object is named after the last part of the template's path.
    EXPECT_EQ(made->name(), "Pair");
    EXPECT_EQ(made->transform().parent(), &holder->transform());
    EXPECT_EQ(Calls(), (Names{"built", "Pair.Awake", "Pair.OnEnable"}));
}

TEST_F(SceneTest, MissingTemplateLogsAndYieldsNull) {
    LogCapture log;
    EXPECT_EQ(SceneObject::Instantiate("Nope/Missing"), nullptr);
    EXPECT_EQ(log.Count("Nope/Missing", Log::Level::Error), 1);
}

TEST_F(SceneTest, RefsTestFalseOnlyAfterTheFrameEnds) {
    auto* o = SceneObject::Create("o");
    auto* r = o->AddComponent<Recorder>();
    Ref<SceneObject> ref(o);
    Ref<Recorder> comp(r);
    // Converting to a reference of the base type must keep tracking the same component, so base
    // has to turn false along with comp.
    Ref<Component> base = comp;
    SceneObject::Destroy(o);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(comp);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(base);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(SceneTest, DestroyingAComponentLeavesItsObject) {
    auto* o = SceneObject::Create("o");
    Ref<Recorder> r(o->AddComponent<Recorder>());
    SceneObject::Destroy(r.get());
    // A destroyed component disappears in two stages: lookups miss it at once, and references turn
    // false after the frame.
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr) << "a pending destruction is not found";
    Step();
    EXPECT_FALSE(r);
    EXPECT_TRUE(Ref<SceneObject>(o));
}

TEST_F(SceneTest, SceneLoadReplacesAllButSurvivingObjects) {
    World::RegisterScene("One", [] { SceneObject::Create("one")->AddComponent<Recorder>(); });
    World::RegisterScene("Two", [] { SceneObject::Create("two")->AddComponent<Recorder>(); });
    // Loads at once, unlike LoadScene, so "one" can be found below without a step.
    world().LoadSceneNow("One");
    auto* keeper = SceneObject::Create("keeper");
    keeper->AddComponent<Recorder>();
    SceneObject::DontDestroyOnLoad(keeper);
    Ref<SceneObject> one(SceneObject::Find("one"));
    Step();
    // Drops the hooks of the setup, so the positions compared below concern the scene change
    // alone.
    Calls();

    world().LoadScene("Two");
    EXPECT_TRUE(one) << "loading waits for the end of the frame";
    Step(1, 0.001f);
    EXPECT_FALSE(one);
    EXPECT_NE(SceneObject::Find("keeper"), nullptr);
    EXPECT_NE(SceneObject::Find("two"), nullptr);
    EXPECT_EQ(world().activeSceneName(), "Two");
    auto calls = Calls();
    auto pos = [&](const std::string& s) {
        // An absent entry gives calls.size(), so the order check fails if "one.OnDestroy" was not
        // recorded.
        return std::find(calls.begin(), calls.end(), s) - calls.begin();
    };
    EXPECT_LT(pos("one.OnDestroy"), pos("two.Awake"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "keeper.OnDestroy"), 0);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorAndNothingChanges) {
    LogCapture log;
    SceneObject::Create("stay");
    world().LoadScene("Nowhere");
    // Scene loads wait for the end of a frame, so the step gives the request its chance to act
    // before "stay" is looked up.
    Step();
    EXPECT_NE(SceneObject::Find("stay"), nullptr);
    EXPECT_EQ(log.Count("Nowhere", Log::Level::Error), 1);
}

TEST_F(SceneTest, LookupsInChildrenParentsAndAcrossTheScene) {
    // A type local to this test, so the scene-wide search can match only the one added to leaf.
    struct Marker : Component {};
    auto* root = SceneObject::Create("root");
    auto* mid = SceneObject::Create("mid", &root->transform());
    auto* leaf = SceneObject::Create("leaf", &mid->transform());
    auto* m = leaf->AddComponent<Marker>();
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
    // The search upwards begins at the object itself, so leaf gets its own transform and not that
    // of mid.
    EXPECT_EQ(leaf->GetComponentInParent<Transform>(), &leaf->transform());
    EXPECT_EQ(SceneObject::FindObjectOfType<Marker>(), m);

    // leaf keeps its own active flag but is now inactive through its parent. Searches skip it
    // unless their argument asks for inactive objects too.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), m);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 1u);
    EXPECT_EQ(SceneObject::FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(SceneObject::Find("leaf"), nullptr) << "Find sees active objects only";
}

TEST_F(SceneTest, WorldTransformComposesScaleRotationAndPosition) {
    auto* parent = SceneObject::Create("parent");
    parent->transform().SetLocalPosition({100, 0, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    auto* child = SceneObject::Create("child", &parent->transform());
    child->transform().SetLocalPosition({10, 0, 0});
    // Scale comes first, then rotation, then position: (10, 0) doubles to (20, 0), turns by 90
    // degrees to (0, 20) and moves by (100, 0) to (100, 20).
    Vector3 p = child->transform().position();
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 20, 1e-4) << "counter-clockwise, y up";
    EXPECT_NEAR(child->transform().rotation(), 90, 1e-4);

    // Sets a world position, so the local one is worked out backwards through the parent: (-100,
    // 0) turns back to (0, 100) and halves to (0, 50).
    child->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(child->transform().position().x, 0, 1e-4);
    EXPECT_NEAR(child->transform().position().y, 0, 1e-4);

    child->transform().SetParent(nullptr);
    EXPECT_NEAR(child->transform().position().x, 0, 1e-4);
    // With no parent left to supply the factor of 2, the child's own scale has to take it over.
    EXPECT_NEAR(child->transform().lossyScale().x, 2, 1e-4) << "world scale stays when reparented";
}

TEST_F(SceneTest, SiblingOrderCanBeChanged) {
    auto* root = SceneObject::Create("root");
    for (const char* n : {"a", "b", "c"})
        SceneObject::Create(n, &root->transform());
    auto& t = root->transform();
    // Turns a, b, c into b, c, a; moving index 2 to index 0 further down restores a, b, c.
    t.GetChild(0)->SetAsLastSibling();
    EXPECT_EQ(t.GetChild(0)->gameObject().name(), "b");
    EXPECT_EQ(t.GetChild(2)->gameObject().name(), "a");
    EXPECT_EQ(t.GetChild(2)->GetSiblingIndex(), 2);
    t.GetChild(2)->SetSiblingIndex(0);
    EXPECT_EQ(t.GetChild(0)->gameObject().name(), "a");
    // An index past the last child yields null.
    EXPECT_EQ(t.GetChild(3), nullptr);
}

TEST_F(SceneTest, ReparentingUnderAnInactiveParentDisables) {
    auto* off = SceneObject::Create("off");
    off->SetActive(false);
    auto* o = SceneObject::Create("o");
    o->AddComponent<Recorder>();
    Calls();
    o->transform().SetParent(&off->transform());
    EXPECT_FALSE(o->activeInHierarchy());
    EXPECT_TRUE(o->activeSelf());
    // The hook runs inside SetParent, without a frame. The object's own flag stays on, as only its
    // place in the hierarchy changed.
    EXPECT_EQ(Calls(), (Names{"o.OnDisable"}));
}

TEST_F(SceneTest, DisabledComponentGetsNoUpdates) {
    auto* o = SceneObject::Create("o");
    auto* r = o->AddComponent<Recorder>();
    // Lets the component start first, so the list checked below holds nothing but the effect of
    // disabling it.
    Step(1, 0.001f);
    Calls();
    r->SetEnabled(false);
    Step(1, 0.001f);
    EXPECT_EQ(Calls(), (Names{"o.OnDisable"}));
}

// The world's start list holds a component only until it starts or is found switched off;
// its activation or enabling queues it again. So the components of a long run, started or
// parked in a pool, are not looked at again frame after frame.
TEST_F(SceneTest, OnlyComponentsAboutToStartWaitInTheStartList) {
    // Sets up three cases: a component that will start, one whose object is switched off, and one
    // that is itself disabled on an active object.
    SceneObject::Create("on")->AddComponent<Recorder>();
    auto* parked = SceneObject::Create("parked");
    parked->AddComponent<Recorder>();
    parked->SetActive(false);
    auto* off = SceneObject::Create("off");
    auto* disabled = off->AddComponent<Recorder>();
    disabled->SetEnabled(false);
    Step(1, 0.001f);
    EXPECT_EQ(world().pendingStarts(), 0u) << "started or switched off, none waits";
    auto calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "on.Start"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "parked.Start"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "off.Start"), 0);

    Step(5, 0.001f);
    EXPECT_EQ(world().pendingStarts(), 0u);
    parked->SetActive(true);
    disabled->SetEnabled(true);
    // Checked before the next frame, since that frame starts the queued components and empties the
    // list again.
    EXPECT_GT(world().pendingStarts(), 0u);
    Step(1, 0.001f);
    calls = Calls();
    struct Case {
        const char* start;
        long times;
    };
    // Calls emptied the list after the first frame, so 0 for "on.Start" means it did not start a
    // second time, while the other two now start for the first time.
    for (const Case& c : {Case{"on.Start", 0}, Case{"parked.Start", 1}, Case{"off.Start", 1}})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), c.start), c.times) << c.start;
    EXPECT_EQ(world().pendingStarts(), 0u);

    // Queued, then destroyed before its first frame: it never starts and leaves no trace.
    auto* doomed = SceneObject::Create("doomed");
    doomed->AddComponent<Recorder>();
    SceneObject::Destroy(doomed);
    // The object is destroyed at the end of the first frame, yet that frame must not start it; the
    // second shows that nothing of it stays queued.
    Step(2, 0.001f);
    calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "doomed.Start"), 0);
    EXPECT_EQ(world().pendingStarts(), 0u);
}
