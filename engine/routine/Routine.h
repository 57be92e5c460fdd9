#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace eng {

class Component;
struct RoutineState;

// Awaitables a routine can wait on.
struct NextFrame {};
struct WaitForSeconds { // game time: stalls while the time scale is 0
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
// GCC 12 destroys the captures of a predicate twice when it captures an object with a
// destructor (a shared_ptr) inside the co_await expression itself; name the awaitable first:
//   WaitUntil replied{[r] { return r->done(); }};
//   co_await std::move(replied);
struct WaitUntil { // checked at once, then once per frame
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

class RoutineHandle;

// A timed routine: a coroutine returning Routine, started with Component::StartRoutine.
// Coroutine lambdas must not capture: their captures die before the routine resumes. Pass
// what the routine needs as parameters instead.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy(); // never started
    }

private:
    friend class World;
    explicit Routine(Handle h) : _handle(h) {}
    Handle Release() {
        auto h = _handle;
        _handle = nullptr;
        return h;
    }
    Handle _handle;
};

// What the scheduler knows of one started routine.
struct RoutineState {
    enum class Wait {
        None,
        Frame,
        Seconds,
        RealSeconds,
        EndOfFrame,
        FixedStep,
        Predicate,
        Handle,
        Child
    };
    Routine::Handle handle;
    Component* owner = nullptr;
    // The owner's routines, oldest first, linked through their states: starting one allocates
    // no room in a list of the owner's. A state is listed until it ends and its frame is gone.
    RoutineState* previousOfOwner = nullptr;
    RoutineState* nextOfOwner = nullptr;
    RoutineState* parent = nullptr; // the routine awaiting this one as a nested routine
    Wait wait = Wait::None;
    double until = 0;
    long waitFrame = 0;
    unsigned long waitTick = 0;
    std::function<bool()> predicate;
    bool predicateValue = true; // what the predicate must return to resume
    std::shared_ptr<RoutineState> awaited;
    bool running = false;
    bool finished = false;
    bool stopped = false;

    bool Ended() const { return finished || stopped; }
};

// A weak handle to a started routine; another routine can co_await it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : _state(std::move(s)) {}
    bool IsRunning() const {
        auto s = _state.lock();
        return s && !s->Ended();
    }
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> Lock() const { return _state.lock(); }

private:
    std::weak_ptr<RoutineState> _state;
};

namespace detail {
// Records what the routine waits on; the scheduler resumes it when that comes.
struct WaitAwaiter {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};
} // namespace detail

struct Routine::promise_type {
    RoutineState* state = nullptr;
    std::exception_ptr error;

    // Frames come from the routine pool (engine/routine/RoutinePool.h): a routine started
    // where one of its size has ended allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    detail::WaitAwaiter await_transform(NextFrame);
    detail::WaitAwaiter await_transform(WaitForSeconds w);
    detail::WaitAwaiter await_transform(WaitForSecondsRealtime w);
    detail::WaitAwaiter await_transform(WaitForEndOfFrame);
    detail::WaitAwaiter await_transform(WaitForFixedUpdate);
    detail::WaitAwaiter await_transform(WaitUntil w);
    detail::WaitAwaiter await_transform(WaitWhile w);
    detail::WaitAwaiter await_transform(const RoutineHandle& other);
    // A nested routine: started at once on the same owner; this one resumes when it ends.
    detail::WaitAwaiter await_transform(Routine nested);
};

} // namespace eng
