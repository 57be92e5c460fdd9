/*
 * Runs coroutines on a host component and checks in which frame each kind of wait resumes. The
 * coroutines leave words in the host's log, and the tests advance time with Step or StepSeconds
 * and compare that log. StartRoutine runs a body at once up to its first unfinished wait, so early
 * entries appear before any frame has passed. Stopping a routine, or deactivating or destroying
 * its host, ends it without running the rest of its body.
 */
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
struct Host : Component {
    std::vector<std::string> log;
};

Routine Steps(Host* h) {
    h->log.push_back("first");
    co_await NextFrame{};
    h->log.push_back("second");
    co_await NextFrame{};
    h->log.push_back("third");
}

Routine GameWait(Host* h, float s) {
    co_await WaitForSeconds{s};
    h->log.push_back("game");
}

Routine RealWait(Host* h, float s) {
    co_await WaitForSecondsRealtime{s};
    h->log.push_back("real");
}

Routine EndOfFrame(Host* h) {
    co_await WaitForEndOfFrame{};
    h->log.push_back("eof");
}

// Has no end of its own; it adds one entry per fixed step, so the log's size counts those steps.
Routine Fixed(Host* h) {
    for (;;) {
        co_await WaitForFixedUpdate{};
        h->log.push_back("fixed");
    }
}

Routine Child(Host* h) {
    h->log.push_back("child-start");
    co_await NextFrame{};
    h->log.push_back("child-end");
}

Routine Parent(Host* h) {
    co_await Child(h);
    h->log.push_back("parent-after");
}

Routine Until(Host* h, bool* flag) {
    // The lambda copies the pointer, not the value, so a test can change the flag while the
    // routine waits. The flag must outlive that wait.
    co_await WaitUntil{[flag] { return *flag; }};
    h->log.push_back("until");
}

Routine Throws(Host* h) {
    h->log.push_back("before");
    // Moves the throw into a later frame, so it happens while the engine resumes the routine and
    // not inside StartRoutine.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

class RoutineTest : public EngineTest {
protected:
    Host* host = SceneObject::Create("host")->AddComponent<Host>();
};
} // namespace

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrame) {
    auto handle = host->StartRoutine(Steps(host));
    EXPECT_EQ(host->log, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(handle.IsRunning());
    Step();
    EXPECT_EQ(host->log.size(), 2u);
    Step();
    EXPECT_EQ(host->log.back(), "third");
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, TimeScaleZeroStallsGameTimeButNotRealTime) {
    Time::SetTimeScale(0);
    host->StartRoutine(GameWait(host, 0.5f));
    host->StartRoutine(RealWait(host, 0.5f));
    // One real second covers the real wait of 0.5 s, while game time gains nothing at scale 0.
    StepSeconds(1.0f);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real"}));
    Time::SetTimeScale(1);
    StepSeconds(0.55f);
    EXPECT_EQ(host->log.back(), "game");
}

TEST_F(RoutineTest, GameTimeWaitEndsOnTheFirstFrameAtOrPastItsTime) {
    host->StartRoutine(GameWait(host, 0.1f));
    // As floats, 0.02f is slightly under 0.02 and 0.1f slightly over 0.1, so five frame times fall
    // just short of the wait. The sixth brings it to about 0.12 s.
    Step(5, 0.02f);
    EXPECT_TRUE(host->log.empty());
    Step(1, 0.02f);
    EXPECT_EQ(host->log.size(), 1u);
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrame) {
    // Starts the routine from Update, so its wait begins in the middle of a frame; done keeps
    // later frames from starting another.
    struct Starter : Component {
        Host* h = nullptr;
        bool done = false;
        void Update() override {
            if (!done) h->StartRoutine(EndOfFrame(h));
            done = true;
        }
    };
    SceneObject::Create("s")->AddComponent<Starter>()->h = host;
    Step();
    EXPECT_EQ(host->log, (std::vector<std::string>{"eof"}));
}

TEST_F(RoutineTest, FixedStepsFollowScaledTime) {
    host->StartRoutine(Fixed(host));
    Step(1, 0.05f); // two fixed steps of 0.02 s
    EXPECT_EQ(host->log.size(), 2u);
    Time::SetTimeScale(0);
    // At scale 1 these ten frames would hold 0.5 s, or 25 fixed steps.
    Step(10, 0.05f);
    EXPECT_EQ(host->log.size(), 2u);
}

TEST_F(RoutineTest, NestedRoutineResumesItsParentWhenItEnds) {
    host->StartRoutine(Parent(host));
    EXPECT_EQ(host->log, (std::vector<std::string>{"child-start"}));
    Step();
    // The parent goes on in the same frame its child ends; the nesting costs no extra frame.
    EXPECT_EQ(host->log, (std::vector<std::string>{"child-start", "child-end", "parent-after"}));
}

TEST_F(RoutineTest, PredicateIsCheckedAtOnceAndThenPerFrame) {
    bool flag = true;
    host->StartRoutine(Until(host, &flag));
    // The flag was already true, so this routine finished inside StartRoutine.
    EXPECT_EQ(host->log.size(), 1u);
    flag = false;
    host->StartRoutine(Until(host, &flag));
    Step(3);
    EXPECT_EQ(host->log.size(), 1u);
    flag = true;
    Step();
    EXPECT_EQ(host->log.size(), 2u);
}

TEST_F(RoutineTest, StopOneStopAllAndStopOnDestroyOrDeactivate) {
    auto a = host->StartRoutine(Steps(host));
    host->StopRoutine(a);
    EXPECT_FALSE(a.IsRunning());
    Step(3);
    // The one entry is "first", written during the start; the stopped routine adds nothing in
    // three frames.
    EXPECT_EQ(host->log.size(), 1u);

    auto b = host->StartRoutine(Steps(host));
    host->gameObject().SetActive(false);
    EXPECT_FALSE(b.IsRunning());
    host->gameObject().SetActive(true);

    auto c = host->StartRoutine(Steps(host));
    SceneObject::Destroy(&host->gameObject());
    // Destruction takes effect at the end of the frame, so a step is needed first. After it only
    // the handle is used, not host.
    Step();
    EXPECT_FALSE(c.IsRunning());
}

TEST_F(RoutineTest, InactiveComponentCannotStartARoutine) {
    LogCapture log;
    host->gameObject().SetActive(false);
    auto h = host->StartRoutine(Steps(host));
    EXPECT_FALSE(h.IsRunning());
    // Calling Steps only creates the coroutine. A refused start leaves its body unrun, so not even
    // "first" is logged.
    EXPECT_TRUE(host->log.empty());
    EXPECT_EQ(log.Count("cannot start", Log::Level::Warning), 1);
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndTheFrameGoesOn) {
    LogCapture log;
    auto h = host->StartRoutine(Throws(host));
    // The first step reaches the throw; the second shows that frames continue and the error is not
    // logged again.
    Step(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(log.Count("boom", Log::Level::Error), 1);
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndWaitOnAnother) {
    struct SelfStopper {
        static Routine Run(Host* h) {
            h->log.push_back("a");
            // Stops the routine that is executing this very line. The body still runs on to the
            // next co_await, but is not resumed from there.
            h->StopAllRoutines();
            co_await NextFrame{};
            h->log.push_back("never");
        }
        // Takes the handle by value, so the coroutine keeps its own copy while it waits.
        static Routine Waiter(Host* h, RoutineHandle other) {
            co_await other;
            h->log.push_back("other-ended");
        }
    };
    host->StartRoutine(SelfStopper::Run(host));
    Step(2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"a"}));

    auto steps = host->StartRoutine(Steps(host));
    host->StartRoutine(SelfStopper::Waiter(host, steps));
    // Steps ends in the second of these frames; the third leaves room for the waiter, so the test
    // does not fix its exact frame.
    Step(3);
    EXPECT_EQ(host->log.back(), "other-ended");
}
