/*
 * Turns each co_await inside a routine into a record on its RoutineState. An await_transform
 * overload notes what is awaited and returns an awaiter: false suspends the coroutine until the
 * scheduler calls World::Resume, true lets it run on at once. The promise's state pointer must be
 * set before the first resume, as World::StartRoutine does.
 */
#include "engine/routine/Routine.h"

#include "engine/core/Time.h"
#include "engine/routine/RoutinePool.h"
#include "engine/scene/World.h"

namespace eng {
namespace {
detail::WaitAwaiter Wait(RoutineState* s, RoutineState::Wait kind) {
    s->wait = kind;
    s->waitFrame = Time::frameCount();
    s->waitTick = World::Current().phaseTick();
    return {false};
}
} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return detail::AllocateRoutineBlock(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    detail::FreeRoutineBlock(frame, size);
}

detail::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return Wait(state, RoutineState::Wait::Frame);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    // At game time 10 a wait of 2.5 seconds stores 12.5; the wait kind tells which clock `until`
    // belongs to.
    state->until = Time::time() + w.seconds;
    return Wait(state, RoutineState::Wait::Seconds);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    state->until = Time::realtimeSinceStartup() + w.seconds;
    return Wait(state, RoutineState::Wait::RealSeconds);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    return Wait(state, RoutineState::Wait::EndOfFrame);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitForFixedUpdate) {
    return Wait(state, RoutineState::Wait::FixedStep);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    // An empty predicate counts as met, since calling an empty std::function would throw.
    if (!w.predicate || w.predicate()) return {true};
    state->predicate = std::move(w.predicate);
    state->predicateValue = true;
    return Wait(state, RoutineState::Wait::Predicate);
}

detail::WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
    if (!w.predicate || !w.predicate()) return {true};
    state->predicate = std::move(w.predicate);
    state->predicateValue = false;
    return Wait(state, RoutineState::Wait::Predicate);
}

detail::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
    auto target = other.Lock();
    if (!target || target->Ended()) return {true};
    state->awaited = std::move(target);
    return Wait(state, RoutineState::Wait::Handle);
}

detail::WaitAwaiter Routine::promise_type::await_transform(Routine nested) {
    auto child = World::Current().StartRoutine(state->owner, std::move(nested), state).Lock();
    // The child's first step has already run inside StartRoutine. If it ended there, World::Finish
    // did not resume this routine, whose wait was not yet Child, so it must go on by itself.
    if (!child || child->Ended()) return {true};
    state->awaited = std::move(child);
    return Wait(state, RoutineState::Wait::Child);
}

} // namespace eng
