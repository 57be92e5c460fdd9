/*
 * Builds timed actions out of coroutines. A factory makes a shared Run and starts a routine on
 * RoutineHost that clears isDone when it begins and sets it when it ends; GuiPass registers its
 * Run with the host for drawing and adds a routine only as a timer. WaitFor and ExecuteWhenDone
 * poll isDone once a frame. Abort merely raises a flag that takes effect where it is next tested,
 * while Stop halts the routine through the host and does not set isDone itself.
 */
#include "util/Run.h"

#include "engine/core/Time.h"
#include "engine/debug/DebugGui.h"
#include "util/RoutineHost.h"

#include <algorithm>
#include <cmath>

using eng::NextFrame;

// Tokens only count up, so the token of a removed action is not handed out again and a late Remove
// with it does nothing.
int SimpleEvent::Add(std::function<void()> aDelegate) {
    m_Delegate.emplace_back(_nextToken, std::move(aDelegate));
    return _nextToken++;
}

void SimpleEvent::Remove(int token) {
    std::erase_if(m_Delegate, [token](auto& d) { return d.first == token; });
}

// Because the pass works on a copy, an action removed during it still gets its turn, and one added
// waits for the next Run.
void SimpleEvent::Run() {
    auto delegates = m_Delegate; // an action may add or remove others
    for (auto& [token, fn] : delegates) {
        if (fn) fn();
    }
}

namespace {
// Rounds to the nearest frame count, halves upward: -2.4 gives 2 and -2.5 gives 3.
int FramesOf(float negativeCount) {
    return static_cast<int>(std::lround(-negativeCount));
}

eng::Routine Frames(int n) {
    for (int i = 0; i < n; ++i)
        co_await NextFrame{};
}

// The first call comes before the first wait, so the action runs at once. The routine holds the
// Run by shared pointer, so a caller may drop its own.
eng::Routine EachFrameRoutine(Run::Ptr run, std::function<void()> action) {
    run->isDone = false;
    while (!run->abort && action) {
        action();
        co_await NextFrame{};
    }
    run->isDone = true;
}

eng::Routine EveryRoutine(Run::Ptr run, float initialDelay, float delay,
                          std::function<void()> action) {
    run->isDone = false;
    if (initialDelay > 0) {
        co_await eng::WaitForSeconds{initialDelay};
    } else {
        co_await Frames(FramesOf(initialDelay));
    }
    for (;;) {
        // Tested after each wait, so an abort during a wait prevents the next call, but isDone
        // turns true only when that wait is over.
        if (run->abort || !action) break;
        action();
        if (delay > 0) {
            co_await eng::WaitForSeconds{delay};
        } else {
            // At least one frame must pass, or a delay of 0 would loop without ever yielding. So 0
            // and -1 both mean every frame, and -3 every third.
            co_await Frames(std::max(1, FramesOf(delay)));
        }
    }
    run->isDone = true;
}

// An abort does not shorten the wait; it only holds back the action. The action may be empty,
// which GuiPass uses to get a plain timer.
eng::Routine AfterRoutine(Run::Ptr run, float delay, std::function<void()> action, bool realTime) {
    run->isDone = false;
    if (realTime) {
        co_await eng::WaitForSecondsRealtime{delay};
    } else {
        co_await eng::WaitForSeconds{delay};
    }
    if (!run->abort && action) action();
    run->isDone = true;
}

eng::Routine LerpRoutine(Run::Ptr run, float duration, std::function<void(float)> action) {
    run->isDone = false;
    float t = 0;
    for (;;) {
        // The first value already includes a frame's time: with a duration of 0.5 and frames of
        // 0.1 the action gets 0.2, then 0.4 and so on. The clamp makes the last value exactly 1.
        t = duration > 0 ? std::clamp(t + eng::Time::deltaTime() / duration, 0.0f, 1.0f) : 1.0f;
        if (!run->abort && action) action(t);
        // The wait comes before the end test, so isDone follows one frame after t reaches 1. An
        // aborted Run still counts through its full duration, silently.
        co_await NextFrame{};
        if (t >= 1) break;
    }
    run->isDone = true;
}

// The event is held by plain pointer and used again at the end to remove the token, so it must
// outlive this routine. An event raised after Abort but before the next frame still calls the
// action.
eng::Routine OnDelegateRoutine(Run::Ptr run, SimpleEvent* event, std::function<void()> action) {
    run->isDone = false;
    int token = event->Add([action] {
        if (action) action();
    });
    while (!run->abort && action)
        co_await NextFrame{};
    event->Remove(token);
    run->isDone = true;
}

// Done means the inner routine has finished; the abort flag is not looked at here.
eng::Routine HostedRoutine(Run::Ptr run, eng::Routine routine) {
    run->isDone = false;
    co_await std::move(routine);
    run->isDone = true;
}

eng::Routine WaitForDone(Run::Ptr run) {
    while (!run->isDone)
        co_await NextFrame{};
}

// An aborted watched Run counts as done once its own routine sets isDone. The abort flag of next
// is not tested, so it does not hold back the action.
eng::Routine WhenDone(Run::Ptr next, Run::Ptr watched, std::function<void()> action) {
    next->isDone = false;
    while (!watched->isDone)
        co_await NextFrame{};
    if (action) action();
    next->isDone = true;
}
} // namespace

void Run::Start(eng::Routine routine) {
    // The routine runs up to its first wait inside StartRoutine, so an action called that early
    // does not yet see GetRoutine set.
    GetRoutine = RoutineHost::Instance()->StartRoutine(std::move(routine));
}

void Run::Stop() {
    RoutineHost::Instance()->StopRoutine(GetRoutine);
}

Run::Ptr Run::EachFrame(std::function<void()> aAction) {
    auto run = std::make_shared<Run>();
    run->Start(EachFrameRoutine(run, std::move(aAction)));
    return run;
}

Run::Ptr Run::Every(float aInitialDelay, float aDelay, std::function<void()> aAction) {
    auto run = std::make_shared<Run>();
    run->Start(EveryRoutine(run, aInitialDelay, aDelay, std::move(aAction)));
    return run;
}

Run::Ptr Run::After(float aDelay, std::function<void()> aAction, bool isRealTime) {
    auto run = std::make_shared<Run>();
    run->Start(AfterRoutine(run, aDelay, std::move(aAction), isRealTime));
    return run;
}

Run::Ptr Run::Lerp(float aDuration, std::function<void(float)> aAction) {
    auto run = std::make_shared<Run>();
    run->Start(LerpRoutine(run, aDuration, std::move(aAction)));
    return run;
}

Run::Ptr Run::OnDelegate(SimpleEvent& aDelegate, std::function<void()> aAction) {
    auto run = std::make_shared<Run>();
    run->Start(OnDelegateRoutine(run, &aDelegate, std::move(aAction)));
    return run;
}

Run::Ptr Run::Routine(eng::Routine aRoutine) {
    auto run = std::make_shared<Run>();
    run->Start(HostedRoutine(run, std::move(aRoutine)));
    return run;
}

Run::Ptr Run::GuiPass(float aDuration, std::function<void()> aAction) {
    auto run = std::make_shared<Run>();
    run->guiAction = std::move(aAction);
    // When the timer sets isDone, the host stops drawing the Run and drops it. With a duration of
    // 0 or less it is drawn until aborted.
    if (aDuration > 0) run->Start(AfterRoutine(run, aDuration, nullptr, false));
    return RoutineHost::Instance()->Add(run);
}

std::shared_ptr<Run::CTempWindow> Run::CreateGUIWindow(eng::Rect aPos, std::string aTitle,
                                                       std::function<void(CTempWindow&)> aAction) {
    auto window = std::make_shared<CTempWindow>();
    window->pos = aPos;
    window->title = std::move(aTitle);
    // The window owns its Run, and the Run owns this lambda; a strong capture would close a cycle
    // and keep all of them alive. Once the caller lets go of the window, lock fails and nothing
    // more is drawn.
    std::weak_ptr<CTempWindow> weak = window;
    window->inst = GuiPass(0, [weak, aAction] {
        auto w = weak.lock();
        if (!w) return;
        w->pos = eng::DebugGui::Window(w->winID, w->pos, w->title, [&] {
            if (aAction) aAction(*w);
        });
    });
    return window;
}

eng::RoutineHandle Run::WaitFor() {
    // shared_from_this needs a Run already owned by a shared pointer, as the factories' are, and
    // keeps it alive while it is waited for.
    return RoutineHost::Instance()->StartRoutine(WaitForDone(shared_from_this()));
}

Run::Ptr Run::ExecuteWhenDone(std::function<void()> aAction) {
    auto next = std::make_shared<Run>();
    next->Start(WhenDone(next, shared_from_this(), std::move(aAction)));
    return next;
}
