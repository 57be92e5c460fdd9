/*
 * Steps the engine by hand and checks when the runs started through Run call back, and when they
 * report isDone. Most tests pass the fixture's count callback and compare calls before and after a
 * number of steps. Abort, Stop and Close are tried on different kinds of run, as they leave
 * different states behind. The GUI tests also look at RoutineHost, whose list shows whether a
 * finished item has really been removed.
 */
#include "util/Run.h"

#include "support/EngineFixture.h"
#include "util/RoutineHost.h"

#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
class RunTest : public EngineTest {
protected:
    int calls = 0;
    std::function<void()> count = [this] { ++calls; };
    // Frame numbers (1-based, counted from the call) on which `calls` rose.
    std::vector<int> CallFrames(int frames) {
        std::vector<int> at;
        int before = calls;
        for (int f = 1; f <= frames; ++f) {
            Step();
            // A frame is listed once however many calls it brought.
            if (calls != before) at.push_back(f);
            before = calls;
        }
        return at;
    }
};
} // namespace

TEST_F(RunTest, EveryWithFrameCountsAndSeconds) {
    struct Case {
        float initial, delay;
        int callsAtStart;
        std::vector<int> frames;
    };
    // Negative times count frames and positive ones seconds; zero calls at once and then on each
    // frame. So {-3, -2} fires on frame 3 and again on 3 + 2 = 5, while 0.05 s is reached on the
    // third step and again on the sixth.
    const Case cases[] = {
        {0, 0, 1, {1, 2, 3, 4, 5, 6}},
        {-3, -2, 0, {3, 5}},
        {0.05f, 0.05f, 0, {3, 6}},
    };
    for (const auto& c : cases) {
        calls = 0;
        auto run = Run::Every(c.initial, c.delay, count);
        EXPECT_EQ(calls, c.callsAtStart) << c.initial << "," << c.delay;
        EXPECT_EQ(CallFrames(6), c.frames) << c.initial << "," << c.delay;
        // The run must be over before the next case resets calls, or its callbacks would be
        // counted there.
        run->Abort();
        Step(4);
        EXPECT_TRUE(run->isDone);
    }
}

TEST_F(RunTest, EveryInSecondsStallsAtTimeScaleZero) {
    Run::Every(0.5f, 1, count);
    Time::SetTimeScale(0);
    StepSeconds(2);
    EXPECT_EQ(calls, 0);
    Time::SetTimeScale(1);
    // The two seconds at scale zero added nothing, so the full 0.5 s is still to be waited; the
    // extra 0.02 s keeps the check off the exact boundary.
    StepSeconds(0.52f);
    EXPECT_EQ(calls, 1);
    StepSeconds(1.0f);
    EXPECT_EQ(calls, 2);
}

TEST_F(RunTest, AfterInRealTimeIgnoresTimeScaleAndAbortSuppressesTheCall) {
    Time::SetTimeScale(0);
    // The last argument selects real time, so this run finishes while the one on game time stands
    // still.
    auto real = Run::After(1, count, true);
    auto game = Run::After(1, count, false);
    StepSeconds(1.05f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(real->isDone);
    EXPECT_FALSE(game->isDone);

    Time::SetTimeScale(1);
    auto aborted = Run::After(0.1f, count);
    aborted->Abort();
    StepSeconds(0.2f);
    EXPECT_TRUE(aborted->isDone);
}

TEST_F(RunTest, LerpEndsWithOneAndZeroDurationDoesNotDivide) {
    std::vector<float> ts;
    auto run = Run::Lerp(0.1f, [&](float t) { ts.push_back(t); });
    // Eight steps of 0.02 s make 0.16 s, past the 0.1 s duration, yet the last value passed is
    // exactly 1.
    Step(8, 0.02f);
    ASSERT_FALSE(ts.empty());
    EXPECT_FLOAT_EQ(ts.back(), 1.0f);
    EXPECT_GT(ts.front(), -1.0f);
    EXPECT_TRUE(run->isDone);
    for (std::size_t i = 1; i < ts.size(); ++i)
        EXPECT_GE(ts[i], ts[i - 1]);

    ts.clear();
    auto instant = Run::Lerp(0, [&](float t) { ts.push_back(t); });
    Step();
    EXPECT_EQ(ts, (std::vector<float>{1.0f}));
    EXPECT_TRUE(instant->isDone);
}

TEST_F(RunTest, LerpAbortSilencesCallsButRunsToTheEnd) {
    std::vector<float> ts;
    auto run = Run::Lerp(0.1f, [&](float t) { ts.push_back(t); });
    run->Abort();
    // Counted after the abort, so a call made while the run was being created does not matter.
    auto seen = ts.size();
    Step(3, 0.02f);
    EXPECT_EQ(ts.size(), seen);
    // After 3 * 0.02 = 0.06 s the duration of 0.1 s is not over; five more steps bring it to 0.16
    // s.
    EXPECT_FALSE(run->isDone);
    Step(5, 0.02f);
    EXPECT_TRUE(run->isDone);
}

TEST_F(RunTest, OnDelegateForwardsUntilAbortedThenUnhooks) {
    SimpleEvent event;
    auto run = Run::OnDelegate(event, count);
    event.Run();
    event.Run();
    run->Abort();
    // Gives the run a frame to notice the abort and finish; the event fired afterwards must not
    // raise calls above 2.
    Step();
    event.Run();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(run->isDone);
}

TEST_F(RunTest, ExecuteWhenDoneAndWaitForFollowTheWatchedRun) {
    // A run without a callback serves purely as a timer to be watched.
    auto first = Run::After(0.05f, nullptr);
    auto next = first->ExecuteWhenDone(count);
    EXPECT_EQ(calls, 0);
    Step(5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(next->isDone);

    auto already = first->ExecuteWhenDone(count);
    EXPECT_EQ(calls, 2) << "first check at once";
    EXPECT_FALSE(first->WaitFor().IsRunning());
}

TEST_F(RunTest, StopEndsTheRoutineAndLeavesIsDone) {
    auto run = Run::EachFrame(count);
    run->Stop();
    Step(3);
    // The single call came when the run was started, before Stop. Unlike Abort, Stop does not let
    // the run reach its end, so isDone stays false.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(run->isDone);
}

TEST_F(RunTest, RoutineRunsOnTheHostAcrossSceneLoads) {
    World::RegisterScene("S", [] {});
    world().LoadSceneNow("S");
    struct R {
        static Routine Wait(int* c) {
            // The counter comes in as a pointer parameter, which the coroutine keeps across its
            // suspensions.
            co_await NextFrame{};
            co_await NextFrame{};
            ++*c;
        }
    };
    auto run = Run::Routine(R::Wait(&calls));
    // The load happens while the routine is still waiting, so the routine must not belong to the
    // scene being replaced.
    world().LoadScene("S");
    Step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(run->isDone);
}

TEST_F(RunTest, GuiPassDrawsUntilAbortedThenLeavesTheList) {
    // A duration of 0 sets no time limit; the pass goes on until it is aborted.
    auto run = Run::GuiPass(0, count);
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(RoutineHost::Instance()->ScheduledGuiItems(), 1);
    run->Abort();
    Step();
    EXPECT_EQ(calls, 1) << "not drawn in the next pass";
    Step();
    EXPECT_EQ(RoutineHost::Instance()->ScheduledGuiItems(), 0);
}

TEST_F(RunTest, TimedGuiPassEndsAfterItsDuration) {
    auto run = Run::GuiPass(0.1f, count);
    StepSeconds(0.2f);
    EXPECT_TRUE(run->isDone);
    EXPECT_LT(calls, 12);
    EXPECT_EQ(RoutineHost::Instance()->ScheduledGuiItems(), 0);
}

TEST_F(RunTest, WindowIdsRiseByOneAndCloseEndsTheWindow) {
    auto a = Run::CreateGUIWindow({0, 0, 100, 50}, "a", [&](Run::CTempWindow&) { ++calls; });
    auto b = Run::CreateGUIWindow({0, 0, 100, 50}, "b", nullptr);
    EXPECT_EQ(b->winID, a->winID + 1);
    Step();
    EXPECT_EQ(calls, 1);
    a->Close();
    Step(2);
    EXPECT_EQ(calls, 1);
    // Closing the first window removes its item alone; the one left belongs to the second, which
    // has no draw callback.
    EXPECT_EQ(RoutineHost::Instance()->ScheduledGuiItems(), 1);
}

TEST(GUIHelper, WindowIdsStartAt1340) {
    // Other tests may have taken ids already; the first id of the process is 1340 and they rise by
    // one.
    int id = GUIHelper::GetFreeWindowID();
    EXPECT_GE(id, 1340);
    EXPECT_EQ(GUIHelper::GetFreeWindowID(), id + 1);
}
