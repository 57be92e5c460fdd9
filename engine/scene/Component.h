#pragma once

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <vector>

namespace eng {

class SceneObject;
class Transform;

// Behaviour attached to a scene object. Hooks run in this order: Awake (when created on an
// active object, or at its first activation), OnEnable, Start (before the first Update),
// FixedUpdate / Update / LateUpdate each frame while enabled and active, OnDisable, OnDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *_object; }
    Transform& transform() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Runs Start once more, where a new component's would run: before the next update, or at
    // the object's next activation. For a pooled object taken back into use, whose Start must
    // then set up everything it relies on.
    void StartAgain();

    // Starts a timed routine owned by this component; its first step runs inside this call.
    // Like every routine, it ends when the component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The immediate-mode debug pass, once per frame after drawing.
    virtual void OnGUI() {}
    virtual void OnApplicationQuit() {}

protected:
    // Components that never run per-frame code (pictures, texts, rectangles) say so, and the
    // frame loop does not visit them: a scene full of such objects costs nothing per frame.
    enum class FrameHooks { Used, Unused };
    explicit Component(FrameHooks hooks) : _frameHooks(hooks == FrameHooks::Used) {}

private:
    friend class SceneObject;
    friend class World;
    // The hooks with the flag that pairs them; the world's list of pointer targets follows.
    void CallOnEnable();
    void CallOnDisable();

    bool _frameHooks = true;
    bool _pointerTarget = false; // set when the world registers it
    std::size_t _frameIndex = 0;
    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;   // in the world's list of components waiting for Start
    bool _enabledCalled = false; // OnEnable ran and OnDisable has not yet
    bool _destroyPending = false;
    std::size_t _registryIndex = 0;
    RoutineState* _firstRoutine = nullptr; // the rest follow through RoutineState::nextOfOwner
    RoutineState* _lastRoutine = nullptr;
};

} // namespace eng
