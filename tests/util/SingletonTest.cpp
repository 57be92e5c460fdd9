/*
 * Exercises three singleton bases: how an instance comes into being, what its object is called,
 * when Init runs, and what outlives a scene load or a shutdown. The fixture makes scene A current,
 * and Reload loads it again so that a test can tell kept objects from those that go with their
 * scene.
 */
#include "support/EngineFixture.h"
#include "util/PersistentSingleton.h"
#include "util/QorvSingleton.h"
#include "util/SingletonComponent.h"

using namespace eng;
using testing_support::EngineTest;

// Outside any namespace: the created object's name carries the full type name.
class KeptManager : public SingletonComponent<KeptManager> {
public:
    int inits = 0;
    void Init() override {
        SingletonComponent::Init();
        ++inits;
    }
    // Reads the pointer directly, because instance() would create the object when there is none
    // and so change the answer.
    static bool Registered() { return static_cast<bool>(m_Instance); }

protected:
    // Keeps the object across scene loads; SceneManagerLike leaves this alone and is destroyed
    // with its scene.
    bool isDontDestroy() const override { return true; }
};

class SceneManagerLike : public SingletonComponent<SceneManagerLike> {
public:
    int inits = 0;
    void Init() override { ++inits; }
};

class Host : public PersistentSingleton<Host> {};

namespace QorvLib {
class PropertyLike : public QorvSingleton<PropertyLike> {
public:
    static bool Registered() { return static_cast<bool>(_instance); }
};
} // namespace QorvLib

class SingletonTest : public EngineTest {
protected:
    SingletonTest() {
        World::RegisterScene("A", [] {});
        world().LoadSceneNow("A");
    }
    void Reload() {
        world().LoadScene("A");
        Step();
    }
};

TEST_F(SingletonTest, FirstAccessCreatesNamedObjectRunsInitOnceAndSurvivesLoads) {
    KeptManager* m = KeptManager::instance();
    EXPECT_EQ(m->gameObject().name(), "Singleton of KeptManager");
    EXPECT_EQ(KeptManager::instance(), m);
    EXPECT_EQ(m->inits, 1);
    Reload();
    EXPECT_EQ(KeptManager::instance(), m);
    EXPECT_EQ(m->inits, 1);
}

TEST_F(SingletonTest, PlacedInstanceRegistersItselfAndGetsNoInit) {
    auto* placed = SceneObject::Create("placed")->AddComponent<SceneManagerLike>();
    EXPECT_EQ(SceneManagerLike::instance(), placed);
    EXPECT_EQ(placed->inits, 0);
}

TEST_F(SingletonTest, SecondCopyIsIgnoredAndKeptAlive) {
    auto* first = SceneObject::Create("first")->AddComponent<SceneManagerLike>();
    // A Ref can be tested after the object is gone, where a raw pointer would dangle.
    Ref<SceneManagerLike> second(SceneObject::Create("second")->AddComponent<SceneManagerLike>());
    Step();
    EXPECT_EQ(SceneManagerLike::instance(), first);
    EXPECT_TRUE(second);
}

TEST_F(SingletonTest, InstanceDestroyedWithItsSceneIsCreatedAfreshWithInit) {
    Ref<SceneManagerLike> old(SceneManagerLike::instance());
    Reload();
    EXPECT_FALSE(old);
    // The new pointer is not compared with the old address, which a fresh object might happen to
    // reuse; inits == 1 shows that it was created on access.
    SceneManagerLike* fresh = SceneManagerLike::instance();
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->inits, 1);
}

TEST_F(SingletonTest, ApplicationQuitClearsRegisteredInstances) {
    // Without these accesses the checks after Shutdown could pass with nothing ever registered.
    KeptManager::instance();
    QorvLib::PropertyLike::instance();
    EXPECT_TRUE(KeptManager::Registered());
    world().Shutdown();
    EXPECT_FALSE(KeptManager::Registered());
    EXPECT_FALSE(QorvLib::PropertyLike::Registered());
}

TEST_F(SingletonTest, PersistentSingletonUsesTheBareClassNameAndSurvives) {
    Host* h = Host::Instance();
    EXPECT_EQ(h->gameObject().name(), "Host");
    Reload();
    EXPECT_EQ(Host::Instance(), h);
}

TEST_F(SingletonTest, QorvSingletonNamesWithNamespaceAndKeepsOnlyWhatItCreated) {
    auto* q = QorvLib::PropertyLike::instance();
    EXPECT_EQ(q->gameObject().name(), "QorvLib.PropertyLike(Singleton)");
    Reload();
    EXPECT_EQ(QorvLib::PropertyLike::instance(), q);
}
