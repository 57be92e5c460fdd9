/*
 * Opens the revive, unlock and review dialogs over the play field in both languages and checks
 * that the buttons of each stay within its panel. For each case Begin loads a scene, the dialog is
 * created, and two frames run before the rectangles are read. Buttons and panel are both measured
 * on the canvas, so they compare directly however deep they are nested.
 */
#include "DialogShotFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/EffectTemplates.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/UIDialogManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace eng;
using dialogshots::CanvasRect;
using dialogshots::Describe;
using dialogshots::Inside;

namespace {
class DialogPanel : public dialogshots::DialogShotTest {
protected:
    // SetUp calls this after registering the dialog framework's own templates and before any scene
    // is loaded.
    void RegisterTemplates() override {
        RegisterEffectTemplates();
        RegisterResultTemplates();
    }
};

// Every button of a panelled dialog lies inside its panel, so none hangs over what the dialog
// covers (another dialog's bubble, or the dimmed buttons of the results below).
TEST_F(DialogPanel, EveryButtonLiesInsideItsPanel) {
    struct Case {
        const char* name;
        std::function<UIDialog*()> open;
    };
    const Case cases[] = {
        {"ReviveDialog", [] { return UIDialogManager::instance()->CreateDialog<ReviveDialog>(); }},
        {"PlayerUnlockDialog",
         []() -> UIDialog* {
             auto* unlock = UIDialogManager::instance()->CreateDialog<PlayerUnlockDialog>();
             // A failed creation is passed on as null, for the assertion below to report with the
             // case's name.
             if (unlock) unlock->SetData("1");
             return unlock;
         }},
        {"ReviewDialog", [] { return UIDialogManager::instance()->CreateDialog<ReviewDialog>(); }},
    };
    for (int language : {0, 1}) {
        for (const Case& c : cases) {
            // Sets the language before the scene loads, so the dialog opened next is built in it.
            Begin(language);
            UIDialog* dialog = c.open();
            ASSERT_NE(dialog, nullptr) << c.name;
            Frames(2);
            // The template's content; the framework's backdrop beside it is a button over the
            // whole screen by design.
            const SceneObject *content = nullptr, *panel = nullptr;
            // The search does not stop at a match: if two objects share a name, the last one found
            // is used.
            for (auto* rect : dialog->gameObject().GetComponentsInChildren<RectTransform>()) {
                if (rect->gameObject().name() == "Content") content = &rect->gameObject();
                if (rect->gameObject().name() == "Panel") panel = &rect->gameObject();
            }
            ASSERT_NE(content, nullptr) << c.name;
            ASSERT_NE(panel, nullptr) << c.name;
            const Rect room = CanvasRect(*panel);
            auto buttons = content->GetComponentsInChildren<Button>();
            // Without this, a dialog with no buttons would pass, since the loop below would check
            // nothing.
            EXPECT_FALSE(buttons.empty()) << c.name;
            for (Button* button : buttons) {
                const Rect at = CanvasRect(button->gameObject());
                // Inside allows half a unit on each side: for a panel ending at 660, a button
                // ending at 660.5 passes and one at 660.6 fails.
                EXPECT_TRUE(Inside(at, room))
                    << c.name << ": " << button->gameObject().name() << " " << Describe(at)
                    << " outside the panel " << Describe(room);
            }
        }
    }
}
} // namespace
