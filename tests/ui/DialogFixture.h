#pragma once

#include "data/TableLoader.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"
#include "support/PlayerDataStore.h"
#include "ui/DialogTemplates.h"
#include "ui/UIDialogManager.h"

#include <memory>
#include <string>
#include <vector>

class TestDialog : public UIDialog {};
class OtherDialog : public UIDialog {};

// A scene with the three dialog canvases, the framework's templates and a few test dialogs:
// "TestDialog" (plain), "HidingDialog" (hides the one below), "OtherDialog", "NotADialog".
// Preferences live in a folder of the test's own, since closing a dialog plays a sound and
// the sound switch is user data.
class DialogTest : public testing_support::EngineTest {
protected:
    testing_support::PlayerDataStore store{"reefdash-dialog"};

    static constexpr const char* kScene = "DialogTestScene";

    DialogTest() {
        RegisterDialogFrameworkTemplates();
        RegisterDialog<TestDialog>("TestDialog", false);
        RegisterDialog<TestDialog>("HidingDialog", true);
        RegisterDialog<OtherDialog>("OtherDialog", false);
        eng::Templates::Register("DialogPrefab/NotADialog", [](eng::SceneObject&) {});
        eng::World::RegisterScene(kScene, [] {
            for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
                auto* canvas = eng::SceneObject::Create(name);
                canvas->AddComponent<eng::Canvas>();
                canvas->AddComponent<eng::RectTransform>();
            }
        });
        world().LoadSceneNow(kScene);
    }

    template <class T> static void RegisterDialog(const std::string& name, bool hidesBelow) {
        eng::Templates::Register("DialogPrefab/" + name, [hidesBelow](eng::SceneObject& root) {
            root.AddComponent<eng::RectTransform>();
            root.AddComponent<T>()->IsHideBeforeDialoges = hidesBelow;
        });
    }

    UIDialogManager& manager() { return *UIDialogManager::instance(); }
    TestDialog* Open(const std::string& path = "") {
        return manager().CreateDialog<TestDialog>(path);
    }
    static eng::SceneObject* Canvas(const char* name) { return eng::SceneObject::Find(name); }
    static eng::SceneObject* ParentOf(UIDialog* d) { return d->gameObject().parentObject(); }
    static eng::SceneObject* FirstChild(UIDialog* d) {
        return d->transform().childCount() ? &d->transform().GetChild(0)->gameObject() : nullptr;
    }

    // States a dialog went through after this call. Kept by a shared record, since the
    // dialog may outlive the test body (its hooks run at engine shutdown).
    using States = std::shared_ptr<std::vector<UIDialog::DialogState>>;
    static States Watch(UIDialog* d) {
        auto seen = std::make_shared<std::vector<UIDialog::DialogState>>();
        bool first = true;
        d->_DialogState.Subscribe([seen, first](UIDialog::DialogState s) mutable {
            if (!first) seen->push_back(s);
            first = false;
        });
        return seen;
    }
    static std::shared_ptr<int> CountHides(UIDialog* d) {
        auto count = std::make_shared<int>(0);
        d->OnCloseDialog.Subscribe([count](UIDialog*) { ++*count; });
        return count;
    }
};
