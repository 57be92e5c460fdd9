/*
 * Announces the target scene's name first and asks the engine for the load second, so subscribers
 * can react before the request.
 */
#include "util/SceneLoader.h"

#include "engine/scene/World.h"

eng::ReactiveProperty<std::string>& SceneLoader::TargetSceneName() {
    // Created on first use, so it is ready whichever static object asks first.
    static eng::ReactiveProperty<std::string> name;
    return name;
}

void SceneLoader::LoadScene(std::string_view targetSceneName) {
    TargetSceneName().SetValue(std::string(targetSceneName));
    eng::World::Current().LoadScene(targetSceneName);
}
