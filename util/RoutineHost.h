#pragma once

#include "util/PersistentSingleton.h"
#include "util/Run.h"

#include <vector>

// Hosts every Run's routine and draws the GUI-pass Runs; survives scene loads.
class RoutineHost : public PersistentSingleton<RoutineHost> {
public:
    Run::Ptr Add(Run::Ptr aRun);
    int ScheduledGuiItems() const { return static_cast<int>(m_GuiItems.size()); }

    void Update() override;
    void OnGUI() override;

private:
    std::vector<Run::Ptr> m_GuiItems;
};
