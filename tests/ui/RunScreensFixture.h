#pragma once

#include "gameplay/PlayFieldFixture.h"
#include "ui/ReviveDialog.h"
#include "ui/RunScreenFlow.h"
#include "ui/UIDialog.h"
#include "ui/UIDialogManager.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace runscreens {

// Dialogs the run's screens may open; each test offers the ones it wants, the rest yield
// nothing.
inline std::set<std::string, std::less<>>& OfferedDialogs() {
    static std::set<std::string, std::less<>> offered;
    return offered;
}

inline void RegisterRunDialogTemplates() {
    for (const char* dialog : {"HurryDialog", "ReviveDialog", "ResultDialog"}) {
        eng::Templates::Register(std::string("DialogPrefab/") + dialog,
                                 [dialog](eng::SceneObject& root) {
                                     if (!OfferedDialogs().contains(dialog))
                                         return; // no dialog on it: none is made
                                     UIDialog* d = std::string_view(dialog) == "ReviveDialog"
                                                       ? root.AddComponent<ReviveDialog>()
                                                       : root.AddComponent<UIDialog>();
                                     d->IsHaveCustomBackButton = true;
                                 });
    }
}

// The play field with the screens that answer its run, as the play scene has them.
class RunScreensTest : public playfield::PlayFieldTest {
protected:
    RunScreenFlow* flow = nullptr;

    RunScreensTest() {
        OfferedDialogs().clear();
        RegisterRunDialogTemplates();
    }
    ~RunScreensTest() override { OfferedDialogs().clear(); }

    void Populate() override {
        PlayFieldTest::Populate();
        flow = eng::SceneObject::Create("RunScreenFlow")->AddComponent<RunScreenFlow>();
    }

    // Names of the open dialogs, bottom first.
    static std::vector<std::string> Open() {
        std::vector<std::string> names;
        for (auto& d : UIDialogManager::instance()->dialogs)
            if (d && !d->gameObject().IsDestroyPending()) names.push_back(d->gameObject().name());
        return names;
    }
    static int OpenDialogs() { return static_cast<int>(Open().size()); }
};

} // namespace runscreens
