// The routine half of World: starting, resuming and stopping timed routines.
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace eng {

RoutineHandle World::StartRoutine(Component* owner, Routine routine, RoutineState* parent) {
    auto state = std::make_shared<RoutineState>();
    state->handle = routine.Release();
    state->owner = owner;
    state->parent = parent;
    state->handle.promise().state = state.get();
    owner->_routines.push_back(state);
    _routines.push_back(state);
    Resume(state);
    return RoutineHandle(state);
}

void World::Resume(const std::shared_ptr<RoutineState>& state) {
    auto keep = state;
    state->wait = RoutineState::Wait::None;
    state->awaited.reset();
    state->predicate = nullptr;
    state->running = true;
    state->handle.resume();
    state->running = false;
    if (state->handle.done()) {
        Finish(state.get());
    } else if (state->stopped) {
        state->handle.destroy();
        state->handle = nullptr;
    }
}

void World::Finish(RoutineState* state) {
    if (auto error = state->handle.promise().error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error(std::string("A routine failed: ") + e.what());
        } catch (...) {
            Log::Error("A routine failed");
        }
    }
    state->finished = !state->stopped;
    state->handle.destroy();
    state->handle = nullptr;
    if (state->owner)
        std::erase_if(state->owner->_routines, [&](auto& s) { return s.get() == state; });
    RoutineState* parent = state->parent;
    if (parent && !parent->Ended() && parent->wait == RoutineState::Wait::Child &&
        parent->awaited.get() == state) {
        auto it = std::find_if(_routines.begin(), _routines.end(),
                               [&](auto& s) { return s.get() == parent; });
        if (it != _routines.end()) Resume(std::shared_ptr<RoutineState>(*it));
    }
}

void World::StopRoutine(RoutineState* state) {
    if (!state || state->Ended()) return;
    state->stopped = true;
    if (state->wait == RoutineState::Wait::Child && state->awaited)
        StopRoutine(state->awaited.get());
    state->awaited.reset();
    state->predicate = nullptr;
    if (!state->running && state->handle) {
        state->handle.destroy();
        state->handle = nullptr;
    }
    if (state->owner)
        std::erase_if(state->owner->_routines, [&](auto& s) { return s.get() == state; });
}

void World::StopRoutinesOf(Component* owner) {
    // Oldest first, each taken off the list before it stops (stopping edits the list): no copy
    // of the list, so a deactivation allocates nothing.
    while (!owner->_routines.empty()) {
        std::shared_ptr<RoutineState> r = owner->_routines.front();
        owner->_routines.erase(owner->_routines.begin());
        StopRoutine(r.get());
    }
}

void World::ResumeWhere(const std::function<bool(RoutineState&)>& ready) {
    std::size_t count = _routines.size();
    for (std::size_t i = 0; i < count && i < _routines.size(); ++i) {
        auto state = _routines[i];
        if (state->Ended() || state->running || state->wait == RoutineState::Wait::None) continue;
        if (ready(*state)) Resume(state);
    }
}

} // namespace eng
