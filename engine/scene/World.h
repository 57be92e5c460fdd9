#pragma once

#include "engine/core/Object.h"
#include "engine/reactive/Subscription.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Component;
class PointerTarget;
class SceneObject;
class Transform;

// Everything the scene graph holds for one engine instance: the loaded scene's roots, the
// roots that survive scene loads, every component, routine and per-frame stream, and what is
// waiting for the end of the frame (destruction, the next scene). The engine's frame loop
// drives it through the phase functions below, in the order they are declared.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();

    // --- scenes
    using SceneBuilder = std::function<void()>;
    static void RegisterScene(std::string name, SceneBuilder builder);
    static bool HasScene(std::string_view name);
    // Loads at the end of this frame, replacing every object not kept across loads.
    void LoadScene(std::string_view name);
    // Loads now (start-up, tests).
    void LoadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return _sceneName; }

    // --- frame phases
    void BeginFrame(float realDelta, double realNow);
    void RunFixedSteps();
    void RunUpdate();
    void RunRoutines();
    void RunLateUpdate();
    void RunGui();
    void RunEndOfFrame();
    void FinishFrame(); // deferred destruction, then a pending scene load

    // Calls OnApplicationQuit everywhere, then destroys every object.
    void Shutdown();

    // --- used by the scene graph
    SceneObject* CreateObject(std::string name, Transform* parent);
    void Register(Component* component);
    void OnAttached(Component* component);
    void RequestDestroy(SceneObject* object);
    void RequestDestroy(Component* component);
    void MarkPersistent(SceneObject* object);
    // Kept in step with the target's enable hooks, and unlisted when it is destroyed.
    void ListPointerTarget(PointerTarget* target, bool listed);
    // Objects created while this is above 0 get their hooks when the outermost build ends.
    void BeginBuild() { ++_buildDepth; }
    void EndBuild(SceneObject* root);
    bool building() const { return _buildDepth > 0; }
    void Activate(SceneObject* object);   // became active in the hierarchy
    void Deactivate(SceneObject* object); // became inactive in the hierarchy
    SceneObject* FindByName(std::string_view name) const;
    template <class T> std::vector<T*> ComponentsOfType() const {
        std::vector<T*> out;
        for (Component* c : _components) {
            if (auto t = dynamic_cast<T*>(c)) out.push_back(t);
        }
        return out;
    }
    // The pointer targets whose OnEnable has run and OnDisable not since: enabled, on an active
    // object, alive. A tap looks at these, not at every component of a long run.
    const std::vector<PointerTarget*>& pointerTargets() const { return _pointerTargets; }
    const std::vector<std::unique_ptr<SceneObject>>& sceneRoots() const { return _sceneRoots; }
    const std::vector<std::unique_ptr<SceneObject>>& persistentRoots() const {
        return _persistentRoots;
    }
    std::vector<std::unique_ptr<SceneObject>>& RootsOf(SceneObject* root);

    // --- routines
    RoutineHandle StartRoutine(Component* owner, Routine routine, RoutineState* parent = nullptr);
    void StopRoutine(RoutineState* state);
    void StopRoutinesOf(Component* owner);
    unsigned long phaseTick() const { return _phaseTick; }
    // Components waiting for their Start: queued when they become active and enabled, gone
    // from the list once started or found inactive.
    std::size_t pendingStarts() const { return _pendingStart.size(); }

    // --- per-frame streams: `tick` runs once per frame while `owner` is active
    Subscription AddFrameStream(SceneObject* owner, std::function<void()> tick);

private:
    friend class Component;
    struct FrameStream;
    void RunPendingStarts();
    void QueueStart(Component* component);
    void EachActive(void (Component::*hook)());
    void CallAwakeAndEnable(SceneObject* object);
    void DestroyNow(SceneObject* object);
    void DestroyNow(Component* component);
    void CallDestroyHooks(SceneObject* object);
    void CallDestroyHooks(Component* component);
    void Unregister(Component* component);
    void CompactComponents();
    void Resume(const std::shared_ptr<RoutineState>& state);
    static void ListRoutine(Component& owner, RoutineState& state);
    static void UnlistRoutine(Component& owner, RoutineState& state);
    void Finish(RoutineState* state);
    void ResumeWhere(const std::function<bool(RoutineState&)>& ready);

    std::string _sceneName;
    std::string _pendingScene;
    std::vector<std::unique_ptr<SceneObject>> _sceneRoots;
    std::vector<std::unique_ptr<SceneObject>> _persistentRoots;
    std::vector<Component*> _components;      // registration order; null where removed
    std::vector<Component*> _frameComponents; // those with per-frame hooks, the same way
    std::size_t _removedComponents = 0;
    int _iterating = 0;
    std::vector<Component*> _pendingStart;
    std::vector<PointerTarget*> _pointerTargets;
    std::vector<Ref<SceneObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
    // What FinishFrame is destroying, swapped with the two above: each keeps its room.
    std::vector<Ref<SceneObject>> _destroyingObjects;
    std::vector<Ref<Component>> _destroyingComponents;
    std::vector<std::shared_ptr<RoutineState>> _routines;
    std::vector<std::shared_ptr<FrameStream>> _frameStreams;
    int _buildDepth = 0;
    double _fixedAccumulator = 0;
    unsigned long _phaseTick = 1;
    bool _shuttingDown = false;
};

} // namespace eng
