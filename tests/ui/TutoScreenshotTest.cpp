/*
 * Clicks the middle of the tutorial's carousel once, waits for the page to settle and shoots the
 * dialog in both languages.
 */
#include "DialogShotFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/PageCarousel.h"
#include "ui/NoticeTemplates.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"

#include <gtest/gtest.h>
#include <string>

using namespace eng;

namespace {
class TutoShot : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override { RegisterNoticeTemplates(); }
};
} // namespace

// Drawn as a desktop player sees it after one click on the first page.
TEST_F(TutoShot, TheSecondPageAfterAClick) {
    for (int language : {0, 1}) {
        Begin(language);
        auto* dialog = UIDialogManager::instance()->CreateDialog<TutoDialog>();
        ASSERT_NE(dialog, nullptr);
        Frames(2);
        auto* carousel = dialog->gameObject().GetComponentInChildren<PageCarousel>();
        const Vector2 at = carousel->transform().position().xy();
        // Press and release share one point and fall in separate frames, which makes a click with
        // no drag in it.
        Input::PushPointer({PointerEvent::Phase::Down, 0, at});
        Frames(1);
        Input::PushPointer({PointerEvent::Phase::Up, 0, at});
        // The first frame runs before moving() is consulted, as the release has not been processed
        // yet. The limit of 120 frames ends the wait if the carousel keeps moving, and the
        // assertion below then fails.
        for (int i = 0; i < 120 && (i == 0 || carousel->moving()); ++i)
            Frames(1);
        ASSERT_FALSE(carousel->moving());
        EXPECT_EQ(carousel->currentPage(), 1);
        Frames(1); // the settled page drawn
        Shoot(*dialog, "TutoDialog_afterClick", language);
    }
}
