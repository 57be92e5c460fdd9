/*
 * Keeps the GUI-pass Runs: OnGUI calls their actions and marks aborted or actionless ones done,
 * and Update removes those that are done.
 */
#include "util/RoutineHost.h"

Run::Ptr RoutineHost::Add(Run::Ptr aRun) {
    m_GuiItems.push_back(aRun);
    return aRun;
}

void RoutineHost::Update() {
    // Counting down keeps an erase from shifting entries still to be checked.
    for (auto i = m_GuiItems.size(); i-- > 0;) {
        if (m_GuiItems[i]->isDone) m_GuiItems.erase(m_GuiItems.begin() + static_cast<long>(i));
    }
}

void RoutineHost::OnGUI() {
    auto items = m_GuiItems; // a GUI action may schedule more
    for (auto& run : items) {
        if (!run->abort && !run->isDone && run->guiAction) {
            run->guiAction();
        } else {
            run->isDone = true;
        }
    }
}
