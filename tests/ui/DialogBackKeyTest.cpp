/*
 * Drives the dialog stack with queued back keys and direct backdrop clicks, then checks which
 * dialog closed and what state the others are left in. A press pushed into Input is handled by the
 * next Step, so a Step comes between each press and its checks. The last test stands apart: it
 * checks the anchors a dialog takes from the device's safe area.
 */
#include "DialogFixture.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/SafeArea.h"
#include "services/SoundManager.h"

using namespace eng;

namespace {
// Counts on the backdrop being the first child, so it suits only dialogs that were given one.
Button* BackdropButton(UIDialog* d) {
    return d->transform().GetChild(0)->gameObject().GetComponent<Button>();
}
} // namespace

TEST_F(DialogTest, TheBackKeyClosesOnlyTheTopDialog) {
    LogCapture log(true);
    TestDialog* a = Open();
    TestDialog* b = Open();
    auto aStates = Watch(a), bStates = Watch(b);
    // Dialogs register for keys in Start, so a frame has to pass before they can hear a press.
    Step(1);
    EXPECT_EQ(log.Count("Regist Back-button.TestDialog"), 2);

    Input::PushBackKey();
    Step(1);
    EXPECT_EQ(*bStates, (std::vector<UIDialog::DialogState>{UIDialog::DialogState::OnClosed}));
    EXPECT_EQ(*aStates, (std::vector<UIDialog::DialogState>{UIDialog::DialogState::OnTop}));
    EXPECT_EQ(manager().GetTopDialog(), a);
    Step(1);
    EXPECT_EQ(manager().GetTopDialog(), a) << "one press, one dialog";

    Input::PushBackKey();
    Step(1);
    EXPECT_TRUE(manager().dialogs.empty());
}

TEST_F(DialogTest, AHiddenDialogDoesNotHearTheBackKey) {
    TestDialog* a = Open();
    Step(1);
    TestDialog* b = Open("HidingDialog");
    b->SetEnabled(false); // neither does a disabled one
    Step(1);
    Input::PushBackKey();
    Step(1);
    EXPECT_EQ(manager().dialogs.size(), 2);
    EXPECT_EQ(a->_DialogState.Value(), UIDialog::DialogState::OnUnder);
}

TEST_F(DialogTest, ATapOnTheBackdropClosesItsDialogWithoutTheClickSound) {
    TestDialog* a = Open();
    TestDialog* b = Open();
    Step(1);
    ASSERT_TRUE(BackdropButton(b)->interactable);
    BackdropButton(b)->onClick.Invoke();
    EXPECT_EQ(b->_DialogState.Value(), UIDialog::DialogState::OnClosed);
    EXPECT_EQ(manager().GetTopDialog(), a);
    // The sound manager comes into being with the first sound, so finding none means the tap was
    // silent.
    EXPECT_EQ(SceneObject::FindObjectOfType<SoundManager>(), nullptr) << "no click sound";

    a->CloseDialog();
    ASSERT_NE(SceneObject::FindObjectOfType<SoundManager>(), nullptr);
    EXPECT_EQ(SoundManager::instance()->audioSources().size(), 1) << "its own close clicks";
}

TEST_F(DialogTest, AProhibitedBackdropIsShownButCannotBeTapped) {
    TestDialog* d = Open();
    d->SetProhibitBackBtnPanel(true);
    Step(1); // applied when first shown
    EXPECT_FALSE(BackdropButton(d)->interactable);
}

TEST_F(DialogTest, SetSafeAreaAnchorsTheDialogToTheSafeAreaOfANonEmptyScreen) {
    struct Case {
        Rect safe;
        Vector2 screen;
        Vector2 min, max;
    };
    // Anchors are the safe area's edges divided by the screen size: 64 / 2400 = 0.0266667 and (64
    // + 2208) / 2400 = 0.9466667.
    const Case cases[] = {
        {{0, 0, 720, 1280}, {720, 1280}, {0, 0}, {1, 1}},
        {{0, 64, 1080, 2208}, {1080, 2400}, {0, 0.0266667f}, {1, 0.9466667f}},
        {{0, 0, 0, 0}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}}, // no screen: anchors untouched
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so the last one is judged on default anchors and not on the
        // previous case's.
        TestDialog* d = Open();
        auto* rect = d->gameObject().GetComponent<RectTransform>();
        SafeArea::SetDevice(c.safe, c.screen);
        d->SetSafeArea();
        EXPECT_NEAR(rect->anchorMin.x, c.min.x, 1e-5);
        EXPECT_NEAR(rect->anchorMin.y, c.min.y, 1e-5);
        EXPECT_NEAR(rect->anchorMax.x, c.max.x, 1e-5);
        EXPECT_NEAR(rect->anchorMax.y, c.max.y, 1e-5);
    }
    // Static state, which would otherwise reach later tests.
    SafeArea::ResetDevice();
}
