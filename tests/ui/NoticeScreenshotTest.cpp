/*
 * Creates dialogs in the languages numbered 0 and 1 and passes them to the fixture's Shoot under a
 * name that tells the dialog and its state apart. Begin comes before a dialog is created, since it
 * sets the language the dialog is made in, and a few frames then run before the shot. Tests with a
 * carousel also wait for it to settle, so that no picture catches a page halfway. Most assertions
 * guard the state a picture is meant to show, and stop the test before a wrong one is taken.
 */
#include "DialogShotFixture.h"
#include "data/Setting.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMetrics.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/FamilySharkObject.h"
#include "gameplay/PlayingGameManager.h"
#include "gameplay/PopupTemplates.h"
#include "storage/UserDataManager.h"
#include "support/TempDir.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/DialogTemplates.h"
#include "ui/NoticeTemplates.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace eng;

namespace {
class NoticeScreenshot : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override {
        RegisterPopupTemplates();
        RegisterNoticeTemplates();
    }
};
} // namespace

TEST_F(NoticeScreenshot, CheerUpSharksAtTheFarthestPointOfTheirSwim) {
    for (int language : {0, 1}) {
        for (int shark = 0; shark < 3; ++shark) {
            Begin(language);
            auto* dialog = UIDialogManager::instance()->CreateDialog<CheerUpDialog>();
            ASSERT_NE(dialog, nullptr);
            Frames(1);
            SetScore(30.0 * (shark + 1));
            // The score picks the shark: 30, 60 and 90 are expected to switch on children 0, 1 and
            // 2. The check relies on the sharks being the dialog's first three children, in that
            // order.
            ASSERT_TRUE(dialog->transform().GetChild(shark)->gameObject().activeSelf());
            // The count is tied to the swim's speed and to the length of a frame; a change to
            // either moves the shot away from the turn.
            Frames(53); // just before it turns
            Shoot(*dialog, "CheerUpDialog_" + std::to_string(shark + 1), language);
        }
    }
}

TEST_F(NoticeScreenshot, TutorialPages) {
    for (int language : {0, 1}) {
        Begin(language);
        auto* dialog = UIDialogManager::instance()->CreateDialog<TutoDialog>();
        ASSERT_NE(dialog, nullptr);
        Frames(2);
        auto* carousel = dialog->gameObject().GetComponentInChildren<PageCarousel>();
        for (int page = 0; page < 3; ++page) {
            carousel->GoToPage(page);
            Settle(*carousel);
            ASSERT_FALSE(carousel->moving());
            // Pages count from 0 in the carousel and from 1 in the picture names.
            Shoot(*dialog, "TutoDialog_page" + std::to_string(page + 1), language);
        }
    }
}

TEST_F(NoticeScreenshot, Confirmations) {
    // The key names a text and is not the text itself, so one row serves both languages.
    struct Shot {
        const char* key;
        bool cancel;
        const char* name;
    };
    const Shot shots[] = {{"str.quit", true, "ConfirmDialog_quit"},
                          {"str.cant.play.character", false, "ConfirmDialog_locked"},
                          {"str.crazy.open", false, "ConfirmDialog_crazy"}};
    for (int language : {0, 1}) {
        for (const Shot& s : shots) {
            Begin(language);
            auto* dialog = ConfirmDialog::CreateConfirmDialog(s.key, s.cancel);
            ASSERT_NE(dialog, nullptr);
            Frames(2);
            Shoot(*dialog, s.name, language);
        }
    }
}

// Drawn as a desktop player sees it after one click on the first page.
TEST_F(NoticeScreenshot, TutorialSecondPageAfterAClick) {
    for (int language : {0, 1}) {
        Begin(language);
        auto* dialog = UIDialogManager::instance()->CreateDialog<TutoDialog>();
        ASSERT_NE(dialog, nullptr);
        Frames(2);
        auto* carousel = dialog->gameObject().GetComponentInChildren<PageCarousel>();
        const Vector2 at = carousel->transform().position().xy();
        // Down and up land on the same point with a frame between them, so the carousel gets a
        // click and not a drag.
        Input::PushPointer({PointerEvent::Phase::Down, 0, at});
        Frames(1);
        Input::PushPointer({PointerEvent::Phase::Up, 0, at});
        Settle(*carousel);
        ASSERT_FALSE(carousel->moving());
        // This check does not stop the test, so the picture is still taken when the page is wrong.
        EXPECT_EQ(carousel->currentPage(), 1);
        Shoot(*dialog, "TutoDialog_afterClick", language);
    }
}
