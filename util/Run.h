#pragma once

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A multicast action. Add returns a token that Remove takes, since actions cannot be compared.
class SimpleEvent {
public:
    int Add(std::function<void()> aDelegate);
    void Remove(int token);
    void Run();

private:
    std::vector<std::pair<int, std::function<void()>>> m_Delegate;
    int _nextToken = 1;
};

class GUIHelper {
public:
    static int GetFreeWindowID() { return m_WinIDCounter++; }

private:
    static inline int m_WinIDCounter = 1340;
};

// Timed actions hosted by RoutineHost, so they outlive the caller's object and scene. Each
// operation starts its routine at once (up to its first wait) and returns the Run that tracks
// it. A positive delay is seconds of game time; zero or negative is a count of frames.
class Run : public std::enable_shared_from_this<Run> {
public:
    using Ptr = std::shared_ptr<Run>;

    bool isDone = false;
    bool abort = false;
    std::function<void()> guiAction;
    eng::RoutineHandle GetRoutine;

    static Ptr EachFrame(std::function<void()> aAction);
    static Ptr Every(float aInitialDelay, float aDelay, std::function<void()> aAction);
    static Ptr After(float aDelay, std::function<void()> aAction, bool isRealTime = false);
    // A duration of 0 or less reports t = 1 at once.
    static Ptr Lerp(float aDuration, std::function<void(float)> aAction);
    static Ptr OnDelegate(SimpleEvent& aDelegate, std::function<void()> aAction);
    static Ptr Routine(eng::Routine aRoutine);
    static Ptr GuiPass(float aDuration, std::function<void()> aAction);

    // A draggable debug window, drawn until closed.
    struct CTempWindow {
        Ptr inst;
        eng::Rect pos;
        std::string title;
        int winID = GUIHelper::GetFreeWindowID();
        void Close() {
            if (inst) inst->Abort();
        }
    };
    static std::shared_ptr<CTempWindow> CreateGUIWindow(eng::Rect aPos, std::string aTitle,
                                                        std::function<void(CTempWindow&)> aAction);

    eng::RoutineHandle WaitFor();
    Ptr ExecuteWhenDone(std::function<void()> aAction);
    void Abort() { abort = true; }
    void Stop();

private:
    void Start(eng::Routine routine);
};
