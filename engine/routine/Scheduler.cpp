// The routine half of World: starting, resuming and stopping timed routines.
#include "engine/core/Log.h"
#include "engine/routine/RoutinePool.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace eng {
// The owner's list is linked through the states, which the world's list keeps alive until
// they have ended and left it.
void World::ListRoutine(Component& owner, RoutineState& state) {
    state.previousOfOwner = owner._lastRoutine;
    state.nextOfOwner = nullptr;
    (owner._lastRoutine ? owner._lastRoutine->nextOfOwner : owner._firstRoutine) = &state;
    owner._lastRoutine = &state;
}

void World::UnlistRoutine(Component& owner, RoutineState& state) {
    // A listed state has a previous one or heads the list.
    if (!state.previousOfOwner && owner._firstRoutine != &state) return;
    (state.previousOfOwner ? state.previousOfOwner->nextOfOwner : owner._firstRoutine) =
        state.nextOfOwner;
    (state.nextOfOwner ? state.nextOfOwner->previousOfOwner : owner._lastRoutine) =
        state.previousOfOwner;
    state.previousOfOwner = state.nextOfOwner = nullptr;
}

RoutineHandle World::StartRoutine(Component* owner, Routine routine, RoutineState* parent) {
    auto state = std::allocate_shared<RoutineState>(detail::RoutineAllocator<RoutineState>{});
    state->handle = routine.Release();
    state->owner = owner;
    state->parent = parent;
    state->handle.promise().state = state.get();
    ListRoutine(*owner, *state);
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
    if (state->owner) UnlistRoutine(*state->owner, *state);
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
    if (state->owner) UnlistRoutine(*state->owner, *state);
}

void World::StopRoutinesOf(Component* owner) {
    // Oldest first, each taken off the list before it stops: one that has ended but whose frame
    // is still being destroyed is still listed, and StopRoutine leaves ended ones alone.
    while (RoutineState* r = owner->_firstRoutine) {
        UnlistRoutine(*owner, *r);
        StopRoutine(r);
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
