#pragma once

#include "engine/reactive/ReactiveProperty.h"

#include <string>
#include <string_view>

// Scene changes go through here, so that per-scene managers hear of them before the old
// scene goes (the dialog manager forgets its dialogs on each new name).
class SceneLoader {
public:
    // The scene asked for last; notifies only when it changes. Process-wide.
    static eng::ReactiveProperty<std::string>& TargetSceneName();
    // Sets the name, then loads the scene at the end of the frame.
    static void LoadScene(std::string_view targetSceneName);
    // The same, for callers that hold no loader.
    static void LoadSceneStatic(std::string_view targetSceneName) { LoadScene(targetSceneName); }
};
