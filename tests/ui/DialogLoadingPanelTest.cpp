/*
 * Checks that the static Show and Hide calls share one counted panel, which sits on the dialog
 * stack yet ignores the back key and turns while game time stands still. It also covers a surplus
 * Hide and a panel that could not be created.
 */
#include "DialogFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "ui/LoadingPanel.h"

using namespace eng;

TEST_F(DialogTest, TheSpinnerStaysUpUntilEveryShowIsMatchedByAHide) {
    LoadingPanel::Show();
    LoadingPanel* panel = LoadingPanel::Current();
    ASSERT_NE(panel, nullptr);
    LoadingPanel::Show();
    EXPECT_EQ(LoadingPanel::Current(), panel) << "one shared panel";
    EXPECT_EQ(manager().dialogs.size(), 1);

    // Two Shows made the count 2; this Hide leaves 1, so the panel stays, and the next one closes
    // it.
    LoadingPanel::Hide();
    EXPECT_EQ(panel->_DialogState.Value(), UIDialog::DialogState::OnTop);
    LoadingPanel::Hide();
    EXPECT_EQ(panel->_DialogState.Value(), UIDialog::DialogState::OnClosed);
    EXPECT_EQ(LoadingPanel::Current(), nullptr);
    LoadingPanel::Hide(); // nothing shown: nothing to do
    EXPECT_TRUE(manager().dialogs.empty());
    Step(1);

    LoadingPanel::Show();
    ASSERT_NE(LoadingPanel::Current(), nullptr);
    EXPECT_EQ(LoadingPanel::Current()->stackCount(), 1) << "a new panel counts afresh";
}

TEST_F(DialogTest, TheSpinnerTurnsOnRealTimeAndIgnoresTheBackKey) {
    LoadingPanel::Show();
    LoadingPanel* panel = LoadingPanel::Current();
    ASSERT_TRUE(panel->Procceed);
    EXPECT_EQ(panel->transform().childCount(), 3)
        << "its own backdrop, spinner and caption; none added";
    Step(1);
    Time::SetTimeScale(0);
    const float before = panel->Procceed->transform().localRotation();
    Input::PushBackKey();
    StepSeconds(0.5f);
    // With the time scale at 0, a turn of 100 in half a second (200 a second) can only come from
    // real time.
    EXPECT_NEAR(panel->Procceed->transform().localRotation() - before, 100, 0.5f);
    EXPECT_EQ(panel->_DialogState.Value(), UIDialog::DialogState::OnTop);
    Time::SetTimeScale(1);
}

TEST_F(DialogTest, ASpinnerThatCannotBeMadeIsNotCounted) {
    // Registering the same path again replaces the template; this one adds no LoadingPanel
    // component, so Show gets no dialog.
    Templates::Register("DialogPrefab/LoadingPanel", [](SceneObject&) {});
    LogCapture log;
    LoadingPanel::Show();
    EXPECT_EQ(LoadingPanel::Current(), nullptr);
    LoadingPanel::Hide(); // nothing to undo
    RegisterDialogFrameworkTemplates();
    LoadingPanel::Show();
    ASSERT_NE(LoadingPanel::Current(), nullptr);
    EXPECT_EQ(LoadingPanel::Current()->stackCount(), 1);
}
