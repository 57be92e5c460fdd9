/*
 * Checks that asking SceneLoader for a scene loads it whether or not the name differs from the
 * current target, while subscribers to the target name hear only a change. The cases run in order
 * under one subscription, so each builds on the ones before it.
 */
#include "util/SceneLoader.h"

#include "engine/scene/SceneObject.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace {

class SceneLoaderTest : public testing_support::EngineTest {
protected:
    SceneLoaderTest() {
        for (const char* name : {"LoaderSceneA", "LoaderSceneB"})
            eng::World::RegisterScene(name, [] { eng::SceneObject::Create("Marker"); });
    }
};

TEST_F(SceneLoaderTest, TheTargetNameNotifiesOnlyWhenANewSceneIsAskedFor) {
    std::vector<std::string> heard;
    auto subscription = SceneLoader::TargetSceneName().Subscribe(
        [&heard](const std::string& n) { heard.push_back(n); });
    heard.clear(); // the current name, delivered at once
    struct Case {
        void (*load)(std::string_view);
        const char* scene;
        // Everything heard since the clear, not this case's share alone: the second and third
        // loads repeat LoaderSceneA and add nothing.
        std::vector<std::string> heard;
    } cases[] = {
        {SceneLoader::LoadScene, "LoaderSceneA", {"LoaderSceneA"}},
        {SceneLoader::LoadScene, "LoaderSceneA", {"LoaderSceneA"}},
        {SceneLoader::LoadSceneStatic, "LoaderSceneA", {"LoaderSceneA"}},
        {SceneLoader::LoadSceneStatic, "LoaderSceneB", {"LoaderSceneA", "LoaderSceneB"}},
    };
    for (const Case& c : cases) {
        c.load(c.scene);
        Step();
        EXPECT_EQ(world().activeSceneName(), c.scene) << "loaded either way";
        EXPECT_EQ(heard, c.heard);
    }
    // The callback refers to the local vector, so the subscription ends while that vector still
    // exists.
    subscription.Dispose();
}

} // namespace
