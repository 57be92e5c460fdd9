/*
 * Pairs a component's OnEnable and OnDisable hooks and passes its routines to the current world.
 * SetEnabled records the flag at once but runs a hook only for an awoken component on an active
 * object; _enabledCalled keeps the hooks alternating. CallOnEnable also queues Start, and
 * StartAgain clears _started to have it queued again.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace eng {

Component::~Component() {
    if (World::HasCurrent()) World::Current().Unregister(this);
}

Transform& Component::transform() const {
    return _object->transform();
}

bool Component::isActiveAndEnabled() const {
    return _enabled && _object && _object->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (!_object->activeInHierarchy() || !_awoken || _destroyPending) return;
    if (enabled && !_enabledCalled) {
        CallOnEnable();
    } else if (!enabled && _enabledCalled) {
        CallOnDisable();
    }
}

// Listed before the hook runs, so that a hook turning its own component off unlists it.
void Component::CallOnEnable() {
    _enabledCalled = true;
    World& world = World::Current();
    if (_pointerTarget) world.ListPointerTarget(static_cast<PointerTarget*>(this), true);
    world.QueueStart(this);
    OnEnable();
}

void Component::CallOnDisable() {
    _enabledCalled = false;
    if (_pointerTarget)
        World::Current().ListPointerTarget(static_cast<PointerTarget*>(this), false);
    OnDisable();
}

void Component::StartAgain() {
    // Cleared even on an inactive object: its next CallOnEnable queues Start by itself.
    _started = false;
    if (_awoken && isActiveAndEnabled()) World::Current().QueueStart(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // A refused routine never runs; its frame is freed when the parameter is destroyed.
    if (!isActiveAndEnabled() || _destroyPending) {
        Log::Warning("A routine cannot start on '" + _object->name() +
                     "': it is inactive or destroyed");
        return {};
    }
    return World::Current().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    auto state = handle.Lock();
    // A handle to another component's routine, or to one already gone, is ignored.
    if (state && state->owner == this) World::Current().StopRoutine(state.get());
}

void Component::StopAllRoutines() {
    World::Current().StopRoutinesOf(this);
}

} // namespace eng
